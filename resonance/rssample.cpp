// Kinematic samplers of the resonance events: W and q^2 by rejection
// against the channel's differential cross section in the rest frame of the
// struck nucleon, then the decay angles and the lepton azimuth.
#include <cmath>

#include "core/base/random.h"
#include "deps/cern/fortran.h"
#include "resonance/resonance.h"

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

constexpr float kM = 0.94f, kM2 = 0.8836f, k2M = 1.88f, kWmax = 2.0f;

enum class Family { Pion, Eta, Kaon, Photon };

// What the members of the sampler family differ in.
struct Member {
  Family fam;
  float wmin;            // lowest W (meson-baryon threshold)
  float wscan2, w4scan2; // W^2 and 4W^2 of the q^2 range of the bound scan
  float wscan;           // W of the cross sections of the bound scan
  float factor;          // bound factor
  const char* failline;  // first line on failure
};
constexpr Member kPionM{
    Family::Pion, 1.08f, 1.5178239f, 6.0712957f, 1.232f, 10.0f, "RSDT33: TOO MANY TRY/STOP..."};
constexpr Member kEtaM{
    Family::Eta, 1.49f, 2.356225f, 9.4249f, 1.5f, 10.0f, "RSDT33E: TOO MANY TRY/STOP..."};
constexpr Member kKaonM{
    Family::Kaon, 1.611f, 2.89f, 11.56f, 1.7f, 20.0f, "RSDT33K: TOO MANY TRY/STOP..."};
constexpr Member kPhotonM{
    Family::Photon, 0.9401f, 1.5178239f, 6.0712957f, 1.232f, 10.0f, "RSDT33: TOO MANY TRY/STOP..."};

// Kinematics of one call that every trial uses.
struct Setup {
  int imode, iflag, iorg;
  float e, m, m2, estar, s;
};

// q^2 range at W (W^2 = W2, 4W^2 = W4): false when empty.
bool q2_range(const Setup& k, float w2, float w4, float& q2f, float& q2b) {
  const float c = k.s - k.m2 - w2;
  if (c < 0.0f) return false; // sqrt(s) < W + m
  const float ps2 = (c * c - k.m2 * w4) / (4.0f * c + 4.0f * w2 + 4.0f * k.m2);
  if (ps2 < 0.0f) return false;
  const float ps = std::sqrt(ps2);
  const float els = std::sqrt(ps2 + k.m2);
  q2f = k.m2 - 2.0f * k.estar * els + 2.0f * k.estar * ps;
  q2b = k.m2 - 2.0f * k.estar * els - 2.0f * k.estar * ps;
  return true;
}

// Cross section at (q^2, W): the pion sum over both lepton helicities, or
// the family's single call.  DSIG0 the P33(1232) part (pion only).  A value
// that is not a number stays one, so that no test accepts it.
float xsec(const Member& mb, const Setup& k, float q2, float w, float& dsig0) {
  float a = 0.0f, a0 = 0.0f;
  switch (mb.fam) {
  case Family::Pion: {
    float b = 0.0f, b0 = 0.0f;
    const int lp = 1, lm = -1;
    rsseam.dcrs(k.imode, k.iorg, lp, k.m, k.e, q2, w, a, a0);
    rsseam.dcrs(k.imode, k.iorg, lm, k.m, k.e, q2, w, b, b0);
    a = a + b;
    a0 = a0 + b0;
    break;
  }
  case Family::Eta:
    rsseam.dcrse(k.imode, k.e, q2, w, a, a0);
    break;
  case Family::Kaon:
    rsseam.dcrsk(k.imode, k.e, q2, w, a, a0);
    break;
  case Family::Photon:
    rsseam.dcrsg(k.imode, k.e, q2, w, a, a0);
    break;
  }
  dsig0 = a0;
  return a;
}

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

