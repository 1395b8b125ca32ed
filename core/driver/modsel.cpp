// Interaction-mode selection over the 27 slots of each neutrino kind.
#include "core/driver/modsel.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/dis/apicrs.h"
#include "core/dis/apivct.h"
#include "core/coh/coh.h"
#include "core/qe/qe.h"
#include "core/base/random.h"
#include "core/base/runctl.h"
#include "resonance/resonance.h"

namespace {

// What a slot's term is made of.
enum Term : unsigned char {
  kQeBound,  // fnelspau_select
  kQeFree,   // fnelscrs
  kSpi,      // rsspicrs(ITYPE)
  kApiCc,    // apicrscc * r1320cc
  kApiNc,    // apicrsnc * r1320nc
  kDisCc,    // apicrscc * (1 - r1320cc)
  kDisNc,    // apicrsnc * (1 - r1320nc)
  kNcFreeP,  // fnelscrn(2212)
  kNcBoundP, // fnelspan(2212)
  kNcBoundN, // fnelspan(2112)
  kCohCc,    // cohcrsne(1) / h2o
  kCohNc,    // cohcrsne(0) / h2o
  kEta,      // rssetcrs(ITYPE)
  kKaon,     // rsskcrs(ITYPE)
  kGamma,    // rssgcrs(ITYPE)
  kEmpty,
};
// Target share the term is multiplied by.
enum Share : unsigned char { kRatn, kRatp, kRatfre, kRatbp, kNone };
// Where the target is: bound, free proton or nucleus, proton split by a draw.
enum Where : unsigned char { kBound, kFree, kSplit };

// One row of a mode table: which cross section the slot takes, the itype passed to the resonance
// and reach functions, the target share that scales it, the signed mode returned when it is
// chosen, and how posinnuc.ibound is set.
struct Slot {
  Term term;
  int itype;
  Share share;
  int mode;
  Where where;
};

// Neutrino slots; slot i + 1 is kNeu[i]. Slot 22 is empty (mode 0), and mode 51 has two slots
// (free and bound proton), so a forced mode can cover several slots.
constexpr Slot kNeu[kModeSlots] = {
    {kQeBound, 0, kRatn, 1, kBound},   {kSpi, 1, kRatp, 11, kSplit},
    {kSpi, 2, kRatn, 12, kBound},      {kSpi, 3, kRatn, 13, kBound},
    {kApiCc, 0, kNone, 21, kBound},    {kSpi, 11, kRatn, 31, kBound},
    {kSpi, 12, kRatp, 32, kSplit},     {kSpi, 13, kRatn, 33, kBound},
    {kSpi, 14, kRatp, 34, kSplit},     {kApiNc, 0, kNone, 41, kBound},
    {kNcFreeP, 0, kRatfre, 51, kFree}, {kNcBoundP, 0, kRatbp, 51, kBound},
    {kNcBoundN, 0, kRatn, 52, kBound}, {kCohCc, 0, kNone, 16, kFree},
    {kCohNc, 0, kNone, 36, kFree},     {kEta, 1, kRatn, 22, kBound},
    {kEta, 11, kRatn, 42, kBound},     {kEta, 12, kRatp, 43, kSplit},
    {kKaon, 1, kRatn, 23, kBound},     {kKaon, 11, kRatn, 44, kBound},
    {kKaon, 12, kRatp, 45, kSplit},    {kEmpty, 0, kNone, 0, kBound},
    {kDisCc, 0, kNone, 26, kBound},    {kDisNc, 0, kNone, 46, kBound},
    {kGamma, 1, kRatn, 17, kBound},    {kGamma, 11, kRatn, 38, kBound},
    {kGamma, 12, kRatp, 39, kSplit},
};

// Antineutrino slots, in the same order as kFac's crsveskb factors; -1 and -51 each have a free
// and a bound slot.
constexpr Slot kNeub[kModeSlots] = {
    {kQeFree, 0, kRatfre, -1, kFree},    {kSpi, 4, kRatn, -11, kBound},
    {kSpi, 5, kRatp, -12, kSplit},       {kSpi, 6, kRatp, -13, kSplit},
    {kApiCc, 0, kNone, -21, kBound},     {kSpi, 15, kRatn, -31, kBound},
    {kSpi, 16, kRatp, -32, kSplit},      {kSpi, 17, kRatn, -33, kBound},
    {kSpi, 18, kRatp, -34, kSplit},      {kApiNc, 0, kNone, -41, kBound},
    {kQeBound, 0, kRatbp, -1, kBound},   {kNcFreeP, 0, kRatfre, -51, kFree},
    {kNcBoundP, 0, kRatbp, -51, kBound}, {kNcBoundN, 0, kRatn, -52, kBound},
    {kCohCc, 0, kNone, -16, kFree},      {kCohNc, 0, kNone, -36, kFree},
    {kEta, 2, kRatp, -22, kSplit},       {kEta, 13, kRatn, -42, kBound},
    {kEta, 14, kRatp, -43, kSplit},      {kKaon, 2, kRatp, -23, kSplit},
    {kKaon, 13, kRatn, -44, kBound},     {kKaon, 14, kRatp, -45, kSplit},
    {kDisCc, 0, kNone, -26, kBound},     {kDisNc, 0, kNone, -46, kBound},
    {kGamma, 2, kRatp, -17, kSplit},     {kGamma, 13, kRatn, -38, kBound},
    {kGamma, 14, kRatp, -39, kSplit},
};

// A resonance dispatcher (1e-38 cm^2) with its arguments by value.
template <float (*F)(const float&, const int&, const int&)>
float by_value(float e, int ip, int itype) {
  return F(e, ip, itype);
}

// The reach of each slot's generator at (IP, E), without the cache.
void slot_reach(int ip, float e, bool open[kModeSlots]);

// The resonance functions take their arguments by const reference, so by_value adapts them to the
// by-value pointers of ModselXsec.
const ModselXsec kReal = {
    fnelspau_select,     fnelscrs,           fnelscrn,          fnelspan,
    cohcrsne,            fnapicrs,           by_value<rsspicrs>, by_value<rssetcrs>,
    by_value<rsskcrs>,   by_value<rssgcrs>,  slot_reach,
};

const ModselXsec* g_xsec = &kReal;

// h2o is the summed count numbndn + numbndp + numfrep; the other fields are fractions of it.
struct Shares {
  float h2o, ratn, ratp, ratfre;
};

// Example: 8 bound neutrons, 8 bound protons, 2 free protons give h2o 18, ratn 8/18, ratp 10/18,
// ratfre 2/18; kRatbp later uses ratp - ratfre = 8/18.
Shares shares() {
  Shares s;
  s.h2o = static_cast<float>(vesktarget.numbndn + vesktarget.numbndp + vesktarget.numfrep);
  s.ratn = static_cast<float>(vesktarget.numbndn) / s.h2o;
  s.ratp = static_cast<float>(vesktarget.numbndp + vesktarget.numfrep) / s.h2o;
  s.ratfre = static_cast<float>(vesktarget.numfrep) / s.h2o;
  return s;
}

float resonance(float (*f)(float, int, int), float e, int ip, int itype) {
  return f ? f(e, ip, itype) : 0.0f;
}

// Computes the uncached reach of every slot of the table that IP selects; free-nucleon slots keep
// r true.
void slot_reach(int ip, float e, bool open[kModeSlots]) {
  const Slot* tab = ip > 0 ? kNeu : kNeub;
  // The bound NC elastic slots ask the bound elastic reach with the electron-neutrino code of the
  // same sign, not with IP.
  const int ie = ip > 0 ? 12 : -12; // the bound elastic kinematics' flavour
  for (int i = 0; i < kModeSlots; ++i) {
    const Slot& s = tab[i];
    bool r = true;
    switch (s.term) {
    case kQeBound:
      r = fnelspau_reach(e, ip);
      break;
    case kNcBoundP:
    case kNcBoundN:
      r = fnelspau_reach(e, ie);
      break;
    case kQeFree:
    case kNcFreeP:
      break;
    case kApiCc:
    case kApiNc:
    case kDisCc:
    case kDisNc:
      r = neapivct_reach(e, ip, s.mode);
      break;
    case kCohCc:
      r = cohcrsne_reach(e, ip, 1);
      break;
    case kCohNc:
      r = cohcrsne_reach(e, ip, 0);
      break;
    case kSpi:
    case kEta:
    case kKaon:
    case kGamma:
      r = rsfront_reach(s.term == kSpi   ? kRsFamPion
                        : s.term == kEta ? kRsFamEta
                        : s.term == kKaon ? kRsFamKaon
                                          : kRsFamPhoton,
                        ip, s.itype, e);
      break;
    case kEmpty:
      r = false;
      break;
    }
    open[i] = r;
  }
}

// What the reach of the slots depends on besides the neutrino and the
// energy: the target, the nuclear parameters, the coherent model and the
// routines the resonance reach calls.
struct ReachKey {
  // Every field is compared bytewise, so any change to a card, target count or function pointer
  // here recomputes the reach.
  int ip;
  float e;
  int numbndn, numbndp, numfrep, numatom, pauli, cohepi;
  float pfsurf, pfmax, vnuini, vnufin;
  const void* fn[5];
};

ReachKey reach_key(int ip, float e) {
  ReachKey k;
  std::memset(&k, 0, sizeof k); // padding too: keys are compared bytewise
  k.ip = ip;
  k.e = e;
  k.numbndn = vesktarget.numbndn;
  k.numbndp = vesktarget.numbndp;
  k.numfrep = vesktarget.numfrep;
  k.numatom = vesktarget.numatom;
  k.pauli = veskcard.nepauflg;
  k.cohepi = veskcoh.necohepi;
  k.pfsurf = nenupr.pfsurf;
  k.pfmax = nenupr.pfmax;
  k.vnuini = nenupr.vnuini;
  k.vnufin = nenupr.vnufin;
  // The reach function and the resonance seams are part of the key so that swapping cross sections
  // through nemodsel_set_xsec or rsseam drops the cached answer.
  k.fn[0] = reinterpret_cast<const void*>(g_xsec->reach);
  k.fn[1] = reinterpret_cast<const void*>(rsseam.spicrs);
  k.fn[2] = reinterpret_cast<const void*>(rsseam.setcrs);
  k.fn[3] = reinterpret_cast<const void*>(rsseam.skcrs);
  k.fn[4] = reinterpret_cast<const void*>(rsseam.sgcrs);
  return k;
}

} // namespace

