/*
 * Implements a directory backed by a ROOT-format file, read or written whole. For reading, the
 * whole file is loaded into fData; the header, the top directory record and the list of key
 * headers are parsed, then the streamer information, and Get rebuilds objects from keys through
 * TKey::ReadObj. For writing, records are appended in sequence at fEND: WriteTObject streams an
 * object after a reserved header space, and WriteKeyed fills in the key, compresses and appends.
 * Close writes the streamer information, the keys list and the free segments, then rewrites the
 * header at 0 and the directory record at fBEGIN with the final positions. Past a settable mark,
 * 64-bit positions are used.
 */
#include "deps/root/TFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>

#include "deps/root/RZip.h"
#include "deps/root/TBuffer.h"
#include "deps/root/TClass.h"
#include "deps/root/TError.h"
#include "deps/root/TStreamerInfo.h"
#include "deps/root/TTree.h"

// Packs local time into fields: years since 1995 from bit 26, month from 22, day from 17, hour
// from 12, minute from 6, and seconds in the low bits. Example: 2000-01-02 03:04:05 gives
// (5<<26)|(1<<22)|(2<<17)|(3<<12)|(4<<6)|5. The code is computed again only when the second
// changes, and years before 1995 count as 1995.
UInt_t vroot_datime_now() {
  static std::time_t last = 0;
  static UInt_t code = 0;
  std::time_t now = std::time(nullptr);
  if (now != last) {
    std::tm tm{};
    localtime_r(&now, &tm);
    int year = tm.tm_year + 1900;
    if (year < 1995) year = 1995;
    code = (static_cast<UInt_t>(year - 1995) << 26) | (static_cast<UInt_t>(tm.tm_mon + 1) << 22) |
           (static_cast<UInt_t>(tm.tm_mday) << 17) | (static_cast<UInt_t>(tm.tm_hour) << 12) |
           (static_cast<UInt_t>(tm.tm_min) << 6) | static_cast<UInt_t>(tm.tm_sec);
    last = now;
  }
  return code;
}

namespace {

// Offset past which keys, headers and free segments use 64-bit positions.
Long64_t gBigFileMark = TFile::kStartBigFile;

// Size of a string as streamed: one length byte plus the characters under 255, else a marker byte,
// a 4-byte length and the characters; "abc" takes 4 bytes, 300 characters take 305.
Int_t tstringLength(const char* s) {
  Int_t n = static_cast<Int_t>(std::strlen(s));
  return n < 255 ? n + 1 : n + 5;
}

} // namespace

Long64_t vroot_set_big_file_threshold(Long64_t mark) {
  Long64_t old = gBigFileMark;
  // Zero or a negative value restores the default; the previous mark is returned so it can be
  // restored.
  gBigFileMark = mark > 0 ? mark : static_cast<Long64_t>(TFile::kStartBigFile);
  return old;
}

Long64_t vroot_big_file_threshold() { return gBigFileMark; }

namespace {

std::vector<std::pair<std::string, std::string>>& writePaths() {
  // Name and path pairs, kept in the order they were set.
  static std::vector<std::pair<std::string, std::string>> p;
  return p;
}

// The path a new file of name FNAME is written to: its own; FNAME itself
// while no file has one; null when only other names have one (their
// writer puts its files in place, and no other file is made).
const char* writePath(const char* fname) {
  for (const auto& [name, path] : writePaths())
    if (name == fname) return path.c_str();
  return writePaths().empty() ? fname : nullptr;
}

// The names given a write path, for a message.
std::string writtenNames() {
  std::string s;
  for (const auto& p : writePaths()) s += (s.empty() ? "" : ", ") + p.first;
  return s;
}

} // namespace

void vroot_set_write_path(const char* name, const char* path) {
  if (!name) return;
  auto& p = writePaths();
  // An earlier entry for NAME is dropped first, so each name has at most one path; a null or empty
  // PATH only removes it.
  for (auto it = p.begin(); it != p.end(); ++it)
    if (it->first == name) {
      p.erase(it);
      break;
    }
  if (path && *path) p.emplace_back(name, path);
}

// ------------------------------------------------------------------ TKey

ClassImp(TKey)

    void TKey::Dictionary() {
  if (TClass::GetClass("TKey")) return;
  auto* cl = new TClass("TKey", 4, "Header description of a logical record on file", sizeof(TKey));
  cl->SetTObject(kTRUE);
  TClass::Register(cl);
}

void TKey::Streamer(TBuffer& b) {
  if (b.IsReading())
    ReadHeader(b);
  else
    WriteHeader(b);
}

// Fixed part: nbytes 4, version 2, objlen 4, datime 4, keylen 2, cycle 2, then two seeks of 4
// bytes (26) or of 8 (34), plus the three strings. Example: "TH1F", "h", "t" in a small file give
// 26 + 5 + 2 + 2 = 35.
Int_t TKey::HeaderLength(const char* classname, const char* name, const char* title, bool big) {
  return (big ? 34 : 26) + tstringLength(classname) + tstringLength(name) + tstringLength(title);
}

