// Nucleon cascade and nucleon-nucleon collisions, exact checks: the
// cascade's bookkeeping of one collision's final state, the rescattering
// driver's record cut and re-transport cut, Pauli blocking of a single
// final nucleon, the elastic-angle tables cell by cell, and the
// formation length of an outgoing particle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/base/nucpos.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/ranlux.h"
#include "nucleus/nncoll.h"
#include "nucleus/records.h"
#include "nucleus/tracker.h"
#include "nucleus/transport.h"
#include "tests/support/support.h"

namespace {

// Carbon as the target set-up fills it; the cascade's density table is
// rebuilt for it.
void set_carbon() {
  nrtaerget = NrtaergetRecord{};
  nrtaerget.atarg = 12.0f;
  nrtaerget.ztarg = 6.0f;
  nrtaerget.crad = nrtaerget.crad2 = 2.355f;
  nrtaerget.adiff = 0.5224f;
  nrtaerget.one = 1.0f;
  nrtaerget.rscale = 2.455f;
  nrtaerget.wshape = -0.149f;
  nrtaerget.pfermi = 0.225f;
  nrprton_reset();
  capture_stdout([] { nrinit(nrtaerget, 1); });
}

float len3(const float* p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

// ------------------------------------------------ one collision's products

// A collision whose four final-state slots are told apart by charge and
// momentum: slot 1 a neutron of 947 MeV along +x, slot 2 a pi+, slot 3 a
// proton of 947.01 MeV along -y, slot 4 a pi-.  Only the first call
// collides.
int collisions = 0;
const float kSlot[4][4] = {{0.0f, 0.0f, 0.0f, 947.0f},
                           {30.0f, 40.0f, 120.0f, 200.0f},
                           {0.0f, 0.0f, 0.0f, 947.01f},
                           {-50.0f, 10.0f, 300.0f, 335.0f}};
const float kCharge[4] = {0.0f, 1.0f, 1.0f, -1.0f};

void slot_momenta(float p[4][4]) {
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j) p[k][j] = kSlot[k][j];
  p[0][0] = std::sqrt(947.0f * 947.0f - 881721.0f);
  p[2][1] = -std::sqrt(947.01f * 947.01f - 881721.0f);
}

void fake_collision(int& ides) {
  ides = 1;
  if (collisions++ > 0) return;
  slot_momenta(nucnewprd.pnn);
  for (int k = 0; k < 4; ++k) nucnewprd.chnn[k] = kCharge[k];
  ides = -3;
}

struct CollisionGuard {
  CollisionGuard() {
    collisions = 0;
    nrprton_set_collision(fake_collision);
  }
  ~CollisionGuard() { nrprton_set_collision(nullptr); }
};

// Outputs of the cascade: the two pions where they were made, then the
// moving nucleon as slot 1 (a neutron now), then the stacked slot 3.
TEST(NucleonFaults, CascadeTakesEachSlotToItsPlace) {
  set_carbon();
  rlu_seed(3);
  CollisionGuard g;
  const float pos[3] = {0, 0, 0}, pin[4] = {0, 0, 1000.0f, std::sqrt(1e6f + 881721.0f)};
  float po[20][4], so[20][3];
  int io[20], no = 0;
  nrprton(nrtaerget, pos, pin, 2212, po, io, so, no, 2, 1);
  ASSERT_GT(collisions, 0);
  ASSERT_EQ(no, 4);
  float want[4][4];
  slot_momenta(want);
  const int code[4] = {211, -211, 2112, 2212};
  const int slot[4] = {1, 3, 0, 2};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(io[k], code[k]) << "output " << k;
    for (int j = 0; j < 4; ++j) EXPECT_EQ(po[k][j], want[slot[k]][j]) << "output " << k;
  }
  // The pions at the point of the collision, the first step.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(so[k][0], 0.0f);
    EXPECT_EQ(so[k][1], 0.0f);
    EXPECT_EQ(so[k][2], 0.2f);
  }
  // The nucleons leave along their own directions, just outside rmax.
  const float rmax = 2.455f / 2.73f * 6.0f;
  EXPECT_GT(len3(so[2]), rmax);
  EXPECT_LE(so[2][0], rmax + 0.2f);
  EXPECT_EQ(so[2][1], 0.0f);
  EXPECT_GT(len3(so[3]), rmax);
  EXPECT_GE(so[3][1], -rmax - 0.2f);
  EXPECT_EQ(so[3][0], 0.0f);
}

