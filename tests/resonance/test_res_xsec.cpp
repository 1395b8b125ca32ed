// Resonance model: helicity amplitudes, partial-wave and isospin sums and
// the differential cross sections of the pion, eta, kaon and photon channels.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "resonance/resonance.h"
#include "tests/support/res_q2.h"

namespace {

struct PW {
  RsPar v;
};

PW random_par(std::mt19937& g) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  PW w;
  float* p = w.v;
  for (int i = 0; i < 14; ++i) p[i] = u(g);
  p[2] = p[0];
  p[3] = -(p[0] + p[1]);
  p[4] = -(p[0] - p[1]);
  p[7] = p[5];
  p[8] = -(p[5] + p[6]);
  p[9] = -(p[5] - p[6]);
  return w;
}

constexpr int kCC = 1, kNC = 4;

// Parameters with R, T, S replaced as the neutral-current rule replaces
// them: T+- -> T+- + a T, R+- -> R+- + b R, S -> c S (R = T = 0 after).
PW nc_substituted(const RsPar& p, float a, float b, float c) {
  PW w;
  float* q = w.v;
  for (int i = 0; i < 14; ++i) q[i] = p[i];
  q[8] = p[8] + a * p[7];
  q[9] = p[9] + a * p[7];
  q[3] = p[3] + b * p[2];
  q[4] = p[4] + b * p[2];
  q[10] = c * p[10];
  q[2] = q[7] = 0.0f;
  return w;
}

} // namespace

TEST(ResAmplitudes, ZeroPatterns) {
  std::mt19937 g(5);
  const PW pw = random_par(g);
  const RsPar& p = pw.v;
  RsRetf f;
  for (int e : {2, 4, 7, 9, 11, 14, 17, 19, 21, 27, 29, 31}) {
    rsclfm(kCC, e - 1, p, f);
    for (float x : f) EXPECT_EQ(x, 0.0f) << "entry " << e;
  }
  rsclfm(kNC, 30, p, f);
  for (float x : f) EXPECT_EQ(x, 0.0f);
  for (int e : {4, 5, 6, 7, 8, 14, 15, 19, 20, 23, 29, 30, 31}) {
    for (int cur : {kCC, kNC}) {
      rsclfm(cur, e - 1, p, f);
      EXPECT_EQ(f[0], 0.0f) << e;
      EXPECT_EQ(f[2], 0.0f) << e;
    }
  }
  // Zero parameters, or lambda alone, give zero amplitudes everywhere.
  RsPar z{};
  RsPar lam{};
  lam[13] = 0.7f;
  for (int e = 0; e < 31; ++e)
    for (int cur : {kCC, kNC}) {
      rsclfm(cur, e, z, f);
      for (float x : f) EXPECT_EQ(x, 0.0f);
      rsclfm(cur, e, lam, f);
      for (float x : f) EXPECT_EQ(x, 0.0f);
    }
}

TEST(ResAmplitudes, SelectionOfFormAndEntry) {
  std::mt19937 g(7);
  const PW pw = random_par(g);
  const RsPar& p = pw.v;
  RsRetf a, b;
  rsclfm(0, 4, p, a);
  rsclfm(1, 4, p, b);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(a[k], b[k]);
  rsclfm(9, 4, p, a);
  rsclfm(4, 4, p, b);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(a[k], b[k]);
  for (int bad : {31, -1}) {
    rsclfm(kCC, bad, p, a);
    rsclfm(kCC, 0, p, b);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(a[k], b[k]);
  }
  // rv, ra, tv, ta enter no amplitude.
  PW qw = pw;
  float* q = qw.v;
  q[0] = 9.0f, q[1] = -3.0f, q[5] = 4.0f, q[6] = 2.0f;
  for (int e = 0; e < 31; ++e) {
    rsclfm(kNC, e, p, a);
    rsclfm(kNC, e, qw.v, b);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(a[k], b[k]);
  }
  // The family routines switch to the neutral current above flag 1.
  for (int e = 0; e < 31; ++e) {
    rsclfm(kNC, e, p, a);
    for (auto fn : {rsclfme, rsclfmk, rsclfmg}) {
      fn(2, e, p, b);
      for (int k = 0; k < 6; ++k) EXPECT_EQ(a[k], b[k]);
    }
    rsclfm(kCC, e, p, a);
    rsclfmg(1, e, p, b);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(a[k], b[k]);
  }
}

