#include "integer_thumbnail.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kBlock = 4096;
// Integers below 2^53 and their sums are exact in doubles; the bounds below
// are computed in doubles themselves, so they keep a margin of 2.
constexpr double kExactLimit = 4503599627370496.0;  // 2^52
constexpr double kGuardReach = 32767.0;

bool Integral(double x) { return std::floor(x) == x && std::fabs(x) < kExactLimit; }

// How the raw words of a sample kind become values: value = raw x scale +
// zero, exactly, in 64-bit integers.
struct IntegerReading {
  int32_t flip;  // 0x8000 for signed 16-bit words, which flipping the top bit and taking it off reads
  int64_t scale, zero;
  bool guarded;  // 16 bits: a value far above the maximum so far becomes 0
};

IntegerReading ReadingOf(const ThumbnailHeader& header) {
  if (header.bitsPerSample == 8) return {0, 1, 0, false};  // BSCALE and BZERO do not apply
  return {header.zero != 0.0 ? 0x8000 : 0, static_cast<int64_t>(header.scale), static_cast<int64_t>(header.zero),
          true};
}

inline int32_t Raw(uint16_t word, int32_t flip) { return (int32_t{word} ^ flip) - flip; }

// The raw word of sample i of big-endian samples of kBytes bytes.
template <int kBytes>
inline uint16_t WordAt(const uint8_t* samples, size_t i) {
  if (kBytes == 1) return samples[i];
  uint16_t word;
  memcpy(&word, samples + 2 * i, 2);
  return __builtin_bswap16(word);
}

// The bytes of the next n samples from the file's position: in the file,
// or, where the file ends first, copied to `spare` (room for kBlock
// samples) with every bit of a sample that runs past the end set, as the
// sample readers read it.
template <int kBytes>
const uint8_t* TakeSamples(MemoryFile* file, size_t n, uint8_t* spare) {
  const uint8_t* samples = file->cursor;
  const size_t size = n * kBytes, remaining = size_t(file->remaining);
  if (remaining < size) {
    const size_t whole = remaining / kBytes * kBytes;
    memcpy(spare, samples, whole);
    memset(spare + whole, 0xFF, size - whole);
    samples = spare;
  }
  // The bytes of a sample cut by the end of the file are taken too.
  const size_t used = remaining < size ? remaining : size;
  file->cursor += used;
  file->remaining -= static_cast<int32_t>(used);
  return samples;
}

// The blocks in which the guard caught samples, from `first` to `last`, and
// the maximum before `first`: the mapping replays the guard there.
struct Catches {
  size_t first = SIZE_MAX;
  size_t last = 0;
  double maximumBefore = 0;
};

// The statistics of the samples from the file's position, block by block.
// A block whose largest value is within reach of the maximum before it
// cannot have a sample caught (the maximum only grows): its extremes are
// those of its smallest and largest raw sample. Any other block is walked
// sample by sample, exactly as the rule reads.
template <int kBytes>
SampleStatistics CountSamples(MemoryFile* file, const ThumbnailHeader& header, Catches* catches) {
  const IntegerReading r = ReadingOf(header);
  const SampleStatistics start = StartingStatistics(header.bitsPerSample);
  double minimum = start.minimum, maximum = start.maximum;
  int64_t sum = 0;
  const size_t n = SampleCount(header);
  uint8_t spare[kBlock * kBytes];
  for (size_t first = 0, block = 0; first < n; first += kBlock, ++block) {
    const size_t count = n - first < kBlock ? n - first : kBlock;
    const uint8_t* samples = TakeSamples<kBytes>(file, count, spare);
    int32_t low = INT32_MAX, high = INT32_MIN;
    int64_t rawSum = 0;
    for (size_t i = 0; i < count; ++i) {
      const int32_t raw = Raw(WordAt<kBytes>(samples, i), r.flip);
      low = raw < low ? raw : low;
      high = raw > high ? raw : high;
      rawSum += raw;
    }
    const double smallest = double((r.scale > 0 ? low : high) * r.scale + r.zero);
    const double largest = double((r.scale > 0 ? high : low) * r.scale + r.zero);
    // The first sample has nothing before it and is always kept.
    if (!r.guarded || (first > 0 && largest <= maximum + kGuardReach)) {
      minimum = smallest < minimum ? smallest : minimum;
      maximum = largest > maximum ? largest : maximum;
      sum += rawSum * r.scale + int64_t(count) * r.zero;
      continue;
    }
    const double before = maximum;
    bool caught = false;
    for (size_t i = 0; i < count; ++i) {
      int64_t value = Raw(WordAt<kBytes>(samples, i), r.flip) * r.scale + r.zero;
      if (first + i > 0 && maximum + kGuardReach < double(value)) {
        value = 0;
        caught = true;
      }
      if (double(value) < minimum) minimum = double(value);
      if (double(value) > maximum) maximum = double(value);
      sum += value;
    }
    if (caught) {
      if (catches->first == SIZE_MAX) {
        catches->first = block;
        catches->maximumBefore = before;
      }
      catches->last = block;
    }
  }
  return {minimum, maximum, double(sum), 0};
}

