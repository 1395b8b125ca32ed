// Pion-nucleon forward elastic scattering and hadron production above
// 500 MeV/c; products of hadron production go to the buffer piinth.
#include <cmath>

#include "core/base/kinematics.h"
#include "core/dis/mpifs.h"
#include "core/base/nucpos.h"
#include "core/base/phasespace.h"
#include "core/base/random.h"
#include "deps/cern/fortran.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"

namespace {

constexpr float kMpi = 139.0f;
constexpr float kMn = 939.0f;
constexpr float kQ0 = 200.0f; // slope of the elastic momentum transfer, MeV/c
// Bounds of the rejection loops; none is reached with sound inputs.
constexpr long kMaxTransferTries = 1000000;
// A single counter in efhadpro serves both the multiplicity redraws and the phase-space
// rejections, so they share this bound.
constexpr int kMaxRetries = 10000;

inline float norm3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

} // namespace

// Boosts the pion into the rest frame of itself plus a Fermi nucleon, turns it by an angle drawn
// from an exponential momentum-transfer spectrum, and boosts back. The momentum's size is
// unchanged in that frame.
void efcohsct(const float pin[3], float pout[3]) {
  float pfm;
  int iwav;
  float dir[3];
  rnferm(pfm, iwav);
  rndir(dir);
  const float pn[3] = {pfm * dir[0], pfm * dir[1], pfm * dir[2]};
  const float kt[3] = {pin[0] + pn[0], pin[1] + pn[1], pin[2] + pn[2]};
  const float pin2 = pin[0] * pin[0] + pin[1] * pin[1] + pin[2] * pin[2];
  const float epi = std::sqrt(kMpi * kMpi + pin2);
  const float en =
      std::sqrt(kMn * kMn + pfm * pfm * (dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]));
  const float kabs = norm3(kt);
  const float beta = kabs / (epi + en);
  const float gam = 1.0f / std::sqrt(1.0f - beta * beta);
  float e[3] = {1.0f, 0.0f, 0.0f};
  if (kabs != 0.0f)
    for (int i = 0; i < 3; ++i) e[i] = -kt[i] / kabs;
  float k[3] = {pin[0], pin[1], pin[2]};
  mcvecbst(k, kMpi, e, gam);
  const float k2 = k[0] * k[0] + k[1] * k[1] + k[2] * k[2];
  float s = 2.0f;
  // Samples q² exponentially with slope Q0² until q ≤ 2|k|, since sin(θ/2) = q/(2|k|). For |k| =
  // 200 MeV/c and r = 0.5 this gives q² ≈ 27 700, s ≈ 0.42 and θ ≈ 49°.
  for (long t = 0; t < kMaxTransferTries && !(s <= 1.0f); ++t) {
    const float r = rlu();
    const float q2 = -kQ0 * kQ0 * std::log(r);
    s = std::sqrt(0.25f * q2 / k2);
  }
  if (!(s <= 1.0f)) {
    // A pion nearly at rest in the pair frame: no transfer fits, so it
    // goes on unscattered.
    fort_print({"efcohsct: no momentum transfer accepted; pion not scattered"});
    for (int i = 0; i < 3; ++i) pout[i] = pin[i];
    return;
  }
  const float theta = 2.0f * std::asin(s);
  const float phi = 6.283185f * rlu();
  nechadir(std::cos(theta), phi, k, pout);
  const float me[3] = {-e[0], -e[1], -e[2]};
  mcvecbst(pout, kMpi, me, gam);
}

// IERR is 1 below 340 MeV/c or when the charge sum exceeds 2 in size. Otherwise two fits quadratic
// in ln s (s in GeV²) are rescaled by (n − 0.5)·1.5 + 0.5 and averaged. For p = 1000 MeV/c, s ≈
// 2.80, n1 ≈ 1.50, n2 ≈ 2.37 and XMULT ≈ 2.65.
void efpnmltp(float pabs, int ichpi, int ichn, float& xmult, int& ierr) {
  xmult = 0.0f;
  ierr = 0;
  if (std::abs(ichpi + ichn) > 2 || !(pabs >= 340.0f)) {
    ierr = 1;
    return;
  }
  const float p = 0.001f * pabs;
  const float epi = std::sqrt(0.139f * 0.139f + p * p);
  const float s = (epi + 0.939f) * (epi + 0.939f) - p * p;
  const float l = std::log(s);
  const float n1 = 0.59f + 0.81f * l + 0.074f * (l * l);
  const float n2 = 1.94f + 0.28f * l + 0.13f * (l * l);
  const float m1 = (n1 - 0.5f) * 3.0f * 0.5f + 0.5f;
  const float m2 = (n2 - 0.5f) * 3.0f * 0.5f + 0.5f;
  xmult = (m1 + m2) * 0.5f;
}

