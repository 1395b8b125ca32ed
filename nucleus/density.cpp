// Radial weight of the target's Fermi density.
#include <cmath>

#include "core/records.h"
#include "nucleus/efmeson.h"
#include "nucleus/transport.h"

float efrho(float r) { return r * r / (std::exp((r - eftarget.crad) / eftarget.adiff) + 1.0f); }

float efabrho(float r) {
  const float c = eftarget.crad, a = eftarget.adiff;
  float rho = (1.0f + eftarget.wshape * (r / c) * (r / c)) / (std::exp((r - c) / a) + 1.0f) /
              eftarget.dnorm;
  if (rho >= 1.0f) rho = 0.9999999f;
  if (rho <= 0.0f) rho = 0.00001f;
  return rho;
}

float effrmgas(float /*a1*/, float /*z1*/, float r) {
  const float d = 0.1709f * efabrho(r);
  return 197.33f *
         std::pow(eftarget.ztarg / eftarget.atarg * 3.0f * 3.141593f * 3.141593f * d, 0.33333f);
}
