// Kaon transport and the fixed-nucleus tracker: output-code rules, draw
// order and counts, amplitude lookups, angular sampling, the tracker's
// tables and thresholds, conservation in the kaon and pion steps, and the
// K+ interaction rate against the mean free path of its cross sections.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/base/kinematics.h"
#include "core/base/random.h"
#include "deps/cern/ranlux.h"
#include "nucleus/nncoll.h"
#include "nucleus/records.h"
#include "nucleus/tracker.h"
#include "nucleus/transport.h"
#include "tests/support/kaon_rows.h"
#include "tests/support/support.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int kKaons = 6000;
constexpr int kFermiSamples = 1500;
constexpr int kPions = 4000;
#else
constexpr int kKaons = 100000;
constexpr int kFermiSamples = 4000;
constexpr int kPions = 20000;
#endif

// Replays VALUES through rlu/ranf for the length of one scope.
void init_tables() {
  int ni = 0;
  float dummy3[1][3], d1[1], start[3], decp[3];
  capture_stdout([&] {
    partnuc(16.0f, dummy3, d1, dummy3, d1, d1, ni, d1, dummy3, d1, d1, start, decp, 2, 1, 1);
  });
}

TEST(KaonTransport, NotAKaonIsRefusedAndLeavesTheOutputs) {
  const float pin[3] = {1, 2, 3}, x[3] = {0, 0, 0};
  float pout[3] = {7, 7, 7};
  int ko = 42;
  const std::string out = capture_stdout([&] { eftrcka(pin, 211, pout, ko, x); });
  EXPECT_EQ(out, " The particle is not a kaon\n");
  EXPECT_EQ(ko, 42);
  EXPECT_EQ(pout[0], 7.0f);
}

TEST(KaonTransport, PartnucInitialisesOnAnEmptyCall) {
  int ni = 0;
  float d3[1][3], d1[1], start[3], decp[3];
  const auto n0 = rlu_count();
  const std::string out = capture_stdout(
      [&] { partnuc(16.0f, d3, d1, d3, d1, d1, ni, d1, d3, d1, d1, start, decp, 2, 1, 1); });
  EXPECT_EQ(out, "partnuc_: initialized\n");
  EXPECT_EQ(ni, 0);
  EXPECT_EQ(rlu_count(), n0);
  // The fixed nucleus holds its 16 nucleons.
  float sum = 0.0f;
  for (int i = 0; i < 30; ++i) {
    const float r = 0.2f * i;
    const float vol = 12.5664f * ((r + 0.2f) * (r + 0.2f) * (r + 0.2f) - r * r * r) / 3.0f;
    const float d2 = i < 29 ? nucdis.dens[i + 1] : nucdis.dens[i];
    sum += vol * (i < 29 ? 0.5f * (nucdis.dens[i] + d2) : nucdis.dens[i]);
  }
  EXPECT_NEAR(sum, 16.0f, 1e-3f);
  EXPECT_FLOAT_EQ(nucdis.cdf1[0], 0.0f);
  EXPECT_FLOAT_EQ(nucdis.cdf1[30], 1.0f);
  EXPECT_FLOAT_EQ(nucdis.cdf2[30], 1.0f);
  EXPECT_NEAR(roxy(0.0f), 1.0f / (1.0f + std::exp(-2.61f / 0.513f)) - 0.102f, 1e-6f);
}

// Kaons that start outside the 6 fm sphere leave at their first step: no
// kaon step, and only the draws the code rules need.  The momenta here do
// not all survive the MeV-GeV round trip in single precision; the code of
// a passing K-short or K-long must still be kept with no further draw.
TEST(KaonTransport, OutputCodeRulesForKaonsThatMeetNothing) {
  const float x[3] = {0.0f, 0.0f, 6.1f};
  struct Case {
    int kin;
    std::initializer_list<float> script;
    int kout;
    int draws;
  };
  const Case cases[] = {{321, {}, 321, 0},      {-321, {}, -321, 0},   {310, {0.5f}, 310, 1},
                        {310, {0.9f}, 310, 1},  {130, {0.2f}, 130, 1}, {130, {0.7f}, 130, 1},
                        {311, {0.3f}, 310, 1},  {311, {0.6f}, 130, 1}, {-311, {0.5f}, 310, 1},
                        {-311, {0.51f}, 130, 1}};
  for (const float pz : {500.0f, 321.123f, 777.777f}) {
    const float pin[3] = {0.0f, 0.0f, pz};
    for (const Case& c : cases) {
      RluScript s(c.script);
      const auto n0 = rlu_count();
      float pout[3];
      int ko = 0;
      eftrcka(pin, c.kin, pout, ko, x);
      EXPECT_EQ(ko, c.kout) << c.kin << " " << pz;
      EXPECT_EQ(rlu_count() - n0, static_cast<unsigned>(c.draws)) << c.kin << " " << pz;
      EXPECT_NEAR(pout[2], pz, 1e-4f);
    }
  }
  const float pin[3] = {0.0f, 0.0f, 500.0f};
  float pout[3];
  int ko = 0;
  eftrcka(pin, 321, pout, ko, x);
  EXPECT_EQ(pout[2], 500.0f); // survives the round trip: bit for bit
}

