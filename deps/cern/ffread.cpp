// FFREAD-style card parser: tokens, items, keys and the card loop.
#include "deps/cern/ffread.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "deps/cern/fortran.h"

namespace {

enum KeyType { kUntyped = 0, kInteger = 1, kReal = 2, kLogical = 3 };

struct Key {
  std::string name;  // upper case, cut or padded to the key size
  std::string given; // as declared, for messages and the key listing
  void* var;
  int length;
  int type;
  std::string word; // the word skipped on the card that set it to 1 by the no-item rule
};

enum SysKey { kNoSys, kList, kNolist, kEnd, kStop, kHoll, kKeys };

struct Parser {
  std::vector<Key> keys; // sorted by name
  int size = 4;
  int leng = 80;
  int linp = 5;
  int lout = 6;
  int storage = 500; // key storage in words
  bool listing = false;
  bool titled = false;
  char delim = '\'';
  int errors = 0; // errors counted while listing

  // State of one ffgo.
  std::string_view origin;
  int cur = -1;      // current key, -1 for none
  long long pos = 1; // next position of the current key
  bool stop = false; // END or STOP reached
  bool show_keys = false;
  // Items of the card being scanned, stored only at its end.
  std::vector<std::pair<long long, uint32_t>> writes;
  int nitems = 0;
  bool key_card = false;
  std::string scan_card; // the card (as read) where the scan began
  std::string file;      // card file named in a refusal
  // Words skipped in the scan: the first one, the first that reads as a
  // number in C (inf, nan), and why a card is refused.
  std::string first_word;
  std::string number_word;
  std::string refusal;
  // Values read otherwise than they look, one line each at the commit, and
  // the end of the item last examined (and last named) on this card.
  std::vector<std::string> notes;
  int item_end = 0;
  int noted_end = 0;
  // An open text item.
  bool in_text = false;
  long long text_pos = 0;
  std::string text;
};

Parser g;

constexpr int kTextOpen = -1;
constexpr int kRefused = 11; // a number that cannot be stored as written

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_special(char c) { return c != '\0' && std::strchr("*'=$()\"/", c) != nullptr; }
bool starts_token(char c) {
  return is_letter(c) || is_digit(c) || c == '.' || c == '+' || c == '-' || is_special(c);
}
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_str(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = upper(c);
  return u;
}

std::string rtrim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

// 10**E in single precision the way the Fortran run time forms a real
// raised to an integer: squaring and multiplying, and for a negative
// exponent the reciprocal of the positive power.
float power10(int32_t e) {
  uint32_t n = e < 0 ? 0u - static_cast<uint32_t>(e) : static_cast<uint32_t>(e);
  float x = 10.0f;
  float y = (n % 2) ? x : 1.0f;
  while (n >>= 1) {
    x = x * x;
    if (n % 2) y = y * x;
  }
  return e < 0 ? 1.0f / y : y;
}

enum TokKind { kNone, kWord, kBool, kSpecial, kInt, kRealNum };

struct Token {
  TokKind kind = kNone;
  int begin = 0;
  int end = 0;
  int32_t ival = 0; // integer value, or 1/0 for a logical
  float rval = 0.0f;
  char ch = 0;
  const char* big = nullptr; // a digit string beyond 32 bits: what of the number
  bool digits = false;       // a number with a digit before its exponent
  bool nonzero = false;      // one of those digits is not 0
};

// Digit strings are accumulated in 32-bit integers; past this one they
// would wrap.
constexpr uint64_t kInt32Max = 2147483647u;

// Next token of CARD from column P (0-based); P is left after it.
Token next_token(const std::string& card, int& p) {
  const int n = static_cast<int>(card.size());
  while (p < n && !starts_token(card[p])) ++p;
  Token t;
  if (p >= n) {
    t.begin = t.end = n;
    return t;
  }
  t.begin = p;
  char c = card[p];
  if (is_letter(c)) {
    while (p < n && (is_letter(card[p]) || is_digit(card[p]))) ++p;
    t.kind = kWord;
    if (p - t.begin <= 5) {
      std::string w = upper_str(std::string_view(card).substr(t.begin, p - t.begin));
      if (w == "T" || w == "TRUE" || w == "ON") t.kind = kBool, t.ival = 1;
      if (w == "F" || w == "FALS" || w == "FALSE" || w == "OFF") t.kind = kBool, t.ival = 0;
    }
  } else if (is_special(c)) {
    t.kind = kSpecial;
    t.ch = c;
    ++p;
  } else {
    bool neg = false;
    if (c == '+' || c == '-') neg = (c == '-'), ++p;
    uint32_t ip = 0;   // integer part
    uint64_t ip64 = 0; // the same, held at 2^32 once beyond
    int ndig = 0;
    while (p < n && is_digit(card[p])) {
      const uint32_t d = static_cast<uint32_t>(card[p++] - '0');
      ip = ip * 10u + d, ++ndig;
      ip64 = std::min<uint64_t>(ip64 * 10u + d, uint64_t{1} << 32);
      t.nonzero = t.nonzero || d != 0;
    }
    t.digits = ndig > 0;
    bool real = false;
    uint32_t frac = 0; // at most nine fraction digits count
    int nfrac = 0;
    if (p < n && card[p] == '.') {
      real = true;
      ++p;
      while (p < n && is_digit(card[p])) {
        if (nfrac < 9) frac = frac * 10u + static_cast<uint32_t>(card[p] - '0'), ++nfrac;
        t.digits = true;
        t.nonzero = t.nonzero || card[p] != '0';
        ++p;
      }
    }
    int32_t ex = 0;
    if (p < n && (card[p] == 'E' || card[p] == 'e') && (ndig > 0 || real)) {
      real = true;
      ++p;
      bool eneg = false;
      if (p < n && (card[p] == '+' || card[p] == '-')) eneg = (card[p] == '-'), ++p;
      uint32_t ev = 0;
      uint64_t ev64 = 0;
      while (p < n && is_digit(card[p])) {
        const uint32_t d = static_cast<uint32_t>(card[p++] - '0');
        ev = ev * 10u + d;
        ev64 = std::min<uint64_t>(ev64 * 10u + d, uint64_t{1} << 32);
      }
      if (ev64 > kInt32Max) t.big = "THE EXPONENT OF ";
      ex = static_cast<int32_t>(eneg ? 0u - ev : ev);
    }
    if (real) {
      // The integer part is a magnitude: -2147483648. fits as -2^31 does.
      if (ip64 > kInt32Max + (neg ? 1u : 0u)) t.big = "THE INTEGER PART OF ";
      float r = static_cast<float>(static_cast<int64_t>(ip64));
      if (nfrac > 0 && frac != 0) {
        float p10 = 1.0f;
        for (int k = 0; k < nfrac; ++k) p10 = p10 * 10.0f;
        const float scale = 1.0f / p10;
        const float f = static_cast<float>(frac) * scale;
        r = r + f;
      }
      if (neg) r = -r;
      if (ex != 0) r = r * power10(ex);
      t.kind = kRealNum;
      t.rval = r;
    } else {
      t.kind = kInt;
      t.ival = static_cast<int32_t>(neg ? 0u - ip : ip);
      if (ip64 > kInt32Max + (neg ? 1u : 0u)) t.big = "";
    }
  }
  t.end = p;
  return t;
}

std::string token_text(const std::string& card, const Token& t) {
  return card.substr(t.begin, t.end - t.begin);
}

// System key named by the upper-case word W under the present key size.
SysKey system_key(const std::string& w) {
  if (g.size <= 4) {
    static const std::pair<const char*, SysKey> names[] = {{"LIST", kList}, {"NOLI", kNolist},
                                                           {"END", kEnd},   {"STOP", kStop},
                                                           {"HOLL", kHoll}, {"KEYS", kKeys}};
    for (const auto& [nm, k] : names)
      if (w.compare(0, std::strlen(nm), nm) == 0) return k;
    return kNoSys;
  }
  const std::string c = w.substr(0, g.size);
  if (c == "LIST") return kList;
  if (c == "NOLI" || c == "NOLIS" || c == "NOLIST") return kNolist;
  if (c == "END") return kEnd;
  if (c == "STOP") return kStop;
  if (c == "HOLL") return kHoll;
  if (c == "KEYS") return kKeys;
  return kNoSys;
}

std::string padded_key(std::string_view name) {
  std::string k = upper_str(name.substr(0, std::min<std::size_t>(name.size(), g.size)));
  k.resize(g.size, ' ');
  return k;
}

int find_key(const std::string& word) {
  const std::string k = padded_key(word);
  for (std::size_t i = 0; i < g.keys.size(); ++i)
    if (g.keys[i].name == k) return static_cast<int>(i);
  return -1;
}

const char* kErrorText[] = {
    "",
    "KEY 'HOLL' MUST BE FOLLOWED BY SPECIAL CHARACTER NEITHER * NOR =",
    "KEY 'READ'/'WRITE' MUST BE FOLLOWED BY AN INTEGER",
    "",
    "",
    "SYNTAX ERROR",
    "TYPE MISMATCH OF KEY DECLARATION AND VALUE",
    "",
    "COMMAND NOT FOUND IN DICTIONARY",
    "",
    "DECK CANNOT START BY A CONTINUATION CARD",
};

constexpr const char* kErrorHead = " -------------------- DATA CARD ERROR -----     ";

// Card name for the lines about one card: ORIGIN-CARD, blanks cut.
std::string card_name(const std::string& card) {
  std::string name = fort_printable(rtrim(card));
  if (!g.origin.empty()) name = std::string(g.origin) + "-" + name;
  return name;
}

void echo(const std::string& card) {
  if (g.listing) fort_line(" ***** DATA CARD CONTENT     " + fort_printable(card));
}

// Reports error CODE of a card: FFREAD's error line while listing, else
// one line naming the ignored card CARD (as read).
void card_error(int code, long long addr, const std::string& card, bool at_stop = false) {
  std::string text;
  if (code == 9) {
    text = "ADDRESS" + fort_format_str("(I12)", {addr}) + " OUT OF RANGE";
  } else if (code == 7) {
    text = std::string("SECOND DELIMITER NOT FOUND. SCAN TERMINATED BY '") +
           (at_stop ? "STOP" : "END") + "'";
  } else {
    text = kErrorText[code];
  }
  if (g.listing) {
    ++g.errors;
    fort_line(kErrorHead + text);
    return;
  }
  if (code == 9) text = "ADDRESS " + std::to_string(addr) + " OUT OF RANGE";
  fort_line(" FFGO  --- CARD IGNORED (" + text + "): " + card_name(card));
}

void clear_scan() {
  g.writes.clear();
  g.nitems = 0;
  g.in_text = false;
  g.text.clear();
  g.first_word.clear();
  g.number_word.clear();
  g.notes.clear();
}

// Stops the run on CARD (as read), which cannot be stored as written.
[[noreturn]] void refuse(const std::string& card) {
  std::string line = " FFGO  --- CARD REFUSED (" + g.refusal + "): " + card_name(card);
  if (!g.file.empty()) line += " in card file \"" + g.file + "\"";
  fort_line(line);
  fort_stop(1);
  std::abort(); // fort_stop does not return
}

// True for a word that C reads as a number (inf, infinity, nan).
bool number_word(const std::string& w) {
  const std::string u = upper_str(w);
  return u == "INF" || u == "INFINITY" || u == "NAN";
}

// Stores the collected items of the scan that ends here, from CARD (as
// read).  A word skipped where a number was meant is named in one line.
void commit(const std::string& card) {
  Key& k = g.keys[g.cur];
  for (const auto& pw : g.writes)
    if (pw.first == 1) k.word.clear();
  for (const std::string& note : g.notes) fort_line(" FFGO  --- " + note + ": " + card_name(card));
  if (g.key_card && g.nitems == 0) {
    uint32_t w = 1;
    if (k.type == kReal) {
      const float one = 1.0f;
      std::memcpy(&w, &one, 4);
    }
    g.writes.emplace_back(1, w);
    g.pos = 2;
    k.word = g.first_word;
    const std::string set = rtrim(k.name) + (k.length > 1 ? "(1)" : "") + " SET TO 1: ";
    if (!g.first_word.empty())
      fort_line(" FFGO  --- WORD \"" + g.first_word + "\" SKIPPED, " + set + card_name(card));
    else if (k.type != kLogical) // a logical key alone is FFREAD's way to say true
      fort_line(" FFGO  --- NO VALUE, " + set + card_name(card));
  } else if (!g.number_word.empty()) {
    fort_line(" FFGO  --- WORD \"" + g.number_word + "\" SKIPPED: " + card_name(card));
  }
  auto* words = static_cast<unsigned char*>(k.var);
  for (const auto& [p, w] : g.writes) std::memcpy(words + 4 * (p - 1), &w, 4);
  clear_scan();
}

// True for a real an integer key takes by truncation toward zero (Inf,
// NaN and values beyond 32 bits are refused instead).
bool fits_int32(float r) { return r > -2147483904.0f && r < 2147483648.0f; }

// Value that a key of type TYPE takes from token V, as the lines about
// values read otherwise than they look show it.
std::string value_text(const Token& v, int type) {
  char buf[32];
  switch (v.kind) {
  case kInt:
    if (type != kReal) return std::to_string(v.ival);
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(static_cast<float>(v.ival)));
    return buf;
  case kRealNum:
    if (type == kInteger && fits_int32(v.rval)) return std::to_string(static_cast<int32_t>(v.rval));
    if (std::isnan(v.rval)) return "nan"; // of either sign
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v.rval));
    return buf;
  case kBool:
    return v.ival ? "TRUE" : "FALSE";
  default:
    return "";
  }
}

