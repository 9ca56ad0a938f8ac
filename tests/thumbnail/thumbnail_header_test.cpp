// The thumbnail decoder's header scan: numbers of the value field, keyword
// matching, the card-by-card scan and the settling of the values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "fits_builder.h"
#include "thumbnail_decode.h"

using namespace fitstest;
using thumbtest::DecodeBytes;

namespace {

// A value field of 20 columns.
std::string Field(std::string text) {
  // Checks the decoder's header handling at three depths: ReadInteger and ReadReal on one padded
  // value field, ScanHeader and SettleHeader on a header built in memory, and the whole
  // PrepareThumbnail path through DecodeBytes. Files come from the builder's card helpers, so each
  // case differs from an ordinary image only in the cards it adds or drops. Settled and
  // ExpectHeader compare every settled field at once, so each case lists only the fields that
  // differ from Expected's defaults.
  text.resize(kValueLength, ' ');
  return text;
}

// The rows show leading blanks and tabs skipped, one sign accepted, digits read up to the first
// other character ("12abc" and "1.9" give 12 and 1), 0 without digits or when a blank follows the
// sign, and overflow clamped to 2147483647 or -2147483647.
TEST(ThumbnailHeader, ReadInteger) {
  struct Row {
    const char* field;
    int32_t expected;
  } rows[] = {
      {"42", 42},       {"   -7", -7},     {"+12", 12},        {"\t5", 5},
      {"12abc", 12},    {"1.9", 1},       {"", 0},            {"T", 0},
      {"- 3", 0},       {"99999999999999999999", 2147483647}, {"-99999999999999999999", -2147483647},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    EXPECT_EQ(ReadInteger(Field(row.field).c_str()), row.expected);
  }
}

// The rows show D and d accepted as exponent letters like E, an exponent letter without digits
// ignored ("1.5E" gives 1.5), overflow turned into an infinity and underflow into 0, text after
// the number ignored, and a lone "." or "-" giving 0.
TEST(ThumbnailHeader, ReadReal) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* field;
    double expected;
  } rows[] = {
      {"1.5D3", 1500},   {"1.5d3", 1500},   {"1.5E3", 1500},      {"2.5e-1", 0.25},   {"-3.25", -3.25},
      {"+.5", 0.5},      {"7.", 7},         {"  12.5 / note", 12.5}, {"1.5E", 1.5},  {"1.5D+", 1.5},
      {"4E+2", 400},     {"1e400", inf},    {"-1e400", -inf},     {"1e-400", 0},      {"", 0},
      {".", 0},          {"-", 0},          {"x1", 0},            {"32768", 32768},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    EXPECT_EQ(ReadReal(Field(row.field).c_str()), row.expected);
  }
  // A NUL byte ends the number like any other character.
  EXPECT_EQ(ReadReal(std::string("2\0" "5", 3).append(17, ' ').c_str()), 2);
}

// The settled header of a file with these cards after the first.
ThumbnailHeader Settled(const std::vector<std::string>& cards, bool* settled = nullptr) {
  // The data unit is empty, so a full decode can stop with NoImage after the header has been
  // settled.
  thumbtest::Decoded d = DecodeBytes(File(cards, ""));
  // Both outcomes leave a header to compare; anything else means the scan itself failed.
  EXPECT_TRUE(d.failure == ThumbnailFailure::None || d.failure == ThumbnailFailure::NoImage) << int(d.failure);
  if (settled != nullptr) *settled = d.failure == ThumbnailFailure::None;
  return d.header;
}

// The defaults are what a header without BITPIX or NAXIS cards settles to: 0 bits, 1 x 1, scale 1
// and both levels 0.
struct Expected {
  int32_t bits = 0;
  bool negative = false, colour = false;
  int32_t width = 1, height = 1;
  double scale = 1, zero = 0, black = 0, white = 0;
  bool plugIn = false;
};

void ExpectHeader(const ThumbnailHeader& h, const Expected& e) {
  // Comparing tuples reports all ten fields in one message when any of them differs.
  EXPECT_EQ(std::make_tuple(h.bitsPerSample, h.negativeBitpix, h.colour, h.width, h.height, h.scale, h.zero, h.black,
                           h.white, h.plugIn),
            std::make_tuple(e.bits, e.negative, e.colour, e.width, e.height, e.scale, e.zero, e.black, e.white,
                            e.plugIn));
}

