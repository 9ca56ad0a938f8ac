// BinImage: the picture's size and areas, its values against numpy's means
// over the same areas, the sums of stored integers against those of their
// float values, and the bands it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "binned_picture.h"
#include "fits_builder.h"
#include "forwarded_rows.h"
#include "shell_reference.h"

namespace {

TEST(ShellPictureSize, LongerSideRequestedAspectKept) {
  struct Row {
    uint32_t width, height, longSide;
    uint32_t expectedWidth, expectedHeight;
  } rows[] = {{4096, 4096, 256, 256, 256}, {4096, 2048, 256, 256, 128}, {2048, 4096, 256, 128, 256},
              {3000, 2000, 96, 96, 64},    {37, 23, 16, 16, 10},        {5, 3, 4, 4, 2},
              {100, 50, 256, 100, 50},     {100, 50, 100, 100, 50},     {1000, 1, 256, 256, 1},
              {1, 1000, 32, 1, 32},        {4, 3, 1, 1, 1},             {1, 1, 1024, 1, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " at " << row.longSide);
    PictureSize size = PictureSizeFor(row.width, row.height, row.longSide);
    EXPECT_EQ(size.width, row.expectedWidth);
    EXPECT_EQ(size.height, row.expectedHeight);
  }
}

TEST(ShellPictureSize, AreasSplitTheImageInWholeRows) {
  struct Row {
    uint32_t pictureExtent, imageExtent;
    std::vector<uint32_t> starts;  // of every picture row, then the image's extent
  } rows[] = {{4, 10, {0, 2, 5, 7, 10}},  {3, 10, {0, 3, 6, 10}}, {1, 7, {0, 7}},
              {5, 5, {0, 1, 2, 3, 4, 5}}, {2, 3, {0, 1, 3}},     {16, 4096, {0, 256, 512}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.pictureExtent << " over " << row.imageExtent);
    for (uint32_t index = 0; index + 1 < row.starts.size(); ++index) {
      EXPECT_EQ(AreaStart(index, row.pictureExtent, row.imageExtent), row.starts[index]) << "start of " << index;
      // Every image row of the area, and no other, is held by it.
      for (uint32_t image = row.starts[index]; image < row.starts[index + 1]; ++image) {
        ASSERT_EQ(AreaHolding(image, row.pictureExtent, row.imageExtent), index) << "image row " << image;
      }
    }
  }
}

struct Binned {
  FitsImageInfo info;
  BinnedImage image;
};

// A reference file's picture at its long side, read as opened or forwarded.
Binned BinReference(const std::string& name, bool forwarded) {
  Binned binned;
  shelltest::RecordingSource source(shelltest::ReadBytes(shelltest::ReferencePath(name + ".fits")));
  std::string reason;
  EXPECT_TRUE(ReadImageInfo(source, &binned.info, &reason)) << reason;
  const PictureSize size = PictureSizeFor(binned.info.width, binned.info.height,
                                          std::stoul(shelltest::ReadFacts(name)["long_side"]));
  std::unique_ptr<ImageRows> rows = OpenImageRows(source, binned.info);
  ForwardedRows forwardedRows(*rows);
  EXPECT_TRUE(BinImage(forwarded ? forwardedRows : *rows, binned.info, size, &binned.image, &reason)) << reason;
  return binned;
}

const char* const kBinnedCases[] = {
    "uint8",
    "int16",
    "int32",
    "int64",
    "float32",
    "float64",
    "uint16_bzero",
    "uint32_bzero",
    "int16_scaled",
    "int16_blank",
    "float32_nan",
    "rgb_uint16",
    "cube4_float32",
    "spectrum_1d",
    "int16_large",
    "extension_image",
    "table_then_image",
    "int16_bottom_up",
    "mosaic_rggb",
    "mosaic_bggr",
    "mosaic_grbg",
    "mosaic_gbrg",
    "mosaic_rggb_x_offset",
    "mosaic_rggb_y_offset",
    "mosaic_bggr_bottom_up",
    "mosaic_gbrg_offsets_bottom_up_odd",
    "mosaic_grbg_older_offsets",
    "mosaic_colortyp",
    "mosaic_float_unit",
    "mosaic_demosaiced",
    "mosaic_demosaiced_float",
    "mosaic_tall_uint16",
    "mosaic_tall_float",
    "mosaic_unknown_pattern",
    "stars_grey",
    "stars_mosaic"};

TEST(ShellBinnedImage, ValuesAreNumpysAreaMeans) {
  for (const char* name : kBinnedCases) {
    SCOPED_TRACE(name);
    const std::vector<double> expected = shelltest::ReadDoubles(name);
    const Binned binned = BinReference(name, false);
    const BinnedImage& image = binned.image;
    EXPECT_EQ(std::to_string(image.width) + " " + std::to_string(image.height), shelltest::ReadFacts(name)["picture"]);
    ASSERT_EQ(image.values.size(), expected.size());
    EXPECT_EQ(image.values.size(), size_t(image.width) * image.height * image.planes);
    // The means of float values are summed in float 64 rows at a time:
    // exact for integers, within a few float steps of the largest value else.
    double largest = 0;
    for (double value : expected) largest = std::isnan(value) ? largest : std::max(largest, std::fabs(value));
    for (size_t i = 0; i < expected.size(); ++i) {
      if (std::isnan(expected[i])) {
        ASSERT_TRUE(std::isnan(image.values[i])) << "pixel " << i << ": " << image.values[i];
      } else {
        ASSERT_NEAR(image.values[i], expected[i], 1e-6 * largest) << "pixel " << i;
      }
    }
  }
}

void ExpectSameValues(const BinnedImage& actual, const BinnedImage& expected) {
  ASSERT_EQ(actual.values.size(), expected.values.size());
  for (size_t i = 0; i < actual.values.size(); ++i) {
    // The same float to the bit, or both blank.
    uint32_t a, e;
    std::memcpy(&a, &actual.values[i], 4);
    std::memcpy(&e, &expected.values[i], 4);
    if (!(std::isnan(actual.values[i]) && std::isnan(expected.values[i]))) {
      ASSERT_EQ(a, e) << "pixel " << i << ": " << actual.values[i] << " against " << expected.values[i];
    }
  }
}

TEST(ShellBinnedImage, StoredIntegersGiveTheSameMeansAsTheirFloats) {
  for (const char* name : {"uint8", "int16", "uint16_bzero", "int16_blank", "int16_large", "int16_bottom_up",
                           "mosaic_rggb", "mosaic_gbrg_offsets_bottom_up_odd", "mosaic_tall_uint16", "stars_grey",
                           "stars_mosaic"}) {
    SCOPED_TRACE(name);
    const Binned stored = BinReference(name, false);
    const Binned floats = BinReference(name, true);
    ExpectSameValues(stored.image, floats.image);
  }
}

// Whole-range samples in one tall area: the float sums are emptied every 64
// rows, the stored ones after 32768.
TEST(ShellBinnedImage, StoredIntegersOfTheWholeRangeInOneTallArea) {
  std::mt19937 random(7);
  struct Row {
    const char* name;
    int bitpix;
    std::vector<std::string> cards;
  } rows[] = {{"16-bit", 16, {}},
              {"16-bit unsigned with a blank", 16, {fitstest::Card("BZERO", "32768"), fitstest::Card("BLANK", "-32768")}},
              {"8-bit with a blank", 8, {fitstest::Card("BLANK", "255"), fitstest::Card("BZERO", "-100")}}};
  const uint32_t width = 11, height = 33000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<int> samples(size_t(width) * height);
    for (int& sample : samples) sample = static_cast<int>(random() % (row.bitpix == 8 ? 256 : 65536));
    std::vector<std::string> cards = fitstest::ImageCards(row.bitpix, width, height);
    cards.insert(cards.end(), row.cards.begin(), row.cards.end());
    const std::string data = row.bitpix == 8 ? fitstest::Samples8(samples) : fitstest::Samples16(samples);
    shelltest::RecordingSource source(shelltest::Bytes(fitstest::File(cards, data)));
    FitsImageInfo info;
    std::string reason;
    ASSERT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
    std::unique_ptr<ImageRows> rows = OpenImageRows(source, info);
    ForwardedRows forwarded(*rows);
    BinnedImage stored, floats;
    const PictureSize size = {3, 1};
    ASSERT_TRUE(BinImage(*rows, info, size, &stored, &reason)) << reason;
    ASSERT_TRUE(BinImage(forwarded, info, size, &floats, &reason)) << reason;
    ExpectSameValues(stored, floats);
  }
}

