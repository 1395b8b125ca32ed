// Isospin channel sums of the pion channels (rsifl1..rsifl7): the
// isospin-3/2 and isospin-1/2 waves of equal L and J combined with the
// channel's Clebsch-Gordan coefficients, squared and summed by helicity
// group, with the background added incoherently and the P33(1232) alone.
#include "resonance/resonance.h"
#include "resonance/rsabs.h"
#include "resonance/rsdcrs_common.h"

#include <cmath>

namespace {

// Wave pairs (isospin 3/2, isospin 1/2), 0-based wave indices.
constexpr int kPairs[7][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {12, 13}};

inline float sq(std::complex<float> z) {
  const float m = rs_cabs(z);
  return m * m;
}

// Helicity groups: asl k = 2, 3, asr k = 0, 1, ass k = 4, 5 (0-based).
struct Groups {
  float l, r, s;
};

constexpr float kS23 = 0.8164966f;  // sqrt(2/3)
constexpr float kS13 = 0.57735026f; // sqrt(1/3)
constexpr float kW13 = 0.33333334f;
constexpr float kW23 = 0.6666667f;

// The channels of rsifl1..rsifl7: SLOT (0/1), coefficients c3, c1 of the
// pair (the pure isospin-3/2 channel takes the first wave alone, with
// factor 3 on the squares), background entry IBG (0-based), weights WBG and
// W33.
struct ChannelArgs {
  int slot;
  float c3, c1;
  bool pure32;
  int ibg;
  float wbg, w33;
};
constexpr ChannelArgs kChannels[7] = {
    {0, 0.0f, 0.0f, true, 28, 3.0f, 3.0f},      {1, kS23, -kS13, false, 29, kW13, kW23},
    {1, kS13, kS23, false, 29, kW23, kW13},     {0, kS23, -kS13, false, 28, kW13, kW23},
    {0, kS13, kS23, false, 28, kW23, kW13},     {1, kS23, kS13, false, 29, kW13, kW23},
    {1, kS13, -kS23, false, 29, kW23, kW13}};

// Squared modulus of the pair P at helicity K.
inline float pair_sq(const RsAsum& asum, const ChannelArgs& ch, const int* p, int k) {
  if (ch.pure32) return sq(asum[p[0]][k][ch.slot]);
  const std::complex<float> a = ch.c3 * asum[p[0]][k][ch.slot] + ch.c1 * asum[p[1]][k][ch.slot];
  return sq(a);
}

// The channel sums by helicity group (asr k = 0, 1, asl k = 2, 3, ass
// k = 4, 5), each in k order: the groups asl and asr can be kept from the
// last call (REUSE) when only the k = 4, 5 amplitudes are new.  One
// instance per channel, its coefficients known when compiled.
template <int C>
void channel_split(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
                   const RsAm& am, bool reuse, rsdetail::ChannelTransverse& tr, RsTerm& asl,
                   RsTerm& asr, RsTerm& ass) {
  constexpr ChannelArgs ch = kChannels[C - 1];
  constexpr int ibg = ch.ibg;
  const float sb = ressgn[ibg], sd = ressgn[0];
  Groups g{0.0f, 0.0f, 0.0f}, b{0.0f, 0.0f, 0.0f}, d{0.0f, 0.0f, 0.0f};
  if (reuse) {
    g.l = tr.gl;
    g.r = tr.gr;
    b.l = tr.bl;
    b.r = tr.br;
    d.l = tr.dl;
    d.r = tr.dr;
  } else {
    for (int k = 0; k < 2; ++k)
      for (const auto& p : kPairs) g.r += pair_sq(asum, ch, p, k);
    for (int k = 2; k < 4; ++k)
      for (const auto& p : kPairs) g.l += pair_sq(asum, ch, p, k);
    for (int k = 0; k < 2; ++k) {
      b.r += sq(am[ibg][k] * sb * etabw[ibg]);
      d.r += sq(am[0][k] * sd * etabw[0]);
    }
    for (int k = 2; k < 4; ++k) {
      b.l += sq(am[ibg][k] * sb * etabw[ibg]);
      d.l += sq(am[0][k] * sd * etabw[0]);
    }
    tr = {g.l, g.r, b.l, b.r, d.l, d.r};
  }
  for (int k = 4; k < 6; ++k)
    for (const auto& p : kPairs) g.s += pair_sq(asum, ch, p, k);
  for (int k = 4; k < 6; ++k) {
    b.s += sq(am[ibg][k] * sb * etabw[ibg]);
    d.s += sq(am[0][k] * sd * etabw[0]);
  }
  if constexpr (ch.pure32) {
    g.l *= 3.0f;
    g.r *= 3.0f;
    g.s *= 3.0f;
  }
  asl[1] = g.l;
  asr[1] = g.r;
  ass[1] = g.s;
  asl[0] = g.l + ch.wbg * b.l;
  asr[0] = g.r + ch.wbg * b.r;
  ass[0] = g.s + ch.wbg * b.s;
  asl[2] = ch.w33 * d.l;
  asr[2] = ch.w33 * d.r;
  ass[2] = ch.w33 * d.s;
}

} // namespace

void rsdetail::pion_channel(int c, const RsAsum& asum, const RsBw& etabw,
                            const float (&ressgn)[kRsEntries], const RsAm& am, bool reuse,
                            ChannelTransverse& tr, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  switch (c) {
  case 1:
    channel_split<1>(asum, etabw, ressgn, am, reuse, tr, asl, asr, ass);
    break;
  case 2:
    channel_split<2>(asum, etabw, ressgn, am, reuse, tr, asl, asr, ass);
    break;
  case 3:
    channel_split<3>(asum, etabw, ressgn, am, reuse, tr, asl, asr, ass);
    break;
  case 4:
    channel_split<4>(asum, etabw, ressgn, am, reuse, tr, asl, asr, ass);
    break;
  case 5:
    channel_split<5>(asum, etabw, ressgn, am, reuse, tr, asl, asr, ass);
    break;
  case 6:
    channel_split<6>(asum, etabw, ressgn, am, reuse, tr, asl, asr, ass);
    break;
  default:
    channel_split<7>(asum, etabw, ressgn, am, reuse, tr, asl, asr, ass);
    break;
  }
}

void rsifl1(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
            const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  rsdetail::ChannelTransverse tr;
  channel_split<1>(asum, etabw, ressgn, am, false, tr, asl, asr, ass);
}

void rsifl2(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
            const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  rsdetail::ChannelTransverse tr;
  channel_split<2>(asum, etabw, ressgn, am, false, tr, asl, asr, ass);
}

void rsifl3(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
            const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  rsdetail::ChannelTransverse tr;
  channel_split<3>(asum, etabw, ressgn, am, false, tr, asl, asr, ass);
}

void rsifl4(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
            const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  rsdetail::ChannelTransverse tr;
  channel_split<4>(asum, etabw, ressgn, am, false, tr, asl, asr, ass);
}

void rsifl5(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
            const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  rsdetail::ChannelTransverse tr;
  channel_split<5>(asum, etabw, ressgn, am, false, tr, asl, asr, ass);
}

void rsifl6(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
            const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  rsdetail::ChannelTransverse tr;
  channel_split<6>(asum, etabw, ressgn, am, false, tr, asl, asr, ass);
}

void rsifl7(const RsAsum& asum, const RsBw& etabw, const float (&ressgn)[kRsEntries],
            const RsAm& am, RsTerm& asl, RsTerm& asr, RsTerm& ass) {
  rsdetail::ChannelTransverse tr;
  channel_split<7>(asum, etabw, ressgn, am, false, tr, asl, asr, ass);
}