void TKey::Set(const char* classname, const char* name, const char* title, Short_t cycle,
               Long64_t seekKey, Long64_t seekPdir, Int_t keylen, Int_t objlen, Int_t nbytes,
               bool big) {
  fClassName = classname;
  fName = name;
  fTitle = title;
  fCycle = cycle;
  fSeekKey = seekKey;
  fSeekPdir = seekPdir;
  fKeylen = static_cast<Short_t>(keylen);
  fObjlen = objlen;
  fNbytes = nbytes;
  // A version above 1000 tells ReadHeader and WriteHeader that the two seeks are 64-bit.
  fVersion = big ? 1004 : 4;
  fDatime = vroot_datime_now();
}

// The field order here and in ReadHeader must match exactly.
void TKey::WriteHeader(TBuffer& b) const {
  b.WriteInt(fNbytes);
  b.WriteShort(fVersion);
  b.WriteInt(fObjlen);
  b.WriteUInt(fDatime);
  b.WriteShort(fKeylen);
  b.WriteShort(fCycle);
  if (fVersion > 1000) {
    b.WriteLong64(fSeekKey);
    b.WriteLong64(fSeekPdir);
  } else {
    b.WriteInt(static_cast<Int_t>(fSeekKey));
    b.WriteInt(static_cast<Int_t>(fSeekPdir));
  }
  b.WriteTString(fClassName);
  b.WriteTString(fName);
  b.WriteTString(fTitle);
}

void TKey::ReadHeader(TBuffer& b) {
  fNbytes = b.ReadInt();
  fVersion = b.ReadShort();
  fObjlen = b.ReadInt();
  fDatime = b.ReadUInt();
  fKeylen = b.ReadShort();
  fCycle = b.ReadShort();
  if (fVersion > 1000) {
    fSeekKey = b.ReadLong64();
    fSeekPdir = b.ReadLong64();
  } else {
    fSeekKey = b.ReadInt();
    fSeekPdir = b.ReadInt();
  }
  fClassName = b.ReadTString();
  fName = b.ReadTString();
  fTitle = b.ReadTString();
}

Bool_t TKey::ReadPayload(std::vector<char>& out) const {
  if (!fFile) return kFALSE;
  // The header must fit inside the record and the uncompressed length must not be negative.
  if (fNbytes < fKeylen || fObjlen < 0 || fKeylen <= 0) {
    Error("TKey::ReadObj", "key %s has bad lengths (nbytes %d, keylen %d, objlen %d)", GetName(),
          fNbytes, fKeylen, fObjlen);
    return kFALSE;
  }
  // The record must lie wholly inside the loaded file, or null is returned.
  const char* rec = fFile->RecordAt(fSeekKey, fNbytes);
  if (!rec) {
    Error("TKey::ReadObj", "record of key %s (%d bytes at %lld) lies outside the file %s",
          GetName(), fNbytes, fSeekKey, fFile->GetName());
    return kFALSE;
  }
  out.resize(static_cast<size_t>(fObjlen));
  // An uncompressed payload is the fObjlen bytes following the header; example: nbytes 100 and
  // keylen 40 leave 60 stored bytes.
  if (!IsCompressed()) {
    std::memcpy(out.data(), rec + fKeylen, static_cast<size_t>(fObjlen));
    return kTRUE;
  }
  std::string err;
  if (!R__unzip(rec + fKeylen, fNbytes - fKeylen, out.data(), fObjlen, &err)) {
    Error("TKey::ReadObj", "cannot decompress key %s: %s", GetName(), err.c_str());
    return kFALSE;
  }
  return kTRUE;
}

TObject* TKey::ReadObj() const {
  TClass* cl = TClass::GetClass(GetClassName());
  // Only a registered class derived from TObject with a default constructor can be rebuilt.
  if (!cl || !cl->InheritsFromTObject() || !cl->HasDefaultConstructor()) {
    Error("TKey::ReadObj", "unknown class %s of key %s", GetClassName(), GetName());
    return nullptr;
  }
  std::vector<char> payload;
  if (!ReadPayload(payload)) return nullptr;
  TObject* obj = cl->NewObject();
  TBuffer b(payload.data(), fObjlen, fKeylen);
  b.SetStreamerInfos(fFile);
  try {
    // A stream error deletes the half-built object and returns null rather than a partial object.
    obj->Streamer(b);
  } catch (const TBufferError& e) {
    Error("TKey::ReadObj", "cannot read %s %s from %s: %s", GetClassName(), GetName(),
          fFile->GetName(), e.what());
    delete obj;
    return nullptr;
  }
  return obj;
}

void TKey::Print(Option_t*) const {
  std::printf("TKey Name = %s, Title = %s, Cycle = %d\n", GetName(), GetTitle(), fCycle);
}

void TKey::ls(Option_t*) const {
  std::printf("KEY: %s\t%s;%d\t%s\n", GetClassName(), GetName(), fCycle, GetTitle());
}

// ----------------------------------------------------------------- TFile

