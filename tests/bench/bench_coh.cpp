// Speed of coherent-pion event generation in the Rein-Sehgal and Kartavtsev
// models (charged and neutral current, oxygen target), and the Rein-Sehgal
// bounds.  The Kartavtsev branch writes its diagnostic lines; standard
// output goes to /dev/null.
//
//   bench_coh                     1, 3 and 10 GeV, both models
//   bench_coh high [S [E...]]     forced Rein-Sehgal nu_mu CC events on
//                                 oxygen at E (default 100 200 500 999 GeV),
//                                 events made until S CPU seconds (default
//                                 60) are spent
//   bench_coh forced A S E...     the same on the nucleus of mass number A
//                                 (12 carbon, 16 oxygen, 40 argon, 56 iron)
//   bench_coh bounds [E...]       Rein-Sehgal bound over the largest value of
//                                 the differential, table and sampler, for
//                                 C, O, Ar, Fe, CC and NC (default 1 3 9.99
//                                 30 GeV)
//   bench_coh raised              the energies up to 50 GeV where the
//                                 sampler raises the table's bound, and its
//                                 ratio to the largest value there
//   bench_coh kart [S]            Kartavtsev, C, O, Ar, Fe, nu_e CC, nu_mu
//                                 CC and NC from the opening energies to
//                                 1000 GeV: the table, the integral it was
//                                 made from, the integral over the region
//                                 the sampler reaches, and forced events
//                                 (tries and CPU per event, failed
//                                 attempts, S CPU seconds per row at most,
//                                 default 2); then over every node to 5 GeV
//                                 the range of reached / table
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/base/mass.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/coh/coh.h"
#include "deps/cern/ranlux.h"
#include "tests/coh/kart_region.h"
#include "tests/support/support.h"

namespace {

void bench(int model, int ipar, int mode, float e, int n) {
  veskcoh.necohepi = model;
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  const std::uint64_t d0 = rlu_count();
  int fails = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    int ierr;
    necohvct(ipar, e, mode, dir, ierr);
    fails += ierr;
  }
  const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::fprintf(stderr,
               "%-12s mode %3d E %6.1f GeV: %10.4g events/s, %8.1f draws/event, %d failures\n",
               model == 0 ? "Rein-Sehgal" : "Kartavtsev", mode, e, n / dt,
               static_cast<double>(rlu_count() - d0) / n, fails);
}

// The target of mass number A: carbon, oxygen, argon, iron.
void set_target(int a) {
  switch (a) {
  case 12:
    vesktarget = {6, 6, 0, 12};
    break;
  case 40:
    vesktarget = {22, 18, 0, 40};
    break;
  case 56:
    vesktarget = {30, 26, 0, 56};
    break;
  default:
    vesktarget = {8, 8, 0, 16};
  }
}

// Forced Rein-Sehgal events at E until BUDGET CPU seconds are spent: tries
// (six draws each) and CPU seconds per accepted event.  A call that reaches
// the try limit counts with its tries; the next call starts afresh, as the
// event loop's next attempt does.  The first call (the bound's scan) is
// timed apart.
void bench_high(float e, double budget) {
  veskcoh.necohepi = 0;
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  int ierr;
  const std::clock_t cs = std::clock();
  necohvct(14, e, 16, dir, ierr);
  const double first = static_cast<double>(std::clock() - cs) / CLOCKS_PER_SEC;
  const std::uint64_t d0 = rlu_count();
  const std::clock_t c0 = std::clock();
  int events = 0, fails = 0;
  double cpu = 0.0;
  do {
    necohvct(14, e, 16, dir, ierr);
    if (ierr == 0)
      ++events;
    else
      ++fails;
    cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  } while (cpu < budget);
  const double tries = static_cast<double>(rlu_count() - d0) / 6.0;
  const double per = events > 0 ? 1.0 / events : 0.0;
  std::fprintf(stderr,
               "Rein-Sehgal CC A %2d E %6.2f GeV: %d events, %d calls at the try limit, %.3g "
               "tries/event, %.3g CPU s/event, %.1f ns/try; first call %.3g s\n",
               vesktarget.numatom, e, events, fails, tries * per, cpu * per, cpu / tries * 1e9,
               first);
}

