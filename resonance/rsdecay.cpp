// Decay kinematics of the resonance events: rotations, the two-body final
// states, the real spherical harmonics and the P33(1232) decay angles.
#include <cmath>

#include "core/base/kinematics.h"
#include "core/base/random.h"
#include "deps/cern/fortran.h"
#include "resonance/resonance.h"

namespace {

// Nucleon mass, its square and its double.
constexpr float kM = 0.94f, kM2 = 0.8836f, k2M = 1.88f;

// Masses and stored mass powers of one two-body family.
struct TwoBody {
  float mb, mbar; // meson and baryon masses
  // x2mb2mbar2 is 2 mb2 mbar2; for example, kPion gives 2 * 0.0196 * 0.8836 = 0.03463712.
  float mb2, mb4, mbar2, mbar4, x2mb2mbar2;
};
constexpr TwoBody kPion{0.14f, 0.94f, 0.0196f, 0.00038416f, 0.8836f, 0.78074896f, 0.03463712f};
constexpr TwoBody kEta{0.55f, 0.94f, 0.3025f, 0.09150626f, 0.8836f, 0.78074896f, 0.534578f};
constexpr TwoBody kKaon{0.495f,     1.116f,     0.24502501f, 0.060037255f,
                        1.2454561f, 1.5511609f, 0.61033577f};
constexpr TwoBody kGamma{0.0f, 0.94f, 0.0f, 0.0f, 0.8836f, 0.78074896f, 0.0f};

// Lepton, meson and baryon of the point (E, q^2, W) with lepton mass XML,
// computed in the precision R.
template <class R>
void two_body_in(const TwoBody& t, float e, float q2, float w, float xml, float th, float ph,
                 float (&plep)[3], float (&pmes)[3], float (&pbar)[3]) {
  // Every step runs in R. The float inputs are converted once here and the results cast back at
  // the end.
  const R m = kM, m2 = kM2, m2x = k2M;
  const R re = e, rq2 = q2, rw = w, rml = xml;
  const R w2 = rw * rw, xml2 = rml * rml;
  // Hadronic system and lepton in the nucleon rest frame.
  const R er = (w2 + m2 - rq2) / m2x;
  const R pr = std::sqrt(std::fmax(er * er - w2, R(0)));
  const R el = (R(2) * re * m + m2 + rq2 - w2) / m2x;
  const R pl = std::sqrt(std::fmax(el * el - xml2, R(0)));
  R cl = (R(2) * re * el + rq2 - xml2) / (R(2) * re * pl);
  R sl;
  if (R(1) - cl * cl > R(0)) {
    sl = std::sqrt(R(1) - cl * cl);
  } else {
    // Along the axis: keep the side (a backward lepton stays backward).
    sl = R(0);
    cl = cl < R(0) ? R(-1) : R(1);
  }
  // cr is the cosine of the hadronic momentum to the beam. Its sine is taken negative, so the
  // hadronic system lies on the opposite x side from the lepton.
  R cr = (xml2 + m2 - w2 + R(2) * re * er - R(2) * m * el) / (R(2) * re * pr);
  R sr;
  if (R(1) - cr * cr > R(0)) {
    sr = -std::sqrt(R(1) - cr * cr);
  } else {
    sr = R(0);
    cr = R(1);
  }
  const R lep[3] = {pl * sl, R(0), pl * cl};

  // Into the hadronic rest frame: momentum-transfer direction there.
  const R n[3] = {sr, R(0), cr};
  // nm is the reverse of the hadronic direction. Boosting with it and gam takes the beam and
  // lepton vectors into the hadronic rest frame.
  const R nm[3] = {-sr, R(0), -cr};
  // beta = pr / E, with E = sqrt(pr^2 + W^2) the hadronic energy.
  const R beta = pr / std::sqrt(pr * pr + w2);
  const R gam = R(1) / std::sqrt(R(1) - beta * beta);
  // The incoming neutrino runs along z with energy e and is massless (mass 0 in the boost).
  R nu[3] = {R(0), R(0), re};
  R lp[3] = {lep[0], lep[1], lep[2]};
  mcvecbst(nu, R(0), nm, gam);
  mcvecbst(lp, rml, nm, gam);
  const R qs[3] = {nu[0] - lp[0], nu[1] - lp[1], nu[2] - lp[2]};
  const R qa = std::sqrt(qs[0] * qs[0] + qs[1] * qs[1] + qs[2] * qs[2]);
  // c and s are the cosine and sine of the momentum transfer in the x-z plane of the hadronic rest
  // frame. Its y component is not used.
  const R c = qs[2] / qa, s = qs[0] / qa;

  // Decay momentum; the radicand is held at 0 at threshold.
  const R rad = (w2 * w2 + R(t.mb4) + R(t.mbar4) - R(2) * w2 * R(t.mb2) -
                 R(2) * w2 * R(t.mbar2) - R(t.x2mb2mbar2)) /
                (R(4) * w2);
  const R p = std::sqrt(std::fmax(rad, R(0)));
  const R rth = th, rph = ph;
  const R st = std::sin(rth), ct = std::cos(rth), sp = std::sin(rph), cp = std::cos(rph);
  const R x = p * st * cp, y = p * st * sp, z = p * ct;
  // Rotates the decay momentum, drawn about the z axis with angles th and ph, so that its axis
  // lies along the momentum transfer.
  R mes[3] = {c * x + s * z, y, c * z - s * x};
  // Meson and baryon are back to back in the hadronic rest frame before both are boosted back
  // along n.
  R bar[3] = {-mes[0], -mes[1], -mes[2]};
  mcvecbst(mes, R(t.mb), n, gam);
  mcvecbst(bar, R(t.mbar), n, gam);
  for (int i = 0; i < 3; ++i) {
    plep[i] = static_cast<float>(lep[i]);
    pmes[i] = static_cast<float>(mes[i]);
    pbar[i] = static_cast<float>(bar[i]);
  }
}

// Above kRsLeptonDouble GeV the lepton's 1 - cos is below what a float
// cosine resolves (Q^2 from the lepton on a grid of 2 E^2 6e-8 GeV^2) and
// the boost into the hadronic rest frame cancels to rounding: the final
// state is computed in double precision there, in single precision below.
void two_body(const TwoBody& t, float e, float q2, float w, float xml, float th, float ph,
              float (&plep)[3], float (&pmes)[3], float (&pbar)[3]) {
  // Above kRsLeptonDouble the double instantiation is used; at or below it, float.
  if (e > kRsLeptonDouble)
    two_body_in<double>(t, e, q2, w, xml, th, ph, plep, pmes, pbar);
  else
    two_body_in<float>(t, e, q2, w, xml, th, ph, plep, pmes, pbar);
}

} // namespace

