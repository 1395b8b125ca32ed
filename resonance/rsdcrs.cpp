// Differential cross section dsigma/dq^2 dW of resonant single-pion
// production (rsdcrs), Rein-Sehgal model, one lepton helicity.
#include "resonance/resonance.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "resonance/rsdcrs_common.h"

RsDiag rsdiag = {0};

namespace {

using namespace rsdetail;

// Pion-nucleon decay momentum at mass X; radicand <= 0 gives 0.01.
inline float pion_momentum(float x) {
  const float x2 = x * x;
  const float t = x2 - kM2 - kMpi2;
  float rad = (t * t - k4M2Mpi2) / (4.0f * x2);
  if (rad <= 0.0f) rad = 1.0e-4f;
  return std::sqrt(rad);
}

struct PoleMomenta {
  float p[kRsEntries];
  PoleMomenta() {
    for (int i = 0; i < kRsEntries; ++i) p[i] = pion_momentum(rsrestab.xmrr[i]);
  }
};

inline float nan_to_zero(float x) {
  if (std::isnan(x)) {
    ++rsdiag.nanterms;
    return 0.0f;
  }
  return x;
}

// Hadronic and lepton kinematics at (q^2, W), the massive current's
// normalisation and the phase-space factors.
struct Kin {
  float qv, qs, nus, xlam, a, ng, u, v;
  float el, nuw, pl, cth, ql, sqmq2, nl;
  float phi, wsc;
};

void kinematics(float e, float q2, float w, float w2, float nu, float m, bool massive, Kin& k) {
  // Hadronic kinematics.
  const float ep = e - nu;
  const float qv = std::sqrt(nu * nu - q2);
  const float qs = qv * kM / w;
  k.qv = qv;
  k.qs = qs;
  k.nus = std::fabs(w2 - kM2 + q2) / (2.0f * w);
  k.xlam = kSq2Om * qs;
  const float wpm2 = (w + kM) * (w + kM) - q2;
  k.a = wpm2 / (2.0f * w);
  k.ng = wpm2;
  k.u = (e + ep + qv) / (2.0f * e);
  float v = (e + ep - qv) / (2.0f * e);
  if (v < 0.0f) v = 0.0f;
  k.v = v;

  // Lepton kinematics.
  const float el = e + kM - (w2 + kM2 - q2) / kM2x;
  const float ei = (kM2x * e + q2 - m * m) / (2.0f * w);
  const float ef = (kM2x * el - q2 - m * m) / (2.0f * w);
  k.el = el;
  k.nuw = ei - ef;
  const float pl2 = el * el - m * m;
  const float pl = pl2 < 0.0f ? 1.0e-6f : std::sqrt(pl2);
  k.pl = pl;
  float cth = (q2 - m * m + 2.0f * e * el) / (2.0f * e * pl);
  if (cth > 1.0f) cth = 0.999999f;
  if (cth < -1.0f) cth = -0.999999f;
  k.cth = cth;
  const float nul = e - el;
  const float ql = std::sqrt(nul * nul - q2);
  k.ql = ql;
  if (massive) {
    k.sqmq2 = std::sqrt(-q2);
    k.nl = kSqrt2 * e * k.sqmq2 / ql;
  }

  k.phi = -(w / kM) * ((w2 - kM2) / kM2x) * (q2 / (qv * qv)) * (kPi * w / (w2 - kM2));
  k.wsc = -(qs * qs) / q2;
}

// The part of the last point that is the same for both lepton helicities
// (the samplers evaluate h = +1 and h = -1 at each (q^2, W) in turn): form
// factors, Breit-Wigner factors, the transverse amplitudes, their wave
// sums and channel sums, the kinematics; for the massless current the whole
// result.
struct Shared {
  bool valid;
  std::uint32_t key[6];
  Kin kin;
  float gv[3], ga[3];
  RsPar par[3];
  RsBw etabw;
  RsAm am;
  RsAsum asum;
  ChannelTransverse tr;
  float r, r0;
  std::uint64_t nans;
};
// One a thread: the table makers integrate on several threads.
thread_local Shared shared;

inline std::uint32_t bits(float x) {
  std::uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

} // namespace

void rsdcrs(const int& iflag, const int& iorg, const int& lambda, const float& xmlep,
            const float& e, const float& q2, const float& w, float& dsi, float& dsi0) {
  static const PoleMomenta pole;
  static const SqrtColumn sxee(rsrestab.xee);
  const int c = iflag > 10 ? iflag - 10 : iflag;
  if (c > 7) {
    dsi = dsi0 = -9999.999f;
    return;
  }
  const float s = kM2 + kM2x * e;
  const float w2 = w * w;
  if (-q2 > kM2x * e * (s - w2) / s) {
    dsi = dsi0 = -0.0f;
    return;
  }
  const float nu = (w2 - kM2 - q2) / kM2x;
  if (nu >= e) {
    dsi = dsi0 = -0.0f;
    return;
  }
  const bool massless = iorg == 1;
  const std::uint32_t key[6] = {static_cast<std::uint32_t>(iflag), static_cast<std::uint32_t>(iorg),
                                bits(xmlep), bits(e), bits(q2), bits(w)};
  const bool hit = shared.valid && std::memcmp(key, shared.key, sizeof key) == 0;
  if (hit && massless) {
    rsdiag.nanterms += shared.nans;
    dsi = shared.r;
    dsi0 = shared.r0;
    return;
  }
  const std::uint64_t nans0 = rsdiag.nanterms;

  // Kinematics: the same for both helicities, kept from the first call.
  Kin& kn = shared.kin;
  if (!hit) kinematics(e, q2, w, w2, nu, xmlep, !massless, kn);
  const float qs = kn.qs, nus = kn.nus, xlam = kn.xlam, a = kn.a, ng = kn.ng;
  const float u = kn.u, v = kn.v, el = kn.el, nuw = kn.nuw, pl = kn.pl, cth = kn.cth, ql = kn.ql;

  // Lepton current of helicity h (the massless current has none).
  float cl = u, cr = v, cs = 0.0f, qsc = 0.0f, nusc = 0.0f;
  if (massless) {
    cs = std::sqrt(2.0f * u * v);
  } else {
    const float h = static_cast<float>(lambda);
    const float n = std::sqrt((el - h * pl) * e);
    const float n1 = std::sqrt(1.0f - h * cth) * n;
    const float n2 = std::sqrt(1.0f + h * cth) * n;
    const float j1 = ((kM - el - h * pl) / w) * n1;
    const float j2 = ((pl - h * e) / ql) * n2;
    const float j3 = -h * n2;
    const float j4 =
        (((h * pl + e) * (kM - el) + (h * e + 2.0f * e * cth - pl) * pl) / (w * ql)) * n1;
    const float sqmq2 = kn.sqmq2;
    const float nl = kn.nl;
    cl = (j2 + j3) / (kSqrt2 * nl);
    cr = (j3 - j2) / (kSqrt2 * nl);
    cs = std::sqrt(std::fabs(j1 * j1 - j4 * j4)) / nl;
    qsc = (j1 / nl) * sqmq2 / cs;
    nusc = (j4 / nl) * sqmq2 / cs;
  }

  // Form-factor parameters per oscillator level N = 0, 1, 2; of the massive
  // current only S, B and C depend on the helicity.
  RsPar* par = shared.par;
  const float kk = qsc * qs - nusc * nuw;
  const float ll = qsc * nuw - nusc * qs;
  for (int nn = 0; nn < 3; ++nn) {
    const float fn = static_cast<float>(nn);
    float* p = par[nn];
    if (!hit) form_factors(q2, nn, shared.gv[nn], shared.ga[nn]);
    const float gv = shared.gv[nn], ga = shared.ga[nn];
    float ss, bb, cc;
    if (massless) {
      ss = (3.0f * w * kM - kM2 + q2) * gv / (-6.0f * w2) * q2 / (qs * qs);
      bb = kZ * kSqOm2 * ga * (nus / a + 1.0f) / (3.0f * w);
      cc = kZ * ga * (w2 - kM2 + fn * kOmega * nus / a) / (6.0f * w * qs);
    } else {
      ss = kk * (3.0f * w * kM + q2 - kM2) / (6.0f * kM2 * ql * ql) * gv;
      bb = (2.0f * w * nusc * qs / ng + qsc) * kSq2xOm / (6.0f * w * qs) * kZ * ga +
           ll / (3.0f * w * qs * (kMpi2 - q2)) * kSqOm2 * (2.0f * qs * qs * w / ng + nuw) * kZ * ga;
      cc = (kk * (2.0f * w * nuw / ng + kThird) +
            (2.0f * w / 3.0f + 2.0f * w * (fn * kOmega / 3.0f + q2) / ng) * nusc) /
               (2.0f * w * qs) * kZ * ga +
           ll / (kMpi2 - q2) * (q2 / ng + kThird + fn * kOmega / (3.0f * ng)) * kZ * ga;
    }
    if (hit) {
      p[10] = ss;
      p[11] = bb;
      p[12] = cc;
    } else {
      const float rv = kSqrt2 * gv * qs * (w + kM) / (2.0f * w * a);
      const float ra = kSqrt2 * kZ * ga * (fn * kOmega / a + w + kM) / (6.0f * w);
      const float tv = kSqOm2 * gv / (3.0f * w);
      const float ta = kSqOm2 * kZ * ga * qs / (3.0f * w * a);
      fill_par(p, rv, ra, tv, ta, ss, bb, cc, xlam);
    }
  }

  // Amplitudes and Breit-Wigner factors of the entries that the channel sums
  // read (the members of the channel's slot, of its isospin-3/2 waves alone
  // for the pure isospin-3/2 channel, the P33(1232) and the slot's
  // background; the others do not enter); on the second helicity only the
  // longitudinal and scalar amplitudes are new.
  RsAm& am = shared.am;
  RsBw& etabw = shared.etabw;
  RsAsum& asum = shared.asum;
  const bool nc = c >= 4;
  const int slot = c == 1 || c == 4 || c == 5 ? 0 : 1;
  const bool pure32 = c == 1; // reads the isospin-3/2 waves only
  const int use = pure32 ? 2 : slot;
  const rsdetail::SlotEntries& used = slot_entries(use);
  const int k0 = hit ? 4 : 0;
  if (!hit) {
    const float pw = pion_momentum(w);
    etabw[28 + slot] = {background_factor(w2, kWmin2Pion), 0.0f};
    for (int j = 0; j < used.n; ++j) {
      const int i = used.idx[j];
      if (i < 28)
        etabw[i] = breit_wigner(w, rsrestab.xmrr[i], rsrestab.brr[i], rsrestab.ipp[i],
                                pw / pole.p[i], rsrestab.fbwnoo[i]);
    }
  }
  AmpArgs args[3];
  for (int nn = 0; nn < 3; ++nn) amp_args(par[nn], args[nn]);
  for (int j = 0; j < used.n; ++j) {
    const int i = used.idx[j];
    amplitudes_scaled(nc, i, args[rsrestab.nrr[i]], k0, sxee.v[i], am[i]);
  }
  wave_sums_slot_k(am, etabw, rsrestab.ressgn, slot, pure32 ? 2 : 1, k0, 6, asum);
  std::memcpy(shared.key, key, sizeof key);
  shared.valid = true;

  RsTerm asl, asr, ass;
  pion_channel(c >= 1 && c <= 6 ? c : 7, asum, etabw, rsrestab.ressgn, am, hit, shared.tr, asl, asr, ass);

  if (iflag > 10) {
    const float t = cl;
    cl = -cr;
    cr = -t;
  }
  const float phi = kn.phi;
  const float wsc = kn.wsc;
  float x[3];
  for (int k : {0, 2}) {
    x[k] = nan_to_zero(cl * cl * asl[k]) + nan_to_zero(cr * cr * asr[k]) +
           nan_to_zero(cs * cs * wsc * ass[k]);
  }
  float r = nan_to_zero(kNorm * phi * x[0]);
  float r0 = nan_to_zero(kNorm * phi * x[2]);
  if (massless) {
    r *= 0.5f;
    r0 *= 0.5f;
  }
  shared.r = r;
  shared.r0 = r0;
  shared.nans = rsdiag.nanterms - nans0;
  dsi = r;
  dsi0 = r0;
}
