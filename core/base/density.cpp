// Radial weight of the target's Fermi density.
#include <cmath>

#include "core/base/records.h"
#include "core/base/nucpos.h"

float efrho(float r) { return r * r / (std::exp((r - eftarget.crad) / eftarget.adiff) + 1.0f); }
