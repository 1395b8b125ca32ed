// Expected contents of a column-wise ntuple file and its check by JSROOT
// (tests/js/check_ntuple.mjs).
#pragma once

#include <string>
#include <vector>

struct NtupleBranchExpect {
  std::string name, title, leaf; // leaf class: TLeafI or TLeafF
  std::string count;             // counting leaf, "" for none
  bool isFloat = false;
  std::vector<std::vector<double>> rows; // values of each entry
  bool scalar = false;                   // rows hold one value, compared as a scalar
};

struct NtupleExpect {
  std::string tree, title;
  long entries = 0;
  std::vector<std::string> order; // every branch in order (empty: not checked)
  std::vector<NtupleBranchExpect> branches;
  std::string Json() const;
};

// Empty when node and jsroot can be used, else why not.
std::string jsroot_missing();

// Runs the JSROOT check of FILE against E; returns the exit status and puts
// the check's output into OUT.
int check_ntuple(const std::string& file, const NtupleExpect& e, const std::string& scratch,
                 std::string& out);

// Runs a shell command; returns its exit status and puts stdout+stderr in OUT.
int run_command(const std::string& cmd, std::string& out);
