// Windows tests of the thumbnail extension: where the module and the test
// files are, child processes (regsvr32, kelvra-thumb), the registry as the
// shell reads it, and the pixels of a bitmap.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "registry_snapshot.h"
#include "test_files.h"

namespace thumbtest {

using wintest::ExeFolder;
using wintest::FullPath;
using wintest::ProcessResult;
using wintest::ReadFileBytes;
using wintest::RunProcess;
using wintest::TempPath;
using wintest::Wide;

// The tree's vantel.dll and kelvra-thumb.exe, relative to tests/thumbnail.
inline std::string VantelPath() { return FullPath(ExeFolder() + "..\\..\\thumbnail\\vantel.dll"); }
inline std::string KelvraThumbPath() { return FullPath(ExeFolder() + "..\\..\\tools\\kelvra-thumb\\kelvra-thumb.exe"); }
// Files written by astropy (a CTest fixture).
inline std::string ReferencePath(const std::string& name) { return ExeFolder() + "reference\\" + name; }

// regsvr32, silent, on the tree's vantel.dll; options "" or "/u".
inline DWORD Regsvr32(const std::string& options) { return wintest::Regsvr32("/s " + options, VantelPath()); }

// Registers vantel.dll with regsvr32 for the lifetime of the object and
// unregisters it after, so that later tests find the registry clean.
class Registration {
 public:
  Registration() : registered_(Regsvr32("") == 0) {}
  ~Registration() { Regsvr32("/u "); }
  bool Registered() const { return registered_; }

 private:
  bool registered_;
};

// A string value below HKEY_CLASSES_ROOT (valueName null: the default
// value); "<missing>" when there is none.
inline std::string RegistryString(const std::string& key, const char* valueName) {
  char data[1024];
  DWORD size = sizeof data, type = 0;
  HKEY handle;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return "<missing>";
  LSTATUS status = RegQueryValueExA(handle, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) return "<missing>";
  if (type != REG_SZ) return "<not a string>";
  return std::string(data, size > 0 ? size - 1 : 0);
}

// A bitmap's pixels as 0x00RRGGBB, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline Picture ReadBitmap(HBITMAP bitmap) {
  Picture picture;
  BITMAP description;
  if (GetObjectA(bitmap, sizeof description, &description) == 0) return picture;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = description.bmWidth;
  info.bmiHeader.biHeight = -description.bmHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(size_t(description.bmWidth) * size_t(description.bmHeight));
  HDC screen = GetDC(nullptr);
  int rows = GetDIBits(screen, bitmap, 0, description.bmHeight, pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != description.bmHeight) return picture;
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  picture.width = description.bmWidth;
  picture.height = description.bmHeight;
  picture.pixels = std::move(pixels);
  return picture;
}

constexpr uint32_t kWhite = 0xFFFFFF;

inline std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "0x%06X", value);
  return text;
}

}  // namespace thumbtest