ClassImp(TFile)

    void TFile::Dictionary() {
  if (TClass::GetClass("TFile")) return;
  auto* cl = new TClass("TFile", 8, "ROOT file", sizeof(TFile));
  cl->SetTObject(kTRUE);
  TClass::Register(cl);
}

void TFile::Streamer(TBuffer&) { Error("TFile::Streamer", "files are not streamed"); }

// Returns null instead of a zombie file, so callers need no IsZombie check.
TFile* TFile::Open(const char* fname, Option_t* option, const char* ftitle, Int_t compress) {
  auto* f = new TFile(fname, option, ftitle, compress);
  if (!f->IsOpen()) {
    delete f;
    return nullptr;
  }
  return f;
}

TFile::TFile(const char* fname, Option_t* option, const char* ftitle, Int_t compress)
    : TDirectory(fname ? fname : "", ftitle ? ftitle : "", nullptr), fKeys(new TList) {
  fKeys->SetOwner();
  fOption = option ? option : "";
  // Option rules: case is ignored, empty means READ, NEW means CREATE, UPDATE is refused, and
  // anything other than CREATE or RECREATE opens for reading.
  fOption.ToUpper();
  if (fOption.IsNull()) fOption = "READ";
  if (fOption == "NEW") fOption = "CREATE";
  bool create = fOption == "CREATE", recreate = fOption == "RECREATE";
  if (fOption == "UPDATE") {
    Error("TFile::TFile", "file %s: option UPDATE is not supported", GetName());
    MakeZombie();
    return;
  }
  if (!create && !recreate) fOption = "READ";

  // The setting is algorithm * 100 + level: 101 gives 101, 0 gives 0, 209 warns and gives 109, and
  // a negative value gives 101. fCompress is 0 only when both parts are 0.
  Int_t alg = compress / 100, level = compress % 100;
  if (compress < 0) alg = 1, level = 1;
  if (alg > 1) {
    Warning("TFile::TFile", "compression algorithm %d is not available; zlib is used", alg);
    alg = 1;
  }
  if (level > 9) level = 9;
  fCompress = level == 0 && alg == 0 ? 0 : 100 + level;

  if (!fname || !*fname) {
    Error("TFile::TFile", "file name is empty");
    MakeZombie();
    return;
  }
  struct stat st;
  // Existence is tested on the given name, not on the write path, so CREATE fails when FNAME
  // exists even if the write path differs.
  bool exists = ::stat(fname, &st) == 0;
  const char* path = create || recreate ? writePath(fname) : fname;
  if (!path) {
    Error("TFile::TFile", "file %s is not created: the files this run writes are %s", fname,
          writtenNames().c_str());
    MakeZombie();
    return;
  }
  if (create && exists) {
    Error("TFile::TFile", "file %s already exists", fname);
    MakeZombie();
    return;
  }
  if (create || recreate) {
    // The file is truncated or created at the write path, which may differ from FNAME.
    fFd = std::fopen(path, "wb");
    if (!fFd) {
      SysError("TFile::TFile", "file %s can not be opened", fname);
      MakeZombie();
      return;
    }
    std::setvbuf(fFd, nullptr, _IOFBF, 1 << 20);
    fWritable = true;
    // RECREATE is recorded as CREATE once the file is open.
    fOption = "CREATE";
    Init(true);
  } else {
    // The whole file is read into memory; anything shorter than 64 bytes is rejected.
    std::ifstream in(fname, std::ios::binary);
    if (!exists || !in) {
      Error("TFile::TFile", "file %s does not exist", fname);
      MakeZombie();
      return;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0);
    fData.resize(static_cast<size_t>(size));
    if (size > 0) in.read(fData.data(), size);
    if (!in || size < 64) {
      Error("TFile::Init", "%s not a ROOT file", fname);
      fData.clear();
      MakeZombie();
      return;
    }
    Init(false);
    if (IsZombie()) {
      fData.clear();
      return;
    }
  }
  // Only files that opened without error are listed as open and become the current directory.
  gROOT->GetListOfFiles()->Add(this);
  cd();
}

TFile::~TFile() {
  // Close plus both removals ensure a deleted file is in neither the open-files nor the
  // closed-objects list.
  Close();
  TClass::ForgetTags();
  // gROOT is the same call; the check avoids a null top directory during final cleanup.
  if (vroot_GetROOT()) {
    gROOT->GetListOfFiles()->Remove(this);
    gROOT->GetListOfClosedObjects()->Remove(this);
  }
  delete fKeys;
  delete fInfos;
}

