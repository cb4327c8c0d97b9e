/* Dense update kernels for a small factorization L C = U of a square matrix
   C, kept up to date while C gains a row and a column, loses one, or has one
   row or one column replaced.  L is a full square matrix (not triangular in
   general), U is upper triangular.  The Schur-complement layer (blu.h) keeps
   its k x k Schur complement with these kernels.

   Conventions of every kernel here:
   - Every argument is passed by address, scalars included.
   - Indices are 1-based.  maxmod is the declared dimension, n <= maxmod the
     current one.
   - L is double[maxmod * maxmod] stored by rows with row length maxmod:
     L(i, j) is element (i - 1) * maxmod + j (1-based), i.e. L[(i-1)*maxmod +
     j-1] in C.
   - U is double[maxmod * (maxmod + 1) / 2], the upper triangle stored by rows,
     row i holding U(i, i..maxmod): U(i, i) is element
     (i - 1) * maxmod + (3 - i) * i / 2 (1-based) and U(i, j), j > i, follows
     it at distance j - i.
   - y, z, w are double vectors of length maxmod.
   - The caller owns every array; nothing is allocated, nothing is printed,
     and singularity of U is not tested (callers test the diagonal).
   - Dot products, vector updates and copies use the level-1 BLAS. */
#ifndef TOLMIR_FACTOR_LUMOD_H
#define TOLMIR_FACTOR_LUMOD_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* Machine precision constant handed to the sweeps (a decimal constant). */
#define LUMOD_EPS 2.22e-16

/* Modifies the factors for one change of C:
   mode 1  add a row y and a column z: n is the NEW dimension; y holds n
           entries (the last one the new diagonal entry of C), z holds n - 1.
           krow, kcol not used.
   mode 2  replace column kcol of C by z (n entries); y and w are work.
   mode 3  replace row krow of C by y (n entries); z and w are work.
   mode 4  delete row krow and column kcol: n is the CURRENT dimension and
           the caller lowers it by one afterwards; the last row and the last
           column of C take the deleted places.  y, z and w are work.
   Any other mode does nothing.  Cost O(n * maxmod). */
void LUmod(int *mode, int *maxmod, int *n, int *krow, int *kcol, double *L, double *U,
           double *y, double *z, double *w);

/* z = L y (mode 1) or z = L' y (mode 2) with the leading n x n block of L;
   y and z must be different arrays.  n < 1 does nothing. */
void Lprod(int *mode, int *maxmod, int *n, double *L, double *y, double *z);

/* Solves U x = y (mode 1) or U' x = y (mode 2) with the leading n x n block
   of U; x overwrites y.  n < 1 does nothing. */
void Usolve(int *mode, int *maxmod, int *n, double *U, double *y);

/* Forward sweep: eliminates y(first .. last-1) with the diagonals of U
   (rows first .. last-1, columns up to nu), applying the same
   transformations to the rows of L (n entries each), and stores what is
   left, y(last .. nu), as row last of U. */
void LUforw(int *first, int *last, int *n, int *nu, int *maxmod, double *eps, double *L,
            double *U, double *y);

/* Backward sweep: eliminates z(first .. last-1) into z(last), carrying rows
   of U (columns up to nu) into the spike y and transforming the rows of L.
   last is chosen on entry: last <= 0 means |last|; last < first means
   first; otherwise last moves down while |z(last)| <= eps, stopping at
   first.  The chosen value is returned in last. */
void LUback(int *first, int *last, int *n, int *nu, int *maxmod, double *eps, double *L,
            double *U, double *y, double *z);

/* Applies the elementary transformation (cs, sn) to the n-vectors x, y:
   cs >= 0: y = y + sn x (nothing when sn = 0);
   cs < 0:  (x, y) = (y, x + sn y) (a plain interchange when sn = 0). */
void elm(int *n, double *x, double *y, double *cs, double *sn);

/* Chooses (cs, sn) so that elm makes y zero, with x the pivot: x becomes
   the pivot kept, y becomes 0.  Magnitudes up to 1e-4 * eps count as zero
   (then sn = 0 and x = 0). */
void elmgen(double *x, double *y, double *eps, double *cs, double *sn);

TOLMIR_END_C

#endif
