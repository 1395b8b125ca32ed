// The pion cascade: draw order and count per branch with scripted random
// numbers, the secondary buffer and the bounded retries of hadron
// production, conservation over many pions, and the pi+ carbon cross
// sections as a pion beam measures them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/kinematics.h"
#include "core/dis/mpifs.h"
#include "core/base/nucpos.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/target.h"
#include "deps/cern/ranlux.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"
#include "tests/support/support.h"

namespace {

// Pions per case of the conservation runs; VESK_PION_CASE_N sets another
// count (the full 1e5 per case takes about 8 CPU minutes in all).
#ifdef __SANITIZE_ADDRESS__
constexpr int kDefaultPionsPerCase = 400;
constexpr int kBeamPions = 500;
#else
constexpr int kDefaultPionsPerCase = 2000;
constexpr int kBeamPions = 5000;
#endif
const int kPionsPerCase = [] {
  const char* e = std::getenv("VESK_PION_CASE_N");
  const int n = e ? std::atoi(e) : 0;
  return n > 0 ? n : kDefaultPionsPerCase;
}();

void set_nucleus(int z) {
  const int a = z == 6 ? 12 : (z == 8 ? 16 : (z == 18 ? 40 : 56));
  vesktarget = {a - z, z, 0, a};
  nesettarg();
  nework.numne = 5;
  neffpr = {1, 1, 1, 1};
}

// Draws of one segment start with a p-shell nucleon accepted at once and
// an accepted direction: six numbers.
const std::vector<float> kSegment = {0.5f, 0.5f, 1e-6f, 0.6f, 0.5f, 0.5f};

// Steps a pion from the origin along +x takes before it leaves.
int steps_to_leave(float x0) {
  const float dxxy = eftarget.rmax / 100.0f;
  float x = x0;
  int n = 0;
  for (;;) {
    x = x + dxxy;
    if (std::fabs(x) >= eftarget.rmax) return n;
    ++n;
  }
}

struct Result {
  int nabs, nzig, kfi;
  float pout[3];
};
Result trace(int kin, const float x[3], const float p[3]) {
  Result r{};
  eftrace(16, 8, kin, x, p, r.nabs, r.nzig, r.kfi, r.pout);
  return r;
}

TEST(PionCascade, UntouchedPionComesBackBitForBit) {
  set_nucleus(8);
  neffpr = {0, 0, 0, 0};
  for (float p : {200.0f, 500.0f, 500.1f, 1000.0f}) {
    const int n = steps_to_leave(0.0f);
    const int per_step = p > 500.0f ? 2 : 1; // nucleon charge, then decision
    std::vector<float> s = kSegment;
    s.insert(s.end(), static_cast<std::size_t>(n * per_step), 0.3f);
    RluScript g(s);
    const float x[3] = {0, 0, 0};
    const float pin[3] = {p * 0.6f, p * 0.8f, 0.0f};
    const float pdir[3] = {p, 0, 0};
    const Result r = trace(211, x, p == 200.0f ? pin : pdir);
    EXPECT_EQ(r.kfi, 211);
    EXPECT_EQ(r.nzig, 0);
    EXPECT_EQ(r.nabs, -1);
    EXPECT_EQ(std::memcmp(r.pout, p == 200.0f ? pin : pdir, sizeof r.pout), 0);
    if (p != 200.0f) {
      EXPECT_EQ(rlu_count(), kSegment.size() + std::size_t(n * per_step)) << p;
    }
  }
  // A pion at or beyond RMAX leaves after its first step without a draw;
  // one whose first step brings it inside is tested there.
  {
    RluScript g(kSegment);
    const float x[3] = {eftarget.rmax, 0, 0}, p[3] = {200, 0, 0};
    EXPECT_EQ(trace(-211, x, p).kfi, -211);
    EXPECT_EQ(rlu_count(), kSegment.size());
  }
  {
    std::vector<float> s = kSegment;
    s.push_back(0.3f);
    RluScript g(s);
    const float x[3] = {-eftarget.rmax - 0.01f, 0, 0}, p[3] = {200, 0, 0};
    const float xin[3] = {-eftarget.rmax - 0.01f, 0, 0};
    const float pin[3] = {200, 0, 0};
    EXPECT_THROW(trace(111, x, p), FortStop); // runs out after the first draw
    (void)xin, (void)pin;
  }
  // A hadron that is not a pion draws nothing.
  RluScript g({});
  const float x[3] = {0, 0, 0}, p[3] = {1, 2, 3};
  const Result r = trace(2212, x, p);
  EXPECT_EQ(r.kfi, 2212);
  EXPECT_EQ(r.nabs, -1);
  EXPECT_EQ(r.pout[2], 3.0f);
}

TEST(PionCascade, AbsorptionDrawsOnceAfterTheSegment) {
  set_nucleus(8);
  neffpr = {0, 1, 1, 1};
  const float dxxy = eftarget.rmax / 100.0f;
  const float tpi = std::sqrt(200.0f * 200.0f + 139.0f * 139.0f) - 139.0f;
  float pesc, pqe, pabs, pcoh;
  efpqeab(tpi, dxxy, dxxy, pesc, pqe, pabs, pcoh);
  ASSERT_GT(pabs, 0.0f);
  std::vector<float> s = kSegment;
  s.push_back(1.0f - 0.5f * pabs);
  RluScript g(s);
  const float x[3] = {0, 0, 0}, p[3] = {200, 0, 0};
  const int n0 = piinth.nsec;
  const Result r = trace(211, x, p);
  EXPECT_EQ(r.kfi, 100000);
  EXPECT_EQ(r.nabs, 0);
  EXPECT_EQ(r.pout[0], 0.0f);
  EXPECT_EQ(rlu_count(), 7u);
  EXPECT_EQ(piinth.nsec, n0);
}

// When the scaled probabilities exceed 1 every step interacts.
TEST(PionCascade, RescaledProbabilitiesAlwaysInteract) {
  set_nucleus(8);
  neffpr = {0, 1, 1e6f, 1};
  std::vector<float> s = kSegment;
  s.push_back(0.9999999f);
  RluScript g(s);
  const float x[3] = {0, 0, 0}, p[3] = {200, 0, 0};
  EXPECT_EQ(trace(111, x, p).kfi, 100000);
}

// One quasi-elastic step: one draw for the mode, three per nucleon trial,
// three per direction trial, one for the azimuth.
TEST(PionCascade, QuasiElasticDrawOrder) {
  set_nucleus(8);
  RluScript g({0.1f, 0.5f, 0.5f, 1e-6f, 0.5f, 0.3f, 1e-6f, 0.25f});
  const float p[3] = {0, 0, 300};
  int ipf = 0;
  float ps[3];
  efinels(211, p, ipf, ps, 3.0f);
  EXPECT_EQ(rlu_count(), 8u);
  EXPECT_EQ(eflag.eflag, 0);
  EXPECT_TRUE(ipf == 211 || ipf == 111);
  const float pa = std::sqrt(ps[0] * ps[0] + ps[1] * ps[1] + ps[2] * ps[2]);
  EXPECT_GT(pa, 50.0f);
  EXPECT_LT(pa, 600.0f);
}

// Deep inside with a slow pion every final state is blocked: no mode, the
// message, the pion unchanged, one draw.
TEST(PionCascade, FullyBlockedStepLeavesThePion) {
  set_nucleus(8);
  RluScript g({0.5f});
  const float p[3] = {30, 0, 0};
  int ipf = 0;
  float ps[3];
  const std::string out = capture_stdout([&] { efinels(-211, p, ipf, ps, 0.0f); });
  EXPECT_EQ(eflag.eflag, 1);
  EXPECT_EQ(ipf, -211);
  EXPECT_EQ(std::memcmp(ps, p, sizeof ps), 0);
  EXPECT_EQ(out.rfind(" ??? ERROR AT SETPF ??? HIT=", 0), 0u) << out;
  EXPECT_NE(out.find(" SUMMAP="), std::string::npos);
}

// Target without neutrons: pi+ scatters only elastically, pi- has modes 8
// and 10; the azimuth about the pion is uniform.
TEST(PionCascade, ModesByTargetAndUniformAzimuth) {
  set_nucleus(8);
  vesktarget.numbndn = 0;
  rlu_seed(4711);
  const float p[3] = {0, 0, 300};
  double c = 0, s = 0;
  int n_pim_cx = 0;
  const int n = 400;
  for (int i = 0; i < n; ++i) {
    int ipf;
    float ps[3];
    efinels(211, p, ipf, ps, 2.0f);
    EXPECT_EQ(ipf, 211);
    const float phi = std::atan2(ps[1], ps[0]);
    c += std::cos(phi), s += std::sin(phi);
    efinels(-211, p, ipf, ps, 2.0f);
    EXPECT_TRUE(ipf == -211 || ipf == 111);
    n_pim_cx += ipf == 111;
  }
  EXPECT_LT(std::fabs(c / n), 0.12);
  EXPECT_LT(std::fabs(s / n), 0.12);
  EXPECT_GT(n_pim_cx, 0);
  set_nucleus(8);
}

// ---- Forward scattering and hadron production ------------------------------------

TEST(PionHadronProduction, ThresholdAndFinalStates) {
  set_nucleus(8);
  piinth.nsec = 0;
  {
    RluScript g({});
    const float p[3] = {339, 0, 0}, x[3] = {0, 0, 0}, d[3] = {0, 0, 1};
    int ierr = 0;
    efhadpro(p, x, 1, 1, d, 1.0f, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(rlu_count(), 0u);
  }
  rlu_seed(99);
  struct {
    int q, n;
  } pairs[] = {{1, 1}, {-1, 0}, {0, 1}, {0, 0}, {1, 0}, {-1, 1}};
  for (const auto& c : pairs) {
    int two = 0;
    for (int i = 0; i < 300; ++i) {
      piinth.nsec = 0;
      piinth.iparsec = 7;
      const float p[3] = {0, 900, 900}, x[3] = {1, 2, 3}, d[3] = {0.6f, 0, 0.8f};
      int ierr = 1;
      efhadpro(p, x, c.q, c.n, d, 1.02f, ierr);
      ASSERT_EQ(ierr, 0);
      const int n = piinth.nsec;
      ASSERT_TRUE(n >= 2 && n <= 7);
      ASSERT_TRUE(piinth.ipsec[0] == 2212 || piinth.ipsec[0] == 2112);
      int q = 0;
      for (int k = 0; k < n; ++k) {
        q += necharge(piinth.ipsec[k]);
        EXPECT_EQ(piinth.iorgsec[k], 7);
        EXPECT_EQ(piinth.possec[k][2], 3.0f);
        if (k > 0) {
          EXPECT_TRUE(std::abs(piinth.ipsec[k]) == 211 || piinth.ipsec[k] == 111);
        }
      }
      EXPECT_EQ(q, c.q + c.n);
      if (n == 2) {
        ++two;
        EXPECT_NE(necharge(piinth.ipsec[1]), c.q);
      }
    }
    if ((c.q == 1 && c.n == 1) || (c.q == -1 && c.n == 0)) {
      EXPECT_EQ(two, 0);
    }
  }
  piinth.nsec = 0;
}

TEST(PionHadronProduction, FullBufferKeepsWhatItHolds) {
  set_nucleus(8);
  rlu_seed(5);
  const float p[3] = {1500, 0, 0}, x[3] = {0, 0, 0}, d[3] = {0, 0, 1};
  // 48 entries held: the first product that does not fit gives one line.
  for (int tries = 0; tries < 100; ++tries) {
    piinth = SecondaryBuffer{};
    for (int k = 0; k < 48; ++k) piinth.ipsec[k] = 12345;
    piinth.nsec = 48;
    int ierr = 1;
    const std::string out = capture_stdout([&] { efhadpro(p, x, 1, 0, d, 1.0f, ierr); });
    if (out.empty()) continue; // two products fitted
    EXPECT_EQ(out, "  ********** ERROR  MULTIPLICITY > 50 IN HAD-INT ******\n");
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(piinth.nsec, 50);
    EXPECT_EQ(piinth.ipsec[47], 12345);
    EXPECT_TRUE(piinth.ipsec[48] == 2212 || piinth.ipsec[48] == 2112);
    EXPECT_TRUE(std::abs(piinth.ipsec[49]) == 211 || piinth.ipsec[49] == 111);
    break;
  }
  // Full: nothing is overwritten.
  piinth.nsec = 50;
  piinth.ipsec[49] = 777;
  int ierr = 1;
  const std::string out = capture_stdout([&] { efhadpro(p, x, 1, 0, d, 1.0f, ierr); });
  EXPECT_EQ(out, "  ********** ERROR  MULTIPLICITY > 50 IN HAD-INT ******\n");
  EXPECT_EQ(piinth.nsec, 50);
  EXPECT_EQ(piinth.ipsec[49], 777);
  piinth.nsec = 0;
}

// The backward-nucleon retry is bounded: a stream that never accepts ends
// the attempt as a failure with the buffer untouched.  (At 50 GeV/c a test
// number of 0.9999999 passes only for |pl| below 0.08 MeV/c of a nucleon
// CM momentum of 4.8 GeV/c, which the fixed RM48 stream here never gives.)
TEST(PionHadronProduction, BackwardNucleonRetryIsBounded) {
  set_nucleus(8);
  rlu_seed(3);
  // Multiplicity 1 (taken as 2), then per try: phase-space acceptance,
  // backward-nucleon test (always failed).
  std::vector<float> s = {1e-7f};
  for (int i = 0; i < 30000; ++i) s.push_back(i % 2 ? 0.9999999f : 1e-7f);
  RluScript g(s);
  piinth.nsec = 3;
  const float p[3] = {50000, 0, 0}, x[3] = {0, 0, 0}, d[3] = {0, 0, 1};
  int ierr = 0;
  const std::string out = capture_stdout([&] { efhadpro(p, x, 0, 1, d, 1.0f, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(piinth.nsec, 3);
  EXPECT_EQ(out.find("ITERATION"), std::string::npos) << out.substr(0, 200);
  EXPECT_EQ(rlu_count(), 1u + 2u * 10001u);
  piinth.nsec = 0;
}

// Forward scattering keeps the CM momentum and never transfers more than
// 2|k|; draws: shell (3 here), direction (3), transfer tries, azimuth.
TEST(PionForwardScattering, KinematicsAndDraws) {
  set_nucleus(8);
  {
    RluScript g({0.5f, 0.5f, 1e-6f, 0.6f, 0.5f, 0.5f, 0.5f, 0.25f});
    const float p[3] = {0, 0, 800};
    float q[3];
    efcohsct(p, q);
    EXPECT_EQ(rlu_count(), 8u);
    const float e0 = std::sqrt(139.0f * 139.0f + 800.0f * 800.0f);
    const float e1 = std::sqrt(139.0f * 139.0f + q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    EXPECT_LT(std::fabs(e1 - e0), 80.0f); // a nucleon recoil of a few tens of MeV
  }
  rlu_seed(21);
  for (int i = 0; i < 2000; ++i) {
    const float p[3] = {300, 400, 0};
    float q[3];
    efcohsct(p, q);
    ASSERT_TRUE(std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]));
  }
}

// ---- Many pions ------------------------------------------------------------------

struct Case {
  int code;
  float p;
  int z;
};
class PionCascadeRun : public testing::TestWithParam<Case> {};

// Pions from interaction points with random directions: every pion ends in
// one of the three ways, charge and baryon number are kept, an untouched
// pion keeps its momentum bit for bit.
TEST_P(PionCascadeRun, ConservationAndUntouchedPions) {
  const Case c = GetParam();
  set_nucleus(c.z);
  rlu_seed(1000 + c.code + static_cast<int>(c.p) + c.z);
  int left = 0, absorbed = 0, produced = 0, untouched = 0;
  const float zero[3] = {0, 0, 0};
  for (int i = 0; i < kPionsPerCase; ++i) {
    float x[3], d[3];
    neranbll(zero, zero, x);
    rndir(d);
    const float pin[3] = {c.p * d[0], c.p * d[1], c.p * d[2]};
    piinth.nsec = 0;
    piinth.iparsec = 5;
    const Result r = trace(c.code, x, pin);
    const int q0 = necharge(c.code);
    if (r.kfi == 100000) {
      ASSERT_EQ(r.nabs, 0);
      ASSERT_TRUE(r.pout[0] == 0.0f && r.pout[1] == 0.0f && r.pout[2] == 0.0f);
      if (piinth.nsec == 0) {
        ++absorbed;
        continue;
      }
      ++produced;
      ASSERT_TRUE(piinth.nsec >= 2 && piinth.nsec <= 7);
      int q = 0, baryons = 0;
      for (int k = 0; k < piinth.nsec; ++k) {
        q += necharge(piinth.ipsec[k]);
        baryons += piinth.ipsec[k] == 2212 || piinth.ipsec[k] == 2112;
      }
      ASSERT_EQ(baryons, 1);
      ASSERT_EQ(piinth.ipsec[0] == 2212 || piinth.ipsec[0] == 2112, true);
      ASSERT_TRUE(q - q0 >= -r.nzig && q - q0 <= r.nzig + 1) << q << " " << q0;
      continue;
    }
    ASSERT_EQ(r.nabs, -1);
    ASSERT_EQ(piinth.nsec, 0);
    ASSERT_TRUE(r.kfi == 211 || r.kfi == 111 || r.kfi == -211) << r.kfi;
    ASSERT_LE(std::abs(necharge(r.kfi) - q0), r.nzig);
    ASSERT_TRUE(std::isfinite(r.pout[0]) && std::isfinite(r.pout[1]) && std::isfinite(r.pout[2]));
    ++left;
    if (r.nzig == 0) {
      ASSERT_EQ(r.kfi, c.code);
      ASSERT_EQ(std::memcmp(r.pout, pin, sizeof pin), 0);
      ++untouched;
    }
  }
  EXPECT_EQ(left + absorbed + produced, kPionsPerCase);
  EXPECT_GT(untouched, 0);
  if (c.p <= 300.0f) {
    EXPECT_GT(absorbed, 0);
  }
}

std::vector<Case> all_cases() {
  std::vector<Case> v;
  for (int z : {6, 8})
    for (int code : {211, 111, -211})
      for (float p : {100.0f, 200.0f, 300.0f, 500.0f}) v.push_back({code, p, z});
  return v;
}
INSTANTIATE_TEST_SUITE_P(Cases, PionCascadeRun, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<Case>& i) {
                           const Case& c = i.param;
                           return std::string(c.z == 6 ? "C" : "O") +
                                  (c.code == 211   ? "_pip_"
                                   : c.code == 111 ? "_pi0_"
                                                   : "_pim_") +
                                  std::to_string(static_cast<int>(c.p));
                         });

// pi+ on carbon as a beam measures it: injection on the upstream face of
// the sphere of radius 2.5 C - 0.01 fm along +x; cross section = pi R^2
// times the fraction of each outcome.
TEST(PionCarbonCrossSections, BeamOnCarbon) {
  set_nucleus(6);
  rlu_seed(2026);
  const float rr = 2.5f * eftarget.crad - 0.01f;
  const double area = 3.14159265 * rr * rr * 10.0; // mb
  std::printf("   T(MeV)  p(MeV/c)  sig_abs  sig_cx  sig_dcx  sig_qe  sig_R   (mb, %d pions)\n",
              kBeamPions);
  for (float t : {100.0f, 125.0f, 165.0f, 205.0f, 245.0f, 300.0f}) {
    const float p = std::sqrt((t + 139.0f) * (t + 139.0f) - 139.0f * 139.0f);
    int nabs = 0, ncx = 0, ndcx = 0, nqe = 0;
    for (int i = 0; i < kBeamPions; ++i) {
      float y, z;
      do {
        y = rr * (2 * rlu() - 1);
        z = rr * (2 * rlu() - 1);
      } while (std::sqrt(y * y + z * z) >= rr);
      const float x[3] = {0.0001f - std::sqrt(rr * rr - y * y - z * z), y, z};
      const float pin[3] = {p, 0, 0};
      piinth.nsec = 0;
      const Result r = trace(211, x, pin);
      if (r.kfi == 100000)
        ++nabs;
      else if (r.kfi == 111)
        ++ncx;
      else if (r.kfi == -211)
        ++ndcx;
      else if (r.nzig > 0)
        ++nqe;
    }
    auto sig = [&](int n) { return area * n / kBeamPions; };
    const double sr = sig(nabs + ncx + ndcx + nqe);
    std::printf("   %6.0f  %8.1f  %7.1f  %6.1f  %7.1f  %6.1f  %6.1f\n", t, p, sig(nabs), sig(ncx),
                sig(ndcx), sig(nqe), sr);
    // Broad bounds only: the pion-carbon reaction cross section is a few
    // hundred mb here; the comparison with data is in the closing note.
    EXPECT_GT(sr, 250.0);
    EXPECT_LT(sr, 800.0);
    EXPECT_GT(nabs, 0);
    EXPECT_GT(ncx, 0);
  }
}

} // namespace
