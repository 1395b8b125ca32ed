// Quark-model (Feynman-Kislinger-Ravndal, Rein-Sehgal form) helicity
// amplitudes of the 31 resonance-table entries, charged and neutral current.
// The amplitudes are linear in the form-factor parameters; each one is held
// as a list of at most two terms c1*c2*lambda^p*(X + b*Y).
#include "resonance/resonance.h"
#include "resonance/rsdcrs_common.h"

#include <array>
#include <utility>

namespace {

using rsdetail::AmpArgs;

// Parameter symbols of a term.  kLC stands for lambda*C.
enum Var : unsigned char { kNone, kR, kRp, kRm, kT, kTp, kTm, kS, kB, kC, kLC };

// One term of an amplitude, worth c1*c2*lambda^p*(X + b*Y). A y of kNone drops the bracket to X
// alone. For example, entry 1 NC f(-3) is 2.4494898*1*lambda^0*(R- + 0.44*R).
struct Term {
  float c1, c2;
  int p;    // power of lambda (0, 1, 2)
  Var x, y; // X and the optional Y
  float b;  // coefficient of Y
};

// The sum of the first n terms of t, where n is 0, 1 or 2. With n = 0 the amplitude is exactly
// zero, and the unused terms are zero-initialized and never read.
struct Amp {
  int n;
  Term t[2];
};

// The six helicity amplitudes of one row, in the order the am and retf arrays take them. Indices 0
// to 3 are transverse and 4 and 5 are longitudinal or scalar, a split that split_holds checks.
struct Row {
  Amp f[6]; // f(-3) f(-1) f(+3) f(+1) f(0+) f(0-)
};

// Row 2*(entry-1) is the charged current, 2*(entry-1)+1 the neutral current.
constexpr Row kRows[62] = {
    /*  1 CC */ {{{1, {{2.4494898f, 1.0f, 0, kRm, kNone, 0.0f}}},
                  {1, {{1.4142135f, 1.0f, 0, kRm, kNone, 0.0f}}},
                  {1, {{-2.4494898f, 1.0f, 0, kRp, kNone, 0.0f}}},
                  {1, {{-1.4142135f, 1.0f, 0, kRp, kNone, 0.0f}}},
                  {1, {{-2.828427f, 1.0f, 0, kC, kNone, 0.0f}}},
                  {1, {{-2.828427f, 1.0f, 0, kC, kNone, 0.0f}}}}},
    /*  1 NC */
    {{{1, {{-2.4494898f, 1.0f, 0, kRm, kR, 0.44f}}},
      {1, {{-1.4142135f, 1.0f, 0, kRm, kR, 0.44f}}},
      {1, {{2.4494898f, 1.0f, 0, kRp, kR, 0.44f}}},
      {1, {{1.4142135f, 1.0f, 0, kRp, kR, 0.44f}}},
      {1, {{2.828427f, 1.0f, 0, kC, kNone, 0.0f}}},
      {1, {{2.828427f, 1.0f, 0, kC, kNone, 0.0f}}}}},
    /*  2 CC */ {{{0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}}},
    /*  2 NC */
    {{{1, {{-2.1213202f, 1.0f, 0, kTm, kT, 0.44f}}},
      {2, {{-1.2247449f, 1.0f, 0, kTm, kT, 0.44f}, {1.1547005f, 1.0f, 1, kRm, kR, 0.65999997f}}},
      {1, {{-2.1213202f, 1.0f, 0, kTp, kT, 0.44f}}},
      {2, {{-1.2247449f, 1.0f, 0, kTp, kT, 0.44f}, {1.1547005f, 1.0f, 1, kRp, kR, 0.65999997f}}},
      {2, {{1.7320508f, 0.56f, 1, kS, kNone, 0.0f}, {1.1547005f, 1.0f, 1, kC, kNone, 0.0f}}},
      {2, {{1.7320508f, 0.56f, 1, kS, kNone, 0.0f}, {-1.1547005f, 1.0f, 1, kC, kNone, 0.0f}}}}},
    /*  3 CC */
    {{{1, {{-4.2426405f, 1.0f, 0, kTm, kNone, 0.0f}}},
      {2, {{-2.4494898f, 1.0f, 0, kTm, kNone, 0.0f}, {2.309401f, 1.0f, 1, kRm, kNone, 0.0f}}},
      {1, {{-4.2426405f, 1.0f, 0, kTp, kNone, 0.0f}}},
      {2, {{-2.4494898f, 1.0f, 0, kTp, kNone, 0.0f}, {2.309401f, 1.0f, 1, kRp, kNone, 0.0f}}},
      {2, {{3.4641016f, 1.0f, 1, kS, kNone, 0.0f}, {2.309401f, 1.0f, 1, kC, kNone, 0.0f}}},
      {2, {{3.4641016f, 1.0f, 1, kS, kNone, 0.0f}, {-2.309401f, 1.0f, 1, kC, kNone, 0.0f}}}}},
    /*  3 NC */
    {{{1, {{2.1213202f, 1.0f, 0, kTm, kT, 0.44f}}},
      {2, {{1.2247449f, 1.0f, 0, kTm, kT, 0.44f}, {-1.1547005f, 1.0f, 1, kRm, kR, 0.22f}}},
      {1, {{2.1213202f, 1.0f, 0, kTp, kT, 0.44f}}},
      {2, {{1.2247449f, 1.0f, 0, kTp, kT, 0.44f}, {-1.1547005f, 1.0f, 1, kRp, kR, 0.22f}}},
      {2, {{-1.7320508f, 0.56f, 1, kS, kNone, 0.0f}, {-1.1547005f, 1.0f, 1, kC, kNone, 0.0f}}},
      {2, {{-1.7320508f, 0.56f, 1, kS, kNone, 0.0f}, {1.1547005f, 1.0f, 1, kC, kNone, 0.0f}}}}},
    /*  4 CC */ {{{0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}}},
    /*  4 NC */
    {{{0, {}},
      {2, {{-1.7320508f, 1.0f, 0, kTm, kT, 0.44f}, {-0.8164966f, 1.0f, 1, kRm, kR, 0.65999997f}}},
      {0, {}},
      {2, {{1.7320508f, 1.0f, 0, kTp, kT, 0.44f}, {0.8164966f, 1.0f, 1, kRp, kR, 0.65999997f}}},
      {2, {{-1.2247449f, 0.56f, 1, kS, kNone, 0.0f}, {-0.8164966f, 1.0f, 0, kLC, kB, -3.0f}}},
      {2, {{1.2247449f, 0.56f, 1, kS, kNone, 0.0f}, {-0.8164966f, 1.0f, 0, kLC, kB, -3.0f}}}}},
    /*  5 CC */
    {{{0, {}},
      {2, {{-3.4641016f, 1.0f, 0, kTm, kNone, 0.0f}, {-1.6329932f, 1.0f, 1, kRm, kNone, 0.0f}}},
      {0, {}},
      {2, {{3.4641016f, 1.0f, 0, kTp, kNone, 0.0f}, {1.6329932f, 1.0f, 1, kRp, kNone, 0.0f}}},
      {2, {{-2.4494898f, 1.0f, 1, kS, kNone, 0.0f}, {-1.6329932f, 1.0f, 0, kLC, kB, -3.0f}}},
      {2, {{2.4494898f, 1.0f, 1, kS, kNone, 0.0f}, {-1.6329932f, 1.0f, 0, kLC, kB, -3.0f}}}}},
    /*  5 NC */
    {{{0, {}},
      {2, {{1.7320508f, 1.0f, 0, kTm, kT, 0.44f}, {0.8164966f, 1.0f, 1, kRm, kR, 0.22f}}},
      {0, {}},
      {2, {{-1.7320508f, 1.0f, 0, kTp, kT, 0.44f}, {-0.8164966f, 1.0f, 1, kRp, kR, 0.22f}}},
      {2, {{1.2247449f, 0.56f, 1, kS, kNone, 0.0f}, {0.8164966f, 1.0f, 0, kLC, kB, -3.0f}}},
      {2, {{-1.2247449f, 0.56f, 1, kS, kNone, 0.0f}, {0.8164966f, 1.0f, 0, kLC, kB, -3.0f}}}}},
    /*  6 CC */
    {{{0, {}},
      {2, {{-1.7320508f, 1.0f, 0, kTm, kNone, 0.0f}, {0.4082483f, 1.0f, 1, kRm, kNone, 0.0f}}},
      {0, {}},
      {2, {{1.7320508f, 1.0f, 0, kTp, kNone, 0.0f}, {-0.4082483f, 1.0f, 1, kRp, kNone, 0.0f}}},
      {2, {{-1.2247449f, 1.0f, 1, kS, kNone, 0.0f}, {0.4082483f, 1.0f, 0, kLC, kB, -3.0f}}},
      {2, {{1.2247449f, 1.0f, 1, kS, kNone, 0.0f}, {0.4082483f, 1.0f, 0, kLC, kB, -3.0f}}}}},
    /*  6 NC */
    {{{0, {}},
      {2, {{1.7320508f, 1.0f, 0, kTm, kT, 0.44f}, {-0.4082483f, 1.0f, 1, kRm, kR, 0.44f}}},
      {0, {}},
      {2, {{-1.7320508f, 1.0f, 0, kTp, kT, 0.44f}, {0.4082483f, 1.0f, 1, kRp, kR, 0.44f}}},
      {2, {{1.2247449f, 0.56f, 1, kS, kNone, 0.0f}, {-0.4082483f, 1.0f, 0, kLC, kB, -3.0f}}},
      {2, {{-1.2247449f, 0.56f, 1, kS, kNone, 0.0f}, {-0.4082483f, 1.0f, 0, kLC, kB, -3.0f}}}}},
    /*  7 CC */ {{{0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}}},
    /*  7 NC */
    {{{0, {}},
      {1, {{0.20412415f, 1.0f, 1, kRm, kNone, 0.0f}}},
      {0, {}},
      {1, {{-0.20412415f, 1.0f, 1, kRp, kNone, 0.0f}}},
      {1, {{-0.4082483f, 1.0f, 0, kLC, kB, -3.0f}}},
      {1, {{-0.4082483f, 1.0f, 0, kLC, kB, -3.0f}}}}},
    /*  8 CC */
    {{{0, {}},
      {1, {{0.4082483f, 1.0f, 1, kRm, kNone, 0.0f}}},
      {0, {}},
      {1, {{-0.4082483f, 1.0f, 1, kRp, kNone, 0.0f}}},
      {1, {{-0.8164966f, 1.0f, 0, kLC, kB, -3.0f}}},
      {1, {{-0.8164966f, 1.0f, 0, kLC, kB, -3.0f}}}}},
    /*  8 NC */
    {{{0, {}},
      {1, {{-0.20412415f, 1.0f, 1, kRm, kR, 0.88f}}},
      {0, {}},
      {1, {{0.20412415f, 1.0f, 1, kRp, kR, 0.88f}}},
      {1, {{0.4082483f, 1.0f, 0, kLC, kB, -3.0f}}},
      {1, {{0.4082483f, 1.0f, 0, kLC, kB, -3.0f}}}}},
    /*  9 CC */ {{{0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}}},
    /*  9 NC */
    {{{1, {{-0.47434163f, 1.0f, 1, kRm, kNone, 0.0f}}},
      {1, {{-0.0912871f, 1.0f, 1, kRm, kNone, 0.0f}}},
      {1, {{-0.47434163f, 1.0f, 1, kRp, kNone, 0.0f}}},
      {1, {{-0.0912871f, 1.0f, 1, kRp, kNone, 0.0f}}},
      {1, {{0.1825742f, 1.0f, 1, kC, kNone, 0.0f}}},
      {1, {{-0.1825742f, 1.0f, 1, kC, kNone, 0.0f}}}}},
    /* 10 CC */
    {{{1, {{-0.94868326f, 1.0f, 1, kRm, kNone, 0.0f}}},
      {1, {{-0.1825742f, 1.0f, 1, kRm, kNone, 0.0f}}},
      {1, {{-0.94868326f, 1.0f, 1, kRp, kNone, 0.0f}}},
      {1, {{-0.1825742f, 1.0f, 1, kRp, kNone, 0.0f}}},
      {1, {{0.3651484f, 1.0f, 1, kC, kNone, 0.0f}}},
      {1, {{-0.3651484f, 1.0f, 1, kC, kNone, 0.0f}}}}},
    /* 10 NC */
    {{{1, {{0.47434163f, 1.0f, 1, kRm, kR, 0.88f}}},
      {1, {{0.0912871f, 1.0f, 1, kRm, kR, 0.88f}}},
      {1, {{0.47434163f, 1.0f, 1, kRp, kR, 0.88f}}},
      {1, {{0.0912871f, 1.0f, 1, kRp, kR, 0.88f}}},
      {1, {{-0.1825742f, 1.0f, 1, kC, kNone, 0.0f}}},
      {1, {{0.1825742f, 1.0f, 1, kC, kNone, 0.0f}}}}},
    /* 11 CC */ {{{0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}}},
    /* 11 NC */
    {{{1, {{-0.38729835f, 1.0f, 1, kRm, kNone, 0.0f}}},
      {1, {{-0.2738613f, 1.0f, 1, kRm, kNone, 0.0f}}},
      {1, {{0.38729835f, 1.0f, 1, kRp, kNone, 0.0f}}},
      {1, {{0.2738613f, 1.0f, 1, kRp, kNone, 0.0f}}},
      {1, {{0.5477226f, 1.0f, 1, kC, kNone, 0.0f}}},
      {1, {{0.5477226f, 1.0f, 1, kC, kNone, 0.0f}}}}},
    /* 12 CC */
    {{{1, {{-0.7745967f, 1.0f, 1, kRm, kNone, 0.0f}}},
      {1, {{-0.5477226f, 1.0f, 1, kRm, kNone, 0.0f}}},
      {1, {{0.7745967f, 1.0f, 1, kRp, kNone, 0.0f}}},
      {1, {{0.5477226f, 1.0f, 1, kRp, kNone, 0.0f}}},
      {1, {{1.0954452f, 1.0f, 1, kC, kNone, 0.0f}}},
      {1, {{1.0954452f, 1.0f, 1, kC, kNone, 0.0f}}}}},
    /* 12 NC */
    {{{1, {{0.38729835f, 1.0f, 1, kRm, kR, 0.88f}}},
      {1, {{0.2738613f, 1.0f, 1, kRm, kR, 0.88f}}},
      {1, {{-0.38729835f, 1.0f, 1, kRp, kR, 0.88f}}},
      {1, {{-0.2738613f, 1.0f, 1, kRp, kR, 0.88f}}},
      {1, {{-0.5477226f, 1.0f, 1, kC, kNone, 0.0f}}},
      {1, {{-0.5477226f, 1.0f, 1, kC, kNone, 0.0f}}}}},
    /* 13 CC */
    {{{1, {{-2.1213202f, 1.0f, 0, kTm, kNone, 0.0f}}},
      {2, {{-1.2247449f, 1.0f, 0, kTm, kNone, 0.0f}, {-0.57735026f, 1.0f, 1, kRm, kNone, 0.0f}}},
      {1, {{-2.1213202f, 1.0f, 0, kTp, kNone, 0.0f}}},
      {2, {{-1.2247449f, 1.0f, 0, kTp, kNone, 0.0f}, {-0.57735026f, 1.0f, 1, kRp, kNone, 0.0f}}},
      {2, {{1.7320508f, 1.0f, 1, kS, kNone, 0.0f}, {-0.57735026f, 1.0f, 1, kC, kNone, 0.0f}}},
      {2, {{1.7320508f, 1.0f, 1, kS, kNone, 0.0f}, {0.57735026f, 1.0f, 1, kC, kNone, 0.0f}}}}},
    /* 13 NC */
    {{{1, {{2.1213202f, 1.0f, 0, kTm, kT, 0.44f}}},
      {2, {{1.2247449f, 1.0f, 0, kTm, kT, 0.44f}, {0.57735026f, 1.0f, 1, kRm, kR, 0.44f}}},
      {1, {{2.1213202f, 1.0f, 0, kTp, kT, 0.44f}}},
      {2, {{1.2247449f, 1.0f, 0, kTp, kT, 0.44f}, {0.57735026f, 1.0f, 1, kRp, kR, 0.44f}}},
      {2, {{-1.7320508f, 0.56f, 1, kS, kNone, 0.0f}, {0.57735026f, 1.0f, 1, kC, kNone, 0.0f}}},
      {2, {{-1.7320508f, 0.56f, 1, kS, kNone, 0.0f}, {-0.57735026f, 1.0f, 1, kC, kNone, 0.0f}}}}},
    /* 14 CC */ {{{0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}}},
    /* 14 NC */
    {{{0, {}},
      {1, {{-0.7216878f, 1.0f, 2, kRm, kR, 0.528f}}},
      {0, {}},
      {1, {{-0.7216878f, 1.0f, 2, kRp, kR, 0.528f}}},
      {2,
       {{-0.4330127f, 0.120000005f, 2, kS, kNone, 0.0f}, {-0.7216878f, 1.0f, 1, kLC, kB, -2.0f}}},
      {2,
       {{-0.4330127f, 0.120000005f, 2, kS, kNone, 0.0f}, {0.7216878f, 1.0f, 1, kLC, kB, -2.0f}}}}},
    /* 15 CC */
    {{{0, {}},
      {1, {{-1.4433756f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {0, {}},
      {1, {{-1.4433756f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {2, {{-0.8660254f, 1.0f, 2, kS, kNone, 0.0f}, {-1.4433756f, 1.0f, 1, kLC, kB, -2.0f}}},
      {2, {{-0.8660254f, 1.0f, 2, kS, kNone, 0.0f}, {1.4433756f, 1.0f, 1, kLC, kB, -2.0f}}}}},
    /* 15 NC */
    {{{0, {}},
      {1, {{0.7216878f, 1.0f, 2, kRm, kR, 0.352f}}},
      {0, {}},
      {1, {{0.7216878f, 1.0f, 2, kRp, kR, 0.352f}}},
      {2, {{0.4330127f, 1.0f, 2, kS, kNone, 0.0f}, {0.7216878f, 1.0f, 1, kLC, kB, -2.0f}}},
      {2, {{0.4330127f, 1.0f, 2, kS, kNone, 0.0f}, {-0.7216878f, 1.0f, 1, kLC, kB, -2.0f}}}}},
    /* 16 CC */
    {{{1, {{-0.70710677f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {1, {{-0.4082483f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {1, {{0.70710677f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {1, {{0.4082483f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {1, {{0.8164966f, 1.0f, 1, kLC, kB, -2.0f}}},
      {1, {{0.8164966f, 1.0f, 1, kLC, kB, -2.0f}}}}},
    /* 16 NC */
    {{{1, {{0.70710677f, 1.0f, 2, kRm, kR, 0.44f}}},
      {1, {{0.4082483f, 1.0f, 2, kRm, kR, 0.44f}}},
      {1, {{-0.70710677f, 1.0f, 2, kRp, kR, 0.44f}}},
      {1, {{-0.4082483f, 1.0f, 2, kRp, kR, 0.44f}}},
      {1, {{-0.8164966f, 1.0f, 1, kLC, kB, -2.0f}}},
      {1, {{-0.8164966f, 1.0f, 1, kLC, kB, -2.0f}}}}},
    /* 17 CC */ {{{0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}}},
    /* 17 NC */
    {{{1, {{-0.94868326f, 1.0f, 1, kTm, kT, 0.88f}}},
      {2, {{-0.67082036f, 1.0f, 1, kTm, kT, 0.88f}, {0.7905694f, 1.0f, 2, kRm, kR, 0.528f}}},
      {1, {{-0.94868326f, 1.0f, 1, kTp, kT, 0.88f}}},
      {2, {{-0.67082036f, 1.0f, 1, kTp, kT, 0.88f}, {0.7905694f, 1.0f, 2, kRp, kR, 0.528f}}},
      {2,
       {{0.47434163f, 0.120000005f, 2, kS, kNone, 0.0f}, {0.7905694f, 1.0f, 2, kC, kNone, 0.0f}}},
      {2,
       {{0.47434163f, 0.120000005f, 2, kS, kNone, 0.0f},
        {-0.7905694f, 1.0f, 2, kC, kNone, 0.0f}}}}},
    /* 18 CC */
    {{{1, {{-1.8973665f, 1.0f, 1, kTm, kNone, 0.0f}}},
      {2, {{-1.3416407f, 1.0f, 1, kTm, kNone, 0.0f}, {1.5811388f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {1, {{-1.8973665f, 1.0f, 1, kTp, kNone, 0.0f}}},
      {2, {{-1.3416407f, 1.0f, 1, kTp, kNone, 0.0f}, {1.5811388f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {2, {{0.94868326f, 1.0f, 2, kS, kNone, 0.0f}, {1.5811388f, 1.0f, 2, kC, kNone, 0.0f}}},
      {2, {{0.94868326f, 1.0f, 2, kS, kNone, 0.0f}, {-1.5811388f, 1.0f, 2, kC, kNone, 0.0f}}}}},
    /* 18 NC */
    {{{1, {{0.94868326f, 1.0f, 1, kTm, kNone, 0.0f}}},
      {2, {{0.67082036f, 1.0f, 1, kTm, kNone, 0.0f}, {-0.7905694f, 1.0f, 2, kRm, kR, 0.352f}}},
      {1, {{0.94868326f, 1.0f, 1, kTp, kNone, 0.0f}}},
      {2, {{0.67082036f, 1.0f, 1, kTp, kNone, 0.0f}, {-0.7905694f, 1.0f, 2, kRp, kR, 0.352f}}},
      {2, {{-0.47434163f, 1.0f, 2, kS, kNone, 0.0f}, {-0.7905694f, 1.0f, 2, kC, kNone, 0.0f}}},
      {2, {{-0.47434163f, 1.0f, 2, kS, kNone, 0.0f}, {0.7905694f, 1.0f, 2, kC, kNone, 0.0f}}}}},
    /* 19 CC */ {{{0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}}},
    /* 19 NC */
    {{{0, {}},
      {1, {{-0.4082483f, 1.0f, 2, kRm, kR, 0.65999997f}}},
      {0, {}},
      {1, {{-0.4082483f, 1.0f, 2, kRp, kR, 0.65999997f}}},
      {2, {{-0.61237246f, 0.56f, 2, kS, kNone, 0.0f}, {-0.4082483f, 1.0f, 1, kLC, kB, -2.0f}}},
      {2, {{-0.61237246f, 0.56f, 2, kS, kNone, 0.0f}, {0.4082483f, 1.0f, 1, kLC, kB, -2.0f}}}}},
    /* 20 CC */
    {{{0, {}},
      {1, {{-0.8164966f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {0, {}},
      {1, {{-0.8164966f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {2, {{-1.2247449f, 1.0f, 2, kS, kNone, 0.0f}, {-0.8164966f, 1.0f, 1, kLC, kB, -2.0f}}},
      {2, {{-1.2247449f, 1.0f, 2, kS, kNone, 0.0f}, {0.8164966f, 1.0f, 1, kLC, kB, -2.0f}}}}},
    /* 20 NC */
    {{{0, {}},
      {1, {{0.4082483f, 1.0f, 2, kRm, kR, 0.22f}}},
      {0, {}},
      {1, {{0.4082483f, 1.0f, 2, kRp, kR, 0.22f}}},
      {2, {{0.61237246f, 0.56f, 2, kS, kNone, 0.0f}, {0.4082483f, 1.0f, 1, kLC, kB, -2.0f}}},
      {2, {{0.61237246f, 0.56f, 2, kS, kNone, 0.0f}, {-0.4082483f, 1.0f, 1, kLC, kB, -2.0f}}}}},
    /* 21 CC */ {{{0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}}},
    /* 21 NC */
    {{{1, {{0.47434163f, 1.0f, 1, kTm, kT, 0.88f}}},
      {2, {{-0.82158387f, 1.0f, 1, kTm, kT, 0.88f}, {-0.6454972f, 1.0f, 2, kRm, kR, 0.528f}}},
      {1, {{-0.47434163f, 1.0f, 1, kTp, kT, 0.88f}}},
      {2, {{0.82158387f, 1.0f, 1, kTp, kT, 0.88f}, {0.6454972f, 1.0f, 2, kRp, kR, 0.528f}}},
      {2,
       {{-0.38729835f, 0.120000005f, 2, kS, kNone, 0.0f}, {-0.6454972f, 1.0f, 1, kLC, kB, -5.0f}}},
      {2,
       {{0.38729835f, 0.120000005f, 2, kS, kNone, 0.0f}, {-0.6454972f, 1.0f, 1, kLC, kB, -5.0f}}}}},
    /* 22 CC */
    {{{1, {{0.94868326f, 1.0f, 1, kTm, kNone, 0.0f}}},
      {2, {{-1.6431677f, 1.0f, 1, kTm, kNone, 0.0f}, {-1.2909944f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {1, {{-0.94868326f, 1.0f, 1, kTp, kNone, 0.0f}}},
      {2, {{1.6431677f, 1.0f, 1, kTp, kNone, 0.0f}, {1.2909944f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {2, {{-0.7745967f, 1.0f, 2, kS, kNone, 0.0f}, {-1.2909944f, 1.0f, 1, kLC, kB, -5.0f}}},
      {2, {{0.7745967f, 1.0f, 2, kS, kNone, 0.0f}, {-1.2909944f, 1.0f, 1, kLC, kB, -5.0f}}}}},
    /* 22 NC */
    {{{1, {{-0.47434163f, 1.0f, 1, kTm, kNone, 0.0f}}},
      {2, {{0.82158387f, 1.0f, 1, kTm, kNone, 0.0f}, {0.6454972f, 1.0f, 2, kRm, kR, 0.352f}}},
      {1, {{0.47434163f, 1.0f, 1, kTp, kNone, 0.0f}}},
      {2, {{-0.82158387f, 1.0f, 1, kTp, kNone, 0.0f}, {-0.6454972f, 1.0f, 2, kRp, kR, 0.352f}}},
      {2, {{0.38729835f, 1.0f, 2, kS, kNone, 0.0f}, {0.6454972f, 1.0f, 1, kLC, kB, -5.0f}}},
      {2, {{-0.38729835f, 1.0f, 2, kS, kNone, 0.0f}, {0.6454972f, 1.0f, 1, kLC, kB, -5.0f}}}}},
    /* 23 CC */
    {{{0, {}},
      {1, {{-0.2581989f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {0, {}},
      {1, {{-0.2581989f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {1, {{0.5163978f, 1.0f, 1, kLC, kB, -5.0f}}},
      {1, {{-0.5163978f, 1.0f, 1, kLC, kB, -5.0f}}}}},
    /* 23 NC */
    {{{0, {}},
      {1, {{0.2581989f, 1.0f, 2, kRm, kR, 0.44f}}},
      {0, {}},
      {1, {{0.2581989f, 1.0f, 2, kRp, kR, 0.44f}}},
      {1, {{-0.5163978f, 1.0f, 1, kLC, kB, -5.0f}}},
      {1, {{0.5163978f, 1.0f, 1, kLC, kB, -5.0f}}}}},
    /* 24 CC */
    {{{1, {{0.71713716f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {1, {{0.16903085f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {1, {{0.71713716f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {1, {{0.16903085f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {1, {{-0.3380617f, 1.0f, 2, kC, kNone, 0.0f}}},
      {1, {{0.3380617f, 1.0f, 2, kC, kNone, 0.0f}}}}},
    /* 24 NC */
    {{{1, {{-0.71713716f, 1.0f, 2, kRm, kR, 0.44f}}},
      {1, {{-0.16903085f, 1.0f, 2, kRm, kR, 0.44f}}},
      {1, {{-0.71713716f, 1.0f, 2, kRp, kR, 0.44f}}},
      {1, {{-0.16903085f, 1.0f, 2, kRp, kR, 0.44f}}},
      {1, {{0.3380617f, 1.0f, 2, kC, kNone, 0.0f}}},
      {1, {{-0.3380617f, 1.0f, 2, kC, kNone, 0.0f}}}}},
    /* 25 CC */
    {{{1, {{0.5345225f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {1, {{0.41403934f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {1, {{-0.5345225f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {1, {{-0.41403934f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {1, {{-0.8280787f, 1.0f, 2, kC, kNone, 0.0f}}},
      {1, {{-0.8280787f, 1.0f, 2, kC, kNone, 0.0f}}}}},
    /* 25 NC */
    {{{1, {{-0.5345225f, 1.0f, 2, kRm, kR, 0.44f}}},
      {1, {{-0.41403934f, 1.0f, 2, kRm, kR, 0.44f}}},
      {1, {{0.5345225f, 1.0f, 2, kRp, kR, 0.44f}}},
      {1, {{0.41403934f, 1.0f, 2, kRp, kR, 0.44f}}},
      {1, {{0.8280787f, 1.0f, 2, kC, kNone, 0.0f}}},
      {1, {{0.8280787f, 1.0f, 2, kC, kNone, 0.0f}}}}},
    /* 26 CC */
    {{{1, {{0.4472136f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {1, {{-0.2581989f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {1, {{-0.4472136f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {1, {{0.2581989f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {1, {{0.5163978f, 1.0f, 1, kLC, kB, -5.0f}}},
      {1, {{0.5163978f, 1.0f, 1, kLC, kB, -5.0f}}}}},
    /* 26 NC */
    {{{1, {{-0.4472136f, 1.0f, 2, kRm, kR, 0.44f}}},
      {1, {{0.2581989f, 1.0f, 2, kRm, kR, 0.44f}}},
      {1, {{0.4472136f, 1.0f, 2, kRp, kR, 0.44f}}},
      {1, {{-0.2581989f, 1.0f, 2, kRp, kR, 0.44f}}},
      {1, {{-0.5163978f, 1.0f, 1, kLC, kB, -5.0f}}},
      {1, {{-0.5163978f, 1.0f, 1, kLC, kB, -5.0f}}}}},
    /* 27 CC */ {{{0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}}},
    /* 27 NC */
    {{{1, {{-0.18898223f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {1, {{-0.14638501f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {1, {{0.18898223f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {1, {{0.14638501f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {1, {{0.20701967f, 1.0f, 2, kC, kNone, 0.0f}}},
      {1, {{0.20701967f, 1.0f, 2, kC, kNone, 0.0f}}}}},
    /* 28 CC */
    {{{1, {{-0.37796447f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {1, {{-0.29277003f, 1.0f, 2, kRm, kNone, 0.0f}}},
      {1, {{0.37796447f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {1, {{0.29277003f, 1.0f, 2, kRp, kNone, 0.0f}}},
      {1, {{0.41403934f, 1.0f, 2, kC, kNone, 0.0f}}},
      {1, {{0.41403934f, 1.0f, 2, kC, kNone, 0.0f}}}}},
    /* 28 NC */
    {{{1, {{0.18898223f, 1.0f, 2, kRm, kR, 0.88f}}},
      {1, {{0.14638501f, 1.0f, 2, kRm, kR, 0.88f}}},
      {1, {{-0.18898223f, 1.0f, 2, kRp, kR, 0.88f}}},
      {1, {{-0.14638501f, 1.0f, 2, kRp, kR, 0.88f}}},
      {1, {{-0.20701967f, 1.0f, 2, kC, kNone, 0.0f}}},
      {1, {{-0.20701967f, 1.0f, 2, kC, kNone, 0.0f}}}}},
    /* 29 CC */ {{{0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}}},
    /* 29 NC */
    {{{0, {}},
      {1, {{2.5f, 1.0f, 0, kRm, kR, 0.528f}}},
      {0, {}},
      {1, {{2.5f, 1.0f, 0, kRp, kR, 0.528f}}},
      {2, {{1.5f, 0.120000005f, 0, kS, kNone, 0.0f}, {2.5f, 1.0f, 0, kC, kNone, 0.0f}}},
      {2, {{1.5f, 0.120000005f, 0, kS, kNone, 0.0f}, {-2.5f, 1.0f, 0, kC, kNone, 0.0f}}}}},
    /* 30 CC */
    {{{0, {}},
      {1, {{5.0f, 1.0f, 0, kRm, kNone, 0.0f}}},
      {0, {}},
      {1, {{5.0f, 1.0f, 0, kRp, kNone, 0.0f}}},
      {2, {{3.0f, 1.0f, 0, kS, kNone, 0.0f}, {5.0f, 1.0f, 0, kC, kNone, 0.0f}}},
      {2, {{3.0f, 1.0f, 0, kS, kNone, 0.0f}, {-5.0f, 1.0f, 0, kC, kNone, 0.0f}}}}},
    /* 30 NC */
    {{{0, {}},
      {1, {{-2.5f, 1.0f, 0, kRm, kR, 0.352f}}},
      {0, {}},
      {1, {{-2.5f, 1.0f, 0, kRp, kR, 0.352f}}},
      {2, {{-1.5f, 1.0f, 0, kS, kNone, 0.0f}, {-2.5f, 1.0f, 0, kC, kNone, 0.0f}}},
      {2, {{-1.5f, 1.0f, 0, kS, kNone, 0.0f}, {2.5f, 1.0f, 0, kC, kNone, 0.0f}}}}},
    /* 31 CC */ {{{0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}}},
    /* 31 NC */ {{{0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}}},
};

// Compiled rows: the constant c1*c2 of each term (rounded as at run time)
// and the parameter slot of X and Y in the value list of amplitudes().
struct CTerm {
  // c1*c2 is folded into one float here, so term() does one multiplication less and still gets the
  // same product. For example, 1.7320508f*0.56f is stored as a single value.
  float c;
  // x is always a valid slot (0 to 9), because split_holds rejects any term whose X is kNone. A y
  // of -1 makes term() skip the b*Y addition at compile time.
  int p, x, y; // y < 0: no Y
  float b;
};

// Mirrors Amp with compiled terms. n is copied unchanged, so amp_one adds exactly as many terms as
// the source row lists.
struct CAmp {
  int n;
  CTerm t[2];
};

// Index into AmpArgs::val for each symbol: R, R+, R-, T, T+, T-, S, B, C, lambda*C take 0 to 9,
// and kNone gives -1. term() reads a.val at these indices, so this numbering must agree with the
// order in which rsdetail::amp_args fills val.
constexpr int slot(Var v) {
  return v == kR ? 0 : v == kRp ? 1 : v == kRm ? 2 : v == kT ? 3 : v == kTp ? 4 : v == kTm ? 5
       : v == kS ? 6 : v == kB ? 7 : v == kC ? 8 : v == kLC ? 9 : -1;
}

// kRows converted once at compile time into the form that term() reads. Rows stay indexed as
// 2*(entry-1) plus 1 for the neutral current.
struct Compiled {
  CAmp f[62][6];
  // f{} zeroes every slot first, so the t[1] of one-term amplitudes and all terms of empty ones
  // stay all-zero and are never read.
  constexpr Compiled() : f{} {
    // 62 rows times 6 amplitudes, with up to two terms each. Only the first a.n terms are
    // converted.
    for (int r = 0; r < 62; ++r)
      for (int k = 0; k < 6; ++k) {
        const Amp& a = kRows[r].f[k];
        f[r][k].n = a.n;
        for (int i = 0; i < a.n; ++i) {
          const Term& t = a.t[i];
          // Folding c1*c2 here, in float, yields the same float product as the multiplication
          // would at run time. slot(kNone) turns a missing Y into -1.
          f[r][k].t[i] = {t.c1 * t.c2, t.p, slot(t.x), slot(t.y), t.b};
        }
      }
  }
};
// Being constexpr, its fields can be read in constexpr context inside term() and amp_one(), which
// lets the branches there be decided by if constexpr.
constexpr Compiled kCompiled;

// The transverse amplitudes (k < 4) read only R and T, the longitudinal and
// scalar ones (k = 4, 5) only S, B, C and lambda*C: the lepton current
// enters S, B and C alone.
constexpr bool split_holds() {
  for (int r = 0; r < 62; ++r)
    for (int k = 0; k < 6; ++k)
      for (int i = 0; i < kRows[r].f[k].n; ++i) {
        const Term& t = kRows[r].f[k].t[i];
        for (Var v : {t.x, t.y}) {
          if (v == kNone) continue;
          // rt is true for the R and T families, the only symbols allowed in the transverse
          // amplitudes k = 0 to 3.
          const bool rt = v == kR || v == kRp || v == kRm || v == kT || v == kTp || v == kTm;
          // Fails when a transverse amplitude reads S, B, C or lambda*C, or when f(0+) or f(0-)
          // reads R or T. For example, a kS term placed in k = 1 would trip this.
          if ((k < 4) != rt) return false;
        }
        // A term must have an X. term() reads a.val[t.x] unconditionally, and slot(kNone) = -1
        // would index before the array.
        if (t.x == kNone) return false;
      }
  return true;
}
// Because of this assertion, am[4] and am[5] depend only on S, B, C and lambda*C, and am[0..3]
// only on R and T. That is what lets row_scaled skip the first four when k0 != 0 without leaving
// them inconsistent with unchanged R and T.
static_assert(split_holds(), "amplitude split by helicity group");


// The same sums with the row's terms known at compile time: the identical
// operations in the identical order (f = 0 + c*x + ...), without the
// interpretation of the term list; each value times SX as the callers do.
template <int R, int K, int I>
inline float term(const AmpArgs& a) {
  // The whole term is a compile-time constant, so the branches below vanish from each instance and
  // only the arithmetic remains.
  constexpr CTerm t = kCompiled.f[R][K].t[I];
  float c = t.c;
  // p selects the lambda power: p = 1 multiplies by xlam and p = 2 by xlam2, the precomputed
  // square. With p = 0, c is used as it stands, with no multiplication by 1.
  if constexpr (t.p == 1) c *= a.xlam;
  if constexpr (t.p == 2) c *= a.xlam2;
  // Example: for row 3 (entry 2 NC) at k = 4, term 0 has c = 1.7320508f*0.56f, p = 1 and x = slot
  // 6 (S) with no Y, so it returns (c*xlam)*S.
  float x = a.val[t.x];
  // With a Y, the bracket is formed first. For entry 1 NC f(-3), x = R- + 0.44*R, and only then is
  // it scaled by c.
  if constexpr (t.y >= 0) x += t.b * a.val[t.y];
  // The product is taken as (c*lambda^p)*(X + b*Y), in this grouping. Regrouping the float
  // operations would change low bits of the results.
  return c * x;
}

// One helicity amplitude of row R. It starts from 0.0f and adds the terms in list order, so a lone
// term of -0.0f comes out as +0.0f, and an empty amplitude gives 0.0f.
template <int R, int K>
inline float amp_one(const AmpArgs& a) {
  constexpr int n = kCompiled.f[R][K].n;
  float f = 0.0f;
  if constexpr (n >= 1) f += term<R, K, 0>(a);
  if constexpr (n >= 2) f += term<R, K, 1>(a);
  return f;
}

// Writes the amplitudes of row R, each multiplied by sx after its sum is formed. am must hold at
// least six floats.
template <int R>
void row_scaled(const AmpArgs& a, int k0, float sx, float* am) {
  // Only k0 == 0 recomputes the transverse amplitudes. Any other k0 leaves am[0..3] exactly as the
  // caller left them and refreshes only am[4] and am[5].
  if (k0 == 0) {
    am[0] = amp_one<R, 0>(a) * sx;
    am[1] = amp_one<R, 1>(a) * sx;
    am[2] = amp_one<R, 2>(a) * sx;
    am[3] = amp_one<R, 3>(a) * sx;
  }
  // The scale is applied once to the finished sum, as (t0 + t1)*sx, rather than to each term.
  am[4] = amp_one<R, 4>(a) * sx;
  am[5] = amp_one<R, 5>(a) * sx;
}

using RowFn = void (*)(const AmpArgs&, int, float, float*);

// Pack expansion that instantiates row_scaled once for each row index and collects the function
// pointers in row order.
template <int... R>
constexpr auto row_table(std::integer_sequence<int, R...>) {
  return std::array<RowFn, sizeof...(R)>{row_scaled<R>...};
}
// 62 pointers, one for each kRows row, so that run-time row numbers select compile-time instances.
// Index 2*(entry-1) is the charged current and the next index the neutral current.
constexpr auto kRowFns = row_table(std::make_integer_sequence<int, 62>{});

} // namespace

// Dispatches a row to its compiled instance. iblock counts from 0 here, so iblock 4 with nc
// selects row 9, entry 5 NC.
void rsdetail::amplitudes_scaled(bool nc, int iblock, const AmpArgs& a, int k0, float sx,
                                 float* am) {
  // Any iblock outside 0 to 30 falls back to 0, the rows of entry 1, instead of indexing past the
  // 62-entry table.
  if (iblock < 0 || iblock > 30) iblock = 0;
  kRowFns[2 * iblock + (nc ? 1 : 0)](a, k0, sx, am);
}

namespace {
// RETF = the amplitudes of entry IBLOCK (times 1, which changes no value).
void amplitudes(bool nc, int iblock, const RsPar& par, RsRetf& retf) {
  // a is filled from par by rsdetail::amp_args before any row reads its val, xlam or xlam2.
  AmpArgs a;
  rsdetail::amp_args(par, a);
  // k0 = 0 makes row_scaled write all six amplitudes. Multiplying a float by 1.0f returns it
  // unchanged, so retf holds the bare sums.
  rsdetail::amplitudes_scaled(nc, iblock, a, 0, 1.0f, retf);
}
} // namespace

// Neutral current when iflag is 4 or more, charged current for smaller values. iblock is passed
// through unchanged, out-of-range handling included.
void rsclfm(const int& iflag, const int& iblock, const RsPar& par, RsRetf& retf) {
  amplitudes(iflag >= 4, iblock, par, retf);
}

// Same as rsclfm, except that the neutral current starts at iflag 2, so iflag 2 and 3 give
// neutral-current rows here.
void rsclfme(const int& iflag, const int& iblock, const RsPar& par, RsRetf& retf) {
  amplitudes(iflag >= 2, iblock, par, retf);
}

// Neutral current from iflag 2 up, the same split as rsclfme.
void rsclfmk(const int& iflag, const int& iblock, const RsPar& par, RsRetf& retf) {
  amplitudes(iflag >= 2, iblock, par, retf);
}

// Neutral current from iflag 2 up, the same split as rsclfme and rsclfmk.
void rsclfmg(const int& iflag, const int& iblock, const RsPar& par, RsRetf& retf) {
  amplitudes(iflag >= 2, iblock, par, retf);
}
