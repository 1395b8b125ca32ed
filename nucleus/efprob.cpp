// Per-step interaction probabilities of the pion cascade: oxygen tables
// below 500 MeV/c, free pion-nucleon cross sections above.
#include <algorithm>
#include <cmath>

#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "nucleus/transport.h"

namespace {

constexpr float kMpi = 139.0f;
constexpr int kRows = 8; // radii 0..7 fm

// Quasi-elastic probability per fm in oxygen, by radius and momentum.
constexpr int kQeCols = 13;
// The momentum grid is in MeV/c. Its leading 0 column pairs with table values of 0, so the
// probability rises linearly from 0 up to the 180 MeV/c column. The 500 column repeats the 425
// values, so the table is flat between 425 and 500.
constexpr float kQePtbl[kQeCols] = {0, 180, 200, 225, 250, 275, 300, 325, 350, 375, 400, 425, 500};
constexpr float kQePath[kRows][kQeCols] = {
    {0, 0.129f, 0.231f, 0.394f, 0.525f, 0.599f, 0.632f, 0.639f, 0.632f, 0.619f, 0.603f, 0.588f,
     0.588f},
    {0, 0.123f, 0.221f, 0.384f, 0.518f, 0.595f, 0.629f, 0.636f, 0.628f, 0.614f, 0.598f, 0.583f,
     0.583f},
    {0, 0.101f, 0.181f, 0.325f, 0.459f, 0.542f, 0.577f, 0.581f, 0.569f, 0.552f, 0.534f, 0.517f,
     0.517f},
    {0, 0.0566f, 0.101f, 0.184f, 0.272f, 0.329f, 0.343f, 0.331f, 0.308f, 0.284f, 0.263f, 0.245f,
     0.245f},
    {0, 0.0168f, 0.0303f, 0.0554f, 0.082f, 0.0953f, 0.0905f, 0.0767f, 0.0627f, 0.0514f, 0.0429f,
     0.0366f, 0.0366f},
    {0, 0.00364f, 0.00578f, 0.00927f, 0.0125f, 0.0131f, 0.0108f, 0.00781f, 0.00559f, 0.00415f,
     0.00321f, 0.00258f, 0.00258f},
    {0, 0.000533f, 0.000685f, 0.000905f, 0.00109f, 0.00105f, 0.000775f, 0.000516f, 0.000349f,
     0.000249f, 0.000188f, 0.000149f, 0.000149f},
    {0, 5.3e-05f, 5.51e-05f, 6.21e-05f, 6.97e-05f, 6.41e-05f, 4.54e-05f, 2.92e-05f, 1.92e-05f,
     1.35e-05f, 1e-05f, 7.86e-06f, 7.86e-06f},
};

// Scale of the quasi-elastic probability from 425 to 850 MeV/c.
constexpr int kOpath = 18;
// Entry j belongs to 425 + 25 j MeV/c, so the 18 entries span 425 to 850. efqepath interpolates
// between entries i - 1 and i.
constexpr float kOpathTab[kOpath] = {0.881f, 0.752f, 0.666f, 0.612f, 0.578f, 0.57f,
                                     0.571f, 0.58f,  0.59f,  0.6f,   0.6f,   0.6f,
                                     0.61f,  0.61f,  0.619f, 0.638f, 0.667f, 0.696f};

// Absorption probability per fm in oxygen.
constexpr int kAbCols = 14;
// The first two absorption columns are equal, so the table is flat from 0 to 130 MeV/c. The final
// 480 column is 0, which matches the cutoff in efabpath.
constexpr float kAbPtbl[kAbCols] = {0,   130, 180, 200, 225, 250, 275,
                                    300, 325, 350, 375, 400, 425, 480};
constexpr float kAbPath[kRows][kAbCols] = {
    {0.119f, 0.119f, 0.237f, 0.335f, 0.479f, 0.587f, 0.601f, 0.537f, 0.444f, 0.356f, 0.282f, 0.223f,
     0.175f, 0},
    {0.109f, 0.109f, 0.217f, 0.306f, 0.441f, 0.549f, 0.569f, 0.511f, 0.425f, 0.342f, 0.272f, 0.215f,
     0.17f, 0},
    {0.077f, 0.077f, 0.154f, 0.213f, 0.309f, 0.392f, 0.413f, 0.372f, 0.309f, 0.248f, 0.197f, 0.157f,
     0.124f, 0},
    {0.0283f, 0.0283f, 0.0566f, 0.0803f, 0.116f, 0.146f, 0.148f, 0.124f, 0.0937f, 0.0685f, 0.05f,
     0.0368f, 0.0273f, 0},
    {0.0071f, 0.0071f, 0.0142f, 0.0179f, 0.0222f, 0.0238f, 0.0201f, 0.0134f, 0.00788f, 0.0045f,
     0.0026f, 0.00154f, 0.000942f, 0},
    {0.00114f, 0.00114f, 0.00227f, 0.00217f, 0.00193f, 0.0015f, 0.000906f, 0.000418f, 0.000171f,
     7.02e-05f, 3.07e-05f, 1.46e-05f, 7.5e-06f, 0},
    {0.000101f, 0.000101f, 0.000201f, 0.00013f, 7.24e-05f, 3.63e-05f, 1.44e-05f, 4.52e-06f,
     1.35e-06f, 4.42e-07f, 1.67e-07f, 7.2e-08f, 3.5e-08f, 0},
    {4.9e-06f, 4.9e-06f, 9.79e-06f, 3.92e-06f, 1.26e-06f, 4.03e-07f, 1.14e-07f, 2.82e-08f,
     7.32e-09f, 2.21e-09f, 7.9e-10f, 3.28e-10f, 1.55e-10f, 0},
};

// Pion-nucleon cross sections (mb) at the momenta kPmev.
constexpr int kNp = 16;
constexpr float kPmev[kNp] = {340,  450,  500,  600,  700,  800,   900,   1000,
                              1200, 1500, 2000, 3000, 5000, 10000, 20000, 50000};
constexpr float kStppmd[kNp] = {180, 55, 60, 52, 58, 56, 62, 77, 68, 74, 65, 60, 56, 50, 48, 47};
constexpr float kStppp[kNp] = {134, 48, 35, 20, 17, 16, 20, 25, 28, 40, 29, 29, 26, 25, 24, 24};
constexpr float kStpmp[kNp] = {49, 26, 27, 30, 49, 40, 40, 57, 37, 36, 36, 32, 29, 27, 25, 24};
constexpr float kSeppp[kNp] = {134, 46, 35, 20,   13,   9,    8.2f, 12,
                               14,  18, 10, 7.8f, 5.7f, 4.8f, 4,    3.3f};
constexpr float kSepmp[kNp] = {17, 10, 10,   13,   28, 16,   16, 25,
                               15, 12, 9.5f, 7.5f, 6,  4.6f, 4,  3.4f};

// Returns the pion momentum for kinetic energy t. For example, t = 100 gives e = 239 and
// sqrt(239^2 - 139^2) = sqrt(37800), about 194.4 MeV/c.
float momentum_of(float t) {
  const float e = kMpi + t;
  return std::sqrt(e * e - kMpi * kMpi);
}

// Radius in oxygen for the target radius R: the tables are oxygen's, so
// only another nucleus is mapped (chosen by the nucleus, not the mass
// number), and the result is kept inside the table's 0-7 fm.
float oxygen_radius(float r) {
  const float reff = eftarget.ztarg == 8.0f ? r : efconv2roxy(r);
  return std::clamp(reff, 0.0f, 7.0f);
}

// Row index and weight of the radius interpolation, within the table.
void radius_cell(float reff, int& r0, float& diffr) {
  // r0 is capped at 6 so that row r0 + 1 always exists; at reff = 7 this gives r0 = 6 and diffr =
  // 1, which reads row 7 exactly.
  r0 = std::min(static_cast<int>(reff), kRows - 2);
  diffr = reff - static_cast<float>(r0);
}

// The momentum search stops at N - 2, so k + 1 stays in range. For example, QE at ppi = 190 gives
// k = 1 (180 <= 190 < 200) and diffp = 0.5. The result is interpolated first along momentum in
// both bracketing radius rows, then across radius.
template <int N>
float bilinear(const float (&tab)[kRows][N], const float (&ptbl)[N], float ppi, float reff) {
  int r0;
  float diffr;
  radius_cell(reff, r0, diffr);
  int k = 0;
  while (k < N - 2 && ppi >= ptbl[k + 1]) ++k;
  const float diffp = (ppi - ptbl[k]) / (ptbl[k + 1] - ptbl[k]);
  const float path1 = tab[r0][k] + diffp * (tab[r0][k + 1] - tab[r0][k]);
  const float path2 = tab[r0 + 1][k] + diffp * (tab[r0 + 1][k + 1] - tab[r0 + 1][k]);
  return path1 + diffr * (path2 - path1);
}

// Outer reach of the oxygen tables scaled to the target, fm.
float table_reach() { return eftarget.rscale / 2.73f * 7.0f; }

} // namespace

