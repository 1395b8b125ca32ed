// The sample programs hadtrack, genntuple and xsectable: injection
// geometry, ntuple contents read by JSROOT, the same events as eventgen,
// the layout of totpau.tbl and its slot sums; a full disk stops the ntuple
// programs with their line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/cardextract.h"
#include "core/driver/cards.h"
#include "core/driver/fntotpau.h"
#include "core/driver/hadinject.h"
#include "core/base/mass.h"
#include "core/driver/modsel.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "tests/support/ntuple_check.h"
#include "tests/support/support.h"
#include "tests/support/card_args.h"
#include "tests/support/child_run.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kEvents = 20;
#else
constexpr int kEvents = 60;
#endif

std::string bin(const std::string& prog) { return std::string(VESK_BINARY_DIR) + "/bin/" + prog; }

// Cards of an oxygen target with two free protons; EXTRA lines appended.
std::string cards(const std::string& extra) {
  return "VESK-NUMBNDN 8\nVESK-NUMBNDP 8\nVESK-NUMFREP 2\nVESK-NUMATOM 16\nVESK-RAND 0\n"
         "VESK-PFSURF 0.225\nVESK-PFMAX 0.225\n" +
         extra;
}

std::vector<std::string> lines(const std::string& f) {
  std::ifstream in(f);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Event cards of one 1 GeV/c muon neutrino along z at the centre.
const char* const kOneEvent = "EVCT-NEVT 1\nEVCT-IDPT 14\nEVCT-MPOS 1\nEVCT-POS 0. 0. 0.\n"
                              "EVCT-MDIR 1\nEVCT-DIR 0. 0. 1.\nEVCT-MPV 1\nEVCT-PV 1000.\n";

class Samples : public ::testing::Test {
protected:
  void SetUp() override {
    dir = scratch_dir("samples");
    std::ofstream(dir + "/seed.dat") << "314159265 4357 1 2 3\n";
    for (const auto& e : fs::directory_iterator(source_path("data")))
      if (e.path().extension() == ".dat") fs::create_symlink(e.path(), dir / e.path().filename());
  }
  void TearDown() override { fs::remove_all(dir); }
  // Runs PROG with ARGS in the scratch directory on the card text CARDS.
  int run(const std::string& prog, const std::string& cardText, const std::string& args,
          std::string& out) {
    std::ofstream(dir + "/vesk.card") << cardText;
    return run_command("cd " + dir + " && RANFILE=seed.dat " + bin(prog) + " vesk.card " + args,
                       out);
  }
  // Runs xsectable on CARDTEXT; T gets the lines of its table, which must
  // be the header and 200 rows.
  ::testing::AssertionResult xsectable(const std::string& cardText, std::vector<std::string>& t) {
    std::string out;
    if (run("xsectable", cardText, "", out) != 0)
      return ::testing::AssertionFailure() << "xsectable failed\n" << out;
    t = lines(dir + "/totpau.tbl");
    if (t.size() != 201u)
      return ::testing::AssertionFailure() << t.size() << " lines in totpau.tbl";
    return ::testing::AssertionSuccess();
  }
  std::string dir;
};

// ------------------------------------------------------------- hadtrack

TEST(HadInject, PointOnTheUpstreamSphere) {
  eftarget.crad = 2.69f; // oxygen
  nevccard.mpvevct = 2;
  nevccard.pvevct[0] = 100.0f;
  nevccard.pvevct[1] = 300.0f;
  const float r = hadinject_radius();
  EXPECT_FLOAT_EQ(r, 2.5f * 2.69f - 0.01f);
  posinnuc.posnuc[0][0] = 0.0f;
  // First try outside the disc (0.8R, 0.8R), the second inside; then the
  // momentum draw.
  const float draws[] = {0.9f, 0.9f, 0.75f, 0.25f, 0.5f};
  rlu_script(draws, 5);
  hadinject(2212, r);
  EXPECT_EQ(rlu_count(), 5u);
  rlu_script(nullptr, 0);
  const float y = r * (2.0f * 0.75f - 1.0f), z = r * (2.0f * 0.25f - 1.0f);
  const float b = std::sqrt(y * y + z * z);
  EXPECT_EQ(posinnuc.posnuc[4][0], 0.0001f - std::sqrt(r * r - b * b));
  EXPECT_EQ(posinnuc.posnuc[4][1], y);
  EXPECT_EQ(posinnuc.posnuc[4][2], z);
  EXPECT_EQ(vcwork.nvc, 5);
  EXPECT_EQ(vcwork.pvc[4][0], 100.0f + 0.5f * 200.0f);
  EXPECT_EQ(vcwork.pvc[4][1], 0.0f);
  EXPECT_EQ(vcwork.iorgvc[4], 5);
  EXPECT_EQ(vcwork.icrnvc[4], 1);
  float mp;
  mcmass(2212, mp);
  EXPECT_EQ(vcwork.amasvc[4], mp);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(vcwork.ipvc[i], 0);
  EXPECT_EQ(posinnuc.ibound, 1);
  EXPECT_EQ(posinnuc.posnuc[0][0], 0.0f); // entries 1-4 never marked unset

  // Many points: all on the upstream half of the sphere.
  nevccard.mpvevct = 1;
  for (int k = 0; k < 2000; ++k) {
    hadinject(211, r);
    const float* p = posinnuc.posnuc[4];
    const float rr = (p[0] - 0.0001f) * (p[0] - 0.0001f) + p[1] * p[1] + p[2] * p[2];
    ASSERT_LT(p[1] * p[1] + p[2] * p[2], r * r);
    ASSERT_LE(p[0], 0.0001f);
    ASSERT_NEAR(std::sqrt(rr), r, 2e-5f * r);
  }
}

TEST_F(Samples, HadtrackUntransportedHadronAndArguments) {
  std::string why = jsroot_missing();
  if (!why.empty()) GTEST_SKIP() << why;
  const int n = 12;
  std::string c = cards("EVCT-NEVT " + std::to_string(n) +
                        "\nEVCT-IDPT 14\nEVCT-MPOS 1\nEVCT-POS 0. 0. 0.\nEVCT-MDIR 1\n"
                        "EVCT-DIR 0. 0. 1.\nEVCT-MPV 1\nEVCT-PV 750.\n");
  std::string out;
  ASSERT_EQ(run("hadtrack", c, "had.nt 2212", out), 0) << out;
  EXPECT_NE(out.find("Trying to track         2212"), std::string::npos) << out;
  NtupleExpect e;
  e.tree = "h10";
  e.title = "VESKVEC";
  e.entries = n;
  e.order = {"NEV", "MODE",  "NUMNU", "IPNU",  "ABSPNU", "PNU",   "NPAR",
             "IPV", "IORGV", "ICRNV", "IFLGV", "ABSPV",  "PMOMV", "POS"};
  auto add = [&](const char* name, const char* title, bool isFloat, const char* count,
                 std::vector<double> row, bool scalar) {
    NtupleBranchExpect b{name, title, isFloat ? "TLeafF" : "TLeafI", count, isFloat, {}, scalar};
    for (int i = 0; i < n; ++i) b.rows.push_back(row);
    e.branches.push_back(b);
  };
  add("MODE", "MODE/I", false, "", {0}, true);
  add("NUMNU", "NUMNU/I", false, "", {0}, true);
  add("PNU", "PNU[NUMNU][3]/F", true, "NUMNU", {}, false);
  add("NPAR", "NPAR/I", false, "", {5}, true);
  add("IPV", "IPV[NPAR]/I", false, "NPAR", {0, 0, 0, 0, 2212}, false);
  add("IORGV", "IORGV[NPAR]/I", false, "NPAR", {0, 0, 0, 0, 5}, false);
  add("ICRNV", "ICRNV[NPAR]/I", false, "NPAR", {0, 0, 0, 0, 1}, false);
  add("IFLGV", "IFLGV[NPAR]/I", false, "NPAR", {0, 0, 0, 0, 0}, false);
  add("ABSPV", "ABSPV[NPAR]/F", true, "NPAR", {0, 0, 0, 0, 750}, false);
  add("PMOMV", "PMOMV[NPAR][3]/F", true, "NPAR", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 750, 0, 0},
      false);
  add("POS", "POS[3]/F", true, "", {0, 0, 0}, false);
  NtupleBranchExpect nev{"NEV", "NEV/I", "TLeafI", "", false, {}, true};
  for (int i = 1; i <= n; ++i) nev.rows.push_back({double(i)});
  e.branches.push_back(nev);
  EXPECT_EQ(check_ntuple(dir + "/had.nt", e, dir, out), 0) << out;

  // A code that is not an integer, and a file name too long for its buffer.
  EXPECT_EQ(run("hadtrack", c, "had2.nt 22x", out), 1);
  EXPECT_NE(out.find("is not an integer"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir + "/had2.nt"));
  // The code is read as atoi reads it: any leading white space, the whole
  // 32-bit range; anything else is refused.
  const struct {
    const char* arg;
    const char* line; // "" when refused
  } codes[] = {
      {"\"$(printf '\\t\\n\\v 2212')\"", "Trying to track         2212"},
      {"-2147483648", "Trying to track           -2147483648"},
      {"2147483648", ""},
      {"-2147483649", ""},
      {"\"22 x\"", ""},
      {"\"- 22\"", ""},
  };
  for (const auto& k : codes) {
    const int st = run("hadtrack", c, std::string("had3.nt ") + k.arg, out);
    EXPECT_EQ(st, *k.line ? 0 : 1) << k.arg << out;
    EXPECT_NE(out.find(*k.line ? k.line : "is not an integer"), std::string::npos) << k.arg << out;
    fs::remove(dir + "/had3.nt");
  }
  EXPECT_EQ(run("hadtrack", c, std::string(128, 'a') + " 211", out), 1);
  EXPECT_NE(out.find("LONGER THAN 127"), std::string::npos) << out;
  EXPECT_TRUE(run("hadtrack", c, std::string(127, 'a') + " 22", out) == 0) << out;
  // A file that cannot be opened: the cards are read first, then the line
  // and exit 1.
  EXPECT_EQ(run("hadtrack", c, "no/such/had.nt 211", out), 1);
  EXPECT_NE(out.find("HROPEN:FAILED TO OPEN FILE no/such/had.nt" + std::string(127 - 14, ' ')),
            std::string::npos)
      << out;
  EXPECT_LT(out.find("NECARDEV"), out.find("HROPEN:FAILED"));
}

