// Interaction-mode selection: slot weights, the draw, the target split,
// the forced mode, totals that select nothing, and the real cross sections.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include "core/coh/coh.h"
#include "core/dis/apicrs.h"
#include "core/dis/apivct.h"
#include "core/driver/modsel.h"
#include "core/qe/qe.h"
#include "resonance/resonance.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "tests/support/support.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int kDraws = 20000;
#else
constexpr int kDraws = 100000;
#endif

// Synthetic cross sections: every function gives a value of its own, so a
// slot that calls the wrong function or takes the wrong share shows up.
float g_nan_spi = 0.0f;
float s_qeb(float, int) { return 1.0f; }
float s_qef(float, int) { return 2.0f; }
float s_ncf(float, int, int t) { return t == 2212 ? 3.0f : 99.0f; }
float s_ncb(float, int, int t) { return t == 2212 ? 4.0f : 5.0f; }
float s_coh(float, int, int icc) { return icc == 1 ? 9.0f : 4.5f; } // per nucleus
float s_api(float, int, int icc, float rpr, float& r) {
  EXPECT_EQ(rpr, -1.0f);
  r = icc == 1 ? 0.5f : 0.25f;
  return icc == 1 ? 6.0f : 4.0f;
}
float s_spi(float, int, int t) { return g_nan_spi != 0.0f ? NAN : 0.5f + 0.1f * t; }
float s_eta(float, int, int t) { return 0.2f + 0.01f * t; }
float s_ka(float, int, int t) { return 0.3f + 0.01f * t; }
float s_ga(float, int, int t) { return 0.4f + 0.01f * t; }
const ModselXsec kSynthetic = {s_qeb, s_qef, s_ncf, s_ncb, s_coh,  s_api,
                               s_spi, s_eta, s_ka,  s_ga,  nullptr};

float s_zero(float, int) { return 0.0f; }
float s_zero3(float, int, int) { return 0.0f; }
float s_zapi(float, int, int, float, float& r) {
  r = 0.5f;
  return 0.0f;
}
const ModselXsec kZero = {s_zero, s_zero,  s_zero3, s_zero3, s_zero3,
                          s_zapi, s_zero3, s_zero3, s_zero3, s_zero3, nullptr};

// Oxygen with two free protons: shares n 8/18, p 10/18, free 2/18.
constexpr float kH = 18.0f, kN = 8.0f / kH, kP = 10.0f / kH, kF = 2.0f / kH;

// Expected slot weights of the synthetic functions, from the slot tables.
std::vector<double> expected_neu() {
  auto spi = [](int t) { return 0.5 + 0.1 * t; };
  return {1 * kN,       spi(1) * kP,  spi(2) * kN,  spi(3) * kN, 6 * 0.5,   spi(11) * kN,
          spi(12) * kP, spi(13) * kN, spi(14) * kP, 4 * 0.25,    3 * kF,    4 * (kP - kF),
          5 * kN,       9 / kH,       4.5 / kH,     0.21 * kN,   0.31 * kN, 0.32 * kP,
          0.31 * kN,    0.41 * kN,    0.42 * kP,    0,           6 * 0.5,   4 * 0.75,
          0.41 * kN,    0.51 * kN,    0.52 * kP};
}
std::vector<double> expected_neub() {
  auto spi = [](int t) { return 0.5 + 0.1 * t; };
  return {2 * kF,        spi(4) * kN,  spi(5) * kP,  spi(6) * kP, 6 * 0.5,       spi(15) * kN,
          spi(16) * kP,  spi(17) * kN, spi(18) * kP, 4 * 0.25,    1 * (kP - kF), 3 * kF,
          4 * (kP - kF), 5 * kN,       9 / kH,       4.5 / kH,    0.22 * kP,     0.33 * kN,
          0.34 * kP,     0.32 * kP,    0.43 * kN,    0.44 * kP,   6 * 0.5,       4 * 0.75,
          0.42 * kP,     0.53 * kN,    0.54 * kP};
}

// Slots with target "proton, split" and slots on a free proton or nucleus.
const std::vector<int> kSplitNeu = {2, 7, 9, 18, 21, 27};
const std::vector<int> kSplitNeub = {3, 4, 7, 9, 17, 19, 20, 22, 25, 27};
const std::vector<int> kFreeNeu = {11, 14, 15};
const std::vector<int> kFreeNeub = {1, 12, 15, 16};

