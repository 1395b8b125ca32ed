// The cases of test_bounds with ten times the random points of each: the
// dense probe (label slow).
#include "tests/probe/bound_cases.h"

namespace {

class DenseBound : public ::testing::TestWithParam<probe::Case> {};

TEST_P(DenseBound, NeverBelowItsFunction) { probe::check(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Samplers, DenseBound, ::testing::ValuesIn(probe::all_cases(10)),
                         [](const auto& info) { return info.param.name; });

} // namespace
