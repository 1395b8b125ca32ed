// Card files: the card-file name, extraction of one group's lines and the
// stop on a bad card file.
#include "core/base/cardextract.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/base/inputfile.h"
#include "deps/cern/ffread.h"
#include "deps/cern/fortran.h"

namespace {

std::string g_card_file = "vesk.card";
// The card file as the first reader read it; every group is taken from it,
// so a pipe or FIFO serves all readers.
std::string g_card_text;
bool g_card_read = false;

constexpr int kLineLen = 132; // columns of a card-file line

// The whole card file (at most 16 MB), read by the first reader that asks;
// a missing, unreadable or longer file stops the run, READER labelling it.
const std::string& card_file_text(const char* reader) {
  if (!g_card_read) {
    InputText in = read_bounded(g_card_file, kCardFileLimit);
    if (in.fault != kInputRead) card_file_error(reader, g_card_file, in.what);
    g_card_text = std::move(in.text);
    g_card_read = true;
  }
  return g_card_text;
}

// Column (1-based) of the hyphen of LINE (blank-padded to at least one
// column) when it is a line of group PFX, else 0; NCH receives its last
// non-blank column (at least 1).
int group_hyphen(const std::string& line, const std::string& pfx, int& nch) {
  nch = static_cast<int>(line.size());
  while (nch >= 2 && line[nch - 1] == ' ') --nch;
  int nct = 1;
  while (nct != nch && line[nct - 1] != '-') ++nct;
  if (nct == nch) return 0;
  std::string head = line.substr(0, nct - 1);
  ffupca(head, 1, nct - 1);
  std::string want = pfx;
  const std::size_t w = std::max(head.size(), want.size());
  head.resize(w, ' ');
  want.resize(w, ' ');
  return head == want ? nct : 0;
}

} // namespace

void card_file_error(const char* reader, const std::string& name, const std::string& what) {
  fort_print({std::string(reader) + " : card file \"" + name + "\" " + what});
  fort_stop(1);
}

const std::string& card_file_name() { return g_card_file; }

// The value of card KEY as the stop line shows it: TEXT, or the word the
// card gave in place of a number when the value is FFREAD's 1 for a key
// card without one.
std::string card_value_text(const std::string& key, const std::string& text) {
  std::string base = key;
  if (base.size() > 3 && base.compare(base.size() - 3, 3, "(1)") == 0) base.resize(base.size() - 3);
  for (char c : base)
    if (!std::isalpha(static_cast<unsigned char>(c))) return text;
  const std::string word = ffword(base);
  if (word.empty()) return text;
  return "\"" + word + "\" (a word, not a number; FFREAD takes " + text + ")";
}

void card_value_error(const char* reader, const std::string& key, float value,
                      const std::string& needs) {
  // The value as read, in the fewest digits that give it back (FFREAD's
  // reading of "0.285" is 0.28500003, above the float nearest 0.285).
  char text[32];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value || std::isnan(value)) break;
  }
  card_file_error(reader, g_card_file,
                  "gives " + key + " = " + card_value_text(key, text) + ", but this should be " +
                      needs + ".");
}

void card_int_error(const char* reader, const std::string& key, long long value,
                    const std::string& needs) {
  card_file_error(reader, g_card_file,
                  "gives " + key + " = " + card_value_text(key, std::to_string(value)) +
                      ", but this should be " + needs + ".");
}

void necard_set_args(int argc, char** argv) {
  g_card_file = (argc >= 2 && argv && argv[1]) ? argv[1] : "vesk.card";
  g_card_text.clear();
  g_card_text.shrink_to_fit();
  g_card_read = false;
}

void getuni_pid(long pid, char* fname, int len) {
  // Seven digits with leading zeros; a longer id keeps all its digits, so
  // its name can be no other process's.
  std::string name = pid >= 0 && pid <= 9999999
                         ? fort_format_str("(A,I7.7,A)", {"/tmp/pid", pid, ".tmp"})
                         : "/tmp/pid" + std::to_string(pid) + ".tmp";
  name.resize(len > 0 ? len : 0, ' ');
  std::memcpy(fname, name.data(), name.size());
}

void getuni(char* fname, int len) { getuni_pid(static_cast<long>(::getpid()), fname, len); }

void excard(const char* prefix, const std::string& text, std::string& extract, int& iret) {
  std::string pfx(prefix);
  pfx.resize(kLineLen, ' ');
  const std::size_t lm = pfx.find(' ');
  pfx.resize(lm);
  int iend = 0;
  iret = -1;
  std::size_t b = 0;
  while (b < text.size()) {
    std::size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    std::size_t len = e - b;
    if (len > 0 && text[b + len - 1] == '\r') --len; // a CR-LF line end
    std::string line = text.substr(b, std::min<std::size_t>(len, kLineLen));
    line.resize(kLineLen, ' ');
    const std::size_t from = b;
    b = e + 1;

    int nch = 0;
    if (len > kLineLen) {
      // Text past column 132 of a line of this group (as the whole line
      // reads) is lost: named in one line.
      const std::string whole = text.substr(from, len);
      const std::size_t last = whole.find_last_not_of(' ');
      const std::size_t cut = kLineLen;
      if (last != std::string::npos && last >= cut && group_hyphen(whole, pfx, nch) != 0) {
        const std::string lost = whole.substr(cut, last + 1 - cut);
        std::string shown = line.substr(0, line.find_last_not_of(' ') + 1);
        fort_line(" EXCARD --- ONLY COLUMNS 1-" + std::to_string(kLineLen) + " ARE READ, \"" +
                  fort_printable(lost) + "\" IGNORED: " + fort_printable(shown));
      }
    }
    const int nct = group_hyphen(line, pfx, nch);
    if (nct == 0) {
      // A line of the group but for blanks before its prefix is skipped, as
      // the rule has it, but not silently.
      const std::size_t lead = line.find_first_not_of(" \t");
      int n2;
      if (lead != 0 && lead != std::string::npos && group_hyphen(line.substr(lead), pfx, n2) != 0)
        fort_line(" EXCARD --- LINE SKIPPED, BLANKS BEFORE ITS PREFIX: \"" +
                  fort_printable(line.substr(0, line.find_last_not_of(' ') + 1)) + "\"");
      continue;
    }
    std::string up = line;
    ffupca(up, 1, nch);
    iret = 0;
    extract.append(line, nct, nch - nct);
    extract.push_back('\n');
    if (up.compare(nct, nch - nct, "END") == 0) iend = 1;
  }
  if (iend == 0) extract.append("END\n");
}

std::string card_group_extract(const char* prefix, const char* reader, const char* banner,
                               const char* title, int namelen) {
  fort_print();
  if (banner) fort_print({banner});
  const std::string& name = g_card_file;
  std::string padded = name;
  if (padded.size() > static_cast<std::size_t>(namelen)) {
    card_file_error(reader, name,
                    "has a name longer than " + std::to_string(namelen) + " characters");
  }
  padded.resize(namelen, ' ');
  fort_print({title, padded});
  char extname[256];
  getuni(extname, static_cast<int>(sizeof extname)); // the extract stays in memory
  std::string extract;
  int iret;
  excard(prefix, card_file_text(reader), extract, iret);
  return extract;
}

