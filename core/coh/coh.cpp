// Coherent pion production: tabulated totals, Rein-Sehgal and Kartavtsev
// differential cross sections, rejection bounds and the event generator.
#include "core/coh/coh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <limits>

#include "core/base/mass.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "deps/cern/fortran.h"

namespace {

// ---- Tabulated totals ------------------------------------------------------

// Linear interpolation of one 371-node table at E (GeV); constant above
// 1000 GeV, 0 for negative or NaN energies.
float coh_interp(const float* tab, float e) {
  if (!(e >= 0.0f)) return 0.0f;
  int lo, hi;
  float elo, ehi;
  if (e < 1.0f) {
    int i = static_cast<int>(e / 0.01f);
    if (i > 99) i = 99;
    lo = i + 1, hi = i + 2;
    elo = 0.01f * i, ehi = 0.01f * (i + 1);
  } else if (e < 10.0f) {
    int i = static_cast<int>((e - 1.0f) / 0.1f);
    if (i > 89) i = 89;
    lo = 101 + i, hi = 102 + i;
    elo = 1.0f + 0.1f * i, ehi = 1.0f + 0.1f * (i + 1);
  } else if (e < 100.0f) {
    int i = static_cast<int>(e - 10.0f);
    if (i > 89) i = 89;
    lo = 191 + i, hi = 192 + i;
    elo = 10.0f + i, ehi = 11.0f + i;
  } else if (e < 1000.0f) {
    int i = static_cast<int>((e - 100.0f) / 10.0f);
    if (i > 89) i = 89;
    lo = 281 + i, hi = 282 + i;
    elo = 100.0f + 10.0f * i, ehi = 110.0f + 10.0f * i;
  } else {
    lo = hi = kCohTableSize;
    elo = 1000.0f, ehi = 1001.0f;
  }
  const float slo = tab[lo - 1], shi = tab[hi - 1];
  const float slope = (shi - slo) / (ehi - elo);
  return (e - elo) * slope + slo;
}

// Table of one call: ICC 1 the charged-current table of the flavour, else
// the neutral-current table; nullptr for an unknown flavour.
const float* coh_select(int model, int ipar, int icc) {
  if (icc != 1) return coh_table(model, 3);
  switch (std::abs(ipar)) {
  case 12:
    return coh_table(model, 0);
  case 14:
    return coh_table(model, 1);
  case 16:
    return coh_table(model, 2);
  default:
    return nullptr;
  }
}

// (RATIO)^(1/3) as the tables scale: RATIO single, power in double.
float cube_root_factor(float ratio) {
  return static_cast<float>(std::pow(static_cast<double>(ratio), static_cast<double>(1.0f / 3.0f)));
}

// ---- Rein-Sehgal pion-nucleon inputs ---------------------------------------

constexpr float kSinX[11] = {0.0f,  0.72f, 1.08f, 1.48f, 2.15f, 3.58f,
                             4.62f, 5.3f,  6.43f, 7.1f,  17.8f};
constexpr float kSinY[11] = {0.0f,  3.52f, 8.0f, 2.35f, 1.12f, 3.58f,
                             2.87f, 3.62f, 3.2f, 3.35f, 3.1f};
constexpr float kStoX[10] = {0.0f, 0.9f, 2.05f, 2.42f, 2.85f, 3.5f, 4.22f, 5.3f, 6.98f, 17.7f};
constexpr float kStoY[10] = {0.0f, 7.72f, 1.85f, 2.1f, 1.95f, 2.7f, 2.2f, 2.55f, 2.15f, 1.85f};

// Where the pion-nucleon inputs change their form, as decimals: the scales
// of the x tables (x = scale T), the kinetic energies (GeV) from which the
// high-energy forms hold, and the pieces of negetr's real part.  The inputs
// compare in single precision (the nearest floats), the scan of the bound
// cuts its y range at these values.
constexpr double kSinScale = 3.56, kSinHigh = 4.99;
constexpr double kStoScale = 3.5400002, kStoHigh = 4.9;
constexpr double kReT[4] = {0.13, 0.28, 0.8, 2.4};
constexpr double kReHigh = 5.0;

// Piecewise-linear curve of N points at X (the segment is the first one whose
// upper end lies above X; the last segment beyond the table).
float curve(const float* xs, const float* ys, int n, float x) {
  int k = n - 2; // 0-based lower point of the segment
  for (int i = 0; i < n - 1; ++i) {
    if (x < xs[i + 1]) {
      k = i;
      break;
    }
  }
  return ys[k + 1] + (x - xs[k + 1]) * (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]);
}

// ---- Rejection-bound tables (mass number 16) --------------------------------

constexpr float kBoundRein[109] = {
    91.041f,       295.33f,       502.38f,       1112.9f,       1977.9f,        3152.9f,
    5131.0f,       7792.5f,       10388.0f,      13143.0f,      16261.0f,       20892.0f,
    26309.0f,      32594.0f,      39814.0f,      47954.0f,      57206.0f,       67541.0f,
    78972.0f,      91552.0f,      105500.0f,     120940.0f,     137710.0f,      155760.0f,
    175600.0f,     196650.0f,     219770.0f,     244420.0f,     270510.0f,      299160.0f,
    329410.0f,     361230.0f,     394460.0f,     431330.0f,     469160.0f,      509810.0f,
    551880.0f,     597360.0f,     644820.0f,     694680.0f,     742720.0f,      799840.0f,
    857100.0f,     918880.0f,     981360.0f,     1045000.0f,    1114000.0f,     1184400.0f,
    1257300.0f,    1330700.0f,    1422600.0f,    1503300.0f,    1582200.0f,     1674500.0f,
    1768300.0f,    1869700.0f,    1974000.0f,    2071000.0f,    2167600.0f,     2270800.0f,
    2416900.0f,    2530000.0f,    2645700.0f,    2777800.0f,    2902300.0f,     3057400.0f,
    3182200.0f,    3321000.0f,    3484200.0f,    3606100.0f,    3786000.0f,     3924100.0f,
    4097800.0f,    4252600.0f,    4415000.0f,    4585500.0f,    4808600.0f,     4954100.0f,
    5174500.0f,    5310000.0f,    5522100.0f,    5746200.0f,    5988100.0f,     6149400.0f,
    6416100.0f,    6648900.0f,    6862800.0f,    7089300.0f,    7391600.0f,     7672700.0f,
    7861000.0f,    8192800.0f,    8335200.0f,    8753700.0f,    8987800.0f,     9341800.0f,
    9559000.0f,    9735600.0f,    10161000.0f,   10457000.0f,   90738000.0f,    331520000.0f,
    886280000.0f,  3236400000.0f, 5587200000.0f, 8962400000.0f, 13347000000.0f, 18967000000.0f,
    25976000000.0f};

constexpr float kBoundKartCC[109] = {
    292830.0f, 342250.0f, 371500.0f, 384200.0f, 391030.0f, 395220.0f, 398500.0f, 400660.0f,
    402310.0f, 403560.0f, 405110.0f, 405720.0f, 406570.0f, 407170.0f, 408190.0f, 407880.0f,
    408340.0f, 409080.0f, 409470.0f, 409680.0f, 409860.0f, 410040.0f, 410350.0f, 410980.0f,
    410940.0f, 411060.0f, 411180.0f, 410790.0f, 411210.0f, 411460.0f,
    // 31 to 109: one value
    414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f,
    414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f,
    414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f,
    414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f,
    414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f,
    414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f,
    414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f,
    414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f,
    414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f,
    414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f, 414370.0f};

constexpr float kBoundKartNC[109] = {
    304700.0f, 334990.0f, 352950.0f, 360610.0f, 364850.0f, 367540.0f, 369400.0f, 370770.0f,
    371810.0f, 372630.0f, 373300.0f, 373850.0f, 374310.0f, 374700.0f, 375040.0f, 375340.0f,
    375600.0f, 375830.0f, 376030.0f, 376220.0f, 376380.0f, 376530.0f, 376670.0f, 376800.0f,
    376910.0f, 377020.0f, 377120.0f, 377210.0f, 377290.0f, 377370.0f, 377440.0f, 377510.0f,
    377580.0f, 377640.0f, 377700.0f, 377750.0f, 377800.0f, 377850.0f, 377900.0f, 377940.0f,
    377980.0f, 378020.0f, 378060.0f, 378090.0f, 378130.0f, 378160.0f, 378190.0f, 378220.0f,
    378250.0f, 378280.0f, 378300.0f, 378330.0f, 378360.0f, 378380.0f, 378400.0f, 378420.0f,
    378440.0f, 378460.0f, 378480.0f, 378500.0f, 378520.0f, 378540.0f, 378560.0f, 378570.0f,
    378590.0f, 378600.0f, 378620.0f, 378640.0f, 378650.0f, 378660.0f, 378680.0f, 378690.0f,
    378700.0f, 378720.0f, 378730.0f, 378740.0f, 378750.0f, 378760.0f, 378770.0f, 378780.0f,
    378790.0f, 378800.0f, 378810.0f, 378820.0f, 378830.0f, 378840.0f, 378850.0f, 378860.0f,
    378870.0f, 378880.0f, 378880.0f, 378890.0f, 378900.0f, 378910.0f, 378920.0f, 378920.0f,
    378930.0f, 378940.0f, 378940.0f, 378950.0f, 379180.0f, 379350.0f, 379430.0f, 379470.0f,
    379500.0f, 379520.0f, 379530.0f, 379540.0f, 379550.0f};

