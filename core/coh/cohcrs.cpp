// Coherent-pion total cross sections: the compiled tables of both models
// (coh_tables.cpp) interpolated in energy and scaled to the configured
// nucleus.
#include "core/coh/coh.h"

#include <cmath>
#include <cstdlib>

#include "core/base/mass.h"
#include "core/base/records.h"
#include "core/coh/coh_common.h"

namespace {

using namespace cohdetail;

// Linear interpolation of one 371-node table at E (GeV); constant above
// 1000 GeV, 0 for negative or NaN energies.
float coh_interp(const float* tab, float e) {
  if (!(e >= 0.0f)) return 0.0f;
  int lo, hi;
  float elo, ehi;
  if (e < 1.0f) {
    int i = static_cast<int>(e / 0.01f);
    if (i > 99) i = 99;
    lo = i + 1, hi = i + 2;
    elo = 0.01f * i, ehi = 0.01f * (i + 1);
  } else if (e < 10.0f) {
    int i = static_cast<int>((e - 1.0f) / 0.1f);
    if (i > 89) i = 89;
    lo = 101 + i, hi = 102 + i;
    elo = 1.0f + 0.1f * i, ehi = 1.0f + 0.1f * (i + 1);
  } else if (e < 100.0f) {
    int i = static_cast<int>(e - 10.0f);
    if (i > 89) i = 89;
    lo = 191 + i, hi = 192 + i;
    elo = 10.0f + i, ehi = 11.0f + i;
  } else if (e < 1000.0f) {
    int i = static_cast<int>((e - 100.0f) / 10.0f);
    if (i > 89) i = 89;
    lo = 281 + i, hi = 282 + i;
    elo = 100.0f + 10.0f * i, ehi = 110.0f + 10.0f * i;
  } else {
    lo = hi = kCohTableSize;
    elo = 1000.0f, ehi = 1001.0f;
  }
  const float slo = tab[lo - 1], shi = tab[hi - 1];
  const float slope = (shi - slo) / (ehi - elo);
  return (e - elo) * slope + slo;
}

// Table of one call: ICC 1 the charged-current table of the flavour, else
// the neutral-current table; nullptr for an unknown flavour.
const float* coh_select(int model, int ipar, int icc) {
  if (icc != 1) return coh_table(model, 3);
  switch (std::abs(ipar)) {
  case 12:
    return coh_table(model, 0);
  case 14:
    return coh_table(model, 1);
  case 16:
    return coh_table(model, 2);
  default:
    return nullptr;
  }
}

} // namespace

float coh_table_energy(int k) {
  if (k <= 101) return 0.01f * static_cast<float>(k - 1);
  if (k <= 191) return 1.0f + 0.1f * static_cast<float>(k - 101);
  if (k <= 281) return 10.0f + static_cast<float>(k - 191);
  return 100.0f + 10.0f * static_cast<float>(k - 281);
}

float cohcrsnerein(float e, int ipar, int icc) {
  const float* tab = coh_select(0, ipar, icc);
  if (tab == nullptr) return 0.0f;
  const float sig = coh_interp(tab, e);
  return sig * cube_root_factor(static_cast<float>(vesktarget.numatom) * 0.0625f);
}

float cohcrsnekart(float e, int ipar, int icc) {
  const float* tab = coh_select(1, ipar, icc);
  if (tab == nullptr) return 0.0f;
  const float sig = coh_interp(tab, e);
  return sig * cube_root_factor(static_cast<float>(vesktarget.numatom) / 12.0f);
}

bool cohcrsne_reach(float e, int ipar, int icc) {
  const bool cc = icc == 1;
  const int al = std::abs(ipar);
  if (al != 12 && al != 14 && al != 16) return false;
  float pimass, mlep = 0.0f;
  mcmassgv(cc ? 211 : 111, pimass);
  if (cc) mcmassgv(al - 1, mlep);
  if (veskcoh.necohepi != 0) return e >= cohkart_threshold(pimass, mlep, cc);
  return e > pimass + mlep && e >= (cc ? kReinReachCc : kReinReachNc);
}

float cohcrsne(float e, int ipar, int icc) {
  if (veskcoh.necohepi == 0) return cohcrsnerein(e, ipar, icc);
  return cohcrsnekart(e, ipar, icc);
}