// FN(A, CC, pion mass, muon mass) on carbon, oxygen, argon and iron, each
// for the charged then the neutral current, with the target and
// nework.modene set.
template <class Fn>
void each_target(const Fn& fn) {
  float mpic, mpi0, mmu;
  mcmassgv(211, mpic);
  mcmassgv(111, mpi0);
  mcmassgv(13, mmu);
  for (int a : {12, 16, 40, 56}) {
    set_target(a);
    for (bool cc : {true, false}) {
      nework.modene = cc ? 16 : 36;
      fn(a, cc, cc ? mpic : mpi0, mmu);
    }
  }
}

// Table bound and sampler bound over the largest value (from the scan) at E.
void bench_bounds(const std::vector<float>& es) {
  std::printf("bound / largest value of the differential: table, sampler\n");
  each_target([&](int a, bool cc, float pim, float mmu) {
    std::fprintf(stderr, "A %2d %s", a, cc ? "CC" : "NC");
    for (float e : es) {
      const float big = dcohmxnerein_scan(e, pim, mmu, static_cast<float>(a), cc) / 1.2f;
      const float table = dcohmxnerein(e);
      const float used = dcohmxnerein_sampler(e, pim, mmu, static_cast<float>(a), cc);
      std::fprintf(stderr, "  %6.2f GeV %6.3f %6.3f", e, table / big,
                   e > kReinScanAbove ? 0.0f : used / big);
    }
    std::fprintf(stderr, "\n");
  });
}

// The energy ranges up to 50 GeV where the sampler's bound is not the
// table's (edges to a float by bisection), and the sampler's bound over the
// largest value there (every 0.01 GeV, and at the ranges' ends).
void bench_raised() {
  each_target([](int a, bool cc, float pim, float mmu) {
    const float atomn = static_cast<float>(a);
    const auto raised = [&](float e) {
      return dcohmxnerein_sampler(e, pim, mmu, atomn, cc) != dcohmxnerein(e);
    };
    // The first float at which RAISED changes between LO and HI.
    const auto edge = [&](float lo, float hi) {
      const bool r0 = raised(lo);
      for (;;) {
        const float mid = static_cast<float>(0.5 * (static_cast<double>(lo) + hi));
        if (mid <= lo || mid >= hi) return hi;
        (raised(mid) == r0 ? lo : hi) = mid;
      }
    };
    std::vector<std::pair<float, float>> ranges;
    constexpr double kStep = 0.0005;
    bool in = false;
    float start = 0.0f, prev = 0.1f;
    for (double ed = 0.1; ed <= 50.0; ed += kStep) {
      const float e = static_cast<float>(ed);
      const bool r = raised(e);
      if (r != in) {
        const float at = edge(prev, e);
        if (r)
          start = at;
        else
          ranges.emplace_back(start, at);
        in = r;
      }
      prev = e;
    }
    if (in) ranges.emplace_back(start, 50.0f);
    double lo = 1e30, hi = 0.0, lo1 = 1e30, hi1 = 0.0;
    for (const auto& rg : ranges) {
      std::vector<float> es{rg.first, std::nextafter(rg.second, 0.0f)};
      for (double ed = std::ceil(rg.first * 100.0) / 100.0; ed < rg.second; ed += 0.01)
        es.push_back(static_cast<float>(ed));
      for (float e : es) {
        if (!raised(e)) continue;
        const double r = dcohmxnerein_sampler(e, pim, mmu, atomn, cc) /
                         (dcohmxnerein_scan(e, pim, mmu, atomn, cc) / 1.2);
        lo = std::min(lo, r), hi = std::max(hi, r);
        if (e >= 1.0f) lo1 = std::min(lo1, r), hi1 = std::max(hi1, r);
      }
    }
    std::fprintf(stderr, "A %2d %s: %zu ranges", a, cc ? "CC" : "NC", ranges.size());
    for (const auto& rg : ranges) std::fprintf(stderr, " [%.5g, %.5g)", rg.first, rg.second);
    if (!ranges.empty())
      std::fprintf(stderr, "\n      bound / largest value %.3f-%.3f (%.3f-%.3f from 1 GeV)", lo, hi,
                   lo1, hi1);
    std::fprintf(stderr, "\n");
  });
}

} // namespace

