#include "veskclass/veskfill.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/driver/model.h"
#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "deps/root/TDirectory.h"
#include "deps/root/TFile.h"
#include "deps/root/TTree.h"
#include "nucleus/records.h"
#include "veskclass/VeskPart.h"
#include "veskclass/VeskRootHandlers.h"
#include "veskclass/VeskVect.h"
#include "veskclass/VeskVtx.h"

namespace {

// What the fill routines keep for the whole run.  It sits in ROOT's cleanup
// list: a tree that is deleted (its file closed) is forgotten, so a later
// call makes a new one instead of using a dangling pointer.
struct FillState : TObject {
  TTree* vectTree = nullptr;
  VeskVect* vect = nullptr;
  int vectCounter = 1;
  TTree* vtxTree = nullptr;
  VeskVtx* vtx = nullptr;
  int vtxCounter = 1;
  TTree* fillTree = nullptr;
  bool listing = true;
  // Working particle and position, filled from the records and copied into
  // the branch objects (kept for the run: nothing is built per event).
  VeskPart part;
  TLorentzVector pos{0, 0, 0, 0};

  void RecursiveRemove(TObject* obj) override {
    if (obj == vectTree) vectTree = nullptr;
    if (obj == vtxTree) vtxTree = nullptr;
    if (obj == fillTree) fillTree = nullptr;
  }
};

FillState& state() {
  static FillState* s = [] {
    auto* st = new FillState;
    gROOT->GetListOfCleanups()->Add(st);
    return st;
  }();
  return *s;
}

// Number of entries of a record count, kept inside the arrays.
int entries(int n, const char* what) {
  if (n > kMaxEntries) {
    fort_line(std::string(what) + ": " + std::to_string(n) + " entries exceed the " +
              std::to_string(kMaxEntries) + " of the event vector; the first " +
              std::to_string(kMaxEntries) + " are written.");
    return kMaxEntries;
  }
  return n < 0 ? 0 : n;
}

// A blank-padded text of LEN characters as a terminated string: cut at its
// first blank, or at its end when it has none (never read beyond LEN).
// S = the blank-padded TEXT of LEN characters up to its first blank; S
// keeps its storage, so a reused string allocates only when it grows.
void unpad_into(std::string& s, const char* text, int len) {
  if (!text) {
    s.clear();
    return;
  }
  s.assign(static_cast<size_t>(len > 0 ? len : 0) + 1, '\0');
  for (int i = 0; i < len && text[i] != '\0'; ++i) s[static_cast<size_t>(i)] = text[i];
  VeskRootHandlers().nulltermstr(s.data(), len);
  s.resize(std::strlen(s.c_str()));
}

std::string unpad(const char* text, int len) {
  std::string s;
  unpad_into(s, text, len);
  return s;
}

// The four names of the per-event fill calls, kept for the run.
struct PadNames {
  std::string f, t, a, b;
};
PadNames& pad_names() {
  thread_local PadNames n;
  return n;
}

} // namespace

int veskfillvect(const char* filename, const char* treename, const char* branchname) {
  FillState& s = state();
  VeskPart& part = s.part;
  nefillver();
  if (!s.vectTree) {
    TTree* t = VeskRootHandlers().maketree(filename, treename, "Vesk Tree");
    if (!t) return -1;
    if (!s.vect) s.vect = new VeskVect(0);
    if (!t->GetBranch(branchname)) t->Branch(branchname, "VeskVect", &s.vect, 1024, 99);
    s.vectTree = t;
  }
  VeskVect& v = *s.vect;
  v.SetNpart(0);
  v.EventNo = s.vectCounter++;
  bool bound = posinnuc.ibound != 0;
  v.TargetA = bound ? vesktarget.numatom : 1;
  v.TargetZ = bound ? vesktarget.numbndp : 1;
  v.VNuclIni = bound ? static_cast<double>(nenupr.vnuini) : 0.0;
  v.VNuclFin = bound ? static_cast<double>(nenupr.vnufin) : 0.0;
  v.PFSurf = bound ? static_cast<double>(nenupr.pfsurf) : 0.0;
  v.PFMax = bound ? static_cast<double>(nenupr.pfmax) : 0.0;
  v.FluxID = 0;
  v.QEModel = nemdls.mdlqe;
  v.SPIModel = nemdls.mdlspi;
  v.COHModel = nemdls.mdlcoh;
  v.DISModel = nemdls.mdldis;
  v.QEVForm = nemdls.mdlqevf;
  v.QEMA = nemdls.xmaqe;
  v.SPIMA = nemdls.xmaspi;
  v.COREVer = veskversion.corev;
  v.NUCEVer = veskversion.nucev;
  v.NUCCVer = veskversion.nuccv;
  v.FrmFlg = veskcard.nefrmflg;
  v.PauFlg = veskcard.nepauflg;
  v.NefO16 = veskcard.nenefo16;
  v.ModFlg = veskcard.nemodflg;
  v.SelMod = veskcard.neselmod;
  v.FormLen = nenupr.iformlen;
  v.NucScat = nucres.nucrescat;
  v.NucFac = nucres.xnucfact;
  v.DerezoFactorPIQE = neffpr.fefqe;
  v.DerezoFactorPIInel = neffpr.fefinel;
  v.DerezoFactorPIAbs = neffpr.fefabs;
  v.DerezoFactorPICoh = neffpr.fefcoh;
  v.Mode = nework.modene;
  int n = entries(vcwork.nvc, "veskfillvect");
  // An empty event keeps the count 0 set above (a second SetNpart(0) would
  // clear the header just filled).
  if (n > 0) v.SetNpart(n);
  v.SetNprimary(nework.numne);
  for (int i = 0; i < n; ++i) {
    v.SetVertexID(i, vcwork.ivtivc[i]);
    v.SetParentIdx(i, vcwork.iorgvc[i]);
    part.fPID = vcwork.ipvc[i];
    part.fMass = vcwork.amasvc[i];
    part.fIsAlive = vcwork.icrnvc[i] != 0;
    part.fStatus = vcwork.iflgvc[i];
    part.fP.SetXYZM(vcwork.pvc[i][0], vcwork.pvc[i][1], vcwork.pvc[i][2], vcwork.amasvc[i]);
    part.fPosIni.SetXYZT(posinnuc.posnuc[i][0], posinnuc.posnuc[i][1], posinnuc.posnuc[i][2], 0);
    part.fPosFin = part.fPosIni;
    v.StorePartInfo(i, part);
  }
  if (s.listing) v.Dump();
  return 0;
}

