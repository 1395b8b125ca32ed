// Forced Rein-Sehgal coherent events on iron at 9.99 GeV, the top of a row
// of the bound table, where the differential's largest value is about four
// times the table's bound scaled by (A/16)^(1/3): mean y, the y spectrum
// and the spectrum of the differential's own value at the events, against
// the differential integrated in the test.  A bound below the differential
// takes events from where it is largest: the last spectrum shows that most
// sharply.  An event takes ~1.5e5 tries (13 ms) here, so the test is
// labelled slow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/base/records.h"
#include "core/coh/coh.h"
#include "deps/cern/ranlux.h"
#include "tests/coh/coh_expect.h"

namespace {

using namespace coh_expect;

constexpr float kE = 9.99f;
constexpr int kEvents = 5000;
constexpr int kGroups = 10;

TEST(CohTarget, IronAt10GeVFollowsTheDifferential) {
  veskcoh.necohepi = 0;
  vesktarget = {30, 26, 0, 56};
  const float atomn = 56.0f;
  const Shapes ex = expected(kE, atomn, 0.25, true);
  rluxgo(3, 20260200, 0, 0);
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  std::vector<double> ny(kFine, 0.0), nl(kFine, 0.0);
  double ysum = 0.0, y2sum = 0.0;
  for (int i = 0; i < kEvents; ++i) {
    int ierr;
    necohvct(14, kE, 16, dir, ierr);
    ASSERT_EQ(ierr, 0);
    const Event ev = observe(kE, atomn);
    ny[ybin(ev.y)] += 1.0;
    ASSERT_GT(ev.f, 0.0) << "event " << i;
    nl[lnbin(std::log(ev.f / ex.ftop))] += 1.0;
    ysum += ev.y, y2sum += ev.y * ev.y;
  }
  vesktarget = {8, 8, 0, 16};
  const double mean = ysum / kEvents;
  const double err = std::sqrt((y2sum / kEvents - mean * mean) / kEvents);
  std::printf("mean y %.4f +- %.4f, expected %.4f\n", mean, err, ex.mean_y());
  int dy, dl;
  std::printf("y:\n");
  const double cy = chi2(ny, ex.y, kGroups, 0.0, 1.0 / kFine, dy);
  std::printf("ln(f / %.5g):\n", ex.ftop);
  const double cl = chi2(nl, ex.lnf, kGroups, -kLnSpan, kLnSpan / kFine, dl);
  std::printf("chi2: y %.2f / %d, ln f %.2f / %d\n", cy, dy, cl, dl);
  ASSERT_EQ(dy, kGroups - 1);
  ASSERT_EQ(dl, kGroups - 1);
  // About 0.05 % for a true mean, 0.3 % for each true shape.
  EXPECT_LT(std::fabs(mean - ex.mean_y()), 3.5 * err);
  EXPECT_LT(cy, dy + 4.0 * std::sqrt(2.0 * dy));
  EXPECT_LT(cl, dl + 4.0 * std::sqrt(2.0 * dl));
}

} // namespace
