/*
 * Describes the persistent layout of a class as an owned array of streamer elements, and uses that
 * description to read and write objects member by member. Each element carries a type code, an
 * offset, an array shape and a type name. The element subclasses, generated by a macro, wrap the
 * shared element record in their own versioned, byte-counted record and then append their extra
 * fields. For writing, TStreamerInfo turns its elements into a list of write steps in fSteps:
 * plain numbers are copied straight into claimed buffer space, and other kinds fall back to a
 * generic writer. Reading always goes element by element through ReadElement. ComputeCheckSum
 * folds names, types, array sizes and base checksums into one word.
 */
#include "deps/root/TStreamerInfo.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"
#include "deps/root/TError.h"

// -------------------------------------------------------- TStreamerElement

ClassImp(TStreamerElement)

    TStreamerElement::TStreamerElement(const char* name, const char* title, Int_t offset,
                                       Int_t dtype, const char* typeName)
    : TNamed(name, title), fType(dtype), fTypeName(typeName), fOffset(offset) {}

void TStreamerElement::SetMaxIndex(Int_t dim, Int_t max) {
  // Only index slots 0 to 4 exist; other values of dim are ignored.
  if (dim < 0 || dim > 4) return;
  fMaxIndex[dim] = max;
  fArrayLength = 1;
  // The length is the product of the first fArrayDim sizes, with a zero size counting as 1. For
  // fArrayDim 2 and sizes 3 and 4 it is 12; for sizes 3 and 0 it is 3.
  for (Int_t d = 0; d < fArrayDim; ++d) fArrayLength *= fMaxIndex[d] ? fMaxIndex[d] : 1;
}

TClass* TStreamerElement::GetClassPointer() const {
  // The cached pointer is used only when non-null, so a failed lookup is tried again on the next
  // call.
  if (fClassPointer) return fClassPointer;
  // A base element names the base class in its own name, while other elements carry it in the type
  // name. A leading "const " and trailing stars and spaces are stripped, so "const TObjArray*"
  // becomes "TObjArray".
  std::string n = IsBase() ? fName.str() : fTypeName.str();
  if (n.rfind("const ", 0) == 0) n.erase(0, 6);
  while (!n.empty() && (n.back() == '*' || n.back() == ' ')) n.pop_back();
  fClassPointer = TClass::GetClass(n.c_str());
  return fClassPointer;
}

void TStreamerElement::Print(Option_t*) const {
  std::printf("  %-14s %-15s offset=%3d type=%2d %-20s\n", GetTypeName(), GetName(), fOffset, fType,
              GetTitle());
}

void TStreamerElement::StreamElement(TBuffer& b) {
  if (b.IsReading()) {
    UInt_t start, bcnt;
    Version_t v = b.ReadVersion(&start, &bcnt);
    TNamed::Streamer(b);
    fType = b.ReadInt();
    fSize = b.ReadInt();
    fArrayLength = b.ReadInt();
    fArrayDim = b.ReadInt();
    // Version 1 stored the index sizes as a counted list; only the first 5 are kept, and the rest
    // are read and dropped. Later versions hold exactly 5 ints.
    if (v == 1) {
      Int_t n = b.ReadInt();
      for (Int_t i = 0; i < n; ++i) {
        Int_t m = b.ReadInt();
        if (i < 5) fMaxIndex[i] = m;
      }
    } else {
      b.ReadFastArray(fMaxIndex, 5);
    }
    fTypeName = b.ReadTString();
    // SkipObject is given the recorded start and count so that reading continues after the whole
    // record, whatever this code consumed.
    if (bcnt) b.SkipObject(start, bcnt);
  } else {
    Int_t cnt = b.WriteVersion(TStreamerElement::Class(), kTRUE);
    TNamed::Streamer(b);
    b.WriteInt(fType);
    b.WriteInt(fSize);
    b.WriteInt(fArrayLength);
    b.WriteInt(fArrayDim);
    // The write side always uses the fixed five-int form, never the counted form of version 1.
    b.WriteFastArray(fMaxIndex, 5);
    b.WriteTString(fTypeName);
    b.SetByteCount(cnt);
  }
}

void TStreamerElement::Streamer(TBuffer& b) { StreamElement(b); }

void TStreamerElement::Dictionary() {
  if (TClass::GetClass("TStreamerElement")) return;
  TStreamerElement proto;
  TDictionary<TStreamerElement> d(
      "TStreamerElement", 4, "Base class for one element (data member) to be Streamed", &proto);
  d.SetCoreInfo();
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TStreamerElement*>(obj)->Streamer(b); });
  d.Register();
}

