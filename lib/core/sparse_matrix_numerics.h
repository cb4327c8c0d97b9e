/* Numerical operations on a SparseMatrix: row scaling, diagonal
   perturbation, products, row and column norms and entry statistics.

   Every operation walks the compressed columns once, in column order and
   inside a column in storage order.  Result vectors are sized by the
   operation (their size is set), never grown: the caller provides the
   capacity.  Vectors shorter than the dimension they are indexed by are
   caller errors, not tested.  Nothing allocates.  A is m x n (rows x cols). */
#ifndef TOLMIR_CORE_SPARSE_MATRIX_NUMERICS_H
#define TOLMIR_CORE_SPARSE_MATRIX_NUMERICS_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"

TOLMIR_BEGIN_C

/* Every entry a in row r becomes a * d_r (d has m elements); nothing when
   m <= 0. */
void SparseMatrix_ScaleRows(SparseMatrix *A, const DenseVector *d);
/* For j = 1 .. min(m, n) the first entry of column j with row index j becomes
   a + d_j.  A column without that entry is the internal Error "could not
   perform perturbation" (does not return; earlier columns are already
   changed).  A matrix cloned with the add-diagonal switch always has it. */
void SparseMatrix_PerturbDiagonal(SparseMatrix *A, const DenseVector *d);
/* dst = y0 + A x: dst starts as a copy of y0 (size of y0; y0 may be dst) or,
   with y0 null, as m zeros; each column with x_j not exactly 0.0 (either
   sign; a NaN is not skipped) adds a * x_j to dst_r.  x has n elements and
   must not be dst. */
void SparseMatrix_MultVector(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                             const DenseVector *y0);
/* dst = y0 + A' x: dst starts as a copy of y0 (may be dst) or n zeros; then
   dst_j = (sum over column j of x_r * a) + dst_j.  x has m elements and must
   not be dst. */
void SparseMatrix_TransMultVector(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                                  const DenseVector *y0);
/* dst = y0 + sum over k of c_k * A(:, list_k) (k = 1 .. size of list, list
   1-based column numbers): dst starts as a copy of y0 (may be dst) or m
   zeros; columns with c_k exactly 0.0 are skipped. */
void SparseMatrix_MultColumns(DenseVector *dst, const SparseMatrix *A, const IDenseVector *list,
                              const DenseVector *c, const DenseVector *y0);
/* dst size m: sum of a^2 over each row. */
void SparseMatrix_RowSumSquares(DenseVector *dst, const SparseMatrix *A);
/* dst size n: sum of a^2 over each column. */
void SparseMatrix_ColSumSquares(DenseVector *dst, const SparseMatrix *A);
/* dst size n: sum over column j of (d_r * a)^2, the squared column norms of
   diag(d) A (d has m elements). */
void SparseMatrix_ScaledColSumSquares(DenseVector *dst, const SparseMatrix *A,
                                      const DenseVector *d);
/* dst size m: row 1-norms (sum of abs(a) over each row). */
void SparseMatrix_RowSumAbs(DenseVector *dst, const SparseMatrix *A);
/* dst size n: column 1-norms. */
void SparseMatrix_ColSumAbs(DenseVector *dst, const SparseMatrix *A);
/* dst size m: largest abs(a) in each row, 0.0 for an empty row. */
void SparseMatrix_RowMaxAbs(DenseVector *dst, const SparseMatrix *A);
/* work = the column 1-norms (size n); *max = the largest and *index its
   1-based column, the first of equal values; 0.0 and 0 when n <= 0. */
void SparseMatrix_MaxColSumAbs(double *max, int *index, DenseVector *work, const SparseMatrix *A);
/* The same over the row 1-norms (work size m); 0.0 and 0 when m <= 0. */
void SparseMatrix_MaxRowSumAbs(double *max, int *index, DenseVector *work, const SparseMatrix *A);
/* Statistics of the stored entries with abs(a) not 0.0 (a NaN counts):
   *maxAbs the largest abs(a) (strictly larger replaces, start 0.0) at
   (*row, *col) (start (1, 1)); *mean = sum abs(a) / count (count 0 taken
   as 1); *std = sqrt(sum (abs(a) - mean)^2 / max(count - 1, 1)). */
void SparseMatrix_EntryStatistics(const SparseMatrix *A, double *maxAbs, int *row, int *col,
                                  double *mean, double *std);

TOLMIR_END_C

#endif
