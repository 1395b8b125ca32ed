// ROOT files: header, top directory record, keys and their list, free
// segments and the streamer-information record; zlib compression at the
// file's level.  Files are created ("NEW"/"CREATE", "RECREATE") or read
// ("READ"); a file being written only grows at its end.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "deps/root/TDirectory.h"

class TBuffer;
class TFile;
class TStreamerInfo;

// Date and time packed as ROOT keeps it: (year-1995)<<26 | month<<22 |
// day<<17 | hour<<12 | minute<<6 | second.
UInt_t vroot_datime_now();

// Offset past which a file being written takes ROOT's large-file layout
// (64-bit offsets; TFile::kStartBigFile unless lowered, for tests); a value
// <= 0 restores the default.  Returns the previous one.
Long64_t vroot_set_big_file_threshold(Long64_t mark);
Long64_t vroot_big_file_threshold();

// Where a file created under NAME is written on disk until its writer puts
// it in place (a temporary in the same directory); the file keeps NAME as its
// own name.  A null or empty PATH forgets NAME.  While any name has a path,
// a file of a name without one is not created (an error, a zombie file).
void vroot_set_write_path(const char* name, const char* path);

// The header in front of every record of a file.
class TKey : public TNamed {
public:
  TKey() = default;
  explicit TKey(TFile* file) : fFile(file) {}

  Int_t GetNbytes() const { return fNbytes; }
  Int_t GetObjlen() const { return fObjlen; }
  Int_t GetKeylen() const { return fKeylen; }
  Short_t GetCycle() const { return fCycle; }
  Version_t GetVersion() const { return fVersion; }
  UInt_t GetDatime() const { return fDatime; }
  Long64_t GetSeekKey() const { return fSeekKey; }
  Long64_t GetSeekPdir() const { return fSeekPdir; }
  const char* GetClassName() const { return fClassName.Data(); }
  Bool_t IsCompressed() const { return fNbytes - fKeylen != fObjlen; }

  // Length of the header for these strings (small or big key).
  static Int_t HeaderLength(const char* classname, const char* name, const char* title, bool big);
  void Set(const char* classname, const char* name, const char* title, Short_t cycle,
           Long64_t seekKey, Long64_t seekPdir, Int_t keylen, Int_t objlen, Int_t nbytes, bool big);
  // The header bytes (fKeylen of them unless extra bytes follow the strings).
  void WriteHeader(TBuffer& b) const;
  // Reads a header; the cursor ends after the title.
  void ReadHeader(TBuffer& b);

  // The record's payload, decompressed; false with a message on failure.
  Bool_t ReadPayload(std::vector<char>& out) const;
  // Reads the object the key holds (null, with a message, on failure).
  TObject* ReadObj() const;

  void Print(Option_t* option = "") const override;
  void ls(Option_t* option = "") const override;

private:
  TFile* fFile = nullptr;
  Int_t fNbytes = 0;
  Version_t fVersion = 4;
  Int_t fObjlen = 0;
  UInt_t fDatime = 0;
  Short_t fKeylen = 0;
  Short_t fCycle = 0;
  Long64_t fSeekKey = 0;
  Long64_t fSeekPdir = 0;
  TString fClassName;

  ClassDef(TKey, 4)
};

class TFile : public TDirectory {
public:
  enum { kStartBigFile = 2000000000 };

  // Opens NAME: "NEW" or "CREATE" (fails on an existing file), "RECREATE"
  // (replaces it) or "READ" (the default).  COMPRESS is ROOT's setting,
  // 100*algorithm + level; algorithm 0 (the default) and 1 are zlib.  A
  // file that cannot be opened is a zombie (IsOpen() false).
  TFile(const char* fname, Option_t* option = "", const char* ftitle = "", Int_t compress = 1);
  ~TFile() override;

  // Opens a file; null when it cannot be opened.
  static TFile* Open(const char* fname, Option_t* option = "", const char* ftitle = "",
                     Int_t compress = 1);

  Bool_t IsOpen() const { return !IsZombie() && (fFd != nullptr || !fData.empty()); }
  Bool_t IsWritable() const override { return fWritable && fFd != nullptr; }
  const char* GetOption() const override { return fOption.Data(); }
  Int_t GetCompressionSettings() const { return fCompress; }
  Int_t GetCompressionLevel() const { return fCompress % 100; }
  Int_t GetCompressionAlgorithm() const { return fCompress / 100; }
  Int_t GetVersion() const { return fVersion; }
  Long64_t GetEND() const { return fEND; }
  Long64_t GetSize() const { return fEND; }
  Long64_t GetSeekInfo() const { return fSeekInfo; }
  Long64_t GetSeekKeys() const { return fSeekKeys; }
  Long64_t GetSeekFree() const { return fSeekFree; }
  Int_t GetNbytesName() const { return fNbytesName; }
  Int_t GetNbytesInfo() const { return fNbytesInfo; }
  Int_t GetNbytesFree() const { return fNbytesFree; }
  Int_t GetNfree() const { return static_cast<Int_t>(fFree.size()); }
  TFile* GetFile() const override { return const_cast<TFile*>(this); }

