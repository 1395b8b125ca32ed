// Three-vector (x, y, z) with ROOT's TVector3 interface (the parts used).
#pragma once

#include "deps/root/TObject.h"

// Every method declared but not defined in this header (the destructor, operator(), Mag, Perp,
// Theta, Phi, Unit, Print, StoreStreamed) has no body shown here, so its behaviour must be taken
// from its own definition.
class TVector3 : public TObject {
public:
  TVector3() = default;
  TVector3(Double_t x, Double_t y, Double_t z) : fX(x), fY(y), fZ(z) {}
  TVector3(const TVector3&) = default;
  TVector3& operator=(const TVector3&) = default;
  ~TVector3() override;

  Double_t X() const { return fX; }
  Double_t Y() const { return fY; }
  Double_t Z() const { return fZ; }
  // Px, Py and Pz read the same three fields as X, Y and Z, so one type serves for both positions
  // and momenta.
  Double_t Px() const { return fX; }
  Double_t Py() const { return fY; }
  Double_t Pz() const { return fZ; }
  void SetX(Double_t x) { fX = x; }
  void SetY(Double_t y) { fY = y; }
  void SetZ(Double_t z) { fZ = z; }
  void SetXYZ(Double_t x, Double_t y, Double_t z) { fX = x, fY = y, fZ = z; }
  Double_t operator()(int i) const;
  // Squared length without a square root; for example (1, 2, 2) gives 1 + 4 + 4 = 9.
  Double_t Mag2() const { return fX * fX + fY * fY + fZ * fZ; }
  Double_t Mag() const;
  // Only the x and y parts count, so z has no effect; (3, 4, 7) gives 25.
  Double_t Perp2() const { return fX * fX + fY * fY; }
  Double_t Perp() const;
  Double_t Theta() const;
  Double_t Phi() const;
  Double_t Dot(const TVector3& v) const { return fX * v.fX + fY * v.fY + fZ * v.fZ; }
  TVector3 Cross(const TVector3& v) const {
    // Right-handed cross product: (1, 0, 0) × (0, 1, 0) gives (0·0 − 1·0, 0·0 − 0·1, 1·1 − 0·0) =
    // (0, 0, 1).
    return TVector3(fY * v.fZ - v.fY * fZ, fZ * v.fX - v.fZ * fX, fX * v.fY - v.fX * fY);
  }
  TVector3 Unit() const;
  TVector3& operator+=(const TVector3& v) {
    fX += v.fX, fY += v.fY, fZ += v.fZ;
    return *this;
  }
  TVector3& operator-=(const TVector3& v) {
    fX -= v.fX, fY -= v.fY, fZ -= v.fZ;
    return *this;
  }
  TVector3& operator*=(Double_t a) {
    fX *= a, fY *= a, fZ *= a;
    return *this;
  }
  // The left operand is taken by value, so the compound operator changes only that copy, and the
  // caller's vectors stay as they were.
  friend TVector3 operator+(TVector3 a, const TVector3& b) { return a += b; }
  friend TVector3 operator-(TVector3 a, const TVector3& b) { return a -= b; }
  friend TVector3 operator*(TVector3 a, Double_t s) { return a *= s; }
  friend TVector3 operator*(Double_t s, TVector3 a) { return a *= s; }
  TVector3 operator-() const { return TVector3(-fX, -fY, -fZ); }
  // Exact comparison of doubles with no tolerance, so two results that differ only by rounding
  // compare unequal.
  Bool_t operator==(const TVector3& v) const { return fX == v.fX && fY == v.fY && fZ == v.fZ; }
  Bool_t operator!=(const TVector3& v) const { return !(*this == v); }
  void Print(Option_t* option = "") const override;
  // The 40 bytes the streamer writes, stored at P (the caller tags the
  // classes TVector3 and TObject for the file, as the streamer does).
  static constexpr Int_t kStreamedSize = 4 + 2 + TObject::kStreamedSize + 24;
  void StoreStreamed(char* p) const;

private:
  // Zero initialisers make a default-constructed vector the origin.
  Double_t fX = 0, fY = 0, fZ = 0;

  ClassDef(TVector3, 3)
};
