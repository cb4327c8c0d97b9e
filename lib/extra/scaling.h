/* Equilibration of a square sparse system A x = b and its exact reversal.

   The scaled system is (R A C)(C^-1 x) = R b with R = diag(r) and
   C = diag(c).  The factors live in the workspace scale family (r in scale
   vector 1, c in scale vector 2) until the next Scale_Compute or the end of
   the pool, so a solution of the scaled system can be mapped back later.
   The pool must exist (Workspace_Create); Scale_Compute grows it to the
   system.  Without a pool, or when Scale_Undo or a vector operation finds
   no factors of the needed size, the Error
   "Scale(<line>): <operation>: <text>\n".

   Factor rules (a = |a_ii|, 0 where column i has no diagonal entry;
   floor = (2^-52)^(2/3), about 3.67e-11):
     type 0: r_i = 10 / a when a >= 100, else 1;
     type 1: when a <= 0.01, r_i = floor if a < floor, else 0.1 / a;
             otherwise 1;
     type 2: the type 0 rule for a >= 100, the type 1 rule for a <= 0.01,
             else 1;
     types 0 to 2 set c to ones;
     type 3: r_i = 1 / sqrt(||row i of A||^2 + b_i^2) (1 / floor when the
             sum is below floor); then c_j = 1 / ||column j of R A|| (1 / floor
             below floor), so every column of R A C has norm 1 when no floor
             applies; x is mapped to C^-1 x.
   Any other type changes nothing. */
#ifndef TOLMIR_EXTRA_SCALING_H
#define TOLMIR_EXTRA_SCALING_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/sparse_matrix.h"

TOLMIR_BEGIN_C

/* Dispatches to Scale_Type0 .. Scale_Type3 (x used by type 3 only). */
void Scale_Compute(int type, SparseMatrix *A, DenseVector *b, DenseVector *x);
/* r from the diagonal of A, c = ones(size of b); A = R A, b = R b. */
void Scale_Type0(SparseMatrix *A, DenseVector *b);
void Scale_Type1(SparseMatrix *A, DenseVector *b);
void Scale_Type2(SparseMatrix *A, DenseVector *b);
/* r and c from the row and column norms; A = R A C, b = R b, x = C^-1 x. */
void Scale_Type3(SparseMatrix *A, DenseVector *b, DenseVector *x);
/* Reverses the last scaling: A = R^-1 A C^-1, x = C x, b = R^-1 b. */
void Scale_Undo(SparseMatrix *A, DenseVector *b, DenseVector *x);
/* v_i *= r_i c_i; v_i *= r_i; v_i /= r_i c_i; v_i /= r_i. */
void Scale_MultiplyBoth(DenseVector *v);
void Scale_MultiplyRow(DenseVector *v);
void Scale_DivideBoth(DenseVector *v);
void Scale_DivideRow(DenseVector *v);

TOLMIR_END_C

#endif