// Every neutral-current row follows from a charged-current row by the
// weak-mixing rule (factor, a, b, c per group of entries).
TEST(ResAmplitudes, NeutralCurrentFromChargedCurrentRule) {
  struct Group {
    std::vector<int> entries;
    int partner; // 0: the entry itself, 1: the next entry
    float factor, a, b, c;
  };
  const Group groups[] = {
      {{1, 6, 13, 16, 23, 24, 25, 26}, 0, -1.0f, 0.44f, 0.44f, 0.56f},
      {{2, 4, 19}, 1, 0.5f, 0.44f, 0.66f, 0.56f},
      {{3, 5, 20}, 0, -0.5f, 0.44f, 0.22f, 0.56f},
      {{7, 9, 11, 27}, 1, 0.5f, 0.0f, 0.0f, 1.0f},
      {{8, 10, 12, 28}, 0, -0.5f, 0.0f, 0.88f, 1.0f},
      {{14, 17, 21, 29}, 1, 0.5f, 0.88f, 0.528f, 0.12f},
      {{15, 18, 22, 30}, 0, -0.5f, 0.0f, 0.352f, 1.0f},
  };
  std::mt19937 g(11);
  for (int trial = 0; trial < 5; ++trial) {
    const PW pw = random_par(g);
    const RsPar& p = pw.v;
    for (const auto& gr : groups) {
      const PW qw = nc_substituted(p, gr.a, gr.b, gr.c);
      const RsPar& q = qw.v;
      for (int e : gr.entries) {
        RsRetf nc, cc;
        rsclfm(kNC, e - 1, p, nc);
        rsclfm(kCC, e - 1 + gr.partner, q, cc);
        for (int k = 0; k < 6; ++k)
          EXPECT_NEAR(nc[k], gr.factor * cc[k], 2e-5f * (1.0f + std::fabs(cc[k])))
              << "entry " << e << " k " << k;
      }
    }
  }
}

