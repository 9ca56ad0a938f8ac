#include "tiled_rows.h"

#include <algorithm>

#include "tile_band.h"

namespace {

class TiledRows : public ImageRows, public SteppedRows {
 public:
  TiledRows(ByteSource& source, const FitsImageInfo& info)
      : info_(info),
        band_(source, info),
        rowsPerLoad_(RowsPerLoad(info.width, sizeof(float))) {}

  bool ReadRows(uint32_t plane, uint32_t first, uint32_t count, float* out, std::string* reason) override {
    return ReadRowsAtStep(plane, first, count, 1, out, reason);
  }

  // Where tiles are one row tall, only the bands of the rows asked for are
  // decoded; taller tiles are decoded whole.
  bool ReadRowsAtStep(uint32_t plane, uint32_t first, uint32_t count, uint32_t step, float* out,
                      std::string* reason) override {
    if (plane >= info_.planes || step == 0 || first > info_.height ||
        (count > 0 && uint64_t(count - 1) * step >= info_.height - first)) {
      *reason = "Rows beyond the image were asked for.";
      return false;
    }
    const uint32_t bandStep = band_.TileHeight() == 1 ? step : 1;
    const uint32_t rowsPerLoad = std::max<uint32_t>(1, rowsPerLoad_ / (step / bandStep));
    for (uint32_t done = 0; done < count;) {
      const uint32_t part = std::min(count - done, rowsPerLoad);
      const uint32_t from = first + done * step;
      if (!band_.Load(plane, from, (part - 1) * step + 1, bandStep, reason)) return false;
      for (uint32_t k = 0; k < part; ++k, out += info_.width) {
        const float* values = band_.Row(plane, from + k * step, reason);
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
