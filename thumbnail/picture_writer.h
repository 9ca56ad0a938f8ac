// Writes mapped bytes, in file order, into the thumbnail's bottom-up
// 32-bit picture: the first row of the file at the top, one plane grey,
// three planes red, green and blue.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "thumbnail_header.h"

// Puts mapped bytes, in file order, into their pixels of a bottom-up
// bitmap (the first row of the file at the top), whole pixels at a time:
// grey, or the red plane with green and blue 0 until their planes come.
class PictureWriter {
 public:
  PictureWriter(const ThumbnailHeader& header, uint8_t* pixels)
      : width_(size_t(header.width)), height_(size_t(header.height)), grey_(Planes(header) == 1), pixels_(pixels) {
    StartRow();
  }
  // Puts n bytes, byteOf(0) to byteOf(n - 1).
  template <typename ByteOf>
  void Put(size_t n, ByteOf byteOf) {
    for (size_t done = 0; done < n;) {
      const size_t take = n - done < width_ - column_ ? n - done : width_ - column_;
      uint8_t* out = row_ + 4 * column_;
      if (grey_ || plane_ == 0) {
        // Blue, green, red, 0 in one word; the red plane fills red only.
        const uint32_t spread = grey_ ? 0x010101u : 0x010000u;
        for (size_t j = 0; j < take; ++j) {
          const uint32_t word = byteOf(done + j) * spread;
          memcpy(out + 4 * j, &word, 4);
        }
      } else {
        for (size_t j = 0; j < take; ++j) out[4 * j + 2 - plane_] = byteOf(done + j);
      }
      done += take;
      column_ += take;
      if (column_ < width_) continue;
      column_ = 0;
      if (++rowIndex_ == height_) {
        rowIndex_ = 0;
        ++plane_;
      }
      StartRow();
    }
  }

 private:
  void StartRow() { row_ = pixels_ + (height_ - 1 - rowIndex_) * width_ * 4; }

  const size_t width_, height_;
  const bool grey_;
  uint8_t* const pixels_;
  uint8_t* row_ = nullptr;
  size_t column_ = 0, rowIndex_ = 0;
  int plane_ = 0;
};
