// Makes the nucleon-nucleon tables of the nucleon cascade: the elastic,
// one-pion and two-pion cross sections from the PDG compilation of pp and
// np cross sections, the Delta-mass range and phase-space maxima from the
// cascade's own kinematics, and the charge-pattern and backward-hemisphere
// tables through their reference values.  Every reference value is held
// exactly (a smooth correction through them); the residual of our own
// computation at each is written to the provenance note.
//
//   make_nn_tables <dir of rpp*.dat> <out .cpp> <out README .md>
#include <gsl/gsl_interp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kMp = 0.938272;         // GeV, for the beam kinematics of the data
constexpr double kMn = 939.0;            // MeV, the cascade's nucleon mass
constexpr double kThresholdPower = 2.16; // Delta-mass distribution in its first percent

struct Point {
  double t;   // kinetic energy of the beam nucleon, MeV
  double sig; // mb
  double err; // mb
};

std::vector<Point> read_pdg(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "make_nn_tables: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::vector<Point> pts;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream is(line);
    int n;
    double plab, pmin, pmax, sig, sp, sm, syp, sym;
    if (!(is >> n >> plab >> pmin >> pmax >> sig >> sp >> sm >> syp >> sym)) continue;
    if (plab > 5.0) continue;
    const double t = (std::sqrt(plab * plab + kMp * kMp) - kMp) * 1000.0;
    const double st = 0.5 * (sp + sm), sy = 0.005 * (syp + sym) * sig;
    double err = std::sqrt(st * st + sy * sy);
    if (err < 0.01 * sig) err = 0.01 * sig;
    pts.push_back({t, sig, err});
  }
  if (pts.empty()) {
    std::fprintf(stderr, "make_nn_tables: no data rows in %s\n", path.c_str());
    std::exit(1);
  }
  return pts;
}

// Weighted local-linear fit of ln sigma in ln T with a Gaussian kernel,
// whose width is the smallest (at least 0.06) at which the kernel holds the
// weight of five points.  The width is found by bisection, so it and the
// fit change continuously with T; the fit in ln sigma follows the power-law
// fall of the cross sections at low energy.
double smooth(const std::vector<Point>& d, double t) {
  const double x0 = std::log(std::max(t, 0.01));
  auto neff = [&](double width) {
    double n = 0;
    for (const Point& p : d) {
      const double x = std::log(p.t) - x0;
      const double k = std::exp(-0.5 * x * x / (width * width));
      if (k >= 1e-4) n += k;
    }
    return n;
  };
  double width = 0.06;
  if (neff(width) < 5.0) {
    double lo = width, hi = width;
    while (neff(hi) < 5.0) {
      lo = hi;
      hi *= 1.3;
      if (hi > 3.0) return NAN;
    }
    for (int it = 0; it < 60; ++it) {
      const double mid = 0.5 * (lo + hi);
      (neff(mid) < 5.0 ? lo : hi) = mid;
    }
    width = hi;
  }
  // Normal equations of the weighted quadratic a + b x + c x^2.
  double m[3][4] = {};
  for (const Point& p : d) {
    const double x = std::log(p.t) - x0;
    const double k = std::exp(-0.5 * x * x / (width * width));
    if (k < 1e-4) continue;
    const double r = p.err / p.sig; // error of ln sigma
    const double w = k / (r * r), y = std::log(p.sig);
    const double f[3] = {1.0, x, x * x};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] += w * f[i] * f[j];
      m[i][3] += w * f[i] * y;
    }
  }
  for (int c = 0; c < 3; ++c) { // Gauss-Jordan with partial pivoting
    int piv = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[piv][c])) piv = r;
    for (int j = 0; j < 4; ++j) std::swap(m[c][j], m[piv][j]);
    if (std::fabs(m[c][c]) < 1e-300) return NAN;
    for (int r = 0; r < 3; ++r) {
      if (r == c) continue;
      const double q = m[r][c] / m[c][c];
      for (int j = c; j < 4; ++j) m[r][j] -= q * m[c][j];
    }
  }
  return std::exp(m[0][3] / m[0][0]); // the fit at x0
}