// A scratch directory with copies of the generator's tables, the working
// directory while it lives.
class TablesDir {
public:
  explicit TablesDir(const std::string& name) : dir_(scratch_dir(name)) {
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(source_path("data")))
      if (e.path().extension() == ".dat")
        fs::copy_file(e.path(), fs::path(dir_) / e.path().filename());
    old_ = fs::current_path().string();
    EXPECT_EQ(chdir(dir_.c_str()), 0);
  }
  ~TablesDir() {
    EXPECT_EQ(chdir(old_.c_str()), 0);
    std::filesystem::remove_all(dir_);
  }

private:
  std::string dir_, old_;
};

bool has(const std::vector<int>& v, int x) {
  for (int y : v)
    if (y == x) return true;
  return false;
}

class ModeSelection : public ::testing::Test {
protected:
  void SetUp() override {
    vesktarget = {8, 8, 2, 16};
    veskcard = VeskcardRecord{};
    for (int i = 0; i < kModeSlots; ++i) veskcard.crsvesk[i] = veskcard.crsveskb[i] = 1.0f;
    nemodsel_set_xsec(&kSynthetic);
    g_nan_spi = 0.0f;
  }
  void TearDown() override {
    nemodsel_set_xsec(nullptr);
    rlu_script(nullptr, 0);
    if (nenupr_kept) nenupr = nenupr_before;
  }
  // The real tables on carbon with the default Fermi momenta and
  // potentials (put back after the test).
  void real_tables_on_carbon(int cohepi) {
    nemodsel_set_xsec(nullptr);
    vesktarget = {6, 6, 0, 12};
    veskdis = {12, 1};
    veskcoh.necohepi = cohepi;
    nenupr_before = nenupr;
    nenupr_kept = true;
    nenupr.pfsurf = nenupr.pfmax = 0.225f;
    nenupr.vnuini = -0.0265651f;
    nenupr.vnufin = -0.0f;
  }
  NenuprRecord nenupr_before{};
  bool nenupr_kept = false;
};

TEST_F(ModeSelection, SlotWeightsFollowTheTables) {
  for (int ip : {14, -14, 12, -12}) {
    float buf[kModeSlots];
    nemodsel_weights(ip, 1.0f, buf);
    const std::vector<double> w = ip > 0 ? expected_neu() : expected_neub();
    double cum = 0.0;
    for (int i = 0; i < kModeSlots; ++i) {
      cum += w[i];
      EXPECT_NEAR(buf[i], cum, 1e-5 * cum + 1e-7) << "ip " << ip << " slot " << i + 1;
    }
  }
  const int neu[kModeSlots] = {1,  11, 12, 13, 21, 31, 32, 33, 34, 41, 51, 51, 52, 16,
                               36, 22, 42, 43, 23, 44, 45, 0,  26, 46, 17, 38, 39};
  for (int i = 0; i < kModeSlots; ++i) {
    EXPECT_EQ(nemodsel_mode(14, i + 1), neu[i]);
    const int b = nemodsel_mode(-14, i + 1);
    EXPECT_LE(b, 0);
  }
  EXPECT_EQ(nemodsel_mode(-14, 11), -1);
  EXPECT_EQ(nemodsel_mode(-14, 12), -51);
  EXPECT_EQ(nemodsel_mode(-14, 17), -22);
  EXPECT_EQ(nemodsel_mode(-14, 22), -45);
}

TEST_F(ModeSelection, FactorsWeighTheirSlotsOnly) {
  veskcard.crsvesk[2] = 0.0f;  // slot 3
  veskcard.crsvesk[10] = 3.0f; // slot 11
  float buf[kModeSlots];
  nemodsel_weights(14, 1.0f, buf);
  std::vector<double> w = expected_neu();
  w[2] = 0.0;
  w[10] *= 3.0;
  double cum = 0.0;
  for (int i = 0; i < kModeSlots; ++i) {
    cum += w[i];
    EXPECT_NEAR(buf[i], cum, 1e-5 * cum) << "slot " << i + 1;
  }
}

