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

#include "bitmap_pixels.h"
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
  Registration() : exitCode_(Regsvr32("")) {}
  ~Registration() { Regsvr32("/u "); }
  // A failure says regsvr32's exit code (the HRESULT of DllRegisterServer,
  // or what the program could not do).
  ::testing::AssertionResult Registered() const {
    if (exitCode_ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "regsvr32 exited with 0x" << std::hex << exitCode_;
  }

 private:
  DWORD exitCode_;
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

using Picture = wintest::Pixels;
using wintest::ReadBitmap;

constexpr uint32_t kWhite = 0xFFFFFF;

inline std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "0x%06X", value);
  return text;
}

}  // namespace thumbtest
