// Interaction steps of the fixed-nucleus tracker for nucleons (pion
// production), pions (absorption, production, elastic scattering, charge
// exchange) and eta and omega (decay, elastic, conversion into a pion).
// Single precision; MeV, MeV/c, fm, mb.
#include <cmath>

#include "core/base/kinematics.h"
#include "core/base/random.h"
#include "core/base/tabsample.h"
#include "deps/cern/fortran.h"
#include "nucleus/nncoll.h"
#include "nucleus/records.h"
#include "nucleus/tracker.h"

namespace {

// Pion mass used by every step; a neutral pion gets 134.9 only in the mass slots filled by
// nucpiprd.
constexpr float kPi = 139.6f;
constexpr float kPi2 = 19488.162f; // 139.6^2 (the value the steps use)
constexpr float kN2 = 881721.0f;   // 939^2
// Degrees to radians.
constexpr float kDeg = 0.0174532f;
// Upper bound on mass draws in nucpiprd; running out sets ierr = 1.
constexpr int kMaxMassTries = 100000;

// Absorption (mb) every 20 MeV of pion kinetic energy from 0.
constexpr float kXabs[21] = {2,  3,  5, 12, 18, 27, 37, 50, 60, 45, 30,
                             20, 10, 5, 3,  2,  2,  1,  1,  1,  0};
// Conversion cross sections of eta and omega every 20 MeV/c of q.
constexpr float kXeta[20] = {0,   0.1, 0.25, 0.55, 1,   1.25, 1.4, 1.6,  1.7, 1.75,
                             1.8, 1.8, 1.75, 1.7,  1.6, 1.4,  1.3, 1.15, 1,   0.9};
constexpr float kXome[20] = {0,   0.1,  0.15, 0.28, 0.45, 0.65, 0.9, 1.05, 1.2, 1.35,
                             1.5, 1.65, 1.8,  1.95, 2.1,  2.25, 2.4, 2.55, 2.7, 2.85};
// Pion-nucleon phase shifts (degrees) every 20 MeV from 0: S11 S31 P11
// P13 P31 P33, the P11 elasticity, D13 D15.
constexpr float kPhase[21][9] = {{0, 0, 0, 0, 0, 0, 1, 0, 0},
                                 {4.93, -2.85, -0.68, -0.15, -0.22, 1.29, 1, 0, 0},
                                 {6.51, -4.28, -1.49, -0.4, -0.6, 3.95, 1, 0.01, 0.02},
                                 {7.46, -5.8, -2.06, -0.68, -1.07, 7.95, 1, 0.04, 0.06},
                                 {8.08, -7.3, -2.29, -0.97, -1.6, 13.62, 1, 0.08, 0.12},
                                 {8.5, -8.8, -2.18, -1.26, -2.17, 21.56, 1, 0.15, 0.2},
                                 {8.79, -10.23, -1.78, -1.53, -2.77, 32.53, 1, 0.25, 0.3},
                                 {9, -11.71, -1.13, -1.79, -3.39, 47.17, 1, 0.38, 0.42},
                                 {9.17, -13.16, -0.26, -2.04, -4.01, 66.1, 1, 0.56, 0.57},
                                 {9.33, -14.57, 0.82, -2.28, -4.63, 81.98, 1, 0.78, 0.73},
                                 {9.49, -15.93, 2.12, -2.52, -5.24, 97.51, 1, 1.05, 0.91},
                                 {9.69, -17.22, 3.71, -2.78, -5.84, 109.47, 0.996, 1.38, 1.1},
                                 {9.93, -18.44, 5.67, -3.05, -6.41, 118.42, 0.986, 1.77, 1.31},
                                 {10.23, -19.56, 8.18, -3.34, -6.96, 125.19, 0.97, 2.24, 1.52},
                                 {10.61, -20.59, 11.41, -3.69, -7.48, 130.44, 0.947, 2.78, 1.73},
                                 {11.06, -21.51, 15.58, -4.08, -7.96, 134.63, 0.908, 3.41, 1.95},
                                 {11.62, -22.3, 20.87, -4.55, -8.41, 138.07, 0.861, 4.13, 2.16},
                                 {12.28, -23.02, 23.92, -5.1, -9.16, 140.97, 0.81, 4.94, 2.36},
                                 {13.05, -23.61, 28.09, -5.76, -9.71, 143.45, 0.762, 5.86, 2.54},
                                 {13.93, -24.09, 32.26, -6.54, -10.25, 145.62, 0.71, 6.89, 2.71},
                                 {14.94, -24.46, 36.43, -7.46, -10.8, 147.54, 0.66, 8.04, 2.85}};
// Isospin weights of the angular channels: like pair, unlike elastic,
// charge exchange, neutral pion.
constexpr float kGm1[4] = {0.0f, 0.66667f, -0.4714f, 0.33333f};
// Paired with kGm1 by channel: the coefficients mix the w sets with weights g3^2, g1 g3 and g1^2,
// so channel 0 (g1 = 0) keeps only the g3^2 terms and its a[3] and a[4] stay 0.
constexpr float kGm3[4] = {1.0f, 0.33333f, 0.4714f, 0.66667f};

// Low-energy angular coefficients a1-a5 [channel][energy row][coefficient];
// row 0 (T = 0) stays zero.
float dang[4][21][5];
// High-energy angular records (cosine at cumulative 0, 0.02, ..., 1) of
// 4 channels x 107 energies from 400 MeV; no values are held.
float angdata[428][51];
// Set once build_dang has run; build_dang also rescales shared cross-section tables in place, so
// it must run only once.
bool pion_ready = false;

// Linear lookup in an equally spaced table; nuchis gives 1-based bracketing indices and frac, the
// weight of the upper one.
float interp(const float* tab, float x, float step, int n) {
  int lo, hi;
  float frac;
  nuchis(x, step, n, lo, hi, frac);
  return tab[hi - 1] * frac + tab[lo - 1] * (1.0f - frac);
}

// Momentum of either body in the pair frame for invariant s; 0 at or below threshold instead of a
// NaN.
float two_body(float s, float m1, float m2) {
  const float a = (s - (m1 - m2) * (m1 - m2)) * (s - (m1 + m2) * (m1 + m2)) / (4.0f * s);
  return a > 0.0f ? std::sqrt(a) : 0.0f;
}

// These helpers take angles in degrees.
float s2(float x) {
  const float v = std::sin(x * kDeg);
  return v * v;
}
float cs(float x) { return std::cos(x * kDeg); }
float sn(float x) { return std::sin(x * kDeg); }

void build_dang() {
  for (float* t : {xpeln, xpelp, xpelm, xpchx})
    for (int i = 0; i < 126; ++i) t[i] = t[i] * 0.01f;
  for (float* t : {xspip, xspin, xspim})
    for (int i = 0; i < 117; ++i) t[i] = t[i] * 0.01f;
  for (int i = 1; i <= 20; ++i) {
    const float t = 20.0f * static_cast<float>(i);
    const float e = t + kPi;
    const float plab = std::sqrt(e * e - kPi2);
    // Example: i = 1 gives T = 20, e = 159.6, plab about 77.4 and k about 0.336; k grows with T,
    // so the 1/k^2 factor shrinks.
    const float k = plab / std::sqrt(2.0f * e / 939.0f + 1.0f + 0.02210241f) / 197.329f;
    const float kk = k * k;
    const float* ph = kPhase[i];
    const float S11 = ph[0], S31 = ph[1], P11 = ph[2], P13 = ph[3], P31 = ph[4], P33 = ph[5];
    const float eta = ph[6], D13 = ph[7], D15 = ph[8];
    // The w names give the power of cos theta (first digit) and the isospin weight (second digit:
    // g3^2, g1 g3, g1^2) that the channel sums below apply to them.
    const float w01 = s2(S31) + s2(P31 - P33);
    const float w02 = s2(S11) - s2(S31 - S11) - 1.5f * s2(S31) -
                      eta * (s2(P31 - P11) - s2(P33 - P11)) + s2(P31 - P13) - s2(P33 - P13) +
                      s2(S31 - D13) + 1.5f * s2(S31 - D15) - s2(D13) - 1.5f * s2(D15);
    const float w03 = 1.5f * s2(S11 - D15) + s2(S11 - D13) - 1.5f * s2(S11) + eta * s2(P11 - P13) +
                      0.25f * (eta - 1.0f) * (eta - 1.0f) - 1.5f * s2(D13 - D15) + 1.5f * s2(D13) +
                      2.25f * s2(D15);
    const float w11 =
        2.0f * (2.0f * cs(S31 - P33) * sn(S31) * sn(P33) + cs(S31 - P31) * sn(S31) * sn(P31));
    const float w12 = -2.0f * s2(P31 - D13) + 4.5f * s2(P31 - D15) - 2.5f * s2(P31) +
                      5.0f * s2(P33 - D13) - 5.0f * s2(P33) - 3.0f * s2(D13) - 4.5f * s2(D15) +
                      eta * (s2(P11) - s2(S31 - P11)) + s2(P31) - s2(S11 - P31) +
                      2.0f * (s2(P33) + s2(P13) - s2(S31 - P13) - s2(S11 - P33)) +
                      3.0f * (s2(S11) + s2(S31));
    const float w13 = eta * (-2.0f * s2(P11 - D13) + 4.5f * s2(P11 - D15) - 2.5f * s2(P11)) +
                      eta * (s2(P11) - s2(S11 - P11)) + 2.0f * (s2(P13) - s2(S11 - P13)) +
                      3.0f * s2(S11) + 5.0f * s2(P13 - D13) - 5.0f * s2(P13) - 3.0f * s2(D13) -
                      4.5f * s2(D15);
    const float w21 = 3.0f * (2.0f * cs(P31 - P33) * sn(P31) * sn(P33) + s2(P33));
    const float w22 =
        3.0f * (1.5f * s2(D15) + 2.5f * s2(S31) + s2(P31) + 2.0f * (s2(P33) + s2(P13)) +
                eta * (s2(P11) - s2(P33 - P11)) - s2(P33 - P13) - s2(P31 - P13) - s2(S31 - D13) -
                1.5f * s2(S31 - D15) + s2(D13));
    const float w23 =
        3.0f * (2.5f * s2(S11) + eta * (s2(P11) - s2(P11 - P13)) + 2.0f * s2(P13) - s2(S11 - D13) -
                1.5f * s2(S11 - D15) + 6.0f * s2(D13 - D15) - 4.0f * s2(D13) - 6.0f * s2(D15));
    const float w32 = 15.0f * s2(P33) + 7.5f * s2(P31) - 7.5f * s2(P31 - D15) -
                      9.0f * s2(P33 - D13) - 6.0f * s2(P33 - D15) + 9.0f * s2(D13) +
                      13.5f * s2(D15);
    const float w33 = 13.5f * s2(D15) + 15.0f * s2(P13) + 7.5f * eta * (s2(P11) - s2(P11 - D15)) -
                      9.0f * s2(P13 - D13) - 6.0f * s2(P13 - D15) + 9.0f * s2(D13);
    const float w43 = 33.75f * s2(D15) + 22.5f * (s2(D13) - s2(D13 - D15));
    for (int c = 0; c < 4; ++c) {
      const float g1 = kGm1[c], g3 = kGm3[c];
      float* a = dang[c][i];
      a[0] = (g3 * g3 * w01 + g1 * g3 * w02 + g1 * g1 * w03) / kk;
      a[1] = (g3 * g3 * w11 + g1 * g3 * w12 + g1 * g1 * w13) / kk;
      a[2] = (g3 * g3 * w21 + g1 * g3 * w22 + g1 * g1 * w23) / kk;
      a[3] = (g1 * g3 * w32 + g1 * g1 * w33) / kk;
      a[4] = g1 * g1 * w43 / kk;
    }
  }
  pion_ready = true;
}

// Scattering cosine of channel CH (1-4) at pion kinetic energy T (MeV).
float pion_cosine(int ch, float t) {
  // Up to 400 MeV, interpolated a1-a5 give weights at the centres 5, 15, ..., 175 degrees of 18
  // bins, each times sin theta, and cfd and prbin draw an angle in degrees from them.
  if (t <= 400.0f) {
    int lo, hi;
    float frac;
    nuchis(t, 20.0f, 21, lo, hi, frac);
    float a[5], w[18], cdf[19];
    for (int m = 0; m < 5; ++m)
      a[m] = dang[ch - 1][hi - 1][m] * frac + dang[ch - 1][lo - 1][m] * (1.0f - frac);
    for (int j = 0; j < 18; ++j) {
      const float th = (10.0f * static_cast<float>(j) + 5.0f) * kDeg;
      const float c = std::cos(th);
      w[j] =
          std::sin(th) * (a[0] + a[1] * c + a[2] * c * c + a[3] * c * c * c + a[4] * c * c * c * c);
    }
    cfd(cdf, 18, w);
    return std::cos(prbin(cdf, 18, 0.0f, 10.0f, ranf()) * kDeg);
  }
  // Records of the channel at the two energies around T, interpolated.
  static int rlo = -1, rhi = -1;
  static float reclo[51], rechi[51];
  int lo, hi;
  float frac;
  nuchis(t - 400.0f, 20.0f, 107, lo, hi, frac);
  const int a = 107 * (ch - 1) + lo - 1, b = 107 * (ch - 1) + hi - 1;
  if (a != rlo || b != rhi) {
    for (int m = 0; m < 51; ++m) reclo[m] = angdata[a][m], rechi[m] = angdata[b][m];
    rlo = a, rhi = b;
  }
  float rec[51];
  for (int m = 0; m < 51; ++m) rec[m] = rechi[m] * frac + reclo[m] * (1.0f - frac);
  // rec holds cosines at cumulative fractions 0, 0.02, ..., 1, so reading it at a uniform draw
  // samples the cosine by inverting the distribution.
  return interp(rec, ranf(), 0.02f, 51);
}

// Fills the nucleon slots from a nucleon-nucleon final state made with the
// tracker's collision frame.
void nn_final(int iqq, float ein, int ka) {
  // nrprd reads the cascade frame nrcms; the tracker frame is put there with target charge ka for
  // the call, then the saved record is restored so the cascade sees no change.
  const CollFrameRecord saved = nrcms;
  nrcms = nuccms;
  nrcms.iprot = ka;
  nrprd(iqq + 1, ein, static_cast<int>(nucint.charge), nucnewprd.pnn, nucnewprd.chnn);
  nrcms = saved;
}

// Three-momentum magnitude of product slot s.
float slot_momentum(int s) {
  const float* p = nucnewprd.pnn[s];
  return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
}

// Makes the tracked particle take slot s: momentum, unit direction (zero for zero momentum), total
// energy and, when asked, charge; the mass is left as it is.
void take_slot(int s, bool charge) {
  float a2 = 0.0f;
  for (int k = 0; k < 3; ++k) {
    nucint.p[k] = nucnewprd.pnn[s][k];
    a2 = a2 + nucint.p[k] * nucint.p[k];
  }
  const float a = std::sqrt(a2);
  for (int k = 0; k < 3; ++k) nucint.dir[k] = a > 0.0f ? nucint.p[k] / a : 0.0f;
  nucint.e = nucnewprd.pnn[s][3];
  if (charge) nucint.charge = nucnewprd.chnn[s];
}

// Same as take_slot for a momentum and energy from nuckin; charge and mass are untouched.
void take_kin(const float p1[3], float e1) {
  float a2 = 0.0f;
  for (int k = 0; k < 3; ++k) nucint.p[k] = p1[k], a2 = a2 + p1[k] * p1[k];
  const float a = std::sqrt(a2);
  for (int k = 0; k < 3; ++k) nucint.dir[k] = a > 0.0f ? p1[k] / a : 0.0f;
  nucint.e = e1;
}

} // namespace

