// A value of a nucleon-cascade table read the way the cascade reads it.
#pragma once

#include "nucleus/nncoll.h"

// TAB (N points, spacing STEP from 0) at X, linear between the points that
// nrhis gives.
inline float nrhis_lookup(const float* tab, float x, float step, int n) {
  int lo, hi;
  float f;
  nrhis(x, step, n, lo, hi, f);
  return tab[hi - 1] * f + (1 - f) * tab[lo - 1];
}
