// Lund string fragmentation of two-parton strings, collapse of small colour
// singlets into one or two hadrons, and the hadron-level pass over the
// record.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "deps/lund/lufrag.h"
#include "deps/lund/luvec.h"

LuframeRecord luframe = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

namespace {

inline double rn() { return lu_rndm(); }

constexpr double kTwoPi = 6.283185307179586;

// Stopping and collapse parameters (GeV, GeV^-4).
constexpr double kCollapse = 1.0; // energy above endpoint masses below which a singlet collapses
constexpr double kStopBase = 0.8; // W_min = base + m1 + m2 + kStopNew * m_new
constexpr double kStopNew = 2.0;
constexpr double kStopSmear = 0.2;     // relative smearing of W_min
constexpr double kFinalOrder = 2.5;    // ordering of the final two hadrons
constexpr double kMargin = 0.003;      // kinetic-energy margin of a two-hadron cluster
constexpr double kClusterAlong = 50.0; // E/M above which cluster hadrons follow the partons
constexpr int kMaxStringTries = 100;
constexpr int kMaxSide = 1000;

bool heavy(int kf) {
  const int a = std::abs(kf);
  return a >= 4 && a <= 8;
}

// A hadron made on one side of the string.
struct Hadron {
  int kf;
  double m;
  LuV4 p;
};

Hadron g_side[2][kMaxSide];

// Unit space-like vector orthogonal to N1 and N2 (and to E1 when given),
// from the trial direction T.
bool transverse(const LuV4& n1, const LuV4& n2, const LuV4* e1, LuV4 t, LuV4& out) {
  const double n12 = ludot(n1, n2);
  t = t - (ludot(t, n2) / n12) * n1 - (ludot(t, n1) / n12) * n2;
  if (e1) t = t + ludot(t, *e1) * (*e1);
  const double t2 = -ludot(t, t);
  if (!(t2 > 1e-6)) return false;
  out = (1.0 / std::sqrt(t2)) * t;
  return true;
}

} // namespace

void luframe_identity() {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) luframe.m[i][j] = (i == j) ? 1.0 : 0.0;
}

double lupawt(double m, double m1, double m2) {
  if (m <= m1 + m2) return 0.0;
  const double a = (m * m - (m1 + m2) * (m1 + m2)) * (m * m - (m1 - m2) * (m1 - m2));
  return a > 0.0 ? std::sqrt(a) / (2.0 * m) : 0.0;
}