// Largest cross section on a grid of the open part of the W range,
// [lowest W, min(2, sqrt(s) - m)], and of the q^2 range at each W; values
// that are not numbers are skipped.
float open_range_max(const Member& mb, const Setup& k) {
  constexpr int kNw = 8, kNq = 16;
  const float wtop = std::fmin(kWmax, std::sqrt(k.s) - k.m);
  float big = 0.0f, dum;
  for (int i = 0; i <= kNw; ++i) {
    const float w = mb.wmin + (wtop - mb.wmin) * float(i) / float(kNw);
    const float w2 = w * w;
    float q2f, q2b;
    if (!q2_range(k, w2, 4.0f * w2, q2f, q2b)) continue;
    for (int j = 0; j <= kNq; ++j) {
      const float q2 = q2f + (q2b - q2f) * float(j) / float(kNq);
      const float sig = xsec(mb, k, q2, w, dum);
      if (sig > big) big = sig;
    }
  }
  return big;
}

// One accepted point.
struct Point {
  float q2, w;
  int res33;
};

// Kinematics of one call at (IMODE, INLEP, E).
Setup make_setup(const Member& mb, int imode, int inlep, float e) {
  Setup k;
  k.imode = imode;
  k.iflag = imode > 10 ? imode - 10 : imode;
  const bool cc = mb.fam == Family::Pion ? k.iflag <= 3 : k.iflag == 1;
  k.m = cc ? rslepmass(inlep) : 0.0f;
  k.m2 = k.m * k.m;
  k.e = e;
  k.estar = std::sqrt(e * e * kM2 / (k2M * e + kM2));
  k.s = k2M * e + kM2;
  k.iorg = 0;
  if (mb.fam == Family::Pion) {
    const int al = inlep < 0 ? -inlep : inlep;
    if (k.iflag >= 4 || (al == 12 && e > 1.5f) || (al == 14 && e > 100.0f) ||
        (al == 16 && e > 200.0f))
      k.iorg = 1;
  }
  return k;
}

// Closed range: no W above the threshold can be reached.
bool closed_range(const Member& mb, const Setup& k) {
  return !(std::sqrt(double(k.s)) - double(k.m) > double(mb.wmin));
}

// Rejection bound from the first local maximum in q^2 at the scan's W.
float trial_bound(const Member& mb, const Setup& k) {
  float sigmax = 1000.0f * mb.factor;
  float q2f, q2b;
  bool open = q2_range(k, mb.wscan2, mb.w4scan2, q2f, q2b);
  if (open) {
    const float d = (q2b - q2f) / 100.0f;
    float big = 0.0f, dum;
    for (int i = 1; i <= 101; ++i) {
      const float q2 = q2f + float(i) * d;
      float sig = xsec(mb, k, q2, mb.wscan, dum);
      if (std::isnan(sig)) sig = 0.0f; // never the largest value
      if (sig < big) break;
      big = sig;
    }
    if (big > 0.0f) sigmax = mb.factor * big;
    else open = false;
  }
  // Where the scan finds no open point (its W out of reach, or only zeros),
  // the fixed bound would cost up to the trial limit per event near
  // threshold, and a zero bound would take every trial: the bound comes from
  // a grid over the open part of the W range instead, with the same margin.
  // No random numbers are drawn; every other event keeps its bound.
  if (!open) {
    const float big = open_range_max(mb, k);
    if (big > 0.0f) sigmax = mb.factor * big;
  }
  return sigmax;
}

// q^2 is drawn uniformly over the range at W, whose length shrinks as W
// grows; each trial is weighted by that length relative to the widest
// range (at the lowest W) so that accepted points follow dsigma/dq^2 dW.
float reference_range(const Member& mb, const Setup& k) {
  float q2f, q2b, dref = 0.0f;
  if (q2_range(k, mb.wmin * mb.wmin, 4.0f * mb.wmin * mb.wmin, q2f, q2b)) dref = q2f - q2b;
  return dref;
}

