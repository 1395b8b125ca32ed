#include "veskclass/VeskRootHandlers.h"

#include <cstring>
#include <string>

#include "deps/cern/fortran.h"
#include "deps/root/TDirectory.h"
#include "deps/root/TFile.h"
#include "deps/root/TTree.h"

namespace {

// Makes the top directory current and prints its path.
void cdTop() {
  if (!TDirectory::Cd("root:/")) TDirectory::Cd("Rint:/");
  gDirectory->pwd();
}

// Makes the top directory of file FILENAME current and prints its path;
// false when the file is not open.  The path is built in a 1024-character
// buffer: a longer name is a fatal error.
bool cdFile(const char* filename) {
  char path[1024];
  size_t n = std::strlen(filename);
  if (n > sizeof path - 3) {
    fort_line("The file name " + std::string(filename, 40) + "... is longer than " +
              std::to_string(sizeof path - 3) + " characters.");
    fort_stop(1);
  }
  std::memcpy(path, filename, n);
  std::memcpy(path + n, ":/", 3);
  if (!TDirectory::Cd(path)) return false;
  gDirectory->pwd();
  return true;
}

void notThat(const std::string& name, const char* kind, TObject* obj) {
  fort_line("Keyword " + name + " has been used but it is not " + kind + ".");
  fort_line("Current contents of " + name + " are ");
  obj->Print();
}

} // namespace

void VeskRootHandlers::nulltermstr(char* str, int len) {
  if (!str) return;
  for (int i = 0; i < len; ++i) {
    if (str[i] == '\0') return;
    if (str[i] == ' ') {
      str[i] = '\0';
      return;
    }
  }
}

int VeskRootHandlers::open(const char* filename, const char* opt) {
  if (!filename) return 0;
  std::string name(filename);
  fort_line("Opening file " + name);
  fort_line("Checking whether the file is already opened or not.");
  cdTop();
  if (TObject* obj = gDirectory->FindObject(filename)) {
    obj->Print();
    if (obj->InheritsFrom("TFile")) {
      fort_line("File " + name + " is already opened with option = " + obj->GetOption());
      return 0;
    }
    notThat(name, "TFile", obj);
    return -1;
  }
  if (opt) fort_line("Opening file " + name);
  auto* f = new TFile(filename, opt ? opt : "", "", 1);
  if (!f->IsOpen()) {
    fort_line("Failed to open file " + name);
    delete f;
    return -1;
  }
  return 0;
}

namespace {

// Announces ACTION on file FILENAME and looks the file up in the top
// directory; nullptr (after its message) when it is not an open TFile.
TFile* findOpenFile(const char* action, const std::string& name, const char* filename) {
  fort_line(action + name);
  fort_line("Checking whether the file is already opened or not.");
  cdTop();
  TObject* obj = gDirectory->FindObject(filename);
  if (!obj) {
    fort_line("File " + name + " has not been opened.");
    return nullptr;
  }
  obj->Print();
  if (!obj->InheritsFrom("TFile")) {
    notThat(name, "TFile", obj);
    return nullptr;
  }
  return static_cast<TFile*>(obj);
}

} // namespace

int VeskRootHandlers::write(const char* filename) {
  if (!filename) return 0;
  TFile* f = findOpenFile("Writing file ", filename, filename);
  if (!f || !f->IsWritable()) return -1;
  f->Write();
  f->Flush();
  // The caller reports the failure (the file layer has said why).
  return f->GetWriteError() ? -1 : 0;
}

int VeskRootHandlers::close(const char* filename) {
  if (!filename) return 0;
  TFile* f = findOpenFile("Closing file ", filename, filename);
  if (!f) return -1;
  // The closed file object stays (in ROOT's list of closed objects).
  f->Close();
  return f->GetWriteError() ? -1 : 0;
}

TTree* VeskRootHandlers::maketree(const char* filename, const char* treename, const char* title) {
  if (!filename || !treename) return nullptr;
  std::string file(filename), tree(treename);
  fort_line("Opening TTree " + tree + "in the file " + file + ".");
  fort_line("Checking whether the file is already opened or not.");
  if (!cdFile(filename)) {
    fort_line("The specified file " + file + "has not been opened.");
    return nullptr;
  }
  if (TObject* obj = gDirectory->Get(treename)) {
    obj->Print();
    if (obj->InheritsFrom("TTree")) {
      fort_line("TTree " + tree + " is already created.");
      return static_cast<TTree*>(obj);
    }
    notThat(tree, "TTree", obj);
    return nullptr;
  }
  fort_line("Creating Tree " + tree);
  auto* t = new TTree(treename, title ? title : "", 99);
  return t;
}

TTree* VeskRootHandlers::attachtree(const char* filename, const char* treename) {
  if (!filename || !treename) return nullptr;
  std::string file(filename), tree(treename);
  fort_line("Opening TTree " + tree + "in the file " + file + ".");
  fort_line("Checking whether the file is already opened or not.");
  if (!cdFile(filename)) {
    fort_line("The specified file " + file + "has not been opened.");
    return nullptr;
  }
  if (TObject* obj = gDirectory->Get(treename)) {
    obj->Print();
    if (obj->InheritsFrom("TTree")) {
      fort_line("TTree " + tree + " is already created.");
      return static_cast<TTree*>(obj);
    }
    notThat(tree, "TTree", obj);
    return nullptr;
  }
  fort_line("There is no tree named " + tree + ".");
  return nullptr;
}
