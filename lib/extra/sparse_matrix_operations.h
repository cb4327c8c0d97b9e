/* Further operations on the compressed-column SparseMatrix
   (core/sparse_matrix.h, core/sparse_matrix_numerics.h) for the plug-ins'
   numerical modules: element access by (row, column), structural builders,
   scaling and diagonal perturbation, scaled products with and without
   transposition, transposition, row and column reductions, extreme nonzero
   values and formatted display.

   - (i, j) are 1-based; an entry is found by scanning column j for row
     index i, the first match in storage order.
   - No operation grows a capacity except SparseMatrix_Transpose, which
     first grows its destination to the result.  Builders write new entries
     at positions nonzeros + 1 onward and then set the sizes of the member
     vectors to the new cols and nonzeros.
   - Flags: the builders keep the compact bit; SparseMatrix_ScaledIdentity
     and SparseMatrix_DiagonalPattern set flags 5 (diagonal and compact);
     SparseMatrix_AppendColumns, SparseMatrix_Extend and
     SparseMatrix_AppendDiagonalPattern clear the diagonal bit (they can
     leave a column j <= min(rows, cols) without its entry j);
     SparseMatrix_AugmentIdentity, SparseMatrix_AugmentNegIdentity and
     SparseMatrix_AppendBlockDiagonal keep it only when every such column
     still holds its entry j.  Every other operation leaves the flags alone.
   - Failures are internal Errors "SparseMatrix(<line>): <operation>: <text>\n"
     (Error does not return). */
#ifndef TOLMIR_EXTRA_SPARSE_MATRIX_OPERATIONS_H
#define TOLMIR_EXTRA_SPARSE_MATRIX_OPERATIONS_H

#include "tolmir_config.h"
#include "tolmir_output.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"

TOLMIR_BEGIN_C

/* ---- Access and structure ------------------------------------------- */

/* Reference count + 1; returns the new count. */
int SparseMatrix_Reference(SparseMatrix *m);
int SparseMatrix_GetMaxRows(const SparseMatrix *m);
int SparseMatrix_GetMaxCols(const SparseMatrix *m);
/* Sets rows, cols and nonzeros with the member vector sizes. */
void SparseMatrix_SetDimensions(SparseMatrix *m, int rows, int cols, int nonzeros);
/* rows += k; returns the new rows. */
int SparseMatrix_AddRows(SparseMatrix *m, int k);
/* a_ij, 0.0 when column j holds no row i. */
double SparseMatrix_Value(const SparseMatrix *m, int i, int j);
/* a_ij = x / += x / -= x / *= x.  No entry (i, j): the Error "element not
   found" (ReplaceElement line 1690, AddElement line 2320 also for
   SubElement, SMulElement line 2358). */
void SparseMatrix_ReplaceElement(SparseMatrix *m, int i, int j, double x);
void SparseMatrix_AddElement(SparseMatrix *m, int i, int j, double x);
void SparseMatrix_SubElement(SparseMatrix *m, int i, int j, double x);
void SparseMatrix_SMulElement(SparseMatrix *m, int i, int j, double x);
/* Without a map RowFull, with one RowPartial. */
void SparseMatrix_Row(DenseVector *dst, const SparseMatrix *m, int i, const IDenseVector *colMap);
/* dst size cols, dst_j = a_ij (0.0 where absent; the first entry (i, j)
   when a column holds two). */
void SparseMatrix_RowFull(DenseVector *dst, const SparseMatrix *m, int i);
/* dst = zeros of size (positive map entries); dst(map_j) = a_ij for every
   column j with map_j > 0. */
void SparseMatrix_RowPartial(DenseVector *dst, const SparseMatrix *m, int i,
                             const IDenseVector *colMap);
