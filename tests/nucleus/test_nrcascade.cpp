// Nucleon cascade: nucleon-nucleon tables, lookups, elastic angles,
// collisions, stepping, and the rescattering driver of one event.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/ranlux.h"
#include "nucleus/nncoll.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"
#include "tests/support/nr_lookup.h"
#include "tests/support/support.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 8;
#else
constexpr int kScale = 1;
#endif

struct Nucleus {
  const char* name;
  float a, z, c, adiff, r, w;
  int nbin;
  float rmax;
};
const Nucleus kNuclei[] = {{"carbon", 12, 6, 2.355f, 0.5224f, 2.455f, -0.149f, 27, 5.396f},
                           {"oxygen", 16, 8, 2.608f, 0.513f, 2.73f, -0.051f, 30, 6.0f},
                           {"argon", 40, 18, 3.73f, 0.62f, 3.48f, -0.19f, 38, 7.648f},
                           {"iron", 56, 26, 3.971f, 0.5935f, 3.787f, 0.0f, 42, 8.323f}};

// The target record as the target set-up fills it; the cascade's density
// table is rebuilt for it (its one line is swallowed).
void set_target(const Nucleus& n, float pf = 0.225f) {
  nrtaerget = NrtaergetRecord{};
  nrtaerget.atarg = n.a;
  nrtaerget.ztarg = n.z;
  nrtaerget.crad = nrtaerget.crad2 = n.c;
  nrtaerget.adiff = n.adiff;
  nrtaerget.one = 1.0f;
  nrtaerget.rscale = n.r;
  nrtaerget.wshape = n.w;
  nrtaerget.pfermi = pf;
  nrprton_reset();
  capture_stdout([] { nrinit(nrtaerget, 1); });
}

// ---------------------------------------------------------------- tables

TEST(NnTables, GivenValues) {
  struct Row {
    float t;
    float v[6]; // xepp xepn xspp xspn xdpp xdpn (-1: none)
  };
  const Row rows[] = {
      {0, {67500, 196500, -1, -1, -1, -1}},        {20, {15500, 47500, -1, -1, -1, -1}},
      {100, {2800, 7300, -1, -1, -1, -1}},         {200, {2260, 4080, -1, -1, -1, -1}},
      {360, {2310, 3325, 13, 18, -1, -1}},         {500, {2485, 3275, 300, 270, -1, -1}},
      {600, {2620, 2875, 860, 910, -1, -1}},       {800, {2725, 2570, 2050, 1393, -1, -1}},
      {920, {2695, 2575, 2228, 1372, 0, 0}},       {1000, {2640, 2470, 2253, 1352, 4, 170}},
      {1500, {2225, 2020, 2150, 1212, 265, 998}},  {2000, {1965, 1875, 1928, 1065, 623, 1360}},
      {3000, {1445, 1440, 1419, 783, 1400, 1990}}, {3500, {1175, 1200, 1169, 653, 1798, 2360}}};
  const float* tabs[6] = {xepp, xepn, xspp, xspn, xdpp, xdpn};
  const float t0[6] = {0, 0, 360, 360, 920, 920};
  for (const Row& r : rows) {
    for (int k = 0; k < 6; ++k) {
      if (r.v[k] < 0) continue;
      const int i = static_cast<int>((r.t - t0[k]) / 20.0f + 0.5f);
      EXPECT_EQ(tabs[k][i], r.v[k]) << "table " << k << " T " << r.t;
    }
  }
  struct G {
    const float* tab;
    float t0;
    std::vector<std::pair<float, float>> v;
  };
  const G g[] = {
      {frinn,
       300,
       {{300, 2},
        {340, 16},
        {400, 86},
        {500, 551},
        {600, 1832},
        {800, 4246},
        {1000, 5076},
        {1500, 5848},
        {2000, 6737},
        {3000, 9088},
        {3500, 10000}}},
      {fmxsm,
       300,
       {{300, 341},
        {400, 1168},
        {500, 1651},
        {800, 2733},
        {1000, 3345},
        {2000, 6036},
        {3500, 9749}}},
      {fmxdn,
       920,
       {{920, 2221}, {1000, 2519}, {1500, 4096}, {2000, 5475}, {3000, 8041}, {3500, 9281}}},
      {fsln,
       0,
       {{0, 5050},
        {500, 5050},
        {960, 5050},
        {1120, 5030},
        {1140, 5030},
        {1200, 5061},
        {1300, 5323},
        {1500, 5531},
        {2000, 5919},
        {2500, 6199},
        {3000, 6416},
        {3500, 6525}}},
      {dchn,
       660,
       {{660, 0.477f},
        {760, 0.461f},
        {1060, 0.376f},
        {1560, 0.16f},
        {2060, 0.091f},
        {2560, 0.0775f},
        {3060, 0.0699f},
        {3360, 0.06498f},
        {3460, 0.06488f},
        {3500, 0.0648f}}}};
  for (const G& x : g) {
    for (auto [t, v] : x.v) {
      EXPECT_EQ(x.tab[static_cast<int>((t - x.t0) / 20.0f + 0.5f)], v) << "T " << t;
    }
  }
  EXPECT_EQ(dmin[0], 1078.6f);
  EXPECT_EQ(dmin[50], 1376.0f);
  EXPECT_EQ(dmin[100], 2240.0f);
  // Probabilities in range, cumulative reach monotone.
  for (int i = 0; i < 161; ++i) {
    EXPECT_GE(frinn[i], 0.0f);
    EXPECT_LE(frinn[i], 10000.0f);
    if (i > 0) {
      EXPECT_GE(frinn[i], frinn[i - 1]);
    }
  }
  for (int i = 0; i < 176; ++i) {
    EXPECT_GE(xepp[i], 0.0f);
    EXPECT_GE(xepn[i], 0.0f);
  }
  for (int i = 0; i < 158; ++i) {
    EXPECT_GE(xspp[i], 0.0f);
    EXPECT_GE(xspn[i], 0.0f);
  }
  // A like pair at 1000 MeV: 26.40 + 22.53 + 0.04 mb.
  EXPECT_NEAR(0.01f * (nrhis_lookup(xepp, 1000, 20, 176) + nrhis_lookup(xspp, 640, 20, 158) +
                       nrhis_lookup(xdpp, 80, 20, 130)),
              48.97f, 1e-4f);
}