TEST_F(Samples, HadtrackPionShareStableUnderASeed) {
  std::string why = jsroot_missing();
  if (!why.empty()) GTEST_SKIP() << why;
  // 400 pi+ of 200 MeV/c on oxygen: the share ending absorbed (status 3)
  // is the same in two runs from one seed.  The beam covers the disc of
  // radius 2.5 c = 6.7 fm (1410 mb), so an absorption cross section of
  // 100-250 mb gives a share of about 7-18 %.
  std::string c = cards("EVCT-NEVT 400\nEVCT-IDPT 14\nEVCT-MPOS 1\nEVCT-POS 0. 0. 0.\n"
                        "EVCT-MDIR 1\nEVCT-DIR 0. 0. 1.\nEVCT-MPV 1\nEVCT-PV 200.\n");
  std::string out, s1, s2;
  ASSERT_EQ(run("hadtrack", c, "p1.nt 211", out), 0) << out;
  ASSERT_EQ(run("hadtrack", c, "p2.nt 211", out), 0) << out;
  ASSERT_EQ(
      run_command("node " + source_path("tests/js/absorbed_share.mjs") + " " + dir + "/p1.nt", s1),
      0)
      << s1;
  ASSERT_EQ(
      run_command("node " + source_path("tests/js/absorbed_share.mjs") + " " + dir + "/p2.nt", s2),
      0)
      << s2;
  EXPECT_EQ(s1, s2);
  int n = 0, a = 0;
  ASSERT_EQ(std::sscanf(s1.c_str(), "entries %d absorbed %d", &n, &a), 2) << s1;
  EXPECT_EQ(n, 400);
  EXPECT_GE(a, 28) << s1;
  EXPECT_LE(a, 72) << s1;
}

