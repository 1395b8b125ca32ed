// N-body phase space by RAMBO (momenta from RM48, acceptance from rlu).
#pragma once

constexpr int kPhsMaxBodies = 10; // largest N of vcphsvct

// Unweighted N-body phase-space momenta PMOM[k] (rest frame of the system)
// for total energy W and masses AMASS; IERR 0 success, non-zero failure.
void vcphsvct(float w, const float* amass, int n, float pmom[][3], int& ierr);

// Weight bound of RAMBO for N particles of masses XM at energy ET.
void vcwtrmbo(int n, double et, const double* xm, double& wtmax);

// One weighted RAMBO event: P[k] = (px, py, pz, E) of particle k, weight WT.
void vcrambo(int n, double et, const double* xm, double p[][4], double& wt, int& ierr);
