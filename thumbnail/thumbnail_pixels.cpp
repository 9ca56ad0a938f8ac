#include "thumbnail_pixels.h"

#include <cmath>
#include <cstring>

#include "integer_thumbnail.h"
#include "picture_writer.h"

namespace {

// Combines n bytes, most significant first, as the reader delivers them: a
// missing byte (-1) sets every bit from its place down, so a sample that
// runs past the end of the file has all bits set.
uint32_t TakeBigEndian(MemoryFile* file, int n) {
  uint32_t word = 0;
  if (file->remaining >= n) {
    // The whole sample is there: no byte can be missing.
    for (int i = 0; i < n; ++i) word = (word << 8) | file->cursor[i];
    file->cursor += n;
    file->remaining -= n;
    return word;
  }
  for (int i = 0; i < n; ++i) word = (word << 8) | static_cast<uint32_t>(TakeByte(file));
  return word;
}

double Sample8(MemoryFile* file, const ThumbnailHeader&, size_t, const SampleStatistics&) {
  return static_cast<uint8_t>(TakeBigEndian(file, 1));
}

double Sample16(MemoryFile* file, const ThumbnailHeader& header, size_t index, const SampleStatistics& s) {
  uint16_t word = static_cast<uint16_t>(TakeBigEndian(file, 2));
  double raw = header.zero == 0.0 ? double(word) : double(static_cast<int16_t>(word));
  double v = raw * header.scale + header.zero;
  // A value far above everything before it is taken for a fault of the
  // data; the first sample that is not blank has nothing before it and is
  // always kept. Blanks pass untouched.
  const bool finiteBefore = index > s.blanks;
  if (std::isfinite(v) && finiteBefore && (s.maximum + 32767.0) < v) v = 0.0;
  return v;
}

double Sample32(MemoryFile* file, const ThumbnailHeader& header, size_t, const SampleStatistics& s) {
  uint32_t word = TakeBigEndian(file, 4);
  double raw;
  if (header.negativeBitpix) {
    float f;
    memcpy(&f, &word, sizeof f);
    raw = f;
  } else {
    raw = header.zero == 0.0 ? double(word) : double(static_cast<int32_t>(word));
  }
  double v = raw * header.scale + header.zero;
  if (std::isfinite(v) && !((s.maximum + v) < 4294967295.0 || s.maximum < 0.0)) v = 0.0;
  return v;
}

// Decodes the samples in file order and hands each value to `visit`,
// keeping the running statistics that the guards read.
template <typename SampleReader, typename Visit>
void DecodeAll(MemoryFile* file, const ThumbnailHeader& header, SampleStatistics* s, SampleReader read, Visit visit) {
  const size_t n = SampleCount(header);
  for (size_t i = 0; i < n; ++i) {
    const double v = read(file, header, i, *s);
    visit(v);
    if (!std::isfinite(v)) {
      ++s->blanks;
      continue;
    }
    if (v < s->minimum) s->minimum = v;
    if (v > s->maximum) s->maximum = v;
    s->sum += v;
  }
  if (s->blanks == n) *s = SampleStatistics{0.0, 0.0, 0.0, 0};
}

// False for a sample size without a reader (only 8, 16 and 32 bits).
template <typename Visit>
bool ForEachSample(MemoryFile* file, const ThumbnailHeader& header, SampleStatistics* statistics, Visit visit) {
  *statistics = StartingStatistics(header.bitsPerSample);
  switch (header.bitsPerSample) {
    case 8: DecodeAll(file, header, statistics, Sample8, visit); return true;
    case 16: DecodeAll(file, header, statistics, Sample16, visit); return true;
    case 32: DecodeAll(file, header, statistics, Sample32, visit); return true;
    default: return false;
  }
}


}  // namespace

size_t SampleCount(const ThumbnailHeader& header) {
  return size_t(header.width) * size_t(header.height) * size_t(Planes(header));
}

SampleStatistics StartingStatistics(int32_t bitsPerSample) {
  switch (bitsPerSample) {
    case 8: return {65535.0, -65535.0, 0.0, 0};
    case 16:
    case 32: return {4294967295.0, -4294967295.0, 0.0, 0};
    default: return {4294967295.0, 0.0, 0.0, 0};
  }
}

bool DecodeSamples(MemoryFile* file, const ThumbnailHeader& header, double* values, SampleStatistics* statistics) {
  return ForEachSample(file, header, statistics, [&values](double v) { *values++ = v; });
}

DisplayLimits ChooseDisplayLimits(const ThumbnailHeader& header, const SampleStatistics& s) {
  const double minimum = s.minimum, maximum = s.maximum;
  const double n = double(header.width) * double(header.height) * double(Planes(header)) - double(s.blanks);
  double mean = s.sum / n;
  const double half = (maximum - minimum) / 2;
  if (mean == 0 && half == 0) {
    const double top = header.bitsPerSample == 8 ? 255.0 : header.bitsPerSample == 16 ? 65535.0 : 4294967295.0;
    mean = top / 2;
  } else if (mean == 0) {
    mean = half;
  }
  double upper = maximum / ((maximum / (mean - minimum)) * 0.15);
  double lower = (upper / maximum) * minimum;
  if (header.white != 0 && header.white < upper && !header.plugIn) {
    if (header.white > mean) {
      upper = header.white;
      lower = header.black;
    }
  } else if (upper > maximum) {
    upper = maximum;
    lower = minimum;
  }
  if (header.plugIn) {
    upper = maximum;
    lower = minimum;
  }
  if (upper <= lower) upper = lower + (upper - lower) / 2;
  double step = (upper - lower) / 256;
  if (step == 0) step = 1;
  return {lower, upper, step};
}

uint8_t MapValue(double v, double minimum, double step) {
  if (!std::isfinite(v)) return 0;  // a blank is black
  double q = (v - minimum) / step;
  if (!(q >= 0)) return 0;  // negative or NaN
  if (q > 255) return 255;
  return static_cast<uint8_t>(q);
}

SampleStatistics FillThumbnailPixels(MemoryFile* file, const ThumbnailHeader& header, uint8_t* pixels,
                                     const BeforePixels& beforePixels) {
  if (HasIntegerValues(header)) return FillIntegerThumbnail(file, header, pixels, beforePixels);
  const size_t pixelCount = size_t(header.width) * size_t(header.height);
  // The samples are read twice instead of being kept: once for the
  // statistics, once more, from the same place, for the pixels. The second
  // reading repeats the first exactly, guards included.
  const MemoryFile samples = *file;
  SampleStatistics statistics;
  const bool decoded = ForEachSample(file, header, &statistics, [](double) {});
  if (beforePixels) beforePixels();
  if (!decoded) {
    memset(pixels, 0, pixelCount * 4);
    return statistics;
  }
  const DisplayLimits limits = ChooseDisplayLimits(header, statistics);
  PictureWriter writer(header, pixels);
  MemoryFile again = samples;
  SampleStatistics replayed;
  const double minimum = statistics.minimum, step = limits.step;
  ForEachSample(&again, header, &replayed,
                [&](double v) { writer.Put(1, [&](size_t) { return MapValue(v, minimum, step); }); });
  for (size_t i = 0; i < pixelCount; ++i) pixels[4 * i + 3] = 0;
  return statistics;
}

int32_t ImageViewArgument(double v) {
  // Conversions outside the 64-bit range are undefined in C++; x86 gives
  // the "integer indefinite" 0x8000000000000000 there, whose low half is 0.
  if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v))));
}
