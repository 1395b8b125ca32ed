// RM48: Marsaglia and Zaman's universal generator RANMAR with 48-bit
// lagged-Fibonacci words, u(n) = u(n-97) - u(n-33) (mod 1), combined with
// the arithmetic sequence c(n) = c(n-1) - 7654321/2^24 (mod 16777213/2^24).
// The 97 starting words come from a 3-lag multiplicative Fibonacci
// generator mod 179 and a congruential generator mod 169, one bit per
// step.  Every operation is exact in double precision.
#include <cstdint>

#include "deps/cern/fortran.h"
#include "deps/cern/ranlux.h"

namespace {

constexpr int32_t kDefaultSeed = 54217137;
constexpr int32_t kGiga = 1000000000;

struct State {
  double u[97];
  double c = 0, cd = 0, cm = 0;
  double twom49 = 0;
  int i97 = 96, j97 = 32; // 0-based forms of 97 and 33
  bool seeded = false;
};
State st;

inline double step_lagged() {
  double uni = st.u[st.i97] - st.u[st.j97];
  if (uni < 0.0) uni += 1.0;
  st.u[st.i97] = uni;
  st.i97 = st.i97 == 0 ? 96 : st.i97 - 1;
  st.j97 = st.j97 == 0 ? 96 : st.j97 - 1;
  st.c -= st.cd;
  if (st.c < 0.0) st.c += st.cm;
  return uni;
}

void start(int32_t ijkl, long long ntot, long long ntot2) {
  fort_write("(A,I10,2X,2I10)", {" RM48 INITIALIZED:", ijkl, ntot, ntot2});
  st.twom49 = rm48_detail::fill_lagged(ijkl, 48, st.u);
  const double twom24 = 0x1p-24;
  st.c = 362436.0 * twom24;
  st.cd = 7654321.0 * twom24;
  st.cm = 16777213.0 * twom24;
  st.i97 = 96;
  st.j97 = 32;
  st.seeded = true;
  for (long long loop = 0; loop <= ntot2; ++loop) {
    const long long now = loop == ntot2 ? ntot : kGiga;
    if (now > 0) {
      fort_write("(A,I15)", {" RM48IN SKIPPING OVER ", now});
      for (long long k = 0; k < now; ++k) step_lagged();
    }
  }
}

} // namespace

namespace rm48_detail {
double fill_lagged(int32_t ijkl, int bits, double u[97]) {
  const int32_t ij = ijkl / 30082;
  const int32_t kl = ijkl - 30082 * ij;
  int32_t i = (ij / 177) % 177 + 2;
  int32_t j = ij % 177 + 2;
  int32_t k = (kl / 169) % 178 + 1;
  int32_t l = kl % 169;
  double t = 0.5;
  for (int ii = 0; ii < 97; ++ii) {
    double s = 0.0;
    t = 0.5;
    for (int jj = 0; jj < bits; ++jj) {
      const int32_t m = ((i * j) % 179) * k % 179;
      i = j;
      j = k;
      k = m;
      l = (53 * l + 1) % 169;
      if ((l * m) % 64 >= 32) s += t;
      t *= 0.5;
    }
    u[ii] = s;
  }
  return t;
}
} // namespace rm48_detail

void rm48in(int32_t ijklin, int32_t ntotin, int32_t ntot2n) {
  start(ijklin, ntotin > 0 ? ntotin : 0, ntot2n > 0 ? ntot2n : 0);
}

void rm48(double* rvec, int lenv) {
  if (!st.seeded) start(kDefaultSeed, 0, 0);
  for (int n = 0; n < lenv; ++n) {
    double uni = step_lagged() - st.c;
    if (uni < 0.0) uni += 1.0;
    rvec[n] = uni == 0.0 ? st.twom49 : uni;
  }
}
