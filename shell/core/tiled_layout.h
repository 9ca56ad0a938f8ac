// Where a tile-compressed image keeps its tiles: the binary table whose rows
// are the tiles, the columns that hold each tile's bytes and quantisation,
// and the algorithm's parameters, all checked by ReadImageInfo against the
// file's size before anything reads a tile.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class TileCompression { kRice, kGzip1, kGzip2, kPlio, kHcompress, kNone };

// How a floating-point image became integers: not at all (the tiles hold IEEE
// values), or quantised with one of the three dithering rules.
enum class TileQuantization { kNone, kNoDither, kSubtractiveDither1, kSubtractiveDither2 };

// A column of the table: a fixed value in each row, or a descriptor of an
// array in the heap.
struct TableColumn {
  bool present = false;
  uint32_t offset = 0;      // of the field in a table row
  char type = 0;            // element type: B, I, J, K, E or D
  int elementBytes = 0;     // of one element of that type
  bool descriptor = false;  // P or Q: the field is (element count, heap offset)
  bool wide = false;        // Q: 64-bit count and offset, not 32-bit
};

struct TiledLayout {
  TileCompression compression = TileCompression::kNone;
  std::string compressionName;  // ZCMPTYPE as written
  std::vector<uint64_t> axes;   // ZNAXIS1, ZNAXIS2, ...
  std::vector<uint64_t> tile;   // ZTILE1, ZTILE2, ... (one per axis)
  uint64_t tilePixels = 0;      // pixels of a whole (not edge) tile

  uint64_t tableOffset = 0;  // first byte of the table's rows in the source
  uint64_t rowBytes = 0;     // NAXIS1
  uint64_t rowCount = 0;     // NAXIS2: one row a tile
  uint64_t heapOffset = 0;   // first byte of the heap in the source
  uint64_t heapBytes = 0;

  TableColumn compressed;      // COMPRESSED_DATA
  TableColumn uncompressed;    // UNCOMPRESSED_DATA
  TableColumn gzipCompressed;  // GZIP_COMPRESSED_DATA
  TableColumn scaleColumn;     // ZSCALE
  TableColumn zeroColumn;      // ZZERO
  TableColumn blankColumn;     // ZBLANK

  TileQuantization quantization = TileQuantization::kNone;
  int64_t ditherSeed = 0;  // ZDITHER0 as written (0 when absent)
  // Keyword values for tables without the column.
  double scale = 1;  // ZSCALE
  double zero = 0;   // ZZERO
  bool hasBlank = false;
  int64_t blank = 0;  // ZBLANK

  int riceBlockSize = 32;  // ZVAL of BLOCKSIZE
  int riceBytePix = 4;     // ZVAL of BYTEPIX
  bool smooth = false;     // ZVAL of SMOOTH (HCOMPRESS_1)
};
