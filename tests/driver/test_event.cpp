// Event driver and the steps after the primary interaction, with scripted
// fakes of the generators and of the nuclear transport.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/driver/deex.h"
#include "core/driver/event.h"
#include "core/base/mass.h"
#include "core/driver/modsel.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "core/base/target.h"
#include "core/base/vector.h"
#include "deps/cern/fortran.h"
#include "nucleus/records.h"
#include "tests/support/support.h"

namespace {

// ---- Scriptable transport ---------------------------------------------------

struct Product {
  int code;
  float p[3];
  float x[3];
};

// One answer of the pion transport.
struct PionAnswer {
  int nzig;
  int kfi; // 0: the incoming code
  float pout[3];
  bool same_p; // POUT = PIN
  std::vector<Product> products;
};

std::deque<PionAnswer> g_pion;
struct PionCall {
  int kin;
  float x[3], pin[3];
  int parent; // piinth current parent at the call
};
std::vector<PionCall> g_pion_calls;
int g_eta_parent = -1, g_omega_parent = -1, g_nrintr = 0;
int g_eta_ndis = 0, g_eta_kin1 = 0, g_eta_kin2 = 0, g_omega_nflag = 1, g_kaon_ko = 0;
std::vector<Product> g_omega_products;

void push(SecondaryBuffer& b, const Product& q) {
  if (b.nsec >= kMaxSecondaries) return; // the transport drops the excess
  const int k = b.nsec++;
  b.ipsec[k] = q.code;
  for (int c = 0; c < 3; ++c) b.psec[k][c] = q.p[c], b.possec[k][c] = q.x[c];
  b.iorgsec[k] = b.iparsec;
}

void f_eftrace(float, float, int kin, const float x[3], const float pin[3], int& nabs, int& nzig,
               int& kfi, float pout[3]) {
  PionCall call{kin, {x[0], x[1], x[2]}, {pin[0], pin[1], pin[2]}, piinth.iparsec};
  g_pion_calls.push_back(call);
  const bool pion = kin == 211 || kin == -211 || kin == 111;
  if (!pion || g_pion.empty()) {
    nabs = -1, nzig = 0, kfi = kin;
    for (int c = 0; c < 3; ++c) pout[c] = pin[c];
    return;
  }
  PionAnswer a = g_pion.front();
  g_pion.pop_front();
  nzig = a.nzig;
  kfi = a.kfi ? a.kfi : kin;
  nabs = kfi == 100000 ? 0 : -1;
  for (int c = 0; c < 3; ++c) pout[c] = a.same_p ? pin[c] : a.pout[c];
  for (const Product& q : a.products) push(piinth, q);
}

void f_eftrceta(const float x[3], const float pin[3], int& nscat, int& ndis, float po1[3],
                float po2[3], int& kin1, int& kin2) {
  g_eta_parent = piinth.iparsec;
  nscat = 1;
  ndis = g_eta_ndis;
  kin1 = g_eta_kin1;
  kin2 = g_eta_kin2;
  for (int c = 0; c < 3; ++c) po1[c] = 0.5f * pin[c], po2[c] = 0.25f * pin[c] + x[c] * 0.0f;
}

void f_eftrcka(const float pin[3], int kin, float pout[3], int& ko, const float*) {
  ko = g_kaon_ko ? g_kaon_ko : kin;
  for (int c = 0; c < 3; ++c) pout[c] = pin[c] + 10.0f;
}

void f_eftrcomega(const float*, const float*, int, int& nflag) {
  g_omega_parent = omegaout.iparsec;
  for (const Product& q : g_omega_products) push(omegaout, q);
  nflag = g_omega_nflag;
}

bool g_signal_in_nrintr = false; // a stop signal comes in the last step of the event
void f_nrintr() {
  ++g_nrintr;
  if (g_signal_in_nrintr) runctl_set_interrupted(SIGTERM);
}

const TransportEntries kFake = {f_eftrace, f_eftrceta, f_eftrcka, f_eftrcomega, f_nrintr};

// ---- Scriptable generators -------------------------------------------------

int g_gen_ierr = 0, g_gen_ibound = 99, g_gen_calls = 0;
int g_gen_signal_at = 0; // the call of a generator during which a stop signal comes
float g_gen_dir[3];
std::string g_gen_name;
int g_gen_numne = 5;
float g_p5[3] = {0.3f, 0.0f, 0.4f};

void fill_primary(int ip, int mode, float e, const float dir[3]) {
  if (++g_gen_calls == g_gen_signal_at) runctl_set_interrupted(SIGTERM);
  for (int c = 0; c < 3; ++c) g_gen_dir[c] = dir[c];
  nework.modene = mode;
  nework.numne = g_gen_numne;
  const int codes[6] = {ip, 2112, ip - 1, 2212, 211, 111};
  const float p[6][3] = {{e * dir[0], e * dir[1], e * dir[2]},
                         {0.1f, 0.0f, 0.0f},
                         {0.0f, 0.2f, 0.5f},
                         {0.1f, -0.2f, 0.2f},
                         {g_p5[0], g_p5[1], g_p5[2]},
                         {0.0f, 0.0f, 0.0f}};
  for (int i = 0; i < nework.numne; ++i) {
    nework.ipne[i] = codes[i];
    for (int c = 0; c < 3; ++c) nework.pne[i][c] = p[i][c];
    nework.iorgne[i] = i < 2 ? 0 : 1;
    nework.iflgne[i] = i < 2 ? -1 : 0;
    nework.icrnne[i] = i < 2 ? 0 : 1;
  }
  if (g_gen_ibound != 99) posinnuc.ibound = g_gen_ibound;
}

void g_elsvcp(int ip, float e, const float dir[3], int& ierr) {
  g_gen_name = "neelsvcp";
  fill_primary(ip, ip > 0 ? 1 : -1, e, dir);
  ierr = g_gen_ierr;
}
void g_elsvct(int ip, float e, const float dir[3], int& ierr) {
  g_gen_name = "neelsvct";
  fill_primary(ip, ip > 0 ? 1 : -1, e, dir);
  ierr = g_gen_ierr;
}
void g_coh(int ip, float e, int mode, const float dir[3], int& ierr) {
  g_gen_name = "necohvct";
  fill_primary(ip, mode, e, dir);
  posinnuc.ibound = 0;
  ierr = g_gen_ierr;
}
void g_res(int ip, int mode, float e, const float dir[3], int& ierr) {
  g_gen_name = "resonance";
  fill_primary(ip, mode, e, dir);
  ierr = g_gen_ierr;
}
void g_api(int ip, int mode, float e, const float dir[3], int& ierr) {
  g_gen_name = "neapivct";
  fill_primary(ip, mode, e, dir);
  ierr = g_gen_ierr;
}
void g_elsvnp(int ip, float e, const float dir[3], int& ierr, int mode) {
  g_gen_name = "neelsvnp";
  fill_primary(ip, mode, e, dir);
  ierr = g_gen_ierr;
}
void g_elsvnt(int ip, float e, int mode, const float dir[3], int& ierr) {
  g_gen_name = "neelsvnt";
  fill_primary(ip, mode, e, dir);
  ierr = g_gen_ierr;
}
const NeventGenerators kFakeGen = {g_elsvcp, g_elsvct, g_coh,    g_res, g_res,
                                   g_api,    g_elsvnp, g_elsvnt, g_res, g_res};

// One slot of weight 1, all others 0.
float x_one(float, int) { return 1.0f; }
float x_one3(float, int, int) { return 1.0f; }
float x_api(float, int, int, float, float& r) {
  r = 0.5f;
  return 1.0f;
}
const ModselXsec kOnes = {x_one, x_one,  x_one3, x_one3, x_one3,
                          x_api, x_one3, x_one3, x_one3, x_one3, nullptr};

class EventSteps : public ::testing::Test {
protected:
  void SetUp() override {
    vesktarget = {8, 8, 2, 16};
    nenupr.iformlen = 1;
    nenupr.pfmax = nenupr.pfsurf = 0.225f;
    capture_stdout([] { nesettarg(); });
    veskcard = VeskcardRecord{};
    veskcard.nemodflg = -1;
    transport_set_entries(&kFake);
    nevent_set_generators(&kFakeGen);
    nemodsel_set_xsec(&kOnes);
    g_pion.clear();
    g_pion_calls.clear();
    g_omega_products.clear();
    g_eta_parent = g_omega_parent = -1;
    g_nrintr = g_gen_calls = g_gen_ierr = g_gen_signal_at = 0;
    g_signal_in_nrintr = false;
    g_gen_ibound = 99;
    g_gen_numne = 5;
    g_omega_nflag = 1;
    g_kaon_ko = 0;
    g_p5[0] = 0.3f, g_p5[1] = 0.0f, g_p5[2] = 0.4f;
    vcclcm();
    neclpos();
    neclrwrk();
  }
  void TearDown() override {
    transport_set_entries(nullptr);
    nevent_set_generators(nullptr);
    nemodsel_set_xsec(nullptr);
    rlu_script(nullptr, 0);
    runctl_set_interrupted(0);
  }
  // Event cards of muon neutrinos of 1000 MeV/c along +z at a fixed vertex.
  static void fixed_beam() {
    nevccard = NevccardRecord{};
    nevccard.idptevct = 14;
    nevccard.mposevct = 1;
    nevccard.mdirevct = 1;
    nevccard.direvct[2] = 1.0f;
    nevccard.mpvevct = 1;
    nevccard.pvevct[0] = 1000.0f;
  }
  // Only slot S (1-based) of the neutrino kind of IP weighs.
  static void only_slot(int ip, int s) {
    float* f = ip > 0 ? veskcard.crsvesk : veskcard.crsveskb;
    for (int i = 0; i < kModeSlots; ++i) f[i] = 0.0f;
    f[s - 1] = 1.0f;
  }
  // A bound event of N entries: 1-4 as from a generator, then the codes
  // CODES with momenta (100 k, 0, 50) MeV/c, all inside the nucleus.
  static void bound_event(const std::vector<int>& codes) {
    const float pos[3] = {1.0f, 2.0f, 3.0f};
    nework.modene = 11;
    nework.numne = 4 + static_cast<int>(codes.size());
    const int first[4] = {14, 2212, 13, 2212};
    for (int i = 0; i < nework.numne; ++i) {
      nework.ipne[i] = i < 4 ? first[i] : codes[i - 4];
      nework.pne[i][0] = 0.1f * i;
      nework.pne[i][2] = 0.05f;
      nework.iflgne[i] = i < 2 ? -1 : 0;
      nework.icrnne[i] = i < 2 ? 0 : 1;
      nework.iorgne[i] = i < 2 ? 0 : 1;
    }
    necpnewk(pos);
    posinnuc.ibound = 1;
    for (int i = 0; i < nework.numne; ++i)
      for (int c = 0; c < 3; ++c) posinnuc.posnuc[i][c] = 0.5f * (c + 1);
  }
};

float mass(int ip) {
  float m;
  mcmass(ip, m);
  return m;
}

void expect_closed(int i, int status) {
  EXPECT_EQ(vcwork.iflgvc[i - 1], status) << "entry " << i;
  EXPECT_EQ(vcwork.icrnvc[i - 1], 0) << "entry " << i;
  EXPECT_EQ(vcwork.ivtfvc[i - 1], 1) << "entry " << i;
  for (int c = 0; c < 3; ++c) EXPECT_EQ(vcwork.posfvc[i - 1][c], vcwork.posvc[c]);
}

void expect_appended(int i, int code, int parent, float posn, bool alive = true) {
  EXPECT_EQ(vcwork.ipvc[i - 1], code) << "entry " << i;
  EXPECT_EQ(vcwork.iorgvc[i - 1], parent) << "entry " << i;
  if (alive) {
    EXPECT_EQ(vcwork.iflgvc[i - 1], 0) << "entry " << i;
    EXPECT_EQ(vcwork.icrnvc[i - 1], 1) << "entry " << i;
  }
  EXPECT_EQ(vcwork.amasvc[i - 1], mass(code)) << "entry " << i;
  EXPECT_EQ(vcwork.ivtivc[i - 1], 1);
  if (posn != 0.0f) {
    EXPECT_EQ(posinnuc.posnuc[i - 1][0], posn) << "entry " << i;
  }
}

// ---- neffect ----------------------------------------------------------------

TEST_F(EventSteps, PionFates) {
  struct Case {
    const char* what;
    PionAnswer a;
    int status; // -1: alive and unchanged
    int newcode;
  } cases[] = {
      {"untouched", {0, 0, {}, true, {}}, -1, 0},
      {"absorbed", {1, 100000, {}, false, {}}, 3, 0},
      {"scattered", {2, 0, {5, 6, 7}, false, {}}, 8, 211},
      {"charge exchange", {1, 111, {5, 6, 7}, false, {}}, 4, 111},
  };
  for (const Case& c : cases) {
    SetUp();
    bound_event({211});
    g_pion.push_back(c.a);
    const std::uint64_t draws = rlu_count();
    neffect();
    EXPECT_EQ(rlu_count(), draws) << c.what;
    ASSERT_EQ(g_pion_calls.size(), 1u) << c.what;
    EXPECT_EQ(g_pion_calls[0].parent, 5);
    EXPECT_EQ(g_pion_calls[0].x[0], 0.5f);
    EXPECT_EQ(g_pion_calls[0].pin[0], 400.0f);
    if (c.status < 0) {
      EXPECT_EQ(vcwork.nvc, 5) << c.what;
      EXPECT_EQ(vcwork.iflgvc[4], 0);
      EXPECT_EQ(vcwork.icrnvc[4], 1);
      continue;
    }
    expect_closed(5, c.status);
    EXPECT_EQ(vcwork.nvc, c.newcode ? 6 : 5) << c.what;
    if (c.newcode) {
      expect_appended(6, c.newcode, 5, kPosOutside);
      EXPECT_EQ(vcwork.pvc[5][0], 5.0f);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(vcwork.posivc[5][k], vcwork.posvc[k]);
    }
  }
}

TEST_F(EventSteps, HadronProductionIsDrainedAsAWorkQueue) {
  bound_event({211, 221});
  // The pion makes a slow pi0 and a fast proton; the pi0 makes a pi- and
  // is gone; the pi- scatters.
  g_pion.push_back({1,
                    100000,
                    {},
                    false,
                    {{111, {300, 0, 0}, {0.1f, 0.2f, 0.3f}}, {2212, {900, 0, 0}, {0.4f, 0, 0}}}});
  g_pion.push_back({1, 100000, {}, false, {{-211, {200, 0, 0}, {0.7f, 0, 0}}}});
  g_pion.push_back({1, 0, {150, 0, 0}, false, {}});
  g_eta_ndis = 0;
  neffect();
  expect_closed(5, 7);                        // the pion made hadrons
  EXPECT_EQ(vcwork.iflgvc[5], 0);             // the eta left
  EXPECT_EQ(vcwork.pvc[5][0], 0.5f * 500.0f); // with the outgoing momentum
  ASSERT_EQ(vcwork.nvc, 10);
  expect_appended(7, 111, 5, 0.1f, false);  // copies of piinth, parent the pion
  expect_closed(7, 7);                      // the pi0 made the pi-
  expect_appended(8, 2212, 5, 0.4f);        // 900 MeV/c: not re-transported
  expect_appended(9, -211, 7, 0.7f, false); // product of a secondary, parent 7
  expect_closed(9, 8);                      // it scattered
  expect_appended(10, -211, 9, kPosOutside);
  // Calls: pion 5, pi0 7, proton 8 skipped (900 > 850), pi- 9.
  ASSERT_EQ(g_pion_calls.size(), 3u);
  EXPECT_EQ(g_pion_calls[1].parent, 7);
  EXPECT_EQ(g_pion_calls[2].parent, 9);
  EXPECT_EQ(g_pion_calls[1].x[2], 0.3f);
}

TEST_F(EventSteps, AbsorbedSecondaryAndSlowBoundary) {
  bound_event({211});
  g_pion.push_back(
      {1, 100000, {}, false, {{111, {850, 0, 0}, {0, 0, 0}}, {211, {0, 851, 0}, {0, 0, 0}}}});
  g_pion.push_back({1, 100000, {}, false, {}}); // the 850 MeV/c pi0 is absorbed
  neffect();
  expect_closed(6, 3);
  EXPECT_EQ(vcwork.iflgvc[6], 0); // 851 MeV/c: alive, not transported
  EXPECT_EQ(vcwork.icrnvc[6], 1);
  EXPECT_EQ(vcwork.nvc, 7);
  EXPECT_EQ(g_pion_calls.size(), 2u);
}

TEST_F(EventSteps, EtaKaonOmega) {
  bound_event({221, 321, 311, 223});
  g_eta_ndis = 2, g_eta_kin1 = 211, g_eta_kin2 = 100000;
  g_kaon_ko = 0; // K+ keeps its kind
  g_omega_products = {{211, {100, 0, 0}, {0.9f, 0, 0}}, {-211, {-100, 0, 0}, {0.9f, 0, 0}}};
  neffect();
  EXPECT_EQ(g_eta_parent, 5);
  expect_closed(5, 3);
  // K+: alive with the outgoing momentum.
  EXPECT_EQ(vcwork.icrnvc[5], 1);
  EXPECT_EQ(vcwork.pvc[5][0], 510.0f);
  // K0 (code 311) is not a transported kaon.
  EXPECT_EQ(vcwork.pvc[6][0], 600.0f);
  EXPECT_EQ(g_omega_parent, 8);
  expect_closed(8, 3);
  ASSERT_EQ(vcwork.nvc, 12);
  expect_appended(9, 211, 5, kPosOutside);
  EXPECT_EQ(vcwork.ipvc[9], 100000); // the absorbed eta product
  EXPECT_EQ(vcwork.iflgvc[9], 3);
  EXPECT_EQ(vcwork.icrnvc[9], 0);
  EXPECT_EQ(vcwork.ivtfvc[9], 0);
  expect_appended(11, 211, 8, 0.9f); // omega products, after the pion buffer
  expect_appended(12, -211, 8, 0.9f);
}

// The eta's final interaction kind: 1 (pi N) leaves one pion, 2 (pi Delta)
// and 3 (rho N) two.
TEST_F(EventSteps, EtaConversionKeepsBothPionsForEveryTwoPionKind) {
  struct Case {
    int ndis, npions;
  } cases[] = {{1, 1}, {2, 2}, {3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.ndis));
    SetUp();
    bound_event({221});
    g_eta_ndis = c.ndis, g_eta_kin1 = 211, g_eta_kin2 = -211;
    neffect();
    expect_closed(5, 3);
    ASSERT_EQ(vcwork.nvc, 5 + c.npions);
    expect_appended(6, 211, 5, kPosOutside);
    EXPECT_EQ(vcwork.pvc[5][0], 0.5f * 400.0f);
    if (c.npions == 2) {
      expect_appended(7, -211, 5, kPosOutside);
      EXPECT_EQ(vcwork.pvc[6][0], 0.25f * 400.0f);
    }
  }
}

