// Resonance events: two-body decays, rotations and harmonics, the samplers'
// draw order, failure paths and NaN handling (against test-local cross
// sections), the front ends' records, Pauli and Delta statuses and
// conservation laws, and the W, q^2 and decay-angle distributions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <string>
#include <vector>

#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "resonance/resonance.h"
#include "tests/support/res_q2.h"
#include "tests/support/support.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int kEvents = 400;
constexpr int kDistEvents = 1200;
constexpr int kNearEvents = 100; // near threshold an event costs ~10^3 trials
#else
constexpr int kEvents = 4000;
constexpr int kDistEvents = 8000;
constexpr int kNearEvents = 1000;
#endif

// ---- Test-local cross sections ---------------------------------------------

float g_sig = 1.0f;  // value of the fake differential cross sections
float g_p33 = 0.0f;  // fraction of it that is P33(1232)
float g_wnan = 0.0f; // below this W the fake cross sections are NaN

float g_wend = 100.0f; // above this W (out of reach) they are -0, as the real ones

bool g_signal_in_xsec = false; // the first evaluation brings a stop signal

float fake_value(float w) {
  if (g_signal_in_xsec) runctl_set_interrupted(SIGTERM);
  if (w > g_wend) return -0.0f;
  return w < g_wnan ? std::nanf("") : g_sig;
}

void fake_dcrs(const int&, const int&, const int&, const float&, const float&, const float&,
               const float& w, float& d, float& d0) {
  d = 0.5f * fake_value(w);
  d0 = g_p33 * d;
}
void fake_dcrsx(const int&, const float&, const float&, const float& w, float& d, float& d0) {
  d = fake_value(w);
  d0 = 0.0f;
}
float one_crs(const float&, const int&, const int&) { return 1.0f; }
float zero_crs(const float&, const int&, const int&) { return 0.0f; }
float nan_crs(const float&, const int&, const int&) { return std::nanf(""); }
// Open at a front end's first look, at the largest energy its Fermi loop
// reaches, and closed on every pass of the loop.
int g_crs_calls = 0;
float reach_only_crs(const float&, const int&, const int&) {
  return g_crs_calls++ == 0 ? 1.0f : 0.0f;
}

class ResEvents : public ::testing::Test {
protected:
  void SetUp() override {
    rsseam_reset();
    rsseam.dcrs = fake_dcrs;
    rsseam.dcrse = rsseam.dcrsk = rsseam.dcrsg = fake_dcrsx;
    rsseam.spicrs = rsseam.setcrs = rsseam.skcrs = rsseam.sgcrs = one_crs;
    g_sig = 1.0f;
    g_p33 = 0.0f;
    g_wnan = 0.0f;
    g_wend = 100.0f;
    nenupr.pfsurf = 0.225f;
    nenupr.pfmax = 0.225f;
    posinnuc.ibound = 0;
  }
  void TearDown() override {
    rsseam_reset();
    rlu_script(nullptr, 0);
  }
};

