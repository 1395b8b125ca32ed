// Deep-inelastic differential cross section, structure functions and the
// parton-density entry.
#include "core/dis/disxsec.h"

#include <cmath>
#include <cstdlib>

#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "core/dis/grvpdf.h"
#include "deps/cern/pdflib.h"

namespace {

// Nucleon masses in GeV; dndxdy and structg accept only codes 2212 and 2112 and return 0 (all
// outputs 0) for any other code.
constexpr double kMp = 0.93827231;
constexpr double kMn = 0.93956563;
constexpr double kConstP = 1.5820918371636958; // G_F^2 M / pi, 1e-38 cm^2 / GeV
constexpr double kConstN = 1.5842726017381514;
constexpr double kMw2 = 6432.04; // W mass squared, GeV^2
// Added to x wherever x divides a lepton-mass term, so x = 0 gives a finite term instead of a
// division by zero.
const double kEps = static_cast<double>(1.0e-30f);
// Below this Q^2, dndxdy does not call fnrworld at Q^2 itself; it scales fnrworld(x, kQ2R) by kR0
// Q^2 / (Q^4 + 1), which goes to 0 as Q^2 goes to 0.
const double kQ2R = static_cast<double>(0.35f);
const double kR0 = static_cast<double>(3.207f);

} // namespace

double fnrworld(double x, double q2) {
  // Example: at x = 0.125 and Q^2 = 1, both fractions are 0.5, so theta = 1 + 12 * 0.5 * 0.5 = 4.
  const double theta = 1.0 + 12.0 * (q2 / (q2 + 1.0)) * (0.015625 / (0.015625 + x * x));
  return static_cast<double>(0.0635f) * theta / std::log(q2 / static_cast<double>(0.04f)) +
         static_cast<double>(0.5747f) / q2 -
         static_cast<double>(0.3534f) / (q2 * q2 + static_cast<double>(0.09f));
}

// Q2 is clamped in place, so the caller sees the clamped value. The lower limit is 0.23 (set 7) or
// 0.8 (set 12) only with nebodek 0; otherwise it is 0. The upper limit is 1e6.
void qgdisg(double x, double& q2, double& g, double& u, double& d, double& ub, double& db,
            double& s, double& c, double& b, double& t) {
  const int pdf = veskdis.nepdf;
  const int bodek = veskdis.nebodek;
  double qmin2 = 0.0;
  const double qmax2 = 1.0e6;
  if (pdf == 7 || pdf == 12) {
    if (bodek == 0) qmin2 = pdf == 7 ? static_cast<double>(0.23f) : static_cast<double>(0.8f);
  } else {
    fort_line("You had better use GRV94 or GRV98 ...");
  }
  if (q2 > qmax2) q2 = qmax2;
  if (q2 < qmin2) q2 = qmin2;
  const double scale = std::sqrt(q2);
  double uv = 0, dv = 0;
  g = u = d = ub = db = s = c = b = t = 0.0;
  // Set 7 maps to 33 (grv94di) and set 12 to 38 (grv98_lo). For an unknown code the message is
  // printed and every density stays at the 0 set just above.
  const int ifqg = pdf + 26;
  switch (ifqg) {
  case 31:
    grv94lo(x, scale, uv, dv, ub, db, s, c, b, t, g);
    break;
  case 32:
    grv94ho(x, scale, uv, dv, ub, db, s, c, b, t, g);
    break;
  case 33:
    grv94di(x, scale, uv, dv, ub, db, s, c, b, t, g);
    break;
  case 38:
    grv98_lo(x, scale, uv, dv, ub, db, s, c, b, t, g);
    break;
  default:
    fort_print({"%QGDISG-E: unknown IFQG!", ifqg});
    break;
  }
  // The density routines return valence and sea separately; u and d are returned here as their
  // sum.
  u = ub + uv;
  d = db + dv;
}

void structg(int ipar, int ihad, double e, double x, double y, double& f2, double& xf3, double& ub,
             double& db) {
  f2 = xf3 = 0.0;
  ub = db = 0.0;
  double m;
  if (ihad == 2212)
    m = kMp;
  else if (ihad == 2112)
    m = kMn;
  else
    return;
  // The clamping done by qgdisg affects only the local copy; the caller's x, y and e are
  // unchanged.
  double q2 = 2.0 * m * x * y * e;
  double g, u, d, s, c, b, t;
  qgdisg(x, q2, g, u, d, ub, db, s, c, b, t);
  if (ihad == 2112) { // isospin symmetry: exchange u and d
    const double tu = u, tub = ub;
    u = d, d = tu;
    ub = db, db = tub;
  }
  double q, qb;
  // A neutrino takes the d, s and b quarks and the u-bar, c and t entries as antiquarks. An
  // antineutrino takes the mirrored sets.
  if (ipar > 0) {
    q = d + s + b;
    qb = ub + c + t;
  } else {
    q = u + c + t;
    qb = db + s + b;
  }
  if (ihad == 2112) { // report the proton's u-bar and d-bar
    const double tub = ub;
    ub = db, db = tub;
  }
  // Example: q = 0.3 and qb = 0.1 give F2 = 0.8 and xF3 = 0.4.
  f2 = 2.0 * (q + qb);
  xf3 = 2.0 * (q - qb);
}

