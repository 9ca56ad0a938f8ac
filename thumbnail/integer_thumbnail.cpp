#include "integer_thumbnail.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "picture_writer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kBlock = 4096;
// Integers below 2^53 and their sums are exact in doubles; the bounds below
// are computed in doubles themselves, so they keep a margin of 2.
constexpr double kExactLimit = 4503599627370496.0;  // 2^52
constexpr double kGuardReach = 32767.0;

bool Integral(double x) { return std::floor(x) == x && std::fabs(x) < kExactLimit; }

// How the raw words of a sample kind become values: value = raw x scale +
// zero, exactly, in 64-bit integers. The raw sample is read as a signed
// 16-bit key in the same order, word ^ keyFlip, plus keyOffset: signed
// 16-bit words are their own keys, unsigned ones have the top bit flipped.
struct IntegerReading {
  uint16_t keyFlip;
  int32_t keyOffset;
  int64_t scale, zero;
  bool guarded;  // 16 bits: a value far above the maximum so far becomes 0
};

IntegerReading ReadingOf(const ThumbnailHeader& header) {
  if (header.bitsPerSample == 8) return {0, 0, 1, 0, false};  // BSCALE and BZERO do not apply
  const bool isSigned = header.zero != 0.0;
  return {static_cast<uint16_t>(isSigned ? 0 : 0x8000), isSigned ? 0 : 0x8000, static_cast<int64_t>(header.scale),
          static_cast<int64_t>(header.zero), true};
}

inline int16_t Key(uint16_t word, const IntegerReading& r) { return static_cast<int16_t>(word ^ r.keyFlip); }
inline int64_t Value(uint16_t word, const IntegerReading& r) {
  return (Key(word, r) + r.keyOffset) * r.scale + r.zero;
}

// The raw word of sample i of big-endian samples of kBytes bytes.
template <int kBytes>
inline uint16_t WordAt(const uint8_t* samples, size_t i) {
  if (kBytes == 1) return samples[i];
  uint16_t word;
  memcpy(&word, samples + 2 * i, 2);
  return __builtin_bswap16(word);
}

// A sample's bytes as one machine word, in the machine's byte order.
template <int kBytes>
struct StoredWord {
  using type = uint16_t;
};
template <>
struct StoredWord<1> {
  using type = uint8_t;
};

template <int kBytes>
inline typename StoredWord<kBytes>::type StoredAt(const uint8_t* samples, size_t i) {
  typename StoredWord<kBytes>::type stored;
  memcpy(&stored, samples + kBytes * i, kBytes);
  return stored;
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

// The smallest and largest key of a block and the sum of its keys.
struct BlockKeys {
  int16_t low = INT16_MAX, high = INT16_MIN;
  int32_t sum = 0;  // at most kBlock x 2^15
};

template <int kBytes>
BlockKeys KeysOf(const uint8_t* samples, size_t count, const IntegerReading& r) {
  BlockKeys k;
  size_t i = 0;
#if defined(__SSE2__)
  if (kBytes == 2 && count >= 8) {
    // Eight keys at a time: the words' bytes swapped, the top bit flipped
    // where the samples are unsigned.
    const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(r.keyFlip)), ones = _mm_set1_epi16(1);
    __m128i low = _mm_set1_epi16(INT16_MAX), high = _mm_set1_epi16(INT16_MIN), sums = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 2 * i));
      x = _mm_xor_si128(_mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8)), flip);
      low = _mm_min_epi16(low, x);
      high = _mm_max_epi16(high, x);
      sums = _mm_add_epi32(sums, _mm_madd_epi16(x, ones));
    }
    alignas(16) int16_t lows[8], highs[8];
    alignas(16) int32_t parts[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
    _mm_store_si128(reinterpret_cast<__m128i*>(parts), sums);
    for (int lane = 0; lane < 8; ++lane) {
      k.low = lows[lane] < k.low ? lows[lane] : k.low;
      k.high = highs[lane] > k.high ? highs[lane] : k.high;
    }
    k.sum = parts[0] + parts[1] + parts[2] + parts[3];
  }
