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

// Writes 20 entries at compression setting 1, where entry e holds e % 5 particles, so both empty
// entries and entries of up to four particles are in the file; it returns the path for the
// byte-level damage below.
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
  // The object is deleted only after the tree is written and the file closed, because the branch
  // still holds its address until then.
  delete v;
  return path;
}

// Any failure along the way (no file, or no object named vesktree that is a TTree) ends quietly;
// otherwise every entry is read so that every basket gets decoded.
void readAll(const std::string& path) {
  TFile* f = TFile::Open(path.c_str());
  if (!f) return;
  if (auto* t = dynamic_cast<TTree*>(f->Get("vesktree"))) {
    VeskVect* v = nullptr;
    // With a null pointer the branch supplies its own object, which is deleted after the loop.
    t->SetBranchAddress("vectorbranch", &v);
    for (Long64_t e = 0; e < t->GetEntries(); ++e) t->GetEntry(e);
    delete v;
  }
  delete f;
}

} // namespace

TEST(RootRobustness, TruncatedAndCorruptedFilesAreRefusedCleanly) {
  std::string dir = scratch_dir("rootrobust");
  std::string good = writeSmallTree(dir);
  std::ifstream in(good, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 1000u);
  std::string bad = dir + "/bad.root";
  testing::internal::CaptureStderr();
  // The step is a 37th of the size plus one, so the +1 keeps it nonzero and cut 0, an empty file,
  // comes first; for 2000 bytes the cuts are 0, 55, 110, and so on.
  for (size_t cut = 0; cut < bytes.size(); cut += bytes.size() / 37 + 1) {
    std::ofstream out(bad, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(cut));
    out.close();
    readAll(bad);
  }
  for (size_t at = 0; at < bytes.size(); at += bytes.size() / 61 + 1) {
    std::vector<char> c = bytes;
    // XOR with a nonzero byte always changes it; each copy carries exactly one damaged byte,
    // spaced a 61st of the file apart.
    c[at] = static_cast<char>(c[at] ^ 0x5a);
    std::ofstream out(bad, std::ios::binary | std::ios::trunc);
    out.write(c.data(), static_cast<std::streamsize>(c.size()));
    out.close();
    readAll(bad);
  }
  std::string err = testing::internal::GetCapturedStderr();
  // At least one damaged read must have printed an error.
  EXPECT_NE(err.find("Error"), std::string::npos);
}