// 0-based entry of the bound tables at E; prints the two range lines at or
// above 1000 GeV.
int bound_index(float e) {
  int ie = static_cast<int>(e) + 1;
  if (ie > 100) ie = static_cast<int>(e / 100.0f) + 100;
  if (ie > 109) {
    fort_print({"E is OUT OF RANGE...(E=", e, ")"});
    fort_print({"(Approx by E=1000.)"});
    ie = 109;
  }
  if (ie < 1) ie = 1;
  return ie - 1;
}

// Mass-number factor of the bounds, (A/16)^(1/3).
float bound_factor() { return cube_root_factor(static_cast<float>(vesktarget.numatom) * 0.0625f); }

// ---- Kartavtsev pion-nucleus elastic table ----------------------------------

struct DsdtBin {
  int n;
  double t[17];
  double s[17];
};

constexpr DsdtBin kDsdt[7] = {
    {17,
     {0.00163, 0.00196, 0.00231, 0.00268, 0.00309, 0.00353, 0.00474, 0.00612, 0.00937, 0.01329,
      0.01783, 0.02303, 0.02868, 0.03482, 0.04139, 0.04834, 0.05561},
     {27.2957, 23.90174, 22.39331, 21.54996, 20.03468, 17.72404, 16.3116, 13.76784, 9.49624,
      6.14342, 4.1139, 1.98838, 0.85021, 0.41619, 0.22352, 0.13507, 0.10285}},
    {13,
     {0.00191, 0.00231, 0.00299, 0.0043, 0.00765, 0.01198, 0.01712, 0.02308, 0.02982, 0.03728,
      0.04539, 0.05409, 0.05863},
     {24.49353, 22.17234, 21.07607, 18.81149, 13.60809, 8.74438, 5.04899, 2.58883, 1.17861, 0.42718,
      0.13176, 0.06073, 0.03603}},
    {13,
     {0.00245, 0.00297, 0.00383, 0.00553, 0.00752, 0.00981, 0.01523, 0.02181, 0.0294, 0.03767,
      0.04716, 0.05223, 0.05751},
     {18.64452, 18.34198, 16.01847, 14.60259, 12.65423, 9.76598, 5.96205, 3.0375, 1.24243, 0.35216,
      0.0597, 0.01856, 0.00456}},
    {11,
     {0.00344, 0.0041, 0.00641, 0.01137, 0.01768, 0.02531, 0.03412, 0.04452, 0.05561, 0.06152,
      0.06766},
     {16.02447, 14.70218, 12.43091, 7.8814, 4.51113, 2.06542, 0.73964, 0.14653, 0.01884, 0.01779,
      0.01047}},
    {11,
     {0.00361, 0.00436, 0.00518, 0.00804, 0.01419, 0.02199, 0.03133, 0.04224, 0.0542, 0.0608,
      0.06772},
     {12.91985, 11.87663, 11.4582, 9.25426, 5.43677, 2.69116, 0.99736, 0.33532, 0.05417, 0.03067,
      0.02207}},
    {11,
     {0.00432, 0.00522, 0.00671, 0.00963, 0.01694, 0.02625, 0.03747, 0.05043, 0.05723, 0.06474,
      0.07264},
     {12.58448, 10.73162, 10.86173, 7.32227, 4.43095, 2.01188, 0.73006, 0.19757, 0.10144, 0.04144,
      0.02602}},
    {10,
     {0.00533, 0.00693, 0.00988, 0.0142, 0.01803, 0.02823, 0.04049, 0.05483, 0.07268, 0.08151},
     {8.37126, 7.65743, 6.07835, 4.78049, 3.37879, 1.49471, 0.52131, 0.12113, 0.03483, 0.02834}},
};

// Nucleus mass of the Kartavtsev kinematics, 8 (m_p + m_n).
float kart_ma() {
  float mp, mn;
  mcmassgv(2212, mp);
  mcmassgv(2112, mn);
  return 8.0f * (mp + mn);
}

// Mass of the configured nucleus from its composition.
float kart_mt() {
  float mp, mn;
  mcmassgv(2212, mp);
  mcmassgv(2112, mn);
  return static_cast<float>(vesktarget.numbndp) * mp + static_cast<float>(vesktarget.numbndn) * mn;
}

float lepton_mass() {
  float m;
  mcmassgv(nework.ipne[2], m);
  return m;
}

bool kart_cc() { return nework.modene != 36; }

// ---- Generator helpers --------------------------------------------------------

// Momentum P at polar cosine C and azimuth ALPHA about K (|K| = E).
void along_neutrino(const float k[3], float e, float p, float c, float alpha, float out[3]) {
  const float s = std::sqrt(std::fabs(1.0f - c * c));
  const float ca = static_cast<float>(std::cos(static_cast<double>(alpha)));
  const float sa = static_cast<float>(std::sin(static_cast<double>(alpha)));
  const float kt = std::sqrt(k[0] * k[0] + k[1] * k[1]);
  if (kt != 0.0f) {
    out[0] = p * (k[0] * c / e + (k[0] * k[2] * ca / e - k[1] * sa) * s / kt);
    out[1] = p * (k[1] * c / e + (k[1] * k[2] * ca / e + k[0] * sa) * s / kt);
    out[2] = p * (k[2] * c / e - s * kt * ca / e);
  } else {
    out[0] = p * (s * sa);
    out[1] = p * (s * ca);
    out[2] = p * (c * k[2] / e);
  }
}

// Momentum P along K (|K| = E) at polar cosine C, sine S and azimuth
// ALPHA, in double precision.
void along_neutrino_d(const float k[3], double e, double p, double c, double s, double alpha,
                      float out[3]) {
  const double ca = std::cos(alpha), sa = std::sin(alpha);
  const double k0 = k[0], k1 = k[1], k2 = k[2];
  const double kt = std::sqrt(k0 * k0 + k1 * k1);
  if (kt != 0.0) {
    out[0] = static_cast<float>(p * (k0 * c / e + (k0 * k2 * ca / e - k1 * sa) * s / kt));
    out[1] = static_cast<float>(p * (k1 * c / e + (k1 * k2 * ca / e + k0 * sa) * s / kt));
    out[2] = static_cast<float>(p * (k2 * c / e - s * kt * ca / e));
  } else {
    out[0] = static_cast<float>(p * (s * sa));
    out[1] = static_cast<float>(p * (s * ca));
    out[2] = static_cast<float>(p * (c * k2 / e));
  }
}

// Momentum P at 1 - cos = U about q and azimuth BETA about q, for q given
// by its parts along K (QL) and across it (QT, the transverse part at
// azimuth PSI + pi about K, opposite the lepton's); |K| = E.  In double
// precision: far forward 1 - cos is below what a float cosine resolves.
void along_q(const float k[3], double e, double ql, double qt, double u, double beta, float psi,
             double p, float out[3]) {
  const double qh = std::sqrt(ql * ql + qt * qt);
  const double cq = qh > 0.0 ? ql / qh : 1.0, sq = qh > 0.0 ? qt / qh : 0.0;
  const double sp = std::sqrt(u * (2.0 - u));
  const double cb = std::cos(beta), sb = std::sin(beta);
  // The direction in the frame of the neutrino (3) and q's transverse part (1).
  const double p1 = sq * (1.0 - u) + cq * sp * cb;
  const double p2 = sp * sb;
  const double one_minus_z = (qh > 0.0 ? qt * qt / (qh * (qh + ql)) : 0.0) + cq * u + sq * sp * cb;
  const double z = 1.0 - std::min(2.0, std::max(0.0, one_minus_z));
  const double st = std::sqrt(p1 * p1 + p2 * p2);
  const double alpha = static_cast<double>(psi) + 3.14159265358979323846 + std::atan2(p2, p1);
  along_neutrino_d(k, e, p, z, st, alpha, out);
}

// Lepton and pion momenta of an event above kReinScanAbove: lepton at the
// cosine the generator takes below (1 - cos from Q^2) and azimuth PSI; pion
// at 1 - cos = U about q and azimuth BETA about it, q's transverse part
// opposite the lepton's.
// In double precision: at these energies 1 - cos of either is ~1e-7, below
// what a float cosine resolves.
void rein_momenta_about_q(const float k[3], float e, float x, float y, double u, double beta,
                          float psi, float pimass, float mlep, float am, bool cc, float plep[3],
                          float ppi[3]) {
  const double ed = e, yd = y, xd = x, ml = mlep, mp = pimass;
  const double e2 = (1.0 - yd) * ed;
  const double p3 = std::sqrt(std::fabs(e2 * e2 - ml * ml));
  const double q2 = 2.0 * am * ed * yd * xd;
  double omw = cc ? (ml * ml + q2) / (2.0 * ed * e2) : am * xd * yd / e2;
  omw = std::min(2.0, std::max(0.0, omw));
  along_neutrino_d(k, ed, p3, 1.0 - omw, std::sqrt(omw * (2.0 - omw)), psi, plep);

  // q in units of E: along the neutrino y (1 + ax), across sqrt(2 ax y (1 - (1 + ax/2) y)).
  const double ax = am * xd / ed;
  const double ql = yd * (1.0 + ax);
  const double qt = std::sqrt(std::fabs(2.0 * ax * yd * (1.0 - (1.0 + 0.5 * ax) * yd)));
  const double epi = ed * yd;
  along_q(k, ed, ql, qt, u, beta, psi, std::sqrt(std::fabs(epi * epi - mp * mp)), ppi);
}