// ------------------------------------------------------------ genntuple

TEST_F(Samples, GenntupleSameEventsAsEventgen) {
  std::string why = jsroot_missing();
  if (!why.empty()) GTEST_SKIP() << why;
  std::string c = cards("EVCT-NEVT " + std::to_string(kEvents / 2) +
                        "\nEVCT-IDPT 14\nEVCT-MPOS 2\nEVCT-RAD 300.\nEVCT-MDIR 2\n"
                        "EVCT-MPV 2\nEVCT-PV 300. 3000.\n");
  std::string out;
  ASSERT_EQ(run("genntuple", c, "gen.nt", out), 0)
      << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
  ASSERT_EQ(run("eventgen", c, "", out), 0)
      << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
  int st = run_command("node " + source_path("tests/js/compare_events.mjs") + " " + dir +
                           "/veskvect.root " + dir + "/gen.nt",
                       out);
  EXPECT_EQ(st, 0) << out;
  EXPECT_NE(out.find(", 0 mismatches"), std::string::npos) << out;

  // No events: the booked ntuple, empty.
  std::string c0 = cards("EVCT-NEVT 0\nEVCT-IDPT 14\nEVCT-MPOS 1\nEVCT-POS 0. 0. 0.\n"
                         "EVCT-MDIR 1\nEVCT-DIR 0. 0. 1.\nEVCT-MPV 1\nEVCT-PV 1000.\n");
  ASSERT_EQ(run("genntuple", c0, "empty.nt", out), 0) << out;
  NtupleExpect e;
  e.tree = "h10";
  e.title = "VESKVEC";
  e.entries = 0;
  e.order = {"NEV", "MODE",  "NUMNU", "IPNU",  "ABSPNU", "PNU",   "NPAR",
             "IPV", "IORGV", "ICRNV", "IFLGV", "ABSPV",  "PMOMV", "POS"};
  EXPECT_EQ(check_ntuple(dir + "/empty.nt", e, dir, out), 0) << out;
}

