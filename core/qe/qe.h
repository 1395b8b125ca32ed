// Charged-current quasi-elastic and neutral-current elastic scattering:
// cross sections on free nucleons (Llewellyn Smith, dipole form factors),
// the bound-nucleon cross-section table, and event generation on free and
// on bound nucleons.
//
// Units: GeV, GeV/c, GeV^2 (Q^2 > 0 in the physical region); cross sections
// in 1e-38 cm^2 per nucleon, dsigma/dQ^2 in 1e-38 cm^2/GeV^2.  Neutrino
// codes are +-12, +-14, +-16.  Generators write nework in GeV.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Cross sections on a free nucleon at rest.

// Upper limit of Q^2 (GeV^2) for energy E (GeV); 0 with a message when the
// energy is below threshold.  Single precision.
float fnq2max(float e, int ipar);

// Lower limit of Q^2 (GeV^2); 0 with a message below threshold.
float fnq2min(float e, int ipar);

// dsigma/dQ^2 (1e-38 cm^2/GeV^2) at energy E (GeV) and Q2 (GeV^2); 0 outside
// the kinematic limits (a Q2 on a limit is evaluated).
double dnelsq2(double e, int ipar, double q2);

// dnelsq2 at Q2 with the energy and flavour of neint3 (the integrand).
double dnela(double q2);

// Charged-current quasi-elastic cross section (1e-38 cm^2) on a free
// nucleon at rest: neutron for neutrinos, proton for antineutrinos.
float fnelscrs(float e, int ipar);

// Neutral-current elastic cross section (1e-38 cm^2) on a free nucleon
// ITARG (2212 or 2112).
float fnelscrn(float e, int ipar, int itarg);

// Neutral-current elastic cross section (1e-38 cm^2) on a bound nucleon
// ITARG (2212 or 2112), from the bound quasi-elastic table.
float fnelspan(float e, int ipar, int itarg);

// ---------------------------------------------------------------------------
// Bound-nucleon table "ccqe_xsec_ma1.2.dat" (working directory).

// Bound-nucleon quasi-elastic cross section (1e-38 cm^2 per neutron for
// neutrinos, per proton for antineutrinos) at the configured pfsurf, as the
// table gives it (fnelspau_reach says where an event can be made);
// announces the table on its first call.
float fnelspau_select(float e, int ipar);

// True when the bound-nucleon generator (neelsvcp, and neelsvnp with the
// electron flavour IPAR) makes an event of neutrino IPAR at energy E (GeV)
// at a modest cost: E at least kQeReachMargin above the energy balance of
// the bound kinematics (qe_detail::bound_energy_threshold).  Below, the
// accepted part of its tries shrinks to nothing: an event there costs over
// 0.1 s, and at the balance itself none is made.  No random numbers.
bool fnelspau_reach(float e, int ipar);
constexpr double kQeReachMargin = 0.002; // GeV

// True when the table holds the Fermi-surface momentum PF (GeV/c): above
// its first column and at most its last.
bool fnelspau_covers(float pf);

// The table value interpolated in energy (GeV) and pfsurf; 0 outside the
// table.  The first call prints the table's "Loading ..." lines, and reads
// and checks the file unless fnelspau_load has.
float fnelspau_intpol(float e, int ipar);

// Reads and checks the table now, when it is not loaded yet, so that a
// missing or bad file stops the run (its line, status 1) before the first
// event.  Prints nothing else: the "Loading ..." lines stay at the first
// fnelspau_intpol call, where the log has them.
void fnelspau_load();

// Test seam: forget the loaded table and the announcement.
void fnelspau_reset();

// ---------------------------------------------------------------------------
// Free-nucleon event generation.

// Q^2 (GeV^2) drawn from dnelsq2 on [0, fnq2max(E)]; IERR 1 (result 0) when
// no value was accepted within the try limit.  Polls for a stop each try.
float rnelq2(int ipar, float e, int& ierr);

// Charged-current quasi-elastic event on a nucleon at rest into nework:
// energy E (GeV), unit direction DIR.  IERR 0 success, 1 failure (below
// threshold, no valid Q^2 within the try limit; nework untouched).
void neelsvct(int ipar, float e, const float dir[3], int& ierr);

// Neutral-current elastic event on a free nucleon (MODE +-51 proton, +-52
// neutron), electron-flavour kinematics relabelled.  IERR as neelsvct.
void neelsvnt(int ipar, float e, int mode, const float dir[3], int& ierr);

// ---------------------------------------------------------------------------
// Bound-nucleon event generation.

