// Interaction points, formation lengths and Fermi momenta in the nucleus.
#include "core/base/nucpos.h"

#include <algorithm>
#include <cmath>

#include "core/base/kinematics.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/fortran.h"

namespace {

constexpr float kMu2 = 0.08f;    // GeV^2, mass scale of the formation length
constexpr float kFm2Gev = 5.07f; // GeV^-1 per fm
// The rejection loops here accept one try in a few (one in thirty for
// nefrmmom); this many failures in a row means broken inputs.
constexpr long kMaxTries = 10000000;

[[noreturn]] void too_many_tries(const char* who) {
  fort_line(std::string(who) + ": no accepted value after 10000000 tries");
  fort_stop(1);
}

// Momentum densities of the oxygen s and p shells every 25 MeV/c.
constexpr float kSwave[10] = {4.0f, 3.8f, 3.4f, 2.6f, 1.9f, 1.2f, 0.75f, 0.4f, 0.2f, 0.0f};
constexpr float kPwave[12] = {0.8f, 1.6f, 3.4f, 5.9f, 5.5f, 4.9f,
                              3.8f, 2.5f, 1.5f, 0.8f, 0.4f, 0.0f};

// P^2 times the table interpolated linearly at P; 0 from PLIM on (and for
// a negative P, which no caller passes).
float shell_density(const float* t, float plim, float p) {
  if (!(p < plim) || p < 0.0f) return 0.0f;
  const int k = static_cast<int>(p / 25.0f);
  const float f = (p - 25.0f * static_cast<float>(k)) / 25.0f;
  return p * p * (t[k] + f * (t[k + 1] - t[k]));
}

// One magnitude on [0, PMAX) by rejection against the density at DPMAX.
template <void (*Dens)(float, float&)>
float shell_sample(float dpmax, float pmax, const char* who) {
  float dismax;
  Dens(dpmax, dismax);
  for (long t = 0; t < kMaxTries; ++t) {
    const float p = rlu(0) * pmax;
    float hit;
    Dens(p, hit);
    if (rlu(0) * dismax <= hit) return p;
  }
  too_many_tries(who);
}

} // namespace

void neranbll(const float pmom[3], const float xin[3], float xout[3]) {
  static float rmax = 0.0f;
  static float dismax = 0.0f;
  static bool ready = false;
  if (!ready) {
    rmax = 2.5f * eftarget.crad;
    dismax = 0.0f;
    for (int i = 1; i <= 50; ++i) dismax = std::max(dismax, efrho(rmax / 50.0f * float(i)));
    if (!(dismax > 0.0f) || !std::isfinite(dismax)) {
      fort_print({"neranbll: the nuclear density is not set up; radius", eftarget.crad,
                  "diffuseness", eftarget.adiff});
      fort_stop(1);
    }
    ready = true;
  }
  const float absp = std::sqrt(pmom[0] * pmom[0] + pmom[1] * pmom[1] + pmom[2] * pmom[2]);
  if (absp == 0.0f) {
    // Interaction point: radius by rejection on r^2 times the density.
    for (long t = 0; t < kMaxTries; ++t) {
      const float r = rlu(0) * rmax;
      const float hit = rlu(0) * dismax;
      if (hit <= efrho(r)) {
        float u[3];
        rndir(u);
        for (int j = 0; j < 3; ++j) xout[j] = r * u[j];
        return;
      }
    }
    too_many_tries("neranbll");
  }
  // Formation length: exponential with mean |P| / mu^2 (in fm).
  const float l0 = absp / kMu2 / kFm2Gev;
  const float s = -std::log(rlu(0)) * l0;
  if (nenupr.iformlen == 1) {
    for (int j = 0; j < 3; ++j) xout[j] = xin[j] + s * pmom[j] / absp;
  } else {
    for (int j = 0; j < 3; ++j) xout[j] = xin[j];
  }
}

void nefrmmom(float& p, int& iwav) {
  static bool said = false;
  if (!said) {
    fort_line("Use Flat distribution for PF");
    said = true;
  }
  const float pf = nenupr.pfmax;
  for (long t = 0; t < kMaxTries; ++t) {
    const float xhit = pf * pf * rlu(0) * 10.0f;
    p = 1000.0f * pf * rlu(0);
    const float x = p / 1000.0f;
    if (xhit <= x * x) {
      iwav = 1;
      return;
    }
  }
  too_many_tries("nefrmmom");
}

void rnferm(float& p, int& iwav) {
  if (rlu(0) < 0.25f) {
    rnswav(p);
    iwav = 0;
  } else {
    rnpwav(p);
    iwav = 1;
  }
}

void rnswav(float& p) { p = shell_sample<vcpswave>(111.0f, 225.0f, "rnswav"); }

void rnpwav(float& p) { p = shell_sample<vcppwave>(150.0f, 275.0f, "rnpwav"); }

void vcpswave(float p, float& d) { d = shell_density(kSwave, 225.0f, p); }

void vcppwave(float p, float& d) { d = shell_density(kPwave, 275.0f, p); }
