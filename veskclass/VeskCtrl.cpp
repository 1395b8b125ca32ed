/*
 * Holds run-control switches, an interaction mode, a 48-entry weight table and a parton-density
 * code. The constructor sets every value to false or zero, and a one-time member description
 * drives the member-wise reading and writing of the record.
 */
#include "veskclass/VeskCtrl.h"

#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"

ClassImp(VeskCtrl)

    VeskCtrl::VeskCtrl()
    : IsFerm(kFALSE), IsPauli(kFALSE), ModeSelect(0), CrsWgt{}, IsDerEzo(kFALSE), IsFZone(kFALSE),
      PDFID(0), IsBdkYn(kFALSE) {}

VeskCtrl::~VeskCtrl() = default;

void VeskCtrl::Dictionary() {
  // A class already known under this name is not described again, so repeated calls do nothing.
  if (TClass::GetClass("VeskCtrl")) return;
  VeskCtrl proto;
  TDictionary<VeskCtrl> d("VeskCtrl", 1, "", &proto);
  d.Base<TObject>();
  d.Member("IsFerm", &proto.IsFerm, "Consider Fermi momentum or not");
  d.Member("IsPauli", &proto.IsPauli, "Consider Pauli blocking effect or not");
  d.Member("ModeSelect", &proto.ModeSelect, "Primary neutrino interaction mode selection");
  d.Member("CrsWgt", &proto.CrsWgt, "Cross-section weight table");
  d.Member("IsDerEzo", &proto.IsDerEzo, "Consider pi/K/p/n/eta rescattering or not");
  d.Member("IsFZone", &proto.IsFZone, "Formation zone flag");
  d.Member("PDFID", &proto.PDFID, "Type of the parton distribution function.");
  d.Member("IsBdkYn", &proto.IsBdkYn, "Use Bodek-Yang correction or not");
  d.Register();
}

// Member-wise streaming with byte count and class version 1.
void VeskCtrl::Streamer(TBuffer& b) {
  // The buffer's direction decides the action: a reading buffer fills this object, any other
  // buffer receives its members.
  if (b.IsReading())
    Class()->ReadBuffer(b, this);
  else
    Class()->WriteBuffer(b, this);
}
