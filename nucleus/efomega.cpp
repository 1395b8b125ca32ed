// Omega transport through the target's density: omega-nucleon reactions
// (pi N, rho N, rho pi N, pi pi N, elastic, sigma N) with Pauli blocking of
// the recoil nucleon, and decay in flight or at the tracking radius.  The
// products go to omegaout.  Single precision; MeV, MeV/c, fm, mb.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/base/kinematics.h"
#include "core/base/mass.h"
#include "core/dis/mpifs.h"
#include "core/base/nucpos.h"
#include "core/base/phasespace.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "nucleus/decay.h"
#include "nucleus/efmeson.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"

namespace {

constexpr float kOmegaMass = 782.0f;
constexpr float kNucMass = 938.0f;
// Every pass advances the omega, so its flight is bounded by the radius;
// this bound only guards against a momentum that is not a number.
constexpr long kMaxPasses = 10000000;

float norm3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Cross-section tables: momentum (MeV/c) and cross section (mb) per channel.
struct OmegaTable {
  int n;
  float p[21];
  float sig[21];
};

const OmegaTable kTables[6] = {
    {21,
     {10,  20,  30,  40,  50,  60,  70,  80,   90,   100, 200,
      300, 400, 500, 600, 700, 800, 900, 1000, 2000, 3000},
     {238.7, 122.7, 81.49, 59.95, 48.85, 40.84, 35.03, 30.05, 26.44,  23.87, 11.66,
      7.356, 5.275, 3.981, 3.082, 2.448, 1.896, 1.585, 1.359, 0.4642, 0.2268}},
    {12,
     {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 2000, 3000},
     {17.34, 18.46, 20.41, 21.19, 20.66, 19.66, 18.23, 16.7, 15.11, 13.85, 5.766, 3.008}},
    {12,
     {800, 1000, 1200, 1400, 1600, 1800, 2000, 2200, 2400, 2600, 2800, 3000},
     {0.1, 2, 8.112, 10.72, 11.5, 11.5, 11.1, 10, 9.657, 9.326, 9.326, 9.326}},
    {13,
     {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400},
     {34.69, 17.43, 11.41, 8.645, 6.904, 5.736, 5.025, 4.402, 3.857, 3.469, 1.814, 1.286, 1.054}},
    {21,
     {10,  20,  30,  40,  50,  60,  70,  80,   90,   100, 200,
      300, 400, 500, 600, 700, 800, 900, 1000, 2000, 3000},
     {15.06, 15.06, 15.06, 15.06, 15.06, 15.06, 15.06, 15.06, 15.06, 14.68, 14.13,
      13.59, 13.25, 12.75, 12.27, 11.81, 11.51, 11.08, 10.8,  8.468, 6.31}},
    {21,
     {10,  20,  30,  40,  50,  60,  70,  80,   90,   100, 200,
      300, 400, 500, 600, 700, 800, 900, 1000, 2000, 3000},
     {30, 15.28,  9.412,  7.613,  5.975, 4.982, 4.281,  3.793,  3.36,    3.068, 1.528,
      1,  0.7386, 0.5796, 0.4833, 0.391, 0.336, 0.2801, 0.2336, 0.06543, 0.0336}}};

// Lorentz factor and unit direction of a particle of momentum P and mass M.
void velocity(const float p[3], float m, float u[3], float& gam) {
  const float a = norm3(p);
  gam = fngamfct(a / std::sqrt(m * m + a * a));
  for (int i = 0; i < 3; ++i) u[i] = a > 0.0f ? p[i] / a : (i == 2 ? 1.0f : 0.0f);
}

// Two-body decay of a meson of mass M and momentum PM into masses M1, M2:
// the products in the nucleus frame.
void meson_decay(const float pm[3], float m, float m1, float m2, float p1[3], float p2[3]) {
  float u[3], gam;
  velocity(pm, m, u, gam);
  const float am[2] = {m1, m2};
  float q[2][3];
  int ierr = 0;
  vcphsvct(m, am, 2, q, ierr);
  mcvecbst(q[0], m1, u, gam);
  mcvecbst(q[1], m2, u, gam);
  for (int i = 0; i < 3; ++i) p1[i] = q[0][i], p2[i] = q[1][i];
}

} // namespace

