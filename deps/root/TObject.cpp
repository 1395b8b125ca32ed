/*
 * Gives TObject a heap mark, a registered dictionary and a fixed 10-byte record on file, and gives
 * TNamed and TObjString streamers that nest that record inside their own versioned, byte-counted
 * records. TObject::operator new stores the address it returns in gLastNew. The constructor that
 * then runs at that address sets kIsOnHeap and clears the record, so the allocation and the
 * construction must follow each other with no other TObject built in between. Dictionary registers
 * member descriptions and a streamer lambda built around a prototype object. Class() calls
 * Dictionary on first use and caches the lookup, and a namespace-scope initializer makes that
 * first call at load time.
 */
#include "deps/root/TObject.h"

#include <cstdio>
#include <new>

#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"
#include "deps/root/TDirectory.h"
#include "deps/root/TError.h"

namespace {
// Address returned by the last TObject::operator new (the system runs in
// one thread); the constructor of the object built there marks it as
// allocated on the heap.
void* gLastNew = nullptr;
} // namespace

// Kept out of line even inside this library: inlined, the pairs would be
// taken for mismatched allocations.
__attribute__((noinline)) void* TObject::operator new(std::size_t sz) {
  void* p = ::operator new(sz);
  gLastNew = p;
  return p;
}

__attribute__((noinline)) void* TObject::operator new[](std::size_t sz) {
  // Only single-object new records its address, so the elements of a new[] array are not marked
  // kIsOnHeap.
  return ::operator new[](sz);
}

__attribute__((noinline)) void TObject::operator delete(void* p) noexcept { ::operator delete(p); }

__attribute__((noinline)) void TObject::operator delete[](void* p) noexcept {
  ::operator delete[](p);
}

TObject::TObject() : fUniqueID(0), fBits(kNotDeleted) {
  // Clearing the record after the match means one allocation marks at most one object.
  if (gLastNew == this) {
    fBits |= kIsOnHeap;
    gLastNew = nullptr;
  }
}

TObject::TObject(const TObject& other) : fUniqueID(other.fUniqueID), fBits(other.fBits) {
  // A copy is a new object, so the source's heap, referenced and can-delete marks are dropped, and
  // the heap mark is derived again here as in the default constructor.
  fBits &= ~(kIsOnHeap | kIsReferenced | kCanDelete);
  fBits |= kNotDeleted;
  if (gLastNew == this) {
    fBits |= kIsOnHeap;
    gLastNew = nullptr;
  }
}

TObject::~TObject() {
  // Objects flagged kMustCleanup are first removed from whatever gROOT tracks them in; clearing
  // kNotDeleted afterwards leaves a mark that this memory held a destroyed object.
  if ((fBits & kMustCleanup) && gROOT) gROOT->RecursiveRemove(this);
  fBits &= ~kNotDeleted;
}

TClass* TObject::Class() {
  static TClass* cl = nullptr;
  if (!cl) {
    Dictionary();
    cl = TClass::GetClass("TObject");
  }
  return cl;
}

const char* TObject::ImplFileName() { return __FILE__; }
int TObject::ImplFileLine() { return __LINE__; }

void TObject::Dictionary() {
  if (TClass::GetClass("TObject")) return;
  // Member is given addresses inside this prototype, which ties each description to a real member
  // position.
  TObject proto;
  TDictionary<TObject> d("TObject", 1, "Basic ROOT object", &proto);
  d.Member("fUniqueID", &proto.fUniqueID, "object unique identifier");
  // The kBits type makes the generic streamers filter this word: writes drop kIsReferenced, and
  // reads keep the target's own heap bit.
  d.Member("fBits", &proto.fBits, "bit field status word", TStreamerElement::kBits);
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TObject*>(obj)->TObject::Streamer(b); });
  d.Register();
}

namespace {
// Calling Class() during static initialization registers TObject before any code looks it up by
// name.
[[maybe_unused]] const bool vroot_registered_TObject = (TObject::Class(), true);
}

void TObject::ShowMembers(TMemberInspector& insp, char* parent) {
  TObject::Class()->ShowMembers(this, insp, parent);
}

void TObject::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    b.ReadVersion();
    fUniqueID = b.ReadUInt();
    SetBitsFromFile(b.ReadUInt());
    // A record written with kIsReferenced carries a 2-byte process id after the bits; it is read
    // and discarded so the next member starts at the right byte.
    if (fBits & kIsReferenced) b.ReadUShort(); // process-id slot
  } else {
    b.TagStreamerInfo(TObject::Class());
    // TObject's record has no byte count, so its size is fixed: 2 bytes of version, 4 of fUniqueID
    // and 4 of bits, 10 in all, claimed at once and filled in place.
    StoreStreamed(b.Claim(kStreamedSize));
  }
}

