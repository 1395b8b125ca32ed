// eventgen end to end: the example card writes veskvect.root, which JSROOT
// reads with every event; charge and baryon number balance in every
// event, four-momentum on free protons; the same seed file gives the same
// events; bad cards exit 1 and leave no file behind; a file that cannot be
// opened, filled, written or closed stops the run with its line and exit 1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "deps/root/TFile.h"
#include "tests/support/support.h"
#include "tests/support/child_run.h"

namespace fs = std::filesystem;

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int kEvents = 50;
#else
constexpr int kEvents = 400;
#endif

std::string eventgen_bin() { return std::string(VESK_BINARY_DIR) + "/bin/eventgen"; }

// Runs CMD through the shell; its exit status.
int run(const std::string& cmd) {
  const int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

struct Part {
  int pid, status, alive, parent;
  double p[4], mass;
};
struct Event {
  int mode, targetA, npart, nprimary;
  std::vector<Part> parts;
};

// Charge in thirds of e of a PDG code (leptons, hadrons from their quark
// content) and the internal codes (0).
int charge3(int code) {
  const int a = std::abs(code), s = code < 0 ? -1 : 1;
  if (a == 11 || a == 13 || a == 15) return -3 * s;
  if (a == 12 || a == 14 || a == 16 || a == 22 || a == 130 || a == 310) return 0;
  if (a >= 100000) return 0; // nucleus of a coherent event, 100000, 200000
  static const int q[7] = {0, -1, 2, -1, 2, -1, 2};
  const int q1 = (a / 1000) % 10, q2 = (a / 100) % 10, q3 = (a / 10) % 10;
  if (q1 == 0) {
    const int c = q2 % 2 == 0 ? q[q2] - q[q3] : q[q3] - q[q2];
    return s * c;
  }
  return s * (q[q1] + q[q2] + q[q3]);
}

int baryon(int code) {
  const int a = std::abs(code);
  if (a >= 1000 && a < 10000) return code < 0 ? -1 : 1;
  return 0;
}

std::string jsroot_missing() {
  if (std::system("command -v node > /dev/null 2>&1") != 0) return "node is not installed";
  if (!fs::exists(source_path("tests/js/node_modules/jsroot/package.json")))
    return "jsroot is not installed in tests/js (run: cd tests/js && npm install "
           "--ignore-scripts --no-audit --no-fund jsroot@7.11.2)";
  return "";
}

class Eventgen : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override {
    if (!fs::exists(eventgen_bin())) GTEST_SKIP() << "no eventgen at " << eventgen_bin();
    dir = scratch_dir("eventgen");
    for (const auto& e : fs::directory_iterator(source_path("data")))
      if (e.path().extension() == ".dat")
        fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  // The example card with LINES replacing its lines of the same key.
  std::string card(const std::string& name, const std::vector<std::string>& lines) {
    const std::string f = dir + "/" + name;
    std::ofstream(f) << example_card_with(lines);
    return f;
  }
  // Runs eventgen in SUB (created) on CARD; exit status; log in SUB/log.
  int eventgen(const std::string& sub, const std::string& cardfile) {
    const std::string d = dir + "/" + sub;
    fs::create_directories(d);
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".dat" && !fs::exists(fs::path(d) / e.path().filename()))
        fs::copy_file(e.path(), fs::path(d) / e.path().filename());
    return run("cd " + d + " && RANFILE=" + source_path("examples/seed.dat") + " " +
               eventgen_bin() + " " + cardfile + " > log 2>&1");
  }
  // The events of FILE as JSROOT reads them.
  std::vector<Event> read(const std::string& file, std::string* text = nullptr) {
    const std::string dump = file + ".txt";
    const int st = run("node " + source_path("tests/js/dump_events.mjs") + " " + file + " > " +
                       dump + " 2> " + dump + ".err");
    EXPECT_EQ(st, 0) << file_text(dump + ".err");
    const std::string t = file_text(dump);
    if (text) *text = t;
    std::vector<Event> ev;
    std::stringstream in(t);
    std::string tag;
    int n = -1;
    while (in >> tag) {
      if (tag == "E") {
        Event e;
        int entry, no, z;
        in >> entry >> no >> e.mode >> e.targetA >> z >> e.npart >> e.nprimary;
        EXPECT_EQ(entry + 1, no);
        ev.push_back(e);
      } else if (tag == "P") {
        Part p;
        in >> p.pid >> p.status >> p.alive >> p.parent >> p.p[0] >> p.p[1] >> p.p[2] >> p.p[3] >>
            p.mass;
        ev.back().parts.push_back(p);
      } else if (tag == "N") {
        in >> n;
      }
    }
    EXPECT_EQ(n, static_cast<int>(ev.size()));
    return ev;
  }
};

