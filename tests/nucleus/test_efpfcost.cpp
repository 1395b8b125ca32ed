// The Pauli-blocked angular sums of the pion quasi-elastic step, efpfcost,
// equal bit for bit the sums over the 10 x 10 mesh of CM directions turned
// with nechadir, boosted back with mcvecbst and tested against the Fermi
// surface: for struck nucleons of every direction (along and against z,
// at rest), pion momenta and radii.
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
      float q[3] = {skd[0], skd[1], skd[2]};
      const float mev[3] = {-ev[0], -ev[1], -ev[2]};
      mcvecbst(q, kMn, mev, gm);
      if (std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]) < fsurf) continue;
      for (int k = 0; k < nmode; ++k) amp[k] += effsquar(modes[k], sk, skd);
    }
  }
}

TEST(Efpfcost, EqualsTheMeshOfNechadirDirections) {
  vesktarget = {8, 8, 0, 16};
  nesettarg();
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const int modes[4] = {4, 5, 6, 7};
  int cases = 0, blocked_some = 0;
  for (int t = 0; t < 400; ++t) {
    float sk[3] = {250.0f * u(gen), 250.0f * u(gen), 250.0f * u(gen)};
    if (t % 10 == 1) sk[0] = sk[1] = 0.0f;                            // along z
    if (t % 10 == 2) sk[0] = 0.005f, sk[1] = -0.004f;                 // nearly along z
    if (t % 10 == 3) sk[2] = -std::fabs(sk[2]), sk[0] = sk[1] = 0.0f; // against z
    if (t == 4) sk[0] = sk[1] = sk[2] = 0.0f;                         // at rest
    const float ppi[3] = {100.0f + 400.0f * (u(gen) + 1.0f), 0.0f, 0.0f};
    float gk[3];
    for (int i = 0; i < 3; ++i) gk[i] = sk[i] + ppi[i];
    const float g = std::sqrt(gk[0] * gk[0] + gk[1] * gk[1] + gk[2] * gk[2]);
    const float ev[3] = {-gk[0] / g, -gk[1] / g, -gk[2] / g};
    const float gm = 1.0f + 0.3f * (u(gen) + 1.0f);
    const float radius = 3.0f * (u(gen) + 1.0f);
    efcalamp(sk, gk, ppi, radius);
    float got[4], want[4];
    const float pf[3] = {0, 0, 0};
    efpfcost(pf, ppi, sk, gk, ev, gm, 4, modes, got, radius);
    mesh_sums(sk, ev, gm, 4, modes, want, radius);
    EXPECT_EQ(std::memcmp(got, want, sizeof got), 0)
        << "case " << t << ": " << got[0] << " " << want[0] << ", " << got[3] << " " << want[3];
    ++cases;
    float all[4];
    mesh_sums(sk, ev, gm, 4, modes, all, 20.0f); // outside: nothing blocked
    blocked_some += all[0] != want[0];
  }
  EXPECT_EQ(cases, 400);
  EXPECT_GT(blocked_some, 20); // the Fermi surface mattered in many cases
}

} // namespace
