// Kaon step of the fixed-nucleus tracker: kaon-nucleon scattering from
// partial-wave amplitudes (K N and anti-K N, isospin 0 and 1), channel by
// free path, angle from the differential cross section.  Single precision;
// GeV and GeV/c inside the step, MeV in nucint.
#include <cmath>

#include "core/base/kinematics.h"
#include "core/base/random.h"
#include "deps/cern/fortran.h"
#include "nucleus/records.h"
#include "nucleus/tracker.h"

// Counts completed kaon scatters: nscat rises only when nuckaon reaches its end with a new
// momentum.
NuckstatRecord nuckstat{};

namespace {

// Working values of one kaon step.
struct NuckaonWork {
  // Partial-wave amplitudes at ecm for isospin 0 and 1, eight waves each, every entry a pair that
  // nuckcrs and nucdcrs read as real and imaginary parts.
  float knkn0[8][2], knkn1[8][2];
  // Row 0 is the isospin-1 set, row 1 the half sum and row 2 the half difference of isospin 1 and
  // 0; rows 0-2 are channels 1-3 of the final-state table.
  float tab[3][8][2]; // channel columns
  float cross[3];
  float ecm, pkaon;
  float pmes[4];
  // Shortest sampled path and its 1-based channel; ifree stays 0 when no channel has a positive
  // rate.
  float free;
  int ifree;
  float qmes, mmes, qbar, mbar;
};
NuckaonWork nkw{};

} // namespace

