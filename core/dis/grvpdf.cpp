// The generator's parton densities: GRV94 DIS scheme and GRV98 LO, each
// plain or with the Bodek-Yang modification for low Q^2 (scaling variable
// x_w, low-Q^2 suppression factors and a d/u correction of the valence
// quarks).  They carry the PDFLIB names and calling convention.
#include "core/dis/grvpdf.h"

#include <cmath>

#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "deps/cern/grv94.h"
#include "deps/cern/pdflib.h"

namespace {

// d/u correction of the valence quarks keeping u + d: d'/u' = d/u + delta.
void du_correction(double delta, double& upv, double& dnv) {
  const double sum = upv + dnv;
  if (sum == 0.0) return;
  const double e = 1.0 + delta * upv / sum;
  const double u = upv / e;
  dnv = (delta * upv + dnv) / e;
  upv = u;
}

// The generator's PDFSET addition: minimum Q^2 of the nucleon GRV sets
// (group 5, NSET 5, 6, 7, 12), 0 with the Bodek-Yang correction
// (nebodek 1), else 0.8 GeV^2 (NSET 12) or 0.4 GeV^2 (NSET 5-7) for
// nebodek 0; other nebodek values keep the set's default.
void pdfset_q2min_rule() {
  const W50511Record& w = w50511;
  if (w.nptype != 1 || w.ngroup != 5) return;
  if (w.nset != 5 && w.nset != 6 && w.nset != 7 && w.nset != 12) return;
  if (veskdis.nebodek == 1)
    w50513.q2min = 0.0;
  else if (veskdis.nebodek == 0)
    w50513.q2min = w.nset == 12 ? 0.8 : 0.4;
}

// Installed before main: every program that links these densities gets the
// rule and STRUCTM's sets 7 and 12 (the library of this folder makes every
// program that links it link this file: vesk_grvpdf_linked).
[[maybe_unused]] const bool kPdfsetRuleInstalled =
    (pdfsethook.rule = pdfset_q2min_rule, pdfsethook.grv94di = grv94di,
     pdfsethook.grv98_lo = grv98_lo, true);

} // namespace

extern "C" {
extern const int vesk_grvpdf_linked;
const int vesk_grvpdf_linked = 1;
}

void grv94di(double x, double scale, double& upv, double& dnv, double& usea, double& dsea,
             double& str, double& chm, double& bot, double& top, double& gl) {
  const float xs = static_cast<float>(x);
  const float q = static_cast<float>(scale);
  const float q2 = q * q;
  const bool bodek = veskdis.nebodek == 1;
  float xw = xs;
  float corr = 1.0f;
  float delta = 0.0f;
  if (bodek) {
    if (w50516.first) fort_line(">>> GRV94DI with Bodek corr.");
    const float den = 1.735f * xs + q2;
    xw = den != 0.0f ? xs * (q2 + 0.624f) / den : 0.0f;
    corr = q2 / (q2 + 0.188f);
    delta = 0.0549f * xs - 0.0161f + 0.355f * xs * xs - 0.193f * xs * xs * xs;
  } else if (w50516.first) {
    fort_line(">>> GRV94DI original");
  }
  Grv94Out o;
  grv94_eval(kGrv94Di, xw, q2, o);
  upv = o.uv;
  dnv = o.dv;
  usea = (static_cast<double>(o.udb) - o.del) * 0.5;
  dsea = (static_cast<double>(o.udb) + o.del) * 0.5;
  str = o.str;
  chm = bot = top = 0.0;
  gl = o.glu;
  if (bodek) {
    du_correction(delta, upv, dnv);
    upv *= corr;
    dnv *= corr;
    usea *= corr;
    dsea *= corr;
    str *= corr;
  }
}

