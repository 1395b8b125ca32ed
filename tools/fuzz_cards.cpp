// fuzz_cards: runs mutated copies of a card file through the four programs
// and sorts the outcomes.  Each mutation drops or repeats card lines, puts
// values such as nan, inf, 1e308, -0, huge integers, negative factors or
// momenta of 1e10 MeV/c into them, or adds long lines and binary bytes.
// The programs' own mains are linked in and run in a forked child per card
// (as a fresh process would run them), in a scratch directory of their own.
//
//   fuzz_cards [--runs N] [--seed S] [--jobs J] [--timeout SEC]
//              [--card FILE] [--data DIR] [--seedfile FILE] [--work DIR]
//
// Every run starts with an earlier output under the program's output name
// (a ROOT file of an unmutated run; none for xsectable).
//
// Outcome of a run: "refused" (exit 1), "ran" (exit 0, finite output),
// or a failure: "crash" (a signal or a sanitizer report), "hang" (still
// running after SEC seconds), "nonfinite" (exit 0 with a value in the
// output file that is no finite number), "nooutput" (exit 0 without a
// readable output file), "changed" (a run that did not end with status 0
// changed the earlier output or left a file or temporary behind) or
// "status" (any other exit status).  Every failing
// card is kept in the work directory as fail-<run>-<program>.card.  Exit
// status 0 when no run failed, 1 otherwise, 2 on a usage error.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "deps/root/TFile.h"
#include "deps/root/TTree.h"
#include "veskclass/VeskPart.h"
#include "veskclass/VeskVect.h"
#include "veskclass/VeskVtx.h"

// The programs' mains, compiled under these names.
int fuzz_eventgen_main(int argc, char** argv);
int fuzz_genntuple_main(int argc, char** argv);
int fuzz_hadtrack_main(int argc, char** argv);
int fuzz_xsectable_main(int argc, char** argv);

// A sanitizer report ends the child with its own status, not the 1 of a
// refused card.
extern "C" const char* __asan_default_options() { return "exitcode=86:detect_leaks=0"; }
extern "C" const char* __ubsan_default_options() { return "exitcode=86:print_stacktrace=1"; }

