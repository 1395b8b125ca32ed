// The cases of test_bounds with ten times the random points of each: the
// dense probe (label slow).
#include "tests/probe/bound_cases.h"

namespace {
PROBE_BOUND_TESTS(DenseBound, probe::all_cases(10));
} // namespace