// Chi-squared of the chosen (mode, bound) against the slot weights, with the
// split slots divided free : bound = 2 : 8.
TEST_F(ModeSelection, ChoiceFrequenciesFollowTheWeights) {
  for (int ip : {14, -14}) {
    const std::vector<double> w = ip > 0 ? expected_neu() : expected_neub();
    const auto& split = ip > 0 ? kSplitNeu : kSplitNeub;
    const auto& freee = ip > 0 ? kFreeNeu : kFreeNeub;
    double tot = 0.0;
    for (double x : w) tot += x;
    std::map<std::pair<int, int>, double> expect;
    for (int s = 1; s <= kModeSlots; ++s) {
      const int mode = nemodsel_mode(ip, s);
      const double p = w[s - 1] / tot;
      if (p == 0.0) continue;
      if (has(split, s)) {
        expect[{mode, 0}] += p * (kF / kP);
        expect[{mode, 1}] += p * (1.0 - kF / kP);
      } else {
        expect[{mode, has(freee, s) ? 0 : 1}] += p;
      }
    }
    std::map<std::pair<int, int>, int> seen;
    for (int k = 0; k < kDraws; ++k) {
      const int m = nemodsel(ip, 1.0f);
      ++seen[{m, posinnuc.ibound}];
    }
    double chi2 = 0.0;
    for (const auto& [key, p] : expect) {
      const double e = p * kDraws;
      const double d = seen[key] - e;
      chi2 += d * d / e;
    }
    for (const auto& [key, n] : seen)
      EXPECT_TRUE(expect.count(key)) << "mode " << key.first << " bound " << key.second;
    // About 35 categories: chi2 > 80 has a chance below 1e-4.
    EXPECT_LT(chi2, 80.0) << "ip " << ip << " over " << expect.size() << " categories";
  }
}

TEST_F(ModeSelection, DrawOrderAndSplit) {
  float buf[kModeSlots];
  nemodsel_weights(14, 1.0f, buf);
  const float tot = buf[kModeSlots - 1];
  struct Case {
    float r1, r2;
    int mode, bound, draws;
  } cases[] = {
      {0.5f * buf[0] / tot, 0.0f, 1, 1, 1},                         // slot 1: bound neutron
      {(buf[0] + 0.5f * (buf[1] - buf[0])) / tot, 0.1f, 11, 0, 2},  // slot 2, 0.2 > 0.1: free
      {(buf[0] + 0.5f * (buf[1] - buf[0])) / tot, 0.3f, 11, 1, 2},  // slot 2, bound
      {(buf[9] + 0.5f * (buf[10] - buf[9])) / tot, 0.0f, 51, 0, 1}, // slot 11: free proton
      {(buf[10] + 0.5f * (buf[11] - buf[10])) / tot, 0.0f, 51, 1, 1},
      {(buf[12] + 0.5f * (buf[13] - buf[12])) / tot, 0.0f, 16, 0, 1}, // coherent
      {0.99999f, 0.9f, 39, 1, 2},                                     // last slot, split
  };
  for (const Case& c : cases) {
    const float script[2] = {c.r1, c.r2};
    rlu_script(script, 2);
    EXPECT_EQ(nemodsel(14, 1.0f), c.mode) << c.r1;
    EXPECT_EQ(posinnuc.ibound, c.bound) << c.r1;
    EXPECT_EQ(rlu_count(), static_cast<std::uint64_t>(c.draws)) << c.r1;
  }
  // No free protons: the split draw is still made and leaves the nucleon bound.
  vesktarget.numfrep = 0;
  nemodsel_weights(14, 1.0f, buf);
  const float script[2] = {(buf[0] + 0.5f * (buf[1] - buf[0])) / buf[26], 0.0001f};
  rlu_script(script, 2);
  EXPECT_EQ(nemodsel(14, 1.0f), 11);
  EXPECT_EQ(posinnuc.ibound, 1);
  EXPECT_EQ(rlu_count(), 2u);
  // IP 0: mode 0, bound, nothing drawn.
  rlu_script(script, 2);
  EXPECT_EQ(nemodsel(0, 1.0f), 0);
  EXPECT_EQ(posinnuc.ibound, 1);
  EXPECT_EQ(rlu_count(), 0u);
}

