// The reader on files written by ROOT itself: keys, streamer information
// (compared with the layer's own tables of ROOT's classes), tree structure,
// and a few entries decoded from their baskets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"
#include "deps/root/TFile.h"
#include "deps/root/TLorentzVector.h"
#include "deps/root/TStreamerInfo.h"
#include "deps/root/TTree.h"
#include "tests/support/support.h"

namespace {

// Returns the path of a file in the shared sample area. An empty result means the sample is
// absent, and NEED_SAMPLE turns that into a skipped test instead of a failure.
std::string sample(const char* name) {
  return shared_path(std::string("data/root-samples/") + name);
}

// Declares VAR in the caller's scope and leaves the test through GTEST_SKIP when the path is
// empty, so it must sit directly in a test body. A second use in one test skips only what follows
// it, after the earlier checks have already run.
#define NEED_SAMPLE(var, name)                                                                     \
  std::string var = sample(name);                                                                  \
  if (var.empty()) GTEST_SKIP() << "shared ROOT sample " << name << " is absent"

// Gives the branch only when its dynamic class is exactly TBranchElement. A missing name and a
// branch of another class both give null, so the ASSERT_NE after each call covers both cases.
TBranchElement* element(TTree* t, const char* name) {
  TBranch* b = t->GetBranch(name);
  return b && b->IsA() == TBranchElement::Class() ? static_cast<TBranchElement*>(b) : nullptr;
}

// The bytes of one entry of a data branch.
TBuffer* entryBuffer(TBranch* b, Long64_t entry) {
  const char* data;
  Int_t len, pos;
  // GetEntryBuffer sets the data pointer, length and start position of the entry, and the buffer
  // is built so that its first read lands on the entry's first byte. The caller owns the new
  // TBuffer and deletes it after reading.
  if (!b->GetEntryBuffer(entry, &data, &len, &pos)) return nullptr;
  return new TBuffer(data, len, pos);
}

} // namespace

// Compares each class's streamer record stored in the file with the one the layer builds from its
// own TClass, field by field. Each failure message names the class and the member.
TEST(RootSamples, StreamerInfoOfRootClassesMatchesTheLayersTables) {
  NEED_SAMPLE(path, "uproot-issue-880.root");
  TFile f(path.c_str());
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.GetVersion(), 62408);
  EXPECT_EQ(f.GetStreamerInfoList()->GetSize(), 33); // 32 classes and the schema rules
  const char* names[] = {"TObject",        "TNamed",    "TList",          "TSeqCollection",
                         "TCollection",    "TObjArray", "TString",        "TTree",
                         "TAttLine",       "TAttFill",  "TAttMarker",     "ROOT::TIOFeatures",
                         "TBranchElement", "TBranch",   "TLeafElement",   "TLeaf",
                         "TBranchRef",     "TRefTable", "TLorentzVector", "TVector3"};
  // Three lookups must succeed before anything is compared: the file's record, the layer's class,
  // and that class's streamer info. Each ASSERT ends the test at the first class that lacks one.
  for (const char* n : names) {
    const TStreamerInfo* in = f.FindStreamerInfo(n);
    ASSERT_NE(in, nullptr) << n;
    const TClass* cl = TClass::GetClass(n);
    ASSERT_NE(cl, nullptr) << n;
    const TStreamerInfo* mine = cl->GetStreamerInfo();
    ASSERT_NE(mine, nullptr) << n;
    EXPECT_EQ(in->GetClassVersion(), cl->GetClassVersion()) << n;
    EXPECT_EQ(in->GetCheckSum(), cl->GetCheckSum()) << n;
    // Equal element counts are asserted first so that GetElement(i) is in range on both sides for
    // every i in the loop.
    ASSERT_EQ(in->GetNelements(), mine->GetNelements()) << n;
    for (Int_t i = 0; i < in->GetNelements(); ++i) {
      const TStreamerElement* a = in->GetElement(i);
      const TStreamerElement* b = mine->GetElement(i);
      EXPECT_STREQ(a->GetName(), b->GetName()) << n;
      EXPECT_STREQ(a->GetTitle(), b->GetTitle()) << n << "::" << a->GetName();
      EXPECT_STREQ(a->GetTypeName(), b->GetTypeName()) << n << "::" << a->GetName();
      EXPECT_EQ(a->GetType(), b->GetType()) << n << "::" << a->GetName();
      EXPECT_EQ(a->GetSize(), b->GetSize()) << n << "::" << a->GetName();
      EXPECT_EQ(a->GetArrayLength(), b->GetArrayLength()) << n << "::" << a->GetName();
      EXPECT_STREQ(a->ClassName(), b->ClassName()) << n << "::" << a->GetName();
      // Only base-class elements carry a base version, so the casts to TStreamerBase are made
      // after IsBase has confirmed the kind.
      if (a->IsBase()) {
        EXPECT_EQ(static_cast<const TStreamerBase*>(a)->GetBaseVersion(),
                  static_cast<const TStreamerBase*>(b)->GetBaseVersion());
      }
    }
  }
}

