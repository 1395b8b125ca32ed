// The bound quasi-elastic table: loading, the format checks, the
// interpolation edge cases, and the neutral-current values drawn from it.
// The fixture table holds value(s, k, j) = 100 s + k + j/8 (0-based
// indices), exact in single precision, so every interpolation is known.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/qe/qe.h"
#include "core/base/records.h"
#include "tests/support/support.h"

namespace {

// Table file name; the tests write it into the scratch directory that SetUp makes current, and the
// loader's messages quote it.
constexpr const char* kFile = "ccqe_xsec_ma1.2.dat";

// Fixture value at slice s, record k, column j; for example value(5, 124, 8) = 500 + 124 + 1 =
// 625. j/8 is a binary fraction, so every value and every midpoint is exact in single precision.
float value(int s, int k, int j) { return 100.0f * s + k + j / 8.0f; }

// Header and 1090 records, one line each.
std::vector<std::string> fixture_lines() {
  std::vector<std::string> l;
  // Header: the tag 121, 1.21, and nine column momenta from 0.205 to 0.285 in steps of 0.01. The
  // format checks alter the tag or one momentum to get the "not compatible" message.
  l.push_back("121 1.21 0.205 0.215 0.225 0.235 0.245 0.255 0.265 0.275 0.285");
  char buf[512];
  for (int s = 0; s < 6; ++s) {
    // Record counts and energies come from qe_detail, so every fixture energy lies on the grid the
    // loader checks. Record numbers restart at 1 in each slice.
    for (int k = 0; k < qe_detail::table_points(s); ++k) {
      int n = std::snprintf(buf, sizeof buf, "%d %.4f", k + 1, qe_detail::table_energy(s, k));
      for (int j = 0; j < 9; ++j)
        n += std::snprintf(buf + n, sizeof buf - n, " %.4f", value(s, k, j));
      l.push_back(buf);
    }
  }
  return l;
}

class QeTable : public ::testing::Test {
protected:
  // Each test runs in a fresh scratch directory with the loader reset, so the first evaluation
  // always reads the file again.
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    dir_ = scratch_dir("qe-table");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    fnelspau_reset();
    // Sets pfsurf exactly on the third column, 0.225, which is printed in single precision as
    // 0.224999994.
    nenupr.pfsurf = 0.225f;
  }
  // Resets the loader again so a loaded table does not carry into other tests, then restores the
  // working directory.
  void TearDown() override {
    fnelspau_reset();
    ASSERT_EQ(chdir(old_cwd_.c_str()), 0);
  }
  void write(const std::vector<std::string>& lines, const std::string& sep = "\n") {
    std::ofstream f(kFile);
    for (const auto& s : lines) f << s << sep;
  }
  // Output and stop status of the first evaluation.
  std::string first_call(int* status) {
    // The tests read status 1 as a stopped run and -1 as a run that completed.
    return capture_stdout([] { fnelspau_intpol(1.0f, 14); }, status);
  }
  std::string old_cwd_, dir_;
};

TEST_F(QeTable, LoadsOnceAndAnnouncesBeforeLoading) {
  write(fixture_lines());
  std::string out = capture_stdout([] { fnelspau_select(1.0f, 14); });
  const auto a = out.find("Interpolated CCQE cross section is used");
  const auto b = out.find("Loading Cross section table for QE : MA=1.2");
  const auto c = out.find("Completed CCQE cross-section loading.");
  ASSERT_NE(a, std::string::npos) << out;
  EXPECT_NE(out.find("0.224999994"), std::string::npos) << out; // pfsurf
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // With the file gone, any later attempt to reopen it would print an error; the empty output
  // shows the table was loaded only once.
  std::remove(kFile); // never read again
  out = capture_stdout([] {
    fnelspau_select(2.0f, -12);
    fnelspau_intpol(2.0f, 12);
  });
  EXPECT_EQ(out, "");
  // Last record of the last slice: 500 + 124 + 1.
  EXPECT_EQ(qecrs.xsec[5][124][8], value(5, 124, 8));
  // Record index 125 lies beyond slice 5's records, so it stays zero.
  EXPECT_EQ(qecrs.xsec[5][125][0], 0.0f); // unused part of the tau slices
}

