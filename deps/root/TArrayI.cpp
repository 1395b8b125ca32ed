/*
 * Implements arrays of ints and doubles that report an out-of-range index instead of touching
 * memory. They stream as a 32-bit count followed by big-endian elements. TArray holds the count
 * and the bounds check both classes use. TArrayI keeps a capacity so that repeated resizing reuses
 * one allocation, while TArrayD reallocates on every size change. Each class builds its TClass
 * once, with a factory and a streamer hook.
 */
#include "deps/root/TArrayI.h"

#include <cstring>

#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"
#include "deps/root/TError.h"

// Accepts 0 through fN-1, so with fN 0 every index fails; the address in the message tells reports
// from different arrays apart.
Bool_t TArray::BoundsOk(const char* where, Int_t at) const {
  if (at < 0 || at >= fN) {
    Error(where, "index %d out of bounds (size: %d, this: 0x%zx)", at, fN,
          reinterpret_cast<size_t>(this));
    return kFALSE;
  }
  return kTRUE;
}

// ---------------------------------------------------------------- TArrayI

// The capacity lives in the padding after TArray's count: the class keeps
// ROOT's size, which files record.
static_assert(sizeof(TArrayI) == 24);

TArrayI::TArrayI(Int_t n) : TArray(n) {
  if (fN > 0) fArray = new Int_t[static_cast<size_t>(fN)]();
  fCapacity = fN;
}

TArrayI::TArrayI(Int_t n, const Int_t* array) : TArray(0) { Set(n, array); }

TArrayI::TArrayI(const TArrayI& a) : TArray(0) { Set(a.fN, a.fArray); }

TArrayI& TArrayI::operator=(const TArrayI& a) {
  if (this != &a) Set(a.fN, a.fArray);
  return *this;
}

TArrayI::~TArrayI() { delete[] fArray; }

TClass* TArrayI::Class() {
  // Built once, on the first call; it gives the dictionary a way to create, delete and stream a
  // TArrayI through an untyped pointer.
  static TClass* cl = [] {
    TClass* c = new TClass("TArrayI", 1, "Array of ints", sizeof(TArrayI));
    c->SetNew([]() -> void* { return new TArrayI; },
              [](void* p) { delete static_cast<TArrayI*>(p); });
    c->SetStreamerFunc([](TBuffer& b, void* obj) { static_cast<TArrayI*>(obj)->Streamer(b); });
    return TClass::Register(c);
  }();
  return cl;
}

void TArrayI::Set(Int_t n) {
  if (n < 0 || n == fN) return;
  // Within capacity nothing is allocated. Growing zeros the elements from the old size up, because
  // they may still hold values from an earlier, larger size: with capacity 10 and fN 4, Set(7)
  // zeros elements 4 to 6.
  if (n <= fCapacity) {
    if (n > fN) std::memset(fArray + fN, 0, sizeof(Int_t) * static_cast<size_t>(n - fN));
    fN = n;
    return;
  }
  auto* a = new Int_t[static_cast<size_t>(n)]();
  if (fN > 0) std::memcpy(a, fArray, sizeof(Int_t) * static_cast<size_t>(fN));
  delete[] fArray;
  fArray = a;
  fN = fCapacity = n;
}

void TArrayI::Set(Int_t n, const Int_t* array) {
  if (n < 0) return;
  // Reallocating here would free the source before the copy, so a copy of its own values is only a
  // resize.
  if (array && array == fArray) {
    // Its own values: those within N are kept.
    Set(n);
    return;
  }
  if (n > fCapacity) {
    auto* a = new Int_t[static_cast<size_t>(n)]();
    delete[] fArray;
    fArray = a;
    fCapacity = n;
  } else if (n != fN && n > 0) {
    // The first N elements are zeroed only when the size changes within capacity, so a null ARRAY
    // then leaves zeros; with the size unchanged they keep their values.
    std::memset(fArray, 0, sizeof(Int_t) * static_cast<size_t>(n));
  }
  fN = n;
  if (n > 0 && array) std::memcpy(fArray, array, sizeof(Int_t) * static_cast<size_t>(n));
}

