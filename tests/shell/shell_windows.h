// Windows tests of KelvraShell.dll, as the shell uses it: the module and
// the reference files beside the test program, regsvr32, the registry,
// objects made by CLSID and initialised with a stream on a file, and the
// pixels of bitmaps and windows.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <propsys.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap_pixels.h"
#include "test_files.h"

namespace shelltest {

using wintest::ExeFolder;
using wintest::FullPath;
using wintest::ReadFileBytes;
using wintest::TempPath;
using wintest::Wide;

// The tree's KelvraShell.dll, relative to tests/shell.
inline std::string ModulePath() { return FullPath(ExeFolder() + "..\\..\\shell\\KelvraShell.dll"); }
// Files written by astropy (a CTest fixture), and what it read from them.
inline std::string ReferencePath(const std::string& name) { return ExeFolder() + "reference\\" + name; }

inline std::string Narrow(const std::wstring& text) {
  std::string narrow(text.size() * 3 + 1, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &narrow[0], int(narrow.size()), nullptr, nullptr);
  narrow.resize(n > 0 ? n - 1 : 0);
  return narrow;
}

inline std::string Hresult(HRESULT hr) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// regsvr32 of the tree's module, silent; its exit code. Its output is not
// collected: the shell's change notice can start Wine's desktop process,
// which would inherit a pipe and hold it open.
inline DWORD Regsvr32(const std::string& options) {
  const std::string command = "regsvr32.exe /s " + options + "\"" + ModulePath() + "\"";
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return DWORD(-1);
  }
  DWORD exitCode = DWORD(-1);
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exitCode;
}

inline HKEY Root(bool classesRoot) { return classesRoot ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE; }

inline bool KeyExists(HKEY root, const std::string& key) {
  HKEY handle;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

// A string value (valueName null: the default value); "<missing>" when
// there is none.
inline std::string RegistryString(HKEY root, const std::string& key, const char* valueName) {
  char data[4096];
  DWORD size = sizeof data, type = 0;
  HKEY handle;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return "<missing>";
  const LSTATUS status = RegQueryValueExA(handle, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) return "<missing>";
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD number;
    memcpy(&number, data, sizeof number);
    return std::to_string(number);  // numbers as the registry table writes them
  }
  if (type != REG_SZ) return "<not a string>";
  return std::string(data, size > 0 ? size - 1 : 0);
}

inline LSTATUS SetRegistryString(HKEY root, const std::string& key, const char* valueName, const std::string& data) {
  HKEY handle;
  LSTATUS status = RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExA(handle, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1));
  RegCloseKey(handle);
  return status;
}

// A read-only stream on a file, as the shell opens one for a handler.
inline IStream* OpenStream(const std::string& path) {
  IStream* stream = nullptr;
  if (FAILED(SHCreateStreamOnFileEx(Wide(path).c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL,
                                    FALSE, nullptr, &stream))) {
    return nullptr;
  }
  return stream;
}

// An object of the class made through CoCreateInstance, as the shell makes
// it from the registry, initialised with a stream on `path`. Returns the
// Initialize result; `object` holds the interface asked for or null.
template <typename Interface>
HRESULT CreateInitialized(const CLSID& clsid, const std::string& path, Interface** object) {
  *object = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(Interface),
                                reinterpret_cast<void**>(object));
  if (FAILED(hr)) return hr;
  IInitializeWithStream* initialize = nullptr;
  hr = (*object)->QueryInterface(IID_IInitializeWithStream, reinterpret_cast<void**>(&initialize));
  if (FAILED(hr)) return hr;
  IStream* stream = OpenStream(path);
  hr = stream != nullptr ? initialize->Initialize(stream, STGM_READ) : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (stream != nullptr) stream->Release();
  initialize->Release();
  return hr;
}

using wintest::Pixels;
using wintest::ReadBitmap;
using wintest::ReadWindow;

inline int Red(uint32_t p) { return (p >> 16) & 0xFF; }
inline int Green(uint32_t p) { return (p >> 8) & 0xFF; }
inline int Blue(uint32_t p) { return p & 0xFF; }
inline int Grey(uint32_t p) { return (Red(p) + Green(p) + Blue(p)) / 3; }

inline std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "0x%06X", value);
  return text;
}

// The top-level windows of this thread: a message box or other window a
// handler opened would be among them.
inline std::vector<HWND> ThreadWindows() {
  std::vector<HWND> windows;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM list) CALLBACK -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// Names of the reference cases: NAME.txt files, each "refused" or the
// image's description.
inline std::vector<std::string> ReferenceCases(bool refused) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(ReferencePath("*.txt").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    name.resize(name.size() - 4);
    const bool isRefused = ReadFileBytes(ReferencePath(name + ".txt")).rfind("refused", 0) == 0;
    if (isRefused == refused) names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// Registers the tree's module with regsvr32 for the whole test program and
// unregisters it at the end; COM is initialised on the test thread, in a
// single-threaded apartment as in the shell's processes.
class RegisteredModule : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(Regsvr32(""), 0u);
  }
  void TearDown() override {
    Regsvr32("/u ");
    CoUninitialize();
  }
};

}  // namespace shelltest
