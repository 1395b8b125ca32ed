// The generator's parton densities with PDFLIB's names and calling
// convention: GRV94 DIS scheme (set 7) and GRV98 LO (set 12), plain or
// Bodek-Yang corrected.  STRUCTM reaches them through pdfsethook.
#pragma once

// GRV94 DIS-scheme densities, plain (nebodek 0) or Bodek-Yang corrected
// (nebodek 1), single-precision evaluation.
void grv94di(double x, double scale, double& upv, double& dnv, double& usea, double& dsea,
             double& str, double& chm, double& bot, double& top, double& gl);

// GRV98 LO densities from the compiled grid, plain (nebodek 0) or
// Bodek-Yang corrected (nebodek 1); other nebodek values write nothing.
void grv98_lo(double x, double scale, double& upv, double& dnv, double& usea, double& dsea,
              double& str, double& chm, double& bot, double& top, double& gl);