void eftrcomega(const float x[3], const float pin[3], int /*kin*/, int& nflag) {
  float pos[3] = {x[0], x[1], x[2]}, p[3] = {pin[0], pin[1], pin[2]};
  const float rmax = eftarget.rmax;
  const float step = rmax / 1000.0f;
  float pf[3][3], pn[3];
  int fpid[3], nump = 0, itype = 8;
  for (long pass = 0;; ++pass) {
    float absp = norm3(p), d[3];
    if (absp <= 0.001f) {
      absp = 0.001f;
      d[0] = 0.001f, d[1] = 0.0f, d[2] = 0.0f;
    } else {
      for (int i = 0; i < 3; ++i) d[i] = p[i] / absp;
    }
    for (int i = 0; i < 3; ++i) pos[i] = pos[i] + step * d[i];
    const float r = norm3(pos);
    if (r > rmax || pass >= kMaxPasses) {
      itype = 7;
    } else {
      efprobom(absp, r, step, itype);
      if (itype == 8) continue;
    }
    efkinom(itype, p, pf, fpid, pn, nump);
    if (itype == 8) continue; // no room for the products: nothing happened
    const float pfermi = effrmgas(16.0f, 8.0f, r);
    if (itype >= 1 && itype <= 6 && pfermi > norm3(pn)) continue;
    if (itype == 5) {
      for (int i = 0; i < 3; ++i) p[i] = pf[0][i];
      continue;
    }
    break;
  }
  // A full buffer keeps what it holds; the surplus is dropped.
  const int m = omegaout.nsec;
  if (m + nump > kMaxSecondaries)
    fort_line("  ********** ERROR  MULTIPLICITY > 50 IN OMEGA-DECAY ******");
  for (int k = 0; k < nump && m + k < kMaxSecondaries; ++k) {
    const int j = m + k;
    omegaout.ipsec[j] = fpid[k];
    for (int i = 0; i < 3; ++i) {
      omegaout.psec[j][i] = pf[k][i];
      omegaout.possec[j][i] = pos[i];
    }
    omegaout.iorgsec[j] = omegaout.iparsec;
  }
  omegaout.nsec = std::min(m + nump, kMaxSecondaries);
  nflag = 1;
}

void efprobom(float absp, float dist, float step, int& itype) {
  const float rho = efabrho(dist) * 0.15f;
  float cum = 0.0f, w[7];
  for (int i = 0; i < 6; ++i) w[i] = efxsctom(absp, i + 1) * rho * 0.1f * step;
  w[6] = absp > 0.0f ? step * kOmegaMass / (absp * 23.4f) : HUGE_VALF;
  const float r = rlu(0);
  itype = 8;
  for (int i = 0; i < 7; ++i) {
    cum = cum + w[i];
    if (r <= cum) {
      itype = i + 1;
      return;
    }
  }
}

