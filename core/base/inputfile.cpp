// Bounded reading of input files and quoting of input text.
#include "core/base/inputfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string read_bounded(const std::string& name, std::size_t limit, std::string& text,
                         std::string* unopened) {
  text.clear();
  if (unopened) unopened->clear();
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    const std::string why = std::strerror(errno);
    if (unopened) *unopened = why;
    return "cannot be opened: " + why;
  }
  struct stat st;
  if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return std::string("cannot be read: ") + std::strerror(EISDIR);
  }
  char buf[65536];
  std::size_t n;
  bool too_long = false;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (text.size() + n > limit) {
      too_long = true;
      break;
    }
    text.append(buf, n);
  }
  const bool bad = !too_long && std::ferror(f);
  const int err = errno;
  std::fclose(f);
  if (too_long) {
    text.clear();
    return "is longer than " + std::to_string(limit) + " bytes";
  }
  if (bad) {
    text.clear();
    return std::string("cannot be read: ") + std::strerror(err);
  }
  return {};
}

std::string printable(std::string_view text, std::size_t max) {
  std::string s;
  const std::size_t n = text.size() < max ? text.size() : max;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      s.push_back(static_cast<char>(c));
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      s += hex;
    }
  }
  if (text.size() > max) s += "...";
  return s;
}
