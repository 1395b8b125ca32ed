// De-excitation of the residual nucleus after a bound-nucleon interaction:
// the level scheme of oxygen-16 hole states (used for every target) and
// the photon cascade after a pion absorption.
#include "core/driver/deex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/base/mass.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/vector.h"
#include "deps/cern/fortran.h"

namespace {

// Chance of the struck nucleon's shell (s1/2, p3/2, p1/2); kCumShell holds the running sums used
// to draw one.
constexpr float kProbShell[3] = {0.25f, 0.5f, 0.25f};
constexpr float kCumShell[3] = {0.25f, 0.75f, 1.0f};

constexpr float kMp = 938.27f, kMn = 939.56f;
// Squares of kMp and kMn, subtracted from E squared to get a nucleon's momentum.
constexpr float kMp2 = 880350.6f, kMn2 = 882773.0f;

// One decay mode of a hole: photon, proton and neutron energies (MeV; 0 no
// particle) and the branching by shell (s1/2, p3/2, p1/2).
struct HoleMode {
  float gamma[2];
  float proton[2];
  float neutron;
  // In each table the column of one shell sums to that shell's kProbShell value (proton s1/2:
  // 0.02+0.02+0.01+0.02+0.02+0.03+0.104+0.013+0.013 = 0.25), so a draw scaled by kProbShell picks
  // one mode.
  float br[3];
};

// Proton hole (residual nitrogen-15).
constexpr HoleMode kProtonHole[14] = {
    {{0, 0}, {0, 0}, 0, {0, 0, 0.25f}},           {{6.32f, 0}, {0, 0}, 0, {0, 0.41f, 0}},
    {{9.93f, 0}, {0, 0}, 0, {0, 0.0234f, 0}},     {{6.32f, 3.61f}, {0, 0}, 0, {0, 0.0066f, 0}},
    {{0, 0}, {0.5f, 0}, 0, {0, 0.03f, 0}},        {{0, 0}, {0, 0}, 20.0f, {0.02f, 0, 0}},
    {{7.03f, 0}, {0, 0}, 13.0f, {0.02f, 0, 0}},   {{0, 0}, {1.6f, 0}, 11.0f, {0.01f, 0, 0}},
    {{0, 0}, {21.0f, 0}, 0, {0.02f, 0, 0}},       {{7.01f, 0}, {14.0f, 0}, 0, {0.02f, 0, 0}},
    {{0, 0}, {11.0f, 0}, 2.0f, {0.03f, 0, 0}},    {{3.5f, 0}, {0, 0}, 0, {0.104f, 0.024f, 0}},
    {{4.44f, 0}, {0, 0}, 0, {0.013f, 0.003f, 0}}, {{15.1f, 0}, {0, 0}, 0, {0.013f, 0.003f, 0}},
};

// Neutron hole (residual oxygen-15).
constexpr HoleMode kNeutronHole[10] = {
    {{0, 0}, {0, 0}, 0, {0, 0, 0.25f}},           {{6.18f, 0}, {0, 0}, 0, {0, 0.44f, 0}},
    {{0, 0}, {24.0f, 0}, 0, {0.02f, 0, 0}},       {{7.03f, 0}, {17.0f, 0}, 0, {0.02f, 0, 0}},
    {{0, 0}, {14.5f, 1.5f}, 0, {0.01f, 0, 0}},    {{0, 0}, {0, 0}, 18.0f, {0.02f, 0, 0}},
    {{0, 0}, {2.0f, 0}, 11.5f, {0.02f, 0, 0}},    {{3.5f, 0}, {0, 0}, 0, {0.128f, 0.048f, 0}},
    {{4.44f, 0}, {0, 0}, 0, {0.016f, 0.006f, 0}}, {{15.1f, 0}, {0, 0}, 0, {0.016f, 0.006f, 0}},
};

} // namespace

int nemodgam() {
  // Momentum of entry 2; below 0.0001 there is no de-excitation.
  const float* pt = vcwork.pvc[1];
  const float p = std::sqrt(pt[0] * pt[0] + pt[1] * pt[1] + pt[2] * pt[2]);
  if (p < 0.0001f) return 0;
  const int am = std::abs(nework.modene);
  // Modes ±1, ±51 and ±52 always give the nucleon-hole kind, whatever the entries' flags.
  if (am == 1 || am == 51 || am == 52) return 1;
  for (int i = 0; i < vcwork.nvc; ++i) {
    const int ip = std::abs(vcwork.ipvc[i]);
    // Any pion entry with flag 3 makes the pion-absorption kind; otherwise the nucleon-hole kind.
    if (vcwork.iflgvc[i] == 3 && (ip == 211 || ip == 111)) return 2;
  }
  return 1;
}

