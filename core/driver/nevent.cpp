// Event driver: mode selection, the chosen mode's generator and the places
// of the primary particles in the nucleus.
#include <cmath>
#include <cstdlib>

#include "core/dis/apivct.h"
#include "core/coh/coh.h"
#include "core/driver/event.h"
#include "core/driver/modsel.h"
#include "core/base/nucpos.h"
#include "core/qe/qe.h"
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "core/base/vector.h"
#include "deps/cern/fortran.h"
#include "resonance/resonance.h"

namespace {

// The resonance front ends take their arguments by reference.
template <void (*F)(const int&, const int&, const float&, const float (&)[3], int&)>
void front_end(int ip, int mode, float e, const float dir[3], int& ierr) {
  // The resonance front ends take a reference to an array of exactly three floats, which a pointer
  // parameter cannot bind to, so DIR is copied into a local array first.
  const float d[3] = {dir[0], dir[1], dir[2]};
  F(ip, mode, e, d, ierr);
}

// kReal is the default table of generators: g_gen points at it until nevent_set_generators is
// given a table, and a null table restores it.
const NeventGenerators kReal = {
    neelsvcp, neelsvct, necohvct, front_end<rssgvct>,  front_end<rsspivct>,
    neapivct, neelsvnp, neelsvnt, front_end<rssetvct>, front_end<rsskvct>,
};
const NeventGenerators* g_gen = &kReal;

// Warning layouts of the generators that gave up.
constexpr const char* kFmtElsvcp =
    "(' *** WARNING *** KINEMATICAL ERROR',' AT ELSVCP (MODE,E) ',I3,G15.7)";
constexpr const char* kFmtElsvct =
    "(' *** WARNING *** KINEMATICAL ERROR','AT ELSVCT (MODE,E) ',I3,G15.7)";
constexpr const char* kFmtCohvct =
    "(' *** WARNING *** KINEMATICAL ERROR','AT COHVCT (MODE,E) ',I3,G15.7)";
constexpr const char* kFmtSpivct =
    "(' *** WARNING *** KINEMATICAL ERROR','AT SPIVCT (MODE,E) ',I3,G15.7)";
constexpr const char* kFmtApivct =
    "(' *** WARNING *** KINEMATICAL ERROR','AT APIVCT (MODE,E) ',I3,G15.7)";
constexpr const char* kFmtElsvnp =
    "(' *** WARNING *** KINEMATICAL ERROR ','AT ELSVNP (MODE,E) ',I3,G15.7)";
constexpr const char* kFmtElsvnt =
    "(' *** WARNING *** KINEMATICAL ERROR ','AT ELSVNT (MODE,E) ',I3,G15.7)";
constexpr const char* kFmtSetvct =
    "(' *** WARNING *** KINEMATICAL ERROR','AT RSSETVCT (MODE,E) ',I3,G15.7)";
constexpr const char* kFmtSkvct =
    "(' *** WARNING *** KINEMATICAL ERROR','AT RSSKVCT (MODE,E) ',I3,G15.7)";

bool in(int a, std::initializer_list<int> l) {
  for (int v : l)
    if (a == v) return true;
  return false;
}

// Runs the generator of MODE; false with the warning layout in *FMT when it
// gave up (FMT null: no generator for the mode).
bool generate(int ip, int mode, float e, const float dir[3], const char** fmt) {
  // Dispatch uses |mode|, so a mode and its negative share one generator; the signed mode goes
  // only to generators that take it.
  const NeventGenerators& g = *g_gen;
  const int am = std::abs(mode);
  // ierr starts at 1, so a mode that no branch matches returns false with fmt still null, which
  // nevent reports as having no generator.
  int ierr = 1;
  *fmt = nullptr;
  // Mode 1 goes to neelsvcp for any nonzero ibound and to neelsvct only when ibound is 0.
  if (am == 1 && posinnuc.ibound != 0) {
    if (!g.neelsvcp) return false;
    *fmt = kFmtElsvcp;
    g.neelsvcp(ip, e, dir, ierr);
  } else if (am == 1) {
    if (!g.neelsvct) return false;
    *fmt = kFmtElsvct;
    g.neelsvct(ip, e, dir, ierr);
  } else if (am == 16 || am == 36) {
    if (!g.necohvct) return false;
    *fmt = kFmtCohvct;
    g.necohvct(ip, e, mode, dir, ierr);
  } else if (am == 17 || am == 38 || am == 39) {
    if (!g.rssgvct) return false;
    *fmt = kFmtSpivct;
    g.rssgvct(ip, mode, e, dir, ierr);
  } else if ((am >= 11 && am <= 19) || (am >= 31 && am <= 39)) {
    if (!g.rsspivct) return false;
    *fmt = kFmtSpivct;
    g.rsspivct(ip, mode, e, dir, ierr);
  } else if (in(am, {21, 26, 41, 46})) {
    if (!g.neapivct) return false;
    *fmt = kFmtApivct;
    g.neapivct(ip, mode, e, dir, ierr);
  } else if ((am == 51 || am == 52) && posinnuc.ibound == 1) {
    if (!g.neelsvnp) return false;
    *fmt = kFmtElsvnp;
    g.neelsvnp(ip, e, dir, ierr, mode);
  } else if (am == 51 || am == 52) {
    if (!g.neelsvnt) return false;
    *fmt = kFmtElsvnt;
    g.neelsvnt(ip, e, mode, dir, ierr);
  } else if (in(am, {22, 42, 43})) {
    if (!g.rssetvct) return false;
    *fmt = kFmtSetvct;
    g.rssetvct(ip, mode, e, dir, ierr);
  } else if (in(am, {23, 44, 45})) {
    if (!g.rsskvct) return false;
    *fmt = kFmtSkvct;
    g.rsskvct(ip, mode, e, dir, ierr);
  }
  // Only a generator that set ierr to 0 counts as success.
  return ierr == 0;
}

} // namespace

