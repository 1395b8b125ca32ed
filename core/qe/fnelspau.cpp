// Bound-nucleon quasi-elastic cross sections: the table
// "ccqe_xsec_ma1.2.dat", loaded once and interpolated linearly in energy
// and in the Fermi-surface momentum.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/qe/qe.h"
#include "core/base/inputfile.h"
#include "core/base/records.h"
#include "deps/cern/fortran.h"

namespace {

constexpr const char* kFile = "ccqe_xsec_ma1.2.dat";
constexpr int kTag = 121;
constexpr int kTauEnergies = 125;

constexpr float kFermisurf[kQeColumns] = {0.205f, 0.215f, 0.225f, 0.235f, 0.245f,
                                          0.255f, 0.265f, 0.275f, 0.285f};

// Energy grids (GeV), the nearest single-precision values of the decimals.
struct Grids {
  float e[kQeEnergies];    // species 1-4
  float tau[kTauEnergies]; // species 5, 6 (10.0 stands twice)
  Grids() {
    for (int k = 0; k < 200; ++k) e[k] = static_cast<float>(0.025 + 0.05 * k);
    for (int k = 200; k < kQeEnergies; ++k) e[k] = static_cast<float>(k - 189);
    for (int k = 0; k < 74; ++k) tau[k] = static_cast<float>(2.7 + 0.1 * k);
    tau[74] = 10.0f;
    for (int k = 75; k < kTauEnergies; ++k) tau[k] = static_cast<float>(k - 64);
  }
};
const Grids kGrids;

int iloadqecrs = 0;
int iloadqesel = 0;
int iannqecrs = 0; // the table's load announced

[[noreturn]] void table_error(const std::string& what) {
  fort_line(std::string(kFile) + ": " + what);
  fort_stop(1);
}

// List-directed reading: each read starts on a new line, takes values
// separated by blanks, tabs, commas or line ends, and skips what is left on
// its last line.
class ListReader {
public:
  explicit ListReader(std::string text) : text_(std::move(text)) {}

  // Reads N values into TOK, and the 1-based line of each into LINE; false
  // at the end of the file.
  bool read(int n, std::vector<std::string>& tok, std::vector<int>& line) {
    tok.clear();
    line.clear();
    while (static_cast<int>(tok.size()) < n) {
      if (pos_ >= text_.size()) return false;
      const std::size_t eol = std::min(text_.find('\n', pos_), text_.size());
      ++line_;
      std::size_t p = pos_;
      while (p < eol && static_cast<int>(tok.size()) < n) {
        while (p < eol && is_sep(text_[p])) ++p;
        if (p >= eol) break;
        std::size_t q = p;
        while (q < eol && !is_sep(text_[q])) ++q;
        tok.emplace_back(text_, p, q - p);
        line.push_back(line_);
        p = q;
      }
      pos_ = eol + 1; // the rest of the line is skipped
    }
    return true;
  }

private:
  static bool is_sep(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }
  std::string text_;
  std::size_t pos_ = 0;
  int line_ = 0;
};

bool parse_int(const std::string& s, int& v) {
  errno = 0;
  char* end = nullptr;
  const long x = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || *end != '\0' || errno != 0 || x < INT32_MIN || x > INT32_MAX)
    return false;
  v = static_cast<int>(x);
  return true;
}

bool parse_real(std::string s, float& v) {
  for (char& c : s)
    if (c == 'd' || c == 'D') c = 'E'; // Fortran double-precision exponent
  char* end = nullptr;
  const double x = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0') return false;
  v = static_cast<float>(x);
  return true;
}

std::string record_name(int irec) {
  if (irec == 0) return "the header";
  return "record " + std::to_string(irec) + " of 1090";
}

void announce_table() {
  fort_print({"Loading Cross section table for QE : MA=1.2"});
  iannqecrs = 1;
}

void announce_loaded() { fort_print({"Completed CCQE cross-section loading."}); }

