// Placeholder entries of the nucleon cascade until they land.
#include "core/records.h"
#include "nucleus/nncoll.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"

// Sets ides to 1 and does nothing else.
void nrnuc(int& ides) { ides = 1; }
void nrprd(int, float, int, float[4][4], float[4]) {}
// Hands the incoming particle back as the only product: pin, posin and id go to slot 0 and nout
// becomes 1, so a caller sees it pass through unchanged.
void nrprton(const NrtaergetRecord&, const float posin[3], const float pin[4], int id,
             float pout[][4], int idout[], float posout[][3], int& nout, int, int) {
  for (int k = 0; k < 4; ++k) pout[0][k] = pin[k];
  for (int k = 0; k < 3; ++k) posout[0][k] = posin[k];
  idout[0] = id;
  nout = 1;
}
void nrinit(const NrtaergetRecord&, int) {}
// Clears all three offset components; the two integer arguments are not read.
void nrstp(float offset[3], int, int) { offset[0] = offset[1] = offset[2] = 0.0f; }
void nrfermi(float) {}
void nrrodis(float, float, int, float[], float[]) {}
// Returns 0 for every argument.
float nrroxy(float) { return 0.0f; }
void wgproton(int, const float[3], const NrtaergetRecord&, int&) {}
void nrintr_set_pion_tracker(NrPionTracker) {}
void nrprton_reset() {}
void nrintr() {}
