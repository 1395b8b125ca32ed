// Kartavtsev coherent events against the region and the differential
// written out in tests/coh/kart_region.h: the Q2 and nu spectra of
// generated events, energies where the region is empty (no cross section,
// no draw), the energy where it opens, the box of the trials against the
// kinematic limits derived apart, and a stop signal inside the tries.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/base/mass.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "core/coh/coh.h"
#include "deps/cern/ranlux.h"
#include "tests/coh/kart_region.h"
#include "tests/support/support.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kEvents = 400;
constexpr long kSamples = 1000000;
#else
constexpr int kEvents = 1000;
constexpr long kSamples = 2000000;
#endif
constexpr int kBins = 20;

struct Target {
  const char* name;
  int z, n;
};
constexpr Target kTargets[] = {{"C", 6, 6}, {"O", 8, 8}, {"Ar", 18, 22}, {"Fe", 26, 30}};

void set_target(const Target& t) { vesktarget = {t.n, t.z, 0, t.z + t.n}; }

// The current of a lepton code: 11, 13 charged, 0 neutral.
int mode_of(int lepton) { return lepton != 0 ? 16 : 36; }
int ipar_of(int lepton) { return lepton == 11 ? 12 : 14; }

// Q2 and nu of the events in bins of kart_region::shapes, from the record.
struct Spectra {
  std::vector<double> q2 = std::vector<double>(kBins, 0.0), nu = q2;
};

Spectra generate(float e, int lepton, int events, double q2top) {
  Spectra g;
  const float dir[3] = {0.6f, 0.0f, 0.8f};
  float ml = 0.0f, mpi;
  if (lepton != 0) mcmassgv(lepton, ml);
  mcmassgv(lepton != 0 ? 211 : 111, mpi);
  for (int done = 0; done < events;) {
    const int batch = std::min(100, events - done);
    capture_stdout([&] {
      for (int i = 0; i < batch; ++i) {
        int ierr;
        necohvct(ipar_of(lepton), e, mode_of(lepton), dir, ierr);
        ASSERT_EQ(ierr, 0);
        const float* k = nework.pne[0];
        const float* l = nework.pne[2];
        const float* p = nework.pne[4];
        double kl = 0.0, l2 = 0.0, p2 = 0.0;
        for (int j = 0; j < 3; ++j)
          kl += double(k[j]) * l[j], l2 += double(l[j]) * l[j], p2 += double(p[j]) * p[j];
        const double el = std::sqrt(l2 + double(ml) * ml);
        const double q2 = 2.0 * e * el - 2.0 * kl - double(ml) * ml;
        const double nu = std::sqrt(p2 + double(mpi) * mpi);
        g.q2[std::min(kBins - 1, std::max(0, static_cast<int>(q2 / q2top * kBins)))] += 1.0;
        g.nu[std::min(kBins - 1, std::max(0, static_cast<int>(nu / e * kBins)))] += 1.0;
      }
    });
    done += batch;
  }
  return g;
}