  // Keys of the top directory (newest cycle first within a name).
  TList* GetListOfKeys() const { return fKeys; }
  // The key NAME with the highest cycle (or the given one).
  TKey* GetKey(const char* name, Short_t cycle = 9999) const;
  // In-memory object of that name, else the object of key "name[;cycle]".
  TObject* Get(const char* namecycle) override;
  // The streamer information recorded in the file (read mode), or held by
  // this file so far (write mode); owned by the file.
  TList* GetStreamerInfoList();
  // The file's streamer information of class NAME (any version if VERSION
  // is -1), or null.
  const TStreamerInfo* FindStreamerInfo(const char* name, Int_t version = -1);

  // Pushes what is buffered to the file; a failure is recorded.
  void Flush();
  // True once any write, seek, flush or the close of this file has failed:
  // the file on disk is incomplete.
  Bool_t GetWriteError() const { return fWriteError; }

  // Writes every object in memory (trees included) as keys.
  Int_t Write(const char* name = nullptr, Int_t option = 0, Int_t bufsize = 0) override;
  Int_t WriteTObject(const TObject* obj, const char* name = nullptr, Int_t option = 0,
                     Int_t bufsize = 0) override;
  // Finishes a file being written (streamer information, keys list, free
  // segments, header), deletes the objects in memory and closes it.  The
  // file object stays usable as a closed file.
  virtual void Close(Option_t* option = "");

  void Print(Option_t* option = "") const override;
  void ls(Option_t* option = "") const override;

  // --- used by keys, trees and baskets
  std::unordered_set<const TClass*>& ClassTags() { return fClassTags; }
  // Appends N bytes at the end of the file; returns their position.
  Long64_t AppendRecord(const char* data, Int_t n);
  // Bytes of the file at POS (read mode); null when out of range.
  const char* RecordAt(Long64_t pos, Int_t n) const;
  // True when a record written now starts past the large-file mark: its
  // key is then big (version 1004, 64-bit seeks).
  bool BigKeyNext() const;
  // Writes a record from B, which holds KEYLEN reserved bytes (the header
  // length, big as BigKeyNext() says) and then the payload (compressed here
  // at the file's level when COMPRESS); the key is
  // filled and added to the directory when LISTED.  Returns the key (owned
  // by the file when listed, else by the caller).
  TKey* WriteKeyed(TBuffer& b, const char* classname, const char* name, const char* title,
                   Short_t cycle, bool compress, bool listed, Long64_t seekPdir = 100);
  // Marks the bytes [first, last] unused.
  void AddFreeSegment(Long64_t first, Long64_t last);

private:
  void Init(bool create);
  bool ReadHeader();
  void ReadStreamerInfo();
  void WriteStreamerInfo();
  void WriteKeysList();
  void WriteFreeSegments();
  // Writes N bytes of DATA at POS and returns to the end; false on failure.
  bool WriteAt(Long64_t pos, const char* data, Int_t n);
  void WriteHeader();
  void WriteDirectoryRecord();
  TBuffer* NewRecordBuffer(const char* classname, const char* name, const char* title,
                           Int_t* keylen);

  TString fOption;
  Int_t fCompress = 101;
  Int_t fVersion = 62406;
  Int_t fBEGIN = 100;
  Long64_t fEND = 0;
  Long64_t fSeekFree = 0;
  Int_t fNbytesFree = 0;
  Int_t fNbytesName = 0;
  Int_t fUnits = 4;
  Long64_t fSeekInfo = 0;
  Int_t fNbytesInfo = 0;
  Long64_t fSeekKeys = 0;
  Int_t fNbytesKeys = 0;
  Long64_t fSeekDir = 100;
  UInt_t fDatimeC = 0;
  UInt_t fDatimeM = 0;
  unsigned char fUUID[16] = {};
  Int_t fKeylenDir = 0; // key length of the directory record

  std::FILE* fFd = nullptr; // file being written
  bool fWritable = false;
  bool fWriteError = false; // a write to fFd failed
  std::vector<char> fData;  // whole file (read mode)
  TList* fKeys;             // TKey objects of the top directory
  TList* fInfos = nullptr;  // streamer information read from the file
  std::unordered_set<const TClass*> fClassTags;
  std::vector<std::pair<Long64_t, Long64_t>> fFree; // free segments of a file being written

  ClassDef(TFile, 8)
};
