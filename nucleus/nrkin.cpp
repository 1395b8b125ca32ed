// Kinematic routines of the nucleon cascade and the grid lookups and
// two-body kinematics shared with the fixed-nucleus tracker.
#include <cmath>

#include "core/base/kinematics.h"
#include "core/base/random.h"
#include "deps/cern/fortran.h"
#include "nucleus/nncoll.h"
#include "nucleus/records.h"

namespace {

inline float sqrt_r(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
inline float cos_r(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float sin_r(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }

// The von Neumann azimuth accepts pi/4 of its tries.
constexpr long kMaxAzioTries = 10000000;

} // namespace

// Brackets x on a grid whose point i lies at (i - 1) step and returns 1-based neighbours plus the
// weight of ihi. The 0.01 counts values just below a grid point as on it. For x = 0.5 and step
// 0.2: k = 2, ilo = 3, ihi = 4, frac = 0.5. Past either end, both indices pin to that end with
// frac 1.
void nrhis(float x, float step, int npt, int& ilo, int& ihi, float& frac) {
  const int k = static_cast<int>(x / step + 0.01f);
  frac = (x - static_cast<float>(k) * step) / step;
  ilo = k + 1;
  ihi = k + 2;
  if (ilo >= npt) {
    ilo = ihi = npt;
    frac = 1.0f;
  }
  if (ilo <= 0) {
    ilo = ihi = 1;
    frac = 1.0f;
  }
}

void nuchis(float x, float step, int n, int& lo, int& hi, float& frac) {
  const int b = static_cast<int>(x / step + 1.0f);
  lo = b;
  hi = b + 1;
  frac = (x - static_cast<float>(b - 1) * step) / step;
  if (b >= n) {
    lo = hi = n;
    frac = 1.0f;
  }
  // Below the grid the first point is used, through lo = 1 with frac 0.
  if (lo <= 0) {
    lo = 1;
    hi = 2;
    frac = 0.0f;
  }
}

// A cos above 1 or a negative phi requests a random one; this is how the 2.0 from nrcst becomes an
// isotropic angle.
void nrranve(float absp, float vec[3], float cost, float phi) {
  if (cost > 1.0f) cost = 2.0f * ranf() - 1.0f;
  if (phi < 0.0f) phi = 6.28318f * ranf();
  const float sint = std::fabs(cost) == 1.0f ? 0.0f : sqrt_r(1.0f - cost * cost);
  vec[0] = absp * sint * cos_r(phi);
  vec[1] = absp * sint * sin_r(phi);
  vec[2] = absp * cost;
}

// For a point in the quarter disc, cs = (r2^2 - r1^2)/(r1^2 + r2^2) and |ss| = 2 r1 r2/(r1^2 +
// r2^2). These are the cosine and sine of twice its angle, an angle uniform in [0, π]. The sign
// flip extends it to the full circle without trig calls.
void nrazio(float& cs, float& ss) {
  for (long t = 0; t < kMaxAzioTries; ++t) {
    const float r1 = ranf();
    const float r2 = ranf();
    const float r1s = r1 * r1;
    const float sum = r1s + r2 * r2;
    if (sum > 1.0f) continue;
    const float h = sum * 0.5f;
    cs = (h - r1s) / h;
    ss = r1 * r2 / h;
    if (ranf() >= 0.5f) ss = -ss;
    return;
  }
  fort_line("nrazio: no accepted point after 10000000 tries");
  fort_stop(1);
}

void nrllor(float pnew[3], float& enew, const float p[3], float e, const float beta[3]) {
  lloren(pnew, enew, p, e, beta);
}

void nrloren(const float pref[4], const float* pin, float* pout, int n, int isign) {
  loren(pref, pin, pout, n, isign);
}

void nrcone(const float dir[3], float vout[3], float cost, float phi) {
  float r[3];
  nrranve(1.0f, r, cost, phi);
  const float rho = sqrt_r(dir[0] * dir[0] + dir[1] * dir[1]);
  // With dir along ±z no rotation is needed; only the sign of dir[2] is applied to the z part.
  if (rho == 0.0f) {
    vout[0] = r[0];
    vout[1] = r[1];
    vout[2] = r[2] * dir[2];
    return;
  }
  vout[0] = (dir[0] * dir[2] / rho) * r[0] - (dir[1] / rho) * r[1] + dir[0] * r[2];
  vout[1] = (dir[1] * dir[2] / rho) * r[0] + (dir[0] / rho) * r[1] + dir[1] * r[2];
  vout[2] = -rho * r[0] + dir[2] * r[2];
}

void nr2iso(float amd, float am1, float am2, const float pres[4], float pdec[2][4]) {
  // Rest-frame energies of a two-body decay. For amd = 1232, am1 = 939 and am2 = 139.6: e1 ≈ 965.9
  // and p ≈ 226.5.
  const float e1 = (amd * amd + am1 * am1 - am2 * am2) / amd * 0.5f;
  const float e2 = (amd * amd + am2 * am2 - am1 * am1) / amd * 0.5f;
  const float pq = e1 * e1 - am1 * am1;
  const float p = pq > 0.0f ? sqrt_r(pq) : 0.0f;
  float cs, ss;
  nrazio(cs, ss);
  const float pabs = sqrt_r(pres[0] * pres[0] + pres[1] * pres[1] + pres[2] * pres[2]);
  float dir[3] = {0.0f, 0.0f, 1.0f};
  if (pabs > 0.0f) {
    for (int k = 0; k < 3; ++k) dir[k] = pres[k] / pabs;
  }
  float e[3];
  nrcone(dir, e, cs, -1.0f);
  for (int k = 0; k < 3; ++k) {
    pdec[0][k] = p * e[k];
    pdec[1][k] = -p * e[k];
  }
  pdec[0][3] = e1;
  pdec[1][3] = e2;
  nrloren(pres, &pdec[0][0], &pdec[0][0], 2, -1);
}

// Back-to-back momenta pcm along ±dir are boosted by nuccms.beta. The lab magnitudes come from the
// boosted energies, held at 0 if rounding leaves the square negative.
void nuckin(const float dir[3], float pcm, float m1, float& pn, float p1[3], float& p1abs,
            float& e1) {
  float q1[3], qn[3];
  for (int k = 0; k < 3; ++k) {
    q1[k] = pcm * dir[k];
    qn[k] = -q1[k];
  }
  const float eq1 = sqrt_r(m1 * m1 + pcm * pcm);
  const float eqn = sqrt_r(pcm * pcm + 881721.0f);
  float pnl[3], en;
  lloren(p1, e1, q1, eq1, nuccms.beta);
  lloren(pnl, en, qn, eqn, nuccms.beta);
  const float a = e1 * e1 - m1 * m1;
  p1abs = a > 0.0f ? sqrt_r(a) : 0.0f;
  const float b = en * en - 881721.0f;
  pn = b > 0.0f ? sqrt_r(b) : 0.0f;
}