// Charged-current rows against the closed forms with surds.
TEST(ResAmplitudes, ChargedCurrentClosedForms) {
  std::mt19937 g(13);
  const PW pw = random_par(g);
  const RsPar& p = pw.v;
  const double R = p[2], Rp = p[3], Rm = p[4], Tp = p[8], Tm = p[9], S = p[10], B = p[11],
               C = p[12], l = p[13], l2 = l * l;
  const double s2 = std::sqrt(2.0), s3 = std::sqrt(3.0), s5 = std::sqrt(5.0), s6 = std::sqrt(6.0),
               s7 = std::sqrt(7.0), s10 = std::sqrt(10.0), s14 = std::sqrt(14.0),
               s15 = std::sqrt(15.0), s30 = std::sqrt(30.0), s35 = std::sqrt(35.0),
               s70 = std::sqrt(70.0), s105 = std::sqrt(105.0), s210 = std::sqrt(210.0);
  (void)R;
  struct Case {
    int entry;
    double f[6];
  };
  const Case cases[] = {
      {1, {s6 * Rm, s2 * Rm, -s6 * Rp, -s2 * Rp, -2 * s2 * C, -2 * s2 * C}},
      {3,
       {-3 * s2 * Tm, -s6 * Tm + 4 * s3 / 3 * l * Rm, -3 * s2 * Tp, -s6 * Tp + 4 * s3 / 3 * l * Rp,
        2 * s3 * l * S + 4 * s3 / 3 * l * C, 2 * s3 * l * S - 4 * s3 / 3 * l * C}},
      {5,
       {0, -2 * s3 * Tm - 2 * s6 / 3 * l * Rm, 0, 2 * s3 * Tp + 2 * s6 / 3 * l * Rp,
        -s6 * l * S + 2 * s6 * B - 2 * s6 / 3 * l * C,
        s6 * l * S + 2 * s6 * B - 2 * s6 / 3 * l * C}},
      {15,
       {0, -5 * s3 / 6 * l2 * Rm, 0, -5 * s3 / 6 * l2 * Rp,
        -s3 / 2 * l2 * S + 5 * s3 / 3 * l * B - 5 * s3 / 6 * l2 * C,
        -s3 / 2 * l2 * S - 5 * s3 / 3 * l * B + 5 * s3 / 6 * l2 * C}},
      {16,
       {-s2 / 2 * l2 * Rm, -s6 / 6 * l2 * Rm, s2 / 2 * l2 * Rp, s6 / 6 * l2 * Rp,
        -2 * s6 / 3 * l * B + s6 / 3 * l2 * C, -2 * s6 / 3 * l * B + s6 / 3 * l2 * C}},
      {18,
       {-3 * s10 / 5 * l * Tm, -3 * s5 / 5 * l * Tm + s10 / 2 * l2 * Rm, -3 * s10 / 5 * l * Tp,
        -3 * s5 / 5 * l * Tp + s10 / 2 * l2 * Rp, 3 * s10 / 10 * l2 * S + s10 / 2 * l2 * C,
        3 * s10 / 10 * l2 * S - s10 / 2 * l2 * C}},
      {20,
       {0, -s6 / 3 * l2 * Rm, 0, -s6 / 3 * l2 * Rp,
        -s6 / 2 * l2 * S + 2 * s6 / 3 * l * B - s6 / 3 * l2 * C,
        -s6 / 2 * l2 * S - 2 * s6 / 3 * l * B + s6 / 3 * l2 * C}},
      {22,
       {3 * s10 / 10 * l * Tm, -3 * s30 / 10 * l * Tm - s15 / 3 * l2 * Rm, -3 * s10 / 10 * l * Tp,
        3 * s30 / 10 * l * Tp + s15 / 3 * l2 * Rp,
        -s15 / 5 * l2 * S + 5 * s15 / 3 * l * B - s15 / 3 * l2 * C,
        s15 / 5 * l2 * S + 5 * s15 / 3 * l * B - s15 / 3 * l2 * C}},
      {23,
       {0, -s15 / 15 * l2 * Rm, 0, -s15 / 15 * l2 * Rp,
        -2 * s15 / 3 * l * B + 2 * s15 / 15 * l2 * C, 2 * s15 / 3 * l * B - 2 * s15 / 15 * l2 * C}},
      {24,
       {3 * s70 / 35 * l2 * Rm, s35 / 35 * l2 * Rm, 3 * s70 / 35 * l2 * Rp, s35 / 35 * l2 * Rp,
        -2 * s35 / 35 * l2 * C, 2 * s35 / 35 * l2 * C}},
      {25,
       {s14 / 7 * l2 * Rm, s210 / 35 * l2 * Rm, -s14 / 7 * l2 * Rp, -s210 / 35 * l2 * Rp,
        -2 * s210 / 35 * l2 * C, -2 * s210 / 35 * l2 * C}},
      {26,
       {s5 / 5 * l2 * Rm, -s15 / 15 * l2 * Rm, -s5 / 5 * l2 * Rp, s15 / 15 * l2 * Rp,
        -2 * s15 / 3 * l * B + 2 * s15 / 15 * l2 * C,
        -2 * s15 / 3 * l * B + 2 * s15 / 15 * l2 * C}},
      {28,
       {-s7 / 7 * l2 * Rm, -s105 / 35 * l2 * Rm, s7 / 7 * l2 * Rp, s105 / 35 * l2 * Rp,
        s210 / 35 * l2 * C, s210 / 35 * l2 * C}},
      {30, {0, 5 * Rm, 0, 5 * Rp, 3 * S + 5 * C, 3 * S - 5 * C}},
  };
  for (const auto& c : cases) {
    RsRetf f;
    rsclfm(kCC, c.entry - 1, p, f);
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(f[k], c.f[k], 2e-6 * (1 + std::fabs(c.f[k]))) << c.entry << " " << k;
  }
  // P33(1232) with C alone.
  RsPar onlyc{};
  onlyc[12] = 0.5f;
  RsRetf f;
  rsclfm(kCC, 0, onlyc, f);
  EXPECT_FLOAT_EQ(f[4], -2.828427f * 0.5f);
  EXPECT_FLOAT_EQ(f[5], -2.828427f * 0.5f);
  rsclfm(kNC, 0, onlyc, f);
  EXPECT_FLOAT_EQ(f[4], 2.828427f * 0.5f);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(f[k], 0.0f);
}

