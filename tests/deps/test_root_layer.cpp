// The ROOT layer: class registry and checksums, buffers (byte counts, class
// tags, references), arrays and their bounds errors, four-vectors,
// directories, and the file layout of what TFile writes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "deps/root/TArrayI.h"
#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"
#include "deps/root/TDirectory.h"
#include "deps/root/TFile.h"
#include "deps/root/TLorentzVector.h"
#include "deps/root/TStreamerInfo.h"
#include "deps/root/TTree.h"
#include "tests/support/support.h"

namespace {

std::vector<unsigned char> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

uint32_t be32(const std::vector<unsigned char>& d, size_t at) {
  return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) |
         d[at + 3];
}

uint16_t be16(const std::vector<unsigned char>& d, size_t at) {
  return static_cast<uint16_t>((d[at] << 8) | d[at + 1]);
}

std::string captureErr(const std::function<void()>& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(RootClasses, ChecksumRuleReproducesRootValues) {
  // Every class of the table whose ROOT checksum follows the rule (all but
  // TSeqCollection) must come out of the computation unchanged.
  const char* names[] = {
      "TObject", "TNamed",       "TList",    "TCollection", "TObjArray",         "TString",
      "TTree",   "TAttLine",     "TAttFill", "TAttMarker",  "ROOT::TIOFeatures", "TBranchElement",
      "TBranch", "TLeafElement", "TLeaf",    "TBranchRef",  "TRefTable"};
  for (const char* n : names) {
    TStreamerInfo* info = vroot_core_info(n);
    ASSERT_NE(info, nullptr) << n;
    EXPECT_EQ(info->ComputeCheckSum(), vroot_core_checksum(n)) << n;
    delete info;
  }
  // Classes built from their C++ members give ROOT's values too.
  EXPECT_EQ(TObject::Class()->GetStreamerInfo()->ComputeCheckSum(), 0x901bc02du);
  EXPECT_EQ(TNamed::Class()->GetStreamerInfo()->ComputeCheckSum(), 0xdfb74a3cu);
  EXPECT_EQ(TVector3::Class()->GetCheckSum(), 0xabb6be1eu);
  EXPECT_EQ(TLorentzVector::Class()->GetCheckSum(), 0xe3dec1a1u);
  EXPECT_EQ(TClass::GetClass("TSeqCollection")->GetCheckSum(), 0xfc6c3bc6u);
}

TEST(RootClasses, RegistryKnowsClassesAndBases) {
  TClass* lv = TClass::GetClass("TLorentzVector");
  ASSERT_NE(lv, nullptr);
  EXPECT_EQ(lv->GetClassVersion(), 4);
  EXPECT_TRUE(lv->InheritsFrom("TObject"));
  EXPECT_FALSE(lv->CanSplit()); // custom streamer
  EXPECT_EQ(TClass::GetClass("NoSuchClass"), nullptr);
  TObject* o = TClass::GetClass("TVector3")->NewObject();
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->ClassName(), "TVector3");
  EXPECT_TRUE(o->IsOnHeap());
  EXPECT_EQ(o->GetBits(), TObject::kIsOnHeap | TObject::kNotDeleted);
  delete o;
  TVector3 onStack;
  EXPECT_FALSE(onStack.IsOnHeap());
  // The TLorentzVector member of the streamer info carries ROOT's title.
  const TStreamerInfo* si = lv->GetStreamerInfo();
  ASSERT_EQ(si->GetNelements(), 3);
  EXPECT_STREQ(si->GetElement(1)->GetTitle(), "3 vector component");
  EXPECT_EQ(si->GetElement(1)->GetType(), TStreamerElement::kObject);
  EXPECT_EQ(si->GetElement(1)->GetSize(), 40);
}

