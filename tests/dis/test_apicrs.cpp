// Multi-pion and deep-inelastic total cross sections from the tables:
// lookup and interpolation on a synthetic table, loading errors, and the
// committed tables against a fresh integration of dndxdy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/dis/apicrs.h"
#include "core/base/records.h"
#include "tests/support/support.h"
#include "tools/apicrs_integral.h"

namespace {

// Synthetic value of file F (0 proton, 1 isoscalar), block B, row R
// (0-based), column C: linear in the row so that interpolation is exact.
float synth(int f, int b, int r, int c) {
  // The value is linear in the row, so interpolation between rows has an exact expected value. For
  // example, file 1, block 2, row 25, column 1 gives 50 + 200 + 25 + 0.1 = 275.1, and halfway to
  // the next row the row term becomes 25.5.
  return (f == 0 ? 0.0f : 50.0f) + 100.0f * static_cast<float>(b) + static_cast<float>(r) +
         0.1f * static_cast<float>(c);
}

// Writes a table pair into DIR; EDIT may change a file's text before it is
// written.
void write_tables(const std::string& dir, const char* pfile, const char* pnfile,
                  const std::function<void(int, std::string&)>& edit = nullptr) {
  // File 0 goes to PFILE and file 1 to PNFILE. Each block has a header line and then
  // kApiBlockLayout[b].rows rows, numbered from 1, each with six values.
  for (int f = 0; f < 2; ++f) {
    std::ostringstream os;
    for (int b = 0; b < kApiBlocks; ++b) {
      os << "block " << b + 1 << " header\n";
      for (int r = 0; r < kApiBlockLayout[b].rows; ++r) {
        os << r + 1;
        for (int c = 0; c < 6; ++c) {
          // The layout varies to exercise the parser. Column 2's value is preceded by " , ", and
          // on rows with r % 7 == 3 a comma and a line break come before column 3, which splits
          // the row over two lines.
          os << (c == 3 && r % 7 == 3 ? ",\n  " : (c == 2 ? " , " : " ")) << synth(f, b, r, c);
        }
        // Rows 0, 5, 10, and so on end in extra text that the reader must ignore after the six
        // values.
        os << (r % 5 == 0 ? "   trailing text\n" : "\n");
      }
    }
    std::string text = os.str();
    if (edit) edit(f, text);
    std::ofstream(dir + "/" + (f == 0 ? pfile : pnfile)) << text;
  }
}

// Saves and restores veskdis and vesktarget, and runs each test inside a fresh scratch directory.
// The table files are written there and opened by bare name. The defaults are PDF 12 with BODEK 1,
// whose files are 98mod_p.dat and 98mod_pn.dat, and isoscalar carbon.
class ApicrsTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_dis_ = veskdis;
    saved_tgt_ = vesktarget;
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    cwd_ = buf;
    dir_ = scratch_dir("apicrs");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    veskdis.nepdf = 12;
    veskdis.nebodek = 1;
    vesktarget = {6, 6, 0, 12};
    // Unloading at both set-up and tear-down keeps tables cached by one test from answering
    // another test's calls.
    fnapicrs_unload();
  }
  void TearDown() override {
    fnapicrs_unload();
    veskdis = saved_dis_;
    vesktarget = saved_tgt_;
    EXPECT_EQ(chdir(cwd_.c_str()), 0);
  }
  // Wraps fnapicrs with stdout captured, so the loading lines do not reach the log. Returns the
  // cross section and leaves the multi-pion fraction in R.
  float call(float e, int ipar, int icc, float rpr, float& r) {
    float v = 0.0f;
    capture_stdout([&] { v = fnapicrs(e, ipar, icc, rpr, r); });
    return v;
  }
  VeskdisRecord saved_dis_{};
  VesktargetRecord saved_tgt_{};
  std::string cwd_, dir_;
};

} // namespace