// A polar cosine kept inside [-1, 1] (NaN goes to -1): rounding near the
// forward direction can put the lepton's cosine just past 1, which the
// plain formula would turn into a NaN momentum.
float clamp_cosine(float c) {
  if (c > 1.0f) return 1.0f;
  if (!(c >= -1.0f)) return -1.0f;
  return c;
}

long g_num = 0;                  // Kartavtsev tries since the last cross-section test
long g_num1 = 0;                 // Kartavtsev candidates reaching the |t| test
long g_try_limit = kCohMaxTries; // tries before necohvct gives up

} // namespace

// ---- Total cross sections ---------------------------------------------------------

float coh_table_energy(int k) {
  if (k <= 101) return 0.01f * static_cast<float>(k - 1);
  if (k <= 191) return 1.0f + 0.1f * static_cast<float>(k - 101);
  if (k <= 281) return 10.0f + static_cast<float>(k - 191);
  return 100.0f + 10.0f * static_cast<float>(k - 281);
}

float cohcrsnerein(float e, int ipar, int icc) {
  const float* tab = coh_select(0, ipar, icc);
  if (tab == nullptr) return 0.0f;
  const float sig = coh_interp(tab, e);
  return sig * cube_root_factor(static_cast<float>(vesktarget.numatom) * 0.0625f);
}

float cohcrsnekart(float e, int ipar, int icc) {
  const float* tab = coh_select(1, ipar, icc);
  if (tab == nullptr) return 0.0f;
  // Nothing below the energy from which the generator's region holds
  // events (the table's first non-zero node can lie above it, and is
  // interpolated towards the node below).
  const bool cc = icc == 1;
  float pimass, mlep = 0.0f;
  mcmassgv(cc ? 211 : 111, pimass);
  if (cc) mcmassgv(std::abs(ipar) - 1, mlep);
  if (!(e >= cohkart_threshold(pimass, mlep, cc))) return 0.0f;
  const float sig = coh_interp(tab, e);
  return sig * cube_root_factor(static_cast<float>(vesktarget.numatom) / 12.0f);
}

float cohcrsne(float e, int ipar, int icc) {
  if (veskcoh.necohepi == 0) return cohcrsnerein(e, ipar, icc);
  return cohcrsnekart(e, ipar, icc);
}

// ---- Rein-Sehgal ----------------------------------------------------------------------

void necrosin(float t, float& sig) {
  if (t >= static_cast<float>(kSinHigh)) {
    sig = 2.0f + 0.2f * std::sqrt(5.0f / t);
    return;
  }
  const float y = curve(kSinX, kSinY, 11, static_cast<float>(kSinScale) * t);
  sig = y * 7.1258907f * 0.001f * 100.0f;
}

void necrosto(float t, float& sig) {
  if (t > static_cast<float>(kStoHigh)) {
    sig = 2.4f + 1.2f / std::sqrt(t);
    return;
  }
  const float y = curve(kStoX, kStoY, 10, static_cast<float>(kStoScale) * t);
  sig = y * 14.184397f * 0.001f * 100.0f;
}

void negetr(float t, float epi, float sigtot, float& r) {
  float m0, am;
  mcmassgv(111, m0);
  mcmassgv(2112, am);
  float fre;
  if (t < 0.0f) {
    fre = 0.0f;
  } else if (t < static_cast<float>(kReT[0])) {
    fre = 8.461539f * t + 0.0365f;
  } else if (t < static_cast<float>(kReT[1])) {
    fre = -16.0f * (t - static_cast<float>(kReT[0])) + 1.1f;
  } else if (t < static_cast<float>(kReT[2])) {
    fre = 2.739726f * (t - static_cast<float>(kReT[1])) - 1.3f;
  } else if (t < static_cast<float>(kReT[3])) {
    fre = -0.9375f * (t - static_cast<float>(kReT[2]));
  } else {
    fre = -1.6f;
  }
  fre = 0.5f * fre + 0.0365f;
  const float k2 = am * 0.5f * (epi * epi - m0 * m0) / ((am * am + m0 * m0) / (2.0f * am) + epi);
  const float rfacto = std::sqrt(std::fabs(k2)) / 2.4796848f;
  const float fim = sigtot * rfacto + 0.0025f;
  r = fre / fim;
  if (t > static_cast<float>(kReHigh)) r = 0.1f;
}

namespace {
// The parts of the Rein-Sehgal differential at (x, y) that do not depend on
// the pion direction.
struct ReinXY {
  float corr;           // lepton-mass correction of the charged current (1 for NC)
  float y2mpe2;         // y^2 - (m_pi/E)^2
  float bte;            // A^(2/3) E^2 / 0.11681389
  double front;         // normalisation, with exp((m_pi/E)^2 bte)
  float t3;             // pion absorption exponent
  float epitot, epikin; // pion total and kinetic energy, GeV
};

// Fills R at (X, Y); false outside the kinematic domain (the differential
// is 0 there).  AM is the nucleon mass.
bool rein_xy(float e, float x, float y, float pimass, float mlep, float atomn, bool cc, float am,
             ReinXY& r) {
  // Kinematic domain.
  if (!(y >= pimass / e)) return false;
  if (!(y <= 1.0f / (x * am / (2.0f * e) + 1.0f))) return false;
  const float qsmx = (1.0f - y) * (4.0f * e * e);
  if (!(qsmx >= 0.0f)) return false;
  const float xmax = qsmx / (2.0f * am * y * e);
  if (!(x >= 0.0f && x <= xmax)) return false;

  // Lepton-mass correction of the charged current.
  r.corr = 1.0f;
  if (cc) {
    const float ymin = pimass / e;
    const float ymax = 1.0f - mlep / e;
    if (y < ymin || y > ymax) return false;
    const float q2min = mlep * mlep * y / (1.0f - y);
    const float q2max = ymax * 2.0f * am * e;
    const float q2 = 2.0f * am * e * x * y;
    if (q2 < q2min || q2 > q2max) return false;
    const float d = pimass * pimass + q2;
    r.corr = 1.0f - q2min / (2.0f * d) + y * 0.25f * q2min * (q2 - q2min) / (d * d);
  }

  r.y2mpe2 = y * y - (pimass / e) * (pimass / e);
  // The factors of E, the pion mass and A alone are the same for every
  // trial of an event: kept for the last such inputs.
  struct Front {
    bool set = false;
    float e = 0.0f, pimass = 0.0f, atomn = 0.0f, am = 0.0f;
    float bte = 0.0f, a13 = 0.0f;
    double front = 0.0;
  };
  thread_local Front fc;
  if (!(fc.set && fc.e == e && fc.pimass == pimass && fc.atomn == atomn && fc.am == am)) {
    const float a23 =
        static_cast<float>(std::pow(static_cast<double>(atomn), static_cast<double>(0.6666667f)));
    const float bte = a23 * e * e / 0.11681389f;
    float fr = atomn * pimass * 8.9719165e-8f;
    fr = fr * fr * am;
    double front = static_cast<double>(e) * e * e * fr * 0.8649 / 9.869605 / 2.2987563e-6;
    front = front * std::exp(static_cast<double>((pimass / e) * (pimass / e) * bte)) * 1e12;
    fc.set = true;
    fc.e = e, fc.pimass = pimass, fc.atomn = atomn, fc.am = am;
    fc.bte = bte;
    fc.front = front;
    fc.a13 =
        static_cast<float>(std::pow(static_cast<double>(atomn), static_cast<double>(1.0f / 3.0f)));
  }
  r.bte = fc.bte;
  r.front = fc.front;

  r.epitot = e * y;
  r.epikin = e * y - pimass;
  float sigin;
  necrosin(r.epikin, sigin);
  r.t3 = fc.a13 * 9.0f * sigin / (-50.265484f);
  return true;
}

// The phase-space factor of the differential before its exponential.
float rein_soln(float e, float x, float y, float am, float y2mpe2) {
  const float soln = std::sqrt(std::fabs((2.0f * am * x / e + y) * y * std::fabs(y2mpe2)));
  const double den = 2.0 * am * e * x * y + 1.0;
  return static_cast<float>((1.0f - y) * static_cast<double>(soln) / (den * den));
}

// Forward pion-nucleon elastic cross section factor sigma_tot^2 (1 + R^2) / 16 pi.
float rein_dsigdt(float epikin, float epitot) {
  float sigto, r;
  necrosto(epikin, sigto);
  negetr(epikin, epitot, sigto, r);
  return sigto * sigto * 0.25f * (r * r + 1.0f) / 12.566371f;
}
} // namespace