namespace {

// String setup: partons 0..np-1 in colour order.  Each string region
// (i, j), i < j, is spanned by the light-like vector of parton i facing end
// 2 and that of parton j facing end 1; an end parton gives its whole
// momentum, a gluon half of it to each of its two neighbouring regions.
// Vector numbers: R(0) = 0, R(i) = 2i, L(j) = 2j - 1.
constexpr int kMaxPartons = 2048; // partons of one string
constexpr int kMaxVec = 2 * kMaxPartons;
constexpr double kDegenerate = 1e-2; // v_own.v_minus (GeV^2) of a region that is skipped
constexpr double kPtSensible = 0.01; // largest change of pT^2 (GeV^2) of a projected end pT

inline int vec_r(int i) { return i == 0 ? 0 : 2 * i; }
inline int vec_l(int j) { return 2 * j - 1; }

struct StringState {
  int np;
  LuV4 v[kMaxVec];
  LuV4 g[kMaxPartons + 1]; // g[k]: sum of the half-gluon vectors of partons 1..k-1
  double c[2][kMaxVec];    // fraction of each vector taken from side 0 and side 1
} g_str;

// One string end: flavour, transverse momentum (numbers in the basis
// bx, by), proper-time variable Gamma, region (i, j) of its break.
struct Side {
  int fl;
  double ptx, pty;
  LuV4 bx, by;
  double gam;
  int i, j;
};

// Transverse basis of the region spanned by N1, N2.
bool region_basis(const LuV4& n1, const LuV4& n2, LuV4& ex, LuV4& ey) {
  const LuV4 tx = {1, 0, 0, 0}, ty = {0, 1, 0, 0}, tz = {0, 0, 1, 0};
  if (!transverse(n1, n2, nullptr, tx, ex) && !transverse(n1, n2, nullptr, ty, ex) &&
      !transverse(n1, n2, nullptr, tz, ex))
    return false;
  return transverse(n1, n2, &ex, ty, ey) || transverse(n1, n2, &ex, tz, ey) ||
         transverse(n1, n2, &ex, tx, ey);
}

int own_vec(int s, const Side& d) { return s == 0 ? vec_r(d.i) : vec_l(d.j); }
int minus_vec(int s, const Side& d) { return s == 0 ? vec_l(d.j) : vec_r(d.i); }

double remaining(int v) { return 1.0 - g_str.c[0][v] - g_str.c[1][v]; }

// Re-expresses the end pT of D in the basis EX, EY of its present region
// when that keeps its size (else the numbers are kept), and adopts the
// basis.
void project_pt(Side& d, const LuV4& ex, const LuV4& ey) {
  if (d.ptx != 0.0 || d.pty != 0.0) {
    const LuV4 pt = d.ptx * d.bx + d.pty * d.by;
    const double qx = -ludot(pt, ex), qy = -ludot(pt, ey);
    if (std::fabs(qx * qx + qy * qy - d.ptx * d.ptx - d.pty * d.pty) < kPtSensible) {
      d.ptx = qx;
      d.pty = qy;
    }
  }
  d.bx = ex;
  d.by = ey;
}

// Moves side S across its minus vector (towards the other end); false
// when that vector is shared with the other side.
bool step_minus(int s, Side* sd) {
  if (s == 0) {
    if (sd[0].j >= sd[1].j) return false;
    ++sd[0].j;
  } else {
    if (sd[1].i <= sd[0].i) return false;
    --sd[1].i;
  }
  return true;
}

// Moves side S past its own vector; false when that is not possible.
bool step_own(int s, Side* sd) {
  if (s == 0) {
    if (sd[0].i >= sd[1].i || sd[0].i + 1 >= sd[0].j) return false;
    ++sd[0].i;
  } else {
    if (sd[1].j <= sd[0].j || sd[1].j - 1 <= sd[1].i) return false;
    --sd[1].j;
  }
  return true;
}

// Real roots of A x^2 + B x + C = 0; returns their number.
int quadratic(double a, double b, double c, double r[2]) {
  const double scale = std::fabs(a) + std::fabs(b) + std::fabs(c);
  if (!(scale > 0.0)) return 0;
  if (std::fabs(a) <= 1e-14 * scale) {
    if (b == 0.0) return 0;
    r[0] = -c / b;
    return 1;
  }
  const double d = b * b - 4.0 * a * c;
  if (d < 0.0) return 0;
  const double q = -0.5 * (b + (b >= 0.0 ? std::sqrt(d) : -std::sqrt(d)));
  r[0] = q / a;
  r[1] = q != 0.0 ? c / q : r[0];
  return 2;
}

// Shares A of NO and B of NM (both >= 0) that put the hadron E + A NO + B
// NM on mass shell M with the break at POS - A NO + B NM on the
// proper-time hyperbola GAM; without such a break, the least share of NO
// that puts the hadron on shell.  False when E is already heavier than M.
bool solve_break(const LuV4& e, const LuV4& pos, const LuV4& no, const LuV4& nm, double m,
                 double gam, double& a, double& b) {
  const double vv = ludot(no, nm);
  const double e2 = ludot(e, e), eo = ludot(e, no), em = ludot(e, nm);
  const double d2 = ludot(pos, pos), dob = ludot(pos, no), dm = ludot(pos, nm);
  // On shell: e2 + 2a eo + 2b em + 2ab vv = m^2; proper time: d2 - 2a dob
  // + 2b dm - 2ab vv = gam.  Their sum is linear in (a, b).
  const double l0 = e2 + d2 - m * m - gam, l1 = 2.0 * (eo - dob), l2 = 2.0 * (em + dm);
  double ra[2], rb[2], r[2];
  int nr = 0;
  if (std::fabs(l2) >= std::fabs(l1) && l2 != 0.0) {
    nr = quadratic(-2.0 * vv * l1, 2.0 * eo * l2 - 2.0 * em * l1 - 2.0 * vv * l0,
                   (e2 - m * m) * l2 - 2.0 * em * l0, r);
    for (int k = 0; k < nr; ++k) ra[k] = r[k], rb[k] = -(l0 + l1 * r[k]) / l2;
  } else if (l1 != 0.0) {
    nr = quadratic(-2.0 * vv * l2, 2.0 * em * l1 - 2.0 * eo * l2 - 2.0 * vv * l0,
                   (e2 - m * m) * l1 - 2.0 * eo * l0, r);
    for (int k = 0; k < nr; ++k) rb[k] = r[k], ra[k] = -(l0 + l2 * r[k]) / l1;
  }
  int best = -1;
  for (int k = 0; k < nr; ++k) {
    if (!(ra[k] >= -1e-10 && rb[k] >= -1e-10)) continue;
    if (best < 0 || rb[k] < rb[best]) best = k;
  }
  if (best >= 0) {
    a = std::max(0.0, ra[best]);
    b = std::max(0.0, rb[best]);
    return true;
  }
  const double need = m * m - e2;
  if (!(need >= 0.0)) return false;
  if (em > 0.0) {
    a = 0.0;
    b = need / (2.0 * em);
    return true;
  }
  if (eo > 0.0) {
    a = need / (2.0 * eo);
    b = 0.0;
    return true;
  }
  return false;
}

// Hadron of mass M taken by side S beyond the fundamental region: its
// break lies where the hadron is on shell and the break's proper-time
// variable is GAM, possibly several regions further in.  PFIX holds what
// the hadron already took; (PX, PY) is the new break's pT.  Returns false
// when no such break exists (the string is restarted).
bool general_break(int s, Side* sd, double m, double gam, double px, double py, LuV4 pfix,
                   LuV4& out) {
  Side& d = sd[s];
  for (int guard = 0; guard < 2 * g_str.np + 4; ++guard) {
    const int vo = own_vec(s, d), vm = minus_vec(s, d);
    const LuV4& no = g_str.v[vo];
    const LuV4& nm = g_str.v[vm];
    LuV4 ex, ey;
    if (!region_basis(no, nm, ex, ey)) {
      return false;
    }
    project_pt(d, ex, ey);
    const LuV4 org = g_str.g[d.j] - g_str.g[d.i + 1];
    const LuV4 pos = org + (1.0 - g_str.c[s][vo]) * no + g_str.c[s][vm] * nm;
    const double hx = d.ptx + px, hy = d.pty + py;
    LuV4 e = pfix + hx * ex + hy * ey;
    double a, b;
    if (!solve_break(e, pos, no, nm, m, gam, a, b)) {
      // What the hadron took from earlier regions has a transverse part
      // here: turn its pT (same size) to be orthogonal to that.
      const double fx = -ludot(pfix, ex), fy = -ludot(pfix, ey);
      const double f = std::sqrt(fx * fx + fy * fy), h = std::sqrt(hx * hx + hy * hy);
      if (!(f > 0.0)) return false;
      e = pfix + (h / f) * (-fy * ex + fx * ey);
      if (!solve_break(e, pos, no, nm, m, gam, a, b)) return false;
    }
    const double xo = remaining(vo), xm = remaining(vm);
    if (b > xm) {
      // The minus vector is used up: the break lies further in.
      pfix = pfix + xm * nm;
      g_str.c[s][vm] += xm;
      if (!step_minus(s, sd)) {
        return false;
      }
      const int vo2 = own_vec(s, d), vm2 = minus_vec(s, d);
      if (ludot(g_str.v[vo2], g_str.v[vm2]) <= kDegenerate) {
        const double x2 = remaining(vo2);
        if (step_own(s, sd)) {
          pfix = pfix + x2 * g_str.v[vo2];
          g_str.c[s][vo2] += x2;
        }
      }
      continue;
    }
    if (a > xo) {
      pfix = pfix + xo * no;
      g_str.c[s][vo] += xo;
      if (!step_own(s, sd)) {
        return false;
      }
      continue;
    }
    g_str.c[s][vo] += a;
    g_str.c[s][vm] += b;
    out = e + a * no + b * nm;
    return true;
  }
  { return false; }
}

bool string_parton(int kf) { return kf == 21 || lu_isparton(kf); }

} // namespace

