// Pixels of a bitmap or of a window's client area, read back for the Windows
// tests and the benchmark drivers.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

namespace wintest {

// Pixels as 0x00RRGGBB, top row first.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> values;
  uint32_t At(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
};

// Empty when the bitmap cannot be read.
inline Pixels ReadBitmap(HBITMAP bitmap) {
  Pixels pixels;
  BITMAP description;
  if (GetObjectA(bitmap, sizeof description, &description) == 0) return pixels;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = description.bmWidth;
  info.bmiHeader.biHeight = -description.bmHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> values(size_t(description.bmWidth) * size_t(description.bmHeight));
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, description.bmHeight, values.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != description.bmHeight) return pixels;
  for (uint32_t& p : values) p &= 0xFFFFFF;
  pixels.width = description.bmWidth;
  pixels.height = description.bmHeight;
  pixels.values = std::move(values);
  return pixels;
}

// A copy of what a window shows in its client area, from its device context;
// the caller deletes the bitmap.
inline HBITMAP CopyClientArea(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  return bitmap;
}

inline Pixels ReadWindow(HWND window) {
  HBITMAP bitmap = CopyClientArea(window);
  Pixels pixels = ReadBitmap(bitmap);
  DeleteObject(bitmap);
  return pixels;
}

}  // namespace wintest
