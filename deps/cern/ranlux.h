// RANLUX: Luescher's subtract-with-borrow generator with luxury levels
// (James's implementation), and RM48, Marsaglia-Zaman's 48-bit RANMAR.
#pragma once

#include <cstdint>

// Fills RVEC[0..LENV-1] with the next RANLUX numbers in (0, 1).
void ranlux(float* rvec, int lenv);

// Starts RANLUX at luxury level LUX from seed INS, then skips K1 + K2*1e9
// numbers.
void rluxgo(int lux, int32_t ins, int32_t k1, int32_t k2);

// Fills RVEC[0..LENV-1] with the next RM48 numbers in (0, 1), double
// precision.
void rm48(double* rvec, int lenv);

// Starts RM48 from seed IJKLIN, then skips NTOTIN + NTOT2N*1e9 numbers.
void rm48in(int32_t ijklin, int32_t ntotin, int32_t ntot2n);

// RANLUX delivers its numbers from blocks of 24; the block is refilled
// (24 numbers, then the luxury skip) when it runs out.
namespace ranlux_detail {
struct Block {
  float out[24]; // the numbers of the current block
  int pos;       // next one to deliver; 24 when the block is used up
};
extern Block block;
void refill();
// Test seam: true steps the generator with its portable loop even where
// the x86-64 assembly is built; the numbers are the same.
void set_portable(bool on);
} // namespace ranlux_detail

// The next RANLUX number, as ranlux(&r, 1) gives it.
inline float ranlux_next() {
  ranlux_detail::Block& b = ranlux_detail::block;
  if (b.pos >= 24) [[unlikely]]
    ranlux_detail::refill();
  return b.out[b.pos++];
}

// Passes over the next N RANLUX numbers, as N calls of ranlux_next would.
inline void ranlux_skip(int n) {
  ranlux_detail::Block& b = ranlux_detail::block;
  while (n > 0) {
    if (b.pos >= 24) ranlux_detail::refill();
    const int take = n < 24 - b.pos ? n : 24 - b.pos;
    b.pos += take;
    n -= take;
  }
}

namespace rm48_detail {
// The 97 starting words of RANMAR for seed IJKL, BITS bits each (48 for
// RM48, 24 for the single-precision RANMAR); returns 2^-(BITS+1).
double fill_lagged(int32_t ijkl, int bits, double u[97]);
} // namespace rm48_detail