int lustrf(int ip) {
  // The partons of the string: IP (status 2) up to the first status 1.
  int iend = ip;
  while (iend < lujets.n && lujets.k[iend - 1][0] == 2) ++iend;
  const int np = iend - ip + 1;
  if (np < 2 || np > kMaxPartons || lujets.k[iend - 1][0] != 1) return 1;
  for (int l = ip; l <= iend; ++l)
    if (!string_parton(lujets.k[l - 1][1])) return 1;
  const int kfend[2] = {lujets.k[ip - 1][1], lujets.k[iend - 1][1]};
  if (kfend[0] == 21 || kfend[1] == 21) return 1;
  StringState& st = g_str;
  st.np = np;
  LuV4 ptot = {0, 0, 0, 0};
  for (int k = 0; k < np; ++k) {
    const LuV4 p = lu_p4(ip + k);
    ptot = ptot + p;
    if (k == 0) {
      st.v[0] = p;
    } else if (k == np - 1) {
      st.v[vec_l(k)] = p;
    } else {
      st.v[vec_l(k)] = st.v[vec_r(k)] = 0.5 * p;
    }
  }
  // Light-like vectors with the same sum in every fundamental region.
  for (int r = 0; r + 1 < np; ++r) {
    LuV4& a = st.v[vec_r(r)];
    LuV4& b = st.v[vec_l(r + 1)];
    const double m1s = std::max(0.0, ludot(a, a)), m2s = std::max(0.0, ludot(b, b));
    const double p12 = ludot(a, b);
    const double delta = std::sqrt(std::max(p12 * p12 - m1s * m2s, 0.0));
    if (!(delta > 0.0)) return 1;
    const double k1 = 0.5 * ((m2s + p12) / delta - 1.0);
    const double k2 = 0.5 * ((m1s + p12) / delta - 1.0);
    const LuV4 na = (1.0 + k1) * a - k2 * b, nb = (1.0 + k2) * b - k1 * a;
    a = na;
    b = nb;
    if (!(ludot(a, b) > 0.0)) return 1;
  }
  st.g[0] = st.g[1] = {0, 0, 0, 0};
  for (int k = 1; k < np; ++k)
    st.g[k + 1] = k < np - 1 ? st.g[k] + 0.5 * (st.v[vec_l(k)] + st.v[vec_r(k)]) : st.g[k];
  LuV4 bx[2], by[2];
  if (!region_basis(st.v[0], st.v[1], bx[0], by[0])) return 1;
  if (!region_basis(st.v[vec_r(np - 2)], st.v[vec_l(np - 1)], bx[1], by[1])) return 1;
  const double wtot2 = ludot(ptot, ptot);
  if (!(wtot2 > 0.0)) return 1;

  const int istr = lu_append(11, 92, ip, ptot, std::sqrt(wtot2));
  if (istr == 0) return 1;
  const int nstart = lujets.n;

  for (int itry = 0; itry < kMaxStringTries; ++itry) {
    Side sd[2] = {{kfend[0], 0.0, 0.0, bx[0], by[0], 0.0, 0, 1},
                  {kfend[1], 0.0, 0.0, bx[1], by[1], 0.0, np - 2, np - 1}};
    std::fill(st.c[0], st.c[0] + 2 * np - 2, 0.0);
    std::fill(st.c[1], st.c[1] + 2 * np - 2, 0.0);
    LuV4 prem = ptot;
    int nside[2] = {0, 0};
    bool restart = false;
    Hadron last{}, close{};
    int jt = 0;
    for (;;) {
      jt = rn() < 0.5 ? 0 : 1;
      if (lu_isdiquark(sd[1 - jt].fl)) jt = 1 - jt;
      if (heavy(sd[1 - jt].fl)) jt = 1 - jt;
      const int jr = 1 - jt;
      Side& d = sd[jt];
      // The end pT in the basis of the end's present region.
      const int vo = own_vec(jt, d), vm = minus_vec(jt, d);
      LuV4 ex = d.bx, ey = d.by;
      if (np > 2) {
        if (!region_basis(st.v[vo], st.v[vm], ex, ey)) {
          restart = true;
          break;
        }
        project_pt(d, ex, ey);
      }
      // Flavour, mass and transverse momentum of the next hadron.
      int kfl3 = 0;
      const int kf = lukfdi(d.fl, 0, kfl3);
      if (kf == 0) {
        restart = true;
        break;
      }
      const double m = lumass(kf);
      double px, py;
      luptdi(px, py);
      const double hx = d.ptx + px, hy = d.pty + py;
      const double mt2 = m * m + hx * hx + hy * hy;
      // Stop when the remaining string is too light for one more break.
      const double wrem2 = ludot(prem, prem);
      const double tx2 = sd[0].ptx + sd[1].ptx, ty2 = sd[0].pty + sd[1].pty;
      const double mnew = luconm(kfl3);
      double wmin = kStopBase + luconm(sd[0].fl) + luconm(sd[1].fl) + kStopNew * mnew;
      if (lu_isdiquark(d.fl) && lu_isdiquark(kfl3)) wmin -= 0.5 * kStopNew * mnew;
      if (wrem2 < 0.1) {
        restart = true;
        break;
      }
      const double wlim = std::max(wmin * (1.0 + (2.0 * rn() - 1.0) * kStopSmear),
                                   kCollapse + luconm(sd[0].fl) + luconm(sd[1].fl));
      bool final_two = wrem2 < wlim * wlim;
      double z = 0.0;
      const double srem = wrem2 + tx2 * tx2 + ty2 * ty2;
      if (!final_two) {
        z = luzdis(d.fl, kfl3, mt2);
        if (heavy(d.fl) || heavy(sd[jr].fl)) {
          // Keep the rest of the string above its minimal mass.
          const double rx = sd[jr].ptx - px, ry = sd[jr].pty - py;
          const double mr = kStopBase + luconm(sd[jr].fl) + luconm(kfl3);
          const double mtr2 = mr * mr + rx * rx + ry * ry;
          const double lam = (srem - mt2 - mtr2) * (srem - mt2 - mtr2) - 4.0 * mt2 * mtr2;
          if (srem - mt2 - mtr2 <= 0.0 || lam <= 0.0) {
            final_two = true;
          } else {
            const double zmax = (srem + mt2 - mtr2 + std::sqrt(lam)) / (2.0 * srem);
            const double zmin = (srem + mt2 - mtr2 - std::sqrt(lam)) / (2.0 * srem);
            z = zmin + (zmax - zmin) * z;
          }
        }
      }
      if (final_two) {
        // The two sides join in the region (of the two ends' regions) that
        // holds the larger part of the remaining momentum.
        int fi = sd[jt].i, fj = sd[jt].j;
        double bestw = -1.0, fa = 0.0, fb = 0.0;
        for (int q = 0; q < 2; ++q) {
          const int ci = sd[q == 0 ? jt : jr].i, cj = sd[q == 0 ? jt : jr].j;
          const LuV4& na = st.v[vec_r(ci)];
          const LuV4& nb = st.v[vec_l(cj)];
          const double vv = ludot(na, nb);
          const double ra = ludot(prem, nb) / vv, rb = ludot(prem, na) / vv;
          if (ra > 0.0 && rb > 0.0 && ra * rb * vv > bestw) {
            bestw = ra * rb * vv;
            fi = ci, fj = cj, fa = ra, fb = rb;
          }
        }
        if (!(bestw > 0.0)) {
          restart = true;
          break;
        }
        const LuV4& na = st.v[vec_r(fi)];
        const LuV4& nb = st.v[vec_l(fj)];
        LuV4 fx = ex, fy = ey;
        if (np > 2) {
          if (!region_basis(na, nb, fx, fy)) {
            restart = true;
            break;
          }
          project_pt(d, fx, fy);
        }
        const LuV4 trest = prem - fa * na - fb * nb;
        const double tx = -ludot(trest, fx), ty = -ludot(trest, fy);
        const double h1x = d.ptx + px, h1y = d.pty + py;
        last = {kf, m, {h1x, h1y, 0.0, 0.0}};
        int dummy;
        const int kf2 = lukfdi(sd[jr].fl, -kfl3, dummy);
        if (kf2 == 0) {
          restart = true;
          break;
        }
        const double m2 = lumass(kf2);
        const double cx = tx - h1x, cy = ty - h1y;
        const double mt1s = m * m + h1x * h1x + h1y * h1y, mt2s = m2 * m2 + cx * cx + cy * cy;
        const double mt1 = std::sqrt(mt1s), mt2h = std::sqrt(mt2s);
        const double vv2 = 2.0 * ludot(na, nb);
        const double sfin = fa * fb * vv2;
        if (!(sfin > 0.0) || mt1 + mt2h >= std::sqrt(sfin)) {
          restart = true;
          break;
        }
        const double lam = (sfin - mt1s - mt2s) * (sfin - mt1s - mt2s) - 4.0 * mt1s * mt2s;
        const double fd = (mt1 + mt2h) / std::sqrt(sfin);
        const double prev = 0.5 * std::pow(fd, kFinalOrder * (mt1s + mt2s) * (mt1s + mt2s));
        const double sg = rn() < prev ? -1.0 : 1.0;
        const double alpha =
            (sfin + mt1s - mt2s + sg * std::sqrt(std::max(lam, 0.0))) / (2.0 * sfin);
        const LuV4& nown = jt == 0 ? na : nb;
        const LuV4& nmin = jt == 0 ? nb : na;
        const double rown = jt == 0 ? fa : fb, rmin = jt == 0 ? fb : fa;
        const double a1 = alpha * rown;
        if (!(a1 > 0.0)) {
          restart = true;
          break;
        }
        const double b1 = mt1s / (a1 * vv2);
        const double a2 = rown - a1, b2 = rmin - b1;
        last.p = a1 * nown + b1 * nmin + h1x * fx + h1y * fy;
        close = {kf2, m2, a2 * nown + b2 * nmin + cx * fx + cy * fy};
        if (!(last.p.e > m) || !(close.p.e > m2) || !(a2 > 0.0) || !(b2 > 0.0)) {
          restart = true;
          break;
        }
        break;
      }
      // An ordinary break.
      const double gnew = (1.0 - z) * (d.gam + mt2 / z);
      Hadron h{kf, m, {}};
      const bool fundamental = d.j == d.i + 1;
      const double xo = remaining(vo), xm = remaining(vm);
      const double vv2 = 2.0 * ludot(st.v[vo], st.v[vm]);
      if (fundamental && z * xo * xm * vv2 >= mt2) {
        const double a = z * xo;
        const double b = mt2 / (a * vv2);
        h.p = a * st.v[vo] + b * st.v[vm] + hx * ex + hy * ey;
        st.c[jt][vo] += a;
        st.c[jt][vm] += b;
      } else {
        // The hadron reaches beyond the present region.
        LuV4 pfix = {0, 0, 0, 0};
        if (fundamental) {
          pfix = xm * st.v[vm];
          st.c[jt][vm] += xm;
          if (!step_minus(jt, sd)) {
            restart = true;
            break;
          }
        }
        if (!general_break(jt, sd, m, gnew, px, py, pfix, h.p)) {
          restart = true;
          break;
        }
      }
      if (!(h.p.e > m) || nside[jt] >= kMaxSide) {
        restart = true;
        break;
      }
      g_side[jt][nside[jt]++] = h;
      prem = prem - h.p;
      d.fl = -kfl3;
      d.ptx = -px;
      d.pty = -py;
      d.gam = gnew;
    }
    if (restart) continue;

    // Hadrons in order along the string, from end 1 to end 2.
    lujets.n = nstart;
    auto put = [&](const Hadron& h) { return lu_append(1, h.kf, istr, h.p, h.m) != 0; };
    bool ok = true;
    for (int i = 0; i < nside[0] && ok; ++i) ok = put(g_side[0][i]);
    if (jt == 0)
      ok = ok && put(last) && put(close);
    else
      ok = ok && put(close) && put(last);
    for (int i = nside[1] - 1; i >= 0 && ok; --i) ok = put(g_side[1][i]);
    if (!ok) return 1;
    for (int i = ip; i <= iend; ++i) {
      lujets.k[i - 1][0] = i < iend ? 12 : 11;
      lujets.k[i - 1][3] = istr;
      lujets.k[i - 1][4] = istr;
    }
    lujets.k[istr - 1][3] = nstart + 1;
    lujets.k[istr - 1][4] = lujets.n;
    return 0;
  }
  lujets.n = nstart - 1;
  return 1;
}

