// A tile-compressed image is a binary table extension with ZIMAGE = T. The
// image (ZBITPIX, ZNAXIS, ZNAXISn) is cut into tiles of ZTILEn pixels along
// axis n (by default a whole row: ZTILE1 = ZNAXIS1, the others 1); tiles at
// the far edges are cut short. The tiles are numbered with the first axis
// fastest and the table has one row per tile, in that order.
//
// A table row is NAXIS1 bytes of fields described by TTYPEn (name) and TFORMn
// (repeat count and type letter: L, A, B 1 byte, I 2, J and E 4, K, D and C
// 8, M 16, X bits rounded up to bytes; P a descriptor of 8 bytes, Q of 16,
// followed by the letter of its array's elements). A descriptor is the
// element count and the byte offset in the heap of an array, as two
// big-endian signed integers (32-bit for P, 64-bit for Q). The heap starts
// THEAP bytes after the first row (by default right after the last one), and
// the rows and the heap take NAXIS1 x NAXIS2 + PCOUNT bytes.
//
// Each row's COMPRESSED_DATA holds its tile compressed with the algorithm
// ZCMPTYPE names, with parameters in ZNAMEn/ZVALn pairs: BLOCKSIZE and
// BYTEPIX for RICE_1 (RICE_ONE is the same), SCALE and SMOOTH for
// HCOMPRESS_1. A tile the compressor could not compress has an empty
// COMPRESSED_DATA and its raw values in GZIP_COMPRESSED_DATA (gzipped) or in
// UNCOMPRESSED_DATA.
//
// A floating-point image compressed with an integer algorithm was quantised
// per tile: value = (stored - dither + 0.5) x ZSCALE + ZZERO, or stored x
// ZSCALE + ZZERO without dithering, with ZSCALE and ZZERO from the row's
// columns or from keywords of the same names. ZQUANTIZ names the dithering
// (NO_DITHER when absent, NONE for IEEE values compressed losslessly),
// ZDITHER0 the seed of its random sequence (1 to 10000), and the stored ZBLANK
// stands for NaN.
#include "tiled_header.h"

#include <algorithm>
#include <cctype>

#include "header_values.h"

