// Card parser with the syntax and the semantics of CERNLIB FFREAD.
//
// Keys declared with ffkey are assigned from card images by ffgo: a card
// is a key followed by items of the form [p=][r*]value, a continuation
// (items that go on filling the last key), a comment ("C ..." or "* ..."),
// a blank card or a system key (LIST, NOLIST, END, STOP, HOLL, KEYS).
// Only the first 80 columns of a card are read.  Numbers are converted as
// FFREAD converts them (its single-precision arithmetic, not correctly
// rounded decimal conversion).  The READ and WRITE system keys are not
// provided: the cards come from one in-memory text.
//
// A card that FFREAD rejects without a word (listing off) is still ignored,
// but one line names it; with listing on, FFREAD's own echo and error lines
// are written.  A card longer than the card length gets a line saying what
// was cut off.  Values are read by FFREAD's rules, but one that is read
// otherwise than it looks gets a line naming the card and what it became: a
// key card left with no number (so set to 1), a word C reads as a number
// (inf, nan), a number run into a word or another number ("1d3" is 1,
// "0x1p3" 0, "1-2" the two numbers 1 and -2), a number without digits ("-"
// is 0, so "-inf" is 0 too), text in an integer or real key (its character
// codes), a real an integer key cuts ("12.7" is 12, and "0.99999999",
// which is 1 in single precision, 1), a real beyond single precision
// ("1e39" is inf, "1e-40" 0) and fraction digits past the ninth, which are
// dropped ("0.00000000123" is 1e-09).  Bytes of a card that do
// not print are shown as \xHH in these lines and in the listing.
#pragma once

#include <string>
#include <string_view>

// Erases every key and restores the defaults: card length 80, key size 4,
// input unit 5, output unit 6, listing off, text delimiter "'".  NW 0 gives
// the standard key storage of 500 words; NW > 0 a storage of NW words.
void ffinit(int nw);

// Sets option CHOPT (first four characters, upper case): "SIZE" the
// significant key length 4..32 (only before any key is defined), "LENG" the
// card length 72..132, "LINP" the input unit -99..99, "LOUT" the output
// unit 0..99.  Units are recorded only: input is the text handed to ffgo and
// output is standard output.
void ffset(const char* chopt, int ivalue);

// Declares key KEY with LENGTH 32-bit words at VARIABLE.  The first four
// characters of CHTYPE give the type: "INTE" integer, "REAL" real, "LOGI"
// logical (stored 1 true, 0 false); anything else (e.g. "MIXED") is untyped
// and takes each value in its own type.
void ffkey(const char* key, void* variable, int length, const char* chtype);

// Reads the cards of TEXT (one per line) up to END, STOP or the end of the
// text and assigns the values of the keys present.  ORIGIN (e.g. "VESK")
// prefixes the card in the lines about ignored cards.  A number that does
// not fit in 32 bits (an integer, the integer part or exponent of a real,
// or a real given to an integer key) is not wrapped: the run stops with
// one line naming the card and FILE (when given), status 1.
void ffgo(std::string_view text, std::string_view origin = {}, std::string_view file = {});

// The word skipped on the card that gave KEY the value 1 by the rule for a
// key card with no storable item (e.g. "inf" of "PV inf"); empty when the
// key's first value came from a number or from no card.  Valid until the
// next ffinit.
std::string ffword(std::string_view key);

// Turns COUNT characters of TEXT from position FIRST (1-based) into upper
// case; positions outside TEXT are left alone.
void ffupca(std::string& text, int first, int count);
