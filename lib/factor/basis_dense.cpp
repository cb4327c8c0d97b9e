// The dense basis method: P B Q = L U kept in one full array F, with U on and
// above the diagonal and the multipliers of the unit lower triangle L below
// it.  P takes row rowperm(i) of B to pivot row i, Q takes basis position
// colperm(k) to pivot column k; invrow and invcol are the inverses.  All
// indices are 1-based.
#include "factor/basis_dense.h"

#include <math.h>

#include "tolmir_error.h"
#include "tolmir_memory.h"
#include "core/dense_matrix.h"
#include "core/error.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/interrupt.h"
#include "core/sparse_matrix.h"
#include "factor/basis.h"
#include "factor/basis_options.h"


namespace {

Basis_Interface denseInterface = {Dense_Create,      Dense_Destroy,     Dense_Size,
                                  Dense_Factor,      Dense_Replace,     Dense_Solve,
                                  Dense_SolveT,      Dense_NumSingular, Dense_GetSingular,
                                  nullptr};

inline Dense_Method *Object(void *object) { return static_cast<Dense_Method *>(object); }

// Sets invrow(rowperm(i)) = i and invcol(colperm(i)) = i for i = 1..count.
void SetInverses(Dense_Method *d, int count) {
  const int *rowperm = IDenseVector_Array(d->rowperm) - 1;
  const int *colperm = IDenseVector_Array(d->colperm) - 1;
  int *invrow = IDenseVector_Array(d->invrow) - 1;
  int *invcol = IDenseVector_Array(d->invcol) - 1;
  for (int i = 1; i <= count; ++i) {
    invrow[rowperm[i]] = i;
    invcol[colperm[i]] = i;
  }
}

// Ends a factorization after `pivots` pivots: the inverses of the full
// permutations, and the repair list to be built on demand.
int EndFactor(Dense_Method *d, int pivots) {
  SetInverses(d, d->n > d->m ? d->n : d->m);
  d->pivots = pivots;
  d->singularCount = -1;
  return pivots == d->n ? BASIS_FACTORED : BASIS_SINGULAR;
}

// A basis position is dependent when the last factorization gave it no pivot.
int DependentPosition(const void *data, int j) {
  const Dense_Method *d = static_cast<const Dense_Method *>(data);
  return IDenseVector_Array(d->invcol)[j - 1] > d->pivots;
}

}  // namespace

