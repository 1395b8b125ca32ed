// Regression baseline of whole runs: for each configuration below the event
// loop of eventgen runs in a child process on the example card with a few
// lines changed and the example seed file.  Three numbers are compared with
// the table: a hash of every field of the event records after each event
// (primary vector, event vector, vertex list, positions in the nucleus), the
// number of rlu draws, and a hash of the console log (standard output and
// standard error).  Each is taken after kShort events and after kEvents
// events; the sanitizer build runs the first kShort events only and must
// give the same values.
//
// To recompute the table after an intended change of the events, run
//   VESK_REGRESSION_PRINT=1 build/release/tests/test_regression
// which prints the rows of kBaseline instead of comparing; paste them over
// the table.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "tests/support/support.h"
#include "veskclass/veskfill.h"

namespace fs = std::filesystem;

namespace {

constexpr int kShort = 40;   // events compared in every build
constexpr int kEvents = 300; // events of the card, compared in the optimised build
#ifdef __SANITIZE_ADDRESS__
constexpr int kRun = kShort;
#else
constexpr int kRun = kEvents;
#endif

struct Config {
  const char* name;
  std::vector<std::string> lines; // replace the example card's lines of the same key
};

// The configurations, named as the tests are.
const Config kConfigs[] = {
    {"NumuOxygen1GeV", {}},
    {"NumuOxygen10GeV", {"EVCT-PV 10000."}},
    {"NuebarIron",
     {"EVCT-IDPT -12", "VESK-NUMBNDN 30", "VESK-NUMBNDP 26", "VESK-NUMFREP 0", "VESK-NUMATOM 56",
      "EVCT-PV 2000."}},
    {"KartavtsevCoherent", {"VESK-COHEPI 1"}},
    {"NoMesonTransport", {"VESK-NEFF 1"}},
    {"ModeFactorsDrawnKinematics",
     {"VESK-MODE -1", "VESK-CRS 27*1.", "VESK-CRSB 27*1.", "EVCT-MPOS 2", "EVCT-RAD 100.",
      "EVCT-MDIR 2", "EVCT-MPV 2", "EVCT-PV 500. 3000."}},
    {"SinglePionForced", {"VESK-MODE 11", "EVCT-PV 2000."}},
    {"EtaForced", {"VESK-MODE 22", "EVCT-PV 2000."}},
    {"KaonForced", {"VESK-MODE 23", "EVCT-PV 2000."}},
    {"GammaForced", {"VESK-MODE 17", "EVCT-PV 2000."}},
    {"ReinSehgalForced", {"VESK-MODE 16"}},
    {"KartavtsevForcedCarbon",
     {"VESK-COHEPI 1", "VESK-MODE 16", "VESK-NUMBNDN 6", "VESK-NUMBNDP 6", "VESK-NUMATOM 12"}},
};

void PrintTo(const Config& c, std::ostream* os) { *os << c.name; }

// What one run gives at the two checkpoints.
struct Values {
  std::uint64_t records[2];
  std::uint64_t draws[2];
  std::uint64_t log[2];
};

struct Row {
  const char* name;
  Values v;
};

// The committed values, one row per configuration: record hash, draws and
// log hash after kShort events and after the whole run of kEvents.
const Row kBaseline[] = {
    {"NumuOxygen1GeV",
     {{0xc66c0f49398255b8ull, 0x228eb99709dee94full}, {37998ull, 156385ull},
      {0xfe3547bb2ed33b5eull, 0x2d0ec6f1bb7fe8ebull}}},
    {"NumuOxygen10GeV",
     {{0x8d5d2f0578b1d5c6ull, 0x98bc00922b0f3dd5ull}, {39862ull, 1884580ull},
      {0x8902c969d3fc75acull, 0xb8cc4bf37b059ddaull}}},
    {"NuebarIron",
     {{0xd8c3b5276771f903ull, 0x41078a86bae6e43eull}, {41808ull, 694844ull},
      {0x2561aa9b15d308b8ull, 0x41b0b680a8f4ce97ull}}},
    {"KartavtsevCoherent",
     {{0xe83f9142d997071bull, 0xdd3a341e0ce5780cull}, {17251ull, 110594ull},
      {0xd4f831b3ce9f9b13ull, 0x7a040f9875f5902aull}}},
    {"NoMesonTransport",
     {{0xc78613bcd4c5dd37ull, 0x7d0d1c245db24db4ull}, {62976ull, 196364ull},
      {0x5553af9a4db62ba8ull, 0xfc3243d62191dc7eull}}},
    {"ModeFactorsDrawnKinematics",
     {{0x10ef77f1fe7c4f6cull, 0xf68a4b59f3fbf325ull}, {30390ull, 259112ull},
      {0x11331ffb17796c24ull, 0xd0ed3e8b5db25080ull}}},
    {"SinglePionForced",
     {{0x8da1450abdb67842ull, 0x1ad34e8b84495cfdull}, {38237ull, 280031ull},
      {0x08042ad8614d4c30ull, 0x6df7766d2fd290e9ull}}},
    {"EtaForced",
     {{0x34d92ecc65706f46ull, 0x3e23a80b03f1598dull}, {32861ull, 275393ull},
      {0xac1c07d2873eb2eaull, 0x338f2fd52c95acf4ull}}},
    {"KaonForced",
     {{0x7f70b71a932f7a61ull, 0xa57128ef7eaee6a9ull}, {34204ull, 283444ull},
      {0x6221fee0b5635726ull, 0xef587397775e93b9ull}}},
    {"GammaForced",
     {{0x4a4a05aa9664783cull, 0x9e639027d7751a31ull}, {249953ull, 1708906ull},
      {0xe144b9548043a601ull, 0x6fb1bffc3133f940ull}}},
    {"ReinSehgalForced",
     {{0x43f85294440fa4d9ull, 0xf8e7ddd01f06bf50ull}, {521904ull, 4861432ull},
      {0x489a19eafe297d88ull, 0x986a402daa58a2c2ull}}},
    {"KartavtsevForcedCarbon",
     {{0x75860932c94dc5d2ull, 0x5fe0f3c0a7a36ab9ull}, {258648ull, 1770459ull},
      {0x02d5ff26edd8ea3full, 0xd8169ff2b37dddb4ull}}},
};

// FNV-1a, 64 bits.
struct Fnv {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void bytes(const void* p, std::size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= c[i];
      h *= 0x100000001b3ull;
    }
  }
  void i(std::int32_t v) { bytes(&v, sizeof v); }
  void f(float v) { bytes(&v, sizeof v); } // the bit pattern
  void f3(const float v[3]) {
    for (int k = 0; k < 3; ++k) f(v[k]);
  }
};

