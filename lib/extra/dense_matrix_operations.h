/* Operations on the row-addressed DenseMatrix (core/dense_matrix.h) beyond
   create, destroy, size and zero: reference counting, dimensions, identity
   blocks, element, row and column access, scaling, diagonal perturbation,
   products, transposition, copies and display.

   - Element (i, j) is 1-based in every interface.
   - No operation checks or grows capacities, except the clones and the
     transpose, which first grow their destination (DenseMatrix_Size,
     contents lost) to the dimensions of the result.  The caller sizes the
     matrix before an operation that adds rows or columns.
   - Vectors are DenseVectors; the row and column sources of the set and
     append operations are plain arrays (row i reads array[0 .. cols-1],
     column j array[0 .. rows-1]).
   - The operations that are not provided (Augment, Add, Sub, Mul, SMul,
     DisplaySparse, the norms, partial rows and columns, in-place transpose
     and partial clone) report "DenseMatrix: <Operation>: <text>.\n" through
     Error, which does not return. */
#ifndef TOLMIR_EXTRA_DENSE_MATRIX_OPERATIONS_H
#define TOLMIR_EXTRA_DENSE_MATRIX_OPERATIONS_H

#include "tolmir_config.h"
#include "core/dense_matrix.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"

TOLMIR_BEGIN_C

/* Reference count + 1; returns the new count. */
int DenseMatrix_Reference(DenseMatrix *m);
int DenseMatrix_GetRows(const DenseMatrix *m);
int DenseMatrix_GetCols(const DenseMatrix *m);
/* Set rows / cols and nothing else. */
void DenseMatrix_SetRows(DenseMatrix *m, int rows);
void DenseMatrix_SetCols(DenseMatrix *m, int cols);
/* n x n with 1.0 (-1.0) on the diagonal and 0.0 elsewhere. */
void DenseMatrix_Identity(DenseMatrix *m, int n);
void DenseMatrix_NegIdentity(DenseMatrix *m, int n);
/* Every entry changes sign by its sign bit (0.0 becomes -0.0). */
void DenseMatrix_Negate(DenseMatrix *m);
/* a new zero rows and b new zero columns (the new rows over all cols + b
   columns, the old rows in the b new columns); returns the new rows. */
int DenseMatrix_AppendZeros(DenseMatrix *m, int a, int b);
/* k new columns: (i, cols + j) = 1.0 (-1.0) when i = j, else 0.0, for the
   existing rows (rows beyond k are 0 in the new columns). */
void DenseMatrix_AppendIdentity(DenseMatrix *m, int k);
void DenseMatrix_AppendNegIdentity(DenseMatrix *m, int k);
/* New last row = array[0 .. cols-1]; new last column = array[0 .. rows-1]. */
void DenseMatrix_AppendRow(DenseMatrix *m, const double *array);
void DenseMatrix_AppendColumn(DenseMatrix *m, const double *array);
/* Row i = array[0 .. cols-1]; column j = array[0 .. rows-1]. */
void DenseMatrix_SetRow(DenseMatrix *m, int i, const double *array);
void DenseMatrix_SetCol(DenseMatrix *m, int j, const double *array);
/* a_ij = a, += a, -= a, += 1, -= 1; a_ij. */
void DenseMatrix_SetValue(DenseMatrix *m, int i, int j, double a);
void DenseMatrix_AddValue(DenseMatrix *m, int i, int j, double a);
void DenseMatrix_SubValue(DenseMatrix *m, int i, int j, double a);
void DenseMatrix_Increment(DenseMatrix *m, int i, int j);
void DenseMatrix_Decrement(DenseMatrix *m, int i, int j);
double DenseMatrix_Value(const DenseMatrix *m, int i, int j);
/* Without a map: CopyRow / CopyCol.  With a map: the Error
   "DenseMatrix: Row: partial row not implemented yet.\n" ("Col: partial
   col"). */
