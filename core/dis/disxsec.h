// Deep-inelastic differential cross section on the quark level with
// lepton-mass terms, its structure functions and the density entry.
#pragma once

// d(sigma)/dx dy for neutrino code IPAR (+-12, +-14, +-16) on nucleon IHAD
// (2212, 2112) at energy E (GeV), in 1e-38 cm^2; ICC non-zero: charged
// current (lepton mass of the flavour), 0: massless outgoing lepton.
// Points outside the physical region give 0.
double dndxdy(int ipar, int ihad, int icc, double e, double x, double y);

// Charged-current structure functions F2 and xF3 of nucleon IHAD for
// neutrino code IPAR (IPAR <= 0: antineutrino) at (X, Y, E); UB, DB the
// u-bar and d-bar momentum densities of the proton.
void structg(int ipar, int ihad, double e, double x, double y, double& f2, double& xf3, double& ub,
             double& db);

// Proton momentum densities of the set of veskdis at X and Q2 (GeV^2): g,
// u and d (valence plus sea), u-bar, d-bar, s, c, b, t.  Q2 is returned
// limited to the set's range.
void qgdisg(double x, double& q2, double& g, double& u, double& d, double& ub, double& db,
            double& s, double& c, double& b, double& t);

// R = sigma_L / sigma_T at (X, Q2) (the "world" parametrisation).
double fnrworld(double x, double q2);