float dcohnerein_point(float e, float x, float y, float z, float phi, float pimass, float mlep,
                       float atomn, bool cc) {
  float am;
  mcmassgv(2112, am);
  ReinXY r;
  if (!rein_xy(e, x, y, pimass, mlep, atomn, cc, am, r)) return 0.0f;
  const float bte = r.bte;

  // The two nuclear form-factor terms nearly cancel at high energy (bte
  // grows as E^2 while y - |p_pi|/E shrinks as 1/E^2): in single precision
  // only rounding would be left above ~200 GeV, so this part is double.
  const double yd = y, zd = z, ax = static_cast<double>(am) * x / e;
  const double pe = static_cast<double>(pimass) / e;
  const double y2d = yd * yd - pe * pe;
  const double rtd = std::sqrt(std::fabs(y2d));
  const double t1 = -2.0 * bte * yd * ((ax + yd) - (ax + 1.0) * zd * rtd);
  const double t2a =
      -2.0 * bte *
      std::sqrt(std::fabs((1.0 - (0.5 * ax + 1.0) * yd) * (1.0 - zd * zd) * y2d * 2.0 * ax * yd));
  const float t3 = r.t3;
  // |t2| <= |t2a| (|cos| <= 1), and rounded sums are monotonic: where the
  // sum with |t2a| is below the cut, so is the true one.
  if (!(t1 + std::fabs(t2a) + t3 >= -20.0)) return 0.0f;
  const double t2 = t2a * std::cos(static_cast<double>(phi));
  const double sum = t1 + t2 + t3;
  if (!(sum >= -20.0)) return 0.0f;

  float soln = rein_soln(e, x, y, am, r.y2mpe2);
  soln = static_cast<float>(std::exp(sum) * soln);
  const float dsigdt = rein_dsigdt(r.epikin, r.epitot);
  return static_cast<float>(r.front * soln * dsigdt * r.corr);
}

float dcohnerein(float e, float x, float y, float z, float phi) {
  float pimass, mumass;
  mcmassgv(nework.ipne[4], pimass);
  mcmassgv(13, mumass);
  const bool cc = std::abs(nework.modene) != 36;
  return dcohnerein_point(e, x, y, z, phi, pimass, mumass, static_cast<float>(vesktarget.numatom),
                          cc);
}

// ---- Rejection bounds ---------------------------------------------------------------

float dcohmxnerein(float e) {
  const int ie = bound_index(e);
  return bound_factor() * kBoundRein[ie];
}

float dcohmxnekart(float e) {
  const int ie = bound_index(e);
  const float* tab = std::abs(nework.modene) == 36 ? kBoundKartNC : kBoundKartCC;
  return bound_factor() * tab[ie];
}

namespace {
// Largest dcohnerein_point at (X, Y) over the pion direction.  Only the
// form-factor exponent t1 + t2a cos(phi) depends on it (t2a <= 0): largest
// at phi = pi, where it is -2 bte [y (ax + y) - alpha z - sqrt(D (1 - z^2))],
// largest at z = alpha / sqrt(alpha^2 + D).  The floats either side of that
// z are taken too: near z = 1 the peak can be narrower than their spacing.
float rein_best_direction(float e, float x, float y, float pimass, float mlep, float atomn, bool cc,
                          float am) {
  const double ax = static_cast<double>(am) * x / e;
  const double pe = static_cast<double>(pimass) / e;
  const double y2 = static_cast<double>(y) * y - pe * pe;
  const double alpha = y * (ax + 1.0) * std::sqrt(std::fabs(y2));
  const double d = std::fabs((1.0 - (0.5 * ax + 1.0) * y) * y2 * 2.0 * ax * y);
  const double n = std::sqrt(alpha * alpha + d);
  const float zs = n > 0.0 ? static_cast<float>(alpha / n) : 1.0f;
  constexpr float kPi = 3.1415927f;
  float best = 0.0f;
  for (float z : {std::nextafter(zs, -2.0f), zs, std::nextafter(zs, 2.0f)}) {
    if (z > 1.0f) continue;
    const float f = dcohnerein_point(e, x, y, z, kPi, pimass, mlep, atomn, cc);
    if (f > best) best = f;
  }
  return best;
}

// Pion kinetic energies (GeV) where the pion-nucleon inputs have a kink or
// a step: the nodes of necrosin and necrosto, their switches to the
// high-energy forms, and the pieces of negetr.  Between two of them the
// differential is smooth in y; at a step its largest value can sit in a
// band of y narrower than any fixed grid.  Fills T, returns their number.
int rein_t_breaks(double* t) {
  int n = 0;
  for (int i = 1; i < 10; ++i) t[n++] = kSinX[i] / kSinScale;
  t[n++] = kSinHigh;
  for (int i = 1; i < 9; ++i) t[n++] = kStoX[i] / kStoScale;
  t[n++] = kStoHigh;
  for (double v : kReT) t[n++] = v;
  t[n++] = kReHigh;
  return n;
}
constexpr int kReinMaxBreaks = 32;

// Largest VAL(x, y) over 0 <= x <= 1, m_pi/E <= y <= 1 (VAL zero outside
// its domain).  x = (exp(K s) - 1) / (exp(K) - 1), about log-spaced down to
// 1e-8 with x = 0 at s = 0.  y is cut at the steps of the pion-nucleon
// inputs; each piece gets a grid of its own, and every piece whose grid
// comes within half of the best is refined about its largest point (five
// grids, each 8 times finer), then the floats about the refined y.
template <class Val>
float rein_scan_max(float e, float pimass, const Val& val) {
  constexpr double kK = 18.420681; // ln 1e8
  constexpr int kNs = 96, kNu = 48, kNf = 8, kLevels = 5, kUlps = 8;
  const double ymin = static_cast<double>(pimass) / e;
  if (!(ymin < 1.0)) return 0.0f;

  double edge[kReinMaxBreaks + 2];
  int ne = 0;
  edge[ne++] = ymin;
  double tb[kReinMaxBreaks];
  const int nt = rein_t_breaks(tb);
  for (int i = 0; i < nt; ++i) {
    const double y = (tb[i] + pimass) / e;
    if (y > ymin && y < 1.0) edge[ne++] = y;
  }
  edge[ne++] = 1.0;
  std::sort(edge + 1, edge + ne - 1);

  const auto xs = [&](double s) { return static_cast<float>(std::expm1(kK * s) / std::expm1(kK)); };
  // A float kUlps steps from Y towards TO: past the rounding of the steps'
  // own single-precision arithmetic (a few floats).
  const auto nudge = [](float y, float to) {
    for (int i = 0; i < kUlps; ++i) y = std::nextafter(y, to);
    return y;
  };
  struct Piece {
    float lo, hi; // y ends, kUlps floats inside the steps
    int nu;
    float v;
    double s, u;
  };
  Piece pc[kReinMaxBreaks + 1];
  const int np = ne - 1;
  float coarse = 0.0f;
  for (int k = 0; k < np; ++k) {
    Piece& p = pc[k];
    p.lo = nudge(static_cast<float>(edge[k]), 2.0f);
    p.hi = nudge(static_cast<float>(edge[k + 1]), -2.0f);
    if (!(p.hi >= p.lo)) p.hi = p.lo;
    p.nu = std::max(3, static_cast<int>(std::ceil(kNu * (edge[k + 1] - edge[k]) / (1.0 - ymin))));
    p.v = 0.0f, p.s = 0.0, p.u = 0.0;
  }
  const auto yof = [](const Piece& p, double u) {
    return static_cast<float>(p.lo + (static_cast<double>(p.hi) - p.lo) * u);
  };
  for (int k = 0; k < np; ++k) {
    Piece& p = pc[k];
    for (int i = 0; i <= kNs; ++i) {
      const double s = static_cast<double>(i) / kNs;
      const float x = xs(s);
      for (int j = 0; j <= p.nu; ++j) {
        const double u = static_cast<double>(j) / p.nu;
        const float f = val(x, yof(p, u));
        if (f > p.v) p.v = f, p.s = s, p.u = u;
      }
    }
    coarse = std::max(coarse, p.v);
  }
  float big = 0.0f;
  for (int k = 0; k < np; ++k) {
    Piece& p = pc[k];
    if (!(p.v > 0.0f && p.v >= 0.5f * coarse)) continue;
    double ds = 1.0 / kNs, du = 1.0 / p.nu;
    for (int lev = 0; lev < kLevels; ++lev) {
      const double s0 = p.s, u0 = p.u;
      for (int i = -kNf; i <= kNf; ++i) {
        const double s = s0 + ds * i / kNf;
        if (s < 0.0 || s > 1.0) continue;
        const float x = xs(s);
        for (int j = -kNf; j <= kNf; ++j) {
          const double u = u0 + du * j / kNf;
          if (u < 0.0 || u > 1.0) continue;
          const float f = val(x, yof(p, u));
          if (f > p.v) p.v = f, p.s = s, p.u = u;
        }
      }
      ds /= kNf, du /= kNf;
    }
    // At a step the largest value lies at the first float past it.
    const float x = xs(p.s);
    const float yb = yof(p, p.u);
    float yu = yb, yd = yb;
    for (int i = 0; i < 2 * kUlps; ++i) {
      yu = std::nextafter(yu, 2.0f), yd = std::nextafter(yd, -2.0f);
      p.v = std::max(p.v, std::max(val(x, yu), val(x, yd)));
    }
    big = std::max(big, p.v);
  }
  return big;
}

// Largest dcohnerein_point at E over the sampler's region (0 if none).
float rein_max_point(float e, float pimass, float mlep, float atomn, bool cc) {
  float am;
  mcmassgv(2112, am);
  return rein_scan_max(e, pimass, [&](float x, float y) {
    return rein_best_direction(e, x, y, pimass, mlep, atomn, cc, am);
  });
}

// A scanned bound kept for the last inputs, so a run at one energy scans once.
struct LastScan {
  bool set = false;
  float e = 0.0f, pimass = 0.0f, mlep = 0.0f, atomn = 0.0f;
  bool cc = false;
  float bound = 0.0f;

