// The Pauli-blocked angular sums of the pion quasi-elastic step, efpfcost,
// equal bit for bit the sums over the 10 x 10 mesh of CM directions turned
// with nechadir, boosted back with mcvecbst and tested against the Fermi
// surface: for struck nucleons of every direction (along and against z,
// at rest), pion momenta, radii and every mode set.  The same for the
// 11 x 10 map of efmakmap, also with final momenta on the Fermi surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "core/base/kinematics.h"
#include "core/base/records.h"
#include "core/base/target.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"

namespace {

constexpr float kMn = 939.0f;

// True when SKD boosted back to the local frame is inside FSURF.
bool blocked_ref(const float skd[3], const float ev[3], float gm, float fsurf) {
  float q[3] = {skd[0], skd[1], skd[2]};
  const float mev[3] = {-ev[0], -ev[1], -ev[2]};
  mcvecbst(q, kMn, mev, gm);
  return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]) < fsurf;
}

void mesh_sums(const float sk[3], const float ev[3], float gm, int nmode, const int* modes,
               float* amp, float radius) {
  for (int k = 0; k < nmode; ++k) amp[k] = 0.0f;
  const float fsurf = effrmgas(16.0f, 8.0f, radius);
  for (int i = 1; i <= 10; ++i) {
    const float cost = -1.0f + 0.2f * (static_cast<float>(i) - 0.5f);
    for (int j = 1; j <= 10; ++j) {
      const float phi = 6.283185f * (static_cast<float>(j) - 0.5f) / 10.0f;
      float skd[3];
      nechadir(cost, phi, sk, skd);
      if (blocked_ref(skd, ev, gm, fsurf)) continue;
      for (int k = 0; k < nmode; ++k) amp[k] += effsquar(modes[k], sk, skd);
    }
  }
}

void map_ref(const float sk[3], const float ev[3], float gm, int mode, float map[11][11],
             float radius) {
  const float fsurf = effrmgas(16.0f, 8.0f, radius);
  for (int i = 0; i < 11; ++i) {
    const float cost = -1.0f + 0.2f * static_cast<float>(i);
    for (int j = 0; j < 10; ++j) {
      const float phi = 6.283185f * static_cast<float>(j) / 10.0f;
      float skd[3];
      nechadir(cost, phi, sk, skd);
      map[i][j] = blocked_ref(skd, ev, gm, fsurf) ? 0.0f : effsquar(mode, sk, skd);
    }
    map[i][10] = map[i][0];
  }
}

// One pair: struck nucleon SK, pion PPI, boost factor GM, radius.
struct Pair {
  float sk[3], ppi[3], gk[3], ev[3], gm, radius;
};

Pair pair_of(const float sk[3], float ppi, float gm, float radius) {
  Pair q{{sk[0], sk[1], sk[2]}, {ppi, 0.0f, 0.0f}, {}, {}, gm, radius};
  for (int i = 0; i < 3; ++i) q.gk[i] = q.sk[i] + q.ppi[i];
  const float g = std::sqrt(q.gk[0] * q.gk[0] + q.gk[1] * q.gk[1] + q.gk[2] * q.gk[2]);
  for (int i = 0; i < 3; ++i) q.ev[i] = -q.gk[i] / g;
  return q;
}

// Random pairs, every tenth of a special direction; ON_SURFACE: |SK| on the
// Fermi surface and no boost (gm = 1), so that the final momenta of the
// mesh straddle the surface by a few roundings.
Pair random_pair(std::mt19937& gen, int t, bool on_surface) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  float sk[3] = {250.0f * u(gen), 250.0f * u(gen), 250.0f * u(gen)};
  if (t % 10 == 1) sk[0] = sk[1] = 0.0f;                            // along z
  if (t % 10 == 2) sk[0] = 0.005f, sk[1] = -0.004f;                 // nearly along z
  if (t % 10 == 3) sk[2] = -std::fabs(sk[2]), sk[0] = sk[1] = 0.0f; // against z
  if (t == 4) sk[0] = sk[1] = sk[2] = 0.0f;                         // at rest
  const float ppi = 100.0f + 400.0f * (u(gen) + 1.0f);
  float gm = 1.0f + 0.3f * (u(gen) + 1.0f);
  const float radius = 3.0f * (u(gen) + 1.0f);
  if (on_surface) {
    const float fsurf = effrmgas(16.0f, 8.0f, radius);
    const float len = std::sqrt(sk[0] * sk[0] + sk[1] * sk[1] + sk[2] * sk[2]);
    if (len > 0.0f)
      for (float& x : sk) x *= fsurf / len;
    gm = 1.0f;
  }
  return pair_of(sk, ppi, gm, radius);
}

TEST(Efpfcost, EqualsTheMeshOfNechadirDirections) {
  vesktarget = {8, 8, 0, 16};
  nesettarg();
  std::mt19937 gen(7);
  // The mode sets of pi+, pi0 and pi-, and one with modes outside 1-10.
  const int sets[4][4] = {{1, 2, 3, 0}, {4, 5, 6, 7}, {8, 9, 10, 0}, {2, 0, 8, 11}};
  const int nmodes[4] = {3, 4, 3, 4};
  int cases = 0, blocked_some = 0, mixed_surface = 0;
  for (int t = 0; t < 800; ++t) {
    const bool on_surface = t >= 600;
    const Pair q = random_pair(gen, t, on_surface);
    const int* modes = sets[t % 4];
    const int nmode = nmodes[t % 4];
    efcalamp(q.sk, q.gk, q.ppi, q.radius);
    float got[4] = {}, want[4] = {};
    const float pf[3] = {0, 0, 0};
    efpfcost(pf, q.ppi, q.sk, q.gk, q.ev, q.gm, nmode, modes, got, q.radius);
    mesh_sums(q.sk, q.ev, q.gm, nmode, modes, want, q.radius);
    EXPECT_EQ(std::memcmp(got, want, sizeof got), 0)
        << "case " << t << ": " << got[0] << " " << want[0] << ", " << got[1] << " " << want[1];
    ++cases;
    float all[4] = {};
    mesh_sums(q.sk, q.ev, q.gm, nmode, modes, all, 20.0f); // outside: nothing blocked
    const bool some = std::memcmp(all, want, sizeof all) != 0;
    blocked_some += some;
    mixed_surface += on_surface && some && want[1] != 0.0f;
  }
  EXPECT_EQ(cases, 800);
  EXPECT_GT(blocked_some, 40);  // the Fermi surface mattered in many cases
  EXPECT_GT(mixed_surface, 20); // and cut the mesh when on the surface
}

TEST(Efpfcost, MapEqualsTheGridOfNechadirDirections) {
  vesktarget = {8, 8, 0, 16};
  nesettarg();
  std::mt19937 gen(11);
  int zeros = 0, values = 0;
  for (int t = 0; t < 400; ++t) {
    const Pair q = random_pair(gen, t, t >= 300);
    const int mode = t % 12; // 0 and 11 are no mode: 0 everywhere
    efcalamp(q.sk, q.gk, q.ppi, q.radius);
    float got[11][11], want[11][11];
    const float pnuc[3] = {0, 0, 0};
    efmakmap(pnuc, q.ppi, q.sk, q.gk, q.ev, q.gm, mode, got, q.radius);
    map_ref(q.sk, q.ev, q.gm, mode, want, q.radius);
    EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << "case " << t << " mode " << mode;
    for (auto& row : want)
      for (float v : row) (v == 0.0f ? zeros : values) += 1;
  }
  EXPECT_GT(zeros, 4000); // blocked directions and empty modes
  EXPECT_GT(values, 4000);
}

} // namespace