TEST(KaonTransport, AmplitudeLookupsAtGivenRowsAndClamping) {
  struct Row {
    void (*f)(float, float[8][2]);
    float e;
    const double (*a)[2];
  };
  const Row rows[] = {{nucknkn0, 1.55f, kKbarN0First},   {nucknkn0, 2.00f, kKbarN0Last},
                      {nucknkn1, 1.55f, kKbarN1First},   {nucknkn1, 1.99f, kKbarN1Last},
                      {nucknknp0, 1.466375f, kKN0First}, {nucknknp0, 2.030309f, kKN0Last},
                      {nucknknp1, 1.466375f, kKN1First}, {nucknknp1, 2.030309f, kKN1Last}};
  for (const Row& r : rows) {
    const bool first = r.e < 1.6f;
    for (float e : {r.e, first ? r.e - 0.2f : r.e + 0.5f}) {
      float a[8][2];
      r.f(e, a);
      for (int k = 0; k < 8; ++k)
        for (int c = 0; c < 2; ++c)
          EXPECT_EQ(a[k][c], static_cast<float>(r.a[k][c])) << e << " " << k;
    }
  }
  // Between rows: linear in sqrt(s), each part alike.
  float lo[8][2], hi[8][2], mid[8][2];
  nucknkn1(1.57f, lo);
  nucknkn1(1.59f, hi);
  nucknkn1(1.58f, mid);
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(mid[k][c], 0.5f * (lo[k][c] + hi[k][c]), 2e-6f);
}

TEST(KaonTransport, LegendreAndPureSWaveAngles) {
  float pl;
  nucplgndr(2, 0.5f, pl);
  EXPECT_FLOAT_EQ(pl, -0.125f);
  nucplgndr(3, 0.5f, pl);
  EXPECT_FLOAT_EQ(pl, -0.4375f);
  nucplgndr(7, 1.0f, pl);
  EXPECT_FLOAT_EQ(pl, 1.0f);
  int status = -1;
  const std::string out = capture_stdout([&] { nucplgndr(2, 1.5f, pl); }, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out.rfind(" bad arguments to plgndr\n", 0), 0u);

  float amp[8][2] = {};
  amp[0][0] = 0.3f, amp[0][1] = 0.1f;
  float sig;
  nuckcrs(0.5f, amp, sig);
  EXPECT_NEAR(sig, 9.42477f * 0.1f / 0.25f, 1e-5f);
  rluxgo(3, 17, 0, 0);
  const float z[3] = {0.0f, 0.0f, 1.0f};
  double sum = 0.0, sum2 = 0.0;
  float cmax = -2.0f;
  const int n = 40000;
  for (int i = 0; i < n; ++i) {
    float v[3];
    nuckdir(z, 0.5f, amp, v);
    sum += v[2];
    sum2 += v[2] * v[2];
    cmax = std::max(cmax, v[2]);
  }
  EXPECT_LT(cmax, 0.998f + 1e-6f);
  EXPECT_NEAR(sum / n, -0.001, 0.012);
  EXPECT_NEAR(sum2 / n, 1.0 / 3.0, 0.01);
}

TEST(Tracker, NucleonThresholdOfTracking) {
  init_tables();
  for (float e : {1.050f, 1.150f}) {
    float stpt[4][3] = {{0, 0, 0}}, ei[4] = {e},
          pi[4][3] = {{0, 0, std::sqrt(e * e - 0.939f * 0.939f)}};
    float ui[4] = {0.939f}, chi[4] = {1.0f}, eo[4], po[4][3], uo[4], cho[4], start[3], decp[3];
    int ni = 1;
    const auto n0 = rlu_count();
    capture_stdout(
        [&] { partnuc(16.0f, stpt, ei, pi, ui, chi, ni, eo, po, uo, cho, start, decp, 2, 1, 4); });
    if (e < 1.1f) {
      EXPECT_EQ(rlu_count(), n0);
      EXPECT_EQ(eo[0], ei[0]);
      EXPECT_EQ(po[0][2], pi[0][2]);
      EXPECT_EQ(decp[2], 0.0f);
    } else {
      EXPECT_GT(rlu_count(), n0);
    }
  }
}

