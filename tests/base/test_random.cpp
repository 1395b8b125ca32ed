// RANLUX and RM48, the rlu entry, its test seam and the seeding routines.
#include <gsl/gsl_rng.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/base/random.h"
#include "deps/cern/ranlux.h"
#include "tests/support/support.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int kGslCount = 200000;
#else
constexpr int kGslCount = 1000000;
#endif

void quiet_rluxgo(int lux, int32_t seed, int32_t k1 = 0, int32_t k2 = 0) {
  capture_stdout([&] { rluxgo(lux, seed, k1, k2); });
}

// GSL's ranlux is the same generator at p = 223 with the same seeding; its
// doubles are the 24-bit words over 2^24.  Ours agree exactly wherever the
// word is at least 2^12; below that ours carry the next lag's bits and are
// never zero.
TEST(Ranlux, MatchesGslRanluxAtLuxuryThree) {
  for (unsigned long seed : {314159265UL, 1UL, 12345UL, 2147483562UL}) {
    gsl_rng* g = gsl_rng_alloc(gsl_rng_ranlux);
    gsl_rng_set(g, seed);
    quiet_rluxgo(3, static_cast<int32_t>(seed));
    int padded = 0;
    for (int n = 0; n < kGslCount; ++n) {
      const double ref = gsl_rng_uniform(g);
      const float ours = ranlux_next();
      if (ref >= 0x1p-12) {
        ASSERT_EQ(static_cast<double>(ours), ref) << "seed " << seed << " number " << n;
      } else {
        ++padded;
        ASSERT_GT(ours, 0.0f);
        ASSERT_GE(static_cast<double>(ours), ref);
        ASSERT_LT(static_cast<double>(ours), ref + 0x1p-24) << "seed " << seed << " number " << n;
      }
    }
    // About one number in 4096 takes the padding path.
    if (kGslCount == 1000000) {
      EXPECT_GT(padded, 150) << seed;
    }
    gsl_rng_free(g);
  }
}

TEST(Ranlux, PublishedFirstNumbersForDefaultSeed) {
  const float expected[5] = {0.53981817f, 0.76155043f, 0.06029940f, 0.79600263f, 0.30631220f};
  std::string out = capture_stdout([] { rluxgo(3, 314159265, 0, 0); });
  EXPECT_EQ(out, " RANLUX LUXURY LEVEL SET BY RLUXGO : 3     P= 223\n"
                 " RANLUX INITIALIZED BY RLUXGO FROM SEEDS   314159265           0           0\n");
  float r[5];
  ranlux(r, 5);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(r[i], expected[i], 5e-9f) << i;
}

TEST(Ranlux, OtherLuxuryLevelsMatchGslSkips) {
  // Level 4 is GSL's ranlux389; level 0 has no skipping at all.
  gsl_rng* g = gsl_rng_alloc(gsl_rng_ranlux389);
  gsl_rng_set(g, 777);
  quiet_rluxgo(4, 777);
  for (int n = 0; n < 5000; ++n) {
    const double ref = gsl_rng_uniform(g);
    const float ours = ranlux_next();
    if (ref >= 0x1p-12) {
      ASSERT_EQ(static_cast<double>(ours), ref) << n;
    }
  }
  gsl_rng_free(g);
}

TEST(Ranlux, RestartSkipEqualsDrawing) {
  // Skipping K1 raw numbers lands where delivering them (with the luxury
  // skips counted) would have: 1000 delivered = 41 blocks of 223 + 16.
  quiet_rluxgo(3, 4711);
  std::vector<float> a(1000 + 50);
  ranlux(a.data(), static_cast<int>(a.size()));
  quiet_rluxgo(3, 4711, 41 * 223 + 16, 0);
  std::vector<float> b(50);
  ranlux(b.data(), 50);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(a[1000 + i], b[i]) << i;
  // A count that falls inside a skip is refused with two lines.
  std::string out = capture_stdout([] { rluxgo(3, 4711, 30, 0); });
  EXPECT_NE(out.find("Error in RESTARTING with RLUXGO"), std::string::npos) << out;
}