namespace {

constexpr int kSanitizerExit = 86;
constexpr int kMaxEvents = 3; // NEVT of every mutated card

const char* const kPrograms[4] = {"eventgen", "genntuple", "hadtrack", "xsectable"};

// Keys of each group with the kind and number of their values.
struct Key {
  const char* group;
  const char* name;
  bool real;
  int count;
};
const Key kKeys[] = {
    {"VESK", "FERM", false, 1},    {"VESK", "PAUL", false, 1},    {"VESK", "NEFF", false, 1},
    {"VESK", "MODE", false, 1},    {"VESK", "COHEPI", false, 1},  {"VESK", "PDF", false, 1},
    {"VESK", "BODEK", false, 1},   {"VESK", "CRS", true, 27},     {"VESK", "CRSB", true, 27},
    {"VESK", "RAND", false, 1},    {"VESK", "PFSURF", true, 1},   {"VESK", "PFMAX", true, 1},
    {"VESK", "VNUINI", true, 1},   {"VESK", "VNUFIN", true, 1},   {"VESK", "IFORMLEN", false, 1},
    {"VESK", "NUMBNDN", false, 1}, {"VESK", "NUMBNDP", false, 1}, {"VESK", "NUMFREP", false, 1},
    {"VESK", "NUMATOM", false, 1}, {"VESK", "FEFQE", true, 1},    {"VESK", "FEFINEL", true, 1},
    {"VESK", "FEFABS", true, 1},   {"VESK", "FEFCOH", true, 1},   {"EVCT", "NEVT", false, 1},
    {"EVCT", "IDPT", false, 1},    {"EVCT", "MPOS", false, 1},    {"EVCT", "POS", true, 3},
    {"EVCT", "RAD", true, 1},      {"EVCT", "MDIR", false, 1},    {"EVCT", "DIR", true, 3},
    {"EVCT", "MPV", false, 1},     {"EVCT", "PV", true, 2},       {"NUCRES", "RESCAT", false, 1},
    {"NUCRES", "FACT", true, 1},
};
constexpr int kNkeys = sizeof kKeys / sizeof kKeys[0];

const char* const kOddReals[] = {
    "nan",   "NaN",    "-nan",  "inf",    "-inf",   "Infinity", "1e308", "-1e308", "3.5e38",
    "1e38",  "-1e38",  "1e30",  "-1e30",  "1e10",   "-1e10",    "1e7",   "-1e7",   "-0",
    "-0.",   "0",      "0.",    "1e-30",  "-1e-30", "1e-45",    "-1",    "-1.",    "-0.5",
    "-100.", "1e5",    "1.e3",  "2.5",    "0.1",    "10.",      "-3.",   "1e-7",   "5e4",
    "0.225", "-0.225", "0.5",   "100.",   "9e9",    "1e20",     "x",     "1.2.3",  "--1",
    "1e39",  "0e99",   "1e6",   "999999.", "5000000000.", "1e4294967297", "4294967297"};
const char* const kOddInts[] = {"0",           "-0",          "1",    "-1",    "2",   "3",
                                "-2",          "7",           "99",   "-99",   "100", "2147483647",
                                "-2147483648", "99999999999", "1e3",  "1.5",   "nan", "inf",
                                "-7",          "12",          "-12",  "14",    "-14", "16",
                                "6",           "8",           "18",   "26",    "12",  "40",
                                "56",          "-3",          "1000", "65536", "x",
                                "4294967297",  "3000000000",  "1e30", "1001",  "4294967304",
                                "-2147483649", "2147483648."};
const int kModes[] = {0,  -1, 1,  11, 12, 13, 21, 31,  32,  33,  34,  41,  51,  52,  16,
                      36, 22, 42, 43, 23, 44, 45, 26,  46,  17,  38,  39,  -11, -12, -13,
                      -21, -31, -32, -33, -34, -41, -51, -52, -16, -36, -22, -42, -43, -23,
                      -44, -45, -26, -46, -17, -38, -39, 2, 15, -1000};
const int kHadrons[] = {211, -211, 111, 221, 223, 321, -321, 311, -311, 130, 310, 2212, 2112, 22};

struct Rng {
  std::mt19937_64 g;
  explicit Rng(std::uint64_t s) : g(s) {}
  std::uint64_t below(std::uint64_t n) { return g() % n; }
  double unit() { return static_cast<double>(g() >> 11) * 0x1.0p-53; }
  bool chance(double p) { return unit() < p; }
  template <class T, std::size_t N>
  const T& pick(const T (&a)[N]) {
    return a[below(N)];
  }
};

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Upper-cased "GROUP-KEY" of a card line, or "" for another line.
std::string line_key(const std::string& line) {
  const std::size_t h = line.find('-');
  if (h == std::string::npos || h == 0 || line[0] == '*') return "";
  std::size_t e = line.find_first_of(" \t", h + 1);
  std::string k = line.substr(0, e == std::string::npos ? std::string::npos : e);
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

std::string random_value(Rng& r, const Key& k, const std::string& current) {
  if (std::strcmp(k.name, "MODE") == 0 && r.chance(0.7)) return std::to_string(r.pick(kModes));
  if (std::strcmp(k.name, "NEVT") == 0) {
    const char* n[] = {"0",   "1", "2",  "3",          "-1",         "-2147483648",
                       "nan", "x", "-0", "4294967297", "3000000000", "1e30",
                       "-5"};
    return r.pick(n);
  }
  if (!k.real) return r.pick(kOddInts);
  if (r.chance(0.25) && !current.empty()) {
    // The card's value scaled, by a factor that may be negative or large.
    const double f[] = {-1.0, -2.0, 0.0, 0.5, 2.0, 10.0, 100.0, 1e4, 1e6, -1e6, 1.0001};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", std::atof(current.c_str()) * r.pick(f));
    return buf;
  }
  return r.pick(kOddReals);
}

// Values of key K for a new or rewritten line.
std::string random_values(Rng& r, const Key& k, const std::vector<std::string>& old) {
  std::string s;
  if (k.count > 1 && std::strcmp(k.name, "CRS") != 0 && std::strcmp(k.name, "CRSB") != 0) {
    for (int i = 0; i < k.count; ++i) {
      const std::string cur = i < static_cast<int>(old.size()) ? old[i] : "1.";
      s += (i ? " " : "") + (r.chance(0.5) ? random_value(r, k, cur) : cur);
    }
    return s;
  }
  if (k.count > 1) { // factors: a repeat count, a few values or one odd value among ones
    const int how = static_cast<int>(r.below(3));
    if (how == 0) return std::to_string(1 + r.below(27)) + "*" + random_value(r, k, "1.");
    for (int i = 0; i < k.count; ++i)
      s += (i ? " " : "") + (r.chance(how == 1 ? 0.15 : 0.5) ? random_value(r, k, "1.") : "1.");
    return s;
  }
  return random_value(r, k, old.empty() ? "" : old[0]);
}

std::vector<std::string> values_of(const std::string& line) {
  std::vector<std::string> v;
  std::stringstream in(line.substr(line.find('-') + 1));
  std::string w;
  in >> w; // the key
  while (in >> w) v.push_back(w);
  return v;
}

std::string mutate(Rng& r, const std::vector<std::string>& base) {
  std::vector<std::string> lines = base;
  const int n = 1 + static_cast<int>(r.below(4));
  for (int m = 0; m < n; ++m) {
    std::vector<int> cards;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
      if (!line_key(lines[i]).empty()) cards.push_back(i);
    const int kind = static_cast<int>(r.below(100));
    if (kind < 12 && !cards.empty()) { // drop a card
      lines.erase(lines.begin() + cards[r.below(cards.size())]);
    } else if (kind < 62) { // a key, old or new, with odd values
      const Key& k = kKeys[r.below(kNkeys)];
      const std::string lk = std::string(k.group) + "-" + k.name;
      int at = -1;
      for (int i : cards)
        if (line_key(lines[i]) == lk) at = i;
      const std::vector<std::string> old = at >= 0 ? values_of(lines[at]) : std::vector<std::string>{};
      const std::string line = lk + " " + random_values(r, k, old);
      if (at >= 0 && r.chance(0.6)) lines[at] = line;
      else lines.insert(lines.begin() + r.below(lines.size() + 1), line);
    } else if (kind < 72 && !cards.empty()) { // a card repeated
      const int i = cards[r.below(cards.size())];
      lines.insert(lines.begin() + r.below(lines.size() + 1), lines[i]);
    } else if (kind < 80 && !cards.empty()) { // a long line
      std::string& l = lines[cards[r.below(cards.size())]];
      const std::size_t len = 70 + r.below(200);
      while (l.size() < len) l += r.chance(0.5) ? " 1." : " 9999999";
    } else if (kind < 88 && !cards.empty()) { // binary bytes
      std::string& l = lines[cards[r.below(cards.size())]];
      const int nb = 1 + static_cast<int>(r.below(6));
      for (int b = 0; b < nb; ++b) {
        const char c = static_cast<char>(r.below(256));
        l.insert(l.begin() + static_cast<long>(r.below(l.size() + 1)), c == '\n' ? '\x01' : c);
      }
    } else if (kind < 94 && !cards.empty()) { // a line cut short
      std::string& l = lines[cards[r.below(cards.size())]];
      l.resize(r.below(l.size() + 1));
    } else { // a momentum of the event cards far beyond the tables
      const char* pv[] = {"EVCT-PV 1e10", "EVCT-PV 1e7", "EVCT-PV 1e10 1e10", "EVCT-MPV 2",
                          "EVCT-PV 0. 1e10", "EVCT-PV 1e-20", "EVCT-PV 3.4e38"};
      lines.push_back(r.pick(pv));
    }
  }
  // At most kMaxEvents events: a card of more events runs legitimately long.
  for (auto& l : lines) {
    if (line_key(l) != "EVCT-NEVT") continue;
    const std::vector<std::string> v = values_of(l);
    char* end = nullptr;
    const double x = v.empty() ? 0.0 : std::strtod(v[0].c_str(), &end);
    if (x > kMaxEvents) l = "EVCT-NEVT " + std::to_string(kMaxEvents);
  }
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool finite4(const TLorentzVector& v) {
  return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()) &&
         std::isfinite(v.T());
}

// 0 all finite, 1 a non-finite value, 2 the file or its tree unreadable.
int check_vesk_file(const std::string& path) {
  TFile* f = TFile::Open(path.c_str());
  if (!f) return 2;
  auto* t = dynamic_cast<TTree*>(f->Get("vesktree"));
  if (!t) { // no event written (NEVT 0 or less)
    delete f;
    return 0;
  }
  VeskVect* v = nullptr;
  VeskVtx* x = nullptr;
  t->SetBranchAddress("vectorbranch", &v);
  const bool has_vtx = t->GetBranch("vertexbranch") != nullptr;
  if (has_vtx) t->SetBranchAddress("vertexbranch", &x);
  int res = 0;
  for (Long64_t e = 0; e < t->GetEntries() && res == 0; ++e) {
    if (t->GetEntry(e) <= 0 || !v) {
      res = 2;
      break;
    }
    const double h[] = {v->VNuclIni, v->VNuclFin, v->PFSurf, v->PFMax, v->QEMA, v->SPIMA,
                        v->NucFac, v->DerezoFactorPIQE, v->DerezoFactorPIInel,
                        v->DerezoFactorPIAbs, v->DerezoFactorPICoh};
    for (double d : h)
      if (!std::isfinite(d)) res = 1;
    for (int i = 0; i < v->Npart(); ++i) {
      const VeskPart* p = v->PartInfo(i);
      if (p && (!std::isfinite(p->fMass) || !finite4(p->fP) || !finite4(p->fPosIni) ||
                !finite4(p->fPosFin)))
        res = 1;
    }
    if (x)
      for (int i = 1; i <= x->Nvtx(); ++i) {
        const TLorentzVector* p = x->Pos(i);
        if (p && !finite4(*p)) res = 1;
      }
  }
  delete v;
  delete x;
  delete f;
  return res;
}

// The reals of ntuple 10: every 4-byte value of its real columns.
int check_ntuple_file(const std::string& path) {
  TFile* f = TFile::Open(path.c_str());
  if (!f) return 2;
  auto* t = dynamic_cast<TTree*>(f->Get("h10"));
  if (!t) {
    delete f;
    return 2;
  }
  int res = 0;
  for (const char* name : {"ABSPNU", "PNU", "ABSPV", "PMOMV", "POS"}) {
    TBranch* b = t->GetBranch(name);
    if (!b) {
      res = 2;
      break;
    }
    for (Long64_t e = 0; e < t->GetEntries() && res == 0; ++e) {
      const char* data;
      Int_t len, pos;
      if (!b->GetEntryBuffer(e, &data, &len, &pos)) {
        res = 2;
        break;
      }
      for (Int_t k = 0; k + 4 <= len; k += 4) {
        const auto* u = reinterpret_cast<const unsigned char*>(data + k);
        const std::uint32_t w = (std::uint32_t{u[0]} << 24) | (std::uint32_t{u[1]} << 16) |
                                (std::uint32_t{u[2]} << 8) | u[3];
        if ((w & 0x7f800000u) == 0x7f800000u) res = 1; // exponent all ones: inf or nan
      }
    }
  }
  delete f;
  return res;
}

int check_table_file(const std::string& path) {
  const std::string t = read_file(path);
  if (t.empty()) return 2;
  std::string low = t;
  for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return low.find("nan") != std::string::npos || low.find("inf") != std::string::npos ? 1 : 0;
}

struct Slot {
  pid_t pid = 0;
  std::string dir;
  long run = 0;
  int prog = 0;
  std::string card;
  std::chrono::steady_clock::time_point start;
};

// The output check of run S, read in a child of its own so that the file
// layer's state never reaches the next program's process: 0 finite, 1 a
// non-finite value, 2 no readable file.
int check_output(const Slot& s) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open("/dev/null", O_WRONLY);
    if (fd >= 0) ::dup2(fd, 2);
    _exit(s.prog == 0   ? check_vesk_file(s.dir + "/veskvect.root")
          : s.prog == 3 ? check_table_file(s.dir + "/totpau.tbl")
                        : check_ntuple_file(s.dir + "/fuzz.nt"));
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return 2;
  return WIFEXITED(status) && WEXITSTATUS(status) <= 1 ? WEXITSTATUS(status) : 2;
}

[[noreturn]] void run_child(const Slot& s, int hadron) {
  if (::chdir(s.dir.c_str()) != 0) _exit(3);
  const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || err < 0) _exit(3);
  ::dup2(out, 1);
  ::dup2(err, 2);
  ::close(out);
  ::close(err);
  ::setpgid(0, 0);
  std::string code = std::to_string(hadron);
  char a0[] = "prog", a1[] = "fuzz.card", a2[] = "fuzz.nt";
  char* argv[] = {a0, a1, a2, code.data(), nullptr};
  int rc = 0;
  switch (s.prog) {
  case 0: rc = fuzz_eventgen_main(2, argv); break;
  case 1: rc = fuzz_genntuple_main(3, argv); break;
  case 2: rc = fuzz_hadtrack_main(4, argv); break;
  default: rc = fuzz_xsectable_main(2, argv); break;
  }
  std::exit(rc);
}

