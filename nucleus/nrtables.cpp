// Nucleon-nucleon cross-section and resonance tables (placeholder until
// the generated tables land).
#include "nucleus/nncoll.h"

const float xepp[kNnElastic] = {};
const float xepn[kNnElastic] = {};
const float xspp[kNnOnePion] = {};
const float xspn[kNnOnePion] = {};
const float xdpp[kNnTwoPion] = {};
const float xdpn[kNnTwoPion] = {};
const float dmin[101] = {};
const float frinn[161] = {};
const float fmxsm[161] = {};
const float fmxdn[130] = {};
const float fsln[176] = {};
const float dchn[143] = {};
