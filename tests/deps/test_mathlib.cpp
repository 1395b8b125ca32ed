// Gaussian integration, the gamma function and table sorting.
#include <gtest/gtest.h>

#include <cmath>

#include "deps/cern/mathlib.h"
#include "tests/support/support.h"

namespace {

TEST(Dgauss, IntegralsToRequestedAccuracy) {
  const double pi = std::acos(-1.0);
  EXPECT_NEAR(dgauss([](double x) { return std::sin(x); }, 0.0, pi, 1e-12), 2.0, 1e-12);
  // An infinite derivative at an end needs many halvings.
  EXPECT_NEAR(dgauss([](double x) { return std::sqrt(x); }, 0.0, 1.0, 1e-10), 2.0 / 3, 1e-10);
  // Reversed limits change the sign; equal limits give 0.
  EXPECT_NEAR(dgauss([](double x) { return std::exp(x); }, 1.0, 0.0, 1e-12), 1.0 - std::exp(1.0),
              1e-12);
  EXPECT_EQ(dgauss([](double) { return 1.0; }, 2.0, 2.0, 1e-6), 0.0);
  // A sharp peak.
  const double w = 1e-3;
  auto lor = [w](double x) { return w / (x * x + w * w); };
  EXPECT_NEAR(dgauss(lor, -1.0, 1.0, 1e-9), 2 * std::atan(1.0 / w), 1e-7);
}

TEST(Dgauss, UnreachableAccuracyGivesMessageAndZero) {
  double r = 1.0;
  // Oscillating so fast that only panels below 1e-9 would pass: the
  // subdivision gives up.
  std::string out = capture_stdout(
      [&] { r = dgauss([](double x) { return std::sin(1e9 * x); }, 0.0, 1.0, 1e-15); });
  EXPECT_EQ(r, 0.0);
  EXPECT_NE(out.find("DGAUSS: TOO HIGH ACCURACY REQUIRED"), std::string::npos) << out;
}

TEST(Gamma, ValuesAndPoles) {
  const float sqpi = std::sqrt(std::acos(-1.0f));
  EXPECT_FLOAT_EQ(cern_gamma(5.0f), 24.0f);
  EXPECT_FLOAT_EQ(cern_gamma(0.5f), sqpi);
  EXPECT_FLOAT_EQ(cern_gamma(-1.5f), 4.0f * sqpi / 3.0f);
  EXPECT_FLOAT_EQ(cern_gamma(1.0e-3f), 999.42377f);
  for (float x : {0.0f, -3.0f, 40.0f}) {
    float g = 1.0f;
    std::string out = capture_stdout([&] { g = cern_gamma(x); });
    EXPECT_EQ(g, 0.0f) << x;
    EXPECT_NE(out.find("GAMMA:"), std::string::npos) << x;
  }
}

TEST(Sortrq, SortsRowsByAColumn) {
  float a[4][2] = {{1, 30}, {2, 10}, {3, 20}, {4, 10}};
  sortrq(&a[0][0], 2, 4, 2);
  const float up[4][2] = {{2, 10}, {4, 10}, {3, 20}, {1, 30}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(a[r][c], up[r][c]);
  sortrq(&a[0][0], 2, 4, -1);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(a[r][0], 4 - r);
  float v[5] = {0.5f, 0.1f, 0.9f, 0.3f, 0.7f};
  sortrq(v, 1, 5, 1);
  for (int i = 1; i < 5; ++i) EXPECT_LT(v[i - 1], v[i]);
}

} // namespace