// A nucleon that made a pion goes on only while it keeps 1100 MeV: a
// 1500 MeV proton from the centre makes an N Delta pair in its first step
// (scripted), and the faster nucleon continues below or above 1100 MeV by
// the Delta's mass and direction.  The product is dropped (room for one
// entry), so every later draw belongs to the nucleon; the zeros after the
// collision let it step out without interacting.
TEST(Tracker, NucleonStopsAfterACollisionBelow1100MeV) {
  init_tables();
  // Fermi sea (proton, p = 0, direction), path and channel, then the
  // N Delta final state: Delta mass, its weight test, isotropy choice and
  // cosine, azimuth, the decay's cosine pair, sign and azimuth, charges.
  auto script = [](float mass, float cosine, float r1, float r2) {
    std::vector<float> v = {0.0f, 0.0f, 0.5f, 0.5f, 0.999f, 0.5f, mass, 0.0f, 0.0f,
                            cosine, 0.3f, r1, r2, 0.2f, 0.3f, 0.1f, 0.1f};
    v.resize(v.size() + 600, 0.0f);
    return v;
  };
  constexpr std::uint64_t kCollision = 17; // draws up to the end of the collision
  struct Case {
    float mass, cosine, r1, r2;
    bool below;
  };
  // The same Delta mass; across the beam with its nucleon thrown backward
  // (both nucleons below 1100 MeV), or forward with its nucleon sideways.
  for (const Case& c : {Case{0.5f, 0.5f, 0.5f, 0.0f, true}, Case{0.5f, 1.0f, 0.0f, 0.5f, false}}) {
    const float e = 1.5f;
    float stpt[1][3] = {{0, 0, 0}}, ei[1] = {e}, pi[1][3] = {{0, 0, std::sqrt(e * e - 0.939f * 0.939f)}};
    float ui[1] = {0.939f}, chi[1] = {1.0f}, eo[1], po[1][3], uo[1], cho[1], start[3], decp[3];
    int ni = 1;
    RluScript guard(script(c.mass, c.cosine, c.r1, c.r2));
    int stop = 0;
    const std::string out = capture_stdout(
        [&] { partnuc(16.0f, stpt, ei, pi, ui, chi, ni, eo, po, uo, cho, start, decp, 2, 1, 1); },
        &stop);
    ASSERT_EQ(stop, -1) << out;
    ASSERT_NE(out.find("no room for further products"), std::string::npos) << "no collision";
    const float rout = std::sqrt(decp[0] * decp[0] + decp[1] * decp[1] + decp[2] * decp[2]);
    if (c.below) {
      ASSERT_LT(eo[0], 1.1f);
      EXPECT_EQ(rlu_count(), kCollision);
      EXPECT_NEAR(rout, 0.2f, 1e-5f); // stopped where it collided
    } else {
      ASSERT_GT(eo[0], 1.1f);
      EXPECT_GT(rlu_count(), kCollision + 4 * 25);
      EXPECT_GT(rout, 6.0f); // stepped out of the nucleus
    }
  }
}

// A neutral pion's charge exchange gives the charge of its nucleon.
TEST(Tracker, PionChargeExchangeConservesCharge) {
  init_tables();
  rluxgo(3, 23, 0, 0);
  int exchanges = 0;
  for (int t = 0; t < kPions; ++t) {
    nucint.amass = 139.6f;
    nucint.charge = 0.0f;
    nucint.p[0] = nucint.p[1] = 0.0f;
    nucint.p[2] = 250.0f;
    nucint.e = std::sqrt(139.6f * 139.6f + 250.0f * 250.0f);
    nucint.dir[0] = nucint.dir[1] = 0.0f;
    nucint.dir[2] = 1.0f;
    nucfermi(0.5f);
    nuccms.rho10 = 50.0f; // every step interacts
    int ides = 10;
    capture_stdout([&] { nucpion(ides); });
    if (partnucint.inttype == 4) {
      ++exchanges;
      ASSERT_EQ(nucint.charge, nuccms.iprot == 1 ? 1.0f : -1.0f);
    }
  }
  EXPECT_GT(exchanges, kPions / 200);
}

