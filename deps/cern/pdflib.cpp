// PDFLIB layer: PDFSET, STRUCTM, the GRV94 LO and NLO closed forms with
// their shape functions, and the multidimensional linear interpolation.
#include "deps/cern/pdflib.h"

#include <cmath>
#include <cstring>
#include <string>

#include "deps/cern/fortran.h"
#include "deps/cern/grv94.h"

// Process-wide PDFLIB state. pdfset writes the selection (w50511), the Lambda values (w50512) and
// the limits (w50513) and sets w50516.first; structm reads them and clears first.
W50511Record w50511 = {0, 0, 0, 0, 0, 0, 0.0};
W50512Record w50512 = {0.0, 0.0};
W50513Record w50513 = {0.0, 0.0, 0.0, 0.0};
W50516Record w50516 = {0};
// The rule hook runs inside pdfset before explicit limits. grv94di and grv98_lo evaluate sets 7
// and 12, and structm stops the run when the one it needs is null.
PdfsetHookRecord pdfsethook = {nullptr, nullptr, nullptr};

namespace {

// When false, pdfset skips pdfsethook.rule; set through pdfset_system_rule.
bool g_system_rule = true;

// DS is sqrt(s) and S2, S3 are powers of s, computed once per evaluation and shared by every
// coefficient.
float poly(const Grv94Poly& p, float ds, float s, float s2, float s3) {
  return p.c0 + p.ch * ds + p.c1 * s + p.c2 * s2 + p.c3 * s3;
}

// Name of a pdfset parameter without trailing blanks; empty for the end.
std::string parm_name(const char* p) {
  // Reads at most 20 bytes, so a name need not be null-terminated. A null pointer or an all-blank
  // name gives empty, which ends pdfset's list.
  if (p == nullptr) return {};
  std::string s(p, strnlen(p, 20));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// Only NPTYPE 1, NGROUP 5 with NSET 5, 6, 7 or 12 are provided.
bool have_set(int nptype, int ngroup, int nset) {
  return nptype == 1 && ngroup == 5 && (nset == 5 || nset == 6 || nset == 7 || nset == 12);
}

} // namespace

// ---------------------------------------------------------------------------
// GRV94 shape functions (single precision).

float gr94fv(float x, float n, float ak, float bk, float a, float b, float c, float d) {
  const float dx = std::sqrt(x);
  return n * std::pow(x, ak) * (1.0f + a * std::pow(x, bk) + x * (b + c * dx)) *
         std::pow(1.0f - x, d);
}

float gr94fw(float x, float s, float al, float be, float ak, float bk, float a, float b, float c,
             float d, float e, float es) {
  // Guards log(1/x) against x <= 0; gr94fws does the same.
  if (x <= 0.0f) return 0.0f;
  const float lx = std::log(1.0f / x);
  return (std::pow(x, ak) * (a + x * (b + x * c)) * std::pow(lx, bk) +
          std::pow(s, al) * std::exp(-e + std::sqrt(es * std::pow(s, be) * lx))) *
         std::pow(1.0f - x, d);
}

float gr94fws(float x, float s, float al, float be, float ak, float ag, float b, float d, float e,
              float es) {
  if (x <= 0.0f) return 0.0f;
  const float dx = std::sqrt(x);
  const float lx = std::log(1.0f / x);
  return std::pow(s, al) / std::pow(lx, ak) * (1.0f + ag * dx + b * x) * std::pow(1.0f - x, d) *
         std::exp(-e + std::sqrt(es * std::pow(s, be) * lx));
}

// ---------------------------------------------------------------------------
// GRV94 evaluation shared by the three sets.

void grv94_eval(const Grv94Set& set, float x, float q2, Grv94Out& out) {
  // s = ln(ln(Q2/Lambda^2) / ln(mu2/Lambda^2)), with Q2 raised to mu2 first. Any Q2 below mu2
  // therefore gives the densities at mu2, where the ratio is 1 and s = 0.
  const float lam2 = set.lam * set.lam;
  const float s = std::log(std::log(std::max(q2, set.mu2) / lam2) / std::log(set.mu2 / lam2));
  const float ds = std::sqrt(s);
  const float s2 = s * s;
  const float s3 = s2 * s;
  // Each shape argument is its polynomial in s, in the order listed in Grv94Set; fw uses all ten,
  // fv seven and the strange call eight.
  auto fv = [&](const Grv94Poly* p) {
    return gr94fv(x, poly(p[0], ds, s, s2, s3), poly(p[1], ds, s, s2, s3),
                  poly(p[2], ds, s, s2, s3), poly(p[3], ds, s, s2, s3), poly(p[4], ds, s, s2, s3),
                  poly(p[5], ds, s, s2, s3), poly(p[6], ds, s, s2, s3));
  };
  auto fw = [&](const Grv94Poly* p) {
    return gr94fw(x, s, poly(p[0], ds, s, s2, s3), poly(p[1], ds, s, s2, s3),
                  poly(p[2], ds, s, s2, s3), poly(p[3], ds, s, s2, s3), poly(p[4], ds, s, s2, s3),
                  poly(p[5], ds, s, s2, s3), poly(p[6], ds, s, s2, s3), poly(p[7], ds, s, s2, s3),
                  poly(p[8], ds, s, s2, s3), poly(p[9], ds, s, s2, s3));
  };
  out.uv = fv(set.uv);
  out.dv = fv(set.dv);
  out.del = fv(set.del);
  out.udb = fw(set.udb);
  const Grv94Poly* p = set.str;
  out.str =
      gr94fws(x, s, poly(p[0], ds, s, s2, s3), poly(p[1], ds, s, s2, s3), poly(p[2], ds, s, s2, s3),
              poly(p[3], ds, s, s2, s3), poly(p[4], ds, s, s2, s3), poly(p[5], ds, s, s2, s3),
              poly(p[6], ds, s, s2, s3), poly(p[7], ds, s, s2, s3));
  out.glu = fw(set.glu);
}

namespace {

// Evaluates in single precision at Q2 = scale^2 and splits the sea in double: usea = (udb - del)/2
// and dsea = (udb + del)/2. So udb 0.3 and del 0.02 give 0.14 and 0.16. Heavy quarks are zero
// here; structm adds them.
void grv94_public(const Grv94Set& set, double x, double scale, double& upv, double& dnv,
                  double& usea, double& dsea, double& str, double& chm, double& bot, double& top,
                  double& gl) {
  const float xs = static_cast<float>(x);
  const float q = static_cast<float>(scale);
  Grv94Out o;
  grv94_eval(set, xs, q * q, o);
  upv = o.uv;
  dnv = o.dv;
  usea = (static_cast<double>(o.udb) - o.del) * 0.5;
  dsea = (static_cast<double>(o.udb) + o.del) * 0.5;
  str = o.str;
  chm = bot = top = 0.0;
  gl = o.glu;
}

} // namespace

void grv94lo(double x, double scale, double& upv, double& dnv, double& usea, double& dsea,
             double& str, double& chm, double& bot, double& top, double& gl) {
  grv94_public(kGrv94Lo, x, scale, upv, dnv, usea, dsea, str, chm, bot, top, gl);
}

void grv94ho(double x, double scale, double& upv, double& dnv, double& usea, double& dsea,
             double& str, double& chm, double& bot, double& top, double& gl) {
  grv94_public(kGrv94Ho, x, scale, upv, dnv, usea, dsea, str, chm, bot, top, gl);
}

// ---------------------------------------------------------------------------
// Multidimensional linear interpolation.

int dbfint_knots(int narg, const double* arg, const int* na, const double* ent, long off[32],
                 double wt[32]) {
  // At most 5 arguments, so at most 2^5 = 32 corners fit OFF and WT. Any other NARG gives 0
  // corners and dbfint returns 0.
  if (narg < 1 || narg > 5) return 0;
  // Starts with one corner of weight 1 at offset 0. Each dimension either shifts every corner
  // (exact node hit) or splits each corner in two, the upper half taking the next node. An axis
  // with fewer than two nodes is skipped, though its nodes are still stepped over in ENT.
  int nk = 1;
  off[0] = 0;
  wt[0] = 1.0;
  long stride = 1;
  int first = 0; // position of this dimension's nodes in ENT
  for (int k = 0; k < narg; ++k) {
    const int m = na[k];
    const double* e = ent + first;
    const double x = arg[k];
    if (m >= 2) {
      int lower = 0; // 1-based lower node of the cell, 0 for an exact hit
      double eta = 0.0;
      bool hit = false;
      long hitpos = 0;
      // Two nodes make one cell, so lower is 1 unless x equals a node; x outside them is
      // extrapolated from that cell.
      if (m == 2) {
        if (x == e[0]) {
          hit = true;
          hitpos = 0;
        } else if (x == e[1]) {
          hit = true;
          hitpos = 1;
        } else {
          lower = 1;
        }
      } else {
        // Binary search over 1-based nodes with sentinels 0 and m+1 leaves lo as the last node
        // below x. It is clamped to 1..m-1 so points outside extrapolate from the end cell. For
        // nodes {1,2,4} and x = 3, lo ends at 2 and eta = (3-2)/(4-2) = 0.5.
        int lo = 0, hi = m + 1;
        while (hi - lo > 1) {
          const int mid = (lo + hi) / 2;
          if (x < e[mid - 1]) {
            hi = mid;
          } else if (x == e[mid - 1]) {
            hit = true;
            hitpos = mid - 1;
            break;
          } else {
            lo = mid;
          }
        }
        if (!hit) lower = lo < 1 ? 1 : (lo > m - 1 ? m - 1 : lo);
      }
      // An exact hit adds no corners, so NK is 2 to the number of dimensions actually
      // interpolated.
      if (hit) {
        for (int i = 0; i < nk; ++i) off[i] += hitpos * stride;
      } else {
        // Each corner of weight w becomes w(1-eta) at the lower node and w eta at the upper; one
        // dimension with eta 0.5 gives 0.5 and 0.5.
        eta = (x - e[lower - 1]) / (e[lower] - e[lower - 1]);
        for (int i = 0; i < nk; ++i) {
          const double w = wt[i];
          off[i] += (lower - 1) * stride;
          off[nk + i] = off[i] + stride;
          wt[i] = w - w * eta;
          wt[nk + i] = w * eta;
        }
        nk *= 2;
      }
      // The first argument varies fastest in TABLE, so the stride is the product of the earlier
      // node counts.
      stride *= m;
    }
    first += m;
  }
  return nk;
}

// A weighted sum over the corners, which reproduces any function linear in each argument
// separately within a cell.
double dbfint(int narg, const double* arg, const int* na, const double* ent, const double* table) {
  long off[32];
  double wt[32];
  const int nk = dbfint_knots(narg, arg, na, ent, off, wt);
  double r = 0.0;
  for (int i = 0; i < nk; ++i) r += wt[i] * table[off[i]];
  return r;
}

// ---------------------------------------------------------------------------
// Set selection and the density dispatcher.

void pdfset_system_rule(bool on) { g_system_rule = on; }

// Starts from the current selection, so a call naming only some parameters keeps the others;
// NPTYPE alone restarts at 1. Names are read until the first empty one, at most 20, and an unknown
// name stops the run. MODE 5006 gives NGROUP 5 and NSET 6.
void pdfset(const char* const parm[], const double value[], int n) {
  int nptype = 1, ngroup = w50511.ngroup, nset = w50511.nset;
  double tmas = w50511.tmas;
  bool have_xmin = false, have_xmax = false, have_q2min = false, have_q2max = false;
  double xmin = 0, xmax = 0, q2min = 0, q2max = 0;
  if (n > 20) n = 20;
  for (int i = 0; i < n; ++i) {
    const std::string name = parm_name(parm[i]);
    if (name.empty()) break;
    const double v = value[i];
    if (name == "NPTYPE")
      nptype = static_cast<int>(std::lround(v));
    else if (name == "NGROUP")
      ngroup = static_cast<int>(std::lround(v));
    else if (name == "NSET")
      nset = static_cast<int>(std::lround(v));
    else if (name == "MODE") {
      const long m = std::lround(v);
      ngroup = static_cast<int>(m / 1000);
      nset = static_cast<int>(m % 1000);
    } else if (name == "TMAS")
      tmas = v;
    else if (name == "XMIN")
      have_xmin = true, xmin = v;
    else if (name == "XMAX")
      have_xmax = true, xmax = v;
    else if (name == "Q2MIN")
      have_q2min = true, q2min = v;
    else if (name == "Q2MAX")
      have_q2max = true, q2max = v;
    else {
      fort_line("PDFSET: unknown parameter name " + name);
      fort_stop(1);
    }
  }
  // Checked after the whole list is read, so the order of the names does not matter; a refused set
  // stops before any state changes.
  if (!have_set(nptype, ngroup, nset)) {
    fort_write("(' PDFSET: no parton densities for NPTYPE =',I3,', NGROUP =',I3,', NSET =',I4)",
               {nptype, ngroup, nset});
    fort_stop(1);
  }
  w50511.nptype = nptype;
  w50511.ngroup = ngroup;
  w50511.nset = nset;
  w50511.mode = 1000 * ngroup + nset;
  w50511.tmas = tmas;
  // Defaults of the set: validity range and Lambda_QCD of the publications.
  if (nset == 12) {
    w50511.nfl = 4;
    w50511.lo = 1;
    w50512 = {0.175, 0.132};
    w50513 = {1.0e-9, 1.0, 0.8, 1.0e6};
  } else {
    w50511.nfl = 4;
    w50511.lo = nset == 5 ? 1 : 2;
    w50512 = {0.200, nset == 5 ? 0.153 : 0.131};
    w50513 = {1.0e-5, 1.0, 0.4, 1.0e6};
  }
  // The generator's own minimum Q^2, before explicit limits replace it.
  if (g_system_rule && pdfsethook.rule != nullptr) pdfsethook.rule();
  if (have_xmin) w50513.xmin = xmin;
  if (have_xmax) w50513.xmax = xmax;
  if (have_q2min) w50513.q2min = q2min;
  if (have_q2max) w50513.q2max = q2max;
  // Marks the next structm as the first after a selection.
  w50516.first = 1;
}

void structm(double x, double scale, double& upv, double& dnv, double& usea, double& dsea,
             double& str, double& chm, double& bot, double& top, double& glu) {
  // The zero-initialised selection fails have_set until a pdfset has succeeded.
  if (!have_set(w50511.nptype, w50511.ngroup, w50511.nset)) {
    fort_line("STRUCTM: no parton-density set selected (PDFSET not called)");
    fort_stop(1);
  }
  // Zeroed first, so every early return, and every density a set does not give, leaves 0.
  upv = dnv = usea = dsea = str = chm = bot = top = glu = 0.0;
  // Outside 0 < x < 1 every density is zero, with an error line; above the
  // set's XMAX every density is zero without one.
  if (!(x > 0.0 && x < 1.0)) {
    fort_write("(' STRUCTM: X =',1PE15.6,' OUTSIDE 0 < X < 1, ALL DENSITIES SET TO 0')", {x});
    return;
  }
  // Above XMAX the zeros stand without a message.
  if (x > w50513.xmax) return;
  switch (w50511.nset) {
  case 5:
    grv94lo(x, scale, upv, dnv, usea, dsea, str, chm, bot, top, glu);
    break;
  case 6:
    grv94ho(x, scale, upv, dnv, usea, dsea, str, chm, bot, top, glu);
    break;
  case 7:
  default: {
    // Only set 12 reaches the default branch, since have_set admits no other number.
    const PdfDensityFn f = w50511.nset == 7 ? pdfsethook.grv94di : pdfsethook.grv98_lo;
    if (f == nullptr) {
      fort_line(" STRUCTM: THE DENSITIES OF THIS SET ARE NOT LINKED");
      fort_stop(1);
    }
    f(x, scale, upv, dnv, usea, dsea, str, chm, bot, top, glu);
    break;
  }
  }
  w50516.first = 0;
  // The GRV94 sets carry no heavy quarks: c, b and t come from the 1992 fit
  // of the same order (LO for set 5, MS-bar NLO for sets 6 and 7).
  if (w50511.nset >= 5 && w50511.nset <= 7) {
    if (w50511.nset == 5)
      grvlo_heavy(x, scale, chm, bot, top);
    else
      grvho_heavy(x, scale, chm, bot, top);
  }
  // !(v > 0) also catches NaN, so negative values and NaN both become 0.
  auto clip = [](double& v) {
    if (!(v > 0.0)) v = 0.0;
  };
  clip(upv), clip(dnv), clip(usea), clip(dsea), clip(str), clip(chm), clip(bot), clip(top),
      clip(glu);
}
