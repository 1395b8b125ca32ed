// Centre-of-mass angles of elastic nucleon-nucleon collisions in the
// nucleon cascade, sampled from binned angular distributions.
#include "core/base/random.h"
#include "nucleus/nncoll.h"

// clang-format off
// Like pairs 500-1000 MeV: T, then the probabilities of the |cos| bins
// 0-0.2, 0.2-0.4, 0.4-0.6, 0.6-0.7, 0.7-0.8, 0.8-0.84 ... 0.96-0.98, 0.98-1.
const float pdci[5][12] = {
    {440.f, 0.1896f, 0.1931f, 0.19825f, 0.1015f, 0.10295f, 0.0418f, 0.04228f, 0.04282f, 0.0435f, 0.02204f, 0.02236f},
    {590.f, 0.14325f, 0.15555f, 0.17745f, 0.1f, 0.11275f, 0.05132f, 0.056f, 0.06158f, 0.06796f, 0.0366f, 0.0382f},
    {650.f, 0.119244f, 0.133368f, 0.162017f, 0.095265f, 0.114059f, 0.052833f, 0.059519f, 0.067648f, 0.078779f, 0.047958f, 0.06957f},
    {800.f, 0.048719f, 0.066936f, 0.115239f, 0.093482f, 0.136839f, 0.069122f, 0.079532f, 0.095772f, 0.122213f, 0.077555f, 0.095252f},
    {1000.f, 0.03997f, 0.054563f, 0.098043f, 0.080842f, 0.120811f, 0.065195f, 0.082326f, 0.108424f, 0.147441f, 0.093279f, 0.109327f}};
// Like pairs 1000-3500 MeV: the same with the first two bins merged.
const float pdch[5][11] = {
    {1000.f, 0.094533f, 0.098043f, 0.080842f, 0.120811f, 0.065195f, 0.082326f, 0.108424f, 0.147441f, 0.093279f, 0.109327f},
    {1400.f, 0.10725f, 0.0745f, 0.06645f, 0.1136f, 0.0675f, 0.0858f, 0.111f, 0.153f, 0.101f, 0.135f},
    {2170.f, 0.04004f, 0.03013f, 0.02664f, 0.05511f, 0.0424f, 0.0766f, 0.1364f, 0.23f, 0.167f, 0.201f},
    {2900.f, 0.0187f, 0.01804f, 0.0132f, 0.0297f, 0.0286f, 0.0516f, 0.102f, 0.24f, 0.225f, 0.337f},
    {4400.f, 0.001196f, 0.008784f, 0.015171f, 0.028745f, 0.024884f, 0.044642f, 0.083304f, 0.200784f, 0.236028f, 0.35671f}};
// Unlike pairs below 740 MeV, every 20 MeV: w1 backward probability, w2 flat
// share of the backward hemisphere, w3 unused, w4 flat share of the forward
// hemisphere, w5 unused.
const float dcln[16][5] = {
    {0.5f, 1.f, 0.f, 1.f, 0.f},
    {0.49925578f, 0.98807496f, 0.f, 0.985138f, 0.f},
    {0.49355432f, 0.89552236f, 0.f, 0.8727273f, 0.f},
    {0.48889622f, 0.82281333f, 0.f, 0.787062f, 0.f},
    {0.48738897f, 0.7580175f, 0.f, 0.7207207f, 0.f},
    {0.49122807f, 0.6968641f, 0.f, 0.67283434f, 0.f},
    {0.5074627f, 0.64705884f, 0.f, 0.6666667f, 0.f},
    {0.53832227f, 0.60538113f, 0.f, 0.7058823f, 0.f},
    {0.53970486f, 0.5989583f, 0.f, 0.70229006f, 0.f},
    {0.53358066f, 0.608343f, 0.f, 0.6959403f, 0.f},
    {0.53165376f, 0.6075334f, 0.f, 0.6896552f, 0.f},
    {0.5300436f, 0.6016466f, 0.f, 0.6785714f, 0.f},
    {0.5281429f, 0.606254f, 0.f, 0.6785714f, 0.f},
    {0.52797204f, 0.5960265f, 0.f, 0.6666667f, 0.f},
    {0.5272922f, 0.5920162f, 0.f, 0.6603774f, 0.f},
    {0.5272727f, 0.58620685f, 0.f, 0.65384614f, 0.f}};
