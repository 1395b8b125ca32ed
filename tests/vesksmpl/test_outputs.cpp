// The output files of the four programs under faults: a refused, failed,
// concurrent or interrupted run never destroys an earlier file, never leaves
// its temporary behind, and never ends with status 0 on a failure; an
// interrupted run puts a readable file of the events so far in place; the
// log on a closed or full standard output.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_run.h"
#include "tests/support/ntuple_check.h"
#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace {

std::string bin(const std::string& prog) { return std::string(VESK_BINARY_DIR) + "/bin/" + prog; }

// Entries of TREE in FILE as JSROOT reads them, every entry read; -1 when
// the file cannot be read.
long entries_read(const std::string& file, const std::string& tree) {
  const std::string out = file + ".entries";
  const std::string cmd = "node " + source_path("tests/js/read_all.mjs") + " " + file + " " + tree +
                          " > " + out + " 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return -1;
  long n = -1, m = -2;
  std::string a, b;
  std::istringstream(file_text(out)) >> a >> n >> b >> m;
  fs::remove(out);
  return n == m ? n : -1;
}

struct Prog {
  const char* name;
  const char* output; // the file it writes
  const char* tree;   // its tree
  std::vector<std::string> args(const std::string& card) const {
    std::vector<std::string> a = {bin(name), card};
    if (std::string(name) != "eventgen") a.push_back(output);
    if (std::string(name) == "hadtrack") a.push_back("211");
    return a;
  }
};

const Prog kEventgen{"eventgen", "veskvect.root", "vesktree"};
const Prog kGenntuple{"genntuple", "sample.nt", "h10"};
const Prog kHadtrack{"hadtrack", "sample.nt", "h10"};

// A child started in the background, its standard output in a file.
struct Background {
  pid_t pid = -1;
  std::string log;
  int wait_status() {
    int st = 0;
    waitpid(pid, &st, 0);
    pid = -1;
    return st;
  }
};

