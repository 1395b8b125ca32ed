// The amplitude modulus of the isospin sums, rs_cabs, gives the bits of
// libm's hypotf and of std::abs of a complex float on this machine, over
// random floats of every exponent, pairs of near magnitudes, subnormals,
// the overflow edge and the non-finite values.  The form factors' root,
// pow_half, gives the bits of (float)pow(x, 0.5) for every float base.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "resonance/rsabs.h"
#include "resonance/rsdcrs_common.h"

namespace {

std::uint32_t bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

float from_bits(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// Counts the pairs where rs_cabs differs from hypotf or std::abs in any
// bit (NaN results compared as NaN); the first few are reported.
int mismatches(float x, float y, int& reported) {
  const float got = rs_cabs({x, y});
  const float h = ::hypotf(x, y);
  const float a = std::abs(std::complex<float>(x, y));
  const bool nan = std::isnan(h);
  const bool same =
      nan ? std::isnan(got) && std::isnan(a) : bits(got) == bits(h) && bits(a) == bits(h);
  if (!same && reported++ < 5)
    ADD_FAILURE() << std::hexfloat << "x " << x << " y " << y << ": rs_cabs " << got << ", hypotf "
                  << h << ", std::abs " << a;
  return same ? 0 : 1;
}

TEST(RsCabs, EqualsHypotfOnRandomFloats) {
  std::mt19937_64 gen(20240611);
  std::uniform_int_distribution<std::uint32_t> any(0, 0xffffffffu);
  std::uniform_real_distribution<float> near(0.25f, 4.0f);
  int bad = 0, reported = 0;
  long n = 0;
  for (int i = 0; i < (1 << 19); ++i) {
    // Any two finite floats (mostly far apart in magnitude).
    float x, y;
    do x = from_bits(any(gen));
    while (!std::isfinite(x));
    do y = from_bits(any(gen));
    while (!std::isfinite(y));
    bad += mismatches(x, y, reported);
    // Near magnitudes, where both squares count: the amplitudes' case.
    const float z = (any(gen) & 1 ? -x : x) * near(gen);
    bad += mismatches(x, std::isfinite(z) ? z : y, reported);
    // Amplitude-like values of a few units.
    const float u = std::ldexp(near(gen) - 2.0f, static_cast<int>(any(gen) % 40) - 20);
    const float v = std::ldexp(near(gen) - 2.0f, static_cast<int>(any(gen) % 40) - 20);
    bad += mismatches(u, v, reported);
    n += 3;
  }
  EXPECT_EQ(bad, 0) << "of " << n << " pairs";
}

TEST(RsCabs, EqualsHypotfOnEdgeValues) {
  using L = std::numeric_limits<float>;
  const float inf = L::infinity(), nan = L::quiet_NaN();
  std::vector<float> v = {0.0f,
                          -0.0f,
                          L::denorm_min(),
                          -L::denorm_min(),
                          L::min(),
                          -L::min(),
                          L::max(),
                          -L::max(),
                          1.0f,
                          -1.0f,
                          3.0f,
                          4.0f,
                          0.1f,
                          1e-20f,
                          1e-23f,
                          1.8446744e19f,
                          2.3509886e-38f,
                          1e19f,
                          1.5e38f,
                          2.5e38f,
                          inf,
                          -inf,
                          nan,
                          -nan};
  // Around the squares' double rounding: consecutive floats at 1 and sqrt 2.
  for (float f : {1.0f, 1.4142135f, 1.7320508f})
    for (int d = -3; d <= 3; ++d) v.push_back(from_bits(bits(f) + d));
  int bad = 0, reported = 0;
  for (float x : v)
    for (float y : v) bad += mismatches(x, y, reported);
  EXPECT_EQ(bad, 0);
  // The non-finite cases: an infinite part wins over NaN.
  EXPECT_EQ(rs_cabs({inf, nan}), inf);
  EXPECT_EQ(rs_cabs({nan, -inf}), inf);
  EXPECT_TRUE(std::isnan(rs_cabs({nan, 1.0f})));
  EXPECT_EQ(rs_cabs({L::max(), L::max()}), inf);
  EXPECT_EQ(rs_cabs({3.0f, -4.0f}), 5.0f);
}

// pow_half against libm's pow, bit for bit (NaN as NaN); the first few
// differences are reported.
int pow_mismatches(float x, int& reported) {
  const float got = rsdetail::pow_half(static_cast<double>(x));
  const float want = static_cast<float>(std::pow(static_cast<double>(x), 0.5));
  const bool same = std::isnan(want) ? std::isnan(got) : bits(got) == bits(want);
  if (!same && reported++ < 5)
    ADD_FAILURE() << std::hexfloat << "x " << x << ": pow_half " << got << ", pow " << want;
  return same ? 0 : 1;
}

TEST(PowHalf, EqualsPowOnFloats) {
  int bad = 0, reported = 0;
  // Every float of [1, 4) (the form factors' bases near q^2 = 0, both
  // parities of the exponent) ...
  for (std::uint32_t u = bits(1.0f); u < bits(4.0f); ++u) bad += pow_mismatches(from_bits(u), reported);
  // ... every 61st positive float of every exponent, subnormals included ...
  for (std::uint32_t u = 1; u < 0x7f800000u; u += 61) bad += pow_mismatches(from_bits(u), reported);
  // ... and the edges, where pow itself is taken.
  using L = std::numeric_limits<float>;
  for (float x : {0.0f, -0.0f, -1.0f, L::denorm_min(), L::min(), L::max(), L::infinity(),
                  -L::infinity(), L::quiet_NaN()})
    bad += pow_mismatches(x, reported);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(bits(rsdetail::pow_half(-0.0)), 0u); // pow(-0, 1/2) = +0
}

// The exponent 0 of the first oscillator level: pow gives 1 for every base.
TEST(PowHalf, ZeroExponentIsOne) {
  using L = std::numeric_limits<double>;
  for (double x : {0.0, -0.0, 1.0, -2.5, 3.0e300, L::denorm_min(), L::infinity(),
                   -L::infinity(), L::quiet_NaN()})
    EXPECT_EQ(std::pow(x, static_cast<double>((1.0f - 1) / 2.0f)), 1.0) << x;
}

} // namespace
