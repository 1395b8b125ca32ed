// Model codes and library versions carried by every event.
#include "core/driver/model.h"

#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "nucleus/transport.h"

void nelibver(int& iver) { iver = 501; }

void nefillmodel() {
  // Deep-inelastic model: parton set times 10 plus the Bodek-Yang flag; an
  // unknown combination leaves the code as it was.
  const int pdf = veskdis.nepdf;
  const int bodek = veskdis.nebodek;
  if ((pdf == 7 || pdf == 12) && (bodek == 0 || bodek == 1)) nemdls.mdldis = pdf * 10 + bodek;
  veskmodel.modeldis = nemdls.mdldis;
  nemdls.mdlcoh = veskcoh.necohepi;
  veskmodel.modelcoh = veskcoh.necohepi;
  nemdls.mdlqe = 1;
  nemdls.mdlqevf = 1;
  nemdls.xmaqe = 1.21f;
  nemdls.mdlspi = 1;
  nemdls.xmaspi = 1.21f;
}

void nefillver() {
  int iver;
  nelibver(iver);
  veskversion.corev = iver;
  eflibver(iver);
  veskversion.nucev = iver;
  nrlibver(iver);
  veskversion.nuccv = iver;
  fort_print();
  fort_print({"======= Library version ======="});
  fort_print({"VESKCORE  :", veskversion.corev});
  fort_print({"DEREZO    :", veskversion.nucev});
  fort_print({"ZURURODAZ :", veskversion.nuccv});
}
