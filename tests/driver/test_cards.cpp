// Card extraction, the FFREAD-style parser and the three card readers with
// their echoes; target geometry; model and version records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/coh/coh.h"
#include "core/driver/cards.h"
#include "core/driver/event.h"
#include "core/driver/model.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/target.h"
#include "deps/cern/ffread.h"
#include "nucleus/records.h"
#include "tests/support/card_args.h"
#include "tests/support/support.h"

namespace {

// Resizes to exactly n characters, padding with blanks or cutting, to match the fixed-width fields
// the readers print: 40-character names, 80-column card listings, and the 128- and 256-wide card
// file names.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// ---------------------------------------------------------------------------
// Extraction and parser: one group "VESK" of a card file, parsed into a small
// set of keys of every type.  Each case gives the card file, the values that
// changed (KEY=value, KEY(i)=value for arrays, MIX words in hex), what was
// printed, and optionally the extract.

constexpr uint32_t kUnset = 0xFFFFFFF9u; // -7 as an integer, a NaN as a real

// One key declared to the parser: its name, its length in 32-bit words and its type name. Lengths
// are at most 5, the row width of the word arrays, and dump reads only the first character of the
// type.
struct TestKey {
  const char* name;
  int length;
  const char* type;
};
// Every type appears at least once, with array lengths 2, 3 and 5, so fill-in, positions and
// overflow can be tested. The order here is the order dump prints in, not the order of the cards;
// that is why "PDF=7 BODEK=0 PV(1)=1" lists BODEK before PV.
constexpr TestKey kTestKeys[] = {
    {"PDF", 1, "INTEGER"}, {"BODEK", 1, "INTEGER"}, {"CRS", 5, "REAL"},  {"PFSURF", 1, "REAL"},
    {"PV", 2, "REAL"},     {"LOG", 1, "LOGICAL"},   {"MIX", 3, "MIXED"}, {"NUMBNDP", 1, "INTEGER"},
};

// Builds the values string of a case. Words still equal to kUnset were never written and are left
// out, so an empty string means the cards changed nothing. Reals are reinterpreted from their bits
// and printed with nine significant digits, enough to tell neighbouring floats apart (0.225 shows
// as 0.225000009). MIXED words print as hex; INTEGER and LOGICAL words print as signed integers.
std::string dump(const uint32_t words[][5]) {
  std::string s;
  for (std::size_t k = 0; k < std::size(kTestKeys); ++k) {
    const TestKey& t = kTestKeys[k];
    for (int i = 0; i < t.length; ++i) {
      const uint32_t w = words[k][i];
      if (w == kUnset) continue;
      char v[64];
      if (t.type[0] == 'R') {
        float f;
        std::memcpy(&f, &w, 4);
        // A real key can hold a NaN written by the parser, such as the one 0e99 gives, and it
        // prints as plain nan.
        if (std::isnan(f))
          std::snprintf(v, sizeof v, "nan"); // of either sign
        else
          std::snprintf(v, sizeof v, "%.9g", f);
      } else if (t.type[0] == 'M') {
        std::snprintf(v, sizeof v, "0x%08X", w);
      } else {
        std::snprintf(v, sizeof v, "%d", static_cast<int32_t>(w));
      }
      if (!s.empty()) s += ' ';
      s += t.name;
      // Array elements carry 1-based positions, the numbering the cards use in KEY 5=value.
      if (t.length > 1) s += "(" + std::to_string(i + 1) + ")";
      s += std::string("=") + v;
    }
  }
  return s;
}

// The test keys' values and the console lines after FFGO reads EXTRACT of
// group VESK (LINP: with the listing unit the card readers set).
struct Parsed {
  // values is dump's string; out holds everything ffinit, ffset, ffkey and ffgo printed.
  std::string values, out;
};
// Runs the parser from scratch on one extract. ffinit comes first so no keys from an earlier case
// remain. Key size 9 follows, so names of up to nine characters must match whole (PFSURFACE and PD
// are unknown). Then come the keys, then ffgo on group VESK. With linp, the listing unit 91 is
// set, as the card readers set it.
Parsed parse_extract(const std::string& extract, bool linp) {
  uint32_t words[std::size(kTestKeys)][5];
  // Every word starts as kUnset, so dump can tell written words from untouched ones.
  for (auto& k : words)
    for (uint32_t& w : k) w = kUnset;
  Parsed r;
  r.out = capture_stdout([&] {
    ffinit(0);
    if (linp) ffset("LINP", 91);
    ffset("SIZE", 9);
    for (std::size_t k = 0; k < std::size(kTestKeys); ++k)
      ffkey(kTestKeys[k].name, words[k], kTestKeys[k].length, kTestKeys[k].type);
    ffgo(extract, "VESK");
  });
  r.values = dump(words);
  return r;
}

// The line the parser prints when it drops a whole card: the reason in parentheses, then the card
// after the group prefix.
std::string ignored(const std::string& what, const std::string& card) {
  return " FFGO  --- CARD IGNORED (" + what + "): VESK-" + card + "\n";
}

// One line of FFREAD's listing: the card text padded to 80 columns.
std::string listed(const std::string& card) {
  return " ***** DATA CARD CONTENT     " + pad(card, 80) + "\n";
}

// cards is the card file; values is the expected dump; out is everything excard and then the
// parser print. extract is checked only when it is given.
struct ParseCase {
  std::string cards;
  const char* values;
  std::string out;
  const char* extract = nullptr;
};

TEST(Cards, ExtractionAndParserCases) {
  // PDF has length 1, so a second value has nowhere to go and the whole card is dropped.
  const std::string bad_address2 = ignored("ADDRESS 2 OUT OF RANGE", "PDF 7 8");
  const std::string type_mismatch = "TYPE MISMATCH OF KEY DECLARATION AND VALUE";
  const std::string unknown = "COMMAND NOT FOUND IN DICTIONARY";
  const std::string continuation = "DECK CANNOT START BY A CONTINUATION CARD";
  // "CRS 1." plus 73 blanks ends at column 79. The first '7' stands in column 80 and is read as
  // CRS(2); the second '7', in column 81, is cut off and named.
  const std::string crs80 = "CRS 1." + std::string(73, ' ') + "77";
  const ParseCase cases[] = {
      // Prefix test, hyphen rule, case.
      {"VESK-PDF 7", "PDF=7", "", "PDF 7\nEND\n"},
      {"vesk-pdf 7", "PDF=7", "", "pdf 7\nEND\n"},
      {"Vesk  -PDF 7\n", "PDF=7", "", "PDF 7\nEND\n"},
      // Blanks before the prefix: skipped, with a line (the group's own only).
      {" VESK-PDF 7\nVESKX-PDF 7\nVES-PDF 7\n-PDF 7\n\t vesk -BODEK 0\n  EVCT-NEVT 3", "",
       " EXCARD --- LINE SKIPPED, BLANKS BEFORE ITS PREFIX: \" VESK-PDF 7\"\n"
       " EXCARD --- LINE SKIPPED, BLANKS BEFORE ITS PREFIX: \"\\x09 vesk -BODEK 0\"\n",
       "END\n"},
      {"VESK-\nVESK   -   \nVESK PDF 7\n\n", "", "", "END\n"},
      {"EVCT-PDF 7\nNUCRES-PDF 8\nC VESK-PDF 5", "", "", "END\n"},
      {"VESK-PFSURF -0.5\nVESK-PV 1-2", "PFSURF=-0.5 PV(1)=1 PV(2)=-2",
       " FFGO  --- \"1-2\" READ AS 1 AND -2: VESK-PV 1-2\n", "PFSURF -0.5\nPV 1-2\nEND\n"},
      // END in the middle: later lines are copied but never parsed.
      {"VESK-PDF 7\nVESK-end\nVESK-BODEK 0", "PDF=7", "", "PDF 7\nend\nBODEK 0\n"},
      {"VESK-PDF 7\r\nVESK-END\r\n", "PDF=7", "", "PDF 7\nEND\n"},
      // A card-file line is cut after column 132, an extract line after 80;
      // the text lost is named, for the group's own lines only (as the whole
      // line reads: its hyphen may stand beyond column 132).
      {"VESK-PDF 7" + std::string(122, ' ') + "8", "PDF=7",
       " EXCARD --- ONLY COLUMNS 1-132 ARE READ, \"8\" IGNORED: VESK-PDF 7\n", "PDF 7\nEND\n"},
      {"VESK-PDF 7" + std::string(122, ' ') + "  \nEVCT-NEVT 7" + std::string(122, ' ') + "8\n" +
           "VESK" + std::string(140, ' ') + "-BODEK 0\r\nvesk -" + std::string(126, ' ') + "-BODEK 1",
       "PDF=7",
       " EXCARD --- ONLY COLUMNS 1-132 ARE READ, \"            -BODEK 0\" IGNORED: VESK\n"
       " EXCARD --- ONLY COLUMNS 1-132 ARE READ, \"-BODEK 1\" IGNORED: vesk -\n",
       "PDF 7\nEND\n"},
      {"VESK-" + crs80, "CRS(1)=1 CRS(2)=7",
       " FFGO  --- ONLY COLUMNS 1-80 ARE READ, \"7\" IGNORED: VESK-" + crs80.substr(0, 80) + "\n"},
      // Too many values reject the card; a bare key sets 1.
      {"VESK-PDF 7 8", "", bad_address2},
      {"VESK-CRS 6*1.\nVESK-CRS 5=2*3.", "",
       ignored("ADDRESS 6 OUT OF RANGE", "CRS 6*1.") +
           ignored("ADDRESS 6 OUT OF RANGE", "CRS 5=2*3.")},
      {"VESK-PDF\nVESK-PFSURF\nVESK-CRS\nVESK-LOG\nVESK-MIX",
       "PDF=1 CRS(1)=1 PFSURF=1 LOG=1 MIX(1)=0x00000001",
       " FFGO  --- NO VALUE, PDF SET TO 1: VESK-PDF\n"
       " FFGO  --- NO VALUE, PFSURF SET TO 1: VESK-PFSURF\n"
       " FFGO  --- NO VALUE, CRS(1) SET TO 1: VESK-CRS\n"
       " FFGO  --- NO VALUE, MIX(1) SET TO 1: VESK-MIX\n"},
      {"VESK-PDF /\nVESK-BODEK -", "PDF=1 BODEK=0",
       " FFGO  --- NO VALUE, PDF SET TO 1: VESK-PDF /\n"
       " FFGO  --- \"-\" READ AS 0: VESK-BODEK -\n"},
      // Fewer values fill in part; continuation lines; a second key card
      // starts again at position 1.
      {"VESK-PV 5.", "PV(1)=5", ""},
      {"VESK-CRS 1. 2.\nVESK-3. 4.\nVESK-5", "CRS(1)=1 CRS(2)=2 CRS(3)=3 CRS(4)=4 CRS(5)=5", ""},
      {"VESK-CRS 1. 2. 3.\nVESK-CRS 9.", "CRS(1)=9 CRS(2)=2 CRS(3)=3", ""},
      {"VESK-5.\nVESK-PDF 3", "PDF=3", ignored(continuation, "5.")},
      {"VESK-CRS 1.\nVESK-CRSX 9.\nVESK-2.", "CRS(1)=1 CRS(2)=2", ignored(unknown, "CRSX 9.")},
      {"VESK-CRS 1.\nVESK-NOLIST\nVESK-2.", "CRS(1)=1", ignored(continuation, "2.")},
      // An error drops the whole card; continuation goes on where it stopped.
      {"VESK-CRS 1. 2. T\nVESK-3.", "CRS(3)=3", ignored(type_mismatch, "CRS 1. 2. T")},
      // Repeat counts and positions, blanks around * and =.
      {"VESK-CRS 3*2. 5=7", "CRS(1)=2 CRS(2)=2 CRS(3)=2 CRS(5)=7", ""},
      {"VESK-CRS 2 = 3 * 4.", "CRS(2)=4 CRS(3)=4 CRS(4)=4", ""},
      {"VESK-CRS 0*1.\nVESK-CRS 0=1.\nVESK-CRS 2=", "",
       ignored("SYNTAX ERROR", "CRS 0*1.") + ignored("ADDRESS 0 OUT OF RANGE", "CRS 0=1.") +
           ignored("SYNTAX ERROR", "CRS 2=")},
      // Comments, ignored characters, action keys.
      {"VESK-C PDF 5\nVESK-* PDF 6\nVESK-c\nVESK-#PDF 7\nVESK-*BODEK 3", "PDF=7 BODEK=3", ""},
      {"VESK-! note", "", ignored(unknown, "! note")},
      // Keys: any case, exact names under key size 9.
      {"VESK-pfsurf 0.3\nVESK-Numbndp 6", "PFSURF=0.300000012 NUMBNDP=6", ""},
      {"VESK-PFSURFACE 0.3\nVESK-PDF7\nVESK-NUMBNDPX 6\nVESK-PD 1", "",
       ignored(unknown, "PFSURFACE 0.3") + ignored(unknown, "PDF7") +
           ignored(unknown, "NUMBNDPX 6") + ignored(unknown, "PD 1")},
      {"VESK-PDF=7\nVESK-PV 1.,2.\nVESK-BODEK\t0", "PDF=7 BODEK=0 PV(1)=1 PV(2)=2", ""},
      {"VESK-PDF abc 6 (any note)", "PDF=6", ""},
      // A word where a number was meant: skipped, and named.
      {"VESK-PFSURF inf", "PFSURF=1",
       " FFGO  --- WORD \"inf\" SKIPPED, PFSURF SET TO 1: VESK-PFSURF inf\n"},
      {"VESK-PV NaN", "PV(1)=1", " FFGO  --- WORD \"NaN\" SKIPPED, PV(1) SET TO 1: VESK-PV NaN\n"},
      {"VESK-PDF abc", "PDF=1", " FFGO  --- WORD \"abc\" SKIPPED, PDF SET TO 1: VESK-PDF abc\n"},
      {"VESK-CRS 1. Infinity 2.", "CRS(1)=1 CRS(2)=2",
       " FFGO  --- WORD \"Infinity\" SKIPPED: VESK-CRS 1. Infinity 2.\n"},
      // The 32-bit edges still fit.
      {"VESK-PDF -2147483648\nVESK-BODEK 2147483647\nVESK-PFSURF 2147483647.\nVESK-NUMBNDP 1e9",
       "PDF=-2147483648 BODEK=2147483647 PFSURF=2.14748365e+09 NUMBNDP=1000000000", ""},
      // -2^31 written as a real fits an integer key as it does written as
      // an integer.
      {"VESK-PDF -2147483648.\nVESK-BODEK -2147483648.0\nVESK-NUMBNDP -2.147483648e9\n"
       "VESK-PFSURF -2147483648.",
       "PDF=-2147483648 BODEK=-2147483648 PFSURF=-2.14748365e+09 NUMBNDP=-2147483648", ""},
      // Values and key types.
      {"VESK-PDF 12.7\nVESK-BODEK -14.9", "PDF=12 BODEK=-14",
       " FFGO  --- \"12.7\" READ AS 12: VESK-PDF 12.7\n"
       " FFGO  --- \"-14.9\" READ AS -14: VESK-BODEK -14.9\n"},
      {"VESK-PDF ON\nVESK-BODEK off", "PDF=1 BODEK=0", ""},
      {"VESK-PFSURF T\nVESK-LOG 5", "",
       ignored(type_mismatch, "PFSURF T") + ignored(type_mismatch, "LOG 5")},
      {"VESK-LOG F\nVESK-MIX 1 2.5 TRUE",
       "LOG=0 MIX(1)=0x00000001 MIX(2)=0x40200000 MIX(3)=0x00000001", ""},
      {"VESK-PDF 'x'\nVESK-HOLL $\nVESK-BODEK $ab$", "PDF=538976376 BODEK=538993249",
       " FFGO  --- TEXT 'x' READ AS CHARACTER CODES, PDF SET TO 538976376: VESK-PDF 'x'\n"
       " FFGO  --- TEXT $ab$ READ AS CHARACTER CODES, BODEK SET TO 538993249: VESK-BODEK $ab$\n"},
      {"VESK-PDF 'abc", "",
       ignored("SECOND DELIMITER NOT FOUND. SCAN TERMINATED BY 'END'", "PDF 'abc")},
      // Real conversion: FFREAD's single-precision arithmetic.
      {"VESK-PFSURF 0.225", "PFSURF=0.225000009", ""},
      {"VESK-PFSURF -0.0265651", "PFSURF=-0.026565101", ""},
      {"VESK-PFSURF 0.12345678", "PFSURF=0.123456776", ""},
      {"VESK-PFSURF 0.9", "PFSURF=0.900000036", ""},
      {"VESK-CRS 939.566 1.735 1.0E-3 1e10 0.03",
       "CRS(1)=939.565979 CRS(2)=1.73500001 CRS(3)=0.00100000005 CRS(4)=1e+10 CRS(5)=0.0299999993",
       ""},
      {"VESK-CRS 3E38 3E-11 3e20 3E-20 3E13",
       "CRS(1)=3.00000021e+38 CRS(2)=2.9999999e-11 CRS(3)=3.00000006e+20 CRS(4)=2.9999999e-20 "
       "CRS(5)=2.99999984e+13",
       ""},
      {"VESK-CRS 3.4028235E38 1e-40 -0. -.0 1.E",
       "CRS(1)=inf CRS(2)=0 CRS(3)=-0 CRS(4)=-0 CRS(5)=1",
       " FFGO  --- \"3.4028235E38\" READ AS inf: VESK-CRS 3.4028235E38 1e-40 -0. -.0 1.E\n"
       " FFGO  --- \"1e-40\" READ AS 0: VESK-CRS 3.4028235E38 1e-40 -0. -.0 1.E\n"},
      {"VESK-CRS 5e . 1.0d0 - 1.3", "CRS(1)=5 CRS(2)=0 CRS(3)=1 CRS(4)=0 CRS(5)=1.29999995",
       " FFGO  --- \".\" READ AS 0: VESK-CRS 5e . 1.0d0 - 1.3\n"
       " FFGO  --- \"1.0d0\" READ AS 1, WORD \"d0\" SKIPPED: VESK-CRS 5e . 1.0d0 - 1.3\n"
       " FFGO  --- \"-\" READ AS 0: VESK-CRS 5e . 1.0d0 - 1.3\n"},
      {"VESK-PV 1.2.3\nVESK-BODEK -0", "BODEK=0 PV(1)=1.20000005 PV(2)=0.300000012",
       " FFGO  --- \"1.2.3\" READ AS 1.2 AND 0.3: VESK-PV 1.2.3\n"},
      // System keys: STOP ends the reading; LIST turns on FFREAD's listing.
      {"VESK-STOP\nVESK-PDF 7", "", ""},
      {"VESK-LIST\nVESK-pdf 7 8\nVESK-BODEK 0", "BODEK=0",
       "1           USER'S DIRECTIVES TO RUN THIS JOB\n            " + std::string(34, '-') +
           "\n\n\n" + listed("LIST") + listed("PDF 7 8") +
           " -------------------- DATA CARD ERROR -----     ADDRESS           2 OUT OF RANGE\n" +
           listed("BODEK 0") + listed("END")},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.cards);
    std::string extract;
    int iret = 99;
    // excard's own messages (cut columns, blanks before a prefix) come first and the parser's
    // follow, so lost + r.out is compared with the whole expected output.
    const std::string lost = capture_stdout([&] { excard("VESK", c.cards, extract, iret); });
    if (c.extract) {
      EXPECT_EQ(extract, c.extract);
      // iret starts at 99 so any write shows. excard sets it to -1 when the extract holds nothing
      // but END, and to 0 otherwise.
      EXPECT_EQ(iret, std::string(c.extract) == "END\n" ? -1 : 0);
    }
    const Parsed r = parse_extract(extract, true);
    EXPECT_EQ(r.values, c.values);
    EXPECT_EQ(lost + r.out, c.out);
  }
}

