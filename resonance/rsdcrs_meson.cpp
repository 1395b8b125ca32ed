// Differential cross sections dsigma/dq^2 dW of the eta (rsdcrse), kaon
// (rsdcrsk) and photon (rsdcrsg) channels: massless lepton factors, no
// background in the result.
#include "resonance/resonance.h"

#include <cmath>

#include "resonance/rsdcrs_common.h"

namespace {

using namespace rsdetail;

// Picks the kinematic constants in decay_momentum and the amplitude routine, fraction table and
// width table used in meson_xsec.
enum Family { kEta, kKaon, kPhoton };

// Decay momentum of the family's final baryon and meson at mass X.
inline float decay_momentum(Family f, float x) {
  // rad is the squared decay momentum; for the photon the meson is massless, so it reduces to (x^2
  // - kM2)^2 / (4 x^2).
  const float x2 = x * x;
  float rad;
  if (f == kPhoton) {
    const float t = x2 - kM2;
    rad = t * t / (4.0f * x2);
  } else {
    const float mb2 = f == kEta ? 0.8836f : 1.2454561f;
    const float mm2 = f == kEta ? 0.3025f : 0.24502501f;
    const float pp = f == kEta ? 1.069156f : 1.2206715f;
    const float t = x2 - mb2 - mm2;
    rad = (t * t - pp) / (4.0f * x2);
  }
  // Below threshold, or when rounding makes rad non-positive, it is clamped to 1e-4, so the
  // momentum is 0.01 rather than 0. This keeps the ratio pw / poles.p finite in breit_wigner.
  if (rad <= 0.0f) rad = 1.0e-4f;
  return std::sqrt(rad);
}

// Decay momentum at each resonance mass rsrestab.xmrr for all three families. It is built once, on
// the first call of meson_xsec, so rsrestab must already be filled by then.
struct Poles {
  float p[3][kRsEntries];
  Poles() {
    for (int f = 0; f < 3; ++f)
      for (int i = 0; i < kRsEntries; ++i)
        p[f][i] = decay_momentum(static_cast<Family>(f), rsrestab.xmrr[i]);
  }
};

void meson_xsec(Family fam, int code, float e, float q2, float w, float& dsig, float& dsig0) {
  // This function-local static is initialised on the first call only, and later calls reuse its
  // values.
  static const Poles poles;
  const int flag = code > 10 ? code - 10 : code;
  if (flag > 3) {
    dsig = dsig0 = -9999.999f;
    return;
  }
  const float s = kM2x * e + kM2;
  const float w2 = w * w;
  // When -q2 exceeds the largest momentum transfer allowed at this E and W, the point is outside
  // the physical region, and both results are -0.0.
  if (-q2 > kM2x * e * (s - w2) / s) {
    dsig = dsig0 = -0.0f;
    return;
  }
  // nu is the energy transfer fixed by W and q2. With nu >= e no energy would be left for the
  // outgoing lepton.
  const float nu = (w2 - kM2 - q2) / kM2x;
  if (nu >= e) {
    dsig = dsig0 = -0.0f;
    return;
  }
  const float ep = e - nu;
  const float qv = std::sqrt(nu * nu - q2);
  const float qs = kM * qv / w;
  const float nus = std::fabs(w2 - kM2 + q2) / (2.0f * w);
  const float xlam = kSq2Om * qs;
  const float a = ((w + kM) * (w + kM) - q2) / (2.0f * w);
  const float u = (e + ep + qv) / (2.0f * e);
  // Rounding can make e + ep slightly smaller than qv, so v is clamped at 0.
  float v = (e + ep - qv) / (2.0f * e);
  if (v < 0.0f) v = 0.0f;
  const float kf = (w2 - kM2) / kM2x;
  const float ff = kPi * w / (w2 - kM2);

  // Three parameter sets, one for each nn. Entry i uses set rsrestab.nrr[i]. fn = nn enters only
  // ra and cc.
  RsPar par[3];
  for (int nn = 0; nn < 3; ++nn) {
    float gv, ga;
    form_factors(q2, nn, gv, ga);
    const float fn = static_cast<float>(nn);
    const float rv = kSqrt2 * gv * qs * (w + kM) / (2.0f * w * a);
    const float ra = kSqrt2 * kZ * ga * (w + kM + kOmega * fn / a) / (6.0f * w);
    const float tv = kSqOm2 * gv / (3.0f * w);
    const float ta = kSqOm2 * kZ * ga * qs / (3.0f * w * a);
    const float ss = gv * (3.0f * w * kM - kM2 + q2) / (-6.0f * w2) * (q2 / (qs * qs));
    const float bb = kZ * kSqOm2 * ga * (nus / a + 1.0f) / (3.0f * w);
    const float cc = kZ * ga * (w2 - kM2 + kOmega * fn * nus / a) / (6.0f * w * qs);
    fill_par(par[nn], rv, ra, tv, ta, ss, bb, cc, xlam);
  }

  const float* xfrac = fam == kEta ? rsrestab.xeee : fam == kKaon ? rsrestab.xeek : rsrestab.xeeg;
  const float* fbw = fam == kEta    ? rsrestab.fbwnooe
                     : fam == kKaon ? rsrestab.fbwnook
                                    : rsrestab.fbwnoog;
  const int nent = fam == kPhoton ? 28 : kRsEntries;
  const float pw = decay_momentum(fam, w);
  RsAm am;
  RsBw bw;
  for (int i = 0; i < nent; ++i) {
    RsRetf retf;
    if (fam == kEta)
      rsclfme(flag, i, par[rsrestab.nrr[i]], retf);
    else if (fam == kKaon)
      rsclfmk(flag, i, par[rsrestab.nrr[i]], retf);
    else
      rsclfmg(flag, i, par[rsrestab.nrr[i]], retf);
    // Scaling by the square root of the table fraction makes every squared amplitude carry that
    // fraction once.
    const float sx = std::sqrt(xfrac[i]);
    for (int k = 0; k < 6; ++k) am[i][k] = retf[k] * sx;
    // The width is scaled by the ratio of the decay momentum at W to the decay momentum at the
    // resonance mass.
    bw[i] = breit_wigner(w, rsrestab.xmrr[i], rsrestab.brr[i], rsrestab.ipp[i],
                         pw / poles.p[fam][i], fbw[i]);
  }
  RsAsum asum;
  RsTerm asl, asr, ass;
  if (fam == kPhoton) {
    for (int i = 28; i < kRsEntries; ++i)
      for (int k = 0; k < 6; ++k) am[i][k] = 0.0f;
    RsBwg gambw;
    for (int i = 0; i < 28; ++i) gambw[i] = bw[i];
    rsasumg(am, gambw, rsrestab.ressgn, asum);
    // Flags 2 and 3 pick their own interference routine; every other flag passed through the
    // sentinel test uses the default one.
    if (flag == 2)
      rsifl4g(asum, gambw, rsrestab.ressgn, am, asl, asr, ass);
    else if (flag == 3)
      rsifl6g(asum, gambw, rsrestab.ressgn, am, asl, asr, ass);
    else
      rsifl2g(asum, gambw, rsrestab.ressgn, am, asl, asr, ass);
  } else {
    // For eta and kaon, entries from 28 up carry the constant cb, with a zero second component, in
    // place of a Breit-Wigner.
    const float cb = background_factor(w2, fam == kEta ? 2.2201f : 2.595321f);
    for (int i = 28; i < kRsEntries; ++i) bw[i] = {cb, 0.0f};
    rsasum(am, bw, rsrestab.ressgn, asum);
    if (flag == 2)
      rsifl2e(asum, bw, rsrestab.ressgn, am, asl, asr, ass);
    else if (flag == 3)
      rsifl3e(asum, bw, rsrestab.ressgn, am, asl, asr, ass);
    else
      rsifl1e(asum, bw, rsrestab.ressgn, am, asl, asr, ass);
  }
  // wsc rescales the scalar-term interference by qs^2 / (-q2), which is positive because q2 < 0.
  const float wsc = -(qs * qs) / q2;
  const float p = (w / (-kM)) * kf * (q2 / (qv * qv)) * ff;
  float sig[3];
  // j starts at 1 because only components 1 and 2 are returned, as dsig and dsig0.
  for (int j = 1; j < 3; ++j) {
    const float l = asl[j], r = asr[j], sc = wsc * ass[j];
    // Codes up to 9 weight the left term by u^2; codes 11..13 exchange u and v.
    if (code <= 9)
      sig[j] = p * (u * u * l + v * v * r + 2.0f * u * v * sc);
    else
      sig[j] = p * (v * v * l + u * u * r + 2.0f * u * v * sc);
    sig[j] *= kNorm;
  }
  dsig = sig[1];
  dsig0 = sig[2];
}

} // namespace

void rsdcrse(const int& imode, const float& e, const float& q2, const float& w, float& dsig,
             float& dsig0) {
  meson_xsec(kEta, imode, e, q2, w, dsig, dsig0);
}

void rsdcrsk(const int& imode, const float& e, const float& q2, const float& w, float& dsig,
             float& dsig0) {
  meson_xsec(kKaon, imode, e, q2, w, dsig, dsig0);
}

void rsdcrsg(const int& imode, const float& e, const float& q2, const float& w, float& dsig,
             float& dsig0) {
  meson_xsec(kPhoton, imode, e, q2, w, dsig, dsig0);
}
