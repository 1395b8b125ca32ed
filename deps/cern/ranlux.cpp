// RANLUX, Luescher's luxury version of the Marsaglia-Zaman
// subtract-with-borrow generator x(n) = x(n-10) - x(n-24) - c (mod 2^24),
// in James's form: after every 24 numbers delivered, NSKIP numbers are
// thrown away (24, 73, 199, 365 for luxury levels 1 to 4).  The 24-bit
// integers are delivered as floats x * 2^-24; a value below 2^-12 gets the
// next lag's bits added below its own, and an exact zero becomes 2^-48.
//
// Subtract-with-borrow in base 2^24 is a multi-word subtraction: written as
// one little-endian bit string (word n in bytes 3n..3n+2), the sequence
// satisfies S = (S shifted up 240 bits) - (S shifted up 576 bits) - borrow,
// with the borrow running from each word into the next.  The generator
// therefore steps 64 bits (2 2/3 words) at a time: limb k is limb-pair
// (k-4, k-3) shifted by 16 bits, minus limb k-9, minus the borrow.  The
// words are read out of the bit string only where they are delivered;
// skipped words are never unpacked.
#include "deps/cern/ranlux.h"

#include <cstring>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "deps/cern/fortran.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the packed RANLUX words assume a little-endian machine");

namespace ranlux_detail {
Block block = {{}, 24};
}

namespace {

constexpr int kMaxLev = 4;
constexpr int kDefaultLev = 3;
constexpr int32_t kDefaultSeed = 314159265;
constexpr int kSkipOfLevel[kMaxLev + 1] = {0, 24, 73, 199, 365};
constexpr int32_t kGiga = 1000000000;
constexpr int kLimbs = 1536; // bit-string buffer, 64-bit limbs (4096 words)

struct State {
  uint64_t w[kLimbs + 1]; // the bit string; one spare limb for word reads
  int front = 9;          // limbs computed so far
  long long pos = 24;     // next word to deliver (or to skip to)
  uint64_t carry = 0;     // borrow into limb FRONT, 0 or 1
  int nskip = kSkipOfLevel[kDefaultLev];
  int start = 0; // position in the block of the next number after a restart
  bool seeded = false;
};
State st;

inline int32_t word(long long n) {
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(st.w) + 3 * n, 4);
  return static_cast<int32_t>(v & 0xffffffu);
}

bool g_portable = false; // step with the portable loop even where there is assembly

// Limbs FRONT..TO-1, with the borrow from plain comparisons.
void compute_portable(int to) {
  uint64_t* w = st.w;
  uint64_t c = st.carry;
  for (int k = st.front; k < to; ++k) {
    const uint64_t a = (w[k - 4] >> 16) | (w[k - 3] << 48);
    const uint64_t b = w[k - 9];
    const uint64_t d = a - b;
    const uint64_t c1 = a < b;
    w[k] = d - c;
    c = c1 | (d < c);
  }
  st.carry = c;
  st.front = to;
}

#if defined(__x86_64__)
// Limbs FRONT..TO-1, with the borrow in the carry flag.
void compute_x86(int to) {
  uint64_t* w = st.w;
  unsigned char c = static_cast<unsigned char>(st.carry);
  int k = st.front;
  // Three limbs at a time: each of the three reads only limbs of earlier
  // groups, so the three shifts come first and the borrows run through
  // three subtractions in a row; the last four limbs stay in registers.
  if (k + 3 <= to) {
    uint64_t r4 = w[k - 4], r3 = w[k - 3], r2 = w[k - 2], r1 = w[k - 1];
    for (; k + 3 <= to; k += 3) {
      const uint64_t a0 = (r4 >> 16) | (r3 << 48);
      const uint64_t a1 = (r3 >> 16) | (r2 << 48);
      const uint64_t a2 = (r2 >> 16) | (r1 << 48);
      uint64_t d0 = a0, d1 = a1, d2 = a2;
      // The borrow stays in the carry flag through the three subtractions.
      asm("addb $0xff, %[c]\n\t"
          "sbbq %[b0], %[d0]\n\t"
          "sbbq %[b1], %[d1]\n\t"
          "sbbq %[b2], %[d2]\n\t"
          "setb %[c]"
          : [d0] "+r"(d0), [d1] "+r"(d1), [d2] "+r"(d2), [c] "+q"(c)
          : [b0] "m"(w[k - 9]), [b1] "m"(w[k - 8]), [b2] "m"(w[k - 7])
          : "cc");
      w[k] = d0;
      w[k + 1] = d1;
      w[k + 2] = d2;
      r4 = r1;
      r3 = d0;
      r2 = d1;
      r1 = d2;
    }
  }
  for (; k < to; ++k) {
    const uint64_t a = (w[k - 4] >> 16) | (w[k - 3] << 48);
    unsigned long long d;
    c = _subborrow_u64(c, a, w[k - 9], &d);
    w[k] = d;
  }
  st.carry = c;
  st.front = to;
}
#endif

