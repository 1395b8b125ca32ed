/*
 * Reads and writes trees of branches and leaves in ROOT's file layout. On reading, each record is
 * decoded member by member through the file's streamer information into a TEmulatedRecord keyed by
 * member name, and TTree, TBranch and TLeaf then copy their fields out of it, so records written
 * by any class version can be read. On writing, TTree::Branch builds a hierarchy of TBranchElement
 * objects, either one branch per member via Unroll or a single unsplit branch. Fill then appends
 * each entry to a per-branch buffer, and WriteBasket emits a key and a basket once that buffer is
 * full. Reading an entry finds its basket through fBasketEntry, LoadBasket keeps that basket
 * decoded, and ReadInto decodes members into the object at the address given to SetBranchAddress.
 */
#include "deps/root/TTree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "deps/root/RZip.h"
#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"
#include "deps/root/TError.h"
#include "deps/root/TFile.h"
#include "deps/root/TStreamerInfo.h"

// ------------------------------------------------------ emulated reading
//
// The tree record is decoded through the file's streamer information: the
// members land in a record by name, whatever ROOT version wrote them.

struct TEmulatedRecord {
  // Scalar integer members of every width, widened to Long64_t; chars, bools and bit fields land
  // here as well.
  std::map<std::string, Long64_t> ints;
  std::map<std::string, Double_t> reals;
  std::map<std::string, std::string> strings;
  // Integer contents of fixed and counted arrays; real-valued arrays are consumed from the buffer
  // but not stored.
  std::map<std::string, std::vector<Long64_t>> intArrays;
  // TObjArray members, kept here until TakeArray moves their elements out; SetOwner(kFALSE) is set
  // on them, so the record never deletes those elements.
  std::map<std::string, std::unique_ptr<TObjArray>> arrays;
  // Object pointers as returned by ReadObjectAny; the record does not own or delete them.
  std::map<std::string, TObject*> pointers;

  // A missing name returns DEF, so a member absent from an older class version takes the caller's
  // default; ReadLeafRecord uses this to give fLen a default of 1.
  Long64_t Int(const char* n, Long64_t def = 0) const {
    auto it = ints.find(n);
    return it == ints.end() ? def : it->second;
  }
  Double_t Real(const char* n, Double_t def = 0) const {
    auto it = reals.find(n);
    return it == reals.end() ? def : it->second;
  }
  std::string Str(const char* n) const {
    auto it = strings.find(n);
    return it == strings.end() ? std::string() : it->second;
  }
  TObject* Ptr(const char* n) const {
    auto it = pointers.find(n);
    return it == pointers.end() ? nullptr : it->second;
  }
  // Moves the elements of the inline array N into TO.
  void TakeArray(const char* n, TObjArray& to) {
    // TO is emptied first, so it ends up empty when the record has no array of that name.
    to.Clear();
    auto it = arrays.find(n);
    if (it == arrays.end()) return;
    TObjArray& from = *it->second;
    // AddAtAndExpand keeps each element at its original index, so null slots stay null at the same
    // positions in TO.
    for (Int_t i = 0; i < from.GetEntriesFast(); ++i)
      if (TObject* o = from.UncheckedAt(i)) to.AddAtAndExpand(o, i);
    // The source array is cleared so the moved elements are reachable only through TO.
    from.Clear();
  }
};

namespace {

// Upper bound in bytes for the basket size that WriteBasket may grow a branch to.
constexpr Int_t kMaxGrownBasket = 32768;

// Number of the next branch line of a tree's printout.
int gPrintIndex = 0;

// Skips a member that was written with a version header. Without a byte count the member's length
// is unknown, so this throws instead of guessing where it ends.
void skipVersioned(TBuffer& b, const char* what) {
  UInt_t start, bcnt;
  b.ReadVersion(&start, &bcnt);
  if (!bcnt) throw TBufferError(std::string("member ") + what + " cannot be skipped");
  b.SkipObject(start, bcnt);
}

// Reads one value of basic type T and widens it. Bools are read as an unsigned byte and bit fields
// as UInt; all four long types are read as 8 bytes, which matches basicLen.
Long64_t readBasicInt(TBuffer& b, Int_t t) {
  switch (t) {
  case TStreamerElement::kChar:
    return b.ReadChar();
  case TStreamerElement::kUChar:
  case TStreamerElement::kBool:
    return b.ReadUChar();
  case TStreamerElement::kShort:
    return b.ReadShort();
  case TStreamerElement::kUShort:
    return b.ReadUShort();
  case TStreamerElement::kInt:
  case TStreamerElement::kCounter:
    return b.ReadInt();
  case TStreamerElement::kUInt:
  case TStreamerElement::kBits:
    return b.ReadUInt();
  case TStreamerElement::kLong:
  case TStreamerElement::kLong64:
  case TStreamerElement::kULong:
  case TStreamerElement::kULong64:
    return b.ReadLong64();
  default:
    throw TBufferError("integer member of type " + std::to_string(t));
  }
}

// The four floating types; callers send these to readBasicReal and every other basic type to
// readBasicInt.
bool isReal(Int_t t) {
  return t == TStreamerElement::kFloat || t == TStreamerElement::kDouble ||
         t == TStreamerElement::kDouble32 || t == TStreamerElement::kFloat16;
}

// Only kDouble is read as 8 bytes; kFloat, kDouble32 and kFloat16 are all read as a 4-byte float.
Double_t readBasicReal(TBuffer& b, Int_t t) {
  if (t == TStreamerElement::kDouble) return b.ReadDouble();
  return b.ReadFloat();
}

// Walks INFO's elements in order and reads each one from B. The buffer carries no member names, so
// this order must match the writer's. Base classes recurse into the same record, so the members of
// a base and of its derived class share one set of names, and a later read of the same name
// overwrites the earlier value.
void readEmulated(TBuffer& b, const TStreamerInfo* info, TEmulatedRecord& rec, TObject* target) {
  for (Int_t i = 0; i < info->GetNelements(); ++i) {
    const TStreamerElement* e = info->GetElement(i);
    const char* n = e->GetName();
    Int_t t = e->GetType();
    if (e->IsBase()) {
      // TNamed and TObject bases are read by their own streamers straight into TARGET, so name,
      // title and object bits are set on the object itself rather than in the record.
      if (t == TStreamerElement::kTNamed) {
        static_cast<TNamed*>(target)->TNamed::Streamer(b);
      } else if (t == TStreamerElement::kTObject) {
        target->TObject::Streamer(b);
      } else {
        UInt_t start, bcnt;
        Version_t v = b.ReadVersion(&start, &bcnt);
        const TStreamerInfo* binfo = b.FindStreamerInfo(n, v);
        // A base with no streamer information is skipped whole by its byte count; its members
        // never reach the record, so readers see their defaults.
        if (!binfo) {
          if (!bcnt) throw TBufferError(std::string("base class ") + n + " cannot be read");
          b.SkipObject(start, bcnt);
          continue;
        }
        readEmulated(b, binfo, rec, target);
        // After the recursive read, the cursor moves to the end given by the byte count, which
        // steps over any bytes the emulated layout did not cover.
        if (bcnt) b.SkipObject(start, bcnt);
      }
      continue;
    }
    // Types strictly between 0 and kOffsetL are single basic values.
    if (t > 0 && t < TStreamerElement::kOffsetL) {
      if (isReal(t))
        rec.reals[n] = readBasicReal(b, t);
      else
        rec.ints[n] = readBasicInt(b, t);
      continue;
    }
    if (t > TStreamerElement::kOffsetL && t < TStreamerElement::kOffsetP) {
      // A fixed-length array has type kOffsetL plus the basic type, and its length comes from the
      // element; for example an Int_t[3] member gives three integer reads.
      Int_t bt = t - TStreamerElement::kOffsetL;
      for (Int_t j = 0; j < e->GetArrayLength(); ++j) {
        if (isReal(bt))
          readBasicReal(b, bt);
        else
          rec.intArrays[n].push_back(readBasicInt(b, bt));
      }
      continue;
    }
    // A counted array starts with a flag byte saying whether data follow. Its length is the
    // counter member already read into this record, so the counter must come before the array in
    // the layout.
    if (t > TStreamerElement::kOffsetP && t < TStreamerElement::kOffsetP + 20) {
      Int_t bt = t - TStreamerElement::kOffsetP;
      UChar_t isArray = b.ReadUChar();
      std::vector<Long64_t>& v = rec.intArrays[n];
      // The vector is emptied even when the flag says no data follow, so the name then maps to an
      // empty list.
      v.clear();
      if (!isArray) continue;
      auto* bp = static_cast<const TStreamerBasicPointer*>(e);
      Long64_t cnt = rec.Int(bp->GetCountName());
      // Each value takes at least one byte, so a count larger than the bytes left cannot be valid
      // and is rejected before the loop runs.
      if (cnt < 0 || cnt > b.Remaining()) throw TBufferError(std::string("bad count of ") + n);
      for (Long64_t j = 0; j < cnt; ++j) {
        if (isReal(bt))
          readBasicReal(b, bt);
        else
          v.push_back(readBasicInt(b, bt));
      }
      continue;
    }
    std::string tn = e->GetTypeName();
    switch (t) {
    case TStreamerElement::kTString:
      rec.strings[n] = b.ReadTString();
      break;
    case TStreamerElement::kObject:
    case TStreamerElement::kObjectp:
      // Only TObjArray members are kept, for example a tree's or a branch's lists; every other
      // object member is skipped by its byte count.
      if (tn == "TObjArray" || tn == "TObjArray*") {
        auto arr = std::make_unique<TObjArray>(0);
        arr->Streamer(b);
        // Not owning: TakeArray hands the elements on to their final list, which must not be
        // deleted along with the record.
        arr->SetOwner(kFALSE);
        rec.arrays[n] = std::move(arr);
      } else {
        skipVersioned(b, n);
      }
      break;
    case TStreamerElement::kAny:
      if (tn == "TArrayI" || tn == "TArrayF") {
        // TArrayI and TArrayF hold a length followed by 4-byte values. The length is checked
        // against the remaining bytes before skipping; for example m = 10 skips 40 bytes.
        Int_t m = b.ReadInt();
        if (m < 0 || m > b.Remaining() / 4) throw TBufferError("bad array length");
        b.Skip(4 * m);
      } else if (tn == "TArrayD" || tn == "TArrayL64") {
        // TArrayD and TArrayL64 work the same way with 8-byte values, so m = 10 skips 80 bytes.
        Int_t m = b.ReadInt();
        if (m < 0 || m > b.Remaining() / 8) throw TBufferError("bad array length");
        b.Skip(8 * m);
      } else {
        skipVersioned(b, n);
      }
      break;
    case TStreamerElement::kObjectP:
      // The object is stored as a plain pointer; several members may end up pointing to the same
      // object.
      rec.pointers[n] = b.ReadObjectAny();
      break;
    case TStreamerElement::kSTL:
    case TStreamerElement::kStreamer:
      skipVersioned(b, n);
      break;
    default:
      // An unknown type throws rather than guessing a size, because a wrong guess would misalign
      // every later member.
      throw TBufferError(std::string("member ") + n + " of type " + std::to_string(t) +
                         " cannot be read");
    }
  }
}

// Reads an object of class CLASSNAME through the file's streamer
// information: version, members, byte count.
void streamEmulated(TBuffer& b, const char* classname, TEmulatedRecord& rec, TObject* target) {
  UInt_t start, bcnt;
  Version_t v = b.ReadVersion(&start, &bcnt);
  // The layout is looked up by class name and by the version just read, so each record is decoded
  // with the layout its own writer used.
  const TStreamerInfo* info = b.FindStreamerInfo(classname, v);
  if (!info)
    throw TBufferError(std::string("no streamer information for ") + classname + " version " +
                       std::to_string(v));
  readEmulated(b, info, rec, target);
  // Once all members are read, the position is checked against the byte count read together with
  // the version.
  b.CheckByteCount(start, bcnt, classname);
}

// Writes ROOT::TIOFeatures (a foreign class: version 0 and its checksum).
void writeIOFeatures(TBuffer& b) {
  TClass* io = TClass::GetClass("ROOT::TIOFeatures");
  // The class is tagged in the buffer before its version and checksum are written.
  b.TagStreamerInfo(io);
  Int_t c = b.WriteVersion(static_cast<Version_t>(0), kTRUE);
  // When the class is not registered, a fixed checksum is written in its place.
  b.WriteUInt(io ? io->GetCheckSum() : 0x1aa12f10u);
  b.WriteUChar(0);
  b.SetByteCount(c);
}

// Writes a TAtt* base: byte count, version, then the values.
Int_t beginBase(TBuffer& b, const char* classname, Version_t version) {
  TClass* cl = TClass::GetClass(classname);
  // A registered class supplies its own version; otherwise VERSION is written. The returned
  // position is later passed to SetByteCount to fill in the count.
  if (cl) return b.WriteVersion(cl, kTRUE);
  return b.WriteVersion(version, kTRUE);
}

} // namespace