// James's RANLUX word by word on a ring of 24 seeds, as written in the
// original program: the reference for the packed generator.
struct RefRanlux {
  int32_t seeds[25]; // 1-based, as in the Fortran
  int i24 = 24, j24 = 10, carry = 0, nskip = 199, in24 = 0;

  RefRanlux(int p, int32_t jseed, long long k1 = 0) : nskip(p - 24) {
    for (int i = 1; i <= 24; ++i) {
      const int32_t k = jseed / 53668;
      jseed = 40014 * (jseed - k * 53668) - k * 12211;
      if (jseed < 0) jseed += 2147483563;
      seeds[i] = jseed % 16777216;
    }
    carry = seeds[24] == 0 ? 1 : 0;
    for (long long n = 0; n < k1; ++n) step();
    in24 = static_cast<int>(k1 % p);
  }
  int32_t step() {
    int32_t uni = seeds[j24] - seeds[i24] - carry;
    if (uni < 0) {
      uni += 16777216;
      carry = 1;
    } else {
      carry = 0;
    }
    seeds[i24] = uni;
    if (--i24 == 0) i24 = 24;
    if (--j24 == 0) j24 = 24;
    return uni;
  }
  float next() {
    if (in24 == 24) {
      in24 = 0;
      for (int n = 0; n < nskip; ++n) step();
    }
    ++in24;
    const int32_t uni = step();
    float r = static_cast<float>(uni) * 0x1p-24f;
    if (uni < 4096) {
      r = r + static_cast<float>(seeds[j24]) * 0x1p-48f;
      if (r == 0.0f) r = 0x1p-48f;
    }
    return r;
  }
};

// Bit for bit over 10^7 numbers at luxury 3, at the other levels and odd
// and even p values, after reseeding and after restarts inside a block.
void expect_word_by_word_reference() {
#ifdef __SANITIZE_ADDRESS__
  constexpr int kLong = 1000000;
#else
  constexpr int kLong = 10000000;
#endif
  struct Case {
    int lux, p;
    int32_t seed, k1;
    int count;
  };
  const Case cases[] = {
      {3, 223, 314159265, 0, kLong}, {3, 223, 1, 0, 200000},     {3, 223, 2147483562, 0, 200000},
      {0, 24, 99, 0, 200000},        {1, 48, 5, 0, 200000},      {4, 389, 777, 0, 200000},
      {100, 100, 31, 0, 200000},     {2000, 2000, 77, 0, 50000}, {3, 223, 4711, 41 * 223 + 16, 200000},
      {3, 223, 4711, 5, 200000},     {3, 223, 9, 2230023, 200000}, {1, 48, 12, 4823, 100000},
  };
  std::vector<float> buf(97);
  for (const Case& c : cases) {
    quiet_rluxgo(c.lux, c.seed, c.k1, 0);
    RefRanlux ref(c.p, c.seed, c.k1);
    // Mixed request lengths, as ranlux(rvec, n) calls make them.
    int n = 0, len = 1;
    while (n < c.count) {
      ranlux(buf.data(), len);
      for (int i = 0; i < len; ++i) {
        const float want = ref.next();
        ASSERT_EQ(std::memcmp(&buf[i], &want, sizeof want), 0)
            << "lux " << c.lux << " seed " << c.seed << " k1 " << c.k1 << " number " << n + i << ": "
            << buf[i] << " vs " << want;
      }
      n += len;
      len = len % 97 + 1;
    }
  }
  // Reseeding in the middle of a block starts afresh.
  quiet_rluxgo(3, 8);
  for (int i = 0; i < 1000; ++i) ranlux_next();
  quiet_rluxgo(3, 314159265);
  RefRanlux ref(223, 314159265);
  for (int i = 0; i < 100000; ++i) {
    const float a = ranlux_next(), b = ref.next();
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
  }
}

// The generator as built for this machine (the x86-64 assembly where
// there is one).
TEST(Ranlux, PackedGeneratorEqualsWordByWordReference) { expect_word_by_word_reference(); }

