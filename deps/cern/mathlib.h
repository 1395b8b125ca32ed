// MATHLIB and KERNLIB routines the generator uses: adaptive Gaussian
// integration, the gamma function, sorting of a real table, and RANLUX and
// RM48 (see ranlux.h).
#pragma once

#include <type_traits>

// Integrand of dgauss: value at X; CTX is the caller's context.
using DgaussFn = double (*)(double x, void* ctx);

// Integral of F over [A, B] by adaptive 8/16-point Gauss-Legendre
// quadrature with DGAUSS's acceptance rule |G16 - G8| <= EPS (1 + |G16|)
// on every subinterval.
double dgauss(DgaussFn f, void* ctx, double a, double b, double eps);

// dgauss for any callable double(double).
template <class F>
double dgauss(F&& f, double a, double b, double eps) {
  using Fn = std::remove_reference_t<F>;
  return dgauss([](double x, void* c) { return (*static_cast<Fn*>(c))(x); },
                const_cast<void*>(static_cast<const void*>(&f)), a, b, eps);
}

// Gamma function of X, single precision.
float cern_gamma(float x);

// Sorts the NR rows of NC reals each, stored row after row in A, by column
// |NS| (1-based): ascending for NS > 0, descending for NS < 0.
void sortrq(float* a, int nc, int nr, int ns);