namespace {

// Puts line J and a hadron of mass MH (taking the cluster momentum PC) on
// shell with the pair's total four-momentum; returns the hadron momentum.
bool shuffle(int j, const LuV4& pc, double mh, LuV4& ph) {
  const LuV4 pj = lu_p4(j);
  const double mj = lujets.p[j - 1][4];
  const LuV4 tot = pc + pj;
  const double mtot2 = ludot(tot, tot);
  if (!(mtot2 > 0.0)) return false;
  const double mtot = std::sqrt(mtot2);
  const double pnew = lupawt(mtot, mh, mj);
  if (!(pnew > 0.0)) return false;
  const LuV4 pcs = lu_boost_to_rest(pc, tot, mtot);
  const double pold = std::sqrt(pcs.x * pcs.x + pcs.y * pcs.y + pcs.z * pcs.z);
  if (!(pold > 0.0)) return false;
  const double f = pnew / pold;
  const LuV4 h = {f * pcs.x, f * pcs.y, f * pcs.z, std::sqrt(pnew * pnew + mh * mh)};
  const LuV4 o = {-h.x, -h.y, -h.z, std::sqrt(pnew * pnew + mj * mj)};
  ph = lu_boost_from_rest(h, tot, mtot);
  lu_setp(j, lu_boost_from_rest(o, tot, mtot), mj);
  return true;
}

// Collapses the singlet of lines IP..IEND of mass M; returns 0 or 1.
int collapse(int ip, int iend, const LuV4& pc, double m) {
  const int f1 = lujets.k[ip - 1][1], f2 = lujets.k[iend - 1][1];
  const int icl = lu_append(11, 91, ip, pc, m);
  if (icl == 0) return 1;
  auto mark = [&]() {
    for (int i = ip; i <= iend; ++i) {
      lujets.k[i - 1][0] = i < iend ? 12 : 11;
      lujets.k[i - 1][3] = lujets.k[i - 1][4] = icl;
    }
    lujets.k[icl - 1][3] = icl + 1;
    lujets.k[icl - 1][4] = lujets.n;
  };
  // Two hadrons when they fit.
  for (int itry = 0; itry < 10; ++itry) {
    int kfl3 = 0, dummy;
    const int kf1 = lukfdi(f1, 0, kfl3);
    if (kf1 == 0) continue;
    const int kf2 = lukfdi(f2, -kfl3, dummy);
    if (kf2 == 0) continue;
    const double ma = lumass(kf1), mb = lumass(kf2);
    if (ma + mb + kMargin >= m) continue;
    const double pa = lupawt(m, ma, mb);
    LuV4 ha, hb;
    // Cluster energy in the output frame.
    const double* r = luframe.m[3];
    const double elab = r[0] * pc.x + r[1] * pc.y + r[2] * pc.z + r[3] * pc.e;
    LuV4 dir;
    if (elab > kClusterAlong * m) {
      const LuV4 q1 = lu_boost_to_rest(lu_p4(ip), pc, m);
      const double qa = std::sqrt(q1.x * q1.x + q1.y * q1.y + q1.z * q1.z);
      dir = {q1.x / qa, q1.y / qa, q1.z / qa, 0.0};
    } else {
      const double ct = 2.0 * rn() - 1.0, phi = kTwoPi * rn();
      const double st = std::sqrt(std::max(0.0, 1.0 - ct * ct));
      dir = {st * std::cos(phi), st * std::sin(phi), ct, 0.0};
    }
    ha = {pa * dir.x, pa * dir.y, pa * dir.z, std::sqrt(pa * pa + ma * ma)};
    hb = {-pa * dir.x, -pa * dir.y, -pa * dir.z, std::sqrt(pa * pa + mb * mb)};
    if (!lu_append(1, kf1, icl, lu_boost_from_rest(ha, pc, m), ma)) return 1;
    if (!lu_append(1, kf2, icl, lu_boost_from_rest(hb, pc, m), mb)) return 1;
    mark();
    return 0;
  }
  // One hadron; the momentum balance goes to the entry that leaves the
  // largest extra mass, hadrons before anything else.
  for (int itry = 0; itry < 100; ++itry) {
    int dummy;
    const int kf = lukfdi(f1, f2, dummy);
    if (kf == 0) continue;
    const double mh = lumass(kf);
    int best = 0;
    double bestex = 0.0;
    for (int pass = 0; pass < 2 && best == 0; ++pass) {
      for (int j = 1; j < icl; ++j) {
        const int ks = lujets.k[j - 1][0];
        if (ks < 1 || ks > 10 || (j >= ip && j <= iend)) continue;
        const int kfj = lujets.k[j - 1][1];
        if (string_parton(kfj)) continue;
        const bool hadron = std::abs(kfj) > 100;
        if (pass == 0 && !hadron) continue;
        const LuV4 tot = pc + lu_p4(j);
        const double mt2 = ludot(tot, tot);
        if (!(mt2 > 0.0)) continue;
        const double ex = std::sqrt(mt2) - mh - lujets.p[j - 1][4];
        if (ex > bestex) {
          bestex = ex;
          best = j;
        }
      }
    }
    if (best == 0) {
      // Nothing to balance against: the system stays a string.
      lujets.n = icl - 1;
      return 0;
    }
    LuV4 ph;
    if (!shuffle(best, pc, mh, ph)) return 1;
    if (!lu_append(1, kf, icl, ph, mh)) return 1;
    mark();
    return 0;
  }
  return 1;
}

} // namespace

