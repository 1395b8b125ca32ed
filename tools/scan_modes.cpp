// Scan of the interaction modes the selection can pick: for each target,
// neutrino, slot of the selection and energy, the slot's weight (cross
// section times the share of the target's nucleons, per nucleon) and what
// the event driver makes of it when that slot alone can be picked: events
// per attempt, random draws and CPU per event, and whether a failed attempt
// ends at once or runs its generator's try limit.  Each point runs in a
// forked process with a CPU cap, so the scan always ends.
//
// Usage (run from anywhere; needs the source tree):
//   scan_modes [options] > rows.tsv     rows of every point (tab-separated)
//     -t C,O,Ar,Fe,Ow    targets (Ow: oxygen with 2 free protons, scanned
//                        for the slots that can act on a free proton)
//     -n 12,-12,14,-14   neutrinos          -s 1-27    slots (list or a-b)
//     -m 0,1             coherent models (COHEPI) of the coherent slots
//     -c 2               CPU cap per point (s)
//     -e 100             events per point   -j 3       points run at once
//     -g full|coarse     energy grid (coarse: thresholds and few points)
//     -E e1,e2,...       these energies (GeV) instead of the grid
//   The ranges where a picked slot makes no or hardly any event go to
//   standard error at the end of each target.
//   scan_modes point T NU SLOT E [COHEPI [EVENTS]]
//                                       one point in the foreground, with
//                                       the event log on standard output
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/random.h"
#include "core/base/records.h"
#include "core/coh/coh.h"
#include "core/driver/cards.h"
#include "core/driver/event.h"
#include "core/driver/model.h"
#include "core/driver/modsel.h"
#include "deps/cern/fortran.h"
#include "deps/cern/ranlux.h"
#include "resonance/resonance.h"

namespace fs = std::filesystem;