TEST(RootBuffer, ByteCountsClassTagsAndReferences) {
  TBuffer b(TBuffer::kWrite, 64);
  b.SetBufferOffset(10); // room of a key
  TVector3 v(1, 2, 3);
  TLorentzVector w(4, 5, 6, 7);
  b.WriteObjectAny(&v); // new class, new object
  b.WriteObjectAny(&w); // another new class
  TVector3 v2(8, 9, 10);
  b.WriteObjectAny(&v2); // class reference
  b.WriteObjectAny(&v);  // object reference
  b.WriteObjectAny(nullptr);
  const auto* d = reinterpret_cast<const unsigned char*>(b.Buffer());
  std::vector<unsigned char> bytes(d, d + b.Length());
  // Outer byte count, then kNewClassTag and the class name.
  EXPECT_EQ(be32(bytes, 10) & 0x40000000u, 0x40000000u);
  EXPECT_EQ(be32(bytes, 14), 0xFFFFFFFFu);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[18])), "TVector3");
  // TVector3 itself: byte count + version 3, TObject (v1, 0, bits), 3 doubles.
  size_t inner = 18 + 9;
  EXPECT_EQ(be32(bytes, inner), 0x40000000u | (2 + 10 + 24));
  EXPECT_EQ(be16(bytes, inner + 4), 3);
  EXPECT_EQ(be16(bytes, inner + 6), 1);
  EXPECT_EQ(be32(bytes, inner + 12), TObject::kNotDeleted);
  size_t outerLen = be32(bytes, 10) & ~0x40000000u;
  EXPECT_EQ(outerLen, 4 + 9 + 40u);
  // Third object: class reference 0x80000000 | (position of the first tag + 2).
  size_t p1 = 10 + 4 + outerLen; // the TLorentzVector
  size_t p2 = p1 + 4 + (be32(bytes, p1) & ~0x40000000u);
  EXPECT_EQ(be32(bytes, p2 + 4), 0x80000000u | (14 + 2));
  size_t p3 = p2 + 4 + (be32(bytes, p2) & ~0x40000000u);
  EXPECT_EQ(be32(bytes, p3), 10u + 2); // reference to the first object
  EXPECT_EQ(be32(bytes, p3 + 4), 0u);  // null

  // Reading gives the same objects, the reference resolving to the first.
  TBuffer r(b.Buffer() + 10, b.Length() - 10, 10);
  TObject* a1 = r.ReadObjectAny();
  TObject* a2 = r.ReadObjectAny();
  TObject* a3 = r.ReadObjectAny();
  TObject* a4 = r.ReadObjectAny();
  EXPECT_EQ(r.ReadObjectAny(), nullptr);
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(*static_cast<TVector3*>(a1), v);
  EXPECT_EQ(*static_cast<TLorentzVector*>(a2), w);
  EXPECT_EQ(*static_cast<TVector3*>(a3), v2);
  EXPECT_EQ(a4, a1);
  EXPECT_EQ(r.Remaining(), 0);
  delete a1;
  delete a2;
  delete a3;
}