TEST_F(ApicrsTest, LoadingLinesAndLookup) {
  write_tables(dir_, "98mod_p.dat", "98mod_pn.dat");
  float r = -1;
  // The first call loads both files and prints the two lines. The repeated call below prints
  // nothing because the tables stay loaded.
  const std::string out = capture_stdout([&] { fnapicrs(3.0f, 14, 1, -1.0f, r); });
  EXPECT_EQ(out, "Loading Cross section table for Multi-Pi productin\n"
                 "---> Loading GRV98 modified version\n");
  // Loaded once.
  EXPECT_EQ(capture_stdout([&] { fnapicrs(3.0f, 14, 1, -1.0f, r); }), "");

  // Isoscalar carbon: the isoscalar file alone.  At a table energy the
  // result is the row value; the multi-pion part comes from block 1.
  auto iso = [](int b, float row, int c) { return synth(1, b, 0, c) + row; };
  float v = call(3.0f, 14, 1, -1.0f, r); // row 26 of blocks 1 and 3
  // At 3.0 GeV, block 1 gives mpi = 50 + 0 + 25 + 0.1 = 75.1 and block 3 gives dis = 50 + 200 + 25
  // + 0.1 = 275.1. So v is about 350.2 and r = 75.1 / 350.2, about 0.2145.
  const float mpi = iso(0, 25, 1), dis = iso(2, 25, 1);
  EXPECT_NEAR(v, mpi + dis, 2e-3f);
  EXPECT_NEAR(r, mpi / (mpi + dis), 1e-5f);
  // Between rows: linear.
  v = call(3.05f, 14, 1, -1.0f, r);
  // The rows of blocks 1 and 3 start at 0.5 GeV in steps of 0.1. So 3.05 GeV falls at (3.05 - 0.5)
  // / 0.1 = 25.5 rows, and the expected value uses a row term of 25.5.
  EXPECT_NEAR(v, iso(0, 25.5f, 1) + iso(2, 25.5f, 1), 2e-3f);
  // E <= 0.5 gives 0; just above uses the first rows.
  v = call(0.5f, 14, 1, -1.0f, r);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(r, 0.0f);
  // An antineutrino code selects another column. The column order is 12, 14, 16, -12, -14, -16
  // (the codes array below), so -12 reads column 3.
  v = call(0.5001f, -12, 1, -1.0f, r);
  EXPECT_NEAR(v, iso(0, 0.001f, 3) + iso(2, 0.001f, 3), 2e-3f);
  // 6.5 starts blocks 2 and 4.
  v = call(6.5f, 16, 1, -1.0f, r);
  EXPECT_NEAR(v, iso(1, 0, 2) + iso(3, 0, 2), 2e-3f);
  // From 25 GeV: block 5, multi-pion part frozen at 24.5 GeV (row 37).
  const float frozen = iso(1, 36, 1);
  v = call(25.0f, 14, 1, -1.0f, r);
  EXPECT_NEAR(v, iso(4, 0, 1) + frozen, 2e-3f);
  v = call(3000.0f, 14, 1, -1.0f, r);
  // 3000 GeV is row 1 of block 7, which starts at 2500 GeV with a step of 500.
  const float d3000 = iso(7, 1, 1);
  EXPECT_NEAR(v, d3000 + frozen, 2e-3f);
  EXPECT_NEAR(r, frozen / (d3000 + frozen), 1e-5f);
  // Each block at its first energy.
  const float starts[] = {25.0f, 50.0f, 100.0f, 2500.0f, 20000.0f, 50000.0f};
  for (int k = 0; k < 6; ++k) {
    v = call(starts[k], -14, 1, -1.0f, r);
    // Blocks 4 to 9 at their first rows, column 4 (code -14). The frozen multi-pion part is read
    // in the same column.
    EXPECT_NEAR(v, iso(4 + k, 0, 4) + iso(1, 36, 4), 2e-3f) << starts[k];
  }
  // Up to and beyond the last row: the last row's value, continuous at 1e5.
  const float last = iso(9, 25, 1) + frozen;
  // The last block starts at 50000 GeV and reaches 1e5 at row 25, a step of 2000 GeV. At 99999 GeV
  // the row term is 25 - 1/2000, so 0.0005 is subtracted from the last value.
  EXPECT_NEAR(call(99999.0f, 14, 1, -1.0f, r), last - 0.0005f, 2e-3f);
  EXPECT_NEAR(call(100000.0f, 14, 1, -1.0f, r), last, 1e-3f);
  EXPECT_NEAR(call(150000.0f, 14, 1, -1.0f, r), last, 1e-3f);
  EXPECT_NEAR(call(1.0e7f, 14, 1, -1.0f, r), last, 1e-3f);
}

