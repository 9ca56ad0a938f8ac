// The thumbnail extension's whole sequence for one input: the file decoded
// as Extract decodes it (header scan, settled header, samples, limits,
// pixels, the values handed to ImageView), then the fit of the picture into
// a box of the size GetLocation would pass.
//
// Built twice. The everyday target skips images beyond 2^20 pixels so that
// it runs fast; the large-image target (KELVRA_FUZZ_LARGE_IMAGES) takes every
// geometry the decoder takes, from inputs that are little more than a header
// (the missing data unit reads with all bits set), so its memory limit must
// hold the decoder's largest buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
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
  return 0;
}
