// Preconditioners: the record's installers, the band family (diagonal,
// tridiagonal and band L D L' factors of the normal matrix A'A) and the ILU
// through the installed basis method, with the transposed basis solve.
#include "extra/preconditioners.h"

#include <math.h>
#include <setjmp.h>
#include <stddef.h>

#include "tolmir_error.h"
#include "tolmir_output.h"
#include "tolmir_timer.h"
#include "core/error.h"
#include "core/general_options.h"
#include "core/interrupt.h"
#include "core/workspace.h"
#include "extra/sparse_matrix_operations.h"
#include "extra/workspace_families.h"
#include "factor/basis_options.h"

namespace {

// ---- Module state ------------------------------------------------------------

int bandWidth = 0;    // 1 .. 10 once Preconditioner_Band ran
int blockLength = 0;  // equal to the width
double bandParameter1 = 0.0;  // kept as given; no member reads them
double bandParameter2 = 0.0;
int bandRows = 0;  // n of the last band setup

int iluSuccess = 0;
int iluComplete = 0;  // the matrix of the running setup holds its diagonal

void Fail(int line, const char *operation, const char *text) {
  Error(TOLMIR_INTERNAL_FORMAT, "Preconditioner", line, operation, text);
}

// The pool grown to an n-row system with nnz entries; the pool must exist
// (the solvers hold a reference while they call the members).
void NeedPool(int line, const char *operation, int n, int nnz) {
  if (Workspace_Pool == NULL) Fail(line, operation, "no workspace");
  Workspace_Size(n, nnz);
}

// Column j (1-based) of A: positions start .. start + len - 1 (0-based).
inline int ColStart(const SparseMatrix *A, int j) { return A->col->data[j - 1] - 1; }
inline int ColLen(const SparseMatrix *A, int j) { return A->len->data[j - 1]; }

double ColumnSumSquares(const SparseMatrix *A, int j) {
  const int s = ColStart(A, j), e = s + ColLen(A, j);
  double sum = 0.0;
  for (int t = s; t < e; ++t) sum += A->data->data[t] * A->data->data[t];
  return sum;
}

// buffer[row] += a_row,j over column j (0-based buffer).
void Scatter(double *buffer, const SparseMatrix *A, int j) {
  const int s = ColStart(A, j), e = s + ColLen(A, j);
  for (int t = s; t < e; ++t) buffer[A->row->data[t] - 1] += A->data->data[t];
}

void ClearScattered(double *buffer, const SparseMatrix *A, int j) {
  const int s = ColStart(A, j), e = s + ColLen(A, j);
  for (int t = s; t < e; ++t) buffer[A->row->data[t] - 1] = 0.0;
}

// Sum over the entries of column j of a_row,j * buffer[row].
double Gather(const double *buffer, const SparseMatrix *A, int j) {
  const int s = ColStart(A, j), e = s + ColLen(A, j);
  double sum = 0.0;
  for (int t = s; t < e; ++t) sum += A->data->data[t] * buffer[A->row->data[t] - 1];
  return sum;
}

// ---- ILU restoration ---------------------------------------------------------------

// What a try has changed and must put back: the small tolerance, and the
// diagonal of the matrix it perturbed (saved in the crash vector 2).
double iluSavedSmallTolerance = 0.0;
SparseMatrix *volatile iluPerturbed = NULL;
jmp_buf iluJump;
jmp_buf *volatile iluOuter = NULL;

// Writes the saved diagonal back into the first (i, i) entry of each column.
void RestoreDiagonal(void) {
  SparseMatrix *M = iluPerturbed;
  if (M == NULL) return;
  const DenseVector *saved = Workspace_GetCrashVector2();
  const int d = SparseMatrix_GetRows(M) < SparseMatrix_GetCols(M) ? SparseMatrix_GetRows(M)
                                                                   : SparseMatrix_GetCols(M);
  for (int i = 1; i <= d; ++i) SparseMatrix_ReplaceElement(M, i, i, DenseVector_Value(saved, i));
  iluPerturbed = NULL;
}

void RestoreAfterILU(void) {
  RestoreDiagonal();
  BasisOptions[OPT_FACTORIZATION_SMALL_TOLERANCE].doubleValue = iluSavedSmallTolerance;
  if (iluOuter != NULL) Interrupt_SetJump(iluOuter);
}

// 1 when every column j <= min(rows, cols) holds an entry in row j.
int HoldsDiagonal(const SparseMatrix *A) {
  const int d = A->rows < A->cols ? A->rows : A->cols;
  for (int j = 1; j <= d; ++j) {
    const int s = ColStart(A, j), e = s + ColLen(A, j);
    int found = 0;
    for (int t = s; t < e && !found; ++t) found = A->row->data[t] == j;
    if (!found) return 0;
  }
  return 1;
}

void ILUApply(DenseVector *v, int transposed) {
  if (!iluSuccess) return;
  DenseVector *copy = Workspace_GetCrashVector1();
  DenseVector_Clone(copy, v, NULL);
  Basis *basis = Workspace_GetBasis();
  if (transposed)
    Basis_SolveT(basis, v, copy);
  else
    Basis_Solve(basis, v, copy);
}

}  // namespace

