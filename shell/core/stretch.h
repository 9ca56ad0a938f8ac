// The automatic stretch of the shell's pictures: robust limits from the
// median and the median absolute deviation of a plane's samples, then a
// midtone transfer curve that puts the background at a quarter of full
// brightness, so faint structure shows.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Over the finite values of one plane (or a regular subsample of them when
// there are many).
struct PlaneStatistics {
  size_t count = 0;  // finite values used
  double minimum = 0;
  double maximum = 0;
  double median = 0;  // the mean of the two middle values for an even count
  double mad = 0;     // median absolute deviation from the median
};

PlaneStatistics StatisticsOf(const float* values, size_t count);

// Where a value v lands: t = v x scale + offset is 0 at the black point and
// 1 at the maximum; the level is MidtoneTransfer(midtone, t).
struct Stretch {
  double scale = 0;
  double offset = 0;
  double midtone = 0.5;  // the t shown at half brightness
  bool flat = false;     // every value the same: shown mid-grey
};

Stretch AutoStretch(const PlaneStatistics& statistics);

// The curve through (0,0), (midtone,0.5) and (1,1): (m-1)t / ((2m-1)t - m),
// 0 below and 1 above.
inline double MidtoneTransfer(double midtone, double t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  return (midtone - 1) * t / ((2 * midtone - 1) * t - midtone);
}

// 0-255 for a value; 0 for NaN (a blank). Inline: it runs once a pixel.
inline uint8_t StretchedByte(const Stretch& stretch, float value) {
  if (std::isnan(value)) return 0;
  if (stretch.flat) return 128;
  return static_cast<uint8_t>(MidtoneTransfer(stretch.midtone, value * stretch.scale + stretch.offset) * 255 + 0.5);
}

// The levels of a plane whose values repeat, each distinct value's computed
// once: integer images take few values (a star field's sky a few hundred),
// and the curve costs a division a pixel. Direct-mapped on the value's bits;
// a slot starts as a NaN, whose level 0 it holds.
class LevelCache {
 public:
  explicit LevelCache(const Stretch& stretch)
      : stretch_(stretch), keys_(kSlots, kEmptyKey), levels_(kSlots, StretchedByte(stretch, NaNOf(kEmptyKey))) {}

  uint8_t Level(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t slot = (bits * 2654435769u) >> (32 - kSlotBits);
    if (keys_[slot] != bits) {
      keys_[slot] = bits;
      levels_[slot] = StretchedByte(stretch_, value);
    }
    return levels_[slot];
  }

 private:
  static constexpr int kSlotBits = 12;
  static constexpr uint32_t kSlots = uint32_t(1) << kSlotBits;
  static constexpr uint32_t kEmptyKey = 0xFFFFFFFFu;  // a NaN
  static float NaNOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  Stretch stretch_;
  std::vector<uint32_t> keys_;
  std::vector<uint8_t> levels_;
};
