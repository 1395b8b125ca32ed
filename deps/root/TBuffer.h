// Serialisation buffer with ROOT's rules (big-endian values, byte counts,
// class tags and object references).  Positions used by tags count from the
// first byte of the record (its key included): a write buffer reserves the
// key's bytes at its start, a read buffer over a payload carries the key
// length as displacement.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "deps/root/Rtypes.h"
#include "deps/root/TClass.h"
#include "deps/root/TString.h"

class TFile;
class TObject;
class TStreamerInfo;

// Thrown when a read runs past the end of its buffer or meets bytes that
// cannot be decoded; the reader that owns the record reports it.
struct TBufferError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TBuffer {
public:
  enum EMode { kRead = 0, kWrite = 1 };
  static constexpr UInt_t kByteCountMask = 0x40000000u;
  static constexpr UInt_t kNewClassTag = 0xFFFFFFFFu;
  static constexpr UInt_t kClassMask = 0x80000000u;
  static constexpr UInt_t kMapOffset = 2;
  static constexpr Version_t kByteCountVMask = 0x4000;

  // A write buffer of initial capacity BUFSIZ.
  explicit TBuffer(EMode mode, Int_t bufsiz = 1024);
  // A read buffer over LEN bytes at DATA (not copied; must outlive the
  // buffer); position numbering starts at DISPLACEMENT.
  TBuffer(const char* data, Int_t len, Int_t displacement = 0);
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;

  Bool_t IsReading() const { return fMode == kRead; }
  Bool_t IsWriting() const { return fMode == kWrite; }

  // Offset of the cursor from the buffer start, and in record numbering.
  Int_t Length() const { return fCur; }
  UInt_t GetPos() const { return static_cast<UInt_t>(fDisplacement + fCur); }
  Int_t BufferSize() const { return fSize; }
  const char* Buffer() const { return fData; }
  char* Buffer() { return fWrite.data(); }
  void SetBufferOffset(Int_t off);
  // Moves the cursor to record position POS.
  void SetPos(UInt_t pos) { SetBufferOffset(static_cast<Int_t>(pos) - fDisplacement); }
  Int_t Remaining() const { return fSize - fCur; }
  // Makes room for N more bytes (write mode).
  void Reserve(Int_t n) {
    if (fCur + n > fSize) Grow(fCur + n);
  }

  // The set of classes whose streamer information the owning file must
  // record; a class is tagged when it is streamed through this buffer.
  void SetClassTags(std::unordered_set<const TClass*>* tags) { fClassTags = tags; }
  void TagStreamerInfo(const TClass* cl) {
    if (fClassTags && cl && !cl->IsTaggedIn(fClassTags)) TagNewStreamerInfo(cl);
  }

  // The file whose streamer information describes what is read.
  void SetStreamerInfos(TFile* file) { fInfoFile = file; }
  TFile* GetInfoFile() const { return fInfoFile; }
  // Streamer information of class NAME at VERSION: the file's, else this
  // process's own when its version is the same; null when neither has it.
  const TStreamerInfo* FindStreamerInfo(const char* name, Int_t version) const;
  // Objects created by ReadObjectAny are also appended to LIST (null: no
  // record).
  void SetCreatedList(std::vector<TObject*>* list) { fCreated = list; }

  // Forgets every object and class tag (start of a new record or entry);
  // costs nothing when the maps are empty, and keeps their storage.
  void ResetMap() {
    fObjTags.Clear();
    fClassTagsWritten.clear();
    if (!fReadMap.empty()) fReadMap.clear();
  }

  // --- writing
  // N bytes of room at the cursor, which moves past them; the caller fills
  // them (with the Put functions below for numbers).
  char* Claim(Int_t n) {
    Reserve(n);
    char* p = fWrite.data() + fCur;
    fCur += n;
    return p;
  }
  // Big-endian numbers stored at P.
  static void PutUShort(char* p, UShort_t v) {
    UShort_t be = __builtin_bswap16(v);
    std::memcpy(p, &be, 2);
  }
  static void PutUInt(char* p, UInt_t v) {
    UInt_t be = __builtin_bswap32(v);
    std::memcpy(p, &be, 4);
  }
  static void PutULong64(char* p, ULong64_t v) {
    ULong64_t be = __builtin_bswap64(v);
    std::memcpy(p, &be, 8);
  }
  static void PutDouble(char* p, Double_t v) {
    ULong64_t u;
    std::memcpy(&u, &v, 8);
    PutULong64(p, u);
  }
  static void PutFloat(char* p, Float_t v) {
    UInt_t u;
    std::memcpy(&u, &v, 4);
    PutUInt(p, u);
  }

