// Arrays of ints and doubles (ROOT's TArrayI, TArrayD).  An index outside
// the array is reported on standard error in ROOT's words.
#pragma once

#include "deps/root/Rtypes.h"

class TArray {
public:
  TArray() = default;
  explicit TArray(Int_t n) : fN(n < 0 ? 0 : n) {}
  TArray(const TArray&) = default;
  TArray& operator=(const TArray&) = default;
  virtual ~TArray() = default;

  Int_t GetSize() const { return fN; }
  virtual void Set(Int_t n) = 0;

protected:
  // True when AT is inside the array; else the bounds error on standard
  // error ("index i out of bounds (size: n, this: 0x...)").
  Bool_t BoundsOk(const char* where, Int_t at) const;

  Int_t fN = 0; // number of array elements
};

class TArrayI : public TArray {
public:
  TArrayI() = default;
  explicit TArrayI(Int_t n);
  TArrayI(Int_t n, const Int_t* array);
  TArrayI(const TArrayI& a);
  TArrayI& operator=(const TArrayI& a);
  ~TArrayI() override;

  static const char* Class_Name() { return "TArrayI"; }
  static TClass* Class();

  // Resizes to N elements, keeping the first ones; new elements are 0.
  // The storage is kept when the array shrinks, and reused when it grows
  // again within it (an array refilled per event allocates once).
  void Set(Int_t n) override;
  // Resizes to N and copies N values from ARRAY.
  void Set(Int_t n, const Int_t* array);
  // Element I; 0 (and the bounds error) outside the array.
  Int_t At(Int_t i) const;
  // Stores C at I; an index outside is reported and nothing is stored.
  void AddAt(Int_t c, Int_t i);
  void Reset(Int_t val = 0);
  const Int_t* GetArray() const { return fArray; }
  Int_t* GetArray() { return fArray; }
  Int_t& operator[](Int_t i);
  Int_t operator[](Int_t i) const;
  void Streamer(TBuffer& b);

private:
  Int_t fCapacity = 0;     //! elements allocated (at least fN)
  Int_t* fArray = nullptr; // [fN] array of fN integers
};

class TArrayD : public TArray {
public:
  TArrayD() = default;
  explicit TArrayD(Int_t n);
  TArrayD(const TArrayD& a);
  TArrayD& operator=(const TArrayD& a);
  ~TArrayD() override;

  static const char* Class_Name() { return "TArrayD"; }
  static TClass* Class();

  void Set(Int_t n) override;
  Double_t At(Int_t i) const;
  void AddAt(Double_t c, Int_t i);
  const Double_t* GetArray() const { return fArray; }
  void Streamer(TBuffer& b);

private:
  Double_t* fArray = nullptr; // [fN] array of fN doubles
};