// Pion cascade that absorbs the first pion it gets into four hadrons (pions
// of 850 and 850.01 MeV/c, a proton, a pi- of 300 MeV/c) and leaves all
// others untouched; it records what it was handed.
std::vector<std::vector<float>> tracked;
void fake_tracker(float, float, int kin, const float x[3], const float pin[3], int& nabs, int& nzig,
                  int& kfi, float pout[3]) {
  tracked.push_back({pin[0], pin[1], pin[2]});
  nabs = -1, nzig = 0, kfi = kin;
  for (int k = 0; k < 3; ++k) pout[k] = pin[k];
  if (tracked.size() != 1) return;
  kfi = 100000;
  const int codes[4] = {211, 211, 2212, -211};
  const float p[4][3] = {{850.0f, 0, 0}, {850.01f, 0, 0}, {300.0f, 0, 0}, {0, 300.0f, 0}};
  for (int j = 0; j < 4; ++j) {
    const int n = piinth.nsec++;
    piinth.ipsec[n] = codes[j];
    for (int k = 0; k < 3; ++k) piinth.psec[n][k] = p[j][k], piinth.possec[n][k] = x[k];
    piinth.iorgsec[n] = piinth.iparsec;
  }
}

// The event: neutrino, struck neutron, muon, and a 1 GeV/c proton at the
// centre to be rescattered.
void make_event() {
  vcwork = VcworkRecord{};
  posinnuc = PosinnucRecord{};
  posinnuc.ibound = 1;
  vcwork.nvc = 4;
  const int codes[4] = {14, 2112, 13, 2212};
  for (int i = 0; i < 4; ++i) {
    vcwork.ipvc[i] = codes[i];
    for (int k = 0; k < 3; ++k) posinnuc.posnuc[i][k] = i == 3 ? 0.0f : 9999.0f;
  }
  vcwork.pvc[1][0] = 100.0f;
  vcwork.pvc[3][2] = 1000.0f;
  vcwork.icrnvc[3] = 1;
}

// The driver records the cascade's mesons and only the nucleons above
// 947 MeV (the 947 MeV neutron is not recorded, the 947.01 MeV proton is),
// and carries again only the pions of the pion cascade's hadrons that are
// at most 850 MeV/c.
TEST(NucleonFaults, DriverRecordCutAndRetransportCut) {
  set_carbon();
  rlu_seed(5);
  nucres.nucrescat = 1;
  nucres.xnucfact = 1.0f;
  CollisionGuard g;
  tracked.clear();
  nrintr_set_pion_tracker(fake_tracker);
  make_event();
  capture_stdout([] { nrintr(); });
  nrintr_set_pion_tracker(nullptr);

  float slots[4][4];
  slot_momenta(slots);
  struct Entry {
    int code;
    const float* p;
  };
  const float p850[3] = {850.0f, 0, 0}, p85001[3] = {850.01f, 0, 0}, pp[3] = {300.0f, 0, 0},
              ppim[3] = {0, 300.0f, 0};
  const Entry want[] = {{211, slots[1]}, {-211, slots[3]}, {2212, slots[2]}, {211, p850},
                        {211, p85001},   {2212, pp},       {-211, ppim}};
  ASSERT_EQ(vcwork.nvc, 4 + 7);
  for (int e = 0; e < 7; ++e) {
    EXPECT_EQ(vcwork.ipvc[4 + e], want[e].code) << "entry " << 5 + e;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(vcwork.pvc[4 + e][k], want[e].p[k]) << "entry " << 5 + e;
  }
  EXPECT_EQ(vcwork.iflgvc[3], 7);
  EXPECT_EQ(vcwork.iflgvc[4], 7); // the absorbed pi+
  // Pion cascade calls: the two cascade pions, then the 850 MeV/c pion and
  // the 300 MeV/c pi-; the 850.01 MeV/c pion and the proton are not carried.
  const std::vector<std::vector<float>> calls = {{slots[1][0], slots[1][1], slots[1][2]},
                                                 {slots[3][0], slots[3][1], slots[3][2]},
                                                 {850.0f, 0, 0},
                                                 {0, 300.0f, 0}};
  EXPECT_EQ(tracked, calls);
}

