// Resonant single-meson production (Rein-Sehgal model): single pion, single
// eta, Lambda with a kaon and single photon through baryon resonances.
// GeV, GeV/c and GeV^2 throughout, q^2 negative; single precision unless
// stated.  Every argument is passed by reference; no routine of the
// cross-section part keeps state between calls.
#pragma once

#include <complex>
#include <cstdint>

// Neutrino energy in the struck nucleon's rest frame (GeV) above which the
// lepton's angle and what follows from it (the massive current of rsdcrs,
// the two-body final states) are computed in double precision: there a
// float 1 - cos near the forward end of the q^2 range is only rounding.
inline constexpr float kRsLeptonDouble = 20.0f;

// ---- Resonance table ------------------------------------------------------

// Number of resonance-table entries: 28 resonances and 3 background entries.
inline constexpr int kRsEntries = 31;

// The resonance table, one column per member, entry i at index i-1.
struct RsResTable {
  float xmrr[kRsEntries];    // resonance mass (GeV); 0.94 for the background
  float brr[kRsEntries];     // width at the pole (GeV)
  float xee[kRsEntries];     // pion-nucleon branching fraction
  float fbwnoo[kRsEntries];  // Breit-Wigner normalisation, pion channels
  float xeee[kRsEntries];    // eta-nucleon branching fraction
  float fbwnooe[kRsEntries]; // Breit-Wigner normalisation, eta channels
  float xeek[kRsEntries];    // kaon-Lambda branching fraction
  float fbwnook[kRsEntries]; // Breit-Wigner normalisation, kaon channels
  float xeeg[kRsEntries];    // photon-nucleon branching fraction
  float fbwnoog[kRsEntries]; // Breit-Wigner normalisation, photon channels
  int ipp[kRsEntries];       // exponent 2L+1 of the running width
  int nrr[kRsEntries];       // oscillator level N of the quark-model band
  float ressgn[kRsEntries];  // sign of the entry in its partial-wave sum
};
extern const RsResTable rsrestab;

// ---- Work-array types shared by the cross sections ------------------------

using RsAm = float[kRsEntries][6];            // am(k, entry), k fastest
using RsBw = std::complex<float>[kRsEntries]; // Breit-Wigner factor per entry
using RsBwg = std::complex<float>[28];        // photon Breit-Wigner factors
using RsAsum = std::complex<float>[14][6][2]; // asum(slot, k, wave), slot fastest
using RsPar = float[14];                      // RV RA R R+ R- TV TA T T+ T- S B C lambda
using RsRetf = float[6];                      // f(-3) f(-1) f(+3) f(+1) f(0+) f(0-)
using RsTerm = float[3];                      // with bg, without bg, P33(1232) alone

// ---- Helicity amplitudes --------------------------------------------------

// Six quark-model helicity amplitudes of table entry IBLOCK+1 (0..30; any
// other value selects entry 1) from the form-factor parameters PAR; IFLAG
// <= 3 charged current, >= 4 neutral current (pion channel numbers).
void rsclfm(const int& iflag, const int& iblock, const RsPar& par, RsRetf& retf);
// The same amplitudes for the eta, kaon and photon families: IFLAG <= 1
// charged current, >= 2 neutral current.
void rsclfme(const int& iflag, const int& iblock, const RsPar& par, RsRetf& retf);
void rsclfmk(const int& iflag, const int& iblock, const RsPar& par, RsRetf& retf);
void rsclfmg(const int& iflag, const int& iblock, const RsPar& par, RsRetf& retf);

// ---- Partial-wave sums ----------------------------------------------------

// Coherent sums ressgn*am*bw over the member entries of each of the 14
// partial waves, for both nucleon slots and the six helicities.
void rsasum(const RsAm& am, const RsBw& bw, const float (&ressgn)[kRsEntries], RsAsum& asum);
// The same sums for the photon family (entries 1..28 of bw only).
void rsasumg(const RsAm& am, const RsBwg& bw, const float (&ressgn)[kRsEntries], RsAsum& asum);

// ---- Isospin channel sums, pion channels 1..7 -----------------------------

