// Directions, random points and Lorentz transformations, single precision.
// Square roots, cosines and sines are evaluated in double precision from
// the single-precision argument and rounded back.  The routines ending in
// _d, and mcvecbst's double form, compute in double throughout.
#include "core/base/kinematics.h"

#include <algorithm>
#include <cmath>

#include "core/base/random.h"
#include "deps/cern/fortran.h"

namespace {

inline float sqrt_r(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
inline float cos_r(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float sin_r(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }

constexpr float kCircle = 6.28318f; // the full circle of the random azimuths
// Rejection loops below accept more than half their tries; this many
// failures in a row means the random numbers are broken.
constexpr long kMaxTries = 10000000;

[[noreturn]] void too_many_tries(const char* who) {
  fort_line(std::string(who) + ": no accepted point after 10000000 tries");
  fort_stop(1);
}

} // namespace

void nechadir(float cost, float phi, const float dirref[3], float dirout[3]) {
  const float sint = std::fabs(cost) == 1.0f ? 0.0f : sqrt_r(1.0f - cost * cost);
  const float d1 = dirref[0], d2 = dirref[1], d3 = dirref[2];
  const float rdir = sqrt_r(d1 * d1 + d2 * d2 + d3 * d3);
  const float c = cos_r(phi), s = sin_r(phi);
  const float x1 = sint * c * rdir;
  const float y1 = sint * s * rdir;
  const float z1 = cost * rdir;
  bool along_z = std::fabs(d1) < 0.01f && std::fabs(d2) < 0.01f;
  float cosa = 0, sina = 0;
  if (!along_z) {
    cosa = d3 / rdir;
    sina = std::fabs(cosa) == 1.0f ? 0.0f : sqrt_r(1.0f - cosa * cosa);
    along_z = sina < 1e-7f;
  }
  if (along_z) {
    // The reference is taken as the z axis, reflected when it points down.
    if (d3 > 0.0f) {
      dirout[0] = x1, dirout[1] = y1, dirout[2] = z1;
    } else {
      dirout[0] = -x1, dirout[1] = -y1, dirout[2] = -z1;
    }
    return;
  }
  const float cosb = d1 / rdir / sina;
  const float sinb = d2 / rdir / sina;
  const float x2 = x1 * cosa + z1 * sina;
  const float y2 = y1;
  const float z2 = z1 * cosa - x1 * sina;
  dirout[0] = x2 * cosb - y2 * sinb;
  dirout[1] = x2 * sinb + y2 * cosb;
  dirout[2] = z2;
}

void ranve(float absp, float vec[3], float cost, float phi) {
  float ct = cost;
  float ph = phi;
  if (std::fabs(ct) > 1.0f) ct = 2.0f * ranf() - 1.0f;
  if (ph < 0.0f || ph > kCircle) ph = kCircle * ranf();
  const float st = sqrt_r(1.0f - ct * ct);
  vec[0] = absp * st * cos_r(ph);
  vec[1] = absp * st * sin_r(ph);
  vec[2] = absp * ct;
}

void cone(const float dir[3], float vout[3], float cost, float phi) {
  const float len = sqrt_r(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  const float sa[3] = {dir[0] / len, dir[1] / len, dir[2] / len};
  float rk[3];
  ranve(1.0f, rk, cost, phi);
  const float r = sqrt_r(sa[0] * sa[0] + sa[1] * sa[1]);
  if (r == 0.0f) {
    vout[0] = rk[0];
    vout[1] = rk[1];
    vout[2] = rk[2] * sa[2];
    return;
  }
  // Columns of the rotation that takes z to SA.
  const float d[3][3] = {{sa[0] * sa[2] / r, -sa[1] / r, sa[0]},
                         {sa[1] * sa[2] / r, sa[0] / r, sa[1]},
                         {-r, 0.0f, sa[2]}};
  for (int i = 0; i < 3; ++i) vout[i] = d[i][0] * rk[0] + d[i][1] * rk[1] + d[i][2] * rk[2];
}

void rndir(float dir[3]) {
  // A try of length exactly 1 is kept; the zero vector (three draws of
  // exactly 0.5) is drawn again instead of being divided by.
  for (long t = 0; t < kMaxTries; ++t) {
    const float x = 2.0f * rlu(0) - 1.0f;
    const float y = 2.0f * rlu(0) - 1.0f;
    const float z = 2.0f * rlu(0) - 1.0f;
    const float s = sqrt_r(x * x + y * y + z * z);
    if (s > 1.0f || s == 0.0f) continue;
    dir[0] = x / s;
    dir[1] = y / s;
    dir[2] = z / s;
    return;
  }
  too_many_tries("rndir");
}

void nesetpos(float rad, float z, float pos[3]) {
  if (!(rad >= 0.0f)) {
    fort_print({"nesetpos: the disc radius must not be negative:", rad});
    fort_stop(1);
  }
  pos[2] = z;
  for (long t = 0; t < kMaxTries; ++t) {
    pos[0] = (1.0f - 2.0f * rlu(0)) * rad;
    pos[1] = (1.0f - 2.0f * rlu(0)) * rad;
    if (!(sqrt_r(pos[0] * pos[0] + pos[1] * pos[1]) > rad)) return;
  }
  too_many_tries("nesetpos");
}

void lloren(float pnew[3], float& enew, const float p[3], float e, const float beta[3]) {
  const float bsq = beta[0] * beta[0] + beta[1] * beta[1] + beta[2] * beta[2];
  const float bdp = beta[0] * p[0] + beta[1] * p[1] + beta[2] * p[2];
  if (bsq <= 0.0f) {
    for (int i = 0; i < 3; ++i) pnew[i] = p[i];
    enew = e;
    return;
  }
  const float gam = sqrt_r(1.0f / (1.0f - bsq));
  const float shift = (gam - 1.0f) * bdp / bsq - e * gam;
  for (int i = 0; i < 3; ++i) pnew[i] = p[i] + beta[i] * shift;
  enew = (e - bdp) * gam;
}

void loren(const float pref[4], const float* pin, float* pout, int n, int isign) {
  const float s = pref[0] * pref[0] + pref[1] * pref[1] + pref[2] * pref[2];
  if (s == 0.0f) {
    for (int k = 0; k < 4 * n; ++k) pout[k] = pin[k];
    return;
  }
  const float w = sqrt_r(pref[3] * pref[3] - s);
  const float z = pref[3] + w;
  const float sg = static_cast<float>(isign);
  for (int j = 0; j < n; ++j) {
    const float* q = pin + 4 * j;
    float* o = pout + 4 * j;
    const float e = (pref[3] * q[3] - sg * (pref[0] * q[0] + pref[1] * q[1] + pref[2] * q[2])) / w;
    const float a = (q[3] + e) / z;
    o[3] = e;
    for (int i = 0; i < 3; ++i) o[i] = q[i] - sg * a * pref[i];
  }
}

void mcvecbst(float p[3], float amass, const float dir[3], float gamma) {
  const float pp = p[0] * dir[0] + p[1] * dir[1] + p[2] * dir[2];
  const float es = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + amass * amass;
  const float ce = (gamma - 1.0f) * pp + sqrt_r((gamma * gamma - 1.0f) * es);
  for (int i = 0; i < 3; ++i) p[i] = p[i] + dir[i] * ce;
}

void mcvecbst(double p[3], double amass, const double dir[3], double gamma) {
  const double pp = p[0] * dir[0] + p[1] * dir[1] + p[2] * dir[2];
  const double es = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + amass * amass;
  const double ce = (gamma - 1.0) * pp + std::sqrt((gamma * gamma - 1.0) * es);
  for (int i = 0; i < 3; ++i) p[i] = p[i] + dir[i] * ce;
}

void along_neutrino_d(const float k[3], double e, double p, double c, double s, double alpha,
                      float out[3]) {
  const double ca = std::cos(alpha), sa = std::sin(alpha);
  const double k0 = k[0], k1 = k[1], k2 = k[2];
  const double kt = std::sqrt(k0 * k0 + k1 * k1);
  if (kt != 0.0) {
    out[0] = static_cast<float>(p * (k0 * c / e + (k0 * k2 * ca / e - k1 * sa) * s / kt));
    out[1] = static_cast<float>(p * (k1 * c / e + (k1 * k2 * ca / e + k0 * sa) * s / kt));
    out[2] = static_cast<float>(p * (k2 * c / e - s * kt * ca / e));
  } else {
    out[0] = static_cast<float>(p * (s * sa));
    out[1] = static_cast<float>(p * (s * ca));
    out[2] = static_cast<float>(p * (c * k2 / e));
  }
}

// In double precision: far forward 1 - cos is below what a float cosine
// resolves.
void along_q_d(const float k[3], double e, double ql, double qt, double u, double beta, float psi,
               double p, float out[3]) {
  const double qh = std::sqrt(ql * ql + qt * qt);
  const double cq = qh > 0.0 ? ql / qh : 1.0, sq = qh > 0.0 ? qt / qh : 0.0;
  const double sp = std::sqrt(u * (2.0 - u));
  const double cb = std::cos(beta), sb = std::sin(beta);
  // The direction in the frame of the neutrino (3) and q's transverse part (1).
  const double p1 = sq * (1.0 - u) + cq * sp * cb;
  const double p2 = sp * sb;
  const double one_minus_z = (qh > 0.0 ? qt * qt / (qh * (qh + ql)) : 0.0) + cq * u + sq * sp * cb;
  const double z = 1.0 - std::min(2.0, std::max(0.0, one_minus_z));
  const double st = std::sqrt(p1 * p1 + p2 * p2);
  const double alpha = static_cast<double>(psi) + 3.14159265358979323846 + std::atan2(p2, p1);
  along_neutrino_d(k, e, p, z, st, alpha, out);
}

// In double precision: 1 - cos of the lepton is Q2 / 2EE' and falls below
// what a float cosine resolves at high energy.
void lepton_pion_d(const float k[3], double e, double q2, double nu, double t, double beta,
                   float psi, double ml, double mp, float plep[3], float ppi[3]) {
  const double e2 = e - nu;
  const double p3 = std::sqrt(std::max(0.0, e2 * e2 - ml * ml));
  // E' - p' = m^2 / (E' + p'): 1 - cos = (Q2 + m^2 - 2E (E' - p')) / (2E p').
  const double ep = e2 + p3 > 0.0 ? ml * ml / (e2 + p3) : 0.0;
  double omw = p3 > 0.0 ? (q2 + ml * ml - 2.0 * e * ep) / (2.0 * e * p3) : 1.0;
  omw = std::min(2.0, std::max(0.0, omw));
  const double sl = std::sqrt(omw * (2.0 - omw));
  along_neutrino_d(k, e, p3, 1.0 - omw, sl, psi, plep);
  // q along K: E - p' cos = nu + (E' - p') + p' (1 - cos); across: p' sin.
  const double ql = nu + ep + p3 * omw, qt = p3 * sl;
  const double pp = std::sqrt(std::max(0.0, nu * nu - mp * mp));
  const double qq = std::sqrt(nu * nu + q2);
  const double d = (q2 + mp * mp) / (qq + pp);
  const double u = pp > 0.0 ? std::min(2.0, std::max(0.0, (t - d * d) / (2.0 * qq * pp))) : 0.0;
  along_q_d(k, e, ql, qt, u, beta, psi, pp, ppi);
}

double fermi_top_energy(double e, double m, double pfmax) {
  return e * (std::sqrt(pfmax * pfmax + m * m) + pfmax) / m;
}
