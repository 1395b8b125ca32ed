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

int lustrf(int ip) {
  const int kfend[2] = {lujets.k[ip - 1][1], lujets.k[ip][1]};
  const LuV4 p1 = lu_p4(ip), p2 = lu_p4(ip + 1);
  const double m1s = std::max(0.0, ludot(p1, p1)), m2s = std::max(0.0, ludot(p2, p2));
  const double p12 = ludot(p1, p2);
  const double delta = std::sqrt(std::max(p12 * p12 - m1s * m2s, 0.0));
  if (!(delta > 0.0)) return 1;
  const double k1 = 0.5 * ((m2s + p12) / delta - 1.0);
  const double k2 = 0.5 * ((m1s + p12) / delta - 1.0);
  const LuV4 n[2] = {(1.0 + k1) * p1 - k2 * p2, (1.0 + k2) * p2 - k1 * p1};
  const double w2 = 2.0 * ludot(n[0], n[1]);
  if (!(w2 > 0.0)) return 1;
  LuV4 ex, ey;
  const LuV4 tx = {1, 0, 0, 0}, ty = {0, 1, 0, 0}, tz = {0, 0, 1, 0};
  if (!transverse(n[0], n[1], nullptr, tx, ex) && !transverse(n[0], n[1], nullptr, ty, ex))
    return 1;
  if (!transverse(n[0], n[1], &ex, ty, ey) && !transverse(n[0], n[1], &ex, tz, ey)) return 1;

  const LuV4 ptot = p1 + p2;
  const int istr = lu_append(11, 92, ip, ptot, std::sqrt(w2));
  if (istr == 0) return 1;
  const int nstart = lujets.n;

  for (int itry = 0; itry < kMaxStringTries; ++itry) {
    int fl[2] = {kfend[0], kfend[1]};
    double x[2] = {1.0, 1.0};
    double ptx[2] = {0.0, 0.0}, pty[2] = {0.0, 0.0};
    int nside[2] = {0, 0};
    bool restart = false;
    Hadron last{}, close{};
    int jt = 0;
    for (;;) {
      jt = rn() < 0.5 ? 0 : 1;
      if (lu_isdiquark(fl[1 - jt])) jt = 1 - jt;
      if (heavy(fl[1 - jt])) jt = 1 - jt;
      const int jr = 1 - jt;
      // Flavour, mass and transverse momentum of the next hadron.
      int kfl3 = 0;
      const int kf = lukfdi(fl[jt], 0, kfl3);
      if (kf == 0) {
        restart = true;
        break;
      }
      const double m = lumass(kf);
      double px, py;
      luptdi(px, py);
      const double hx = ptx[jt] + px, hy = pty[jt] + py;
      const double mt2 = m * m + hx * hx + hy * hy;
      // Stop when the remaining string is too light for one more break.
      const double tx2 = ptx[0] + ptx[1], ty2 = pty[0] + pty[1];
      const double wrem2 = x[0] * x[1] * w2 - tx2 * tx2 - ty2 * ty2;
      const double mnew = luconm(kfl3);
      double wmin = kStopBase + luconm(fl[0]) + luconm(fl[1]) + kStopNew * mnew;
      if (lu_isdiquark(fl[jt]) && lu_isdiquark(kfl3)) wmin -= 0.5 * kStopNew * mnew;
      if (wrem2 < 0.1) {
        restart = true;
        break;
      }
      const double wlim = std::max(wmin * (1.0 + (2.0 * rn() - 1.0) * kStopSmear),
                                   kCollapse + luconm(fl[0]) + luconm(fl[1]));
      bool final_two = wrem2 < wlim * wlim;
      double z = 0.0;
      const double srem = x[jt] * x[jr] * w2;
      if (!final_two) {
        z = luzdis(fl[jt], kfl3, mt2);
        if (heavy(fl[jt]) || heavy(fl[jr])) {
          // Keep the rest of the string above its minimal mass.
          const double rx = ptx[jr] - px, ry = pty[jr] - py;
          const double mr = kStopBase + luconm(fl[jr]) + luconm(kfl3);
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
        last = {kf, m, {hx, hy, 0.0, 0.0}};
        int dummy;
        const int kf2 = lukfdi(fl[jr], -kfl3, dummy);
        if (kf2 == 0) {
          restart = true;
          break;
        }
        const double m2 = lumass(kf2);
        const double cx = ptx[jr] - px, cy = pty[jr] - py;
        const double mt1s = mt2, mt2s = m2 * m2 + cx * cx + cy * cy;
        const double mt1 = std::sqrt(mt1s), mt2h = std::sqrt(mt2s);
        if (!(srem > 0.0) || mt1 + mt2h >= std::sqrt(srem)) {
          restart = true;
          break;
        }
        const double lam = (srem - mt1s - mt2s) * (srem - mt1s - mt2s) - 4.0 * mt1s * mt2s;
        const double fd = (mt1 + mt2h) / std::sqrt(srem);
        const double prev = 0.5 * std::pow(fd, kFinalOrder * (mt1s + mt2s) * (mt1s + mt2s));
        const double sg = rn() < prev ? -1.0 : 1.0;
        const double alpha =
            (srem + mt1s - mt2s + sg * std::sqrt(std::max(lam, 0.0))) / (2.0 * srem);
        const double a1 = alpha * x[jt];
        if (!(a1 > 0.0)) {
          restart = true;
          break;
        }
        const double b1 = mt1s / (a1 * w2);
        const double a2 = x[jt] - a1, b2 = x[jr] - b1;
        last.p = a1 * n[jt] + b1 * n[jr] + hx * ex + hy * ey;
        close = {kf2, m2, a2 * n[jt] + b2 * n[jr] + cx * ex + cy * ey};
        if (!(last.p.e > m) || !(close.p.e > m2) || !(a2 > 0.0) || !(b2 > 0.0)) {
          restart = true;
          break;
        }
        break;
      }
      // An ordinary break.
      if (!(z * srem >= mt2)) {
        restart = true;
        break;
      }
      const double a = z * x[jt];
      const double b = mt2 / (a * w2);
      Hadron h{kf, m, a * n[jt] + b * n[jr] + hx * ex + hy * ey};
      if (!(h.p.e > m) || nside[jt] >= kMaxSide) {
        restart = true;
        break;
      }
      g_side[jt][nside[jt]++] = h;
      x[jt] -= a;
      x[jr] -= b;
      fl[jt] = -kfl3;
      ptx[jt] = -px;
      pty[jt] = -py;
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
    lujets.k[ip - 1][0] = 12;
    lujets.k[ip][0] = 11;
    for (int i = ip; i <= ip + 1; ++i) {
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

// Collapses the singlet of lines IP, IP+1 of mass M; returns 0 or 1.
int collapse(int ip, const LuV4& pc, double m) {
  const int f1 = lujets.k[ip - 1][1], f2 = lujets.k[ip][1];
  const int icl = lu_append(11, 91, ip, pc, m);
  if (icl == 0) return 1;
  auto mark = [&]() {
    lujets.k[ip - 1][0] = 12;
    lujets.k[ip][0] = 11;
    for (int i = ip; i <= ip + 1; ++i) lujets.k[i - 1][3] = lujets.k[i - 1][4] = icl;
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
        if (ks < 1 || ks > 10 || j == ip || j == ip + 1) continue;
        const int kfj = lujets.k[j - 1][1];
        if (lu_isparton(kfj)) continue;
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
    if (lujets.k[i][0] != 1 || !lu_isparton(lujets.k[i][1])) return 1;
    const LuV4 pc = lu_p4(i) + lu_p4(i + 1);
    const double m2 = ludot(pc, pc);
    if (!(m2 > 0.0)) return 1;
    const double m = std::sqrt(m2);
    const double excess = m - luconm(lujets.k[i - 1][1]) - luconm(lujets.k[i][1]);
    if (excess < kCollapse && collapse(i, pc, m) != 0) return 1;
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
