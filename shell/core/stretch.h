// The automatic stretch of the shell's pictures: robust limits from the
// median and the median absolute deviation of a plane's samples, then a
// midtone transfer curve that puts the background at a quarter of full
// brightness, so faint structure shows.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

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
