// Fortran edit-descriptor and list-directed output, and STOP.
#include "deps/cern/fortran.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

// Numbers are converted by std::to_chars: with an explicit format and
// precision it is defined to give exactly printf's "%.*f" / "%.*e" in the
// C locale (the exact binary value correctly rounded, ties to even), at a
// fraction of printf's cost.  The program never changes the rounding mode,
// the one input printf reads that to_chars does not.  A text that does not
// fit the buffer goes through snprintf as before.
int fmt_fixed(char* buf, std::size_t cap, double x, int d) {
  // Room kept for the point of "%#.0f" and the terminating zero.
  std::to_chars_result r = std::to_chars(buf, buf + cap - 2, x, std::chars_format::fixed, d);
  if (r.ec != std::errc()) return std::snprintf(buf, cap, d == 0 ? "%#.*f" : "%.*f", d, x);
  if (d == 0) *r.ptr++ = '.';
  *r.ptr = '\0';
  return static_cast<int>(r.ptr - buf);
}

int fmt_sci(char* buf, std::size_t cap, double x, int prec) {
  std::to_chars_result r = std::to_chars(buf, buf + cap - 1, x, std::chars_format::scientific, prec);
  if (r.ec != std::errc()) return std::snprintf(buf, cap, "%.*e", prec, x);
  *r.ptr = '\0';
  return static_cast<int>(r.ptr - buf);
}

void (*g_stop_handler)(int) = nullptr;

void put_fill(std::string& out, std::size_t n, char c = ' ') { out.append(n, c); }

// Right-aligns TEXT in W columns; a text that does not fit gives W asterisks.
void put_right(std::string& out, const char* text, std::size_t len, int w) {
  if (w <= 0) {
    out.append(text, len);
  } else if (len > static_cast<std::size_t>(w)) {
    put_fill(out, w, '*');
  } else {
    put_fill(out, w - len);
    out.append(text, len);
  }
}

bool put_special(std::string& out, double x, int w) {
  if (std::isnan(x)) {
    put_right(out, "NaN", 3, w);
    return true;
  }
  if (std::isinf(x)) {
    const char* t = x < 0 ? "-Infinity" : "Infinity";
    std::size_t n = std::strlen(t);
    if (w > 0 && n > static_cast<std::size_t>(w)) t = x < 0 ? "-Inf" : "Inf", n = std::strlen(t);
    put_right(out, t, n, w);
    return true;
  }
  return false;
}

// Iw.m
void edit_i(std::string& out, long long v, int w, int m) {
  char digits[32];
  unsigned long long a = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : v;
  int n = (v == 0 && m == 0)
              ? 0
              : static_cast<int>(std::to_chars(digits, digits + sizeof digits, a).ptr - digits);
  // Sign, the zeros up to M digits and the digits; a long M (Iw.m with m
  // over 40) takes a buffer of its own.
  char small[64];
  std::string big;
  char* buf = small;
  if (m > 40) {
    big.resize(static_cast<std::size_t>(m) + sizeof digits + 1);
    buf = big.data();
  }
  int len = 0;
  if (v < 0) buf[len++] = '-';
  for (int k = n; k < m; ++k) buf[len++] = '0';
  std::memcpy(buf + len, digits, n);
  len += n;
  put_right(out, buf, len, w);
}

// Fw.d; the optional zero before the point is dropped when it does not fit.
void edit_f(std::string& out, double x, int w, int d) {
  if (put_special(out, x, w)) return;
  char small[400];
  std::string big;
  char* buf = small;
  int len = fmt_fixed(buf, sizeof small, x, d);
  if (len >= static_cast<int>(sizeof small)) { // more digits than the buffer holds
    big.resize(static_cast<std::size_t>(len) + 2);
    buf = big.data();
    len = fmt_fixed(buf, big.size(), x, d);
  }
  if (w > 0 && len > w) {
    char* z = buf + (buf[0] == '-' ? 1 : 0);
    if (z[0] == '0' && z[1] == '.') {
      std::memmove(z, z + 1, std::strlen(z));
      --len;
    }
  }
  put_right(out, buf, len, w);
}

