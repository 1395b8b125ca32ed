// The output files of the four programs under faults: a refused, failed,
// concurrent or interrupted run never destroys an earlier file, never leaves
// its temporary behind, and never ends with status 0 on a failure; an
// interrupted run puts a readable file of the events so far in place, and
// a signal while it is written out does not throw it away; the log on a
// closed, full, dead or unread standard output; the line that ends a
// failed run on standard error.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// STDOUT_MODE: "file" (LOG), "null", "closed" or "full" (/dev/full); its
// standard error goes to LOG.err.  SETUP gives limits and ignored signals.
Background start(const std::string& dir, const std::vector<std::string>& argv,
                 const std::string& log, const std::string& stdout_mode = "file",
                 ChildSetup setup = {}) {
  Background b;
  b.log = log;
  setup.out = stdout_mode == "full"     ? "/dev/full"
              : stdout_mode == "null"   ? "/dev/null"
              : stdout_mode == "closed" ? "closed"
                                        : log;
  setup.err = log + ".err";
  setup.env.insert(setup.env.begin(), "RANFILE=seed.dat");
  b.pid = spawn_child(dir, argv, setup);
  return b;
}

ChildSetup with_env(const std::vector<std::string>& env) {
  ChildSetup s;
  s.env = env;
  return s;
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

// True when PID catches signal SIG (SigCgt of /proc/PID/status).
bool catches(pid_t pid, int sig) {
  std::istringstream in(file_text("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
  return false;
}

// True when PID holds a flock on FILE (a line of /proc/locks).
bool holds_lock(pid_t pid, const std::string& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return false;
  std::istringstream in(file_text("/proc/locks"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string n, kind, mode, rw, who, where;
    w >> n >> kind >> mode >> rw >> who >> where;
    if (kind == "FLOCK" && who == std::to_string(pid) &&
        where.substr(where.rfind(':') + 1) == std::to_string(st.st_ino))
      return true;
  }
  return false;
}

long file_size(const std::string& f) {
  struct stat st;
  return ::stat(f.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// A program started with its standard output into a pipe (OUT the read
// end, for the caller to read, close or leave unread), its standard error
// to ERR ("pipe": into the same pipe, as 2>&1), in process group GROUP (0:
// a group of its own), with ENV added.
struct Piped {
  pid_t pid = -1;
  int out = -1;
};
Piped start_piped(const std::string& dir, const std::vector<std::string>& argv,
                  const std::string& err, pid_t group = 0,
                  const std::vector<std::string>& env = {}) {
  int p[2];
  Piped r;
  if (::pipe2(p, O_CLOEXEC) != 0) return r;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, group);
    ::dup2(p[1], 1);
    if (err == "pipe") ::dup2(p[1], 2);
    ChildSetup s;
    if (err != "pipe") s.err = err;
    s.env = {"RANFILE=seed.dat"};
    s.env.insert(s.env.end(), env.begin(), env.end());
    child_exec(dir, argv, s);
  }
  ::setpgid(pid, group ? group : pid);
  ::close(p[1]);
  r.pid = pid;
  r.out = p[0];
  return r;
}

// A reader of descriptor IN (tee, gzip: ARGV found on the path) in DIR and
// process group GROUP, its standard output to OUT.
pid_t start_reader(const std::string& dir, const std::vector<std::string>& argv, int in,
                   const std::string& out, pid_t group) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, group);
    ::dup2(in, 0);
    ChildSetup s;
    s.out = out;
    std::vector<std::string> a = {"/usr/bin/env"};
    a.insert(a.end(), argv.begin(), argv.end());
    child_exec(dir, a, s);
  }
  ::setpgid(pid, group);
  return pid;
}

// Waits (at most about a minute) until the run PID is held writing to the
// full pipe OUT: the pipe holds its capacity and PID uses no processor time.
bool wait_held(pid_t pid, int out) {
  const int cap = ::fcntl(out, F_GETPIPE_SZ);
  const auto cpu = [pid] {
    std::istringstream in(file_text("/proc/" + std::to_string(pid) + "/stat"));
    std::string f;
    for (int i = 0; i < 14 && in >> f;) ++i; // field 14: utime
    return f;
  };
  for (int i = 0; i < 600; ++i) {
    int n = 0;
    ::ioctl(out, FIONREAD, &n);
    if (n >= cap) {
      const std::string a = cpu();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (cpu() == a) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// True once PID sleeps (the wait for a stop signal after a failed log):
// its system call, in /proc/PID/syscall, is a sleep.
bool sleeping(pid_t pid) {
  std::istringstream in(file_text("/proc/" + std::to_string(pid) + "/syscall"));
  long nr = -1;
  in >> nr;
  return nr == SYS_clock_nanosleep || nr == SYS_nanosleep;
}

// The test program eventgen_shim (tests/vesksmpl/shim_io.cpp), empty when
// it is not built.
std::string shim_program() {
  const std::string p = std::string(VESK_BINARY_DIR) + "/testbin/eventgen_shim";
  return fs::exists(p) ? p : std::string();
}

// Status of PID once it ends, waiting at most MS milliseconds (-1: still
// running).
int wait_ms(pid_t pid, int ms) {
  for (int i = 0; i < ms; ++i) {
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) == pid) return st;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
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
  EXPECT_EQ(last_line(limited.out), "Failed to write output file totpau.tbl: File too large");
  for (const std::vector<std::string>& argv : {xs, kEventgen.args("run.card")}) {
    ChildSetup limit;
    limit.fsize = 4096;
    limit.fsize_signal = true;
    Background b = start(d, argv, d + "/limit.log", "null", limit);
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
      // Names with blanks around them: the file HROPEN would write.
      {{bin("genntuple"), "run.card", "ccqe_xsec_ma1.2.dat "}, "ccqe_xsec_ma1.2.dat"},
      {{bin("genntuple"), "run.card", " run.card"}, "run.card"},
      {{bin("hadtrack"), "run.card", "seed.dat ", "211"}, "seed.dat"},
  };
  for (const Case& c : cases) {
    const ChildResult r = run_child(d, c.argv, 0, {"RANFILE=seed.dat"});
    const std::string what = "\"" + c.argv[1] + "\" \"" + c.argv[2] + "\"";
    EXPECT_EQ(r.status, 1) << what;
    // (compared whole, not printed: a table overwritten is a ROOT file)
    EXPECT_TRUE(file_text(d + "/run.card") == card) << what << ": the card file changed";
    EXPECT_TRUE(file_text(d + "/seed.dat") == seed) << what << ": the seed file changed";
    EXPECT_TRUE(file_text(d + "/ccqe_xsec_ma1.2.dat") == table) << what << ": the table changed";
    EXPECT_TRUE(file_text(d + "/sample.nt") == nt) << what << ": sample.nt changed";
    EXPECT_TRUE(temporaries(d).empty());
    for (const auto& e : fs::directory_iterator(d))
      EXPECT_EQ(e.path().filename().string().find(' '), std::string::npos) << e.path();
    // The swapped pair is refused by the card reader, the others by name.
    if (c.argv[1] == "run.card") {
      EXPECT_EQ(last_line(r.out), std::string("Output file ") + c.file +
                                      " exists and is not a ROOT file: it is not replaced");
    }
  }
  // A new file named with blanks around it is written under the name
  // without them.
  const ChildResult blank =
      run_child(d, {bin("genntuple"), "run.card", " blank.nt "}, 0, {"RANFILE=seed.dat"});
  EXPECT_EQ(blank.status, 0) << last_line(blank.out);
  EXPECT_EQ(file_text(d + "/blank.nt").substr(0, 4), "root");
  EXPECT_FALSE(fs::exists(d + "/ blank.nt "));
  // A name of blanks only names no file: refused before the cards.
  const ChildResult none =
      run_child(d, {bin("hadtrack"), "run.card", "   ", "211"}, 0, {"RANFILE=seed.dat"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(last_line(none.out), "HROPEN:FAILED TO OPEN FILE " + std::string(127, ' '));
  EXPECT_EQ(none.out.find("NECARD"), std::string::npos);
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
  const std::string why = jsroot_missing(); // only the reading is left out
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
    // Its output locked and well into the event loop (hadtrack lists no
    // events: its temporary has grown by baskets of entries).
    const std::string tmp = d + "/." + c.p->output + ".part";
    ASSERT_TRUE(wait_for([&] {
      return holds_lock(first.pid, tmp) &&
             (c.p == &kHadtrack ? file_size(tmp) > 100000
                                : count(file_text(first.log), " Mode: ") >= 5);
    })) << c.p->name << "\n" << file_text(first.log).substr(0, 3000);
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
    if (why.empty()) {
      EXPECT_EQ(entries_read(d + "/" + c.p->output, c.p->tree), n) << c.p->name;
    }
    EXPECT_EQ(file_text(d + "/" + c.p->output).substr(0, 4), "root") << c.p->name;
    EXPECT_TRUE(temporaries(d).empty()) << c.p->name;
  }
}

// A run held by its log (a pipe nobody reads) after a first signal: a
// repeat 10 ms later is not a second signal, and the log, unmoved for most
// of a second, is given up: the run ends with its events and 128 + 15, and
// says that the log is incomplete; so too with standard error in the same
// pipe (2>&1), where the acknowledgement itself waits.  The run is over
// before a second signal could end it.  A second signal past
// the repeat window (none, in eventgen_shim) ends the run at once: the
// earlier file stays and the temporary goes.  A run killed outright
// leaves its temporary, which holds no lock: the next run takes it over.
TEST_F(Outputs, SecondSignalAndKilledRun) {
  const std::string why = jsroot_missing();
  const std::string d = rundir("kill", {"EVCT-NEVT 1000000"});
  std::ofstream(d + "/small.card") << example_card_with({"EVCT-NEVT 3"});
  ASSERT_EQ(run_child(d, kEventgen.args("small.card"), 0, {"RANFILE=seed.dat"}).status, 0);
  std::string earlier = file_text(d + "/veskvect.root");

  for (const bool err_in_pipe : {false, true}) {
    const std::string what = err_in_pipe ? "2>&1" : "standard error apart";
    const Piped r =
        start_piped(d, kEventgen.args("run.card"), err_in_pipe ? "pipe" : d + "/held.err");
    ASSERT_TRUE(wait_held(r.pid, r.out)) << what;
    kill(r.pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(r.pid, SIGTERM);
    const int st = wait_ms(r.pid, 60000);
    ::close(r.out);
    ASSERT_TRUE(st != -1 && WIFEXITED(st)) << what << ": status " << st;
    EXPECT_EQ(WEXITSTATUS(st), 128 + SIGTERM) << what;
    if (!err_in_pipe) {
      const std::string err = file_text(d + "/held.err");
      const std::string head = "SIGTERM: the run ends, without the event in progress\n"
                               "Failed to write standard output: the log is incomplete\n"
                               "Interrupted by SIGTERM: veskvect.root holds ";
      ASSERT_EQ(err.rfind(head, 0), 0u) << err;
      EXPECT_EQ(count(err, "\n"), 3u) << err;
      if (why.empty()) {
        EXPECT_EQ(entries_read(d + "/veskvect.root", "vesktree"),
                  std::atol(err.c_str() + head.size()));
      }
    }
    EXPECT_TRUE(file_text(d + "/veskvect.root") != earlier) << what;
    EXPECT_EQ(file_text(d + "/veskvect.root").substr(0, 4), "root") << what;
    earlier = file_text(d + "/veskvect.root");
    EXPECT_TRUE(temporaries(d).empty()) << what;
  }

  const std::string shim = shim_program();
  // The log is given up before the repeat window (300 ms here, in
  // eventgen_shim) ends, so that the run has ended with its file when a
  // second signal could first end it: one sent just past the window (0.3
  // ms after it, counted from the acknowledgement seen) finds the run over.
  if (!shim.empty()) {
    std::vector<std::string> argv = kEventgen.args("run.card");
    argv[0] = shim;
    const Piped r = start_piped(d, argv, d + "/cut.err", 0, {"SHIM_REPEAT_MS=300"});
    ASSERT_TRUE(wait_held(r.pid, r.out));
    kill(r.pid, SIGTERM);
    for (int i = 0; i < 600000 && file_size(d + "/cut.err") <= 0; ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    const auto seen = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(seen + std::chrono::microseconds(300300));
    kill(r.pid, SIGTERM);
    const int st = wait_ms(r.pid, 60000);
    ::close(r.out);
    ASSERT_TRUE(st != -1 && WIFEXITED(st)) << "status " << st;
    EXPECT_EQ(WEXITSTATUS(st), 128 + SIGTERM);
    const std::string err = file_text(d + "/cut.err");
    EXPECT_EQ(count(err, "the run ends, without the event in progress"), 1u) << err;
    EXPECT_EQ(last_line(err).rfind("Interrupted by SIGTERM: veskvect.root holds ", 0), 0u) << err;
    EXPECT_TRUE(file_text(d + "/veskvect.root") != earlier);
    earlier = file_text(d + "/veskvect.root");
    EXPECT_TRUE(temporaries(d).empty());
  }

  if (!shim.empty()) {
    std::vector<std::string> argv = kEventgen.args("run.card");
    argv[0] = shim;
    const Piped r = start_piped(d, argv, d + "/held.err", 0, {"SHIM_REPEAT_MS=0"});
    ASSERT_TRUE(wait_held(r.pid, r.out));
    kill(r.pid, SIGTERM);
    ASSERT_TRUE(wait_for([&] { return !file_text(d + "/held.err").empty(); }));
    kill(r.pid, SIGINT);
    const int st = wait_ms(r.pid, 60000);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGINT) << "status " << st;
    ::close(r.out);
    EXPECT_TRUE(file_text(d + "/veskvect.root") == earlier) << "the earlier file changed";
    EXPECT_TRUE(temporaries(d).empty());
  }

  Background b = start(d, kEventgen.args("run.card"), d + "/b.log");
  ASSERT_TRUE(wait_for([&] { return count(file_text(b.log), " Mode: ") >= 3; }));
  kill(b.pid, SIGKILL);
  const int st = b.wait_status();
  EXPECT_TRUE(WIFSIGNALED(st));
  EXPECT_EQ(file_text(d + "/veskvect.root"), earlier);
  EXPECT_EQ(temporaries(d).size(), 1u);
  const long left = file_size(d + "/.veskvect.root.part");
  const ChildResult r = run_child(d, kEventgen.args("small.card"), 0, {"RANFILE=seed.dat"});
  EXPECT_EQ(r.status, 0) << last_line(r.out);
  EXPECT_EQ(count(r.out, "Warning: removed .veskvect.root.part (" + std::to_string(left) +
                             " bytes), the temporary of a run that ended without putting it in "
                             "place\n"),
            1u);
  EXPECT_TRUE(temporaries(d).empty());
  EXPECT_NE(file_text(d + "/veskvect.root"), earlier); // a new file
}

// A signal inside a long event (eventgen_slow, genntuple_slow: from the
// sixth event on the single-pion sampler accepts nothing and would run its
// 10^8 trials, seconds) ends the run at once: the event is dropped, the
// file holds the events before it, and the status is 128 + 15.
TEST_F(Outputs, SignalInsideALongEventEndsTheRunSoon) {
  const std::string why = jsroot_missing();
  for (const Prog* p : {&kEventgen, &kGenntuple}) {
    const std::string slow = std::string(VESK_BINARY_DIR) + "/testbin/" + p->name + "_slow";
    if (!fs::exists(slow)) GTEST_SKIP() << "no " << slow;
    const std::string d = rundir(std::string("long-") + p->name, {"VESK-MODE 11", "EVCT-NEVT 100"});
    std::vector<std::string> argv = p->args("run.card");
    argv[0] = slow;
    Background b = start(d, argv, d + "/run.log");
    ASSERT_TRUE(wait_for([&] {
      return file_text(b.log + ".err").find("the sampler accepts nothing") != std::string::npos;
    })) << p->name;
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // well inside the trials
    const auto t0 = std::chrono::steady_clock::now();
    kill(b.pid, SIGTERM);
    const int st = wait_ms(b.pid, 60000);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_TRUE(st != -1 && WIFEXITED(st)) << p->name << ": status " << st;
    EXPECT_EQ(WEXITSTATUS(st), 128 + SIGTERM) << p->name;
    EXPECT_LT(s, 5.0) << p->name << ": seconds from the signal to the end";
    // The events made before the long one, each with its mode line.
    const std::string log = file_text(b.log);
    const size_t made = count(log, " Mode: ");
    EXPECT_GE(made, 3u) << p->name;
    EXPECT_EQ(last_line(log), std::string("Interrupted by SIGTERM: ") + p->output + " holds " +
                                  std::to_string(made) + " events")
        << p->name;
    EXPECT_EQ(log.find("TOO MANY TRY"), std::string::npos) << p->name;
    if (why.empty()) {
      EXPECT_EQ(entries_read(d + "/" + p->output, p->tree), static_cast<long>(made)) << p->name;
    }
    EXPECT_TRUE(temporaries(d).empty()) << p->name;
  }
}

// A job wrapper (bash) that forwards the group's SIGTERM to the program (trap
// 'kill -TERM $p' TERM; eventgen & p=$!; wait $p) makes it see the signal
// twice within milliseconds: that is one request, and the run ends with
// its events.
TEST_F(Outputs, ForwardedSignalIsNotASecondSignal) {
  const std::string why = jsroot_missing();
  const std::string d = rundir("forward", {"EVCT-NEVT 1000000"});
  const std::string script = "trap 'kill -TERM $p' TERM; '" + bin("eventgen") +
                             "' run.card > run.log 2> run.err & p=$!; wait $p; wait $p";
  ChildSetup s;
  s.env = {"RANFILE=seed.dat"};
  std::fflush(stdout);
  const pid_t sh = ::fork();
  if (sh == 0) {
    ::setpgid(0, 0);
    child_exec(d, {"/bin/bash", "-c", script}, s);
  }
  ::setpgid(sh, sh);
  const std::string tmp = d + "/.veskvect.root.part";
  ASSERT_TRUE(wait_for([&] { return file_size(tmp) > 100000; }));
  kill(-sh, SIGTERM);
  const int st = wait_ms(sh, 60000);
  ASSERT_NE(st, -1);
  const std::string last = last_line(file_text(d + "/run.log"));
  const std::string head = "Interrupted by SIGTERM: veskvect.root holds ";
  ASSERT_EQ(last.rfind(head, 0), 0u) << last;
  EXPECT_EQ(file_text(d + "/run.err"),
            "SIGTERM: the run ends, without the event in progress\n" + last + "\n");
  if (why.empty()) {
    EXPECT_EQ(entries_read(d + "/veskvect.root", "vesktree"),
              std::atol(last.c_str() + head.size()));
  }
  EXPECT_TRUE(temporaries(d).empty());
}

// A job whose log goes through a pipe (to tee or gzip), signalled as a
// group: the log's reader dies with the signal and the log cannot be
// written to the end, but the events so far are put in place, with 128 +
// the signal number and a line on standard error.  So too when the reader
// is signalled first and the program a moment later (its log has failed
// before its signal, and it waits for it).  Without a signal a failed log
// still ends the run with status 1, the earlier file kept.
TEST_F(Outputs, PipedLogSignalledAsAGroupKeepsTheEvents) {
  const std::string why = jsroot_missing();
  enum Who { kGroup, kReaderFirst, kReaderAlone };
  struct Case {
    const Prog* p;
    std::vector<std::string> reader;
    Who signalled;
  } cases[] = {{&kEventgen, {"tee", "log"}, kGroup},       {&kGenntuple, {"gzip", "-c"}, kGroup},
               {&kHadtrack, {"tee", "log"}, kGroup},       {&kEventgen, {"tee", "log"}, kReaderFirst},
               {&kGenntuple, {"gzip", "-c"}, kReaderFirst}, {&kEventgen, {"gzip", "-c"}, kReaderAlone}};
  int k = 0;
  for (const Case& c : cases) {
    const std::string what = std::string(c.p->name) + " | " + c.reader[0] +
                             (c.signalled == kGroup         ? ", the group signalled"
                              : c.signalled == kReaderFirst ? ", the reader signalled first"
                                                            : ", the reader alone");
    const std::string d = rundir("group" + std::to_string(k++), {"EVCT-NEVT 1000000"});
    const std::string earlier = "root: the earlier file";
    std::ofstream(d + "/" + c.p->output, std::ios::binary) << earlier;
    const Piped r = start_piped(d, c.p->args("run.card"), d + "/err.log");
    const pid_t reader = start_reader(d, c.reader, r.out, d + "/out.log", r.pid);
    ::close(r.out);
    const std::string tmp = d + "/." + c.p->output + ".part";
    ASSERT_TRUE(wait_for([&] { return file_size(tmp) > 100000; })) << what;
    // The group's signal, with the reader gone before the run goes on.
    kill(r.pid, SIGSTOP);
    kill(c.signalled == kGroup ? -r.pid : reader, SIGTERM);
    ASSERT_NE(wait_ms(reader, 60000), -1) << what;
    kill(r.pid, SIGCONT);
    if (c.signalled == kReaderFirst) {
      // The program's own signal once its log has failed and it waits.
      int early = 0;
      bool ended = false;
      ASSERT_TRUE(wait_for([&] {
        ended = ::waitpid(r.pid, &early, WNOHANG) == r.pid;
        return ended || sleeping(r.pid);
      })) << what;
      ASSERT_FALSE(ended) << what << ": ended before its signal, status " << early << "\n"
                          << file_text(d + "/err.log");
      kill(r.pid, SIGTERM);
    }
    const int st = wait_ms(r.pid, 60000);
    ASSERT_TRUE(WIFEXITED(st)) << what << ": status " << st;
    const std::string err = file_text(d + "/err.log");
    EXPECT_NE(err.find("Failed to write standard output: the log is incomplete\n"),
              std::string::npos)
        << what << ": " << err;
    if (c.signalled == kReaderAlone) {
      EXPECT_EQ(WEXITSTATUS(st), 1) << what;
      EXPECT_TRUE(file_text(d + "/" + c.p->output) == earlier)
          << what << ": the earlier file changed";
      EXPECT_TRUE(temporaries(d).empty()) << what;
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(st), 128 + SIGTERM) << what;
    EXPECT_EQ(err.rfind("SIGTERM: the run ends, without the event in progress\n", 0), 0u) << err;
    const std::string last = last_line(err);
    const std::string head = std::string("Interrupted by SIGTERM: ") + c.p->output + " holds ";
    ASSERT_EQ(last.rfind(head, 0), 0u) << what << ": " << err;
    const long n = std::atol(last.c_str() + head.size());
    EXPECT_GE(n, 10) << what;
    if (why.empty()) {
      EXPECT_EQ(entries_read(d + "/" + c.p->output, c.p->tree), n) << what;
    }
    EXPECT_TRUE(temporaries(d).empty()) << what;
  }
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
                       with_env({"RANFILE=nosuch.dat"}));
  st = r.wait_status();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
  EXPECT_NE(file_text(d + "/full.log.err").find("nosuch.dat"), std::string::npos)
      << file_text(d + "/full.log.err");
  EXPECT_TRUE(temporaries(d).empty());
}

// A complete file whose name is taken while the run writes it (a directory,
// a file of the user's) is kept under the first free name NAME.1, NAME.2,
// ...; a run a signal ends names it in its last line, with 128 + n.
TEST_F(Outputs, FinishedRunIsKeptWhenItsNameIsTaken) {
  const std::string why = jsroot_missing();
  struct Case {
    const Prog* p;
    bool directory; // else a text file
    const char* kept;
    const char* reason;
  } cases[] = {{&kGenntuple, true, "sample.nt.1", "it is now a directory"},
               {&kEventgen, false, "veskvect.root.2", "it is now a file that is not a ROOT file"}};
  for (const Case& c : cases) {
    const std::string d = rundir(std::string("taken-") + c.p->name, {"EVCT-NEVT 1000000"});
    if (!c.directory) std::ofstream(d + "/veskvect.root.1") << "an earlier keep";
    Background b = start(d, c.p->args("run.card"), d + "/run.log");
    ASSERT_TRUE(wait_for([&] { return count(file_text(b.log), " Mode: ") >= 5; })) << c.p->name;
    kill(b.pid, SIGSTOP);
    const std::string target = d + "/" + c.p->output;
    if (c.directory) {
      fs::create_directory(target);
    } else {
      std::ofstream(target) << "my notes\n";
    }
    kill(b.pid, SIGTERM);
    kill(b.pid, SIGCONT);
    const int st = b.wait_status();
    // The signal's ending, naming where the events are.
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 128 + SIGTERM) << c.p->name << " " << st;
    const std::string log = file_text(b.log);
    const std::string last = last_line(log);
    const std::string head = std::string("Interrupted by SIGTERM: ") + c.kept + " holds ";
    ASSERT_EQ(last.rfind(head, 0), 0u) << last;
    EXPECT_NE(log.find(std::string("Failed to put ") + c.p->output + " in place (" + c.reason +
                       "): the complete file is kept as " + c.kept + "\n" + last),
              std::string::npos)
        << log;
    EXPECT_EQ(file_text(d + "/" + c.kept).substr(0, 4), "root") << c.p->name;
    if (why.empty()) {
      const long n = std::atol(last.c_str() + head.size());
      EXPECT_GE(n, 5) << last;
      EXPECT_EQ(entries_read(d + "/" + c.kept, c.p->tree), n) << c.p->name;
    }
    if (c.directory) {
      EXPECT_TRUE(fs::is_directory(target));
    } else {
      EXPECT_EQ(file_text(target), "my notes\n");
      EXPECT_EQ(file_text(d + "/veskvect.root.1"), "an earlier keep");
    }
    EXPECT_TRUE(temporaries(d).empty()) << c.p->name;
  }
}

// Signals as batch systems and shells send them: one ignored at start
// (nohup, trap '') stays ignored and the run goes on to the next signal;
// SIGUSR1 and SIGUSR2 (a batch system's warning) end the run as SIGTERM
// does; SIGXCPU of a soft CPU-time limit too, with one acknowledgement, the
// events so far put in place and status 128 + 24.  The last line is on
// standard error too.
TEST_F(Outputs, SignalsAsBatchSystemsSendThem) {
  struct Case {
    const Prog* p;
    int ignored, ends;
    const char* name;
  } cases[] = {{&kEventgen, SIGHUP, SIGTERM, "SIGTERM"}, {&kGenntuple, SIGINT, SIGTERM, "SIGTERM"},
               {&kEventgen, SIGTERM, SIGINT, "SIGINT"},  {&kEventgen, SIGUSR2, SIGUSR1, "SIGUSR1"},
               {&kGenntuple, SIGUSR1, SIGUSR2, "SIGUSR2"}};
  for (const Case& c : cases) {
    const std::string d = rundir(std::string("ignored-") + std::to_string(c.ignored),
                                 {"EVCT-NEVT 1000000"});
    ChildSetup s;
    s.ignored = {c.ignored};
    Background b = start(d, c.p->args("run.card"), d + "/run.log", "file", s);
    ASSERT_TRUE(wait_for([&] { return catches(b.pid, c.ends) && count(file_text(b.log), " Mode: ") >= 3; }));
    EXPECT_FALSE(catches(b.pid, c.ignored)) << c.ignored;
    // The ignored signal first, the one that ends the run after it.
    kill(b.pid, SIGSTOP);
    kill(b.pid, c.ignored);
    kill(b.pid, c.ends);
    kill(b.pid, SIGCONT);
    const int st = b.wait_status();
    ASSERT_TRUE(WIFEXITED(st)) << "ended by signal " << WTERMSIG(st);
    EXPECT_EQ(WEXITSTATUS(st), 128 + c.ends) << c.ignored;
    const std::string head = std::string("Interrupted by ") + c.name + ": " + c.p->output + " holds ";
    const std::string last = last_line(file_text(b.log));
    EXPECT_EQ(last.rfind(head, 0), 0u) << last;
    EXPECT_EQ(file_text(b.log + ".err"),
              std::string(c.name) + ": the run ends, without the event in progress\n" + last + "\n");
    EXPECT_EQ(file_text(d + "/" + c.p->output).substr(0, 4), "root") << c.name;
    EXPECT_TRUE(temporaries(d).empty()) << c.name;
  }

  // The soft CPU-time limit (2 s, past the start-up of the sanitizer build).
  const std::string d = rundir("xcpu", {"EVCT-NEVT 100000000"});
  ChildSetup s;
  s.cpu = 2;
  Background b = start(d, kEventgen.args("run.card"), d + "/run.log", "null", s);
  const int st = b.wait_status();
  ASSERT_TRUE(WIFEXITED(st)) << "ended by signal " << WTERMSIG(st);
  EXPECT_EQ(WEXITSTATUS(st), 128 + SIGXCPU);
  const std::string err = file_text(b.log + ".err");
  EXPECT_EQ(err.rfind("SIGXCPU: the run ends, without the event in progress\n"
                      "Interrupted by SIGXCPU: veskvect.root holds ",
                      0),
            0u)
      << err;
  EXPECT_EQ(file_text(d + "/veskvect.root").substr(0, 4), "root");
  EXPECT_TRUE(temporaries(d).empty());
}

// Once the last event is written, a further signal does not throw the
// file away (eventgen_shim: the file's sync held until the test lets it
// go, no repeat window): the run puts it in place, or keeps it as NAME.1,
// and ends with 128 + the first signal.  Where nothing renames, the copy is
// made whatever signal comes during it, and a run killed during the copy
// leaves the complete temporary, read-only, which the next run does not
// take over.
TEST_F(Outputs, SignalWhileTheFileIsWrittenOut) {
  const std::string why = jsroot_missing();
  const std::string shim = shim_program();
  if (shim.empty()) GTEST_SKIP() << "no eventgen_shim";
  struct Case {
    const char* what;
    bool copy; // nothing renames: the hold is the copy's sync
    int second; // sent during the hold
  } cases[] = {{"a second SIGTERM during the sync", false, SIGTERM},
               {"SIGINT during the sync", false, SIGINT},
               {"a second SIGTERM during the copy", true, SIGTERM},
               {"a kill during the copy", true, SIGKILL}};
  int k = 0;
  for (const Case& c : cases) {
    const std::string d = rundir("writing-out" + std::to_string(k++), {"EVCT-NEVT 1000000"});
    std::vector<std::string> argv = kEventgen.args("run.card");
    argv[0] = shim;
    ChildSetup s;
    s.env = {"SHIM_REPEAT_MS=0", "SHIM_FSYNC_HOLD=go"};
    if (c.copy) {
      s.env.push_back("SHIM_NORENAME=1");
      s.env.push_back("SHIM_FSYNC_SKIP=1"); // the temporary's own sync passes
    }
    Background b = start(d, argv, d + "/run.log", "file", s);
    ASSERT_TRUE(wait_for([&] { return count(file_text(b.log), " Mode: ") >= 3; })) << c.what;
    kill(b.pid, SIGTERM);
    ASSERT_TRUE(wait_for([&] {
      return file_text(b.log + ".err").find("shim: fsync held") != std::string::npos;
    })) << c.what;
    kill(b.pid, c.second); // taken before the sync can see the file below
    std::ofstream(d + "/go") << "";
    const int st = b.wait_status();
    const std::string log = file_text(b.log);
    const std::string kept = d + (c.copy ? "/veskvect.root.1" : "/veskvect.root");
    if (c.second == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << c.what << ": status " << st;
      const std::string t = d + "/.veskvect.root.part";
      struct stat ts;
      ASSERT_EQ(::stat(t.c_str(), &ts), 0) << c.what;
      EXPECT_EQ(ts.st_mode & 0222, 0u) << c.what;
      std::ofstream(d + "/small.card") << example_card_with({"EVCT-NEVT 3"});
      const ChildResult next = run_child(d, kEventgen.args("small.card"), 0, {"RANFILE=seed.dat"});
      EXPECT_EQ(next.status, 1) << c.what;
      EXPECT_NE(last_line(next.out).find(
                    "(read-only: a complete file a run could not put in place; rename it to keep it)"),
                std::string::npos)
          << last_line(next.out);
      EXPECT_EQ(file_size(t), static_cast<long>(ts.st_size)) << c.what;
      if (why.empty()) {
        EXPECT_GE(entries_read(t, "vesktree"), 3) << c.what;
      }
      continue;
    }
    ASSERT_TRUE(WIFEXITED(st)) << c.what << ": status " << st;
    const std::string last = last_line(log);
    long n = -1;
    // Kept as NAME.1 or put in place, the run ends as the signal ends it,
    // naming where the events are.
    EXPECT_EQ(WEXITSTATUS(st), 128 + SIGTERM) << c.what;
    const std::string head =
        std::string("Interrupted by SIGTERM: ") + (c.copy ? "veskvect.root.1" : "veskvect.root") + " holds ";
    ASSERT_EQ(last.rfind(head, 0), 0u) << c.what << ": " << last;
    n = std::atol(last.c_str() + head.size());
    if (c.copy) {
      EXPECT_NE(log.find("Failed to put veskvect.root in place (Operation not permitted): the "
                         "complete file is kept as veskvect.root.1 (a copy: nothing can be "
                         "renamed here)\n" + last),
                std::string::npos)
          << log;
    }
    EXPECT_EQ(count(file_text(b.log + ".err"), "the run ends, without the event in progress"), 1u)
        << c.what;
    EXPECT_EQ(file_text(kept).substr(0, 4), "root") << c.what;
    if (why.empty()) {
      if (n >= 0) {
        EXPECT_EQ(entries_read(kept, "vesktree"), n) << c.what;
      } else {
        EXPECT_GE(entries_read(kept, "vesktree"), 3) << c.what;
      }
    }
    EXPECT_TRUE(temporaries(d).empty()) << c.what;
  }

  // Without a signal the copy ends the run as a failed one: status 1, the
  // line naming it last.
  const std::string d = rundir("writing-out-nosignal", {"EVCT-NEVT 3"});
  std::vector<std::string> argv = kEventgen.args("run.card");
  argv[0] = shim;
  const ChildResult r = run_child(d, argv, 0, {"RANFILE=seed.dat", "SHIM_NORENAME=1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(last_line(r.out), "Failed to put veskvect.root in place (Operation not permitted): the "
                              "complete file is kept as veskvect.root.1 (a copy: nothing can be "
                              "renamed here)");
  EXPECT_EQ(r.out.find("Interrupted by"), std::string::npos);
  if (why.empty()) {
    EXPECT_EQ(entries_read(d + "/veskvect.root.1", "vesktree"), 3);
  }
  EXPECT_TRUE(temporaries(d).empty());
}

// The line that ends a failed run is on standard error too, so that a run
// whose log goes to a file or to /dev/null still shows why it stopped; the
// log keeps it as before, and where both streams go to one file it is
// there once.
TEST_F(Outputs, TheLineThatEndsAFailedRunIsOnStandardError) {
  const std::string d = rundir("stderr", {"EVCT-IDPT 16"});
  Background b = start(d, kEventgen.args("run.card"), d + "/file.log");
  int st = b.wait_status();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
  const std::string refusal = last_line(file_text(d + "/file.log"));
  EXPECT_NE(refusal.find("IDPT in the card was set to"), std::string::npos) << refusal;
  EXPECT_EQ(file_text(d + "/file.log.err"), refusal + "\n");

  b = start(d, kEventgen.args("run.card"), d + "/null.log", "null");
  st = b.wait_status();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
  EXPECT_EQ(file_text(d + "/null.log.err"), refusal + "\n");

  // Both into one file (2>&1): once.
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ChildSetup s;
    s.out = d + "/both.log";
    s.env = {"RANFILE=seed.dat"};
    const int fd = ::open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 2);
    ::close(fd);
    s.out.clear();
    ::dup2(2, 1);
    child_exec(d, kEventgen.args("run.card"), s);
  }
  ::waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
  EXPECT_EQ(count(file_text(d + "/both.log"), refusal), 1u) << file_text(d + "/both.log");
  // A run that ends well writes nothing there.
  std::ofstream(d + "/run.card") << example_card_with({"EVCT-NEVT 2"});
  b = start(d, kEventgen.args("run.card"), d + "/ok.log", "null");
  st = b.wait_status();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(file_text(d + "/ok.log.err"), "");
}

// On a file system without locks (eventgen_nolock: its flock fails with
// ENOLCK) the run goes on with one warning line; a temporary found there
// cannot be told from a live run's and is refused, named.
TEST_F(Outputs, FileSystemWithoutLocks) {
  const std::string nolock = std::string(VESK_BINARY_DIR) + "/testbin/eventgen_nolock";
  if (!fs::exists(nolock)) GTEST_SKIP() << "no " << nolock;
  const std::string d = rundir("nolock", {"EVCT-NEVT 5"});
  ChildResult r = run_child(d, {nolock, "run.card"}, 0, {"RANFILE=seed.dat"});
  EXPECT_EQ(r.status, 0) << last_line(r.out);
  EXPECT_EQ(count(r.out, "Warning: no file locks on this file system (No locks available): a second "
                         "run writing veskvect.root at the same time is not detected\n"),
            1u);
  EXPECT_EQ(count(r.out, "Warning"), 1u);
  EXPECT_EQ(file_text(d + "/veskvect.root").substr(0, 4), "root");
  EXPECT_TRUE(temporaries(d).empty());
  const std::string earlier = file_text(d + "/veskvect.root");
  std::ofstream(d + "/.veskvect.root.part") << "root";
  r = run_child(d, {nolock, "run.card"}, 0, {"RANFILE=seed.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(last_line(r.out).find(".veskvect.root.part exists, and without file locks here"),
            std::string::npos)
      << last_line(r.out);
  EXPECT_EQ(file_text(d + "/.veskvect.root.part"), "root");
  EXPECT_EQ(file_text(d + "/veskvect.root"), earlier);
}

// On a file system without hard links or the no-replace rename
// (eventgen_nolink: renameat2 fails with EINVAL, link with EPERM) a new
// file and a replaced one are both put in place, no temporary left.
TEST_F(Outputs, FileSystemWithoutLinks) {
  const std::string nolink = std::string(VESK_BINARY_DIR) + "/testbin/eventgen_nolink";
  if (!fs::exists(nolink)) GTEST_SKIP() << "no " << nolink;
  const std::string d = rundir("nolink", {"EVCT-NEVT 5"});
  std::string earlier;
  for (const char* what : {"new", "replaced"}) {
    const ChildResult r = run_child(d, {nolink, "run.card"}, 0, {"RANFILE=seed.dat"});
    EXPECT_EQ(r.status, 0) << what << ": " << last_line(r.out);
    const std::string f = file_text(d + "/veskvect.root");
    EXPECT_EQ(f.substr(0, 4), "root") << what;
    EXPECT_NE(f, earlier) << what;
    EXPECT_TRUE(temporaries(d).empty()) << what;
    EXPECT_FALSE(fs::exists(d + "/veskvect.root.1")) << what;
    earlier = f;
  }
}

// The tables are read before the output is claimed: a broken table is told
// by its own line, and a file of the user's under the temporary's name is
// left alone.
TEST_F(Outputs, TablesAreReadBeforeTheClaim) {
  const Prog kXsectable{"xsectable", "totpau.tbl", ""};
  for (const Prog* p : {&kEventgen, &kGenntuple, &kXsectable}) {
    const std::string d = rundir(std::string("table-") + p->name, {"EVCT-NEVT 5"});
    const std::string t = file_text(d + "/ccqe_xsec_ma1.2.dat");
    std::ofstream(d + "/ccqe_xsec_ma1.2.dat", std::ios::binary) << t.substr(0, t.size() / 2);
    const std::string tmp = d + "/." + p->output + ".part";
    std::ofstream(tmp) << "my notes\n";
    std::vector<std::string> argv = {bin(p->name), "run.card"};
    if (p == &kGenntuple) argv.push_back(p->output);
    const ChildResult r = run_child(d, argv, 0, {"RANFILE=seed.dat"});
    EXPECT_EQ(r.status, 1) << p->name;
    EXPECT_EQ(last_line(r.out).rfind("ccqe_xsec_ma1.2.dat: ", 0), 0u) << p->name << ": " << last_line(r.out);
    EXPECT_EQ(file_text(tmp), "my notes\n") << p->name;
    EXPECT_FALSE(fs::exists(d + "/" + p->output)) << p->name;
  }
}

// The ntuple programs stop at the first entry that cannot be written, as
// eventgen does, not at the end of the run.
TEST_F(Outputs, NtupleWriteFailureStopsAtOnce) {
  for (const Prog* p : {&kGenntuple, &kHadtrack}) {
    const std::string d = rundir(std::string("full-") + p->name, {"EVCT-NEVT 100000"});
    const ChildResult r = run(d, *p, 16384);
    EXPECT_EQ(r.status, 1) << p->name;
    EXPECT_EQ(last_line(r.out), "HFNT:FAILED TO WRITE THE NTUPLE TO FILE sample.nt") << p->name;
    EXPECT_LT(count(r.out, " Mode: "), 2000u) << p->name;
    EXPECT_FALSE(fs::exists(d + "/sample.nt"));
    EXPECT_TRUE(temporaries(d).empty());
  }
}

// A C++ exception that ends a program is named on standard error (here
// std::bad_alloc under an address-space limit; the sanitizers' allocator
// does not throw, so there only the unit test of the start-up runs).
TEST_F(Outputs, ExceptionThatEndsAProgramIsNamed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer build reports running out of memory itself";
#else
  const std::string d = rundir("bad_alloc", {});
  ChildSetup s;
  s.vmem = 20000L * 1024;
  Background b = start(d, {bin("eventgen"), "/dev/zero"}, d + "/run.log", "file", s);
  const int st = b.wait_status();
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGABRT) << st;
  EXPECT_EQ(file_text(b.log + ".err"), "eventgen: ended by a C++ exception: std::bad_alloc\n");
#endif
}

// With no event to check it after, standard output is still checked before
// the commit: EVCT-NEVT 0 on a full device exits 1 and keeps the earlier
// file.
TEST_F(Outputs, FailedStandardOutputWithoutEvents) {
  const std::string d = rundir("full-zero", {"EVCT-NEVT 0"});
  for (const Prog* p : {&kEventgen, &kGenntuple, &kHadtrack}) {
    std::ofstream(d + "/" + p->output, std::ios::binary) << "root: the earlier file";
    Background b = start(d, p->args("run.card"), d + "/full.log", "full");
    const int st = b.wait_status();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << p->name << " " << st;
    EXPECT_EQ(file_text(d + "/" + p->output), "root: the earlier file") << p->name;
    EXPECT_TRUE(temporaries(d).empty());
  }
}

} // namespace