// ------------------------------------------------------------------ TLeaf

ClassImp(TLeaf)

    void TLeaf::Dictionary() {
  // Registering twice is harmless: a second call finds the class already registered and returns.
  if (TClass::GetClass("TLeaf")) return;
  TLeaf proto;
  TDictionary<TLeaf> d("TLeaf", 2, "Leaf: description of a Branch data type", &proto);
  d.SetCoreInfo();
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TLeaf*>(obj)->Streamer(b); });
  d.Register();
}

TLeaf::TLeaf(TBranch* parent, const char* name, const char* title)
    : TNamed(name, title), fBranch(parent) {}

TLeaf::~TLeaf() = default;

void TLeaf::StreamLeaf(TBuffer& b) {
  // The write order must match the TLeaf layout that readers decode through streamer information.
  // fLeafCount is written as an object reference.
  Int_t c = b.WriteVersion(TLeaf::Class(), kTRUE);
  TNamed::Streamer(b);
  b.WriteInt(fLen);
  b.WriteInt(fLenType);
  b.WriteInt(fOffset);
  b.WriteBool(fIsRange);
  b.WriteBool(fIsUnsigned);
  b.WriteObjectAny(fLeafCount);
  b.SetByteCount(c);
}

void TLeaf::ReadLeafRecord(const TEmulatedRecord& rec) {
  // A leaf without fLen in its record defaults to 1, which is a single value.
  fLen = static_cast<Int_t>(rec.Int("fLen", 1));
  fLenType = static_cast<Int_t>(rec.Int("fLenType"));
  fOffset = static_cast<Int_t>(rec.Int("fOffset"));
  fIsRange = rec.Int("fIsRange") != 0;
  fIsUnsigned = rec.Int("fIsUnsigned") != 0;
  TObject* lc = rec.Ptr("fLeafCount");
  // A null pointer, or one that is not a TLeaf, leaves fLeafCount null instead of being cast.
  fLeafCount = lc && lc->InheritsFrom("TLeaf") ? static_cast<TLeaf*>(lc) : nullptr;
}

// Decodes through streamer information, copies the TLeaf fields, then hands the whole record to
// OUT when it is given, so a subclass can read its own members from the same decode.
void TLeaf::StreamEmulated(TBuffer& b, const char* classname, TEmulatedRecord* out) {
  TEmulatedRecord rec;
  streamEmulated(b, classname, rec, this);
  ReadLeafRecord(rec);
  if (out) *out = std::move(rec);
}

void TLeaf::Streamer(TBuffer& b) {
  // Reading always goes through emulation under the name "TLeaf"; writing goes through StreamLeaf.
  if (b.IsReading())
    StreamEmulated(b, "TLeaf");
  else
    StreamLeaf(b);
}

ClassImp(TLeafElement)

    void TLeafElement::Dictionary() {
  if (TClass::GetClass("TLeafElement")) return;
  TLeafElement proto;
  TDictionary<TLeafElement> d("TLeafElement", 1, "Leaf for the general case", &proto);
  d.SetCoreInfo();
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TLeafElement*>(obj)->Streamer(b); });
  d.Register();
}

TLeafElement::TLeafElement(TBranch* parent, const char* name, const char* title, Int_t id,
                           Int_t type)
    : TLeaf(parent, name, title), fID(id), fType(type) {}

void TLeafElement::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    TEmulatedRecord rec;
    // TLeafElement's own members are in the same record as those of its TLeaf base, so fID and
    // fType come from that one decode.
    StreamEmulated(b, "TLeafElement", &rec);
    fID = static_cast<Int_t>(rec.Int("fID"));
    fType = static_cast<Int_t>(rec.Int("fType"));
  } else {
    // The TLeafElement version and byte count wrap the whole TLeaf block, which carries its own
    // header inside.
    Int_t c = b.WriteVersion(TLeafElement::Class(), kTRUE);
    StreamLeaf(b);
    b.WriteInt(fID);
    b.WriteInt(fType);
    b.SetByteCount(c);
  }
}