// Ew.dEe / Dw.d with scale factor k (0: 0.ddd form, k>0: k digits before the point).
void edit_e(std::string& out, double x, int w, int d, int e, char expch, int k) {
  if (put_special(out, x, w)) return;
  int sig = k > 0 ? d + 1 : d;
  if (sig < 1) sig = 1;
  char tmp[400];
  fmt_sci(tmp, sizeof tmp, x, sig - 1);
  // tmp: [-]D[.DDD]e[+-]XX
  const char* p = tmp;
  bool neg = false;
  if (*p == '-') neg = true, ++p;
  char mant[400];
  int nm = 0;
  for (; *p && *p != 'e'; ++p)
    if (std::isdigit(static_cast<unsigned char>(*p))) mant[nm++] = *p;
  int ex = std::atoi(p + 1);
  bool zero = (x == 0.0);
  int expo = zero ? 0 : (k > 0 ? ex + 1 - k : ex + 1);
  char buf[512];
  int len = 0;
  if (neg) buf[len++] = '-';
  if (k > 0) {
    for (int i = 0; i < k; ++i) buf[len++] = mant[i];
    buf[len++] = '.';
    for (int i = k; i < nm; ++i) buf[len++] = mant[i];
  } else {
    buf[len++] = '0';
    buf[len++] = '.';
    for (int i = 0; i < nm; ++i) buf[len++] = mant[i];
  }
  int aexp = expo < 0 ? -expo : expo;
  if (e > 9) e = 9;
  // Letter (dropped from a three-digit exponent of the default form), sign
  // and at least E (default 2, then 3) digits.
  int width = e > 0 ? e : (aexp <= 99 ? 2 : 3);
  if (e > 0 || aexp <= 99) buf[len++] = expch;
  buf[len++] = expo < 0 ? '-' : '+';
  char dg[16];
  int nd = static_cast<int>(std::to_chars(dg, dg + sizeof dg, aexp).ptr - dg);
  for (int i = nd; i < width; ++i) buf[len++] = '0';
  std::memcpy(buf + len, dg, nd);
  len += nd;
  if (w > 0 && len > w && k <= 0) {
    // drop the optional leading zero
    char* z = buf + (neg ? 1 : 0);
    if (z[0] == '0' && z[1] == '.') {
      std::memmove(z, z + 1, len - (z - buf) - 1);
      --len;
    }
  }
  put_right(out, buf, len, w);
}

// Decimal exponent of X after rounding to D significant digits.
int rounded_exponent(double x, int d) {
  char tmp[64];
  fmt_sci(tmp, sizeof tmp, x, d - 1);
  const char* p = std::strchr(tmp, 'e');
  return p ? std::atoi(p + 1) : 0;
}

// Gw.dEe
void edit_g(std::string& out, double x, int w, int d, int e, int k) {
  if (put_special(out, x, w)) return;
  int n = e > 0 ? e + 2 : 4;
  if (x == 0.0) {
    edit_f(out, x, w - n, d > 0 ? d - 1 : 0);
    put_fill(out, n);
    return;
  }
  int ex = rounded_exponent(x, d > 0 ? d : 1);
  if (ex >= -1 && ex <= d - 1) {
    edit_f(out, x, w - n, d - (ex + 1));
    put_fill(out, n);
  } else {
    edit_e(out, x, w, d, e, 'E', k);
  }
}

// List-directed number: the G form with D significant digits in a field of
// W columns, E forms with one digit before the point.
void list_real(std::string& out, double x, int d, int w, int expdigits) {
  if (put_special(out, x, w)) return;
  int n = expdigits + 2;
  if (x == 0.0) {
    edit_f(out, x, w - n, d - 1);
    put_fill(out, n);
    return;
  }
  int ex = rounded_exponent(x, d);
  if (ex >= -1 && ex <= d - 1) {
    edit_f(out, x, w - n, d - (ex + 1));
    put_fill(out, n);
  } else {
    edit_e(out, x, w, d - 1, std::abs(ex) > 99 ? 3 : expdigits, 'E', 1);
  }
}