namespace {

struct Inputs {
  RsAm am;
  RsBw bw;
  float sg[kRsEntries];
};

Inputs random_inputs(std::mt19937& g) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Inputs in;
  for (int i = 0; i < kRsEntries; ++i) {
    for (int k = 0; k < 6; ++k) in.am[i][k] = u(g);
    in.bw[i] = {u(g), u(g)};
    in.sg[i] = rsrestab.ressgn[i];
  }
  return in;
}

} // namespace

TEST(ResWaveSums, MembersAndSymmetries) {
  std::mt19937 g(17);
  Inputs in = random_inputs(g);
  RsAsum a, b;
  rsasum(in.am, in.bw, in.sg, a);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(a[8][k][0], std::complex<float>(0.0f, 0.0f));
    EXPECT_EQ(a[8][k][1], std::complex<float>(0.0f, 0.0f));
    for (int w : {0, 2, 4, 6, 10, 12}) EXPECT_EQ(a[w][k][0], a[w][k][1]);
    // Neutron-slot F15 is entry 18 alone.
    EXPECT_EQ(a[11][k][1], in.sg[17] * (in.am[17][k] * in.bw[17]));
    // P33 = 1 + 16 + 26.
    const std::complex<float> p33 = in.sg[0] * in.am[0][k] * in.bw[0] +
                                    in.sg[15] * in.am[15][k] * in.bw[15] +
                                    in.sg[25] * in.am[25][k] * in.bw[25];
    EXPECT_NEAR(std::abs(a[4][k][0] - p33), 0.0f, 1e-6f);
  }
  // Background entries never matter; the photon form gives the same sums.
  Inputs in2 = in;
  for (int i = 28; i < 31; ++i) {
    in2.bw[i] = {5.0f, 7.0f};
    for (int k = 0; k < 6; ++k) in2.am[i][k] = 3.0f;
  }
  rsasum(in2.am, in2.bw, in2.sg, b);
  RsBwg bwg;
  for (int i = 0; i < 28; ++i) bwg[i] = in.bw[i];
  RsAsum c;
  rsasumg(in.am, bwg, in.sg, c);
  for (int w = 0; w < 14; ++w)
    for (int k = 0; k < 6; ++k)
      for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(a[w][k][s], b[w][k][s]);
        EXPECT_EQ(a[w][k][s], c[w][k][s]);
      }
}