// After nrprd fills momenta and charges, slots 0 and 2 get nucleon mass and slots 1 and 3 the pion
// mass.
void nucprd(int iqq, float ein, int ka) {
  nn_final(iqq, ein, ka);
  const float am[4] = {939.0f, kPi, 939.0f, kPi};
  for (int s = 0; s < 4; ++s) nucnewprd.amnn[s] = am[s];
}

// ein is the total energy of a 939 MeV projectile on a target of mass amstar at rest, found from
// s; below ein = 1299 (T = 360, where the one-pion table starts) nothing happens and ides stays 1.
void nucnuc(int& ides) {
  ides = 1;
  const float s = nuccms.s, ms = nuccms.amstar;
  // An absolute s threshold, and the pair must exceed the mass ms + 939.
  if (s < 4070710.0f || s <= (ms + 939.0f) * (ms + 939.0f)) return;
  const float ein = (s - ms * ms - kN2) / (2.0f * ms);
  if (ein < 1299.0f) return;
  const float t = ein - 939.0f;
  // A like pair is one whose target code iprot equals the integer projectile charge.
  const bool like = nuccms.iprot == static_cast<int>(nucint.charge);
  float s1 = interp(like ? xspp : xspn, t - 360.0f, 20.0f, kNnOnePion) * 0.01f;
  // Two-pion production only above this s; its table starts at T = 920.
  float s2v =
      s < 4653520.0f ? 0.0f : interp(like ? xdpp : xdpn, t - 920.0f, 20.0f, kNnTwoPion) * 0.01f;
  const float sum = s1 + s2v;
  if (sum == 0.0f) return;
  // The 1e-6 keeps the log finite; a free path -ln(xr)/(rho10 * sum) above 0.2 means no collision
  // in this step.
  const float xr = ranf() + 1e-6f;
  const float yr = ranf() * sum;
  if (-std::log(xr) / (nuccms.rho10 * sum) > 0.2f) return;
  // yr picks one pion (iqq 1) with weight s1, two pions otherwise.
  const int iqq = yr < s1 ? 1 : 2;
  nucprd(iqq, ein, nuccms.iprot);
  // If either nucleon slot is below the Fermi momentum the collision is dropped and ides stays 1.
  if (slot_momentum(0) < nuccms.pfermi || slot_momentum(2) < nuccms.pfermi) return;
  // ides = -1 or -2 tells the caller how many pions were made; the tracked nucleon goes on as the
  // faster nucleon slot, with its charge.
  ides = -iqq;
  take_slot(slot_momentum(0) >= slot_momentum(2) ? 0 : 2, true);
}

