// Writes the eight multi-pion and deep-inelastic cross-section tables
// ("94org_p.dat" ... "98mod_pn.dat") by integrating the generator's own
// dndxdy over x and y: for each parton-density choice, the proton file
// (per proton) and the isoscalar file (mean of proton and neutron), ten
// energy blocks, charged current, columns nu_e nu_mu nu_tau and their
// antineutrinos.  Multi-pion blocks cover 1.3 < W < 2.0 GeV, deep-inelastic
// blocks W >= 2.0 GeV, with W^2 = (1 - x)(M^2 + 2 M E y), M = 0.938 GeV.
//
//   make_apicrs_tables [output directory] [threads]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/dis/apicrs.h"
#include "core/dis/disxsec.h"
#include "core/base/records.h"
#include "tools/apicrs_integral.h"

namespace {

// Fills cross-section tables by numerically integrating the generator's own differential, once for
// each pairing of two parton-density codes with a bodek flag of 0 or 1. For each pairing it sets
// the shared veskdis settings, warms up dndxdy, and then starts a pool of worker threads. The
// workers take (block, row) tasks from an atomic counter and integrate six neutrino codes on
// proton (2212) and neutron (2112) targets. After the threads are joined, the same rows are
// written out twice: per proton, and as the proton-neutron mean.
constexpr double kEps = 2e-5; // relative accuracy of each nested integral
// Sets the order of the six columns in every written row; the neutrino codes are positive and the
// antineutrino codes negative.
constexpr int kCodes[6] = {12, 14, 16, -12, -14, -16};

// Indexed like kCodes, with p holding the proton results and n the neutron results for one energy.
struct Row {
  double p[6], n[6];
};

// The titles are matched to kApiBlockLayout by index alone, so the two must list the blocks in the
// same order.
const char* block_title(int b) {
  static const char* t[kApiBlocks] = {"multi-pion 1.3<W<2.0 GeV, E=0.5-6.5 GeV step 0.1",
                                      "multi-pion 1.3<W<2.0 GeV, E=6.5-25 GeV step 0.5",
                                      "deep-inelastic W>=2.0 GeV, E=0.5-6.5 GeV step 0.1",
                                      "deep-inelastic W>=2.0 GeV, E=6.5-25 GeV step 0.5",
                                      "deep-inelastic W>=2.0 GeV, E=25-50 GeV step 1",
                                      "deep-inelastic W>=2.0 GeV, E=50-100 GeV step 5",
                                      "deep-inelastic W>=2.0 GeV, E=100-2500 GeV step 100",
                                      "deep-inelastic W>=2.0 GeV, E=2500-20000 GeV step 500",
                                      "deep-inelastic W>=2.0 GeV, E=20000-50000 GeV step 1000",
                                      "deep-inelastic W>=2.0 GeV, E=50000-100000 GeV step 2000"};
  return t[b];
}

} // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  unsigned nthreads =
      argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : std::thread::hardware_concurrency();
  // Both a non-numeric thread argument and a hardware_concurrency() of 0 end up as 0 here, and
  // either case falls back to one thread.
  if (nthreads == 0) nthreads = 1;
  const auto t0 = std::chrono::steady_clock::now();
  struct Task {
    int block, row;
  };
  // Tasks are listed block by block and row by row, the same order in which the writer advances
  // its running index i, so rows[i] matches its (block, row) without any lookup.
  std::vector<Task> tasks;
  for (int b = 0; b < kApiBlocks; ++b)
    for (int r = 0; r < kApiBlockLayout[b].rows; ++r) tasks.push_back({b, r});
  const int pdfs[2] = {7, 12};
  for (int ip = 0; ip < 2; ++ip) {
    for (int bodek = 0; bodek <= 1; ++bodek) {
      // Every worker reads veskdis, so it is changed only here, while no thread pool is running.
      veskdis.nepdf = pdfs[ip];
      veskdis.nebodek = bodek;
      dndxdy(14, 2212, 1, 10.0, 0.1, 0.5); // builds the density grid before the threads start
      std::vector<Row> rows(tasks.size());
      std::atomic<std::size_t> next{0};
      auto work = [&] {
        // fetch_add gives each task index to exactly one thread, and each thread writes only its
        // own rows[i], so no locking is needed.
        for (std::size_t i; (i = next.fetch_add(1)) < tasks.size();) {
          const ApiBlock& blk = kApiBlockLayout[tasks[i].block];
          const double e =
              static_cast<double>(blk.e0) + tasks[i].row * static_cast<double>(blk.step);
          const bool mpi = tasks[i].block < 2;
          const double wmin = mpi ? 1.3 : 2.0, wmax = mpi ? 2.0 : 0.0;
          for (int c = 0; c < 6; ++c) {
            rows[i].p[c] = apicrs_int::sigma_w(kCodes[c], 2212, e, wmin, wmax, kEps);
            rows[i].n[c] = apicrs_int::sigma_w(kCodes[c], 2112, e, wmin, wmax, kEps);
          }
        }
      };
      std::vector<std::thread> pool;
      for (unsigned k = 0; k < nthreads; ++k) pool.emplace_back(work);
      for (std::thread& t : pool) t.join();
      // Both files are built from the same rows, so the integration runs only once per density and
      // bodek pairing.
      for (int iso = 0; iso < 2; ++iso) {
        const char* name =
            iso ? fnapicrs_isoscalar_file(pdfs[ip], bodek) : fnapicrs_proton_file(pdfs[ip], bodek);
        const std::string path = dir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
          std::fprintf(stderr, "%s: cannot be created\n", path.c_str());
          return 1;
        }
        std::size_t i = 0;
        for (int b = 0; b < kApiBlocks; ++b) {
          std::fprintf(f, "%s %s\n", iso ? "per nucleon (p+n)/2," : "per proton,", block_title(b));
          for (int r = 0; r < kApiBlockLayout[b].rows; ++r, ++i) {
            std::fprintf(f, "%3d", r + 1);
            for (int c = 0; c < 6; ++c) {
              // For example, a proton value of 2.0 and a neutron value of 4.0 give 3.0 per
              // nucleon.
              const double v = iso ? 0.5 * (rows[i].p[c] + rows[i].n[c]) : rows[i].p[c];
              std::fprintf(f, " %14.7E", v);
            }
            std::fprintf(f, "\n");
          }
        }
        // Errors from buffered writes may only show up at fclose, so it is checked; a failure
        // exits with 1 and keeps any files already written.
        if (std::fclose(f) != 0) {
          std::fprintf(stderr, "%s: write failed\n", path.c_str());
          return 1;
        }
      }
      // The time is measured from t0, so each printed value is the total so far across all
      // pairings.
      const double dt =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::printf("PDF %2d BODEK %d done, %.1f s\n", pdfs[ip], bodek, dt);
      std::fflush(stdout);
    }
  }
  return 0;
}