// Monotone (Steffen) interpolation through knots, linear beyond them.
struct Mono {
  std::vector<double> x, y;
  gsl_interp* in = nullptr;
  gsl_interp_accel* acc = nullptr;
  Mono(std::vector<double> xs, std::vector<double> ys) : x(std::move(xs)), y(std::move(ys)) {
    in = gsl_interp_alloc(gsl_interp_steffen, x.size());
    gsl_interp_init(in, x.data(), y.data(), x.size());
    acc = gsl_interp_accel_alloc();
  }
  ~Mono() {
    gsl_interp_free(in);
    gsl_interp_accel_free(acc);
  }
  double operator()(double t) const {
    if (t <= x.front()) return y.front();
    if (t >= x.back()) return y.back();
    return gsl_interp_eval(in, x.data(), y.data(), t, acc);
  }
};

struct Given {
  double t, v;
};

struct Table {
  std::string name, comment;
  double t0;
  int n;
  std::vector<double> ours;  // our computation on the grid
  std::vector<double> raw;   // the same, NaN where there are no data
  std::vector<Given> given;  // reference values
  std::vector<double> value; // after the correction through them
  int digits;
  bool relative; // correction as a factor (cross sections falling steeply)
};

// Table = ours + a correction linear in T between the reference values
// (constant beyond the first and last), so every reference value holds.
void correct(Table& tb) {
  tb.value.resize(tb.n);
  auto ours_at = [&](double t) {
    const double f = (t - tb.t0) / 20.0;
    const int i = static_cast<int>(std::floor(f + 1e-9));
    if (i >= tb.n - 1) return tb.ours[tb.n - 1];
    const double u = f - i;
    return tb.ours[i] * (1 - u) + tb.ours[i + 1] * u;
  };
  std::vector<double> gt, gr;
  for (const Given& g : tb.given)
    gt.push_back(g.t), gr.push_back(tb.relative ? g.v / ours_at(g.t) : g.v - ours_at(g.t));
  for (int i = 0; i < tb.n; ++i) {
    const double t = tb.t0 + 20.0 * i;
    double c;
    if (t <= gt.front()) {
      c = gr.front();
    } else if (t >= gt.back()) {
      c = gr.back();
    } else {
      size_t k = 1;
      while (gt[k] < t) ++k;
      const double u = (t - gt[k - 1]) / (gt[k] - gt[k - 1]);
      c = gr[k - 1] * (1 - u) + gr[k] * u;
    }
    // All are cross sections, probabilities or weights: never negative.
    tb.value[i] = std::max(0.0, tb.relative ? tb.ours[i] * c : tb.ours[i] + c);
  }
  for (const Given& g : tb.given) {
    const int i = static_cast<int>(std::lround((g.t - tb.t0) / 20.0));
    tb.value[i] = g.v;
  }
}

void write_table(FILE* f, const Table& tb) {
  std::fprintf(f, "\n// %s\nconst float %s[%d] = {", tb.comment.c_str(), tb.name.c_str(), tb.n);
  for (int i = 0; i < tb.n; ++i) {
    if (i % 8 == 0) std::fprintf(f, "\n   ");
    std::fprintf(f, " %.*ff,", tb.digits, tb.value[i]);
  }
  std::fprintf(f, "};\n");
}

// N Delta phase-space weight at s (MeV^2) for the Delta mass AMD.
double weight_nd(double s, double amd) {
  const double w = std::sqrt(s);
  const double e = (amd * amd + s - kMn * kMn) * 0.5 / w;
  const double p2 = e * e - amd * amd;
  return p2 < 0 ? -1 : (w - e) * e * std::sqrt(p2) / w;
}

double weight_dd(double s, double a1, double a2) {
  const double w = std::sqrt(s);
  const double e = (a1 * a1 - a2 * a2 + s) * 0.5 / w;
  const double p2 = e * e - a1 * a1;
  return p2 < 0 ? -1 : (w - e) * e * std::sqrt(p2) / w;
}