// Defines Dictionary and a read-only Streamer for leaf classes that are only ever read from files;
// any attempt to write one reports an error and writes nothing.
#define VROOT_LEAF_IMPL(cls, title)                                                                \
  ClassImp(cls) void cls::Dictionary() {                                                           \
    if (TClass::GetClass(#cls)) return;                                                            \
    cls proto;                                                                                     \
    TDictionary<cls> d(#cls, Class_Version(), title, &proto);                                      \
    d.SetCoreInfo();                                                                               \
    d.SetStreamer([](TBuffer& b, void* obj) { static_cast<cls*>(obj)->Streamer(b); });             \
    d.Register();                                                                                  \
  }                                                                                                \
  void cls::Streamer(TBuffer& b) {                                                                 \
    if (b.IsReading())                                                                             \
      StreamEmulated(b, #cls);                                                                     \
    else                                                                                           \
      Error(#cls "::Streamer", "leaves of this class are only read");                              \
  }
VROOT_LEAF_IMPL(TLeafD, "Leaf with double data type")
VROOT_LEAF_IMPL(TLeafL, "Leaf with long64 data type")
VROOT_LEAF_IMPL(TLeafS, "Leaf with short data type")
VROOT_LEAF_IMPL(TLeafB, "Leaf with 8 bit data type")
VROOT_LEAF_IMPL(TLeafO, "Leaf with bool data type")
VROOT_LEAF_IMPL(TLeafC, "Leaf with char string data type")
VROOT_LEAF_IMPL(TLeafG, "Leaf with long data type")
VROOT_LEAF_IMPL(TLeafObject, "Leaf for a general object")
#undef VROOT_LEAF_IMPL

// ---------------------------------------------------------------- TBranch

ClassImp(TBranch)

    void TBranch::Dictionary() {
  if (TClass::GetClass("TBranch")) return;
  TBranch proto;
  TDictionary<TBranch> d("TBranch", 13, "Branch descriptor", &proto);
  d.SetCoreInfo();
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TBranch*>(obj)->Streamer(b); });
  d.Register();
}

// fBasketEntry starts with 0 as the first basket's first entry; WriteBasket appends where each
// following basket starts.
TBranch::TBranch() { fBasketEntry.push_back(0); }

TBranch::~TBranch() {
  // Branches built for writing own what is below them; those read from a
  // file belong to their tree's list of read objects.
  if (fBranches.IsOwner()) fBranches.Delete();
  if (fLeaves.IsOwner()) fLeaves.Delete();
}

void TBranch::InitWrite(TTree* tree, TBranch* mother, TBranch* parent, const char* name,
                        const char* title, Int_t basketsize, Int_t entryOffsetLen,
                        Int_t splitlevel) {
  SetNameTitle(name, title);
  fTree = tree;
  // A branch given no mother is its own mother, which marks it as top level.
  fMother = mother ? mother : this;
  fParent = parent;
  fEntryOffsetLen = entryOffsetLen;
  // With an offset table, the basket must hold at least 100 bytes plus the table length; for
  // example a basketsize of 32 with entryOffsetLen 1000 becomes 1100.
  fBasketSize =
      entryOffsetLen > 0 && basketsize < 100 + entryOffsetLen ? 100 + entryOffsetLen : basketsize;
  fSplitLevel = splitlevel;
  TFile* f = tree->GetCurrentFile();
  fCompress = f ? f->GetCompressionSettings() : 101;
  // Branches built for writing own their sub-branches and leaves, so the destructor deletes them.
  fBranches.SetOwner();
  fLeaves.SetOwner();
}

// Sums this branch's own bytes and, recursively, those of every sub-branch; GetZipBytes below does
// the same for compressed bytes.
Long64_t TBranch::GetTotBytes() const {
  Long64_t n = fTotBytes;
  for (TObject* o : fBranches) n += static_cast<TBranch*>(o)->GetTotBytes();
  return n;
}

Long64_t TBranch::GetZipBytes() const {
  Long64_t n = fZipBytes;
  for (TObject* o : fBranches) n += static_cast<TBranch*>(o)->GetZipBytes();
  return n;
}

// Depth-first search: this branch matches first, then each child's subtree in list order.
TBranch* TBranch::FindBranch(const char* name) {
  if (std::strcmp(GetName(), name) == 0) return this;
  for (TObject* o : fBranches)
    if (TBranch* b = static_cast<TBranch*>(o)->FindBranch(name)) return b;
  return nullptr;
}

// After reading, this rewires the back-pointers: leaves get this branch, and sub-branches get this
// tree, the top-level mother, and this branch as their parent.
void TBranch::SetTree(TTree* tree, TBranch* mother, TBranch* parent) {
  fTree = tree;
  fMother = mother ? mother : this;
  fParent = parent;
  for (TObject* o : fLeaves)
    if (o->InheritsFrom("TLeaf")) static_cast<TLeaf*>(o)->SetBranch(this);
  for (TObject* o : fBranches)
    if (o->InheritsFrom("TBranch")) static_cast<TBranch*>(o)->SetTree(tree, fMother, this);
}

// A plain branch writes nothing; TBranchElement overrides this to serialise one entry.
void TBranch::FillEntry(TBuffer&) {}

Int_t TBranch::Fill() {
  Int_t nbytes = 0;
  if (fHasData && !fWriteFailed) {
    // The write buffer is created on the first entry. Its first fBasketKeylen bytes are reserved
    // for the key and basket header that WriteBasket fills in later, which is why writing starts
    // at that offset.
    if (!fWriteBuf) {
      // 19 is the basket header that WriteBasket writes after the key: a short (2 bytes), four
      // ints (16 bytes) and a char (1 byte).
      fBasketKeylen = TKey::HeaderLength("TBasket", GetName(), fTree->GetName(), true) + 19;
      fWriteBuf =
          std::make_unique<TBuffer>(TBuffer::kWrite, std::max(fBasketSize, fBasketKeylen + 64));
      fWriteBuf->SetBufferOffset(fBasketKeylen);
      if (TFile* f = fTree->GetCurrentFile()) fWriteBuf->SetClassTags(&f->ClassTags());
      if (fEntryOffsetLen > 0) fOffsets.reserve(64);
    }
    TBuffer& b = *fWriteBuf;
    Int_t start = b.Length();
    // Each entry's start offset is recorded, header included, and later written as the basket's
    // offset table.
    if (fEntryOffsetLen > 0) fOffsets.push_back(start);
    // The map is reset so an entry's tags do not refer back to earlier entries, which lets each
    // entry be decoded on its own.
    if (fUsesMap) b.ResetMap();
    FillEntry(b);
    ++fNevBuf;
    // fEntryNumber becomes the entry count after this entry. For example, when the fifth entry is
    // filled, fEntries is 4 and fEntryNumber is 5, which WriteBasket records as the next basket's
    // first entry.
    fEntryNumber = fEntries + 1;
    nbytes = b.Length() - start;
    Int_t offsetBytes = fEntryOffsetLen > 0 ? 8 * (fNevBuf + 1) : 0;
    // The basket is flushed when its current length plus one more entry of this size plus the
    // offset table would reach fBasketSize. For example, with a basket of 1100, a length of 1000,
    // 50-byte entries and fNevBuf of 3, the sum is 1000 + 50 + 32 = 1082, so filling continues.
    if (b.Length() + nbytes + offsetBytes >= fBasketSize) WriteBasket();
  }
  // Entries are counted even when the branch holds no data or has failed, so every branch in the
  // tree stays at the same count.
  ++fEntries;
  for (TObject* o : fBranches) nbytes += static_cast<TBranch*>(o)->Fill();
  return nbytes;
}

void TBranch::WriteBasket() {
  // There is nothing to write without a buffer or without buffered entries.
  if (!fWriteBuf || fNevBuf == 0) return;
  TBuffer& b = *fWriteBuf;
  TFile* f = fTree ? fTree->GetCurrentFile() : nullptr;
  Int_t keylen = fBasketKeylen;
  // Without a writable file the buffered entries are dropped, and fWriteFailed makes later Fill
  // calls skip buffering.
  if (!f || !f->IsWritable()) {
    Error("TBranch::WriteBasket",
          "branch %s: the tree's file is not open for writing; the data "
          "are lost",
          GetName());
    fWriteFailed = kTRUE;
    b.SetBufferOffset(keylen);
    fOffsets.clear();
    fNevBuf = 0;
    return;
  }
  // last marks where the entry data end and any offset table begins.
  Int_t last = b.Length();
  Int_t nevbufsize;
  if (fEntryOffsetLen > 0) {
    // The offset table is written as a count of fNevBuf + 1, then the fNevBuf offsets, then a
    // trailing 0. LoadBasket reads this back as a count followed by that many ints.
    b.WriteInt(fNevBuf + 1);
    b.WriteFastArray(fOffsets.data(), fNevBuf);
    b.WriteInt(0);
    nevbufsize = std::max(fEntryOffsetLen, fNevBuf + 1);
  } else {
    // For fixed-size entries, nevbufsize is the bytes per entry; for example 400 data bytes over
    // 100 entries gives 4, and GetEntryBuffer finds entry j at j * 4.
    nevbufsize = (last - keylen) / fNevBuf;
  }
  Int_t objlen = b.Length() - keylen;
  const char* payload = b.Buffer() + keylen;
  Int_t stored = objlen;
  int zlen = 0;
  // Data are compressed only when the file's level is positive. If R__zip returns null, the raw
  // bytes are stored, so stored stays equal to objlen.
  const char* zipped = f->GetCompressionLevel() > 0
                           ? R__zip(f->GetCompressionLevel(), payload, objlen, &zlen)
                           : nullptr;
  if (zipped) {
    payload = zipped;
    stored = zlen;
  }
  Int_t nbytes = keylen + stored;
  // One key object is reused for every basket of this branch.
  if (!fWriteKey) fWriteKey = std::make_unique<TKey>(f);
  TKey& key = *fWriteKey;
  key.Set("TBasket", GetName(), fTree->GetName(), static_cast<Short_t>(fWriteBasket), f->GetEND(),
          100, keylen, objlen, nbytes, true);
  // Key and basket header go in front of the entries, in the room kept.
  Int_t end = b.Length();
  b.SetBufferOffset(0);
  key.WriteHeader(b);
  b.WriteShort(3);
  // The buffer size recorded is the larger of fBasketSize and the bytes actually used.
  b.WriteInt(std::max(fBasketSize, end));
  b.WriteInt(nevbufsize);
  b.WriteInt(fNevBuf);
  b.WriteInt(last);
  b.WriteChar(0);
  if (b.Length() != keylen) {
    // The branch was renamed since its first entry: the room kept is wrong.
    Error("TBranch::WriteBasket",
          "branch %s: basket header of %d bytes instead of %d; the data "
          "are lost",
          GetName(), b.Length(), keylen);
    fWriteFailed = kTRUE;
    return;
  }
  b.SetBufferOffset(end);
  // The header is appended from the buffer's start, then the payload, compressed or raw, as a
  // second record; seek is the header's position, which LoadBasket reads from.
  Long64_t seek = f->AppendRecord(b.Buffer(), keylen);
  if (seek < 0 || f->AppendRecord(payload, stored) < 0) {
    fWriteFailed = kTRUE;
    return;
  }
  // fBasketEntry is cut back to fWriteBasket items and then the next basket's start is appended,
  // so it always has one more item than there are baskets. For example, after two baskets of 5
  // entries it holds 0, 5, 10.
  fBasketBytes.push_back(nbytes);
  fBasketSeek.push_back(seek);
  ++fWriteBasket;
  fBasketEntry.resize(static_cast<size_t>(fWriteBasket));
  fBasketEntry.push_back(fEntryNumber);
  // fTotBytes counts the key plus the uncompressed object; fZipBytes counts what was actually
  // stored.
  fTotBytes += keylen + objlen;
  fZipBytes += nbytes;
  // Baskets that hold only a few entries are enlarged (up to 32 KiB), as
  // ROOT's basket-size optimisation does: compressing many tiny baskets
  // costs far more than compressing fewer large ones.
  if (fNevBuf < 8 && fBasketSize < kMaxGrownBasket)
    fBasketSize = std::min(2 * fBasketSize, kMaxGrownBasket);
  // The buffer is rewound to just past the reserved header room, ready for the next basket.
  b.SetBufferOffset(keylen);
  fOffsets.clear();
  fNevBuf = 0;
}

// Writes out partly filled baskets so the last entries reach the file. TTree::Write calls this
// before streaming the tree, so the basket tables written with it are complete.
void TBranch::FlushBaskets() {
  if (fHasData && fNevBuf > 0) WriteBasket();
  for (TObject* o : fBranches) static_cast<TBranch*>(o)->FlushBaskets();
}

void TBranch::StreamBranch(TBuffer& b) {
  Int_t c = b.WriteVersion(TBranch::Class(), kTRUE);
  TNamed::Streamer(b);
  // The TAttFill base is written with fixed values inside its own byte count.
  Int_t cf = beginBase(b, "TAttFill", 2);
  b.WriteShort(0);
  b.WriteShort(1001);
  b.SetByteCount(cf);
  b.WriteInt(fCompress);
  b.WriteInt(fBasketSize);
  b.WriteInt(fEntryOffsetLen);
  b.WriteInt(fWriteBasket);
  b.WriteLong64(fEntryNumber);
  writeIOFeatures(b);
  b.WriteInt(fOffset);
  // Each basket table has maxb slots: at least 10, and otherwise one more than the number of
  // written baskets. For example, 3 baskets give 10 slots and 12 baskets give 13.
  Int_t maxb = std::max(10, fWriteBasket + 1);
  b.WriteInt(maxb);
  b.WriteInt(fSplitLevel);
  b.WriteLong64(fEntries);
  b.WriteLong64(fFirstEntry);
  b.WriteLong64(fTotBytes);
  b.WriteLong64(fZipBytes);
  fBranches.Streamer(b);
  fLeaves.Streamer(b);
  // fBaskets: one empty slot per written basket and one for the next.
  {
    TObjArray none(0);
    Int_t ca = b.WriteVersion(TObjArray::Class(), kTRUE);
    none.TObject::Streamer(b);
    b.WriteTString("", 0);
    b.WriteInt(fWriteBasket + 1);
    b.WriteInt(0);
    // One null pointer for each written basket and one for the next.
    for (Int_t i = 0; i <= fWriteBasket; ++i) b.WriteUInt(0);
    b.SetByteCount(ca);
  }
  // Each table is written as a flag byte of 1 followed by maxb values; slots past the written
  // baskets are 0.
  b.WriteUChar(1);
  for (Int_t i = 0; i < maxb; ++i)
    b.WriteInt(i < static_cast<Int_t>(fBasketBytes.size()) ? fBasketBytes[static_cast<size_t>(i)]
                                                           : 0);
  b.WriteUChar(1);
  for (Int_t i = 0; i < maxb; ++i)
    b.WriteLong64(i < static_cast<Int_t>(fBasketEntry.size()) && (i <= fWriteBasket) && fHasData
                      ? fBasketEntry[static_cast<size_t>(i)]
                      : 0);
  b.WriteUChar(1);
  for (Int_t i = 0; i < maxb; ++i)
    b.WriteLong64(i < static_cast<Int_t>(fBasketSeek.size()) ? fBasketSeek[static_cast<size_t>(i)]
                                                             : 0);
  b.WriteTString(fFileName);
  b.SetByteCount(c);
}

void TBranch::ReadBranchRecord(TEmulatedRecord& rec) {
  fCompress = static_cast<Int_t>(rec.Int("fCompress"));
  fBasketSize = static_cast<Int_t>(rec.Int("fBasketSize"));
  fEntryOffsetLen = static_cast<Int_t>(rec.Int("fEntryOffsetLen"));
  fWriteBasket = static_cast<Int_t>(rec.Int("fWriteBasket"));
  fEntryNumber = rec.Int("fEntryNumber");
  fOffset = static_cast<Int_t>(rec.Int("fOffset"));
  fMaxBaskets = static_cast<Int_t>(rec.Int("fMaxBaskets"));
  fSplitLevel = static_cast<Int_t>(rec.Int("fSplitLevel"));
  fEntries = rec.Int("fEntries");
  fFirstEntry = rec.Int("fFirstEntry");
  fTotBytes = rec.Int("fTotBytes");
  fZipBytes = rec.Int("fZipBytes");
  fFileName = rec.Str("fFileName");
  // Sub-branches and leaves come from the record. They are not owned here because the tree's
  // fReadObjects deletes them.
  rec.TakeArray("fBranches", fBranches);
  rec.TakeArray("fLeaves", fLeaves);
  fBranches.SetOwner(kFALSE);
  fLeaves.SetOwner(kFALSE);
  const auto& bb = rec.intArrays["fBasketBytes"];
  const auto& be = rec.intArrays["fBasketEntry"];
  const auto& bs = rec.intArrays["fBasketSeek"];
  fBasketBytes.clear();
  fBasketSeek.clear();
  fBasketEntry.clear();
  // Each table must hold at least fWriteBasket items, so a damaged count is rejected before any
  // index is used.
  if (fWriteBasket < 0 || fWriteBasket > static_cast<Int_t>(bb.size()) ||
      fWriteBasket > static_cast<Int_t>(bs.size()) ||
      fWriteBasket >= static_cast<Int_t>(be.size()) + 1)
    throw TBufferError(std::string("branch ") + GetName() + " has inconsistent basket tables");
  for (Int_t i = 0; i < fWriteBasket; ++i) {
    fBasketBytes.push_back(static_cast<Int_t>(bb[static_cast<size_t>(i)]));
    fBasketSeek.push_back(bs[static_cast<size_t>(i)]);
    fBasketEntry.push_back(be[static_cast<size_t>(i)]);
  }
  // fEntries is appended as the end of the last basket, which gives fBasketEntry the fWriteBasket
  // + 1 shape that GetEntryBuffer searches.
  fBasketEntry.push_back(fEntries);
  // Only branches with leaves and at least one basket are ever read.
  fHasData = fLeaves.GetEntriesFast() > 0 && fWriteBasket > 0;
}

void TBranch::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    TEmulatedRecord rec;
    streamEmulated(b, "TBranch", rec, this);
    ReadBranchRecord(rec);
  } else {
    StreamBranch(b);
  }
}

// Keeps one basket decoded, so a call for the same k returns at once. fReadBasket is set to -1
// first, so a failure never leaves a stale basket marked as loaded.
Bool_t TBranch::LoadBasket(Int_t k) {
  if (k == fReadBasket) return kTRUE;
  fReadBasket = -1;
  TFile* f = fTree ? fTree->GetCurrentFile() : nullptr;
  const char* rec =
      f ? f->RecordAt(fBasketSeek[static_cast<size_t>(k)], fBasketBytes[static_cast<size_t>(k)])
        : nullptr;
  if (!rec) {
    Error("TBranch::GetEntry",
          "branch %s: basket %d is not readable (file not open for reading "
          "or record outside it)",
          GetName(), k);
    return kFALSE;
  }
  try {
    TBuffer h(rec, fBasketBytes[static_cast<size_t>(k)]);
    TKey key(f);
    key.ReadHeader(h);
    // The basket header follows the key in the order WriteBasket wrote it: a short, the buffer
    // size, nevbufsize, nevbuf, last, then a flag byte.
    h.ReadShort();
    h.ReadInt(); // buffer size
    fReadNevBufSize = h.ReadInt();
    fReadNevBuf = h.ReadInt();
    fReadLast = h.ReadInt();
    h.ReadChar();
    fReadKeylen = key.GetKeylen();
    if (!key.ReadPayload(fReadPayload)) return kFALSE;
    // Bytes of entry data, measured from the end of the key; for example keylen 80 and last 480
    // give 400.
    Int_t dataLen = fReadLast - fReadKeylen;
    if (dataLen < 0 || dataLen > static_cast<Int_t>(fReadPayload.size()))
      throw TBufferError("basket with a bad length");
    fReadOffsets.clear();
    // An offset table is read only when the branch uses one and the payload extends past the entry
    // data.
    if (fEntryOffsetLen > 0 && static_cast<Int_t>(fReadPayload.size()) > dataLen) {
      TBuffer ob(fReadPayload.data() + dataLen, static_cast<Int_t>(fReadPayload.size()) - dataLen);
      Int_t n = ob.ReadInt();
      // The table must have at least one offset per entry and must fit in the bytes that remain.
      if (n < fReadNevBuf || n > ob.Remaining() / 4) throw TBufferError("bad entry offset table");
      fReadOffsets.resize(static_cast<size_t>(n));
      ob.ReadFastArray(fReadOffsets.data(), n);
    }
  } catch (const TBufferError& e) {
    Error("TBranch::GetEntry", "branch %s: basket %d is damaged: %s", GetName(), k, e.what());
    return kFALSE;
  }
  fReadBasket = k;
  return kTRUE;
}

// Finds ENTRY's basket by binary search over the first entries, then finds the entry's byte range
// inside it. For example, with fBasketEntry 0, 5, 10 and entry 7, upper_bound stops at 10, so k =
// 1 and j = 2.
Bool_t TBranch::GetEntryBuffer(Long64_t entry, const char** data, Int_t* len, Int_t* pos) {
  if (entry < 0 || entry >= fEntries || fWriteBasket <= 0) return kFALSE;
  auto end = fBasketEntry.begin() + fWriteBasket;
  auto it = std::upper_bound(fBasketEntry.begin(), end, entry);
  Int_t k = static_cast<Int_t>(it - fBasketEntry.begin()) - 1;
  if (k < 0 || k >= fWriteBasket) return kFALSE;
  if (!LoadBasket(k)) return kFALSE;
  Int_t j = static_cast<Int_t>(entry - fBasketEntry[static_cast<size_t>(k)]);
  if (j >= fReadNevBuf) return kFALSE;
  Int_t start, stop;
  if (!fReadOffsets.empty()) {
    // Offsets count from the start of the basket, header included, so keylen is subtracted; the
    // last entry ends at fReadLast.
    start = fReadOffsets[static_cast<size_t>(j)] - fReadKeylen;
    stop = j + 1 < fReadNevBuf ? fReadOffsets[static_cast<size_t>(j) + 1] - fReadKeylen
                               : fReadLast - fReadKeylen;
  } else {
    // Without offsets every entry has the same size; entry j starts at j * fReadNevBufSize.
    start = j * fReadNevBufSize;
    stop = start + fReadNevBufSize;
  }
  // A range falling outside the entry data means the offsets or sizes are inconsistent, so nothing
  // is returned.
  if (start < 0 || stop < start || stop > fReadLast - fReadKeylen) {
    Error("TBranch::GetEntry", "branch %s: entry %lld lies outside its basket", GetName(), entry);
    return kFALSE;
  }
  *data = fReadPayload.data() + start;
  *len = stop - start;
  *pos = fReadKeylen + start;
  return kTRUE;
}

// Counts the bytes of ENTRY found in this branch and in every branch below it; a plain branch does
// not decode anything.
Int_t TBranch::GetEntry(Long64_t entry) {
  const char* data;
  Int_t len, pos;
  Int_t n = 0;
  if (fHasData && GetEntryBuffer(entry, &data, &len, &pos)) n += len;
  for (TObject* o : fBranches) n += static_cast<TBranch*>(o)->GetEntry(entry);
  return n;
}

void TBranch::Print(Option_t* option) const {
  const char* line =
      "*............................................................................*";
  Long64_t tot = GetTotBytes(), zip = GetZipBytes();
  std::string type;
  // The type shown is the first leaf's title. gPrintIndex keeps counting across all branches and
  // is reset by TTree::Print.
  if (fLeaves.GetEntriesFast() > 0) type = fLeaves.UncheckedAt(0)->GetTitle();
  std::printf("*Br %4d :%-9s : %-54s *\n", gPrintIndex++, GetName(), type.c_str());
  std::printf("*Entries : %8lld : Total  Size=%11lld bytes  File Size  = %10lld *\n", fEntries, tot,
              zip);
  std::printf("*Baskets : %8d : Basket Size=%11d bytes  Compression= %6.2f     *\n", fWriteBasket,
              fBasketSize, zip > 0 ? static_cast<double>(tot) / static_cast<double>(zip) : 1.0);
  std::printf("%s\n", line);
  for (TObject* o : fBranches) o->Print(option);
}

// --------------------------------------------------------- TBranchElement

ClassImp(TBranchElement)

    void TBranchElement::Dictionary() {
  if (TClass::GetClass("TBranchElement")) return;
  TBranchElement proto;
  TDictionary<TBranchElement> d("TBranchElement", 10, "Branch in case of an object", &proto);
  d.SetCoreInfo();
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TBranchElement*>(obj)->Streamer(b); });
  d.Register();
}

