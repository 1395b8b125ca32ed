// Column-wise ntuples in the manner of HBOOK (HROPEN, HBNT, HBNAME, HFNT,
// HROUT, HREND), written as ROOT files: ntuple ID becomes the TTree "h<ID>"
// with the ntuple's title, every column one leaf-list branch of the same
// name, as h2root converts an HBOOK file.  A column dimensioned by an
// index column stores only the rows its index holds at each fill; its
// ROOT leaf is counted by the index leaf ("PNU(3,NUMNU)" -> "PNU[NUMNU][3]").
#pragma once

#include <string>
#include <vector>

// One column of a block as HBNAME reads it from the block's form.
struct HbookColumn {
  std::string name;
  char type = 'R';       // R real, I integer, U unsigned, L logical (all 4 bytes)
  std::vector<int> dims; // fixed dimensions, Fortran order (the index one excluded)
  std::string index;     // index column of the last dimension, "" for none
  int rows = 1;          // rows stored at most: the index's upper limit, else 1
  bool ranged = false;   // an integer range [lo, hi] was given
  int lo = 0, hi = 0;
  int offset = 0; // byte offset of the column in its block
  // Values of one row (product of the fixed dimensions).
  int RowLength() const;
  // Values in the block: RowLength() * rows.
  int Length() const { return RowLength() * rows; }
  // The ROOT leaf list h2root gives the column, e.g. "PNU[NUMNU][3]/F".
  std::string LeafList() const;
};

// Parses the block form FORM as HBOOK does: blanks are ignored; columns
// are separated by commas; each is NAME, optional dimensions "(3,NUMNU)"
// (only the last may be an index column, declared before with a range in
// KNOWN or earlier in FORM), optional range "[0,100]", optional ":type*size"
// (R*4, I*4, U*4, L*4; without a type, names beginning with I to N are
// integers and the others reals), optional ":bits" and ":[lo,hi]".  The
// columns are laid out consecutively from offset 0.  False with ERROR set
// when the form is not understood.
bool hbook_parse_form(const std::string& form, const std::vector<HbookColumn>& known,
                      std::vector<HbookColumn>& cols, std::string& error);

// Size of the HBOOK memory in words (recorded; the ntuples live in ROOT).
void hlimit(int nwords);

// Opens FILE for the top directory TOP (option "N": a new file, replacing
// one of that name).  ISTAT 0 on success, else non-zero with a message.
// The file opened is hropen_file_name(FILE).
void hropen(int lun, const char* top, const char* file, const char* chopt, int& lrec, int& istat);

// The name of the file HROPEN opens for the text FILE: FILE without its
// leading and trailing blanks.
std::string hropen_file_name(const char* file);

// Books the column-wise ntuple ID with TITLE in the last directory opened.
void hbnt(int id, const char* title, const char* chopt);

// Declares block BLOCK of ntuple ID: its columns FORM, read at every HFNT
// from the consecutive words at FIRST.  A form that is not understood is
// refused with a message and nothing is booked.
void hbname(int id, const char* block, void* first, const char* form);

// Fills one row of ntuple ID from its blocks.
void hfnt(int id);

// Writes ntuple ID (0: all ntuples of the current file) to its file;
// ICYCLE receives the cycle.
void hrout(int id, int& icycle, const char* chopt);

// Closes the file of top directory TOP; its ntuples are released.
void hrend(const char* top);

// Columns of ntuple ID in booking order (empty when not booked).
std::vector<HbookColumn> hbook_columns(int id);

// True when a write to the file last opened failed: set by hfnt as soon as
// an entry's basket could not be written, and by hrend when the file it
// closed could not be written whole.
extern bool hbook_last_write_failed;