const ModselXsec& nemodsel_xsec() { return *g_xsec; }

// The cache is one entry in function statics: alternating between two energies or neutrinos
// recomputes every time.
void nemodsel_reach(int ip, float e, bool open[kModeSlots]) {
  static bool valid = false;
  static ReachKey last;
  static bool kept[kModeSlots];
  const ReachKey k = reach_key(ip, e);
  if (!valid || std::memcmp(&k, &last, sizeof k) != 0) {
    // A null reach function leaves every slot open.
    if (g_xsec->reach)
      g_xsec->reach(ip, e, kept);
    else
      for (bool& o : kept) o = true;
    last = k;
    valid = true;
  }
  std::memcpy(open, kept, sizeof kept);
}

// A null X restores kReal, so g_xsec is never null.
void nemodsel_set_xsec(const ModselXsec* x) { g_xsec = x ? x : &kReal; }

int nemodsel_mode(int ip, int slot) {
  // Slots outside 1..27 give mode 0, the same code as the empty slot.
  if (slot < 1 || slot > kModeSlots) return 0;
  return (ip > 0 ? kNeu : kNeub)[slot - 1].mode;
}

// Only kNeu is searched; since nemodsel compares absolute values, an antineutrino mode such as -11
// is accepted as 11. Other negatives besides -1 are refused.
bool nemodsel_valid_forced(int nemodflg) {
  if (nemodflg == 0 || nemodflg == -1) return true;
  if (nemodflg < 0) return false;
  for (const Slot& s : kNeu)
    if (s.mode == nemodflg) return true;
  return false;
}

