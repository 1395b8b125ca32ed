// Quasi-elastic and neutral-current elastic events on a nucleon at rest:
// Q^2 from dsigma/dQ^2 by an envelope scan and rejection, the lepton angle
// from elastic kinematics, a random azimuth about the neutrino.
#include <cmath>
#include <cstdlib>

#include "core/base/mass.h"
#include "core/qe/qe.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "core/base/rnrot.h"
#include "deps/cern/fortran.h"

namespace {

// Acceptance tries of rnelq2.  The envelope is the scanned maximum of
// dsigma/dQ^2, so the acceptance is at least about 1/(Q2max/GeV^2): some
// hundred tries at the highest energies.
constexpr long kMaxQ2Tries = 1000000;
// Redraws of neelsvct for an unphysical lepton angle (lepton masses of the
// cross section and of the mass table differ slightly).
constexpr int kMaxAngleRedraws = 1000;

float fsqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

int g_row = 0; // row of the last call with a code of the table

} // namespace

namespace qe_detail {

void fill_nework(int ipar, const QeRow& row, float e, const float dir[3], const float ptarg[3],
                 const float plep[3], const float pnuc[3]) {
  nework.modene = ipar >= 1 ? 1 : -1;
  nework.numne = 4;
  const int codes[4] = {row.nu, row.targ, row.lep, row.nucl};
  const int iorg[4] = {0, 0, 1, 2}, iflg[4] = {-1, -1, 0, 0}, icrn[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    nework.ipne[i] = codes[i];
    nework.iorgne[i] = iorg[i];
    nework.iflgne[i] = iflg[i];
    nework.icrnne[i] = icrn[i];
  }
  for (int j = 0; j < 3; ++j) {
    nework.pne[0][j] = e * dir[j];
    nework.pne[1][j] = ptarg[j];
    nework.pne[2][j] = plep[j];
    nework.pne[3][j] = pnuc[j];
  }
}

namespace {
// False for a point whose rest-frame lepton is unphysical.
bool physical_point(float enstop, float q2, float mlep, float min) {
  if (mlep < 0.0f) return true;
  const float el = enstop - q2 * 0.5f / min;
  const float pl = fsqrt(el * el - mlep * mlep);
  const float cost = (2.0f * enstop * el - mlep * mlep - q2) * 0.5f / enstop / pl;
  return std::fabs(cost) <= 1.0f;
}
} // namespace

bool envelope_first(double e, int ipar, float q2max, bool verbose, float mlep, float min,
                    int npoints, double& value) {
  const float delta = q2max / 50.0f;
  const float enstop = static_cast<float>(e);
  for (int i = 0; i <= 50 && i < npoints; ++i) {
    const float q2 = static_cast<float>(i) * delta;
    if (!physical_point(enstop, q2, mlep, min)) continue;
    value = verbose ? dnelsq2(e, ipar, q2) : dsigma_quiet(e, ipar, q2);
    return true;
  }
  return false;
}

double envelope_scan(double e, int ipar, float q2max, bool verbose, float mlep, float min) {
  const float delta = q2max / 50.0f;
  const float enstop = static_cast<float>(e);
  const auto physical = [&](float q2) { return physical_point(enstop, q2, mlep, min); };
  const auto sigma = [&](float q2) {
    return verbose ? dnelsq2(e, ipar, q2) : dsigma_quiet(e, ipar, q2);
  };

  double bmax = 0.0, blast = 0.0;
  // One point of a scan; false when the scan stops there.
  const auto step = [&](float q2) {
    if (!physical(q2)) return true;
    const double s = sigma(q2);
    if (s > bmax) bmax = s;
    if (s < blast) return false;
    blast = s;
    return true;
  };

  int ilast = 50;
  for (int i = 0; i <= 50; ++i) {
    if (!step(static_cast<float>(i) * delta)) {
      ilast = i - 1;
      break;
    }
  }
  const float base = static_cast<float>(ilast) * delta;
  const float qprobe = base + 0.02f * delta;
  const double sprobe = physical(qprobe) ? sigma(qprobe) : 0.0;
  if (sprobe > blast) {
    bmax = sprobe;
    blast = sprobe;
    for (int i = 2; i <= 50; ++i)
      if (!step(base + static_cast<float>(i) * 0.02f * delta)) break;
  } else if (ilast != 0) {
    for (int i = 1; i <= 50; ++i)
      if (!step(base - static_cast<float>(i) * 0.02f * delta)) break;
  }
  return bmax;
}

} // namespace qe_detail