void TFile::Init(bool create) {
  if (create) {
    // A new file gets both dates set to now and a random 16-byte UUID filled from four 32-bit
    // draws.
    fDatimeC = fDatimeM = vroot_datime_now();
    std::random_device rd;
    for (int i = 0; i < 16; i += 4) {
      UInt_t r = rd();
      std::memcpy(fUUID + i, &r, 4);
    }
    // UUID version 4 (random) marks.
    fUUID[6] = static_cast<unsigned char>((fUUID[6] & 0x0f) | 0x40);
    fUUID[8] = static_cast<unsigned char>((fUUID[8] & 0x3f) | 0x80);
    fKeylenDir = TKey::HeaderLength("TFile", GetName(), GetTitle(), false);
    // fEND reserves fNbytesName + 60 bytes at fBEGIN for the directory record, which
    // WriteDirectoryRecord fills exactly, so the next record starts at the file's true end.
    fNbytesName = fKeylenDir + tstringLength(GetName()) + tstringLength(GetTitle());
    fEND = fBEGIN + fNbytesName + 60;
    // Header and directory record are written now with provisional values and rewritten by Close.
    WriteHeader();
    WriteDirectoryRecord();
    return;
  }
  // A failed header makes the file a zombie; problems with the streamer information are only
  // reported.
  if (!ReadHeader()) {
    MakeZombie();
    return;
  }
  ReadStreamerInfo();
}

bool TFile::ReadHeader() {
  // The file header is read from at most the first 100 bytes.
  TBuffer h(fData.data(), static_cast<Int_t>(std::min<size_t>(fData.size(), 100)));
  try {
    char magic[4];
    h.ReadBytes(magic, 4);
    if (std::memcmp(magic, "root", 4) != 0) {
      Error("TFile::Init", "%s not a ROOT file", GetName());
      return false;
    }
    fVersion = h.ReadInt();
    // A version of at least 1000000 marks a big file with 64-bit end, free and info positions.
    bool big = fVersion >= 1000000;
    fBEGIN = h.ReadInt();
    fEND = big ? h.ReadLong64() : h.ReadInt();
    fSeekFree = big ? h.ReadLong64() : h.ReadInt();
    fNbytesFree = h.ReadInt();
    h.ReadInt(); // number of free segments
    fNbytesName = h.ReadInt();
    fUnits = h.ReadUChar();
    fCompress = h.ReadInt();
    fSeekInfo = big ? h.ReadLong64() : h.ReadInt();
    fNbytesInfo = h.ReadInt();
    h.ReadUShort();
    h.ReadBytes(fUUID, 16);
    if (fEND > static_cast<Long64_t>(fData.size()))
      Warning("TFile::Init", "file %s is truncated at %zu bytes: should be %lld", GetName(),
              fData.size(), fEND);

    // The top directory record.
    const char* rec = RecordAt(fBEGIN, 34);
    // RecordAt ensures fBEGIN + 34 lies within the data, so the subtraction on the next line
    // cannot go below zero.
    if (!rec || fNbytesName <= 0 || fNbytesName > 100000) {
      Error("TFile::Init", "file %s has a damaged directory record", GetName());
      return false;
    }
    TBuffer d(fData.data() + fBEGIN,
              static_cast<Int_t>(std::min<size_t>(fData.size() - static_cast<size_t>(fBEGIN),
                                                  static_cast<size_t>(fNbytesName) + 60)));
    TKey dirkey(this);
    dirkey.ReadHeader(d);
    fKeylenDir = dirkey.GetKeylen();
    d.ReadTString(); // the name stays as opened
    fTitle = d.ReadTString();
    // Skips the key header and the two strings to reach the directory fields.
    d.SetBufferOffset(fNbytesName);
    Version_t dv = d.ReadShort();
    fDatimeC = d.ReadUInt();
    fDatimeM = d.ReadUInt();
    fNbytesKeys = d.ReadInt();
    d.ReadInt(); // fNbytesName again
    // A directory version above 1000 uses 64-bit seeks.
    bool bigdir = dv > 1000;
    fSeekDir = bigdir ? d.ReadLong64() : d.ReadInt();
    if (bigdir)
      d.ReadLong64();
    else
      d.ReadInt(); // parent
    fSeekKeys = bigdir ? d.ReadLong64() : d.ReadInt();

    // The keys list.
    if (fSeekKeys > 0) {
      const char* k = RecordAt(fSeekKeys, fNbytesKeys);
      if (!k) {
        Error("TFile::Init", "file %s: keys list outside the file", GetName());
        return false;
      }
      TBuffer kb(k, fNbytesKeys);
      TKey head(this);
      head.ReadHeader(kb);
      kb.SetBufferOffset(head.GetKeylen());
      // The keys list is a key header, a count, then one key header per key.
      Int_t nkeys = kb.ReadInt();
      for (Int_t i = 0; i < nkeys; ++i) {
        auto* key = new TKey(this);
        key->ReadHeader(kb);
        fKeys->Add(key);
      }
    }
  } catch (const TBufferError& e) {
    Error("TFile::Init", "file %s is damaged: %s", GetName(), e.what());
    return false;
  }
  return true;
}