TEST_F(ApicrsTest, NeutralCurrentAndTargetMix) {
  write_tables(dir_, "98mod_p.dat", "98mod_pn.dat");
  float r, rc;
  // Neutral current: electron column, factor 0.28 (nu) / 0.38 (nubar) at 4.5.
  const float cc_e = call(4.5f, 12, 1, -1.0f, rc);
  const float nc_mu = call(4.5f, 14, 0, -1.0f, r);
  // The neutral-current result is the charged-current electron-column value scaled by a factor.
  // The fraction r comes out equal to the charged-current one, so both parts are scaled alike.
  EXPECT_NEAR(nc_mu, 0.28f * cc_e, 1e-3f);
  EXPECT_EQ(r, rc);
  const float ccb_e = call(4.5f, -12, 1, -1.0f, rc);
  EXPECT_NEAR(call(4.5f, -16, 0, -1.0f, r), 0.38f * ccb_e, 1e-3f);
  EXPECT_NEAR(call(2.0f, 14, 0, -1.0f, r), 0.26f * call(2.0f, 12, 1, -1.0f, rc), 1e-3f);
  EXPECT_NEAR(call(8.0f, -14, 0, -1.0f, r), 0.37f * call(8.0f, -12, 1, -1.0f, rc), 1e-3f);

  // Water-like target: 8 bound protons, 8 neutrons, 2 free protons:
  // weights (Np - Nn)/(Np + Nn) = 1/9 and 2 Nn/(Np + Nn) = 8/9.
  vesktarget = {8, 8, 2, 16};
  const float e = 10.0f; // row 8 of blocks 2 and 4
  auto mixed = [](int b, int row, int c) {
    // For example, block 1, row 7, column 1 gives 107.1 / 9 + 157.1 * 8 / 9 = 11.9 + 139.644 =
    // 151.544.
    return synth(0, b, row, c) / 9.0f + synth(1, b, row, c) * 8.0f / 9.0f;
  };
  EXPECT_NEAR(call(e, 14, 1, -1.0f, r), mixed(1, 7, 1) + mixed(3, 7, 1), 2e-3f);
  // RPR = 0.5 uses the isoscalar file whatever the target.
  EXPECT_NEAR(call(e, 14, 1, 0.5f, r), synth(1, 1, 7, 1) + synth(1, 3, 7, 1), 2e-3f);
  // A free-proton target gives the proton file.
  vesktarget = {0, 0, 1, 1};
  EXPECT_NEAR(call(e, 14, 1, -1.0f, r), synth(0, 1, 7, 1) + synth(0, 3, 7, 1), 2e-3f);
}