// Puts mapped bytes, in file order, into their pixels of a bottom-up
// bitmap (the first row of the file at the top), whole pixels at a time:
// grey, or the red plane with green and blue 0 until their planes come.
class SpanWriter {
 public:
  SpanWriter(const ThumbnailHeader& header, uint8_t* pixels)
      : width_(size_t(header.width)), height_(size_t(header.height)), grey_(Planes(header) == 1), pixels_(pixels) {
    StartRow();
  }
  void Put(const uint8_t* bytes, size_t n) {
    while (n > 0) {
      const size_t take = n < width_ - column_ ? n : width_ - column_;
      uint8_t* out = row_ + 4 * column_;
      if (grey_ || plane_ == 0) {
        // Blue, green, red, 0 in one word; the red plane fills red only.
        const uint32_t spread = grey_ ? 0x010101u : 0x010000u;
        for (size_t j = 0; j < take; ++j) {
          const uint32_t word = bytes[j] * spread;
          memcpy(out + 4 * j, &word, 4);
        }
      } else {
        for (size_t j = 0; j < take; ++j) out[4 * j + 2 - plane_] = bytes[j];
      }
      bytes += take;
      n -= take;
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

// Statistics, limits, then the pixels through a table of the byte of every
// raw word; the guard is replayed in the blocks where it caught samples.
template <int kBytes>
SampleStatistics FillInteger(MemoryFile* file, const ThumbnailHeader& header, uint8_t* pixels) {
  const MemoryFile samplesStart = *file;
  Catches catches;
  const SampleStatistics statistics = CountSamples<kBytes>(file, header, &catches);
  const DisplayLimits limits = ChooseDisplayLimits(header, statistics);
  const IntegerReading r = ReadingOf(header);
  uint8_t table[1 << (8 * kBytes)];  // 64 KiB of stack at most
  for (uint32_t word = 0; word < sizeof table; ++word) {
    const double value = double(Raw(static_cast<uint16_t>(word), r.flip) * r.scale + r.zero);
    table[word] = MapValue(value, statistics.minimum, limits.step);
  }
  const uint8_t caughtByte = MapValue(0.0, statistics.minimum, limits.step);

  MemoryFile again = samplesStart;
  SpanWriter writer(header, pixels);
  const size_t n = SampleCount(header);
  uint8_t spare[kBlock * kBytes];
  uint8_t bytes[kBlock];
  double maximum = catches.maximumBefore;
  for (size_t first = 0, block = 0; first < n; first += kBlock, ++block) {
    const size_t count = n - first < kBlock ? n - first : kBlock;
    const uint8_t* samples = TakeSamples<kBytes>(&again, count, spare);
    for (size_t i = 0; i < count; ++i) bytes[i] = table[WordAt<kBytes>(samples, i)];
    if (block >= catches.first && block <= catches.last) {
      for (size_t i = 0; i < count; ++i) {
        double value = double(Raw(WordAt<kBytes>(samples, i), r.flip) * r.scale + r.zero);
        if (first + i > 0 && maximum + kGuardReach < value) {
          value = 0;
          bytes[i] = caughtByte;
        }
        if (value > maximum) maximum = value;
      }
    }
    writer.Put(bytes, count);
  }
  return statistics;
}

}  // namespace

bool HasIntegerValues(const ThumbnailHeader& header) {
  if (header.bitsPerSample == 8) return true;
  if (header.bitsPerSample != 16) return false;
  // No zero of negative sign: with BZERO +0 or another integer, raw x BSCALE
  // + BZERO is never -0.
  if (!Integral(header.scale) || !Integral(header.zero) || std::signbit(header.zero)) return false;
  const double largest = 65535.0 * std::fabs(header.scale) + std::fabs(header.zero);
  return double(SampleCount(header)) * (largest + kGuardReach) < kExactLimit;
}

SampleStatistics FillIntegerThumbnail(MemoryFile* file, const ThumbnailHeader& header, uint8_t* pixels) {
  return header.bitsPerSample == 8 ? FillInteger<1>(file, header, pixels) : FillInteger<2>(file, header, pixels);
}
