// Kinematic and direction utilities.  Single precision unless stated; any
// consistent units.  Vectors are float[3]; 4-vectors float[4] as
// (px, py, pz, E).
#pragma once

// DIROUT: vector of length |DIRREF| at polar cosine COST and azimuth PHI
// (radians) about DIRREF.  No random numbers.
void nechadir(float cost, float phi, const float dirref[3], float dirout[3]);

// VEC = ABSP (sin t cos PHI, sin t sin PHI, COST) about +z; |COST| > 1 draws
// a random cosine, PHI < 0 or > 6.28318 a random azimuth (ranf, cosine
// first).
void ranve(float absp, float vec[3], float cost, float phi);

// VOUT: unit vector at polar cosine COST and azimuth PHI about DIR, random
// values as in ranve.
void cone(const float dir[3], float vout[3], float cost, float phi);

// DIR: isotropic random unit vector (three rlu draws per try).
void rndir(float dir[3]);

// POS: random point uniform in the disc of radius RAD about z at height Z.
void nesetpos(float rad, float z, float pos[3]);

// (PNEW, ENEW): (P, E) in the frame moving with velocity BETA (c = 1).
// May be called in place.
void lloren(float pnew[3], float& enew, const float p[3], float e, const float beta[3]);

// N 4-vectors PIN into (ISIGN +1) or out of (ISIGN -1) the rest frame of
// PREF.  POUT may be PIN.
void loren(const float pref[4], const float* pin, float* pout, int n, int isign);

// Largest nucleon-frame energy (GeV) of a neutrino of energy E (GeV) on a
// nucleon of mass M (GeV) moving inside the Fermi sphere of radius PFMAX
// (GeV/c): the nucleon at PFMAX head-on, E (sqrt(PFMAX^2 + M^2) + PFMAX)/M.
// Double precision.
double fermi_top_energy(double e, double m, double pfmax);

// Where a generator with Fermi motion opens: the reach functions take a
// mode whose opening (a nucleon-frame energy) lies above (1 -
// kFermiReachMargin) times the largest nucleon-frame energy as closed.
// Closer to it only nucleons within a sliver of the Fermi sphere open the
// mode, and an event costs 0.05 to 4 s; from this margin on, under 0.02 s.
constexpr double kFermiReachMargin = 2e-3;

// P: momentum of a particle of mass AMASS after a boost with Lorentz
// factor GAMMA along the unit vector DIR.
void mcvecbst(float p[3], float amass, const float dir[3], float gamma);

// mcvecbst in double precision.
void mcvecbst(double p[3], double amass, const double dir[3], double gamma);

// OUT: momentum P at polar cosine C, sine S and azimuth ALPHA (rad) about K
// (|K| = E), computed in double precision and rounded to float.
void along_neutrino_d(const float k[3], double e, double p, double c, double s, double alpha,
                      float out[3]);

// OUT: momentum P at 1 - cos = U and azimuth BETA (rad) about q, for q given
// by its parts along K (QL) and across it (QT, at azimuth PSI + pi about K,
// opposite the lepton's); |K| = E.  Double precision, rounded to float.
void along_q_d(const float k[3], double e, double ql, double qt, double u, double beta, float psi,
               double p, float out[3]);

// PLEP, PPI: lepton (mass ML) and pion (mass MP) momenta, GeV/c, of a
// neutrino K of energy E (GeV) scattered on a nucleus at (Q2, NU, T = |t|):
// the lepton at its exact cosine and azimuth PSI about K, the pion about
// q = K - lepton at the cosine that gives |t| = T and azimuth BETA about q.
// Double precision, rounded to float.
void lepton_pion_d(const float k[3], double e, double q2, double nu, double t, double beta,
                   float psi, double ml, double mp, float plep[3], float ppi[3]);
