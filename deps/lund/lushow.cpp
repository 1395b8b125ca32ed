// Time-like shower (virtuality ordering, angular ordering, QCD and photon
// cut-offs, q -> q g, q -> q gamma, g -> g g, g -> q qbar) and space-like
// backward evolution of the Lund layer.
#include "deps/lund/lushow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "deps/lund/lufrag.h"

LushowRecord lushow = {1.0, 1.0, 0.2, 0.0, 2, true, 3, 3};

namespace {

inline double rn() { return lu_rndm(); }

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kCF = 4.0 / 3.0, kCA = 3.0, kTR = 0.5;
constexpr double kAlphaEm = 0.00729735;
constexpr int kMaxFlavourSplit = 5; // g -> q qbar up to b
constexpr double kIsrQ0 = 1.0;      // lower cut-off of the backward evolution (GeV)
constexpr double kIsrEmin = 2.0;    // least c.m. energy of an emitted parton (GeV)
constexpr int kMaxTrials = 100000;
constexpr double kMeOver = 2.0; // bound of matrix element over shower density, first emission
constexpr int kMaxAzimuth = 200;

bool is_quark(int kf) { return kf != 0 && std::abs(kf) <= 6; }
bool is_lepton(int kf) {
  const int a = std::abs(kf);
  return a == 11 || a == 13 || a == 15;
}

// Effective mass of a parton at the cut-off: current mass plus half Q0.
double meff(int kf, double q0) {
  if (kf == 22) return 0.5 * lushow.q0gamma;
  return (kf == 21 ? 0.0 : ulmass(kf)) + 0.5 * q0;
}

double onshell2(int kf) {
  if (kf == 21 || kf == 22) return 0.0;
  const double m = ulmass(kf);
  return m * m;
}

// Energy-fraction range of a branching of virtuality T and energy E into
// daughters of masses M1, M2; false when closed.
bool zrange(double t, double e, double m1, double m2, double& zlo, double& zhi) {
  const double s1 = m1 * m1, s2 = m2 * m2;
  if (t <= (m1 + m2) * (m1 + m2) || t >= e * e) return false;
  const double lam = std::sqrt(std::max(0.0, (t - s1 - s2) * (t - s1 - s2) - 4.0 * s1 * s2));
  const double beta = std::sqrt(1.0 - t / (e * e));
  zlo = 0.5 * (1.0 + (s1 - s2) / t - beta * lam / t);
  zhi = 0.5 * (1.0 + (s1 - s2) / t + beta * lam / t);
  return zhi > zlo;
}

double alphas_hat() {
  if (lushow.alpsfix > 0.0) return lushow.alpsfix;
  return lu_alphas(0.25 * lushow.q0 * lushow.q0);
}

} // namespace

double lu_alphas(double pt2) {
  if (lushow.alpsfix > 0.0) return lushow.alpsfix;
  const double l2 = lushow.lambda * lushow.lambda;
  const int nf = pt2 < 1.35 * 1.35 ? 3 : (pt2 < 25.0 ? 4 : 5);
  const double lg = std::log(std::max(pt2, 1.1 * l2) / l2);
  return 12.0 * kPi / ((33.0 - 2.0 * nf) * lg);
}