// ides is 1 on every return; a scatter shows only in the changed nucint and in nuckstat.
void nuckaon(int& ides, float step) {
  ides = 1;
  NuckaonWork& w = nkw;
  // A charge of exactly 0 would fail c > 0 and be classed as anti-K0 with anti-K amplitudes; 0.1
  // makes it a K0 both in the amplitude choice and in the kind test.
  if (nucint.charge == 0.0f) nucint.charge = 0.1f;
  // Input is MeV; the step works in GeV, and the boost by minus beta carries the kaon into the
  // pair frame.
  w.ecm = std::sqrt(nuccms.s) / 1000.0f;
  const float vel[3] = {-nuccms.beta[0], -nuccms.beta[1], -nuccms.beta[2]};
  for (int k = 0; k < 3; ++k) w.pmes[k] = nucint.p[k] / 1000.0f;
  w.pmes[3] = nucint.e / 1000.0f;
  lloren(w.pmes, w.pmes[3], w.pmes, w.pmes[3], vel);
  w.pkaon = std::sqrt(w.pmes[0] * w.pmes[0] + w.pmes[1] * w.pmes[1] + w.pmes[2] * w.pmes[2]);
  if (nucint.charge > 0.0f) {
    nucknknp0(w.ecm, w.knkn0);
    nucknknp1(w.ecm, w.knkn1);
  } else {
    nucknkn0(w.ecm, w.knkn0);
    nucknkn1(w.ecm, w.knkn1);
  }
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 2; ++c) {
      w.tab[0][k][c] = w.knkn1[k][c];
      w.tab[1][k][c] = 0.5f * (w.knkn1[k][c] + w.knkn0[k][c]);
      w.tab[2][k][c] = 0.5f * (w.knkn1[k][c] - w.knkn0[k][c]);
    }
  for (int i = 0; i < 3; ++i) nuckcrs(w.pkaon, w.tab[i], w.cross[i]);

  // Each channel draws its own number and the shortest path wins; starting free at 1e8 and giving
  // a skipped channel free + 1 keeps a channel with zero rate, or with a draw at or below 1e-7,
  // from being chosen.
  w.free = 1e8f;
  w.ifree = 0;
  for (int i = 0; i < 3; ++i) {
    const float r = ranf();
    const float inv = w.cross[i] * nuccms.rho10;
    float path = w.free + 1.0f; // no path for this channel in this step
    if (r > 1e-7f && inv > 0.0f) path = -std::log(r) / w.cross[i] / nuccms.rho10;
    if (path < w.free) {
      w.free = path;
      w.ifree = i + 1;
    }
  }
  // No scatter when no channel qualifies or the chosen path is longer than this step; nucint keeps
  // its values apart from the charge fix above.
  if (w.ifree == 0 || w.free > step) return;

  // The GeV masses are written into the shared masses record on each scatter before they are read.
  masses.am[2] = 0.9382798f;
  masses.am[3] = 0.9395731f;
  masses.am[11] = 0.497671f;
  masses.am[12] = 0.493646f;
  const float mp = masses.am[2], mn = masses.am[3], mk0 = masses.am[11], mkc = masses.am[12];
  const float c = nucint.charge;
  // Example: charge -0.1 fails c > 0 but passes c > -0.9, so kind is 2.
  const int kind = c > 0.9f ? 0 : (c > 0.0f ? 1 : (c > -0.9f ? 2 : 3)); // K+ K0 aK0 K-
  // Outgoing kaon tag and mass, nucleon charge and mass, by channel and kind.
  struct Final {
    float q, m, qb, mb;
  };
  // Indexed [channel][kind]; for example channel 2 with a K+ gives a K+ (1.0, mkc) and a neutron
  // (0.0, mn).
  const Final table[3][4] = {{{1.0f, mkc, 1.0f, mp},
                              {0.1f, mk0, 0.0f, mn},
                              {-0.1f, mk0, 1.0f, mp},
                              {-1.0f, mkc, 0.0f, mn}},
                             {{1.0f, mkc, 0.0f, mn},
                              {0.1f, mk0, 1.0f, mp},
                              {-0.1f, mk0, 0.0f, mn},
                              {-1.0f, mkc, 1.0f, mp}},
                             {{0.1f, mk0, 1.0f, mp},
                              {1.0f, mkc, 0.0f, mn},
                              {-1.0f, mkc, 1.0f, mp},
                              {-0.1f, mk0, 0.0f, mn}}};
  if (w.ifree < 1 || w.ifree > 3) {
    fort_print({"INVALID CROSS SECTION IN NUCKAON."});
    fort_stop(1);
  }
  const Final& f = table[w.ifree - 1][kind];
  w.qmes = f.q, w.mmes = f.m, w.qbar = f.qb, w.mbar = f.mb;

  // The angle always follows the isospin-1 amplitudes.
  nuckdir(w.pmes, w.pkaon, w.tab[0], w.pmes);
  // The direction left in pmes by nuckdir is scaled by the two-body momentum of the new
  // kaon-nucleon pair.
  const float s = w.ecm * w.ecm;
  const float dm = w.mmes - w.mbar, sm = w.mmes + w.mbar;
  // A closed final channel returns with nucint untouched and no count, though the direction in
  // pmes has already changed.
  if (s <= sm * sm) return;
  // Example: ecm = 1.5 GeV, K+ and proton: s = 2.25, (s - dm^2)(s - sm^2)/(4s) is about 0.0455, so
  // p is about 0.213 GeV/c.
  const float p = std::sqrt((s - dm * dm) * (s - sm * sm) / (4.0f * s));
  for (int k = 0; k < 3; ++k) w.pmes[k] = p * w.pmes[k];
  w.pmes[3] = std::sqrt(w.mmes * w.mmes + p * p);
  // Boost by plus beta back to the input frame, then convert back to MeV.
  lloren(w.pmes, w.pmes[3], w.pmes, w.pmes[3], nuccms.beta);
  nucint.amass = 1000.0f * w.mmes;
  nucint.e = 1000.0f * w.pmes[3];
  nucint.charge = w.qmes;
  float a2 = 0.0f;
  for (int k = 0; k < 3; ++k) {
    nucint.p[k] = 1000.0f * w.pmes[k];
    a2 = a2 + nucint.p[k] * nucint.p[k];
  }
  const float a = std::sqrt(a2);
  // A zero momentum leaves a zero direction instead of dividing by zero.
  for (int k = 0; k < 3; ++k) nucint.dir[k] = a > 0.0f ? nucint.p[k] / a : 0.0f;
  ++nuckstat.nscat;
}

void nucknkn0(float ecm, float amp[8][2]) {
  nucclxint(ecm, amp, kbarn0_grid, kbarn0_amp, kKbarN0Rows);
}

void nucknkn1(float ecm, float amp[8][2]) {
  nucclxint(ecm, amp, kbarn1_grid, kbarn1_amp, kKbarN1Rows);
}

void nucknknp0(float ecm, float amp[8][2]) { nucclxint(ecm, amp, kn_grid, kn0_amp, kKNRows); }

void nucknknp1(float ecm, float amp[8][2]) { nucclxint(ecm, amp, kn_grid, kn1_amp, kKNRows); }