// Every weight the Delta-mass samplers can meet stays below its bound: a
// fine scan over T, the Delta masses and the Fermi momentum of the card.
TEST(NnTables, PhaseSpaceBoundsHold) {
  for (float pf : {0.0f, 0.225f, 0.25f}) {
    const float ams = std::sqrt(866761.0f - 1e6f * pf * pf);
    for (float t = 300.0f; t <= 3500.0f; t += 2.0f) {
      const double s = double(ams) * ams + 881721.0 + 2.0 * ams * (t + 939.0);
      const double w = std::sqrt(s);
      if (s >= 4070709.75) {
        const float bound = 100.0f * nrhis_lookup(fmxsm, t - 300.0f, 20.0f, 161);
        for (double a = 1078.6; a < w - 939.0; a += 1.0) {
          const double e = (a * a + s - 881721.0) * 0.5 / w;
          const double p2 = e * e - a * a;
          if (p2 < 0) continue;
          ASSERT_LE((w - e) * e * std::sqrt(p2) / w, bound) << "N Delta T " << t << " m " << a;
        }
      }
      if (t >= 920.0f && s >= 4653511.5) {
        const float bound = 100.0f * nrhis_lookup(fmxdn, t - 920.0f, 20.0f, 130);
        for (double a1 = 1078.6; a1 < w - 1078.6; a1 += 5.0) {
          for (double a2 = 1078.6; a2 < w - a1; a2 += 5.0) {
            const double e = (a1 * a1 - a2 * a2 + s) * 0.5 / w;
            const double p2 = e * e - a1 * a1;
            if (p2 < 0) continue;
            ASSERT_LE((w - e) * e * std::sqrt(p2) / w, bound) << "Delta Delta T " << t;
          }
        }
      }
    }
  }
}

TEST(NnLookup, GridEnds) {
  int lo, hi;
  float f;
  nrhis(0.0f, 20.0f, 176, lo, hi, f);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 2);
  EXPECT_EQ(f, 0.0f);
  nrhis(3500.0f, 20.0f, 176, lo, hi, f);
  EXPECT_EQ(lo, 176);
  EXPECT_EQ(hi, 176);
  EXPECT_EQ(f, 1.0f);
  nrhis(9000.0f, 20.0f, 176, lo, hi, f);
  EXPECT_EQ(lo, 176);
  EXPECT_EQ(f, 1.0f);
  nrhis(-50.0f, 20.0f, 176, lo, hi, f);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 1);
  EXPECT_EQ(f, 1.0f);
  nrhis(30.0f, 20.0f, 176, lo, hi, f);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 3);
  EXPECT_FLOAT_EQ(f, 0.5f);
  nuchis(9000.0f, 20.0f, 10, lo, hi, f);
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 10);
  EXPECT_EQ(f, 1.0f);
  nuchis(-30.0f, 20.0f, 10, lo, hi, f);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 2);
  EXPECT_EQ(f, 0.0f);
  nuchis(30.0f, 20.0f, 10, lo, hi, f);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 3);
  EXPECT_FLOAT_EQ(f, 0.5f);
  // Beyond the last point the last value holds.
  EXPECT_EQ(nrhis_lookup(xepp, 5000.0f, 20.0f, 176), 1175.0f);
}

