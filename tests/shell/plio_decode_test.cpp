// PlioDecode against funpack's decompression of fpack's tiles, hand-written
// line lists of every instruction, and the lists it refuses.
#include <gtest/gtest.h>

#include "plio_decode.h"
#include "tile_reference.h"

namespace {

enum : int { ZN = 0, SH = 1, IH = 2, DH = 3, HN = 4, PN = 5, IS = 6, DS = 7 };

int Op(int opcode, int n) { return opcode << 12 | n; }

// 16-bit words as the heap stores them, big-endian.
std::vector<uint8_t> Words(const std::vector<int>& words) {
  std::vector<uint8_t> bytes;
  for (int word : words) {
    bytes.push_back(static_cast<uint8_t>((word >> 8) & 0xff));
    bytes.push_back(static_cast<uint8_t>(word & 0xff));
  }
  return bytes;
}

// A line list as fpack writes it: the 7-word header, then the instructions.
std::vector<int> LineList(const std::vector<int>& instructions) {
  const int length = 7 + static_cast<int>(instructions.size());
  std::vector<int> words = {0, 7, -100, length % 32768, length / 32768, 0, 0};
  words.insert(words.end(), instructions.begin(), instructions.end());
  return words;
}

const char* const kReferenceCases[] = {"plio_mask16", "plio_mask16_whole_image", "plio_u8", "plio_values32",
                                       "plio_values32_tiles", "plio_long_list"};

TEST(PlioDecode, FpackTilesAsFunpackDecodesThem) {
  tiletest::ExpectTilesAsFunpack(kReferenceCases, "plio",
                                 [](const tiletest::TileReference&, const tiletest::Tile& tile,
                                    std::vector<int32_t>* pixels, std::string* reason) {
                                   return PlioDecode(tile.bytes.data(), tile.bytes.size() / 2, pixels->data(),
                                                     pixels->size(), reason);
                                 });
}

TEST(PlioDecode, HandWrittenLists) {
  std::vector<int> longList(32792, Op(ZN, 0));
  longList.push_back(Op(HN, 1));
  struct Row {
    const char* name;
    std::vector<int> words;
    std::vector<int32_t> expected;
  } rows[] = {
      {"every instruction",
       LineList({Op(ZN, 2), Op(HN, 3), Op(PN, 3), Op(IH, 4), Op(HN, 2), Op(DH, 2), Op(IS, 1), Op(DS, 3), Op(SH, 5), 2,
                 Op(HN, 1), Op(ZN, 0), Op(HN, 0)}),
       {0, 0, 1, 1, 1, 0, 0, 1, 5, 5, 4, 1, 8197}},
      {"the largest value", LineList({Op(SH, 4095), 4095, Op(HN, 2), Op(DS, 4095), Op(PN, 1)}),
       {16777215, 16777215, 16773120, 16773120}},
      {"the high value falls to zero", LineList({Op(DS, 1), Op(HN, 1), Op(IS, 7)}), {0, 0, 7}},
      {"runs of 4095", LineList({Op(HN, 4095), Op(ZN, 4095)}), [] {
         std::vector<int32_t> v(8190, 0);
         std::fill(v.begin(), v.begin() + 4095, 1);
         return v;
       }()},
      {"words after the list's length", [] {
         std::vector<int> words = LineList({Op(HN, 2)});
         words.insert(words.end(), {Op(HN, 5), 0x7fff});
         return words;
       }(),
       {1, 1}},
      {"a longer header", {0, 9, -100, 10, 0, 0, 0, 1234, 5678, Op(PN, 2)}, {0, 1}},
      {"a list of more than 2^15 words", LineList(longList), {1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<uint8_t> in = Words(row.words);
    std::vector<int32_t> pixels(row.expected.size());
    std::string reason;
    ASSERT_TRUE(PlioDecode(in.data(), row.words.size(), pixels.data(), pixels.size(), &reason)) << reason;
    EXPECT_EQ(tiletest::FirstDifference(pixels, row.expected), "");
  }
}

TEST(PlioDecode, RefusesListsThatDoNotFit) {
  const std::vector<int> valid = LineList({Op(ZN, 2), Op(HN, 3)});
  struct Row {
    const char* name;
    std::vector<int> words;
    size_t count;
  } rows[] = {
      {"no words", {}, 5},
      {"a header cut short", {0, 7, -100, 9}, 5},
      {"the length counts more words than there are", {0, 7, -100, 10, 0, 0, 0, Op(ZN, 2), Op(HN, 3)}, 5},
      {"the second length word counts more words", {0, 7, -100, 9, 1, 0, 0, Op(ZN, 2), Op(HN, 3)}, 5},
      {"the header is longer than the list", {0, 12, -100, 9, 0, 0, 0, Op(ZN, 2), Op(HN, 3)}, 5},
      {"the header is too short to hold the length", {0, 3, -100, 9, 0, 0, 0, Op(ZN, 2), Op(HN, 3)}, 5},
      {"a negative length", {0, 7, -100, -9, 0, 0, 0, Op(ZN, 2), Op(HN, 3)}, 5},
      {"the older header layout", {0, 7, 9, 9, 0, 0, 0, Op(ZN, 2), Op(HN, 3)}, 5},
      {"fewer pixels than the tile has", valid, 6},
      {"more pixels than the tile has", valid, 4},
      {"a pixel run past the tile", LineList({Op(ZN, 2), Op(HN, 4095)}), 5},
      {"a single pixel past the tile", LineList({Op(ZN, 5), Op(IS, 1)}), 5},
      {"an instruction cut short", LineList({Op(ZN, 5), Op(SH, 1)}), 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<uint8_t> in = Words(row.words);
    std::vector<int32_t> pixels(row.count);
    std::string reason;
    EXPECT_FALSE(PlioDecode(in.data(), row.words.size(), pixels.data(), pixels.size(), &reason));
    EXPECT_NE(reason, "");
  }
}

TEST(PlioDecode, RefusesInstructionsNoEncoderWrites) {
  struct Row {
    const char* name;
    std::vector<int> instructions;
  } rows[] = {
      {"the top bit set", {Op(ZN, 4), 0x8001}},
      {"the top bit set in the high value's second word", {Op(SH, 1), 0x8000, Op(HN, 5)}},
      {"no pixels before the high one", {Op(ZN, 4), Op(PN, 0), Op(ZN, 1)}},
      {"a value of 2^24", {Op(SH, 0), 4096, Op(HN, 5)}},
      {"a value of 2^24 by a step", {Op(SH, 4095), 4095, Op(ZN, 4), Op(IS, 1)}},
      {"a negative value", {Op(DH, 2), Op(HN, 5)}},
      {"a negative value by a step", {Op(ZN, 4), Op(DS, 2)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<int> words = LineList(row.instructions);
    const std::vector<uint8_t> in = Words(words);
    std::vector<int32_t> pixels(5);
    std::string reason;
    EXPECT_FALSE(PlioDecode(in.data(), words.size(), pixels.data(), pixels.size(), &reason));
    EXPECT_NE(reason, "");
  }
}

TEST(PlioDecode, RefusesReferenceTilesCutShort) {
  const tiletest::TileReference reference = tiletest::ReadTileReference("plio_values32");
  ASSERT_FALSE(reference.tiles.empty());
  const tiletest::Tile& tile = reference.tiles[0];
  const size_t words = tile.bytes.size() / 2;
  for (size_t kept : {size_t{0}, size_t{3}, size_t{7}, words / 2, words - 1}) {
    SCOPED_TRACE(testing::Message() << kept << " of " << words << " words");
    const std::vector<uint8_t> cut(tile.bytes.begin(), tile.bytes.begin() + 2 * kept);
    std::vector<int32_t> pixels(tile.expected.size());
    std::string reason;
    EXPECT_FALSE(PlioDecode(cut.data(), kept, pixels.data(), pixels.size(), &reason));
    EXPECT_NE(reason, "");
  }
}

}  // namespace
