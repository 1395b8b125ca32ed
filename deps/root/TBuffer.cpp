/*
 * Implements the reading and writing of a record. Numbers are stored big-endian and strings with a
 * length prefix. Objects and classes are written once, and later occurrences in the same record
 * become tags that refer back to them. A write buffer grows its own storage and remembers written
 * objects in an address-keyed table and written classes in a list. A read buffer decodes borrowed
 * bytes and maps tag positions back to what it has already read. Reads check the bytes left and
 * throw TBufferError instead of overrunning.
 */
#include "deps/root/TBuffer.h"

#include <algorithm>
#include <cstdio>

#include "deps/root/TClass.h"
#include "deps/root/TError.h"
#include "deps/root/TFile.h"
#include "deps/root/TObject.h"

TBuffer::TBuffer(EMode mode, Int_t bufsiz) : fMode(mode) {
  if (bufsiz < 64) bufsiz = 64;
  fWrite.resize(static_cast<size_t>(bufsiz));
  fData = fWrite.data();
  fSize = bufsiz;
}

TBuffer::TBuffer(const char* data, Int_t len, Int_t displacement)
    : fMode(kRead), fData(data), fSize(len), fDisplacement(displacement) {}

void TBuffer::SetBufferOffset(Int_t off) {
  if (off < 0 || (fMode == kRead && off > fSize))
    throw TBufferError("position " + std::to_string(off + fDisplacement) + " outside the record");
  if (fMode == kWrite) Reserve(off - fCur);
  fCur = off;
}

void TBuffer::Grow(Int_t need) {
  // Doubles until NEED fits: 1024 with a need of 5000 becomes 8192. fData is refreshed because the
  // resize may move the storage.
  size_t n = fWrite.size() * 2;
  while (n < static_cast<size_t>(need)) n *= 2;
  fWrite.resize(n);
  fData = fWrite.data();
  fSize = static_cast<Int_t>(n);
}

void TBuffer::Overrun(Int_t n) const {
  throw TBufferError("read of " + std::to_string(n) + " bytes at position " +
                     std::to_string(fCur + fDisplacement) + " past the end of the record");
}

const UInt_t* TBuffer::ObjTagTable::Find(const void* key) const {
  // At most half the slots are in use, so probing always reaches a slot of an older generation,
  // which ends the search.
  if (fCount == 0) return nullptr;
  size_t mask = fSlots.size() - 1;
  for (size_t i = Hash(key, mask);; i = (i + 1) & mask) {
    const Slot& s = fSlots[i];
    if (s.gen != fGen) return nullptr;
    if (s.key == key) return &s.tag;
  }
}

void TBuffer::ObjTagTable::Insert(const void* key, UInt_t tag) {
  // Rebuilds before more than half the slots would be used: with 64 slots, the 33rd object
  // triggers a rebuild at 128.
  if (2 * (fCount + 1) > fSlots.size()) Grow();
  size_t mask = fSlots.size() - 1;
  size_t i = Hash(key, mask);
  while (fSlots[i].gen == fGen) {
    if (fSlots[i].key == key) return; // kept: the first tag of an object stands
    i = (i + 1) & mask;
  }
  fSlots[i] = {key, tag, fGen};
  ++fCount;
}

void TBuffer::ObjTagTable::NewGeneration() {
  fCount = 0;
  // Slots of older generations count as empty; after a wrap, slots still carrying a reused number
  // would otherwise look occupied.
  if (++fGen == 0) {
    // The generation number wrapped: every slot is emptied once.
    for (Slot& s : fSlots) s.gen = 0;
    fGen = 1;
  }
}

void TBuffer::ObjTagTable::Grow() {
  std::vector<Slot> old;
  old.swap(fSlots);
  fSlots.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
  UInt_t gen = fGen;
  // The new slots all carry generation 0, so numbering restarts at 1, and only the slots of the
  // current generation are reinserted.
  fGen = 1;
  fCount = 0;
  for (const Slot& s : old)
    if (s.gen == gen) Insert(s.key, s.tag);
}

void TBuffer::WriteFastArray(const Int_t* a, Int_t n) {
  Reserve(4 * n);
  char* p = fWrite.data() + fCur;
  for (Int_t i = 0; i < n; ++i) {
    UInt_t be = __builtin_bswap32(static_cast<UInt_t>(a[i]));
    std::memcpy(p + 4 * i, &be, 4);
  }
  fCur += 4 * n;
}

void TBuffer::WriteFastArray(const Float_t* a, Int_t n) {
  Reserve(4 * n);
  char* p = fWrite.data() + fCur;
  for (Int_t i = 0; i < n; ++i) {
    UInt_t u;
    std::memcpy(&u, &a[i], 4);
    u = __builtin_bswap32(u);
    std::memcpy(p + 4 * i, &u, 4);
  }
  fCur += 4 * n;
}

