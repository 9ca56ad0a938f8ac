// The pipeline's Win32 side: the display bitmap and its levels, the level
// buttons and the load-request handler, as the windows of viewer/windows
// use them. Everything runs on the one thread of the message loop.
#pragma once
#include <windows.h>

#include <cstdint>

// new_bitmap_win.cpp: the display bitmap and the levels it was mapped with.
extern double ScaleBrightness, ScaleContrast;  // white and black level; also set by the level buttons
extern int OneTime;    // set by the Auto Range button; cleared by NewBitmap
extern double avgPV;   // mean sample value of the last rebuild
extern HBITMAP TheBitmap;
extern BITMAP TheBitmapInfo;
// Chooses the levels and makes TheBitmap ready for the image (a new one
// when the size changed), its rows not yet mapped; 1 when done.
int NewBitmap();
// Maps a data row (counted from the top of the image) into TheBitmap
// unless it holds it already under its levels. A view maps each row it
// reads before reading it; two threads may map different rows at once.
void MapBitmapRow(int32_t row);

// level_commands_win.cpp: the level buttons, the load-levels mode and the
// two level fields.
extern double BrightnessInc, ContrastInc;
extern int AutoOn;  // load-levels mode: 0 AutoLoad, 1 LockLoad, 2 RawLoad
void OnLevelCommand(int id);
int OnBrightnessChange();
void UpdateBr(const DRAWITEMSTRUCT* item);
void UpdateCr(const DRAWITEMSTRUCT* item);

// load_request_win.cpp: WM_COPYDATA to the header window.
int OnCopyDataH(const COPYDATASTRUCT* request);
