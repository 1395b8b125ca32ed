// Particle decays of the Lund layer: channel choice by branching ratio,
// Breit-Wigner masses of the products, n-body phase space with the
// matrix-element weights of the decay table, and partonic channels turned
// into hadrons.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "deps/lund/lufrag.h"
#include "deps/lund/luvec.h"

namespace {

inline double rn() { return lu_rndm(); }

constexpr double kTwoPi = 6.283185307179586;
constexpr double kMargin = 0.003;  // kinetic-energy margin of a decay (GeV)
constexpr double kMultC = 4.5;     // partonic decays: multiplicity constant
constexpr double kMultE = 0.7;     // ... and energy scale (GeV)
constexpr double kRearrange = 0.5; // probability of the (1,4)(3,2) pairing
constexpr int kMaxTries = 1000;
constexpr int kMaxProducts = 12;

// Products of one decay in the parent rest frame.
struct Products {
  int n;
  int kf[kMaxProducts];
  double m[kMaxProducts];
  LuV4 p[kMaxProducts];
};

int conj(int kf) {
  if (lu_isparton(kf)) return -kf;
  const int kc = lucomp(kf);
  if (kc == 0) return kf;
  return lu_particles[kc - 1].anti ? -kf : kf;
}

// Isotropic unit vector (two draws: cos theta, then phi).
LuV4 random_dir() {
  const double ct = 2.0 * rn() - 1.0, phi = kTwoPi * rn();
  const double st = std::sqrt(std::max(0.0, 1.0 - ct * ct));
  return {st * std::cos(phi), st * std::sin(phi), ct, 0.0};
}

// Two-body decay of mass M at rest into MA, MB along DIR.
void two_body(double m, double ma, double mb, const LuV4& dir, LuV4& pa, LuV4& pb) {
  const double p = lupawt(m, ma, mb);
  pa = {p * dir.x, p * dir.y, p * dir.z, std::sqrt(p * p + ma * ma)};
  pb = {-p * dir.x, -p * dir.y, -p * dir.z, std::sqrt(p * p + mb * mb)};
}

// Uniform n-body phase space of mass M at rest (n >= 2): invariant masses
// from ordered uniform numbers, weighted by the product of the two-body
// momenta.  Returns false when closed.
bool phase_space(double m, Products& d) {
  const int n = d.n;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += d.m[i];
  const double tkin = m - sum;
  if (!(tkin > 0.0)) return false;
  if (n == 2) {
    two_body(m, d.m[0], d.m[1], random_dir(), d.p[0], d.p[1]);
    return true;
  }
  double wtmax = 1.0, emmax = tkin + d.m[0], emmin = 0.0;
  for (int i = 1; i < n; ++i) {
    emmin += d.m[i - 1];
    emmax += d.m[i];
    wtmax *= lupawt(emmax, emmin, d.m[i]);
  }
  double mi[kMaxProducts], pd[kMaxProducts];
  for (int itry = 0; itry < 100000; ++itry) {
    double r[kMaxProducts];
    r[0] = 0.0;
    r[n - 1] = 1.0;
    for (int i = 1; i < n - 1; ++i) {
      const double v = rn();
      int j = i;
      while (j > 1 && r[j - 1] > v) {
        r[j] = r[j - 1];
        --j;
      }
      r[j] = v;
    }
    double acc = 0.0, wt = 1.0;
    for (int i = 0; i < n; ++i) {
      acc += d.m[i];
      mi[i] = acc + r[i] * tkin;
    }
    for (int i = 1; i < n; ++i) {
      pd[i] = lupawt(mi[i], mi[i - 1], d.m[i]);
      wt *= pd[i];
    }
    if (rn() * wtmax <= wt) {
      // Build up from the first pair, boosting the subsystem each step.
      LuV4 dir = random_dir();
      d.p[0] = {pd[1] * dir.x, pd[1] * dir.y, pd[1] * dir.z,
                std::sqrt(pd[1] * pd[1] + d.m[0] * d.m[0])};
      d.p[1] = {-pd[1] * dir.x, -pd[1] * dir.y, -pd[1] * dir.z,
                std::sqrt(pd[1] * pd[1] + d.m[1] * d.m[1])};
      for (int i = 2; i < n; ++i) {
        dir = random_dir();
        const LuV4 sys = {-pd[i] * dir.x, -pd[i] * dir.y, -pd[i] * dir.z,
                          std::sqrt(pd[i] * pd[i] + mi[i - 1] * mi[i - 1])};
        for (int j = 0; j < i; ++j) d.p[j] = lu_boost_from_rest(d.p[j], sys, mi[i - 1]);
        d.p[i] = {pd[i] * dir.x, pd[i] * dir.y, pd[i] * dir.z,
                  std::sqrt(pd[i] * pd[i] + d.m[i] * d.m[i])};
      }
      return true;
    }
  }
  return false;
}

double pabs2(const LuV4& p) { return p.x * p.x + p.y * p.y + p.z * p.z; }

// Matrix-element acceptance of the products D of a parent of mass M (code
// ME) at line IP; true when accepted.
bool me_accept(int me, int ip, double m, const Products& d) {
  if (me == 1 && d.n == 3) {
    // omega, phi -> pi+ pi- pi0: |p+ x p-|^2.
    const LuV4& a = d.p[0];
    const LuV4& b = d.p[1];
    const double cx = a.y * b.z - a.z * b.y, cy = a.z * b.x - a.x * b.z, cz = a.x * b.y - a.y * b.x;
    const double pa = lupawt(m, d.m[0], d.m[1] + d.m[2]), pb = lupawt(m, d.m[1], d.m[0] + d.m[2]);
    const double wmax = pa * pa * pb * pb;
    return wmax > 0.0 && rn() * wmax <= cx * cx + cy * cy + cz * cz;
  }
  if (me == 3 && d.n == 2) {
    // Vector -> two pseudoscalars: alignment with the sister when the
    // mother is a pseudoscalar meson with two daughters.
    const int im = lujets.k[ip - 1][2];
    if (im < 1) return true;
    const int kfm = std::abs(lujets.k[im - 1][1]);
    if (kfm < 100 || kfm > 10000 || kfm % 10 != 1 || lucomp(kfm) == 0) return true;
    const int d1 = lujets.k[im - 1][3], d2 = lujets.k[im - 1][4];
    if (d2 - d1 != 1) return true;
    const int is = (d1 == ip) ? d2 : d1;
    const LuV4 pv = lu_p4(ip);
    const double mv = lujets.p[ip - 1][4];
    const LuV4 ps = lu_boost_to_rest(lu_p4(is), pv, mv);
    const double c2 = (ps.x * d.p[0].x + ps.y * d.p[0].y + ps.z * d.p[0].z) *
                      (ps.x * d.p[0].x + ps.y * d.p[0].y + ps.z * d.p[0].z) /
                      (pabs2(ps) * pabs2(d.p[0]));
    const double w = (lujets.k[is - 1][1] == 22) ? 1.0 - c2 : c2;
    return rn() <= w;
  }
  if (me == 41) {
    // tau -> nu + hadrons: neutrino energy fraction x weighted by x(3-2x).
    const double x = 2.0 * d.p[0].e / m;
    return rn() * 1.125 <= x * (3.0 - 2.0 * x);
  }
  if (me == 42 && d.n >= 3) {
    // V-A: (P.p1)(p2.p3), products three and up summed into p3.
    LuV4 p3 = d.p[2];
    double m3 = d.m[2];
    for (int i = 3; i < d.n; ++i) {
      p3 = p3 + d.p[i];
      m3 += d.m[i];
    }
    const LuV4 par = {0.0, 0.0, 0.0, m};
    const double w = ludot(par, d.p[0]) * ludot(d.p[1], p3);
    const double rest1 = d.m[1] + m3;
    const double e1max = (m * m + d.m[0] * d.m[0] - rest1 * rest1) / (2.0 * m);
    const double wmax = m * e1max * 0.5 * ((m - d.m[0]) * (m - d.m[0]) - d.m[1] * d.m[1] - m3 * m3);
    return wmax > 0.0 && rn() * wmax <= w;
  }
  return true;
}

// Dalitz decay P -> gamma e- e+ (products in that order).
bool dalitz(double m, Products& d) {
  const double me = d.m[1];
  const double mmin2 = 4.0 * me * me, m2 = m * m;
  for (int itry = 0; itry < kMaxTries; ++itry) {
    const double s = mmin2 * std::pow(m2 / mmin2, rn());
    const double w = std::pow(1.0 - s / m2, 3) * (1.0 + 2.0 * me * me / s) *
                     std::sqrt(std::max(0.0, 1.0 - mmin2 / s));
    if (rn() > w) continue;
    const double mg = std::sqrt(s);
    LuV4 pgam, pstar;
    two_body(m, 0.0, mg, random_dir(), pgam, pstar);
    // Pair angle relative to the virtual photon's direction: 1 + cos^2.
    const double pa = std::sqrt(pabs2(pstar));
    LuV4 dir = random_dir();
    for (int jtry = 0; jtry < kMaxTries; ++jtry) {
      const double ct = (dir.x * pstar.x + dir.y * pstar.y + dir.z * pstar.z) / pa;
      if (2.0 * rn() <= 1.0 + ct * ct) break;
      dir = random_dir();
    }
    LuV4 e1, e2;
    two_body(mg, me, me, dir, e1, e2);
    d.p[0] = pgam;
    d.p[1] = lu_boost_from_rest(e1, pstar, mg);
    d.p[2] = lu_boost_from_rest(e2, pstar, mg);
    return true;
  }
  return false;
}

// Hadrons of the partonic channel with partons Q[0..NQ-1] (non-parton
// products first in D): multiplicity from a Gaussian, flavours by string
// breaks, masses.  Returns false when this try fails.
bool hadronise_partons(double m, const int* q, int nq, int nmin, Products& d, int nfixed) {
  double psum = 0.0, qsum = 0.0;
  for (int i = 0; i < nfixed; ++i) psum += d.m[i];
  for (int i = 0; i < nq; ++i) qsum += luconm(q[i]);
  const int np = nfixed + nq;
  const double c = kMultC * std::log(std::max((m - psum - qsum) / kMultE, 1.1));
  const double g = std::sqrt(-2.0 * std::log(rn())) * std::cos(kTwoPi * rn());
  const int ntot = static_cast<int>(0.5 + 0.5 * np + 0.25 * nq + c + std::sqrt(c) * g);
  if (ntot < nmin || ntot > 10) return false;
  int nh = ntot - nfixed;
  const int npair = nq / 2;
  if (nh < npair || nfixed + nh > kMaxProducts) return false;
  // Pairing (1,2)(3,4), or (1,4)(3,2).
  int pa[2] = {q[0], nq > 2 ? q[2] : 0}, pb[2] = {q[1], nq > 2 ? q[3] : 0};
  if (nq == 4 && rn() < kRearrange) std::swap(pb[0], pb[1]);
  d.n = nfixed;
  for (int ipair = 0; ipair < npair; ++ipair) {
    const int k = (ipair == npair - 1) ? nh : 1;
    int end = pa[ipair];
    for (int j = 0; j < k - 1; ++j) {
      int kfl3;
      const int kf = lukfdi(end, 0, kfl3);
      if (kf == 0) return false;
      d.kf[d.n++] = kf;
      end = -kfl3;
    }
    int dummy;
    const int kf = lukfdi(end, pb[ipair], dummy);
    if (kf == 0) return false;
    d.kf[d.n++] = kf;
    nh -= k;
  }
  double sum = 0.0;
  for (int i = nfixed; i < d.n; ++i) {
    d.m[i] = lumass(d.kf[i]);
    sum += d.m[i];
  }
  return psum + sum + kMargin < m;
}

// Spectator diquark of charm baryon KF (4abc): (bc) spin 1 when b >= c,
// else (cb) spin 0.
int spectator(int kf) {
  const int a = std::abs(kf);
  const int b = (a / 100) % 10, c = (a / 10) % 10;
  const int dq = (b >= c) ? 1000 * b + 100 * c + 3 : 1000 * c + 100 * b + 1;
  return kf < 0 ? -dq : dq;
}

// Chooses a channel among NCH channels from FIRST by branching ratio.
int choose_channel(int first, int nch) {
  double tot = 0.0;
  for (int i = 0; i < nch; ++i) tot += lu_channels[first + i].br;
  double r = rn() * tot;
  for (int i = 0; i < nch; ++i) {
    r -= lu_channels[first + i].br;
    if (r <= 0.0) return first + i;
  }
  return first + nch - 1;
}

Products g_dec;

} // namespace