// jpar 1 uses the eta conversion table and an elastic rate, jpar 2 the omega table and no elastic
// rate; other values print and return with ides 1. Decay sets ides 0 without touching kinematics,
// elastic keeps ides 1 with a new momentum, conversion into a pion sets ides 0.
void nucvmes(int jpar, int& ides) {
  ides = 1;
  if (jpar != 1 && jpar != 2) {
    fort_print({"Not a vector meson", jpar});
    return;
  }
  const float m = nucint.amass, s = nuccms.s, ms = nuccms.amstar;
  const float p =
      std::sqrt(nucint.p[0] * nucint.p[0] + nucint.p[1] * nucint.p[1] + nucint.p[2] * nucint.p[2]);
  // Both the pion-nucleon and the meson-nucleon final states must be above threshold.
  if (s <= (ms + kPi) * (ms + kPi) || s <= (m + ms) * (m + ms)) return;
  const float qpi = two_body(s, kPi, ms), qm = two_body(s, m, ms);
  if (!(qm > 0.0f)) return;
  // The conversion rate is scaled by (qpi/qm)^2.
  const float ratio = (qpi / qm) * (qpi / qm);
  float pint, pdec, pel = 0.0f;
  if (jpar == 1) {
    pint = interp(kXeta, qm, 20.0f, 20) * 2.1126761f * nuccms.rho10 * ratio;
    // The decay rate goes as m/p; a meson at rest gets an infinite rate and always decays.
    pdec = p > 0.0f ? m / (p * 230000.0f) : HUGE_VALF;
    // Elastic strength rises as 0.43 qm to 43 at qm = 100, stays 43 up to 270, then falls as 156 -
    // 0.42 qm and is cut at 0 from about qm = 371.
    float e = qm < 100.0f ? 0.43f * qm : (qm <= 270.0f ? 43.0f : 156.0f - 0.42f * qm);
    if (e < 0.0f) e = 0.0f;
    pel = nuccms.rho10 * e;
  } else {
    pint = interp(kXome, qm, 20.0f, 20) * 0.5f * nuccms.rho10 * ratio;
    pdec = p > 0.0f ? m / (p * 20.0f) : HUGE_VALF;
  }
  // pint and pel already include rho10 and pdec does not, so the free path below divides by ptot
  // alone.
  const float ptot = pdec + pint + pel;
  const float xr = ranf() + 1e-6f;
  const float yr = ranf() * ptot;
  if (-std::log(xr) / ptot > 0.2f) return;
  if (yr < pdec) {
    ides = 0;
    return;
  }
  float v[3], pn, p1[3], p1abs, e1;
  // Direction v serves both elastic and conversion kinematics; a nucleon momentum pn below the
  // Fermi momentum blocks the event and leaves everything as it was.
  ranve(1.0f, v, 2.0f, -1.0f);
  if (yr < pdec + pel) {
    nuckin(v, qm, m, pn, p1, p1abs, e1);
    if (pn < nuccms.pfermi) return;
    take_kin(p1, e1);
    return;
  }
  nuckin(v, qpi, kPi, pn, p1, p1abs, e1);
  if (pn < nuccms.pfermi) return;
  nucint.amass = kPi;
  take_kin(p1, e1);
  // The first two thirds of the conversion share give a charged pion, +1 when iprot is 1 and -1
  // otherwise; the rest give a neutral pion.
  nucint.charge = yr < pdec + pel + 0.6666f * pint ? (nuccms.iprot == 1 ? 1.0f : -1.0f) : 0.0f;
  ides = 0;
}

