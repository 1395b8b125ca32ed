// The pion cascade: one pion carried through the nucleus in straight steps
// until it leaves, is absorbed or produces hadrons.  Single precision.
#include <cmath>
#include <cstdlib>

#include "core/base/kinematics.h"
#include "core/dis/mpifs.h"
#include "core/base/nucpos.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "nucleus/decay.h"
#include "nucleus/transport.h"

namespace {

constexpr float kMpi = 139.0f;
constexpr float kMn = 939.0f;
constexpr float kPcut = 500.0f; // boundary of the low- and high-momentum regimes, MeV/c
// A pion crosses the sphere in at most 200 steps per segment; this bound is
// reached only by a pion that does not move (zero momentum).
constexpr long kMaxSteps = 1000000;

} // namespace

// The first two arguments are ignored. On return, NABS is −1 when the pion is returned unchanged,
// left the nucleus or was not transported, and 0 when it was absorbed or turned into produced
// hadrons; NZIG counts scatterings.
void eftrace(float /*apn*/, float /*ap*/, int kin, const float x[3], const float pin[3], int& nabs,
             int& nzig, int& kfi, float pout[3]) {
  for (int i = 0; i < 3; ++i) pout[i] = pin[i];
  // A KIN other than ±211 or 111 is returned at once with its momentum unchanged.
  if (std::abs(kin) != 211 && kin != 111) {
    kfi = kin;
    nabs = -1;
    nzig = 0;
    return;
  }
  // A position or momentum that is no finite number has no step and no
  // table row: the pion is returned as it came.
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(pin[i])) {
      fort_print({"eftrace: pion with a non-finite position or momentum; not transported"});
      kfi = kin;
      nabs = -1;
      nzig = 0;
      return;
    }
  }
  const float rmax = eftarget.rmax;
  float xx[3] = {x[0], x[1], x[2]};
  float p[3] = {pin[0], pin[1], pin[2]};
  int ip = kin;
  nzig = 0;
  // The step is one hundredth of the radius, so a straight crossing of the diameter takes about
  // 200 steps.
  const float dxxy = rmax / 100.0f;
  long steps = 0;

  for (;;) { // segment
    float absp = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // The floor keeps the division finite; a zero momentum then gives a zero direction, so the
    // pion does not move.
    if (!(absp > 0.001f)) absp = 0.001f;
    const float dir[3] = {p[0] / absp, p[1] / absp, p[2] / absp};
    float momferm;
    int iwav;
    float nucdir[3];
    // Each segment draws a fresh Fermi momentum and direction for the struck nucleon; its velocity
    // p/E gives the Lorentz factor used with mcvecbst.
    rnferm(momferm, iwav);
    rndir(nucdir);
    const float en = std::sqrt(kMn * kMn + momferm * momferm);
    const float v[3] = {momferm * nucdir[0] / en, momferm * nucdir[1] / en,
                        momferm * nucdir[2] / en};
    const float gammanucl = gamfct(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    float pbst[3] = {p[0], p[1], p[2]};
    const float mdir[3] = {-nucdir[0], -nucdir[1], -nucdir[2]};
    // PBST is used only in the high-momentum branch; the low-momentum branch works from ABSP.
    mcvecbst(pbst, kMpi, mdir, gammanucl);
    const float abspbst = std::sqrt(pbst[0] * pbst[0] + pbst[1] * pbst[1] + pbst[2] * pbst[2]);

    bool next_segment = false;
    while (!next_segment) { // step
      // STEPS counts across all segments, so the bound covers the whole trace.
      if (++steps > kMaxSteps) {
        fort_print({"eftrace: pion still inside after", kMaxSteps, "steps; taken as absorbed"});
        kfi = 100000;
        pout[0] = pout[1] = pout[2] = 0.0f;
        nabs = 0;
        return;
      }
      for (int i = 0; i < 3; ++i) xx[i] = xx[i] + dxxy * dir[i];
      const float dl = std::sqrt(xx[0] * xx[0] + xx[1] * xx[1] + xx[2] * xx[2]);
      // Leaving the sphere returns the current species and momentum, which scatterings may have
      // changed.
      if (dl >= rmax) {
        kfi = ip;
        for (int i = 0; i < 3; ++i) pout[i] = p[i];
        nabs = -1;
        return;
      }
      if (absp <= kPcut) {
        const float tpi = std::sqrt(absp * absp + kMpi * kMpi) - kMpi;
        float pesc, pqe, pabs, pcoh = 0.0f;
        efpqeab(tpi, dl, dxxy, pesc, pqe, pabs, pcoh);
        pqe = pqe * neffpr.fefqe;
        pabs = pabs * neffpr.fefabs;
        const float sum = pqe + pabs;
        // The scaled probabilities are renormalised when their sum exceeds 1: for example 0.6 and
        // 0.6 become 0.5 and 0.5, and PESC becomes 0.
        if (sum > 1.0f) pqe = pqe / sum, pabs = pabs / sum;
        pesc = 1.0f - pqe - pabs;
        const float hit = rlu();
        // Escaping this step keeps the same direction and the same sampled nucleon for the next
        // step.
        if (hit < pesc) continue;
        if (hit < pesc + pabs) {
          // Absorption is marked by the code 100000, a zero momentum and NABS 0.
          kfi = 100000;
          pout[0] = pout[1] = pout[2] = 0.0f;
          nabs = 0;
          return;
        }
        int ipf;
        float pscat[3];
        // A quasi-elastic hit can change both the species and the momentum, so a new segment
        // recomputes the direction and draws a new nucleon.
        efinels(ip, p, ipf, pscat, dl);
        ip = ipf;
        for (int i = 0; i < 3; ++i) p[i] = pscat[i];
        ++nzig;
        next_segment = true;
      } else {
        const int nqpai = necharge(ip);
        // The nucleon's charge is chosen 0 or 1 with equal odds for each step.
        const int nqn = rlu() > 0.5f ? 1 : 0;
        float pesc, pel, pinel, pcoh;
        efpqeabh(abspbst, dl, dxxy, nqpai, nqn, pesc, pel, pinel, pcoh);
        pcoh = pcoh * neffpr.fefcoh;
        pinel = pinel * neffpr.fefinel;
        const float sum = pcoh + pinel;
        if (sum > 1.0f) pcoh = pcoh / sum, pinel = pinel / sum;
        pesc = 1.0f - pcoh - pinel;
        const float hit = rlu();
        if (hit < pesc) continue;
        if (hit < pesc + pcoh) {
          float pscat[3];
          efcohsct(pbst, pscat);
          // The scattered momentum is computed from PBST and then passed back through mcvecbst
          // along NUCDIR.
          mcvecbst(pscat, kMpi, nucdir, gammanucl);
          for (int i = 0; i < 3; ++i) p[i] = pscat[i];
          ++nzig;
          next_segment = true;
        } else {
          int ierror = 0;
          efhadpro(pbst, xx, nqpai, nqn, nucdir, gammanucl, ierror);
          // Only IERROR 1 continues the trace, with the momentum unchanged; any other value ends
          // it like an absorption.
          if (ierror == 1) {
            next_segment = true;
          } else {
            kfi = 100000;
            pout[0] = pout[1] = pout[2] = 0.0f;
            nabs = 0;
            return;
          }
        }
      }
    }
  }
}
