// The automatic stretch: statistics against numpy's over the same pictures,
// the midtone curve and where the stretch puts the background and limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "binned_picture.h"
#include "shell_reference.h"
#include "stretch.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(ShellStretch, MidtoneTransferCurve) {
  struct Row {
    double midtone, x, expected;
  } rows[] = {{0.5, 0.3, 0.3},  {0.25, 0.25, 0.5}, {0.1, 0.1, 0.5}, {0.1, 0.5, 0.9},  {0.25, 0.5, 0.75},
              {0.2, 0.0, 0.0},  {0.2, 1.0, 1.0},   {0.2, -1, 0.0},  {0.2, 2.0, 1.0},  {0.2, std::nan(""), 0.0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "midtone " << row.midtone << ", x " << row.x);
    EXPECT_NEAR(MidtoneTransfer(row.midtone, row.x), row.expected, 1e-12);
  }
}

TEST(ShellStretch, StatisticsOfHandRows) {
  struct Row {
    const char* name;
    std::vector<float> values;
    size_t count;
    double minimum, maximum, median, mad;
  } rows[] = {{"odd count", {3, 1, 2}, 3, 1, 3, 2, 1},
              {"even count", {4, 1, 3, 2}, 4, 1, 4, 2.5, 1},
              {"blanks left out", {kNaN, 5, kNaN, 1, kInfinity, -kInfinity}, 2, 1, 5, 3, 2},
              {"one value", {7}, 1, 7, 7, 7, 0},
              {"all blank", {kNaN, kNaN}, 0, 0, 0, 0, 0},
              {"none", {}, 0, 0, 0, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PlaneStatistics s = StatisticsOf(row.values.data(), row.values.size());
    EXPECT_EQ(std::make_tuple(s.count, s.minimum, s.maximum, s.median, s.mad),
              std::make_tuple(row.count, row.minimum, row.maximum, row.median, row.mad));
  }
}

TEST(ShellStretch, ManyValuesAreSubsampledEvenly) {
  // 3 x 32768 values i % 1024: every third of them is 32 of each of 0..1023.
  std::vector<float> values(3 * 32768);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 1024);
  PlaneStatistics s = StatisticsOf(values.data(), values.size());
  EXPECT_EQ(std::make_tuple(s.count, s.minimum, s.maximum, s.median, s.mad),
            std::make_tuple(32768u, 0, 1023, 511.5, 256));
}

TEST(ShellStretch, StatisticsMatchNumpyOnThePictureValues) {
  for (const char* name : {"uint8", "int16", "int32", "int64", "float32", "float64", "uint16_bzero", "int16_scaled",
                           "int16_blank", "float32_nan", "rgb_uint16", "int16_large", "mosaic_rggb",
                           "mosaic_float_unit", "stars_grey"}) {
    SCOPED_TRACE(name);
    std::vector<shelltest::ExpectedStatistics> expected = shelltest::ReadStatistics(name);
    shelltest::RecordingSource source(shelltest::ReadBytes(shelltest::ReferencePath(std::string(name) + ".fits")));
    FitsImageInfo info;
    std::string reason;
    ASSERT_TRUE(ReadImageInfo(source, &info, &reason)) << reason;
    BinnedImage binned;
    PictureSize size = PictureSizeFor(info.width, info.height, std::stoul(shelltest::ReadFacts(name)["long_side"]));
    ASSERT_TRUE(BinImage(*OpenImageRows(source, info), info, size, &binned, &reason)) << reason;
    ASSERT_EQ(expected.size(), binned.planes);
    const size_t pixels = size_t(binned.width) * binned.height;
    for (uint32_t plane = 0; plane < binned.planes; ++plane) {
      SCOPED_TRACE(plane);
      PlaneStatistics s = StatisticsOf(binned.values.data() + plane * pixels, pixels);
      const shelltest::ExpectedStatistics& e = expected[plane];
      // The picture's means are of float values: within a few float steps
      // of the plane's largest value from numpy's.
      const double tolerance = 1e-6 * std::max(std::fabs(e.minimum), std::fabs(e.maximum));
      EXPECT_EQ(s.count, e.count);
      EXPECT_NEAR(s.minimum, e.minimum, tolerance);
      EXPECT_NEAR(s.maximum, e.maximum, tolerance);
      EXPECT_NEAR(s.median, e.median, tolerance);
      EXPECT_NEAR(s.mad, e.mad, tolerance);
    }
  }
}

