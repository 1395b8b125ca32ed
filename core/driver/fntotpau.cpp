// Total cross section of one neutrino species: the mode selection's slot
// sum, with the energies of the single-meson tables kept inside them.
#include "core/driver/fntotpau.h"

#include "core/driver/modsel.h"
#include "core/base/records.h"

namespace {

constexpr float kTableTop = 1000.0f; // above: the tables' last energy
constexpr float kTableLast = 999.999f;

const ModselXsec* g_base = nullptr; // the cross sections in use when called

float tableEnergy(float e) { return e > kTableTop ? kTableLast : e; }

float spi(float e, int ip, int itype) {
  return g_base->rsspicrs ? g_base->rsspicrs(tableEnergy(e), ip, itype) : 0.0f;
}
float eta(float e, int ip, int itype) {
  return g_base->rssetcrs ? g_base->rssetcrs(tableEnergy(e), ip, itype) : 0.0f;
}
float kaon(float e, int ip, int itype) {
  return g_base->rsskcrs ? g_base->rsskcrs(tableEnergy(e), ip, itype) : 0.0f;
}

} // namespace

float fntotpau(int code, float e) {
  const ModselXsec* base = &nemodsel_xsec();
  ModselXsec x = *base;
  x.rsspicrs = spi;
  x.rssetcrs = eta;
  x.rsskcrs = kaon;
  g_base = base;
  nemodsel_set_xsec(&x);
  float buf[kModeSlots];
  nemodsel_weights(code, e, buf);
  nemodsel_set_xsec(base);
  g_base = nullptr;
  return buf[kModeSlots - 1];
}