// Gives the quasi-elastic probability per fm for kinetic energy t at radius r. Momenta up to 425
// MeV/c come from the oxygen table. From 425 to 850 MeV/c it uses the kOpathTab curve, scaled by
// radius.
float efqepath(float t, float r) {
  if (!std::isfinite(r)) return 0.0f; // no table row for such a radius
  const float ppi = momentum_of(t);
  const float reff = oxygen_radius(r);
  if (ppi > 850.0f) {
    fort_print({"efqepath: Error :P(PI) > 850.MeV)"});
    return 0.0f;
  }
  // For example, ppi = 500 gives i = 4 and diffp = 0. The result is then kOpathTab[3] = 0.612
  // times ratio. Here ratio is the radial profile of the last QE column relative to its 0 fm
  // value, times 0.66; at reff = 0 the ratio is 0.66.
  if (ppi > 425.0f) {
    // At exactly 850 MeV/c the last interval is used at its end.
    const int i = std::min(static_cast<int>((ppi - 425.0f) / 25.0f) + 1, kOpath - 1);
    int r0;
    float diffr;
    radius_cell(reff, r0, diffr);
    const float at = kQePath[r0][kQeCols - 1] +
                     diffr * (kQePath[r0 + 1][kQeCols - 1] - kQePath[r0][kQeCols - 1]);
    const float ratio = at / kQePath[0][kQeCols - 1] * 0.66f;
    const float diffp = (ppi - 425.0f - 25.0f * static_cast<float>(i - 1)) / 25.0f;
    return (kOpathTab[i - 1] + diffp * (kOpathTab[i] - kOpathTab[i - 1])) * ratio;
  }
  // This reach test applies only to momenta up to 425 MeV/c. Beyond the scaled 7 fm, the
  // probability is 0.
  if (r > table_reach()) return 0.0f;
  return bilinear(kQePath, kQePtbl, ppi, reff);
}

