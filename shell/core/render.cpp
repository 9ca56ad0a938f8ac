#include "render.h"

#include "sampled_image.h"
#include "stretch.h"

namespace {

// The shell asks for thumbnails up to 2560 pixels; a preview pane is smaller
// than any screen. Larger requests are refused rather than allocated.
constexpr uint32_t kMaxLongSide = 8192;

// Writes the level of each value to every fourth byte from `pixel`, and to
// the two bytes after it too for a grey picture.
template <typename LevelOf>
void Fill(uint8_t* pixel, const float* values, size_t count, bool grey, LevelOf levelOf) {
  for (size_t i = 0; i < count; ++i, pixel += 4) {
    const uint8_t level = levelOf(values[i]);
    pixel[0] = level;
    if (grey) pixel[1] = pixel[2] = level;
  }
}

}  // namespace

bool RenderPicture(ByteSource& source, const FitsImageInfo& info, uint32_t longSide, Picture* out,
                   std::string* reason) {
  if (longSide == 0 || longSide > kMaxLongSide) {
    *reason = "A picture of " + std::to_string(longSide) + " pixels cannot be made.";
    return false;
  }
  SampledImage sampled;
  if (!SampleImage(source, info, PictureSizeFor(info.width, info.height, longSide), &sampled, reason)) return false;

  const size_t pixels = size_t(sampled.width) * sampled.height;
  // Integer samples repeat their values; real ones seldom do.
  const bool integers = info.bitpix > 0;
  out->width = sampled.width;
  out->height = sampled.height;
  out->bgra.assign(pixels * 4, 255);
  for (uint32_t plane = 0; plane < sampled.planes; ++plane) {
    const float* values = sampled.values.data() + plane * pixels;
    const Stretch stretch = AutoStretch(StatisticsOf(values, pixels));
    // A grey picture's one plane fills blue, green and red; colour planes
    // are red, green and blue, which are bytes 2, 1 and 0 of a pixel.
    const int channel = sampled.planes == 3 ? 2 - static_cast<int>(plane) : 0;
    uint8_t* pixels4 = out->bgra.data() + channel;
    if (integers) {
      LevelCache cache(stretch);
      Fill(pixels4, values, pixels, sampled.planes == 1, [&cache](float value) { return cache.Level(value); });
    } else {
      Fill(pixels4, values, pixels, sampled.planes == 1,
           [&stretch](float value) { return StretchedByte(stretch, value); });
    }
  }
  return true;
}
