// Flavour, transverse momentum, longitudinal fraction and mass of the
// hadrons made at a string break, with the library's default parameters:
// baryons through diquarks with the popcorn mechanism, SU(6) baryon
// weights, L = 0 mesons with the standard pseudoscalar and vector mixing.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "deps/lund/lufrag.h"

namespace {

inline double rn() { return lu_rndm(); }

constexpr double kTwoPi = 6.283185307179586;

// Flavour parameters.
constexpr double kProbDiquark = 0.10; // qq-diquark pair / q-qbar pair at a break
constexpr double kStrange = 0.30;     // s-sbar / u-ubar
constexpr double kStrangeDq = 0.40;   // extra strange suppression in diquarks
constexpr double kSpin1Dq = 0.05;     // spin-1 / spin-0 diquarks (spin counting removed)
constexpr double kPopBM = 0.5;        // popcorn: B M Bbar versus B Bbar
constexpr double kPopS = 0.5;         // popcorn: extra s suppression at the popcorn meson
constexpr double kPopSMes = 0.5;      // popcorn: extra strange-meson suppression
constexpr double kVecUD = 0.5;        // spin-1 probability, mesons of u, d only
constexpr double kVecS = 0.6;         // ... with an s quark
constexpr double kVecC = 0.75;        // ... with c or heavier
constexpr double kDecuplet = 1.0;     // weight of spin-3/2 baryons
constexpr double kKeepEta = 1.0;      // acceptance of a produced eta
constexpr double kKeepEtap = 0.4;     // acceptance of a produced eta'

// SU(6) weights of the six diquark-quark classes: octet and decuplet.
constexpr double kOctet[6] = {0.75, 0.5, 0.0, 1.0 / 6.0, 1.0 / 12.0, 1.0 / 6.0};
constexpr double kDecup[6] = {0.0, 0.0, 1.0, 1.0 / 3.0, 2.0 / 3.0, 1.0 / 3.0};

// Transverse momentum and fragmentation function.
constexpr double kSigmaPt = 0.36;
constexpr double kTailFrac = 0.01;
constexpr double kTailScale = 2.0;
constexpr double kLundA = 0.3;
constexpr double kLundB = 0.58;
constexpr double kDiquarkShift = 0.5;
constexpr double kBowlerR = 1.0;

// Derived popcorn constants.
struct Popcorn {
  double r3, r4, ps, s0, s1, s2, smax, w1;
  Popcorn() {
    r3 = std::sqrt(kStrangeDq);
    r4 = 1.0 / (3.0 * std::sqrt(kSpin1Dq));
    ps = kPopSMes / (kPopSMes + r3 * kPopS);
    s0 = kPopBM * (2.0 + (1.0 + kStrange * r3 * kPopSMes) * (1.0 + r4));
    s1 = kPopSMes * s0 / (2.0 * r3) +
         kPopBM * (kPopS * (1.0 + r4) + kStrange * r3 * kPopS * kPopSMes);
    s2 = 2.0 * kPopBM * kPopS * kPopSMes * (kStrange * kPopSMes + (1.0 + r4) / r3);
    smax = std::max(s0, std::max(s1, s2));
    w1 = 3.0 * kSpin1Dq * (1.0 + smax) / (1.0 + smax / (3.0 * r4));
  }
};
const Popcorn kPop;

constexpr int kMaxFlavourTries = 1000;

int isign(int v) { return v < 0 ? -1 : 1; }

// New quark flavour d : u : s = 1 : 1 : SFAC.
int new_quark(double sfac) {
  const double r = rn() * (2.0 + sfac);
  return r < 1.0 ? 1 : (r < 2.0 ? 2 : 3);
}

// Popcorn weight of diquark DQ (absolute code).
double popcorn_weight(int dq) {
  const int a = dq / 1000, b = (dq / 100) % 10;
  const int ns = (a == 3) + (b == 3);
  const double w = ns == 0 ? kPop.s0 : (ns == 1 ? kPop.s1 : kPop.s2);
  return (dq % 10 == 1) ? w / (3.0 * kPop.r4) : w;
}

// Spin-1 probability of a meson whose heavier flavour is H.
double vector_prob(int h) { return h <= 2 ? kVecUD : (h == 3 ? kVecS : kVecC); }

// Meson of quark/antiquark QA and QB (opposite signs) with spin SPIN;
// flavour-diagonal u, d, s states are mixed (one draw).
int meson_code(int qa, int qb, int spin) {
  const int a = std::abs(qa), b = std::abs(qb);
  const int kmul = spin ? 3 : 1;
  if (a == b) {
    if (a > 3) return 110 * a + kmul;
    const double r = rn();
    int k;
    if (spin == 0)
      k = (a <= 2) ? (r < 0.5 ? 1 : (r < 0.75 ? 2 : 3)) : (r < 0.5 ? 2 : 3);
    else
      k = (a <= 2) ? (r < 0.5 ? 1 : 2) : 3;
    return 110 * k + kmul;
  }
  const int h = std::max(a, b), l = std::min(a, b);
  const int hsign = (h == a) ? isign(qa) : isign(qb);
  const int sgn = hsign * ((h % 2 == 0) ? 1 : -1);
  return sgn * (100 * h + 10 * l + kmul);
}

// Meson of QA and QB with spin and mixing drawn; 0 when the eta/eta'
// suppression rejects it.
int make_meson(int qa, int qb) {
  const int h = std::max(std::abs(qa), std::abs(qb));
  const int spin = rn() < vector_prob(h) ? 1 : 0;
  const int kf = meson_code(qa, qb, spin);
  if (kf == 221 && kKeepEta < 1.0 && rn() > kKeepEta) return 0;
  if (kf == 331 && rn() > kKeepEtap) return 0;
  return kf;
}

// SU(6) class (0-5) of diquark DQ (absolute code) with quark Q.
int baryon_class(int dq, int q) {
  const int a = dq / 1000, b = (dq / 100) % 10;
  if (dq % 10 == 1) return (q == a || q == b) ? 0 : 1;
  if (a == b) return (q == a) ? 2 : 3;
  return (q == a || q == b) ? 4 : 5;
}

// Baryon of diquark DQ (absolute code) and quark Q (absolute) in class K:
// spin 3/2 with its SU(6) probability, Lambda-like or Sigma-like for three
// different flavours.  Positive code.
int baryon_code(int dq, int q, int k) {
  const double w = kOctet[k] + kDecuplet * kDecup[k];
  const bool spin32 = kDecup[k] > 0.0 && (kOctet[k] == 0.0 || rn() * w < kDecuplet * kDecup[k]);
  int f[3] = {dq / 1000, (dq / 100) % 10, q};
  std::sort(f, f + 3, [](int x, int y) { return x > y; });
  if (spin32) return 1000 * f[0] + 100 * f[1] + 10 * f[2] + 4;
  if (f[0] != f[1] && f[1] != f[2]) {
    const bool spin0 = dq % 10 == 1;
    const bool heaviest = q == f[0];
    double plam;
    if (spin0)
      plam = heaviest ? 1.0 : 0.25;
    else
      plam = heaviest ? 0.0 : 0.75;
    const bool lam = plam >= 1.0 ? true : (plam <= 0.0 ? false : rn() < plam);
    if (lam) return 1000 * f[0] + 100 * f[2] + 10 * f[1] + 2;
  }
  return 1000 * f[0] + 100 * f[1] + 10 * f[2] + 2;
}

int diquark_code(int qa, int qb, int spin) {
  const int a = std::max(qa, qb), b = std::min(qa, qb);
  return 1000 * a + 100 * b + (spin ? 3 : 1);
}

// New flavour and hadron at a quark end KFL1.
int from_quark(int kfl1, int& kfl3) {
  const int s = isign(kfl1);
  const int qa = std::abs(kfl1);
  for (int itry = 0; itry < kMaxFlavourTries; ++itry) {
    if (rn() < kProbDiquark / (1.0 + kProbDiquark)) {
      // Baryon: the end and a new diquark; the antidiquark remains.
      for (int jtry = 0; jtry < kMaxFlavourTries; ++jtry) {
        const int fa = new_quark(kStrange * kStrangeDq);
        const int fb = new_quark(kStrange * kStrangeDq);
        int dq;
        if (fa < fb) {
          dq = diquark_code(fa, fb, 0);
        } else {
          if (rn() > kPop.w1) continue;
          dq = diquark_code(fa, fb, 1);
        }
        const int k = baryon_class(dq, qa);
        const double w = kOctet[k] + kDecuplet * kDecup[k];
        const double wdq = popcorn_weight(dq);
        const double fac = (dq % 10 == 1) ? (1.0 + wdq) / (1.0 + kPop.smax / (3.0 * kPop.r4))
                                          : (1.0 + wdq) / (1.0 + kPop.smax);
        if (rn() > w * fac) continue;
        kfl3 = s * dq;
        return s * baryon_code(dq, qa, k);
      }
      return 0;
    }
    // Meson: the end and a new antiquark; the quark remains.
    const int q = new_quark(kStrange);
    const int kf = make_meson(kfl1, -s * q);
    if (kf == 0) continue;
    kfl3 = -s * q;
    return kf;
  }
  return 0;
}

// New flavour and hadron at a diquark end KFL1.
int from_diquark(int kfl1, int& kfl3) {
  const int s = isign(kfl1);
  const int dq = std::abs(kfl1);
  const int a = dq / 1000, b = (dq / 100) % 10;
  for (int itry = 0; itry < kMaxFlavourTries; ++itry) {
    const double wp = popcorn_weight(dq);
    if (rn() < wp / (1.0 + wp)) {
      // Popcorn: one diquark quark goes into a meson, the other stays.
      int leave = 0, stay = 0, qn = 0;
      bool ok = false;
      for (int jtry = 0; jtry < kMaxFlavourTries && !ok; ++jtry) {
        const bool mixed_s = (a == 3) != (b == 3);
        bool first_leaves;
        if (mixed_s)
          first_leaves = (rn() < kPop.ps) == (a == 3);
        else
          first_leaves = rn() < 0.5;
        leave = first_leaves ? a : b;
        stay = first_leaves ? b : a;
        qn = new_quark(kStrange * kPop.r3 * kPopSMes);
        const double norm = std::max(2.0, 1.0 + kPop.r4);
        const double acc = (stay != qn) ? (1.0 + kPop.r4) / norm : 2.0 / norm;
        ok = acc >= 1.0 || rn() < acc;
      }
      if (!ok) return 0;
      const int spin = (stay == qn) ? 1 : (rn() < 1.0 / (1.0 + kPop.r4) ? 1 : 0);
      const int ndq = diquark_code(stay, qn, spin);
      const int kf = make_meson(s * leave, -s * qn);
      if (kf == 0) continue;
      kfl3 = -s * ndq;
      return kf;
    }
    // Baryon: diquark plus a new quark.
    for (int jtry = 0; jtry < kMaxFlavourTries; ++jtry) {
      const int q = new_quark(kStrange);
      const int k = baryon_class(dq, q);
      const double w = kOctet[k] + kDecuplet * kDecup[k];
      if (w < 1.0 && rn() > w) continue;
      kfl3 = s * q;
      return s * baryon_code(dq, q, k);
    }
    return 0;
  }
  return 0;
}

// Hadron of the two given flavours.
int combine(int kfl1, int kfl2, bool nopop) {
  const bool dq1 = lu_isdiquark(kfl1), dq2 = lu_isdiquark(kfl2);
  if (!dq1 && !dq2) {
    if (isign(kfl1) == isign(kfl2)) return 0;
    for (int itry = 0; itry < kMaxFlavourTries; ++itry) {
      const int kf = make_meson(kfl1, kfl2);
      if (kf != 0) return kf;
    }
    return 0;
  }
  if (dq1 && dq2) return 0;
  const int dqs = dq1 ? kfl1 : kfl2;
  const int qs = dq1 ? kfl2 : kfl1;
  if (isign(dqs) != isign(qs)) return 0;
  const int dq = std::abs(dqs), q = std::abs(qs);
  if (!nopop) {
    const double wp = popcorn_weight(dq);
    if (rn() < wp / (1.0 + wp)) return 0;
  }
  return isign(dqs) * baryon_code(dq, q, baryon_class(dq, q));
}

} // namespace

