// Radial weight of the target's Fermi density.
#include <cmath>

#include "core/records.h"
#include "nucleus/transport.h"

float efrho(float r) { return r * r / (std::exp((r - eftarget.crad) / eftarget.adiff) + 1.0f); }