namespace {

// BUF as nemodsel_weights; TERM[i] the weight of slot i + 1 alone (factor
// included), as added to the sum.
void weights(int ip, float e, float buf[kModeSlots], float term[kModeSlots]) {
  // Fills term and the running sum in slot order; the sum is single precision, so a tiny term
  // after a large one may not change buf.
  const Shares sh = shares();
  const ModselXsec& x = *g_xsec;
  bool open[kModeSlots];
  nemodsel_reach(ip, e, open);
  float r1320cc = 0.0f, r1320nc = 0.0f;
  // One call per current gives the combined multi-pion and deep-inelastic cross section and its
  // split r1320: with apicrscc 3 and r1320cc 0.25 the kApiCc slot gets 0.75 and kDisCc 2.25.
  const float apicrscc = x.fnapicrs(e, ip, 1, -1.0f, r1320cc);
  const float apicrsnc = x.fnapicrs(e, ip, 0, -1.0f, r1320nc);
  const Slot* tab = ip > 0 ? kNeu : kNeub;
  const float* fac = ip > 0 ? veskcard.crsvesk : veskcard.crsveskb;
  float sum = 0.0f;
  for (int i = 0; i < kModeSlots; ++i) {
    const Slot& s = tab[i];
    float t = 0.0f;
    switch (s.term) {
    case kQeBound:
      t = x.fnelspau_select(e, ip);
      break;
    case kQeFree:
      t = x.fnelscrs(e, ip);
      break;
    case kSpi:
      t = resonance(x.rsspicrs, e, ip, s.itype);
      break;
    case kApiCc:
      t = apicrscc * r1320cc;
      break;
    case kApiNc:
      t = apicrsnc * r1320nc;
      break;
    case kDisCc:
      t = apicrscc * (1.0f - r1320cc);
      break;
    case kDisNc:
      t = apicrsnc * (1.0f - r1320nc);
      break;
    case kNcFreeP:
      t = x.fnelscrn(e, ip, 2212);
      break;
    case kNcBoundP:
      t = x.fnelspan(e, ip, 2212);
      break;
    case kNcBoundN:
      t = x.fnelspan(e, ip, 2112);
      break;
    case kCohCc:
      t = x.cohcrsne(e, ip, 1) / sh.h2o;
      break;
    case kCohNc:
      t = x.cohcrsne(e, ip, 0) / sh.h2o;
      break;
    case kEta:
      t = resonance(x.rssetcrs, e, ip, s.itype);
      break;
    case kKaon:
      t = resonance(x.rsskcrs, e, ip, s.itype);
      break;
    case kGamma:
      t = resonance(x.rssgcrs, e, ip, s.itype);
      break;
    case kEmpty:
      t = 0.0f;
      break;
    }
    // A slot whose generator cannot make the event weighs 0 whatever its cross section.
    if (!open[i]) t = 0.0f;
    switch (s.share) {
    case kRatn:
      t = t * sh.ratn;
      break;
    case kRatp:
      t = t * sh.ratp;
      break;
    case kRatfre:
      t = t * sh.ratfre;
      break;
    case kRatbp:
      t = t * (sh.ratp - sh.ratfre);
      break;
    case kNone:
      break;
    }
    // fac[i] is the per-slot factor from the cards, crsvesk for neutrinos and crsveskb for
    // antineutrinos.
    term[i] = t * fac[i];
    sum = sum + term[i];
    buf[i] = sum;
  }
}

} // namespace

