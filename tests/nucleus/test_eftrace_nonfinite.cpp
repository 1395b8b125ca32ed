// A pion with a position or momentum that is no finite number is returned
// untransported with one line, and the pion tables give no row for such a
// radius.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/base/records.h"
#include "nucleus/transport.h"
#include "tests/support/support.h"


TEST(EftraceNonFinite, PionReturnedUntransportedWithOneLine) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  eftarget.rmax = 6.725f;
  eftarget.ztarg = 8.0f;
  eftarget.rscale = 2.73f;
  struct {
    float x[3], p[3];
  } cases[] = {{{nan, 0.0f, 0.0f}, {0.0f, 0.0f, 300.0f}},
               {{0.0f, 0.0f, 1.0f}, {0.0f, nan, 300.0f}},
               {{0.0f, inf, 1.0f}, {0.0f, 0.0f, 300.0f}},
               {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -inf}}};
  for (int kin : {211, -211, 111}) {
    for (const auto& c : cases) {
      int nabs = 7, nzig = 7, kfi = 0, st = 0;
      float pout[3] = {1, 2, 3};
      const std::string out =
          capture_stdout([&] { eftrace(16.0f, 8.0f, kin, c.x, c.p, nabs, nzig, kfi, pout); }, &st);
      EXPECT_EQ(st, -1);
      EXPECT_EQ(out, " eftrace: pion with a non-finite position or momentum; not transported\n");
      EXPECT_EQ(kfi, kin);
      EXPECT_EQ(nabs, -1);
      EXPECT_EQ(nzig, 0);
      for (int i = 0; i < 3; ++i) {
        if (std::isnan(c.p[i])) EXPECT_TRUE(std::isnan(pout[i]));
        else EXPECT_EQ(pout[i], c.p[i]);
      }
    }
  }
  EXPECT_EQ(efqepath(100.0f, nan), 0.0f);
  EXPECT_EQ(efabpath(100.0f, nan), 0.0f);
}
