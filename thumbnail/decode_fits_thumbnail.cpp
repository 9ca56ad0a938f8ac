#include "decode_fits_thumbnail.h"

#include <cstdint>

#include "memory_file.h"
#include "prepare_thumbnail.h"
#include "varnex.h"

namespace {

constexpr int32_t kImageViewCode = 3060;
// Larger files have always been refused: the reader counts bytes in signed
// 32 bits, and its record once shared one allocation with the bytes.
constexpr DWORD kMaxFileSize = static_cast<DWORD>(INT32_MAX - sizeof(MemoryFile));

// The file's bytes, mapped read-only for the decode: no copy, and pages the
// system already holds cost nothing. The file stays open without write
// sharing meanwhile, so no one can change it under the decoder.
struct MappedFile {
  HANDLE file;
  HANDLE mapping;
  const uint8_t* bytes;
  DWORD size;
};

// False when the file cannot be opened, is empty or too large, or cannot
// be mapped.
bool OpenMappedFile(const char* path, MappedFile* out) {
  HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(handle, &high);
  HANDLE mapping = nullptr;
  const void* view = nullptr;
  if (size != 0 && size != INVALID_FILE_SIZE && high == 0 && size <= kMaxFileSize) {
    mapping = CreateFileMappingA(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping != nullptr) view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  }
  if (view == nullptr) {
    if (mapping != nullptr) CloseHandle(mapping);
    CloseHandle(handle);
    return false;
  }
  *out = MappedFile{handle, mapping, static_cast<const uint8_t*>(view), size};
  return true;
}

void CloseMappedFile(const MappedFile& file) {
  UnmapViewOfFile(file.bytes);
  CloseHandle(file.mapping);
  CloseHandle(file.file);
}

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

BITMAPINFO* DecodeMappedFile(const MappedFile& file, const char* path, HBITMAP* dib, void** pixels) {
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
  const PreparedThumbnail t = PrepareThumbnail(file.bytes, size_t(file.size), pictureMemory);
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
  MappedFile file;
  if (!OpenMappedFile(path, &file)) {
    MessageBoxA(nullptr, path, "Error Opening", MB_OK);
    return nullptr;
  }
  BITMAPINFO* info = DecodeMappedFile(file, path, dib, pixels);
  CloseMappedFile(file);
  return info;
}