TEST(NnKin, NuckinAtRest) {
  nuccms = CollFrameRecord{};
  const float dir[3] = {0, 0, 1};
  float pn, p1[3], p1abs, e1;
  nuckin(dir, 300.0f, 139.6f, pn, p1, p1abs, e1);
  EXPECT_FLOAT_EQ(p1[2], 300.0f);
  EXPECT_NEAR(p1abs, 300.0f, 0.05f);
  EXPECT_NEAR(pn, 300.0f, 0.05f);
}

// ---------------------------------------------------------------- angles

TEST(NnAngles, DrawOrderAndEdges) {
  {
    RluScript g({});
    EXPECT_EQ(nrcst(499.0f, 1, 1), 2.0f); // like pair below 500: no draw
    EXPECT_EQ(nrcst(3500.0f, 0, 1), 2.0f);
    EXPECT_EQ(nrcst(3500.0f, 1, 1), 2.0f);
    EXPECT_EQ(rlu_count(), 0u);
  }
  {
    // 1000 MeV like pair: row 1 alone; r 0.05 in the first bin (0-0.4),
    // u 0.5 gives |cos| 0.2, v 0.7 keeps the sign.
    RluScript g({0.05f, 0.5f, 0.7f});
    EXPECT_FLOAT_EQ(nrcst(1000.0f, 0, 0), 0.2f);
    EXPECT_EQ(rlu_count(), 3u);
  }
  {
    // 300 MeV unlike pair: the last low column (w1 0.527, w4 0.654).
    RluScript g({0.4f, 0.6f, 0.5f});
    EXPECT_FLOAT_EQ(nrcst(300.0f, 1, 0), 0.4f); // forward, flat
  }
  {
    // Backward, peaked: the largest of r and six more.
    RluScript g({0.3f, 0.1f, 0.99f, 0.1f, 0.2f, 0.8f, 0.1f, 0.1f, 0.1f});
    EXPECT_FLOAT_EQ(nrcst(300.0f, 0, 1), -0.8f);
    EXPECT_EQ(rlu_count(), 9u);
  }
  {
    // 740 MeV exactly goes to the high-energy sampler: h, r, u.
    RluScript g({0.9f, 0.01f, 0.5f});
    const float c = nrcst(740.0f, 1, 0);
    EXPECT_NEAR(c, 0.9875f, 1e-5f); // forward, first bin (1-0.975), from the top
    EXPECT_EQ(rlu_count(), 3u);
  }
}

TEST(NnAngles, Distributions) {
  rlu_seed(4711);
  const int n = 40000 / kScale;
  // Like pairs: the sign is a fair coin (symmetric about 90 degrees).
  for (float t : {600.0f, 1500.0f, 3000.0f}) {
    int pos = 0, fwd = 0;
    for (int i = 0; i < n; ++i) {
      const float c = nrcst(t, 1, 1);
      ASSERT_LE(std::fabs(c), 1.0f);
      pos += c > 0;
      fwd += std::fabs(c) > 0.8f;
    }
    EXPECT_NEAR(double(pos) / n, 0.5, 4 * std::sqrt(0.25 / n)) << t;
    if (t >= 1500.0f) {
      EXPECT_GT(double(fwd) / n, 0.5) << t; // diffraction peak
    }
  }
  // Unlike pairs at high energy: a narrow backward peak (charge exchange).
  int back = 0, peak = 0;
  for (int i = 0; i < n; ++i) {
    const float c = nrcst(2500.0f, 1, 0);
    ASSERT_LE(std::fabs(c), 1.0f);
    if (c < 0) ++back, peak += c < -0.9f;
  }
  const float pb = nrhis_lookup(dchn, 2500.0f - 660.0f, 20.0f, 143);
  EXPECT_NEAR(double(back) / n, pb, 5 * std::sqrt(pb * (1 - pb) / n));
  EXPECT_GT(double(peak) / back, 0.6);
  // Low-energy unlike pairs: the backward share is w1.
  back = 0;
  for (int i = 0; i < n; ++i) back += nrcst(100.0f, 0, 1) < 0;
  EXPECT_NEAR(double(back) / n, 0.49122807, 5 * std::sqrt(0.25 / n));
}

// ------------------------------------------------------------- collisions

// Medium of a step for a nucleon of kinetic energy T moving along z.
void set_moving(float t, int charge) {
  nrint.amass = 939.0f;
  nrint.charge = static_cast<float>(charge);
  nrint.e = t + 939.0f;
  const float p = std::sqrt(nrint.e * nrint.e - 881721.0f);
  nrint.p[0] = nrint.p[1] = 0, nrint.p[2] = p;
  nrint.dir[0] = nrint.dir[1] = 0, nrint.dir[2] = 1;
}