// STDOUT_MODE: "file" (LOG), "null", "closed" or "full" (/dev/full).  FSIZE > 0
// limits the size of every file written, with SIGXFSZ as the shell leaves it.
Background start(const std::string& dir, const std::vector<std::string>& argv,
                 const std::string& log, const std::string& stdout_mode = "file",
                 const std::vector<std::string>& env = {}, long fsize = 0) {
  Background b;
  b.log = log;
  std::fflush(stdout);
  b.pid = fork();
  if (b.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int e = open((log + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(e, 2);
    close(e);
    if (stdout_mode == "closed") {
      close(1);
    } else {
      const int o = stdout_mode == "full"   ? open("/dev/full", O_WRONLY)
                    : stdout_mode == "null" ? open("/dev/null", O_WRONLY)
                                            : open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      close(o);
    }
    setenv("RANFILE", "seed.dat", 1);
    for (const std::string& v : env) putenv(const_cast<char*>(v.c_str()));
    if (fsize > 0) {
      std::signal(SIGXFSZ, SIG_DFL);
      const rlimit rl{static_cast<rlim_t>(fsize), static_cast<rlim_t>(fsize)};
      if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(126);
    }
    std::vector<char*> a;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    execv(a[0], a.data());
    _exit(127);
  }
  return b;
}

// Waits (at most about a minute) until COND holds.
template <class F> bool wait_for(F cond) {
  for (int i = 0; i < 6000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Outputs : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override {
    for (const char* p : {"eventgen", "genntuple", "hadtrack", "xsectable"})
      if (!fs::exists(bin(p))) GTEST_SKIP() << "no " << p << " at " << bin(p);
    dir = scratch_dir("outputs");
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  // A run directory with the tables, the seed and the card run.card.
  std::string rundir(const std::string& name, const std::vector<std::string>& lines) {
    const std::string d = dir + "/" + name;
    fs::create_directories(d);
    for (const auto& e : fs::directory_iterator(source_path("data")))
      if (e.path().extension() == ".dat") fs::copy_file(e.path(), fs::path(d) / e.path().filename());
    fs::copy_file(source_path("examples/seed.dat"), d + "/seed.dat");
    std::ofstream(d + "/run.card") << example_card_with(lines);
    return d;
  }
  ChildResult run(const std::string& d, const Prog& p, long fsize = 0,
                  const std::vector<std::string>& env = {"RANFILE=seed.dat"}) {
    return run_child(d, p.args("run.card"), fsize, env);
  }
};

// What is left of D's temporaries.
std::vector<std::string> temporaries(const std::string& d) {
  std::vector<std::string> t;
  for (const auto& e : fs::directory_iterator(d))
    if (e.path().extension() == ".part") t.push_back(e.path().filename().string());
  return t;
}

// Every failure class of each program leaves the earlier output byte for
// byte and no temporary, with status 1.
TEST_F(Outputs, EveryFailureKeepsTheEarlierFile) {
  struct Case {
    const char* what;
    std::vector<std::string> lines; // card lines
    std::string env;                // RANFILE
    std::string table_fault;        // "missing" or "malformed" (98mod_pn.dat)
    long fsize;
  };
  const std::vector<Case> cases = {
      {"refused card", {"EVCT-IDPT 16"}, "RANFILE=seed.dat", "", 0},
      {"refused seed", {}, "RANFILE=nosuch.dat", "", 0},
      {"missing table", {}, "RANFILE=seed.dat", "missing", 0},
      {"malformed table", {}, "RANFILE=seed.dat", "malformed", 0},
      {"10000-attempt stop", {"VESK-MODE 23", "EVCT-PV 200."}, "RANFILE=seed.dat", "", 0},
      {"size limit", {"EVCT-NEVT 200"}, "RANFILE=seed.dat", "", 8192},
  };
  int k = 0;
  for (const Prog* p : {&kEventgen, &kGenntuple, &kHadtrack}) {
    // The earlier output: a whole run of 20 events.
    const std::string first = rundir(std::string(p->name) + "-first", {"EVCT-NEVT 20"});
    ASSERT_EQ(run(first, *p).status, 0) << p->name;
    const std::string earlier = file_text(first + "/" + p->output);
    ASSERT_GT(earlier.size(), 8192u) << p->name;
    for (const Case& c : cases) {
      const bool hadtrack = p == &kHadtrack;
      // The ntuple of injected hadrons reads no table and has no attempts.
      if (hadtrack && (!c.table_fault.empty() || c.what == std::string("10000-attempt stop")))
        continue;
      const std::string what = std::string(p->name) + ": " + c.what;
      const std::string d = rundir("case" + std::to_string(k++), c.lines);
      std::ofstream(d + "/" + p->output, std::ios::binary) << earlier;
      if (c.table_fault == "missing") fs::remove(d + "/98mod_pn.dat");
      if (c.table_fault == "malformed") {
        const std::string t = file_text(d + "/98mod_pn.dat");
        std::ofstream(d + "/98mod_pn.dat", std::ios::binary) << t.substr(0, t.size() / 2);
      }
      const ChildResult r = run(d, *p, c.fsize, {c.env});
      EXPECT_EQ(r.signal, 0) << what;
      EXPECT_EQ(r.status, 1) << what << "\n" << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
      EXPECT_TRUE(file_text(d + "/" + p->output) == earlier) << what << ": the earlier file changed";
      EXPECT_TRUE(temporaries(d).empty()) << what << ": a temporary is left";
      // A table fault is found before the first event.
      if (!c.table_fault.empty()) {
        EXPECT_EQ(r.out.find(std::string(53, '-')), std::string::npos) << what;
      }
    }
  }
  // xsectable: a failed run leaves no table behind, and the next one runs.
  const std::string d = rundir("xsectable", {});
  fs::rename(d + "/98mod_p.dat", d + "/98mod_p.away");
  const std::vector<std::string> xs = {bin("xsectable"), "run.card"};
  EXPECT_EQ(run_child(d, xs, 0, {"RANFILE=seed.dat"}).status, 1);
  EXPECT_FALSE(fs::exists(d + "/totpau.tbl"));
  EXPECT_TRUE(temporaries(d).empty());
  fs::rename(d + "/98mod_p.away", d + "/98mod_p.dat");
  // A file-size limit is a write error, not a kill by SIGXFSZ.
  const ChildResult limited = run_child(d, xs, 4096, {"RANFILE=seed.dat"});
  EXPECT_EQ(limited.status, 1);
  EXPECT_EQ(last_line(limited.out), "Failed to write output file totpau.tbl");
  for (const std::vector<std::string>& argv : {xs, kEventgen.args("run.card")}) {
    Background b = start(d, argv, d + "/limit.log", "null", {}, 4096);
    const int st = b.wait_status();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << argv[0] << ": status " << st;
  }
  EXPECT_FALSE(fs::exists(d + "/totpau.tbl"));
  EXPECT_FALSE(fs::exists(d + "/veskvect.root"));
  EXPECT_TRUE(temporaries(d).empty());
  EXPECT_EQ(run_child(d, xs, 0, {"RANFILE=seed.dat"}).status, 0);
  const std::string table = file_text(d + "/totpau.tbl");
  EXPECT_EQ(count(table, "\n"), 201u);
  const ChildResult again = run_child(d, xs, 0, {"RANFILE=seed.dat"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("Failed to open output file totpau.tbl: the file exists"),
            std::string::npos);
  EXPECT_EQ(file_text(d + "/totpau.tbl"), table);
}

// An output name that holds something other than a ROOT file is never
// written: swapped arguments, a table or the seed file named as the output.
TEST_F(Outputs, OnlyARootFileIsReplaced) {
  const std::string d = rundir("names", {"EVCT-NEVT 5"});
  const std::string card = file_text(d + "/run.card"), seed = file_text(d + "/seed.dat");
  const std::string table = file_text(d + "/ccqe_xsec_ma1.2.dat");
  ASSERT_EQ(run_child(d, {bin("genntuple"), "run.card", "sample.nt"}, 0, {"RANFILE=seed.dat"}).status, 0);
  const std::string nt = file_text(d + "/sample.nt");
  struct Case {
    std::vector<std::string> argv;
    const char* file; // the file that must stay as it was
  } cases[] = {
      {{bin("genntuple"), "sample.nt", "run.card"}, "run.card"},
      {{bin("genntuple"), "run.card", "ccqe_xsec_ma1.2.dat"}, "ccqe_xsec_ma1.2.dat"},
      {{bin("hadtrack"), "run.card", "seed.dat", "211"}, "seed.dat"},
      {{bin("genntuple"), "run.card", "run.card"}, "run.card"},
  };
  for (const Case& c : cases) {
    const ChildResult r = run_child(d, c.argv, 0, {"RANFILE=seed.dat"});
    EXPECT_EQ(r.status, 1) << c.argv[1] << " " << c.argv[2];
    EXPECT_EQ(file_text(d + "/run.card"), card);
    EXPECT_EQ(file_text(d + "/seed.dat"), seed);
    EXPECT_EQ(file_text(d + "/ccqe_xsec_ma1.2.dat"), table);
    EXPECT_EQ(file_text(d + "/sample.nt"), nt);
    // The swapped pair is refused by the card reader, the others by name.
    if (c.argv[1] == "run.card") {
      EXPECT_EQ(last_line(r.out), std::string("Output file ") + c.file +
                                      " exists and is not a ROOT file: it is not replaced");
    }
  }
  // eventgen with a text file under its output name.
  std::ofstream(d + "/veskvect.root") << "my notes\n";
  const ChildResult r = run_child(d, {bin("eventgen"), "run.card"}, 0, {"RANFILE=seed.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(file_text(d + "/veskvect.root"), "my notes\n");
  EXPECT_TRUE(temporaries(d).empty());
}

// A second run on an output that a first run is writing is refused before
// it draws a number; the first, interrupted by a signal, puts a readable
// file of its events in place and exits with 128 + the signal.
TEST_F(Outputs, SecondRunRefusedAndInterruptedRunKeepsItsEvents) {
  const std::string why = jsroot_missing();
  if (!why.empty()) GTEST_SKIP() << why;
  struct Case {
    const Prog* p;
    int sig;
    const char* name;
  } cases[] = {{&kEventgen, SIGTERM, "SIGTERM"},
               {&kGenntuple, SIGINT, "SIGINT"},
               {&kHadtrack, SIGHUP, "SIGHUP"}};
  for (const Case& c : cases) {
    const std::string d = rundir(std::string("sig-") + c.p->name, {"EVCT-NEVT 1000000"});
    Background first = start(d, c.p->args("run.card"), d + "/first.log");
    // Well into the event loop (hadtrack lists no events: some time after
    // its output is claimed).
    ASSERT_TRUE(wait_for([&] {
      return !temporaries(d).empty() &&
             (c.p == &kHadtrack || count(file_text(first.log), " Mode: ") >= 5);
    })) << c.p->name << "\n" << file_text(first.log).substr(0, 3000);
    if (c.p == &kHadtrack) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Held while the second run tries (JSROOT then has few events to read).
    kill(first.pid, SIGSTOP);
    const ChildResult second = run(d, *c.p);
    EXPECT_EQ(second.status, 1) << c.p->name;
    EXPECT_EQ(last_line(second.out),
              std::string("Output file ") + c.p->output + " is being written by another run");
    EXPECT_EQ(second.out.find(std::string(53, '-')), std::string::npos) << "the second run drew";
    kill(first.pid, c.sig);
    kill(first.pid, SIGCONT);
    const int st = first.wait_status();
    ASSERT_TRUE(WIFEXITED(st)) << c.p->name;
    EXPECT_EQ(WEXITSTATUS(st), 128 + c.sig) << c.p->name;
    const std::string last = last_line(file_text(first.log));
    const std::string head = std::string("Interrupted by ") + c.name + ": " + c.p->output + " holds ";
    ASSERT_EQ(last.rfind(head, 0), 0u) << last;
    const long n = std::atol(last.c_str() + head.size());
    EXPECT_GE(n, 4) << last;
    EXPECT_EQ(entries_read(d + "/" + c.p->output, c.p->tree), n) << c.p->name;
    EXPECT_TRUE(temporaries(d).empty()) << c.p->name;
  }
}

// A second signal while the first is handled ends the run at once: the
// earlier file stays and the temporary goes.  A run killed outright leaves
// its temporary, which holds no lock: the next run takes it over.
TEST_F(Outputs, SecondSignalAndKilledRun) {
  const std::string d = rundir("kill", {"EVCT-NEVT 1000000"});
  std::ofstream(d + "/small.card") << example_card_with({"EVCT-NEVT 3"});
  ASSERT_EQ(run_child(d, kEventgen.args("small.card"), 0, {"RANFILE=seed.dat"}).status, 0);
  const std::string earlier = file_text(d + "/veskvect.root");

  Background b = start(d, kEventgen.args("run.card"), d + "/a.log");
  ASSERT_TRUE(wait_for([&] { return count(file_text(b.log), " Mode: ") >= 3; }));
  kill(b.pid, SIGTERM);
  kill(b.pid, SIGINT);
  int st = b.wait_status();
  EXPECT_TRUE(WIFSIGNALED(st)) << "status " << st;
  EXPECT_EQ(file_text(d + "/veskvect.root"), earlier);
  EXPECT_TRUE(temporaries(d).empty());

  b = start(d, kEventgen.args("run.card"), d + "/b.log");
  ASSERT_TRUE(wait_for([&] { return count(file_text(b.log), " Mode: ") >= 3; }));
  kill(b.pid, SIGKILL);
  st = b.wait_status();
  EXPECT_TRUE(WIFSIGNALED(st));
  EXPECT_EQ(file_text(d + "/veskvect.root"), earlier);
  EXPECT_EQ(temporaries(d).size(), 1u);
  const ChildResult r = run_child(d, kEventgen.args("small.card"), 0, {"RANFILE=seed.dat"});
  EXPECT_EQ(r.status, 0) << last_line(r.out);
  EXPECT_TRUE(temporaries(d).empty());
  EXPECT_NE(file_text(d + "/veskvect.root"), earlier); // a new file
}

// Standard output closed: opened on /dev/null, the log stays out of the
// output.  Standard output on a full device: status 1 with a line on
// standard error (and the stop's own line for a refusal), the earlier file
// kept.
TEST_F(Outputs, ClosedAndFullStandardOutput) {
  const std::string why = jsroot_missing();
  const std::string d = rundir("stdout", {"EVCT-NEVT 30"});
  for (const Prog* p : {&kEventgen, &kGenntuple}) {
    Background b = start(d, p->args("run.card"), d + "/closed.log", "closed");
    const int st = b.wait_status();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << p->name << " " << st;
    const std::string f = file_text(d + "/" + p->output);
    EXPECT_EQ(f.substr(0, 4), "root") << p->name;
    EXPECT_EQ(f.find("NECARD"), std::string::npos) << p->name << ": the log is in the file";
    if (why.empty()) {
      EXPECT_EQ(entries_read(d + "/" + p->output, p->tree), 30) << p->name;
    }
  }
  const std::string earlier_vect = file_text(d + "/veskvect.root");
  const std::string earlier_nt = file_text(d + "/sample.nt");
  for (const Prog* p : {&kEventgen, &kGenntuple, &kHadtrack}) {
    Background b = start(d, p->args("run.card"), d + "/full.log", "full");
    const int st = b.wait_status();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << p->name << " " << st;
    EXPECT_NE(file_text(d + "/full.log.err").find("Failed to write standard output"),
              std::string::npos)
        << p->name;
  }
  EXPECT_EQ(file_text(d + "/veskvect.root"), earlier_vect);
  EXPECT_EQ(file_text(d + "/sample.nt"), earlier_nt);
  Background x = start(d, {bin("xsectable"), "run.card"}, d + "/full.log", "full");
  int st = x.wait_status();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
  EXPECT_FALSE(fs::exists(d + "/totpau.tbl"));
  // A refusal's line reaches standard error.
  Background r = start(d, kEventgen.args("run.card"), d + "/full.log", "full",
                       {"RANFILE=nosuch.dat"});
  st = r.wait_status();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
  EXPECT_NE(file_text(d + "/full.log.err").find("nosuch.dat"), std::string::npos)
      << file_text(d + "/full.log.err");
  EXPECT_TRUE(temporaries(d).empty());
}

} // namespace
