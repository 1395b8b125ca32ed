// Random azimuths and random rotations about a reference direction.
#pragma once

// C, S: cosine and sine of an azimuth uniform in [0, 2 pi), by the von
// Neumann method (two rlu draws per try).
void rnazi(float& c, float& s);

// DOUT: unit vector at polar cosine COST (|COST| <= 1) and a random azimuth
// about the reference direction DIR (any non-zero length).
void rnrot(float cost, const float dir[3], float dout[3]);