TEST(NnCollision, Conservation) {
  set_target(kNuclei[1]);
  nucres.xnucfact = 1.0f;
  rlu_seed(99);
  int counts[4] = {};
  const int n = 20000 / kScale;
  for (int i = 0; i < n; ++i) {
    const float t = 100.0f + 3300.0f * ranf();
    set_moving(t, ranf() < 0.5f ? 1 : 0);
    nrfermi(1.0f);
    nrcms.rho10 = 50.0f; // a collision in every step
    const float s = nrcms.s;
    const float b2 = nrcms.beta[0] * nrcms.beta[0] + nrcms.beta[1] * nrcms.beta[1] +
                     nrcms.beta[2] * nrcms.beta[2];
    const float epair = std::sqrt(s / (1 - b2));
    const float pz = -nrcms.beta[2] * epair;
    const int qin = static_cast<int>(nrint.charge) + nrcms.iprot;
    int ides;
    nrnuc(ides);
    if (ides == 1) continue;
    ++counts[-ides];
    const int npi = -ides - 1;
    float q = nucnewprd.chnn[0] + nucnewprd.chnn[2], e = 0, z = 0;
    const int slots[4] = {0, 2, 1, 3};
    for (int k = 0; k < 2 + npi; ++k) {
      e += nucnewprd.pnn[slots[k]][3], z += nucnewprd.pnn[slots[k]][2];
      if (k >= 2) q += nucnewprd.chnn[slots[k]];
    }
    ASSERT_EQ(q, float(qin)) << "charge, channel " << -ides;
    for (int k : {0, 2}) ASSERT_TRUE(nucnewprd.chnn[k] == 0.0f || nucnewprd.chnn[k] == 1.0f);
    if (npi > 0) {
      // The pion channels keep the pair's 4-momentum.
      EXPECT_NEAR(e, epair, 2e-4f * epair) << "T " << t;
      EXPECT_NEAR(z, pz, 2e-4f * epair) << "T " << t;
    }
  }
  EXPECT_GT(counts[1], 0);
  EXPECT_GT(counts[2], 0);
  EXPECT_GT(counts[3], 0);
}

TEST(NnCollision, NoDrawCasesAndPauliBlocking) {
  set_target(kNuclei[0]);
  nucres.xnucfact = 1.0f;
  set_moving(500.0f, 1);
  rlu_seed(5);
  nrfermi(0.5f);
  {
    RluScript g({});
    const float s = nrcms.s;
    nrcms.s = 3526884.0f;
    int ides = 0;
    nrnuc(ides);
    EXPECT_EQ(ides, 1);
    nrcms.s = s;
    nucres.xnucfact = 0.0f;
    nrnuc(ides);
    EXPECT_EQ(ides, 1);
    EXPECT_EQ(rlu_count(), 0u);
  }
  nucres.xnucfact = 1.0f;
  // A Fermi sea deeper than any final nucleon: every collision is blocked,
  // but its draws are spent.
  nrcms.rho10 = 50.0f;
  nrcms.pfermi = 1e5f;
  const std::uint64_t c0 = rlu_count();
  int ides = 0;
  nrnuc(ides);
  EXPECT_EQ(ides, 1);
  EXPECT_GT(rlu_count() - c0, 2u);
}

// Draw order of one step: nrfermi's four (proton?, |p|, cosine, azimuth),
// then nrnuc's two (path, channel) and the elastic angle's two (an
// isotropic like pair at 200 MeV: cosine, azimuth).
TEST(NnCollision, DrawOrder) {
  set_target(kNuclei[0]);
  nucres.xnucfact = 1.0f;
  set_moving(200.0f, 1);
  {
    RluScript g({0.1f, 0.125f, 0.5f, 0.25f});
    nrfermi(1.0f);
    EXPECT_EQ(nrcms.iprot, 1); // 0.1 < Z/A
    EXPECT_FLOAT_EQ(nrcms.pfermi, 225.0f);
    EXPECT_FLOAT_EQ(nrcms.amstar, std::sqrt(866761.0f - 225.0f * 225.0f));
    EXPECT_EQ(rlu_count(), 4u);
  }
  // The struck nucleon at rest in the pair frame (beta 0): the final
  // momenta are +-p* along the drawn direction.
  nrcms.beta[0] = nrcms.beta[1] = nrcms.beta[2] = 0.0f;
  nrcms.rho10 = 50.0f;
  nrcms.pfermi = 0.0f;
  nrcms.iprot = 1;
  {
    RluScript g({0.5f, 0.1f, 0.5f, 0.25f});
    int ides = 0;
    nrnuc(ides);
    EXPECT_EQ(ides, -1);
    EXPECT_EQ(rlu_count(), 4u);
    const float s = nrcms.s, m = nrcms.amstar;
    const float pst =
        std::sqrt((s - (939 - m) * (939 - m)) * (s - (939 + m) * (939 + m)) / (4 * s));
    EXPECT_NEAR(nucnewprd.pnn[0][1], pst, 1e-3f * pst);
    EXPECT_NEAR(nucnewprd.pnn[2][1], -pst, 1e-3f * pst);
    EXPECT_NEAR(nucnewprd.pnn[0][0], 0.0f, 1e-3f * pst);
    EXPECT_EQ(nucnewprd.chnn[0], 1.0f);
    EXPECT_EQ(nucnewprd.chnn[2], 1.0f);
  }
}