const float dcin[23][5] = {
    {0.5223097f, 0.5979899f, 0.f, 0.65384614f, 0.f},
    {0.5201613f, 0.5968992f, 0.f, 0.64705884f, 0.f},
    {0.5182584f, 0.5880759f, 0.f, 0.63265306f, 0.f},
    {0.5158501f, 0.5865922f, 0.f, 0.625f, 0.f},
    {0.5133136f, 0.5850144f, 0.f, 0.61702126f, 0.f},
    {0.5106383f, 0.5833333f, 0.f, 0.6086956f, 0.f},
    {0.50842696f, 0.5801105f, 0.f, 0.6f, 0.f},
    {0.506252f, 0.5763141f, 0.f, 0.59090906f, 0.f},
    {0.50362796f, 0.57301897f, 0.f, 0.5813953f, 0.f},
    {0.50135684f, 0.5683356f, 0.f, 0.5714286f, 0.f},
    {0.49860236f, 0.56412053f, 0.f, 0.5609756f, 0.f},
    {0.49640286f, 0.557971f, 0.f, 0.55f, 0.f},
    {0.49357325f, 0.5572917f, 0.f, 0.5431472f, 0.f},
    {0.4909091f, 0.5509259f, 0.f, 0.53125f, 0.f},
    {0.48846152f, 0.5511811f, 0.f, 0.5263158f, 0.f},
    {0.48570293f, 0.54374486f, 0.f, 0.5135135f, 0.f},
    {0.48297086f, 0.5352591f, 0.f, 0.5f, 0.f},
    {0.48006713f, 0.5323427f, 0.f, 0.4915254f, 0.f},
    {0.47697654f, 0.5227687f, 0.f, 0.47674417f, 0.f},
    {0.47382548f, 0.5155807f, 0.f, 0.4642857f, 0.f},
    {0.47009346f, 0.500994f, 0.f, 0.44444445f, 0.f},
    {0.4671741f, 0.49898168f, 0.f, 0.4375f, 0.f},
    {0.46340257f, 0.4855923f, 0.f, 0.41935483f, 0.f}};
// Unlike pairs from 740 MeV, forward hemisphere: T, then the cumulative
// probabilities of the cos bins 1-0.975, -0.95, -0.925, -0.9, -0.85, -0.7,
// -0.5, -0.  The first cell of the 630 MeV row was stored as 0.781, above the
// row's next values; the row's bin contents (0.064, 0.0558, 0.05, 0.044 per
// 0.025 of cos) continue smoothly with 0.0781 for the first bin, so the
// decimal point had slipped.
const float dchna[4][9] = {
    {630.f, 0.0781f, 0.1421f, 0.1979f, 0.2479f, 0.336f, 0.54f, 0.7236f, 1.f},
    {1540.f, 0.2225f, 0.395f, 0.52788f, 0.62976f, 0.77176f, 0.94051f, 0.98351f, 1.f},
    {2560.f, 0.2625f, 0.455f, 0.59625f, 0.702f, 0.838f, 0.96025f, 0.99025f, 1.f},
    {3520.f, 0.425f, 0.6875f, 0.8363f, 0.9163f, 0.9828f, 1.f, 1.f, 1.f}};
// Backward hemisphere: T, then the cumulative probabilities of the cos bins
// -1 to -0.99, -0.98, -0.96, -0.92, -0.86, -0.80, -0.72, -0.62, -0.5, -0.3, 0.
const float dchnb[5][12] = {
    {630.f, 0.038f, 0.07164f, 0.12754f, 0.21714f, 0.32274f, 0.40914f, 0.50514f, 0.60614f, 0.70742f, 0.84342f, 1.f},
    {2040.f, 0.12f, 0.2115f, 0.3395f, 0.5295f, 0.7251f, 0.8511f, 0.9487f, 0.9987f, 1.f, 1.f, 1.f},
    {2200.f, 0.1344f, 0.2324f, 0.3754f, 0.5674f, 0.7624f, 0.8896f, 0.9808f, 1.f, 1.f, 1.f, 1.f},
    {2850.f, 0.233f, 0.413f, 0.661f, 0.901f, 0.997f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f},
    {3500.f, 0.33f, 0.545f, 0.795f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f}};
// clang-format on