// The Q2 and nu spectra of forced events against the differential over
// the region.  The trials of the earlier sampler (uniform in x and in the
// pion direction) weighed the differential by Q2 / (nu^2 |q| |p_pi|); that
// weighting is rejected by the same events, to show the tolerance bites.
TEST(CohKartSample, EventsFollowTheDifferential) {
  struct Case {
    Target target;
    float e;
    int lepton;
  };
  const Case cases[] = {{kTargets[0], 1.0f, 13}, {kTargets[3], 1.0f, 0}};
  veskcoh.necohepi = 1;
  for (const Case& c : cases) {
    set_target(c.target);
    rluxgo(3, 20260301, 0, 0);
    necohvct_reset_counters();
    const kart_region::Setup s = kart_region::setup(c.e, c.lepton);
    kart_region::Shapes w(kBins);
    const kart_region::Shapes h = kart_region::shapes(s, kSamples, kBins, 17, &w);
    const Spectra g = generate(c.e, c.lepton, kEvents, s.q2top);
    int nq, nn, wq, wn;
    const double cq = chi2_counts_vs_shape(g.q2, h.q2, h.vq2, nq);
    const double cn = chi2_counts_vs_shape(g.nu, h.nu, h.vnu, nn);
    const double xq = chi2_counts_vs_shape(g.q2, w.q2, w.vq2, wq);
    const double xn = chi2_counts_vs_shape(g.nu, w.nu, w.vnu, wn);
    std::printf("%s %g GeV lepton %d: Q2 chi2 %.1f / %d, nu %.1f / %d; earlier weighting Q2 "
                "%.1f, nu %.1f\n",
                c.target.name, c.e, c.lepton, cq, nq, cn, nn, xq, xn);
    ASSERT_GE(nq, 6);
    ASSERT_GE(nn, 6);
    EXPECT_LT(cq, nq + 5.0 * std::sqrt(2.0 * nq)) << c.target.name << " " << c.e;
    EXPECT_LT(cn, nn + 5.0 * std::sqrt(2.0 * nn)) << c.target.name << " " << c.e;
    EXPECT_GT(xq + xn, 10.0 * (wq + wn)) << "the spectra do not tell the weightings apart";
  }
  vesktarget = {8, 8, 0, 16};
  veskcoh.necohepi = 0;
}

// Just below the energy where the region opens the generator's reach is
// closed and an attempt fails at once, drawing nothing and printing nothing, on
// every target; from it on the region holds points of the region written
// out apart, and (muon) events are made in a bounded number of tries.  The
// muon case covers the reports of carbon at 0.6 GeV and argon and iron at
// 0.6 GeV, and oxygen at 0.3 GeV.
TEST(CohKartRegion, EmptyBelowTheOpeningEnergyAndOpenFromIt) {
  veskcoh.necohepi = 1;
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  for (const int lepton : {13, 11, 0}) {
    float mpi, ml = 0.0f;
    mcmassgv(lepton != 0 ? 211 : 111, mpi);
    if (lepton != 0) mcmassgv(lepton, ml);
    const float eth = cohkart_threshold(mpi, ml, lepton != 0);
    ASSERT_TRUE(std::isfinite(eth)) << lepton;
    std::printf("lepton %d: the region opens at %.7g GeV\n", lepton, eth);
    std::vector<float> below = {std::nextafter(eth, 0.0f), 0.999f * eth};
    if (lepton == 13) below.insert(below.end(), {0.3f, 0.55f, 0.555f, 0.6f, 0.65f});
    for (const Target& t : kTargets) {
      set_target(t);
      for (const float e : below) {
        EXPECT_FALSE(cohcrsne_reach(e, ipar_of(lepton), lepton != 0 ? 1 : 0))
            << t.name << " " << e;
        const std::uint64_t d0 = rlu_count();
        int ierr = 0;
        const std::string out =
            capture_stdout([&] { necohvct(ipar_of(lepton), e, mode_of(lepton), dir, ierr); });
        EXPECT_EQ(ierr, 1) << t.name << " " << e;
        EXPECT_EQ(rlu_count(), d0) << t.name << " " << e;
        EXPECT_EQ(out, "") << t.name << " " << e;
      }
    }
    // From the opening energy on: the box holds points of the region.
    for (const float e : {eth, 1.0001f * eth, 1.01f * eth}) {
      CohKartBox b;
      ASSERT_EQ(cohkart_box(e, mpi, ml, lepton != 0, b), kCohKartOpen) << lepton << " " << e;
      const kart_region::Setup s = kart_region::setup(e, lepton);
      long in = 0;
      for (int i = 0; i < 64 && in == 0; ++i)
        for (int j = 0; j < 64 && in == 0; ++j)
          for (int l = 0; l < 16 && in == 0; ++l) {
            double q2, nu, tt;
            cohkart_point(b, (i + 0.5f) / 64, (j + 0.5f) / 64, (l + 0.5f) / 16, q2, nu, tt);
            in += kart_region::inside(s, q2, nu, tt);
          }
      if (e > eth) {
        EXPECT_GT(in, 0) << lepton << " " << e;
      }
    }
  }
  // Muon events just above the opening energy and at the reported 1 GeV
  // on carbon: within a tenth of a million tries each.
  set_target(kTargets[0]);
  rluxgo(3, 4711, 0, 0);
  necohvct_set_try_limit(100000);
  float mpi, mmu;
  mcmassgv(211, mpi);
  mcmassgv(13, mmu);
  const float eth = cohkart_threshold(mpi, mmu, true);
  for (const float e : {1.001f * eth, 1.05f * eth, 0.8f, 1.0f}) {
    EXPECT_GT(cohcrsnekart(e, 14, 1), 0.0f) << e;
    EXPECT_TRUE(cohcrsne_reach(e, 14, 1)) << e;
    for (int n = 0; n < 20; ++n) {
      int ierr = 1;
      capture_stdout([&] { necohvct(14, e, 16, dir, ierr); });
      ASSERT_EQ(ierr, 0) << e;
    }
  }
  necohvct_set_try_limit(0);
  vesktarget = {8, 8, 0, 16};
  veskcoh.necohepi = 0;
}