// ------------------------------------------------ full disk, both programs

// The ntuple file on a full disk, or past a file-size limit: the program
// ends with its line as the last one and exit status 1, without a crash.
TEST_F(Samples, NtupleFileThatCannotBeWrittenStopsTheProgram) {
  const std::string c = cards("EVCT-NEVT 40\nEVCT-IDPT 14\nEVCT-MPOS 1\nEVCT-POS 0. 0. 0.\n"
                              "EVCT-MDIR 1\nEVCT-DIR 0. 0. 1.\nEVCT-MPV 1\nEVCT-PV 1000.\n");
  std::ofstream(dir + "/vesk.card") << c;
  fs::create_symlink("/dev/full", dir + "/full.nt");
  struct Case {
    const char* prog;
    const char* file;
    long fsize;
    const char* stop; // the first entry that cannot be written stops the run
  } cases[] = {{"genntuple", "full.nt", 0, "HFNT"},
               {"hadtrack", "full.nt", 0, "HFNT"},
               {"genntuple", "limited.nt", 2048, "HROUT"},
               {"hadtrack", "limited.nt", 2048, "HROUT"}};
  for (const Case& k : cases) {
    std::vector<std::string> argv = {bin(k.prog), "vesk.card", k.file};
    if (std::string(k.prog) == "hadtrack") argv.push_back("211");
    const ChildResult r = run_child(dir, argv, k.fsize, {"RANFILE=seed.dat"});
    const std::string what = std::string(k.prog) + " " + k.file;
    EXPECT_EQ(r.signal, 0) << what << "\n" << r.err.substr(0, 3000);
    EXPECT_EQ(r.status, 1) << what << "\n" << r.err.substr(0, 3000);
    EXPECT_EQ(last_line(r.out), std::string(k.stop) + ":FAILED TO WRITE THE NTUPLE TO FILE " + k.file)
        << what;
    EXPECT_EQ(r.err.find("double free"), std::string::npos) << what;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what << "\n" << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << what << "\n" << r.err;
    // Past the limit nothing is left: neither the file nor its temporary.
    if (k.fsize > 0) {
      EXPECT_FALSE(fs::exists(dir + "/" + k.file)) << what;
      EXPECT_FALSE(fs::exists(dir + "/." + k.file + ".part")) << what;
    }
  }
}

