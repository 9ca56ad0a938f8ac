// The spare picture: the full-size DIB section of the last extraction, kept
// for the next one of the same size. A folder of frames from one camera
// gives hundreds of thumbnails of one size in a row, and the fresh pages of
// a picture of tens of megabytes cost more than decoding into it. The spare
// is deleted a few seconds after the last extraction ended, and when the
// module may unload.
#pragma once
#include <windows.h>

#include <cstdint>

// The spare, taken over by the caller, when it is a 32-bit bottom-up DIB
// section of width x height; its pixels in *bits. Null otherwise (a spare of
// another size is deleted).
HBITMAP TakeSparePicture(int32_t width, int32_t height, void** bits);

// Keeps a DIB section of an extraction that ended as the spare; the spare it
// replaces is deleted.
void KeepSparePicture(HBITMAP picture);

// Deletes the spare now; when the module may unload.
void FreeSparePicture();

// Closes what the spare's thread waited on; when the module is unloaded
// (which its thread's reference holds off while it runs).
void EndSparePicture();