// The number of token T of CARD exactly as written: its digits without
// leading or trailing zeros (empty for zero) times 10^exp10.  Fraction
// digits past the first MAXFRAC are left out.
struct Decimal {
  bool neg = false;
  std::string digits;
  long long exp10 = 0;
};
Decimal decimal_of(const std::string& card, const Token& t, int maxfrac) {
  constexpr long long kExpCap = 1LL << 40; // far beyond any float
  Decimal d;
  int p = t.begin;
  if (card[p] == '+' || card[p] == '-') d.neg = card[p++] == '-';
  while (p < t.end && is_digit(card[p])) d.digits += card[p++];
  if (p < t.end && card[p] == '.') {
    ++p;
    for (int k = 0; p < t.end && is_digit(card[p]); ++k, ++p)
      if (k < maxfrac) d.digits += card[p], --d.exp10;
  }
  if (p < t.end && (card[p] == 'E' || card[p] == 'e')) {
    ++p;
    bool eneg = false;
    if (p < t.end && (card[p] == '+' || card[p] == '-')) eneg = card[p++] == '-';
    long long ev = 0;
    while (p < t.end && is_digit(card[p])) ev = std::min(ev * 10 + (card[p++] - '0'), kExpCap);
    d.exp10 += eneg ? -ev : ev;
  }
  const std::size_t lead = d.digits.find_first_not_of('0');
  d.digits.erase(0, lead == std::string::npos ? d.digits.size() : lead);
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back(), ++d.exp10;
  if (d.digits.empty()) d.exp10 = 0;
  return d;
}