/* Every stored value / those of column j change sign (sign bit). */
void SparseMatrix_Negate(SparseMatrix *m);
void SparseMatrix_NegateCol(SparseMatrix *m, int j);
/* dst = src': dst rows = src cols, dst cols = src rows, the same entries;
   each dst column lists its rows in increasing order.  dst is grown to
   (src cols, src rows, src nonzeros) first; its flags become 4 (compact)
   plus the diagonal bit of src.  dst equal to src: the Error
   "SparseMatrix(<line>): Transpose: cannot transpose in place". */
void SparseMatrix_Transpose(SparseMatrix *dst, const SparseMatrix *src);

/* ---- Builders ----------------------------------------------------------- */

/* n x n, one entry x per column on the diagonal; flags 5. */
void SparseMatrix_ScaledIdentity(SparseMatrix *m, int n, double x);
void SparseMatrix_Identity(SparseMatrix *m, int n);
void SparseMatrix_NegIdentity(SparseMatrix *m, int n);
/* rows x cols; columns 1 .. k = min(rows, cols) hold (row j, 0.0), the rest
   are empty; nonzeros k; flags 5. */
void SparseMatrix_DiagonalPattern(SparseMatrix *m, int rows, int cols);
/* k new columns; new column c holds (row c, 0.0) when c <= rows, else
   nothing; rows unchanged. */
void SparseMatrix_AppendDiagonalPattern(SparseMatrix *m, int k);
/* b new columns and a new rows; the first min(a, b) new columns c hold
   (row c, 0.0) when row c exists in the grown matrix (c <= rows + a), the
   others are empty; cols += b, rows += a. */
void SparseMatrix_Extend(SparseMatrix *m, int a, int b);
/* The block diag(A, I) / diag(A, -I): k new rows and k new columns, new
   column cols + t holding (rows + t, 1.0) / -1.0 (for a square matrix the
   entry (c, c) of the new column c). */
void SparseMatrix_AugmentIdentity(SparseMatrix *m, int k);
void SparseMatrix_AugmentNegIdentity(SparseMatrix *m, int k);
/* The columns of src appended after dst's, src's zero values left out;
   rows unchanged. */
void SparseMatrix_AppendColumns(SparseMatrix *dst, const SparseMatrix *src);
/* diag(dst, src): src's entries shifted by dst's rows and columns, its zero
   values dropped except its diagonal entries (row t of its column t), which
   are always stored; a column t <= src rows without one gets an explicit 0.0
   there, after its other entries.  rows and cols grow by src's. */
void SparseMatrix_AppendBlockDiagonal(SparseMatrix *dst, const SparseMatrix *src);

/* ---- Scaling and perturbation ------------------------------------------ */

/* a_ij *= d_j; a_ij /= d_i (nothing when rows <= 0); a_ij /= d_j. */
void SparseMatrix_ScaleCols(SparseMatrix *m, const DenseVector *d);
void SparseMatrix_UnscaleRows(SparseMatrix *m, const DenseVector *d);
void SparseMatrix_UnscaleCols(SparseMatrix *m, const DenseVector *d);
/* a_ii += x, -= d_i, -= x for i = 1 .. min(rows, cols), the first entry
   (i, i) of each column.  A column without it: the Error "could not perform
   perturbation" (PerturbDiagonalVal line 2507, UnperturbDiagonal 2637,
   UnperturbDiagonalVal 2675), the earlier columns already changed. */
void SparseMatrix_PerturbDiagonalVal(SparseMatrix *m, double x);
void SparseMatrix_UnperturbDiagonal(SparseMatrix *m, const DenseVector *d);
void SparseMatrix_UnperturbDiagonalVal(SparseMatrix *m, double x);

/* ---- Products (x must not be dst; y0 may be dst or null) --------------- */