// s of a moving nucleon of kinetic energy T on a free nucleon at rest.
double s_free(double t) { return 4 * kMn * kMn + 2 * kMn * t; }

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_nn_tables <data dir> <out.cpp> <out.md>\n");
    return 1;
  }
  const std::string dir = argv[1];
  const auto pp_tot = read_pdg(dir + "/rpp2022-pp_total.dat");
  const auto pp_el = read_pdg(dir + "/rpp2014-pp_elastic.dat");
  auto np_tot = read_pdg(dir + "/rpp2022-np_total.dat");
  const auto pn_tot = read_pdg(dir + "/rpp2022-pn_total.dat");
  np_tot.insert(np_tot.end(), pn_tot.begin(), pn_tot.end());
  // Below the pion threshold the pp total is all elastic.
  std::vector<Point> pp_elx = pp_el;
  for (const Point& p : pp_tot)
    if (p.t < 290.0) pp_elx.push_back(p);

  // Dmin: the inverse cumulative distribution of the Delta mass.
  const double dmin[101] = {
      1078.6, 1133, 1148, 1158, 1166, 1172, 1178, 1183, 1187, 1191, 1195, 1198, 1202, 1205, 1208,
      1211,   1213, 1216, 1219, 1221, 1224, 1226, 1229, 1231, 1234, 1236, 1239, 1242, 1245, 1248,
      1251,   1255, 1258, 1262, 1265, 1269, 1273, 1277, 1282, 1286, 1291, 1296, 1302, 1308, 1315,
      1323,   1331, 1341, 1351, 1363, 1376, 1391, 1408, 1427, 1449, 1475, 1505, 1538, 1568, 1594,
      1618,   1640, 1660, 1680, 1699, 1718, 1736, 1754, 1772, 1789, 1805, 1820, 1835, 1849, 1862,
      1875,   1887, 1899, 1911, 1923, 1935, 1947, 1960, 1973, 1986, 2000, 2014, 2029, 2044, 2059,
      2075,   2091, 2107, 2124, 2140, 2157, 2174, 2190, 2207, 2224, 2240};
  auto cdf = [&](double m) {
    if (m <= dmin[0]) return 0.0;
    if (m >= dmin[100]) return 1.0;
    int i = 0;
    while (dmin[i + 1] < m) ++i;
    const double u = (m - dmin[i]) / (dmin[i + 1] - dmin[i]);
    // The first percent spans 54 MeV above the N pi threshold, where the
    // Delta's p-wave width makes the distribution grow from zero: a power
    // (m - threshold)^2.16 (exponent from the given reach at 340 and
    // 400 MeV) instead of the linear step.
    if (i == 0) return 0.01 * std::pow(u, kThresholdPower);
    return (i + u) / 100.0;
  };

  // Ratio of the two-pion to the whole inelastic cross section, from the
  // reference values (zero at 920 MeV).
  const Mono r2pp({920, 1000, 1500, 2000, 3000, 3500},
                  {0, 4.0 / 2257, 265.0 / 2415, 623.0 / 2551, 1400.0 / 2819, 1798.0 / 2967});
  const Mono sp_np({360, 500, 600, 800, 920, 1000, 1500, 2000, 3000, 3500},
                   {18, 270, 910, 1393, 1372, 1352, 1212, 1065, 783, 653});
  const Mono dp_np({920, 1000, 1500, 2000, 3000, 3500}, {0, 170, 998, 1360, 1990, 2360});

  std::vector<Table> tabs;
  auto add = [&](std::string name, std::string comment, double t0, int n, std::vector<Given> given,
                 int digits, auto fn) {
    Table tb{name, comment, t0, n, {}, {}, given, {}, digits, name == "xepp" || name == "xepn"};
    for (int i = 0; i < n; ++i) tb.ours.push_back(fn(t0 + 20.0 * i));
    tb.raw = tb.ours;
    for (const Given& g : tb.given) {
      const int i = static_cast<int>(std::lround((g.t - t0) / 20.0));
      if (std::isnan(tb.ours[i])) tb.ours[i] = g.v;
    }
    correct(tb);
    tabs.push_back(tb);
  };
  const double nan = NAN;
  auto el_pp = [&](double t) { return 100.0 * smooth(pp_elx, t); };
  auto inel_pp = [&](double t) { return 100.0 * (smooth(pp_tot, t) - smooth(pp_el, t)); };
  add("xepp", "Elastic like-pair (pp, nn) cross section, 0.01 mb, T = 20 (i - 1) MeV", 0, 176,
      {{0, 67500},
       {20, 15500},
       {100, 2800},
       {200, 2260},
       {360, 2310},
       {500, 2485},
       {600, 2620},
       {800, 2725},
       {920, 2695},
       {1000, 2640},
       {1500, 2225},
       {2000, 1965},
       {3000, 1445},
       {3500, 1175}},
      1, [&](double t) { return t == 0 ? nan : el_pp(t); });
  add("xepn", "Elastic unlike-pair (np) cross section, 0.01 mb, T = 20 (i - 1) MeV", 0, 176,
      {{0, 196500},
       {20, 47500},
       {100, 7300},
       {200, 4080},
       {360, 3325},
       {500, 3275},
       {600, 2875},
       {800, 2570},
       {920, 2575},
       {1000, 2470},
       {1500, 2020},
       {2000, 1875},
       {3000, 1440},
       {3500, 1200}},
      1, [&](double t) {
        double inel = t < 360 ? 0.0 : sp_np(t) + (t < 920 ? 0.0 : dp_np(t));
        return t == 0 ? nan : 100.0 * smooth(np_tot, t) - inel;
      });
  add("xspp", "One-pion like-pair cross section, 0.01 mb, T = 360 + 20 (i - 1) MeV", 360, 158,
      {{360, 13},
       {500, 300},
       {600, 860},
       {800, 2050},
       {920, 2228},
       {1000, 2253},
       {1500, 2150},
       {2000, 1928},
       {3000, 1419},
       {3500, 1169}},
      1, [&](double t) {
        // Near threshold the difference of the two fits is noise: below
        // 600 MeV the table follows the given values.
        static const Mono near({360, 500, 600, 800}, {13, 300, 860, 2050});
        const double fit = std::max(0.0, inel_pp(t) * (1 - r2pp(t)));
        if (t <= 600) return near(t);
        if (t < 800) return near(t) + (fit - near(t)) * (t - 600) / 200;
        return fit;
      });
  add("xspn", "One-pion unlike-pair cross section, 0.01 mb, T = 360 + 20 (i - 1) MeV", 360, 158,
      {{360, 18},
       {500, 270},
       {600, 910},
       {800, 1393},
       {920, 1372},
       {1000, 1352},
       {1500, 1212},
       {2000, 1065},
       {3000, 783},
       {3500, 653}},
      1, [&](double t) { return sp_np(t); });
  add("xdpp", "Two-pion like-pair cross section, 0.01 mb, T = 920 + 20 (i - 1) MeV", 920, 130,
      {{920, 0}, {1000, 4}, {1500, 265}, {2000, 623}, {3000, 1400}, {3500, 1798}}, 1,
      [&](double t) { return std::max(0.0, inel_pp(t) * r2pp(t)); });
  add("xdpn", "Two-pion unlike-pair cross section, 0.01 mb, T = 920 + 20 (i - 1) MeV", 920, 130,
      {{920, 0}, {1000, 170}, {1500, 998}, {2000, 1360}, {3000, 1990}, {3500, 2360}}, 1,
      [&](double t) { return dp_np(t); });

  // Largest reachable cumulative Delta-mass probability: the mass reach of
  // an N Delta pair on a free nucleon.
  add("frinn", "Largest reachable cumulative Delta-mass probability x 1e4, t = 300 + 20 (i - 1)",
      300, 161,
      {{300, 2},
       {340, 16},
       {400, 86},
       {500, 551},
       {600, 1832},
       {800, 4246},
       {1000, 5076},
       {1500, 5848},
       {2000, 6737},
       {3000, 9088},
       {3500, 10000}},
      1, [&](double t) { return 1e4 * cdf(std::sqrt(s_free(t)) - kMn); });
  // Phase-space maxima on a free nucleon (the largest s at a given T; the
  // struck nucleon's effective mass is below 939 MeV in the cascade), with
  // a margin of 0.1 %.
  auto max_nd = [&](double t) {
    const double s = s_free(t);
    double m = 0;
    for (double a = dmin[0]; a <= std::sqrt(s) - kMn; a += 0.05) m = std::max(m, weight_nd(s, a));
    return 1.001 * m / 100.0;
  };
  add("fmxsm", "Largest N Delta phase-space weight / 100, t = 300 + 20 (i - 1)", 300, 161,
      {{300, 341}, {400, 1168}, {500, 1651}, {800, 2733}, {1000, 3345}, {2000, 6036}, {3500, 9749}},
      1, max_nd);
  auto max_dd = [&](double t) {
    const double s = s_free(t);
    double m = 0;
    for (double a1 = dmin[0]; a1 <= dmin[0] + 40; a1 += 1)
      for (double a2 = dmin[0]; a2 <= dmin[0] + 40; a2 += 1) m = std::max(m, weight_dd(s, a1, a2));
    return 1.001 * m / 100.0;
  };
  add("fmxdn", "Largest Delta Delta phase-space weight / 100, T = 920 + 20 (i - 1)", 920, 130,
      {{920, 2221}, {1000, 2519}, {1500, 4096}, {2000, 5475}, {3000, 8041}, {3500, 9281}}, 1,
      max_dd);
  const Mono fs({0, 960, 1120, 1140, 1200, 1300, 1500, 2000, 2500, 3000, 3500},
                {5050, 5050, 5030, 5030, 5061, 5323, 5531, 5919, 6199, 6416, 6525});
  add("fsln", "First charge pattern of an unlike-pair Delta Delta state x 1e4, T = 20 (i - 1)", 0,
      176,
      {{0, 5050},
       {960, 5050},
       {1120, 5030},
       {1140, 5030},
       {1200, 5061},
       {1300, 5323},
       {1500, 5531},
       {2000, 5919},
       {2500, 6199},
       {3000, 6416},
       {3500, 6525}},
      1, [&](double t) { return fs(t); });
  std::vector<double> dx, dy;
  const double dv[30] = {0.477,  0.461,  0.4405, 0.413,   0.376,   0.33,   0.28,   0.2315,
                         0.1915, 0.16,   0.136,  0.118,   0.105,   0.0955, 0.091,  0.0875,
                         0.085,  0.0815, 0.0798, 0.0775,  0.0753,  0.0745, 0.0723, 0.07,
                         0.0699, 0.0675, 0.0655, 0.06498, 0.06488, 0.0648};
  std::vector<Given> dg;
  for (int k = 0; k < 30; ++k) {
    const double t = k < 29 ? 660.0 + 100.0 * k : 3500.0;
    dx.push_back(t), dy.push_back(dv[k]), dg.push_back({t, dv[k]});
  }
  const Mono dch(dx, dy);
  add("dchn",
      "Backward-hemisphere probability of unlike-pair elastic scattering, T = 660 + 20 (i - 1)",
      660, 143, dg, 6, [&](double t) { return dch(t); });

  FILE* f = std::fopen(argv[2], "w");
  if (!f) {
    std::fprintf(stderr, "make_nn_tables: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(f, "// Nucleon-nucleon tables of the nucleon cascade, written by\n"
                  "// tools/make_nn_tables from the PDG pp and np cross sections (see\n"
                  "// data/README-nn.md).  Do not edit by hand.\n"
                  "#include \"nucleus/nncoll.h\"\n\n// clang-format off\n");
  std::fprintf(
      f, "\n// Delta mass (MeV) at cumulative probability (i - 1)/100.\nconst float dmin[101] = {");
  for (int i = 0; i < 101; ++i) {
    if (i % 10 == 0) std::fprintf(f, "\n   ");
    std::fprintf(f, " %.1ff,", dmin[i]);
  }
  std::fprintf(f, "};\n");
  for (const Table& tb : tabs) write_table(f, tb);
  std::fprintf(f, "// clang-format on\n");
  std::fclose(f);

  FILE* m = std::fopen(argv[3], "w");
  if (!m) {
    std::fprintf(stderr, "make_nn_tables: cannot write %s\n", argv[3]);
    return 1;
  }
  std::fprintf(m, "%s", R"(# Nucleon-nucleon tables of the nucleon cascade

Made by `tools/make_nn_tables` (`make_nn_tables <dir> nucleus/nrtables.cpp data/README-nn.md`),
which writes the generated source `nucleus/nrtables.cpp` and this note.

## Sources

PDG compilation of hadronic cross sections (COMPAS group), files
`rpp2022-pp_total.dat`, `rpp2014-pp_elastic.dat`, `rpp2022-np_total.dat` (neutron beam)
and `rpp2022-pn_total.dat` (from deuterium), rows with p_lab up to 5 GeV/c. The beam
kinetic energy is T = sqrt(p_lab^2 + m_p^2) - m_p.

## Method

- Data are smoothed by a weighted local quadratic fit of ln sigma in ln T with a Gaussian
  kernel: the width is the smallest (at least 0.06 in ln T) at which the kernel holds the
  weight of five points, found by bisection so that it, and the fit, change continuously
  with T; weights are 1/err^2 with err the statistical and systematic errors added in
  quadrature (at least 1 % of the value). The fit in ln sigma follows the power-law fall of
  the elastic cross sections below 300 MeV, the quadratic term their bend near 120 MeV.
- `xepp`: fit to the pp elastic data together with the pp total below 290 MeV (no
  inelastic channel there). No data exist at T = 0 (the Coulomb region): the given
  value is used.
- `xspp`, `xdpp`: pp inelastic = fitted pp total minus fitted pp elastic, split into one
  and two pions by the two-pion share of the given values (monotone interpolation).
  Below 600 MeV the difference of the two fits is dominated by their noise (a few mb
  against a rise from 0.1 to 9 mb), so `xspp` there is the monotone interpolation
  through the given values at 360, 500, 600 and 800 MeV (residuals 0 at 360, 500 and 600),
  blended linearly into the fit between 600 and 800 MeV.
- `xspn`, `xdpn`: the compilation has no np channel cross sections; these are the
  monotone (Steffen) interpolation through the given values.
- `xepn`: fitted np total minus `xspn` and `xdpn` (the compilation has no np elastic file).
  At T = 0 the local fit in ln T cannot follow the steep rise below 0.1 MeV: the given
  zero-energy value is used.
- `dmin`: the given inverse cumulative Delta-mass distribution, all 101 values.
- `frinn`: the cumulative Delta-mass probability at the largest Delta mass an N Delta pair
  can reach on a free nucleon, sqrt(4 m^2 + 2 m t) - m with m = 939 MeV. Above the first
  percent it is the inverse of `dmin`, linear between its points. The first percent spans
  1078.6-1133 MeV above the N pi threshold, where the distribution grows from zero (the
  Delta's p-wave width); there it is 0.01 u^2.16 with u the fraction of the first step
  (the exponent from the given reach at 340 and 400 MeV; the threshold law of a p-wave
  width alone would give 2.5).
- `fmxsm`, `fmxdn`: the true maxima over the Delta masses (scan of 0.05 MeV, and
  1 MeV for the pair) of the N Delta and Delta Delta phase-space weights of the
  sampler on a free nucleon, times 1.001. In the cascade the struck nucleon has
  the effective mass sqrt(931^2 - pF^2) < 939 MeV, so s at a given T is smaller and the
  weights stay below these maxima (checked by a test on a fine grid of T and masses).
- `fsln`, `dchn`: monotone interpolation through the given values (no published data in
  this compilation separate these).
- Correction (every table): our computation is corrected by a term linear in T between
  the given values (constant beyond the first and last), so every given value holds
  to its digits (values below zero after the correction are set to zero). For `xepp` and
  `xepn`, which fall by a factor 5 between 20 and 100 MeV, the term is a factor (given /
  ours, linear in T between the given values), so that a correction at 20 MeV does not
  move the cross section at 40-80 MeV by the same number of mb. The residual column below
  is (given - ours) before the correction.

## Causes of the larger residuals

- `xepp` at 20 MeV (+6 %): the given 155 mb is the measured pp point at T = 19.0 MeV
  (p_lab = 0.19 GeV/c, 155 +- 2 mb); the data fall as T^-1.15 there (314 mb at 10.4 MeV,
  92 mb at 30.2 MeV), which gives 147 mb at 20 MeV, and our fit gives 146 mb. The given
  value is the measurement taken one MeV higher. (The earlier smoothing, linear in sigma
  over a kernel widened across 10-100 MeV, gave 102 mb here: +52 %.) Coulomb-nuclear
  interference plays no part: the pp totals of the compilation at these energies are
  nuclear cross sections.
- `xepp` at 800-1000 MeV (+13, +8, +7 %) and `xspp` at 800 and 1500 MeV (-10 %, -9 %): the
  PDG pp elastic points give 24.2 +- 0.4 mb at 800 MeV, 24.4 +- 0.4 at 920, 24.9 +- 0.4
  at 1000 and 20.0 +- 0.7 at 1500 (averages of the points within 5 % in p_lab), against the
  given 27.25, 26.95, 26.4 and 22.25 mb. The given elastic, one-pion and two-pion values
  together are the measured pp total to within 3 % (47.75 against 46.5 mb at 800 MeV,
  46.4 against 46.8 mb at 1500 MeV): the given tables split the measured total with
  2.3-3.1 mb more elastic and 2.0-2.4 mb less one-pion production than the PDG elastic data
  say. Our tables hold the given values; between them the correction is the linear term.
- `frinn` at 300 and 340 MeV (given 2 and 16): the given values follow the threshold growth
  of the Delta-mass distribution inside the first percent (see `frinn` above); with the
  linear step there our values were 8.9 and 42.9, now 0.5 and 16.1.
- `xepn` at 3240-3300 MeV: the earlier smoothing widened its kernel in steps of 1.3, and
  the width switched at 3250 MeV, where the np data thin out below the 5 GeV/c cut; the
  fit jumped by 1 mb (a saw-tooth of 0.8 %). The width is now continuous in T.

Checked by `NnTables.LikePairElasticBelowPionThresholdFollowsPpData`,
`NnTables.SmoothInEnergyAboveOneGeV` and `NnTables.DeltaMassReachRisesSmoothlyNearThreshold`
(tests/nucleus/test_nucleon_kaon_tables.cpp); the given values by `NnTables.GivenValues`.

## Residual at every given value

| table | T (MeV) | given | ours | given - ours |
|---|---|---|---|---|
)");
  for (const Table& tb : tabs) {
    for (const Given& g : tb.given) {
      const int i = static_cast<int>(std::lround((g.t - tb.t0) / 20.0));
      const double o = tb.raw[i];
      if (std::isnan(o)) {
        std::fprintf(m, "| `%s` | %.0f | %g | (no data) | - |\n", tb.name.c_str(), g.t, g.v);
      } else {
        std::fprintf(m, "| `%s` | %.0f | %g | %.*f | %+.*f |\n", tb.name.c_str(), g.t, g.v,
                     tb.digits, o, tb.digits, g.v - o);
      }
    }
  }
  std::fclose(m);
  return 0;
}
