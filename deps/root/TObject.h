// TObject, the base of every persistent class of the layer, and TNamed.
#pragma once

#include <cstddef>

#include "deps/root/Rtypes.h"
#include "deps/root/TString.h"

class TObject {
public:
  // Status bits (fBits).  kNotDeleted and kIsOnHeap are kept as ROOT 6.2x
  // keeps them, so the bits written to a file are the ones ROOT writes.
  static constexpr UInt_t kCanDelete = BIT(0);
  static constexpr UInt_t kMustCleanup = BIT(3);
  static constexpr UInt_t kIsReferenced = BIT(4);
  static constexpr UInt_t kHasUUID = BIT(5);
  static constexpr UInt_t kCannotPick = BIT(6);
  static constexpr UInt_t kNoContextMenu = BIT(8);
  static constexpr UInt_t kInvalidObject = BIT(13);
  static constexpr UInt_t kIsOnHeap = 0x01000000;
  static constexpr UInt_t kNotDeleted = 0x02000000;
  static constexpr UInt_t kZombie = 0x04000000;
  static constexpr UInt_t kBitMask = 0x00ffffff;
  // Write options.
  static constexpr Int_t kSingleKey = BIT(0);
  static constexpr Int_t kOverwrite = BIT(1);
  static constexpr Int_t kWriteDelete = BIT(2);

  TObject();
  TObject(const TObject& other);
  // Copies the identifier and the status bits; this object keeps its own
  // allocation mark.
  TObject& operator=(const TObject& other) {
    if (this != &other) {
      UInt_t heap = fBits & kIsOnHeap;
      fUniqueID = other.fUniqueID;
      fBits = (other.fBits & ~(kIsOnHeap | kIsReferenced | kCanDelete)) | heap | kNotDeleted;
    }
    return *this;
  }
  virtual ~TObject();

  // Objects allocated with new are marked kIsOnHeap.
  static void* operator new(std::size_t sz);
  static void* operator new[](std::size_t sz);
  static void* operator new(std::size_t, void* p) { return p; }
  static void operator delete(void* p) noexcept;
  static void operator delete[](void* p) noexcept;
  static void operator delete(void*, void*) noexcept {}

  static TClass* Class();
  static const char* Class_Name() { return "TObject"; }
  static Version_t Class_Version() { return 1; }
  static void Dictionary();
  static const char* DeclFileName() { return __FILE__; }
  static int DeclFileLine() { return __LINE__; }
  static const char* ImplFileName();
  static int ImplFileLine();
  virtual TClass* IsA() const { return TObject::Class(); }
  virtual void ShowMembers(TMemberInspector& insp, char* parent);
  // TObject's own streaming: version 1 without byte count, fUniqueID, fBits.
  virtual void Streamer(TBuffer& b);
  // Those 10 written bytes stored at P (the caller tags TObject's class for
  // the file, as the streamer does).
  static constexpr Int_t kStreamedSize = 10;
  void StoreStreamed(char* p) const;
  void StreamerNVirtual(TBuffer& b) { TObject::Streamer(b); }

  virtual const char* ClassName() const;
  virtual const char* GetName() const;
  virtual const char* GetTitle() const { return ""; }
  virtual const char* GetOption() const { return ""; }
  Bool_t InheritsFrom(const char* classname) const;
  Bool_t InheritsFrom(const TClass* cl) const;
  virtual Bool_t IsFolder() const { return kFALSE; }
  Bool_t IsOnHeap() const { return TestBit(kIsOnHeap); }
  Bool_t IsZombie() const { return TestBit(kZombie); }
  void MakeZombie() { fBits |= kZombie; }

  // One line describing the object, ROOT's "OBJ: class name title".
  virtual void Print(Option_t* option = "") const;
  virtual void ls(Option_t* option = "") const;
  // Lists every persistent member with its value (through the dictionary).
  virtual void Dump() const;
  // Writes the object into the current directory's file.
  virtual Int_t Write(const char* name = nullptr, Int_t option = 0, Int_t bufsize = 0);
  // Called for every object in the cleanup list when OBJ is deleted.
  virtual void RecursiveRemove(TObject* obj);

  UInt_t GetUniqueID() const { return fUniqueID; }
  void SetUniqueID(UInt_t uid) { fUniqueID = uid; }
  UInt_t TestBits(UInt_t f) const { return fBits & f; }
  Bool_t TestBit(UInt_t f) const { return (fBits & f) != 0; }
  void SetBit(UInt_t f) { fBits |= f & kBitMask; }
  void SetBit(UInt_t f, Bool_t set) { set ? SetBit(f) : ResetBit(f); }
  void ResetBit(UInt_t f) { fBits &= ~(f & kBitMask); }
  void InvertBit(UInt_t f) { fBits ^= f & kBitMask; }
  // The word as it is written to a file.
  UInt_t GetBits() const { return fBits; }
  // Sets the word from a value read from a file (keeps this object's
  // allocation bit).
  void SetBitsFromFile(UInt_t bits) {
    fBits = (bits & ~kIsOnHeap) | kNotDeleted | (fBits & kIsOnHeap);
  }

private:
  UInt_t fUniqueID; // object unique identifier
  UInt_t fBits;     // bit field status word
};

class TNamed : public TObject {
public:
  TNamed() = default;
  TNamed(const char* name, const char* title) : fName(name), fTitle(title) {}
  ~TNamed() override;

  const char* GetName() const override { return fName.Data(); }
  const char* GetTitle() const override { return fTitle.Data(); }
  virtual void SetName(const char* name) { fName = name; }
  virtual void SetTitle(const char* title) { fTitle = title; }
  void SetNameTitle(const char* name, const char* title) {
    SetName(name);
    SetTitle(title);
  }
  void Print(Option_t* option = "") const override;
  void ls(Option_t* option = "") const override;

protected:
  TString fName;  // object identifier
  TString fTitle; // object title

  ClassDef(TNamed, 1)
};

// A string held as an object (schema rules in the streamer-info list).
class TObjString : public TObject {
public:
  TObjString() = default;
  explicit TObjString(const char* s) : fString(s) {}
  const char* GetName() const override { return fString.Data(); }
  const TString& GetString() const { return fString; }

private:
  TString fString; // wrapped TString

  ClassDef(TObjString, 1)
};