float rnelq2(int ipar, float e, int& ierr) {
  ierr = 0;
  const float q2max = fnq2max(e, ipar);
  const double ed = e;
  const double bmax = qe_detail::envelope_scan(ed, ipar, q2max, true);
  if (!(bmax > 0.0)) { // nothing to accept
    ierr = 1;
    return 0.0f;
  }
  for (long itry = 0; itry < kMaxQ2Tries; ++itry) {
    runctl_poll();
    const float q2 = rlu() * q2max;
    const double h = rlu() * bmax;
    if (dnelsq2(ed, ipar, q2) > h) return q2;
  }
  ierr = 1;
  return 0.0f;
}

void neelsvct(int ipar, float e, const float dir[3], int& ierr) {
  ierr = 1;
  for (int i = 0; i < 6; ++i)
    if (qe_detail::kQeRows[i].ipar == ipar) g_row = i;
  const qe_detail::QeRow& row = qe_detail::kQeRows[g_row];

  // Below threshold no Q^2 gives a physical lepton: fail at once.
  float q2lo, q2hi;
  if (!qe_detail::q2_limits(e, qe_detail::lepton_mass(ipar, 0.0f), q2lo, q2hi) || !(q2hi > 0.0f)) {
    fort_print({" NEELSVCT: neutrino energy below the quasi-elastic threshold", e});
    return;
  }

  float ml;
  mcmass(row.lep, ml);
  ml *= 0.001f;
  float q2 = 0.0f, pl = 0.0f, cost = 0.0f;
  bool ok = false;
  for (int iredraw = 0; iredraw < kMaxAngleRedraws && !ok; ++iredraw) {
    int qerr;
    q2 = rnelq2(ipar, e, qerr);
    if (qerr != 0) {
      fort_print({" NEELSVCT: no Q2 accepted within the try limit at E =", e});
      return;
    }
    const float el = e - q2 * 0.5f / 0.938f;
    pl = fsqrt(el * el - ml * ml);
    cost = (2.0f * e * el - ml * ml - q2) * 0.5f / e / pl;
    if (std::fabs(cost) <= 1.0f) {
      ok = true;
    } else {
      fort_write("(' *** WARNING ***  IN NEELSVCT  COST=',G15.7)", {cost});
      fort_print({ipar, cost, pl, ml, e, el, q2, pl});
    }
  }
  if (!ok) {
    fort_print({" NEELSVCT: no physical lepton angle after 1000 draws at E =", e});
    return;
  }

  float dl[3];
  rnrot(cost, dir, dl);

  const float zero[3] = {0.0f, 0.0f, 0.0f};
  float plep[3], pnuc[3];
  for (int j = 0; j < 3; ++j) {
    plep[j] = pl * dl[j];
    pnuc[j] = e * dir[j] - plep[j];
  }
  qe_detail::fill_nework(ipar, row, e, dir, zero, plep, pnuc);
  ierr = 0;
}

void neelsvnt(int ipar, float e, int mode, const float dir[3], int& ierr) {
  ierr = 1;
  int ie;
  if (ipar == 12 || ipar == 14 || ipar == 16)
    ie = 12;
  else if (ipar == -12 || ipar == -14 || ipar == -16)
    ie = -12;
  else
    return;

  neelsvct(ie, e, dir, ierr);
  if (ierr != 0) return;

  nework.modene = mode;
  const int nucl = std::abs(mode) == 51 ? 2212 : 2112;
  nework.ipne[0] = ipar;
  nework.ipne[1] = nucl;
  nework.ipne[2] = ipar;
  nework.ipne[3] = nucl;
  const int iorg[4] = {0, 0, 1, 2}, iflg[4] = {-1, -1, 2, 0}, icrn[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    nework.iorgne[i] = iorg[i];
    nework.iflgne[i] = iflg[i];
    nework.icrnne[i] = icrn[i];
  }
}