double arg_real(const FArg& a) {
  return a.kind == FArg::Int || a.kind == FArg::Logical ? static_cast<double>(a.i) : a.d;
}
long long arg_int(const FArg& a) {
  return a.kind == FArg::Int || a.kind == FArg::Logical ? a.i : static_cast<long long>(a.d);
}

// Direct interpreter of a format text; no allocation beyond OUT.
struct Interp {
  std::string_view f;
  const FArg* args;
  std::size_t nargs;
  std::size_t ai = 0;
  std::string& out;
  int scale = 0;
  bool done = false;
  bool consumed = false;

  Interp(std::string_view fmt, const FArg* a, std::size_t n, std::string& o)
      : f(fmt), args(a), nargs(n), out(o) {}

  void skip_blanks(std::size_t& p) const {
    while (p < f.size() && (f[p] == ' ' || f[p] == ',')) ++p;
  }
  bool read_int(std::size_t& p, int& v) const {
    std::size_t q = p;
    bool neg = false;
    if (q < f.size() && (f[q] == '-' || f[q] == '+')) neg = f[q] == '-', ++q;
    if (q >= f.size() || !std::isdigit(static_cast<unsigned char>(f[q]))) return false;
    v = 0;
    while (q < f.size() && std::isdigit(static_cast<unsigned char>(f[q])))
      v = v * 10 + (f[q++] - '0');
    if (neg) v = -v;
    p = q;
    return true;
  }
  // Finds the ')' that closes the group whose body starts at P.
  std::size_t match(std::size_t p) const {
    int depth = 1;
    while (p < f.size()) {
      char c = f[p];
      if (c == '\'' || c == '"') {
        ++p;
        while (p < f.size()) {
          if (f[p] == c) {
            if (p + 1 < f.size() && f[p + 1] == c)
              p += 2;
            else
              break;
          } else
            ++p;
        }
      } else if (c == '(')
        ++depth;
      else if (c == ')' && --depth == 0)
        return p;
      ++p;
    }
    return f.size();
  }
  // Next item, or stop when the list is used up.
  const FArg* next() {
    if (ai >= nargs) {
      done = true;
      return nullptr;
    }
    consumed = true;
    return &args[ai++];
  }
  // Runs the descriptors in [p, end).
  void run(std::size_t p, std::size_t end) {
    while (!done) {
      skip_blanks(p);
      if (p >= end) return;
      char c = f[p];
      if (c == '\'' || c == '"') {
        ++p;
        while (p < end) {
          if (f[p] == c) {
            if (p + 1 < end && f[p + 1] == c)
              out.push_back(c), p += 2;
            else
              break;
          } else
            out.push_back(f[p++]);
        }
        ++p;
        continue;
      }
      if (c == '/') {
        out.push_back('\n');
        ++p;
        continue;
      }
      if (c == ':') {
        if (ai >= nargs) done = true;
        ++p;
        continue;
      }
      int rep = 1;
      bool has_rep = read_int(p, rep);
      if (p >= end) return;
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(f[p])));
      if (c == '(') {
        std::size_t close = match(p + 1);
        for (int r = 0; r < rep && !done; ++r) run(p + 1, close);
        p = close + 1;
        continue;
      }
      if (c == 'P') {
        scale = has_rep ? rep : 0;
        ++p;
        continue;
      }
      if (c == 'X') {
        put_fill(out, has_rep ? rep : 1);
        ++p;
        continue;
      }
      if (c == 'H') {
        ++p;
        for (int k = 0; k < rep && p < end; ++k) out.push_back(f[p++]);
        continue;
      }
      if (c == 'B' || c == 'S') { // BN, BZ, SP, SS, S: no effect on output here
        ++p;
        if (p < end && std::isalpha(static_cast<unsigned char>(f[p]))) ++p;
        continue;
      }
      // Data edit descriptor with optional w, .d and Ee.
      ++p;
      bool es = false;
      if (c == 'E' && p < end && (f[p] == 'S' || f[p] == 's')) es = true, ++p;
      int w = -1, d = -1, e = -1;
      read_int(p, w);
      if (p < end && f[p] == '.') {
        ++p;
        read_int(p, d);
      }
      if (p < end && (f[p] == 'E' || f[p] == 'e') && (c == 'E' || c == 'G' || c == 'D')) {
        ++p;
        read_int(p, e);
      }
      for (int r = 0; r < rep; ++r) {
        const FArg* a = next();
        if (!a) return;
        switch (c) {
        case 'I':
          edit_i(out, arg_int(*a), w < 0 ? 12 : w, d < 0 ? 1 : d);
          break;
        case 'F':
          edit_f(out, arg_real(*a), w < 0 ? 15 : w, d < 0 ? 6 : d);
          break;
        case 'E':
          edit_e(out, arg_real(*a), w < 0 ? 15 : w, d < 0 ? 6 : d, e, 'E', es ? 1 : scale);
          break;
        case 'D':
          edit_e(out, arg_real(*a), w < 0 ? 25 : w, d < 0 ? 16 : d, e, 'D', scale);
          break;
        case 'G':
          if (a->kind == FArg::Int)
            edit_i(out, a->i, w < 0 ? 12 : w, 1);
          else if (a->kind == FArg::Text)
            edit_text(*a, w);
          else
            edit_g(out, arg_real(*a), w < 0 ? 15 : w, d < 0 ? 6 : d, e, scale);
          break;
        case 'L':
          put_right(out, a->i ? "T" : "F", 1, w < 0 ? 2 : w);
          break;
        case 'A':
          edit_text(*a, w);
          break;
        default:
          break;
        }
      }
    }
  }
  void edit_text(const FArg& a, int w) {
    if (a.kind != FArg::Text) {
      char buf[32];
      int n = static_cast<int>(std::to_chars(buf, buf + sizeof buf, arg_int(a)).ptr - buf);
      put_right(out, buf, n, w);
      return;
    }
    if (w < 0)
      out.append(a.s);
    else if (a.s.size() >= static_cast<std::size_t>(w))
      out.append(a.s.substr(0, w));
    else
      put_fill(out, w - a.s.size()), out.append(a.s);
  }
};

} // namespace

