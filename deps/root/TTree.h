// Trees of entries (TTree) with object branches (TBranchElement) split as
// ROOT splits a TObject-derived class at split level 99: one sub-branch per
// persistent member, the TObject base as a node with fUniqueID and fBits.
// Each data branch collects its entries in baskets that are compressed and
// written to the file as they fill.  Trees read from a file are decoded
// through the file's own streamer information, so trees written by several
// ROOT versions can be read.
#pragma once

#include <memory>
#include <vector>

#include "deps/root/TCollection.h"
#include "deps/root/TDirectory.h"
#include "deps/root/TObject.h"

class TBranch;
class TBuffer;
class TFile;
class TKey;
class TStreamerInfo;
class TTree;
struct TEmulatedRecord;

class TLeaf : public TNamed {
public:
  TLeaf() = default;
  TLeaf(TBranch* parent, const char* name, const char* title);
  ~TLeaf() override;

  Int_t GetLen() const { return fLen; }
  Int_t GetLenType() const { return fLenType; }
  Int_t GetOffset() const { return fOffset; }
  Bool_t IsRange() const { return fIsRange; }
  Bool_t IsUnsigned() const { return fIsUnsigned; }
  TLeaf* GetLeafCount() const { return fLeafCount; }
  TBranch* GetBranch() const { return fBranch; }
  void SetBranch(TBranch* b) { fBranch = b; }
  void SetLeafCount(TLeaf* count) { fLeafCount = count; }
  void SetLen(Int_t n) { fLen = n; }
  void SetLenType(Int_t n) { fLenType = n; }
  void SetUnsigned(Bool_t u) { fIsUnsigned = u; }

protected:
  void StreamLeaf(TBuffer& b);
  void ReadLeafRecord(const TEmulatedRecord& rec);
  // Reads a leaf of any class through the file's streamer information.
  void StreamEmulated(TBuffer& b, const char* classname, TEmulatedRecord* rec = nullptr);

  Int_t fLen = 1;              // number of fixed length elements in the leaf's data
  Int_t fLenType = 0;          // number of bytes for this data type
  Int_t fOffset = 0;           // offset in ClonesArray object (if one)
  Bool_t fIsRange = kFALSE;    // (=kTRUE if leaf has a range)
  Bool_t fIsUnsigned = kFALSE; // (=kTRUE if unsigned)
  TLeaf* fLeafCount = nullptr; // pointer to leaf count if variable length
  TBranch* fBranch = nullptr;  // (in memory) the branch of this leaf

  ClassDef(TLeaf, 2)
};

class TLeafElement : public TLeaf {
public:
  TLeafElement() = default;
  TLeafElement(TBranch* parent, const char* name, const char* title, Int_t id, Int_t type);
  Int_t GetID() const { return fID; }
  Int_t GetType() const { return fType; }

private:
  Int_t fID = 0;   // element serial number in fInfo
  Int_t fType = 0; // leaf type

  ClassDef(TLeafElement, 1)
};

// Leaves of branches written by other ROOT programs (read only).
#define VROOT_LEAF_CLASS(cls, ver)                                                                 \
  class cls : public TLeaf {                                                                       \
  public:                                                                                          \
    cls() = default;                                                                               \
    ClassDef(cls, ver)                                                                             \
  };
VROOT_LEAF_CLASS(TLeafD, 1)
VROOT_LEAF_CLASS(TLeafL, 1)
VROOT_LEAF_CLASS(TLeafS, 1)
VROOT_LEAF_CLASS(TLeafB, 1)
VROOT_LEAF_CLASS(TLeafO, 1)
VROOT_LEAF_CLASS(TLeafC, 1)
VROOT_LEAF_CLASS(TLeafG, 1)
VROOT_LEAF_CLASS(TLeafObject, 4)
#undef VROOT_LEAF_CLASS

class TBranch : public TNamed {
public:
  TBranch();
  ~TBranch() override;