/* dst = A x - y0 (y0 null: A x); columns with x_j == 0.0 are skipped. */
void SparseMatrix_MultVectorMinus(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                                  const DenseVector *y0);
/* dst = s A x + a y0 (y0 null: s A x, size rows). */
void SparseMatrix_SMultVectorAdd(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                                 double s, const DenseVector *y0, double a);
/* dst = s A x + y0, s A x - y0. */
void SparseMatrix_SMultVector(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                              double s, const DenseVector *y0);
void SparseMatrix_SMultVectorMinus(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                                   double s, const DenseVector *y0);
/* dst = A' x - y0 (y0 null: A' x, size cols). */
void SparseMatrix_TransMultVectorMinus(DenseVector *dst, const SparseMatrix *A,
                                       const DenseVector *x, const DenseVector *y0);
/* dst = s A' x + a y0; s A' x + y0; s A' x - y0. */
void SparseMatrix_STransMultVectorAdd(DenseVector *dst, const SparseMatrix *A,
                                      const DenseVector *x, double s, const DenseVector *y0,
                                      double a);
void SparseMatrix_STransMultVector(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                                   double s, const DenseVector *y0);
void SparseMatrix_STransMultVectorMinus(DenseVector *dst, const SparseMatrix *A,
                                        const DenseVector *x, double s, const DenseVector *y0);
/* dst += s A x (nothing when s = 0; columns with s x_j == 0 skipped); dst
   size unchanged. */
void SparseMatrix_AddSProduct(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                              double s);
/* dst_j += s (column j)' x (nothing when s = 0); dst size unchanged. */
void SparseMatrix_AddSTransProduct(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                                   double s);

/* ---- Reductions and extremes -------------------------------------------- */

/* Row sums (size rows), column sums (size cols), column max abs (0.0 for an
   empty column). */
void SparseMatrix_RowSum(DenseVector *dst, const SparseMatrix *A);
void SparseMatrix_ColSum(DenseVector *dst, const SparseMatrix *A);
void SparseMatrix_ColMaxAbs(DenseVector *dst, const SparseMatrix *A);
/* sqrt of the sum of squares of the stored values. */
double SparseMatrix_FrobeniusNorm(const SparseMatrix *A);
/* sqrt(largest column 1-norm * largest row 1-norm) >= the 2-norm.  The work
   vector is the workspace's spare slot 15 (grown to max(rows, cols) when
   short); without a workspace one is created for the call. */
double SparseMatrix_TwoNormBound(const SparseMatrix *A);
/* Smallest / largest stored value other than 0.0 (NaNs ignored), over the
   matrix, row i or column j; 0.0 when there is none.  The Abs forms compare
   absolute values and return them. */
double SparseMatrix_MinNonzero(const SparseMatrix *A);
double SparseMatrix_MaxNonzero(const SparseMatrix *A);
double SparseMatrix_RowMinNonzero(const SparseMatrix *A, int i);
double SparseMatrix_RowMaxNonzero(const SparseMatrix *A, int i);
double SparseMatrix_ColMinNonzero(const SparseMatrix *A, int j);
double SparseMatrix_ColMaxNonzero(const SparseMatrix *A, int j);
double SparseMatrix_MinAbsNonzero(const SparseMatrix *A);
double SparseMatrix_MaxAbsNonzero(const SparseMatrix *A);
double SparseMatrix_RowMinAbsNonzero(const SparseMatrix *A, int i);
double SparseMatrix_RowMaxAbsNonzero(const SparseMatrix *A, int i);
double SparseMatrix_ColMinAbsNonzero(const SparseMatrix *A, int j);
double SparseMatrix_ColMaxAbsNonzero(const SparseMatrix *A, int j);
/* For position p = 1 .. (size of colList, or cols without one) and column
   j = colList_p (or p): every entry with a value other than 0.0 whose
   mapped row r is positive (r = rowMap[row - 1], 0-based array, or the row
   itself without a map) is printed with the caller's format and the
   arguments (int r, int p, double value) through Output_Printf with mode.
   The format must take exactly those three arguments. */
void SparseMatrix_DisplayFormatted(const SparseMatrix *A, const int *rowMap,
                                   const IDenseVector *colList, const char *format,
                                   OutputMode mode);

TOLMIR_END_C

#endif