void fort_format(std::string& out, std::string_view fmt, const FArg* args, std::size_t nargs) {
  std::size_t b = fmt.find('(');
  std::size_t e = fmt.rfind(')');
  if (b == std::string_view::npos || e == std::string_view::npos || e < b) {
    out.append(fmt);
    return;
  }
  Interp in(fmt, args, nargs, out);
  in.run(b + 1, e);
  // Format reversion: with items left, a new record starts at the last
  // top-level group (with its repeat count), or at the beginning.
  std::size_t rev = b + 1;
  int depth = 0;
  for (std::size_t p = b + 1; p < e; ++p) {
    char c = fmt[p];
    if (c == '\'' || c == '"') {
      ++p;
      while (p < e && fmt[p] != c) ++p;
    } else if (c == '(') {
      if (depth == 0) {
        std::size_t q = p;
        while (q > b + 1 && std::isdigit(static_cast<unsigned char>(fmt[q - 1]))) --q;
        rev = q;
      }
      ++depth;
    } else if (c == ')') {
      --depth;
    }
  }
  while (!in.done && in.ai < nargs) {
    in.consumed = false;
    out.push_back('\n');
    in.run(rev, e);
    if (!in.consumed) break;
  }
}

void fort_list(std::string& out, const FArg* args, std::size_t nargs) {
  if (nargs == 0) return;
  out.push_back(' ');
  for (std::size_t k = 0; k < nargs; ++k) {
    const FArg& a = args[k];
    if (k > 0 && !(a.kind == FArg::Text && args[k - 1].kind == FArg::Text)) out.push_back(' ');
    switch (a.kind) {
    case FArg::Text:
      out.append(a.s);
      break;
    case FArg::Int:
      edit_i(out, a.i, (a.i > 2147483647LL || a.i < -2147483647LL) ? 20 : 11, 1);
      break;
    case FArg::Real:
      list_real(out, a.d, 9, 16, 2);
      break;
    case FArg::Double:
      list_real(out, a.d, 17, 25, 3);
      break;
    case FArg::Logical:
      out.push_back(a.i ? 'T' : 'F');
      break;
    }
  }
}

