// How soon a stop signal ends the work, and how long the work that does not
// look at it lasts.
//
//   bench_stop latency      a SIGTERM 50 ms into a loop that would run its
//                           whole try limit (never accepting, by the test
//                           seams): seconds from the signal to the return
//   bench_stop events N A PV [CODE]
//                           the longest of N events (nevecone) and of N
//                           injected hadrons (hadinject and neffect; CODE,
//                           default 211) on the nucleus of mass number A
//                           (12, 16, 40, 56) at PV MeV/c
// (run from anywhere; needs the source tree)
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/base/records.h"
#include "core/base/runctl.h"
#include "core/base/vector.h"
#include "core/dis/nejet.h"
#include "core/driver/cards.h"
#include "core/driver/event.h"
#include "core/driver/hadinject.h"
#include "core/driver/modsel.h"
#include "resonance/resonance.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Runs F with a SIGTERM 50 ms after its start: seconds from the signal to
// F's return or abandonment (negative when F returned before the signal).
double latency(const std::function<void()>& f) {
  runctl_set_interrupted(0);
  timer_t t;
  sigevent ev{};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = SIGTERM;
  if (timer_create(CLOCK_MONOTONIC, &ev, &t) != 0) return -1.0;
  itimerspec its{};
  its.it_value.tv_nsec = 50000000;
  const auto t0 = Clock::now();
  timer_settime(t, 0, &its, nullptr);
  runctl_event(f); // a poll abandons the work on the signal
  const double s = since(t0) - 0.05;
  timer_delete(t);
  runctl_set_interrupted(0);
  return s;
}

void zero_dcrs(const int&, const int&, const int&, const float&, const float&, const float&,
               const float&, float& d, float& d0) {
  d = d0 = 0.0f;
}
void zero_dcrsx(const int&, const float&, const float&, const float&, float& d, float& d0) {
  d = d0 = 0.0f;
}
// Open at the front end's look at its reach, closed on every pass: the
// Fermi loop runs until it gives up.
int g_crs_calls = 0;
float reach_only_crs(const float&, const int&, const int&) {
  return g_crs_calls++ == 0 ? 1.0f : 0.0f;
}

// A card directory with the data tables and the seed; the card with LINES.
void cards(const std::vector<std::string>& lines) {
  const std::string src = VESK_SOURCE_DIR;
  const fs::path dir = fs::temp_directory_path() / ("vesk-bench-stop-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(src + "/data"))
    if (e.path().extension() == ".dat")
      fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
  std::ifstream in(src + "/examples/vesk.card");
  std::ofstream out(dir / "bench.card");
  const auto key = [](const std::string& l) { return l.substr(0, l.find(' ')); };
  std::string line;
  while (std::getline(in, line)) {
    bool replaced = false;
    for (const std::string& x : lines) replaced = replaced || key(line) == key(x);
    if (!replaced) out << line << "\n";
  }
  for (const std::string& x : lines) out << x << "\n";
  out.close();
  setenv("RANFILE", (src + "/examples/seed.dat").c_str(), 1);
  if (chdir(dir.c_str()) != 0) std::exit(2);
  static std::string card;
  card = (dir / "bench.card").string();
  static char a0[] = "bench_stop";
  static char* args[2] = {a0, card.data()};
  necard_set_args(2, args);
  necard();
  necardev();
  nemodsel_load_tables();
}

void bench_latency() {
  cards({});
  runctl_catch_signals(true);
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  float l[3], me[3], b[3];
  int ierr;
  rsseam.dcrs = zero_dcrs;
  rsseam.dcrse = rsseam.dcrsg = rsseam.dcrsk = zero_dcrsx;
  std::fprintf(stderr, "resonance pion sampler, 10^8 trials:     %.2e s\n",
               latency([&] { rsdt33(1, 14, 2.0f, l, me, b); }));
  std::fprintf(stderr, "resonance eta sampler, 10^8 trials:      %.2e s\n",
               latency([&] { rsdt33e(2, 14, 2.0f, l, me, b, ierr); }));
  rsseam_reset();
  rsseam.spicrs = reach_only_crs;
  posinnuc.ibound = 1;
  std::fprintf(stderr, "resonance front end, 10^5 Fermi passes:  %.2e s\n", latency([&] {
                 g_crs_calls = 0;
                 rsspivct(14, 11, 2.0f, dir, ierr);
               }));
  rsseam_reset();
  nejet_set_capacity(1);
  std::fprintf(stderr, "deep inelastic, 10^6 discarded events:   %.2e s\n", latency([&] {
                 neclrwrk();
                 nework.modene = 26;
                 nework.ipne[0] = 14;
                 nework.pne[0][2] = 30.0f;
                 nework.ipne[1] = 2212;
                 nework.ipne[2] = 13;
                 nework.numne = 3;
                 posinnuc.ibound = 0;
                 nejet(0.0f, 26, ierr);
               }));
  nejet_set_capacity(98);
  veskcard.nemodflg = 11;
  veskcard.crsvesk[1] = 5e-7f; // a few 1e-8 of the total: about one nemodsel in 30 succeeds
  std::fprintf(stderr, "forced mode almost never drawn, 10^6 redraws each: %.2e s\n", latency([] {
                 for (int i = 0; i < kMaxAttempts && !runctl_stop_requested(); ++i)
                   nemodsel(14, 1.0f);
               }));
}

void bench_events(int n, int a, const std::string& pv, int code) {
  const char* z = a == 12 ? "6" : a == 40 ? "18" : a == 56 ? "26" : "8";
  const int nz = std::atoi(z);
  cards({std::string("VESK-NUMBNDP ") + z, "VESK-NUMBNDN " + std::to_string(a - nz),
         "VESK-NUMFREP 0", "VESK-NUMATOM " + std::to_string(a), "EVCT-PV " + pv});
  double worst = 0.0, total = 0.0;
  int iworst = 0, mode = 0;
  for (int i = 1; i <= n; ++i) {
    float pos[3];
    nevecvtx(pos);
    const auto t0 = Clock::now();
    nevecone(i, pos);
    const double s = since(t0);
    total += s;
    if (s > worst) worst = s, iworst = i, mode = nework.modene;
  }
  const float r = hadinject_radius();
  double hworst = 0.0, htotal = 0.0;
  for (int i = 0; i < n; ++i) {
    const auto t0 = Clock::now();
    hadinject(code, r);
    neffect();
    const double s = since(t0);
    htotal += s;
    if (s > hworst) hworst = s;
  }
  std::fprintf(stderr,
               "A %d PV %s MeV/c: events mean %.2e s, longest %.2e s (event %d, mode %d); "
               "hadron %d mean %.2e s, longest %.2e s\n",
               a, pv.c_str(), total / n, worst, iworst, mode, code, htotal / n, hworst);
}

} // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "latency";
  std::fflush(stdout);
  if (!std::freopen("/dev/null", "w", stdout)) return 2;
  if (what == "latency") {
    bench_latency();
  } else if (what == "events" && argc > 4) {
    bench_events(std::atoi(argv[2]), std::atoi(argv[3]), argv[4],
                 argc > 5 ? std::atoi(argv[5]) : 211);
  } else {
    std::fprintf(stderr, "usage: bench_stop latency | events N A PV [CODE]\n");
    return 2;
  }
  return 0;
}
