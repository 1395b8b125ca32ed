// Coherent pion production off the whole nucleus (nu A -> l pi A), in the
// Rein-Sehgal model and the Kartavtsev model, chosen by veskcoh.necohepi
// (0 Rein-Sehgal, any other value Kartavtsev).  GeV, GeV/c and GeV^2
// throughout; single precision unless stated.
#pragma once

// ---- Total cross sections (tabulated) -------------------------------------

// Total coherent cross section of the chosen model on the configured nucleus,
// 1e-38 cm^2.  IPAR neutrino code (+-12, +-14, +-16); ICC 1 charged current,
// any other value neutral current.
float cohcrsne(float e, int ipar, int icc);

// Rein-Sehgal table (oxygen reference) scaled by (A/16)^(1/3), 1e-38 cm^2.
float cohcrsnerein(float e, int ipar, int icc);

// Kartavtsev table (carbon reference) scaled by (A/12)^(1/3), 1e-38 cm^2.
float cohcrsnekart(float e, int ipar, int icc);

// Number of energy nodes of every coherent table.
constexpr int kCohTableSize = 371;

// Energy of table node K (1..371), GeV.
float coh_table_energy(int k);

// The eight compiled tables, whole reference nucleus, 1e-38 cm^2: index
// MODEL 0 Rein-Sehgal, 1 Kartavtsev; TABLE 0 nu_e CC, 1 nu_mu CC, 2 nu_tau CC,
// 3 neutral current.
const float* coh_table(int model, int table);

// ---- Rein-Sehgal differential cross section -------------------------------

// Rein-Sehgal differential cross section in Bjorken x (X), y = E_pi/E (Y),
// pion polar cosine about the neutrino (Z) and pion azimuth relative to the
// lepton (PHI, rad), in the unit of the Rein-Sehgal rejection bound.  Pion
// code nework.ipne[4], current from nework.modene (|36| neutral), A from
// vesktarget.numatom; the charged-current limits use the muon mass.
float dcohnerein(float e, float x, float y, float z, float phi);

// dcohnerein with explicit inputs: pion mass PIMASS, charged-lepton mass MLEP
// of the charged-current limits, mass number ATOMN, CC true for the charged
// current.  No record is read.
float dcohnerein_point(float e, float x, float y, float z, float phi, float pimass, float mlep,
                       float atomn, bool cc);

// Inelastic pion-nucleon cross section at pion kinetic energy T (GeV), fm^2.
void necrosin(float t, float& sig);

// Total pion-nucleon cross section at pion kinetic energy T (GeV), fm^2.
void necrosto(float t, float& sig);

// Ratio R of the real to the imaginary forward pion-nucleon amplitude at
// kinetic energy T and total energy EPI (GeV), total cross section SIGTOT
// (fm^2).
void negetr(float t, float epi, float sigtot, float& r);

// ---- Rejection bounds ------------------------------------------------------

// Rein-Sehgal rejection bound at neutrino energy E, scaled by (A/16)^(1/3).
float dcohmxnerein(float e);

// Kartavtsev rejection bound at E (charged current unless |nework.modene| is
// 36), scaled by (A/16)^(1/3).
float dcohmxnekart(float e);

// Energy (GeV) above which the Rein-Sehgal events draw the pion direction
// about q, following the form factor, and take their bound from a scan at
// the event's energy instead of the table.
constexpr float kReinScanAbove = 50.0f;

// Margin of the scanned bound over the largest value found: the tables'
// own (their rows lie about 1.2 above the largest value at the top of the
// row).
constexpr float kReinScanMargin = 1.2f;

// Rein-Sehgal rejection bound at E from a scan of dcohnerein_point (inputs
// as there) over the sampler's region, times kReinScanMargin; the result for
// the last inputs is kept.  The generator takes dcohmxnerein_sampler, whose
// cells use the same scan.
float dcohmxnerein_scan(float e, float pimass, float mlep, float atomn, bool cc);

