// The thumbnail decoder's samples, display limits and pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "fits_builder.h"
#include "thumbnail_decode.h"

using namespace fitstest;
using namespace thumbtest;

namespace {

// Checks the decoder from samples to pixels: the values DecodeSamples gives for each BITPIX and
// scaling, the guards that zero a suspicious sample, what a short data unit reads as, the
// statistics, ChooseDisplayLimits, MapValue, the final blue-green-red picture, ImageViewArgument
// and the order of PrepareThumbnail's callbacks. Most cases build a file and run it through
// DecodeBytes, which also exposes the decoded values. Limits and mapping are called directly with
// hand-made headers and statistics, so each branch can be hit with exact numbers.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A one-row image of `count` samples with the extra cards; `data` is taken
// as it is, so that a short data unit ends the file.
std::string Row(int bitpix, int count, const std::string& data, std::vector<std::string> extra = {}) {
  // ImageCards gives the row its BITPIX, width `count` and height 1; the extra cards go after
  // them.
  std::vector<std::string> cards = ImageCards(bitpix, count, 1);
  cards.insert(cards.end(), extra.begin(), extra.end());
  return Header(cards) + data;
}

struct SampleCase {
  const char* name;
  std::string file;
  std::vector<double> expected;
};

// Takes the array by reference so that N, the number of cases, is deduced.
template <size_t N>
void ExpectDecodedValues(const SampleCase (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = DecodeBytes(c.file);
    // An ASSERT here returns from the whole helper, so later cases are skipped once one fails.
    ASSERT_EQ(int(d.failure), int(ThumbnailFailure::None));
    ASSERT_EQ(d.values.size(), c.expected.size());
    for (size_t i = 0; i < d.values.size(); ++i) {
      // A NaN blank is expected as a NaN.
      const bool same = std::isnan(c.expected[i]) ? std::isnan(d.values[i]) : d.values[i] == c.expected[i];
      EXPECT_TRUE(same) << "sample " << i << ": " << d.values[i] << ", expected " << c.expected[i];
    }
  }
}

TEST(ThumbnailSamples, ValuesByKind) {
  const std::string bzero32768 = Card("BZERO", "32768");
  // Traced: with BZERO 32768, word 0xFFFF is -1 and becomes 32767, and 0 becomes 32768; 10 and -4
  // scaled by 2 plus 100 give 120 and 92. 40000 after a largest value of 1001 is zeroed, while
  // 33767 is kept. After 5, the 32-bit all-ones word is zeroed, and with floats 2e9 after 3e9
  // becomes 0. 2 x 1e308 + 1e308 overflows to infinity and stays a blank.
  const SampleCase cases[] = {
      {"8 bits ignore BSCALE and BZERO", Row(8, 3, Samples8({200, 0, 255}), {Card("BSCALE", "2"), Card("BZERO", "10")}), {200, 0, 255}},
      {"16 bits without BZERO are unsigned", Row(16, 2, Samples16({0xFFFF, 0x8000})), {65535, 32768}},
      {"16 bits with BZERO 32768 are signed", Row(16, 3, Samples16({0xFFFF, 0x8000, 0}), {bzero32768}), {32767, 0, 32768}},
      {"16 bits scaled", Row(16, 2, Samples16({10, -4}), {Card("BSCALE", "2"), Card("BZERO", "100")}), {120, 92}},
      {"16 bits: far above the largest so far becomes 0", Row(16, 5, Samples16({1000, 1001, 999, 40000, 33767})), {1000, 1001, 999, 0, 33767}},
      {"16 bits: the first sample is always kept", Row(16, 2, Samples16({65000, 100})), {65000, 100}},
      {"32 bits without BZERO are unsigned", Row(32, 2, Samples32({5, 0x80000000})), {5, 2147483648.0}},
      {"32 bits: a sum reaching 2^32 - 1 becomes 0", Row(32, 3, Samples32({5, 0xFFFFFFFF, 4294967289})), {5, 0, 4294967289.0}},
      {"32 bits: all ones first is kept", Row(32, 1, Samples32({0xFFFFFFFF})), {4294967295.0}},
      {"32 bits with BZERO are signed", Row(32, 1, Samples32({-3}), {Card("BZERO", "1")}), {-2}},
      {"floating point", Row(-32, 2, SamplesFloat({1.0f, -2.5f})), {1.0, -2.5}},
      {"floating point scaled", Row(-32, 1, SamplesFloat({1.0f}), {Card("BSCALE", "3"), Card("BZERO", "10")}), {13}},
      {"floating point blanks stay blank", Row(-32, 4, SamplesFloat({NAN, 5.0f, INFINITY, -INFINITY})), {kNaN, 5, kInf, -kInf}},
      {"floating point guard", Row(-32, 2, SamplesFloat({3e9f, 2e9f})), {3e9, 0}},
      {"16 bits overflowing to infinity are blanks", Row(16, 1, Samples16({2}), {Card("BSCALE", "1e308"), Card("BZERO", "1e308")}), {kInf}},
  };
  ExpectDecodedValues(cases);
}

TEST(ThumbnailSamples, GuardsSkipBlanks) {
  // With BSCALE and BZERO 1e308, the signed 16-bit words -1, 0 and 1 scale to
  // 0, 1e308 and infinity.
  const std::vector<std::string> huge = {Card("BSCALE", "1e308"), Card("BZERO", "1e308")};
  // First row: 1 scales to infinity, a blank, so 0, which gives 1e308, is the first value kept,
  // and -1 gives 0. Second row: -1 gives 0 first, 1 gives infinity and is left as it is, and 0's
  // 1e308 is then zeroed as far above 0.
  const SampleCase cases[] = {
      {"16 bits: the first sample that is not blank is kept", Row(16, 3, Samples16({1, 0, -1}), huge),
       {kInf, 1e308, 0}},
      {"16 bits: a blank after the first sample is not turned into 0", Row(16, 3, Samples16({-1, 1, 0}), huge),
       {0, kInf, 0}},
      {"floating point: a blank first leaves the guard to the next sample", Row(-32, 3, SamplesFloat({NAN, 3e9f, 2e9f})),
       {kNaN, 3e9, 0}},
      {"floating point: blanks beyond the guard stay blank", Row(-32, 3, SamplesFloat({3e9f, NAN, INFINITY})),
       {3e9, kNaN, kInf}},
  };
  ExpectDecodedValues(cases);
}

TEST(ThumbnailSamples, TruncatedDataReadsWithAllBitsSet) {
  const std::string bzero32768 = Card("BZERO", "32768");
  // Missing bytes read as all ones: 255 for 8 bits, 65535 for 16 bits, which the guard then zeroes
  // after 2000. A sample cut in half reads as all ones too, not from its one byte: 0xFFFF with
  // BZERO 32768 gives 32767. All ones as a float is a NaN.
  const SampleCase cases[] = {
      {"8 bits", Row(8, 4, Samples8({7, 9})), {7, 9, 255, 255}},
      {"8 bits, no data unit at all", Row(8, 2, ""), {255, 255}},
      {"16 bits without BZERO: 65535, then the guard", Row(16, 4, Samples16({1000, 2000})), {1000, 2000, 0, 0}},
      {"16 bits, a sample cut in half", Row(16, 2, Samples16({0x8000}) + "\x12", {bzero32768}), {0, 32767}},
      {"32 bits unsigned: the guard", Row(32, 2, Samples32({5}) + "\x01\x02"), {5, 0}},
      {"32 bits, first sample missing", Row(32, 1, ""), {4294967295.0}},
      {"floating point: all ones is a NaN, a blank", Row(-32, 2, SamplesFloat({4.0f})), {4, kNaN}},
  };
  ExpectDecodedValues(cases);
}

TEST(ThumbnailSamples, StatisticsOverAllPlanes) {
  // Three 2 x 1 planes: minimum 10 and maximum 60 come from different planes, and the sum 210
  // covers all six samples.
  Decoded d = DecodeBytes(File(ImageCards(8, 2, 1, 3), Samples8({10, 60, 20, 30, 40, 50})));
  EXPECT_EQ(d.statistics.minimum, 10);
  EXPECT_EQ(d.statistics.maximum, 60);
  EXPECT_EQ(d.statistics.sum, 210);
}

// The values the statistics hold before any sample is read; for 64 bits and for no BITPIX the
// maximum starts at 0.
TEST(ThumbnailSamples, StartingStatistics) {
  struct Row {
    int32_t bits;
    double minimum, maximum;
  } rows[] = {{8, 65535, -65535}, {16, 4294967295.0, -4294967295.0}, {32, 4294967295.0, -4294967295.0},
              {64, 4294967295.0, 0}, {0, 4294967295.0, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bits);
    SampleStatistics s = StartingStatistics(row.bits);
    EXPECT_EQ(s.minimum, row.minimum);
    EXPECT_EQ(s.maximum, row.maximum);
    EXPECT_EQ(s.sum, 0);
  }
}

// Step is the range over 256: 20 / 256 = 0.078125 for 10..30. In the row "at or below the mean",
// mean 110 / 3 is 36.67 and white 30 falls below it, so the levels are dropped; upper becomes mean
// / 0.15 = 244.44 and the step 244.44 / 256. White 500 above upper gives the data range 0..100, as
// FITSPLUG does. Equal samples give a step of 1.
TEST(ThumbnailLimits, OrderOfOperations) {
  struct Row {
    const char* name;
    int32_t bits, width;
    bool colour;
    double black, white;
    bool plugIn;
    SampleStatistics statistics;
    DisplayLimits expected;
  } rows[] = {
      {"three planes share the limits", 8, 1, true, 0, 0, false, {10, 30, 60}, {10, 30, 0.078125}},
      {"white level above the mean and below upper", 8, 3, false, 20, 80, false, {0, 100, 110}, {20, 80, 0.234375}},
      {"white level at or below the mean: both stay", 8, 3, false, 20, 30, false, {0, 100, 110},
       {0, 244.44444444444443, 0.954861111111111}},
      {"white level above upper: clamped to the data", 8, 3, false, 20, 500, false, {0, 100, 110}, {0, 100, 0.390625}},
      {"FITSPLUG takes the data range", 8, 3, false, 20, 80, true, {0, 100, 110}, {0, 100, 0.390625}},
      {"mean 0: half the range instead", 16, 2, false, 0, 0, false, {-10, 10, 0}, {-10, 10, 0.078125}},
      {"equal samples: a step of 1", 8, 4, false, 0, 0, false, {5, 5, 20}, {0, 0, 1}},
      {"no samples with FITSPLUG: upper below lower", 64, 1, false, 0, 0, true, {4294967295.0, 0, 0},
       {4294967295.0, 2147483647.5, -8388607.998046875}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ThumbnailHeader h;
    // Only these fields are set; the rest keep ThumbnailHeader's defaults.
    std::tie(h.bitsPerSample, h.width, h.colour, h.black, h.white, h.plugIn) =
        std::make_tuple(row.bits, row.width, row.colour, row.black, row.white, row.plugIn);
    DisplayLimits limits = ChooseDisplayLimits(h, row.statistics);
    EXPECT_DOUBLE_EQ(limits.lower, row.expected.lower);
    EXPECT_DOUBLE_EQ(limits.upper, row.expected.upper);
    EXPECT_DOUBLE_EQ(limits.step, row.expected.step);
  }
}

TEST(ThumbnailLimits, AllZeroSamplesGiveNoLimits) {
  // Mean and half range are 0: the mean becomes half of the sample type's
  // top, and 0 / 0 leaves the limits undefined; the picture is black.
  ThumbnailHeader h;
  h.bitsPerSample = 16;
  DisplayLimits limits = ChooseDisplayLimits(h, {0, 0, 0});
  EXPECT_TRUE(std::isnan(limits.step)) << limits.step;
}

// The index is (v - minimum) / step, truncated and clamped to 0..255: 10 / 0.078125 gives 128,
// 265.5 gives 255, and 264.99 gives 254, so there is no rounding. A NaN value or step gives 0, and
// (1 - 2) / -1 gives 1.
TEST(ThumbnailPixels, MapValue) {
  struct Row {
    double v, minimum, step;
    int expected;
  } rows[] = {{10, 10, 1, 0},     {20, 10, 0.078125, 128}, {30, 10, 0.078125, 255}, {5, 10, 1, 0},
              {265.5, 10, 1, 255}, {264.99, 10, 1, 254},   {kNaN, 0, 1, 0},         {1, 0, kNaN, 0},
              {1, 2, -1, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.v << " from " << row.minimum << " by " << row.step);
    EXPECT_EQ(MapValue(row.v, row.minimum, row.step), row.expected);
  }
}

// ASSERT stops at the first wrong pixel instead of reporting every pixel of the picture.
void ExpectEveryPixel(const Decoded& d, Bgr expected) {
  for (int r = 0; r < d.header.height; ++r) {
    for (int c = 0; c < d.header.width; ++c) {
      Bgr p = PixelAt(d, r, c);
      ASSERT_EQ(p.blue, expected.blue) << "row " << r << " column " << c;
      ASSERT_EQ(p.green, expected.green) << "row " << r << " column " << c;
      ASSERT_EQ(p.red, expected.red) << "row " << r << " column " << c;
      ASSERT_EQ(p.reserved, expected.reserved) << "row " << r << " column " << c;
    }
  }
}

TEST(ThumbnailPixels, ThreeConstantPlanes) {
  std::vector<int> planes;
  // Three 3 x 2 planes, constant at 10, 20 and 30 in turn.
  for (int value : {10, 20, 30}) planes.insert(planes.end(), 6, value);
  Decoded d = DecodeBytes(File(ImageCards(8, 3, 2, 3), Samples8(planes)));
  // Limits 10..30 map 10, 20 and 30 to 0, 128 and 255, and the first plane lands in red, so the
  // picture is red 0, green 128, blue 255.
  ExpectEveryPixel(d, {255, 128, 0, 0});
}

// Each case leaves no usable range and gives an all-black picture; for BITPIX 64 and for no BITPIX
// the statistics stay at their starting values, so no sample was counted.
TEST(ThumbnailPixels, BlackPictures) {
  struct Case {
    const char* name;
    std::string file;
    double minimum, maximum;
  } cases[] = {
      {"8 bits, all samples equal", File(ImageCards(8, 3, 2), Samples8({9, 9, 9, 9, 9, 9})), 9, 9},
      {"16 bits, all samples 0", File(ImageCards(16, 3, 2), Samples16({0, 0, 0, 0, 0, 0})), 0, 0},
      {"BITPIX 64", File(ImageCards(64, 3, 2), std::string(48, '\x40')), 4294967295.0, 0},
      {"BITPIX 64 with FITSPLUG", Row(64, 6, std::string(48, '\x40'), {RawCard("FITSPLUG")}), 4294967295.0, 0},
      {"no BITPIX", File({Card("NAXIS1", "3"), Card("NAXIS2", "2")}, std::string(6, '\x40')), 4294967295.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = DecodeBytes(c.file);
    ASSERT_EQ(int(d.failure), int(ThumbnailFailure::None));
    EXPECT_EQ(d.statistics.minimum, c.minimum);
    EXPECT_EQ(d.statistics.maximum, c.maximum);
    ExpectEveryPixel(d, {0, 0, 0, 0});
  }
}

TEST(ThumbnailPixels, FirstRowOfTheFileAtTheTop) {
  Decoded d = DecodeBytes(File(ImageCards(8, 2, 2), Samples8({0, 0, 255, 255})));
  // Bottom-up memory: the file's second row comes first.
  EXPECT_EQ(d.pixels[0], 255);
  EXPECT_EQ(PixelAt(d, 0, 0).green, 0);
  EXPECT_EQ(PixelAt(d, 1, 1).green, 255);
}

TEST(ThumbnailPixels, GreyRampAcrossColumns) {
  // Values 0..255: limits 0 and 255, step 255/256.
  std::vector<int> ramp;
  for (int v = 0; v < 256; ++v) ramp.push_back(v);
  Decoded d = DecodeBytes(File(ImageCards(8, 256, 1), Samples8(ramp)));
  for (int c = 0; c < 256; ++c) {
    Bgr p = PixelAt(d, 0, c);
    // Traced: column 128 gives 128 x 256 / 255 = 128.5, which truncates to 128; column 255 gives
    // 256 and is clamped to 255.
    const int expected = c == 255 ? 255 : int(c * 256.0 / 255.0);
    ASSERT_EQ(p.blue, expected) << "column " << c;
    ASSERT_EQ(p.green, expected) << "column " << c;
    ASSERT_EQ(p.red, expected) << "column " << c;
    ASSERT_EQ(p.reserved, 0) << "column " << c;
  }
}

// The fourth field counts blanks. A NaN or an infinity is left out of the minimum, maximum and
// sum, so the infinities case gives 5..7 and sum 12.
TEST(ThumbnailSamples, BlanksStayOutOfTheStatistics) {
  struct Case {
    const char* name;
    std::string file;
    SampleStatistics expected;
  } cases[] = {
      {"NaN first", File(ImageCards(-32, 4, 1), SamplesFloat({NAN, 100.0f, 200.0f, 300.0f})), {100, 300, 600, 1}},
      {"infinities", File(ImageCards(-32, 4, 1), SamplesFloat({-INFINITY, 7.0f, INFINITY, 5.0f})), {5, 7, 12, 2}},
      {"every sample blank: an all-zero image", File(ImageCards(-32, 3, 1), SamplesFloat({NAN, INFINITY, NAN})),
       {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = DecodeBytes(c.file);
    ASSERT_EQ(int(d.failure), int(ThumbnailFailure::None));
    EXPECT_EQ(d.statistics.minimum, c.expected.minimum);
    EXPECT_EQ(d.statistics.maximum, c.expected.maximum);
    EXPECT_EQ(d.statistics.sum, c.expected.sum);
    EXPECT_EQ(d.statistics.blanks, c.expected.blanks);
  }
}

TEST(ThumbnailLimits, TheMeanDividesByTheSamplesThatAreNotBlank) {
  // Three samples, one of them blank; minimum 0, maximum 1000, sum 100 over
  // the two finite ones: mean 50 and upper = 1000 / ((1000 / 50) x 0.15) =
  // 333.3, below the maximum, so it stays. Dividing by all three would give
  // mean 33.3 and upper 222.2.
  ThumbnailHeader h;
  h.bitsPerSample = 32;
  h.width = 3;
  // The fourth field, 1, is the count of blank samples.
  DisplayLimits limits = ChooseDisplayLimits(h, {0, 1000, 100, 1});
  EXPECT_NEAR(limits.upper, 333.3333333, 1e-6);
  EXPECT_EQ(limits.lower, 0);
}

TEST(ThumbnailPixels, BlanksAreBlack) {
  // Levels 100-300, step 0.78125: 200 maps to 128, 300 to 255.
  Decoded grey = DecodeBytes(File(ImageCards(-32, 5, 1), SamplesFloat({NAN, 100.0f, 200.0f, 300.0f, INFINITY})));
  const struct {
    int column;
    int grey;
  } rows[] = {{0, 0}, {1, 0}, {2, 128}, {3, 255}, {4, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.column);
    Bgr p = PixelAt(grey, 0, row.column);
    EXPECT_EQ(std::make_tuple(p.blue, p.green, p.red, p.reserved),
              std::make_tuple(row.grey, row.grey, row.grey, 0));
  }
  // Colour: a blank in the green plane darkens only the green channel. The
  // planes hold 10, 20 and 30 (levels 10-30, step 0.078125); the blank is
  // left out, so the limits stay those of the constant planes.
  Decoded colour = DecodeBytes(
      File(ImageCards(-32, 2, 1, 3), SamplesFloat({10.0f, 10.0f, 20.0f, NAN, 30.0f, 30.0f})));
  // Column 0 holds 10, 20 and 30 in the three planes; column 1 has a NaN in the green plane.
  Bgr kept = PixelAt(colour, 0, 0), blank = PixelAt(colour, 0, 1);
  EXPECT_EQ(kept.red, 0);
  EXPECT_EQ(kept.green, 128);
  EXPECT_EQ(kept.blue, 255);
  EXPECT_EQ(std::make_tuple(blank.red, blank.green, blank.blue, blank.reserved),
            std::make_tuple(0, 0, 255, 0));
}

// The value is truncated toward zero and its low 32 bits are kept as a signed number: 4294967295
// gives -1, -4294967295 gives 1, 2^31 gives INT32_MIN and 2^32 + 7 gives 7. Values too large for
// that, and NaN, give 0.
TEST(ImageViewArgument, LowHalfOfTheTruncatedValue) {
  struct Row {
    double v;
    int32_t expected;
  } rows[] = {{4294967295.0, -1}, {0, 0},       {255.9, 255},     {-1.5, -1},          {-4294967295.0, 1},
              {2147483648.0, INT32_MIN}, {4294967296.0 + 7, 7}, {1e300, 0}, {-1e300, 0}, {kNaN, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.v);
    EXPECT_EQ(ImageViewArgument(row.v), row.expected);
  }
}

// The caller learns when the statistics are done and no pixel is written
// yet: once, on every path (integer blocks, values one by one, no reader),
// with the picture memory still as it was given.
TEST(PrepareThumbnail, BeforePixelsComesOnceBetweenStatisticsAndPixels) {
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"16 bits, integer values", File(ImageCards(16, 3, 2), Samples16({1, 2, 3, 400, 5, 6}))},
      {"32-bit floats", File(ImageCards(-32, 2, 2), SamplesFloat({1.5f, -2.0f, 7.25f, 0.0f}))},
      {"64 bits, no reader", File(ImageCards(64, 2, 1), std::string(16, '\x01'))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> picture;
    int calls = 0;
    bool untouched = false;
    // The first callback supplies picture memory filled with 0xAA; the second runs between the
    // statistics and the pixels.
    const PreparedThumbnail t = PrepareThumbnail(
        reinterpret_cast<const uint8_t*>(row.bytes.data()), row.bytes.size(),
        [&](int32_t width, int32_t height) {
          picture.assign(size_t(width) * size_t(height) * 4, 0xAA);
          return picture.data();
        },
        [&] {
          ++calls;
          // Checked at the moment of the call, so any pixel written before it would show here.
          untouched = std::all_of(picture.begin(), picture.end(), [](uint8_t b) { return b == 0xAA; });
        });
    ASSERT_EQ(int(t.failure), int(ThumbnailFailure::None));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(untouched);
    // No 0xAA byte is left, so the decoder wrote every byte, including the fourth byte of each
    // pixel.
    EXPECT_EQ(std::count(picture.begin(), picture.end(), uint8_t{0xAA}), 0) << "every byte written afterwards";
  }
}

}  // namespace