// Every basic member type written member-wise: big-endian values, bool as
// 0/1, Double32_t as a float, fBits without kIsReferenced, fixed arrays
// (the short array through the general path).
TEST(RootBuffer, MemberwiseWritingOfBasicTypes) {
  struct Probe {
    char c = -3;
    unsigned char uc = 200;
    bool t = true;
    short s = -2;
    unsigned short us = 0xBEEF;
    int i = -5;
    unsigned u = 0xCAFEBABEu;
    unsigned bits = 0x12345608u | TObject::kIsReferenced;
    float f = 1.5f;
    long l = -7;
    long long ll = 0x0102030405060708LL;
    unsigned long long ull = 0xF0E0D0C0B0A09080ULL;
    double d = -0.25;
    double d32 = 3.0;
    int ia[3] = {1, -1, 7};
    float fa[2] = {2.5f, -4.0f};
    double da[2] = {0.5, 1e300};
    long long la[2] = {-1, 2};
    short sa[2] = {258, -1};
  } p;
  TStreamerInfo info("Probe", 1);
  auto add = [&](const char* name, size_t off, int type, const char* tn, int n = 0) {
    auto* e = new TStreamerBasicType(name, "", static_cast<Int_t>(off),
                                     n ? type + TStreamerElement::kOffsetL : type, tn);
    if (n) {
      e->SetArrayDim(1);
      e->SetMaxIndex(0, n);
    }
    info.AddElement(e);
  };
  add("c", offsetof(Probe, c), TStreamerElement::kChar, "char");
  add("uc", offsetof(Probe, uc), TStreamerElement::kUChar, "unsigned char");
  add("t", offsetof(Probe, t), TStreamerElement::kBool, "bool");
  add("s", offsetof(Probe, s), TStreamerElement::kShort, "short");
  add("us", offsetof(Probe, us), TStreamerElement::kUShort, "unsigned short");
  add("i", offsetof(Probe, i), TStreamerElement::kInt, "int");
  add("u", offsetof(Probe, u), TStreamerElement::kUInt, "unsigned int");
  add("bits", offsetof(Probe, bits), TStreamerElement::kBits, "unsigned int");
  add("f", offsetof(Probe, f), TStreamerElement::kFloat, "float");
  add("l", offsetof(Probe, l), TStreamerElement::kLong, "long");
  add("ll", offsetof(Probe, ll), TStreamerElement::kLong64, "Long64_t");
  add("ull", offsetof(Probe, ull), TStreamerElement::kULong64, "ULong64_t");
  add("d", offsetof(Probe, d), TStreamerElement::kDouble, "double");
  add("d32", offsetof(Probe, d32), TStreamerElement::kDouble32, "Double32_t");
  add("ia", offsetof(Probe, ia), TStreamerElement::kInt, "int", 3);
  add("fa", offsetof(Probe, fa), TStreamerElement::kFloat, "float", 2);
  add("da", offsetof(Probe, da), TStreamerElement::kDouble, "double", 2);
  add("la", offsetof(Probe, la), TStreamerElement::kLong64, "Long64_t", 2);
  add("sa", offsetof(Probe, sa), TStreamerElement::kShort, "short", 2);

  TBuffer expected(TBuffer::kWrite);
  expected.WriteChar(-3);
  expected.WriteUChar(200);
  expected.WriteUChar(1);
  expected.WriteShort(-2);
  expected.WriteUShort(0xBEEF);
  expected.WriteInt(-5);
  expected.WriteUInt(0xCAFEBABEu);
  expected.WriteUInt(0x12345608u);
  expected.WriteFloat(1.5f);
  expected.WriteLong64(-7);
  expected.WriteLong64(0x0102030405060708LL);
  expected.WriteULong64(0xF0E0D0C0B0A09080ULL);
  expected.WriteDouble(-0.25);
  expected.WriteFloat(3.0f);
  for (int v : p.ia) expected.WriteInt(v);
  for (float v : p.fa) expected.WriteFloat(v);
  for (double v : p.da) expected.WriteDouble(v);
  for (long long v : p.la) expected.WriteLong64(v);
  for (short v : p.sa) expected.WriteShort(v);
  auto str = [](const TBuffer& b) {
    return std::string(b.Buffer(), static_cast<size_t>(b.Length()));
  };

  TBuffer whole(TBuffer::kWrite);
  info.WriteMembers(whole, reinterpret_cast<const char*>(&p));
  EXPECT_EQ(str(whole), str(expected));
  // Element by element (as the branches of a split object write them).
  TBuffer each(TBuffer::kWrite);
  for (Int_t k = 0; k < info.GetNelements(); ++k)
    info.WriteElement(each, reinterpret_cast<const char*>(&p), k);
  EXPECT_EQ(str(each), str(expected));
  // An element added later is written too.
  add("i2", offsetof(Probe, i), TStreamerElement::kInt, "int");
  expected.WriteInt(-5);
  TBuffer more(TBuffer::kWrite);
  info.WriteMembers(more, reinterpret_cast<const char*>(&p));
  EXPECT_EQ(str(more), str(expected));
}

TEST(RootBuffer, StringsAndOverruns) {
  TBuffer b(TBuffer::kWrite);
  std::string longText(300, 'x');
  b.WriteTString("");
  b.WriteTString(longText.c_str(), 300);
  ASSERT_EQ(b.Length(), 1 + 1 + 4 + 300);
  EXPECT_EQ(static_cast<unsigned char>(b.Buffer()[1]), 255);
  TBuffer r(b.Buffer(), b.Length());
  EXPECT_EQ(r.ReadTString(), "");
  EXPECT_EQ(r.ReadTString(), longText);
  EXPECT_THROW(r.ReadInt(), TBufferError);
  // A length pointing beyond the record is refused, not followed.
  const char bad[] = {static_cast<char>(255), 0, 0, 0x10, 0, 'a'};
  TBuffer r2(bad, sizeof bad);
  EXPECT_THROW(r2.ReadTString(), TBufferError);
}

