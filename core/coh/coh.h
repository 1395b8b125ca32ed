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

// True when necohvct makes an event of the chosen model for neutrino IPAR
// at energy E (GeV), ICC 1 charged current, at a modest cost: Kartavtsev
// from the energy where its region opens (cohkart_threshold; the trials
// follow the region, so an event is cheap right there); Rein-Sehgal above
// the pion (and lepton) mass and from kReinReachCc (charged current) or
// kReinReachNc (neutral current), where an event costs less than 0.1 s on
// every target.  Closer to their openings (m_pi0 = 0.135 GeV; the charged
// current's limits carry the muon mass for every flavour, m_mu + m_pi =
// 0.2456 GeV) the accepted part of the trials shrinks, and events cost
// 0.1 to 1 s (0.25 to 0.256 GeV on argon and iron, 0.15 to 0.153 GeV on
// carbon).  No random numbers.
bool cohcrsne_reach(float e, int ipar, int icc);
constexpr float kReinReachCc = 0.26f;  // GeV
constexpr float kReinReachNc = 0.155f; // GeV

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
// that value at the top of the energy cell holding E.  Above, it bounds
// dcohnerein_weight (kReinScanMargin times its largest value at the top of
// its cell).  Draws no random number (docs/sampler-bounds.md).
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

// Largest W^2 of the pion-nucleus system at Q2 and s, configured nucleus
// (as written for the model; the generator takes cohkart_numax).
float cohkartwmax(float q2, float s);

// Smallest Q2 at s and W2, configured nucleus; -1 where none exists.
float cohkartq2min(float s, float w2);

// Kallen function a^2 + b^2 + c^2 - 2(ab + bc + ca).
float cohkartlamda(float a, float b, float c);

// ---- The region of the Kartavtsev trials ----------------------------------

// Largest Q2 and |t| of the region, GeV^2.
constexpr double kCohKartQ2Max = 0.2;
constexpr double kCohKartTMax = 0.05;

// The region of the Kartavtsev trials at one energy and the box the trials
// are drawn in, uniformly in (Q2, nu, |t|).  The region, with the nucleus
// mass 8 (m_p + m_n) on every target: Q2 from q2min to 0.2; nu from
// numin(Q2) = max(3 sqrt(Q2), nu(W_min)) (cohkart_numin) to the largest
// energy transfer a lepton of its mass allows (cohkart_numax); |t| from
// |t|min to 0.05 and within what a pion direction reaches about q,
// (|q| - |p_pi|)^2 to (|q| + |p_pi|)^2.  The box: Q2 in [q2lo, q2hi], nu in
// [numin(Q2), numin(Q2) + h], |t| in [tlo, thi]; it holds the whole region
// and shrinks with it near the thresholds.  GeV, GeV^2.
struct CohKartBox {
  float e, pimass, mlep; // neutrino energy, pion and lepton mass
  bool cc;               // the smallest Q2 of the charged current
  float ma;              // nucleus mass
  float q2min;           // smallest Q2 of the limits at W_min (0 if negative)
  double q2lo, q2hi, h, tlo, thi;
};

// What cohkart_box finds.
constexpr int kCohKartOpen = 0;    // the region holds events
constexpr int kCohKartClosed = 1;  // the region is empty
constexpr int kCohKartStrange = 2; // the smallest Q2 lies above 0.2

// Fills B at energy E for pion mass PIMASS, lepton mass MLEP and CC (the
// charged-current smallest Q2) and says whether the region holds events.
// Draws nothing, allocates nothing, reads no record but the masses.
int cohkart_box(float e, float pimass, float mlep, bool cc, CohKartBox& b);

// Lower nu limit of the region at Q2 in B, GeV.
double cohkart_numin(const CohKartBox& b, double q2);

// Largest energy transfer at Q2 for a lepton of mass MLEP at E, GeV: the
// exact two-body limit, where the lepton leaves along or against the
// neutrino.
double cohkart_numax(double e, double q2, double mlep);

// The trial of the uniforms U1, U2, U3 in B: Q2, NU and T = |t|.
void cohkart_point(const CohKartBox& b, float u1, float u2, float u3, double& q2, double& nu,
                   double& t);

// Whether (Q2, NU) lies in the region's Q2 and nu limits with |t|min
// (TMIN, from cohkarttmin's formula) at most 0.05.
bool cohkart_window(const CohKartBox& b, double q2, double nu, float& tmin);

// The |t| limits at (Q2, NU) of the window, TMIN its |t|min: TLO the larger
// of |t|min and (|q| - |p_pi|)^2, THI the smaller of 0.05 and
// (|q| + |p_pi|)^2, GeV^2 (empty where THI < TLO).
void cohkart_t_limits(const CohKartBox& b, double q2, double nu, float tmin, double& tlo,
                      double& thi);

// Whether T lies in the |t| limits at (Q2, NU) of the window, TMIN its |t|min.
bool cohkart_t_inside(const CohKartBox& b, double q2, double nu, double t, float tmin);

// The lowest energy (GeV) from which the region holds events, for pion
// mass PIMASS, lepton mass MLEP and current CC; found once per inputs.
float cohkart_threshold(float pimass, float mlep, bool cc);

// ---- Event generation ------------------------------------------------------

// Largest number of tries of one coherent event before necohvct gives up.
constexpr long kCohMaxTries = 1000000000;

// Primary record of one coherent-pion event: neutrino code IPAR, energy E,
// signed mode MODE (|16| charged, |36| neutral current), direction DIR (any
// non-zero length).  Fills nework (5 entries) and sets posinnuc.ibound = 0.
// IERR 0 on success, 1 when no event was accepted within kCohMaxTries tries,
// or at once where no event exists at E; a stop signal abandons the event
// (runctl_poll every 4096 tries).  Kartavtsev trials are drawn in the box
// of cohkart_box.
void necohvct(int ipar, float e, int mode, const float dir[3], int& ierr);

// Resets the two diagnostic try counters of the Kartavtsev branch.
void necohvct_reset_counters();

// Test seam: try limit of necohvct (N <= 0 restores kCohMaxTries).
void necohvct_set_try_limit(long n);