namespace {

// |cos| bin edges of the like-pair tables (the 1000-3500 MeV table merges
// the first two bins).
constexpr float kEdgesLow[12] = {0.0f,  0.2f,  0.4f,  0.6f,  0.7f,  0.8f,
                                 0.84f, 0.88f, 0.92f, 0.96f, 0.98f, 1.0f};
constexpr float kEdgesHigh[11] = {0.0f,  0.4f,  0.6f,  0.7f,  0.8f, 0.84f,
                                  0.88f, 0.92f, 0.96f, 0.98f, 1.0f};
// Cos bin edges of the unlike-pair tables from 740 MeV.
constexpr float kFwdEdges[9] = {1.0f, 0.975f, 0.95f, 0.925f, 0.9f, 0.85f, 0.7f, 0.5f, 0.0f};
constexpr float kBwdEdges[12] = {-1.0f,  -0.99f, -0.98f, -0.96f, -0.92f, -0.86f,
                                 -0.80f, -0.72f, -0.62f, -0.5f,  -0.3f,  0.0f};

} // namespace

// Samples cos for a like pair from a table of five rows of ncol cells. The first row whose T is at
// least t is taken together with the row before it, and their bin probabilities are blended
// linearly. For t = 620 in pdci, the 650 MeV row is found, 590 MeV is its partner, and f = (620 -
// 590) / 60 = 0.5. ierr is 1 and cost stays -2 when t lies above the last T or no bin is reached.
void nrctpp(const float* tab, int ncol, float t, float& cost, int& ierr) {
  ierr = 0;
  cost = -2.0f;
  int i = 0;
  while (i < 5 && !(tab[i * ncol] >= t)) ++i;
  if (i == 5) {
    ierr = 1;
    return;
  }
  const float* hi = tab + i * ncol;
  // At or below the first T there is no lower row, so the first row is used alone with f = 0.
  const float* lo = i == 0 ? hi : hi - ncol;
  const float f = i == 0 ? 0.0f : (t - lo[0]) / (hi[0] - lo[0]);
  const float r = ranf();
  // A width of 12 means the eleven |cos| bins of pdci; any other width is read with the ten-bin
  // pdch edges.
  const float* edges = ncol == 12 ? kEdgesLow : kEdgesHigh;
  float sum = 0.0f;
  int bin = -1;
  // Running sum of the blended bin probabilities; the first bin whose cumulative total exceeds r
  // is taken. A row only sums to about 1, so a draw above its rounded total finds no bin.
  for (int j = 1; j < ncol; ++j) {
    sum += (1.0f - f) * lo[j] + f * hi[j];
    if (sum > r) {
      bin = j - 1;
      break;
    }
  }
  if (bin < 0) {
    ierr = 1;
    return;
  }
  const float u = ranf();
  // Uniform within the |cos| bin; the clamp keeps rounding from passing 1, and the random sign
  // makes the distribution symmetric in the two hemispheres.
  float c = edges[bin] + (edges[bin + 1] - edges[bin]) * u;
  if (c > 1.0f) c = 1.0f;
  if (ranf() < 0.5f) c = -c;
  cost = c;
}

// Samples cos for an unlike pair below 740 MeV on 20 MeV grids: tlow covers 0-300 MeV, and tmid
// covers 300-740 MeV with t shifted down by 300. For t = 310, en = 10, k = 0 and f = 0.5, halfway
// between the 300 and 320 MeV rows.
void nrctpnl(const float tlow[16][5], const float tmid[23][5], float t, float& cost) {
  const bool low = t <= 300.0f;
  const float(*col)[5] = low ? tlow : tmid;
  const int ncol = low ? 16 : 23;
  const float en = low ? t : t - 300.0f;
  int k = static_cast<int>(en / 20.0f);
  // A negative t is held at the first column, with f then extrapolating below it.
  if (k < 0) k = 0;
  const float f = (en - 20.0f * static_cast<float>(k)) / 20.0f;
  // At the last column (300 MeV exactly in the low table) there is no
  // next column to interpolate towards.
  if (k > ncol - 1) k = ncol - 1;
  const int k2 = k + 1 < ncol ? k + 1 : k;
  float w[5];
  for (int j = 0; j < 5; ++j) w[j] = col[k][j] + f * (col[k2][j] - col[k][j]);
  const float r = ranf();
  const float h = ranf();
  if (h >= w[0]) {
    const float a = ranf();
    float c = r;
    // With probability w[3] the forward cos is uniform in (0, 1); otherwise it is the largest of
    // four uniforms, whose density 4c^3 rises towards 1.
    if (!(a < w[3])) {
      for (int n = 0; n < 3; ++n) {
        const float x = ranf();
        if (x > c) c = x;
      }
    }
    cost = c;
  } else {
    const float a = ranf();
    float c = r;
    // With probability w[1] the backward cos is uniform; otherwise it is the largest of seven
    // uniforms, peaked more sharply, and is then negated.
    if (!(a < w[1])) {
      for (int n = 0; n < 6; ++n) {
        const float x = ranf();
        if (x > c) c = x;
      }
    }
    cost = -c;
  }
}

