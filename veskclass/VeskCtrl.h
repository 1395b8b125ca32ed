// VeskCtrl: a persistent record of the run-control choices of a generation
// run (switches, mode selection, 48 cross-section weights, parton
// densities).  Offered to users of the libraries; no program fills it.
#pragma once

#include "deps/root/TObject.h"

class VeskCtrl : public TObject {
public:
  // Every member starts false or 0.
  VeskCtrl();
  VeskCtrl(const VeskCtrl&) = default;
  VeskCtrl& operator=(const VeskCtrl&) = default;
  ~VeskCtrl() override;

  Bool_t IsFerm;      // Consider Fermi momentum or not
  Bool_t IsPauli;     // Consider Pauli blocking effect or not
  Int_t ModeSelect;   // Primary neutrino interaction mode selection
  Float_t CrsWgt[48]; // Cross-section weight table
  Bool_t IsDerEzo;    // Consider pi/K/p/n/eta rescattering or not
  Bool_t IsFZone;     // Formation zone flag
  Int_t PDFID;        // Type of the parton distribution function.
  Bool_t IsBdkYn;     // Use Bodek-Yang correction or not

  ClassDef(VeskCtrl, 1)
};
