// Eta transport through a uniform oxygen-sized nucleus: N*(1535) and
// N*(1650) excitation on Fermi-moving nucleons, decay into eta N, pi N,
// pi Delta or rho N.  Single precision; MeV, MeV/c, fm, mb.
#include <cmath>

#include "core/base/kinematics.h"
#include "core/base/nucpos.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "nucleus/decay.h"
#include "nucleus/efmeson.h"
#include "nucleus/transport.h"

namespace {

constexpr float kRadius = 3.0f;    // escape radius, fm
constexpr float kStep = 0.07f;     // step length, fm
constexpr float kDensity = 0.138f; // nucleons per fm^3
constexpr float kEtaMass = 550.0f;
constexpr float kNucMass = 940.0f; // struck nucleon
// Counts every pass, including Fermi draws that fail the flux test and do not move the eta;
// crossing the 6 fm diameter takes only about 86 accepted steps.
constexpr int kMaxPasses = 10000;
// Re-decays after a Pauli-blocked nucleon, and Breit-Wigner tries: far
// beyond anything a physical Fermi momentum needs.
constexpr int kMaxRedecays = 1000;
constexpr int kMaxMassTries = 100000;

// Null makes eftrceta call eftrace, so this changes nothing until a caller sets a cascade.
EfPionTransport pion_transport = nullptr;

float norm3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

} // namespace

void eftrceta_set_pion_transport(EfPionTransport f) { pion_transport = f; }

// Walks the eta from X in 0.07 fm steps along its entry direction until it leaves the 3 fm sphere.
// Each pass draws a Fermi nucleon, keeps it with a flux weight, then tests for a collision using
// the eta-nucleon cross section. A collision forms a resonance that typdcy decays: eta N only
// renews PO1, while any pion channel hands its pions to the cascade and returns. KIN1 stays 221
// and PO1 equals PIN when the eta leaves untouched.
void eftrceta(const float x[3], const float pin[3], int& nscat, int& ndis, float po1[3],
              float po2[3], int& kin1, int& kin2) {
  // Recoil nucleons below this momentum are Pauli blocked; a pfsurf of 0.225 gives 225/225·260 =
  // 260 MeV/c.
  const float pfcut = 1000.0f * nenupr.pfsurf / 225.0f * 260.0f;
  kin1 = 221;
  kin2 = 0;
  nscat = 0;
  ndis = 0;
  float pos[3];
  for (int i = 0; i < 3; ++i) {
    po1[i] = pin[i];
    po2[i] = 0.0f;
    pos[i] = x[i];
  }
  if (norm3(pos) > kRadius) return;

  // The flight is fixed at entry; eta N scattering changes only PO1.
  const float absp = norm3(pin);
  // Eta speed in units of c; 550 MeV/c gives 550/778 ≈ 0.71.
  const float v = absp / std::sqrt(kEtaMass * kEtaMass + absp * absp);
  float d[3] = {1.0f, 0.0f, 0.0f}; // a zero momentum still steps out
  if (absp > 0.0f)
    for (int i = 0; i < 3; ++i) d[i] = pin[i] / absp;

  for (int pass = 1;; ++pass) {
    if (pass > kMaxPasses) {
      fort_print({"TOO MANY STEPS"});
      return;
    }
    float pf;
    int iwav;
    rnferm(pf, iwav);
    float nd[3];
    rndir(nd);
    const float pnuc[3] = {pf * nd[0], pf * nd[1], pf * nd[2]};
    const float vn = pf / std::sqrt(kNucMass * kNucMass + pf * pf);
    const float dv[3] = {v * d[0] - vn * nd[0], v * d[1] - vn * nd[1], v * d[2] - vn * nd[2]};
    // Keeps the nucleon with probability |v_eta − v_N|/(v + 1), which is at most 1 because v_N <
    // 1. A rejected draw skips the step advance, so the eta stays where it is and draws again.
    if (rlu(0) > norm3(dv) / (v + 1.0f)) continue;

    float w, pcms, sig;
    // Uses PO1 rather than PIN, so an eta already scattered by eta N meets the nucleon with its
    // new momentum even though the flight direction stays fixed.
    ainvms(kNucMass, kEtaMass, pnuc, po1, w, pcms);
    sigeta(w, pcms, sig);
    float rho = kDensity;
    const float lambda = passl(rho, sig);
    // Chance of a collision within one 0.07 fm step; a 7.25 fm path gives 1 − exp(−0.07/7.25) ≈
    // 0.96%.
    const float prob = 1.0f - std::exp(-kStep / lambda);
    if (!(rlu(0) > prob)) {
      ++nscat;
      // The pair momentum K and its speed absk/√(W² + absk²) give the boost that carries decay
      // products out of the resonance rest frame.
      const float k[3] = {po1[0] + pnuc[0], po1[1] + pnuc[1], po1[2] + pnuc[2]};
      const float absk = norm3(k);
      float e[3] = {0.0f, 0.0f, 1.0f};
      if (absk > 0.0f)
        for (int i = 0; i < 3; ++i) e[i] = k[i] / absk;
      const float gam = gamfct(absk / std::sqrt(w * w + absk * absk));
      float amn, amm1, amm2, pn[3], pm1[3], pm2[3];
      int npi = -1, kf1 = 0, kf2 = 0;
      bool done = false;
      // Redraws the decay while the boosted nucleon stays inside the Fermi sphere. A negative NPI
      // means typdcy found no Delta or rho mass, and it ends the tries.
      for (int t = 0; t < kMaxRedecays; ++t) {
        typdcy(w, amn, amm1, amm2, pn, pm1, pm2, npi, kf1, kf2);
        if (npi < 0) break;
        mcvecbst(pn, kNucMass, e, gam);
        if (norm3(pn) < pfcut) {
          fort_print({"PAULI BLOCKING"});
          continue;
        }
        done = true;
        break;
      }
      // The same undo applies when typdcy returned NPI = −1, so a failed mass draw also counts as
      // no collision.
      if (!done) {
        // Every decay blocked: no interaction in this step.
        --nscat;
      } else {
        mcvecbst(pm1, amm1, e, gam);
        // For NPI = 0 this is eta N scattering: the eta keeps flying along D with its new
        // momentum.
        for (int i = 0; i < 3; ++i) po1[i] = pm1[i];
        if (npi > 1) {
          mcvecbst(pm2, amm2, e, gam);
          for (int i = 0; i < 3; ++i) po2[i] = pm2[i];
        }
        if (npi > 0) {
          ndis = npi;
          fort_print({"ETA changes to pion IN O16"});
          const EfPionTransport cascade = pion_transport ? pion_transport : eftrace;
          int nabs, nzig, kfi;
          float pout[3];
          // Each cascade starts at the eta's current position in an A = 16, Z = 8 nucleus; the
          // absorption and charge-exchange counts it returns are discarded.
          cascade(16.0f, 8.0f, kf1, pos, po1, nabs, nzig, kfi, pout);
          kin1 = kfi;
          for (int i = 0; i < 3; ++i) po1[i] = pout[i];
          if (npi > 1) {
            cascade(16.0f, 8.0f, kf2, pos, po2, nabs, nzig, kfi, pout);
            kin2 = kfi;
            for (int i = 0; i < 3; ++i) po2[i] = pout[i];
          }
          return;
        }
      }
    }
    for (int i = 0; i < 3; ++i) pos[i] = pos[i] + kStep * d[i];
    if (norm3(pos) > kRadius) return;
  }
}

