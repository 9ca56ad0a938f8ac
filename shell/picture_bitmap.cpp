#include "picture_bitmap.h"

#include <cstring>

BITMAPINFO BitmapInfoOfPicture(const Picture& picture) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(picture.width);
  info.bmiHeader.biHeight = -static_cast<LONG>(picture.height);  // top-down, as the picture's rows are
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

HBITMAP BitmapOfPicture(const Picture& picture) {
  const BITMAPINFO info = BitmapInfoOfPicture(picture);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr) memcpy(bits, picture.bgra.data(), picture.bgra.size());
  return bitmap;
}
