// The bound probe itself: made-up functions with a known narrow excess over
// their bound must fail it, a probe that evaluates fewer points than it
// claims must fail, and the dense probe takes ten times the points.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/probe/bound_cases.h"

namespace {

// The failures that checking C with RUNNER reports.
std::vector<std::string> failures(const probe::Case& c, probe::Runner runner = probe::run) {
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    probe::check(c, runner);
  }
  std::vector<std::string> out;
  for (int i = 0; i < results.size(); ++i) out.push_back(results.GetTestPartResult(i).message());
  return out;
}

bool any_contains(const std::vector<std::string>& v, const std::string& s) {
  for (const std::string& m : v)
    if (m.find(s) != std::string::npos) return true;
  return false;
}

double sq(double x) { return x * x; }

// Smooth functions below their bound of 1 with a narrow excess of 2 %: at
// the edge u1 = 0 (1e-8 wide, as a peak at the forward end of a q^2 range),
// and on the top of a hill inside the cube (2e-6 wide).
const probe::Case kEdge{"EdgeExcess", 2, 20000, 1.0, [] {
                          return probe::Ratio([](const probe::Point& u) {
                            return 0.9 * (1.0 - 4.0 * sq(u[0] - 0.37)) +
                                   0.12 * std::exp(-u[1] / 1e-8);
                          });
                        }};
const probe::Case kHill{"HillExcess", 2, 20000, 1.0, [] {
                          return probe::Ratio([](const probe::Point& u) {
                            const double r2 = sq(u[0] - 0.6180339) + sq(u[1] - 0.2718281);
                            return 0.98 * std::exp(-r2 / 0.02) + 0.04 * std::exp(-r2 / sq(2e-6));
                          });
                        }};
// The same hill without the excess: within its bound.
const probe::Case kSmooth{"HillSmooth", 2, 20000, 1.0, [] {
                            return probe::Ratio([](const probe::Point& u) {
                              const double r2 = sq(u[0] - 0.6180339) + sq(u[1] - 0.2718281);
                              return 0.98 * std::exp(-r2 / 0.02);
                            });
                          }};

TEST(ProbeHarness, NarrowExcessFails) {
  for (const probe::Case* c : {&kEdge, &kHill}) {
    SCOPED_TRACE(c->name);
    const std::vector<std::string> f = failures(*c);
    EXPECT_TRUE(any_contains(f, c->name + " at u = (")) << "the excess was not found";
    const probe::Result r = probe::run(c->make(), c->dim, c->n, 1);
    EXPECT_GT(r.best, 1.015);
  }
  EXPECT_TRUE(failures(kSmooth).empty());
}

// Stand-ins for a broken probe: one that draws a tenth of its random points,
// one that also claims the points it skipped.
probe::Result tenth(const probe::Ratio& f, int dim, long n, std::uint64_t seed) {
  return probe::run(f, dim, n / 10, seed);
}
probe::Result claims_all(const probe::Ratio& f, int dim, long n, std::uint64_t seed) {
  probe::Result r = probe::run(f, dim, n / 10, seed);
  r.random = n;
  r.evaluations += n - n / 10;
  return r;
}

TEST(ProbeHarness, TooFewEvaluationsFail) {
  EXPECT_TRUE(any_contains(failures(kSmooth, tenth), "fewer random points than claimed"));
  EXPECT_TRUE(any_contains(failures(kSmooth, claims_all), "values counted that were not evaluated"));
}

TEST(ProbeHarness, DenseProbeTakesTenTimesThePoints) {
  const std::vector<probe::Case> one = probe::all_cases(1), ten = probe::all_cases(10);
  ASSERT_EQ(one.size(), ten.size());
  for (std::size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i].name, ten[i].name);
    EXPECT_EQ(ten[i].n, 10 * one[i].n) << one[i].name;
    EXPECT_EQ(ten[i].limit, one[i].limit) << one[i].name;
  }
}

} // namespace
