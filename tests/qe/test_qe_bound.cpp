// Quasi-elastic events on a bound nucleon: the Fermi-momentum map, the
// laboratory solution with the potentials and its cuts, the rotation into
// the detector frame, the listing, failures and the order of draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/mass.h"
#include "core/qe/qe.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/ranlux.h"
#include "tests/support/support.h"

namespace {

constexpr int kEvents = 400; // bound events per check

double dot(const float* a, const float* b) {
  return static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] +
         static_cast<double>(a[2]) * b[2];
}
double norm(const float* a) { return std::sqrt(dot(a, a)); }

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

class QeBound : public ::testing::Test {
protected:
  void SetUp() override {
    float mn;
    mcmassgv(2112, mn);
    nenupr.pfsurf = 0.225f;
    nenupr.pfmax = 0.225f;
    nenupr.vnuini = -(std::sqrt(mn * mn + 0.225f * 0.225f) - mn);
    nenupr.vnufin = -0.0f;
    veskcard.nepauflg = 0;
  }
  void TearDown() override { veskcard.nepauflg = 0; }
};

// Draws of one accepted bound event at 1 GeV: Fermi momentum 0.1 pfmax at
// 90 degrees, Q^2 = 0.3 Q2max, lepton azimuth 0.2 turn, eta 0.3 turn.
const std::vector<float> kOneEvent = {0.1f, 0.5f, 1e-6f, 0.3f, 1e-6f, 0.2f, 0.3f};

TEST_F(QeBound, WeightAndPotentials) {
  EXPECT_EQ(fvfrmgev(0.225f), 0.225f * 0.225f);
  EXPECT_EQ(fvfrmgev(std::nextafter(0.225f, 1.0f)), 0.0f);
  EXPECT_EQ(fnnpot(1, 0.3f), nenupr.vnuini);
  EXPECT_NEAR(nenupr.vnuini, -0.0265651f, 1e-7f);
  EXPECT_TRUE(std::signbit(fnnpot(2, 5.0f)));
  EXPECT_EQ(fnnpot(2, 0.0f), 0.0f);
  int st;
  const std::string out = capture_stdout([] { fnnpot(3, 0.1f); }, &st);
  EXPECT_EQ(st, 1);
  EXPECT_NE(out.find("FNNPOT: BAD argument. inout="), std::string::npos);
  EXPECT_NE(out.find(" 3"), std::string::npos);
}

TEST_F(QeBound, RestFrameOfANucleonAtRestIsTheLab) {
  const float pf[3] = {0.0f, 0.0f, 0.0f};
  EXPECT_EQ(qe_detail::restframe_energy(1.234f, pf, 0.939566f), 1.234f);
  // A nucleon moving against the neutrino sees it with E (E_N + p)/m.
  const float pb[3] = {-0.2f, 0.0f, 0.0f};
  const double m = 0.939566, en = std::sqrt(0.04 + m * m);
  EXPECT_NEAR(qe_detail::restframe_energy(1.0f, pb, 0.939566f), (en + 0.2) / m, 2e-6);
}

TEST_F(QeBound, CutsAfterTheSolution) {
  qe_detail::LabSolution s{};
  s.elep = 1.0;
  s.plep[0] = 0.5;
  s.pnfabs = 0.225f; // on the Fermi surface: allowed
  EXPECT_EQ(qe_detail::lab_cuts(s, 0.0f, 0.225f, true), 0);
  s.pnfabs = std::nextafter(static_cast<double>(0.225f), 0.0);
  EXPECT_EQ(qe_detail::lab_cuts(s, 0.0f, 0.225f, true), 1);
  EXPECT_EQ(qe_detail::lab_cuts(s, 0.0f, 0.225f, false), 0);
  s.pnfabs = 0.5;
  s.plep[0] = -0.998f; // cosine exactly -0.998: rejected
  EXPECT_EQ(qe_detail::lab_cuts(s, 0.0f, 0.225f, true), 2);
  s.plep[0] = -0.997;
  EXPECT_EQ(qe_detail::lab_cuts(s, 0.0f, 0.225f, true), 0);
}

