// The values of a picture of an image in which each pixel stands for the
// area of the image it covers: the mean of the finite values there, so that
// every star shows and the sky's noise averages out. One-shot-colour mosaics
// give a pixel the mean of each colour's samples in its area when the
// picture is at most half the image's size, and the area's mean of the
// bilinearly demosaiced colours when it is larger.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fits_image.h"
#include "image_rows.h"
#include "picture_size.h"

struct BinnedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t planes = 0;  // 1 grey; 3 red, green and blue (colour planes or a mosaic's colours)
  // Plane after plane, row after row from the top of the image as shown
  // (the last data row first for a bottom-up file), column after column;
  // NaN for a pixel whose area holds no finite value.
  std::vector<float> values;
};

// Reads the rows of `rows`, the rows of `info`'s image, in bands with a
// bounded buffer, on two threads: every row, or every other row of an image
// of one-row tiles whose picture's areas are at least four rows tall (each
// row not read then counts as the row before it in the file). Plain 8- and 16-bit integer images read
// as `OpenImageRows` gives them are summed as stored integers, with the same
// results. On failure returns false with `reason` set.
bool BinImage(ImageRows& rows, const FitsImageInfo& info, PictureSize size, BinnedImage* out, std::string* reason);