TEST_F(EventSteps, KaonChangingKindKeepsItsMomentum) {
  bound_event({321});
  g_kaon_ko = 310;
  neffect();
  expect_closed(5, 4);
  EXPECT_EQ(vcwork.pvc[4][0], 400.0f);
  ASSERT_EQ(vcwork.nvc, 6);
  expect_appended(6, 310, 5, kPosOutside);
  EXPECT_EQ(vcwork.pvc[5][0], 410.0f);
}

TEST_F(EventSteps, PionBufferIsCopiedBeforeTheOmegaBuffer) {
  // The pion makes a fast pi0 and a proton; the omega a fast pi+ and a slow
  // pi-, which is absorbed when re-transported.
  bound_event({211, 223});
  g_pion.push_back({1,
                    100000,
                    {},
                    false,
                    {{111, {0, 900, 0}, {0.1f, 0, 0}}, {2212, {0, 0, 950}, {0.2f, 0, 0}}}});
  g_pion.push_back({1, 100000, {}, false, {}});
  g_omega_products = {{211, {900, 0, 0}, {0.3f, 0, 0}}, {-211, {0, 300, 0}, {0.4f, 0, 0}}};
  neffect();
  expect_closed(5, 7);
  expect_closed(6, 3);
  ASSERT_EQ(vcwork.nvc, 10);
  expect_appended(7, 111, 5, 0.1f); // piinth, in its order
  expect_appended(8, 2212, 5, 0.2f);
  expect_appended(9, 211, 6, 0.3f); // then omegaout
  expect_appended(10, -211, 6, 0.4f, false);
  expect_closed(10, 3);
  EXPECT_EQ(vcwork.pvc[6][1], 900.0f);
  EXPECT_EQ(vcwork.pvc[9][1], 300.0f);
  // Transported: the pion, then only the slow omega product.
  ASSERT_EQ(g_pion_calls.size(), 2u);
  EXPECT_EQ(g_pion_calls[1].kin, -211);
  EXPECT_EQ(g_pion_calls[1].x[0], 0.4f);
}

