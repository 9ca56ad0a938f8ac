// The tiles of a tile-compressed image as the file holds them: their rows of
// the compressed-image table and the heap arrays their data come from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"
#include "fits_image.h"

struct TileBytes {
  // Where the tile's data are: the algorithm's stream, gzip of the raw
  // samples, or the raw values.
  enum class Source { kCompressed, kGzipped, kUncompressed };
  uint64_t index = 0;                   // the table row, from 0
  const uint8_t* row = nullptr;         // the table row's bytes
  const uint8_t* data = nullptr;        // the heap array's bytes
  size_t size = 0;                      // how many
  Source source = Source::kCompressed;
  const TableColumn* column = nullptr;  // the array's column
  uint64_t count = 0;                   // the array's elements
};

// A tile's failure as the user reads it: "Tile N: " (N from 1) before the reason.
std::string TileFailure(uint64_t index, const std::string& reason);

// Tiles read together: their table rows in one read, and their heap arrays
// in one read where they lie close together in the heap (as writers put
// them, tile after tile), one read each otherwise. Under the shell, every
// read of the file is a call through its stream.
class TileReads {
 public:
  // Reads the tiles numbered `indices` (rising) of `info`'s image (a tiled
  // image as ReadImageInfo describes it), tile indices[n] of pixels[n]
  // pixels: each tile's data are those of the first non-empty of its
  // COMPRESSED_DATA, GZIP_COMPRESSED_DATA and UNCOMPRESSED_DATA. False with
  // `reason` set when the table cannot be read or a tile's data cannot be
  // read or are not where or what its row says.
  bool Read(ByteSource& source, const FitsImageInfo& info, const std::vector<uint64_t>& indices,
            const std::vector<uint64_t>& pixels, std::string* reason);

  // Tile indices[n] of the last read, valid until the next read.
  const TileBytes& operator[](size_t n) const { return tiles_[n]; }

 private:
  bool ReadArrays(ByteSource& source, const FitsImageInfo& info, std::string* reason);

  std::vector<uint8_t> table_;     // the table rows from the first tile's to the last's
  std::vector<uint8_t> heap_;      // their arrays
  std::vector<TileBytes> tiles_;
  std::vector<uint64_t> offsets_;  // of each tile's array in the file's heap
};
