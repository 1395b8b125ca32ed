// Multi-pion event generation: W window, charge and four-momentum
// conservation, multiplicities against the KNO distribution, record layout,
// draw order of the (x, y) sampler, threshold and failure paths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/dis/apivct.h"
#include "core/base/mass.h"
#include "core/dis/mpifs.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/ranlux.h"
#include "tests/support/support.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int kScale = 10;
#else
constexpr int kScale = 1;
#endif

constexpr float kPmass = 0.938f;

class ApivctTest : public ::testing::Test {
protected:
  void SetUp() override {
    dis_ = veskdis;
    tgt_ = vesktarget;
    nup_ = nenupr;
    veskdis = {12, 1};
    nenupr.pfmax = 0.225f;
    nenupr.pfsurf = 0.225f;
    rluxgo(3, 314159265, 0, 0);
    rm48in(54217137, 0, 0);
    rlu_script(nullptr, 0);
  }
  void TearDown() override {
    rlu_script(nullptr, 0);
    veskdis = dis_;
    vesktarget = tgt_;
    nenupr = nup_;
  }
  VeskdisRecord dis_{};
  VesktargetRecord tgt_{};
  NenuprRecord nup_{};
};

// Energy of entry I (0-based) with the masses the generator used.
double energy(int i, int n) {
  const float* p = nework.pne[i];
  double m;
  if (i == 0)
    m = 0.0;
  else if (i == 1 || i == 3)
    m = kPmass;
  else if (i == 3 + n)
    m = 0.14; // the pion of the resonance decay
  else {
    float a;
    mcmassgv(nework.ipne[i], a);
    m = a;
  }
  return std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2] + m * m);
}

struct Sample {
  int events = 0;
  double expect[8] = {}, count[8] = {};
  int last_pip = 0, proton_with_pip = 0, last_pim = 0, neutron_with_pim = 0;
};