float efabpath(float t, float r) {
  if (!std::isfinite(r)) return 0.0f;
  const float ppi = momentum_of(t);
  // At and above 480 MeV/c the absorption probability is 0, the same as the table's last column.
  if (ppi >= 480.0f) return 0.0f;
  const float reff = oxygen_radius(r);
  if (r > table_reach()) return 0.0f;
  return bilinear(kAbPath, kAbPtbl, ppi, reff);
}

// Each step probability is the per-fm value times the step length dxxy, and pesc takes whatever
// remains. Beyond eftarget.rmax the pion escapes with pesc = 1.
void efpqeab(float tpi, float dl, float dxxy, float& pesc, float& pqe, float& pabs, float& pcoh) {
  pesc = 1.0f;
  pqe = 0.0f;
  pabs = 0.0f;
  if (dl > eftarget.rmax) return;
  pqe = efqepath(tpi, dl) * dxxy;
  pabs = efabpath(tpi, dl) * dxxy;
  pcoh = 0.0f;
  pesc = 1.0f - pabs - pqe - pcoh;
}

void efpqeabh(float abspbst, float dl, float dxxy, int nqpai, int nqn, float& pesc, float& pel,
              float& pinel, float& pcoh) {
  pesc = 1.0f;
  pel = pinel = pcoh = 0.0f;
  if (dl > eftarget.rmax) return;
  const float a = static_cast<float>(vesktarget.numatom);
  const float xgoout = static_cast<float>(nework.numne - 5) * 0.4f;
  // Nucleons still in the nucleus per fm^3; never negative, even when the
  // event has knocked out more nucleons than a small nucleus holds.
  const float rho0 = std::max(0.0f, (a - 1.0f - 0.5f * xgoout) / (a * 0.0625f * 100.33f));
  const float rho = efabrho(dl);
  float sigtot, rsigel;
  int ierror;
  // When ierror is 1 (momentum below 340 MeV/c), the outputs stay at pesc = 1 with every other
  // probability 0.
  efpncrsh(abspbst, nqpai, nqn, sigtot, rsigel, ierror);
  if (ierror == 1) return;
  // rsigel splits sigtot into elastic and inelastic parts. Dividing by 10 converts mb to fm^2. The
  // elastic part goes to pcoh, and pel stays 0.
  const float sgel = rsigel * sigtot;
  const float sginel = (1.0f - rsigel) * sigtot;
  pcoh = dxxy * rho * (sgel / 10.0f * rho0);
  pel = 0.0f;
  pinel = dxxy * rho * (sginel / 10.0f * rho0);
  pesc = 1.0f - pel - pinel - pcoh;
}

