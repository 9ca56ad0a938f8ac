// kelvra-thumb [--size N] FILE... --out DIR: asks the thumbnail handler
// registered for each file's extension for a thumbnail, the way the shell
// does (CoCreateInstance, IPersistFile::Load, GetLocation, Extract), and
// saves it as a PNG in DIR through GDI+ (names and exit codes: arguments.h).
// Prints each PNG written and a summary; says on standard error what failed
// for a file, in words, with the texts of the message boxes the handler
// tried to show (none is shown). Text is UTF-8.
#include <windows.h>
#include <gdiplus.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.h"
#include "box_catcher.h"
#include "utf8_text.h"

namespace {

// The shell looks thumbnail handlers up under the IID of IExtractImage.
const wchar_t kThumbnailHandlerKey[] = L"shellex\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}";

// "<the system's words> (0x80004005)"; the number alone when it has none.
std::string Explain(HRESULT hr) {
  char code[16];
  snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = text != nullptr ? text : L"";
  LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L'.')) words.pop_back();
  return words.empty() ? std::string(code) : Utf8(words) + " (" + code + ")";
}

std::wstring RegistryDefault(const std::wstring& key) {
  wchar_t text[MAX_PATH] = L"";
  LONG size = sizeof text;
  if (RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), text, &size) != ERROR_SUCCESS) return L"";
  return text;
}

bool HandlerFor(const std::wstring& path, CLSID* handler) {
  const size_t dot = path.find_last_of(L'.');
  if (dot == std::wstring::npos || path.find_first_of(L"\\/", dot) != std::wstring::npos) return false;
  std::wstring clsid = RegistryDefault(path.substr(dot) + L"\\" + kThumbnailHandlerKey);
  return !clsid.empty() && SUCCEEDED(CLSIDFromString(&clsid[0], handler));
}

// The handler's DLL as loaded in this process, found through its registration.
HMODULE HandlerModule(const CLSID& handler) {
  wchar_t clsid[64];
  StringFromGUID2(handler, clsid, 64);
  const std::wstring dll = RegistryDefault(std::wstring(L"CLSID\\") + clsid + L"\\InprocServer32");
  return dll.empty() ? nullptr : GetModuleHandleW(dll.c_str());
}

