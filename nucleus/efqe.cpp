// Quasi-elastic pion-nucleon scattering in the nucleus: the reaction mode
// and struck-nucleon momentum, the Pauli-blocked CM angular map and the
// scattered pion.  Single precision.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/kinematics.h"
#include "core/base/nucpos.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"

EflagRecord eflag{};

namespace {

constexpr float kMpi = 139.0f;
constexpr float kMn = 939.0f;
constexpr float kTwoPi = 6.283185f;
// The samplers below accept a fair share of their tries; this many misses
// in a row ends the attempt.
constexpr long kMaxTries = 1000000;

inline float norm3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Kinematics of a pion PPI and nucleon PF (local frame): total momentum
// GK, boost EV and factor GM into the CM, CM nucleon momentum SK.
void pair_kinematics(const float ppi[3], const float pf[3], float gk[3], float ev[3], float& gm,
                     float sk[3]) {
  for (int i = 0; i < 3; ++i) gk[i] = pf[i] + ppi[i];
  const float epi = std::sqrt(kMpi * kMpi + (ppi[0] * ppi[0] + ppi[1] * ppi[1] + ppi[2] * ppi[2]));
  const float en = std::sqrt(kMn * kMn + (pf[0] * pf[0] + pf[1] * pf[1] + pf[2] * pf[2]));
  const float gkabs = norm3(gk);
  const float beta = gkabs / (epi + en);
  gm = 1.0f / std::sqrt(1.0f - beta * beta);
  if (gkabs == 0.0f) {
    ev[0] = 1.0f, ev[1] = 0.0f, ev[2] = 0.0f;
  } else {
    for (int i = 0; i < 3; ++i) ev[i] = -gk[i] / gkabs;
  }
  for (int i = 0; i < 3; ++i) sk[i] = pf[i];
  mcvecbst(sk, kMn, ev, gm);
}

inline float sqrt_r(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

// The Pauli test of many final CM nucleon momenta SKD of one pair: true when
// SKD lies inside the Fermi sphere FSURF once boosted back (direction -EV,
// factor GM) to the local frame.  The boost is mcvecbst written out with
// its factors (gm - 1) and (gm^2 - 1) taken once: the same operations on
// the same values.
struct PauliTest {
  float m0, m1, m2, g1, g2, fsurf;
  // |q| < fsurf as sqrt(|q|^2) < fsurf: the square root rounds correctly
  // and grows with its argument, so for |q|^2 >= 0 this is |q|^2 < lim,
  // lim the least float whose root is not below fsurf.
  float lim = 0.0f;
  bool use_lim = false;

  PauliTest(const float ev[3], float gm, float fs)
      : m0(-ev[0]), m1(-ev[1]), m2(-ev[2]), g1(gm - 1.0f), g2(gm * gm - 1.0f), fsurf(fs) {
    if (fs > 0.0f && fs <= std::numeric_limits<float>::max()) {
      float t = fs * fs;
      while (t > 0.0f && std::sqrt(std::nextafter(t, 0.0f)) >= fs) t = std::nextafter(t, 0.0f);
      while (std::sqrt(t) < fs) t = std::nextafter(t, std::numeric_limits<float>::infinity());
      lim = t;
      use_lim = true;
    }
  }

  // N2: skd[0]^2 + skd[1]^2 + skd[2]^2 summed in this order.
  bool blocked(const float skd[3], float n2) const {
    const float pp = skd[0] * m0 + skd[1] * m1 + skd[2] * m2;
    const float es = n2 + kMn * kMn;
    const float ce = g1 * pp + sqrt_r(g2 * es);
    const float q0 = skd[0] + m0 * ce;
    const float q1 = skd[1] + m1 * ce;
    const float q2 = skd[2] + m2 * ce;
    const float qq = q0 * q0 + q1 * q1 + q2 * q2;
    // qq is a sum of squares, never below 0; a NaN is open either way.
    return use_lim ? qq < lim : std::sqrt(qq) < fsurf;
  }
};

// nechadir about SK with the trigonometry of the direction given: the
// rotation taken once for all directions.
struct Turn {
  float d3, rdir, cosa = 0, sina = 0, cosb = 0, sinb = 0;
  bool along_z;

  explicit Turn(const float sk[3]) {
    const float d1 = sk[0], d2 = sk[1];
    d3 = sk[2];
    rdir = sqrt_r(d1 * d1 + d2 * d2 + d3 * d3);
    along_z = std::fabs(d1) < 0.01f && std::fabs(d2) < 0.01f;
    if (!along_z) {
      cosa = d3 / rdir;
      sina = std::fabs(cosa) == 1.0f ? 0.0f : sqrt_r(1.0f - cosa * cosa);
      along_z = sina < 1e-7f;
    }
    if (!along_z) {
      cosb = d1 / rdir / sina;
      sinb = d2 / rdir / sina;
    }
  }

  // SKD at polar cosine COST (sine SINT) and azimuth cosine C, sine S.
  void operator()(float cost, float sint, float c, float s, float skd[3]) const {
    const float x1 = sint * c * rdir;
    const float y1 = sint * s * rdir;
    const float z1 = cost * rdir;
    if (along_z) {
      if (d3 > 0.0f) {
        skd[0] = x1, skd[1] = y1, skd[2] = z1;
      } else {
        skd[0] = -x1, skd[1] = -y1, skd[2] = -z1;
      }
      return;
    }
    const float x2 = x1 * cosa + z1 * sina;
    const float y2 = y1;
    const float z2 = z1 * cosa - x1 * sina;
    skd[0] = x2 * cosb - y2 * sinb;
    skd[1] = x2 * sinb + y2 * cosb;
    skd[2] = z2;
  }
};

// Reaction modes of a pion code and their nucleon weights.
int modes_of(int ip, int modes[4], float wts[4]) {
  const float a = static_cast<float>(vesktarget.numatom);
  const float za = static_cast<float>(vesktarget.numbndp) / a;
  const float na = static_cast<float>(vesktarget.numbndn) / a;
  if (ip == 211) {
    modes[0] = 1, modes[1] = 2, modes[2] = 3;
    wts[0] = za, wts[1] = na, wts[2] = na;
    return 3;
  }
  if (ip == 111) {
    modes[0] = 4, modes[1] = 5, modes[2] = 6, modes[3] = 7;
    wts[0] = za, wts[1] = na, wts[2] = za, wts[3] = na;
    return 4;
  }
  modes[0] = 8, modes[1] = 9, modes[2] = 10;
  wts[0] = za, wts[1] = na, wts[2] = za;
  return 3;
}

// A mesh of CM directions with the sines, cosines and square roots
// nechadir takes of it (double precision, rounded).
template <int NC, int NP> struct DirMesh {
  float cost[NC], sint[NC], cphi[NP], sphi[NP];
  template <class Cos, class Phi> DirMesh(Cos cos_of, Phi phi_of) {
    for (int i = 0; i < NC; ++i) {
      const float c = cos_of(i);
      cost[i] = c;
      sint[i] = std::fabs(c) == 1.0f ? 0.0f : sqrt_r(1.0f - c * c);
    }
    for (int j = 0; j < NP; ++j) {
      const float phi = phi_of(j);
      cphi[j] = static_cast<float>(std::cos(static_cast<double>(phi)));
      sphi[j] = static_cast<float>(std::sin(static_cast<double>(phi)));
    }
  }
};

// The 10 x 10 mesh of cell centres of efpfcost.
const DirMesh<10, 10>& pfcost_mesh() {
  static const DirMesh<10, 10> mesh(
      [](int i) { return -1.0f + 0.2f * (static_cast<float>(i + 1) - 0.5f); },
      [](int j) { return kTwoPi * (static_cast<float>(j + 1) - 0.5f) / 10.0f; });
  return mesh;
}

// The 11 x 10 mesh of cell corners of efmakmap.
const DirMesh<11, 10>& makmap_mesh() {
  static const DirMesh<11, 10> mesh(
      [](int i) { return -1.0f + 0.2f * static_cast<float>(i); },
      [](int j) { return kTwoPi * static_cast<float>(j) / 10.0f; });
  return mesh;
}

// The directions of mesh M turned to SK, in mesh order: those the Pauli
// test (boost EV, GM; Fermi surface FSURF) leaves open, with their norms,
// into SKD and SKDABS, their count returned; OPEN[NP i + j] the test of
// every point unless null.  The same operations as nechadir and mcvecbst
// on each point, so the same values.
template <int NC, int NP>
int open_directions(const DirMesh<NC, NP>& m, const float sk[3], const float ev[3], float gm,
                    float fsurf, float (*skd)[3], float* skdabs, bool* open) {
  const Turn turn(sk);
  const PauliTest pauli(ev, gm, fsurf);
  int n = 0;
  for (int i = 0; i < NC; ++i) {
    for (int j = 0; j < NP; ++j) {
      float d[3];
      turn(m.cost[i], m.sint[i], m.cphi[j], m.sphi[j], d);
      const float n2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      const bool o = !pauli.blocked(d, n2);
      if (open) open[NP * i + j] = o;
      skd[n][0] = d[0], skd[n][1] = d[1], skd[n][2] = d[2];
      skdabs[n] = std::sqrt(n2);
      n += o ? 1 : 0;
    }
  }
  return n;
}

// efpfcost with the Fermi surface FSURF given, the mesh's trigonometry, the
// rotation to SK and the boost factors taken once and the squared
// amplitudes of all modes from one set of angle terms: the same values as
// nechadir, mcvecbst and effsquar on each mesh point, summed in order.
void pfcost_sums(const float sk[3], const float ev[3], float gm, int nmode, const int* modes,
                 float* amp, float fsurf) {
  float skd[100][3], skdabs[100];
  const int n = open_directions(pfcost_mesh(), sk, ev, gm, fsurf, skd, skdabs, nullptr);
  effsquar_points(nmode, modes, sk, norm3(sk), n, skd, skdabs, nullptr, amp);
}

} // namespace

float effrmmom(float p) {
  constexpr float snorm = 2552000.0f;
  constexpr float pnorm = 11620000.0f;
  float ds, dp;
  vcpswave(p, ds); // P^2 s(P)
  vcppwave(p, dp); // P^2 p(P)
  return 0.25f * ds / snorm + 0.75f * dp / pnorm;
}

void efpfcost(const float /*pf*/[3], const float /*ppi*/[3], const float sk[3],
              const float /*gk*/[3], const float ev[3], float gm, int nmode, const int* modes,
              float* amp, float radius) {
  pfcost_sums(sk, ev, gm, nmode, modes, amp, effrmgas(16.0f, 8.0f, radius));
}

void efmakmap(const float /*pnuc*/[3], const float /*ppi*/[3], const float sk[3],
              const float /*gk*/[3], const float ev[3], float gm, int mode, float map[11][11],
              float radius) {
  // Written out as pfcost_sums: the same values as nechadir, mcvecbst and
  // effsquar on each mesh point.
  float skd[110][3], skdabs[110], sq[110][4];
  bool open[110];
  const int n = open_directions(makmap_mesh(), sk, ev, gm, effrmgas(16.0f, 8.0f, radius), skd,
                                skdabs, open);
  effsquar_points(1, &mode, sk, norm3(sk), n, skd, skdabs, sq, nullptr);
  for (int i = 0, p = 0; i < 11; ++i) {
    for (int j = 0; j < 10; ++j) map[i][j] = open[10 * i + j] ? sq[p++][0] : 0.0f;
    map[i][10] = map[i][0];
  }
}

void efsetpf(int ip, const float ppi[3], float pnuc[3], int& mode, float radius) {
  int modes[4];
  float pnrat[4];
  const int nmode = modes_of(ip, modes, pnrat);
  eflag.eflag = 0;
  // xmap[s][c][k]: Fermi momentum 50 s MeV/c, cosine -1 + 0.4 (c - 1).
  float xmap[7][7][4] = {};
  const float fsurf = effrmgas(16.0f, 8.0f, radius);
  for (int s = 1; s <= 5; ++s) {
    const float pfm = 50.0f * static_cast<float>(s);
    const float dens = effrmmom(pfm);
    for (int c = 1; c <= 6; ++c) {
      const float cost = -1.0f + 0.4f * static_cast<float>(c - 1);
      const float sint = std::fabs(cost) == 1.0f ? 0.0f : std::sqrt(1.0f - cost * cost);
      const float pf[3] = {pfm * cost, pfm * sint, 0.0f};
      float gk[3], ev[3], gm, sk[3];
      pair_kinematics(ppi, pf, gk, ev, gm, sk);
      efcalamp(sk, gk, ppi, radius);
      float amp[4];
      pfcost_sums(sk, ev, gm, nmode, modes, amp, fsurf); // efpfcost
      for (int k = 0; k < nmode; ++k) xmap[s][c][k] = dens * amp[k];
    }
  }
  float summap[5] = {};
  for (int k = 1; k <= nmode; ++k) {
    float sum = 0.0f;
    for (int s = 1; s <= 5; ++s)
      for (int c = 1; c <= 6; ++c) sum += xmap[s][c][k - 1];
    summap[k] = summap[k - 1] + pnrat[k - 1] * sum;
  }
  const float hit = rlu() * summap[nmode];
  int kk = 0;
  for (int k = 1; k <= nmode; ++k)
    if (summap[k] > hit) {
      kk = k;
      break;
    }
  if (kk == 0) {
    fort_write("(' ??? ERROR AT SETPF ??? HIT=',G15.7)", {hit});
    fort_write("(' SUMMAP=',4G15.7,'  PPI=',3G15.7,'  radius=',G15.7)",
               {summap[1], summap[2], summap[3], summap[4], ppi[0], ppi[1], ppi[2], radius});
    eflag.eflag = 1;
    return;
  }
  mode = modes[kk - 1];
  const int k = kk - 1;
  float xmax = 0.0f;
  for (int s = 1; s <= 5; ++s)
    for (int c = 1; c <= 6; ++c) xmax = std::max(xmax, xmap[s][c][k]);
  for (long t = 0; t < kMaxTries; ++t) {
    const float pfm = 275.0f * rlu();
    const float cost = 2.0f * rlu() - 1.0f;
    const float h = xmax * rlu();
    const float fp = pfm / 50.0f;
    const float fc = (1.0f + cost) / 0.4f;
    int np = static_cast<int>(fp) + 1;
    int nc = static_cast<int>(fc) + 1;
    if (np < 1 || np > 6 || nc < 1 || nc > 5) {
      fort_print({"*** ERROR IN SETPF ***"});
      np = std::clamp(np, 1, 6);
      nc = std::clamp(nc, 1, 5);
    }
    const float dpf = fp - static_cast<float>(np - 1);
    const float dco = fc - static_cast<float>(nc - 1);
    const float dat1 = (1.0f - dpf) * xmap[np - 1][nc][k] + dpf * xmap[np][nc][k];
    const float dat2 = (1.0f - dpf) * xmap[np - 1][nc + 1][k] + dpf * xmap[np][nc + 1][k];
    const float distri = (1.0f - dco) * dat1 + dco * dat2;
    if (h <= distri) {
      const float sint = std::fabs(cost) == 1.0f ? 0.0f : std::sqrt(1.0f - cost * cost);
      pnuc[0] = pfm * cost;
      pnuc[1] = pfm * sint;
      pnuc[2] = 0.0f;
      return;
    }
  }
  fort_print({"efsetpf: no struck-nucleon momentum accepted in", kMaxTries, "tries"});
  eflag.eflag = 1;
}

void efscatt(int /*ip*/, const float ppi[3], const float pnuc[3], int mode, int& ipf,
             float pscat[3], float radius) {
  float gk[3], ev[3], gm, sk[3];
  pair_kinematics(ppi, pnuc, gk, ev, gm, sk);
  efcalamp(sk, gk, ppi, radius);
  float map[11][11];
  efmakmap(pnuc, ppi, sk, gk, ev, gm, mode, map, radius);
  float xmax = 0.0f;
  for (auto& row : map)
    for (float v : row) xmax = std::max(xmax, v);
  float cost = 0.0f, phi = 0.0f;
  // The last try is taken should the bound ever be reached.
  for (long t = 0; t < kMaxTries; ++t) {
    cost = 2.0f * rlu() - 1.0f;
    phi = kTwoPi * rlu();
    const float h = xmax * rlu();
    const float fc = (1.0f + cost) / 0.2f;
    const float fp = phi / 0.6283185f;
    int nc = static_cast<int>(fc) + 1;
    int np = static_cast<int>(fp) + 1;
    if (nc < 1 || nc > 10 || np < 1 || np > 10) {
      fort_print({"*** ERROR IN SCATT ***"});
      nc = std::clamp(nc, 1, 10);
      np = std::clamp(np, 1, 10);
    }
    const float dco = fc - static_cast<float>(nc - 1);
    const float dph = fp - static_cast<float>(np - 1);
    const float dat1 = (1.0f - dco) * map[nc - 1][np - 1] + dco * map[nc][np - 1];
    const float dat2 = (1.0f - dco) * map[nc - 1][np] + dco * map[nc][np];
    const float distri = (1.0f - dph) * dat1 + dph * dat2;
    if (h <= distri) break;
  }
  float skd[3];
  nechadir(cost, phi, sk, skd);
  for (int i = 0; i < 3; ++i) pscat[i] = -skd[i];
  const float mev[3] = {-ev[0], -ev[1], -ev[2]};
  mcvecbst(pscat, kMpi, mev, gm);
  switch (mode) {
  case 1:
  case 2:
  case 6:
    ipf = 211;
    break;
  case 7:
  case 8:
  case 9:
    ipf = -211;
    break;
  default:
    ipf = 111;
    break;
  }
}

void efinels(int ip, const float p[3], int& ipf, float pscat[3], float radius) {
  const float pabs = norm3(p);
  const float ppi[3] = {pabs, 0.0f, 0.0f};
  // Rounding may put the cosine a hair outside [-1, 1]; a zero momentum
  // has the polar angle 0.
  const float ct = pabs > 0.0f ? std::clamp(p[2] / pabs, -1.0f, 1.0f) : 1.0f;
  const float theta = std::acos(ct);
  const float phi = (p[0] == 0.0f && p[1] == 0.0f) ? 0.0f : std::atan2(p[1], p[0]);
  float pnuc[3];
  int mode = 0;
  efsetpf(ip, ppi, pnuc, mode, radius);
  if (eflag.eflag != 0) {
    ipf = ip;
    for (int i = 0; i < 3; ++i) pscat[i] = p[i];
    return;
  }
  float q[3];
  efscatt(ip, ppi, pnuc, mode, ipf, q, radius);
  const float eta = kTwoPi * rlu();
  const float ce = std::cos(eta), se = std::sin(eta);
  const float a[3] = {q[0], q[1] * ce - q[2] * se, q[1] * se + q[2] * ce};
  const float st = std::sin(theta), cth = std::cos(theta);
  const float b[3] = {a[0] * st - a[2] * cth, a[1], a[0] * cth + a[2] * st};
  const float cp = std::cos(phi), sp = std::sin(phi);
  pscat[0] = b[0] * cp - b[1] * sp;
  pscat[1] = b[0] * sp + b[1] * cp;
  pscat[2] = b[2];
}