// Charged-current quasi-elastic event on a bound nucleon into nework, with
// the seven-line listing.  IERR 0 success, 1 failure (nework untouched).
void neelsvcp(int ipar, float e, const float dir[3], int& ierr);

// Neutral-current elastic event on a bound nucleon (MODE +-51, +-52).
void neelsvnp(int ipar, float e, const float dir[3], int& ierr, int mode);

// Kinematics of one bound quasi-elastic scattering in the frame with the
// neutrino along +x: initial-nucleon momentum PF, lepton PLEP, final
// nucleon PNOUT (GeV/c).  IERR 0 success, 1 failure.  Polls for a stop
// each pass (runctl_poll).
void neelslpv(float e, float pf[3], int ipar, float plep[3], float pnout[3], int& ierr);

// Initial-nucleon momentum PF (GeV/c, PF[2] = 0) drawn from the map of
// Fermi-gas weight times free cross section; LOOP 0 rebuilds the map.
// IERR 1 when the map is empty or no point was accepted.
void neelsspff(float e, int ipar, float pf[3], int loop, int& ierr);

// The dsigma/dQ^2 envelope (1e-38 cm^2/GeV^2) that neelslpv's Q^2
// acceptance uses at neutrino energy ENSTOP (GeV) in the rest frame of the
// struck nucleon, for neutrino code IPAR: the scan of envelope_scan with
// the rest-frame lepton test; 0 below the flavour's threshold or for
// another code.  No messages, no random numbers.  (The acceptance compares
// dnelsq2 times a momentum weight of at most 1 with a uniform fraction of
// it; see momentum_weight_bound.)
double neelsenv(float enstop, int ipar);

// Fermi-gas momentum weight: P^2 for P <= pfmax (GeV/c), else 0.
float fvfrmgev(float p);

// Nuclear potential (GeV) of the initial (INOUT 1) or final (2) nucleon.
float fnnpot(int inout, float p);