namespace {

// Time-like evolution of one parton; SHAT > 0 corrects a quark's gluon
// emission to the first-order matrix element of its pair.
bool evolve(int kf, double e, double tmax, double thmax, double shat, double& t, double& z,
            int& kd1, int& kd2) {
  const double q0 = lushow.q0;
  const double ahat = alphas_hat();
  const bool gluon = kf == 21;
  const bool qed = lushow.mstj41 >= 2;
  if (is_lepton(kf)) {
    // l -> l gamma only.
    const double ml = ulmass(kf);
    const double g1 = (ml + 0.5 * lushow.q0gamma) / e, g2 = 0.5 * lushow.q0gamma / e;
    if (!qed || g1 + g2 >= 1.0) return false;
    const double a = kAlphaEm / kTwoPi * 2.0 * std::log((1.0 - g1) / g2);
    const double tmin = (ml + lushow.q0gamma) * (ml + lushow.q0gamma);
    t = std::min(tmax, e * e);
    for (int itry = 0; itry < kMaxTrials; ++itry) {
      t *= std::pow(rn(), 1.0 / a);
      if (t < tmin) return false;
      z = 1.0 - g2 * std::pow((1.0 - g1) / g2, rn());
      kd1 = kf;
      kd2 = 22;
      double zlo, zhi;
      if (!zrange(t, e, ml + 0.5 * lushow.q0gamma, 0.5 * lushow.q0gamma, zlo, zhi) || z < zlo ||
          z > zhi)
        continue;
      if (z * (1.0 - z) * t < 0.25 * lushow.q0gamma * lushow.q0gamma) continue;
      if (rn() < 0.5 * (1.0 + z * z)) return true;
    }
    return false;
  }
  if (!gluon && !is_quark(kf)) return false;
  const bool mecorr = !gluon && shat > 0.0 && lushow.mstj47 != 0;
  // Overestimated kernels on fixed z ranges: 0 q -> q g, 1 q -> q gamma,
  // 2 g -> g g, 3 g -> q qbar.
  double a[4] = {0, 0, 0, 0}, elo[4] = {0, 0, 0, 0}, ehi[4] = {0, 0, 0, 0};
  double tmin;
  if (!gluon) {
    const double mq = ulmass(kf);
    const double e1 = meff(kf, q0) / e, e2 = 0.5 * q0 / e;
    if (e1 + e2 < 1.0) {
      elo[0] = e1, ehi[0] = e2;
      a[0] = ahat / kTwoPi * 2.0 * kCF * std::log((1.0 - e1) / e2);
      if (mecorr) a[0] *= kMeOver;
    }
    const double eq = luchge(kf) / 3.0;
    const double g1 = (mq + 0.5 * lushow.q0gamma) / e, g2 = 0.5 * lushow.q0gamma / e;
    if (qed && g1 + g2 < 1.0) {
      elo[1] = g1, ehi[1] = g2;
      a[1] = kAlphaEm * eq * eq / kTwoPi * 2.0 * std::log((1.0 - g1) / g2);
    }
    tmin = std::min((mq + q0) * (mq + q0), (mq + lushow.q0gamma) * (mq + lushow.q0gamma));
  } else {
    const double ep = 0.5 * q0 / e;
    if (ep < 0.5) {
      elo[2] = ehi[2] = elo[3] = ehi[3] = ep;
      a[2] = ahat / kTwoPi * 2.0 * kCA * std::log((1.0 - ep) / ep);
      a[3] = ahat / kTwoPi * kTR * kMaxFlavourSplit * (1.0 - 2.0 * ep);
    }
    tmin = q0 * q0;
  }
  const double atot = a[0] + a[1] + a[2] + a[3];
  if (!(atot > 0.0)) return false;
  t = std::min(tmax, e * e);
  for (int itry = 0; itry < kMaxTrials; ++itry) {
    t *= std::pow(rn(), 1.0 / atot);
    if (t < tmin) return false;
    double r = rn() * atot;
    int k = 0;
    while (k < 3 && r > a[k]) r -= a[k++];
    double w = 0.0;
    const double rz = rn();
    switch (k) {
    case 0:
    case 1: {
      const double omz = ehi[k] * std::pow((1.0 - elo[k]) / ehi[k], rz);
      z = 1.0 - omz;
      w = 0.5 * (1.0 + z * z);
      kd1 = kf;
      kd2 = k == 0 ? 21 : 22;
      break;
    }
    case 2: {
      const double ep = elo[2];
      z = ep * std::pow((1.0 - ep) / ep, rz);
      if (rn() < 0.5) z = 1.0 - z;
      const double u = 1.0 - z * (1.0 - z);
      w = u * u;
      kd1 = kd2 = 21;
      break;
    }
    default: {
      z = elo[3] + (1.0 - 2.0 * elo[3]) * rz;
      const int fl = 1 + std::min(kMaxFlavourSplit - 1, static_cast<int>(kMaxFlavourSplit * rn()));
      w = z * z + (1.0 - z) * (1.0 - z);
      kd1 = fl;
      kd2 = -fl;
      break;
    }
    }
    // Kinematic range with the daughters at their cut-off masses.
    const double qc = k == 1 ? lushow.q0gamma : q0;
    double zlo, zhi;
    if (!zrange(t, e, meff(kd1, qc), meff(kd2, qc), zlo, zhi) || z < zlo || z > zhi) continue;
    const double pt2 = z * (1.0 - z) * t;
    if (pt2 < 0.25 * qc * qc) continue;
    if (k != 1) w *= lu_alphas(pt2) / ahat;
    // Coherence: opening angles shrink along the shower.
    if (lushow.coherence && thmax < kPi) {
      const double th = std::sqrt(t / (z * (1.0 - z))) / e;
      if (th > thmax) continue;
    }
    if (k == 0 && mecorr) {
      // Three-parton energy fractions of the quark (x1) and of its
      // partner (x2).  Where the gluon is closer to the quark (x1 < x2)
      // the ratio of matrix element to shower density stays below
      // kMeOver and the emission follows the matrix element; on the
      // partner's side, whose collinear pole belongs to a q qbar source
      // rather than to a lepton, the ratio is capped at kMeOver.
      const double tau = t / shat;
      const double x1 = z * (1.0 + tau), x2 = 1.0 - tau;
      if (!(tau < 1.0) || !(x1 < 1.0)) continue;
      const double r = (x1 * x1 + x2 * x2) * (1.0 - z) * (1.0 + tau) / ((1.0 - x1) * (1.0 + z * z));
      w *= std::min(r, kMeOver) / kMeOver;
    }
    if (rn() < w) return true;
  }
  return false;
}

} // namespace