// Generates N events and checks each; accumulates multiplicities.
void run(int ipar, int mode, float e, int n, Sample& s) {
  const float dir[3] = {0.0f, 0.6f, 0.8f};
  for (int ev = 0; ev < n; ++ev) {
    nework = {};
    int ierr = -1;
    neapivct(ipar, mode, e, dir, ierr);
    ASSERT_EQ(ierr, 0) << "event " << ev;
    const int npi = nework.numne - 4;
    ASSERT_GE(npi, 2);
    ASSERT_LE(npi, 7);
    ASSERT_EQ(nework.modene, mode);
    // Record layout.
    EXPECT_EQ(nework.ipne[0], ipar);
    EXPECT_EQ(nework.iflgne[0], -1);
    EXPECT_EQ(nework.iflgne[1], -1);
    const bool nc = std::abs(mode) == 41;
    EXPECT_EQ(nework.ipne[2], nc ? ipar : (ipar > 0 ? ipar - 1 : ipar + 1));
    EXPECT_EQ(nework.iorgne[2], 1);
    EXPECT_EQ(nework.iflgne[2], nc ? 2 : 0);
    EXPECT_EQ(nework.icrnne[2], nc ? 0 : 1);
    EXPECT_TRUE(nework.ipne[3] == 2212 || nework.ipne[3] == 2112);
    for (int i = 3; i < nework.numne; ++i) {
      EXPECT_EQ(nework.iorgne[i], 2);
      EXPECT_EQ(nework.iflgne[i], 0);
      EXPECT_EQ(nework.icrnne[i], 1);
      if (i > 3) {
        EXPECT_TRUE(nework.ipne[i] == 211 || nework.ipne[i] == -211 || nework.ipne[i] == 111);
      }
    }
    // Charge conservation.
    int qin = necharge(nework.ipne[0]) + necharge(nework.ipne[1]), qout = 0;
    for (int i = 2; i < nework.numne; ++i) qout += necharge(nework.ipne[i]);
    ASSERT_EQ(qin, qout) << "event " << ev;
    // Four-momentum balance and W of the hadrons.
    double bal[4] = {}, had[4] = {};
    for (int i = 0; i < nework.numne; ++i) {
      const double sg = i < 2 ? 1.0 : -1.0;
      double en = energy(i, npi);
      if (i == 2) {
        float ml;
        mcmassgv(nework.ipne[2], ml);
        const float* p = nework.pne[2];
        en = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2] +
                       double(ml) * ml);
      }
      for (int k = 0; k < 3; ++k) bal[k] += sg * nework.pne[i][k];
      bal[3] += sg * en;
      if (i >= 3) {
        for (int k = 0; k < 3; ++k) had[k] += nework.pne[i][k];
        had[3] += en;
      }
    }
    for (double b : bal) ASSERT_NEAR(b, 0.0, 2e-4 * e) << "event " << ev;
    const double w =
        std::sqrt(had[3] * had[3] - had[0] * had[0] - had[1] * had[1] - had[2] * had[2]);
    ASSERT_GT(w, 1.3 - 1e-4);
    ASSERT_LT(w, 2.0 + 1e-4);
    // Resonance pion: the last pion is a pi+ when the nucleon is a proton
    // and there is a pi+ (a pi- for a neutron).
    int npip = 0, npim = 0;
    for (int i = 4; i < nework.numne; ++i) {
      npip += nework.ipne[i] == 211;
      npim += nework.ipne[i] == -211;
    }
    const int last = nework.ipne[nework.numne - 1];
    if (nework.ipne[3] == 2212 && npip > 0) {
      ++s.proton_with_pip;
      s.last_pip += last == 211;
    }
    if (nework.ipne[3] == 2112 && npim > 0) {
      ++s.neutron_with_pim;
      s.last_pim += last == -211;
    }
    // Expected multiplicity at this W: psi(k/<n>) for n >= 2 (8..10 counted
    // as 7), times the chance S that a drawn n ends in an event at this W.
    // Each pass draws the resonance mass (a Breit-Wigner in [M + m_pi, W)),
    // which leaves room for the other pions with probability P (else a new
    // W is drawn), and is accepted by the forward/backward test with
    // probability a = (2 prf)^-n for a forward count binomial(n, 1/2)
    // (else a new pass): S = P a / (1 - (1 - a) P).
    const float wf = static_cast<float>(w);
    const float avn = 1.83f * std::log(wf * wf);
    auto bw = [](double m) { return 0.5 + std::atan((m - 1.232) / 0.0575) / M_PI; };
    const float lw = std::log10(wf * wf);
    const double pif = 0.35 + 0.95 * lw, pib = 0.5 + 0.225 * lw;
    const double prf = w <= 1.4 ? 0.5 : std::max(pif / (pif + pib), 0.5);
    double p[8] = {}, sum = 0;
    for (int k = 2; k <= 10; ++k) {
      const int kk = k > 7 ? 7 : k;
      const double room = w - (kk - 1) * 0.1382; // mean pion mass of the charge mix
      const double pm = std::max(0.0, (bw(room) - bw(1.078)) / (bw(w) - bw(1.078)));
      const double a = std::pow(2 * prf, -kk);
      p[kk] += fnpkno(k, avn) * pm * a / (1 - (1 - a) * pm);
    }
    for (int k = 2; k <= 7; ++k) sum += p[k];
    for (int k = 2; k <= 7; ++k) s.expect[k] += p[k] / sum;
    s.count[npi] += 1;
    ++s.events;
  }
}

void check_multiplicities(const Sample& s) {
  for (int k = 2; k <= 7; ++k) {
    const double sig = std::sqrt(s.expect[k] + 1.0);
    EXPECT_NEAR(s.count[k], s.expect[k], 4 * sig + 0.01 * s.expect[k])
        << "n = " << k << " of " << s.events;
  }
  EXPECT_EQ(s.last_pip, s.proton_with_pip);
  EXPECT_EQ(s.last_pim, s.neutron_with_pim);
}

} // namespace