// Polarisation sums ASL (helicities +3,+1), ASR (-3,-1), ASS (0+,0-) of one
// pion channel: index 0 with background, 1 without, 2 P33(1232) alone.
void rsifl1(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
            const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);
void rsifl2(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
            const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);
void rsifl3(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
            const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);
void rsifl4(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
            const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);
void rsifl5(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
            const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);
void rsifl6(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
            const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);
void rsifl7(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
            const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);

// ---- Eta and kaon channel combinations (flags 1..3) -----------------------

// Three times the squared isospin-1/2 wave sums of one slot (flag 1 and 3
// neutron, 2 proton); element 2 from entry 1 (flag 2) or the P33 wave sums.
void rsifl1e(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);
void rsifl2e(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);
void rsifl3e(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);
void rsifl1k(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);
void rsifl2k(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);
void rsifl3k(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);

// ---- Photon channel combinations (flags 1..3) -----------------------------

// Isospin-combined wave sums of the photon channels (no background).
void rsifl2g(const RsAsum& asum, const RsBwg& gambw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);
void rsifl4g(const RsAsum& asum, const RsBwg& gambw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);
void rsifl6g(const RsAsum& asum, const RsBwg& gambw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass);

// ---- Differential cross sections ------------------------------------------

// Pion channel IFLAG (1..7, +10 antineutrino): dsigma/dq^2 dW for lepton
// helicity LAMBDA (+-1), lepton mass XMLEP, IORG 1 massless current, any
// other value the current with lepton mass; 1e-39 cm^2/GeV^3.  DSI all
// resonances and background, DSI0 the P33(1232) alone.  -0.0 outside the
// physical region, -9999.999 for a channel above 7.
void rsdcrs(const int& iflag, const int& iorg, const int& lambda, const float& xmlep,
            const float& e, const float& q2, const float& w, float& dsi, float& dsi0);

// Eta channel IMODE (1..3, 11..13): dsigma/dq^2 dW without background
// (DSIG) and its P33 part (DSIG0), massless lepton factors, 1e-39 cm^2/GeV^3.
void rsdcrse(const int& imode, const float& e, const float& q2, const float& w, float& dsig,
             float& dsig0);
// The same for the Lambda-kaon channels.
void rsdcrsk(const int& imode, const float& e, const float& q2, const float& w, float& dsig,
             float& dsig0);
// The same for the photon channels (resonance entries 1..28).
void rsdcrsg(const int& imode, const float& e, const float& q2, const float& w, float& dsig,
             float& dsig0);

// Diagnostics of the pion cross section: helicity terms that came out not a
// number and were set to 0 (massive current with a vanishing scalar factor).
struct RsDiag {
  std::uint64_t nanterms;
};
extern RsDiag rsdiag;

// ---- Channel dispatch -----------------------------------------------------

// Total cross section (1e-38 cm^2 per target nucleon) of interaction type
// ITYPE for neutrino code IPAR at energy E (GeV): pion (ITYPE 1..18), eta,
// kaon and photon (ITYPE 1..14).  An invalid ITYPE ends the run; a sign
// mismatch writes a line and returns 0.
float rsspicrs(const float& e, const int& ipar, const int& itype);
float rssetcrs(const float& e, const int& ipar, const int& itype);
float rsskcrs(const float& e, const int& ipar, const int& itype);
float rssgcrs(const float& e, const int& ipar, const int& itype);

// ---- Total cross-section tables -------------------------------------------

// Interpolated table value of internal channel IMODE at E (GeV): SIGMA the
// channel's cross section, SIGMA3 its P33(1232) part, both 1e-38 cm^2.
// Electron, muon and tau flavour of each family.
void rstcrs(const int& imode, const float& e, float& sigma, float& sigma3);
void rstcrsm(const int& imode, const float& e, float& sigma, float& sigma3);
void rstcrst(const int& imode, const float& e, float& sigma, float& sigma3);
void rstcrset(const int& imode, const float& e, float& sigma, float& sigma3);
void rstcrsetm(const int& imode, const float& e, float& sigma, float& sigma3);
void rstcrsett(const int& imode, const float& e, float& sigma, float& sigma3);
void rstcrsk(const int& imode, const float& e, float& sigma, float& sigma3);
void rstcrskm(const int& imode, const float& e, float& sigma, float& sigma3);
void rstcrskt(const int& imode, const float& e, float& sigma, float& sigma3);
void rstcrsg(const int& imode, const float& e, float& sigma, float& sigma3);
void rstcrsgm(const int& imode, const float& e, float& sigma, float& sigma3);
void rstcrsgt(const int& imode, const float& e, float& sigma, float& sigma3);