bool PngEncoder(CLSID* encoder) {
  UINT count = 0, bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  std::vector<BYTE> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      *encoder = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

bool SavePng(HBITMAP bitmap, const std::string& path) {
  CLSID encoder;
  if (!PngEncoder(&encoder)) return false;
  Gdiplus::Bitmap image(bitmap, nullptr);
  return image.GetLastStatus() == Gdiplus::Ok && image.Save(Wide(path).c_str(), &encoder, nullptr) == Gdiplus::Ok;
}

std::string WithBoxes(const std::string& failure) {
  const std::string said = BoxCatcher::TakeTexts();
  return said.empty() ? failure : failure + "; the handler said " + said;
}

// Runs the shell's sequence on the handler and returns the bitmap, or null
// with the reason in `failure`.
HBITMAP ExtractThumbnail(IExtractImage* extractor, const std::wstring& fullPath, int side, std::string* failure) {
  IPersistFile* file = nullptr;
  HRESULT hr = extractor->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (FAILED(hr)) {
    *failure = "the handler has no IPersistFile: " + Explain(hr);
    return nullptr;
  }
  hr = file->Load(fullPath.c_str(), STGM_READ);
  file->Release();
  if (FAILED(hr)) {
    *failure = WithBoxes("Load failed: " + Explain(hr));
    return nullptr;
  }
  wchar_t location[MAX_PATH] = L"";
  DWORD priority = IEIT_PRIORITY_NORMAL, flags = IEIFLAG_ASYNC;
  const SIZE size = {side, side};
  hr = extractor->GetLocation(location, MAX_PATH, &priority, &size, 32, &flags);
  if (FAILED(hr) && hr != E_PENDING) {
    *failure = WithBoxes("GetLocation failed: " + Explain(hr));
    return nullptr;
  }
  HBITMAP bitmap = nullptr;
  hr = extractor->Extract(&bitmap);
  if (FAILED(hr) || bitmap == nullptr) {
    *failure = WithBoxes("Extract failed: " + Explain(hr));
    if (bitmap != nullptr) DeleteObject(bitmap);
    return nullptr;
  }
  BoxCatcher::TakeTexts();  // a box before a success is not this file's failure
  return bitmap;
}

// One file; returns what failed, or an empty text.
std::string Render(const std::string& path, int side, const std::string& outPath) {
  wchar_t fullPath[MAX_PATH];
  const DWORD length = GetFullPathNameW(Wide(path).c_str(), MAX_PATH, fullPath, nullptr);
  if (length == 0 || length >= MAX_PATH) return "the path is too long";
  const DWORD attributes = GetFileAttributesW(fullPath);
  if (attributes == INVALID_FILE_ATTRIBUTES) return "no such file";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "is a folder";
  CLSID handler;
  if (!HandlerFor(fullPath, &handler)) return "no thumbnail handler is registered for its extension";
  IExtractImage* extractor = nullptr;
  const HRESULT hr = CoCreateInstance(handler, nullptr, CLSCTX_INPROC_SERVER, IID_IExtractImage,
                                      reinterpret_cast<void**>(&extractor));
  if (FAILED(hr)) return "the thumbnail handler cannot be created: " + Explain(hr);
  std::string failure;
  HBITMAP bitmap = nullptr;
  {
    BoxCatcher boxes(HandlerModule(handler));
    bitmap = ExtractThumbnail(extractor, fullPath, side, &failure);
  }
  extractor->Release();
  if (bitmap == nullptr) return failure;
  const bool saved = SavePng(bitmap, outPath);
  DeleteObject(bitmap);
  return saved ? "" : "cannot write " + outPath;
}

// The files a wildcard argument names, in name order; the argument itself
// when it has none.
std::vector<std::string> Expand(const std::string& argument) {
  if (!HasWildcard(argument)) return {argument};
  const size_t slash = argument.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? "" : argument.substr(0, slash + 1);
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(argument).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(Utf8(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  for (auto& name : names) name = folder + name;
  return names;
}

// Makes the folder and any missing parents; "" or the reason it failed.
std::string MakeFolder(const std::string& folder) {
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(Wide(folder).c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return "the path is too long";
  const int made = SHCreateDirectoryExW(nullptr, full, nullptr);
  if (made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = GetFileAttributesW(full);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "";
    return "a file of that name is in the way";
  }
  return Explain(HRESULT_FROM_WIN32(made));
}

void Print(FILE* stream, const std::string& line) {
  fputs(line.c_str(), stream);
  fflush(stream);
}

std::vector<std::string> Arguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) arguments.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

int RenderAll(const ThumbArguments& arguments) {
  std::vector<std::string> files;
  int failed = 0;
  for (const std::string& argument : arguments.files) {
    std::vector<std::string> matches = Expand(argument);
    if (matches.empty()) {
      Print(stderr, "kelvra-thumb: " + argument + ": no file matches\n");
      ++failed;
    }
    files.insert(files.end(), matches.begin(), matches.end());
  }
  const std::vector<std::string> names = OutputNames(files);
  int written = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string outPath = OutputPath(arguments.outDir, names[i]);
    const std::string failure = Render(files[i], arguments.size, outPath);
    if (failure.empty()) {
      Print(stdout, outPath + "\n");
      ++written;
    } else {
      Print(stderr, "kelvra-thumb: " + files[i] + ": " + failure + "\n");
      ++failed;
    }
  }
  Print(stdout, "kelvra-thumb: " + std::to_string(written) + " written, " + std::to_string(failed) + " failed\n");
  return failed == 0 ? kThumbAllWritten : kThumbSomeFailed;
}

}  // namespace

int main() {
  ThumbArguments arguments;
  std::string error;
  if (!ParseArguments(Arguments(), &arguments, &error)) {
    Print(stderr, "kelvra-thumb: " + error + "\nusage: kelvra-thumb [--size N] FILE... --out DIR (--help tells more)\n");
    return kThumbUsage;
  }
  if (arguments.help) {
    Print(stdout, kThumbUsageText);
    return kThumbAllWritten;
  }
  const std::string notMade = MakeFolder(arguments.outDir);
  if (!notMade.empty()) {
    Print(stderr, "kelvra-thumb: cannot create the output folder " + arguments.outDir + ": " + notMade + "\n");
    return kThumbNoOutFolder;
  }
  const HRESULT com = CoInitialize(nullptr);
  if (FAILED(com)) {
    Print(stderr, "kelvra-thumb: COM cannot be started: " + Explain(com) + "\n");
    return kThumbSomeFailed;
  }
  Gdiplus::GdiplusStartupInput gdiplusInput;
  ULONG_PTR gdiplus = 0;
  Gdiplus::GdiplusStartup(&gdiplus, &gdiplusInput, nullptr);
  const int status = RenderAll(arguments);
  Gdiplus::GdiplusShutdown(gdiplus);
  CoUninitialize();
  return status;
}
