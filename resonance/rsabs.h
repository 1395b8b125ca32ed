// Modulus of a single-precision complex amplitude.  For finite parts the
// value is the double-precision root of the exact double sum of squares,
// rounded once to float: what glibc's hypotf (and so std::abs) returns, at
// a fraction of the cost.  Infinite or NaN parts go through std::abs.
#pragma once

#include <cmath>
#include <complex>

inline float rs_cabs(std::complex<float> z) {
  const float x = z.real(), y = z.imag();
  if (std::isfinite(x) && std::isfinite(y)) [[likely]]
    return static_cast<float>(std::sqrt(static_cast<double>(x) * static_cast<double>(x) +
                                        static_cast<double>(y) * static_cast<double>(y)));
  return std::abs(z);
}