void TFile::ReadStreamerInfo() {
  delete fInfos;
  fInfos = new TList;
  fInfos->SetOwner();
  // Missing streamer information leaves an empty list and only a warning.
  if (fSeekInfo <= 0 || fNbytesInfo <= 0) {
    Warning("TFile::ReadStreamerInfo", "file %s has no streamer information", GetName());
    return;
  }
  const char* rec = RecordAt(fSeekInfo, fNbytesInfo);
  if (!rec) {
    Error("TFile::ReadStreamerInfo", "file %s: streamer information outside the file", GetName());
    return;
  }
  TKey key(this);
  try {
    TBuffer kb(rec, fNbytesInfo);
    key.ReadHeader(kb);
  } catch (const TBufferError& e) {
    Error("TFile::ReadStreamerInfo", "file %s: %s", GetName(), e.what());
    return;
  }
  std::vector<char> payload;
  if (!key.ReadPayload(payload)) return;
  TBuffer b(payload.data(), key.GetObjlen(), key.GetKeylen());
  try {
    // A stream error keeps whatever entries were read before it.
    fInfos->Streamer(b);
  } catch (const TBufferError& e) {
    Error("TFile::ReadStreamerInfo", "file %s: %s", GetName(), e.what());
  }
  fInfos->SetOwner();
  for (TObject* o : *fInfos)
    if (o->IsA() == TList::Class()) static_cast<TList*>(o)->SetOwner();
}

TList* TFile::GetStreamerInfoList() {
  // Lazily creates an empty owning list when none has been read.
  if (!fInfos) {
    fInfos = new TList;
    fInfos->SetOwner();
  }
  return fInfos;
}

const TStreamerInfo* TFile::FindStreamerInfo(const char* name, Int_t version) {
  if (!fInfos) return nullptr;
  for (TObject* o : *fInfos) {
    if (o->IsA() != TStreamerInfo::Class()) continue;
    auto* si = static_cast<TStreamerInfo*>(o);
    // A negative VERSION matches any version; the first match in list order wins.
    if (std::strcmp(si->GetName(), name) == 0 && (version < 0 || si->GetClassVersion() == version))
      return si;
  }
  return nullptr;
}

const char* TFile::RecordAt(Long64_t pos, Int_t n) const {
  // Example: with 1000 bytes loaded, position 990 and length 20 give null; a zero length at
  // position 1000 gives the end pointer.
  if (pos < 0 || n < 0 || static_cast<size_t>(pos) + static_cast<size_t>(n) > fData.size())
    return nullptr;
  return fData.data() + pos;
}

TKey* TFile::GetKey(const char* name, Short_t cycle) const {
  TKey* best = nullptr;
  for (TObject* o : *fKeys) {
    auto* k = static_cast<TKey*>(o);
    if (std::strcmp(k->GetName(), name) != 0) continue;
    // Cycle 9999 asks for the highest cycle of the name; any other value must match exactly.
    if (cycle != 9999) {
      if (k->GetCycle() == cycle) return k;
      continue;
    }
    if (!best || k->GetCycle() > best->GetCycle()) best = k;
  }
  return best;
}

TObject* TFile::Get(const char* namecycle) {
  std::string name(namecycle ? namecycle : "");
  Short_t cycle = 9999;
  size_t semi = name.find(';');
  if (semi != std::string::npos) {
    // "h;3" asks for cycle 3 of "h"; a plain "h" asks for the highest; text after ';' that is not
    // a number gives cycle 0.
    cycle = static_cast<Short_t>(std::atoi(name.c_str() + semi + 1));
    name.erase(semi);
  }
  // An object already in memory is returned whatever cycle was asked for.
  if (TObject* obj = FindObject(name.c_str())) return obj;
  TKey* key = GetKey(name.c_str(), cycle);
  if (!key) return nullptr;
  TDirectory* cur = gDirectory;
  // The file is made current while streaming and the previous directory restored afterwards.
  gDirectory = this;
  TObject* obj = key->ReadObj();
  gDirectory = cur;
  // Trees read from a file belong to it, as those made in it.
  if (obj && obj->InheritsFrom("TTree")) static_cast<TTree*>(obj)->SetDirectory(this);
  return obj;
}

// Returns the offset where the data begins and advances fEND; returns -1, marking a write error,
// when no file is open or the write fails. A zero length writes nothing and returns fEND.
Long64_t TFile::AppendRecord(const char* data, Int_t n) {
  if (!fFd) return -1;
  Long64_t pos = fEND;
  if (n > 0 && std::fwrite(data, 1, static_cast<size_t>(n), fFd) != static_cast<size_t>(n)) {
    SysError("TFile::WriteBuffer", "error writing to file %s", GetName());
    fWriteError = true;
    return -1;
  }
  fEND += n;
  return pos;
}

// Keys written once fEND has passed the mark get 64-bit seeks.
bool TFile::BigKeyNext() const { return fEND > gBigFileMark; }

// Both bounds are inclusive.
void TFile::AddFreeSegment(Long64_t first, Long64_t last) { fFree.emplace_back(first, last); }