namespace {

// A tile is decoded whole: its pixels as doubles, its samples and its bytes
// stay within a few hundred megabytes.
constexpr uint64_t kMaxTilePixels = uint64_t(1) << 25;
// Rows of a compressed image's table are tens of bytes.
constexpr int64_t kMaxRowBytes = 1 << 16;
constexpr int64_t kMaxFields = 999;

bool Fail(std::string* reason, const std::string& text) {
  *reason = text;
  return false;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Bytes of one element of a field's type; 0 for a letter that names none.
// X counts bits, and is rounded up by the caller.
int ElementBytes(char type) {
  switch (type) {
    case 'L': case 'A': case 'B': case 'X': return 1;
    case 'I': return 2;
    case 'J': case 'E': return 4;
    case 'K': case 'D': case 'C': case 'P': return 8;
    case 'M': case 'Q': return 16;
    default: return 0;
  }
}

struct Field {
  std::string name;  // TTYPEn, upper case
  char type = 0;     // the TFORMn letter
  char element = 0;  // of a P or Q descriptor's array
  uint64_t bytes = 0;
};

bool ParseForm(const std::string& form, Field* field) {
  size_t at = 0;
  uint64_t repeat = 1;
  if (at < form.size() && std::isdigit(static_cast<unsigned char>(form[at]))) {
    repeat = 0;
    for (; at < form.size() && std::isdigit(static_cast<unsigned char>(form[at])); ++at) {
      repeat = repeat * 10 + static_cast<uint64_t>(form[at] - '0');
      if (repeat > uint64_t(kMaxRowBytes) * 8) return false;
    }
  }
  if (at >= form.size()) return false;
  field->type = static_cast<char>(std::toupper(static_cast<unsigned char>(form[at++])));
  const int size = ElementBytes(field->type);
  if (size == 0) return false;
  field->bytes = field->type == 'X' ? (repeat + 7) / 8 : repeat * static_cast<uint64_t>(size);
  if (field->type == 'P' || field->type == 'Q') {
    if (repeat > 1 || at >= form.size()) return false;
    field->element = static_cast<char>(std::toupper(static_cast<unsigned char>(form[at])));
    if (ElementBytes(field->element) == 0 || field->element == 'P' || field->element == 'Q') return false;
  }
  return true;
}

// The table's fields, each with the byte offset where it starts in a row.
bool ReadFields(const Header& table, uint64_t rowBytes, std::vector<Field>* fields, std::vector<uint64_t>* offsets,
                std::string* reason) {
  int64_t count = 0;
  if (!ReadInteger(table, "TFIELDS", &count, reason)) return false;
  if (count < 0 || count > kMaxFields) return Fail(reason, "TFIELDS " + std::to_string(count) + " is out of range.");
  uint64_t offset = 0;
  for (int64_t n = 1; n <= count; ++n) {
    const std::string index = std::to_string(n);
    const HeaderCard* form = FindCard(table, "TFORM" + index);
    const HeaderCard* type = FindCard(table, "TTYPE" + index);
    Field field;
    if (!form || !ParseForm(form->value, &field))
      return Fail(reason, "The form of table field " + index + " is missing or not understood.");
    field.name = type ? Upper(type->value) : std::string();
    offsets->push_back(offset);
    offset += field.bytes;
    if (offset > rowBytes) return Fail(reason, "The table's fields are wider than its rows (NAXIS1).");
    fields->push_back(field);
  }
  return true;
}

// The column named `name`, if the table has it, with the types a tile's
// reading accepts: `descriptor` says whether it must point into the heap.
bool FindColumn(const std::vector<Field>& fields, const std::vector<uint64_t>& offsets, const std::string& name,
                bool descriptor, const std::string& types, TableColumn* column, std::string* reason) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    if (field.name != name) continue;
    const bool isDescriptor = field.type == 'P' || field.type == 'Q';
    const char type = isDescriptor ? field.element : field.type;
    const bool single = isDescriptor || field.bytes == static_cast<uint64_t>(ElementBytes(field.type));
    if (isDescriptor != descriptor || !single || types.find(type) == std::string::npos)
      return Fail(reason, "The table's " + name + " column has a form this reader does not read.");
    column->present = true;
    column->offset = static_cast<uint32_t>(offsets[i]);
    column->type = type;
    column->elementBytes = ElementBytes(type);
    column->descriptor = isDescriptor;
    column->wide = field.type == 'Q';
    return true;
  }
  return true;
}

bool ReadCompression(const Header& table, TiledLayout* layout, std::string* reason) {
  const HeaderCard* card = FindCard(table, "ZCMPTYPE");
  if (!card || !card->isString) return Fail(reason, "The compressed image has no ZCMPTYPE.");
  static const struct {
    const char* name;
    TileCompression compression;
  } kNames[] = {{"RICE_1", TileCompression::kRice},   {"RICE_ONE", TileCompression::kRice},
                {"GZIP_1", TileCompression::kGzip1},  {"GZIP_2", TileCompression::kGzip2},
                {"PLIO_1", TileCompression::kPlio},   {"HCOMPRESS_1", TileCompression::kHcompress},
                {"NOCOMPRESS", TileCompression::kNone}};
  for (const auto& entry : kNames) {
    if (card->value == entry.name) {
      layout->compression = entry.compression;
      layout->compressionName = card->value;
      return true;
    }
  }
  return Fail(reason, "The image is compressed with " + card->value + ", which this reader does not know.");
}

// The ZNAMEn/ZVALn pairs this reader uses; others are ignored.
bool ReadParameters(const Header& table, TiledLayout* layout, std::string* reason) {
  for (int n = 1; n <= kMaxFields; ++n) {
    const HeaderCard* name = FindCard(table, "ZNAME" + std::to_string(n));
    if (!name) break;
    const std::string keyword = "ZVAL" + std::to_string(n);
    const std::string parameter = Upper(name->value);
    int64_t value = 0;
    if (parameter == "BLOCKSIZE" || parameter == "BYTEPIX" || parameter == "SMOOTH") {
      if (!ReadInteger(table, keyword, &value, reason)) return false;
    }
    if (parameter == "BLOCKSIZE") {
      if (value < 1 || value > kMaxRowBytes)
        return Fail(reason, "BLOCKSIZE " + std::to_string(value) + " is out of range.");
      layout->riceBlockSize = static_cast<int>(value);
    } else if (parameter == "BYTEPIX") {
      if (value != 1 && value != 2 && value != 4)
        return Fail(reason, "Rice tiles of BYTEPIX " + std::to_string(value) + " are not read.");
      layout->riceBytePix = static_cast<int>(value);
    } else if (parameter == "SMOOTH") {
      layout->smooth = value != 0;
    }
  }
  return true;
}

