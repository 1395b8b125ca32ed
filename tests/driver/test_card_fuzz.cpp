// Mutated copies of the example card file run through the four programs
// (tools/fuzz_cards, a fixed seed): none may crash, run past its time limit
// or end normally with a value in its output file that is no finite number.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/ntuple_check.h"
#include "tests/support/support.h"

// Mutated cards a run: fewer under the sanitizers, where one run costs
// about ten times as much (tools/fuzz_cards.sh runs 10^5 by hand).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRuns = 400;
#else
constexpr int kRuns = 1000;
#endif

TEST(CardFuzz, MutatedCardsNeitherCrashNorHangNorWriteNonFiniteValues) {
  const std::string tool = std::string(VESK_BINARY_DIR) + "/tools/fuzz_cards";
  struct stat st;
  if (::stat(tool.c_str(), &st) != 0) GTEST_SKIP() << "no " << tool;
  const std::string work = scratch_dir("cardfuzz");
  std::string out;
  const int rc = run_command(tool + " --runs " + std::to_string(kRuns) + " --seed 24 --jobs 3 --timeout 30 --work " + work,
                             out);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("fuzz_cards: 0 failing runs"), std::string::npos) << out;
}