TEST_F(QeTable, InterpolationEdgeCases) {
  write(fixture_lines());
  struct Case {
    float pf, e;
    int ipar;
    float want;
  };
  // Interpolation weight for 10.5 GeV between the neighbouring grid energies 9.975 and 11.0: 0.525
  // / 1.025.
  const float w105 = (10.5f - 9.975f) / (11.0f - 9.975f);
  // The wants show how ipar selects a slice: 12, -12, 14, -14, 16 and -16 take slices 0 to 5. Take
  // {0.23, 0.075, 12}: slice 0, record 1 gives 1, and pfsurf halfway between columns 2 and 3 gives
  // 2.5/8.
  const Case cases[] = {
      // On the third column exactly: that column alone.
      {0.225f, 0.03f, 12, 0.1f + 2 / 8.0f},
      {0.225f, 0.025f, 12, 0.0f}, // at the first energy point
      {0.225f, 0.0f, 12, 0.0f},
      {0.205f, 1.0f, 14, 0.0f}, // first column edge: outside
      {0.2851f, 1.0f, 14, 0.0f},
      {0.285f, 0.075f, -12, 101.0f + 1.0f}, // ninth column
      {0.23f, 0.075f, 12, 1.0f + 2.5f / 8.0f},
      {0.225f, 10.5f, 14, 200.0f + 199.0f + w105 + 0.25f},
      {0.225f, 25.0f, 14, 200.0f + 209.0f + 0.25f}, // held above 20 GeV
      {0.225f, 25.0f, -14, 300.0f + 209.0f + 0.25f},
      {0.225f, 70.0f, 16, 400.0f + 124.0f + 0.25f}, // held above 60 GeV
      {0.225f, 70.0f, -16, 500.0f + 124.0f + 0.25f},
      {0.225f, 2.7f, 16, 0.0f},
      {0.225f, 10.0f, 16, 400.0f + 73.0f + 0.25f}, // the interval (9.9, 10.0]
      {0.225f, 10.5f, 16, 400.0f + 74.5f + 0.25f}, // second 10.0 point to 11
      {0.225f, 11.0f, -16, 500.0f + 75.0f + 0.25f},
      {0.225f, 1.0f, 13, 0.0f},
  };
  for (const Case& c : cases) {
    nenupr.pfsurf = c.pf;
    // Output is captured because the first evaluation announces the loading.
    capture_stdout([&] {
      // The tolerance is relative, with an absolute floor for the cases whose expected value is
      // zero.
      EXPECT_NEAR(fnelspau_intpol(c.e, c.ipar), c.want, 2e-5f * (1.0f + c.want))
          << c.pf << " " << c.e << " " << c.ipar;
    });
  }
}

