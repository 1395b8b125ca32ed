// Kinematic samplers of the resonance events: W and q^2 by rejection
// against the channel's differential cross section in the rest frame of the
// struck nucleon (the bound from rsdtbnd.cpp), then the decay angles and the
// lepton azimuth.
#include <algorithm>
#include <cmath>

#include "core/base/random.h"
#include "core/base/runctl.h"
#include "deps/cern/fortran.h"
#include "resonance/resonance.h"
#include "resonance/rstrial.h"

RsSeamRecord rsseam = {rsdcrs,   rsdcrse, rsdcrsk, rsdcrsg,   rsspicrs,
                       rssetcrs, rsskcrs, rssgcrs, kRsTrials, kRsFermiPasses};

void rsseam_reset() {
  rsseam.dcrs = rsdcrs;
  rsseam.dcrse = rsdcrse;
  rsseam.dcrsk = rsdcrsk;
  rsseam.dcrsg = rsdcrsg;
  rsseam.spicrs = rsspicrs;
  rsseam.setcrs = rssetcrs;
  rsseam.skcrs = rsskcrs;
  rsseam.sgcrs = rssgcrs;
  rsseam.trials = kRsTrials;
  rsseam.passes = kRsFermiPasses;
}

// Charged-lepton mass by the neutrino code (GeV).
float rslepmass(int inlep) {
  switch (inlep < 0 ? -inlep : inlep) {
  case 12:
    return 0.000511f;
  case 14:
    return 0.1056f;
  case 16:
    return 1.777f;
  default:
    return 0.0f;
  }
}

namespace {

using namespace rsdtdetail;

// The family's electron-flavour table at (IMODE, E), for the failure line.
float table_value(const Member& mb, int imode, float e) {
  float sig = 0.0f, sig3 = 0.0f;
  switch (mb.fam) {
  case Family::Pion:
    rstcrs(imode, e, sig, sig3);
    break;
  case Family::Eta:
    rstcrset(imode, e, sig, sig3);
    break;
  case Family::Kaon:
    rstcrsk(imode, e, sig, sig3);
    break;
  case Family::Photon:
    rstcrsg(imode, e, sig, sig3);
    break;
  }
  return sig;
}

void fail_lines(const Member& mb, int imode, int inlep, float e) {
  const float crs = table_value(mb, imode, e);
  fort_print({mb.failline});
  fort_print({"E=", e, "/IMODE=", imode, "/INLEP=", inlep, "CRSSECT=", crs});
}

// One accepted point.
struct Point {
  float q2, w;
  int res33;
};

// Draws (q^2, W) by rejection.  False when none was found (the failure
// lines are written).
bool sample_point(const Member& mb, int imode, int inlep, float e, Point& pt) {
  if (!served(inlep)) {
    fort_print({mb.name, "NEUTRINO CODE", inlep, "NOT SERVED (+-12, +-14)"});
    return false;
  }
  const Setup k = make_setup(mb, imode, inlep, e);

  // Closed range: no W above the threshold can be reached, so every trial
  // would fail, or only a sliver of W above it, where a point would cost up
  // to the trial limit; give up at once.
  if (!sampler_reach(mb, k)) {
    fail_lines(mb, imode, inlep, e);
    return false;
  }

  // q^2 is drawn uniformly over the range at W, whose length shrinks as W
  // grows; each trial is weighted by that length relative to the widest
  // range (at the lowest W) so that accepted points follow dsigma/dq^2 dW.
  const float dref = length_ref(mb, k);
  const float sigmax = call_bound(mb, k, dref);

  for (long ntry = 1; ntry <= rsseam.trials; ++ntry) {
    runctl_poll();
    const float y = rlu() * sigmax;
    const float w = mb.wmin + rlu() * (kWmax - mb.wmin);
    const float w2 = w * w;
    float q2f, q2b;
    if (!q2_range(k, w2, 4.0f * w2, q2f, q2b)) continue;
    const float q2 = q2f + rlu() * (q2b - q2f);
    Trial t;
    if (!trial_at(mb, k, dref, q2, w, w2, q2f, q2b, t)) continue;
    if (!(y <= t.v)) continue;
    pt.res33 = 0;
    if (mb.fam == Family::Pion) {
      pt.res33 = rlu() * t.sig < t.sig0 ? 1 : 0;
    } else if (mb.fam == Family::Photon) {
      (void)rlu();
    }
    if (nu_test(mb)) {
      const float nu = trial_nu(w2, q2);
      if (nu >= e) continue;
      if (nu * nu <= q2) {
        fort_print({"ERROR"});
        fort_stop(1);
      }
    }
    pt.q2 = q2;
    pt.w = w;
    return true;
  }
  fail_lines(mb, imode, inlep, e);
  return false;
}

} // namespace

