// Lorentz factor and decay kinematics shared by the meson transports.
// Single precision; MeV, MeV/c.
#pragma once

// Lorentz factor 1/sqrt(1 - BETA^2) for |BETA| < 1, else 10000.
float gamfct(float beta);

// PCM: momentum of either product of the two-body decay of mass AMP into
// masses AM1 and AM2; below threshold a line is written and PCM is kept.
void dcy2bd(float amp, float am1, float am2, float& pcm);

// W: invariant mass of two particles of masses AM1, AM2 and momenta PA, PB;
// PCMS: their momentum in the centre-of-mass frame.
void ainvms(float am1, float am2, const float pa[3], const float pb[3], float& w, float& pcms);

// Three-body decay at rest of mass AM into AM1, AM2, AM3: momenta Q1, Q2,
// Q3, summing to zero.
void dcy3bd(float am, float am1, float am2, float am3, float q1[3], float q2[3], float q3[3]);

// VOUT: unit vector at cosine COSA (clamped to [-1, 1] in place) to the
// unit vector V, with random azimuth.
void scatvec3body(const float v[3], float& cosa, float vout[3]);

// Divides V in place by |V| + 1e-7.
void normalize3body(float v[3]);

// V: random isotropic direction of length R.
void ranvector3body(float v[3], float r);
