// The uniform random-number entry of the generator and the seeding of
// RANLUX and RM48.
#include "core/base/random.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/base/inputfile.h"
#include "deps/cern/fortran.h"
#include "deps/cern/ranlux.h"

namespace rlu_detail {

std::uint64_t count = 0;
// Scripted numbers replayed instead of RANLUX (tests only); null in a
// normal run, so rlu pays one predictable branch for the seam.
const float* script = nullptr;

namespace {
std::size_t g_script_n = 0;
std::size_t g_script_pos = 0;
} // namespace

[[gnu::noinline, gnu::cold]] float script_next() {
  if (g_script_pos >= g_script_n) {
    fort_print({"rlu: scripted random numbers exhausted after", static_cast<long long>(g_script_n),
                "draws"});
    fort_stop(1);
  }
  return script[g_script_pos++];
}

} // namespace rlu_detail

void rlu_skip(int n) {
  if (n <= 0) return;
  if (rlu_detail::script) [[unlikely]] {
    for (int i = 0; i < n; ++i) rlu();
    return;
  }
  rlu_detail::count += static_cast<std::uint64_t>(n);
  ranlux_skip(n);
}

float ranf() { return rlu(0); }

void rlu_script(const float* values, std::size_t n) {
  rlu_detail::script = n ? values : nullptr;
  rlu_detail::g_script_n = n;
  rlu_detail::g_script_pos = 0;
  rlu_detail::count = 0;
}

std::uint64_t rlu_count() { return rlu_detail::count; }

void rmarin(int /*istau1*/, int /*istau2*/, int /*istau3*/) {
  fort_line("***********************************************");
  fort_line("*****  Dummy RMARIN function was called.  *****");
  fort_line("*****  This subroutine should not be used *****");
  fort_line("*****  if you are trying to use tauola.   *****");
  fort_line("***********************************************");
}

void grndmq() {
  fort_line("GRNDMQ was called accidentally.");
  fort_stop(1);
}

namespace {

[[noreturn]] void seed_file_error(const std::string& msg) {
  fort_line("nerdseed: " + msg);
  fort_stop(1);
}

// Reads the five integers of a list-directed read from TEXT: items are
// separated by blanks, commas or line ends, "r*c" repeats c r times, and a
// slash ends the record.  Returns how many were read; on a bad item sets
// BAD to it.
int read_five(const std::string& text, int32_t out[5], std::string& bad) {
  int n = 0;
  std::size_t i = 0;
  const std::size_t len = text.size();
  auto is_sep = [](char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == ',' || ch == '\f' ||
           ch == '\v';
  };
  while (n < 5 && i < len) {
    while (i < len && is_sep(text[i])) ++i;
    if (i >= len || text[i] == '/') break;
    std::size_t j = i;
    while (j < len && !is_sep(text[j]) && text[j] != '/') ++j;
    std::string tok = text.substr(i, j - i);
    i = j;
    long long repeat = 1;
    std::size_t star = tok.find('*');
    std::string val = tok;
    if (star != std::string::npos) {
      std::string r = tok.substr(0, star);
      val = tok.substr(star + 1);
      char* end = nullptr;
      errno = 0;
      repeat = std::strtoll(r.c_str(), &end, 10);
      if (r.empty() || *end != '\0' || errno || repeat <= 0 || val.empty()) {
        bad = tok;
        return n;
      }
    }
    // An integer: optional sign and decimal digits, within 32 bits.
    std::size_t k = (val[0] == '+' || val[0] == '-') ? 1 : 0;
    bool ok = k < val.size();
    for (std::size_t q = k; q < val.size() && ok; ++q) ok = val[q] >= '0' && val[q] <= '9';
    long long v = 0;
    if (ok) {
      errno = 0;
      v = std::strtoll(val.c_str(), nullptr, 10);
      ok = errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
    }
    if (!ok) {
      bad = tok;
      return n;
    }
    for (long long r = 0; r < repeat && n < 5; ++r) out[n++] = static_cast<int32_t>(v);
  }
  return n;
}

int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Halving search: starting from IDIV, the first positive CAND(idiv) is
// taken; IDIV is halved while the candidate is not positive.  At IDIV = 0
// the candidate no longer changes, and it is kept as it is.  IDIV is left
// at the divisor that ended the search.
template <class F>
int32_t halving(int32_t& idiv, F cand) {
  for (;;) {
    int32_t v = cand(idiv);
    if (v > 0 || idiv == 0) return v;
    idiv /= 2;
  }
}

} // namespace

