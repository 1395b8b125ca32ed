// Stand-in transport entries until the in-nucleus cascades exist: every
// hadron leaves the nucleus as it came, and no random number is drawn.
#include "nucleus/transport.h"

void eftrace(float /*apn*/, float /*ap*/, int kin, const float /*x*/[3], const float pin[3],
             int& nabs, int& nzig, int& kfi, float pout[3]) {
  nabs = -1;
  nzig = 0;
  kfi = kin;
  for (int i = 0; i < 3; ++i) pout[i] = pin[i];
}