namespace {

// The example card (examples/vesk.card) with LINES ("KEY values") in place
// of its lines of the same key, which are appended at the end.
std::string example_card_with(const std::vector<std::string>& lines) {
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/examples/vesk.card");
  std::string out, line;
  while (std::getline(in, line)) {
    bool replaced = false;
    for (const std::string& l : lines)
      if (line.rfind(l.substr(0, l.find(' ') + 1), 0) == 0) replaced = true;
    if (!replaced) out += line + "\n";
  }
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

struct Target {
  const char* name;
  int n, p, fre, a;
};
const Target kTargets[] = {{"C", 6, 6, 0, 12},
                           {"O", 8, 8, 0, 16},
                           {"Ar", 22, 18, 0, 40},
                           {"Fe", 30, 26, 0, 56},
                           {"Ow", 8, 8, 2, 16}};

// Slots whose target can be a free proton (free, proton split by a draw,
// or any nucleon chosen by the multi-pion and deep-inelastic generator).
const std::set<int> kFreeSlotsNu = {2, 5, 7, 9, 10, 11, 18, 21, 23, 24, 27};
const std::set<int> kFreeSlotsNub = {1, 3, 4, 5, 7, 9, 10, 12, 17, 19, 20, 22, 23, 24, 25, 27};

bool coherent_slot(int ip, int slot) {
  const int m = std::abs(nemodsel_mode(ip, slot));
  return m == 16 || m == 36;
}

struct Options {
  std::vector<std::string> targets = {"C", "O", "Ar", "Fe", "Ow"};
  std::vector<int> nus = {12, -12, 14, -14};
  std::vector<int> slots;
  std::vector<int> models = {0, 1};
  double cap = 2.0;
  int events = 100;
  int jobs = 3;
  bool coarse = false;
  std::vector<double> energies;
};

// What a point's process reports, in memory shared with the scan.
struct Progress {
  double weight, total;  // the slot's weight and the sum of all slots
  long attempts, events, fails;
  double draws_ok, draws_fail, max_draws_fail;
  double cpu_ok, cpu_fail, cpu_first;
  int in_attempt;        // killed inside an attempt
  double attempt_start;  // CPU time at its start
  int stop_status;       // a fatal stop inside the attempt (-1 none)
  int done;
};

struct Point {
  int ip, slot, model;
  float pmev; // neutrino momentum, MeV/c
};

struct StopThrow {
  int status;
};
void throw_stop(int status) { throw StopThrow{status}; }

double cpu_now() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Factor of every slot 0 except SLOT (0: every factor 1).
void set_factors(int ip, int slot) {
  for (int i = 0; i < kModeSlots; ++i) {
    const float f = slot == 0 || i + 1 == slot ? 1.0f : 0.0f;
    if (ip > 0)
      veskcard.crsvesk[i] = f;
    else
      veskcard.crsveskb[i] = f;
  }
}

// Weight of SLOT at the energy the driver computes from momentum PMEV.
float slot_weight(int ip, int slot, float pmev) {
  set_factors(ip, slot);
  float buf[kModeSlots];
  nemodsel_weights(ip, 0.001f * pmev, buf);
  return buf[kModeSlots - 1];
}

// ---- Energies -------------------------------------------------------------

// Lowest momentum (MeV/c, a float) with a positive weight, 0 when none up to
// 100 GeV.
float threshold(int ip, int slot) {
  float lo = 0.0f, hi = 0.0f;
  for (float p = 10.0f; p <= 100000.0f; p += p < 5000.0f ? 10.0f : 1000.0f) {
    if (slot_weight(ip, slot, p) > 0.0f) {
      hi = p;
      break;
    }
    lo = p;
  }
  if (hi == 0.0f) return 0.0f;
  while (std::nextafter(lo, hi) < hi) {
    float mid = 0.5f * (lo + hi);
    if (mid <= lo) mid = std::nextafter(lo, hi);
    if (mid >= hi) break;
    if (slot_weight(ip, slot, mid) > 0.0f)
      hi = mid;
    else
      lo = mid;
  }
  return hi;
}

// Table nodes (GeV) of the slot's cross section up to 5 GeV.
std::vector<double> table_nodes(int ip, int slot) {
  const int m = std::abs(nemodsel_mode(ip, slot));
  std::vector<double> v;
  if (m == 16 || m == 36) {
    for (int k = 1; k <= kCohTableSize && coh_table_energy(k) <= 5.0f; ++k)
      v.push_back(coh_table_energy(k));
  } else if (m == 1 || m == 51 || m == 52) {
    for (int k = 0; k < 100; ++k) v.push_back(0.025 + 0.05 * k);
  } else if (m == 22 || m == 42 || m == 43 || m == 23 || m == 44 || m == 45) {
    for (float e : rs_etbl_eta) v.push_back(e);
  } else if (m == 21 || m == 41 || m == 26 || m == 46) {
    for (int k = 0; k <= 45; ++k) v.push_back(0.5 + 0.1 * k);
  } else {
    for (float e : rs_etbl_pion) v.push_back(e);
  }
  return v;
}

std::vector<float> energy_points(int ip, int slot, const Options& o) {
  std::vector<float> ps;
  if (!o.energies.empty()) {
    for (double e : o.energies) ps.push_back(static_cast<float>(1000.0 * e));
    return ps;
  }
  const float thr = threshold(ip, slot);
  if (thr == 0.0f) return ps;
  const double ethr = 0.001 * thr;
  ps.push_back(thr);
  for (double d : {0.1, 0.3, 1.0, 3.0, 10.0, 30.0, 100.0}) ps.push_back(thr + static_cast<float>(d));
  // Nodes of the table: the first few above the threshold with a step on
  // each side, then every node up to 2 GeV at most 0.05 GeV apart.
  int near = 0;
  double last = 0.0;
  for (double e : table_nodes(ip, slot)) {
    if (e <= ethr || e > 5.0) continue;
    if (near < 3) {
      for (double d : {-1.0, 0.0, 1.0})
        if (1000.0 * e + d > thr) ps.push_back(static_cast<float>(1000.0 * e + d));
      ++near;
    } else if (!o.coarse && (e - last >= 0.0499 || e > 2.0)) {
      ps.push_back(static_cast<float>(1000.0 * e));
      last = e;
    }
  }
  const double step = o.coarse ? 0.25 : 0.05;
  for (double e = std::ceil(ethr / step) * step; e <= 2.0 + 1e-9; e += step)
    if (e > ethr) ps.push_back(static_cast<float>(1000.0 * e));
  for (double e = 2.25; e <= 5.0 + 1e-9; e += o.coarse ? 1.0 : 0.25)
    if (e > ethr) ps.push_back(static_cast<float>(1000.0 * e));
  for (double e : {7.0, 10.0, 20.0, 50.0, 100.0})
    if (e > ethr) ps.push_back(static_cast<float>(1000.0 * e));
  std::sort(ps.begin(), ps.end());
  ps.erase(std::unique(ps.begin(), ps.end(),
                       [](float a, float b) { return b - a < 1e-6f * b + 1e-3f; }),
           ps.end());
  return ps;
}

// ---- One point ------------------------------------------------------------

// Seeds of point PT (the same in the scan and for one point).
void seed_point(const Point& pt) {
  const int32_t seed = 1000003 + static_cast<int32_t>(std::lround(pt.pmev * 7.0f)) + 101 * pt.slot;
  rluxgo(3, seed, 0, 0);
  rm48in(seed + 17, 0, 0);
}

void on_xcpu(int) { _exit(3); }

// Runs point PT in this process, reporting into R (events until N, CPU cap
// CAP seconds, at most the event loop's attempts).
void run_point(const Point& pt, int n, double cap, Progress& r) {
  veskcoh.necohepi = pt.model;
  veskcard.nemodflg = std::abs(nemodsel_mode(pt.ip, pt.slot));
  r.total = slot_weight(pt.ip, 0, pt.pmev);
  r.weight = slot_weight(pt.ip, pt.slot, pt.pmev);
  nevccard.idptevct = pt.ip;
  nevccard.mposevct = 1;
  nevccard.mdirevct = 1;
  nevccard.mpvevct = 1;
  for (int j = 0; j < 3; ++j) nevccard.posevct[j] = 0.0f;
  nevccard.direvct[0] = nevccard.direvct[1] = 0.0f;
  nevccard.direvct[2] = 1.0f;
  nevccard.pvevct[0] = nevccard.pvevct[1] = pt.pmev;
  r.stop_status = -1;
  if (!(r.weight > 0.0f)) {
    r.done = 1;
    return;
  }
  const float pos[3] = {0.0f, 0.0f, 0.0f};
  const double c0 = cpu_now();
  while (r.events < n && r.attempts < kMaxAttempts && cpu_now() - c0 < cap) {
    const double t0 = cpu_now();
    const std::uint64_t d0 = rlu_count();
    r.attempt_start = t0 - c0;
    r.in_attempt = 1;
    int ierr = 1;
    try {
      float pneu[3];
      nevecpnu(pneu);
      nevecgen(pt.ip, pos, pneu, ierr);
    } catch (const StopThrow& s) {
      r.stop_status = s.status;
      ierr = 1;
    }
    const double t = cpu_now() - t0;
    const double d = static_cast<double>(rlu_count() - d0);
    r.in_attempt = 0;
    if (r.attempts == 0) r.cpu_first = t;
    ++r.attempts;
    if (ierr == 0) {
      ++r.events;
      r.cpu_ok += t;
      r.draws_ok += d;
    } else {
      ++r.fails;
      r.cpu_fail += t;
      r.draws_fail += d;
      r.max_draws_fail = std::max(r.max_draws_fail, d);
    }
    if (r.stop_status >= 0) break;
  }
  r.done = 1;
}

// ---- Rows -----------------------------------------------------------------

struct Row {
  Point pt;
  Progress r;
  int killed; // ended by the CPU limit inside an attempt
};

const char* status_of(const Row& w, double cap) {
  if (!(w.r.weight > 0.0)) return "zero";
  if (w.killed) return "hung";
  if (w.r.stop_status >= 0) return "stop";
  if (w.r.attempts >= kMaxAttempts && w.r.events == 0) return "maxatt";
  if (w.r.cpu_ok + w.r.cpu_fail >= cap && w.r.events < 1) return "cap";
  return "ok";
}

// CPU (s) per generated event, the first attempt apart when there are more.
double cpu_per_event(const Row& w, double cap) {
  const double all = w.r.cpu_ok + w.r.cpu_fail + (w.killed ? cap - w.r.attempt_start : 0.0);
  if (w.r.events == 0) return -1.0;
  return all / static_cast<double>(w.r.events);
}

bool flagged(const Row& w, double cap) {
  if (!(w.r.weight > 0.0)) return false;
  if (w.killed || w.r.stop_status >= 0 || w.r.events == 0) return true;
  const double succ = static_cast<double>(w.r.events) / static_cast<double>(w.r.attempts);
  return succ < 0.01 || cpu_per_event(w, cap) > 0.1;
}

void print_header(std::FILE* out) {
  std::fprintf(out,
               "target\tnu\tslot\tmode\tcohepi\tE_GeV\tweight\tshare\tattempts\tevents\tsucc\t"
               "draws_per_ev\tms_per_ev\tms_first\tfails\tdraws_per_fail\tms_per_fail\tstatus\n");
}

void print_row(std::FILE* out, const char* tname, const Row& w, double cap) {
  const Progress& r = w.r;
  const double succ = r.attempts ? static_cast<double>(r.events) / static_cast<double>(r.attempts)
                                 : 0.0;
  const double dpe = r.events ? (r.draws_ok + r.draws_fail) / static_cast<double>(r.events) : -1.0;
  const double cpe = cpu_per_event(w, cap);
  std::fprintf(out, "%s\t%d\t%d\t%d\t%d\t%.5f\t%.5g\t%.4g\t%ld\t%ld\t%.4f\t%.4g\t%.4g\t%.4g\t%ld\t%.4g\t%.4g\t%s\n",
               tname, w.pt.ip, w.pt.slot, nemodsel_mode(w.pt.ip, w.pt.slot),
               coherent_slot(w.pt.ip, w.pt.slot) ? w.pt.model : -1,
               static_cast<double>(0.001f * w.pt.pmev), r.weight,
               r.total > 0.0 ? r.weight / r.total : 0.0, r.attempts + (w.killed ? 1 : 0), r.events,
               succ, dpe, cpe < 0.0 ? -1.0 : 1000.0 * cpe, 1000.0 * r.cpu_first, r.fails,
               r.fails ? r.draws_fail / static_cast<double>(r.fails) : 0.0,
               r.fails ? 1000.0 * r.cpu_fail / static_cast<double>(r.fails) : 0.0,
               status_of(w, cap));
  std::fflush(out);
}

// Ranges of consecutive flagged points of one slot.
void print_summary(std::FILE* out, const char* tname, const std::vector<Row>& rows, double cap) {
  std::size_t i = 0;
  while (i < rows.size()) {
    if (!flagged(rows[i], cap)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    double wlo = rows[i].r.weight, whi = wlo, smax = 0.0, cmin = 1e30;
    long ev = 0, att = 0, fails = 0;
    double dfail = 0.0, cfail = 0.0;
    const char* st = status_of(rows[i], cap);
    while (j < rows.size() && rows[j].pt.ip == rows[i].pt.ip && rows[j].pt.slot == rows[i].pt.slot &&
           rows[j].pt.model == rows[i].pt.model && flagged(rows[j], cap)) {
      wlo = std::min(wlo, rows[j].r.weight);
      whi = std::max(whi, rows[j].r.weight);
      ev += rows[j].r.events;
      att += rows[j].r.attempts + rows[j].killed;
      fails += rows[j].r.fails;
      dfail += rows[j].r.draws_fail;
      cfail += rows[j].r.cpu_fail;
      const double c = cpu_per_event(rows[j], cap);
      if (c > 0.0) cmin = std::min(cmin, c);
      if (rows[j].r.attempts)
        smax = std::max(smax, static_cast<double>(rows[j].r.events) / rows[j].r.attempts);
      ++j;
    }
    const Row& a = rows[i];
    std::fprintf(out,
                 "%-3s nu %3d slot %2d mode %3d%s E %.4f-%.4f GeV (%zu points): weight %.3g-%.3g, "
                 "%ld events in %ld attempts (best %.3g), CPU/event >= %s, failed attempt %.3g "
                 "draws %.3g ms, first %s\n",
                 tname, a.pt.ip, a.pt.slot, nemodsel_mode(a.pt.ip, a.pt.slot),
                 coherent_slot(a.pt.ip, a.pt.slot) ? (a.pt.model ? " Kart" : " RS") : "",
                 static_cast<double>(0.001f * a.pt.pmev),
                 static_cast<double>(0.001f * rows[j - 1].pt.pmev), j - i, wlo, whi, ev, att, smax,
                 cmin < 1e29 ? (std::to_string(cmin) + " s").c_str() : "(none)",
                 fails ? dfail / static_cast<double>(fails) : 0.0,
                 fails ? 1000.0 * cfail / static_cast<double>(fails) : 0.0, st);
    i = j;
  }
  std::fflush(out);
}

// ---- The scan of one target -------------------------------------------------

void setup_target(const Target& t, const std::string& dir) {
  const std::string src = VESK_SOURCE_DIR;
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(src + "/data"))
    if (e.path().extension() == ".dat")
      fs::copy_file(e.path(), fs::path(dir) / e.path().filename(),
                    fs::copy_options::overwrite_existing);
  const std::string card = dir + "/scan.card";
  std::ofstream(card) << example_card_with(
      {"VESK-NUMBNDN " + std::to_string(t.n), "VESK-NUMBNDP " + std::to_string(t.p),
       "VESK-NUMFREP " + std::to_string(t.fre), "VESK-NUMATOM " + std::to_string(t.a),
       "VESK-MODE 0", "VESK-COHEPI 0"});
  setenv("RANFILE", (src + "/examples/seed.dat").c_str(), 1);
  if (chdir(dir.c_str()) != 0) std::exit(2);
  static std::string card_s;
  card_s = card;
  static char prog[] = "scan_modes";
  static char* args[2] = {prog, card_s.data()};
  necard_set_args(2, args);
  fort_set_stop_handler(throw_stop);
  necard();
  necardev();
  nefillmodel();
  nemodsel_load_tables();
}

// Runs the points PTS, JOBS at a time, each in its own process with the
// CPU cap; the rows in the order of PTS, each printed to OUT when done.
std::vector<Row> run_batch(const std::vector<Point>& pts, const Options& o, const char* tname,
                           std::FILE* out) {
  const int jobs = std::max(1, o.jobs);
  auto* shared = static_cast<Progress*>(mmap(nullptr, sizeof(Progress) * jobs,
                                             PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                                             -1, 0));
  std::vector<pid_t> pid(jobs, 0);
  std::vector<std::size_t> which(jobs, 0);
  std::vector<Row> rows(pts.size());
  std::size_t next = 0, running = 0;
  while (next < pts.size() || running > 0) {
    while (next < pts.size() && running < static_cast<std::size_t>(jobs)) {
      int k = 0;
      while (pid[k] != 0) ++k;
      std::memset(&shared[k], 0, sizeof(Progress));
      shared[k].stop_status = -1;
      which[k] = next;
      const Point pt = pts[next++];
      std::fflush(out);
      const pid_t c = fork();
      if (c == 0) {
        rlimit core = {0, 0};
        setrlimit(RLIMIT_CORE, &core);
        const rlim_t lim = static_cast<rlim_t>(std::ceil(o.cap)) + 1;
        rlimit cpu = {lim, lim + 5};
        setrlimit(RLIMIT_CPU, &cpu);
        std::signal(SIGXCPU, on_xcpu);
        seed_point(pt);
        run_point(pt, o.events, o.cap, shared[k]);
        _exit(0);
      }
      pid[k] = c;
      ++running;
    }
    int status = 0;
    const pid_t d = wait(&status);
    if (d <= 0) break;
    for (int k = 0; k < jobs; ++k) {
      if (pid[k] != d) continue;
      Row& w = rows[which[k]];
      w.pt = pts[which[k]];
      w.r = shared[k];
      w.killed = !w.r.done;
      print_row(out, tname, w, o.cap);
      pid[k] = 0;
      --running;
    }
  }
  munmap(shared, sizeof(Progress) * jobs);
  return rows;
}

bool same_variant(const Point& a, const Point& b) {
  return a.ip == b.ip && a.slot == b.slot && a.model == b.model;
}

bool row_less(const Row& a, const Row& b) {
  if (a.pt.ip != b.pt.ip) return a.pt.ip > b.pt.ip;
  if (a.pt.slot != b.pt.slot) return a.pt.slot < b.pt.slot;
  if (a.pt.model != b.pt.model) return a.pt.model < b.pt.model;
  return a.pt.pmev < b.pt.pmev;
}

void scan_target(const Target& t, const Options& o, std::FILE* out, std::FILE* err) {
  const std::string dir =
      (fs::temp_directory_path() / ("vesk-scan-modes-" + std::to_string(getpid()))).string();
  std::fflush(stdout);
  if (!std::freopen("/dev/null", "w", stdout)) std::exit(2);
  setup_target(t, dir);
  const auto wall0 = std::time(nullptr);

  std::vector<Point> pts;
  const bool free_only = t.fre > 0;
  for (int ip : o.nus) {
    for (int slot = 1; slot <= kModeSlots; ++slot) {
      if (!o.slots.empty() && std::find(o.slots.begin(), o.slots.end(), slot) == o.slots.end())
        continue;
      if (nemodsel_mode(ip, slot) == 0) continue;
      if (free_only && !(ip > 0 ? kFreeSlotsNu : kFreeSlotsNub).count(slot)) continue;
      const std::vector<int> models = coherent_slot(ip, slot) ? o.models : std::vector<int>{0};
      for (int m : models) {
        veskcoh.necohepi = m;
        const std::vector<float> ps = energy_points(ip, slot, o);
        if (ps.empty())
          std::fprintf(err, "%-3s nu %3d slot %2d mode %3d: weight 0 up to 100 GeV\n", t.name, ip,
                       slot, nemodsel_mode(ip, slot));
        for (float p : ps) pts.push_back({ip, slot, m, p});
      }
    }
  }
  std::fprintf(err, "%s: %zu points\n", t.name, pts.size());
  std::fflush(err);

  std::vector<Row> rows = run_batch(pts, o, t.name, out);
  // Where a flagged point and a good one are neighbours, the boundary is
  // bisected (to about 1/32 of the step, at least 0.05 MeV).
  for (int round = 0; round < (o.energies.empty() ? 5 : 0); ++round) {
    std::sort(rows.begin(), rows.end(), row_less);
    std::vector<Point> more;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
      const Row &a = rows[i], &b = rows[i + 1];
      if (!same_variant(a.pt, b.pt) || flagged(a, o.cap) == flagged(b, o.cap)) continue;
      if (b.pt.pmev - a.pt.pmev < 0.1f) continue;
      Point m = a.pt;
      m.pmev = 0.5f * (a.pt.pmev + b.pt.pmev);
      more.push_back(m);
    }
    if (more.empty()) break;
    std::fprintf(err, "%s: %zu boundary points (round %d)\n", t.name, more.size(), round + 1);
    std::fflush(err);
    const std::vector<Row> add = run_batch(more, o, t.name, out);
    rows.insert(rows.end(), add.begin(), add.end());
  }
  std::sort(rows.begin(), rows.end(), row_less);
  std::fprintf(err, "%s: %zu points in %ld s\n", t.name, rows.size(),
               static_cast<long>(std::time(nullptr) - wall0));
  print_summary(err, t.name, rows, o.cap);
  fs::remove_all(dir);
}

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> v;
  std::stringstream in(s);
  std::string x;
  while (std::getline(in, x, ',')) v.push_back(x);
  return v;
}