void TBranchElement::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    TEmulatedRecord rec;
    streamEmulated(b, "TBranchElement", rec, this);
    ReadBranchRecord(rec);
    fClassName = rec.Str("fClassName");
    fParentName = rec.Str("fParentName");
    fClonesName = rec.Str("fClonesName");
    fCheckSum = static_cast<UInt_t>(rec.Int("fCheckSum"));
    fClassVersion = static_cast<Short_t>(rec.Int("fClassVersion"));
    fID = static_cast<Int_t>(rec.Int("fID"));
    fType = static_cast<Int_t>(rec.Int("fType"));
    // An absent fStreamerType defaults to -1, the value Branch gives top-level branches.
    fStreamerType = static_cast<Int_t>(rec.Int("fStreamerType", -1));
    fMaximum = static_cast<Int_t>(rec.Int("fMaximum"));
    TObject* bc = rec.Ptr("fBranchCount");
    // Only a pointer whose exact class is TBranchElement is kept; anything else leaves the field
    // null.
    fBranchCount =
        bc && bc->IsA() == TBranchElement::Class() ? static_cast<TBranchElement*>(bc) : nullptr;
    TObject* bc2 = rec.Ptr("fBranchCount2");
    fBranchCount2 =
        bc2 && bc2->IsA() == TBranchElement::Class() ? static_cast<TBranchElement*>(bc2) : nullptr;
  } else {
    Int_t c = b.WriteVersion(TBranchElement::Class(), kTRUE);
    StreamBranch(b);
    b.WriteTString(fClassName);
    b.WriteTString(fParentName);
    b.WriteTString(fClonesName);
    b.WriteUInt(fCheckSum);
    b.WriteShort(fClassVersion);
    b.WriteInt(fID);
    b.WriteInt(fType);
    b.WriteInt(fStreamerType);
    b.WriteInt(fMaximum);
    b.WriteObjectAny(fBranchCount);
    b.WriteObjectAny(fBranchCount2);
    b.SetByteCount(c);
  }
}