  // The bound of SCAN() at these inputs, scanned only when they changed.
  template <class Scan>
  float get(float e_, float pimass_, float mlep_, float atomn_, bool cc_, Scan scan) {
    if (!(set && e == e_ && pimass == pimass_ && mlep == mlep_ && atomn == atomn_ && cc == cc_))
      *this = {true, e_, pimass_, mlep_, atomn_, cc_, scan()};
    return bound;
  }
};
} // namespace

float dcohmxnerein_scan(float e, float pimass, float mlep, float atomn, bool cc) {
  thread_local LastScan last;
  return last.get(e, pimass, mlep, atomn, cc, [&] {
    const float big = rein_max_point(e, pimass, mlep, atomn, cc);
    // Nothing found (no open point): the tabulated bound.
    return big > 0.0f ? kReinScanMargin * big : dcohmxnerein(e);
  });
}

// ---- Forced events above kReinScanAbove: the pion direction about q -------------

namespace {
// The weight of the trial at (X, Y) whose pion makes 1 - cos = U with q,
// the momentum transfer of the massless-lepton relations.  The direction
// enters the differential only through exp(-b |t|), and |t| = (|q| - |p|)^2
// + 2 |q| |p| U: with U drawn from the density C exp(-C U) / (1 - exp(-2C)),
// C = 2 b |q| |p|, the differential over that density (relative to a
// uniform direction, 1/2 per unit U) no longer depends on U, apart from the
// cut of the exponent at -20.  Fills W (the weight), C, and E0 (the
// exponent at U = 0); false outside the kinematic domain.
bool rein_weight_xy(float e, float x, float y, float pimass, float mlep, float atomn, bool cc,
                    float am, double& w, double& c, double& e0) {
  ReinXY r;
  if (!rein_xy(e, x, y, pimass, mlep, atomn, cc, am, r)) return false;
  const double ax = static_cast<double>(am) * x / e;
  const double pe = static_cast<double>(pimass) / e;
  const double yd = y;
  const double ph = std::sqrt(std::fabs(yd * yd - pe * pe)); // |p| / E
  const double qh = std::sqrt(yd * yd + 2.0 * ax * yd);      // |q| / E
  // |q| - |p| without the cancellation: |q|^2 - |p|^2 = 2 ax y + pe^2.
  const double dq = (2.0 * ax * yd + pe * pe) / (qh + ph);
  const double bte = r.bte;
  c = 2.0 * bte * qh * ph;
  e0 = -bte * (dq * dq + pe * pe) + r.t3;
  // (1 - exp(-2C)) / 2C, 1 as C goes to 0.
  const double acc = c > 1e-12 ? -std::expm1(-2.0 * c) / (2.0 * c) : 1.0;
  const double soln = rein_soln(e, x, y, am, r.y2mpe2);
  const double dsigdt = rein_dsigdt(r.epikin, r.epitot);
  w = r.front * soln * std::exp(e0) * acc * dsigdt * r.corr;
  return true;
}

// 1 - cos of the pion about q drawn from C exp(-C U) / (1 - exp(-2C)) on
// [0, 2] by its inverse at the uniform R.
double rein_draw_u(double c, float r) {
  if (!(c > 1e-12)) return 2.0 * r;
  const double u = -std::log1p(static_cast<double>(r) * std::expm1(-2.0 * c)) / c;
  return std::min(2.0, std::max(0.0, u));
}
} // namespace

float dcohnerein_weight(float e, float x, float y, float u, float pimass, float mlep, float atomn,
                        bool cc) {
  float am;
  mcmassgv(2112, am);
  double w, c, e0;
  if (!rein_weight_xy(e, x, y, pimass, mlep, atomn, cc, am, w, c, e0)) return 0.0f;
  if (!(e0 - c * u >= -20.0)) return 0.0f;
  return static_cast<float>(w);
}

namespace {
// Largest dcohnerein_weight at E over the sampler's region (0 if none).
float rein_max_weight(float e, float pimass, float mlep, float atomn, bool cc) {
  float am;
  mcmassgv(2112, am);
  return rein_scan_max(e, pimass, [&](float x, float y) {
    double w, c, e0;
    if (!rein_weight_xy(e, x, y, pimass, mlep, atomn, cc, am, w, c, e0)) return 0.0f;
    return e0 >= -20.0 ? static_cast<float>(w) : 0.0f;
  });
}

// The weight bound from the largest weight BIG; with none found any
// positive bound (no trial passes).
float weight_bound(float big) { return big > 0.0f ? kReinScanMargin * big : 1.0f; }
} // namespace

float dcohmxnerein_weight_scan(float e, float pimass, float mlep, float atomn, bool cc) {
  thread_local LastScan last;
  return last.get(e, pimass, mlep, atomn, cc,
                  [&] { return weight_bound(rein_max_weight(e, pimass, mlep, atomn, cc)); });
}

// ---- The bound of the generator --------------------------------------------------

namespace {
// Cells of the energy axis: geometric steps of 2 % below 1 GeV (down to
// 0.1, then one cell to 0), ceil(50 / (r - 1)) equal steps in the table row
// [r - 1, r) up to 51 GeV.  Where a cell's table bound lies below the
// differential's largest value, the cell takes kReinScanMargin times that
// value at its upper end (the largest value grows with E); above
// kReinScanAbove the weight bound likewise on steps of 2 % up to about
// 1013 GeV.  No scan per event (docs/sampler-bounds.md).
constexpr int kCellsRow1 = 117; // 1.02^-117 < 0.1
// Cells of the row [r - 1, r), r >= 2.
constexpr int cell_count_row(int r) { return (50 + r - 2) / (r - 1); }
constexpr int cell_count() {
  int n = kCellsRow1 + 1;
  for (int r = 2; r <= 51; ++r) n += cell_count_row(r);
  return n;
}
constexpr int kCells = cell_count();
constexpr int kHighCells = 152; // 50 * 1.02^152 = 1013 GeV

struct CellEdges {
  int n = 0;                  // number of cells up to 51 GeV
  float edge[kCells + 1];     // edge[c], edge[c + 1]: the cell c
  int row[kCells];            // 1-based row of the bound table
  int last[52];               // last cell of row r
  float high[kHighCells + 1]; // 50 * 1.02^j: (high[j - 1], high[j]] takes high[j]
};

const CellEdges& cell_edges() {
  static const CellEdges ce = [] {
    CellEdges t;
    t.edge[0] = 0.0f;
    for (int j = kCellsRow1; j >= 0; --j) {
      t.row[t.n] = 1;
      t.edge[++t.n] = static_cast<float>(std::pow(1.02, -j));
    }
    t.last[1] = t.n - 1;
    for (int r = 2; r <= 51; ++r) {
      const int m = cell_count_row(r);
      for (int i = 1; i <= m; ++i) {
        t.row[t.n] = r;
        t.edge[++t.n] = i == m ? static_cast<float>(r)
                               : static_cast<float>((r - 1) + static_cast<double>(i) / m);
      }
      t.last[r] = t.n - 1;
    }
    for (int j = 0; j <= kHighCells; ++j)
      t.high[j] = static_cast<float>(kReinScanAbove * std::pow(1.02, j));
    return t;
  }();
  return ce;
}

// What is known of one (pion mass, lepton mass, A, current): per cell the
// largest value at its upper end (negative: not yet scanned), the energy
// from which its bound is raised (NaN: not yet decided; infinity: never),
// and the largest weight at the upper ends above kReinScanAbove.
struct CellState {
  bool set = false;
  float pimass = 0.0f, mlep = 0.0f, atomn = 0.0f;
  bool cc = false;
  float top[kCells];
  float from[kCells];
  float high[kHighCells + 1];
};

// The table bound of row R (1-based) at mass number ATOMN.
float table_row(int r, float atomn) {
  return cube_root_factor(atomn * 0.0625f) * kBoundRein[r - 1];
}

float cell_max_at(const CellState& st, float e) {
  return rein_max_point(e, st.pimass, st.mlep, st.atomn, st.cc);
}

float cell_top(CellState& st, int c) {
  if (st.top[c] < 0.0f) st.top[c] = cell_max_at(st, cell_edges().edge[c + 1]);
  return st.top[c];
}

// The energy of cell C from which the table bound lies below the largest
// value at that energy.
float cell_from(CellState& st, int c) {
  if (!std::isnan(st.from[c])) return st.from[c];
  const CellEdges& ce = cell_edges();
  const float tb = table_row(ce.row[c], st.atomn);
  float from = std::numeric_limits<float>::infinity();
  // The whole row first: most rows lie above at their top.
  if (!(tb >= cell_top(st, ce.last[ce.row[c]])) && !(tb >= cell_top(st, c))) {
    float lo = ce.edge[c], hi = ce.edge[c + 1];
    if (!(tb >= (c > 0 ? cell_top(st, c - 1) : 0.0f))) {
      from = lo;
    } else {
      // The first float of the cell whose largest value lies above.
      for (;;) {
        const float mid = static_cast<float>(0.5 * (static_cast<double>(lo) + hi));
        if (mid <= lo || mid >= hi) break;
        if (cell_max_at(st, mid) > tb)
          hi = mid;
        else
          lo = mid;
      }
      from = hi;
    }
  }
  st.from[c] = from;
  return from;
}

CellState& cell_state(float pimass, float mlep, float atomn, bool cc) {
  constexpr int kSlots = 4;
  thread_local CellState slot[kSlots];
  thread_local int next = 0;
  for (CellState& s : slot) {
    if (s.set && s.pimass == pimass && s.mlep == mlep && s.atomn == atomn && s.cc == cc) return s;
  }
  CellState& st = slot[next];
  next = (next + 1) % kSlots;
  st.set = true;
  st.pimass = pimass, st.mlep = mlep, st.atomn = atomn, st.cc = cc;
  std::fill(std::begin(st.top), std::end(st.top), -1.0f);
  std::fill(std::begin(st.from), std::end(st.from), std::numeric_limits<float>::quiet_NaN());
  std::fill(std::begin(st.high), std::end(st.high), -1.0f);
  return st;
}
} // namespace