// The bound necohvct compares its Rein-Sehgal trials with at E (inputs as
// dcohnerein_point; the generator passes the muon mass as MLEP).  Up to
// kReinScanAbove it bounds dcohnerein_point: the table bound, or, where the
// differential's largest value at E lies above it, kReinScanMargin times
// that value at the top of a cell of about 2 % in E (1.2-1.31 times the
// value at E).  Above, it bounds
// dcohnerein_weight (kReinScanMargin times its largest value at E).  Draws
// no random number.
float dcohmxnerein_sampler(float e, float pimass, float mlep, float atomn, bool cc);

// The value necohvct compares above kReinScanAbove for a trial at (X, Y)
// whose pion makes 1 - cos = U (0..2) with q of the massless-lepton
// relations: dcohnerein_point over the density of the pion direction the
// generator draws (exponential in U with the form factor's slope, uniform
// in azimuth about q), relative to a uniform direction.  It depends on U
// only through the cut of the exponent at -20.
float dcohnerein_weight(float e, float x, float y, float u, float pimass, float mlep, float atomn,
                        bool cc);

// kReinScanMargin times the largest dcohnerein_weight at E, from the scan of
// dcohmxnerein_scan; the result for the last inputs is kept.
float dcohmxnerein_weight_scan(float e, float pimass, float mlep, float atomn, bool cc);

// ---- Kartavtsev differential cross section and limits ---------------------

// Kartavtsev d(sigma)/dQ2 dnu d|t| at neutrino energy E, Q2, pion energy EPI
// and T = |t|, in the unit of the Kartavtsev bound.  Current from
// nework.modene (36 neutral), lepton code nework.ipne[2], pion nework.ipne[4].
float dcohnekart(float e, float q2, float epi, float t);

// dcohnekart with explicit pion mass PIMASS, lepton mass MLEP and current CC.
float dcohnekart_point(float e, float q2, float epi, float t, float pimass, float mlep, bool cc);

// Pion-nucleus elastic d(sigma)/d|t| at pion total energy EPI (GeV) and
// T = |t| (GeV^2), barn/GeV^2, double precision.
double fndsigmapidt(double epi, double t);

// The |t| points (GeV^2) of the elastic-table bin that fndsigmapidt uses at
// EPI: *T points to N increasing values.
void fndsigmapidt_nodes(double epi, const double** t, int* n);

// Smallest |t| (signed; GeV^2) at Q2 and energy transfer NU, nucleus mass
// 8 (m_p + m_n); 1e6 where no physical t exists.
float cohkarttmin(float q2, float nu);

// Largest W^2 of the pion-nucleus system at Q2 and s, configured nucleus.
float cohkartwmax(float q2, float s);

// Smallest Q2 at s and W2, configured nucleus; -1 where none exists.
float cohkartq2min(float s, float w2);

// Kallen function a^2 + b^2 + c^2 - 2(ab + bc + ca).
float cohkartlamda(float a, float b, float c);

// ---- Event generation ------------------------------------------------------

// Largest number of tries of one coherent event before necohvct gives up.
constexpr long kCohMaxTries = 1000000000;

// Primary record of one coherent-pion event: neutrino code IPAR, energy E,
// signed mode MODE (|16| charged, |36| neutral current), direction DIR (any
// non-zero length).  Fills nework (5 entries) and sets posinnuc.ibound = 0.
// IERR 0 on success, 1 when no event was accepted within kCohMaxTries tries
// (or no physical Q2 exists at E in the Kartavtsev model).
void necohvct(int ipar, float e, int mode, const float dir[3], int& ierr);

// Resets the two diagnostic try counters of the Kartavtsev branch.
void necohvct_reset_counters();

// Test seam: try limit of necohvct (N <= 0 restores kCohMaxTries).
void necohvct_set_try_limit(long n);

// Kartavtsev x above which no trial can pass the nu window (q2 <= 0.2 and
// nu >= 3 sqrt(q2)); such trials are cut short.
float cohkart_xcut();

// Test seam: false sends every Kartavtsev trial through the full tests.
void necohvct_use_xcut(bool on);