// Each case edits one file, forces a reload and expects stop status 1. The expected text must
// begin the last printed line.
TEST_F(ApicrsTest, TableErrorsStopWithOneLine) {
  struct Case {
    const char* what;
    std::function<void(int, std::string&)> edit;
    const char* expect;
  };
  const Case cases[] = {
      {"short isoscalar file",
       [](int f, std::string& t) {
         // Halving the isoscalar file's text ends it partway through its data.
         if (f == 1) t.resize(t.size() / 2);
       },
       "fnapicrs: table file 98mod_pn.dat: ends in block"},
      {"non-integer row number",
       [](int f, std::string& t) {
         if (f == 0) t.replace(t.find("\n1 ") + 1, 1, "1.0");
       },
       "fnapicrs: table file 98mod_p.dat: line 2: row number '1.0' is not an integer"},
      {"bad value",
       [](int f, std::string& t) {
         if (f == 0) t.replace(t.find("\n3 ") + 3, 1, "x");
       },
       "fnapicrs: table file 98mod_p.dat: line 4: bad value"},
      {"empty file",
       [](int f, std::string& t) {
         if (f == 0) t.clear();
       },
       "fnapicrs: table file 98mod_p.dat: ends before the header of block 1"},
      // Values tested as they are stored, in single precision.
      {"infinite in single precision",
       [](int f, std::string& t) {
         // 1e39 overflows a float and becomes infinite. 3e38 still fits in a float, but it is
         // above the 1e10 bound. In the isoscalar file the first value of row 3 is "52", hence the
         // two replaced characters.
         if (f == 0) t.replace(t.find("\n3 ") + 3, 1, "1e39");
       },
       "fnapicrs: table file 98mod_p.dat: line 4: cross section '1e39' is not a value >= 0 and "
       "<= 1e10 in single precision"},
      {"too large",
       [](int f, std::string& t) {
         if (f == 1) t.replace(t.find("\n3 ") + 3, 2, "3e38");
       },
       "fnapicrs: table file 98mod_pn.dat: line 4: cross section '3e38' is not a value >= 0 and "
       "<= 1e10 in single precision"},
      {"negative",
       [](int f, std::string& t) {
         if (f == 0) t.replace(t.find("\n3 ") + 3, 1, "-5.0");
       },
       "fnapicrs: table file 98mod_p.dat: line 4: cross section '-5.0' is not a value >= 0 and "
       "<= 1e10 in single precision"},
      {"control bytes",
       [](int f, std::string& t) {
         // A bell byte before the digit must be reported in escaped form, as \x07, in the message.
         if (f == 0) t.replace(t.find("\n3 ") + 3, 1, "\a2");
       },
       "fnapicrs: table file 98mod_p.dat: line 4: bad value '\\x072'"},
  };
  for (const Case& c : cases) {
    write_tables(dir_, "98mod_p.dat", "98mod_pn.dat", c.edit);
    fnapicrs_unload();
    int st = -1;
    float r;
    const std::string out = capture_stdout([&] { fnapicrs(3.0f, 14, 1, -1.0f, r); }, &st);
    EXPECT_EQ(st, 1) << c.what;
    // The search starts before the final newline and so finds the newline ending the previous
    // line. If there is none, npos + 1 wraps to 0 and the whole output counts as the last line.
    // rfind(expect, 0) == 0 is a prefix test.
    const std::string lastline = out.substr(out.rfind('\n', out.size() - 2) + 1);
    EXPECT_EQ(lastline.rfind(c.expect, 0), 0u) << c.what << ": " << out;
  }
  // A directory in place of a file.
  write_tables(dir_, "98mod_p.dat", "98mod_pn.dat");
  std::remove("98mod_p.dat");
  // A directory with the table's name opens but cannot be read, and the message carries the
  // system's error text.
  ASSERT_EQ(mkdir("98mod_p.dat", 0755), 0);
  fnapicrs_unload();
  {
    int st = -1;
    float r;
    const std::string out = capture_stdout([&] { fnapicrs(3.0f, 14, 1, -1.0f, r); }, &st);
    EXPECT_EQ(st, 1);
    EXPECT_NE(out.find("fnapicrs: table file 98mod_p.dat: cannot be read: Is a directory\n"),
              std::string::npos)
        << out;
  }
  rmdir("98mod_p.dat");
  // The tables are rewritten after the directory is removed, so the next case differs only by the
  // missing isoscalar file.
  write_tables(dir_, "98mod_p.dat", "98mod_pn.dat");
  // Missing file.
  std::remove("98mod_pn.dat");
  fnapicrs_unload();
  int st = -1;
  float r;
  std::string out = capture_stdout([&] { fnapicrs(3.0f, 14, 1, -1.0f, r); }, &st);
  EXPECT_EQ(st, 1);
  EXPECT_NE(out.find("fnapicrs: cannot open table file 98mod_pn.dat"), std::string::npos) << out;
  // A density choice without tables.
  veskdis.nepdf = 5;
  veskdis.nebodek = 0;
  fnapicrs_unload();
  out = capture_stdout([&] { fnapicrs(3.0f, 14, 1, -1.0f, r); }, &st);
  EXPECT_EQ(st, 1);
  // The choice is rejected with the numbers printed at a fixed width. The fnapicrs_has_tables
  // checks below separate valid PDF/BODEK pairs from invalid ones.
  EXPECT_EQ(out, " fnapicrs: no cross-section tables for PDF =   5 and BODEK =   0\n");
  EXPECT_FALSE(fnapicrs_has_tables(5, 0));
  EXPECT_FALSE(fnapicrs_has_tables(12, 2));
  EXPECT_TRUE(fnapicrs_has_tables(7, 1));
}