// Chooses absorption, production of a further pion, elastic scattering or charge exchange in
// proportion to their cross sections at kinetic energy t; partnucint.inttype records them as 1 to
// 4, or 0 when nothing happens.
void nucpion(int& ides) {
  ides = 1;
  partnucint.inttype = 0;
  // The first call builds dang and rescales the shared tables.
  if (!pion_ready) build_dang();
  const float s = nuccms.s, ms = nuccms.amstar;
  if (s <= (ms + kPi) * (ms + kPi)) return;
  const float q = two_body(s, kPi, ms);
  const float ein = (s - ms * ms - kPi2) / (2.0f * ms);
  if (ein < kPi) return;
  const float t = ein - kPi;
  float a = interp(kXabs, t, 20.0f, 21), e, x, sp;
  const int ich = static_cast<int>(nucint.charge);
  const bool prot = nuccms.iprot == 1;
  int ch;
  // A neutral pion uses channel 4 with elastic and exchange, and absorption cut to 70%.
  if (ich == 0) {
    e = interp(xpeln, t, 20.0f, 126), x = interp(xpchx, t, 20.0f, 126);
    sp = interp(xspin, t - 180.0f, 20.0f, 117), ch = 4, a = a * 0.7f;
  } else if ((ich < 0) == prot) {
    e = interp(xpelm, t, 20.0f, 126), x = interp(xpchx, t, 20.0f, 126);
    sp = interp(xspim, t - 180.0f, 20.0f, 117), ch = 2;
  } else {
    e = interp(xpelp, t, 20.0f, 126), x = 0.0f;
    sp = interp(xspip, t - 180.0f, 20.0f, 117), ch = 1;
  }
  // Production is closed below this s.
  if (s < 1488400.0f) sp = 0.0f;
  const float sum = a + sp + e + x;
  // Both numbers are drawn before the zero-sum check, so the random sequence advances even when no
  // interaction is possible.
  const float xr = ranf() + 1e-6f;
  const float yr = ranf() * sum;
  if (sum == 0.0f) return;
  if (-std::log(xr) / (nuccms.rho10 * sum) > 0.2f) return;
  fort_write("(' RAND ',6F8.3)", {yr, sum, a, sp, e, x});
  if (yr <= a) {
    partnucint.inttype = 1;
    // An absorbed pion is left as a near-massless neutral with ides 0.
    nucint.amass = 0.01f;
    nucint.charge = 0.0f;
    ides = 0;
    return;
  }
  if (yr < a + sp) {
    partnucint.inttype = 2;
    int ierr = 0;
    // ch doubles as the channel code ka of nucpiprd; the step falls back to no interaction when no
    // mass is found or the slot-0 nucleon is below the Fermi momentum.
    nucpiprd(ein, ch, ierr);
    const float e1 = nucnewprd.pnn[0][3];
    if (ierr != 0 || std::sqrt(e1 * e1 - kN2) < nuccms.pfermi) {
      partnucint.inttype = 0;
      return;
    }
    // The tracked particle becomes the recoiling pion of slot 2, and ides = -1 marks one new pion.
    take_slot(2, true);
    ides = -1;
    for (int i = 0; i < 3; ++i) {
      const float* p = nucnewprd.pnn[i];
      fort_write("(' % products ',i3,f5.1,5f8.1)",
                 {i + 1, nucnewprd.chnn[i], p[0], p[1], p[2], p[3], nucnewprd.amnn[i]});
    }
    return;
  }
  const bool exchange = !(yr < a + sp + e);
  partnucint.inttype = exchange ? 4 : 3;
  // Exchange uses angular channel 3; elastic uses the charge channel 1, 2 or 4.
  const float cost = pion_cosine(exchange ? 3 : ch, t);
  float dir[3], pn, p1[3], p1abs, e1;
  cone(nuccms.pdir, dir, cost, -1.0f);
  nuckin(dir, q, kPi, pn, p1, p1abs, e1);
  if (pn < nuccms.pfermi) {
    partnucint.inttype = 0;
    return;
  }
  take_kin(p1, e1);
  if (exchange) {
    // A charged pion becomes neutral in exchange.
    if (nucint.charge != 0.0f) {
      nucint.charge = 0.0f;
    } else {
      // pi0 p -> pi+ n, pi0 n -> pi- p: the charge follows the nucleon.
      (void)ranf(); // the draw that once chose the sign
      nucint.charge = prot ? 1.0f : -1.0f;
    }
  }
}