// The tables hold the integral of the differential over the region the
// sampler reaches: at table nodes from each table's first non-zero entry,
// the stored integral against that integral by points uniform in the
// generator's box (kept by the limits written out apart), and the carbon
// table against it within the correction through the given rows (a few
// per cent below 5 GeV; tau that of its lowest given row, 100 GeV).  The
// node below the first is 0 in the table and in the region.  Tables over
// the limits as the model writes them hold far more near the muon and tau
// thresholds.
TEST(CohKartTables, IntegralOverTheRegionTheSamplerReaches) {
  struct Case {
    int lepton, column, ipar, icc;
    double lo, hi; // band of table / (factor x reached)
    std::vector<float> es;
    bool closed; // the first energy lies below the opening: all zero
  };
  const Case cases[] = {
      {11, 0, 12, 1, 0.92, 1.01, {0.17f, 0.2f, 0.3f, 0.6f, 1.0f, 2.0f, 5.0f}, false},
      {13, 1, 14, 1, 0.92, 1.01, {0.65f, 0.66f, 0.67f, 0.7f, 0.8f, 1.0f, 1.5f, 2.0f, 5.0f}, true},
      {15, 2, 16, 1, 0.99, 1.26, {23.0f, 24.0f, 25.0f, 30.0f, 100.0f}, true},
      {0, 3, 14, 0, 0.92, 1.01, {0.17f, 0.2f, 0.3f, 0.6f, 1.0f, 2.0f, 5.0f}, false},
  };
  const auto stored = kart_region::stored_integrals();
  vesktarget = {6, 6, 0, 12};
  for (const Case& c : cases) {
    for (const float e : c.es) {
      int k = 0;
      for (int j = 1; j <= kCohTableSize; ++j)
        if (std::fabs(coh_table_energy(j) - e) <= 1e-6f * e) k = j;
      ASSERT_GT(k, 0) << e;
      double err;
      const double reached = kart_region::reach(e, c.lepton, kSamples / 4, err);
      const double tab = cohcrsnekart(e, c.ipar, c.icc);
      const double st = stored[k][c.column];
      std::printf("lepton %2d %6g GeV: stored %.5g, reached %.5g (%.2g), table / reached %.4f\n",
                  c.lepton, e, st, reached, err,
                  reached > 0.0 ? tab / (kart_region::kTableFactor * reached) : 0.0);
      if (c.closed && e == c.es.front()) {
        EXPECT_EQ(tab, 0.0) << c.lepton << " " << e;
        EXPECT_EQ(reached, 0.0) << c.lepton << " " << e;
        EXPECT_EQ(st, 0.0) << c.lepton << " " << e;
        continue;
      }
      ASSERT_GT(reached, 0.0) << c.lepton << " " << e;
      EXPECT_NEAR(st, reached, 4.0 * err + 0.002 * reached) << c.lepton << " " << e;
      const double r = tab / (kart_region::kTableFactor * reached);
      EXPECT_GE(r, c.lo) << c.lepton << " " << e;
      EXPECT_LE(r, c.hi) << c.lepton << " " << e;
    }
  }
  vesktarget = {8, 8, 0, 16};
}