double dndxdy(int ipar, int ihad, int icc, double e, double x, double y) {
  double ml = 0.0;
  // With icc 0 the lepton is massless and any ipar passes this point. An unknown flavour is
  // rejected only for charged current.
  if (icc != 0) {
    switch (std::abs(ipar)) {
    case 12:
      ml = 0.00051099906;
      break;
    case 14:
      ml = 0.105658389;
      break;
    case 16:
      ml = 1.7771;
      break;
    default:
      return 0.0;
    }
  }
  double am, cnst;
  if (ihad == 2212)
    am = kMp, cnst = kConstP;
  else if (ihad == 2112)
    am = kMn, cnst = kConstN;
  else
    return 0.0;
  const double ml2 = ml * ml;
  // Physical-region cuts. Example: a muon at e = 1 GeV gives ymax = 1 - 0.1057 = 0.894, and any
  // larger y returns 0.
  const double ymax = 1.0 - ml / e;
  if (ymax < 0.0 || y > ymax) return 0.0;
  double rtt = e * e * (1.0 - y) * (1.0 - y) - ml2;
  if (rtt < 0.0) rtt = 0.0;
  const double qsmx = 2.0 * e * e * (1.0 - y) + 2.0 * e * std::sqrt(rtt) - ml2;
  if (qsmx < 0.0) return 0.0;
  const double c = am * am + 2.0 * am * y * e;
  if (!(x < qsmx / c)) return 0.0;
  if (!(x < 2.0 * y * e / (2.0 * y * e + am))) return 0.0;
  // The lepton energy and momentum are computed in single precision.
  const float elep = static_cast<float>(e - y * e);
  const float plep2 = static_cast<float>(static_cast<double>(elep) * elep - ml2);
  if (plep2 < 0.0f) return 0.0;
  const float plep = std::sqrt(plep2);
  const float cost = static_cast<float>((2.0 * e * elep - ml2 - c * x) * 0.5 / e / plep);
  // The negated test also rejects a NaN cosine.
  if (!(std::fabs(cost) <= 1.0f)) return 0.0;
  const double q2 = 2.0 * am * e * y * x;
  // Example: at Q^2 = kMw2 the factor pw is 0.5, so the cross section is scaled by 0.25.
  const double pw = kMw2 / (q2 + kMw2);
  const double corw = pw * pw;
  double f2, xf3, ub, db;
  structg(ipar, ihad, e, x, y, f2, xf3, ub, db);
  const double xe = x + kEps;
  double a, b;
  // nebodek 1 replaces the y^2/2 term with one weighted by (1 + 4M^2x^2/Q^2)/(1 + R). Any nebodek
  // other than 0 or 1 yields 0.
  if (veskdis.nebodek == 0) {
    const double cor1 = ml2 * y / (4.0 * am * e * xe) - am * x * y / (2.0 * e) -
                        ml2 / (4.0 * e * e) - ml2 / (2.0 * am * e * xe);
    const double cor2 = -ml2 / (4.0 * am * e * xe);
    a = (1.0 - y + y * y / 2.0 + cor1) * f2;
    b = (1.0 - y / 2.0 + cor2) * y * xf3;
  } else if (veskdis.nebodek == 1) {
    const double r = q2 >= kQ2R ? fnrworld(x, q2) : kR0 * q2 / (q2 * q2 + 1.0) * fnrworld(x, kQ2R);
    const double coeff2_1 =
        1.0 - y - am * x * y / (2.0 * e) - ml2 / (4.0 * e * e) - ml2 / (2.0 * am * e * xe);
    const double coeff2_2 = (y * y / 2.0 + ml2 * y / (4.0 * am * e * xe)) *
                            (1.0 + 4.0 * am * am * x * x / q2) / (1.0 + r);
    a = (coeff2_1 + coeff2_2) * f2;
    b = (1.0 - y / 2.0 - ml2 / (4.0 * am * e * xe)) * y * xf3;
  } else {
    return 0.0;
  }
  double res;
  // The xF3 term is added for neutrinos and subtracted for antineutrinos. A negative sum is
  // returned as 0.
  switch (ipar) {
  case 12:
  case 14:
  case 16:
    res = cnst * e * (a + b) * corw;
    break;
  case -12:
  case -14:
  case -16:
    res = cnst * e * (a - b) * corw;
    break;
  default:
    return 0.0;
  }
  return res > 0.0 ? res : 0.0;
}
