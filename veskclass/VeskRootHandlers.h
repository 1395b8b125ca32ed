// File and tree handling of the ROOT output layer: opens, writes and
// closes ROOT files and makes or finds trees, always by name (files and
// trees are looked up in ROOT's directory tree each time), announcing every
// step on standard output.
#pragma once

class TTree;

class VeskRootHandlers {
public:
  // Replaces the first blank among the first LEN characters of STR by a
  // terminator (in place); a text without a blank is left unchanged.
  void nulltermstr(char* str, int len);
  // 0 when FILENAME is open afterwards (newly or already), -1 on failure;
  // a null name gives 0.  A new file gets option OPT, an empty title and
  // compression level 1.
  int open(const char* filename, const char* opt);
  // 0 when the open file was written, -1 otherwise; a null name gives 0.
  int write(const char* filename);
  // 0 when the open file was closed, -1 otherwise; a null name gives 0.
  int close(const char* filename);
  // The tree TREENAME of the open file FILENAME, made (split level 99,
  // title TITLE) when there is none; null on failure.
  TTree* maketree(const char* filename, const char* treename, const char* title);
  // The existing tree TREENAME of the open file FILENAME, or null.
  TTree* attachtree(const char* filename, const char* treename);
};