// ---------------------------------------------------------------------------
// Pieces of the above without console output or global state, for the
// table maker and the tests.
namespace qe_detail {

// 0..5 for the neutrino codes 12, -12, 14, -14, 16, -16; -1 for any other.
int flavour_index(int ipar);

constexpr float kNucleonMass = 0.938f; // nucleon mass of the cross section
constexpr float kMvSq = 0.71f;         // vector dipole mass squared
constexpr float kGm0 = 4.71f;          // 1 + mu_p - mu_n
constexpr float kFa0 = -1.267f;        // axial coupling
constexpr float kMa = 1.21f;           // axial mass
constexpr float kNorm = 0.176f;        // GF^2 cos^2(thetaC) M^2/(8 pi), 1e-38 cm^2/GeV^2
constexpr float kThrMu = 0.112f;       // energy thresholds of fnelscrs
constexpr float kThrTau = 3.48109f;

// Charged-lepton mass (GeV) of the cross section for |IPAR| 12, 14, 16;
// PREV for any other code.
float lepton_mass(int ipar, float prev);

// Roots of a Q^4 - 2 b Q^2 + c = 0 for energy E and lepton mass M.  False
// (both 0) when the discriminant is negative.
bool q2_limits(float e, float m, float& q2min, float& q2max);

// The Llewellyn Smith dsigma/dQ^2 without the limit test.
double dsigma(double e, int ipar, double q2, double m);

// dnelsq2 without messages, for |IPAR| 12, 14, 16.
double dsigma_quiet(double e, int ipar, double q2);

// Neutrino energy (GeV) in the rest frame of a nucleon of mass MIN with
// momentum PF, the neutrino moving along +x with energy E.
float restframe_energy(float e, const float pf[3], float min);

// Rest-frame energy below the flavour's threshold of the bound kinematics.
bool below_bound_threshold(float enstop, int ipar);

// Lowest laboratory neutrino energy (GeV) at which the bound kinematics of
// flavour IPAR can give an event with the nuclear parameters in use
// (nenupr, the Pauli switch of veskcard): energy conservation with the
// potentials needs E >= m_lep + E_f + V_f - E_i - V_i, with the initial
// nucleon inside pfmax and the final one at least at the Fermi surface
// (at rest when Pauli blocking is off).  0 for a code of no flavour.
double bound_energy_threshold(int ipar);

// Envelope scan of dsigma/dQ^2 on [0, Q2MAX]: the largest value found by
// the coarse and fine scans.  With MLEP >= 0, points whose rest-frame
// lepton is unphysical (MLEP the lepton mass, MIN the nucleon mass) are
// skipped.  VERBOSE keeps the messages of dnelsq2.
double envelope_scan(double e, int ipar, float q2max, bool verbose, float mlep = -1.0f,
                     float min = 0.0f);

// Largest dsigma/dQ^2 (no messages) over the Q^2 a rejection try can
// reach, from the lower kinematic limit to min(upper limit, Q2MAX): a grid
// and a golden-section search about its best node.  0 when the limits do
// not exist.
double dsigma_peak(double e, int ipar, float q2max);

// Margin of a bound raised to the largest value of its function.
constexpr double kEnvelopeMargin = 1.2;

// The first value of envelope_scan's coarse scan (same arguments, MLEP >= 0):
// dsigma/dQ^2 at the first physical point of the grid, a lower bound of the
// scan's result.  False when none of the first NPOINTS grid points is
// physical.
bool envelope_first(double e, int ipar, float q2max, bool verbose, float mlep, float min,
                    int npoints, double& value);

// Test seam: with ON false the kept Q^2 limits and free cross sections and
// the early rejections of the bound Q^2 acceptance are not used (the
// results are the same).
void set_shortcuts(bool on);
bool shortcuts();

// Result of the laboratory solution of the bound kinematics.
struct LabSolution {
  double plep[3];  // lepton momentum
  double pnout[3]; // final-nucleon momentum
  double pnfabs;   // |pnout|
  double elep;     // lepton energy
  double efinal;   // lepton plus final-nucleon energy
  double einit;    // neutrino plus initial-nucleon energy
};

// Energy conservation in the laboratory (five passes) for neutrino energy
// E along +x, initial nucleon PF (PF[2] = 0, mass MIN), Q2, lepton azimuth
// PHI, lepton mass MLEP, final-nucleon mass MOUT and potentials VI, VF.
// True when pass 5 gave a lepton on its mass shell.  VERBOSE writes the
// messages of the passes.
bool lab_solve(float e, const float pf[3], float q2, float phi, float mlep, float min, float mout,
               float vi, float vf, bool verbose, LabSolution& s);

// Grids of the bound table: Fermi-surface column J (0-8, GeV/c), number of
// energy points of species S (0-5: 12, -12, 14, -14, 16, -16) and energy
// point K (0-based, GeV).
float table_pfsurf(int j);
int table_points(int s);
float table_energy(int s, int k);

// Cuts after the solution: 0 accepted, 1 Pauli-blocked (PFSURF > |pnout|,
// only when PAULI), 2 lepton too far backward.
int lab_cuts(const LabSolution& s, float mlep, float pfsurf, bool pauli);

// The momentum map of the last neelsspff call: the bound W of the momentum
// weight of the Q^2 acceptance (p^2 Q2max B / D over the Fermi sphere, with
// the margin; GeV^2 1e-38 cm^2/GeV^2 over the map's unit), and the map's
// value D at momentum P (0 <= P < pfmax, GeV/c) and cosine C as neelsspff
// interpolates it.  A try at momentum p with rest-frame energy E* accepts
// Q^2 with probability dnelsq2 min(1, p^2 Q2max B / (D W)) / B, B =
// neelsenv(E*).
double momentum_weight_bound();
float momentum_map_density(float p, float c);

// The largest acceptance dsigma/dQ^2 p^2 Q2max / (D W) over the map's
// corners with W taken from the scan's envelope (dsigma/dQ^2 at its
// dsigma_peak; at corners whose rest-frame energy is at most 10 GeV, an
// upper bound above the scan's envelope), and whether W was raised for this
// build because that reached 1 (W is then kEnvelopeMargin times that value
// times the scan's W; docs/sampler-bounds.md).
double momentum_acceptance_top();
bool momentum_bound_raised();

// True when a largest corner acceptance TOP raises W: from 1 - 1e-4 on.
bool acceptance_raises(double top);

// Particle codes of entries 1-4 (neutrino, target, lepton, nucleon) of a
// charged-current quasi-elastic event, by neutrino code.
struct QeRow {
  int ipar, nu, targ, lep, nucl;
};
constexpr QeRow kQeRows[6] = {
    {12, 12, 2112, 11, 2212},    {14, 14, 2112, 13, 2212},    {16, 16, 2112, 15, 2212},
    {-12, -12, 2212, -11, 2112}, {-14, -14, 2212, -13, 2112}, {-16, -16, 2212, -15, 2112},
};

// Fills nework with the four entries of a quasi-elastic event of codes ROW:
// neutrino E*DIR, target PTARG, lepton PLEP, nucleon PNUC (GeV/c); mode
// +1 for a neutrino code IPAR, -1 otherwise.
void fill_nework(int ipar, const QeRow& row, float e, const float dir[3], const float ptarg[3],
                 const float plep[3], const float pnuc[3]);

} // namespace qe_detail