// Draws a multiplicity of one nucleon plus pions, sets their momenta by phase space in the
// pion-nucleon c.m. frame, and boosts them to the lab. It then draws charges that conserve ICHPI +
// ICHN and appends the products at XPOS to piinth. IERR 1 means nothing was appended.
void efhadpro(const float pin[3], const float xpos[3], int ichpi, int ichn, const float dirn[3],
              float gamn, int& ierr) {
  ierr = 0;
  int nfail = 0;
  const float p = norm3(pin);
  float xmult;
  efpnmltp(p, ichpi, ichn, xmult, ierr);
  if (ierr == 1) return;

  float cum[10];
  cum[0] = fnpkno(1, xmult);
  // Running sum of the KNO probabilities for 1 to 10 bodies, not normalised; the draw instead
  // scales rlu by the last entry.
  for (int n = 2; n <= 10; ++n) cum[n - 1] = cum[n - 2] + fnpkno(n, xmult);

  const float u[3] = {pin[0] / p, pin[1] / p, pin[2] / p};
  float amass[kPhsMaxBodies];
  float mom[kPhsMaxBodies][3];
  int codes[kPhsMaxBodies];
  int n = 0;
  float rs = 0.0f, s = 0.0f;
  // Multiplicity draw (step A), then phase space with the backward-nucleon
  // weight (step B); every retry loop is bounded and ends as a failure.
  bool need_n = true;
  int retries = 0;
  for (;;) {
    if (need_n) {
      n = 0;
      // N stays 0 only when the scaled draw exceeds every entry, which happens with a NaN sum.
      for (int t = 0; t < kMaxRetries && n == 0; ++t) {
        const float r = rlu() * cum[9];
        for (int m = 1; m <= 10; ++m)
          if (cum[m - 1] >= r) {
            n = m;
            break;
          }
      }
      if (n == 0) {
        ierr = 1;
        return;
      }
      n = n < 2 ? 2 : (n > 7 ? 7 : n);
      // Two bodies are refused for pi+ p and pi− n, because their only two-body state is the
      // incoming pair, which the charge draw excludes.
      if (n == 2 && ((ichpi == 1 && ichn == 1) || (ichpi == -1 && ichn == 0))) {
        if (++retries > kMaxRetries) break;
        continue;
      }
      need_n = false;
    }
    amass[0] = kMn;
    for (int i = 1; i < n; ++i) amass[i] = kMpi;
    const float epi = std::sqrt(kMpi * kMpi + p * p);
    // Mandelstam s in MeV², with the struck nucleon at rest.
    s = (epi + kMn) * (epi + kMn) - p * p;
    rs = std::sqrt(s);
    int jerr = 0;
    vcphsvct(rs, amass, n, mom, jerr);
    // A phase-space failure draws a new multiplicity, and the third failure ends with IERR 1.
    if (jerr != 0) {
      ++nfail;
      if (nfail > 2) {
        ierr = 1;
        return;
      }
      need_n = true;
      continue;
    }
    const float pl = mom[0][0] * u[0] + mom[0][1] * u[1] + mom[0][2] * u[2];
    const float x = 0.001f * pl;
    // Only backward nucleons (PL ≤ 0) are kept, with chance exp(−(PL/1000)²/0.1), so PL = −300
    // MeV/c is kept 41% of the time. A rejection repeats phase space with the same N.
    const float w = std::exp(-(x * x) / 0.1f);
    const float r = rlu();
    if (!(r > w || pl > 0.0f)) break;
    if (++retries > kMaxRetries) {
      ierr = 1;
      return;
    }
  }
  // Reached when the multiplicity redraws ran out and broke the loop.
  if (retries > kMaxRetries) {
    ierr = 1;
    return;
  }

  // Lorentz factor of the c.m. frame: lab energy √(p² + s) over √s. The second boost then carries
  // the products along the struck nucleon's motion DIRN, GAMN.
  const float gcm = std::sqrt(p * p + s) / rs;
  for (int i = 0; i < n; ++i) {
    mcvecbst(mom[i], amass[i], u, gcm);
    mcvecbst(mom[i], amass[i], dirn, gamn);
  }

  const int qtot = ichpi + ichn;
  bool ok = false;
  for (int t = 0; t < kMaxRetries && !ok; ++t) {
    int q = 0;
    for (int i = 0; i < n; ++i) {
      const float r = rlu();
      // Slot 0 is the only slot holding exactly kMn, so this test picks out the nucleon.
      if (amass[i] == kMn)
        codes[i] = r > 0.5f ? 2212 : 2112;
      else
        codes[i] = r > 0.667f ? 211 : (r > 0.333f ? 111 : -211);
      q += necharge(codes[i]);
    }
    // With two bodies the pion must change charge, which rules out plain elastic scattering.
    ok = q == qtot && (n != 2 || necharge(codes[1]) != ichpi);
  }
  if (!ok) {
    ierr = 1;
    return;
  }

  // Append; a full buffer keeps what it holds and drops the surplus.
  const int m = piinth.nsec;
  const int room = kMaxSecondaries - m > 0 ? kMaxSecondaries - m : 0;
  const int keep = n < room ? n : room;
  if (m + n > kMaxSecondaries) fort_line("  ********** ERROR  MULTIPLICITY > 50 IN HAD-INT ******");
  for (int i = 0; i < keep; ++i) {
    const int j = m + i;
    piinth.ipsec[j] = codes[i];
    for (int c = 0; c < 3; ++c) {
      piinth.psec[j][c] = mom[i][c];
      piinth.possec[j][c] = xpos[c];
    }
    // Each product records the current parent index iparsec.
    piinth.iorgsec[j] = piinth.iparsec;
  }
  piinth.nsec = m + keep;
}
