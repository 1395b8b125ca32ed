// Writes nucleus/nuckn_tables.cpp: the kaon-nucleon partial-wave amplitude
// tables of the tracker's kaon step and the tables of its pion step, and
// prints the comparison of the K N totals with measured ones.
//
// Kaon-nucleon rows: the first and last row of each table are held as
// given.  The eight amplitudes of a row are the waves S1/2, P1/2, P3/2,
// D3/2, D5/2, F5/2, F7/2, G7/2 (T = (eta e^{2i delta} - 1)/2i); between the
// given rows each wave's phase and absorption are interpolated with its
// threshold behaviour, then the row is scaled (phases and absorption by one
// factor) so that the optical theorem gives the measured total cross
// section of its isospin, from K+p, K+d, K-p and K-d data.
//
// Pion-step production tables: the mass reach and the phase-space maximum
// of pi N -> pi Delta on a free nucleon, held at the given end values.
//
// usage: make_kn_tables <hadron-xsec data dir> <output .cpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cd = std::complex<double>;
constexpr double kHbarc2 = 0.3893794; // GeV^2 mb
constexpr double kMK = 0.493677, kMP = 0.938272;
constexpr double kGlauber = 0.0383 / (4.0 * M_PI); // <r^-2>/4 pi of the deuteron, mb^-1
constexpr int kJ2[8] = {2, 2, 4, 4, 6, 6, 8, 8};   // 2J + 1
constexpr int kL[8] = {0, 1, 1, 2, 2, 3, 3, 4};

struct Point {
  double p, sig, err;
};

std::vector<Point> read_data(const std::string& path) {
  std::vector<Point> v;
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "make_kn_tables: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Data rows only: the header lines (name, reaction, masses, count; with
    // or without '#') do not hold seven numbers.
    std::istringstream is(line);
    int n;
    Point pt;
    double pmin, pmax, ep, em;
    if (is >> n >> pt.p >> pmin >> pmax >> pt.sig >> ep >> em) {
      pt.err = std::max(0.5 * (ep + em), 0.02 * pt.sig);
      v.push_back(pt);
    }
  }
  return v;
}

// Smooth measured cross section at PLAB: error-weighted Gaussian average in
// ln p, widened until enough points are seen.
double smooth(const std::vector<Point>& d, double plab) {
  for (double wid = 0.03; wid < 0.5; wid *= 1.5) {
    double sw = 0.0, s = 0.0;
    int n = 0;
    bool below = false, above = false;
    for (const Point& pt : d) {
      const double x = std::log(pt.p / plab) / wid;
      if (std::fabs(x) > 2.5) continue;
      below = below || x <= 0.0;
      above = above || x >= 0.0;
      const double w = std::exp(-0.5 * x * x) / (pt.err * pt.err);
      sw += w;
      s += w * pt.sig;
      ++n;
    }
    if (n >= 4) return below && above ? s / sw : NAN;
  }
  return NAN;
}

double plab_of(double w) {
  const double e = (w * w - kMK * kMK - kMP * kMP) / (2.0 * kMP);
  return std::sqrt(std::max(e * e - kMK * kMK, 0.0));
}

double pcm_of(double w) { return plab_of(w) * kMP / w; }

// Total cross section (mb) of one isospin row by the optical theorem.
double sigtot(const cd t[8], double w) {
  const double k = pcm_of(w);
  double s = 0.0;
  for (int i = 0; i < 8; ++i) s += kJ2[i] * t[i].imag();
  return 2.0 * M_PI / (k * k) * s * kHbarc2;
}

void polar(const cd& t, double& delta, double& eta) {
  const cd s = 1.0 + 2.0 * cd(0.0, 1.0) * t;
  eta = std::min(std::abs(s), 1.0);
  delta = 0.5 * std::arg(s);
}

