// Every rejection sampler's bound against the function it bounds: one case
// per sampler, target and energy (tests/probe/bound_cases.h builds them,
// tests/probe/bound_probe.h probes).  A case is held to 1, or to the excess
// measured for it where the bound is known to lie a little below its
// function.  test_bounds_slow runs the same cases with ten times the points.
#include "tests/probe/bound_cases.h"

namespace {
PROBE_BOUND_TESTS(Bound, probe::all_cases(1));
} // namespace