TKey* TFile::WriteKeyed(TBuffer& b, const char* classname, const char* name, const char* title,
                        Short_t cycle, bool compress, bool listed, Long64_t seekPdir) {
  // B holds keylen reserved bytes followed by the object's bytes; this keylen must equal the one
  // the caller reserved, which holds while fEND is unchanged between the two calls.
  bool big = BigKeyNext();
  Int_t keylen = TKey::HeaderLength(classname, name, title, big);
  Int_t objlen = b.Length() - keylen;
  const char* payload = b.Buffer() + keylen;
  Int_t stored = objlen;
  int zlen = 0;
  // Compression is tried only when asked for, with a level above 0, and for payloads over 256
  // bytes; otherwise the raw bytes are stored.
  const char* zipped = compress && GetCompressionLevel() > 0 && objlen > 256
                           ? R__zip(GetCompressionLevel(), payload, objlen, &zlen)
                           : nullptr;
  if (zipped) {
    payload = zipped;
    stored = zlen;
  }
  auto* key = new TKey(this);
  // The key's position is the current end, and its total length is the header plus the stored
  // (possibly compressed) bytes.
  key->Set(classname, name, title, cycle, fEND, seekPdir, keylen, objlen, keylen + stored, big);
  TBuffer hb(TBuffer::kWrite, keylen);
  key->WriteHeader(hb);
  if (AppendRecord(hb.Buffer(), keylen) < 0 || AppendRecord(payload, stored) < 0) {
    delete key;
    return nullptr;
  }
  // Listed keys go before the first key of the same name, else at the end: [a;1, b;1] plus a;2
  // gives [a;2, a;1, b;1]. Unlisted keys are only returned to the caller.
  if (listed) {
    // Newer cycles of a name stand before the older ones.
    TList* keys = fKeys;
    std::vector<TObject*> all;
    for (TObject* o : *keys) all.push_back(o);
    keys->Clear();
    bool placed = false;
    for (TObject* o : all) {
      if (!placed && std::strcmp(o->GetName(), name) == 0) {
        keys->Add(key);
        placed = true;
      }
      keys->Add(o);
    }
    if (!placed) keys->Add(key);
  }
  return key;
}

Int_t TFile::WriteTObject(const TObject* obj, const char* name, Int_t option, Int_t bufsize) {
  if (!obj) return 0;
  if (!IsWritable()) {
    Error("TFile::WriteTObject", "file %s is not writable; object %s not written", GetName(),
          obj->GetName());
    return 0;
  }
  // An empty or null name falls back to the object's own name.
  const char* oname = name && *name ? name : obj->GetName();
  const char* classname = obj->ClassName();
  const char* title = obj->GetTitle();
  Short_t cycle = 1;
  std::vector<TKey*> old;
  for (TObject* o : *fKeys)
    if (std::strcmp(o->GetName(), oname) == 0) old.push_back(static_cast<TKey*>(o));
  // Overwrite turns the bytes of every older key of the name into free segments and drops those
  // keys, so the new key is cycle 1.
  if (option & 2) { // kOverwrite
    for (TKey* k : old) {
      AddFreeSegment(k->GetSeekKey(), k->GetSeekKey() + k->GetNbytes() - 1);
      fKeys->Remove(k);
      delete k;
    }
  } else {
    // Otherwise the cycle is one above the highest existing: cycles 1 and 3 give 4.
    for (TKey* k : old) cycle = std::max<Short_t>(cycle, static_cast<Short_t>(k->GetCycle() + 1));
  }
  Int_t keylen = TKey::HeaderLength(classname, oname, title, BigKeyNext());
  // The header space is reserved at the front, and at least 256 bytes follow it.
  TBuffer b(TBuffer::kWrite, std::max(bufsize, keylen + 256));
  b.SetBufferOffset(keylen);
  // Classes streamed are recorded so that Close writes their streamer information.
  b.SetClassTags(&fClassTags);
  try {
    const_cast<TObject*>(obj)->Streamer(b);
  } catch (const TBufferError& e) {
    Error("TFile::WriteTObject", "cannot write %s %s: %s", classname, oname, e.what());
    return 0;
  }
  TKey* key = WriteKeyed(b, classname, oname, title, cycle, true, true);
  // Returns the bytes written, or 0 on any failure.
  return key ? key->GetNbytes() : 0;
}

Int_t TFile::Write(const char*, Int_t option, Int_t bufsize) {
  if (!IsWritable()) {
    Error("TFile::Write", "file %s not opened in write mode", GetName());
    return 0;
  }
  TDirectory* cur = gDirectory;
  cd();
  Int_t nbytes = 0;
  std::vector<TObject*> objs;
  // A copy of the list is iterated, as writing an object may change the directory's list.
  for (TObject* o : *fList) objs.push_back(o);
  for (TObject* o : objs) nbytes += o->Write(nullptr, option, bufsize);
  gDirectory = cur;
  return nbytes;
}

