// The bound of the resonance samplers: the scan at the channel's W, the
// search of the largest trial value over the sampled domain where the scan
// can lie below it, the energy cells that keep that search's estimates
// above 20 GeV, and the routines that expose the bound and the trial.
#include <algorithm>
#include <cmath>

#include "resonance/resonance.h"
#include "resonance/rstrial.h"

namespace {

using namespace rsdtdetail;

// Largest cross section on a grid of the open part of the W range,
// [lowest W, min(2, sqrt(s) - m)], and of the q^2 range at each W; values
// that are not numbers are skipped.
float open_range_max(const Member& mb, const Setup& k) {
  constexpr int kNw = 8, kNq = 16;
  const float wtop = std::fmin(kWmax, std::sqrt(k.s) - k.m);
  float big = 0.0f, dum;
  for (int i = 0; i <= kNw; ++i) {
    const float w = mb.wmin + (wtop - mb.wmin) * float(i) / float(kNw);
    const float w2 = w * w;
    float q2f, q2b;
    if (!q2_range(k, w2, 4.0f * w2, q2f, q2b)) continue;
    for (int j = 0; j <= kNq; ++j) {
      const float q2 = q2f + (q2b - q2f) * float(j) / float(kNq);
      const float sig = xsec(mb, k, q2, w, dum);
      if (sig > big) big = sig;
    }
  }
  return big;
}

// Rejection bound from the first local maximum in q^2 at the scan's W.
float scan_bound(const Member& mb, const Setup& k) {
  float sigmax = 1000.0f * mb.factor;
  float q2f, q2b;
  bool open = q2_range(k, mb.wscan2, mb.w4scan2, q2f, q2b);
  if (open) {
    const float d = (q2b - q2f) / 100.0f;
    float big = 0.0f, dum;
    for (int i = 1; i <= 101; ++i) {
      const float q2 = q2f + float(i) * d;
      float sig = xsec(mb, k, q2, mb.wscan, dum);
      if (std::isnan(sig)) sig = 0.0f; // never the largest value
      if (sig < big) break;
      big = sig;
    }
    if (big > 0.0f) sigmax = mb.factor * big;
    else open = false;
  }
  // Where the scan finds no open point (its W out of reach, or only zeros),
  // the fixed bound would cost up to the trial limit per event near
  // threshold, and a zero bound would take every trial: the bound comes from
  // a grid over the open part of the W range instead, with the same margin.
  // No random numbers are drawn; every other event keeps its bound.
  if (!open) {
    const float big = open_range_max(mb, k);
    if (big > 0.0f) sigmax = mb.factor * big;
  }
  return sigmax;
}

// What a trial at (q^2, W) compares with y, 0 where it is rejected before
// or after the comparison whatever y is (W outside the drawn range, which
// rounding can close at 2, the q^2 range at W closed, the kinematic tests,
// nu >= E).  Not a number stays one.
float trial_value(const Member& mb, const Setup& k, float dref, float q2, float w) {
  if (!(w >= mb.wmin && w <= kWmax)) return 0.0f;
  const float w2 = w * w;
  float q2f, q2b;
  if (!q2_range(k, w2, 4.0f * w2, q2f, q2b)) return 0.0f;
  Trial t;
  if (!trial_at(mb, k, dref, q2, w, w2, q2f, q2b, t)) return 0.0f;
  return nu_test(mb) && trial_nu(w2, q2) >= k.e ? 0.0f : t.v;
}

// A point of the search: the trial value V at (W, D), D the distance of
// q^2 from the forward end of the q^2 range at W, q2f(W) - q^2, or with
// BACK from its backward end, q^2 - q2b(W) (GeV^2).
struct Best {
  float v, w, d;
  bool back;
};

// What the search covers at one energy: W from the lowest to WLAST (the
// top of the range is not drawn), rows DW apart.
struct Span {
  float wspan, wlast, dw;
};
constexpr int kNw = 16, kKeep = 3;

// False when no W above the lowest can be reached.
bool search_span(const Member& mb, const Setup& k, Span& sp) {
  const float wtop = std::fmin(kWmax, float(std::sqrt(double(k.s)) - double(k.m)));
  if (!(wtop > mb.wmin)) return false;
  sp.wspan = wtop - mb.wmin;
  sp.wlast = mb.wmin + sp.wspan * 0.9999f;
  sp.dw = sp.wspan / float(kNw);
  return true;
}

// Trial value at (W, d), d from the forward end (BACK: the backward end);
// 0 outside the searched W range and beyond the q^2 range, and where it is
// not a number.
float value_at(const Member& mb, const Setup& k, float dref, float wlast, float w, float d,
               bool back = false) {
  if (!(w >= mb.wmin && w <= wlast)) return 0.0f;
  const float w2 = w * w;
  float q2f, q2b;
  if (!q2_range(k, w2, 4.0f * w2, q2f, q2b)) return 0.0f;
  const float q2 = back ? q2b + d : q2f - d;
  if (!(q2 <= q2f && q2 >= q2b)) return 0.0f;
  const float v = trial_value(mb, k, dref, q2, w);
  return std::isnan(v) ? 0.0f : v;
}

// The lepton-mass current in single precision (up to kRsLeptonDouble GeV),
// whose float lepton angle leaves scattered values near the forward end
// (see domain_max); above, the current is in double precision and smooth.
bool float_massive_current(const Member& mb, const Setup& k) {
  return mb.fam == Family::Pion && k.iorg == 0 && k.m > 0.0f && !k.dbl;
}

// Local search from B: a grid of 5 x 5 points in W and ln(d + kDlog), d
// measured from B's end of the q^2 range (half-widths HW and HS,
// ln(d + kDlog) within [ln kDlog, STOP]) that moves to its best point and
// halves its widths, kLevels times; B takes the best point found.
constexpr int kLevels = 12;
constexpr float kDlog = 1e-9f; // GeV^2
void local_search(const Member& mb, const Setup& k, float dref, const Span& sp, float hw, float hs,
                  float stop, Best& b) {
  const float slo = std::log(kDlog);
  float w = b.w, sd = std::log(b.d + kDlog);
  for (int lev = 0; lev < kLevels; ++lev) {
    float bw = w, bs = sd;
    for (int i = -2; i <= 2; ++i) {
      for (int j = -2; j <= 2; ++j) {
        if (i == 0 && j == 0) continue;
        const float wi = w + 0.5f * float(i) * hw;
        const float sj = std::fmin(stop, std::fmax(slo, sd + 0.5f * float(j) * hs));
        const float vij =
            value_at(mb, k, dref, sp.wlast, wi, std::fmax(0.0f, std::exp(sj) - kDlog), b.back);
        if (vij > b.v) {
          b.v = vij;
          bw = wi;
          bs = sj;
        }
      }
    }
    w = bw;
    sd = bs;
    hw *= 0.5f;
    hs *= 0.5f;
  }
  b.w = w;
  b.d = std::fmax(0.0f, std::exp(sd) - kDlog);
}

// Largest trial value on the rows and by the local searches of domain_max;
// BEST the peaks the local searches ended at (V 0: none).
float rows_max(const Member& mb, const Setup& k, float dref, const Span& sp, Best (&best)[kKeep]) {
  constexpr int kNu = 12, kPerDecade = 6, kBackSteps = 14;
  constexpr float kDgeo = 1e-7f; // GeV^2
  const auto value = [&](float w, float d, bool back) {
    return value_at(mb, k, dref, sp.wlast, w, d, back);
  };
  Best rows[kNw + 1] = {};
  const float ratio = std::pow(10.0f, 1.0f / float(kPerDecade));
  float dtop = 0.0f; // longest q^2 range
  for (int i = 0; i <= kNw; ++i) {
    const float w = i == kNw ? sp.wlast : mb.wmin + sp.wspan * float(i) / float(kNw);
    Best& row = rows[i];
    row = {0.0f, w, 0.0f, false};
    const float w2 = w * w;
    float q2f, q2b;
    if (!q2_range(k, w2, 4.0f * w2, q2f, q2b)) continue;
    const float len = q2f - q2b;
    dtop = std::fmax(dtop, len);
    const auto at = [&](float d, bool back) {
      const float v = value(w, d, back);
      if (v > row.v) row = {v, w, d, back};
    };
    for (int j = 0; j <= kNu; ++j) at(len * float(j) / float(kNu), false);
    for (float d = kDgeo; d < len; d *= ratio) at(d, false);
    // Near threshold the peak can lie on the backward end (lepton backward):
    // points closing in on it, 10^(-1/2) .. 10^(-7) of the range from it.
    for (int j = 1; j <= kBackSteps; ++j) at(len * std::pow(10.0f, -0.5f * float(j)), true);
  }
  // The three best rows that are local maxima in W.
  for (Best& b : best) b = {};
  for (int i = 0; i <= kNw; ++i) {
    const Best& r = rows[i];
    if ((i > 0 && rows[i - 1].v > r.v) || (i < kNw && rows[i + 1].v > r.v)) continue;
    if (!(r.v > best[kKeep - 1].v)) continue;
    int n = kKeep - 1;
    while (n > 0 && r.v > best[n - 1].v) {
      best[n] = best[n - 1];
      --n;
    }
    best[n] = r;
  }
  float big = best[0].v;
  const float stop = std::log(dtop + kDlog);
  for (Best& b : best) {
    if (!(b.v > 0.0f)) continue;
    local_search(mb, k, dref, sp, sp.dw, 2.0f * std::log(10.0f), stop, b);
    big = std::fmax(big, b.v);
  }
  return big;
}

// The forward zone of the single-precision lepton-mass current: ln d from
// 1e-12 GeV^2 to 1 - cos = 1e-6 at energy E (d = 2 E pl (1 - cos)).
constexpr float kDzone = 1e-12f; // GeV^2
float zone_top(float e) { return std::log(2e-6f * e * e); }

// Largest trial value on the quasi-random points that domain_max adds in
// the forward zone: the R2 sequence (generalised golden ratio) in W and
// ln d, kNzone points over the whole W range and kNzone/4 within half a row
// of each peak.
constexpr int kNzone = 4096;
Best zone_max(const Member& mb, const Setup& k, float dref, const Span& sp,
              const Best (&best)[kKeep]) {
  const float lz0 = std::log(kDzone), lz1 = zone_top(k.e);
  Best big = {0.0f, mb.wmin, 0.0f, false};
  const auto zone = [&](float w0, float ws, int n) {
    double x = 0.5, y = 0.5;
    for (int i = 0; i < n; ++i) {
      x += 0.7548776662466927;
      y += 0.5698402909980532;
      x -= std::floor(x);
      y -= std::floor(y);
      const float w = w0 + ws * float(x), d = std::exp(lz0 + (lz1 - lz0) * float(y));
      const float v = value_at(mb, k, dref, sp.wlast, w, d);
      if (v > big.v) big = {v, w, d, false};
    }
  };
  zone(mb.wmin, sp.wspan, kNzone);
  for (const Best& b : best)
    if (b.v > 0.0f) zone(b.w - 0.5f * sp.dw, sp.dw, kNzone / 4);
  return big;
}

// The forward edge of the single-precision lepton-mass current, whose
// largest values lie on short runs of W at q^2 = q2f(W) and just below:
// edge_line finds their neighbourhood, edge_top their tops float by float
// (docs/sampler-bounds.md).
constexpr int kEdgeFloats = 64, kEdgeRuns = 16;
constexpr float kEdgeWide = 5e-3f, kEdgeCoarse = 1e-5f; // GeV
constexpr float kEdgeHalf = 1.5e-3f, kEdgeStep = 2e-6f; // GeV
constexpr float kEdgeTol = 3e-4f;
constexpr float kEdgeDist[] = {0.0f, 4e-6f}; // GeV^2
Best edge_line(const Member& mb, const Setup& k, float dref, const Span& sp, const Best& zone,
               const Best& peak) {
  Best b = {0.0f, mb.wmin, 0.0f, false};
  for (const Best* c : {&zone, &peak}) {
    if (!(c->v > 0.0f)) continue;
    for (float w = c->w - kEdgeWide; w <= c->w + kEdgeWide; w += kEdgeCoarse) {
      const float v = value_at(mb, k, dref, sp.wlast, w, 0.0f);
      if (v > b.v) b = {v, w, 0.0f, false};
    }
  }
  return b;
}
float edge_top(const Member& mb, const Setup& k, float dref, const Span& sp, const Best& line) {
  const auto value = [&](float w, float d) { return value_at(mb, k, dref, sp.wlast, w, d); };
  // The best point of each run (points closer than kEdgeStep * kEdgeFloats
  // / 4 in W count as one run), best first.
  Best run[kEdgeRuns] = {};
  const float near = 0.25f * kEdgeStep * float(kEdgeFloats);
  const auto keep = [&](const Best& p) {
    int n = kEdgeRuns - 1;
    for (int i = 0; i < kEdgeRuns; ++i)
      if (run[i].v > 0.0f && std::fabs(run[i].w - p.w) < near) {
        if (!(p.v > run[i].v)) return;
        n = i;
        break;
      }
    if (!(p.v > run[n].v)) return;
    for (; n > 0 && p.v > run[n - 1].v; --n) run[n] = run[n - 1];
    run[n] = p;
  };
  keep(line);
  for (const float d : kEdgeDist)
    for (float w = line.w - kEdgeHalf; w <= line.w + kEdgeHalf; w += kEdgeStep) {
      const float v = value(w, d);
      if (v > 0.0f) keep({v, w, d, false});
    }
  float big = line.v;
  for (const Best& r : run) {
    if (!(r.v >= (1.0f - kEdgeTol) * run[0].v)) continue;
    float w = r.w;
    for (int i = 0; i < kEdgeFloats; ++i) w = std::nextafter(w, 0.0f);
    for (int i = 0; i <= 2 * kEdgeFloats; ++i, w = std::nextafter(w, kWmax))
      big = std::fmax(big, value(w, r.d));
  }
  return big;
}

// Largest trial value over the sampled domain: rows in W and local
// searches, and for the lepton-mass current in single precision (searched
// only just above the scan's opening) its scattered forward values unless
// ROOM (the bound to be checked; 0: always) lies well above what the rows
// find (docs/sampler-bounds.md).  No random numbers.
constexpr float kSpikeRoom = 2.0f, kEdgeRoom = 1.02f;
float domain_max(const Member& mb, const Setup& k, float dref, float room) {
  Span sp;
  if (!search_span(mb, k, sp)) return 0.0f;
  Best best[kKeep];
  float big = rows_max(mb, k, dref, sp, best);
  if (float_massive_current(mb, k) && big > 0.0f && !(room >= kSpikeRoom * big)) {
    const Best zone = zone_max(mb, k, dref, sp, best);
    const Best line = edge_line(mb, k, dref, sp, zone, best[0]);
    big = std::fmax(big, std::fmax(zone.v, line.v));
    if (line.v > 0.0f && (room == 0.0f || (room >= big && room < kEdgeRoom * big)))
      big = std::fmax(big, (1.0f + kEdgeTol) * edge_top(mb, k, dref, sp, line));
  }
  return big;
}

// Where the bound of the scan can lie below the largest trial value, so
// that the domain is searched: above 20 GeV, and just above the energy at
// which the scan's q^2 range opens (docs/sampler-bounds.md).
constexpr float kSearchFrom = 20.0f; // GeV
bool search_needed(const Member& mb, const Setup& k) {
  if (k.e > kSearchFrom) return true;
  const float wm = mb.wrange + k.m;
  const float eopen = (wm * wm - kM2) / k2M;
  return k.e >= eopen - 0.001f && k.e <= eopen + mb.window;
}

// ---- Energy cells above kSearchFrom ----------------------------------------
//
// A search per event would cost more than the event: each cell of a channel
// and flavour gets a lower and an upper estimate of the largest trial value
// at its first event, and the bound is kept or raised as the search at the
// event's energy would (docs/sampler-bounds.md).  No random numbers.
constexpr int kSegCells[3] = {10, 4, 16};                             // cells per segment
constexpr float kSegEnds[4] = {kSearchFrom, 100.0f, 200.0f, 3200.0f}; // GeV
constexpr int kCells = kSegCells[0] + kSegCells[1] + kSegCells[2];
// Slack of the estimates.
constexpr float kCellSlack = 1.02f;

// Edges of the cells, geometric in each segment: cell c holds the energies
// in (edge[c], edge[c + 1]].
struct CellEdges {
  float edge[kCells + 1];
};
const CellEdges& cell_edges() {
  static const CellEdges ce = [] {
    CellEdges t;
    int n = 0;
    t.edge[0] = kSegEnds[0];
    for (int g = 0; g < 3; ++g) {
      const double lo = kSegEnds[g], hi = kSegEnds[g + 1];
      for (int i = 1; i <= kSegCells[g]; ++i)
        t.edge[++n] = i == kSegCells[g] ? kSegEnds[g + 1]
                                        : float(lo * std::pow(hi / lo, double(i) / kSegCells[g]));
    }
    return t;
  }();
  return ce;
}

// Cell of energy E, -1 outside the cells.
int cell_of(float e) {
  const CellEdges& ce = cell_edges();
  const int c = int(std::lower_bound(ce.edge, ce.edge + kCells + 1, e) - ce.edge) - 1;
  return c >= 0 && c < kCells ? c : -1;
}

// Channels and flavours whose cells are kept: the channels 1.., 11.. of
// each family, and the flavour (0 neutral current, 1 electron and 2 muon
// charged current).  -1 for a channel outside the family.
constexpr int kChanPion = 14, kChanOther = 6, kFlavours = 3;
constexpr int kCombos = (kChanPion + 3 * kChanOther) * kFlavours;
int combo_of(const Member& mb, const Setup& k) {
  const int n = mb.fam == Family::Pion ? kChanPion / 2 : kChanOther / 2;
  int c;
  if (k.imode >= 1 && k.imode <= n) c = k.imode - 1;
  else if (k.imode >= 11 && k.imode <= 10 + n) c = n + k.imode - 11;
  else return -1;
  switch (mb.fam) {
  case Family::Pion:
    break;
  case Family::Eta:
    c += kChanPion;
    break;
  case Family::Kaon:
    c += kChanPion + kChanOther;
    break;
  case Family::Photon:
    c += kChanPion + 2 * kChanOther;
    break;
  }
  const int f = !k.cc ? 0 : k.inlep == 12 || k.inlep == -12 ? 1 : 2;
  return kFlavours * c + f;
}

// Lower and upper estimates of the largest trial value over a cell.
struct Estimate {
  float lo, hi;
};

// The estimates of one thread (negative: not yet computed), filled at
// first use: fixed storage, no allocation.
struct CellStore {
  Estimate cell[kCombos][kCells];
  CellStore() {
    for (auto& row : cell)
      for (Estimate& v : row) v = {-1.0f, -1.0f};
  }
};
CellStore& cell_store() {
  thread_local CellStore st;
  return st;
}

// The estimates hold for the family's own cross section; a test that
// replaces it gets the search at every call.
bool real_cross_section(const Member& mb) {
  switch (mb.fam) {
  case Family::Pion:
    return rsseam.dcrs == rsdcrs;
  case Family::Eta:
    return rsseam.dcrse == rsdcrse;
  case Family::Kaon:
    return rsseam.dcrsk == rsdcrsk;
  case Family::Photon:
    return rsseam.dcrsg == rsdcrsg;
  }
  return false;
}

// Cell C's estimates: the search of domain_max at the cell's lowest and
// highest energy; below, the smaller over the slack, above, the larger
// times the slack (the largest value changes slowly and monotonically with
// E inside a cell, docs/sampler-bounds.md).
Estimate cell_estimate(const Member& mb, const Setup& k, int c) {
  const CellEdges& ce = cell_edges();
  const float ehi = ce.edge[c + 1];
  const float elo = std::nextafter(ce.edge[c], ehi); // the cell's lowest energy
  float big = 0.0f, low = INFINITY;
  for (const float e : {elo, ehi}) {
    const Setup ke = make_setup(mb, k.imode, k.inlep, e);
    const float v = domain_max(mb, ke, length_ref(mb, ke), 0.0f);
    big = std::fmax(big, v);
    low = std::fmin(low, v);
  }
  return {low / kCellSlack, kCellSlack * big};
}

// The estimates of the cell of K's energy, where that energy lies in a
// cell.
bool cell_max(const Member& mb, const Setup& k, Estimate& est) {
  if (!(k.e > kSearchFrom) || !real_cross_section(mb)) return false;
  const int c = cell_of(k.e), j = combo_of(mb, k);
  if (c < 0 || j < 0) return false;
  Estimate& cell = cell_store().cell[j][c];
  if (cell.hi < 0.0f) cell = cell_estimate(mb, k, c);
  est = cell;
  return true;
}

// Margin of a bound raised to the largest trial value.
constexpr float kRaiseMargin = 1.2f;

} // namespace

