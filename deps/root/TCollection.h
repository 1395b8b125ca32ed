// Collections of objects: TObjArray (indexed slots) and TList (ordered list
// with an option text per element).
#pragma once

#include <string>
#include <vector>

#include "deps/root/TObject.h"

class TCollection : public TObject {
public:
  static constexpr UInt_t kIsOwner = BIT(14);

  TCollection() = default;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  const char* GetName() const override { return fName.Data(); }
  void SetName(const char* name) { fName = name; }
  // An owner deletes its elements when it is cleared or destroyed.
  virtual void SetOwner(Bool_t enable = kTRUE) { SetBit(kIsOwner, enable); }
  Bool_t IsOwner() const { return TestBit(kIsOwner); }
  Bool_t IsFolder() const override { return kTRUE; }
  virtual Int_t GetEntries() const = 0;
  virtual TObject* FindObject(const char* name) const = 0;

protected:
  TString fName;   // name of the collection
  Int_t fSize = 0; // number of elements in collection
};

class TSeqCollection : public TCollection {};

class TObjArray : public TSeqCollection {
public:
  explicit TObjArray(Int_t s = 16, Int_t lowerBound = 0);
  ~TObjArray() override;

  // Number of slots.
  Int_t GetSize() const { return fSize; }
  // Index of the last occupied slot + 1 (slots up to it may be empty).
  Int_t GetEntriesFast() const { return fLast + 1; }
  // Number of occupied slots.
  Int_t GetEntries() const override;
  Int_t GetLast() const { return fLowerBound + fLast; }
  Int_t LowerBound() const { return fLowerBound; }
  Bool_t IsEmpty() const { return fLast < 0; }

  // Element at IDX, null for an empty slot; an index outside the slots is
  // reported as ROOT does and gives null.
  TObject* At(Int_t idx) const;
  TObject* UncheckedAt(Int_t i) const { return fCont[i]; }
  TObject* operator[](Int_t i) const { return At(i); }
  // Stores OBJ at IDX (index outside the slots: reported, nothing stored).
  virtual void AddAt(TObject* obj, Int_t idx);
  // Stores OBJ at IDX, growing the array when needed.
  virtual void AddAtAndExpand(TObject* obj, Int_t idx);
  // Stores OBJ after the last occupied slot.
  virtual void Add(TObject* obj) { AddLast(obj); }
  virtual void AddLast(TObject* obj);
  // Empties slot IDX and returns what it held (not deleted).
  virtual TObject* RemoveAt(Int_t idx);
  virtual TObject* Remove(TObject* obj);
  // Changes the number of slots; refused when it would cut off occupied
  // slots.  The storage of slots cut off is kept for a later growth.
  virtual void Expand(Int_t newSize);
  // Empties every slot (deletes the elements when the array owns them).
  virtual void Clear(Option_t* option = "");
  // Deletes every element and empties the slots.
  virtual void Delete(Option_t* option = "");
  TObject* FindObject(const char* name) const override;
  Int_t IndexOf(const TObject* obj) const;
  void RecursiveRemove(TObject* obj) override;
  void Print(Option_t* option = "") const override;

  TObject** begin() const { return fCont; }
  TObject** end() const { return fCont + fLast + 1; }

private:
  Bool_t BoundsOk(const char* where, Int_t at) const;
  void UpdateLast();

  Int_t fCapacity = 0;       //! slots allocated (at least fSize)
  TObject** fCont = nullptr; // slots
  Int_t fLowerBound = 0;     // lower bound of the array
  Int_t fLast = -1;          // last element in array containing an object

  ClassDef(TObjArray, 3)
};

class TList : public TSeqCollection {
public:
  TList() = default;
  ~TList() override;

  Int_t GetSize() const { return static_cast<Int_t>(fLinks.size()); }
  Int_t GetEntries() const override { return GetSize(); }
  virtual void Add(TObject* obj, const char* option = "") { AddLast(obj, option); }
  virtual void AddLast(TObject* obj, const char* option = "");
  virtual void AddFirst(TObject* obj);
  // Takes OBJ out of the list (not deleted); returns it, or null.
  virtual TObject* Remove(TObject* obj);
  TObject* At(Int_t idx) const;
  TObject* First() const { return fLinks.empty() ? nullptr : fLinks.front().obj; }
  TObject* Last() const { return fLinks.empty() ? nullptr : fLinks.back().obj; }
  const char* GetOptionAt(Int_t idx) const {
    return fLinks[static_cast<size_t>(idx)].option.c_str();
  }
  TObject* FindObject(const char* name) const override;
  TObject* FindObject(const TObject* obj) const;
  virtual void Clear(Option_t* option = "");
  virtual void Delete(Option_t* option = "");
  void RecursiveRemove(TObject* obj) override;
  void Print(Option_t* option = "") const override;

  struct Link {
    TObject* obj;
    std::string option;
  };
  // Range-for over the elements.
  class iterator {
  public:
    explicit iterator(std::vector<Link>::const_iterator it) : fIt(it) {}
    TObject* operator*() const { return fIt->obj; }
    iterator& operator++() {
      ++fIt;
      return *this;
    }
    bool operator!=(const iterator& o) const { return fIt != o.fIt; }

  private:
    std::vector<Link>::const_iterator fIt;
  };
  iterator begin() const { return iterator(fLinks.begin()); }
  iterator end() const { return iterator(fLinks.end()); }

private:
  std::vector<Link> fLinks;

  ClassDef(TList, 5)
};