void TFile::WriteStreamerInfo() {
  // The information list is itself a TList, so TList and the classes it depends on are always
  // included.
  fClassTags.insert(TList::Class());
  for (const TClass* dep : TList::Class()->GetDependencies()) fClassTags.insert(dep);
  std::vector<const TClass*> classes(fClassTags.begin(), fClassTags.end());
  // Sorting by name gives the same record order regardless of set order.
  std::sort(classes.begin(), classes.end(), [](const TClass* a, const TClass* b) {
    return std::strcmp(a->GetName(), b->GetName()) < 0;
  });
  TList list;
  for (const TClass* cl : classes) {
    if (!cl->GetStreamerInfo()) continue;
    cl->GetCheckSum();
    list.Add(cl->GetStreamerInfo());
  }
  Int_t keylen = TKey::HeaderLength("TList", "StreamerInfo", "Doubly linked list", BigKeyNext());
  TBuffer b(TBuffer::kWrite, 16384);
  b.SetBufferOffset(keylen);
  list.Streamer(b);
  // Neither compressed-off nor listed: its position and size go into the file header instead, and
  // the key is freed.
  TKey* key = WriteKeyed(b, "TList", "StreamerInfo", "Doubly linked list", 1, true, false);
  if (key) {
    fSeekInfo = key->GetSeekKey();
    fNbytesInfo = key->GetNbytes();
    delete key;
  }
}

void TFile::WriteKeysList() {
  Int_t keylen = TKey::HeaderLength("TFile", GetName(), GetTitle(), BigKeyNext());
  // The count comes before the key headers, matching what ReadHeader expects.
  TBuffer b(TBuffer::kWrite, keylen + 4 + 64 * (fKeys->GetSize() + 1));
  b.SetBufferOffset(keylen);
  b.WriteInt(fKeys->GetSize());
  for (TObject* o : *fKeys) static_cast<TKey*>(o)->WriteHeader(b);
  // ROOT sizes the list of a big file 8 bytes longer; they stay zero.
  if (BigKeyNext()) b.WriteLong64(0);
  TKey* key = WriteKeyed(b, "TFile", GetName(), GetTitle(), 1, false, false);
  if (key) {
    fSeekKeys = key->GetSeekKey();
    fNbytesKeys = key->GetNbytes();
    delete key;
  }
}

void TFile::WriteFreeSegments() {
  Int_t keylen = TKey::HeaderLength("TFile", GetName(), GetTitle(), BigKeyNext());
  // A segment ending past the mark has 64-bit bounds (18 bytes, not 10).
  auto segBytes = [](Long64_t last) { return last > gBigFileMark ? 18 : 10; };
  Int_t listed = 0;
  for (const auto& seg : fFree) listed += segBytes(seg.second);
  // The free space after the end runs to the mark, and past it to the next
  // of the marks ROOT moves it by (10^9 bytes at a time).
  auto tailEnd = [](Long64_t end) {
    if (end <= gBigFileMark) return gBigFileMark;
    // Example with a mark M: an end at or below M gives M; M + 1 gives M + 10^9.
    return gBigFileMark + (end - gBigFileMark + 999999999) / 1000000000 * 1000000000;
  };
  // The tail starts right after this record, so its length counts the tail segment itself: 10
  // bytes, or 18 when the tail reaches past the mark.
  Long64_t endAfter = fEND + keylen + listed + 10;
  if (tailEnd(endAfter) > gBigFileMark) endAfter = fEND + keylen + listed + 18;
  Long64_t tailLast = tailEnd(endAfter);
  TBuffer b(TBuffer::kWrite, keylen + listed + 18);
  b.SetBufferOffset(keylen);
  auto writeSeg = [&b, &segBytes](Long64_t first, Long64_t last) {
    if (segBytes(last) == 18) {
      b.WriteShort(1001);
      b.WriteLong64(first);
      b.WriteLong64(last);
    } else {
      b.WriteShort(1);
      b.WriteInt(static_cast<Int_t>(first));
      b.WriteInt(static_cast<Int_t>(last));
    }
  };
  for (const auto& [first, last] : fFree) writeSeg(first, last);
  // The free space after the end is always written last, which is why the header counts
  // fFree.size() + 1 segments.
  writeSeg(endAfter, tailLast);
  TKey* key = WriteKeyed(b, "TFile", GetName(), GetTitle(), 1, false, false);
  if (key) {
    fSeekFree = key->GetSeekKey();
    fNbytesFree = key->GetNbytes();
    delete key;
  }
}

void TFile::WriteHeader() {
  // Past the mark: version + 1000000, 64-bit end, free and info seeks.
  bool big = fEND > gBigFileMark;
  // A big file is flagged by adding 1000000 to the version and setting 8-byte units.
  if (big) fUnits = 8;
  TBuffer b(TBuffer::kWrite, 100);
  b.WriteBytes("root", 4);
  b.WriteInt(big ? fVersion + 1000000 : fVersion);
  b.WriteInt(fBEGIN);
  if (big) {
    b.WriteLong64(fEND);
    b.WriteLong64(fSeekFree);
  } else {
    b.WriteInt(static_cast<Int_t>(fEND));
    b.WriteInt(static_cast<Int_t>(fSeekFree));
  }
  b.WriteInt(fNbytesFree);
  b.WriteInt(static_cast<Int_t>(fFree.size()) + 1);
  b.WriteInt(fNbytesName);
  b.WriteUChar(static_cast<UChar_t>(fUnits));
  b.WriteInt(fCompress);
  if (big)
    b.WriteLong64(fSeekInfo);
  else
    b.WriteInt(static_cast<Int_t>(fSeekInfo));
  b.WriteInt(fNbytesInfo);
  b.WriteUShort(1);
  b.WriteBytes(fUUID, 16);
  while (b.Length() < fBEGIN) b.WriteUChar(0);
  WriteAt(0, b.Buffer(), b.Length());
}