// True when decimal D is the integer N.
bool decimal_is(const Decimal& d, int32_t n) {
  if (d.digits.empty()) return n == 0;
  if (d.exp10 < 0 || d.neg != (n < 0) || d.digits.size() + d.exp10 > 10) return false;
  return d.digits + std::string(d.exp10, '0') == std::to_string(std::llabs(static_cast<long long>(n)));
}

// Decimal D correctly rounded to single precision.
float decimal_float(const Decimal& d) {
  const std::string s = std::string(d.neg ? "-" : "") + (d.digits.empty() ? "0" : d.digits) + "e" +
                        std::to_string(d.exp10);
  return std::strtof(s.c_str(), nullptr);
}

// True when the real token T of CARD, a finite R for a key of type TYPE,
// holds a value other than it looks, where the rules of note_item do not
// see it: an integer key takes a value other than the written number cut
// toward zero (a real just below an integer is that integer in single
// precision: "0.99999999" is 1), or the fraction digits past the ninth,
// which FFREAD drops, would have given another single-precision value
// ("0.00000000123" is 1e-09).  WHY receives the reason for the second.
bool rounded_otherwise(const std::string& card, const Token& t, int type, float r,
                       std::string& why) {
  const Decimal full = decimal_of(card, t, 1 << 30);
  if (type == kInteger) return fits_int32(r) && !decimal_is(full, static_cast<int32_t>(r));
  const Decimal kept = decimal_of(card, t, 9);
  if (full.digits == kept.digits && full.exp10 == kept.exp10) return false;
  if (decimal_float(full) == decimal_float(kept)) return false;
  why = ", FRACTION DIGITS PAST THE NINTH DROPPED";
  return true;
}

