// Pion-nucleon partial waves up to l = 2: free amplitudes from
// parametrised phase shifts, their Pauli-blocking corrections in the
// nucleus, and the squared amplitude of each reaction mode.  Single
// precision, complex values as pairs of reals.
#include <cmath>

#include "nucleus/records.h"
#include "nucleus/transport.h"

PshiftRecord pshift{};

namespace {

constexpr float kMpi = 139.0f;
constexpr float kMn = 939.0f;
constexpr float kPi = 3.141593f;

using C = EfComplex;
inline C cadd(C a, C b) { return {a.re + b.re, a.im + b.im}; }
inline C csub(C a, C b) { return {a.re - b.re, a.im - b.im}; }
inline C cmul(C a, C b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline C cscale(float s, C a) { return {s * a.re, s * a.im}; }
inline C cdiv(C a, C b) {
  const float d = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}
inline float cabs2(C a) { return a.re * a.re + a.im * a.im; }

// One partial wave: resonance mass W0, width, elasticity, CM momentum at
// the pole q0, orbital momentum l, background coefficients in Q/139.
struct Wave {
  float w0, gam, x, q0;
  int l;
  double a1, a3, a5;
};

constexpr Wave kS11{1550, 105, 0.44f, 477, 0, 0.168, -0.0354, 0.0027};
constexpr Wave kS31{1655, 170, 0.31f, 550, 0, -0.112, -0.0307, 0.0021};
constexpr Wave kP11{1435, 230, 0.61f, 393, 1, -0.0571, 0.0254, -0.0029};
constexpr Wave kP13{1815, 255, 0.23f, 656, 1, -0.0131, 0.00122, -0.00004};
constexpr Wave kP31{1850, 200, 0.22f, 678, 1, -0.0291, 0.00345, -0.00015};
constexpr Wave kP33{1233, 116, 0.99f, 228, 1, 0.114, -0.0154, 0.00072};
constexpr Wave kD13{1525, 125, 0.54f, 459, 2, 0.00109, -0.000031, 0.0000003};
constexpr Wave kD15{1670, 155, 0.43f, 560, 2, 0.00112, -0.00027, 0.000019};

constexpr double ipow(double b, int n) { return n == 0 ? 1.0 : b * ipow(b, n - 1); }

// Factored coefficients of the S and P waves, single-precision constants.
struct Factored {
  float b, c, d, q0n;
};
constexpr Factored factored(const Wave& w) {
  const int n = 2 * w.l + 1;
  return {static_cast<float>(w.a1 / ipow(139.0, n)), static_cast<float>(w.a3 / ipow(139.0, n + 2)),
          static_cast<float>(w.a5 / ipow(139.0, n + 4)), static_cast<float>(ipow(w.q0, n))};
}

// T = e^{i delta} sin delta from tan delta.
inline C t_of_tan(float t) {
  const float den = 1.0f + t * t;
  return {t / den, t * t / den};
}

// Free S or P wave: T/Q (S) or T/Q^3 (P).  At Q = 0 the finite limit
// tan(delta)/Q^(2l+1) is returned.
C free_sp(const Wave& w, const Factored& f, float q) {
  const float q2 = q * q;
  const float wcm = std::sqrt(q2 + kMpi * kMpi) + std::sqrt(q2 + kMn * kMn);
  const float qn = w.l == 0 ? q : q * q2;
  if (wcm == w.w0) return {0.0f, 1.0f / qn};
  const float reso = w.x * w.gam * w.w0 / (f.q0n * (w.w0 * w.w0 - wcm * wcm));
  const float red = f.b + f.c * q2 + f.d * (q2 * q2) + reso; // tan(delta) / Q^(2l+1)
  if (q == 0.0f) return {red, 0.0f};
  const C t = t_of_tan(qn * red);
  return {t.re / qn, t.im / qn};
}

// Free D wave: T/Q; 0 at Q = 0, its limit.
C free_d(const Wave& w, float q) {
  if (q == 0.0f) return {0.0f, 0.0f};
  const float q2 = q * q;
  const float wcm = std::sqrt(q2 + kMpi * kMpi) + std::sqrt(q2 + kMn * kMn);
  if (wcm == w.w0) return {0.0f, 1.0f / q};
  const float y = q / kMpi;
  const float y2 = y * y;
  const float y5 = y2 * y2 * y;
  const float r = q / w.q0;
  const float r5 = r * r * r * r * r;
  const float tand = static_cast<float>(w.a1) * y5 + static_cast<float>(w.a3) * (y5 * y2) +
                     static_cast<float>(w.a5) * (y5 * y2 * y2) +
                     w.x * w.gam * w.w0 / (w.w0 * w.w0 - wcm * wcm) * r5;
  const C t = t_of_tan(tand);
  return {t.re / q, t.im / q};
}

constexpr Factored kFS11 = factored(kS11), kFS31 = factored(kS31), kFP11 = factored(kP11),
                   kFP13 = factored(kP13), kFP31 = factored(kP31), kFP33 = factored(kP33);

inline float norm3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The Pauli-blocking integrals I of a pair for l = 0 and l = 1 (weight
// s^(2l+2)) and the factor c of the correction f / (1 - (2c/pi) f I).  They
// do not depend on the wave, so every wave of an l shares them.
struct Blocking {
  bool none; // no Fermi sea: nothing blocked
  float c;
  C in[2];
};

Blocking blocking(const float sk[3], const float gk[3], const float ppi[3], float r) {
  constexpr int kMesh = 50;
  const float k = norm3(sk);
  const float kk = norm3(gk);
  const float p = norm3(ppi);
  const float w = std::sqrt(p * p + kMpi * kMpi);
  const float c = 1.0f + std::sqrt(k * k + kMpi * kMpi) / std::sqrt(k * k + kMn * kMn);
  const float gzi = 1.0f / (w / kMn + 1.0f);
  const float pf = effrmgas(16.0f, 8.0f, r);
  const float gzik = gzi * kk;
  // Nothing is blocked without a Fermi sea (also the 0/0 of pF = xiK = 0).
  if (!(pf > 0.0f)) return {true, c, {}};
  const float e = std::sqrt(kMn * kMn + k * k) + std::sqrt(kMpi * kMpi + k * k) - kMn;
  const float d = std::sqrt(2.0f * kMn * e + kMn * kMn + kMpi * kMpi);
  // At k = 0 the on-shell root is 0; rounding must not make it imaginary.
  const float beta = std::sqrt(std::fmax(0.0f, (e + kMn - d) * 2.0f * kMn));
  const float alph = std::sqrt((e + kMn + d) * 2.0f * kMn);

  const bool inside = pf > gzik;
  auto qfrac = [&](float s) {
    if (inside && s <= pf - gzik) return 1.0f;
    const float u = gzik - s;
    return 0.25f * (pf * pf - u * u) / gzik / s;
  };
  // Integrand weight(s) qfrac(s) g(s) of both l at S.
  auto add = [&](float s, float out[2]) {
    const float t = e - s * s / (2.0f * kMn);
    const float g = 1.0f / (t * t - s * s - kMpi * kMpi);
    const float q = qfrac(s);
    const float s2 = s * s;
    out[0] = s2 * q * g;
    out[1] = s2 * s2 * q * g;
  };
  const float smin = inside ? 0.0f : gzik - pf;
  const float smax = gzik + pf;
  const float dk = (smax - smin) / static_cast<float>(kMesh);
  Blocking b{false, c, {{0.0f, 0.0f}, {0.0f, 0.0f}}};
  float sum[2] = {0.0f, 0.0f}, v[2], u[2];
  if (beta <= smin || beta >= smax) {
    for (int j = 1; j <= kMesh; ++j) {
      add(smin + (static_cast<float>(j) - 0.5f) * dk, v);
      sum[0] += v[0], sum[1] += v[1];
    }
    b.in[0].re = dk * sum[0];
    b.in[1].re = dk * sum[1];
  } else {
    const int nl = static_cast<int>((beta - smin) / dk);
    const int nh = static_cast<int>((smax - beta) / dk);
    const int nnum = nl < nh ? nl : nh;
    for (int j = 1; j <= nnum; ++j) {
      const float h = (static_cast<float>(j) - 0.5f) * dk;
      add(beta - h, u);
      add(beta + h, v);
      sum[0] += u[0] + v[0], sum[1] += u[1] + v[1];
    }
    for (int j = nnum + 1; j <= nh; ++j) {
      add(beta + (static_cast<float>(j) - 0.5f) * dk, v);
      sum[0] += v[0], sum[1] += v[1];
    }
    for (int j = nnum + 1; j <= nl; ++j) {
      add(beta - (static_cast<float>(j) - 0.5f) * dk, v);
      sum[0] += v[0], sum[1] += v[1];
    }
    const float g0 = 4.0f * kMn / ((beta * beta - alph * alph) * 2.0f * beta);
    const float q0 = qfrac(beta);
    const float b2 = beta * beta;
    b.in[0].re = dk * sum[0];
    b.in[0].im = kPi * b2 * q0 * g0;
    b.in[1].re = dk * sum[1];
    b.in[1].im = kPi * (b2 * b2) * q0 * g0;
  }
  return b;
}

// The wave F of orbital momentum L corrected for Pauli blocking.
C medium(C f, int l, const Blocking& b) {
  if (b.none) return f;
  const C den = csub(C{1.0f, 0.0f}, cmul(cscale(2.0f * b.c / kPi, f), b.in[l]));
  return cdiv(f, den);
}

// The mode-independent angle terms of effsquar.
struct AngleTerms {
  C f1, f3, g1, g3;
  float so2; // (|SK| |SKD| sin)^2
};

inline AngleTerms angle_terms(const PshiftRecord& ps, const float sk[3], float skabs,
                              const float skd[3], float skdabs) {
  const float skskdi = sk[0] * skd[0] + sk[1] * skd[1] + sk[2] * skd[2];
  // A zero momentum has no direction: the angle terms take their value
  // along SK (cos 1), where the spin-flip part vanishes.
  const bool zero = skabs == 0.0f || skdabs == 0.0f;
  const float cost = zero ? 1.0f : skskdi / skabs / skdabs;
  const float s2 = 1.0f - cost * cost;
  const float sint = s2 > 0.0f ? std::sqrt(s2) : 0.0f;
  const float skskdo = sint * skabs * skdabs;
  const float p2 = (3.0f * cost * cost - 1.0f) / 2.0f;
  AngleTerms a;
  a.f1 = cadd(cadd(ps.s11, cscale(skskdi, ps.p1nf)), cscale(p2, ps.d1nf));
  a.f3 = cadd(ps.s31, cscale(skskdi, ps.p3nf));
  a.g1 = zero ? ps.p1sf : cadd(ps.p1sf, cscale(3.0f * cost / (skabs * skabs), ps.d1sf));
  a.g3 = ps.p3sf;
  a.so2 = skskdo * skskdo;
  return a;
}

// Modes with the same isospin combination: 1, 9 (class 0); 2, 8 (1);
// 4, 5 (2); 3, 6, 7, 10, charge exchange (3); -1 for a mode outside 1-10.
int mode_class(int mode) {
  if (mode < 1 || mode > 10) return -1;
  switch (mode) {
  case 1:
  case 9:
    return 0;
  case 2:
  case 8:
    return 1;
  case 4:
  case 5:
    return 2;
  default:
    return 3;
  }
}

// Squared amplitude of isospin class K from the angle terms.
template <int K> inline float class_square(const AngleTerms& a) {
  constexpr float w = 0.47140467f;
  C f, g;
  if constexpr (K == 0) {
    f = a.f3, g = a.g3;
  } else if constexpr (K == 1) {
    f = cadd(cscale(2.0f / 3.0f, a.f1), cscale(1.0f / 3.0f, a.f3));
    g = cadd(cscale(2.0f / 3.0f, a.g1), cscale(1.0f / 3.0f, a.g3));
  } else if constexpr (K == 2) {
    f = cadd(cscale(1.0f / 3.0f, a.f1), cscale(2.0f / 3.0f, a.f3));
    g = cadd(cscale(1.0f / 3.0f, a.g1), cscale(2.0f / 3.0f, a.g3));
  } else {
    f = cscale(w, csub(a.f3, a.f1));
    g = cscale(w, csub(a.g3, a.g1));
  }
  return cabs2(f) + a.so2 * cabs2(g);
}

float class_square(int k, const AngleTerms& a) {
  switch (k) {
  case 0:
    return class_square<0>(a);
  case 1:
    return class_square<1>(a);
  case 2:
    return class_square<2>(a);
  default:
    return class_square<3>(a);
  }
}

} // namespace

EfComplex efs11(float q) { return free_sp(kS11, kFS11, q); }
EfComplex efs31(float q) { return free_sp(kS31, kFS31, q); }
EfComplex efp11(float q) { return free_sp(kP11, kFP11, q); }
EfComplex efp13(float q) { return free_sp(kP13, kFP13, q); }
EfComplex efp31(float q) { return free_sp(kP31, kFP31, q); }
EfComplex efp33(float q) { return free_sp(kP33, kFP33, q); }
EfComplex efd13(float q) { return free_d(kD13, q); }
EfComplex efd15(float q) { return free_d(kD15, q); }

EfComplex efs11mc(const float sk[3], const float gk[3], const float ppi[3], float r) {
  return medium(efs11(norm3(sk)), 0, blocking(sk, gk, ppi, r));
}
EfComplex efs31mc(const float sk[3], const float gk[3], const float ppi[3], float r) {
  return medium(efs31(norm3(sk)), 0, blocking(sk, gk, ppi, r));
}
EfComplex efp11mc(const float sk[3], const float gk[3], const float ppi[3], float r) {
  return medium(efp11(norm3(sk)), 1, blocking(sk, gk, ppi, r));
}
EfComplex efp13mc(const float sk[3], const float gk[3], const float ppi[3], float r) {
  return medium(efp13(norm3(sk)), 1, blocking(sk, gk, ppi, r));
}
EfComplex efp31mc(const float sk[3], const float gk[3], const float ppi[3], float r) {
  return medium(efp31(norm3(sk)), 1, blocking(sk, gk, ppi, r));
}
EfComplex efp33mc(const float sk[3], const float gk[3], const float ppi[3], float r) {
  return medium(efp33(norm3(sk)), 1, blocking(sk, gk, ppi, r));
}

void efcalamp(const float sk[3], const float gk[3], const float ppi[3], float r) {
  const float k = norm3(sk);
  const Blocking b = blocking(sk, gk, ppi, r);
  const C s11 = medium(efs11(k), 0, b);
  const C s31 = medium(efs31(k), 0, b);
  const C p11 = medium(efp11(k), 1, b);
  const C p13 = medium(efp13(k), 1, b);
  const C p31 = medium(efp31(k), 1, b);
  const C p33 = medium(efp33(k), 1, b);
  const C d13 = efd13(k);
  const C d15 = efd15(k);
  pshift.s11 = s11;
  pshift.s31 = s31;
  pshift.p1nf = cadd(p11, cscale(2.0f, p13));
  pshift.p3nf = cadd(p31, cscale(2.0f, p33));
  pshift.p1sf = csub(p11, p13);
  pshift.p3sf = csub(p31, p33);
  pshift.d1nf = cadd(cscale(2.0f, d13), cscale(3.0f, d15));
  pshift.d1sf = csub(d13, d15);
}

float effsquar(int mode, const float sk[3], const float skd[3]) {
  const int k = mode_class(mode);
  if (k < 0) return 0.0f;
  return class_square(k, angle_terms(pshift, sk, norm3(sk), skd, norm3(skd)));
}

void effsquar_points(int nmode, const int* modes, const float sk[3], float skabs, int n,
                     const float (*skd)[3], const float* skdabs, float (*sq)[4], float* sum) {
  // Modes of one isospin class have the same value: each class taken once
  // per point (and summed once), a mode outside 1-10 is 0.
  int cls[4];
  bool need[4] = {false, false, false, false};
  for (int k = 0; k < nmode; ++k) {
    cls[k] = mode_class(modes[k]);
    if (cls[k] >= 0) need[cls[k]] = true;
  }
  const PshiftRecord ps = pshift;
  float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
  for (int p = 0; p < n; ++p) {
    const AngleTerms a = angle_terms(ps, sk, skabs, skd[p], skdabs[p]);
    const float v0 = need[0] ? class_square<0>(a) : 0.0f;
    const float v1 = need[1] ? class_square<1>(a) : 0.0f;
    const float v2 = need[2] ? class_square<2>(a) : 0.0f;
    const float v3 = need[3] ? class_square<3>(a) : 0.0f;
    s0 += v0, s1 += v1, s2 += v2, s3 += v3;
    if (sq) {
      const float v[4] = {v0, v1, v2, v3};
      for (int k = 0; k < 4; ++k) sq[p][k] = k < nmode && cls[k] >= 0 ? v[cls[k]] : 0.0f;
    }
  }
  if (sum) {
    const float t[4] = {s0, s1, s2, s3};
    for (int k = 0; k < nmode; ++k) sum[k] = cls[k] >= 0 ? t[cls[k]] : 0.0f;
  }
}
