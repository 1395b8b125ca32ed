// Writes the bound-nucleon quasi-elastic cross-section table
// "ccqe_xsec_ma1.2.dat" (and its statistical errors) from the generator's
// own physics: see qe_bound_integral.h for the integral.
//
//   make_ccqe_xsec [--threads N] [--out FILE] [--err FILE] [--samples N] [--every N]
//
// --every N writes only the rows k = 1, 1 + N, 1 + 2N, ... of each species
// (each row the same numbers as in the full table): a quick recheck.
//
// Correlated sampling: every point of a species takes the same number of
// samples from the same random stream, so that neighbouring energies (and
// columns) share their statistical error and the table is smooth; nothing
// depends on the number of threads.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/qe/qe.h"
#include "tools/qe_bound_integral.h"

namespace {

struct Options {
  int threads = 2;
  std::string out = "ccqe_xsec_ma1.2.dat";
  std::string err = "ccqe_xsec_ma1.2.err";
  long samples = 1L << 17; // per point, a multiple of 4096
  int every = 1;           // rows written: k % every == 0
};

constexpr int kSpecies = 6;
constexpr int kColumns = 9;

uint64_t species_seed(int s) { return 0x51ce0000ULL + static_cast<uint64_t>(s) * 4096; }

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: make_ccqe_xsec [--threads N] [--out FILE] [--err FILE] "
                       "[--samples N] [--every N]\n");
  std::exit(1);
}

bool write_table(const std::string& path, const std::vector<qetab::Estimate>& est, bool errors,
                 int every) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "%d %.2f", 121, 1.21);
  for (int j = 0; j < kColumns; ++j) std::fprintf(f, " %.3f", qe_detail::table_pfsurf(j));
  std::fprintf(f, "\n");
  std::size_t i = 0;
  for (int s = 0; s < kSpecies; ++s) {
    for (int k = 0; k < qe_detail::table_points(s); k += every) {
      std::fprintf(f, "%4d %7.3f", k + 1, qe_detail::table_energy(s, k));
      for (int j = 0; j < kColumns; ++j, ++i)
        std::fprintf(f, " %.5e", errors ? est[i].error : est[i].value);
      std::fprintf(f, "\n");
    }
  }
  return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const auto val = [&]() -> const char* {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (!std::strcmp(argv[i], "--threads"))
      o.threads = std::atoi(val());
    else if (!std::strcmp(argv[i], "--out"))
      o.out = val();
    else if (!std::strcmp(argv[i], "--err"))
      o.err = val();
    else if (!std::strcmp(argv[i], "--samples"))
      o.samples = std::atol(val());
    else if (!std::strcmp(argv[i], "--every"))
      o.every = std::atoi(val());
    else
      usage();
  }
  if (o.threads < 1) o.threads = 1;
  if (o.samples < 4096) o.samples = 4096;
  if (o.every < 1) o.every = 1;

  struct Task {
    int s, k, j;
  };
  std::vector<Task> tasks;
  for (int s = 0; s < kSpecies; ++s)
    for (int k = 0; k < qe_detail::table_points(s); k += o.every)
      for (int j = 0; j < kColumns; ++j) tasks.push_back({s, k, j});
  std::vector<qetab::Estimate> est(tasks.size());
  qetab::Column cols[kColumns];
  for (int j = 0; j < kColumns; ++j) cols[j] = qetab::column(j);

  const auto t0 = std::chrono::steady_clock::now();
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i; (i = next++) < tasks.size();) {
      const Task& t = tasks[i];
      const float e = qe_detail::table_energy(t.s, t.k);
      est[i] = qetab::integrate_mc(qetab::species_code(t.s), e, cols[t.j], species_seed(t.s), 0.0,
                                   0.0, o.samples, o.samples);
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < o.threads; ++i) pool.emplace_back(work);
  for (auto& th : pool) th.join();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  if (!write_table(o.out, est, false, o.every) || !write_table(o.err, est, true, o.every)) {
    std::fprintf(stderr, "make_ccqe_xsec: cannot write %s or %s\n", o.out.c_str(), o.err.c_str());
    return 1;
  }

  // Summary: samples, and the worst relative error above 0.3 GeV.
  long total = 0;
  double worst = 0.0;
  std::size_t iworst = 0;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    total += est[i].samples;
    const float e = qe_detail::table_energy(tasks[i].s, tasks[i].k);
    if (e > 0.3f && est[i].value > 0.0) {
      const double r = est[i].error / est[i].value;
      if (r > worst) worst = r, iworst = i;
    }
  }
  const Task& w = tasks[iworst];
  std::fprintf(stderr,
               "make_ccqe_xsec: %zu points, %ld samples, %.1f s on %d threads; worst relative "
               "error above 0.3 GeV %.4f%% (species %d, E = %.3f GeV, column %d)\n",
               tasks.size(), total, secs, o.threads, 100.0 * worst, w.s + 1,
               qe_detail::table_energy(w.s, w.k), w.j + 1);
  return 0;
}
