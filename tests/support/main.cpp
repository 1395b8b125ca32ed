// Test main: fatal stops throw instead of ending the test program.
#include <gtest/gtest.h>

#include "core/base/random.h"
#include "deps/cern/fortran.h"
#include "deps/lund/lund.h"
#include "tests/support/support.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  fort_set_stop_handler(&vesk_test_stop_handler);
  lurandom(&rlu); // the Lund layer draws from the generator's rlu
  return RUN_ALL_TESTS();
}
