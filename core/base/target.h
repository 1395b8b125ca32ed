// Target geometry of the meson and nucleon transport.
#pragma once

// Fills eftarget from numbndp and numatom (6, 8, 18, 26 only).
void nesettarg();

// Fills nrtaerget from numbndp, numatom and pfsurf.
void nrsettarg();
