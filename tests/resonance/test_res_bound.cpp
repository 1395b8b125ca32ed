// Rejection bounds of the resonance samplers: the bound a call uses against
// the largest value of what its trials compare with, over the sampled
// (W, q^2) domain; the scan's bound kept exactly where it holds; and the W
// and q^2 distributions of charged-current p pi+ events at 200 GeV, where
// the first local maximum of the scan lies far below the peak at small
// |q^2|, against the cross section integrated in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/base/random.h"
#include "resonance/resonance.h"
#include "tests/support/res_q2.h"
#include "tests/support/support.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int kEvents = 1200;
constexpr long kProbe = 40000;
#else
constexpr int kEvents = 2000;
constexpr long kProbe = 400000;
#endif

// Channels 1..n and 11..10+n of the family.
int family_channels(int ifam) { return ifam == kRsFamPion ? 7 : 3; }

float lepton_mass(int ifam, int imode, int inlep) {
  const int f = imode > 10 ? imode - 10 : imode;
  return (ifam == kRsFamPion ? f <= 3 : f == 1) ? rslepmass(inlep) : 0.0f;
}

// Largest value of the trials' function on points drawn as a sampler draws
// them (W uniform, q^2 uniform over the range at W) and on as many with the
// distance from the forward end of the q^2 range log-uniform from 1e-8
// GeV^2, where the peak lies at high energy.
float probe_max(int ifam, int imode, int inlep, float e, long n) {
  const double wmin = rsdtwmn(ifam), m = lepton_mass(ifam, imode, inlep);
  std::mt19937_64 gen(12345);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  float big = 0.0f;
  for (long i = 0; i < n; ++i) {
    const double w = wmin + (2.0 - wmin) * u(gen);
    double lo, hi;
    if (!res_q2_limits(e, m, w, lo, hi)) continue;
    const double len = hi - lo;
    const double d = i % 2 ? len * u(gen) : 1e-8 * std::pow(len / 1e-8, u(gen));
    const float v = rsdtfun(ifam, imode, inlep, e, float(hi - d), float(w));
    if (v > big) big = v;
  }
  return big;
}

std::uint32_t bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

struct RaiseCase {
  const char* name;
  int ifam, imode, inlep;
  float e;
};

// Where the scan's bound lies below the function: far above 60 GeV, and
// just above the energy at which the scan's q^2 range opens (a sliver of
// it is scanned).  The bound is 1.2 times the largest value found, which no
// probe point exceeds by 1 %, and no probe point lies above the bound.
TEST(ResBound, RaisedWhereTheScanLiesBelowTheFunction) {
  const RaiseCase cases[] = {
      {"pion CC p pi+ 200 GeV", kRsFamPion, 1, 14, 200.0f},
      {"pion CC n pi+ anti-nu_e 1000 GeV", kRsFamPion, 13, -12, 1000.0f},
      {"pion NC p pi0 100 GeV", kRsFamPion, 4, 14, 100.0f},
      {"pion CC p pi+ nu_mu 90 GeV (lepton-mass current)", kRsFamPion, 1, 14, 90.0f},
      {"pion NC at the opening", kRsFamPion, 4, 14, 0.3376f},
      {"pion CC nu_e at the opening", kRsFamPion, 3, 12, 0.3384f},
      {"eta CC 200 GeV", kRsFamEta, 1, 14, 200.0f},
      {"kaon NC 1000 GeV", kRsFamKaon, 2, 14, 1000.0f},
      {"kaon CC anti-nu_e at the opening", kRsFamKaon, 11, -12, 1.0700f},
      {"photon NC 200 GeV", kRsFamPhoton, 2, 14, 200.0f},
      {"photon NC at the opening", kRsFamPhoton, 12, -14, 0.3376f},
  };
  for (const RaiseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t n0 = rlu_count();
    const float scan = rsdtscn(c.ifam, c.imode, c.inlep, c.e);
    const float bound = rsdtbnd(c.ifam, c.imode, c.inlep, c.e);
    const float top = rsdtmax(c.ifam, c.imode, c.inlep, c.e);
    EXPECT_EQ(rlu_count(), n0) << "the bound draws random numbers";
    const float probe = probe_max(c.ifam, c.imode, c.inlep, c.e, kProbe);
    EXPECT_LT(scan, probe) << "the scan's bound holds here: not a case of the mend";
    EXPECT_GE(1.01f * top, probe) << "the search of the maximum misses " << probe;
    // Above 20 GeV the bound comes from the energy cell: its estimate
    // covers the maximum at E.
    const float cel = rsdtcel(c.ifam, c.imode, c.inlep, c.e);
    if (c.e > 20.0f) {
      EXPECT_GE(cel, top) << "the cell's estimate lies below the maximum";
    }
    EXPECT_FLOAT_EQ(bound, 1.2f * (c.e > 20.0f ? cel : top));
    EXPECT_GE(bound, probe);
  }
}