// The factor scales the total, not the channel shares: below the pion
// threshold every collision is elastic whatever the factor.
TEST(NnCollision, FactorKeepsChannelShares) {
  set_target(kNuclei[0]);
  rlu_seed(17);
  for (float t : {200.0f, 1500.0f}) {
    double share[2];
    for (int k = 0; k < 2; ++k) {
      nucres.xnucfact = k == 0 ? 1.0f : 2.5f;
      int el = 0, all = 0;
      for (int i = 0; i < 6000 / kScale; ++i) {
        set_moving(t, 1);
        nrfermi(0.5f);
        nrcms.rho10 = 50.0f;
        nrcms.iprot = 1;
        nrcms.pfermi = 0.0f;
        int ides;
        nrnuc(ides);
        if (ides == 1) continue;
        ++all;
        el += ides == -1;
      }
      share[k] = double(el) / all;
    }
    if (t < 300.0f) {
      // Only head-on Fermi motion lifts a 200 MeV pair above the pion
      // threshold; drawing the channel over the scaled total unscaled
      // would make 60 % of these collisions inelastic at 2.5.
      EXPECT_GT(share[0], 0.99);
      EXPECT_GT(share[1], 0.99);
    } else {
      EXPECT_NEAR(share[0], share[1], 0.05);
      EXPECT_NEAR(share[0], 2225.0 / (2225 + 2150 + 265), 0.05);
    }
  }
  nucres.xnucfact = 1.0f;
}

// ---------------------------------------------------------------- cascade

TEST(NrCascade, BinsAndDensity) {
  for (const Nucleus& n : kNuclei) {
    nrtaerget.atarg = n.a;
    nrtaerget.ztarg = n.z;
    nrtaerget.crad = n.c;
    nrtaerget.adiff = n.adiff;
    nrtaerget.rscale = n.r;
    nrtaerget.wshape = n.w;
    nrtaerget.pfermi = 0.225f;
    const std::string out = capture_stdout([] { nrinit(nrtaerget, 1); });
    EXPECT_NE(out.find("#of bins in nucleus for zururodaz = "), std::string::npos);
    EXPECT_NE(out.find(" " + std::to_string(n.nbin) + "\n"), std::string::npos) << out;
    EXPECT_NEAR(n.r / 2.73f * 6.0f, n.rmax, 1e-3f);
    // Shell contents add up to A.
    double sum = 0;
    for (int i = 0; i < n.nbin; ++i) {
      const double r0 = 0.2 * i, r1 = r0 + 0.2;
      const double vol = (r1 * r1 * r1 - r0 * r0 * r0) * 12.5664 / 3;
      sum += vol * (i + 1 < n.nbin ? 0.5 * (nrdis.rho[i] + nrdis.rho[i + 1]) : nrdis.rho[i]);
    }
    EXPECT_NEAR(sum, n.a, 1e-3 * n.a) << n.name;
    EXPECT_NEAR(nrdis.rho[0], 0.16, 0.05) << n.name; // saturation density
  }
  int st = 0;
  capture_stdout([] { nrinit(nrtaerget, 0); }, &st);
  EXPECT_EQ(st, 1);
}

TEST(NrCascade, BelowFermiAndWrongCode) {
  set_target(kNuclei[0]);
  const float pos[3] = {0.5f, 0.2f, 0.1f}, pin[4] = {100.0f, 0, 0, 944.3f};
  float po[20][4], so[20][3];
  int io[20], no = 0;
  {
    RluScript g({});
    nrprton(nrtaerget, pos, pin, 2212, po, io, so, no, 2, 1);
    EXPECT_EQ(no, 1);
    EXPECT_EQ(io[0], 2212);
    EXPECT_EQ(std::memcmp(po[0], pin, sizeof pin), 0);
    EXPECT_EQ(so[0][0], 0.5f);
    EXPECT_EQ(rlu_count(), 0u);
  }
  no = 7;
  const std::string out =
      capture_stdout([&] { nrprton(nrtaerget, pos, pin, 211, po, io, so, no, 2, 1); });
  EXPECT_NE(out.find("*** NUCPRTON ERROR call for wrong track id="), std::string::npos);
  EXPECT_EQ(no, 7);
}

