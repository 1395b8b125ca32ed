// Nucleon cascade: a nucleon stepped through the target in 0.2 fm steps,
// with the local density and a struck nucleon from the local Fermi gas
// at every step, its collision partners stacked and tracked in turn.
#include <cmath>

#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "nucleus/nncoll.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"

namespace {

inline float sqrt_r(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

// Caps the pions and final nucleons one call stores in pout, idout and posout.
constexpr int kMaxOut = 20;   // outputs of one cascade
// Caps the nucleons queued in nrstack; partners struck once it is full are not tracked.
constexpr int kMaxStack = 20; // nucleons of one cascade
constexpr float kStep = 0.2f; // fm
// Steps of one nucleon before it is taken as having left: far more than
// any path through the largest nucleus with every allowed collision.
constexpr long kMaxSteps = 1000000;

// Set by nrinit, which nrprton calls on first use; nrprton_reset clears it so the next call
// rebuilds the density.
bool initialised = false;
NrCollision collision = nrnuc; // the test seam may put another
float xtr[3];
float offset[3];

// With rscale = 2.73 the radius is 6 fm, giving 30 steps of 0.2 fm in bin_count.
float tracking_radius(const NrtaergetRecord& target) { return target.rscale / 2.73f * 6.0f; }

// Number of 0.2 fm bins out to the tracking radius (nearest integer).
int bin_count(float rmax) {
  const int n = static_cast<int>(std::lround(static_cast<double>(rmax / kStep)));
  return n < 50 ? n : 50;
}

} // namespace

float nrroxy(float r) {
  const float c = nrtaerget.crad, a = nrtaerget.adiff, w = nrtaerget.wshape;
  const float x = r / c;
  const float rho0 =
      (1.0f + w * x * x) / (1.0f + static_cast<float>(std::exp(static_cast<double>((r - c) / a))));
  float f = 1.0f;
  if (r != 0.0f) {
    const float z = 2.76f * r;
    f = static_cast<float>(std::sin(static_cast<double>(z))) / z;
  }
  const float g = 0.35f * r;
  const float d = 0.102f * f * static_cast<float>(std::exp(-static_cast<double>(g * g)));
  const float h = rho0 - d;
  if (h >= 1.0f) return 0.9999999f;
  if (h <= 0.0f) return 1e-7f;
  return h;
}

// rho gets the shape at each bin's inner radius, and prob the shell volume 4π/3 (ro^3 - r^3) times
// the mean density of the bin's two edges. The last bin uses its own density. For rbin 0.2 the
// first shell is about 0.0335 fm^3.
void nrrodis(float rmin, float rbin, int nbin, float prob[], float rho[]) {
  float r = rmin - rbin;
  for (int i = 0; i < nbin; ++i) {
    r = r + rbin;
    rho[i] = nrroxy(r);
    const float ro = r + rbin;
    prob[i] = (ro * ro * ro - r * r * r) * 12.5664f / 3.0f;
  }
  for (int i = 0; i < nbin - 1; ++i) prob[i] = (rho[i] + rho[i + 1]) * prob[i] * 0.5f;
  prob[nbin - 1] = prob[nbin - 1] * rho[nbin - 1];
}

// Scales rho so that its shell integral equals atarg; the start == 0 check only runs after the
// bins are filled.
void nrinit(const NrtaergetRecord& target, int start) {
  const float rmax = tracking_radius(target);
  nrcms.pfermi = 1000.0f * target.pfermi;
  const int nbin = bin_count(rmax);
  fort_print({"#of bins in nucleus for zururodaz = ", nbin});
  float probm[50];
  nrrodis(0.0f, kStep, nbin, probm, nrdis.rho);
  if (start == 0) {
    fort_print({"THIS MODE IS NOT GUARANTEED NOW (see nrinit)"});
    fort_stop(1);
  }
  float sum = 0.0f;
  for (int i = 0; i < nbin; ++i) sum += probm[i];
  nrdis.fnorm = target.atarg / sum;
  for (int i = 0; i < nbin; ++i) nrdis.rho[i] *= nrdis.fnorm;
  initialised = true;
}

void nrstp(float off[3], int start, int /*mode*/) {
  if (start == 1) off[0] = off[1] = off[2] = 0.0f;
}

// Prepares one step at radius r. It picks the struck nucleon's charge with probability Z/A and
// interpolates the normalised density at r. It then draws a momentum uniform inside the Fermi
// sphere (p = pf u^(1/3)) with an isotropic direction. Finally it forms the pair's s, its momentum
// direction, and the velocity -ptot/e that nrnuc uses to return products to the nucleus frame.
void nrfermi(float r) {
  const float zfrac = nrtaerget.ztarg / nrtaerget.atarg;
  nrpart.zfrac = zfrac;
  if (zfrac > 1.0f) {
    fort_print({"NUMBNDP is larger than NUMATOM, see necard"});
    fort_stop(1);
  }
  const int nbin = bin_count(tracking_radius(nrtaerget));
  const float pf = 1000.0f * nrtaerget.pfermi;
  nrcms.pfermi = pf;
  nrcms.iprot = ranf() < zfrac ? 1 : 0;
  int lo, hi;
  float frac;
  nrhis(r, kStep, nbin, lo, hi, frac);
  nrcms.rho10 = 0.1f * (nrdis.rho[hi - 1] * frac + (1.0f - frac) * nrdis.rho[lo - 1]);
  const float p =
      pf * static_cast<float>(std::pow(static_cast<double>(ranf()), static_cast<double>(0.3333f)));
  float pst[3];
  nrranve(p, pst, 2.0f, -1.0f);
  // For pf = 250 MeV, amstar = sqrt(866761 - 62500) ≈ 896.8 MeV.
  const float ams = sqrt_r(866761.0f - pf * pf);
  nrcms.amstar = ams;
  const float e = sqrt_r(ams * ams + p * p) + nrint.e;
  float ptot[3];
  for (int k = 0; k < 3; ++k) ptot[k] = nrint.p[k] + pst[k];
  const float pabs = sqrt_r(ptot[0] * ptot[0] + ptot[1] * ptot[1] + ptot[2] * ptot[2]);
  for (int k = 0; k < 3; ++k) {
    nrcms.pdir[k] = ptot[k] / pabs;
    nrcms.beta[k] = -ptot[k] / e;
  }
  nrcms.s = e * e - pabs * pabs;
}

void nrprton_reset() { initialised = false; }

void nrprton_set_collision(NrCollision collide) { collision = collide ? collide : nrnuc; }

void nrprton(const NrtaergetRecord& target, const float posin[3], const float pin[4], int id,
             float pout[][4], int idout[], float posout[][3], int& nout, int mode, int start) {
  const float rmax = tracking_radius(target);
  if (!initialised) nrinit(target, start);
  if (id == 2212) {
    nrstack.chstk[0] = 1.0f;
  } else if (id == 2112) {
    nrstack.chstk[0] = 0.0f;
  } else {
    fort_print({"*** NUCPRTON ERROR call for wrong track id=", id});
    return;
  }
  nrstack.amstk[0] = 939.0f;
  for (int k = 0; k < 3; ++k) nrstack.posstk[0][k] = posin[k];
  for (int k = 0; k < 4; ++k) nrstack.pstk[0][k] = pin[k];

  const float pf = 1000.0f * target.pfermi;
  // Below the Fermi momentum the nucleon is returned unchanged as the only output.
  if (sqrt_r(pin[0] * pin[0] + pin[1] * pin[1] + pin[2] * pin[2]) < pf) {
    for (int k = 0; k < 4; ++k) pout[0][k] = pin[k];
    for (int k = 0; k < 3; ++k) posout[0][k] = posin[k];
    idout[0] = id;
    nout = 1;
    return;
  }

  nrstp(offset, start, mode);
  nrstack.nstk = 1;
  nout = 0;
  // The stack grows while it is walked, so struck partners are tracked after every nucleon queued
  // before them.
  for (int ks = 0; ks < nrstack.nstk && nout < kMaxOut; ++ks) {
    nrint.amass = nrstack.amstk[ks];
    nrint.charge = nrstack.chstk[ks];
    nrint.e = nrstack.pstk[ks][3];
    for (int k = 0; k < 3; ++k) nrint.p[k] = nrstack.pstk[ks][k];
    float pa = sqrt_r(nrint.p[0] * nrint.p[0] + nrint.p[1] * nrint.p[1] + nrint.p[2] * nrint.p[2]);
    for (int k = 0; k < 3; ++k) nrint.dir[k] = nrint.p[k] / pa;
    // Only the first nucleon starts from the offset; the partners' stored positions already
    // include it.
    if (ks == 1) offset[0] = offset[1] = offset[2] = 0.0f;
    for (int k = 0; k < 3; ++k) xtr[k] = nrstack.posstk[ks][k] + offset[k];

    for (long step = 0; step < kMaxSteps; ++step) {
      for (int k = 0; k < 3; ++k) xtr[k] = xtr[k] + kStep * nrint.dir[k];
      const float r = sqrt_r(xtr[0] * xtr[0] + xtr[1] * xtr[1] + xtr[2] * xtr[2]);
      if (r > rmax) break;
      nrfermi(r);
      // 3526884 equals (2 × 939)^2; below that s no collision is tried.
      if (nrcms.s < 3526884.0f) continue;
      int ides;
      collision(ides);
      if (ides == 1) continue;
      // nrnuc sets ides to -1, -2 or -3 for elastic, N Delta and Delta Delta, so this counts 0, 1
      // or 2 pions, found in slots 1 and 3.
      const int npi = -ides - 1;
      for (int j = 0; j < npi; ++j) {
        const int slot = j == 0 ? 1 : 3;
        // Stops one short of kMaxOut so the nucleon's own final state still fits.
        if (nout >= kMaxOut - 1) continue;
        const float ch = nucnewprd.chnn[slot];
        idout[nout] = ch > 0.0f ? 211 : (ch < 0.0f ? -211 : 111);
        for (int k = 0; k < 4; ++k) pout[nout][k] = nucnewprd.pnn[slot][k];
        for (int k = 0; k < 3; ++k) posout[nout][k] = xtr[k];
        ++nout;
      }
      nrint.charge = nucnewprd.chnn[0];
      nrint.e = nucnewprd.pnn[0][3];
      for (int k = 0; k < 3; ++k) nrint.p[k] = nucnewprd.pnn[0][k];
      pa = sqrt_r(nrint.p[0] * nrint.p[0] + nrint.p[1] * nrint.p[1] + nrint.p[2] * nrint.p[2]);
      for (int k = 0; k < 3; ++k) nrint.dir[k] = nrint.p[k] / pa;
      // The partner in slot 2 is queued at the collision point, or lost when the stack is full.
      if (nrstack.nstk < kMaxStack) {
        const int n = nrstack.nstk;
        nrstack.chstk[n] = nucnewprd.chnn[2];
        nrstack.amstk[n] = 939.0f;
        for (int k = 0; k < 4; ++k) nrstack.pstk[n][k] = nucnewprd.pnn[2][k];
        for (int k = 0; k < 3; ++k) nrstack.posstk[n][k] = xtr[k];
        nrstack.nstk = n + 1;
      }
    }
    // Reached on passing rmax or after kMaxSteps; any nonzero charge is written as a proton.
    if (nout < kMaxOut) {
      for (int k = 0; k < 3; ++k) posout[nout][k] = xtr[k];
      for (int k = 0; k < 3; ++k) pout[nout][k] = nrint.p[k];
      pout[nout][3] = nrint.e;
      idout[nout] = nrint.charge != 0.0f ? 2212 : 2112;
      ++nout;
    }
  }
}
