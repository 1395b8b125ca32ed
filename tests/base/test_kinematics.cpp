// Direction and Lorentz-transformation utilities, and tabulated sampling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/base/kinematics.h"
#include "core/base/random.h"
#include "core/base/tabsample.h"
#include "deps/cern/ranlux.h"
#include "tests/support/support.h"

namespace {

float len3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(Nechadir, AngleAndLengthAboutGeneralReference) {
  const float ref[3] = {3.0f, -4.0f, 12.0f}; // length 13
  for (float cost : {-0.9f, -0.3f, 0.0f, 0.5f, 0.99f}) {
    for (float phi : {0.0f, 1.0f, 2.5f, 4.0f, 6.0f}) {
      float out[3];
      nechadir(cost, phi, ref, out);
      EXPECT_NEAR(len3(out), 13.0f, 2e-5f * 13);
      EXPECT_NEAR(dot3(out, ref) / (13.0f * 13.0f), cost, 2e-6f);
    }
  }
  // The azimuth is measured about the reference: two azimuths pi apart give
  // vectors whose sum lies along the reference.
  float a[3], b[3];
  nechadir(0.3f, 0.7f, ref, a);
  nechadir(0.3f, 0.7f + 3.14159265f, ref, b);
  float s[3] = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
  EXPECT_NEAR(dot3(s, ref) / (len3(s) * 13.0f), 1.0f, 1e-6f);
}

TEST(Nechadir, EdgeCasesNearTheZAxis) {
  struct Case {
    float ref[3];
    float cost, phi;
    float expect[3];
  } cases[] = {
      // Near +z (transverse parts below 0.01): the vector about +z itself.
      {{0.005f, -0.009f, 2.0f}, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f}},
      // Near -z, and with z exactly 0: point-reflected.
      {{0.005f, 0.005f, -2.0f}, 0.0f, 0.0f, {-1.0f, 0.0f, 0.0f}},
      {{0.005f, 0.005f, 0.0f}, 1.0f, 1.0f, {0.0f, 0.0f, -1.0f}},
      // COST = +-1 near the axis: (0, 0, +-|ref|) whatever PHI.
      {{0.0f, 0.0f, 5.0f}, -1.0f, 2.0f, {0.0f, 0.0f, -1.0f}},
  };
  // Expectations per unit length of the reference.
  for (const Case& c : cases) {
    float out[3];
    nechadir(c.cost, c.phi, c.ref, out);
    const float l = len3(c.ref);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.expect[i] * l, 1e-6f * l) << i;
  }
  // COST = +-1 about a general reference returns +-reference.
  const float ref[3] = {1.0f, 2.0f, -2.0f};
  for (float cost : {1.0f, -1.0f}) {
    float out[3];
    nechadir(cost, 1.234f, ref, out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], cost * ref[i], 1e-6f);
  }
  // A unit reference gives a unit vector.
  const float u[3] = {0.6f, 0.0f, 0.8f};
  float out[3];
  nechadir(0.2f, 3.0f, u, out);
  EXPECT_NEAR(len3(out), 1.0f, 1e-6f);
}

TEST(Ranve, DrawsOnlyWhatIsAskedCosineFirst) {
  float v[3];
  {
    RluScript g({});
    ranve(2.0f, v, 1.0f, 6.28318f); // nothing drawn
    EXPECT_EQ(rlu_count(), 0u);
    EXPECT_NEAR(v[2], 2.0f, 0);
  }
  {
    RluScript g({0.75f, 0.25f});
    ranve(2.0f, v, 2.0f, -1.0f); // cosine 2*0.75-1 = 0.5, then azimuth
    EXPECT_EQ(rlu_count(), 2u);
    const float phi = 6.28318f * 0.25f;
    const float st = std::sqrt(1.0f - 0.25f);
    EXPECT_FLOAT_EQ(v[2], 1.0f);
    EXPECT_FLOAT_EQ(v[0], 2.0f * st * static_cast<float>(std::cos(double(phi))));
    EXPECT_FLOAT_EQ(v[1], 2.0f * st * static_cast<float>(std::sin(double(phi))));
  }
  {
    RluScript g({0.5f});
    ranve(1.0f, v, 0.3f, 7.0f); // azimuth only
    EXPECT_EQ(rlu_count(), 1u);
    EXPECT_FLOAT_EQ(v[2], 0.3f);
  }
}

