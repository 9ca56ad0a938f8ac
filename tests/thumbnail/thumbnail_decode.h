// Runs the thumbnail decoder's portable part over a file held in memory and
// keeps every result.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "memory_file.h"
#include "prepare_thumbnail.h"

namespace thumbtest {

struct Decoded {
  ThumbnailFailure failure = ThumbnailFailure::None;
  ThumbnailHeader header;
  SampleStatistics statistics{};
  std::vector<double> values;   // the samples as DecodeSamples reads them
  std::vector<uint8_t> pixels;  // bottom-up, blue, green, red, 0
};

// PrepareThumbnail over the bytes, with picture memory that starts out 0xAA
// in every byte, so that a byte the decoder leaves alone shows; then the
// samples decoded once more for their values.
inline Decoded DecodeBytes(const std::string& bytes) {
  Decoded d;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const PreparedThumbnail t = PrepareThumbnail(data, bytes.size(), [&](int32_t width, int32_t height) {
    d.pixels.assign(size_t(width) * size_t(height) * 4, 0xAA);
    return d.pixels.data();
  });
  d.failure = t.failure;
  d.header = t.header;
  d.statistics = t.statistics;
  if (t.failure != ThumbnailFailure::None) return d;
  MemoryFile samples = MemoryFileOver(data + t.dataOffset, static_cast<int32_t>(bytes.size() - t.dataOffset));
  SampleStatistics statistics;
  d.values.assign(SampleCount(d.header), 0.0);
  DecodeSamples(&samples, d.header, d.values.data(), &statistics);
  return d;
}

struct Bgr {
  int blue, green, red, reserved;
};

// The pixel of picture row `row` (0 at the top) and column `column`.
inline Bgr PixelAt(const Decoded& d, int row, int column) {
  const size_t offset = (size_t(d.header.height - 1 - row) * size_t(d.header.width) + size_t(column)) * 4;
  return {d.pixels[offset], d.pixels[offset + 1], d.pixels[offset + 2], d.pixels[offset + 3]};
}

}  // namespace thumbtest
