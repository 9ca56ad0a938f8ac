#include "tiled_rows.h"

#include <algorithm>

#include "tile_band.h"

namespace {

class TiledRows : public ImageRows {
 public:
  TiledRows(ByteSource& source, const FitsImageInfo& info)
      : info_(info),
        band_(source, info),
        rowsPerLoad_(RowsPerLoad(info.width, sizeof(float))) {}

  bool ReadRows(uint32_t plane, uint32_t first, uint32_t count, float* out, std::string* reason) override {
    if (plane >= info_.planes || first > info_.height || count > info_.height - first) {
      *reason = "Rows beyond the image were asked for.";
      return false;
    }
    for (uint32_t done = 0; done < count;) {
      const uint32_t part = std::min(count - done, rowsPerLoad_);
      if (!band_.Load(plane, first + done, part, reason)) return false;
      for (uint32_t row = first + done; row < first + done + part; ++row, out += info_.width) {
        const float* values = band_.Row(plane, row, reason);
        if (!values) return false;
        std::copy(values, values + info_.width, out);
      }
      done += part;
    }
    return true;
  }

 private:
  const FitsImageInfo& info_;
  TileBand<float> band_;
  const uint32_t rowsPerLoad_;
};

}  // namespace

std::unique_ptr<ImageRows> OpenTiledRows(ByteSource& source, const FitsImageInfo& info) {
  return std::make_unique<TiledRows>(source, info);
}