bool lushow_evolve(int kf, double e, double tmax, double thmax, double& t, double& z, int& kd1,
                   int& kd2) {
  return evolve(kf, e, tmax, thmax, 0.0, t, z, kd1, kd2);
}

bool lushow_evolve_me(int kf, double e, double tmax, double thmax, double shat, double& t,
                      double& z, int& kd1, int& kd2) {
  return evolve(kf, e, tmax, thmax, shat, t, z, kd1, kd2);
}

double lushow_polasym(int kprod, double xprod, int kd1, double z) {
  const double x = xprod;
  double d;
  if (kprod == 21) {
    const double r = (1.0 - x) / (1.0 - x + x * x);
    d = r * r;
  } else {
    d = 2.0 * (1.0 - x) / (1.0 + (1.0 - x) * (1.0 - x));
  }
  const double u = z * (1.0 - z);
  const double a = kd1 == 21 ? u * u / ((1.0 - u) * (1.0 - u)) : -2.0 * u / (1.0 - 2.0 * u);
  return d * a;
}

namespace {

// Evolves parton I of SH and, when it branches, its daughters; keeps the
// daughters' masses inside the branching.
void build(LuShower& sh, int i) {
  LuShowParton& p = sh.q[i];
  double t, z;
  int k1, k2;
  p.d1 = p.d2 = -1;
  if (sh.n + 2 > kLuShowMax ||
      !evolve(p.kf, p.e, p.tmax, p.thmax, i == 0 ? sh.shat : 0.0, t, z, k1, k2)) {
    p.t = onshell2(p.kf);
    return;
  }
  p.t = t;
  p.z = z;
  const int i1 = sh.n++, i2 = sh.n++;
  p.d1 = i1;
  p.d2 = i2;
  LuShowParton& a = sh.q[i1];
  LuShowParton& b = sh.q[i2];
  a = {}, b = {};
  a.kf = k1, b.kf = k2;
  a.mo = b.mo = i;
  // Colour flow of the branching.
  const int nc = sh.ncol++;
  if (k2 == 22) {
    a.col = p.col, a.acol = p.acol;
  } else if (p.kf != 21) {
    if (p.kf > 0) {
      a.col = nc, b.col = p.col, b.acol = nc;
    } else {
      a.acol = nc, b.col = nc, b.acol = p.acol;
    }
  } else if (k1 == 21) {
    if (rn() < 0.5) {
      a.col = p.col, a.acol = nc, b.col = nc, b.acol = p.acol;
    } else {
      b.col = p.col, b.acol = nc, a.col = nc, a.acol = p.acol;
    }
  } else {
    a.col = p.col, b.acol = p.acol;
  }
  const double th = std::sqrt(t / (z * (1.0 - z))) / p.e;
  a.e = z * p.e, b.e = (1.0 - z) * p.e;
  a.thmax = b.thmax = th;
  const double m = std::sqrt(t);
  const double q1 = k2 == 22 ? lushow.q0gamma : lushow.q0;
  a.tmax = std::pow(std::max(0.0, m - meff(k2, q1)), 2);
  b.tmax = std::pow(std::max(0.0, m - meff(k1, q1)), 2);
  build(sh, i1);
  build(sh, i2);
  for (int itry = 0; itry < 100; ++itry) {
    LuShowParton& d1 = sh.q[i1];
    LuShowParton& d2 = sh.q[i2];
    const double m1 = std::sqrt(d1.t), m2 = std::sqrt(d2.t);
    const double p1 = std::sqrt(std::max(0.0, d1.e * d1.e - d1.t));
    const double p2 = std::sqrt(std::max(0.0, d2.e * d2.e - d2.t));
    const double c12 = (d1.t + d2.t + 2.0 * d1.e * d2.e - t) / (2.0 * p1 * p2);
    if (m1 + m2 < m && p1 > 0.0 && p2 > 0.0 && std::fabs(c12) <= 1.0) return;
    // The heavier daughter evolves on from its present mass.
    const int ih = d1.t / (d1.e * d1.e) > d2.t / (d2.e * d2.e) ? i1 : i2;
    if (sh.q[ih].d1 < 0) break;
    sh.q[ih].tmax = sh.q[ih].t;
    build(sh, ih);
  }
  // No consistent sharing: the parton stays unbranched.
  p.d1 = p.d2 = -1;
  p.t = onshell2(p.kf);
}

} // namespace