TEST(RootArrays, TArrayIKeepsValuesAndReportsBounds) {
  TArrayI a(3);
  a.AddAt(7, 2);
  a.Set(5);
  EXPECT_EQ(a.At(2), 7);
  EXPECT_EQ(a.At(4), 0);
  std::string err = captureErr([&] { EXPECT_EQ(a.At(5), 0); });
  EXPECT_NE(err.find("Error in <TArrayI::At>: index 5 out of bounds (size: 5, this: 0x"),
            std::string::npos)
      << err;
  err = captureErr([&] { a.AddAt(9, -1); });
  EXPECT_NE(err.find("Error in <TArrayI::AddAt>: index -1 out of bounds (size: 5"),
            std::string::npos)
      << err;
  a.Set(2);
  EXPECT_EQ(a.GetSize(), 2);
  // Growing again within the storage kept gives zeros, not the old values.
  a.Set(4);
  EXPECT_EQ(a.At(2), 0);
  EXPECT_EQ(a.At(3), 0);
  a.Set(2);
  int vals[] = {4, 5, 6};
  a.Set(3, vals);
  EXPECT_EQ(a.At(0) + a.At(1) + a.At(2), 15);
  TArrayI copy(a);
  copy.AddAt(0, 0);
  EXPECT_EQ(a.At(0), 4);
}

TEST(RootArrays, TObjArraySlotsOwnershipAndStreaming) {
  TObjArray arr(3);
  arr.SetOwner();
  arr.AddAt(new TVector3(1, 0, 0), 0);
  arr.AddAt(new TVector3(0, 0, 3), 2);
  EXPECT_EQ(arr.GetEntriesFast(), 3);
  EXPECT_EQ(arr.GetEntries(), 2);
  EXPECT_EQ(arr.At(1), nullptr);
  std::string err = captureErr([&] { EXPECT_EQ(arr.At(3), nullptr); });
  EXPECT_NE(err.find("Error in <TObjArray::At>: index 3 out of bounds (size: 3"),
            std::string::npos);
  // Shrinking over an occupied slot is refused.
  err = captureErr([&] { arr.Expand(2); });
  EXPECT_NE(err.find("expand would cut off nonempty entries at 2"), std::string::npos);
  EXPECT_EQ(arr.GetSize(), 3);

  TBuffer b(TBuffer::kWrite);
  arr.Streamer(b);
  TObjArray back(0);
  TBuffer r(b.Buffer(), b.Length());
  back.Streamer(r);
  back.SetOwner();
  ASSERT_EQ(back.GetEntriesFast(), 3);
  EXPECT_EQ(back.At(1), nullptr); // an empty slot travels as a null pointer
  EXPECT_EQ(*static_cast<TVector3*>(back.At(2)), TVector3(0, 0, 3));

  // Shrunk and grown again, the array has empty slots beyond its old size.
  delete arr.RemoveAt(2);
  arr.Expand(1);
  EXPECT_EQ(arr.GetSize(), 1);
  arr.Expand(4);
  EXPECT_EQ(arr.GetSize(), 4);
  EXPECT_EQ(arr.GetEntriesFast(), 1);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(arr.At(i), nullptr) << i;
  err = captureErr([&] { EXPECT_EQ(arr.At(4), nullptr); });
  EXPECT_NE(err.find("index 4 out of bounds (size: 4"), std::string::npos);
}

