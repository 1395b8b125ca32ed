// Input files (card file, seed file, tables) read whole within a bound,
// and input text made safe to quote on the console.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Largest card file (16 MB) and seed file (4 KB) the readers take, and the
// bound on a cross-section table (16 MB).
constexpr std::size_t kCardFileLimit = std::size_t{16} << 20;
constexpr std::size_t kSeedFileLimit = std::size_t{4} << 10;
constexpr std::size_t kTableFileLimit = std::size_t{16} << 20;

// A cross section of a table (10^-38 cm^2), as stored in single
// precision, is finite, not negative and at most 1e10 (some 10^6 times the
// largest neutrino cross section of the tables, and far enough from the
// largest float that the mode selection's sums of 27 slots times factors
// up to 1000 stay finite).
constexpr float kMaxTableXsec = 1.0e10f;
inline bool table_xsec_ok(float v) { return v >= 0.0f && v <= kMaxTableXsec; }
constexpr const char* kTableXsecNeed = "a value >= 0 and <= 1e10 in single precision";

// What read_bounded found: the whole file, or why not.
enum InputFault { kInputRead, kInputUnopened, kInputDirectory, kInputTooLong, kInputUnreadable };

// A file read whole within a bound: its TEXT when FAULT is kInputRead, else
// WHAT is wrong as a phrase to follow the file's name ("cannot be opened:
// <reason>", "cannot be read: Is a directory", "is longer than <LIMIT>
// bytes" or "cannot be read: <reason>") and REASON the system's reason
// alone (for an unopened or unreadable file), for readers whose line for
// that case is their own.
struct InputText {
  std::string text;
  InputFault fault = kInputRead;
  std::string what;
  std::string reason;
};

// Reads file NAME whole when it holds at most LIMIT bytes.  Reading stops
// within one buffer (64 KB) past LIMIT, so an endless device ends it too; a
// pipe or FIFO is read to its end once.
InputText read_bounded(const std::string& name, std::size_t limit);

// TEXT with every byte that does not print (control bytes, DEL, bytes
// above 127) written as \xHH, cut after MAX bytes of TEXT with "...".
std::string printable(std::string_view text, std::size_t max = 40);
