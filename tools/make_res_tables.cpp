// Table maker of the resonance total cross sections: integrates each
// channel's differential cross section over its sampler's region for every
// family, flavour, channel and grid energy (total and P33(1232) part),
// holds the reference values exactly and corrects the integrals between them
// by a ratio interpolated smoothly in ln E.  Writes the generated source
// (default resonance/res_tables.cpp) and prints the residuals.
//   make_res_tables [output.cpp] [threads]
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tools/res_given.h"
#include "tools/res_integral.h"

namespace {

using res_int::Family;

constexpr int kNch[4] = {7, 3, 3, 3};
constexpr int kNgrid[4] = {24, 23, 23, 24};
const char* const kFamName[4] = {"pion", "eta", "kaon", "photon"};
const char* const kFlName[3] = {"e", "mu", "tau"};

const float* grid(int fam) { return fam == 1 || fam == 2 ? rs_etbl_eta : rs_etbl_pion; }
int channel_of(int fam, int row) { return row < kNch[fam] ? row + 1 : row - kNch[fam] + 11; }

// Neutral-current rows that are the same for all flavours.
bool shared_nc(int fam, int ch) {
  const int c = ch > 10 ? ch - 10 : ch;
  if (fam == 0) return c >= 4;
  if (fam == 1) return c == 3;
  return c >= 2;
}

// [fam][fl][part][row][grid] integrals and final values.
double integ[4][3][2][14][24];
double final_v[4][3][2][14][24];
std::string final_t[4][3][2][14][24];

const res_given::Row* given_row(int fam, int fl, int ch) {
  for (const auto& r : res_given::kRows)
    if (r.fam == fam && r.fl == fl && r.ch == ch) return &r;
  return nullptr;
}

// Monotone cubic (Fritsch-Carlson) interpolation through (X, Y), constant
// outside the nodes.
struct Pchip {
  std::vector<double> x, y, d;
  void build() {
    const int n = static_cast<int>(x.size());
    d.assign(n, 0.0);
    if (n < 2) return;
    std::vector<double> h(n - 1), s(n - 1);
    for (int i = 0; i + 1 < n; ++i) h[i] = x[i + 1] - x[i], s[i] = (y[i + 1] - y[i]) / h[i];
    d[0] = s[0];
    d[n - 1] = s[n - 2];
    for (int i = 1; i + 1 < n; ++i) {
      if (s[i - 1] * s[i] <= 0.0)
        d[i] = 0.0;
      else {
        const double w1 = 2.0 * h[i] + h[i - 1], w2 = h[i] + 2.0 * h[i - 1];
        d[i] = (w1 + w2) / (w1 / s[i - 1] + w2 / s[i]);
      }
    }
  }
  double operator()(double t) const {
    const int n = static_cast<int>(x.size());
    if (n == 0) return 1.0;
    if (t <= x[0]) return y[0];
    if (t >= x[n - 1]) return y[n - 1];
    int i = 0;
    while (t > x[i + 1]) ++i;
    const double h = x[i + 1] - x[i], u = (t - x[i]) / h;
    const double h00 = (1 + 2 * u) * (1 - u) * (1 - u), h10 = u * (1 - u) * (1 - u);
    const double h01 = u * u * (3 - 2 * u), h11 = u * u * (u - 1);
    return h00 * y[i] + h10 * h * d[i] + h01 * y[i + 1] + h11 * h * d[i + 1];
  }
};

// Ratio given/integral of a row with reference values, in ln E.
Pchip ratio_of(int fam, int fl, int row) {
  Pchip p;
  const auto* g = given_row(fam, fl, channel_of(fam, row));
  if (!g) return p;
  const float* eg = res_given::kEnergies[fam == 1 || fam == 2 ? 1 : 0];
  for (int k = 0; k < 6; ++k) {
    for (int j = 0; j < kNgrid[fam]; ++j) {
      if (grid(fam)[j] != eg[k]) continue;
      const double v = std::atof(g->text[k]);
      if (v > 0.0 && integ[fam][fl][0][row][j] > 0.0) {
        p.x.push_back(std::log(eg[k]));
        p.y.push_back(v / integ[fam][fl][0][row][j]);
      }
    }
  }
  p.build();
  return p;
}

std::string fmt(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

} // namespace

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "resonance/res_tables.cpp";
  const int nthreads = argc > 2 ? std::atoi(argv[2]) : 2;