// The per-event search a replaced cross section gets (the cells hold for
// the family's own): copies of the real ones.
void copy_dcrs(const int& a, const int& b, const int& c, const float& d, const float& e,
               const float& q2, const float& w, float& s, float& s0) {
  rsdcrs(a, b, c, d, e, q2, w, s, s0);
}
void copy_dcrse(const int& m, const float& e, const float& q2, const float& w, float& s,
                float& s0) {
  rsdcrse(m, e, q2, w, s, s0);
}
void copy_dcrsk(const int& m, const float& e, const float& q2, const float& w, float& s,
                float& s0) {
  rsdcrsk(m, e, q2, w, s, s0);
}
void copy_dcrsg(const int& m, const float& e, const float& q2, const float& w, float& s,
                float& s0) {
  rsdcrsg(m, e, q2, w, s, s0);
}

struct CellRange {
  const char* name;
  int ifam, imode, inlep;
  float e0, e1; // GeV
  int n;        // energies from e0 to e1
  bool edge;    // the range holds both sides of the decision
};

// Above 20 GeV the bound is decided per energy cell, once per run: on
// dense energies where the scan's bound first falls below the function
// (and, for muons, where the scattered forward values are largest, near
// 97 GeV), the cell's estimate covers the largest trial value at each
// energy, and the bound keeps or raises the scan's as the search at that
// energy does (bit for bit where both keep).
TEST(ResBound, CellsDecideAsTheSearchAtEachEnergy) {
  const CellRange ranges[] = {
      {"pion CC p pi+ nu_mu (lepton-mass current)", kRsFamPion, 1, 14, 60.0f, 100.0f, 101, true},
      {"pion CC n pi+ anti-nu_mu (lepton-mass current)", kRsFamPion, 13, -14, 94.0f, 100.0f, 16,
       false},
      {"pion NC p pi0", kRsFamPion, 4, 14, 60.0f, 80.0f, 41, true},
      {"pion CC p pi+ nu_mu (massless current)", kRsFamPion, 1, 14, 100.5f, 130.0f, 21, false},
      {"eta CC", kRsFamEta, 1, 14, 120.0f, 150.0f, 41, true},
      {"kaon NC", kRsFamKaon, 2, 14, 560.0f, 620.0f, 31, true},
      {"photon NC", kRsFamPhoton, 2, 14, 60.0f, 80.0f, 41, true},
  };
  for (const CellRange& r : ranges) {
    SCOPED_TRACE(r.name);
    int kept = 0, raised = 0, extra = 0;
    for (int i = 0; i < r.n; ++i) {
      const float e = r.e0 + (r.e1 - r.e0) * float(i) / float(r.n - 1);
      SCOPED_TRACE(testing::Message() << "E " << e);
      const float scan = rsdtscn(r.ifam, r.imode, r.inlep, e);
      const float top = rsdtmax(r.ifam, r.imode, r.inlep, e);
      const float cel = rsdtcel(r.ifam, r.imode, r.inlep, e);
      const float bound = rsdtbnd(r.ifam, r.imode, r.inlep, e);
      rsseam.dcrs = copy_dcrs;
      rsseam.dcrse = copy_dcrse;
      rsseam.dcrsk = copy_dcrsk;
      rsseam.dcrsg = copy_dcrsg;
      const float exact = rsdtbnd(r.ifam, r.imode, r.inlep, e);
      EXPECT_EQ(rsdtcel(r.ifam, r.imode, r.inlep, e), 0.0f) << "a cell for a replaced function";
      rsseam_reset();
      EXPECT_GE(cel, top) << "the cell's estimate lies below the maximum";
      const bool keep = bits(bound) == bits(scan), keepx = bits(exact) == bits(scan);
      if (keepx) {
        ++kept;
        extra += keep ? 0 : 1;
      } else {
        ++raised;
        EXPECT_FALSE(keep) << "the scan's bound kept below the maximum " << top;
        EXPECT_GE(bound, 1.2f * top);
      }
    }
    EXPECT_LE(extra, 1) << "raised where the search at E keeps the scan's bound";
    if (r.edge) {
      EXPECT_GT(kept, 0);
      EXPECT_GT(raised, 0);
    }
  }
}

