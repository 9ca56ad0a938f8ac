#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "decode_rule.h"
#include "fits_builder.h"
#include "pixel_decoder.h"

using namespace fitstest;

namespace {

struct Decoded {
  std::vector<double> values;
  double min, max, sum;
  uint32_t count;
};

// Decodes raw big-endian samples of one row with the given header values.
Decoded Decode(int bitpix, const std::string& raw, double bzero = 0, double bscale = 0, int planes = 1) {
  FitsFormat f;
  f.bitpix = f.realbitpix = static_cast<int16_t>(std::abs(bitpix));
  f.isFloat = bitpix < 0;
  f.bytepix = f.realbytepix = static_cast<int16_t>(f.bitpix / 8);
  f.planes = static_cast<uint16_t>(planes);
  f.isRGB = planes == 3;
  int samples = static_cast<int>(raw.size()) / f.realbytepix;
  f.imageSzH = static_cast<uint32_t>(samples / planes);
  std::tie(f.imageSzV, f.imageSz, f.bzero, f.bscale) = std::make_tuple(1, samples, bzero, bscale);
  std::vector<double> values(samples);
  const DecodedStatistics s =
      DecodeSamples(f, reinterpret_cast<const uint8_t*>(raw.data()), static_cast<uint32_t>(samples), values.data());
  return {values, s.minimum, s.maximum, s.sum, s.count};
}

struct Row {
  const char* name;
  int bitpix;
  std::string raw;
  double bzero, bscale;
  std::vector<double> expected;
};

const double kBlank = std::numeric_limits<double>::quiet_NaN();

// Equal values, a blank (NaN) only where a blank is expected.
void ExpectValues(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(actual[i])) << "sample " << i << " is " << actual[i] << ", not blank";
    } else {
      EXPECT_EQ(actual[i], expected[i]) << "sample " << i;
    }
  }
}

