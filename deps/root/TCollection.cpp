/*
 * Implements two TObject collections, TObjArray and TList, with their dictionary registration and
 * streaming. TObjArray holds a malloc'd slot array addressed by index minus fLowerBound, with
 * fSize usable slots, fCapacity allocated slots and fLast the highest filled slot (-1 when empty).
 * TList keeps objects with per-element option strings in a vector and refreshes fSize after each
 * change. Both delete heap-allocated elements on Clear or destruction only when they own them.
 * Both stream a version header, the TObject part, the name and the elements, closed by a byte
 * count.
 */
#include "deps/root/TCollection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"
#include "deps/root/TError.h"

// ------------------------------------------------------------- TObjArray

// The capacity lives in the padding after TCollection's members: the class
// keeps its size.
static_assert(sizeof(TObjArray) == 72);

ClassImp(TObjArray)

    void TObjArray::Dictionary() {
  // A class already registered returns early; the prototype only serves to take member offsets.
  if (TClass::GetClass("TObjArray")) return;
  TObjArray proto(0);
  TDictionary<TObjArray> d("TObjArray", 3, "An array of objects", &proto);
  // Swaps the constructor's streamer info for the core table entry with its fixed checksum; the
  // custom streamer then handles both directions.
  d.SetCoreInfo();
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TObjArray*>(obj)->Streamer(b); });
  d.Register();
}

TObjArray::TObjArray(Int_t s, Int_t lowerBound) {
  // A negative size is reported and replaced by 16; calloc zero-fills, so every slot starts empty.
  if (s < 0) {
    Error("TObjArray::TObjArray", "size (%d) < 0", s);
    s = 16;
  }
  fLowerBound = lowerBound;
  fSize = fCapacity = s;
  if (s > 0) fCont = static_cast<TObject**>(std::calloc(static_cast<size_t>(s), sizeof(TObject*)));
}

TObjArray::~TObjArray() {
  if (IsOwner()) Delete();
  std::free(fCont);
}

Bool_t TObjArray::BoundsOk(const char* where, Int_t at) const {
  // Valid user indexes run from fLowerBound to fLowerBound + fSize - 1; e.g. lower bound 1 and
  // size 3 accept 1 to 3.
  if (at < fLowerBound || at - fLowerBound >= fSize) {
    char loc[64];
    std::snprintf(loc, sizeof loc, "TObjArray::%s", where);
    Error(loc, "index %d out of bounds (size: %d, this: 0x%zx)", at, fSize,
          reinterpret_cast<size_t>(this));
    return kFALSE;
  }
  return kTRUE;
}

void TObjArray::UpdateLast() {
  while (fLast >= 0 && !fCont[fLast]) --fLast;
}

Int_t TObjArray::GetEntries() const {
  // Counts non-null slots only, so holes left by RemoveAt are not counted, unlike fLast + 1.
  Int_t n = 0;
  for (Int_t i = 0; i <= fLast; ++i)
    if (fCont[i]) ++n;
  return n;
}

TObject* TObjArray::At(Int_t idx) const {
  Int_t j = idx - fLowerBound;
  if (j >= 0 && j < fSize) return fCont[j];
  BoundsOk("At", idx);
  return nullptr;
}

void TObjArray::AddAt(TObject* obj, Int_t idx) {
  if (!BoundsOk("AddAt", idx)) return;
  Int_t j = idx - fLowerBound;
  fCont[j] = obj;
  // Storing past fLast extends it; clearing the slot at fLast shrinks it to the previous filled
  // slot.
  if (obj && j > fLast) fLast = j;
  if (!obj && j == fLast) UpdateLast();
}

void TObjArray::AddAtAndExpand(TObject* obj, Int_t idx) {
  Int_t j = idx - fLowerBound;
  if (j < 0) {
    Error("TObjArray::AddAtAndExpand", "out of bounds at %d in %zx", idx,
          reinterpret_cast<size_t>(this));
    return;
  }
  // Grows to j + 1 if that exceeds double the size, else to double the size with a floor of 16:
  // size 10, j 12 gives 20; size 0, j 0 gives 16; size 4, j 40 gives 41.
  if (j >= fSize) Expand(j + 1 > 2 * fSize ? j + 1 : (2 * fSize > 16 ? 2 * fSize : 16));
  AddAt(obj, idx);
}

// Appends right after the highest filled slot, so holes below fLast are not reused.
void TObjArray::AddLast(TObject* obj) { AddAtAndExpand(obj, fLowerBound + fLast + 1); }

TObject* TObjArray::RemoveAt(Int_t idx) {
  if (!BoundsOk("RemoveAt", idx)) return nullptr;
  Int_t j = idx - fLowerBound;
  TObject* obj = fCont[j];
  fCont[j] = nullptr;
  if (j == fLast) UpdateLast();
  return obj;
}

