#include "rice_decode.h"

#include <algorithm>
#include <cstring>

// A Rice tile is one bit stream, most significant bit first, padded with
// zero bits to a whole byte:
// - the tile's first pixel value, whole, in 8 x bytePix bits (two's
//   complement for 2 and 4 bytes);
// - the differences d[i] = p[i] - p[i-1] of every pixel, starting with the
//   first (whose predecessor is that stored value, so d[0] = 0), taken modulo
//   2^(8 x bytePix) as signed numbers and folded to unsigned m = 2d for
//   d >= 0, m = -2d - 1 for d < 0;
// - coded in blocks of blockSize differences (the last block may be shorter),
//   each opened by a code of 3, 4 or 5 bits (bytePix 1, 2, 4):
//     0                every difference of the block is zero;
//     1 .. fsMax       with fs = code - 1, each m as m >> fs zero bits, a
//                      one bit, then the fs low bits of m;
//     fsMax + 1        each m raw, in 8 x bytePix bits;
//   fsMax is 6, 14 and 25; the codes above fsMax + 1 (27..31 of the 5-bit
//   codes) are never written.

namespace {

bool Fail(std::string* reason, const std::string& text) {
  *reason = text;
  return false;
}

uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t value = 0;
  std::memcpy(&value, p, sizeof value);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  value = __builtin_bswap64(value);
#endif
  return value;
}

// The stream seen through a 64-bit window: the next unread bit is the top
// bit of `bits_`, and `count_` bits (at most 63) are loaded. The bits below
// those are either zero or already the stream's following bits, which a
// later load writes again unchanged.
class BitReader {
 public:
  BitReader(const uint8_t* in, size_t length) : next_(in), end_(in + length) {}

  // Loads whole bytes until at least 56 bits are ready or the input is used up.
  void Refill() {
    if (end_ - next_ >= 8) {
      bits_ |= LoadBigEndian64(next_) >> count_;
      next_ += (63 - count_) >> 3;
      count_ |= 56;
    } else {
      while (count_ <= 55 && next_ < end_) {
        bits_ |= uint64_t{*next_++} << (56 - count_);
        count_ += 8;
      }
    }
  }

  int Count() const { return count_; }

  // The next n bits, n from 0 to 32 and at most Count().
  uint32_t Take(int n) {
    const auto value = static_cast<uint32_t>((bits_ >> 1) >> (63 - n));
    bits_ <<= n;
    count_ -= n;
    return value;
  }

  // Consumes a run of zero bits and the one bit that ends it; `zeros` is the
  // run's length. False when the input ends first.
  bool TakeZeroRun(uint64_t* zeros) {
    uint64_t run = 0;
    for (;;) {
      if (bits_ != 0) {
        const int leading = __builtin_clzll(bits_);
        if (leading < count_) {
          bits_ <<= leading + 1;
          count_ -= leading + 1;
          *zeros = run + leading;
          return true;
        }
      }
      run += count_;
      bits_ = 0;
      count_ = 0;
      Refill();
      if (count_ == 0) return false;
    }
  }

  // One difference coded with `fs` low bits: a run of zero bits, a one bit,
  // then the fs bits. Almost every code lies within the bits loaded after a
  // refill, which this reads in a few instructions; longer runs and the
  // stream's end go the general way. False when the input ends first.
  bool TakeSplit(int fs, uint64_t* zeros, uint32_t* low) {
    if (count_ < 32) Refill();
    const int leading = bits_ != 0 ? __builtin_clzll(bits_) : 64;
    if (leading + 1 + fs <= count_) {
      bits_ <<= leading + 1;
      count_ -= leading + 1;
      *zeros = static_cast<uint64_t>(leading);
      *low = Take(fs);
      return true;
    }
    if (!TakeZeroRun(zeros)) return false;
    if (count_ < fs) Refill();
    if (count_ < fs) return false;
    *low = Take(fs);
    return true;
  }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
  uint64_t bits_ = 0;
  int count_ = 0;
};