void efkinom(int& itype, const float p[3], float pf[3][3], int fpid[3], float pn[3], int& nump) {
  for (int k = 0; k < 3; ++k) {
    fpid[k] = 0;
    pn[k] = 0.0f;
    for (int i = 0; i < 3; ++i) pf[k][i] = 0.0f;
  }
  nump = 0;
  if (itype < 1 || itype > 7) {
    itype = -10;
    return;
  }
  if (itype == 7) {
    float u[3], gam;
    velocity(p, kOmegaMass, u, gam);
    const float r = rlu(0);
    int ids[3];
    if (r < 0.89f)
      nump = 3, ids[0] = 211, ids[1] = -211, ids[2] = 111, itype = 11;
    else if (r < 0.98f)
      nump = 2, ids[0] = 111, ids[1] = 22, itype = 12;
    else
      nump = 2, ids[0] = 211, ids[1] = -211, itype = 13;
    float am[3], q[3][3];
    for (int k = 0; k < nump; ++k) mcmass(ids[k], am[k]);
    int ierr = 0;
    vcphsvct(kOmegaMass, am, nump, q, ierr);
    for (int k = 0; k < nump; ++k) {
      mcvecbst(q[k], am[k], u, gam);
      fpid[k] = ids[k];
      for (int i = 0; i < 3; ++i) pf[k][i] = q[k][i];
    }
    return;
  }

  // A nucleon of the Fermi sea and the centre-of-mass frame of the pair.
  float pfm, nd[3], pnuc[3];
  int iwav;
  rnferm(pfm, iwav);
  rndir(nd);
  for (int i = 0; i < 3; ++i) pnuc[i] = pfm * nd[i];
  const float ap = norm3(p);
  const float e =
      std::sqrt(kNucMass * kNucMass + pfm * pfm) + std::sqrt(kOmegaMass * kOmegaMass + ap * ap);
  const float beta[3] = {(p[0] + pnuc[0]) / e, (p[1] + pnuc[1]) / e, (p[2] + pnuc[2]) / e};
  const float ab = norm3(beta);
  const float gam = fngamfct(ab);
  float u[3] = {0.0f, 0.0f, 1.0f};
  if (ab > 0.0f)
    for (int i = 0; i < 3; ++i) u[i] = beta[i] / ab;
  float w, pcms;
  ainvms(kNucMass, kOmegaMass, pnuc, p, w, pcms);

  float q[3][3];
  int ierr = 0;
  auto phase = [&](int n, const float* am) {
    vcphsvct(w, am, n, q, ierr);
    if (ierr != 0) return false;
    for (int k = 0; k < n; ++k) mcvecbst(q[k], am[k], u, gam);
    return true;
  };
  auto charge = [] { return rlu(0) > 0.5f ? -211 : 211; };

  switch (itype) {
  case 1: {
    const float am[2] = {140.0f, kNucMass};
    if (!phase(2, am)) break;
    for (int i = 0; i < 3; ++i) pf[0][i] = q[0][i], pn[i] = q[1][i];
    fpid[0] = charge();
    nump = 1;
    return;
  }
  case 2:
  case 6: {
    const float mm = itype == 2 ? 770.0f : 780.0f;
    const float am[2] = {mm, kNucMass};
    if (!phase(2, am)) break;
    for (int i = 0; i < 3; ++i) pn[i] = q[1][i];
    if (itype == 2) {
      meson_decay(q[0], mm, 140.0f, 135.0f, pf[0], pf[1]);
      fpid[0] = charge();
      fpid[1] = 111;
    } else {
      meson_decay(q[0], mm, 140.0f, 140.0f, pf[0], pf[1]);
      fpid[0] = -211;
      fpid[1] = 211;
    }
    nump = 2;
    return;
  }
  case 3: {
    const float am[3] = {770.0f, 135.0f, kNucMass};
    if (!phase(3, am)) break; // below the rho pi N threshold
    for (int i = 0; i < 3; ++i) pn[i] = q[2][i];
    (void)charge(); // replaced by the draw below
    meson_decay(q[0], 770.0f, 140.0f, 135.0f, pf[0], pf[1]);
    float unused[3];
    rndir(unused);
    for (int i = 0; i < 3; ++i) pf[2][i] = q[1][i];
    fpid[0] = charge();
    fpid[1] = 111;
    fpid[2] = 111;
    nump = 3;
    return;
  }
  case 4: {
    const float am[3] = {140.0f, 140.0f, kNucMass};
    if (!phase(3, am)) break;
    for (int i = 0; i < 3; ++i) pf[0][i] = q[0][i], pf[1][i] = q[1][i], pn[i] = q[2][i];
    fpid[0] = 211;
    fpid[1] = -211;
    nump = 2;
    return;
  }
  case 5: {
    float dir[3];
    rndir(dir);
    for (int i = 0; i < 3; ++i) {
      pf[0][i] = ap * dir[i];
      pn[i] = p[i] + pnuc[i] - pf[0][i];
    }
    fpid[0] = 223;
    nump = 1;
    return;
  }
  default:
    break;
  }
  // No final state could be made: the step counts as no interaction.
  for (int i = 0; i < 3; ++i) pn[i] = 0.0f;
  itype = 8;
}

float efxsctom(float p, int ich) {
  // Both columns are used as base-10 logarithms, taken once.
  static const auto logs = [] {
    std::array<OmegaTable, 6> l{};
    for (int c = 0; c < 6; ++c) {
      l[c].n = kTables[c].n;
      for (int i = 0; i < kTables[c].n; ++i) {
        l[c].p[i] = std::log10(kTables[c].p[i]);
        l[c].sig[i] = std::log10(kTables[c].sig[i]);
      }
    }
    return l;
  }();
  const OmegaTable& t = logs[ich - 1];
  const float x = std::log10(p);
  if (x < t.p[0]) return kTables[ich - 1].sig[0];
  for (int i = 0; i + 1 < t.n; ++i) {
    if (x >= t.p[i] && x < t.p[i + 1])
      return std::pow(10.0f,
                      t.sig[i] + (t.sig[i + 1] - t.sig[i]) * (x - t.p[i]) / (t.p[i + 1] - t.p[i]));
  }
  if (x >= t.p[t.n - 1]) return kTables[ich - 1].sig[t.n - 1];
  fort_print({"error"});
  return HUGE_VALF;
}
