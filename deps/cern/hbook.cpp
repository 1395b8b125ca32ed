/*
 * Keeps HBOOK-style ntuple state in two process-wide maps: open files keyed by upper-cased top
 * directory, and ntuples keyed by ID, each tree owned by the TFile of its directory. The calls
 * work in sequence. hropen makes its directory current and hbnt books a tree there. hbname parses
 * a block form into columns and binds each one as a branch at the caller's memory. hfnt fills one
 * entry, hrout writes trees, and hrend closes a file and drops its ntuples. Most refusals print
 * one line and change nothing, and write failures surface through hbook_last_write_failed.
 */
#include "deps/cern/hbook.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>

#include "deps/cern/fortran.h"
#include "deps/root/TFile.h"
#include "deps/root/TTree.h"

// Cleared by each successful hropen, set by hfnt on a basket write error, and overwritten by hrend
// with the closed file's error state.
bool hbook_last_write_failed = false;

namespace {

// The ntuple's directory decides which hrend drops it. cols gathers every block's columns, so a
// later block may use an earlier block's index column, and a name repeated across blocks is
// refused.
struct Ntuple {
  int id = 0;
  std::string top;
  TTree* tree = nullptr; // owned by its file
  std::vector<HbookColumn> cols;
};

// The unique_ptr owns the TFile; erasing the entry from files() destroys it, which hrend does only
// after Close.
struct OpenFile {
  std::string name;
  std::unique_ptr<TFile> file;
};

// Function-local statics, so the maps exist on first use whatever the order of static
// initialisation.
std::map<std::string, OpenFile>& files() {
  static std::map<std::string, OpenFile> f;
  return f;
}
std::map<int, Ntuple>& ntuples() {
  static std::map<int, Ntuple> n;
  return n;
}
// Directory that hbnt books into and that hrout(0) writes. Each hropen sets it, and hrend moves it
// to the first remaining directory in map order, or empty.
std::string gCurrentTop;
int gLimit = 0;

// Text without blanks, in upper case where a name is compared.
std::string upper(std::string s) {
  // Goes through unsigned char so bytes above 127 never reach toupper as negative values.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A null pointer gives empty; only blanks are stripped (tabs stay), e.g. "  ab  " gives "ab".
std::string trimmed(const char* s) {
  std::string t = s ? s : "";
  while (!t.empty() && t.back() == ' ') t.pop_back();
  size_t b = t.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : t.substr(b);
}

// The whole string must be a base-10 integer within plus or minus 2147483647, since end must reach
// the terminator: "12x" and "-" fail. V is untouched on failure.
bool isInteger(const std::string& s, int& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  long x = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || x < -2147483647L || x > 2147483647L) return false;
  v = static_cast<int>(x);
  return true;
}

// "lo,hi" into a range.
bool parseRange(const std::string& s, int& lo, int& hi) {
  // Splits at the first comma: "0,100" gives 0 and 100, while "5,2" fails on lo > hi and "1,2,3"
  // because "2,3" is not an integer.
  size_t c = s.find(',');
  return c != std::string::npos && isInteger(s.substr(0, c), lo) &&
         isInteger(s.substr(c + 1), hi) && lo <= hi;
}

// Searches A then B, comparing names case-insensitively; it serves both index-column lookup and
// duplicate detection.
const HbookColumn* findColumn(const std::vector<HbookColumn>& a, const std::vector<HbookColumn>& b,
                              const std::string& name) {
  for (const auto* v : {&a, &b})
    for (const HbookColumn& c : *v)
      if (upper(c.name) == upper(name)) return &c;
  return nullptr;
}

// TOK is one column with blanks already removed, read in the order name, (dims), [range], :fields.
// Index columns are looked for only in KNOWN (earlier blocks) and DONE (earlier in this form). On
// failure ERR quotes the token and C may be partly filled.
bool parseColumn(const std::string& tok, const std::vector<HbookColumn>& known,
                 const std::vector<HbookColumn>& done, HbookColumn& c, std::string& err) {
  size_t p = 0;
  auto fail = [&](const std::string& what) {
    err = what + " in \"" + tok + "\"";
    return false;
  };
  while (p < tok.size() && (std::isalnum(static_cast<unsigned char>(tok[p])) || tok[p] == '_')) ++p;
  c.name = tok.substr(0, p);
  if (c.name.empty() || !std::isalpha(static_cast<unsigned char>(c.name[0])))
    return fail("no column name");
  if (c.name.size() > 32) return fail("name longer than 32 characters");
  std::vector<std::string> dims;
  // The dimension text is split at commas without checks, so "(3,NUMNU)" gives {"3","NUMNU"}. Each
  // piece is resolved later as an integer or, in last place only, as an index column.
  if (p < tok.size() && tok[p] == '(') {
    size_t q = tok.find(')', p);
    if (q == std::string::npos) return fail("unclosed dimensions");
    std::string d = tok.substr(p + 1, q - p - 1);
    size_t s = 0;
    while (true) {
      size_t e = d.find(',', s);
      dims.push_back(d.substr(s, e == std::string::npos ? std::string::npos : e - s));
      if (e == std::string::npos) break;
      s = e + 1;
    }
    p = q + 1;
  }
  std::string range;
  if (p < tok.size() && tok[p] == '[') {
    size_t q = tok.find(']', p);
    if (q == std::string::npos) return fail("unclosed range");
    range = tok.substr(p + 1, q - p - 1);
    p = q + 1;
  }
  // ":type*size", ":bits", ":[lo,hi]"
  std::vector<std::string> fields;
  // Up to three colon fields follow, e.g. "N:I*4:8:[0,9]" gives {"I*4","8","[0,9]"}. An empty
  // first field keeps the implicit type.
  if (p < tok.size()) {
    if (tok[p] != ':') return fail("unexpected text");
    std::string rest = tok.substr(p + 1);
    size_t s = 0;
    while (true) {
      size_t e = rest.find(':', s);
      fields.push_back(rest.substr(s, e == std::string::npos ? std::string::npos : e - s));
      if (e == std::string::npos) break;
      s = e + 1;
    }
    if (fields.size() > 3) return fail("too many fields");
  }
  // Implicit Fortran typing: NUMNU starts with N and becomes 'I', PX becomes 'R'.
  char first = static_cast<char>(std::toupper(static_cast<unsigned char>(c.name[0])));
  c.type = first >= 'I' && first <= 'N' ? 'I' : 'R';
  // Size defaults to 4, so "I" alone passes. Any other size, such as "R*8", is refused because
  // every value takes 4 bytes of the block.
  if (!fields.empty() && !fields[0].empty()) {
    std::string t = upper(fields[0]);
    int size = 4;
    size_t star = t.find('*');
    if (star != std::string::npos && !isInteger(t.substr(star + 1), size)) return fail("bad size");
    t = t.substr(0, star);
    if (t != "R" && t != "I" && t != "U" && t != "L") return fail("unknown type " + t);
    if (size != 4) return fail("only 4-byte columns are written, not " + fields[0]);
    c.type = t[0];
  }
  // After the type: the number of bits and, in brackets, the range.
  for (size_t k = 1; k < fields.size(); ++k) {
    const std::string& r = fields[k];
    if (r.empty()) continue;
    if (r.front() == '[') {
      if (r.size() < 2 || r.back() != ']' || !range.empty()) return fail("bad range");
      range = r.substr(1, r.size() - 2);
      continue;
    }
    int bits;
    // The bit count is validated to 1..32 but not stored.
    if (!isInteger(r, bits) || bits < 1 || bits > 32) return fail("bad number of bits");
  }
  // The range may come from brackets after the name or from a bracketed field, never both, and is
  // refused for real columns.
  if (!range.empty()) {
    if (c.type == 'R') return fail("range of a real column");
    if (!parseRange(range, c.lo, c.hi)) return fail("bad range");
    c.ranged = true;
  }
  // rows stays 1 unless the last dimension names an index column; then it is the index's upper
  // limit so that Length() covers the largest fill. PNU(3,NUMNU) with NUMNU[0,10] gives dims {3},
  // rows 10, Length 30.
  c.rows = 1;
  for (size_t i = 0; i < dims.size(); ++i) {
    int n;
    if (isInteger(dims[i], n)) {
      if (n < 1 || n > 1000000) return fail("bad dimension");
      c.dims.push_back(n);
      continue;
    }
    if (i + 1 != dims.size()) return fail("only the last dimension may be an index column");
    const HbookColumn* ix = findColumn(known, done, dims[i]);
    if (!ix) return fail("index column " + dims[i] + " not declared before");
    // hi must be at least 1 because it sizes the storage, and lo must not be negative.
    if (ix->type == 'R' || !ix->ranged || ix->Length() != 1 || ix->lo < 0 || ix->hi < 1)
      return fail("index column " + dims[i] + " is not an integer scalar with a range");
    c.index = ix->name;
    c.rows = ix->hi;
  }
  // Caps one column at 100000000 values.
  if (static_cast<long long>(c.Length()) > 100000000LL) return fail("column too large");
  return true;
}

} // namespace

