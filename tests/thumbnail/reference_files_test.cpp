// Files written by astropy, an independent FITS library, in every sample
// format: the thumbnail decoder reads the values astropy reads, and its
// statistics of frames with blanks are numpy's nan statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "fits_builder.h"
#include "thumbnail_decode.h"

using thumbtest::Bgr;
using thumbtest::Decoded;
using thumbtest::DecodeBytes;
using thumbtest::PixelAt;

namespace {

// A missing or unreadable file gives an empty string, which the tests catch with
// ASSERT_FALSE(empty).
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file holds doubles in the machine's byte order. A trailing piece shorter than 8 bytes is
// dropped by the integer division.
std::vector<double> ReadDoubles(const std::string& path) {
  const std::string raw = ReadAll(path);
  std::vector<double> values(raw.size() / sizeof(double));
  memcpy(values.data(), raw.data(), values.size() * sizeof(double));
  return values;
}

// The directory is joined by plain concatenation, so REFERENCE_FITS_DIR must end in a separator.
std::string Reference(const std::string& name) { return std::string(REFERENCE_FITS_DIR) + name; }

// Each name gives a .fits file and a .f64 file of the values astropy read, in file order. Values
// must match exactly. A NaN is checked with isnan, because NaN never equals NaN.
TEST(ThumbnailReferenceFiles, ValuesMatchAstropy) {
  struct Case {
    const char* name;
    int bits;
    int planes;
  } cases[] = {{"uint8", 8, 1},          {"int16", 16, 1},        {"uint16_bzero", 16, 1},
               {"int16_scaled", 16, 1},  {"int32", 32, 1},        {"uint32_bzero", 32, 1},
               {"float32_blank", 32, 1}, {"rgb_uint8", 8, 3},     {"rgb_float32", 32, 3},
               {"float32_nan_border", 32, 1}, {"rgb_float32_nan_border", 32, 3}, {"float32_all_nan", 32, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = ReadAll(Reference(std::string(c.name) + ".fits"));
    // Planes follow one another in both files, so index i means the same sample in each.
    const std::vector<double> expected = ReadDoubles(Reference(std::string(c.name) + ".f64"));
    ASSERT_FALSE(file.empty());
    ASSERT_FALSE(expected.empty());

    Decoded d = DecodeBytes(file);
    ASSERT_EQ(int(d.failure), int(ThumbnailFailure::None));
    EXPECT_EQ(d.header.bitsPerSample, c.bits);
    EXPECT_EQ(Planes(d.header), c.planes);
    ASSERT_EQ(d.values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      if (std::isnan(expected[i])) {
        ASSERT_TRUE(std::isnan(d.values[i])) << "sample " << i << ": " << d.values[i];
      } else {
        ASSERT_EQ(d.values[i], expected[i]) << "sample " << i;
      }
    }
  }
}

// Each .nanstats file holds five doubles, in the order given below. Minimum, maximum and finite
// count must match exactly. Sum and mean need only agree to a relative 1e-12.
TEST(ThumbnailReferenceFiles, StatisticsOfFramesWithBlanksAreNumpysNanStatistics) {
  for (const char* name : {"float32_blank", "float32_nan_border", "rgb_float32_nan_border"}) {
    SCOPED_TRACE(name);
    // nanmin, nanmax, nansum, nanmean, finite count
    const std::vector<double> nan = ReadDoubles(Reference(std::string(name) + ".nanstats"));
    ASSERT_EQ(nan.size(), 5u);
    Decoded d = DecodeBytes(ReadAll(Reference(std::string(name) + ".fits")));
    ASSERT_EQ(int(d.failure), int(ThumbnailFailure::None));
    EXPECT_EQ(d.statistics.minimum, nan[0]);
    EXPECT_EQ(d.statistics.maximum, nan[1]);
    // numpy sums pairwise, the reader in file order: equal to rounding.
    EXPECT_NEAR(d.statistics.sum, nan[2], std::fabs(nan[2]) * 1e-12);
    // Finite samples are all samples less the blanks. The mean is then derived as sum / finite.
    const double finite = double(d.values.size() - d.statistics.blanks);
    EXPECT_EQ(finite, nan[4]);
    EXPECT_NEAR(d.statistics.sum / finite, nan[3], std::fabs(nan[3]) * 1e-12);
  }
}

// A frame with no finite sample at all must still decode. Its statistics fall back to zeros.
TEST(ThumbnailReferenceFiles, AllBlankFrameIsBlackWithTheStatisticsOfAnAllZeroImage) {
  Decoded d = DecodeBytes(ReadAll(Reference("float32_all_nan.fits")));
  ASSERT_EQ(int(d.failure), int(ThumbnailFailure::None));
  EXPECT_EQ(d.statistics.minimum, 0);
  EXPECT_EQ(d.statistics.maximum, 0);
  EXPECT_EQ(d.statistics.sum, 0);
  // Both display limits are 0.
  EXPECT_EQ(ImageViewArgument(d.statistics.maximum), 0);
  EXPECT_EQ(ImageViewArgument(d.statistics.minimum), 0);
  // Every byte is zero, the reserved byte included.
  for (size_t i = 0; i < d.pixels.size(); ++i) ASSERT_EQ(d.pixels[i], 0) << "byte " << i;
}

// The finite part of a frame with a blank border maps exactly as the same
// samples would without the border: the frame cut to its finite interior,
// written again as a float image, gives the interior's pixels. The border is
// black in every channel.
TEST(ThumbnailReferenceFiles, BlankBorderKeepsTheContrastOfTheInterior) {
  const struct {
    const char* name;
    int border;
  } cases[] = {{"float32_nan_border", 3}, {"rgb_float32_nan_border", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded framed = DecodeBytes(ReadAll(Reference(std::string(c.name) + ".fits")));
    ASSERT_EQ(int(framed.failure), int(ThumbnailFailure::None));
    const std::vector<double> values = ReadDoubles(Reference(std::string(c.name) + ".f64"));
    const int width = framed.header.width, height = framed.header.height, planes = Planes(framed.header);
    const int innerWidth = width - 2 * c.border, innerHeight = height - 2 * c.border;
    std::vector<float> inner;
    for (int p = 0; p < planes; ++p) {
      for (int r = c.border; r < height - c.border; ++r) {
        for (int col = c.border; col < width - c.border; ++col) {
          // Planes are stored one after another, rows within a plane. In a 10 x 10 frame, plane 1,
          // row 2, column 2 is (1*10 + 2)*10 + 2 = 122.
          inner.push_back(static_cast<float>(values[(size_t(p) * height + r) * width + col]));
        }
      }
    }
    // The interior alone, rewritten as a 32-bit float image. NAXIS is 3 only when there are three
    // planes.
    Decoded cut = DecodeBytes(fitstest::File(
        fitstest::ImageCards(-32, innerWidth, innerHeight, planes == 3 ? 3 : 2), fitstest::SamplesFloat(inner)));
    ASSERT_EQ(int(cut.failure), int(ThumbnailFailure::None));
    EXPECT_EQ(cut.statistics.blanks, 0u);
    // Equal display limits show that the blanks leave the minimum and maximum as the finite
    // samples alone set them.
    EXPECT_EQ(ImageViewArgument(framed.statistics.maximum), ImageViewArgument(cut.statistics.maximum));
    EXPECT_EQ(ImageViewArgument(framed.statistics.minimum), ImageViewArgument(cut.statistics.minimum));
    for (int r = 0; r < height; ++r) {
      for (int col = 0; col < width; ++col) {
        const bool inside = r >= c.border && r < height - c.border && col >= c.border && col < width - c.border;
        const Bgr got = PixelAt(framed, r, col);
        // Border pixels must be 0 in blue, green, red and reserved alike.
        const Bgr want = inside ? PixelAt(cut, r - c.border, col - c.border) : Bgr{0, 0, 0, 0};
        ASSERT_TRUE(got.blue == want.blue && got.green == want.green && got.red == want.red &&
                    got.reserved == want.reserved)
            << "row " << r << " column " << col << ": " << got.blue << "," << got.green << "," << got.red << ","
            << got.reserved << ", expected " << want.blue << "," << want.green << "," << want.red << ","
            << want.reserved;
      }
    }
  }
  // The interior does span the grey levels: not a washed-out picture.
  Decoded grey = DecodeBytes(ReadAll(Reference("float32_nan_border.fits")));
  int darkest = 255, brightest = 0;
  for (int r = 3; r < grey.header.height - 3; ++r) {
    for (int col = 3; col < grey.header.width - 3; ++col) {
      darkest = std::min(darkest, PixelAt(grey, r, col).green);
      brightest = std::max(brightest, PixelAt(grey, r, col).green);
    }
  }
  EXPECT_EQ(darkest, 0);
  // The interior must reach black and at least 200, not crowd into a narrow band.
  EXPECT_GE(brightest, 200);
}

}  // namespace
