// GRV 1992 heavy-quark densities (charm, bottom; top is 0) of the LO and
// NLO MS-bar fits, as PDFLIB evaluates them in single precision; STRUCTM
// takes its c, b and t for the GRV94 sets from here.
#include <algorithm>
#include <cmath>

#include "deps/cern/pdflib.h"

namespace {

// Parameters of one heavy quark: threshold s_h, alpha, beta, then the
// polynomials a, B, D, E, E' as constant + slope * s (A = 0 throughout).
struct Grv92Heavy {
  float sh, al, be;
  float ak0, ak1, b0, b1, d0, d1, e0, e1, es0, es1;
};

// One fit: input scale mu^2 (GeV^2), Lambda of s (GeV), charm, bottom.
struct Grv92Set {
  float mu2, lam;
  Grv92Heavy c, b;
};

const Grv92Set kGrv92Ho = {0.3f,
                           0.248f,
                           {0.820f, 0.98f, 0.0f, -0.625f, -0.523f, 1.896f, 1.616f, 4.12f, 0.683f,
                            4.36f, 1.328f, 0.677f, 0.679f},
                           {1.297f, 0.99f, 0.0f, 0.0f, -0.193f, 0.0f, 0.0f, 3.447f, 0.927f, 4.68f,
                            1.259f, 1.892f, 2.199f}};

const Grv92Set kGrv92Lo = {
    0.25f,
    0.232f,
    {0.888f, 1.01f, 0.37f, 0.0f, 0.0f, 4.24f, -0.804f, 3.46f, 1.076f, 4.61f, 1.490f, 2.555f,
     1.961f},
    {1.351f, 1.00f, 0.51f, 0.0f, 0.0f, 1.848f, 0.0f, 2.929f, 1.396f, 4.71f, 1.514f, 4.02f, 1.239f}};

float heavy(float x, float s, const Grv92Heavy& p) {
  return grvfws(x, s, p.sh, p.al, p.be, p.ak0 + p.ak1 * s, 0.0f, p.b0 + p.b1 * s, p.d0 + p.d1 * s,
                p.e0 + p.e1 * s, p.es0 + p.es1 * s);
}

void grv92(const Grv92Set& set, double x, double scale, double& chm, double& bot, double& top) {
  const float xs = static_cast<float>(x);
  const float q = static_cast<float>(scale);
  const float q2 = q * q;
  const float lam2 = set.lam * set.lam;
  const float s = std::log(std::log(std::max(q2, set.mu2) / lam2) / std::log(set.mu2 / lam2));
  chm = heavy(xs, s, set.c);
  bot = heavy(xs, s, set.b);
  top = 0.0;
}

} // namespace

float grvfws(float x, float s, float sh, float al, float be, float ak, float ag, float b, float d,
             float e, float es) {
  if (s <= sh) return 0.0f;
  const float sx = std::sqrt(x);
  const float lx = std::log(1.0f / x);
  return std::pow(s - sh, al) / std::pow(lx, ak) * (1.0f + ag * sx + b * x) *
         std::pow(1.0f - x, d) * std::exp(-e + std::sqrt(es * std::pow(s, be) * lx));
}

void grvho_heavy(double x, double scale, double& chm, double& bot, double& top) {
  grv92(kGrv92Ho, x, scale, chm, bot, top);
}

void grvlo_heavy(double x, double scale, double& chm, double& bot, double& top) {
  grv92(kGrv92Lo, x, scale, chm, bot, top);
}
