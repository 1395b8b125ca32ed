// Sampling of tabulated distributions.
#pragma once

// CDF[0..N]: normalised cumulative distribution of the N bins of HIST.
void cfd(float* cdf, int n, const float* hist);

// Value x at which the histogram of CDF (bins of width STEP from XMIN,
// flat inside a bin) reaches the cumulative probability R.
float prbin(const float* cdf, int n, float xmin, float step, float r);
