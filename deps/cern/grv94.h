// GRV 1994 parametrisations (LO, NLO MS-bar, NLO DIS scheme): coefficient
// tables and the common single-precision evaluation.
#pragma once

// Parameter p(s) = c0 + ch sqrt(s) + c1 s + c2 s^2 + c3 s^3.
struct Grv94Poly {
  float c0, ch, c1, c2, c3;
};

// One set: input scale mu^2 and Lambda (GeV^2, GeV) of the evolution
// variable, then the parameters of each distribution in the argument
// order of its shape function.
struct Grv94Set {
  float mu2;
  float lam;
  Grv94Poly uv[7];   // gr94fv: N a b A B C D
  Grv94Poly dv[7];   // gr94fv
  Grv94Poly del[7];  // gr94fv, x(dbar - ubar)
  Grv94Poly udb[10]; // gr94fw: alpha beta a b A B C D E E'
  Grv94Poly str[8];  // gr94fws: alpha beta a A B D E E'
  Grv94Poly glu[10]; // gr94fw
};

// Single-precision momentum densities of one evaluation.
struct Grv94Out {
  float uv, dv, del, udb, str, glu;
};

extern const Grv94Set kGrv94Lo;
extern const Grv94Set kGrv94Ho;
extern const Grv94Set kGrv94Di;

// Densities of SET at X and Q2 (frozen below the set's mu^2).
void grv94_eval(const Grv94Set& set, float x, float q2, Grv94Out& out);