// ADDOBJ is the address of the caller's object pointer. It is dereferenced on every Fill and
// GetEntry, so the caller may swap the object between calls.
void TBranchElement::SetAddress(void* addobj) { fAddress = static_cast<char**>(addobj); }

void TBranchElement::FillEntry(TBuffer& b) {
  // Data always come from the top branch's object, so every member branch of a split object writes
  // from the same pointer.
  char* obj = fTop && fTop->fAddress ? *fTop->fAddress : nullptr;
  if (!obj) {
    Error("TBranchElement::Fill", "branch %s has no object to fill from", GetName());
    fWriteFailed = kTRUE;
    return;
  }
  // A negative fMemID marks the unsplit case; otherwise only element fMemID is written, from the
  // part of the object at fBaseOffset.
  if (fMemID < 0)
    fMemInfo->WriteMembers(b, obj + fBaseOffset); // unsplit: members without a header
  else
    fMemInfo->WriteElement(b, obj + fBaseOffset, fMemID);
}

namespace {

// Status bits of a branch of streamer type ST (kDoNotUseBufferMap, bit 22,
// only where entries never carry class tags).
UInt_t branchBits(Int_t st, bool node) {
  if (node) return 0x00501000;
  if ((st > 0 && st < 20) || (st > 20 && st < 40)) return 0x00500000;
  if (st == TStreamerElement::kObject || st == TStreamerElement::kTString) return 0x00101000;
  if (st == TStreamerElement::kObjectp || st == TStreamerElement::kObjectP) return 0x00121000;
  return 0x00120000;
}

bool usesMap(Int_t st) {
  // Only basic values, their fixed arrays and TString entries skip the per-entry map; every other
  // type may carry tags, so Fill resets the map for it.
  return !((st > 0 && st < 20) || (st > 20 && st < 40) || st == TStreamerElement::kTString);
}

// Byte width of a basic type, or 0 for anything else; kLong and kULong count as 8 bytes, as in
// readBasicInt.
Int_t basicLen(Int_t st) {
  switch (st) {
  case TStreamerElement::kChar:
  case TStreamerElement::kUChar:
  case TStreamerElement::kBool:
    return 1;
  case TStreamerElement::kShort:
  case TStreamerElement::kUShort:
    return 2;
  case TStreamerElement::kInt:
  case TStreamerElement::kUInt:
  case TStreamerElement::kFloat:
  case TStreamerElement::kCounter:
  case TStreamerElement::kDouble32:
  case TStreamerElement::kFloat16:
    return 4;
  case TStreamerElement::kLong:
  case TStreamerElement::kULong:
  case TStreamerElement::kLong64:
  case TStreamerElement::kULong64:
  case TStreamerElement::kDouble:
    return 8;
  default:
    return 0;
  }
}

} // namespace