// The subclasses: their own version and byte count around the element
// part, then their extra data.
#define VROOT_ELEMENT_CLASS(cls, title, extraRead, extraWrite)                                     \
  ClassImp(cls) void cls::Dictionary() {                                                           \
    if (TClass::GetClass(#cls)) return;                                                            \
    cls proto;                                                                                     \
    TDictionary<cls> d(#cls, Class_Version(), title, &proto);                                      \
    d.SetCoreInfo();                                                                               \
    d.SetStreamer([](TBuffer& b, void* obj) { static_cast<cls*>(obj)->Streamer(b); });             \
    d.Register();                                                                                  \
  }                                                                                                \
  void cls::Streamer(TBuffer& b) {                                                                 \
    if (b.IsReading()) {                                                                           \
      UInt_t start, bcnt;                                                                          \
      [[maybe_unused]] Version_t v = b.ReadVersion(&start, &bcnt);                                 \
      StreamElement(b);                                                                            \
      extraRead;                                                                                   \
      if (bcnt) b.SkipObject(start, bcnt);                                                         \
    } else {                                                                                       \
      Int_t cnt = b.WriteVersion(cls::Class(), kTRUE);                                             \
      StreamElement(b);                                                                            \
      extraWrite;                                                                                  \
      b.SetByteCount(cnt);                                                                         \
    }                                                                                              \
  }

// The comma in the first macro argument list is not parenthesized, so it splits the read and write
// parts: fBaseVersion is read only from records above version 2 but is always written. The entries
// below parenthesize their comma expressions so that each stays one argument.
VROOT_ELEMENT_CLASS(TStreamerBase, "Streamer element of type base class",
                    if (v > 2) fBaseVersion = b.ReadInt(), b.WriteInt(fBaseVersion))
VROOT_ELEMENT_CLASS(TStreamerBasicType, "Streamer element for a basic type", (void)0, (void)0)
VROOT_ELEMENT_CLASS(TStreamerString, "Streamer element of type TString", (void)0, (void)0)
VROOT_ELEMENT_CLASS(TStreamerBasicPointer, "Streamer element for a pointer to a basic type",
                    (fCountVersion = b.ReadInt(), fCountName = b.ReadTString(),
                     fCountClass = b.ReadTString()),
                    (b.WriteInt(fCountVersion), b.WriteTString(fCountName),
                     b.WriteTString(fCountClass)))
VROOT_ELEMENT_CLASS(TStreamerLoop, "Streamer element for a pointer to an array of objects",
                    (fCountVersion = b.ReadInt(), fCountName = b.ReadTString(),
                     fCountClass = b.ReadTString()),
                    (b.WriteInt(fCountVersion), b.WriteTString(fCountName),
                     b.WriteTString(fCountClass)))
VROOT_ELEMENT_CLASS(TStreamerObject, "Streamer element of type object", (void)0, (void)0)
VROOT_ELEMENT_CLASS(TStreamerObjectPointer, "Streamer element of type pointer to a TObject",
                    (void)0, (void)0)
VROOT_ELEMENT_CLASS(TStreamerObjectAny, "Streamer element of type object other than TObject",
                    (void)0, (void)0)
VROOT_ELEMENT_CLASS(TStreamerObjectAnyPointer, "Streamer element of type pointer to a non TObject",
                    (void)0, (void)0)
VROOT_ELEMENT_CLASS(TStreamerSTL, "Streamer element of type STL container",
                    (fSTLtype = b.ReadInt(), fCtype = b.ReadInt()),
                    (b.WriteInt(fSTLtype), b.WriteInt(fCtype)))
VROOT_ELEMENT_CLASS(TStreamerSTLstring, "Streamer element of type  C++ string", (void)0, (void)0)

TStreamerBase::TStreamerBase(const char* name, const char* title, Int_t offset, Int_t btype,
                             Int_t baseVersion)
    : TStreamerElement(name, title, offset, btype, "BASE"), fBaseVersion(baseVersion) {}

TStreamerBasicPointer::TStreamerBasicPointer(const char* name, const char* title, Int_t offset,
                                             Int_t dtype, const char* countName,
                                             const char* countClass, Int_t countVersion,
                                             const char* typeName)
    : TStreamerElement(name, title, offset, dtype, typeName), fCountVersion(countVersion),
      fCountName(countName), fCountClass(countClass) {}

TStreamerSTL::TStreamerSTL(const char* name, const char* title, Int_t offset, Int_t dtype,
                           const char* typeName, Int_t stltype, Int_t ctype)
    : TStreamerElement(name, title, offset, dtype, typeName), fSTLtype(stltype), fCtype(ctype) {}

// ----------------------------------------------------------- TStreamerInfo

ClassImp(TStreamerInfo)

    void TStreamerInfo::Dictionary() {
  if (TClass::GetClass("TStreamerInfo")) return;
  TStreamerInfo proto;
  TDictionary<TStreamerInfo> d("TStreamerInfo", 9, "Streamer information for one class version",
                               &proto);
  d.SetCoreInfo();
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TStreamerInfo*>(obj)->Streamer(b); });
  d.Register();
}

// Owning the array means deleting it also deletes the elements it holds.
TStreamerInfo::TStreamerInfo() : fElements(new TObjArray(0)) { fElements->SetOwner(); }

TStreamerInfo::TStreamerInfo(const char* className, Int_t classVersion)
    : TNamed(className, ""), fClassVersion(classVersion), fElements(new TObjArray(0)) {
  fElements->SetOwner();
}

TStreamerInfo::~TStreamerInfo() {
  // Steps are cleared first, because they may hold empty collection objects made while writing and
  // they point at elements about to be deleted.
  ClearWriteSteps();
  delete fElements;
}

Int_t TStreamerInfo::GetElementIndex(const char* name) const {
  // The first element with that name wins; -1 means none matched.
  for (Int_t i = 0; i < GetNelements(); ++i)
    if (std::strcmp(GetElement(i)->GetName(), name) == 0) return i;
  return -1;
}

namespace {

void hashString(UInt_t& id, const char* s) {
  // Each byte multiplies the running value by 3 and adds the byte: starting from 0, "ab" gives 97,
  // then 97*3+98 = 389. Unsigned overflow wraps around.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
    id = id * 3 + *p;
}

bool isBasicTypeName(const char* t) {
  static const char* const names[] = {
      "char",          "short",          "int",          "long",          "float",    "double",
      "unsigned char", "unsigned short", "unsigned int", "unsigned long", "Long64_t", "ULong64_t",
      "bool",          "Double32_t",     "Float16_t",    "Int_t",         "UInt_t",   nullptr};
  for (int i = 0; names[i]; ++i)
    if (std::strcmp(t, names[i]) == 0) return true;
  return false;
}

} // namespace

// Starts from the class name. A base element adds its name and the base class's own checksum, or 0
// when that class is not known. Any other element adds its name, its type name, an extra 1 when it
// is int-coded but its type name is not in the basic list, each dimension size, and the text
// inside brackets at the start of its title.
UInt_t TStreamerInfo::ComputeCheckSum() const {
  UInt_t id = 0;
  hashString(id, GetName());
  for (Int_t i = 0; i < GetNelements(); ++i) {
    const TStreamerElement* e = GetElement(i);
    if (e->IsBase()) {
      hashString(id, e->GetName());
      const TClass* bcl = e->GetClassPointer();
      id = id * 3 + (bcl ? bcl->GetCheckSum() : 0u);
      continue;
    }
    hashString(id, e->GetName());
    hashString(id, e->GetTypeName());
    if (e->GetType() == TStreamerElement::kInt && !isBasicTypeName(e->GetTypeName()))
      id = id * 3 + 1;
    for (Int_t d = 0; d < e->GetArrayDim(); ++d)
      id = id * 3 + static_cast<UInt_t>(e->GetMaxIndex(d));
    const char* t = e->GetTitle();
    while (*t == ' ' || *t == '*') ++t;
    if (*t == '[') {
      const char* end = std::strchr(t + 1, ']');
      if (end) hashString(id, std::string(t + 1, end).c_str());
    }
  }
  return id;
}

namespace {

// Long and unsigned long are written as 8 bytes, Double32 is narrowed to a float and Float16 is
// written as a full float. The status word loses kIsReferenced, so no process id follows it on
// file. Any other code throws.
void writeBasic(TBuffer& b, Int_t type, const char* a) {
  switch (type) {
  case TStreamerElement::kChar:
    b.WriteChar(*a);
    break;
  case TStreamerElement::kUChar:
    b.WriteUChar(*reinterpret_cast<const UChar_t*>(a));
    break;
  case TStreamerElement::kBool:
    b.WriteBool(*reinterpret_cast<const bool*>(a));
    break;
  case TStreamerElement::kShort:
    b.WriteShort(*reinterpret_cast<const Short_t*>(a));
    break;
  case TStreamerElement::kUShort:
    b.WriteUShort(*reinterpret_cast<const UShort_t*>(a));
    break;
  case TStreamerElement::kInt:
  case TStreamerElement::kCounter:
    b.WriteInt(*reinterpret_cast<const Int_t*>(a));
    break;
  case TStreamerElement::kUInt:
    b.WriteUInt(*reinterpret_cast<const UInt_t*>(a));
    break;
  case TStreamerElement::kBits:
    b.WriteUInt(*reinterpret_cast<const UInt_t*>(a) & ~static_cast<UInt_t>(TObject::kIsReferenced));
    break;
  case TStreamerElement::kLong:
    b.WriteLong64(*reinterpret_cast<const Long_t*>(a));
    break;
  case TStreamerElement::kULong:
    b.WriteULong64(*reinterpret_cast<const ULong_t*>(a));
    break;
  case TStreamerElement::kLong64:
    b.WriteLong64(*reinterpret_cast<const Long64_t*>(a));
    break;
  case TStreamerElement::kULong64:
    b.WriteULong64(*reinterpret_cast<const ULong64_t*>(a));
    break;
  case TStreamerElement::kFloat:
  case TStreamerElement::kFloat16:
    b.WriteFloat(*reinterpret_cast<const Float_t*>(a));
    break;
  case TStreamerElement::kDouble:
    b.WriteDouble(*reinterpret_cast<const Double_t*>(a));
    break;
  case TStreamerElement::kDouble32:
    b.WriteFloat(static_cast<Float_t>(*reinterpret_cast<const Double_t*>(a)));
    break;
  default:
    throw TBufferError("member of basic type " + std::to_string(type) + " not supported");
  }
}

// The mirror of writeBasic. The status word keeps the target's own heap bit and forces
// kNotDeleted, and Double32 is read as a float and widened back into the double.
void readBasic(TBuffer& b, Int_t type, char* a) {
  switch (type) {
  case TStreamerElement::kChar:
    *a = b.ReadChar();
    break;
  case TStreamerElement::kUChar:
    *reinterpret_cast<UChar_t*>(a) = b.ReadUChar();
    break;
  case TStreamerElement::kBool:
    *reinterpret_cast<bool*>(a) = b.ReadBool();
    break;
  case TStreamerElement::kShort:
    *reinterpret_cast<Short_t*>(a) = b.ReadShort();
    break;
  case TStreamerElement::kUShort:
    *reinterpret_cast<UShort_t*>(a) = b.ReadUShort();
    break;
  case TStreamerElement::kInt:
  case TStreamerElement::kCounter:
    *reinterpret_cast<Int_t*>(a) = b.ReadInt();
    break;
  case TStreamerElement::kUInt:
    *reinterpret_cast<UInt_t*>(a) = b.ReadUInt();
    break;
  case TStreamerElement::kBits: {
    UInt_t& bits = *reinterpret_cast<UInt_t*>(a);
    UInt_t v = b.ReadUInt();
    bits = (v & ~static_cast<UInt_t>(TObject::kIsOnHeap)) | TObject::kNotDeleted |
           (bits & TObject::kIsOnHeap);
    if (v & TObject::kIsReferenced) b.ReadUShort();
    break;
  }
  case TStreamerElement::kLong:
    *reinterpret_cast<Long_t*>(a) = b.ReadLong64();
    break;
  case TStreamerElement::kULong:
    *reinterpret_cast<ULong_t*>(a) = b.ReadULong64();
    break;
  case TStreamerElement::kLong64:
    *reinterpret_cast<Long64_t*>(a) = b.ReadLong64();
    break;
  case TStreamerElement::kULong64:
    *reinterpret_cast<ULong64_t*>(a) = b.ReadULong64();
    break;
  case TStreamerElement::kFloat:
  case TStreamerElement::kFloat16:
    *reinterpret_cast<Float_t*>(a) = b.ReadFloat();
    break;
  case TStreamerElement::kDouble:
    *reinterpret_cast<Double_t*>(a) = b.ReadDouble();
    break;
  case TStreamerElement::kDouble32:
    *reinterpret_cast<Double_t*>(a) = b.ReadFloat();
    break;
  default:
    throw TBufferError("member of basic type " + std::to_string(type) + " not supported");
  }
}

// The in-memory size used to step through fixed arrays. Codes not listed count as 4, so three
// doubles sit at offsets 0, 8 and 16, while three ints sit at 0, 4 and 8.
Int_t basicSize(Int_t type) {
  switch (type) {
  case TStreamerElement::kChar:
  case TStreamerElement::kUChar:
  case TStreamerElement::kBool:
    return 1;
  case TStreamerElement::kShort:
  case TStreamerElement::kUShort:
    return 2;
  case TStreamerElement::kLong:
  case TStreamerElement::kULong:
  case TStreamerElement::kLong64:
  case TStreamerElement::kULong64:
  case TStreamerElement::kDouble:
  case TStreamerElement::kDouble32:
    return 8;
  default:
    return 4;
  }
}

TClass* needClass(const TStreamerElement* e) {
  // Unlike GetClassPointer, this never returns null: an unknown class ends the write or read with
  // an exception.
  TClass* cl = e->GetClassPointer();
  if (!cl)
    throw TBufferError(std::string("class ") + e->GetTypeName() + " of member " + e->GetName() +
                       " is not known");
  return cl;
}

} // namespace

namespace {

// Any element, looked up from its type each time (the kinds of elements
// the compiled steps below do not handle themselves).
void writeElementGeneric(TBuffer& b, const char* obj, const TStreamerElement* e) {
  const char* a = obj + e->GetOffset();
  Int_t t = e->GetType();
  // Codes strictly between 0 and kOffsetL are single basic values. Codes strictly between kOffsetL
  // and kOffsetP are fixed arrays of the basic type t - kOffsetL: int arrays go out in one call,
  // and the others go value by value at basicSize strides.
  if (t > 0 && t < TStreamerElement::kOffsetL) {
    writeBasic(b, t, a);
    return;
  }
  if (t > TStreamerElement::kOffsetL && t < TStreamerElement::kOffsetP) {
    Int_t bt = t - TStreamerElement::kOffsetL, sz = basicSize(bt);
    if (bt == TStreamerElement::kInt) {
      b.WriteFastArray(reinterpret_cast<const Int_t*>(a), e->GetArrayLength());
      return;
    }
    for (Int_t j = 0; j < e->GetArrayLength(); ++j) writeBasic(b, bt, a + j * sz);
    return;
  }
  // The remaining kinds treat the member address as an object. TObject and TNamed bases use their
  // own streamers called non-virtually, so a derived override is not entered again. Bases and
  // non-TObject members go through their class, and object members use their virtual streamer.
  auto* o = reinterpret_cast<TObject*>(const_cast<char*>(a));
  switch (t) {
  case TStreamerElement::kTObject:
    o->TObject::Streamer(b);
    return;
  case TStreamerElement::kTNamed:
    static_cast<TNamed*>(o)->TNamed::Streamer(b);
    return;
  case TStreamerElement::kBase:
    needClass(e)->Streamer(const_cast<char*>(a), b);
    return;
  case TStreamerElement::kObject:
    o->Streamer(b);
    return;
  case TStreamerElement::kAny:
    needClass(e)->Streamer(const_cast<char*>(a), b);
    return;
  case TStreamerElement::kObjectp: {
    TObject* p = *reinterpret_cast<TObject* const*>(a);
    if (p) {
      p->Streamer(b);
    } else {
      // A "->" member is never written as a null pointer: an empty object
      // of the class goes in its place.
      TObject* tmp = needClass(e)->NewObject();
      if (!tmp) throw TBufferError(std::string("cannot create ") + e->GetTypeName());
      tmp->Streamer(b);
      delete tmp;
    }
    return;
  }
  case TStreamerElement::kObjectP:
    b.WriteObjectAny(*reinterpret_cast<TObject* const*>(a));
    return;
  case TStreamerElement::kTString:
    b.WriteTString(*reinterpret_cast<const TString*>(a));
    return;
  case TStreamerElement::kObject + TStreamerElement::kOffsetL:
    // Object arrays step by the element size recorded on the element, not by basicSize.
    for (Int_t j = 0; j < e->GetArrayLength(); ++j)
      reinterpret_cast<TObject*>(const_cast<char*>(a) + j * e->GetElementSize())->Streamer(b);
    return;
  case TStreamerElement::kAny + TStreamerElement::kOffsetL: {
    TClass* cl = needClass(e);
    for (Int_t j = 0; j < e->GetArrayLength(); ++j)
      cl->Streamer(const_cast<char*>(a) + j * e->GetElementSize(), b);
    return;
  }
  default:
    throw TBufferError(std::string("member ") + e->GetName() + " of type " + std::to_string(t) +
                       " cannot be streamed");
  }
}

// Kinds of write steps.
enum EStep {
  kStepGeneric,  // writeElementGeneric
  kStepByte,     // char, unsigned char
  kStepBool,     // bool, as 0 or 1
  kStep16,       // short, unsigned short
  kStep32,       // int, unsigned int, counter, float (their 4 bytes)
  kStep64,       // long, long long (as 8 bytes), double
  kStepBits,     // TObject's status word without kIsReferenced
  kStepDouble32, // double written as float
  kStepArray32,  // fixed array of 4-byte values
  kStepArray64,  // fixed array of 8-byte values
  kStepTObject,  // TObject base
  kStepObject,   // object member, through its own (virtual) streamer
  kStepClass,    // base class or non-TObject member, through its class
  kStepPointer,  // "->" pointer
  kStepObjectP,  // other pointer: null, reference or the object
  kStepTString
};

} // namespace

void TStreamerInfo::ClearWriteSteps() const {
  // Only pointer steps ever set empty; deleting null is harmless for the others.
  for (WriteStep& s : fSteps) delete s.empty;
  fSteps.clear();
  fStepsDone = kFALSE;
}

void TStreamerInfo::BuildWriteSteps() const {
  ClearWriteSteps();
  for (Int_t i = 0; i < GetNelements(); ++i) {
    const TStreamerElement* e = GetElement(i);
    // Every element gets one step, in element order, defaulting to the generic writer; the step
    // list therefore stays index-aligned with the elements, which WriteElement relies on.
    WriteStep s{kStepGeneric, e->GetOffset(), 1, e, nullptr, nullptr};
    Int_t t = e->GetType();
    switch (t) {
    case TStreamerElement::kChar:
    case TStreamerElement::kUChar:
      s.kind = kStepByte;
      break;
    case TStreamerElement::kBool:
      s.kind = kStepBool;
      break;
    case TStreamerElement::kShort:
    case TStreamerElement::kUShort:
      s.kind = kStep16;
      break;
    case TStreamerElement::kInt:
    case TStreamerElement::kCounter:
    case TStreamerElement::kUInt:
    case TStreamerElement::kFloat:
    case TStreamerElement::kFloat16:
      s.kind = kStep32;
      break;
    case TStreamerElement::kLong:
    case TStreamerElement::kULong:
    case TStreamerElement::kLong64:
    case TStreamerElement::kULong64:
    case TStreamerElement::kDouble:
      // kStep64 copies 8 raw bytes, so the build stops here if long or double are not 8 bytes
      // wide.
      static_assert(sizeof(Long_t) == 8 && sizeof(Double_t) == 8);
      s.kind = kStep64;
      break;
    case TStreamerElement::kBits:
      s.kind = kStepBits;
      break;
    case TStreamerElement::kDouble32:
      s.kind = kStepDouble32;
      break;
    // Arrays of shorts, bytes, bools or Double32 have no case here and keep the generic step.
    case TStreamerElement::kOffsetL + TStreamerElement::kInt:
    case TStreamerElement::kOffsetL + TStreamerElement::kCounter:
    case TStreamerElement::kOffsetL + TStreamerElement::kUInt:
    case TStreamerElement::kOffsetL + TStreamerElement::kFloat:
    case TStreamerElement::kOffsetL + TStreamerElement::kFloat16:
      s.kind = kStepArray32;
      s.n = e->GetArrayLength();
      break;
    case TStreamerElement::kOffsetL + TStreamerElement::kLong:
    case TStreamerElement::kOffsetL + TStreamerElement::kULong:
    case TStreamerElement::kOffsetL + TStreamerElement::kLong64:
    case TStreamerElement::kOffsetL + TStreamerElement::kULong64:
    case TStreamerElement::kOffsetL + TStreamerElement::kDouble:
      s.kind = kStepArray64;
      s.n = e->GetArrayLength();
      break;
    case TStreamerElement::kTObject:
      s.kind = kStepTObject;
      break;
    case TStreamerElement::kObject:
      s.kind = kStepObject;
      break;
    case TStreamerElement::kBase:
    case TStreamerElement::kAny:
      // A class not known yet is looked up (and reported) when written.
      s.cl = e->GetClassPointer();
      if (s.cl) s.kind = kStepClass;
      break;
    case TStreamerElement::kObjectp:
      // Without a known class a null pointer could not be replaced by an empty object, so the step
      // stays generic and needClass reports the class when the member is written.
      s.cl = e->GetClassPointer();
      if (s.cl) s.kind = kStepPointer;
      break;
    case TStreamerElement::kObjectP:
      s.kind = kStepObjectP;
      break;
    case TStreamerElement::kTString:
      s.kind = kStepTString;
      break;
    default:
      break;
    }
    fSteps.push_back(s);
  }
  // One step per element, so the step count equals the element count.
  fNsteps = GetNelements();
  fStepsDone = kTRUE;
}

void TStreamerInfo::RunStep(TBuffer& b, const char* obj, const WriteStep& s) const {
  // Fixed-size steps read the member through memcpy, so no alignment is assumed, and store the
  // value with TBuffer's Put helpers into space claimed in advance.
  const char* a = obj + s.offset;
  switch (s.kind) {
  case kStepByte:
    std::memcpy(b.Claim(1), a, 1);
    return;
  case kStepBool:
    b.WriteBool(*reinterpret_cast<const bool*>(a));
    return;
  case kStep16: {
    UShort_t v;
    std::memcpy(&v, a, 2);
    TBuffer::PutUShort(b.Claim(2), v);
    return;
  }
  case kStep32: {
    UInt_t v;
    std::memcpy(&v, a, 4);
    TBuffer::PutUInt(b.Claim(4), v);
    return;
  }
  case kStep64: {
    ULong64_t v;
    std::memcpy(&v, a, 8);
    TBuffer::PutULong64(b.Claim(8), v);
    return;
  }
  case kStepBits: {
    UInt_t v;
    std::memcpy(&v, a, 4);
    // The referenced bit is dropped because no process id is written after the word.
    TBuffer::PutUInt(b.Claim(4), v & ~static_cast<UInt_t>(TObject::kIsReferenced));
    return;
  }
  case kStepDouble32: {
    Double_t v;
    std::memcpy(&v, a, 8);
    // The double is narrowed to the nearest float, so precision beyond float is lost.
    TBuffer::PutFloat(b.Claim(4), static_cast<Float_t>(v));
    return;
  }
  case kStepArray32: {
    // The whole array is claimed at once: for 3 ints, 12 bytes, filled at offsets 0, 4 and 8.
    char* p = b.Claim(4 * s.n);
    for (Int_t j = 0; j < s.n; ++j) {
      UInt_t v;
      std::memcpy(&v, a + 4 * j, 4);
      TBuffer::PutUInt(p + 4 * j, v);
    }
    return;
  }
  case kStepArray64: {
    char* p = b.Claim(8 * s.n);
    for (Int_t j = 0; j < s.n; ++j) {
      ULong64_t v;
      std::memcpy(&v, a + 8 * j, 8);
      TBuffer::PutULong64(p + 8 * j, v);
    }
    return;
  }
  case kStepTObject:
    reinterpret_cast<TObject*>(const_cast<char*>(a))->TObject::Streamer(b);
    return;
  case kStepObject:
    reinterpret_cast<TObject*>(const_cast<char*>(a))->Streamer(b);
    return;
  case kStepClass:
    s.cl->Streamer(const_cast<char*>(a), b);
    return;
  case kStepPointer: {
    TObject* p = *reinterpret_cast<TObject* const*>(a);
    if (p) {
      p->Streamer(b);
      return;
    }
    // A "->" member is never written as a null pointer: an empty object of
    // the class goes in its place (an empty collection is made once and
    // kept, others each time).
    if (s.empty) {
      s.empty->Streamer(b);
      return;
    }
    TObject* tmp = s.cl->NewObject();
    if (!tmp) throw TBufferError(std::string("cannot create ") + s.element->GetTypeName());
    // A collection is kept on the step through const_cast and reused by later writes;
    // ClearWriteSteps deletes it.
    if (tmp->InheritsFrom("TCollection")) {
      const_cast<WriteStep&>(s).empty = tmp;
      tmp->Streamer(b);
      return;
    }
    tmp->Streamer(b);
    delete tmp;
    return;
  }
  case kStepObjectP:
    b.WriteObjectAny(*reinterpret_cast<TObject* const*>(a));
    return;
  case kStepTString:
    b.WriteTString(*reinterpret_cast<const TString*>(a));
    return;
  default:
    writeElementGeneric(b, obj, s.element);
    return;
  }
}

void TStreamerInfo::WriteElement(TBuffer& b, const char* obj, Int_t i) const {
  // i indexes the step list, which lines up with the elements because steps are built one per
  // element in order.
  RunStep(b, obj, WriteSteps()[static_cast<size_t>(i)]);
}

// Mirrors writeElementGeneric by type code, but looks up each element every time, since reading
// keeps no step list.
void TStreamerInfo::ReadElement(TBuffer& b, char* obj, Int_t i) const {
  const TStreamerElement* e = GetElement(i);
  char* a = obj + e->GetOffset();
  Int_t t = e->GetType();
  if (t > 0 && t < TStreamerElement::kOffsetL) {
    readBasic(b, t, a);
    return;
  }
  if (t > TStreamerElement::kOffsetL && t < TStreamerElement::kOffsetP) {
    Int_t bt = t - TStreamerElement::kOffsetL, sz = basicSize(bt);
    if (bt == TStreamerElement::kInt) {
      b.ReadFastArray(reinterpret_cast<Int_t*>(a), e->GetArrayLength());
      return;
    }
    for (Int_t j = 0; j < e->GetArrayLength(); ++j) readBasic(b, bt, a + j * sz);
    return;
  }
  auto* o = reinterpret_cast<TObject*>(a);
  switch (t) {
  case TStreamerElement::kTObject:
    o->TObject::Streamer(b);
    return;
  case TStreamerElement::kTNamed:
    static_cast<TNamed*>(o)->TNamed::Streamer(b);
    return;
  case TStreamerElement::kBase:
    needClass(e)->Streamer(a, b);
    return;
  case TStreamerElement::kObject:
    o->Streamer(b);
    return;
  case TStreamerElement::kAny:
    needClass(e)->Streamer(a, b);
    return;
  case TStreamerElement::kObjectp: {
    // An existing pointee is read into in place; only a null pointer gets a new object.
    TObject*& p = *reinterpret_cast<TObject**>(a);
    if (!p) {
      // The holder owns what is made for it, and a collection made here
      // owns the objects read into it.
      p = needClass(e)->NewObject();
      if (!p) throw TBufferError(std::string("cannot create ") + e->GetTypeName());
      if (p->InheritsFrom("TCollection")) static_cast<TCollection*>(p)->SetOwner();
    }
    p->Streamer(b);
    return;
  }
  case TStreamerElement::kObjectP:
    *reinterpret_cast<TObject**>(a) = b.ReadObjectAny();
    return;
  case TStreamerElement::kTString:
    *reinterpret_cast<TString*>(a) = b.ReadTString();
    return;
  case TStreamerElement::kObject + TStreamerElement::kOffsetL:
    for (Int_t j = 0; j < e->GetArrayLength(); ++j)
      reinterpret_cast<TObject*>(a + j * e->GetElementSize())->Streamer(b);
    return;
  case TStreamerElement::kAny + TStreamerElement::kOffsetL: {
    TClass* cl = needClass(e);
    for (Int_t j = 0; j < e->GetArrayLength(); ++j) cl->Streamer(a + j * e->GetElementSize(), b);
    return;
  }
  default:
    throw TBufferError(std::string("member ") + e->GetName() + " of type " + std::to_string(t) +
                       " cannot be read");
  }
}

void TStreamerInfo::WriteMembers(TBuffer& b, const char* obj) const {
  for (const WriteStep& s : WriteSteps()) RunStep(b, obj, s);
}

void TStreamerInfo::ReadMembers(TBuffer& b, char* obj) const {
  // Elements are read in stored order, which must match the order in which the writer emitted
  // them.
  for (Int_t i = 0; i < GetNelements(); ++i) ReadElement(b, obj, i);
}

void TStreamerInfo::ls(Option_t*) const {
  std::printf("\nStreamerInfo for class: %s, version=%d, checksum=0x%x\n", GetName(), fClassVersion,
              fCheckSum);
  // Each element prints one line with type name, name, offset, type code and title.
  for (Int_t i = 0; i < GetNelements(); ++i) GetElement(i)->Print();
}

void TStreamerInfo::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    UInt_t start, bcnt;
    b.ReadVersion(&start, &bcnt);
    TNamed::Streamer(b);
    fCheckSum = b.ReadUInt();
    fClassVersion = b.ReadInt();
    TObject* el = b.ReadObjectAny();
    // Only an object whose class is exactly TObjArray replaces fElements, and the cached steps
    // pointing into the old elements are dropped first. Anything else read here is deleted, and
    // the old list is kept.
    if (el && el->IsA() == TObjArray::Class()) {
      ClearWriteSteps();
      delete fElements;
      fElements = static_cast<TObjArray*>(el);
      fElements->SetOwner();
    } else {
      delete el;
    }
    b.CheckByteCount(start, bcnt, "TStreamerInfo");
  } else {
    Int_t cnt = b.WriteVersion(TStreamerInfo::Class(), kTRUE);
    TNamed::Streamer(b);
    b.WriteUInt(fCheckSum);
    b.WriteInt(fClassVersion);
    // The element array goes out as a whole object, which is the form the reading branch expects
    // back from ReadObjectAny.
    b.WriteObjectAny(fElements);
    b.SetByteCount(cnt);
  }
}