// Makes a nucleon and two pions: a resonance of mass m recoils against a pion in the pair frame
// and decays into a 939 MeV nucleon (slot 0) and a pion (slot 1), the recoil pion goes to slot 2,
// all three are boosted by nuccms.beta, then charges and masses are set.
void nucpiprd(float ein, int ka, int& ierr) {
  ierr = 0;
  const float t = ein - kPi, s = nuccms.s, w = std::sqrt(s);
  const float rmax = interp(fripn, t - 180.0f, 20.0f, 117) * 1e-4f;
  const float fmax = interp(fmxsp, t - 180.0f, 20.0f, 117) * 100.0f;
  float m = 0.0f, e = 0.0f, pd = 0.0f;
  bool ok = false;
  // Rejection sampling: m comes from the inverse table pnmi at a uniform point up to rmax and is
  // kept with probability phi/fmax, where phi = (w - e) e pd / w and e is the resonance energy in
  // the pair frame; a draw with e < m is skipped.
  for (int tries = 0; tries < kMaxMassTries && !ok; ++tries) {
    const float r = ranf() * rmax;
    m = interp(pnmi, r * 100.0f, 1.0f, 101);
    e = (m * m + s - kPi2) / (2.0f * w);
    if (e * e < m * m) continue;
    pd = std::sqrt(e * e - m * m);
    const float phi = (w - e) * e * pd / w;
    ok = ranf() <= phi / fmax;
  }
  // Gives up after kMaxMassTries draws, leaving the product slots as they were.
  if (!ok) {
    ierr = 1;
    return;
  }
  float cost;
  const float pick = ranf();
  // For ka 1 a quarter of resonances go almost straight back; for other ka a fifth go almost
  // straight forward below T = 500 and straight back above; the rest are uniform in cosine.
  if (ka == 1)
    cost = pick < 0.25f ? -0.9999995f : 2.0f * ranf() - 1.0f;
  else
    cost = pick < 0.2f ? (t < 500.0f ? 0.9999995f : -0.9999995f) : 2.0f * ranf() - 1.0f;
  float dir[3];
  cone(nuccms.pdir, dir, cost, -1.0f);
  const float res[4] = {pd * dir[0], pd * dir[1], pd * dir[2], e};
  float dec[2][4];
  nr2iso(m, 939.0f, kPi, res, dec);
  float* out[3] = {nucnewprd.pnn[0], nucnewprd.pnn[1], nucnewprd.pnn[2]};
  // The recoil pion carries the opposite momentum and the remaining energy w - e.
  const float rec[4] = {-res[0], -res[1], -res[2], w - e};
  const float* in[3] = {dec[0], dec[1], rec};
  for (int k = 0; k < 3; ++k) lloren(out[k], out[k][3], in[k], in[k][3], nuccms.beta);

  // r selects the first outcome whose cumulative bound is at least r, from the row set chosen by
  // ka and by whether iprot is 1.
  const float r = ranf();
  const bool prot = nuccms.iprot == 1;
  float bounds[5];
  int nb;
  // Charges (nucleon, pion 2, pion 3) by outcome.
  static const float kCh1[2][3][3] = {{{1, -1, -1}, {0, 0, -1}, {0, -1, 0}},
                                      {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}};
  static const float kCh2[2][5][3] = {{{1, 1, -1}, {1, -1, 1}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                                      {{0, -1, 1}, {0, 1, -1}, {1, -1, 0}, {1, 0, -1}, {0, 0, 0}}};
  static const float kCh4[2][5][3] = {{{0, 1, -1}, {0, -1, 1}, {1, 0, -1}, {1, -1, 0}, {0, 0, 0}},
                                      {{1, -1, 1}, {1, 1, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}}};
  const float(*chs)[3];
  if (ka == 1) {
    // Example: ka 1, iprot 1, r = 0.3 passes 0.1333 and stops at 0.4, so outcome 1: nucleon +1,
    // pions 0 and +1.
    bounds[0] = 0.1333f, bounds[1] = 0.4f, bounds[2] = 1.0f, nb = 3;
    chs = kCh1[prot ? 1 : 0];
  } else if (ka == 2) {
    const float y1 = interp(pcfsl1, t - 180.0f, 20.0f, 117) * 1e-4f;
    const float y2 = interp(pcfsl2, t - 180.0f, 20.0f, 117) * 1e-4f;
    const float y3 = (1.0f - y1) * y2 / 3.0f, y4 = (1.0f - y1) / 3.0f - y3;
    bounds[0] = y1, bounds[1] = y1 + y4, bounds[2] = y1 + y4 + y3, bounds[3] = y1 + 3.0f * y4 + y3;
    bounds[4] = 1.0f, nb = 5;
    chs = kCh2[prot ? 1 : 0];
  } else {
    // Reached for ka 4, the neutral-pion channel code from nucpion.
    const float y1 = interp(pnfsl1, t - 180.0f, 20.0f, 117) * 1e-4f;
    const float y2 = interp(pnfsl2, t - 180.0f, 20.0f, 117) * 1e-4f;
    const float y3 = (1.0f - y1) * y2 / 3.0f, y4 = (1.0f - y1) - 3.0f * y3;
    bounds[0] = y1 / 3.0f, bounds[1] = y1 / 3.0f + y4, bounds[2] = y1 + y4;
    bounds[3] = y1 + y4 + y3, bounds[4] = 1.0f, nb = 5;
    chs = kCh4[prot ? 1 : 0];
  }
  int k = nb - 1;
  for (int i = 0; i < nb; ++i)
    if (r <= bounds[i]) {
      k = i;
      break;
    }
  for (int i = 0; i < 3; ++i) nucnewprd.chnn[i] = chs[k][i];
  nucnewprd.amnn[0] = 939.0f;
  // Neutral pions get 134.9, charged ones kPi.
  for (int i = 1; i < 3; ++i) nucnewprd.amnn[i] = nucnewprd.chnn[i] == 0.0f ? 134.9f : kPi;
}
