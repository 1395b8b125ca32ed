// Uniform random numbers and the seeding of the two generators.
//
// RANLUX (luxury 3) serves every physics routine through rlu and ranf;
// RM48 serves only the RAMBO phase-space generator.  Both are seeded once,
// at start-up, by nerdseed or negenseed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "deps/cern/ranlux.h"

namespace rlu_detail {
extern std::uint64_t count;  // draws so far
extern const float* script;  // scripted numbers (tests), null in a run
float script_next();
} // namespace rlu_detail

// Next RANLUX number, uniform in (0, 1); the argument is ignored.
inline float rlu(int /*idummy*/ = 0) {
  ++rlu_detail::count;
  if (rlu_detail::script) [[unlikely]]
    return rlu_detail::script_next();
  return ranlux_next();
}

// Draws N numbers and drops them, as N calls of rlu would (the same count,
// the same scripted numbers used up).
void rlu_skip(int n);

// The next number of the same sequence as rlu.
float ranf();

// Largest RM48 seed: RM48 is defined for seeds 0 to 900000000.
constexpr int32_t kRm48SeedMax = 900000000;

// Seeds RANLUX and RM48 from the five integers of the file named by RANFILE;
// an RM48 seed outside 0 to kRm48SeedMax stops the run with one line.
void nerdseed();

// Seeds RANLUX and RM48 from the process id and the time.
void negenseed();

// Seeds derived from process id IPID and time ITIME (seconds since 1970),
// with 32-bit wrap-around arithmetic; the five values negenseed uses.  The
// RM48 seed is taken modulo kRm48SeedMax + 1 into RM48's range (from 2027
// half the time alone exceeds it).
void negenseed_values(int32_t ipid, int32_t itime, int32_t seeds[5]);

// Writes the five-line banner of the dummy tau-library seeding routine.
void rmarin(int istau1, int istau2, int istau3);

// Stub that nothing calls: writes a line and stops.
void grndmq();

// Test seam: rlu (and ranf) replay VALUES[0..N-1] in order instead of
// RANLUX; drawing past the end is a fatal test error.  N = 0 ends it.
void rlu_script(const float* values, std::size_t n);

// Number of rlu/ranf draws since the start of the process (or the last
// rlu_script call).
std::uint64_t rlu_count();
