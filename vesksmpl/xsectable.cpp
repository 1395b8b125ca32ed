// xsectable: writes "totpau.tbl", the total cross section per target
// nucleon (1e-38 cm^2) of muon and electron neutrinos and antineutrinos at
// 200 energies from 0.025 to 9.975 GeV, for the target, models and factors
// of the card file.  An existing table is never overwritten; the new one is
// written under a temporary name and appears only when complete.
//
//   xsectable [card file]
#include <cstdio>
#include <string>

#include "core/base/outfile.h"
#include "core/driver/cards.h"
#include "core/driver/fntotpau.h"
#include "core/driver/modsel.h"
#include "deps/cern/fortran.h"

int main(int argc, char** argv) {
  outfile_start();
  necard_set_args(argc, argv);
  necard();
  necardev();
  nemodsel_load_tables();

  const char* name = "totpau.tbl";
  outfile_catch_signals(false);
  const char* tmp = outfile_claim(name, kOutfileNew);
  std::FILE* out = tmp ? std::fopen(tmp, "w") : nullptr;
  if (!out) {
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
  bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  ok = (std::fclose(out) == 0) && ok;
  if (!ok) {
    fort_line("Failed to write output file totpau.tbl");
    fort_stop(1);
  }
  fort_check_stdout(true);
  if (!outfile_commit(name)) fort_stop(1);
  fort_stop(0);
}