const NeventGenerators& nevent_generators() { return *g_gen; }

void nevent_set_generators(const NeventGenerators* g) { g_gen = g ? g : &kReal; }

void nevent(int ip, const float pmom[3], int& ierr) {
  ierr = 1;
  float pg[3];
  // pmom (3000, 4000, 0) gives pg (3, 4, 0), e = 5 and dirneu (0.6, 0.8, 0).
  for (int j = 0; j < 3; ++j) pg[j] = 0.001f * pmom[j];
  const float e = std::sqrt(pg[0] * pg[0] + pg[1] * pg[1] + pg[2] * pg[2]);
  float dirneu[3] = {1.0f, 0.0f, 0.0f};
  // At e <= 0.001 the direction stays +x rather than dividing by a near-zero length.
  if (e > 0.001f)
    for (int j = 0; j < 3; ++j) dirneu[j] = pg[j] / e;

  const int mode = nemodsel(ip, e);
  // The work records are cleared before the mode-0 return, so an event with no mode leaves them
  // empty while ierr stays 1.
  neclrwrk();
  if (mode == 0) return;

  const char* fmt = nullptr;
  const bool made = generate(ip, mode, e, dirneu, &fmt);
  if (!made) {
    // A failure after a stop signal drops the event before its lines.  An
    // event the generator finished is kept: its lines are printed.
    runctl_poll();
    // A null fmt means the chosen branch had no generator; a set fmt means the generator ran and
    // failed, and its layout reports the mode and energy.
    if (!fmt) {
      fort_print({"nevent: no generator for mode=", mode});
      return;
    }
    fort_write(fmt, {mode, e});
    fort_print({"*** WARNING *** TOO MANY ERR AT NEVENT"});
    fort_print({"Need to change the energy and direction of neutrino"});
    return;
  }

  const int n = nework.numne;
  // ibound -1 after generation is not accepted, and the run stops.
  if (posinnuc.ibound == -1) {
    fort_print({"nevent: IBOUND flag is still -1.."});
    fort_print({"nevent: mode=", nework.modene});
    fort_stop(1);
  } else if (posinnuc.ibound == 0) {
    // When ibound is 0, every one of the n particles is marked with kPosOutside.
    for (int j = 0; j < n; ++j)
      for (int c = 0; c < 3; ++c) posinnuc.posnuc[j][c] = kPosOutside;
  } else {
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    float xpos[3];
    // Zero momentum and zero origin make neranbll draw the interaction point, which the first
    // three particles (fewer when n < 3) share.
    neranbll(zero, zero, xpos);
    for (int j = 0; j < 3 && j < n; ++j)
      for (int c = 0; c < 3; ++c) posinnuc.posnuc[j][c] = xpos[c];
    // From index 3 on, each moving particle's start is drawn by neranbll from its momentum and the
    // interaction point.
    for (int j = 3; j < n; ++j) {
      const float* p = nework.pne[j];
      if (p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f) {
        // At rest: it starts where the interaction was (a zero momentum
        // would ask neranbll for a new interaction point).
        for (int c = 0; c < 3; ++c) posinnuc.posnuc[j][c] = xpos[c];
      } else {
        neranbll(p, xpos, posinnuc.posnuc[j]);
      }
    }
  }
  fort_print({"Mode: ", nework.modene});
  // ierr becomes 0 only after the positions are set and the mode is printed.
  ierr = 0;
}