int veskfillvtx(const char* filename, const char* treename, const char* branchname) {
  FillState& s = state();
  TLorentzVector& pos = s.pos;
  if (!s.vtxTree) {
    TTree* t = VeskRootHandlers().maketree(filename, treename, "Vesk Tree");
    if (!t) return -1;
    if (!s.vtx) s.vtx = new VeskVtx(0);
    if (!t->GetBranch(branchname)) t->Branch(branchname, "VeskVtx", &s.vtx, 1024, 99);
    s.vtxTree = t;
  }
  VeskVtx& v = *s.vtx;
  v.SetNvtx(0);
  v.EventNo = s.vtxCounter++;
  int n = entries(vcvrtx.nvtxvc, "veskfillvtx");
  v.SetNvtx(n);
  for (int i = 0; i < n; ++i) {
    pos.SetXYZT(vcvrtx.pvtxvc[i][0], vcvrtx.pvtxvc[i][1], vcvrtx.pvtxvc[i][2], vcvrtx.timvvc[i]);
    v.StorePos(i, pos);
  }
  if (s.listing) v.Dump();
  return 0;
}

int veskfill(const char* filename, const char* treename, const char* vecbranchname,
             const char* vtxbranchname) {
  FillState& s = state();
  if (veskfillvect(filename, treename, vecbranchname) != 0) return -1;
  if (veskfillvtx(filename, treename, vtxbranchname) != 0) return -2;
  if (!s.fillTree) {
    s.fillTree = VeskRootHandlers().attachtree(filename, treename);
    if (!s.fillTree) return -3;
  }
  s.fillTree->Fill();
  // A basket that could not be written leaves the file incomplete.
  if (TFile* f = s.fillTree->GetCurrentFile(); f && f->GetWriteError()) return -4;
  return 0;
}

int rootopen(const char* filename, const char* option, int lfilename, int loption) {
  std::string f = unpad(filename, lfilename), o = unpad(option, loption);
  return VeskRootHandlers().open(filename ? f.c_str() : nullptr, option ? o.c_str() : nullptr);
}

int rootwrite(const char* filename, int lfilename) {
  std::string f = unpad(filename, lfilename);
  return VeskRootHandlers().write(filename ? f.c_str() : nullptr);
}

int rootclose(const char* filename, int lfilename) {
  std::string f = unpad(filename, lfilename);
  return VeskRootHandlers().close(filename ? f.c_str() : nullptr);
}

int veskfillpad(const char* filename, const char* treename, const char* vecbranchname,
                const char* vtxbranchname, int lfilename, int ltreename, int lvecbranchname,
                int lvtxbranchname) {
  PadNames& n = pad_names();
  unpad_into(n.f, filename, lfilename);
  unpad_into(n.t, treename, ltreename);
  unpad_into(n.a, vecbranchname, lvecbranchname);
  unpad_into(n.b, vtxbranchname, lvtxbranchname);
  return veskfill(n.f.c_str(), n.t.c_str(), n.a.c_str(), n.b.c_str());
}

int veskfillvectpad(const char* filename, const char* treename, const char* branchname,
                    int lfilename, int ltreename, int lbranchname) {
  PadNames& n = pad_names();
  unpad_into(n.f, filename, lfilename);
  unpad_into(n.t, treename, ltreename);
  unpad_into(n.b, branchname, lbranchname);
  return veskfillvect(n.f.c_str(), n.t.c_str(), n.b.c_str());
}

int veskfillvtxpad(const char* filename, const char* treename, const char* branchname,
                   int lfilename, int ltreename, int lbranchname) {
  PadNames& n = pad_names();
  unpad_into(n.f, filename, lfilename);
  unpad_into(n.t, treename, ltreename);
  unpad_into(n.b, branchname, lbranchname);
  return veskfillvtx(n.f.c_str(), n.t.c_str(), n.b.c_str());
}

void rootpadname(char* buf, int len, const char* name) {
  size_t n = name ? std::strlen(name) : 0;
  if (n > static_cast<size_t>(len)) {
    fort_line("The name " + std::string(name) + " is longer than its " + std::to_string(len) +
              "-character text.");
    fort_stop(1);
  }
  if (n) std::memcpy(buf, name, n);
  std::memset(buf + n, ' ', static_cast<size_t>(len) - n);
}

void veskfill_set_listing(int on) { state().listing = on != 0; }

void veskfill_reset() {
  FillState& s = state();
  s.vectTree = s.vtxTree = s.fillTree = nullptr;
  delete s.vect;
  s.vect = nullptr;
  delete s.vtx;
  s.vtx = nullptr;
  s.vectCounter = s.vtxCounter = 1;
}