double lushow_tree(LuShower& sh, int kf, int col, int acol, int ncol, double e, double tmax) {
  sh.n = 1;
  sh.ncol = ncol;
  LuShowParton& p = sh.q[0];
  p = {};
  p.kf = kf, p.col = col, p.acol = acol, p.e = e, p.tmax = tmax, p.thmax = kPi;
  p.mo = -1;
  build(sh, 0);
  return sh.q[0].t;
}

double lushow_lower(LuShower& sh) {
  LuShowParton& p = sh.q[0];
  if (p.d1 < 0) return p.t;
  p.tmax = p.t;
  sh.n = 1;
  build(sh, 0);
  return sh.q[0].t;
}

namespace {

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Azimuth of the branching of parton I about its direction N (angle of
// the first daughter C1 = cos, S1 = sin, of the second C2, S2), measured
// from the reference vector U (perpendicular to N); RJ: cos and sin of the
// reference's angle to N (HASREF false: no reference).
double branching_azimuth(const LuShower& sh, int i, bool hasref, double cj, double sj, double c1,
                         double s1, double c2, double s2) {
  const LuShowParton& p = sh.q[i];
  const LuShowParton& a = sh.q[p.d1];
  const LuShowParton& b = sh.q[p.d2];
  // Gluon polarisation: asymmetry about the plane of the gluon's production.
  double apol = 0.0;
  if ((lushow.mstj46 & 1) && hasref && p.kf == 21 && p.mo >= 0) {
    const LuShowParton& m = sh.q[p.mo];
    const bool gluon_emission = sh.q[m.d2].kf == 21;
    if (gluon_emission) {
      const double x = m.d1 == i ? m.z : 1.0 - m.z;
      apol = lushow_polasym(m.kf == 21 ? 21 : m.kf, x, a.kf, p.z);
    }
  }
  // Coherence: a soft gluon is drawn towards the colour partner, with the
  // interference term of the dipole j-i at fixed emission angle.
  bool coh = false;
  double ck = 0.0, sk = 0.0, sgn = 1.0, wmax = 1.0, dc = 0.0;
  if ((lushow.mstj46 & 2) && hasref && b.kf == 21 && (a.kf == 21 || is_quark(a.kf))) {
    const bool second = a.kf != 21 || b.e <= a.e;
    ck = second ? c2 : c1;
    sk = second ? s2 : s1;
    sgn = second ? -1.0 : 1.0; // the second daughter lies at phi + pi
    dc = ck - cj;
    const double den = 1.0 - (cj * ck + sj * sk);
    if (dc > 0.0 && den > 1e-12) {
      coh = true;
      wmax = 0.5 * (1.0 + dc / den);
    }
  }
  if (apol == 0.0 && !coh) return kTwoPi * rn();
  const double pmax = 1.0 + std::fabs(apol);
  double phi = 0.0;
  for (int itry = 0; itry < kMaxAzimuth; ++itry) {
    phi = kTwoPi * rn();
    double w = (1.0 + apol * std::cos(2.0 * phi)) / pmax;
    if (coh) {
      const double cjk = cj * ck + sj * sk * sgn * std::cos(phi);
      w *= 0.5 * (1.0 + dc / (1.0 - cjk)) / wmax;
    }
    if (rn() < w) break;
  }
  return phi;
}

} // namespace

bool lushow_kinematics(LuShower& sh, const LuV4& pjet) {
  sh.q[0].p = pjet;
  for (int i = 0; i < sh.n; ++i) {
    LuShowParton& p = sh.q[i];
    if (p.d1 < 0) continue;
    LuShowParton& a = sh.q[p.d1];
    LuShowParton& b = sh.q[p.d2];
    const double e = p.p.e;
    const double pa = std::sqrt(p.p.x * p.p.x + p.p.y * p.p.y + p.p.z * p.p.z);
    const double e1 = p.z * e, e2 = e - e1;
    const double k1 = std::sqrt(std::max(0.0, e1 * e1 - a.t));
    const double k2 = std::sqrt(std::max(0.0, e2 * e2 - b.t));
    if (!(pa > 0.0) || !(k1 > 0.0) || !(k2 > 0.0)) return false;
    const double c1 = (pa * pa + k1 * k1 - k2 * k2) / (2.0 * pa * k1);
    if (!(std::fabs(c1) <= 1.0)) return false;
    const double s1 = std::sqrt(std::max(0.0, 1.0 - c1 * c1));
    const double c2 = std::clamp((pa - k1 * c1) / k2, -1.0, 1.0);
    const double s2 = k1 * s1 / k2;
    const double n[3] = {p.p.x / pa, p.p.y / pa, p.p.z / pa};
    // Reference of the azimuth: the sister's momentum, or the colour
    // partner's for the top parton.
    double r[3] = {0.0, 0.0, 0.0};
    if (p.mo >= 0) {
      const LuShowParton& m = sh.q[p.mo];
      const LuV4& ps = sh.q[m.d1 == i ? m.d2 : m.d1].p;
      r[0] = ps.x, r[1] = ps.y, r[2] = ps.z;
    } else {
      r[0] = sh.partner.x, r[1] = sh.partner.y, r[2] = sh.partner.z;
    }
    const double ra = std::sqrt(dot3(r, r));
    double u[3];
    bool hasref = false;
    double cj = 0.0, sj = 0.0;
    if (ra > 0.0) {
      cj = dot3(r, n) / ra;
      for (int j = 0; j < 3; ++j) u[j] = r[j] / ra - cj * n[j];
      const double ua = std::sqrt(dot3(u, u));
      if (ua > 1e-9) {
        for (double& c : u) c /= ua;
        hasref = true;
        sj = ua;
      }
    }
    if (!hasref) {
      // Unit vector u perpendicular to n.
      if (std::fabs(n[0]) < 0.6)
        u[0] = 0.0, u[1] = n[2], u[2] = -n[1];
      else
        u[0] = -n[2], u[1] = 0.0, u[2] = n[0];
      const double un = std::sqrt(dot3(u, u));
      for (double& c : u) c /= un;
    }
    const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2],
                         n[0] * u[1] - n[1] * u[0]};
    const double phi = branching_azimuth(sh, i, hasref, cj, sj, c1, s1, c2, s2);
    const double cp = std::cos(phi), sp = std::sin(phi);
    double d[3];
    for (int j = 0; j < 3; ++j) d[j] = k1 * (c1 * n[j] + s1 * (cp * u[j] + sp * v[j]));
    a.p = {d[0], d[1], d[2], e1};
    b.p = {p.p.x - d[0], p.p.y - d[1], p.p.z - d[2], e2};
  }
  return true;
}