TObject* TObjArray::Remove(TObject* obj) {
  Int_t i = IndexOf(obj);
  // IndexOf signals absence with fLowerBound - 1.
  if (i < fLowerBound) return nullptr;
  return RemoveAt(i);
}

void TObjArray::Expand(Int_t newSize) {
  if (newSize < 0) {
    Error("TObjArray::Expand", "newSize must be positive (%d)", newSize);
    return;
  }
  if (newSize == fSize) return;
  // Shrinking is refused, leaving the array unchanged, if any filled slot would be cut off.
  if (newSize < fSize) {
    for (Int_t j = newSize; j <= fLast; ++j)
      if (fCont[j]) {
        Error("TObjArray::Expand", "expand would cut off nonempty entries at %d", j);
        return;
      }
  }
  // Slots cut off stay allocated (and empty): growing again within them
  // allocates nothing.
  if (newSize > fCapacity) {
    auto* c = static_cast<TObject**>(
        std::realloc(fCont, sizeof(TObject*) * static_cast<size_t>(newSize)));
    if (!c) {
      Error("TObjArray::Expand", "cannot allocate %d slots", newSize);
      return;
    }
    fCont = c;
    fCapacity = newSize;
  }
  // Realloc leaves new memory uninitialised, and slots kept from an earlier shrink may be
  // re-exposed, so the added range is zeroed.
  if (newSize > fSize)
    std::memset(fCont + fSize, 0, sizeof(TObject*) * static_cast<size_t>(newSize - fSize));
  fSize = newSize;
  if (fLast >= fSize) fLast = fSize - 1;
  UpdateLast();
}

void TObjArray::Clear(Option_t*) {
  if (IsOwner()) {
    Delete();
    return;
  }
  // A non-owning clear only forgets the pointers; fSize and the allocation are kept.
  if (fCont) std::memset(fCont, 0, sizeof(TObject*) * static_cast<size_t>(fSize));
  fLast = -1;
}

void TObjArray::Delete(Option_t*) {
  for (Int_t i = 0; i <= fLast; ++i) {
    TObject* obj = fCont[i];
    // Each slot is nulled before the delete; objects not on the heap are only detached.
    fCont[i] = nullptr;
    if (obj && obj->IsOnHeap()) delete obj;
  }
  fLast = -1;
}

TObject* TObjArray::FindObject(const char* name) const {
  for (Int_t i = 0; i <= fLast; ++i)
    if (fCont[i] && std::strcmp(fCont[i]->GetName(), name) == 0) return fCont[i];
  return nullptr;
}

Int_t TObjArray::IndexOf(const TObject* obj) const {
  for (Int_t i = 0; i <= fLast; ++i)
    if (fCont[i] == obj) return i + fLowerBound;
  return fLowerBound - 1;
}

void TObjArray::RecursiveRemove(TObject* obj) {
  for (Int_t i = 0; i <= fLast; ++i)
    if (fCont[i] == obj) fCont[i] = nullptr;
  UpdateLast();
}

void TObjArray::Print(Option_t* option) const {
  std::printf("Collection name='%s', class='%s', size=%d\n", GetName(), ClassName(), GetEntries());
  for (Int_t i = 0; i <= fLast; ++i)
    if (fCont[i]) fCont[i]->Print(option);
}

void TObjArray::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    UInt_t start, bcnt;
    Version_t v = b.ReadVersion(&start, &bcnt);
    // Ownership is saved before Clear and restored after the TObject part is read, so reading does
    // not change it.
    Bool_t owner = IsOwner();
    Clear();
    // Version 2 and older carry no TObject part; version 1 also has no name.
    if (v > 2) TObject::Streamer(b);
    SetOwner(owner);
    if (v > 1) fName = b.ReadTString();
    Int_t nobjects = b.ReadInt();
    // A negative count is taken as its absolute value.
    if (nobjects < 0) nobjects = -nobjects;
    fLowerBound = b.ReadInt();
    // Objects fill slots from 0 regardless of fLowerBound; fLast ends at the last non-null object
    // read.
    if (nobjects > fSize) Expand(nobjects);
    for (Int_t i = 0; i < nobjects; ++i) {
      TObject* obj = b.ReadObjectAny();
      if (obj) {
        fCont[i] = obj;
        fLast = i;
      }
    }
    b.CheckByteCount(start, bcnt, "TObjArray");
  } else {
    Int_t cnt = b.WriteVersion(TObjArray::Class(), kTRUE);
    TObject::Streamer(b);
    b.WriteTString(fName);
    // Writes fLast + 1 entries including null holes, so positions survive a round trip.
    Int_t nobjects = fLast + 1;
    b.WriteInt(nobjects);
    b.WriteInt(fLowerBound);
    for (Int_t i = 0; i < nobjects; ++i) b.WriteObjectAny(fCont[i]);
    b.SetByteCount(cnt);
  }
}