extern "C" {

Basis_Interface *Dense_Interface(void) { return &denseInterface; }

void Basis_Dense(void) { Basis_SetInterface(&denseInterface); }

// New object with room for an m x n basis; nnz is not used.  The caller owns
// the object and frees it with Dense_Destroy.
void *Dense_Create(int m, int n, int nnz) {
  if (m < 1) m = 1;
  if (n < 1) n = 1;
  Dense_Method *d = static_cast<Dense_Method *>(Memory_Allocate(sizeof(Dense_Method)));
  d->maxRows = m;
  d->maxCols = n;
  d->capacity = m * n;
  d->m = d->n = d->size = 0;
  d->updates = 0;
  d->F = nullptr;
  d->work = nullptr;
  d->rowperm = d->invrow = d->colperm = d->invcol = nullptr;
  d->marks = d->singularRows = d->singularPositions = nullptr;
  d->pivots = 0;
  d->singularCount = 0;
  Error_Guard(Dense_Destroy, d);
  d->F = DenseMatrix_Create(m, n);
  d->work = DenseVector_Create(m);
  d->rowperm = IDenseVector_Create(m);
  d->invrow = IDenseVector_Create(m);
  d->colperm = IDenseVector_Create(n);
  d->invcol = IDenseVector_Create(n);
  d->marks = IDenseVector_Create(m > n ? m : n);
  d->singularRows = IDenseVector_Create(n);
  d->singularPositions = IDenseVector_Create(n);
  Error_Unguard();
  return d;
}

void Dense_Destroy(void *object) {
  Dense_Method *d = Object(object);
  if (d == nullptr) return;
  DenseMatrix_Destroy(d->F);
  DenseVector_Destroy(d->work);
  IDenseVector_Destroy(d->rowperm);
  IDenseVector_Destroy(d->colperm);
  IDenseVector_Destroy(d->invrow);
  IDenseVector_Destroy(d->invcol);
  IDenseVector_Destroy(d->marks);
  IDenseVector_Destroy(d->singularRows);
  IDenseVector_Destroy(d->singularPositions);
  Memory_Free(d);
}

// Grows the capacities to at least m rows and n columns (never shrinks); the
// factors are lost when anything grows.
void Dense_Size(void *object, int m, int n, int nnz) {
  Dense_Method *d = Object(object);
  if (m > d->maxRows) d->maxRows = m;
  if (n > d->maxCols) d->maxCols = n;
  d->capacity = d->maxRows * d->maxCols;
  DenseMatrix_Size(d->F, d->maxRows, d->maxCols);
  IDenseVector_Size(d->rowperm, d->maxRows);
  IDenseVector_Size(d->invrow, d->maxRows);
  IDenseVector_Size(d->colperm, d->maxCols);
  IDenseVector_Size(d->invcol, d->maxCols);
  IDenseVector_Size(d->marks, d->maxRows > d->maxCols ? d->maxRows : d->maxCols);
  IDenseVector_Size(d->singularRows, d->maxCols);
  IDenseVector_Size(d->singularPositions, d->maxCols);
  d->singularCount = 0;
  DenseVector_Size(d->work, d->maxRows);
}

// Factors B = J(:, basis) with complete pivoting.  0: factored; 3: a pivot
// below factorization_pivot_tolerance was met (the inverse permutations hold
// the pivots taken; the object must not be solved with).  A basis larger than
// the capacities grows them first (the basis is written into F in full).
int Dense_Factor(void *object, SparseMatrix *J, IDenseVector *basis) {
  Dense_Method *d = Object(object);
  const int m = SparseMatrix_GetRows(J);
  const int n = IDenseVector_GetDimension(basis);
  d->updates = 0;
  if (n != m) Error("Basis: Factor: need square system.\n");
  if (m > d->maxRows || n > d->maxCols) Dense_Size(d, m, n, 0);
  d->m = m;
  d->n = n;
  d->size = m * n;

  DenseMatrix_Zero(d->F, m, n);
  double **F = d->F->rowPointers - 1;  // F[i][j - 1] is F(i, j)
  int *rowperm = IDenseVector_Array(d->rowperm) - 1;
  int *colperm = IDenseVector_Array(d->colperm) - 1;
  for (int i = 1; i <= m; ++i) rowperm[i] = i;
  for (int k = 1; k <= n; ++k) colperm[k] = k;
  IDenseVector_SetDimension(d->rowperm, m);
  IDenseVector_SetDimension(d->colperm, n);
  IDenseVector_SetDimension(d->invrow, m);
  IDenseVector_SetDimension(d->invcol, n);

  // Scatter the basis columns.
  const int *colStart = IDenseVector_Array(SparseMatrix_GetColArray(J)) - 1;
  const int *colLen = IDenseVector_Array(SparseMatrix_GetLenArray(J)) - 1;
  const int *rowIndex = IDenseVector_Array(SparseMatrix_GetRowArray(J)) - 1;
  const double *value = DenseVector_Array(SparseMatrix_GetDataArray(J)) - 1;
  const int *cols = IDenseVector_Array(basis) - 1;
  const int jCols = SparseMatrix_GetCols(J);
  for (int i = 1; i <= n; ++i) {
    const int c = cols[i];
    if (c < 1 || c > jCols) Error("Basis: Factor: basis column %d outside 1..%d.\n", c, jCols);
    const int first = colStart[c], last = colStart[c] + colLen[c] - 1;
    for (int l = first; l <= last; ++l) {
      const int r = rowIndex[l];
      if (r < 1 || r > m) Error("Basis: Factor: row index %d outside 1..%d.\n", r, m);
      F[r][i - 1] = value[l];
    }
  }

  if (n == 0) return EndFactor(d, 0);  // nothing to factor
  const double tolerance = BasisOptions[OPT_FACTORIZATION_PIVOT_TOLERANCE].doubleValue;
  for (int k = 1; k <= n - 1; ++k) {
    // Each column costs O(n^2): an interrupt, or the solve's deadline, ends
    // the factorization here by the solve's jump.
    Interrupt_CheckDeadlineNow();
    // Pivot: the largest magnitude of the remaining block, first in
    // row-by-row order, the diagonal winning ties.
    double best = fabs(F[k][k - 1]);
    int pr = k, pc = k;
    for (int r = k; r <= m; ++r) {
      const double *rowR = F[r];
      for (int c = k; c <= n; ++c) {
        const double a = fabs(rowR[c - 1]);
        if (a > best) {
          best = a;
          pr = r;
          pc = c;
        }
      }
    }
    if (best < tolerance) return EndFactor(d, k - 1);
    if (pr != k) {
      int t = rowperm[pr];
      rowperm[pr] = rowperm[k];
      rowperm[k] = t;
      double *p = F[pr];
      F[pr] = F[k];
      F[k] = p;
    }
    if (pc != k) {
      int t = colperm[pc];
      colperm[pc] = colperm[k];
      colperm[k] = t;
      for (int r = 1; r <= m; ++r) {
        double v = F[r][pc - 1];
        F[r][pc - 1] = F[r][k - 1];
        F[r][k - 1] = v;
      }
    }
    const double *pivotRow = F[k];
    const double pivot = pivotRow[k - 1];
    for (int r = k + 1; r <= m; ++r) {
      double *rowR = F[r];
      const double multiplier = rowR[k - 1] / pivot;
      rowR[k - 1] = multiplier;
      for (int c = k + 1; c <= n; ++c) rowR[c - 1] -= multiplier * pivotRow[c - 1];
    }
  }
  return EndFactor(d, tolerance > fabs(F[n][n - 1]) ? n - 1 : n);
}

// Replaces the column at basis position `position` (basis already holds the
// entering column there).  Refactors when exactly factorization_update_limit
// updates have been made (1, or 3 when the refactorization is singular);
// otherwise removes the leaving column from U, restores the triangle with
// plain or interchange steps and appends the entering column as the last
// pivot column (2).
int Dense_Replace(void *object, SparseMatrix *J, IDenseVector *basis, int position) {
  Dense_Method *d = Object(object);
  if (d->updates == BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue) {
    int status = Dense_Factor(d, J, basis);
    return status != BASIS_FACTORED ? status : BASIS_REFACTORED;
  }
  const int m = d->m, n = d->n;
  if (position < 1 || position > n)
    Error("Basis: Replace: position %d outside 1..%d.\n", position, n);
  double **F = d->F->rowPointers - 1;
  int *rowperm = IDenseVector_Array(d->rowperm) - 1;
  int *colperm = IDenseVector_Array(d->colperm) - 1;
  const int *invrow = IDenseVector_Array(d->invrow) - 1;
  const int *invcol = IDenseVector_Array(d->invcol) - 1;
  const int p = invcol[position];

  for (int j = p; j <= n - 1; ++j) {
    for (int r = 1; r <= p - 1; ++r) F[r][j - 1] = F[r][j];
    double *rowJ = F[j];
    double *rowJ1 = F[j + 1];
    const double o = rowJ[j];           // F(j, j+1)
    const double t = rowJ1[j - 1];      // F(j+1, j)
    const double u = rowJ1[j];          // F(j+1, j+1)
    int interchange;
    if (o == 0.0) {
      interchange = 1;
    } else {
      const double v = o * t + u;
      if (v == 0.0) {
        interchange = 0;
      } else {
        const double lhs = fmax(1.0, fabs(t)) * fmax(fabs(o / v), fabs(u / v));
        interchange = !(lhs >= fmax(1.0, fabs(u / o)));
      }
    }
    if (!interchange) {
      const double w = u / o;
      rowJ[j - 1] = o;
      rowJ1[j - 1] += w;
      for (int r = j + 2; r <= m; ++r) F[r][j - 1] += w * F[r][j];
      for (int c = j + 1; c <= n - 1; ++c) {
        rowJ[c - 1] = rowJ[c];
        rowJ1[c] -= w * rowJ[c - 1];
      }
    } else {
      for (int c = 1; c <= j - 1; ++c) {
        double g = rowJ[c - 1];
        rowJ[c - 1] = rowJ1[c - 1];
        rowJ1[c - 1] = g;
      }
      int s = rowperm[j];
      rowperm[j] = rowperm[j + 1];
      rowperm[j + 1] = s;
      const double dd = rowJ1[j - 1];  // F(j+1, j)
      const double e = rowJ[j];        // F(j, j+1)
      const double f = rowJ1[j] + dd * e;
      const double ef = e / f;
      rowJ1[j - 1] = ef;
      rowJ[j - 1] = f;
      for (int r = j + 2; r <= m; ++r) {
        double *rowR = F[r];
        const double g = rowR[j];
        rowR[j] = rowR[j - 1] - dd * g;
        rowR[j - 1] = g + ef * rowR[j];
      }
      for (int c = j + 1; c <= n - 1; ++c) {
        const double g = rowJ[c];
        rowJ[c - 1] = rowJ1[c] + dd * g;
        rowJ1[c] = g - ef * rowJ[c - 1];
      }
    }
  }

  // The leaving position becomes the last pivot column.
  const int leaving = colperm[p];
  for (int s = p; s <= n - 1; ++s) colperm[s] = colperm[s + 1];
  colperm[n] = leaving;
  SetInverses(d, n);

  // New last column of U: L^-1 P times the entering column.
  double *work = DenseVector_Array(d->work) - 1;
  for (int r = 1; r <= m; ++r) work[r] = 0.0;
  const int c = IDenseVector_Array(basis)[position - 1];
  const int jCols = SparseMatrix_GetCols(J);
  if (c < 1 || c > jCols) Error("Basis: Factor: basis column %d outside 1..%d.\n", c, jCols);
  const int *colStart = IDenseVector_Array(SparseMatrix_GetColArray(J)) - 1;
  const int *colLen = IDenseVector_Array(SparseMatrix_GetLenArray(J)) - 1;
  const int *rowIndex = IDenseVector_Array(SparseMatrix_GetRowArray(J)) - 1;
  const double *value = DenseVector_Array(SparseMatrix_GetDataArray(J)) - 1;
  for (int l = colStart[c]; l <= colStart[c] + colLen[c] - 1; ++l) {
    const int r = rowIndex[l];
    if (r < 1 || r > m) Error("Basis: Factor: row index %d outside 1..%d.\n", r, m);
    work[invrow[r]] = value[l];
  }
  for (int j = 2; j <= m; ++j) {
    const double *rowJ = F[j];
    double sum = 0.0;
    for (int k = 1; k <= j - 1; ++k) sum += rowJ[k - 1] * work[k];
    work[j] -= sum;
  }
  for (int r = 1; r <= m; ++r) F[r][n - 1] = work[r];
  d->updates += 1;
  return BASIS_UPDATED;
}

// x = B^-1 rhs; the size of x becomes n.  x may be rhs.
int Dense_Solve(void *object, DenseVector *x, DenseVector *rhs) {
  Dense_Method *d = Object(object);
  const int m = d->m, n = d->n;
  double **F = d->F->rowPointers - 1;
  double *work = DenseVector_Array(d->work) - 1;
  const int *invrow = IDenseVector_Array(d->invrow) - 1;
  const int *colperm = IDenseVector_Array(d->colperm) - 1;
  const double *b = DenseVector_Array(rhs) - 1;
  DenseVector_SetDimension(x, n);
  if (n == 0) return 0;
  for (int i = 1; i <= m; ++i) work[invrow[i]] = b[i];
  for (int i = 2; i <= m; ++i) {
    const double *rowI = F[i];
    double s = work[i];
    for (int k = 1; k <= i - 1; ++k) s -= rowI[k - 1] * work[k];
    work[i] = s;
  }
  work[m] /= F[m][m - 1];
  for (int i = m - 1; i >= 1; --i) {
    const double *rowI = F[i];
    double s = work[i];
    for (int k = i + 1; k <= m; ++k) s -= rowI[k - 1] * work[k];
    work[i] = s / rowI[i - 1];
  }
  double *out = DenseVector_Array(x) - 1;
  for (int k = 1; k <= n; ++k) out[colperm[k]] = work[k];
  return 0;
}

// x = B'^-1 rhs; the size of x becomes n.  x may be rhs.
int Dense_SolveT(void *object, DenseVector *x, DenseVector *rhs) {
  Dense_Method *d = Object(object);
  const int m = d->m, n = d->n;
  double **F = d->F->rowPointers - 1;
  double *work = DenseVector_Array(d->work) - 1;
  const int *invcol = IDenseVector_Array(d->invcol) - 1;
  const int *rowperm = IDenseVector_Array(d->rowperm) - 1;
  const double *b = DenseVector_Array(rhs) - 1;
  DenseVector_SetDimension(x, n);
  if (n == 0) return 0;
  for (int i = 1; i <= n; ++i) work[invcol[i]] = b[i];
  for (int i = 1; i <= n; ++i) {
    const double *rowI = F[i];
    const double wi = work[i] / rowI[i - 1];
    work[i] = wi;
    for (int s = i + 1; s <= n; ++s) work[s] -= rowI[s - 1] * wi;
  }
  for (int i = m; i >= 1; --i) {
    const double *rowI = F[i];
    const double wi = work[i];
    for (int r = i - 1; r >= 1; --r) work[r] -= rowI[r - 1] * wi;
  }
  double *out = DenseVector_Array(x) - 1;
  for (int k = 1; k <= m; ++k) out[rowperm[k]] = work[k];
  return 0;
}

// The repair list of the last factorization, built at the first call after
// it: the rows of the pivots taken are marked, and every position without a
// pivot is paired with a free row (see Basis_PairDependentColumns).
int Dense_NumSingular(void *object) {
  Dense_Method *d = Object(object);
  if (d->pivots >= d->n) return 0;
  if (d->singularCount < 0) {
    int *marks = IDenseVector_Array(d->marks);
    const int *rowperm = IDenseVector_Array(d->rowperm) - 1;
    for (int r = 0; r < d->m; ++r) marks[r] = 0;
    for (int i = 1; i <= d->pivots; ++i) marks[rowperm[i] - 1] = 1;
    d->singularCount =
        Basis_PairDependentColumns(d->m, d->n, DependentPosition, d, marks,
                                   IDenseVector_Array(d->singularRows),
                                   IDenseVector_Array(d->singularPositions));
  }
  return d->singularCount;
}

void Dense_GetSingular(void *object, int k, int *row, int *position) {
  Dense_Method *d = Object(object);
  const int count = Dense_NumSingular(d);
  Basis_RepairPair(k, count, IDenseVector_Array(d->singularRows),
                   IDenseVector_Array(d->singularPositions), row, position);
}

}  // extern "C"