// Balance of charge and baryon number between the neutrino plus the struck
// nucleon and the primary products; four-momentum on free protons.  A
// primary entry that decayed is replaced by its products where they are
// primary entries too; one decayed by a later step (the omega step) counts
// itself.  An omega of the hadronisation keeps its momentum and takes the
// table mass, 782 MeV, where the hadronisation drew it from a Breit-Wigner
// cut at +-100 MeV: its energy may differ by up to that much.  The
// multi-pion generator decays its nucleon-pion resonance with the fixed
// masses 938 and 140 MeV, so there the energy may differ by up to 7 MeV.
void check_events(const std::vector<Event>& ev, int* nfree) {
  *nfree = 0;
  for (size_t k = 0; k < ev.size(); ++k) {
    const Event& e = ev[k];
    ASSERT_EQ(static_cast<int>(e.parts.size()), e.npart) << "event " << k;
    ASSERT_GE(e.nprimary, 4) << "event " << k;
    ASSERT_LE(e.nprimary, e.npart);
    ASSERT_NE(e.mode, 0);
    int q = 0, b = 0;
    double p[4] = {0, 0, 0, 0};
    double massSlack = 0;
    for (int i = 0; i < e.nprimary; ++i) {
      const Part& x = e.parts[i];
      const int sign = i < 2 ? 1 : -1;
      if (i < 2) {
        EXPECT_EQ(x.status, -1) << "event " << k << " entry " << i + 1;
      } else if (x.status == 1) {
        bool productsArePrimary = false;
        for (int j = i + 1; j < e.nprimary; ++j) productsArePrimary |= e.parts[j].parent == i + 1;
        if (productsArePrimary) continue; // decayed inside the primary record
      }
      if (i >= 2 && x.pid == 223) massSlack += 100.0;
      q += sign * charge3(x.pid);
      b += sign * baryon(x.pid);
      for (int c = 0; c < 4; ++c) p[c] += sign * x.p[c];
    }
    // A Delta that decayed inside the nucleus without a pion (code 200000)
    // leaves the pion's charge with the nucleus.
    bool absorbed_delta = false;
    for (int i = 4; i < e.nprimary; ++i) absorbed_delta |= e.parts[i].pid == 200000;
    if (!absorbed_delta) {
      EXPECT_EQ(q, 0) << "charge, event " << k << " mode " << e.mode;
    }
    EXPECT_EQ(b, 0) << "baryon number, event " << k << " mode " << e.mode;
    const int am = std::abs(e.mode);
    if (am == 21 || am == 41) massSlack += 7.0;
    if (e.targetA == 1 && am != 16 && am != 36) {
      ++*nfree;
      EXPECT_EQ(e.parts[1].pid, 2212);
      const double scale = e.parts[0].p[3];
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(p[c], 0.0, 2.0 + 2e-3 * scale + (c == 3 ? massSlack : 0.0))
            << "component " << c << ", event " << k << " mode " << e.mode;
    }
    // Parents point backwards inside the event.
    for (int i = 2; i < e.npart; ++i) {
      EXPECT_GE(e.parts[i].parent, 1) << "event " << k << " entry " << i + 1;
      EXPECT_LE(e.parts[i].parent, i) << "event " << k << " entry " << i + 1;
    }
  }
}