bool ReadQuantization(const Header& table, int bitpix, TiledLayout* layout, std::string* reason) {
  const bool scaleKeyword = FindCard(table, "ZSCALE") != nullptr;
  const bool zeroKeyword = FindCard(table, "ZZERO") != nullptr;
  if (!ReadOptionalReal(table, "ZSCALE", 1, &layout->scale, reason) ||
      !ReadOptionalReal(table, "ZZERO", 0, &layout->zero, reason))
    return false;
  layout->hasBlank = FindCard(table, "ZBLANK") != nullptr;
  if (layout->hasBlank && !ReadInteger(table, "ZBLANK", &layout->blank, reason)) return false;
  if (bitpix > 0) {
    if (layout->blankColumn.present) return Fail(reason, "A ZBLANK column of an integer image is not read.");
    return true;
  }

  const bool hasScale = scaleKeyword || layout->scaleColumn.present;
  const bool hasZero = zeroKeyword || layout->zeroColumn.present;
  const HeaderCard* method = FindCard(table, "ZQUANTIZ");
  if (method && method->value == "NONE") {
    layout->quantization = TileQuantization::kNone;
  } else if (!method) {
    layout->quantization = hasScale ? TileQuantization::kNoDither : TileQuantization::kNone;
  } else if (method->value == "NO_DITHER") {
    layout->quantization = TileQuantization::kNoDither;
  } else if (method->value == "SUBTRACTIVE_DITHER_1") {
    layout->quantization = TileQuantization::kSubtractiveDither1;
  } else if (method->value == "SUBTRACTIVE_DITHER_2") {
    layout->quantization = TileQuantization::kSubtractiveDither2;
  } else {
    return Fail(reason, "The quantisation " + method->value + " is not one this reader knows.");
  }
  if (layout->quantization == TileQuantization::kNone) {
    if (layout->compression != TileCompression::kGzip1 && layout->compression != TileCompression::kGzip2 &&
        layout->compression != TileCompression::kNone)
      return Fail(reason, "Floating-point tiles compressed with " + layout->compressionName +
                              " need ZSCALE and ZZERO.");
    return true;
  }
  if (!hasScale || !hasZero) return Fail(reason, "Quantised tiles need ZSCALE and ZZERO.");
  // Checked where a tile is restored: a file whose tiles all fell back to
  // IEEE values may have none.
  return ReadOptionalInteger(table, "ZDITHER0", 0, &layout->ditherSeed, reason);
}

// ZTILEn, the tile count they give (which must be the table's row count) and
// the pixels of a whole tile.
bool ReadTiles(const Header& table, const std::vector<int64_t>& axes, TiledLayout* layout, std::string* reason) {
  uint64_t tiles = 1;
  layout->tilePixels = 1;
  for (size_t n = 0; n < axes.size(); ++n) {
    const std::string keyword = "ZTILE" + std::to_string(n + 1);
    int64_t size = 0;
    if (!ReadOptionalInteger(table, keyword, n == 0 ? axes[0] : 1, &size, reason)) return false;
    if (size < 1) return Fail(reason, keyword + " " + std::to_string(size) + " is out of range.");
    const uint64_t axis = static_cast<uint64_t>(axes[n]);
    const uint64_t extent = std::min(static_cast<uint64_t>(size), axis);
    layout->axes.push_back(axis);
    layout->tile.push_back(extent);
    if (extent > kMaxTilePixels / layout->tilePixels)
      return Fail(reason, "Tiles of more than " + std::to_string(kMaxTilePixels) + " pixels are not read.");
    layout->tilePixels *= extent;
    const uint64_t across = (axis + extent - 1) / extent;
    if (across > layout->rowCount / tiles) {
      tiles = layout->rowCount + 1;  // more tiles than rows
      break;
    }
    tiles *= across;
  }
  // Rows are read a row of tiles at a time.
  const uint64_t bandRows = layout->tile.size() > 1 ? layout->tile[1] : 1;
  if (layout->axes[0] * bandRows > kMaxTilePixels)
    return Fail(reason, "Rows of tiles of more than " + std::to_string(kMaxTilePixels) + " pixels are not read.");
  if (tiles != layout->rowCount)
    return Fail(reason, "The table has " + std::to_string(layout->rowCount) + " rows, not one for each tile.");
  if (layout->compression == TileCompression::kHcompress) {
    for (size_t n = 2; n < layout->tile.size(); ++n) {
      if (layout->tile[n] != 1) return Fail(reason, "HCOMPRESS_1 tiles must be two-dimensional.");
    }
  }
  return true;
}