// The cells are kept per channel and flavour: the antineutrino channels
// of the electron and muon flavours, run one after the other in one
// process, each get the estimates of their own cell, 1.02 times the larger
// of the searches at the cell's two ends (their values differ by a few
// tenths of a percent).  The cells from 20 to 100 GeV are geometric, ten
// of them.
float cell_edge(int i) { return i == 10 ? 100.0f : float(20.0 * std::pow(5.0, i / 10.0)); }
TEST(ResBound, CellsKeptPerChannelAndFlavour) {
  struct Pair {
    int imode, first, second; // channel, the flavour that fills its cell first, the other
    int cell;                 // 20 .. 100 GeV: cell i holds (edge i, edge i + 1]
  };
  const Pair pairs[] = {{11, -12, -14, 2}, {11, -14, -12, 9}, {13, -12, -14, 9},
                        {13, -14, -12, 2}, {1, 14, 12, 4},    {2, 12, 14, 7}};
  for (const Pair& p : pairs) {
    const float elo = std::nextafter(cell_edge(p.cell), 200.0f), ehi = cell_edge(p.cell + 1);
    const float e = 0.5f * (elo + ehi);
    float cel[2] = {};
    for (int k = 0; k < 2; ++k) {
      const int inlep = k == 0 ? p.first : p.second;
      SCOPED_TRACE(testing::Message() << "mode " << p.imode << " lepton " << inlep << " E " << e);
      const float bound = rsdtbnd(kRsFamPion, p.imode, inlep, e);
      cel[k] = rsdtcel(kRsFamPion, p.imode, inlep, e);
      const float ends = std::fmax(rsdtmax(kRsFamPion, p.imode, inlep, elo),
                                   rsdtmax(kRsFamPion, p.imode, inlep, ehi));
      EXPECT_EQ(bits(cel[k]), bits(1.02f * ends)) << "the cell's estimate " << cel[k];
      const float scan = rsdtscn(kRsFamPion, p.imode, inlep, e);
      EXPECT_TRUE(bits(bound) == bits(scan) || bits(bound) == bits(1.2f * cel[k])) << bound;
    }
    EXPECT_NE(bits(cel[0]), bits(cel[1])) << "one estimate for both flavours";
  }
}

// Below 20 GeV the search runs only just above the opening of the scan's
// q^2 range, and there it is the model's own: the lepton-mass current is
// single precision, and with an electron its forward values scatter with
// the rounding of the lepton angle (see docs/sampler-bounds.md).  At these
// energies one part of the search each decides the bound's last bits: the
// points closing in on the backward end of the q^2 range (rows), the
// quasi-random points of the forward zone, the line along the forward end,
// the float-by-float walk along it (the scan's bound lies within 3e-4
// above the largest value it finds, and is raised); the bounds are those
// the search has always given.
TEST(ResBound, SearchAtTheOpeningsAsBefore) {
  struct Pinned {
    const char* part;
    int ifam, imode, inlep;
    std::uint32_t e, bound; // bit patterns
  };
  const Pinned pins[] = {
      {"backward rows, pion", kRsFamPion, 1, 12, 0x3ead119du, 0x410f89c8u},
      {"backward rows, photon", kRsFamPhoton, 1, 12, 0x3ead12ecu, 0x3bd85333u},
      {"backward rows, kaon", kRsFamKaon, 1, 12, 0x3f88b96fu, 0x3dbc4dc6u},
      {"forward zone", kRsFamPion, 13, -12, 0x3ead197au, 0x3f00d28eu},
      {"forward zone", kRsFamPion, 11, -12, 0x3ead1eb8u, 0x402f4073u},
      {"forward line", kRsFamPion, 11, -12, 0x3ead12ecu, 0x402ee3c2u},
      {"float walk", kRsFamPion, 11, -12, 0x3ead5670u, 0x40310605u},
  };
  for (const Pinned& p : pins) {
    float e;
    std::memcpy(&e, &p.e, sizeof e);
    SCOPED_TRACE(testing::Message() << p.part << ": family " << p.ifam << " mode " << p.imode
                                    << " lepton " << p.inlep << " E " << e);
    EXPECT_EQ(bits(rsdtbnd(p.ifam, p.imode, p.inlep, e)), p.bound);
  }
}