// Every field of the used entries of the event records.
void hash_event(Fnv& h) {
  h.i(nework.modene);
  h.i(nework.numne);
  for (int i = 0; i < nework.numne && i < kMaxEntries; ++i) {
    h.i(nework.ipne[i]);
    h.f3(nework.pne[i]);
    h.i(nework.iorgne[i]);
    h.i(nework.iflgne[i]);
    h.i(nework.icrnne[i]);
  }
  h.i(vcwork.nvc);
  h.f3(vcwork.posvc);
  for (int i = 0; i < vcwork.nvc && i < kMaxEntries; ++i) {
    h.i(vcwork.ipvc[i]);
    h.f(vcwork.amasvc[i]);
    h.f3(vcwork.pvc[i]);
    h.i(vcwork.iorgvc[i]);
    h.i(vcwork.iflgvc[i]);
    h.i(vcwork.icrnvc[i]);
    h.f(vcwork.timvc[i]);
    h.f3(vcwork.posivc[i]);
    h.i(vcwork.ivtivc[i]);
    h.f3(vcwork.posfvc[i]);
    h.i(vcwork.ivtfvc[i]);
    h.f3(posinnuc.posnuc[i]);
  }
  h.i(vcvrtx.nvtxvc);
  for (int i = 0; i < vcvrtx.nvtxvc && i < kMaxEntries; ++i) {
    h.f3(vcvrtx.pvtxvc[i]);
    h.i(vcvrtx.iflvvc[i]);
    h.i(vcvrtx.iparvc[i]);
    h.f(vcvrtx.timvvc[i]);
  }
  h.i(posinnuc.ibound);
}

