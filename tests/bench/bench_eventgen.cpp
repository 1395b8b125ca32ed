// Complete events per second of the event loop of eventgen on the example
// card (1 GeV muon neutrinos on oxygen with two free protons), written to
// a ROOT file with the console log going to /dev/null, and the share of
// time per stage.  The neutrino momentum and the coherent-pion model can
// be changed from the command line, and further card lines given, each
// replacing the card's lines of its key.
// Usage: bench_eventgen [events [momentum MeV/c [COHEPI [card line ...]]]]
//   e.g. bench_eventgen 20000; bench_eventgen 5000 10000.; bench_eventgen 5000 1000. 1
//        bench_eventgen 5000 1000. 0 "EVCT-MPV 2" "EVCT-PV 500. 3000."
// (run from anywhere; needs the source tree)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/random.h"
#include "core/base/records.h"
#include "core/driver/cards.h"
#include "core/driver/event.h"
#include "core/driver/model.h"
#include "core/driver/modsel.h"
#include "veskclass/veskfill.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Each stage indexes g_t and kNames, and kStages is their length, so a new stage needs its name
// added to kNames in the same position.
enum Stage { kXsec, kGenQe, kGenRes, kGenApi, kGenCoh, kPion, kOtherTr, kNrintr, kFill, kStages };
const char* kNames[kStages] = {"mode-selection cross sections",
                               "quasi-elastic and NC elastic",
                               "resonance front ends",
                               "multi-pion and deep-inelastic",
                               "coherent pion",
                               "pion transport (eftrace)",
                               "eta, kaon, omega transport",
                               "nucleon rescattering (nrintr)",
                               "output fill and listing"};
// Seconds spent in each stage, summed over the loop; they are zeroed after the warm-up event.
double g_t[kStages];

// Adds the wall time from construction to destruction to g_t[s]. A wrapper therefore times exactly
// the call made inside its body.
struct Timer {
  Stage s;
  Clock::time_point t0 = Clock::now();
  explicit Timer(Stage st) : s(st) {}
  ~Timer() { g_t[s] += std::chrono::duration<double>(Clock::now() - t0).count(); }
};

// Holds the real cross-section entries; each t_ wrapper below forwards to them under a timer. It
// must be filled before the wrapper table is installed, or the wrappers would call empty entries.
ModselXsec g_x;
float t_qeb(float e, int ip) {
  Timer t(kXsec);
  return g_x.fnelspau_select(e, ip);
}
float t_qef(float e, int ip) {
  Timer t(kXsec);
  return g_x.fnelscrs(e, ip);
}
float t_ncf(float e, int ip, int k) {
  Timer t(kXsec);
  return g_x.fnelscrn(e, ip, k);
}
float t_ncb(float e, int ip, int k) {
  Timer t(kXsec);
  return g_x.fnelspan(e, ip, k);
}
float t_coh(float e, int ip, int k) {
  Timer t(kXsec);
  return g_x.cohcrsne(e, ip, k);
}
float t_api(float e, int ip, int k, float r, float& s) {
  Timer t(kXsec);
  return g_x.fnapicrs(e, ip, k, r, s);
}
void t_reach(int ip, float e, bool open[kModeSlots]) {
  Timer t(kXsec);
  g_x.reach(ip, e, open);
}
float t_spi(float e, int ip, int k) {
  Timer t(kXsec);
  return g_x.rsspicrs(e, ip, k);
}
float t_eta(float e, int ip, int k) {
  Timer t(kXsec);
  return g_x.rssetcrs(e, ip, k);
}
float t_ka(float e, int ip, int k) {
  Timer t(kXsec);
  return g_x.rsskcrs(e, ip, k);
}
float t_ga(float e, int ip, int k) {
  Timer t(kXsec);
  return g_x.rssgcrs(e, ip, k);
}