float dcohmxnerein_sampler(float e, float pimass, float mlep, float atomn, bool cc) {
  const CellEdges& ce = cell_edges();
  if (e > kReinScanAbove) {
    const int j =
        static_cast<int>(std::lower_bound(ce.high, ce.high + kHighCells + 1, e) - ce.high);
    if (j > kHighCells) return dcohmxnerein_weight_scan(e, pimass, mlep, atomn, cc);
    CellState& st = cell_state(pimass, mlep, atomn, cc);
    if (st.high[j] < 0.0f) st.high[j] = rein_max_weight(ce.high[j], pimass, mlep, atomn, cc);
    return weight_bound(st.high[j]);
  }
  // Negative or NaN energies (no event): the first row, as dcohmxnerein.
  if (!(e >= 0.0f)) return table_row(1, atomn);
  const float tb = table_row(bound_index(e) + 1, atomn);
  const int c = static_cast<int>(std::upper_bound(ce.edge, ce.edge + ce.n + 1, e) - ce.edge) - 1;
  if (c < 0 || c >= ce.n) return tb;
  CellState& st = cell_state(pimass, mlep, atomn, cc);
  if (e < cell_from(st, c)) return tb;
  return kReinScanMargin * cell_top(st, c);
}

// ---- Kartavtsev -------------------------------------------------------------------------

namespace {
// Bin of the elastic table at pion total energy EPI (fixed pion mass 0.138).
const DsdtBin& dsdt_bin(double epi) {
  const double tkin = epi - 0.138;
  constexpr double edges[6] = {0.135, 0.165, 0.19, 0.215, 0.245, 0.27};
  for (int i = 0; i < 6; ++i) {
    if (tkin < edges[i]) return kDsdt[i];
  }
  return kDsdt[6];
}
} // namespace

void fndsigmapidt_nodes(double epi, const double** t, int* n) {
  const DsdtBin& b = dsdt_bin(epi);
  *t = b.t;
  *n = b.n;
}

double fndsigmapidt(double epi, double t) {
  const DsdtBin& b = dsdt_bin(epi);
  const double at = std::fabs(t);
  int i1; // 0-based first point of the pair
  if (at < b.t[1]) {
    i1 = 0;
  } else if (at >= b.t[b.n - 2]) {
    i1 = b.n - 2;
  } else {
    i1 = b.n - 2;
    for (int i = 2; i <= b.n - 2; ++i) {
      if (b.t[i] > at) {
        i1 = i - 1;
        break;
      }
    }
  }
  const double t1 = b.t[i1], t2 = b.t[i1 + 1];
  const double y1 = std::log(b.s[i1]), y2 = std::log(b.s[i1 + 1]);
  const double slope = (y2 - y1) / (t2 - t1);
  const double icpt = (y1 * t2 - t1 * y2) / (t2 - t1);
  return std::exp(slope * at + icpt);
}

float dcohnekart_point(float e, float q2, float epi, float t, float pimass, float mlep, bool cc) {
  const float buf2 = 0.008464f / q2;
  const float q32 = epi * epi + q2;
  float buf1, buf3;
  if (!cc) {
    buf1 = epi * 1.360419e-10f / (e * e * 157.91368f);
    const float w = (2.0f * e - epi) * q2;
    buf3 = 2.0f * w * w / (q2 * q32) - 2.0f * q2;
    if (!(buf3 >= 0.0f)) return 0.0f;
  } else {
    const float ml2 = mlep * mlep;
    const float a = (2.0f * e - epi) * q2 - ml2 * epi;
    buf1 = epi * 1.2905968e-10f / (e * e * 78.95684f);
    const float l00 = 2.0f * a * a / (q2 * q32) - 2.0f * (ml2 + q2);
    const float lll = 2.0f * ml2 * (ml2 / q2 + 1.0f);
    const float ll0 = 2.0f * ml2 * a / (std::sqrt(q32) * q2);
    if (!(l00 >= 0.0f && lll >= 0.0f && ll0 >= 0.0f)) return 0.0f;
    const float r = pimass * pimass / (pimass * pimass + q2);
    buf3 = r * r * lll + l00 + 2.0f * ll0 * r;
  }
  const double v = fndsigmapidt(epi, t) * static_cast<double>(buf1 * buf2 * buf3) *
                   static_cast<double>(1e-24f) * 1e40;
  return static_cast<float>(v);
}

float dcohnekart(float e, float q2, float epi, float t) {
  float pimass;
  mcmassgv(nework.ipne[4], pimass);
  return dcohnekart_point(e, q2, epi, t, pimass, lepton_mass(), kart_cc());
}

float cohkartlamda(float a, float b, float c) {
  return a * a + b * b + c * c - 2.0f * (a * b + b * c + c * a);
}

namespace {
// The Kartavtsev limits with the masses given, for the trial loop.
float kart_tmin_at(float q2, float nu, float ma, float pimass) {
  const float ma2 = ma * ma, mpi2 = pimass * pimass;
  const float w2 = ma2 - q2 + 2.0f * ma * nu;
  const float l1 = cohkartlamda(w2, -q2, ma2);
  const float l2 = cohkartlamda(w2, mpi2, ma2);
  if (l1 < 0.0f || l2 < 0.0f) return 1000000.0f;
  const float d = std::sqrt(l1) - std::sqrt(l2);
  const float n = mpi2 + q2;
  return (n * n - d * d) / (4.0f * w2);
}

float kart_wmax_at(float q2, float s, float mt, float ml, bool cc) {
  const float mt2 = mt * mt;
  const float c = 1.0f - mt2 / s;
  if (!cc) return (1.0f - q2 / (s - mt2)) * s;
  const float ml2 = ml * ml;
  const float u = q2 - 0.5f * s * c + 0.5f * ml2 * (mt2 / s + 1.0f);
  return (0.25f * s * s * c * c * (1.0f - ml2 / s) - u * u) / (c * (ml2 + q2));
}
} // namespace

float cohkarttmin(float q2, float nu) {
  float pimass;
  mcmassgv(nework.ipne[4], pimass);
  return kart_tmin_at(q2, nu, kart_ma(), pimass);
}

float cohkartwmax(float q2, float s) {
  return kart_wmax_at(q2, s, kart_mt(), lepton_mass(), kart_cc());
}

namespace {
// The smallest Q2 at S and W2 for nucleus mass MT and lepton mass ML; -1
// where none exists.
float kart_q2min_at(float s, float w2, float mt, float ml, bool cc) {
  const float mt2 = mt * mt;
  if (!cc) return s >= w2 ? 0.0f : -1.0f;
  const float ml2 = ml * ml;
  const float l0 = cohkartlamda(1.0f, ml2 / s, w2 / s);
  if (l0 < 0.0f) return -1.0f;
  return 0.5f * (s - mt2) * (1.0f - std::sqrt(l0)) - 0.5f * (ml2 + w2 - (mt2 / s) * (w2 - ml2));
}

// Whether the limits have a solution at S and W2 (where the smallest Q2
// gives its -1 for none): on heavy nuclei the smallest Q2 itself can lie
// below -1 while a solution exists.
bool kart_has_solution(float s, float w2, float ml, bool cc) {
  if (!cc) return s >= w2;
  const float ml2 = ml * ml;
  return cohkartlamda(1.0f, ml2 / s, w2 / s) >= 0.0f;
}
} // namespace

float cohkartq2min(float s, float w2) {
  return kart_q2min_at(s, w2, kart_mt(), lepton_mass(), kart_cc());
}

// ---- The region of the Kartavtsev trials ---------------------------------------------