namespace {
// The last line written, for standard error when standard output fails.
char g_last[1024];
std::size_t g_last_len = 0;

void keep_last(const char* p, std::size_t n) {
  // Only the last record of a multi-record write is kept.
  for (std::size_t i = n; i-- > 0;)
    if (p[i] == '\n') {
      p += i + 1;
      n -= i + 1;
      break;
    }
  g_last_len = n < sizeof g_last ? n : sizeof g_last;
  std::memcpy(g_last, p, g_last_len);
}

// True when descriptors A and B are open on the same file (a terminal, or
// 2>&1).
bool same_file(int a, int b) {
  struct stat sa, sb;
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string& line_buffer() {
  static std::string buf = [] {
    std::string s;
    s.reserve(4096);
    return s;
  }();
  return buf;
}
} // namespace

void fort_write(std::string_view fmt, std::initializer_list<FArg> args) {
  std::string& b = line_buffer();
  b.clear();
  fort_format(b, fmt, args.begin(), args.size());
  b.push_back('\n');
  keep_last(b.data(), b.size() - 1);
  std::fwrite(b.data(), 1, b.size(), stdout);
}

void fort_print(std::initializer_list<FArg> args) {
  std::string& b = line_buffer();
  b.clear();
  fort_list(b, args.begin(), args.size());
  b.push_back('\n');
  keep_last(b.data(), b.size() - 1);
  std::fwrite(b.data(), 1, b.size(), stdout);
}

std::string fort_printable(std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  std::string s;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f) {
      s.push_back(ch);
    } else {
      s += "\\x";
      s.push_back(hex[c >> 4]);
      s.push_back(hex[c & 15]);
    }
  }
  return s;
}

void fort_line(std::string_view text) {
  keep_last(text.data(), text.size());
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void fort_set_stop_handler(void (*handler)(int)) { g_stop_handler = handler; }

bool fort_stdout_ok() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

void fort_check_stdout(bool flush) {
  if (flush) std::fflush(stdout);
  if (!std::ferror(stdout)) return;
  g_last_len = 0; // the line that failed is a log line, not the reason
  fort_stop(1);
}

void fort_stop(int status) {
  const bool failed = !fort_stdout_ok();
  // The log is part of the output: its loss is a failure, told where it
  // can still be read, with the stop's own line.
  if (failed) std::fputs("Failed to write standard output: the log is incomplete\n", stderr);
  // The line that ends a failed run is on standard error too (a log sent
  // to a file or to /dev/null still shows why), unless standard error goes
  // where the log goes.
  if (status != 0 && g_last_len > 0 && (failed || (!g_stop_handler && !same_file(1, 2)))) {
    std::fwrite(g_last, 1, g_last_len, stderr);
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
  if (failed && status == 0) status = 1;
  if (g_stop_handler) {
    g_stop_handler(status);
  }
  std::exit(status);
}

std::string fort_format_str(std::string_view fmt, std::initializer_list<FArg> args) {
  std::string s;
  fort_format(s, fmt, args.begin(), args.size());
  return s;
}

std::string fort_list_str(std::initializer_list<FArg> args) {
  std::string s;
  fort_list(s, args.begin(), args.size());
  return s;
}
