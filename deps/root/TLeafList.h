// Leaf-list branches: a plain TBranch whose leaves (TLeafI, TLeafF) hold
// basic values read from fixed addresses at every fill.  A leaf is a
// scalar, a fixed array ("p[3]", "m[4][3]") or a variable-length array
// whose first dimension is the current value of an integer leaf of the
// same tree ("v[n]", "p[n][3]"); only that many rows are stored per entry.
#pragma once

#include "deps/root/TTree.h"

// Integer leaf (4 bytes).  fMinimum/fMaximum: the range of a counter leaf.
class TLeafI : public TLeaf {
public:
  TLeafI() = default;
  TLeafI(TBranch* parent, const char* name, const char* title);
  Int_t GetMinimum() const { return fMinimum; }
  Int_t GetMaximum() const { return fMaximum; }
  void SetMinimum(Int_t v) { fMinimum = v; }
  void SetMaximum(Int_t v) { fMaximum = v; }
  void SetRange(Bool_t r = kTRUE) { fIsRange = r; }
  void SetAddress(const Int_t* a) { fValue = a; }
  // The current value as a row count, limited to [0, fMaximum] when the
  // leaf has a range.
  Int_t CountValue() const;
  // Writes the current values of this leaf (one entry).
  void FillBasket(TBuffer& b) const;

private:
  Int_t fMinimum = 0;            // Minimum value if leaf range is specified
  Int_t fMaximum = 0;            // Maximum value if leaf range is specified
  const Int_t* fValue = nullptr; //! address of the values

  ClassDef(TLeafI, 1)
};

// Single-precision real leaf (4 bytes).
class TLeafF : public TLeaf {
public:
  TLeafF() = default;
  TLeafF(TBranch* parent, const char* name, const char* title);
  void SetAddress(const Float_t* a) { fValue = a; }
  void FillBasket(TBuffer& b) const;

private:
  Float_t fMinimum = 0;            // Minimum value if leaf range is specified
  Float_t fMaximum = 0;            // Maximum value if leaf range is specified
  const Float_t* fValue = nullptr; //! address of the values

  ClassDef(TLeafF, 1)
};

// The branch behind TTree::Branch(name, address, leaflist): written to the
// file as a plain TBranch.
class TBranchLeafList : public TBranch {
public:
  // Builds the leaf of LEAFLIST at ADDRESS; IsZombie() when the list is
  // not understood (with a message).
  TBranchLeafList(TTree* tree, const char* name, void* address, const char* leaflist,
                  Int_t bufsize);

private:
  void FillEntry(TBuffer& b) override;
};