// The real event generators, which the timed wrappers below forward to.
NeventGenerators g_g;
void t_elsvcp(int ip, float e, const float d[3], int& ierr) {
  Timer t(kGenQe);
  g_g.neelsvcp(ip, e, d, ierr);
}
void t_elsvct(int ip, float e, const float d[3], int& ierr) {
  Timer t(kGenQe);
  g_g.neelsvct(ip, e, d, ierr);
}
void t_coh(int ip, float e, int m, const float d[3], int& ierr) {
  Timer t(kGenCoh);
  g_g.necohvct(ip, e, m, d, ierr);
}
void t_sg(int ip, int m, float e, const float d[3], int& ierr) {
  Timer t(kGenRes);
  g_g.rssgvct(ip, m, e, d, ierr);
}
void t_sp(int ip, int m, float e, const float d[3], int& ierr) {
  Timer t(kGenRes);
  g_g.rsspivct(ip, m, e, d, ierr);
}
void t_ap(int ip, int m, float e, const float d[3], int& ierr) {
  Timer t(kGenApi);
  g_g.neapivct(ip, m, e, d, ierr);
}
void t_elsvnp(int ip, float e, const float d[3], int& ierr, int m) {
  Timer t(kGenQe);
  g_g.neelsvnp(ip, e, d, ierr, m);
}
void t_elsvnt(int ip, float e, int m, const float d[3], int& ierr) {
  Timer t(kGenQe);
  g_g.neelsvnt(ip, e, m, d, ierr);
}
void t_se(int ip, int m, float e, const float d[3], int& ierr) {
  Timer t(kGenRes);
  g_g.rssetvct(ip, m, e, d, ierr);
}
void t_sk(int ip, int m, float e, const float d[3], int& ierr) {
  Timer t(kGenRes);
  g_g.rsskvct(ip, m, e, d, ierr);
}

// The real transport entries, which the timed wrappers below forward to.
TransportEntries g_tr;
void t_eftrace(float a, float z, int k, const float x[3], const float p[3], int& n, int& nz,
               int& kf, float po[3]) {
  Timer t(kPion);
  g_tr.eftrace(a, z, k, x, p, n, nz, kf, po);
}
void t_eta(const float x[3], const float p[3], int& ns, int& nd, float p1[3], float p2[3], int& k1,
           int& k2) {
  Timer t(kOtherTr);
  g_tr.eftrceta(x, p, ns, nd, p1, p2, k1, k2);
}
void t_ka(const float p[3], int k, float po[3], int& ko, const float x[3]) {
  Timer t(kOtherTr);
  g_tr.eftrcka(p, k, po, ko, x);
}
void t_om(const float x[3], const float p[3], int k, int& nf) {
  Timer t(kOtherTr);
  g_tr.eftrcomega(x, p, k, nf);
}
void t_nrintr() {
  Timer t(kNrintr);
  g_tr.nrintr();
}

} // namespace

