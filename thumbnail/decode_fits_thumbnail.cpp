#include "decode_fits_thumbnail.h"

#include <cstdint>

#include "memory_file.h"
#include "prepare_thumbnail.h"
#include "varnex.h"

namespace {

constexpr int32_t kImageViewCode = 3060;
// The reader counts bytes in signed 32 bits; its record and the file share
// one allocation.
constexpr DWORD kMaxFileSize = static_cast<DWORD>(INT32_MAX - sizeof(MemoryFile));

// The whole file in one heap block: the reader's record, then the bytes.
// Null when the file cannot be opened, is empty or too large, or there is
// no memory. A short read leaves the bytes not read out of the data.
MemoryFile* OpenMemoryFile(const char* path) {
  HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  DWORD high = 0;
  const DWORD size = GetFileSize(handle, &high);
  MemoryFile* file = nullptr;
  if (size != 0 && size != INVALID_FILE_SIZE && high == 0 && size <= kMaxFileSize) {
    file = static_cast<MemoryFile*>(HeapAlloc(GetProcessHeap(), 0, sizeof(MemoryFile) + size));
  }
  if (file != nullptr) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(file + 1);
    DWORD read = 0;
    if (!ReadFile(handle, bytes, size, &read, nullptr)) read = 0;
    *file = MemoryFileOver(bytes, static_cast<int32_t>(read));
  }
  CloseHandle(handle);
  return file;
}

void CloseMemoryFile(MemoryFile* file) { HeapFree(GetProcessHeap(), 0, file); }

void FillBitmapHeader(int32_t width, int32_t height, BITMAPINFOHEADER* bitmap) {
  *bitmap = BITMAPINFOHEADER{};
  bitmap->biSize = sizeof(BITMAPINFOHEADER);
  bitmap->biWidth = width;
  bitmap->biHeight = height;  // positive: bottom-up
  bitmap->biPlanes = 1;
  bitmap->biBitCount = 32;
  bitmap->biCompression = BI_RGB;
  bitmap->biSizeImage = DWORD(width) * DWORD(height) * 4;
}

BITMAPINFO* DecodeMemoryFile(const MemoryFile& file, const char* path, HBITMAP* dib, void** pixels) {
  const HANDLE heap = GetProcessHeap();
  BITMAPINFO* info = nullptr;
  HBITMAP bitmap = nullptr;
  void* bits = nullptr;
  // The picture is the DIB section itself, with its header block.
  auto pictureMemory = [&](int32_t width, int32_t height) -> uint8_t* {
    info = static_cast<BITMAPINFO*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(BITMAPINFO)));
    if (info == nullptr) return nullptr;
    FillBitmapHeader(width, height, &info->bmiHeader);
    bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    return static_cast<uint8_t*>(bits);
  };
  const PreparedThumbnail t = PrepareThumbnail(file.base, size_t(file.size), pictureMemory);
  switch (t.failure) {
    case ThumbnailFailure::None: break;
    case ThumbnailFailure::TooLarge: MessageBoxA(nullptr, path, "Error Opening", MB_OK); break;
    case ThumbnailFailure::NoFirstCard:
      MessageBoxA(nullptr, path, "Error Reading first line of Fits File ", MB_OK);
      break;
    case ThumbnailFailure::CardMissing: MessageBoxA(nullptr, "Fits Header", "Error continuing reading", MB_OK); break;
    case ThumbnailFailure::NoImage:
    case ThumbnailFailure::NoMemory: break;
  }
  if (t.failure != ThumbnailFailure::None) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (info != nullptr) HeapFree(heap, 0, info);
    return nullptr;
  }
  ImageView(kImageViewCode, path, ImageViewArgument(t.statistics.maximum), ImageViewArgument(t.statistics.minimum));
  *dib = bitmap;
  *pixels = bits;
  return info;
}

}  // namespace

BITMAPINFO* DecodeFitsThumbnail(const char* path, HBITMAP* dib, void** pixels) {
  MemoryFile* file = OpenMemoryFile(path);
  if (file == nullptr) {
    MessageBoxA(nullptr, path, "Error Opening", MB_OK);
    return nullptr;
  }
  BITMAPINFO* info = DecodeMemoryFile(*file, path, dib, pixels);
  CloseMemoryFile(file);
  return info;
}