// Product of the fixed dimensions only; a scalar, with no dims, gives 1.
int HbookColumn::RowLength() const {
  int n = 1;
  for (int d : dims) n *= d;
  return n;
}

std::string HbookColumn::LeafList() const {
  std::string s = name;
  if (!index.empty()) s += "[" + index + "]";
  for (size_t i = dims.size(); i-- > 0;) s += "[" + std::to_string(dims[i]) + "]";
  s += type == 'R' ? "/F" : type == 'U' ? "/i" : "/I";
  return s;
}

// Blanks and tabs are dropped first, so "PX, PY" parses as "PX,PY".
bool hbook_parse_form(const std::string& form, const std::vector<HbookColumn>& known,
                      std::vector<HbookColumn>& cols, std::string& error) {
  std::string f;
  for (char ch : form)
    if (ch != ' ' && ch != '\t') f += ch;
  cols.clear();
  error.clear();
  if (f.empty()) {
    error = "empty form";
    return false;
  }
  int depth = 0;
  size_t start = 0;
  int offset = 0;
  // Runs one step past the end with a virtual comma, so the last column goes through the same
  // branch. Commas inside () or [] do not split, so "PNU(3,NUMNU)" stays one token.
  for (size_t i = 0; i <= f.size(); ++i) {
    char ch = i < f.size() ? f[i] : ',';
    if (ch == '(' || ch == '[') ++depth;
    if (ch == ')' || ch == ']') --depth;
    if (ch != ',' || depth > 0) continue;
    HbookColumn c;
    if (!parseColumn(f.substr(start, i - start), known, cols, c, error)) return false;
    // Duplicates are checked against KNOWN and the columns already parsed in this form, ignoring
    // case, so "px,PX" fails.
    if (findColumn(known, cols, c.name)) {
      error = "column " + c.name + " declared twice";
      return false;
    }
    // Offsets grow by 4 bytes per value: "A,B(3),C" gives 0, 4 and 16.
    c.offset = offset;
    offset += 4 * c.Length();
    cols.push_back(c);
    start = i + 1;
  }
  // A stray ')' or ']' makes depth negative and one '(' too many leaves it positive; both fail
  // here with no columns returned.
  if (depth != 0) {
    error = "unbalanced brackets in \"" + f + "\"";
    cols.clear();
    return false;
  }
  return true;
}