// Per kaon: strangeness kept (K+ leaves as K+, K-short or K-long, K- as
// K-, K-short or K-long), and per step four draws of the Fermi sea and
// three channel draws.
TEST(KaonTransport, ConservationAndDrawCountsPerKaon) {
  rluxgo(3, 29, 0, 0);
  const std::set<int> plus = {321, 310, 130}, minus = {-321, 310, 130};
  for (int kin : {321, -321}) {
    for (int ev = 0; ev < 3000; ++ev) {
      const float x[3] = {0.3f, -0.2f, 0.0f}, pin[3] = {100.0f, 0.0f, 600.0f};
      float pout[3];
      int ko = 0;
      const auto n0 = rlu_count();
      eftrcka(pin, kin, pout, ko, x);
      const long draws = static_cast<long>(rlu_count() - n0);
      ASSERT_TRUE((kin > 0 ? plus : minus).count(ko)) << ko;
      // Before its first scattering no kaon of this momentum meets a closed
      // final state, so a kaon that never scattered drew 7 per step.
      if (nuckstat.nscat == 0) {
        ASSERT_EQ(ko, kin);
        ASSERT_EQ(draws % 7, 0) << draws;
      } else {
        ASSERT_GE(draws, 9L * nuckstat.nscat);
      }
    }
  }
}

// The fraction of K+ from the centre that scatter at least once, against
// the rate the tracker's density and its cross sections give: at each step
// inside, the Fermi-averaged chance that one of the three channel paths is
// within the step and its final state is open.
TEST(KaonTransport, InteractionFractionAgainstMeanFreePath) {
  init_tables();
  const float mk = 0.493677f;
  for (float pk : {200.0f, 500.0f, 800.0f}) {
    rluxgo(3, 31337, 0, 0);
    const float ek = 1000.0f * std::sqrt(mk * mk + pk * pk * 1e-6f);
    const double th[3] = {0.493646 + 0.9382798, 0.493646 + 0.9395731, 0.497671 + 0.9382798};
    double survive = 1.0;
    float z = 0.0f;
    for (;;) {
      z = z + 0.2f;
      if (z > 6.0f) break;
      int lo, hi;
      float frac;
      nuchis(z, 0.2f, 30, lo, hi, frac);
      const double rho10 = 0.1 * (nucdis.dens[hi - 1] * frac + nucdis.dens[lo - 1] * (1 - frac));
      const double pf = 270.0 * std::pow(10.0 * rho10 / nucdis.fnorm, 0.3333);
      double psum = 0.0;
      const int nmc = kFermiSamples;
      for (int m = 0; m < nmc; ++m) {
        const double p = std::cbrt(rlu()) * pf, c = 2.0 * rlu() - 1.0, ph = 6.2831853 * rlu();
        const double sn = std::sqrt(1 - c * c);
        const double pn[3] = {p * sn * std::cos(ph), p * sn * std::sin(ph), p * c};
        const double e = 931.0 + ek, ptot[3] = {pn[0], pn[1], pn[2] + pk};
        const double pp2 = ptot[0] * ptot[0] + ptot[1] * ptot[1] + ptot[2] * ptot[2];
        const double s = (e * e - pp2) * 1e-6;
        const float beta[3] = {float(ptot[0] / e), float(ptot[1] / e), float(ptot[2] / e)};
        float kp[3] = {0.0f, 0.0f, pk / 1000.0f}, ke = ek / 1000.0f;
        lloren(kp, ke, kp, ke, beta);
        const float pcm = std::sqrt(kp[0] * kp[0] + kp[1] * kp[1] + kp[2] * kp[2]);
        float a0[8][2], a1[8][2], col[3][8][2];
        nucknknp0(float(std::sqrt(s)), a0);
        nucknknp1(float(std::sqrt(s)), a1);
        double lam[3], big = 0.0;
        for (int k = 0; k < 8; ++k)
          for (int q = 0; q < 2; ++q) {
            col[0][k][q] = a1[k][q];
            col[1][k][q] = 0.5f * (a1[k][q] + a0[k][q]);
            col[2][k][q] = 0.5f * (a1[k][q] - a0[k][q]);
          }
        for (int i = 0; i < 3; ++i) {
          float sg;
          nuckcrs(pcm, col[i], sg);
          big += lam[i] = sg * rho10;
        }
        if (big <= 0.0) continue;
        const double pin = 1.0 - std::exp(-0.2 * big);
        for (int i = 0; i < 3; ++i)
          if (s > th[i] * th[i]) psum += lam[i] / big * pin;
      }
      survive *= 1.0 - psum / nmc;
    }
    const double expect = 1.0 - survive;
    int hit = 0;
    const int n = kKaons / 3;
    const float x[3] = {0, 0, 0}, pin[3] = {0.0f, 0.0f, pk};
    for (int ev = 0; ev < n; ++ev) {
      float pout[3];
      int ko;
      eftrcka(pin, 321, pout, ko, x);
      hit += nuckstat.nscat > 0;
    }
    const double f = double(hit) / n, sd = std::sqrt(expect * (1 - expect) / n);
    EXPECT_NEAR(f, expect, 4.5 * sd + 0.006) << "p = " << pk << " expected " << expect;
  }
}

} // namespace
