// Multi-pion and deep-inelastic event generation: target nucleon, Fermi
// motion, (x, y, W) sampling, lepton, pion multiplicity and charges, a
// Delta-like N-pi resonance, phase space for the rest and the
// forward/backward test in the hadronic frame.
#include "core/dis/apivct.h"

#include <cmath>
#include <cstdlib>

#include "core/dis/disxsec.h"
#include "core/base/kinematics.h"
#include "core/base/mass.h"
#include "core/dis/mpifs.h"
#include "core/dis/nejet.h"
#include "core/base/nucpos.h"
#include "core/base/phasespace.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "core/base/rnrot.h"
#include "deps/cern/fortran.h"

namespace {

constexpr float kPmass = 0.938f; // nucleon mass of the kinematics, GeV
constexpr float kPimass = 0.14f; // pion mass of the resonance decay, GeV
constexpr int kMaxErr = 10;      // kinematic failures per event
constexpr int kMaxTry = 10000;   // tries of rnw1320
constexpr int kMaxLoop = 10000;  // bound of the other retry loops
// Lowest hadronic mass (GeV) of the deep-inelastic modes: the
// hadronisation's 2 GeV and a margin.  Up to about 2.05 GeV an event costs
// 0.1 to 0.15 s and an attempt on a free proton fails in 0.4 to 0.9 s
// (10^4 hadronisation retries for a W above 2 GeV); from it on under 0.08
// s.
constexpr float kDisReachW = 2.05f;

bool in_region(float x, float y, float e) {
  return x < 4.0f * e * e * (1.0f - y) / (kPmass * kPmass + 2.0f * kPmass * y * e) &&
         x < 2.0f * y * e / (2.0f * y * e + kPmass);
}

float sigma_avg(int ipar, int icc, float e, float x, float y) {
  return static_cast<float>((dndxdy(ipar, 2212, icc, e, x, y) + dndxdy(ipar, 2112, icc, e, x, y)) /
                            2.0);
}

// The grid maximum depends only on its arguments and the density switches;
// the last one is kept.
struct MaxCache {
  bool valid = false;
  int ipar = 0, icc = 0, pdf = 0, bodek = 0;
  float e = 0.0f, smax = 0.0f;
};
MaxCache g_max;

float grid_max(int ipar, float e, int icc) {
  if (g_max.valid && g_max.ipar == ipar && g_max.icc == icc && g_max.e == e &&
      g_max.pdf == veskdis.nepdf && g_max.bodek == veskdis.nebodek)
    return g_max.smax;
  float smax = 0.0f;
  for (int i = 0; i <= 20; ++i) {
    const float y = 0.05f * static_cast<float>(i);
    for (int j = 1; j <= 21; ++j) {
      const float x = 0.05f * static_cast<float>(j - 1) + 1.0e-8f;
      if (!in_region(x, y, e)) continue;
      const float s = sigma_avg(ipar, icc, e, x, y);
      if (s > smax) smax = s;
    }
  }
  g_max = {true, ipar, icc, veskdis.nepdf, veskdis.nebodek, e, smax};
  return smax;
}

float norm3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Nucleon-frame energy (GeV) below which a bound nucleon's Fermi motion is
// redrawn, by neutrino code; 0 for none.
float fermi_cut(int aipar) { return aipar == 12 ? 0.55f : (aipar == 14 ? 0.65f : 0.0f); }

// True when a Fermi momentum lifts the nucleon-frame energy of a neutrino
// of energy E (GeV) to the cut of the flavour with room to spare: the cut
// at most (1 - kFermiReachMargin) times the largest nucleon-frame energy.
bool bound_reach(float e, int aipar) {
  const double cut = fermi_cut(aipar);
  if (!(cut > 0.0)) return true;
  return fermi_top_energy(e, kPmass, nenupr.pfmax) * (1.0 - kFermiReachMargin) >= cut;
}

// True when a W above the multi-pion window's 1.3 GeV can be reached at
// nucleon-frame energy E (GeV) with the lepton of code LEP: the largest,
// the centre-of-mass energy of the generator's nucleon mass minus the
// lepton mass, above it (an event right at the edge still costs under
// 20 ms).
bool w_window_open(float e, int lep) {
  float ml;
  mcmass(lep, ml);
  const double m = kPmass, wmax = std::sqrt(m * m + 2.0 * m * e) - 0.001 * ml;
  return wmax > 1.3;
}

// The outgoing lepton's code of MODE for neutrino IPAR.
int lepton_of(int ipar, int mode) {
  if (mode == 21 || mode == 26) return ipar - 1;
  if (mode == -21 || mode == -26) return ipar + 1;
  return ipar;
}

} // namespace