// Where the scan's bound holds it is used bit for bit.  Below 20 GeV the
// sampler relies on it without a search: there it lies at least twice
// above the largest value, for every channel and flavour, and so it does
// just past the energies searched above the opening of the scan's range.
TEST(ResBound, ScanBoundKeptWhereItHolds) {
  const float energies[] = {0.6f, 1.0f, 3.0f, 10.0f, 20.0f};
  for (int ifam : {kRsFamPion, kRsFamEta, kRsFamKaon, kRsFamPhoton}) {
    const int nchan = family_channels(ifam);
    for (int lep : {12, 14}) {
      for (int c = 0; c < 2 * nchan; ++c) {
        const int imode = c < nchan ? c + 1 : c - nchan + 11;
        const int inlep = imode > 10 ? -lep : lep;
        // Past the searched window above the opening of the scan's range
        // (W 1.232, 1.535, 1.7; 10 MeV, 120 MeV for the kaon).
        const float wr = ifam == kRsFamEta ? 1.535f : ifam == kRsFamKaon ? 1.7f : 1.232f;
        const float m = lepton_mass(ifam, imode, inlep);
        const float past = ((wr + m) * (wr + m) - 0.8836f) / 1.88f +
                           (ifam == kRsFamKaon ? 0.12f : 0.01f) + 0.0005f;
        std::vector<float> es(std::begin(energies), std::end(energies));
        es.push_back(past);
        for (float e : es) {
          SCOPED_TRACE(testing::Message() << "family " << ifam << " mode " << imode << " lepton "
                                          << inlep << " E " << e);
          const float scan = rsdtscn(ifam, imode, inlep, e);
          if (!(scan > 0.0f)) continue; // W range closed
          EXPECT_LE(rsdtmax(ifam, imode, inlep, e), 0.5f * scan);
          EXPECT_EQ(bits(rsdtbnd(ifam, imode, inlep, e)), bits(scan));
        }
      }
    }
  }
  // Above 20 GeV the domain is searched, and the scan's bound stays where
  // it holds: 60 GeV (0.6 to 0.84 of it), the kaon family at 500 GeV.
  for (const RaiseCase& c : {RaiseCase{"pion CC 60", kRsFamPion, 1, 14, 60.0f},
                             RaiseCase{"pion NC 60", kRsFamPion, 14, -14, 60.0f},
                             RaiseCase{"photon NC 60", kRsFamPhoton, 2, 14, 60.0f},
                             RaiseCase{"kaon CC 500", kRsFamKaon, 1, 14, 500.0f}}) {
    SCOPED_TRACE(c.name);
    const float scan = rsdtscn(c.ifam, c.imode, c.inlep, c.e);
    EXPECT_LT(rsdtmax(c.ifam, c.imode, c.inlep, c.e), scan);
    EXPECT_EQ(bits(rsdtbnd(c.ifam, c.imode, c.inlep, c.e)), bits(scan));
  }
}

// Above 20 GeV the q^2 range at W and the trials' lepton-angle test are
// computed in double precision.  The forward end of the range is then the
// physical one to float rounding (in single precision its cancellation
// left errors of a quarter of |q2f| at 96 GeV and more than all of it at
// 500 GeV), every trial inside it reaches the cross section (the float
// test rejected trials up to about 0.06 GeV^2 inside at 500 GeV, 1 % of
// the events), and trials beyond it do not.
// The physical q^2 range at W (the sampler's nucleon mass 0.94f), its
// forward end without the cancellation El - pl = m^2 / (El + pl); false
// when closed.
bool exact_q2_range(double e, double m, double w, long double& lo, long double& hi) {
  const long double mn = 0.94f, s = 2 * mn * e + mn * mn, rs = std::sqrt(s);
  const long double m2 = (long double)m * m, w2 = (long double)w * w;
  const long double lam = (s - (w + m) * (w + m)) * (s - (w - m) * (w - m));
  if (lam < 0) return false;
  const long double ek = (s - mn * mn) / (2 * rs), el = (s + m2 - w2) / (2 * rs);
  const long double pl = std::sqrt(lam) / (2 * rs);
  hi = m2 - 2 * ek * m2 / (el + pl);
  lo = m2 - 2 * ek * (el + pl);
  return true;
}