void DenseMatrix_Row(DenseVector *dst, const DenseMatrix *m, int i, const IDenseVector *map);
void DenseMatrix_Col(DenseVector *dst, const DenseMatrix *m, int j, const IDenseVector *map);
/* dst = row i (size cols) / column j (size rows). */
void DenseMatrix_CopyRow(DenseVector *dst, const DenseMatrix *m, int i);
void DenseMatrix_CopyCol(DenseVector *dst, const DenseMatrix *m, int j);
/* a_ij *= d_i, /= d_i, *= d_j, /= d_j over the current entries. */
void DenseMatrix_ScaleRows(DenseMatrix *m, const DenseVector *d);
void DenseMatrix_UnscaleRows(DenseMatrix *m, const DenseVector *d);
void DenseMatrix_ScaleCols(DenseMatrix *m, const DenseVector *d);
void DenseMatrix_UnscaleCols(DenseMatrix *m, const DenseVector *d);
/* a_ii += d_i, -= d_i for i = 1 .. rows (needs rows <= cols). */
void DenseMatrix_PerturbDiagonal(DenseMatrix *m, const DenseVector *d);
void DenseMatrix_UnperturbDiagonal(DenseMatrix *m, const DenseVector *d);
/* dst = A x + y0 (y0 null: A x), dst = A x - y0 (y0 null: A x).  dst has
   size rows; columns with x_j exactly 0.0 are skipped (an infinite or NaN
   entry there does not reach dst).  x must not be dst; y0 may be. */
void DenseMatrix_MultVector(DenseVector *dst, const DenseMatrix *m, const DenseVector *x,
                            const DenseVector *y0);
void DenseMatrix_MultVectorMinus(DenseVector *dst, const DenseMatrix *m, const DenseVector *x,
                                 const DenseVector *y0);
/* dst_i += a_ij x_j for the columns with x_j not 0.0; dst size unchanged. */
void DenseMatrix_AddProduct(DenseVector *dst, const DenseMatrix *m, const DenseVector *x);
/* dst = src' (dst grown to src.cols x src.rows first).  dst equal to src:
   the Error "DenseMatrix: Transpose: in place transpose not implemented.\n". */
void DenseMatrix_Transpose(DenseMatrix *dst, const DenseMatrix *src);
/* Each row as " %5.2f" per entry and "\n", through Output_Printf mode 1. */
void DenseMatrix_Display(const DenseMatrix *m);
/* Without maps CloneFull, with either ClonePartial. */
void DenseMatrix_Clone(DenseMatrix *dst, const DenseMatrix *src, const IDenseVector *rowMap,
                       const IDenseVector *colMap);
/* Nothing when dst is src; else dst grown and given src's dimensions and
   entries. */
void DenseMatrix_CloneFull(DenseMatrix *dst, const DenseMatrix *src);
/* dst(rowMap_i, colMap_j) = src(i, j) for the rows and columns whose map
   entry is positive (1-based targets; a null map keeps every row or column
   in place); dst gets as many rows and columns as the maps have positive
   entries (grown first).  dst equal to src: the Error
   "DenseMatrix: ClonePartial: cannot clone partial in place.\n". */
void DenseMatrix_ClonePartial(DenseMatrix *dst, const DenseMatrix *src,
                              const IDenseVector *rowMap, const IDenseVector *colMap);

/* Not provided: each reports its Error and does not return. */
void DenseMatrix_Augment(DenseMatrix *dst, const DenseMatrix *a, const DenseMatrix *b);
void DenseMatrix_Add(DenseMatrix *dst, const DenseMatrix *a, const DenseMatrix *b);
void DenseMatrix_Sub(DenseMatrix *dst, const DenseMatrix *a, const DenseMatrix *b);
void DenseMatrix_Mul(DenseMatrix *dst, const DenseMatrix *a, const DenseMatrix *b);
void DenseMatrix_SMul(DenseMatrix *dst, const DenseMatrix *a, double s);
void DenseMatrix_DisplaySparse(const DenseMatrix *m);
double DenseMatrix_OneNorm(const DenseMatrix *m);
double DenseMatrix_TwoNorm(const DenseMatrix *m);
double DenseMatrix_InfNorm(const DenseMatrix *m);

TOLMIR_END_C

#endif