// The box of the Kartavtsev trials holds every point the kinematics
// reaches, derived here from the lepton's two-body kinematics and not from
// cohkart_box and the routines behind it (but for the smallest Q2): a
// neutrino of energy E on a nucleus of mass M_A = 8 (m_p + m_n) at rest, a
// lepton of mass m at any cosine in [-1, 1] (the exact two-body limits,
// whose largest W^2 at Q2 carries (1 - m^2/s)^2), W >= M_A + m_pi, nu >= 3
// sqrt(Q2), Q2 <= 0.2 and |t| <= 0.05 GeV^2, |t| = |q - p_pi|^2 for a pion
// of energy nu at any cosine about q.  Q2 starts at the model's smallest Q2
// at W_min (cohkartq2min), which it computes in single precision: for the
// electron that lies above the two-body value (4e-8 GeV^2 at 1 GeV) by up
// to about 1e-5 GeV^2, the rounding of terms of order M_A^2, and no event
// is made below it.  The cut |t| >= |t|min is left out: a superset of the
// region, which the box's |t| range holds too.  Points on the faces cos =
// +-1, W = W_min, nu = 3 sqrt(Q2), Q2 = 0.2 and |t| = 0.05 and inside must
// all lie in the box (within 1e-12 of each range), and the box must be
// open.
struct LimitPoint {
  double q2, nu, t;
};

class KartLimits {
public:
  KartLimits(double e, double ml, double mpi, double ma, double q2min)
      : e_(e), ml_(ml), mpi_(mpi), ma_(ma), q2min_(q2min) {}

  // Q2 of a lepton taking NU at 1 - cos = U; false where no lepton exists.
  bool q2_of(double nu, double u, double& q2) const {
    const double el = e_ - nu;
    if (!(el >= ml_) || !(u >= 0.0 && u <= 2.0)) return false;
    const double pl = std::sqrt(el * el - ml_ * ml_);
    // Q2 = 2E (E' - p' cos) - m^2 = m^2 (2 nu + E' - p') / (E' + p') + 2E p' U,
    // with E' - p' = m^2 / (E' + p').
    const double d = ml_ * ml_ / (el + pl);
    q2 = ml_ * ml_ * (2.0 * nu + d) / (el + pl) + 2.0 * e_ * pl * u;
    return true;
  }
  // 1 - cos of the lepton at (Q2, NU); false where no lepton exists.
  bool u_of(double q2, double nu, double& u) const {
    const double el = e_ - nu;
    if (!(el >= ml_)) return false;
    const double pl = std::sqrt(el * el - ml_ * ml_);
    if (!(pl > 0.0)) return false;
    const double d = ml_ * ml_ / (el + pl);
    u = (q2 - ml_ * ml_ * (2.0 * nu + d) / (el + pl)) / (2.0 * e_ * pl);
    return u >= 0.0 && u <= 2.0;
  }
  // Energy transfer at W = M_A + m_pi: W^2 = M_A^2 + 2 M_A nu - Q2.
  double nu_wmin(double q2) const { return (mpi_ * (2.0 * ma_ + mpi_) + q2) / (2.0 * ma_); }
  // |t| of a pion of energy NU at 1 - cos = UP about q; negative where none.
  double t_of(double q2, double nu, double up) const {
    if (!(nu > mpi_)) return -1.0;
    const double pp = std::sqrt(nu * nu - mpi_ * mpi_), qq = std::sqrt(nu * nu + q2);
    const double d = (q2 + mpi_ * mpi_) / (qq + pp); // |q| - |p|
    return d * d + 2.0 * qq * pp * up;
  }
  // 1 - cos about q at |t| = T; false where the pion cannot reach it.
  bool up_of(double q2, double nu, double t, double& up) const {
    if (!(nu > mpi_)) return false;
    const double pp = std::sqrt(nu * nu - mpi_ * mpi_), qq = std::sqrt(nu * nu + q2);
    const double d = (q2 + mpi_ * mpi_) / (qq + pp);
    up = (t - d * d) / (2.0 * qq * pp);
    return up >= 0.0 && up <= 2.0;
  }
  // Whether (Q2, NU, T) passes the cuts of the region apart from the
  // lepton and pion cosines, which the points are made from.
  bool kept(const LimitPoint& p) const {
    return p.q2 >= q2min_ && p.q2 <= 0.2 && p.nu >= nu_wmin(p.q2) &&
           p.nu >= 3.0 * std::sqrt(p.q2) && p.t >= 0.0 && p.t <= 0.05;
  }
  double e() const { return e_; }
  double mpi() const { return mpi_; }

private:
  double e_, ml_, mpi_, ma_, q2min_;
};