TEST(ResChannelSums, OrthogonalPairsAddToPlainSquares) {
  std::mt19937 g(19);
  Inputs in = random_inputs(g);
  RsAsum a;
  rsasum(in.am, in.bw, in.sg, a);
  auto plain = [&](int slot, int k0, int k1) {
    double s = 0;
    for (int w = 0; w < 14; ++w)
      for (int k : {k0, k1}) s += std::norm(std::complex<double>(a[w][k][slot]));
    return s;
  };
  using Fn = decltype(&rsifl2);
  struct Pair {
    Fn f1, f2;
    int slot;
  };
  for (const Pair& pr :
       {Pair{rsifl2, rsifl3, 1}, Pair{rsifl4, rsifl5, 0}, Pair{rsifl6, rsifl7, 1}}) {
    RsTerm l1, r1, s1, l2, r2, s2;
    pr.f1(a, in.bw, in.sg, in.am, l1, r1, s1);
    pr.f2(a, in.bw, in.sg, in.am, l2, r2, s2);
    EXPECT_NEAR(l1[1] + l2[1], plain(pr.slot, 2, 3), 1e-4);
    EXPECT_NEAR(r1[1] + r2[1], plain(pr.slot, 0, 1), 1e-4);
    EXPECT_NEAR(s1[1] + s2[1], plain(pr.slot, 4, 5), 1e-4);
    // Background and P33 weights of the pair add up to 1.
    const int bg = pr.slot == 0 ? 28 : 29;
    double b2 = 0, d2 = 0;
    for (int k : {2, 3}) {
      b2 += std::norm(std::complex<double>(in.am[bg][k] * in.sg[bg] * in.bw[bg]));
      d2 += std::norm(std::complex<double>(in.am[0][k] * in.sg[0] * in.bw[0]));
    }
    EXPECT_NEAR((l1[0] - l1[1]) + (l2[0] - l2[1]), b2, 1e-4);
    EXPECT_NEAR(l1[2] + l2[2], d2, 1e-5);
    for (int i = 0; i < 3; ++i) EXPECT_GE(l1[0], l1[1]);
  }
  // Channel 1: three times the isospin-3/2 squares.
  RsTerm l, r, s;
  rsifl1(a, in.bw, in.sg, in.am, l, r, s);
  double p32 = 0;
  for (int w : {0, 2, 4, 6, 8, 10, 12})
    for (int k : {2, 3}) p32 += std::norm(std::complex<double>(a[w][k][0]));
  EXPECT_NEAR(l[1], 3 * p32, 1e-4);
}

TEST(ResChannelSums, EtaKaonPhotonCombinations) {
  std::mt19937 g(23);
  Inputs in = random_inputs(g);
  RsAsum a;
  rsasum(in.am, in.bw, in.sg, a);
  RsBwg bwg;
  for (int i = 0; i < 28; ++i) bwg[i] = in.bw[i];
  RsTerm l1, r1, s1, l2, r2, s2;
  using Fn = decltype(&rsifl1e);
  const std::pair<Fn, Fn> pairs[] = {{rsifl1e, rsifl1k}, {rsifl2e, rsifl2k}, {rsifl3e, rsifl3k}};
  for (const auto& pr : pairs) {
    pr.first(a, in.bw, in.sg, in.am, l1, r1, s1);
    pr.second(a, in.bw, in.sg, in.am, l2, r2, s2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l1[i], l2[i]);
  }
  rsifl1e(a, in.bw, in.sg, in.am, l1, r1, s1);
  EXPECT_EQ(l1[0], l1[1]);
  double p33 = 0, i12 = 0;
  for (int k : {2, 3}) {
    p33 += std::norm(std::complex<double>(a[4][k][1]));
    for (int w : {1, 3, 5, 7, 9, 11, 13}) i12 += std::norm(std::complex<double>(a[w][k][1]));
  }
  EXPECT_NEAR(l1[2], 3 * p33, 1e-4);
  EXPECT_NEAR(l1[1], 3 * i12, 1e-4);
  for (auto fn : {rsifl2g, rsifl4g, rsifl6g}) {
    fn(a, bwg, in.sg, in.am, l1, r1, s1);
    EXPECT_EQ(l1[0], l1[1]);
    EXPECT_EQ(s1[0], s1[1]);
    double d = 0;
    for (int k : {4, 5}) d += std::norm(std::complex<double>(in.am[0][k] * in.bw[0]));
    EXPECT_NEAR(s1[2], 2.0 / 3.0 * d, 1e-5);
  }
}