  void WriteBytes(const void* p, Int_t n) {
    Reserve(n);
    std::memcpy(fWrite.data() + fCur, p, static_cast<size_t>(n));
    fCur += n;
  }
  void WriteBool(Bool_t v) { WriteUChar(v ? 1 : 0); }
  void WriteChar(Char_t v) { WriteUChar(static_cast<UChar_t>(v)); }
  void WriteUChar(UChar_t v) {
    Reserve(1);
    fWrite[static_cast<size_t>(fCur++)] = static_cast<char>(v);
  }
  void WriteShort(Short_t v) { WriteUShort(static_cast<UShort_t>(v)); }
  void WriteUShort(UShort_t v) {
    UShort_t be = __builtin_bswap16(v);
    WriteBytes(&be, 2);
  }
  void WriteInt(Int_t v) { WriteUInt(static_cast<UInt_t>(v)); }
  void WriteUInt(UInt_t v) {
    UInt_t be = __builtin_bswap32(v);
    WriteBytes(&be, 4);
  }
  void WriteLong64(Long64_t v) { WriteULong64(static_cast<ULong64_t>(v)); }
  void WriteULong64(ULong64_t v) {
    ULong64_t be = __builtin_bswap64(v);
    WriteBytes(&be, 8);
  }
  void WriteFloat(Float_t v) {
    UInt_t u;
    std::memcpy(&u, &v, 4);
    WriteUInt(u);
  }
  void WriteDouble(Double_t v) {
    ULong64_t u;
    std::memcpy(&u, &v, 8);
    WriteULong64(u);
  }
  void WriteFastArray(const Int_t* a, Int_t n);
  void WriteFastArray(const Float_t* a, Int_t n);
  void WriteFastArray(const Double_t* a, Int_t n);
  // ROOT's string: length byte (255 + u32 for long ones), then the bytes.
  void WriteTString(const TString& s) { WriteTString(s.Data(), s.Length()); }
  void WriteTString(const char* s, Int_t n);
  // A C string with its terminating NUL (class names in class tags).
  void WriteCString(const char* s) { WriteBytes(s, static_cast<Int_t>(std::strlen(s)) + 1); }
  // Overwrites 4 bytes at buffer offset OFF.
  void PatchUInt(Int_t off, UInt_t v) {
    UInt_t be = __builtin_bswap32(v);
    std::memcpy(fWrite.data() + off, &be, 4);
  }

  // Writes the version of CL, preceded by room for a byte count when
  // USEBCNT; returns the buffer offset of that room (for SetByteCount).
  Int_t WriteVersion(Version_t version, Bool_t useBcnt) {
    if (!useBcnt) {
      PutUShort(Claim(2), static_cast<UShort_t>(version));
      return 0;
    }
    Int_t cntpos = fCur;
    char* p = Claim(6);
    std::memset(p, 0, 4);
    PutUShort(p + 4, static_cast<UShort_t>(version));
    return cntpos;
  }
  // The same with the version of CL, which is tagged for the file.
  Int_t WriteVersion(const TClass* cl, Bool_t useBcnt);
  // Fills the byte count reserved at buffer offset CNTPOS.
  void SetByteCount(Int_t cntpos) {
    PatchUInt(cntpos, static_cast<UInt_t>(fCur - cntpos - 4) | kByteCountMask);
  }

  // Writes a class tag: the name the first time, a reference later.
  void WriteClass(const TClass* cl);
  // Writes a pointer to an object: null tag, reference to an object already
  // in this buffer, or byte count + class tag + the object's own streaming.
  void WriteObjectAny(const TObject* obj);

