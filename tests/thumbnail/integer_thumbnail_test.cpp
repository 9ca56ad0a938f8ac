// The thumbnail of 8- and 16-bit images decoded in blocks, held to the
// rules written out one sample at a time over images of many blocks: the
// guard catching samples in later blocks, planes, rows that do not divide
// the blocks, and data units cut short.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <tuple>

#include "fits_builder.h"
#include "integer_thumbnail.h"
#include "thumbnail_decode.h"

using namespace fitstest;
using namespace thumbtest;

namespace {

struct Image {
  int bits;
  int width, height, planes;
  double bzero, bscale;
  std::vector<int> samples;  // raw words
  size_t dataBytes;          // bytes of the data unit in the file; the rest is cut off
};

std::string FileOf(const Image& image) {
  std::vector<std::string> cards = ImageCards(image.bits, image.width, image.height, image.planes == 3 ? 3 : 2);
  if (image.bzero != 0) cards.push_back(Card("BZERO", std::to_string(int(image.bzero))));
  if (image.bscale != 1) cards.push_back(Card("BSCALE", std::to_string(int(image.bscale))));
  const std::string data = image.bits == 8 ? Samples8(image.samples) : Samples16(image.samples);
  return Header(cards) + data.substr(0, image.dataBytes);
}

struct Expected {
  std::vector<double> values;
  double minimum = 4294967295.0, maximum = -4294967295.0, sum = 0;
};

// The rules one sample at a time: a sample cut by the end of the file has
// every bit set; 8-bit values are the bytes themselves; a 16-bit value more
// than 32767 above the maximum so far counts as 0, except the first.
Expected SampleBySample(const Image& image) {
  Expected e;
  if (image.bits == 8) e.minimum = 65535, e.maximum = -65535;
  const size_t bytes = image.bits / 8;
  for (size_t i = 0; i < image.samples.size(); ++i) {
    const bool whole = (i + 1) * bytes <= image.dataBytes;
    double v;
    if (image.bits == 8) {
      v = whole ? image.samples[i] : 255;
    } else {
      const int word = whole ? image.samples[i] & 0xFFFF : 0xFFFF;
      const int raw = image.bzero != 0 ? static_cast<int16_t>(word) : word;
      v = raw * image.bscale + image.bzero;
      if (i > 0 && v > e.maximum + 32767) v = 0;
    }
    e.values.push_back(v);
    e.minimum = v < e.minimum ? v : e.minimum;
    e.maximum = v > e.maximum ? v : e.maximum;
    e.sum += v;
  }
  return e;
}

// Words rising slowly with noise, and spikes: far above the maximum so far,
// just beyond it (37444 at 4100, where the maximum is 4477: caught, though
// not from the maximum of its block, 4989) and within reach.
std::vector<int> Words(size_t n, std::initializer_list<std::pair<size_t, int>> spikes) {
  std::vector<int> words(n);
  for (size_t i = 0; i < n; ++i) words[i] = static_cast<int>(1000 + (i * 7919) % 3001 + i / 8);
  for (const auto& spike : spikes) words[spike.first] = spike.second;
  return words;
}

TEST(IntegerThumbnail, ManyBlocksFollowTheRulesSampleBySample) {
  const int w = 173, h = 131, n = w * h;  // 22663 samples, rows across block boundaries
  const std::vector<int> spiked =
      Words(n, {{4100, 37444}, {5000, 65000}, {9000, 64000}, {12000, 30000}, {17000, 65535}});
  const std::vector<int> colourWords = Words(61 * 59 * 3, {{4200, 60000}, {9100, 62000}});
  std::vector<int> bytes(n);
  for (int i = 0; i < n; ++i) bytes[i] = (i * 37 + i / 100) & 0xFF;
  const Image images[] = {
      {16, w, h, 1, 0, 1, spiked, size_t(2 * n)},
      {16, w, h, 1, 32768, 1, spiked, size_t(2 * n)},
      {16, w, h, 1, 1000, -2, spiked, size_t(2 * n)},
      {16, w, h, 1, 0, 3, spiked, size_t(2 * n)},
      {16, w, h, 1, 0, 1, Words(n, {}), size_t(2 * n)},
      {16, w, h, 1, 0, 1, Words(n, {}), size_t(2 * 20000 + 1)},  // cut in a sample, late
      {16, w, h, 1, 32768, 1, spiked, size_t(2 * 3000)},         // cut early: the rest is -1
      {16, 61, 59, 3, 0, 1, colourWords, size_t(2 * 61 * 59 * 3)},
      {8, w, h, 1, 0, 1, bytes, size_t(n)},
      {8, w, h, 1, 0, 1, bytes, size_t(n - 7001)},
      {8, 61, 59, 3, 0, 1, std::vector<int>(bytes.begin(), bytes.begin() + 61 * 59 * 3), size_t(61 * 59 * 3)},
  };
  for (const Image& image : images) {
    SCOPED_TRACE(testing::Message() << image.bits << " bits, " << image.width << " x " << image.height << " x "
                                    << image.planes << ", BZERO " << image.bzero << ", BSCALE " << image.bscale
                                    << ", " << image.dataBytes << " bytes of data");
    const Expected e = SampleBySample(image);
    const Decoded d = DecodeBytes(FileOf(image));
    ASSERT_EQ(int(d.failure), int(ThumbnailFailure::None));
    ASSERT_TRUE(HasIntegerValues(d.header));
    EXPECT_EQ(d.statistics.minimum, e.minimum);
    EXPECT_EQ(d.statistics.maximum, e.maximum);
    EXPECT_EQ(d.statistics.sum, e.sum);
    EXPECT_EQ(d.statistics.blanks, 0u);
    const SampleStatistics s{e.minimum, e.maximum, e.sum, 0};
    const double step = ChooseDisplayLimits(d.header, s).step;
    const size_t plane = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < e.values.size(); ++i) {
      const int row = int(i % plane) / image.width, column = int(i % plane) % image.width;
      const int p = int(i / plane);
      const int expected = MapValue(e.values[i], e.minimum, step);
      const Bgr pixel = PixelAt(d, row, column);
      const int actual = image.planes == 1 ? pixel.green : p == 0 ? pixel.red : p == 1 ? pixel.green : pixel.blue;
      ASSERT_EQ(actual, expected) << "sample " << i;
      if (image.planes == 1) {
        ASSERT_TRUE(pixel.blue == expected && pixel.red == expected) << "sample " << i;
      }
      ASSERT_EQ(pixel.reserved, 0) << "sample " << i;
    }
  }
}