extern "C" {

Preconditioner *Preconditioner_Clear(Preconditioner *p) {
  p->side = PRECONDITIONER_LEFT;
  p->setup = NULL;
  p->finish = NULL;
  p->leftApply = NULL;
  p->leftTransposedApply = NULL;
  p->rightApply = NULL;
  p->rightTransposedApply = NULL;
  return p;
}

Preconditioner *Preconditioner_Band(Preconditioner *p, int k, double a, double b) {
  Preconditioner_Clear(p);
  const int maxWidth = Workspace_BandCount();
  if (k < 1) k = 1;
  if (k > maxWidth) k = maxWidth;
  bandWidth = k;
  blockLength = k;
  bandParameter1 = a;
  bandParameter2 = b;
  p->side = PRECONDITIONER_LEFT;
  if (k == 1) {
    p->setup = Preconditioner_DiagonalSetup;
    p->finish = Preconditioner_DiagonalFinish;
    p->leftApply = Preconditioner_DiagonalApply;
  } else if (k == 2) {
    p->setup = Preconditioner_TridiagonalSetup;
    p->finish = Preconditioner_TridiagonalFinish;
    p->leftApply = Preconditioner_TridiagonalApply;
  } else {
    p->setup = Preconditioner_BandSetup;
    p->finish = Preconditioner_BandFinish;
    p->leftApply = Preconditioner_BandApply;
  }
  p->leftTransposedApply = p->leftApply;  // the approximations are symmetric
  return p;
}

int Preconditioner_BandWidth(void) { return bandWidth; }

// ---- Width 1 ----------------------------------------------------------------------

void Preconditioner_DiagonalSetup(SparseMatrix *A) {
  Interrupt_Check();
  const int n = SparseMatrix_GetRows(A);
  NeedPool(__LINE__, "DiagonalSetup", n, SparseMatrix_GetNonzeros(A));
  DenseVector *d = Workspace_GetBandVectors1()[0];
  DenseVector_SetSize(d, n);
  for (int i = 1; i <= n; ++i) DenseVector_SetValue(d, i, 1.0 / ColumnSumSquares(A, i));
  bandRows = n;
}

void Preconditioner_DiagonalFinish(void) {}

void Preconditioner_DiagonalApply(DenseVector *v) {
  Interrupt_Check();
  const double *d = Workspace_GetBandVectors1()[0]->data;
  double *x = v->data;
  // Over the size of v, never beyond the entries the setup computed.
  const int n = DenseVector_GetSize(v) < bandRows ? DenseVector_GetSize(v) : bandRows;
  for (int i = 0; i < n; ++i) x[i] *= d[i];
}

// ---- Width 2 ----------------------------------------------------------------------

void Preconditioner_TridiagonalSetup(SparseMatrix *A) {
  Interrupt_Check();
  const int n = SparseMatrix_GetRows(A);
  NeedPool(__LINE__, "TridiagonalSetup", n, SparseMatrix_GetNonzeros(A));
  DenseVector **factor = Workspace_GetBandVectors1();
  DenseVector **buffers = Workspace_GetBandVectors2();
  DenseVector_Zero(factor[0], n);
  DenseVector_Zero(factor[1], n);
  DenseVector_Zero(buffers[0], n);
  DenseVector_Zero(buffers[1], n);
  bandRows = n;
  if (n < 1) return;
  double *d = factor[0]->data, *l = factor[1]->data;
  double *b = buffers[0]->data, *c = buffers[1]->data;
  Scatter(b, A, 1);
  d[0] = 1.0 / ColumnSumSquares(A, 1);
  for (int j = 2; j <= n; ++j) {
    Scatter(c, A, j);
    const double t = ColumnSumSquares(A, j);
    const double s = Gather(c, A, j - 1);  // a_{j-1}' a_j
    ClearScattered(b, A, j - 1);
    d[j - 1] = 1.0 / (t - s * (s * d[j - 2]));
    l[j - 2] = s * d[j - 2];
    double *swap = b;
    b = c;
    c = swap;
  }
  ClearScattered(b, A, n);
}

void Preconditioner_TridiagonalFinish(void) {}

void Preconditioner_TridiagonalApply(DenseVector *v) {
  Interrupt_Check();
  DenseVector **factor = Workspace_GetBandVectors1();
  const double *d = factor[0]->data, *l = factor[1]->data;
  double *x = v->data;
  const int n = bandRows;
  if (n < 1) return;
  for (int j = 1; j < n; ++j) x[j] -= l[j - 1] * x[j - 1];
  x[n - 1] *= d[n - 1];
  for (int i = n - 2; i >= 0; --i) x[i] = x[i] * d[i] - l[i] * x[i + 1];
}

// ---- Width k >= 3 ----------------------------------------------------------------

// Factor vector m (0 diagonal / pivots, 1 .. k-1 off-diagonals), entry i
// (1-based) holds T(i, i + m), later 1/D_i and the multipliers L(i, i + m).
void Preconditioner_BandSetup(SparseMatrix *A) {
  Interrupt_Check();
  const int n = SparseMatrix_GetRows(A);
  const int k = bandWidth < 3 ? 3 : bandWidth;
  NeedPool(__LINE__, "BandSetup", n, SparseMatrix_GetNonzeros(A));
  DenseVector **factor = Workspace_GetBandVectors1();
  DenseVector **buffers = Workspace_GetBandVectors2();
  double *T[WORKSPACE_BAND_COUNT];
  double *B[WORKSPACE_BAND_COUNT];
  for (int m = 0; m < k; ++m) {
    DenseVector_Zero(factor[m], n);
    DenseVector_Zero(buffers[m], n);
    T[m] = factor[m]->data - 1;  // 1-based views
    B[m] = buffers[m]->data;
  }
  bandRows = n;
  // Assembly, by blocks of blockLength (= k) columns; column i scatters into
  // buffer (i - 1) mod k.
  for (int s = 1; s <= n; s += k) {
    const int e = s + k - 1 < n ? s + k - 1 : n;
    for (int i = s; i <= e; ++i) {
      Scatter(B[(i - 1) % k], A, i);
      T[0][i] = ColumnSumSquares(A, i);
      const int h = i - k + 1;
      if (h >= s) {
        // End of a full block: column h = s with columns s + 1 .. i.
        const int cs = ColStart(A, h), ce = cs + ColLen(A, h);
        for (int t = cs; t < ce; ++t) {
          const int u = A->row->data[t] - 1;
          const double a = A->data->data[t];
          for (int m = h; m <= i - 1; ++m) T[m + 1 - h][h] += a * B[m % k][u];
          B[(h - 1) % k][u] = 0.0;
        }
      }
    }
    // Tail: each column i with the later columns up to e; a short last
    // block reaches back into the block before it, whose buffers are clear.
    const int first = e - k + 2 > 1 ? e - k + 2 : 1;
    for (int i = first; i <= e; ++i) {
      const int cs = ColStart(A, i), ce = cs + ColLen(A, i);
      for (int t = cs; t < ce; ++t) {
        const int u = A->row->data[t] - 1;
        const double a = A->data->data[t];
        for (int m = i; m <= e - 1; ++m) T[m + 1 - i][i] += a * B[m % k][u];
        B[(i - 1) % k][u] = 0.0;
      }
    }
  }
  // Band L D L' in place.
  for (int i = 1; i <= n; ++i) {
    const double p = T[0][i];
    const double pinv = 1.0 / p;
    T[0][i] = pinv;
    const int w = k < n - i + 1 ? k : n - i + 1;
    for (int j = 1; j <= w - 1; ++j) {
      const double e = T[j][i];
      for (int q = 0; q <= w - j - 1; ++q) T[q][i + j] -= pinv * e * T[j + q][i];
      T[j][i] = e * pinv;
    }
  }
}

void Preconditioner_BandFinish(void) {}

void Preconditioner_BandApply(DenseVector *v) {
  Interrupt_Check();
  const int n = bandRows;
  const int k = bandWidth < 3 ? 3 : bandWidth;
  DenseVector **factor = Workspace_GetBandVectors1();
  const double *T[WORKSPACE_BAND_COUNT];
  for (int m = 0; m < k; ++m) T[m] = factor[m]->data - 1;
  double *x = v->data - 1;
  for (int j = 1; j <= n - 1; ++j) {
    const int w = k < n - j + 1 ? k : n - j + 1;
    for (int q = 1; q <= w - 1; ++q) x[j + q] -= x[j] * T[q][j];
  }
  for (int j = 1; j <= n; ++j) x[j] *= T[0][j];
  for (int i = n; i >= 1; --i) {
    const int w = k < i ? k : i;
    for (int q = 1; q <= w - 1; ++q) x[i - q] -= x[i] * T[q][i - q];
  }
}

// ---- ILU ----------------------------------------------------------------------------

}  // extern "C"

