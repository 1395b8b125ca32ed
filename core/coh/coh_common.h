// Helpers shared by the files of the coherent module (internal to
// core/coh/): the scaling of the tables to the nucleus, the rows of the
// rejection-bound tables, the Rein-Sehgal trial weight above
// kReinScanAbove and the Kartavtsev current.
#pragma once

#include <cmath>

namespace cohdetail {

// (RATIO)^(1/3) as the tables scale: RATIO single, power in double.
inline float cube_root_factor(float ratio) {
  return static_cast<float>(std::pow(static_cast<double>(ratio), static_cast<double>(1.0f / 3.0f)));
}

// 0-based entry of the rejection-bound tables at E (GeV); prints the two
// range lines at or above 1000 GeV (cohbound.cpp).
int bound_index(float e);

// The Rein-Sehgal table bound of row R (1-based) at mass number ATOMN
// (cohbound.cpp).
float rein_table_row(int r, float atomn);

// The Rein-Sehgal weight of the trial at (X, Y) above kReinScanAbove, the
// slope C of its pion-direction density and the exponent E0 at U = 0;
// false outside the kinematic domain (cohrein.cpp).
bool rein_weight_xy(float e, float x, float y, float pimass, float mlep, float atomn, bool cc,
                    float am, double& w, double& c, double& e0);

// 1 - cos of the pion about q drawn from C exp(-C U) / (1 - exp(-2C)) on
// [0, 2] at the uniform R (cohrein.cpp).
double rein_draw_u(double c, float r);

// Whether the Kartavtsev event is charged current (nework.modene not 36;
// cohkart.cpp).
bool kart_cc();

} // namespace cohdetail
