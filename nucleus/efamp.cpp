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

// Pauli-blocking correction f / (1 - (2c/pi) f I) of the free wave F of a
// pair; L the orbital momentum (weight s^(2l+2) in the integral).
C medium(C f, int l, const float sk[3], const float gk[3], const float ppi[3], float r) {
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
  if (!(pf > 0.0f)) return f;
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
  auto weight = [&](float s) {
    const float s2 = s * s;
    return l == 0 ? s2 : s2 * s2;
  };
  auto integrand = [&](float s) {
    const float t = e - s * s / (2.0f * kMn);
    const float g = 1.0f / (t * t - s * s - kMpi * kMpi);
    return weight(s) * qfrac(s) * g;
  };
  const float smin = inside ? 0.0f : gzik - pf;
  const float smax = gzik + pf;
  const float dk = (smax - smin) / static_cast<float>(kMesh);
  C integral{0.0f, 0.0f};
  if (beta <= smin || beta >= smax) {
    float sum = 0.0f;
    for (int j = 1; j <= kMesh; ++j) sum += integrand(smin + (static_cast<float>(j) - 0.5f) * dk);
    integral.re = dk * sum;
  } else {
    const int nl = static_cast<int>((beta - smin) / dk);
    const int nh = static_cast<int>((smax - beta) / dk);
    const int nnum = nl < nh ? nl : nh;
    float sum = 0.0f;
    for (int j = 1; j <= nnum; ++j) {
      const float h = (static_cast<float>(j) - 0.5f) * dk;
      sum += integrand(beta - h) + integrand(beta + h);
    }
    for (int j = nnum + 1; j <= nh; ++j)
      sum += integrand(beta + (static_cast<float>(j) - 0.5f) * dk);
    for (int j = nnum + 1; j <= nl; ++j)
      sum += integrand(beta - (static_cast<float>(j) - 0.5f) * dk);
    const float g0 = 4.0f * kMn / ((beta * beta - alph * alph) * 2.0f * beta);
    integral.re = dk * sum;
    integral.im = kPi * weight(beta) * qfrac(beta) * g0;
  }
  const C den = csub(C{1.0f, 0.0f}, cmul(cscale(2.0f * c / kPi, f), integral));
  return cdiv(f, den);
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
  return medium(efs11(norm3(sk)), 0, sk, gk, ppi, r);
}
EfComplex efs31mc(const float sk[3], const float gk[3], const float ppi[3], float r) {
  return medium(efs31(norm3(sk)), 0, sk, gk, ppi, r);
}
EfComplex efp11mc(const float sk[3], const float gk[3], const float ppi[3], float r) {
  return medium(efp11(norm3(sk)), 1, sk, gk, ppi, r);
}
EfComplex efp13mc(const float sk[3], const float gk[3], const float ppi[3], float r) {
  return medium(efp13(norm3(sk)), 1, sk, gk, ppi, r);
}
EfComplex efp31mc(const float sk[3], const float gk[3], const float ppi[3], float r) {
  return medium(efp31(norm3(sk)), 1, sk, gk, ppi, r);
}
EfComplex efp33mc(const float sk[3], const float gk[3], const float ppi[3], float r) {
  return medium(efp33(norm3(sk)), 1, sk, gk, ppi, r);
}

void efcalamp(const float sk[3], const float gk[3], const float ppi[3], float r) {
  const float k = norm3(sk);
  const C s11 = efs11mc(sk, gk, ppi, r);
  const C s31 = efs31mc(sk, gk, ppi, r);
  const C p11 = efp11mc(sk, gk, ppi, r);
  const C p13 = efp13mc(sk, gk, ppi, r);
  const C p31 = efp31mc(sk, gk, ppi, r);
  const C p33 = efp33mc(sk, gk, ppi, r);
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
  if (mode < 1 || mode > 10) return 0.0f;
  const float skabs = norm3(sk);
  const float skdabs = norm3(skd);
  const float skskdi = sk[0] * skd[0] + sk[1] * skd[1] + sk[2] * skd[2];
  // A zero momentum has no direction: the angle terms take their value
  // along SK (cos 1), where the spin-flip part vanishes.
  const bool zero = skabs == 0.0f || skdabs == 0.0f;
  const float cost = zero ? 1.0f : skskdi / skabs / skdabs;
  const float s2 = 1.0f - cost * cost;
  const float sint = s2 > 0.0f ? std::sqrt(s2) : 0.0f;
  const float skskdo = sint * skabs * skdabs;
  const float p2 = (3.0f * cost * cost - 1.0f) / 2.0f;

  const C f1 = cadd(cadd(pshift.s11, cscale(skskdi, pshift.p1nf)), cscale(p2, pshift.d1nf));
  const C f3 = cadd(pshift.s31, cscale(skskdi, pshift.p3nf));
  const C g1 =
      zero ? pshift.p1sf : cadd(pshift.p1sf, cscale(3.0f * cost / (skabs * skabs), pshift.d1sf));
  const C g3 = pshift.p3sf;
  constexpr float w = 0.47140467f;
  C f, g;
  switch (mode) {
  case 1:
  case 9:
    f = f3, g = g3;
    break;
  case 2:
  case 8:
    f = cadd(cscale(2.0f / 3.0f, f1), cscale(1.0f / 3.0f, f3));
    g = cadd(cscale(2.0f / 3.0f, g1), cscale(1.0f / 3.0f, g3));
    break;
  case 4:
  case 5:
    f = cadd(cscale(1.0f / 3.0f, f1), cscale(2.0f / 3.0f, f3));
    g = cadd(cscale(1.0f / 3.0f, g1), cscale(2.0f / 3.0f, g3));
    break;
  default: // 3, 6, 7, 10: charge exchange
    f = cscale(w, csub(f3, f1));
    g = cscale(w, csub(g3, g1));
    break;
  }
  return cabs2(f) + skskdo * skskdo * cabs2(g);
}
