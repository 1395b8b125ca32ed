// PDFLIB layer: nucleon parton densities through STRUCTM, set selection and
// limits through PDFSET, and the density routines behind them.
//
// Supported sets: particle type 1 (nucleon), group 5 (GRV), set 5 GRV94 LO,
// 6 GRV94 NLO (MS-bar), 7 GRV94 DIS scheme (the generator's grv94di, with
// its Bodek-Yang option), 12 GRV98 LO (the generator's grv98_lo, same
// option).  All densities are momentum densities x*f(x, Q^2)
// of the proton, in double precision.
#pragma once

#include <cstdint>

// Selected set (PDFLIB's W50511): type, group, set, MODE = 1000*group+set.
struct W50511Record {
  int32_t nptype; // 1 nucleon; 0 until pdfset has run
  int32_t ngroup; // 5 GRV
  int32_t nset;   // 5, 6, 7 or 12
  int32_t mode;   // 1000*ngroup + nset
  int32_t nfl;    // number of active flavours of the set's Lambda_QCD
  int32_t lo;     // perturbative order: 1 LO, 2 NLO
  double tmas;    // top mass, GeV (passed through; no set uses it)
};

// Lambda_QCD of the selected set for four and five flavours, GeV (W50512).
struct W50512Record {
  double qcdl4, qcdl5;
};

// Validity limits of the selected set (W50513); Q2 in GeV^2.
struct W50513Record {
  double xmin, xmax, q2min, q2max;
};

// Print flag (W50516): 1 makes the next density evaluation print its
// one-line banner; pdfset sets it, structm clears it after a call.
struct W50516Record {
  int32_t first;
};

extern W50511Record w50511;
extern W50512Record w50512;
extern W50513Record w50513;
extern W50516Record w50516;

// A density routine with STRUCTM's arguments.
using PdfDensityFn = void (*)(double x, double scale, double& upv, double& dnv, double& usea,
                              double& dsea, double& str, double& chm, double& bot, double& top,
                              double& glu);

// The generator's additions to PDFLIB, installed by its density module
// before main.  RULE, when set, runs in PDFSET right after the chosen set's
// defaults are stored in w50511/w50513 and before the caller's explicit
// limits replace them; it may change w50513 (null leaves PDFLIB's PDFSET
// unchanged).  GRV94DI and GRV98_LO are the densities STRUCTM returns for
// sets 7 and 12.
struct PdfsetHookRecord {
  void (*rule)();
  PdfDensityFn grv94di;
  PdfDensityFn grv98_lo;
};

extern PdfsetHookRecord pdfsethook;

// PDFSET: selects the set and fills w50511, w50512, w50513 and w50516.
// PARM[i]/VALUE[i], i < N (N <= 20; a null or blank name ends the list):
// "NPTYPE", "NGROUP", "NSET", "MODE" (1000*group+set), "TMAS", and explicit
// limits "XMIN", "XMAX", "Q2MIN", "Q2MAX", which override the set's
// defaults.  With the generator's rule on (the default) pdfsethook.rule runs
// between the two.
// An unknown name or a set without densities is a fatal error.
void pdfset(const char* const parm[], const double value[], int n);

// Turns the generator's rule (pdfsethook) in pdfset on (eventgen, the default) or
// off (PDFLIB's own limits, as the sample programs have them).
void pdfset_system_rule(bool on);

// STRUCTM: proton momentum densities of the set chosen by pdfset at X and
// SCALE = Q (GeV): u valence, d valence, u-bar, d-bar, s (= s-bar), c, b, t,
// gluon, each clipped at 0.  For sets 5-7 c, b and t are those of the GRV
// 1992 fit (grvlo_heavy for set 5, grvho_heavy for 6 and 7).  Every density
// is 0 for X > XMAX, and for X <= 0 or X >= 1 with an error line.  A call
// before pdfset is a fatal error.
void structm(double x, double scale, double& upv, double& dnv, double& usea, double& dsea,
             double& str, double& chm, double& bot, double& top, double& glu);

// GRV94 LO densities (single-precision evaluation).  CHM = BOT = TOP = 0.
void grv94lo(double x, double scale, double& upv, double& dnv, double& usea, double& dsea,
             double& str, double& chm, double& bot, double& top, double& gl);

// GRV94 NLO MS-bar densities (single-precision evaluation).
void grv94ho(double x, double scale, double& upv, double& dnv, double& usea, double& dsea,
             double& str, double& chm, double& bot, double& top, double& gl);

// GRV94 valence-type shape N x^a (1 + A x^b + x (B + C sqrt x)) (1-x)^D.
float gr94fv(float x, float n, float ak, float bk, float a, float b, float c, float d);

// GRV94 sea/gluon shape (x^a (A + x (B + x C)) L^b + s^al exp(-E + sqrt(E' s^be L))) (1-x)^D,
// L = ln(1/x); 0 for x <= 0.
float gr94fw(float x, float s, float al, float be, float ak, float bk, float a, float b, float c,
             float d, float e, float es);

// GRV94 strange shape s^al / L^a (1 + A sqrt x + B x) (1-x)^D exp(-E + sqrt(E' s^be L));
// 0 for x <= 0.
float gr94fws(float x, float s, float al, float be, float ak, float ag, float b, float d, float e,
              float es);

// GRV 1992 heavy-quark shape (s - s_h)^al / L^a (1 + A sqrt x + B x) (1-x)^D
// exp(-E + sqrt(E' s^be L)), L = ln(1/x); 0 for s <= s_h.
float grvfws(float x, float s, float sh, float al, float be, float ak, float ag, float b, float d,
             float e, float es);

// GRV 1992 NLO MS-bar (GRVHO) heavy-quark momentum densities x c, x b, x t
// (t = 0) at X and SCALE = Q (GeV), single-precision evaluation.
void grvho_heavy(double x, double scale, double& chm, double& bot, double& top);

// The same for the GRV 1992 LO fit (GRVLO).
void grvlo_heavy(double x, double scale, double& chm, double& bot, double& top);

// Linear interpolation in NARG (1..5) dimensions: ARG the point, NA the node
// counts, ENT the node lists one after the other, TABLE the values with the
// first index fastest.  Extrapolates linearly outside the nodes; 0 for a
// bad NARG.
double dbfint(int narg, const double* arg, const int* na, const double* ent, const double* table);

// The knots of dbfint: flat offsets OFF and weights WT of the nodes whose
// weighted sum, in this order, is the interpolated value; returns their
// number (0 for a bad NARG).
int dbfint_knots(int narg, const double* arg, const int* na, const double* ent, long off[32],
                 double wt[32]);

// GRV98 LO grid: parton[m][q][n] at x node m (0..66), Q^2 node q (0..26),
// distribution n (0 x u_v, 1 x d_v, 2 x(dbar-ubar), 3 x(ubar+dbar), 4 x s,
// 5 x g).  Generated source.
extern const float grv98lo_parton[67][27][6];
