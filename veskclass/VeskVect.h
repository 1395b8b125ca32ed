// VeskVect: the persistent record of one generated event: header (event
// number, target, nuclear parameters, model choices and versions, run
// switches, interaction mode) and the particle list with the vertex and
// parent index of every particle.  The record owns its particle array and
// the copies of the particles stored in it; particles and the array it
// frees are kept for reuse, so that refilling the record for every event
// does not allocate once it has held its largest event.
#pragma once

#include <vector>

#include "deps/root/TArrayI.h"
#include "deps/root/TCollection.h"
#include "deps/root/TLorentzVector.h"
#include "deps/root/TObject.h"
#include "veskclass/VeskPart.h"

class VeskVect : public TObject {
public:
  explicit VeskVect(Int_t np = 0);
  // Copying would share the particle array; a record can be moved.
  VeskVect(const VeskVect&) = delete;
  VeskVect& operator=(const VeskVect&) = delete;
  VeskVect(VeskVect&& other) noexcept;
  VeskVect& operator=(VeskVect&& other) noexcept;
  ~VeskVect() override;

  // Clears the event header and both index arrays (count, fNprimary, the
  // particles and the model/version/switch members are kept).
  void ClearVars();
  // Sets the count; >= 1 sizes the particle and index arrays (particles
  // beyond it are freed), <= 0 frees them all and clears the header.
  void SetNpart(Int_t npart);
  Int_t Npart() const { return fNpart; }
  Int_t Nprimary() const { return fNprimary; }
  void SetNprimary(Int_t nprimary) { fNprimary = nprimary; }

  // Index arrays (0-based index; the values are 1-based entry and vertex
  // numbers).  An index outside the array is reported and ignored (0 read).
  void SetVertexID(Int_t idx, Int_t VtxID);
  void SetVertexID(Int_t np, Int_t* VtxID_array);
  Int_t VertexID(int idx) const;
  void SetParentIdx(Int_t idx, Int_t ParentIdx);
  void SetParentIdx(Int_t np, Int_t* ParentIdx_array);
  Int_t ParentIdx(int idx) const;

  // Stores a copy of PInfo at IDX (growing the count when needed; a
  // negative index is refused).
  void SetPartInfo(Int_t idx, VeskPart PInfo);
  void SetPartInfo(Int_t npart, VeskPart* PInfo_array);
  // The same without the copy into the argument.
  void StorePartInfo(Int_t idx, const VeskPart& PInfo);
  // The particle at IDX, or null (beyond the count or an empty slot).
  VeskPart* PartInfo(Int_t idx);

  // Lists the record on standard output.
  void Dump();

  Int_t EventNo;     // Event number
  Int_t TargetA;     // Mass number of the target nucleus
  Int_t TargetZ;     // Atomic number of the target nucleus
  Double_t VNuclIni; // Nuclear potential for the initial state (GeV)
  Double_t VNuclFin; // Nuclear potential for the final state (GeV)
  Double_t PFSurf;   // Fermi surface momentum (GeV/c)
  Double_t PFMax;    // Maximum value of the Fermi momentum (GeV/c)
  Int_t FluxID;      // Flux ID code
  Int_t QEModel = 0;
  Int_t SPIModel = 0;
  Int_t COHModel = 0;
  Int_t DISModel = 0;
  Int_t QEVForm = 0;
  Float_t QEMA = 0;
  Float_t SPIMA = 0;
  Int_t COREVer = 0;
  Int_t NUCEVer = 0;
  Int_t NUCCVer = 0;
  Int_t FrmFlg = 0;
  Int_t PauFlg = 0;
  Int_t NefO16 = 0;
  Int_t ModFlg = 0;
  Int_t SelMod = 0;
  Int_t FormLen = 0;
  Int_t NucScat = 0;
  Float_t NucFac = 0;
  Float_t DerezoFactorPIQE = 0;
  Float_t DerezoFactorPIInel = 0;
  Float_t DerezoFactorPIAbs = 0;
  Float_t DerezoFactorPICoh = 0;
  Int_t Mode;

private:
  // Frees the particle array and every particle in it, and those kept.
  void FreeParticles();
  // Empties the particle array into the kept particles and keeps it.
  void ReleaseParticles();
  // Keeps O (when it is a VeskPart on the heap) for reuse, or deletes it.
  void KeepParticle(TObject* o);

  Int_t fNpart = 0;               // Number of particles
  Int_t fNprimary = 0;            // Number of primary particles
  TObjArray* fPartInfo = nullptr; //->
  TArrayI fVertexID;              // Vertex Index ID
  TArrayI fParentIdx;             // Idx of parent particle
  Int_t fRandomSeed[16];          // Random seeds
  TLorentzVector fZeroVect;       //!

  // Kept for reuse (not streamed): the particle array and particles freed.
  TObjArray* fSpareArray = nullptr;
  std::vector<VeskPart*> fSpareParts;

  ClassDef(VeskVect, 2)
};