// Characters of one item as the eye takes it: an item ends at a blank, a
// separator or a special character.
bool in_item(char c) { return is_letter(c) || is_digit(c) || c == '.' || c == '+' || c == '-'; }

// Notes how the item of CARD that begins with token T is read for the
// current key, when that is not what the item looks like: numbers and words
// run together ("1d3" is 1 and a skipped word, "0x1p3" is 0, "1-2" is 1 and
// -2), a number without digits ("-" is 0), a real that an integer key cuts
// to an integer or that single precision makes one ("0.99999999" is 1), a
// real beyond single precision (read as 0, inf or, for "0e99", nan), and
// fraction digits past the ninth that would have changed the value.
void note_item(const std::string& card, const Token& t) {
  if (t.begin < g.item_end) return; // a later token of an item already looked at
  const int n = static_cast<int>(card.size());
  int e = t.begin;
  while (e < n && in_item(card[e])) ++e;
  g.item_end = e;
  const int type = g.keys[g.cur].type;
  const std::string item = "\"" + card.substr(t.begin, e - t.begin) + "\" READ AS ";
  if (t.end == e) { // the item is one token
    if (t.kind != kInt && t.kind != kRealNum) return;
    bool odd = !t.digits;
    std::string why;
    if (t.kind == kRealNum && !odd) {
      const float r = t.rval;
      odd = (type == kInteger && fits_int32(r) && std::trunc(r) != r) ||
            (r == 0.0f && t.nonzero) || (!std::isfinite(r) && type != kInteger) ||
            (std::isfinite(r) && rounded_otherwise(card, t, type, r, why));
    }
    if (!odd) return;
    g.notes.push_back(item + value_text(t, type) + why);
    g.noted_end = e;
    return;
  }
  std::string values, words;
  for (int q = t.begin; q < e;) {
    const Token u = next_token(card, q);
    if (u.kind == kWord)
      words += ", WORD \"" + token_text(card, u) + "\" SKIPPED";
    else
      values += (values.empty() ? "" : " AND ") + value_text(u, type);
  }
  g.notes.push_back(item + values + words);
  g.noted_end = e;
}

