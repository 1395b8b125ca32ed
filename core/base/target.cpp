// Target geometry of the meson and nucleon transport, from the proton number.
#include "core/base/target.h"

#include "core/base/records.h"
#include "deps/cern/fortran.h"

namespace {

// Three-parameter Fermi densities (fm) of the supported nuclei.
struct NucleusShape {
  int z;
  float c, a, w, norm, r; // meson transport: radius, diffuseness, shape, norm, scale radius
  float cn, an, wn;       // nucleon transport: radius, diffuseness, shape
};

constexpr NucleusShape kShapes[] = {
    {6, 2.355f, 0.5224f, -0.149f, 1.0f, 2.455f, 2.355f, 0.5224f, -0.149f},  // carbon
    {8, 2.69f, 0.40961f, 0.0f, 0.9985962f, 2.73f, 2.608f, 0.513f, -0.051f}, // oxygen
    {18, 3.73f, 0.62f, -0.19f, 1.0f, 3.48f, 3.73f, 0.62f, -0.19f},          // argon
    {26, 3.971f, 0.5935f, 0.0f, 1.0f, 3.787f, 3.971f, 0.5935f, 0.0f},       // iron
};

// Shape of proton number Z; an unknown nucleus stops the run with a line
// naming ROUTINE.
const NucleusShape& shape_of(int z, const char* routine) {
  for (const NucleusShape& s : kShapes)
    if (s.z == z) return s;
  fort_print({std::string("This target is not supported yet, see ") + routine});
  fort_stop(1);
}

} // namespace

void nesettarg() {
  const NucleusShape& s = shape_of(vesktarget.numbndp, "nesettarg");
  eftarget.rscale = s.r;
  eftarget.crad = s.c;
  eftarget.crad2 = s.c;
  eftarget.adiff = s.a;
  eftarget.wshape = s.w;
  eftarget.dnorm = s.norm;
  eftarget.atarg = static_cast<float>(vesktarget.numatom);
  eftarget.ztarg = static_cast<float>(vesktarget.numbndp);
  eftarget.rmax = 2.5f * eftarget.crad;
}

void nrsettarg() {
  nrtaerget.atarg = static_cast<float>(vesktarget.numatom);
  nrtaerget.ztarg = static_cast<float>(vesktarget.numbndp);
  const NucleusShape& s = shape_of(vesktarget.numbndp, "nrsettarg");
  nrtaerget.rscale = s.r;
  nrtaerget.crad = s.cn;
  nrtaerget.crad2 = s.cn;
  nrtaerget.adiff = s.an;
  nrtaerget.wshape = s.wn;
  nrtaerget.one = 1.0f;
  nrtaerget.pfermi = nenupr.pfsurf;
}