// --------------------------------------------------------- Pauli blocking

// One elastic like-pair collision at T = 200 MeV (isotropic: no draw in the
// angle sampler) in a pair frame moving at 0.4 c along z: the final nucleon
// thrown backward in the pair frame is slow in the nucleus frame.  With the
// Fermi momentum between the two final momenta the collision is blocked,
// whichever of the two is the slow one; below both it goes through.
TEST(NucleonFaults, OneFinalNucleonBelowFermiBlocks) {
  nucres.xnucfact = 1.0f;
  const double ams = 931.0, s = 3869300.0;
  const double pst =
      std::sqrt((s - (939 - ams) * (939 - ams)) * (s - (939 + ams) * (939 + ams)) / (4 * s));
  const double est = std::sqrt(pst * pst + 939.0 * 939.0);
  const double b = 0.4, gam = 1 / std::sqrt(1 - b * b);
  for (float u : {0.95f, 0.05f}) { // cos 0.9: slot 3 slow; cos -0.9: slot 1 slow
    const double c = 2.0 * u - 1.0, st = std::sqrt(1 - c * c);
    const double p1 = std::hypot(pst * st, gam * (pst * c + b * est));
    const double p3 = std::hypot(pst * st, gam * (-pst * c + b * est));
    ASSERT_GT(std::max(p1, p3) - std::min(p1, p3), 400.0);
    for (double pf : {0.5 * (p1 + p3), 0.5 * std::min(p1, p3)}) {
      nrint.amass = 939.0f;
      nrint.charge = 1.0f;
      nrcms = CollFrameRecord{};
      nrcms.rho10 = 50.0f;
      nrcms.pfermi = static_cast<float>(pf);
      nrcms.amstar = static_cast<float>(ams);
      nrcms.s = static_cast<float>(s);
      nrcms.beta[2] = static_cast<float>(-b);
      nrcms.pdir[2] = 1.0f;
      nrcms.iprot = 1;
      RluScript g({0.5f, 0.1f, u, 0.25f}); // path, channel, cosine, azimuth
      int ides = 0;
      nrnuc(ides);
      EXPECT_EQ(rlu_count(), 4u);
      const bool blocked = pf > std::min(p1, p3);
      EXPECT_EQ(ides, blocked ? 1 : -1) << "cos " << c << " pF " << pf;
      if (!blocked) {
        EXPECT_NEAR(len3(nucnewprd.pnn[0]), p1, 1e-4 * p1);
        EXPECT_NEAR(len3(nucnewprd.pnn[2]), p3, 1e-4 * p1);
      }
    }
  }
}

// ------------------------------------------------- elastic-angle tables