TEST_F(Eventgen, ExampleCardWritesEveryEvent) {
  const std::string why = jsroot_missing();
  if (!why.empty()) {
    if (std::getenv("CI") && std::string(std::getenv("CI")) == "true") FAIL() << why;
    GTEST_SKIP() << why;
  }
  const std::string c = card("a.card", {"EVCT-NEVT " + std::to_string(kEvents)});
  ASSERT_EQ(eventgen("a", c), 0) << file_text(dir + "/a/log").substr(0, 4000);
  const std::string log = file_text(dir + "/a/log");
  EXPECT_EQ(log.find("not built yet"), std::string::npos);
  std::vector<Event> ev = read(dir + "/a/veskvect.root");
  ASSERT_EQ(static_cast<int>(ev.size()), kEvents);
  int nfree = 0;
  check_events(ev, &nfree);
  EXPECT_GT(nfree, 0);
  std::map<int, int> modes;
  for (const Event& e : ev) ++modes[e.mode];
  EXPECT_GE(modes.size(), 4u);
  // Every event's "Mode: " line is in the log, one per generated event.
  size_t nmode = 0;
  for (size_t at = log.find(" Mode: "); at != std::string::npos; at = log.find(" Mode: ", at + 1))
    ++nmode;
  EXPECT_EQ(nmode, static_cast<size_t>(kEvents));

  // The same seed file and cards: the same events.
  ASSERT_EQ(eventgen("b", c), 0);
  std::string ta, tb;
  read(dir + "/a/veskvect.root", &ta);
  read(dir + "/b/veskvect.root", &tb);
  EXPECT_TRUE(ta == tb) << "the second run differs";
}

TEST_F(Eventgen, AntineutrinosWithDrawnVertexDirectionAndMomentum) {
  const std::string why = jsroot_missing();
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string c = card("b.card", {"EVCT-NEVT " + std::to_string(kEvents / 2), "EVCT-IDPT -14",
                                        "EVCT-MPOS 2", "EVCT-RAD 100.", "EVCT-MDIR 2", "EVCT-MPV 2",
                                        "EVCT-PV 500. 3000.", "VESK-NUMFREP 6"});
  ASSERT_EQ(eventgen("c", c), 0) << file_text(dir + "/c/log").substr(0, 4000);
  std::vector<Event> ev = read(dir + "/c/veskvect.root");
  ASSERT_EQ(static_cast<int>(ev.size()), kEvents / 2);
  int nfree = 0;
  check_events(ev, &nfree);
  EXPECT_GT(nfree, 0);
  for (const Event& e : ev) {
    EXPECT_LT(e.mode, 0);
    const double pnu =
        std::sqrt(e.parts[0].p[0] * e.parts[0].p[0] + e.parts[0].p[1] * e.parts[0].p[1] +
                  e.parts[0].p[2] * e.parts[0].p[2]);
    EXPECT_GE(pnu, 499.9);
    EXPECT_LE(pnu, 3000.1);
  }
}

// The output file cannot be opened, filled, written or closed: the run
// stops with the main program's line as its last, exit status 1, and ends
// cleanly (the file still open at the end is closed without a crash).
TEST_F(Eventgen, OutputFailuresStopWithTheirLine) {
  struct Case {
    const char* what;
    int nevt;
    const char* file; // what veskvect.root is: "dir", "full" (/dev/full) or "" (none)
    long fsize;       // file-size limit, bytes (0: none)
    const char* line;
  } cases[] = {
      {"open", 1, "dir", 0, " Failed to open file veskvect.root with optionrecreate."},
      {"fill, full disk", 100, "full", 0, " Failed in filling vector."},
      {"fill, file-size limit", 100, "", 4096, " Failed in filling vector."},
      {"write", 0, "", 200, " Failed to write file veskvect.root"},
      {"close", 0, "", 600, " Failed to close file veskvect.root"},
  };
  int k = 0;
  for (const Case& c : cases) {
    const std::string sub = dir + "/fail" + std::to_string(k++);
    const std::string f = card("fail.card", {"EVCT-NEVT " + std::to_string(c.nevt)});
    fs::create_directories(sub);
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".dat") fs::copy_file(e.path(), fs::path(sub) / e.path().filename());
    const std::string out = sub + "/veskvect.root";
    if (std::string(c.file) == "dir") fs::create_directory(out);
    if (std::string(c.file) == "full") fs::create_symlink("/dev/full", out);
    const ChildResult r = run_child(sub, {eventgen_bin(), f}, c.fsize,
                                    {"RANFILE=" + source_path("examples/seed.dat")});
    EXPECT_EQ(r.signal, 0) << c.what << "\n" << r.err.substr(0, 3000);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err.substr(0, 3000);
    EXPECT_EQ(last_line(r.out), c.line) << c.what;
    EXPECT_EQ(r.err.find("double free"), std::string::npos) << c.what;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << c.what << "\n" << r.err;
    // A failed fill ends the run at once: the event of the failure is the last.
    if (c.nevt == 100) {
      EXPECT_EQ(r.out.find(" Mode: ", r.out.rfind("Failed in filling")), std::string::npos);
      size_t events = 0;
      for (size_t at = r.out.find(" Mode: "); at != std::string::npos;
           at = r.out.find(" Mode: ", at + 1))
        ++events;
      EXPECT_LT(events, 100u) << c.what;
    }
  }
}

