// Compressed images made malformed by hand (a keyword or a descriptor of an
// fpack file rewritten, the file cut short): each is refused with a reason,
// by ReadImageInfo when the headers say it, else when the tile is read.
#include <gtest/gtest.h>

#include <algorithm>

#include "fits_builder.h"
#include "fits_image.h"
#include "read_info.h"
#include "tiled_reference.h"
#include "tiled_rows.h"

namespace {

std::vector<uint8_t> Reference(const std::string& name) { return shelltest::ReadBytes(tiledtest::Path(name + ".fz")); }

// The offset of the first card of the file with this keyword.
size_t CardAt(const std::vector<uint8_t>& file, const std::string& keyword) {
  std::string padded = keyword;
  padded.resize(8, ' ');
  for (size_t at = 0; at + 80 <= file.size(); at += 80) {
    if (std::equal(padded.begin(), padded.end(), file.begin() + at)) return at;
  }
  ADD_FAILURE() << "no " << keyword << " card";
  return 0;
}

// The file with the first card of `keyword` given `value` (as written).
std::vector<uint8_t> WithValue(std::vector<uint8_t> file, const std::string& keyword, const std::string& value) {
  const std::string card = fitstest::Card(keyword, std::string(value.size() < 20 ? 20 - value.size() : 0, ' ') + value);
  std::copy(card.begin(), card.end(), file.begin() + CardAt(file, keyword));
  return file;
}

// The file with `card` added before the END of its first extension's header
// (which has room for it).
std::vector<uint8_t> WithCardAdded(std::vector<uint8_t> file, const std::string& card) {
  const std::string end = fitstest::EndCard();
  for (size_t at = 2880; at + 160 <= file.size(); at += 80) {
    if (std::equal(end.begin(), end.end(), file.begin() + at)) {
      std::copy(card.begin(), card.end(), file.begin() + at);
      std::copy(end.begin(), end.end(), file.begin() + at + 80);
      return file;
    }
  }
  ADD_FAILURE() << "no END card in an extension";
  return file;
}

std::vector<uint8_t> Renamed(std::vector<uint8_t> file, const std::string& keyword, const std::string& name) {
  std::string padded = name;
  padded.resize(8, ' ');
  std::copy(padded.begin(), padded.end(), file.begin() + CardAt(file, keyword));
  return file;
}

struct Refusal {
  const char* name;
  std::vector<uint8_t> file;
  const char* reason;
};

TEST(TiledImageInfo, MalformedTablesAreRefusedWithAReason) {
  const std::vector<uint8_t> gzip = Reference("int16_gzip1");
  const std::vector<uint8_t> rice = Reference("int16_rice");
  const std::vector<uint8_t> quantised = Reference("float32_dither1_gzip1");
  std::vector<uint8_t> cut = gzip;
  cut.resize(5760 + 100);
  const Refusal rows[] = {
      {"no ZBITPIX", Renamed(gzip, "ZBITPIX", "XBITPIX"), "Extension 1: The header has no ZBITPIX value."},
      {"ZBITPIX 12", WithValue(gzip, "ZBITPIX", "12"), "Extension 1: ZBITPIX 12 is not a sample format."},
      {"unknown ZCMPTYPE", WithValue(gzip, "ZCMPTYPE", "'LZW_1   '"),
       "The image is compressed with LZW_1, which this reader does not know."},
      {"no ZCMPTYPE", Renamed(gzip, "ZCMPTYPE", "XCMPTYPE"), "The compressed image has no ZCMPTYPE."},
      {"wrong tile count", WithValue(gzip, "ZTILE2", "2"), "The table has 23 rows, not one for each tile."},
      {"more tiles than any table has",
       WithCardAdded(WithValue(gzip, "ZNAXIS", "3"), fitstest::Card("ZNAXIS3", "1099511627776")),
       "The table has 23 rows, not one for each tile."},
      {"tiles beyond the cap",
       WithCardAdded(WithCardAdded(WithValue(gzip, "ZNAXIS", "3"), fitstest::Card("ZNAXIS3", "1099511627776")),
                     fitstest::Card("ZTILE3", "1099511627776")),
       "Tiles of more than 33554432 pixels are not read."},
      {"ZTILE1 0", WithValue(gzip, "ZTILE1", "0"), "ZTILE1 0 is out of range."},
      {"heap past the file", cut, "The file ends before the compressed image's table and heap do."},
      {"PCOUNT past the file", WithValue(gzip, "PCOUNT", "100000"),
       "The file ends before the compressed image's table and heap do."},
      {"THEAP past the heap", WithCardAdded(gzip, fitstest::Card("THEAP", "100000")),
       "THEAP 100000 does not lie between the table's rows and its end."},
      {"THEAP within the rows", WithCardAdded(gzip, fitstest::Card("THEAP", "10")),
       "THEAP 10 does not lie between the table's rows and its end."},
      {"rows narrower than their fields", WithValue(gzip, "NAXIS1", "4"),
       "The table's fields are wider than its rows (NAXIS1)."},
      {"COMPRESSED_DATA not a descriptor", WithValue(gzip, "TFORM1", "'8B      '"),
       "The table's COMPRESSED_DATA column has a form this reader does not read."},
      {"unreadable form", WithValue(gzip, "TFORM1", "'1PW(3)  '"),
       "The form of table field 1 is missing or not understood."},
      {"no COMPRESSED_DATA", WithValue(gzip, "TTYPE1", "'DATA    '"),
       "The compressed image's table has no COMPRESSED_DATA column."},
      {"wider than the cap", WithValue(WithValue(gzip, "ZNAXIS1", "2000000"), "ZTILE1", "2000000"),
       "The image is larger than 1048576 pixels on a side."},
      {"Rice of 8-byte samples", WithValue(rice, "ZVAL2", "8"), "Rice tiles of BYTEPIX 8 are not read."},
      {"unknown quantisation", WithValue(quantised, "ZQUANTIZ", "'FANCY   '"),
       "The quantisation FANCY is not one this reader knows."},
      {"quantised without ZSCALE", WithValue(quantised, "TTYPE2", "'SCALE   '"),
       "Quantised tiles need ZSCALE and ZZERO."},
  };
  for (const Refusal& row : rows) {
    SCOPED_TRACE(row.name);
    shelltest::RecordingSource source(row.file);
    FitsImageInfo info;
    std::string reason;
    EXPECT_FALSE(ReadImageInfo(source, &info, &reason));
    EXPECT_EQ(reason, row.reason);
  }
}

// The big-endian 32-bit integer at `at`.
int32_t Int32At(const std::vector<uint8_t>& file, size_t at) {
  return static_cast<int32_t>(uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 |
                              file[at + 3]);
}

void PutInt32(std::vector<uint8_t>* file, size_t at, int64_t value) {
  for (int i = 0; i < 4; ++i) (*file)[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (24 - 8 * i));
}

// Why the first `count` rows of `file`'s image (all of them for 0) cannot be
// read; empty when they can, or when the header is refused (a failure then).
std::string RefusalOfRows(const std::vector<uint8_t>& file, uint32_t count) {
  shelltest::RecordingSource source(file);
  FitsImageInfo info;
  std::string reason;
  if (!ReadImageInfo(source, &info, &reason)) {
    ADD_FAILURE() << "header refused: " << reason;
    return "";
  }
  if (count == 0) count = info.height;
  std::vector<float> values(size_t(info.width) * count);
  std::unique_ptr<ImageRows> rows = OpenTiledRows(source, info);
  return rows->ReadRows(0, 0, count, values.data(), &reason) ? "" : reason;
}

TEST(TiledRows, MalformedTilesAreRefusedWithAReason) {
  const std::vector<uint8_t> gzip = Reference("int16_gzip1");
  FitsImageInfo layout;
  ASSERT_TRUE(shelltest::ReadInfo(gzip, &layout));
  // Tile 1's descriptor: element count, then offset in the heap.
  const size_t count = layout.tiles.tableOffset, offset = count + 4;
  const int32_t bytes = Int32At(gzip, count), heapStart = Int32At(gzip, offset);
  auto withDescriptor = [&](int64_t newCount, int64_t newOffset) {
    std::vector<uint8_t> file = gzip;
    PutInt32(&file, count, newCount);
    PutInt32(&file, offset, newOffset);
    return file;
  };
  // The gzip member's last 8 bytes are its CRC and length.
  std::vector<uint8_t> badCheck = gzip;
  badCheck[layout.tiles.heapOffset + heapStart + bytes - 8] ^= 0xFF;
  const std::vector<uint8_t> nocompress = Reference("int16_nocompress");
  FitsImageInfo nocompressLayout;
  ASSERT_TRUE(shelltest::ReadInfo(nocompress, &nocompressLayout));
  // UNCOMPRESSED_DATA is the second field, after COMPRESSED_DATA's 8 bytes.
  std::vector<uint8_t> shortRaw = nocompress;
  PutInt32(&shortRaw, nocompressLayout.tiles.tableOffset + 8, 36);

  const Refusal rows[] = {
      {"descriptor past the heap", withDescriptor(bytes, int64_t(layout.tiles.heapBytes) - bytes + 1),
       "Tile 1: Its data lie beyond the heap."},
      {"count past the heap", withDescriptor(int64_t(layout.tiles.heapBytes) + 1, 0),
       "Tile 1: Its data lie beyond the heap."},
      {"negative count", withDescriptor(-1, heapStart), "Tile 1: Its descriptor is negative."},
      {"negative offset", withDescriptor(bytes, -8), "Tile 1: Its descriptor is negative."},
      {"empty tile", withDescriptor(0, 0), "Tile 1: It holds no data."},
      {"stream cut short", withDescriptor(bytes - 10, heapStart), "Tile 1: A gzip tile ends before its stream does."},
      {"stream damaged", badCheck, "Tile 1: A gzip tile is damaged."},
      {"more pixels than the stream holds",
       WithValue(WithValue(gzip, "ZNAXIS1", "38"), "ZTILE1", "38"),
       "Tile 1: A gzip tile holds 74 bytes, not the 76 its pixels take."},
      {"fewer pixels than the stream holds",
       WithValue(WithValue(gzip, "ZNAXIS1", "36"), "ZTILE1", "36"),
       "Tile 1: A gzip tile holds more bytes than its pixels take."},
      {"uncompressed values missing", shortRaw, "Tile 1: It holds 36 values, not 37."},
      {"ZDITHER0 0", WithValue(Reference("float32_dither1_gzip1"), "ZDITHER0", "0"),
       "Tile 1: ZDITHER0 0 is out of range."},
      {"ZDITHER0 10001", WithValue(Reference("float32_dither1_gzip1"), "ZDITHER0", "10001"),
       "Tile 1: ZDITHER0 10001 is out of range."},
  };
  for (const Refusal& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RefusalOfRows(row.file, 1), row.reason);
  }
}