// Limbs FRONT..TO-1.
void compute_to(int to) {
#if defined(__x86_64__)
  if (!g_portable) [[likely]] {
    compute_x86(to);
    return;
  }
#endif
  compute_portable(to);
}

// Moves the string down by a multiple of 3 limbs (8 words), keeping the 9
// limbs the recurrence reads and the 9 words before POS.
void compact() {
  long long keep = 8LL * (st.front - 9);
  if (3 * (st.pos - 9) < keep) keep = 3 * (st.pos - 9);
  const int j = static_cast<int>(keep / 24);
  if (j <= 0) return;
  std::memmove(st.w, st.w + 3 * j, static_cast<size_t>(st.front - 3 * j) * sizeof(uint64_t));
  st.front -= 3 * j;
  st.pos -= 8LL * j;
}

// Makes the words before END final.
void compute_words(long long end) {
  for (;;) {
    const long long need = (3 * end + 7) / 8;
    if (need <= st.front) return;
    if (need <= kLimbs) {
      compute_to(static_cast<int>(need));
      return;
    }
    compute_to(kLimbs);
    const long long before = st.pos;
    compact();
    end -= before - st.pos;
  }
}

// One block: NOUT numbers into block.out[24 - NOUT ..], then the luxury
// skip.
void run_block(int nout) {
  if (st.front + 64 > kLimbs) compact();
  const long long p0 = st.pos;
  compute_words(p0 + nout);
  const long long p = st.pos; // compute_words may have moved the string
  float* out = ranlux_detail::block.out + (24 - nout);
  for (int i = 0; i < nout; ++i) {
    const int32_t d = word(p + i);
    float r = static_cast<float>(d) * 0x1p-24f;
    if (d < 4096) [[unlikely]] {
      r = r + static_cast<float>(word(p + i - 9)) * 0x1p-48f;
      if (r == 0.0f) r = 0x1p-48f;
    }
    out[i] = r;
  }
  st.pos = p + nout + st.nskip;
}

// Advances the sequence by N raw steps without delivering anything; the
// words are computed when the next block needs them.
void advance(long long n) { st.pos += n; }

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
  // The generator consumes the last word first: word 0 is the 24th value.
  unsigned char* bytes = reinterpret_cast<unsigned char*>(st.w);
  std::memset(st.w, 0, 10 * sizeof(uint64_t));
  for (int k = 0; k < 24; ++k) {
    const uint32_t x = static_cast<uint32_t>(v[23 - k]);
    bytes[3 * k] = static_cast<unsigned char>(x);
    bytes[3 * k + 1] = static_cast<unsigned char>(x >> 8);
    bytes[3 * k + 2] = static_cast<unsigned char>(x >> 16);
  }
  st.front = 9;
  st.pos = 24;
  st.carry = v[23] == 0 ? 1 : 0;
  st.start = 0;
  st.seeded = true;
  ranlux_detail::block.pos = 24;
}

} // namespace
namespace ranlux_detail {
void set_portable(bool on) { g_portable = on; }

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