// The portable loop, the only one on other machines.
TEST(Ranlux, PortableLoopEqualsWordByWordReference) {
  struct Portable {
    Portable() { ranlux_detail::set_portable(true); }
    ~Portable() { ranlux_detail::set_portable(false); }
  } portable;
  expect_word_by_word_reference();
}

TEST(Rm48, SeedingBitsReproduceRanmarTestValues) {
  // Marsaglia and Zaman's check: RANMAR seeded 1802, 9373 (ijkl 54217137);
  // after 20000 numbers the next six times 2^24 are these integers.  It
  // exercises the start-up bit generator that RM48 shares, with 24 bits.
  double u[97];
  rm48_detail::fill_lagged(1802 * 30082 + 9373, 24, u);
  double c = 362436.0 / 16777216.0, cd = 7654321.0 / 16777216.0, cm = 16777213.0 / 16777216.0;
  int i = 96, j = 32;
  auto next = [&] {
    double uni = u[i] - u[j];
    if (uni < 0) uni += 1.0;
    u[i] = uni;
    i = i ? i - 1 : 96;
    j = j ? j - 1 : 96;
    c -= cd;
    if (c < 0) c += cm;
    uni -= c;
    if (uni < 0) uni += 1.0;
    return uni;
  };
  for (int n = 0; n < 20000; ++n) next();
  const double expected[6] = {6533892, 14220222, 7275067, 6172232, 8354498, 10633180};
  for (double e : expected) EXPECT_EQ(next() * 16777216.0, e);
}

TEST(Rm48, DeterministicUniformAndSkipConsistent) {
  capture_stdout([] { rm48in(54217137, 0, 0); });
  std::vector<double> a(20000);
  rm48(a.data(), 20000);
  double sum = 0, sum2 = 0;
  for (double x : a) {
    ASSERT_GT(x, 0.0);
    ASSERT_LT(x, 1.0);
    // 48-bit words: every number is a multiple of 2^-48.
    ASSERT_EQ(std::ldexp(x, 48), std::floor(std::ldexp(x, 48)));
    sum += x;
    sum2 += x * x;
  }
  EXPECT_NEAR(sum / a.size(), 0.5, 5 * std::sqrt(1.0 / 12 / a.size()));
  EXPECT_NEAR(sum2 / a.size(), 1.0 / 3, 0.01);
  std::string out = capture_stdout([] { rm48in(54217137, 12345, 0); });
  EXPECT_EQ(out, " RM48 INITIALIZED:  54217137       12345         0\n"
                 " RM48IN SKIPPING OVER           12345\n");
  double b[10];
  rm48(b, 10);
  for (int k = 0; k < 10; ++k) ASSERT_EQ(b[k], a[12345 + k]);
}

// --- RM48 against an independent integer implementation --------------------
//
// The reference below is written from the published RANMAR algorithm
// (G. Marsaglia, A. Zaman and W. W. Tsang, Stat. Prob. Lett. 9 (1990) 35;
// F. James, Comput. Phys. Commun. 60 (1990) 329, routines RMARIN and RANMAR)
// with the 48-bit words of CERNLIB's RM48 (write-up V113): the 97 starting
// words take 48 bits each from the 179/169 bit generator, the lagged
// Fibonacci words are 48-bit, the arithmetic sequence keeps RANMAR's 24-bit
// constants, and RM48IN(seed, NTOT, NTOT2) skips NTOT + NTOT2*10^9 numbers.
// Words are integers in units of 2^-bits and every operation is exact
// integer arithmetic.  No published RM48 output is used: the 24-bit form of
// the same reference reproduces the published RANMAR check, and the 48-bit
// form is compared with rm48 bit for bit.  Far skips are reached by a
// jump-ahead (x^N modulo the characteristic polynomial of the lagged
// recurrence) instead of stepping, so the reference shares no loop with the
// code under test.
struct RanmarRef {
  int bits;
  uint64_t mask;
  std::vector<uint64_t> x; // x[k] is word number first + k - 96
  uint64_t first = 0;      // number of the word x[96]; 0 for the seeds
  uint64_t n = 0;          // numbers delivered so far

