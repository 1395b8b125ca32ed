// Fortran run-time services the generator's console output relies on:
// formatted writes by edit descriptors, list-directed (free-form) writes and
// STOP.  Every line the system prints goes through these routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// One item of an output list.  REAL (float) and DOUBLE PRECISION (double)
// stay distinct: list-directed output shows 9 and 17 significant digits.
struct FArg {
  enum Kind : unsigned char { Int, Real, Double, Text, Logical };
  Kind kind;
  long long i = 0;
  double d = 0.0;
  std::string_view s;

  FArg(int v) : kind(Int), i(v) {}
  FArg(long v) : kind(Int), i(v) {}
  FArg(long long v) : kind(Int), i(v) {}
  FArg(unsigned v) : kind(Int), i(v) {}
  FArg(float v) : kind(Real), d(v) {}
  FArg(double v) : kind(Double), d(v) {}
  FArg(bool v) : kind(Logical), i(v) {}
  FArg(const char* v) : kind(Text), s(v) {}
  FArg(std::string_view v) : kind(Text), s(v) {}
  FArg(const std::string& v) : kind(Text), s(v) {}
};

// Appends the records that format FMT (e.g. "(' N =',I5,2F8.3)") makes of
// ARGS to OUT; records after the first are preceded by '\n'.  No final '\n'.
void fort_format(std::string& out, std::string_view fmt, const FArg* args, std::size_t nargs);

// Appends one list-directed record of ARGS to OUT (gfortran's layout: a
// leading blank, integers in 12 columns, reals G16.9, doubles G25.17).
void fort_list(std::string& out, const FArg* args, std::size_t nargs);

// Writes the formatted records of ARGS to standard output, one line each.
void fort_write(std::string_view fmt, std::initializer_list<FArg> args = {});

// Writes one list-directed line of ARGS to standard output; no ARGS gives
// an empty line.
void fort_print(std::initializer_list<FArg> args = {});

// Writes TEXT unchanged as one line of standard output.
void fort_line(std::string_view text);

// TEXT with every byte that does not print (control bytes, DEL, bytes
// above 127) written as \xHH, for lines that quote what was read.
std::string fort_printable(std::string_view text);

// Ends the program as Fortran's STOP does, after flushing standard output:
// status 1 for a fatal stop, 0 for normal completion.  When STATUS is not
// 0, the last line written (the stop's own) is written to standard error
// too, unless standard error is the file of standard output.  When
// standard output could not be written, a line says so on standard error,
// followed by that last line when STATUS is not 0, and a status 0 becomes
// 1.
[[noreturn]] void fort_stop(int status = 1);

// Flushes standard output; false once a write to it has failed.
bool fort_stdout_ok();

// Stops the run (status 1, see fort_stop) when a write to standard output
// has failed, after flushing it when FLUSH; for event loops, after each
// event, and before an output is put in place.
void fort_check_stdout(bool flush = false);

// Test seam: when set, fort_stop flushes and calls HANDLER (which must not
// return, e.g. it throws) instead of ending the process, and repeats its
// last line on standard error only for a failed log.  nullptr restores.
void fort_set_stop_handler(void (*handler)(int status));

// String forms of the two writes, for tests and for callers that compose.
std::string fort_format_str(std::string_view fmt, std::initializer_list<FArg> args = {});
std::string fort_list_str(std::initializer_list<FArg> args = {});
