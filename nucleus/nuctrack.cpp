// Fixed-nucleus hadron tracker: radial tables, start offsets, the Fermi
// sea of each step and the step loop that hands each step to the
// particle's interaction routine.  Single precision; GeV at the interface,
// MeV, MeV/c and fm inside.
#include <cmath>
#include <cstdio>

#include "core/base/kinematics.h"
#include "core/base/random.h"
#include "core/base/tabsample.h"
#include "deps/cern/fortran.h"
#include "nucleus/nncoll.h"
#include "nucleus/records.h"
#include "nucleus/tracker.h"

// nucdis holds the density scaled to nucleons per fm^3 and the two radial cdfs; nucinit fills it
// once, and nucstp and nucfermi read it.
NucdisRecord nucdis{};
MassesRecord masses{};

namespace {

// 30 bins of 0.2 fm cover 0 to 6 fm, the same span as kRadius, so the density table reaches the
// tracking surface.
constexpr int kBins = 30;
constexpr float kBin = 0.2f;    // fm
constexpr float kRadius = 6.0f; // tracking radius, fm
constexpr float kStep = 0.2f;   // fm

// Fixed radial histogram of the third start kind.
constexpr float kProbd[kBins] = {0,      0.2,    4.7,  20.2,   67.6,   186.2, 384.2,  802.4,
                                 1409,   2285.8, 3264, 3913.1, 4665.6, 4901,  4170.9, 4050,
                                 2973.6, 1976.8, 1296, 985.5,  704,    370.4, 232.3,  177.7,
                                 80.6,   35.7,   20,   10,     5,      2.5};

// Set after the first call builds the tables, so the a of every later call is not used.
bool tables_built = false;

// Kind of a particle by its mass (MeV): -1 not tracked, 0 pion, 1 eta,
// 2 omega, 100 nucleon, 3 kaon; later tests override earlier ones.
int kind_of(float m) {
  int j = -1;
  if (std::fabs(m - 137.0f) < 5.0f) j = 0;
  if (std::fabs(m - 549.0f) < 5.0f) j = 1;
  if (std::fabs(m - 783.0f) < 5.0f) j = 2;
  if (std::fabs(m - 939.0f) < 5.0f) j = 100;
  if (std::fabs(m - 495.0f) < 5.0f) j = 3;
  return j;
}

} // namespace

