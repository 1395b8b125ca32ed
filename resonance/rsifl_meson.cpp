// Channel combinations of the eta, kaon (rsifl1e..3e, rsifl1k..3k) and
// photon (rsifl2g, rsifl4g, rsifl6g) families.
#include "resonance/resonance.h"
#include "resonance/rsabs.h"

#include <cmath>

namespace {

// Squared modulus built from rs_cabs, so every term below is |z|^2 and never negative.
inline float sq(std::complex<float> z) {
  const float m = rs_cabs(z);
  return m * m;
}

// Helicity index k (0-based) into asl (k = 2,3), asr (0,1) or ass (4,5).
inline float& slot_of(int k, float& l, float& r, float& s) {
  // Any k above 3 falls to s. For example, k = 3 adds into l, k = 1 into r and k = 5 into s.
  return (k == 2 || k == 3) ? l : (k <= 1 ? r : s);
}

// Eta and kaon: 3 x the squared isospin-1/2 wave sums of SLOT; background
// of entry 29 when BG; P33 part from entry 1 (FROM_ENTRY) or from the P33
// wave sums of the neutron slot.
void eta_kaon(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
              const RsAm& am, int slot, bool bg, bool from_entry, RsTerm& asl, RsTerm& asr,
              RsTerm& ass) {
  float l = 0.0f, r = 0.0f, s = 0.0f;
  // Odd wave indices 1, 3, ..., 13 take the second wave of each of the seven pairs, at every
  // helicity k, in the given slot only.
  for (int k = 0; k < 6; ++k)
    for (int w = 1; w < 14; w += 2) slot_of(k, l, r, s) += sq(asum[w][k][slot]);
  float gl = 0.0f, gr = 0.0f, gs = 0.0f;
  // Background enters only through index 28, scaled by its sign and Breit-Wigner factor, and is
  // kept apart from the wave sums so that the [0] and [1] terms can differ.
  if (bg)
    for (int k = 0; k < 6; ++k) slot_of(k, gl, gr, gs) += sq(ressgn[28] * am[28][k] * etabw[28]);
  float dl = 0.0f, dr = 0.0f, ds = 0.0f;
  for (int k = 0; k < 6; ++k) {
    // With FROM_ENTRY the P33 term comes from entry 0's amplitude, sign and width. Otherwise it is
    // wave index 4 in slot 1, whatever SLOT is.
    const float v = from_entry ? sq(ressgn[0] * am[0][k] * etabw[0]) : sq(asum[4][k][1]);
    slot_of(k, dl, dr, ds) += v;
  }
  asl[1] = 3.0f * l;
  asr[1] = 3.0f * r;
  ass[1] = 3.0f * s;
  // Without background the full term [0] equals the wave-only term [1].
  asl[0] = bg ? 3.0f * (l + gl) : asl[1];
  asr[0] = bg ? 3.0f * (r + gr) : asr[1];
  ass[0] = bg ? 3.0f * (s + gs) : ass[1];
  asl[2] = 3.0f * dl;
  asr[2] = 3.0f * dr;
  ass[2] = 3.0f * ds;
}

// Photon: c3*A3 + SIGN*c1*A1 over the seven wave pairs of SLOT, no
// background, P33(1232) term (2/3) |am(k,1) gambw(1) ressgn(1)|^2.
void photon(const RsAsum& asum, const RsBwg& gambw, const float (&ressgn)[kRsEntries],
            const RsAm& am, int slot, float sign, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  // c3 = sqrt(2/3) and c1 = sqrt(1/3). With SIGN = -1 and A3 = A1 = 1, the pair gives 0.816 -
  // 0.577 = 0.239, which squares to about 0.057.
  constexpr float c3 = 0.8164966f, c1 = 0.57735026f, w33 = 0.6666667f;
  float l = 0.0f, r = 0.0f, s = 0.0f;
  for (int k = 0; k < 6; ++k) {
    for (int p = 0; p < 7; ++p) {
      const std::complex<float> c =
          c3 * asum[2 * p][k][slot] + (sign * c1) * asum[2 * p + 1][k][slot];
      slot_of(k, l, r, s) += sq(c);
    }
  }
  float dl = 0.0f, dr = 0.0f, ds = 0.0f;
  // The P33 term uses gambw, the photon width array, instead of etabw.
  for (int k = 0; k < 6; ++k) slot_of(k, dl, dr, ds) += w33 * sq(am[0][k] * gambw[0] * ressgn[0]);
  // The photon has no background, so the full and wave-only terms coincide.
  asl[0] = asl[1] = l;
  asr[0] = asr[1] = r;
  ass[0] = ass[1] = s;
  asl[2] = dl;
  asr[2] = dr;
  ass[2] = ds;
}

} // namespace

void rsifl1e(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  // Slot 1 with no background: term [0] is just three times the wave sums.
  eta_kaon(asum, etabw, ressgn, am, 1, false, false, asl, asr, ass);
}
void rsifl2e(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  // Slot 0 is the only eta case whose P33 part comes from entry 0.
  eta_kaon(asum, etabw, ressgn, am, 0, true, true, asl, asr, ass);
}
void rsifl3e(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  eta_kaon(asum, etabw, ressgn, am, 1, true, false, asl, asr, ass);
}
void rsifl1k(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  // The kaon sums run the same computation as the matching eta one, on the arrays passed in.
  rsifl1e(asum, etabw, ressgn, am, asl, asr, ass);
}
void rsifl2k(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  rsifl2e(asum, etabw, ressgn, am, asl, asr, ass);
}
void rsifl3k(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  rsifl3e(asum, etabw, ressgn, am, asl, asr, ass);
}

void rsifl2g(const RsAsum& asum, const RsBwg& gambw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  // rsifl2g and rsifl6g share slot 1 and differ only in the sign of the isospin-1/2 wave. rsifl4g
  // uses slot 0.
  photon(asum, gambw, ressgn, am, 1, -1.0f, asl, asr, ass);
}
void rsifl4g(const RsAsum& asum, const RsBwg& gambw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  photon(asum, gambw, ressgn, am, 0, -1.0f, asl, asr, ass);
}
void rsifl6g(const RsAsum& asum, const RsBwg& gambw, const float (&ressgn)[kRsEntries],
             const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  photon(asum, gambw, ressgn, am, 1, 1.0f, asl, asr, ass);
}
