// Resonant single-meson production (Rein-Sehgal model): single pion, single
// eta, Lambda with a kaon and single photon through baryon resonances.
// GeV, GeV/c and GeV^2 throughout, q^2 negative; single precision unless
// stated.  Every argument is passed by reference; no routine of the
// cross-section part keeps state between calls.
#pragma once

#include <complex>
#include <cstdint>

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