// Forced events at E until N are made or BUDGET CPU seconds are spent:
// tries (five draws each, one more per acceptance test) and CPU ms per
// event, and the attempts that made no event.
void kart_events(int ipar, int mode, float e, int n, double budget, double& tries, double& ms,
                 int& fails) {
  veskcoh.necohepi = 1;
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  necohvct_reset_counters();
  const std::uint64_t d0 = rlu_count();
  const std::clock_t c0 = std::clock();
  int events = 0;
  double cpu = 0.0;
  fails = 0;
  while (events < n && cpu < budget) {
    int ierr;
    necohvct(ipar, e, mode, dir, ierr);
    if (ierr != 0)
      ++fails;
    else
      ++events;
    cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  }
  tries = events > 0 ? static_cast<double>(rlu_count() - d0) / 5.0 / events : 0.0;
  ms = events > 0 ? 1e3 * cpu / events : 0.0;
}

// On standard error, one row per current and energy: the table on carbon (the reference; on
// other targets it scales by (A/12)^(1/3), as the region does not change),
// the integral the table was made from (unit factor included, before the
// correction through the given rows; table energies only), the integral
// over the region the sampler reaches, and per target the tries and CPU
// milliseconds per forced event.
void bench_kart(double budget) {
  const auto stored = kart_region::stored_integrals();
  struct Current {
    const char* name;
    int lepton, ipar, mode, icc, column;
    std::vector<float> es;
  };
  const std::vector<float> low = {0.14f, 0.15f, 0.17f, 0.2f,  0.3f,   0.5f,   0.6f,
                                  0.7f,  1.0f,  2.0f,  5.0f, 10.0f, 100.0f, 1000.0f};
  const Current cur[] = {
      {"nu_e CC", 11, 12, 16, 1, 0, low},
      {"nu_mu CC",
       13,
       14,
       16,
       1,
       1,
       {0.6f, 0.65f, 0.66f, 0.7f, 0.8f, 1.0f, 1.5f, 2.0f, 3.0f, 5.0f, 10.0f, 100.0f, 1000.0f}},
      {"NC", 0, 14, 36, 0, 3, low},
  };
  std::fprintf(stderr,
               "| current | E (GeV) | table (C) | its integral | reached | reached / table | "
               "tries/event C, O, Ar, Fe | CPU ms/event C, O, Ar, Fe | failed attempts |\n");
  std::fprintf(stderr, "|---|---|---|---|---|---|---|---|---|\n");
  for (const Current& c : cur) {
    float mpi, ml = 0.0f;
    mcmassgv(c.lepton != 0 ? 211 : 111, mpi);
    if (c.lepton != 0) mcmassgv(c.lepton, ml);
    std::fprintf(stderr, "%s: the region opens at %.7g GeV\n", c.name,
                 cohkart_threshold(mpi, ml, c.lepton != 0));
    for (float e : c.es) {
      int k = 0;
      for (int j = 1; j <= kCohTableSize; ++j)
        if (std::fabs(coh_table_energy(j) - e) <= 1e-6f * e) k = j;
      double err;
      const double reach =
          kart_region::kTableFactor * kart_region::reach(e, c.lepton, 4000000, err);
      set_target(12);
      const float tab = cohcrsnekart(e, c.ipar, c.icc);
      char spec[32] = "-", ratio[32] = "-", rch[64];
      if (k > 0)
        std::snprintf(spec, sizeof spec, "%.4g", kart_region::kTableFactor * stored[k][c.column]);
      if (tab > 0.0f) std::snprintf(ratio, sizeof ratio, "%.4f", reach / tab);
      std::snprintf(rch, sizeof rch, reach > 0.0 ? "%.4g (%.1g)" : "0", reach,
                    kart_region::kTableFactor * err);
      std::string tries, ms;
      int failed = 0;
      for (int a : {12, 16, 40, 56}) {
        set_target(a);
        double t = 0.0, m = 0.0;
        int f = 0;
        if (reach > 0.0) kart_events(c.ipar, c.mode, e, 1000, budget, t, m, f);
        failed += f;
        char b1[32], b2[32];
        std::snprintf(b1, sizeof b1, "%s%.3g", a == 12 ? "" : ", ", t);
        std::snprintf(b2, sizeof b2, "%s%.3g", a == 12 ? "" : ", ", m);
        tries += b1, ms += b2;
      }
      std::fprintf(stderr, "| %s | %g | %.4g | %s | %s | %s | %s | %s | %d |\n", c.name, e, tab,
                   spec, rch, ratio, tries.c_str(), ms.c_str(), failed);
    }
  }
  // Every node from the opening energy to 5 GeV: reached / table and the
  // stored integral against the reached one, in standard errors.
  for (const Current& c : cur) {
    double lo = 1e300, hi = 0.0, worst = 0.0;
    float elo = 0.0f, ehi = 0.0f, eworst = 0.0f;
    int nodes = 0;
    set_target(12);
    for (int k = 1; k <= kCohTableSize && coh_table_energy(k) <= 5.0f; ++k) {
      const float e = coh_table_energy(k);
      const float tab = cohcrsnekart(e, c.ipar, c.icc);
      double err;
      const double reach = kart_region::reach(e, c.lepton, 1000000, err);
      if (!(tab > 0.0f) || !(reach > 0.0)) {
        if ((tab > 0.0f) != (reach > 0.0))
          std::fprintf(stderr, "%s %g GeV: table %g, reached %.4g\n", c.name, e, tab,
                       kart_region::kTableFactor * reach);
        continue;
      }
      ++nodes;
      const double r = kart_region::kTableFactor * reach / tab;
      if (r < lo) lo = r, elo = e;
      if (r > hi) hi = r, ehi = e;
      const double dev = std::fabs(stored[k][c.column] - reach) / err;
      if (dev > worst) worst = dev, eworst = e;
    }
    std::fprintf(stderr,
                 "%s, %d nodes to 5 GeV: reached / table %.4f (%g GeV) to %.4f (%g GeV); stored "
                 "integral within %.1f standard errors of the reached (largest at %g GeV)\n",
                 c.name, nodes, lo, elo, hi, ehi, worst, eworst);
  }
}