// 2048 x 2048 16-bit samples of the same value.
std::vector<uint8_t> Flat16(uint32_t side) {
  return shelltest::Bytes(fitstest::File(fitstest::ImageCards(16, side, side), std::string(size_t(side) * side * 2, 1)));
}

TEST(ShellBinnedImage, ReadsEveryRowOnceInBandsOfAFewRows) {
  const uint32_t side = 2048;
  struct Row {
    const char* name;
    bool forwarded;
    uint32_t bandRows;
  } rows[] = {{"16-bit, summed as stored: 2 MiB of samples a band", false, 512},
              {"through the floats: 2 MiB of floats a band", true, 256}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    shelltest::RecordingSource source(Flat16(side));
    FitsImageInfo info;
    std::string reason;
    ASSERT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
    source.calls.clear();
    std::unique_ptr<ImageRows> rows = OpenImageRows(source, info);
    ForwardedRows forwarded(*rows);
    BinnedImage image;
    ASSERT_TRUE(BinImage(row.forwarded ? forwarded : *rows, info, {256, 256}, &image, &reason)) << reason;
    ASSERT_EQ(source.calls.size(), side / row.bandRows);
    for (size_t i = 0; i < source.calls.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(source.calls[i].offset, info.dataOffset + i * row.bandRows * side * 2);
      EXPECT_EQ(source.calls[i].size, size_t(row.bandRows) * side * 2);
    }
    EXPECT_EQ(image.values[0], 257.0f);
  }
}