TEST(RootBuffer, ReferencesToManyObjectsAndAfterAReset) {
  // Enough objects to outgrow the buffer's table of written objects.
  std::vector<TVector3> v;
  for (int i = 0; i < 300; ++i) v.emplace_back(i, -i, 0.5 * i);
  TBuffer b(TBuffer::kWrite);
  std::vector<UInt_t> first;
  for (const TVector3& x : v) {
    first.push_back(b.GetPos());
    b.WriteObjectAny(&x);
  }
  // The second time each is a reference to its first position.
  for (size_t i = 0; i < v.size(); ++i) {
    Int_t at = b.Length();
    b.WriteObjectAny(&v[i]);
    ASSERT_EQ(b.Length() - at, 4) << i;
    TBuffer t(b.Buffer() + at, 4);
    EXPECT_EQ(t.ReadUInt(), first[i] + TBuffer::kMapOffset) << i;
  }
  // After a reset (a new entry) objects and classes are written anew.
  b.ResetMap();
  Int_t at = b.Length();
  b.WriteObjectAny(&v[7]);
  TBuffer t(b.Buffer() + at, b.Length() - at, at);
  EXPECT_EQ(t.ReadUInt() & TBuffer::kByteCountMask, TBuffer::kByteCountMask);
  EXPECT_EQ(t.ReadUInt(), TBuffer::kNewClassTag);
  // Read back, every reference resolves to its object.
  TBuffer r(b.Buffer(), at);
  std::vector<TObject*> objs;
  for (size_t i = 0; i < v.size(); ++i) objs.push_back(r.ReadObjectAny());
  for (size_t i = 0; i < v.size(); ++i) {
    ASSERT_NE(objs[i], nullptr);
    EXPECT_EQ(*static_cast<TVector3*>(objs[i]), v[i]) << i;
    EXPECT_EQ(r.ReadObjectAny(), objs[i]) << i;
  }
  for (TObject* o : objs) delete o;
}

TEST(RootVectors, LorentzVectorOperations) {
  TLorentzVector p;
  p.SetXYZM(3, 4, 12, 84);
  EXPECT_DOUBLE_EQ(p.E(), 85);
  EXPECT_DOUBLE_EQ(p.P(), 13);
  EXPECT_NEAR(p.M(), 84, 1e-12);
  p.SetXYZM(3, 4, 0, -5); // space-like request: energy max(p^2 - m^2, 0)
  EXPECT_DOUBLE_EQ(p.E(), 0);
  TLorentzVector q(0, 0, 0, 1);
  q.Boost(0, 0, 0.6);
  EXPECT_NEAR(q.E(), 1.25, 1e-12);
  EXPECT_NEAR(q.Pz(), 0.75, 1e-12);
  EXPECT_NEAR(q.M(), 1, 1e-12);
  TVector3 v(1, 1, 0);
  EXPECT_NEAR(v.Phi(), M_PI / 4, 1e-15);
  EXPECT_NEAR(v.Cross(TVector3(0, 0, 1)).X(), 1, 1e-15);
}

TEST(RootDirectories, TopDirectoryFilesAndLookup) {
  std::string dir = scratch_dir("rootdirs");
  std::string name = dir + "/d.root";
  ASSERT_TRUE(TDirectory::Cd("root:/"));
  EXPECT_STREQ(gDirectory->GetPath(), "root:/");
  std::string out = capture_stdout([] { gDirectory->pwd(); });
  EXPECT_EQ(out, "root:/\n");
  EXPECT_FALSE(TDirectory::Cd("Rint:/"));
  EXPECT_FALSE(TDirectory::Cd((name + ":/").c_str()));
  EXPECT_EQ(gDirectory, gROOT);

  auto* f = new TFile(name.c_str(), "recreate", "", 1);
  ASSERT_TRUE(f->IsOpen());
  EXPECT_EQ(gDirectory, f); // a new file becomes the current directory
  EXPECT_EQ(std::string(f->GetPath()), name + ":/");
  EXPECT_STREQ(f->GetOption(), "CREATE");
  ASSERT_TRUE(TDirectory::Cd("root:/"));
  EXPECT_EQ(gDirectory->FindObject(name.c_str()), f);
  ASSERT_TRUE(TDirectory::Cd((name + ":/").c_str()));
  EXPECT_EQ(gDirectory, f);
  auto* t = new TTree("t", "a tree", 99);
  EXPECT_EQ(gDirectory->FindObject("t"), t);
  out = capture_stdout([&] { f->Print(); });
  EXPECT_EQ(out, "TFile: name=" + name + ", title=, option=CREATE\n");
  f->Close(); // deletes the tree, leaves the file object
  EXPECT_FALSE(f->IsOpen());
  EXPECT_EQ(gROOT->FindObject(name.c_str()), nullptr);
  EXPECT_EQ(gDirectory, gROOT);
  delete f;
}

