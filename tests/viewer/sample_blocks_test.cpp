// Blocks of raw samples to values: hand-written samples of both kinds, long
// ramps whose sums have a closed form, and destinations of every alignment.
#include <gtest/gtest.h>

#include <vector>

#include "sample_blocks.h"

namespace {

// Big-endian bytes of 16-bit words.
std::vector<uint8_t> Words(const std::vector<uint16_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w >> 8));
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
  }
  return bytes;
}

// Eleven words: a vector's worth and a tail of three.
const std::vector<uint16_t> kWords = {0x0000, 0x0001, 0x8000, 0xFFFF, 0x1234, 0x7FFF,
                                      0x8001, 0x00FF, 0xFF00, 0x4000, 0xC000};

TEST(SampleBlocks, SixteenBitWordsOfBothKinds) {
  struct Row {
    const char* name;
    bool isSigned;
    double bscale, bzero;
    std::vector<double> values;
    int32_t low, high;
    int64_t sum;
  };
  const Row rows[] = {
      {"unsigned, scaled by 2",
       false,
       2,
       0,
       {0, 2, 65536, 131070, 9320, 65534, 65538, 510, 130560, 32768, 98304},
       0,
       65535,
       0 + 1 + 32768 + 65535 + 4660 + 32767 + 32769 + 255 + 65280 + 16384 + 49152},
      {"signed, offset by 32768",
       true,
       1,
       32768,
       {32768, 32769, 0, 32767, 37428, 65535, 1, 33023, 32512, 49152, 16384},
       -32768,
       32767,
       0 + 1 - 32768 - 1 + 4660 + 32767 - 32767 + 255 - 256 + 16384 - 16384},
      {"signed, negative scale", true, -0.5, 1, {1, 0.5, 16385, 1.5, -2329, -16382.5, 16384.5, -126.5, 129, -8191, 8193},
       -32768, 32767, -28109},
  };
  const std::vector<uint8_t> bytes = Words(kWords);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<double> out(kWords.size());
    const SampleSummary s = ConvertBlock16(bytes.data(), kWords.size(), row.isSigned, row.bscale, row.bzero, out.data());
    FinishConvertedBlocks();
    EXPECT_EQ(out, row.values);
    EXPECT_EQ(s.low, row.low);
    EXPECT_EQ(s.high, row.high);
    EXPECT_EQ(s.sum, row.sum);
  }
}

TEST(SampleBlocks, LongRampsAtEveryAlignment) {
  // 300,000 words 0, 1, ... 65535, 0, 1, ...: more than one emptying of the
  // vector sums; the sum is four whole ramps and a part.
  const uint32_t n = 300000;
  std::vector<uint16_t> words(n);
  for (uint32_t i = 0; i < n; ++i) words[i] = static_cast<uint16_t>(i);
  const std::vector<uint8_t> bytes = Words(words);
  const int64_t rest = n - 4 * 65536;
  const int64_t rampSum = 4 * (int64_t{65535} * 65536 / 2) + rest * (rest - 1) / 2;
  std::vector<double> buffer(n + 3);
  for (int skew = 0; skew < 3; ++skew) {
    SCOPED_TRACE(skew);
    double* out = buffer.data() + skew;
    SampleSummary s = ConvertBlock16(bytes.data(), n, false, 1, 0, out);
    FinishConvertedBlocks();
    EXPECT_EQ(s.low, 0);
    EXPECT_EQ(s.high, 65535);
    EXPECT_EQ(s.sum, rampSum);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[65535], 65535);
    EXPECT_EQ(out[n - 1], (n - 1) % 65536);
    // Read as signed, word w is w - 65536 from 0x8000 on.
    s = ConvertBlock16(bytes.data(), n, true, 1, 0, out);
    FinishConvertedBlocks();
    EXPECT_EQ(s.low, -32768);
    EXPECT_EQ(s.high, 32767);
    EXPECT_EQ(s.sum, rampSum - int64_t{65536} * (4 * 32768 + (rest > 32768 ? rest - 32768 : 0)));
    EXPECT_EQ(out[40000], 40000 - 65536);
  }
}

TEST(SampleBlocks, BytesUnscaled) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t low, high;
    int64_t sum;
  };
  std::vector<uint8_t> ramp(1000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
  const Row rows[] = {
      {"none", {}, 255, 0, 0},
      {"a tail only", {7, 200, 3}, 3, 200, 210},
      {"a ramp: three whole and a part", ramp, 0, 255, 3 * (255 * 256 / 2) + 231 * 232 / 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<double> out(row.bytes.size() + 1, -1);
    const SampleSummary s = ConvertBlock8(row.bytes.data(), static_cast<uint32_t>(row.bytes.size()), out.data() + 1);
    FinishConvertedBlocks();
    EXPECT_EQ(s.low, row.low);
    EXPECT_EQ(s.high, row.high);
    EXPECT_EQ(s.sum, row.sum);
    for (size_t i = 0; i < row.bytes.size(); ++i) ASSERT_EQ(out[i + 1], row.bytes[i]) << i;
    EXPECT_EQ(out[0], -1) << "nothing before the destination";
  }
}

}  // namespace
