// ReadImageInfo against astropy's reading of the reference files, and the
// malformed files it refuses.
#include <gtest/gtest.h>

#include <tuple>

#include "fits_builder.h"
#include "fits_image.h"
#include "read_info.h"
#include "shell_reference.h"

namespace {

using fitstest::Card;
using fitstest::RawCard;

const char* const kImageCases[] = {
    "uint8",        "int16",          "int32",         "int64",           "float32",      "float64",
    "uint16_bzero", "uint32_bzero",   "int16_scaled",  "int16_blank",     "float32_nan",  "rgb_uint16",
    "cube4_float32", "spectrum_1d",   "int16_large",   "extension_image", "table_then_image",
    "keywords_all", "keywords_time_obs", "keywords_old_date", "keywords_date_only", "keywords_none",
    "keywords_in_primary", "keywords_columns", "keywords_coordinates"};

TEST(ShellImageInfo, ReferenceFilesAsAstropyReadsThem) {
  for (const char* name : kImageCases) {
    SCOPED_TRACE(name);
    std::map<std::string, std::string> facts = shelltest::ReadFacts(name);
    ASSERT_FALSE(facts.empty());
    shelltest::RecordingSource source(shelltest::ReadBytes(shelltest::ReferencePath(std::string(name) + ".fits")));
    FitsImageInfo info;
    std::string reason;
    ASSERT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
    EXPECT_EQ(std::to_string(info.width), facts["width"]);
    EXPECT_EQ(std::to_string(info.height), facts["height"]);
    EXPECT_EQ(std::to_string(info.bitpix), facts["bitpix"]);
    EXPECT_EQ(std::to_string(info.planes), facts["planes"]);
    EXPECT_EQ(std::to_string(info.dataOffset), facts["data_offset"]);
    EXPECT_EQ(info.bzero, std::stod(facts["bzero"]));
    EXPECT_EQ(info.bscale, std::stod(facts["bscale"]));
    EXPECT_EQ(info.hasBlank, facts.count("blank") == 1);
    if (info.hasBlank) {
      EXPECT_EQ(std::to_string(info.blank), facts["blank"]);
    }
    // Only header blocks are read.
    for (const shelltest::ReadCall& call : source.calls) EXPECT_LE(call.offset + call.size, info.dataOffset);
  }
}

FitsKeywords KeywordsOf(const char* name) {
  shelltest::RecordingSource source(shelltest::ReadBytes(shelltest::ReferencePath(std::string(name) + ".fits")));
  FitsImageInfo info;
  std::string reason;
  EXPECT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
  return info.keywords;
}

TEST(ShellImageInfo, KeywordsAsWritten) {
  const FitsKeywords k = KeywordsOf("keywords_all");
  const FitsKeywords c = KeywordsOf("keywords_columns");
  const FitsKeywords n = KeywordsOf("keywords_coordinates");
  struct Row {
    const char* keyword;
    const std::string& actual;
    const char* expected;
  } rows[] = {{"OBJECT", k.object, "M 42"},
              {"DATE-OBS", k.dateObs, "2023-01-05T21:14:03.250"},
              {"TIME-OBS", k.timeObs, ""},
              {"EXPTIME", k.exposureTime, "120.0"},
              {"EXPOSURE", k.exposure, "60.0"},
              {"INSTRUME", k.instrument, "ZWO ASI2600MM Pro"},
              {"TELESCOP", k.telescope, "RC8"},
              {"FILTER", k.filter, "Ha"},
              {"IMAGETYP", k.imageType, "Light Frame"},
              {"GAIN", k.gain, "100"},
              {"CCD-TEMP", k.ccdTemperature, "-10.0"},
              {"XBINNING", k.xBinning, "2"},
              {"YBINNING", k.yBinning, "2"},
              {"FILTER", c.filter, "  Ha"},
              {"OFFSET", c.offset, "50"},
              {"SET-TEMP", c.setTemperature, "-10.0"},
              {"FOCUSPOS", c.focuserPosition, ""},
              {"FOCPOS", c.focPos, "12345"},
              {"AIRMASS", c.airmass, "1.2345"},
              {"RA", c.rightAscension, ""},
              {"DEC", c.declination, ""},
              {"OBJCTRA", c.objectRa, "05 34 31.9"},
              {"OBJCTDEC", c.objectDec, "-05 23 28"},
              {"XPIXSZ", c.pixelSize, "3.76"},
              {"FOCALLEN", c.focalLength, "1624.0"},
              {"RA", n.rightAscension, "83.5"},
              {"DEC", n.declination, "-5.5"},
              {"FOCUSPOS", n.focuserPosition, "200"},
              {"GAIN", n.gain, "high"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keyword);
    EXPECT_EQ(row.actual, row.expected);
  }
}

TEST(ShellImageInfo, FilesWithoutAnImageAreRefused) {
  for (const char* name : {"table_only", "empty_primary"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(shelltest::ReadFacts(name).count("refused"), 1u);
    shelltest::RecordingSource source(shelltest::ReadBytes(shelltest::ReferencePath(std::string(name) + ".fits")));
    FitsImageInfo info;
    std::string reason;
    EXPECT_FALSE(ReadImageInfo(source, &info, &reason));
    EXPECT_EQ(reason, "The file holds no image.");
  }
}

std::vector<std::string> Image16(const std::string& width, const std::string& height) {
  return {Card("BITPIX", "16"), Card("NAXIS", "2"), Card("NAXIS1", width), Card("NAXIS2", height)};
}

std::string Append(std::vector<std::string> cards, const std::vector<std::string>& more) {
  cards.insert(cards.end(), more.begin(), more.end());
  return fitstest::File(cards, std::string(2 * 3 * 2, '\0'));
}

// An extension header: XTENSION first, END last.
std::string Extension(const std::vector<std::string>& cards) {
  std::string text;
  for (const std::string& card : cards) text += card;
  return fitstest::PadBlock(text + fitstest::EndCard());
}

TEST(ShellImageInfo, MalformedFilesAreRefusedWithAReason) {
  const std::string good = Append(Image16("3", "2"), {});
  const std::string emptyPrimary = fitstest::Header({Card("BITPIX", "8"), Card("NAXIS", "0")});
  std::string notSimple = good;
  notSimple.replace(0, 6, "SIMPLY");
  std::string simpleFalse = good;
  simpleFalse[29] = 'F';
  struct Row {
    const char* name;
    std::string file;
    const char* reason;
  } rows[] = {
      {"empty file", "", "The header has no END card."},
      {"not FITS", std::string(4000, 'x'), "The header has no END card."},
      {"no SIMPLE", notSimple, "The file is not a FITS file (no SIMPLE card)."},
      {"SIMPLE = F", simpleFalse, "The file says it does not conform to FITS (SIMPLE is not T)."},
      {"no BITPIX", fitstest::File({Card("NAXIS", "2"), Card("NAXIS1", "3"), Card("NAXIS2", "2")}, "xx"),
       "The header has no BITPIX value."},
      {"BITPIX 12", Append({Card("BITPIX", "12"), Card("NAXIS", "2"), Card("NAXIS1", "3"), Card("NAXIS2", "2")}, {}),
       "BITPIX 12 is not a sample format."},
      {"BITPIX a string", Append({Card("BITPIX", "'16'"), Card("NAXIS", "1"), Card("NAXIS1", "3")}, {}),
       "The BITPIX value \"16\" is not an integer."},
      {"NAXIS -1", Append({Card("BITPIX", "16"), Card("NAXIS", "-1")}, {}), "NAXIS -1 is out of range."},
      {"NAXIS 1000", Append({Card("BITPIX", "16"), Card("NAXIS", "1000")}, {}), "NAXIS 1000 is out of range."},
      {"no NAXIS2", Append({Card("BITPIX", "16"), Card("NAXIS", "2"), Card("NAXIS1", "3")}, {}),
       "The header has no NAXIS2 value."},
      {"NAXIS1 real", Append(Image16("3.0", "2"), {}), "The NAXIS1 value \"3.0\" is not an integer."},
      {"NAXIS2 negative", Append(Image16("3", "-2"), {}), "NAXIS2 -2 is out of range."},
      {"NAXIS1 beyond any file", Append(Image16("2000000000000", "2"), {}), "NAXIS1 2000000000000 is out of range."},
      {"axes whose product overflows",
       Append({Card("BITPIX", "16"), Card("NAXIS", "4"), Card("NAXIS1", "1000000000"), Card("NAXIS2", "1000000000"),
               Card("NAXIS3", "1000000000"), Card("NAXIS4", "1000000000")},
              {}),
       "The data unit is larger than any file."},
      {"wider than the cap", Append(Image16("1048577", "1"), {}),
       "The image is larger than 1048576 pixels on a side."},
      {"data cut short", fitstest::Header(Image16("3", "2")) + std::string(11, '\0'),
       "The file ends before the image data do."},
      {"data missing", fitstest::Header(Image16("300", "200")), "The file ends before the image data do."},
      {"colour planes cut short",
       fitstest::Header({Card("BITPIX", "8"), Card("NAXIS", "3"), Card("NAXIS1", "40"), Card("NAXIS2", "30"),
                         Card("NAXIS3", "3")}) +
           std::string(40 * 30 * 2, '\0'),
       "The file ends before the image data do."},
      {"BZERO a word", Append(Image16("3", "2"), {Card("BZERO", "zero")}), "The BZERO value \"zero\" is not a number."},
      {"BSCALE a string", Append(Image16("3", "2"), {Card("BSCALE", "'2'")}), "The BSCALE value \"2\" is not a number."},
      {"BLANK real", Append(Image16("3", "2"), {Card("BLANK", "-32768.5")}),
       "The BLANK value \"-32768.5\" is not an integer."},
      {"random groups", Append(Image16("0", "2"), {Card("GROUPS", "T")}), "The file holds random groups, not an image."},
      {"no image at all", emptyPrimary, "The file holds no image."},
      {"extension without XTENSION", emptyPrimary + Extension({Card("BITPIX", "8"), Card("NAXIS", "0")}),
       "Extension 1 has no XTENSION card."},
      {"extension without END", emptyPrimary + std::string(2880, ' '), "Extension 1: The header has no END card."},
      {"extension with bad NAXIS",
       emptyPrimary + Extension({Card("XTENSION", "'IMAGE   '"), Card("BITPIX", "8"), Card("NAXIS", "x")}),
       "Extension 1: The NAXIS value \"x\" is not an integer."},
      {"extension with bad PCOUNT",
       emptyPrimary + Extension({Card("XTENSION", "'BINTABLE'"), Card("BITPIX", "8"), Card("NAXIS", "0"),
                                 Card("PCOUNT", "-1")}),
       "Extension 1: PCOUNT or GCOUNT is out of range."},
      {"table larger than the file",
       emptyPrimary + Extension({Card("XTENSION", "'BINTABLE'"), Card("BITPIX", "8"), Card("NAXIS", "2"),
                                 Card("NAXIS1", "100"), Card("NAXIS2", "100"), Card("PCOUNT", "0"),
                                 Card("GCOUNT", "1")}),
       "The file holds no image."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    shelltest::RecordingSource source(shelltest::Bytes(row.file));
    FitsImageInfo info;
    std::string reason;
    EXPECT_FALSE(ReadImageInfo(source, &info, &reason));
    EXPECT_EQ(reason, row.reason);
  }
}

TEST(ShellImageInfo, OddButValidHeadersAreRead) {
  struct Row {
    const char* name;
    std::string file;
    uint32_t width, height, planes;
    bool hasBlank;
    double bzero;
  } rows[] = {
      // BLANK means nothing for floats.
      {"BLANK of float data",
       fitstest::File({Card("BITPIX", "-32"), Card("NAXIS", "2"), Card("NAXIS1", "2"), Card("NAXIS2", "2"),
                       Card("BLANK", "0")},
                      std::string(16, '\0')),
       2, 2, 1, false, 0},
      {"BZERO with a D exponent", Append(Image16("3", "2"), {Card("BZERO", "3.2768D4")}), 3, 2, 1, false, 32768},
      {"a cube of two planes",
       fitstest::File({Card("BITPIX", "8"), Card("NAXIS", "3"), Card("NAXIS1", "4"), Card("NAXIS2", "2"),
                       Card("NAXIS3", "2")},
                      std::string(8, '\0')),
       4, 2, 1, false, 0},
      {"data without padding", fitstest::Header(Image16("3", "2")) + std::string(12, '\0'), 3, 2, 1, false, 0},
      {"header cards after the values", Append(Image16("3", "2"), {RawCard("COMMENT x"), Card("BLANK", "7")}), 3, 2,
       1, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FitsImageInfo info;
    ASSERT_TRUE(shelltest::ReadInfo(shelltest::Bytes(row.file), &info));
    EXPECT_EQ(std::make_tuple(info.width, info.height, info.planes, info.hasBlank, info.bzero),
              std::make_tuple(row.width, row.height, row.planes, row.hasBlank, row.bzero));
  }
}

// The row order and a one-shot-colour camera's pattern, from the keywords
// as capture programs write them.
TEST(ShellImageInfo, RowOrderAndMosaicPattern) {
  const std::vector<std::string> image = Image16("4", "3");
  const std::vector<std::string> colourCube = {Card("BITPIX", "16"), Card("NAXIS", "3"), Card("NAXIS1", "4"),
                                               Card("NAXIS2", "3"), Card("NAXIS3", "3")};
  auto file = [](std::vector<std::string> cards, const std::vector<std::string>& more) {
    cards.insert(cards.end(), more.begin(), more.end());
    return fitstest::File(cards, std::string(4 * 3 * 3 * 2, '\0'));
  };
  struct Row {
    const char* name;
    std::string file;
    bool bottomUp;
    BayerPattern bayer;
    uint32_t columnOffset, rowOffset;
  } rows[] = {
      {"neither", file(image, {}), false, BayerPattern::kNone, 0, 0},
      {"ROWORDER BOTTOM-UP", file(image, {Card("ROWORDER", "'BOTTOM-UP'")}), true, BayerPattern::kNone, 0, 0},
      {"ROWORDER in lower case", file(image, {Card("ROWORDER", "'bottom-up'")}), true, BayerPattern::kNone, 0, 0},
      {"ROWORDER TOP-DOWN", file(image, {Card("ROWORDER", "'TOP-DOWN'")}), false, BayerPattern::kNone, 0, 0},
      {"RGGB", file(image, {Card("BAYERPAT", "'RGGB'")}), false, BayerPattern::kRggb, 0, 0},
      {"BGGR", file(image, {Card("BAYERPAT", "'BGGR'")}), false, BayerPattern::kBggr, 0, 0},
      {"GRBG", file(image, {Card("BAYERPAT", "'GRBG'")}), false, BayerPattern::kGrbg, 0, 0},
      {"GBRG bottom-up", file(image, {Card("BAYERPAT", "'GBRG'"), Card("ROWORDER", "'BOTTOM-UP'")}), true,
       BayerPattern::kGbrg, 0, 0},
      {"a pattern in lower case", file(image, {Card("BAYERPAT", "'rggb'")}), false, BayerPattern::kRggb, 0, 0},
      {"COLORTYP", file(image, {Card("COLORTYP", "'BGGR'")}), false, BayerPattern::kBggr, 0, 0},
      {"BAYERPAT naming none, COLORTYP one", file(image, {Card("BAYERPAT", "'NONE'"), Card("COLORTYP", "'GRBG'")}),
       false, BayerPattern::kGrbg, 0, 0},
      {"no pattern named", file(image, {Card("BAYERPAT", "'CMYG'")}), false, BayerPattern::kNone, 0, 0},
      {"offsets", file(image, {Card("BAYERPAT", "'RGGB'"), Card("XBAYROFF", "1"), Card("YBAYROFF", "0")}), false,
       BayerPattern::kRggb, 1, 0},
      {"offsets by their parity",
       file(image, {Card("BAYERPAT", "'RGGB'"), Card("XBAYROFF", "3"), Card("YBAYROFF", "-1")}), false,
       BayerPattern::kRggb, 1, 1},
      {"offsets written as whole reals",
       file(image, {Card("BAYERPAT", "'RGGB'"), Card("XBAYROFF", "2.0"), Card("YBAYROFF", "1.0")}), false,
       BayerPattern::kRggb, 0, 1},
      {"the older offsets", file(image, {Card("BAYERPAT", "'GBRG'"), Card("BAYOFFX", "1"), Card("BAYOFFY", "1")}),
       false, BayerPattern::kGbrg, 1, 1},
      {"the newer offsets before the older",
       file(image, {Card("BAYERPAT", "'GBRG'"), Card("BAYOFFX", "1"), Card("XBAYROFF", "0")}), false,
       BayerPattern::kGbrg, 0, 0},
      {"an offset that is not whole", file(image, {Card("BAYERPAT", "'RGGB'"), Card("XBAYROFF", "0.5")}), false,
       BayerPattern::kNone, 0, 0},
      {"an offset that is a word", file(image, {Card("BAYERPAT", "'RGGB'"), Card("YBAYROFF", "'one'")}), false,
       BayerPattern::kNone, 0, 0},
      {"a pattern on colour planes", file(colourCube, {Card("BAYERPAT", "'RGGB'")}), false, BayerPattern::kNone, 0, 0},
      {"a pattern on one column", file(Image16("1", "3"), {Card("BAYERPAT", "'RGGB'")}), false, BayerPattern::kNone,
       0, 0},
      {"a pattern on one row", file(Image16("4", "1"), {Card("BAYERPAT", "'RGGB'")}), false, BayerPattern::kNone, 0,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FitsImageInfo info;
    ASSERT_TRUE(shelltest::ReadInfo(shelltest::Bytes(row.file), &info));
    EXPECT_EQ(info.bottomUp, row.bottomUp);
    EXPECT_EQ(static_cast<int>(info.bayer), static_cast<int>(row.bayer));
    EXPECT_EQ(info.bayerColumnOffset, row.columnOffset);
    EXPECT_EQ(info.bayerRowOffset, row.rowOffset);
  }
}

// The colour of the filter at each position of each pattern's cell, and
// that the cell repeats.
TEST(ShellBayerPattern, ChannelsOfEachCell) {
  struct Row {
    BayerPattern pattern;
    int cell[2][2];  // [row][column]: 0 red, 1 green, 2 blue
  } rows[] = {{BayerPattern::kRggb, {{0, 1}, {1, 2}}},
              {BayerPattern::kBggr, {{2, 1}, {1, 0}}},
              {BayerPattern::kGrbg, {{1, 0}, {2, 1}}},
              {BayerPattern::kGbrg, {{1, 2}, {0, 1}}},
              {BayerPattern::kNone, {{0, 0}, {0, 0}}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.pattern));
    for (uint32_t y = 0; y < 4; ++y) {
      for (uint32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(BayerChannel(row.pattern, x + 6, y + 10), row.cell[y % 2][x % 2]) << "column " << x << ", row " << y;
      }
    }
  }
}

}  // namespace