namespace {

constexpr int kNx = 68;
constexpr int kNq = 27;

// Nodes of the grid, single-precision values.
const float kXb[kNx] = {
    1e-9f,   1.8e-9f, 3.2e-9f, 5.7e-9f, 1e-8f,   1.8e-8f, 3.2e-8f, 5.7e-8f, 1e-7f,   1.8e-7f,
    3.2e-7f, 5.7e-7f, 1e-6f,   1.4e-6f, 2e-6f,   3e-6f,   4.5e-6f, 6.7e-6f, 1e-5f,   1.4e-5f,
    2e-5f,   3e-5f,   4.5e-5f, 6.7e-5f, 1e-4f,   1.4e-4f, 2e-4f,   3e-4f,   4.5e-4f, 6.7e-4f,
    1e-3f,   1.4e-3f, 2e-3f,   3e-3f,   4.5e-3f, 6.7e-3f, 0.01f,   0.014f,  0.02f,   0.03f,
    0.045f,  0.06f,   0.08f,   0.1f,    0.125f,  0.15f,   0.175f,  0.2f,    0.225f,  0.25f,
    0.275f,  0.3f,    0.325f,  0.35f,   0.375f,  0.4f,    0.45f,   0.5f,    0.55f,   0.6f,
    0.65f,   0.7f,    0.75f,   0.8f,    0.85f,   0.9f,    0.95f,   1.0f};
const float kQs[kNq] = {0.8f,     1.0f,     1.3f,      1.8f,      2.7f,      4.0f,      6.4f,
                        10.0f,    16.0f,    25.0f,     40.0f,     64.0f,     100.0f,    180.0f,
                        320.0f,   570.0f,   1000.0f,   1800.0f,   3200.0f,   5700.0f,   10000.0f,
                        22000.0f, 46000.0f, 100000.0f, 220000.0f, 460000.0f, 1000000.0f};

struct Grv98Work {
  bool ready = false;
  double grid[6][kNq * kNx]; // divided densities, x fastest
  double arrf[kNx + kNq];    // ln x nodes, then ln Q^2 nodes
  int na[2] = {kNx, kNq};
};
Grv98Work g98;

const double kExpSea = static_cast<double>(-0.2f);

double ipow(double b, int n) {
  double r = 1.0;
  for (int i = 0; i < n; ++i) r *= b;
  return r;
}

// Smooth x factors the stored densities are divided by.
void shape_factors(double x, double f[6]) {
  const double sx = std::sqrt(x);
  const double xs = std::pow(x, kExpSea);
  const double t = 1.0 - x;
  f[0] = ipow(t, 3) * sx;
  f[1] = ipow(t, 4) * sx;
  f[2] = ipow(t, 7) * sx;
  f[3] = ipow(t, 7) * xs;
  f[4] = ipow(t, 7) * xs;
  f[5] = ipow(t, 5) * xs;
}

void grv98_build() {
  for (int ix = 0; ix < kNx; ++ix) g98.arrf[ix] = std::log(static_cast<double>(kXb[ix]));
  for (int iq = 0; iq < kNq; ++iq) g98.arrf[kNx + iq] = std::log(static_cast<double>(kQs[iq]));
  for (int iq = 0; iq < kNq; ++iq) {
    for (int ix = 0; ix < kNx - 1; ++ix) {
      double f[6];
      shape_factors(static_cast<double>(kXb[ix]), f);
      for (int n = 0; n < 6; ++n)
        g98.grid[n][iq * kNx + ix] = static_cast<double>(grv98lo_parton[ix][iq][n]) / f[n];
    }
    for (int n = 0; n < 6; ++n) g98.grid[n][iq * kNx + kNx - 1] = 0.0;
  }
  g98.ready = true;
}

} // namespace

void grv98_lo(double x, double scale, double& upv, double& dnv, double& usea, double& dsea,
              double& str, double& chm, double& bot, double& top, double& gl) {
  const int ib = veskdis.nebodek;
  if (ib != 0 && ib != 1) return;
  const double q2 = scale * scale;
  double xw = x;
  double q2g = q2;
  float kval = 1.0f, ksea = 1.0f, delta = 0.0f;
  if (ib == 1) {
    if (w50516.first) fort_line(">>>> GRV98LO with Bodek corr.");
    // Denominator Q^2/2 (1 + sqrt(1 + (2Mx)^2/Q^2)) + 0.419 x; at Q^2 = 0
    // its first term vanishes.
    const double tm = 1.8765446f * x;
    const double den =
        (q2 > 0.0 ? q2 / 2.0 * (1.0 + std::sqrt(1.0 + tm * tm / q2)) : 0.0) + 0.419f * x;
    xw = den != 0.0 ? x * (q2 + 0.223f) / den : 0.0;
    const double r = 1.0 + q2 / 0.71f;
    kval = static_cast<float>((1.0 - 1.0 / ipow(r, 4)) * (q2 + 0.431f) / (q2 + 0.544f));
    ksea = static_cast<float>(q2 / (q2 + 0.38f));
    q2g = q2 < 0.8f ? static_cast<double>(0.8f) : q2;
    delta = static_cast<float>(0.0506f * x - 0.00817f + 0.0798f * x * x);
  } else if (w50516.first) {
    fort_line(">>>> GRV98LO original");
  }
  if (!g98.ready) grv98_build();
  const double arg[2] = {std::log(xw), std::log(q2g)};
  long off[32];
  double wt[32];
  const int nk = dbfint_knots(2, arg, g98.na, g98.arrf, off, wt);
  double v[6];
  for (int n = 0; n < 6; ++n) {
    double r = 0.0;
    for (int i = 0; i < nk; ++i) r += wt[i] * g98.grid[n][off[i]];
    v[n] = r;
  }
  double f[6];
  shape_factors(xw, f);
  upv = v[0] * f[0];
  dnv = v[1] * f[1];
  if (ib == 1) du_correction(delta, upv, dnv);
  double del = v[2] * f[2];
  const double udb = v[3] * f[3];
  if (del > udb) del = 0.0;
  usea = (udb - del) * 0.5;
  dsea = (udb + del) * 0.5;
  str = v[4] * f[4];
  gl = v[5] * f[5];
  chm = bot = top = 0.0;
  if (ib == 1) {
    upv *= kval;
    dnv *= kval;
    usea *= ksea;
    dsea *= ksea;
    str *= ksea;
  }
}
