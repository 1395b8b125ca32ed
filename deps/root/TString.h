// A character string with ROOT's interface (the parts this layer uses).
#pragma once

#include <string>
#include <string_view>

#include "deps/root/Rtypes.h"

class TString {
public:
  TString() = default;
  // A null pointer gives an empty string, so callers may pass C strings that could be null without
  // the std::string constructor seeing null.
  TString(const char* s) : fData(s ? s : "") {}
  TString(std::string s) : fData(std::move(s)) {}
  TString(std::string_view s) : fData(s) {}

  const char* Data() const { return fData.c_str(); }
  Ssiz_t Length() const { return static_cast<Ssiz_t>(fData.size()); }
  Bool_t IsNull() const { return fData.empty(); }
  const std::string& str() const { return fData; }
  std::string& str() { return fData; }
  operator const char*() const { return fData.c_str(); }

  TString& operator=(const char* s) {
    fData = s ? s : "";
    return *this;
  }
  TString& operator+=(const char* s) {
    fData += s;
    return *this;
  }
  TString& operator+=(const TString& s) {
    fData += s.fData;
    return *this;
  }
  // rfind with start position 0 can only match at index 0, so this is a prefix test that never
  // scans the rest of the string.
  Bool_t BeginsWith(const char* s) const { return fData.rfind(s, 0) == 0; }
  Bool_t EndsWith(const char* s) const {
    std::string_view t(s);
    // The size check runs first, so the offset subtraction cannot wrap; for example
    // "ab".EndsWith("abc") returns false at once.
    return fData.size() >= t.size() && fData.compare(fData.size() - t.size(), t.size(), t) == 0;
  }
  // Only ASCII a to z change; every other byte, including non-ASCII ones, is left as it is.
  void ToUpper() {
    for (char& c : fData)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  friend bool operator==(const TString& a, const TString& b) { return a.fData == b.fData; }
  // A null pointer compares equal to an empty string, matching how the constructor and operator=
  // treat null.
  friend bool operator==(const TString& a, const char* b) { return a.fData == (b ? b : ""); }

private:
  std::string fData;
};
