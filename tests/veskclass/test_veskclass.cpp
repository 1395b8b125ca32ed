// The event-record classes: construction, ownership of the particle and
// vertex arrays, index arrays and their bounds errors, listings, streamer
// information (versions, checksums, member titles) and a round trip
// through a file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"
#include "deps/root/TFile.h"
#include "tests/support/support.h"
#include "veskclass/VeskCtrl.h"
#include "veskclass/VeskPart.h"
#include "veskclass/VeskVect.h"
#include "veskclass/VeskVtx.h"
#include "veskclass/listfmt.h"

namespace {

// Builds a particle with fixed start and end positions, so only the code, mass, momentum and
// status vary. fIsAlive is true only for status 0. SetXYZM derives the energy from the mass: px
// 10, py 0, pz 200.5 and m 105.658 give E = sqrt(100 + 40200.25 + 11163.6) ≈ 226.856, as the
// listing test expects.
VeskPart makePart(int code, double m, double px, double py, double pz, int status) {
  VeskPart p;
  p.fPID = code;
  p.fMass = m;
  p.fP.SetXYZM(px, py, pz, m);
  p.fIsAlive = status == 0;
  p.fStatus = status;
  p.fPosIni.SetXYZT(0.5, -1.5, 2.25, 0);
  p.fPosFin.SetXYZT(3, 4, 5, 0);
  return p;
}

// Compares every member with exact equality, the four-vectors included, so a round trip must keep
// every bit of each double.
void expectSame(const VeskPart& a, const VeskPart& b) {
  EXPECT_EQ(a.fPID, b.fPID);
  EXPECT_EQ(a.fMass, b.fMass);
  EXPECT_EQ(a.fP, b.fP);
  EXPECT_EQ(a.fIsAlive, b.fIsAlive);
  EXPECT_EQ(a.fStatus, b.fStatus);
  EXPECT_EQ(a.fPosIni, b.fPosIni);
  EXPECT_EQ(a.fPosFin, b.fPosFin);
}

// Runs f with stderr captured by gtest and returns the text, which is where the TArrayI and
// TObjArray bounds errors appear.
std::string captureErr(const std::function<void()>& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// Writes OBJ as a key of a new file and reads it back.
template <class T>
T* roundTrip(const T& obj, const char* name) {
  // A directory per object name keeps tests that write different objects from sharing one file.
  std::string path = scratch_dir(std::string("veskclass-") + name) + "/obj.root";
  {
    TFile f(path.c_str(), "RECREATE", "", 1);
    // WriteTObject returns the number of bytes written, so zero or less means the key was not
    // stored.
    EXPECT_GT(f.WriteTObject(&obj, name), 0);
    f.Close();
  }
  // The writing file is closed and destroyed in its own scope before the same path is opened again
  // for reading.
  TFile f(path.c_str());
  // Yields nullptr if the key is missing or holds another class; the caller owns and deletes the
  // returned object.
  return dynamic_cast<T*>(f.Get(name));
}

// One expected streamer element. In the rows below, the fixed-array members use type 23 and 25,
// which are the int code 3 and float code 5 plus 20.
struct ElementRow {
  const char* name;
  const char* typeName;
  int type;
  const char* title;
  int dim = 0; // length of a one-dimensional array member
};

// ROOT's streamer-info checksum of a class with base TObject and the given
// members, computed here from the member list alone: h(s) folds a text in
// as id = 3 id + byte, wrapping in 32 bits.
unsigned rootChecksum(const char* cls, const std::vector<ElementRow>& rows) {
  // Order matters: class name, base name, base checksum, then for each member its name, its type
  // name, its array length and any bracketed length text. For example, h("ab") from 0 gives 97,
  // then 97 * 3 + 98 = 389.
  unsigned id = 0;
  auto h = [&id](const std::string& s) {
    for (unsigned char c : s) id = id * 3 + c;
  };
  h(cls);
  h("TObject");
  id = id * 3 + 0x901bc02du; // TObject's own checksum as ROOT writes it
  for (const ElementRow& r : rows) {
    h(r.name);
    h(r.typeName);
    // An array length is folded in as a number, not as text.
    if (r.dim > 0) id = id * 3 + static_cast<unsigned>(r.dim);
    std::string t = r.title;
    // Only a title whose first character other than spaces and asterisks is '[' adds its bracketed
    // text. No title in these tests starts that way, so titles never change these checksums, and
    // only names, type names and lengths do.
    const size_t b = t.find_first_not_of(" *");
    if (b != std::string::npos && t[b] == '[') h(t.substr(b + 1, t.find(']', b) - b - 1));
  }
  return id;
}

// Checks the dictionary's version and checksum against the literal, recomputes the checksum from
// the rows alone, then checks each element. A member change therefore fails both checksum checks
// as well as the row check.
void expectLayout(const char* cls, int version, unsigned checksum,
                  const std::vector<ElementRow>& rows) {
  TClass* cl = TClass::GetClass(cls);
  ASSERT_NE(cl, nullptr) << cls;
  EXPECT_EQ(cl->GetClassVersion(), version);
  EXPECT_EQ(cl->GetCheckSum(), checksum) << std::hex << cl->GetCheckSum();
  EXPECT_EQ(rootChecksum(cls, rows), checksum) << std::hex << rootChecksum(cls, rows);
  const TStreamerInfo* si = cl->GetStreamerInfo();
  // One more element than rows, because element 0 is always the TObject base.
  ASSERT_EQ(si->GetNelements(), static_cast<int>(rows.size() + 1));
  EXPECT_STREQ(si->GetElement(0)->GetName(), "TObject");
  EXPECT_EQ(si->GetElement(0)->GetType(), TStreamerElement::kTObject);
  for (size_t i = 0; i < rows.size(); ++i) {
    const TStreamerElement* e = si->GetElement(static_cast<int>(i) + 1);
    EXPECT_STREQ(e->GetName(), rows[i].name);
    EXPECT_STREQ(e->GetTypeName(), rows[i].typeName) << rows[i].name;
    EXPECT_EQ(e->GetType(), rows[i].type) << rows[i].name;
    EXPECT_STREQ(e->GetTitle(), rows[i].title) << rows[i].name;
  }
}

} // namespace

// A default particle has status -2, is not alive and has all vectors at zero.
TEST(VeskPartClass, DefaultCopyAndRoundTrip) {
  VeskPart d;
  EXPECT_EQ(d.fPID, 0);
  EXPECT_EQ(d.fMass, 0);
  EXPECT_FALSE(d.fIsAlive);
  EXPECT_EQ(d.fStatus, -2);
  EXPECT_EQ(d.fP, TLorentzVector(0, 0, 0, 0));
  EXPECT_EQ(d.fPosIni, TLorentzVector(0, 0, 0, 0));
  EXPECT_EQ(d.fPosFin, TLorentzVector(0, 0, 0, 0));

  VeskPart p = makePart(2212, 938.272, 10, -20, 300, 0);
  // The copy is deep: setting its px to 99 leaves the original's px at 10.
  VeskPart c(p);
  expectSame(c, p);
  c.fP.SetPx(99);
  EXPECT_EQ(p.fP.Px(), 10);

  VeskPart* back = roundTrip(p, "part");
  ASSERT_NE(back, nullptr);
  expectSame(*back, p);
  delete back;
}

// Titles are compared character for character, so their spacing and units text are part of the
// layout check.
TEST(VeskPartClass, StreamerLayout) {
  expectLayout("VeskPart", 1, 0x3db05eb9u,
               {{"fPID", "int", 3, "Particle ID                (PDG)"},
                {"fMass", "double", 8, "Mass of the particle       (MeV/c2)"},
                {"fP", "TLorentzVector", 61, "4 momentum of the particle (MeV/c, MeV)"},
                {"fIsAlive", "bool", 18, "Particle should be tracked or not"},
                {"fStatus", "int", 3, "Status flag of this particle"},
                {"fPosIni", "TLorentzVector", 61, "Initilal position in the nucleus"},
                {"fPosFin", "TLorentzVector", 61, "Final(current) position in the nucleus"}});
}

// VeskVect can only be moved. FluxID starts at -1 while the other counts and model members start
// at zero.
TEST(VeskVectClass, EmptyRecordAndCounts) {
  static_assert(!std::is_copy_constructible_v<VeskVect>);
  static_assert(std::is_move_constructible_v<VeskVect>);
  VeskVect v;
  EXPECT_EQ(v.Npart(), 0);
  EXPECT_EQ(v.Nprimary(), 0);
  EXPECT_EQ(v.FluxID, -1);
  EXPECT_EQ(v.PartInfo(0), nullptr);
  EXPECT_EQ(v.QEModel + v.COREVer + v.NucScat, 0);
  EXPECT_EQ(v.NucFac, 0);

  // Growing the count creates empty slots, and PartInfo gives nullptr both for an empty slot and
  // for an index past the count.
  v.SetNpart(5);
  EXPECT_EQ(v.Npart(), 5);
  EXPECT_EQ(v.PartInfo(4), nullptr); // empty slot
  EXPECT_EQ(v.PartInfo(5), nullptr); // beyond the count
  EXPECT_EQ(v.VertexID(4), 0);
  // The index arrays are sized to the count, so index 5 of a 5-particle record prints a
  // TArrayI::At error and reads 0.
  std::string err = captureErr([&] { EXPECT_EQ(v.VertexID(5), 0); });
  EXPECT_NE(err.find("Error in <TArrayI::At>: index 5 out of bounds (size: 5"), std::string::npos);
  err = captureErr([&] { v.SetParentIdx(-1, 3); });
  EXPECT_NE(err.find("Error in <TArrayI::AddAt>: index -1 out of bounds"), std::string::npos);

  VeskPart p = makePart(211, 139.57, 1, 2, 3, 0);
  // Storing past the count grows the count to index + 1 (8 here), and the new vertex and parent
  // entries are 0.
  v.SetPartInfo(7, p);
  EXPECT_EQ(v.Npart(), 8);
  EXPECT_EQ(v.VertexID(7), 0);
  EXPECT_EQ(v.ParentIdx(7), 0);
  ASSERT_NE(v.PartInfo(7), nullptr);
  // The record keeps its own copy, not the caller's object.
  EXPECT_NE(v.PartInfo(7), &p); // a copy
  expectSame(*v.PartInfo(7), p);

  // A second store at the same index replaces (and frees) the first.
  v.SetPartInfo(7, makePart(-13, 105.66, 0, 0, 1, 2));
  EXPECT_EQ(v.PartInfo(7)->fPID, -13);

  // A negative count is stored as given, and every slot then reads as empty.
  v.SetNpart(-1);
  EXPECT_EQ(v.Npart(), -1);
  EXPECT_EQ(v.PartInfo(0), nullptr);
}

TEST(VeskVectClass, ClearingKeepsModelMembers) {
  VeskVect v(3);
  v.EventNo = 12;
  v.TargetA = 16;
  v.FluxID = 0;
  v.Mode = -11;
  v.QEModel = 1;
  v.COREVer = 501;
  v.NucFac = 1.5f;
  v.SetNprimary(4);
  v.SetPartInfo(0, makePart(14, 0, 0, 0, 600, -1));
  v.SetVertexID(0, 1);
  // Clearing to zero particles resets the event members (EventNo, TargetA and Mode to 0, FluxID to
  // -1) but keeps the model members and Nprimary.
  v.SetNpart(0);
  EXPECT_EQ(v.Npart(), 0);
  EXPECT_EQ(v.PartInfo(0), nullptr);
  EXPECT_EQ(v.EventNo, 0);
  EXPECT_EQ(v.TargetA, 0);
  EXPECT_EQ(v.FluxID, -1);
  EXPECT_EQ(v.Mode, 0);
  EXPECT_EQ(v.QEModel, 1);
  EXPECT_EQ(v.COREVer, 501);
  EXPECT_EQ(v.NucFac, 1.5f);
  EXPECT_EQ(v.Nprimary(), 4);
  // Shrinking keeps the first particles and frees the others.
  v.SetNpart(4);
  for (int i = 0; i < 4; ++i) v.SetPartInfo(i, makePart(100 + i, 1, 0, 0, 0, 0));
  // Shrinking from 4 to 2 keeps slots 0 and 1 and also shrinks the index arrays, so VertexID(2)
  // reports a bounds error.
  v.SetNpart(2);
  EXPECT_EQ(v.PartInfo(1)->fPID, 101);
  EXPECT_EQ(v.PartInfo(2), nullptr);
  std::string err = captureErr([&] { EXPECT_EQ(v.VertexID(2), 0); });
  EXPECT_FALSE(err.empty());
}

TEST(VeskVectClass, NegativeIndexIsRefusedWithoutAllocating) {
  VeskVect v(2);
  // A negative index is refused with a TObjArray::AddAt error: the count stays 2 and slot 0 stays
  // empty.
  std::string err = captureErr([&] { v.SetPartInfo(-1, makePart(211, 1, 0, 0, 0, 0)); });
  EXPECT_NE(err.find("Error in <TObjArray::AddAt>: index -1 out of bounds"), std::string::npos);
  EXPECT_EQ(v.Npart(), 2);
  EXPECT_EQ(v.PartInfo(0), nullptr);
  err = captureErr([&] { EXPECT_EQ(v.PartInfo(-1), nullptr); });
  EXPECT_NE(err.find("Error in <TObjArray::At>: index -1 out of bounds (size: 2"),
            std::string::npos);
  VeskVtx x;
  // VeskVtx refuses a negative index the same way and keeps its count at 0.
  err = captureErr([&] { x.SetPos(-2, TLorentzVector(1, 1, 1, 1)); });
  EXPECT_NE(err.find("index -2 out of bounds"), std::string::npos);
  EXPECT_EQ(x.Nvtx(), 0);
}

// A record refilled event after event (larger, smaller and empty events
// before) holds and streams exactly what a new record filled the same way
// does: no particle, slot or index of an earlier event shows through.
TEST(VeskVectClass, RefilledRecordMatchesAFreshOne) {
  // Every fill first clears to zero particles and grows to n only when n is positive, as the
  // output layer does per event.
  auto fill = [](VeskVect& v, int n, int seed) {
    v.SetNpart(0);
    v.EventNo = seed;
    v.TargetA = 16;
    v.Mode = seed % 7;
    if (n > 0) v.SetNpart(n);
    v.SetNprimary(n < 4 ? n : 4);
    for (int i = 0; i < n; ++i) {
      v.SetVertexID(i, 1 + i % 2);
      v.SetParentIdx(i, i);
      v.StorePartInfo(i, makePart(100 * seed + i, i, i, -i, seed, i - 1));
    }
  };
  // Streams the record into a write buffer and returns the raw bytes, so leftovers from earlier
  // events that reach the stream would show up as a byte difference.
  auto bytes = [](VeskVect& v) {
    TBuffer b(TBuffer::kWrite);
    v.Streamer(b);
    return std::string(b.Buffer(), static_cast<size_t>(b.Length()));
  };
  auto* reused = new VeskVect; // on the heap, as the output layer's
  // The reused record first holds 12, then 0, then 30 particles, so the later events include
  // smaller, larger and empty ones after it.
  fill(*reused, 12, 1);
  fill(*reused, 0, 2);
  fill(*reused, 30, 3);
  for (int n : {5, 12, 1, 0, 7, 30}) {
    auto* fresh = new VeskVect;
    fill(*fresh, n, 40 + n);
    fill(*reused, n, 40 + n);
    EXPECT_EQ(bytes(*reused), bytes(*fresh)) << n;
    ASSERT_EQ(reused->Npart(), n);
    for (int i = 0; i < n; ++i) expectSame(*reused->PartInfo(i), *fresh->PartInfo(i));
    delete fresh;
  }
  // Shrinking and growing the count again leaves the new slots empty.
  reused->SetNpart(3);
  reused->SetNpart(9);
  EXPECT_NE(reused->PartInfo(2), nullptr);
  for (int i = 3; i < 9; ++i) EXPECT_EQ(reused->PartInfo(i), nullptr) << i;
  EXPECT_EQ(reused->VertexID(5), 0);
  delete reused;

  // The same refill check for vertices: clear, set the count, store each position.
  auto fillVtx = [](VeskVtx& x, int n, int seed) {
    x.SetNvtx(0);
    x.EventNo = seed;
    x.SetNvtx(n);
    for (int i = 0; i < n; ++i) x.StorePos(i, TLorentzVector(i, seed, -i, 0.5 * i));
  };
  auto vtxBytes = [](VeskVtx& x) {
    TBuffer b(TBuffer::kWrite);
    x.Streamer(b);
    return std::string(b.Buffer(), static_cast<size_t>(b.Length()));
  };
  auto* kept = new VeskVtx;
  fillVtx(*kept, 4, 1);
  for (int n : {2, 0, 1, 4}) {
    auto* fresh = new VeskVtx;
    fillVtx(*fresh, n, n);
    fillVtx(*kept, n, n);
    EXPECT_EQ(vtxBytes(*kept), vtxBytes(*fresh)) << n;
    delete fresh;
  }
  // The last fill held 4 positions; shrinking to 1 and growing to 3 leaves slot 1 empty.
  kept->SetNvtx(1);
  kept->SetNvtx(3);
  EXPECT_EQ(kept->Pos(1), nullptr);
  delete kept;
}

// Moving hands over the particle pointers themselves (the same address) and leaves the source with
// count 0 and no particles. Move assignment does the same.
TEST(VeskVectClass, MovingTransfersTheParticles) {
  VeskVect a(2);
  a.EventNo = 5;
  a.SetPartInfo(1, makePart(22, 0, 1, 1, 1, 0));
  VeskPart* held = a.PartInfo(1);
  VeskVect b(std::move(a));
  EXPECT_EQ(b.EventNo, 5);
  EXPECT_EQ(b.Npart(), 2);
  EXPECT_EQ(b.PartInfo(1), held);
  EXPECT_EQ(a.Npart(), 0);
  EXPECT_EQ(a.PartInfo(1), nullptr);
  VeskVect c;
  c = std::move(b);
  EXPECT_EQ(c.PartInfo(1), held);
}

// The expected text pins every label, the spacing and printf-style %g numbers. Flag prints
// fIsAlive as 1 or 0, and Mom. ends with the energy derived from the mass.
TEST(VeskVectClass, Listing) {
  VeskVect v;
  v.EventNo = 3;
  v.TargetA = 16;
  v.TargetZ = 8;
  v.VNuclIni = -0.027;
  v.PFSurf = 0.225;
  v.FluxID = 0;
  v.QEMA = 1.21f;
  v.COREVer = 501;
  v.NucFac = 1;
  v.Mode = 1;
  v.SetNpart(2);
  v.SetNprimary(2);
  v.SetVertexID(0, 1);
  v.SetParentIdx(1, 1);
  VeskPart p = makePart(13, 105.658, 10, 0, 200.5, 0);
  v.SetPartInfo(0, p);
  std::string out = capture_stdout([&] { v.Dump(); });
  const char* expected =
      "Event #        :3\nTarget A       :16\nTarget Z       :8\nVNuclIni       :-0.027\n"
      "VNuclFin       :0\nPF Surface     :0.225\nPF Maximum     :0\nFlux ID        :0\n"
      "QE Model       :0\nSPI Model      :0\nCOH Model      :0\nDIS Model      :0\n"
      "QE Vector F/F  :0\nQE MA          :1.21\nSPI MA         :0\nveskcore ver.  :501\n"
      "derezo ver.    :0\nzuzovodiz ver. :0\nFermi motion   :0\nPauli blocking :0\n"
      "Derezo in O16  :0\nFlag on mode   :0\nFormation zone :0\nnucleon FSI    :0\n"
      "FSI Xsec factor:1\nIntr. mode     :1\n# of particles =2\n# of primary particles =2\n"
      "i=0\nVertex         =1\nParent Index   =0\nParticle Code  = 13\n"
      "Particle Mass  = 105.658\nParticle Mom.  =(10,0,200.5,226.856)\nParticle Flag  = 1\n"
      "Particle Stat. = 0\nParticle Pos(1)=(0.5,-1.5,2.25,0)\nParticle Pos(2)=(3,4,5,0)\n"
      // The empty slot lists as a default particle.
      "i=1\nVertex         =0\nParent Index   =1\nParticle Code  = 0\nParticle Mass  = 0\n"
      "Particle Mom.  =(0,0,0,0)\nParticle Flag  = 0\nParticle Stat. = -2\n"
      "Particle Pos(1)=(0,0,0,0)\nParticle Pos(2)=(0,0,0,0)\n";
  EXPECT_EQ(out, expected);
}

// Rows follow the member order; any reordering or renaming changes the checksum.
TEST(VeskVectClass, StreamerLayoutAndRoundTrip) {
  std::vector<ElementRow> rows = {
      {"EventNo", "int", 3, "Event number"},
      {"TargetA", "int", 3, "Mass number of the target nucleus"},
      {"TargetZ", "int", 3, "Atomic number of the target nucleus"},
      {"VNuclIni", "double", 8, "Nuclear potential for the initial state (GeV)"},
      {"VNuclFin", "double", 8, "Nuclear potential for the final state (GeV)"},
      {"PFSurf", "double", 8, "Fermi surface momentum (GeV/c)"},
      {"PFMax", "double", 8, "Maximum value of the Fermi momentum (GeV/c)"},
      {"FluxID", "int", 3, "Flux ID code"}};
  for (const char* n : {"QEModel", "SPIModel", "COHModel", "DISModel", "QEVForm"})
    rows.push_back({n, "int", 3, ""});
  rows.push_back({"QEMA", "float", 5, ""});
  rows.push_back({"SPIMA", "float", 5, ""});
  for (const char* n : {"COREVer", "NUCEVer", "NUCCVer", "FrmFlg", "PauFlg", "NefO16", "ModFlg",
                        "SelMod", "FormLen", "NucScat"})
    rows.push_back({n, "int", 3, ""});
  for (const char* n : {"NucFac", "DerezoFactorPIQE", "DerezoFactorPIInel", "DerezoFactorPIAbs",
                        "DerezoFactorPICoh"})
    rows.push_back({n, "float", 5, ""});
  rows.push_back({"Mode", "int", 3, ""});
  rows.push_back({"fNpart", "int", 3, "Number of particles "});
  rows.push_back({"fNprimary", "int", 3, "Number of primary particles"});
  rows.push_back({"fPartInfo", "TObjArray*", 63, "->"});
  rows.push_back({"fVertexID", "TArrayI", 62, "Vertex Index ID "});
  rows.push_back({"fParentIdx", "TArrayI", 62, "Idx of parent particle"});
  // The seed array has 16 ints, so its length 16 is folded into the checksum.
  rows.push_back({"fRandomSeed", "int", 23, "Random seeds", 16});
  expectLayout("VeskVect", 2, 0x4c61fec1u, rows);
  // Element 37 is the last row, fRandomSeed: 36 rows precede it after the TObject base at 0. Its
  // size is 16 × 4 = 64 bytes.
  const TStreamerElement* seeds = VeskVect::Class()->GetStreamerInfo()->GetElement(37);
  EXPECT_EQ(seeds->GetArrayLength(), 16);
  EXPECT_EQ(seeds->GetSize(), 64);

  VeskVect v(3);
  v.EventNo = 9;
  v.TargetA = 40;
  v.VNuclIni = -0.03;
  v.SelMod = 7;
  v.DerezoFactorPIAbs = 1.1f;
  v.Mode = -2;
  v.SetNprimary(3);
  // The array setters take a count and an array and fill the first three entries.
  int vtx[] = {1, 1, 1}, par[] = {0, 0, 1};
  v.SetVertexID(3, vtx);
  v.SetParentIdx(3, par);
  for (int i = 0; i < 3; ++i) v.SetPartInfo(i, makePart(100 + i, i, i, -i, 2 * i, i - 1));
  VeskVect* back = roundTrip(v, "vect");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->EventNo, 9);
  EXPECT_EQ(back->TargetA, 40);
  EXPECT_EQ(back->VNuclIni, -0.03);
  EXPECT_EQ(back->SelMod, 7);
  EXPECT_EQ(back->DerezoFactorPIAbs, 1.1f);
  EXPECT_EQ(back->Mode, -2);
  // FluxID was never set, so it reads back as its default of -1.
  EXPECT_EQ(back->FluxID, -1);
  EXPECT_EQ(back->Npart(), 3);
  EXPECT_EQ(back->Nprimary(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back->VertexID(i), 1);
    EXPECT_EQ(back->ParentIdx(i), par[i]);
    ASSERT_NE(back->PartInfo(i), nullptr);
    expectSame(*back->PartInfo(i), *v.PartInfo(i));
  }
  delete back;
}