void TBuffer::WriteFastArray(const Double_t* a, Int_t n) {
  Reserve(8 * n);
  char* p = fWrite.data() + fCur;
  for (Int_t i = 0; i < n; ++i) {
    ULong64_t u;
    std::memcpy(&u, &a[i], 8);
    u = __builtin_bswap64(u);
    std::memcpy(p + 8 * i, &u, 8);
  }
  fCur += 8 * n;
}

void TBuffer::WriteTString(const char* s, Int_t n) {
  // Lengths up to 254 take one byte; longer ones are 255 and a 32-bit length, so 300 bytes are
  // written as FF 00 00 01 2C and then the text.
  if (n < 255) {
    WriteUChar(static_cast<UChar_t>(n));
  } else {
    WriteUChar(255);
    WriteInt(n);
  }
  WriteBytes(s, n);
}

Int_t TBuffer::WriteVersion(const TClass* cl, Bool_t useBcnt) {
  TagStreamerInfo(cl);
  return WriteVersion(cl->GetClassVersion(), useBcnt);
}

void TBuffer::WriteClass(const TClass* cl) {
  for (const auto& [c, tag] : fClassTagsWritten)
    if (c == cl) {
      WriteUInt(tag | kClassMask);
      return;
    }
  UInt_t pos = GetPos();
  WriteUInt(kNewClassTag);
  WriteCString(cl->GetName());
  // The key is the marker's record position plus kMapOffset, the same key ReadClass stores: a
  // class first written at 100 is later referenced as 102 with kClassMask set.
  fClassTagsWritten.emplace_back(cl, pos + kMapOffset);
}

void TBuffer::WriteObjectAny(const TObject* obj) {
  if (!obj) {
    WriteUInt(0);
    return;
  }
  if (const UInt_t* known = fObjTags.Find(obj)) {
    WriteUInt(*known);
    return;
  }
  // The tag comes from the byte count's position, and the object is entered before it streams
  // itself. A pointer back to it from its own members therefore becomes a reference instead of
  // recursing.
  Int_t cntpos = fCur;
  UInt_t tag = GetPos() + kMapOffset;
  WriteUInt(0);
  WriteClass(obj->IsA());
  fObjTags.Insert(obj, tag);
  const_cast<TObject*>(obj)->Streamer(*this);
  SetByteCount(cntpos);
}

void TBuffer::ReadFastArray(Int_t* a, Int_t n) {
  Need(4 * n);
  const char* p = fData + fCur;
  for (Int_t i = 0; i < n; ++i) {
    UInt_t u;
    std::memcpy(&u, p + 4 * i, 4);
    a[i] = static_cast<Int_t>(__builtin_bswap32(u));
  }
  fCur += 4 * n;
}

void TBuffer::ReadFastArray(Float_t* a, Int_t n) {
  Need(4 * n);
  const char* p = fData + fCur;
  for (Int_t i = 0; i < n; ++i) {
    UInt_t u;
    std::memcpy(&u, p + 4 * i, 4);
    u = __builtin_bswap32(u);
    std::memcpy(&a[i], &u, 4);
  }
  fCur += 4 * n;
}

void TBuffer::ReadFastArray(Double_t* a, Int_t n) {
  Need(8 * n);
  const char* p = fData + fCur;
  for (Int_t i = 0; i < n; ++i) {
    ULong64_t u;
    std::memcpy(&u, p + 8 * i, 8);
    u = __builtin_bswap64(u);
    std::memcpy(&a[i], &u, 8);
  }
  fCur += 8 * n;
}

std::string TBuffer::ReadTString() {
  Int_t n = ReadUChar();
  if (n == 255) n = ReadInt();
  Need(n);
  std::string s(fData + fCur, static_cast<size_t>(n));
  fCur += n;
  return s;
}

std::string TBuffer::ReadCString() {
  // The NUL is searched for only among the remaining bytes, so the string cannot run past the
  // buffer.
  const void* end = std::memchr(fData + fCur, 0, static_cast<size_t>(fSize - fCur));
  if (!end) throw TBufferError("unterminated class name");
  std::string s(fData + fCur);
  fCur += static_cast<Int_t>(s.size()) + 1;
  return s;
}

