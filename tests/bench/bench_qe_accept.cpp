// The bound-nucleon Q^2 acceptance g = dsigma/dQ^2 min(1, w) / B (w the
// momentum weight p^2 Q2max B / (D W), B the envelope at the rest-frame
// energy E*) over the Fermi sphere and Q^2, energy by energy, with the
// weight bound W a map build takes and with the scan's W it would keep;
// and the cost of a map build.  Each try at (p, c) takes its largest
// dsigma/dQ^2 (dsigma_peak, checked at the best point against a dense
// Q^2 probe); the sphere is probed on a grid dense towards its edges and
// the map's seams, then by a pattern search from the best point.
//
//   bench_qe_accept scan IPAR PFMAX EMIN EMAX STEPS   one line per energy
//   bench_qe_accept short IPAR N                      peak / scan, E* <= 10 GeV
//   bench_qe_accept shortall IPAR A B                 the same at every float in [A, B]
//   bench_qe_accept cost IPAR PFMAX EMIN EMAX N       time per map build
//   bench_qe_accept mean IPAR PFMAX E N               <Q^2> of N events
//   bench_qe_accept shift IPAR PFMAX E NP [NQ]        <Q^2> by integration
// (log-spaced energies in GeV, each step moved by a random fraction.)
#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/base/mass.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/qe/qe.h"
#include "deps/cern/ranlux.h"
#include "tests/support/qe_event.h"
#include "tests/support/support.h"