TEST_F(EventSteps, OmegaLeftAliveWhenTheTransportDoesNotTakeIt) {
  bound_event({223});
  g_omega_nflag = 0;
  neffect();
  EXPECT_EQ(vcwork.icrnvc[4], 1);
  EXPECT_EQ(vcwork.nvc, 5);
}

TEST_F(EventSteps, NothingForFreeTargetsShortEventsOrDeadPions) {
  bound_event({211});
  posinnuc.ibound = 0;
  posinnuc.posnuc[0][0] = kPosUnset; // not even checked
  neffect();
  EXPECT_TRUE(g_pion_calls.empty());
  SetUp();
  bound_event({});
  neffect();
  EXPECT_TRUE(g_pion_calls.empty());
  SetUp();
  bound_event({200000, 211});
  vcwork.icrnvc[5] = 0;
  neffect();
  EXPECT_TRUE(g_pion_calls.empty());
}

TEST_F(EventSteps, FatalConditions) {
  bound_event({211});
  posinnuc.posnuc[2][1] = kPosUnset;
  int st = 0;
  std::string out = capture_stdout([] { neffect(); }, &st);
  EXPECT_EQ(st, 1);
  EXPECT_NE(out.find("neffect: Interaction positions were not set."), std::string::npos);
  EXPECT_NE(out.find("neffect: particle code="), std::string::npos);
  SetUp();
  bound_event({211});
  g_pion.push_back({0, 0, {1, 2, 3}, false, {}});
  out = capture_stdout([] { neffect(); }, &st);
  EXPECT_EQ(st, 1);
  EXPECT_NE(out.find("NEFFECT: Momentum changed without interaction"), std::string::npos);
  EXPECT_NE(out.find("NEFFECT: Mode="), std::string::npos);
}