// The listing's fast number forms give printf's text for every value:
// random bit patterns, floats of all magnitudes, decimal ties and their
// neighbours, binary ties, powers of two, zeros, extremes and non-finite
// values, each converted twice (the second time from the kept texts).
TEST(VeskListing, NumbersAsPrintf) {
  // Fixed edge cases: signed zeros, the smallest subnormal, the smallest normal, the largest
  // finite values, values that round up to another digit count at six significant digits, exact
  // binary halves, infinities and NaNs of both signs.
  std::vector<double> v = {0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                           -1.7976931348623157e308, 999999.5, 9999995.0, 999999.4999999999, 1e-4,
                           9.999995e-5, 0.0001, 99999.95, 1e6, 1e15, 1e16, 0.5, 1.5, 2.5, -2.5,
                           0.15, 0.25, 0.35, 938.272, 139.57, HUGE_VAL, -HUGE_VAL, std::nan(""),
                           -std::nan("")};
  // A fixed seed makes the random values the same on every run.
  std::mt19937_64 g(20240611);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t u = g();
    double x;
    std::memcpy(&x, &u, sizeof x);
    v.push_back(x);
    // The top 24 bits of u fit a float exactly, and shifting them by 0 to 79 binary places gives
    // float values over many magnitudes.
    v.push_back(static_cast<float>(std::ldexp(static_cast<double>(u >> 40), -int(u % 80))));
  }
  for (int n = 0; n <= 8; ++n)
    for (long k = -300; k <= 300; ++k) {
      // Halfway values (k + 0.5) × 10^(4-n), for example 2.5 when n is 4 and k is 2, each with its
      // neighbours one ulp above and below.
      const double x = (static_cast<double>(k) + 0.5) * std::pow(10.0, 4 - n);
      v.insert(v.end(), {x, std::nextafter(x, 1e300), std::nextafter(x, -1e300)});
    }
  // Powers of two at every third exponent, from the smallest subnormal up to near the largest
  // double.
  for (int e = -1074; e < 1024; e += 3) v.push_back(std::ldexp(1.0, e));
  // Values m / 2^k, which end in binary halves, quarters and smaller fractions.
  for (long m = -2000; m <= 2000; m += 7)
    for (int k = 1; k <= 10; ++k) v.push_back(std::ldexp(static_cast<double>(m), -k));
  char want[64];
  for (int pass = 0; pass < 2; ++pass)
    for (double x : v) {
      std::snprintf(want, sizeof want, "%g", x);
      // The "<" prefix checks that append_g appends to the string and does not overwrite it.
      std::string got = "<";
      listfmt::append_g(got, x);
      ASSERT_EQ(got, std::string("<") + want) << std::hexfloat << x;
      // Only a finite value converts (|fmod| < 9.2e18 fits a long long).
      const long long i = std::isfinite(x) ? static_cast<long long>(std::fmod(x, 9.2e18)) : 0LL;
      std::snprintf(want, sizeof want, "%lld", i);
      got.clear();
      // append_d must match %lld for the same integer, negative values and zero included.
      listfmt::append_d(got, i);
      ASSERT_EQ(got, want);
    }
}

