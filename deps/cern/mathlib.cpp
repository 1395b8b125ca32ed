// Adaptive Gauss-Legendre integration, the gamma function and the sorting
// of a real table.
#include "deps/cern/mathlib.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "deps/cern/fortran.h"

namespace {

// Positive abscissae and weights of the 8- and 16-point Gauss-Legendre
// rules on [-1, 1].
constexpr double kX8[4] = {0.18343464249564980784, 0.52553240991632899082, 0.79666647741362672797,
                           0.96028985649753628717};
constexpr double kW8[4] = {0.36268378337836199021, 0.31370664587788726907, 0.22238103445337448205,
                           0.10122853629037625867};
constexpr double kX16[8] = {0.09501250983763744051, 0.28160355077925891543, 0.45801677765722736968,
                            0.61787624440264377057, 0.75540440835500299865, 0.86563120238783175520,
                            0.94457502307323260027, 0.98940093499164993851};
constexpr double kW16[8] = {0.18945061045506850217, 0.18260341504492358378, 0.16915651939500253587,
                            0.14959598881657673597, 0.12462897125553387689, 0.09515851168249278569,
                            0.06225352393864789363, 0.02715245941175409641};

// Upper bound on the panels one integral may evaluate (each panel costs 24
// function values); a smooth integrand needs a few hundred at most.
constexpr long kMaxPanels = 200000;

} // namespace

double dgauss(DgaussFn f, void* ctx, double a, double b, double eps) {
  double h = 0.0;
  if (b == a) return 0.0;
  const double cnst = 0.005 / std::fabs(b - a);
  double bb = a;
  long panels = 0;
  // Panel [aa, bb]: accept the 16-point value when the 8-point value agrees
  // with it to EPS (1 + |G16|), else halve the panel from its left end.
  for (;;) {
    const double aa = bb;
    bb = b;
    for (;;) {
      const double c1 = 0.5 * (bb + aa);
      const double c2 = 0.5 * (bb - aa);
      double s8 = 0.0;
      for (int i = 0; i < 4; ++i) {
        const double u = c2 * kX8[i];
        s8 += kW8[i] * (f(c1 + u, ctx) + f(c1 - u, ctx));
      }
      double s16 = 0.0;
      for (int i = 0; i < 8; ++i) {
        const double u = c2 * kX16[i];
        s16 += kW16[i] * (f(c1 + u, ctx) + f(c1 - u, ctx));
      }
      s16 = c2 * s16;
      if (std::fabs(s16 - c2 * s8) <= eps * (1.0 + std::fabs(s16))) {
        h += s16;
        break;
      }
      bb = c1;
      if (1.0 + cnst * std::fabs(c2) == 1.0 || ++panels > kMaxPanels) {
        fort_write("(' DGAUSS: TOO HIGH ACCURACY REQUIRED, EPS =',1PD10.3,' ON [',"
                   "1PD12.5,',',1PD12.5,'], RESULT SET TO 0')",
                   {eps, a, b});
        return 0.0;
      }
    }
    if (bb == b) return h;
  }
}

float cern_gamma(float x) {
  const double xd = x;
  if (xd <= 0.0 && xd == std::floor(xd)) {
    fort_write("(' GAMMA: ARGUMENT IS NON-POSITIVE INTEGER, X =',1PE15.6,', RESULT SET TO 0')",
               {x});
    return 0.0f;
  }
  const double g = std::tgamma(xd);
  if (!std::isfinite(g) || std::fabs(g) > 3.4028234663852886e38) {
    fort_write("(' GAMMA: ARGUMENT TOO LARGE, X =',1PE15.6,', RESULT SET TO 0')", {x});
    return 0.0f;
  }
  return static_cast<float>(g);
}

void sortrq(float* a, int nc, int nr, int ns) {
  const int col = ns < 0 ? -ns : ns;
  if (nc <= 0 || nr <= 1 || col < 1 || col > nc) return;
  // Rows are moved whole; rows with equal keys keep their order.
  std::vector<int> idx(nr);
  std::iota(idx.begin(), idx.end(), 0);
  const float* key = a + (col - 1);
  if (ns > 0) {
    std::stable_sort(idx.begin(), idx.end(),
                     [&](int i, int j) { return key[i * nc] < key[j * nc]; });
  } else {
    std::stable_sort(idx.begin(), idx.end(),
                     [&](int i, int j) { return key[i * nc] > key[j * nc]; });
  }
  std::vector<float> tmp(a, a + static_cast<std::size_t>(nc) * nr);
  for (int r = 0; r < nr; ++r)
    std::copy_n(tmp.data() + static_cast<std::size_t>(idx[r]) * nc, nc,
                a + static_cast<std::size_t>(r) * nc);
}
