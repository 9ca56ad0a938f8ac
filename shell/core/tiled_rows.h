// The ImageRows of a tile-compressed image.
#pragma once
#include <memory>

#include "byte_source.h"
#include "fits_image.h"
#include "image_rows.h"

// `info` must describe a tiled image (info.tiled); `source` and `info` must
// outlive the result. Reads only the tiles the rows asked for lie in, a few
// megabytes of rows at a time, keeping the last ones decoded for the next
// rows. The result is also SteppedRows.
std::unique_ptr<ImageRows> OpenTiledRows(ByteSource& source, const FitsImageInfo& info);
