// Number forms of the record listings (Dump), appended to a text kept for
// the run.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace listfmt {

// A double in printf's "%g" form through to_chars, appended to S.
inline void convert_g(std::string& s, double v) {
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

// A double in the standard stream's default form, printf's "%g" (six
// significant digits).  std::to_chars with the general format and an
// explicit precision is defined to give exactly what printf gives in the C
// locale (both round the exact binary value correctly, to nearest, ties
// to even), at a fraction of its cost; NaN and infinities keep printf.
// The texts of recent values are kept by their bit pattern: a listing
// repeats many of them (positions shared by the particles of a vertex,
// masses, zeros), and the same bits always give the same text.
inline void append_g(std::string& s, double v) {
  struct Slot {
    std::uint64_t bits;
    unsigned char len; // 0: empty
    char text[15];
  };
  static thread_local Slot cache[512];
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  Slot& c = cache[(bits * 0x9E3779B97F4A7C15ULL) >> 55];
  if (c.len != 0 && c.bits == bits) {
    s.append(c.text, c.len);
    return;
  }
  const std::size_t at = s.size();
  convert_g(s, v);
  const std::size_t n = s.size() - at;
  if (n < sizeof c.text) {
    c.bits = bits;
    c.len = static_cast<unsigned char>(n);
    std::memcpy(c.text, s.data() + at, n);
  }
}

// The four components of a position or momentum, "x,y,z,t" in the form of
// append_g.
template <class V>
inline void append_g4(std::string& s, const V& v) {
  append_g(s, v.X());
  s += ',';
  append_g(s, v.Y());
  s += ',';
  append_g(s, v.Z());
  s += ',';
  append_g(s, v.T());
}

// An integer as printf's "%d".
inline void append_d(std::string& s, long long v) {
  char buf[24];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

} // namespace listfmt
