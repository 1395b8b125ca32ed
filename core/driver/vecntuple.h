// The event-vector ntuple of the sample programs hadtrack and genntuple:
// ntuple 10 "VESKVEC" in top directory "CWNT", block "VESKINFO" (the
// primary vector, GeV/c) from com1 and block "VECINFO" (the event vector,
// MeV/c, and the first vertex) from com2.
#pragma once

#include <cstdint>

#include "core/base/records.h"

// Block "VESKINFO": the columns in the order of its form.
struct Com1Record {
  int32_t nev;               // entry number, from 1
  int32_t mode;              // modene
  int32_t numnu;             // numne, 0 to 100
  int32_t ipnu[kMaxEntries]; // ipne
  float abspnu[kMaxEntries]; // |pne|, GeV/c
  float pnu[kMaxEntries][3]; // pne, GeV/c
};

// Block "VECINFO".
struct Com2Record {
  int32_t npar;                // nvc, 0 to 100
  int32_t ipv[kMaxEntries];    // ipvc
  int32_t iorgv[kMaxEntries];  // iorgvc
  int32_t icrnv[kMaxEntries];  // icrnvc
  int32_t iflgv[kMaxEntries];  // iflgvc
  float abspv[kMaxEntries];    // |pvc|, MeV/c
  float pmomv[kMaxEntries][3]; // pvc, MeV/c
  float pos[3];                // pvtxvc of vertex 1
};

extern Com1Record com1;
extern Com2Record com2;

// Forms of the two blocks (the second with its 67 blanks).
extern const char* const kVeskinfoForm;
extern const char* const kVecinfoForm;

// Longest ntuple file name the programs take.
constexpr int kNtupleNameLen = 127;

// Ntuple file name of the command line: argument ARGN, else "sample.nt",
// as HROPEN opens it (leading and trailing blanks dropped).  A name longer
// than kNtupleNameLen stops the run with a line naming it, an empty one
// (or all blanks) with "HROPEN:FAILED TO OPEN FILE ".
const char* vcntname(int argc, char** argv, int argn);

// Opens FNAME (HROPEN, unit 85, option "N", record length 1024), written at
// PATH (the temporary of the run, see core/driver/nerun.h), and books the
// ntuple and its two blocks; a file that cannot be opened, or a null PATH,
// stops the run after "HROPEN:FAILED TO OPEN FILE " and the name (127
// columns).
void vcntopen(const char* fname, const char* path);

// Fills com1 and com2 from nework, vcwork and vcvrtx with entry number NEV
// and writes the entry (HFNT); a write that fails stops the run.
void vcntfill(int nev);

// Writes the ntuple (HROUT) and closes the file (HREND); false after a line
// when the file could not be written whole.
bool vcntclose();