TEST(Cone, UnitVectorAtAngleAndMinusZCase) {
  // Reference exactly along -z: (rk1, rk2, -rk3), transverse not reflected.
  const float down[3] = {0.0f, 0.0f, -3.0f};
  float rk[3], out[3];
  ranve(1.0f, rk, 0.6f, 1.1f);
  cone(down, out, 0.6f, 1.1f);
  EXPECT_FLOAT_EQ(out[0], rk[0]);
  EXPECT_FLOAT_EQ(out[1], rk[1]);
  EXPECT_FLOAT_EQ(out[2], -rk[2]);
  // A general reference of any length: unit result at the polar cosine.
  const float dir[3] = {-20.0f, 5.0f, 7.0f};
  for (float cost : {-0.8f, 0.1f, 0.95f}) {
    cone(dir, out, cost, 2.2f);
    EXPECT_NEAR(len3(out), 1.0f, 1e-6f);
    EXPECT_NEAR(dot3(out, dir) / len3(dir), cost, 1e-6f);
  }
  // Random cosine and azimuth: two draws, the cosine first.
  RluScript g({0.9f, 0.1f});
  cone(dir, out, 5.0f, -2.0f);
  EXPECT_EQ(rlu_count(), 2u);
  EXPECT_NEAR(dot3(out, dir) / len3(dir), 0.8f, 1e-6f);
}

TEST(Rndir, RejectsOutsideBallInOrderAndIsIsotropic) {
  {
    // First try (0.95, 0.95, 0.95) lies outside the ball; the second is
    // (0.2, -0.4, 0.4) of length 0.6.
    RluScript g({0.975f, 0.975f, 0.975f, 0.6f, 0.3f, 0.7f});
    float d[3];
    rndir(d);
    EXPECT_EQ(rlu_count(), 6u);
    const float l = std::sqrt(0.2f * 0.2f + 0.4f * 0.4f + 0.4f * 0.4f);
    EXPECT_NEAR(d[0], (2.0f * 0.6f - 1.0f) / l, 1e-6f);
    EXPECT_NEAR(d[1], (2.0f * 0.3f - 1.0f) / l, 1e-6f);
    EXPECT_NEAR(d[2], (2.0f * 0.7f - 1.0f) / l, 1e-6f);
  }
  capture_stdout([] { rluxgo(3, 5555, 0, 0); });
  const int n = 200000;
  double sx = 0, sxx = 0, sz = 0, szz = 0;
  for (int i = 0; i < n; ++i) {
    float d[3];
    rndir(d);
    ASSERT_NEAR(len3(d), 1.0f, 1e-6f);
    sx += d[0], sxx += d[0] * d[0], sz += d[2], szz += d[2] * d[2];
  }
  // <x> = 0 (sigma 1/sqrt(3n)), <x^2> = 1/3 (sigma sqrt(4/45/n)).
  const double s1 = std::sqrt(1.0 / 3 / n), s2 = std::sqrt(4.0 / 45 / n);
  EXPECT_NEAR(sx / n, 0.0, 5 * s1);
  EXPECT_NEAR(sz / n, 0.0, 5 * s1);
  EXPECT_NEAR(sxx / n, 1.0 / 3, 5 * s2);
  EXPECT_NEAR(szz / n, 1.0 / 3, 5 * s2);
}

TEST(Nesetpos, FormOneMinusTwoRAndRejection) {
  float pos[3];
  {
    // (1 - 2*0.05) * 2 = 1.8 twice lies outside radius 2; then (0.5, -1).
    RluScript g({0.05f, 0.05f, 0.375f, 0.75f});
    nesetpos(2.0f, 7.0f, pos);
    EXPECT_EQ(rlu_count(), 4u);
    EXPECT_FLOAT_EQ(pos[0], 0.5f);
    EXPECT_FLOAT_EQ(pos[1], -1.0f);
    EXPECT_FLOAT_EQ(pos[2], 7.0f);
  }
  {
    RluScript g({0.3f, 0.9f});
    nesetpos(0.0f, -1.0f, pos); // one try, two numbers
    EXPECT_EQ(rlu_count(), 2u);
    EXPECT_EQ(pos[0], 0.0f);
    EXPECT_EQ(pos[1], 0.0f);
  }
  int status = 0;
  std::string out = capture_stdout([&] { nesetpos(-1.0f, 0.0f, pos); }, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("nesetpos"), std::string::npos);
}