// ------------------------------------------------------------------ TList

ClassImp(TList)

    void TList::Dictionary() {
  if (TClass::GetClass("TList")) return;
  TList proto;
  TDictionary<TList> d("TList", 5, "Doubly linked list", &proto);
  d.SetCoreInfo();
  d.SetStreamer([](TBuffer& b, void* obj) { static_cast<TList*>(obj)->Streamer(b); });
  d.Register();
}

TList::~TList() {
  if (IsOwner()) Delete();
}

void TList::AddLast(TObject* obj, const char* option) {
  if (!obj) return;
  // A null option is stored as an empty string.
  fLinks.push_back({obj, option ? option : ""});
  fSize = GetSize();
}

void TList::AddFirst(TObject* obj) {
  if (!obj) return;
  fLinks.insert(fLinks.begin(), Link{obj, ""});
  fSize = GetSize();
}

TObject* TList::Remove(TObject* obj) {
  // Removes only the first link holding obj; returns null if absent.
  for (auto it = fLinks.begin(); it != fLinks.end(); ++it)
    if (it->obj == obj) {
      fLinks.erase(it);
      fSize = GetSize();
      return obj;
    }
  return nullptr;
}

TObject* TList::At(Int_t idx) const {
  if (idx < 0 || idx >= GetSize()) return nullptr;
  return fLinks[static_cast<size_t>(idx)].obj;
}

TObject* TList::FindObject(const char* name) const {
  if (!name) return nullptr;
  for (const Link& l : fLinks)
    if (std::strcmp(l.obj->GetName(), name) == 0) return l.obj;
  return nullptr;
}

TObject* TList::FindObject(const TObject* obj) const {
  for (const Link& l : fLinks)
    if (l.obj == obj) return l.obj;
  return nullptr;
}

void TList::Clear(Option_t*) {
  if (IsOwner()) {
    Delete();
    return;
  }
  fLinks.clear();
  fSize = 0;
}

void TList::Delete(Option_t*) {
  // The links are detached and the count zeroed before any delete, so the list already reads as
  // empty while objects are destroyed.
  std::vector<Link> links;
  links.swap(fLinks);
  fSize = 0;
  for (Link& l : links)
    if (l.obj && l.obj->IsOnHeap()) delete l.obj;
}

void TList::RecursiveRemove(TObject* obj) {
  // Iterating backward keeps indexes not yet visited valid while every occurrence is erased.
  for (size_t i = fLinks.size(); i-- > 0;)
    if (fLinks[i].obj == obj) fLinks.erase(fLinks.begin() + static_cast<long>(i));
  fSize = GetSize();
}

void TList::Print(Option_t* option) const {
  std::printf("Collection name='%s', class='%s', size=%d\n", GetName(), ClassName(), GetSize());
  for (const Link& l : fLinks) l.obj->Print(option);
}

void TList::Streamer(TBuffer& b) {
  if (b.IsReading()) {
    UInt_t start, bcnt;
    Version_t v = b.ReadVersion(&start, &bcnt);
    Bool_t owner = IsOwner();
    Clear();
    // Only versions above 3 are decoded; for older ones only the byte-count check runs.
    if (v > 3) {
      TObject::Streamer(b);
      SetOwner(owner);
      fName = b.ReadTString();
      Int_t nobjects = b.ReadInt();
      for (Int_t i = 0; i < nobjects; ++i) {
        TObject* obj = b.ReadObjectAny();
        // Each object is followed by a one-byte option length and that many bytes; null objects
        // are consumed but not added.
        Int_t nch = b.ReadUChar();
        std::string opt(static_cast<size_t>(nch), '\0');
        if (nch) b.ReadBytes(opt.data(), nch);
        if (obj) AddLast(obj, opt.c_str());
      }
    }
    b.CheckByteCount(start, bcnt, "TList");
  } else {
    Int_t cnt = b.WriteVersion(TList::Class(), kTRUE);
    TObject::Streamer(b);
    b.WriteTString(fName);
    b.WriteInt(GetSize());
    for (const Link& l : fLinks) {
      b.WriteObjectAny(l.obj);
      Int_t nch = static_cast<Int_t>(l.option.size());
      // Options are cut to 255 characters so the length fits the single byte the reader expects.
      if (nch > 255) nch = 255;
      b.WriteUChar(static_cast<UChar_t>(nch));
      b.WriteBytes(l.option.data(), nch);
    }
    b.SetByteCount(cnt);
  }
}