// Exact probability of crossing without a collision for a nucleon with
// no Fermi sea (pF ~ 0: fixed s, no Pauli blocking), step by step.
double survival(const float x0[3], const float dir[3], float t) {
  const float rmax = nrtaerget.rscale / 2.73f * 6.0f;
  const int nbin = static_cast<int>(std::lround(rmax / 0.2f));
  const float pf = 1000.0f * nrtaerget.pfermi;
  const float ams = std::sqrt(866761.0f - pf * pf);
  const double s = double(ams) * ams + 881721.0 + 2.0 * ams * (t + 939.0);
  const float tt = float((s - double(ams) * ams - 881721.0) / (2.0 * ams)) - 939.0f;
  auto sig = [&](bool like) {
    float v = nrhis_lookup(like ? xepp : xepn, tt, 20, 176);
    if (!(tt < 360 || s < 4070709.75)) v += nrhis_lookup(like ? xspp : xspn, tt - 360, 20, 158);
    if (!(tt < 920 || s < 4653511.5)) v += nrhis_lookup(like ? xdpp : xdpn, tt - 920, 20, 130);
    return 0.01 * v;
  };
  const double sl = sig(true), su = sig(false);
  const double zf = nrtaerget.ztarg / nrtaerget.atarg;
  double p = 1.0;
  float x[3] = {x0[0], x0[1], x0[2]};
  for (;;) {
    for (int k = 0; k < 3; ++k) x[k] += 0.2f * dir[k];
    const float r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    if (r > rmax) break;
    const double rho10 = 0.1 * nrhis_lookup(nrdis.rho, r, 0.2f, nbin);
    // A proton meets a like pair with probability Z/A.
    p *= zf * std::exp(-0.2 * sl * rho10) + (1 - zf) * std::exp(-0.2 * su * rho10);
  }
  return p;
}

TEST(NrCascade, MeanFreePath) {
  rlu_seed(2024);
  nucres.xnucfact = 1.0f;
  for (int in = 0; in < 2; ++in) {
    set_target(kNuclei[in], 1e-6f);
    for (int centre = 0; centre < 2; ++centre) {
      const int n = 100000 / kScale / 4;
      double expect = 0;
      int clean = 0;
      for (int i = 0; i < n; ++i) {
        const float t = 100.0f + 900.0f * ranf();
        float x[3] = {0, 0, 0};
        if (!centre) {
          for (;;) { // uniform in a sphere of 3 fm
            for (float& c : x) c = 3.0f * (2.0f * ranf() - 1.0f);
            if (x[0] * x[0] + x[1] * x[1] + x[2] * x[2] < 9.0f) break;
          }
        }
        float d[3];
        nrranve(1.0f, d, 2.0f, -1.0f);
        const float p = std::sqrt(t * t + 2 * 939.0f * t);
        const float pin[4] = {p * d[0], p * d[1], p * d[2], t + 939.0f};
        float po[20][4], so[20][3];
        int io[20], no = 0;
        nrprton(nrtaerget, x, pin, 2212, po, io, so, no, 2, 1);
        clean += no == 1 && po[0][0] == pin[0] && po[0][1] == pin[1] && po[0][2] == pin[2];
        const float dn[3] = {pin[0] / p, pin[1] / p, pin[2] / p};
        expect += survival(x, dn, t);
      }
      expect /= n;
      const double sd = std::sqrt(expect * (1 - expect) / n);
      EXPECT_NEAR(double(clean) / n, expect, 4 * sd + 0.003)
          << kNuclei[in].name << (centre ? " centre" : " random");
    }
  }
}

// Nuclear transparency of carbon: share of protons of 100-1000 MeV, started
// at points drawn from the density, that leave with no collision (Pauli
// blocking and Fermi motion on).  (e,e'p) measurements give about 0.6 at
// Q^2 of 1-2 GeV^2 (proton kinetic energies of 0.5-1 GeV).
TEST(NrCascade, CarbonTransparency) {
  rlu_seed(777);
  nucres.xnucfact = 1.0f;
  set_target(kNuclei[0]);
  const int n = 100000 / kScale;
  int clean = 0, clean_hi = 0, n_hi = 0;
  for (int i = 0; i < n; ++i) {
    const float t = 100.0f + 900.0f * ranf();
    float x[3];
    for (;;) {
      for (float& c : x) c = 5.0f * (2.0f * ranf() - 1.0f);
      const float r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
      if (r < 5.0f && ranf() < nrroxy(r)) break;
    }
    float d[3];
    nrranve(1.0f, d, 2.0f, -1.0f);
    const float p = std::sqrt(t * t + 2 * 939.0f * t);
    const float pin[4] = {p * d[0], p * d[1], p * d[2], t + 939.0f};
    float po[20][4], so[20][3];
    int io[20], no = 0;
    nrprton(nrtaerget, x, pin, 2212, po, io, so, no, 2, 1);
    const bool c = no == 1 && po[0][0] == pin[0] && po[0][1] == pin[1] && po[0][2] == pin[2];
    clean += c;
    if (t >= 500.0f) ++n_hi, clean_hi += c;
  }
  const double tr = double(clean) / n, tr_hi = double(clean_hi) / n_hi;
  std::printf("carbon transparency: %.3f (100-1000 MeV), %.3f (500-1000 MeV)\n", tr, tr_hi);
  RecordProperty("transparency_100_1000", std::to_string(tr));
  RecordProperty("transparency_500_1000", std::to_string(tr_hi));
  EXPECT_GT(tr_hi, 0.45);
  EXPECT_LT(tr_hi, 0.80);
}

