// The pipeline's Win32 side: the display bitmap and its levels, the level
// buttons and the load-request handler, as the windows of viewer/windows
// use them. Everything runs on the one thread of the message loop, but
// ReadDisplayRow, which the view may also call from a thread of its own
// while the message loop waits for that thread.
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
// Writes the pixels of `count` columns of a data row (counted from the top
// of the image), in the order listed, as TheBitmap shows them under its
// levels: read from TheBitmap where it holds the row; else the whole row is
// mapped into it first when the view reads as many pixels as the row has,
// and only the listed pixels are mapped when it reads fewer. Two threads may
// read different rows at once.
void ReadDisplayRow(int32_t row, const int32_t* columns, int32_t count, uint8_t* out);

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