// A 32-bit Rice image whose header is made to say 16-bit: its tiles hold
// numbers no 16-bit sample can, the first of which (funpack's first value of
// the image beyond 16 bits) is named.
TEST(TiledRows, IntegersBeyondTheSampleWidthAreRefused) {
  const std::vector<float> funpack = tiledtest::Floats("int32_rice.funpack.f32");
  const auto beyond = std::find_if(funpack.begin(), funpack.end(), [](float v) { return v < -32768 || v > 32767; });
  ASSERT_NE(beyond, funpack.end());
  EXPECT_EQ(RefusalOfRows(WithValue(Reference("int32_rice"), "ZBITPIX", "16"), 1),
            "Tile 1: It holds " + std::to_string(static_cast<int64_t>(*beyond)) +
                        ", beyond BITPIX 16 samples.");
}

// Rows read together are decoded on two threads, tiles shared out in turn;
// of two damaged tiles, the first in the file gives the reason, whichever
// thread met it.
TEST(TiledRows, TheFirstDamagedTileOfSeveralGivesTheReason) {
  const std::vector<uint8_t> gzip = Reference("int16_gzip1");
  FitsImageInfo layout;
  ASSERT_TRUE(shelltest::ReadInfo(gzip, &layout));
  ASSERT_GE(layout.tiles.rowCount, 6u);
  struct Row {
    std::vector<size_t> damaged;  // tiles, from 0
    const char* reason;
  } rows[] = {{{2, 5}, "Tile 3: A gzip tile is damaged."},
              {{3, 4}, "Tile 4: A gzip tile is damaged."},
              {{5}, "Tile 6: A gzip tile is damaged."}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    std::vector<uint8_t> file = gzip;
    for (size_t tile : row.damaged) {
      // Each row's descriptor: element count, then offset in the heap; a
      // gzip member's last 8 bytes are its CRC and length.
      const size_t descriptor = layout.tiles.tableOffset + tile * layout.tiles.rowBytes;
      const int32_t bytes = Int32At(gzip, descriptor), start = Int32At(gzip, descriptor + 4);
      file[layout.tiles.heapOffset + start + bytes - 8] ^= 0xFF;
    }
    EXPECT_EQ(RefusalOfRows(file, 0), row.reason);
  }
}

TEST(TiledRows, FailedReadsAreRefusedWithAReason) {
  const std::vector<uint8_t> gzip = Reference("int16_gzip1");
  struct Row {
    const char* name;
    size_t readsBeforeFailing;
    const char* reason;
  } rows[] = {{"table row", 0, "The compressed image's table could not be read."},
              {"tile bytes", 1, "Tile 1: Its data could not be read."}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    shelltest::RecordingSource source(gzip);
    FitsImageInfo info;
    std::string reason;
    ASSERT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
    shelltest::RecordingSource failing(gzip, source.calls.size() + row.readsBeforeFailing);
    failing.calls = source.calls;
    std::vector<float> values(info.width);
    std::unique_ptr<ImageRows> rows = OpenTiledRows(failing, info);
    EXPECT_FALSE(rows->ReadRows(0, 0, 1, values.data(), &reason));
    EXPECT_EQ(reason, row.reason);
  }
}

}  // namespace