bool TFile::WriteAt(Long64_t pos, const char* data, Int_t n) {
  // Buffered appends are flushed before seeking, and the position is put back at the end so later
  // appends continue there.
  const bool ok = std::fflush(fFd) == 0 && std::fseek(fFd, pos, SEEK_SET) == 0 &&
                  std::fwrite(data, 1, static_cast<size_t>(n), fFd) == static_cast<size_t>(n) &&
                  std::fseek(fFd, 0, SEEK_END) == 0;
  if (!ok) {
    SysError("TFile::WriteBuffer", "error writing to file %s", GetName());
    fWriteError = true;
  }
  return ok;
}

void TFile::Flush() {
  if (!fFd || !fWritable) return;
  if (std::fflush(fFd) != 0 || std::ferror(fFd)) {
    // Only the first write error is reported.
    if (!fWriteError) SysError("TFile::Flush", "error writing to file %s", GetName());
    fWriteError = true;
  }
}

void TFile::WriteDirectoryRecord() {
  // Both forms fill exactly the 60 bytes reserved at Init: 48 bytes of fields plus 12 zero bytes
  // in the small form, 60 bytes of fields in the big one.
  Int_t objlen = (fNbytesName - fKeylenDir) + 60;
  TBuffer b(TBuffer::kWrite, fKeylenDir + objlen);
  TKey key(this);
  key.Set("TFile", GetName(), GetTitle(), 1, fBEGIN, 0, fKeylenDir, objlen, fKeylenDir + objlen,
          false);
  key.WriteHeader(b);
  b.WriteTString(fName);
  b.WriteTString(fTitle);
  // Version 1005 with 64-bit seeks once one of them lies past the mark;
  // the 12 bytes kept for that are then used.
  bool big = fSeekDir > gBigFileMark || fSeekKeys > gBigFileMark;
  b.WriteShort(big ? 1005 : 5);
  b.WriteUInt(fDatimeC);
  b.WriteUInt(fDatimeM);
  b.WriteInt(fNbytesKeys);
  b.WriteInt(fNbytesName);
  if (big) {
    b.WriteLong64(fSeekDir);
    b.WriteLong64(0);
    b.WriteLong64(fSeekKeys);
  } else {
    b.WriteInt(static_cast<Int_t>(fSeekDir));
    b.WriteInt(0);
    b.WriteInt(static_cast<Int_t>(fSeekKeys));
  }
  b.WriteUShort(1);
  b.WriteBytes(fUUID, 16);
  if (!big)
    for (int i = 0; i < 12; ++i) b.WriteUChar(0);
  WriteAt(fBEGIN, b.Buffer(), b.Length());
}

void TFile::Close(Option_t*) {
  if (!IsOpen()) return;
  // Records are written first and the header and directory record last, since those hold the
  // positions and sizes the earlier writes set.
  if (IsWritable()) WriteStreamerInfo();
  fList->Delete();
  if (IsWritable()) {
    fDatimeM = vroot_datime_now();
    WriteKeysList();
    WriteFreeSegments();
    WriteHeader();
    WriteDirectoryRecord();
    Flush();
    if (std::fclose(fFd) != 0) {
      SysError("TFile::Close", "error closing file %s", GetName());
      fWriteError = true;
    }
  } else if (fFd) {
    std::fclose(fFd);
  }
  fFd = nullptr;
  fWritable = false;
  // All read data, keys and streamer information are released; the file object itself lives on in
  // the closed-objects list.
  fData.clear();
  fData.shrink_to_fit();
  fKeys->Delete();
  delete fInfos;
  fInfos = nullptr;
  fFree.clear();
  fClassTags.clear();
  TClass::ForgetTags();
  if (TROOT* top = vroot_GetROOT()) {
    top->GetListOfFiles()->Remove(this);
    // Added once only, so closing twice leaves a single entry.
    if (!top->GetListOfClosedObjects()->FindObject(static_cast<const TObject*>(this)))
      top->GetListOfClosedObjects()->Add(this);
    // A closed file does not stay the current directory.
    if (gDirectory == this) gDirectory = top;
  }
}

void TFile::Print(Option_t*) const {
  Printf("TFile: name=%s, title=%s, option=%s", GetName(), GetTitle(), GetOption());
}

void TFile::ls(Option_t* option) const {
  std::printf("TFile**\t\t%s\t%s\n", GetName(), GetTitle());
  std::printf(" TFile*\t\t%s\t%s\n", GetName(), GetTitle());
  // Objects in memory are listed first, then the keys on disk.
  for (TObject* obj : *fList) {
    std::printf("  ");
    obj->ls(option);
  }
  for (TObject* o : *fKeys) {
    std::printf("  ");
    o->ls(option);
  }
}
