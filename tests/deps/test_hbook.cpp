// The HBOOK-style ntuple layer: forms parsed as HBOOK reads them, files
// read back by JSROOT with every value of every row, and the bytes each
// entry takes in the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "deps/cern/hbook.h"
#include "deps/root/TFile.h"
#include "deps/root/TTree.h"
#include "tests/support/ntuple_check.h"
#include "tests/support/support.h"

namespace {

struct FormCase {
  const char* form;
  // name:type:rowlength:rows:index:offset:leaflist of each column, ';'-separated
  const char* columns;
};

std::string describe(const std::vector<HbookColumn>& cols) {
  std::string s;
  for (const HbookColumn& c : cols) {
    if (!s.empty()) s += ";";
    s += c.name + ":" + c.type + ":" + std::to_string(c.RowLength()) + ":" +
         std::to_string(c.rows) + ":" + c.index + ":" + std::to_string(c.offset) + ":" +
         c.LeafList();
  }
  return s;
}

TEST(HbookForm, ParsedAsHbookReadsIt) {
  const FormCase cases[] = {
      // The event-vector blocks of the sample programs.
      {"NEV,MODE,NUMNU[0,100],IPNU(NUMNU),ABSPNU(NUMNU),PNU(3,NUMNU)",
       "NEV:I:1:1::0:NEV/I;MODE:I:1:1::4:MODE/I;NUMNU:I:1:1::8:NUMNU/I;"
       "IPNU:I:1:100:NUMNU:12:IPNU[NUMNU]/I;ABSPNU:R:1:100:NUMNU:412:ABSPNU[NUMNU]/F;"
       "PNU:R:3:100:NUMNU:812:PNU[NUMNU][3]/F"},
      {"NPAR[0,100],IPV(NPAR),IORGV(NPAR),ICRNV(NPAR),IFLGV(NPAR),"
       "                                                                   "
       "ABSPV(NPAR),PMOMV(3,NPAR),POS(3)",
       "NPAR:I:1:1::0:NPAR/I;IPV:I:1:100:NPAR:4:IPV[NPAR]/I;IORGV:I:1:100:NPAR:404:IORGV[NPAR]/I;"
       "ICRNV:I:1:100:NPAR:804:ICRNV[NPAR]/I;IFLGV:I:1:100:NPAR:1204:IFLGV[NPAR]/I;"
       "ABSPV:R:1:100:NPAR:1604:ABSPV[NPAR]/F;PMOMV:R:3:100:NPAR:2004:PMOMV[NPAR][3]/F;"
       "POS:R:3:1::3204:POS[3]/F"},
      // Types from the first letter (I to N integer, either case), from
      // the form, with sizes, bits and ranges in the field form.
      {"H,I,N,O,z,k", "H:R:1:1::0:H/F;I:I:1:1::4:I/I;N:I:1:1::8:N/I;O:R:1:1::12:O/F;"
                      "z:R:1:1::16:z/F;k:I:1:1::20:k/I"},
      {"A:I,J:R*4,U1:U,L1:L*4,X:R:16,M::[0,7],B(2,3):I",
       "A:I:1:1::0:A/I;J:R:1:1::4:J/F;U1:U:1:1::8:U1/i;L1:L:1:1::12:L1/I;X:R:1:1::16:X/F;"
       "M:I:1:1::20:M/I;B:I:6:1::24:B[3][2]/I"},
      // An index declared with the field range, a 3-dimensional column.
      {"NH:I::[0,5],Q(2,4,NH)", "NH:I:1:1::0:NH/I;Q:R:8:5:NH:4:Q[NH][4][2]/F"},
  };
  for (const FormCase& c : cases) {
    std::vector<HbookColumn> cols;
    std::string err;
    ASSERT_TRUE(hbook_parse_form(c.form, {}, cols, err)) << c.form << ": " << err;
    EXPECT_EQ(describe(cols), c.columns) << c.form;
  }
}

TEST(HbookForm, IndexFromAnEarlierBlock) {
  std::vector<HbookColumn> first, second;
  std::string err;
  ASSERT_TRUE(hbook_parse_form("N[0,20]", {}, first, err)) << err;
  ASSERT_TRUE(hbook_parse_form("E(N),KF(N)", first, second, err)) << err;
  EXPECT_EQ(describe(second), "E:R:1:20:N:0:E[N]/F;KF:I:1:20:N:80:KF[N]/I");
}

TEST(HbookForm, RefusedForms) {
  const char* bad[] = {
      "",                  // nothing
      "X(NUM)",            // index never declared
      "NUM,X(NUM)",        // index without a range
      "R[0,10]",           // range of a real
      "N[0,10],X(N,3)",    // index not in the last dimension
      "N[0,10],X(N),X(N)", // declared twice
      "D:R*8",             // 8-byte columns are not written
      "C:C*8",             // character columns are not written
      "N[5,1]",            // empty range
      "X(0)",              // zero dimension
      "X(3",               // unclosed
      "1X",                // no name
      "N[0,4],V(N):R:99",  // bits out of range
  };
  for (const char* f : bad) {
    std::vector<HbookColumn> cols;
    std::string err;
    EXPECT_FALSE(hbook_parse_form(f, {}, cols, err)) << f;
    EXPECT_FALSE(err.empty()) << f;
  }
}

// Block records laid out as the forms describe them.
struct Block1 {
  int nev, mode, numnu;
  int ipnu[100];
  float abspnu[100];
  float pnu[100][3];
};
struct Block2 {
  int ksum;
  float grid[3][2]; // G(2,3)
  unsigned flags;
};
Block1 blk1;
Block2 blk2;

class HbookFile : public ::testing::Test {
protected:
  void SetUp() override { dir = scratch_dir("hbook"); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(HbookFile, EveryValueReadBackByJsroot) {
  std::string why = jsroot_missing();
  if (!why.empty()) GTEST_SKIP() << why;
  std::string f = dir + "/layer.nt";
  int lrec = 1024, istat = -1, icycle = -1;
  hlimit(5000000);
  hropen(85, "CWNT", f.c_str(), "N", lrec, istat);
  ASSERT_EQ(istat, 0);
  hbnt(10, "VESKVEC", " ");
  hbname(10, "VESKINFO", &blk1.nev, "NEV,MODE,NUMNU[0,100],IPNU(NUMNU),ABSPNU(NUMNU),PNU(3,NUMNU)");
  hbname(10, "EXTRA", &blk2.ksum, "KSUM, G(2,3), FLAGS:U");
  ASSERT_EQ(hbook_columns(10).size(), 9u);

  const int counts[] = {0, 100, 37, 1, 0, 100};
  NtupleExpect e;
  e.tree = "h10";
  e.title = "VESKVEC";
  e.entries = 6;
  e.order = {"NEV", "MODE", "NUMNU", "IPNU", "ABSPNU", "PNU", "KSUM", "G", "FLAGS"};
  e.branches = {
      {"NEV", "NEV/I", "TLeafI", "", false, {}, true},
      {"MODE", "MODE/I", "TLeafI", "", false, {}, true},
      {"NUMNU", "NUMNU/I", "TLeafI", "", false, {}, true},
      {"IPNU", "IPNU[NUMNU]/I", "TLeafI", "NUMNU", false, {}, false},
      {"ABSPNU", "ABSPNU[NUMNU]/F", "TLeafF", "NUMNU", true, {}, false},
      {"PNU", "PNU[NUMNU][3]/F", "TLeafF", "NUMNU", true, {}, false},
      {"KSUM", "KSUM/I", "TLeafI", "", false, {}, true},
      {"G", "G[3][2]/F", "TLeafF", "", true, {}, false},
      {"FLAGS", "FLAGS/i", "TLeafI", "", false, {}, true},
  };
  for (int r = 0; r < 6; ++r) {
    // Fill the whole record, also beyond the rows stored: only the first
    // NUMNU rows may reach the file.
    blk1.nev = r + 1;
    blk1.mode = -(r * 7) + 3;
    blk1.numnu = counts[r];
    std::vector<double> ip, ab, p;
    for (int i = 0; i < 100; ++i) {
      blk1.ipnu[i] = (r + 1) * 1000 + i - 50;
      blk1.abspnu[i] = std::sqrt(static_cast<float>(i + r)) * 1.1f;
      for (int k = 0; k < 3; ++k) blk1.pnu[i][k] = static_cast<float>(i * 3 + k) * 0.37f - r;
      if (i < counts[r]) {
        ip.push_back(blk1.ipnu[i]);
        ab.push_back(blk1.abspnu[i]);
        for (int k = 0; k < 3; ++k) p.push_back(blk1.pnu[i][k]);
      }
    }
    blk2.ksum = 2147483647 - r;
    std::vector<double> g;
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 2; ++k)
        g.push_back(blk2.grid[j][k] = 1e-7f * static_cast<float>(r + j * 2 + k));
    blk2.flags = 0x80000000u + static_cast<unsigned>(r);
    hfnt(10);
    e.branches[0].rows.push_back({double(blk1.nev)});
    e.branches[1].rows.push_back({double(blk1.mode)});
    e.branches[2].rows.push_back({double(blk1.numnu)});
    e.branches[3].rows.push_back(ip);
    e.branches[4].rows.push_back(ab);
    e.branches[5].rows.push_back(p);
    e.branches[6].rows.push_back({double(blk2.ksum)});
    e.branches[7].rows.push_back(g);
    e.branches[8].rows.push_back({double(blk2.flags)});
  }
  hrout(10, icycle, " ");
  EXPECT_EQ(icycle, 1);
  hrend("CWNT");
  EXPECT_TRUE(hbook_columns(10).empty());
  std::string out;
  int st = check_ntuple(f, e, dir, out);
  EXPECT_EQ(st, 0) << out;
  EXPECT_NE(out.find(", 0 mismatches"), std::string::npos) << out;
}

// Readers take the row count of a variable column from its counter leaf, so
// rows written beyond it would pass them unseen: every entry of every
// column must take exactly 4 bytes x row length x rows in its basket (the
// entry offsets of the file), for counts 0, 1, 37 and 100.
TEST_F(HbookFile, EachEntryTakesItsRowsOnly) {
  std::string f = dir + "/bytes.nt";
  int lrec = 1024, istat = -1, icycle = -1;
  hropen(85, "CWNT", f.c_str(), "N", lrec, istat);
  ASSERT_EQ(istat, 0);
  hbnt(10, "VESKVEC", " ");
  hbname(10, "VESKINFO", &blk1.nev, "NEV,MODE,NUMNU[0,100],IPNU(NUMNU),ABSPNU(NUMNU),PNU(3,NUMNU)");
  hbname(10, "EXTRA", &blk2.ksum, "KSUM, G(2,3), FLAGS:U");
  const int counts[] = {0, 100, 37, 1, 0, 100, 2};
  const int n = static_cast<int>(sizeof counts / sizeof counts[0]);
  for (int r = 0; r < n; ++r) {
    blk1.nev = r + 1;
    blk1.numnu = counts[r];
    for (int i = 0; i < 100; ++i) {
      blk1.ipnu[i] = i;
      blk1.abspnu[i] = 0.5f * static_cast<float>(i);
      for (int k = 0; k < 3; ++k) blk1.pnu[i][k] = static_cast<float>(k);
    }
    hfnt(10);
  }
  hrout(10, icycle, " ");
  hrend("CWNT");
  // Values per row and whether the column is counted by NUMNU.
  const struct {
    const char* name;
    int row;
    bool counted;
  } cols[] = {{"NEV", 1, false},   {"MODE", 1, false}, {"NUMNU", 1, false},
              {"IPNU", 1, true},   {"ABSPNU", 1, true}, {"PNU", 3, true},
              {"KSUM", 1, false},  {"G", 6, false},     {"FLAGS", 1, false}};
  TFile in(f.c_str(), "READ");
  ASSERT_TRUE(in.IsOpen());
  auto* tree = dynamic_cast<TTree*>(in.Get("h10"));
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->GetEntries(), n);
  for (const auto& c : cols) {
    TBranch* b = tree->GetBranch(c.name);
    ASSERT_NE(b, nullptr) << c.name;
    for (int r = 0; r < n; ++r) {
      const char* data = nullptr;
      int len = -1, pos = 0;
      ASSERT_TRUE(b->GetEntryBuffer(r, &data, &len, &pos)) << c.name << " entry " << r;
      EXPECT_EQ(len, 4 * c.row * (c.counted ? counts[r] : 1)) << c.name << " entry " << r;
    }
  }
}

TEST_F(HbookFile, EmptyNtupleAndOpenFailure) {
  std::string why = jsroot_missing();
  if (!why.empty()) GTEST_SKIP() << why;
  std::string f = dir + "/empty.nt";
  int lrec = 1024, istat = -1, icycle = -1;
  hropen(85, "CWNT", f.c_str(), "N", lrec, istat);
  ASSERT_EQ(istat, 0);
  hbnt(10, "VESKVEC", " ");
  hbname(10, "VESKINFO", &blk1.nev, "NEV,NUMNU[0,100],IPNU(NUMNU)");
  hrout(10, icycle, " ");
  hrend("CWNT");
  NtupleExpect e;
  e.tree = "h10";
  e.title = "VESKVEC";
  e.entries = 0;
  e.order = {"NEV", "NUMNU", "IPNU"};
  e.branches = {{"IPNU", "IPNU[NUMNU]/I", "TLeafI", "NUMNU", false, {}, false}};
  std::string out;
  EXPECT_EQ(check_ntuple(f, e, dir, out), 0) << out;

  // A directory that does not exist: non-zero status, nothing booked.
  istat = 0;
  std::string msg = capture_stdout(
      [&] { hropen(85, "CWNT", (dir + "/no/such/dir/x.nt").c_str(), "N", lrec, istat); });
  EXPECT_NE(istat, 0);
  EXPECT_FALSE(std::filesystem::exists(dir + "/no"));
  // A form that is not understood books nothing and says why.
  hropen(85, "CWNT", f.c_str(), "N", lrec, istat);
  ASSERT_EQ(istat, 0);
  hbnt(11, "T", " ");
  msg = capture_stdout([&] { hbname(11, "B", &blk1.nev, "X(NUM)"); });
  EXPECT_NE(msg.find("HBNAME"), std::string::npos) << msg;
  EXPECT_TRUE(hbook_columns(11).empty());
  hrend("CWNT");
}

} // namespace
