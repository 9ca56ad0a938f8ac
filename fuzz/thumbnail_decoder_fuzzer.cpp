// The thumbnail extension's whole sequence for one input: the file decoded
// as Extract decodes it (header scan, settled header, samples, limits,
// pixels, the values handed to ImageView), then the fit of the picture into
// a box of the size GetLocation would pass.
//
// Built twice. The everyday target skips images beyond 2^20 samples so that
// it runs fast; the large-image target (KELVRA_FUZZ_LARGE_IMAGES) takes every
// geometry the decoder takes, from inputs that are little more than a header
// (the missing data unit reads with all bits set), so its memory limit must
// hold the decoder's largest buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "memory_file.h"
#include "thumbnail_fit.h"
#include "thumbnail_header.h"
#include "thumbnail_pixels.h"

namespace {

// Layout: i32 box width, i32 box height, then the file's bytes.
void CheckFit(ThumbnailSize picture, ThumbnailSize box) {
  // GDI makes no bitmap of a negative size, so such a box is never fitted.
  if (box.width < 0 || box.height < 0) return;
  const ThumbnailSize fit = FitThumbnail(picture, box);
  if (fit.width < 0 || fit.width > picture.width || fit.width > box.width) __builtin_trap();
  if (fit.height < 0 || fit.height > picture.height || fit.height > box.height) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const ThumbnailSize box = {input.Take<int32_t>(), input.Take<int32_t>()};
  size_t length = 0;
  const uint8_t* bytes = input.TakeBytes(input.Left(), &length);
  if (length > INT32_MAX) return 0;

  MemoryFile file = MemoryFileOver(bytes, static_cast<int32_t>(length));
  ThumbnailHeader header;
  if (ScanHeader(&file, &header) != HeaderScan::Finished || !SettleHeader(&header)) return 0;
#ifndef KELVRA_FUZZ_LARGE_IMAGES
  if (SampleCount(header) > (1u << 20)) return 0;
#endif
  std::vector<double> values(SampleCount(header));
  std::vector<uint8_t> pixels(size_t(header.width) * size_t(header.height) * 4);
  const SampleStatistics statistics = FillThumbnailPixels(&file, header, values.data(), pixels.data());
  ImageViewArgument(statistics.maximum);
  ImageViewArgument(statistics.minimum);
  CheckFit({header.width, header.height}, box);
  return 0;
}