TEST_F(QeBound, FermiMomentumMapDrawsThreeNumbersPerTry) {
  // First try at the map's middle with the height near the maximum is
  // rejected; the second is accepted with a negligible height.
  RluScript s({0.5f, 0.5f, 0.999999f, 0.1f, 0.25f, 1e-6f});
  float pf[3];
  int ierr;
  neelsspff(1.0f, 14, pf, 0, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(rlu_count(), 6u);
  const float p = 0.1f * 0.225f;
  EXPECT_FLOAT_EQ(pf[0], -0.5f * p);
  EXPECT_FLOAT_EQ(pf[1], p * std::sqrt(0.75f));
  EXPECT_EQ(pf[2], 0.0f);
}

TEST_F(QeBound, EnergyFailures) {
  float pf[3], pl[3], pn[3];
  int ierr = 0;
  {
    // Every map point below the muon threshold: no draw at all.
    RluScript s({0.5f});
    const std::string out = capture_stdout([&] { neelslpv(0.05f, pf, 14, pl, pn, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(rlu_count(), 0u);
    EXPECT_EQ(out, " *** ERROR AT ELSSPF (MAX OF MAP=0)\n"
                   " ***ERROR IN NEELSLPV(NOT ENOUGH NEUTRINO ENERGY)***\n");
  }
  {
    // At 0.115 GeV the map is positive for backward nucleons; a sampled
    // nucleon at cosine 0.4 sees less than 0.112 GeV and ends the call.
    RluScript s({0.999f, 0.7f, 1e-9f});
    const std::string out = capture_stdout([&] { neelslpv(0.115f, pf, 14, pl, pn, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(rlu_count(), 3u);
    EXPECT_EQ(out, " ***ERROR IN NEELSLPV(NOT ENOUGH NEUTRINO ENERGY)***\n");
  }
}

// Below its reach (the energy balance of the bound kinematics plus
// kQeReachMargin) the generator fails at once: no draw, no line, the record
// left as it was.  With an initial-nucleon potential that opens the balance
// at 0.05 GeV, where no Fermi momentum reaches the rest-frame threshold,
// each of its 101 calls fails and it gives up.
TEST_F(QeBound, GeneratorGivesUpAfter101CallsAndLeavesTheRecord) {
  std::memset(&nework, 0, sizeof nework);
  nework.modene = 99;
  const NeworkRecord before = nework;
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  int ierr = 0;
  for (float e : {0.05f, 0.1329f}) {
    ASSERT_FALSE(fnelspau_reach(e, 14)) << e;
    const std::uint64_t n0 = rlu_count();
    ierr = 0;
    EXPECT_EQ(capture_stdout([&] { neelsvcp(14, e, dir, ierr); }), "") << e;
    EXPECT_EQ(ierr, 1) << e;
    EXPECT_EQ(rlu_count(), n0) << e;
    EXPECT_EQ(std::memcmp(&before, &nework, sizeof nework), 0);
  }
  EXPECT_TRUE(fnelspau_reach(0.1331f, 14));
  const float vnuini = nenupr.vnuini;
  nenupr.vnuini = 0.3f;
  ASSERT_TRUE(fnelspau_reach(0.05f, 14));
  const std::string out = capture_stdout([&] { neelsvcp(14, 0.05f, dir, ierr); });
  nenupr.vnuini = vnuini;
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(std::memcmp(&before, &nework, sizeof nework), 0);
  const auto l = lines_of(out);
  ASSERT_EQ(l.size(), 203u);
  EXPECT_EQ(l.back(), " *** ERROR AT ELSVCP (TOO MANY ELSLVC CALL) ***");
  // A failure followed by a success.
  rluxgo(3, 99, 0, 0);
  capture_stdout([&] { neelsvcp(14, 1.0f, dir, ierr); });
  EXPECT_EQ(ierr, 0);
  int ierr2 = 7;
  neelsvnp(13, 1.0f, dir, ierr2, 51);
  EXPECT_EQ(ierr2, 1);
}

// On a stop signal the bound generator abandons the event at once,
// silently, without a draw: its 101 calls of up to 1001 tries each are not
// made.
TEST_F(QeBound, StopSignalEndsTheGeneratorAtOnce) {
  std::memset(&nework, 0, sizeof nework);
  nework.modene = 99;
  const NeworkRecord before = nework;
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  const StopSignal stop;
  const float vnuini = nenupr.vnuini;
  for (float e : {1.0f, 0.05f}) { // an event, and the 101 failing calls above
    if (e < 0.1f) nenupr.vnuini = 0.3f;
    int ierr = 0;
    const std::uint64_t n0 = rlu_count();
    bool gone = false;
    const std::string out =
        capture_stdout([&] { gone = abandoned([&] { neelsvcp(14, e, dir, ierr); }); });
    EXPECT_TRUE(gone) << e;
    EXPECT_EQ(rlu_count() - n0, 0u) << e;
    EXPECT_EQ(out, "") << e;
    EXPECT_EQ(std::memcmp(&before, &nework, sizeof nework), 0);
    float pf[3], pl[3], pn[3];
    EXPECT_TRUE(abandoned([&] { neelslpv(e, pf, 14, pl, pn, ierr); })) << e;
    EXPECT_EQ(rlu_count() - n0, 0u) << e;
  }
  nenupr.vnuini = vnuini;
}

TEST_F(QeBound, DrawOrderRotationAndListing) {
  // The generation-frame kinematics from the first six draws ...
  float pf[3], pl[3], pn[3];
  int ierr;
  {
    RluScript s(std::vector<float>(kOneEvent.begin(), kOneEvent.end() - 1));
    capture_stdout([&] { neelslpv(1.0f, pf, 14, pl, pn, ierr); });
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(rlu_count(), 6u);
  }
  EXPECT_EQ(pf[2], 0.0f);
  const double eta = 6.283185f * 0.3f;
  // ... rotated: +x onto the neutrino after a turn eta about x.  Along +z:
  // (x, y, z) -> (-z', y', x); along -z: (z', y', -x).
  for (float sgn : {1.0f, -1.0f}) {
    const float dir[3] = {0.0f, 0.0f, sgn};
    RluScript s(kOneEvent);
    std::string out = capture_stdout([&] { neelsvcp(14, 1.0f, dir, ierr); });
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(rlu_count(), 7u);
    const float* gen[3] = {pl, pf, pn};
    const int entry[3] = {2, 1, 3};
    for (int v = 0; v < 3; ++v) {
      const double y1 = gen[v][1] * std::cos(eta) - gen[v][2] * std::sin(eta);
      const double z1 = gen[v][1] * std::sin(eta) + gen[v][2] * std::cos(eta);
      const float* got = nework.pne[entry[v]];
      EXPECT_NEAR(got[0], -sgn * z1, 2e-6);
      EXPECT_NEAR(got[1], y1, 2e-6);
      EXPECT_NEAR(got[2], sgn * gen[v][0], 2e-6);
    }
    const auto l = lines_of(out);
    ASSERT_EQ(l.size(), 7u) << out;
    if (sgn > 0) {
      EXPECT_EQ(l[0], "  INLEP =(     0.00000,     0.00000,     1.00000)");
    }
    EXPECT_EQ(l[1].substr(0, 10), "  INNUC =(");
    EXPECT_EQ(l[2].substr(0, 10), "  OUTLEP=(");
    EXPECT_EQ(l[3].substr(0, 10), "  OUTNUC=(");
    EXPECT_EQ(l[4].substr(0, 10), "    Ein : ");
    EXPECT_EQ(l[4].substr(22, 10), "   Eout : ");
    EXPECT_EQ(l[5].substr(0, 10), "  Ediff : ");
    EXPECT_EQ(l[5].substr(22), "   VnuclD:    26.56507");
    EXPECT_EQ(l[6].substr(0, 10), "   P4in : ");
    EXPECT_EQ(l[6].size(), 44u);
  }
  // A general direction keeps lengths and angles of the generation frame.
  const float dir[3] = {0.48f, -0.6f, 0.64f};
  RluScript s(kOneEvent);
  capture_stdout([&] { neelsvcp(14, 1.0f, dir, ierr); });
  const float ex[3] = {1.0f, 0.0f, 0.0f};
  EXPECT_NEAR(dot(nework.pne[2], dir), dot(pl, ex), 2e-6);
  EXPECT_NEAR(dot(nework.pne[1], dir), dot(pf, ex), 2e-6);
  EXPECT_NEAR(dot(nework.pne[2], nework.pne[3]), dot(pl, pn), 4e-6);
  EXPECT_NEAR(dot(nework.pne[1], nework.pne[2]), dot(pf, pl), 2e-6);
  EXPECT_NEAR(norm(nework.pne[3]), norm(pn), 2e-6);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(nework.pne[0][j], dir[j]);
}

TEST_F(QeBound, NeutralCurrentRelabelsElectronFlavourKinematics) {
  const float dir[3] = {0.0f, 0.6f, 0.8f};
  int ierr;
  NeworkRecord cc;
  std::string out_cc, out_nc;
  {
    RluScript s(kOneEvent);
    out_cc = capture_stdout([&] { neelsvcp(12, 1.0f, dir, ierr); });
    cc = nework;
  }
  RluScript s(kOneEvent);
  out_nc = capture_stdout([&] { neelsvnp(14, 1.0f, dir, ierr, 52); });
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(out_nc, out_cc); // the listing shows the electron-flavour event
  EXPECT_EQ(nework.modene, 52);
  const int codes[4] = {14, 2112, 14, 2112}, iflg[4] = {-1, -1, 2, 0};
  const int iorg[4] = {0, 0, 1, 2}, icrn[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(nework.ipne[i], codes[i]);
    EXPECT_EQ(nework.iflgne[i], iflg[i]);
    EXPECT_EQ(nework.iorgne[i], iorg[i]);
    EXPECT_EQ(nework.icrnne[i], icrn[i]);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(nework.pne[i][j], cc.pne[i][j]);
  }
}

// Checks of every generated event: record, Fermi sphere, Pauli blocking,
// conservation of momentum and of energy with the potentials.
void check_events(int pauli, int& blocked) {
  veskcard.nepauflg = pauli;
  blocked = 0;
  rluxgo(3, 12345, 0, 0);
  struct Case {
    int ipar;
    float e;
  };
  const Case cases[] = {{14, 1.0f}, {-14, 2.0f}, {12, 0.5f}, {-12, 0.3f}, {14, 0.3f}, {16, 6.0f}};
  std::string out;
  for (int i = 0; i < kEvents; ++i) {
    const Case& c = cases[i % 6];
    float dir[3] = {2 * rlu() - 1, 2 * rlu() - 1, 2 * rlu() - 1};
    const float n = static_cast<float>(norm(dir));
    for (float& x : dir) x /= n;
    int ierr;
    out = capture_stdout([&] { neelsvcp(c.ipar, c.e, dir, ierr); });
    ASSERT_EQ(ierr, 0) << c.ipar << " " << c.e;
    EXPECT_EQ(out.find("EDIFF"), std::string::npos);
    EXPECT_EQ(nework.modene, c.ipar > 0 ? 1 : -1);
    float min, mout, ml;
    mcmassgv(nework.ipne[1], min);
    mcmassgv(nework.ipne[3], mout);
    mcmassgv(nework.ipne[2], ml);
    EXPECT_EQ(min, c.ipar > 0 ? 0.939566f : 0.938272f);
    const float* p1 = nework.pne[0];
    const float* p2 = nework.pne[1];
    const float* p3 = nework.pne[2];
    const float* p4 = nework.pne[3];
    EXPECT_LE(norm(p2), 0.225 + 1e-6);
    if (norm(p4) < 0.225 - 1e-6) ++blocked;
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(p1[j] + p2[j], p3[j] + p4[j], 3e-6 * c.e);
    const double ein = c.e + std::sqrt(dot(p2, p2) + min * min) + nenupr.vnuini;
    const double eout =
        std::sqrt(dot(p3, p3) + ml * ml) + std::sqrt(dot(p4, p4) + mout * mout) + nenupr.vnufin;
    EXPECT_NEAR(ein, eout, 1e-5 * (1.0 + c.e));
    EXPECT_GT(dot(p3, p1) / (norm(p3) * norm(p1)), -0.998);
  }
}

TEST_F(QeBound, EventsConserveMomentumAndEnergyAboveTheFermiSurface) {
  int blocked;
  check_events(0, blocked);
  EXPECT_EQ(blocked, 0);
}

TEST_F(QeBound, WithoutPauliBlockingSomeNucleonsStayInside) {
  int blocked;
  check_events(1, blocked);
  EXPECT_GT(blocked, 0);
}

} // namespace