struct Options {
  long runs = 1000;
  std::uint64_t seed = 1;
  int jobs = 4;
  double timeout = 8.0;
  std::string card, data, seedfile, work = "fuzz_cards.work";
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (a == "--runs") o.runs = std::atol(v);
    else if (a == "--seed") o.seed = std::strtoull(v, nullptr, 10);
    else if (a == "--jobs") o.jobs = std::atoi(v);
    else if (a == "--timeout") o.timeout = std::atof(v);
    else if (a == "--card") o.card = v;
    else if (a == "--data") o.data = v;
    else if (a == "--seedfile") o.seedfile = v;
    else if (a == "--work") o.work = v;
    else return false;
  }
  return o.runs >= 0 && o.jobs >= 1 && o.timeout > 0;
}

} // namespace

int main(int argc, char** argv) {
  Options o;
#ifdef VESK_SOURCE_DIR
  o.card = VESK_SOURCE_DIR "/examples/vesk.card";
  o.data = VESK_SOURCE_DIR "/data";
  o.seedfile = VESK_SOURCE_DIR "/examples/seed.dat";
#endif
  if (!parse(argc, argv, o) || o.card.empty()) {
    std::fprintf(stderr,
                 "usage: fuzz_cards [--runs N] [--seed S] [--jobs J] [--timeout SEC] "
                 "[--card FILE] [--data DIR] [--seedfile FILE] [--work DIR]\n");
    return 2;
  }
  const std::string base_text = read_file(o.card);
  if (base_text.empty()) {
    std::fprintf(stderr, "fuzz_cards: cannot read the card file %s\n", o.card.c_str());
    return 2;
  }
  std::vector<std::string> base = split_lines(base_text);
  for (auto& l : base)
    if (line_key(l) == "EVCT-NEVT") l = "EVCT-NEVT 2";
  char real[PATH_MAX];
  if (!::realpath(o.seedfile.c_str(), real)) {
    std::fprintf(stderr, "fuzz_cards: no seed file %s\n", o.seedfile.c_str());
    return 2;
  }
  ::setenv("RANFILE", real, 1);
  ::mkdir(o.work.c_str(), 0755);
  char dreal[PATH_MAX];
  const bool have_data = ::realpath(o.data.c_str(), dreal) != nullptr;

  std::vector<Slot> slots(static_cast<std::size_t>(o.jobs));
  for (int j = 0; j < o.jobs; ++j) {
    slots[j].dir = o.work + "/job" + std::to_string(j);
    ::mkdir(slots[j].dir.c_str(), 0755);
    for (const char* t : {"94mod_p.dat", "94mod_pn.dat", "94org_p.dat", "94org_pn.dat",
                          "98mod_p.dat", "98mod_pn.dat", "98org_p.dat", "98org_pn.dat",
                          "ccqe_xsec_ma1.2.dat"}) {
      const std::string link = slots[j].dir + "/" + t;
      ::unlink(link.c_str());
      if (have_data && ::symlink((std::string(dreal) + "/" + t).c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "fuzz_cards: cannot link %s\n", link.c_str());
        return 2;
      }
    }
  }

  // The earlier outputs every run starts with: those of the unmutated card.
  std::string earlier[4];
  {
    Slot e;
    e.dir = o.work + "/earlier";
    ::mkdir(e.dir.c_str(), 0755);
    for (const char* t : {"98mod_p.dat", "98mod_pn.dat", "ccqe_xsec_ma1.2.dat"})
      if (have_data)
        ::symlink((std::string(dreal) + "/" + t).c_str(), (e.dir + "/" + t).c_str());
    std::string text;
    for (const auto& l : base) text += l + "\n";
    std::ofstream(e.dir + "/fuzz.card", std::ios::binary) << text;
    for (int prog : {0, 1}) {
      e.prog = prog;
      std::fflush(stdout);
      const pid_t pid = ::fork();
      if (pid == 0) run_child(e, 211);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
    earlier[0] = read_file(e.dir + "/veskvect.root");
    earlier[1] = earlier[2] = read_file(e.dir + "/fuzz.nt");
    if (earlier[0].compare(0, 4, "root") != 0 || earlier[1].compare(0, 4, "root") != 0) {
      std::fprintf(stderr, "fuzz_cards: the unmutated card gives no output in %s\n",
                   e.dir.c_str());
      return 2;
    }
  }
  const char* const kOutput[4] = {"veskvect.root", "fuzz.nt", "fuzz.nt", "totpau.tbl"};
  // The earlier output of run S unchanged, and no temporary left.
  auto kept = [&](const Slot& s, bool killed) {
    const std::string now = read_file(s.dir + "/" + kOutput[s.prog]);
    const std::string tmp = s.dir + "/." + kOutput[s.prog] + ".part";
    struct stat st;
    if (killed) ::unlink(tmp.c_str()); // a killed run cannot remove it
    else if (::stat(tmp.c_str(), &st) == 0) return false;
    return now == earlier[s.prog];
  };

  Rng rng(o.seed);
  std::map<std::string, long> counts[4];
  long failures = 0, started = 0, done = 0;
  const long total = o.runs;
  auto finish = [&](Slot& s, int status, bool timed_out) {
    const std::string err = read_file(s.dir + "/stderr.txt");
    std::string cls;
    if (timed_out) cls = kept(s, true) ? "hang" : "changed";
    else if (WIFSIGNALED(status) || err.find("AddressSanitizer") != std::string::npos ||
             err.find("runtime error:") != std::string::npos ||
             (WIFEXITED(status) && WEXITSTATUS(status) == kSanitizerExit))
      cls = "crash";
    else if (!kept(s, false) && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
      cls = "changed";
    else if (WEXITSTATUS(status) == 1) cls = "refused";
    else if (WEXITSTATUS(status) != 0) cls = "status";
    else {
      const int c = check_output(s);
      cls = c == 0 ? "ran" : (c == 1 ? "nonfinite" : "nooutput");
    }
    ++counts[s.prog][cls];
    if (cls != "ran" && cls != "refused") {
      ++failures;
      const std::string keep =
          o.work + "/fail-" + std::to_string(s.run) + "-" + kPrograms[s.prog] + ".card";
      std::ofstream(keep, std::ios::binary) << s.card;
      std::printf("FAIL %s %s %s\n", cls.c_str(), kPrograms[s.prog], keep.c_str());
    }
    s.pid = 0;
    ++done;
  };

  while (done < total) {
    for (auto& s : slots) {
      if (s.pid != 0 || started >= total) continue;
      s.run = started++;
      s.prog = static_cast<int>(rng.below(4));
      const int hadron = rng.pick(kHadrons);
      s.card = mutate(rng, base);
      for (const char* f : {"veskvect.root", "fuzz.nt", "totpau.tbl"})
        ::unlink((s.dir + "/" + f).c_str());
      if (!earlier[s.prog].empty())
        std::ofstream(s.dir + "/" + kOutput[s.prog], std::ios::binary) << earlier[s.prog];
      std::ofstream(s.dir + "/fuzz.card", std::ios::binary) << s.card;
      std::fflush(stdout);
      s.start = std::chrono::steady_clock::now();
      const pid_t pid = ::fork();
      if (pid < 0) {
        std::perror("fuzz_cards: fork");
        return 2;
      }
      if (pid == 0) run_child(s, hadron);
      s.pid = pid;
    }
    bool reaped = false;
    for (auto& s : slots) {
      if (s.pid == 0) continue;
      int status = 0;
      const pid_t w = ::waitpid(s.pid, &status, WNOHANG);
      if (w == s.pid) {
        finish(s, status, false);
        reaped = true;
      } else if (std::chrono::duration<double>(std::chrono::steady_clock::now() - s.start)
                     .count() > o.timeout) {
        ::kill(-s.pid, SIGKILL);
        ::kill(s.pid, SIGKILL);
        ::waitpid(s.pid, &status, 0);
        finish(s, status, true);
        reaped = true;
      }
    }
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::printf("fuzz_cards: %ld runs, seed %llu, %d jobs, time limit %g s\n", total,
              static_cast<unsigned long long>(o.seed), o.jobs, o.timeout);
  for (int p = 0; p < 4; ++p) {
    std::printf("%-10s", kPrograms[p]);
    for (const char* c :
         {"ran", "refused", "crash", "hang", "nonfinite", "nooutput", "changed", "status"})
      std::printf(" %s %ld", c, counts[p].count(c) ? counts[p][c] : 0L);
    std::printf("\n");
  }
  std::printf("fuzz_cards: %ld failing runs\n", failures);
  return failures == 0 ? 0 : 1;
}
