// Look-up of the particle table: compressed codes, charges, nominal and
// constituent masses, decay switches.
#include "deps/lund/ludata.h"
#include "deps/cern/fortran.h"
#include "deps/lund/lund.h"

#include <cstdlib>

// Decay switches start from each particle's table defaults during static initialisation;
// ludat3_defaults later restores the same three values.
Ludat3Record ludat3 = [] {
  Ludat3Record r{};
  for (int i = 0; i < kLuParticles; ++i) {
    r.mdcy[i][0] = lu_particles[i].decay;
    r.mdcy[i][1] = lu_particles[i].first;
    r.mdcy[i][2] = lu_particles[i].nch;
  }
  return r;
}();

namespace {

// Current masses of d, u, s, c, b (GeV).
constexpr double kCurrent[6] = {0.0, 0.0099, 0.0056, 0.199, 1.35, 5.0};
// Constituent masses of d, u, s, c, b (GeV).
constexpr double kConstituent[6] = {0.0, 0.325, 0.325, 0.5, 1.6, 5.0};
// Diquark mass formula: hyperfine constants (GeV).
constexpr double kDqBinding = 0.11;
constexpr double kDqSpin = 0.048;

// Gives 3 x charge by flavour parity: even codes (u=2, c=4, t=6) give +2 and odd codes (d, s, b)
// give -1.
int quark_chg3(int q) { return (q % 2 == 0) ? 2 : -1; }

} // namespace

void ludat3_defaults() {
  for (int i = 0; i < kLuParticles; ++i) {
    ludat3.mdcy[i][0] = lu_particles[i].decay;
    ludat3.mdcy[i][1] = lu_particles[i].first;
    ludat3.mdcy[i][2] = lu_particles[i].nch;
  }
}

// Binary search over lu_particles, so the table must be sorted by ascending kf; the result is
// 1-based, leaving 0 for not found.
int lucomp(int kf) {
  const int a = std::abs(kf);
  int lo = 0, hi = kLuParticles - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int k = lu_particles[mid].kf;
    if (k == a) {
      if (kf < 0 && !lu_particles[mid].anti) return 0;
      return mid + 1;
    }
    if (k < a)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return 0;
}

int luchge(int kf) {
  const int a = std::abs(kf);
  const int s = kf < 0 ? -1 : 1;
  if (a >= 1 && a <= 6) return s * quark_chg3(a);
  // Sums the two constituent quarks; e.g. 2101 gives +2 (u) and -1 (d), so 3 x charge is +1.
  if (lu_isdiquark(kf)) return s * (quark_chg3(a / 1000) + quark_chg3((a / 100) % 10));
  const int kc = lucomp(kf);
  if (kc == 0) return 0;
  return s * lu_particles[kc - 1].chg3;
}

double ulmass(int kf) {
  const int a = std::abs(kf);
  if (a >= 1 && a <= 5) return kCurrent[a];
  if (lu_isdiquark(kf)) {
    const int qa = a / 1000, qb = (a / 100) % 10;
    // Flavours above 5 would index past kConstituent, so they give 0.
    if (qa > 5 || qb < 1) return 0.0;
    const double ma = kConstituent[qa], mb = kConstituent[qb];
    // Spin 0 (last digit 1) takes factor -3. E.g. 2101: 0.0733 + 0.65 - 0.144 = 0.5793 GeV.
    const double spin = (a % 10 == 1) ? -3.0 : 1.0;
    const double mu = kConstituent[2];
    return 2.0 / 3.0 * kDqBinding + ma + mb + kDqSpin * mu * mu * spin / (ma * mb);
  }
  // The absolute code is looked up, so antiparticles get the particle's mass.
  const int kc = lucomp(a);
  return kc ? lu_particles[kc - 1].m0 : 0.0;
}

double luconm(int kf) {
  const int a = std::abs(kf);
  if (a >= 1 && a <= 5) return kConstituent[a];
  if (lu_isdiquark(kf)) {
    const int qa = a / 1000, qb = (a / 100) % 10;
    if (qa > 5 || qb < 1) return 0.0;
    return kConstituent[qa] + kConstituent[qb];
  }
  return 0.0;
}

int lubaryon3(int kf) {
  const int a = std::abs(kf);
  const int s = kf < 0 ? -1 : 1;
  if (a >= 1 && a <= 6) return s;
  if (lu_isdiquark(kf)) return 2 * s;
  // Only four-digit codes that are in the table count as baryons.
  if (a >= 1000 && a < 10000 && lucomp(kf) != 0) return 3 * s;
  return 0;
}

namespace {
LuRandomFn g_random = nullptr;
} // namespace

void lurandom(LuRandomFn fn) { g_random = fn; }

// A missing source is fatal; the source is called with argument 0.
double lu_rndm() {
  if (!g_random) {
    fort_line("lund: no random source set (lurandom)");
    fort_stop(1);
  }
  return static_cast<double>(g_random(0));
}
