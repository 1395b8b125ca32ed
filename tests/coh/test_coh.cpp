// Coherent pion production: total tables, differential cross sections
// against independent evaluations, rejection bounds, and the generator
// (record layout, draw order, kinematics, |t| distribution).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/coh/coh.h"
#include "core/base/mass.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/ranlux.h"
#include "tests/support/support.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int kRsEvents = 1500;
constexpr int kKartEvents = 40;
#else
constexpr int kRsEvents = 10000;
constexpr int kKartEvents = 400;
#endif

constexpr double kM = 0.939566;
constexpr double kHbarc = 0.1973269804; // GeV fm

void set_oxygen() { vesktarget = {8, 8, 0, 16}; }

// ---- Tables -------------------------------------------------------------------

struct Row {
  int entry, model, table;
  const char* given; // as given, to its digits
};
// Given rows of the eight tables (zeros: below threshold); the Rein-Sehgal
// electron table also at 200, 500 and 700 GeV.  The Kartavtsev nu_mu CC row
// at 1 GeV is the documented deviation: the given 0.011965 holds energy
// transfers where the muon would need a cosine above 1 (the written largest
// W2 carries 1 - m^2/s where the two-body limit has its square); the table
// holds the integral over the region a muon reaches (data/README-coh.md).
const Row kRows[] = {
    {51, 0, 0, "0.143291"},    {101, 0, 0, "0.354041"}, {111, 0, 0, "0.534674"},
    {141, 0, 0, "0.834462"},   {191, 0, 0, "1.05296"},  {281, 0, 0, "1.43851"},
    {371, 0, 0, "1.36364"},    {291, 0, 0, "1.80129"},  {321, 0, 0, "1.28805"},
    {341, 0, 0, "2.12856"},    {51, 0, 1, "0.0941253"}, {101, 0, 1, "0.302763"},
    {111, 0, 1, "0.495669"},   {141, 0, 1, "0.805989"}, {191, 0, 1, "1.04654"},
    {281, 0, 1, "1.6485"},     {371, 0, 1, "1.82848"},  {51, 0, 2, "0"},
    {101, 0, 2, "0"},          {111, 0, 2, "0"},        {141, 0, 2, "0.0015181"},
    {191, 0, 2, "0.0450466"},  {281, 0, 2, "0.790184"}, {371, 0, 2, "1.28263"},
    {51, 0, 3, "0.0716458"},   {101, 0, 3, "0.177081"}, {111, 0, 3, "0.267337"},
    {141, 0, 3, "0.417198"},   {191, 0, 3, "0.534984"}, {281, 0, 3, "0.829062"},
    {371, 0, 3, "0.914724"},   {51, 1, 0, "0.0063197"}, {101, 1, 0, "0.0281989"},
    {111, 1, 0, "0.0971809"},  {141, 1, 0, "0.310066"}, {191, 1, 0, "0.518558"},
    {281, 1, 0, "1.30318"},    {371, 1, 0, "2.11489"},  {51, 1, 1, "0"},
    {101, 1, 1, "0.00897703"}, {111, 1, 1, "0.069732"}, {141, 1, 1, "0.271605"},
    {191, 1, 1, "0.475957"},   {281, 1, 1, "1.2574"},   {371, 1, 1, "2.07773"},
    {51, 1, 2, "0"},           {101, 1, 2, "0"},        {111, 1, 2, "0"},
    {141, 1, 2, "0"},          {191, 1, 2, "0"},        {281, 1, 2, "0.223574"},
    {371, 1, 2, "0.93996"},    {51, 1, 3, "0.0034745"}, {101, 1, 3, "0.0151221"},
    {111, 1, 3, "0.0516216"},  {141, 1, 3, "0.164026"}, {191, 1, 3, "0.274005"},
    {281, 1, 3, "0.687767"},   {371, 1, 3, "1.11969"},
};

// Half a unit in the last digit of a decimal literal.
double half_unit(const std::string& lit) {
  const size_t dot = lit.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(lit.size() - dot - 1);
  return 0.5 * std::pow(10.0, -decimals);
}

TEST(CohTables, GivenRowsHeldToTheirDigits) {
  for (const Row& r : kRows) {
    const double given = std::stod(r.given);
    const double got = coh_table(r.model, r.table)[r.entry - 1];
    if (given == 0.0) {
      EXPECT_EQ(got, 0.0) << "model " << r.model << " table " << r.table << " entry " << r.entry;
      continue;
    }
    EXPECT_LE(std::fabs(got - given), std::min(half_unit(r.given), 5e-6 * given))
        << "model " << r.model << " table " << r.table << " entry " << r.entry << ": " << got
        << " vs " << r.given;
  }
}

TEST(CohTables, ThresholdsEnergyGridAndShape) {
  // The Kartavtsev muon and tau tables start above the energy where the
  // generator's region opens (0.651 and 23.13 GeV).
  const int first[2][4] = {{27, 34, 112, 17}, {18, 67, 205, 18}};
  for (int m = 0; m < 2; ++m) {
    for (int t = 0; t < 4; ++t) {
      const float* tab = coh_table(m, t);
      for (int k = 1; k < first[m][t]; ++k) ASSERT_EQ(tab[k - 1], 0.0f) << m << t << k;
      EXPECT_GT(tab[first[m][t] - 1], 0.0f) << m << t;
      for (int k = first[m][t]; k <= kCohTableSize; ++k) {
        ASSERT_TRUE(std::isfinite(tab[k - 1]) && tab[k - 1] > 0.0f) << m << t << k;
        // Both models rise with energy, to the precision of the integration
        // (0.3%) and of the single-precision smallest Q2 of the Kartavtsev
        // electron limit (below 1%).  The Rein-Sehgal electron table follows
        // its given rows above 200 GeV, which fall to 500 GeV, rise to 700
        // and fall to 1000 GeV: there it stays within those given values (to
        // 1%: between them the rising integral times the monotone correction
        // may pass the given value slightly).
        if (m == 0 && t == 0 && k > 291) {
          ASSERT_GE(tab[k - 1], 0.99f * 1.28805f) << k;
          ASSERT_LE(tab[k - 1], 1.01f * 2.12856f) << k;
        } else if (k > first[m][t]) {
          ASSERT_GE(tab[k - 1], tab[k - 2] * 0.99f) << m << t << k;
        }
      }
    }
  }
  EXPECT_EQ(coh_table(2, 0), nullptr);
  EXPECT_FLOAT_EQ(coh_table_energy(1), 0.0f);
  EXPECT_FLOAT_EQ(coh_table_energy(51), 0.5f);
  EXPECT_FLOAT_EQ(coh_table_energy(111), 2.0f);
  EXPECT_FLOAT_EQ(coh_table_energy(191), 10.0f);
  EXPECT_FLOAT_EQ(coh_table_energy(281), 100.0f);
  EXPECT_FLOAT_EQ(coh_table_energy(371), 1000.0f);
}

// Smoothness of every entry: the relative miss of an entry from the cubic in
// ln E through its two neighbours on each side (the last entry but one:
// three below, one above).  The first entries above each threshold bend too
// sharply for a cubic and are left out (FIRST: first non-zero entry, SKIP:
// entries left out from it).  The tolerance is 0.6 %, 0.75 % for the
// Kartavtsev electron table above 100 GeV, which carries the single-precision
// noise of its smallest-Q2 limit.
struct Smooth {
  int first, skip;
};
constexpr Smooth kSmooth[2][4] = {{{27, 2}, {34, 2}, {112, 6}, {17, 2}},
                                  {{18, 7}, {67, 2}, {205, 2}, {18, 2}}};

double cubic_miss(const std::vector<double>& tab, int k) {
  const int i = k - 1;
  int nb[4] = {i - 2, i - 1, i + 1, i + 2};
  if (k == kCohTableSize - 1) nb[0] = i - 3, nb[1] = i - 2, nb[2] = i - 1, nb[3] = i + 1;
  const double x = std::log(static_cast<double>(coh_table_energy(k)));
  double xs[4];
  for (int a = 0; a < 4; ++a) xs[a] = std::log(static_cast<double>(coh_table_energy(nb[a] + 1)));
  double p = 0.0;
  for (int a = 0; a < 4; ++a) {
    double w = 1.0;
    for (int b = 0; b < 4; ++b)
      if (b != a) w *= (x - xs[b]) / (xs[a] - xs[b]);
    p += w * tab[nb[a]];
  }
  return p / tab[i] - 1.0;
}

