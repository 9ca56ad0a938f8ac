// kelvra-shell-bench: times the handlers of KelvraShell.dll the way the
// shell's processes use them, for scripts/bench, and saves what the preview
// pane shows. The module must be registered (regsvr32). Each timing covers
// one file from opening its stream to the result: a stream from
// SHCreateStreamOnFileEx, the object made by CLSID, Initialize, then
//
//   kelvra-shell-bench thumb FILE SIDE COUNT      GetThumbnail(SIDE)
//   kelvra-shell-bench properties FILE COUNT      GetValue of every property the store lists but the
//                                                 measured ones (the header's columns)
//   kelvra-shell-bench columns FILE COUNT         GetValue of every property the store lists
//   kelvra-shell-bench preview FILE W H COUNT     DoPreview in a W x H pane, painted
//   kelvra-shell-bench thumbmem FILE SIDE         one GetThumbnail(SIDE): the process's peak committed
//                                                 private memory above what it had before, less the
//                                                 thumbnail bitmap's own
//   kelvra-shell-bench shot FILE W H OUT.bmp      the painted W x H pane saved as a bitmap file
//
// The timing commands print the median of COUNT runs as name=value
// (milliseconds; thumbmem: megabytes) on standard output. Exit code 0 on success, 1 with a line
// on standard error when a step failed, 2 for a wrong command line.
#include <windows.h>
#include <psapi.h>
#include <propsys.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <thumbcache.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bitmap_pixels.h"
#include "class_ids.h"
#include "property_keys.h"

namespace {

double NowMs() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int Fail(const char* what) {
  fprintf(stderr, "kelvra-shell-bench: %s\n", what);
  return 1;
}

wchar_t Path[MAX_PATH];  // the file, set by main

// The object of `clsid` initialised with a stream on Path; null on failure.
template <typename Interface>
Interface* Initialized(const CLSID& clsid) {
  IStream* stream = nullptr;
  if (FAILED(SHCreateStreamOnFileEx(Path, STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr,
                                    &stream))) {
    return nullptr;
  }
  Interface* object = nullptr;
  IInitializeWithStream* initialize = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(Interface),
                                reinterpret_cast<void**>(&object));
  if (SUCCEEDED(hr)) hr = object->QueryInterface(IID_IInitializeWithStream, reinterpret_cast<void**>(&initialize));
  if (SUCCEEDED(hr)) hr = initialize->Initialize(stream, STGM_READ);
  if (initialize != nullptr) initialize->Release();
  stream->Release();
  if (FAILED(hr) && object != nullptr) {
    object->Release();
    object = nullptr;
  }
  return object;
}

bool Thumbnail(int side) {
  IThumbnailProvider* provider = Initialized<IThumbnailProvider>(CLSID_FitsThumbnailProvider);
  if (provider == nullptr) return false;
  HBITMAP bitmap = nullptr;
  WTS_ALPHATYPE alpha;
  const bool made = SUCCEEDED(provider->GetThumbnail(UINT(side), &bitmap, &alpha));
  if (bitmap != nullptr) DeleteObject(bitmap);
  provider->Release();
  return made;
}

// Committed private memory of this process (Wine reports it as the
// pagefile usage): now, or the peak so far.
double PrivateMb(bool peak) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return double(peak ? counters.PeakPagefileUsage : counters.PagefileUsage) / (1024.0 * 1024.0);
}

int ThumbnailMemory(int side) {
  IThumbnailProvider* provider = Initialized<IThumbnailProvider>(CLSID_FitsThumbnailProvider);
  if (provider == nullptr) return Fail("the handler failed");
  const double before = PrivateMb(false);
  HBITMAP bitmap = nullptr;
  WTS_ALPHATYPE alpha;
  const bool made = SUCCEEDED(provider->GetThumbnail(UINT(side), &bitmap, &alpha));
  const double peak = PrivateMb(true);
  BITMAP shape = {};
  if (bitmap != nullptr) GetObjectA(bitmap, sizeof shape, &shape);
  const double pictureMb = double(shape.bmWidthBytes) * shape.bmHeight / (1024.0 * 1024.0);
  if (bitmap != nullptr) DeleteObject(bitmap);
  provider->Release();
  if (!made || before < 0) return Fail("the handler failed");
  printf("thumbnail_peak_mb=%.1f\n", peak - before - pictureMb);
  return 0;
}

// The measured columns (stars, HFR, FWHM, eccentricity, background, noise)
// read the image; the others only the header.
bool IsMeasured(const PROPERTYKEY& key) {
  for (const PROPERTYKEY& measured : {PKEY_Kelvra_FITS_Stars, PKEY_Kelvra_FITS_HFR, PKEY_Kelvra_FITS_FWHM,
                                      PKEY_Kelvra_FITS_Eccentricity, PKEY_Kelvra_FITS_Background,
                                      PKEY_Kelvra_FITS_Noise}) {
    if (IsEqualPropertyKey(key, measured)) return true;
  }
  return false;
}