// Double-precision reference points of the pion cross section.
TEST(ResPionXsec, ReferencePoints) {
  struct P {
    int ch, iorg, lam;
    float m, e, q2, w;
    double dsi, dsi0;
  };
  const P ps[] = {{1, 0, -1, 0.1056f, 1, -0.3f, 1.232f, 55.0079, 55.0212},
                  {1, 0, 1, 0.1056f, 1, -0.3f, 1.232f, 1.06305, 1.06348},
                  {1, 1, -1, 0.1056f, 1, -0.3f, 1.232f, 28.5448, 28.5517},
                  {2, 0, -1, 0.1056f, 1, -0.3f, 1.4f, 2.8301, 1.42279},
                  {3, 0, -1, 0.1056f, 2, -0.5f, 1.5f, 6.59254, 0.334579},
                  {11, 0, -1, 0.1056f, 1, -0.3f, 1.232f, 9.60301, 9.59514},
                  {4, 1, -1, 0, 1, -0.3f, 1.232f, 4.3555, 4.28694},
                  {7, 1, -1, 0, 3, -1, 1.7f, 0.341493, 0.0246507},
                  {17, 1, 1, 0, 3, -1, 1.7f, 0.151124, 0.00975566},
                  {12, 0, -1, 0.1056f, 3, -0.8f, 1.6f, 0.750125, 0.0961754}};
  for (const auto& p : ps) {
    float d, d0;
    rsdcrs(p.ch, p.iorg, p.lam, p.m, p.e, p.q2, p.w, d, d0);
    EXPECT_NEAR(d / p.dsi, 1.0, 3e-5) << p.ch;
    EXPECT_NEAR(d0 / p.dsi0, 1.0, 3e-5) << p.ch;
  }
}

// Above 20 GeV (nucleon rest frame) the lepton-mass current is computed in
// double precision: at the forward end of the q^2 range, where a float
// 1 - cos is only rounding, it has no spikes.  The value at the end itself
// joins those just inside it (within 2e-3 at 1e-5 GeV^2), and the lepton
// mass changes the cross section there by a few percent at most (0.2 % at
// small W, 3 % at W = 2 and 30 GeV): with a float lepton angle the massive
// current rose to 1.6 times the massless one on short runs of W (about
// W = 1.2194 GeV at 96.035 GeV, every float of which is taken).
TEST(ResPionXsec, MassiveCurrentAtTheForwardEndAboveTwentyGeV) {
  struct Point {
    int ch;
    float e;
  };
  const Point points[] = {{3, 96.035f}, {2, 96.035f}, {13, 96.035f}, {3, 72.70f},
                          {1, 72.70f},  {11, 30.0f},  {12, 50.0f}};
  const float m = 0.1056f;
#ifdef __SANITIZE_ADDRESS__
  const int nw = 400;
#else
  const int nw = 4000;
#endif
  std::vector<float> ws;
  for (int i = 0; i < nw; ++i) ws.push_back(1.08f + 0.92f * (float(i) + 0.5f) / float(nw));
  for (float w = 1.2193f; w < 1.2195f; w = std::nextafter(w, 2.0f)) ws.push_back(w);
  const auto pair = [&](const Point& p, int iorg, float q2, float w) {
    float a, a0, b, b0;
    rsdcrs(p.ch, iorg, 1, m, p.e, q2, w, a, a0);
    rsdcrs(p.ch, iorg, -1, m, p.e, q2, w, b, b0);
    return double(a) + b;
  };
  for (const Point& p : points) {
    SCOPED_TRACE(testing::Message() << "channel " << p.ch << " E " << p.e);
    double mass = 0.0, step = 0.0, mass_w = 0.0, step_w = 0.0;
    for (float w : ws) {
      double lo, hi;
      ASSERT_TRUE(res_q2_limits(p.e, m, w, lo, hi));
      for (double d : {0.0, 1e-6, 1e-4, 1e-2, 0.3}) {
        const float q2 = float(hi - d);
        const double r = std::fabs(pair(p, 0, q2, w) / pair(p, 1, q2, w) - 1.0);
        if (!(r <= mass)) mass = r, mass_w = w;
      }
      const double r = std::fabs(pair(p, 0, float(hi - 1e-5), w) / pair(p, 0, float(hi), w) - 1.0);
      if (!(r <= step)) step = r, step_w = w;
    }
    EXPECT_LT(mass, 0.05) << "massive/massless - 1 = " << mass << " at W " << mass_w;
    EXPECT_LT(step, 2e-3) << "from the end to 1e-5 GeV^2 inside: " << step << " at W " << step_w;
  }
}

