// Relative density, local Fermi momentum and the radius mapping onto
// oxygen for the pion cascade; single precision.
#include <cmath>

#include "core/base/records.h"
#include "nucleus/transport.h"

float efabrho(float r) {
  const float c = eftarget.crad;
  const float rc = r / c;
  float rho = (1.0f + eftarget.wshape * (rc * rc)) / (std::exp((r - c) / eftarget.adiff) + 1.0f) /
              eftarget.dnorm;
  if (rho >= 1.0f) rho = 0.9999999f;
  if (!(rho > 0.0f)) rho = 0.00001f;
  return rho;
}

float effrmgas(float /*a1*/, float /*z1*/, float r) {
  constexpr float kRho0 = 0.1709f; // central nucleon density, fm^-3
  constexpr float kHbarc = 197.33f;
  constexpr float kPi = 3.141593f;
  const float d = kRho0 * efabrho(r);
  return kHbarc * std::pow(eftarget.ztarg / eftarget.atarg * 3.0f * kPi * kPi * d, 0.33333f);
}

float efconv2roxy(float r) {
  const float c = eftarget.crad2;
  if (r >= 2.5f * c - 0.01f) return 6.9999f;
  const float e = std::exp((r - c) / eftarget.adiff) + 1.0f;
  const float rc = r / c;
  const float s = rc * rc * eftarget.wshape + 1.0f;
  const float b = e * 0.99859619f / s - 1.0f;
  if (s <= 0.0f) return 6.9999f;
  float ro = b > 0.0f ? 2.69f + 0.40961f * std::log(b) : 1e-6f;
  if (ro < 0.0f) ro = 1e-6f;
  if (ro >= 7.0f) ro = 6.9999f;
  return ro;
}