TEST(RootFiles, LayoutOfAFileWrittenOnce) {
  std::string path = scratch_dir("rootlayout") + "/layout.root";
  {
    TFile f(path.c_str(), "RECREATE", "", 1);
    ASSERT_TRUE(f.IsOpen());
    TNamed n("thing", "a named thing");
    EXPECT_GT(n.Write(), 0);
    f.Close();
  }
  std::vector<unsigned char> d = slurp(path);
  ASSERT_GT(d.size(), 200u);
  EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "root");
  EXPECT_EQ(be32(d, 4), 62406u);
  EXPECT_EQ(be32(d, 8), 100u);
  uint32_t fEND = be32(d, 12), seekFree = be32(d, 16), nbytesFree = be32(d, 20);
  EXPECT_EQ(fEND, d.size());
  EXPECT_EQ(be32(d, 24), 1u); // one free segment
  EXPECT_EQ(d[32], 4);        // units
  EXPECT_EQ(be32(d, 33), 101u);
  uint32_t seekInfo = be32(d, 37), nbytesInfo = be32(d, 41);
  EXPECT_GT(seekInfo, 100u);
  EXPECT_GT(nbytesInfo, 0u);
  EXPECT_EQ(be16(d, 45), 1);
  // The free segments are the last record: (1, fEND, 2000000000).
  EXPECT_EQ(seekFree + nbytesFree, fEND);
  size_t payload = fEND - 10;
  EXPECT_EQ(be16(d, payload), 1);
  EXPECT_EQ(be32(d, payload + 2), fEND);
  EXPECT_EQ(be32(d, payload + 6), 2000000000u);
  // The top directory record at 100: class TFile, and fNbytesName pointing
  // at the TDirectory part (version 5, then fSeekDir 100).
  uint32_t nbytesName = be32(d, 28);
  EXPECT_EQ(be16(d, 100 + 4), 4); // small key
  EXPECT_EQ(d[100 + 26], 5);      // "TFile"
  EXPECT_EQ(std::string(d.begin() + 127, d.begin() + 132), "TFile");
  EXPECT_EQ(be16(d, 100 + nbytesName), 5);
  EXPECT_EQ(be32(d, 100 + nbytesName + 2 + 4 + 4 + 4 + 4), 100u);

  TFile r(path.c_str());
  ASSERT_TRUE(r.IsOpen());
  ASSERT_EQ(r.GetListOfKeys()->GetSize(), 1);
  auto* key = static_cast<TKey*>(r.GetListOfKeys()->First());
  EXPECT_STREQ(key->GetClassName(), "TNamed");
  EXPECT_STREQ(key->GetName(), "thing");
  EXPECT_STREQ(key->GetTitle(), "a named thing");
  EXPECT_EQ(key->GetCycle(), 1);
  auto* n = static_cast<TNamed*>(r.Get("thing"));
  ASSERT_NE(n, nullptr);
  EXPECT_STREQ(n->GetTitle(), "a named thing");
  delete n;
  // The streamer information holds TNamed and what it is made of.
  EXPECT_NE(r.FindStreamerInfo("TNamed", 1), nullptr);
  EXPECT_NE(r.FindStreamerInfo("TObject", 1), nullptr);
  EXPECT_NE(r.FindStreamerInfo("TList", 5), nullptr);
}

TEST(RootFiles, OpeningFailuresMakeZombies) {
  std::string dir = scratch_dir("rootfail");
  std::string path = dir + "/x.root";
  { TFile f(path.c_str(), "RECREATE"); }
  std::string err = captureErr([&] {
    TFile f(path.c_str(), "NEW");
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(f.IsZombie());
  });
  EXPECT_NE(err.find("already exists"), std::string::npos);
  err = captureErr([&] {
    TFile f((dir + "/no/such/dir.root").c_str(), "RECREATE");
    EXPECT_FALSE(f.IsOpen());
  });
  EXPECT_NE(err.find("can not be opened"), std::string::npos);
  err = captureErr([&] { EXPECT_EQ(TFile::Open((dir + "/missing.root").c_str()), nullptr); });
  EXPECT_NE(err.find("does not exist"), std::string::npos);
  {
    std::ofstream junk(dir + "/junk.root");
    junk << std::string(200, 'j');
  }
  err = captureErr([&] { EXPECT_EQ(TFile::Open((dir + "/junk.root").c_str()), nullptr); });
  EXPECT_NE(err.find("not a ROOT file"), std::string::npos);
}

