// Cumulative distributions of histograms and their inversion.
#include "core/base/tabsample.h"

#include <cmath>

#include "deps/cern/fortran.h"

void cfd(float* cdf, int n, const float* hist) {
  float cf = 0.0f;
  cdf[0] = 0.0f;
  for (int k = 0; k < n; ++k) {
    cf = cf + hist[k];
    cdf[k + 1] = cf;
  }
  if (!(cf > 0.0f) || !std::isfinite(cf)) {
    // No probability to distribute: every bin is taken as equally likely.
    fort_print({"cfd: histogram total is not positive:", cf, "; flat distribution used"});
    for (int k = 1; k <= n; ++k) cdf[k] = static_cast<float>(k) / static_cast<float>(n);
    return;
  }
  const float f = 1.0f / cf;
  for (int k = 1; k <= n; ++k) cdf[k] = cdf[k] * f;
}

float prbin(const float* cdf, int n, float xmin, float step, float r) {
  // Bisection on the bin edges, 1-based as the edges are numbered:
  // edge k is cdf[k - 1].
  int lo = 1, hi = n + 1;
  for (;;) {
    const int m = (lo + hi) / 2;
    if (hi - lo == 1) {
      const float width = cdf[hi - 1] - cdf[lo - 1];
      // An empty bin is reached only by an R outside [0, 1].
      const float f = width != 0.0f ? (r - cdf[lo - 1]) / width : 0.0f;
      return xmin + step * (static_cast<float>(lo) + f - 1.0f);
    }
    const float d = cdf[m - 1] - r;
    if (d < 0.0f) {
      lo = m;
    } else if (d > 0.0f) {
      hi = m;
    } else if (d == 0.0f) {
      return xmin + step * static_cast<float>(m - 1);
    } else {
      return r; // R is not a number, nor is the result
    }
  }
}
