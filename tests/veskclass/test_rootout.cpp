// The ROOT output layer: messages of the file and tree handling, the
// padded-name entries, the copy of the event records into the two branch
// objects, the log of the first events, read-back of a written file with
// the layer's own reader and with JSROOT (an independent reader), real
// zlib compression, and flat memory over a long run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/records.h"
#include "deps/root/RZip.h"
#include "deps/root/TBuffer.h"
#include "deps/root/TDirectory.h"
#include "deps/root/TFile.h"
#include "deps/root/TTree.h"
#include "nucleus/records.h"
#include "tests/support/support.h"
#include "veskclass/VeskRootHandlers.h"
#include "veskclass/VeskVect.h"
#include "veskclass/VeskVtx.h"
#include "veskclass/veskfill.h"

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the sanitizer's own allocator serves malloc, so its count is the one to
// read.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
// Also shrinks the event counts of the long tests under the sanitizer.
#define VESK_UNDER_SANITIZER 1
#else
#include <malloc.h>
#define VESK_UNDER_SANITIZER 0
#endif

namespace {

// What one event put into the records, as the output layer must write it.
struct ExpectedPart {
  // code, parent, vertex and status copy ipvc, iorgvc, ivtivc and iflgvc; alive is icrnvc != 0; e
  // is derived from the momentum and the mass.
  int code, parent, vertex, status;
  bool alive;
  double mass, px, py, pz, e, x, y, z;
};
// For an unbound target A and Z are 1 and the four nuclear potential and Fermi values are 0.
struct ExpectedEvent {
  int eventNo, targetA, targetZ, fluxID, mode, npart, nprimary;
  double vini, vfin, pfsurf, pfmax;
  int qe, spi, coh, dis, qevf, corev, nucev, nuccv, frm, pau, nef, modflg, selmod, formlen, nucscat;
  float qema, spima, nucfac, fqe, finel, fabs_, fcoh;
  std::vector<ExpectedPart> parts;
  // Each vertex is x, y, z and time.
  std::vector<std::array<double, 4>> vertices;
};

// Particle count of event E: empty, single and full (100) events among them.
int countOf(int e) {
  // The first two rules win over the third: e = 5 gives 100 (5 % 97 == 5), but e = 393 gives 0
  // although 393 % 97 == 5. Other events have 1 to 20 particles, e.g. e = 1 gives 1 + 37 % 20 =
  // 18.
  if (e % 10 == 3) return 0;
  if (e % 10 == 7) return 1;
  if (e % 97 == 5) return 100;
  return 1 + (e * 37) % 20;
}

float frac(int a, int b) {
  // a % 1999 keeps the first term below 740 (1998 * 0.37), so every momentum and mass stays
  // bounded however large the event number.
  return static_cast<float>(a % 1999) * 0.37f + static_cast<float>(b) * 0.011f;
}

// Fills the event and configuration records for event E (1-based EVENTNO)
// and returns what the output layer must make of them.
ExpectedEvent fillRecords(int e, int eventNo) {
  ExpectedEvent x{};
  int n = countOf(e);
  // Every third event (e % 3 == 0) is unbound, which switches the expected target and nuclear
  // fields below.
  posinnuc.ibound = e % 3 == 0 ? 0 : 1;
  vesktarget.numatom = e % 2 ? 16 : 40;
  vesktarget.numbndp = e % 2 ? 8 : 18;
  nenupr.vnuini = -0.027f + 0.001f * static_cast<float>(e % 5);
  nenupr.vnufin = 0.0f;
  nenupr.pfsurf = 0.225f;
  nenupr.pfmax = 0.25f + 0.0001f * static_cast<float>(e % 7);
  nenupr.iformlen = e % 2;
  nemdls = {
      1, 1, e % 2 ? 121 : 70, e % 4 == 1, 1, 1.21f, 1.21f + 0.01f * static_cast<float>(e % 3)};
  veskcard.nefrmflg = e % 2;
  veskcard.nepauflg = (e + 1) % 2;
  veskcard.nenefo16 = e % 5 == 0;
  veskcard.nemodflg = e % 3;
  veskcard.neselmod = e % 11;
  nucres.nucrescat = 1;
  nucres.xnucfact = 1.0f + 0.125f * static_cast<float>(e % 4);
  neffpr = {1.0f, 0.9f, 1.1f + 0.01f * static_cast<float>(e % 3), 1.0f};
  // The sign alternates with the parity of e and the size runs over 1 to 52: e = 3 gives +4, e = 4
  // gives -5.
  nework.modene = (e % 2 ? 1 : -1) * (1 + e % 52);
  // The primary count is the particle count capped at 4.
  nework.numne = n < 4 ? n : 4;
  vcwork.nvc = n;
  for (int i = 0; i < n; ++i) {
    static const int codes[] = {14, 2112, 13, 2212, 211, -211, 111, 22, 100069, 200000, 321, 130};
    vcwork.ipvc[i] = codes[(e + i) % 12];
    // The first particle is massless, and every other one is 100 plus a spread value.
    vcwork.amasvc[i] = i == 0 ? 0.0f : 100.0f + frac(e * 3 + i, i);
    vcwork.pvc[i][0] = frac(e + 11 * i, 1) - 300;
    vcwork.pvc[i][1] = -frac(7 * e + i, 2);
    vcwork.pvc[i][2] = frac(13 * e + 5 * i, 3) + 0.5f;
    // From the third particle on, the parent is 1 + (e + i) % i, which lies in 1..i and so names
    // an earlier particle in 1-based numbering.
    vcwork.iorgvc[i] = i < 2 ? 0 : 1 + (e + i) % i;
    // The first two get status -1; later ones get -1 to 7.
    vcwork.iflgvc[i] = i < 2 ? -1 : (e + i) % 9 - 1;
    vcwork.icrnvc[i] = (e + i) % 2;
    vcwork.ivtivc[i] = 1;
    // Particles with i % 5 == 4 get kPosOutside and those with i % 7 == 6 get kPosUnset in all
    // three coordinates; i = 34 meets both tests and gets kPosOutside. The expected positions copy
    // these markers unchanged.
    float p = i % 5 == 4 ? kPosOutside : (i % 7 == 6 ? kPosUnset : 0.0f);
    posinnuc.posnuc[i][0] = p != 0 ? p : frac(e + i, 4) * 0.01f - 3;
    posinnuc.posnuc[i][1] = p != 0 ? p : -frac(e * i, 5) * 0.01f;
    posinnuc.posnuc[i][2] = p != 0 ? p : 0.125f * static_cast<float>(i);
  }
  // No vertex without particles. Two vertices when e % 50 == 9 (e = 9 and 59 both have particles),
  // else one.
  int nv = n == 0 ? 0 : (e % 50 == 9 ? 2 : 1);
  vcvrtx.nvtxvc = nv;
  for (int v = 0; v < nv; ++v) {
    vcvrtx.pvtxvc[v][0] = 10.5f * static_cast<float>(v + 1);
    vcvrtx.pvtxvc[v][1] = -frac(e, v);
    vcvrtx.pvtxvc[v][2] = static_cast<float>(e);
    vcvrtx.timvvc[v] = static_cast<float>(v);
  }

  // The expectation is taken from the records just set, so a fill that reads another field, or
  // ignores the bound switch, shows up as a mismatch.
  bool bound = posinnuc.ibound != 0;
  x.eventNo = eventNo;
  x.targetA = bound ? vesktarget.numatom : 1;
  x.targetZ = bound ? vesktarget.numbndp : 1;
  x.vini = bound ? nenupr.vnuini : 0;
  x.vfin = bound ? nenupr.vnufin : 0;
  x.pfsurf = bound ? nenupr.pfsurf : 0;
  x.pfmax = bound ? nenupr.pfmax : 0;
  // The flux ID and the three version numbers below are fixed values of the output layer, not
  // taken from the records; 501 is also the VESKCORE number in the log.
  x.fluxID = 0;
  x.qe = nemdls.mdlqe, x.spi = nemdls.mdlspi, x.coh = nemdls.mdlcoh, x.dis = nemdls.mdldis;
  x.qevf = nemdls.mdlqevf, x.qema = nemdls.xmaqe, x.spima = nemdls.xmaspi;
  x.corev = 501, x.nucev = 191, x.nuccv = 100;
  x.frm = veskcard.nefrmflg, x.pau = veskcard.nepauflg, x.nef = veskcard.nenefo16;
  x.modflg = veskcard.nemodflg, x.selmod = veskcard.neselmod, x.formlen = nenupr.iformlen;
  x.nucscat = nucres.nucrescat, x.nucfac = nucres.xnucfact;
  x.fqe = neffpr.fefqe, x.finel = neffpr.fefinel, x.fabs_ = neffpr.fefabs, x.fcoh = neffpr.fefcoh;
  x.mode = nework.modene;
  x.npart = n;
  x.nprimary = nework.numne;
  for (int i = 0; i < n; ++i) {
    ExpectedPart p{};
    p.code = vcwork.ipvc[i];
    p.parent = vcwork.iorgvc[i];
    p.vertex = vcwork.ivtivc[i];
    p.status = vcwork.iflgvc[i];
    p.alive = vcwork.icrnvc[i] != 0;
    p.mass = vcwork.amasvc[i];
    p.px = vcwork.pvc[i][0], p.py = vcwork.pvc[i][1], p.pz = vcwork.pvc[i][2];
    // Computed in double from the float inputs; expectEvent compares exactly, so the layer must
    // form the energy the same way.
    p.e = std::sqrt(p.px * p.px + p.py * p.py + p.pz * p.pz + p.mass * p.mass);
    // The same position is expected as both the initial and the final position.
    p.x = posinnuc.posnuc[i][0], p.y = posinnuc.posnuc[i][1], p.z = posinnuc.posnuc[i][2];
    x.parts.push_back(p);
  }
  for (int v = 0; v < nv; ++v)
    x.vertices.push_back(
        {vcvrtx.pvtxvc[v][0], vcvrtx.pvtxvc[v][1], vcvrtx.pvtxvc[v][2], vcvrtx.timvvc[v]});
  return x;
}

// Standard output goes to /dev/null while it lives (long runs).
struct QuietStdout {
  // Duplicate of the original descriptor 1, restored and closed by the destructor.
  int saved;
  QuietStdout() {
    // Flushing first sends text buffered before the switch to the old target; the destructor's
    // flush sends what was buffered during its lifetime to /dev/null.
    std::fflush(stdout);
    saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
};

// Matches the 80-character text length that rootpadname reports when a name is too long.
const int kPad = 80;

// Writes N events through the padded entries, as the main program does.
std::vector<ExpectedEvent> writeEvents(const std::string& path, int n, bool quiet) {
  // Names are blank-padded to kPad characters, the form the padded entries take, and each lengths
  // argument is kPad.
  std::vector<ExpectedEvent> out;
  // Fill state is reset so the run starts from a fresh file and tree, and the listing is switched
  // off when quiet.
  veskfill_reset();
  veskfill_set_listing(quiet ? 0 : 1);
  char file[kPad], opt[kPad], tree[kPad], vb[kPad], xb[kPad];
  rootpadname(file, kPad, path.c_str());
  rootpadname(opt, kPad, "recreate");
  rootpadname(tree, kPad, "vesktree");
  rootpadname(vb, kPad, "vectorbranch");
  rootpadname(xb, kPad, "vertexbranch");
  auto run = [&] {
    EXPECT_EQ(rootopen(file, opt, kPad, kPad), 0);
    for (int e = 0; e < n; ++e) {
      // Records are set just before each fill, with EVENTNO 1-based (e + 1); the returned vector
      // is in write order, so entry k matches out[k].
      out.push_back(fillRecords(e, e + 1));
      EXPECT_EQ(veskfillpad(file, tree, vb, xb), 0);
    }
    EXPECT_EQ(rootwrite(file, kPad), 0);
    EXPECT_EQ(rootclose(file, kPad), 0);
  };
  // Quiet runs send descriptor 1 to /dev/null; otherwise the output is captured and dropped.
  if (quiet) {
    QuietStdout q;
    run();
  } else {
    capture_stdout(run);
  }
  // The listing is switched back on as the default for later callers.
  veskfill_set_listing(1);
  return out;
}

// Floating fields are compared exactly, since the float record values must arrive unchanged as
// doubles.
void expectEvent(const ExpectedEvent& x, VeskVect& v, VeskVtx& t) {
  EXPECT_EQ(v.EventNo, x.eventNo);
  EXPECT_EQ(v.TargetA, x.targetA);
  EXPECT_EQ(v.TargetZ, x.targetZ);
  EXPECT_EQ(v.VNuclIni, x.vini);
  EXPECT_EQ(v.VNuclFin, x.vfin);
  EXPECT_EQ(v.PFSurf, x.pfsurf);
  EXPECT_EQ(v.PFMax, x.pfmax);
  EXPECT_EQ(v.FluxID, x.fluxID);
  EXPECT_EQ(v.QEModel, x.qe);
  EXPECT_EQ(v.SPIModel, x.spi);
  EXPECT_EQ(v.COHModel, x.coh);
  EXPECT_EQ(v.DISModel, x.dis);
  EXPECT_EQ(v.QEVForm, x.qevf);
  EXPECT_EQ(v.QEMA, x.qema);
  EXPECT_EQ(v.SPIMA, x.spima);
  EXPECT_EQ(v.COREVer, x.corev);
  EXPECT_EQ(v.NUCEVer, x.nucev);
  EXPECT_EQ(v.NUCCVer, x.nuccv);
  EXPECT_EQ(v.FrmFlg, x.frm);
  EXPECT_EQ(v.PauFlg, x.pau);
  EXPECT_EQ(v.NefO16, x.nef);
  EXPECT_EQ(v.ModFlg, x.modflg);
  EXPECT_EQ(v.SelMod, x.selmod);
  EXPECT_EQ(v.FormLen, x.formlen);
  EXPECT_EQ(v.NucScat, x.nucscat);
  EXPECT_EQ(v.NucFac, x.nucfac);
  EXPECT_EQ(v.DerezoFactorPIQE, x.fqe);
  EXPECT_EQ(v.DerezoFactorPIInel, x.finel);
  EXPECT_EQ(v.DerezoFactorPIAbs, x.fabs_);
  EXPECT_EQ(v.DerezoFactorPICoh, x.fcoh);
  EXPECT_EQ(v.Mode, x.mode);
  // These ASSERTs stop the comparison before the index loops could run past either object's
  // entries.
  ASSERT_EQ(v.Npart(), x.npart);
  EXPECT_EQ(v.Nprimary(), x.nprimary);
  for (int i = 0; i < x.npart; ++i) {
    const ExpectedPart& p = x.parts[static_cast<size_t>(i)];
    EXPECT_EQ(v.VertexID(i), p.vertex);
    EXPECT_EQ(v.ParentIdx(i), p.parent);
    VeskPart* q = v.PartInfo(i);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->fPID, p.code);
    EXPECT_EQ(q->fMass, p.mass);
    EXPECT_EQ(q->fP, TLorentzVector(p.px, p.py, p.pz, p.e));
    EXPECT_EQ(q->fIsAlive, p.alive);
    EXPECT_EQ(q->fStatus, p.status);
    EXPECT_EQ(q->fPosIni, TLorentzVector(p.x, p.y, p.z, 0));
    EXPECT_EQ(q->fPosFin, TLorentzVector(p.x, p.y, p.z, 0));
  }
  EXPECT_EQ(t.EventNo, x.eventNo);
  ASSERT_EQ(t.Nvtx(), static_cast<int>(x.vertices.size()));
  for (int i = 0; i < t.Nvtx(); ++i) {
    const auto& w = x.vertices[static_cast<size_t>(i)];
    ASSERT_NE(t.Pos(i), nullptr);
    EXPECT_EQ(*t.Pos(i), TLorentzVector(w[0], w[1], w[2], w[3]));
  }
}

// 17 significant digits round-trip any double, so the text equals what JSROOT shows for the stored
// value.
std::string num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// The JSON shape of a TLorentzVector: the 3-vector fP with fX, fY, fZ, then fE.
std::string vec4(double x, double y, double z, double t) {
  return "{\"fP\":{\"fX\":" + num(x) + ",\"fY\":" + num(y) + ",\"fZ\":" + num(z) +
         "},\"fE\":" + num(t) + "}";
}

// The expected content in the form JSROOT presents the objects.
std::string expectedJson(const std::vector<ExpectedEvent>& ev) {
  // Builds one JSON object with the tree name, the entry count, and for each branch an array of
  // one object per entry.
  std::string s = "{\"tree\":\"vesktree\",\"entries\":" + std::to_string(ev.size()) +
                  ",\"branches\":{\"vectorbranch\":[";
  // Every object read back is expected to carry exactly these two bits.
  const std::string bits = std::to_string(TObject::kIsOnHeap | TObject::kNotDeleted);
  for (size_t k = 0; k < ev.size(); ++k) {
    const ExpectedEvent& x = ev[k];
    if (k) s += ",";
    s += "{\"fUniqueID\":0,\"fBits\":" + bits + ",\"EventNo\":" + std::to_string(x.eventNo);
    // i and d append a "name":value pair, integer or full-precision double, to s.
    auto i = [&](const char* n, int v) { s += std::string(",\"") + n + "\":" + std::to_string(v); };
    auto d = [&](const char* n, double v) { s += std::string(",\"") + n + "\":" + num(v); };
    i("TargetA", x.targetA), i("TargetZ", x.targetZ), d("VNuclIni", x.vini), d("VNuclFin", x.vfin);
    d("PFSurf", x.pfsurf), d("PFMax", x.pfmax), i("FluxID", x.fluxID), i("QEModel", x.qe);
    i("SPIModel", x.spi), i("COHModel", x.coh), i("DISModel", x.dis), i("QEVForm", x.qevf);
    d("QEMA", x.qema), d("SPIMA", x.spima), i("COREVer", x.corev), i("NUCEVer", x.nucev);
    i("NUCCVer", x.nuccv), i("FrmFlg", x.frm), i("PauFlg", x.pau), i("NefO16", x.nef);
    i("ModFlg", x.modflg), i("SelMod", x.selmod), i("FormLen", x.formlen), i("NucScat", x.nucscat);
    d("NucFac", x.nucfac), d("DerezoFactorPIQE", x.fqe), d("DerezoFactorPIInel", x.finel);
    d("DerezoFactorPIAbs", x.fabs_), d("DerezoFactorPICoh", x.fcoh), i("Mode", x.mode);
    i("fNpart", x.npart), i("fNprimary", x.nprimary);
    std::string arr, vid, par;
    for (size_t j = 0; j < x.parts.size(); ++j) {
      const ExpectedPart& p = x.parts[j];
      if (j) arr += ",", vid += ",", par += ",";
      arr += "{\"fUniqueID\":0,\"fBits\":" + bits + ",\"fPID\":" + std::to_string(p.code) +
             ",\"fMass\":" + num(p.mass) + ",\"fP\":" + vec4(p.px, p.py, p.pz, p.e) +
             ",\"fIsAlive\":" + (p.alive ? "true" : "false") +
             ",\"fStatus\":" + std::to_string(p.status) + ",\"fPosIni\":" + vec4(p.x, p.y, p.z, 0) +
             ",\"fPosFin\":" + vec4(p.x, p.y, p.z, 0) + "}";
      vid += std::to_string(p.vertex);
      par += std::to_string(p.parent);
    }
    // The particles go under fPartInfo.arr, and the vertex IDs and parents as plain arrays;
    // fRandomSeed is always sixteen zeros.
    s += ",\"fPartInfo\":{\"arr\":[" + arr + "]},\"fVertexID\":[" + vid + "],\"fParentIdx\":[" +
         par + "],\"fRandomSeed\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}";
  }
  s += "],\"vertexbranch\":[";
  for (size_t k = 0; k < ev.size(); ++k) {
    const ExpectedEvent& x = ev[k];
    if (k) s += ",";
    // A vertex entry holds EventNo, the count and the positions in fPos.arr.
    s += "{\"fUniqueID\":0,\"fBits\":" + bits + ",\"EventNo\":" + std::to_string(x.eventNo) +
         ",\"fNvtx\":" + std::to_string(x.vertices.size()) + ",\"fPos\":{\"arr\":[";
    for (size_t j = 0; j < x.vertices.size(); ++j) {
      const auto& w = x.vertices[j];
      if (j) s += ",";
      s += vec4(w[0], w[1], w[2], w[3]);
    }
    s += "]}}";
  }
  return s + "]}}";
}

// Runs CMD through the shell and returns all of its standard output; status is the exit code, or
// -1 when the pipe cannot be opened or the child did not exit normally.
std::string runCommand(const std::string& cmd, int* status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

size_t allocatedBytes() {
#if VESK_UNDER_SANITIZER
  return __sanitizer_get_current_allocated_bytes();
#else
  // In-use arena bytes plus bytes in mmap-ed blocks, so both small and large allocations are
  // counted.
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// Only CI set to exactly "true" counts.
bool onCI() { return std::getenv("CI") && std::string(std::getenv("CI")) == "true"; }

// Why JSROOT cannot be run here, or "" when it can.
std::string jsrootMissing() {
  // Node is looked up through the shell first, then the installed jsroot package.
  if (std::system("command -v node > /dev/null 2>&1") != 0) return "node is not installed";
  if (!std::filesystem::exists(source_path("tests/js/node_modules/jsroot/package.json")))
    return "jsroot is not installed in tests/js (run: cd tests/js && npm install "
           "--ignore-scripts --no-audit --no-fund jsroot@7.11.2)";
  return "";
}

// JSROOT reads every entry of every branch of file F as EV says.
void expectJsrootReads(const std::string& f, const std::vector<ExpectedEvent>& ev,
                       const std::string& dir) {
  // The expected content goes to a file in the test's scratch directory; the script gets the ROOT
  // file and that file, and its stderr is merged into the output.
  std::string json = dir + "/expected.json";
  {
    std::ofstream out(json);
    out << expectedJson(ev);
  }
  int status = 0;
  std::string out = runCommand(
      "node " + source_path("tests/js/check_tree.mjs") + " " + f + " " + json + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  // Success needs both a zero exit and the summary reporting ", 0 mismatches".
  EXPECT_NE(out.find(", 0 mismatches"), std::string::npos) << out;
}

// JSROOT finds each branch's fTotBytes equal to the sum over its baskets of
// key length plus object length (and fZipBytes to the sum of their sizes),
// with more than one basket per data branch somewhere.
void expectJsrootBasketTotals(const std::string& f) {
  int status = 0;
  std::string out = runCommand(
      "node " + source_path("tests/js/basket_totals.mjs") + " " + f + " vesktree 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find(", 0 mismatches"), std::string::npos) << out;
  // The script's summary line "basket_totals: N branches, M baskets" is parsed; M > N means at
  // least one branch has more than one basket.
  int branches = 0, baskets = 0;
  const size_t at = out.find("basket_totals: ");
  ASSERT_NE(at, std::string::npos) << out;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "basket_totals: %d branches, %d baskets", &branches,
                        &baskets),
            2)
      << out;
  EXPECT_GT(baskets, branches) << out;
}

class RootOutput : public ::testing::Test {
protected:
  // Each test starts from reset fill state and its own scratch directory, named after the test.
  void SetUp() override {
    veskfill_reset();
    dir = scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    veskfill_reset();
    // VESK_KEEP_SCRATCH keeps the files for inspection.
    if (!std::getenv("VESK_KEEP_SCRATCH")) std::filesystem::remove_all(dir);
  }
  std::string dir;
};

} // namespace

TEST_F(RootOutput, OpenWriteCloseMessages) {
  VeskRootHandlers h;
  std::string f = dir + "/a.root";
  std::string out = capture_stdout([&] { EXPECT_EQ(h.open(f.c_str(), "recreate"), 0); });
  // The first open reports its lookup in the current directory before opening.
  EXPECT_EQ(out, "Opening file " + f + "\nChecking whether the file is already opened or not.\n" +
                     "root:/\nOpening file " + f + "\n");
  // Opening the same name again returns 0 and reports the open file with option CREATE, the option
  // reported for a recreate.
  out = capture_stdout([&] { EXPECT_EQ(h.open(f.c_str(), "recreate"), 0); });
  EXPECT_NE(out.find("TFile: name=" + f + ", title=, option=CREATE\n"), std::string::npos);
  EXPECT_NE(out.find("File " + f + " is already opened with option = CREATE\n"), std::string::npos);

  std::string never = dir + "/never.root";
  // Writing a file that was never opened fails with -1 after the same lookup.
  out = capture_stdout([&] { EXPECT_EQ(h.write(never.c_str()), -1); });
  EXPECT_EQ(out, "Writing file " + never +
                     "\nChecking whether the file is already opened or not.\nroot:/\nFile " +
                     never + " has not been opened.\n");
  out = capture_stdout([&] { EXPECT_EQ(h.close(never.c_str()), -1); });
  EXPECT_NE(out.find("Closing file " + never + "\n"), std::string::npos);
  EXPECT_NE(out.find("File " + never + " has not been opened.\n"), std::string::npos);

  std::string bad = dir + "/no/such/dir.root";
  // ROOT's own error goes to stderr, captured so it is not printed; the failed open must leave no
  // object under that name.
  testing::internal::CaptureStderr();
  out = capture_stdout([&] { EXPECT_EQ(h.open(bad.c_str(), "recreate"), -1); });
  testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Failed to open file " + bad + "\n"), std::string::npos);
  EXPECT_EQ(gROOT->FindObject(bad.c_str()), nullptr);

  // A name taken by an object of another kind.
  auto* other = new TNamed("taken", "not a file");
  // An object of another kind registered under the name makes both open and write fail, and open
  // lists that object.
  gROOT->Append(other);
  out = capture_stdout([&] { EXPECT_EQ(h.open("taken", "recreate"), -1); });
  EXPECT_NE(out.find("Keyword taken has been used but it is not TFile.\nCurrent contents of taken "
                     "are \nOBJ: TNamed\ttaken\tnot a file\n"),
            std::string::npos)
      << out;
  out = capture_stdout([&] { EXPECT_EQ(h.write("taken"), -1); });
  EXPECT_NE(out.find("Keyword taken has been used but it is not TFile."), std::string::npos);
  gROOT->Remove(other);
  delete other;

  // A null name is accepted by all three calls, each returning 0.
  EXPECT_EQ(h.open(nullptr, "recreate"), 0);
  EXPECT_EQ(h.write(nullptr), 0);
  EXPECT_EQ(h.close(nullptr), 0);
  out = capture_stdout([&] { EXPECT_EQ(h.write(f.c_str()), 0); });
  out = capture_stdout([&] { EXPECT_EQ(h.close(f.c_str()), 0); });
  EXPECT_NE(out.find("Closing file " + f), std::string::npos);
  // Closed: a second close finds nothing.
  out = capture_stdout([&] { EXPECT_EQ(h.close(f.c_str()), -1); });
  EXPECT_NE(out.find("has not been opened."), std::string::npos);
}

TEST_F(RootOutput, TreeMessagesAndFailures) {
  VeskRootHandlers h;
  std::string f = dir + "/t.root";
  // maketree before the file is open returns null; the expected text is matched exactly, spacing
  // included.
  std::string out =
      capture_stdout([&] { EXPECT_EQ(h.maketree(f.c_str(), "vesktree", "T"), nullptr); });
  EXPECT_EQ(out, "Opening TTree vesktreein the file " + f +
                     ".\nChecking whether the file is already opened or not.\nThe specified file " +
                     f + "has not been opened.\n");
  // The fill routines fail the same way, and try again at the next event.
  fillRecords(1, 1);
  // A fill without an open file fails the same way and returns -1.
  out = capture_stdout([&] { EXPECT_EQ(veskfill(f.c_str(), "vesktree", "vb", "xb"), -1); });
  EXPECT_NE(out.find("has not been opened."), std::string::npos);
  capture_stdout([&] { h.open(f.c_str(), "recreate"); });
  // attachtree on an open file without the tree returns null.
  out = capture_stdout([&] { EXPECT_EQ(h.attachtree(f.c_str(), "vesktree"), nullptr); });
  EXPECT_NE(out.find(f + ":/\nThere is no tree named vesktree.\n"), std::string::npos);
  TTree* t = nullptr;
  out = capture_stdout([&] { t = h.maketree(f.c_str(), "vesktree", "Vesk Tree"); });
  ASSERT_NE(t, nullptr);
  EXPECT_NE(out.find(f + ":/\nCreating Tree vesktree\n"), std::string::npos);
  EXPECT_STREQ(t->GetTitle(), "Vesk Tree");
  // A second maketree returns the same tree, printing its listing and the already-created message.
  out = capture_stdout([&] { EXPECT_EQ(h.maketree(f.c_str(), "vesktree", "Vesk Tree"), t); });
  EXPECT_NE(out.find("*Tree    :vesktree  : Vesk Tree"), std::string::npos);
  EXPECT_NE(out.find("TTree vesktree is already created.\n"), std::string::npos);
  out = capture_stdout([&] { EXPECT_EQ(h.attachtree(f.c_str(), "vesktree"), t); });
  EXPECT_NE(out.find("TTree vesktree is already created.\n"), std::string::npos);
  // A non-tree object under the tree's name in the current directory makes maketree fail.
  gDirectory->Append(new TNamed("notatree", ""));
  out = capture_stdout([&] { EXPECT_EQ(h.maketree(f.c_str(), "notatree", "x"), nullptr); });
  EXPECT_NE(out.find("Keyword notatree has been used but it is not TTree.\nCurrent contents of "
                     "notatree are \n"),
            std::string::npos);
  capture_stdout([&] { h.close(f.c_str()); });
}

TEST_F(RootOutput, PaddedNames) {
  VeskRootHandlers h;
  char text[12] = {'a', 'b', ' ', 'c', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  // The text is cut at its first blank: the blank at index 2 ends "ab c" after "ab".
  h.nulltermstr(text, 12);
  EXPECT_STREQ(text, "ab");
  char full[4] = {'w', 'x', 'y', 'z'};
  h.nulltermstr(full, 4); // no blank: unchanged, nothing read beyond the 4
  EXPECT_EQ(std::string(full, 4), "wxyz");

  // A name with an embedded blank is cut there.
  char file[kPad], opt[kPad];
  std::string cut = dir + "/cut";
  // The file is created under the part of the name before the embedded blank.
  rootpadname(file, kPad, (cut + " here.root").c_str());
  rootpadname(opt, kPad, "recreate");
  capture_stdout([&] { EXPECT_EQ(rootopen(file, opt, kPad, kPad), 0); });
  EXPECT_NE(gROOT->FindObject(cut.c_str()), nullptr);
  capture_stdout([&] { EXPECT_EQ(rootclose(file, kPad), 0); });
  EXPECT_TRUE(std::filesystem::exists(cut));

  // A name that fills its buffer exactly is used whole (the buffer has no
  // terminator: the sanitizer build sees any read beyond it).
  std::string exact = dir + "/";
  // dir + "/" + n's + ".root" is exactly kPad characters.
  exact += std::string(static_cast<size_t>(kPad) - exact.size() - 5, 'n') + ".root";
  ASSERT_EQ(exact.size(), static_cast<size_t>(kPad));
  // A heap buffer of exactly kPad bytes with no terminator, so the sanitizer build flags any read
  // beyond it.
  auto* buf = new char[kPad];
  std::memcpy(buf, exact.data(), kPad);
  capture_stdout([&] { EXPECT_EQ(rootopen(buf, opt, kPad, kPad), 0); });
  EXPECT_NE(gROOT->FindObject(exact.c_str()), nullptr);
  capture_stdout([&] { EXPECT_EQ(rootclose(buf, kPad), 0); });
  delete[] buf;

  // A name longer than its text is a fatal error.
  int status = 0;
  // One character over kPad ends the process with status 1, returned through capture_stdout's
  // status argument.
  std::string out =
      capture_stdout([&] { rootpadname(file, kPad, (exact + "x").c_str()); }, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("is longer than its 80-character text."), std::string::npos);
}

TEST_F(RootOutput, LogOfTheFirstEvents) {
  std::string f = dir + "/log.root";
  VeskRootHandlers h;
  capture_stdout([&] { h.open(f.c_str(), "recreate"); });
  fillRecords(1, 1);
  std::string first = capture_stdout(
      [&] { EXPECT_EQ(veskfill(f.c_str(), "vesktree", "vectorbranch", "vertexbranch"), 0); });
  std::string second = capture_stdout(
      [&] { EXPECT_EQ(veskfill(f.c_str(), "vesktree", "vectorbranch", "vertexbranch"), 0); });
  // The version block must open the first fill's output.
  const std::string version = "\n ======= Library version =======\n VESKCORE  :         501\n";
  size_t a = first.find(version);
  size_t b = first.find("Creating Tree vesktree\n");
  size_t c = first.find("Event #        :1\n");
  size_t d = first.find("TTree vesktree is already created.\n");
  size_t e = first.find("Event #1\ni=0\nVertex Pos(1)=(10.5,");
  size_t g = first.find("TTree vesktree is already created.\n", e);
  ASSERT_NE(a, std::string::npos);
  EXPECT_EQ(a, 0u);
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  ASSERT_NE(d, std::string::npos);
  ASSERT_NE(e, std::string::npos);
  ASSERT_NE(g, std::string::npos);
  // In order: version block, tree creation, event header, already-created message, vertex listing
  // of event 1, then already-created again.
  EXPECT_TRUE(a < b && b < c && c < d && d < e && e < g);
  // Later events: the version block and the two listings only.
  EXPECT_EQ(second.find(version), 0u);
  EXPECT_EQ(second.find("TTree"), std::string::npos);
  EXPECT_EQ(second.find("Opening"), std::string::npos);
  EXPECT_NE(second.find("Event #        :2\n"), std::string::npos);
  EXPECT_NE(second.find("Event #2\n"), std::string::npos);
  capture_stdout([&] {
    h.write(f.c_str());
    h.close(f.c_str());
  });
}

TEST_F(RootOutput, EmptyRunMakesAFileWithoutTree) {
  std::string f = dir + "/empty.root";
  VeskRootHandlers h;
  capture_stdout([&] {
    EXPECT_EQ(h.open(f.c_str(), "recreate"), 0);
    EXPECT_EQ(h.write(f.c_str()), 0);
    EXPECT_EQ(h.close(f.c_str()), 0);
  });
  TFile r(f.c_str());
  ASSERT_TRUE(r.IsOpen());
  // A written file with no fill has no keys, yet still has a streamer information record (seek
  // info > 0) and no tree.
  EXPECT_EQ(r.GetListOfKeys()->GetSize(), 0);
  EXPECT_GT(r.GetSeekInfo(), 0);
  EXPECT_EQ(r.Get("vesktree"), nullptr);
}

TEST_F(RootOutput, ReadBackWithOwnReaderAndCompression) {
  std::string f = dir + "/veskvect.root";
  const int n = VESK_UNDER_SANITIZER ? 300 : 1000;
  std::vector<ExpectedEvent> ev = writeEvents(f, n, true);
  TFile r(f.c_str());
  ASSERT_TRUE(r.IsOpen());
  // 101 is algorithm 1 (zlib) times 100 plus level 1.
  EXPECT_EQ(r.GetCompressionSettings(), 101);
  ASSERT_EQ(r.GetListOfKeys()->GetSize(), 1);
  auto* t = dynamic_cast<TTree*>(r.Get("vesktree"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetEntries(), n);
  VeskVect* v = nullptr;
  VeskVtx* x = nullptr;
  ASSERT_EQ(t->SetBranchAddress("vectorbranch", &v), 0);
  ASSERT_EQ(t->SetBranchAddress("vertexbranch", &x), 0);
  for (int e = 0; e < n; ++e) {
    ASSERT_GT(t->GetEntry(e), 0);
    expectEvent(ev[static_cast<size_t>(e)], *v, *x);
    // Stops at the first failing entry instead of reporting every later one.
    if (HasFatalFailure() || HasFailure()) break;
  }
  delete v;
  delete x;

  // Every compressed record is ROOT's zlib blocks at level 1, and inflating
  // them (with zlib itself) restores the object length.
  std::ifstream in(f, std::ios::binary);
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), {});
  long long uncompressed = 0, records = 0, zipped = 0;
  // Reads a key header straight from the file bytes at SEEK and adds key length plus object length
  // to the uncompressed total.
  auto check = [&](long long seek, int nbytes) {
    TBuffer kb(reinterpret_cast<const char*>(d.data() + seek), nbytes);
    TKey key(&r);
    key.ReadHeader(kb);
    ++records;
    uncompressed += key.GetKeylen() + key.GetObjlen();
    if (!key.IsCompressed()) return;
    ++zipped;
    const unsigned char* z = d.data() + seek + key.GetKeylen();
    // ROOT's block header: "ZL", method 8, then 3-byte little-endian compressed and uncompressed
    // sizes; byte 9 starts the zlib stream with header 0x78 0x01.
    ASSERT_EQ(z[0], 'Z');
    ASSERT_EQ(z[1], 'L');
    ASSERT_EQ(z[2], 8);
    ASSERT_EQ(z[9], 0x78);
    ASSERT_EQ(z[10], 0x01);
    // E.g. size bytes 0x10, 0x02, 0x00 give 0x0210 = 528.
    size_t clen = z[3] | (z[4] << 8) | (z[5] << 16), ulen = z[6] | (z[7] << 8) | (z[8] << 16);
    ASSERT_EQ(ulen, static_cast<size_t>(key.GetObjlen()));
    std::vector<unsigned char> out(ulen);
    uLongf outlen = ulen;
    // The whole zlib stream, header included, is passed to zlib's uncompress, which must produce
    // exactly the object length.
    ASSERT_EQ(uncompress(out.data(), &outlen, z + 9, clen), Z_OK);
    ASSERT_EQ(outlen, ulen);
  };
  TKey* tk = r.GetKey("vesktree");
  // Checked records: the tree key, the streamer information, then each written basket of every
  // branch and sub-branch.
  check(tk->GetSeekKey(), tk->GetNbytes());
  check(r.GetSeekInfo(), r.GetNbytesInfo());
  std::function<void(TBranch*)> walk = [&](TBranch* b) {
    for (Int_t k = 0; k < b->GetWriteBasket(); ++k)
      check(b->GetBasketSeek()[static_cast<size_t>(k)],
            b->GetBasketBytes()[static_cast<size_t>(k)]);
    for (TObject* o : *b->GetListOfBranches()) walk(static_cast<TBranch*>(o));
  };
  for (TObject* o : *t->GetListOfBranches()) walk(static_cast<TBranch*>(o));
  // More than half the records must be compressed, and the whole file must be under half the
  // uncompressed total.
  EXPECT_GT(zipped, records / 2);
  EXPECT_LT(static_cast<long long>(d.size()), uncompressed / 2)
      << "file " << d.size() << " bytes for " << uncompressed << " bytes of records";
}

TEST_F(RootOutput, IndependentReaderJsroot) {
  std::string missing = jsrootMissing();
  if (!missing.empty()) {
    // A missing reader fails on CI and skips elsewhere.
    if (onCI()) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  std::string f = dir + "/veskvect.root";
  std::vector<ExpectedEvent> ev = writeEvents(f, 1000, true);
  int counts[3] = {0, 0, 0};
  for (const auto& x : ev) {
    if (x.npart == 0) ++counts[0];
    if (x.npart == 1) ++counts[1];
    if (x.npart == 100) ++counts[2];
  }
  // The 1000 events must include empty, single and 100-particle events (e = 3, 7 and 5, for
  // instance).
  ASSERT_GT(counts[0] * counts[1] * counts[2], 0);
  expectJsrootReads(f, ev, dir);
  expectJsrootBasketTotals(f);
}

// Big-endian fields of a file's bytes.
long long beField(const std::vector<unsigned char>& d, size_t pos, int n) {
  long long v = 0;
  // d.at throws on a read past the end instead of reading outside the buffer.
  for (int i = 0; i < n; ++i) v = (v << 8) | d.at(pos + static_cast<size_t>(i));
  // Fields shorter than 8 bytes are sign-extended: 0xff 0xfe read as 2 bytes gives 65534 - 65536 =
  // -2.
  if (n < 8 && (v >> (8 * n - 1)) & 1) v -= 1LL << (8 * n);
  return v;
}

TEST_F(RootOutput, LargeFileLayoutPastTheMark) {
  // The mark lowered from 2e9 bytes: at 1 byte every record is past it;
  // at 50000 the file passes it partway, with baskets on both sides.
  const int n = VESK_UNDER_SANITIZER ? 500 : 800;
  std::string missing = jsrootMissing();
  for (const long long mark : {1LL, 50000LL}) {
    SCOPED_TRACE("mark " + std::to_string(mark));
    std::string f = dir + "/big" + std::to_string(mark) + ".root";
    // Setting 0 afterwards restores the default threshold, checked against kStartBigFile.
    vroot_set_big_file_threshold(mark);
    std::vector<ExpectedEvent> ev = writeEvents(f, n, true);
    vroot_set_big_file_threshold(0);
    ASSERT_EQ(vroot_big_file_threshold(), TFile::kStartBigFile);

    std::ifstream in(f, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), {});
    // The file must extend past twice the mark.
    ASSERT_GT(static_cast<long long>(d.size()), 2 * mark);
    // Header: version + 1000000, 64-bit end, free and info seeks, units 8.
    EXPECT_EQ(beField(d, 4, 4), 62406 + 1000000);
    EXPECT_EQ(beField(d, 12, 8), static_cast<long long>(d.size()));
    const long long seekFree = beField(d, 20, 8), nbytesFree = beField(d, 28, 4);
    const long long nbytesName = beField(d, 36, 4);
    EXPECT_EQ(d[40], 8);
    const long long seekInfo = beField(d, 45, 8), nbytesInfo = beField(d, 53, 4);
    // The free-segment record is the last record of the file.
    EXPECT_EQ(seekFree + nbytesFree, static_cast<long long>(d.size()));

    // Directory part of the TFile record: version 1005, 64-bit seeks.
    const size_t dp = 100 + static_cast<size_t>(nbytesName);
    EXPECT_EQ(beField(d, dp, 2), 1005);
    // At dp + 14 the name byte count, at dp + 18 the directory's own seek (100), at dp + 26 the
    // parent seek (0), at dp + 34 the keys list seek.
    EXPECT_EQ(beField(d, dp + 14, 4), nbytesName);
    EXPECT_EQ(beField(d, dp + 18, 8), 100);
    EXPECT_EQ(beField(d, dp + 26, 8), 0);
    const long long seekKeys = beField(d, dp + 34, 8);
    EXPECT_EQ(beField(d, dp + 42, 2), 1); // UUID version follows the seeks

    // Keys past the mark are version 1004 with 64-bit seeks: the streamer
    // information, the keys list and the tree key it lists, the free list.
    for (long long at : {seekInfo, seekKeys, seekFree}) {
      // In each key: version at +4, its own position at +18, the directory seek (100) at +26.
      EXPECT_EQ(beField(d, static_cast<size_t>(at) + 4, 2), 1004) << "key at " << at;
      EXPECT_EQ(beField(d, static_cast<size_t>(at) + 18, 8), at) << "key at " << at;
      EXPECT_EQ(beField(d, static_cast<size_t>(at) + 26, 8), 100) << "key at " << at;
    }
    // A key's first 4 bytes are its total byte count.
    EXPECT_EQ(beField(d, static_cast<size_t>(seekInfo), 4), nbytesInfo);
    // Key start plus key length (the 2 bytes at +14) is where the data begins.
    const size_t kl =
        static_cast<size_t>(seekKeys + beField(d, static_cast<size_t>(seekKeys) + 14, 2));
    // The keys list holds one key, the tree's, whose own version is 1004 and whose seek lies past
    // the mark.
    EXPECT_EQ(beField(d, kl, 4), 1);
    EXPECT_EQ(beField(d, kl + 4 + 4, 2), 1004);
    EXPECT_GT(beField(d, kl + 4 + 18, 8), mark);
    // The free list ends with [end, mark + 10^9] as a 64-bit segment.
    const size_t fl =
        static_cast<size_t>(seekFree + beField(d, static_cast<size_t>(seekFree) + 14, 2));
    EXPECT_EQ(beField(d, fl, 2), 1001);
    EXPECT_EQ(beField(d, fl + 2, 8), static_cast<long long>(d.size()));
    // The last free segment runs from the end of the file to the mark plus 10^9: 1000050000 for
    // mark 50000.
    EXPECT_EQ(beField(d, fl + 10, 8), mark + 1000000000);

    // Our reader: every entry, and baskets on both sides of the mark.
    {
      TFile r(f.c_str());
      ASSERT_TRUE(r.IsOpen());
      EXPECT_EQ(r.GetEND(), static_cast<long long>(d.size()));
      EXPECT_EQ(r.GetSeekKeys(), seekKeys);
      auto* t = dynamic_cast<TTree*>(r.Get("vesktree"));
      ASSERT_NE(t, nullptr);
      ASSERT_EQ(t->GetEntries(), n);
      long long below = 0, above = 0;
      std::function<void(TBranch*)> walk = [&](TBranch* b) {
        // Baskets are counted on each side of the mark; only the 50000 mark expects some below,
        // since at 1 byte every record lies past it.
        for (Long64_t s : b->GetBasketSeek()) (s > mark ? above : below) += 1;
        for (TObject* o : *b->GetListOfBranches()) walk(static_cast<TBranch*>(o));
      };
      for (TObject* o : *t->GetListOfBranches()) walk(static_cast<TBranch*>(o));
      EXPECT_GT(above, 0);
      if (mark > 1) {
        EXPECT_GT(below, 0);
      }
      VeskVect* v = nullptr;
      VeskVtx* x = nullptr;
      ASSERT_EQ(t->SetBranchAddress("vectorbranch", &v), 0);
      ASSERT_EQ(t->SetBranchAddress("vertexbranch", &x), 0);
      for (int e = 0; e < n; ++e) {
        ASSERT_GT(t->GetEntry(e), 0) << "entry " << e;
        expectEvent(ev[static_cast<size_t>(e)], *v, *x);
        if (HasFailure()) break;
      }
      delete v;
      delete x;
    }
    if (mark > 1) {
      // Skipping here ends the test, which is safe only because the 50000 mark is the last of the
      // loop.
      if (!missing.empty()) {
        if (onCI()) FAIL() << missing;
        GTEST_SKIP() << missing;
      }
      expectJsrootReads(f, ev, dir);
      expectJsrootBasketTotals(f);
    }
  }
}

TEST_F(RootOutput, MemoryStaysFlatOverALongRun) {
  // 10^5 fills (fewer under the sanitizer, which also checks for leaks).
  const int n = VESK_UNDER_SANITIZER ? 30000 : 100000;
  const int warm = 2000;
  std::string f = dir + "/long.root";
  veskfill_set_listing(0);
  size_t before = 0, after = 0;
  {
    QuietStdout q;
    // The unpadded name is passed with its exact length, and the option length is 8, the length of
    // "recreate".
    rootopen(f.c_str(), "recreate", static_cast<int>(f.size()), 8);
    for (int e = 0; e < n; ++e) {
      // Events with e % 10 == 3 take the records of event 4, so no fill is empty; EVENTNO stays e
      // + 1.
      fillRecords(e % 10 == 3 ? 4 : e, e + 1); // no empty events: ten particles and more
      ASSERT_EQ(veskfill(f.c_str(), "vesktree", "vectorbranch", "vertexbranch"), 0);
      // The baseline is taken after warm fills, so tree, branch and first-basket allocations are
      // not counted as growth.
      if (e == warm) before = allocatedBytes();
    }
    after = allocatedBytes();
    rootwrite(f.c_str(), static_cast<int>(f.size()));
    rootclose(f.c_str(), static_cast<int>(f.size()));
  }
  veskfill_set_listing(1);
  // What grows is the tree's table of baskets (a few bytes per event); a
  // particle or vertex kept per event would be hundreds of bytes.
  double perEvent = (static_cast<double>(after) - static_cast<double>(before)) / (n - warm);
  EXPECT_LT(perEvent, 64.0) << before << " -> " << after << " bytes";
}

// A file that cannot be written whole (here under a file-size limit, with
// SIGXFSZ ignored so that the writes fail instead of killing the process)
// is reported: a fill, rootwrite or rootclose returns failure.  Run in a
// child so that the limit stays there.
TEST_F(RootOutput, FailedWritesAreReported) {
  const std::string f = dir + "/limited.root";
  for (const int limit : {200, 8192, 60000}) {
    // Flushing before the fork keeps buffered text from being written by both processes.
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      // SIGXFSZ would kill the child at the limit; ignored, the write calls fail with an error
      // instead.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      setrlimit(RLIMIT_FSIZE, &rl);
      veskfill_reset();
      veskfill_set_listing(0);
      // Bits of the exit code: 1 open failed, 2 some fill failed, 4 rootwrite failed, 8 rootclose
      // failed.
      int bits = 0;
      if (rootopen(f.c_str(), "recreate", static_cast<int>(f.size()), 8) != 0) bits |= 1;
      for (int e = 0; e < 2000; ++e) {
        fillRecords(e, e + 1);
        if (veskfill(f.c_str(), "vesktree", "vectorbranch", "vertexbranch") != 0) bits |= 2;
      }
      if (rootwrite(f.c_str(), static_cast<int>(f.size())) != 0) bits |= 4;
      if (rootclose(f.c_str(), static_cast<int>(f.size())) != 0) bits |= 8;
      // _exit ends the child without running exit handlers or flushing stdio again.
      _exit(bits);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "limit " << limit;
    const int bits = WEXITSTATUS(status);
    // Opening must still succeed at every limit, and the file on disk may not exceed the limit.
    EXPECT_EQ(bits & 1, 0) << "limit " << limit;
    // Whatever call first meets the limit, the close reports the loss.
    EXPECT_NE(bits & 8, 0) << "limit " << limit << ": close reported success, bits " << bits;
    EXPECT_LE(std::filesystem::file_size(f), static_cast<std::uintmax_t>(limit));
  }
}