// Largest |miss| / tolerance over the checked entries LO..HI (1-based) of
// table T of model M.
double worst_miss(int m, int t, const std::vector<double>& tab, int lo, int hi) {
  const int from = std::max(lo, kSmooth[m][t].first + kSmooth[m][t].skip);
  const int to = std::min(hi, kCohTableSize - 1);
  double worst = 0.0;
  for (int k = from; k <= to; ++k) {
    const double tol = m == 1 && t == 0 && coh_table_energy(k) > 100.0f ? 0.0075 : 0.006;
    worst = std::max(worst, std::fabs(cubic_miss(tab, k)) / tol);
  }
  return worst;
}

TEST(CohTables, EveryEntryOnACubicThroughItsNeighbours) {
  for (int m = 0; m < 2; ++m) {
    for (int t = 0; t < 4; ++t) {
      const float* f = coh_table(m, t);
      std::vector<double> tab(f, f + kCohTableSize);
      const int from = kSmooth[m][t].first + kSmooth[m][t].skip;
      for (int k = from; k < kCohTableSize; ++k) {
        const double tol = m == 1 && t == 0 && coh_table_energy(k) > 100.0f ? 0.0075 : 0.006;
        EXPECT_LE(std::fabs(cubic_miss(tab, k)), tol)
            << "model " << m << " table " << t << " entry " << k << " (E "
            << coh_table_energy(k) << " GeV): " << tab[k - 1];
      }
      // The check sees a change of 1.5 % of any one checked entry.
      for (int k = from; k < kCohTableSize; ++k) {
        for (double f15 : {1.015, 0.985}) {
          std::vector<double> bad = tab;
          bad[k - 1] *= f15;
          EXPECT_GT(worst_miss(m, t, bad, k - 3, k + 3), 1.0)
              << "model " << m << " table " << t << " entry " << k << " x" << f15;
        }
      }
    }
  }
}

TEST(CohTotal, InterpolationSegmentsAndScaling) {
  const float* rs_mu = coh_table(0, 1);
  const float* k_e = coh_table(1, 0);
  veskcoh.necohepi = 0;
  set_oxygen();
  // Oxygen with Rein-Sehgal: the table itself.
  EXPECT_FLOAT_EQ(cohcrsne(0.5f, 14, 1), rs_mu[50]);
  EXPECT_FLOAT_EQ(cohcrsne(1.0f, 14, 1), rs_mu[100]);
  EXPECT_NEAR(cohcrsne(0.999f, 14, 1), rs_mu[99] + 0.9f * (rs_mu[100] - rs_mu[99]), 1e-5);
  EXPECT_NEAR(cohcrsne(1.05f, 14, 1), 0.5f * (rs_mu[100] + rs_mu[101]), 1e-5);
  EXPECT_NEAR(cohcrsne(15.5f, 14, 1), 0.5f * (rs_mu[195] + rs_mu[196]), 1e-5);
  EXPECT_NEAR(cohcrsne(255.0f, 14, 1), 0.5f * (rs_mu[295] + rs_mu[296]), 1e-5);
  EXPECT_FLOAT_EQ(cohcrsne(1000.0f, 14, 1), rs_mu[370]);
  EXPECT_FLOAT_EQ(cohcrsne(5000.0f, 14, 1), rs_mu[370]);
  EXPECT_EQ(cohcrsne(0.2f, 14, 1), 0.0f);
  EXPECT_EQ(cohcrsne(-1.0f, 14, 1), 0.0f);
  // Antineutrinos use the neutrino tables; NC is flavour blind.
  EXPECT_EQ(cohcrsne(3.3f, -14, 1), cohcrsne(3.3f, 14, 1));
  EXPECT_EQ(cohcrsne(3.3f, 12, 0), cohcrsne(3.3f, -16, 0));
  EXPECT_EQ(cohcrsne(3.3f, 14, 0), cohcrsne(3.3f, 14, 7));
  EXPECT_FLOAT_EQ(cohcrsne(2.0f, 12, 1), coh_table(0, 0)[110]);
  EXPECT_FLOAT_EQ(cohcrsne(2.0f, 16, 1), coh_table(0, 2)[110]);
  EXPECT_EQ(cohcrsne(2.0f, 11, 1), 0.0f); // no table for a lepton code
  // Argon scales by (40/16)^(1/3).
  vesktarget = {22, 18, 0, 40};
  EXPECT_NEAR(cohcrsne(2.0f, 14, 1) / rs_mu[110], std::cbrt(2.5), 1e-6);
  // Carbon with Kartavtsev: unscaled; COHEPI 2 selects it as 1 does.
  vesktarget = {6, 6, 0, 12};
  for (int model : {1, 2}) {
    veskcoh.necohepi = model;
    EXPECT_FLOAT_EQ(cohcrsne(2.0f, 12, 1), k_e[110]);
    EXPECT_FLOAT_EQ(cohcrsne(1000.0f, 12, 1), k_e[370]);
  }
  set_oxygen();
  EXPECT_NEAR(cohcrsne(2.0f, 12, 1) / k_e[110], std::cbrt(16.0 / 12.0), 1e-6);
  veskcoh.necohepi = 0;
}

// ---- Rein-Sehgal differential ------------------------------------------------------

// Piecewise-linear pion-nucleon curves on the published points (x = c T).
double lin(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
  size_t k = xs.size() - 2;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    if (x < xs[i + 1]) {
      k = i;
      break;
    }
  }
  return ys[k] + (x - xs[k]) * (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]);
}
double ref_sigin(double t) { // fm^2
  if (t >= 4.99) return 2.0 + 0.2 * std::sqrt(5.0 / t);
  static const std::vector<double> xs = {0,    0.72, 1.08, 1.48, 2.15, 3.58,
                                         4.62, 5.3,  6.43, 7.1,  17.8};
  static const std::vector<double> ys = {0, 3.52, 8, 2.35, 1.12, 3.58, 2.87, 3.62, 3.2, 3.35, 3.1};
  return lin(xs, ys, 3.56 * t) * 0.71258907; // curve scale to fm^2
}
double ref_sigto(double t) {
  if (t > 4.9) return 2.4 + 1.2 / std::sqrt(t);
  static const std::vector<double> xs = {0, 0.9, 2.05, 2.42, 2.85, 3.5, 4.22, 5.3, 6.98, 17.7};
  static const std::vector<double> ys = {0, 7.72, 1.85, 2.1, 1.95, 2.7, 2.2, 2.55, 2.15, 1.85};
  return lin(xs, ys, 3.5400002 * t) * 1.4184397;
}
double ref_ratio(double t, double epi, double sigtot) {
  if (t > 5.0) return 0.1;
  double fre;
  if (t < 0)
    fre = 0;
  else if (t < 0.13)
    fre = 8.461539 * t + 0.0365;
  else if (t < 0.28)
    fre = -16 * (t - 0.13) + 1.1;
  else if (t < 0.8)
    fre = 2.739726 * (t - 0.28) - 1.3;
  else if (t < 2.4)
    fre = -0.9375 * (t - 0.8);
  else
    fre = -1.6;
  fre = 0.5 * fre + 0.0365;
  // pion-nucleon CM momentum: k^2 = M^2 p_lab^2 / s
  const double m0 = 0.134973, s = kM * kM + m0 * m0 + 2 * kM * epi;
  const double k2 = kM * kM * (epi * epi - m0 * m0) / s;
  // optical theorem: Im f = k sigma / (4 pi hbar c)
  const double fim = sigtot * std::sqrt(std::fabs(k2)) / (4 * M_PI * kHbarc) + 0.0025;
  return fre / fim;
}

// Rein-Sehgal d(sigma)/dx dy dcos dphi from explicit vectors (massless
// lepton kinematics), in the generator's unit.
double ref_rein(double e, double x, double y, double z, double phi, double pim, double mlep,
                double a, bool cc) {
  if (y < pim / e || y > 1 / (x * kM / (2 * e) + 1) || x < 0 || x > 2 * e * (1 - y) / (kM * y))
    return 0;
  const double q2 = 2 * kM * e * x * y, nu = e * y;
  double corr = 1;
  if (cc) {
    const double q2min = mlep * mlep * y / (1 - y);
    if (y > 1 - mlep / e || q2 < q2min || q2 > (1 - mlep / e) * 2 * kM * e) return 0;
    const double d = pim * pim + q2;
    corr = 1 - q2min / (2 * d) + y * q2min * (q2 - q2min) / (4 * d * d);
  }
  const double e2 = e - nu, cl = 1 - q2 / (2 * e * e2), sl = std::sqrt(1 - cl * cl);
  const double q[3] = {-e2 * sl, 0, e - e2 * cl};
  const double pp = std::sqrt(nu * nu - pim * pim), sz = std::sqrt(1 - z * z);
  const double p[3] = {pp * sz * std::cos(phi), pp * sz * std::sin(phi), pp * z};
  double t = 0, qq = 0;
  for (int j = 0; j < 3; ++j) t += (q[j] - p[j]) * (q[j] - p[j]), qq += q[j] * q[j];
  const double b = std::pow(a, 2.0 / 3.0) / (3 * kHbarc * kHbarc); // R = 1 fm A^(1/3)
  if (-b * (t + pim * pim) - 9 * std::cbrt(a) * ref_sigin(nu - pim) / (16 * M_PI) < -20) return 0;
  const double fabs_ = std::exp(-9 * std::cbrt(a) * ref_sigin(nu - pim) / (16 * M_PI));
  const double st = ref_sigto(nu - pim), r = ref_ratio(nu - pim, nu, st);
  const double dsdt = st * st * (1 + r * r) / (16 * M_PI);
  const double c0 = 8.9719165e-8 * 8.9719165e-8 * 0.8649 / (M_PI * M_PI) / 2.2987563e-6 * 1e12;
  return c0 * a * a * pim * pim * kM * e * std::sqrt(qq) * pp * (1 - y) / ((1 + q2) * (1 + q2)) *
         std::exp(-b * t) * fabs_ * dsdt * corr;
}