// Interpolates the cross-section tables linearly in momentum. For example, p = 400 gives k = 1,
// del = 60 and deh = 50. kStppmd then reads (55*60 + 180*50)/110 = 111.8, so sigtot = 55.9.
void efpncrsh(float p, int nqpai, int nqn, float& sigtot, float& rsigel, int& ierror) {
  rsigel = 0.0f;
  sigtot = 0.0f;
  ierror = 1;
  // Written as a negated comparison so that a NaN momentum also gets ierror = 1.
  if (!(p >= 340.0f)) return;
  ierror = 0;
  int k = kNp - 1;
  float del, deh;
  // From 50000 MeV/c upward, deh = 0 makes each table read its last value.
  if (p >= kPmev[kNp - 1]) {
    deh = 0.0f;
    del = kPmev[kNp - 1] - kPmev[kNp - 2];
  } else {
    k = 1;
    while (!(kPmev[k] > p)) ++k;
    del = p - kPmev[k - 1];
    deh = kPmev[k] - p;
  }
  auto at = [&](const float* t) { return (t[k] * del + t[k - 1] * deh) / (del + deh); };
  sigtot = 0.5f * at(kStppmd);
  // When nqpai is 0, the kSepmp/kStpmp ratio is used whatever nqn is.
  if (nqpai == 0) {
    rsigel = at(kSepmp) / at(kStpmp);
    return;
  }
  const int q = nqpai + nqn;
  // The sum nqpai + nqn selects the table: 2 or -1 use the kSeppp ratio, 0 or 1 use the kSepmp
  // ratio, and any other sum stops the run.
  if (q == 2 || q == -1) {
    rsigel = at(kSeppp) / at(kStppp);
  } else if (q == 0 || q == 1) {
    rsigel = at(kSepmp) / at(kStpmp);
  } else {
    fort_print({"Error in total charge in nuclear effect"});
    fort_stop(1);
  }
}