// A sky of 100 with a spread of 10 (MAD), and data up to 1000.
PlaneStatistics SkyWithStars() {
  PlaneStatistics s;
  std::tie(s.count, s.minimum, s.maximum, s.median, s.mad) = std::make_tuple(1000, 0, 1000, 100, 10);
  return s;
}

TEST(ShellStretch, BackgroundAtAQuarterBlackBelowTheNoise) {
  const PlaneStatistics s = SkyWithStars();
  Stretch stretch = AutoStretch(s);
  const double sigma = 1.4826 * 10;
  struct Row {
    const char* name;
    float value;
    int expected;
  } rows[] = {{"minimum", 0, 0},
              {"black point", static_cast<float>(100 - 2.8 * sigma), 0},
              {"median", 100, 64},
              {"maximum", 1000, 255},
              {"blank", kNaN, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(StretchedByte(stretch, row.value), row.expected);
  }
  // Brighter values never give darker levels.
  for (float value = 0; value < 1000; value += 0.5f)
    ASSERT_LE(StretchedByte(stretch, value), StretchedByte(stretch, value + 0.5f)) << value;
}

TEST(ShellStretch, DegenerateStatistics) {
  struct Row {
    const char* name;
    size_t count;
    double minimum, maximum, median, mad;
    float value;
    int expected;
  } rows[] = {
      // Every value the same: mid-grey, blanks still black.
      {"flat", 10, 5, 5, 5, 0, 5, 128},
      {"nothing finite", 0, 0, 0, 0, 0, 1, 128},
      // No spread: no black point above the minimum; median at a quarter.
      {"no spread, value at the median", 10, 0, 100, 20, 0, 20, 64},
      {"no spread, minimum", 10, 0, 100, 20, 0, 0, 0},
      // Median at the minimum and no spread: linear.
      {"median at the minimum", 10, 0, 100, 0, 0, 50, 128},
      // A bright background is darkened to a quarter too.
      {"bright background", 10, 0, 100, 80, 0, 80, 64},
      {"median at the maximum", 10, 0, 100, 100, 1, 100, 255},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PlaneStatistics s;
    std::tie(s.count, s.minimum, s.maximum, s.median, s.mad) =
        std::make_tuple(row.count, row.minimum, row.maximum, row.median, row.mad);
    Stretch stretch = AutoStretch(s);
    EXPECT_EQ(StretchedByte(stretch, row.value), row.expected);
    EXPECT_EQ(StretchedByte(stretch, kNaN), 0);
  }
}

// The cache hands out the curve's levels: the hand rows above, then every
// 16-bit value twice in two orders, far more values than it has slots.
TEST(ShellStretch, LevelCacheGivesTheCurvesLevels) {
  const PlaneStatistics s = SkyWithStars();
  const Stretch stretch = AutoStretch(s);
  LevelCache cache(stretch);
  struct Row {
    float value;
    int expected;
  } rows[] = {{0, 0}, {100, 64}, {1000, 255}, {kNaN, 0}, {-kInfinity, 0}, {kInfinity, 255}, {100, 64}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(cache.Level(row.value), row.expected);
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 65536; ++i) {
      const float value = static_cast<float>(pass == 0 ? i : 65535 - i) / 64;
      ASSERT_EQ(cache.Level(value), StretchedByte(stretch, value)) << "pass " << pass << ", value " << value;
    }
  }
  LevelCache flat(AutoStretch(PlaneStatistics()));
  EXPECT_EQ(flat.Level(5), 128);
  EXPECT_EQ(flat.Level(kNaN), 0);
}

}  // namespace
