// Multi-pion and deep-inelastic total cross sections from the tables.
#include "core/dis/apicrs.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/inputfile.h"
#include "core/base/records.h"
#include "deps/cern/fortran.h"

const ApiBlock kApiBlockLayout[kApiBlocks] = {
    {61, 0.5f, 0.1f},        {38, 6.5f, 0.5f},       {61, 0.5f, 0.1f},     {38, 6.5f, 0.5f},
    {26, 25.0f, 1.0f},       {11, 50.0f, 5.0f},      {25, 100.0f, 100.0f}, {36, 2500.0f, 500.0f},
    {31, 20000.0f, 1000.0f}, {26, 50000.0f, 2000.0f}};

namespace {

constexpr int kMaxRows = 61;

// [file: 0 proton, 1 isoscalar][block][row][nu_e nu_mu nu_tau, anti]
float g_tab[2][kApiBlocks][kMaxRows][6];
int iloadcrs = 0;
int ianncrs = 0; // the tables' load announced

struct TableFile {
  const char* name;
  std::string text;     // the whole file
  std::size_t next = 0; // start of the next line in TEXT
  int line = 0;
  std::string buf; // the current line
  std::size_t pos = 0;
};

[[noreturn]] void table_error(const TableFile& t, const std::string& what) {
  fort_line("fnapicrs: table file " + std::string(t.name) + ": " + what);
  fort_stop(1);
}

bool next_line(TableFile& t) {
  t.buf.clear();
  t.pos = 0;
  if (t.next >= t.text.size()) return false;
  std::size_t e = t.text.find('\n', t.next);
  if (e == std::string::npos) e = t.text.size();
  t.buf.assign(t.text, t.next, e - t.next);
  t.next = e + 1;
  if (!t.buf.empty() && t.buf.back() == '\r') t.buf.pop_back();
  ++t.line;
  return true;
}

void read_header(TableFile& t, int block) {
  if (!next_line(t)) table_error(t, "ends before the header of block " + std::to_string(block + 1));
}

// One free-form record of an integer and six reals; the record may span
// lines, and the rest of its last line is skipped.
void read_row(TableFile& t, int block, int row, float out[6]) {
  int got = 0;
  bool started = false;
  while (got < 7) {
    if (!started || t.pos >= t.buf.size()) {
      if (!next_line(t))
        table_error(t, "ends in block " + std::to_string(block + 1) + " at row " +
                           std::to_string(row + 1) + " of " +
                           std::to_string(kApiBlockLayout[block].rows));
      started = true;
    }
    // next value separated by blanks or one comma
    while (t.pos < t.buf.size() && (t.buf[t.pos] == ' ' || t.buf[t.pos] == '\t')) ++t.pos;
    if (t.pos < t.buf.size() && t.buf[t.pos] == ',') {
      ++t.pos;
      continue;
    }
    if (t.pos >= t.buf.size()) continue;
    std::size_t end = t.pos;
    while (end < t.buf.size() && t.buf[end] != ' ' && t.buf[end] != '\t' && t.buf[end] != ',')
      ++end;
    std::string tok = t.buf.substr(t.pos, end - t.pos);
    t.pos = end;
    if (t.pos < t.buf.size() && t.buf[t.pos] == ',') ++t.pos;
    const std::string where = "line " + std::to_string(t.line) + ": ";
    if (got == 0) {
      char* e = nullptr;
      errno = 0;
      std::strtol(tok.c_str(), &e, 10);
      if (*e != '\0' || e == tok.c_str() || errno != 0)
        table_error(t, where + "row number '" + printable(tok) + "' is not an integer");
    } else {
      for (char& c : tok)
        if (c == 'd' || c == 'D') c = 'E';
      char* e = nullptr;
      const double v = std::strtod(tok.c_str(), &e);
      if (*e != '\0' || e == tok.c_str())
        table_error(t, where + "bad value '" + printable(tok) + "'");
      // A cross section, tested as it is stored: in single precision.
      const float f = static_cast<float>(v);
      if (!table_xsec_ok(f))
        table_error(t, where + "cross section '" + printable(tok) + "' is not " + kTableXsecNeed);
      out[got - 1] = f;
    }
    ++got;
  }
}

void announce_tables() {
  const int pdf = veskdis.nepdf, bodek = veskdis.nebodek;
  fort_line("Loading Cross section table for Multi-Pi productin");
  if (pdf == 7) {
    fort_line(bodek == 0 ? "---> Loading GRV94 orginal version"
                         : "---> Loading GRV94 modified version");
  } else {
    fort_line(bodek == 0 ? "---> Loading GRV98 original version"
                         : "---> Loading GRV98 modified version");
  }
  ianncrs = 1;
}

// Reads the tables; ANNOUNCE: with the lines of the first use.
void load_tables(bool announce) {
  const int pdf = veskdis.nepdf, bodek = veskdis.nebodek;
  if (!fnapicrs_has_tables(pdf, bodek)) {
    fort_write("(' fnapicrs: no cross-section tables for PDF =',I4,' and BODEK =',I4)",
               {pdf, bodek});
    fort_stop(1);
  }
  if (announce) announce_tables();
  TableFile tf[2];
  tf[0].name = fnapicrs_proton_file(pdf, bodek);
  tf[1].name = fnapicrs_isoscalar_file(pdf, bodek);
  for (TableFile& t : tf) {
    InputText file = read_bounded(t.name, kTableFileLimit);
    if (file.fault == kInputUnopened) {
      fort_line("fnapicrs: cannot open table file " + std::string(t.name) + ": " + file.reason);
      fort_stop(1);
    }
    if (file.fault != kInputRead) table_error(t, file.what);
    t.text = std::move(file.text);
  }
  for (int b = 0; b < kApiBlocks; ++b) {
    read_header(tf[0], b);
    read_header(tf[1], b);
    for (int r = 0; r < kApiBlockLayout[b].rows; ++r) {
      read_row(tf[0], b, r, g_tab[0][b][r]);
      read_row(tf[1], b, r, g_tab[1][b][r]);
    }
  }
  iloadcrs = 1;
}

// Linear interpolation in block B at E; values beyond the last row hold
// the last row's value.
float interp(int b, int col, float e, float wp, float wpn) {
  const ApiBlock& blk = kApiBlockLayout[b];
  auto v = [&](int row) { // mixed value of 0-based ROW
    return wp * g_tab[0][b][row][col] + wpn * g_tab[1][b][row][col];
  };
  // The row number is taken in range before it becomes an integer: an
  // energy far beyond the table (or no number) would overflow it.
  const float q = (e - blk.e0) / blk.step;
  const int n = !(q > 0.0f) ? 0 : (q < 1.0e9f ? static_cast<int>(q) : blk.rows);
  if (n >= blk.rows - 1) {
    if (b == kApiBlocks - 1) return v(blk.rows - 1);
  }
  int ibin = n + 1;
  if (ibin > blk.rows - 1) ibin = blk.rows - 1;
  const float ebin = blk.e0 + static_cast<float>(n) * blk.step;
  const float lo = v(ibin - 1), hi = v(ibin);
  return lo + (hi - lo) * (e - ebin) / blk.step;
}

} // namespace