float norm3(const float (&v)[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
float energy(const float (&v)[3], float m) { return std::sqrt(norm3(v) * norm3(v) + m * m); }

// Invariant mass of two particles.
float pair_mass(const float (&a)[3], float ma, const float (&b)[3], float mb) {
  const double e = double(energy(a, ma)) + energy(b, mb);
  double p2 = 0;
  for (int i = 0; i < 3; ++i) p2 += double(a[i] + b[i]) * double(a[i] + b[i]);
  return float(std::sqrt(e * e - p2));
}

using TwoBodyFn = void (*)(const float&, const float&, const float&, const float&, const float&,
                           const float&, float (&)[3], float (&)[3], float (&)[3]);
struct Family {
  const char* name;
  TwoBodyFn fn;
  float mmes, mbar, wmin;
};
const Family kFamilies[] = {{"pion", rslzbt, 0.14f, 0.94f, 1.08f},
                            {"eta", rslzbte, 0.55f, 0.94f, 1.49f},
                            {"kaon", rslzbtk, 0.495f, 1.116f, 1.611f},
                            {"photon", rslzbtg, 0.0f, 0.94f, 0.9401f}};

// ---- Two-body construction, rotations, harmonics -------------------------

TEST(ResDecay, TwoBodyConservesFourMomentumAndMass) {
  const float e = 3.0f, m = 0.1056f;
  for (const Family& f : kFamilies) {
    for (float dw : {0.0005f, 0.05f, 0.3f}) {
      const float w = f.wmin + dw;
      for (float fq : {0.1f, 0.5f, 0.9f}) {
        // q^2 inside the physical range at (E, W).
        const double s = 1.88 * e + 0.8836, es = e * 0.94 / std::sqrt(s);
        const double c = s - m * m - w * w;
        const double ps = std::sqrt((c * c - 4.0 * m * m * w * w) / (4.0 * s));
        const double el = std::sqrt(ps * ps + m * m);
        const double qf = m * m - 2 * es * el + 2 * es * ps, qb = m * m - 2 * es * el - 2 * es * ps;
        const float q2 = float(qf + fq * (qb - qf));
        for (float th : {0.0f, 1.0f, 2.8f}) {
          float l[3], me[3], b[3];
          const float ph = 0.7f;
          f.fn(e, q2, w, m, th, ph, l, me, b);
          SCOPED_TRACE(std::string(f.name) + " W=" + std::to_string(w) +
                       " q2=" + std::to_string(q2) + " th=" + std::to_string(th));
          EXPECT_NEAR(l[0] + me[0] + b[0], 0.0f, 2e-5f);
          EXPECT_NEAR(l[1] + me[1] + b[1], 0.0f, 2e-5f);
          EXPECT_NEAR(l[2] + me[2] + b[2], e, 3e-5f * e);
          EXPECT_NEAR(energy(l, m) + energy(me, f.mmes) + energy(b, f.mbar), e + 0.94f, 3e-5f * e);
          EXPECT_NEAR(pair_mass(me, f.mmes, b, f.mbar), w, 2e-3f);
          EXPECT_EQ(l[1], 0.0f);
          EXPECT_GE(l[0], 0.0f);
          EXPECT_NEAR(-2 * e * (energy(l, m) - l[2]) + m * m, q2, 1e-4f * e);
          EXPECT_NEAR(me[1], -b[1], 1e-6f);
        }
      }
    }
  }
}

// At 1000 GeV (nucleon rest frame) the lepton's 1 - cos is far below what
// a float cosine resolves: Q^2 and W recomputed from the lepton a sampled
// point gives (nu_mu CC p pi+, first trial accepted from scripted numbers)
// are the sampled ones, and no lepton lies exactly along the neutrino.  In
// single precision Q^2 from the lepton falls on a grid of 2 E^2 6e-8 =
// 0.12 GeV^2.
TEST(ResDecay, LeptonAt1000GeVGivesTheSampledQ2AndW) {
  const float e = 1000.0f, m = 0.1056f;
  const int imode = 1, inlep = 14;
  double worst_q = 0.0, worst_w = 0.0;
  for (float uw : {0.02f, 0.165f, 0.45f, 0.9f}) {
    for (float t : {1e-7f, 1e-6f, 1e-5f, 3e-5f, 1e-4f, 1e-3f, 1e-2f, 0.1f}) {
      const float w = 1.08f + uw * (2.0f - 1.08f);
      float q2f, q2b;
      ASSERT_TRUE(rsdtq2r(kRsFamPion, imode, inlep, e, w, q2f, q2b));
      const float q2 = q2f + t * (q2b - q2f);
      // y, W, q^2, the Delta choice, theta, phi, y of the angles, phi_l.
      const float seq[8] = {1e-12f, uw, t, 0.999f, 0.4f, 0.6f, 1e-6f, 0.3f};
      rlu_script(seq, 8);
      float l[3], me[3], b[3];
      rsdt33(imode, inlep, e, l, me, b);
      const std::uint64_t used = rlu_count();
      rlu_script(nullptr, 0);
      ASSERT_EQ(used, 8u) << "not accepted at the first trial";
      SCOPED_TRACE(testing::Message() << "W " << w << " q2 " << q2);
      const double pt2 = double(l[0]) * l[0] + double(l[1]) * l[1];
      const double el = std::sqrt(pt2 + double(l[2]) * l[2] + double(m) * m);
      const double bigq2 = 2.0 * e * (el - l[2]) - double(m) * m;
      const double wl = std::sqrt(0.8836 + 1.88 * (e - el) - bigq2);
      EXPECT_GT(pt2, 0.0) << "lepton along the neutrino";
      EXPECT_NEAR(bigq2, -q2, 1e-4 * -q2);
      EXPECT_NEAR(wl, w, 2e-4);
      worst_q = std::max(worst_q, std::fabs(bigq2 + q2) / -q2);
      worst_w = std::max(worst_w, std::fabs(wl - w));
    }
  }
  rlu_script(nullptr, 0);
  RecordProperty("worst_relative_q2", std::to_string(worst_q));
  RecordProperty("worst_w", std::to_string(worst_w));
}

TEST(ResDecay, RotationsAndHarmonics) {
  float v[3] = {0.3f, -0.2f, 0.9f};
  rs3drt(v, 0.0f, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(v[0], 0.3f);
  EXPECT_EQ(v[2], 0.9f);
  float z[3] = {0.0f, 0.0f, 1.0f};
  rs3drt(z, 1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(z[0], 1.0f);
  EXPECT_NEAR(z[2], 0.0f, 1e-7f);
  // rsrotvec in place turns +z to the direction (theta, phi).
  const float th = 0.8f, ph = 2.1f;
  float u[3] = {0.0f, 0.0f, 1.0f};
  rsrotvec(u, u, std::cos(th), std::sin(th), std::cos(ph), std::sin(ph));
  EXPECT_NEAR(u[0], std::sin(th) * std::cos(ph), 1e-6f);
  EXPECT_NEAR(u[1], std::sin(th) * std::sin(ph), 1e-6f);
  EXPECT_NEAR(u[2], std::cos(th), 1e-6f);
  const float zero = 0.0f, a = 1.1f, half = 1.5707964f, phi0 = 0.0f;
  EXPECT_EQ(rsy00(a, a), 0.2820949f);
  EXPECT_FLOAT_EQ(rsy20(zero, a), 2 * 0.3153917f);
  EXPECT_EQ(rsy21(zero, a), 0.0f);
  EXPECT_NEAR(rsy21(a, half), 0.0f, 1e-7f);
  EXPECT_EQ(rsy22(zero, a), 0.0f);
  EXPECT_GT(rsy22(a, phi0), 0.0f);
  EXPECT_LT(rsy22(a, half), 0.0f);
  // The normalisations of the real harmonics: quadrature over the sphere.
  double i20 = 0, i21 = 0, i22 = 0;
  const int n = 400;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const float t = float(M_PI * (i + 0.5) / n), p = float(2 * M_PI * (j + 0.5) / n);
      const double dw = std::sin(t) * (M_PI / n) * (2 * M_PI / n);
      i20 += rsy20(t, p) * rsy20(t, p) * dw;
      i21 += rsy21(t, p) * rsy21(t, p) * dw;
      i22 += rsy22(t, p) * rsy22(t, p) * dw;
    }
  EXPECT_NEAR(i20, 1.0, 1e-3);
  EXPECT_NEAR(i21, 0.5, 1e-3);
  EXPECT_NEAR(i22, 0.5, 1e-3);
}

// Decay angles against the density matrix: the moments of Y20, Y21, Y22 of
// the distribution Y00 - 0.894(rho33 - 1/2)Y20 + 1.265 rho31 Y21 - 1.265
// rho3-1 Y22 follow from the orthogonality of the harmonics.
TEST(ResDecay, DecayAnglesFollowTheDensityMatrix) {
  struct Case {
    float r33, r31, r3m1;
  };
  const Case cases[] = {{0.5f, 0.0f, 0.0f}, {0.85f, 0.12f, -0.1f}, {0.2f, -0.15f, 0.18f}};
  const int n = 200000;
  for (const Case& c : cases) {
    double m20 = 0, m21 = 0, m22 = 0, mc = 0;
    for (int i = 0; i < n; ++i) {
      float th, ph;
      rsdecang(1, c.r33, c.r31, c.r3m1, th, ph);
      m20 += rsy20(th, ph);
      m21 += rsy21(th, ph);
      m22 += rsy22(th, ph);
      mc += std::cos(th);
    }
    const double s4pi = std::sqrt(4 * M_PI), tol = 4.0 * 0.4 / std::sqrt(double(n));
    EXPECT_NEAR(m20 / n, -0.8944272 * (c.r33 - 0.5) / s4pi, tol);
    EXPECT_NEAR(m21 / n, 1.264911 * c.r31 * 0.5 / s4pi, tol);
    EXPECT_NEAR(m22 / n, -1.264911 * c.r3m1 * 0.5 / s4pi, tol);
    EXPECT_NEAR(mc / n, 0.0, 4.0 * 0.6 / std::sqrt(double(n)));
  }
}

// ---- Samplers: draw order ----------------------------------------------------

// Lepton azimuth of a sampler result.
float azimuth(const float (&l)[3]) {
  float a = std::atan2(l[1], l[0]);
  return a < 0 ? a + float(2 * M_PI) : a;
}

TEST_F(ResEvents, SamplerDrawOrder) {
  const float e = 1.0f;
  float l[3], me[3], b[3];
  // Pion, not a Delta: y, W, q^2, the Delta choice, theta, phi, y, phi_l.
  {
    const float seq[8] = {0.001f, 0.2f, 0.3f, 0.5f, 0.4f, 0.6f, 0.7f, 0.1f};
    rlu_script(seq, 8);
    rsdt33(1, 14, e, l, me, b);
    EXPECT_EQ(rlu_count(), 8u);
    EXPECT_NEAR(pair_mass(me, 0.14f, b, 0.94f), 1.08f + 0.2f * 0.92f, 1e-3f);
    EXPECT_NEAR(azimuth(l), 6.283f * 0.1f, 1e-5f);
  }
  // Pion through the Delta: the first angle attempt fails, the second holds.
  g_p33 = 1.0f;
  {
    const float seq[11] = {0.001f, 0.2f, 0.3f, 0.5f, 0.4f, 0.6f, 0.9999f, 0.3f, 0.2f, 1e-6f, 0.1f};
    rlu_script(seq, 11);
    rsdt33(1, 14, e, l, me, b);
    EXPECT_EQ(rlu_count(), 11u);
  }
  g_p33 = 0.0f;
  // Eta and kaon: y, W, q^2, theta, phi, phi_l.
  for (int fam = 0; fam < 2; ++fam) {
    const float seq[6] = {0.001f, 0.2f, 0.3f, 0.4f, 0.6f, 0.1f};
    rlu_script(seq, 6);
    int ierr = -1;
    const float e2 = 3.0f;
    if (fam == 0)
      rsdt33e(1, 14, e2, l, me, b, ierr);
    else
      rsdt33k(1, 14, e2, l, me, b, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(rlu_count(), 6u);
    const Family& f = kFamilies[fam + 1];
    EXPECT_NEAR(pair_mass(me, f.mmes, b, f.mbar), f.wmin + 0.2f * (2.0f - f.wmin), 1e-3f);
    EXPECT_NEAR(azimuth(l), 6.283f * 0.1f, 1e-5f);
  }
  // Photon accepted on its first trial: eight numbers.
  {
    const float seq[8] = {0.001f, 0.2f, 0.3f, 0.5f, 0.4f, 0.6f, 0.7f, 0.1f};
    rlu_script(seq, 8);
    rsdt33g(1, 14, e, l, me, b);
    EXPECT_EQ(rlu_count(), 8u);
    EXPECT_NEAR(pair_mass(me, 0.0f, b, 0.94f), 0.9401f + 0.2f * (2.0f - 0.9401f), 1e-3f);
    EXPECT_NEAR(azimuth(l), 6.283f * 0.1f, 1e-5f);
  }
}

// Every sampler's products conserve four-momentum in the nucleon rest
// frame and lie above the meson-baryon threshold.
TEST_F(ResEvents, SamplersConserveFourMomentum) {
  for (float e : {1.0f, 4.0f}) {
    for (int fam = 0; fam < 4; ++fam) {
      const Family& f = kFamilies[fam];
      for (int imode : {1, 2, 11}) {
        for (int ev = 0; ev < 100; ++ev) {
          float l[3], me[3], b[3];
          int ierr = 0;
          switch (fam) {
          case 0:
            rsdt33(imode, 14, e, l, me, b);
            break;
          case 1:
            rsdt33e(imode, 14, e, l, me, b, ierr);
            break;
          case 2:
            rsdt33k(imode, 14, e, l, me, b, ierr);
            break;
          default:
            rsdt33g(imode, 14, e, l, me, b);
            break;
          }
          if (ierr == 1) {
            ASSERT_LT(e, 2.0f) << f.name; // closed range at 1 GeV only
            continue;
          }
          const float m = imode == 2 && fam != 0 ? 0.0f : 0.1056f;
          SCOPED_TRACE(std::string(f.name) + " mode " + std::to_string(imode));
          // A lepton within a few mrad of the backward direction keeps its
          // transverse momentum only to the rounding of sqrt(1 - cos^2).
          EXPECT_NEAR(l[0] + me[0] + b[0], 0.0f, 2e-4f * e);
          EXPECT_NEAR(l[1] + me[1] + b[1], 0.0f, 2e-4f * e);
          EXPECT_NEAR(l[2] + me[2] + b[2], e, 1e-4f * e);
          EXPECT_NEAR(energy(l, m) + energy(me, f.mmes) + energy(b, f.mbar), e + 0.94f, 1e-4f * e);
          const float w = pair_mass(me, f.mmes, b, f.mbar);
          EXPECT_GE(w, f.wmin - 1e-3f);
          EXPECT_LT(w, 2.0f + 1e-3f);
        }
      }
    }
  }
}

// The P33(1232) density matrix of the real amplitudes is a density matrix:
// rho33 in [0, 1] and the off-diagonal elements within the positivity bound.
TEST(ResDecay, P33DensityMatrixIsPhysical) {
  for (int imode : {1, 2, 3, 4, 11, 13, 16}) {
    for (float e : {0.8f, 2.0f, 10.0f}) {
      for (float w : {1.1f, 1.232f, 1.4f}) {
        const double s = 1.88 * e + 0.8836;
        const double q2max = 2 * 0.94 * e * (s - w * w) / s;
        for (float f : {0.05f, 0.3f, 0.7f}) {
          const float q2 = -float(f * q2max);
          const float nu = (w * w - 0.8836f - q2) / 1.88f;
          if (nu >= e) continue;
          float r33, r31, r3m1;
          rsp33rho(imode, e, q2, w, r33, r31, r3m1);
          EXPECT_GE(r33, 0.0f);
          EXPECT_LE(r33, 1.0f);
          EXPECT_LE(std::fabs(r31), 0.5f + 1e-5f);
          EXPECT_LE(std::fabs(r3m1), 0.5f + 1e-5f);
        }
      }
    }
  }
}

// rho33, rho31, rho3-1 of the P33(1232) at a few points against the element
// list evaluated here: the form factors of the massless-current form
// (oscillator level 0) in double precision, the entry's amplitudes from
// rsclfm, and the eight elements with u, v -> -v, -u for antineutrinos.
TEST(ResDecay, P33DensityMatrixAgainstItsElements) {
  struct P {
    int imode;
    float e, q2, w;
  };
  const P ps[] = {{1, 1.0f, -0.3f, 1.232f}, {11, 1.0f, -0.3f, 1.232f}, {2, 2.0f, -0.5f, 1.3f},
                  {13, 2.0f, -0.5f, 1.3f}, {4, 1.5f, -0.15f, 1.2f}};
  const double mn = 0.94, om = 1.05, z = 0.74, mv2 = 0.7056, ma2 = 1.4641;
  for (const P& p : ps) {
    const double w = p.w, q2 = p.q2, e = p.e;
    const double nu = (w * w - mn * mn - q2) / (2 * mn), qv = std::sqrt(nu * nu - q2);
    const double qs = qv * mn / w, nus = std::fabs(w * w - mn * mn + q2) / (2 * w);
    const double a = ((w + mn) * (w + mn) - q2) / (2 * w);
    const double f = std::sqrt(1 - q2 / (4 * mn * mn));
    const double gv = f / std::pow(1 - q2 / mv2, 2), ga = f / std::pow(1 - q2 / ma2, 2);
    const double rv = std::sqrt(2.0) * gv * qs * (w + mn) / (2 * w * a);
    const double ra = std::sqrt(2.0) * z * ga * (w + mn) / (6 * w);
    const double tv = std::sqrt(om / 2) * gv / (3 * w);
    const double ta = std::sqrt(om / 2) * z * ga * qs / (3 * w * a);
    const double par[14] = {rv,
                            ra,
                            rv,
                            -(rv + ra),
                            -(rv - ra),
                            tv,
                            ta,
                            tv,
                            -(tv + ta),
                            -(tv - ta),
                            (3 * w * mn - mn * mn + q2) * gv / (-6 * w * w) * q2 / (qs * qs),
                            z * std::sqrt(om / 2) * ga * (nus / a + 1) / (3 * w),
                            z * ga * (w * w - mn * mn) / (6 * w * qs),
                            std::sqrt(2 / om) * qs};
    RsPar pf;
    for (int i = 0; i < 14; ++i) pf[i] = float(par[i]);
    RsRetf am;
    const int iflag = p.imode > 10 ? p.imode - 10 : p.imode, iblock = 0;
    rsclfm(iflag, iblock, pf, am);
    const double ep = e - nu;
    double u = (e + ep + qv) / (2 * e), v = std::max(0.0, (e + ep - qv) / (2 * e));
    const double kk = e * w * std::sqrt(-q2 / qs), ll = e * mn * std::sqrt(2 * u * v);
    if (p.imode > 10) {
      const double t = u;
      u = -v;
      v = -t;
    }
    const double am3 = am[0], am1 = am[1], ap3 = am[2], ap1 = am[3], a0p = am[4], a0m = am[5];
    const double p33 = std::pow(kk * v * am3, 2), pm3m3 = std::pow(kk * u * ap3, 2);
    const double p11 = std::pow(ll * a0p, 2) + std::pow(kk * v * am1, 2);
    const double pm1m1 = std::pow(ll * a0m, 2) + std::pow(kk * u * ap1, 2);
    const double p31 = (kk * v * am3) * (ll * a0p), pm1m3 = -(ll * a0m) * (kk * u * ap3);
    const double p3m1 = -(kk * v * am3) * (kk * u * ap1), p1m3 = -(kk * v * am1) * (kk * u * ap3);
    const double t = p11 + pm1m1 + p33 + pm3m3;
    float r33, r31, r3m1;
    rsp33rho(p.imode, p.e, p.q2, p.w, r33, r31, r3m1);
    SCOPED_TRACE("mode " + std::to_string(p.imode));
    EXPECT_GT(std::fabs(p31 - pm1m3) / t, 0.02); // a point where rho31 shows
    EXPECT_NEAR(r33, (p33 + pm3m3) / t, 2e-5);
    EXPECT_NEAR(r31, (p31 - pm1m3) / t, 2e-5);
    EXPECT_NEAR(r3m1, (p3m1 + p1m3) / t, 2e-5);
  }
}

// Angles of the meson in the hadronic rest frame about the momentum
// transfer, with y along k x k' and x = y x z.
void decay_angles(float e, const float (&l)[3], float ml, const float (&me)[3], float mm,
                  const float (&b)[3], float mb, double& th, double& ph) {
  double pr[4] = {double(me[0]) + b[0], double(me[1]) + b[1], double(me[2]) + b[2],
                  double(energy(me, mm)) + energy(b, mb)};
  const double mr = std::sqrt(pr[3] * pr[3] - pr[0] * pr[0] - pr[1] * pr[1] - pr[2] * pr[2]);
  auto boost = [&](double(&v)[4]) { // into the rest frame of pr
    const double bp = (v[0] * pr[0] + v[1] * pr[1] + v[2] * pr[2]);
    const double e2 = (pr[3] * v[3] - bp) / mr;
    const double f = (v[3] + e2) / (pr[3] + mr);
    for (int i = 0; i < 3; ++i) v[i] -= f * pr[i];
    v[3] = e2;
  };
  double q[4] = {-double(l[0]), -double(l[1]), double(e) - l[2], double(e) - energy(l, ml)};
  double p[4] = {me[0], me[1], me[2], energy(me, mm)};
  boost(q);
  boost(p);
  const double qn = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
  const double z[3] = {q[0] / qn, q[1] / qn, q[2] / qn};
  // k x k' with k along +z: (-e l_y, e l_x, 0).
  double y[3] = {-double(l[1]), double(l[0]), 0.0};
  const double yn = std::sqrt(y[0] * y[0] + y[1] * y[1]);
  for (double& c : y) c /= yn;
  const double x[3] = {y[1] * z[2] - y[2] * z[1], y[2] * z[0] - y[0] * z[2],
                       y[0] * z[1] - y[1] * z[0]};
  const double px = p[0] * x[0] + p[1] * x[1] + p[2] * x[2];
  const double py = p[0] * y[0] + p[1] * y[1] + p[2] * y[2];
  const double pz = p[0] * z[0] + p[1] * z[1] + p[2] * z[2];
  th = std::atan2(std::sqrt(px * px + py * py), pz);
  ph = std::atan2(py, px);
}

// Pion sampler through the Delta: the measured moments of Y20, Y21, Y22 in
// the resonance frame against the per-event density matrix; the photon
// and eta decays are isotropic.
TEST_F(ResEvents, SampledDecayAnglesAgainstTheDensityMatrix) {
  const int n = kEvents * 5;
  const double s4pi = std::sqrt(4 * M_PI);
  for (int imode : {1, 11}) {
    g_p33 = 1.0f;
    const float e = 1.5f, m = 0.1056f;
    double o20 = 0, o21 = 0, o22 = 0, x20 = 0, x21 = 0, x22 = 0;
    for (int i = 0; i < n; ++i) {
      float l[3], me[3], b[3];
      rsdt33(imode, imode > 10 ? -14 : 14, e, l, me, b);
      double th, ph;
      decay_angles(e, l, m, me, 0.14f, b, 0.94f, th, ph);
      const float t = float(th), p = float(ph);
      o20 += rsy20(t, p);
      o21 += rsy21(t, p);
      o22 += rsy22(t, p);
      const float w = pair_mass(me, 0.14f, b, 0.94f);
      const float q2 = -2 * e * (energy(l, m) - l[2]) + m * m;
      float r33, r31, r3m1;
      rsp33rho(imode, e, q2, w, r33, r31, r3m1);
      x20 += -0.8944272 * (r33 - 0.5) / s4pi;
      x21 += 1.264911 * r31 * 0.5 / s4pi;
      x22 += -1.264911 * r3m1 * 0.5 / s4pi;
    }
    const double tol = 4.0 * 0.32 / std::sqrt(double(n));
    SCOPED_TRACE("mode " + std::to_string(imode));
    EXPECT_NEAR(o20 / n, x20 / n, tol);
    EXPECT_NEAR(o21 / n, x21 / n, tol);
    EXPECT_NEAR(o22 / n, x22 / n, tol);
  }
  g_p33 = 0.0f;
  for (int fam : {1, 3}) {
    const Family& f = kFamilies[fam];
    const float e = 3.0f;
    double mc = 0, mc2 = 0;
    for (int i = 0; i < n; ++i) {
      float l[3], me[3], b[3];
      int ierr = 0;
      if (fam == 1)
        rsdt33e(1, 14, e, l, me, b, ierr);
      else
        rsdt33g(1, 14, e, l, me, b);
      double th, ph;
      decay_angles(e, l, 0.1056f, me, f.mmes, b, f.mbar, th, ph);
      mc += std::cos(th);
      mc2 += std::cos(th) * std::cos(th);
    }
    SCOPED_TRACE(f.name);
    EXPECT_NEAR(mc / n, 0.0, 4 * 0.58 / std::sqrt(double(n)));
    EXPECT_NEAR(mc2 / n, 1.0 / 3.0, 4 * 0.3 / std::sqrt(double(n)));
  }
}

// ---- Samplers: failure paths and NaN ------------------------------------------

TEST_F(ResEvents, ClosedRangeFailsAtOnce) {
  float l[3] = {7, 7, 7}, me[3], b[3];
  int st = 0;
  rlu_script(nullptr, 0);
  const std::uint64_t n0 = rlu_count();
  std::string out = capture_stdout([&] { rsdt33(1, 14, 0.2f, l, me, b); }, &st);
  EXPECT_EQ(st, 1);
  EXPECT_NE(out.find("RSDT33: TOO MANY TRY/STOP..."), std::string::npos);
  EXPECT_NE(out.find("/IMODE="), std::string::npos);
  out = capture_stdout([&] { rsdt33g(1, 14, 0.1f, l, me, b); }, &st);
  EXPECT_EQ(st, 1);
  EXPECT_NE(out.find("RSDT33: TOO MANY TRY/STOP..."), std::string::npos);
  int ierr = 0;
  out = capture_stdout([&] { rsdt33e(1, 14, 0.5f, l, me, b, ierr); }, &st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(ierr, 1);
  EXPECT_NE(out.find("RSDT33E: TOO MANY TRY/STOP..."), std::string::npos);
  ierr = 0;
  out = capture_stdout([&] { rsdt33k(2, 14, 0.9f, l, me, b, ierr); }, &st);
  EXPECT_EQ(ierr, 1);
  EXPECT_NE(out.find("RSDT33K: TOO MANY TRY/STOP..."), std::string::npos);
  EXPECT_EQ(rlu_count(), n0);
  EXPECT_EQ(l[0], 7.0f); // left as it was
  // Just above the kaon threshold (sqrt(s) = 1.6624) the q^2 range at the
  // scan's W = 1.7 is closed although p*^2 = c^2/4s > 0 there.  The bound
  // comes from the open part of the W range: 20 x 1.  A trial at W = 1.630
  // (q^2-range weight 0.63) with y = 0.999 x 20 is rejected, the next with
  // y = 0.02 x 20 taken: nine numbers.  A bound of 20 x (-0) would take the
  // first trial, the fixed bound 20000 neither.
  g_wend = std::sqrt(1.88f + 0.8836f);
  const float seq[9] = {0.999f, 0.05f, 0.5f, 0.02f, 0.05f, 0.5f, 0.4f, 0.6f, 0.1f};
  rlu_script(seq, 9);
  ierr = -1;
  out = capture_stdout([&] { rsdt33k(2, 14, 1.0f, l, me, b, ierr); }, &st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(rlu_count(), 9u);
  EXPECT_NEAR(pair_mass(me, 0.495f, b, 1.116f), 1.611f + 0.05f * (2.0f - 1.611f), 1e-3f);
  // The same for the photon (scan W 1.232 out of reach at 0.3 GeV, bound
  // 10 x 1, weight 0.82 at W = 0.993): y, W, q^2 rejected, then y, W, q^2,
  // the discarded number, theta, phi, the discarded one, phi_l.
  g_wend = std::sqrt(1.88f * 0.3f + 0.8836f);
  const float seqg[11] = {0.9f, 0.05f, 0.5f, 0.02f, 0.05f, 0.5f, 0.3f, 0.4f, 0.6f, 0.7f, 0.1f};
  rlu_script(seqg, 11);
  out = capture_stdout([&] { rsdt33g(2, 14, 0.3f, l, me, b); }, &st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(rlu_count(), 11u);
}

// The samplers serve the electron and muon flavours only (the event cards
// take no other code): a tau neutrino, or any other code, writes one line
// and fails at once, drawing nothing, and the bound routines give 0.
TEST_F(ResEvents, UnservedNeutrinoCodeFails) {
  float l[3] = {7, 7, 7}, me[3], b[3];
  int st = 0, ierr = 0;
  rlu_script(nullptr, 0);
  const std::uint64_t n0 = rlu_count();
  for (int inlep : {16, -16, 13, 0}) {
    SCOPED_TRACE(inlep);
    std::string out = capture_stdout([&] { rsdt33(1, inlep, 300.0f, l, me, b); }, &st);
    EXPECT_EQ(st, 1);
    EXPECT_NE(out.find("RSDT33: NEUTRINO CODE"), std::string::npos) << out;
    out = capture_stdout([&] { rsdt33g(1, inlep, 300.0f, l, me, b); }, &st);
    EXPECT_EQ(st, 1);
    EXPECT_NE(out.find("RSDT33G: NEUTRINO CODE"), std::string::npos) << out;
    ierr = 0;
    out = capture_stdout([&] { rsdt33e(1, inlep, 300.0f, l, me, b, ierr); }, &st);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(out.find("RSDT33E: NEUTRINO CODE"), std::string::npos) << out;
    ierr = 0;
    out = capture_stdout([&] { rsdt33k(1, inlep, 300.0f, l, me, b, ierr); }, &st);
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(out.find("RSDT33K: NEUTRINO CODE"), std::string::npos) << out;
    for (int fam : {kRsFamPion, kRsFamEta, kRsFamKaon, kRsFamPhoton}) {
      EXPECT_EQ(rsdtbnd(fam, 1, inlep, 300.0f), 0.0f);
      EXPECT_EQ(rsdtscn(fam, 1, inlep, 300.0f), 0.0f);
      float q2f, q2b;
      EXPECT_FALSE(rsdtq2r(fam, 1, inlep, 300.0f, 1.8f, q2f, q2b));
    }
  }
  EXPECT_EQ(rlu_count(), n0);
  EXPECT_EQ(l[0], 7.0f);
}

TEST_F(ResEvents, TrialLimitAndNanAreRejections) {
  float l[3], me[3], b[3];
  int st = 0, ierr = 0;
  // A cross section that is never a number: nothing is accepted, each
  // trial draws y, W and q^2, and the limit ends the call.
  g_wnan = 10.0f;
  rsseam.trials = 200;
  rlu_script(nullptr, 0);
  std::uint64_t n0 = rlu_count();
  std::string out = capture_stdout([&] { rsdt33e(2, 14, 2.0f, l, me, b, ierr); }, &st);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(rlu_count() - n0, 600u);
  EXPECT_NE(out.find("RSDT33E: TOO MANY TRY/STOP..."), std::string::npos);
  out = capture_stdout([&] { rsdt33(4, 14, 2.0f, l, me, b); }, &st);
  EXPECT_EQ(st, 1);
  out = capture_stdout([&] { rsdt33g(2, 14, 2.0f, l, me, b); }, &st);
  EXPECT_EQ(st, 1);
  // NaN below W = 1.5: no accepted event lies there.
  g_wnan = 1.5f;
  rsseam.trials = kRsTrials;
  for (int i = 0; i < 500; ++i) {
    rsdt33(4, 14, 2.0f, l, me, b);
    ASSERT_GE(pair_mass(me, 0.14f, b, 0.94f), 1.499f);
    rsdt33e(2, 14, 2.0f, l, me, b, ierr);
    ASSERT_EQ(ierr, 0);
    ASSERT_GE(pair_mass(me, 0.55f, b, 0.94f), 1.499f);
  }
}

// ---- Front ends ---------------------------------------------------------------

using FrontFn = void (*)(const int&, const int&, const float&, const float (&)[3], int&);
struct FrontCase {
  FrontFn fn;
  int ipar, jmod;
  int codes[5];
  int lepflag, icrn3;
  float mlep, mbar, mmes;
};
const FrontCase kFront[] = {
    {rsspivct, 14, 11, {14, 2212, 13, 2212, 211}, 0, 1, 0.1056f, 0.94f, 0.14f},
    {rsspivct, -14, -11, {-14, 2112, -13, 2112, -211}, 0, 1, 0.1056f, 0.94f, 0.14f},
    {rsspivct, 12, 33, {12, 2112, 12, 2212, -211}, 2, 0, 0.0f, 0.94f, 0.14f},
    {rsspivct, -14, -34, {-14, 2212, -14, 2112, 211}, 2, 0, 0.0f, 0.94f, 0.14f},
    {rssetvct, 14, 22, {14, 2112, 13, 2212, 221}, 0, 1, 0.1056f, 0.94f, 0.55f},
    {rssetvct, -14, -43, {-14, 2212, -14, 2212, 221}, 2, 0, 0.0f, 0.94f, 0.55f},
    {rsskvct, -14, -23, {-14, 2212, -13, 3122, 311}, 0, 1, 0.1056f, 1.116f, 0.495f},
    {rsskvct, 14, 45, {14, 2212, 14, 3122, 321}, 2, 0, 0.0f, 1.116f, 0.495f},
    {rssgvct, 14, 17, {14, 2112, 13, 2212, 22}, 0, 1, 0.1056f, 0.94f, 0.0f},
    {rssgvct, -14, -17, {-14, 2212, -13, 2112, 22}, 0, 1, 0.1056f, 0.94f, 0.0f},
    {rssgvct, -14, -38, {-14, 2112, -14, 2112, 22}, 2, 0, 0.0f, 0.94f, 0.0f},
};

// Charge of the codes used here.
int charge(int c) {
  switch (c) {
  case 2212:
  case 211:
  case 321:
    return 1;
  case -211:
    return -1;
  case 13:
  case 11:
    return -1;
  case -13:
  case -11:
    return 1;
  default:
    return 0;
  }
}
int strangeness(int c) { return c == 3122 ? -1 : (c == 321 || c == 311) ? 1 : 0; }
int baryon(int c) { return c == 2212 || c == 2112 || c == 3122 ? 1 : 0; }

void clear_nework() { nework = NeworkRecord{}; }

TEST_F(ResEvents, FrontEndRecordsAndConservation) {
  const float dir[3] = {0.3f, -0.4f, 0.8660254f};
  for (int bound = 0; bound <= 1; ++bound) {
    posinnuc.ibound = bound;
    nenupr.pfsurf = 0.0f; // no Pauli block here
    for (const FrontCase& c : kFront) {
      SCOPED_TRACE("mode " + std::to_string(c.jmod) + " bound " + std::to_string(bound));
      for (int ev = 0; ev < kEvents / 20; ++ev) {
        clear_nework();
        int ierr = -1;
        const float e = 3.0f;
        capture_stdout([&] { c.fn(c.ipar, c.jmod, e, dir, ierr); });
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(nework.modene, c.jmod);
        EXPECT_EQ(nework.numne, 5);
        const int org[5] = {0, 0, 1, 2, 2}, flg[5] = {-1, -1, c.lepflag, 0, 0};
        for (int i = 0; i < 5; ++i) {
          EXPECT_EQ(nework.iorgne[i], org[i]);
          if (i < 4) {
            EXPECT_EQ(nework.ipne[i], c.codes[i]);
          }
          if (i < 3) {
            EXPECT_EQ(nework.iflgne[i], flg[i]);
          }
        }
        const bool nonpi = nework.ipne[4] == 200000;
        if (!nonpi) {
          EXPECT_EQ(nework.ipne[4], c.codes[4]);
          EXPECT_EQ(nework.iflgne[4], 0);
          EXPECT_EQ(nework.icrnne[3], 1);
          EXPECT_EQ(nework.icrnne[4], 1);
        }
        EXPECT_EQ(nework.icrnne[2], c.icrn3);
        const float pt = norm3(nework.pne[1]);
        if (bound == 0)
          EXPECT_EQ(pt, 0.0f);
        else
          EXPECT_GT(pt, 0.0f);
        // Charge, strangeness, baryon number.
        const int fin[3] = {c.codes[2], c.codes[3], c.codes[4]};
        EXPECT_EQ(charge(fin[0]) + charge(fin[1]) + charge(fin[2]), charge(c.codes[1]));
        EXPECT_EQ(strangeness(fin[1]) + strangeness(fin[2]), 0);
        EXPECT_EQ(baryon(fin[1]) + baryon(fin[2]), baryon(c.codes[1]));
        // Four-momentum in the lab.
        float sum[3] = {0, 0, 0};
        for (int i = 2; i < 5; ++i)
          for (int j = 0; j < 3; ++j) sum[j] += nework.pne[i][j];
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(sum[j], e * dir[j] + nework.pne[1][j], 1e-4f * e);
        const float ein = e + energy(nework.pne[1], 0.94f);
        const float eout = energy(nework.pne[2], c.mlep) + energy(nework.pne[3], c.mbar) +
                           energy(nework.pne[4], c.mmes);
        EXPECT_NEAR(eout, ein, 1e-4f * e);
        // Threshold of the hadronic mass.
        EXPECT_GE(pair_mass(nework.pne[3], c.mbar, nework.pne[4], c.mmes) + 1e-3f, c.mbar + c.mmes);
      }
    }
  }
}

TEST_F(ResEvents, FreeProtonDrawsNothingAfterTheSampler) {
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  // rndir (three numbers), then the pion sampler's eight.
  const float seq[11] = {0.6f, 0.7f, 0.4f, 0.001f, 0.2f, 0.3f, 0.5f, 0.4f, 0.6f, 0.7f, 0.1f};
  rlu_script(seq, 11);
  int ierr = -1;
  rsspivct(14, 11, 1.0f, dir, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(rlu_count(), 11u);
  EXPECT_EQ(nework.iflgne[3], 0);
  // Bound nucleon: nefrmmom's two numbers, rndir, the sampler, the Delta
  // draw (0.1: decay without a pion).
  posinnuc.ibound = 1;
  const float seqb[14] = {0.01f, 0.9f, 0.6f, 0.7f, 0.4f, 0.001f, 0.2f,
                          0.3f,  0.5f, 0.4f, 0.6f, 0.7f, 0.1f,   0.1f};
  rlu_script(seqb, 14);
  std::string out = capture_stdout([&] { rsspivct(14, 11, 1.0f, dir, ierr); });
  EXPECT_EQ(rlu_count(), 14u);
  EXPECT_NE(out.find("RSSPIVCT : DELTA NON-PI DECAY in nuclear"), std::string::npos);
  EXPECT_EQ(nework.ipne[4], 200000);
  EXPECT_EQ(nework.iflgne[4], 7);
  EXPECT_EQ(nework.icrnne[3], 0);
  EXPECT_EQ(nework.icrnne[4], 0);
  EXPECT_NEAR(norm3(nework.pne[1]), 0.9f * 0.225f, 1e-6f);
}

TEST_F(ResEvents, PauliBlockingAndDeltaNonPionRate) {
  const float dir[3] = {0.0f, 1.0f, 0.0f};
  int ierr;
  nenupr.pfsurf = 100.0f; // every nucleon blocked
  // Bound nucleon: pion and photon blocked, eta and kaon never.
  posinnuc.ibound = 1;
  int nonpi = 0;
  for (int i = 0; i < kEvents; ++i) {
    clear_nework();
    capture_stdout([&] { rsspivct(14, 12, 1.0f, dir, ierr); });
    EXPECT_EQ(nework.iflgne[2], 5);
    EXPECT_EQ(nework.iflgne[3], 5);
    EXPECT_EQ(nework.icrnne[2], 0);
    EXPECT_EQ(nework.icrnne[3], 0);
    EXPECT_EQ(nework.icrnne[4], 0);
    if (nework.ipne[4] == 200000) {
      ++nonpi;
      EXPECT_EQ(nework.iflgne[4], 7);
    } else {
      EXPECT_EQ(nework.iflgne[4], 5);
    }
  }
  const double rate = double(nonpi) / kEvents, sd = std::sqrt(0.16 / kEvents);
  EXPECT_NEAR(rate, 0.2, 4 * sd);
  clear_nework();
  rssgvct(14, 38, 1.0f, dir, ierr);
  EXPECT_EQ(nework.iflgne[3], 5);
  EXPECT_EQ(nework.iflgne[4], 5);
  clear_nework();
  rssetvct(14, 22, 3.0f, dir, ierr);
  EXPECT_EQ(nework.iflgne[3], 0);
  EXPECT_EQ(nework.icrnne[3], 1);
  clear_nework();
  rsskvct(14, 23, 3.0f, dir, ierr);
  EXPECT_EQ(nework.iflgne[3], 0);
  // Free proton: the photon front end applies neither Fermi motion nor
  // the Pauli test.
  posinnuc.ibound = 0;
  for (int i = 0; i < 50; ++i) {
    clear_nework();
    rssgvct(14, 39, 1.0f, dir, ierr);
    EXPECT_EQ(norm3(nework.pne[1]), 0.0f);
    EXPECT_EQ(nework.iflgne[3], 0);
    EXPECT_EQ(nework.icrnne[3], 1);
  }
}

TEST_F(ResEvents, BoundedFermiLoopsReturnTheFlag) {
  const float dir[3] = {1.0f, 0.0f, 0.0f};
  const struct {
    FrontFn fn;
    int jmod;
  } fes[] = {{rsspivct, 11}, {rssetvct, 43}, {rsskvct, 45}, {rssgvct, 39}};
  rsseam.passes = 30;
  for (auto crs : {zero_crs, nan_crs, reach_only_crs}) {
    rsseam.spicrs = rsseam.setcrs = rsseam.skcrs = rsseam.sgcrs = crs;
    for (int bound = 0; bound <= 1; ++bound) {
      posinnuc.ibound = bound;
      for (const auto& f : fes) {
        int ierr = 0;
        g_crs_calls = 0;
        f.fn(14, f.jmod, 1.0f, dir, ierr);
        EXPECT_EQ(ierr, 1) << f.jmod;
        EXPECT_EQ(nework.numne, 5);
        EXPECT_EQ(nework.modene, f.jmod);
        // The reach, then 30 passes; without a Fermi momentum (free
        // proton) every pass is the same: one.
        if (crs == reach_only_crs) {
          EXPECT_EQ(g_crs_calls, bound ? 31 : 2) << f.jmod;
        }
      }
    }
  }
}

// One charged-current channel of each front end.
struct FrontMode {
  FrontFn fn;
  int jmod;
};
constexpr FrontMode kOneModeEach[] = {{rsspivct, 11}, {rssetvct, 22}, {rsskvct, 23}, {rssgvct, 17}};

// On a stop signal the samplers' 10^8 trials and the front ends' 10^5
// Fermi passes abandon the event at once: no draw, no failure line, and for
// the pion and photon samplers no end of the run; every front end too,
// also where its sampler would have found a point.
TEST_F(ResEvents, StopSignalEndsTrialsAndPassesAtOnce) {
  g_wnan = 10.0f; // never a number: no trial is ever accepted
  const StopSignal stop;
  float l[3], me[3], b[3];
  int st = 0, ierr = 0;
  const std::uint64_t n0 = rlu_count();
  const std::string out = capture_stdout(
      [&] {
        EXPECT_TRUE(abandoned([&] { rsdt33(4, 14, 2.0f, l, me, b); }));
        EXPECT_TRUE(abandoned([&] { rsdt33g(2, 14, 2.0f, l, me, b); }));
        EXPECT_TRUE(abandoned([&] { rsdt33e(2, 14, 2.0f, l, me, b, ierr); }));
        EXPECT_TRUE(abandoned([&] { rsdt33k(2, 14, 2.0f, l, me, b, ierr); }));
      },
      &st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(rlu_count() - n0, 0u);
  EXPECT_EQ(out, "");

  const float dir[3] = {0.0f, 0.0f, 1.0f};
  // A channel that some target momentum could open: the passes end at once.
  rsseam.spicrs = rsseam.setcrs = rsseam.skcrs = rsseam.sgcrs = reach_only_crs;
  for (const FrontMode& f : kOneModeEach) {
    posinnuc.ibound = 1;
    ierr = 0;
    g_crs_calls = 0;
    bool gone = false;
    capture_stdout([&] { gone = abandoned([&] { f.fn(14, f.jmod, 2.0f, dir, ierr); }); }, &st);
    EXPECT_EQ(st, -1) << f.jmod;
    EXPECT_TRUE(gone) << f.jmod;
    EXPECT_EQ(g_crs_calls, 1) << f.jmod;
  }
  EXPECT_EQ(rlu_count() - n0, 0u);
}

// A stop signal that comes while a front end's sampler runs (here with its
// bound scan): the sampler abandons the event, and nothing the front end
// would print after it (e.g. a Delta decay without a pion) is printed.
TEST_F(ResEvents, StopSignalDuringTheSamplerFailsTheFrontEnd) {
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  for (const FrontMode& f : kOneModeEach) {
    runctl_set_interrupted(0);
    g_signal_in_xsec = true;
    posinnuc.ibound = 1;
    int ierr = 0, st = 0;
    for (int i = 2; i < 5; ++i) nework.pne[i][0] = nework.pne[i][1] = nework.pne[i][2] = 7.0f;
    const std::uint64_t n0 = rlu_count();
    bool gone = false;
    const std::string out = capture_stdout(
        [&] { gone = abandoned([&] { f.fn(14, f.jmod, 2.0f, dir, ierr); }); }, &st);
    g_signal_in_xsec = false;
    EXPECT_TRUE(runctl_stop_requested());
    EXPECT_EQ(st, -1) << f.jmod;
    EXPECT_TRUE(gone) << f.jmod;
    EXPECT_EQ(out.find("RSS"), std::string::npos) << out;
    for (int i = 2; i < 5; ++i) // no final state written
      EXPECT_EQ(nework.pne[i][0] + nework.pne[i][1] + nework.pne[i][2], 21.0f) << f.jmod;
    EXPECT_LT(rlu_count() - n0, 10000u) << f.jmod; // the Fermi momentum, not 10^8 trials
  }
  runctl_set_interrupted(0);
}

// With the real cross sections: where no Fermi momentum up to pfmax, head
// on, lifts the nucleon-frame energy to where the channel's cross section
// exceeds 1e-5 (on a free proton: the energy itself), the front end fails
// at once, without a draw or a line, instead of running its 10^5 passes;
// just above, where only nucleons near pfmax against the neutrino open it,
// it still makes events.
TEST_F(ResEvents, FrontEndsFailAtOnceWhereNoFermiMomentumOpensTheChannel) {
  rsseam_reset();
  const float dir[3] = {0.6f, 0.0f, 0.8f};
  const struct {
    FrontFn fn;
    int ipar, jmod;
    float e;
    int bound;
    bool open;
  } cases[] = {
      {rsskvct, 12, 23, 0.70f, 1, false},  {rsskvct, 12, 23, 0.76f, 1, true},
      {rsskvct, 12, 45, 0.70f, 1, false},  {rsskvct, 14, 44, 0.78f, 1, false},
      {rsskvct, 14, 44, 0.80f, 1, true},   {rsskvct, -12, -44, 0.80f, 1, false},
      {rsskvct, -14, -45, 0.80f, 1, false}, {rsskvct, -14, -45, 0.81f, 1, true},
      {rsskvct, -14, -23, 0.95f, 0, false}, {rsskvct, -14, -23, 1.10f, 0, true},
      {rssetvct, 12, 43, 0.65f, 0, false}, {rssetvct, 12, 43, 0.72f, 0, true},
      {rssgvct, -14, -17, 0.40f, 0, false}, {rssgvct, -14, -17, 0.47f, 0, true},
  };
  for (const auto& c : cases) {
    posinnuc.ibound = c.bound;
    int made = 0;
    for (int attempt = 0; attempt < (c.open ? 50 : 3) && made == 0; ++attempt) {
      clear_nework();
      int ierr = 0, st = 0;
      const std::uint64_t n0 = rlu_count();
      const std::string out = capture_stdout([&] { c.fn(c.ipar, c.jmod, c.e, dir, ierr); }, &st);
      EXPECT_EQ(st, -1) << c.jmod << " " << c.e;
      EXPECT_EQ(nework.modene, c.jmod);
      if (c.open) {
        EXPECT_GT(rlu_count(), n0) << c.jmod << " " << c.e;
        made += ierr == 0;
        continue;
      }
      EXPECT_EQ(ierr, 1) << c.jmod << " " << c.e;
      EXPECT_EQ(rlu_count(), n0) << c.jmod << " " << c.e;
      EXPECT_EQ(out, "") << c.jmod << " " << c.e;
      EXPECT_EQ(norm3(nework.pne[1]), 0.0f);
    }
    if (c.open) {
      EXPECT_EQ(made, 1) << c.jmod << " " << c.e;
    }
  }
}

TEST_F(ResEvents, InvalidModeEndsTheRun) {
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  int ierr, st;
  const struct {
    FrontFn fn;
    int ipar, jmod;
    const char* text;
  } bad[] = {{rsspivct, 14, 21, "RSSPIVCT:*** Invalid JMOD(Interaction Code):JMOD="},
             {rsspivct, -14, 11, "RSSPIVCT:*** Invalid JMOD(Interaction Code):JMOD="},
             {rssetvct, 14, 23, "RSSETVCT:*** Invalid JMOD(Interaction Code):JMOD="},
             {rsskvct, 14, 22, "RSSETVCT:*** Invalid JMOD(Interaction Code):JMOD="},
             {rssgvct, -14, 39, "RSSGAMVCT:*** Invalid JMOD(Interaction Code):JMOD="}};
  for (const auto& b : bad) {
    const std::string out = capture_stdout([&] { b.fn(b.ipar, b.jmod, 1.0f, dir, ierr); }, &st);
    EXPECT_EQ(st, 1);
    EXPECT_NE(out.find(b.text), std::string::npos);
    EXPECT_NE(out.find(" ***"), std::string::npos);
  }
}

// ---- Distributions against the real cross section ------------------------------

// Generated W and q^2 of single-pion events (numu CC p pi+, 1 GeV in the
// nucleon rest frame) against the integral of rsdcrs over the other
// variable; the Delta peak.
TEST(ResDistributions, PionWAndQ2AgainstTheCrossSection) {
  rsseam_reset();
  const int imode = 1, inlep = 14, iorg = 0;
  const float e = 1.0f, m = 0.1056f;
  const int nw = 23, nq = 20;
  const float wlo = 1.08f, whi = 1.54f; // the open range at 1 GeV ends near 1.52
  const double s = 1.88 * e + 0.8836;
  const double q2max = 2 * 0.94 * e * (s - wlo * wlo) / s + 0.01;
  // Expected: fine midpoint grid of the summed helicities.
  std::vector<double> pw(nw, 0.0), pq(nq, 0.0);
  const int fw = 5, fq = 200;
  for (int i = 0; i < nw * fw; ++i) {
    const float w = wlo + (whi - wlo) * (i + 0.5f) / (nw * fw);
    for (int j = 0; j < fq; ++j) {
      const float q2 = -float(q2max * (j + 0.5) / fq);
      float a, a0, b, b0;
      const int lp = 1, lm = -1;
      rsdcrs(imode, iorg, lp, m, e, q2, w, a, a0);
      rsdcrs(imode, iorg, lm, m, e, q2, w, b, b0);
      const double v = std::max(0.0f, a + b);
      // Only points inside the lepton's physical range.
      const double el = (1.88 * e + 0.8836 + q2 - w * w) / 1.88;
      if (el <= m) continue;
      const double pl = std::sqrt(el * el - m * m);
      if (std::fabs(2 * e * el + q2 - m * m) / (2 * e * pl) > 1) continue;
      pw[i / fw] += v;
      const int k = int(-q2 / q2max * nq);
      if (k < nq) pq[k] += v;
    }
  }
  // Share of the cross section within m^2 of the forward q^2 limit.
  double band = 0, all = 0;
  for (int i = 0; i < 120; ++i) {
    const double w = wlo + (whi - wlo) * (i + 0.5) / 120;
    double lo, hi;
    if (!res_q2_limits(e, m, w, lo, hi)) continue;
    auto dsig = [&](double q2) {
      float a, a0, b, b0;
      const int lp = 1, lm = -1;
      const float qf = float(q2), wf = float(w);
      rsdcrs(imode, iorg, lp, m, e, qf, wf, a, a0);
      rsdcrs(imode, iorg, lm, m, e, qf, wf, b, b0);
      return std::max(0.0, double(a) + b);
    };
    const double cut = std::max(lo, hi - m * m);
    for (int j = 0; j < 16; ++j) band += dsig(cut + (hi - cut) * (j + 0.5) / 16) * (hi - cut) / 16;
    for (int j = 0; j < 200; ++j) all += dsig(lo + (hi - lo) * (j + 0.5) / 200) * (hi - lo) / 200;
  }
  int nband = 0;
  std::vector<double> hw(nw, 0.0), hq(nq, 0.0);
  float l[3], me[3], b[3];
  for (int ev = 0; ev < kDistEvents; ++ev) {
    rsdt33(imode, inlep, e, l, me, b);
    const float w = pair_mass(me, 0.14f, b, 0.94f);
    const float el = energy(l, m);
    const float q2 = -2 * e * (el - l[2]) + m * m;
    double lo, hi;
    if (res_q2_limits(e, m, w, lo, hi) && q2 > hi - m * m) ++nband;
    const int i = int((w - wlo) / (whi - wlo) * nw);
    if (i >= 0 && i < nw) hw[i] += 1;
    const int k = int(-q2 / q2max * nq);
    if (k >= 0 && k < nq) hq[k] += 1;
  }
  auto chi2 = [](const std::vector<double>& h, const std::vector<double>& p, int& ndf) {
    double tp = 0, th = 0, c = 0;
    for (double x : p) tp += x;
    for (double x : h) th += x;
    ndf = -1;
    for (size_t i = 0; i < h.size(); ++i) {
      const double ex = th * p[i] / tp;
      if (ex < 5) continue;
      c += (h[i] - ex) * (h[i] - ex) / ex;
      ++ndf;
    }
    return c;
  };
  int ndf;
  const double cw = chi2(hw, pw, ndf);
  EXPECT_LT(cw, ndf + 5 * std::sqrt(2.0 * ndf)) << "W chi2 " << cw << " ndf " << ndf;
  const double cq = chi2(hq, pq, ndf);
  EXPECT_LT(cq, ndf + 5 * std::sqrt(2.0 * ndf)) << "q2 chi2 " << cq << " ndf " << ndf;
  // The band next to the forward limit holds its share.
  const double xband = kDistEvents * band / all;
  EXPECT_GT(xband, 10.0);
  EXPECT_NEAR(nband, xband, 4 * std::sqrt(xband)) << "share " << band / all;
  // The Delta peak: the fullest W bin lies between 1.18 and 1.28 GeV.
  int imax = 0;
  for (int i = 1; i < nw; ++i)
    if (hw[i] > hw[imax]) imax = i;
  const float wpk = wlo + (whi - wlo) * (imax + 0.5f) / nw;
  EXPECT_GT(wpk, 1.18f);
  EXPECT_LT(wpk, 1.28f);
}

using MesonXsec = void (*)(const int&, const float&, const float&, const float&, float&, float&);
struct WCase {
  const char* name;
  int fam, imode;
  float e;
  MesonXsec fn;
  float wlo, whi; // histogram range: the open W range
};

// Generated W of eta, kaon and photon events near threshold, where the
// bound scan's W is out of reach, against the differential cross section
// integrated over q^2 in the test; no event needs more than 10^6 trials.
TEST(ResDistributions, MesonWNearThresholdAgainstTheCrossSection) {
  rsseam_reset();
  auto wtop = [](float e) { return float(std::sqrt(1.88 * e + 0.8836)); };
  const WCase cases[] = {
      {"eta NC p", 1, 2, 0.75f, rsdcrse, 1.49f, wtop(0.75f)},
      {"kaon NC p", 2, 2, 1.03f, rsdcrsk, 1.611f, wtop(1.03f)},
      {"photon NC p", 3, 2, 0.3f, rsdcrsg, 0.9401f, wtop(0.3f)},
  };
  const int nb = 12, sub = 6, nq = 160;
  for (const WCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> h(nb, 0.0), v(nb, 0.0), n(nb, 0.0);
    for (int i = 0; i < nb * sub; ++i) {
      const double w = c.wlo + (c.whi - c.wlo) * (i + 0.5) / (nb * sub);
      double lo, hi;
      if (!res_q2_limits(c.e, 0.0, w, lo, hi)) continue;
      double sum = 0;
      for (int j = 0; j < nq; ++j) {
        const float q2 = float(lo + (hi - lo) * (j + 0.5) / nq), wf = float(w);
        float d, d0;
        c.fn(c.imode, c.e, q2, wf, d, d0);
        if (std::isfinite(d) && d > 0) sum += d;
      }
      h[i / sub] += sum * (hi - lo) / nq;
    }
    rsseam.trials = 1000000;
    const int events = kNearEvents;
    for (int ev = 0; ev < events; ++ev) {
      float l[3], me[3], b[3];
      int ierr = 0;
      // The photon sampler ends the run (a test failure) at the limit.
      if (c.fam == 1)
        rsdt33e(c.imode, 14, c.e, l, me, b, ierr);
      else if (c.fam == 2)
        rsdt33k(c.imode, 14, c.e, l, me, b, ierr);
      else
        rsdt33g(c.imode, 14, c.e, l, me, b);
      ASSERT_EQ(ierr, 0) << "event " << ev;
      const Family& f = kFamilies[c.fam];
      const float w = pair_mass(me, f.mmes, b, f.mbar);
      const int k = int((w - c.wlo) / (c.whi - c.wlo) * nb);
      n[std::min(std::max(k, 0), nb - 1)] += 1;
    }
    rsseam.trials = kRsTrials;
    int ndf;
    const double x2 = chi2_counts_vs_shape(n, h, v, ndf);
    EXPECT_LT(x2, ndf + 5 * std::sqrt(2.0 * ndf)) << "chi2 " << x2 << " ndf " << ndf;
  }
}

} // namespace

namespace {

// The front ends with the real cross sections and tables on a bound
// nucleon: every event complete and conserving four-momentum in the lab.
TEST(ResDistributions, FrontEndsWithTheRealEngine) {
  rsseam_reset();
  nenupr.pfsurf = 0.225f;
  nenupr.pfmax = 0.225f;
  posinnuc.ibound = 1;
  const float dir[3] = {0.6f, 0.0f, 0.8f}, e = 3.0f;
  for (const FrontCase& c : kFront) {
    for (int ev = 0; ev < 10; ++ev) {
      nework = NeworkRecord{};
      int ierr = -1;
      capture_stdout([&] { c.fn(c.ipar, c.jmod, e, dir, ierr); });
      ASSERT_EQ(ierr, 0) << c.jmod;
      float sum[3] = {0, 0, 0};
      for (int i = 2; i < 5; ++i)
        for (int j = 0; j < 3; ++j) sum[j] += nework.pne[i][j];
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(sum[j], e * dir[j] + nework.pne[1][j], 1e-4f * e);
      const float eout = energy(nework.pne[2], c.mlep) + energy(nework.pne[3], c.mbar) +
                         energy(nework.pne[4], c.mmes);
      EXPECT_NEAR(eout, e + energy(nework.pne[1], 0.94f), 1e-4f * e) << c.jmod;
    }
  }
  // Single photon off a free proton just above the table's start: the
  // channel stays below the floor at every pass, and the loop gives up.
  posinnuc.ibound = 0;
  int ierr = 0;
  rssgvct(-14, -17, 0.4f, dir, ierr);
  EXPECT_EQ(ierr, 1);
  posinnuc.ibound = 1;
  rsspivct(14, 11, 1.0f, dir, ierr);
  EXPECT_EQ(ierr, 0);
}

} // namespace
