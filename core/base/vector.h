// Clearing the event records and copying the primary vector into the
// event vector; closing and appending event-vector entries.
#pragma once

// Clears the primary vector nework.
void neclrwrk();

// Clears the event vector vcwork and the vertex list vcvrtx.
void vcclcm();

// Marks every in-nucleus position unset and ibound undecided.
void neclpos();

// Copies nework (GeV) into vcwork (MeV) with the vertex POS (detector
// frame) and writes POS as vertex 1 of vcvrtx.
void necpnewk(const float pos[3]);

// Closes entry I (1-based) of vcwork with status ISTAT at the vertex.
void vcclose(int i, int istat);

// Appends an entry with code IP, momentum P (MeV/c) and parent IORG
// (1-based) to vcwork: mass from the mass table, status 0, alive, starting
// at the vertex.  The caller sets its in-nucleus position.  Returns the new
// entry number, or 0 when the vector is full (nothing is written).
int vcappend(int ip, const float p[3], int iorg);
