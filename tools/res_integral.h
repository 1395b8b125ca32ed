// Total cross sections of the resonance channels as integrals of their own
// differential cross sections over the region their samplers draw from:
// W from the channel's threshold to min(2, sqrt(s) - m), q^2 over the
// lepton's physical range at each W.  Shared by the table maker and its test.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "resonance/resonance.h"
#include "tools/apicrs_integral.h"

namespace res_int {

enum Family { kPion = 0, kEta = 1, kKaon = 2, kPhoton = 3 };

// Lepton masses of the samplers by flavour index (0 e, 1 mu, 2 tau).
inline constexpr float kLepMass[3] = {0.000511f, 0.1056f, 1.777f};
// Lowest W of each family's sampler.
inline constexpr double kWlow[4] = {1.08, 1.49, 1.611, 0.9401};

// Lepton mass of channel IMODE of family FAM for flavour FL: charged
// current, and the eta neutral current on the proton (channels 2, 12),
// whose stored tables differ by flavour.
inline float lepton_mass(Family fam, int fl, int imode) {
  const int c = imode > 10 ? imode - 10 : imode;
  bool massive = fam == kPion ? c <= 3 : c == 1;
  if (fam == kEta && c == 2) massive = true;
  return massive ? kLepMass[fl] : 0.0f;
}

// Current form of the pion sampler: 1 massless, 0 with lepton mass.
inline int pion_iorg(int fl, int imode, float e) {
  const int c = imode > 10 ? imode - 10 : imode;
  if (c >= 4) return 1;
  const float lim[3] = {1.5f, 100.0f, 200.0f};
  return e > lim[fl] ? 1 : 0;
}

// Both parts of the differential cross section summed as the sampler sums
// it, 1e-39 cm^2/GeV^3: D all, D0 the P33(1232) part (unfiltered).
inline void dxsec_parts(Family fam, int fl, int imode, float e, float q2, float w, float& d,
                        float& d0) {
  d = 0.0f, d0 = 0.0f;
  if (fam == kPion) {
    const float m = lepton_mass(fam, fl, imode);
    const int iorg = pion_iorg(fl, imode, e);
    float a, a0, b, b0;
    rsdcrs(imode, iorg, 1, m, e, q2, w, a, a0);
    rsdcrs(imode, iorg, -1, m, e, q2, w, b, b0);
    d = a + b;
    d0 = a0 + b0;
  } else if (fam == kEta) {
    rsdcrse(imode, e, q2, w, d, d0);
  } else if (fam == kKaon) {
    rsdcrsk(imode, e, q2, w, d, d0);
  } else {
    rsdcrsg(imode, e, q2, w, d, d0);
  }
}

// Part PART of a point's value: 0 where it is no positive finite number.
inline double dxsec_pick(int part, float d, float d0) {
  const double v = part == 0 ? d : d0;
  return std::isfinite(v) && v > 0.0 ? v : 0.0;
}

// Part PART (0 all, 1 P33(1232)) of the differential cross section summed
// as the sampler sums it, 1e-39 cm^2/GeV^3; outside the region 0.
inline double dxsec(Family fam, int fl, int imode, int part, float e, float q2, float w) {
  float d, d0;
  dxsec_parts(fam, fl, imode, e, q2, w, d, d0);
  return dxsec_pick(part, d, d0);
}

// Both parts at the points already evaluated for one family, flavour,
// channel and energy: the integral of the second part then reuses the
// points the first one visited (the same numbers, evaluated once).
struct PointMemo {
  std::unordered_map<std::uint64_t, std::pair<float, float>> at;
};

// The sampler's q^2 range at W (false when empty): q2b far end, q2f near end.
inline bool q2_range(double e, double m, double w, double& q2b, double& q2f) {
  constexpr double M = 0.94;
  const double s = 2.0 * M * e + M * M;
  const double estar = std::sqrt(e * e * M * M / s);
  const double c = s - m * m - w * w;
  if (c < 0.0) return false;
  const double ps2 = (c * c - 4.0 * m * m * w * w) / (4.0 * c + 4.0 * w * w + 4.0 * m * m);
  if (ps2 < 0.0) return false;
  const double ps = std::sqrt(ps2), els = std::sqrt(ps2 + m * m);
  q2f = m * m - 2.0 * estar * els + 2.0 * estar * ps;
  q2b = m * m - 2.0 * estar * els - 2.0 * estar * ps;
  return q2b < q2f;
}

// Integral of part PART over the sampler's region, 1e-39 cm^2, relative
// accuracy EPS of each nested integral; WLOW overrides the lowest W.  MEMO
// (for one FAM, FL, IMODE and E) keeps the points evaluated.
inline double sigma(Family fam, int fl, int imode, int part, float e, double eps,
                    double wlow = -1.0, PointMemo* memo = nullptr) {
  const double m = lepton_mass(fam, fl, imode);
  const double s = 2.0 * 0.94 * e + 0.94 * 0.94;
  const double wlo = wlow > 0.0 ? wlow : kWlow[fam];
  const double whi = std::min(2.0, std::sqrt(s) - m);
  if (!(whi > wlo)) return 0.0;
  double bp[24];
  int n = 0;
  bp[n++] = wlo;
  for (double b :
       {1.1, 1.16, 1.2, 1.232, 1.27, 1.32, 1.4, 1.44, 1.5, 1.535, 1.58, 1.65, 1.7, 1.75, 1.8, 1.9})
    if (b > wlo && b < whi) bp[n++] = b;
  bp[n++] = whi;
  auto inner = [&](double w) {
    double q2b, q2f;
    if (!q2_range(e, m, w, q2b, q2f)) return 0.0;
    // Break points geometric in the distance from the forward end: the
    // form factors confine the density to small |q^2|.
    double qb[24];
    int nq = 0;
    qb[nq++] = q2b;
    double brk[22];
    int nb = 0;
    for (double d = 0.05; nb < 20 && q2f - d > q2b; d *= 2.5) brk[nb++] = q2f - d;
    while (nb > 0) qb[nq++] = brk[--nb];
    qb[nq++] = q2f;
    auto f = [&](double q2) {
      const float fq2 = static_cast<float>(q2), fw = static_cast<float>(w);
      if (!memo) return dxsec(fam, fl, imode, part, e, fq2, fw);
      std::uint32_t bq, bw;
      std::memcpy(&bq, &fq2, 4);
      std::memcpy(&bw, &fw, 4);
      const auto [it, fresh] =
          memo->at.try_emplace(static_cast<std::uint64_t>(bq) << 32 | bw, 0.0f, 0.0f);
      if (fresh) dxsec_parts(fam, fl, imode, e, fq2, fw, it->second.first, it->second.second);
      return dxsec_pick(part, it->second.first, it->second.second);
    };
    return apicrs_int::qag(f, qb, nq, eps, 60);
  };
  return apicrs_int::qag(inner, bp, n, eps, 80);
}

} // namespace res_int
