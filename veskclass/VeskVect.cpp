/*
 * Holds one event: header values, a particle array of VeskPart objects, and vertex and parent
 * index arrays that SetNpart keeps at the particle count. Particles removed when the count shrinks
 * are kept in fSpareParts, and a released array is kept in fSpareArray. StorePartInfo and SetNpart
 * reuse them before allocating, and FreeParticles deletes all three. Dump lists the event as text,
 * while Dictionary and Streamer make it persistent.
 */
#include "veskclass/VeskVect.h"

#include <cstdio>
#include <string>
#include <utility>

#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"
#include "deps/root/TError.h"
#include "veskclass/listfmt.h"

ClassImp(VeskVect)

    VeskVect::VeskVect(Int_t np) {
  fZeroVect.SetXYZT(0, 0, 0, 0);
  // Header values are cleared before SetNpart, which for np <= 0 creates no array and clears them
  // again.
  ClearVars();
  SetNpart(np);
}

// The rest is taken by move assignment, which copies the base a second time.
VeskVect::VeskVect(VeskVect&& other) noexcept : TObject(other) { *this = std::move(other); }

VeskVect& VeskVect::operator=(VeskVect&& o) noexcept {
  // Without this guard, FreeParticles would delete the very array that is about to be taken over.
  if (this == &o) return *this;
  TObject::operator=(o);
  // This object's own particles, kept array and kept particles are deleted before the other's are
  // taken.
  FreeParticles();
  EventNo = o.EventNo, TargetA = o.TargetA, TargetZ = o.TargetZ;
  VNuclIni = o.VNuclIni, VNuclFin = o.VNuclFin, PFSurf = o.PFSurf, PFMax = o.PFMax;
  FluxID = o.FluxID, QEModel = o.QEModel, SPIModel = o.SPIModel, COHModel = o.COHModel;
  DISModel = o.DISModel, QEVForm = o.QEVForm, QEMA = o.QEMA, SPIMA = o.SPIMA;
  COREVer = o.COREVer, NUCEVer = o.NUCEVer, NUCCVer = o.NUCCVer;
  FrmFlg = o.FrmFlg, PauFlg = o.PauFlg, NefO16 = o.NefO16, ModFlg = o.ModFlg, SelMod = o.SelMod;
  FormLen = o.FormLen, NucScat = o.NucScat, NucFac = o.NucFac;
  DerezoFactorPIQE = o.DerezoFactorPIQE, DerezoFactorPIInel = o.DerezoFactorPIInel;
  DerezoFactorPIAbs = o.DerezoFactorPIAbs, DerezoFactorPICoh = o.DerezoFactorPICoh;
  Mode = o.Mode;
  fNpart = o.fNpart, fNprimary = o.fNprimary;
  fPartInfo = o.fPartInfo;
  // Only the pointer moves, so the particles are deleted once, by this object.
  o.fPartInfo = nullptr;
  fVertexID = o.fVertexID;
  fParentIdx = o.fParentIdx;
  for (int i = 0; i < 16; ++i) fRandomSeed[i] = o.fRandomSeed[i];
  // The source, now without an array, is left with zero particles, cleared header values and empty
  // index arrays; its kept particles stay with it.
  o.SetNpart(0);
  return *this;
}

VeskVect::~VeskVect() { FreeParticles(); }

void VeskVect::FreeParticles() {
  if (fPartInfo) {
    // Delete destroys the stored particles; the array itself is deleted next.
    fPartInfo->Delete();
    delete fPartInfo;
    fPartInfo = nullptr;
  }
  delete fSpareArray;
  fSpareArray = nullptr;
  for (VeskPart* p : fSpareParts) delete p;
  fSpareParts.clear();
}

void VeskVect::KeepParticle(TObject* o) {
  // Only heap objects are kept or deleted; anything else is merely no longer referenced.
  if (!o || !o->IsOnHeap()) return;
  // The class must match exactly, since a kept object is later overwritten by VeskPart assignment;
  // objects of any other class, derived ones included, are deleted.
  if (o->IsA() == VeskPart::Class())
    fSpareParts.push_back(static_cast<VeskPart*>(o));
  else
    delete o;
}