void TObject::StoreStreamed(char* p) const {
  TBuffer::PutUShort(p, static_cast<UShort_t>(Class_Version()));
  TBuffer::PutUInt(p + 2, fUniqueID);
  // A referenced object would need its process id; none is kept here.
  TBuffer::PutUInt(p + 6, fBits & ~kIsReferenced);
}

const char* TObject::ClassName() const { return IsA()->GetName(); }

const char* TObject::GetName() const { return IsA()->GetName(); }

Bool_t TObject::InheritsFrom(const char* classname) const { return IsA()->InheritsFrom(classname); }

Bool_t TObject::InheritsFrom(const TClass* cl) const { return IsA()->InheritsFrom(cl); }

void TObject::Print(Option_t*) const {
  std::printf("OBJ: %s\t%s\t%s\n", ClassName(), GetName(), GetTitle());
}

void TObject::ls(Option_t*) const {
  std::printf("OBJ: %s\t%s\t%s : %d at: %p\n", ClassName(), GetName(), GetTitle(), 0,
              static_cast<const void*>(this));
}

void TObject::Dump() const { IsA()->Dump(this); }

Int_t TObject::Write(const char* name, Int_t option, Int_t bufsize) {
  TDirectory* dir = gDirectory;
  // Writing needs a current directory that accepts writes; otherwise an error is reported and 0 is
  // returned.
  if (!dir || !dir->IsWritable()) {
    Error("TObject::Write",
          "The current directory (%s) is not associated with a file. The "
          "object (%s) has not been written.",
          dir ? dir->GetName() : "none", GetName());
    return 0;
  }
  return dir->WriteTObject(this, name, option, bufsize);
}

void TObject::RecursiveRemove(TObject*) {}

// ----------------------------------------------------------------- TNamed

ClassImp(TNamed)

    TNamed::~TNamed() = default;

void TNamed::Dictionary() {
  if (TClass::GetClass("TNamed")) return;
  TNamed proto;
  TDictionary<TNamed> d("TNamed", 1, "The basis for a named object (name, title)", &proto);
  d.Base<TObject>();
  d.Member("fName", &proto.fName, "object identifier");
  d.Member("fTitle", &proto.fTitle, "object title");
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TNamed*>(obj)->TNamed::Streamer(b); });
  d.Register();
}

void TNamed::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    UInt_t start, bcnt;
    // The start and count recorded here let CheckByteCount compare the bytes actually consumed,
    // after the nested TObject record and both strings, against the count stored on file.
    b.ReadVersion(&start, &bcnt);
    TObject::Streamer(b);
    fName = b.ReadTString();
    fTitle = b.ReadTString();
    b.CheckByteCount(start, bcnt, "TNamed");
  } else {
    // WriteVersion reserves the byte count that SetByteCount fills in once the body is written;
    // the order TObject, name, title must match the reading branch.
    Int_t cnt = b.WriteVersion(TNamed::Class(), kTRUE);
    TObject::Streamer(b);
    b.WriteTString(fName);
    b.WriteTString(fTitle);
    b.SetByteCount(cnt);
  }
}

void TNamed::Print(Option_t*) const {
  std::printf("OBJ: %s\t%s\t%s\n", ClassName(), GetName(), GetTitle());
}

void TNamed::ls(Option_t*) const {
  std::printf("OBJ: %s\t%s\t%s : %d at: %p\n", ClassName(), GetName(), GetTitle(), 0,
              static_cast<const void*>(this));
}

// ------------------------------------------------------------- TObjString

ClassImp(TObjString)

    void TObjString::Dictionary() {
  if (TClass::GetClass("TObjString")) return;
  TObjString proto;
  TDictionary<TObjString> d("TObjString", 1, "Collectable string class", &proto);
  d.Base<TObject>();
  d.Member("fString", &proto.fString, "wrapped TString");
  d.Register();
}

void TObjString::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    UInt_t start, bcnt;
    // Same layout as TNamed but with a single string after the TObject record.
    b.ReadVersion(&start, &bcnt);
    TObject::Streamer(b);
    fString = b.ReadTString();
    b.CheckByteCount(start, bcnt, "TObjString");
  } else {
    Int_t cnt = b.WriteVersion(TObjString::Class(), kTRUE);
    TObject::Streamer(b);
    b.WriteTString(fString);
    b.SetByteCount(cnt);
  }
}