std::uint64_t hash_text(const std::string& s) {
  Fnv h;
  h.bytes(s.data(), s.size());
  return h.h;
}

// The example card with LINES replacing its lines of the same key, NEVT
// events, written to FILE.
void write_card(const std::string& file, const std::vector<std::string>& lines, int nevt) {
  std::vector<std::string> all = lines;
  all.push_back("EVCT-NEVT " + std::to_string(nevt));
  std::ofstream(file) << example_card_with(all);
}

// A folder with the data tables and the example seed file, for one run
// (names relative to it: the log shows the card and seed file names).
std::string run_dir(const std::string& name) {
  const std::string d = scratch_dir("regression-" + name);
  for (const auto& e : fs::directory_iterator(source_path("data")))
    if (e.path().extension() == ".dat") fs::copy_file(e.path(), fs::path(d) / e.path().filename());
  fs::copy_file(source_path("examples/seed.dat"), fs::path(d) / "seed.dat",
                fs::copy_options::overwrite_existing);
  return d;
}

// The body of eventgen's main on CARD (a name in DIR: the log shows it) in DIR, with the console in
// DIR/log, stopped after RUN events; the values at the checkpoints.  Runs in a child process (the
// records, tables and output layer start fresh); fills V and returns the child's status, 0 when the
// run went through.
int run_child(const std::string& dir, const std::string& card, int run, Values& v) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(fds[0]);
    Values out{};
    int status = 0;
    const std::string log = dir + "/log";
    std::FILE* f = std::fopen(log.c_str(), "w");
    if (!f || chdir(dir.c_str()) != 0) _exit(3);
    dup2(fileno(f), 1);
    dup2(fileno(f), 2);
    setenv("RANFILE", "seed.dat", 1);
    try {
      std::string prog = "eventgen";
      char* args[2] = {prog.data(), const_cast<char*>(card.c_str())};
      necard_set_args(2, args);
      necard();
      necardev();
      nefillmodel();
      nemodsel_load_tables();
      constexpr int kLen = 80;
      char file[kLen], option[kLen], tree[kLen], vecbranch[kLen], vtxbranch[kLen];
      rootpadname(file, kLen, "veskvect.root");
      rootpadname(option, kLen, "recreate");
      rootpadname(tree, kLen, "vesktree");
      rootpadname(vecbranch, kLen, "vectorbranch");
      rootpadname(vtxbranch, kLen, "vertexbranch");
      if (rootopen(file, option, kLen, kLen) != 0) _exit(4);
      Fnv h;
      const int nevt = std::min(run, nevccard.nevtevct);
      for (int ievent = 1; ievent <= nevt; ++ievent) {
        float pos[3];
        nevecvtx(pos);
        nevecone(ievent, pos);
        hash_event(h);
        if (veskfillpad(file, tree, vecbranch, vtxbranch) != 0) _exit(5);
        const int k = ievent == kShort ? 0 : ievent == kEvents ? 1 : -1;
        if (k >= 0) {
          out.records[k] = h.h;
          out.draws[k] = rlu_count();
        }
        if (k == 0) {
          std::fflush(stdout);
          out.log[0] = hash_text(file_text(log));
        }
      }
      if (nevt == nevccard.nevtevct) {
        if (rootwrite(file, kLen) != 0 || rootclose(file, kLen) != 0) _exit(6);
        std::fflush(stdout);
        if (nevt == kEvents) out.log[1] = hash_text(file_text(log));
      }
    } catch (const FortStop& s) {
      status = 10 + s.status;
    }
    std::fflush(stdout);
    if (write(fds[1], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) _exit(7);
    _exit(status);
  }
  close(fds[1]);
  v = {};
  const ssize_t n = read(fds[0], &v, sizeof v);
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (n != static_cast<ssize_t>(sizeof v)) return -2;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -3;
}