Version_t TBuffer::ReadVersion(UInt_t* start, UInt_t* bcnt) {
  UInt_t pos = GetPos();
  UInt_t cnt = 0;
  Need(4);
  UInt_t first;
  std::memcpy(&first, fData + fCur, 4);
  first = __builtin_bswap32(first);
  // The 4 bytes are only peeked: without the byte-count bit they begin the version, which
  // ReadShort then reads from the same place.
  if (first & kByteCountMask) {
    fCur += 4;
    cnt = first & ~kByteCountMask;
  }
  Version_t v = ReadShort();
  if (start) *start = pos;
  if (bcnt) *bcnt = cnt;
  return v;
}

Int_t TBuffer::CheckByteCount(UInt_t start, UInt_t bcnt, const char* classname) {
  if (bcnt == 0) return 0;
  // The count excludes its own 4 bytes, so an object at 50 with a count of 20 must end at 74.
  UInt_t end = start + 4 + bcnt;
  if (GetPos() == end) return 0;
  Error("TBuffer::CheckByteCount", "object of class %s read too %s bytes: %u instead of %u",
        classname, GetPos() < end ? "few" : "many", GetPos() - start - 4, bcnt);
  SetPos(end);
  return 1;
}

TClass* TBuffer::ReadClass(std::string* name) {
  UInt_t pos = GetPos();
  UInt_t tag = ReadUInt();
  if (tag == kNewClassTag) {
    std::string cname = ReadCString();
    MapItem item;
    item.isClass = true;
    item.cl = TClass::GetClass(cname.c_str());
    item.clname = cname;
    // Keyed as WriteClass keys it, so later kClassMask references resolve; the name is kept even
    // when the class is unknown here.
    fReadMap[pos + kMapOffset] = item;
    if (name) *name = cname;
    return item.cl;
  }
  if (tag & kClassMask) {
    auto it = fReadMap.find(tag & ~kClassMask);
    if (it == fReadMap.end() || !it->second.isClass)
      throw TBufferError("class reference " + std::to_string(tag & ~kClassMask) + " unknown");
    if (name) *name = it->second.clname;
    return it->second.cl;
  }
  throw TBufferError("bad class tag " + std::to_string(tag));
}

TObject* TBuffer::ReadObjectAny(std::string* skipped) {
  UInt_t start = GetPos();
  UInt_t tag = ReadUInt();
  if (tag == 0) return nullptr;
  UInt_t bcnt = 0;
  // A tag with the byte-count bit starts a new object. A tag without that bit that is neither a
  // class tag nor 0 refers to an object already read.
  if (tag & kByteCountMask) {
    bcnt = tag & ~kByteCountMask;
  } else if (tag == kNewClassTag || (tag & kClassMask)) {
    // class tag without a byte count (old files)
    SetPos(start);
  } else {
    auto it = fReadMap.find(tag);
    if (it == fReadMap.end() || it->second.isClass)
      throw TBufferError("object reference " + std::to_string(tag) + " unknown");
    return it->second.obj;
  }
  std::string cname;
  TClass* cl = ReadClass(&cname);
  TObject* obj = (cl && cl->InheritsFromTObject()) ? cl->NewObject() : nullptr;
  MapItem item;
  item.obj = obj;
  // Entered before streaming so that references back into the object resolve. An unknown class, or
  // one not derived from TObject, is entered as null and skipped, which needs a byte count.
  fReadMap[start + kMapOffset] = item;
  if (!obj) {
    if (skipped) *skipped = cname;
    if (!bcnt) throw TBufferError("object of class " + cname + " cannot be skipped");
    SkipObject(start, bcnt);
    return nullptr;
  }
  if (fCreated) fCreated->push_back(obj);
  try {
    obj->Streamer(*this);
  } catch (...) {
    fReadMap.erase(start + kMapOffset);
    if (fCreated) {
      auto it = std::find(fCreated->begin(), fCreated->end(), obj);
      if (it != fCreated->end()) fCreated->erase(it);
    }
    delete obj;
    throw;
  }
  if (bcnt) CheckByteCount(start, bcnt, cname.c_str());
  return obj;
}

void TBuffer::TagNewStreamerInfo(const TClass* cl) {
  // Dependencies are added only when the class is new to the set; SetTaggedIn lets TagStreamerInfo
  // recognise the class as already tagged.
  if (fClassTags->insert(cl).second)
    for (const TClass* dep : cl->GetDependencies()) fClassTags->insert(dep);
  cl->SetTaggedIn(fClassTags);
}

const TStreamerInfo* TBuffer::FindStreamerInfo(const char* name, Int_t version) const {
  // The file's description comes first; the class known here is used only at the same version.
  if (fInfoFile)
    if (const TStreamerInfo* si = fInfoFile->FindStreamerInfo(name, version)) return si;
  const TClass* cl = TClass::GetClass(name);
  if (cl && cl->GetStreamerInfo() && cl->GetClassVersion() == version) return cl->GetStreamerInfo();
  return nullptr;
}
