// Four-vector helpers of the Lund layer (px, py, pz, E in GeV) and access
// to lujets lines by 1-based number.
#pragma once

#include <cmath>

#include "deps/lund/lund.h"

struct LuV4 {
  double x, y, z, e;
};

inline LuV4 operator+(const LuV4& a, const LuV4& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.e + b.e};
}
inline LuV4 operator-(const LuV4& a, const LuV4& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.e - b.e};
}
inline LuV4 operator*(double s, const LuV4& a) { return {s * a.x, s * a.y, s * a.z, s * a.e}; }

// Minkowski product E1 E2 - p1.p2.
inline double ludot(const LuV4& a, const LuV4& b) {
  return a.e * b.e - a.x * b.x - a.y * b.y - a.z * b.z;
}

// Four-momentum of lujets line I.
inline LuV4 lu_p4(int i) {
  const double* p = lujets.p[i - 1];
  return {p[0], p[1], p[2], p[3]};
}

// Stores four-momentum P and mass M on line I.
inline void lu_setp(int i, const LuV4& p, double m) {
  double* q = lujets.p[i - 1];
  q[0] = p.x;
  q[1] = p.y;
  q[2] = p.z;
  q[3] = p.e;
  q[4] = m;
}

// Appends a line (status KS, code KF, mother KM) with momentum P and mass
// M; returns its number, or 0 when the record is full.
inline int lu_append(int ks, int kf, int km, const LuV4& p, double m) {
  if (lujets.n >= kLuMaxLines) return 0;
  const int i = ++lujets.n;
  int* k = lujets.k[i - 1];
  k[0] = ks;
  k[1] = kf;
  k[2] = km;
  k[3] = 0;
  k[4] = 0;
  lu_setp(i, p, m);
  double* v = lujets.v[i - 1];
  v[0] = v[1] = v[2] = v[3] = v[4] = 0.0;
  return i;
}

// Boost of P by velocity (BX, BY, BZ) (c = 1).
inline LuV4 lu_boost(const LuV4& p, double bx, double by, double bz) {
  const double b2 = bx * bx + by * by + bz * bz;
  if (b2 <= 0.0) return p;
  const double g = 1.0 / std::sqrt(1.0 - b2);
  const double bp = bx * p.x + by * p.y + bz * p.z;
  const double g2 = (g - 1.0) / b2;
  const double f = g2 * bp + g * p.e;
  return {p.x + f * bx, p.y + f * by, p.z + f * bz, g * (p.e + bp)};
}

// Boost of P from the rest frame of R (mass MR > 0) to the frame of R.
inline LuV4 lu_boost_from_rest(const LuV4& p, const LuV4& r, double mr) {
  const double pr = p.x * r.x + p.y * r.y + p.z * r.z;
  const double e = (p.e * r.e + pr) / mr;
  const double f = (p.e + e) / (r.e + mr);
  return {p.x + f * r.x, p.y + f * r.y, p.z + f * r.z, e};
}

// Boost of P into the rest frame of R (mass MR > 0).
inline LuV4 lu_boost_to_rest(const LuV4& p, const LuV4& r, double mr) {
  const double pr = p.x * r.x + p.y * r.y + p.z * r.z;
  const double e = (p.e * r.e - pr) / mr;
  const double f = (p.e + e) / (r.e + mr);
  return {p.x - f * r.x, p.y - f * r.y, p.z - f * r.z, e};
}