bool neapivct_reach(float e, int ipar, int mode) {
  const int am = std::abs(mode);
  if (am == 26 || am == 46) {
    // The hadronic mass of a neutron at rest, sqrt(M^2 + 2 M E).
    float mn;
    mcmassgv(2112, mn);
    return mn * mn + 2.0f * mn * e >= kDisReachW * kDisReachW;
  }
  if (am != 21 && am != 41) return false;
  const int aipar = std::abs(ipar);
  const int lep = lepton_of(ipar, mode);
  // A bound nucleon reaches furthest; a target of free protons alone has
  // the energy itself.  Tau neutrinos take no Fermi motion.
  if (vesktarget.numbndn + vesktarget.numbndp > 0 && aipar != 16) return bound_reach(e, aipar);
  if (vesktarget.numbndn + vesktarget.numbndp + vesktarget.numfrep <= 0) return false;
  return w_window_open(e, lep);
}

void rnxy(int ipar, float e, float& x, float& y, int icc, int& ierr) {
  ierr = 0;
  const float smax = grid_max(ipar, e, icc);
  if (!(smax > 0.0f)) {
    fort_write("(' *** WARNING *** ERROR AT RNXY XMAX=0.E=',G15.7)", {e});
    ierr = 1;
    return;
  }
  for (long t = 0; t < 100L * kMaxTry; ++t) {
    runctl_poll();
    y = rlu();
    x = rlu();
    if (!in_region(x, y, e)) continue;
    const float r = rlu() * smax;
    if (r <= sigma_avg(ipar, icc, e, x, y)) return;
  }
  fort_write("(' *** WARNING *** ERROR AT RNXY TRY OVER. E=',G15.7)", {e});
  ierr = 1;
}

float rnxy_bound(int ipar, float e, int icc) { return grid_max(ipar, e, icc); }

float rnxy_value(int ipar, float e, float x, float y, int icc) {
  return in_region(x, y, e) ? sigma_avg(ipar, icc, e, x, y) : 0.0f;
}

void rnw1320(int ipar, float e, float& x, float& y, float& w, int icc, int& ierr) {
  ierr = 0;
  for (int t = 0; t < kMaxTry; ++t) {
    runctl_poll();
    int ie;
    rnxy(ipar, e, x, y, icc, ie);
    if (ie != 0) {
      ierr = 1;
      return;
    }
    const float q2 = (2.0f * kPmass * y * e + kPmass * kPmass) * x;
    const float w2 = kPmass * kPmass - q2 + 2.0f * kPmass * y * e;
    w = std::sqrt(w2);
    if (w > 1.3f && w < 2.0f) return;
  }
  fort_write("(' *** WARNING *** ERROR AT RANW TRY OVER. (E,ITYPE)=',G15.7,I6)", {e, icc});
  ierr = 1;
}