TEST(NucleonFaults, ElasticAngleTablesCellByCell) {
  const float like_i[5][12] = {{440, 0.1896f, 0.1931f, 0.19825f, 0.1015f, 0.10295f, 0.0418f,
                                0.04228f, 0.04282f, 0.0435f, 0.02204f, 0.02236f},
                               {590, 0.14325f, 0.15555f, 0.17745f, 0.1f, 0.11275f, 0.05132f, 0.056f,
                                0.06158f, 0.06796f, 0.0366f, 0.0382f},
                               {650, 0.119244f, 0.133368f, 0.162017f, 0.095265f, 0.114059f,
                                0.052833f, 0.059519f, 0.067648f, 0.078779f, 0.047958f, 0.06957f},
                               {800, 0.048719f, 0.066936f, 0.115239f, 0.093482f, 0.136839f,
                                0.069122f, 0.079532f, 0.095772f, 0.122213f, 0.077555f, 0.095252f},
                               {1000, 0.03997f, 0.054563f, 0.098043f, 0.080842f, 0.120811f,
                                0.065195f, 0.082326f, 0.108424f, 0.147441f, 0.093279f, 0.109327f}};
  const float like_h[5][11] = {
      {1000, 0.094533f, 0.098043f, 0.080842f, 0.120811f, 0.065195f, 0.082326f, 0.108424f, 0.147441f,
       0.093279f, 0.109327f},
      {1400, 0.10725f, 0.0745f, 0.06645f, 0.1136f, 0.0675f, 0.0858f, 0.111f, 0.153f, 0.101f,
       0.135f},
      {2170, 0.04004f, 0.03013f, 0.02664f, 0.05511f, 0.0424f, 0.0766f, 0.1364f, 0.23f, 0.167f,
       0.201f},
      {2900, 0.0187f, 0.01804f, 0.0132f, 0.0297f, 0.0286f, 0.0516f, 0.102f, 0.24f, 0.225f, 0.337f},
      {4400, 0.001196f, 0.008784f, 0.015171f, 0.028745f, 0.024884f, 0.044642f, 0.083304f, 0.200784f,
       0.236028f, 0.35671f}};
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 12; ++j) EXPECT_EQ(pdci[i][j], like_i[i][j]) << "pdci " << i << " " << j;
    for (int j = 0; j < 11; ++j) EXPECT_EQ(pdch[i][j], like_h[i][j]) << "pdch " << i << " " << j;
  }
  // Unlike pairs below 740 MeV: w1, w2, w4 every 20 MeV from 0 (the 300 MeV
  // column twice: dcln, then dcin).
  const float low[39][3] = {{0.5f, 1.0f, 1.0f},
                            {0.49925578f, 0.98807496f, 0.985138f},
                            {0.49355432f, 0.89552236f, 0.8727273f},
                            {0.48889622f, 0.82281333f, 0.787062f},
                            {0.48738897f, 0.7580175f, 0.7207207f},
                            {0.49122807f, 0.6968641f, 0.67283434f},
                            {0.5074627f, 0.64705884f, 0.6666667f},
                            {0.53832227f, 0.60538113f, 0.7058823f},
                            {0.53970486f, 0.5989583f, 0.70229006f},
                            {0.53358066f, 0.608343f, 0.6959403f},
                            {0.53165376f, 0.6075334f, 0.6896552f},
                            {0.5300436f, 0.6016466f, 0.6785714f},
                            {0.5281429f, 0.606254f, 0.6785714f},
                            {0.52797204f, 0.5960265f, 0.6666667f},
                            {0.5272922f, 0.5920162f, 0.6603774f},
                            {0.5272727f, 0.58620685f, 0.65384614f},
                            {0.5223097f, 0.5979899f, 0.65384614f},
                            {0.5201613f, 0.5968992f, 0.64705884f},
                            {0.5182584f, 0.5880759f, 0.63265306f},
                            {0.5158501f, 0.5865922f, 0.625f},
                            {0.5133136f, 0.5850144f, 0.61702126f},
                            {0.5106383f, 0.5833333f, 0.6086956f},
                            {0.50842696f, 0.5801105f, 0.6f},
                            {0.506252f, 0.5763141f, 0.59090906f},
                            {0.50362796f, 0.57301897f, 0.5813953f},
                            {0.50135684f, 0.5683356f, 0.5714286f},
                            {0.49860236f, 0.56412053f, 0.5609756f},
                            {0.49640286f, 0.557971f, 0.55f},
                            {0.49357325f, 0.5572917f, 0.5431472f},
                            {0.4909091f, 0.5509259f, 0.53125f},
                            {0.48846152f, 0.5511811f, 0.5263158f},
                            {0.48570293f, 0.54374486f, 0.5135135f},
                            {0.48297086f, 0.5352591f, 0.5f},
                            {0.48006713f, 0.5323427f, 0.4915254f},
                            {0.47697654f, 0.5227687f, 0.47674417f},
                            {0.47382548f, 0.5155807f, 0.4642857f},
                            {0.47009346f, 0.500994f, 0.44444445f},
                            {0.4671741f, 0.49898168f, 0.4375f},
                            {0.46340257f, 0.4855923f, 0.41935483f}};
  for (int i = 0; i < 39; ++i) {
    const float* col = i < 16 ? dcln[i] : dcin[i - 16];
    EXPECT_EQ(col[0], low[i][0]) << "w1 column " << i;
    EXPECT_EQ(col[1], low[i][1]) << "w2 column " << i;
    EXPECT_EQ(col[3], low[i][2]) << "w4 column " << i;
  }
  // Unlike pairs from 740 MeV.  The first cell of the 630 MeV forward row
  // is ours to choose (the given 0.781 is out of order): only its order is
  // checked.
  const float fwd[4][9] = {
      {630, -1, 0.1421f, 0.1979f, 0.2479f, 0.336f, 0.54f, 0.7236f, 1},
      {1540, 0.2225f, 0.395f, 0.52788f, 0.62976f, 0.77176f, 0.94051f, 0.98351f, 1},
      {2560, 0.2625f, 0.455f, 0.59625f, 0.702f, 0.838f, 0.96025f, 0.99025f, 1},
      {3520, 0.425f, 0.6875f, 0.8363f, 0.9163f, 0.9828f, 1, 1, 1}};
  const float bwd[5][12] = {
      {630, 0.038f, 0.07164f, 0.12754f, 0.21714f, 0.32274f, 0.40914f, 0.50514f, 0.60614f, 0.70742f,
       0.84342f, 1},
      {2040, 0.12f, 0.2115f, 0.3395f, 0.5295f, 0.7251f, 0.8511f, 0.9487f, 0.9987f, 1, 1, 1},
      {2200, 0.1344f, 0.2324f, 0.3754f, 0.5674f, 0.7624f, 0.8896f, 0.9808f, 1, 1, 1, 1},
      {2850, 0.233f, 0.413f, 0.661f, 0.901f, 0.997f, 1, 1, 1, 1, 1, 1},
      {3500, 0.33f, 0.545f, 0.795f, 1, 1, 1, 1, 1, 1, 1, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 9; ++j) {
      if (fwd[i][j] < 0) continue;
      EXPECT_EQ(dchna[i][j], fwd[i][j]) << "dchna " << i << " " << j;
    }
  EXPECT_GT(dchna[0][1], 0.0f);
  EXPECT_LE(dchna[0][1], dchna[0][2]);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 12; ++j) EXPECT_EQ(dchnb[i][j], bwd[i][j]) << "dchnb " << i << " " << j;
  // Backward share, every fifth value from 660 MeV and the last.
  const float back[30] = {0.477f,  0.461f,  0.4405f, 0.413f,   0.376f,   0.33f,   0.28f,   0.2315f,
                          0.1915f, 0.16f,   0.136f,  0.118f,   0.105f,   0.0955f, 0.091f,  0.0875f,
                          0.085f,  0.0815f, 0.0798f, 0.0775f,  0.0753f,  0.0745f, 0.0723f, 0.07f,
                          0.0699f, 0.0675f, 0.0655f, 0.06498f, 0.06488f, 0.0648f};
  for (int i = 0; i < 29; ++i) EXPECT_EQ(dchn[5 * i], back[i]) << "dchn T " << 660 + 100 * i;
  EXPECT_EQ(dchn[142], back[29]);
}

