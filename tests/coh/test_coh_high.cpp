// Forced Rein-Sehgal coherent events above 50 GeV, where the generator
// draws the pion direction about q: the pion energy and |t| of the
// generated events against the differential integrated in the test, up to
// the tables' top, on oxygen and iron.  Every event must be made within
// 10^7 tries (a hundredth of the generator's limit).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/base/mass.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/coh/coh.h"
#include "deps/cern/ranlux.h"
#include "tests/coh/coh_expect.h"

namespace {

using namespace coh_expect;

struct Case {
  float e;
  int z, n; // protons, neutrons
  int events;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr int kEvents = 800;
#else
constexpr int kEvents = 2000;
#endif
constexpr int kGroups = 8;

TEST(CohHighEnergy, ReinSehgalPionEnergyAndTFollowTheDifferential) {
  const Case cases[] = {
      {200.0f, 8, 8, kEvents}, {500.0f, 8, 8, kEvents}, {999.0f, 26, 30, kEvents}};
  veskcoh.necohepi = 0;
  for (const Case& c : cases) {
    const int a = c.z + c.n;
    vesktarget = {c.n, c.z, 0, a};
    const float atomn = static_cast<float>(a);
    const Shapes ex = expected(c.e, atomn, 0.25);
    rluxgo(3, 20260200, 0, 0);
    necohvct_set_try_limit(kCohMaxTries / 100);
    const float dir[3] = {0.0f, 0.0f, 1.0f};
    std::vector<double> ny(kFine, 0.0), nt(kFine, 0.0);
    const std::uint64_t d0 = rlu_count();
    int failed = 0;
    for (int i = 0; i < c.events; ++i) {
      int ierr;
      necohvct(14, c.e, 16, dir, ierr);
      if (ierr != 0) {
        ++failed;
        continue;
      }
      const Event ev = observe(c.e, atomn);
      ny[ybin(ev.y)] += 1.0;
      nt[tbin(ev.t, ex.ttop)] += 1.0;
    }
    necohvct_set_try_limit(0);
    std::printf("%g GeV, A %d: %.3g tries per event\n", c.e, a,
                static_cast<double>(rlu_count() - d0) / 6.0 / c.events);
    EXPECT_EQ(failed, 0) << c.e << " GeV: events not made within 10^7 tries";
    int dy, dt;
    std::printf("pion energy (GeV):\n");
    const double cy = chi2(ny, ex.y, kGroups, 0.0, c.e / kFine, dy);
    std::printf("|t| (GeV^2):\n");
    const double ct = chi2(nt, ex.t, kGroups, 0.0, ex.ttop / kFine, dt);
    std::printf("chi2: pion energy %.2f / %d, |t| %.2f / %d\n", cy, dy, ct, dt);
    ASSERT_EQ(dy, kGroups - 1);
    ASSERT_EQ(dt, kGroups - 1);
    // About 0.3 % each for a true shape.
    EXPECT_LT(cy, dy + 4.0 * std::sqrt(2.0 * dy)) << c.e << " GeV";
    EXPECT_LT(ct, dt + 4.0 * std::sqrt(2.0 * dt)) << c.e << " GeV";
  }
  vesktarget = {8, 8, 0, 16};
}

// Above 50 GeV the pion direction is drawn about q: as the draw's uniform
// number goes from 0 to 1, 1 - cos of the pion to q must sweep all of
// [0, 2].  Shown at a pion almost at rest, where the form factor leaves
// every direction open (neutral current: q of the record is q of the
// massless-lepton relations the draw takes).
TEST(CohHighEnergy, ReinSehgalDirectionAboutQCoversEveryAngle) {
  veskcoh.necohepi = 0;
  vesktarget = {8, 8, 0, 16};
  float mpi0, am;
  mcmassgv(111, mpi0);
  mcmassgv(2112, am);
  const float e = 200.0f, x = 1e-7f;
  const float ymin = mpi0 / e, ymax = 1.0f / (1.0f + am * x / (2.0f * e));
  const float ry = 2e-5f * ymin / (ymax - ymin);
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  const float rs[] = {0.0f, 0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f, 0.99f, 0.99999994f};
  std::vector<double> us;
  for (const float r : rs) {
    const float seq[6] = {x, ry, r, 0.3f, 0.0f, 0.0f};
    rlu_script(seq, 6);
    int ierr = 1;
    necohvct(14, e, 36, dir, ierr);
    ASSERT_EQ(rlu_count(), 6u) << r;
    rlu_script(nullptr, 0);
    ASSERT_EQ(ierr, 0) << r;
    double q[3], p[3], qq = 0, pp = 0, qp = 0;
    for (int j = 0; j < 3; ++j) {
      q[j] = double(nework.pne[0][j]) - nework.pne[2][j], p[j] = nework.pne[4][j];
      qq += q[j] * q[j], pp += p[j] * p[j], qp += q[j] * p[j];
    }
    us.push_back(1.0 - qp / std::sqrt(qq * pp));
  }
  std::printf("1 - cos to q:");
  for (double u : us) std::printf(" %.4f", u);
  std::printf("\n");
  EXPECT_LT(us.front(), 0.01);
  EXPECT_GT(us.back(), 1.99);
  EXPECT_NEAR(us[4], 1.0, 0.02);
  for (size_t i = 1; i < us.size(); ++i) EXPECT_GT(us[i], us[i - 1]) << i;
}

} // namespace
