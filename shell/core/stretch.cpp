#include "stretch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Statistics of more values than this come from an even subsample of them:
// enough for the median and spread to a fraction of the noise, and a cost
// that does not grow with the picture.
constexpr size_t kMaxStatisticsValues = size_t(1) << 15;
// The black point lies this many standard deviations (estimated as
// 1.4826 x MAD, which holds for Gaussian noise) below the median.
constexpr double kShadowSigmas = 2.8;
constexpr double kMadToSigma = 1.4826;
// The background (median) is shown at this brightness.
constexpr double kBackgroundTarget = 0.25;

double Median(std::vector<float>& values) {
  size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + middle, values.end());
  double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  double lower = *std::max_element(values.begin(), values.begin() + middle);
  return (lower + upper) / 2;
}

}  // namespace

PlaneStatistics StatisticsOf(const float* values, size_t count) {
  size_t step = count > kMaxStatisticsValues ? (count + kMaxStatisticsValues - 1) / kMaxStatisticsValues : 1;
  std::vector<float> finite;
  finite.reserve(count / step + 1);
  for (size_t i = 0; i < count; i += step) {
    if (std::isfinite(values[i])) finite.push_back(values[i]);
  }
  PlaneStatistics statistics;
  statistics.count = finite.size();
  if (finite.empty()) return statistics;
  auto [low, high] = std::minmax_element(finite.begin(), finite.end());
  statistics.minimum = *low;
  statistics.maximum = *high;
  statistics.median = Median(finite);
  for (float& value : finite) value = static_cast<float>(std::fabs(value - statistics.median));
  statistics.mad = Median(finite);
  return statistics;
}

Stretch AutoStretch(const PlaneStatistics& statistics) {
  Stretch stretch;
  double range = statistics.maximum - statistics.minimum;
  if (statistics.count == 0 || !(range > 0)) {
    stretch.flat = true;
    return stretch;
  }
  // In units of the range above the minimum.
  double median = (statistics.median - statistics.minimum) / range;
  double spread = kMadToSigma * statistics.mad / range;
  // Without spread (most samples equal) there is no noise floor to clip at;
  // the black point stays below 1 so that a median at the maximum still
  // leaves a range.
  double shadows = spread > 0 ? std::clamp(median - kShadowSigmas * spread, 0.0, std::min(median, 1 - 1e-6)) : 0.0;
  double background = (median - shadows) / (1 - shadows);
  // The curve that takes the background to its target; kept off 0 and 1,
  // where it would show everything white or black.
  stretch.midtone =
      background > 0 ? std::clamp(MidtoneTransfer(kBackgroundTarget, background), 1e-6, 1 - 1e-6) : 0.5;
  stretch.scale = 1 / (range * (1 - shadows));
  stretch.offset = -(statistics.minimum / range + shadows) / (1 - shadows);
  return stretch;
}