TEST(ResPionXsec, SentinelsAndIdentities) {
  float d, d0;
  for (int ch : {8, 9, 10, 18}) {
    rsdcrs(ch, 0, -1, 0.1056f, 1.0f, -0.3f, 1.232f, d, d0);
    EXPECT_EQ(d, -9999.999f);
    EXPECT_EQ(d0, -9999.999f);
  }
  // Beyond the largest |q^2| at this W, and nu >= E.
  rsdcrs(1, 0, -1, 0.1056f, 1.0f, -1.5f, 1.232f, d, d0);
  EXPECT_EQ(d, 0.0f);
  EXPECT_TRUE(std::signbit(d) && std::signbit(d0));
  rsdcrs(1, 0, -1, 0.1056f, 0.3f, -0.01f, 1.232f, d, d0);
  EXPECT_TRUE(d == 0.0f && std::signbit(d));
  // Massless current: the two helicities give the same value.
  for (int ch : {1, 2, 3, 4, 5, 6, 7, 11, 15}) {
    float a, a0, b, b0;
    rsdcrs(ch, 1, 1, 0.0f, 2.0f, -0.4f, 1.35f, a, a0);
    rsdcrs(ch, 1, -1, 0.0f, 2.0f, -0.4f, 1.35f, b, b0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a0, b0);
  }
  // Delta dominance: the P33(1232) parts of p pi+, p pi0, n pi+ are 9 : 2 : 1.
  float s1, s2, s3, x;
  rsdcrs(1, 0, -1, 0.1056f, 1.0f, -0.2f, 1.2f, x, s1);
  rsdcrs(2, 0, -1, 0.1056f, 1.0f, -0.2f, 1.2f, x, s2);
  rsdcrs(3, 0, -1, 0.1056f, 1.0f, -0.2f, 1.2f, x, s3);
  EXPECT_NEAR(s1 / s3, 9.0, 1e-4);
  EXPECT_NEAR(s2 / s3, 2.0, 1e-4);
  // At W = 1.08 the background vanishes: channel 2 then is the sum of its
  // P33-only part and the other resonances, and stays finite.
  rsdcrs(2, 0, -1, 0.1056f, 1.0f, -0.1f, 1.08f, x, s1);
  EXPECT_TRUE(std::isfinite(x));
}

TEST(ResPionXsec, NotANumberNeverLeaves) {
  // The massive form at m = 0 makes the scalar term 0 * infinity.
  const auto before = rsdiag.nanterms;
  float d, d0;
  rsdcrs(1, 0, 1, 0.0f, 1.0f, -0.3f, 1.232f, d, d0);
  EXPECT_TRUE(std::isfinite(d) && std::isfinite(d0));
  EXPECT_GT(rsdiag.nanterms, before);
  // A scan of the electron massive form at high energy and of q^2 -> 0.
  for (float e : {2.0f, 20.0f, 200.0f})
    for (float w = 1.08f; w < 2.0f; w += 0.05f)
      for (float q2 : {-1e-6f, -1e-3f, -0.1f, -1.0f, -10.0f})
        for (int lam : {1, -1})
          for (int iorg : {0, 1}) {
            rsdcrs(1, iorg, lam, 0.000511f, e, q2, w, d, d0);
            EXPECT_FALSE(std::isnan(d) || std::isnan(d0));
          }
  rsdcrs(4, 1, 1, 0.0f, 1.0f, 0.0f, 1.232f, d, d0);
  EXPECT_FALSE(std::isnan(d) || std::isnan(d0));
}