// Absorption 1 - eta of a wave at sqrt(s) = W with the scale C, from its
// eta E1 and E2 at the given rows W1 and W2, before it is held to the
// unitarity limit 1 (eta >= 0).
double absorption(double e1, double e2, double w1, double w2, double w, bool kbar, double c) {
  // Absorption: K N opens at the K N pi threshold; anti-K N is open at once.
  const double th = kbar ? w1 : std::max(w1, kMK + kMP + 0.13957);
  const double v =
      w <= th ? 0.0 : (kbar ? (w - th) / (w2 - th) : std::pow((w - th) / (w2 - th), 2));
  return c * ((1.0 - e1) + ((1.0 - e2) - (1.0 - e1)) * v);
}

// The rate the kaon step uses for one channel (mb as the step reads it):
// 9.42477 sum (2k - 1) |T_k|^2 / k^2, k in GeV/c.
double steprate(const cd t[8], double w) {
  const double k = pcm_of(w);
  double s = 0.0;
  for (int i = 0; i < 8; ++i) s += (2 * i + 1) * 9.42477 * std::norm(t[i]);
  return s / (k * k);
}

// Wave i at sqrt(s) = W between the given rows, with a scale C on its phase
// and absorption.
cd wave(const cd& t1, const cd& t2, double w1, double w2, double w, int i, bool kbar, double c) {
  double d1, e1, d2, e2;
  polar(t1, d1, e1);
  polar(t2, d2, e2);
  const double k = pcm_of(w), k1 = pcm_of(w1), k2 = pcm_of(w2);
  const int m = kL[i] == 0 ? 1 : 3; // softened centrifugal growth
  const double u = (std::pow(k, m) - std::pow(k1, m)) / (std::pow(k2, m) - std::pow(k1, m));
  const double delta = c * (d1 + (d2 - d1) * u);
  const double absn = std::clamp(absorption(e1, e2, w1, w2, w, kbar, c), 0.0, 1.0);
  const cd s = (1.0 - absn) * std::exp(cd(0.0, 2.0 * delta));
  return (s - 1.0) / (2.0 * cd(0.0, 1.0));
}

struct Table {
  const char* name;
  std::vector<double> grid;
  cd first[8], last[8];
  bool kbar;
  std::vector<std::array<cd, 8>> rows;
  std::vector<double> target, scale;
};

void fill(Table& t, const std::vector<double>& target) {
  const size_t n = t.grid.size();
  const double w1 = t.grid.front(), w2 = t.grid.back();
  t.rows.resize(n);
  t.target = target;
  t.scale.assign(n, 1.0);
  auto at = [&](size_t j, double c) {
    std::array<cd, 8> r;
    for (int i = 0; i < 8; ++i) r[i] = wave(t.first[i], t.last[i], w1, w2, t.grid[j], i, t.kbar, c);
    return r;
  };
  // Rows with a measured total: the scale that reproduces it.
  std::vector<bool> fitted(n, true);
  for (size_t j = 1; j + 1 < n; ++j) {
    if (!(std::isfinite(target[j]) && target[j] > 0.0)) {
      fitted[j] = false;
      continue;
    }
    double lo = 0.2, hi = 3.0, c;
    auto f = [&](double cc) { return sigtot(at(j, cc).data(), t.grid[j]) - target[j]; };
    if (f(lo) > 0.0)
      c = lo;
    else if (f(hi) < 0.0)
      c = hi;
    else {
      for (int it = 0; it < 60; ++it) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) < 0.0 ? lo : hi) = mid;
      }
      c = 0.5 * (lo + hi);
    }
    t.scale[j] = c;
  }
  // Rows without data: the scale linear in p_lab between the neighbouring
  // fitted (or given) rows.
  for (size_t j = 1; j + 1 < n; ++j) {
    if (fitted[j]) continue;
    size_t a = j - 1, b = j + 1;
    while (!fitted[b]) ++b;
    const double pa = plab_of(t.grid[a]), pb = plab_of(t.grid[b]);
    const double x = (plab_of(t.grid[j]) - pa) / (pb - pa);
    t.scale[j] = t.scale[a] + (t.scale[b] - t.scale[a]) * x;
  }
  for (size_t j = 0; j < n; ++j) {
    if (j == 0 || j + 1 == n) {
      for (int i = 0; i < 8; ++i) t.rows[j][i] = j == 0 ? t.first[i] : t.last[i];
      continue;
    }
    t.rows[j] = at(j, t.scale[j]);
  }
}

