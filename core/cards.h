// Card files: extraction of one group's lines and the three readers.
#pragma once

#include <string>

// Extract name "/tmp/pid" + 7-digit process id + ".tmp", blank-padded to
// LEN characters into FNAME (nothing is created).
void getuni(char* fname, int len);

// Reads the card text TEXT and appends to EXTRACT the key-and-value text of
// every line of group PREFIX, then "END" unless one was copied.  IRET 0
// when a line matched, else -1.
void excard(const char* prefix, const std::string& text, std::string& extract, int& iret);

// Interaction cards (group "VESK"): fills veskcard, vesktarget, nenupr,
// neffpr, veskdis, veskcoh, seeds the generators, sets up the target and
// reads the "NUCRES" cards.
void necard();

// Event-loop cards (group "EVCT") into nevccard.
void necardev();

// Name of the card file: the first command-line argument, else
// "vesk.card".  Programs call this once from main.
void necard_set_args(int argc, char** argv);
