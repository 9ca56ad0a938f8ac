#include "render.h"

#include "sampled_image.h"
#include "stretch.h"

namespace {

// The shell asks for thumbnails up to 2560 pixels; a preview pane is smaller
// than any screen. Larger requests are refused rather than allocated.
constexpr uint32_t kMaxLongSide = 8192;

// Writes the level of each value to every fourth byte from `pixel`; a grey
// picture's level goes to blue, green and red, with alpha, in one go.
template <bool kGrey, typename LevelOf>
void Fill(uint8_t* pixel, const float* values, size_t count, LevelOf levelOf) {
  for (size_t i = 0; i < count; ++i, pixel += 4) {
    const uint8_t level = levelOf(values[i]);
    pixel[0] = level;
    if constexpr (kGrey) {
      pixel[1] = pixel[2] = level;
      pixel[3] = 255;
    }
  }
}

// Picks the grey or colour loop and the cache or the curve for a plane.
void FillPlane(uint8_t* pixel, const float* values, size_t count, bool grey, bool integers, const Stretch& stretch) {
  if (integers) {
    LevelCache cache(stretch);
    auto level = [&cache](float value) { return cache.Level(value); };
    grey ? Fill<true>(pixel, values, count, level) : Fill<false>(pixel, values, count, level);
  } else {
    auto level = [&stretch](float value) { return StretchedByte(stretch, value); };
    grey ? Fill<true>(pixel, values, count, level) : Fill<false>(pixel, values, count, level);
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
  // Colour planes each fill one byte of a pixel; alpha is set here.
  out->bgra.assign(pixels * 4, 255);
  for (uint32_t plane = 0; plane < sampled.planes; ++plane) {
    const float* values = sampled.values.data() + plane * pixels;
    const Stretch stretch = AutoStretch(StatisticsOf(values, pixels));
    // A grey picture's one plane fills blue, green and red; colour planes
    // are red, green and blue, which are bytes 2, 1 and 0 of a pixel.
    const int channel = sampled.planes == 3 ? 2 - static_cast<int>(plane) : 0;
    FillPlane(out->bgra.data() + channel, values, pixels, sampled.planes == 1, integers, stretch);
  }
  return true;
}