double cohkart_numax(double e, double q2, double mlep) {
  // At Q2 the lepton energy is smallest at cos = +-1: E' = (a + m^2/a)/2
  // with a = (Q2 + m^2)/(2E), the same on both branches.
  if (mlep == 0.0) return e - q2 / (4.0 * e);
  const double a = (q2 + mlep * mlep) / (2.0 * e);
  return e - 0.5 * (a + mlep * mlep / a);
}

double cohkart_numin(const CohKartBox& b, double q2) {
  const double ma = b.ma, mp = b.pimass;
  return std::max(3.0 * std::sqrt(q2), (mp * (2.0 * ma + mp) + q2) / (2.0 * ma));
}

namespace {
// Width of the nu window at Q = sqrt(Q2) (negative where it is closed).
double kart_window(const CohKartBox& b, double q) {
  return cohkart_numax(b.e, q * q, b.mlep) - cohkart_numin(b, q * q);
}

// The point of [LO, HI] where F changes sign by bisection; F(LO) and F(HI)
// of opposite signs.  Returns the end on the negative side.
template <class F>
double sign_change(F f, double lo, double hi) {
  const bool lo_neg = f(lo) < 0.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (!(mid > lo && mid < hi)) break;
    if ((f(mid) < 0.0) == lo_neg)
      lo = mid;
    else
      hi = mid;
  }
  return lo_neg ? lo : hi;
}

// Points that cut [Q_LO, Q_HI] into pieces on which the nu window is
// monotonic in Q = sqrt(Q2): its lower limit switches from nu(W_min) to
// 3 Q at QC; below, the width (upper limit minus the linear nu(W_min)) is
// concave in Q2 with its top at q1; above, the width
// numax - 3 Q has slope g(Q)/(2E) - 3 with g(Q) = Q (4E^2 m^2/(Q^2 + m^2)^2
// - 1) unimodal, so it falls, rises and falls again, turning where
// g = 6E.  Fills P (sorted, ends included), returns their number.
int kart_pieces(const CohKartBox& b, double qlo, double qhi, double* p) {
  const double e = b.e, m = b.mlep, ma = b.ma, mp = b.pimass;
  const double cw = mp * (2.0 * ma + mp);
  double c[5];
  int nc = 0;
  c[nc++] = cw / (3.0 * ma + std::sqrt(9.0 * ma * ma - cw));
  if (m > 0.0) {
    const double q21 = 2.0 * e * m / std::sqrt(1.0 + 2.0 * e / ma) - m * m;
    if (q21 > 0.0) c[nc++] = std::sqrt(q21);
    const double c4 = 4.0 * e * e * m * m;
    const auto g = [&](double q) { return q * (c4 / ((q * q + m * m) * (q * q + m * m)) - 1.0); };
    const auto gp = [&](double q) {
      const double d = q * q + m * m;
      return c4 * (m * m - 3.0 * q * q) / (d * d * d) - 1.0;
    };
    if (gp(0.0) > 0.0) {
      // g rises to its top at qg (g' falls through 0 below m / sqrt 3).
      const double qg = sign_change([&](double q) { return -gp(q); }, 0.0, m / std::sqrt(3.0));
      if (g(qg) > 6.0 * e) {
        const auto h = [&](double q) { return g(q) - 6.0 * e; };
        c[nc++] = sign_change(h, 0.0, qg);
        // g < c4 / Q^3, below 6E from cbrt(c4 / 6E) on.
        c[nc++] = sign_change(h, qg, std::cbrt(c4 / (6.0 * e)));
      }
    }
  }
  int n = 0;
  p[n++] = qlo;
  for (int i = 0; i < nc; ++i)
    if (c[i] > qlo && c[i] < qhi) p[n++] = c[i];
  p[n++] = qhi;
  std::sort(p, p + n);
  return n;
}
} // namespace

int cohkart_box(float e, float pimass, float mlep, bool cc, CohKartBox& b) {
  const float ma = kart_ma();
  b = {e, pimass, mlep, cc, ma, 0.0f, 0.0, 0.0, 0.0, 0.0, 0.0};
  const float s = ma * ma + 2.0f * ma * e;
  const float wmin = (ma + pimass) * (ma + pimass);
  float q2min = kart_q2min_at(s, wmin, ma, mlep, cc);
  if (q2min > 0.2f) return kCohKartStrange;
  if (!kart_has_solution(s, wmin, mlep, cc)) return kCohKartClosed;
  if (q2min < 0.0f) q2min = 0.0f;
  b.q2min = q2min;
  // Below the pion (plus charged-lepton) threshold no event exists.
  if (!(e > pimass + (cc ? mlep : 0.0f))) return kCohKartClosed;

  // The Q range where the nu window is open, and its largest width.
  const double qlo = std::sqrt(static_cast<double>(q2min)), qhi = std::sqrt(kCohKartQ2Max);
  double p[8], w[8];
  const int n = kart_pieces(b, qlo, qhi, p);
  double wmax = -1.0;
  for (int i = 0; i < n; ++i) wmax = std::max(wmax, w[i] = kart_window(b, p[i]));
  if (!(wmax > 0.0)) return kCohKartClosed;
  const auto width = [&](double q) { return kart_window(b, q); };
  double qa = qlo, qb = qhi;
  for (int i = 0; i < n; ++i) {
    if (w[i] >= 0.0) {
      qa = p[i];
      break;
    }
    if (i + 1 < n && w[i + 1] >= 0.0) {
      qa = sign_change(width, p[i], p[i + 1]);
      break;
    }
  }
  for (int i = n - 1; i >= 0; --i) {
    if (w[i] >= 0.0) {
      qb = p[i];
      break;
    }
    if (i > 0 && w[i - 1] >= 0.0) {
      qb = sign_change(width, p[i - 1], p[i]);
      break;
    }
  }
  // A margin far above the rounding of the limits.
  constexpr double kMargin = 1e-9;
  b.q2lo = std::max(static_cast<double>(q2min), qa * qa * (1.0 - kMargin));
  b.q2hi = std::min(kCohKartQ2Max, qb * qb * (1.0 + kMargin));
  b.h = wmax * (1.0 + kMargin);

  // |t| within what a pion direction reaches, (|q| -+ |p|)^2, over the box;
  // |q| - |p| = (Q2 + m_pi^2) / (|q| + |p|).
  const double mp = pimass;
  const double nutop = std::min(static_cast<double>(e) - mlep, cohkart_numin(b, b.q2hi) + b.h);
  const double qp =
      std::sqrt(nutop * nutop + b.q2hi) + std::sqrt(std::max(0.0, nutop * nutop - mp * mp));
  b.thi = std::min(kCohKartTMax, qp * qp * (1.0 + kMargin));
  const double dlo = (b.q2lo + mp * mp) / qp;
  b.tlo = dlo * dlo * (1.0 - kMargin);
  if (!(b.q2hi > b.q2lo && b.thi > b.tlo)) return kCohKartClosed;
  return kCohKartOpen;
}

void cohkart_point(const CohKartBox& b, float u1, float u2, float u3, double& q2, double& nu,
                   double& t) {
  q2 = b.q2lo + static_cast<double>(u1) * (b.q2hi - b.q2lo);
  nu = cohkart_numin(b, q2) + static_cast<double>(u2) * b.h;
  t = b.tlo + static_cast<double>(u3) * (b.thi - b.tlo);
}

bool cohkart_window(const CohKartBox& b, double q2, double nu, float& tmin) {
  if (!(q2 >= b.q2min && q2 <= kCohKartQ2Max)) return false;
  if (!(nu >= cohkart_numin(b, q2) && nu <= cohkart_numax(b.e, q2, b.mlep))) return false;
  tmin = std::fabs(kart_tmin_at(static_cast<float>(q2), static_cast<float>(nu), b.ma, b.pimass));
  return tmin <= static_cast<float>(kCohKartTMax);
}

void cohkart_t_limits(const CohKartBox& b, double q2, double nu, float tmin, double& tlo,
                      double& thi) {
  // |q| - |p| = (Q2 + m_pi^2) / (|q| + |p|).
  const double mp = b.pimass;
  if (!(nu > mp)) {
    tlo = 1.0, thi = 0.0; // no pion
    return;
  }
  const double qp = std::sqrt(nu * nu + q2) + std::sqrt(nu * nu - mp * mp);
  const double d = (q2 + mp * mp) / qp;
  tlo = std::max(static_cast<double>(tmin), d * d);
  thi = std::min(kCohKartTMax, qp * qp);
}

bool cohkart_t_inside(const CohKartBox& b, double q2, double nu, double t, float tmin) {
  double tlo, thi;
  cohkart_t_limits(b, q2, nu, tmin, tlo, thi);
  return t >= tlo && t <= thi;
}

float cohkart_threshold(float pimass, float mlep, bool cc) {
  struct Known {
    float pimass, mlep;
    bool cc;
    float e;
  };
  constexpr int kSlots = 4;
  thread_local Known known[kSlots];
  thread_local int nknown = 0, next = 0;
  for (int i = 0; i < nknown; ++i)
    if (known[i].pimass == pimass && known[i].mlep == mlep && known[i].cc == cc) return known[i].e;
  CohKartBox b;
  const auto open = [&](float e) { return cohkart_box(e, pimass, mlep, cc, b) == kCohKartOpen; };
  float lo = 0.0f, hi = 1000.0f;
  float th = std::numeric_limits<float>::infinity();
  if (open(hi)) {
    for (;;) {
      const float mid = static_cast<float>(0.5 * (static_cast<double>(lo) + hi));
      if (!(mid > lo && mid < hi)) break;
      if (open(mid))
        hi = mid;
      else
        lo = mid;
    }
    th = hi;
  }
  known[next] = {pimass, mlep, cc, th};
  next = (next + 1) % kSlots;
  if (nknown < kSlots) ++nknown;
  return th;
}