const Target* find_target(const std::string& n) {
  for (const Target& t : kTargets)
    if (n == t.name) return &t;
  std::fprintf(stderr, "scan_modes: unknown target %s\n", n.c_str());
  std::exit(2);
}

// One point in the foreground, its log on standard output.
int run_one(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: scan_modes point T NU SLOT E [COHEPI [EVENTS]]\n");
    return 2;
  }
  const Target* t = find_target(argv[2]);
  Point pt{std::atoi(argv[3]), std::atoi(argv[4]), argc > 6 ? std::atoi(argv[6]) : 0,
           static_cast<float>(1000.0 * std::atof(argv[5]))};
  const int n = argc > 7 ? std::atoi(argv[7]) : 10;
  const std::string dir =
      (fs::temp_directory_path() / ("vesk-scan-modes-" + std::to_string(getpid()))).string();
  const int saved = dup(1);
  if (!std::freopen("/dev/null", "w", stdout)) return 2;
  setup_target(*t, dir);
  std::fflush(stdout);
  dup2(saved, 1);
  seed_point(pt); // as the scan does, to repeat what it saw
  Progress r{};
  run_point(pt, n, 60.0, r);
  std::fflush(stdout);
  Row w{pt, r, 0};
  print_header(stderr);
  print_row(stderr, t->name, w, 60.0);
  fs::remove_all(dir);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "point") == 0) return run_one(argc, argv);
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string f = argv[i], v = argv[i + 1];
    if (f == "-t") {
      o.targets = split(v);
    } else if (f == "-n") {
      o.nus.clear();
      for (const auto& x : split(v)) o.nus.push_back(std::atoi(x.c_str()));
    } else if (f == "-s") {
      for (const auto& x : split(v)) {
        const auto d = x.find('-');
        const int a = std::atoi(x.substr(0, d).c_str());
        const int b = d == std::string::npos ? a : std::atoi(x.substr(d + 1).c_str());
        for (int s = a; s <= b; ++s) o.slots.push_back(s);
      }
    } else if (f == "-m") {
      o.models.clear();
      for (const auto& x : split(v)) o.models.push_back(std::atoi(x.c_str()));
    } else if (f == "-c") {
      o.cap = std::atof(v.c_str());
    } else if (f == "-e") {
      o.events = std::atoi(v.c_str());
    } else if (f == "-j") {
      o.jobs = std::atoi(v.c_str());
    } else if (f == "-g") {
      o.coarse = v == "coarse";
    } else if (f == "-E") {
      for (const auto& x : split(v)) o.energies.push_back(std::atof(x.c_str()));
    } else {
      std::fprintf(stderr, "scan_modes: unknown option %s\n", f.c_str());
      return 2;
    }
  }
  std::fflush(stdout);
  const int saved = dup(1);
  std::FILE* out = fdopen(saved, "w");
  print_header(out);
  for (const std::string& tn : o.targets) {
    const Target* t = find_target(tn);
    std::fflush(out);
    std::fflush(stderr);
    const pid_t c = fork();
    if (c == 0) {
      scan_target(*t, o, out, stderr);
      std::fflush(out);
      _exit(0);
    }
    int st = 0;
    waitpid(c, &st, 0);
  }
  return 0;
}