Int_t TArrayI::At(Int_t i) const {
  if (!BoundsOk("TArrayI::At", i)) return 0;
  return fArray[i];
}

void TArrayI::AddAt(Int_t c, Int_t i) {
  if (!BoundsOk("TArrayI::AddAt", i)) return;
  fArray[i] = c;
}

void TArrayI::Reset(Int_t val) {
  for (Int_t i = 0; i < fN; ++i) fArray[i] = val;
}

Int_t& TArrayI::operator[](Int_t i) {
  // One element shared by all arrays: an out-of-range index gets a writable reference to it, reset
  // to 0 on each such access.
  static Int_t dummy;
  if (!BoundsOk("TArrayI::operator[]", i)) {
    dummy = 0;
    return dummy;
  }
  return fArray[i];
}

Int_t TArrayI::operator[](Int_t i) const { return At(i); }

void TArrayI::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    Int_t n = b.ReadInt();
    // The count must fit in the bytes left, at 4 per element, before anything is allocated: 40
    // remaining bytes allow at most 10, and a larger or negative count throws.
    if (n < 0 || n > b.Remaining() / 4) throw TBufferError("TArrayI with a bad length");
    Set(n);
    b.ReadFastArray(fArray, n);
  } else {
    b.WriteInt(fN);
    b.WriteFastArray(fArray, fN);
  }
}

// ---------------------------------------------------------------- TArrayD

TArrayD::TArrayD(Int_t n) : TArray(n) {
  if (fN > 0) fArray = new Double_t[static_cast<size_t>(fN)]();
}

TArrayD::TArrayD(const TArrayD& a) : TArray(0) { *this = a; }

TArrayD& TArrayD::operator=(const TArrayD& a) {
  if (this != &a) {
    // Set(0) frees the old storage first, so Set(a.fN) allocates fresh zeroed elements instead of
    // copying the old ones across.
    Set(0);
    Set(a.fN);
    if (fN) std::memcpy(fArray, a.fArray, sizeof(Double_t) * static_cast<size_t>(fN));
  }
  return *this;
}

TArrayD::~TArrayD() { delete[] fArray; }

TClass* TArrayD::Class() {
  static TClass* cl = [] {
    TClass* c = new TClass("TArrayD", 1, "Array of doubles", sizeof(TArrayD));
    c->SetNew([]() -> void* { return new TArrayD; },
              [](void* p) { delete static_cast<TArrayD*>(p); });
    c->SetStreamerFunc([](TBuffer& b, void* obj) { static_cast<TArrayD*>(obj)->Streamer(b); });
    return TClass::Register(c);
  }();
  return cl;
}

void TArrayD::Set(Int_t n) {
  if (n < 0 || n == fN) return;
  // Every size change allocates anew and keeps the first min(n, fN) values; Set(0) leaves a null
  // array.
  Double_t* a = n > 0 ? new Double_t[static_cast<size_t>(n)]() : nullptr;
  if (fArray && a) std::memcpy(a, fArray, sizeof(Double_t) * static_cast<size_t>(n < fN ? n : fN));
  delete[] fArray;
  fArray = a;
  fN = n;
}

Double_t TArrayD::At(Int_t i) const {
  if (!BoundsOk("TArrayD::At", i)) return 0;
  return fArray[i];
}

void TArrayD::AddAt(Double_t c, Int_t i) {
  if (!BoundsOk("TArrayD::AddAt", i)) return;
  fArray[i] = c;
}

void TArrayD::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    Int_t n = b.ReadInt();
    if (n < 0 || n > b.Remaining() / 8) throw TBufferError("TArrayD with a bad length");
    Set(n);
    b.ReadFastArray(fArray, n);
  } else {
    b.WriteInt(fN);
    b.WriteFastArray(fArray, fN);
  }
}

namespace {
// Calls both Class() functions during static initialisation, so both classes are registered when
// the library loads.
[[maybe_unused]] const bool vroot_registered_arrays = (TArrayI::Class(), TArrayD::Class(), true);
}
