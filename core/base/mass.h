// Particle mass table, keyed by the absolute value of the particle code.
#pragma once

// Mass of particle code IPART in MeV; 0 for a code not in the table.
void mcmass(int ipart, float& amass);

// Mass of particle code IPART in GeV (the MeV value times 0.001).
void mcmassgv(int ipart, float& amass);