void typdcy(float w, float& amn, float& amm1, float& amm2, float pn[3], float pm1[3], float pm2[3],
            int& npi, int& kf1, int& kf2) {
  constexpr float kN = 939.0f, kPi = 140.0f;
  for (int i = 0; i < 3; ++i) pm2[i] = 0.0f;
  kf2 = 0;
  amn = kN;
  amm2 = 0.0f;
  const float u = rlu(0);
  // U picks the channel: below 0.35 eta N, up to 0.77 pi N, up to 0.87 pi Delta, and above that
  // rho N, which is 35, 42, 10 and 13 percent.
  if (u < 0.77f) {
    // eta N or pi N, back to back
    npi = u < 0.35f ? 0 : 1;
    amm1 = npi == 0 ? kEtaMass : kPi;
    float q = 0.0f, n[3];
    dcy2bd(w, kN, amm1, q);
    rndir(n);
    for (int i = 0; i < 3; ++i) pn[i] = q * n[i], pm1[i] = -q * n[i];
    if (npi == 0) {
      kf1 = 221;
    } else {
      const float v = rlu(0);
      kf1 = v < 0.333f ? 111 : (v < 0.666f ? 211 : -211);
    }
    return;
  }
  amm1 = kPi;
  amm2 = kPi;
  if (u < 0.87f) {
    // pi Delta; the Delta decays into the nucleon and the first pion
    float m = -1.0f;
    for (int t = 0; t < kMaxMassTries; ++t) {
      m = rsmass(w, 1232.0f, kPi, 115.0f);
      // A negative mass means rsmass gave up, and the window test after the loop turns it into NPI
      // = −1. The lower edge 1080 sits just above 939 + 140, so the Delta can still emit its pion.
      if (m < 0.0f || (m > 1080.0f && m < w - 141.0f)) break;
    }
    if (!(m > 1080.0f && m < w - 141.0f)) {
      npi = -1;
      return;
    }
    npi = 2;
    float q = 0.0f, n[3], q2 = 0.0f, n2[3];
    // The pion and the Delta fly back to back in the resonance frame. The Delta then decays at
    // rest, and its nucleon and pion are boosted along +N with the Delta's own Lorentz factor.
    dcy2bd(w, kPi, m, q);
    rndir(n);
    for (int i = 0; i < 3; ++i) pm2[i] = -q * n[i];
    const float gam = gamfct(q / std::sqrt(m * m + q * q));
    dcy2bd(m, kN, kPi, q2);
    rndir(n2);
    for (int i = 0; i < 3; ++i) pn[i] = q2 * n2[i], pm1[i] = -q2 * n2[i];
    mcvecbst(pm1, kPi, n, gam);
    mcvecbst(pn, kN, n, gam);
    // Charge pairs (KF1, KF2) in weights 1:5:2:1 out of 9.
    const float v = 9.0f * rlu(0);
    if (v < 1.0f)
      kf1 = 211, kf2 = 111;
    else if (v < 6.0f)
      kf1 = 211, kf2 = -211;
    else if (v < 8.0f)
      kf1 = 111, kf2 = 111;
    else
      kf1 = 111, kf2 = -211;
    return;
  }
  // rho N; the rho decays into the two pions
  float m = -1.0f;
  for (int t = 0; t < kMaxMassTries; ++t) {
    m = rsmass(w, 769.0f, kN, 154.0f);
    // Accepts rho masses from 281, just above two 140 MeV pions, up to W − 940, which leaves room
    // for the nucleon.
    if (m < 0.0f || (m >= 281.0f && m <= w - 940.0f)) break;
  }
  if (!(m >= 281.0f && m <= w - 940.0f)) {
    npi = -1;
    return;
  }
  npi = 3;
  float q = 0.0f, n[3], q2 = 0.0f, n2[3];
  dcy2bd(w, kN, m, q);
  rndir(n);
  for (int i = 0; i < 3; ++i) pn[i] = -q * n[i];
  const float gam = gamfct(q / std::sqrt(m * m + q * q));
  dcy2bd(m, kPi, kPi, q2);
  rndir(n2);
  for (int i = 0; i < 3; ++i) pm1[i] = q2 * n2[i], pm2[i] = -q2 * n2[i];
  mcvecbst(pm1, kPi, n, gam);
  mcvecbst(pm2, kPi, n, gam);
  const float v = rlu(0);
  if (v < 0.33f)
    kf1 = 211, kf2 = 111;
  else if (v < 0.67f)
    kf1 = 211, kf2 = -211;
  else
    kf1 = 111, kf2 = -211;
}

