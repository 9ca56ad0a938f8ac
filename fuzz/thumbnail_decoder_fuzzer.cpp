// The thumbnail extension's whole sequence for one input: the file decoded
// as Extract decodes it (header scan, settled header, samples, limits,
// pixels, the values handed to ImageView), then the fit of the picture into
// a box of the size GetLocation would pass. The everyday target also holds
// the statistics and pixels of images decoded in blocks (integer values) to
// the samples read one at a time.
//
// Built twice. The everyday target skips images beyond 2^20 pixels so that
// it runs fast; the large-image target (KELVRA_FUZZ_LARGE_IMAGES) takes every
// geometry the decoder takes, from inputs that are little more than a header
// (the missing data unit reads with all bits set), so its memory limit must
// hold the decoder's largest buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "integer_thumbnail.h"
#include "prepare_thumbnail.h"
#include "thumbnail_fit.h"

namespace {

// Layout: i32 box width, i32 box height, then the file's bytes.
void CheckFit(ThumbnailSize picture, ThumbnailSize box) {
  // GDI makes no bitmap of a negative size, so such a box is never fitted.
  if (box.width < 0 || box.height < 0) return;
  const ThumbnailSize fit = FitThumbnail(picture, box);
  if (fit.width < 0 || fit.width > picture.width || fit.width > box.width) __builtin_trap();
  if (fit.height < 0 || fit.height > picture.height || fit.height > box.height) __builtin_trap();
}

bool Same(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

// The samples read one at a time (DecodeSamples), mapped value by value,
// give the statistics and pixels of the block decoder.
void CheckAgainstSampleReader(const uint8_t* bytes, size_t length, const PreparedThumbnail& prepared,
                              const std::vector<uint8_t>& pixels) {
  const ThumbnailHeader& header = prepared.header;
  MemoryFile file = MemoryFileOver(bytes + prepared.dataOffset, static_cast<int32_t>(length - prepared.dataOffset));
  std::vector<double> values(SampleCount(header));
  SampleStatistics s;
  DecodeSamples(&file, header, values.data(), &s);
  const SampleStatistics& t = prepared.statistics;
  if (!Same(s.minimum, t.minimum) || !Same(s.maximum, t.maximum) || !Same(s.sum, t.sum) || s.blanks != t.blanks) {
    __builtin_trap();
  }
  const double step = ChooseDisplayLimits(header, s).step;
  const size_t width = size_t(header.width), height = size_t(header.height), plane = width * height;
  for (size_t i = 0; i < values.size(); ++i) {
    const size_t row = i % plane / width, column = i % plane % width, p = i / plane;
    const uint8_t* pixel = &pixels[((height - 1 - row) * width + column) * 4];
    const uint8_t byte = MapValue(values[i], s.minimum, step);
    const bool grey = Planes(header) == 1;
    if (pixel[grey ? 1 : 2 - p] != byte || pixel[3] != 0) __builtin_trap();
    if (grey && (pixel[0] != byte || pixel[2] != byte)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const ThumbnailSize box = {input.Take<int32_t>(), input.Take<int32_t>()};
  size_t length = 0;
  const uint8_t* bytes = input.TakeBytes(input.Left(), &length);

  std::vector<uint8_t> pixels;
  const PreparedThumbnail prepared = PrepareThumbnail(bytes, length, [&](int32_t width, int32_t height) -> uint8_t* {
#ifndef KELVRA_FUZZ_LARGE_IMAGES
    if (size_t(width) * size_t(height) > (1u << 20)) return nullptr;
#endif
    pixels.resize(size_t(width) * size_t(height) * 4);
    return pixels.data();
  });
  if (prepared.failure != ThumbnailFailure::None) return 0;
  ImageViewArgument(prepared.statistics.maximum);
  ImageViewArgument(prepared.statistics.minimum);
  CheckFit({prepared.header.width, prepared.header.height}, box);
#ifndef KELVRA_FUZZ_LARGE_IMAGES
  if (HasIntegerValues(prepared.header)) CheckAgainstSampleReader(bytes, length, prepared, pixels);
#endif
  return 0;
}
