// Random azimuths and random rotations about a reference direction.
#include "core/base/rnrot.h"

#include <cmath>

#include "core/base/random.h"
#include "deps/cern/fortran.h"

namespace {
// Tries of rnazi; each try fails with probability 1 - pi/4, so only a
// broken generator reaches it.
constexpr int kMaxAziTries = 10000;

float fsqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
} // namespace

// Each try picks (x, u2) uniformly in the upper unit half disc; c and s are the cosine and sine of
// twice its angle, which covers the full circle. Example: x = 0.6, u2 = 0.8 give r2 = 1, c =
// -0.28, s = 0.96.
void rnazi(float& c, float& s) {
  for (int itry = 0; itry < kMaxAziTries; ++itry) {
    const float u1 = rlu();
    const float u2 = rlu();
    if (u1 == 0.0f && u2 == 0.0f) {
      fort_line("0**** 2 SUCCESSIVE RANDOM NUMBERS ARE 0.IN NEWDR1.***");
      fort_line("  EMERGENCY STOP");
      fort_stop(1);
    }
    const float x = 2.0f * (u1 - 0.5f);
    const float r2 = x * x + u2 * u2;
    // r2 > 0 keeps the origin, where the division would fail, out.
    if (r2 > 0.0f && r2 <= 1.0f) {
      c = (x * x - u2 * u2) / r2;
      s = 2.0f * x * u2 / r2;
      return;
    }
  }
  fort_line("rnazi: no random point in the unit half disc after 10000 tries");
  fort_stop(1);
}

void rnrot(float cost, const float dir[3], float dout[3]) {
  const float sint = std::fabs(cost) == 1.0f ? 0.0f : fsqrt(1.0f - cost * cost);
  float c, s;
  rnazi(c, s);
  const float x1 = sint * c, y1 = sint * s, z1 = cost;

  const auto along_axis = [&] {
    const float sg = dir[2] < 0.0f ? -1.0f : 1.0f;
    dout[0] = sg * x1;
    dout[1] = sg * y1;
    dout[2] = sg * z1;
  };
  // Near the z axis the frame is taken as +z or -z, by the sign of dir[2], with no rotation.
  if (std::fabs(dir[0]) < 0.01f && std::fabs(dir[1]) < 0.01f) {
    along_axis();
    return;
  }
  const float r = fsqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  const float cosa = dir[2] / r;
  const float sina = std::fabs(cosa) == 1.0f ? 0.0f : fsqrt(1.0f - cosa * cosa);
  // cosb and sinb below divide by sina, so a vanishing sina is treated as on the axis.
  if (sina < 1e-7f) {
    along_axis();
    return;
  }
  const float cosb = dir[0] / r / sina;
  const float sinb = dir[1] / r / sina;
  // Tilts by the polar angle of DIR about y, then turns by its azimuth about z.
  const float x2 = x1 * cosa + z1 * sina;
  const float y2 = y1;
  const float z2 = z1 * cosa - x1 * sina;
  dout[0] = x2 * cosb - y2 * sinb;
  dout[1] = x2 * sinb + y2 * cosb;
  dout[2] = z2;
}
