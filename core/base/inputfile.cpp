// Bounded reading of input files and quoting of input text.
#include "core/base/inputfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "deps/cern/fortran.h"

namespace {

// The result of a read that failed with FAULT.
InputText input_fault(InputFault fault, std::string what, std::string reason = {}) {
  // TEXT stays empty, so a failed read never hands back part of a file.
  InputText r;
  r.fault = fault;
  r.what = std::move(what);
  r.reason = std::move(reason);
  return r;
}

} // namespace

InputText read_bounded(const std::string& name, std::size_t limit) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    const std::string why = std::strerror(errno);
    return input_fault(kInputUnopened, "cannot be opened: " + why, why);
  }
  struct stat st;
  // Opening a directory for reading can succeed, so fstat catches it before any read; a failed
  // fstat just goes on to reading.
  if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return input_fault(kInputDirectory, std::string("cannot be read: ") + std::strerror(EISDIR));
  }
  InputText r;
  char buf[65536];
  std::size_t n;
  bool too_long = false;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // The bound is checked before appending, so TEXT never exceeds LIMIT: with LIMIT 100000, the
    // second 65536-byte chunk would make 131072 and ends the read as too long.
    if (r.text.size() + n > limit) {
      too_long = true;
      break;
    }
    r.text.append(buf, n);
  }
  const bool bad = !too_long && std::ferror(f);
  // errno is saved before fclose, which may change it.
  const int err = errno;
  std::fclose(f);
  if (too_long)
    return input_fault(kInputTooLong, "is longer than " + std::to_string(limit) + " bytes");
  if (bad) {
    const std::string why = std::strerror(err);
    return input_fault(kInputUnreadable, "cannot be read: " + why, why);
  }
  return r;
}

std::string printable(std::string_view text, std::size_t max) {
  // With MAX 40, a 50-byte TEXT keeps its first 40 bytes, escaped, followed by "...".
  if (text.size() <= max) return fort_printable(text);
  return fort_printable(text.substr(0, max)) + "...";
}