int luprep() {
  for (int i = 1; i < lujets.n; ++i) {
    if (lujets.k[i - 1][0] != 2) continue;
    // One colour singlet: line I up to the first line of status 1.
    int iend = i;
    LuV4 pc = lu_p4(i);
    while (iend < lujets.n && lujets.k[iend - 1][0] == 2) {
      ++iend;
      pc = pc + lu_p4(iend);
    }
    if (lujets.k[iend - 1][0] != 1) return 1;
    for (int l = i; l <= iend; ++l)
      if (!string_parton(lujets.k[l - 1][1])) return 1;
    const double m2 = ludot(pc, pc);
    if (!(m2 > 0.0)) return 1;
    const double m = std::sqrt(m2);
    const double excess = m - luconm(lujets.k[i - 1][1]) - luconm(lujets.k[iend - 1][1]);
    if (excess < kCollapse && collapse(i, iend, pc, m) != 0) return 1;
    i = iend;
  }
  return 0;
}

int luexec() {
  if (luprep() != 0) return 1;
  for (int i = 1; i <= lujets.n; ++i) {
    const int ks = lujets.k[i - 1][0];
    if (ks == 2) {
      if (lustrf(i) != 0) return 1;
      continue;
    }
    if (ks < 1 || ks > 10) continue;
    const int kc = lucomp(lujets.k[i - 1][1]);
    if (kc == 0 || ludat3.mdcy[kc - 1][0] != 1 || ludat3.mdcy[kc - 1][2] <= 0) continue;
    if (ludecy(i) != 0) return 1;
  }
  return 0;
}
