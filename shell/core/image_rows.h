// Rows of the image shown, as physical values: what every reading of the
// whole image (the binned picture, the frame's measurements) walks through,
// whatever way the file stores the samples (plain big-endian samples, or
// compressed tiles).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "byte_source.h"
#include "fits_image.h"

struct ImageRows {
  virtual ~ImageRows() = default;
  // Writes `count` consecutive data rows of `plane`, from data row `first`
  // (in file order: data row 0 is the first row the file stores), each
  // `info.width` values, to `out`: BZERO + BSCALE x stored value, NaN for
  // blanks (BLANK, ZBLANK, NaN, infinities). False with `reason` set when
  // the rows cannot be read or decoded.
  virtual bool ReadRows(uint32_t plane, uint32_t first, uint32_t count, float* out, std::string* reason) = 0;
};

// Rows read at a step: a tile-compressed image whose tiles are one row tall
// then decodes the tiles of those rows alone.
struct SteppedRows {
  virtual ~SteppedRows() = default;
  // Writes rows `first`, `first + step`, ..., `count` of them, of `plane`,
  // as ReadRows does.
  virtual bool ReadRowsAtStep(uint32_t plane, uint32_t first, uint32_t count, uint32_t step, float* out,
                              std::string* reason) = 0;
};

// The rows of `info`'s image in `source`, which must outlive the result.
std::unique_ptr<ImageRows> OpenImageRows(ByteSource& source, const FitsImageInfo& info);
