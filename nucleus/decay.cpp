// Lorentz factor, two- and three-body decay kinematics, and the decay of a
// free omega.  Single precision; MeV, MeV/c.
#include "nucleus/decay.h"

#include <cmath>

#include "core/base/kinematics.h"
#include "core/base/random.h"
#include "deps/cern/fortran.h"
#include "nucleus/transport.h"

namespace {

// The omega mass, used as the decaying mass and in its speed; the file works in MeV.
constexpr float kOmegaMass = 782.0f;
// The three-body search accepts a good share of its tries for any
// allowed mass; this many rejections in a row means broken inputs.
constexpr long kMaxTries = 10000000;

float norm3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

} // namespace

float gamfct(float beta) {
  // For example beta 0.6 gives 1/sqrt(0.64) = 1.25; when |beta| ≥ 1, the capped value 10000 is
  // returned in place of an infinite or NaN factor.
  if (std::fabs(beta) < 1.0f) return 1.0f / std::sqrt(1.0f - beta * beta);
  return 10000.0f;
}

void dcy2bd(float amp, float am1, float am2, float& pcm) {
  if (amp > am1 + am2) {
    const float s = am1 + am2, d = am1 - am2;
    // For example 782 into 135 and 0 gives (782² − 135²) / (2·782) = 593299 / 1564 ≈ 379.4.
    pcm = std::sqrt((amp * amp - s * s) * (amp * amp - d * d) / (4.0f * (amp * amp)));
    return;
  }
  // Below threshold, PCM is left unchanged, so the caller's starting value stands; efomegadcy
  // starts it at 0.
  fort_write("(1X,'** ERROR ** ',F7.1,'<',F7.1,'+',F7.1)", {amp, am1, am2});
}

void ainvms(float am1, float am2, const float pa[3], const float pb[3], float& w, float& pcms) {
  const float e = std::sqrt(pa[0] * pa[0] + pa[1] * pa[1] + pa[2] * pa[2] + am1 * am1) +
                  std::sqrt(pb[0] * pb[0] + pb[1] * pb[1] + pb[2] * pb[2] + am2 * am2);
  const float px = pa[0] + pb[0], py = pa[1] + pb[1], pz = pa[2] + pb[2];
  // The squared invariant mass is the total energy squared minus the summed momentum squared,
  // clamped at zero against rounding.
  float w2 = e * e - (px * px + py * py + pz * pz);
  if (w2 < 0.0f) w2 = 0.0f;
  w = std::sqrt(w2);
  const float s = am1 + am2, d = am1 - am2;
  // Rounding can leave the pair a hair below threshold: no momentum then.
  const float q2 = w2 > 0.0f ? (w2 - s * s) * (w2 - d * d) / (4.0f * w2) : 0.0f;
  pcms = q2 > 0.0f ? std::sqrt(q2) : 0.0f;
}

void normalize3body(float v[3]) {
  // The 1e-7 keeps a zero vector from dividing by zero, at the cost of making unit vectors very
  // slightly short.
  const float n = norm3(v) + 1e-7f;
  for (int i = 0; i < 3; ++i) v[i] = v[i] / n;
}

void ranvector3body(float v[3], float r) {
  // Rejection sampling: a uniform point in the cube is kept only if it lies inside the unit
  // sphere, which makes its direction isotropic; about π/6 ≈ 52% of tries are kept.
  for (long t = 0; t < kMaxTries; ++t) {
    v[0] = 2.0f * (rlu(0) - 0.5f);
    v[1] = 2.0f * (rlu(0) - 0.5f);
    v[2] = 2.0f * (rlu(0) - 0.5f);
    if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] <= 1.0f) {
      normalize3body(v);
      for (int i = 0; i < 3; ++i) v[i] = v[i] * r;
      return;
    }
  }
  fort_line("ranvector3body: no direction after 10000000 tries");
  fort_stop(1);
}

void scatvec3body(const float v[3], float& cosa, float vout[3]) {
  if (cosa > 1.0f) cosa = 1.0f;
  if (cosa < -1.0f) cosa = -1.0f;
  const float s = std::fabs(cosa) == 1.0f ? 0.0f : std::sqrt(1.0f - cosa * cosa);
  float z[3];
  ranvector3body(z, 1.0f);
  // W is the cross product of V with a random direction, so it is perpendicular to V; cosa·V + s·W
  // then makes cosine COSA with V when V is a unit vector.
  float w[3] = {v[1] * z[2] - v[2] * z[1], v[2] * z[0] - v[0] * z[2], v[0] * z[1] - v[1] * z[0]};
  normalize3body(w);
  for (int i = 0; i < 3; ++i) vout[i] = cosa * v[i] + s * w[i];
}