// Each particle is copied into nucint in MeV and stepped 0.2 fm at a time along nucint.dir while
// within 6 fm. At each step it gets a fresh Fermi partner from nucfermi, and then its kind's
// routine answers in ides: 1 keep stepping, 0 or more stop, negative append -ides products.
void partnuc(float a, float stpt[][3], float ei[], float pi[][3], float ui[], float chi[], int& ni,
             float eo[], float po[][3], float uo[], float cho[], float start[3], float decp[3],
             int kind, int mode, int nmax) {
  if (!tables_built) {
    nucinit(a);
    tables_built = true;
  }
  if (ni <= 0) {
    fort_line("partnuc_: initialized");
    std::fflush(stdout);
    return;
  }
  // One offset is drawn per call and added to every incoming start point.
  nucstp(start, mode, kind);
  int nx = ni;
  bool dropped = false;
  for (int i = 0; i < nx; ++i) {
    int iin = 0;
    // Appended products already carry absolute positions in stpt, so the offset is zeroed for them
    // and start stays zero afterwards.
    if (i >= ni)
      for (int k = 0; k < 3; ++k) start[k] = 0.0f;
    uo[i] = ui[i];
    nucint.amass = 1000.0f * ui[i];
    nucint.charge = chi[i];
    nucint.e = 1000.0f * ei[i];
    float xtr[3];
    for (int k = 0; k < 3; ++k) {
      nucint.p[k] = 1000.0f * pi[i][k];
      xtr[k] = stpt[i][k] + start[k];
    }
    const int jpar = kind_of(nucint.amass);
    // Unknown kinds and nucleons below 1100 MeV total energy (about 161 MeV kinetic) are not
    // stepped; they leave with their incoming values at their start point.
    if (jpar >= 0 && !(jpar == 100 && nucint.e < 1100.0f)) {
      const float ap = std::sqrt(nucint.p[0] * nucint.p[0] + nucint.p[1] * nucint.p[1] +
                                 nucint.p[2] * nucint.p[2]);
      for (int k = 0; k < 3; ++k) nucint.dir[k] = ap > 0.0f ? nucint.p[k] / ap : 0.0f;
      if (!(ap > 0.0f)) nucint.dir[2] = 1.0f; // a particle at rest steps along z
      int loop = 0;
      for (;;) {
        for (int k = 0; k < 3; ++k) xtr[k] = xtr[k] + kStep * nucint.dir[k];
        const float r = std::sqrt(xtr[0] * xtr[0] + xtr[1] * xtr[1] + xtr[2] * xtr[2]);
        // A kind-1 particle found outside before it was ever inside is put back just inside the
        // upstream surface at its x, y. For x = y = 0 and loop 1, z = -0.18 - 6 + 0.05 = -6.13,
        // and the next step along +z reaches -5.93, which is inside.
        if (kind == 1 && iin == 0 && r > kRadius) {
          if (++loop > 3) break;
          const float d = 36.0f - xtr[0] * xtr[0] - xtr[1] * xtr[1];
          if (d < 0.0f) break;
          xtr[2] = -0.18f - std::sqrt(d) + 0.05f * static_cast<float>(loop);
          continue;
        }
        // Once the particle has been inside, the first step beyond 6 fm ends its tracking.
        if (r <= kRadius) iin = 1;
        if (r > kRadius) break;
        nucfermi(r);
        partnucint.inttype = 0;
        // Reset before every step to ten times the 1-based particle number; the routine returns
        // its verdict in it.
        int ides = 10 * (i + 1);
        switch (jpar) {
        case 100:
          nucnuc(ides);
          break;
        case 1:
        case 2:
          nucvmes(jpar, ides);
          break;
        case 3:
          nuckaon(ides, kStep);
          break;
        case 0:
          nucpion(ides);
          break;
        default:
          fort_print({"PARTNUC: bogus particle in partnuc"});
          fort_stop(1);
        }
        printinttype();
        if (ides == 1) continue;
        if (ides >= 0) break;
        // A negative ides means -ides products sit in nucnewprd's pion slots; they are appended
        // behind the particles, born at the current point, and stepping goes on.
        for (int l = 1; l <= -ides; ++l) {
          // Once nmax is reached, further products are skipped, and the line is printed once per
          // call.
          if (nx >= nmax) {
            if (!dropped) fort_line(" partnuc: no room for further products, dropped");
            dropped = true;
            continue;
          }
          const int s = 2 * l - 1; // slots 2, 4
          ei[nx] = nucnewprd.pnn[s][3] / 1000.0f;
          ui[nx] = nucnewprd.amnn[s] / 1000.0f;
          chi[nx] = nucnewprd.chnn[s];
          for (int k = 0; k < 3; ++k) {
            pi[nx][k] = nucnewprd.pnn[s][k] / 1000.0f;
            stpt[nx][k] = xtr[k];
          }
          ++nx;
        }
        // A nucleon whose energy fell below 1100 MeV in this step stops here.
        if (jpar == 100 && nucint.e < 1100.0f) break;
      }
    }
    for (int k = 0; k < 3; ++k) {
      // decp is overwritten for each particle, so it ends with the last one's position.
      decp[k] = xtr[k];
      po[i][k] = nucint.p[k] / 1000.0f;
    }
    eo[i] = nucint.e / 1000.0f;
    cho[i] = nucint.charge;
    uo[i] = nucint.amass / 1000.0f;
  }
  ni = nx;
  std::fflush(stdout);
}

// fnorm = a / (sum of shell contents) scales dens so that the 30 shells hold a nucleons. cdf1
// follows those contents, cdf2 the fixed kProbd histogram.
void nucinit(float a) {
  float shell[kBins];
  nucrodis(0.0f, kBin, kBins, shell, nucdis.dens);
  cfd(nucdis.cdf1, kBins, shell);
  cfd(nucdis.cdf2, kBins, kProbd);
  float sum = 0.0f;
  for (int i = 0; i < kBins; ++i) sum = sum + shell[i];
  nucdis.fnorm = a / sum;
  for (int i = 0; i < kBins; ++i) nucdis.dens[i] = nucdis.dens[i] * nucdis.fnorm;
}