  // One job per family, flavour, channel and energy: the total, then the
  // P33(1232) part from the same points where it visits them.
  struct Job {
    int fam, fl, row, j, nparts;
  };
  std::vector<Job> jobs;
  for (int fam = 0; fam < 4; ++fam)
    for (int fl = 0; fl < 3; ++fl)
      for (int row = 0; row < 2 * kNch[fam]; ++row) {
        if (fl != 1 && shared_nc(fam, channel_of(fam, row))) continue;
        const int nparts = fam == 0 || fam == 3 ? 2 : 1; // eta and kaon P33 part is zero
        for (int j = 0; j < kNgrid[fam]; ++j) jobs.push_back({fam, fl, row, j, nparts});
      }
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < jobs.size();) {
      const Job& b = jobs[i];
      const auto t0 = std::chrono::steady_clock::now();
      res_int::PointMemo memo;
      for (int part = 0; part < b.nparts; ++part)
        integ[b.fam][b.fl][part][b.row][b.j] =
            res_int::sigma(static_cast<Family>(b.fam), b.fl, channel_of(b.fam, b.row), part,
                           grid(b.fam)[b.j], part == 0 ? 1e-4 : 1e-3, -1.0, &memo);
      const double dt =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (dt > 1.0)
        std::fprintf(stderr, "slow: %s %d row %d E %g: %.1f s\n", kFamName[b.fam], b.fl, b.row,
                     grid(b.fam)[b.j], dt);
    }
  };
  std::vector<std::thread> th;
  for (int t = 0; t < nthreads; ++t) th.emplace_back(work);
  for (auto& t : th) t.join();

  std::printf("| family | flavour | channel | E | integral | ratio | table "
              "|\n|---|---|---|---|---|---|---|\n");
  for (int fam = 0; fam < 4; ++fam) {
    const int n = kNgrid[fam];
    const float* eg = res_given::kEnergies[fam == 1 || fam == 2 ? 1 : 0];
    for (int fl : {1, 0, 2}) {
      for (int row = 0; row < 2 * kNch[fam]; ++row) {
        const int ch = channel_of(fam, row);
        if (fl != 1 && shared_nc(fam, ch)) {
          for (int p = 0; p < 2; ++p)
            for (int j = 0; j < n; ++j) {
              integ[fam][fl][p][row][j] = integ[fam][1][p][row][j];
              final_v[fam][fl][p][row][j] = final_v[fam][1][p][row][j];
              final_t[fam][fl][p][row][j] = final_t[fam][1][p][row][j];
            }
          continue;
        }
        const auto* g = given_row(fam, fl, ch);
        // The ratio of this row: its own, or the muon ratio of the same
        // channel, for the electron flavour carried over by the change of
        // the reference channel (1 or 11; eta 2 for eta 12) between flavours.
        Pchip own = ratio_of(fam, fl, row), mu = ratio_of(fam, 1, row);
        Pchip eref, muref;
        if (!g && fl == 0) {
          const int c = ch > 10 ? ch - 10 : ch;
          int refch = ch > 10 ? 11 : 1;
          if (fam == 1 && c == 2) refch = ch > 10 ? 2 : 2;
          const int rrow = refch > 10 ? kNch[fam] + refch - 11 : refch - 1;
          eref = ratio_of(fam, 0, rrow);
          muref = ratio_of(fam, 1, rrow);
        }
        for (int j = 0; j < n; ++j) {
          const double e = grid(fam)[j], le = std::log(e);
          double r;
          if (g)
            r = own(le);
          else if (fl == 0)
            r = mu(le) * eref(le) / muref(le);
          else
            r = mu(le);
          int k = -1;
          if (g)
            for (int i = 0; i < 6; ++i)
              if (eg[i] == grid(fam)[j]) k = i;
          const double i0 = integ[fam][fl][0][row][j];
          double v;
          std::string t;
          if (k >= 0) {
            t = g->text[k];
            v = std::atof(g->text[k]);
            if (i0 > 0.0) r = v / i0;
          } else if (i0 > 0.0) {
            v = i0 * r;
            t = fmt(v);
          } else if (g) {
            // Below our threshold: geometric interpolation between the
            // reference values that enclose E when both are non-zero.
            int lo = -1, hi = -1;
            for (int i = 0; i < 6; ++i) {
              if (eg[i] < e) lo = i;
              if (eg[i] > e && hi < 0) hi = i;
            }
            const double vl = lo >= 0 ? std::atof(g->text[lo]) : 0.0;
            const double vh = hi >= 0 ? std::atof(g->text[hi]) : 0.0;
            v = 0.0;
            if (vl > 0.0 && vh > 0.0)
              v = std::exp(std::log(vl) + (le - std::log(eg[lo])) /
                                              (std::log(eg[hi]) - std::log(eg[lo])) *
                                              (std::log(vh) - std::log(vl)));
            t = fmt(v);
            r = 0.0;
          } else {
            v = 0.0;
            t = "0";
          }
          final_v[fam][fl][0][row][j] = v;
          final_t[fam][fl][0][row][j] = t;
          const double v3 = integ[fam][fl][1][row][j] * (i0 > 0.0 ? v / i0 : 0.0);
          final_v[fam][fl][1][row][j] = v3;
          final_t[fam][fl][1][row][j] = fmt(v3);
          if (k >= 0 || (g && i0 == 0.0 && v > 0.0))
            std::printf("| %s | %s | %d | %g | %.6g | %.4f | %s |\n", kFamName[fam], kFlName[fl],
                        ch, e, i0, i0 > 0.0 ? v / i0 : 0.0, t.c_str());
        }
      }
    }
  }

  // Size of the correction at the grid energies between reference values.
  std::printf("\n| family | flavour | channel | largest table/integral - 1 off the reference "
              "energies | at E |\n|---|---|---|---|---|\n");
  for (int fam = 0; fam < 4; ++fam) {
    const float* eg = res_given::kEnergies[fam == 1 || fam == 2 ? 1 : 0];
    for (int fl = 0; fl < 3; ++fl)
      for (int row = 0; row < 2 * kNch[fam]; ++row) {
        const int ch = channel_of(fam, row);
        if (fl != 1 && shared_nc(fam, ch)) continue;
        double worst = 0.0, at = 0.0;
        bool fill = false;
        for (int j = 0; j < kNgrid[fam]; ++j) {
          bool ref = false;
          for (int k = 0; k < 6; ++k)
            ref = ref || (given_row(fam, fl, ch) && eg[k] == grid(fam)[j]);
          if (ref) continue;
          const double i0 = integ[fam][fl][0][row][j], v = final_v[fam][fl][0][row][j];
          if (i0 > 0.0) {
            if (std::fabs(v / i0 - 1.0) > std::fabs(worst)) worst = v / i0 - 1.0, at = grid(fam)[j];
          } else if (v > 0.0) {
            fill = true;
          }
        }
        std::printf("| %s | %s | %d | %+.4f%s | %g |\n", kFamName[fam], kFlName[fl], ch, worst,
                    fill ? " (and filled below our threshold)" : "", at);
      }
  }

  FILE* f = std::fopen(out, "w");
  if (!f) {
    std::fprintf(stderr, "make_res_tables: cannot write %s\n", out);
    return 1;
  }
  std::fprintf(f, "// Generated by tools/make_res_tables.cpp; do not edit.  Resonance total\n"
                  "// cross sections per nucleon, 1e-39 cm^2, [flavour e mu tau][part: total,\n"
                  "// P33(1232)][channel 1.. then 11..][grid energy].  See data/README-res.md.\n"
                  "// clang-format off\n#include \"resonance/resonance.h\"\n\n");
  for (int gi = 0; gi < 2; ++gi) {
    const int fam = gi == 0 ? 0 : 1;
    std::fprintf(f, "const float %s[%d] = {", gi == 0 ? "rs_etbl_pion" : "rs_etbl_eta",
                 kNgrid[fam]);
    for (int j = 0; j < kNgrid[fam]; ++j) {
      std::string t = fmt(grid(fam)[j]);
      if (t.find_first_of(".e") == std::string::npos) t += ".0";
      std::fprintf(f, "%s%sf", j ? ", " : "", t.c_str());
    }
    std::fprintf(f, "};\n");
  }
  const char* names[4] = {"rs_tab_pion", "rs_tab_eta", "rs_tab_kaon", "rs_tab_photon"};
  for (int fam = 0; fam < 4; ++fam) {
    std::fprintf(f, "\nconst float %s[3][2][%d][%d] = {\n", names[fam], 2 * kNch[fam], kNgrid[fam]);
    for (int fl = 0; fl < 3; ++fl) {
      std::fprintf(f, "  { // %s\n", kFlName[fl]);
      for (int p = 0; p < 2; ++p) {
        std::fprintf(f, "    { // %s\n", p == 0 ? "total" : "P33(1232) part");
        for (int row = 0; row < 2 * kNch[fam]; ++row) {
          std::fprintf(f, "      /* %2d */ {", channel_of(fam, row));
          for (int j = 0; j < kNgrid[fam]; ++j) {
            std::string t = final_t[fam][fl][p][row][j];
            if (t.find_first_of(".e") == std::string::npos) t += ".0";
            std::fprintf(f, "%s%sf", j ? ", " : "", t.c_str());
          }
          std::fprintf(f, "},\n");
        }
        std::fprintf(f, "    },\n");
      }
      std::fprintf(f, "  },\n");
    }
    std::fprintf(f, "};\n");
  }
  std::fclose(f);
  return 0;
}