TEST(IntegerThumbnail, WhichHeadersHaveIntegerValues) {
  struct Row {
    const char* name;
    int32_t bits;
    double scale, zero;
    int32_t width;
    bool expected;
  } rows[] = {
      {"8 bits", 8, 0.5, 0.25, 100, true},
      {"16 bits unsigned", 16, 1, 0, 100, true},
      {"16 bits, BZERO 32768", 16, 1, 32768, 100, true},
      {"16 bits, negative BSCALE", 16, -3, 7, 100, true},
      {"16 bits, fractional BSCALE", 16, 0.5, 0, 100, false},
      {"16 bits, fractional BZERO", 16, 1, 0.5, 100, false},
      {"16 bits, BZERO -0: values of -0", 16, -1, -0.0, 100, false},
      {"16 bits, values near 2^56", 16, 1e12, 0, 100, false},
      {"16 bits, sums beyond 2^52", 16, 1e6, 0, 1 << 30, false},
      {"32 bits", 32, 1, 0, 100, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ThumbnailHeader h;
    std::tie(h.bitsPerSample, h.scale, h.zero, h.width) = std::make_tuple(row.bits, row.scale, row.zero, row.width);
    EXPECT_EQ(HasIntegerValues(h), row.expected);
  }
}

}  // namespace
