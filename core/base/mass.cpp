// Particle mass table (MeV).
#include "core/base/mass.h"

#include <cstdlib>
#include <limits>

namespace {
// A switch rather than a scan: the lookup runs in every trial of some
// samplers.  Unknown codes have mass 0.
float mass_of(int code) {
  switch (code) {
  case 11:
    return 0.511f;
  case 12:
    return 0.0f;
  case 13:
    return 105.658f;
  case 14:
    return 0.0f;
  case 15:
    return 1776.99f;
  case 16:
    return 0.0f;
  case 22:
    return 0.0f;
  case 23:
    return 91173.0f;
  case 24:
    return 80220.0f;
  case 211:
    return 139.568f;
  case 111:
    return 134.973f;
  case 221:
    return 548.8f;
  case 213:
    return 770.0f;
  case 113:
    return 770.0f;
  case 223:
    return 782.0f;
  case 20113:
    return 1260.0f;
  case 20213:
    return 1260.0f;
  case 321:
    return 493.646f;
  case 311:
    return 497.671f;
  case 310:
    return 497.671f;
  case 130:
    return 497.671f;
  case 323:
    return 892.1f;
  case 313:
    return 892.1f;
  case 331:
    return 957.77f;
  case 2212:
    return 938.272f;
  case 2112:
    return 939.566f;
  case 3122:
    return 1115.68f;
  case 100045:
    return 1875.61f;
  case 100046:
    return 2808.0f;
  case 100047:
    return 3727.42f;
  case 100048:
    return 0.0f;
  case 100049:
    return 2814.48f;
  case 100069:
    return 14899.1f;
  default:
    return 0.0f;
  }
}
} // namespace

void mcmass(int ipart, float& amass) {
  // -2^31 has no magnitude in int (and no mass).
  amass = mass_of(ipart == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max()
                                                            : std::abs(ipart));
}

void mcmassgv(int ipart, float& amass) {
  float m;
  mcmass(ipart, m);
  amass = m * 0.001f;
}