  TObjArray* GetListOfBranches() { return &fBranches; }
  const TObjArray* GetListOfBranches() const { return &fBranches; }
  TObjArray* GetListOfLeaves() { return &fLeaves; }
  const TObjArray* GetListOfLeaves() const { return &fLeaves; }
  TTree* GetTree() const { return fTree; }
  TBranch* GetMother() const { return fMother; }
  TBranch* GetParentBranch() const { return fParent; }
  Long64_t GetEntries() const { return fEntries; }
  Long64_t GetEntryNumber() const { return fEntryNumber; }
  Int_t GetWriteBasket() const { return fWriteBasket; }
  Int_t GetMaxBaskets() const { return fMaxBaskets; }
  Int_t GetBasketSize() const { return fBasketSize; }
  Int_t GetEntryOffsetLen() const { return fEntryOffsetLen; }
  Int_t GetCompressionSettings() const { return fCompress; }
  Int_t GetSplitLevel() const { return fSplitLevel; }
  Long64_t GetTotBytes() const;
  Long64_t GetZipBytes() const;
  const std::vector<Int_t>& GetBasketBytes() const { return fBasketBytes; }
  const std::vector<Long64_t>& GetBasketEntry() const { return fBasketEntry; }
  const std::vector<Long64_t>& GetBasketSeek() const { return fBasketSeek; }
  // This branch or a branch below it called NAME.
  TBranch* FindBranch(const char* name);

  // Adds one entry to this branch and the branches below it; returns the
  // bytes added.
  virtual Int_t Fill();
  // Writes every partly filled basket of this branch and those below.
  virtual void FlushBaskets();
  // Bytes of entry ENTRY of this (data) branch: *DATA, *LEN and *POS, the
  // record position of the first byte.  False (with a message) when the
  // entry cannot be found or read.
  Bool_t GetEntryBuffer(Long64_t entry, const char** data, Int_t* len, Int_t* pos);
  virtual Int_t GetEntry(Long64_t entry);

  void Print(Option_t* option = "") const override;
  void SetTree(TTree* tree, TBranch* mother, TBranch* parent);

protected:
  friend class TTree;
  void InitWrite(TTree* tree, TBranch* mother, TBranch* parent, const char* name, const char* title,
                 Int_t basketsize, Int_t entryOffsetLen, Int_t splitlevel);
  Bool_t HasData() const { return fHasData; }
  // Writes the bytes of one entry of this data branch.
  virtual void FillEntry(TBuffer& b);
  void WriteBasket();
  void StreamBranch(TBuffer& b);
  void ReadBranchRecord(TEmulatedRecord& rec);
  Bool_t LoadBasket(Int_t k);

  Int_t fCompress = 101;              // compression level and algorithm
  Int_t fBasketSize = 32000;          // initial size of basket buffer
  Int_t fEntryOffsetLen = 0;          // initial length of the entry offset table
  Int_t fWriteBasket = 0;             // last basket number written
  Long64_t fEntryNumber = 0;          // current entry number (last one filled in this branch)
  Int_t fOffset = 0;                  // offset of this branch
  Int_t fMaxBaskets = 10;             // maximum number of baskets so far
  Int_t fSplitLevel = 0;              // branch split level
  Long64_t fEntries = 0;              // number of entries
  Long64_t fFirstEntry = 0;           // number of the first entry in this branch
  Long64_t fTotBytes = 0;             // total bytes in all leaves before compression
  Long64_t fZipBytes = 0;             // total bytes in all leaves after compression
  TObjArray fBranches{0};             // branches of this branch
  TObjArray fLeaves{0};               // leaves of this branch
  std::vector<Int_t> fBasketBytes;    // length of baskets on file
  std::vector<Long64_t> fBasketEntry; // first entry of each basket (and the next one)
  std::vector<Long64_t> fBasketSeek;  // addresses of baskets on file
  TString fFileName;                  // file of the baskets ("" = the tree's file)