TEST(Lorentz, BoostsAndTheirInverses) {
  // lloren by beta then by -beta restores the 4-vector, in place.
  const float beta[3] = {0.3f, -0.5f, 0.6f};
  const float mbeta[3] = {-0.3f, 0.5f, -0.6f};
  float p[3] = {100.0f, 250.0f, -80.0f};
  float e = std::sqrt(100.0f * 100 + 250.0f * 250 + 80.0f * 80 + 938.0f * 938);
  const float p0[3] = {p[0], p[1], p[2]}, e0 = e;
  lloren(p, e, p, e, beta);
  EXPECT_NEAR(e * e - dot3(p, p), e0 * e0 - dot3(p0, p0), 2e-6f * e0 * e0);
  lloren(p, e, p, e, mbeta);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], p0[i], 1e-3f);
  EXPECT_NEAR(e, e0, 1e-3f);
  // Zero velocity copies without a Lorentz factor.
  const float zero[3] = {0, 0, 0};
  float q[3];
  float eq;
  lloren(q, eq, p0, e0, zero);
  EXPECT_EQ(q[0], p0[0]);
  EXPECT_EQ(eq, e0);

  // loren: the reference into its own rest frame is (0, 0, 0, m); +1 then -1
  // restores a list, in place.
  const float m = 1232.0f;
  const float pref[4] = {300.0f, -200.0f, 500.0f,
                         std::sqrt(300.0f * 300 + 200.0f * 200 + 500.0f * 500 + m * m)};
  float own[4] = {pref[0], pref[1], pref[2], pref[3]};
  loren(pref, own, own, 1, +1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(own[i], 0.0f, 2e-3f);
  EXPECT_NEAR(own[3], m, 2e-3f);
  float list[8] = {10, 20, 30, 140, -400, 0, 100, 1000};
  const std::vector<float> orig(list, list + 8);
  loren(pref, list, list, 2, +1);
  loren(pref, list, list, 2, -1);
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(list[k], orig[k], 2e-3f) << k;
  // A reference at rest copies.
  const float rest[4] = {0, 0, 0, 939};
  float cp[4];
  loren(rest, orig.data(), cp, 1, +1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(cp[k], orig[k]);
}

TEST(Lorentz, McvecbstIdentityAndRestFrame) {
  float p[3] = {1.0f, -2.0f, 3.0f};
  const float dir[3] = {0.0f, 0.6f, 0.8f};
  mcvecbst(p, 0.14f, dir, 1.0f);
  EXPECT_EQ(p[0], 1.0f);
  EXPECT_EQ(p[1], -2.0f);
  EXPECT_EQ(p[2], 3.0f);
  // A particle at rest boosted with gamma along DIR gets m sqrt(g^2-1) DIR.
  float r[3] = {0, 0, 0};
  mcvecbst(r, 938.0f, dir, 2.0f);
  const float pm = 938.0f * std::sqrt(3.0f);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], pm * dir[i], 1e-2f);
  // It agrees with lloren by the opposite velocity.
  float q[3] = {120.0f, 40.0f, -60.0f};
  float e = std::sqrt(dot3(q, q) + 139.57f * 139.57f);
  const float g = 1.7f, b = std::sqrt(1.0f - 1.0f / (g * g));
  const float mb[3] = {-b * dir[0], -b * dir[1], -b * dir[2]};
  float ql[3];
  float el;
  lloren(ql, el, q, e, mb);
  mcvecbst(q, 139.57f, dir, g);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], ql[i], 2e-2f);
}

TEST(Tabsample, CumulativeAndInversion) {
  // N = 1: linear inside the single bin.
  float c1[2];
  const float h1[1] = {3.0f};
  cfd(c1, 1, h1);
  EXPECT_EQ(c1[0], 0.0f);
  EXPECT_EQ(c1[1], 1.0f);
  EXPECT_FLOAT_EQ(prbin(c1, 1, 2.0f, 0.5f, 0.3f), 2.0f + 0.5f * 0.3f);
  // An exact hit on an edge returns the edge.
  const float c3[4] = {0.0f, 0.5f, 0.5f, 1.0f};
  EXPECT_EQ(prbin(c3, 3, 1.0f, 2.0f, 0.5f), 3.0f);
  // R = 0 and R = 1 give the ends; empty bins are never chosen.
  const float h[5] = {1.0f, 0.0f, 2.0f, 0.0f, 1.0f};
  float c[6];
  cfd(c, 5, h);
  EXPECT_EQ(c[1], c[2]);
  EXPECT_EQ(c[5], 1.0f);
  EXPECT_EQ(prbin(c, 5, -1.0f, 1.0f, 0.0f), -1.0f);
  EXPECT_EQ(prbin(c, 5, -1.0f, 1.0f, 1.0f), 4.0f);
  for (float r = 0.01f; r < 1.0f; r += 0.01f) {
    const float x = prbin(c, 5, 0.0f, 1.0f, r);
    EXPECT_FALSE(x > 1.0f && x < 2.0f) << r;
    EXPECT_FALSE(x > 3.0f && x < 4.0f) << r;
  }
  // Sampled through it, the bins come out in proportion to the histogram.
  capture_stdout([] { rluxgo(3, 8080, 0, 0); });
  int count[5] = {};
  for (int i = 0; i < 40000; ++i) {
    const float x = prbin(c, 5, 0.0f, 1.0f, rlu(0));
    count[std::min(4, static_cast<int>(x))]++;
  }
  EXPECT_NEAR(count[0] / 40000.0, 0.25, 0.01);
  EXPECT_NEAR(count[2] / 40000.0, 0.5, 0.01);
  EXPECT_EQ(count[1] + count[3], 0);
  // A histogram with nothing in it: a line, and a flat distribution.
  const float hz[2] = {0.0f, 0.0f};
  float cz[3];
  std::string out = capture_stdout([&] { cfd(cz, 2, hz); });
  EXPECT_NE(out.find("cfd"), std::string::npos);
  EXPECT_EQ(cz[1], 0.5f);
}

} // namespace