int main(int argc, char** argv) {
  const int nev = argc > 1 ? std::atoi(argv[1]) : 20000;
  const std::string pv = argc > 2 ? argv[2] : "1000.";
  const std::string cohepi = argc > 3 ? argv[3] : "0";
  std::vector<std::string> extra = {"EVCT-PV " + pv, "VESK-COHEPI " + cohepi};
  // The key is the text up to the first space: "EVCT-PV 500. 3000." has the key "EVCT-PV". A line
  // with no space is its own key, because find returns npos and substr then takes the whole
  // string.
  const auto key = [](const std::string& l) { return l.substr(0, l.find(' ')); };
  for (int i = 4; i < argc; ++i) {
    // A later argument removes any earlier line with the same key, including the defaults. For
    // example, "EVCT-PV 2000." replaces "EVCT-PV 1000.".
    std::erase_if(extra, [&](const std::string& x) { return key(x) == key(argv[i]); });
    extra.push_back(argv[i]);
  }
  const std::string src = VESK_SOURCE_DIR;
  // The process id in the name keeps concurrent runs from sharing a scratch directory.
  const fs::path dir =
      fs::temp_directory_path() / ("vesk-bench-eventgen-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Copies the .dat files into the scratch directory, which becomes the working directory below.
  for (const auto& e : fs::directory_iterator(src + "/data"))
    if (e.path().extension() == ".dat") fs::copy_file(e.path(), dir / e.path().filename());
  // The example card with the momentum, the coherent-pion model and the
  // lines of the command line.
  const std::string card = (dir / "bench.card").string(), seed = src + "/examples/seed.dat";
  {
    std::ifstream in(src + "/examples/vesk.card");
    std::ofstream out(card);
    std::string line;
    while (std::getline(in, line)) {
      bool replaced = false;
      // Drops every card line whose key matches any extra line. The extra lines are then appended,
      // so each key ends up with a single value.
      for (const std::string& x : extra) replaced = replaced || key(line) == key(x);
      if (!replaced) out << line << "\n";
    }
    for (const std::string& x : extra) out << x << "\n";
  }
  // Overwrites any RANFILE already in the environment with the example seed file.
  setenv("RANFILE", seed.c_str(), 1);
  if (chdir(dir.c_str()) != 0) return 2;
  // Buffered output is flushed first so that it reaches the real stdout before it is redirected.
  // The dup keeps the original descriptor for the final report.
  std::fflush(stdout);
  const int saved = dup(1);
  if (!std::freopen("/dev/null", "w", stdout)) return 2;

  // necard takes its arguments in argv form, with the card path in the first argument position.
  char* args[2] = {argv[0], const_cast<char*>(card.c_str())};
  necard_set_args(2, args);
  necard();
  necardev();
  nefillmodel();
  // The real entries are taken only after the card and model setup above. The wrapper tables are
  // local to main, which outlives every event.
  g_x = nemodsel_xsec();
  // The initialiser order must follow the field order of ModselXsec, because each wrapper takes
  // the place of the entry g_x holds in that position.
  const ModselXsec tx = {t_qeb, t_qef, t_ncf, t_ncb, t_coh, t_api,
                         t_spi, t_eta, t_ka,  t_ga,  t_reach};
  nemodsel_set_xsec(&tx);
  g_g = nevent_generators();
  const NeventGenerators tg = {t_elsvcp, t_elsvct, t_coh,    t_sg, t_sp,
                               t_ap,     t_elsvnp, t_elsvnt, t_se, t_sk};
  nevent_set_generators(&tg);
  g_tr = transport_entries();
  const TransportEntries tt = {t_eftrace, t_eta, t_ka, t_om, t_nrintr};
  transport_set_entries(&tt);

  rootopen("veskvect.root", "recreate", 13, 8);
  // The tables are loaded on the first event: keep it out of the timing.
  float pos[3];
  // A warm-up event loads the tables, and g_t is zeroed afterwards so that the loading counts in
  // no stage.
  nevecvtx(pos);
  nevecone(1, pos);
  for (double& t : g_t) t = 0.0;
  const std::uint64_t d0 = rlu_count();
  const auto t0 = Clock::now();
  for (int i = 1; i <= nev; ++i) {
    nevecvtx(pos);
    nevecone(i, pos);
    // The timer is constructed after nevecone, so kFill covers only veskfill, up to the end of the
    // loop body.
    Timer t(kFill);
    veskfill("veskvect.root", "vesktree", "vectorbranch", "vertexbranch");
  }
  const double total = std::chrono::duration<double>(Clock::now() - t0).count();
  // The difference in rlu_count over the loop gives the random draws per event.
  const double draws = static_cast<double>(rlu_count() - d0) / nev;
  rootwrite("veskvect.root", 13);
  rootclose("veskvect.root", 13);
  std::fflush(stdout);
  // Restores descriptor 1 and writes the report through the saved descriptor; fclose later closes
  // it.
  dup2(saved, 1);
  std::FILE* out = fdopen(saved, "w");
  std::fprintf(out,
               "bench_eventgen: %d events in %.3f s: %.0f events/s (numu %s MeV/c, COHEPI %s, "
               "O16 + 2 p%s), %.1f draws/event\n",
               nev, total, nev / total, pv.c_str(), cohepi.c_str(), argc > 4 ? ", more lines" : "",
               draws);
  // Whatever the stages do not account for is reported as the rest, as a percentage of the loop
  // time.
  double known = 0.0;
  for (int s = 0; s < kStages; ++s) {
    std::fprintf(out, "  %-32s %6.1f %%\n", kNames[s], 100.0 * g_t[s] / total);
    known += g_t[s];
  }
  std::fprintf(out, "  %-32s %6.1f %%\n", "rest (driver, steps, log lines)",
               100.0 * (total - known) / total);
  std::fclose(out);
  // Deletes the scratch directory together with the copied data, the card and the ROOT file.
  fs::remove_all(dir);
  return 0;
}
