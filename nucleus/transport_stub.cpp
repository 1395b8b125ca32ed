// Stand-in transport entries until the in-nucleus cascades exist: every
// hadron leaves the nucleus as it came, and no random number is drawn.
#include "nucleus/transport.h"

void eftrceta(const float /*x*/[3], const float pin[3], int& nscat, int& ndis, float po1[3],
              float po2[3], int& kin1, int& kin2) {
  nscat = 0;
  ndis = 0;
  kin1 = 221;
  kin2 = 0;
  for (int i = 0; i < 3; ++i) po1[i] = pin[i], po2[i] = 0.0f;
}

void eftrcka(const float pin[3], int kin, float pout[3], int& ko, const float /*x*/[3]) {
  for (int i = 0; i < 3; ++i) pout[i] = pin[i];
  ko = kin;
}

// NFLAG 0: the omega is not marked absorbed, so it stays in the event and
// the omega-decay step decays it.
void eftrcomega(const float /*x*/[3], const float /*pin*/[3], int /*kin*/, int& nflag) {
  nflag = 0;
}

void nrintr() {}
