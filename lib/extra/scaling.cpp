// Row (and column) equilibration of a sparse system and its reversal.
#include "extra/scaling.h"

#include <math.h>
#include <stddef.h>

#include "tolmir_error.h"
#include "core/error.h"
#include "core/sparse_matrix_numerics.h"
#include "core/workspace.h"
#include "extra/sparse_matrix_operations.h"
#include "extra/workspace_families.h"

namespace {

// Scales a square sparse system in place with row factors r and column factors c, and later maps
// the matrix or single vectors back and forth. The factors are the shared state: a Scale_Type call
// writes them into two vectors of the workspace pool, and the undo, multiply and divide functions
// read them from there. A scaling therefore has to come first, and the pool has to live as long as
// the factors are needed.
const double kEps = 2.220446049250313e-16;  // 2^-52

double Floor() { return pow(kEps, 2.0 / 3.0); }

void Fail(int line, const char *operation, const char *text) {
  Error(TOLMIR_INTERNAL_FORMAT, "Scale", line, operation, text);
}

// The pool grown to the system (it must exist: the factors outlive the call).
void NeedPool(int line, const char *operation, const SparseMatrix *A, const DenseVector *b) {
  if (Workspace_Pool == NULL) Fail(line, operation, "no workspace");
  const int n = DenseVector_GetSize(b);
  if (SparseMatrix_GetRows(A) != n || SparseMatrix_GetCols(A) != n)
    Fail(line, operation, "the matrix must be square with the size of the right-hand side");
  Workspace_Size(n, SparseMatrix_GetNonzeros(A));
}

// Row factors from |a_ii| by the type's rule.
double DiagonalFactor(int type, double a) {
  // With a = 200 the factor is 0.05 and the scaled diagonal is 10; with a = 0.005 the second rule
  // gives 20 and a scaled diagonal of 0.1.
  if ((type == 0 || type == 2) && a >= 100.0) return 10.0 / a;
  if ((type == 1 || type == 2) && a <= 0.01) {
    const double floor = Floor();
    return a < floor ? floor : 0.1 / a;
  }
  return 1.0;
}

void DiagonalType(int type, SparseMatrix *A, DenseVector *b) {
  NeedPool(__LINE__, "Compute", A, b);
  const int n = DenseVector_GetSize(b);
  DenseVector *r = Workspace_GetScaleVector1();
  DenseVector *c = Workspace_GetScaleVector2();
  // Unit column factors let Scale_Undo and the Both functions run unchanged after a row-only
  // scaling.
  DenseVector_Ones(c, n);
  SparseMatrix_Diagonal(r, A);
  for (int i = 1; i <= n; ++i) DenseVector_SetValue(r, i, DiagonalFactor(type, fabs(DenseVector_Value(r, i))));
  SparseMatrix_ScaleRows(A, r);
  DenseVector_ElementProduct(b, b, r);
}

// The factors, checked to cover n entries.
void Factors(int line, const char *operation, int n, DenseVector **r, DenseVector **c) {
  if (Workspace_Pool == NULL) Fail(line, operation, "no workspace");
  *r = Workspace_GetScaleVector1();
  *c = Workspace_GetScaleVector2();
  // Longer factor vectors pass, since only a minimum of n entries is asked for.
  if (DenseVector_GetSize(*r) < n || DenseVector_GetSize(*c) < n)
    Fail(line, operation, "no scaling factors of this size");
}

}  // namespace

extern "C" {

void Scale_Compute(int type, SparseMatrix *A, DenseVector *b, DenseVector *x) {
  switch (type) {
    case 0: Scale_Type0(A, b); break;
    case 1: Scale_Type1(A, b); break;
    case 2: Scale_Type2(A, b); break;
    case 3: Scale_Type3(A, b, x); break;
    // The stored factors stay as they were, so a later Scale_Undo would apply those of an earlier
    // scaling.
    default: break;
  }
}

void Scale_Type0(SparseMatrix *A, DenseVector *b) { DiagonalType(0, A, b); }
void Scale_Type1(SparseMatrix *A, DenseVector *b) { DiagonalType(1, A, b); }
void Scale_Type2(SparseMatrix *A, DenseVector *b) { DiagonalType(2, A, b); }

void Scale_Type3(SparseMatrix *A, DenseVector *b, DenseVector *x) {
  NeedPool(__LINE__, "Compute", A, b);
  const int n = DenseVector_GetSize(b);
  const double floor = Floor();
  DenseVector *r = Workspace_GetScaleVector1();
  DenseVector *c = Workspace_GetScaleVector2();
  SparseMatrix_RowSumSquares(r, A);
  for (int i = 1; i <= n; ++i) {
    const double bi = DenseVector_Value(b, i);
    const double s = DenseVector_Value(r, i) + bi * bi;
    // The floor is compared with the squared norm, so rows with a norm below about 6.1e-6 get 1 /
    // floor, as does a NaN sum. A row with the single entry 3 and b_i = 4 has s = 25 and r_i =
    // 0.2, which leaves 0.6 and 0.8.
    DenseVector_SetValue(r, i, s >= floor ? 1.0 / sqrt(s) : 1.0 / floor);
  }
  SparseMatrix_ScaleRows(A, r);
  DenseVector_ElementProduct(b, b, r);
  // The column sums have to be taken after the row scaling, because c normalizes the columns of R
  // A and not those of A.
  SparseMatrix_ColSumSquares(c, A);
  for (int j = 1; j <= n; ++j) {
    const double s = DenseVector_Value(c, j);
    DenseVector_SetValue(c, j, s >= floor ? 1.0 / sqrt(s) : 1.0 / floor);
  }
  SparseMatrix_ScaleCols(A, c);
  DenseVector_ElementQuotient(x, x, c);
}

// Applies the inverse of each step, with x multiplied by c because type 3 divided it. The factors
// are not cleared, so a second call would unscale once more.
void Scale_Undo(SparseMatrix *A, DenseVector *b, DenseVector *x) {
  DenseVector *r, *c;
  Factors(__LINE__, "Undo", DenseVector_GetSize(b), &r, &c);
  SparseMatrix_UnscaleCols(A, c);
  DenseVector_ElementProduct(x, x, c);
  SparseMatrix_UnscaleRows(A, r);
  DenseVector_ElementQuotient(b, b, r);
}

void Scale_MultiplyBoth(DenseVector *v) {
  DenseVector *r, *c;
  Factors(__LINE__, "MultiplyBoth", DenseVector_GetSize(v), &r, &c);
  DenseVector_ElementProduct(v, v, r);
  DenseVector_ElementProduct(v, v, c);
}

void Scale_MultiplyRow(DenseVector *v) {
  DenseVector *r, *c;
  Factors(__LINE__, "MultiplyRow", DenseVector_GetSize(v), &r, &c);
  DenseVector_ElementProduct(v, v, r);
}

void Scale_DivideBoth(DenseVector *v) {
  DenseVector *r, *c;
  Factors(__LINE__, "DivideBoth", DenseVector_GetSize(v), &r, &c);
  DenseVector_ElementQuotient(v, v, r);
  DenseVector_ElementQuotient(v, v, c);
}

void Scale_DivideRow(DenseVector *v) {
  DenseVector *r, *c;
  Factors(__LINE__, "DivideRow", DenseVector_GetSize(v), &r, &c);
  DenseVector_ElementQuotient(v, v, r);
}

}  // extern "C"
