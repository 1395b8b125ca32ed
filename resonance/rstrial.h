// The trial of the resonance samplers, shared by the samplers
// (rssample.cpp) and the search of their bound (rsdtbnd.cpp): the family
// members, the set-up of a call, the q^2 range at W, the cross section and
// the tests a trial meets (internal to resonance/).
#pragma once

#include <cmath>

#include "core/base/kinematics.h"
#include "resonance/resonance.h"

namespace rsdtdetail {

inline constexpr float kM = 0.94f, kM2 = 0.8836f, k2M = 1.88f, kWmax = 2.0f;

enum class Family { Pion, Eta, Kaon, Photon };

// What the members of the sampler family differ in.
struct Member {
  Family fam;
  float wmin;            // lowest W (meson-baryon threshold)
  float wscan2, w4scan2; // W^2 and 4W^2 of the q^2 range of the bound scan
  float wscan;           // W of the cross sections of the bound scan
  float factor;          // bound factor
  const char* failline;  // first line on failure
  float wrange;          // W of the q^2 range of the bound scan
  float window;          // energies above that range's opening that are searched (GeV)
  const char* name;      // sampler name in its lines
};
inline constexpr Member kPionM{Family::Pion, 1.08f, 1.5178239f, 6.0712957f, 1.232f, 10.0f,
                               "RSDT33: TOO MANY TRY/STOP...", 1.232f, 0.01f, "RSDT33: "};
inline constexpr Member kEtaM{Family::Eta, 1.49f, 2.356225f, 9.4249f, 1.5f, 10.0f,
                              "RSDT33E: TOO MANY TRY/STOP...", 1.535f, 0.01f, "RSDT33E: "};
inline constexpr Member kKaonM{Family::Kaon, 1.611f, 2.89f, 11.56f, 1.7f, 20.0f,
                               "RSDT33K: TOO MANY TRY/STOP...", 1.7f, 0.12f, "RSDT33K: "};
inline constexpr Member kPhotonM{Family::Photon, 0.9401f, 1.5178239f, 6.0712957f, 1.232f, 10.0f,
                                 "RSDT33: TOO MANY TRY/STOP...", 1.232f, 0.01f, "RSDT33G: "};

// The neutrino codes the samplers serve: electron and muon flavours (the
// event cards take no other).
inline bool served(int inlep) { return inlep == 12 || inlep == -12 || inlep == 14 || inlep == -14; }

// Kinematics of one call that every trial uses; above kRsLeptonDouble GeV
// (DBL) s and the c.m. neutrino energy in double precision too.
struct Setup {
  int imode, inlep, iflag, iorg;
  bool cc, dbl;
  float e, m, m2, estar, s;
  double sd, estard;
};

// q^2 range at W (W^2 = W2, 4W^2 = W4): false when empty.  Its forward end
// m^2 - 2 E* (El* - p*) cancels to rounding in single precision at high
// energy, so above kRsLeptonDouble GeV it is computed in double precision.
inline bool q2_range(const Setup& k, float w2, float w4, float& q2f, float& q2b) {
  if (k.dbl) {
    const double m2 = double(k.m) * double(k.m), rw2 = w2;
    const double c = k.sd - m2 - rw2;
    if (c < 0.0) return false;
    const double ps2 = (c * c - m2 * double(w4)) / (4.0 * c + 4.0 * rw2 + 4.0 * m2);
    if (ps2 < 0.0) return false;
    const double ps = std::sqrt(ps2), els = std::sqrt(ps2 + m2);
    q2f = float(m2 - 2.0 * k.estard * m2 / (els + ps)); // El* - p* = m^2 / (El* + p*)
    q2b = float(m2 - 2.0 * k.estard * (els + ps));
    return true;
  }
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
inline float xsec(const Member& mb, const Setup& k, float q2, float w, float& dsig0) {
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

// Set-up of one call: lepton mass, c.m. energy, s and the current switch.
inline Setup make_setup(const Member& mb, int imode, int inlep, float e) {
  Setup k;
  k.imode = imode;
  k.inlep = inlep;
  k.iflag = imode > 10 ? imode - 10 : imode;
  k.cc = mb.fam == Family::Pion ? k.iflag <= 3 : k.iflag == 1;
  k.m = k.cc ? rslepmass(inlep) : 0.0f;
  k.m2 = k.m * k.m;
  k.e = e;
  k.estar = std::sqrt(e * e * kM2 / (k2M * e + kM2));
  k.s = k2M * e + kM2;
  k.dbl = e > kRsLeptonDouble;
  k.sd = k.dbl ? double(k2M) * double(e) + double(kM2) : 0.0;
  k.estard = k.dbl ? std::sqrt(double(e) * double(e) * double(kM2) / k.sd) : 0.0;
  k.iorg = 0;
  if (mb.fam == Family::Pion) {
    const int al = inlep < 0 ? -inlep : inlep;
    if (k.iflag >= 4 || (al == 12 && e > 1.5f) || (al == 14 && e > 100.0f)) k.iorg = 1;
  }
  return k;
}

// No W above the threshold can be reached.
inline bool closed_range(const Member& mb, const Setup& k) {
  return !(std::sqrt(double(k.s)) - double(k.m) > double(mb.wmin));
}

// The sampler makes a point at a modest cost: a W above its lowest is
// reached at (1 - kFermiReachMargin) times the energy too.  Closer to the
// threshold the W range is a sliver, and a point costs 10^6 to 10^8
// trials (0.1 to 4 s).
inline bool sampler_reach(const Member& mb, const Setup& k) {
  const double s = k2M * (double(k.e) * (1.0 - kFermiReachMargin)) + kM2;
  return std::sqrt(s) - double(k.m) > double(mb.wmin);
}

// Length of the q^2 range at the lowest W, the reference of the trials'
// length weight (0 when that range is closed: no weight).
inline float length_ref(const Member& mb, const Setup& k) {
  float q2f, q2b;
  if (q2_range(k, mb.wmin * mb.wmin, 4.0f * mb.wmin * mb.wmin, q2f, q2b)) return q2f - q2b;
  return 0.0f;
}

// Kinematic tests of a trial at (q^2, W) inside the q^2 range at W: the
// momentum transfer, the hadronic energy, the lepton energy and its polar
// cosine.  True when the trial goes on to the cross section.  Above
// kRsLeptonDouble GeV a float cosine cannot tell the forward end of the
// q^2 range from points beyond it (1 - cos below its rounding), so there
// the cosine test is made in double precision.
inline bool trial_kinematics(const Member& mb, const Setup& k, float q2, float w, float w2) {
  const float e2m = k2M * k.e;
  if (-q2 > (e2m + kM2 - w2) * e2m / (e2m + kM2)) return false;
  if (w >= (w2 + kM2 - q2) / k2M) return false;
  if (k.m > (q2 - w2 + kM2 + e2m) / k2M) return false;
  const float el = (e2m + kM2 + q2 - w2) / k2M;
  const bool eltest = mb.fam == Family::Pion || mb.fam == Family::Photon;
  if (eltest && el < 1e-7f) return false;
  if (k.dbl) {
    const double e = k.e, m2 = double(k.m) * double(k.m);
    const double eld = (k.sd + double(q2) - double(w2)) / double(k2M);
    const double pld = std::sqrt(eld * eld - m2);
    return std::fabs(2.0 * e * eld + double(q2) - m2) / (2.0 * e * pld) <= 1.0;
  }
  const float pl = std::sqrt(el * el - k.m2);
  if (!(std::fabs(2.0f * k.e * el + q2 - k.m2) / (2.0f * k.e * pl) <= 1.0f)) return false;
  return true;
}

// Length weight of the trials at W: the q^2 range at W (q2f - q2b) over the
// widest one (DREF).
inline float length_weight(float dref, float q2f, float q2b) {
  float wgt = 1.0f;
  if (dref > 0.0f && q2f - q2b < dref) wgt = (q2f - q2b) / dref;
  return wgt;
}

// One trial at (q^2, W), W^2 = W2, in the q^2 range [Q2B, Q2F] at W, as the
// sampler makes it and the search of its bound reads it: what y is compared
// with (V, the cross section SIG times the length weight) and the P33(1232)
// part SIG0 of the cross section.  False where the kinematic tests reject
// the trial before the comparison; a value that is not a number stays one,
// so that no comparison takes it.
struct Trial {
  float v, sig, sig0;
};
inline bool trial_at(const Member& mb, const Setup& k, float dref, float q2, float w, float w2,
                     float q2f, float q2b, Trial& t) {
  if (!trial_kinematics(mb, k, q2, w, w2)) return false;
  t.sig = xsec(mb, k, q2, w, t.sig0);
  t.v = t.sig * length_weight(dref, q2f, q2b);
  return true;
}

// The energy transfer of a trial (GeV) and, for the pion and photon
// families, its test after the comparison: nu >= E rejects the trial.
inline float trial_nu(float w2, float q2) { return (w2 - kM2 - q2) / k2M; }
inline bool nu_test(const Member& mb) { return mb.fam == Family::Pion || mb.fam == Family::Photon; }

// The bound a call of the sampler of MB compares its trials with at K's
// energy, DREF the length reference of the trials (rsdtbnd.cpp).
float call_bound(const Member& mb, const Setup& k, float dref);

} // namespace rsdtdetail
