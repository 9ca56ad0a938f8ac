// The main window: its tool strip, the message dispatch, always-on-top and
// the About box.
#include <windows.h>

#include "pipeline_win.h"
#include "resource_ids.h"
#include "viewer_windows.h"

HWND bViewHeader, bHideHeader, bBrighten, bDim, bNormal, bContrastUp, bContrastDown, bAutoBrCr, bAutoOn, bAutoOffR,
    bAutoOffL, dBrightness, dContrast;

namespace {

struct StripControl {
  int id;
  HWND* handle;
  bool button;  // else a read-out field
  int x, y, width, height;
  bool visible;
  int face;     // bitmap resource, 0 for the fields
};

// In the order of creation; the three load-mode buttons and the two
// header buttons share their places.
const StripControl kStrip[] = {
  {kAutoRange, &bAutoBrCr, true, 5, 5, 60, 20, true, IDB_AUTO_RANGE},
  {kBlackField, &dContrast, false, 65, 5, 92, 20, true, 0},
  {kWhiteField, &dBrightness, false, 157, 5, 92, 20, true, 0},
  {kFullRange, &bNormal, true, 249, 5, 60, 20, true, IDB_FULL_RANGE},
  {kAutoLoadButton, &bAutoOn, true, 5, 25, 60, 20, true, IDB_AUTO_LOAD},
  {kRawLoadButton, &bAutoOffR, true, 5, 25, 60, 20, false, IDB_RAW_LOAD},
  {kLockLoadButton, &bAutoOffL, true, 5, 25, 60, 20, false, IDB_LOCK_LOAD},
  {kBlackDown, &bContrastDown, true, 65, 25, 46, 20, true, IDB_BLACK_LEFT},
  {kBlackUp, &bContrastUp, true, 111, 25, 46, 20, true, IDB_BLACK_RIGHT},
  {kWhiteDown, &bDim, true, 157, 25, 46, 20, true, IDB_WHITE_LEFT},
  {kWhiteUp, &bBrighten, true, 203, 25, 46, 20, true, IDB_WHITE_RIGHT},
  {kHeaderOnButton, &bViewHeader, true, 249, 25, 60, 20, true, IDB_HEADER_ON},
  {kHeaderOffButton, &bHideHeader, true, 249, 25, 60, 20, false, IDB_HEADER_OFF},
};

void OnCreate(HWND window) {
  for (const StripControl& c : kStrip) {
    DWORD style = WS_CHILD | (c.visible ? WS_VISIBLE : 0) | (c.button ? BS_OWNERDRAW : SS_OWNERDRAW);
    *c.handle = CreateWindowExA(0, c.button ? "Button" : "Static", nullptr, style, c.x, c.y, c.width, c.height,
                                window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), TheInstance, nullptr);
  }
}

void OnDrawItem(const DRAWITEMSTRUCT* item) {
  if (item->CtlID == kWhiteField) return UpdateBr(item);
  if (item->CtlID == kBlackField) return UpdateCr(item);
  for (const StripControl& c : kStrip) {
    if (static_cast<UINT>(c.id) == item->CtlID && c.face != 0) {
      DrawMyButton(item, c.face);
      return;
    }
  }
}

void OnCommand(WPARAM wParam) {
  if (HIWORD(wParam) != 0) return;
  int id = LOWORD(wParam);
  switch (id) {
    case kHeaderOnButton: ShowHeader(); break;
    case kHeaderOffButton: HideHeader(); break;
    default: OnLevelCommand(id); break;
  }
}

// Mouse positions are unsigned 16-bit: left of or above the client area
// they arrive as large numbers, which count as outside the image.
POINT MousePoint(LPARAM lParam) {
  return {static_cast<LONG>(LOWORD(lParam)), static_cast<LONG>(HIWORD(lParam))};
}

}  // namespace

namespace {

// The tool buttons' faces, each loaded once into a memory context of its
// own: every new image repaints the strip, and loading a face again for each
// button costs more than drawing it. Written by DrawMyButton, freed by
// FreeButtonFaces; read by no one else.
struct ButtonFace {
  int bitmapId;
  HBITMAP bitmap;
  HDC memory;
  HGDIOBJ previous;
  SIZE size;
};
ButtonFace faces[16];
int faceCount = 0;

const ButtonFace* FaceOf(int bitmapId, HDC compatible) {
  for (int i = 0; i < faceCount; ++i) {
    if (faces[i].bitmapId == bitmapId) return &faces[i];
  }
  if (faceCount == sizeof faces / sizeof faces[0]) return nullptr;
  HBITMAP bitmap = LoadBitmapA(TheInstance, MAKEINTRESOURCEA(bitmapId));
  HDC memory = bitmap != nullptr ? CreateCompatibleDC(compatible) : nullptr;
  if (memory == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    return nullptr;
  }
  BITMAP b = {};
  GetObjectA(bitmap, sizeof b, &b);
  faces[faceCount] = {bitmapId, bitmap, memory, SelectObject(memory, bitmap), {b.bmWidth, b.bmHeight}};
  return &faces[faceCount++];
}

}  // namespace

int DrawMyButton(const DRAWITEMSTRUCT* item, int bitmapId) {
  const ButtonFace* face = FaceOf(bitmapId, item->hDC);
  if (face != nullptr) BitBlt(item->hDC, 0, 0, face->size.cx, face->size.cy, face->memory, 0, 0, SRCCOPY);
  return 0;
}

void FreeButtonFaces() {
  for (int i = 0; i < faceCount; ++i) {
    SelectObject(faces[i].memory, faces[i].previous);
    DeleteDC(faces[i].memory);
    DeleteObject(faces[i].bitmap);
  }
  faceCount = 0;
}

void OnOnTop() {
  bool wasTopmost = (GetWindowLongA(MainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  SetWindowPos(MainWindow, wasTopmost ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  CheckMenuItem(GetSystemMenu(MainWindow, FALSE), kOnTopCommand, MF_BYCOMMAND | (wasTopmost ? MF_UNCHECKED : MF_CHECKED));
}

void OnAbout() {
  char caption[50] = {};
  char text[512] = {};
  LoadStringA(TheInstance, IDS_ABOUT_CAPTION, caption, sizeof caption);
  LoadStringA(TheInstance, IDS_ABOUT_TEXT, text, sizeof text);
  MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
}

LRESULT CALLBACK ViewerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: OnCreate(window); return 0;
    case WM_DESTROY:
      SetRegistryPos();
      PostQuitMessage(0);
      return 0;
    case WM_MOVE: SetHeaderWindow(); return 0;
    case WM_SIZE:
      OnSize();
      SetHeaderWindow();
      return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_DRAWITEM: OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return 0;
    case WM_COPYDATA: OnOnTop(); return 1;
    case WM_COMMAND: OnCommand(wParam); return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case kAboutCommand: OnAbout(); return 0;
        case kOnTopCommand: OnOnTop(); return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
      }
    case WM_HSCROLL: OnHScroll(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_VSCROLL: OnVScroll(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(MousePoint(lParam)); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(MousePoint(lParam)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(); return 0;
    case WM_RBUTTONUP: OnRButtonUp(MousePoint(lParam)); return 0;
    case WM_MOUSEWHEEL:
      OnMouseWheel(LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)), MousePoint(lParam));
      return 0;
    default:
      if (message == LOOKING_FOR_VIEWER_APP) return LOOKING_FOR_VIEWER_APP;
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
