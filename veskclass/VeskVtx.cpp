#include "veskclass/VeskVtx.h"

#include <cstdio>
#include <string>

#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"
#include "deps/root/TError.h"

ClassImp(VeskVtx)

    VeskVtx::VeskVtx(Int_t np) {
  SetNvtx(np);
}

VeskVtx::VeskVtx(VeskVtx&& other) noexcept : TObject(other) { *this = std::move(other); }

VeskVtx& VeskVtx::operator=(VeskVtx&& o) noexcept {
  if (this == &o) return *this;
  TObject::operator=(o);
  FreePositions();
  EventNo = o.EventNo;
  fNvtx = o.fNvtx;
  fPos = o.fPos;
  o.fPos = nullptr;
  o.fNvtx = 0;
  return *this;
}

VeskVtx::~VeskVtx() { SetNvtx(0); }

void VeskVtx::FreePositions() {
  if (!fPos) return;
  fPos->Delete();
  delete fPos;
  fPos = nullptr;
}

void VeskVtx::SetNvtx(Int_t nvtx) {
  if (nvtx <= 0) {
    FreePositions();
    fNvtx = 0;
    return;
  }
  fNvtx = nvtx;
  if (!fPos) {
    fPos = new TObjArray(nvtx);
    fPos->SetOwner();
  } else {
    for (Int_t i = nvtx; i < fPos->GetEntriesFast(); ++i) delete fPos->RemoveAt(i);
    fPos->Expand(nvtx);
  }
}

void VeskVtx::SetPos(Int_t vtxid, TLorentzVector pos) {
  if (vtxid < 0) {
    Error("TObjArray::AddAt", "index %d out of bounds (size: %d, this: 0x%zx)", vtxid,
          fPos ? fPos->GetSize() : 0, reinterpret_cast<size_t>(fPos));
    return;
  }
  if (vtxid >= fNvtx || !fPos) SetNvtx(vtxid >= fNvtx ? vtxid + 1 : fNvtx);
  if (vtxid >= fPos->GetSize()) fPos->Expand(fNvtx);
  delete fPos->RemoveAt(vtxid);
  fPos->AddAt(new TLorentzVector(pos), vtxid);
}

void VeskVtx::SetPos(Int_t nvtx, TLorentzVector* pos) {
  for (Int_t i = 0; i < nvtx; ++i) SetPos(i, pos[i]);
}

TLorentzVector* VeskVtx::Pos(Int_t vtxid) const {
  if (vtxid >= fNvtx || !fPos || vtxid >= fPos->GetSize()) return nullptr;
  return static_cast<TLorentzVector*>(fPos->At(vtxid));
}

void VeskVtx::Dump() {
  std::string s = "Event #" + std::to_string(EventNo) + "\n";
  char buf[160];
  for (Int_t i = 0; i < fNvtx; ++i) {
    // An empty slot lists as a zero position.
    const TLorentzVector* p = Pos(i);
    TLorentzVector zero(0, 0, 0, 0);
    if (!p) p = &zero;
    std::snprintf(buf, sizeof buf, "i=%d\nVertex Pos(1)=(%g,%g,%g,%g)\n", i, p->X(), p->Y(), p->Z(),
                  p->T());
    s += buf;
  }
  std::fwrite(s.data(), 1, s.size(), stdout);
}

void VeskVtx::Dictionary() {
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
    if (fPos) fPos->SetOwner();
  } else {
    Class()->WriteBuffer(b, this);
  }
}