void nemodsel_weights(int ip, float e, float buf[kModeSlots]) {
  float term[kModeSlots];
  weights(ip, e, buf, term);
}

void nemodsel_load_tables() {
  fnapicrs_load();
  fnelspau_load();
}

int nemodsel(int ip, float e) {
  // Set before any return, so every 0 result leaves the event marked bound.
  posinnuc.ibound = 1;
  if (ip == 0) return 0;
  float buf[kModeSlots], term[kModeSlots];
  weights(ip, e, buf, term);
  // The last cumulative value is the total weight.
  const float total = buf[kModeSlots - 1];
  // Nothing to choose from: a zero total would otherwise put every event in
  // slot 1 (for antineutrinos on a free proton the target may not have),
  // and a NaN total chooses nothing at all.
  if (!(total > 0.0f) || std::isinf(total)) return 0;

  const Slot* tab = ip > 0 ? kNeu : kNeub;
  const int forced = veskcard.nemodflg;
  // Card values 0 and -1 both mean no forced mode.
  const bool force = forced != 0 && forced != -1;
  int slot = -1;
  bool direct = false;
  if (force) {
    float w = 0.0f, prev = 0.0f, own = 0.0f;
    for (int i = 0; i < kModeSlots; ++i) {
      // The absolute value lets a positive card value force the negative antineutrino modes too. w
      // is the forced slots' share of the cumulative sum as summed, own the sum of their raw
      // terms.
      if (std::abs(tab[i].mode) == forced) {
        w += buf[i] - prev;
        own += term[i];
      }
      prev = buf[i];
    }
    if (!(own > 0.0f)) return 0; // the forced mode weighs nothing here
    // A share the redraws would meet only after some 1e7 draws, or that the
    // sum does not resolve: one draw among the forced mode's own slots.
    direct = !(w > kModselDirectShare * total);
    if (direct) {
      // Example: forced terms 1 and 3 make own 4; a draw of 2.5 passes 1, then reaches 4 at the
      // second slot, which is chosen.
      const float ran = rlu() * own;
      float cum = 0.0f;
      for (int i = 0; i < kModeSlots && slot < 0; ++i) {
        if (std::abs(tab[i].mode) != forced || !(term[i] > 0.0f)) continue;
        cum += term[i];
        if (cum >= ran) slot = i;
      }
      // No slot chosen when no running sum of positive terms reaches the draw.
      if (slot < 0) return 0;
    }
  }

  // Each try draws over the whole total and picks the first slot whose cumulative weight reaches
  // the draw; with buf {2, 2, 5} and a draw of 3.1 that is the third slot. Skipped when the direct
  // draw already chose.
  for (int redraw = 0; redraw < kModselMaxRedraw && !direct; ++redraw) {
    const float ran = rlu() * total;
    int pick = -1;
    for (int i = 0; i < kModeSlots; ++i) {
      if (buf[i] >= ran) {
        pick = i;
        break;
      }
    }
    // A draw above every cumulative value picks nothing and counts as one redraw.
    if (pick < 0) continue;
    if (force && std::abs(tab[pick].mode) != forced) {
      // Each rejected draw of a forced mode calls runctl_poll before the next try.
      runctl_poll();
      continue;
    }
    slot = pick;
    break;
  }
  // Also reached when all kModselMaxRedraw tries missed the forced mode.
  if (slot < 0) return 0;

  const Slot& s = tab[slot];
  // Free slots always mark the event free; split slots are free with probability ratfre/ratp, e.g.
  // 2/10 = 0.2 for 2 free among 10 protons.
  if (s.where == kFree) {
    posinnuc.ibound = 0;
  } else if (s.where == kSplit) {
    const Shares sh = shares();
    const float r2 = rlu();
    if (sh.ratfre / sh.ratp > r2) posinnuc.ibound = 0;
  }
  return s.mode;
}
