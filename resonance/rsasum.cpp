// Coherent partial-wave sums of the resonance amplitudes (rsasum, rsasumg).
#include "resonance/resonance.h"

namespace {

// Member entries (1-based) of each wave, slot 1 then slot 2; 0 ends a list.
// Waves: S31 S11 P31 P11 P33 P13 D33 D13 D35 D15 F35 F15 F37 F17.
constexpr int kMembers[14][2][3] = {
    {{6, 0, 0}, {6, 0, 0}},     {{4, 7, 0}, {5, 8, 0}},     {{23, 0, 0}, {23, 0, 0}},
    {{14, 19, 0}, {15, 20, 0}}, {{1, 16, 26}, {1, 16, 26}}, {{21, 0, 0}, {22, 0, 0}},
    {{13, 0, 0}, {13, 0, 0}},   {{2, 9, 0}, {3, 10, 0}},    {{0, 0, 0}, {0, 0, 0}},
    {{11, 0, 0}, {12, 0, 0}},   {{24, 0, 0}, {24, 0, 0}},   {{17, 0, 0}, {18, 0, 0}},
    {{25, 0, 0}, {25, 0, 0}},   {{27, 0, 0}, {28, 0, 0}}};

void wave_sums(const RsAm& am, const std::complex<float>* bw, const float (&ressgn)[kRsEntries],
               RsAsum& asum) {
  for (int w = 0; w < 14; ++w) {
    for (int k = 0; k < 6; ++k) {
      for (int s = 0; s < 2; ++s) {
        float re = 0.0f, im = 0.0f;
        for (int m = 0; m < 3 && kMembers[w][s][m] != 0; ++m) {
          const int j = kMembers[w][s][m] - 1;
          re += ressgn[j] * (am[j][k] * bw[j].real());
          im += ressgn[j] * (am[j][k] * bw[j].imag());
        }
        asum[w][k][s] = {re, im};
      }
    }
  }
}

} // namespace

void rsasum(const RsAm& am, const RsBw& bw, const float (&ressgn)[kRsEntries], RsAsum& asum) {
  wave_sums(am, bw, ressgn, asum);
}

void rsasumg(const RsAm& am, const RsBwg& bw, const float (&ressgn)[kRsEntries], RsAsum& asum) {
  wave_sums(am, bw, ressgn, asum);
}