// Creates one TBranchElement per element of CL's streamer information under PARENT. A base class
// becomes a node branch that recurses with its offset added, so the base's members are found at
// obj + baseOffset. Every other element becomes a data branch with one TLeafElement, which is also
// added to the tree's leaf list.
void TBranchElement::Unroll(TTree* tree, TBranchElement* parent, const TClass* cl, Int_t baseOffset,
                            const char* parentClass, Int_t bufsize, bool topMembers) {
  const TStreamerInfo* info = cl->GetStreamerInfo();
  for (Int_t i = 0; i < info->GetNelements(); ++i) {
    const TStreamerElement* e = info->GetElement(i);
    Int_t st = e->GetType();
    auto* br = new TBranchElement;
    br->fTop = parent->fTop;
    br->fClassName = cl->GetName();
    br->fParentName = parentClass;
    br->fClassVersion = cl->GetClassVersion();
    br->fCheckSum = cl->GetCheckSum();
    br->fID = i;
    br->fStreamerType = st;
    br->fMemInfo = info;
    br->fMemID = i;
    br->fBaseOffset = baseOffset;
    // The new branch belongs to the parent's owning list; it is added before InitWrite runs on it.
    parent->fBranches.Add(br);
    if (e->IsBase()) {
      br->InitWrite(tree, parent->fMother, parent, e->GetName(), e->GetName(), bufsize, 1000, 98);
      br->fType = 1;
      br->SetBit(branchBits(st, true));
      const TClass* bcl = e->GetClassPointer();
      if (bcl && bcl->GetStreamerInfo())
        Unroll(tree, br, bcl, baseOffset + e->GetOffset(), cl->GetName(), bufsize, false);
      continue;
    }
    std::string name = e->GetName();
    bool array = st > TStreamerElement::kOffsetL && st < TStreamerElement::kOffsetP;
    bool objArray = st == TStreamerElement::kObject + TStreamerElement::kOffsetL ||
                    st == TStreamerElement::kAny + TStreamerElement::kOffsetL;
    // Array branch names carry their length, for example fX[3]; ResolveRead strips the suffix
    // again.
    if (array || objArray) name += "[" + std::to_string(e->GetArrayLength()) + "]";
    // Single basic values other than char* and bit fields get no offset table, so their entries
    // are found by fixed size.
    bool scalar =
        st > 0 && st < 20 && st != TStreamerElement::kCharStar && st != TStreamerElement::kBits;
    bool basic = (st > 0 && st < 20) || array;
    br->InitWrite(tree, parent->fMother, parent, name.c_str(), name.c_str(), bufsize,
                  scalar ? 0 : 1000, topMembers && basic ? 98 : 0);
    br->fType = 0;
    br->fHasData = kTRUE;
    br->fUsesMap = usesMap(st);
    br->SetBit(branchBits(st, false));
    auto* leaf = new TLeafElement(br, e->GetName(), name.c_str(), i, st);
    Int_t bt = array ? st - TStreamerElement::kOffsetL : st;
    leaf->SetLen(array || objArray ? e->GetArrayLength() : 1);
    leaf->SetLenType(basicLen(bt));
    leaf->SetUnsigned(bt == TStreamerElement::kUChar || bt == TStreamerElement::kUShort ||
                      bt == TStreamerElement::kUInt || bt == TStreamerElement::kULong ||
                      bt == TStreamerElement::kULong64);
    br->fLeaves.Add(leaf);
    tree->AddLeaf(leaf);
  }
}

// Resolves the branch once and caches the answer in fReadState: positive means success, negative
// means failure. A branch that cannot be read therefore warns only once.
Bool_t TBranchElement::ResolveRead() {
  if (fReadState) return fReadState > 0;
  fReadState = -1;
  const TClass* cl = TClass::GetClass(fClassName.Data());
  const TClass* topcl = fTop ? TClass::GetClass(fTop->fClassName.Data()) : nullptr;
  if (!cl || !cl->GetStreamerInfo() || !topcl) {
    Warning("TBranchElement::GetEntry", "branch %s: class %s is not known; branch not read",
            GetName(), fClassName.Data());
    return kFALSE;
  }
  // Reading requires the in-memory class to match the file's version and checksum exactly; any
  // difference disables the branch.
  if (cl->GetClassVersion() != fClassVersion || cl->GetCheckSum() != fCheckSum) {
    Warning("TBranchElement::GetEntry",
            "branch %s: class %s version %d checksum 0x%x in the file, version %d checksum 0x%x "
            "here; branch not read",
            GetName(), fClassName.Data(), fClassVersion, fCheckSum, cl->GetClassVersion(),
            cl->GetCheckSum());
    return kFALSE;
  }
  fMemInfo = cl->GetStreamerInfo();
  if (fID == -1) {
    fMemID = -1;
    fBaseOffset = 0;
    fReadState = 1;
    return kTRUE;
  }
  // The member name is the last part of the branch name after '.', without its [n] suffix; for
  // example "ev.fX[3]" gives "fX".
  std::string name = GetName();
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(0, dot + 1);
  size_t br = name.find('[');
  if (br != std::string::npos) name.erase(br);
  // fID is used only while it still names that member; otherwise the member is looked up by name.
  fMemID =
      (fID >= 0 && fID < fMemInfo->GetNelements() && name == fMemInfo->GetElement(fID)->GetName())
          ? fID
          : fMemInfo->GetElementIndex(name.c_str());
  // The member's streamer type must match the file's as well, or the branch is not read.
  if (fMemID < 0 || fMemInfo->GetElement(fMemID)->GetType() != fStreamerType) {
    Warning("TBranchElement::GetEntry", "branch %s: no matching member in class %s", GetName(),
            fClassName.Data());
    return kFALSE;
  }
  // Offset of the part of class fClassName inside the top object.
  fBaseOffset = 0;
  if (cl != topcl) {
    // Depth-first search through the base elements of the top class, adding up offsets; for
    // example a base B at offset 16 of the top class, with fClassName at offset 8 inside B, gives
    // 24.
    std::function<bool(const TClass*, Int_t)> find = [&](const TClass* c, Int_t off) {
      const TStreamerInfo* in = c->GetStreamerInfo();
      if (!in) return false;
      for (Int_t i = 0; i < in->GetNelements(); ++i) {
        const TStreamerElement* e = in->GetElement(i);
        if (!e->IsBase()) continue;
        const TClass* b = e->GetClassPointer();
        if (b == cl) {
          fBaseOffset = off + e->GetOffset();
          return true;
        }
        if (b && find(b, off + e->GetOffset())) return true;
      }
      return false;
    };
    if (!find(topcl, 0)) {
      Warning("TBranchElement::GetEntry", "branch %s: class %s is not a base of %s", GetName(),
              fClassName.Data(), topcl->GetName());
      return kFALSE;
    }
  }
  fReadState = 1;
  return kTRUE;
}

