// The rows of a tile-compressed image, decoded a row of tiles (a band) at a
// time, or several bands at once where several rows are asked for: the
// tiles that hold a row are the whole band across the image, and the next
// rows asked for are most often in the same bands. The tiles are read on
// the calling thread (a byte source is read from one thread only), together,
// and decoded on two.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"
#include "fits_image.h"
#include "halved_work.h"
#include "tile_decode.h"
#include "tile_read.h"

// How many rows of `width` values of `valueBytes` each to decode at once:
// enough tiles for both threads, few enough that they stay a few megabytes
// (one row at the least; a load holds whole bands of tiles beyond that).
uint32_t RowsPerLoad(uint32_t width, size_t valueBytes);

// What a band holds of each pixel, `Value`: float, the value shown,
// BZERO + BSCALE x stored as ShownValue makes it; or int32_t, an integer
// image's stored integer (BITPIX 8, 16 or 32). The values are made as the
// tiles are decoded, on the same two threads.
template <typename Value>
class TileBand {
 public:
  // `info` is a tiled image as ReadImageInfo describes it; both must outlive
  // the band.
  TileBand(ByteSource& source, const FitsImageInfo& info);

  // Decodes the bands holding rows `first` to `first + count - 1` of `plane`
  // (count from 1, all within the image) unless they are those decoded
  // last; with a `bandStep` above 1, only the first of them and every
  // bandStep-th after it. False with `reason` set when a tile cannot be read
  // or decoded.
  bool Load(uint32_t plane, uint32_t first, uint32_t count, uint32_t bandStep, std::string* reason);

  // Row `row` of `plane` (both within the image): info.width values, valid
  // until the next call. Loads the band holding the row unless it is
  // loaded. Null with `reason` set when a tile cannot be read or decoded.
  const Value* Row(uint32_t plane, uint32_t row, std::string* reason);

  // The rows of a band: ZTILE2, or 1.
  uint64_t TileHeight() const { return tileHeight_; }

 private:
  // Where a tile read for decoding goes in rows_.
  struct Placed {
    uint64_t x = 0, y = 0;  // its first column, its first row counted from rows_'s first
    uint64_t width = 0, height = 0, depth = 0;
  };

  bool Loaded(uint32_t plane, uint64_t band) const;
  bool DecodeTiles(size_t count, uint64_t planeInTile, std::string* reason);
  bool DecodeTile(int decoder, size_t n, uint64_t planeInTile, std::string* reason);

  ByteSource& source_;
  const FitsImageInfo& info_;
  uint64_t tileColumns_ = 1;  // tiles across the first axis
  uint64_t tileRows_ = 1;     // tiles along the second
  uint64_t tileWidth_ = 1;    // ZTILE1, ZTILE2, ZTILE3 within the image
  uint64_t tileHeight_ = 1;
  uint64_t tilePlanes_ = 1;
  uint64_t laterDepth_ = 1;  // pixels of a first tile along the axes after the third
  // The bands loaded: firstBand_ and every bandStep_-th after it, bandCount_
  // of them, of plane_.
  std::vector<Value> rows_;  // their rows, info.width values each
  uint64_t firstBand_ = 0, bandCount_ = 0, bandStep_ = 1;
  uint32_t plane_ = 0;
  // The tiles being loaded, and each thread's decoder and values.
  TileReads reads_;
  std::vector<uint64_t> indices_;
  std::vector<Placed> placed_;
  std::vector<uint64_t> pixels_;
  TileDecoder decoders_[2];
  std::vector<Value> values_[2];
  HalvedWork halves_;
};