// The compiled tables (1e-39 cm^2 per nucleon, as stored): index flavour
// (0 electron, 1 muon, 2 tau), part (0 total, 1 P33(1232)), row (channel
// 1..n at 0..n-1, channel 11.. at n..2n-1) and grid energy.
extern const float rs_etbl_pion[24]; // grid of the pion and photon tables (GeV)
extern const float rs_etbl_eta[23];  // grid of the eta and kaon tables (GeV)
extern const float rs_tab_pion[3][2][14][24];
extern const float rs_tab_eta[3][2][6][23];
extern const float rs_tab_kaon[3][2][6][23];
extern const float rs_tab_photon[3][2][6][24];

// ---- Event kinematics: samplers, decay and front ends ---------------------
//
// The samplers draw W, q^2 and the decay angles in the rest frame of the
// struck nucleon with the neutrino along +z; the boost wrappers carry the
// products between that frame and the frame with the neutrino along +z in
// which the nucleon moves; the front ends turn the event to the neutrino's
// direction and fill nework.  GeV, GeV/c, GeV^2 (q^2 negative), single
// precision.

// Rotates V in place about y by the polar angle, then about z by the azimuth.
void rs3drt(float (&v)[3], const float& sinth, const float& costh, const float& sinphi,
            const float& cosphi);
// VOUT = VIN turned about y by the polar angle, then about z by the azimuth;
// VOUT may be VIN.
void rsrotvec(const float (&vin)[3], float (&vout)[3], const float& costh, const float& sinth,
              const float& cosph, const float& sinph);

// Real spherical harmonics Y00, Y20, Y21, Y22 at polar angle TH and azimuth
// PH (radians).
float rsy00(const float& th, const float& ph);
float rsy20(const float& th, const float& ph);
float rsy21(const float& th, const float& ph);
float rsy22(const float& th, const float& ph);

// Two-body final state of one accepted point (E, q^2, W, lepton mass XML):
// lepton in the x-z plane at x >= 0, meson at (TH, PH) about the momentum
// transfer in the hadronic rest frame, baryon opposite; nucleon rest frame,
// GeV/c.  Pion-nucleon, eta-nucleon, kaon-Lambda and photon-nucleon.
void rslzbt(const float& e, const float& q2, const float& w, const float& xml, const float& th,
            const float& ph, float (&plep)[3], float (&pmes)[3], float (&pbar)[3]);
void rslzbte(const float& e, const float& q2, const float& w, const float& xml, const float& th,
             const float& ph, float (&plep)[3], float (&pmes)[3], float (&pbar)[3]);
void rslzbtk(const float& e, const float& q2, const float& w, const float& xml, const float& th,
             const float& ph, float (&plep)[3], float (&pmes)[3], float (&pbar)[3]);
void rslzbtg(const float& e, const float& q2, const float& w, const float& xml, const float& th,
             const float& ph, float (&plep)[3], float (&pmes)[3], float (&pbar)[3]);

// Spin-density matrix of the P33(1232) produced at (E, q^2, W) in pion
// channel IMODE (1..7, 11..17): RHO33, RHO31, RHO3M1 (dimensionless).
void rsp33rho(const int& imode, const float& e, const float& q2, const float& w, float& rho33,
              float& rho31, float& rho3m1);
// Decay angles (radians) of the pion in the resonance rest frame: for
// RES33 1 by rejection against the P33(1232) density matrix, else isotropic.
void rsdecang(const int& res33, const float& rho33, const float& rho31, const float& rho3m1,
              float& th, float& ph);

