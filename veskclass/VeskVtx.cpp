/*
 * Keeps the vertex four-positions of one event in an owned TObjArray, recycling positions and the
 * array between events instead of freeing them. SetNvtx sizes the array, StorePos copies a
 * position into a slot, and Pos reads it back. Positions taken out of the array go to fSparePos,
 * and an emptied array goes to fSpareArray. Only FreePositions, run by the destructor and by move
 * assignment, deletes those spares.
 */
#include "veskclass/VeskVtx.h"

#include <cstdio>
#include <string>

#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"
#include "deps/root/TError.h"
#include "veskclass/listfmt.h"

ClassImp(VeskVtx)

    VeskVtx::VeskVtx(Int_t np) {
  SetNvtx(np);
}

// The base is copied first; the members still hold their defaults, so the FreePositions run by the
// assignment has nothing to free.
VeskVtx::VeskVtx(VeskVtx&& other) noexcept : TObject(other) { *this = std::move(other); }

VeskVtx& VeskVtx::operator=(VeskVtx&& o) noexcept {
  if (this == &o) return *this;
  TObject::operator=(o);
  // Own positions and spares are freed before the source's array is taken; the source keeps its
  // spares and is left with no array and a count of 0.
  FreePositions();
  EventNo = o.EventNo;
  fNvtx = o.fNvtx;
  fPos = o.fPos;
  o.fPos = nullptr;
  o.fNvtx = 0;
  return *this;
}

VeskVtx::~VeskVtx() {
  // The positions are first moved into the spares, so FreePositions deletes everything from there.
  SetNvtx(0);
  FreePositions();
}

void VeskVtx::FreePositions() {
  if (fPos) {
    fPos->Delete();
    delete fPos;
    fPos = nullptr;
  }
  delete fSpareArray;
  fSpareArray = nullptr;
  for (TLorentzVector* p : fSparePos) delete p;
  fSparePos.clear();
}

void VeskVtx::KeepPosition(TObject* o) {
  // A null or non-heap object is neither kept nor deleted; only objects of exactly TLorentzVector
  // class are recycled, and any other object is deleted.
  if (!o || !o->IsOnHeap()) return;
  if (o->IsA() == TLorentzVector::Class())
    fSparePos.push_back(static_cast<TLorentzVector*>(o));
  else
    delete o;
}

void VeskVtx::ReleasePositions() {
  if (!fPos) return;
  for (TObject* o : *fPos) KeepPosition(o);
  // Emptied without deleting what was kept.
  Bool_t owner = fPos->IsOwner();
  fPos->SetOwner(kFALSE);
  fPos->Clear();
  fPos->SetOwner(owner);
  // At most one emptied array is kept; a second one is deleted.
  if (fSpareArray)
    delete fPos;
  else
    fSpareArray = fPos;
  fPos = nullptr;
}

void VeskVtx::SetNvtx(Int_t nvtx) {
  if (nvtx <= 0) {
    ReleasePositions();
    fNvtx = 0;
    return;
  }
  fNvtx = nvtx;
  if (!fPos && fSpareArray) {
    // The kept array (empty) is resized as an existing one.
    fPos = fSpareArray;
    fSpareArray = nullptr;
  }
  if (!fPos) {
    fPos = new TObjArray(nvtx);
    fPos->SetOwner();
  } else {
    // Entries at and beyond nvtx are taken out from the last one down before Expand shrinks the
    // array: with 5 entries and nvtx 3, indices 4 and then 3 go to the spares.
    for (Int_t i = fPos->GetEntriesFast(); i-- > nvtx;) KeepPosition(fPos->RemoveAt(i));
    fPos->Expand(nvtx);
  }
}

void VeskVtx::SetPos(Int_t vtxid, TLorentzVector pos) { StorePos(vtxid, pos); }

void VeskVtx::StorePos(Int_t vtxid, const TLorentzVector& pos) {
  if (vtxid < 0) {
    Error("TObjArray::AddAt", "index %d out of bounds (size: %d, this: 0x%zx)", vtxid,
          fPos ? fPos->GetSize() : 0, reinterpret_cast<size_t>(fPos));
    return;
  }
  // With fNvtx 0 and vtxid 2 the count becomes 3; with no array and vtxid inside the count,
  // SetNvtx(fNvtx) builds one of the current size.
  if (vtxid >= fNvtx || !fPos) SetNvtx(vtxid >= fNvtx ? vtxid + 1 : fNvtx);
  if (vtxid >= fPos->GetSize()) fPos->Expand(fNvtx);
  // The copy replaces the position stored there (in its place), else it
  // goes into a kept position or a new one.
  TObject* old = fPos->UncheckedAt(vtxid);
  if (old && old->IsOnHeap() && old->IsA() == TLorentzVector::Class()) {
    *static_cast<TLorentzVector*>(old) = pos;
    return;
  }
  delete fPos->RemoveAt(vtxid);
  TLorentzVector* p;
  if (fSparePos.empty()) {
    p = new TLorentzVector(pos);
  } else {
    p = fSparePos.back();
    fSparePos.pop_back();
    *p = pos;
  }
  fPos->AddAt(p, vtxid);
}

void VeskVtx::SetPos(Int_t nvtx, TLorentzVector* pos) {
  for (Int_t i = 0; i < nvtx; ++i) StorePos(i, pos[i]);
}

TLorentzVector* VeskVtx::Pos(Int_t vtxid) const {
  // A slot beyond the count or the array size, or an empty slot, gives null.
  if (vtxid >= fNvtx || !fPos || vtxid >= fPos->GetSize()) return nullptr;
  return static_cast<TLorentzVector*>(fPos->At(vtxid));
}

void VeskVtx::Dump() {
  // The text is built in one buffer kept for the run (listed every event).
  static std::string s;
  s.clear();
  s += "Event #";
  listfmt::append_d(s, EventNo);
  s += '\n';
  for (Int_t i = 0; i < fNvtx; ++i) {
    // An empty slot lists as a zero position.
    const TLorentzVector* p = Pos(i);
    TLorentzVector zero(0, 0, 0, 0);
    if (!p) p = &zero;
    s += "i=";
    listfmt::append_d(s, i);
    s += "\nVertex Pos(1)=(";
    listfmt::append_g4(s, *p);
    s += ")\n";
  }
  std::fwrite(s.data(), 1, s.size(), stdout);
}

void VeskVtx::Dictionary() {
  // Registers the member layout once; any later call returns at once.
  if (TClass::GetClass("VeskVtx")) return;
  VeskVtx proto;
  TDictionary<VeskVtx> d("VeskVtx", 1, "", &proto);
  d.Base<TObject>();
  d.Member("EventNo", &proto.EventNo, "");
  d.Member("fNvtx", &proto.fNvtx, "Number of particles");
  d.Member("fPos", &proto.fPos, "->       To store vertexes");
  d.Register();
}

// Member-wise streaming with byte count and class version 1.
void VeskVtx::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    Class()->ReadBuffer(b, this);
    // Marks the array read back as the owner of its positions, as SetNvtx does for the arrays it
    // makes.
    if (fPos) fPos->SetOwner();
  } else {
    Class()->WriteBuffer(b, this);
  }
}