// While a writer has given the files it writes their paths, a file of any
// other name is not created, and what stands under that name stays.
TEST(RootFiles, NoFileCreatedOutsideTheWritePaths) {
  const std::string dir = scratch_dir("rootpaths");
  const std::string claimed = dir + "/out.root", other = dir + "/notes.txt";
  std::ofstream(other) << "my notes";
  vroot_set_write_path(claimed.c_str(), (dir + "/.out.root.part").c_str());
  std::string err = captureErr([&] {
    TFile f(other.c_str(), "RECREATE");
    EXPECT_FALSE(f.IsOpen());
  });
  EXPECT_EQ(err, "Error in <TFile::TFile>: file " + other +
                     " is not created: the files this run writes are " + claimed + "\n");
  EXPECT_EQ(file_text(other), "my notes");
  {
    TFile f(claimed.c_str(), "RECREATE");
    EXPECT_TRUE(f.IsOpen());
  }
  EXPECT_EQ(file_text(dir + "/.out.root.part").substr(0, 4), "root");
  EXPECT_FALSE(std::ifstream(claimed).good());
  // With no path given, files are created where they are named.
  vroot_set_write_path(claimed.c_str(), nullptr);
  { TFile f(other.c_str(), "RECREATE"); }
  EXPECT_EQ(file_text(other).substr(0, 4), "root");
}

TEST(RootFiles, CompressionLevelZeroStoresRaw) {
  std::string path = scratch_dir("rootraw") + "/raw.root";
  {
    TFile f(path.c_str(), "RECREATE", "", 0);
    TNamed n("big", std::string(2000, 'a').c_str());
    n.Write();
  }
  TFile r(path.c_str());
  EXPECT_EQ(r.GetCompressionSettings(), 0);
  auto* key = static_cast<TKey*>(r.GetListOfKeys()->First());
  ASSERT_NE(key, nullptr);
  EXPECT_FALSE(key->IsCompressed());
  TObject* o = r.Get("big");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(std::strlen(o->GetTitle()), 2000u);
  delete o;
}

TEST(RootFiles, WritingATreeTwiceReplacesItsKey) {
  std::string path = scratch_dir("roottwice") + "/twice.root";
  {
    TFile f(path.c_str(), "RECREATE", "", 1);
    auto* t = new TTree("t", "twice", 99);
    auto* v = new TLorentzVector(1, 2, 3, 4);
    ASSERT_NE(t->Branch("v", "TLorentzVector", &v, 1024, 99), nullptr); // unsplit: custom streamer
    for (int i = 0; i < 50; ++i) {
      v->SetE(i);
      t->Fill();
    }
    EXPECT_GT(t->Write(), 0);
    for (int i = 50; i < 80; ++i) {
      v->SetE(i);
      t->Fill();
    }
    EXPECT_GT(f.Write(), 0);
    std::string out = capture_stdout([&] { t->Print(); });
    EXPECT_NE(out.find("*Tree    :t         : twice"), std::string::npos);
    EXPECT_NE(out.find("*Entries :       80 :"), std::string::npos);
    f.Close();
    delete v;
  }
  TFile r(path.c_str());
  ASSERT_EQ(r.GetListOfKeys()->GetSize(), 1);
  EXPECT_EQ(static_cast<TKey*>(r.GetListOfKeys()->First())->GetCycle(), 1);
  EXPECT_EQ(r.GetNfree(), 0); // read mode keeps no free list; the header counts them
  std::vector<unsigned char> d = slurp(path);
  EXPECT_EQ(be32(d, 24), 2u); // the first tree record became a free segment
  auto* t = dynamic_cast<TTree*>(r.Get("t"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetEntries(), 80);
  TLorentzVector* v = nullptr;
  t->SetBranchAddress("v", &v);
  for (int i : {0, 49, 50, 79}) {
    ASSERT_GT(t->GetEntry(i), 0);
    EXPECT_EQ(*v, TLorentzVector(1, 2, 3, i));
  }
  delete v;
}