  // --- reading
  void ReadBytes(void* p, Int_t n) {
    Need(n);
    std::memcpy(p, fData + fCur, static_cast<size_t>(n));
    fCur += n;
  }
  void Skip(Int_t n) {
    Need(n);
    fCur += n;
  }
  Bool_t ReadBool() { return ReadUChar() != 0; }
  Char_t ReadChar() { return static_cast<Char_t>(ReadUChar()); }
  UChar_t ReadUChar() {
    Need(1);
    return static_cast<UChar_t>(fData[fCur++]);
  }
  Short_t ReadShort() { return static_cast<Short_t>(ReadUShort()); }
  UShort_t ReadUShort() {
    UShort_t v;
    ReadBytes(&v, 2);
    return __builtin_bswap16(v);
  }
  Int_t ReadInt() { return static_cast<Int_t>(ReadUInt()); }
  UInt_t ReadUInt() {
    UInt_t v;
    ReadBytes(&v, 4);
    return __builtin_bswap32(v);
  }
  Long64_t ReadLong64() { return static_cast<Long64_t>(ReadULong64()); }
  ULong64_t ReadULong64() {
    ULong64_t v;
    ReadBytes(&v, 8);
    return __builtin_bswap64(v);
  }
  Float_t ReadFloat() {
    UInt_t u = ReadUInt();
    Float_t v;
    std::memcpy(&v, &u, 4);
    return v;
  }
  Double_t ReadDouble() {
    ULong64_t u = ReadULong64();
    Double_t v;
    std::memcpy(&v, &u, 8);
    return v;
  }
  void ReadFastArray(Int_t* a, Int_t n);
  void ReadFastArray(Float_t* a, Int_t n);
  void ReadFastArray(Double_t* a, Int_t n);
  std::string ReadTString();
  std::string ReadCString();

  // Reads a version (and the byte count before it, if any).  *START gets
  // the record position of the byte count, *BCNT the count (0 if none).
  Version_t ReadVersion(UInt_t* start = nullptr, UInt_t* bcnt = nullptr);
  // Checks that an object that started at START with byte count BCNT ended
  // at the cursor; reports a mismatch and moves the cursor to the end the
  // count gives.  Returns 0 when the count matched.
  Int_t CheckByteCount(UInt_t start, UInt_t bcnt, const char* classname);
  // Moves the cursor to the end of an object started at START with BCNT.
  void SkipObject(UInt_t start, UInt_t bcnt) { SetPos(start + 4 + bcnt); }

  // Reads a class tag; returns the class (null for a class that is not
  // known here; *NAME gets its name either way).
  TClass* ReadClass(std::string* name = nullptr);
  // Reads a pointer written by WriteObjectAny.  Objects of classes that are
  // not known here are skipped (null is returned; *SKIPPED names the class).
  TObject* ReadObjectAny(std::string* skipped = nullptr);

private:
  void TagNewStreamerInfo(const TClass* cl);
  void Grow(Int_t need);
  void Need(Int_t n) const {
    if (n < 0 || fCur + n > fSize) Overrun(n);
  }
  [[noreturn]] void Overrun(Int_t n) const;

  // Objects written in the current record or entry and their tags: open
  // addressing on the object's address, emptied by advancing a generation
  // number, so that an entry neither allocates nor clears the table.
  class ObjTagTable {
  public:
    const UInt_t* Find(const void* key) const;
    void Insert(const void* key, UInt_t tag);
    void Clear() {
      if (fCount) NewGeneration();
    }

  private:
    struct Slot {
      const void* key = nullptr;
      UInt_t tag = 0;
      UInt_t gen = 0;
    };
    static size_t Hash(const void* key, size_t mask) {
      auto h = reinterpret_cast<uintptr_t>(key) * static_cast<uintptr_t>(0x9E3779B97F4A7C15ull);
      return static_cast<size_t>(h >> 32) & mask;
    }
    void Grow();
    void NewGeneration();
    std::vector<Slot> fSlots;
    UInt_t fGen = 1;
    size_t fCount = 0;
  };

  struct MapItem {
    TObject* obj = nullptr;
    TClass* cl = nullptr;
    std::string clname; // for classes not known here
    bool isClass = false;
  };

  EMode fMode;
  std::vector<char> fWrite;    // storage of a write buffer
  const char* fData = nullptr; // bytes of the buffer (either mode)
  Int_t fSize = 0;             // usable bytes (read) or capacity (write)
  Int_t fCur = 0;              // cursor offset
  Int_t fDisplacement = 0;     // record position of buffer byte 0
  std::unordered_set<const TClass*>* fClassTags = nullptr;
  TFile* fInfoFile = nullptr;
  std::vector<TObject*>* fCreated = nullptr;
  // write maps: object or class -> tag
  ObjTagTable fObjTags;
  std::vector<std::pair<const TClass*, UInt_t>> fClassTagsWritten;
  // read map: tag -> object or class
  std::unordered_map<UInt_t, MapItem> fReadMap;
};