TEST(VeskVtxClass, CountsListingAndLayout) {
  VeskVtx x;
  EXPECT_EQ(x.Nvtx(), 0);
  EXPECT_EQ(x.Pos(0), nullptr);
  // Unlike VeskVect, a negative vertex count is stored as 0.
  x.SetNvtx(-4);
  EXPECT_EQ(x.Nvtx(), 0);
  TLorentzVector v(1.5, -2, 300, 0);
  // Setting position 3 grows the count to 4 and leaves slots 0 to 2 empty.
  x.SetPos(3, v);
  EXPECT_EQ(x.Nvtx(), 4);
  ASSERT_NE(x.Pos(3), nullptr);
  EXPECT_EQ(*x.Pos(3), v);
  EXPECT_EQ(x.Pos(0), nullptr);
  x.EventNo = 12;
  x.SetNvtx(2);
  x.SetPos(0, TLorentzVector(1, 2, 3, 4));
  // The empty slot 1 lists as a zero vector.
  std::string out = capture_stdout([&] { x.Dump(); });
  EXPECT_EQ(out, "Event #12\ni=0\nVertex Pos(1)=(1,2,3,4)\ni=1\nVertex Pos(1)=(0,0,0,0)\n");
  expectLayout("VeskVtx", 1, 0x7f3acf2cu,
               {{"EventNo", "int", 3, ""},
                {"fNvtx", "int", 3, "Number of particles"},
                {"fPos", "TObjArray*", 63, "->       To store vertexes"}});
  // Slot 1 is filled only after the listing check, so the round trip carries two real positions.
  x.SetPos(1, TLorentzVector(5, 6, 7, 8));
  VeskVtx* back = roundTrip(x, "vtx");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->EventNo, 12);
  ASSERT_EQ(back->Nvtx(), 2);
  EXPECT_EQ(*back->Pos(1), TLorentzVector(5, 6, 7, 8));
  delete back;
}

