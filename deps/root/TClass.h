// Class descriptions and the class registry (the role of ROOT's
// dictionaries): every class library registers its classes when it is
// loaded, each with its version, a factory, and its streamer information
// with member offsets, which drives the member-wise streaming, splitting
// into branches and the member listings.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "deps/root/Rtypes.h"
#include "deps/root/TStreamerInfo.h"

class TObject;

// Visitor of the persistent members of an object (ShowMembers).
class TMemberInspector {
public:
  virtual ~TMemberInspector() = default;
  // Called once per member: its class, the parent prefix, the member's name
  // and the address of its value.
  virtual void Inspect(const TClass* cl, const char* parent, const TStreamerElement* member,
                       const void* addr) = 0;
};

class TClass {
public:
  using NewFunc = void* (*)();
  using DelFunc = void (*)(void*);
  using StreamerFunc = void (*)(TBuffer&, void*);

  TClass(const char* name, Version_t version, const char* title, size_t size);
  TClass(const TClass&) = delete;
  TClass& operator=(const TClass&) = delete;
  ~TClass();

  const char* GetName() const { return fName.c_str(); }
  const char* GetTitle() const { return fTitle.c_str(); }
  Version_t GetClassVersion() const { return fVersion; }
  size_t Size() const { return fSize; }
  // ROOT's checksum of the class layout (from its streamer information).
  UInt_t GetCheckSum() const;
  // Fixes the checksum (classes whose ROOT value does not follow the rule).
  void SetCheckSum(UInt_t c) { fFixedCheckSum = c, fHasFixedCheckSum = true; }

  TStreamerInfo* GetStreamerInfo() const { return fInfo; }
  void SetStreamerInfo(TStreamerInfo* info);

  Bool_t InheritsFromTObject() const { return fIsTObject; }
  void SetTObject(Bool_t t) { fIsTObject = t; }
  Bool_t InheritsFrom(const char* name) const;
  Bool_t InheritsFrom(const TClass* cl) const;

  void SetNew(NewFunc newf, DelFunc delf) { fNew = newf, fDelete = delf; }
  Bool_t HasDefaultConstructor() const { return fNew != nullptr; }
  void* New() const { return fNew ? fNew() : nullptr; }
  TObject* NewObject() const;
  void Destructor(void* obj) const {
    if (fDelete && obj) fDelete(obj);
  }

  // A custom streamer replaces the member-wise one; classes with a custom
  // streamer are never split into branches.
  void SetStreamerFunc(StreamerFunc f) { fStreamerFunc = f; }
  Bool_t HasCustomStreamer() const { return fStreamerFunc != nullptr; }
  Bool_t CanSplit() const { return fInfo && !fStreamerFunc && fIsTObject; }

  // Streams an object of this class: the custom streamer, else the
  // member-wise one with byte count and version.
  void Streamer(void* obj, TBuffer& b) const;
  void WriteBuffer(TBuffer& b, const void* obj) const;
  void ReadBuffer(TBuffer& b, void* obj) const;

  // Classes whose streamer information a file holding this class needs
  // (bases and member classes, recursively).
  const std::vector<const TClass*>& GetDependencies() const;

  // Whether this class is known to be in the set of classes TAGS (a file's
  // set of classes to record), so that streaming skips the look-up.  Every
  // such memory is dropped by ForgetTags, which the owner of a set calls
  // when it empties or destroys it.
  Bool_t IsTaggedIn(const void* tags) const { return fTagSet == tags && fTagEpoch == fgTagEpoch; }
  void SetTaggedIn(const void* tags) const { fTagSet = tags, fTagEpoch = fgTagEpoch; }
  static void ForgetTags() { ++fgTagEpoch; }

  void ShowMembers(const void* obj, TMemberInspector& insp, const char* parent) const;
  // Lists every persistent member with its value and title.
  void Dump(const void* obj) const;

  // The registered class of that name, or null.
  static TClass* GetClass(const char* name);
  // Registers CL (the registry owns it); returns the class registered
  // under that name (CL, or one registered before, CL then being deleted).
  static TClass* Register(TClass* cl);
  // Every registered class.
  static std::vector<TClass*> GetClassList();

private:
  std::string fName;
  std::string fTitle;
  Version_t fVersion;
  size_t fSize;
  Bool_t fIsTObject = kFALSE;
  TStreamerInfo* fInfo = nullptr;
  NewFunc fNew = nullptr;
  DelFunc fDelete = nullptr;
  StreamerFunc fStreamerFunc = nullptr;
  mutable UInt_t fCheckSum = 0;
  mutable Bool_t fCheckSumDone = kFALSE;
  UInt_t fFixedCheckSum = 0;
  Bool_t fHasFixedCheckSum = kFALSE;
  mutable std::vector<const TClass*> fDeps;
  mutable Bool_t fDepsDone = kFALSE;
  mutable const void* fTagSet = nullptr;
  mutable UInt_t fTagEpoch = 0;
  static UInt_t fgTagEpoch;
};

// Streamer information of ROOT's own classes as ROOT 6.2x writes it (null
// for a name not in the table); the caller owns the result.
TStreamerInfo* vroot_core_info(const char* name);
// Registers, on first use, a class known only by its streamer information
// (TAttLine, TCollection, TBranchRef...); null for a name not in the table.
TClass* vroot_core_class(const char* name);
// ROOT's checksum of a class of that table (0 for another name).
UInt_t vroot_core_checksum(const char* name);