// Every value the store lists, as the Details pane asks for them; without
// `measured`, the header's only.
bool Properties(bool measured) {
  IPropertyStore* store = Initialized<IPropertyStore>(CLSID_FitsPropertyHandler);
  if (store == nullptr) return false;
  DWORD count = 0;
  store->GetCount(&count);
  bool read = true;
  for (DWORD i = 0; i < count; ++i) {
    PROPERTYKEY key;
    PROPVARIANT value;
    if (FAILED(store->GetAt(i, &key)) || (!measured && IsMeasured(key))) continue;
    read = SUCCEEDED(store->GetValue(key, &value)) && read;
    PropVariantClear(&value);
  }
  store->Release();
  return read;
}

// A visible top-level window whose client area is width x height.
HWND HostWindow(int width, int height) {
  RECT frame = {0, 0, width, height};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowExA(0, "STATIC", "KelvraShell preview", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                         0, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// Shows the preview in host and paints it; the handler is kept in `out`.
bool Preview(HWND host, IPreviewHandler** out) {
  *out = Initialized<IPreviewHandler>(CLSID_FitsPreviewHandler);
  if (*out == nullptr) return false;
  RECT client;
  GetClientRect(host, &client);
  if (FAILED((*out)->SetWindow(host, &client)) || FAILED((*out)->DoPreview())) return false;
  HWND pane = GetWindow(host, GW_CHILD);
  if (pane == nullptr) return false;
  UpdateWindow(pane);
  return true;
}

bool TimedPreview(HWND host) {
  IPreviewHandler* handler = nullptr;
  const bool shown = Preview(host, &handler);
  if (handler != nullptr) {
    handler->Unload();
    handler->Release();
  }
  return shown;
}

template <typename Run>
int Time(const char* name, int count, Run run) {
  if (!run()) return Fail("the handler failed");  // also the warm-up
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    const double start = NowMs();
    if (!run()) return Fail("the handler failed");
    times.push_back(NowMs() - start);
  }
  printf("%s=%.2f\n", name, Median(times));
  return 0;
}

bool SaveBitmap(HBITMAP bitmap, int width, int height, const char* path) {
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;  // bottom-up, as bitmap files are
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  const DWORD stride = (DWORD(width) * 3 + 3) & ~3u;
  std::vector<BYTE> pixels(size_t(stride) * size_t(height));
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, UINT(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
                             DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != height) return false;
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + DWORD(pixels.size());
  FILE* out = fopen(path, "wb");
  if (out == nullptr) return false;
  const bool written = fwrite(&file, sizeof file, 1, out) == 1 && fwrite(&header, sizeof header, 1, out) == 1 &&
                       fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  return fclose(out) == 0 && written;
}

int Shot(HWND host, const char* out) {
  IPreviewHandler* handler = nullptr;
  if (!Preview(host, &handler)) return Fail("the handler failed");
  HWND pane = GetWindow(host, GW_CHILD);
  RECT client;
  GetClientRect(pane, &client);
  HBITMAP bitmap = wintest::CopyClientArea(pane);
  const bool saved = SaveBitmap(bitmap, client.right, client.bottom, out);
  DeleteObject(bitmap);
  handler->Unload();
  handler->Release();
  return saved ? 0 : Fail("the picture could not be saved");
}

int Usage() {
  fprintf(stderr,
          "usage: kelvra-shell-bench thumb FILE SIDE COUNT | thumbmem FILE SIDE | properties FILE COUNT |"
          " columns FILE COUNT |"
          " preview FILE W H COUNT | shot FILE W H OUT.bmp\n");
  return 2;
}

int Run(int argc, char** argv) {
  const char* command = argv[1];
  if (argc == 5 && strcmp(command, "thumb") == 0 && atoi(argv[3]) > 0 && atoi(argv[4]) > 0) {
    const int side = atoi(argv[3]);
    return Time("thumbnail_ms", atoi(argv[4]), [side] { return Thumbnail(side); });
  }
  if (argc == 4 && strcmp(command, "thumbmem") == 0 && atoi(argv[3]) > 0) return ThumbnailMemory(atoi(argv[3]));
  if (argc == 4 && strcmp(command, "properties") == 0 && atoi(argv[3]) > 0) {
    return Time("properties_ms", atoi(argv[3]), [] { return Properties(false); });
  }
  if (argc == 4 && strcmp(command, "columns") == 0 && atoi(argv[3]) > 0) {
    return Time("columns_ms", atoi(argv[3]), [] { return Properties(true); });
  }
  const bool preview = argc == 6 && strcmp(command, "preview") == 0 && atoi(argv[5]) > 0;
  const bool shot = argc == 6 && strcmp(command, "shot") == 0;
  if ((!preview && !shot) || atoi(argv[3]) <= 0 || atoi(argv[4]) <= 0) return Usage();
  HWND host = HostWindow(atoi(argv[3]), atoi(argv[4]));
  if (host == nullptr) return Fail("no window");
  const int status = shot ? Shot(host, argv[5]) : Time("preview_ms", atoi(argv[5]), [host] { return TimedPreview(host); });
  DestroyWindow(host);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  if (MultiByteToWideChar(CP_ACP, 0, argv[2], -1, Path, MAX_PATH) == 0) return Fail("path too long");
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return Fail("CoInitializeEx failed");
  const int status = Run(argc, argv);
  CoUninitialize();
  fflush(stdout);
  fflush(stderr);
  return status;
}
