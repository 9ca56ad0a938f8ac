// RenderPicture: a small picture of a FITS image, stretched automatically
// for the shell's thumbnails and preview.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"
#include "fits_image.h"

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  // 4 bytes a pixel: blue, green, red, alpha (255); rows top-down with the
  // first FITS row at the top, as the viewer shows it.
  std::vector<uint8_t> bgra;
};

// The picture's longer side is `longSide`, or the image's when that is
// smaller; the aspect is kept. Only the rows and columns the picture samples
// are read and decoded, each needed row with one read. The stretch maps the
// sampled values through robust limits (median and spread) and a midtone
// curve; blank samples are black; three planes give colour. On failure
// returns false with `reason` set.
bool RenderPicture(ByteSource& source, const FitsImageInfo& info, uint32_t longSide, Picture* out,
                   std::string* reason);