// A number that does not fit in 32 bits is not wrapped: the run stops with
// one line naming the card and the card file.
TEST(Cards, NumbersBeyond32BitsStopTheRun) {
  // Each card is refused whole with status 1 and one line naming the key, the value that does not
  // fit and the card file. ffgo gets the file name as its third argument.
  const char* const big = " DOES NOT FIT IN 32 BITS";
  const struct {
    const char* card;
    std::string why;
  } cases[] = {
      {"PDF 4294967297", std::string("4294967297") + big},
      {"PDF 3000000000", std::string("3000000000") + big},
      {"PDF -2147483649", std::string("-2147483649") + big},
      {"NUMBNDP 4294967304", std::string("4294967304") + big},
      {"MIX 99999999999", std::string("99999999999") + big},
      {"PV 1., 4294967296", std::string("4294967296") + big},
      {"CRS 4294967297=1.", std::string("4294967297") + big},
      {"CRS 2=4294967298*1.", std::string("4294967298") + big},
      {"PV 5000000000.", std::string("THE INTEGER PART OF 5000000000.") + big},
      {"PV 1e4294967297", std::string("THE EXPONENT OF 1e4294967297") + big},
      {"PDF 1e30", "1e30 DOES NOT FIT IN A 32-BIT INTEGER"},
      {"PDF 2147483648.", std::string("THE INTEGER PART OF 2147483648.") + big},
      {"PDF -2147483649.", std::string("THE INTEGER PART OF -2147483649.") + big},
      {"PFSURF 2147483648.", std::string("THE INTEGER PART OF 2147483648.") + big},
      {"BODEK -3e9", "-3e9 DOES NOT FIT IN A 32-BIT INTEGER"},
      {"PDF 3.4028235E38", "3.4028235E38 DOES NOT FIT IN A 32-BIT INTEGER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    // A zeroed int32 array serves every key type here; only the refusal line and the status are
    // checked, not the words.
    int32_t words[std::size(kTestKeys)][5] = {};
    int st = 0;
    const std::string out = capture_stdout(
        [&] {
          ffinit(0);
          ffset("SIZE", 9);
          for (std::size_t k = 0; k < std::size(kTestKeys); ++k)
            ffkey(kTestKeys[k].name, words[k], kTestKeys[k].length, kTestKeys[k].type);
          // END closes the extract, so the only card parsed is the one under test.
          ffgo(std::string(c.card) + "\nEND\n", "VESK", "x.card");
        },
        &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(out, " FFGO  --- CARD REFUSED (" + c.why + "): VESK-" + c.card +
                       " in card file \"x.card\"\n");
  }
  // A continuation card too.
  int32_t crs[5] = {};
  int st = 0;
  const std::string out = capture_stdout(
      [&] {
        ffinit(0);
        ffset("SIZE", 9);
        ffkey("CRS", crs, 5, "REAL");
        ffgo("CRS 1.\n2. 4294967297\n", "VESK");
      },
      &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(out, " FFGO  --- CARD REFUSED (4294967297 DOES NOT FIT IN 32 BITS): VESK-2. 4294967297\n");
}

// A value that FFREAD reads otherwise than it looks is read by FFREAD's
// rules and named in one line: a number run into a word or into another
// number, a number without digits, text in a number key, a real an integer
// key cuts, a real beyond single precision, a key with no value.  Bytes that
// do not print are escaped in the line.  A card that is ignored gets only
// its ignored line; items read whole get no line.
TEST(Cards, ValuesReadOtherwiseThanTheyLookAreNamed) {
  const auto line = [](const std::string& what, const std::string& card) {
    return " FFGO  --- " + what + ": VESK-" + card + "\n";
  };
  // In each case every item read otherwise than it looks gives exactly one line, even when a
  // repeat count uses it several times: "2*1d3" names "1d3" once.
  const struct {
    std::string cards;
    const char* values;
    std::string out;
  } cases[] = {
      {"VESK-PDF 1d3", "PDF=1", line("\"1d3\" READ AS 1, WORD \"d3\" SKIPPED", "PDF 1d3")},
      {"VESK-PDF 0x1p3", "PDF=0", line("\"0x1p3\" READ AS 0, WORD \"x1p3\" SKIPPED", "PDF 0x1p3")},
      {"VESK-PDF 1OO", "PDF=1", line("\"1OO\" READ AS 1, WORD \"OO\" SKIPPED", "PDF 1OO")},
      {"VESK-PDF -", "PDF=0", line("\"-\" READ AS 0", "PDF -")},
      {"VESK-PV +. .E5", "PV(1)=0 PV(2)=0",
       line("\"+.\" READ AS 0", "PV +. .E5") + line("\".E5\" READ AS 0", "PV +. .E5")},
      // "-inf" is the integer 0 (a lone sign) and the word inf: one line.
      {"VESK-PV -inf", "PV(1)=0", line("\"-inf\" READ AS 0, WORD \"inf\" SKIPPED", "PV -inf")},
      {"VESK-PV 2. +nan", "PV(1)=2 PV(2)=0",
       line("\"+nan\" READ AS 0, WORD \"nan\" SKIPPED", "PV 2. +nan")},
      {"VESK-PV x1.5", "PV(1)=0.5", line("\"x1.5\" READ AS 0.5, WORD \"x1\" SKIPPED", "PV x1.5")},
      {"VESK-PV 1.5d3", "PV(1)=1.5",
       line("\"1.5d3\" READ AS 1.5, WORD \"d3\" SKIPPED", "PV 1.5d3")},
      {"VESK-NUMBNDP 1.5d3", "NUMBNDP=1",
       line("\"1.5d3\" READ AS 1, WORD \"d3\" SKIPPED", "NUMBNDP 1.5d3")},
      // Repeated and placed values, and two odd items on one card.
      {"VESK-CRS 2*1d3 4=1OO", "CRS(1)=1 CRS(2)=1 CRS(4)=1",
       line("\"1d3\" READ AS 1, WORD \"d3\" SKIPPED", "CRS 2*1d3 4=1OO") +
           line("\"1OO\" READ AS 1, WORD \"OO\" SKIPPED", "CRS 2*1d3 4=1OO")},
      // Text in a number key: its character codes.
      {"VESK-PDF 'AAAA'", "PDF=1094795585",
       line("TEXT 'AAAA' READ AS CHARACTER CODES, PDF SET TO 1094795585", "PDF 'AAAA'")},
      {"VESK-PV 'AAAAB'", "PV(1)=12.0784311 PV(2)=1.35632004e-19",
       line("TEXT 'AAAAB' READ AS CHARACTER CODES, PV(1) SET TO 12.07843, PV(2) SET TO "
            "1.35632e-19",
            "PV 'AAAAB'")},
      {"VESK-MIX 'AAAA'", "MIX(1)=0x41414141", ""}, // an untyped key holds text
      // Reals cut by an integer key, or beyond single precision.
      {"VESK-NUMBNDP 0.5", "NUMBNDP=0", line("\"0.5\" READ AS 0", "NUMBNDP 0.5")},
      {"VESK-CRS 1e39 0e99 1e-39 0.0000000001", "CRS(1)=inf CRS(2)=nan CRS(3)=0 CRS(4)=0",
       line("\"1e39\" READ AS inf", "CRS 1e39 0e99 1e-39 0.0000000001") +
           line("\"0e99\" READ AS nan", "CRS 1e39 0e99 1e-39 0.0000000001") +
           line("\"1e-39\" READ AS 0", "CRS 1e39 0e99 1e-39 0.0000000001") +
           line("\"0.0000000001\" READ AS 0", "CRS 1e39 0e99 1e-39 0.0000000001")},
      // Bytes that do not print, escaped.
      {"VESK-PDF 1d3\x01\x7f\xc3\xa9", "PDF=1",
       line("\"1d3\" READ AS 1, WORD \"d3\" SKIPPED", "PDF 1d3\\x01\\x7f\\xc3\\xa9")},
      {"VESK-PDF\t7 8", "", ignored("ADDRESS 2 OUT OF RANGE", "PDF\\x097 8")},
      {"VESK-PDF '\x1b[2J'", "PDF=1244814107",
       line("TEXT '\\x1b[2J' READ AS CHARACTER CODES, PDF SET TO 1244814107", "PDF '\\x1b[2J'")},
      {"VESK-LIST\nVESK-PDF\x01 7", "PDF=7",
       "1           USER'S DIRECTIVES TO RUN THIS JOB\n            " + std::string(34, '-') +
           "\n\n\n" + listed("LIST") + " ***** DATA CARD CONTENT     PDF\\x01 7" +
           std::string(74, ' ') + "\n" + listed("END")},
      // An ignored card: only its line.
      {"VESK-PDF 1d3 8", "", ignored("ADDRESS 2 OUT OF RANGE", "PDF 1d3 8")},
      // Whole items, a logical key alone: no line.
      {"VESK-PDF 7\nVESK-CRS 1.5, 2*3. 4=1e3 .5\nVESK-PV 5e -1.E\nVESK-LOG\nVESK-BODEK ON\n"
       "VESK-PFSURF -0.",
       "PDF=7 BODEK=1 CRS(1)=1.5 CRS(2)=3 CRS(3)=3 CRS(4)=1000 CRS(5)=0.5 PFSURF=-0 PV(1)=5 "
       "PV(2)=-1 LOG=1",
       ""},
      {"VESK-NUMBNDP 1e3 (a note)", "NUMBNDP=1000", ""},
      // A real that single precision rounds to an integer, in an integer
      // key: that integer, not the written value cut.
      {"VESK-PDF 0.99999999", "PDF=1", line("\"0.99999999\" READ AS 1", "PDF 0.99999999")},
      {"VESK-NUMBNDP 2.9999999999", "NUMBNDP=3",
       line("\"2.9999999999\" READ AS 3", "NUMBNDP 2.9999999999")},
      {"VESK-BODEK -5.99999999e0", "BODEK=-6",
       line("\"-5.99999999e0\" READ AS -6", "BODEK -5.99999999e0")},
      {"VESK-PDF 16777217.", "PDF=16777216", line("\"16777217.\" READ AS 16777216", "PDF 16777217.")},
      {"VESK-PDF 3.00000001", "PDF=3", line("\"3.00000001\" READ AS 3", "PDF 3.00000001")},
      // Fraction digits past the ninth are dropped: named where they would
      // have changed the single-precision value.
      {"VESK-PFSURF 0.00000000123", "PFSURF=9.99999972e-10",
       line("\"0.00000000123\" READ AS 1e-09, FRACTION DIGITS PAST THE NINTH DROPPED",
            "PFSURF 0.00000000123")},
      {"VESK-CRS 0.0000000019e3 2=.1234567891 3.1415926535897 -0.0000000012345",
       "CRS(1)=9.99999997e-07 CRS(2)=0.123456791 CRS(3)=3.14159274 CRS(4)=-9.99999972e-10",
       line("\"0.0000000019e3\" READ AS 1e-06, FRACTION DIGITS PAST THE NINTH DROPPED",
            "CRS 0.0000000019e3 2=.1234567891 3.1415926535897 -0.0000000012345") +
           line("\"-0.0000000012345\" READ AS -1e-09, FRACTION DIGITS PAST THE NINTH DROPPED",
                "CRS 0.0000000019e3 2=.1234567891 3.1415926535897 -0.0000000012345")},
      {"VESK-MIX 0.00000000123", "MIX(1)=0x3089705F",
       line("\"0.00000000123\" READ AS 1e-09, FRACTION DIGITS PAST THE NINTH DROPPED",
            "MIX 0.00000000123")},
      // Reals an integer key takes as they look, and dropped digits that
      // change nothing: no line.
      {"VESK-PDF 7.000000000000\nVESK-NUMBNDP 120e-1\nVESK-BODEK 1.5e1\n"
       "VESK-PFSURF 0.2250000000001",
       "PDF=7 BODEK=15 PFSURF=0.224999994 NUMBNDP=12", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    std::string extract;
    int iret = 0;
    // excard prints to the real stdout here. Only the values and the parser's lines are compared,
    // and no listing unit is set.
    excard("VESK", c.cards, extract, iret);
    const Parsed r = parse_extract(extract, false);
    EXPECT_EQ(r.values, c.values);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(Cards, ParserSetUpMessages) {
  int32_t a = 0, b = 0;
  // Each wrong set-up call prints its line and leaves the state unchanged. SIZE 3 and LENG 200 are
  // refused. Option names are case sensitive ('size' is unknown), while key names are not ('pdf'
  // repeats PDF). A length of 0 is refused, and SIZE cannot change once keys exist.
  std::string out = capture_stdout([&] {
    ffinit(0);
    ffset("SIZE", 3);
    ffset("LENG", 200);
    ffset("size", 9);
    ffkey("PDF", &a, 1, "INTEGER");
    ffkey("pdf", &b, 1, "INTEGER");
    ffkey("BODEK", &b, 0, "INTEGER");
    ffset("SIZE", 10);
    // ffinit drops the key defined so far, so ffgo finds no keys and says so.
    ffinit(0);
    ffgo("PDF 3\n");
  });
  EXPECT_EQ(out, " FFSET  --- INVALID VALUE           3 FOR KEY SIZE - NOT CHANGED\n"
                 " FFSET  --- INVALID VALUE         200 FOR CARD LENGTH - NOT CHANGED\n"
                 " FFSET  --- UNRECOGNIZED OPTION 'size' - TRY AGAIN\n"
                 " FFKEY  --- REPEATED DEFINITION OF 'pdf' - CALL IGNORED\n"
                 " FFKEY  --- INVALID LENGTH FOR 'BODEK' - TRY AGAIN\n"
                 " FFSET  --- INVALID STATE FOR OPTION 'SIZE' - IGNORED\n"
                 " FFGO  --- NO KEYS ARE CURRENTLY DEFINED.\n"
                 "           YOU MUST BE JOKING!\n");
  // Key size 4: longer words match the system keys and the first four
  // characters of a key.
  out = capture_stdout([&] {
    // No SIZE call follows ffinit, so only four characters count. PFSUXX matches PFSURF and sets
    // 4; LISTING acts as LIST and ENDX as END. PFSU 5 comes after that END, is never read, and a
    // stays 4.
    ffinit(0);
    ffkey("PFSURF", &a, 1, "INTEGER");
    ffgo("PFSUXX 4\nLISTING\nENDX\nPFSU 5\n");
  });
  EXPECT_EQ(a, 4);
  EXPECT_NE(out.find("USER'S DIRECTIVES"), std::string::npos);
}

TEST(Cards, ExtractNameFromProcessId) {
  char name[40];
  // The name is padded with blanks to the buffer length, and the pid is written with at least
  // seven digits: 12345 becomes 0012345, while a nine-digit pid stays whole.
  getuni_pid(12345, name, 40);
  EXPECT_EQ(std::string(name, 40), pad("/tmp/pid0012345.tmp", 40));
  getuni_pid(123456789, name, 40);
  EXPECT_EQ(std::string(name, 40), pad("/tmp/pid123456789.tmp", 40));
  // getuni uses the running process, whose pid is not known here, so only the fixed prefix is
  // checked.
  getuni(name, 40);
  EXPECT_EQ(std::string(name, 8), "/tmp/pid");
}

// ---------------------------------------------------------------------------
// The readers on card files of a scratch directory.

struct CardDir {
  // Writes a card file and a five-number seed file into a fresh scratch directory, then hands both
  // paths to files.
  std::string dir;
  std::string cards;
  std::string seeds;
  // Members initialise in declaration order. files must stay after cards and seeds, or it would be
  // built from empty strings.
  CardFiles files;

  CardDir(const std::string& name, const std::string& text)
      : dir(scratch_dir(name)), cards(dir + "/vesk.card"), seeds(dir + "/seed.dat"),
        files(cards, seeds) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // any reader opens it.
    std::ofstream(cards) << text;
    std::ofstream(seeds) << "314159265 4357 1 2 3\n";
  }
  // Points the readers at a path without writing anything. This serves files that are absent,
  // unreadable or kept in the source tree.
  static void use(const std::string& path) { use_card_file(path); }
};

// Sets every key the three readers echo. CRS 27*2. gives all 27 factors the value 2, so it shows
// when MODE 0 replaces them.
const char* kFullCards = "* Test cards: oxygen with free protons, muon antineutrinos\n"
                         "VESK-FERM 0\n"
                         "VESK-PAUL 0\n"
                         "VESK-NEFF 0\n"
                         "VESK-MODE 0\n"
                         "VESK-COHEPI 1\n"
                         "VESK-PDF 7\n"
                         "VESK-BODEK 0\n"
                         "VESK-CRS 27*2.\n"
                         "VESK-RAND 0\n"
                         "EVCT-NEVT 100\n"
                         "EVCT-IDPT -14\n"
                         "VESK-NUMBNDN 8\n"
                         "VESK-NUMBNDP 8\n"
                         "VESK-NUMFREP 2\n"
                         "VESK-NUMATOM 16\n"
                         "VESK-PFSURF 0.225\n"
                         "VESK-PFMAX 0.25\n"
                         "VESK-VNUFIN -0.01\n"
                         "VESK-IFORMLEN 0\n"
                         "VESK-FEFQE 1.1\n"
                         "VESK-FEFINEL 0.9\n"
                         "VESK-FEFABS 1.2\n"
                         "VESK-FEFCOH 0.8\n"
                         "EVCT-MPOS 2\n"
                         "EVCT-RAD 1.5\n"
                         "EVCT-MDIR 1\n"
                         "EVCT-DIR 0. 0. 1.\n"
                         "EVCT-MPV 2\n"
                         "EVCT-PV 500. 1500.\n"
                         "NUCRES-RESCAT 0\n"
                         "NUCRES-FACT 1.5\n";

TEST(Cards, FullEchoListing) {
  CardDir d("cards-full", kFullCards);
  // nerdseed prints the seed-reading lines. The expected echo splices them in where necard reports
  // reading the random numbers from the file.
  const std::string seeding = capture_stdout([] { nerdseed(); });
  int st = 0;
  const std::string out = capture_stdout(
      [] {
        necard();
        necardev();
      },
      &st);
  // Status -1 means neither reader stopped the run.
  EXPECT_EQ(st, -1);
  // VNUINI is echoed at its default although no card sets it. Reals echo in single precision, so
  // 0.225 prints as 0.225000009 and -0.01 as -9.99999978E-03.
  const std::string want = "\n"
                           " ======= CONFIGURATION FOR INTERACTIONS =======\n"
                           " VESK card file you read is " +
                           pad(d.cards, 128) +
                           "\n"
                           " NECARD : INPUTTED PARAMETER \n"
                           " NECARD : FERM   =            0\n"
                           " NECARD : PAUL   =            0\n"
                           " NECARD : NEFF   =            0\n"
                           " NECARD : MODE   =            0\n"
                           " NECARD : COHEPI =            1\n"
                           " NECARD : PDF    =            7\n"
                           " NECARD : BODEK  =            0\n"
                           " NECARD :Read RANDOM number from FILE\n" +
                           seeding +
                           " ======= CONFIGURATION FOR TARGET MATERIAL =======\n"
                           " NECARD : NUMBNDN =            8\n"
                           " NECARD : NUMBNDP =            8\n"
                           " NECARD : NUMFREP =            2\n"
                           " NECARD : NUMATOM =           16\n"
                           " NECARD : PFSURF =   0.225000009    \n"
                           " NECARD : PFMAX  =   0.250000000    \n"
                           " NECARD : VNUINI =   -2.65650749E-02\n"
                           " NECARD : VNUFIN =   -9.99999978E-03\n"
                           " NECARD : IFORMLEN =            0\n"
                           " NECARD : FEFQE   =    1.10000002    \n"
                           " NECARD : FEFINEL =   0.900000036    \n"
                           " NECARD : FEFABS  =    1.20000005    \n"
                           " NECARD : FEFCOH  =   0.800000012    \n"
                           "\n"
                           " NUCLEON RESCATTERING card file you read is " +
                           pad(d.cards, 256) +
                           "\n"
                           " NUCRES : INPUTTED PARAMETER \n"
                           " NUCRES : RESCAT   =            0  0: off, 1: on\n"
                           " NUCRES : XNUCFACT =    1.50000000    \n"
                           "\n"
                           " VESK(EVCT) card file you read is " +
                           pad(d.cards, 128) +
                           "\n"
                           " NECARDEV : INPUTTED PARAMETER \n"
                           " NECARDEV : NEV  =          100\n"
                           " NECARDEV : IDPT =          -14\n"
                           " NECARDEV : MPOS =            2\n"
                           " NECARDEV : RAD =    1.50000000    \n"
                           " NECARDEV : MDIR =            1\n"
                           " NECARDEV : DIR =    0.00000000       0.00000000       1.00000000    \n"
                           " NECARDEV : MPV  =            2\n"
                           " NECARDEV : PV  =[   500.000000     ,   1500.00000     ]\n";
  EXPECT_EQ(out, want);
  // MODE 0 replaces the CRS values by 1.
  EXPECT_EQ(veskcard.crsvesk[0], 1.0f);
  // crsveskb[26] is the last of the 27 slots the card gave.
  EXPECT_EQ(veskcard.crsveskb[26], 1.0f);
  EXPECT_EQ(nucres.nucrescat, 0);
  EXPECT_EQ(nucres.xnucfact, 1.5f);
  EXPECT_EQ(veskdis.nepdf, 7);
  EXPECT_EQ(veskcoh.necohepi, 1);
  EXPECT_EQ(nevccard.nevtevct, 100);
  EXPECT_EQ(nevccard.pvevct[1], 1500.0f);
}

TEST(Cards, DefaultsWithoutVeskLines) {
  CardDir d("cards-defaults", "EVCT-NEVT 5\nNUCRES-FACT 2.\n");
  veskcard.neselmod = 0;
  // With no VESK line, every VESK key keeps its default. The NUCRES line still reaches nucres with
  // FACT 2.
  const std::string out = capture_stdout([] { necard(); });
  EXPECT_EQ(veskcard.nefrmflg, 0);
  EXPECT_EQ(veskcard.nepauflg, 0);
  EXPECT_EQ(veskcard.nenefo16, 0);
  EXPECT_EQ(veskcard.nemodflg, 0);
  EXPECT_EQ(veskcard.neselmod, 0);
  EXPECT_EQ(veskcard.itauflgcore, 0);
  for (int i = 0; i < kModeSlots; ++i) {
    EXPECT_EQ(veskcard.crsvesk[i], 1.0f);
    EXPECT_EQ(veskcard.crsveskb[i], 1.0f);
  }
  // The defaults select PDF 12 with BODEK 1, one of the four pairs that have tables.
  EXPECT_EQ(veskdis.nepdf, 12);
  EXPECT_EQ(veskdis.nebodek, 1);
  EXPECT_EQ(veskcoh.necohepi, 0);
  EXPECT_EQ(vesktarget.numbndn, 8);
  EXPECT_EQ(vesktarget.numbndp, 8);
  EXPECT_EQ(vesktarget.numfrep, 2);
  EXPECT_EQ(vesktarget.numatom, 16);
  EXPECT_EQ(nenupr.pfsurf, 0.225f);
  EXPECT_EQ(nenupr.pfmax, 0.225f);
  EXPECT_NEAR(nenupr.vnuini, -0.0265651f, 1e-7f);
  // The VNUFIN default is negative zero; signbit tells it apart from +0, and the echo prints it as
  // -0.00000000.
  EXPECT_EQ(nenupr.vnufin, 0.0f);
  EXPECT_TRUE(std::signbit(nenupr.vnufin));
  EXPECT_EQ(nenupr.iformlen, 1);
  EXPECT_EQ(neffpr.fefqe, 1.0f);
  EXPECT_EQ(neffpr.fefinel, 1.0f);
  EXPECT_EQ(neffpr.fefabs, 1.0f);
  EXPECT_EQ(neffpr.fefcoh, 1.0f);
  EXPECT_EQ(nucres.nucrescat, 1);
  EXPECT_EQ(nucres.xnucfact, 2.0f);
  EXPECT_NE(out.find(" NECARD :Read RANDOM number from FILE\n"), std::string::npos);
  EXPECT_NE(out.find("Now opening random seed file("), std::string::npos);
  EXPECT_NE(out.find(" NECARD : VNUFIN =   -0.00000000    \n"), std::string::npos);
  // With MODE 0, the factor lists are not echoed at all.
  EXPECT_EQ(out.find("CRS"), std::string::npos);
  // No extract is ever written to /tmp.
  char name[40];
  // The extract name from getuni is padded with blanks. Cutting it at the first blank gives the
  // path, which must not exist after the read.
  getuni(name, 40);
  std::string path(name, 40);
  path.erase(path.find(' '));
  EXPECT_FALSE(std::ifstream(path).good());
}

TEST(Cards, FactorRuleAndVnuiniDefault) {
  // MODE -1 echoes both factor lists; factors the cards do not give stay 0.
  CardDir d("cards-mode", "VESK-MODE -1\nVESK-CRS 2*0.5 4=2.\nVESK-PFSURF 0.21\n");
  const std::string out = capture_stdout([] { necard(); });
  // CRS 2*0.5 4=2. fills slots 1 and 2, skips 3 and sets 4. Under MODE -1, slot 3 and every CRSB
  // slot stay at 0 instead of being set to 1.
  EXPECT_EQ(veskcard.crsvesk[0], 0.5f);
  EXPECT_EQ(veskcard.crsvesk[1], 0.5f);
  EXPECT_EQ(veskcard.crsvesk[2], 0.0f);
  EXPECT_EQ(veskcard.crsvesk[3], 2.0f);
  for (int i = 0; i < kModeSlots; ++i) EXPECT_EQ(veskcard.crsveskb[i], 0.0f);
  // The expected echo has one field per slot: the four given values, then 23 zeros, then a CRSB
  // line of 27 zeros. These lines sit between the BODEK line and the random-number line.
  std::string crs =
      " NECARD : CRS  =   0.500000000      0.500000000       0.00000000       2.00000000    ";
  for (int i = 4; i < kModeSlots; ++i) crs += "   0.00000000    ";
  std::string crsb = " NECARD : CRSB = ";
  for (int i = 0; i < kModeSlots; ++i) crsb += "   0.00000000    ";
  EXPECT_NE(out.find(" NECARD : BODEK  =            1\n" + crs + "\n" + crsb + "\n NECARD :Read"),
            std::string::npos);
  // PFSURF does not move the VNUINI default.
  EXPECT_EQ(nenupr.pfsurf, 0.21f);
  // PFSURF 0.21 reaches nrtaerget.pfermi, while the echoed VNUINI keeps its default.
  EXPECT_NE(out.find(" NECARD : VNUINI =   -2.65650749E-02\n"), std::string::npos);
  EXPECT_EQ(nrtaerget.pfermi, 0.21f);
}

TEST(Cards, RandomSeedFromProcessAndTime) {
  // RAND 1 takes the seed from the process and the time. The echo names the generation, and no
  // seed file is opened.
  CardDir d("cards-rand", "VESK-RAND 1\n");
  unsetenv("RANFILE"); // not read
  const std::string out = capture_stdout([] { necard(); });
  EXPECT_NE(out.find(" NECARD :Generating RANDOM SEED\n"), std::string::npos);
  EXPECT_EQ(out.find("Now opening random seed file"), std::string::npos);
}

// Only PDF 7 or 12 with BODEK 0 or 1 have cross-section tables. A lone PDF 5 keeps the default
// BODEK 1, and a lone BODEK 2 keeps the default PDF 12; both are refused. PDF 12.7 and BODEK ON
// read as 12 and 1, and that run goes on.
TEST(Cards, PartonDensityPairsWithoutTables) {
  struct {
    const char* cards;
    int status;
  } cases[] = {{"VESK-PDF 7\nVESK-BODEK 0", -1},
               {"VESK-PDF 7\nVESK-BODEK 1", -1},
               {"VESK-PDF 12\nVESK-BODEK 0", -1},
               {"VESK-PDF 5", 1},
               {"VESK-BODEK 2", 1},
               {"VESK-PDF 12.7\nVESK-BODEK ON", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    CardDir d("cards-pdf", c.cards);
    int st = 0;
    const std::string out = capture_stdout([] { necard(); }, &st);
    EXPECT_EQ(st, c.status);
    if (c.status == 1) {
      // The refusal names the values as read, so the expected tail is built from the global record
      // after the run.
      const std::string tail =
          " NECARD : BODEK  =            " + std::to_string(veskdis.nebodek) +
          "\n NECARD : no cross-section tables for PDF = " + std::to_string(veskdis.nepdf) +
          " with BODEK = " + std::to_string(veskdis.nebodek) +
          "; tables exist for PDF 7 or 12 with BODEK 0 or 1 (94org, 94mod, 98org, 98mod).\n";
      ASSERT_GE(out.size(), tail.size());
      EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    }
  }
}

// Four ways to fail before any card is read: no such file, a directory, /dev/zero (beyond the
// 16777216-byte limit), and a 130-character file name (beyond the 128-character limit). Only the
// end of each output is checked.
TEST(Cards, MissingOrUnreadableCardFile) {
  const std::string dir = scratch_dir("cards-missing");
  struct {
    std::string path;
    std::string line;
  } cases[] = {
      {dir + "/none.card", " NECARD : card file \"" + dir +
                               "/none.card\" cannot be opened: No such file or directory\n"},
      {dir, " NECARD : card file \"" + dir + "\" cannot be read: Is a directory\n"},
      {"/dev/zero", " NECARD : card file \"/dev/zero\" is longer than 16777216 bytes\n"},
      {dir + "/" + std::string(130, 'x'), " NECARD : card file \"" + dir + "/" +
                                              std::string(130, 'x') +
                                              "\" has a name longer than 128 characters\n"},
  };
  for (const auto& c : cases) {
    // use only sets the path and writes nothing, so the missing file and the directory reach the
    // reader as they are.
    CardDir::use(c.path);
    int st = 0;
    const std::string out = capture_stdout([] { necard(); }, &st);
    EXPECT_EQ(st, 1);
    ASSERT_GE(out.size(), c.line.size());
    EXPECT_EQ(out.substr(out.size() - c.line.size()), c.line);
  }
  // necardev refuses a missing card file with status 1 as well.
  CardDir::use(dir + "/none.card");
  int st = 0;
  const std::string out = capture_stdout([] { necardev(); }, &st);
  EXPECT_EQ(st, 1);
  EXPECT_NE(out.find(" NECARDEV : card file \""), std::string::npos);
  // Leaves an empty path set instead of the missing file used above.
  CardDir::use("");
}

// The checks run in a fixed order (IDPT, MPOS, MDIR, MPV, then the values), and the echo stops at
// the first refusal. Each case's echo is therefore exactly the lines up to its refusal. An empty
// card file gives NEV 0 and IDPT 0 and is refused at IDPT.
TEST(Cards, EventCardChecks) {
  const std::string head = " NECARDEV : INPUTTED PARAMETER \n NECARDEV : NEV  =           10\n";
  const std::string good = "EVCT-NEVT 10\nEVCT-IDPT 14\nEVCT-MPOS 1\nEVCT-POS 1. 2. 3.\n";
  const std::string vtx = " NECARDEV : IDPT =           14\n NECARDEV : MPOS =            1\n"
                          " NECARDEV : POS =    1.00000000       2.00000000       3.00000000    \n";
  const std::string dir2 = " NECARDEV : MDIR =            2\n";
  const std::string fixed = "EVCT-MDIR 2\nEVCT-MPV 1\n";
  struct {
    std::string cards;
    std::string echo;
    int status;
  } cases[] = {
      {"",
       " NECARDEV : INPUTTED PARAMETER \n NECARDEV : NEV  =            0\n"
       " NECARDEV : IDPT in the card was set to            0  but this should be +-12, +-14.\n",
       1},
      {"EVCT-NEVT 10\nEVCT-IDPT 16",
       head +
           " NECARDEV : IDPT in the card was set to           16  but this should be +-12, +-14.\n",
       1},
      {"EVCT-NEVT 10\nEVCT-IDPT 13",
       head +
           " NECARDEV : IDPT in the card was set to           13  but this should be +-12, +-14.\n",
       1},
      {"EVCT-NEVT 10\nEVCT-IDPT -12\nEVCT-MPOS 3",
       head +
           " NECARDEV : IDPT =          -12\n"
           " NECARDEV : MPOSEVCT in the card was set to            3  but this should be 1 or 2.\n",
       1},
      // A missing MDIR stops after the vertex lines, even with a valid MPV.
      {good + "EVCT-MPV 1\nEVCT-PV 100.",
       head + vtx +
           " NECARDEV : MDIREVCT in the card was set to            0  but this should be 1 or 2.\n",
       1},
      {good + "EVCT-MDIR 2\nEVCT-MPV 3",
       head + vtx + dir2 +
           " NECARDEV : MPV in the card was set to            3  but this should be 1 or 2.\n",
       1},
      {"EVCT-NEVT 10\nEVCT-IDPT -14\nEVCT-MPOS 2\nEVCT-RAD 3.\nEVCT-POS 1. 2. 3.\n" + fixed +
           "EVCT-PV 1000.",
       head +
           " NECARDEV : IDPT =          -14\n NECARDEV : MPOS =            2\n"
           " NECARDEV : RAD =    3.00000000    \n" +
           dir2 + " NECARDEV : MPV  =            1\n NECARDEV : PV  =    1000.00000    \n",
       -1},
      {good + "EVCT-MDIR 2\nEVCT-MPV 2\nEVCT-PV 0. 100.",
       head + vtx + dir2 +
           " NECARDEV : MPV  =            2\n"
           " NECARDEV : PV  =[   0.00000000     ,   100.000000     ]\n",
       -1},
      // Values the event loop could never finish with.
      {"EVCT-NEVT 10\nEVCT-IDPT 14\nEVCT-MPOS 2\nEVCT-RAD -1.",
       head + " NECARDEV : IDPT =           14\n NECARDEV : MPOS =            2\n"
              " NECARDEV : RAD =   -1.00000000    \n"
              " NECARDEV : RAD in the card was set to   -1.00000000      but MPOS = 2 needs a "
              "radius >= 0.\n",
       1},
      {good + "EVCT-MDIR 1\nEVCT-DIR 0. 0. 0.\nEVCT-MPV 1\nEVCT-PV 100.",
       head + vtx +
           " NECARDEV : MDIR =            1\n"
           " NECARDEV : DIR =    0.00000000       0.00000000       0.00000000    \n"
           " NECARDEV : DIR in the card has no usable length, but MDIR = 1 needs a nonzero finite "
           "direction.\n",
       1},
      {good + fixed + "EVCT-PV 0.",
       head + vtx + dir2 +
           " NECARDEV : MPV  =            1\n NECARDEV : PV  =    0.00000000    \n"
           " NECARDEV : PV in the card was set to    0.00000000      but MPV = 1 needs a momentum "
           "> 0 (MeV/c).\n",
       1},
      {good + fixed + "EVCT-PV -5.",
       head + vtx + dir2 +
           " NECARDEV : MPV  =            1\n NECARDEV : PV  =   -5.00000000    \n"
           " NECARDEV : PV in the card was set to   -5.00000000      but MPV = 1 needs a momentum "
           "> 0 (MeV/c).\n",
       1},
      {good + "EVCT-MDIR 2\nEVCT-MPV 2",
       head + vtx + dir2 +
           " NECARDEV : MPV  =            2\n"
           " NECARDEV : PV  =[   0.00000000     ,   0.00000000     ]\n"
           " NECARDEV : PV in the card was set to [   0.00000000     ,   0.00000000     ] but MPV "
           "= 2 needs bounds >= 0, not both 0 (MeV/c).\n",
       1},
      {good + "EVCT-MDIR 2\nEVCT-MPV 2\nEVCT-PV -1. 10.",
       head + vtx + dir2 +
           " NECARDEV : MPV  =            2\n"
           " NECARDEV : PV  =[  -1.00000000     ,   10.0000000     ]\n"
           " NECARDEV : PV in the card was set to [  -1.00000000     ,   10.0000000     ] but MPV "
           "= 2 needs bounds >= 0, not both 0 (MeV/c).\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    CardDir d("cards-evct", c.cards);
    int st = 0;
    const std::string out = capture_stdout([] { necardev(); }, &st);
    EXPECT_EQ(st, c.status);
    const std::string title = " VESK(EVCT) card file you read is " + pad(d.cards, 128) + "\n";
    // The whole output is compared: a blank line, the title with the 128-wide file name, then the
    // echo.
    EXPECT_EQ(out, "\n" + title + c.echo);
  }
}

// ---------------------------------------------------------------------------
// Target geometry.

TEST(Target, FourNucleiAndUnsupported) {
  // The expected values of eftarget and nrtaerget for each nucleus. The sixth value of eftarget is
  // 2.5 times c, which for carbon gives 2.355 * 2.5 = 5.8875, the rmax checked.
  struct {
    int z, a;
    float c, adiff, w, norm, r, cn, an, wn, rmax;
  } cases[] = {
      {6, 12, 2.355f, 0.5224f, -0.149f, 1.0f, 2.455f, 2.355f, 0.5224f, -0.149f, 5.8875f},
      {8, 16, 2.69f, 0.40961f, 0.0f, 0.9985962f, 2.73f, 2.608f, 0.513f, -0.051f, 6.725f},
      {18, 40, 3.73f, 0.62f, -0.19f, 1.0f, 3.48f, 3.73f, 0.62f, -0.19f, 9.325f},
      {26, 56, 3.971f, 0.5935f, 0.0f, 1.0f, 3.787f, 3.971f, 0.5935f, 0.0f, 9.9275f},
  };
  // PFSURF 0.2 must reach the last field of nrtaerget, as the expected record shows.
  nenupr.pfsurf = 0.2f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.z);
    // Both records are cleared first, so every byte compared comes from the two set-up calls.
    eftarget = EftargetRecord{};
    nrtaerget = NrtaergetRecord{};
    vesktarget.numbndp = c.z;
    vesktarget.numatom = c.a;
    nesettarg();
    nrsettarg();
    const EftargetRecord e{static_cast<float>(c.a),
                           static_cast<float>(c.z),
                           c.c,
                           c.c,
                           c.adiff,
                           2.5f * c.c,
                           c.norm,
                           c.r,
                           c.w};
    // memcmp compares bit patterns, so each float must match exactly, not merely to rounding.
    EXPECT_EQ(0, std::memcmp(&eftarget, &e, sizeof e));
    EXPECT_FLOAT_EQ(eftarget.rmax, c.rmax);
    const NrtaergetRecord n{static_cast<float>(c.a),
                            static_cast<float>(c.z),
                            c.cn,
                            0,
                            c.cn,
                            0,
                            0,
                            c.an,
                            0,
                            1.0f,
                            c.r,
                            c.wn,
                            0.2f};
    EXPECT_EQ(0, std::memcmp(&nrtaerget, &n, sizeof n));
  }
  // The proton number alone picks the shape.
  vesktarget.numbndp = 8;
  vesktarget.numatom = 40;
  nesettarg();
  EXPECT_EQ(eftarget.atarg, 40.0f);
  EXPECT_EQ(eftarget.crad, 2.69f);

  // Both routines refuse Z = 20 with status 1, and each names itself in its line.
  for (auto* f : {&nesettarg, &nrsettarg}) {
    vesktarget.numbndp = 20;
    int st = 0;
    const std::string out = capture_stdout(f, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(out, f == &nesettarg ? " This target is not supported yet, see nesettarg\n"
                                   : " This target is not supported yet, see nrsettarg\n");
  }
}

// NUMBNDP 20 passes the card reading and is refused by nesettarg only after the echo's last line,
// FEFCOH.
TEST(Target, UnsupportedNucleusStopsAfterTheWholeEcho) {
  CardDir d("cards-target", "VESK-NUMBNDP 20\nVESK-NUMATOM 40\n");
  int st = 0;
  const std::string out = capture_stdout([] { necard(); }, &st);
  EXPECT_EQ(st, 1);
  const std::string tail =
      " NECARD : FEFCOH  =    1.00000000    \n This target is not supported yet, see nesettarg\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// A mass number that is not the nucleus's stops the run at card time,
// after the echo; the matching ones pass.
TEST(Target, MassNumberMustMatchTheNucleus) {
  struct {
    int z, a;
    bool ok;
  } cases[] = {{6, 12, true},  {6, 16, false}, {8, 40, false},
               {18, 40, true}, {26, 56, true}, {26, 40, false}};
  // NUMBNDN is A - Z, so only NUMATOM can be wrong. The refusal names the given mass number; only
  // the text before the required one is checked.
  for (const auto& c : cases) {
    CardDir d("cards-massnumber", "VESK-NUMBNDP " + std::to_string(c.z) + "\nVESK-NUMBNDN " +
                                      std::to_string(c.a - c.z) + "\nVESK-NUMATOM " +
                                      std::to_string(c.a) + "\n");
    int st = 0;
    const std::string out = capture_stdout([] { necard(); }, &st);
    EXPECT_EQ(st, c.ok ? -1 : 1) << c.z << " " << c.a;
    if (!c.ok) {
      const std::string tail =
          " NECARD : card file \"" + d.cards + "\" gives NUMATOM = " + std::to_string(c.a) +
          " for NUMBNDP = " + std::to_string(c.z) + "; this nucleus needs NUMATOM = ";
      EXPECT_NE(out.find(tail), std::string::npos) << out.substr(out.size() - 200);
    }
  }
}

// More bound neutrons than the nucleus holds stop the run (the transport's
// neutron share would exceed 1); fewer run.
TEST(Target, BoundNeutronsAtMostTheNucleusHolds) {
  struct {
    int z, a, n;
    bool ok;
  } cases[] = {{8, 16, 8, true}, {8, 16, 0, true}, {8, 16, 9, false},
               {26, 56, 30, true}, {6, 12, 65536, false}};
  // Any NUMBNDN from 0 to A - Z runs. 9 for oxygen and 65536 for carbon are refused, and the
  // refusal line gives A - Z as the most allowed.
  for (const auto& c : cases) {
    CardDir d("cards-neutrons", "VESK-NUMBNDP " + std::to_string(c.z) + "\nVESK-NUMBNDN " +
                                    std::to_string(c.n) + "\nVESK-NUMATOM " +
                                    std::to_string(c.a) + "\n");
    int st = 0;
    const std::string out = capture_stdout([] { necard(); }, &st);
    EXPECT_EQ(st, c.ok ? -1 : 1) << c.z << " " << c.n;
    if (!c.ok) {
      const std::string line = " NECARD : card file \"" + d.cards + "\" gives NUMBNDN = " +
                               std::to_string(c.n) + " for NUMBNDP = " + std::to_string(c.z) +
                               "; this nucleus holds at most " + std::to_string(c.a - c.z) +
                               " neutrons\n";
      EXPECT_NE(out.find(line), std::string::npos) << out.substr(out.size() - 200);
    }
  }
}

// ---------------------------------------------------------------------------
// Model and version records.

TEST(Model, CodesFromTheCardsAndVersionBlock) {
  struct {
    int pdf, bodek, coh, mdldis;
  } cases[] = {{12, 1, 0, 121}, {12, 0, 1, 120}, {7, 0, 0, 70},
               {7, 1, 0, 71},   {12, 2, 0, 0},   {5, 1, 0, 0}};
  // Both model records are cleared before each call, so their values come from nefillmodel. The
  // DIS code is 10 * PDF + BODEK for the four table pairs (12 and 1 give 121) and 0 for any other
  // pair. The coherent code is the COHEPI value, and the quasi-elastic and single-pion settings
  // are the same for every case.
  for (const auto& c : cases) {
    nemdls = NemdlsRecord{};
    veskmodel = VeskmodelRecord{};
    veskdis.nepdf = c.pdf;
    veskdis.nebodek = c.bodek;
    veskcoh.necohepi = c.coh;
    nefillmodel();
    EXPECT_EQ(nemdls.mdldis, c.mdldis);
    EXPECT_EQ(veskmodel.modeldis, c.mdldis);
    EXPECT_EQ(nemdls.mdlcoh, c.coh);
    EXPECT_EQ(veskmodel.modelcoh, c.coh);
    EXPECT_EQ(nemdls.mdlqe, 1);
    EXPECT_EQ(nemdls.mdlspi, 1);
    EXPECT_EQ(nemdls.mdlqevf, 1);
    EXPECT_EQ(nemdls.xmaqe, 1.21f);
    EXPECT_EQ(nemdls.xmaspi, 1.21f);
  }
  int v = 0;
  // nelibver returns the core version. nefillver stores all three versions and prints them as one
  // block.
  nelibver(v);
  EXPECT_EQ(v, 501);
  const std::string out = capture_stdout([] { nefillver(); });
  EXPECT_EQ(veskversion.corev, 501);
  EXPECT_EQ(veskversion.nucev, 191);
  EXPECT_EQ(veskversion.nuccv, 100);
  EXPECT_EQ(out, "\n ======= Library version =======\n"
                 " VESKCORE  :         501\n"
                 " DEREZO    :         191\n"
                 " ZURURODAZ :         100\n");
}

// The example card file of the repository is accepted as it stands.
TEST(Cards, ExampleCardFile) {
  // The CardDir provides the scratch set-up. use then switches the readers to the example card
  // file in the source tree, and RANFILE to the example seed file. The output is discarded; only
  // the status and some read values are checked.
  CardDir d("cards-example", "");
  CardDir::use(source_path("examples/vesk.card"));
  setenv("RANFILE", source_path("examples/seed.dat").c_str(), 1);
  int st = 0;
  capture_stdout(
      [] {
        necard();
        necardev();
      },
      &st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(vesktarget.numbndp, 8);
  EXPECT_EQ(vesktarget.numfrep, 2);
  EXPECT_EQ(nevccard.nevtevct, 100);
  EXPECT_EQ(nevccard.idptevct, 14);
  EXPECT_EQ(nevccard.mposevct, 1);
  EXPECT_EQ(nevccard.mdirevct, 1);
  EXPECT_EQ(nevccard.direvct[2], 1.0f);
  EXPECT_EQ(nevccard.mpvevct, 1);
  EXPECT_EQ(nevccard.pvevct[0], 1000.0f);
  EXPECT_EQ(nucres.nucrescat, 1);
}

} // namespace

// Card values that no table or loop reaches stop the run with one line
// naming the card file and the card; unusual values that the generator
// handles run.
TEST(Cards, ValuesOutsideWhatTheGeneratorTakes) {
  // These event cards pass every check before PV, so each case can vary PV, DIR or POS alone.
  const std::string ev = "EVCT-NEVT 1\nEVCT-IDPT 14\nEVCT-MPOS 1\nEVCT-POS 0. 0. 0.\n"
                         "EVCT-MDIR 1\nEVCT-DIR 0. 0. 1.\n";
  // line is the refusal text after the file name. The value shown is the one read: PV 1000 with a
  // DIR of length about 1e10 gives 1e13.
  struct {
    std::string cards;
    bool event_cards; // read by necardev, else necard
    const char* line; // the refusal after the card file name, "" when accepted
  } cases[] = {
      // PFSURF inside the Fermi-surface momenta of the bound quasi-elastic
      // table, as the table takes it: "0.205" reads 0.205000013, inside;
      // "0.285" reads 0.285000026, beyond the last column; the refusal shows
      // the value read in the digits that give it back.
      {"VESK-PFSURF -1", false, "gives PFSURF = -1, but this should be a Fermi momentum from 0.205 to below 0.285 (GeV/c) as the card gives it, the range of the quasi-elastic table ccqe_xsec_ma1.2.dat."},
      {"VESK-PFSURF 0.3", false, "gives PFSURF = 0.3, but this should be a Fermi momentum from 0.205 to below 0.285 (GeV/c) as the card gives it, the range of the quasi-elastic table ccqe_xsec_ma1.2.dat."},
      {"VESK-PFSURF 0.2", false, "gives PFSURF = 0.2, but this should be a Fermi momentum from 0.205 to below 0.285 (GeV/c) as the card gives it, the range of the quasi-elastic table ccqe_xsec_ma1.2.dat."},
      {"VESK-PFSURF 0.285", false, "gives PFSURF = 0.28500003, but this should be a Fermi momentum from 0.205 to below 0.285 (GeV/c) as the card gives it, the range of the quasi-elastic table ccqe_xsec_ma1.2.dat."},
      {"VESK-PFSURF nan", false, "gives PFSURF = \"nan\" (a word, not a number; FFREAD takes 1), but this should be a Fermi momentum from 0.205 to below 0.285 (GeV/c) as the card gives it, the range of the quasi-elastic table ccqe_xsec_ma1.2.dat."},
      {"VESK-PFSURF 0.2049999", false, "gives PFSURF = 0.20499991, but this should be a Fermi momentum from 0.205 to below 0.285 (GeV/c) as the card gives it, the range of the quasi-elastic table ccqe_xsec_ma1.2.dat."},
      {"VESK-PFSURF 0.205", false, ""},
      {"VESK-PFSURF 0.2849999", false, ""},
      {"VESK-PFSURF 0.225\nVESK-PFMAX 0.3", false, ""},
      {"VESK-PFMAX 0", false, "gives PFMAX = 0, but this should be a Fermi momentum > 0 and <= 0.5 (GeV/c)."},
      {"VESK-PFMAX 0.5", false, ""},
      {"VESK-VNUINI 1e30", false, "gives VNUINI = 1e+30, but this should be a potential between -0.5 and 0.5 (GeV)."},
      {"VESK-VNUFIN -1e30", false, "gives VNUFIN = -1e+30, but this should be a potential between -0.5 and 0.5 (GeV)."},
      {"VESK-VNUFIN -0.5", false, ""},
      {"VESK-VNUINI 1e39", false, "gives VNUINI = inf, but this should be a potential between -0.5 and 0.5 (GeV)."},
      {"VESK-FEFABS -1", false, "gives FEFABS = -1, but this should be a factor >= 0 and <= 1000."},
      {"VESK-FEFQE 1e5", false, "gives FEFQE = 100000, but this should be a factor >= 0 and <= 1000."},
      {"VESK-FEFCOH 0", false, ""},
      {"VESK-MODE -1\nVESK-CRS 27*1e6\nVESK-CRSB 27*1.", false, "gives CRS(1) = 1e+06, but this should be a factor <= 1000."},
      {"NUCRES-FACT -1", false, "gives FACT = -1, but this should be a factor >= 0 and <= 1000."},
      {"NUCRES-FACT 0", false, ""},
      {ev + "EVCT-MPV 1\nEVCT-PV 1e7", true, "gives PV = 1e+07, but this should be a momentum below 1e6 MeV/c (the tables end at 1000 GeV)."},
      {ev + "EVCT-MPV 2\nEVCT-PV 0. 1e10", true, "gives PV = 1e+10, but this should be a momentum below 1e6 MeV/c (the tables end at 1000 GeV)."},
      {ev + "EVCT-MPV 1\nEVCT-PV 1e6", true, "gives PV = 1e+06, but this should be a momentum below 1e6 MeV/c (the tables end at 1000 GeV)."},
      {ev + "EVCT-MPV 1\nEVCT-PV 999999.", true, ""},
      {ev + "EVCT-MPV 1\nEVCT-PV 1000.\nEVCT-DIR 1e10 0. 1.", true,
       "gives PV times the length of DIR = 1e+13, but this should be a momentum below 1e6 MeV/c (the tables end at 1000 GeV)."},
      {ev + "EVCT-MPV 1\nEVCT-PV 1000.\nEVCT-POS 0. 1e39 0.", true, "gives POS = inf, but this should be a finite vertex."},
  };
  // An empty line means the case must run, with status -1. Otherwise the status must be 1 and the
  // output must end with the refusal naming the card file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    CardDir d("cards-limits", c.cards + "\n");
    int st = 0;
    const std::string out =
        capture_stdout([&] { c.event_cards ? necardev() : necard(); }, &st);
    if (*c.line == '\0') {
      // On failure, only the last 300 characters of the output are shown.
      EXPECT_EQ(st, -1) << out.substr(out.size() > 300 ? out.size() - 300 : 0);
      continue;
    }
    EXPECT_EQ(st, 1);
    const std::string want = "card file \"" + d.cards + "\" " + c.line + "\n";
    ASSERT_GE(out.size(), want.size());
    EXPECT_EQ(out.substr(out.size() - want.size()), want);
  }
}

// Cards whose values the run cannot take as written stop it with one line;
// a word where a number was meant is named and the run goes on.
TEST(Cards, CardsOutsideTheirRange) {
  // These cards are valid for a run. nu and nubar add IDPT 14 or -14, so each case differs from an
  // accepted file only in its last cards.
  const std::string ev = "EVCT-NEVT 1\nEVCT-MPOS 1\nEVCT-POS 0. 0. 0.\nEVCT-MDIR 1\n"
                         "EVCT-DIR 0. 0. 1.\nEVCT-MPV 1\nEVCT-PV 1000.\n";
  const std::string nu = ev + "EVCT-IDPT 14\n", nubar = ev + "EVCT-IDPT -14\n";
  // The MODE -1 refusal applies when no mode slot in either list has a factor above 0. CRSB 1=0.5
  // lets a neutrino run go on, so both lists count whatever the beam sign.
  const std::string zero = "gives MODE = -1 with every CRS and CRSB factor 0, but MODE = -1 "
                           "needs a factor > 0 on a slot that holds an interaction mode.";
  struct {
    std::string cards;
    int status;       // 1 refused, -1 run
    std::string line; // refused: the line after the card file's name; run: a line printed
  } cases[] = {
      {nu + "EVCT-NEVT 4294967297", 1, ""},
      {nu + "EVCT-NEVT -5", 1, "gives NEVT = -5, but this should be a number of events >= 0."},
      {nu + "EVCT-NEVT 0", -1, ""},
      {nu + "VESK-NUMFREP 2147483647", 1,
       "gives NUMFREP = 2147483647, but this should be a nucleon count <= 1000."},
      {nu + "VESK-NUMFREP 1001", 1,
       "gives NUMFREP = 1001, but this should be a nucleon count <= 1000."},
      {nu + "VESK-NUMFREP 1000", -1, ""},
      {nu + "VESK-PFMAX nan", 1,
       "gives PFMAX = \"nan\" (a word, not a number; FFREAD takes 1), but this should be a Fermi "
       "momentum > 0 and <= 0.5 (GeV/c)."},
      {nu + "VESK-MODE -1\nVESK-CRS 27*1e39", 1,
       "gives CRS(1) = inf, but this should be a factor <= 1000."},
      {nu + "VESK-MODE -1\nVESK-CRS 4*1. 5=1e39", 1,
       "gives CRS(5) = inf, but this should be a factor <= 1000."},
      // MODE -1: the factors must leave a mode to choose.
      {nu + "VESK-MODE -1", 1, zero},
      {nu + "VESK-MODE -1\nVESK-CRS 22=1.", 1, zero}, // slot 22 holds no mode
      {nu + "VESK-MODE -1\nVESK-CRS 22=1. 1e-3", -1, ""},
      {nubar + "VESK-MODE -1\nVESK-CRSB 27=0.5", -1, ""},
      {nu + "VESK-MODE -1\nVESK-CRSB 1=0.5", -1, ""},
      {nu + "VESK-MODE 0", -1, ""},
      // Words in place of numbers: FFREAD's 1, named.
      {nu + "EVCT-PV inf", -1, " FFGO  --- WORD \"inf\" SKIPPED, PV(1) SET TO 1: EVCT-PV inf"},
      {nu + "VESK-FEFQE nan", -1, " FFGO  --- WORD \"nan\" SKIPPED, FEFQE SET TO 1: VESK-FEFQE nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    CardDir d("cards-range", c.cards + "\n");
    int st = 0;
    // Both readers run in turn, so a card of either group can stop the run.
    const std::string out = capture_stdout(
        [] {
          necard();
          necardev();
        },
        &st);
    EXPECT_EQ(st, c.status) << out.substr(out.size() > 300 ? out.size() - 300 : 0);
    if (c.status == -1) {
      if (!c.line.empty()) {
        // An accepted case can still require a notice somewhere in its output, such as the line
        // for a word skipped in place of a number.
        EXPECT_NE(out.find(c.line + "\n"), std::string::npos) << out;
      }
      continue;
    }
    // A case with status 1 and no line is the 32-bit refusal, whose line names the card before the
    // file.
    const std::string want =
        c.line.empty() ? " FFGO  --- CARD REFUSED (4294967297 DOES NOT FIT IN 32 BITS): "
                         "EVCT-NEVT 4294967297 in card file \"" + d.cards + "\"\n"
                       : "card file \"" + d.cards + "\" " + c.line + "\n";
    ASSERT_GE(out.size(), want.size());
    EXPECT_EQ(out.substr(out.size() - want.size()), want);
  }
}

// The largest momentum the cards accept has its energy inside the tables
// (the coherent rejection bounds print no range line); the next one up is
// refused.
TEST(Cards, AcceptedMomentumIsInsideTheTables) {
  const std::string head = "EVCT-NEVT 1\nEVCT-IDPT 14\nEVCT-MPOS 1\nEVCT-POS 0. 0. 0.\n";
  const struct {
    const char* what;
    std::string cards; // PV follows
    bool range;        // PV is the top of an MPV 2 range
  } setups[] = {
      {"along z", "EVCT-MDIR 1\nEVCT-DIR 0. 0. 1.\nEVCT-MPV 1\n", false},
      {"oblique", "EVCT-MDIR 1\nEVCT-DIR 0.6 0. 0.8\nEVCT-MPV 1\n", false},
      {"range", "EVCT-MDIR 1\nEVCT-DIR 0. 0. 1.\nEVCT-MPV 2\n", true},
      {"isotropic", "EVCT-MDIR 2\nEVCT-MPV 1\n", false},
  };
  // Sets the global mass number to 16 before any of the reads and calls below.
  vesktarget.numatom = 16;
  for (const auto& s : setups) {
    SCOPED_TRACE(s.what);
    // Writes PV with nine significant digits, which reads back as the same float, and reports
    // whether necardev let the card file through.
    const auto accepted = [&](float pv) {
      char v[64];
      std::snprintf(v, sizeof v, "%.9g", static_cast<double>(pv));
      CardDir d("cards-top", head + s.cards + "EVCT-PV " + (s.range ? "0. " : "") + v + "\n");
      int st = 0;
      capture_stdout([] { necardev(); }, &st);
      return st == -1;
    };
    // Largest accepted float between 9e5 and 1.1e6 (bit patterns are
    // ordered like the values).
    uint32_t lo, hi;
    float f = 9.0e5f;
    std::memcpy(&lo, &f, 4);
    f = 1.1e6f;
    std::memcpy(&hi, &f, 4);
    ASSERT_TRUE(accepted(9.0e5f));
    ASSERT_FALSE(accepted(1.1e6f));
    while (hi - lo > 1) {
      const uint32_t mid = lo + (hi - lo) / 2;
      std::memcpy(&f, &mid, 4);
      (accepted(f) ? lo : hi) = mid;
    }
    float top;
    std::memcpy(&top, &lo, 4);
    // The largest accepted momentum must lie above 999000 MeV/c.
    EXPECT_GT(top, 999000.0f);
    ASSERT_TRUE(accepted(top));
    // The energies the event draws at that momentum (the largest draw of a
    // range, many isotropic directions), as the event computes them.
    nevccard.pvevct[0] = s.range ? 0.0f : top;
    nevccard.pvevct[1] = top;
    const float just_below_one = std::nextafter(1.0f, 0.0f);
    // A fixed seed makes the 20000 isotropic draws the same on every run; one draw is enough for a
    // fixed direction or the top of a range.
    rlu_seed(4357);
    const int draws = s.cards.find("MDIR 2") != std::string::npos ? 20000 : 1;
    float emax = 0.0f;
    for (int k = 0; k < draws; ++k) {
      float pneu[3];
      if (s.range) {
        // With the scripted value just below 1 in scope, the range draw gives its largest
        // momentum.
        RluScript one{just_below_one};
        nevecpnu(pneu);
      } else {
        nevecpnu(pneu);
      }
      float pg[3];
      // Converts MeV/c to GeV/c. The length of the momentum is the energy compared with the
      // tables' end at 1000 GeV.
      for (int j = 0; j < 3; ++j) pg[j] = 0.001f * pneu[j];
      emax = std::max(emax, std::sqrt(pg[0] * pg[0] + pg[1] * pg[1] + pg[2] * pg[2]));
    }
    EXPECT_LT(emax, 1000.0f);
    // At that energy the coherent rejection bounds must print nothing, which means no range line.
    EXPECT_EQ(capture_stdout([&] { dcohmxnerein(emax); }), "");
  }
}