// No events: a line says so; the file is opened, written and closed, holds
// no tree, and no event separator is printed.
TEST_F(Eventgen, NoEventsWritesAFileWithoutTree) {
  const std::string c = card("zero.card", {"EVCT-NEVT 0"});
  ASSERT_EQ(eventgen("zero", c), 0) << file_text(dir + "/zero/log");
  const std::string log = file_text(dir + "/zero/log");
  EXPECT_NE(log.find(" NECARDEV : NEVT = 0 (no EVCT-NEVT card, or 0): no events are generated\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(std::string(53, '-')), std::string::npos);
  EXPECT_EQ(log.find(" Mode: "), std::string::npos);
  for (const char* l : {"Opening file veskvect.root\n", "Writing file veskvect.root\n",
                        "Closing file veskvect.root\n"})
    EXPECT_NE(log.find(l), std::string::npos) << l;
  EXPECT_EQ(log.find("Creating Tree"), std::string::npos);
  TFile in((dir + "/zero/veskvect.root").c_str(), "READ");
  ASSERT_TRUE(in.IsOpen());
  EXPECT_EQ(in.GetListOfKeys()->GetSize(), 0);
  EXPECT_EQ(in.Get("vesktree"), nullptr);
}

TEST_F(Eventgen, BadCardsExitOneAndWriteNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* message;
  } cases[] = {
      {"unsupported nucleus", {"VESK-NUMBNDP 20"}, "This target is not supported yet"},
      {"neutrino code", {"EVCT-IDPT 16"}, "NECARDEV : IDPT in the card was set to"},
      {"forced mode never met", {"VESK-MODE -5"}, "NECARD : MODE in the card was set to"},
      {"forced mode not a mode", {"VESK-MODE 5"}, "NECARD : MODE in the card was set to"},
      {"negative count", {"VESK-NUMFREP -2"}, "NECARD : NUMFREP in the card was set to"},
      {"negative factor", {"VESK-MODE -1", "VESK-CRS 26*1. -1."}, "NECARD : CRS(27)"},
      {"zero direction", {"EVCT-DIR 0. 0. 0."}, "NECARDEV : DIR"},
  };
  int k = 0;
  for (const Case& c : cases) {
    const std::string sub = "bad" + std::to_string(k++);
    const std::string f = card(sub + ".card", c.lines);
    fs::create_directories(dir + "/" + sub);
    // An earlier file is left as it was.
    std::ofstream(dir + "/" + sub + "/veskvect.root") << "earlier run";
    EXPECT_EQ(eventgen(sub, f), 1) << c.what;
    const std::string log = file_text(dir + "/" + sub + "/log");
    EXPECT_NE(log.find(c.message), std::string::npos)
        << c.what << "\n"
        << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    EXPECT_EQ(file_text(dir + "/" + sub + "/veskvect.root"), "earlier run") << c.what;
  }
  // A missing card file.
  EXPECT_EQ(eventgen("missing", dir + "/no-such.card"), 1);
  EXPECT_FALSE(fs::exists(dir + "/missing/veskvect.root"));
}

} // namespace
