// Four-vector (x, y, z, t) or (px, py, pz, E) with ROOT's TLorentzVector
// interface (the parts used).
#pragma once

#include "deps/root/TVector3.h"

class TLorentzVector : public TObject {
public:
  TLorentzVector() = default;
  TLorentzVector(Double_t x, Double_t y, Double_t z, Double_t t) : fP(x, y, z), fE(t) {}
  TLorentzVector(const TVector3& p, Double_t e) : fP(p), fE(e) {}
  TLorentzVector(const TLorentzVector&) = default;
  TLorentzVector& operator=(const TLorentzVector&) = default;
  ~TLorentzVector() override;

  Double_t X() const { return fP.X(); }
  Double_t Y() const { return fP.Y(); }
  Double_t Z() const { return fP.Z(); }
  Double_t T() const { return fE; }
  Double_t Px() const { return fP.X(); }
  Double_t Py() const { return fP.Y(); }
  Double_t Pz() const { return fP.Z(); }
  Double_t E() const { return fE; }
  Double_t Energy() const { return fE; }
  Double_t P() const { return fP.Mag(); }
  Double_t Pt() const { return fP.Perp(); }
  Double_t Theta() const { return fP.Theta(); }
  Double_t Phi() const { return fP.Phi(); }
  TVector3 Vect() const { return fP; }
  Double_t operator()(int i) const;

  void SetX(Double_t a) { fP.SetX(a); }
  void SetY(Double_t a) { fP.SetY(a); }
  void SetZ(Double_t a) { fP.SetZ(a); }
  void SetT(Double_t a) { fE = a; }
  void SetPx(Double_t a) { fP.SetX(a); }
  void SetPy(Double_t a) { fP.SetY(a); }
  void SetPz(Double_t a) { fP.SetZ(a); }
  void SetE(Double_t a) { fE = a; }
  void SetVect(const TVector3& p) { fP = p; }
  void SetXYZT(Double_t x, Double_t y, Double_t z, Double_t t) {
    fP.SetXYZ(x, y, z);
    fE = t;
  }
  void SetPxPyPzE(Double_t px, Double_t py, Double_t pz, Double_t e) { SetXYZT(px, py, pz, e); }
  // Momentum (x, y, z) and mass m: energy sqrt(p^2 + m^2) (for m < 0,
  // sqrt(max(p^2 - m^2, 0))).
  void SetXYZM(Double_t x, Double_t y, Double_t z, Double_t m);
  void SetVectM(const TVector3& p, Double_t m) { SetXYZM(p.X(), p.Y(), p.Z(), m); }

  // Invariant mass squared and mass (negative for space-like vectors).
  Double_t Mag2() const { return fE * fE - fP.Mag2(); }
  Double_t M2() const { return Mag2(); }
  Double_t Mag() const;
  Double_t M() const { return Mag(); }
  Double_t Beta() const { return fP.Mag() / fE; }
  TVector3 BoostVector() const;
  // Lorentz boost by the velocity (bx, by, bz).
  void Boost(Double_t bx, Double_t by, Double_t bz);
  void Boost(const TVector3& b) { Boost(b.X(), b.Y(), b.Z()); }
  Double_t Dot(const TLorentzVector& q) const { return fE * q.fE - fP.Dot(q.fP); }

  TLorentzVector& operator+=(const TLorentzVector& q) {
    fP += q.fP;
    fE += q.fE;
    return *this;
  }
  TLorentzVector& operator-=(const TLorentzVector& q) {
    fP -= q.fP;
    fE -= q.fE;
    return *this;
  }
  TLorentzVector& operator*=(Double_t a) {
    fP *= a;
    fE *= a;
    return *this;
  }
  friend TLorentzVector operator+(TLorentzVector a, const TLorentzVector& b) { return a += b; }
  friend TLorentzVector operator-(TLorentzVector a, const TLorentzVector& b) { return a -= b; }
  friend TLorentzVector operator*(TLorentzVector a, Double_t s) { return a *= s; }
  friend TLorentzVector operator*(Double_t s, TLorentzVector a) { return a *= s; }
  TLorentzVector operator-() const { return TLorentzVector(-fP, -fE); }
  Bool_t operator==(const TLorentzVector& q) const { return fP == q.fP && fE == q.fE; }
  Bool_t operator!=(const TLorentzVector& q) const { return !(*this == q); }
  void Print(Option_t* option = "") const override;
  // The 64 bytes the streamer writes, stored at P (the caller tags the
  // classes TLorentzVector, TVector3 and TObject for the file).
  static constexpr Int_t kStreamedSize =
      4 + 2 + TObject::kStreamedSize + TVector3::kStreamedSize + 8;
  void StoreStreamed(char* p) const;

private:
  TVector3 fP;     // 3 vector component
  Double_t fE = 0; // time or energy of (x,y,z,t) or (px,py,pz,e)

  ClassDef(TLorentzVector, 4)
};