// ------------------------------------------------------------ the driver

// A bound-nucleon event: neutrino, struck neutron, muon, proton at entry
// 4, then filler photons (already ended) up to NVC entries.
void make_event(int nvc, float pproton = 1200.0f) {
  vcwork = VcworkRecord{};
  posinnuc = PosinnucRecord{};
  posinnuc.ibound = 1;
  vcwork.nvc = nvc;
  for (int i = 0; i < nvc; ++i) {
    vcwork.ipvc[i] = 22;
    vcwork.icrnvc[i] = 0;
    for (int k = 0; k < 3; ++k) posinnuc.posnuc[i][k] = 9999.0f;
  }
  vcwork.ipvc[0] = 14;
  vcwork.ipvc[1] = 2112;
  vcwork.pvc[1][0] = 100.0f;
  vcwork.ipvc[2] = 13;
  vcwork.ipvc[3] = 2212;
  vcwork.pvc[3][2] = pproton;
  vcwork.icrnvc[3] = 1;
  for (int k = 0; k < 3; ++k) posinnuc.posnuc[3][k] = 0.0f;
}

int fake_calls = 0;
int fake_mode = 0; // 0 untouched, 1 absorbed with two products, 2 scattered
void fake_tracker(float, float, int kin, const float x[3], const float pin[3], int& nabs, int& nzig,
                  int& kfi, float pout[3]) {
  ++fake_calls;
  nabs = -1, nzig = 0, kfi = kin;
  for (int k = 0; k < 3; ++k) pout[k] = pin[k];
  if (fake_mode == 1 && fake_calls == 1) {
    kfi = 100000;
    for (int j = 0; j < 2; ++j) {
      const int n = piinth.nsec++;
      piinth.ipsec[n] = j == 0 ? 211 : 2212;
      piinth.psec[n][0] = 900.0f, piinth.psec[n][1] = 0, piinth.psec[n][2] = 0;
      for (int k = 0; k < 3; ++k) piinth.possec[n][k] = x[k];
      piinth.iorgsec[n] = piinth.iparsec;
    }
  } else if (fake_mode == 2) {
    nzig = 1;
    pout[0] += 1.0f;
  }
}

struct TrackerGuard {
  explicit TrackerGuard(int mode) {
    fake_calls = 0;
    fake_mode = mode;
    nrintr_set_pion_tracker(fake_tracker);
  }
  ~TrackerGuard() { nrintr_set_pion_tracker(nullptr); }
};

TEST(NrIntr, SwitchesAndNothingHappened) {
  set_target(kNuclei[0]);
  nucres.nucrescat = 0;
  make_event(4);
  const VcworkRecord before = vcwork;
  {
    RluScript g({});
    nrintr();
    posinnuc.ibound = 0;
    nucres.nucrescat = 1;
    nrintr();
    EXPECT_EQ(rlu_count(), 0u);
  }
  EXPECT_EQ(std::memcmp(&before, &vcwork, sizeof vcwork), 0);
  // A proton below the Fermi momentum.
  make_event(4, 200.0f);
  const std::string out = capture_stdout([] { nrintr(); });
  EXPECT_NE(out.find("wg_proton:Nothing happened."), std::string::npos);
  EXPECT_EQ(vcwork.nvc, 4);
  EXPECT_EQ(vcwork.icrnvc[3], 1);
  EXPECT_EQ(vcwork.iflgvc[3], 0);
  // An unset position stops the run.
  make_event(4);
  posinnuc.posnuc[3][1] = -9999.0f;
  int st = 0;
  const std::string msg = capture_stdout([] { nrintr(); }, &st);
  EXPECT_EQ(st, 1);
  EXPECT_NE(msg.find("nrintr: Position for the particle #"), std::string::npos);
}