int main(int argc, char** argv) {
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  rluxgo(3, 314159265, 0, 0);
  set_target(16);
  if (argc > 1 && std::strcmp(argv[1], "raised") == 0) {
    bench_raised();
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "kart") == 0) {
    bench_kart(argc > 2 ? std::atof(argv[2]) : 2.0);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "bounds") == 0) {
    std::vector<float> es;
    for (int i = 2; i < argc; ++i) es.push_back(static_cast<float>(std::atof(argv[i])));
    if (es.empty()) es = {1.0f, 3.0f, 9.99f, 30.0f};
    bench_bounds(es);
    return 0;
  }
  const bool forced = argc > 2 && std::strcmp(argv[1], "forced") == 0;
  if (forced || (argc > 1 && std::strcmp(argv[1], "high") == 0)) {
    int arg = 2;
    if (forced) set_target(std::atoi(argv[arg++]));
    const double budget = argc > arg ? std::atof(argv[arg]) : 60.0;
    std::vector<float> es;
    for (int i = arg + 1; i < argc; ++i) es.push_back(static_cast<float>(std::atof(argv[i])));
    if (es.empty()) es = {100.0f, 200.0f, 500.0f, 999.0f};
    for (float e : es) bench_high(e, budget);
    return 0;
  }
  for (int model : {0, 1}) {
    for (float e : {1.0f, 3.0f, 10.0f}) {
      const int n = model == 0 ? 20000 : 2000;
      bench(model, 14, 16, e, n);
      bench(model, 14, 36, e, n);
    }
  }
  return 0;
}