// Delta mass (MeV) at the cumulative probabilities 0, 0.01, ..., 1: the
// nucleon collisions' table and the tracker's pion-production table.
TEST(NucleonFaults, DeltaMassTablesCellByCell) {
  const float nn[101] = {
      1078.6f, 1133, 1148, 1158, 1166, 1172, 1178, 1183, 1187, 1191, 1195, 1198, 1202, 1205, 1208,
      1211,    1213, 1216, 1219, 1221, 1224, 1226, 1229, 1231, 1234, 1236, 1239, 1242, 1245, 1248,
      1251,    1255, 1258, 1262, 1265, 1269, 1273, 1277, 1282, 1286, 1291, 1296, 1302, 1308, 1315,
      1323,    1331, 1341, 1351, 1363, 1376, 1391, 1408, 1427, 1449, 1475, 1505, 1538, 1568, 1594,
      1618,    1640, 1660, 1680, 1699, 1718, 1736, 1754, 1772, 1789, 1805, 1820, 1835, 1849, 1862,
      1875,    1887, 1899, 1911, 1923, 1935, 1947, 1960, 1973, 1986, 2000, 2014, 2029, 2044, 2059,
      2075,    2091, 2107, 2124, 2140, 2157, 2174, 2190, 2207, 2224, 2240,
  };
  const float pin[101] = {
      1078.6f, 1134, 1149, 1159, 1166, 1173, 1178, 1183, 1188, 1192, 1195, 1199, 1203, 1206, 1208,
      1211,    1214, 1217, 1220, 1222, 1225, 1227, 1230, 1233, 1236, 1238, 1241, 1244, 1247, 1251,
      1254,    1257, 1261, 1265, 1269, 1273, 1277, 1282, 1286, 1291, 1297, 1303, 1309, 1316, 1324,
      1333,    1342, 1353, 1366, 1380, 1395, 1413, 1434, 1458, 1486, 1519, 1551, 1580, 1606, 1629,
      1651,    1671, 1691, 1710, 1729, 1748, 1766, 1784, 1801, 1817, 1832, 1846, 1860, 1873, 1886,
      1898,    1910, 1923, 1935, 1948, 1960, 1974, 1987, 2002, 2016, 2031, 2047, 2062, 2079, 2095,
      2112,    2129, 2146, 2163, 2180, 2197, 2215, 2232, 2249, 2265, 2282,
  };
  for (int i = 0; i < 101; ++i) {
    EXPECT_EQ(dmin[i], nn[i]) << "dmin " << i;
    EXPECT_EQ(pnmi[i], pin[i]) << "pnmi " << i;
  }
}

