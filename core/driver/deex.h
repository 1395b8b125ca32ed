// De-excitation of the residual nucleus: photons and nucleons from the
// hole left by the struck nucleon, or photons after a pion absorption.
// MeV and MeV/c.
#pragma once

// Appends the de-excitation products of a bound-nucleon event to vcwork.
void nemkgam();

// Kind of de-excitation of the event: 0 none, 1 nucleon hole, 2 pion
// absorbed.
int nemodgam();

// Products of one de-excitation: IABS nonzero for the photon cascade after
// a pion absorption; ITARG the struck nucleon (2212 proton hole, 2112
// neutron hole, 0 nothing); ISHELL 1 s1/2, 2 p3/2, 3 p1/2, 0 drawn.  N
// products (at most 5), codes ID, four-momenta PE (px, py, pz, E).
void nudeex(int iabs, int itarg, int ishell, int& n, int id[5], float pe[5][4]);