int lussp_evolve(int kb, double x, double q2max, double rs, LuNucleonDensity dens,
                 LuIsrEmission* em, int nmax, int& kinit, double& xinit) {
  kinit = kb;
  xinit = x;
  const double q02 = kIsrQ0 * kIsrQ0;
  if (q2max <= q02) return 0;
  const double ahat = lushow.alpsfix > 0.0 ? lushow.alpsfix : lu_alphas(0.25 * q02);
  const double dxmin = 2.0 * kIsrEmin / rs; // least momentum fraction of an emission
  double q2 = q2max, thprev = kPi;
  int nem = 0;
  double f[11], glu;
  auto fdens = [&](int kf) { return kf == 21 ? glu : f[5 + kf]; };
  for (int itry = 0; itry < kMaxTrials && nem < nmax; ++itry) {
    if (x + dxmin >= 1.0) break;
    const double zmax = x / (x + dxmin);
    if (zmax <= x) break;
    // Bound of the density ratio from the smallest x of the parent.
    dens(x, q2, f, glu);
    const double fb = fdens(kb);
    if (!(fb > 0.0)) break;
    double fa[11], ga;
    dens(x / zmax, q2, fa, ga);
    double sq = 0.0;
    for (int j = 1; j <= 4; ++j) sq += fa[5 + j] + fa[5 - j];
    const bool quark = kb != 21;
    const double rq = quark ? fa[5 + kb] / fb : sq / fb; // same-flavour or any quark parent
    const double rg = ga / fb;                           // gluon parent
    const double bq = 2.0 * std::max(rq, 0.05), bg = 2.0 * std::max(rg, 0.05);
    double a[2];
    if (quark) {
      a[0] = 2.0 * kCF * std::log((1.0 - x) / (1.0 - zmax)) * bq; // q -> q g
      a[1] = kTR * (zmax - x) * bg;                               // g -> q qbar
    } else {
      a[0] = 2.0 * kCF * std::log(zmax / x) * bq;                                        // q -> g q
      a[1] = 2.0 * kCA * (std::log(zmax / x) + std::log((1.0 - x) / (1.0 - zmax))) * bg; // g -> g g
    }
    const double atot = ahat / kTwoPi * (a[0] + a[1]);
    if (!(atot > 0.0)) break;
    q2 *= std::pow(rn(), 1.0 / atot);
    if (q2 < q02) break;
    const int k = rn() * (a[0] + a[1]) < a[0] ? 0 : 1;
    const double rz = rn();
    double z, w;
    if (quark && k == 0) {
      z = 1.0 - (1.0 - x) * std::pow((1.0 - zmax) / (1.0 - x), rz);
      w = 0.5 * (1.0 + z * z);
    } else if (quark) {
      z = x + (zmax - x) * rz;
      w = z * z + (1.0 - z) * (1.0 - z);
    } else if (k == 0) {
      z = x * std::pow(zmax / x, rz);
      w = 0.5 * (1.0 + (1.0 - z) * (1.0 - z));
    } else {
      const double l1 = std::log(zmax / x), l2 = std::log((1.0 - x) / (1.0 - zmax));
      if (rn() * (l1 + l2) < l1)
        z = x * std::pow(zmax / x, rz);
      else
        z = 1.0 - (1.0 - x) * std::pow((1.0 - zmax) / (1.0 - x), rz);
      const double u = 1.0 - z * (1.0 - z);
      w = u * u;
    }
    const double pt2 = (1.0 - z) * q2;
    if (pt2 < 0.25 * q02) continue;
    w *= lu_alphas(pt2) / ahat;
    // Density ratio at the trial scale.
    const double xa = x / z;
    dens(x, q2, f, glu);
    const double fbn = fdens(kb);
    double fan[11], gan;
    dens(xa, q2, fan, gan);
    int ka;
    double ratio;
    if (k == 1) {
      ka = 21;
      ratio = gan / fbn / bg;
    } else if (quark) {
      ka = kb;
      ratio = fan[5 + kb] / fbn / bq;
    } else {
      double s = 0.0;
      for (int j = 1; j <= 4; ++j) s += fan[5 + j] + fan[5 - j];
      ratio = s / fbn / bq;
      double r = rn() * s;
      ka = 1;
      for (int j : {1, -1, 2, -2, 3, -3, 4, -4}) {
        ka = j;
        r -= fan[5 + j];
        if (r <= 0.0) break;
      }
    }
    if (!(fbn > 0.0) || !(ratio > 0.0)) continue;
    // Angular ordering: emissions further from the hard scattering come at
    // smaller angles.
    const double ec = 0.5 * (xa - x) * rs;
    const double th = std::sqrt(pt2) / ec;
    if (th > thprev) continue;
    if (rn() >= w * ratio) continue;
    // Accepted: the emitted parton.
    int kc;
    if (quark)
      kc = k == 0 ? 21 : -kb;
    else
      kc = k == 0 ? ka : 21;
    const double phi = kTwoPi * rn();
    const double pt = std::sqrt(pt2);
    em[nem++] = {kc, ka, xa - x, pt * std::cos(phi), pt * std::sin(phi), q2};
    thprev = th;
    kb = ka;
    x = xa;
    kinit = kb;
    xinit = x;
  }
  return nem;
}