// ------------------------------------------------------------ xsectable

TEST_F(Samples, XsectableLayoutAndExclusiveCreate) {
  std::vector<std::string> t;
  ASSERT_TRUE(xsectable(cards(kOneEvent), t));
  EXPECT_EQ(t[0], " Energy      numu   numubar       nue    nuebar");
  for (int i = 0; i < 200; ++i) {
    const std::string& row = t[static_cast<size_t>(i) + 1];
    ASSERT_EQ(row.size(), 47u) << row;
    EXPECT_EQ(row.substr(0, 7), fort_format_str("(F7.3)", {float(i) * 0.05f + 0.025f}));
    for (int k = 0; k < 4; ++k) {
      std::string f = row.substr(7 + 10 * static_cast<size_t>(k), 10);
      EXPECT_EQ(f[3], '.') << row; // F10.6
      EXPECT_GT(std::stod(f), 0.0) << row;
    }
  }
  EXPECT_EQ(t[1].substr(0, 7), "  0.025");
  EXPECT_EQ(t[200].substr(0, 7), "  9.975");

  // An existing table is kept, and the run ends with status 1.
  const std::string before = file_text(dir + "/totpau.tbl");
  std::string out;
  EXPECT_EQ(run("xsectable", cards(kOneEvent), "", out), 1);
  EXPECT_NE(out.find("\nFailed to open output file totpau.tbl: the file exists"), std::string::npos)
      << out;
  EXPECT_EQ(file_text(dir + "/totpau.tbl"), before);

  // MODE -1 without CRS cards: every factor 0, refused with one line when
  // the cards are read, before the table is created.
  fs::remove(dir + "/totpau.tbl");
  EXPECT_EQ(run("xsectable", cards(std::string("VESK-MODE -1\n") + kOneEvent), "", out), 1);
  EXPECT_NE(out.find("gives MODE = -1 with every CRS and CRSB factor 0"), std::string::npos)
      << out;
  EXPECT_FALSE(fs::exists(dir + "/totpau.tbl"));
  // Antineutrino factors alone: the neutrino columns are 0.
  ASSERT_TRUE(xsectable(cards(std::string("VESK-MODE -1\nVESK-CRSB 27*1.\n") + kOneEvent), t));
  for (size_t i = 1; i < t.size(); ++i) {
    EXPECT_EQ(t[i].substr(7, 10), "  0.000000") << t[i];
    EXPECT_EQ(t[i].substr(27, 10), "  0.000000") << t[i];
  }

  // Values of 1000 and more do not fit F10.6.
  EXPECT_EQ(fort_format_str("(F10.6)", {1000.0f}), "**********");
  EXPECT_EQ(fort_format_str("(F10.6)", {999.9999f}), "999.999878");
}

