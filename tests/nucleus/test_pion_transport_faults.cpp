// Pion, eta and omega transport against values computed here: scripted
// cascades above 500 MeV/c whose momenta follow from the boosts and the
// free cross sections, the order of the low-momentum decision windows, the
// quasi-elastic angle against the squared amplitude, scripted eta and omega
// flights, and every cell of the step-probability tables.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/kinematics.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/target.h"
#include "deps/cern/ranlux.h"
#include "nucleus/efmeson.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"
#include "tests/support/support.h"

namespace {

using V3 = std::array<double, 3>;

void set_oxygen() {
  vesktarget = {8, 8, 0, 16};
  nesettarg();
  nework.numne = 5;
  neffpr = {1, 1, 1, 1};
  nenupr.pfsurf = 0.225f;
}

// ---- Kinematics in double precision -----------------------------------------------

double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double len(const V3& a) { return std::sqrt(dot(a, a)); }
V3 add(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 scale(const V3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }

// Momentum of mass M after a boost of Lorentz factor GAM along the unit N:
// the parallel part becomes gam p_par + beta gam E.
V3 boost(const V3& p, double m, const V3& n, double gam) {
  const double e = std::sqrt(dot(p, p) + m * m);
  const double par = dot(p, n);
  const double par_new = gam * par + std::sqrt(gam * gam - 1.0) * e;
  return add(p, scale(n, par_new - par));
}

// Unit vector from three scripted draws r (components 2 r - 1).
V3 dir_of(float r1, float r2, float r3) {
  const V3 v = {2.0 * r1 - 1.0, 2.0 * r2 - 1.0, 2.0 * r3 - 1.0};
  return scale(v, 1.0 / len(v));
}

// Vector of length |REF| at polar cosine COST and azimuth PHI about REF
// (general orientation: REF not along z).
V3 about(double cost, double phi, const V3& ref) {
  const double r = len(ref), st = std::sqrt(1.0 - cost * cost);
  const double x1 = st * std::cos(phi) * r, y1 = st * std::sin(phi) * r, z1 = cost * r;
  const double ca = ref[2] / r, sa = std::sqrt(1.0 - ca * ca);
  const double cb = ref[0] / r / sa, sb = ref[1] / r / sa;
  const double x2 = x1 * ca + z1 * sa, y2 = y1, z2 = z1 * ca - x1 * sa;
  return {x2 * cb - y2 * sb, x2 * sb + y2 * cb, z2};
}

// Oxygen: density relative to the centre and the local proton Fermi
// momentum (MeV/c).
double rho_oxygen(double r) {
  const double rho = 1.0 / (std::exp((r - 2.69) / 0.40961) + 1.0) / 0.99859619;
  return std::min(rho, 0.9999999);
}
double pf_oxygen(double r) {
  return 197.33 * std::cbrt(0.5 * 3.0 * M_PI * M_PI * 0.1709 * rho_oxygen(r));
}

// ---- Tables as given ---------------------------------------------------------------

// Pion-nucleon cross sections (mb): momentum, total (all charges), pi+ p
// total, pi- p total, pi+ p elastic, pi- p elastic.
constexpr double kPiN[16][6] = {
    {340, 180, 134, 49, 134, 17}, {450, 55, 48, 26, 46, 10},     {500, 60, 35, 27, 35, 10},
    {600, 52, 20, 30, 20, 13},    {700, 58, 17, 49, 13, 28},     {800, 56, 16, 40, 9, 16},
    {900, 62, 20, 40, 8.2, 16},   {1000, 77, 25, 57, 12, 25},    {1200, 68, 28, 37, 14, 15},
    {1500, 74, 40, 36, 18, 12},   {2000, 65, 29, 36, 10, 9.5},   {3000, 60, 29, 32, 7.8, 7.5},
    {5000, 56, 26, 29, 5.7, 6},   {10000, 50, 25, 27, 4.8, 4.6}, {20000, 48, 24, 25, 4, 4},
    {50000, 47, 24, 24, 3.3, 3.4}};

// Column C of the cross-section table interpolated linearly at P.
double pin_xs(double p, int c) {
  int k = 1;
  while (k < 15 && kPiN[k][0] <= p) ++k;
  const double f = (p - kPiN[k - 1][0]) / (kPiN[k][0] - kPiN[k - 1][0]);
  return kPiN[k - 1][c] + f * (kPiN[k][c] - kPiN[k - 1][c]);
}

// Quasi-elastic and absorption probabilities per fm in oxygen.
constexpr double kQeP[13] = {0, 180, 200, 225, 250, 275, 300, 325, 350, 375, 400, 425, 500};
constexpr double kQe[8][13] = {
    {0, 0.129, 0.231, 0.394, 0.525, 0.599, 0.632, 0.639, 0.632, 0.619, 0.603, 0.588, 0.588},
    {0, 0.123, 0.221, 0.384, 0.518, 0.595, 0.629, 0.636, 0.628, 0.614, 0.598, 0.583, 0.583},
    {0, 0.101, 0.181, 0.325, 0.459, 0.542, 0.577, 0.581, 0.569, 0.552, 0.534, 0.517, 0.517},
    {0, 0.0566, 0.101, 0.184, 0.272, 0.329, 0.343, 0.331, 0.308, 0.284, 0.263, 0.245, 0.245},
    {0, 0.0168, 0.0303, 0.0554, 0.082, 0.0953, 0.0905, 0.0767, 0.0627, 0.0514, 0.0429, 0.0366,
     0.0366},
    {0, 0.00364, 0.00578, 0.00927, 0.0125, 0.0131, 0.0108, 0.00781, 0.00559, 0.00415, 0.00321,
     0.00258, 0.00258},
    {0, 0.000533, 0.000685, 0.000905, 0.00109, 0.00105, 0.000775, 0.000516, 0.000349, 0.000249,
     0.000188, 0.000149, 0.000149},
    {0, 5.3e-05, 5.51e-05, 6.21e-05, 6.97e-05, 6.41e-05, 4.54e-05, 2.92e-05, 1.92e-05, 1.35e-05,
     1e-05, 7.86e-06, 7.86e-06}};
constexpr double kOpath[18] = {0.881, 0.752, 0.666, 0.612, 0.578, 0.57,  0.571, 0.58,  0.59,
                               0.6,   0.6,   0.6,   0.61,  0.61,  0.619, 0.638, 0.667, 0.696};
constexpr double kAbP[14] = {0, 130, 180, 200, 225, 250, 275, 300, 325, 350, 375, 400, 425, 480};
constexpr double kAb[8][14] = {
    {0.119, 0.119, 0.237, 0.335, 0.479, 0.587, 0.601, 0.537, 0.444, 0.356, 0.282, 0.223, 0.175, 0},
    {0.109, 0.109, 0.217, 0.306, 0.441, 0.549, 0.569, 0.511, 0.425, 0.342, 0.272, 0.215, 0.17, 0},
    {0.077, 0.077, 0.154, 0.213, 0.309, 0.392, 0.413, 0.372, 0.309, 0.248, 0.197, 0.157, 0.124, 0},
    {0.0283, 0.0283, 0.0566, 0.0803, 0.116, 0.146, 0.148, 0.124, 0.0937, 0.0685, 0.05, 0.0368,
     0.0273, 0},
    {0.0071, 0.0071, 0.0142, 0.0179, 0.0222, 0.0238, 0.0201, 0.0134, 0.00788, 0.0045, 0.0026,
     0.00154, 0.000942, 0},
    {0.00114, 0.00114, 0.00227, 0.00217, 0.00193, 0.0015, 0.000906, 0.000418, 0.000171, 7.02e-05,
     3.07e-05, 1.46e-05, 7.5e-06, 0},
    {0.000101, 0.000101, 0.000201, 0.00013, 7.24e-05, 3.63e-05, 1.44e-05, 4.52e-06, 1.35e-06,
     4.42e-07, 1.67e-07, 7.2e-08, 3.5e-08, 0},
    {4.9e-06, 4.9e-06, 9.79e-06, 3.92e-06, 1.26e-06, 4.03e-07, 1.14e-07, 2.82e-08, 7.32e-09,
     2.21e-09, 7.9e-10, 3.28e-10, 1.55e-10, 0}};

// Bilinear value of an oxygen table at momentum P and radius R (fm).
template <int N>
double table_at(const double (&t)[8][N], const double (&pt)[N], double p, double r) {
  int k = 0;
  while (k < N - 2 && p >= pt[k + 1]) ++k;
  const double fp = (p - pt[k]) / (pt[k + 1] - pt[k]);
  const int r0 = std::min(static_cast<int>(r), 6);
  const double fr = r - r0;
  const double a = t[r0][k] + fp * (t[r0][k + 1] - t[r0][k]);
  const double b = t[r0 + 1][k] + fp * (t[r0 + 1][k + 1] - t[r0 + 1][k]);
  return a + fr * (b - a);
}

float kinetic(double p) { return static_cast<float>(std::sqrt(p * p + 139.0 * 139.0) - 139.0); }
double momentum(float t) { return std::sqrt((139.0 + t) * (139.0 + t) - 139.0 * 139.0); }

// ---- The cascade above 500 MeV/c --------------------------------------------------

struct Traced {
  int nabs = 0, nzig = -1, kfi = 0, stop = -1;
  float pout[3] = {0, 0, 0};
};
Traced trace(int kin, const float x[3], const float p[3]) {
  Traced t;
  capture_stdout([&] { eftrace(16, 8, kin, x, p, t.nabs, t.nzig, t.kfi, t.pout); }, &t.stop);
  return t;
}

// Forward-elastic and production probabilities of one step for a pion of
// nucleon-frame momentum P at radius R in oxygen (no extra primaries).
struct HighProb {
  double pcoh, pinel, pesc;
};
HighProb high_prob(double p, double r, double dxxy, int qpi, int qn) {
  const double sigtot = 0.5 * pin_xs(p, 1);
  const bool ppclass = qpi != 0 && (qpi + qn == 2 || qpi + qn == -1);
  const double rsigel = ppclass ? pin_xs(p, 4) / pin_xs(p, 2) : pin_xs(p, 5) / pin_xs(p, 3);
  const double rho0 = 15.0 / 100.33, rho = rho_oxygen(r);
  HighProb h;
  h.pcoh = dxxy * rho * rsigel * sigtot / 10.0 * rho0;
  h.pinel = dxxy * rho * (1.0 - rsigel) * sigtot / 10.0 * rho0;
  h.pesc = 1.0 - h.pcoh - h.pinel;
  return h;
}

// A pi+ of 900 MeV/c crosses half-density (one step it flies on, with the
// draw where a density dropped from the probability would make it
// interact), scatters forward on a neutron at the next step and leaves.
// Its final momentum follows from the boost into the first nucleon's frame,
// the pair-frame transfer of the scripted draw and the boosts back.
TEST(PionCascadeHigh, ScriptedForwardScatteringMomentum) {
  set_oxygen();
  const double dxxy = static_cast<float>(eftarget.rmax / 100.0f);
  const float x0f = 2.69f - static_cast<float>(dxxy);
  const V3 p0 = {900, 0, 0};

  const double pn1 = 0.5f * 275.0f;
  const V3 d1 = dir_of(0.7f, 0.8f, 0.5f);
  const double g1 = std::sqrt(939.0 * 939.0 + pn1 * pn1) / 939.0;
  const V3 pb = boost(p0, 139, scale(d1, -1), g1);
  const HighProb s1 = high_prob(len(pb), x0f + dxxy, dxxy, 1, 1);
  const HighProb s2 = high_prob(len(pb), x0f + 2 * dxxy, dxxy, 1, 0);
  const float h1 = static_cast<float>(1.0 - 1.3 * (1.0 - s1.pesc));
  const float h2 = static_cast<float>(s2.pesc + 0.5 * s2.pcoh);

  // Forward scattering on an s-shell nucleon of 112.5 MeV/c.
  const double pn2 = 0.5f * 225.0f;
  const V3 k_tot = add(pb, scale(dir_of(0.3f, 0.8f, 0.4f), pn2));
  const double epi = std::sqrt(139.0 * 139.0 + dot(pb, pb));
  const double en = std::sqrt(939.0 * 939.0 + pn2 * pn2);
  const double beta = len(k_tot) / (epi + en), gam = 1.0 / std::sqrt(1.0 - beta * beta);
  const V3 e = scale(k_tot, -1.0 / len(k_tot));
  const V3 k = boost(pb, 139, e, gam);
  const double q2 = -200.0 * 200.0 * std::log(0.3f);
  const double s = std::sqrt(0.25 * q2 / dot(k, k));
  const double theta = 2.0 * std::asin(s);
  const V3 kout = about(std::cos(theta), 6.283185 * 0.2f, k);
  const V3 pout = boost(boost(kout, 139, scale(e, -1), gam), 139, d1, g1);

  std::vector<float> script = {0.5f, 0.5f, 1e-6f, 0.7f, 0.8f, 0.5f,  // nucleon 1
                               0.7f, h1,                             // proton; flies on
                               0.3f, h2,                             // neutron; forward
                               0.1f, 0.5f, 1e-6f, 0.3f, 0.8f, 0.4f,  // pair nucleon
                               0.3f, 0.2f,                           // transfer, azimuth
                               0.5f, 0.5f, 1e-6f, 0.5f, 0.5f, 0.9f}; // next nucleon
  script.resize(script.size() + 600, 0.01f);                         // flies out
  RluScript g(script);
  const float x[3] = {x0f, 0, 0}, pin[3] = {900, 0, 0};
  const Traced t = trace(211, x, pin);
  ASSERT_EQ(t.stop, -1);
  EXPECT_EQ(t.kfi, 211);
  EXPECT_EQ(t.nabs, -1);
  EXPECT_EQ(t.nzig, 1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(t.pout[i], pout[i], 0.05) << i;
  // The scattering is by 2 arcsin(q / 2k) in the pair frame.
  EXPECT_NEAR(std::acos(dot(kout, k) / dot(k, k)), theta, 1e-9);
}

// A pi- of 900 MeV/c meets two productions on protons: the first yields no
// final state (seven bodies do not fit) and the pion goes on uncounted with
// a new nucleon; the second replaces it by hadrons whose momenta and
// energies, in the nucleus frame, add up to the pion's plus the nucleon's.
TEST(PionCascadeHigh, ScriptedProductionFailsThenConserves) {
  set_oxygen();
  rm48in(4242, 0, 0);
  piinth = SecondaryBuffer{};
  piinth.iparsec = 6;
  const double dxxy = static_cast<float>(eftarget.rmax / 100.0f);
  const V3 p0 = {900, 0, 0};
  const double pn1 = 0.5f * 275.0f, pn2 = 0.3f * 275.0f;
  const V3 d1 = dir_of(0.7f, 0.8f, 0.5f), d2 = dir_of(0.2f, 0.5f, 0.6f);
  const double g1 = std::sqrt(939.0 * 939.0 + pn1 * pn1) / 939.0;
  const double g2 = std::sqrt(939.0 * 939.0 + pn2 * pn2) / 939.0;
  const HighProb s1 = high_prob(len(boost(p0, 139, scale(d1, -1), g1)), 1 - dxxy, dxxy, -1, 1);
  const HighProb s2 = high_prob(len(boost(p0, 139, scale(d2, -1), g2)), 1 - 2 * dxxy, dxxy, -1, 1);
  ASSERT_GT(s1.pinel, 1e-3);

  std::vector<float> script = {0.5f,       0.5f,
                               1e-6f,      0.7f,
                               0.8f,       0.5f,                                   // nucleon 1
                               0.6f,       static_cast<float>(1 - 0.5 * s1.pinel), // production
                               0.9999999f, 0.9999999f,
                               0.9999999f, // 7 bodies x 3
                               0.5f,       0.3f,
                               1e-6f,      0.2f,
                               0.5f,       0.6f, // nucleon 2
                               0.8f,       static_cast<float>(1 - 0.5 * s2.pinel)};
  script.resize(script.size() + 30000, 0.5f); // phase space, charges n, pi0
  RluScript g(script);
  const float x[3] = {-1, 0, 0}, pin[3] = {900, 0, 0};
  const Traced t = trace(-211, x, pin);
  ASSERT_EQ(t.stop, -1);
  EXPECT_EQ(t.kfi, 100000);
  EXPECT_EQ(t.nabs, 0);
  EXPECT_EQ(t.nzig, 0);
  ASSERT_GE(piinth.nsec, 2);
  ASSERT_LE(piinth.nsec, 7);
  V3 sum = {0, 0, 0};
  double esum = 0.0;
  for (int k = 0; k < piinth.nsec; ++k) {
    EXPECT_EQ(piinth.ipsec[k], k == 0 ? 2112 : 111);
    EXPECT_EQ(piinth.iorgsec[k], 6);
    EXPECT_NEAR(piinth.possec[k][0], -1 + 2 * dxxy, 1e-5);
    const V3 q = {piinth.psec[k][0], piinth.psec[k][1], piinth.psec[k][2]};
    sum = add(sum, q);
    esum += std::sqrt(dot(q, q) + (k == 0 ? 939.0 * 939.0 : 139.0 * 139.0));
  }
  const V3 want = add(p0, scale(d2, pn2));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(sum[i], want[i], 0.05) << i;
  EXPECT_NEAR(esum, std::sqrt(900.0 * 900.0 + 139.0 * 139.0) + g2 * 939.0, 0.05);
  piinth.nsec = 0;
}

// ---- Low-momentum decision windows ------------------------------------------------

// A pion of 30 MeV/c next to the centre: both probabilities non-zero,
// absorption the larger.  A draw just past escape absorbs; a draw at the
// top goes to the quasi-elastic step, where every final state is blocked:
// one draw, the message, counted as a scattering, and the pion flies out
// unchanged.
TEST(PionCascadeLow, AbsorptionWindowComesBeforeQuasiElastic) {
  set_oxygen();
  const double dxxy = static_cast<float>(eftarget.rmax / 100.0f);
  const double pqe = table_at(kQe, kQeP, 30, dxxy) * dxxy;
  const double pabs = table_at(kAb, kAbP, 30, dxxy) * dxxy;
  ASSERT_GT(pqe, 1e-3);
  ASSERT_GT(pabs, 2 * pqe);
  const double pesc = 1 - pqe - pabs;
  const std::vector<float> seg = {0.5f, 0.5f, 1e-6f, 0.6f, 0.5f, 0.5f};
  const float x[3] = {0, 0, 0}, p[3] = {30, 0, 0};
  {
    std::vector<float> s = seg;
    s.push_back(static_cast<float>(pesc + 0.5 * pqe));
    RluScript g(s);
    const Traced t = trace(211, x, p);
    EXPECT_EQ(t.stop, -1);
    EXPECT_EQ(t.kfi, 100000);
    EXPECT_EQ(t.nzig, 0);
    EXPECT_EQ(rlu_count(), 7u);
  }
  {
    std::vector<float> s = seg;
    s.push_back(static_cast<float>(1 - 0.5 * pqe));
    s.push_back(0.5f); // mode: none possible
    s.insert(s.end(), seg.begin(), seg.end());
    s.resize(s.size() + 100, 0.001f);
    RluScript g(s);
    const Traced t = trace(211, x, p);
    EXPECT_EQ(t.stop, -1);
    EXPECT_EQ(t.kfi, 211);
    EXPECT_EQ(t.nzig, 1);
    EXPECT_EQ(std::memcmp(t.pout, p, sizeof p), 0);
    EXPECT_EQ(rlu_count(), 7u + 1u + 6u + 99u);
  }
}

// ---- Quasi-elastic scattering angle -----------------------------------------------

struct Pair {
  V3 gk, ev, sk;
  double gam;
};
Pair pair_of(const V3& ppi, const V3& pnuc) {
  Pair q;
  q.gk = add(ppi, pnuc);
  const double e =
      std::sqrt(139.0 * 139.0 + dot(ppi, ppi)) + std::sqrt(939.0 * 939.0 + dot(pnuc, pnuc));
  const double beta = len(q.gk) / e;
  q.gam = 1.0 / std::sqrt(1.0 - beta * beta);
  q.ev = scale(q.gk, -1.0 / len(q.gk));
  q.sk = boost(pnuc, 939, q.ev, q.gam);
  return q;
}

// The pion's pair-frame cosine to its incoming direction from NSAMPLE
// scatterings, in ten bins over [-1, 1] (edges on the map's nodes), and
// the expected shape: the squared amplitude summed over the bin's
// directions where the final nucleon, back in the local frame, lies
// outside the Fermi sphere at RADIUS.  OPEN: no direction of the bin is
// blocked; CLOSED: every one is.
struct AngleRun {
  std::vector<double> n, h;
  std::vector<bool> open, closed;
};
AngleRun sample_angles(int mode, const V3& ppi, const V3& pnuc, float radius, int nsample) {
  constexpr int kBins = 10;
  const Pair q = pair_of(ppi, pnuc);
  const float ppif[3] = {float(ppi[0]), float(ppi[1]), float(ppi[2])};
  const float pnf[3] = {float(pnuc[0]), float(pnuc[1]), float(pnuc[2])};
  const float skf[3] = {float(q.sk[0]), float(q.sk[1]), float(q.sk[2])};
  const float gkf[3] = {float(q.gk[0]), float(q.gk[1]), float(q.gk[2])};
  const double pf = pf_oxygen(radius);
  AngleRun a;
  a.n.assign(kBins, 0.0);
  a.h.assign(kBins, 0.0);
  a.open.assign(kBins, true);
  a.closed.assign(kBins, true);
  efcalamp(skf, gkf, ppif, radius);
  constexpr int kSub = 40, kPhi = 24;
  for (int b = 0; b < kBins; ++b) {
    for (int i = 0; i < kSub; ++i) {
      const double c = -1.0 + 0.2 * b + 0.2 * (i + 0.5) / kSub;
      for (int j = 0; j < kPhi; ++j) {
        const V3 skd = about(c, 2 * M_PI * (j + 0.5) / kPhi, q.sk);
        const bool blocked = len(boost(skd, 939, scale(q.ev, -1), q.gam)) < pf;
        a.open[b] = a.open[b] && !blocked;
        a.closed[b] = a.closed[b] && blocked;
        if (blocked) continue;
        const float skdf[3] = {float(skd[0]), float(skd[1]), float(skd[2])};
        a.h[b] += effsquar(mode, skf, skdf);
      }
    }
  }
  const V3 in = scale(q.sk, -1.0 / len(q.sk));
  for (int s = 0; s < nsample; ++s) {
    int ipf = 0;
    float ps[3];
    efscatt(0, ppif, pnf, mode, ipf, ps, radius);
    const V3 cm = boost({ps[0], ps[1], ps[2]}, 139, q.ev, q.gam);
    const double c = dot(cm, in) / len(cm);
    a.n[std::min(kBins - 1, static_cast<int>((c + 1.0) / 0.2))] += 1.0;
  }
  return a;
}

#ifdef __SANITIZE_ADDRESS__
constexpr int kAngles = 6000;
#else
constexpr int kAngles = 30000;
#endif

// Far out (Fermi momentum ~18 MeV/c) the map holds the plain squared
// amplitude: pi- p charge exchange at 200 MeV/c, strongly backward.
TEST(PionQuasiElasticAngle, FollowsTheSquaredAmplitude) {
  set_oxygen();
  rluxgo(3, 2718, 0, 0);
  const AngleRun a = sample_angles(10, {200, 0, 0}, {60, 80, 0}, 6.0f, kAngles);
  double fwd = 0, bwd = 0;
  for (int b = 0; b < 10; ++b) (b < 5 ? bwd : fwd) += a.h[b];
  ASSERT_GT(std::fabs(fwd - bwd) / (fwd + bwd), 0.2) << "too symmetric to tell the sign";
  int ndf = 0;
  const double chi2 = chi2_counts_vs_shape(a.n, a.h, std::vector<double>(10, 0.0), ndf);
  EXPECT_EQ(ndf, 9);
  EXPECT_LT(chi2, 30.0) << "ndf " << ndf;
}

// At the centre the pion on a nucleon at rest cannot scatter forward: the
// struck nucleon would stay inside the Fermi sphere.  No pion goes where
// every direction is blocked; elsewhere the angle follows the amplitude.
TEST(PionQuasiElasticAngle, PauliBlockedDirectionsAreEmpty) {
  set_oxygen();
  rluxgo(3, 3141, 0, 0);
  const AngleRun a = sample_angles(1, {250, 0, 0}, {0, 0, 0}, 0.0f, kAngles);
  std::vector<double> n, h;
  int nclosed = 0;
  for (int b = 0; b < 10; ++b) {
    if (a.closed[b]) {
      ++nclosed;
      EXPECT_EQ(a.n[b], 0.0) << "bin " << b;
    }
    if (a.open[b]) n.push_back(a.n[b]), h.push_back(a.h[b]);
  }
  ASSERT_GE(nclosed, 3);
  ASSERT_GE(n.size(), 4u);
  int ndf = 0;
  const double chi2 = chi2_counts_vs_shape(n, h, std::vector<double>(n.size(), 0.0), ndf);
  EXPECT_LT(chi2, 3.0 * ndf + 10.0) << "ndf " << ndf;
}

// ---- Tables cell by cell ----------------------------------------------------------

TEST(PionTables, EveryAbsorptionAndQuasiElasticCell) {
  set_oxygen();
  for (int r = 0; r < 8; ++r) {
    // At each tabulated momentum (425 MeV/c just below, in the table's
    // branch), read back through the momentum the kinetic energy gives.
    for (int k = 0; k < 13; ++k) {
      const float t = kinetic(kAbP[k]);
      const double want = table_at(kAb, kAbP, momentum(t), r);
      EXPECT_NEAR(want, kAb[r][k], 1e-5 * kAb[r][k]);
      EXPECT_NEAR(efabpath(t, float(r)), want, 2e-5 * want + 1e-13)
          << "absorption r " << r << " p " << kAbP[k];
    }
    EXPECT_EQ(efabpath(kinetic(480), float(r)), 0.0f);
    for (int k = 0; k < 12; ++k) {
      const float t = kinetic(k == 11 ? 424.999 : kQeP[k]);
      const double want = table_at(kQe, kQeP, momentum(t), r);
      EXPECT_NEAR(want, kQe[r][k], 1e-4 * kQe[r][k]);
      EXPECT_NEAR(efqepath(t, float(r)), want, 2e-5 * want + 1e-13)
          << "quasi-elastic r " << r << " p " << kQeP[k];
    }
  }
}

// Above 425 MeV/c at the centre: the scale table times 0.66.
TEST(PionTables, EveryScaleCellFrom425To850) {
  set_oxygen();
  for (int i = 0; i < 18; ++i) {
    const double p = i == 0 ? 425.01 : (i == 17 ? 849.99 : 425.0 + 25.0 * i);
    const float t = kinetic(p);
    const double pp = momentum(t);
    const int j = std::min(static_cast<int>((pp - 425.0) / 25.0), 16);
    const double f = (pp - 425.0 - 25.0 * j) / 25.0;
    const double want = (kOpath[j] + f * (kOpath[j + 1] - kOpath[j])) * 0.66;
    EXPECT_NEAR(efqepath(t, 0.0f), want, 1e-4 * want) << "p " << p;
  }
}

// At every tabulated momentum: half the total, and the elastic fraction of
// the pi- p class (pi- p, pi+ n, pi0) and of the pi+ p class (pi+ p, pi- n).
TEST(PionTables, EveryPionNucleonCrossSectionCell) {
  for (const auto& row : kPiN) {
    const float p = static_cast<float>(row[0]);
    float st = 0, rs = 0;
    int ie = 1;
    efpncrsh(p, -1, 1, st, rs, ie);
    ASSERT_EQ(ie, 0);
    EXPECT_NEAR(st, 0.5 * row[1], 1e-6 * row[1]) << p;
    EXPECT_NEAR(rs, row[5] / row[3], 1e-6) << "pi- p at " << p;
    efpncrsh(p, 0, 0, st, rs, ie);
    EXPECT_NEAR(rs, row[5] / row[3], 1e-6) << "pi0 n at " << p;
    efpncrsh(p, 1, 1, st, rs, ie);
    EXPECT_NEAR(rs, row[4] / row[2], 1e-6) << "pi+ p at " << p;
    efpncrsh(p, -1, 0, st, rs, ie);
    EXPECT_NEAR(rs, row[4] / row[2], 1e-6) << "pi- n at " << p;
  }
}

// ---- Eta ---------------------------------------------------------------------------

// An eta of 600 MeV/c from the centre excites a resonance on a nucleon of
// 137.5 MeV/c moving with it; the first eta N decay leaves the nucleon at
// 182 MeV/c (blocked below 260), the second at 720 MeV/c.  The eta goes on
// along its entry line and leaves with the momentum of that second decay.
TEST(EtaTransport, ScriptedScatteringAndPauliRedecay) {
  set_oxygen();
  const double pn = 0.5f * 275.0f, pe = 600.0;
  const double e = std::sqrt(pn * pn + 940.0 * 940.0) + std::sqrt(pe * pe + 550.0 * 550.0);
  const double ktot = pn + pe, w = std::sqrt(e * e - ktot * ktot);
  const double q = std::sqrt((w * w - 1489.0 * 1489.0) * (w * w - 389.0 * 389.0) / (4 * w * w));
  const double gam = std::sqrt(w * w + ktot * ktot) / w;
  const V3 ez = {0, 0, 1};
  const V3 n1 = dir_of(0.5f, 0.5f, 1e-7f), n2 = dir_of(0.9f, 0.5f, 0.8f);
  ASSERT_LT(len(boost(scale(n1, q), 940, ez, gam)), 240.0);
  ASSERT_GT(len(boost(scale(n2, q), 940, ez, gam)), 300.0);
  const V3 p1 = boost(scale(n2, -q), 550, ez, gam);

  std::vector<float> s = {0.5f,  0.5f,  1e-6f, 0.5f,  0.5f, 0.9f, // nucleon along +z
                          1e-6f, 1e-6f,                           // flux, interaction
                          0.1f,  0.5f,  0.5f,  1e-7f,             // eta N, blocked
                          0.1f,  0.9f,  0.5f,  0.8f};             // eta N, free
  const std::vector<float> pass = {0.5f, 0.5f, 1e-6f, 0.5f, 0.5f, 0.9f, 1e-6f, 0.9999999f};
  for (int i = 0; i < 42; ++i) s.insert(s.end(), pass.begin(), pass.end());
  RluScript g(s);
  const float x[3] = {0, 0, 0}, pin[3] = {0, 0, 600};
  int nint = 0, npi = -1, kf1 = 0, kf2 = -1;
  float po1[3], po2[3];
  int stop = 0;
  const std::string out =
      capture_stdout([&] { eftrceta(x, pin, nint, npi, po1, po2, kf1, kf2); }, &stop);
  ASSERT_EQ(stop, -1);
  EXPECT_EQ(out, " PAULI BLOCKING\n");
  EXPECT_EQ(rlu_count(), s.size());
  EXPECT_EQ(nint, 1);
  EXPECT_EQ(npi, 0);
  EXPECT_EQ(kf1, 221);
  EXPECT_EQ(kf2, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(po1[i], p1[i], 0.02) << i;
}

// ---- Omega -------------------------------------------------------------------------

// Outcome probabilities of one omega step of 300 MeV/c at radius R:
// cumulative sums of the six channels (cross sections at 300 MeV/c as
// given) and the decay.
std::array<double, 7> omega_cum(double r, double step) {
  const double sig[6] = {7.356, 20.41, 0.1, 1.286, 13.59, 1.0};
  const double rho = 0.15 * rho_oxygen(r);
  std::array<double, 7> c{};
  double sum = 0;
  for (int i = 0; i < 6; ++i) c[i] = sum += sig[i] * rho * 0.1 * step;
  c[6] = sum + step * 782.0 / (300.0 * 23.4);
  return c;
}

// An omega of 300 MeV/c along +z from the centre: one step without
// interaction, an elastic scattering at the second step, decay at the third
// into pi+ pi- pi0.  Steps are RMAX/1000.  When the recoil nucleon is
// above the Fermi momentum the omega turns to the scattered direction;
// when it is inside (196 MeV/c), the scattering is blocked.
TEST(OmegaTransport, ScriptedElasticScatteringPauliAndDecay) {
  set_oxygen();
  const double step = static_cast<float>(eftarget.rmax / 1000.0f);
  struct Case {
    std::vector<float> nucleon_and_dir;
    V3 p_after, pos;
  } cases[] = {
      // nucleon +z, omega turned to +x: recoil (-300, 0, 437.5), free
      {{0.5f, 0.5f, 1e-6f, 0.5f, 0.5f, 0.9f, 0.9f, 0.5f, 0.5f}, {300, 0, 0}, {step, 0, 2 * step}},
      // nucleon -z, omega to (0.6, 0, 0.8): recoil (-180, 0, -77.5), blocked
      {{0.5f, 0.5f, 1e-6f, 0.5f, 0.5f, 0.1f, 0.8f, 0.5f, 0.9f}, {0, 0, 300}, {0, 0, 3 * step}}};
  ASSERT_GT(pf_oxygen(2 * step), 230.0);
  for (const Case& c : cases) {
    const auto w2 = omega_cum(2 * step, step);
    const auto w3 = omega_cum(len(c.pos), step);
    std::vector<float> s = {0.9999f, static_cast<float>(w2[3] + 0.5 * (w2[4] - w2[3]))};
    s.insert(s.end(), c.nucleon_and_dir.begin(), c.nucleon_and_dir.end());
    s.push_back(static_cast<float>(w3[5] + 0.5 * (w3[6] - w3[5]))); // decay
    s.push_back(0.5f);                                              // pi+ pi- pi0
    s.resize(s.size() + 50, 1e-7f);                                 // phase space
    rm48in(77, 0, 0);
    RluScript g(s);
    omegaout = SecondaryBuffer{};
    omegaout.iparsec = 9;
    const float x[3] = {0, 0, 0}, p[3] = {0, 0, 300};
    int nflag = 0, stop = 0;
    capture_stdout([&] { eftrcomega(x, p, 223, nflag); }, &stop);
    ASSERT_EQ(stop, -1);
    EXPECT_EQ(nflag, 1);
    ASSERT_EQ(omegaout.nsec, 3);
    const int codes[3] = {211, -211, 111};
    V3 sum = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(omegaout.ipsec[k], codes[k]);
      EXPECT_EQ(omegaout.iorgsec[k], 9);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(omegaout.possec[k][i], c.pos[i], 1e-6) << i;
        sum[i] += omegaout.psec[k][i];
      }
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(sum[i], c.p_after[i], 0.05) << i;
  }
  omegaout = SecondaryBuffer{};
}

// Decay modes at the edges of their windows: in the transport 0.89 and
// 0.98; in free decay 0.888/0.994 and 0.973/0.994.
TEST(OmegaTransport, DecayTablesAtTheirEdges) {
  set_oxygen();
  struct {
    float r;
    int itype, nump, ids[3];
  } in_flight[] = {{0.8899f, 11, 3, {211, -211, 111}},
                   {0.8901f, 12, 2, {111, 22, 0}},
                   {0.9799f, 12, 2, {111, 22, 0}},
                   {0.9801f, 13, 2, {211, -211, 0}}};
  for (const auto& c : in_flight) {
    std::vector<float> s = {c.r};
    s.resize(60, 1e-7f);
    RluScript g(s);
    int it = 7, nump = 0, fpid[3];
    float pf[3][3], pn[3];
    const float p[3] = {0, 100, 200};
    efkinom(it, p, pf, fpid, pn, nump);
    EXPECT_EQ(it, c.itype) << c.r;
    ASSERT_EQ(nump, c.nump) << c.r;
    for (int k = 0; k < nump; ++k) EXPECT_EQ(fpid[k], c.ids[k]) << c.r;
  }
  struct {
    float r;
    int n, ids[3];
  } free_decay[] = {{0.8933f, 3, {211, -211, 111}},
                    {0.8935f, 2, {111, 22, 0}},
                    {0.9788f, 2, {111, 22, 0}},
                    {0.9790f, 2, {211, -211, 0}}};
  for (const auto& c : free_decay) {
    std::vector<float> s = {c.r};
    std::uint32_t x = 12345;
    for (int i = 0; i < 2000; ++i) {
      x = x * 1664525u + 1013904223u;
      s.push_back(static_cast<float>((x >> 8) + 1) / 16777218.0f);
    }
    RluScript g(s);
    int n = 0, ids[3] = {0, 0, 0};
    float pd[3][3];
    const float p[3] = {0, 100, 200};
    int stop = 0;
    capture_stdout([&] { efomegadcy(p, n, ids, pd); }, &stop);
    ASSERT_EQ(stop, -1);
    ASSERT_EQ(n, c.n) << c.r;
    for (int k = 0; k < n; ++k) EXPECT_EQ(ids[k], c.ids[k]) << c.r;
  }
}

} // namespace