void write_amp(FILE* f, const char* gname, const char* aname, const Table& t, bool grid) {
  const size_t n = t.grid.size();
  if (grid) {
    std::fprintf(f, "const float %s[%zu] = {", gname, n);
    for (size_t j = 0; j < n; ++j) std::fprintf(f, "%s%.7g", j ? ", " : "", t.grid[j]);
    std::fprintf(f, "};\n");
  }
  std::fprintf(f, "const float %s[%zu][8][2] = {\n", aname, n);
  for (size_t j = 0; j < n; ++j) {
    std::fprintf(f, "    {");
    for (int i = 0; i < 8; ++i)
      std::fprintf(f, "%s{%.6g, %.6g}", i ? ", " : "", static_cast<float>(t.rows[j][i].real()),
                   static_cast<float>(t.rows[j][i].imag()));
    std::fprintf(f, "},\n");
  }
  std::fprintf(f, "};\n");
}

// Table of N points between given leading and trailing values: log-linear
// in the energy from the last leading to the first trailing value.
std::vector<double> ends(int n, const std::vector<double>& head, const std::vector<double>& tail) {
  std::vector<double> v(n);
  const int h = static_cast<int>(head.size()), tl = static_cast<int>(tail.size());
  for (int i = 0; i < h; ++i) v[i] = head[i];
  for (int i = 0; i < tl; ++i) v[n - tl + i] = tail[i];
  const int a = h - 1, b = n - tl;
  const double ya = std::max(head.back(), 1e-3), yb = std::max(tail.front(), 1e-3);
  for (int i = h; i < b; ++i) {
    const double x = static_cast<double>(i - a) / (b - a);
    v[i] = std::round(std::exp(std::log(ya) + (std::log(yb) - std::log(ya)) * x) * 10.0) / 10.0;
  }
  return v;
}

// Pion-step production tables on T = 180 + 20 (i - 1) MeV, made as the
// nucleon cascade's Delta tables are: the final state pi N -> pi Delta on a
// free nucleon (939 MeV; the tracker's struck nucleon has m* <= 931 MeV,
// so its s at a given T, and with it the mass reach and the weights, are
// smaller).
constexpr double kPiM = 139.6, kNuc = 939.0;
constexpr double kThresholdPower = 2.16; // Delta-mass distribution in its first percent

// s of a pion of kinetic energy T on a free nucleon at rest, MeV^2.
double s_pion(double t) { return kPiM * kPiM + kNuc * kNuc + 2.0 * kNuc * (t + kPiM); }

// Cumulative probability of the resonance mass M under the inverse table
// PNMI (101 points, 0 ... 100 %): linear between its points above the first
// percent; in the first percent, which spans 55 MeV above the N pi
// threshold where the distribution grows from zero, 0.01 u^2.16 with u the
// fraction of the first step (the threshold law of the Delta tables).
double pnmi_cdf(const double* pnmi, double m) {
  if (m <= pnmi[0]) return 0.0;
  if (m >= pnmi[100]) return 1.0;
  int i = 0;
  while (pnmi[i + 1] < m) ++i;
  const double u = (m - pnmi[i]) / (pnmi[i + 1] - pnmi[i]);
  if (i == 0) return 0.01 * std::pow(u, kThresholdPower);
  return (i + u) / 100.0;
}

// Largest phase-space factor (W - e) e p / W of the sampler over the
// resonance masses from the table's lowest to the reach W - m_pi, scanned
// every 0.05 MeV, times 1.001.
double pion_phase_max(const double* pnmi, double t) {
  const double s = s_pion(t), w = std::sqrt(s);
  double big = 0.0;
  for (double m = pnmi[0]; m <= w - kPiM; m += 0.05) {
    const double e = (m * m + s - kPiM * kPiM) / (2.0 * w);
    const double p2 = e * e - m * m;
    if (p2 > 0.0) big = std::max(big, (w - e) * e * std::sqrt(p2) / w);
  }
  return 1.001 * big;
}