namespace vroot_detail {

template <class E>
struct BasicType;
#define VROOT_BASIC(T, code, name)                                                                 \
  template <>                                                                                      \
  struct BasicType<T> {                                                                            \
    static constexpr int kCode = code;                                                             \
    static constexpr const char* kName = name;                                                     \
  };
VROOT_BASIC(char, 1, "char")
VROOT_BASIC(signed char, 1, "char")
VROOT_BASIC(short, 2, "short")
VROOT_BASIC(int, 3, "int")
VROOT_BASIC(long, 4, "long")
VROOT_BASIC(float, 5, "float")
VROOT_BASIC(double, 8, "double")
VROOT_BASIC(unsigned char, 11, "unsigned char")
VROOT_BASIC(unsigned short, 12, "unsigned short")
VROOT_BASIC(unsigned int, 13, "unsigned int")
VROOT_BASIC(unsigned long, 14, "unsigned long")
VROOT_BASIC(long long, 16, "Long64_t")
VROOT_BASIC(unsigned long long, 17, "ULong64_t")
VROOT_BASIC(bool, 18, "bool")
#undef VROOT_BASIC

} // namespace vroot_detail

// Builds the dictionary entry of class T from a prototype object: the
// offsets of bases and members are taken from its addresses.
template <class T>
class TDictionary {
public:
  TDictionary(const char* name, Version_t version, const char* title, const T* proto)
      : fProto(reinterpret_cast<const char*>(proto)) {
    fClass = new TClass(name, version, title, sizeof(T));
    fClass->SetTObject(std::is_base_of_v<TObject, T>);
    if constexpr (std::is_default_constructible_v<T>)
      fClass->SetNew([]() -> void* { return new T; }, [](void* p) { delete static_cast<T*>(p); });
    fInfo = new TStreamerInfo(name, version);
  }
  TDictionary(const TDictionary&) = delete;
  TDictionary& operator=(const TDictionary&) = delete;
  ~TDictionary() {
    delete fInfo;
    delete fClass;
  }

  // Base class B (TObject, TNamed or another registered class).
  template <class B>
  void Base() {
    TClass* bcl = B::Class();
    Int_t off = static_cast<Int_t>(
        reinterpret_cast<const char*>(static_cast<const B*>(reinterpret_cast<const T*>(fProto))) -
        fProto);
    Int_t btype = std::is_same_v<B, TObject>  ? TStreamerElement::kTObject
                  : std::is_same_v<B, TNamed> ? TStreamerElement::kTNamed
                                              : TStreamerElement::kBase;
    fInfo->AddElement(
        new TStreamerBase(B::Class_Name(), bcl->GetTitle(), off, btype, B::Class_Version()));
  }

  // Persistent member at ADDR (inside the prototype) with its title.
  // TYPE overrides the type code (kBits for TObject::fBits, kCounter...).
  template <class M>
  void Member(const char* name, const M* addr, const char* title, int type = -1) {
    using E = std::remove_all_extents_t<M>;
    static_assert(std::rank_v<M> <= 1, "only one-dimensional arrays");
    constexpr int n = std::is_array_v<M> ? static_cast<int>(sizeof(M) / sizeof(E)) : 0;
    Int_t off = static_cast<Int_t>(reinterpret_cast<const char*>(addr) - fProto);
    TStreamerElement* e = nullptr;
    if constexpr (std::is_arithmetic_v<E>) {
      int code = type >= 0 ? type : vroot_detail::BasicType<E>::kCode;
      e = new TStreamerBasicType(name, title, off, n ? code + TStreamerElement::kOffsetL : code,
                                 vroot_detail::BasicType<E>::kName);
      e->SetSize(static_cast<Int_t>(sizeof(M)));
    } else if constexpr (std::is_same_v<E, TString>) {
      e = new TStreamerString(name, title, off, TStreamerElement::kTString, "TString");
      e->SetSize(24); // ROOT's size of a TString
    } else if constexpr (std::is_pointer_v<E>) {
      using P = std::remove_pointer_t<E>;
      static_assert(std::is_base_of_v<TObject, P>, "pointer members must point to TObjects");
      bool arrow = title && title[0] == '-' && title[1] == '>';
      std::string tn = std::string(P::Class_Name()) + "*";
      e = new TStreamerObjectPointer(
          name, title, off, arrow ? TStreamerElement::kObjectp : TStreamerElement::kObjectP,
          tn.c_str());
      e->SetSize(8);
    } else if constexpr (std::is_base_of_v<TObject, E>) {
      e = new TStreamerObject(name, title, off,
                              n ? TStreamerElement::kObject + TStreamerElement::kOffsetL
                                : TStreamerElement::kObject,
                              E::Class_Name());
      e->SetSize(static_cast<Int_t>(sizeof(M)));
    } else {
      e = new TStreamerObjectAny(name, title, off,
                                 n ? TStreamerElement::kAny + TStreamerElement::kOffsetL
                                   : TStreamerElement::kAny,
                                 E::Class_Name());
      e->SetSize(static_cast<Int_t>(sizeof(M)));
    }
    if (n) {
      e->SetArrayDim(1);
      e->SetMaxIndex(0, n);
    }
    fInfo->AddElement(e);
  }

  // Uses ROOT's own streamer information of this class (from the table).
  void SetCoreInfo() {
    delete fInfo;
    fInfo = vroot_core_info(fClass->GetName());
    if (fInfo) fClass->SetCheckSum(vroot_core_checksum(fClass->GetName()));
  }
  void SetStreamer(TClass::StreamerFunc f) { fClass->SetStreamerFunc(f); }
  void SetCheckSum(UInt_t c) { fClass->SetCheckSum(c); }

  // Hands the class to the registry.
  TClass* Register() {
    fClass->SetStreamerInfo(fInfo);
    fInfo = nullptr;
    TClass* cl = TClass::Register(fClass);
    fClass = nullptr;
    return cl;
  }

private:
  const char* fProto;
  TClass* fClass;
  TStreamerInfo* fInfo;
};