// Points of the limits at one energy: N draws of each of the four kinds
// (inside and the lepton faces, W = W_min, nu = 3 sqrt(Q2), Q2 = 0.2).
std::vector<LimitPoint> limit_points(const KartLimits& k, int n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  const double e = k.e(), nulo = k.mpi();
  // A cosine variable 1 - cos on [0, 2]: the ends, uniform, or log-uniform
  // down to 1e-16 (forward, where Q2 and |t| stay small at high energy).
  const auto one_minus_cos = [&]() {
    const double r = uni(gen);
    if (r < 0.1) return 0.0;
    if (r < 0.2) return 2.0;
    if (r < 0.5) return 2.0 * uni(gen);
    return 2.0 * std::exp(-36.8 * uni(gen));
  };
  // Q2 on [0, 0.2]: uniform or log-uniform down to 1e-12 GeV^2.
  const auto q2_draw = [&]() {
    return uni(gen) < 0.5 ? 0.2 * uni(gen) : 0.2 * std::exp(-25.3 * uni(gen));
  };
  const auto nu_draw = [&]() { return nulo + (e - nulo) * uni(gen); };
  std::vector<LimitPoint> pts;
  const auto add_t = [&](double q2, double nu) {
    // |t| of a pion cosine, or |t| = 0.05 where the pion reaches it.
    double up;
    const bool top = uni(gen) < 0.2 && k.up_of(q2, nu, 0.05, up);
    const LimitPoint p{q2, nu, top ? 0.05 : k.t_of(q2, nu, one_minus_cos())};
    if (k.kept(p)) pts.push_back(p);
  };
  for (int i = 0; i < n; ++i) {
    double q2, u;
    // Inside, and on the lepton faces cos = +-1.
    const double nu = nu_draw();
    if (k.q2_of(nu, one_minus_cos(), q2) && q2 <= 0.2) add_t(q2, nu);
    // On the face W = W_min.
    q2 = q2_draw();
    const double nw = k.nu_wmin(q2);
    if (k.u_of(q2, nw, u)) add_t(q2, nw);
    // On the face nu = 3 sqrt(Q2).
    q2 = q2_draw();
    const double n3 = 3.0 * std::sqrt(q2);
    if (k.u_of(q2, n3, u)) add_t(q2, n3);
    // On the face Q2 = 0.2.
    const double nu2 = nu_draw();
    if (k.u_of(0.2, nu2, u)) add_t(0.2, nu2);
  }
  return pts;
}

