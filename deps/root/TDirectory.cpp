/*
 * Holds the process-wide top directory, the current-directory pointer and path lookup for
 * in-memory directories. vroot_GetROOT makes the top directory on first use. At process exit a
 * static object sets gInFinalCleanup and closes the still-open files; after that neither the top
 * directory nor the current directory is created again. Find splits a path into an optional
 * "top:/" part, or a leading "/", and then names, and walks from directory to directory through
 * each one's list of objects. TROOT keeps the open files, the closed objects and the cleanup list.
 */
#include "deps/root/TDirectory.h"

#include <cstdio>
#include <cstring>

#include "deps/root/TClass.h"
#include "deps/root/TError.h"
#include "deps/root/TFile.h"

namespace {

TROOT* gTopDirectory = nullptr;
// Once set, vroot_GetROOT and CurrentDirectory return what they hold, or null, instead of making a
// fresh top directory while exit-time destructors run.
bool gInFinalCleanup = false;

// Closes the files still open when the process ends, as ROOT does.
struct CloseFilesAtExit {
  ~CloseFilesAtExit() {
    if (gTopDirectory) {
      gInFinalCleanup = true;
      gTopDirectory->CloseFiles();
    }
  }
} gCloseFilesAtExit;

} // namespace

TROOT* vroot_GetROOT() {
  // Lazy creation: the first call, from gROOT or gDirectory, builds the top directory.
  if (!gTopDirectory && !gInFinalCleanup) gTopDirectory = new TROOT;
  return gTopDirectory;
}

// ------------------------------------------------------------- TDirectory

ClassImp(TDirectory)

    void TDirectory::Dictionary() {
  // A second call finds the class already registered and does nothing.
  if (TClass::GetClass("TDirectory")) return;
  auto* cl =
      new TClass("TDirectory", 5, "Describe directory structure in memory", sizeof(TDirectory));
  cl->SetTObject(kTRUE);
  TClass::Register(cl);
}

void TDirectory::Streamer(TBuffer&) {
  Error("TDirectory::Streamer", "directories in memory are not streamed");
}

TDirectory::TDirectory() : fList(new TList), fMother(nullptr) {}

TDirectory::TDirectory(const char* name, const char* title, TDirectory* mother)
    : TNamed(name, title), fList(new TList), fMother(mother) {}

TDirectory::~TDirectory() {
  // Moves the current directory off this one (to its mother, else the top) so gDirectory does not
  // point at a destroyed directory.
  if (CurrentDirectory() == this) CurrentDirectory() = fMother ? fMother : gROOT;
  if (fList) {
    fList->Delete();
    delete fList;
  }
}

TDirectory*& TDirectory::CurrentDirectory() {
  static TDirectory* current = nullptr;
  // Starts at the top directory on first use; the reference lets callers assign, as in gDirectory
  // = dir.
  if (!current && !gInFinalCleanup) current = gROOT;
  return current;
}

Bool_t TDirectory::cd(const char* path) {
  // A null or empty path makes this directory current; TFile's constructor relies on this through
  // cd().
  if (!path || !*path) {
    CurrentDirectory() = this;
    return kTRUE;
  }
  return Cd(path);
}

TDirectory* TDirectory::Find(const char* path) {
  if (!path) return nullptr;
  std::string p(path);
  // Relative paths start at the current directory.
  TDirectory* dir = CurrentDirectory();
  // "f.root:/a/b" gives top "f.root" and rest "a/b"; a top of "root" means gROOT, any other name
  // must be an open file.
  size_t colon = p.find(":/");
  if (colon != std::string::npos) {
    std::string top = p.substr(0, colon);
    p = p.substr(colon + 2);
    if (top == gROOT->GetName())
      dir = gROOT;
    else
      dir = gROOT->GetFile(top.c_str());
    if (!dir) return nullptr;
  } else if (!p.empty() && p[0] == '/') {
    while (dir && dir->GetMotherDir() && dir->GetMotherDir() != gROOT) dir = dir->GetMotherDir();
    p.erase(0, 1);
  }
  size_t start = 0;
  while (dir && start < p.size()) {
    size_t slash = p.find('/', start);
    std::string part =
        p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    start = slash == std::string::npos ? p.size() : slash + 1;
    // Empty parts and "." are skipped, so "a//./b" finds the same directory as "a/b"; ".." at a
    // directory with no mother stays put.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      dir = dir->GetMotherDir() ? dir->GetMotherDir() : dir;
      continue;
    }
    TObject* obj = dir->FindObject(part.c_str());
    // A missing name or a non-directory object makes dir null, which ends the loop and the lookup.
    dir = obj && obj->InheritsFrom("TDirectory") ? static_cast<TDirectory*>(obj) : nullptr;
  }
  return dir;
}

