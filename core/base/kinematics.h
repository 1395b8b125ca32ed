// Kinematic and direction utilities.  Single precision; any consistent
// units.  Vectors are float[3]; 4-vectors float[4] as (px, py, pz, E).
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

// P: momentum of a particle of mass AMASS after a boost with Lorentz
// factor GAMMA along the unit vector DIR.
void mcvecbst(float p[3], float amass, const float dir[3], float gamma);