int ludecy(int ip) {
  const int kf = lujets.k[ip - 1][1];
  const int kc = lucomp(kf);
  if (kc == 0) return 1;
  const LuParticle& part = lu_particles[kc - 1];
  const LuV4 pp = lu_p4(ip);
  const double m = lujets.p[ip - 1][4];
  if (part.ctau > 0.0) lujets.v[ip - 1][4] = -part.ctau * std::log(rn());
  const bool lepton = std::abs(kf) < 20;
  const int first = ludat3.mdcy[kc - 1][1], nch = ludat3.mdcy[kc - 1][2];
  if (nch <= 0) return 1;

  Products& d = g_dec;
  int ich = -1;
  bool flip = false;
  int me = 0;
  for (int itry = 0; itry < kMaxTries; ++itry) {
    if (ich < 0 || lepton) {
      ich = choose_channel(first, nch);
      flip = part.anti ? (kf < 0) : (rn() > 0.5);
    }
    const LuChannel* ch = &lu_channels[ich];
    me = ch->me;
    int spect = 0;
    if (me == 84) {
      ch = &lu_channels[choose_channel(kLuGenericFirst, kLuGenericCount)];
      me = ch->me == 42 ? 42 : 11;
      spect = spectator(kf);
    }
    // Product codes; partons apart.
    int q[5], nq = 0;
    d.n = 0;
    for (int i = 0; i < ch->np; ++i) {
      int c = ch->kfdp[i];
      if (c == kLuSpectator)
        c = spect;
      else if (flip)
        c = conj(c);
      if (lu_isparton(c))
        q[nq++] = c;
      else
        d.kf[d.n++] = c;
    }
    const int nfixed = d.n;
    double sum = 0.0;
    for (int i = 0; i < nfixed; ++i) {
      d.m[i] = lumass(d.kf[i]);
      sum += d.m[i];
    }
    if (nq > 0 && me == 42) {
      // The quark and the spectator make one hadron.
      int dummy;
      const int kfh = lukfdi(q[0], q[1], dummy);
      if (kfh == 0) continue;
      d.kf[d.n] = kfh;
      d.m[d.n] = lumass(kfh);
      sum += d.m[d.n++];
      if (sum + kMargin >= m) continue;
    } else if (nq > 0) {
      if (nq % 2 != 0) return 1;
      if (!hadronise_partons(m, q, nq, me == 13 ? 3 : 2, d, nfixed)) continue;
      me = 0;
    } else if (d.n > 1 && sum + kMargin >= m) {
      continue;
    }
    // Kinematics in the rest frame, then the matrix element.
    bool ok = false;
    if (d.n == 1) {
      d.p[0] = {0.0, 0.0, 0.0, m};
      d.m[0] = m;
      ok = true;
    } else if (me == 2 && d.n == 3) {
      ok = dalitz(m, d);
    } else {
      for (int jtry = 0; jtry < kMaxTries && !ok; ++jtry) {
        if (!phase_space(m, d)) break;
        ok = me_accept(me, ip, m, d);
      }
    }
    if (!ok) continue;
    const int ifirst = lujets.n + 1;
    for (int i = 0; i < d.n; ++i) {
      if (!lu_append(1, d.kf[i], ip, lu_boost_from_rest(d.p[i], pp, m), d.m[i])) {
        lujets.n = ifirst - 1;
        return 1;
      }
    }
    lujets.k[ip - 1][0] = 11;
    lujets.k[ip - 1][3] = ifirst;
    lujets.k[ip - 1][4] = lujets.n;
    return 0;
  }
  return 1;
}