// What one trial at W compares with the bound: the cross section times the
// range weight, with q^2 at the fraction DRAW() of the range at W (drawn
// only when the range is open).  False when a kinematic test rejects the
// trial; Q2 and SIG (and SIG0, the P33 part) are set when it gets that far.
template <class Draw>
bool trial_value(const Member& mb, const Setup& k, float dref, float w, Draw draw, float& q2,
                 float& sig, float& sig0, float& value) {
  const float e = k.e, e2m = k2M * e, w2 = w * w;
  float q2f, q2b;
  if (!q2_range(k, w2, 4.0f * w2, q2f, q2b)) return false;
  q2 = q2f + draw() * (q2b - q2f);
  if (-q2 > (e2m + kM2 - w2) * e2m / (e2m + kM2)) return false;
  if (w >= (w2 + kM2 - q2) / k2M) return false;
  if (k.m > (q2 - w2 + kM2 + e2m) / k2M) return false;
  const float el = (e2m + kM2 + q2 - w2) / k2M;
  const float pl = std::sqrt(el * el - k.m2);
  const bool eltest = mb.fam == Family::Pion || mb.fam == Family::Photon;
  if (eltest && el < 1e-7f) return false;
  if (!(std::fabs(2.0f * e * el + q2 - k.m2) / (2.0f * e * pl) <= 1.0f)) return false;
  sig = xsec(mb, k, q2, w, sig0);
  float wgt = 1.0f;
  if (dref > 0.0f && q2f - q2b < dref) wgt = (q2f - q2b) / dref;
  value = sig * wgt;
  return true;
}

// Draws (q^2, W) by rejection.  False when none was found (the failure
// lines are written).
bool sample_point(const Member& mb, int imode, int inlep, float e, Point& pt) {
  const Setup k = make_setup(mb, imode, inlep, e);

  // Closed range: every trial would fail; give up at once.
  if (closed_range(mb, k)) {
    fail_lines(mb, imode, inlep, e);
    return false;
  }
  const float sigmax = trial_bound(mb, k);
  const float dref = reference_range(mb, k);

  const auto draw = [] { return rlu(); };
  for (long ntry = 1; ntry <= rsseam.trials; ++ntry) {
    const float y = rlu() * sigmax;
    const float w = mb.wmin + rlu() * (kWmax - mb.wmin);
    const float w2 = w * w;
    float q2, sig, sig0, value;
    if (!trial_value(mb, k, dref, w, draw, q2, sig, sig0, value)) continue;
    if (!(y <= value)) continue;
    pt.res33 = 0;
    if (mb.fam == Family::Pion) {
      pt.res33 = rlu() * sig < sig0 ? 1 : 0;
    } else if (mb.fam == Family::Photon) {
      (void)rlu();
    }
    if (mb.fam == Family::Pion || mb.fam == Family::Photon) {
      const float nu = (w2 - kM2 - q2) / k2M;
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

const Member& member_of(RsFamily fam) {
  switch (fam) {
  case RsFamily::Eta:
    return kEtaM;
  case RsFamily::Kaon:
    return kKaonM;
  case RsFamily::Photon:
    return kPhotonM;
  default:
    return kPionM;
  }
}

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

float lepton_mass_cc(int imode, int inlep, bool pion) {
  const int f = imode > 10 ? imode - 10 : imode;
  return (pion ? f <= 3 : f == 1) ? rslepmass(inlep) : 0.0f;
}

} // namespace

void rsdt33(const int& imode, const int& inlep, const float& e, float (&plep)[3], float (&ppi)[3],
            float (&pnuc)[3]) {
  Point pt;
  if (!sample_point(kPionM, imode, inlep, e, pt)) fort_stop(1);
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
  if (!sample_point(kPhotonM, imode, inlep, e, pt)) fort_stop(1);
  // Isotropic decay; the third number is drawn and discarded.
  float th, ph;
  isotropic(th, ph);
  (void)rlu();
  rslzbtg(e, pt.q2, pt.w, lepton_mass_cc(imode, inlep, false), th, ph, plep, pgam, pnuc);
  lepton_azimuth(plep, pgam, pnuc);
}

float rssample_bound(RsFamily fam, int imode, int inlep, float e) {
  const Member& mb = member_of(fam);
  const Setup k = make_setup(mb, imode, inlep, e);
  return closed_range(mb, k) ? 0.0f : trial_bound(mb, k);
}

float rssample_trial(RsFamily fam, int imode, int inlep, float e, float w, float u) {
  const Member& mb = member_of(fam);
  const Setup k = make_setup(mb, imode, inlep, e);
  float q2, sig, sig0, value;
  if (!trial_value(mb, k, reference_range(mb, k), w, [u] { return u; }, q2, sig, sig0, value))
    return 0.0f;
  return value;
}

float rssample_wmin(RsFamily fam) { return member_of(fam).wmin; }
