// Kaon transport: a charged kaon, K-long or K-short carried through the
// fixed-nucleus tracker, with its outgoing code.  MeV/c and fm at the
// interface, GeV inside the tracker.
#include <cmath>

#include "core/base/random.h"
#include "deps/cern/fortran.h"
#include "nucleus/records.h"
#include "nucleus/tracker.h"
#include "nucleus/transport.h"

namespace {

constexpr int kSlots = 20; // particles the tracker may hold for one kaon

// Working arrays of the kaon transport, kept between calls.
struct EfkaonWork {
  float ei[kSlots], pi[kSlots][3], ui[kSlots], chi[kSlots];
  float eo[kSlots], po[kSlots][3], uo[kSlots], cho[kSlots];
  float stpt[kSlots][3];
  float start[3], decp[3];
  int oldkin, newkin;
  float sump;
  int lsflag;
};
EfkaonWork efkaon{};

} // namespace

void eftrcka(const float pin[3], int kin, float pout[3], int& ko, const float x[3]) {
  if (kin != 321 && kin != -321 && kin != 311 && kin != -311 && kin != 310 && kin != 130) {
    fort_print({"The particle is not a kaon"});
    return;
  }
  ko = kin; // every path below leaves a code
  EfkaonWork& w = efkaon;
  w.lsflag = 0;
  for (int k = 0; k < 3; ++k) w.pi[0][k] = pin[k] / 1000.0f;
  w.oldkin = kin;
  if (kin == 310 || kin == 130) w.oldkin = ranf() <= 0.667f ? 311 : -311;
  switch (w.oldkin) {
  case 321:
    w.chi[0] = 1.0f, w.ui[0] = 0.493677f;
    break;
  case 311:
    w.chi[0] = 0.0f, w.ui[0] = 0.497672f;
    break;
  case -311:
    w.chi[0] = -0.1f, w.ui[0] = 0.497672f;
    break;
  default:
    w.chi[0] = -1.0f, w.ui[0] = 0.493677f;
    break;
  }
  w.ei[0] = std::sqrt(w.ui[0] * w.ui[0] + w.pi[0][0] * w.pi[0][0] + w.pi[0][1] * w.pi[0][1] +
                      w.pi[0][2] * w.pi[0][2]);
  for (int k = 0; k < 3; ++k) {
    w.stpt[0][k] = x[k];
    w.start[k] = 0.0f;
  }
  int ni = 1;
  nuckstat.nscat = 0;
  partnuc(16.0f, w.stpt, w.ei, w.pi, w.ui, w.chi, ni, w.eo, w.po, w.uo, w.cho, w.start, w.decp, 2,
          1, kSlots);
  for (int k = 0; k < 3; ++k) pout[k] = w.po[0][k] * 1000.0f;
  w.sump = std::fabs(pout[0] - pin[0]) + std::fabs(pout[1] - pin[1]) + std::fabs(pout[2] - pin[2]);
  // Whether the kaon was left alone is decided by whether a kaon step
  // scattered it: momenta compared after the MeV-GeV round trip in single
  // precision differ for untouched kaons too.
  w.lsflag = nuckstat.nscat == 0 ? 1 : 0;
  const float c = w.cho[0];
  if (c > 0.9f)
    w.newkin = 321;
  else if (c >= 0.0f && c <= 0.9f)
    w.newkin = 311;
  else if (c > -0.9f && c < 0.0f)
    w.newkin = -311;
  else if (c <= -0.9f)
    w.newkin = -321;
  else {
    fort_print({"Unknown output from kaon nuclear interaction"});
    return;
  }
  if (std::abs(w.newkin) == 321) {
    ko = w.newkin;
  } else if (w.newkin == w.oldkin && w.lsflag == 1 && kin != w.oldkin) {
    ko = kin;
  } else {
    ko = ranf() <= 0.5f ? 310 : 130;
  }
}