TEST_F(ModeSelection, ForcedMode) {
  float buf[kModeSlots];
  nemodsel_weights(14, 1.0f, buf);
  const float tot = buf[26];
  // Mode 51: slot 13 (mode 52) and slot 1 are redrawn; slot 12 stands.
  veskcard.nemodflg = 51;
  const float script[3] = {(buf[11] + 0.5f * (buf[12] - buf[11])) / tot, 0.1f * buf[0] / tot,
                           (buf[10] + 0.5f * (buf[11] - buf[10])) / tot};
  rlu_script(script, 3);
  EXPECT_EQ(nemodsel(14, 1.0f), 51);
  EXPECT_EQ(posinnuc.ibound, 1);
  EXPECT_EQ(rlu_count(), 3u);
  // Over many draws slots 11 and 12 in proportion to their weights.
  rlu_script(nullptr, 0);
  int nfree = 0;
  const int n = kDraws / 5;
  for (int k = 0; k < n; ++k) {
    ASSERT_EQ(nemodsel(14, 1.0f), 51);
    nfree += posinnuc.ibound == 0;
  }
  const double pf = (buf[10] - buf[9]) / (buf[11] - buf[9]);
  EXPECT_NEAR(nfree / double(n), pf, 5.0 * std::sqrt(pf * (1 - pf) / n));
  // Mode 11: only slot 2, the split still decides.
  veskcard.nemodflg = 11;
  for (int k = 0; k < 200; ++k) ASSERT_EQ(nemodsel(14, 1.0f), 11);
  // A forced mode with a small share that the redraws miss gives up after
  // the bound (the draws all land on the last slot).
  const float share2 = (buf[1] - buf[0]) / tot;
  veskcard.crsvesk[1] = 3.0f * kModselDirectShare / share2;
  {
    const std::vector<float> miss(kModselMaxRedraw, 0.99999f);
    rlu_script(miss.data(), miss.size());
    EXPECT_EQ(nemodsel(14, 1.0f), 0);
    EXPECT_EQ(rlu_count(), static_cast<std::uint64_t>(kModselMaxRedraw));
  }
  // Below kModselDirectShare (here below what the sum of the slots
  // resolves) one draw picks among the forced mode's own slots, and the
  // split decides as before.
  veskcard.crsvesk[1] = 1e-7f; // about 2e-9 of the total
  {
    const float pick[2] = {0.7f, 0.9f};
    rlu_script(pick, 2);
    EXPECT_EQ(nemodsel(14, 1.0f), 11);
    EXPECT_EQ(rlu_count(), 2u);
  }
  // Mode 51 of a tiny weight: slot 11 (free proton, 1/3) or 12 (bound,
  // 16/9) in proportion to their own weights, from the one draw.
  veskcard.nemodflg = 51;
  veskcard.crsvesk[10] = veskcard.crsvesk[11] = 1e-8f;
  for (const auto& [r, ibound] : {std::pair{0.15f, 0}, std::pair{0.16f, 1}}) {
    const float pick[1] = {r};
    rlu_script(pick, 1);
    EXPECT_EQ(nemodsel(14, 1.0f), 51) << r;
    EXPECT_EQ(posinnuc.ibound, ibound) << r;
    EXPECT_EQ(rlu_count(), 1u) << r;
  }
  veskcard.crsvesk[10] = veskcard.crsvesk[11] = 1.0f;
  veskcard.nemodflg = 11;
  // A forced mode without weight selects nothing, at once.
  veskcard.crsvesk[1] = 0.0f;
  const float one[1] = {0.5f};
  rlu_script(one, 1);
  EXPECT_EQ(nemodsel(14, 1.0f), 0);
  EXPECT_EQ(rlu_count(), 0u);
  EXPECT_TRUE(nemodsel_valid_forced(0));
  EXPECT_TRUE(nemodsel_valid_forced(-1));
  EXPECT_TRUE(nemodsel_valid_forced(46));
  EXPECT_FALSE(nemodsel_valid_forced(-11));
  EXPECT_FALSE(nemodsel_valid_forced(5));
}