// Draws from a Cauchy distribution of full width GAM: a uniform 0.75 gives tan(π/4) = 1 and M =
// AM0 + GAM/2, for example 1232 + 57.5 for the Delta.
float rsmass(float w, float am0, float amrec, float gam) {
  for (int t = 0; t < kMaxMassTries; ++t) {
    const float m = am0 + 0.5f * gam * std::tan(3.14159f * (rlu(0) - 0.5f));
    if (m + amrec < w && m > 280.0f) return m;
  }
  return -1.0f;
}

void sigeta(float w, float pcms, float& sig) {
  // The widths vanish as k^3 at threshold, so the cross section goes to 0.
  if (!(pcms > 0.0f)) {
    // Also keeps k² = 0 out of the divisions below; because the test is negated, a NaN momentum
    // lands here too.
    sig = 0.0f;
    return;
  }
  // K is in fm^-1, and both resonances share the width 150·x³/(1 + x²). At W = 1535 the first term
  // is 10·3.14·4·0.35·0.65/k², about 28.6 mb for k = 1 fm^-1, whatever the width.
  const float k = pcms / 197.0f;
  const float x = 1.54f * k;
  const float gam = 150.0f * x * x * x / (1.0f + x * x);
  const float s1 = 10.0f * (3.14f / (k * k)) * (0.35f * gam) * (0.65f * gam) /
                   ((1535.0f - w) * (1535.0f - w) + gam * gam / 4.0f);
  const float s2 = 10.0f * (3.14f / (k * k)) * (0.07f * gam) * (0.8f * gam) /
                   ((1650.0f - w) * (1650.0f - w) + gam * gam / 4.0f);
  sig = s1 + s2;
}

float passl(float& rho, float sig) {
  if (rho <= 0.0f) rho = 1e-6f;
  if (!(sig > 0.0f)) return HUGE_VALF;
  // 1 mb is 0.1 fm², so rho·sig/10 is the collision rate per fm; 0.138 fm^-3 and 10 mb give a path
  // of 7.25 fm.
  return 1.0f / (rho * sig / 10.0f);
}