void dcy3bd(float am, float am1, float am2, float am3, float q1[3], float q2[3], float q3[3]) {
  const float m[3] = {am1, am2, am3};
  if (!(am > am1 + am2 + am3)) {
    // No room for the products: the search below could never end.
    fort_print({"dcy3bd: mass", am, "below the sum of", am1, am2, am3});
    for (int i = 0; i < 3; ++i) q1[i] = q2[i] = q3[i] = 0.0f;
    return;
  }
  // EMAX[i] is the largest energy product i can take, reached when the other two recoil together
  // at their smallest invariant mass.
  const float emax[3] = {(am * am - (am2 + am3) * (am2 + am3) + am1 * am1) / (2.0f * am),
                         (am * am - (am1 + am3) * (am1 + am3) + am2 * am2) / (2.0f * am),
                         (am * am - (am1 + am2) * (am1 + am2) + am3 * am3) / (2.0f * am)};
  for (long t = 0; t < kMaxTries; ++t) {
    float e[3];
    // Each energy is drawn uniformly between its mass and its maximum; a draw whose sum exceeds AM
    // is rejected, and the rest are scaled up to AM so that energy is conserved exactly.
    for (int i = 0; i < 3; ++i) e[i] = m[i] + (emax[i] - m[i]) * rlu(0);
    const float sum = e[0] + e[1] + e[2];
    if (sum > am) continue;
    const float scale = am / sum;
    float p2[3];
    bool bad = false;
    for (int i = 0; i < 3 && !bad; ++i) {
      e[i] = e[i] * scale;
      p2[i] = e[i] * e[i] - m[i] * m[i];
    }
    // The scaling can push an energy past its maximum or leave no momentum; either case rejects
    // the draw.
    for (int i = 0; i < 3 && !bad; ++i) bad = e[i] >= emax[i] || !(p2[i] > 0.0f);
    if (bad) continue;
    const float p[3] = {std::sqrt(p2[0]), std::sqrt(p2[1]), std::sqrt(p2[2])};
    float d1[3];
    ranvector3body(d1, 1.0f);
    // Since Q3 = −(Q1 + Q2), p3² = p1² + p2² + 2·p1·p2·cos, which gives the opening angle; |c12| >
    // 1 means the three momenta cannot form a triangle.
    float c12 = (p2[2] - p2[0] - p2[1]) / (2.0f * p[0] * p[1]);
    if (std::fabs(c12) > 1.0f) continue;
    float d2[3];
    scatvec3body(d1, c12, d2);
    for (int i = 0; i < 3; ++i) {
      q1[i] = p[0] * d1[i];
      q2[i] = p[1] * d2[i];
      q3[i] = -q1[i] - q2[i];
    }
    return;
  }
  fort_line("dcy3bd: no decay after 10000000 tries");
  fort_stop(1);
}

void efomegadcy(const float p[3], int& n, int ids[3], float pd[3][3]) {
  float absp = norm3(p);
  const float beta = absp / std::sqrt(kOmegaMass * kOmegaMass + absp * absp);
  const float gam = gamfct(beta);
  // The clamp comes after BETA is computed, so a pion at rest keeps beta 0 and gam 1 and gets a
  // zero direction instead of a division by zero.
  if (absp <= 0.0f) absp = 1e-4f;
  const float dir[3] = {p[0] / absp, p[1] / absp, p[2] / absp};
  float mass[3];
  const float r = rlu(0);
  // The branch thresholds are 0.888/0.994 ≈ 0.893 and 0.973/0.994 ≈ 0.979, so the three shares are
  // renormalised to add up to 1.
  if (r <= 0.888f / 0.994f) {
    n = 3;
    ids[0] = 211, ids[1] = -211, ids[2] = 111;
    mass[0] = 140.0f, mass[1] = 140.0f, mass[2] = 135.0f;
    dcy3bd(kOmegaMass, mass[0], mass[1], mass[2], pd[0], pd[1], pd[2]);
  } else {
    n = 2;
    float q = 0.0f;
    if (r <= (0.888f + 0.085f) / 0.994f) {
      ids[0] = 111, ids[1] = 22;
      mass[0] = 135.0f, mass[1] = 0.0f;
    } else {
      ids[0] = 211, ids[1] = -211;
      mass[0] = 140.0f, mass[1] = 140.0f;
    }
    dcy2bd(kOmegaMass, mass[0], mass[1], q);
    float u[3];
    rndir(u);
    for (int i = 0; i < 3; ++i) {
      pd[0][i] = q * u[i];
      pd[1][i] = -q * u[i];
    }
  }
  // Each product's rest-frame momentum is passed to mcvecbst with its mass, the omega's direction
  // and its Lorentz factor.
  for (int k = 0; k < n; ++k) mcvecbst(pd[k], mass[k], dir, gam);
}