// On a stop signal the redraws of a forced mode that is almost never drawn
// (up to 10^6) abandon the event after the first miss; a hit still selects
// the mode.
TEST_F(ModeSelection, StopSignalEndsTheForcedRedraws) {
  veskcard.nemodflg = 11;
  float b0[kModeSlots];
  nemodsel_weights(14, 1.0f, b0);
  // Three times the smallest share the redraws take (about 3e-7).
  veskcard.crsvesk[1] = 3.0f * kModselDirectShare * b0[26] / (b0[1] - b0[0]);
  const StopSignal stop;
  const std::uint64_t before = rlu_count();
  EXPECT_TRUE(abandoned([] { nemodsel(14, 1.0f); }));
  EXPECT_EQ(rlu_count() - before, 1u);
  veskcard.crsvesk[1] = 1.0f;
  float buf[kModeSlots];
  nemodsel_weights(14, 1.0f, buf);
  const float hit[2] = {(buf[0] + 0.5f * (buf[1] - buf[0])) / buf[26], 0.9f};
  rlu_script(hit, 2);
  EXPECT_EQ(nemodsel(14, 1.0f), 11);
}

TEST_F(ModeSelection, ZeroOrNanTotalSelectsNothing) {
  const float one[1] = {0.5f};
  // Every factor 0.
  for (int i = 0; i < kModeSlots; ++i) veskcard.crsvesk[i] = veskcard.crsveskb[i] = 0.0f;
  for (int ip : {14, -14}) {
    rlu_script(one, 1);
    EXPECT_EQ(nemodsel(ip, 1.0f), 0);
    EXPECT_EQ(rlu_count(), 0u);
  }
  // Every cross section 0.
  for (int i = 0; i < kModeSlots; ++i) veskcard.crsvesk[i] = veskcard.crsveskb[i] = 1.0f;
  nemodsel_set_xsec(&kZero);
  for (int ip : {14, -14}) EXPECT_EQ(nemodsel(ip, 1.0f), 0);
  // One NaN cross section.
  nemodsel_set_xsec(&kSynthetic);
  g_nan_spi = 1.0f;
  for (int ip : {14, -14}) EXPECT_EQ(nemodsel(ip, 1.0f), 0);
}

// Slot weights of the generator's own cross sections, each function called
// here as the slot tables name it, on the fixture's target (shares n 8/18,
// p 10/18, free p 2/18; coherent per nucleus over 18), factors 1.
std::vector<double> real_weights(int ip, float e) {
  float rcc = 0, rnc = 0;
  const double acc = fnapicrs(e, ip, 1, -1.0f, rcc), anc = fnapicrs(e, ip, 0, -1.0f, rnc);
  auto spi = [&](int t) { return double(rsspicrs(e, ip, t)); };
  auto eta = [&](int t) { return double(rssetcrs(e, ip, t)); };
  auto ka = [&](int t) { return double(rsskcrs(e, ip, t)); };
  auto ga = [&](int t) { return double(rssgcrs(e, ip, t)); };
  const double coc = cohcrsne(e, ip, 1) / kH, con = cohcrsne(e, ip, 0) / kH;
  const double ncfp = fnelscrn(e, ip, 2212), ncbp = fnelspan(e, ip, 2212),
               ncbn = fnelspan(e, ip, 2112);
  if (ip > 0)
    return {fnelspau_select(e, ip) * kN,
            spi(1) * kP,
            spi(2) * kN,
            spi(3) * kN,
            acc * rcc,
            spi(11) * kN,
            spi(12) * kP,
            spi(13) * kN,
            spi(14) * kP,
            anc * rnc,
            ncfp * kF,
            ncbp * (kP - kF),
            ncbn * kN,
            coc,
            con,
            eta(1) * kN,
            eta(11) * kN,
            eta(12) * kP,
            ka(1) * kN,
            ka(11) * kN,
            ka(12) * kP,
            0.0,
            acc * (1 - rcc),
            anc * (1 - rnc),
            ga(1) * kN,
            ga(11) * kN,
            ga(12) * kP};
  return {fnelscrs(e, ip) * kF,
          spi(4) * kN,
          spi(5) * kP,
          spi(6) * kP,
          acc * rcc,
          spi(15) * kN,
          spi(16) * kP,
          spi(17) * kN,
          spi(18) * kP,
          anc * rnc,
          fnelspau_select(e, ip) * (kP - kF),
          ncfp * kF,
          ncbp * (kP - kF),
          ncbn * kN,
          coc,
          con,
          eta(2) * kP,
          eta(13) * kN,
          eta(14) * kP,
          ka(2) * kP,
          ka(13) * kN,
          ka(14) * kP,
          acc * (1 - rcc),
          anc * (1 - rnc),
          ga(2) * kP,
          ga(13) * kN,
          ga(14) * kP};
}