namespace rsdtdetail {

// The bound a call uses: the scan's, or, where that lies below the largest
// trial value over the domain, that value times the margin.  Above 20 GeV
// the cell decides where the scan's bound lies outside its estimates, and
// the search at E between them; a raised bound is the margin times the
// cell's upper estimate (or the value found at E, if larger).
float call_bound(const Member& mb, const Setup& k, float dref) {
  float sigmax = scan_bound(mb, k);
  if (!search_needed(mb, k)) return sigmax;
  Estimate est;
  const bool cell = cell_max(mb, k, est);
  if (cell && sigmax >= est.hi) return sigmax;
  if (cell && !(sigmax >= est.lo)) return kRaiseMargin * est.hi;
  const float big = domain_max(mb, k, dref, sigmax);
  if (sigmax < big) sigmax = kRaiseMargin * (cell ? std::fmax(est.hi, big) : big);
  return sigmax;
}
} // namespace rsdtdetail

namespace {

const Member* member_of(int ifam) {
  switch (ifam) {
  case kRsFamPion:
    return &kPionM;
  case kRsFamEta:
    return &kEtaM;
  case kRsFamKaon:
    return &kKaonM;
  case kRsFamPhoton:
    return &kPhotonM;
  default:
    return nullptr;
  }
}

// Member and set-up of a call of the bound routines at (IMODE, INLEP, E):
// null for an unknown family, a code the samplers do not serve, or where no
// W above the threshold is reached.
const Member* open_call(int ifam, int imode, int inlep, float e, Setup& k) {
  const Member* mb = member_of(ifam);
  if (mb == nullptr || !served(inlep)) return nullptr;
  k = make_setup(*mb, imode, inlep, e);
  return closed_range(*mb, k) ? nullptr : mb;
}

} // namespace