// Samples cos for an unlike pair from 740 MeV. tback gives the backward probability on a 20 MeV
// grid starting at 660 MeV, and the chosen hemisphere's cumulative table is then inverted. ierr is
// 1 and cost -2 when t falls outside that table's rows or no bin is reached.
void nrctpnh(const float tback[143], const float tfwd[4][9], const float tbwd[5][12], float t,
             float& cost, int& ierr) {
  ierr = 0;
  cost = -2.0f;
  // The small addend keeps a quotient that should be whole from rounding down a column; with the
  // clamp at 141, k + 1 stays within the 143 entries. For t = 1000, k = 17 and fb = 0.
  int k = static_cast<int>((t - 660.0f) / 20.0f + 1e-6f);
  if (k < 0) k = 0;
  if (k > 141) k = 141;
  const float fb = (t - 660.0f - 20.0f * static_cast<float>(k)) / 20.0f;
  const float pb = tback[k] + fb * (tback[k + 1] - tback[k]);
  const bool forward = ranf() >= pb;
  const float* tab = forward ? &tfwd[0][0] : &tbwd[0][0];
  const int ncol = forward ? 9 : 12;
  const int nrow = forward ? 4 : 5;
  if (t < tab[0]) {
    ierr = 1;
    return;
  }
  int i = 0;
  while (i < nrow && !(tab[i * ncol] > t)) ++i;
  if (i == nrow) {
    ierr = 1;
    return;
  }
  const float* hi = tab + i * ncol;
  const float* lo = hi - ncol;
  // For t = 1000 in the forward table, f = (1000 - 630) / 910 ≈ 0.407, and the first blended
  // cumulative value is about 0.137.
  const float f = (t - lo[0]) / (hi[0] - lo[0]);
  const float r = ranf();
  int bin = -1;
  for (int j = 1; j < ncol; ++j) {
    if ((1.0f - f) * lo[j] + f * hi[j] >= r) {
      bin = j - 1;
      break;
    }
  }
  if (bin < 0) {
    ierr = 1;
    return;
  }
  const float u = ranf();
  if (forward) {
    const float up = kFwdEdges[bin], dn = kFwdEdges[bin + 1];
    // Both forms give a cos uniform within the bin, which in the forward table runs downward from
    // up to dn.
    cost = bin < 4 ? up - (up - dn) * u : dn + (up - dn) * u;
  } else {
    const float dn = kBwdEdges[bin], up = kBwdEdges[bin + 1];
    cost = dn + (up - dn) * u;
  }
}

// Picks the sampler by pair type and kinetic energy t. A return of 2.0 means no tabulated angle,
// and nrranve turns any cos above 1 into an isotropic one.
float nrcst(float t, int ich, int ktgt) {
  // Unlike exactly when one side is a proton: 1 + 0 or 0 + 1.
  const bool unlike = ich + (ktgt != 0 ? 1 : 0) == 1;
  float cost = 2.0f;
  int ierr = 0;
  if (unlike) {
    if (t < 740.0f) {
      nrctpnl(dcln, dcin, t, cost);
      return cost;
    }
    // Unlike pairs from 3500 MeV, and like pairs below 500 MeV or from 3500 MeV, have no table and
    // get 2.0.
    if (t >= 3500.0f) return 2.0f;
    nrctpnh(dchn, dchna, dchnb, t, cost, ierr);
  } else {
    if (t < 500.0f) return 2.0f;
    if (t < 1000.0f) {
      nrctpp(&pdci[0][0], 12, t, cost, ierr);
    } else if (t < 3500.0f) {
      nrctpp(&pdch[0][0], 11, t, cost, ierr);
    } else {
      return 2.0f;
    }
  }
  // A failed sampler also yields the isotropic marker 2.0.
  return ierr != 0 ? 2.0f : cost;
}