// Kinematic samplers in the nucleon rest frame, neutrino along +z, energy E:
// lepton, meson and baryon momenta (GeV/c).  IMODE the internal channel,
// INLEP the neutrino code (+-12, +-14; any other writes a line and fails).
// rsdt33 (pion) and rsdt33g (photon) end the run when no point is found;
// rsdt33e (eta) and rsdt33k (kaon) return IERR 1 and leave the momenta as
// they were.  Each polls for a stop every trial (runctl_poll).
void rsdt33(const int& imode, const int& inlep, const float& e, float (&plep)[3], float (&ppi)[3],
            float (&pnuc)[3]);
void rsdt33e(const int& imode, const int& inlep, const float& e, float (&plep)[3], float (&peta)[3],
             float (&pnuc)[3], int& ierr);
void rsdt33k(const int& imode, const int& inlep, const float& e, float (&plep)[3], float (&pkao)[3],
             float (&plam)[3], int& ierr);
void rsdt33g(const int& imode, const int& inlep, const float& e, float (&plep)[3], float (&pgam)[3],
             float (&pnuc)[3]);

// Sampler families: single pion, eta, kaon (with a Lambda), photon.
inline constexpr int kRsFamPion = 1, kRsFamEta = 2, kRsFamKaon = 3, kRsFamPhoton = 4;

// Rejection bound (units of the family's cross section, 1e-39 cm^2/GeV^3)
// that the sampler of family IFAM uses for channel IMODE, neutrino code
// INLEP and neutrino energy E in the nucleon rest frame; 0 for a closed W
// range, an unknown family or a code the samplers do not serve.  Draws no
// random numbers.
float rsdtbnd(const int& ifam, const int& imode, const int& inlep, const float& e);
// The bound of the first-local-maximum scan alone (or of the grid over
// the open W range where that scan finds no open point), before the check
// against the largest trial value that rsdtbnd adds.
float rsdtscn(const int& ifam, const int& imode, const int& inlep, const float& e);
// What that sampler compares with a uniform fraction of the bound at a
// trial point (q^2, W): the cross section (pion: summed over both lepton
// helicities) times the trial's q^2-length weight, 0 where the trial is
// rejected whatever the uniform number (W outside the drawn range, the q^2
// range at W closed, the kinematic tests, nu >= E); the sampler's own
// trial function.  Not a number where the cross section is one.
float rsdtfun(const int& ifam, const int& imode, const int& inlep, const float& e, const float& q2,
              const float& w);
// The q^2 range [Q2F, Q2B] (GeV^2, Q2B the lower end) that the trials of
// family IFAM draw from at W (GeV); false where it is empty or the code is
// not served.
bool rsdtq2r(const int& ifam, const int& imode, const int& inlep, const float& e, const float& w,
             float& q2f, float& q2b);
// True when the sampler of family IFAM makes a point for channel IMODE and
// neutrino code INLEP at nucleon-frame energy E (GeV) at a modest cost: it
// reaches a W above its lowest at (1 - kFermiReachMargin) E too.
// Elsewhere it gives up at once (as for a code it does not serve).
bool rsdtreach(const int& ifam, const int& imode, const int& inlep, const float& e);
// Lowest W (GeV) of the trials of family IFAM; they draw W up to 2 GeV.
float rsdtwmn(const int& ifam);
// Largest value of rsdtfun over the sampled (W, q^2) domain at E, found by
// the whole search the bound's check uses (1e-39 cm^2/GeV^3).
float rsdtmax(const int& ifam, const int& imode, const int& inlep, const float& e);

// Above 20 GeV the check decides per energy cell (of four fine cells, or a
// fine one for the lepton-mass current; docs/sampler-bounds.md): the upper
// estimate of rsdtmax over the cell holding E that the bound is compared
// with (1e-39 cm^2/GeV^3; computed at the first call for that cell, then
// kept for the run); 0 where E lies in no cell (20 GeV and below, above
// 3200 GeV) or where the family's cross section has been replaced (the
// check then searches at E).
float rsdtcel(const int& ifam, const int& imode, const int& inlep, const float& e);

