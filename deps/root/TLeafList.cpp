/*
 * Builds and writes leaf-list branches. TTree::Branch parses a leaf list such as "v[n]/F" and
 * makes a TBranchLeafList holding one TLeafI or TLeafF bound to the caller's address; that leaf is
 * added to both the branch and the tree's leaf list. At each fill, FillEntry asks every leaf to
 * append its current values to the basket buffer, and a variable array writes fLen times its
 * counter leaf's CountValue(). Dictionary() registers each leaf class once with its range members.
 * Streamer writes a leaf together with its range, but reads it back by emulation.
 */
#include "deps/root/TLeafList.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"
#include "deps/root/TError.h"
#include "deps/root/TFile.h"

// ------------------------------------------------------------------ TLeafI

ClassImp(TLeafI)

    void TLeafI::Dictionary() {
  // Registration happens once; a later call finds the class already known and returns.
  if (TClass::GetClass("TLeafI")) return;
  TLeafI proto;
  TDictionary<TLeafI> d("TLeafI", 1, "Leaf with an Integer data type", &proto);
  d.Base<TLeaf>();
  d.Member("fMinimum", &proto.fMinimum, "Minimum value if leaf range is specified");
  d.Member("fMaximum", &proto.fMaximum, "Maximum value if leaf range is specified");
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TLeafI*>(obj)->Streamer(b); });
  d.Register();
}

TLeafI::TLeafI(TBranch* parent, const char* name, const char* title) : TLeaf(parent, name, title) {
  fLenType = 4;
}

Int_t TLeafI::CountValue() const {
  // A null address counts as zero rows and a negative value is raised to 0; with a range, a value
  // of 12 and an fMaximum of 10 give 10.
  Int_t n = fValue ? *fValue : 0;
  if (n < 0) n = 0;
  if (fIsRange && n > fMaximum) n = fMaximum;
  return n;
}

void TLeafI::FillBasket(TBuffer& b) const {
  Int_t n = fLen;
  // For "v[n][3]" fLen is 3, so with n holding 4 twelve values are written; counters are only ever
  // TLeafI leaves, which the cast relies on.
  if (fLeafCount) n *= static_cast<const TLeafI*>(fLeafCount)->CountValue();
  // Without an address, zeros still fill the slot so every entry keeps its expected size.
  if (!fValue) {
    for (Int_t i = 0; i < n; ++i) b.WriteInt(0);
    return;
  }
  if (fIsRange && !fLeafCount && fLen == 1) {
    // A counter is stored as the row count its arrays were written with.
    b.WriteInt(CountValue());
    return;
  }
  b.WriteFastArray(fValue, n);
}

void TLeafI::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    StreamEmulated(b, "TLeafI"); // the range is not needed for reading
    return;
  }
  // WriteVersion reserves a byte count that SetByteCount fills once the base leaf and the range
  // are written.
  Int_t c = b.WriteVersion(TLeafI::Class(), kTRUE);
  StreamLeaf(b);
  b.WriteInt(fMinimum);
  b.WriteInt(fMaximum);
  b.SetByteCount(c);
}

// ------------------------------------------------------------------ TLeafF

ClassImp(TLeafF)

    void TLeafF::Dictionary() {
  if (TClass::GetClass("TLeafF")) return;
  TLeafF proto;
  TDictionary<TLeafF> d("TLeafF", 1, "Leaf with float data type", &proto);
  d.Base<TLeaf>();
  d.Member("fMinimum", &proto.fMinimum, "Minimum value if leaf range is specified");
  d.Member("fMaximum", &proto.fMaximum, "Maximum value if leaf range is specified");
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TLeafF*>(obj)->Streamer(b); });
  d.Register();
}

TLeafF::TLeafF(TBranch* parent, const char* name, const char* title) : TLeaf(parent, name, title) {
  fLenType = 4;
}

void TLeafF::FillBasket(TBuffer& b) const {
  Int_t n = fLen;
  if (fLeafCount) n *= static_cast<const TLeafI*>(fLeafCount)->CountValue();
  if (!fValue) {
    for (Int_t i = 0; i < n; ++i) b.WriteFloat(0.0f);
    return;
  }
  b.WriteFastArray(fValue, n);
}

void TLeafF::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    StreamEmulated(b, "TLeafF");
    return;
  }
  Int_t c = b.WriteVersion(TLeafF::Class(), kTRUE);
  StreamLeaf(b);
  b.WriteFloat(fMinimum);
  b.WriteFloat(fMaximum);
  b.SetByteCount(c);
}

// --------------------------------------------------------- TBranchLeafList