#endif
  for (; i < count; ++i) {
    const int16_t key = Key(WordAt<kBytes>(samples, i), r);
    k.low = key < k.low ? key : k.low;
    k.high = key > k.high ? key : k.high;
    k.sum += key;
  }
  return k;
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
SampleStatistics CountSamples(MemoryFile* file, const ThumbnailHeader& header, uint8_t* spare, Catches* catches) {
  const IntegerReading r = ReadingOf(header);
  const SampleStatistics start = StartingStatistics(header.bitsPerSample);
  double minimum = start.minimum, maximum = start.maximum;
  int64_t sum = 0;
  const size_t n = SampleCount(header);
  for (size_t first = 0, block = 0; first < n; first += kBlock, ++block) {
    const size_t count = n - first < kBlock ? n - first : kBlock;
    const uint8_t* samples = TakeSamples<kBytes>(file, count, spare);
    // In signed 16 bits, which compare and add in vectors.
    const BlockKeys keys = KeysOf<kBytes>(samples, count, r);
    const int64_t low = keys.low + r.keyOffset, high = keys.high + r.keyOffset;
    const int64_t rawSum = keys.sum + int64_t(count) * r.keyOffset;
    // BSCALE is never 0 (a header's 0 counts as 1): the values keep or
    // reverse the samples' order.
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
      int64_t value = Value(WordAt<kBytes>(samples, i), r);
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


// Statistics, limits, then the pixels through a table of the byte of every
// raw word; the guard is replayed in the blocks where it caught samples.
template <int kBytes>
SampleStatistics FillInteger(MemoryFile* file, const ThumbnailHeader& header, uint8_t* pixels,
                             const BeforePixels& beforePixels) {
  const MemoryFile samplesStart = *file;
  uint8_t spare[kBlock * kBytes];
  Catches catches;
  const SampleStatistics statistics = CountSamples<kBytes>(file, header, spare, &catches);
  const DisplayLimits limits = ChooseDisplayLimits(header, statistics);
  const IntegerReading r = ReadingOf(header);
  // The byte of every sample as it lies in the file, indexed by its bytes
  // as the machine reads them (no byte swap per sample); 64 KiB of stack at
  // most.
  uint8_t table[1 << (8 * kBytes)];
  for (uint32_t stored = 0; stored < sizeof table; ++stored) {
    uint8_t bytes[kBytes];
    const auto index = static_cast<typename StoredWord<kBytes>::type>(stored);
    memcpy(bytes, &index, kBytes);
    const double value = double(Value(WordAt<kBytes>(bytes, 0), r));
    table[stored] = MapValue(value, statistics.minimum, limits.step);
  }
  const uint8_t caughtByte = MapValue(0.0, statistics.minimum, limits.step);
  if (beforePixels) beforePixels();

  MemoryFile again = samplesStart;
  PictureWriter writer(header, pixels);
  const size_t n = SampleCount(header);
  uint8_t bytes[kBlock];
  double maximum = catches.maximumBefore;
  for (size_t first = 0, block = 0; first < n; first += kBlock, ++block) {
    const size_t count = n - first < kBlock ? n - first : kBlock;
    const uint8_t* samples = TakeSamples<kBytes>(&again, count, spare);
    if (block < catches.first || block > catches.last) {
      writer.Put(count, [&](size_t i) { return table[StoredAt<kBytes>(samples, i)]; });
      continue;
    }
    for (size_t i = 0; i < count; ++i) {
      double value = double(Value(WordAt<kBytes>(samples, i), r));
      bytes[i] = table[StoredAt<kBytes>(samples, i)];
      if (first + i > 0 && maximum + kGuardReach < value) {
        value = 0;
        bytes[i] = caughtByte;
      }
      if (value > maximum) maximum = value;
    }
    writer.Put(count, [&](size_t i) { return bytes[i]; });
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

SampleStatistics FillIntegerThumbnail(MemoryFile* file, const ThumbnailHeader& header, uint8_t* pixels,
                                      const BeforePixels& beforePixels) {
  return header.bitsPerSample == 8 ? FillInteger<1>(file, header, pixels, beforePixels)
                                   : FillInteger<2>(file, header, pixels, beforePixels);
}
