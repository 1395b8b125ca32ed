// Number forms of the record listings (Dump), appended to a text kept for
// the run.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

namespace listfmt {

// A double in the standard stream's default form, printf's "%g" (six
// significant digits).  std::to_chars with the general format and an
// explicit precision is defined to give exactly what printf gives in the C
// locale (both round the exact binary value correctly, to nearest, ties
// to even), at a fraction of its cost; NaN and infinities keep printf.
inline void append_g(std::string& s, double v) {
  char buf[32];
  if (std::isfinite(v)) {
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    if (r.ec == std::errc()) {
      s.append(buf, r.ptr);
      return;
    }
  }
  int n = std::snprintf(buf, sizeof buf, "%g", v);
  s.append(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

// An integer as printf's "%d".
inline void append_d(std::string& s, long long v) {
  char buf[24];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

} // namespace listfmt