void VeskVect::ReleaseParticles() {
  if (!fPartInfo) return;
  for (TObject* o : *fPartInfo) KeepParticle(o);
  // Emptied without deleting what was kept.
  Bool_t owner = fPartInfo->IsOwner();
  // Ownership is switched off so that Clear does not delete particles just moved into fSpareParts;
  // the flag is then restored.
  fPartInfo->SetOwner(kFALSE);
  fPartInfo->Clear();
  fPartInfo->SetOwner(owner);
  // Only one empty array is kept; a second one is deleted.
  if (fSpareArray)
    delete fPartInfo;
  else
    fSpareArray = fPartInfo;
  fPartInfo = nullptr;
}

// Only these values are reset: the model, version, flag and factor fields, and fNprimary, keep
// their values.
void VeskVect::ClearVars() {
  EventNo = 0;
  TargetA = 0;
  TargetZ = 0;
  VNuclIni = VNuclFin = PFSurf = PFMax = 0;
  // -1 marks a flux not yet set.
  FluxID = -1;
  Mode = 0;
  fVertexID.Set(0);
  fParentIdx.Set(0);
  for (int i = 0; i < 16; ++i) fRandomSeed[i] = 0;
}

void VeskVect::SetNpart(Int_t npart) {
  fNpart = npart;
  // fNpart keeps the value given, so SetNpart(-3) leaves -3 while the array is released and the
  // header cleared.
  if (npart <= 0) {
    ReleaseParticles();
    ClearVars();
    return;
  }
  // A kept array is reused before a new one is allocated.
  if (!fPartInfo && fSpareArray) {
    // The kept array (empty) is resized as an existing one.
    fPartInfo = fSpareArray;
    fSpareArray = nullptr;
  }
  if (!fPartInfo) {
    fPartInfo = new TObjArray(npart);
    // As owner, the array deletes its particles when it is destroyed.
    fPartInfo->SetOwner();
  } else {
    // Entries at npart and above are removed from the top down and kept; with 5 entries and npart
    // 3, slots 4 and 3 go.
    for (Int_t i = fPartInfo->GetEntriesFast(); i-- > npart;) KeepParticle(fPartInfo->RemoveAt(i));
    // Expand grows or shrinks the capacity to exactly npart.
    fPartInfo->Expand(npart);
  }
  // The index arrays follow the particle count and keep their leading values.
  fVertexID.Set(npart);
  fParentIdx.Set(npart);
}

// idx must lie below the size given by the last SetNpart.
void VeskVect::SetVertexID(Int_t idx, Int_t VtxID) { fVertexID.AddAt(VtxID, idx); }

// Copies np values, which can leave the length different from fNpart.
void VeskVect::SetVertexID(Int_t np, Int_t* VtxID_array) { fVertexID.Set(np, VtxID_array); }

Int_t VeskVect::VertexID(int idx) const { return fVertexID.At(idx); }

void VeskVect::SetParentIdx(Int_t idx, Int_t ParentIdx) { fParentIdx.AddAt(ParentIdx, idx); }

void VeskVect::SetParentIdx(Int_t np, Int_t* ParentIdx_array) {
  fParentIdx.Set(np, ParentIdx_array);
}

Int_t VeskVect::ParentIdx(int idx) const { return fParentIdx.At(idx); }

void VeskVect::SetPartInfo(Int_t idx, VeskPart PInfo) { StorePartInfo(idx, PInfo); }

void VeskVect::StorePartInfo(Int_t idx, const VeskPart& PInfo) {
  // A negative index is reported in the array's own message form, and nothing is stored.
  if (idx < 0) {
    // Refused before the copy is made (it would have nowhere to go).
    Error("TObjArray::AddAt", "index %d out of bounds (size: %d, this: 0x%zx)", idx,
          fPartInfo ? fPartInfo->GetSize() : 0, reinterpret_cast<size_t>(fPartInfo));
    return;
  }
  // Grows the count to reach idx: fNpart 3 and idx 5 give SetNpart(6). With no array at all, it is
  // created at the current count.
  if (idx >= fNpart || !fPartInfo) SetNpart(idx >= fNpart ? idx + 1 : fNpart);
  // Ensures the slot exists when the array's capacity is below fNpart.
  if (idx >= fPartInfo->GetSize()) fPartInfo->Expand(fNpart);
  // The copy replaces the particle stored there (in its place), else it
  // goes into a kept particle or a new one.
  TObject* old = fPartInfo->UncheckedAt(idx);
  // Same test as KeepParticle: only a heap VeskPart of exactly that class is overwritten in place.
  if (old && old->IsOnHeap() && old->IsA() == VeskPart::Class()) {
    *static_cast<VeskPart*>(old) = PInfo;
    return;
  }
  // The slot is emptied before the new particle is placed.
  delete fPartInfo->RemoveAt(idx);
  VeskPart* p;
  if (fSpareParts.empty()) {
    p = new VeskPart(PInfo);
  } else {
    // Kept particles are reused last-in, first-out.
    p = fSpareParts.back();
    fSpareParts.pop_back();
    *p = PInfo;
  }
  fPartInfo->AddAt(p, idx);
}