// Linear interpolation of an amplitude row in a table of ascending energies; below the first or
// above the last energy the end row is used as it is (f = 0). Example: energies 1.0 and 1.2 with e
// = 1.05 give low 0 and f = 0.25, so 0.75 of row 0 plus 0.25 of row 1.
void nucclxint(float e, float amp[8][2], const float energy[], const float coeffs[][8][2], int n) {
  int low = 0;
  float f = 0.0f;
  if (e <= energy[0]) {
    low = 0;
  } else if (e >= energy[n - 1]) {
    low = n - 1;
  } else {
    int j = 1;
    while (energy[j] < e) ++j;
    low = j - 1;
    f = (e - energy[low]) / (energy[low + 1] - energy[low]);
  }
  // high is clamped for the top row, whose f is 0 in any case.
  const int high = low + 1 < n ? low + 1 : low;
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 2; ++c)
      amp[k][c] =
          f == 0.0f ? coeffs[low][k][c] : (1.0f - f) * coeffs[low][k][c] + f * coeffs[high][k][c];
}

// sigma is the sum over l = 0..7 of (2l + 1) times 9.42477 times |amp_l|^2, divided by p^2 with p
// the pair-frame momentum in GeV/c.
void nuckcrs(float p, const float amp[8][2], float& sigma) {
  float sum = 0.0f;
  for (int k = 0; k < 8; ++k)
    sum = sum + static_cast<float>(2 * k + 1) * 9.42477f *
                    (amp[k][0] * amp[k][0] + amp[k][1] * amp[k][1]);
  // A kaon at rest in the pair frame scatters nowhere.
  sigma = p > 0.0f ? sum / (p * p) : 0.0f;
}

// Returns |f|^2 with f = sum of (2l + 1) P_l(x) amp_l / p; x must lie in [-1, 1] or nucplgndr
// stops the run, and a zero p leaves f undivided.
void nucdcrs(float p, const float amp[8][2], float x, float& dsig) {
  float fr = 0.0f, fi = 0.0f;
  for (int k = 0; k < 8; ++k) {
    float pl;
    nucplgndr(k, x, pl);
    const float wl = static_cast<float>(2 * k + 1) * pl;
    fr = fr + wl * amp[k][0];
    fi = fi + wl * amp[k][1];
  }
  if (p > 0.0f) fr = fr / p, fi = fi / p;
  dsig = fr * fr + fi * fi;
}

// Samples a cosine from 20 equal bins on [-1, 1]; each bin is weighted by nucdcrs at its upper
// edge (x = -0.9, ..., 1.0), not at its middle.
void nuckdir(const float pdir[3], float p, const float amp[8][2], float pout[3]) {
  float cum[21];
  cum[0] = 0.0f;
  for (int i = 1; i <= 20; ++i) {
    float wi;
    nucdcrs(p, amp, 2.0f * static_cast<float>(i) / 20.0f - 1.0f, wi);
    cum[i] = cum[i - 1] + wi;
  }
  // The 0.999 factor keeps r below cum[20], so a bin is found whenever the total is positive.
  const float r = ranf() * 0.999f * cum[20];
  float cost = 2.0f; // no distribution at all: cone draws a uniform cosine
  for (int i = 1; i <= 20; ++i) {
    if (r < cum[i]) {
      // Linear position inside bin i, which spans cosines (i - 1)/10 - 1 to i/10 - 1. Example:
      // equal weights w and r = 10w stop at i = 11, and cost = (11 + (10w - 11w)/w) * 0.1 - 1 = 0.
      cost = (static_cast<float>(i) + (r - cum[i]) / (cum[i] - cum[i - 1])) * 2.0f / 20.0f - 1.0f;
      break;
    }
  }
  const float d[3] = {pdir[0], pdir[1], pdir[2]};
  cone(d, pout, cost, -1.0f);
}

// P_l(x) by the upward recurrence k P_k = (2k - 1) x P_{k-1} - (k - 1) P_{k-2}; l = 1 skips the
// loop and returns x. Example: l = 2, x = 0.5 gives (3 * 0.5 * 0.5 - 1)/2 = -0.125.
void nucplgndr(int l, float x, float& pl) {
  if (l < 0 || std::fabs(x) > 1.0f) {
    fort_print({"bad arguments to plgndr"});
    fort_print({l, 0, x});
    fort_stop(1);
  }
  float p0 = 1.0f, p1 = x;
  if (l == 0) {
    pl = p0;
    return;
  }
  for (int k = 2; k <= l; ++k) {
    const float p2 = (static_cast<float>(2 * k - 1) * x * p1 - static_cast<float>(k - 1) * p0) /
                     static_cast<float>(k);
    p0 = p1;
    p1 = p2;
  }
  pl = p1;
}
