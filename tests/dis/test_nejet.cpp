// The deep-inelastic driver nejet: settings and decay switches handed to
// the Lund layer, the copy into nework with lepton, baryon slot and flags,
// the hadronic-mass rule with its progress lines and limits, the capacity
// of nework, and invalid codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/dis/nejet.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/vector.h"
#include "deps/cern/ranlux.h"
#include "deps/lund/lund.h"
#include "tests/support/lund_setup.h"
#include "tests/support/support.h"

namespace {

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// nework as the multi-pion/DIS generator leaves it before nejet.
void prepare(int ipar, int mode, int target, double e, int ibound, const float pn[3]) {
  neclrwrk();
  nework.modene = mode;
  nework.ipne[0] = ipar;
  nework.iflgne[0] = -1;
  nework.pne[0][2] = static_cast<float>(e);
  nework.ipne[1] = target;
  nework.iflgne[1] = -1;
  for (int j = 0; j < 3; ++j) nework.pne[1][j] = pn[j];
  const bool cc = std::abs(mode) == 26;
  nework.ipne[2] = cc ? (ipar > 0 ? ipar - 1 : ipar + 1) : ipar;
  nework.iorgne[2] = 1;
  nework.iflgne[2] = cc ? 0 : 2;
  nework.icrnne[2] = cc ? 1 : 0;
  nework.numne = 3;
  posinnuc.ibound = ibound;
}

void configure() {
  veskdis.nepdf = 12;
  veskdis.nebodek = 1;
  veskcard.itauflgcore = 0;
  nenupr.pfmax = 0.225f;
  pydefaults();
  ludat3_defaults();
  pydensity(nullptr, 0.0);
  nejet_set_capacity(98);
}

struct Case {
  int ipar, mode, target;
  double e;
};

class NejetEvents : public ::testing::TestWithParam<Case> {};

TEST_P(NejetEvents, CopiesAnAcceptedEvent) {
  const Case c = GetParam();
  configure();
  rluxgo(3, 500 + std::abs(c.mode) + static_cast<int>(c.e), 0, 0);
  const float pn[3] = {0.1f, -0.12f, 0.05f};
  const int nev = 1500 / kLundScale;
  for (int iev = 0; iev < nev; ++iev) {
    prepare(c.ipar, c.mode, c.target, c.e, 1, pn);
    int ierjet = -1;
    capture_stdout([&] { nejet(0.0f, c.mode, ierjet); });
    ASSERT_EQ(ierjet, 1);
    // Entries 1 and 2 unchanged; the lepton of the requested current in 3.
    ASSERT_EQ(nework.ipne[0], c.ipar);
    ASSERT_EQ(nework.ipne[1], c.target);
    ASSERT_EQ(nework.ipne[2],
              std::abs(c.mode) == 26 ? (c.ipar > 0 ? c.ipar - 1 : c.ipar + 1) : c.ipar);
    ASSERT_EQ(nework.iorgne[2], 1);
    ASSERT_GE(nework.numne, 5);
    ASSERT_LE(nework.numne, kMaxEntries);
    // Momentum: the stable particles carry the neutrino's and the nucleon's.
    double p[3] = {0, 0, 0};
    for (int i = 2; i < nework.numne; ++i)
      for (int j = 0; j < 3; ++j) p[j] += nework.pne[i][j];
    for (int j = 0; j < 3; ++j)
      ASSERT_NEAR(p[j], nework.pne[0][j] + nework.pne[1][j], 2e-5 * c.e) << j;
    // Hadronic mass from the beams and the lepton (table masses).
    const double mn = ulmass(c.target), ml = ulmass(nework.ipne[2]);
    const double en = std::sqrt(mn * mn + pn[0] * pn[0] + pn[1] * pn[1] + pn[2] * pn[2]);
    double pl2 = 0.0, hp[3];
    for (int j = 0; j < 3; ++j) {
      pl2 += nework.pne[2][j] * nework.pne[2][j];
      hp[j] = nework.pne[0][j] + nework.pne[1][j] - nework.pne[2][j];
    }
    const double eh = c.e + en - std::sqrt(pl2 + ml * ml);
    const double w = std::sqrt(eh * eh - hp[0] * hp[0] - hp[1] * hp[1] - hp[2] * hp[2]);
    ASSERT_GT(w, 1.95);
    // Flags, decay switches, the baryon slot.
    bool later_baryon = false;
    for (int i = 3; i < nework.numne; ++i) {
      const int kf = nework.ipne[i];
      ASSERT_EQ(nework.iorgne[i], 2);
      ASSERT_EQ(nework.icrnne[i], (kf == 12 || kf == 14 || kf == 16) ? 0 : 1);
      ASSERT_EQ(nework.iflgne[i], 0);
      ASSERT_NE(kf, 331) << "eta' decays";
      const int kc = lucomp(kf);
      ASSERT_GT(kc, 0) << kf;
      ASSERT_TRUE(ludat3.mdcy[kc - 1][0] == 0 || ludat3.mdcy[kc - 1][2] == 0) << kf;
      if (i >= 4 && kf >= 1001) later_baryon = true;
    }
    if (nework.ipne[3] < 1000) {
      ASSERT_FALSE(later_baryon) << "a later baryon belongs in entry 4";
    }
  }
  // The driver's settings.
  EXPECT_EQ(pysubs.ckin1, 0.001);
  EXPECT_EQ(pysubs.ckin5, 0.0001);
  EXPECT_EQ(pysubs.ckin39, 0.0);
  EXPECT_EQ(pypars.parp2, 0.001);
  EXPECT_EQ(pypars.mstp51, 5012);
  EXPECT_EQ(pypars.mstp52, 2);
  for (int kf : {111, 221, 311, 223, 130, 310}) EXPECT_EQ(ludat3.mdcy[lucomp(kf) - 1][0], 0);
  EXPECT_EQ(ludat3.mdcy[lucomp(331) - 1][0], 1);
  EXPECT_EQ(ludat3.mdcy[lucomp(15) - 1][0], 1) << "itauflgcore = 0 leaves the tau decaying";
  EXPECT_EQ(heprup.word[4], 5);
  EXPECT_EQ(heprup.word[6], 12);
}

INSTANTIATE_TEST_SUITE_P(Modes, NejetEvents,
                         ::testing::Values(Case{14, 26, 2212, 4.0}, Case{14, 26, 2112, 20.0},
                                           Case{-14, -26, 2212, 10.0}, Case{-12, -26, 2112, 4.0},
                                           Case{14, 46, 2212, 10.0}, Case{-14, -46, 2112, 4.0},
                                           Case{12, 46, 2112, 50.0}));

// Settings for the other density choices, and a tau kept stable.
TEST(Nejet, SettingsPerDensityChoice) {
  configure();
  rluxgo(3, 7, 0, 0);
  const float pn[3] = {0, 0, 0};
  const struct {
    int nepdf, nebodek;
    double ckin39;
  } cases[] = {{12, 0, 0.8}, {7, 0, 0.23}, {7, 1, 0.0}};
  for (const auto& k : cases) {
    veskdis.nepdf = k.nepdf;
    veskdis.nebodek = k.nebodek;
    prepare(14, 26, 2212, 10.0, 0, pn);
    int ierjet = -1;
    capture_stdout([&] { nejet(0.0f, 26, ierjet); });
    EXPECT_EQ(ierjet, 1);
    EXPECT_EQ(pysubs.ckin39, k.ckin39);
    EXPECT_EQ(pypars.mstp51, 5000 + k.nepdf);
    EXPECT_EQ(heprup.word[6], k.nepdf);
  }
  veskdis.nepdf = 12;
  veskdis.nebodek = 1;
  veskcard.itauflgcore = 1;
  int ntau = 0;
  for (int i = 0; i < 50; ++i) {
    prepare(16, 26, 2112, 20.0, 0, pn);
    int ierjet = -1;
    capture_stdout([&] { nejet(0.0f, 26, ierjet); });
    ASSERT_EQ(ierjet, 1);
    ASSERT_EQ(nework.ipne[2], 15);
    ++ntau;
  }
  EXPECT_EQ(ludat3.mdcy[lucomp(15) - 1][0], 0);
  EXPECT_EQ(ntau, 50);
  veskcard.itauflgcore = 0;
}

// Below W = 1.95 GeV nothing is accepted: 10000 rejections in 100 blocks,
// each with its four progress lines and a new Fermi momentum; then IERJET 2.
TEST(Nejet, GivesUpAfterTenThousandLowMassEvents) {
  configure();
  rluxgo(3, 8, 0, 0);
  const float pn[3] = {0.05f, 0.0f, 0.0f};
  prepare(14, 26, 2212, 1.4, 1, pn);
  int ierjet = -1;
  const std::string out = capture_stdout([&] { nejet(0.0f, 26, ierjet); });
  EXPECT_EQ(ierjet, 2);
  EXPECT_EQ(count(out, "times to get W>2.0GeV."), 100);
  EXPECT_NE(out.find("nejet: retry "), std::string::npos);
  EXPECT_NE(out.find("10000  times to get W>2.0GeV."), std::string::npos) << out.substr(0, 400);
  EXPECT_GE(count(out, "     : E,mode="), 100);
  EXPECT_GE(count(out, "Pnu="), 100);
  EXPECT_GE(count(out, "Pp ="), 100);
  // A new nucleon momentum, within the Fermi sphere.
  const double p2 = nework.pne[1][0] * nework.pne[1][0] + nework.pne[1][1] * nework.pne[1][1] +
                    nework.pne[1][2] * nework.pne[1][2];
  EXPECT_NE(nework.pne[1][0], 0.05f);
  EXPECT_LE(std::sqrt(p2), 0.225 + 1e-6);
  // A free proton gets no Fermi momentum on renewal.
  prepare(14, 26, 2212, 1.4, 0, pn);
  capture_stdout([&] { nejet(0.0f, 26, ierjet); });
  EXPECT_EQ(ierjet, 2);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(nework.pne[1][j], 0.0f);
}

// Events with more stable particles than nework can hold are drawn again.
TEST(Nejet, EventsBeyondTheCapacityAreRedrawn) {
  configure();
  rluxgo(3, 9, 0, 0);
  const float pn[3] = {0, 0, 0};
  nejet_set_capacity(7);
  for (int i = 0; i < 300 / kLundScale; ++i) {
    prepare(14, 26, 2212, 30.0, 0, pn);
    int ierjet = -1;
    capture_stdout([&] { nejet(0.0f, 26, ierjet); });
    ASSERT_EQ(ierjet, 1);
    ASSERT_LE(nework.numne, 9);
  }
  nejet_set_capacity(98);
}

// On a stop signal nejet abandons the event before its first Lund event,
// even where every event would be discarded (up to 10^6 of them): no draw.
TEST(Nejet, StopSignalEndsTheDiscardsAtOnce) {
  configure();
  rluxgo(3, 9, 0, 0);
  const float pn[3] = {0, 0, 0};
  nejet_set_capacity(1);
  prepare(14, 26, 2212, 30.0, 0, pn);
  const StopSignal stop;
  const std::uint64_t n0 = rlu_count();
  int ierjet = -1;
  bool gone = false;
  const std::string out =
      capture_stdout([&] { gone = abandoned([&] { nejet(0.0f, 26, ierjet); }); });
  nejet_set_capacity(98);
  EXPECT_TRUE(gone);
  EXPECT_EQ(rlu_count() - n0, 0u);
  EXPECT_EQ(out.find("nejet: retry"), std::string::npos);
}

TEST(Nejet, InvalidCodes) {
  configure();
  const float pn[3] = {0, 0, 0};
  int ierjet = -1;
  prepare(13, 26, 2212, 10.0, 0, pn);
  std::string out = capture_stdout([&] { nejet(0.0f, 26, ierjet); });
  EXPECT_EQ(ierjet, 0);
  EXPECT_NE(out.find("nejet: Error: Invalid neutrino type, INEU="), std::string::npos);
  EXPECT_NE(out.find("13"), std::string::npos);
  prepare(14, 26, 2214, 10.0, 0, pn);
  out = capture_stdout([&] { nejet(0.0f, 26, ierjet); });
  EXPECT_EQ(ierjet, 0);
  EXPECT_NE(out.find("nejet: Error: Invalid nucleon type, IHAD="), std::string::npos);
  EXPECT_EQ(nework.numne, 3);
}

} // namespace
