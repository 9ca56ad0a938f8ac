#include "decode_fits_thumbnail.h"

#include <cstdint>

#include "memory_file.h"
#include "prepare_thumbnail.h"
#include "spare_picture.h"
#include "varnex.h"

namespace {

constexpr int32_t kImageViewCode = 3060;
// The reader counts bytes in signed 32 bits; the limit keeps room for its
// record below that, as it has always been.
constexpr DWORD kMaxFileSize = static_cast<DWORD>(INT32_MAX - sizeof(MemoryFile));

// The file's bytes for the decode. The file stays open without write
// sharing meanwhile, so no one can change it under the decoder.
struct FileBytes {
  HANDLE file;
  HANDLE mapping;        // the bytes are a read-only view of the file, or
  uint8_t* copy;         // a copy on the process heap
  const uint8_t* bytes;
  DWORD size;
};

// Whether a read of the file's pages can fail once it is open: on a network
// share or a medium that can be taken out, a mapped page that cannot be
// read would take the shell's process down, where a read only fails.
bool PagesMayFail(const char* path) {
  if (path[0] == '\0' || path[1] != ':' || path[2] != '\\') return true;  // UNC or relative
  const char root[4] = {path[0], ':', '\\', '\0'};
  const UINT type = GetDriveTypeA(root);
  return type != DRIVE_FIXED && type != DRIVE_RAMDISK;
}

// On a fixed disk the file is mapped: no copy, and pages the system already
// holds cost nothing. Elsewhere it is read into one heap block; a short read
// leaves the bytes not read out of the data. False when the file cannot be
// opened, is empty or too large, or there is no memory.
bool OpenFileBytes(const char* path, FileBytes* out) {
  HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(handle, &high);
  FileBytes f = {handle, nullptr, nullptr, nullptr, size};
  if (size != 0 && size != INVALID_FILE_SIZE && high == 0 && size <= kMaxFileSize) {
    if (!PagesMayFail(path)) {
      f.mapping = CreateFileMappingA(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
      if (f.mapping != nullptr) f.bytes = static_cast<const uint8_t*>(MapViewOfFile(f.mapping, FILE_MAP_READ, 0, 0, 0));
    } else {
      f.copy = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, size));
      DWORD read = 0;
      if (f.copy != nullptr && !ReadFile(handle, f.copy, size, &read, nullptr)) read = 0;
      f.bytes = f.copy;
      f.size = read;
    }
  }
  if (f.bytes == nullptr) {
    if (f.mapping != nullptr) CloseHandle(f.mapping);
    CloseHandle(handle);
    return false;
  }
  *out = f;
  return true;
}

void CloseFileBytes(const FileBytes& f) {
  if (f.mapping != nullptr) {
    UnmapViewOfFile(f.bytes);
    CloseHandle(f.mapping);
  }
  if (f.copy != nullptr) HeapFree(GetProcessHeap(), 0, f.copy);
  CloseHandle(f.file);
}

// Takes in the pages of a large new picture on a second thread while the
// decoder reads the samples for the statistics: handing out fresh pages is
// a large part of the cost of a picture of tens of megabytes. The pages go
// in chunks to whichever thread asks next; once the statistics are done
// (Finish), the decoder's own thread takes what is left, and the first
// pixel is written only when every page is in.
class PageTaker {
 public:
  void Start(uint8_t* bits, size_t size) {
    constexpr size_t kWorthAThread = size_t{8} << 20;
    if (bits == nullptr || size < kWorthAThread) return;
    bits_ = bits;
    chunks_ = static_cast<LONG>((size + kChunk - 1) / kChunk);
    size_ = size;
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  void Finish() {
    if (thread_ == nullptr) return;
    TakeChunks();
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  ~PageTaker() { Finish(); }

 private:
  static constexpr size_t kChunk = size_t{256} << 10;

  static DWORD WINAPI Run(void* taker) {
    static_cast<PageTaker*>(taker)->TakeChunks();
    return 0;
  }
  // Writes a zero, what a new DIB section holds, into each page of the
  // chunks this thread gets.
  void TakeChunks() {
    for (LONG c; (c = InterlockedIncrement(&next_) - 1) < chunks_;) {
      const size_t begin = size_t(c) * kChunk, end = begin + kChunk < size_ ? begin + kChunk : size_;
      for (size_t p = begin; p < end; p += 4096) bits_[p] = 0;
    }
  }

  uint8_t* bits_ = nullptr;
  size_t size_ = 0;
  LONG chunks_ = 0;
  volatile LONG next_ = 0;
  HANDLE thread_ = nullptr;
};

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

BITMAPINFO* DecodeFileBytes(const FileBytes& file, const char* path, HBITMAP* dib, void** pixels) {
  const HANDLE heap = GetProcessHeap();
  BITMAPINFO* info = nullptr;
  HBITMAP bitmap = nullptr;
  void* bits = nullptr;
  PageTaker pages;
  // The picture is the DIB section itself, with its header block: the
  // spare of an earlier extraction where it has the size (every pixel is
  // written again), else a new one.
  auto pictureMemory = [&](int32_t width, int32_t height) -> uint8_t* {
    info = static_cast<BITMAPINFO*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(BITMAPINFO)));
    if (info == nullptr) return nullptr;
    FillBitmapHeader(width, height, &info->bmiHeader);
    bitmap = TakeSparePicture(width, height, &bits);
    if (bitmap != nullptr) return static_cast<uint8_t*>(bits);
    bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pages.Start(static_cast<uint8_t*>(bits), size_t(info->bmiHeader.biSizeImage));
    return static_cast<uint8_t*>(bits);
  };
  const PreparedThumbnail t = PrepareThumbnail(file.bytes, size_t(file.size), pictureMemory, [&] { pages.Finish(); });
  pages.Finish();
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
  FileBytes file;
  if (!OpenFileBytes(path, &file)) {
    MessageBoxA(nullptr, path, "Error Opening", MB_OK);
    return nullptr;
  }
  BITMAPINFO* info = DecodeFileBytes(file, path, dib, pixels);
  CloseFileBytes(file);
  return info;
}