  TTree* fTree = nullptr;
  TBranch* fMother = nullptr;
  TBranch* fParent = nullptr;
  Bool_t fHasData = kFALSE;
  Bool_t fUsesMap = kFALSE; // entries carry class tags: map reset per entry

  // write state
  std::unique_ptr<TBuffer> fWriteBuf;
  std::unique_ptr<TKey> fWriteKey; // key of the baskets, reused
  std::vector<Int_t> fOffsets;
  Int_t fNevBuf = 0;
  Int_t fBasketKeylen = 0;
  Bool_t fWriteFailed = kFALSE;

  // read state (one basket kept)
  Int_t fReadBasket = -1;
  std::vector<char> fReadPayload;
  std::vector<Int_t> fReadOffsets;
  Int_t fReadKeylen = 0, fReadLast = 0, fReadNevBuf = 0, fReadNevBufSize = 0;

  ClassDef(TBranch, 13)
};

class TBranchElement : public TBranch {
public:
  TBranchElement() = default;

  const char* GetClassName() const { return fClassName.Data(); }
  const char* GetParentName() const { return fParentName.Data(); }
  const char* GetClonesName() const { return fClonesName.Data(); }
  UInt_t GetCheckSum() const { return fCheckSum; }
  Int_t GetClassVersion() const { return fClassVersion; }
  Int_t GetID() const { return fID; }
  Int_t GetType() const { return fType; }
  Int_t GetStreamerType() const { return fStreamerType; }
  Int_t GetMaximum() const { return fMaximum; }
  TBranchElement* GetBranchCount() const { return fBranchCount; }

  // Top-level branch: ADDOBJ is the address of the object pointer.
  void SetAddress(void* addobj);
  void* GetAddress() const { return fAddress; }
  Int_t GetEntry(Long64_t entry) override;
  void Print(Option_t* option = "") const override;

private:
  friend class TTree;
  void FillEntry(TBuffer& b) override;
  // Builds the sub-branches of class CL (part at BASEOFFSET of the top
  // object) below PARENT.
  void Unroll(TTree* tree, TBranchElement* parent, const TClass* cl, Int_t baseOffset,
              const char* parentClass, Int_t bufsize, bool topMembers);
  Bool_t ResolveRead();
  Int_t ReadInto(Long64_t entry, char* top);

  TString fClassName;                      // class name of referenced object
  TString fParentName;                     // name of parent class
  TString fClonesName;                     // name of class in TClonesArray (if any)
  UInt_t fCheckSum = 0;                    // checksum of class
  Short_t fClassVersion = 0;               // version number of class
  Int_t fID = 0;                           // element serial number in fInfo
  Int_t fType = 0;                         // branch type
  Int_t fStreamerType = -1;                // branch streamer type
  Int_t fMaximum = 0;                      // maximum entries for a TClonesArray or variable array
  TBranchElement* fBranchCount = nullptr;  // pointer to primary branchcount branch
  TBranchElement* fBranchCount2 = nullptr; // pointer to secondary branchcount branch

  // in memory
  const TStreamerInfo* fMemInfo = nullptr; // info of the class holding the element
  Int_t fMemID = -1;                       // index of the element in fMemInfo
  Int_t fBaseOffset = 0;                   // offset of that class's part in the top object
  TBranchElement* fTop = nullptr;          // the top-level branch
  char** fAddress = nullptr;               // (top level) where the object pointer is
  Int_t fReadState = 0;                    // 0 unresolved, 1 readable, -1 not readable

  ClassDef(TBranchElement, 10)
};

// Old-style object branch (read only).
class TBranchObject : public TBranch {
public:
  TBranchObject() = default;
  const char* GetClassName() const { return fClassName.Data(); }

private:
  TString fClassName; // class name of referenced object

  ClassDef(TBranchObject, 1)
};

