/* The level-1 vector operations of the dense LU kernels (the dense finish of
   the factorization and the dense update of the block method), with the
   argument convention of the Fortran BLAS: every argument by address,
   increments in elements, a negative increment walking the vector from its
   end.  They run on the calling thread and give the results of the
   reference BLAS (element by element, sums from the first element on):
   a threaded system BLAS would wake its threads for long vectors, and they
   spin on other cores after each call while the kernels do sparse work. */
#ifndef TOLMIR_FACTOR_LUSOL_BLAS_H
#define TOLMIR_FACTOR_LUSOL_BLAS_H

#include <math.h>

/* The 0-based start of a vector of n elements with increment inc. */
static inline long LusolBlasStart(int n, int inc) { return inc < 0 ? (long)(1 - n) * inc : 0; }

/* y := alpha x + y */
static inline void LusolDaxpy(const int *n, const double *alpha, const double *x,
                              const int *incx, double *y, const int *incy) {
  if (*n <= 0 || *alpha == 0.0) return;
  long ix = LusolBlasStart(*n, *incx), iy = LusolBlasStart(*n, *incy);
  for (int k = 0; k < *n; k++, ix += *incx, iy += *incy) y[iy] += *alpha * x[ix];
}

/* y := x */
static inline void LusolDcopy(const int *n, const double *x, const int *incx, double *y,
                              const int *incy) {
  long ix = LusolBlasStart(*n, *incx), iy = LusolBlasStart(*n, *incy);
  for (int k = 0; k < *n; k++, ix += *incx, iy += *incy) y[iy] = x[ix];
}

/* x' y */
static inline double LusolDdot(const int *n, const double *x, const int *incx, const double *y,
                               const int *incy) {
  double sum = 0.0;
  long ix = LusolBlasStart(*n, *incx), iy = LusolBlasStart(*n, *incy);
  for (int k = 0; k < *n; k++, ix += *incx, iy += *incy) sum += x[ix] * y[iy];
  return sum;
}

/* x := alpha x (incx > 0) */
static inline void LusolDscal(const int *n, const double *alpha, double *x, const int *incx) {
  if (*incx <= 0) return;
  for (long k = 0, ix = 0; k < *n; k++, ix += *incx) x[ix] *= *alpha;
}

/* 1-based position of the first element of largest magnitude (0 if n < 1
   or incx < 1); NaNs are passed over, a NaN first element is kept. */
static inline int LusolIdamax(const int *n, const double *x, const int *incx) {
  if (*n < 1 || *incx < 1) return 0;
  int best = 1;
  double big = fabs(x[0]);
  for (long k = 1, ix = *incx; k < *n; k++, ix += *incx) {
    if (fabs(x[ix]) > big) {
      best = (int)k + 1;
      big = fabs(x[ix]);
    }
  }
  return best;
}

#endif