TEST_F(EventSteps, CapacityIsNeverExceeded) {
  // 96 entries: the pion's 60 products are capped at 50 by the buffer,
  // and only four fit in the event vector; one line.
  std::vector<int> codes(92, 2112);
  codes[0] = 211;
  bound_event(codes);
  for (int i = 5; i < 96; ++i) vcwork.icrnvc[i] = 0;
  PionAnswer a{1, 100000, {}, false, {}};
  for (int k = 0; k < 60; ++k) a.products.push_back({111, {900, 0, 0}, {0, 0, 0}});
  g_pion.push_back(a);
  const std::string keep(reinterpret_cast<const char*>(&vcwork.ipvc[0]), 96 * sizeof(int));
  std::string out = capture_stdout([] { neffect(); });
  EXPECT_EQ(vcwork.nvc, 100);
  EXPECT_EQ(piinth.nsec, 50);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&vcwork.ipvc[0]), 96 * sizeof(int)), keep);
  EXPECT_EQ(out, " neffect: event vector full, products dropped\n");
  for (int i = 97; i <= 100; ++i) expect_appended(i, 111, 5, 0.0f);
}

// ---- K0 and omega -----------------------------------------------------------

TEST_F(EventSteps, K0Step) {
  bound_event({311, -311, 311});
  vcwork.icrnvc[6] = 0; // an ended K0: left alone, no draw
  const float r[2] = {0.5f, 0.49f};
  rlu_script(r, 2);
  nek0();
  EXPECT_EQ(rlu_count(), 2u);
  ASSERT_EQ(vcwork.nvc, 9);
  expect_closed(5, 4);
  expect_closed(6, 4);
  EXPECT_EQ(vcwork.ipvc[4], 311);
  EXPECT_EQ(vcwork.ipvc[5], -311);
  expect_appended(8, 130, 5, 0.5f);
  expect_appended(9, 310, 6, 0.5f);
  EXPECT_EQ(vcwork.pvc[7][0], vcwork.pvc[4][0]);
  EXPECT_EQ(vcwork.pvc[8][0], vcwork.pvc[5][0]);
}

TEST_F(EventSteps, OmegaStep) {
  bound_event({223, 223});
  vcclose(6, 3); // already ended in the transport
  neomega();
  expect_closed(5, 1);
  EXPECT_EQ(vcwork.iflgvc[5], 3);
  ASSERT_GE(vcwork.nvc, 8);
  ASSERT_LE(vcwork.nvc, 9);
  for (int i = 7; i <= vcwork.nvc; ++i) {
    expect_appended(i, vcwork.ipvc[i - 1], 5, kPosOutside);
    EXPECT_GT(vcwork.amasvc[i - 1] + (vcwork.ipvc[i - 1] == 22), 0.0f);
  }
  // Products' momenta add up to the omega's.
  for (int c = 0; c < 3; ++c) {
    float s = 0;
    for (int i = 7; i <= vcwork.nvc; ++i) s += vcwork.pvc[i - 1][c];
    EXPECT_NEAR(s, vcwork.pvc[4][c], 0.05f);
  }
}

// ---- De-excitation ------------------------------------------------------------