// Rotates v in place, first about y by theta, then about z by phi. x1, y1 and z1 are taken before
// v is overwritten.
void rs3drt(float (&v)[3], const float& sinth, const float& costh, const float& sinphi,
            const float& cosphi) {
  const float x1 = costh * v[0] + sinth * v[2];
  const float z1 = costh * v[2] - sinth * v[0];
  const float y1 = v[1];
  v[0] = cosphi * x1 - sinphi * y1;
  v[1] = sinphi * x1 + cosphi * y1;
  v[2] = z1;
}

// Same rotation as rs3drt, written into vout. All three inputs are read into t1..t3 before any
// output is written.
void rsrotvec(const float (&vin)[3], float (&vout)[3], const float& costh, const float& sinth,
              const float& cosph, const float& sinph) {
  const float t1 = costh * vin[0] + sinth * vin[2];
  const float t2 = vin[1];
  const float t3 = costh * vin[2] - sinth * vin[0];
  vout[0] = cosph * t1 - sinph * t2;
  vout[1] = sinph * t1 + cosph * t2;
  vout[2] = t3;
}

// Constant, independent of both angles.
float rsy00(const float&, const float&) { return 0.2820949f; }

float rsy20(const float& th, const float&) {
  const float c = std::cos(th), s = std::sin(th);
  // c^2 + c^2 - s^2 equals 3 cos^2 - 1; at th = 0 the result is 2 * 0.3153917 = 0.6307834.
  return (c * c + c * c - s * s) * 0.3153917f;
}