// ------------------------------------------------------ formation length

// The step along the momentum is -L0 ln r with L0 = |P| / 0.08 / 5.07 fm
// (|P| in GeV/c): exponential, not its mean.
TEST(NucleonFaults, FormationLengthIsMinusL0LogR) {
  eftarget =
      EftargetRecord{16.0f, 8.0f, 2.69f, 2.69f, 0.40961f, 2.5f * 2.69f, 0.99859619f, 2.73f, 0.0f};
  nenupr.iformlen = 1;
  const float xin[3] = {0.5f, -1.0f, 2.0f};
  const float pmom[3] = {0.0f, 0.9f, 1.2f}; // 1.5 GeV/c
  const double l0 = 1.5 / 0.08 / 5.07;
  for (float r : {0.3f, 0.9f, 0.02f}) {
    RluScript g({r});
    float x[3];
    neranbll(pmom, xin, x);
    EXPECT_EQ(rlu_count(), 1u);
    const double s = -std::log(double(r)) * l0;
    EXPECT_NEAR(x[0], xin[0], 1e-6);
    EXPECT_NEAR(x[1], xin[1] + 0.6 * s, 2e-5 * (1 + s)) << "r " << r;
    EXPECT_NEAR(x[2], xin[2] + 0.8 * s, 2e-5 * (1 + s)) << "r " << r;
  }
}

} // namespace