TEST_F(ApivctTest, FreeProtonChargedCurrent) {
  vesktarget = {0, 0, 1, 1};
  Sample s;
  run(14, 21, 3.0f, 40000 / kScale, s);
  EXPECT_EQ(posinnuc.ibound, 0);
  EXPECT_EQ(nework.ipne[1], 2212);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(nework.pne[1][i], 0.0f);
  run(-14, -21, 2.0f, 30000 / kScale, s);
  check_multiplicities(s);
}

TEST_F(ApivctTest, TauNeutralCurrentOnCarbon) {
  // Tau neutrinos get no Fermi motion; the neutral current picks protons
  // and neutrons equally and keeps the neutrino in entry 3.
  vesktarget = {6, 6, 0, 12};
  Sample s;
  int protons = 0;
  const int n = 30000 / kScale;
  for (int i = 0; i < n / 100; ++i) {
    run(16, 41, 2.5f, 100, s);
    protons += nework.ipne[1] == 2212;
    EXPECT_EQ(posinnuc.ibound, 1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(nework.pne[1][k], 0.0f);
  }
  EXPECT_NEAR(protons, n / 200.0, 5 * std::sqrt(n / 400.0));
  check_multiplicities(s);
}

TEST_F(ApivctTest, BoundNucleonsWithFermiMotion) {
  vesktarget = {6, 6, 0, 12};
  Sample s;
  run(14, 21, 1.5f, 1000 / kScale, s);
  check_multiplicities(s);
  // An electron neutrino at 0.52 GeV: the Fermi motion is redrawn until
  // the nucleon-frame energy is at least 0.55 GeV.
  const float dir[3] = {0, 0, 1};
  for (int ev = 0; ev < 20; ++ev) {
    nework = {};
    int ierr = -1;
    neapivct(12, 21, 0.52f, dir, ierr);
    if (posinnuc.ibound != 1) continue;
    const float* pf = nework.pne[1];
    const double pf2 = double(pf[0]) * pf[0] + double(pf[1]) * pf[1] + double(pf[2]) * pf[2];
    const double en = std::sqrt(pf2 + kPmass * kPmass);
    // neutrino energy in the nucleon rest frame: p_nu . p_N / M
    const double enstop = 0.52 * (en - pf[2]) / kPmass;
    EXPECT_GE(enstop, 0.55 - 1e-4);
    EXPECT_GT(pf2, 0.0);
  }
  // At 0.3 GeV the threshold can never be reached: the bounded redraw
  // returns the failure flag.
  nework = {};
  int ierr = -1;
  neapivct(12, 21, 0.3f, dir, ierr);
  EXPECT_EQ(ierr, 1);
}

TEST_F(ApivctTest, RegionsOutOfReachFailAtOnce) {
  // The highest nucleon-frame energy of a bound nucleon is E (E_N + pfmax)
  // / M, with pfmax = 0.225 GeV/c E / 0.7885: no redraw lifts a muon
  // neutrino below 0.5125 GeV (an electron neutrino below 0.4337 GeV) to
  // the cut, and the attempt fails after the two draws of the target.
  vesktarget = {6, 6, 0, 12};
  const float dir[3] = {0, 0, 1};
  struct Case {
    int ipar, mode;
    float e;
  };
  for (const Case& c : {Case{14, 21, 0.512f}, Case{14, 41, 0.505f}, Case{-14, -21, 0.51f},
                        Case{12, 21, 0.433f}, Case{-12, -41, 0.40f}, Case{14, 26, 0.50f}}) {
    nework = {};
    int ierr = -1;
    const std::uint64_t d0 = rlu_count();
    neapivct(c.ipar, c.mode, c.e, dir, ierr);
    EXPECT_EQ(ierr, 1) << c.ipar << " " << c.mode << " E " << c.e;
    EXPECT_EQ(rlu_count() - d0, 2u) << c.ipar << " " << c.mode << " E " << c.e;
  }
  // On a free proton the muon's mass closes the window 1.3 < W below a
  // nucleon-frame energy of about 0.58 GeV: at once too.
  vesktarget = {0, 0, 1, 1};
  for (const Case& c : {Case{14, 21, 0.56f}, Case{-14, -21, 0.57f}}) {
    nework = {};
    int ierr = -1;
    const std::uint64_t d0 = rlu_count();
    neapivct(c.ipar, c.mode, c.e, dir, ierr);
    EXPECT_EQ(ierr, 1) << c.ipar << " " << c.mode << " E " << c.e;
    EXPECT_LT(rlu_count() - d0, 10u) << c.ipar << " " << c.mode << " E " << c.e;
  }
  vesktarget = {6, 6, 0, 12};
  // Just above the reach events are made; on a free proton there is no cut.
  for (const Case& c : {Case{14, 21, 0.514f}, Case{12, 41, 0.436f}, Case{14, 41, 0.505f}}) {
    if (c.e == 0.505f) vesktarget = {0, 0, 1, 1};
    int made = 0;
    capture_stdout([&] {
      for (int k = 0; k < 200 && made == 0; ++k) {
        nework = {};
        int ierr = -1;
        neapivct(c.ipar, c.mode, c.e, dir, ierr);
        made += ierr == 0;
      }
    });
    EXPECT_GT(made, 0) << c.ipar << " " << c.mode << " E " << c.e;
  }
  EXPECT_EQ(posinnuc.ibound, 0);
}

TEST_F(ApivctTest, DeepInelasticBelowThresholdFails) {
  vesktarget = {0, 0, 1, 1};
  const float dir[3] = {0, 0, 1};
  nework = {};
  int ierr = -1;
  const std::string out = capture_stdout([&] { neapivct(14, 26, 1.5f, dir, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out.rfind(" Error in neapivct, Mode=", 0), 0u) << out;
  EXPECT_NE(out.find("< 2.0GeV"), std::string::npos) << out;
  EXPECT_NE(out.find("1.92"), std::string::npos) << out; // W = sqrt(3.70)
}

// On a stop signal the (x, y) sampler's 10^6 tries, the W window's 10^4
// calls and the generator's passes abandon the event at once, silently.
TEST_F(ApivctTest, StopSignalEndsTheTriesAtOnce) {
  vesktarget = {0, 0, 1, 1};
  const StopSignal stop;
  const std::uint64_t n0 = rlu_count();
  float x, y, w;
  int ierr = 0;
  EXPECT_TRUE(abandoned([&] { rnxy(14, 3.0f, x, y, 1, ierr); }));
  EXPECT_TRUE(abandoned([&] { rnw1320(14, 3.0f, x, y, w, 1, ierr); }));
  EXPECT_EQ(rlu_count() - n0, 0u);
  const float dir[3] = {0, 0, 1};
  for (int mode : {21, 41, 26}) {
    ierr = 0;
    bool gone = false;
    const std::string out =
        capture_stdout([&] { gone = abandoned([&] { neapivct(14, mode, 3.0f, dir, ierr); }); });
    EXPECT_TRUE(gone) << mode;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    EXPECT_EQ(out.find("retry"), std::string::npos) << out;
  }
  // The target nucleon and its Fermi motion only.
  EXPECT_LT(rlu_count() - n0, 1000u);
}

TEST_F(ApivctTest, RnxyDrawOrder) {
  // A point outside the region costs two numbers, a try inside three.
  const float r[] = {0.01f, 0.9f, 0.5f, 0.2f, 0.0f};
  rlu_script(r, 5);
  float x = -1, y = -1;
  int ierr = -1;
  rnxy(14, 3.0f, x, y, 1, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(x, 0.2f);
  EXPECT_EQ(y, 0.5f);
  EXPECT_EQ(rlu_count(), 5u);
  // Below every threshold the maximum is 0: warning and failure, no draw.
  rlu_script(r, 5);
  const std::string out = capture_stdout([&] { rnxy(16, 1.0f, x, y, 1, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out.rfind(" *** WARNING *** ERROR AT RNXY XMAX=0.E=", 0), 0u) << out;
  EXPECT_EQ(rlu_count(), 0u);
}
