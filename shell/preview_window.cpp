#include "preview_window.h"

#include "module.h"
#include "picture_bitmap.h"

namespace {

const wchar_t kPaneClass[] = L"KelvraShellPreviewPane";

const PreviewContent& ContentOf(HWND window) {
  return *reinterpret_cast<const PreviewContent*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

int LineHeight(HDC dc) {
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  return metrics.tmHeight + metrics.tmExternalLeading;
}

PaneBox BoxIn(HDC dc, const RECT& client, const PreviewContent& content) {
  const int textHeight = static_cast<int>(content.lines.size()) * LineHeight(dc);
  return PictureBox(client.right, client.bottom, textHeight, content.imageWidth, content.imageHeight);
}

// Straight onto the window: the background around the picture, the picture,
// then the lines. The picture's pixels are drawn once, never erased first,
// so resizing does not flicker and no off-screen bitmap is needed.
void DrawPane(HDC dc, const RECT& client, const PreviewContent& content) {
  const PaneBox box = BoxIn(dc, client, content);
  int y = kPaneMargin;
  if (!content.picture.bgra.empty() && box.width > 0) {
    const BITMAPINFO info = BitmapInfoOfPicture(content.picture);
    const int width = static_cast<int>(content.picture.width), height = static_cast<int>(content.picture.height);
    if (width == box.width && height == box.height) {
      // Rendered for this box: copied as it is, much faster than a stretch.
      SetDIBitsToDevice(dc, box.left, box.top, width, height, 0, 0, 0, height, content.picture.bgra.data(), &info,
                        DIB_RGB_COLORS);
    } else {
      SetStretchBltMode(dc, HALFTONE);
      SetBrushOrgEx(dc, 0, 0, nullptr);
      StretchDIBits(dc, box.left, box.top, box.width, box.height, 0, 0, width, height, content.picture.bgra.data(),
                    &info, DIB_RGB_COLORS, SRCCOPY);
    }
    ExcludeClipRect(dc, box.left, box.top, box.left + box.width, box.top + box.height);
    y = box.top + box.height + kTextGap;
  }
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  const int lineHeight = LineHeight(dc);
  for (const std::wstring& line : content.lines) {
    RECT row = {kPaneMargin, y, client.right - kPaneMargin, y + lineHeight};
    DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &row,
              DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    y += lineHeight;
  }
}

void OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  DrawPane(dc, client, ContentOf(window));
  SelectObject(dc, oldFont);
  EndPaint(window, &paint);
}

void OnSize(HWND window) { InvalidateRect(window, nullptr, FALSE); }

LRESULT CALLBACK PreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      break;
    case WM_ERASEBKGND:
      return 1;  // OnPaint covers the whole pane
    case WM_PAINT:
      OnPaint(window);
      return 0;
    case WM_SIZE:
      OnSize(window);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterPaneClass() {
  WNDCLASSEXW paneClass = {};
  paneClass.cbSize = sizeof paneClass;
  if (GetClassInfoExW(TheModule, kPaneClass, &paneClass)) return true;
  paneClass.lpfnWndProc = PreviewWndProc;
  paneClass.hInstance = TheModule;
  paneClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  paneClass.lpszClassName = kPaneClass;
  return RegisterClassExW(&paneClass) != 0;
}

}  // namespace

HWND CreatePreviewWindow(HWND parent, const RECT& rect, const PreviewContent* content) {
  if (!RegisterPaneClass()) return nullptr;
  return CreateWindowExW(0, kPaneClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect.left, rect.top,
                         rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, TheModule,
                         const_cast<PreviewContent*>(content));
}

void DestroyPreviewWindow(HWND window) { DestroyWindow(window); }

void UnregisterPreviewWindowClass() {
  // Fails, harmlessly, when no pane was ever made.
  UnregisterClassW(kPaneClass, TheModule);
}

PaneBox PreviewPictureBox(HWND window, const PreviewContent& content) {
  RECT client;
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  const PaneBox box = BoxIn(dc, client, content);
  SelectObject(dc, oldFont);
  ReleaseDC(window, dc);
  return box;
}
