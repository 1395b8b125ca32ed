// Resonant single-meson production (Rein-Sehgal model).
#pragma once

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
// INLEP the neutrino code.  rsdt33 (pion) and rsdt33g (photon) end the run
// when no point is found; rsdt33e (eta) and rsdt33k (kaon) return IERR 1
// and leave the momenta as they were.
void rsdt33(const int& imode, const int& inlep, const float& e, float (&plep)[3], float (&ppi)[3],
            float (&pnuc)[3]);
void rsdt33e(const int& imode, const int& inlep, const float& e, float (&plep)[3], float (&peta)[3],
             float (&pnuc)[3], int& ierr);
void rsdt33k(const int& imode, const int& inlep, const float& e, float (&plep)[3], float (&pkao)[3],
             float (&plam)[3], int& ierr);
void rsdt33g(const int& imode, const int& inlep, const float& e, float (&plep)[3], float (&pgam)[3],
             float (&pnuc)[3]);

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
// no target momentum gave a cross section or the sampler gave up.
void rsspivct(const int& ipar, const int& jmod, const float& e, const float (&dir)[3], int& ierr);
void rssetvct(const int& ipar, const int& jmod, const float& e, const float (&dir)[3], int& ierr);
void rsskvct(const int& ipar, const int& jmod, const float& e, const float (&dir)[3], int& ierr);
void rssgvct(const int& ipar, const int& jmod, const float& e, const float (&dir)[3], int& ierr);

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
