// Forced Rein-Sehgal coherent events above 50 GeV, where the generator
// draws the pion direction about q: the pion energy and |t| of the
// generated events against the differential integrated in the test, up to
// the tables' top, on oxygen and iron.  Every event must be made within
// 10^7 tries (a hundredth of the generator's limit).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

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

} // namespace