void VeskVect::SetPartInfo(Int_t npart, VeskPart* PInfo_array) {
  // PInfo_array must hold npart entries; slots at npart and above are left unchanged.
  for (Int_t i = 0; i < npart; ++i) StorePartInfo(i, PInfo_array[i]);
}

VeskPart* VeskVect::PartInfo(Int_t idx) {
  // Null when idx is at or beyond the particle count or no array exists.
  if (idx >= fNpart || !fPartInfo) return nullptr;
  if (idx >= fPartInfo->GetSize()) return nullptr;
  // An empty slot also yields null.
  return static_cast<VeskPart*>(fPartInfo->At(idx));
}

namespace {

// Values in the standard stream's default form (six significant digits).
void put(std::string& s, const char* label, double v) {
  s += label;
  listfmt::append_g(s, v);
  s += '\n';
}

void put(std::string& s, const char* label, int v) {
  s += label;
  listfmt::append_d(s, v);
  s += '\n';
}

void putVec(std::string& s, const char* label, const TLorentzVector& v) {
  s += label;
  listfmt::append_g4(s, v);
  // The label carries the opening parenthesis, and this closes it.
  s += ")\n";
}

} // namespace

void VeskVect::Dump() {
  // The text is built in one buffer kept for the run (listed every event).
  static std::string s;
  s.clear();
  // Reserves 1024 characters for the header plus 400 per particle, with a negative count taken as
  // 0; for example, 10 particles reserve 5024.
  s.reserve(1024 + 400 * static_cast<size_t>(fNpart > 0 ? fNpart : 0));
  put(s, "Event #        :", EventNo);
  put(s, "Target A       :", TargetA);
  put(s, "Target Z       :", TargetZ);
  put(s, "VNuclIni       :", VNuclIni);
  put(s, "VNuclFin       :", VNuclFin);
  put(s, "PF Surface     :", PFSurf);
  put(s, "PF Maximum     :", PFMax);
  put(s, "Flux ID        :", FluxID);
  put(s, "QE Model       :", QEModel);
  put(s, "SPI Model      :", SPIModel);
  put(s, "COH Model      :", COHModel);
  put(s, "DIS Model      :", DISModel);
  put(s, "QE Vector F/F  :", QEVForm);
  put(s, "QE MA          :", static_cast<double>(QEMA));
  put(s, "SPI MA         :", static_cast<double>(SPIMA));
  put(s, "veskcore ver.  :", COREVer);
  put(s, "derezo ver.    :", NUCEVer);
  put(s, "zuzovodiz ver. :", NUCCVer);
  put(s, "Fermi motion   :", FrmFlg);
  put(s, "Pauli blocking :", PauFlg);
  put(s, "Derezo in O16  :", NefO16);
  put(s, "Flag on mode   :", ModFlg);
  put(s, "Formation zone :", FormLen);
  put(s, "nucleon FSI    :", NucScat);
  put(s, "FSI Xsec factor:", static_cast<double>(NucFac));
  put(s, "Intr. mode     :", Mode);
  put(s, "# of particles =", Npart());
  put(s, "# of primary particles =", Nprimary());
  // An empty slot lists as a default particle.
  static const VeskPart empty;
  for (Int_t i = 0; i < Npart(); ++i) {
    const VeskPart* p = PartInfo(i);
    if (!p) p = &empty;
    put(s, "i=", i);
    put(s, "Vertex         =", VertexID(i));
    put(s, "Parent Index   =", ParentIdx(i));
    put(s, "Particle Code  = ", p->fPID);
    put(s, "Particle Mass  = ", p->fMass);
    putVec(s, "Particle Mom.  =(", p->fP);
    // The flag is listed as 1 or 0 through the integer form.
    put(s, "Particle Flag  = ", p->fIsAlive ? 1 : 0);
    put(s, "Particle Stat. = ", p->fStatus);
    putVec(s, "Particle Pos(1)=(", p->fPosIni);
    putVec(s, "Particle Pos(2)=(", p->fPosFin);
  }
  // The whole listing is written to standard output in one call.
  std::fwrite(s.data(), 1, s.size(), stdout);
}