namespace {

// The integer leaf called NAME among the leaves of TREE, or null.
TLeafI* findCounter(TTree* tree, const std::string& name) {
  // Only leaves already in the tree qualify, so a counter's branch must exist before the branch it
  // counts.
  for (TObject* o : *tree->GetListOfLeaves())
    if (name == o->GetName() && o->IsA() == TLeafI::Class()) return static_cast<TLeafI*>(o);
  return nullptr;
}

bool allDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

} // namespace

TBranchLeafList::TBranchLeafList(TTree* tree, const char* name, void* address, const char* leaflist,
                                 Int_t bufsize) {
  std::string list = leaflist ? leaflist : "";
  // The type is the single character after the last '/': "x/F" gives 'F', while "x/FF" or a list
  // with no slash gives '\0', which fails the check below.
  size_t slash = list.rfind('/');
  std::string spec = list.substr(0, slash);
  char type = slash == std::string::npos || slash + 2 != list.size() ? '\0' : list[slash + 1];
  // Name, then dimensions: a leading counter name, then fixed sizes.
  size_t br = spec.find('[');
  std::string leafName = spec.substr(0, br);
  TLeafI* counter = nullptr;
  Int_t len = 1;
  // Only I, i and F are accepted, and a ':' (several leaves in one list) rejects the whole list.
  bool ok = !leafName.empty() && (type == 'I' || type == 'i' || type == 'F') &&
            spec.find(':') == std::string::npos;
  // For "p[n][3]" the first bracket names counter n and the second multiplies len by 3; a counter
  // name is accepted only in the first bracket.
  for (size_t p = br; ok && p != std::string::npos && p < spec.size();) {
    size_t q = spec.find(']', p);
    // Text between ']' and the next '[', or a bracket left unclosed, ends the parse as a failure.
    if (spec[p] != '[' || q == std::string::npos) {
      ok = false;
      break;
    }
    std::string dim = spec.substr(p + 1, q - p - 1);
    // A fixed size must lie between 1 and 99999999; sizes multiply, so "m[4][3]" gives len 12.
    if (allDigits(dim) && std::stol(dim) > 0 && std::stol(dim) < 100000000) {
      len *= static_cast<Int_t>(std::stol(dim));
    } else if (p == br && (counter = findCounter(tree, dim)) != nullptr) {
      // first dimension counted by an integer leaf
    } else {
      ok = false;
    }
    p = q + 1;
  }
  // A counted leaf gets the tree's default entry-offset length because its entries differ in size.
  InitWrite(tree, nullptr, nullptr, name, list.c_str(), bufsize,
            counter ? tree->GetDefaultEntryOffsetLen() : 0, 0);
  // On failure the branch becomes a zombie; TTree::Branch then deletes it and returns null.
  if (!ok || !address) {
    Error("TTree::Branch", "branch %s: leaf list \"%s\" not understood (or no address)", name,
          list.c_str());
    MakeZombie();
    return;
  }
  SetBit(0x00400000); // kDoNotUseBufferMap: entries carry no class tags
  fHasData = kTRUE;
  // The title keeps the dimensions, e.g. "v[n]", without the type suffix.
  std::string title = spec;
  TLeaf* leaf;
  if (type == 'F') {
    auto* l = new TLeafF(this, leafName.c_str(), title.c_str());
    l->SetAddress(static_cast<const Float_t*>(address));
    leaf = l;
  } else {
    auto* l = new TLeafI(this, leafName.c_str(), title.c_str());
    l->SetAddress(static_cast<const Int_t*>(address));
    // 'i' marks the integer leaf unsigned; it is still stored as a 4-byte TLeafI.
    l->SetUnsigned(type == 'i');
    leaf = l;
  }
  leaf->SetLen(len);
  // A null counter leaves the leaf fixed-length.
  leaf->SetLeafCount(counter);
  fLeaves.Add(leaf);
  // Adding the leaf to the tree lets later leaf lists name it as a counter.
  tree->GetListOfLeaves()->Add(leaf);
}

void TBranchLeafList::FillEntry(TBuffer& b) {
  // Leaves are filled in insertion order; anything not a TLeafI is taken as a TLeafF, the only
  // other kind the constructor creates.
  for (TObject* o : fLeaves) {
    if (o->IsA() == TLeafI::Class())
      static_cast<TLeafI*>(o)->FillBasket(b);
    else
      static_cast<TLeafF*>(o)->FillBasket(b);
  }
}

TBranch* TTree::Branch(const char* name, void* address, const char* leaflist, Int_t bufsize) {
  // Branch names must be unique within the tree.
  if (GetBranch(name)) {
    Error("TTree::Branch", "branch %s already exists in tree %s", name, GetName());
    return nullptr;
  }
  auto* br = new TBranchLeafList(this, name, address, leaflist, bufsize);
  if (br->IsZombie()) {
    delete br;
    return nullptr;
  }
  fBranches.Add(br);
  return br;
}