  // Arithmetic sequence after N steps: (362436 - N*7654321) mod 16777213,
  // in units of 2^-24.
  static uint64_t seq24(uint64_t steps) {
    const uint64_t cm = 16777213, cd = 7654321, c0 = 362436;
    return (c0 + cm - (steps % cm) * cd % cm) % cm;
  }

  RanmarRef(int32_t ijkl, int nbits) : bits(nbits), mask((uint64_t{1} << nbits) - 1) {
    const int32_t ij = ijkl / 30082, kl = ijkl - 30082 * ij;
    int32_t i = (ij / 177) % 177 + 2, j = ij % 177 + 2, k = (kl / 169) % 178 + 1, l = kl % 169;
    std::vector<uint64_t> u(97); // u[0] is RANMAR's U(1)
    for (uint64_t& w : u) {
      w = 0;
      for (int b = 0; b < bits; ++b) {
        const int32_t m = (i * j % 179) * k % 179;
        i = j, j = k, k = m;
        l = (53 * l + 1) % 169;
        w = (w << 1) | (l * m % 64 >= 32 ? 1 : 0);
      }
    }
    // RANMAR's first step combines U(97) and U(33), then U(96) and U(32), ...:
    // as a sequence x(n) = x(n-97) - x(n-33) with x(-96..0) = U(97..1).
    x.assign(u.rbegin(), u.rend());
  }

  uint64_t word(uint64_t num) const { return x[num - first + 96]; }

  // Next number, in units of 2^-bits (0 stands for the smallest number).
  uint64_t next() {
    const uint64_t m = ++n;
    const uint64_t v = (word(m - 97) - word(m - 33)) & mask;
    x.push_back(v);
    const uint64_t c = seq24(m) << (bits - 24);
    return (v - c) & mask;
  }

  // Moves the lagged words to those after N numbers by jump-ahead.
  void jump(uint64_t steps) {
    using Poly = std::array<uint64_t, 97>;
    // Product modulo z^97 = 1 - z^64, coefficients modulo 2^64 (hence 2^bits).
    auto mul = [](const Poly& a, const Poly& b) {
      std::array<uint64_t, 193> p{};
      for (int i = 0; i < 97; ++i)
        for (int j = 0; j < 97; ++j) p[i + j] += a[i] * b[j];
      for (int d = 192; d >= 97; --d) {
        p[d - 97] += p[d];
        p[d - 33] -= p[d];
      }
      Poly r;
      std::copy(p.begin(), p.begin() + 97, r.begin());
      return r;
    };
    Poly r{}, base{};
    r[0] = 1;
    base[1] = 1;
    for (uint64_t e = steps; e; e >>= 1, base = mul(base, base))
      if (e & 1) r = mul(r, base);
    // z^k stands for word k - 96 of the seeds; word steps - 96 + i is z^(steps + i).
    std::vector<uint64_t> seeds(x.begin(), x.begin() + 97), win(97);
    for (int i = 0; i < 97; ++i) {
      uint64_t s = 0;
      for (int j = 0; j < 97; ++j) s += r[j] * seeds[j];
      win[i] = s & mask;
      const uint64_t top = r[96]; // times z
      for (int j = 96; j > 0; --j) r[j] = r[j - 1];
      r[0] = top;
      r[64] -= top;
    }
    x = win;
    first = steps;
    n = steps;
  }
};

// rm48's number as an integer in units of 2^-48 (2^-49 stands for 0).
uint64_t rm48_word(double v) { return v == 0x1p-49 ? 0 : static_cast<uint64_t>(std::ldexp(v, 48)); }

TEST(Rm48Reference, TwentyFourBitFormGivesPublishedRanmarCheck) {
  RanmarRef ref(1802 * 30082 + 9373, 24);
  for (int n = 0; n < 20000; ++n) ref.next();
  for (uint64_t e : {6533892, 14220222, 7275067, 6172232, 8354498, 10633180})
    EXPECT_EQ(ref.next(), e);
}