TEST(CohKartLimits, BoxHoldsEveryPointTheKinematicsReaches) {
  float mp, mn;
  mcmassgv(2212, mp);
  mcmassgv(2112, mn);
  const double ma = 8.0 * (double(mp) + double(mn));
  struct Flavour {
    int lepton; // 11, 13 charged current; 0 neutral
    std::vector<float> es;
  };
  const Flavour flavours[] = {
      {11, {0.15f, 0.2f, 0.5f, 1.0f, 3.0f, 10.0f, 100.0f, 1000.0f}},
      {13, {0.66f, 0.7f, 1.0f, 3.0f, 10.0f, 100.0f, 1000.0f}},
      {0, {0.14f, 0.2f, 0.5f, 1.0f, 3.0f, 10.0f, 100.0f, 1000.0f}},
  };
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kDraws = 20000;
#else
  constexpr int kDraws = 100000;
#endif
  constexpr double kTol = 1e-12;
  unsigned seed = 1;
  for (const Flavour& f : flavours) {
    const bool cc = f.lepton != 0;
    float mpi, ml = 0.0f;
    mcmassgv(cc ? 211 : 111, mpi);
    if (cc) mcmassgv(f.lepton, ml);
    for (const float e : f.es) {
      const KartLimits k(e, ml, mpi, ma, kart_region::setup(e, f.lepton).q2min);
      const std::vector<LimitPoint> pts = limit_points(k, kDraws, seed++);
      // Enough points on every face to find a shrunk one.
      ASSERT_GT(pts.size(), static_cast<std::size_t>(kDraws / 20)) << f.lepton << " " << e;
      CohKartBox b;
      ASSERT_EQ(cohkart_box(e, mpi, ml, cc, b), kCohKartOpen) << f.lepton << " " << e;
      long out = 0;
      LimitPoint first{};
      for (const LimitPoint& p : pts) {
        const double nlo = cohkart_numin(b, p.q2);
        const bool in = p.q2 >= b.q2lo - kTol * b.q2hi && p.q2 <= b.q2hi * (1.0 + kTol) &&
                        p.nu >= nlo - kTol * (nlo + b.h) && p.nu <= nlo + b.h * (1.0 + kTol) &&
                        p.t >= b.tlo * (1.0 - kTol) && p.t <= b.thi * (1.0 + kTol);
        if (!in && out++ == 0) first = p;
      }
      EXPECT_EQ(out, 0) << "lepton " << f.lepton << " at " << e << " GeV: " << out << " of "
                        << pts.size() << " points outside the box, first (Q2, nu, |t|) = ("
                        << first.q2 << ", " << first.nu << ", " << first.t << "); box Q2 ["
                        << b.q2lo << ", " << b.q2hi << "], nu width " << b.h << ", |t| [" << b.tlo
                        << ", " << b.thi << "]";
    }
  }
}

// A stop signal abandons the tries of either model at once: no number
// drawn, no line.  Exit status: the number of models that did not.
[[noreturn]] void stop_signal_child() {
  vesktarget = {8, 8, 0, 16};
  runctl_catch_signals(true);
  ::raise(SIGTERM);
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  int bad = 0;
  for (const int model : {0, 1}) {
    veskcoh.necohepi = model;
    const std::uint64_t d0 = rlu_count();
    int ierr = 0;
    bool gone = false;
    const std::string out =
        capture_stdout([&] { gone = abandoned([&] { necohvct(14, 2.0f, 16, dir, ierr); }); });
    bad += !gone || rlu_count() != d0 || !out.empty();
  }
  std::exit(bad);
}

TEST(CohGeneratorDeathTest, StopSignalEndsTheTries) {
  EXPECT_EXIT(stop_signal_child(), ::testing::ExitedWithCode(0), "");
}

} // namespace
