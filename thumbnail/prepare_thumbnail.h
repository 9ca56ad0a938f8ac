// PrepareThumbnail: the thumbnail decoder without Windows types. The bytes
// of one FITS file in; the full-size picture with the statistics that
// ImageView receives, or the reason there is none, out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "thumbnail_header.h"
#include "thumbnail_pixels.h"

enum class ThumbnailFailure {
  None,
  TooLarge,     // more bytes than the reader counts (signed 32 bits)
  NoFirstCard,  // shorter than one card
  CardMissing,  // a card after the first is not there whole (no END in time)
  NoImage,      // no pixels, or sizes beyond 32 bits
  NoMemory,     // no picture memory
};

struct PreparedThumbnail {
  ThumbnailFailure failure = ThumbnailFailure::None;
  ThumbnailHeader header;         // as far as the scan got
  size_t dataOffset = 0;          // where the samples start, once the header is finished
  SampleStatistics statistics{};  // of a prepared thumbnail only
};

// Asked once the header has settled the geometry, for width x height x 4
// bytes of picture memory: a bottom-up bitmap of 32 bits a pixel (blue,
// green, red, 0). Null refuses, and the preparation fails with NoMemory.
using PictureMemory = std::function<uint8_t*(int32_t width, int32_t height)>;

// `beforePixels`, where given, is called once the statistics are known,
// right before the first pixel is written.
PreparedThumbnail PrepareThumbnail(const uint8_t* bytes, size_t size, const PictureMemory& pictureMemory,
                                   const BeforePixels& beforePixels = nullptr);
