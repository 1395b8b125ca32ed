// Coherent partial-wave sums of the resonance amplitudes (rsasum, rsasumg).
#include "resonance/resonance.h"
#include "resonance/rsdcrs_common.h"

namespace {

// Member entries (1-based) of each wave, slot 1 then slot 2; 0 ends a list.
// Waves: S31 S11 P31 P11 P33 P13 D33 D13 D35 D15 F35 F15 F37 F17.
constexpr int kMembers[14][2][3] = {
    {{6, 0, 0}, {6, 0, 0}},     {{4, 7, 0}, {5, 8, 0}},     {{23, 0, 0}, {23, 0, 0}},
    {{14, 19, 0}, {15, 20, 0}}, {{1, 16, 26}, {1, 16, 26}}, {{21, 0, 0}, {22, 0, 0}},
    {{13, 0, 0}, {13, 0, 0}},   {{2, 9, 0}, {3, 10, 0}},    {{0, 0, 0}, {0, 0, 0}},
    {{11, 0, 0}, {12, 0, 0}},   {{24, 0, 0}, {24, 0, 0}},   {{17, 0, 0}, {18, 0, 0}},
    {{25, 0, 0}, {25, 0, 0}},   {{27, 0, 0}, {28, 0, 0}}};

// Member count of each wave and slot.
struct Counts {
  int n[14][2];
  constexpr Counts() : n{} {
    for (int w = 0; w < 14; ++w)
      for (int s = 0; s < 2; ++s) {
        int m = 0;
        while (m < 3 && kMembers[w][s][m] != 0) ++m;
        n[w][s] = m;
      }
  }
};
constexpr Counts kCount;

// Sums in the member order: re = 0 + sgn*(am*Re bw) + ..., the same for im.
template <int N>
inline void wave_slot(const int* mem, const RsAm& am, const std::complex<float>* bw,
                      const float (&ressgn)[kRsEntries], int k0, int k1, RsAsum& asum, int w,
                      int s) {
  float br[N > 0 ? N : 1], bi[N > 0 ? N : 1], sg[N > 0 ? N : 1];
  int j[N > 0 ? N : 1];
  for (int m = 0; m < N; ++m) {
    j[m] = mem[m] - 1;
    br[m] = bw[j[m]].real();
    bi[m] = bw[j[m]].imag();
    sg[m] = ressgn[j[m]];
  }
  for (int k = k0; k < k1; ++k) {
    float re = 0.0f, im = 0.0f;
    for (int m = 0; m < N; ++m) {
      re += sg[m] * (am[j[m]][k] * br[m]);
      im += sg[m] * (am[j[m]][k] * bi[m]);
    }
    asum[w][k][s] = {re, im};
  }
}

// Wave W of slot S, through the instance for its number of members.
inline void wave_one(const RsAm& am, const std::complex<float>* bw,
                     const float (&ressgn)[kRsEntries], int k0, int k1, RsAsum& asum, int w,
                     int s) {
  const int* mem = kMembers[w][s];
  switch (kCount.n[w][s]) {
  case 0:
    wave_slot<0>(mem, am, bw, ressgn, k0, k1, asum, w, s);
    break;
  case 1:
    wave_slot<1>(mem, am, bw, ressgn, k0, k1, asum, w, s);
    break;
  case 2:
    wave_slot<2>(mem, am, bw, ressgn, k0, k1, asum, w, s);
    break;
  default:
    wave_slot<3>(mem, am, bw, ressgn, k0, k1, asum, w, s);
    break;
  }
}

void wave_sums(const RsAm& am, const std::complex<float>* bw, const float (&ressgn)[kRsEntries],
               int k0, int k1, RsAsum& asum) {
  for (int w = 0; w < 14; ++w)
    for (int s = 0; s < 2; ++s) wave_one(am, bw, ressgn, k0, k1, asum, w, s);
}

// Entries read by the pion channel sums: use 0 and 1 every wave of slot 0
// and 1, use 2 the isospin-3/2 waves (even wave index) of slot 0 only (the
// pure isospin-3/2 channel); each with the P33(1232) (entry 1) and the
// slot's background (29 or 30).
struct SlotLists {
  rsdetail::SlotEntries e[3];
  constexpr SlotLists() : e{} {
    for (int u = 0; u < 3; ++u) {
      const int s = u == 1 ? 1 : 0, step = u == 2 ? 2 : 1;
      bool used[kRsEntries] = {};
      used[0] = true;
      used[28 + s] = true;
      for (int w = 0; w < 14; w += step)
        for (int m = 0; m < 3; ++m)
          if (kMembers[w][s][m] != 0) used[kMembers[w][s][m] - 1] = true;
      int n = 0;
      for (int i = 0; i < kRsEntries; ++i)
        if (used[i]) e[u].idx[n++] = i;
      e[u].n = n;
    }
  }
};
constexpr SlotLists kSlotLists;

} // namespace

void rsasum(const RsAm& am, const RsBw& bw, const float (&ressgn)[kRsEntries], RsAsum& asum) {
  wave_sums(am, bw, ressgn, 0, 6, asum);
}

void rsasumg(const RsAm& am, const RsBwg& bw, const float (&ressgn)[kRsEntries], RsAsum& asum) {
  wave_sums(am, bw, ressgn, 0, 6, asum);
}

void rsdetail::wave_sums_slot_k(const RsAm& am, const RsBw& bw, const float (&ressgn)[kRsEntries],
                                int s, int step, int k0, int k1, RsAsum& asum) {
  for (int w = 0; w < 14; w += step) wave_one(am, bw, ressgn, k0, k1, asum, w, s);
}

const rsdetail::SlotEntries& rsdetail::slot_entries(int use) { return kSlotLists.e[use]; }