int lukfdi(int kfl1, int kfl2, int& kfl3, bool nopop) {
  kfl3 = 0;
  if (kfl2 != 0) return combine(kfl1, kfl2, nopop);
  return lu_isdiquark(kfl1) ? from_diquark(kfl1, kfl3) : from_quark(kfl1, kfl3);
}

void luptdi(double& px, double& py) {
  double pt = kSigmaPt * std::sqrt(-std::log(rn()));
  if (rn() < kTailFrac) pt *= kTailScale;
  const double phi = kTwoPi * rn();
  px = pt * std::cos(phi);
  py = pt * std::sin(phi);
}

double luzsample(double a, double c, double b) {
  // Peak of f: the root in (0, 1) of (c - a) z^2 - (c + b) z + b.
  const double disc = (c + b) * (c + b) - 4.0 * (c - a) * b;
  const double zp = 2.0 * b / ((c + b) + std::sqrt(std::max(disc, 0.0)));
  auto lnf = [&](double z) { return -c * std::log(z) + a * std::log1p(-z) - b / z; };
  const double lfmax = lnf(zp);
  // Envelope: flat up to zd, H z^-c above, H the largest (1-z)^a exp(-b/z)
  // there.
  double zd = 2.75 * zp;
  if (zd > 0.999) zd = 1.0;
  double area1 = zd, area2 = 0.0, lnh = 0.0, zdc = 0.0;
  const bool logint = std::fabs(c - 1.0) < 1e-6;
  if (zd < 1.0) {
    double zs = (-b + std::sqrt(b * b + 4.0 * a * b)) / (2.0 * a);
    zs = std::max(zs, zd);
    lnh = a * std::log1p(-zs) - b / zs - lfmax;
    zdc = logint ? 0.0 : std::pow(zd, 1.0 - c);
    const double integ = logint ? -std::log(zd) : (1.0 - zdc) / (1.0 - c);
    area2 = std::exp(lnh) * integ;
  }
  for (int itry = 0; itry < 100000; ++itry) {
    double z, lnenv;
    if (rn() * (area1 + area2) < area1) {
      z = zd * rn();
      lnenv = 0.0;
    } else {
      const double r = rn();
      z = logint ? std::pow(zd, r) : std::pow(zdc + r * (1.0 - zdc), 1.0 / (1.0 - c));
      lnenv = lnh - c * std::log(z);
    }
    if (!(z > 0.0 && z < 1.0)) continue;
    if (std::log(rn()) + lnenv <= lnf(z) - lfmax) return z;
  }
  return zp;
}

double luzdis(int kfl1, int kfl3, double mt2) {
  double a = kLundA, c = 1.0;
  if (lu_isdiquark(kfl1)) c -= kDiquarkShift;
  if (lu_isdiquark(kfl3)) {
    a += kDiquarkShift;
    c += kDiquarkShift;
  }
  const int q = std::abs(kfl1);
  if (q == 4 || q == 5) {
    const double mq = luconm(q);
    c += kBowlerR * kLundB * mq * mq;
  }
  return luzsample(a, c, kLundB * mt2);
}

double lumass(int kf) {
  const int kc = lucomp(kf);
  if (kc == 0) return ulmass(kf);
  const LuParticle& p = lu_particles[kc - 1];
  if (p.width <= 1e-4 || p.mdev <= 0.0) return p.m0;
  const double half = 0.5 * p.width;
  return p.m0 + half * std::tan((2.0 * rn() - 1.0) * std::atan(p.mdev / half));
}