// OURS held at the given leading and trailing values: a correction linear
// in T between the last leading and the first trailing value (between two
// given values, linear between them), rounded to 0.1 of the unit.
std::vector<double> through_given(const std::vector<double>& ours, const std::vector<double>& head,
                                  const std::vector<double>& tail) {
  const int n = static_cast<int>(ours.size());
  const int h = static_cast<int>(head.size()), tl = static_cast<int>(tail.size());
  std::vector<int> gi;
  std::vector<double> gr;
  for (int i = 0; i < h; ++i) gi.push_back(i), gr.push_back(head[i] - ours[i]);
  for (int i = 0; i < tl; ++i) gi.push_back(n - tl + i), gr.push_back(tail[i] - ours[n - tl + i]);
  std::vector<double> v(n);
  size_t k = 1;
  for (int i = 0; i < n; ++i) {
    while (k + 1 < gi.size() && gi[k] < i) ++k;
    const double u = std::clamp(double(i - gi[k - 1]) / (gi[k] - gi[k - 1]), 0.0, 1.0);
    v[i] = std::max(0.0, std::round((ours[i] + gr[k - 1] * (1 - u) + gr[k] * u) * 10.0) / 10.0);
  }
  for (int i = 0; i < h; ++i) v[i] = head[i];
  for (int i = 0; i < tl; ++i) v[n - tl + i] = tail[i];
  return v;
}

