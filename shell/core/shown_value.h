// The float a reader shows for a physical value.
#pragma once
#include <algorithm>
#include <cmath>
#include <limits>

// NaN for what is not finite, the largest float for what is beyond it.
// Written without branches, so that loops over rows of values vectorise.
inline float ShownValue(double physical) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  const double low = physical < -kLargest ? -kLargest : physical;
  const float clamped = static_cast<float>(low > kLargest ? kLargest : low);
  return std::fabs(physical) <= std::numeric_limits<double>::max() ? clamped
                                                                    : std::numeric_limits<float>::quiet_NaN();
}
