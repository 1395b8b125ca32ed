// The programs' inputs end to end: a card file given as a pipe (a shell's
// process substitution) or a FIFO serves every card reader of all four
// programs; card values read otherwise than they look are named in one line
// each, and the example card gets none; a missing or broken quasi-elastic
// table stops a run before its first event, leaving the earlier output.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_run.h"
#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace {

std::string bin(const std::string& prog) { return std::string(VESK_BINARY_DIR) + "/bin/" + prog; }

// A stop guard for runs that would wait for ever on a card file (a second
// open of a FIFO whose writer has gone): the run ends with status 124.
const char* const kTimeout = "/usr/bin/timeout";
constexpr const char* kTimeLimit = "60";

// The command line of PROG reading CARD: output names after the card, and
// the injected hadron of hadtrack.
std::vector<std::string> args(const std::string& prog, const std::string& card) {
  std::vector<std::string> a = {kTimeout, kTimeLimit, bin(prog), card};
  if (prog == "genntuple" || prog == "hadtrack") a.push_back("sample.nt");
  if (prog == "hadtrack") a.push_back("211");
  return a;
}

// The output file of PROG.
std::string output_of(const std::string& prog) {
  if (prog == "eventgen") return "veskvect.root";
  if (prog == "xsectable") return "totpau.tbl";
  return "sample.nt";
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The lines of TEXT that start with PREFIX, each with its '\n'.
std::string lines_starting(const std::string& text, const std::string& prefix) {
  std::string got;
  size_t b = 0;
  while (b < text.size()) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    if (text.compare(b, prefix.size(), prefix) == 0) got += text.substr(b, e - b) + "\n";
    b = e + 1;
  }
  return got;
}

const std::string kSeparator(53, '-'); // the line before every event

// The last 2000 bytes of a log, for a failure's message.
std::string tail(const std::string& log) {
  return log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
}

class Inputs : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override {
    for (const char* p : {"eventgen", "genntuple", "hadtrack", "xsectable"})
      if (!fs::exists(bin(p))) GTEST_SKIP() << "no " << p << " at " << bin(p);
    if (!fs::exists(kTimeout)) GTEST_SKIP() << "no " << kTimeout;
    dir = scratch_dir("inputs");
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  // A run directory with the tables and the seed file.
  std::string rundir(const std::string& name) {
    const std::string d = dir + "/" + name;
    fs::create_directories(d);
    for (const auto& e : fs::directory_iterator(source_path("data")))
      if (e.path().extension() == ".dat")
        fs::copy_file(e.path(), fs::path(d) / e.path().filename());
    fs::copy_file(source_path("examples/seed.dat"), d + "/seed.dat");
    return d;
  }
  static ChildResult run(const std::string& d, const std::vector<std::string>& argv) {
    return run_child(d, argv, 0, {"RANFILE=seed.dat"});
  }
};

// The example card, two events, with a line of each group that differs
// from its default, so that the echo shows which reader got its group.
const std::vector<std::string> kMarked = {"EVCT-NEVT 2", "VESK-PFMAX 0.25", "NUCRES-FACT 1.5"};

void expect_every_group_read(const ChildResult& r, const std::string& what) {
  EXPECT_EQ(r.status, 0) << what << "\n" << tail(r.out);
  EXPECT_NE(r.out.find(" NECARD : PFMAX  =   0.250000000    \n"), std::string::npos) << what;
  EXPECT_NE(r.out.find(" NUCRES : XNUCFACT =    1.50000000    \n"), std::string::npos) << what;
  EXPECT_NE(r.out.find(" NECARDEV : NEV  =            2\n"), std::string::npos) << what;
  EXPECT_NE(r.out.find(" NECARDEV : PV  =    1000.00000    \n"), std::string::npos) << what;
}