TEST(NrIntr, CapacityBoundaries) {
  set_target(kNuclei[3]);
  nucres.nucrescat = 1;
  nucres.xnucfact = 50.0f; // the proton collides at once
  TrackerGuard tg(0);
  rlu_seed(31);
  // 100 entries: nothing can be stored; the proton and the 100th entry stay.
  make_event(100);
  vcwork.ipvc[99] = 211;
  vcwork.pvc[99][0] = 55.0f;
  std::string out = capture_stdout([] { nrintr(); });
  EXPECT_EQ(vcwork.nvc, 100);
  EXPECT_EQ(vcwork.ipvc[99], 211);
  EXPECT_EQ(vcwork.pvc[99][0], 55.0f);
  EXPECT_EQ(vcwork.iflgvc[3], 0);
  EXPECT_EQ(vcwork.icrnvc[3], 1);
  EXPECT_NE(out.find("wgproton: Stop storing some of them."), std::string::npos);
  // 99 entries: the same.
  make_event(99);
  capture_stdout([] { nrintr(); });
  EXPECT_EQ(vcwork.nvc, 99);
  EXPECT_EQ(vcwork.icrnvc[3], 1);
  // 98 entries: one product stored, the proton closed.
  make_event(98);
  out = capture_stdout([] { nrintr(); });
  EXPECT_EQ(vcwork.nvc, 99);
  EXPECT_EQ(vcwork.iflgvc[3], 7);
  EXPECT_EQ(vcwork.icrnvc[3], 0);
  EXPECT_EQ(vcwork.iorgvc[98], 4);
  EXPECT_GT(vcwork.amasvc[98], 100.0f); // mass from the mass table
  EXPECT_NE(out.find("wgproton: Too many particles..("), std::string::npos);
  EXPECT_NE(out.find("wgproton: Stop storing some of them."), std::string::npos);
  nucres.xnucfact = 1.0f;
}

TEST(NrIntr, ProductsAndPions) {
  set_target(kNuclei[3]);
  nucres.nucrescat = 1;
  nucres.xnucfact = 50.0f;
  rlu_seed(8);
  int events_with_pions = 0;
  for (int ev = 0; ev < 40 && events_with_pions < 3; ++ev) {
    TrackerGuard tg(1);
    make_event(4, 2500.0f);
    capture_stdout([] { nrintr(); });
    ASSERT_LE(vcwork.nvc, 100);
    int firstpi = 0;
    for (int i = 5; i <= vcwork.nvc; ++i) {
      const int code = vcwork.ipvc[i - 1];
      EXPECT_GT(vcwork.amasvc[i - 1], 0.0f) << "entry " << i << " code " << code;
      if ((code == 2212 || code == 2112) && vcwork.iorgvc[i - 1] == 4) {
        EXPECT_EQ(posinnuc.posnuc[i - 1][0], 9999.0f);
        EXPECT_GT(vcwork.pvc[i - 1][0] * vcwork.pvc[i - 1][0] +
                      vcwork.pvc[i - 1][1] * vcwork.pvc[i - 1][1] +
                      vcwork.pvc[i - 1][2] * vcwork.pvc[i - 1][2],
                  947.0f * 947.0f - 881721.0f);
      }
      if (!firstpi && (code == 211 || code == -211 || code == 111) && vcwork.iorgvc[i - 1] == 4)
        firstpi = i;
    }
    if (firstpi == 0) continue;
    ++events_with_pions;
    EXPECT_EQ(vcwork.iflgvc[3], 7);
    // The first pion was absorbed into two hadrons: status 7, and both
    // hadrons are in the event with it as parent; the 900 MeV/c pion is
    // not carried again.
    EXPECT_EQ(vcwork.iflgvc[firstpi - 1], 7);
    EXPECT_EQ(vcwork.icrnvc[firstpi - 1], 0);
    int children = 0;
    for (int i = 1; i <= vcwork.nvc; ++i)
      children += vcwork.iorgvc[i - 1] == firstpi && vcwork.pvc[i - 1][0] == 900.0f;
    EXPECT_EQ(children, 2);
  }
  EXPECT_GT(events_with_pions, 0);
  {
    // A scattered pion: closed with status 8 and its final state appended.
    TrackerGuard tg(2);
    for (int ev = 0; ev < 40; ++ev) {
      make_event(4, 2500.0f);
      capture_stdout([] { nrintr(); });
      int pi = 0;
      for (int i = 5; i <= vcwork.nvc && !pi; ++i)
        if (vcwork.ipvc[i - 1] == 211 && vcwork.iorgvc[i - 1] == 4) pi = i;
      if (!pi) continue;
      EXPECT_EQ(vcwork.iflgvc[pi - 1], 8);
      bool found = false;
      for (int i = pi + 1; i <= vcwork.nvc; ++i)
        found |= vcwork.iorgvc[i - 1] == pi && vcwork.pvc[i - 1][0] == vcwork.pvc[pi - 1][0] + 1;
      EXPECT_TRUE(found);
      break;
    }
  }
  nucres.xnucfact = 1.0f;
}

} // namespace
