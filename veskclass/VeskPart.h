// VeskPart: the persistent record of one particle of an event (code, mass,
// four-momentum, tracking flag, status, initial and final positions in the
// nucleus).
#pragma once

#include "deps/root/TLorentzVector.h"
#include "deps/root/TObject.h"

class VeskPart : public TObject {
public:
  // Code 0, mass 0, not alive, status -2, all four-vectors zero.
  VeskPart();
  VeskPart(const VeskPart&) = default;
  VeskPart& operator=(const VeskPart&) = default;
  ~VeskPart() override;

  Int_t fPID;             // Particle ID                (PDG)
  Double_t fMass;         // Mass of the particle       (MeV/c2)
  TLorentzVector fP;      // 4 momentum of the particle (MeV/c, MeV)
  Bool_t fIsAlive;        // Particle should be tracked or not
  Int_t fStatus;          // Status flag of this particle
  TLorentzVector fPosIni; // Initilal position in the nucleus
  TLorentzVector fPosFin; // Final(current) position in the nucleus

  ClassDef(VeskPart, 1)
};
