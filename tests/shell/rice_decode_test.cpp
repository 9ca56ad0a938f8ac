// RiceDecode against funpack's decompression of fpack's tiles, hand-coded
// streams for the cases a reference image does not pin down (block sizes,
// wrapping at each width, long zero runs), and the streams it refuses.
#include <gtest/gtest.h>

#include <climits>

#include "rice_decode.h"
#include "tile_reference.h"

namespace {

// "0101 1" -> bytes, most significant bit first, the last byte padded with
// zero bits; spaces only separate the fields for the reader.
std::vector<uint8_t> Bits(const std::string& text) {
  std::vector<uint8_t> bytes;
  int used = 8;
  for (char c : text) {
    if (c == ' ') continue;
    if (used == 8) {
      bytes.push_back(0);
      used = 0;
    }
    if (c == '1') bytes.back() |= 0x80 >> used;
    ++used;
  }
  return bytes;
}

std::string Zeros(size_t n) { return std::string(n, '0'); }

const char* const kReferenceCases[] = {"rice_u8_mixed",        "rice_u8_ramp_wrapping", "rice_i16_mixed",
                                       "rice_i16_tiles",       "rice_u16_bzero",        "rice_i16_whole_image",
                                       "rice_i32_mixed",       "rice_i32_wide_noise",   "rice_i32_constant"};

TEST(RiceDecode, FpackTilesAsFunpackDecodesThem) {
  tiletest::ExpectTilesAsFunpack(kReferenceCases, "rice",
                                 [](const tiletest::TileReference& reference, const tiletest::Tile& tile,
                                    std::vector<int32_t>* pixels, std::string* reason) {
                                   return RiceDecode(tile.bytes.data(), tile.bytes.size(),
                                                     reference.parameters.at("bytepix"),
                                                     reference.parameters.at("blocksize"), pixels->data(),
                                                     pixels->size(), reason);
                                 });
}

TEST(RiceDecode, HandCodedStreams) {
  struct Row {
    const char* name;
    std::string bits;
    int bytePix, blockSize;
    std::vector<int32_t> expected;
  } rows[] = {
      // first value | code, m per pixel (zero run, one bit, fs low bits)
      {"blocks of two: fs 1, zero block, raw, the last block short", "00001010 010 1 0 001 0 000 111 00000101", 1, 2,
       {10, 12, 12, 12, 9}},
      {"blocks of one", "1111111111111011 0000 0001 1 1111 0000001001100010", 2, 1, {-5, -5, 300}},
      {"8 bits wrap: 0 - 1 is 255, 255 + 2 is 1", "00000000 010 1 0 1 1 001 0 1 1", 1, 4, {0, 255, 1, 0}},
      {"16 bits wrap: -32768 - 1 is 32767", "1000000000000000 1111 0000000000000000 0000000000000001", 2, 2,
       {-32768, 32767}},
      {"32 bits wrap, fs 0", "1" + Zeros(31) + " 00001 1 01 001", 4, 3, {INT_MIN, INT_MAX, INT_MIN}},
      {"32-bit raw block", Zeros(32) + " 11010 " + Zeros(32) + " 11111111111111111111111111111110", 4, 2,
       {0, INT_MAX}},
      {"fs 24, the largest", "00000000000000000000000001100100 11001 1" + Zeros(24) + " 001 000000000000000000001010",
       4, 2, {100, 16777321}},
      {"a zero run longer than the bit window", "0000000000000000 0000 0001 " + Zeros(100) + "1", 2, 1, {0, 50}},
      {"bytes after the last code", "00001010 010 1 0 001 0 000 111 00000101 11111111 11111111", 1, 2,
       {10, 12, 12, 12, 9}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<uint8_t> in = Bits(row.bits);
    std::vector<int32_t> pixels(row.expected.size());
    std::string reason;
    ASSERT_TRUE(RiceDecode(in.data(), in.size(), row.bytePix, row.blockSize, pixels.data(), pixels.size(), &reason))
        << reason;
    EXPECT_EQ(tiletest::FirstDifference(pixels, row.expected), "");
  }
}

TEST(RiceDecode, RefusesInputCutShort) {
  for (const char* name : {"rice_u8_mixed", "rice_i16_mixed", "rice_i32_mixed", "rice_i32_constant"}) {
    const tiletest::TileReference reference = tiletest::ReadTileReference(name);
    ASSERT_FALSE(reference.tiles.empty()) << name;
    const tiletest::Tile& tile = reference.tiles[0];
    const int bytePix = reference.parameters.at("bytepix");
    const size_t size = tile.bytes.size();
    for (size_t length : {size_t{0}, size_t{1}, size_t(bytePix), size / 2, size - 1}) {
      SCOPED_TRACE(testing::Message() << name << " cut to " << length << " of " << size << " bytes");
      const std::vector<uint8_t> cut(tile.bytes.begin(), tile.bytes.begin() + length);
      std::vector<int32_t> pixels(tile.expected.size());
      std::string reason;
      EXPECT_FALSE(RiceDecode(cut.data(), cut.size(), bytePix, reference.parameters.at("blocksize"), pixels.data(),
                              pixels.size(), &reason));
      EXPECT_NE(reason, "");
    }
  }
}

TEST(RiceDecode, RefusesNoInput) {
  int32_t pixel = 0;
  std::string reason;
  EXPECT_FALSE(RiceDecode(nullptr, 0, 2, 32, &pixel, 1, &reason));
  EXPECT_NE(reason, "");
}

TEST(RiceDecode, RefusesCodesNoEncoderWrites) {
  struct Row {
    const char* name;
    std::string bits;
    int bytePix;
  } rows[] = {
      {"block code 27", Zeros(32) + " 11011 1", 4},
      {"block code 31", Zeros(32) + " 11111 1", 4},
      {"8 bits: difference 256 with fs 0", "00000000 001 " + Zeros(256) + "1", 1},
      {"16 bits: difference 65536 with fs 0", Zeros(16) + " 0001 " + Zeros(65536) + "1", 2},
      {"32 bits: difference 2^32 with fs 24", Zeros(32) + " 11001 " + Zeros(256) + "1" + Zeros(24), 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<uint8_t> in = Bits(row.bits);
    int32_t pixel = 0;
    std::string reason;
    EXPECT_FALSE(RiceDecode(in.data(), in.size(), row.bytePix, 32, &pixel, 1, &reason));
    EXPECT_NE(reason, "");
  }
}

TEST(RiceDecode, RefusesMorePixelsThanTheTileHolds) {
  for (const char* name : {"rice_u8_mixed", "rice_i16_mixed", "rice_i32_mixed"}) {
    SCOPED_TRACE(name);
    const tiletest::TileReference reference = tiletest::ReadTileReference(name);
    ASSERT_FALSE(reference.tiles.empty());
    const tiletest::Tile& tile = reference.tiles[0];
    const int blockSize = reference.parameters.at("blocksize");
    // The up to 7 padding bits of the last byte may read as codes of zero
    // blocks; three blocks more cannot come from them.
    std::vector<int32_t> pixels(tile.expected.size() + 3 * blockSize);
    std::string reason;
    EXPECT_FALSE(RiceDecode(tile.bytes.data(), tile.bytes.size(), reference.parameters.at("bytepix"), blockSize,
                            pixels.data(), pixels.size(), &reason));
    EXPECT_NE(reason, "");
  }
}

TEST(RiceDecode, RefusesParameters) {
  struct Row {
    int bytePix, blockSize;
  } rows[] = {{0, 32}, {3, 32}, {8, 32}, {-2, 32}, {2, 0}, {2, -32}};
  const std::vector<uint8_t> in = Bits("00001010 010 1 0 001 0");
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "BYTEPIX " << row.bytePix << ", BLOCKSIZE " << row.blockSize);
    int32_t pixels[2] = {};
    std::string reason;
    EXPECT_FALSE(RiceDecode(in.data(), in.size(), row.bytePix, row.blockSize, pixels, 2, &reason));
    EXPECT_NE(reason, "");
  }
}

}  // namespace
