// Nucleon-nucleon collisions of the nucleon cascade: collision test,
// channel choice, Pauli blocking, and the elastic, N Delta and Delta Delta
// final states.
#include <cmath>

#include "core/base/random.h"
#include "nucleus/nncoll.h"
#include "nucleus/records.h"

namespace {

inline float sqrt_r(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
inline float log_r(float x) { return static_cast<float>(std::log(static_cast<double>(x))); }

constexpr float kMn = 939.0f;
constexpr float kMn2 = 881721.0f;
constexpr float kMpi = 139.6f;
// Delta-mass tries before a collision is given up; the phase-space bounds
// accept well over one try in a hundred.
constexpr int kMaxMassTries = 100000;

// Table value at X on the grid (i - 1) STEP.
float lookup(const float* tab, float x, float step, int npt) {
  int lo, hi;
  float frac;
  nrhis(x, step, npt, lo, hi, frac);
  return tab[hi - 1] * frac + (1.0f - frac) * tab[lo - 1];
}

float pabs3(const float* p) { return sqrt_r(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

// 4-vector Q of the pair's centre of mass into slot K of PNN (nucleus frame).
void to_nucleus(const float q[4], float pnn[4][4], int k) {
  nrllor(pnn[k], pnn[k][3], q, q[3], nrcms.beta);
}

} // namespace

// Decides whether the tracked nucleon collides in this step. On a collision it fills nucnewprd and
// sets ides to minus the channel; otherwise ides stays 1.
void nrnuc(int& ides) {
  ides = 1;
  const float s = nrcms.s;
  if (s <= 3526884.0f) return;
  const float ams = nrcms.amstar;
  // Energy of a 939 MeV projectile in the rest frame of the struck nucleon of mass amstar, from s
  // = 939^2 + amstar^2 + 2 amstar E.
  const float eineq = (s - ams * ams - kMn2) / (2.0f * ams);
  const float t = eineq - kMn;
  const int ichint = static_cast<int>(nrint.charge);
  const bool like = ichint == nrcms.iprot;

  float pel = lookup(like ? xepp : xepn, t, 20.0f, kNnElastic);
  float psp = 0.0f, pdp = 0.0f;
  // These s limits equal (2 × 939 + 139.6)^2 and (2 × 939 + 2 × 139.6)^2, the one- and two-pion
  // thresholds; the tables start at 360 and 920 MeV.
  if (!(t < 360.0f || s < 4070709.75f)) {
    psp = lookup(like ? xspp : xspn, t - 360.0f, 20.0f, kNnOnePion);
    if (!(t < 920.0f || s < 4653511.5f)) {
      pdp = lookup(like ? xdpp : xdpn, t - 920.0f, 20.0f, kNnTwoPion);
    }
  }
  pel *= 0.01f;
  psp *= 0.01f;
  pdp *= 0.01f;
  const float fact = nucres.xnucfact;
  const float sigma = (pel + psp + pdp) * fact;
  // A zero, negative or undefined total gives no collision.
  if (!(sigma > 0.0f)) return;

  const float xr = ranf() + 1e-6f;
  const float y = ranf() * sigma;
  // The free path is exponential with mean 1/(sigma rho10), and the 1e-6 keeps the log finite at
  // ranf() = 0. Only a path within the step collides.
  const float d = -log_r(xr) / (sigma * nrcms.rho10);
  if (d > 0.2f) return;

  // The draw runs over the scaled total, so the channel limits carry the
  // factor too (the channel shares do not depend on it).
  int iqq = 3;
  if (y <= pel * fact) {
    iqq = 1;
  } else if (y <= (pel + psp) * fact) {
    iqq = 2;
  }
  // A final state with no accepted Delta mass counts as no collision.
  if (nrprd(iqq, eineq, ichint, nucnewprd.pnn, nucnewprd.chnn) != 0) return;

  const float pf = nrcms.pfermi;
  // Pauli blocking: the collision is undone if either outgoing nucleon lies inside the Fermi
  // sphere.
  if (pabs3(nucnewprd.pnn[0]) < pf || pabs3(nucnewprd.pnn[2]) < pf) return;
  ides = -iqq;
}

// Builds channel iqq in the pair frame and boosts each product with nrcms.beta. Slot 0 holds the
// projectile nucleon and slot 2 the partner; slots 1 and 3 hold the first and second Delta's
// pions. Returns 1 when no Delta mass is accepted.
int nrprd(int iqq, float eineq, int ichint, float pnn[4][4], float chnn[4]) {
  const float s = nrcms.s;
  const float ams = nrcms.amstar;
  const int q = nrcms.iprot != 0 ? 1 : 0;

  if (iqq == 1) {
    const float a = s - (kMn - ams) * (kMn - ams);
    const float b = s - (kMn + ams) * (kMn + ams);
    const float prod = a * b / (4.0f * s);
    // Two-body momentum for masses 939 and amstar: p^2 = (s - (m1 - m2)^2)(s - (m1 + m2)^2)/(4s),
    // held at 0 below threshold.
    const float pstar = prod > 0.0f ? sqrt_r(prod) : 0.0f;
    const float cost = nrcst(eineq - kMn, ichint, nrcms.iprot);
    float v[4];
    nrranve(pstar, v, cost, -1.0f);
    v[3] = sqrt_r(pstar * pstar + kMn2);
    to_nucleus(v, pnn, 0);
    for (int k = 0; k < 3; ++k) v[k] = -v[k];
    to_nucleus(v, pnn, 2);
    chnn[0] = static_cast<float>(ichint);
    chnn[2] = static_cast<float>(q);
    return 0;
  }

  const float w = sqrt_r(s);
  const float tt = eineq - kMn;
  const float fq = static_cast<float>(q);
  const float ka3 = q != 0 ? 1.0f : -1.0f;
  const float ka4 = -ka3;

  // t is the lab kinetic energy whose invariant mass equals w for N Delta, or w - 139.6 for the
  // first Delta of a pair, using T = (M^2 - 4 × 939^2)/(2 × 939).
  float t = iqq == 2 ? tt : ((w - kMpi) * (w - kMpi) - 3526884.0f) * 0.5f / kMn;
  bool second = false; // the first Delta's mass is held in amd2
  float rf1 = 1e-4f * lookup(frinn, t - 300.0f, 20.0f, 161);
  float phsm = 100.0f * lookup(fmxsm, t - 300.0f, 20.0f, 161);
  float rf2 = rf1, amd2 = 0.0f;
  float amd1 = 0.0f, e1 = 0.0f, p = 0.0f;
  bool accepted = false;
  for (int tries = 0; tries < kMaxMassTries && !accepted; ++tries) {
    // A uniform index in [0, 100 rf1] picks a mass from dmin, so rf1 sets the range of entries
    // drawn.
    amd1 = lookup(dmin, 100.0f * ranf() * rf1, 1.0f, 101);
    if (amd1 < dmin[0]) amd1 = dmin[0];
    if (iqq == 2) {
      e1 = (amd1 * amd1 + s - kMn2) * 0.5f / w;
      const float p2 = e1 * e1 - amd1 * amd1;
      if (p2 < 0.0f) continue;
      p = sqrt_r(p2);
      // Two-body phase-space weight, accepted against its tabulated maximum phsm.
      const float weight = (w - e1) * e1 * p / w;
      if (ranf() > weight / phsm) continue;
      accepted = true;
    } else {
      // Delta Delta takes two passes. The first keeps its mass as amd2 and reloads rf1 and phsm
      // for the energy left to the second. A rejection of the second pass restores rf1 and redraws
      // both.
      if (!second) {
        second = true;
        amd2 = amd1;
        rf2 = rf1;
        t = ((w + kMn - amd1) * (w + kMn - amd1) - 3526884.0f) * 0.5f / kMn;
        rf1 = 1e-4f * lookup(frinn, t - 300.0f, 20.0f, 161);
        phsm = 100.0f * lookup(fmxsm, t - 300.0f, 20.0f, 161);
        continue;
      }
      e1 = (amd1 * amd1 - amd2 * amd2 + s) * 0.5f / w;
      const float p2 = e1 * e1 - amd1 * amd1;
      if (p2 < 0.0f) {
        second = false;
        rf1 = rf2;
        continue;
      }
      p = sqrt_r(p2);
      const float weight = (w - e1) * e1 * p / w;
      phsm = 100.0f * lookup(fmxdn, tt - 920.0f, 20.0f, kNnTwoPion);
      if (ranf() > weight * rf1 / (phsm * rf2)) {
        second = false;
        rf1 = rf2;
        continue;
      }
      accepted = true;
    }
  }
  if (!accepted) return 1;

  float cost;
  if (iqq == 2) {
    float aiso = 0.0f;
    // Share of isotropic N Delta angles, falling from 1 below 500 MeV to 0 from 2500 MeV; the rest
    // lie nearly along ±pdir.
    if (tt < 500.0f) {
      aiso = 1.0f;
    } else if (tt < 1000.0f) {
      aiso = 0.75f;
    } else if (tt < 1300.0f) {
      aiso = 0.5f;
    } else if (tt < 2500.0f) {
      aiso = 0.25f;
    }
    if (ranf() < aiso) {
      cost = 2.0f * ranf() - 1.0f;
    } else {
      cost = ranf() < 0.5f ? 0.9999995f : -0.9999995f;
    }
  } else {
    cost = ranf() < 0.5f ? 0.9999995f : -0.9999995f;
  }
  float dir[3];
  nrcone(nrcms.pdir, dir, cost, -1.0f);
  float r1[4], r2[4];
  for (int k = 0; k < 3; ++k) {
    r1[k] = p * dir[k];
    r2[k] = -p * dir[k];
  }
  r1[3] = e1;
  // The recoiling nucleon or second Delta takes the rest of the pair's energy w.
  r2[3] = w - e1;

  float dec[2][4];
  // The first Delta decays into the nucleon in slot 0 and the pion in slot 1.
  nr2iso(amd1, kMn, kMpi, r1, dec);
  to_nucleus(dec[0], pnn, 0);
  to_nucleus(dec[1], pnn, 1);
  if (iqq == 2) {
    to_nucleus(r2, pnn, 2);
    const float rpi = ranf();
    const float rnu = ranf();
    const float fc = static_cast<float>(ichint);
    // For like pairs ka3 is +1 for pp and -1 for nn. The three branches (3/4, 1/6, 1/12) each keep
    // the total charge at 2q, and the unlike branches below keep it at 1.
    if (ichint == q) {
      if (rpi < 0.75f) {
        chnn[0] = fq, chnn[1] = ka3, chnn[2] = 1.0f - fq;
      } else if (rpi < 0.9167f) {
        chnn[0] = fq, chnn[1] = 0.0f, chnn[2] = fq;
      } else {
        chnn[0] = 1.0f - fq, chnn[1] = ka3, chnn[2] = fq;
      }
    } else if (rpi < 0.66667f) {
      if (rnu < 0.5f) {
        chnn[0] = fc, chnn[1] = 0.0f, chnn[2] = fq;
      } else {
        chnn[0] = fq, chnn[1] = 0.0f, chnn[2] = fc;
      }
    } else if (rnu < 0.5f) {
      chnn[0] = 1.0f, chnn[1] = -1.0f, chnn[2] = 1.0f;
    } else {
      chnn[0] = 0.0f, chnn[1] = 1.0f, chnn[2] = 0.0f;
    }
    return 0;
  }

  // The second Delta gives the nucleon in slot 2 and the pion in slot 3.
  nr2iso(amd2, kMn, kMpi, r2, dec);
  to_nucleus(dec[0], pnn, 2);
  to_nucleus(dec[1], pnn, 3);
  const float rpi = ranf();
  const float rnu = ranf();
  const bool lo = rnu < 0.3333f;
  if (ichint == q) {
    if (rpi < 0.6f) {
      if (lo) {
        chnn[0] = fq, chnn[1] = ka3, chnn[2] = fq, chnn[3] = ka4;
      } else {
        chnn[0] = fq, chnn[1] = ka3, chnn[2] = 1.0f - fq, chnn[3] = 0.0f;
      }
    } else if (rpi < 0.8667f) {
      if (lo) {
        chnn[0] = fq, chnn[1] = 0.0f, chnn[2] = 1.0f - fq, chnn[3] = ka3;
      } else {
        chnn[0] = fq, chnn[1] = 0.0f, chnn[2] = fq, chnn[3] = 0.0f;
      }
    } else if (lo) {
      chnn[0] = 1.0f - fq, chnn[1] = ka3, chnn[2] = 1.0f - fq, chnn[3] = ka3;
    } else {
      chnn[0] = 1.0f - fq, chnn[1] = ka3, chnn[2] = fq, chnn[3] = 0.0f;
    }
    return 0;
  }
  // For unlike pairs the share of the first branch is read from fsln at tt and scaled by 1e-4 into
  // a fraction.
  const float rat = 1e-4f * lookup(fsln, tt, 20.0f, 176);
  if (rpi < rat) {
    chnn[0] = fq, chnn[1] = ka3, chnn[2] = 1.0f - fq, chnn[3] = ka4;
  } else if (rpi < (1.0f - rat) * 0.6667f) {
    if (lo) {
      chnn[0] = fq, chnn[1] = 0.0f, chnn[2] = fq, chnn[3] = ka4;
    } else {
      chnn[0] = fq, chnn[1] = 0.0f, chnn[2] = 1.0f - fq, chnn[3] = 0.0f;
    }
  } else if (lo) {
    chnn[0] = 1.0f - fq, chnn[1] = ka3, chnn[2] = fq, chnn[3] = ka4;
  } else {
    chnn[0] = 1.0f - fq, chnn[1] = ka3, chnn[2] = 1.0f - fq, chnn[3] = 0.0f;
  }
  return 0;
}
