// Quasi-elastic events on a nucleon at rest: random azimuths and rotations,
// the Q^2 sampler and its draws, the event record, and the Q^2
// distribution of generated events against dsigma/dQ^2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/mass.h"
#include "core/qe/qe.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/rnrot.h"
#include "deps/cern/ranlux.h"
#include "tests/support/qe_reference.h"
#include "tests/support/support.h"

namespace {

// Events of the Q^2 test: with 1e5 a dipole with MA = 1.0 instead of 1.21
// gives chi^2 of about 1100 for 39 degrees of freedom.
constexpr int kEvents = 100000;

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(QeRandom, RnaziRejectsOutsideTheHalfDiscAndDoublesTheAngle) {
  RluScript s({0.9f, 0.9f, 0.75f, 0.5f}); // (0.8, 0.9) outside; (0.5, 0.5) inside
  float c, sn;
  rnazi(c, sn);
  EXPECT_EQ(rlu_count(), 4u);
  EXPECT_FLOAT_EQ(c, 0.0f);
  EXPECT_FLOAT_EQ(sn, 1.0f);
  RluScript s2({0.25f, 0.5f}); // x = -0.5, y = 0.5: angle 135 deg, doubled 270 deg
  rnazi(c, sn);
  EXPECT_NEAR(c, 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(sn, -1.0f);
}

TEST(QeRandom, RnaziTwoZerosIsAnEmergencyStop) {
  RluScript s({0.0f, 0.0f});
  int st;
  const std::string out = capture_stdout(
      [] {
        float c, sn;
        rnazi(c, sn);
      },
      &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(out, "0**** 2 SUCCESSIVE RANDOM NUMBERS ARE 0.IN NEWDR1.***\n  EMERGENCY STOP\n");
}

TEST(QeRandom, RnrotAxisCasesAndGeneralDirections) {
  float d[3];
  {
    RluScript s({0.75f, 0.5f});
    const float dir[3] = {0.0f, 0.0f, -1.0f};
    rnrot(1.0f, dir, d);
    EXPECT_EQ(d[0], 0.0f);
    EXPECT_EQ(d[1], 0.0f);
    EXPECT_EQ(d[2], -1.0f);
  }
  {
    RluScript s({0.75f, 0.5f}); // azimuth 90 deg
    const float dir[3] = {0.005f, 0.005f, 1.0f};
    rnrot(0.6f, dir, d); // the local vector, unrotated
    EXPECT_NEAR(d[0], 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(d[1], 0.8f);
    EXPECT_FLOAT_EQ(d[2], 0.6f);
  }
  {
    RluScript s({0.75f, 0.5f});
    const float dir[3] = {2.0f, 0.0f, 0.0f};
    rnrot(0.0f, dir, d);
    EXPECT_NEAR(d[0], 0.0f, 1e-7f);
    EXPECT_NEAR(d[1], 1.0f, 1e-7f);
    EXPECT_NEAR(d[2], 0.0f, 1e-7f);
  }
  rluxgo(3, 4711, 0, 0);
  for (int i = 0; i < 200; ++i) {
    float dir[3] = {2 * rlu() - 1, 2 * rlu() - 1, 2 * rlu() - 1};
    const float n = std::sqrt(dot(dir, dir));
    const float cost = 2 * rlu() - 1;
    rnrot(cost, dir, d);
    EXPECT_NEAR(dot(d, d), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(d, dir) / n, cost, 2e-5f);
  }
}

TEST(QeFree, EnvelopeOfAnElectronNeutrinoIsTheValueAtZero) {
  // dsigma/dQ^2 falls from Q^2 = 0 (the single-precision lower limit is
  // 0): the coarse scan stops at its second point and the probe is lower.
  const float q2max = fnq2max(2.0f, 12);
  EXPECT_EQ(qe_detail::envelope_scan(2.0, 12, q2max, true), dnelsq2(2.0, 12, 0.0));
  // For a muon the envelope lies above every value on a fine grid.
  const float qm = fnq2max(1.0f, 14);
  const double b = qe_detail::envelope_scan(1.0, 14, qm, true);
  for (int i = 0; i <= 2000; ++i) EXPECT_LE(dnelsq2(1.0, 14, qm * i / 2000.0), b * 1.001);
}

TEST(QeFree, Q2SamplerDrawsTwoNumbersPerTry) {
  const float q2max = fnq2max(2.0f, 12);
  RluScript s({0.5f, 0.999999f, 0.1f, 1e-6f});
  int ierr;
  const float q2 = rnelq2(12, 2.0f, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(rlu_count(), 4u);
  EXPECT_EQ(q2, 0.1f * q2max);
}

TEST(QeFree, EventRecordAndItsDraws) {
  const float e = 1.2f;
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  struct Row {
    int ipar, targ, lep, nucl;
  };
  const Row rows[] = {{12, 2112, 11, 2212},   {14, 2112, 13, 2212},   {16, 2112, 15, 2212},
                      {-12, 2212, -11, 2112}, {-14, 2212, -13, 2112}, {-16, 2212, -15, 2112}};
  for (const Row& r : rows) {
    const float ee = std::abs(r.ipar) == 16 ? 5.0f : e;
    std::memset(&nework, 0, sizeof nework);
    RluScript s({0.2f, 1e-6f, 0.75f, 0.5f}); // Q^2 = 0.2 Q2max accepted; azimuth 90 deg
    int ierr;
    neelsvct(r.ipar, ee, dir, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(rlu_count(), 4u);
    EXPECT_EQ(nework.modene, r.ipar > 0 ? 1 : -1);
    EXPECT_EQ(nework.numne, 4);
    const int codes[4] = {r.ipar, r.targ, r.lep, r.nucl};
    const int iorg[4] = {0, 0, 1, 2}, iflg[4] = {-1, -1, 0, 0}, icrn[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(nework.ipne[i], codes[i]);
      EXPECT_EQ(nework.iorgne[i], iorg[i]);
      EXPECT_EQ(nework.iflgne[i], iflg[i]);
      EXPECT_EQ(nework.icrnne[i], icrn[i]);
    }
    // Lepton: momentum and angle of elastic kinematics, azimuth 90 deg.
    const float q2 = 0.2f * fnq2max(ee, r.ipar);
    float ml;
    mcmassgv(r.lep, ml);
    const double el = ee - q2 * 0.5 / 0.938;
    const double pl = std::sqrt(el * el - ml * ml);
    const double cost = (2.0 * ee * el - ml * ml - q2) / (2.0 * ee * pl);
    EXPECT_NEAR(nework.pne[2][0], 0.0f, 1e-6f);
    EXPECT_NEAR(nework.pne[2][1], pl * std::sqrt(1.0 - cost * cost), 2e-6 * ee);
    EXPECT_NEAR(nework.pne[2][2], pl * cost, 2e-6 * ee);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(nework.pne[0][j], ee * dir[j]);
      EXPECT_EQ(nework.pne[1][j], 0.0f);
      EXPECT_EQ(nework.pne[3][j], nework.pne[0][j] - nework.pne[2][j]);
    }
  }
}

TEST(QeFree, FourMomentumIsConserved) {
  rluxgo(3, 2718, 0, 0);
  for (int i = 0; i < 500; ++i) {
    const int ipar = (i % 2 ? 1 : -1) * (i % 3 == 0 ? 12 : 14);
    const float e = 0.3f + 5.0f * rlu();
    float dir[3] = {2 * rlu() - 1, 2 * rlu() - 1, 2 * rlu() - 1};
    const float n = std::sqrt(dot(dir, dir));
    for (float& x : dir) x /= n;
    int ierr;
    neelsvct(ipar, e, dir, ierr);
    ASSERT_EQ(ierr, 0);
    float ml;
    mcmassgv(nework.ipne[2], ml);
    const double el = std::sqrt(dot(nework.pne[2], nework.pne[2]) + ml * ml);
    const double en = std::sqrt(dot(nework.pne[3], nework.pne[3]) + 0.938 * 0.938);
    EXPECT_NEAR(e + 0.938, el + en, 3e-6 * (e + 1.0)) << ipar << " " << e;
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(nework.pne[3][j], nework.pne[0][j] - nework.pne[2][j]) << j;
  }
}

TEST(QeFree, NeutralCurrentRelabelsElectronFlavourKinematics) {
  const float dir[3] = {0.6f, 0.0f, 0.8f};
  const std::vector<float> draws = {0.3f, 1e-6f, 0.2f, 0.6f};
  int ierr;
  NeworkRecord cc;
  {
    RluScript s(draws);
    neelsvct(-12, 1.7f, dir, ierr);
    cc = nework;
  }
  RluScript s(draws);
  neelsvnt(-14, 1.7f, -51, dir, ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(nework.modene, -51);
  const int codes[4] = {-14, 2212, -14, 2212}, iflg[4] = {-1, -1, 2, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(nework.ipne[i], codes[i]);
    EXPECT_EQ(nework.iflgne[i], iflg[i]);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(nework.pne[i][j], cc.pne[i][j]);
  }
  {
    RluScript s2(draws);
    neelsvnt(14, 1.7f, 52, dir, ierr);
    EXPECT_EQ(nework.ipne[1], 2112);
    EXPECT_EQ(nework.ipne[3], 2112);
    EXPECT_EQ(nework.modene, 52);
  }
}

TEST(QeFree, NoEventWithoutDrawsBelowThresholdOrForABadCode) {
  std::memset(&nework, 0, sizeof nework);
  nework.modene = 77;
  const NeworkRecord before = nework;
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  RluScript s({0.5f});
  int ierr = 0;
  const std::string out = capture_stdout([&] { neelsvct(-14, 0.05f, dir, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_NE(out.find("below the quasi-elastic threshold"), std::string::npos);
  ierr = 0;
  neelsvnt(13, 1.0f, 51, dir, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(rlu_count(), 0u);
  EXPECT_EQ(std::memcmp(&before, &nework, sizeof nework), 0);
}

// On a stop signal the Q^2 sampler's 10^6 tries and the generator's 1000
// redraws abandon the event at once, silently, without a draw.
TEST(QeFree, StopSignalEndsTheGeneratorAtOnce) {
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  const StopSignal stop;
  const std::uint64_t n0 = rlu_count();
  int ierr = 0;
  EXPECT_TRUE(abandoned([&] { rnelq2(14, 1.0f, ierr); }));
  bool gone = false;
  const std::string out =
      capture_stdout([&] { gone = abandoned([&] { neelsvct(14, 1.0f, dir, ierr); }); });
  EXPECT_TRUE(gone);
  EXPECT_EQ(out, "");
  EXPECT_EQ(rlu_count() - n0, 0u);
}

// Pearson chi^2 of the Q^2 histogram HIST (bins of width W from 0) against
// the reference dsigma/dQ^2 with axial mass MA, normalised to the events.
double chi2(const std::vector<int>& hist, double w, float e, int ipar, double ma, int& ndf) {
  const double lo = std::max(0.0f, fnq2min(e, ipar)), hi = fnq2max(e, ipar);
  const double total = qe_ref::integrate(e, ipar, lo, hi, ma);
  long n = 0;
  for (int h : hist) n += h;
  double c2 = 0.0, obs = 0.0, exp = 0.0;
  ndf = -1;
  for (std::size_t b = 0; b < hist.size(); ++b) {
    const double a = std::max(lo, b * w), z = std::min(hi, (b + 1) * w);
    obs += hist[b];
    exp += n * qe_ref::integrate(e, ipar, a, z, ma) / total;
    // Bins merged until they expect at least 20 events.
    if (exp >= 20.0 || b + 1 == hist.size()) {
      c2 += (obs - exp) * (obs - exp) / exp;
      ++ndf;
      obs = exp = 0.0;
    }
  }
  return c2;
}

TEST(QeFree, Q2DistributionFollowsTheCrossSection) {
  const float e = 1.0f;
  const int ipar = 14;
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  const double q2max = fnq2max(e, ipar);
  constexpr int kBins = 40;
  const double w = q2max / kBins;
  std::vector<int> hist(kBins, 0);
  float ml;
  mcmassgv(13, ml);
  rluxgo(3, 314159265, 0, 0);
  for (int i = 0; i < kEvents; ++i) {
    int ierr;
    neelsvct(ipar, e, dir, ierr);
    ASSERT_EQ(ierr, 0);
    const double el = std::sqrt(dot(nework.pne[2], nework.pne[2]) + ml * ml);
    const double q2 = 2.0 * 0.938 * (e - el);
    hist[std::min(kBins - 1, std::max(0, static_cast<int>(q2 / w)))]++;
  }
  int ndf;
  const double c2 = chi2(hist, w, e, ipar, 1.21, ndf);
  const double limit = ndf + 5.0 * std::sqrt(2.0 * ndf); // about 5 sigma
  EXPECT_LT(c2, limit) << "ndf " << ndf;
  // A dipole axial form factor with MA = 1.0 GeV is excluded by far.
  int ndf10;
  const double c10 = chi2(hist, w, e, ipar, 1.0, ndf10);
  EXPECT_GT(c10, 3.0 * limit) << "chi2 " << c10 << " ndf " << ndf10;
  // So is a neutrino generated with the antineutrino formula.
  int ndfb;
  EXPECT_GT(chi2(hist, w, e, -14, 1.21, ndfb), 3.0 * limit);
}

} // namespace
