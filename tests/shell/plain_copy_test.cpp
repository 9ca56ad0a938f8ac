// WritePlainCopy's header and its failures (check_plain_copies.py compares
// the copies' values and keywords with astropy).
#include <gtest/gtest.h>

#include "fits_image.h"
#include "plain_copy.h"
#include "tiled_reference.h"

namespace {

// The copy of a reference file (NAME.fz, or NAME.fits for a plain one).
std::string CopyOf(const std::string& file, const std::string& sourceName) {
  shelltest::RecordingSource source(shelltest::ReadBytes(tiledtest::Path(file)));
  FitsImageInfo info;
  std::string reason, copy;
  EXPECT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
  const ByteSink sink = [&copy](const uint8_t* bytes, size_t size) {
    copy.append(reinterpret_cast<const char*>(bytes), size);
    return true;
  };
  EXPECT_TRUE(WritePlainCopy(source, info, sourceName, sink, &reason)) << reason;
  return copy;
}

// The header's cards up to END, trailing blanks removed.
std::vector<std::string> Cards(const std::string& file) {
  std::vector<std::string> cards;
  for (size_t at = 0; at + 80 <= file.size(); at += 80) {
    std::string card = file.substr(at, 80);
    card.erase(card.find_last_not_of(' ') + 1);
    if (card == "END") break;
    cards.push_back(card);
  }
  return cards;
}

// fpack's primary header carries two COMMENT cards of its own.
TEST(PlainCopy, HeaderOfTheImageAsAPrimaryArray) {
  struct Row {
    const char* file;
    std::vector<std::string> cards;  // the copy's, in order
  } rows[] = {
      {"uint16_bzero_gzip2.fz",
       {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
        "NAXIS1  =                   29", "NAXIS2  =                   19", "BZERO   =                32768",
        "COMMENT   FITS (Flexible Image Transport System) format is defined in 'Astronomy",
        "COMMENT   and Astrophysics', volume 376, page 359; bibcode: 2001A&A...376..359H",
        "HISTORY Copied by kelvra-open from m31.fits.fz: GZIP_2 tiles, BITPIX 16"}},
      {"int16_blank_gzip1.fz",
       {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
        "NAXIS1  =                   37", "NAXIS2  =                   23", "BLANK   =               -32768",
        "COMMENT   FITS (Flexible Image Transport System) format is defined in 'Astronomy",
        "COMMENT   and Astrophysics', volume 376, page 359; bibcode: 2001A&A...376..359H",
        "HISTORY Copied by kelvra-open from m31.fits.fz: GZIP_1 tiles, BITPIX 16"}},
      {"rgb_gzip1.fz",
       {"SIMPLE  =                    T", "BITPIX  =                    8", "NAXIS   =                    3",
        "NAXIS1  =                   21", "NAXIS2  =                   17", "NAXIS3  =                    3",
        "COMMENT   FITS (Flexible Image Transport System) format is defined in 'Astronomy",
        "COMMENT   and Astrophysics', volume 376, page 359; bibcode: 2001A&A...376..359H",
        "HISTORY Copied by kelvra-open from m31.fits.fz: GZIP_1 tiles, BITPIX 8"}},
      {"int16_scaled_gzip1.fz",
       {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
        "NAXIS1  =                   37", "NAXIS2  =                   23", "BZERO   =                  100",
        "BSCALE  =                 0.25",
        "COMMENT   FITS (Flexible Image Transport System) format is defined in 'Astronomy",
        "COMMENT   and Astrophysics', volume 376, page 359; bibcode: 2001A&A...376..359H",
        "HISTORY Copied by kelvra-open from m31.fits.fz: GZIP_1 tiles, BITPIX 16"}},
      {"float32_lossless_gzip2.fz",
       {"SIMPLE  =                    T", "BITPIX  =                  -32", "NAXIS   =                    2",
        "NAXIS1  =                   37", "NAXIS2  =                   23",
        "COMMENT   FITS (Flexible Image Transport System) format is defined in 'Astronomy",
        "COMMENT   and Astrophysics', volume 376, page 359; bibcode: 2001A&A...376..359H",
        "HISTORY Copied by kelvra-open from m31.fits.fz: GZIP_2 tiles, BITPIX -32"}},
      {"plain_int64.fits",
       {"SIMPLE  =                    T", "BITPIX  =                  -32", "NAXIS   =                    2",
        "NAXIS1  =                    9", "NAXIS2  =                    7", "OBJECT  = 'M 31    '",
        "HISTORY Copied by kelvra-open from m31.fits.fz: BITPIX 64, written as BITPIX -32"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string copy = CopyOf(row.file, "m31.fits.fz");
    EXPECT_EQ(copy.size() % 2880, 0u);
    EXPECT_EQ(Cards(copy), row.cards);
  }
}

TEST(PlainCopy, DescriptiveCardsOfTheImageThenOfThePrimary) {
  const std::vector<std::string> cards = Cards(CopyOf("extensions_first_gzip1.fz", "frame.fz"));
  std::vector<std::string> keywords;
  for (const std::string& card : cards) keywords.push_back(card.substr(0, 8));
  const std::vector<std::string> expected = {"SIMPLE  ", "BITPIX  ", "NAXIS   ", "NAXIS1  ", "NAXIS2  ",
                                             "FILTER  ", "OBJECT  ", "HISTORY "};
  EXPECT_EQ(keywords, expected);
  EXPECT_EQ(cards.back(), "HISTORY Copied by kelvra-open from frame.fz: GZIP_1 tiles, BITPIX 16");
}

TEST(PlainCopy, LongNamesFillSeveralHistoryCards) {
  // A name of 74 bytes, the last two a UTF-8 letter the card cannot hold.
  const std::string name = std::string(70, 'n') + "\xCE\xA9.fz";
  const std::vector<std::string> cards = Cards(CopyOf("int16_gzip1.fz", name));
  ASSERT_GE(cards.size(), 3u);
  const std::vector<std::string> history(cards.end() - 3, cards.end());
  const std::vector<std::string> expected = {"HISTORY Copied by kelvra-open from",
                                             "HISTORY " + std::string(70, 'n') + "??",
                                             "HISTORY .fz: GZIP_1 tiles, BITPIX 16"};
  EXPECT_EQ(history, expected);
}

// The small image's copy is written in three calls: the header, the rows
// (decoded together), the padding; a refusal of any stops the copy there.
TEST(PlainCopy, ASinkThatRefusesStopsTheCopy) {
  {
    shelltest::RecordingSource source(shelltest::ReadBytes(tiledtest::Path("int16_gzip1.fz")));
    FitsImageInfo info;
    std::string reason;
    ASSERT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
    size_t calls = 0;
    const ByteSink counting = [&calls](const uint8_t*, size_t) { return ++calls > 0; };
    EXPECT_TRUE(WritePlainCopy(source, info, "x.fz", counting, &reason));
    EXPECT_EQ(calls, 3u);
  }
  for (size_t refused : {0, 1, 2}) {
    SCOPED_TRACE(refused);
    shelltest::RecordingSource source(shelltest::ReadBytes(tiledtest::Path("int16_gzip1.fz")));
    FitsImageInfo info;
    std::string reason;
    ASSERT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
    size_t calls = 0;
    const ByteSink sink = [&calls, refused](const uint8_t*, size_t) { return calls++ < refused; };
    EXPECT_FALSE(WritePlainCopy(source, info, "x.fz", sink, &reason));
    EXPECT_EQ(reason, "The copy could not be written.");
    EXPECT_EQ(calls, refused + 1);
  }
}

TEST(PlainCopy, ATileThatCannotBeReadStopsTheCopy) {
  std::vector<uint8_t> file = shelltest::ReadBytes(tiledtest::Path("int16_gzip1.fz"));
  shelltest::RecordingSource probe(file);
  FitsImageInfo info;
  std::string reason;
  ASSERT_TRUE(ReadImageInfo(probe, &info, &reason)) << reason;
  // The third tile's descriptor counts no bytes.
  const size_t descriptor = info.tiles.tableOffset + 2 * info.tiles.rowBytes;
  std::fill(file.begin() + descriptor, file.begin() + descriptor + 4, 0);
  shelltest::RecordingSource source(file);
  const ByteSink sink = [](const uint8_t*, size_t) { return true; };
  EXPECT_FALSE(WritePlainCopy(source, info, "x.fz", sink, &reason));
  EXPECT_EQ(reason, "Tile 3: It holds no data.");
}

}  // namespace
