// The picture's size, the sampled rows and columns, and the sampled values
// against astropy's values at the same positions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fits_builder.h"
#include "sampled_image.h"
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

TEST(ShellPictureSize, SampledIndexIsUnderThePixelCentre) {
  struct Row {
    uint32_t index, pictureExtent, imageExtent, expected;
  } rows[] = {{0, 16, 4096, 128}, {15, 16, 4096, 3968}, {0, 1, 10, 5}, {2, 4, 10, 6},
              {0, 10, 10, 0},     {9, 10, 10, 9},       {0, 3, 2, 0},  {2, 3, 2, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.index << " of " << row.pictureExtent << " over " << row.imageExtent);
    EXPECT_EQ(SampledIndex(row.index, row.pictureExtent, row.imageExtent), row.expected);
  }
}

const char* const kSampledCases[] = {
    "uint8",       "int16",      "int32",         "int64",       "float32",         "float64",
    "uint16_bzero", "uint32_bzero", "int16_scaled", "int16_blank", "float32_nan",     "rgb_uint16",
    "cube4_float32", "spectrum_1d", "int16_large", "extension_image", "table_then_image"};

TEST(ShellSampledImage, ValuesMatchAstropyAtTheSampledPositions) {
  for (const char* name : kSampledCases) {
    SCOPED_TRACE(name);
    std::map<std::string, std::string> facts = shelltest::ReadFacts(name);
    std::vector<double> expected = shelltest::ReadDoubles(name);
    ASSERT_FALSE(expected.empty());
    shelltest::RecordingSource source(shelltest::ReadBytes(shelltest::ReferencePath(std::string(name) + ".fits")));
    FitsImageInfo info;
    std::string reason;
    ASSERT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
    PictureSize size = PictureSizeFor(info.width, info.height, std::stoul(facts["long_side"]));
    EXPECT_EQ(std::to_string(size.width) + " " + std::to_string(size.height), facts["picture"]);

    SampledImage sampled;
    ASSERT_TRUE(SampleImage(source, info, size, &sampled, &reason)) << reason;
    EXPECT_EQ(sampled.width, size.width);
    EXPECT_EQ(sampled.height, size.height);
    EXPECT_EQ(std::to_string(sampled.planes), facts["planes"]);
    ASSERT_EQ(sampled.values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      if (std::isnan(expected[i])) {
        EXPECT_TRUE(std::isnan(sampled.values[i])) << "sample " << i << ": " << sampled.values[i];
      } else {
        // Float precision: astropy may scale in float32, the reader in double.
        EXPECT_NEAR(sampled.values[i], expected[i], 1e-6 * std::fabs(expected[i]) + 1e-30) << "sample " << i;
      }
    }
  }
}

TEST(ShellSampledImage, ReadsOnlySampledRowsEachInOneCall) {
  // 2048 x 2048 16-bit samples, the row number in every sample of a row.
  const uint32_t side = 2048;
  std::string data;
  data.reserve(size_t(side) * side * 2);
  for (uint32_t row = 0; row < side; ++row) {
    for (uint32_t column = 0; column < side; ++column) fitstest::PutBigEndian(data, row, 2);
  }
  std::vector<std::string> cards = fitstest::ImageCards(16, side, side);
  shelltest::RecordingSource source(shelltest::Bytes(fitstest::File(cards, data)));
  FitsImageInfo info;
  std::string reason;
  ASSERT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
  source.calls.clear();

  SampledImage sampled;
  ASSERT_TRUE(SampleImage(source, info, PictureSizeFor(side, side, 256), &sampled, &reason)) << reason;
  ASSERT_EQ(source.calls.size(), 256u);
  for (uint32_t y = 0; y < 256; ++y) {
    SCOPED_TRACE(y);
    // Row 8y + 4 from its column 4 to its column 2044.
    uint64_t row = 8 * y + 4;
    EXPECT_EQ(source.calls[y].offset, info.dataOffset + (row * side + 4) * 2);
    EXPECT_EQ(source.calls[y].size, (2044u - 4 + 1) * 2);
    EXPECT_EQ(sampled.values[y * 256], row);
    EXPECT_EQ(sampled.values[y * 256 + 255], row);
  }
}