void neapivct(int ipar, int mode, float e, const float dirneu[3], int& ierr) {
  ierr = 0;
  int iec = 0;
  nework.modene = mode;
  nework.ipne[0] = ipar;
  nework.iflgne[0] = -1;

  // Target nucleon and whether it is a free proton.
  const float np = static_cast<float>(vesktarget.numbndp + vesktarget.numfrep);
  const float nn = static_cast<float>(vesktarget.numbndn);
  const float nf = static_cast<float>(vesktarget.numfrep);
  float pprob;
  if (mode == 21 || mode == 26)
    pprob = np / (np + 2.0f * nn);
  else if (mode == -21 || mode == -26)
    pprob = 2.0f * np / (2.0f * np + nn);
  else
    pprob = 0.5f;
  const float frfree = np > 0.0f ? nf / np : 0.0f;
  nework.ipne[1] = rlu() < pprob ? 2212 : 2112;
  nework.iflgne[1] = -1;
  posinnuc.ibound = 1;
  if (rlu() < frfree && nework.ipne[1] == 2212) posinnuc.ibound = 0;

  // Outgoing lepton slot.
  const int amode = std::abs(mode);
  if (mode == 21 || mode == 26) {
    nework.ipne[2] = ipar - 1;
    nework.iorgne[2] = 1;
    nework.icrnne[2] = 1;
  } else if (mode == -21 || mode == -26) {
    nework.ipne[2] = ipar + 1;
    nework.iorgne[2] = 1;
    nework.icrnne[2] = 1;
  } else {
    nework.ipne[2] = ipar;
    nework.iorgne[2] = 1;
    nework.iflgne[2] = 2;
  }
  for (int i = 0; i < 3; ++i) {
    nework.pne[0][i] = e * dirneu[i];
    nework.pne[1][i] = 0.0f;
  }

  // Fermi motion; a bound nucleon is redrawn until the neutrino energy in
  // its rest frame is above the multi-pion threshold of the flavour.  An
  // energy that no Fermi momentum lifts to it fails at once.
  float dirn[3], dir[3], gm = 1.0f, enstop = 0.0f;
  const int aipar = std::abs(ipar);
  if (posinnuc.ibound == 1 && !bound_reach(e, aipar)) {
    ierr = 1;
    return;
  }
  for (int t = 0;; ++t) {
    if (t == kMaxLoop) {
      ierr = 1;
      return;
    }
    float pfabs = 0.0f;
    if (posinnuc.ibound == 1 && aipar != 16) {
      float p;
      int iwav;
      nefrmmom(p, iwav);
      pfabs = 0.001f * p;
    }
    rndir(dirn);
    for (int i = 0; i < 3; ++i) nework.pne[1][i] = pfabs * dirn[i];
    const float en = std::sqrt(pfabs * pfabs + kPmass * kPmass);
    const float beta = pfabs / en;
    gm = 1.0f / std::sqrt(1.0f - beta * beta);
    float pnu[3] = {nework.pne[0][0], nework.pne[0][1], nework.pne[0][2]};
    if (pfabs == 0.0f) {
      const float ex[3] = {1.0f, 0.0f, 0.0f};
      mcvecbst(pnu, 0.0f, ex, 1.0f);
    } else {
      const float back[3] = {-dirn[0], -dirn[1], -dirn[2]};
      mcvecbst(pnu, 0.0f, back, gm);
    }
    enstop = norm3(pnu);
    for (int i = 0; i < 3; ++i) dir[i] = pnu[i] / enstop;
    const bool low = posinnuc.ibound == 1 && enstop < fermi_cut(aipar);
    if (!low) break;
  }
  const float en = enstop;

  // Deep-inelastic modes: the hadronisation layer takes over.
  if (amode == 26 || amode == 46) {
    float mn;
    mcmassgv(2112, mn);
    const float w2max = mn * mn + 2.0f * mn * e;
    if (w2max <= 4.0f) {
      fort_print(
          {"Error in neapivct, Mode=", mode, " Enu=", e, " W=", std::sqrt(w2max), "< 2.0GeV"});
      ierr = 1;
      return;
    }
    if (!neapivct_reach(e, ipar, mode)) {
      ierr = 1; // W barely above 2 GeV: fail at once
      return;
    }
    int ierjet = 0;
    nejet(std::sqrt(w2max), mode, ierjet);
    ierr = ierjet == 1 ? 0 : 1;
    return;
  }

  // Multi-pion modes; a window 1.3 < W that the lepton's mass closes at
  // this nucleon-frame energy fails at once.
  const int icc = amode == 41 ? 0 : 1;
  if (!w_window_open(en, nework.ipne[2])) {
    ierr = 1;
    return;
  }
  for (int pass = 0; pass < kMaxLoop; ++pass) {
    runctl_poll();
    float x, y, w;
    int ie;
    rnw1320(ipar, en, x, y, w, icc, ie);
    if (ie != 0) {
      ierr = 1;
      return;
    }
    const float q2 = kPmass * kPmass + 2.0f * kPmass * y * en - w * w;
    const float elep = en - y * en;
    float ml;
    mcmass(nework.ipne[2], ml);
    ml *= 0.001f;
    const float plep2 = elep * elep - ml * ml;
    if (plep2 < 0.0f) {
      fort_write("(' *** ERROR IN APIVCT *** PLEP < 0.',G15.7,/,/,'  E,X,Y,ELEP,W ',5G15.7)",
                 {plep2, en, x, y, elep, w});
      if (++iec >= kMaxErr) {
        ierr = 1;
        return;
      }
      continue;
    }
    const float plep = std::sqrt(plep2);
    const float cost = (2.0f * en * elep - ml * ml - q2) * 0.5f / en / plep;
    if (!(std::fabs(cost) <= 1.0f)) {
      fort_write("(' *** ERROR IN APIVCT *** !COST! > 1.',G15.7,/,/,'  E,X,Y,PLEP,W ',5G15.7)",
                 {cost, en, x, y, plep, w});
      if (++iec >= kMaxErr) {
        ierr = 1;
        return;
      }
      continue;
    }
    // Lepton: direction about the neutrino in the nucleon frame, then back
    // to the lab.
    float dl[3];
    rnrot(cost, dir, dl);
    for (int i = 0; i < 3; ++i) nework.pne[2][i] = plep * dl[i];
    mcvecbst(nework.pne[2], ml, dirn, gm);

    // Hadronic system.
    float phad[3], ev[3];
    for (int i = 0; i < 3; ++i) phad[i] = nework.pne[0][i] + nework.pne[1][i] - nework.pne[2][i];
    const float aph = norm3(phad);
    for (int i = 0; i < 3; ++i) ev[i] = phad[i] / aph;
    const float gmh = std::sqrt(w * w + aph * aph) / w;

    // Multiplicity and charges.
    int n = 0;
    for (int k = 0; k < 100; ++k) {
      n = nemultip(w);
      if (n > 7) n = 7;
      if (n >= 2) break;
    }
    if (n < 2) continue;
    const int mul = n + 1;
    if (nekindpa(mul) != 0) {
      ierr = 1;
      return;
    }
    nework.numne = mul + 3;

    // Resonance pion, resonance mass, phase space, decay and the
    // forward/backward test; a rejection draws these again.
    bool kinfail = false;
    for (int fb = 0;; ++fb) {
      if (fb == kMaxLoop) {
        ierr = 1;
        return;
      }
      runctl_poll();
      const int want = nework.ipne[3] == 2212 ? 211 : (nework.ipne[3] == 2112 ? -211 : 0);
      int pick = 4; // 0-based entry of the first pion
      for (int i = 4; i < 4 + n; ++i)
        if (want != 0 && nework.ipne[i] == want) pick = i;
      const int code = nework.ipne[pick];
      for (int i = pick; i < 3 + n; ++i) nework.ipne[i] = nework.ipne[i + 1];
      nework.ipne[3 + n] = code;

      float mr = 0.0f;
      bool mfound = false;
      for (int k = 0; k < kMaxLoop; ++k) {
        mr = rnmass(1000.0f * w, 1232.0f, 0.0f, 115.0f) / 1000.0f;
        if (mr >= kPmass + kPimass) {
          mfound = true;
          break;
        }
      }
      if (!mfound) {
        ierr = 1;
        return;
      }
      float amass[kPhsMaxBodies];
      amass[0] = mr;
      float msum = mr;
      for (int i = 1; i < n; ++i) {
        mcmass(nework.ipne[3 + i], amass[i]);
        amass[i] *= 0.001f;
        msum += amass[i];
      }
      if (w <= msum) {
        kinfail = true;
        break;
      }
      float pmom[kPhsMaxBodies][3];
      int iph;
      vcphsvct(w, amass, n, pmom, iph);
      if (iph != 0) {
        ierr = 1;
        return;
      }
      for (int k = 0; k < n; ++k) {
        mcvecbst(pmom[k], amass[k], ev, gmh);
        for (int i = 0; i < 3; ++i) nework.pne[3 + k][i] = pmom[k][i];
      }

      // Resonance decay into the nucleon and the resonance pion.
      float pstar = 0.0f;
      nedcy2bd(mr, kPmass, kPimass, pstar);
      float dirtmp[3];
      rndir(dirtmp);
      float pr[3] = {nework.pne[3][0], nework.pne[3][1], nework.pne[3][2]};
      const float apr = norm3(pr);
      const float beta = apr / std::sqrt(mr * mr + apr * apr);
      const float gr = fngamfct(beta);
      float dr[3] = {0.0f, 0.0f, 1.0f};
      if (apr > 0.0f)
        for (int i = 0; i < 3; ++i) dr[i] = pr[i] / apr;
      float pn[3], pp[3];
      for (int i = 0; i < 3; ++i) {
        pn[i] = pstar * dirtmp[i];
        pp[i] = -pstar * dirtmp[i];
      }
      mcvecbst(pn, kPmass, dr, gr);
      mcvecbst(pp, kPimass, dr, gr);
      for (int i = 0; i < 3; ++i) {
        nework.pne[3][i] = pn[i];
        nework.pne[3 + n][i] = pp[i];
      }

      // Forward and backward pions in the hadronic rest frame.
      int nfpi = 0, nbpi = 0;
      const float back[3] = {-ev[0], -ev[1], -ev[2]};
      for (int k = 1; k <= n; ++k) {
        float p[3] = {nework.pne[3 + k][0], nework.pne[3 + k][1], nework.pne[3 + k][2]};
        float am;
        mcmassgv(nework.ipne[3 + k], am);
        mcvecbst(p, am, back, gmh);
        if (p[0] * ev[0] + p[1] * ev[1] + p[2] * ev[2] >= 0.0f)
          ++nfpi;
        else
          ++nbpi;
      }
      (void)nbpi;
      int ichk;
      nechkfb(w, n, nfpi, ichk);
      if (ichk == 1) {
        ierr = 0;
        return;
      }
    }
    if (kinfail && ++iec >= kMaxErr) {
      ierr = 1;
      return;
    }
  }
  ierr = 1;
}