float rsy21(const float& th, const float& ph) {
  const float c = std::cos(th), s = std::sin(th);
  // Zero along the axis (th = 0) and in the equatorial plane (th = pi/2).
  return -(((c * 0.7725487f) * s) * std::cos(ph));
}

float rsy22(const float& th, const float& ph) {
  const float s = std::sin(th);
  // Depends on 2 ph, so it repeats after a half turn in ph.
  const float ph2 = ph + ph;
  return (s * (0.38627434f * s)) * std::cos(ph2);
}

void rslzbt(const float& e, const float& q2, const float& w, const float& xml, const float& th,
            const float& ph, float (&plep)[3], float (&pmes)[3], float (&pbar)[3]) {
  two_body(kPion, e, q2, w, xml, th, ph, plep, pmes, pbar);
}
void rslzbte(const float& e, const float& q2, const float& w, const float& xml, const float& th,
             const float& ph, float (&plep)[3], float (&pmes)[3], float (&pbar)[3]) {
  two_body(kEta, e, q2, w, xml, th, ph, plep, pmes, pbar);
}
void rslzbtk(const float& e, const float& q2, const float& w, const float& xml, const float& th,
             const float& ph, float (&plep)[3], float (&pmes)[3], float (&pbar)[3]) {
  two_body(kKaon, e, q2, w, xml, th, ph, plep, pmes, pbar);
}
void rslzbtg(const float& e, const float& q2, const float& w, const float& xml, const float& th,
             const float& ph, float (&plep)[3], float (&pmes)[3], float (&pbar)[3]) {
  two_body(kGamma, e, q2, w, xml, th, ph, plep, pmes, pbar);
}

