// Streamer information: the description of a class's persistent layout
// that every ROOT file carries for the classes it holds (TStreamerInfo
// with one TStreamerElement per base class and member).
#pragma once

#include <vector>

#include "deps/root/TCollection.h"
#include "deps/root/TObject.h"

class TStreamerElement : public TNamed {
public:
  // Type codes (fType).
  enum EType {
    kBase = 0,
    kChar = 1,
    kShort = 2,
    kInt = 3,
    kLong = 4,
    kFloat = 5,
    kCounter = 6,
    kCharStar = 7,
    kDouble = 8,
    kDouble32 = 9,
    kLegacyChar = 10,
    kUChar = 11,
    kUShort = 12,
    kUInt = 13,
    kULong = 14,
    kBits = 15,
    kLong64 = 16,
    kULong64 = 17,
    kBool = 18,
    kFloat16 = 19,
    kOffsetL = 20,
    kOffsetP = 40,
    kObject = 61,
    kAny = 62,
    kObjectp = 63,
    kObjectP = 64,
    kTString = 65,
    kTObject = 66,
    kTNamed = 67,
    kAnyp = 68,
    kAnyP = 69,
    kSTL = 300,
    kStreamer = 500,
    kStreamLoop = 501
  };

  TStreamerElement() = default;
  TStreamerElement(const char* name, const char* title, Int_t offset, Int_t dtype,
                   const char* typeName);

  Int_t GetType() const { return fType; }
  Int_t GetSize() const { return fSize; }
  Int_t GetArrayLength() const { return fArrayLength; }
  Int_t GetArrayDim() const { return fArrayDim; }
  Int_t GetMaxIndex(Int_t i) const { return fMaxIndex[i]; }
  const char* GetTypeName() const { return fTypeName.Data(); }
  Int_t GetOffset() const { return fOffset; }
  void SetOffset(Int_t off) { fOffset = off; }
  void SetSize(Int_t s) { fSize = s; }
  void SetArrayDim(Int_t dim) { fArrayDim = dim; }
  void SetMaxIndex(Int_t dim, Int_t max);
  // Class of an object member, a pointee or a base (looked up by type
  // name; null for basic types and classes not known here).
  TClass* GetClassPointer() const;
  virtual Bool_t IsBase() const { return kFALSE; }
  // Number of bytes of one element (for arrays of objects).
  Int_t GetElementSize() const { return fArrayLength > 0 ? fSize / fArrayLength : fSize; }
  void Print(Option_t* option = "") const override;

protected:
  // Streams the TStreamerElement part (version 4).
  void StreamElement(TBuffer& b);

  Int_t fType = 0;                      // element type
  Int_t fSize = 0;                      // sizeof element
  Int_t fArrayLength = 0;               // cumulative size of all array dims
  Int_t fArrayDim = 0;                  // number of array dimensions
  Int_t fMaxIndex[5] = {0, 0, 0, 0, 0}; // maximum array index for array dimension "dim"
  TString fTypeName;                    // data type name of data member
  Int_t fOffset = 0;                    // (in memory) offset of the member in its class
  mutable TClass* fClassPointer = nullptr;

  ClassDef(TStreamerElement, 4)
};

class TStreamerBase : public TStreamerElement {
public:
  TStreamerBase() = default;
  TStreamerBase(const char* name, const char* title, Int_t offset, Int_t btype, Int_t baseVersion);
  Bool_t IsBase() const override { return kTRUE; }
  Int_t GetBaseVersion() const { return fBaseVersion; }

private:
  Int_t fBaseVersion = 0; // version number of the base class

  ClassDef(TStreamerBase, 3)
};

class TStreamerBasicType : public TStreamerElement {
public:
  using TStreamerElement::TStreamerElement;
  TStreamerBasicType() = default;
  ClassDef(TStreamerBasicType, 2)
};

class TStreamerString : public TStreamerElement {
public:
  using TStreamerElement::TStreamerElement;
  TStreamerString() = default;
  ClassDef(TStreamerString, 2)
};

class TStreamerBasicPointer : public TStreamerElement {
public:
  TStreamerBasicPointer() = default;
  TStreamerBasicPointer(const char* name, const char* title, Int_t offset, Int_t dtype,
                        const char* countName, const char* countClass, Int_t countVersion,
                        const char* typeName);
  const char* GetCountName() const { return fCountName.Data(); }
  const char* GetCountClass() const { return fCountClass.Data(); }
  Int_t GetCountVersion() const { return fCountVersion; }

protected:
  Int_t fCountVersion = 0; // version number of the class with the counter
  TString fCountName;      // name of data member holding the array count
  TString fCountClass;     // name of the class with the counter