// With the generator's own cross sections on the fixture's target: the
// cumulative weights against those built here from the functions, and
// each mode's share of the selections against its share of that total.
TEST_F(ModeSelection, RealCrossSectionShares) {
  const TablesDir tables("modsel");
  nemodsel_set_xsec(nullptr);
  veskdis = {12, 1};
  veskcoh.necohepi = 0;
  nenupr.pfsurf = nenupr.pfmax = 0.225f;
  for (int ip : {-14, 12}) {
    float buf[kModeSlots];
    std::vector<double> w;
    capture_stdout([&] {
      nemodsel_weights(ip, 1.0f, buf);
      w = real_weights(ip, 1.0f);
    });
    double cum = 0.0, tot = 0.0;
    for (double x : w) tot += x;
    for (int i = 0; i < kModeSlots; ++i) {
      cum += w[i];
      EXPECT_NEAR(buf[i], cum, 1e-5 * tot) << "ip " << ip << " slot " << i + 1;
    }
  }
  for (float e : {1.0f, 10.0f}) {
    float buf[kModeSlots];
    std::vector<double> w;
    capture_stdout([&] {
      nemodsel_weights(14, e, buf);
      w = real_weights(14, e);
    });
    std::map<int, double> share;
    double tot = 0.0, cum = 0.0;
    for (double x : w) tot += x;
    for (int s = 1; s <= kModeSlots; ++s) {
      share[nemodsel_mode(14, s)] += w[s - 1] / tot;
      cum += w[s - 1];
      EXPECT_NEAR(buf[s - 1], cum, 1e-5 * tot) << "E " << e << " slot " << s;
    }
    EXPECT_GT(share[1], 0.02);
    std::map<int, int> seen;
    const int n = kDraws;
    capture_stdout([&] {
      for (int k = 0; k < n; ++k) ++seen[nemodsel(14, e)];
    });
    for (const auto& [mode, p] : share) {
      const double sd = std::sqrt(p * (1 - p) / n);
      EXPECT_NEAR(seen[mode] / double(n), p, 5 * sd + 1e-9) << "E " << e << " mode " << mode;
    }
    for (const auto& [mode, k] : seen)
      if (k > 0) {
        EXPECT_GT(share[mode], 0.0) << mode;
      }
  }
}

