// Total cross section of the multi-pion (W < 2 GeV) and deep-inelastic
// (W > 2 GeV) channels together, from the tables of the chosen parton
// densities.
#pragma once

// Total multi-pion plus deep-inelastic cross section per target nucleon
// (1e-38 cm^2) for neutrino code IPAR (+-12, +-14, +-16) at energy E (GeV);
// ICC non-zero charged current, 0 neutral current; RPR = 0.5 uses the
// isoscalar table alone, any other value the mix of the configured target.
// R1320 returns the multi-pion fraction.  The first call prints the tables'
// "Loading ..." lines and reads the tables of veskdis from the working
// directory unless fnapicrs_load has; a missing or bad table, or a (nepdf,
// nebodek) pair without tables, is a fatal error.
float fnapicrs(float e, int ipar, int icc, float rpr, float& r1320);

// True for the (nepdf, nebodek) pairs that have tables: PDF 7 or 12 with
// BODEK 0 or 1.
bool fnapicrs_has_tables(int nepdf, int nebodek);

// Names of the proton and isoscalar table files of a pair with tables.
const char* fnapicrs_proton_file(int nepdf, int nebodek);
const char* fnapicrs_isoscalar_file(int nepdf, int nebodek);

// Reads and checks the tables of veskdis now, when they are not loaded yet,
// so that a missing or bad table stops the run (its line, status 1) before
// the first event.  Prints nothing else: the "Loading ..." lines stay at the
// first fnapicrs call, where the log has them.
void fnapicrs_load();

// Forgets the loaded tables, so that the next call reads them again (for
// tests and table tools).
void fnapicrs_unload();

// Table layout: ten blocks of rows at E0 + (i - 1) step.
constexpr int kApiBlocks = 10;
struct ApiBlock {
  int rows;
  float e0;
  float step;
};
extern const ApiBlock kApiBlockLayout[kApiBlocks];