bool print_mode() {
  const char* p = std::getenv("VESK_REGRESSION_PRINT");
  return p && *p && std::string(p) != "0";
}

const Row* baseline(const std::string& name) {
  for (const Row& r : kBaseline)
    if (name == r.name) return &r;
  return nullptr;
}

class RegressionBaseline : public ::testing::TestWithParam<Config> {};

TEST_P(RegressionBaseline, RecordsDrawsAndLog) {
  const Config& c = GetParam();
  const std::string dir = run_dir(c.name);
  const std::string card = dir + "/run.card";
  write_card(card, c.lines, kEvents);
  Values v;
  const int st = run_child(dir, "run.card", kRun, v);
  ASSERT_EQ(st, 0) << file_text(dir + "/log").substr(0, 4000);
  if (print_mode()) {
    std::printf("    {\"%s\",\n     {{0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull}, {%" PRIu64
                "ull, %" PRIu64 "ull},\n      {0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull}}},\n",
                c.name, v.records[0], v.records[1], v.draws[0], v.draws[1], v.log[0], v.log[1]);
    if (kRun < kEvents) ADD_FAILURE() << "print the table from the optimised build";
    return;
  }
  const Row* r = baseline(c.name);
  ASSERT_NE(r, nullptr) << "no baseline row for " << c.name
                        << " (VESK_REGRESSION_PRINT=1 prints the rows)";
  const int checkpoints = kRun == kEvents ? 2 : 1;
  for (int k = 0; k < checkpoints; ++k) {
    const int n = k == 0 ? kShort : kEvents;
    EXPECT_EQ(v.records[k], r->v.records[k]) << "event records after " << n << " events";
    EXPECT_EQ(v.draws[k], r->v.draws[k]) << "draws after " << n << " events";
    EXPECT_EQ(v.log[k], r->v.log[k]) << "console log after " << n << " events";
  }
}

INSTANTIATE_TEST_SUITE_P(, RegressionBaseline, ::testing::ValuesIn(kConfigs),
                         [](const ::testing::TestParamInfo<Config>& i) {
                           return std::string(i.param.name);
                         });

// The child runs what eventgen runs: the program itself prints the same
// console log on the same card.
TEST_F(RegressionBaseline, HarnessPrintsWhatEventgenPrints) {
  const std::string bin = std::string(VESK_BINARY_DIR) + "/bin/eventgen";
  if (!fs::exists(bin)) GTEST_SKIP() << "no eventgen at " << bin;
  const std::string dir = run_dir("harness");
  const std::string card = dir + "/run.card";
  write_card(card, kConfigs[3].lines, kShort);
  Values v;
  ASSERT_EQ(run_child(dir, "run.card", kShort, v), 0) << file_text(dir + "/log").substr(0, 4000);
  const std::string sub = dir + "/bin";
  fs::create_directories(sub);
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".dat" || e.path().filename() == "run.card")
      fs::copy_file(e.path(), fs::path(sub) / e.path().filename());
  const std::string cmd = "cd " + sub + " && RANFILE=seed.dat " + bin + " run.card > log 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << file_text(sub + "/log").substr(0, 4000);
  const std::string a = file_text(dir + "/log"), b = file_text(sub + "/log");
  EXPECT_GT(a.size(), 1000u);
  EXPECT_TRUE(a == b) << "the logs differ (" << a.size() << " and " << b.size() << " bytes)";
}

} // namespace