namespace {

float g_min, g_mlep;
std::FILE* g_out = nullptr; // results (standard output; the console lines go to /dev/null)

struct Acc {
  double before = 0.0, after = 0.0; // largest g with the scan's W, with W
  float p = 0.0f, c = 0.0f;
};

// Largest g over Q^2 at momentum P and cosine C (as neelsspff returns them).
void at(float e, int ipar, float pfmax, float p, float c, double w, double wscan, Acc& best) {
  if (!(p > 0.0f) || !(p < pfmax) || c < -1.0f || c > 1.0f) return;
  const float pf[3] = {p * c, std::fabs(c) == 1.0f ? 0.0f : p * std::sqrt(1.0f - c * c), 0.0f};
  const float pfa = std::sqrt(pf[0] * pf[0] + pf[1] * pf[1]);
  const float es = qe_detail::restframe_energy(e, pf, g_min);
  if (qe_detail::below_bound_threshold(es, ipar)) return;
  const float q2max = fnq2max(es, ipar);
  if (!(q2max > 0.0f)) return;
  const double d = qe_detail::momentum_map_density(p, c);
  if (!(d > 0.0)) return;
  const double b = qe_detail::envelope_scan(es, ipar, q2max, false, g_mlep, g_min);
  const double peak = qe_detail::dsigma_peak(es, ipar, q2max);
  const double x = double(pfa) * pfa * q2max / d;
  const double ga = peak * std::min(1.0 / b, x / w);
  const double gb = peak * std::min(1.0 / b, x / wscan);
  if (ga > best.after) best.after = ga, best.p = p, best.c = c;
  best.before = std::max(best.before, gb);
}

// W the last build would keep with the scan's envelope.
double scan_bound() {
  const double w = qe_detail::momentum_weight_bound();
  return qe_detail::momentum_bound_raised()
             ? w / (qe_detail::kEnvelopeMargin * qe_detail::momentum_acceptance_top())
             : w;
}

void build(float e, int ipar, float pfmax) {
  nenupr.pfmax = nenupr.pfsurf = pfmax;
  float pf[3];
  int ierr = 0;
  neelsspff(e, ipar, pf, 0, ierr);
  if (ierr != 0) std::fprintf(stderr, "build failed at %g\n", e);
}

// The grid of fractions: even, towards both ends, around the map's nodes.
std::vector<double> fractions(int n, double nodes) {
  std::vector<double> v;
  for (int i = 1; i < n; ++i) v.push_back(double(i) / n);
  for (double x = 0.5; x <= 7.5; x += 0.5) v.push_back(std::pow(10.0, -x)), v.push_back(1.0 - std::pow(10.0, -x));
  for (double k = nodes; k < 1.0; k += nodes)
    for (double d : {1e-6, 1e-4, 1e-2}) v.push_back(k - d), v.push_back(k + d);
  v.push_back(0.0);
  v.push_back(1.0);
  return v;
}

int scan(int ipar, float pfmax, double emin, double emax, int steps) {
  std::mt19937_64 gen(ipar * 1000 + int(pfmax * 1e4f));
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const std::vector<double> fp = fractions(24, 0.2), fc = fractions(24, 0.2);
  double worst_keep = 0.0, worst_raised = 0.0, worst_before = 0.0, q2miss = 1.0;
  float first_raise = 0.0f, worst_keep_e = 0.0f;
  int nraised = 0;
  for (int s = 0; s < steps; ++s) {
    const float e = static_cast<float>(emin * std::pow(emax / emin, (s + u(gen)) / steps));
    build(e, ipar, pfmax);
    const bool raised = qe_detail::momentum_bound_raised();
    const double top = qe_detail::momentum_acceptance_top();
    const double w = qe_detail::momentum_weight_bound();
    const double wscan = scan_bound();
    Acc best;
    for (double a : fp)
      for (double b : fc)
        at(e, ipar, pfmax, static_cast<float>(a) * pfmax, 2.0f * static_cast<float>(b) - 1.0f, w, wscan, best);
    // Pattern search from the best point in the fractions (a, b).
    double a = best.p / pfmax, b = (best.c + 1.0) / 2.0;
    for (double h = 0.02; h > 1e-9; h *= 0.3) {
      for (int pass = 0; pass < 40; ++pass) {
        bool moved = false;
        for (int dir = 0; dir < 4; ++dir) {
          const double na = std::clamp(a + (dir == 0 ? h : dir == 1 ? -h : 0.0), 0.0, 1.0);
          const double nb = std::clamp(b + (dir == 2 ? h : dir == 3 ? -h : 0.0), 0.0, 1.0);
          const double old = best.after;
          at(e, ipar, pfmax, static_cast<float>(na) * pfmax, 2.0f * static_cast<float>(nb) - 1.0f, w, wscan,
             best);
          if (best.after > old) a = na, b = nb, moved = true;
        }
        if (!moved) break;
      }
    }
    // Dense Q^2 probe at the best point against its peak.
    {
      const float pf[3] = {best.p * best.c,
                           std::fabs(best.c) == 1.0f ? 0.0f : best.p * std::sqrt(1.0f - best.c * best.c), 0.0f};
      const float es = qe_detail::restframe_energy(e, pf, g_min);
      const float q2max = fnq2max(es, ipar);
      float lo, hi;
      if (q2max > 0.0f && qe_detail::q2_limits(es, qe_detail::lepton_mass(ipar, 0.0f), lo, hi)) {
        double big = 0.0;
        for (int i = 0; i < 4000; ++i) {
          const float q2 = i % 2 ? static_cast<float>(q2max * u(gen))
                                 : static_cast<float>(lo + (hi - lo) * std::pow(1e-9, u(gen)));
          big = std::max(big, qe_detail::dsigma_quiet(es, ipar, q2));
        }
        const double peak = qe_detail::dsigma_peak(es, ipar, q2max);
        q2miss = std::max(q2miss, big / peak);
      }
    }
    std::fprintf(g_out, "%12.6f %d top %.6f before %.6f after %.6f at p %.7f c %.7f\n", e, raised ? 1 : 0, top,
                best.before, best.after, best.p, best.c);
    worst_before = std::max(worst_before, best.before);
    if (raised) {
      ++nraised;
      if (first_raise == 0.0f) first_raise = e;
      worst_raised = std::max(worst_raised, best.after);
    } else if (best.after > worst_keep) {
      worst_keep = best.after;
      worst_keep_e = e;
    }
  }
  std::fprintf(g_out, "SUMMARY ipar %d pfmax %g E %g-%g steps %d: raised %d, first raised %g; largest g at keep %.6f "
              "(E %g), at raised %.6f; before %.6f; Q^2 probe / peak %.9f\n",
              ipar, pfmax, emin, emax, steps, nraised, first_raise, worst_keep, worst_keep_e, worst_raised,
              worst_before, q2miss);
  return 0;
}

// dsigma_peak / envelope_scan at rest-frame energy E; 0 where there is no
// scan.
double peak_over_scan(float e, int ipar) {
  if (qe_detail::below_bound_threshold(e, ipar)) return 0.0;
  const float q2max = fnq2max(e, ipar);
  if (!(q2max > 0.0f)) return 0.0;
  const double b = qe_detail::envelope_scan(e, ipar, q2max, false, g_mlep, g_min);
  if (!(b > 0.0)) return 0.0;
  return qe_detail::dsigma_peak(e, ipar, q2max) / b;
}

// Largest peak / scan at rest-frame energies from threshold to 10 GeV.
int shortfall(int ipar, long n) {
  std::mt19937_64 gen(ipar + 77);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double lo = std::abs(ipar) == 16 ? 3.4 : std::abs(ipar) == 14 ? 0.11 : 0.001;
  double worst = 0.0;
  float worst_e = 0.0f;
  for (long i = 0; i < n; ++i) {
    const float e = i % 2 ? static_cast<float>(lo + (10.0 - lo) * u(gen))
                          : static_cast<float>(lo * std::pow(10.0 / lo, u(gen)));
    const double r = peak_over_scan(e, ipar);
    if (r > worst) worst = r, worst_e = e;
  }
  std::fprintf(g_out, "SHORTFALL ipar %d: largest peak/scan %.6f at E* %.6f GeV (%ld energies)\n", ipar, worst,
              worst_e, n);
  return 0;
}

// The same at every single-precision energy from A to B.
int shortfall_all(int ipar, float a, float b) {
  double worst = 0.0;
  float worst_e = 0.0f;
  long n = 0;
  for (float e = a; e <= b; e = std::nextafter(e, 1e30f), ++n) {
    const double r = peak_over_scan(e, ipar);
    if (r > worst) worst = r, worst_e = e;
  }
  std::fprintf(g_out, "SHORTFALL ipar %d: largest peak/scan %.6f at E* %.7f GeV (every energy from %g to %g, %ld)\n",
               ipar, worst, worst_e, a, b, n);
  return 0;
}

int cost(int ipar, float pfmax, double emin, double emax, int n) {
  std::mt19937_64 gen(3);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<float> es(n);
  for (float& e : es) e = static_cast<float>(emin * std::pow(emax / emin, u(gen)));
  int raised = 0;
  const std::clock_t t0 = std::clock(); // processor time: the machine may be shared
  for (float e : es) {
    build(e, ipar, pfmax);
    raised += qe_detail::momentum_bound_raised();
  }
  const double s = double(std::clock() - t0) / CLOCKS_PER_SEC;
  std::fprintf(g_out, "COST ipar %d pfmax %g E %g-%g: %d builds, %.2f us per build, %d raised\n", ipar, pfmax, emin,
              emax, n, 1e6 * s / n, raised);
  return 0;
}

// Mean Q^2 (GeV^2) of N bound events at E on a sphere of PFMAX (a
// Fermi-gas potential, the Pauli test on), with its error, and the share
// of events whose nucleon moved against the neutrino (p > 0.6 pfmax,
// cosine below -0.4).
int mean(int ipar, float pfmax, float e, int n) {
  float mn, mlep;
  mcmassgv(ipar > 0 ? 2112 : 2212, mn);
  mcmassgv(std::abs(ipar) - 1, mlep);
  nenupr.pfsurf = nenupr.pfmax = pfmax;
  nenupr.vnuini = -(static_cast<float>(std::sqrt(double(mn) * mn + double(pfmax) * pfmax)) - mn);
  nenupr.vnufin = -0.0f;
  veskcard.nepauflg = 0;
  rluxgo(3, 4711, 0, 0);
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  double s1 = 0.0, s2 = 0.0;
  int ok = 0, top = 0, raised = 0;
  const std::uint64_t draws0 = rlu_count();
  for (int i = 0; i < n; ++i) {
    int ierr;
    neelsvcp(ipar, e, dir, ierr);
    if (ierr != 0) continue;
    raised += qe_detail::momentum_bound_raised();
    const QeEventObs o = qe_event_obs(mlep);
    const double pt = o.p, c = o.c, q2 = o.q2;
    s1 += q2, s2 += q2 * q2, ++ok;
    if (pt > 0.6 * pfmax && c < -0.4) ++top;
  }
  const double m = s1 / ok, err = std::sqrt((s2 / ok - m * m) / ok);
  std::fprintf(g_out, "MEAN ipar %d pfmax %g E %g: %d events (%d with the bound raised), <Q^2> %.5f +- %.5f GeV^2, "
                      "against the neutrino %.4f, %.1f draws per event\n",
               ipar, pfmax, e, ok, raised, m, err, double(top) / ok, double(rlu_count() - draws0) / n);
  return 0;
}

// The same <Q^2> as the sampler gives it, by integration over its trials:
// momentum from the map (density D), Q^2 uniform on [0, Q2max], accepted
// with probability min(1, g), the laboratory solution and its cuts over
// the azimuth; with the build's W and with the scan's W.  NP^2 momenta
// (dense at the top of the sphere and against the neutrino), NQ values
// of Q^2 (dense at small Q^2), 8 azimuths.
int shift(int ipar, float pfmax, float e, int np, int nq) {
  float mn, mout, mlep;
  mcmassgv(ipar > 0 ? 2112 : 2212, mn);
  mcmassgv(ipar > 0 ? 2212 : 2112, mout);
  mcmassgv(std::abs(ipar) - 1, mlep);
  nenupr.vnuini = -(static_cast<float>(std::sqrt(double(mn) * mn + double(pfmax) * pfmax)) - mn);
  nenupr.vnufin = -0.0f;
  veskcard.nepauflg = 0;
  build(e, ipar, pfmax);
  const bool raised = qe_detail::momentum_bound_raised();
  const double w = qe_detail::momentum_weight_bound();
  const double wscan = scan_bound();
  double n[2] = {0, 0}, q[2] = {0, 0}, against[2] = {0, 0};
  for (int i = 0; i < np; ++i) {
    const double ui = (i + 0.5) / np;
    const float p = static_cast<float>(pfmax * (1.0 - (1.0 - ui) * (1.0 - ui)));
    const double jp = 2.0 * (1.0 - ui) * pfmax;
    for (int j = 0; j < np; ++j) {
      const double uj = (j + 0.5) / np;
      const float c = static_cast<float>(-1.0 + 2.0 * uj * uj);
      const double jc = 4.0 * uj;
      const float pf[3] = {p * c, std::fabs(c) == 1.0f ? 0.0f : p * std::sqrt(1.0f - c * c), 0.0f};
      const float pfa = std::sqrt(pf[0] * pf[0] + pf[1] * pf[1]);
      const float es = qe_detail::restframe_energy(e, pf, g_min);
      if (qe_detail::below_bound_threshold(es, ipar)) continue;
      const float q2max = fnq2max(es, ipar);
      const double d = qe_detail::momentum_map_density(p, c);
      if (!(q2max > 0.0f) || !(d > 0.0)) continue;
      const double b = qe_detail::envelope_scan(es, ipar, q2max, false, g_mlep, g_min);
      const double x = double(pfa) * pfa * q2max / d;
      const double wpc = d * jp * jc;
      const bool back = p > 0.6f * pfmax && c < -0.4f;
      for (int k = 0; k < nq; ++k) {
        const double t = (k + 0.5) / nq;
        const float q2 = static_cast<float>(q2max * t * t * t);
        const double sig = qe_detail::dsigma_quiet(es, ipar, q2);
        if (!(sig > 0.0)) continue;
        int pass = 0;
        for (int f = 0; f < 8; ++f) {
          qe_detail::LabSolution sol;
          const float phi = 6.283f * (f + 0.5f) / 8.0f;
          pass += qe_detail::lab_solve(e, pf, q2, phi, mlep, mn, mout, nenupr.vnuini, nenupr.vnufin, false,
                                       sol) &&
                  qe_detail::lab_cuts(sol, mlep, nenupr.pfsurf, true) == 0;
        }
        if (pass == 0) continue;
        const double base = wpc * 3.0 * t * t * pass;
        const double acc[2] = {std::min(1.0, sig * std::min(1.0 / b, x / wscan)),
                               std::min(1.0, sig * std::min(1.0 / b, x / w))};
        for (int v = 0; v < 2; ++v) {
          n[v] += base * acc[v];
          q[v] += base * acc[v] * q2;
          if (back) against[v] += base * acc[v];
        }
      }
    }
  }
  std::fprintf(g_out, "SHIFT ipar %d pfmax %g E %g (raised %d): <Q^2> with the scan's W %.6f, with the build's %.6f "
                      "GeV^2 (%+.5f %%); against the neutrino %.5f, %.5f\n",
               ipar, pfmax, e, raised ? 1 : 0, q[0] / n[0], q[1] / n[1], 100.0 * (q[1] / n[1] / (q[0] / n[0]) - 1.0),
               against[0] / n[0], against[1] / n[1]);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: see the head of bench_qe_accept.cpp\n");
    return 2;
  }
  g_out = fdopen(dup(fileno(stdout)), "w");
  if (!g_out || !std::freopen("/dev/null", "w", stdout)) return 1;
  const int ipar = std::atoi(argv[2]);
  mcmassgv(ipar > 0 ? 2112 : 2212, g_min);
  mcmassgv(std::abs(ipar) - 1, g_mlep);
  rlu_seed(5);
  const std::string mode = argv[1];
  if (mode == "shortall" && argc >= 5)
    return shortfall_all(ipar, std::strtof(argv[3], nullptr), std::strtof(argv[4], nullptr));
  if (mode == "short") return shortfall(ipar, std::atol(argv[3]));
  if (argc < 6) return 2;
  const float pf = std::strtof(argv[3], nullptr);
  const double e0 = std::atof(argv[4]), e1 = std::atof(argv[5]);
  if (mode == "shift") {
    nenupr.pfsurf = nenupr.pfmax = pf;
    return shift(ipar, pf, static_cast<float>(e0), static_cast<int>(e1), argc > 6 ? std::atoi(argv[6]) : 400);
  }
  if (mode == "mean") return mean(ipar, pf, static_cast<float>(e0), std::atoi(argv[5]));
  if (argc < 7) return 2;
  if (mode == "scan") return scan(ipar, pf, e0, e1, std::atoi(argv[6]));
  if (mode == "cost") return cost(ipar, pf, e0, e1, std::atoi(argv[6]));
  return 2;
}
