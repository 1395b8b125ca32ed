// Directories of objects: gROOT (the top, "root:/") holds the open files;
// each file is itself a directory ("name:/").  gDirectory is the current
// directory; objects are found by name.
#pragma once

#include <string>

#include "deps/root/TCollection.h"
#include "deps/root/TObject.h"

class TFile;

class TDirectory : public TNamed {
public:
  TDirectory();
  TDirectory(const char* name, const char* title, TDirectory* mother = nullptr);
  ~TDirectory() override;

  // The current directory (gDirectory).
  static TDirectory*& CurrentDirectory();
  // Makes this directory current, or the directory PATH names ("root:/",
  // "file.root:/", "file.root:/sub", a subdirectory of the current one, "..").
  // Returns false, leaving the current directory as it was, when PATH names
  // no existing directory.
  virtual Bool_t cd(const char* path = nullptr);
  static Bool_t Cd(const char* path);
  // The directory PATH names, or null.
  static TDirectory* Find(const char* path);
  // "name:/" for a top directory, "file:/sub" below it.
  virtual const char* GetPath() const;
  // Prints the path, ROOT's directory-print operation.
  virtual void pwd() const;
  // Object of that name among those in memory.
  virtual TObject* FindObject(const char* name) const;
  // Object of that name (in memory, then, for a file, on disk).
  virtual TObject* Get(const char* namecycle);
  TList* GetList() const { return fList; }
  virtual void Append(TObject* obj);
  virtual TObject* Remove(TObject* obj);
  TDirectory* GetMotherDir() const { return fMother; }
  virtual TFile* GetFile() const { return nullptr; }
  virtual Bool_t IsWritable() const { return kFALSE; }
  // Writes OBJ as a key of this directory's file (0 bytes when it has none).
  virtual Int_t WriteTObject(const TObject* obj, const char* name = nullptr, Int_t option = 0,
                             Int_t bufsize = 0);
  Bool_t IsFolder() const override { return kTRUE; }
  void ls(Option_t* option = "") const override;

protected:
  TList* fList;        // objects in memory
  TDirectory* fMother; // directory holding this one
  mutable std::string fPathBuffer;

  ClassDef(TDirectory, 5)
};

// The top directory; holds the open files and the lists of closed objects
// and of objects to notify when an object is deleted.
class TROOT : public TDirectory {
public:
  TROOT();
  ~TROOT() override;

  TList* GetListOfFiles() const { return fFiles; }
  TList* GetListOfClosedObjects() const { return fClosedObjects; }
  TList* GetListOfCleanups() const { return fCleanups; }
  // An open file of that name, or null.
  TFile* GetFile(const char* name) const;
  // Searches the open files, then the objects of the top directory.
  TObject* FindObject(const char* name) const override;
  // Tells every object of the cleanup list that OBJ is being deleted.
  void RecursiveRemove(TObject* obj) override;
  // Closes every open file (at the end of the process).
  void CloseFiles();

private:
  TList* fFiles;
  TList* fClosedObjects;
  TList* fCleanups;

  ClassDef(TROOT, 0)
};

// The top directory (created on first use; lives for the whole process).
TROOT* vroot_GetROOT();
#define gROOT (vroot_GetROOT())
#define gDirectory (TDirectory::CurrentDirectory())