TEST(ShellBinnedImage, FailingReadsAreReported) {
  // Four bands of stored samples: the reads fail from the first or the third.
  const uint32_t side = 2048;
  for (size_t failFrom : {0, 2}) {
    SCOPED_TRACE(failFrom);
    shelltest::RecordingSource reading(Flat16(side));
    FitsImageInfo info;
    std::string reason;
    ASSERT_TRUE(ReadImageInfo(reading, &info, &reason)) << reason;
    shelltest::RecordingSource source(Flat16(side), failFrom);
    BinnedImage image;
    EXPECT_FALSE(BinImage(*OpenImageRows(source, info), info, {64, 64}, &image, &reason));
    EXPECT_EQ(reason, "The image data could not be read.");
    EXPECT_EQ(source.calls.size(), failFrom + 1);
  }
}

// A picture of one-row tiles whose areas are nine rows tall reads every other
// data row: its values are numpy's area means of the image whose odd data
// rows are replaced by the even row before them, for rows stored top-down
// and bottom-up. What that drops of a star (Gaussian, sigma 1.1 pixels, no
// noise) is a small part of its light: the light above the sky in the 3 x 3
// picture pixels around it within 1 % of that of the means of every row.
TEST(ShellBinnedImage, OneRowTilesReadEveryOtherRowAndKeepTheStars) {
  for (const std::string name : {"stars_rows", "stars_rows_bottom_up"}) {
    SCOPED_TRACE(name);
    shelltest::RecordingSource source(shelltest::ReadBytes(shelltest::ReferencePath(name + ".fits.fz")));
    FitsImageInfo info;
    std::string reason;
    ASSERT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
    ASSERT_TRUE(info.tiled);
    const PictureSize size = PictureSizeFor(info.width, info.height, 128);
    BinnedImage image;
    ASSERT_TRUE(BinImage(*OpenImageRows(source, info), info, size, &image, &reason)) << reason;
    const std::vector<double> even = shelltest::ReadDoubles(name, ".even.f64");
    const std::vector<double> every = shelltest::ReadDoubles(name);
    ASSERT_EQ(image.values.size(), even.size());
    for (size_t i = 0; i < even.size(); ++i) ASSERT_NEAR(image.values[i], even[i], 1e-3) << "pixel " << i;

    const std::vector<shelltest::Star> stars = shelltest::ReadStars(name);
    ASSERT_EQ(stars.size(), 60u);
    for (const shelltest::Star& star : stars) {
      const uint32_t x = AreaHolding(static_cast<uint32_t>(star.x), size.width, info.width);
      const uint32_t y = AreaHolding(static_cast<uint32_t>(star.y), size.height, info.height);
      // Each pixel's excess times its area's size: the light it holds.
      double read = 0, whole = 0;
      for (uint32_t row = std::max(y, 1u) - 1; row <= std::min(y + 1, size.height - 1); ++row) {
        for (uint32_t column = std::max(x, 1u) - 1; column <= std::min(x + 1, size.width - 1); ++column) {
          const double area =
              double(AreaStart(row + 1, size.height, info.height) - AreaStart(row, size.height, info.height)) *
              (AreaStart(column + 1, size.width, info.width) - AreaStart(column, size.width, info.width));
          read += (image.values[size_t(row) * size.width + column] - 1000) * area;
          whole += (every[size_t(row) * size.width + column] - 1000) * area;
        }
      }
      EXPECT_NEAR(read, whole, 0.01 * whole) << "star at " << star.x << ", " << star.y << " of peak " << star.peak;
    }
  }
}

}  // namespace
