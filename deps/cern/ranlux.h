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