TEST(ResBound, ForwardEndOfTheRangeAboveTwentyGeV) {
  struct Member {
    int ifam, imode, inlep;
  };
  const Member members[] = {{kRsFamPion, 1, 14},   {kRsFamPion, 13, -14},  {kRsFamPion, 11, -12},
                            {kRsFamPion, 4, 14},   {kRsFamEta, 1, -14},    {kRsFamKaon, 1, 12},
                            {kRsFamPhoton, 1, 14}, {kRsFamPhoton, 11, -12}};
  for (const Member& mb : members) {
    const double m = lepton_mass(mb.ifam, mb.imode, mb.inlep);
    const float wmin = rsdtwmn(mb.ifam);
    for (float e : {20.5f, 96.035f, 500.0f, 1000.0f}) {
      SCOPED_TRACE(testing::Message() << "family " << mb.ifam << " mode " << mb.imode << " lepton "
                                      << mb.inlep << " E " << e);
      int bad_end = 0, lost = 0, beyond = 0;
      for (int i = 0; i < 50; ++i) {
        const float w = wmin + (2.0f - wmin) * (float(i) + 0.5f) / 50.0f;
        long double lo, hi;
        ASSERT_TRUE(exact_q2_range(e, m, w, lo, hi));
        float q2f, q2b;
        ASSERT_TRUE(rsdtq2r(mb.ifam, mb.imode, mb.inlep, e, w, q2f, q2b));
        // The model's constants 0.94, 1.88 and 0.8836 (floats) agree to
        // 1.2e-9, which defines the forward end m^2 (El* + p* - 2 E*) /
        // (El* + p*) to about 2 m^2 1.2e-9 = 3e-11 GeV^2 (the float range
        // was off by up to 2e-5 GeV^2 at 96 GeV and 5e-5 at 500).
        if (!(std::fabs(q2f - hi) <= 1e-6 * std::fabs(hi) + 5e-11) ||
            !(std::fabs(q2b - lo) <= 1e-6 * std::fabs(lo)))
          ++bad_end;
        for (long double d = 1e-7; d < 1.0; d *= 1.5)
          if (!(rsdtfun(mb.ifam, mb.imode, mb.inlep, e, float(hi - d), w) > 0.0f)) ++lost;
        // 5 % of |q2f| beyond it (with an electron that lies below what
        // the double-precision test resolves at these energies).
        if (m > 0.01 && !(rsdtfun(mb.ifam, mb.imode, mb.inlep, e, float(0.95L * hi), w) == 0.0f))
          ++beyond;
      }
      EXPECT_EQ(bad_end, 0) << "ends of the q^2 range off the physical ones";
      EXPECT_EQ(lost, 0) << "trials inside the forward end rejected";
      EXPECT_EQ(beyond, 0) << "trials beyond the forward end taken";
    }
  }
}

// The trials' function is the cross section (summed over the lepton
// helicities) times the q^2-length weight inside the domain, 0 outside it.
TEST(ResBound, TrialFunctionIsTheWeightedCrossSection) {
  const float e = 5.0f, m = rslepmass(14);
  const int imode = 1, inlep = 14, iorg = 0;
  double lo0, hi0, lo, hi;
  ASSERT_TRUE(res_q2_limits(e, m, 1.08, lo0, hi0));
  const float w = 1.3f;
  ASSERT_TRUE(res_q2_limits(e, m, w, lo, hi));
  const float q2 = float(0.5 * (lo + hi));
  float a, a0, b, b0;
  const int lp = 1, lm = -1;
  rsdcrs(imode, iorg, lp, m, e, q2, w, a, a0);
  rsdcrs(imode, iorg, lm, m, e, q2, w, b, b0);
  EXPECT_NEAR(rsdtfun(kRsFamPion, imode, inlep, e, q2, w), (a + b) * (hi - lo) / (hi0 - lo0),
              1e-4 * (a + b));
  EXPECT_EQ(rsdtfun(kRsFamPion, imode, inlep, e, float(lo - 0.01), w), 0.0f);
  EXPECT_EQ(rsdtfun(kRsFamPion, imode, inlep, e, q2, std::nextafter(2.0f, 3.0f)), 0.0f);
  EXPECT_EQ(rsdtfun(kRsFamPion, imode, inlep, e, q2, 1.07f), 0.0f);
  EXPECT_EQ(rsdtbnd(9, imode, inlep, e), 0.0f);
}