// Reads the split tree "Z": its key, the top branch with its sub-branches in stored order, the
// nested branches and leaves, and finally values decoded from entries.
TEST(RootSamples, SplitObjectTreeStructureAndEntries) {
  NEED_SAMPLE(path, "uproot-issue-880.root");
  TFile f(path.c_str());
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.GetListOfKeys()->GetSize(), 201);
  TKey* key = f.GetKey("Z");
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(key->GetClassName(), "TTree");
  EXPECT_TRUE(key->IsCompressed());
  // The static_cast relies on the key's class name, checked just above, being TTree.
  auto* t = static_cast<TTree*>(f.Get("Z"));
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->GetTitle(), "zOptical");
  EXPECT_EQ(t->GetEntries(), 116);
  // The tree has one top branch, and the data members sit beneath it as the 13 sub-branches
  // compared in order with subs.
  ASSERT_EQ(t->GetListOfBranches()->GetEntriesFast(), 1);
  TBranchElement* top = element(t, "Event");
  ASSERT_NE(top, nullptr);
  EXPECT_STREQ(top->GetClassName(), "zEvent");
  EXPECT_EQ(top->GetID(), -2);
  EXPECT_EQ(top->GetType(), 0);
  EXPECT_EQ(top->GetStreamerType(), -1);
  EXPECT_EQ(top->GetSplitLevel(), 99);
  EXPECT_EQ(top->GetCheckSum(), 0xbe243ba6u);
  const char* subs[] = {"TObject",   "iEv",   "W",      "pK",       "xK",         "iPair", "ig[6]",
                        "igClus[6]", "pg[6]", "Hit[6]", "nCluster", "Cluster[6]", "Vertex"};
  TObjArray* br = top->GetListOfBranches();
  ASSERT_EQ(br->GetEntriesFast(), 13);
  for (int i = 0; i < 13; ++i) EXPECT_STREQ(br->At(i)->GetName(), subs[i]);
  // "TObject" and "fBits" are not top-level branches, since the tree has only one. Finding them
  // through the tree's GetBranch shows that the lookup also searches nested branches.
  TBranchElement* base = element(t, "TObject");
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetType(), 1);
  EXPECT_EQ(base->GetStreamerType(), TStreamerElement::kTObject);
  TBranchElement* bits = element(t, "fBits");
  ASSERT_NE(bits, nullptr);
  EXPECT_STREQ(bits->GetClassName(), "TObject");
  EXPECT_STREQ(bits->GetParentName(), "zEvent");
  EXPECT_EQ(bits->GetEntryOffsetLen() > 0, true);
  TBranchElement* ig = element(t, "ig[6]");
  ASSERT_NE(ig, nullptr);
  EXPECT_EQ(ig->GetStreamerType(), 23);
  // For a fixed-size array member the leaf name drops the dimension, the title keeps it, and the
  // length is the 6 elements.
  auto* leaf = static_cast<TLeaf*>(ig->GetListOfLeaves()->At(0));
  EXPECT_STREQ(leaf->GetName(), "ig");
  EXPECT_STREQ(leaf->GetTitle(), "ig[6]");
  EXPECT_EQ(leaf->GetLen(), 6);
  TBranchElement* vstat = element(t, "Vertex.Status");
  ASSERT_NE(vstat, nullptr);
  EXPECT_STREQ(vstat->GetClassName(), "zVertex");
  EXPECT_EQ(t->GetListOfLeaves()->GetEntriesFast(), 22);

  // Entries decoded from ROOT's own baskets.
  TBranch* iev = t->GetBranch("iEv");
  // Pairs of entry number and the int stored in iEv. They include entry 115, the last of the 116
  // entries, so the final basket is read as well as the first.
  const int expected[][2] = {{0, 820}, {1, 5270}, {2, 13297}, {115, 484555}};
  for (const auto& [entry, value] : expected) {
    TBuffer* b = entryBuffer(iev, entry);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ReadInt(), value);
    delete b;
  }
  TBuffer* w = entryBuffer(t->GetBranch("W"), 0);
  ASSERT_NE(w, nullptr);
  // An exact comparison holds here because the stored double is exactly 1.0.
  EXPECT_EQ(w->ReadDouble(), 1.0);
  delete w;
  // A TLorentzVector member (unsplit) is read by the layer's own class.
  TBuffer* pk = entryBuffer(t->GetBranch("pK"), 0);
  ASSERT_NE(pk, nullptr);
  TLorentzVector v;
  v.Streamer(*pk);
  // Zero bytes left after Streamer shows that the layer's TLorentzVector consumed exactly the
  // entry's bytes, neither fewer nor more.
  EXPECT_EQ(pk->Remaining(), 0);
  EXPECT_NEAR(v.Z(), 9.51169023670481, 1e-12);
  EXPECT_NEAR(v.E(), 9.524697947077458, 1e-12);
  delete pk;
}