// Reads this branch's part of ENTRY into the object at TOP, then recurses into child
// TBranchElements with the same top pointer. A decode error is reported and its bytes are not
// counted, but sibling branches are still read.
Int_t TBranchElement::ReadInto(Long64_t entry, char* top) {
  Int_t n = 0;
  if (fHasData) {
    const char* data;
    Int_t len, pos;
    if (ResolveRead() && GetEntryBuffer(entry, &data, &len, &pos)) {
      // The buffer is given the entry's position in the basket, so positions recorded inside the
      // entry line up.
      TBuffer rb(data, len, pos);
      rb.SetStreamerInfos(fTree->GetCurrentFile());
      try {
        if (fMemID < 0)
          fMemInfo->ReadMembers(rb, top + fBaseOffset);
        else
          fMemInfo->ReadElement(rb, top + fBaseOffset, fMemID);
        n += len;
      } catch (const TBufferError& e) {
        Error("TBranchElement::GetEntry", "branch %s, entry %lld: %s", GetName(), entry, e.what());
      }
    }
  }
  for (TObject* o : fBranches)
    if (o->IsA() == TBranchElement::Class())
      n += static_cast<TBranchElement*>(o)->ReadInto(entry, top);
  return n;
}

Int_t TBranchElement::GetEntry(Long64_t entry) {
  // Only a top branch with an address decodes. Member branches, and any branch without an address,
  // just count bytes through TBranch::GetEntry.
  if (fTop != this || !fAddress) return TBranch::GetEntry(entry);
  // A null object pointer is filled with a newly created object of the branch's class, stored at
  // the caller's address.
  if (!*fAddress) {
    const TClass* cl = TClass::GetClass(fClassName.Data());
    if (!cl || !cl->HasDefaultConstructor()) {
      Error("TBranchElement::GetEntry", "branch %s: cannot create an object of class %s", GetName(),
            fClassName.Data());
      return 0;
    }
    *fAddress = static_cast<char*>(cl->New());
  }
  return ReadInto(entry, *fAddress);
}

void TBranchElement::Print(Option_t* option) const {
  // Split top branches (fType 0, fID -2) print a short header followed by their members; every
  // other case uses TBranch::Print.
  if (fBranches.GetEntriesFast() == 0 || fType != 0 || fID != -2) {
    TBranch::Print(option);
    return;
  }
  std::printf("*Branch  :%-66s *\n", GetName());
  std::printf("*Entries : %8lld : %-53s *\n", fEntries, "BranchElement (see below)");
  std::printf("*............................................................................*\n");
  for (TObject* o : fBranches) o->Print(option);
}

ClassImp(TBranchObject)

    void TBranchObject::Dictionary() {
  if (TClass::GetClass("TBranchObject")) return;
  TBranchObject proto;
  TDictionary<TBranchObject> d("TBranchObject", 1, "Branch in case of an object", &proto);
  d.SetCoreInfo();
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TBranchObject*>(obj)->Streamer(b); });
  d.Register();
}

void TBranchObject::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    TEmulatedRecord rec;
    streamEmulated(b, "TBranchObject", rec, this);
    ReadBranchRecord(rec);
    fClassName = rec.Str("fClassName");
  } else {
    Error("TBranchObject::Streamer", "branches of this class are only read");
  }
}

// ------------------------------------------------------------------ TTree

ClassImp(TTree)

    void TTree::Dictionary() {
  if (TClass::GetClass("TTree")) return;
  TTree proto;
  TDictionary<TTree> d("TTree", 20, "Tree descriptor (the main ROOT I/O class)", &proto);
  d.SetCoreInfo();
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TTree*>(obj)->Streamer(b); });
  d.Register();
}

TTree::TTree() { SetBit(kMustCleanup); }

TTree::TTree(const char* name, const char* title, Int_t splitlevel, TDirectory* dir)
    : TNamed(name, title), fDirectory(dir), fSplitLevel(splitlevel) {
  SetBit(kMustCleanup);
  fBranches.SetOwner();
  if (fDirectory) fDirectory->Append(this);
}

// Leaves are only listed here, so fLeaves is cleared without deleting them. A written tree deletes
// its owned branches; a read tree deletes each object created while it was read, through
// fReadObjects.
TTree::~TTree() {
  if (fDirectory) fDirectory->Remove(this);
  fDirectory = nullptr;
  fLeaves.Clear();
  if (fBranches.IsOwner()) {
    fBranches.Delete();
  } else {
    fBranches.Clear();
    for (TObject* o : fReadObjects) delete o;
  }
  fReadObjects.clear();
}

// Moves the tree's registration from the old directory to the new one.
void TTree::SetDirectory(TDirectory* dir) {
  if (fDirectory == dir) return;
  if (fDirectory) fDirectory->Remove(this);
  fDirectory = dir;
  if (fDirectory) fDirectory->Append(this);
}

TFile* TTree::GetCurrentFile() const { return fDirectory ? fDirectory->GetFile() : nullptr; }

// Forgets a directory that is going away, so the destructor does not call Remove on it.
void TTree::RecursiveRemove(TObject* obj) {
  if (obj == fDirectory) fDirectory = nullptr;
}

TBranch* TTree::Branch(const char* name, const char* classname, void* addobj, Int_t bufsize,
                       Int_t splitlevel) {
  TClass* cl = TClass::GetClass(classname);
  if (!cl) {
    Error("TTree::Branch", "Cannot find class:%s", classname);
    return nullptr;
  }
  if (!cl->InheritsFromTObject() || !cl->GetStreamerInfo()) {
    Error("TTree::Branch", "class %s cannot be written in a branch", classname);
    return nullptr;
  }
  if (!addobj) {
    Error("TTree::Branch", "branch %s: no address of an object pointer", name);
    return nullptr;
  }
  // Duplicates are rejected, and the name search includes nested branches.
  if (GetBranch(name)) {
    Error("TTree::Branch", "branch %s already exists in tree %s", name, GetName());
    return nullptr;
  }
  // The class is split only when splitlevel is positive and the class allows splitting.
  bool split = splitlevel > 0 && cl->CanSplit();
  // The file records the layout of the class (readers need it to make sense
  // of the branches), and that of every class it uses.
  if (TFile* f = GetCurrentFile()) {
    f->ClassTags().insert(cl);
    for (const TClass* dep : cl->GetDependencies()) f->ClassTags().insert(dep);
  }
  auto* top = new TBranchElement;
  top->InitWrite(this, nullptr, nullptr, name, name, bufsize, fDefaultEntryOffsetLen,
                 split ? splitlevel : 0);
  // The top branch is its own top, so every member branch under it fills from and reads into this
  // branch's address.
  top->fTop = top;
  top->fClassName = cl->GetName();
  top->fClassVersion = cl->GetClassVersion();
  top->fCheckSum = cl->GetCheckSum();
  top->fType = 0;
  top->fStreamerType = -1;
  top->fAddress = static_cast<char**>(addobj);
  top->fMemInfo = cl->GetStreamerInfo();
  fBranches.Add(top);
  if (split) {
    // fID -2 marks a split top branch, which holds no data itself; its members lie below it.
    top->fID = -2;
    top->SetBit(branchBits(0, true));
    auto* leaf = new TLeafElement(top, name, name, -2, -1);
    top->fLeaves.Add(leaf);
    AddLeaf(leaf);
    top->Unroll(this, top, cl, 0, cl->GetName(), bufsize, true);
  } else {
    // One branch holding the members of each object.
    top->fID = -1;
    top->fMemID = -1;
    top->fHasData = kTRUE;
    top->fUsesMap = kTRUE;
    top->SetBit(0x00121000);
    auto* leaf = new TLeafElement(top, name, name, -1, -1);
    top->fLeaves.Add(leaf);
    AddLeaf(leaf);
  }
  return top;
}

