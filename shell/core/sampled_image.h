// The samples a picture of an image needs: one per picture pixel and plane,
// the one under the pixel's centre, read row by row.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"
#include "fits_image.h"

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// Longer side `longSide`, or the image's own when that is smaller; the other
// side in proportion, rounded, at least 1.
PictureSize PictureSizeFor(uint32_t imageWidth, uint32_t imageHeight, uint32_t longSide);

// The image row (or column) under the centre of picture row (or column)
// `index` of `pictureExtent`, for an image `imageExtent` long.
uint32_t SampledIndex(uint32_t index, uint32_t pictureExtent, uint32_t imageExtent);

struct SampledImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t planes = 0;
  // BZERO + BSCALE x stored value; NaN for blanks (BLANK, NaN, infinities).
  // Plane after plane, row after row (first FITS row first), column after column.
  std::vector<float> values;
};

// Reads, for each plane shown and each sampled row, the span of the row from
// its first to its last sampled column in one call, and decodes the sampled
// columns only.
bool SampleImage(ByteSource& source, const FitsImageInfo& info, PictureSize size, SampledImage* out,
                 std::string* reason);
