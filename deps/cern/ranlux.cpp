// RANLUX, Luescher's luxury version of the Marsaglia-Zaman
// subtract-with-borrow generator x(n) = x(n-10) - x(n-24) - c (mod 2^24),
// in James's form: after every 24 numbers delivered, NSKIP numbers are
// thrown away (24, 73, 199, 365 for luxury levels 1 to 4).  The 24-bit
// integers are delivered as floats x * 2^-24; a value below 2^-12 gets the
// next lag's bits added below its own, and an exact zero becomes 2^-48.
//
// The generator runs on a linear buffer: words 0..23 hold the last 24
// values, oldest first, and a block is computed forward from there and its
// tail copied back, so the inner loop has no ring-index arithmetic.
#include "deps/cern/ranlux.h"

#include <cstring>

#include "deps/cern/fortran.h"

namespace ranlux_detail {
Block block = {{}, 24};
}

namespace {

constexpr int kMaxLev = 4;
constexpr int kDefaultLev = 3;
constexpr int32_t kDefaultSeed = 314159265;
constexpr int kSkipOfLevel[kMaxLev + 1] = {0, 24, 73, 199, 365};
constexpr int kMaxSkip = 2000 - 24; // largest p accepted is 2000
constexpr int32_t kGiga = 1000000000;

struct State {
  int32_t x[24 + 24 + kMaxSkip]; // lag window, then the block computed forward
  int32_t carry = 0;             // borrow, 0 or 1
  int nskip = kSkipOfLevel[kDefaultLev];
  int start = 0; // position in the block of the next number after a restart
  bool seeded = false;
};
State st;

// One block: NOUT numbers into block.out[24 - NOUT ..], then the luxury
// skip; the lag window moves forward by NOUT + nskip.
void run_block(int nout) {
  int32_t* x = st.x;
  int32_t c = st.carry;
  const int total = nout + st.nskip;
  float* out = ranlux_detail::block.out + (24 - nout);
  for (int m = 24; m < 24 + nout; ++m) {
    int32_t d = x[m - 10] - x[m - 24] - c;
    c = static_cast<int32_t>(static_cast<uint32_t>(d) >> 31);
    d += c << 24;
    x[m] = d;
    float r = static_cast<float>(d) * 0x1p-24f;
    if (d < 4096) [[unlikely]] {
      r = r + static_cast<float>(x[m - 9]) * 0x1p-48f;
      if (r == 0.0f) r = 0x1p-48f;
    }
    *out++ = r;
  }
  for (int m = 24 + nout; m < 24 + total; ++m) {
    int32_t d = x[m - 10] - x[m - 24] - c;
    c = static_cast<int32_t>(static_cast<uint32_t>(d) >> 31);
    x[m] = d + (c << 24);
  }
  st.carry = c;
  std::memmove(x, x + total, 24 * sizeof(int32_t));
}

// Advances the sequence by N raw steps without delivering anything.
void advance(long long n) {
  int32_t* x = st.x;
  int32_t c = st.carry;
  while (n > 0) {
    const int chunk = n > kMaxSkip + 24 ? kMaxSkip + 24 : static_cast<int>(n);
    for (int m = 24; m < 24 + chunk; ++m) {
      int32_t d = x[m - 10] - x[m - 24] - c;
      c = static_cast<int32_t>(static_cast<uint32_t>(d) >> 31);
      x[m] = d + (c << 24);
    }
    std::memmove(x, x + chunk, 24 * sizeof(int32_t));
    n -= chunk;
  }
  st.carry = c;
}

// The 24 starting words from the seed by the multiplicative congruential
// generator 40014 mod 2147483563 (Schrage's method, exact in 32 bits).
void fill_from_seed(int32_t jseed) {
  int32_t v[24];
  for (int i = 0; i < 24; ++i) {
    int32_t k = jseed / 53668;
    jseed = 40014 * (jseed - k * 53668) - k * 12211;
    if (jseed < 0) jseed += 2147483563;
    v[i] = jseed % (1 << 24);
  }
  // The generator consumes the last word first: x(0) is the 24th value.
  for (int k = 0; k < 24; ++k) st.x[k] = v[23 - k];
  st.carry = st.x[0] == 0 ? 1 : 0;
  st.start = 0;
  st.seeded = true;
  ranlux_detail::block.pos = 24;
}

} // namespace

namespace ranlux_detail {
void refill() {
  if (!st.seeded) {
    fort_write("(A,I12)", {" RANLUX DEFAULT INITIALIZATION: ", kDefaultSeed});
    st.nskip = kSkipOfLevel[kDefaultLev];
    fort_write("(A,I2,A,I4)",
               {" RANLUX DEFAULT LUXURY LEVEL =  ", kDefaultLev, "      p =", st.nskip + 24});
    fill_from_seed(kDefaultSeed);
  }
  const int start = st.start;
  st.start = 0;
  run_block(24 - start);
  block.pos = start;
}
} // namespace ranlux_detail

void ranlux(float* rvec, int lenv) {
  for (int i = 0; i < lenv; ++i) rvec[i] = ranlux_next();
}

void rluxgo(int lux, int32_t ins, int32_t k1, int32_t k2) {
  int luxlev;
  if (lux < 0) {
    luxlev = kDefaultLev;
  } else if (lux <= kMaxLev) {
    luxlev = lux;
  } else if (lux < 24 || lux > 2000) {
    luxlev = kMaxLev;
    fort_write("(A,I7)", {" RANLUX ILLEGAL LUXURY RLUXGO: ", lux});
  } else {
    luxlev = lux;
    for (int l = 0; l <= kMaxLev; ++l)
      if (lux == kSkipOfLevel[l] + 24) luxlev = l;
  }
  if (luxlev <= kMaxLev) {
    st.nskip = kSkipOfLevel[luxlev];
    fort_write("(A,I2,A,I4)",
               {" RANLUX LUXURY LEVEL SET BY RLUXGO :", luxlev, "     P=", st.nskip + 24});
  } else {
    st.nskip = luxlev - 24;
    fort_write("(A,I5)", {" RANLUX P-VALUE SET BY RLUXGO TO:", luxlev});
  }
  if (ins < 0) fort_line(" Illegal initialization by RLUXGO, negative input seed");
  int32_t jseed;
  if (ins > 0) {
    jseed = ins;
    fort_write("(A,3I12)", {" RANLUX INITIALIZED BY RLUXGO FROM SEEDS", jseed, k1, k2});
  } else {
    jseed = kDefaultSeed;
    fort_line(" RANLUX INITIALIZED BY RLUXGO FROM DEFAULT SEED");
  }
  fill_from_seed(jseed);

  // Restart at a break point: skip K1 + 1e9*K2 raw numbers (delivered and
  // skipped alike) and find the position inside the block of 24.
  if (k1 != 0 || k2 != 0) {
    const long long n1 = k1 > 0 ? k1 : 0;
    const long long n2 = k2 > 0 ? k2 : 0;
    for (long long o = 0; o < n2; ++o) advance(kGiga);
    advance(n1);
    const long long p = st.nskip + 24;
    long long in24 = n1 % p;
    if (n2 > 0) in24 = (n2 * (kGiga % p) + in24) % p;
    if (in24 > 23) {
      fort_line("  Error in RESTARTING with RLUXGO:");
      fort_write("(A,3I11,A,I5)",
                 {"  The values", ins, k1, k2, " cannot occur at luxury level", luxlev});
      in24 = 0;
    }
    st.start = static_cast<int>(in24);
  }
}