bool fnapicrs_has_tables(int nepdf, int nebodek) {
  return (nepdf == 7 || nepdf == 12) && (nebodek == 0 || nebodek == 1);
}

const char* fnapicrs_proton_file(int nepdf, int nebodek) {
  if (nepdf == 7) return nebodek == 0 ? "94org_p.dat" : "94mod_p.dat";
  return nebodek == 0 ? "98org_p.dat" : "98mod_p.dat";
}

const char* fnapicrs_isoscalar_file(int nepdf, int nebodek) {
  if (nepdf == 7) return nebodek == 0 ? "94org_pn.dat" : "94mod_pn.dat";
  return nebodek == 0 ? "98org_pn.dat" : "98mod_pn.dat";
}

void fnapicrs_load() {
  // Read before the first event; the "Loading" lines wait for the first use.
  if (!iloadcrs) load_tables(false);
}

void fnapicrs_unload() {
  iloadcrs = 0;
  ianncrs = 0;
}

float fnapicrs(float e, int ipar, int icc, float rpr, float& r1320) {
  if (!iloadcrs) load_tables(true);
  if (!ianncrs) announce_tables();
  // Weights of the proton and isoscalar tables: the average over the
  // nucleons of the target.
  float inump = 0.0f, inumpn = 1.0f;
  if (rpr != 0.5f) {
    const int np = vesktarget.numbndp + vesktarget.numfrep;
    const int nn = vesktarget.numbndn;
    if (np + nn > 0) {
      inump = static_cast<float>(np - nn) / static_cast<float>(np + nn);
      inumpn = 2.0f * static_cast<float>(nn) / static_cast<float>(np + nn);
    }
  }
  r1320 = 0.0f;
  if (e <= 0.5f) return 0.0f;
  const int il = icc != 0 ? (std::abs(ipar) - 10) / 2 : 1;
  if (il < 1 || il > 3) return 0.0f;
  const int col = (ipar > 0 ? 0 : 3) + il - 1;
  int bdis, bmpi;
  if (e >= 6.5f && e < 25.0f)
    bdis = 3, bmpi = 1;
  else if (e >= 25.0f && e < 50.0f)
    bdis = 4, bmpi = -1;
  else if (e >= 50.0f && e < 100.0f)
    bdis = 5, bmpi = -1;
  else if (e >= 100.0f && e < 2500.0f)
    bdis = 6, bmpi = -1;
  else if (e >= 2500.0f && e < 20000.0f)
    bdis = 7, bmpi = -1;
  else if (e >= 20000.0f && e < 50000.0f)
    bdis = 8, bmpi = -1;
  else if (e >= 50000.0f)
    bdis = 9, bmpi = -1;
  else
    bdis = 2, bmpi = 0;
  const float sdis = interp(bdis, col, e, inump, inumpn);
  // Above 25 GeV the multi-pion part is frozen at the 24.5 GeV row.
  const float addcrs = bmpi >= 0 ? interp(bmpi, col, e, inump, inumpn)
                                 : inump * g_tab[0][1][36][col] + inumpn * g_tab[1][1][36][col];
  const float sigma = sdis + addcrs;
  if (sigma > 1.0e-5f) r1320 = addcrs / sigma;
  if (icc != 0) return sigma;
  float factor;
  if (ipar > 0) {
    if (e <= 3.0f)
      factor = 0.26f;
    else if (e <= 6.0f)
      factor = 0.26f + (0.30f - 0.26f) * (e - 3.0f) / 3.0f;
    else
      factor = 0.30f;
  } else {
    if (e <= 3.0f)
      factor = 0.39f;
    else if (e <= 6.0f)
      factor = 0.39f + (0.37f - 0.39f) * (e - 3.0f) / 3.0f;
    else
      factor = 0.37f;
  }
  return sigma * factor;
}
