// FITS files the Windows tests write themselves: images whose pictures must
// follow a known pattern, and files the reader must refuse.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "fits_builder.h"
#include "shell_windows.h"

namespace shelltest {

// A 16-bit image of width x height rising from left to right, with its
// first `bandRows` rows (the top of the picture) raised by `bandStep`.
inline std::string RampImage(int width, int height, int bandRows, int bandStep) {
  std::vector<int> values;
  values.reserve(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) values.push_back(100 + x * 20000 / width + (y < bandRows ? bandStep : 0));
  }
  return fitstest::File(fitstest::ImageCards(16, width, height), fitstest::Samples16(values));
}

// Three planes: red rising and blue falling from left to right, green low.
inline std::string ColourRamp(int width, int height) {
  std::vector<float> values;
  for (int plane = 0; plane < 3; ++plane) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const float rising = 10.0f + 1000.0f * x / width + float(y % 3);
        const float falling = 1010.0f - 1000.0f * x / width + float(y % 3);
        values.push_back(plane == 0 ? rising : plane == 1 ? 5.0f + float((x + y) % 4) : falling);
      }
    }
  }
  return fitstest::File(fitstest::ImageCards(-32, width, height, 3), fitstest::SamplesFloat(values));
}

struct MalformedFile {
  const char* name;
  std::string bytes;
};

// Files no handler may show: broken headers, impossible sizes, missing data.
inline std::vector<MalformedFile> MalformedFiles() {
  using namespace fitstest;
  const std::string data = Samples16(std::vector<int>(64 * 64, 7));
  std::string noEnd = Card("SIMPLE", "T") + Card("BITPIX", "16") + Card("NAXIS", "2");
  noEnd.resize(2880, ' ');
  return {
      {"empty", ""},
      {"text", "This is not a FITS file at all.\r\n"},
      {"no_end_card", noEnd},
      {"header_cut", File(ImageCards(16, 64, 64), data).substr(0, 1000)},
      {"bitpix_12", File(ImageCards(12, 64, 64), data)},
      {"naxis1_negative", File(ImageCards(16, -64, 64), data)},
      {"naxis_huge", File(ImageCards(16, 2000000000, 2000000000), data)},
      {"data_cut", File(ImageCards(16, 64, 64), data).substr(0, 2880 + 4000)},
      {"naxis_missing", File({Card("BITPIX", "16"), Card("NAXIS1", "64"), Card("NAXIS2", "64")}, data)},
  };
}

// Writes a file below the temporary folder and gives its path.
inline std::string WriteTemp(const std::string& name, const std::string& bytes) {
  const std::string path = TempPath("kelvra-shell-" + name + ".fits");
  return fitstest::WriteFile(path, bytes) ? path : std::string();
}

}  // namespace shelltest