// Value of token V as a word of a key of type TYPE; false on a mismatch.
// A real that does not fit an integer key sets the refusal.
bool convert(const Token& v, int type, uint32_t& w) {
  switch (v.kind) {
  case kInt:
    if (type == kLogical) return false;
    if (type == kReal) {
      const float r = static_cast<float>(v.ival);
      std::memcpy(&w, &r, 4);
    } else {
      w = static_cast<uint32_t>(v.ival);
    }
    return true;
  case kRealNum:
    if (type == kLogical) return false;
    if (type == kInteger) {
      const float r = v.rval;
      // Truncation toward zero; a value beyond 32 bits (or Inf) is refused
      // rather than turned into the processor's integer indefinite.
      if (!fits_int32(r)) {
        g.refusal = " DOES NOT FIT IN A 32-BIT INTEGER";
        return false;
      }
      w = static_cast<uint32_t>(static_cast<int32_t>(r));
    } else {
      std::memcpy(&w, &v.rval, 4);
    }
    return true;
  case kBool:
    if (type == kReal) return false;
    w = static_cast<uint32_t>(v.ival);
    return true;
  default:
    return false;
  }
}

// Closes the open text item: its characters go four to a word.
int finish_text() {
  g.in_text = false;
  if (g.text.empty()) return 0; // '' is ignored
  const Key& k = g.keys[g.cur];
  const long long nw = (static_cast<long long>(g.text.size()) + 3) / 4;
  if (k.type == kLogical) return 6;
  if (g.text_pos + nw - 1 > k.length) {
    g.pos = g.text_pos;
    return 9;
  }
  // A number key takes the text's character codes: named in one line.
  const bool number_key = k.type == kInteger || k.type == kReal;
  std::string note;
  if (number_key)
    note = std::string("TEXT ") + g.delim + fort_printable(g.text) + g.delim + " READ AS CHARACTER CODES";
  g.text.resize(nw * 4, ' ');
  for (long long i = 0; i < nw; ++i) {
    uint32_t w;
    std::memcpy(&w, g.text.data() + 4 * i, 4);
    g.writes.emplace_back(g.text_pos + i, w);
    if (!number_key) continue;
    Token v;
    v.kind = k.type == kReal ? kRealNum : kInt;
    v.ival = static_cast<int32_t>(w);
    std::memcpy(&v.rval, &w, 4);
    note += ", " + rtrim(k.name) +
            (k.length > 1 ? "(" + std::to_string(g.text_pos + i) + ")" : std::string()) +
            " SET TO " + value_text(v, k.type == kReal ? kReal : kUntyped);
  }
  if (number_key) g.notes.push_back(note);
  g.pos = g.text_pos + nw;
  ++g.nitems;
  g.text.clear();
  return 0;
}