void nudeex(int iabs, int itarg, int ishell, int& n, int id[5], float pe[5][4]) {
  n = 0;
  for (int k = 0; k < 5; ++k) {
    id[k] = 0;
    for (int c = 0; c < 4; ++c) pe[k][c] = 0.0f;
  }
  if (itarg == 0) return;

  if (iabs != 0) {
    // Cascade energy is uniform in 5 to 20 MeV, split among 1 or 2 photons below 10 and among 2 to
    // 4 above; std::min holds the count in range when rlu() returns 1.
    const float etot = 5.0f + 15.0f * rlu();
    if (etot < 10.0f)
      n = std::min(static_cast<int>(2.0f * rlu() + 1.0f), 2);
    else
      n = std::min(static_cast<int>(3.0f * rlu() + 2.0f), 4);
    float cut[4];
    if (n == 1) {
      cut[0] = etot;
    } else {
      // n-1 uniform cuts in [0, etot) plus etot; after sorting, consecutive gaps are the photon
      // energies and sum to etot. Example: etot 12, cuts 7 and 2 give 2, 7, 12 and photons 2, 5,
      // 5.
      for (int k = 0; k < n - 1; ++k) cut[k] = rlu() * etot;
      cut[n - 1] = etot;
      for (int a = 1; a < n; ++a) { // ascending, as SORTRQ
        const float v = cut[a];
        int b = a;
        for (; b > 0 && cut[b - 1] > v; --b) cut[b] = cut[b - 1];
        cut[b] = v;
      }
    }
    for (int k = 0; k < n; ++k) {
      id[k] = 22;
      pe[k][3] = k == 0 ? cut[0] : cut[k] - cut[k - 1];
    }
  } else {
    int s = ishell;
    if (s == 0) {
      const float r = rlu();
      s = 3;
      for (int j = 0; j < 3; ++j)
        if (r <= kCumShell[j]) {
          s = j + 1;
          break;
        }
    }
    // A p1/2 hole yields no products; n stays 0.
    if (s == 3) return;
    const bool proton = itarg == 2212;
    const HoleMode* tab = proton ? kProtonHole : kNeutronHole;
    const int nmode = proton ? 14 : 10;
    const float want = rlu() * kProbShell[s - 1];
    float sum = 0.0f;
    const HoleMode* m = nullptr;
    for (int k = 0; k < nmode; ++k) {
      sum += tab[k].br[s - 1];
      if (sum >= want) {
        m = &tab[k];
        break;
      }
    }
    // If the running sum never reaches want, a line is written and the event gets no products.
    if (!m) {
      fort_line(proton ? "nudeex: error locating proton mode"
                       : "nudeex: error location neutron mode");
      return;
    }
    // Appends photons, then protons, then the neutron; no table row yields more than two products.
    auto add = [&](int code, float e) {
      id[n] = code;
      pe[n][3] = e;
      ++n;
    };
    for (float g : m->gamma)
      if (g > 0.0f) add(22, g);
    for (float t : m->proton)
      if (t > 0.0f) add(2212, t + kMp);
    if (m->neutron > 0.0f) add(2112, m->neutron + kMn);
  }

  for (int k = 0; k < n; ++k) {
    // Isotropic direction: cos θ uniform in [-1, 1], φ uniform in [0, 2π); the clamp and pole
    // check keep sqrt's argument non-negative.
    float cost = 2.0f * (rlu() - 0.5f);
    cost = std::clamp(cost, -1.0f, 1.0f);
    const float sint = std::fabs(cost) == 1.0f ? 0.0f : std::sqrt(1.0f - cost * cost);
    const float phi = 6.283185f * rlu();
    float pabs = pe[k][3];
    // Photons take |p| = E; nucleons sqrt(E² - m²). Example: a 20 MeV neutron, E 959.56, gives |p|
    // ≈ 194.9 MeV/c.
    if (id[k] == 2212) pabs = std::sqrt(pe[k][3] * pe[k][3] - kMp2);
    if (id[k] == 2112) pabs = std::sqrt(pe[k][3] * pe[k][3] - kMn2);
    pe[k][0] = pabs * sint * std::cos(phi);
    pe[k][1] = pabs * sint * std::sin(phi);
    pe[k][2] = pabs * cost;
  }
}

void nemkgam() {
  // Only a bound proton or neutron in entry 2 is de-excited; its code also picks the hole table.
  if ((vcwork.ipvc[1] != 2212 && vcwork.ipvc[1] != 2112) || posinnuc.ibound == 0) return;
  const int kind = nemodgam();
  if (kind != 1 && kind != 2) return;
  int n = 0, id[5];
  float pe[5][4];
  nudeex(kind == 2 ? 1 : 0, vcwork.ipvc[1], 0, n, id, pe);
  int keep = n;
  // Products past kMaxEntries are dropped with a line written; those that fit are kept.
  if (vcwork.nvc + n > kMaxEntries) {
    fort_line("nemkgam: de-excitation products truncated");
    keep = std::max(0, kMaxEntries - vcwork.nvc);
  }
  for (int k = 0; k < keep; ++k) {
    // vcappend's index is 1-based, hence m-1; each product starts at the vertex and at entry 1's
    // nuclear position.
    const int m = vcappend(id[k], pe[k], 2);
    for (int c = 0; c < 3; ++c) {
      vcwork.posfvc[m - 1][c] = vcwork.posvc[c];
      posinnuc.posnuc[m - 1][c] = posinnuc.posnuc[0][c];
    }
    vcwork.ivtfvc[m - 1] = 1;
  }
}