void hlimit(int nwords) { gLimit = nwords; }

// ISTAT stays 1 until the file is registered. TOP is upper-cased so later calls match it in any
// case. RECREATE replaces a file of that name, and a TFile that does not open is dropped without a
// line from this routine.
void hropen(int /*lun*/, const char* top, const char* file, const char* chopt, int& /*lrec*/,
            int& istat) {
  istat = 1;
  std::string t = upper(trimmed(top));
  std::string name = hropen_file_name(file);
  std::string opt = upper(trimmed(chopt));
  if (t.empty() || name.empty()) {
    fort_line(" HROPEN: no directory or file name given");
    return;
  }
  if (files().count(t)) {
    fort_line(" HROPEN: directory " + t + " is already open");
    return;
  }
  if (opt.find('N') == std::string::npos) {
    // Only new files are written; reading an HBOOK file is not provided.
    fort_line(" HROPEN: only option N (new file) is supported, not \"" + opt + "\"");
    return;
  }
  auto f = std::make_unique<TFile>(name.c_str(), "RECREATE", t.c_str());
  if (!f->IsOpen()) return;
  files()[t] = OpenFile{name, std::move(f)};
  gCurrentTop = t;
  hbook_last_write_failed = false;
  istat = 0;
}

std::string hropen_file_name(const char* file) { return trimmed(file); }