// With the generator's own cross sections on carbon: a slot whose
// generator cannot make an event at the energy, or only at a cost of over
// 0.1 s (its reach function), weighs nothing, so that the
// mode is never chosen there and a forced one fails at once, without a
// draw.  Bound quasi-elastic and neutral-current elastic scattering below
// the energy balance of the bound kinematics (the table's interpolation
// from its first node reaches below it) and its margin, deep-inelastic
// scattering below W = 2 GeV (the interpolation from the last zero row,
// and totals too small for a multi-pion share, which give the
// deep-inelastic slot all) and its margin, multi-pion production below its
// Fermi reach.
TEST_F(ModeSelection, ModesThatCannotBeMadeWeighNothing) {
  const TablesDir tables("modsel-reach");
  real_tables_on_carbon(0);
  struct Case {
    int ip;
    float e;
    std::vector<int> slots;
    bool open;
  };
  // Bound elastic thresholds 0.025819 (nu_e), 0.028333 (anti-nu_e),
  // 0.130966 (nu_mu), 0.133480 GeV (anti-nu_mu), closed on to 2 MeV above
  // them; deep inelastic W = 2 GeV at 1.6589 GeV, closed on to W = 2.05 GeV
  // (1.7666 GeV); the multi-pion Fermi reach of nu_mu, 0.512524 GeV, closed
  // on to 0.2 % above it.
  const Case cases[] = {
      {12, 0.0255f, {1, 12, 13}, false},   {12, 0.0277f, {1, 12, 13}, false},
      {12, 0.0279f, {1, 12, 13}, true},    {-12, 0.0280f, {11, 13, 14}, false},
      {-12, 0.0302f, {11, 13, 14}, false}, {-12, 0.0305f, {11, 13, 14}, true},
      {14, 0.1300f, {1}, false},           {14, 0.1328f, {1}, false},
      {14, 0.1331f, {1}, true},            {-14, 0.1330f, {11}, false},
      {-14, 0.1353f, {11}, false},         {-14, 0.1356f, {11}, true},
      {14, 1.62f, {23, 24}, false},        {-12, 1.658f, {23, 24}, false},
      {14, 1.85f, {23, 24}, true},         {-12, 1.70f, {23, 24}, false},
      {-12, 1.7660f, {23, 24}, false},     {-12, 1.7675f, {23, 24}, true},
      {14, 0.505f, {23}, false},           {-14, 0.55f, {23}, false},
      {14, 0.5125f, {5, 10}, false},       {14, 0.5134f, {5, 10}, false},
      {14, 0.5137f, {5, 10}, true},
  };
  capture_stdout([] {
    float buf[kModeSlots];
    nemodsel_weights(14, 1.0f, buf); // the tables' loading lines
  });
  for (const Case& c : cases) {
    float buf[kModeSlots];
    nemodsel_weights(c.ip, c.e, buf);
    for (int slot : c.slots) {
      const float w = buf[slot - 1] - (slot > 1 ? buf[slot - 2] : 0.0f);
      if (c.open)
        EXPECT_GT(w, 0.0f) << "nu " << c.ip << " E " << c.e << " slot " << slot;
      else
        EXPECT_EQ(w, 0.0f) << "nu " << c.ip << " E " << c.e << " slot " << slot;
      veskcard.nemodflg = std::abs(nemodsel_mode(c.ip, slot));
      const std::uint64_t d0 = rlu_count();
      const int got = nemodsel(c.ip, c.e);
      if (c.open) {
        EXPECT_EQ(std::abs(got), veskcard.nemodflg) << "nu " << c.ip << " E " << c.e;
      } else {
        EXPECT_EQ(got, 0) << "nu " << c.ip << " E " << c.e << " slot " << slot;
        EXPECT_EQ(rlu_count(), d0) << "nu " << c.ip << " E " << c.e << " slot " << slot;
      }
      veskcard.nemodflg = 0;
    }
    // The multi-pion slots keep their weights where their generator
    // reaches.
    for (int icc : {1, 0}) {
      float r = 0.0f;
      const float a = fnapicrs(c.e, c.ip, icc, -1.0f, r);
      const int slot = icc == 1 ? 5 : 10;
      const bool open = neapivct_reach(c.e, c.ip, nemodsel_mode(c.ip, slot));
      EXPECT_NEAR(buf[slot - 1] - buf[slot - 2], open ? a * r : 0.0f, 1e-6f * buf[slot - 1])
          << "nu " << c.ip << " E " << c.e;
    }
  }
}