// Reads text characters from column P up to the closing delimiter.
int scan_text(const std::string& card, int& p) {
  const std::size_t q = card.find(g.delim, p);
  if (q == std::string::npos) {
    g.text.append(card, p, std::string::npos);
    g.in_text = true;
    p = static_cast<int>(card.size());
    return kTextOpen;
  }
  g.text.append(card, p, q - p);
  p = static_cast<int>(q) + 1;
  return finish_text();
}

int start_text(const std::string& card, int& p, long long at) {
  g.text.clear();
  g.text_pos = at;
  return scan_text(card, p);
}

// Collects the items of CARD from column P for the current key.  Returns 0
// at the end of the card, an error code, or kTextOpen.  ADDR receives the
// position of an out-of-range item.
int scan_items(const std::string& card, int p, long long& addr) {
  const Key& k = g.keys[g.cur];
  // A number beyond 32 bits is refused, naming the number.
  const auto too_big = [&](const Token& n) {
    if (!n.big) return false;
    g.refusal = n.big + token_text(card, n) + " DOES NOT FIT IN 32 BITS";
    return true;
  };
  for (;;) {
    Token t = next_token(card, p);
    if (t.kind == kNone) return 0;
    if (too_big(t)) return kRefused;
    if (t.kind == kSpecial && t.ch == g.delim) {
      const int e = start_text(card, p, g.pos);
      if (e == 9) addr = g.text_pos + (static_cast<long long>(g.text.size()) + 3) / 4 - 1;
      if (e != 0) return e;
      continue;
    }
    if (t.kind == kWord) { // notes are skipped
      note_item(card, t);
      const std::string w = token_text(card, t);
      if (g.first_word.empty()) g.first_word = w;
      if (g.number_word.empty() && t.begin >= g.noted_end && number_word(w)) g.number_word = w;
      continue;
    }
    if (t.kind == kSpecial) continue;
    note_item(card, t);
    long long at = g.pos;
    long long rep = 1;
    Token v = t;
    if (t.kind == kInt || t.kind == kRealNum) {
      int q = p;
      Token s = next_token(card, q);
      if (s.kind == kSpecial && s.ch == '=') {
        if (t.kind != kInt) return 5;
        if (t.ival <= 0 || t.ival > k.length) {
          addr = t.ival;
          return 9;
        }
        at = t.ival;
        p = q;
        v = next_token(card, p);
        if (v.kind == kSpecial && v.ch == g.delim) {
          const int e = start_text(card, p, at);
          if (e == 9) addr = g.text_pos + (static_cast<long long>(g.text.size()) + 3) / 4 - 1;
          if (e != 0) return e;
          continue;
        }
        if (v.kind != kInt && v.kind != kRealNum && v.kind != kBool) return 5;
        if (too_big(v)) return kRefused;
        note_item(card, v);
        q = p;
        s = (v.kind == kBool) ? Token{} : next_token(card, q);
      }
      if (s.kind == kSpecial && s.ch == '*') {
        if (v.kind != kInt || v.ival <= 0) return 5;
        rep = v.ival;
        p = q;
        v = next_token(card, p);
        if (v.kind != kInt && v.kind != kRealNum) return 5;
        if (too_big(v)) return kRefused;
        note_item(card, v);
      }
    }
    uint32_t w;
    g.refusal.clear();
    if (!convert(v, k.type, w)) {
      if (g.refusal.empty()) return 6;
      g.refusal = token_text(card, v) + g.refusal;
      return kRefused;
    }
    if (at + rep - 1 > k.length) {
      addr = at + rep - 1;
      return 9;
    }
    for (long long i = 0; i < rep; ++i) g.writes.emplace_back(at + i, w);
    g.pos = at + rep;
    ++g.nitems;
  }
}

// Ends the scan of CARD with result E.
void end_scan(int e, long long addr, const std::string& card) {
  if (e == kTextOpen) return;
  const std::string& as_read = g.scan_card.empty() ? card : g.scan_card;
  if (e == kRefused) refuse(as_read);
  if (e != 0) {
    card_error(e, addr, as_read);
    clear_scan();
    return;
  }
  commit(as_read);
}

void list_keys() {
  fort_line(" FFGO  --- SYSTEM KEYS: LIST NOLIST END STOP HOLL KEYS");
  fort_line(" FFGO  --- USER KEYS:");
  static const char* types[] = {"MIXED", "INTEGER", "REAL", "LOGICAL"};
  for (const Key& k : g.keys)
    fort_write("(12X,A,2X,A,I6)", {std::string_view(k.name), types[k.type], k.length});
}