TEST(VeskCtrlClass, DefaultsCopyAndRoundTrip) {
  VeskCtrl c;
  // All flags start false and all counts and weights start at zero.
  EXPECT_FALSE(c.IsFerm || c.IsPauli || c.IsDerEzo || c.IsFZone || c.IsBdkYn);
  EXPECT_EQ(c.ModeSelect + c.PDFID, 0);
  for (float w : c.CrsWgt) EXPECT_EQ(w, 0.0f);
  c.IsFerm = true;
  c.IsBdkYn = true;
  c.ModeSelect = 3;
  c.PDFID = 12;
  // Weights run from -3 to 8.75 in steps of 0.25, so each of the 48 values is distinct and exactly
  // representable.
  for (int i = 0; i < 48; ++i) c.CrsWgt[i] = 0.25f * static_cast<float>(i) - 3;
  VeskCtrl copy(c);
  EXPECT_EQ(copy.CrsWgt[47], c.CrsWgt[47]);
  VeskCtrl* back = roundTrip(c, "ctrl");
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsFerm);
  EXPECT_FALSE(back->IsPauli);
  EXPECT_TRUE(back->IsBdkYn);
  EXPECT_EQ(back->ModeSelect, 3);
  EXPECT_EQ(back->PDFID, 12);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(back->CrsWgt[i], c.CrsWgt[i]) << i;
  delete back;
  // No layout helper is used for VeskCtrl: its pinned checksum is checked against both the
  // dictionary and the recomputed value.
  EXPECT_EQ(VeskCtrl::Class()->GetCheckSum(), 0xcd2ed44cu);
  EXPECT_EQ(rootChecksum("VeskCtrl", {{"IsFerm", "bool", 18, ""},
                                      {"IsPauli", "bool", 18, ""},
                                      {"ModeSelect", "int", 3, ""},
                                      {"CrsWgt", "float", 25, "", 48},
                                      {"IsDerEzo", "bool", 18, ""},
                                      {"IsFZone", "bool", 18, ""},
                                      {"PDFID", "int", 3, ""},
                                      {"IsBdkYn", "bool", 18, ""}}),
            0xcd2ed44cu);
  // Element 4 is CrsWgt, after the TObject base, IsFerm, IsPauli and ModeSelect. Type 25 marks a
  // fixed float array, here of 48 entries.
  const TStreamerElement* w = VeskCtrl::Class()->GetStreamerInfo()->GetElement(4);
  EXPECT_STREQ(w->GetName(), "CrsWgt");
  EXPECT_EQ(w->GetType(), 25);
  EXPECT_EQ(w->GetArrayLength(), 48);
}