TEST(PixelDecoder, ValuesGuardsAndScaling) {
  const double big = 4294967295.0;
  Row rows[] = {
    {"8-bit ignores BZERO", 8, Samples8({200, 0, 255}), -128, 2, {200, 0, 255}},
    {"16-bit BZERO 32768 reads signed", 16, Samples16({0x8000, 0xFFFF}), 32768, 1, {0, 32767}},
    {"16-bit without BZERO reads unsigned", 16, Samples16({1000, 0x8000}), 0, 0, {1000, 32768}},
    {"16-bit guard catches far outliers", 16, Samples16({1000, 0xFFFB}), 0, 0, {1000, 0}},
    {"16-bit first sample is kept", 16, Samples16({65000, 100}), 0, 0, {65000, 100}},
    {"16-bit BSCALE and BZERO", 16, Samples16({10}), 100, 2, {120}},
    {"16-bit BSCALE 0 scales by 1", 16, Samples16({7}), 0, 0, {7}},
    {"32-bit float", -32, SamplesFloat({1.0f, -2.5f}), 0, 0, {1.0, -2.5}},
    {"32-bit float scaled", -32, SamplesFloat({1.0f}), 10, 3, {13}},
    {"32-bit unsigned without BZERO", 32, Samples32({5, 0xFFFFFFFF}), 0, 0, {5, 0}},
    {"32-bit all ones first stays", 32, Samples32({0xFFFFFFFF}), 0, 0, {big}},
    {"32-bit signed with BZERO", 32, Samples32({-3}), 1, 1, {-2}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Decoded d = Decode(row.bitpix, row.raw, row.bzero, row.bscale);
    ASSERT_EQ(d.values.size(), row.expected.size());
    for (size_t i = 0; i < d.values.size(); ++i) EXPECT_DOUBLE_EQ(d.values[i], row.expected[i]) << "sample " << i;
  }
}

TEST(PixelDecoder, StatisticsCoverAllPlanes) {
  Decoded d = Decode(8, Samples8({10, 20, 30, 40, 50, 60}), 0, 0, 3);
  EXPECT_EQ(std::make_tuple(d.min, d.max, d.sum, d.count),
            std::make_tuple(10, 60, 210, 6u));
}

TEST(PixelDecoder, CaughtSampleCountsAsZero) {
  Decoded d = Decode(16, Samples16({1000, 0xFFFB, 500}));
  EXPECT_EQ(std::make_tuple(d.min, d.max, d.sum, d.count),
            std::make_tuple(0, 1000, 1500, 3u));
}

// Blanks: samples not finite after scaling, kept as NaN, outside the
// minimum, maximum, sum and count, never caught by a guard, never the
// first sample the 16-bit guard exempts.
TEST(PixelDecoder, BlanksStayOutOfTheStatistics) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The row's expected values, then the statistics.
  struct Case : Row {
    double min, max, sum;
    uint32_t count;
  } rows[] = {
    {"float blanks wherever they stand", -32, SamplesFloat({nan, nan, 5.0f, nan, 7.0f, inf, -inf, 3.0f}), 0, 0,
     {kBlank, kBlank, 5, kBlank, 7, kBlank, kBlank, 3}, 3, 7, 15, 3},
    {"infinite first sample is not the maximum", -32, SamplesFloat({inf, 2.0f, 4.0f}), 0, 0, {kBlank, 2, 4}, 2, 4, 6,
     2},
    {"far above zero: the minimum is the finite one", -32, SamplesFloat({nan, 104.0f, 163.0f, nan}), 0, 0,
     {kBlank, 104, 163, kBlank}, 104, 163, 267, 2},
    {"16-bit scale beyond double range is a blank", 16, Samples16({30000, 0}), 1, 1e305, {kBlank, 1}, 1, 1, 1, 1},
    // 65535 x 1e304 overflows. Were the blank the exempt first sample,
    // 1e304 would be caught; as it is, 2e304 is (more than 32767 above it).
    {"16-bit guard exempts the first finite sample", 16, Samples16({65535, 1, 2}), 0, 1e304, {kBlank, 1e304, 0}, 0,
     1e304, 1e304, 2},
    // The 32-bit guard walks this block (3e9 + 3e9 passes 2^32 - 1): it
    // catches 2e9 but not the blank.
    {"32-bit guard skips blanks", -32, SamplesFloat({3e9f, nan, 2e9f}), 0, 0, {3e9, kBlank, 0}, 0, 3e9, 3e9, 2},
    {"no finite sample: all-zero statistics", -32, SamplesFloat({nan, inf, -inf}), 0, 0, {kBlank, kBlank, kBlank}, 0,
     0, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Decoded d = Decode(row.bitpix, row.raw, row.bzero, row.bscale);
    ExpectValues(d.values, row.expected);
    EXPECT_EQ(std::make_tuple(d.min, d.max, d.sum, d.count),
              std::make_tuple(row.min, row.max, row.sum, row.count));
  }
}

TEST(PixelDecoder, SampleSizeWithoutReaderGivesZeros) {
  Decoded d = Decode(64, std::string(16, '\x7f'));
  EXPECT_EQ(d.values, (std::vector<double>{0, 0}));
  EXPECT_EQ(d.min, 4294967295.0);
  EXPECT_EQ(d.max, 0);
}

}  // namespace

TEST(PixelDecoder, ManyBlocksOf16BitsFollowTheRuleSampleBySample) {
  // Several thousand samples each side of a block boundary, a slow rise and
  // spikes: one far above the maximum so far (caught), one just within reach.
  std::vector<int> words(20011);
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<int>(1000 + (i * 7919) % 3001 + i / 4);
  words[9000] = 65000;
  words[15000] = 30000;
  struct Case { const char* name; double bzero, bscale; } rows[] = {
      {"unsigned", 0, 1}, {"BZERO 32768", 32768, 1}, {"negative BSCALE", 1000, -2}, {"BSCALE 3", 0, 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string raw = Samples16(words);
    const RuleDecoded expected =
        DecodeByRule(16, row.bscale, row.bzero, reinterpret_cast<const uint8_t*>(raw.data()), words.size());
    const Decoded d = Decode(16, raw, row.bzero, row.bscale);
    ExpectValues(d.values, expected.values);
    EXPECT_EQ(std::make_tuple(d.min, d.max, d.sum, d.count),
              std::make_tuple(expected.minimum, expected.maximum, expected.sum, expected.count));
  }
}