// Reads and checks the table; ANNOUNCE: with its line, as at the first use.
void load_table(bool announce) {
  InputText file = read_bounded(kFile, kTableFileLimit);
  if (file.fault == kInputUnopened)
    table_error("cannot open the quasi-elastic cross-section table (" + file.reason + ")");
  if (announce) announce_table();
  if (file.fault != kInputRead) table_error(file.what);

  ListReader in(std::move(file.text));
  std::vector<std::string> tok;
  std::vector<int> line;
  const auto need = [&](int irec) {
    if (!in.read(11, tok, line)) table_error("end of file in " + record_name(irec));
  };
  const auto where = [&](int irec, int i) {
    return "'" + printable(tok[i]) + "' in " + record_name(irec) + " (line " +
           std::to_string(line[i]) + ")";
  };
  const auto real = [&](int irec, int i) {
    float v;
    if (!parse_real(tok[i], v)) table_error("unreadable value " + where(irec, i));
    return v;
  };
  const auto integer = [&](int irec, int i) {
    int v;
    if (!parse_int(tok[i], v)) table_error("unreadable integer " + where(irec, i));
    return v;
  };

  need(0);
  const int tag = integer(0, 0);
  real(0, 1); // read and not used
  if (tag != kTag) {
    fort_print({"This QE cross-section table is not compatible."});
    fort_stop(1);
  }
  for (int j = 0; j < kQeColumns; ++j) {
    if (std::fabs(real(0, 2 + j) - kFermisurf[j]) > 0.001f) {
      fort_print({"This QE cross-section table is not compatible."});
      fort_stop(1);
    }
  }

  static QecrsRecord blocks; // filled completely before it replaces qecrs
  std::memset(&blocks, 0, sizeof blocks);
  int irec = 0;
  for (int s = 0; s < kQeSpecies; ++s) {
    const bool tau = s >= 4;
    const int npts = tau ? kTauEnergies : kQeEnergies;
    const float* grid = tau ? kGrids.tau : kGrids.e;
    for (int k = 0; k < npts; ++k) {
      ++irec;
      need(irec);
      integer(irec, 0); // read and not used
      const float e = real(irec, 1);
      for (int j = 0; j < kQeColumns; ++j) blocks.xsec[s][k][j] = real(irec, 2 + j);
      if (!(std::fabs(e - grid[k]) <= 0.001f)) {
        fort_print({"Cross-section table seems to be corrupted."});
        fort_stop(1);
      }
      for (int j = 0; j < kQeColumns; ++j) {
        const float v = blocks.xsec[s][k][j];
        // Tested as it is stored: in single precision.
        if (!table_xsec_ok(v))
          table_error("invalid cross section " + where(irec, 2 + j) + ": not " + kTableXsecNeed);
      }
    }
  }
  qecrs = blocks;
  iloadqecrs = 1;
  if (announce) announce_loaded();
}


} // namespace

namespace qe_detail {
int flavour_index(int ipar) {
  switch (ipar) {
  case 12:
    return 0;
  case -12:
    return 1;
  case 14:
    return 2;
  case -14:
    return 3;
  case 16:
    return 4;
  case -16:
    return 5;
  default:
    return -1;
  }
}
float table_pfsurf(int j) { return kFermisurf[j]; }
int table_points(int s) { return s >= 4 ? kTauEnergies : kQeEnergies; }
float table_energy(int s, int k) { return s >= 4 ? kGrids.tau[k] : kGrids.e[k]; }
} // namespace qe_detail

bool fnelspau_covers(float pf) { return pf > kFermisurf[0] && pf <= kFermisurf[kQeColumns - 1]; }

float fnelspau_intpol(float e, int ipar) {
  if (!iloadqecrs) load_table(true);
  if (!iannqecrs) {
    announce_table();
    announce_loaded();
  }

  const float pf = nenupr.pfsurf;
  if (!fnelspau_covers(pf)) return 0.0f;
  int j = 0;
  while (!(kFermisurf[j] < pf && pf <= kFermisurf[j + 1])) ++j;
  const float wpf = (pf - kFermisurf[j]) / (kFermisurf[j + 1] - kFermisurf[j]);

  const int s = qe_detail::flavour_index(ipar);
  if (s < 0) return 0.0f;
  const bool tau = s >= 4;
  const int n = tau ? kTauEnergies : kQeEnergies;
  const float* g = tau ? kGrids.tau : kGrids.e;
  if (!(e > g[0])) return 0.0f;

  const auto x = [&](int jj, int kk) { return qecrs.xsec[s][kk][jj]; };
  float low, high;
  if (e > g[n - 1]) {
    low = x(j, n - 1);
    high = x(j + 1, n - 1);
  } else {
    // g[k] < e <= g[k+1]; the zero-width interval at the doubled point is
    // never chosen.
    const int k = static_cast<int>(std::lower_bound(g, g + n, e) - g) - 1;
    const float we = (e - g[k]) / (g[k + 1] - g[k]);
    low = x(j, k) + (x(j, k + 1) - x(j, k)) * we;
    high = x(j + 1, k) + (x(j + 1, k + 1) - x(j + 1, k)) * we;
  }
  return low + (high - low) * wpf;
}

float fnelspau_select(float e, int ipar) {
  if (!iloadqesel) fort_print({"Interpolated CCQE cross section is used ", nenupr.pfsurf});
  const float r = fnelspau_intpol(e, ipar);
  iloadqesel = 1;
  return r;
}

bool fnelspau_reach(float e, int ipar) {
  if (qe_detail::flavour_index(ipar) < 0) return false;
  return static_cast<double>(e) >= qe_detail::bound_energy_threshold(ipar) + kQeReachMargin;
}

void fnelspau_load() {
  // Read before the first event; the "Loading" lines wait for the first use.
  if (!iloadqecrs) load_table(false);
}

void fnelspau_reset() {
  iloadqecrs = 0;
  iloadqesel = 0;
  iannqecrs = 0;
  std::memset(&qecrs, 0, sizeof qecrs);
}