// The same for the resonance slots: where no Fermi momentum (pfmax head-on)
// lifts the nucleon-frame energy to where the channel's cross section
// exceeds the front end's 1e-5, on a nucleus (the Lambda K modes below
// 0.75 to 0.81 GeV, where the tables still give up to 1e-7) and where the
// slot's nucleons are all free protons (eta, Lambda K and photon modes up to
// their table's 1e-5, and on to where the sampler reaches a W above its
// lowest: 43 for nu_e to 0.711 GeV, -23 for anti-nu_mu to 1.097 GeV).  A
// slot that bound protons can make keeps its weight beside free ones that
// cannot.
TEST_F(ModeSelection, ResonanceSlotsTheFrontEndCannotOpenWeighNothing) {
  const TablesDir tables("modsel-resreach");
  nemodsel_set_xsec(nullptr);
  veskdis = {12, 1};
  veskcoh.necohepi = 0;
  const NenuprRecord keep = nenupr;
  nenupr.pfsurf = nenupr.pfmax = 0.225f;
  const VesktargetRecord carbon = {6, 6, 0, 12}, oxygen = {8, 8, 0, 16}, oxygen_2p = {8, 8, 2, 16},
                         protons = {0, 0, 2, 56};
  struct Case {
    VesktargetRecord target;
    int ip;
    float e;
    std::vector<int> slots;
    bool open;
  };
  const Case cases[] = {
      {carbon, 12, 0.70f, {19, 20, 21}, false}, // 23, 44, 45
      {carbon, 12, 0.76f, {20, 21}, false},     {carbon, 12, 0.76f, {19}, true},
      {carbon, 12, 0.80f, {19, 20, 21}, true},  {carbon, 14, 0.78f, {20, 21}, false},
      {carbon, 14, 0.80f, {20, 21}, true},      {carbon, -12, 0.80f, {21, 22}, false}, // -44, -45
      {carbon, -14, 0.81f, {21, 22}, true},     {oxygen_2p, -14, 0.95f, {20}, true}, // -23
      {oxygen_2p, 12, 0.65f, {18}, true},       // 43
      {protons, 12, 0.65f, {18}, false},        {protons, 12, 0.70f, {18}, false},
      {protons, 12, 0.72f, {18}, true},
      {protons, -12, 0.70f, {17}, false}, // -22
      {protons, -12, 0.76f, {17}, true},        {protons, -14, 0.95f, {20}, false},
      {protons, -14, 1.05f, {20}, false},       {protons, -14, 1.10f, {20}, true},        {protons, -14, 0.40f, {25}, false}, // -17
      {protons, -14, 0.47f, {25}, true},
      // Lambda K NC of anti-nu_e on oxygen: opens at 0.80676 GeV, closed on
      // to 0.2 % above, where an event costs 0.05 to 13 s.
      {oxygen, -12, 0.80686f, {21}, false},     {oxygen, -12, 0.8082f, {21}, false},
      {oxygen, -12, 0.8086f, {21}, true},
  };
  capture_stdout([] {
    float buf[kModeSlots];
    nemodsel_weights(14, 1.0f, buf); // the tables' loading lines
  });
  for (const Case& c : cases) {
    vesktarget = c.target;
    float buf[kModeSlots];
    nemodsel_weights(c.ip, c.e, buf);
    for (int slot : c.slots) {
      const float w = buf[slot - 1] - buf[slot - 2];
      const std::string where = "target " + std::to_string(c.target.numbndp) + " nu " +
                                std::to_string(c.ip) + " E " + std::to_string(c.e) + " slot " +
                                std::to_string(slot);
      if (c.open) {
        EXPECT_GT(w, 0.0f) << where;
        continue;
      }
      EXPECT_EQ(w, 0.0f) << where;
      veskcard.nemodflg = std::abs(nemodsel_mode(c.ip, slot));
      const std::uint64_t d0 = rlu_count();
      EXPECT_EQ(nemodsel(c.ip, c.e), 0) << where;
      EXPECT_EQ(rlu_count(), d0) << where;
      veskcard.nemodflg = 0;
    }
  }
  nenupr = keep;
}

// Kartavtsev modes forced just above the first non-zero node of their
// table (0.16 GeV for nu_e CC and NC), where the weight is below what the
// single-precision sum of the slots resolves: the one draw among the
// forced mode's own slots makes them.
TEST_F(ModeSelection, ForcedModeBelowWhatTheSumResolves) {
  const TablesDir tables("modsel-kart");
  real_tables_on_carbon(1);
  capture_stdout([] {
    float buf[kModeSlots];
    nemodsel_weights(12, 1.0f, buf); // the tables' loading lines
  });
  for (const auto& [mode, slot] : {std::pair{16, 14}, std::pair{36, 15}}) {
    for (float e : {0.1600001f, 0.160001f, 0.16001f}) {
      float buf[kModeSlots];
      nemodsel_weights(12, e, buf);
      const float w = buf[slot - 1] - buf[slot - 2];
      EXPECT_LT(w, kModselDirectShare * buf[26]) << mode << " E " << e;
      EXPECT_GT(cohcrsne(e, 12, mode == 16 ? 1 : 0), 0.0f) << mode << " E " << e;
      veskcard.nemodflg = mode;
      const std::uint64_t d0 = rlu_count();
      EXPECT_EQ(nemodsel(12, e), mode) << " E " << e;
      EXPECT_EQ(rlu_count() - d0, 1u) << mode << " E " << e;
      EXPECT_EQ(posinnuc.ibound, 0);
    }
  }
  veskcard.nemodflg = 0;
  veskcoh.necohepi = 0;
}

} // namespace
