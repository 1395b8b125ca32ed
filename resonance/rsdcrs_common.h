// Constants and per-entry steps shared by the resonance differential cross
// sections (internal to resonance/).
#pragma once

#include <cmath>
#include <complex>

#include "resonance/resonance.h"

namespace rsdetail {

// Values read by the amplitudes of one parameter list: R R+ R- T T+ T- S B C
// lambda*C (in that order), lambda and lambda^2.
struct AmpArgs {
  float val[10];
  float xlam, xlam2;
};
inline void amp_args(const RsPar& par, AmpArgs& a) {
  a.xlam = par[13];
  a.xlam2 = a.xlam * a.xlam;
  const float v[10] = {par[2], par[3], par[4],  par[7],  par[8],
                       par[9], par[10], par[11], par[12], a.xlam * par[12]};
  for (int i = 0; i < 10; ++i) a.val[i] = v[i];
}

// am[k] = f(k)*SX for K0 <= k < 6 (K0 = 0 or 4), f the amplitudes of
// entry IBLOCK (0-based), charged (NC false) or neutral current: the values
// of rsclfm times SX, bit for bit.
void amplitudes_scaled(bool nc, int iblock, const AmpArgs& a, int k0, float sx, float* am);

// Wave sums asum(., k, S) of rsasum for K0 <= k < K1 and slot S (0 or 1)
// only, of every wave (STEP 1) or of the isospin-3/2 waves (even index,
// STEP 2).
void wave_sums_slot_k(const RsAm& am, const RsBw& bw, const float (&ressgn)[kRsEntries], int s,
                      int step, int k0, int k1, RsAsum& asum);

// Entries (0-based, ascending) whose amplitudes and Breit-Wigner factors the
// pion channel sums read: USE 0 and 1 the wave members of slot 0 and 1 (the
// channels that mix both isospins), USE 2 the members of the isospin-3/2
// waves of slot 0 (the pure isospin-3/2 channel); each with entry 0 and the
// slot's background entry 28 + slot.
struct SlotEntries {
  int n;
  int idx[kRsEntries];
};
const SlotEntries& slot_entries(int use);

// The pion channel sums of rsifl1..rsifl7 (C = 1..7).  The sums of the
// transverse groups (asl, asr) read only the transverse amplitudes: with
// REUSE they are taken from TR (filled by the last call without REUSE),
// which is exact when the transverse amplitudes are unchanged.
struct ChannelTransverse {
  float gl, gr, bl, br, dl, dr;
};
void pion_channel(int c, const RsAsum& asum, const RsBw& etabw,
                  const float (&ressgn)[kRsEntries], const RsAm& am, bool reuse,
                  ChannelTransverse& tr, RsTerm& asl, RsTerm& asr, RsTerm& ass);

// Square roots of a branching-fraction column, once.
struct SqrtColumn {
  float v[kRsEntries];
  explicit SqrtColumn(const float (&x)[kRsEntries]) {
    for (int i = 0; i < kRsEntries; ++i) v[i] = std::sqrt(x[i]);
  }
};

constexpr float kM = 0.94f, kM2 = 0.8836f, kM2x = 1.88f, k4M2 = 3.5344f;
constexpr float kMpi2 = 0.0196f, k4M2Mpi2 = 0.06927424f;
constexpr float kMv2 = 0.70559996f, kMa2 = 1.4641001f;
constexpr float kOmega = 1.05f, kZ = 0.74f;
constexpr float kSqOm2 = 0.72456884f, kSq2xOm = 1.4491377f, kSq2Om = 1.3801311f;
constexpr float kSqrt2 = 1.4142135f;
constexpr float kWmin2Pion = 1.1664f;
constexpr float kPi = 3.14159f, k2Pi = 6.28318f;
constexpr float kNorm = 1.321f;
constexpr float kThird = 0.33333334f;

// (float)pow(X, 1/2) for X a float above zero: the double root rounded to
// float.  Both give the correctly rounded float root: the exact root of a
// float lies more than one double ulp from any midpoint of two floats, and
// libm's pow is within one ulp (checked on this machine in the tests).
inline float pow_half(double x) {
  if (x > 0.0) [[likely]]
    return static_cast<float>(std::sqrt(x));
  return static_cast<float>(std::pow(x, 0.5));
}

// Vector and axial form factors at q^2 for oscillator level N; the
// non-integer power in double precision.  The exponent (1 - N)/2 is 1/2 for
// N = 0 (a root, see pow_half) and 0 for N = 1 (pow gives exactly 1 for
// every base).
inline void form_factors(float q2, int n, float& gv, float& ga) {
  const double base = static_cast<double>(1.0f - q2 / k4M2);
  const float f = n == 0   ? pow_half(base)
                  : n == 1 ? 1.0f
                           : static_cast<float>(
                                 std::pow(base, static_cast<double>((1.0f - n) / 2.0f)));
  const float dv = 1.0f - q2 / kMv2;
  const float da = 1.0f - q2 / kMa2;
  gv = f / (dv * dv);
  ga = f / (da * da);
}

inline void fill_par(float* p, float rv, float ra, float tv, float ta, float s, float b, float c,
                     float xlam) {
  p[0] = rv;
  p[1] = ra;
  p[2] = rv;
  p[3] = -(rv + ra);
  p[4] = -(rv - ra);
  p[5] = tv;
  p[6] = ta;
  p[7] = tv;
  p[8] = -(tv + ta);
  p[9] = -(tv - ta);
  p[10] = s;
  p[11] = b;
  p[12] = c;
  p[13] = xlam;
}

// Integer power X^N (N may be negative or zero).
inline float ipow(float x, int n) {
  float r = 1.0f;
  const int an = n < 0 ? -n : n;
  for (int i = 0; i < an; ++i) r *= x;
  return n < 0 ? 1.0f / r : r;
}

// Breit-Wigner factor sqrt(Gamma/(2 pi fbw))/(W - M_R + i Gamma/2) with the
// running width Gamma = G_R (p/p_R)^ipp; RATIO = p/p_R.
inline std::complex<float> breit_wigner(float w, float mr, float gr, int ipp, float ratio,
                                        float fbw) {
  const float gam = gr * ipow(ratio, ipp);
  const float d = w - mr;
  const float den = d * d + 0.25f * gam * gam;
  const float sq = std::sqrt((gam / k2Pi) / fbw);
  return {d / den * sq, -(0.5f * gam) / den * sq};
}

// Background factor ((W^2 - Wmin^2)/(4W^2))^(1/4), 0 below Wmin.
inline float background_factor(float w2, float wmin2) {
  const float x = (w2 - wmin2) / (4.0f * w2);
  if (x <= 0.0f) return 0.0f;
  return static_cast<float>(std::pow(static_cast<double>(x), 0.25));
}

} // namespace rsdetail