TEST_F(QeTable, FreeFormatRecords) {
  // Records split over lines, commas, exponents with D, trailing values
  // skipped up to the end of the line.
  std::vector<std::string> l = fixture_lines();
  // The header runs over three lines, with commas and a blank line; text after the ninth momentum
  // is ignored.
  l[0] = "121, 1.21, 0.205 0.215 0.225\n 0.235 0.245 0.255\n\n0.265 0.275 0.2850 extra stuff";
  // D and d exponents are read like E. The values past the ninth column, 9 9 9 junk, are skipped
  // to the end of the line.
  l[1] = "1 0.025 0.0D0 0.125d0 2.5E-1 0.375 0.5 0.625 0.75 0.875 1.0 9 9 9 junk";
  // This record continues on the next line.
  l[2] = "2,0.075,\n1.0,1.125,1.25,1.375,1.5,1.625,1.75,1.875,2.0";
  write(l);
  int st;
  capture_stdout([] { fnelspau_intpol(1.0f, 14); }, &st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(qecrs.xsec[0][0][1], 0.125f);
  EXPECT_EQ(qecrs.xsec[0][1][8], 2.0f);
  // Record 2, unchanged from the fixture, still lands in its own slot, so the split records did
  // not shift the reading.
  EXPECT_EQ(qecrs.xsec[0][2][0], value(0, 2, 0));
}

TEST_F(QeTable, FormatChecksStopTheRun) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::string>&)> spoil;
    const char* message;
    bool loading_line;
  };
  const Case cases[] = {
      {"tag 120", [](auto& l) { l[0][2] = '0'; }, "This QE cross-section table is not compatible.",
       true},
      {"column momentum off", [](auto& l) { l[0].replace(l[0].find("0.245"), 5, "0.2465"); },
       "This QE cross-section table is not compatible.", true},
      {"energy off its grid point",
       [](auto& l) { l[300].replace(l[300].find(" 4.475"), 6, " 4.4765"); },
       "Cross-section table seems to be corrupted.", true},
      {"tau energy off", [](auto& l) { l[841].replace(l[841].find(" 2.7000"), 7, " 2.6980"); },
       "Cross-section table seems to be corrupted.", true},
      {"short file", [](auto& l) { l.resize(1000); },
       "ccqe_xsec_ma1.2.dat: end of file in record 1000 of 1090", true},
      {"empty file", [](auto& l) { l.clear(); }, "ccqe_xsec_ma1.2.dat: end of file in the header",
       true},
      {"unreadable value", [](auto& l) { l[5].replace(l[5].rfind(' '), 1, " x"); },
       "ccqe_xsec_ma1.2.dat: unreadable value", true},
      {"real tag", [](auto& l) { l[0].replace(0, 3, "121.0"); },
       "ccqe_xsec_ma1.2.dat: unreadable integer '121.0' in the header", true},
      {"NaN value", [](auto& l) { l[7].replace(l[7].rfind(' '), std::string::npos, " NaN"); },
       "ccqe_xsec_ma1.2.dat: invalid cross section 'NaN' in record 7 of 1090", true},
      {"negative value", [](auto& l) { l[9].replace(l[9].rfind(' '), std::string::npos, " -1.0"); },
       "ccqe_xsec_ma1.2.dat: invalid cross section", true},
      // Tested as stored, in single precision, with the line named.
      {"infinite in single precision",
       [](auto& l) { l[7].replace(l[7].rfind(' '), std::string::npos, " 1e39"); },
       "ccqe_xsec_ma1.2.dat: invalid cross section '1e39' in record 7 of 1090 (line 8): not a "
       "value >= 0 and <= 1e10 in single precision",
       true},
      {"too large", [](auto& l) { l[7].replace(l[7].rfind(' '), std::string::npos, " 3e38"); },
       "ccqe_xsec_ma1.2.dat: invalid cross section '3e38' in record 7 of 1090 (line 8)", true},
      {"control bytes", [](auto& l) { l[5].replace(l[5].rfind(' '), 1, " \x7f"); },
       "ccqe_xsec_ma1.2.dat: unreadable value '\\x7f", true},
  };
  for (const Case& c : cases) {
    // Without the reset, a table loaded by an earlier case would be reused and the file never
    // read.
    fnelspau_reset();
    // Index 0 of the lines is the header, so l[300] holds the record read 300th.
    std::vector<std::string> l = fixture_lines();
    c.spoil(l);
    write(l);
    int st;
    const std::string out = first_call(&st);
    EXPECT_EQ(st, 1) << c.name;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
    EXPECT_EQ(out.find("Loading Cross section table") != std::string::npos, c.loading_line)
        << c.name;
    EXPECT_EQ(out.find("Completed"), std::string::npos) << c.name;
    // Column 1 of the first record would hold 0.125 if anything had been stored.
    EXPECT_EQ(qecrs.xsec[0][0][1], 0.0f) << c.name; // nothing stored
  }
  // Within 0.001 of the grid point is accepted.
  fnelspau_reset();
  std::vector<std::string> l = fixture_lines();
  // 0.0009 from the grid energy, inside the 0.001 allowance. The failing case above is 0.0015
  // away.
  l[300].replace(l[300].find(" 4.475"), 6, " 4.4759");
  write(l);
  int st;
  first_call(&st);
  EXPECT_EQ(st, -1);
}

// No file is written in this test.
TEST_F(QeTable, MissingFileIsOneClearLine) {
  int st;
  const std::string out = first_call(&st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(out,
            "ccqe_xsec_ma1.2.dat: cannot open the quasi-elastic cross-section table (No such file "
            "or directory)\n");
}

TEST_F(QeTable, DirectoryIsNamed) {
  // A directory carries the table's name, so the failure has to be reported as a read error.
  ASSERT_EQ(mkdir(kFile, 0755), 0);
  int st;
  const std::string out = first_call(&st);
  rmdir(kFile);
  EXPECT_EQ(st, 1);
  EXPECT_NE(out.find("ccqe_xsec_ma1.2.dat: cannot be read: Is a directory\n"), std::string::npos)
      << out;
}

TEST_F(QeTable, BoundNeutralCurrentUsesTheTable) {
  write(fixture_lines());
  nenupr.pfsurf = 0.23f;
  capture_stdout([] {
    const float e = 1.3f;
    const float se = fnelspau_select(e, 12), sb = fnelspau_select(e, -12);
    EXPECT_GT(se, 0.0f);
    EXPECT_FLOAT_EQ(fnelspan(e, 14, 2212), 0.153f * se);
    EXPECT_FLOAT_EQ(fnelspan(e, 16, 2112), 0.153f * se * 1.5f);
    EXPECT_FLOAT_EQ(fnelspan(e, -14, 2212), 0.218f * sb);
    EXPECT_FLOAT_EQ(fnelspan(e, -12, 2112), 0.218f * sb);
  });
}

// fnelspan on its own triggers the announcement and the load.
TEST_F(QeTable, FirstBoundNeutralCurrentCallLoadsAndAnnounces) {
  write(fixture_lines());
  const std::string out = capture_stdout([] { fnelspan(1.0f, 14, 2112); });
  EXPECT_NE(out.find("Interpolated CCQE cross section is used"), std::string::npos);
  EXPECT_NE(out.find("Completed CCQE cross-section loading."), std::string::npos);
}

} // namespace