// The sampler and its bound's search read one trial function: the first
// trial is taken exactly where its y reaches rsdtfun at its (q^2, W) (draws
// scripted), at points spread over the drawn range up to its ends, with y
// just below and just above the value.
TEST(ResBound, SamplerTakesItsFirstTrialWhereTheTrialValueReachesY) {
  struct Member {
    int ifam, imode;
    float e;
    int after; // draws after the trial loop, first angle attempt taken
  };
  const Member members[] = {{kRsFamPion, 1, 3.0f, 5},
                            {kRsFamPion, 13, 0.36f, 5},
                            {kRsFamEta, 1, 3.0f, 3},
                            {kRsFamKaon, 2, 3.0f, 3},
                            {kRsFamPhoton, 1, 1.0f, 5}};
  const float us[] = {0.0f, 1e-7f, 0.003f, 0.17f, 0.5f, 0.93f, 0.9999999f};
  int taken = 0;
  for (const Member& m : members) {
    const int inlep = m.imode > 10 ? -12 : 12;
    const float bound = rsdtbnd(m.ifam, m.imode, inlep, m.e);
    ASSERT_GT(bound, 0.0f);
    const float wmin = rsdtwmn(m.ifam);
    for (float uw : us) {
      for (float uq : us) {
        const float w = wmin + uw * (2.0f - wmin);
        float q2f, q2b;
        if (!rsdtq2r(m.ifam, m.imode, inlep, m.e, w, q2f, q2b)) continue;
        const float q2 = q2f + uq * (q2b - q2f);
        const float v = rsdtfun(m.ifam, m.imode, inlep, m.e, q2, w);
        for (float f : {0.999999f, 1.000001f}) {
          const float uy = std::fmin(0.9999999f, std::fmax(1e-9f, f * v / bound));
          const bool take = uy * bound <= v;
          // A taken trial goes on with the numbers of an accepted point
          // (first angle attempt taken); a rejected one with a trial that
          // is taken, and so on.
          float seq[3 + 8 * 4] = {uy, uw, uq};
          for (int r = 0; r < 4; ++r) {
            const float more[8] = {1e-12f, 0.165f, 0.3f, 1e-6f, 0.4f, 0.6f, 1e-9f, 0.2f};
            std::copy(more, more + 8, seq + 3 + 8 * r);
          }
          rlu_script(seq, std::size(seq));
          float l[3], me[3], b[3];
          int ierr = 0;
          switch (m.ifam) {
          case kRsFamPion:
            rsdt33(m.imode, inlep, m.e, l, me, b);
            break;
          case kRsFamEta:
            rsdt33e(m.imode, inlep, m.e, l, me, b, ierr);
            break;
          case kRsFamKaon:
            rsdt33k(m.imode, inlep, m.e, l, me, b, ierr);
            break;
          default:
            rsdt33g(m.imode, inlep, m.e, l, me, b);
            break;
          }
          const std::uint64_t used = rlu_count();
          rlu_script(nullptr, 0);
          SCOPED_TRACE(testing::Message() << "family " << m.ifam << " mode " << m.imode << " W "
                                          << w << " q2 " << q2 << " value " << v << " y "
                                          << uy * bound);
          ASSERT_EQ(ierr, 0);
          EXPECT_EQ(used == std::uint64_t(3 + m.after), take) << used << " draws";
          taken += take ? 1 : 0;
        }
      }
    }
  }
  EXPECT_GT(taken, 20);
}

