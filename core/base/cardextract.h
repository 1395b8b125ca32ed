// Card files: the card-file name and the extraction of one group's lines.
//
// A card line is prefix, hyphen, key and values ("VESK-PDF 12").  Each
// reader takes the lines of its own prefix from the card file and hands
// their key-and-value texts to the card parser in memory.
#pragma once

#include <string>

// Extract name "/tmp/pid" + 7-digit process id + ".tmp", blank-padded to
// LEN characters into FNAME (nothing is created).  A process id of more
// than seven digits is written with all its digits.
void getuni(char* fname, int len);

// The same name for process id PID.
void getuni_pid(long pid, char* fname, int len);

// Reads the card text TEXT and appends to EXTRACT the key-and-value text of
// every line of group PREFIX, then "END" unless one was copied.  IRET 0
// when a line matched, else -1.  A line is read to column 132: a line of
// the group with text beyond it gets one line naming the text lost.  A line
// that would be of the group but for blanks before its prefix is skipped
// with one line naming it.
void excard(const char* prefix, const std::string& text, std::string& extract, int& iret);

// Name of the card file: the first command-line argument, else
// "vesk.card".  Programs call this once from main; the file is read anew by
// the next reader after each call.
void necard_set_args(int argc, char** argv);

// The card-file name set by necard_set_args.
const std::string& card_file_name();

// Stops the run (exit 1) with one line: READER, the card file NAME and WHAT
// is wrong with it.
[[noreturn]] void card_file_error(const char* reader, const std::string& name,
                                  const std::string& what);

// Opening of a reader: writes an empty line, BANNER (when not null) and
// TITLE followed by the card-file name blank-padded to NAMELEN characters,
// then returns the extract of group PREFIX.  The card file is read once, by
// the first reader, and every group is taken from that copy (a pipe, a FIFO
// or a process substitution serves every reader).  A card file that is
// missing or unreadable, or a name longer than NAMELEN, stops the run with
// one line naming the file (READER labels it).
std::string card_group_extract(const char* prefix, const char* reader, const char* banner,
                               const char* title, int namelen);

// Stops the run (exit 1) with one line: READER, the card file, the card KEY
// with the VALUE it gives, and what the card NEEDS.  A value of 1 that a
// word in place of the number gave is shown as that word.
[[noreturn]] void card_value_error(const char* reader, const std::string& key, float value,
                                   const std::string& needs);

// The same for an integer card.
[[noreturn]] void card_int_error(const char* reader, const std::string& key, long long value,
                                 const std::string& needs);