// One row of totpau.tbl, every column against the weighted sum of the 27
// slots formed here from the cross-section routines themselves (the slot
// tables of the mode selection, written out once; a slot out of its
// generator's reach weighs 0), with the cards the
// program read: a column of the wrong species or a slot of the wrong
// target share fails.
struct SlotTerm {
  char xs;    // Q bound QE, F free QE, N free NC elastic, P bound NC elastic
              // (arg: target), C coherent (arg: icc), A/a multi-pion CC times
              // r / (1 - r), B/b the same NC, S single pion, E eta, K kaon,
              // G photon (arg: channel), 0 empty
  int arg;
  char share; // n bound neutrons, p protons, f free protons, b bound protons,
              // h per nucleus (1 / all nucleons), 1 none
};
const SlotTerm kNuSlots[kModeSlots] = {
    {'Q', 0, 'n'},    {'S', 1, 'p'},  {'S', 2, 'n'},  {'S', 3, 'n'},  {'A', 0, '1'},
    {'S', 11, 'n'},   {'S', 12, 'p'}, {'S', 13, 'n'}, {'S', 14, 'p'}, {'B', 0, '1'},
    {'N', 2212, 'f'}, {'P', 2212, 'b'}, {'P', 2112, 'n'}, {'C', 1, 'h'}, {'C', 0, 'h'},
    {'E', 1, 'n'},    {'E', 11, 'n'}, {'E', 12, 'p'}, {'K', 1, 'n'},  {'K', 11, 'n'},
    {'K', 12, 'p'},   {'0', 0, '1'},  {'a', 0, '1'},  {'b', 0, '1'},  {'G', 1, 'n'},
    {'G', 11, 'n'},   {'G', 12, 'p'}};
const SlotTerm kNubarSlots[kModeSlots] = {
    {'F', 0, 'f'},  {'S', 4, 'n'},    {'S', 5, 'p'},    {'S', 6, 'p'},    {'A', 0, '1'},
    {'S', 15, 'n'}, {'S', 16, 'p'},   {'S', 17, 'n'},   {'S', 18, 'p'},   {'B', 0, '1'},
    {'Q', 0, 'b'},  {'N', 2212, 'f'}, {'P', 2212, 'b'}, {'P', 2112, 'n'}, {'C', 1, 'h'},
    {'C', 0, 'h'},  {'E', 2, 'p'},    {'E', 13, 'n'},   {'E', 14, 'p'},   {'K', 2, 'p'},
    {'K', 13, 'n'}, {'K', 14, 'p'},   {'a', 0, '1'},   {'b', 0, '1'},   {'G', 2, 'p'},
    {'G', 13, 'n'}, {'G', 14, 'p'}};

float slot_sum(int ip, float e) {
  const ModselXsec& x = nemodsel_xsec();
  const float h = static_cast<float>(vesktarget.numbndn + vesktarget.numbndp + vesktarget.numfrep);
  const float rn = vesktarget.numbndn / h, rp = (vesktarget.numbndp + vesktarget.numfrep) / h,
              rf = vesktarget.numfrep / h;
  float rcc = 0, rnc = 0;
  const float cc = x.fnapicrs(e, ip, 1, -1.0f, rcc), nc = x.fnapicrs(e, ip, 0, -1.0f, rnc);
  const SlotTerm* slots = ip > 0 ? kNuSlots : kNubarSlots;
  const float* factor = ip > 0 ? veskcard.crsvesk : veskcard.crsveskb;
  bool open[kModeSlots]; // a slot whose generator makes no event weighs 0
  nemodsel_reach(ip, e, open);
  float sum = 0;
  for (int i = 0; i < kModeSlots; ++i) {
    const SlotTerm& t = slots[i];
    float v = 0;
    switch (t.xs) {
    case 'Q': v = x.fnelspau_select(e, ip); break;
    case 'F': v = x.fnelscrs(e, ip); break;
    case 'N': v = x.fnelscrn(e, ip, t.arg); break;
    case 'P': v = x.fnelspan(e, ip, t.arg); break;
    case 'C': v = x.cohcrsne(e, ip, t.arg); break;
    case 'A': v = cc * rcc; break;
    case 'a': v = cc * (1.0f - rcc); break;
    case 'B': v = nc * rnc; break;
    case 'b': v = nc * (1.0f - rnc); break;
    case 'S': v = x.rsspicrs(e, ip, t.arg); break;
    case 'E': v = x.rssetcrs(e, ip, t.arg); break;
    case 'K': v = x.rsskcrs(e, ip, t.arg); break;
    case 'G': v = x.rssgcrs(e, ip, t.arg); break;
    default: break;
    }
    if (!open[i]) v = 0;
    const float share = t.share == 'n'   ? rn
                        : t.share == 'p' ? rp
                        : t.share == 'f' ? rf
                        : t.share == 'b' ? rp - rf
                        : t.share == 'h' ? 1.0f / h
                                         : 1.0f;
    sum += v * share * factor[i];
  }
  return sum;
}