void VeskVect::Dictionary() {
  if (TClass::GetClass("VeskVect")) return;
  // The particle class is made known first, because this description's array holds VeskPart
  // objects.
  VeskPart::Class();
  VeskVect proto;
  // Version 2, the version that Streamer reads and writes.
  TDictionary<VeskVect> d("VeskVect", 2, "", &proto);
  d.Base<TObject>();
  d.Member("EventNo", &proto.EventNo, "Event number");
  d.Member("TargetA", &proto.TargetA, "Mass number of the target nucleus");
  d.Member("TargetZ", &proto.TargetZ, "Atomic number of the target nucleus");
  d.Member("VNuclIni", &proto.VNuclIni, "Nuclear potential for the initial state (GeV)");
  d.Member("VNuclFin", &proto.VNuclFin, "Nuclear potential for the final state (GeV)");
  d.Member("PFSurf", &proto.PFSurf, "Fermi surface momentum (GeV/c)");
  d.Member("PFMax", &proto.PFMax, "Maximum value of the Fermi momentum (GeV/c)");
  d.Member("FluxID", &proto.FluxID, "Flux ID code");
  d.Member("QEModel", &proto.QEModel, "");
  d.Member("SPIModel", &proto.SPIModel, "");
  d.Member("COHModel", &proto.COHModel, "");
  d.Member("DISModel", &proto.DISModel, "");
  d.Member("QEVForm", &proto.QEVForm, "");
  d.Member("QEMA", &proto.QEMA, "");
  d.Member("SPIMA", &proto.SPIMA, "");
  d.Member("COREVer", &proto.COREVer, "");
  d.Member("NUCEVer", &proto.NUCEVer, "");
  d.Member("NUCCVer", &proto.NUCCVer, "");
  d.Member("FrmFlg", &proto.FrmFlg, "");
  d.Member("PauFlg", &proto.PauFlg, "");
  d.Member("NefO16", &proto.NefO16, "");
  d.Member("ModFlg", &proto.ModFlg, "");
  d.Member("SelMod", &proto.SelMod, "");
  d.Member("FormLen", &proto.FormLen, "");
  d.Member("NucScat", &proto.NucScat, "");
  d.Member("NucFac", &proto.NucFac, "");
  d.Member("DerezoFactorPIQE", &proto.DerezoFactorPIQE, "");
  d.Member("DerezoFactorPIInel", &proto.DerezoFactorPIInel, "");
  d.Member("DerezoFactorPIAbs", &proto.DerezoFactorPIAbs, "");
  d.Member("DerezoFactorPICoh", &proto.DerezoFactorPICoh, "");
  d.Member("Mode", &proto.Mode, "");
  d.Member("fNpart", &proto.fNpart, "Number of particles ");
  d.Member("fNprimary", &proto.fNprimary, "Number of primary particles");
  d.Member("fPartInfo", &proto.fPartInfo, "->");
  d.Member("fVertexID", &proto.fVertexID, "Vertex Index ID ");
  d.Member("fParentIdx", &proto.fParentIdx, "Idx of parent particle");
  d.Member("fRandomSeed", &proto.fRandomSeed, "Random seeds");
  d.Register();
}

// Member-wise streaming with byte count and class version 2 (fZeroVect is
// transient).  The particle array is streamed in place; an event without
// particles writes an empty array.
void VeskVect::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    Class()->ReadBuffer(b, this);
    // Read particles are owned by the array, as they are in arrays made by SetNpart, so they are
    // deleted with it.
    if (fPartInfo) fPartInfo->SetOwner();
  } else {
    Class()->WriteBuffer(b, this);
  }
}
