#pragma once

// The figures the benchmarks and the soak print over a run's values.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace testbed {

// The middle value, or the mean of the two middle ones; 0 when there are none.
template <class T>
double Median(std::vector<T> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1
             ? static_cast<double>(values[n / 2])
             : (static_cast<double>(values[n / 2 - 1]) + static_cast<double>(values[n / 2])) / 2;
}

// Nearest rank: the smallest value that at least `fraction` of the values do not exceed.
// 0 gives the least, 1 the greatest; none gives a value-initialised T.
template <class T>
T Percentile(std::vector<T> values, double fraction) {
  if (values.empty()) return T{};
  std::sort(values.begin(), values.end());
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

}  // namespace testbed
