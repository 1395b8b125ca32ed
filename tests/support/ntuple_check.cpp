/*
 * Serializes an NtupleExpect into JSON, writes it into a scratch folder and runs the node script
 * tests/js/check_ntuple.mjs on the ntuple file and that JSON, returning the script's exit status
 * and its combined stdout and stderr. jsroot_missing reports whether node and the jsroot package
 * are there, so a test can skip before calling check_ntuple.
 */
#include "tests/support/ntuple_check.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/support.h"

namespace {

// Escapes only double quotes and backslashes, so a"b becomes "a\"b"; other characters, control
// characters included, pass through unchanged.
std::string quoted(const std::string& s) {
  std::string o = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') o += '\\';
    o += c;
  }
  return o + "\"";
}

std::string number(double v, bool isFloat) {
  char buf[40];
  // Nine significant digits are enough to read a float back exactly, and seventeen are enough for
  // a double.
  std::snprintf(buf, sizeof buf, isFloat ? "%.9g" : "%.17g", v);
  return buf;
}

} // namespace

std::string NtupleExpect::Json() const {
  std::string j = "{\"tree\":" + quoted(tree) + ",\"title\":" + quoted(title) +
                  ",\"entries\":" + std::to_string(entries);
  if (!order.empty()) {
    j += ",\"order\":[";
    for (size_t i = 0; i < order.size(); ++i) j += (i ? "," : "") + quoted(order[i]);
    j += "]";
  }
  j += ",\"branches\":{";
  for (size_t b = 0; b < branches.size(); ++b) {
    const NtupleBranchExpect& x = branches[b];
    j += (b ? "," : "") + quoted(x.name) + ":{\"title\":" + quoted(x.title) +
         ",\"leaf\":" + quoted(x.leaf) +
         ",\"count\":" + (x.count.empty() ? "null" : quoted(x.count)) +
         ",\"float\":" + (x.isFloat ? "true" : "false") + ",\"rows\":[";
    for (size_t r = 0; r < x.rows.size(); ++r) {
      j += r ? "," : "";
      // A scalar branch writes each row as a bare number, its first value, or 0 for an empty row;
      // other branches write each row as a JSON array.
      if (x.scalar) {
        j += number(x.rows[r].empty() ? 0.0 : x.rows[r][0], x.isFloat);
        continue;
      }
      j += "[";
      for (size_t k = 0; k < x.rows[r].size(); ++k)
        j += (k ? "," : "") + number(x.rows[r][k], x.isFloat);
      j += "]";
    }
    j += "]}";
  }
  return j + "}}";
}

std::string jsroot_missing() {
  if (std::system("command -v node > /dev/null 2>&1") != 0) return "node is not installed";
  std::error_code ec; // a broken or looping link counts as absent
  if (!std::filesystem::exists(source_path("tests/js/node_modules/jsroot/package.json"), ec))
    return "jsroot is not installed in tests/js (run: cd tests/js && npm install --ignore-scripts "
           "--no-audit --no-fund jsroot@7.11.2)";
  return "";
}

int run_command(const std::string& cmd, std::string& out) {
  out.clear();
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  // A command ended by a signal gives -1, the same as a failed popen.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

int check_ntuple(const std::string& file, const NtupleExpect& e, const std::string& scratch,
                 std::string& out) {
  std::string json = scratch + "/expected-ntuple.json";
  {
    std::ofstream o(json);
    o << e.Json();
  }
  return run_command("node " + source_path("tests/js/check_ntuple.mjs") + " " + file + " " + json,
                     out);
}