// Entries of an unsplit object branch spread over several baskets. The chosen entries lie on both
// sides of the first basket boundary (1063 and 1064) and include the last entry, 5000.
TEST(RootSamples, UnsplitObjectBranchInSeveralBaskets) {
  NEED_SAMPLE(path, "uproot-issue-275-nosplit.root");
  TFile f(path.c_str());
  auto* t = static_cast<TTree*>(f.Get("T"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetEntries(), 5001);
  TBranchElement* b = element(t, "whatever");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetID(), -1);
  EXPECT_EQ(b->GetWriteBasket(), 5);
  // Element 1 of GetBasketEntry is the first entry of the second basket, so entry 1063 closes the
  // first basket and 1064 opens the next.
  EXPECT_EQ(b->GetBasketEntry()[1], 1064);
  for (Long64_t e : {0LL, 1LL, 2LL, 1063LL, 1064LL, 1099LL, 5000LL}) {
    TBuffer* buf = entryBuffer(b, e);
    ASSERT_NE(buf, nullptr) << e;
    EXPECT_EQ(buf->BufferSize(), 22); // TObject, then a double and an int
    TObject o;
    // Streaming the TObject part first moves the buffer past it, so the next two reads land on the
    // double and the int.
    o.Streamer(*buf);
    double a = buf->ReadDouble();
    int bb = buf->ReadInt();
    // The stored pattern is a = 10.1 e, with b = e for odd e and -e for even e. For example, e =
    // 1063 gives b = 1063 and e = 1064 gives b = -1064. The tolerance grows with e, about 5e-6 at
    // e = 5000 where a is 50500.
    EXPECT_NEAR(a, 10.1 * static_cast<double>(e), 1e-9 * (1 + static_cast<double>(e)));
    EXPECT_EQ(bb, e % 2 ? static_cast<int>(e) : -static_cast<int>(e));
    delete buf;
  }
}

// Two samples are read in turn. The first TFile lives in its own block so that it is closed before
// the second is opened.
TEST(RootSamples, OlderTreeVersionAndBasketsKeptInTheTree) {
  NEED_SAMPLE(mc10, "uproot-mc10events.root");
  {
    TFile f(mc10.c_str());
    // Passing a version to FindStreamerInfo asks for the record of that particular class version
    // in the file.
    EXPECT_NE(f.FindStreamerInfo("TTree", 19), nullptr);
    EXPECT_NE(f.FindStreamerInfo("TBranch", 12), nullptr);
    auto* t = static_cast<TTree*>(f.Get("Events"));
    ASSERT_NE(t, nullptr); // read through the file's TTree v19 / TBranch v12 layout
    EXPECT_EQ(t->GetEntries(), 10);
    EXPECT_EQ(t->GetListOfBranches()->GetEntriesFast(), 18);
    TBranchElement* el = element(t, "Electron");
    ASSERT_NE(el, nullptr);
    EXPECT_STREQ(el->GetTitle(), "Electron_");
    TBranchElement* run = element(t, "runNum");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetStreamerType(), TStreamerElement::kUInt);
    // Element 0 of GetBasketSeek is the file offset of the branch's first basket.
    EXPECT_EQ(run->GetBasketSeek()[0], 238);
  }
  NEED_SAMPLE(p1229, "uproot-issue-1229.root");
  TFile f(p1229.c_str());
  auto* t = static_cast<TTree*>(f.Get("tree"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetEntries(), 1);
  TBranchElement* p = element(t, "pointer");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetStreamerType(), TStreamerElement::kObjectP);
  EXPECT_EQ(p->GetWriteBasket(), 0); // its basket stayed inside the tree record
}