TEST(Rm48Reference, JumpAheadEqualsStepping) {
  RanmarRef stepped(314159265, 48), jumped(314159265, 48);
  for (int n = 0; n < 25000; ++n) stepped.next();
  jumped.jump(25000);
  for (int n = 0; n < 200; ++n) ASSERT_EQ(jumped.next(), stepped.next()) << n;
}

TEST(Rm48, FirstNumbersEqualIndependentReference) {
  // The default seed 54217137 is RANMAR's test pair 1802/9373; the others
  // span the seed range 0 to 900000000.
  for (int32_t seed : {54217137, 0, 1, 123456789, 900000000}) {
    capture_stdout([&] { rm48in(seed, 0, 0); });
    RanmarRef ref(seed, 48);
    std::vector<double> got(3000);
    rm48(got.data(), 1000);
    rm48(got.data() + 1000, 2000); // a second call continues the sequence
    for (int n = 0; n < 3000; ++n)
      ASSERT_EQ(rm48_word(got[n]), ref.next()) << "seed " << seed << " number " << n;
  }
}

TEST(Rm48, SkipsEqualIndependentReference) {
  struct Case {
    int32_t seed, ntot, ntot2;
    const char* out;
  };
  const Case cases[] = {
      {54217137, 20000, 0,
       " RM48 INITIALIZED:  54217137       20000         0\n"
       " RM48IN SKIPPING OVER           20000\n"},
      {7654321, 1, 0,
       " RM48 INITIALIZED:   7654321           1         0\n"
       " RM48IN SKIPPING OVER               1\n"},
      // 10^9 + 777 numbers: the only case that exercises NTOT2.
      {271828182, 777, 1,
       " RM48 INITIALIZED: 271828182         777         1\n"
       " RM48IN SKIPPING OVER      1000000000\n"
       " RM48IN SKIPPING OVER             777\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(capture_stdout([&] { rm48in(c.seed, c.ntot, c.ntot2); }), c.out);
    RanmarRef ref(c.seed, 48);
    ref.jump(static_cast<uint64_t>(c.ntot) + 1000000000ull * static_cast<uint64_t>(c.ntot2));
    double got[500];
    rm48(got, 500);
    for (int n = 0; n < 500; ++n)
      ASSERT_EQ(rm48_word(got[n]), ref.next()) << "seed " << c.seed << " number " << n;
  }
}

// --- rlu, ranf and the seam ------------------------------------------------

TEST(Rlu, SharesOneSequenceWithRanfAndCountsDraws) {
  quiet_rluxgo(3, 99);
  float ref[4];
  ranlux(ref, 4);
  quiet_rluxgo(3, 99);
  rlu_script(nullptr, 0);
  EXPECT_EQ(rlu(0), ref[0]);
  EXPECT_EQ(ranf(), ref[1]);
  EXPECT_EQ(rlu(7), ref[2]);
  EXPECT_EQ(ranf(), ref[3]);
  EXPECT_EQ(rlu_count(), 4u);
}

// Skipping N numbers leaves the generator, the count and a script where N
// draws leave them, across block ends and over several blocks.
TEST(Rlu, SkipEqualsDrawing) {
  const int ns[] = {0, 1, 5, 19, 23, 24, 25, 48, 71, 500};
  std::vector<float> want, got;
  quiet_rluxgo(3, 4242);
  rlu_script(nullptr, 0);
  for (int n : ns) {
    for (int i = 0; i < n; ++i) rlu();
    want.push_back(rlu());
  }
  const std::uint64_t drawn = rlu_count();
  quiet_rluxgo(3, 4242);
  rlu_script(nullptr, 0);
  for (int n : ns) {
    rlu_skip(n);
    got.push_back(rlu());
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(rlu_count(), drawn);
  const float v[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  rlu_script(v, 4);
  rlu_skip(2);
  EXPECT_EQ(rlu(), 0.3f);
  EXPECT_EQ(rlu_count(), 3u);
  int status = 0;
  capture_stdout([] { rlu_skip(2); }, &status);
  EXPECT_EQ(status, 1); // past the end of the script
  rlu_script(nullptr, 0);
}

TEST(Rlu, NeverZeroOrOne) {
  // A seed whose stream has many words below 2^12 in the first numbers is
  // not needed: over 10^6 numbers the padding path runs a few hundred times.
  quiet_rluxgo(3, 2024);
  float lo = 1, hi = 0;
  for (int n = 0; n < kGslCount; ++n) {
    float r = rlu(0);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  EXPECT_GT(lo, 0.0f);
  EXPECT_LT(lo, 0x1p-12f); // the small-number path was taken
  EXPECT_LT(hi, 1.0f);
}

TEST(Rlu, ScriptReplaysAndStopsWhenExhausted) {
  const float v[3] = {0.25f, 0.5f, 0.75f};
  rlu_script(v, 3);
  EXPECT_EQ(rlu(0), 0.25f);
  EXPECT_EQ(ranf(), 0.5f);
  EXPECT_EQ(rlu(0), 0.75f);
  EXPECT_EQ(rlu_count(), 3u);
  int status = 0;
  std::string out = capture_stdout([] { rlu(0); }, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("scripted random numbers exhausted"), std::string::npos) << out;
  rlu_script(nullptr, 0);
  EXPECT_EQ(rlu_count(), 0u);
}

// --- seeding -----------------------------------------------------------------

struct SeedRun {
  std::string out;
  int status;
  float first[3];
  double rm[2];
};

SeedRun run_nerdseed(const char* ranfile) {
  SeedRun r{};
  if (ranfile)
    setenv("RANFILE", ranfile, 1);
  else
    unsetenv("RANFILE");
  rlu_script(nullptr, 0);
  r.out = capture_stdout([] { nerdseed(); }, &r.status);
  if (r.status == -1) {
    ranlux(r.first, 3);
    rm48(r.rm, 2);
  }
  unsetenv("RANFILE");
  return r;
}

const char* kBanner = "***********************************************\n"
                      "*****  Dummy RMARIN function was called.  *****\n"
                      "*****  This subroutine should not be used *****\n"
                      "*****  if you are trying to use tauola.   *****\n"
                      "***********************************************\n";

TEST(Seeding, OneLineAndFiveLineFilesSeedAlike) {
  std::string dir = scratch_dir("seed");
  std::string f1 = dir + "/one.dat", f5 = dir + "/five.dat";
  std::ofstream(f1) << "  1234567 ,7654321 11 22 33 trailing words ignored\n";
  std::ofstream(f5) << "1234567\n7654321\n\n11\n22\n33\n";
  SeedRun a = run_nerdseed(f1.c_str());
  SeedRun b = run_nerdseed(f5.c_str());
  ASSERT_EQ(a.status, -1) << a.out;
  ASSERT_EQ(b.status, -1) << b.out;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.first[i], b.first[i]);
  EXPECT_EQ(a.rm[0], b.rm[0]);
  EXPECT_EQ(a.rm[1], b.rm[1]);
  std::string head =
      "Now opening random seed file(" + f1 + std::string(80 - f1.size(), ' ') + ")\n";
  EXPECT_EQ(a.out.substr(0, head.size()), head);
  EXPECT_NE(a.out.find(" RANLUX INITIALIZED BY RLUXGO FROM SEEDS     1234567"), std::string::npos);
  EXPECT_NE(a.out.find(" RM48 INITIALIZED:   7654321"), std::string::npos);
  EXPECT_EQ(a.out.substr(a.out.size() - std::strlen(kBanner)), kBanner);
  // The numbers are those of RLUXGO(3, ISEED1) itself.
  quiet_rluxgo(3, 1234567);
  float ref[3];
  ranlux(ref, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.first[i], ref[i]);
}

TEST(Seeding, BadSeedFilesStopWithOneLine) {
  std::string dir = scratch_dir("seedbad");
  std::string missing = dir + "/absent.dat";
  std::string shortf = dir + "/short.dat";
  std::string word = dir + "/word.dat";
  std::ofstream(shortf) << "1 2 3\n4\n";
  std::ofstream(word) << "1 2 3.5 4 5\n";
  std::string bell = dir + "/bell.dat", longf = dir + "/long.dat", full = dir + "/full.dat";
  std::string rm_hi = dir + "/rmhi.dat", rm_neg = dir + "/rmneg.dat", rm_max = dir + "/rmmax.dat";
  std::ofstream(rm_hi) << "1 900000001 3 4 5\n";
  std::ofstream(rm_neg) << "1 -1 3 4 5\n";
  std::ofstream(rm_max) << "1 2147483647 3 4 5\n";
  std::ofstream(bell) << "1 2 \a\x01x\x1b[2J 4 5\n";
  std::ofstream(longf) << "1 2 3 4 5" << std::string(4096 - 9, ' ') << "\n"; // 4097 bytes
  std::ofstream(full) << "1 2 3 4 5" << std::string(4096 - 10, ' ') << "\n";  // 4096 bytes
  struct Case {
    const char* ranfile;
    std::string expect;
  } cases[] = {{nullptr, "RANFILE is not set"},
               {"   ", "RANFILE is not set"},
               {missing.c_str(), "cannot open random seed file"},
               {dir.c_str(), "random seed file " + dir + " cannot be read: Is a directory"},
               {"/dev/zero", "random seed file /dev/zero is longer than 4096 bytes"},
               {longf.c_str(), "random seed file " + longf + " is longer than 4096 bytes"},
               {bell.c_str(), "item 3 '\\x07\\x01x\\x1b[2J' is not an integer"},
               {shortf.c_str(), "holds 4 integers; five are needed"},
               {word.c_str(), "item 3 '3.5' is not an integer"},
               // RM48 is defined for seeds 0 to 900000000 only.
               {rm_hi.c_str(), "the RM48 seed (item 2) 900000001 is outside 0 to 900000000"},
               {rm_neg.c_str(), "the RM48 seed (item 2) -1 is outside 0 to 900000000"},
               {rm_max.c_str(), "the RM48 seed (item 2) 2147483647 is outside 0 to 900000000"}};
  for (const Case& c : cases) {
    SeedRun r = run_nerdseed(c.ranfile);
    EXPECT_EQ(r.status, 1) << (c.ranfile ? c.ranfile : "(unset)");
    // The opening line, then exactly one line that names the problem.
    std::size_t nl = r.out.find('\n');
    ASSERT_NE(nl, std::string::npos);
    std::string rest = r.out.substr(nl + 1);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
    EXPECT_NE(rest.find(c.expect), std::string::npos) << rest;
    if (c.ranfile && std::strlen(c.ranfile) > 3) {
      EXPECT_NE(rest.find(c.ranfile), std::string::npos) << rest;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(missing)); // never created
  // The ends of the RM48 range are seeds.
  for (const char* t : {"1 0 3 4 5\n", "1 900000000 3 4 5\n"}) {
    std::ofstream(rm_max) << t;
    EXPECT_EQ(run_nerdseed(rm_max.c_str()).status, -1) << t;
  }
  // A file of exactly 4096 bytes is read.
  EXPECT_EQ(run_nerdseed(full.c_str()).status, -1);
}

// Independent reference: the same searches in 64-bit arithmetic reduced
// modulo 2^32 to a signed value.
int32_t ref_wrap(long long v) {
  unsigned long long u = static_cast<unsigned long long>(v) & 0xffffffffULL;
  return u >= 0x80000000ULL ? static_cast<int32_t>(static_cast<long long>(u) - 0x100000000LL)
                            : static_cast<int32_t>(u);
}

void ref_seeds(long long pid, long long t, int32_t s[5]) {
  long long d = 16384;
  for (;;) {
    s[0] = ref_wrap(t - ref_wrap(pid * d));
    if (s[0] > 0 || d == 0) break;
    d /= 2;
  }
  d = 32768;
  for (;;) {
    s[1] = ref_wrap(t / 2 - ref_wrap(pid * d));
    if (s[1] > 0 || d == 0) break;
    d /= 2;
  }
  s[1] = static_cast<int32_t>(((s[1] % 900000001LL) + 900000001LL) % 900000001LL);
  const long long m26 = 1LL << 26;
  auto fmod_ = [](long long a, long long b) { return a % b; }; // sign of a, as Fortran MOD
  d = 32768;
  for (;;) {
    s[2] = static_cast<int32_t>(fmod_(ref_wrap(ref_wrap(pid * d) + t), m26));
    if (s[2] > 0 || d == 0) break;
    d /= 2;
  }
  d *= 2;
  for (;;) {
    s[3] = static_cast<int32_t>(fmod_(ref_wrap(t / 2 + ref_wrap(pid * d)), m26));
    if (s[3] > 0 || d == 0) break;
    d /= 2;
  }
  d *= 4;
  for (;;) {
    s[4] = static_cast<int32_t>(fmod_(ref_wrap(t / 4 + ref_wrap(pid * d)), 10));
    if (s[4] > 0 || d == 0) break;
    d /= 2;
  }
}

TEST(Seeding, GeneratedSeedsWrapIn32Bits) {
  struct Case {
    int32_t pid, time;
  } cases[] = {
      {1234, 1700000000},       // no wrap: ISEED1 = t - pid*16384 > 0 at once
      {131072, 1700000000},     // pid*16384 = 2^31 wraps to INT_MIN
      {4194303, 1700000000},    // large pid: products wrap, several halvings
      {99999, 1700000003},      // halvings in steps 1 and 2
      {32768, 1700000000},      // pid*32768 = 2^30... and 2^31 after doubling
      {1, 40},                  // t/4 = 10: step 5 reaches a multiple of 10
      {0, 1700000040},          // pid 0: every candidate is t, t/2, t/4 mod 10 = 0
      {2147483647, 2147483647}, // extremes
  };
  for (const Case& c : cases) {
    int32_t got[5], want[5];
    negenseed_values(c.pid, c.time, got);
    ref_seeds(c.pid, c.time, want);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(got[k], want[k]) << c.pid << " " << c.time << " " << k;
    EXPECT_GT(got[0], 0);
    EXPECT_GT(got[1], 0);
  }
  // Hand-checked values: pid 1234, t 1700000000.
  int32_t s[5];
  negenseed_values(1234, 1700000000, s);
  EXPECT_EQ(s[0], 1700000000 - 1234 * 16384);
  EXPECT_EQ(s[1], 850000000 - 1234 * 32768);
  // From 2027 on half the time exceeds RM48's largest seed: taken modulo
  // 900000001 (the seed a seed file could then give).
  int32_t late[5];
  negenseed_values(1, 1900000000, late);
  EXPECT_EQ(late[1], 950000000 - 32768 - 900000001);
  EXPECT_EQ(s[2], (1234 * 32768 + 1700000000) % 67108864);
  // pid 131072: 131072 * 16384 = 2^31 wraps to -2^31, so t - (-2^31) wraps
  // to negative; the halving goes on to 8192 (product 2^30).
  negenseed_values(131072, 1700000000, s);
  EXPECT_EQ(s[0], 626258176); // 1700000000 - 2^30
  // pid 0, t/4 a multiple of 10: step 5 keeps the last candidate, 0.
  negenseed_values(0, 1700000040, s);
  EXPECT_EQ(s[4], 0);
  // Same pid and second: same seeds.
  int32_t s2[5];
  negenseed_values(4242, 1710000000, s);
  negenseed_values(4242, 1710000000, s2);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(s[k], s2[k]);
}

TEST(Seeding, NegenseedSeedsBothAndWritesBanner) {
  std::string out = capture_stdout([] { negenseed(); });
  EXPECT_NE(out.find(" RANLUX INITIALIZED BY RLUXGO FROM SEEDS"), std::string::npos) << out;
  EXPECT_NE(out.find(" RM48 INITIALIZED:"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - std::strlen(kBanner)), kBanner);
}

TEST(Seeding, GrndmqStops) {
  int status = 0;
  std::string out = capture_stdout([] { grndmq(); }, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "GRNDMQ was called accidentally.\n");
}

} // namespace