TEST(ResMesonXsec, SentinelsAndChannelStructure) {
  float d, d0, a, a0;
  for (auto fn : {rsdcrse, rsdcrsk, rsdcrsg}) {
    for (int code : {4, 7, 10, 14, 20}) {
      fn(code, 2.0f, -0.3f, 1.6f, d, d0);
      EXPECT_EQ(d, -9999.999f);
      EXPECT_EQ(d0, -9999.999f);
    }
    fn(1, 2.0f, -5.0f, 1.7f, d, d0);
    EXPECT_TRUE(d == 0.0f && std::signbit(d));
    fn(1, 0.5f, -0.01f, 1.7f, d, d0);
    EXPECT_TRUE(d == 0.0f && std::signbit(d));
    // Code 0 is computed as code 1.
    fn(0, 2.0f, -0.3f, 1.7f, d, d0);
    fn(1, 2.0f, -0.3f, 1.7f, a, a0);
    EXPECT_EQ(d, a);
    for (int code : {1, 2, 3, 11, 12, 13}) {
      fn(code, 3.0f, -0.5f, 1.65f, d, d0);
      EXPECT_GT(d, 0.0f) << code;
    }
  }
  // Eta and kaon: no P33 strength.
  rsdcrse(2, 3.0f, -0.5f, 1.55f, d, d0);
  EXPECT_EQ(d0, 0.0f);
  rsdcrsk(2, 3.0f, -0.5f, 1.7f, d, d0);
  EXPECT_EQ(d0, 0.0f);
  // Photon near the Delta: the P33 part is most of the cross section.
  rsdcrsg(2, 1.0f, -0.2f, 1.232f, d, d0);
  EXPECT_GT(d0, 0.5f * d);
  EXPECT_LT(d0, 1.5f * d);
}

// Eta, kaon and photon cross sections against an independent
// double-precision evaluation (amplitudes, helicity sums and channel
// combinations), away from the meson thresholds.
TEST(ResMesonXsec, ReferencePoints) {
  using Fn = void (*)(const int&, const float&, const float&, const float&, float&, float&);
  struct P {
    Fn fn;
    int ch;
    float e, q2, w;
    double dsig, dsig0; // dsig0 < 0: not given
  };
  const P ps[] = {{rsdcrse, 1, 2, -0.3f, 1.535f, 7.8185, -1},
                  {rsdcrse, 12, 3, -0.5f, 1.6f, 0.243296, -1},
                  {rsdcrse, 3, 10, -1.0f, 1.55f, 0.64871, -1},
                  {rsdcrsk, 1, 3, -0.5f, 1.7f, 1.39347, -1},
                  {rsdcrsk, 13, 5, -1.0f, 1.72f, 0.0977025, -1},
                  {rsdcrsg, 1, 1, -0.2f, 1.232f, 0.073688, 0.0735283},
                  {rsdcrsg, 12, 2, -0.3f, 1.5f, 0.00399021, 0.00209342},
                  {rsdcrsg, 13, 0.6f, -0.05f, 1.0f, 4.31424e-5, -1}};
  for (const P& p : ps) {
    float d = 0, d0 = 0;
    p.fn(p.ch, p.e, p.q2, p.w, d, d0);
    SCOPED_TRACE("channel " + std::to_string(p.ch) + " W " + std::to_string(p.w));
    EXPECT_NEAR(d / p.dsig, 1.0, 1e-5);
    if (p.dsig0 >= 0) {
      EXPECT_NEAR(d0 / p.dsig0, 1.0, 1e-5);
    }
  }
}
