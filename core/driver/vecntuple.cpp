// Booking and filling of the event-vector ntuple of the sample programs.
#include "core/driver/vecntuple.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "deps/cern/fortran.h"
#include "deps/cern/hbook.h"

Com1Record com1;
Com2Record com2;

// HBOOK reads a block from consecutive words in the order of its form.
static_assert(offsetof(Com1Record, ipnu) == 12 && offsetof(Com1Record, abspnu) == 412 &&
              offsetof(Com1Record, pnu) == 812 && sizeof(Com1Record) == 2012);
static_assert(offsetof(Com2Record, ipv) == 4 && offsetof(Com2Record, abspv) == 1604 &&
              offsetof(Com2Record, pmomv) == 2004 && offsetof(Com2Record, pos) == 3204 &&
              sizeof(Com2Record) == 3216);

const char* const kVeskinfoForm = "NEV,MODE,NUMNU[0,100],IPNU(NUMNU),ABSPNU(NUMNU),PNU(3,NUMNU)";
const char* const kVecinfoForm =
    "NPAR[0,100],IPV(NPAR),IORGV(NPAR),ICRNV(NPAR),IFLGV(NPAR),"
    "                                                                   "
    "ABSPV(NPAR),PMOMV(3,NPAR),POS(3)";

namespace {

constexpr int kNtupleId = 10;
std::string g_fname;   // the file open for the ntuple
std::string g_argname; // the name of the command line, as HROPEN opens it

float length(const float p[3]) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

int clampCount(int n) { return n < 0 ? 0 : n > kMaxEntries ? kMaxEntries : n; }

// The stop of a file that cannot be opened, its name in 127 columns.
[[noreturn]] void open_failed(const std::string& fname) {
  std::string padded = fname;
  padded.resize(kNtupleNameLen, ' ');
  fort_line("HROPEN:FAILED TO OPEN FILE " + padded);
  fort_stop(1);
}

} // namespace

const char* vcntname(int argc, char** argv, int argn) {
  const char* name = argc > argn ? argv[argn] : "sample.nt";
  if (std::strlen(name) > static_cast<size_t>(kNtupleNameLen)) {
    fort_line(std::string("HROPEN:FILE NAME LONGER THAN 127 CHARACTERS: ") + name);
    fort_stop(1);
  }
  // The name the file is written under, so that the run claims that file.
  g_argname = hropen_file_name(name);
  if (g_argname.empty()) open_failed(name);
  return g_argname.c_str();
}

void vcntopen(const char* fname, const char* path) {
  int lrec = 1024, istat = 1;
  if (path) hropen(85, "CWNT", fname, "N", lrec, istat);
  if (istat != 0) open_failed(fname);
  g_fname = fname;
  hbnt(kNtupleId, "VESKVEC", " ");
  hbname(kNtupleId, "VESKINFO", &com1.nev, kVeskinfoForm);
  hbname(kNtupleId, "VECINFO", &com2.npar, kVecinfoForm);
}

void vcntfill(int nev) {
  com1.nev = nev;
  com1.mode = nework.modene;
  com1.numnu = nework.numne;
  for (int i = 0; i < clampCount(com1.numnu); ++i) {
    com1.ipnu[i] = nework.ipne[i];
    for (int k = 0; k < 3; ++k) com1.pnu[i][k] = nework.pne[i][k];
    com1.abspnu[i] = length(nework.pne[i]);
  }
  com2.npar = vcwork.nvc;
  for (int i = 0; i < clampCount(com2.npar); ++i) {
    com2.ipv[i] = vcwork.ipvc[i];
    com2.icrnv[i] = vcwork.icrnvc[i];
    com2.iorgv[i] = vcwork.iorgvc[i];
    com2.iflgv[i] = vcwork.iflgvc[i];
    for (int k = 0; k < 3; ++k) com2.pmomv[i][k] = vcwork.pvc[i][k];
    com2.abspv[i] = length(vcwork.pvc[i]);
  }
  for (int k = 0; k < 3; ++k) com2.pos[k] = vcvrtx.pvtxvc[0][k];
  hfnt(kNtupleId);
  if (hbook_last_write_failed) {
    fort_line("HFNT:FAILED TO WRITE THE NTUPLE TO FILE " + g_fname);
    fort_stop(1);
  }
}

bool vcntclose() {
  int icycle = 0;
  hrout(kNtupleId, icycle, " ");
  hrend("CWNT");
  if (icycle == 0 || hbook_last_write_failed) {
    fort_line("HROUT:FAILED TO WRITE THE NTUPLE TO FILE " + g_fname);
    return false;
  }
  return true;
}