// Books into gCurrentTop, so it needs a successful hropen first. The file is passed as the tree's
// directory and then owns the tree; 99 is TTree's split level.
void hbnt(int id, const char* title, const char* /*chopt*/) {
  auto it = files().find(gCurrentTop);
  if (it == files().end()) {
    fort_line(" HBNT: no file is open for ntuple " + std::to_string(id));
    return;
  }
  if (ntuples().count(id)) {
    fort_line(" HBNT: ntuple " + std::to_string(id) + " already exists");
    return;
  }
  Ntuple n;
  n.id = id;
  n.top = gCurrentTop;
  std::string name = "h" + std::to_string(id);
  n.tree = new TTree(name.c_str(), trimmed(title).c_str(), 99, it->second.file.get());
  ntuples()[id] = std::move(n);
}

// Offsets are relative to FIRST, so that memory must stay valid and laid out as FORM says for
// every later hfnt. Only a fully parsed form is branched (8000-byte baskets), and its columns are
// then appended to the ntuple's.
void hbname(int id, const char* block, void* first, const char* form) {
  auto it = ntuples().find(id);
  if (it == ntuples().end()) {
    fort_line(" HBNAME: ntuple " + std::to_string(id) + " is not booked");
    return;
  }
  Ntuple& n = it->second;
  std::vector<HbookColumn> cols;
  std::string err;
  if (!first || !hbook_parse_form(form ? form : "", n.cols, cols, err)) {
    fort_line(" HBNAME: block " + trimmed(block) + " of ntuple " + std::to_string(id) + ": " +
              (first ? err : std::string("no address")));
    return;
  }
  char* base = static_cast<char*>(first);
  for (const HbookColumn& c : cols)
    n.tree->Branch(c.name.c_str(), base + c.offset, c.LeafList().c_str(), 8000);
  n.cols.insert(n.cols.end(), cols.begin(), cols.end());
}

// Fill reads every branch from its bound address, so an indexed column stores as many rows as its
// index holds at that moment.
void hfnt(int id) {
  auto it = ntuples().find(id);
  if (it == ntuples().end()) {
    fort_line(" HFNT: ntuple " + std::to_string(id) + " is not booked");
    return;
  }
  TTree* t = it->second.tree;
  t->Fill();
  // A basket that could not be written is a lost entry: told at once.
  if (TFile* f = t->GetCurrentFile(); f && f->GetWriteError()) hbook_last_write_failed = true;
}

// ID 0 writes every ntuple of the current directory; a non-zero ID writes that ntuple wherever it
// lives. ICYCLE becomes 1 when any Write reports bytes, else 0.
void hrout(int id, int& icycle, const char* /*chopt*/) {
  icycle = 0;
  for (auto& [nid, n] : ntuples()) {
    if (id != 0 && nid != id) continue;
    if (id == 0 && n.top != gCurrentTop) continue;
    if (n.tree->Write() > 0) icycle = 1;
  }
}

// The ntuple entries are erased before Close, which deletes their trees. The write-error state is
// read after Close so that errors during closing count too.
void hrend(const char* top) {
  std::string t = upper(trimmed(top));
  auto it = files().find(t);
  if (it == files().end()) {
    fort_line(" HREND: directory " + t + " is not open");
    return;
  }
  // Closing the file deletes its trees.
  for (auto n = ntuples().begin(); n != ntuples().end();)
    n = n->second.top == t ? ntuples().erase(n) : std::next(n);
  it->second.file->Close();
  const bool failed = it->second.file->GetWriteError();
  files().erase(it);
  // The current directory moves to the first remaining one, or empty, so hbnt then refuses until
  // another hropen.
  if (gCurrentTop == t) gCurrentTop = files().empty() ? std::string() : files().begin()->first;
  hbook_last_write_failed = failed;
}

// Returns a copy; later hbname calls do not change it.
std::vector<HbookColumn> hbook_columns(int id) {
  auto it = ntuples().find(id);
  return it == ntuples().end() ? std::vector<HbookColumn>() : it->second.cols;
}
