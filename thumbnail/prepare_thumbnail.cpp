/*
 * Turns the bytes of one FITS file into a thumbnail: it scans the header, settles the geometry,
 * asks the caller for picture memory, then fills the pixels. Each early return carries the header
 * as far as the scan got.
 */
#include "prepare_thumbnail.h"

#include "memory_file.h"

PreparedThumbnail PrepareThumbnail(const uint8_t* bytes, size_t size, const PictureMemory& pictureMemory,
                                   const BeforePixels& beforePixels) {
  PreparedThumbnail t;
  // The reader counts in signed 32 bits, so a larger size would wrap in the cast below.
  if (size > size_t(INT32_MAX)) {
    t.failure = ThumbnailFailure::TooLarge;
    return t;
  }
  MemoryFile file = MemoryFileOver(bytes, static_cast<int32_t>(size));
  switch (ScanHeader(&file, &t.header)) {
    case HeaderScan::NoFirstCard: t.failure = ThumbnailFailure::NoFirstCard; return t;
    case HeaderScan::CardMissing: t.failure = ThumbnailFailure::CardMissing; return t;
    case HeaderScan::Finished: break;
  }
  // A finished scan leaves the cursor on the first sample.
  t.dataOffset = size_t(file.cursor - file.base);
  if (!SettleHeader(&t.header)) {
    t.failure = ThumbnailFailure::NoImage;
    return t;
  }
  // Asked only after SettleHeader, so the width and height are final.
  uint8_t* pixels = pictureMemory(t.header.width, t.header.height);
  if (pixels == nullptr) {
    t.failure = ThumbnailFailure::NoMemory;
    return t;
  }
  t.statistics = FillThumbnailPixels(&file, t.header, pixels, beforePixels);
  return t;
}
