/*
 * Builds the per-particle record with zeroed four-vectors and status -2. It describes the seven
 * members once, in the order they are streamed, and reads or writes them member by member
 * according to the buffer's direction.
 */
#include "veskclass/VeskPart.h"

#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"

ClassImp(VeskPart)

    VeskPart::VeskPart()
    : fPID(0), fMass(0), fIsAlive(kFALSE), fStatus(-2) {
  // Zero momentum with mass 0 makes fP a zero four-vector.
  fP.SetXYZM(0, 0, 0, 0);
  fPosIni.SetXYZT(0, 0, 0, 0);
  fPosFin.SetXYZT(0, 0, 0, 0);
}

VeskPart::~VeskPart() = default;

// Dictionary entry: members in declaration and streaming order with their
// titles.
void VeskPart::Dictionary() {
  // Returns at once when the class is already known, so the description is made only once.
  if (TClass::GetClass("VeskPart")) return;
  VeskPart proto;
  TDictionary<VeskPart> d("VeskPart", 1, "", &proto);
  d.Base<TObject>();
  d.Member("fPID", &proto.fPID, "Particle ID                (PDG)");
  d.Member("fMass", &proto.fMass, "Mass of the particle       (MeV/c2)");
  d.Member("fP", &proto.fP, "4 momentum of the particle (MeV/c, MeV)");
  d.Member("fIsAlive", &proto.fIsAlive, "Particle should be tracked or not");
  d.Member("fStatus", &proto.fStatus, "Status flag of this particle");
  d.Member("fPosIni", &proto.fPosIni, "Initilal position in the nucleus");
  d.Member("fPosFin", &proto.fPosFin, "Final(current) position in the nucleus");
  d.Register();
}

// Member-wise streaming with byte count and class version 1.
void VeskPart::Streamer(TBuffer& b) {
  if (b.IsReading())
    Class()->ReadBuffer(b, this);
  else
    Class()->WriteBuffer(b, this);
}
