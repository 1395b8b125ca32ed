// Reading damaged files: every truncation and a spread of corrupted bytes
// of a valid tree file must give messages, never a crash or a read outside
// the file (the sanitizer build checks the latter).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "deps/root/TFile.h"
#include "deps/root/TTree.h"
#include "tests/support/support.h"
#include "veskclass/VeskVect.h"
#include "veskclass/VeskVtx.h"

namespace {

std::string writeSmallTree(const std::string& dir) {
  std::string path = dir + "/good.root";
  TFile f(path.c_str(), "RECREATE", "", 1);
  TTree t("vesktree", "Vesk Tree", 99);
  auto* v = new VeskVect(0);
  t.Branch("vectorbranch", "VeskVect", &v, 1024, 99);
  VeskPart p;
  for (int e = 0; e < 20; ++e) {
    v->SetNpart(0);
    v->EventNo = e + 1;
    for (int i = 0; i < e % 5; ++i) {
      p.fPID = 211 + i;
      p.fP.SetXYZM(i, e, 1, 139.57);
      v->SetPartInfo(i, p);
      v->SetParentIdx(i, i);
    }
    t.Fill();
  }
  t.Write();
  f.Close();
  delete v;
  return path;
}

// What a read of the tree gave: entries read and a sum over their contents,
// or refused (file or tree not found, or an entry that could not be read).
struct ReadResult {
  bool refused = false;
  long entries = 0;
  double sum = 0;
  bool operator==(const ReadResult&) const = default;
};

ReadResult readAll(const std::string& path) {
  ReadResult r;
  TFile* f = TFile::Open(path.c_str());
  if (!f) return {true, 0, 0};
  auto* t = dynamic_cast<TTree*>(f->Get("vesktree"));
  if (!t) r.refused = true;
  if (t) {
    VeskVect* v = nullptr;
    t->SetBranchAddress("vectorbranch", &v);
    for (Long64_t e = 0; e < t->GetEntries(); ++e) {
      if (t->GetEntry(e) <= 0 || !v) {
        r.refused = true;
        continue;
      }
      ++r.entries;
      r.sum += v->EventNo;
      for (int i = 0; i < v->Npart(); ++i) {
        const VeskPart* p = v->PartInfo(i);
        if (p) r.sum += p->fPID + p->fP.Px() + 10.0 * p->fP.Py();
      }
    }
    delete v;
  }
  delete f;
  return r;
}

// Reads PATH with standard error captured; ERR tells whether it said "Error".
ReadResult readCaptured(const std::string& path, bool& err) {
  testing::internal::CaptureStderr();
  const ReadResult r = readAll(path);
  err = testing::internal::GetCapturedStderr().find("Error") != std::string::npos;
  return r;
}

void writeBytes(const std::string& path, const std::vector<char>& bytes, size_t n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(n));
}

} // namespace

TEST(RootRobustness, TruncatedAndCorruptedFilesAreRefusedCleanly) {
  std::string dir = scratch_dir("rootrobust");
  std::string good = writeSmallTree(dir);
  std::ifstream in(good, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 1000u);
  bool err = false;
  const ReadResult want = readCaptured(good, err);
  ASSERT_FALSE(want.refused);
  ASSERT_EQ(want.entries, 20);
  ASSERT_FALSE(err);
  std::string bad = dir + "/bad.root";
  // A cut file has lost its keys list: it is refused, with a message.
  for (size_t cut = 0; cut < bytes.size(); cut += bytes.size() / 37 + 1) {
    writeBytes(bad, bytes, cut);
    const ReadResult got = readCaptured(bad, err);
    EXPECT_TRUE(got.refused) << "cut at " << cut;
    EXPECT_TRUE(err) << "cut at " << cut;
  }
  // A changed byte either does not matter (the same contents come back) or
  // is reported: never different contents read in silence.
  int reported = 0;
  for (size_t at = 0; at < bytes.size(); at += bytes.size() / 61 + 1) {
    std::vector<char> c = bytes;
    c[at] = static_cast<char>(c[at] ^ 0x5a);
    writeBytes(bad, c, c.size());
    const ReadResult got = readCaptured(bad, err);
    if (err) {
      ++reported;
    } else {
      EXPECT_EQ(got, want) << "byte " << at << " changed silently";
    }
  }
  EXPECT_GT(reported, 0);
}
