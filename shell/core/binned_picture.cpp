#include "binned_picture.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "area_sums.h"
#include "band_pipeline.h"
#include "demosaic.h"
#include "plain_rows.h"

namespace {

// The stored bytes (or floats) of a band of rows, at least one row: a read
// of the source each, and two in flight stay small beside the 64 MB a
// picture of the largest frames may take.
constexpr size_t kBandBytes = size_t(1) << 21;

// Integers whose physical values BZERO + stored are whole numbers of at most
// 2^18 add up exactly both as stored integers and as floats (kMaxValueRows
// rows at a time), so summing them as stored gives the same means.
bool SummedAsStored(const FitsImageInfo& info) {
  return (info.bitpix == 8 || info.bitpix == 16) && info.bscale == 1 && info.bzero == std::floor(info.bzero) &&
         std::fabs(info.bzero) <= (1 << 17);
}

// Tiles one row tall are decoded for the rows read alone, and decoding is
// most of the work: where every area of a grey or colour-plane picture is at
// least four rows tall, every other row is read, and the row not read counts
// as the one read before it in the file. Each area keeps its count of rows,
// so the sky's mean is the same, and a star's light is sampled every other
// row with twice the weight: for a Gaussian profile of width sigma the
// samples sum to its whole light within 2 exp(-pi^2 sigma^2 / 2) of it
// (0.1 % for a star three pixels wide at half its peak, 6 % for two).
uint32_t RowStepOf(const SteppedRows* stepped, const FitsImageInfo& info, PictureSize size) {
  const std::vector<uint64_t>& tile = info.tiles.tile;
  const bool rowTiles = info.tiled && (tile.size() < 2 || tile[1] == 1);
  return stepped && rowTiles && info.bayer == BayerPattern::kNone && info.height / 4 >= size.height ? 2 : 1;
}

// How many kinds of rows the sums keep apart, and the channel of each kind's
// even and odd columns: a grey plane's values all go to channel 0; a
// mosaic's samples are kept apart by row parity, each parity's rows holding
// two colours; demosaiced rows come as one row of each colour.
int SlotsOf(const FitsImageInfo& info, bool tent, bool demosaiced, ChannelMap* channels) {
  if (demosaiced) {
    *channels = {{{0, 0}, {1, 1}, {2, 2}}};
    return 3;
  }
  if (!tent) return 1;
  for (uint32_t line = 0; line < 2; ++line) {
    for (uint32_t column = 0; column < 2; ++column) {
      (*channels)[line][column] = BayerChannel(info.bayer, column + info.bayerColumnOffset, line + info.bayerRowOffset);
    }
  }
  return 2;
}

// The sums of one pass over the image's rows, moved from picture row to
// picture row as the rows go: a data row counts for the picture row whose
// area holds its top-down row, and a picture row is folded into the picture
// once the rows have left its area (a picture row's image rows come one
// after the other, downwards or upwards). For a mosaic's tent it keeps the
// rows on the edges of the areas: a picture row is folded once the first row
// of the next area has come.
class PassSums {
 public:
  PassSums(const FitsImageInfo& info, PictureSize size, bool tent, const std::vector<uint32_t>& columnStarts,
           int slots, const ChannelMap& channels, int channelCount, const StoredIntegers* stored, float* firstPlane)
      : info_(info),
        size_(size),
        tent_(tent),
        channelCount_(channelCount),
        firstPlane_(firstPlane),
        sums_(columnStarts, slots, channels, channelCount, stored, tent,
              (info.height + size.height - 1) / size.height) {
    if (tent_) {
      for (Kept* kept : {&entry_, &exit_, &previousExit_, &nextEntry_, &nothing_}) sums_.Prepare(&kept->row);
    }
  }

  void AddValues(uint32_t y, int slot, const float* values) {
    if (Enter(y, slot, values, nullptr)) Keep(&exit_, slot, values, nullptr);
    sums_.AddValues(slot, values);
  }

