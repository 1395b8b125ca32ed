// Final-state routines of multi-pion events.
#include "core/dis/mpifs.h"

#include <cmath>
#include <cstdlib>

#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "deps/cern/mathlib.h"

namespace {

// necharge gives 0 for every code in this table, whatever its sign.
constexpr int kNeutral[13] = {12, 14, 16, 22, 2112, 111, 311, 310, 130, 221, 113, 223, 313};

// KNO density psi(z) at z = 0, 0.2, ..., 3.0.
constexpr float kProb[16] = {0.1f,  0.17f, 0.55f, 1.3f,   2.0f,   2.1f,    1.8f,    1.2f,
                             0.65f, 0.26f, 0.1f,  0.039f, 0.015f, 0.0061f, 0.0025f, 0.001f};

// Bound on the redraw loops; when it is reached, each routine returns its failure value.
constexpr int kMaxTries = 10000;

} // namespace

int necharge(int ipart) {
  const int a = std::abs(ipart);
  for (int c : kNeutral)
    if (a == c) return 0;
  // A positive code of a charged lepton has charge -1. Every other code takes the sign of the
  // code.
  if (a == 11 || a == 13 || a == 15) return ipart > 0 ? -1 : 1;
  return ipart > 0 ? 1 : -1;
}

float fnpkno(int n, float avn) {
  const float z = static_cast<float>(n) / avn;
  // Example: n = 3 and avn = 2 give z = 1.5 and q = 7.5, so i = 8. That interpolates log10 halfway
  // between kProb[7] = 1.2 and kProb[8] = 0.65, at fraction (1.5 - 1.4) / 0.2.
  const float q = z / 0.2f;
  // Beyond the last bin, and below the first (a negative average
  // multiplicity), the probability is 0; the test comes before the bin
  // becomes an integer, which an infinite Z would overflow.
  if (!(q < 15.0f) || q <= -1.0f) return 0.0f;
  const int i = static_cast<int>(q) + 1;
  const float l1 = std::log10(kProb[i - 1]);
  const float l2 = std::log10(kProb[i]);
  const float lp = l1 + (z - 0.2f * static_cast<float>(i - 1)) * (l2 - l1) / 0.2f;
  return std::pow(10.0f, lp);
}

int nemultip(float w) {
  // s holds the cumulative sums for k = 1 to 10. A uniform r up to the total picks the first k
  // whose sum reaches r.
  const float avn = 1.83f * std::log(w * w);
  float s[10];
  float sum = 0.0f;
  for (int k = 1; k <= 10; ++k) {
    sum += fnpkno(k, avn);
    s[k - 1] = sum;
  }
  for (int t = 0; t < kMaxTries; ++t) {
    const float r = rlu() * s[9];
    for (int k = 1; k <= 10; ++k)
      if (s[k - 1] >= r) return k;
  }
  return 0;
}

int nekindpa(int mul) {
  // The target charge (entry 2) minus the lepton charge (entry 3) must equal the summed charge of
  // the drawn hadrons.
  const int q = necharge(nework.ipne[1]) - necharge(nework.ipne[2]);
  for (int t = 0; t < kMaxTries; ++t) {
    nework.ipne[3] = 2212;
    if (rlu() > 0.5f) nework.ipne[3] = 2112;
    nework.iorgne[3] = 2;
    nework.icrnne[3] = 1;
    int sum = necharge(nework.ipne[3]);
    for (int i = 4; i < 3 + mul; ++i) {
      const float r = rlu();
      // Each pion is pi+ or pi- with probability 0.34965 each, and pi0 otherwise.
      nework.ipne[i] = r < 0.34965f ? 211 : (r < 0.6993f ? -211 : 111);
      nework.iorgne[i] = 2;
      nework.icrnne[i] = 1;
      sum += necharge(nework.ipne[i]);
    }
    if (sum == q) return 0;
  }
  return 1;
}

float rnmass(float wmax, float m0, float mmin, float gamma) {
  for (int t = 0; t < kMaxTries; ++t) {
    // tan of a uniform angle in (-pi/2, pi/2) gives a Cauchy (Breit-Wigner) distribution around m0
    // with half-width gamma/2.
    const float m = m0 + (gamma / 2.0f) * std::tan((rlu() - 0.5f) * 3.14159f);
    if (!(m + mmin >= wmax)) return m;
  }
  return -1.0f;
}

void nedcy2bd(float am, float m1, float m2, float& pabs) {
  if (am >= m1 + m2) {
    const float s = m1 + m2, d = m1 - m2;
    // Example: 1.232 -> 0.938 + 0.140 gives pabs of about 0.227.
    pabs = std::sqrt((am * am - s * s) * (am * am - d * d) / (4.0f * am * am));
  } else {
    fort_write("(' ','** ERROR ** ',F7.1,'<',F7.1,'+',F7.1)", {am, m1, m2});
  }
}

float fngamfct(float beta) {
  if (std::fabs(beta) < 1.0f) return 1.0f / std::sqrt(1.0f - beta * beta);
  return 10000.0f;
}

void nechkfb(float w, int n, int nf, int& ichk) {
  ichk = 0;
  float equdst[10] = {}, weidst[10] = {}, prodst[10] = {};
  if (w <= 1.4f) {
    ichk = 1;
    return;
  }
  // n or nf out of range leaves ichk at 0, which is a rejection.
  if (n < 0 || n > 9 || nf < 0 || nf > n) return;
  const float fn = cern_gamma(static_cast<float>(n) + 1.0f);
  for (int k = 0; k <= n; ++k) {
    const float binom = fn / (cern_gamma(static_cast<float>(k) + 1.0f) *
                              cern_gamma(static_cast<float>(n - k) + 1.0f));
    // equdst is the binomial distribution with p = 1/2. prodst divides the weighted binomial by
    // it, and the result normalised to its maximum is the acceptance probability.
    equdst[k] = binom * std::pow(0.5f, static_cast<float>(n));
  }
  const float lw = std::log10(w * w);
  const float avpif = 0.35f + 0.95f * lw;
  const float avpib = 0.5f + 0.225f * lw;
  float prf = avpif / (avpif + avpib);
  // The forward fraction is held at 0.5 or more.
  if (prf < 0.5f) prf = 0.5f;
  float promax = 0.0f;
  for (int k = 0; k <= n; ++k) {
    const float binom = fn / (cern_gamma(static_cast<float>(k) + 1.0f) *
                              cern_gamma(static_cast<float>(n - k) + 1.0f));
    weidst[k] = binom * std::pow(prf, static_cast<float>(k)) *
                std::pow(1.0f - prf, static_cast<float>(n - k));
    prodst[k] = weidst[k] / equdst[k];
    if (prodst[k] > promax) promax = prodst[k];
  }
  const float pro = prodst[nf] / promax;
  if (pro > rlu()) ichk = 1;
}
