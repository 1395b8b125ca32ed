// The coherent-pion event generator: the trials of either model and the
// primary record of the event.
#include "core/coh/coh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/base/kinematics.h"
#include "core/base/mass.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "core/coh/coh_common.h"
#include "deps/cern/fortran.h"

namespace {

using namespace cohdetail;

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
  along_q_d(k, ed, ql, qt, u, beta, psi, std::sqrt(std::fabs(epi * epi - mp * mp)), ppi);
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
  // Where the model makes no event at a modest cost, fail at once instead
  // of after the try limit.
  const bool possible = cohcrsne_reach(e, ipar, cc ? 1 : 0);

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
    const long ntries = possible && region == kCohKartOpen ? g_try_limit : 0;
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
      lepton_pion_d(k, e, q2, nu, t, 6.2831855 * rbeta, psi, mlep, pimass, plep, ppi);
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
