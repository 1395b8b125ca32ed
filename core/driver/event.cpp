// Per-event entry of the event loop, the draws of vertex, direction and
// momentum, and the transport seam.
#include <cmath>
#include <cstdlib>

#include "core/driver/deex.h"
#include "core/driver/event.h"
#include "core/base/kinematics.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "core/base/vector.h"
#include "deps/cern/fortran.h"
#include "nucleus/transport.h"

namespace {

const TransportEntries kReal = {eftrace, eftrceta, eftrcka, eftrcomega, nrintr};
const TransportEntries* g_tr = &kReal;

} // namespace

const TransportEntries& transport_entries() { return *g_tr; }

void transport_set_entries(const TransportEntries* t) { g_tr = t ? t : &kReal; }

void nevecgen(int ip, const float pos[3], const float pmom[3], int& ierr) {
  ierr = 1;
  // No attempt begins after a stop signal.
  runctl_poll();
  fort_print({"-----------------------------------------------------"});
  vcclcm();
  neclpos();
  if (std::abs(ip) != 12 && std::abs(ip) != 14) {
    fort_print({"IP should be 12 or 14."});
    fort_stop(1);
  }
  int jerr = 1;
  nevent(ip, pmom, jerr);
  if (jerr != 0) return;
  necpnewk(pos);
  if (veskcard.nenefo16 == 0) neffect();
  nemkgam();
  nek0();
  neomega();
  g_tr->nrintr();
  ierr = 0;
}

void nevecvtx(float pos[3]) {
  const NevccardRecord& c = nevccard;
  if (c.mposevct == 1) {
    for (int j = 0; j < 3; ++j) pos[j] = c.posevct[j];
  } else if (c.mposevct == 2) {
    float rad = c.radevct;
    nesetpos(rad, 0.0f, pos);
  } else {
    fort_print({"VESK : MPOS is not set to 1 or 2."});
    fort_stop(1);
  }
}

void nevecpnu(float pneu[3]) {
  const NevccardRecord& c = nevccard;
  float dir[3];
  if (c.mdirevct == 1) {
    for (int j = 0; j < 3; ++j) dir[j] = c.direvct[j];
  } else if (c.mdirevct == 2) {
    rndir(dir);
  } else {
    fort_print({"VESK : MDIR is not set to 1 or 2."});
    fort_stop(1);
  }
  float eneu = 0.0f;
  if (c.mpvevct == 1) {
    eneu = c.pvevct[0];
  } else if (c.mpvevct == 2) {
    const float d = c.pvevct[1] - c.pvevct[0];
    eneu = d * rlu() + c.pvevct[0];
  } else {
    fort_print({"VESK : MPV is not set to 1 or 2."});
    fort_stop(1);
  }
  for (int j = 0; j < 3; ++j) pneu[j] = dir[j] * eneu;
}

bool nevecone(int ievent, const float pos[3]) {
  float pneu[3] = {0.0f, 0.0f, 0.0f};
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    nevecpnu(pneu);
    int ierr = 1;
    // A stop signal abandons the event in progress at its next poll; an
    // event past its last poll (the transport steps) is finished, with its
    // lines, and kept.
    if (!runctl_event([&] { nevecgen(nevccard.idptevct, pos, pneu, ierr); })) return false;
    if (ierr == 0) return true;
  }
  const float p = std::sqrt(pneu[0] * pneu[0] + pneu[1] * pneu[1] + pneu[2] * pneu[2]);
  fort_print(
      {"nevecgen: no event generated in " + std::to_string(kMaxAttempts) + " attempts for event",
       ievent, "neutrino", nevccard.idptevct, "last momentum (MeV/c)", p});
  fort_stop(1);
}