TEST(ShellSampledImage, ColourPlanesAreReadPlaneAfterPlane) {
  // 4 x 2 pixels in three 8-bit planes: plane p, row r, column c holds 100p + 10r + c.
  std::vector<int> values;
  for (int plane = 0; plane < 3; ++plane)
    for (int row = 0; row < 2; ++row)
      for (int column = 0; column < 4; ++column) values.push_back(100 * plane + 10 * row + column);
  std::vector<std::string> cards = fitstest::ImageCards(8, 4, 2, 3);
  shelltest::RecordingSource source(shelltest::Bytes(fitstest::File(cards, fitstest::Samples8(values))));
  FitsImageInfo info;
  std::string reason;
  ASSERT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
  SampledImage sampled;
  ASSERT_TRUE(SampleImage(source, info, PictureSizeFor(4, 2, 4), &sampled, &reason)) << reason;
  std::vector<float> expected(values.begin(), values.end());
  EXPECT_EQ(sampled.values, expected);
}

// Integer samples whose scaling can leave the float range keep the checks
// per sample: beyond it the largest float, the rest as scaled.
TEST(ShellSampledImage, ScaledIntegersAtTheEdgeOfTheFloatRange) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  struct Row {
    const char* name;
    int bitpix;
    const char* bscale;
    std::vector<int> stored;
    std::vector<float> expected;
  } rows[] = {
      {"16-bit, all in range", 16, "1.0E30", {-32768, -1, 0, 1, 32767},
       {-3.2768e34f, -1e30f, 0, 1e30f, 3.2767e34f}},
      {"16-bit, the ends beyond", 16, "1.0E35", {-32768, -3402, 0, 3402, 3403, 32767},
       {-kLargest, -3.402e38f, 0, 3.402e38f, kLargest, kLargest}},
      {"8-bit, the top beyond", 8, "1.5E36", {0, 1, 226, 227, 255}, {0, 1.5e36f, 3.39e38f, kLargest, kLargest}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int width = static_cast<int>(row.stored.size());
    std::vector<std::string> cards = fitstest::ImageCards(row.bitpix, width, 1);
    cards.push_back(fitstest::Card("BSCALE", row.bscale));
    const std::string data = row.bitpix == 8 ? fitstest::Samples8(row.stored) : fitstest::Samples16(row.stored);
    shelltest::RecordingSource source(shelltest::Bytes(fitstest::File(cards, data)));
    FitsImageInfo info;
    std::string reason;
    ASSERT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
    SampledImage sampled;
    ASSERT_TRUE(SampleImage(source, info, PictureSizeFor(width, 1, width), &sampled, &reason)) << reason;
    ASSERT_EQ(sampled.values.size(), row.expected.size());
    for (size_t i = 0; i < row.expected.size(); ++i) {
      // The largest float exactly: infinity is only one step of the bits away.
      if (std::fabs(row.expected[i]) == kLargest) {
        EXPECT_EQ(sampled.values[i], row.expected[i]) << "sample " << i;
      } else {
        EXPECT_FLOAT_EQ(sampled.values[i], row.expected[i]) << "sample " << i;
      }
    }
  }
}

TEST(ShellSampledImage, FailingReadIsReported) {
  std::vector<std::string> cards = fitstest::ImageCards(16, 3, 2);
  std::vector<uint8_t> bytes = shelltest::Bytes(fitstest::File(cards, std::string(12, '\0')));
  FitsImageInfo info;
  std::string reason;
  shelltest::RecordingSource reading(bytes);
  ASSERT_TRUE(ReadImageInfo(reading, &info, &reason)) << reason;
  shelltest::RecordingSource failing(bytes, 0);
  SampledImage sampled;
  EXPECT_FALSE(SampleImage(failing, info, PictureSizeFor(3, 2, 3), &sampled, &reason));
  EXPECT_EQ(reason, "The image data could not be read.");
}

}  // namespace
