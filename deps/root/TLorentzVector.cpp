/*
 * Three- and four-vectors that stream in ROOT's member-wise layout. Dictionary() registers each
 * class once with its members and a streamer. When writing, Streamer tags the streamer information
 * the object depends on and writes a fixed-size image through StoreStreamed; reading goes through
 * the class's generic ReadBuffer. TLorentzVector nests a TVector3 image inside its own, so its
 * layout depends on TVector3::kStreamedSize. The remaining methods cover component access and
 * kinematics: magnitudes, angles, boosts and printing.
 */
#include "deps/root/TLorentzVector.h"

#include <cmath>
#include <cstdio>

#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"
#include "deps/root/TError.h"

// ---------------------------------------------------------------- TVector3

ClassImp(TVector3)

    TVector3::~TVector3() = default;

void TVector3::Dictionary() {
  if (TClass::GetClass("TVector3")) return;
  TVector3 proto;
  TDictionary<TVector3> d("TVector3", 3, "A 3D physics vector", &proto);
  d.Base<TObject>();
  d.Member("fX", &proto.fX, "");
  d.Member("fY", &proto.fY, "");
  d.Member("fZ", &proto.fZ, "");
  // Custom streamer (never split); it streams member-wise.
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TVector3*>(obj)->TVector3::Streamer(b); });
  d.Register();
}

// Member-wise: byte count, version 3, TObject, fX, fY, fZ (40 bytes).
void TVector3::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    Class()->ReadBuffer(b, this);
    return;
  }
  // Tagging records which streamer information the file must carry for this object: its own class
  // and its TObject base.
  b.TagStreamerInfo(Class());
  b.TagStreamerInfo(TObject::Class());
  // Claim reserves kStreamedSize bytes in the buffer, and the image is written straight into them.
  StoreStreamed(b.Claim(kStreamedSize));
}

void TVector3::StoreStreamed(char* p) const {
  // The byte count excludes its own four bytes and carries kByteCountMask to mark it as a count;
  // for 40 bytes it holds 36.
  TBuffer::PutUInt(p, static_cast<UInt_t>(kStreamedSize - 4) | TBuffer::kByteCountMask);
  TBuffer::PutUShort(p + 4, static_cast<UShort_t>(Class_Version()));
  TObject::StoreStreamed(p + 6);
  // After the 6-byte count and version and the TObject image come the three doubles, 24 bytes.
  p += 6 + TObject::kStreamedSize;
  TBuffer::PutDouble(p, fX);
  TBuffer::PutDouble(p + 8, fY);
  TBuffer::PutDouble(p + 16, fZ);
}

Double_t TVector3::operator()(int i) const {
  switch (i) {
  case 0:
    return fX;
  case 1:
    return fY;
  case 2:
    return fZ;
  default:
    Error("TVector3::operator()(i)", "bad index (%d) returning 0", i);
    return 0;
  }
}

Double_t TVector3::Mag() const { return std::sqrt(Mag2()); }
Double_t TVector3::Perp() const { return std::sqrt(Perp2()); }
Double_t TVector3::Theta() const {
  // The zero vector is given theta 0 rather than relying on atan2(0, 0).
  return fX == 0 && fY == 0 && fZ == 0 ? 0 : std::atan2(Perp(), fZ);
}
Double_t TVector3::Phi() const { return fX == 0 && fY == 0 ? 0 : std::atan2(fY, fX); }
TVector3 TVector3::Unit() const {
  Double_t m = Mag();
  // A zero-length vector is returned unchanged instead of being divided by zero.
  return m > 0 ? TVector3(fX / m, fY / m, fZ / m) : *this;
}

void TVector3::Print(Option_t*) const {
  Printf("%s %s (x,y,z)=(%f,%f,%f) (rho,theta,phi)=(%f,%f,%f)", GetName(), GetTitle(), fX, fY, fZ,
         Mag(), Theta() * 180 / M_PI, Phi() * 180 / M_PI);
}

// ---------------------------------------------------------- TLorentzVector

ClassImp(TLorentzVector)

    TLorentzVector::~TLorentzVector() = default;

