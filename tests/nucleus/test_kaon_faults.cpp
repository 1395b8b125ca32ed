// Kaon step and kaon transport, exact checks with scripted draws: the
// channel the free paths choose against cross sections built here from the
// isospin combinations of the given amplitude rows, the scattering angle
// drawn from the isospin-1 amplitudes whatever the channel, and the
// strangeness a K-short or K-long is given before tracking.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "core/base/random.h"
#include "nucleus/records.h"
#include "nucleus/tracker.h"
#include "nucleus/transport.h"
#include "tests/support/kaon_rows.h"
#include "tests/support/support.h"

namespace {

using cd = std::complex<double>;

// First rows of the amplitude tables: K N at 1.466375 GeV and anti-K N at
// 1.55 GeV, isospin 0 and 1.
struct Amplitudes {
  cd t[8];
  explicit Amplitudes(const double (*row)[2]) {
    for (int k = 0; k < 8; ++k) t[k] = cd(row[k][0], row[k][1]);
  }
};
const Amplitudes kKN0(kKN0First), kKN1(kKN1First), kKbarN0(kKbarN0First), kKbarN1(kKbarN1First);

double legendre(int l, double x) {
  double p0 = 1, p1 = x;
  if (l == 0) return 1;
  for (int k = 2; k <= l; ++k) {
    const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
    p0 = p1, p1 = p2;
  }
  return p1;
}

// Sum over L of (2L + 1) |T_L|^2: the channel's cross section up to the
// common factor 9.42477 / p^2.
double strength(const cd t[8]) {
  double s = 0;
  for (int k = 0; k < 8; ++k) s += (2 * k + 1) * std::norm(t[k]);
  return s;
}

// Scattering cosine for the number U from |sum (2L + 1) T_L P_L(x)|^2 on
// the 20 bins of width 0.1, linear inside the bin.
double cosine(const cd t[8], double u) {
  double w[21] = {0};
  for (int i = 1; i <= 20; ++i) {
    const double x = 2.0 * i / 20 - 1;
    cd f = 0;
    for (int k = 0; k < 8; ++k) f += double(2 * k + 1) * t[k] * legendre(k, x);
    w[i] = w[i - 1] + std::norm(f);
  }
  const double r = u * 0.999 * w[20];
  int i = 1;
  while (!(r < w[i])) ++i;
  return (i + (r - w[i]) / (w[i] - w[i - 1])) * 0.1 - 1;
}

// One kaon step of a 200 MeV/c K+ or K- along z on a nucleon at rest
// (energy 931 MeV): sqrt(s) = 1.45 GeV lies below both grids, so the
// amplitudes are the first rows.  Channel 1 gets no path (r = 1e-6),
// channels 2 and 3 the same number, so the channel with the larger cross
// section is chosen.
TEST(KaonFaults, ChannelFromIsospinCombinationsAngleFromIsospinOne) {
  struct Case {
    float tag;
    const cd *a0, *a1;
    float mkaon;
    // outgoing tag, kaon and nucleon mass (GeV) of channels 2 and 3
    float q2, mk2, mb2, q3, mk3, mb3;
  };
  const Case cases[] = {
      {1.0f, kKN0.t, kKN1.t, 0.493677f, 1.0f, 0.493646f, 0.9395731f, 0.1f, 0.497671f, 0.9382798f},
      {-1.0f, kKbarN0.t, kKbarN1.t, 0.493677f, -1.0f, 0.493646f, 0.9382798f, -0.1f, 0.497671f,
       0.9395731f}};
  for (const Case& c : cases) {
    cd ch[3][8];
    for (int k = 0; k < 8; ++k) {
      ch[0][k] = c.a1[k];
      ch[1][k] = 0.5 * (c.a1[k] + c.a0[k]);
      ch[2][k] = 0.5 * (c.a1[k] - c.a0[k]);
    }
    const double s2 = strength(ch[1]), s3 = strength(ch[2]);
    ASSERT_GT(std::fabs(s2 - s3), 0.1 * std::min(s2, s3)); // the choice is clear
    const int chosen = s2 > s3 ? 2 : 3;
    const double u = 0.5;
    const double cost = cosine(ch[0], u);
    ASSERT_GT(std::fabs(cost - cosine(ch[chosen - 1], u)), 0.02); // the shapes differ here

    const double plab = 0.2, ek = std::sqrt(double(c.mkaon) * c.mkaon + plab * plab);
    const double etot = ek + 0.931, s = etot * etot - plab * plab, v = plab / etot;
    nucint = CollParticleRecord{};
    nucint.amass = 1000.0f * c.mkaon;
    nucint.charge = c.tag;
    nucint.e = static_cast<float>(1000 * ek);
    nucint.p[2] = 200.0f;
    nucint.dir[2] = 1.0f;
    nuccms = CollFrameRecord{};
    nuccms.rho10 = 0.016f;
    nuccms.pfermi = 200.0f;
    nuccms.amstar = 931.0f;
    nuccms.s = static_cast<float>(1e6 * s);
    nuccms.pdir[2] = 1.0f;
    nuccms.beta[2] = static_cast<float>(-v);
    RluScript g({1e-6f, 0.999f, 0.999f, static_cast<float>(u), 0.3f});
    int ides = 0;
    nuckaon(ides, 0.2f);
    EXPECT_EQ(ides, 1);
    EXPECT_EQ(rlu_count(), 5u);

    const float q = chosen == 2 ? c.q2 : c.q3;
    const double m1 = chosen == 2 ? c.mk2 : c.mk3, m2 = chosen == 2 ? c.mb2 : c.mb3;
    EXPECT_EQ(nucint.charge, q) << "tag " << c.tag;
    EXPECT_FLOAT_EQ(nucint.amass, static_cast<float>(1000 * m1)) << "tag " << c.tag;
    const double pout =
        std::sqrt((s - (m1 - m2) * (m1 - m2)) * (s - (m1 + m2) * (m1 + m2)) / (4 * s));
    const double eout = std::sqrt(m1 * m1 + pout * pout), gam = 1 / std::sqrt(1 - v * v);
    const double pz = 1000 * gam * (pout * cost + v * eout);
    const double pt = 1000 * pout * std::sqrt(1 - cost * cost);
    const double e = 1000 * gam * (eout + v * pout * cost);
    EXPECT_NEAR(nucint.p[2], pz, 0.05) << "tag " << c.tag;
    EXPECT_NEAR(std::hypot(nucint.p[0], nucint.p[1]), pt, 0.05) << "tag " << c.tag;
    EXPECT_NEAR(nucint.e, e, 0.05) << "tag " << c.tag;
  }
}

// A K-short or K-long is a K0 when its first number is at most 0.667, else
// an anti-K0.  Scripted from 5.75 fm along z: one step inside (at 5.95 fm:
// the Fermi sea's four numbers, then the three channel numbers choosing
// charge exchange, the cosine and the azimuth), out at the next.  Charge
// exchange turns a K0 into a K+ and an anti-K0 into a K-.
TEST(KaonFaults, NeutralKaonStrangenessSplit) {
  const float x[3] = {0.0f, 0.0f, 5.75f}, pin[3] = {0.0f, 0.0f, 500.0f};
  for (int kin : {130, 310}) {
    for (float r : {0.66f, 0.667f, 0.668f, 0.9f}) {
      RluScript g({r, 0.3f, 0.001f, 0.5f, 0.5f, 1e-6f, 1e-6f, 0.99999994f, 0.9f, 0.5f});
      float pout[3];
      int ko = 0;
      int status = 0;
      capture_stdout([&] { eftrcka(pin, kin, pout, ko, x); }, &status);
      ASSERT_EQ(status, -1) << "kin " << kin << " r " << r;
      EXPECT_EQ(rlu_count(), 10u) << "kin " << kin << " r " << r;
      EXPECT_EQ(nuckstat.nscat, 1);
      EXPECT_EQ(ko, r <= 0.667f ? 321 : -321) << "kin " << kin << " r " << r;
    }
  }
}

} // namespace
