/*
 * Reports diagnostics as "Level in <where>: message" lines on standard error; a message is
 * formatted into a 2048-byte buffer, so longer text is cut. Standard output is flushed first so
 * the two streams stay in order. SysError reads errno before anything else can change it and
 * appends its text. Printf writes to standard output and adds the newline.
 */
#include "deps/root/TError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void report(const char* level, const char* location, const char* fmt, va_list ap,
            const char* suffix = nullptr) {
  char msg[2048];
  std::vsnprintf(msg, sizeof msg, fmt, ap);
  std::fflush(stdout);
  // With no location, the "in <...>" part is left out.
  if (location && *location)
    std::fprintf(stderr, "%s in <%s>: %s%s\n", level, location, msg, suffix ? suffix : "");
  else
    std::fprintf(stderr, "%s: %s%s\n", level, msg, suffix ? suffix : "");
  std::fflush(stderr);
}

} // namespace

void Info(const char* location, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  report("Info", location, fmt, ap);
  va_end(ap);
}

void Warning(const char* location, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  report("Warning", location, fmt, ap);
  va_end(ap);
}

void Error(const char* location, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  report("Error", location, fmt, ap);
  va_end(ap);
}

void SysError(const char* location, const char* fmt, ...) {
  // Copied at once: the later calls could overwrite errno.
  int err = errno;
  std::string suffix = std::string(" (") + std::strerror(err) + ")";
  va_list ap;
  va_start(ap, fmt);
  report("SysError", location, fmt, ap, suffix.c_str());
  va_end(ap);
}

void Printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
  std::fputc('\n', stdout);
}