void nerdseed() {
  const char* env = std::getenv("RANFILE");
  std::string name = env ? env : "";
  std::string shown = name.substr(0, 80);
  shown.resize(80, ' ');
  fort_line("Now opening random seed file(" + shown + ")");

  std::string trimmed = name;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  if (trimmed.empty()) seed_file_error("environment variable RANFILE is not set; no seed file");
  if (trimmed.size() > 80)
    seed_file_error("seed file name in RANFILE is longer than 80 characters: " + trimmed);

  const InputText in = read_bounded(trimmed, kSeedFileLimit);
  if (in.fault == kInputUnopened)
    seed_file_error("cannot open random seed file " + trimmed + ": " + in.reason);
  if (in.fault != kInputRead) seed_file_error("random seed file " + trimmed + " " + in.what);
  const std::string& text = in.text;

  int32_t v[5] = {0, 0, 0, 0, 0};
  std::string bad;
  const int n = read_five(text, v, bad);
  if (!bad.empty()) {
    seed_file_error("random seed file " + trimmed + ": item " + std::to_string(n + 1) + " '" +
                    printable(bad) + "' is not an integer");
  }
  if (n < 5) {
    seed_file_error("random seed file " + trimmed + " holds " + std::to_string(n) +
                    " integers; five are needed");
  }
  if (v[1] < 0 || v[1] > kRm48SeedMax)
    seed_file_error("random seed file " + trimmed + ": the RM48 seed (item 2) " +
                    std::to_string(v[1]) + " is outside 0 to " + std::to_string(kRm48SeedMax));
  rluxgo(3, v[0], 0, 0);
  rm48in(v[1], 0, 0);
  rmarin(v[2], v[3], v[4]);
}

void negenseed_values(int32_t ipid, int32_t itime, int32_t seeds[5]) {
  constexpr int32_t k2p26 = 67108864;
  int32_t idiv = 16384;
  seeds[0] = halving(idiv, [&](int32_t d) { return wrap_sub(itime, wrap_mul(ipid, d)); });
  idiv = 32768;
  seeds[1] = halving(idiv, [&](int32_t d) { return wrap_sub(itime / 2, wrap_mul(ipid, d)); });
  // Into RM48's range, as a seed file must give it.
  constexpr int32_t m = kRm48SeedMax + 1;
  seeds[1] = (seeds[1] % m + m) % m;
  idiv = 32768;
  seeds[2] = halving(idiv, [&](int32_t d) { return wrap_add(wrap_mul(ipid, d), itime) % k2p26; });
  idiv = wrap_mul(idiv, 2);
  seeds[3] =
      halving(idiv, [&](int32_t d) { return wrap_add(itime / 2, wrap_mul(ipid, d)) % k2p26; });
  idiv = wrap_mul(idiv, 4);
  seeds[4] = halving(idiv, [&](int32_t d) { return wrap_add(itime / 4, wrap_mul(ipid, d)) % 10; });
}

void negenseed() {
  const int32_t ipid = static_cast<int32_t>(::getpid());
  const int32_t itime =
      static_cast<int32_t>(static_cast<uint32_t>(static_cast<long long>(std::time(nullptr))));
  int32_t s[5];
  negenseed_values(ipid, itime, s);
  rluxgo(3, s[0], 0, 0);
  rm48in(s[1], 0, 0);
  rmarin(s[2], s[3], s[4]);
}