void nucrodis(float rmin, float rbin, int n, float shell[], float dens[]) {
  for (int i = 0; i < n; ++i) {
    const float r = rmin + static_cast<float>(i) * rbin;
    dens[i] = roxy(r);
    // 12.5664 is 4π; for r = 0 and rbin = 0.2 the shell volume is 12.5664 × 0.008 / 3 ≈ 0.0335
    // fm^3.
    shell[i] = 12.5664f * ((r + rbin) * (r + rbin) * (r + rbin) - r * r * r) / 3.0f;
  }
  // Each shell is weighted by the mean of its edge densities; the last has no outer edge and takes
  // its inner one.
  for (int i = 0; i + 1 < n; ++i) shell[i] = shell[i] * 0.5f * (dens[i] + dens[i + 1]);
  shell[n - 1] = shell[n - 1] * dens[n - 1];
}

float roxy(float r) {
  const float x = 2.76f * r;
  // sin x / x is 0/0 at r = 0, so its limit 1 is used; the shape there is about 0.994 - 0.102 ≈
  // 0.892.
  const float sinc = r == 0.0f ? 1.0f : std::sin(x) / x;
  return (1.0f - 0.05f * (r / 2.61f) * (r / 2.61f)) / (1.0f + std::exp((r - 2.61f) / 0.513f)) -
         0.102f * sinc * std::exp(-(0.35f * r) * (0.35f * r));
}

void nucstp(float start[3], int mode, int kind) {
  if (mode == 1) {
    start[0] = start[1] = start[2] = 0.0f;
    return;
  }
  // Modes other than 0 and 1 leave start untouched.
  if (mode != 0) return;
  const float x = ranf();
  if (kind == 1) {
    // The square root of a uniform draw spreads impact points evenly over a 5.99 fm disc; 360 ×
    // 0.0174532 ≈ 2π rad of azimuth.
    const float b = 5.99f * std::sqrt(x);
    const float phi = 360.0f * ranf() * 0.0174532f;
    start[0] = b * std::cos(phi);
    start[1] = b * std::sin(phi);
    start[2] = -5.99f;
    return;
  }
  // Kind 2 draws the radius from the density-weighted cdf1, other kinds from kProbd; ranve then
  // places that radius in space.
  const float r = prbin(kind == 2 ? nucdis.cdf1 : nucdis.cdf2, kBins, 0.0f, kBin, x);
  ranve(r, start, 2.0f, -1.0f);
}

void nucfermi(float r) {
  nuccms.iprot = ranf() < nucpart.pprot ? 1 : 0;
  int lo, hi;
  float frac;
  // nuchis returns 1-based bin edges, hence the -1 offsets.
  nuchis(r, kBin, kBins, lo, hi, frac);
  const float rho = nucdis.dens[hi - 1] * frac + nucdis.dens[lo - 1] * (1.0f - frac);
  nuccms.rho10 = 0.1f * rho;
  // 10 × rho10 / fnorm is the density shape, so pf = 270 × shape^(1/3); at the centre, shape ≈
  // 0.892 gives pf ≈ 260 MeV/c.
  float pf = 270.0f * std::pow(10.0f * nuccms.rho10 / nucdis.fnorm, 0.3333f);
  if (!(pf > 0.0f)) pf = 1.0f; // also a shape that went negative
  nuccms.pfermi = pf;
  // The cube root of a uniform draw spreads p evenly over the Fermi sphere's volume.
  const float p = std::pow(ranf(), 0.3333f) * pf;
  float pn[3];
  ranve(p, pn, 2.0f, -1.0f);
  // 866761 is 931², so amstar is the off-shell mass at momentum p.
  nuccms.amstar = std::sqrt(866761.0f - p * p);
  // The partner enters the pair energy at 931 MeV with no kinetic part; beta is minus the pair
  // velocity and s the squared invariant mass.
  const float e = 931.0f + nucint.e;
  float ptot[3], a2 = 0.0f;
  for (int k = 0; k < 3; ++k) {
    ptot[k] = nucint.p[k] + pn[k];
    a2 = a2 + ptot[k] * ptot[k];
  }
  const float a = std::sqrt(a2);
  for (int k = 0; k < 3; ++k) {
    nuccms.pdir[k] = a > 0.0f ? ptot[k] / a : (k == 2 ? 1.0f : 0.0f);
    nuccms.beta[k] = -ptot[k] / e;
  }
  nuccms.s = e * e - a2;
}

void printinttype() {
  static const char* const kFormats[4] = {
      "(' % interaction ',i8,' absorbtion')", "(' % interaction ',i8,' production')",
      "(' % interaction ',i8,' scatter')", "(' % interaction ',i8,' exchange')"};
  const int t = partnucint.inttype;
  // Type 0, set before each step, prints nothing.
  if (t >= 1 && t <= 4) fort_write(kFormats[t - 1], {t});
}
