/* The level-1 BLAS routines used by the sparse LU kernels, taken from the
   system's BLAS library (Fortran calling convention: every argument by
   address, 1-based increments). */
#ifndef TOLMIR_FACTOR_LUSOL_BLAS_H
#define TOLMIR_FACTOR_LUSOL_BLAS_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* y := alpha x + y */
void daxpy_(const int *n, const double *alpha, const double *x,
            const int *incx, double *y, const int *incy);
/* y := x */
void dcopy_(const int *n, const double *x, const int *incx, double *y,
            const int *incy);
/* x' y */
double ddot_(const int *n, const double *x, const int *incx, const double *y,
             const int *incy);
/* x := alpha x */
void dscal_(const int *n, const double *alpha, double *x, const int *incx);
/* 1-based position of the first element of largest magnitude (0 if n < 1) */
int idamax_(const int *n, const double *x, const int *incx);

TOLMIR_END_C

#endif