// One card image (cut to the card length, blank-padded).
void process(std::string card) {
  const std::string as_read = card;
  g.item_end = g.noted_end = 0;
  if (g.in_text) {
    int p = 0;
    Token t = next_token(card, p);
    if (t.kind == kWord) {
      const SysKey s = system_key(upper_str(token_text(card, t)));
      if (s == kEnd || s == kStop) {
        ffupca(card, t.begin + 1, t.end - t.begin);
        echo(card);
        card_error(7, 0, g.scan_card, s == kStop);
        clear_scan();
        g.cur = -1;
        g.stop = true;
        return;
      }
    }
    echo(card);
    long long addr = 0;
    int q = 0;
    int e = scan_text(card, q);
    if (e == 9) addr = g.text_pos + (static_cast<long long>(g.text.size()) + 3) / 4 - 1;
    if (e == 0) e = scan_items(card, q, addr);
    end_scan(e, addr, card);
    return;
  }

  int p = 0;
  Token t = next_token(card, p);
  if (t.kind == kNone) {
    echo(card);
    return;
  }
  if (t.kind == kWord || t.kind == kBool) ffupca(card, t.begin + 1, t.end - t.begin);
  if (t.kind == kWord && t.end - t.begin == 1 && upper(card[t.begin]) == 'C') {
    echo(card); // comment
    return;
  }
  bool action = false;
  if (t.kind == kSpecial && t.ch == '*') {
    if (p >= static_cast<int>(card.size()) || card[p] == ' ') {
      echo(card); // comment
      return;
    }
    int q = p;
    Token k = next_token(card, q);
    if (k.begin != p || (k.kind != kWord && k.kind != kBool)) {
      echo(card);
      card_error(5, 0, as_read);
      return;
    }
    ffupca(card, k.begin + 1, k.end - k.begin);
    t = k;
    p = q;
    action = true;
  }

  if (t.kind == kWord || (action && t.kind == kBool)) {
    const std::string word = upper_str(token_text(card, t));
    const SysKey s = system_key(word);
    if (s != kNoSys) {
      g.cur = -1; // a system key ends the current key
      switch (s) {
      case kList:
        if (!g.titled) {
          fort_line("1           USER'S DIRECTIVES TO RUN THIS JOB");
          fort_line("            " + std::string(34, '-'));
          fort_line("");
          fort_line("");
          g.titled = true;
        }
        g.listing = true;
        echo(card);
        break;
      case kNolist:
        g.listing = false;
        break;
      case kEnd:
      case kStop:
        echo(card);
        g.stop = true;
        break;
      case kHoll: {
        echo(card);
        Token c = next_token(card, p);
        if (c.kind == kSpecial && c.ch != '*' && c.ch != '=')
          g.delim = c.ch;
        else
          card_error(1, 0, as_read);
        break;
      }
      case kKeys:
        echo(card);
        g.show_keys = true;
        break;
      default:
        break;
      }
      return;
    }
    echo(card);
    const int idx = find_key(word);
    if (idx < 0) {
      card_error(8, 0, as_read); // the current key stays
      return;
    }
    g.cur = idx;
    g.pos = 1;
    g.key_card = true;
    g.scan_card = as_read;
    clear_scan();
    long long addr = 0;
    const int e = scan_items(card, p, addr);
    end_scan(e, addr, card);
    return;
  }

  // A number, a logical or a special character: a continuation card.
  echo(card);
  if (g.cur < 0) {
    card_error(10, 0, as_read);
    return;
  }
  g.key_card = false;
  g.scan_card = as_read;
  clear_scan();
  long long addr = 0;
  const int e = scan_items(card, t.begin, addr);
  end_scan(e, addr, card);
}

} // namespace

void ffupca(std::string& text, int first, int count) {
  const int n = static_cast<int>(text.size());
  for (int i = std::max(first, 1); i < first + count && i <= n; ++i)
    text[i - 1] = upper(text[i - 1]);
}

void ffinit(int nw) {
  g = Parser{};
  if (nw < 0) {
    fort_write("(' FFINIT --- INVALID PARAMETER NW =',I12,' - DEFAULT ASSUMED')", {nw});
  } else if (nw > 0) {
    g.storage = nw;
  }
}