void write_vec(FILE* f, const char* decl, const std::vector<double>& v) {
  std::fprintf(f, "%s[%zu] = {", decl, v.size());
  for (size_t i = 0; i < v.size(); ++i)
    std::fprintf(f, "%s%s%.6g", i ? "," : "", i % 10 ? " " : "\n    ", v[i]);
  std::fprintf(f, "};\n");
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_kn_tables <hadron-xsec dir> <output.cpp>\n");
    return 1;
  }
  const std::string dir = argv[1];
  const auto kpp = read_data(dir + "/rpp2014-kpp_total.dat");
  const auto kpd = read_data(dir + "/rpp2014-kpdeut_total.dat");
  const auto kmp = read_data(dir + "/rpp2014-kmp_total.dat");
  const auto kmd = read_data(dir + "/rpp2014-kmdeut_total.dat");

  // Neutron cross section from the deuteron with the Glauber shadowing.
  auto neutron = [](double sp, double sd) { return (sd - sp) / (1.0 - sp * kGlauber); };

  Table kn0{"kn0", {}, {}, {}, false, {}, {}, {}}, kn1 = kn0;
  kn1.name = "kn1";
  const double kngrid[22] = {1.466375, 1.498051, 1.52907,  1.559473, 1.589294, 1.618566,
                             1.647318, 1.675576, 1.703366, 1.73071,  1.757628, 1.78414,
                             1.810264, 1.836016, 1.861412, 1.886467, 1.911192, 1.935602,
                             1.959708, 1.983521, 2.007051, 2.030309};
  kn0.grid.assign(kngrid, kngrid + 22);
  kn1.grid = kn0.grid;
  const cd kn0f[8] = {{-0.05452, 0.002981}, {0.039056, 0.001528}, {-0.034182, 0.00117},
                      {0.016752, 0.000281}, {0.006458, 0.000042}, {-0.000175, 0},
                      {-0.000349, 0},       {0.000175, 0}};
  const cd kn0l[8] = {{-0.247122, 0.065339}, {0.160723, 0.646349},  {-0.085964, 0.007445},
                      {0.082437, 0.24416},   {-0.030524, 0.000933}, {0.169685, 0.119596},
                      {-0.058682, 0.003456}, {0.035554, 0.098458}};
  const cd kn1f[8] = {{-0.224659, 0.053314},
                      {-0.044447, 0.001979},
                      {0.021112, 0.000446},
                      {-0.000175, 0},
                      {-0.001222, 0.000001},
                      {-0.000175, 0},
                      {0, 0},
                      {0, 0}};
  const cd kn1l[8] = {{-0.407827, 0.64892},  {-0.268958, 0.298353}, {0.074901, 0.21691},
                      {-0.145683, 0.096235}, {0.021207, 0.021931},  {-0.052639, 0.033653},
                      {0.031411, 0.003499},  {-0.019339, 0.009973}};
  Table kb0{"kbarn0", {}, {}, {}, true, {}, {}, {}}, kb1 = kb0;
  kb1.name = "kbarn1";
  for (int i = 0; i < 26; ++i) kb0.grid.push_back(1.55 + 0.01 * i);
  for (int i = 1; i <= 10; ++i) kb0.grid.push_back(1.80 + 0.02 * i);
  for (int i = 0; i < 23; ++i) kb1.grid.push_back(1.55 + 0.02 * i);
  const cd kb0f[8] = {{0.247, 0.434}, {0.233, 0.236}, {0.117, 0.022}, {-0.353, 0.173},
                      {0.025, 0.026}, {0.003, 0.001}, {0.002, 0.001}, {0.007, 0}};
  const cd kb0l[8] = {{-0.108, 0.618}, {-0.225, 0.542}, {-0.01, 0.329}, {-0.021, 0.28},
                      {0.019, 0.04},   {-0.226, 0.12},  {0.005, 0.04},  {0.11, 0.103}};
  const cd kb1f[8] = {{0.15, 0.101},  {0.079, 0.206}, {0.016, 0.022}, {-0.074, 0.025},
                      {0.054, 0.007}, {0.008, 0.001}, {0.017, 0.001}, {0.006, 0}};
  const cd kb1l[8] = {{-0.268, 0.511}, {-0.232, 0.188}, {0.001, 0.087}, {0.023, 0.113},
                      {-0.015, 0.109}, {-0.034, 0.055}, {0.112, 0.154}, {-0.019, 0.094}};
  for (int i = 0; i < 8; ++i) {
    kn0.first[i] = kn0f[i], kn0.last[i] = kn0l[i], kn1.first[i] = kn1f[i], kn1.last[i] = kn1l[i];
    kb0.first[i] = kb0f[i], kb0.last[i] = kb0l[i], kb1.first[i] = kb1f[i], kb1.last[i] = kb1l[i];
  }
  // Isospin totals from the data at each grid point.
  auto targets = [&](const Table& t, bool kbar, int iso) {
    std::vector<double> v;
    for (double w : t.grid) {
      const double p = plab_of(w);
      const double sp = smooth(kbar ? kmp : kpp, p), sd = smooth(kbar ? kmd : kpd, p);
      const double sn = neutron(sp, sd);
      // K+ p = I1, K+ n = (I0 + I1)/2;  K- n = I1, K- p = (I0 + I1)/2.
      const double i1 = kbar ? sn : sp, i0 = kbar ? 2.0 * sp - sn : 2.0 * sn - sp;
      v.push_back(iso == 1 ? i1 : i0);
    }
    return v;
  };
  fill(kn0, targets(kn0, false, 0));
  fill(kn1, targets(kn1, false, 1));
  fill(kb0, targets(kb0, true, 0));
  fill(kb1, targets(kb1, true, 1));

  FILE* f = std::fopen(argv[2], "w");
  if (!f) {
    std::fprintf(stderr, "make_kn_tables: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(f, "// Generated by tools/make_kn_tables (see data/README-kn.md); do not edit.\n"
                  "// clang-format off\n#include \"nucleus/tracker.h\"\n\n");
  write_amp(f, "kbarn0_grid", "kbarn0_amp", kb0, true);
  write_amp(f, "kbarn1_grid", "kbarn1_amp", kb1, true);
  write_amp(f, "kn_grid", "kn0_amp", kn0, true);
  write_amp(f, "kn_grid", "kn1_amp", kn1, false);

  // Pion step tables (0.01 mb; given leading and trailing values).
  write_vec(f, "float xpeln", ends(126, {0, 90, 258, 745, 1575, 2760}, {710, 710}));
  write_vec(f, "float xpelp", ends(126, {180, 400, 990, 2170, 4000, 6580}, {740, 735}));
  write_vec(f, "float xpelm", ends(126, {125, 150, 175, 245, 380, 600}, {710, 710}));
  write_vec(f, "float xpchx", ends(126, {390, 480, 620, 875, 1240, 1675}, {24, 23}));
  write_vec(f, "float xspip", ends(117, {0, 0, 1, 3, 5, 9}, {2325, 2330}));
  write_vec(f, "float xspin", ends(117, {0, 0, 1, 8, 23, 42}, {2470, 2465}));
  write_vec(f, "float xspim", ends(117, {0, 5, 10, 20, 39, 68}, {2613, 2600}));
  // Resonance mass (MeV) of the pion step at cumulative probability 0 ... 100 %.
  static const double kPnmi[101] = {
      1078.6, 1134, 1149, 1159, 1166, 1173, 1178, 1183, 1188, 1192, 1195, 1199, 1203, 1206, 1208,
      1211,   1214, 1217, 1220, 1222, 1225, 1227, 1230, 1233, 1236, 1238, 1241, 1244, 1247, 1251,
      1254,   1257, 1261, 1265, 1269, 1273, 1277, 1282, 1286, 1291, 1297, 1303, 1309, 1316, 1324,
      1333,   1342, 1353, 1366, 1380, 1395, 1413, 1434, 1458, 1486, 1519, 1551, 1580, 1606, 1629,
      1651,   1671, 1691, 1710, 1729, 1748, 1766, 1784, 1801, 1817, 1832, 1846, 1860, 1873, 1886,
      1898,   1910, 1923, 1935, 1948, 1960, 1974, 1987, 2002, 2016, 2031, 2047, 2062, 2079, 2095,
      2112,   2129, 2146, 2163, 2180, 2197, 2215, 2232, 2249, 2265, 2282};
  // Mass reach and phase-space maximum of the pion-production final state.
  std::vector<double> reach(117), phase(117);
  for (int i = 0; i < 117; ++i) {
    const double t = 180.0 + 20.0 * i;
    reach[i] = 1e4 * pnmi_cdf(kPnmi, std::sqrt(s_pion(t)) - kPiM);
    phase[i] = pion_phase_max(kPnmi, t) / 100.0;
  }
  const std::vector<double> fripn = through_given(reach, {3, 14, 39, 90}, {9907, 9954, 10000});
  const std::vector<double> fmxsp = through_given(phase, {53, 106, 150, 192}, {5519, 5568, 5616});
  std::printf("pion-step production tables, given - ours at the given values:\n"
              "| table | T (MeV) | given | ours | given - ours |\n|---|---|---|---|---|\n");
  const struct {
    const char* name;
    const std::vector<double>& given;
    const std::vector<double>& ours;
  } made[] = {{"fripn", fripn, reach}, {"fmxsp", fmxsp, phase}};
  for (const auto& m : made)
    for (int i : {0, 1, 2, 3, 114, 115, 116})
      std::printf("| `%s` | %.0f | %.0f | %.1f | %+.1f |\n", m.name, 180.0 + 20.0 * i, m.given[i],
                  m.ours[i], m.given[i] - m.ours[i]);
  write_vec(f, "const float fripn", fripn);
  write_vec(f, "const float fmxsp", fmxsp);
  write_vec(f, "const float pcfsl1", ends(117, {9000, 1800, 56, 1430}, {7665, 7687, 7759}));
  write_vec(f, "const float pcfsl2", ends(117, {11000, 6200, 4926, 5820}, {9225, 9234, 9276}));
  write_vec(f, "const float pnfsl1", ends(117, {7000, 0, 0, 0}, {6055, 6074, 6127}));
  write_vec(f, "const float pnfsl2", ends(117, {13000, 0, 0, 0}, {8767, 8785, 8855}));
  write_vec(f, "const float pnmi", std::vector<double>(kPnmi, kPnmi + 101));
  std::fclose(f);

  // Comparison for the provenance note.
  std::printf("| sqrt(s) GeV | p_lab GeV/c | K+p tables | K+p data | K+n tables | K+n data | "
              "scale I=1 | scale I=0 | K+p step rate | K+n step rate |\n"
              "|---|---|---|---|---|---|---|---|---|---|\n");
  for (size_t j = 0; j < kn0.grid.size(); ++j) {
    const double w = kn0.grid[j];
    const double s1 = sigtot(kn1.rows[j].data(), w), s0 = sigtot(kn0.rows[j].data(), w);
    const double p = plab_of(w);
    const double sp = smooth(kpp, p), sn = neutron(sp, smooth(kpd, p));
    const double r1 = steprate(kn1.rows[j].data(), w), r0 = steprate(kn0.rows[j].data(), w);
    std::printf("| %.4f | %.3f | %.2f | %.2f | %.2f | %.2f | %.3f | %.3f | %.2f | %.2f |\n", w, p,
                s1, sp, 0.5 * (s0 + s1), sn, kn1.scale[j], kn0.scale[j], r1, 0.5 * (r0 + r1));
  }
  std::printf("\nabove the last row (amplitudes held):\n");
  for (double p : {1.6, 1.8, 2.0, 2.25, 2.5}) {
    const double e = std::sqrt(p * p + kMK * kMK);
    const double w = std::sqrt(kMK * kMK + kMP * kMP + 2.0 * kMP * e);
    const double kk = p * kMP / w, k2 = pcm_of(2.030309);
    const double s1 = sigtot(kn1.rows.back().data(), 2.030309) * k2 * k2 / (kk * kk);
    const double s0 = sigtot(kn0.rows.back().data(), 2.030309) * k2 * k2 / (kk * kk);
    const double sp = smooth(kpp, p), sn = neutron(sp, smooth(kpd, p));
    std::printf("| %.4f | %.3f | %.2f | %.2f | %.2f | %.2f | - | - |\n", w, p, s1, sp,
                0.5 * (s0 + s1), sn);
  }
  std::printf("\nanti-K N rows (K-p, K-n):\n");
  for (size_t j = 0; j < kb1.grid.size(); ++j) {
    const double w = kb1.grid[j];
    cd r0[8];
    // isospin-0 row at the same energy, linear between its grid points
    size_t m = 1;
    while (m + 1 < kb0.grid.size() && kb0.grid[m] < w - 1e-9) ++m;
    const double fr = std::clamp((w - kb0.grid[m - 1]) / (kb0.grid[m] - kb0.grid[m - 1]), 0.0, 1.0);
    for (int i = 0; i < 8; ++i) r0[i] = (1.0 - fr) * kb0.rows[m - 1][i] + fr * kb0.rows[m][i];
    const double s1 = sigtot(kb1.rows[j].data(), w), s0 = sigtot(r0, w);
    const double p = plab_of(w);
    const double sp = smooth(kmp, p), sn = neutron(sp, smooth(kmd, p));
    std::printf("| %.3f | %.3f | %.2f | %.2f | %.2f | %.2f | %.3f |\n", w, p, 0.5 * (s0 + s1), sp,
                s1, sn, kb1.scale[j]);
  }
  std::printf("\nanti-K N I = 0 rows:\n| sqrt(s) GeV | p_lab GeV/c | I=0 tables | I=0 data | "
              "scale I=0 | S-wave 1-eta before the limit | S-wave eta |\n"
              "|---|---|---|---|---|---|---|\n");
  double d1, e1, d2, e2;
  polar(kb0.first[0], d1, e1);
  polar(kb0.last[0], d2, e2);
  for (size_t j = 0; j < kb0.grid.size(); ++j) {
    const double w = kb0.grid[j];
    double d, eta;
    polar(kb0.rows[j][0], d, eta);
    std::printf("| %.2f | %.3f | %.2f | %.2f | %.3f | %.3f | %.3f |\n", w, plab_of(w),
                sigtot(kb0.rows[j].data(), w), kb0.target[j], kb0.scale[j],
                absorption(e1, e2, kb0.grid.front(), kb0.grid.back(), w, true, kb0.scale[j]),
                eta);
  }
  return 0;
}
