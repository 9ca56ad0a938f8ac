// Samples are big-endian: two's complement integers of 8 (unsigned), 16, 32
// or 64 bits, or IEEE floats of 32 or 64 bits.
#include "sampled_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

uint64_t BigEndian(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Physical values as floats: NaN for what is not finite, the largest float
// for what is beyond it.
float Shown(double physical) {
  if (!std::isfinite(physical)) return std::numeric_limits<float>::quiet_NaN();
  constexpr double kLargest = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(physical, -kLargest, kLargest));
}

// The physical value of the sample at `bytes`, NaN when it is blank.
float DecodeSample(const uint8_t* bytes, const FitsImageInfo& info) {
  int64_t stored = 0;
  switch (info.bitpix) {
    case 8: stored = bytes[0]; break;
    case 16: stored = static_cast<int16_t>(BigEndian(bytes, 2)); break;
    case 32: stored = static_cast<int32_t>(BigEndian(bytes, 4)); break;
    case 64: stored = static_cast<int64_t>(BigEndian(bytes, 8)); break;
    case -32: {
      uint32_t bits = static_cast<uint32_t>(BigEndian(bytes, 4));
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return Shown(info.bzero + info.bscale * value);
    }
    default: {
      uint64_t bits = BigEndian(bytes, 8);
      double value;
      std::memcpy(&value, &bits, sizeof value);
      return Shown(info.bzero + info.bscale * value);
    }
  }
  if (info.hasBlank && stored == info.blank) return std::numeric_limits<float>::quiet_NaN();
  return Shown(info.bzero + info.bscale * static_cast<double>(stored));
}

}  // namespace

PictureSize PictureSizeFor(uint32_t imageWidth, uint32_t imageHeight, uint32_t longSide) {
  uint64_t longer = std::max(imageWidth, imageHeight);
  uint64_t shorter = std::min(imageWidth, imageHeight);
  uint64_t side = std::min<uint64_t>(longSide, longer);
  uint64_t other = std::max<uint64_t>(1, (shorter * side + longer / 2) / longer);
  PictureSize size;
  size.width = static_cast<uint32_t>(imageWidth >= imageHeight ? side : other);
  size.height = static_cast<uint32_t>(imageWidth >= imageHeight ? other : side);
  return size;
}

uint32_t SampledIndex(uint32_t index, uint32_t pictureExtent, uint32_t imageExtent) {
  return static_cast<uint32_t>((2 * uint64_t(index) + 1) * imageExtent / (2 * uint64_t(pictureExtent)));
}

bool SampleImage(ByteSource& source, const FitsImageInfo& info, PictureSize size, SampledImage* out,
                 std::string* reason) {
  const uint64_t sampleBytes = std::abs(info.bitpix) / 8;
  std::vector<uint32_t> columns(size.width);
  for (uint32_t x = 0; x < size.width; ++x) columns[x] = SampledIndex(x, size.width, info.width);
  const uint32_t firstColumn = columns.front();
  const uint64_t spanBytes = (uint64_t(columns.back()) - firstColumn + 1) * sampleBytes;
  std::vector<uint8_t> span(spanBytes);

  out->width = size.width;
  out->height = size.height;
  out->planes = info.planes;
  out->values.resize(uint64_t(size.width) * size.height * info.planes);
  float* value = out->values.data();
  for (uint32_t plane = 0; plane < info.planes; ++plane) {
    for (uint32_t y = 0; y < size.height; ++y) {
      uint64_t row = uint64_t(plane) * info.height + SampledIndex(y, size.height, info.height);
      uint64_t offset = info.dataOffset + (row * info.width + firstColumn) * sampleBytes;
      if (!source.Read(offset, span.data(), span.size())) {
        *reason = "The image data could not be read.";
        return false;
      }
      for (uint32_t column : columns) *value++ = DecodeSample(&span[(column - firstColumn) * sampleBytes], info);
    }
  }
  return true;
}