TEST(ThumbnailHeader, KeywordsAndSettling) {
  struct Row {
    const char* name;
    std::vector<std::string> cards;
    Expected expected;
  };
  // Takes its vector by value and returns a longer copy, so the base card list is never changed.
  auto with = [](std::vector<std::string> cards, std::initializer_list<std::string> more) {
    cards.insert(cards.end(), more);
    return cards;
  };
  Expected grey16;
  grey16.bits = 16, grey16.width = 3, grey16.height = 2;
  // Traced from the rows: BACKGRND 100 with RANGE 50 or DATAMAX 500 gives white 150 or 600, and in
  // the overriding row AVISUMIN and AVISUMAX come last and win. Keywords must match case and all 8
  // columns, and in the last row "4" ends at column 30 while "2" at column 31 is never read.
  Row rows[] = {
      {"an ordinary header", ImageCards(16, 3, 2), grey16},
      {"no BITPIX and no NAXIS: no bits, one plane, 1 x 1", {}, Expected{}},
      {"negative BITPIX", ImageCards(-32, 3, 2), [] { Expected e; e.bits = 32, e.negative = true, e.width = 3, e.height = 2; return e; }()},
      {"NAXIS 3 means colour", ImageCards(8, 3, 2, 3), [] { Expected e; e.bits = 8, e.colour = true, e.width = 3, e.height = 2; return e; }()},
      {"NAXIS3 alone is not colour", with(ImageCards(16, 3, 2), {Card("NAXIS3", "3")}), grey16},
      {"BACKGRND and RANGE: white relative to black", with(ImageCards(16, 3, 2), {Card("BACKGRND", "100"), Card("RANGE", "50")}),
       [&] { Expected e = grey16; e.black = 100, e.white = 150; return e; }()},
      {"BACKGRND and DATAMAX: white relative to black", with(ImageCards(16, 3, 2), {Card("BACKGRND", "100"), Card("DATAMAX", "500")}),
       [&] { Expected e = grey16; e.black = 100, e.white = 600; return e; }()},
      {"DATAMIN and DATAMAX as they are", with(ImageCards(16, 3, 2), {Card("DATAMIN", "5"), Card("DATAMAX", "500")}),
       [&] { Expected e = grey16; e.black = 5, e.white = 500; return e; }()},
      {"later level cards override earlier ones",
       with(ImageCards(16, 3, 2), {Card("DATAMAX", "10"), Card("CWHITE", "20"), Card("CBLACK", "1"), Card("AVISUMIN", "2"), Card("AVISUMAX", "30")}),
       [&] { Expected e = grey16; e.black = 2, e.white = 30; return e; }()},
      {"BSCALE 0 becomes 1, BZERO with a D exponent", with(ImageCards(16, 3, 2), {Card("BSCALE", "0"), Card("BZERO", "1.5D3")}),
       [&] { Expected e = grey16; e.zero = 1500; return e; }()},
      {"FITSPLUG without a value", with(ImageCards(16, 3, 2), {RawCard("FITSPLUG")}), [&] { Expected e = grey16; e.plugIn = true; return e; }()},
      {"keywords match case and all 8 columns",
       {RawCard("bitpix  =                   16"), RawCard("BITPIXX =                   16"), RawCard(" NAXIS1 =                    5")}, Expected{}},
      {"other keywords have no effect",
       with(ImageCards(16, 3, 2), {Card("IRAF-MIN", "1"), Card("IRAF-MAX", "9"), Card("BUNIT", "'ADU'"), Card("BLANK", "-1")}), grey16},
      {"a value beyond column 30 is not seen", with(ImageCards(16, 3, 2), {RawCard("DATAMAX =                    4" "2")}),
       [&] { Expected e = grey16; e.white = 4; return e; }()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectHeader(Settled(row.cards), row.expected);
  }
}

// END is the fifth card, yet the cards after it in the same block still count: DATAMAX sets white
// to 77 and the second NAXIS1 overrides 2 with 3.
TEST(ThumbnailHeader, EndAsFifthCardStillReadsTheRestOfTheBlock) {
  std::string header = RawCard("SIMPLE  =                    T") + Card("BITPIX", "8") + Card("NAXIS1", "2") +
                       Card("NAXIS2", "1") + EndCard() + Card("DATAMAX", "77") + Card("NAXIS1", "3");
  // Samples padded with zero bytes to a full block, so the data unit begins exactly one block in.
  thumbtest::Decoded d = DecodeBytes(PadBlock(header) + PadBlock(Samples8({10, 20, 30}), '\0'));
  ASSERT_EQ(int(d.failure), int(ThumbnailFailure::None));
  EXPECT_EQ(d.header.white, 77);
  EXPECT_EQ(d.header.width, 3);
  // The samples start at the block boundary.
  EXPECT_EQ(d.values, (std::vector<double>{10, 20, 30}));
}

TEST(ThumbnailHeader, HeaderOverTwoBlocks) {
  std::vector<std::string> cards = ImageCards(8, 2, 1);
  // Forty extra cards push the header past one 2880-byte block, as the assertion below checks.
  for (int i = 0; i < 40; ++i) cards.push_back(Card("HISTORY", "x"));
  std::string file = File(cards, Samples8({5, 6}));
  ASSERT_EQ(Header(cards).size(), 2u * kBlockLength);
  thumbtest::Decoded d = DecodeBytes(file);
  ASSERT_EQ(int(d.failure), int(ThumbnailFailure::None));
  EXPECT_EQ(d.values, (std::vector<double>{5, 6}));
}

// NoFirstCard when the file cannot hold a whole first card; CardMissing when no END is found
// before the file ends or before the end of END's own block.
TEST(ThumbnailHeader, ScanFailures) {
  // A one-block header without END, doubled below so that the scan crosses a block boundary and
  // still finds none.
  std::string noEnd = PadBlock(Card("SIMPLE", "T") + Card("BITPIX", "8"));
  struct Row {
    const char* name;
    std::string file;
    ThumbnailFailure expected;
  } rows[] = {
      {"an empty file", "", ThumbnailFailure::NoFirstCard},
      {"a file of 50 bytes", std::string(50, 'A'), ThumbnailFailure::NoFirstCard},
      {"exactly one card", Card("SIMPLE", "T"), ThumbnailFailure::CardMissing},
      {"no END in two blocks", noEnd + noEnd, ThumbnailFailure::CardMissing},
      {"END only in the first card, which is not examined", PadBlock(EndCard() + Card("BITPIX", "8")) + std::string(100, '\0'),
       ThumbnailFailure::CardMissing},
      {"the file ends within a card", Card("SIMPLE", "T") + Card("BITPIX", "8").substr(0, 40), ThumbnailFailure::CardMissing},
      {"END with its block cut short", Card("SIMPLE", "T") + EndCard(), ThumbnailFailure::CardMissing},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(int(DecodeBytes(row.file).failure), int(row.expected));
  }
}

// The sample count times 8 bytes must fit in 32 bits, even for BITPIX 8: 23170 x 23170 x 8 is
// 4,294,791,200, below 2^32, while 23171 squared times 8 is 4,295,161,928. With three planes,
// 13377 squared x 3 x 8 is 4,294,659,096 and 13378 gives 4,295,301,216. Zero or negative sizes
// never settle.
TEST(ThumbnailHeader, GeometryLimits) {
  struct Row {
    std::string width, height;
    int naxis;
    bool settles;
  } rows[] = {
      {"0", "5", 2, false},
      {"5", "-1", 2, false},
      {"23170", "23170", 2, true},    // 8 bytes a sample stay within 32 bits
      {"23171", "23171", 2, false},
      {"13377", "13377", 3, true},    // three planes
      {"13378", "13378", 3, false},
      {"2147483647", "2147483647", 3, false},
      {"99999999999999999999", "2", 2, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.width + " x " + row.height + (row.naxis == 3 ? " x 3" : ""));
    std::vector<std::string> cards = {Card("BITPIX", "8"), Card("NAXIS", std::to_string(row.naxis)),
                                      Card("NAXIS1", row.width), Card("NAXIS2", row.height)};
    const std::string bytes = Header(cards);
    MemoryFile file = MemoryFileOver(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
    ThumbnailHeader header;
    // ScanHeader is called directly, so only SettleHeader decides the outcome of each row.
    ASSERT_EQ(int(ScanHeader(&file, &header)), int(HeaderScan::Finished));
    EXPECT_EQ(SettleHeader(&header), row.settles);
  }
}

// Without NAXIS1 and NAXIS2 the image settles as a single pixel instead of being refused.
TEST(ThumbnailHeader, MissingAxesGiveOnePixel) {
  bool settled = false;
  ThumbnailHeader h = Settled({Card("BITPIX", "8")}, &settled);
  EXPECT_TRUE(settled);
  EXPECT_EQ(h.width, 1);
  EXPECT_EQ(h.height, 1);
}

}  // namespace