TEST(CohRein, PionNucleonInputs) {
  float s;
  necrosin(0.0f, s);
  EXPECT_NEAR(s, 0.0f, 1e-6);
  necrosto(0.0f, s);
  EXPECT_NEAR(s, 0.0f, 1e-6);
  necrosin(5.0f, s);
  EXPECT_NEAR(s, 2.2f, 1e-6);
  necrosin(4.99f, s);
  EXPECT_NEAR(s, 2.0 + 0.2 * std::sqrt(5.0 / 4.99), 1e-6);
  necrosto(4.9f, s); // still the table
  EXPECT_NEAR(s, ref_sigto(4.9), 1e-5);
  EXPECT_GT(std::fabs(s - (2.4 + 1.2 / std::sqrt(4.9))), 1e-2);
  necrosto(5.0f, s);
  EXPECT_NEAR(s, 2.4 + 1.2 / std::sqrt(5.0), 1e-6);
  for (double t : {0.05, 0.2, 0.31, 0.6, 1.2, 3.0}) {
    necrosin(static_cast<float>(t), s);
    EXPECT_NEAR(s / ref_sigin(t), 1.0, 1e-5) << t;
    necrosto(static_cast<float>(t), s);
    EXPECT_NEAR(s / ref_sigto(t), 1.0, 1e-5) << t;
  }
  float r;
  negetr(5.5f, 6.0f, 123.0f, r);
  EXPECT_EQ(r, 0.1f);
  negetr(0.13f, 0.27f, 2.0f, r); // second piece: 1.1 before halving
  float k2 = 0.939566f * 0.5f * (0.27f * 0.27f - 0.134973f * 0.134973f) /
             ((0.939566f * 0.939566f + 0.134973f * 0.134973f) / (2 * 0.939566f) + 0.27f);
  EXPECT_NEAR(r, (0.5 * 1.1 + 0.0365) / (2.0 * std::sqrt(k2) / 2.4796848 + 0.0025), 1e-5);
  for (double t : {0.05, 0.2, 0.5, 1.5, 3.0}) {
    const double epi = t + 0.139568, st = ref_sigto(t);
    negetr(static_cast<float>(t), static_cast<float>(epi), static_cast<float>(st), r);
    EXPECT_NEAR(r / ref_ratio(t, epi, st), 1.0, 1e-4) << t;
  }
}

TEST(CohRein, DifferentialAgainstIndependentEvaluation) {
  struct P {
    double e, x, y, z, phi;
  };
  // At the last point the cos(phi) term of the exponent (about +12)
  // nearly cancels the rest (about -14): a bound on the exponent taking
  // that term with the wrong sign would cut the point.
  const P pts[] = {{1.0, 0.02, 0.5, 0.98, 3.0},        {1.0, 0.05, 0.3, 0.95, 2.0},
                   {0.5, 0.03, 0.55, 0.9, 3.1},        {3.0, 0.005, 0.3, 0.995, 2.5},
                   {10.0, 0.002, 0.6, 0.9999, 3.14},   {2.0, 0.01, 0.2, 0.99, 0.3},
                   {10.0, 0.0198, 0.645, 0.99827, 3.349}};
  // Charged and neutral pions alternate at one energy: nothing kept from
  // the previous point may carry the other pion's mass.
  for (const P& p : pts) {
    for (int cc : {1, 0}) {
      const double pim = cc ? 0.139568 : 0.134973;
      const double want = ref_rein(p.e, p.x, p.y, p.z, p.phi, pim, 0.105658, 16, cc);
      nework.ipne[4] = cc ? 211 : 111;
      nework.modene = cc ? 16 : 36;
      set_oxygen();
      const double got = dcohnerein(p.e, p.x, p.y, p.z, p.phi);
      ASSERT_GT(want, 0.0);
      // Single precision: the exponent's terms cancel more as E grows.
      EXPECT_NEAR(got / want, 1.0, p.e > 5 ? 1e-3 : 2e-4)
          << "E " << p.e << " x " << p.x << " cc " << cc;
      // The azimuthal dependence (sign of the cos phi term).
      const double got2 = dcohnerein(p.e, p.x, p.y, p.z, p.phi + 0.2);
      const double want2 = ref_rein(p.e, p.x, p.y, p.z, p.phi + 0.2, pim, 0.105658, 16, cc);
      EXPECT_NEAR((got2 / got) / (want2 / want), 1.0, p.e > 5 ? 1e-3 : 2e-4);
    }
  }
  // Mass-number dependence: b, |t| absorption and A^2.
  nework.ipne[4] = 211;
  nework.modene = 16;
  vesktarget = {6, 6, 0, 12};
  const double g12 = dcohnerein(1.0f, 0.02f, 0.5f, 0.98f, 3.0f);
  EXPECT_NEAR(g12 / ref_rein(1.0, 0.02, 0.5, 0.98, 3.0, 0.139568, 0.105658, 12, true), 1.0, 2e-4);
  set_oxygen();
}

TEST(CohRein, DomainAndCuts) {
  set_oxygen();
  nework.ipne[4] = 211;
  nework.modene = 16;
  const float e = 1.0f;
  EXPECT_EQ(dcohnerein(e, 0.02f, 0.1f, 0.98f, 3.0f), 0.0f); // y < m_pi/E
  EXPECT_EQ(dcohnerein(e, 0.9f, 0.6f, 0.98f, 3.0f), 0.0f);  // y > 1/(1 + Mx/2E)
  EXPECT_EQ(dcohnerein(e, -0.01f, 0.5f, 0.98f, 3.0f), 0.0f);
  // CC: y above 1 - m_mu/E gives 0 (also for an electron neutrino).
  EXPECT_EQ(dcohnerein(e, 1e-4f, 0.92f, 0.999f, 3.0f), 0.0f);
  nework.modene = 36;
  nework.ipne[4] = 111;
  EXPECT_GT(dcohnerein(e, 1e-4f, 0.92f, 0.999f, 3.0f), 0.0f);
  // A point with a large |t| (backward pion): exponent below -20.
  EXPECT_EQ(dcohnerein(e, 0.02f, 0.5f, -0.9f, 0.0f), 0.0f);
}