// The table's rows and heap, within the source.
bool ReadTableExtent(const Header& table, uint64_t dataOffset, uint64_t sourceSize, TiledLayout* layout,
                     std::string* reason) {
  int64_t bitpix = 0, naxis = 0, rowBytes = 0, rows = 0, pcount = 0;
  if (!ReadInteger(table, "BITPIX", &bitpix, reason) || !ReadInteger(table, "NAXIS", &naxis, reason) ||
      !ReadInteger(table, "NAXIS1", &rowBytes, reason) || !ReadInteger(table, "NAXIS2", &rows, reason) ||
      !ReadOptionalInteger(table, "PCOUNT", 0, &pcount, reason))
    return false;
  if (bitpix != 8 || naxis != 2) return Fail(reason, "The compressed image's table is not a table of bytes.");
  if (rowBytes < 1 || rowBytes > kMaxRowBytes)
    return Fail(reason, "Table rows of " + std::to_string(rowBytes) + " bytes are not read.");
  // ReadImageInfo has checked NAXIS2 and PCOUNT against 2^40 and their sum
  // against overflow.
  const uint64_t rowsEnd = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(rows);
  const uint64_t dataBytes = rowsEnd + static_cast<uint64_t>(pcount);
  if (dataOffset > sourceSize || dataBytes > sourceSize - dataOffset)
    return Fail(reason, "The file ends before the compressed image's table and heap do.");
  int64_t heap = 0;
  if (!ReadOptionalInteger(table, "THEAP", static_cast<int64_t>(rowsEnd), &heap, reason)) return false;
  if (heap < 0 || static_cast<uint64_t>(heap) < rowsEnd || static_cast<uint64_t>(heap) > dataBytes)
    return Fail(reason, "THEAP " + std::to_string(heap) + " does not lie between the table's rows and its end.");
  layout->tableOffset = dataOffset;
  layout->rowBytes = static_cast<uint64_t>(rowBytes);
  layout->rowCount = static_cast<uint64_t>(rows);
  layout->heapOffset = dataOffset + static_cast<uint64_t>(heap);
  layout->heapBytes = dataBytes - static_cast<uint64_t>(heap);
  return true;
}

}  // namespace

bool ReadTiledLayout(const Header& table, int bitpix, const std::vector<int64_t>& axes, uint64_t dataOffset,
                     uint64_t sourceSize, TiledLayout* layout, std::string* reason) {
  *layout = TiledLayout();
  if (!ReadTableExtent(table, dataOffset, sourceSize, layout, reason)) return false;
  std::vector<Field> fields;
  std::vector<uint64_t> offsets;
  if (!ReadFields(table, layout->rowBytes, &fields, &offsets, reason)) return false;
  if (!FindColumn(fields, offsets, "COMPRESSED_DATA", true, "BI", &layout->compressed, reason) ||
      !FindColumn(fields, offsets, "GZIP_COMPRESSED_DATA", true, "B", &layout->gzipCompressed, reason) ||
      !FindColumn(fields, offsets, "UNCOMPRESSED_DATA", true, "BIJKED", &layout->uncompressed, reason) ||
      !FindColumn(fields, offsets, "ZSCALE", false, "ED", &layout->scaleColumn, reason) ||
      !FindColumn(fields, offsets, "ZZERO", false, "ED", &layout->zeroColumn, reason) ||
      !FindColumn(fields, offsets, "ZBLANK", false, "IJK", &layout->blankColumn, reason))
    return false;
  if (!layout->compressed.present) return Fail(reason, "The compressed image's table has no COMPRESSED_DATA column.");
  return ReadCompression(table, layout, reason) && ReadParameters(table, layout, reason) &&
         ReadQuantization(table, bitpix, layout, reason) && ReadTiles(table, axes, layout, reason);
}