// Boost wrappers: neutrino of energy E along +z, target momentum PNUC (set
// to 0 below 1e-5 GeV/c); the sampler runs in the nucleon rest frame and
// PLEP, PMES, PBAR come back in the frame of PNUC (GeV/c).
void rsdist(const int& imode, const int& inlep, const float& e, float (&pnuc)[3], float (&plep)[3],
            float (&pmes)[3], float (&pbar)[3]);
void rsdiste(const int& imode, const int& inlep, const float& e, float (&pnuc)[3], float (&plep)[3],
             float (&pmes)[3], float (&pbar)[3], int& ierr);
void rsdistk(const int& imode, const int& inlep, const float& e, float (&pnuc)[3], float (&plep)[3],
             float (&pmes)[3], float (&pbar)[3], int& ierr);
void rsdistg(const int& imode, const int& inlep, const float& e, float (&pnuc)[3], float (&plep)[3],
             float (&pmes)[3], float (&pbar)[3]);

// Front ends: one resonant single-pion (modes +-11..13, +-31..34), single-
// eta (+-22, +-42, +-43), Lambda-kaon (+-23, +-44, +-45) or single-photon
// (+-17, +-38, +-39) interaction of neutrino IPAR with energy E (GeV) along
// the unit vector DIR, written into nework (5 entries).  Fermi motion and
// Pauli blocking on a bound nucleon (posinnuc.ibound 1).  IERR 0, or 1 when
// no target momentum gave a cross section (at once, without a draw, where
// none can: rsfront_reach) or the sampler gave up.  Polls for a stop every
// Fermi pass (runctl_poll).
void rsspivct(const int& ipar, const int& jmod, const float& e, const float (&dir)[3], int& ierr);
void rssetvct(const int& ipar, const int& jmod, const float& e, const float (&dir)[3], int& ierr);
void rsskvct(const int& ipar, const int& jmod, const float& e, const float (&dir)[3], int& ierr);
void rssgvct(const int& ipar, const int& jmod, const float& e, const float (&dir)[3], int& ierr);

// True when the front end of family IFAM (kRsFamPion .. kRsFamPhoton) makes
// an event of interaction type ITYPE for neutrino IPAR at energy E (GeV) on
// the target's nucleons of the channel's kind (vesktarget) at a modest
// cost: the family's dispatcher above the front end's 1e-5 at (1 -
// kFermiReachMargin) times the largest effective energy of its Fermi loop
// (from a bound nucleon at pfmax against the neutrino), or at E where those
// nucleons are all free protons; and the family's sampler reaching a W
// above its lowest at the largest (rsdtreach).  Where it is false every
// attempt of the front end fails at once.  No random numbers.
bool rsfront_reach(const int& ifam, const int& ipar, const int& itype, const float& e);

// Passes of the Fermi-momentum loop of a front end before it gives up.
inline constexpr long kRsFermiPasses = 100000;
// Trials of a kinematic sampler before it gives up.
inline constexpr long kRsTrials = 100000000;

// Routines the samplers and front ends call through, and their limits:
// the real ones unless a test replaces them (rsseam_reset restores).
struct RsSeamRecord {
  void (*dcrs)(const int&, const int&, const int&, const float&, const float&, const float&,
               const float&, float&, float&);
  void (*dcrse)(const int&, const float&, const float&, const float&, float&, float&);
  void (*dcrsk)(const int&, const float&, const float&, const float&, float&, float&);
  void (*dcrsg)(const int&, const float&, const float&, const float&, float&, float&);
  float (*spicrs)(const float&, const int&, const int&);
  float (*setcrs)(const float&, const int&, const int&);
  float (*skcrs)(const float&, const int&, const int&);
  float (*sgcrs)(const float&, const int&, const int&);
  long trials; // sampler trial limit
  long passes; // Fermi-loop pass limit
};
extern RsSeamRecord rsseam;
void rsseam_reset();

// Charged-lepton mass of the neutrino code INLEP's flavour, GeV (0 for
// another code).
float rslepmass(int inlep);
