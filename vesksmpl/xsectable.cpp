// xsectable: writes "totpau.tbl", the total cross section per target
// nucleon (1e-38 cm^2) of muon and electron neutrinos and antineutrinos at
// 200 energies from 0.025 to 9.975 GeV, for the target, models and factors
// of the card file.  An existing table is never overwritten; the new one is
// written under a temporary name and appears only when complete.
//
//   xsectable [card file]
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/driver/fntotpau.h"
#include "core/driver/nerun.h"
#include "deps/cern/fortran.h"

namespace {

const char* const kName = "totpau.tbl";
std::FILE* g_out = nullptr;

// Closes the table, naming the reason of a failed write.
bool close_table() {
  const bool ok = std::fclose(g_out) == 0;
  g_out = nullptr;
  if (!ok) fort_line(std::string("Failed to write output file totpau.tbl: ") + std::strerror(errno));
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  const NerunProgram prog = {kName, kOutfileNeverReplace, false, true, false, nullptr};
  const char* tmp = nerun_start(argc, argv, prog);
  g_out = tmp ? std::fopen(tmp, "w") : nullptr;
  if (!g_out) {
    fort_line("Failed to open output file totpau.tbl");
    fort_stop(1);
  }
  std::string text =
      fort_format_str("(A7,A10,A10,A10,A10)", {"Energy", "numu", "numubar", "nue", "nuebar"});
  text += '\n';
  const int codes[4] = {14, -14, 12, -12};
  for (int i = 0; i < 200; ++i) {
    const float e = static_cast<float>(i) * 0.05f + 0.025f;
    float t[4];
    for (int k = 0; k < 4; ++k) t[k] = fntotpau(codes[k], e);
    text += fort_format_str("(F7.3,F10.6,F10.6,F10.6,F10.6)", {e, t[0], t[1], t[2], t[3]});
    text += '\n';
  }
  if (std::fwrite(text.data(), 1, text.size(), g_out) != text.size() || std::fflush(g_out) != 0) {
    const int e = errno;
    std::fclose(g_out);
    fort_line(std::string("Failed to write output file totpau.tbl: ") + std::strerror(e));
    fort_stop(1);
  }
  nerun_finish(200, close_table);
}
