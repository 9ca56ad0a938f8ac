// One tile of a tile-compressed image, from its table row and its bytes in
// the heap to its values.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fits_image.h"
#include "tile_read.h"

// Turns tiles as TileReads holds them into values, from bytes alone: a decoder
// serves one thread, and its buffers are reused from tile to tile.
class TileDecoder {
 public:
  // `info` is a tiled image as ReadImageInfo describes it; it must outlive
  // the decoder.
  explicit TileDecoder(const FitsImageInfo& info);

  // Decodes `tile`, of `width` x `height` x `depth` pixels (its extent along
  // the first axis, the second, and the product of the others), into
  // `values`, the values shown: BZERO + BSCALE x an integer image's stored
  // number or a floating-point image's value (quantised ones restored and,
  // for ZBITPIX -32, rounded to floats), as ShownValue makes it, NaN for
  // blanks; an integer tile is converted in one pass. False with `reason`
  // set when the tile's data are not what its geometry says.
  bool Decode(const TileBytes& tile, uint64_t width, uint64_t height, uint64_t depth, float* values,
              std::string* reason);
  // An integer image's tile (BITPIX 8, 16 or 32) as its stored integers,
  // a blank as the integer that marks it.
  bool Decode(const TileBytes& tile, uint64_t width, uint64_t height, uint64_t depth, int32_t* values,
              std::string* reason);

 private:
  // What the tile's data are.
  enum class Content { kIntegers, kQuantised, kReals };
  // How an array holds a tile's samples: as they are (NOCOMPRESS), gzipped
  // (GZIP_1, GZIP_COMPRESSED_DATA), or gzipped after GZIP_2's shuffle.
  enum class Packing { kRaw, kGzip, kShuffledGzip };

  // Decompresses the tile's data into narrow_, integers_ or reals_.
  bool Unpack(const TileBytes& tile, uint64_t width, uint64_t height, uint64_t pixels, std::string* reason);
  bool DecodeCompressed(const TileBytes& tile, uint64_t width, uint64_t height, uint64_t pixels, std::string* reason);
  bool DecodeBytes(const TileBytes& tile, uint64_t pixels, int sampleBytes, Packing packing, std::string* reason);
  bool TakeElements(const TileBytes& tile, uint64_t pixels, std::string* reason);
  void TakeSamples(const uint8_t* bytes, uint64_t pixels, int sampleBytes, bool reals);
  // False with the reason when a decoded integer lies beyond the image's samples.
  bool IntegersInRange(uint64_t pixels, std::string* reason) const;
  // A floating-point tile's values as the stored numbers: reals or restored quantised integers.
  bool FinishReals(const TileBytes& tile, uint64_t pixels, double* values, std::string* reason) const;
  bool Dequantise(const TileBytes& tile, uint64_t pixels, double* values, std::string* reason) const;

  const FitsImageInfo& info_;
  const bool withinFloats_;  // an integer image's physical values are all floats
  // Reused from tile to tile.
  std::vector<uint8_t> samples_;     // the bytes a gzip stream holds
  std::vector<uint8_t> unshuffled_;  // GZIP_2's samples put back in order
  std::vector<int32_t> narrow_;      // a Rice or PLIO decoder's integers
  std::vector<int64_t> integers_;    // the other sources' integers
  std::vector<double> reals_;        // the tile's IEEE values, whatever their source
  std::vector<double> stored_;       // a tile's numbers on their way to be shown
  Content content_ = Content::kIntegers;
  bool narrowIntegers_ = false;       // the integers are in narrow_
  bool narrowWithinSamples_ = false;  // their decoder gives only samples of the image's BITPIX
};
