// K0 step (neutral kaons to K-short or K-long) and omega decay step.
#include "core/driver/event.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/vector.h"
#include "deps/cern/fortran.h"
#include "nucleus/transport.h"

void nek0() {
  const int n0 = vcwork.nvc;
  bool noted = false;
  for (int i = 1; i <= n0; ++i) {
    const int ip = vcwork.ipvc[i - 1];
    if (vcwork.icrnvc[i - 1] == 0 || (ip != 311 && ip != -311)) continue;
    if (vcwork.nvc >= kMaxEntries) {
      // No room for the replacement: the K0 stays as it is.
      if (!noted) fort_line("nek0: event vector full, K0 left unreplaced");
      noted = true;
      continue;
    }
    const int code = rlu() >= 0.5f ? 130 : 310;
    vcclose(i, 4);
    const int k = vcappend(code, vcwork.pvc[i - 1], i);
    for (int c = 0; c < 3; ++c) posinnuc.posnuc[k - 1][c] = posinnuc.posnuc[i - 1][c];
  }
}

void neomega() {
  const int n0 = vcwork.nvc;
  bool noted = false;
  for (int i = 1; i <= n0; ++i) {
    if (vcwork.ipvc[i - 1] != 223 || vcwork.icrnvc[i - 1] != 1) continue;
    int n = 0;
    int ids[3] = {0, 0, 0};
    float pd[3][3] = {};
    efomegadcy(vcwork.pvc[i - 1], n, ids, pd);
    if (vcwork.nvc + n > kMaxEntries) {
      // No room for all products: the omega stays undecayed.
      if (!noted) fort_line("neomega: event vector full, omega left undecayed");
      noted = true;
      continue;
    }
    vcclose(i, 1);
    for (int k = 0; k < n; ++k) {
      const int m = vcappend(ids[k], pd[k], i);
      for (int c = 0; c < 3; ++c) posinnuc.posnuc[m - 1][c] = kPosOutside;
    }
  }
}
