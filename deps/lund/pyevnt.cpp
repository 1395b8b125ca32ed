// Neutrino-nucleon deep-inelastic events: leading-order quark-parton hard
// process for charged and neutral currents, exact placement of the lepton
// at the sampled x and Q^2, primordial kT and beam remnant, and the event
// record handed to the hadron level.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "deps/cern/fortran.h"
#include "deps/cern/pdflib.h"
#include "deps/lund/lufrag.h"
#include "deps/lund/lushow.h"
#include "deps/lund/luvec.h"

LujetsRecord lujets;
PysubsRecord pysubs = {2.0, 0.0, 1.0, 1.0, 4.0, -1.0};
PyparsRecord pypars = {9, 1, 10.0, 0, 1, 1, 2};
PyhardRecord pyhard;

namespace {

inline double rn() { return lu_rndm(); }

constexpr double kTwoPi = 6.283185307179586;

// Electroweak parameters of the hard process.
constexpr double kMW = 80.25;
constexpr double kMZ = 91.187;
constexpr double kXW = 0.232;
// Squared CKM elements |V_ij|^2: rows u, c, t; columns d, s, b.
constexpr double kV2[3][3] = {
    {0.95113, 0.04884, 0.00003}, {0.04884, 0.94940, 0.00176}, {0.00003, 0.00176, 0.99821}};
constexpr double kXMax = 0.9999;

// Beam remnant.
constexpr double kPrimKt = 0.44;      // width of the primordial kT (GeV)
constexpr double kPrimKtMax = 2.0;    // largest primordial kT (GeV)
constexpr double kRemnantExtra = 1.0; // extra minimum mass of a two-piece remnant (GeV)
constexpr double kUdSpin0 = 0.75;     // spin-0 probability of a ud remnant diquark

// Showers: largest virtuality of the initial-state shower 4 mu^2 and of the
// final-state shower (2 pT-hat)^2, as multiples of pT-hat^2.
constexpr double kIsrScale = 4.0;
constexpr double kFsrScale = 4.0;
constexpr int kMaxLepPhotons = 8; // photons kept from the lepton's shower
constexpr double kJoinMass = 1.0; // a gluon this close in mass to a neighbour is joined to it (GeV)

constexpr int kMaxRemnant = 5; // remnant tries with the same kinematics
constexpr int kMaxChi = 10;    // energy-sharing tries of a two-piece remnant
constexpr int kMaxKinematics = 10000;
constexpr int kMaxHardTries = 10000000;

// Envelope of the hard-process density on a grid in (ln x, y).
constexpr int kNu = 24, kNy = 8, kCells = kNu * kNy;
constexpr double kSafety = 1.5;
constexpr double kSBin = 0.05; // width of the ln s bins of the envelope cache
constexpr int kCache = 256;

struct Channel {
  int kq;       // struck parton
  int icc;      // 1 charged, 0 neutral current
  double coef;  // coupling factor
  bool flat;    // CC: 1 rather than (1-y)^2
  double alpha; // NC: alpha (1 + (1-y)^2) + beta (1 - (1-y)^2)
  double beta;
  int npart; // CC partners and their |V|^2
  int part[2];
  double pw[2];
};

struct Envelope {
  bool used;
  int beam, target, sbin;
  double q2min;
  LuDensityFn fn;
  double ckin[6];
  double u0, du, dy;
  double cell[kCells];
  double cum[kCells];
};

struct State {
  bool init = false;
  int beam = 0, target = 0, kflep[2] = {0, 0};
  double mn = 0.0, s = 0.0, rs = 0.0, mlep[2] = {0.0, 0.0};
  LuV4 pbeam, ptarg;
  LuDensityFn fn = nullptr;
  double q2min = 0.0;
  int nch = 0;
  Channel ch[20];
  Envelope* env = nullptr;
} g;

LuDensityFn g_override = nullptr;
double g_override_q2min = 0.0;
Envelope g_cache[kCache];

struct Hard {
  double x, y, q2;
  int ich, kout;
  double phi;
};

std::string trimmed(const char* s) {
  std::string t = s ? s : "";
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  return t;
}

int beam_code(const std::string& n) {
  static const struct {
    const char* name;
    int kf;
  } names[] = {{"nu_e", 12},    {"nu_e~", -12}, {"nu_mu", 14},
               {"nu_mu~", -14}, {"nu_tau", 16}, {"nu_tau~", -16}};
  for (const auto& e : names)
    if (n == e.name) return e.kf;
  return 0;
}

// Channels of the beam on the target: charged current on every parton
// that absorbs the W (top and bottom partners left out), neutral current
// on every quark and antiquark up to charm.
void make_channels() {
  const int sgn = g.beam > 0 ? 1 : -1;
  g.nch = 0;
  const double ccoef = 1.0 / (2.0 * kXW * kXW);
  const double ncf = 1.0 / (16.0 * kXW * (1.0 - kXW));
  const double ncoef = 2.0 * ncf * ncf;
  const double anu = sgn, vnu = sgn;
  for (int kq : {1, 2, 3, 4, -1, -2, -3, -4}) {
    const int aq = std::abs(kq);
    const int qs = kq > 0 ? 1 : -1;
    const bool up = aq % 2 == 0;
    // Charged current: a neutrino absorbs W+ on d-type quarks and u-type
    // antiquarks; an antineutrino the reverse.
    const bool absorbs =
        (sgn > 0) ? ((kq > 0 && !up) || (kq < 0 && up)) : ((kq > 0 && up) || (kq < 0 && !up));
    if (absorbs) {
      Channel c{};
      c.kq = kq;
      c.icc = 1;
      c.flat = (sgn > 0) == (kq > 0);
      if (up) {
        const int row = aq / 2 - 1;
        c.part[0] = qs * 1, c.pw[0] = kV2[row][0];
        c.part[1] = qs * 3, c.pw[1] = kV2[row][1];
      } else {
        const int col = aq / 2;
        c.part[0] = qs * 2, c.pw[0] = kV2[0][col];
        c.part[1] = qs * 4, c.pw[1] = kV2[1][col];
      }
      c.npart = 2;
      c.coef = ccoef * (c.pw[0] + c.pw[1]);
      g.ch[g.nch++] = c;
    }
    Channel n{};
    n.kq = kq;
    n.icc = 0;
    n.coef = ncoef;
    const double af = (up ? 1.0 : -1.0) * qs;
    const double ef = (up ? 2.0 / 3.0 : -1.0 / 3.0) * qs;
    const double vf = af - 4.0 * ef * kXW;
    const double eps = sgn * qs;
    n.alpha = (vnu * vnu + anu * anu) * (vf * vf + af * af);
    n.beta = 4.0 * vnu * anu * vf * af * eps;
    n.npart = 1;
    n.part[0] = kq;
    n.pw[0] = 1.0;
    g.ch[g.nch++] = n;
  }
  g.kflep[1] = sgn * (std::abs(g.beam) - 1);
  g.kflep[0] = g.beam;
  g.mlep[1] = ulmass(g.kflep[1]);
  g.mlep[0] = 0.0;
}

// Momentum densities of the struck nucleon at X and scale^2 MU2, indexed by
// parton code + 5.
void densities(double x, double mu2, double f[11], double* gl = nullptr) {
  double upv, dnv, usea, dsea, str, chm, bot, top, glu;
  g.fn(x, std::sqrt(std::max(g.q2min, mu2)), upv, dnv, usea, dsea, str, chm, bot, top, glu);
  auto clip = [](double v) { return v > 0.0 ? v : 0.0; };
  double d = clip(dnv + dsea), u = clip(upv + usea), db = clip(dsea), ub = clip(usea);
  if (g.target == 2112) {
    std::swap(d, u);
    std::swap(db, ub);
  }
  for (int i = 0; i < 11; ++i) f[i] = 0.0;
  f[5 + 1] = d, f[5 - 1] = db;
  f[5 + 2] = u, f[5 - 2] = ub;
  f[5 + 3] = f[5 - 3] = clip(str);
  f[5 + 4] = f[5 - 4] = clip(chm);
  if (gl) *gl = clip(glu);
}

// Density in (ln x, y) of the hard process at S, summed over channels; the
// channel terms go to WCH.  Proportional to x dsigma/dx dy.
double weight(double x, double y, double s, double* wch) {
  const double q2 = x * y * s;
  double f[11];
  densities(x, q2 * (1.0 - y), f);
  const double mw2 = kMW * kMW;
  const double pcc = (mw2 / (q2 + mw2)) * (mw2 / (q2 + mw2));
  const double pnc = (mw2 / (q2 + kMZ * kMZ)) * (mw2 / (q2 + kMZ * kMZ));
  const double omy2 = (1.0 - y) * (1.0 - y);
  double tot = 0.0;
  for (int i = 0; i < g.nch; ++i) {
    const Channel& c = g.ch[i];
    const double fq = f[5 + c.kq];
    double w;
    if (c.icc)
      w = fq * c.coef * (c.flat ? 1.0 : omy2) * pcc;
    else
      w = fq * c.coef * (c.alpha * (1.0 + omy2) + c.beta * (1.0 - omy2)) * pnc;
    if (!(w > 0.0)) w = 0.0;
    wch[i] = w;
    tot += w;
  }
  return x * tot;
}

double x_low(double s) {
  const double pt = std::max(pysubs.ckin3, pysubs.ckin5);
  return std::max(pysubs.ckin1 * pysubs.ckin1, 4.0 * pt * pt) / s;
}

void rebuild_cum(Envelope& e) {
  double acc = 0.0;
  for (int i = 0; i < kCells; ++i) {
    acc += e.cell[i];
    e.cum[i] = acc;
  }
}

// Envelope for the current configuration, from the cache or built anew.
Envelope* find_envelope() {
  const int sbin = static_cast<int>(std::floor(std::log(g.s) / kSBin));
  const double ck[6] = {pysubs.ckin1, pysubs.ckin3,  pysubs.ckin5,
                        pysubs.ckin6, pysubs.ckin39, pysubs.ckin40};
  unsigned h = static_cast<unsigned>(sbin * 131 + g.beam * 7 + g.target);
  Envelope& e = g_cache[h % kCache];
  if (e.used && e.beam == g.beam && e.target == g.target && e.sbin == sbin && e.q2min == g.q2min &&
      e.fn == g.fn && std::memcmp(e.ckin, ck, sizeof ck) == 0)
    return &e;
  e.used = true;
  e.beam = g.beam;
  e.target = g.target;
  e.sbin = sbin;
  e.q2min = g.q2min;
  e.fn = g.fn;
  std::memcpy(e.ckin, ck, sizeof ck);
  const double sc = std::exp(kSBin * (sbin + 0.5));
  const double shi = std::exp(kSBin * (sbin + 1.0));
  e.u0 = std::log(std::min(x_low(shi), 0.5 * kXMax));
  e.du = (std::log(kXMax) - e.u0) / kNu;
  e.dy = 1.0 / kNy;
  double wch[20];
  static double node[kNu + 1][kNy + 1];
  for (int iu = 0; iu <= kNu; ++iu)
    for (int iy = 0; iy <= kNy; ++iy) {
      const double y = std::clamp(iy * e.dy, 1e-4, 1.0 - 1e-4);
      node[iu][iy] = weight(std::exp(e.u0 + iu * e.du), y, sc, wch);
    }
  double gmax = 0.0;
  for (int iu = 0; iu < kNu; ++iu)
    for (int iy = 0; iy < kNy; ++iy) {
      const double wc = weight(std::exp(e.u0 + (iu + 0.5) * e.du), (iy + 0.5) * e.dy, sc, wch);
      const double w =
          std::max({wc, node[iu][iy], node[iu + 1][iy], node[iu][iy + 1], node[iu + 1][iy + 1]});
      e.cell[iu * kNy + iy] = kSafety * w;
      gmax = std::max(gmax, w);
    }
  for (int i = 0; i < kCells; ++i) e.cell[i] = std::max(e.cell[i], 1e-4 * gmax);
  rebuild_cum(e);
  return &e;
}

// Samples x, y, the channel, the outgoing parton and the azimuth.
bool sample_hard(Hard& h) {
  Envelope& e = *g.env;
  const double xlo = x_low(g.s);
  double wch[20];
  for (int itry = 0; itry < kMaxHardTries; ++itry) {
    const double r = rn() * e.cum[kCells - 1];
    const int ic = static_cast<int>(std::upper_bound(e.cum, e.cum + kCells, r) - e.cum);
    const int cell = std::min(ic, kCells - 1);
    const int iu = cell / kNy, iy = cell % kNy;
    const double u = e.u0 + (iu + rn()) * e.du;
    const double y = (iy + rn()) * e.dy;
    const double racc = rn();
    const double x = std::exp(u);
    if (x > kXMax || x < xlo || !(y > 0.0 && y < 1.0)) continue;
    const double w2 = y * g.s * (1.0 - x);
    if (w2 < pysubs.ckin39 || (pysubs.ckin40 >= 0.0 && w2 > pysubs.ckin40)) continue;
    const double w = weight(x, y, g.s, wch);
    if (!(w > 0.0)) continue;
    if (w > e.cell[cell]) {
      e.cell[cell] = kSafety * w;
      rebuild_cum(e);
    } else if (racc * e.cell[cell] > w) {
      continue;
    }
    // Channel in proportion to its weight.
    double rc = rn() * (w / x);
    int ich = g.nch - 1;
    for (int i = 0; i < g.nch; ++i) {
      rc -= wch[i];
      if (rc <= 0.0) {
        ich = i;
        break;
      }
    }
    const Channel& c = g.ch[ich];
    int kout = c.part[0];
    if (c.npart == 2 && rn() * (c.pw[0] + c.pw[1]) > c.pw[0]) kout = c.part[1];
    // Transverse-momentum cut of the hard scattering.
    const double q2 = x * y * g.s;
    double ptmin = pysubs.ckin3;
    if (g.mlep[c.icc] < pysubs.ckin6 && ulmass(kout) < pysubs.ckin6)
      ptmin = std::max(ptmin, pysubs.ckin5);
    if (q2 * (1.0 - y) < ptmin * ptmin) continue;
    h = {x, y, q2, ich, kout, kTwoPi * rn()};
    return true;
  }
  return false;
}

// Orthonormal 3-vectors: unit A, a unit vector B perpendicular to it
// (along HINT where possible), and C = A x B.
void basis(const double a[3], const double hint[3], double b[3], double c[3]) {
  double d = hint[0] * a[0] + hint[1] * a[1] + hint[2] * a[2];
  double t[3] = {hint[0] - d * a[0], hint[1] - d * a[1], hint[2] - d * a[2]};
  double n = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  if (n < 1e-6) {
    const int k = (std::fabs(a[0]) < 0.6) ? 0 : 1;
    double e[3] = {0, 0, 0};
    e[k] = 1.0;
    d = a[k];
    t[0] = e[0] - d * a[0], t[1] = e[1] - d * a[1], t[2] = e[2] - d * a[2];
    n = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  }
  for (int i = 0; i < 3; ++i) b[i] = t[i] / n;
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// Frames of one event.  NRF: nucleon at rest, neutrino along +z.  H: rest
// frame of the hadronic system with the current direction along +z.
struct Frames {
  double xh[3], yh[3], zh[3]; // H axes in the NRF
  double beta, gamma;         // H frame moving along zh in the NRF
  double xn[3], yn[3], zn[3]; // NRF axes in the nucleon rest frame (lab axes)
};

LuV4 h_to_nrf(const Frames& f, const LuV4& v) {
  const double z = f.gamma * (v.z + f.beta * v.e), e = f.gamma * (v.e + f.beta * v.z);
  return {v.x * f.xh[0] + v.y * f.yh[0] + z * f.zh[0], v.x * f.xh[1] + v.y * f.yh[1] + z * f.zh[1],
          v.x * f.xh[2] + v.y * f.yh[2] + z * f.zh[2], e};
}

LuV4 nrf_to_h(const Frames& f, const LuV4& v) {
  const double x = v.x * f.xh[0] + v.y * f.xh[1] + v.z * f.xh[2];
  const double y = v.x * f.yh[0] + v.y * f.yh[1] + v.z * f.yh[2];
  const double z = v.x * f.zh[0] + v.y * f.zh[1] + v.z * f.zh[2];
  return {x, y, f.gamma * (z - f.beta * v.e), f.gamma * (v.e - f.beta * z)};
}

LuV4 nrf_to_lab(const Frames& f, const LuV4& v) {
  const LuV4 r = {v.x * f.xn[0] + v.y * f.yn[0] + v.z * f.zn[0],
                  v.x * f.xn[1] + v.y * f.yn[1] + v.z * f.zn[1],
                  v.x * f.xn[2] + v.y * f.yn[2] + v.z * f.zn[2], v.e};
  return lu_boost_from_rest(r, g.ptarg, g.mn);
}

// The remnant left by initiator KQ: string end, optional hadron (0: none)
// or, for a gluon, a second parton (the valence quark; 0: none); false
// when no hadron can be formed.
bool remnant_flavours(int kq, int& kend, int& kfhad, int& kpart) {
  int val[3] = {2, 2, 1};
  if (g.target == 2112) val[1] = 1;
  auto diquark = [](int a, int b) {
    const int hi = std::max(a, b), lo = std::min(a, b);
    const int spin = (a != b) ? (rn() < kUdSpin0 ? 0 : 1) : 1;
    return 1000 * hi + 100 * lo + (spin ? 3 : 1);
  };
  kfhad = 0;
  kpart = 0;
  int dummy;
  if (kq == 21) {
    const int i = std::min(2, static_cast<int>(3.0 * rn()));
    kpart = val[i];
    kend = diquark(val[(i + 1) % 3], val[(i + 2) % 3]);
    return true;
  }
  if (kq > 0) {
    for (int i = 0; i < 3; ++i) {
      if (val[i] == kq) {
        const int a = val[(i + 1) % 3], b = val[(i + 2) % 3];
        kend = diquark(a, b);
        return true;
      }
    }
    const int i = std::min(2, static_cast<int>(3.0 * rn()));
    kend = diquark(val[(i + 1) % 3], val[(i + 2) % 3]);
    kfhad = lukfdi(val[i], -kq, dummy, true);
    return kfhad != 0;
  }
  const int i = std::min(2, static_cast<int>(3.0 * rn()));
  kend = val[i];
  const int dq = diquark(val[(i + 1) % 3], val[(i + 2) % 3]);
  kfhad = lukfdi(dq, -kq, dummy, true);
  return kfhad != 0;
}

// Nucleon-side pieces of the hadronic system (remnant end, remnant hadron
// or valence quark, initial-state emissions): code, colours, mass, share
// of the light-cone momentum, transverse momentum, momentum.
struct Piece {
  int kf, col, acol;
  double m, xi, tx, ty;
  LuV4 p;
};

constexpr int kMaxIsr = 20;
constexpr int kMaxPieces = kMaxIsr + 2;
constexpr int kMaxIsrShower = 6; // initial-state emissions given a time-like shower

// Hadronic system in the H frame: the outgoing parton's shower and the
// nucleon-side pieces; ihad is the piece that is a hadron (-1: none).
// The first nisrsh initial-state emissions are pieces isrpiece[] with the
// time-like showers isr[].
struct HadSystem {
  int npiece, ihad, nisr, kinit, nisrsh;
  Piece piece[kMaxPieces];
  int isrpiece[kMaxIsrShower];
  LuShower jet;
  LuShower isr[kMaxIsrShower];
};

// Momentum densities of the target for the backward evolution.
void isr_density(double x, double q2, double f[11], double& glu) { densities(x, q2, f, &glu); }

// Light-cone fraction of a valence quark beside a diquark, P(chi) ~
// (1-chi)^3 / sqrt(chi^2 + c^2).
double chi_parton() {
  const double c = 0.6 / g.rs;
  const double amax = std::asinh(1.0 / c);
  for (int i = 0; i < 1000; ++i) {
    const double chi = c * std::sinh(rn() * amax);
    const double w = (1.0 - chi) * (1.0 - chi) * (1.0 - chi);
    if (rn() < w) return chi;
  }
  return 0.5;
}

// Colours of the spacelike chain, forward from the initiator: parent
// (COL, ACOL) of code KA gives daughter KB (continuing to the hard
// scattering) and emitted parton C.
void chain_colours(int ka, int kb, int& col, int& acol, Piece& c, int& ncol) {
  const int nc = ncol++;
  c.col = c.acol = 0;
  if (ka != 21 && kb == ka) { // q -> q g or qbar -> qbar g
    if (ka > 0) {
      c.col = col, c.acol = nc, col = nc;
    } else {
      c.acol = acol, c.col = nc, acol = nc;
    }
  } else if (ka == 21 && kb != 21) { // g -> q qbar
    if (kb > 0) {
      c.acol = acol, acol = 0;
    } else {
      c.col = col, col = 0;
    }
  } else if (ka == 21) { // g -> g g
    if (rn() < 0.5) {
      c.col = nc, c.acol = acol, acol = nc;
    } else {
      c.col = col, c.acol = nc, col = nc;
    }
  } else { // q -> g q, qbar -> g qbar
    if (ka > 0) {
      c.col = nc, acol = nc;
    } else {
      c.acol = nc, col = nc;
    }
  }
}

// Shares the light-cone momentum of a two-piece remnant, runs the
// final-state shower of the outgoing parton KOUT (colours COL, ACOL) and
// places the jet against the nucleon-side pieces at hadronic mass W.
bool assemble(const Hard& h, int kout, double w, int col, int acol, int ncol, int ipc, double ktx,
              double kty, HadSystem& hs) {
  const double xr = hs.piece[0].xi;
  double m2c = 0.0, tx = 0.0, ty = 0.0;
  auto composite = [&]() {
    double s = 0.0;
    tx = ty = 0.0;
    for (int j = 0; j < hs.npiece; ++j) {
      const Piece& p = hs.piece[j];
      tx += p.tx;
      ty += p.ty;
      s += (p.m * p.m + p.tx * p.tx + p.ty * p.ty) / p.xi;
    }
    m2c = s - tx * tx - ty * ty;
  };
  const double mq = ulmass(kout);
  bool fits = false;
  if (ipc < 0) {
    composite();
    fits = std::sqrt(mq * mq + tx * tx + ty * ty) + std::sqrt(m2c + tx * tx + ty * ty) < w;
  } else {
    const bool hadron = hs.ihad >= 0;
    const bool baryon = hadron && lubaryon3(hs.piece[ipc].kf) != 0;
    for (int itry = 0; itry < kMaxChi && !fits; ++itry) {
      double prx, pry;
      luptdi(prx, pry);
      double chi;
      if (hadron) {
        const double r = rn();
        chi = baryon ? std::sqrt(r) : 1.0 - std::sqrt(r);
      } else {
        chi = chi_parton();
      }
      if (!(chi > 0.0 && chi < 1.0)) continue;
      Piece& p0 = hs.piece[0];
      Piece& p1 = hs.piece[ipc];
      p0.xi = (1.0 - chi) * xr;
      p0.tx = -(1.0 - chi) * ktx - prx;
      p0.ty = -(1.0 - chi) * kty - pry;
      p1.xi = chi * xr;
      p1.tx = -chi * ktx + prx;
      p1.ty = -chi * kty + pry;
      composite();
      fits = std::sqrt(mq * mq + tx * tx + ty * ty) + std::sqrt(m2c + tx * tx + ty * ty) < w;
    }
  }
  if (!fits) return false;
  const double t2 = tx * tx + ty * ty;
  const double mtc2 = m2c + t2, mtc = std::sqrt(mtc2);
  // Final-state shower of the outgoing parton.
  LuShower& sh = hs.jet;
  // The jet's pair (lepton and parton) for the first-branching correction;
  // its colour partner on the nucleon side, along -z.
  sh.shat = h.q2 / h.y;
  sh.partner = {0.0, 0.0, -1.0, 1.0};
  const int qcol = kout > 0 ? col : 0, qacol = kout > 0 ? 0 : acol;
  auto bare = [&]() {
    sh.n = 1;
    sh.q[0] = {};
    sh.q[0].kf = kout, sh.q[0].col = qcol, sh.q[0].acol = qacol;
    sh.q[0].t = mq * mq;
    sh.q[0].d1 = sh.q[0].d2 = -1;
    return mq * mq;
  };
  double eest = (w * w + t2 - mtc2) / (2.0 * w);
  double tjet = bare();
  LuV4 pjet;
  for (int itry = 0; itry < 4; ++itry) {
    if (pypars.mstp71 == 1 && itry < 3) {
      const double tmax = kFsrScale * h.q2 * (1.0 - h.y);
      tjet = lushow_tree(sh, kout, qcol, qacol, ncol, eest, tmax);
      while (std::sqrt(tjet + t2) + mtc >= w && sh.q[0].d1 >= 0) tjet = lushow_lower(sh);
    } else {
      tjet = bare();
    }
    const double mtq2 = tjet + t2;
    if (std::sqrt(mtq2) + mtc >= w) continue;
    const double lam = (w * w - mtq2 - mtc2) * (w * w - mtq2 - mtc2) - 4.0 * mtq2 * mtc2;
    const double pz = std::sqrt(std::max(lam, 0.0)) / (2.0 * w);
    const double eq = (w * w + mtq2 - mtc2) / (2.0 * w);
    pjet = {-tx, -ty, pz, eq};
    if (!lushow_kinematics(sh, pjet)) {
      eest = eq;
      continue;
    }
    // Nucleon-side pieces along -z.
    const double lc = (w - eq) + pz;
    for (int j = 0; j < hs.npiece; ++j) {
      Piece& p = hs.piece[j];
      const double l = p.xi * lc;
      const double s = (p.m * p.m + p.tx * p.tx + p.ty * p.ty) / l;
      p.p = {p.tx, p.ty, 0.5 * (s - l), 0.5 * (l + s)};
    }
    for (int k = 0; k < hs.nisrsh; ++k)
      if (!lushow_kinematics(hs.isr[k], hs.piece[hs.isrpiece[k]].p)) return false;
    return true;
  }
  return false;
}

bool build_remnant(const Hard& h, int kq, int kout, double w, HadSystem& hs) {
  const double kt = [] {
    for (int i = 0; i < 1000; ++i) {
      const double k = kPrimKt * std::sqrt(-std::log(rn()));
      if (k <= kPrimKtMax) return k;
    }
    return 0.0;
  }();
  const double ph = kTwoPi * rn();
  const double ktx = kt * std::cos(ph), kty = kt * std::sin(ph);
  // Backward evolution of the struck parton.
  LuIsrEmission em[kMaxIsr];
  int kinit = kq;
  double xinit = h.x;
  int nisr = 0;
  if (pypars.mstp61 == 1) {
    const double q2max = kIsrScale * std::max(g.q2min, h.q2 * (1.0 - h.y));
    nisr = lussp_evolve(kq, h.x, q2max, g.rs, &isr_density, em, kMaxIsr, kinit, xinit);
  }
  hs.nisr = nisr;
  hs.kinit = kinit;
  int kend, kfhad, kpart;
  if (!remnant_flavours(kinit, kend, kfhad, kpart)) return false;
  const double mend = ulmass(kend);
  const double m2nd = kfhad ? lumass(kfhad) : (kpart ? ulmass(kpart) : 0.0);
  const bool two = kfhad != 0 || kpart != 0;
  const double mmin = two ? mend + m2nd + kRemnantExtra : mend;
  if (std::sqrt(mmin * mmin + kt * kt) > 0.5 * g.rs * (1.0 - xinit)) return false;
  if (std::sqrt(h.x * g.s) + mmin > g.rs) return false;

  // Colours: initiator, remnant, chain down to the struck parton.
  int ncol = 1, col = 0, acol = 0;
  if (kinit == 21)
    col = ncol++, acol = ncol++;
  else if (kinit > 0)
    col = ncol++;
  else
    acol = ncol++;
  hs.npiece = 0;
  hs.ihad = -1;
  const double xr = (1.0 - xinit) / (1.0 - h.x);
  Piece& pe = hs.piece[hs.npiece++];
  pe = {kend, 0, 0, mend, xr, -ktx, -kty, {}};
  if (lu_isdiquark(kend))
    pe.acol = col; // diquark facing a quark or gluon initiator
  else
    pe.col = acol; // valence quark facing an antiquark initiator
  int ipc = -1;
  if (two) {
    ipc = hs.npiece++;
    hs.piece[ipc] = {kfhad ? kfhad : kpart, 0, 0, m2nd, 0.0, 0.0, 0.0, {}};
    if (kfhad) hs.ihad = ipc;
    if (kpart) hs.piece[ipc].col = acol;
  }
  for (int i = nisr - 1; i >= 0; --i) {
    const int kdau = i > 0 ? em[i - 1].ka : kq;
    Piece& c = hs.piece[hs.npiece++];
    c = {em[i].kf,  0,         0, em[i].kf == 21 ? 0.0 : ulmass(em[i].kf), em[i].dx / (1.0 - h.x),
         em[i].ptx, em[i].pty, {}};
    chain_colours(em[i].ka, kdau, col, acol, c, ncol);
  }
  // Time-like showers of the initial-state emissions, each from the
  // space-like virtuality of its step (or less, if its energy is lower).
  hs.nisrsh = 0;
  if (pypars.mstp71 == 1 && pypars.mstp63 != 0) {
    for (int i = 0; i < nisr && hs.nisrsh < kMaxIsrShower; ++i) {
      const int j = hs.npiece - 1 - i; // piece of emission i
      Piece& c = hs.piece[j];
      const double e = 0.5 * c.xi * w;
      const double tmax = pypars.mstp63 == 1 ? e * e : std::min(em[i].q2, e * e);
      LuShower& sh = hs.isr[hs.nisrsh];
      sh.shat = 0.0;
      sh.partner = {0.0, 0.0, 0.0, 0.0};
      const double t = lushow_tree(sh, c.kf, c.col, c.acol, ncol, e, tmax);
      ncol = sh.ncol;
      if (sh.q[0].d1 < 0) continue;
      c.m = std::sqrt(t);
      hs.isrpiece[hs.nisrsh++] = j;
    }
  }
  return assemble(h, kout, w, col, acol, ncol, ipc, ktx, kty, hs);
}

double pmass(const LuV4& p) { return std::sqrt(std::max(0.0, ludot(p, p))); }

// Marks the partons of the shower tree that descend from the top parton
// (rebuilt branches leave orphans behind; daughters follow their mother).
void mark_tree(const LuShower& sh, int* mark) {
  for (int j = 0; j < sh.n; ++j) mark[j] = 0;
  mark[0] = 1;
  for (int j = 0; j < sh.n; ++j)
    if (mark[j] && sh.q[j].d1 >= 0) mark[sh.q[j].d1] = mark[sh.q[j].d2] = 1;
}

// Final partons of the hadronic system in string order.
struct FinalParton {
  int kf, col, acol, mother;
  LuV4 p;
  double m;
};
FinalParton g_fin[(kMaxIsrShower + 1) * kLuShowMax + kMaxPieces];

// Appends the photons of the shower, the remnant hadron and the colour
// strings of HS to lujets, each string in colour order from its quark end
// through its gluons to its other end (status 2, the last 1).
bool write_partons(const HadSystem& hs) {
  const LuShower& sh = hs.jet;
  static int mark[kLuShowMax];
  mark_tree(sh, mark);
  int nf = 0;
  for (int i = 0; i < sh.n; ++i) {
    const LuShowParton& p = sh.q[i];
    if (p.d1 >= 0 || !mark[i]) continue;
    if (p.kf == 22) {
      if (!lu_append(1, 22, 6, p.p, 0.0)) return false;
      continue;
    }
    g_fin[nf++] = {p.kf, p.col, p.acol, 6, p.p, std::sqrt(std::max(0.0, p.t))};
  }
  if (hs.ihad >= 0) {
    const Piece& p = hs.piece[hs.ihad];
    if (!lu_append(1, p.kf, 2, p.p, p.m)) return false;
  }
  for (int j = 0; j < hs.npiece; ++j) {
    if (j == hs.ihad) continue;
    int ks = -1;
    for (int k = 0; k < hs.nisrsh; ++k)
      if (hs.isrpiece[k] == j) ks = k;
    if (ks >= 0) {
      const LuShower& si = hs.isr[ks];
      mark_tree(si, mark);
      for (int i = 0; i < si.n; ++i) {
        const LuShowParton& p = si.q[i];
        if (p.d1 >= 0 || !mark[i]) continue;
        if (p.kf == 22) {
          if (!lu_append(1, 22, 2, p.p, 0.0)) return false;
          continue;
        }
        g_fin[nf++] = {p.kf, p.col, p.acol, 2, p.p, std::sqrt(std::max(0.0, p.t))};
      }
      continue;
    }
    const Piece& p = hs.piece[j];
    g_fin[nf++] = {p.kf, p.col, p.acol, 2, p.p, p.m};
  }
  int nwritten = 0;
  static FinalParton chain[(kMaxIsrShower + 1) * kLuShowMax + kMaxPieces];
  for (int s = 0; s < nf; ++s) {
    if (g_fin[s].col == 0 || g_fin[s].acol != 0) continue;
    // The string in colour order.
    int nc = 0, cur = s;
    for (int guard = 0; guard <= nf; ++guard) {
      chain[nc++] = g_fin[cur];
      if (g_fin[cur].col == 0) break;
      int next = -1;
      for (int q = 0; q < nf && next < 0; ++q)
        if (g_fin[q].acol == g_fin[cur].col) next = q;
      if (next < 0) return false;
      cur = next;
    }
    nwritten += nc;
    if (chain[nc - 1].col != 0) return false;
    // A gluon whose pair mass with a neighbour is less than 1 GeV above
    // their constituent masses (soft or collinear) is joined to that
    // neighbour.
    while (nc > 2) {
      int best = -1;
      double dmin = kJoinMass;
      for (int j = 0; j + 1 < nc; ++j) {
        if (chain[j].kf != 21 && chain[j + 1].kf != 21) continue;
        const LuV4 sum = chain[j].p + chain[j + 1].p;
        const double d = pmass(sum) - luconm(chain[j].kf == 21 ? 0 : chain[j].kf) -
                         luconm(chain[j + 1].kf == 21 ? 0 : chain[j + 1].kf);
        if (d < dmin) dmin = d, best = j;
      }
      if (best < 0) break;
      // Keep the quark (or the first gluon) and drop the other.
      const int keep = chain[best].kf != 21 ? best : (chain[best + 1].kf != 21 ? best + 1 : best);
      const int drop = keep == best ? best + 1 : best;
      chain[keep].p = chain[keep].p + chain[drop].p;
      chain[keep].m = pmass(chain[keep].p);
      for (int j = drop; j + 1 < nc; ++j) chain[j] = chain[j + 1];
      --nc;
    }
    for (int j = 0; j < nc; ++j) {
      const FinalParton& p = chain[j];
      if (!lu_append(j + 1 < nc ? 2 : 1, p.kf, p.mother, p.p, p.m)) return false;
    }
  }
  return nwritten == nf;
}

// Photons radiated by the outgoing lepton KFLEP (momentum KP in
// the NRF) in the c.m. frame of its pair PAIR with the struck parton, from
// the largest virtuality TMAX: the shower's final lepton is carried onto KP
// by a rotation and a boost along KP, which takes the photons along.
// Returns their number; the photons (NRF) go to GAM.
int lepton_photons(const LuV4& pair, const LuV4& kp, int kflep, double tmax, LuV4* gam) {
  static LuShower sh;
  const double rs = pmass(pair);
  if (!(rs > 0.0)) return 0;
  const LuV4 ks = lu_boost_to_rest(kp, pair, rs);
  sh.shat = 0.0;
  sh.partner = {0.0, 0.0, 0.0, 0.0};
  const double t = lushow_tree(sh, kflep, 0, 0, 1, ks.e, tmax);
  if (sh.q[0].d1 < 0) return 0;
  const double ka = std::sqrt(ks.x * ks.x + ks.y * ks.y + ks.z * ks.z);
  if (!(ks.e * ks.e > t) || !(ka > 0.0)) return 0;
  const double pj = std::sqrt(ks.e * ks.e - t);
  const double n2[3] = {ks.x / ka, ks.y / ka, ks.z / ka};
  if (!lushow_kinematics(sh, {pj * n2[0], pj * n2[1], pj * n2[2], ks.e})) return 0;
  static int mark[kLuShowMax];
  mark_tree(sh, mark);
  LuV4 lf = {0, 0, 0, 0};
  int ng = 0;
  for (int i = 0; i < sh.n; ++i) {
    const LuShowParton& p = sh.q[i];
    if (p.d1 >= 0 || !mark[i]) continue;
    if (p.kf == 22) {
      if (ng < kMaxLepPhotons) gam[ng++] = p.p;
    } else {
      lf = p.p;
    }
  }
  // Rotation of the final lepton's direction onto KP's (Rodrigues), then the
  // boost along KP by the rapidity difference.
  const double la = std::sqrt(lf.x * lf.x + lf.y * lf.y + lf.z * lf.z);
  if (!(la > 0.0) || ng == 0) return 0;
  const double n1[3] = {lf.x / la, lf.y / la, lf.z / la};
  double ax[3] = {n1[1] * n2[2] - n1[2] * n2[1], n1[2] * n2[0] - n1[0] * n2[2],
                  n1[0] * n2[1] - n1[1] * n2[0]};
  const double sn = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
  const double cs = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
  if (sn > 0.0)
    for (double& v : ax) v /= sn;
  const double dy = std::log((ks.e + ka) / (lf.e + la));
  const double bt = std::tanh(dy);
  for (int j = 0; j < ng; ++j) {
    const LuV4 v = gam[j];
    const double r[3] = {v.x, v.y, v.z};
    const double ad = ax[0] * r[0] + ax[1] * r[1] + ax[2] * r[2];
    const double cr[3] = {ax[1] * r[2] - ax[2] * r[1], ax[2] * r[0] - ax[0] * r[2],
                          ax[0] * r[1] - ax[1] * r[0]};
    double o[3];
    for (int i = 0; i < 3; ++i) o[i] = r[i] * cs + cr[i] * sn + ax[i] * ad * (1.0 - cs);
    const LuV4 rot = {o[0], o[1], o[2], v.e};
    const LuV4 b = lu_boost(rot, bt * n2[0], bt * n2[1], bt * n2[2]);
    gam[j] = lu_boost_from_rest(b, pair, rs);
  }
  return ng;
}

// One attempt at a complete event from the hard kinematics H; false when
// the event has to be built anew.
bool try_event(const Hard& h) {
  const Channel& c = g.ch[h.ich];
  const double m = g.mn;
  const double e = (g.s - m * m) / (2.0 * m);
  const double ml = g.mlep[c.icc];
  const double nu = h.q2 / (2.0 * m * h.x);
  const double ep = e - nu;
  if (!(ep > ml)) return false;
  const double pp = std::sqrt(ep * ep - ml * ml);
  const double cth = (2.0 * e * ep - ml * ml - h.q2) / (2.0 * e * pp);
  if (!(std::fabs(cth) <= 1.0)) return false;
  const double sth = std::sqrt(std::max(0.0, 1.0 - cth * cth));
  const LuV4 k = {0.0, 0.0, e, e};
  const LuV4 kp = {pp * sth * std::cos(h.phi), pp * sth * std::sin(h.phi), pp * cth, ep};
  const LuV4 q = k - kp;
  const LuV4 pn = {0.0, 0.0, 0.0, m};
  const int kflep = g.kflep[c.icc];

  // Photons off the charged lepton; the lepton stays at the generated x
  // and Q^2 and the hadronic side gives up the photons' momentum.  When
  // the hadronic system cannot be built with them, the event is tried
  // once more without.
  const bool lepshower = pypars.mstp71 == 1 && c.icc == 1 && lushow.mstj41 >= 2;
  static LuV4 gam[kMaxLepPhotons];
  int ngam = 0;
  static HadSystem hs;
  Frames f;
  bool ok = false;
  double w = 0.0;
  for (int ilep = 0; ilep < 2 && !ok; ++ilep) {
    if (ilep == 1 && ngam == 0) break;
    ngam = 0;
    if (ilep == 0 && lepshower) {
      const LuV4 pair = k + h.x * pn;
      ngam = lepton_photons(pair, kp, kflep, kFsrScale * h.q2 * (1.0 - h.y), gam);
    }
    LuV4 qe = q;
    for (int j = 0; j < ngam; ++j) qe = qe - gam[j];
    const LuV4 ph = pn + qe;
    const double w2 = ludot(ph, ph);
    if (!(w2 > 0.0)) continue;
    w = std::sqrt(w2);
    const double qa = std::sqrt(qe.x * qe.x + qe.y * qe.y + qe.z * qe.z);
    const double zq[3] = {qe.x / qa, qe.y / qa, qe.z / qa};
    const double zhint[3] = {0.0, 0.0, 1.0};
    std::memcpy(f.zh, zq, sizeof zq);
    basis(f.zh, zhint, f.xh, f.yh);
    f.beta = qa / ph.e;
    f.gamma = ph.e / w;
    for (int itry = 0; itry < kMaxRemnant && !ok; ++itry)
      ok = build_remnant(h, c.kq, h.kout, w, hs);
  }
  if (!ok) return false;
  // Nucleon rest frame: neutrino direction gives the NRF z axis.
  const LuV4 krest = lu_boost_to_rest(g.pbeam, g.ptarg, m);
  const double ka = std::sqrt(krest.x * krest.x + krest.y * krest.y + krest.z * krest.z);
  const double zn[3] = {krest.x / ka, krest.y / ka, krest.z / ka};
  const double xhint[3] = {1.0, 0.0, 0.0};
  std::memcpy(f.zn, zn, sizeof zn);
  basis(f.zn, xhint, f.xn, f.yn);

  // Map of the H frame to the input frame.
  for (int j = 0; j < 4; ++j) {
    LuV4 u = {j == 0 ? 1.0 : 0.0, j == 1 ? 1.0 : 0.0, j == 2 ? 1.0 : 0.0, j == 3 ? 1.0 : 0.0};
    const LuV4 v = nrf_to_lab(f, h_to_nrf(f, u));
    luframe.m[0][j] = v.x;
    luframe.m[1][j] = v.y;
    luframe.m[2][j] = v.z;
    luframe.m[3][j] = v.e;
  }

  // Record in the H frame.
  lujets.n = 2;
  const LuV4 kh = nrf_to_h(f, k), kph = nrf_to_h(f, kp), pnh = nrf_to_h(f, pn);
  const LuV4 qh = kh - kph;
  const LuV4 pin = h.x * pnh;
  lu_append(21, g.beam, 1, kh, 0.0);
  lu_append(21, c.kq, 2, pin, pmass(pin));
  lu_append(21, kflep, 3, kph, ml);
  lu_append(21, h.kout, 4, pin + qh, pmass(pin + qh));
  lu_append(1, kflep, 5, kph, ml);
  for (int j = 0; j < ngam; ++j) lu_append(1, 22, 5, nrf_to_h(f, gam[j]), 0.0);
  if (!write_partons(hs)) return false;

  if (luexec() != 0) return false;

  // To the input frame; beams on lines 1 and 2.
  for (int i = 3; i <= lujets.n; ++i) {
    const double* p = lujets.p[i - 1];
    double out[4];
    for (int r = 0; r < 4; ++r)
      out[r] = luframe.m[r][0] * p[0] + luframe.m[r][1] * p[1] + luframe.m[r][2] * p[2] +
               luframe.m[r][3] * p[3];
    lujets.p[i - 1][0] = out[0];
    lujets.p[i - 1][1] = out[1];
    lujets.p[i - 1][2] = out[2];
    lujets.p[i - 1][3] = out[3];
  }
  // Conservation of four-momentum and charge.
  LuV4 sum = {0, 0, 0, 0};
  int chg = 0;
  for (int i = 3; i <= lujets.n; ++i) {
    if (lujets.k[i - 1][0] != 1) continue;
    sum = sum + lu_p4(i);
    chg += luchge(lujets.k[i - 1][1]);
  }
  const LuV4 tot = g.pbeam + g.ptarg;
  const double dev = std::fabs(sum.x - tot.x) + std::fabs(sum.y - tot.y) +
                     std::fabs(sum.z - tot.z) + std::fabs(sum.e - tot.e);
  if (!(dev <= 1e-7 * tot.e) || chg != luchge(g.target)) return false;

  pyhard.x = h.x;
  pyhard.q2 = h.q2;
  pyhard.yhat = h.y;
  pyhard.w = pmass(pn + q);
  pyhard.icc = c.icc;
  pyhard.kfin = c.kq;
  pyhard.kfout = h.kout;
  pyhard.kfinit = hs.kinit;
  pyhard.nisr = hs.nisr;
  pyhard.nfsr = pyhard.ngamma = 0;
  static int mark[kLuShowMax];
  pyhard.nglep = ngam;
  pyhard.nisrfsr = 0;
  for (int k = 0; k < hs.nisrsh; ++k) {
    mark_tree(hs.isr[k], mark);
    for (int i = 0; i < hs.isr[k].n; ++i) pyhard.nisrfsr += hs.isr[k].q[i].d1 >= 0 && mark[i];
  }
  mark_tree(hs.jet, mark);
  for (int i = 0; i < hs.jet.n; ++i) {
    const LuShowParton& p = hs.jet.q[i];
    if (p.d1 < 0 || !mark[i]) continue;
    if (hs.jet.q[p.d2].kf == 22)
      ++pyhard.ngamma;
    else
      ++pyhard.nfsr;
  }
  return true;
}

void set_beam_lines() {
  lujets.n = 0;
  lu_append(21, g.beam, 0, g.pbeam, 0.0);
  lu_append(21, g.target, 0, g.ptarg, g.mn);
}

} // namespace

void pydefaults() {
  pysubs = {2.0, 0.0, 1.0, 1.0, 4.0, -1.0};
  pypars = {9, 1, 10.0, pypars.ibodek, 1, 1, 2};
}

void pydensity(LuDensityFn fn, double q2min) {
  g_override = fn;
  g_override_q2min = q2min;
}

int pyinit(const char* frame, const char* beam, const char* target, double /*win*/) {
  g.init = false;
  const std::string fr = trimmed(frame), bn = trimmed(beam), tn = trimmed(target);
  if (fr != "USER") {
    fort_line("pyinit: unknown frame " + fr);
    return 1;
  }
  const int kb = beam_code(bn);
  const int kt = (tn == "p+") ? 2212 : ((tn == "n0") ? 2112 : 0);
  if (kb == 0 || kt == 0) {
    fort_line("pyinit: unknown beam or target " + bn + " " + tn);
    return 1;
  }
  g.beam = kb;
  g.target = kt;
  g.mn = ulmass(kt);
  const double* p1 = lujets.p[0];
  const double* p2 = lujets.p[1];
  g.pbeam = {p1[0], p1[1], p1[2], std::sqrt(p1[0] * p1[0] + p1[1] * p1[1] + p1[2] * p1[2])};
  g.ptarg = {p2[0], p2[1], p2[2],
             std::sqrt(p2[0] * p2[0] + p2[1] * p2[1] + p2[2] * p2[2] + g.mn * g.mn)};
  const LuV4 tot = g.pbeam + g.ptarg;
  g.s = ludot(tot, tot);
  g.rs = std::sqrt(std::max(g.s, 0.0));
  if (!(g.rs >= pypars.parp2) || !(g.pbeam.e > 0.0)) {
    fort_print({"pyinit: c.m. energy too low, sqrt(s) =", g.rs});
    return 1;
  }
  if (g_override) {
    g.fn = g_override;
    g.q2min = g_override_q2min;
  } else {
    if (pypars.mstp52 != 2) {
      fort_line("pyinit: parton densities are available from PDFLIB only (mstp52 = 2)");
      return 1;
    }
    // The density set and its minimum Q^2 depend on the mode and on the
    // Bodek-Yang switch; select them again when either changed.
    static int set_mode = -1, set_bodek = -1;
    if (w50511.nptype != 1 || w50511.mode != pypars.mstp51 || set_mode != pypars.mstp51 ||
        set_bodek != pypars.ibodek) {
      set_mode = pypars.mstp51;
      set_bodek = pypars.ibodek;
      const char* parm[3] = {"NPTYPE", "MODE", "TMAS"};
      const double val[3] = {1.0, static_cast<double>(pypars.mstp51), 160.0};
      pdfset(parm, val, 3);
    }
    g.fn = &structm;
    g.q2min = w50513.q2min;
    // Lambda_QCD of both showers: the density set's four-flavour value.
    if (w50512.qcdl4 > 0.0) lushow.lambda = w50512.qcdl4;
  }
  make_channels();
  g.env = find_envelope();
  g.init = true;
  set_beam_lines();
  return 0;
}

int pyevnt() {
  if (!g.init) return 1;
  for (int ikin = 0; ikin < kMaxKinematics; ++ikin) {
    set_beam_lines();
    Hard h;
    if (!sample_hard(h)) break;
    if (try_event(h)) {
      lu_setp(1, g.pbeam, 0.0);
      lu_setp(2, g.ptarg, g.mn);
      pyhard.nredraw = ikin;
      return 0;
    }
  }
  set_beam_lines();
  return 1;
}

int pysamplehard() {
  if (!g.init) return 1;
  Hard h;
  if (!sample_hard(h)) return 1;
  const Channel& c = g.ch[h.ich];
  pyhard.x = h.x;
  pyhard.q2 = h.q2;
  pyhard.yhat = h.y;
  pyhard.w = std::sqrt(std::max(0.0, g.mn * g.mn + h.q2 * (1.0 - h.x) / h.x));
  pyhard.icc = c.icc;
  pyhard.kfin = c.kq;
  pyhard.kfout = h.kout;
  pyhard.nredraw = 0;
  return 0;
}
