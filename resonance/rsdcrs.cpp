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

// Lepton kinematics in the precision R: lepton energy and momentum, the
// cosine of its angle, the lab momentum transfer |q|, and for the massive
// current sqrt(-q^2) and the current's normalisation.
template <class R>
struct LeptonKin {
  R el, pl, cth, ql, sqmq2, nl;
};

// Hadronic and lepton kinematics at (q^2, W), the massive current's
// normalisation and the phase-space factors.  Above kRsLeptonDouble GeV
// the massive current's lepton part is kept in double precision (LD, DBL).
struct Kin {
  float qv, qs, nus, xlam, a, ng, u, v;
  float nuw, ql;
  float phi, wsc;
  bool dbl;
  LeptonKin<float> lf;
  LeptonKin<double> ld;
};

// Lepton part of the kinematics in the precision R; the hadronic-frame
// energy transfer NUW and |q| as floats.  The cosine is held just inside
// +-1 where it rounds beyond.
template <class R>
void lepton_kinematics(float e, float q2, float w, float w2, float m, bool massive, LeptonKin<R>& k,
                       float& nuw, float& qlf) {
  const R re = e, rq2 = q2, rw = w, rw2 = w2, rm = m;
  const R el = re + R(kM) - (rw2 + R(kM2) - rq2) / R(kM2x);
  const R ei = (R(kM2x) * re + rq2 - rm * rm) / (R(2) * rw);
  const R ef = (R(kM2x) * el - rq2 - rm * rm) / (R(2) * rw);
  k.el = el;
  nuw = static_cast<float>(ei - ef);
  const R pl2 = el * el - rm * rm;
  const R pl = pl2 < R(0) ? R(1.0e-6f) : std::sqrt(pl2);
  k.pl = pl;
  R cth = (rq2 - rm * rm + R(2) * re * el) / (R(2) * re * pl);
  // Float: 0.999999, a few floats inside; double: the next double inside.
  const R in = sizeof(R) == sizeof(float) ? R(0.999999f) : std::nextafter(R(1), R(0));
  if (cth > R(1)) cth = in;
  if (cth < R(-1)) cth = -in;
  k.cth = cth;
  const R nul = re - el;
  const R ql = std::sqrt(nul * nul - rq2);
  k.ql = ql;
  qlf = static_cast<float>(ql);
  if (massive) {
    k.sqmq2 = std::sqrt(-rq2);
    k.nl = R(kSqrt2) * re * k.sqmq2 / ql;
  }
}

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

  // Lepton kinematics: near the forward end of the q^2 range 1 - cos and
  // the lepton current's components cancel below what a float resolves at
  // high energy, so there they are taken in double precision.
  k.dbl = massive && e > kRsLeptonDouble;
  if (k.dbl)
    lepton_kinematics(e, q2, w, w2, m, massive, k.ld, k.nuw, k.ql);
  else
    lepton_kinematics(e, q2, w, w2, m, massive, k.lf, k.nuw, k.ql);

  k.phi = -(w / kM) * ((w2 - kM2) / kM2x) * (q2 / (qv * qv)) * (kPi * w / (w2 - kM2));
  k.wsc = -(qs * qs) / q2;
}

// Massive lepton current of helicity H at the lepton kinematics K in the
// precision R: the transverse factors CL, CR, the scalar factor CS and the
// scalar current's components QSC, NUSC (as floats).
template <class R>
void lepton_current(const LeptonKin<R>& k, float e, float w, float hf, float& cl, float& cr,
                    float& cs, float& qsc, float& nusc) {
  const R h = hf, re = e, rw = w;
  const R el = k.el, pl = k.pl, cth = k.cth, ql = k.ql, nl = k.nl;
  const R n = std::sqrt((el - h * pl) * re);
  const R n1 = std::sqrt(R(1) - h * cth) * n;
  const R n2 = std::sqrt(R(1) + h * cth) * n;
  const R j1 = ((R(kM) - el - h * pl) / rw) * n1;
  const R j2 = ((pl - h * re) / ql) * n2;
  const R j3 = -h * n2;
  const R j4 =
      (((h * pl + re) * (R(kM) - el) + (h * re + R(2) * re * cth - pl) * pl) / (rw * ql)) * n1;
  const R c = std::sqrt(std::fabs(j1 * j1 - j4 * j4)) / nl;
  cl = static_cast<float>((j2 + j3) / (R(kSqrt2) * nl));
  cr = static_cast<float>((j3 - j2) / (R(kSqrt2) * nl));
  cs = static_cast<float>(c);
  qsc = static_cast<float>((j1 / nl) * k.sqmq2 / c);
  nusc = static_cast<float>((j4 / nl) * k.sqmq2 / c);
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
  const float u = kn.u, v = kn.v, nuw = kn.nuw, ql = kn.ql;

  // Lepton current of helicity h (the massless current has none).
  float cl = u, cr = v, cs = 0.0f, qsc = 0.0f, nusc = 0.0f;
  if (massless) {
    cs = std::sqrt(2.0f * u * v);
  } else {
    const float h = static_cast<float>(lambda);
    if (kn.dbl)
      lepton_current(kn.ld, e, w, h, cl, cr, cs, qsc, nusc);
    else
      lepton_current(kn.lf, e, w, h, cl, cr, cs, qsc, nusc);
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