  ClassDef(TStreamerBasicPointer, 2)
};

class TStreamerLoop : public TStreamerBasicPointer {
public:
  using TStreamerBasicPointer::TStreamerBasicPointer;
  TStreamerLoop() = default;
  ClassDef(TStreamerLoop, 2)
};

class TStreamerObject : public TStreamerElement {
public:
  using TStreamerElement::TStreamerElement;
  TStreamerObject() = default;
  ClassDef(TStreamerObject, 2)
};

class TStreamerObjectPointer : public TStreamerElement {
public:
  using TStreamerElement::TStreamerElement;
  TStreamerObjectPointer() = default;
  ClassDef(TStreamerObjectPointer, 2)
};

class TStreamerObjectAny : public TStreamerElement {
public:
  using TStreamerElement::TStreamerElement;
  TStreamerObjectAny() = default;
  ClassDef(TStreamerObjectAny, 2)
};

class TStreamerObjectAnyPointer : public TStreamerElement {
public:
  using TStreamerElement::TStreamerElement;
  TStreamerObjectAnyPointer() = default;
  ClassDef(TStreamerObjectAnyPointer, 2)
};

class TStreamerSTL : public TStreamerElement {
public:
  TStreamerSTL() = default;
  TStreamerSTL(const char* name, const char* title, Int_t offset, Int_t dtype, const char* typeName,
               Int_t stltype, Int_t ctype);
  Int_t GetSTLtype() const { return fSTLtype; }
  Int_t GetCtype() const { return fCtype; }

private:
  Int_t fSTLtype = 0; // type of STL vector
  Int_t fCtype = 0;   // STL contained type

  ClassDef(TStreamerSTL, 3)
};

class TStreamerSTLstring : public TStreamerSTL {
public:
  TStreamerSTLstring() = default;
  ClassDef(TStreamerSTLstring, 2)
};

class TStreamerInfo : public TNamed {
public:
  TStreamerInfo();
  TStreamerInfo(const char* className, Int_t classVersion);
  ~TStreamerInfo() override;

  Int_t GetClassVersion() const { return fClassVersion; }
  UInt_t GetCheckSum() const { return fCheckSum; }
  void SetCheckSum(UInt_t c) { fCheckSum = c; }
  TObjArray* GetElements() const { return fElements; }
  Int_t GetNelements() const { return fElements->GetEntriesFast(); }
  TStreamerElement* GetElement(Int_t i) const {
    return static_cast<TStreamerElement*>(fElements->UncheckedAt(i));
  }
  // Index of the element called NAME, or -1.
  Int_t GetElementIndex(const char* name) const;
  void AddElement(TStreamerElement* e) {
    fElements->AddLast(e);
    fStepsDone = kFALSE;
  }
  // ROOT's class checksum over the element names, types and array sizes.
  UInt_t ComputeCheckSum() const;

  // Member-wise streaming of one element of the object at OBJ.
  void WriteElement(TBuffer& b, const char* obj, Int_t i) const;
  void ReadElement(TBuffer& b, char* obj, Int_t i) const;
  // Member-wise streaming of the whole object (no version, no byte count).
  void WriteMembers(TBuffer& b, const char* obj) const;
  void ReadMembers(TBuffer& b, char* obj) const;

  void ls(Option_t* option = "") const override;

  // One element as the writer executes it: the elements are compiled into
  // these on the first write (the class, type and offset looked up once).
  struct WriteStep {
    Int_t kind;                      // how the element is written
    Int_t offset;                    // of the member in the object
    Int_t n;                         // number of values (arrays)
    const TStreamerElement* element; // the element itself
    const TClass* cl;                // class of an object member or base
    TObject* empty;                  // object written for a null "->" pointer
  };

private:
  const std::vector<WriteStep>& WriteSteps() const {
    if (!fStepsDone || fNsteps != GetNelements()) BuildWriteSteps();
    return fSteps;
  }
  void BuildWriteSteps() const;
  void ClearWriteSteps() const;
  void RunStep(TBuffer& b, const char* obj, const WriteStep& s) const;

  UInt_t fCheckSum = 0;    // checksum of original class
  Int_t fClassVersion = 0; // class version identifier
  TObjArray* fElements;    // array of TStreamerElements
  mutable std::vector<WriteStep> fSteps;
  mutable Bool_t fStepsDone = kFALSE;
  mutable Int_t fNsteps = 0;

  ClassDef(TStreamerInfo, 9)
};