// Every top-level branch gets one entry, and through it every sub-branch, before the tree's count
// grows.
Int_t TTree::Fill() {
  Int_t nbytes = 0;
  for (TObject* o : fBranches) nbytes += static_cast<TBranch*>(o)->Fill();
  ++fEntries;
  return nbytes;
}

Int_t TTree::SetBranchAddress(const char* bname, void* addr) {
  // Any branch can be found by name, including nested ones, but GetEntry uses the address only on
  // top-level branches.
  TBranch* b = GetBranch(bname);
  if (!b || b->IsA() != TBranchElement::Class()) {
    Error("TTree::SetBranchAddress", "unknown branch -> %s", bname);
    return -1;
  }
  static_cast<TBranchElement*>(b)->SetAddress(addr);
  return 0;
}

Int_t TTree::GetEntry(Long64_t entry) {
  // An entry outside 0 to fEntries - 1 reads nothing and returns 0.
  if (entry < 0 || entry >= fEntries) return 0;
  Int_t n = 0;
  for (TObject* o : fBranches) n += static_cast<TBranch*>(o)->GetEntry(entry);
  return n;
}

// Top-level names are checked first, so a top-level branch wins over a nested one with the same
// name.
TBranch* TTree::GetBranch(const char* name) {
  for (TObject* o : fBranches)
    if (std::strcmp(o->GetName(), name) == 0) return static_cast<TBranch*>(o);
  for (TObject* o : fBranches)
    if (TBranch* b = static_cast<TBranch*>(o)->FindBranch(name)) return b;
  return nullptr;
}

Long64_t TTree::GetTotBytes() const {
  Long64_t n = 0;
  for (TObject* o : fBranches) n += static_cast<TBranch*>(o)->GetTotBytes();
  return n;
}

Long64_t TTree::GetZipBytes() const {
  Long64_t n = 0;
  for (TObject* o : fBranches) n += static_cast<TBranch*>(o)->GetZipBytes();
  return n;
}

void TTree::FlushBaskets() {
  for (TObject* o : fBranches) static_cast<TBranch*>(o)->FlushBaskets();
}

Int_t TTree::Write(const char* name, Int_t, Int_t bufsize) {
  TFile* f = GetCurrentFile();
  if (!f || !f->IsWritable()) {
    Error("TTree::Write", "No file open for writing: tree %s has not been written", GetName());
    return 0;
  }
  // Baskets are flushed before the tree is streamed, so the basket tables written with it are
  // complete.
  FlushBaskets();
  return f->WriteTObject(this, name, 2 /* overwrite */, bufsize);
}

void TTree::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    UInt_t start, bcnt;
    Version_t v = b.ReadVersion(&start, &bcnt);
    const TStreamerInfo* info = b.FindStreamerInfo("TTree", v);
    if (!info) throw TBufferError("no streamer information for TTree version " + std::to_string(v));
    TEmulatedRecord rec;
    std::vector<TObject*> created;
    // Every object created while reading is recorded, so that on failure each one can be deleted
    // once.
    b.SetCreatedList(&created);
    try {
      readEmulated(b, info, rec, this);
    } catch (...) {
      b.SetCreatedList(nullptr);
      // The record's arrays are emptied first, so they hold no pointers to the deleted objects.
      for (auto& [n, arr] : rec.arrays) arr->Clear();
      for (TObject* o : created) delete o;
      throw;
    }
    b.SetCreatedList(nullptr);
    b.CheckByteCount(start, bcnt, "TTree");
    fEntries = rec.Int("fEntries");
    fTotBytes = rec.Int("fTotBytes");
    fZipBytes = rec.Int("fZipBytes");
    fSavedBytes = rec.Int("fSavedBytes");
    fFlushedBytes = rec.Int("fFlushedBytes");
    // Members absent from an older layout take these defaults: weight 1, scan field 25, offset
    // length 1000.
    fWeight = rec.Real("fWeight", 1);
    fScanField = static_cast<Int_t>(rec.Int("fScanField", 25));
    fDefaultEntryOffsetLen = static_cast<Int_t>(rec.Int("fDefaultEntryOffsetLen", 1000));
    fMaxEntries = rec.Int("fMaxEntries");
    fMaxEntryLoop = rec.Int("fMaxEntryLoop");
    fAutoSave = rec.Int("fAutoSave");
    fAutoFlush = rec.Int("fAutoFlush");
    fEstimate = rec.Int("fEstimate");
    rec.TakeArray("fBranches", fBranches);
    rec.TakeArray("fLeaves", fLeaves);
    fBranches.SetOwner(kFALSE);
    fLeaves.SetOwner(kFALSE);
    // The read tree keeps every created object, and its destructor deletes them.
    fReadObjects = std::move(created);
    for (TObject* o : fBranches) {
      if (!o->InheritsFrom("TBranch")) continue;
      auto* br = static_cast<TBranch*>(o);
      br->SetTree(this, nullptr, nullptr);
      // Every branch below a top-level object branch reads into its object.
      std::function<void(TBranch*)> setTop = [&](TBranch* x) {
        if (x->IsA() == TBranchElement::Class())
          static_cast<TBranchElement*>(x)->fTop =
              br->IsA() == TBranchElement::Class() ? static_cast<TBranchElement*>(br) : nullptr;
        for (TObject* c : *x->GetListOfBranches())
          if (c->InheritsFrom("TBranch")) setTop(static_cast<TBranch*>(c));
      };
      setTop(br);
    }
    return;
  }
  // Totals are recomputed from the branches just before writing.
  fTotBytes = GetTotBytes();
  fZipBytes = GetZipBytes();
  Int_t c = b.WriteVersion(TTree::Class(), kTRUE);
  TNamed::Streamer(b);
  // The attribute bases are written with fixed values, each inside its own byte count.
  Int_t cl = beginBase(b, "TAttLine", 2);
  b.WriteShort(602);
  b.WriteShort(1);
  b.WriteShort(1);
  b.SetByteCount(cl);
  Int_t cf = beginBase(b, "TAttFill", 2);
  b.WriteShort(0);
  b.WriteShort(1001);
  b.SetByteCount(cf);
  Int_t cm = beginBase(b, "TAttMarker", 2);
  b.WriteShort(1);
  b.WriteShort(1);
  b.WriteFloat(1.0f);
  b.SetByteCount(cm);
  b.WriteLong64(fEntries);
  b.WriteLong64(fTotBytes);
  b.WriteLong64(fZipBytes);
  b.WriteLong64(fSavedBytes);
  b.WriteLong64(fFlushedBytes);
  b.WriteDouble(fWeight);
  b.WriteInt(fTimerInterval);
  b.WriteInt(fScanField);
  b.WriteInt(fUpdate);
  b.WriteInt(fDefaultEntryOffsetLen);
  b.WriteInt(0); // fNClusterRange
  b.WriteLong64(fMaxEntries);
  b.WriteLong64(fMaxEntryLoop);
  b.WriteLong64(fMaxVirtualSize);
  b.WriteLong64(fAutoSave);
  b.WriteLong64(fAutoFlush);
  b.WriteLong64(fEstimate);
  b.WriteUChar(0); // fClusterRangeEnd
  b.WriteUChar(0); // fClusterSize
  writeIOFeatures(b);
  fBranches.Streamer(b);
  fLeaves.Streamer(b);
  b.WriteUInt(0); // fAliases
  b.WriteInt(0);  // fIndexValues
  b.WriteInt(0);  // fIndex
  b.WriteUInt(0); // fTreeIndex
  b.WriteUInt(0); // fFriends
  b.WriteUInt(0); // fUserInfo
  b.WriteUInt(0); // fBranchRef
  b.SetByteCount(c);
}

void TTree::Print(Option_t* option) const {
  const char* stars =
      "******************************************************************************";
  Long64_t tot = GetTotBytes(), zip = GetZipBytes();
  TFile* f = GetCurrentFile();
  std::printf("%s\n", stars);
  std::printf("*Tree    :%-10s: %-54s *\n", GetName(), GetTitle());
  std::printf("*Entries : %8lld : Total = %15lld bytes  File  Size = %10lld *\n", fEntries, tot,
              f ? f->GetEND() : 0LL);
  std::printf("*        :          : Tree compression factor = %6.2f                       *\n",
              zip > 0 ? static_cast<double>(tot) / static_cast<double>(zip) : 1.0);
  std::printf("%s\n", stars);
  // gPrintIndex is reset, so branch lines are numbered from 0 in each printout; the file size
  // shown is the file's current end.
  gPrintIndex = 0;
  for (TObject* o : fBranches) o->Print(option);
}