// Charged-current p pi+ events at 200 GeV (nucleon rest frame) against the
// cross section integrated in the test: mean W and -q^2, and the W and
// -q^2 spectra.  With the scan's bound (a tenth of the peak at small |q^2|)
// the peak was capped: <-q^2> 2.27 GeV^2 and <W> 1.468 GeV instead of 1.66
// and 1.392.
TEST(ResBound, PionAt200GeVFollowsTheCrossSection) {
  rlu_seed(4711);
  const int imode = 1, inlep = 14, iorg = 1; // massless current above 100 GeV (muon)
  const float e = 200.0f, m = rslepmass(inlep);
  // Expected spectra: midpoint grid in W and in ln(d + 1e-7), d the
  // distance from the forward end of the q^2 range.
  const int nw = 92, nd = 300;
  const double qedges[] = {0.0, 0.1, 0.2, 0.35, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 5.0, 8.0, 1e9};
  const int nq = int(std::size(qedges)) - 1;
  const int nwb = 23;
  std::vector<double> hw(nwb, 0.0), hq(nq, 0.0), vw(nwb, 0.0), vq(nq, 0.0);
  double s1 = 0, sw = 0, sq = 0;
  for (int i = 0; i < nw; ++i) {
    const double w = 1.08 + 0.92 * (i + 0.5) / nw;
    double lo, hi;
    if (!res_q2_limits(e, m, w, lo, hi)) continue;
    const double t0 = std::log(1e-7), t1 = std::log(hi - lo + 1e-7);
    for (int j = 0; j < nd; ++j) {
      const double da = std::exp(t0 + (t1 - t0) * j / nd) - 1e-7;
      const double db = std::exp(t0 + (t1 - t0) * (j + 1) / nd) - 1e-7;
      const double q2 = hi - 0.5 * (da + db);
      float a, a0, b, b0;
      const int lp = 1, lm = -1;
      const float qf = float(q2), wf = float(w);
      rsdcrs(imode, iorg, lp, m, e, qf, wf, a, a0);
      rsdcrs(imode, iorg, lm, m, e, qf, wf, b, b0);
      const double v = std::max(0.0, double(a) + b) * (db - da);
      s1 += v;
      sw += v * w;
      sq += v * -q2;
      hw[i * nwb / nw] += v;
      int k = 0;
      while (k + 1 < nq && -q2 >= qedges[k + 1]) ++k;
      hq[k] += v;
    }
  }
  const double xw = sw / s1, xq = sq / s1;
  std::vector<double> nwh(nwb, 0.0), nqh(nq, 0.0);
  double mw = 0, mq = 0, mw2 = 0, mq2 = 0;
  for (int ev = 0; ev < kEvents; ++ev) {
    float l[3], p[3], b[3];
    rsdt33(imode, inlep, e, l, p, b);
    const double el = std::sqrt(double(l[0]) * l[0] + double(l[1]) * l[1] + double(l[2]) * l[2] +
                                double(m) * m);
    const double q = -(double(m) * m - 2.0 * e * (el - l[2]));
    double ex = 0, px[3];
    for (int j = 0; j < 3; ++j) px[j] = double(p[j]) + b[j];
    ex = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2] + 0.0196) +
         std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2] + 0.8836);
    const double w = std::sqrt(ex * ex - px[0] * px[0] - px[1] * px[1] - px[2] * px[2]);
    mw += w;
    mw2 += w * w;
    mq += q;
    mq2 += q * q;
    nwh[std::clamp(int((w - 1.08) / 0.92 * nwb), 0, nwb - 1)] += 1;
    int k = 0;
    while (k + 1 < nq && q >= qedges[k + 1]) ++k;
    nqh[k] += 1;
  }
  const double n = kEvents;
  mw /= n;
  mq /= n;
  const double sdw = std::sqrt((mw2 / n - mw * mw) / n), sdq = std::sqrt((mq2 / n - mq * mq) / n);
  EXPECT_NEAR(mw, xw, 4 * sdw) << "<W> " << mw << " expected " << xw;
  EXPECT_NEAR(mq, xq, 4 * sdq) << "<-q2> " << mq << " expected " << xq;
  int ndf;
  const double cw = chi2_counts_vs_shape(nwh, hw, vw, ndf);
  EXPECT_LT(cw, ndf + 5 * std::sqrt(2.0 * ndf)) << "W chi2 " << cw << " ndf " << ndf;
  const double cq = chi2_counts_vs_shape(nqh, hq, vq, ndf);
  EXPECT_LT(cq, ndf + 5 * std::sqrt(2.0 * ndf)) << "-q2 chi2 " << cq << " ndf " << ndf;
}

} // namespace
