// Quasi-elastic and neutral-current elastic events on a bound nucleon: the
// kinematics of neelslpv rotated from the frame with the neutrino along +x
// into the detector frame with a random azimuth about the neutrino.
#include <cmath>
#include <cstdlib>

#include "core/base/mass.h"
#include "core/qe/qe.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "deps/cern/fortran.h"

namespace {

constexpr int kMaxCalls = 101; // calls of neelslpv per event

int g_row = 0; // row of the last call with a code of the table

float fsqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
float fcos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float fsin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }

// Rotation from the generation frame into the detector frame: eta about x,
// then +x onto the direction (theta, phi).
struct Rotation {
  float ce, se, ct, st, cp, sp;
  void apply(float v[3]) const {
    const float x = v[0];
    const float y1 = v[1] * ce - v[2] * se;
    const float z1 = v[1] * se + v[2] * ce;
    const float x2 = x * st - z1 * ct;
    const float z2 = x * ct + z1 * st;
    const float y2 = y1;
    v[0] = x2 * cp - y2 * sp;
    v[1] = x2 * sp + y2 * cp;
    v[2] = z2;
  }
};

float norm2(const float* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// The seven-line listing of the event in nework.
void list_event(float e) {
  float m3, m4;
  mcmassgv(nework.ipne[2], m3);
  mcmassgv(nework.ipne[3], m4);
  const float* p1 = nework.pne[0];
  const float* p2 = nework.pne[1];
  const float* p3 = nework.pne[2];
  const float* p4 = nework.pne[3];
  const float p12[3] = {p1[0] + p2[0], p1[1] + p2[1], p1[2] + p2[2]};
  const float p34[3] = {p3[0] + p4[0], p3[1] + p4[1], p3[2] + p4[2]};
  const float ein = e + fsqrt(norm2(p2) + m4 * m4);
  const float sin_ = ein * ein - norm2(p12);
  const float eout = fsqrt(norm2(p3) + m3 * m3) + fsqrt(norm2(p4) + m4 * m4);
  const float sout = eout * eout - norm2(p34);

  constexpr const char* kVec = "(A10,F12.5,A1,F12.5,A1,F12.5,A1,F12.5)";
  const char* labels[4] = {"INLEP =(", "INNUC =(", "OUTLEP=(", "OUTNUC=("};
  for (int i = 0; i < 4; ++i) {
    const float* p = nework.pne[i];
    fort_write(kVec, {labels[i], p[0], ",", p[1], ",", p[2], ")"});
  }
  fort_write("(A10,F12.5,A10,F12.5)", {"Ein : ", 1000.0f * ein, "Eout : ", 1000.0f * eout});
  fort_write("(A10,F12.5,A10,F12.5,A10,F12.5)",
             {"Ediff : ", 1000.0f * (ein - eout),
              "VnuclD:", 1000.0f * (fnnpot(2, fsqrt(norm2(p4))) - fnnpot(1, fsqrt(norm2(p2))))});
  fort_write("(A10,F12.5,A10,F12.5)", {"P4in : ", sin_, "P4out : ", sout});
}

} // namespace

void neelsvcp(int ipar, float e, const float dir[3], int& ierr) {
  ierr = 0;
  for (int i = 0; i < 6; ++i)
    if (qe_detail::kQeRows[i].ipar == ipar) g_row = i;
  const qe_detail::QeRow& row = qe_detail::kQeRows[g_row];
  if (!fnelspau_reach(e, ipar)) {
    ierr = 1; // no event at a modest cost here: fail at once
    return;
  }

  const float cz = std::fmax(-1.0f, std::fmin(1.0f, dir[2]));
  const float theta = static_cast<float>(std::acos(static_cast<double>(cz)));
  const float phi = (dir[0] == 0.0f && dir[1] == 0.0f)
                        ? 0.0f
                        : static_cast<float>(
                              std::atan2(static_cast<double>(dir[1]), static_cast<double>(dir[0])));

  float pf[3], plep[3], pnout[3];
  int lerr = 1;
  for (int icall = 0; icall < kMaxCalls && lerr != 0; ++icall) {
    runctl_poll();
    neelslpv(e, pf, ipar, plep, pnout, lerr);
  }
  if (lerr != 0) {
    fort_line(" *** ERROR AT ELSVCP (TOO MANY ELSLVC CALL) ***");
    ierr = 1;
    return;
  }

  const float eta = 6.283185f * rlu();
  const Rotation rot{fcos(eta), fsin(eta), fcos(theta), fsin(theta), fcos(phi), fsin(phi)};
  rot.apply(plep);
  rot.apply(pf);
  rot.apply(pnout);

  qe_detail::fill_nework(ipar, row, e, dir, pf, plep, pnout);
  list_event(e);
}

void neelsvnp(int ipar, float e, const float dir[3], int& ierr, int mode) {
  int ie;
  if (ipar == 12 || ipar == 14 || ipar == 16)
    ie = 12;
  else if (ipar == -12 || ipar == -14 || ipar == -16)
    ie = -12;
  else {
    ierr = 1; // no event for a code that is not a neutrino
    return;
  }
  neelsvcp(ie, e, dir, ierr);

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