Bool_t TDirectory::Cd(const char* path) {
  TDirectory* dir = Find(path);
  // On failure the current directory is left as it was.
  if (!dir) return kFALSE;
  CurrentDirectory() = dir;
  return kTRUE;
}

const char* TDirectory::GetPath() const {
  // Example: file "f.root" gives "f.root:/", its subdirectory "a" gives "f.root:/a", and "b"
  // inside that gives "f.root:/a/b". The returned pointer stays valid only until this object's
  // next GetPath call.
  if (!fMother || fMother == gROOT) {
    fPathBuffer = std::string(GetName()) + ":/";
  } else {
    std::string parent = fMother->GetPath();
    if (parent.size() < 2 || parent.compare(parent.size() - 2, 2, ":/") != 0) parent += "/";
    fPathBuffer = parent + GetName();
  }
  return fPathBuffer.c_str();
}

void TDirectory::pwd() const { Printf("%s", GetPath()); }

TObject* TDirectory::FindObject(const char* name) const { return fList->FindObject(name); }

TObject* TDirectory::Get(const char* namecycle) {
  std::string name(namecycle ? namecycle : "");
  // The cycle suffix is dropped: "h;2" looks up "h" among the objects in memory.
  size_t semi = name.find(';');
  if (semi != std::string::npos) name.erase(semi);
  return FindObject(name.c_str());
}

void TDirectory::Append(TObject* obj) {
  // Null and an object already listed (compared by pointer) are ignored, so each object appears
  // once.
  if (obj && !fList->FindObject(obj)) fList->Add(obj);
}

TObject* TDirectory::Remove(TObject* obj) { return fList->Remove(obj); }

Int_t TDirectory::WriteTObject(const TObject* obj, const char*, Int_t, Int_t) {
  Error("TDirectory::WriteTObject", "directory %s is not in a file; object %s not written",
        GetName(), obj ? obj->GetName() : "");
  return 0;
}

void TDirectory::ls(Option_t* option) const {
  std::printf("%s*\t\t%s\t%s\n", ClassName(), GetName(), GetTitle());
  for (TObject* obj : *fList) {
    std::printf(" ");
    obj->ls(option);
  }
}

// ----------------------------------------------------------------- TROOT

ClassImp(TROOT)

    void TROOT::Dictionary() {
  if (TClass::GetClass("TROOT")) return;
  auto* cl = new TClass("TROOT", 0, "Top level (or root) structure for all classes", sizeof(TROOT));
  cl->SetTObject(kTRUE);
  TClass::Register(cl);
}

void TROOT::Streamer(TBuffer&) {}

TROOT::TROOT()
    : TDirectory("root", "The ROOT of EVERYTHING"), fFiles(new TList), fClosedObjects(new TList),
      fCleanups(new TList) {}

TROOT::~TROOT() {
  // Files are closed first: closing adds each file to fClosedObjects, which the next line then
  // deletes.
  CloseFiles();
  fClosedObjects->Delete();
  delete fClosedObjects;
  delete fFiles;
  delete fCleanups;
}

TFile* TROOT::GetFile(const char* name) const {
  return static_cast<TFile*>(fFiles->FindObject(name));
}

TObject* TROOT::FindObject(const char* name) const {
  // An open file takes precedence over an object of the same name in the top directory.
  if (TObject* f = fFiles->FindObject(name)) return f;
  return TDirectory::FindObject(name);
}

void TROOT::RecursiveRemove(TObject* obj) {
  fClosedObjects->RecursiveRemove(obj);
  // A copy: an object told may take itself out of the list.
  std::vector<TObject*> told;
  for (TObject* c : *fCleanups) told.push_back(c);
  // OBJ itself is skipped so it is not told about its own removal.
  for (TObject* c : told)
    if (c != obj) c->RecursiveRemove(obj);
  fCleanups->RecursiveRemove(obj);
}

// Each pass takes the first file; the explicit Remove ensures the loop moves on even if Close
// leaves the file listed.
void TROOT::CloseFiles() {
  while (fFiles->GetSize() > 0) {
    auto* f = static_cast<TFile*>(fFiles->First());
    f->Close();
    fFiles->Remove(f);
  }
}
