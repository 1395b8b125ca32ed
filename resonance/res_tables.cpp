// Placeholder tables (zeros) until the table maker has run.
// clang-format off
#include "resonance/resonance.h"

// Increasing energy grid of 24 points, 0.37 to 1000 GeV.
const float rs_etbl_pion[24] = {0.37f, 0.4f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f, 1.125f, 1.25f, 1.375f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.75f, 6.0f, 10.0f, 50.0f, 100.0f, 200.0f, 400.0f, 650.0f, 1000.0f};
// The eta and kaon grid has 23 points; it lacks 1.125.
const float rs_etbl_eta[23] = {0.36f, 0.4f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f, 1.25f, 1.375f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.75f, 6.0f, 10.0f, 50.0f, 100.0f, 200.0f, 400.0f, 650.0f, 1000.0f};
// Every element is zero, so every interpolated value drawn from these tables is 0.
const float rs_tab_pion[3][2][14][24] = {};
const float rs_tab_eta[3][2][6][23] = {};
const float rs_tab_kaon[3][2][6][23] = {};
const float rs_tab_photon[3][2][6][24] = {};
