// Probe of rejection bounds: the function a sampler compares with its bound,
// over the uniform numbers that pick its trial point (so the points come as
// the sampler draws them), divided by that bound.  Random points, then the
// edges and corners of the unit cube, then a pattern search from the best
// points; the largest ratio found is what a case is held to.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace probe {

constexpr int kMaxDim = 4;
using Point = std::array<double, kMaxDim>;
// Function over bound at the trial picked by U (each in [0, 1]); NaN is
// never accepted by a rejection test, so it counts as 0.
using Ratio = std::function<double(const Point& u)>;

struct Result {
  double best = 0.0; // largest ratio found
  Point at{};        // where
  long evaluations = 0;
  long random = 0; // of which at random points
};

inline double value(const Ratio& f, const Point& u, Result& r) {
  ++r.evaluations;
  const double v = f(u);
  if (!(v > r.best)) return std::isnan(v) ? 0.0 : v;
  r.best = v;
  r.at = u;
  return v;
}

// Search from U: line scans along each axis (an even grid and points
// closing in on both ends down to 1e-9, where narrow peaks sit), then a
// pattern search with steps from 0.05 down to 1e-9 of the cube, each move
// kept while it raises the ratio.
inline void climb(const Ratio& f, int dim, Point u, Result& r) {
  double fu = value(f, u, r);
  std::vector<double> line;
  for (int i = 0; i <= 200; ++i) line.push_back(i / 200.0);
  for (double d = 1e-2; d > 1e-9; d /= 1.25) line.push_back(d), line.push_back(1.0 - d);
  for (int cycle = 0; cycle < 3; ++cycle) {
    for (int d = 0; d < dim; ++d) {
      for (double x : line) {
        Point v = u;
        v[d] = x;
        const double fv = value(f, v, r);
        if (fv > fu) u = v, fu = fv;
      }
    }
  }
  for (double h = 0.05; h > 1e-9; h *= 0.25) {
    for (int pass = 0; pass < 60; ++pass) {
      bool moved = false;
      for (int d = 0; d < dim; ++d) {
        for (double sgn : {1.0, -1.0}) {
          Point v = u;
          v[d] = std::clamp(v[d] + sgn * h, 0.0, 1.0);
          if (v[d] == u[d]) continue;
          const double fv = value(f, v, r);
          if (fv > fu) u = v, fu = fv, moved = true;
        }
      }
      if (!moved) break;
    }
  }
}

// N random points, the edges through the best ones and the corners, then a
// pattern search from the best few.
inline Result run(const Ratio& f, int dim, long n, std::uint64_t seed) {
  Result r;
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  constexpr int kTop = 6;
  std::vector<std::pair<double, Point>> top;
  auto keep = [&](double v, const Point& u) {
    if (top.size() < kTop || v > top.back().first) {
      top.emplace_back(v, u);
      std::sort(top.begin(), top.end(), [](auto& a, auto& b) { return a.first > b.first; });
      if (top.size() > kTop) top.pop_back();
    }
  };
  for (long i = 0; i < n; ++i) {
    Point u{};
    for (int d = 0; d < dim; ++d) u[d] = uni(gen);
    keep(value(f, u, r), u);
    ++r.random;
  }
  // Edges: each coordinate of the best points moved to the ends.
  const auto starts = top;
  for (const auto& [v0, u0] : starts) {
    for (int d = 0; d < dim; ++d) {
      for (double e : {0.0, 1e-7, 1.0 - 1e-7, 1.0}) {
        Point u = u0;
        u[d] = e;
        keep(value(f, u, r), u);
      }
    }
  }
  // Corners and mid-edges of the cube.
  int m = 1;
  for (int d = 0; d < dim; ++d) m *= 3;
  for (int c = 0; c < m; ++c) {
    Point u{};
    for (int d = 0, k = c; d < dim; ++d, k /= 3) u[d] = 0.5 * (k % 3);
    keep(value(f, u, r), u);
  }
  for (const auto& [v0, u0] : std::vector(top)) climb(f, dim, u0, r);
  return r;
}

// One case: a sampler (with its target and energy where they matter), the
// dimension of its trial, the random points, the ratio it is held to.
struct Case {
  std::string name;
  int dim;
  long n;
  double limit;
  std::function<Ratio()> make; // sets up the records and returns the ratio
  // Optional second probe over fewer dimensions whose every value is the
  // best of the ratio over the other ones (a dense scan there), for
  // functions whose peak is too narrow for the random points.
  int reduced_dim = 0;
  std::function<Ratio(const Ratio&)> reduce = {};
};

// Cases print as their names in the test output.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline std::string point_text(const Result& r, int dim) {
  std::string s;
  char b[32];
  for (int d = 0; d < dim; ++d) {
    std::snprintf(b, sizeof b, "%s%.9g", d ? ", " : "", r.at[d]);
    s += b;
  }
  return s;
}

// The probe itself: run, or a stand-in that tests of the harness pass.
using Runner = Result (*)(const Ratio& f, int dim, long n, std::uint64_t seed);

// Runs C with RUNNER and checks it; the measured ratio is printed for the
// record.  The probe must also have evaluated the function at the random
// points it claims (N, and N/400 for the reduced probe), each value it
// counts being a real call of the function.
inline void check(const Case& c, Runner runner = run) {
  const Ratio f = c.make();
  long calls = 0;
  const Ratio counted = [&](const Point& u) {
    ++calls;
    return f(u);
  };
  std::uint64_t seed = 1469598103934665603ull;
  for (char ch : c.name) seed = (seed ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
  const auto t0 = std::chrono::steady_clock::now();
  Result r = runner(counted, c.dim, c.n, seed);
  long claimed = c.n;
  if (c.reduced_dim > 0) {
    const Result q = runner(c.reduce(counted), c.reduced_dim, c.n / 400, seed + 1);
    if (q.best > r.best) r.best = q.best, r.at = q.at;
    r.evaluations += q.evaluations;
    r.random += q.random;
    claimed += c.n / 400;
  }
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("probe %-34s max/bound %.5f (limit %.4g) at u = (%s), %ld values, %.2f s\n",
              c.name.c_str(), r.best, c.limit, point_text(r, c.dim).c_str(), r.evaluations, sec);
  EXPECT_GE(r.random, claimed) << c.name << ": fewer random points than claimed";
  EXPECT_GE(calls, r.evaluations) << c.name << ": values counted that were not evaluated";
  // A bound that is the function's value at a node of its scan meets it
  // there up to rounding.
  EXPECT_LE(r.best, c.limit * (1.0 + 1e-6)) << c.name << " at u = (" << point_text(r, c.dim) << ")";
}

} // namespace probe

// The test FIXTURE.NeverBelowItsFunction, one instance (prefix Samplers,
// named as its case) per case of the vector CASES.
#define PROBE_BOUND_TESTS(FIXTURE, CASES)                                                          \
  class FIXTURE : public ::testing::TestWithParam<probe::Case> {};                                 \
  TEST_P(FIXTURE, NeverBelowItsFunction) { probe::check(GetParam()); }                             \
  INSTANTIATE_TEST_SUITE_P(Samplers, FIXTURE, ::testing::ValuesIn(CASES),                          \
                           [](const auto& info) { return info.param.name; })