void rsp33rho(const int& imode, const float& e, const float& q2, const float& w, float& rho33,
              float& rho31, float& rho3m1) {
  // Form-factor parameters of the P33(1232) (oscillator level 0) in the
  // massless-current form.
  constexpr float kMv2 = 0.70559996f, kMa2 = 1.4641001f, kZ = 0.74f;
  constexpr float kSqOm2 = 0.72456884f, kSq2Om = 1.3801311f, kSq2 = 1.4142135f;
  // Here code 10 keeps iflag 10, since only codes above 10 are mapped down.
  const int iflag = imode > 10 ? imode - 10 : imode;
  const float nu = (w * w - kM2 - q2) / k2M;
  const float qv = std::sqrt(nu * nu - q2);
  const float qst = qv * kM / w;
  const float nust = std::fabs(w * w - kM2 + q2) / (2.0f * w);
  const float lam = kSq2Om * qst;
  const float a = ((w + kM) * (w + kM) - q2) / (2.0f * w);
  // Computed in double. For q2 <= 0 the radicand is at least 1, so f >= 1.
  const float f = static_cast<float>(std::pow(1.0 - double(q2) / (4.0 * double(kM2)), 0.5));
  // Dipole denominators. Because q2 <= 0, dv and da are at least 1.
  const float dv = 1.0f - q2 / kMv2, da = 1.0f - q2 / kMa2;
  const float gv = f / (dv * dv), ga = f / (da * da);
  RsPar par;
  const float rv = kSq2 * gv * qst * (w + kM) / (2.0f * w * a);
  const float ra = kSq2 * kZ * ga * (w + kM) / (6.0f * w);
  const float tv = kSqOm2 * gv / (3.0f * w);
  const float ta = kSqOm2 * kZ * ga * qst / (3.0f * w * a);
  // par holds vector and axial pairs (rv, ra) and (tv, ta), each followed by the two combinations
  // of the pair. Then come the scalar terms, and lam last.
  par[0] = rv;
  par[1] = ra;
  par[2] = rv;
  par[3] = -(rv + ra);
  par[4] = -(rv - ra);
  par[5] = tv;
  par[6] = ta;
  par[7] = tv;
  par[8] = -(tv + ta);
  par[9] = -(tv - ta);
  par[10] = (3.0f * w * kM - kM2 + q2) * gv / (-6.0f * w * w) * q2 / (qst * qst);
  par[11] = kZ * kSqOm2 * ga * (nust / a + 1.0f) / (3.0f * w);
  par[12] = kZ * ga * (w * w - kM2) / (6.0f * w * qst);
  par[13] = lam;
  RsRetf am;
  const int iblock = 0;
  rsclfm(iflag, iblock, par, am);

  const float ep = e - nu;
  float u = (e + ep + qv) / (2.0f * e);
  float v = (e + ep - qv) / (2.0f * e);
  if (v < 0.0f) v = 0.0f;
  const float kk = e * w * std::sqrt(-q2 / qst);
  const float ll = e * kM * std::sqrt(2.0f * u * v);
  // For imode above 10, u and v are exchanged with a sign change before the helicity products are
  // formed.
  if (imode > 10) {
    const float uu = u;
    u = -v;
    v = -uu;
  }
  const float km3 = kk * v * am[0], km1 = kk * v * am[1];
  const float kp3 = kk * u * am[2], kp1 = kk * u * am[3];
  const float l0p = ll * am[4], l0m = ll * am[5];
  // Products of helicity amplitudes. rho33 etc. are these elements normalised by the trace tt.
  const float r33 = km3 * km3, rm3m3 = kp3 * kp3;
  const float r11 = l0p * l0p + km1 * km1, rm1m1 = l0m * l0m + kp1 * kp1;
  const float r31 = km3 * l0p, rm1m3 = -(l0m * kp3);
  const float r3m1 = -(km3 * kp1), r1m3 = -(km1 * kp3);
  const float tt = r11 + rm1m1 + r33 + rm3m3;
  rho33 = (r33 + rm3m3) / tt;
  rho31 = (r31 - rm1m3) / tt;
  rho3m1 = (r3m1 + r1m3) / tt;
  // A vanishing trace leaves no preferred axis: decay isotropically.
  if (!(tt > 0.0f) || !std::isfinite(rho33) || !std::isfinite(rho31) || !std::isfinite(rho3m1)) {
    rho33 = 0.5f;
    rho31 = 0.0f;
    rho3m1 = 0.0f;
  }
}

void rsdecang(const int& res33, const float& rho33, const float& rho31, const float& rho3m1,
              float& th, float& ph) {
  constexpr float kQ = 0.2821663f, k4Q = 1.1286652f;
  // maxdst bounds f from above, using 2|rho33|+1 for the Y20 term and |rho31|+|rho3m1| for the Y21
  // and Y22 terms.
  const float maxdst =
      (2.0f * std::fabs(rho33) + 1.0f) * kQ + kQ + k4Q * (std::fabs(rho31) + std::fabs(rho3m1));
  // The acceptance averages Y00/maxdst (above 1/10); this many attempts
  // without one means broken inputs.
  constexpr long kMaxAttempts = 10000000;
  // Rejection sampling: cos th is uniform in [-1, 1] and ph uniform over [0, 6.28).
  for (long t = 0; t < kMaxAttempts; ++t) {
    th = std::acos(1.0f - 2.0f * rlu());
    ph = 2.0f * (3.14f * rlu());
    const float y = rlu() * maxdst;
    // With res33 zero the first draw is accepted, an isotropic decay. All three random numbers are
    // still drawn per attempt.
    if (res33 == 0) return;
    const float f = rsy00(th, ph) - 0.8944272f * (rho33 - 0.5f) * rsy20(th, ph) +
                    1.264911f * rho31 * rsy21(th, ph) - 1.264911f * rho3m1 * rsy22(th, ph);
    if (f >= y) return;
  }
  // Reached only when every attempt was rejected; the run then stops with status 1.
  fort_print({"RSDT33: no decay angles after", kMaxAttempts, "attempts; RHO33=", rho33,
              "RHO31=", rho31, "RHO3-1=", rho3m1});
  fort_stop(1);
}
