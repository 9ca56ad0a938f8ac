// Tiles are numbered with the first axis fastest; within a tile, too, the
// first axis runs fastest, then the second, then the third (the planes).
#include "tile_band.h"

#include <algorithm>

namespace {

uint64_t Axis(const std::vector<uint64_t>& values, size_t n) { return n < values.size() ? values[n] : 1; }

}  // namespace

uint32_t RowsPerLoad(uint32_t width, size_t valueBytes) {
  constexpr size_t kLoadBytes = size_t(4) << 20;
  return static_cast<uint32_t>(std::max<size_t>(1, kLoadBytes / (valueBytes * width)));
}

template <typename Value>
TileBand<Value>::TileBand(ByteSource& source, const FitsImageInfo& info)
    : source_(source), info_(info), decoders_{TileDecoder(info), TileDecoder(info)} {
  const TiledLayout& layout = info.tiles;
  tileWidth_ = Axis(layout.tile, 0);
  tileHeight_ = Axis(layout.tile, 1);
  tilePlanes_ = Axis(layout.tile, 2);
  tileColumns_ = (Axis(layout.axes, 0) + tileWidth_ - 1) / tileWidth_;
  tileRows_ = (Axis(layout.axes, 1) + tileHeight_ - 1) / tileHeight_;
  for (size_t n = 3; n < layout.tile.size(); ++n) laterDepth_ *= layout.tile[n];
}

template <typename Value>
bool TileBand<Value>::Loaded(uint32_t plane, uint64_t band) const {
  return bandCount_ > 0 && plane == plane_ && band >= firstBand_ && (band - firstBand_) % bandStep_ == 0 &&
         (band - firstBand_) / bandStep_ < bandCount_;
}

template <typename Value>
const Value* TileBand<Value>::Row(uint32_t plane, uint32_t row, std::string* reason) {
  const uint64_t band = row / tileHeight_;
  if (!Loaded(plane, band) && !Load(plane, row, 1, 1, reason)) return nullptr;
  const uint64_t rowInRows = ((band - firstBand_) / bandStep_) * tileHeight_ + row % tileHeight_;
  return rows_.data() + rowInRows * info_.width;
}

template <typename Value>
bool TileBand<Value>::Load(uint32_t plane, uint32_t first, uint32_t count, uint32_t bandStep, std::string* reason) {
  const uint64_t firstBand = first / tileHeight_;
  const uint64_t bandCount = ((uint64_t(first) + count - 1) / tileHeight_ - firstBand) / bandStep + 1;
  const uint64_t lastBand = firstBand + (bandCount - 1) * bandStep;
  if (bandStep % bandStep_ == 0 && Loaded(plane, firstBand) && Loaded(plane, lastBand)) return true;
  bandCount_ = 0;
  const TiledLayout& layout = info_.tiles;
  const uint64_t width = info_.width, imageRows = Axis(layout.axes, 1);
  const uint64_t planeTile = plane / tilePlanes_;
  const uint64_t planeInTile = plane - planeTile * tilePlanes_;
  const uint64_t depth = std::min(tilePlanes_, Axis(layout.axes, 2) - planeTile * tilePlanes_) * laterDepth_;
  const uint64_t lastBandRows = std::min(tileHeight_, imageRows - lastBand * tileHeight_);
  rows_.resize(width * ((bandCount - 1) * tileHeight_ + lastBandRows));
  const size_t tiles = static_cast<size_t>(bandCount * tileColumns_);
  indices_.resize(tiles);
  placed_.resize(tiles);
  pixels_.resize(tiles);
  size_t n = 0;
  for (uint64_t k = 0; k < bandCount; ++k) {
    const uint64_t band = firstBand + k * bandStep, y = band * tileHeight_;
    for (uint64_t column = 0; column < tileColumns_; ++column, ++n) {
      indices_[n] = (planeTile * tileRows_ + band) * tileColumns_ + column;
      Placed& place = placed_[n];
      place.x = column * tileWidth_;
      place.y = k * tileHeight_;
      place.width = std::min(tileWidth_, width - place.x);
      place.height = std::min(tileHeight_, imageRows - y);
      place.depth = depth;
      pixels_[n] = place.width * place.height * depth;
    }
  }
  if (!reads_.Read(source_, info_, indices_, pixels_, reason)) return false;
  if (!DecodeTiles(tiles, planeInTile, reason)) return false;
  plane_ = plane;
  firstBand_ = firstBand;
  bandCount_ = bandCount;
  bandStep_ = bandStep;
  return true;
}

// One tile alone is decoded here; more are shared out between the threads
// alternately, and the first tile in order that fails gives the reason.
template <typename Value>
bool TileBand<Value>::DecodeTiles(size_t count, uint64_t planeInTile, std::string* reason) {
  if (count == 1) return DecodeTile(0, 0, planeInTile, reason);
  size_t failed[2] = {count, count};
  std::string reasons[2];
  halves_.Run([&](int half) {
    for (size_t n = static_cast<size_t>(half); n < count; n += 2) {
      if (!DecodeTile(half, n, planeInTile, &reasons[half])) {
        failed[half] = n;
        return;
      }
    }
  });
  if (failed[0] == count && failed[1] == count) return true;
  *reason = reasons[failed[0] < failed[1] ? 0 : 1];
  return false;
}

// A tile of whole rows of one plane is decoded straight into its place.
template <typename Value>
bool TileBand<Value>::DecodeTile(int decoder, size_t n, uint64_t planeInTile, std::string* reason) {
  const Placed& place = placed_[n];
  Value* const to = rows_.data() + place.y * info_.width + place.x;
  if (place.width == info_.width && place.depth == 1)
    return decoders_[decoder].Decode(reads_[n], place.width, place.height, 1, to, reason);
  std::vector<Value>& values = values_[decoder];
  values.resize(place.width * place.height * place.depth);
  if (!decoders_[decoder].Decode(reads_[n], place.width, place.height, place.depth, values.data(), reason))
    return false;
  const Value* from = values.data() + planeInTile * place.height * place.width;
  for (uint64_t y = 0; y < place.height; ++y, from += place.width) {
    std::copy(from, from + place.width, to + y * info_.width);
  }
  return true;
}

template class TileBand<float>;
template class TileBand<int32_t>;