void ffset(const char* chopt, int ivalue) {
  std::string opt(chopt ? chopt : "");
  opt = opt.substr(0, 4);
  opt.resize(4, ' ');
  if (opt == "SIZE") {
    if (!g.keys.empty()) {
      fort_line(" FFSET  --- INVALID STATE FOR OPTION 'SIZE' - IGNORED");
    } else if (ivalue < 4 || ivalue > 32) {
      fort_write("(' FFSET  --- INVALID VALUE',I12,' FOR KEY SIZE - NOT CHANGED')", {ivalue});
    } else {
      g.size = ivalue;
    }
  } else if (opt == "LENG") {
    if (ivalue < 72 || ivalue > 132)
      fort_write("(' FFSET  --- INVALID VALUE',I12,' FOR CARD LENGTH - NOT CHANGED')", {ivalue});
    else
      g.leng = ivalue;
  } else if (opt == "LINP") {
    if (ivalue < -99 || ivalue > 99)
      fort_write("(' FFSET  --- INVALID LUN',I12,' FOR INPUT - NOT CHANGED')", {ivalue});
    else
      g.linp = ivalue;
  } else if (opt == "LOUT") {
    if (ivalue < 0 || ivalue > 99)
      fort_write("(' FFSET  --- INVALID LUN',I12,' FOR OUTPUT - NOT CHANGED')", {ivalue});
    else
      g.lout = ivalue;
  } else {
    fort_line(" FFSET  --- UNRECOGNIZED OPTION '" + opt + "' - TRY AGAIN");
  }
}

void ffkey(const char* key, void* variable, int length, const char* chtype) {
  const std::string given(key ? key : "");
  const std::string name = padded_key(given);
  for (const Key& k : g.keys) {
    if (k.name == name) {
      fort_line(" FFKEY  --- REPEATED DEFINITION OF '" + given + "' - CALL IGNORED");
      return;
    }
  }
  if (length <= 0) {
    fort_line(" FFKEY  --- INVALID LENGTH FOR '" + given + "' - TRY AGAIN");
    return;
  }
  const int per_key = (g.size + 3) / 4 + 3;
  if (static_cast<int>(g.keys.size() + 1) * per_key > g.storage) {
    fort_line(" FFKEY  --- NO SPACE TO DEFINE '" + given + "' - CALL IGNORED");
    return;
  }
  std::string t(chtype ? chtype : "");
  t = t.substr(0, 4);
  const int type = t == "INTE" ? kInteger : t == "REAL" ? kReal : t == "LOGI" ? kLogical : kUntyped;
  Key k{name, given, variable, length, type, {}};
  auto it = std::lower_bound(g.keys.begin(), g.keys.end(), k,
                             [](const Key& a, const Key& b) { return a.name < b.name; });
  g.keys.insert(it, std::move(k));
}

void ffgo(std::string_view text, std::string_view origin, std::string_view file) {
  if (g.keys.empty()) {
    fort_line(" FFGO  --- NO KEYS ARE CURRENTLY DEFINED.");
    fort_line("           YOU MUST BE JOKING!");
    return;
  }
  g.origin = origin;
  g.file = file;
  g.cur = -1;
  g.pos = 1;
  g.stop = false;
  g.show_keys = false;
  g.scan_card.clear();
  clear_scan();
  std::size_t b = 0;
  while (!g.stop && b < text.size()) {
    std::size_t e = text.find('\n', b);
    if (e == std::string_view::npos) e = text.size();
    const std::string_view rec = text.substr(b, e - b);
    b = e + 1;
    std::string card(rec.substr(0, std::min<std::size_t>(rec.size(), g.leng)));
    card.resize(g.leng, ' ');
    process(card);
    if (rec.size() > static_cast<std::size_t>(g.leng)) {
      const std::string lost = rtrim(rec.substr(g.leng));
      if (!lost.empty())
        fort_line(" FFGO  --- ONLY COLUMNS 1-" + std::to_string(g.leng) + " ARE READ, \"" +
                  fort_printable(lost) + "\" IGNORED: " + card_name(card));
    }
  }
  if (g.in_text) {
    card_error(7, 0, g.scan_card); // end of the cards inside a text
    clear_scan();
  }
  if (g.show_keys) list_keys();
  g.cur = -1;
  g.origin = {};
  g.file.clear();
}

std::string ffword(std::string_view key) {
  const int i = find_key(std::string(key));
  return i < 0 ? std::string() : g.keys[i].word;
}