TEST_F(Samples, XsectableColumnsAgainstTheSlotSums) {
  std::vector<std::string> t;
  ASSERT_TRUE(xsectable(cards(kOneEvent), t));
  // The same cards and tables in this process, read in the scratch
  // directory (restored at the end of the test).
  const CardFiles inDir(dir + "/vesk.card", dir + "/seed.dat", dir);
  int stop = -1;
  capture_stdout([] { necard(); }, &stop);
  ASSERT_EQ(stop, -1);
  ASSERT_EQ(vesktarget.numfrep, 2);
  const int codes[4] = {14, -14, 12, -12};
  for (const int row : {11, 21, 61}) { // 0.525, 1.025, 3.025 GeV
    const float e = static_cast<float>(row - 1) * 0.05f + 0.025f;
    ASSERT_EQ(t[row].substr(0, 7), fort_format_str("(F7.3)", {e}));
    for (int k = 0; k < 4; ++k) {
      const double table = std::stod(t[row].substr(7 + 10 * static_cast<size_t>(k), 10));
      const double sum = slot_sum(codes[k], e);
      EXPECT_NEAR(table, sum, 6e-7 + 2e-6 * sum) << "code " << codes[k] << " at " << e << " GeV";
    }
  }
  // The species differ there by far more than the comparison resolves.
  EXPECT_GT(std::fabs(slot_sum(12, 1.025f) - slot_sum(-12, 1.025f)), 0.1f * slot_sum(-12, 1.025f));
}

// Synthetic cross sections: every function and channel a different power
// of two (exact in single precision), energies recorded.
float g_lastSpiE = 0, g_lastGammaE = 0;
float qeb(float, int) { return 1.0f; }
float qef(float, int) { return 2.0f; }
float ncf(float, int, int t) { return t == 2212 ? 4.0f : 0.0f; }
float ncb(float, int, int t) { return t == 2212 ? 8.0f : 16.0f; }
float coh(float, int, int icc) { return icc ? 32.0f : 64.0f; }
float api(float, int, int icc, float, float& r) {
  r = 0.25f;
  return icc ? 128.0f : 256.0f;
}
float spi(float e, int, int itype) {
  g_lastSpiE = e;
  return std::ldexp(1.0f, 9 + itype % 10);
}
float eta(float, int, int itype) { return std::ldexp(1.0f, -1 - itype % 10); }
float kaon(float, int, int itype) { return std::ldexp(1.0f, -5 - itype % 10); }
float gam(float e, int, int itype) {
  g_lastGammaE = e;
  return std::ldexp(1.0f, -9 - itype % 10);
}
float spiNo5(float e, int ip, int itype) { return itype == 5 ? 0.0f : spi(e, ip, itype); }
const ModselXsec kSynthetic = {qeb, qef, ncf, ncb, coh, api, spi, eta, kaon, gam, nullptr};
const ModselXsec kWithout5 = {qeb, qef, ncf, ncb, coh, api, spiNo5, eta, kaon, gam, nullptr};