class TTree : public TNamed {
public:
  TTree();
  // A tree in directory DIR (the current directory by default).
  TTree(const char* name, const char* title, Int_t splitlevel = 99,
        TDirectory* dir = TDirectory::CurrentDirectory());
  ~TTree() override;

  // A branch for objects of class CLASSNAME; ADDOBJ is the address of the
  // pointer to the object that Fill writes.  SPLITLEVEL > 0 splits the
  // class into one branch per member.
  TBranch* Branch(const char* name, const char* classname, void* addobj, Int_t bufsize = 32000,
                  Int_t splitlevel = 99);
  // A branch of basic values at ADDRESS described by LEAFLIST ("x/I",
  // "v[n]/F", "p[n][3]/F"; defined with the leaf classes in TLeafList.cpp).
  TBranch* Branch(const char* name, void* address, const char* leaflist, Int_t bufsize = 32000);
  template <class T>
  TBranch* Branch(const char* name, T** addobj, Int_t bufsize = 32000, Int_t splitlevel = 99) {
    return Branch(name, T::Class_Name(), addobj, bufsize, splitlevel);
  }
  // Adds one entry (every branch); returns the bytes added.
  Int_t Fill();
  Long64_t GetEntries() const { return fEntries; }
  Long64_t GetEntriesFast() const { return fEntries; }
  // Reads entry ENTRY into the objects whose addresses are set; returns the
  // bytes read (0 when nothing could be read).
  Int_t GetEntry(Long64_t entry);
  // ADDR is the address of the object pointer for branch BNAME (a null
  // pointer there makes GetEntry create the object).  Returns 0, or -1
  // when there is no such branch.
  Int_t SetBranchAddress(const char* bname, void* addr);
  // The branch called NAME (top level first, then below).
  TBranch* GetBranch(const char* name);
  TObjArray* GetListOfBranches() { return &fBranches; }
  TObjArray* GetListOfLeaves() { return &fLeaves; }
  TDirectory* GetDirectory() const { return fDirectory; }
  void SetDirectory(TDirectory* dir);
  TFile* GetCurrentFile() const;
  Long64_t GetTotBytes() const;
  Long64_t GetZipBytes() const;
  Int_t GetDefaultEntryOffsetLen() const { return fDefaultEntryOffsetLen; }
  Long64_t GetAutoSave() const { return fAutoSave; }
  Long64_t GetAutoFlush() const { return fAutoFlush; }

  // Writes every partly filled basket, then the tree itself, into its file
  // (replacing an earlier copy of the tree).
  Int_t Write(const char* name = nullptr, Int_t option = 0, Int_t bufsize = 0) override;
  void FlushBaskets();
  void Print(Option_t* option = "") const override;
  void RecursiveRemove(TObject* obj) override;

private:
  friend class TBranch;
  friend class TBranchElement;
  void AddLeaf(TLeaf* leaf) { fLeaves.Add(leaf); }

  Long64_t fEntries = 0;
  Long64_t fTotBytes = 0;
  Long64_t fZipBytes = 0;
  Long64_t fSavedBytes = 0;
  Long64_t fFlushedBytes = 0;
  Double_t fWeight = 1;
  Int_t fTimerInterval = 0;
  Int_t fScanField = 25;
  Int_t fUpdate = 0;
  Int_t fDefaultEntryOffsetLen = 1000;
  Long64_t fMaxEntries = 1000000000000LL;
  Long64_t fMaxEntryLoop = 1000000000000LL;
  Long64_t fMaxVirtualSize = 0;
  Long64_t fAutoSave = -300000000;
  Long64_t fAutoFlush = -30000000;
  Long64_t fEstimate = 1000000;
  TObjArray fBranches{0}; // list of branches
  TObjArray fLeaves{0};   // direct pointers to individual branch leaves

  TDirectory* fDirectory = nullptr;
  Int_t fSplitLevel = 99;
  std::vector<TObject*> fReadObjects; // objects made while reading the tree record

  ClassDef(TTree, 20)
};