TEST_F(EventSteps, NudeexHoleModes) {
  int n, id[5];
  float pe[5][4];
  // Neutron hole in s1/2, mode 5: protons of 14.5 and 1.5 MeV.
  const float r[5] = {0.18f, 0.3f, 0.1f, 0.7f, 0.9f};
  rlu_script(r, 5);
  nudeex(0, 2112, 1, n, id, pe);
  EXPECT_EQ(rlu_count(), 5u);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(id[0], 2212);
  EXPECT_EQ(id[1], 2212);
  EXPECT_FLOAT_EQ(pe[0][3], 14.5f + 938.27f);
  EXPECT_FLOAT_EQ(pe[1][3], 1.5f + 938.27f);
  for (int k = 0; k < 2; ++k) {
    const float p2 = pe[k][0] * pe[k][0] + pe[k][1] * pe[k][1] + pe[k][2] * pe[k][2];
    EXPECT_NEAR(std::sqrt(pe[k][3] * pe[k][3] - p2), 938.27f, 0.01f);
  }
  EXPECT_NEAR(pe[0][2], std::sqrt(pe[0][3] * pe[0][3] - 880350.6f) * 2 * (0.3f - 0.5f), 1e-3);
  // A p1/2 hole (drawn) gives nothing after one draw; mode 1 likewise.
  const float r2[1] = {0.9f};
  rlu_script(r2, 1);
  nudeex(0, 2212, 0, n, id, pe);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(rlu_count(), 1u);
  nudeex(0, 0, 0, n, id, pe);
  EXPECT_EQ(n, 0);
  // Proton hole in p3/2, first mode: 6.32 MeV photon.
  const float r3[3] = {0.5f, 0.1f, 0.5f};
  rlu_script(r3, 3);
  nudeex(0, 2212, 2, n, id, pe);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(id[0], 22);
  EXPECT_FLOAT_EQ(pe[0][3], 6.32f);
  rlu_script(nullptr, 0);
  // Pion absorption: 1 to 4 photons, 5 to 20 MeV in all.
  for (int t = 0; t < 2000; ++t) {
    nudeex(1, 2212, 0, n, id, pe);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 4);
    float s = 0;
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(id[k], 22);
      EXPECT_GE(pe[k][3], 0.0f);
      s += pe[k][3];
    }
    EXPECT_GE(s, 5.0f - 1e-4f);
    EXPECT_LE(s, 20.0f + 1e-4f);
    if (s < 10.0f) {
      EXPECT_LE(n, 2);
    }
  }
}

// Hole modes of oxygen-16: photon, proton and neutron energies (MeV, 0 none)
// and the branching in the shells s1/2, p3/2, p1/2.
struct HoleModeRow {
  int targ, mode;
  float gamma[2], proton[2], neutron;
  double br[3];
};
const HoleModeRow kHoleModes[] = {
    {2212, 1, {0, 0}, {0, 0}, 0, {0, 0, 0.25}},
    {2212, 2, {6.32f, 0}, {0, 0}, 0, {0, 0.41, 0}},
    {2212, 3, {9.93f, 0}, {0, 0}, 0, {0, 0.0234, 0}},
    {2212, 4, {6.32f, 3.61f}, {0, 0}, 0, {0, 0.0066, 0}},
    {2212, 5, {0, 0}, {0.5f, 0}, 0, {0, 0.03, 0}},
    {2212, 6, {0, 0}, {0, 0}, 20.0f, {0.02, 0, 0}},
    {2212, 7, {7.03f, 0}, {0, 0}, 13.0f, {0.02, 0, 0}},
    {2212, 8, {0, 0}, {1.6f, 0}, 11.0f, {0.01, 0, 0}},
    {2212, 9, {0, 0}, {21.0f, 0}, 0, {0.02, 0, 0}},
    {2212, 10, {7.01f, 0}, {14.0f, 0}, 0, {0.02, 0, 0}},
    {2212, 11, {0, 0}, {11.0f, 0}, 2.0f, {0.03, 0, 0}},
    {2212, 12, {3.5f, 0}, {0, 0}, 0, {0.104, 0.024, 0}},
    {2212, 13, {4.44f, 0}, {0, 0}, 0, {0.013, 0.003, 0}},
    {2212, 14, {15.1f, 0}, {0, 0}, 0, {0.013, 0.003, 0}},
    {2112, 1, {0, 0}, {0, 0}, 0, {0, 0, 0.25}},
    {2112, 2, {6.18f, 0}, {0, 0}, 0, {0, 0.44, 0}},
    {2112, 3, {0, 0}, {24.0f, 0}, 0, {0.02, 0, 0}},
    {2112, 4, {7.03f, 0}, {17.0f, 0}, 0, {0.02, 0, 0}},
    {2112, 5, {0, 0}, {14.5f, 1.5f}, 0, {0.01, 0, 0}},
    {2112, 6, {0, 0}, {0, 0}, 18.0f, {0.02, 0, 0}},
    {2112, 7, {0, 0}, {2.0f, 0}, 11.5f, {0.02, 0, 0}},
    {2112, 8, {3.5f, 0}, {0, 0}, 0, {0.128, 0.048, 0}},
    {2112, 9, {4.44f, 0}, {0, 0}, 0, {0.016, 0.006, 0}},
    {2112, 10, {15.1f, 0}, {0, 0}, 0, {0.016, 0.006, 0}},
};

TEST_F(EventSteps, NudeexEveryHoleModeAndShell) {
  const double prob[3] = {0.25, 0.5, 0.25};
  const double mp = 938.27, mn = 939.56;
  int n, id[5];
  float pe[5][4];
  int checked = 0;
  for (int shell = 1; shell <= 2; ++shell) {
    for (int targ : {2212, 2112}) {
      double below = 0.0; // branching of the modes before this one
      for (const HoleModeRow& m : kHoleModes) {
        if (m.targ != targ) continue;
        const double br = m.br[shell - 1];
        if (br == 0.0) continue;
        // Products in order: photons, protons, the neutron.
        std::vector<std::pair<int, double>> want; // code, total energy
        for (float g : m.gamma)
          if (g > 0) want.push_back({22, g});
        for (float t : m.proton)
          if (t > 0) want.push_back({2212, t + mp});
        if (m.neutron > 0) want.push_back({2112, m.neutron + mn});
        // Near both ends of the mode's share of the shell.
        for (double f : {0.1, 0.9}) {
          std::vector<float> r = {static_cast<float>((below + f * br) / prob[shell - 1])};
          for (size_t k = 0; k < want.size(); ++k) r.push_back(0.15f + 0.2f * k), r.push_back(0.6f);
          rlu_script(r.data(), r.size());
          nudeex(0, targ, shell, n, id, pe);
          const std::string what = "target " + std::to_string(targ) + " mode " +
                                   std::to_string(m.mode) + " shell " + std::to_string(shell);
          EXPECT_EQ(rlu_count(), r.size()) << what;
          ASSERT_EQ(n, static_cast<int>(want.size())) << what;
          for (int k = 0; k < n; ++k) {
            EXPECT_EQ(id[k], want[k].first) << what << " product " << k;
            EXPECT_NEAR(pe[k][3], want[k].second, 1e-4 * want[k].second) << what;
            const double m0 = want[k].first == 2212 ? mp : want[k].first == 2112 ? mn : 0.0;
            const double pabs = std::sqrt(want[k].second * want[k].second - m0 * m0);
            const double cost = 2.0 * (r[1 + 2 * k] - 0.5), phi = 2.0 * M_PI * r[2 + 2 * k];
            const double sint = std::sqrt(1.0 - cost * cost);
            const double p[3] = {pabs * sint * std::cos(phi), pabs * sint * std::sin(phi),
                                 pabs * cost};
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(pe[k][c], p[c], 2e-3 * pabs) << what;
          }
          ++checked;
        }
        below += br;
      }
      EXPECT_NEAR(below, prob[shell - 1], 1e-6); // the column sums to the shell
    }
  }
  EXPECT_EQ(checked, 2 * 28); // the 22 modes besides mode 1, in each shell they occur in
  // Mode 1 lies in the p1/2 shell, which gives nothing and draws nothing more.
  for (int targ : {2212, 2112}) {
    rlu_script(nullptr, 0);
    const std::uint64_t before = rlu_count();
    nudeex(0, targ, 3, n, id, pe);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(rlu_count(), before);
  }
}

