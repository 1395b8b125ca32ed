// Interaction points, formation lengths and Fermi momenta in the nucleus.
#pragma once

// XOUT (fm): a random interaction point for a zero PMOM (GeV/c), else XIN
// moved along PMOM by a random formation length.
void neranbll(const float pmom[3], const float xin[3], float xout[3]);

// P (MeV/c): Fermi-momentum magnitude from the uniformly filled Fermi
// sphere of radius pfmax; IWAV = 1.
void nefrmmom(float& p, int& iwav);

// P (MeV/c): momentum from the oxygen s (IWAV 0) or p (IWAV 1) shell.
void rnferm(float& p, int& iwav);

// P (MeV/c): one magnitude from the s shell.
void rnswav(float& p);

// P (MeV/c): one magnitude from the p shell.
void rnpwav(float& p);

// D: s-shell momentum density times P^2 at P (MeV/c).
void vcpswave(float p, float& d);

// D: p-shell momentum density times P^2 at P (MeV/c).
void vcppwave(float p, float& d);

// Radial weight r^2 / (1 + exp((r - c)/a)) of the target's Fermi density
// (r, c, a in fm).
float efrho(float r);
