// Interaction-mode selection: the 27 cross-section slots of neutrinos and
// antineutrinos, weighted by the target shares and the per-mode factors.
// Cross sections in 1e-38 cm^2 per target nucleon (coherent per nucleus).
#pragma once

#include "core/base/records.h"

// Cross-section functions the slots call, in one place so that tests can
// put synthetic ones in.  A null resonance entry weighs its slots 0.
struct ModselXsec {
  float (*fnelspau_select)(float e, int ip);                            // bound QE
  float (*fnelscrs)(float e, int ip);                                   // free QE
  float (*fnelscrn)(float e, int ip, int itarg);                        // free NC elastic
  float (*fnelspan)(float e, int ip, int itarg);                        // bound NC elastic
  float (*cohcrsne)(float e, int ip, int icc);                          // coherent, per nucleus
  float (*fnapicrs)(float e, int ip, int icc, float rpr, float& r1320); // multi-pion + DIS
  float (*rsspicrs)(float e, int ip, int itype);                        // single pion
  float (*rssetcrs)(float e, int ip, int itype);                        // single eta
  float (*rsskcrs)(float e, int ip, int itype);                         // single kaon
  float (*rssgcrs)(float e, int ip, int itype);                         // single photon
  // Where each slot's generator makes its event (OPEN[0..26] for slots
  // 1..27) at energy E for neutrino IP; null: every slot is open.
  void (*reach)(int ip, float e, bool open[kModeSlots]);
};

// The cross sections in use (the generator's own unless a test set others).
const ModselXsec& nemodsel_xsec();

// Test seam: use X for every later selection; nullptr restores the real ones.
void nemodsel_set_xsec(const ModselXsec* x);

// Signed mode of slot I (1..27) for a neutrino (IP > 0) or antineutrino.
int nemodsel_mode(int ip, int slot);

// OPEN[0..26]: for each slot, whether its generator makes an event of
// neutrino IP at energy E (GeV) at a modest cost on the target in use: the
// reach function of the slot's generator (fnelspau_reach, cohcrsne_reach,
// neapivct_reach, rsfront_reach; the free-nucleon slots are open).  A slot
// that is not open weighs 0.  The last energy's answer is kept while the
// neutrino, the energy, the target and the nuclear parameters stay the
// same.  No random numbers.
void nemodsel_reach(int ip, float e, bool open[kModeSlots]);

// BUF(1..27) as BUF[0..26]: the cumulative weights of the slots at energy
// E (GeV) for neutrino code IP, factors included, summed in slot order in
// single precision.  Calls the cross-section functions in slot order.
void nemodsel_weights(int ip, float e, float buf[kModeSlots]);

// Signed interaction mode for neutrino code IP at energy E (GeV), chosen in
// proportion to the slot weights; sets posinnuc.ibound (1 bound, 0 free
// proton or nucleus).  A forced mode of card MODE is met by redraws, or
// below kModselDirectShare of the total by one draw among its own slots.
// 0 when IP = 0 and when nothing can be selected (a total weight that is
// zero or not finite, or a forced mode that has no weight or is not met
// within the redraw bound).
int nemodsel(int ip, float e);

// Reads and checks every cross-section table the slot weights take (the
// multi-pion and deep-inelastic pair of the cards and the bound
// quasi-elastic table) before the first event, so that a missing or bad
// table stops the run before any event is made.  The tables' "Loading ..."
// lines are printed later, at their first use in the event loop, as a run
// has always shown them.
void nemodsel_load_tables();

// Redraws of a forced mode before the attempt is given up.
constexpr int kModselMaxRedraw = 1000000;

// Share of the total weight below which a forced mode is picked among its
// own slots with one draw instead of by redraws over all slots: the
// redraws would average over 1e7 (about 0.1 s) an event, or never meet a
// weight the single-precision sum of the slots does not resolve.
constexpr float kModselDirectShare = 1e-7f;

// True when card MODE can be met: 0, -1 or the absolute value of a mode of
// the slots.
bool nemodsel_valid_forced(int nemodflg);