// The pixel as the caller receives it: 8-bit pixels unsigned, wider ones signed.
inline int32_t PixelValue(uint8_t value) { return value; }
inline int32_t PixelValue(uint16_t value) { return static_cast<int16_t>(value); }
inline int32_t PixelValue(uint32_t value) { return static_cast<int32_t>(value); }

// Adds the difference folded into m to `last`, modulo the pixel width.
template <typename Word>
inline Word Unfold(Word last, uint32_t m) {
  return static_cast<Word>(last + ((m >> 1) ^ (0u - (m & 1))));
}

// Word is the pixel width: uint8_t, uint16_t or uint32_t.
template <typename Word>
bool DecodeBlocks(BitReader& reader, size_t blockSize, int32_t* out, size_t count, std::string* reason) {
  constexpr int kBits = 8 * sizeof(Word);
  constexpr int kCodeBits = kBits == 8 ? 3 : kBits == 16 ? 4 : 5;
  constexpr int kFsMax = kBits == 8 ? 6 : kBits == 16 ? 14 : 25;
  constexpr uint64_t kLargestFolded = (uint64_t{1} << kBits) - 1;
  const char* const kEndsEarly = "The Rice-compressed tile ends before its last pixel.";

  reader.Refill();
  if (reader.Count() < kBits) return Fail(reason, kEndsEarly);
  auto last = static_cast<Word>(reader.Take(kBits));
  for (size_t start = 0; start < count;) {
    const size_t n = std::min(blockSize, count - start);
    int32_t* to = out + start;
    start += n;
    reader.Refill();
    if (reader.Count() < kCodeBits) return Fail(reason, kEndsEarly);
    const int code = static_cast<int>(reader.Take(kCodeBits));
    if (code == 0) {
      std::fill_n(to, n, PixelValue(last));
    } else if (code <= kFsMax) {
      const int fs = code - 1;
      const uint64_t largestRun = kLargestFolded >> fs;
      for (size_t i = 0; i < n; ++i) {
        uint64_t zeros = 0;
        uint32_t low = 0;
        if (!reader.TakeSplit(fs, &zeros, &low)) return Fail(reason, kEndsEarly);
        if (zeros > largestRun)
          return Fail(reason, "The Rice-compressed tile holds a difference wider than its pixels.");
        last = Unfold(last, static_cast<uint32_t>(zeros << fs) | low);
        to[i] = PixelValue(last);
      }
    } else if (code == kFsMax + 1) {
      for (size_t i = 0; i < n; ++i) {
        reader.Refill();
        if (reader.Count() < kBits) return Fail(reason, kEndsEarly);
        last = Unfold(last, reader.Take(kBits));
        to[i] = PixelValue(last);
      }
    } else {
      return Fail(reason, "The Rice-compressed tile holds the block code " + std::to_string(code) +
                              ", which no encoder writes.");
    }
  }
  return true;
}

}  // namespace

bool RiceDecode(const uint8_t* in, size_t length, int bytePix, int blockSize, int32_t* out, size_t count,
                std::string* reason) {
  if (bytePix != 1 && bytePix != 2 && bytePix != 4)
    return Fail(reason, "Rice BYTEPIX " + std::to_string(bytePix) + " is not 1, 2 or 4.");
  if (blockSize < 1) return Fail(reason, "Rice BLOCKSIZE " + std::to_string(blockSize) + " is not positive.");
  if (count == 0) return true;
  BitReader reader(in, length);
  const auto block = static_cast<size_t>(blockSize);
  switch (bytePix) {
    case 1:
      return DecodeBlocks<uint8_t>(reader, block, out, count, reason);
    case 2:
      return DecodeBlocks<uint16_t>(reader, block, out, count, reason);
    default:
      return DecodeBlocks<uint32_t>(reader, block, out, count, reason);
  }
}
