// Rounding of computed reals to the integers the model, view and scene
// store: to nearest with ties to even, as the hardware's default mode does.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace zelto {

// Round to nearest, ties to even; 0 for a value that is not finite, and the
// int64 limits beyond them.
inline int64_t RoundEven(double value) {
  if (!std::isfinite(value)) return 0;
  const double r = std::nearbyint(value);  // default rounding mode: ties to even
  if (r >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (r <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

}  // namespace zelto
