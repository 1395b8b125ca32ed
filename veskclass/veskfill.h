// Filling the output tree of eventgen: every event the global event and
// configuration records are copied into one VeskVect (branch of the event)
// and one VeskVtx (branch of the vertices), both listed on standard output,
// and one tree entry is filled.  The objects and tree pointers are kept for
// the whole run.
#pragma once

// Refills the event object from the records (making the tree and attaching
// the object as branch BRANCHNAME on the first call) and lists it.
// 0, or -1 when no tree could be made (the next call tries again).
int veskfillvect(const char* filename, const char* treename, const char* branchname);
// The same for the vertex object.
int veskfillvtx(const char* filename, const char* treename, const char* branchname);
// Both refills, then one tree entry: 0; -1 when veskfillvect failed, -2
// when veskfillvtx failed, -3 when the tree was not found, -4 when the
// file could not be written (it is incomplete).
int veskfill(const char* filename, const char* treename, const char* vecbranchname,
             const char* vtxbranchname);

// Entries for names handed over as blank-padded texts of the given lengths
// (80 characters from the main program): each text is cut at its first
// blank, or at its end when it has none, and the result of the routine
// above is returned.
int rootopen(const char* filename, const char* option, int lfilename = 80, int loption = 80);
int rootwrite(const char* filename, int lfilename = 80);
int rootclose(const char* filename, int lfilename = 80);
int veskfillpad(const char* filename, const char* treename, const char* vecbranchname,
                const char* vtxbranchname, int lfilename = 80, int ltreename = 80,
                int lvecbranchname = 80, int lvtxbranchname = 80);
int veskfillvectpad(const char* filename, const char* treename, const char* branchname,
                    int lfilename = 80, int ltreename = 80, int lbranchname = 80);
int veskfillvtxpad(const char* filename, const char* treename, const char* branchname,
                   int lfilename = 80, int ltreename = 80, int lbranchname = 80);

// Makes the LEN-character blank-padded text of NAME in BUF (no terminator).
// A name longer than LEN is a fatal error.
void rootpadname(char* buf, int len, const char* name);

// Listings of the two objects on (1, the default) or off (0); the version
// block printed by nefillver is not affected.
void veskfill_set_listing(int on);
// Forgets the kept tree pointers, objects and event counters (a new run in
// the same process, e.g. in tests); the objects are freed only when no
// tree refers to them any more.
void veskfill_reset();
