// The viewer's window-side state and the handlers that one window calls in
// another's part, grouped by the file that defines them. Everything runs on
// the one thread of the message loop.
#pragma once
#include <windows.h>

#include <cstdint>

// startup.cpp: process, windows, single instance, shutdown.
extern HINSTANCE TheInstance;
extern SIZE ScreenSz;  // set by WinMain (winmain.cpp) before anything else runs
extern UINT LOOKING_FOR_VIEWER_APP, LOOKING_FOR_HEADER_APP;
extern HWND MainWindow, HeaderWindow, ToolTipWindow;
extern char* aHeaderRec;    // one header line, drawn by the header window
int FirstInstance();
BOOL CALLBACK Searcher(HWND window, LPARAM found);
int InitInstance(HINSTANCE instance, int show);
void ExitInstance();

// main_window.cpp: the tool strip, the message dispatch, always-on-top, About.
extern HWND bViewHeader, bHideHeader, bBrighten, bDim, bNormal, bContrastUp, bContrastDown, bAutoBrCr, bAutoOn,
    bAutoOffR, bAutoOffL, dBrightness, dContrast;
LRESULT CALLBACK ViewerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int DrawMyButton(const DRAWITEMSTRUCT* item, int bitmapId);
// Frees the faces DrawMyButton keeps loaded.
void FreeButtonFaces();
void OnOnTop();
void OnAbout();

// main_title.cpp: the main window's title from the loaded file's short name
// and geometry.
void SetMainTitle();

// zoom_view.cpp: the zoomed view, its paint path and the zoom menu.
extern HBITMAP TheScaledBitmap;
extern int ZoomRatio, ZoomFit, HexToolTip;
extern int32_t Width, Height;  // zoomed size of the display bitmap
void OnPaint();
int NewView();
void OnSize();
// The zoom step: sets the ratio, the scroll bars and asks for a new view.
void SetZoom(int ratio);
// SetZoom to the ratio that fits the image into the client area.
void FitToWindow();
void OnHScroll(int code, int position);
void OnVScroll(int code, int position);
void OnMouseWheel(unsigned keys, int delta, POINT point);
void OnRButtonUp(POINT point);

// readout.cpp: the pixel read-out.
void OnLButtonDown(POINT point);
void OnMouseMove(POINT point);
void OnLButtonUp();
void ShowToolTip(POINT point, const char* text);

// header_window.cpp: the header window, its font and character cell.
extern int32_t cxChar, cyChar;
extern HFONT g_hfFont, hf;  // the stock GUI font until the header font replaces it
LRESULT CALLBACK HeaderWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// placement.cpp: stored placement and the docking of the header window.
extern int HeaderOn, isBelow, gotReg;
extern int32_t HeaderHeight;  // also follows the header window's own sizing (header_window.cpp)
void GetRegistryPos();
void SetRegistryPos();
void SetHeaderWindow();
void ShowHeader();
void HideHeader();
