// Injection of one hadron into the nucleus for hadtrack.
#include "core/driver/hadinject.h"

#include <cmath>

#include "core/base/mass.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/vector.h"
#include "deps/cern/fortran.h"

float hadinject_radius() { return 2.5f * eftarget.crad - 0.01f; }

void hadinject(int ipart, float r) {
  float y, z, b;
  // Rejection sampling gives an impact point (y, z) uniform in the disc of radius r.
  do {
    y = r * (2.0f * rlu() - 1.0f);
    z = r * (2.0f * rlu() - 1.0f);
    b = std::sqrt(y * y + z * z);
  } while (b >= r);
  // x lies on the upstream surface of the sphere of radius r at that impact point, moved 0.0001
  // inward; the momentum points along +x.
  const float x = 0.0001f - std::sqrt(r * r - b * b);

  float p = 0.0f;
  if (nevccard.mpvevct == 1) {
    p = nevccard.pvevct[0];
  } else if (nevccard.mpvevct == 2) {
    p = nevccard.pvevct[0] + rlu() * (nevccard.pvevct[1] - nevccard.pvevct[0]);
  } else {
    fort_print({"VESK : MPV is not set to 1 or 2."});
    fort_stop(1);
  }

  vcclcm();
  // The hadron is entry 5 with nvc 5, and iorgvc names entry 5 itself.
  vcwork.nvc = 5;
  const int k = 4; // entry 5
  vcwork.ipvc[k] = ipart;
  mcmass(ipart, vcwork.amasvc[k]);
  vcwork.pvc[k][0] = p;
  vcwork.pvc[k][1] = 0.0f;
  vcwork.pvc[k][2] = 0.0f;
  vcwork.iorgvc[k] = 5;
  vcwork.iflgvc[k] = 0;
  vcwork.icrnvc[k] = 1;
  vcwork.timvc[k] = 0.0f;
  posinnuc.ibound = 1;
  posinnuc.posnuc[k][0] = x;
  posinnuc.posnuc[k][1] = y;
  posinnuc.posnuc[k][2] = z;
}
