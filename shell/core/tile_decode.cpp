// A tile's data come from the first non-empty of its row's COMPRESSED_DATA
// (the algorithm's stream), GZIP_COMPRESSED_DATA (gzip of the raw samples)
// and UNCOMPRESSED_DATA (the raw values as the column's elements). Samples
// are big-endian. GZIP_1 and NOCOMPRESS hold the samples as they are,
// GZIP_2 the same bytes shuffled by significance; the samples are those of
// ZBITPIX (8-bit ones unsigned), or 32-bit integers where a floating-point
// image was quantised. In a quantised tile of SUBTRACTIVE_DITHER_2 the
// integer -2147483646 stands for an exact zero.
#include "tile_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "dither.h"
#include "gzip_tile.h"
#include "hcompress_decode.h"
#include "plio_decode.h"
#include "rice_decode.h"
#include "shown_value.h"

namespace {

constexpr int64_t kDitheredZero = -2147483646;

bool Fail(std::string* reason, const std::string& text) {
  *reason = text;
  return false;
}

uint64_t BigEndian(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// A signed integer of `count` bytes.
int64_t SignedBigEndian(const uint8_t* bytes, int count) {
  const uint64_t bits = BigEndian(bytes, count);
  const int shift = 64 - 8 * count;
  return static_cast<int64_t>(bits << shift) >> shift;
}

double RealBigEndian(const uint8_t* bytes, int count) {
  const uint64_t bits = BigEndian(bytes, count);
  if (count == 4) {
    const uint32_t narrow = static_cast<uint32_t>(bits);
    float value;
    std::memcpy(&value, &narrow, sizeof value);
    return value;
  }
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int ElementBytes(char type) {
  switch (type) {
    case 'B': return 1;
    case 'I': return 2;
    case 'J': case 'E': return 4;
    default: return 8;  // K, D
  }
}

// A fixed field of the row, as a number.
double FieldReal(const uint8_t* row, const TableColumn& column) {
  const uint8_t* at = row + column.offset;
  return column.type == 'E' || column.type == 'D' ? RealBigEndian(at, ElementBytes(column.type))
                                                  : static_cast<double>(SignedBigEndian(at, ElementBytes(column.type)));
}

int64_t FieldInteger(const uint8_t* row, const TableColumn& column) {
  return SignedBigEndian(row + column.offset, ElementBytes(column.type));
}

// The range of stored integers of an integer image.
void SampleRange(int bitpix, int64_t* low, int64_t* high) {
  switch (bitpix) {
    case 8: *low = 0, *high = 255; return;
    case 16: *low = INT16_MIN, *high = INT16_MAX; return;
    case 32: *low = INT32_MIN, *high = INT32_MAX; return;
    default: *low = INT64_MIN, *high = INT64_MAX; return;
  }
}

std::string BeyondRange(int64_t stored, int bitpix) {
  return "It holds " + std::to_string(stored) + ", beyond BITPIX " + std::to_string(bitpix) + " samples.";
}

// False with the reason when a stored integer lies beyond the image's
// samples. The extremes are found first, in a loop that vectorises.
template <typename T>
bool InRange(const T* stored, uint64_t pixels, int bitpix, std::string* reason) {
  int64_t low, high;
  SampleRange(bitpix, &low, &high);
  T least = pixels > 0 ? stored[0] : 0, most = least;
  for (uint64_t i = 0; i < pixels; ++i) {
    least = std::min(least, stored[i]);
    most = std::max(most, stored[i]);
  }
  if (least >= low && most <= high) return true;
  const T* beyond = std::find_if(stored, stored + pixels, [&](T value) { return value < low || value > high; });
  return Fail(reason, BeyondRange(*beyond, bitpix));
}

// Whether every value a Rice decoder of `bytePix` can give is a sample of
// BITPIX `bitpix`: it gives 0..255 for bytePix 1, the 16-bit range for 2
// and the 32-bit range for 4.
bool RiceWithinSamples(int bytePix, int bitpix) {
  return bytePix == 1 || (bytePix == 2 && bitpix >= 16) || bitpix >= 32;
}

// An integer image's shown values, BZERO + BSCALE x stored as ShownValue
// makes them, NaN for its blank. Where every physical value is a float,
// the plain conversion is what ShownValue gives, and its loop vectorises;
// where BSCALE is 1 and BZERO a whole number, the sum of two integers of at
// most 2^24 is the same whole number in integers as in doubles, and
// converting it once gives the same float.
template <typename T>
void ShowIntegers(const T* stored, uint64_t pixels, const FitsImageInfo& info, bool withinFloats, float* values) {
  const double zero = info.bzero, scale = info.bscale;
  const int64_t blank = info.blank;
  const bool hasBlank = info.hasBlank;
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr double kExactSum = 1 << 24;
  if (sizeof(T) == 4 && info.bitpix <= 16 && scale == 1 && zero == std::floor(zero) && std::fabs(zero) <= kExactSum) {
    const auto wholeZero = static_cast<int32_t>(zero);
    for (uint64_t i = 0; i < pixels; ++i) {
      const float shown = static_cast<float>(static_cast<int32_t>(stored[i]) + wholeZero);
      values[i] = hasBlank && stored[i] == blank ? kNaN : shown;
    }
  } else if (withinFloats) {
    for (uint64_t i = 0; i < pixels; ++i) {
      const float shown = static_cast<float>(zero + scale * static_cast<double>(stored[i]));
      values[i] = hasBlank && stored[i] == blank ? kNaN : shown;
    }
  } else {
    for (uint64_t i = 0; i < pixels; ++i) {
      values[i] = hasBlank && stored[i] == blank ? kNaN : ShownValue(zero + scale * static_cast<double>(stored[i]));
    }
  }
}

// Whether every physical value BZERO + BSCALE x stored of an integer image
// of at most 32 bits lies within the floats (none is clamped when shown).
bool WithinFloats(const FitsImageInfo& info) {
  if (info.bitpix <= 0 || info.bitpix > 32) return false;
  const double reach = std::ldexp(1.0, info.bitpix);
  return std::isfinite(info.bzero) && std::isfinite(info.bscale) &&
         std::fabs(info.bzero) + std::fabs(info.bscale) * reach <= std::numeric_limits<float>::max();
}

// What restores one quantised tile.
struct Quantisation {
  double scale, zero;
  bool hasBlank;
  int64_t blank;
  bool dithered, keepsZeros, floats;
  int seed;
  uint64_t tileRow;
};

template <typename T>
bool RestoreQuantised(const T* stored, uint64_t pixels, const Quantisation& q, double* values, std::string* reason) {
  DitherWalk walk(q.seed, q.tileRow);
  for (uint64_t i = 0; i < pixels; ++i) {
    const int64_t value = stored[i];
    if (value < INT32_MIN || value > INT32_MAX) return Fail(reason, BeyondRange(value, 32));
    const float dither = q.dithered ? walk.Next() : 0.0f;
    double restored;
    if (q.hasBlank && value == q.blank) {
      restored = std::numeric_limits<double>::quiet_NaN();
    } else if (q.keepsZeros && value == kDitheredZero) {
      restored = 0;
    } else if (q.dithered) {
      restored = (static_cast<double>(value) - dither + 0.5) * q.scale + q.zero;
    } else {
      restored = static_cast<double>(value) * q.scale + q.zero;
    }
    values[i] = q.floats ? static_cast<double>(static_cast<float>(restored)) : restored;
  }
  return true;
}

}  // namespace

TileDecoder::TileDecoder(const FitsImageInfo& info) : info_(info), withinFloats_(WithinFloats(info)) {}

bool TileDecoder::Decode(const TileBytes& tile, uint64_t width, uint64_t height, uint64_t depth, float* values,
                         std::string* reason) {
  const uint64_t pixels = width * height * depth;
  bool ok = Unpack(tile, width, height, pixels, reason);
  if (ok && content_ == Content::kIntegers) {
    ok = IntegersInRange(pixels, reason);
    if (ok && narrowIntegers_) ShowIntegers(narrow_.data(), pixels, info_, withinFloats_, values);
    if (ok && !narrowIntegers_) ShowIntegers(integers_.data(), pixels, info_, withinFloats_, values);
  } else if (ok) {
    stored_.resize(pixels);
    ok = FinishReals(tile, pixels, stored_.data(), reason);
    for (uint64_t i = 0; ok && i < pixels; ++i) values[i] = ShownValue(info_.bzero + info_.bscale * stored_[i]);
  }
  if (ok) return true;
  *reason = TileFailure(tile.index, *reason);
  return false;
}

bool TileDecoder::Decode(const TileBytes& tile, uint64_t width, uint64_t height, uint64_t depth, int32_t* values,
                         std::string* reason) {
  const uint64_t pixels = width * height * depth;
  if (Unpack(tile, width, height, pixels, reason) && IntegersInRange(pixels, reason)) {
    if (narrowIntegers_) {
      std::copy(narrow_.begin(), narrow_.begin() + pixels, values);
    } else {
      std::transform(integers_.begin(), integers_.begin() + pixels, values,
                     [](int64_t value) { return static_cast<int32_t>(value); });
    }
    return true;
  }
  *reason = TileFailure(tile.index, *reason);
  return false;
}

bool TileDecoder::Unpack(const TileBytes& tile, uint64_t width, uint64_t height, uint64_t pixels,
                         std::string* reason) {
  // Quantised values are found in COMPRESSED_DATA only.
  const bool quantised = info_.tiles.quantization != TileQuantization::kNone && info_.bitpix < 0;
  content_ = info_.bitpix > 0 ? Content::kIntegers : Content::kReals;
  narrowIntegers_ = false;
  narrowWithinSamples_ = false;
  switch (tile.source) {
    case TileBytes::Source::kCompressed:
      if (quantised) content_ = Content::kQuantised;
      return DecodeCompressed(tile, width, height, pixels, reason);
    case TileBytes::Source::kGzipped:
      return DecodeBytes(tile, pixels, std::abs(info_.bitpix) / 8, Packing::kGzip, reason);
    case TileBytes::Source::kUncompressed:
      return TakeElements(tile, pixels, reason);
  }
  return false;
}

bool TileDecoder::DecodeCompressed(const TileBytes& tile, uint64_t width, uint64_t height, uint64_t pixels,
                                   std::string* reason) {
  const TiledLayout& layout = info_.tiles;
  switch (layout.compression) {
    case TileCompression::kRice:
      narrow_.resize(pixels);
      if (!RiceDecode(tile.data, tile.size, layout.riceBytePix, layout.riceBlockSize, narrow_.data(), pixels,
                      reason))
        return false;
      narrowIntegers_ = true;
      narrowWithinSamples_ = RiceWithinSamples(layout.riceBytePix, info_.bitpix);
      return true;
    case TileCompression::kPlio:
      if (tile.size % 2 != 0) return Fail(reason, "Its PLIO_1 data are not whole 16-bit words.");
      narrow_.resize(pixels);
      if (!PlioDecode(tile.data, tile.size / 2, narrow_.data(), pixels, reason)) return false;
      narrowIntegers_ = true;
      return true;
    case TileCompression::kHcompress:
      integers_.resize(pixels);
      return HcompressDecode(tile.data, tile.size, static_cast<uint32_t>(width),
                             static_cast<uint32_t>(height), layout.smooth, integers_.data(), reason);
    case TileCompression::kGzip1:
    case TileCompression::kGzip2:
    case TileCompression::kNone:
      break;
  }
  const int sampleBytes = content_ == Content::kQuantised ? 4 : std::abs(info_.bitpix) / 8;
  const Packing packing = layout.compression == TileCompression::kNone    ? Packing::kRaw
                          : layout.compression == TileCompression::kGzip2 ? Packing::kShuffledGzip
                                                                          : Packing::kGzip;
  return DecodeBytes(tile, pixels, sampleBytes, packing, reason);
}

bool TileDecoder::DecodeBytes(const TileBytes& tile, uint64_t pixels, int sampleBytes, Packing packing,
                              std::string* reason) {
  const bool reals = content_ == Content::kReals;
  const uint64_t size = pixels * static_cast<uint64_t>(sampleBytes);
  if (packing == Packing::kRaw) {
    if (tile.size != size)
      return Fail(reason, "It holds " + std::to_string(tile.size) + " bytes, not the " + std::to_string(size) +
                              " its pixels take.");
    TakeSamples(tile.data, pixels, sampleBytes, reals);
    return true;
  }
  samples_.resize(size);
  if (!InflateTile(tile.data, tile.size, samples_.data(), samples_.size(), reason)) return false;
  if (packing == Packing::kShuffledGzip) {
    unshuffled_.resize(size);
    UnshuffleBytes(samples_.data(), pixels, sampleBytes, unshuffled_.data());
    TakeSamples(unshuffled_.data(), pixels, sampleBytes, reals);
  } else {
    TakeSamples(samples_.data(), pixels, sampleBytes, reals);
  }
  return true;
}

void TileDecoder::TakeSamples(const uint8_t* bytes, uint64_t pixels, int sampleBytes, bool reals) {
  if (reals) {
    reals_.resize(pixels);
    for (uint64_t i = 0; i < pixels; ++i) reals_[i] = RealBigEndian(bytes + i * sampleBytes, sampleBytes);
    return;
  }
  integers_.resize(pixels);
  for (uint64_t i = 0; i < pixels; ++i) {
    const uint8_t* at = bytes + i * sampleBytes;
    integers_[i] = sampleBytes == 1 ? at[0] : SignedBigEndian(at, sampleBytes);
  }
}

// UNCOMPRESSED_DATA: the raw values, of the image's kind.
bool TileDecoder::TakeElements(const TileBytes& tile, uint64_t pixels, std::string* reason) {
  const char type = tile.column->type;
  const bool reals = type == 'E' || type == 'D';
  if (reals != (info_.bitpix < 0)) return Fail(reason, "Its UNCOMPRESSED_DATA are not of the image's kind.");
  if (tile.count != pixels)
    return Fail(reason, "It holds " + std::to_string(tile.count) + " values, not " + std::to_string(pixels) + ".");
  TakeSamples(tile.data, pixels, ElementBytes(type), reals);
  return true;
}

bool TileDecoder::IntegersInRange(uint64_t pixels, std::string* reason) const {
  if (narrowIntegers_) return narrowWithinSamples_ || InRange(narrow_.data(), pixels, info_.bitpix, reason);
  return InRange(integers_.data(), pixels, info_.bitpix, reason);
}

bool TileDecoder::FinishReals(const TileBytes& tile, uint64_t pixels, double* values, std::string* reason) const {
  if (content_ == Content::kQuantised) return Dequantise(tile, pixels, values, reason);
  for (uint64_t i = 0; i < pixels; ++i) {
    values[i] = info_.bitpix == -32 ? static_cast<double>(static_cast<float>(reals_[i])) : reals_[i];
  }
  return true;
}

bool TileDecoder::Dequantise(const TileBytes& tile, uint64_t pixels, double* values, std::string* reason) const {
  const TiledLayout& layout = info_.tiles;
  const uint8_t* row = tile.row;
  Quantisation q;
  q.scale = layout.scaleColumn.present ? FieldReal(row, layout.scaleColumn) : layout.scale;
  q.zero = layout.zeroColumn.present ? FieldReal(row, layout.zeroColumn) : layout.zero;
  q.hasBlank = layout.blankColumn.present || layout.hasBlank;
  q.blank = layout.blankColumn.present ? FieldInteger(row, layout.blankColumn) : layout.blank;
  q.dithered = layout.quantization != TileQuantization::kNoDither;
  q.keepsZeros = layout.quantization == TileQuantization::kSubtractiveDither2;
  q.floats = info_.bitpix == -32;
  if (q.dithered && (layout.ditherSeed < 1 || layout.ditherSeed > kDitherValues))
    return Fail(reason, "ZDITHER0 " + std::to_string(layout.ditherSeed) + " is out of range.");
  q.seed = q.dithered ? static_cast<int>(layout.ditherSeed) : 1;
  q.tileRow = tile.index;
  return narrowIntegers_ ? RestoreQuantised(narrow_.data(), pixels, q, values, reason)
                         : RestoreQuantised(integers_.data(), pixels, q, values, reason);
}