namespace {
// Lepton and pion momenta of a Kartavtsev event at (Q2, NU, T): the
// lepton at its exact cosine and azimuth PSI about K (|K| = E), the pion
// about q = K - lepton at the cosine that gives |t| = T, azimuth BETA about
// q.  In double precision (1 - cos of the lepton is Q2 / 2EE' and falls
// below what a float cosine resolves at high energy).
void kart_momenta(const float k[3], double e, double q2, double nu, double t, double beta,
                  float psi, double ml, double mp, float plep[3], float ppi[3]) {
  const double e2 = e - nu;
  const double p3 = std::sqrt(std::max(0.0, e2 * e2 - ml * ml));
  // E' - p' = m^2 / (E' + p'): 1 - cos = (Q2 + m^2 - 2E (E' - p')) / (2E p').
  const double ep = e2 + p3 > 0.0 ? ml * ml / (e2 + p3) : 0.0;
  double omw = p3 > 0.0 ? (q2 + ml * ml - 2.0 * e * ep) / (2.0 * e * p3) : 1.0;
  omw = std::min(2.0, std::max(0.0, omw));
  const double sl = std::sqrt(omw * (2.0 - omw));
  along_neutrino_d(k, e, p3, 1.0 - omw, sl, psi, plep);
  // q along K: E - p' cos = nu + (E' - p') + p' (1 - cos); across: p' sin.
  const double ql = nu + ep + p3 * omw, qt = p3 * sl;
  const double pp = std::sqrt(std::max(0.0, nu * nu - mp * mp));
  const double qq = std::sqrt(nu * nu + q2);
  const double d = (q2 + mp * mp) / (qq + pp);
  const double u = pp > 0.0 ? std::min(2.0, std::max(0.0, (t - d * d) / (2.0 * qq * pp))) : 0.0;
  along_q(k, e, ql, qt, u, beta, psi, pp, ppi);
}
} // namespace

// ---- Event generation -------------------------------------------------------------------

void necohvct_reset_counters() { g_num = g_num1 = 0; }

void necohvct_set_try_limit(long n) { g_try_limit = n > 0 ? n : kCohMaxTries; }

void necohvct(int ipar, float e, int mode, const float dir[3], int& ierr) {
  ierr = 1;
  const int sign = ipar < 0 ? -1 : 1;
  const bool cc = std::abs(mode) != 36;

  posinnuc.ibound = 0;
  nework.modene = mode;
  nework.numne = 5;
  nework.ipne[0] = ipar;
  nework.ipne[1] = 100069;
  nework.ipne[2] = cc ? sign * (std::abs(ipar) - 1) : ipar;
  nework.ipne[3] = 100069;
  nework.ipne[4] = cc ? sign * 211 : 111;

  const float dlen = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  float* k = nework.pne[0];
  for (int j = 0; j < 3; ++j) k[j] = e * dir[j] / dlen;
  for (int j = 0; j < 3; ++j) nework.pne[1][j] = nework.pne[3][j] = 0.0f;

  float pimass, mlep, am;
  mcmassgv(nework.ipne[4], pimass);
  mcmassgv(nework.ipne[2], mlep);
  mcmassgv(2112, am);

  float* plep = nework.pne[2];
  float* ppi = nework.pne[4];
  bool accepted = false;
  // Below the pion (plus charged-lepton) threshold no event exists: fail at
  // once instead of after the try limit.
  const bool possible = e > pimass + (cc ? mlep : 0.0f);

  if (veskcoh.necohepi == 0) {
    float mumass;
    mcmassgv(13, mumass);
    const float atomn = static_cast<float>(vesktarget.numatom);
    // Above kReinScanAbove the pion direction is drawn about q, following
    // the form factor, and the bound is on the weight (dcohnerein_weight).
    // Below the threshold no trial reads it: no cell is scanned.
    const float fmax = possible ? dcohmxnerein_sampler(e, pimass, mumass, atomn, cc) : 0.0f;
    const bool about_q = e > kReinScanAbove;
    const long ntries = possible ? g_try_limit : 0;
    for (long itry = 0; itry < ntries; ++itry) {
      if (itry % 4096 == 0) runctl_poll();
      const float ymin = pimass / e;
      const float x = rlu();
      const float ymax = 1.0f / (1.0f + am * x / (2.0f * e));
      const float y = ymin + rlu() * (ymax - ymin);
      const float rz = rlu();
      const float rphi = rlu();
      const float psi = 6.2831855f * rlu();
      const float f = rlu() * fmax;

      if (about_q) {
        double w, c, e0;
        if (!rein_weight_xy(e, x, y, pimass, mumass, atomn, cc, am, w, c, e0)) continue;
        const double u = rein_draw_u(c, rz);
        if (!(e0 - c * u >= -20.0)) continue;
        if (!(static_cast<float>(w) > f)) continue;
        rein_momenta_about_q(k, e, x, y, u, 6.2831855 * rphi, psi, pimass, mlep, am, cc, plep, ppi);
        accepted = true;
        break;
      }

      const float z = 2.0f * rz - 1.0f;
      const float phi = 6.2831855f * rphi;
      if (!(dcohnerein_point(e, x, y, z, phi, pimass, mumass, atomn, cc) > f)) continue;

      const float e2 = (1.0f - y) * e;
      const float p3abs = std::sqrt(std::fabs(e2 * e2 - mlep * mlep));
      const float q2 = 2.0f * am * e * y * x;
      float w = cc ? 1.0f - (mlep * mlep + q2) / (2.0f * e * e2) : 1.0f - am * x * y / e2;
      w = clamp_cosine(w);
      const float epi = e * y;
      const float p5abs = std::sqrt(std::fabs(epi * epi - pimass * pimass));
      along_neutrino(k, e, p3abs, w, psi, plep);
      along_neutrino(k, e, p5abs, z, phi + psi, ppi);
      accepted = true;
      break;
    }
  } else {
    // The nucleus mass of the tables, 8 (m_p + m_n), on every target; the
    // trials are uniform in (Q2, nu, |t|) over a box about the region.
    const bool kcc = kart_cc();
    const float fmax = dcohmxnekart(e);
    CohKartBox b;
    const int region = cohkart_box(e, pimass, mlep, kcc, b);
    if (region == kCohKartStrange) {
      fort_print({"Starange Q2min value in Coherent-pi mode"});
      fort_stop(1);
    }
    // An empty region fails at once.
    const long ntries = region == kCohKartOpen ? g_try_limit : 0;
    for (long itry = 0; itry < ntries; ++itry) {
      if (itry % 4096 == 0) runctl_poll();
      const float r1 = rlu(), r2 = rlu(), r3 = rlu();
      const float rbeta = rlu();
      const float psi = 6.2831855f * rlu();
      double q2, nu, t;
      cohkart_point(b, r1, r2, r3, q2, nu, t);

      ++g_num;
      if (g_num % 1000000 == 1)
        fort_write("('Q2 ',7E10.3)",
                   {b.q2min, static_cast<float>(q2), 0.2f, e,
                    static_cast<float>(q2 / (2.0 * b.ma * nu)), static_cast<float>(nu / e)});
      if (g_num % 10000 == 1) {
        g_num = 1;
        continue;
      }
      float tmin;
      if (!cohkart_window(b, q2, nu, tmin)) continue;

      ++g_num1;
      if (g_num1 % 100 == 1) {
        fort_print({"t ", tmin, static_cast<float>(t), 0.05f});
        g_num1 = 1;
        continue;
      }
      if (!cohkart_t_inside(b, q2, nu, t, tmin)) continue;

      g_num = g_num1 = 0;
      const float f = rlu() * fmax;
      if (!(dcohnekart_point(e, static_cast<float>(q2), static_cast<float>(nu),
                             static_cast<float>(t), pimass, mlep, kcc) > f))
        continue;
      kart_momenta(k, e, q2, nu, t, 6.2831855 * rbeta, psi, mlep, pimass, plep, ppi);
      // |t| of the record within its limits, through the rounding of the
      // momenta.
      double tabs = 0.0;
      for (int j = 0; j < 3; ++j) {
        const double d = static_cast<double>(k[j]) - plep[j] - ppi[j];
        tabs += d * d;
      }
      if (!(tabs >= tmin && tabs <= kCohKartTMax)) continue;
      accepted = true;
      break;
    }
  }

  const int iorg[5] = {0, 0, 1, 2, 2};
  const int iflg[5] = {-1, -1, 0, 5, 0};
  const int icrn[5] = {0, 0, 1, 0, 1};
  for (int i = 0; i < 5; ++i) {
    nework.iorgne[i] = iorg[i];
    nework.iflgne[i] = iflg[i];
    nework.icrnne[i] = icrn[i];
  }
  if (accepted) ierr = 0;
}