TEST(CohBounds, EntriesAndScaling) {
  set_oxygen();
  nework.modene = 16;
  EXPECT_FLOAT_EQ(dcohmxnerein(0.5f), 91.041f);
  EXPECT_FLOAT_EQ(dcohmxnerein(99.9f), 10457000.0f);
  EXPECT_FLOAT_EQ(dcohmxnerein(100.0f), 90738000.0f);
  EXPECT_FLOAT_EQ(dcohmxnerein(999.0f), 25976000000.0f);
  EXPECT_FLOAT_EQ(dcohmxnekart(0.5f), 292830.0f);
  EXPECT_FLOAT_EQ(dcohmxnekart(35.0f), 414370.0f);
  EXPECT_FLOAT_EQ(dcohmxnekart(999.0f), 414370.0f);
  nework.modene = -36;
  EXPECT_FLOAT_EQ(dcohmxnekart(0.5f), 304700.0f);
  EXPECT_FLOAT_EQ(dcohmxnekart(99.5f), 378950.0f);
  EXPECT_FLOAT_EQ(dcohmxnekart(999.0f), 379550.0f);
  std::string out = capture_stdout([] { EXPECT_FLOAT_EQ(dcohmxnerein(1000.0f), 25976000000.0f); });
  EXPECT_NE(out.find("E is OUT OF RANGE...(E="), std::string::npos) << out;
  EXPECT_NE(out.find("(Approx by E=1000.)"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
  vesktarget = {6, 6, 0, 12};
  EXPECT_NEAR(dcohmxnerein(2.5f) / 502.38, std::cbrt(0.75), 1e-6);
  EXPECT_NEAR(dcohmxnekart(2.5f) / 352950.0, std::cbrt(0.75), 1e-6);
  set_oxygen();
}

// Cosine of the pion about the neutrino that brings it closest to q at
// (X, Y) (azimuth pi from the lepton), in double.
double best_cosine(double e, double x, double y, double pimass) {
  const double ax = kM * x / e, pe = pimass / e, y2 = y * y - pe * pe;
  const double alpha = y * (ax + 1.0) * std::sqrt(y2);
  const double d = std::fabs((1.0 - (0.5 * ax + 1.0) * y) * y2 * 2.0 * ax * y);
  return alpha / std::sqrt(alpha * alpha + d);
}

// The differential at (X, Y) at the best pion direction and the floats
// about it.
float at_best_direction(float e, float x, float y, float pimass, float mlep, float atomn, bool cc) {
  const float z0 = static_cast<float>(best_cosine(e, x, y, pimass));
  float v = 0.0f;
  for (float z : {std::nextafter(z0, -2.0f), z0, std::nextafter(z0, 2.0f)})
    if (z <= 1.0f)
      v = std::max(v, dcohnerein_point(e, x, y, z, 3.1415927f, pimass, mlep, atomn, cc));
  return v;
}

struct ScanCase {
  float e;
  int a;
  bool cc;
};

// Largest AT(x, y) by a pattern search from (X, Y): steps in log x and y,
// halved when no step improves, down to a few floats of y.
template <class At>
float climb(const At& at, float x, float y) {
  float best = at(x, y);
  double sx = 0.05, sy = 0.004;
  while (sy > 1e-8) {
    bool moved = false;
    for (int d = 0; d < 4; ++d) {
      const float xn = d < 2 ? static_cast<float>(x * std::exp(d == 0 ? sx : -sx)) : x;
      const float yn = d >= 2 ? static_cast<float>(y + (d == 2 ? sy : -sy)) : y;
      const float v = at(xn, yn);
      if (v > best) best = v, x = xn, y = yn, moved = true;
    }
    if (!moved) sx *= 0.5, sy *= 0.5;
  }
  return best;
}

TEST(CohBounds, ScannedBoundAboveEveryValueAndTight) {
  // Largest value from a denser grid of its own (x log-spaced from 1e-10,
  // y linear), at the best pion direction and the floats about it, from
  // random points in all four variables about the best point found, and a
  // local search from there.
  // 3.25, 7.64 and 8.72 GeV: the largest value lies in a band of y only
  // 0.01 to 0.03 wide, at a step of the pion-nucleon inputs.
  const ScanCase cases[] = {{3.25f, 16, true},   {7.64f, 16, true},   {8.72f, 16, true},
                            {9.99f, 56, false},  {50.01f, 16, true},  {100.0f, 16, false},
                            {200.0f, 12, true},  {500.0f, 56, true},  {1000.0f, 16, false},
                            {2500.0f, 16, true}};
  std::mt19937_64 gen(99);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (const ScanCase& c : cases) {
    float pimass, mlep;
    mcmassgv(c.cc ? 211 : 111, pimass);
    mcmassgv(13, mlep);
    const float atomn = static_cast<float>(c.a);
    const auto f = [&](float x, float y, float z, float phi) {
      return dcohnerein_point(c.e, x, y, z, phi, pimass, mlep, atomn, c.cc);
    };
    // At the best pion direction.
    const auto at = [&](float x, float y) {
      return at_best_direction(c.e, x, y, pimass, mlep, atomn, c.cc);
    };
    const float bound = dcohmxnerein_scan(c.e, pimass, mlep, atomn, c.cc);
    float big = 0.0f, bx = 0.0f, by = 0.0f;
    const float ymin = pimass / c.e;
    constexpr int kNy = 700, kNx = 250;
    for (int i = 0; i <= kNy; ++i) {
      const float y = ymin + (1.0f - ymin) * static_cast<float>(i) / kNy;
      for (int j = 0; j <= kNx; ++j) {
        const float x = j == 0 ? 0.0f : std::pow(10.0f, -10.0f + 10.0f * j / kNx);
        const float v = at(x, y);
        if (v > big) big = v, bx = x, by = y;
      }
    }
    ASSERT_GT(big, 0.0f) << c.e;
    for (int k = 0; k < 100000; ++k) {
      const float x = bx * std::exp(0.6f * (u(gen) - 0.5f)), y = by + 0.1f * (u(gen) - 0.5f);
      const double z0 = best_cosine(c.e, x, y, pimass);
      const float z = static_cast<float>(1.0 - (1.0 - z0) * 3.0 * u(gen));
      const float phi = k % 2 ? 3.1415927f + 0.3f * (u(gen) - 0.5f) : 6.2831855f * u(gen);
      const float v = f(x, y, z, phi);
      if (v > big) big = v, bx = x, by = y;
    }
    // Then a local search from the best point at the best direction.
    big = std::max(big, climb(at, bx, by));
    // The scan finds the largest value to 0.1 %, and the margin of 1.2 is
    // kept (written out: the header's constant could be wrong).
    EXPECT_GE(bound, 1.2f * big * 0.999f) << c.e << " GeV, A " << c.a;
    EXPECT_LE(bound, 1.2f * big * 1.001f) << c.e << " GeV, A " << c.a;
    // The bound of the last inputs is kept, and is the same value.
    EXPECT_EQ(dcohmxnerein_scan(c.e, pimass, mlep, atomn, c.cc), bound);
  }
}

// Pion kinetic energies (GeV) where the pion-nucleon curves above change
// slope or step.
std::vector<double> pion_nucleon_steps() {
  std::vector<double> t = {4.99, 4.9, 0.13, 0.28, 0.8, 2.4, 5.0};
  for (double x : {0.72, 1.08, 1.48, 2.15, 3.58, 4.62, 5.3, 6.43, 7.1}) t.push_back(x / 3.56);
  for (double x : {0.9, 2.05, 2.42, 2.85, 3.5, 4.22, 5.3, 6.98}) t.push_back(x / 3.5400002);
  return t;
}

// Largest AT(x, y) over the sampled region at E: a grid (x log-spaced from
// 1e-10, y linear, plus lines a few floats either side of every step of the
// pion-nucleon curves), random points about the best point, then a local
// search.
template <class At>
float probe_max(const At& at, float e, float pimass, std::mt19937_64& gen) {
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const float ymin = pimass / e;
  std::vector<float> ys;
  constexpr int kNy = 700, kNx = 250;
  for (int i = 0; i <= kNy; ++i) ys.push_back(ymin + (1.0f - ymin) * static_cast<float>(i) / kNy);
  for (double t : pion_nucleon_steps()) {
    const float y0 = static_cast<float>((t + pimass) / e);
    if (!(y0 < 1.0f)) continue;
    float lo = y0, hi = y0;
    for (int k = 0; k < 12; ++k) lo = std::nextafter(lo, 0.0f), hi = std::nextafter(hi, 2.0f);
    ys.push_back(lo);
    ys.push_back(hi);
  }
  float big = 0.0f, bx = 0.0f, by = 0.0f;
  for (float y : ys) {
    for (int j = 0; j <= kNx; ++j) {
      const float x = j == 0 ? 0.0f : std::pow(10.0f, -10.0f + 10.0f * j / kNx);
      const float v = at(x, y);
      if (v > big) big = v, bx = x, by = y;
    }
  }
  if (!(big > 0.0f)) return big;
  for (int k = 0; k < 100000; ++k) {
    const float x = bx * std::exp(0.6f * (u(gen) - 0.5f));
    const float y = by + (k % 2 ? 0.1f : 0.002f) * (u(gen) - 0.5f);
    const float v = at(x, y);
    if (v > big) big = v, bx = x, by = y;
  }
  return std::max(big, climb(at, bx, by));
}

TEST(CohBounds, SamplerBoundKeepsTheTableWhereItHoldsAndRaisesItWhereNot) {
  // Up to 50 GeV the generator keeps the table's bound, scaled by
  // (A/16)^(1/3), wherever it lies above the largest value of the
  // differential at the energy, and takes 1.2 to 1.31 times that value
  // where not: argon and iron from below 1 GeV, and oxygen's neutral
  // current at the top of some rows (41 GeV: the table is 0.3 % below).
  struct Case {
    int a;
    bool cc;
    float e;
    bool table;
  };
  const Case cases[] = {
      {12, true, 9.99f, true},   {16, true, 2.99f, true},    {16, false, 9.99f, true},
      {16, false, 40.5f, true},  {16, false, 40.99f, false}, {40, true, 0.99f, false},
      {40, true, 1.0f, true},    {40, true, 9.99f, false},   {40, false, 3.0f, false},
      {56, false, 0.6f, false},  {56, true, 1.0f, false},    {56, true, 30.0f, false},
      {56, false, 49.99f, false}};
  std::mt19937_64 gen(31);
  for (const Case& c : cases) {
    float pimass, mlep;
    mcmassgv(c.cc ? 211 : 111, pimass);
    mcmassgv(13, mlep);
    const float atomn = static_cast<float>(c.a);
    vesktarget = {c.a - c.a / 2, c.a / 2, 0, c.a};
    const float table = dcohmxnerein(c.e);
    const float bound = dcohmxnerein_sampler(c.e, pimass, mlep, atomn, c.cc);
    const float big = probe_max(
        [&](float x, float y) { return at_best_direction(c.e, x, y, pimass, mlep, atomn, c.cc); },
        c.e, pimass, gen);
    std::printf("A %d %s %g GeV: table / max %.4f, bound / max %.4f\n", c.a, c.cc ? "CC" : "NC",
                c.e, table / big, bound / big);
    if (c.table) {
      EXPECT_EQ(bound, table) << c.a << " " << c.e;
      EXPECT_LE(big, table) << c.a << " " << c.e;
    } else {
      EXPECT_GT(big, table) << c.a << " " << c.e;
      EXPECT_GE(bound, 1.2f * big * 0.999f) << c.a << " " << c.e;
      EXPECT_LE(bound, 1.31f * big) << c.a << " " << c.e;
    }
  }
  set_oxygen();
}

TEST(CohBounds, WeightIsTheDifferentialOverTheDirectionDensity) {
  // The weight above 50 GeV times the density of the pion direction the
  // generator draws (relative to a uniform direction, 1/2 per unit
  // 1 - cos about q) is the differential, at any direction: the density is
  // C exp(-C u) / (1 - exp(-2C)), C = 2 b |q| |p|, b = A^(2/3) /
  // 0.11681389 GeV^-2, |q| and |p| of the massless-lepton relations.  And
  // the weight does not depend on the direction within the cut.
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  struct Case {
    float e;
    int a;
    bool cc;
  };
  for (const Case& c : {Case{60.0f, 16, true}, Case{200.0f, 56, false}, Case{999.0f, 12, true}}) {
    float pimass, mlep;
    mcmassgv(c.cc ? 211 : 111, pimass);
    mcmassgv(13, mlep);
    const float atomn = static_cast<float>(c.a);
    const double b = std::pow(static_cast<double>(c.a), 2.0 / 3.0) / 0.11681389;
    int checked = 0;
    for (int k = 0; k < 4000; ++k) {
      // Near the peak: Q^2 up to 0.1 GeV^2, y from 0.02 to 0.9.
      const float y = static_cast<float>(0.02 + 0.88 * u(gen));
      const float x = static_cast<float>(0.1 * u(gen) / (2.0 * kM * c.e * y));
      const double ed = c.e, nu = ed * y, q2 = 2.0 * kM * ed * x * y;
      const double qq = std::sqrt(nu * nu + q2), pp = std::sqrt(nu * nu - double(pimass) * pimass);
      const double cq = (nu + q2 / (2.0 * ed)) / qq, sq = std::sqrt(std::max(0.0, 1.0 - cq * cq));
      // A pion within a few widths of q, as a float direction.
      const double th = std::sqrt(-std::log(u(gen)) / (b * qq * pp)) * 2.0 * (u(gen) + 0.1);
      const double beta = 6.283185307179586 * u(gen);
      const double p1 = sq * std::cos(th) + cq * std::sin(th) * std::cos(beta);
      const double p2 = std::sin(th) * std::sin(beta);
      const double p3 = cq * std::cos(th) - sq * std::sin(th) * std::cos(beta);
      const float z = static_cast<float>(p3);
      const float phi = static_cast<float>(3.141592653589793 + std::atan2(p2, p1));
      const float f = dcohnerein_point(c.e, x, y, z, phi, pimass, mlep, atomn, c.cc);
      if (!(f > 0.0f)) continue;
      // 1 - cos about q of the float direction, in double.
      const double zd = z, sz = std::sqrt((1.0 - zd) * (1.0 + zd));
      const double cosqp = zd * cq - sz * sq * std::cos(static_cast<double>(phi));
      const double one_minus = 1.0 - cosqp;
      const double cc2 = 2.0 * b * qq * pp;
      const double dens = 2.0 * cc2 * std::exp(-cc2 * one_minus) / -std::expm1(-2.0 * cc2);
      const float w =
          dcohnerein_weight(c.e, x, y, static_cast<float>(one_minus), pimass, mlep, atomn, c.cc);
      ASSERT_GT(w, 0.0f) << c.e;
      EXPECT_NEAR(w * dens / f, 1.0, 2e-3) << c.e << " GeV, x " << x << " y " << y;
      EXPECT_EQ(w, dcohnerein_weight(c.e, x, y, 0.0f, pimass, mlep, atomn, c.cc));
      ++checked;
    }
    EXPECT_GT(checked, 1000) << c.e;
  }
}

TEST(CohBounds, WeightBoundAboveEveryWeightAndTight) {
  // The bound above 50 GeV against the largest weight a probe finds, at
  // the energy (the scan) and at the top of the generator's 2 % cell.
  struct Case {
    float e;
    int a;
    bool cc;
  };
  std::mt19937_64 gen(17);
  for (const Case& c : {Case{50.01f, 16, true}, Case{120.0f, 40, false}, Case{500.0f, 56, true},
                        Case{999.0f, 16, false}, Case{2000.0f, 12, true}}) {
    float pimass, mlep;
    mcmassgv(c.cc ? 211 : 111, pimass);
    mcmassgv(13, mlep);
    const float atomn = static_cast<float>(c.a);
    const float big = probe_max(
        [&](float x, float y) {
          return dcohnerein_weight(c.e, x, y, 0.0f, pimass, mlep, atomn, c.cc);
        },
        c.e, pimass, gen);
    ASSERT_GT(big, 0.0f) << c.e;
    const float scan = dcohmxnerein_weight_scan(c.e, pimass, mlep, atomn, c.cc);
    const float used = dcohmxnerein_sampler(c.e, pimass, mlep, atomn, c.cc);
    std::printf("%g GeV, A %d: scan / max %.5f, generator's bound / max %.5f\n", c.e, c.a,
                scan / big, used / big);
    EXPECT_GE(scan, 1.2f * big * 0.999f) << c.e;
    EXPECT_LE(scan, 1.2f * big * 1.001f) << c.e;
    EXPECT_GE(used, 1.2f * big * 0.999f) << c.e;
    EXPECT_LE(used, 1.2f * 1.025f * big) << c.e;
  }
}

TEST(CohGenerator, ReinSehgalTrialsAgainstTheSamplerBound) {
  // One scripted try whose acceptance draw puts f * bound just below (then
  // just above) the trial's value: accepted in the first try (6 draws), or
  // rejected and accepted in a second try that always passes (12 draws).
  // Up to 50 GeV the value is the differential at a uniform direction and
  // the bound the table's (oxygen) or the raised one (iron); above, the
  // weight of dcohnerein_weight.
  veskcoh.necohepi = 0;
  nework.modene = 16;
  float pimass, mlep;
  mcmassgv(211, pimass);
  mcmassgv(13, mlep);
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  struct Case {
    float e;
    int a;
    bool table; // the sampler keeps the table bound
  };
  for (const Case& c :
       {Case{9.99f, 16, true}, Case{49.9f, 16, true}, Case{50.0f, 16, true}, Case{9.99f, 56, false},
        Case{50.5f, 16, false}, Case{100.0f, 16, false}, Case{500.0f, 56, false}}) {
    vesktarget = c.a == 16 ? VesktargetRecord{8, 8, 0, 16} : VesktargetRecord{30, 26, 0, 56};
    const float atomn = static_cast<float>(c.a);
    const float bound = dcohmxnerein_sampler(c.e, pimass, mlep, atomn, true);
    // The table's bound where it holds; 1.2 times the largest value at the
    // top of the cell (so at least 1.2 times that at E) where not.
    if (c.table)
      EXPECT_EQ(bound, dcohmxnerein(c.e)) << c.e;
    else if (c.e > kReinScanAbove)
      EXPECT_GE(bound, dcohmxnerein_weight_scan(c.e, pimass, mlep, atomn, true)) << c.e;
    else
      EXPECT_GE(bound, dcohmxnerein_scan(c.e, pimass, mlep, atomn, true)) << c.e;
    const float x = 0.05f / c.e, ry = 0.6f;
    const float ymax = 1.0f / (1.0f + 0.939566f * x / (2.0f * c.e));
    const float y = pimass / c.e + ry * (ymax - pimass / c.e);
    float rz = static_cast<float>(0.5 * (best_cosine(c.e, x, y, pimass) + 1.0));
    float value;
    if (c.e > kReinScanAbove) {
      rz = 0.5f; // 1 - cos about q: ln 2 over the form factor's slope
      value = dcohnerein_weight(c.e, x, y, 0.0f, pimass, mlep, atomn, true);
    } else {
      value = dcohnerein_point(c.e, x, y, 2.0f * rz - 1.0f, 6.2831855f * 0.5f, pimass, mlep, atomn,
                               true);
    }
    ASSERT_GT(value, 0.0f) << c.e;
    ASSERT_LT(value, bound) << c.e;
    for (const float side : {0.999f, 1.001f}) {
      const float rf = value / bound * side;
      const float seq[12] = {x, ry, rz, 0.5f, 0.1f, rf, x, ry, rz, 0.5f, 0.1f, 1e-30f};
      rlu_script(seq, 12);
      int ierr;
      necohvct(14, c.e, 16, dir, ierr);
      EXPECT_EQ(ierr, 0);
      EXPECT_EQ(rlu_count(), side < 1.0f ? 6u : 12u) << c.e << " GeV, A " << c.a;
      rlu_script(nullptr, 0);
    }
  }
  set_oxygen();
}

// ---- Kartavtsev -------------------------------------------------------------------

TEST(CohKart, ElasticTableInterpolation) {
  // Bin 7 (T >= 0.27) first points and bin 1.
  EXPECT_NEAR(fndsigmapidt(1.0, 0.00533), 8.37126, 1e-9);
  EXPECT_NEAR(fndsigmapidt(1.0, 0.08151), 0.02834, 1e-9);
  const double b = std::log(7.65743 / 8.37126) / (0.00693 - 0.00533);
  EXPECT_NEAR(fndsigmapidt(1.0, 0.003), 8.37126 * std::exp(b * (0.003 - 0.00533)), 1e-9);
  const double b2 = std::log(0.02834 / 0.03483) / (0.08151 - 0.07268);
  EXPECT_NEAR(fndsigmapidt(1.0, 0.1), 0.03483 * std::exp(b2 * (0.1 - 0.07268)), 1e-12);
  // Between nodes: log-linear.
  const double bm = std::log(1.49471 / 3.37879) / (0.02823 - 0.01803);
  EXPECT_NEAR(fndsigmapidt(1.0, 0.02), 3.37879 * std::exp(bm * (0.02 - 0.01803)), 1e-9);
  EXPECT_NEAR(fndsigmapidt(0.2, 0.00163), 27.2957, 1e-9);            // bin 1
  EXPECT_NEAR(fndsigmapidt(0.2729, 0.00163), 27.2957, 1e-9);         // T = 0.1349: bin 1
  EXPECT_NEAR(fndsigmapidt(0.138 + 0.135, 0.00191), 24.49353, 1e-9); // bin 2
}

TEST(CohKart, LimitsAndDifferential) {
  set_oxygen();
  nework.modene = 36;
  nework.ipne[2] = 14;
  nework.ipne[4] = 111;
  EXPECT_EQ(cohkartlamda(1.0f, 2.0f, 3.0f), 1.0f + 4 + 9 - 2 * (2 + 6 + 3));
  EXPECT_EQ(cohkartq2min(300.0f, 250.0f), 0.0f);
  EXPECT_EQ(cohkartq2min(250.0f, 250.0f), 0.0f);
  EXPECT_EQ(cohkartq2min(200.0f, 250.0f), -1.0f);
  EXPECT_EQ(cohkarttmin(0.01f, 0.05f), 1000000.0f); // W below M_A + m_pi
  // tmin against its definition with the nucleus recoil: t = (q - p)^2 at
  // forward pion in the pion-nucleus CM.
  {
    const double ma = 8 * (0.938272 + 0.939566), q2 = 0.05, nu = 1.0, mpi = 0.134973;
    const double w2 = ma * ma - q2 + 2 * ma * nu, w = std::sqrt(w2);
    const double eq = (w2 - q2 - ma * ma) / (2 * w), pq = std::sqrt(eq * eq + q2);
    const double ep = (w2 + mpi * mpi - ma * ma) / (2 * w), pp = std::sqrt(ep * ep - mpi * mpi);
    const double tmin = -((eq - ep) * (eq - ep) - (pq - pp) * (pq - pp));
    // Signed: the routine returns t (negative), the generator its modulus.
    EXPECT_NEAR(-cohkarttmin(static_cast<float>(q2), static_cast<float>(nu)), tmin, 2e-6);
  }
  // Carbon composition: M_T differs from M_A in the W and Q2 limits only.
  nework.modene = 16;
  nework.ipne[2] = 13;
  nework.ipne[4] = 211;
  vesktarget = {6, 6, 0, 12};
  const float ma = 8.0f * (0.938272f + 0.939566f), mt = 6 * 0.938272f + 6 * 0.939566f;
  EXPECT_NEAR(mt, 11.267, 1e-3);
  const float s = ma * ma + 2 * ma * 2.0f;
  EXPECT_NEAR(
      cohkartwmax(0.1f, s),
      (0.25 * s * s * std::pow(1 - mt * mt / s, 2) * (1 - 0.105658 * 0.105658 / s) -
       std::pow(0.1 - 0.5 * s * (1 - mt * mt / s) + 0.5 * 0.105658 * 0.105658 * (mt * mt / s + 1),
                2)) /
          ((1 - mt * mt / s) * (0.105658 * 0.105658 + 0.1)),
      2e-2);
  set_oxygen();
  // Differential: charged and neutral current against the published form
  // G^2 nu f_pi^2 / (8 pi^2 E^2 Q2) L(Q2, nu) dsigma/dt(pi A).
  struct P {
    double e, q2, nu, t;
  };
  for (const P& p : {P{2.0, 0.02, 1.0, 0.01}, P{1.0, 0.05, 0.6, 0.004}, P{5.0, 0.15, 3.0, 0.03}}) {
    const double fpi2 = 0.092 * 0.092, ml = 0.105658, mpi = 0.139568, q32 = p.nu * p.nu + p.q2;
    const double gcc = 1.16637e-5 * 1.16637e-5 * 0.974 * 0.974; // G_F^2 cos^2(theta_C)
    const double a = (2 * p.e - p.nu) * p.q2 - ml * ml * p.nu;
    const double l00 = 2 * a * a / (p.q2 * q32) - 2 * (ml * ml + p.q2);
    const double lll = 2 * ml * ml * (ml * ml / p.q2 + 1),
                 ll0 = 2 * ml * ml * a / (std::sqrt(q32) * p.q2);
    const double r = mpi * mpi / (mpi * mpi + p.q2);
    const double lcc = r * r * lll + l00 + 2 * ll0 * r;
    const double dsdt = fndsigmapidt(p.nu, p.t) * 1e-24 * 1e40;
    const double want_cc = gcc * p.nu / (8 * M_PI * M_PI * p.e * p.e) * fpi2 / p.q2 * lcc * dsdt;
    nework.modene = 16;
    nework.ipne[2] = 13;
    nework.ipne[4] = 211;
    EXPECT_NEAR(dcohnekart(p.e, p.q2, p.nu, p.t) / want_cc, 1.0, 1e-4);
    const double lnc = 2 * std::pow((2 * p.e - p.nu) * p.q2, 2) / (p.q2 * q32) - 2 * p.q2;
    const double want_nc =
        1.16637e-5 * 1.16637e-5 * p.nu / (16 * M_PI * M_PI * p.e * p.e) * fpi2 / p.q2 * lnc * dsdt;
    nework.modene = 36;
    nework.ipne[2] = 14;
    nework.ipne[4] = 111;
    EXPECT_NEAR(dcohnekart(p.e, p.q2, p.nu, p.t) / want_nc, 1.0, 1e-4);
  }
  // Negative lepton-mass interference term: (2E - nu) Q2 < m^2 nu gives 0.
  nework.modene = 16;
  nework.ipne[2] = 13;
  EXPECT_EQ(dcohnekart(1.0f, 0.001f, 0.5f, 0.01f), 0.0f);
}

// ---- Generator: record, draw order, mended cosine ----------------------------

void expect_record(int ipar, int mode, const int codes[5]) {
  EXPECT_EQ(nework.numne, 5);
  EXPECT_EQ(nework.modene, mode);
  EXPECT_EQ(posinnuc.ibound, 0);
  const int iorg[5] = {0, 0, 1, 2, 2}, iflg[5] = {-1, -1, 0, 5, 0}, icrn[5] = {0, 0, 1, 0, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(nework.ipne[i], codes[i]) << ipar << " entry " << i + 1;
    EXPECT_EQ(nework.iorgne[i], iorg[i]);
    EXPECT_EQ(nework.iflgne[i], iflg[i]);
    EXPECT_EQ(nework.icrnne[i], icrn[i]);
  }
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(nework.pne[1][j], 0.0f);
    EXPECT_EQ(nework.pne[3][j], 0.0f);
  }
}

TEST(CohGenerator, ReinSehgalDrawOrderAndKinematics) {
  set_oxygen();
  veskcoh.necohepi = 0;
  const float e = 1.0f, dir[3] = {0.0f, 0.0f, 2.0f};
  const float am = 0.939566f, mpi0 = 0.134973f;
  const float x = 0.02f, ymin = mpi0 / e, ymax = 1.0f / (1.0f + am * x / (2 * e));
  // First try rejected (f at the bound), second accepted.
  const float seq[12] = {0.3f, 0.4f, 0.2f,   0.7f, 0.1f,  0.999999f,
                         x,    0.5f, 0.995f, 0.5f, 0.25f, 1e-6f};
  rlu_script(seq, 12);
  int ierr = -1;
  necohvct(14, e, 36, dir, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(rlu_count(), 12u);
  rlu_script(nullptr, 0);
  const int codes[5] = {14, 100069, 14, 100069, 111};
  expect_record(14, 36, codes);
  const float y = ymin + 0.5f * (ymax - ymin), z = 0.99f;
  const float e2 = (1 - y) * e, w = 1 - am * x * y / e2;
  // Neutrino along +z: lepton at azimuth pi/2, pion at 3 pi/2.
  EXPECT_NEAR(nework.pne[0][2], 1.0f, 1e-7);
  EXPECT_NEAR(nework.pne[2][0], e2 * std::sqrt(1 - w * w), 1e-6);
  EXPECT_NEAR(nework.pne[2][1], 0.0f, 1e-6);
  EXPECT_NEAR(nework.pne[2][2], e2 * w, 1e-6);
  const float p5 = std::sqrt(e * y * e * y - mpi0 * mpi0);
  EXPECT_NEAR(nework.pne[4][0], -p5 * std::sqrt(1 - z * z), 1e-6);
  EXPECT_NEAR(nework.pne[4][2], p5 * z, 1e-6);

  // Antineutrino CC along -z: codes, and the lepton's z-component is -p3 w.
  const float dirm[3] = {0.0f, 0.0f, -1.0f};
  const float seq2[6] = {x, 0.5f, 0.995f, 0.5f, 0.25f, 1e-6f};
  rlu_script(seq2, 6);
  necohvct(-14, e, -16, dirm, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(rlu_count(), 6u);
  rlu_script(nullptr, 0);
  const int codes2[5] = {-14, 100069, -13, 100069, -211};
  expect_record(-14, -16, codes2);
  const float mmu = 0.105658f, mpic = 0.139568f;
  const float yc = mpic / e + 0.5f * (ymax - mpic / e), e2c = (1 - yc) * e;
  const float p3 = std::sqrt(e2c * e2c - mmu * mmu), q2 = 2 * am * e * yc * x;
  const float wc = 1 - (mmu * mmu + q2) / (2 * e * e2c);
  EXPECT_NEAR(nework.pne[2][2], -p3 * wc, 1e-6);
}

TEST(CohGenerator, LeptonCosineIsClampedNearThreshold) {
  // E = 0.3 GeV, CC: at large x the approximate lepton cosine falls below -1;
  // the lepton must keep |p| = p3 and point backward.
  set_oxygen();
  veskcoh.necohepi = 0;
  const float e = 0.3f, am = 0.939566f, mpi = 0.139568f, mmu = 0.105658f;
  const float x = 0.41f, ymin = mpi / e, ymax = 1.0f / (1.0f + am * x / (2 * e));
  const float y = 0.6f;
  const float ry = (y - ymin) / (ymax - ymin);
  const float yy = ymin + ry * (ymax - ymin), e2 = (1 - yy) * e, q2 = 2 * am * e * yy * x;
  const float wraw = 1 - (mmu * mmu + q2) / (2 * e * e2);
  ASSERT_LT(wraw, -1.0f);
  // Pion along q (azimuth pi from the lepton) to keep |t| small.
  const double nu = e * yy, qq = std::sqrt(nu * nu + q2), ql = nu + q2 / (2.0 * e);
  const float z = static_cast<float>(ql / qq);
  const float seq[6] = {x, ry, (z + 1) / 2, 0.5f, 0.0f, 1e-30f};
  rlu_script(seq, 6);
  nework.ipne[4] = 211;
  nework.modene = 16;
  ASSERT_GT(dcohnerein(e, x, yy, 2 * ((z + 1) / 2) - 1, 6.2831855f * 0.5f), 0.0f);
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  int ierr;
  necohvct(14, e, 16, dir, ierr);
  rlu_script(nullptr, 0);
  ASSERT_EQ(ierr, 0);
  const float* pl = nework.pne[2];
  const float p3 = std::sqrt(e2 * e2 - mmu * mmu);
  EXPECT_NEAR(std::sqrt(pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2]), p3, 1e-6);
  EXPECT_NEAR(pl[2], -p3, 1e-6);
}

TEST(CohGenerator, TryLimitReturnsFailure) {
  set_oxygen();
  veskcoh.necohepi = 0;
  const float dir[3] = {1.0f, 0.0f, 0.0f};
  int ierr = 0;
  // Below the pion-plus-muon threshold no event exists: failure, no draw.
  rluxgo(3, 4711, 0, 0);
  const std::uint64_t d0 = rlu_count();
  necohvct(14, 0.2f, 16, dir, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(rlu_count(), d0);
  // Above it, every try rejected (the acceptance draw at the bound): six
  // draws a try up to the limit.
  necohvct_set_try_limit(1000);
  {
    const std::vector<float> high(6000, 0.9999999f);
    rlu_script(high.data(), static_cast<int>(high.size()));
    necohvct(14, 1.0f, 16, dir, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(rlu_count(), 6000u);
    rlu_script(nullptr, 0);
  }
  necohvct_set_try_limit(0);
  // Kartavtsev with no physical Q2 (tau below threshold): failure, no draw.
  veskcoh.necohepi = 1;
  const std::uint64_t d1 = rlu_count();
  necohvct(16, 1.0f, 16, dir, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(rlu_count(), d1);
  // Iron at 0.8 GeV, muon CC: the smallest Q2 of the formula with the
  // iron composition lies below -1 while the total is positive; events are
  // made (the generator's limits take the nucleus mass of the tables).
  vesktarget = {30, 26, 0, 56};
  nework.modene = 16;
  nework.ipne[2] = 13;
  {
    const float ma = 8 * (0.938272f + 0.939566f); // the sampler's fixed mass
    float mpi;
    mcmassgv(211, mpi);
    const float s = ma * ma + 2 * ma * 0.8f;
    ASSERT_LT(cohkartq2min(s, (ma + mpi) * (ma + mpi)), -1.0f);
  }
  ASSERT_GT(cohcrsne(0.8f, 14, 1), 0.0f);
  // The sampler runs (it drew nothing when this was taken as no solution);
  // 10^5 tries keep the test short, an event is not required.
  rluxgo(3, 4711, 0, 0);
  necohvct_set_try_limit(100000);
  const std::uint64_t d2 = rlu_count();
  capture_stdout([&] { necohvct(14, 0.8f, 16, dir, ierr); });
  EXPECT_GE(rlu_count() - d2, ierr == 0 ? 6u : 500000u);
  necohvct_set_try_limit(0);
  set_oxygen();
  // Smallest Q2 above 0.2: its message and a fatal stop.
  int st = 0;
  const std::string out = capture_stdout([&] { necohvct(16, 5.0f, 16, dir, ierr); }, &st);
  EXPECT_EQ(st, 1);
  EXPECT_NE(out.find("Starange Q2min value in Coherent-pi mode"), std::string::npos) << out;
  veskcoh.necohepi = 0;
}

TEST(CohGenerator, KartavtsevDrawOrderAndCounters) {
  set_oxygen();
  veskcoh.necohepi = 1;
  necohvct_reset_counters();
  const float e = 2.0f;
  float mpi0;
  mcmassgv(111, mpi0);
  CohKartBox b;
  ASSERT_EQ(cohkart_box(e, mpi0, 0.0f, false, b), kCohKartOpen);
  // Candidate: Q2 = 0.02, nu = 1.0, |t| = 0.005; then the pion azimuth
  // about q and the lepton azimuth.
  const double q2 = 0.02, nu = 1.0, t = 0.005;
  const float r1 = static_cast<float>((q2 - b.q2lo) / (b.q2hi - b.q2lo));
  const float r2 = static_cast<float>((nu - cohkart_numin(b, q2)) / b.h);
  const float r3 = static_cast<float>((t - b.tlo) / (b.thi - b.tlo));
  const float seq[16] = {0.3f, 0.3f, 0.3f, 0.3f, 0.3f,         // discarded: counter starts at 1
                         r1,   r2,   r3,   0.5f, 0.0f,         // reaches the |t| test: discarded
                         r1,   r2,   r3,   0.5f, 0.0f, 1e-6f}; // accepted
  rlu_script(seq, 16);
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  int ierr = -1;
  const std::string out = capture_stdout([&] { necohvct(14, e, 36, dir, ierr); });
  EXPECT_EQ(rlu_count(), 16u);
  rlu_script(nullptr, 0);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(out.rfind("Q2 ", 0), 0u) << out; // the first line
  EXPECT_NE(out.find("\n t "), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  const int codes[5] = {14, 100069, 14, 100069, 111};
  expect_record(14, 36, codes);
  // Q2, nu and |t| of the record are those of the candidate; the
  // neutrino's lepton lies at azimuth 0 (+y for a neutrino along +z).
  const float* k = nework.pne[0];
  const float* l = nework.pne[2];
  const float* p = nework.pne[4];
  double tr = 0, kl = 0, l2 = 0, p2 = 0;
  for (int j = 0; j < 3; ++j) {
    tr += std::pow(k[j] - l[j] - p[j], 2);
    kl += k[j] * l[j], l2 += l[j] * l[j], p2 += p[j] * p[j];
  }
  EXPECT_NEAR(tr, t, 2e-6);
  EXPECT_NEAR(2 * e * std::sqrt(l2) - 2 * kl, q2, 2e-6);
  EXPECT_NEAR(std::sqrt(p2 + double(mpi0) * mpi0), nu, 1e-6);
  EXPECT_NEAR(l[0], 0.0, 1e-6);
  EXPECT_GT(l[1], 0.0f);
  veskcoh.necohepi = 0;
}

// ---- Generated samples --------------------------------------------------------

// Kolmogorov distance of U from the uniform distribution.
double ks_uniform(std::vector<double> u) {
  std::sort(u.begin(), u.end());
  double d = 0;
  const double n = static_cast<double>(u.size());
  for (size_t i = 0; i < u.size(); ++i) d = std::max({d, (i + 1) / n - u[i], u[i] - i / n});
  return d;
}

// Rein-Sehgal events: given (x, y), the pion direction is drawn uniformly and
// weighted by exp(-b|t|) only, so u = CDF(|t|) of the truncated exponential
// with slope b = R^2/3 (R = 1 fm A^(1/3)) must be uniform.
void rein_sample(int ipar, int mode, float e, const float dir[3]) {
  set_oxygen();
  veskcoh.necohepi = 0;
  rluxgo(3, 20240611, 0, 0);
  const bool cc = std::abs(mode) != 36;
  const double ml = cc ? 0.105658 : 0.0, mpi = cc ? 0.139568 : 0.134973, ma = 14.8991;
  const double b = std::pow(16.0, 2.0 / 3.0) / (3 * kHbarc * kHbarc);
  std::vector<double> u;
  double dmax = 0;
  for (int n = 0; n < kRsEvents; ++n) {
    int ierr;
    necohvct(ipar, e, mode, dir, ierr);
    ASSERT_EQ(ierr, 0);
    double k[3], l[3], p[3];
    for (int j = 0; j < 3; ++j)
      k[j] = nework.pne[0][j], l[j] = nework.pne[2][j], p[j] = nework.pne[4][j];
    const double kk = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
    const double lp = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    const double pp = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const double epi = std::sqrt(pp * pp + mpi * mpi), el = std::sqrt(lp * lp + ml * ml);
    const double y = epi / kk, e2 = kk - epi;
    // No unphysical lepton momentum; energy balance up to the recoil.
    ASSERT_LE(lp, e2 * (1 + 1e-5)) << n;
    ASSERT_NEAR(el, e2, 2e-5 * kk) << n;
    double pa2 = 0;
    for (int j = 0; j < 3; ++j) pa2 += std::pow(k[j] - l[j] - p[j], 2);
    const double ta = std::sqrt(ma * ma + pa2) - ma;
    ASSERT_LT(ta, 0.01) << n;
    dmax = std::max(dmax, std::fabs(kk - el - epi - ta) - ta);
    // The formula's momentum transfer (massless-lepton relations).
    const double wl = (l[0] * k[0] + l[1] * k[1] + l[2] * k[2]) / (lp * kk);
    if (std::fabs(wl) > 1 - 1e-6) continue; // clamped cosine
    const double q2 = 2 * kk * e2 * (1 - wl) - ml * ml, nu = kk * y;
    const double qq = std::sqrt(nu * nu + q2), qlong = nu + q2 / (2 * kk);
    const double qt = std::sqrt(std::max(0.0, qq * qq - qlong * qlong));
    double khat[3], lt[3], ltn = 0;
    for (int j = 0; j < 3; ++j) khat[j] = k[j] / kk;
    for (int j = 0; j < 3; ++j) lt[j] = l[j] - wl * lp * khat[j], ltn += lt[j] * lt[j];
    ltn = std::sqrt(ltn);
    double t = 0, pl = 0;
    for (int j = 0; j < 3; ++j) pl += p[j] * khat[j];
    for (int j = 0; j < 3; ++j) {
      const double qj = qlong * khat[j] - qt * lt[j] / ltn;
      t += (qj - p[j]) * (qj - p[j]);
    }
    (void)pl;
    const double tlo = (qq - pp) * (qq - pp), thi = (qq + pp) * (qq + pp);
    u.push_back(-std::expm1(-b * (t - tlo)) / -std::expm1(-b * (thi - tlo)));
  }
  EXPECT_LT(dmax, 1e-4 * e);
  const double d = ks_uniform(u);
  // 99.9% critical value 1.95/sqrt(n); a slope off by 10% fails.
  EXPECT_LT(d, 1.95 / std::sqrt(static_cast<double>(u.size())))
      << "KS distance " << d << " n " << u.size();
}

TEST(CohSample, ReinSehgalNeutralCurrentSlope) {
  const float dir[3] = {0.3f, -0.4f, 0.866f};
  rein_sample(14, 36, 1.0f, dir);
}

TEST(CohSample, ReinSehgalChargedCurrentSlope) {
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  rein_sample(-14, -16, 1.5f, dir);
}

TEST(CohSample, KartavtsevEventsInsideTheirLimits) {
  veskcoh.necohepi = 1;
  rluxgo(3, 777, 0, 0);
  necohvct_reset_counters();
  const float e = 2.0f, dir[3] = {1.0f, 1.0f, 0.0f};
  const double ma = 8 * (0.938272 + 0.939566), mpi = 0.139568, ml = 0.105658;
  // On every target (the limits take the nucleus mass of the tables).
  const VesktargetRecord targets[4] = {
      {6, 6, 0, 12}, {8, 8, 0, 16}, {22, 18, 0, 40}, {30, 26, 0, 56}};
  for (int n = 0; n < kKartEvents; ++n) {
    vesktarget = targets[n % 4];
    int ierr;
    capture_stdout([&] { necohvct(14, e, 16, dir, ierr); });
    ASSERT_EQ(ierr, 0);
    double k[3], l[3], p[3];
    for (int j = 0; j < 3; ++j)
      k[j] = nework.pne[0][j], l[j] = nework.pne[2][j], p[j] = nework.pne[4][j];
    const double lp = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    const double pp = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const double el = std::sqrt(lp * lp + ml * ml), epi = std::sqrt(pp * pp + mpi * mpi);
    EXPECT_NEAR(el + epi, e, 1e-5);
    double t = 0, kl = 0;
    for (int j = 0; j < 3; ++j) t += std::pow(k[j] - l[j] - p[j], 2), kl += k[j] * l[j];
    const double q2 = 2 * e * el - 2 * kl - ml * ml;
    EXPECT_LE(t, 0.05);
    EXPECT_GE(t, std::fabs(cohkarttmin(static_cast<float>(q2), static_cast<float>(epi))) - 1e-4);
    EXPECT_GE(q2, 0.0);
    EXPECT_LE(q2, 0.2 + 1e-4);
    EXPECT_LT(std::sqrt(ma * ma + t) - ma, 2e-3);
    EXPECT_LE(epi, cohkart_numax(e, q2, ml) + 1e-5);
    EXPECT_GE(epi, std::max(3 * std::sqrt(q2), mpi + (mpi * mpi + q2) / (2 * ma)) - 1e-5);
  }
  set_oxygen();
  veskcoh.necohepi = 0;
}

} // namespace
