// Primary particles of the multi-pion (+-21, +-41) and deep-inelastic
// (+-26, +-46) modes.
#pragma once

// Fills nework (GeV) for neutrino code IPAR, mode MODE, energy E (GeV) and
// unit direction DIRNEU; sets posinnuc.ibound.  IERR 0 success, 1 failure.
// Its loops (and rnw1320's and rnxy's) poll for a stop (runctl_poll).
void neapivct(int ipar, int mode, float e, const float dirneu[3], int& ierr);

// True when neapivct makes an event of MODE (+-21, +-41 multi-pion, +-26,
// +-46 deep inelastic) for neutrino IPAR at energy E (GeV) on the target's
// nucleons (vesktarget) at a modest cost: deep inelastic where the
// hadronic mass of a neutron at rest reaches 2.05 GeV (the hadronisation
// needs W > 2 GeV, and an event just above costs over 0.1 s, E = 1.7666
// GeV); multi-pion where a bound nucleon's Fermi motion lifts
// the nucleon-frame energy to the flavour's cut with the margin
// kFermiReachMargin, on a target of free protons alone where W can exceed
// the window's 1.3 GeV.  No random numbers.
bool neapivct_reach(float e, int ipar, int mode);

// X, Y and hadronic mass W with 1.3 < W < 2.0 GeV at nucleon-frame energy
// E (GeV); ICC 1 charged, 0 neutral current; IERR 0 or 1.
void rnw1320(int ipar, float e, float& x, float& y, float& w, int icc, int& ierr);

// (X, Y) from the proton-neutron average of dndxdy at E (GeV) by
// rejection under the maximum of a 21 x 21 grid; IERR 0 or 1.
void rnxy(int ipar, float e, float& x, float& y, int icc, int& ierr);

// The bound rnxy compares its trials with at (IPAR, E, ICC): the largest
// proton-neutron average of dndxdy on the grid.
float rnxy_bound(int ipar, float e, int icc);

// What a trial of rnxy at (X, Y) compares with that bound: the
// proton-neutron average of dndxdy, 0 outside the kinematic region.
float rnxy_value(int ipar, float e, float x, float y, int icc);