  void AddStored(uint32_t y, int slot, const uint8_t* row) {
    if (Enter(y, slot, nullptr, row)) Keep(&exit_, slot, nullptr, row);
    sums_.AddStored(slot, row);
  }

  // Folds the last picture row.
  void Finish() {
    if (row_ != kNoRow) Fold(false);
  }

 private:
  static constexpr uint32_t kNoRow = UINT32_MAX;

  // A row on an area's edge.
  struct Kept {
    int slot = 0;
    bool present = false;
    KeptRow row;
  };

  uint32_t AreaOf(uint32_t y) const { return AreaHolding(y, size_.height, info_.height); }

  // Moves to the picture row of top-down row y, folding the one before (for
  // the tent, after keeping the row as the next area's entry). True when y
  // is the last row of its area in the order the rows come.
  bool Enter(uint32_t y, int slot, const float* values, const uint8_t* row) {
    const uint32_t area = AreaOf(y);
    if (area != row_) {
      if (tent_) Keep(&nextEntry_, slot, values, row);
      if (row_ != kNoRow) Fold(true);
      row_ = area;
      if (tent_) std::swap(entry_, nextEntry_);
    }
    if (!tent_) return false;
    const bool lastComing = info_.bottomUp ? y == 0 : y + 1 == info_.height;
    return lastComing || AreaOf(info_.bottomUp ? y - 1 : y + 1) != area;
  }

  void Keep(Kept* kept, int slot, const float* values, const uint8_t* row) {
    kept->slot = slot;
    kept->present = true;
    if (values) {
      sums_.Keep(values, &kept->row);
    } else {
      sums_.Keep(row, &kept->row);
    }
  }

  static EdgeRow EdgeOf(const Kept& kept, int weight) { return {&kept.row, weight}; }

  // With the tent, the area's own first and last rows count once less, the
  // last row of the area before and the first of the next once more. Of
  // each pair, the first row and the one before it, the last and the one
  // after it, one row is of either parity: each slot gets one of each pair.
  void Fold(bool nextComing) {
    float* rows[3];
    for (int channel = 0; channel < channelCount_; ++channel) {
      rows[channel] = firstPlane_ + (size_t(channel) * size_.height + row_) * size_.width;
    }
    if (!tent_) {
      sums_.Fold(rows);
      return;
    }
    const Kept& before = previousExit_.present ? previousExit_ : nothing_;
    const Kept& after = nextComing ? nextEntry_ : nothing_;
    EdgeRow edges[4];
    for (int slot = 0; slot < 2; ++slot) {
      edges[2 * slot] = entry_.slot == slot ? EdgeOf(entry_, -1) : EdgeOf(before, previousExit_.present ? 1 : 0);
      edges[2 * slot + 1] = exit_.slot == slot ? EdgeOf(exit_, -1) : EdgeOf(after, nextComing ? 1 : 0);
    }
    sums_.Fold(rows, edges);
    std::swap(previousExit_, exit_);
  }

  const FitsImageInfo& info_;
  const PictureSize size_;
  const bool tent_;
  const int channelCount_;
  float* const firstPlane_;
  AreaSums sums_;
  uint32_t row_ = kNoRow;
  Kept entry_, exit_, previousExit_, nextEntry_;
  Kept nothing_;  // with weight 0, for a row beyond the image
};

}  // namespace