namespace {

// Common azimuth of the final state about the neutrino.
void lepton_azimuth(float (&a)[3], float (&b)[3], float (&c)[3]) {
  const float phl = 6.283f * rlu();
  const float sp = std::sin(phl), cp = std::cos(phl), zero = 0.0f, one = 1.0f;
  rs3drt(a, zero, one, sp, cp);
  rs3drt(b, zero, one, sp, cp);
  rs3drt(c, zero, one, sp, cp);
}

// Isotropic decay angles: theta, then phi.
void isotropic(float& th, float& ph) {
  th = std::acos(1.0f - 2.0f * rlu());
  ph = 2.0f * (3.14f * rlu());
}

// Returns FOUND; a sampler that found no point ends the run.
bool found_or_stop(bool found) {
  if (!found) fort_stop(1);
  return found;
}

float lepton_mass_cc(int imode, int inlep, bool pion) {
  const int f = imode > 10 ? imode - 10 : imode;
  return (pion ? f <= 3 : f == 1) ? rslepmass(inlep) : 0.0f;
}

} // namespace

void rsdt33(const int& imode, const int& inlep, const float& e, float (&plep)[3], float (&ppi)[3],
            float (&pnuc)[3]) {
  Point pt;
  if (!found_or_stop(sample_point(kPionM, imode, inlep, e, pt))) return;
  float r33 = 0.5f, r31 = 0.0f, r3m1 = 0.0f;
  if (pt.res33 == 1) rsp33rho(imode, e, pt.q2, pt.w, r33, r31, r3m1);
  float th, ph;
  rsdecang(pt.res33, r33, r31, r3m1, th, ph);
  const float m = lepton_mass_cc(imode, inlep, true);
  rslzbt(e, pt.q2, pt.w, m, th, ph, plep, ppi, pnuc);
  lepton_azimuth(plep, ppi, pnuc);
}

void rsdt33e(const int& imode, const int& inlep, const float& e, float (&plep)[3], float (&peta)[3],
             float (&pnuc)[3], int& ierr) {
  ierr = 0;
  Point pt;
  if (!sample_point(kEtaM, imode, inlep, e, pt)) {
    ierr = 1;
    return;
  }
  float th, ph;
  isotropic(th, ph);
  rslzbte(e, pt.q2, pt.w, lepton_mass_cc(imode, inlep, false), th, ph, plep, peta, pnuc);
  lepton_azimuth(plep, peta, pnuc);
}

void rsdt33k(const int& imode, const int& inlep, const float& e, float (&plep)[3], float (&pkao)[3],
             float (&plam)[3], int& ierr) {
  ierr = 0;
  Point pt;
  if (!sample_point(kKaonM, imode, inlep, e, pt)) {
    ierr = 1;
    return;
  }
  float th, ph;
  isotropic(th, ph);
  rslzbtk(e, pt.q2, pt.w, lepton_mass_cc(imode, inlep, false), th, ph, plep, pkao, plam);
  lepton_azimuth(plep, pkao, plam);
}

void rsdt33g(const int& imode, const int& inlep, const float& e, float (&plep)[3], float (&pgam)[3],
             float (&pnuc)[3]) {
  Point pt;
  if (!found_or_stop(sample_point(kPhotonM, imode, inlep, e, pt))) return;
  // Isotropic decay; the third number is drawn and discarded.
  float th, ph;
  isotropic(th, ph);
  (void)rlu();
  rslzbtg(e, pt.q2, pt.w, lepton_mass_cc(imode, inlep, false), th, ph, plep, pgam, pnuc);
  lepton_azimuth(plep, pgam, pnuc);
}