TEST_F(EventSteps, NemkgamAndNemodgam) {
  bound_event({211});
  nework.modene = 1;
  EXPECT_EQ(nemodgam(), 1);
  nework.modene = 11;
  EXPECT_EQ(nemodgam(), 1);
  vcclose(5, 3);
  EXPECT_EQ(nemodgam(), 2);
  for (int c = 0; c < 3; ++c) vcwork.pvc[1][c] = 0.0f;
  EXPECT_EQ(nemodgam(), 0);
  // 99 entries and three products: one kept, one line.
  SetUp();
  bound_event(std::vector<int>(95, 2112));
  nework.modene = 11;
  vcclose(5, 3);
  vcwork.ipvc[4] = 111;
  // Absorption: E = 5 + 15*0.9 = 18.5 -> N = int(3*0.5 + 2) = 3.
  std::vector<float> r = {0.9f, 0.5f, 0.2f, 0.6f};
  for (int k = 0; k < 6; ++k) r.push_back(0.3f);
  rlu_script(r.data(), r.size());
  std::string out = capture_stdout([] { nemkgam(); });
  EXPECT_EQ(out, "nemkgam: de-excitation products truncated\n");
  ASSERT_EQ(vcwork.nvc, 100);
  expect_appended(100, 22, 2, 0.0f);
  EXPECT_EQ(vcwork.ivtfvc[99], 1);
  EXPECT_EQ(posinnuc.posnuc[99][0], posinnuc.posnuc[0][0]);
  EXPECT_NEAR(vcwork.pvc[99][0] * vcwork.pvc[99][0] + vcwork.pvc[99][1] * vcwork.pvc[99][1] +
                  vcwork.pvc[99][2] * vcwork.pvc[99][2],
              std::pow(0.2f * 18.5f, 2), 1e-3);
  // Free target: nothing.
  SetUp();
  bound_event({211});
  posinnuc.ibound = 0;
  nemkgam();
  EXPECT_EQ(vcwork.nvc, 5);
}

// ---- Event driver ---------------------------------------------------------

TEST_F(EventSteps, DriverDispatchAndPlacement) {
  struct Case {
    int ip, slot, mode;
    const char* gen;
    int bound;
  } cases[] = {
      {14, 1, 1, "neelsvcp", 1},    {-14, 1, -1, "neelsvct", 0},    {14, 14, 16, "necohvct", 0},
      {14, 2, 11, "resonance", -2}, {-14, 26, -38, "resonance", 1}, {14, 5, 21, "neapivct", 1},
      {14, 23, 26, "neapivct", 1},  {14, 13, 52, "neelsvnp", 1},    {14, 11, 51, "neelsvnt", 0},
      {14, 16, 22, "resonance", 1}, {-14, 21, -44, "resonance", 1},
  };
  for (const Case& c : cases) {
    SetUp();
    only_slot(c.ip, c.slot);
    const float pmom[3] = {0.0f, 0.0f, 1000.0f};
    int ierr = 7;
    std::string out = capture_stdout([&] { nevent(c.ip, pmom, ierr); });
    EXPECT_EQ(ierr, 0) << c.mode;
    EXPECT_EQ(g_gen_name, c.gen) << c.mode;
    EXPECT_NE(out.find("Mode: "), std::string::npos);
    EXPECT_NE(out.find(std::to_string(c.mode)), std::string::npos) << out;
    if (c.bound >= 0) {
      EXPECT_EQ(posinnuc.ibound, c.bound) << c.mode;
    }
    EXPECT_FLOAT_EQ(g_gen_dir[2], 1.0f);
    for (int i = 0; i < 5; ++i) EXPECT_NE(posinnuc.posnuc[i][0], kPosUnset);
    EXPECT_EQ(posinnuc.posnuc[5][0], kPosUnset);
    if (posinnuc.ibound == 0) {
      for (int i = 0; i < 5; ++i) EXPECT_EQ(posinnuc.posnuc[i][1], kPosOutside);
    }
  }
}