namespace {

// Clears p and installs the ILU setup and finish for the side, with the
// solves as the left and / or the right members.
Preconditioner *InstallILU(Preconditioner *p, int side, int left, int right) {
  Preconditioner_Clear(p);
  p->side = side;
  p->setup = Preconditioner_ILUFactor;
  p->finish = Preconditioner_ILUUpdate;
  if (left) {
    p->leftApply = Preconditioner_ILUSolve;
    p->leftTransposedApply = Preconditioner_ILUSolveT;
  }
  if (right) {
    p->rightApply = Preconditioner_ILUSolve;
    p->rightTransposedApply = Preconditioner_ILUSolveT;
  }
  return p;
}

}  // namespace

extern "C" {

Preconditioner *Preconditioner_ILULeft(Preconditioner *p) {
  return InstallILU(p, PRECONDITIONER_LEFT, 1, 0);
}

Preconditioner *Preconditioner_ILURight(Preconditioner *p) {
  return InstallILU(p, PRECONDITIONER_RIGHT, 0, 1);
}

Preconditioner *Preconditioner_ILUSplit(Preconditioner *p) {
  return InstallILU(p, PRECONDITIONER_BOTH, 1, 1);
}

void Preconditioner_ILUFactor(SparseMatrix *A) {
  iluSuccess = 0;
  const int rows = SparseMatrix_GetRows(A);
  iluComplete = HoldsDiagonal(A);
  const int complete = iluComplete;
  // The clone that adds missing diagonal entries has at most rows more.
  NeedPool(__LINE__, "ILUFactor", rows, SparseMatrix_GetNonzeros(A) + (complete ? 0 : rows));
  Option *drop = &GeneralOptions[OPT_ILU_DROP_TOLERANCE];
  Option *perturbation = &GeneralOptions[OPT_ILU_PERTURBATION];
  double *small = &BasisOptions[OPT_FACTORIZATION_SMALL_TOLERANCE].doubleValue;

  iluSavedSmallTolerance = *small;
  iluPerturbed = NULL;
  iluOuter = Interrupt_GetJump();
  if (iluOuter != NULL) {
    // An interrupt (or the running solve's deadline) inside a
    // factorization: put everything back and pass the jump on with its value.
    if (setjmp(iluJump) != 0) {
      jmp_buf *outer = iluOuter;
      RestoreAfterILU();
      iluOuter = NULL;
      longjmp(*outer, Interrupt_JumpValue());
    }
    Interrupt_SetJump(&iluJump);
  }

  Basis *basis = Workspace_GetBasis();
  SparseMatrix *target = A;
  if (!iluComplete) {
    target = Workspace_GetMatrix();
    SparseMatrix_Clone(target, A, NULL, NULL, 1);
  }
  Basis_Size(basis, rows, rows, SparseMatrix_GetNonzeros(target));
  IDenseVector *columns = Workspace_GetCrashIntVector();
  IDenseVector_Sequence(columns, rows, 1, 1);
  for (int attempt = 0; attempt < 10; ++attempt) {
    *small = drop->doubleValue;
    Output_Printf(1, "Drop tolerance: %5.4e\n", drop->doubleValue);
    Output_Printf(1, "Perturbation  : %5.4e\n", perturbation->doubleValue);
    int code;
    if (perturbation->doubleValue != 0.0) {
      // The perturbed factor is that of A + perturbation * I; the matrix
      // factored is A itself when it holds its diagonal, else the clone.
      SparseMatrix *M = iluComplete ? A : target;
      SparseMatrix_Diagonal(Workspace_GetCrashVector2(), M);
      iluPerturbed = M;
      SparseMatrix_PerturbDiagonalVal(M, perturbation->doubleValue);
      code = Basis_Factor(basis, M, columns);
      RestoreDiagonal();
    } else {
      code = Basis_Factor(basis, A, columns);
    }
    Output_Printf(1, "ILU Factor: %d\n", code);
    if (code == 0) {
      iluSuccess = 1;
      break;
    } else if (code == 3) {
      perturbation->doubleValue =
          perturbation->doubleValue == 0.0
              ? GeneralOptions[OPT_ILU_PERTURBATION_INITIAL_VALUE].doubleValue
              : perturbation->doubleValue *
                    GeneralOptions[OPT_ILU_PERTURBATION_INCREASE_FACTOR].doubleValue;
    } else if (code == 4) {
      drop->doubleValue = sqrt(drop->doubleValue);
      if (perturbation->doubleValue != 0.0) {
        const double floor = sqrt(drop->doubleValue);
        if (perturbation->doubleValue < floor) perturbation->doubleValue = floor;
      }
    } else {
      RestoreAfterILU();
      iluOuter = NULL;
      Error("Basis returns unknown condition.\n");
    }
  }
  RestoreAfterILU();
  iluOuter = NULL;
}

void Preconditioner_ILUUpdate(void) {
  Option *drop = &GeneralOptions[OPT_ILU_DROP_TOLERANCE];
  Option *perturbation = &GeneralOptions[OPT_ILU_PERTURBATION];
  const double small = BasisOptions[OPT_FACTORIZATION_SMALL_TOLERANCE].doubleValue;
  const double squared = drop->doubleValue * drop->doubleValue;
  drop->doubleValue = squared > small ? squared : small;
  perturbation->doubleValue *= GeneralOptions[OPT_ILU_PERTURBATION_DECREASE_FACTOR].doubleValue;
  if (perturbation->doubleValue < GeneralOptions[OPT_ILU_PERTURBATION_SMALL_VALUE].doubleValue)
    perturbation->doubleValue = 0.0;
}

void Preconditioner_ILUSolve(DenseVector *v) { ILUApply(v, 0); }

void Preconditioner_ILUSolveT(DenseVector *v) { ILUApply(v, 1); }

int Basis_SolveT(Basis *handle, DenseVector *x, DenseVector *rhs) {
  Basis_Interface *method = handle->method;
  if (method == NULL || method->solveT == NULL) Error("No basis solveT routine.\n");
  Timer_Start(handle->timer);
  const int result = method->solveT(handle->object, x, rhs);
  handle->seconds += Timer_Query(handle->timer);
  return result;
}

}  // extern "C"