TEST(Fntotpau, SlotFactorsRemoveExactlyTheirTerm) {
  nemodsel_set_xsec(&kSynthetic);
  vesktarget = {8, 8, 2, 16};
  for (int i = 0; i < kModeSlots; ++i) veskcard.crsvesk[i] = veskcard.crsveskb[i] = 1.0f;
  const float h = 18.0f, rp = 10.0f / h, rf = 2.0f / h, rn = 8.0f / h;
  for (float e : {0.525f, 5.025f}) {
    const float all = fntotpau(-14, e);
    veskcard.crsveskb[2] = 0.0f; // slot 3: single pion channel 5 on protons
    const float without = fntotpau(-14, e);
    veskcard.crsveskb[2] = 1.0f;
    // The same sum as with channel 5 taken out of the cross sections.
    nemodsel_set_xsec(&kWithout5);
    EXPECT_EQ(without, fntotpau(-14, e));
    nemodsel_set_xsec(&kSynthetic);
    EXPECT_NEAR(all - without, spi(e, -14, 5) * rp, 1e-6 * all);
    // The neutrino columns do not use the antineutrino factors.
    veskcard.crsveskb[0] = 0.0f;
    const float nu = fntotpau(14, e);
    veskcard.crsveskb[0] = 1.0f;
    EXPECT_EQ(nu, fntotpau(14, e));
    // Free-proton terms go with the free protons.
    vesktarget = {8, 8, 0, 16};
    const float noFree = fntotpau(-14, e);
    vesktarget = {8, 8, 2, 16};
    EXPECT_LT(noFree, all);
    (void)rf;
    (void)rn;
  }
  // Above 1000 GeV the single-meson tables are read at 999.999 GeV, the
  // photon tables at the energy itself.
  fntotpau(14, 2000.0f);
  EXPECT_EQ(g_lastSpiE, 999.999f);
  EXPECT_EQ(g_lastGammaE, 2000.0f);
  nemodsel_set_xsec(nullptr);
}

TEST_F(Samples, XsectableTopEnergiesAgainstWorldAverages) {
  // Carbon (isoscalar, no free protons) at 9.5-10 GeV.  The measured
  // inclusive charged current there, quasi-elastic and resonance production
  // included, is sigma_CC/E = 0.74 (nu) and 0.36 (nubar) 1e-38 cm^2/GeV
  // (world data as compiled by the PDG; the deep-inelastic averages 0.677
  // and 0.334 hold only well above); the neutral current adds NC/CC = 0.31
  // and 0.38.  The generator's sum lies 7 % (nu) and 1 % (nubar) above.
  std::string c = "VESK-NUMBNDN 6\nVESK-NUMBNDP 6\nVESK-NUMFREP 0\nVESK-NUMATOM 12\nVESK-RAND 0\n"
                  "VESK-PFSURF 0.217\nVESK-PFMAX 0.217\n" +
                  std::string(kOneEvent);
  std::vector<std::string> t;
  ASSERT_TRUE(xsectable(c, t));
  if (nemodsel_xsec().rsspicrs(5.0f, 14, 1) == 0.0f)
    GTEST_SKIP() << "the single-pion resonance tables are still empty";
  for (size_t i = 190; i <= 200; ++i) {
    const double e = std::stod(t[i].substr(0, 7));
    const double nu = std::stod(t[i].substr(7, 10)), nub = std::stod(t[i].substr(17, 10));
    EXPECT_NEAR(nu / e, 0.74 * 1.31, 0.10 * 0.74 * 1.31) << t[i];
    EXPECT_NEAR(nub / e, 0.36 * 1.38, 0.10 * 0.36 * 1.38) << t[i];
  }
}

} // namespace