// A card file that can be read only once, a pipe as "<(cat vesk.card)"
// hands it over or a FIFO, serves every reader of each program.
TEST_F(Inputs, CardFileFromAPipeOrAFifo) {
  const std::string text = example_card_with(kMarked);
  ASSERT_LT(text.size(), 65536u); // the pipe holds it whole
  for (const char* prog : {"eventgen", "genntuple", "hadtrack", "xsectable"}) {
    const std::string d = rundir(std::string("pipe-") + prog);
    int fd[2];
    ASSERT_EQ(pipe(fd), 0);
    ASSERT_EQ(write(fd[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd[1]);
    const ChildResult r = run(d, args(prog, "/dev/fd/" + std::to_string(fd[0])));
    close(fd[0]);
    expect_every_group_read(r, std::string(prog) + " on a pipe");
    EXPECT_TRUE(fs::exists(d + "/" + output_of(prog))) << prog;
  }
  for (const char* prog : {"eventgen", "genntuple"}) {
    const std::string d = rundir(std::string("fifo-") + prog);
    const std::string fifo = d + "/cards.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The writer opens the FIFO when the program does, writes the cards
    // once and closes it.
    std::thread writer([&] {
      const int w = open(fifo.c_str(), O_WRONLY);
      if (w < 0) return;
      if (write(w, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        ADD_FAILURE() << "short write to the FIFO";
      close(w);
    });
    const ChildResult r = run(d, args(prog, "cards.fifo"));
    // A writer still waiting for a reader (the program never opened the
    // FIFO) is let go.
    const int unblock = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (unblock >= 0) close(unblock);
    EXPECT_NE(r.status, 124) << prog << ": the run waited for a second writer";
    expect_every_group_read(r, std::string(prog) + " on a FIFO");
    EXPECT_TRUE(fs::exists(d + "/" + output_of(prog))) << prog;
  }
}

// Each value that FFREAD reads otherwise than it looks gets its line, the
// run going on with FFREAD's value (or stopping on it, where the value is
// refused); the example card gets no such line.
TEST_F(Inputs, CardValuesReadOtherwiseThanTheyLookAreNamed) {
  const struct {
    std::vector<std::string> lines;
    std::string ffgo; // the FFGO lines of the run
    std::string echo; // a line the run shows (the value it took)
    int status;
  } cases[] = {
      {{}, "", " NECARDEV : NEV  =          100\n", 0},
      // Text in a number key: its character codes.  IDPT 16 stops the run
      // after the echo.
      {{"EVCT-NEVT 'AAAA'", "EVCT-IDPT 16"},
       " FFGO  --- TEXT 'AAAA' READ AS CHARACTER CODES, NEVT SET TO 1094795585: EVCT-NEVT "
       "'AAAA'\n",
       " NECARDEV : NEV  =   1094795585\n", 1},
      {{"EVCT-NEVT 1d3"}, " FFGO  --- \"1d3\" READ AS 1, WORD \"d3\" SKIPPED: EVCT-NEVT 1d3\n",
       " NECARDEV : NEV  =            1\n", 0},
      {{"EVCT-NEVT 0x1p3"},
       " FFGO  --- \"0x1p3\" READ AS 0, WORD \"x1p3\" SKIPPED: EVCT-NEVT 0x1p3\n",
       " NECARDEV : NEV  =            0\n", 0},
      {{"EVCT-NEVT 1OO"}, " FFGO  --- \"1OO\" READ AS 1, WORD \"OO\" SKIPPED: EVCT-NEVT 1OO\n",
       " NECARDEV : NEV  =            1\n", 0},
      {{"EVCT-NEVT -"}, " FFGO  --- \"-\" READ AS 0: EVCT-NEVT -\n",
       " NECARDEV : NEV  =            0\n", 0},
      {{"EVCT-PV -inf"}, " FFGO  --- \"-inf\" READ AS 0, WORD \"inf\" SKIPPED: EVCT-PV -inf\n",
       " NECARDEV : PV in the card was set to    0.00000000      but MPV = 1 needs a momentum > 0 "
       "(MeV/c).\n",
       1},
      {{"VESK-PFSURF -inf"},
       " FFGO  --- \"-inf\" READ AS 0, WORD \"inf\" SKIPPED: VESK-PFSURF -inf\n",
       " NECARD : PFSURF =    0.00000000    \n", 1},
      {{"NUCRES-FACT 1.5d0"},
       " FFGO  --- \"1.5d0\" READ AS 1.5, WORD \"d0\" SKIPPED: NUCRES-FACT 1.5d0\n",
       " NUCRES : XNUCFACT =    1.50000000    \n", 0},
      {{"EVCT-NEVT 1.5", "EVCT-IDPT 14."}, " FFGO  --- \"1.5\" READ AS 1: EVCT-NEVT 1.5\n",
       " NECARDEV : NEV  =            1\n", 0},
      {{"VESK-PDF"}, " FFGO  --- NO VALUE, PDF SET TO 1: VESK-PDF\n",
       " NECARD : no cross-section tables for PDF = 1 with BODEK = 1; tables exist for PDF 7 or 12 "
       "with BODEK 0 or 1 (94org, 94mod, 98org, 98mod).\n",
       1},
      // Bytes that do not print are escaped in the line.
      {{"EVCT-NEVT 1d3 \x1b(B\x7f\xc3\xa9"},
       " FFGO  --- \"1d3\" READ AS 1, WORD \"d3\" SKIPPED: EVCT-NEVT 1d3 \\x1b(B\\x7f\\xc3\\xa9\n",
       " NECARDEV : NEV  =            1\n", 0},
      // -2^31 written as a real is the integer -2^31: refused by the event
      // count's own check, not as a number beyond 32 bits.
      // Reals single precision rounds to an integer in an integer key, and
      // fraction digits past the ninth that FFREAD drops.
      {{"VESK-MODE 0.99999999"}, " FFGO  --- \"0.99999999\" READ AS 1: VESK-MODE 0.99999999\n",
       " NECARD : MODE   =            1\n", 0},
      {{"EVCT-NEVT 2.9999999999"},
       " FFGO  --- \"2.9999999999\" READ AS 3: EVCT-NEVT 2.9999999999\n",
       " NECARDEV : NEV  =            3\n", 0},
      {{"VESK-FEFQE 0.00000000123"},
       " FFGO  --- \"0.00000000123\" READ AS 1e-09, FRACTION DIGITS PAST THE NINTH DROPPED: "
       "VESK-FEFQE 0.00000000123\n",
       " NECARD : FEFQE   =    9.99999972E-10\n", 0},
      // Text past column 132 of a card-file line.
      {{"VESK-PDF 12" + std::string(130, ' ') + "7"}, "",
       " EXCARD --- ONLY COLUMNS 1-132 ARE READ, \"         7\" IGNORED: VESK-PDF 12\n", 0},
      {{"EVCT-NEVT -2147483648."}, "",
       " NECARDEV : card file \"run.card\" gives NEVT = -2147483648, but this should be a number "
       "of events >= 0.\n",
       1},
  };
  int k = 0;
  for (const auto& c : cases) {
    const std::string what = c.lines.empty() ? "the example card" : c.lines[0];
    const std::string d = rundir("values" + std::to_string(k++));
    std::ofstream(d + "/run.card") << example_card_with(c.lines);
    const ChildResult r = run(d, args("eventgen", "run.card"));
    EXPECT_EQ(r.status, c.status) << what << "\n" << tail(r.out);
    EXPECT_EQ(lines_starting(r.out, " FFGO"), c.ffgo) << what;
    EXPECT_NE(r.out.find(c.echo), std::string::npos) << what << ": no line\n" << c.echo;
    if (c.status == 0) {
      EXPECT_TRUE(fs::exists(d + "/veskvect.root")) << what;
    }
  }
}

// PFSURF is taken where the bound quasi-elastic table has it, as the table
// compares the card's value: at both edges forced quasi-elastic events are
// made.  Beyond them, where the table's cross section is 0, the cards are
// refused before the first event whatever the mode (forced, every attempt
// would fail until the stop after 10000; by cross section, no bound
// quasi-elastic or neutral-current elastic event would be chosen).
TEST_F(Inputs, PfsurfOnlyWhereTheQuasiElasticTableHasIt) {
  const std::string refusal =
      "but this should be a Fermi momentum from 0.205 to below 0.285 (GeV/c) as the card gives it, "
      "the range of "
      "the quasi-elastic table ccqe_xsec_ma1.2.dat.";
  const struct {
    const char* pfsurf;
    const char* mode;
    bool runs;
  } cases[] = {
      {"0.205", "1", true}, {"0.2849999", "1", true}, {"0.225", "1", true},
      {"0.3", "1", false},  {"0.2", "1", false},      {"0.285", "1", false},
      {"0.3", "0", false},
  };
  int k = 0;
  for (const auto& c : cases) {
    const std::string what = std::string("PFSURF ") + c.pfsurf + ", MODE " + c.mode;
    const std::string d = rundir("pfsurf" + std::to_string(k++));
    std::ofstream(d + "/run.card") << example_card_with({std::string("VESK-PFSURF ") + c.pfsurf,
                                                         std::string("VESK-MODE ") + c.mode,
                                                         "EVCT-NEVT 3"});
    const ChildResult r = run(d, args("eventgen", "run.card"));
    if (c.runs) {
      EXPECT_EQ(r.status, 0) << what << "\n" << tail(r.out);
      EXPECT_EQ(count(r.out, " Mode:            1\n"), 3u) << what;
      continue;
    }
    EXPECT_EQ(r.status, 1) << what << "\n" << tail(r.out);
    const std::string line = last_line(r.out);
    EXPECT_EQ(line.rfind(" NECARD : card file \"run.card\" gives PFSURF = ", 0), 0u) << line;
    EXPECT_NE(line.find(refusal), std::string::npos) << line;
    EXPECT_EQ(r.out.find(kSeparator), std::string::npos) << what << ": an attempt was made";
    EXPECT_FALSE(fs::exists(d + "/veskvect.root")) << what;
  }
}

// A missing or broken quasi-elastic table is found before the first event
// by eventgen, genntuple and xsectable: one line naming the table, status
// 1, no event made, the table's "Loading" line not reached, and the
// earlier output left as it was.
TEST_F(Inputs, BrokenQuasiElasticTableStopsBeforeTheFirstEvent) {
  const std::string table = file_text(source_path("data/ccqe_xsec_ma1.2.dat"));
  ASSERT_GT(table.size(), 10000u);
  const struct {
    const char* what;
    const char* text; // nullptr: the file is removed
    std::string line;
  } faults[] = {
      {"missing", nullptr,
       "ccqe_xsec_ma1.2.dat: cannot open the quasi-elastic cross-section table (No such file or "
       "directory)"},
      {"cut in half", "half", "ccqe_xsec_ma1.2.dat: end of file in record"},
      {"unreadable value", "word", "ccqe_xsec_ma1.2.dat: unreadable value 'x1.0'"},
  };
  int k = 0;
  for (const char* prog : {"eventgen", "genntuple", "xsectable"}) {
    // The earlier output: a whole run (none for xsectable, which never
    // replaces its table).
    std::string earlier;
    if (std::string(prog) != "xsectable") {
      const std::string first = rundir(std::string("first-") + prog);
      std::ofstream(first + "/run.card") << example_card_with({"EVCT-NEVT 2"});
      ASSERT_EQ(run(first, args(prog, "run.card")).status, 0) << prog;
      earlier = file_text(first + "/" + output_of(prog));
      ASSERT_FALSE(earlier.empty()) << prog;
    }
    for (const auto& f : faults) {
      const std::string what = std::string(prog) + ", table " + f.what;
      const std::string d = rundir("qe" + std::to_string(k++));
      std::ofstream(d + "/run.card") << example_card_with({"EVCT-NEVT 2"});
      if (!earlier.empty()) std::ofstream(d + "/" + output_of(prog), std::ios::binary) << earlier;
      const std::string qe = d + "/ccqe_xsec_ma1.2.dat";
      if (!f.text) {
        fs::remove(qe);
      } else if (std::string(f.text) == "half") {
        std::ofstream(qe, std::ios::binary) << table.substr(0, table.size() / 2);
      } else {
        // A cross section of the third record written as a word.
        std::string t = table;
        size_t at = 0;
        for (int i = 0; i < 3; ++i) at = t.find('\n', at) + 1;
        size_t b = at;
        for (int item = 0; item < 3; ++item) { // the third item: the first cross section
          b = t.find_first_not_of(" \t", b);
          if (item < 2) b = t.find_first_of(" \t", b);
        }
        const size_t e = t.find_first_of(" \t\n", b);
        t.replace(b, e - b, "x1.0");
        std::ofstream(qe, std::ios::binary) << t;
      }
      const ChildResult r = run(d, args(prog, "run.card"));
      EXPECT_EQ(r.status, 1) << what << "\n" << tail(r.out);
      EXPECT_EQ(last_line(r.out).rfind(f.line, 0), 0u) << what << ": " << last_line(r.out);
      EXPECT_EQ(r.out.find(kSeparator), std::string::npos) << what << ": an event was made";
      EXPECT_EQ(count(r.out, "Loading Cross section table for QE"), 0u) << what;
      if (earlier.empty()) {
        EXPECT_FALSE(fs::exists(d + "/" + output_of(prog))) << what;
      } else {
        EXPECT_TRUE(file_text(d + "/" + output_of(prog)) == earlier) << what << ": output changed";
      }
    }
  }
}

} // namespace
