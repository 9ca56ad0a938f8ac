// The automatic stretch of the shell's pictures: robust limits from the
// median and the median absolute deviation of a plane's samples, then a
// midtone transfer curve that puts the background at a quarter of full
// brightness, so faint structure shows.
#pragma once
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

// Where a value v lands: x = (v - minimum) / (maximum - minimum), then
// MidtoneTransfer(midtone, (x - shadows) / (1 - shadows)) clipped to 0..1.
struct Stretch {
  double minimum = 0;
  double maximum = 0;
  double shadows = 0;   // normalised black point
  double midtone = 0.5; // normalised value shown at half brightness
  bool flat = false;    // every value the same: shown mid-grey
};

Stretch AutoStretch(const PlaneStatistics& statistics);

// The curve through (0,0), (midtone,0.5) and (1,1): (m-1)x / ((2m-1)x - m).
double MidtoneTransfer(double midtone, double x);

// 0-255 for a value; 0 for NaN (a blank).
uint8_t StretchedByte(const Stretch& stretch, float value);