TEST_F(EventSteps, DriverPositionsOfBoundEntries) {
  only_slot(14, 1);
  g_gen_numne = 6; // entry 6 at rest
  const float pmom[3] = {0.0f, 0.0f, 1000.0f};
  int ierr;
  capture_stdout([&] { nevent(14, pmom, ierr); });
  ASSERT_EQ(ierr, 0);
  const float* x = posinnuc.posnuc[0];
  EXPECT_LE(std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]), 2.5f * eftarget.crad);
  for (int i = 1; i < 3; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(posinnuc.posnuc[i][c], x[c]);
  // Entries 4 and 5 lie on the ray along their momenta; 6 (at rest) at the point.
  for (int i = 3; i < 5; ++i) {
    float d[3], p[3];
    for (int c = 0; c < 3; ++c) d[c] = posinnuc.posnuc[i][c] - x[c], p[c] = nework.pne[i][c];
    const float cx = d[1] * p[2] - d[2] * p[1], cy = d[2] * p[0] - d[0] * p[2],
                cz = d[0] * p[1] - d[1] * p[0];
    EXPECT_NEAR(cx * cx + cy * cy + cz * cz, 0.0f, 1e-6f) << i;
    EXPECT_GE(d[0] * p[0] + d[1] * p[1] + d[2] * p[2], 0.0f);
  }
  for (int c = 0; c < 3; ++c) EXPECT_EQ(posinnuc.posnuc[5][c], x[c]);
  // With the formation length off they sit at the point; each entry with
  // momentum still costs one draw, the one at rest none.
  nenupr.iformlen = 0;
  std::uint64_t n5 = 0, n6 = 0;
  for (int numne : {5, 6}) {
    SetUp();
    nenupr.iformlen = 0;
    only_slot(14, 1);
    g_gen_numne = numne;
    // Mode, interaction point (radius, hit), direction (three draws), then
    // one formation length per entry with momentum.
    const float script[13] = {0.5f, 0.3f, 0.1f, 0.3f, 0.4f, 0.6f, 0.5f,
                              0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    rlu_script(script, 13);
    capture_stdout([&] { nevent(14, pmom, ierr); });
    (numne == 5 ? n5 : n6) = rlu_count();
    for (int i = 3; i < numne; ++i)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(posinnuc.posnuc[i][c], posinnuc.posnuc[0][c]);
  }
  EXPECT_EQ(n5, 8u);
  EXPECT_EQ(n6, 8u);
}

TEST_F(EventSteps, DriverFailures) {
  only_slot(14, 1);
  g_gen_ierr = 1;
  const float pmom[3] = {0.0f, 0.0f, 1000.0f};
  int ierr = 0;
  std::string out = capture_stdout([&] { nevent(14, pmom, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out.find("Mode: "), std::string::npos);
  EXPECT_NE(out.find(" *** WARNING *** KINEMATICAL ERROR AT ELSVCP (MODE,E)   1"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("*** WARNING *** TOO MANY ERR AT NEVENT\n"), std::string::npos);
  EXPECT_NE(out.find("Need to change the energy and direction of neutrino\n"), std::string::npos);
  EXPECT_EQ(posinnuc.posnuc[0][0], kPosUnset);
  // Nothing to select: silent failure, generator not called.
  for (int i = 0; i < kModeSlots; ++i) veskcard.crsvesk[i] = 0.0f;
  g_gen_calls = 0;
  out = capture_stdout([&] { nevent(14, pmom, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(g_gen_calls, 0);
  EXPECT_EQ(out, "");
  // A momentum of at most 1 MeV/c goes along +x; ibound left -1 stops.
  only_slot(14, 1);
  g_gen_ierr = 0;
  g_gen_ibound = -1;
  const float tiny[3] = {0.0f, 0.0f, 1.0f};
  int st = 0;
  out = capture_stdout([&] { nevent(14, tiny, ierr); }, &st);
  EXPECT_EQ(g_gen_dir[0], 1.0f);
  EXPECT_EQ(st, 1);
  EXPECT_NE(out.find("nevent: IBOUND flag is still -1..\n nevent: mode="), std::string::npos)
      << out;
}

TEST_F(EventSteps, NevecgenSequence) {
  only_slot(14, 2); // single pion: entries 5 (pi+) and 6 (pi0) are transported
  g_gen_numne = 6;
  const float pos[3] = {10.0f, 20.0f, 30.0f};
  const float pmom[3] = {0.0f, 0.0f, 1000.0f};
  int ierr = 7;
  g_gen_ibound = 1;
  std::string out = capture_stdout([&] { nevecgen(14, pos, pmom, ierr); });
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(out.rfind(" " + std::string(53, '-') + "\n", 0), 0u) << out;
  EXPECT_EQ(vcwork.posvc[1], 20.0f);
  EXPECT_EQ(g_nrintr, 1);
  EXPECT_EQ(g_pion_calls.size(), 2u); // the pi+ and the pi0 at rest
  // NEFF 1 skips the transport; the other steps still run.
  SetUp();
  only_slot(14, 2);
  veskcard.nenefo16 = 1;
  capture_stdout([&] { nevecgen(14, pos, pmom, ierr); });
  EXPECT_TRUE(g_pion_calls.empty());
  EXPECT_EQ(g_nrintr, 1);
  // A failed generation: separator, warning, IERR 1, no later step.
  SetUp();
  only_slot(14, 2);
  g_gen_ierr = 1;
  capture_stdout([&] { nevecgen(14, pos, pmom, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(g_nrintr, 0);
  EXPECT_EQ(vcwork.nvc, 0);
  // Codes other than +-12, +-14 stop the run after the separator.
  int st = 0;
  out = capture_stdout([&] { nevecgen(16, pos, pmom, ierr); }, &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(out, " " + std::string(53, '-') + "\n IP should be 12 or 14.\n");
}

// A deep-inelastic primary record nu_mu n -> mu- Sigma+ K0 (GeV/c), made
// without draws.
void g_sigma_k0(int ip, int mode, float e, const float dir[3], int& ierr) {
  nework.modene = mode;
  nework.numne = 5;
  const int codes[5] = {ip, 2112, 13, 3222, 311};
  const float p[5][3] = {{e * dir[0], e * dir[1], e * dir[2]},
                         {0.1f, 0.0f, 0.0f},
                         {0.0f, 0.2f, 0.5f},
                         {0.1f, -0.2f, 0.2f},
                         {0.3f, 0.0f, 0.4f}};
  for (int i = 0; i < 5; ++i) {
    nework.ipne[i] = codes[i];
    for (int c = 0; c < 3; ++c) nework.pne[i][c] = p[i][c];
    nework.iorgne[i] = i < 2 ? 0 : 1;
    nework.iflgne[i] = i < 2 ? -1 : 0;
    nework.icrnne[i] = i < 2 ? 0 : 1;
  }
  ierr = 0;
}

TEST_F(EventSteps, NevecgenStepsInOrderWithTheRealSteps) {
  // The real transport, rescattering, de-excitation, K0 and omega steps;
  // the generator gives a bound event with a K0 (nothing in it is
  // transported or rescattered).
  transport_set_entries(nullptr);
  NeventGenerators gen = kFakeGen;
  gen.neapivct = g_sigma_k0;
  nevent_set_generators(&gen);
  only_slot(14, 23); // deep-inelastic, bound
  // Mode; interaction point (radius, hit, three for the direction); the
  // formation lengths of entries 4 and 5; de-excitation: p3/2 shell, mode 2
  // of the neutron hole (6.18 MeV photon), its direction (cos 0, phi pi/2);
  // the K0 becomes a K-long.
  const float script[13] = {0.5f, 0.3f, 0.1f, 0.3f, 0.4f, 0.6f, 0.5f,
                            0.5f, 0.3f, 0.2f, 0.5f, 0.25f, 0.9f};
  rlu_script(script, 13);
  const float pos[3] = {0.0f, 0.0f, 0.0f};
  const float pmom[3] = {0.0f, 0.0f, 1000.0f};
  int ierr = 1;
  capture_stdout([&] { nevecgen(14, pos, pmom, ierr); });
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(posinnuc.ibound, 1);
  EXPECT_EQ(rlu_count(), 13u);
  ASSERT_EQ(vcwork.nvc, 7);
  // De-excitation first, then the K0 step.
  expect_appended(6, 22, 2, 0.0f);
  EXPECT_NEAR(vcwork.pvc[5][0], 0.0f, 1e-5f);
  EXPECT_NEAR(vcwork.pvc[5][1], 6.18f, 1e-5f);
  EXPECT_NEAR(vcwork.pvc[5][2], 0.0f, 1e-5f);
  expect_closed(5, 4);
  expect_appended(7, 130, 5, 0.0f);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(vcwork.pvc[6][c], vcwork.pvc[4][c]);
  EXPECT_EQ(vcwork.pvc[6][2], 400.0f);
}

TEST_F(EventSteps, EventLoopGivesUpAfterTheAttemptBound) {
  for (int i = 0; i < kModeSlots; ++i) veskcard.crsvesk[i] = 0.0f; // nothing selectable
  fixed_beam();
  const float pos[3] = {0, 0, 0};
  int st = 0;
  std::string out = capture_stdout([&] { nevecone(7, pos); }, &st);
  EXPECT_EQ(st, 1);
  const std::string last = out.substr(out.rfind(std::string(53, '-')) + 54);
  EXPECT_NE(last.find("nevecgen: no event generated in 10000 attempts for event"),
            std::string::npos)
      << last;
  EXPECT_NE(last.find("  7 "), std::string::npos) << last;
  // MDIR 2 and MPV 2 draw per attempt: direction, then momentum.
  nevccard.mdirevct = 2;
  nevccard.mpvevct = 2;
  nevccard.pvevct[0] = 500.0f;
  nevccard.pvevct[1] = 500.0f;
  float pneu[3];
  rlu_script(nullptr, 0);
  const std::uint64_t before = rlu_count();
  nevecpnu(pneu);
  EXPECT_GE(rlu_count() - before, 4u);
  EXPECT_NEAR(std::sqrt(pneu[0] * pneu[0] + pneu[1] * pneu[1] + pneu[2] * pneu[2]), 500.0f, 1e-3f);
}

// A stop signal during an event ends it.  A generator that abandons the
// event at a poll, or fails after the signal, drops it (nevecone false):
// no warning lines, no transport, no attempt after it, no attempt bound's
// stop.  A generator that finishes its event after the signal (past its
// last poll) has printed the event's lines (e.g. a Delta decay without a
// pion): the event is kept, with its Mode line and transport, so that every
// line of the log is one of an event of the file.
enum SignalEnd { kNoSignal, kAbandoned, kFailed, kFinished };
SignalEnd g_signal_end = kNoSignal; // what the attempt of the signal does
void g_until_signal(int ip, float e, const float dir[3], int& ierr) {
  fill_primary(ip, 1, e, dir);
  if (g_signal_end == kAbandoned) runctl_poll();
  ierr = 1;
  if (runctl_stop_requested() && g_signal_end == kFinished) {
    fort_line("RSSPIVCT : DELTA NON-PI DECAY in nuclear");
    ierr = 0;
  }
}

TEST_F(EventSteps, StopSignalDropsTheEventInProgress) {
  const struct {
    int fail_before; // failed attempts before the one of the signal
    SignalEnd end;   // that attempt
  } cases[] = {{2, kAbandoned}, {0, kFailed}, {3, kFailed},
               {0, kFinished},  {3, kFinished}, {0, kNoSignal}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fail_before) + " failed before, then " +
                 std::to_string(static_cast<int>(c.end)));
    SetUp();
    only_slot(14, 1);
    fixed_beam();
    NeventGenerators gen = kFakeGen;
    gen.neelsvcp = g_until_signal;
    nevent_set_generators(&gen);
    const bool signal = c.end != kNoSignal;
    g_gen_signal_at = signal ? c.fail_before + 1 : 0;
    g_signal_end = c.end;
    if (!signal) gen.neelsvcp = g_elsvcp; // succeeds at once
    const bool kept = !signal || c.end == kFinished;
    const float pos[3] = {0, 0, 0};
    int st = 0;
    bool made = !kept;
    const std::string out = capture_stdout([&] { made = nevecone(3, pos); }, &st);
    EXPECT_EQ(made, kept);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(g_gen_calls, signal ? c.fail_before + 1 : 1);
    EXPECT_EQ(g_nrintr, kept ? 1 : 0);
    EXPECT_EQ(out.find("Mode: ") != std::string::npos, kept) << out;
    EXPECT_EQ(out.find("DELTA NON-PI") != std::string::npos, c.end == kFinished) << out;
    size_t warnings = 0;
    for (size_t at = out.find("TOO MANY ERR AT NEVENT"); at != std::string::npos;
         at = out.find("TOO MANY ERR AT NEVENT", at + 1))
      ++warnings;
    EXPECT_EQ(warnings, static_cast<size_t>(signal ? c.fail_before : 0)) << out;
    // One event separator per attempt made, none after the signal.
    size_t attempts = 0;
    for (size_t at = out.find(std::string(53, '-')); at != std::string::npos;
         at = out.find(std::string(53, '-'), at + 1))
      ++attempts;
    EXPECT_EQ(attempts, static_cast<size_t>(g_gen_calls)) << out;
    runctl_set_interrupted(0);
  }
}

// A stop signal while no attempt reaches a generator (no mode can be
// chosen): the next attempt is not made, the event is dropped, and the run
// is not ended by the attempt bound.
TEST_F(EventSteps, StopSignalWhileNoModeIsChosenDropsTheEvent) {
  for (int i = 0; i < kModeSlots; ++i) veskcard.crsvesk[i] = 0.0f; // nothing selectable
  fixed_beam();
  const StopSignal stop;
  const float pos[3] = {0, 0, 0};
  int st = 0;
  bool made = true;
  const std::string out = capture_stdout([&] { made = nevecone(7, pos); }, &st);
  EXPECT_EQ(st, -1) << out.substr(out.size() > 500 ? out.size() - 500 : 0);
  EXPECT_FALSE(made);
  EXPECT_EQ(out.find("no event generated"), std::string::npos);
  EXPECT_TRUE(out.empty()) << out.substr(0, 200);
}

// A stop signal past the event's last poll (here in its last step): the
// event is finished, with its lines, and kept; the loop ends before the next.
TEST_F(EventSteps, StopSignalAfterTheLastPollKeepsTheFinishedEvent) {
  only_slot(14, 1);
  fixed_beam();
  NeventGenerators gen = kFakeGen;
  gen.neelsvcp = g_elsvcp;
  nevent_set_generators(&gen);
  g_signal_in_nrintr = true;
  const float pos[3] = {0, 0, 0};
  bool made = false;
  const std::string out = capture_stdout([&] { made = nevecone(3, pos); });
  EXPECT_TRUE(made);
  EXPECT_TRUE(runctl_stop_requested());
  EXPECT_EQ(g_nrintr, 1);
  EXPECT_NE(out.find("Mode: "), std::string::npos) << out;
}

} // namespace