float rsdtbnd(const int& ifam, const int& imode, const int& inlep, const float& e) {
  Setup k;
  const Member* mb = open_call(ifam, imode, inlep, e, k);
  return mb == nullptr ? 0.0f : call_bound(*mb, k, length_ref(*mb, k));
}

float rsdtscn(const int& ifam, const int& imode, const int& inlep, const float& e) {
  Setup k;
  const Member* mb = open_call(ifam, imode, inlep, e, k);
  return mb == nullptr ? 0.0f : scan_bound(*mb, k);
}

float rsdtfun(const int& ifam, const int& imode, const int& inlep, const float& e, const float& q2,
              const float& w) {
  Setup k;
  const Member* mb = open_call(ifam, imode, inlep, e, k);
  return mb == nullptr ? 0.0f : trial_value(*mb, k, length_ref(*mb, k), q2, w);
}

bool rsdtq2r(const int& ifam, const int& imode, const int& inlep, const float& e, const float& w,
             float& q2f, float& q2b) {
  const Member* mb = member_of(ifam);
  if (mb == nullptr || !served(inlep)) return false;
  const Setup k = make_setup(*mb, imode, inlep, e);
  return q2_range(k, w * w, 4.0f * w * w, q2f, q2b);
}

bool rsdtreach(const int& ifam, const int& imode, const int& inlep, const float& e) {
  Setup k;
  const Member* mb = open_call(ifam, imode, inlep, e, k);
  return mb != nullptr && sampler_reach(*mb, k);
}

float rsdtwmn(const int& ifam) {
  const Member* mb = member_of(ifam);
  return mb == nullptr ? 0.0f : mb->wmin;
}

float rsdtmax(const int& ifam, const int& imode, const int& inlep, const float& e) {
  Setup k;
  const Member* mb = open_call(ifam, imode, inlep, e, k);
  return mb == nullptr ? 0.0f : domain_max(*mb, k, length_ref(*mb, k), 0.0f);
}

float rsdtcel(const int& ifam, const int& imode, const int& inlep, const float& e) {
  Setup k;
  const Member* mb = open_call(ifam, imode, inlep, e, k);
  Estimate est;
  return mb != nullptr && cell_max(*mb, k, est) ? est.hi : 0.0f;
}