bool BinImage(ImageRows& rows, const FitsImageInfo& info, PictureSize size, BinnedImage* out, std::string* reason) {
  const bool mosaic = info.bayer != BayerPattern::kNone;
  // Where each picture pixel covers at least 2 x 2 samples, every colour has
  // samples in it: their tent-weighted means make the pixel. Larger pictures
  // average the demosaiced colours.
  const bool tent = mosaic && 2 * uint64_t(size.width) <= info.width && 2 * uint64_t(size.height) <= info.height;
  const bool demosaiced = mosaic && !tent;
  out->width = size.width;
  out->height = size.height;
  out->planes = mosaic ? 3 : info.planes;
  const size_t pixels = size_t(size.width) * size.height;
  out->values.assign(pixels * out->planes, 0.0f);

  std::vector<uint32_t> columnStarts(size.width + 1);
  for (uint32_t column = 0; column <= size.width; ++column) {
    columnStarts[column] = AreaStart(column, size.width, info.width);
  }
  ChannelMap channels = {};
  const int slots = SlotsOf(info, tent, demosaiced, &channels);

  PlainRows* plain = dynamic_cast<PlainRows*>(&rows);
  const bool summedAsStored = plain && !demosaiced && SummedAsStored(info);
  StoredIntegers stored;
  stored.bitpix = info.bitpix;
  stored.bzero = info.bzero;
  stored.hasBlank = info.hasBlank;
  stored.blank = info.blank;

  const uint32_t width = info.width, height = info.height;
  SteppedRows* const stepped = dynamic_cast<SteppedRows*>(&rows);
  const uint32_t step = RowStepOf(stepped, info, size);
  const uint32_t rowsRead = (height - 1) / step + 1;
  const size_t rowBytes = size_t(width) * (summedAsStored ? info.bitpix / 8 : sizeof(float));
  const uint32_t bandRows = static_cast<uint32_t>(std::clamp<size_t>(kBandBytes / rowBytes, 1, rowsRead));
  const size_t bands = (size_t(rowsRead) + bandRows - 1) / bandRows;
  std::vector<uint8_t> storedBands[2];
  std::vector<float> valueBands[2];
  for (int buffer = 0; buffer < 2; ++buffer) {
    if (summedAsStored) {
      storedBands[buffer].resize(size_t(bandRows) * rowBytes);
    } else {
      valueBands[buffer].resize(size_t(bandRows) * width);
    }
  }

  const uint32_t planes = mosaic ? 1 : info.planes;
  for (uint32_t plane = 0; plane < planes; ++plane) {
    PassSums sums(info, size, tent, columnStarts, slots, channels, mosaic ? 3 : 1, summedAsStored ? &stored : nullptr,
                  out->values.data() + plane * pixels);
    std::optional<RowDemosaic> demosaic;
    if (demosaiced) demosaic.emplace(info);
    auto addColours = [&sums](uint32_t y, const float* red, const float* green, const float* blue) {
      sums.AddValues(y, 0, red);
      sums.AddValues(y, 1, green);
      sums.AddValues(y, 2, blue);
    };
    // Band b holds the rows read from b x bandRows on: data rows step apart.
    auto read = [&](size_t band, int buffer) {
      const uint32_t first = static_cast<uint32_t>(band * bandRows), count = std::min(bandRows, rowsRead - first);
      if (summedAsStored) return plain->ReadStoredRows(plane, first, count, storedBands[buffer].data(), reason);
      if (step > 1) return stepped->ReadRowsAtStep(plane, first * step, count, step, valueBands[buffer].data(), reason);
      return rows.ReadRows(plane, first, count, valueBands[buffer].data(), reason);
    };
    auto use = [&](size_t band, int buffer) {
      const uint32_t first = static_cast<uint32_t>(band * bandRows), count = std::min(bandRows, rowsRead - first);
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t dataRow = (first + i) * step;
        const uint32_t y = info.bottomUp ? height - 1 - dataRow : dataRow;
        const int slot = tent ? static_cast<int>(y & 1) : 0;
        if (summedAsStored) {
          sums.AddStored(y, slot, storedBands[buffer].data() + i * rowBytes);
        } else if (demosaiced) {
          demosaic->Push(y, valueBands[buffer].data() + size_t(i) * width, addColours);
        } else {
          const float* values = valueBands[buffer].data() + size_t(i) * width;
          sums.AddValues(y, slot, values);
          for (uint32_t skipped = 1; skipped < step && dataRow + skipped < height; ++skipped) {
            sums.AddValues(info.bottomUp ? y - skipped : y + skipped, slot, values);
          }
        }
      }
    };
    if (!RunBands(bands, read, use)) return false;
    if (demosaiced) demosaic->Finish(addColours);
    sums.Finish();
  }
  return true;
}