void TLorentzVector::Dictionary() {
  if (TClass::GetClass("TLorentzVector")) return;
  TLorentzVector proto;
  TDictionary<TLorentzVector> d("TLorentzVector", 4, "A four vector with (-,-,-,+) metric", &proto);
  d.Base<TObject>();
  d.Member("fP", &proto.fP, "3 vector component");
  d.Member("fE", &proto.fE, "time or energy of (x,y,z,t) or (px,py,pz,e)");
  d.SetStreamer([](TBuffer& b, void* obj) {
    static_cast<TLorentzVector*>(obj)->TLorentzVector::Streamer(b);
  });
  d.Register();
}

// Member-wise: byte count, version 4, TObject, fP, fE (64 bytes).
void TLorentzVector::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    Class()->ReadBuffer(b, this);
    return;
  }
  b.TagStreamerInfo(Class());
  b.TagStreamerInfo(TObject::Class());
  // TVector3 is tagged too, because its image is embedded as fP.
  b.TagStreamerInfo(TVector3::Class());
  StoreStreamed(b.Claim(kStreamedSize));
}

void TLorentzVector::StoreStreamed(char* p) const {
  TBuffer::PutUInt(p, static_cast<UInt_t>(kStreamedSize - 4) | TBuffer::kByteCountMask);
  TBuffer::PutUShort(p + 4, static_cast<UShort_t>(Class_Version()));
  TObject::StoreStreamed(p + 6);
  p += 6 + TObject::kStreamedSize;
  fP.StoreStreamed(p);
  // fE follows the nested 40-byte TVector3 image, taking the last 8 of the 64 bytes.
  TBuffer::PutDouble(p + TVector3::kStreamedSize, fE);
}

Double_t TLorentzVector::operator()(int i) const {
  switch (i) {
  case 0:
    return fP.X();
  case 1:
    return fP.Y();
  case 2:
    return fP.Z();
  case 3:
    return fE;
  default:
    Error("TLorentzVector::operator()", "bad index (%d) returning 0", i);
    return 0;
  }
}

void TLorentzVector::SetXYZM(Double_t x, Double_t y, Double_t z, Double_t m) {
  // A negative mass is read as spacelike: E = sqrt(p² - m²), clamped at 0; p = (3,0,0) with m = -2
  // gives E = sqrt(5).
  if (m >= 0)
    SetXYZT(x, y, z, std::sqrt(x * x + y * y + z * z + m * m));
  else
    SetXYZT(x, y, z, std::sqrt(std::fmax(x * x + y * y + z * z - m * m, 0.0)));
}

Double_t TLorentzVector::Mag() const {
  Double_t mm = Mag2();
  // A spacelike vector (Mag2 < 0) gets a negative magnitude, so the sign of Mag2 is kept.
  return mm < 0 ? -std::sqrt(-mm) : std::sqrt(mm);
}

TVector3 TLorentzVector::BoostVector() const {
  // This is the velocity p/E; p = (3,0,0) with E = 5 gives (0.6,0,0).
  return TVector3(fP.X() / fE, fP.Y() / fE, fP.Z() / fE);
}

void TLorentzVector::Boost(Double_t bx, Double_t by, Double_t bz) {
  Double_t b2 = bx * bx + by * by + bz * bz;
  Double_t gamma = 1.0 / std::sqrt(1.0 - b2);
  Double_t bp = bx * X() + by * Y() + bz * Z();
  // For a zero boost gamma2 is 0 (and gamma 1), so the vector is left unchanged instead of
  // dividing by b2 = 0.
  Double_t gamma2 = b2 > 0 ? (gamma - 1.0) / b2 : 0.0;
  // The spatial parts use the old T, and T's update uses bp taken before any change, so every
  // component is computed from the original vector.
  SetX(X() + gamma2 * bp * bx + gamma * bx * T());
  SetY(Y() + gamma2 * bp * by + gamma * by * T());
  SetZ(Z() + gamma2 * bp * bz + gamma * bz * T());
  SetT(gamma * (T() + bp));
}

void TLorentzVector::Print(Option_t*) const {
  // Pseudorapidity -ln tan(theta/2) is printed only when Pt > 0; along the beam axis it has no
  // finite value.
  Printf("(x,y,z,t)=(%f,%f,%f,%f) (P,eta,phi,E)=(%f,%f,%f,%f)", fP.X(), fP.Y(), fP.Z(), fE,
         fP.Mag(), Pt() > 0 ? -std::log(std::tan(Theta() / 2)) : 0.0, Phi(), fE);
}
