// Nucleon-rescattering cards (group "NUCRES").
#include "core/base/cardextract.h"
#include "deps/cern/ffread.h"
#include "deps/cern/fortran.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"

// The defaults are set before the cards are read, so a key missing from the card file leaves
// rescattering at 1 and the factor at 1.0.
void nrcard() {
  nucres.nucrescat = 1;
  nucres.xnucfact = 1.0f;

  const std::string extract = card_group_extract(
      "NUCRES", "NRCARD", nullptr, "NUCLEON RESCATTERING card file you read is ", 256);

  ffinit(0);
  ffset("LINP", 91);
  ffset("SIZE", 9);
  // ffkey binds each key to the nucres field itself, so ffgo writes any value read from the card
  // straight into the record.
  ffkey("RESCAT", &nucres.nucrescat, 1, "INTEGER");
  ffkey("FACT", &nucres.xnucfact, 1, "REAL");
  ffgo(extract, "NUCRES", card_file_name());

  fort_print({"NUCRES : INPUTTED PARAMETER "});
  fort_print({"NUCRES : RESCAT   = ", nucres.nucrescat, " 0: off, 1: on"});
  fort_print({"NUCRES : XNUCFACT = ", nucres.xnucfact});
  // The factor scales every nucleon-nucleon cross section of the cascade.
  if (!(nucres.xnucfact >= 0.0f && nucres.xnucfact <= 1000.0f))
    card_value_error("NRCARD", "FACT", nucres.xnucfact, "a factor >= 0 and <= 1000");
}