TEST_F(ApicrsTest, FileNamesAndLoadingLines) {
  struct P {
    int pdf, bodek;
    const char *p, *pn, *line;
  };
  for (const P& c :
       {P{7, 0, "94org_p.dat", "94org_pn.dat", "---> Loading GRV94 orginal version"},
        P{7, 1, "94mod_p.dat", "94mod_pn.dat", "---> Loading GRV94 modified version"},
        P{12, 0, "98org_p.dat", "98org_pn.dat", "---> Loading GRV98 original version"},
        P{12, 1, "98mod_p.dat", "98mod_pn.dat", "---> Loading GRV98 modified version"}}) {
    // Each of the four valid pairs maps to its own file pair and its own loading line, and the
    // line is compared as printed.
    EXPECT_STREQ(fnapicrs_proton_file(c.pdf, c.bodek), c.p);
    EXPECT_STREQ(fnapicrs_isoscalar_file(c.pdf, c.bodek), c.pn);
    write_tables(dir_, c.p, c.pn);
    veskdis.nepdf = c.pdf;
    veskdis.nebodek = c.bodek;
    fnapicrs_unload();
    float r;
    const std::string out = capture_stdout([&] { fnapicrs(1.0f, 14, 1, -1.0f, r); });
    EXPECT_EQ(out,
              std::string("Loading Cross section table for Multi-Pi productin\n") + c.line + "\n");
  }
}

// The committed tables against a fresh, tighter integration of dndxdy.
TEST(ApicrsTables, CommittedRowsReproduced) {
  // PDF and BODEK pick the committed files. Block and row are 0-based, and col follows the codes
  // order below.
  struct Row {
    int pdf, bodek, block, row, col;
  };
#ifdef __SANITIZE_ADDRESS__
  const Row rows[] = {{12, 1, 0, 25, 1}, {7, 0, 3, 7, 4}};
#else
  const Row rows[] = {{12, 1, 0, 25, 1}, {12, 0, 1, 36, 0}, {12, 1, 3, 7, 4}, {7, 0, 2, 40, 1},
                      {7, 1, 0, 12, 3},  {12, 0, 6, 10, 2}, {7, 1, 9, 25, 1}, {12, 1, 4, 5, 5}};
#endif
  const VeskdisRecord saved = veskdis;
  const int codes[6] = {12, 14, 16, -12, -14, -16};
  for (const Row& t : rows) {
    veskdis.nepdf = t.pdf;
    veskdis.nebodek = t.bodek;
    for (int iso = 0; iso < 2; ++iso) {
      const char* name =
          iso ? fnapicrs_isoscalar_file(t.pdf, t.bodek) : fnapicrs_proton_file(t.pdf, t.bodek);
      std::ifstream in(source_path(std::string("data/") + name));
      ASSERT_TRUE(in) << name;
      std::string line;
      // Skips each earlier block's header and all of its rows, then the target block's header and
      // rows up to the target. This counts one line per row, so it relies on committed rows never
      // being split across lines.
      for (int b = 0; b <= t.block; ++b) {
        std::getline(in, line);
        const int n = b < t.block ? kApiBlockLayout[b].rows : t.row + 1;
        for (int r = 0; r < n; ++r) std::getline(in, line);
      }
      std::istringstream ss(line);
      int irow;
      double v[6];
      ss >> irow;
      for (double& a : v) ss >> a;
      ASSERT_EQ(irow, t.row + 1);
      const ApiBlock& blk = kApiBlockLayout[t.block];
      // For {12, 1, 0, 25, 1} the energy is block 0's start plus 25 steps, which is 3.0 GeV as
      // found in LoadingLinesAndLookup.
      const double e = blk.e0 + t.row * static_cast<double>(blk.step);
      const bool mpi = t.block < 2;
      auto sig = [&](int had) {
        // Blocks 0 and 1 hold the multi-pion part and integrate W from 1.3 to 2.0. The other
        // blocks pass 2.0 and 0.0. The last argument, 2e-6, sets the precision of the fresh
        // integration.
        return apicrs_int::sigma_w(codes[t.col], had, e, mpi ? 1.3 : 2.0, mpi ? 2.0 : 0.0, 2e-6);
      };
      // The isoscalar value is the mean over proton (2212) and neutron (2112), and the ratio must
      // be within 1e-3 of 1.
      const double want = iso ? 0.5 * (sig(2212) + sig(2112)) : sig(2212);
      EXPECT_NEAR(v[t.col] / want, 1.0, 1e-3)
          << name << " block " << t.block + 1 << " row " << t.row + 1 << " E " << e;
    }
  }
  // This test has no fixture, so it restores veskdis itself.
  veskdis = saved;
}
