// The umfpack basis method (see basis_umfpack.h).
#include "factor/basis_umfpack.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core/dense_vector.h"
#include "core/error.h"
#include "core/idense_vector.h"
#include "core/memory.h"
#include "core/sparse_matrix.h"
#include "factor/basis.h"
#include "factor/basis_options.h"
#include "factor/blas_threads.h"
#include "tolmir_error.h"
#include "tolmir_memory.h"
#include "tolmir_output.h"

extern "C" {
SharedLibrary_Procedure UMFPACK_DefaultsProcedure = nullptr;
SharedLibrary_Procedure UMFPACK_FreeSymbolicProcedure = nullptr;
SharedLibrary_Procedure UMFPACK_FreeNumericProcedure = nullptr;
SharedLibrary_Procedure UMFPACK_SymbolicProcedure = nullptr;
SharedLibrary_Procedure UMFPACK_NumericProcedure = nullptr;
SharedLibrary_Procedure UMFPACK_GetNumericProcedure = nullptr;
SharedLibrary_Procedure UMFPACK_SolveProcedure = nullptr;
}

namespace {

const char *const kModule = "UMFPACK";

const SharedLibrary_Entry kProcedures[7] = {
    {"umfpack_di_defaults", &UMFPACK_DefaultsProcedure},
    {"umfpack_di_free_symbolic", &UMFPACK_FreeSymbolicProcedure},
    {"umfpack_di_free_numeric", &UMFPACK_FreeNumericProcedure},
    {"umfpack_di_symbolic", &UMFPACK_SymbolicProcedure},
    {"umfpack_di_numeric", &UMFPACK_NumericProcedure},
    {"umfpack_di_get_numeric", &UMFPACK_GetNumericProcedure},
    {"umfpack_di_solve", &UMFPACK_SolveProcedure},
};

template <typename T>
T Procedure(SharedLibrary_Procedure p) {
  return reinterpret_cast<T>(p);
}

inline Option &Opt(int index) { return BasisOptions[index]; }

template <typename T>
T *AllocateArray(int64_t count) {
  return static_cast<T *>(Memory_AllocateArray(count, sizeof(T)));
}

void FreeArray(void *p) {
  if (p != nullptr) Memory_Free(p);
}

// The sort buffer holds one column of J: maxM entries.
void AllocateRowArrays(UMFPACK_Method *obj) {
  obj->sortBuffer = AllocateArray<UMFPACK_SortEntry>(obj->maxM);
}

void FreeRowArrays(UMFPACK_Method *obj) {
  FreeArray(obj->sortBuffer);
  obj->sortBuffer = nullptr;
}

// UMFPACK factors the n x n basis: its permutations, pivots and row scale
// factors, and the repair list, have n entries.
void AllocateColumnArrays(UMFPACK_Method *obj) {
  obj->Ap = AllocateArray<int>((int64_t)obj->maxN + 1);
  obj->analysedAp = AllocateArray<int>((int64_t)obj->maxN + 1);
  obj->P = AllocateArray<int>(obj->maxN);
  obj->Q = AllocateArray<int>(obj->maxN);
  obj->Dx = AllocateArray<double>(obj->maxN);
  obj->Rs = AllocateArray<double>(obj->maxN);
  obj->columnOk = AllocateArray<int>(obj->maxN);
  obj->singularRows = AllocateArray<int>(obj->maxN);
  obj->singularPositions = AllocateArray<int>(obj->maxN);
  obj->rowMarks = AllocateArray<int>(obj->maxN);
  obj->rowSlot = AllocateArray<int>(obj->maxN);
  obj->slotRow = AllocateArray<int>(obj->maxN);
  obj->movedSlots = AllocateArray<int>(obj->maxN);
  obj->permutedRhs = AllocateArray<double>(obj->maxN);
}

void FreeColumnArrays(UMFPACK_Method *obj) {
  void *arrays[] = {obj->Ap,           obj->analysedAp,        obj->P,
                    obj->Q,            obj->Dx,                obj->Rs,
                    obj->columnOk,     obj->singularRows,      obj->singularPositions,
                    obj->rowMarks,     obj->rowSlot,           obj->slotRow,
                    obj->movedSlots,   obj->permutedRhs};
  for (void *p : arrays) FreeArray(p);
  obj->Ap = obj->analysedAp = obj->P = obj->Q = obj->columnOk = obj->singularRows =
      obj->singularPositions = obj->rowMarks = obj->rowSlot = obj->slotRow = obj->movedSlots =
          nullptr;
  obj->Dx = obj->Rs = obj->permutedRhs = nullptr;
  obj->analysedN = -1;  // the kept pattern is gone
}

void AllocateEntryArrays(UMFPACK_Method *obj) {
  obj->Ai = AllocateArray<int>(obj->maxNnz);
  obj->Ax = AllocateArray<double>(obj->maxNnz);
  obj->analysedAi = AllocateArray<int>(obj->maxNnz);
}

void FreeEntryArrays(UMFPACK_Method *obj) {
  FreeArray(obj->Ai);
  FreeArray(obj->Ax);
  FreeArray(obj->analysedAi);
  obj->Ai = obj->analysedAi = nullptr;
  obj->Ax = nullptr;
  obj->analysedN = -1;  // the kept pattern is gone
}

void FreeSymbolic(UMFPACK_Method *obj) {
  if (obj->Symbolic != nullptr) Procedure<UMFPACK_FreeType>(UMFPACK_FreeSymbolicProcedure)(&obj->Symbolic);
  obj->Symbolic = nullptr;
  obj->analysedN = -1;
}

// True when Symbolic was computed from the current pattern (Ap, Ai of n
// columns and nnz entries) under the current Control.
bool AnalysisFits(const UMFPACK_Method *obj) {
  if (obj->Symbolic == nullptr || obj->analysedN != obj->n || obj->analysedNnz != obj->nnz)
    return false;
  return memcmp(obj->analysedControl, obj->Control, sizeof obj->Control) == 0 &&
         memcmp(obj->analysedAp, obj->Ap, sizeof(int) * ((size_t)obj->n + 1)) == 0 &&
         memcmp(obj->analysedAi, obj->Ai, sizeof(int) * (size_t)obj->nnz) == 0;
}

// Records the pattern and the controls of a successful symbolic step.
void KeepAnalysis(UMFPACK_Method *obj) {
  memcpy(obj->analysedControl, obj->Control, sizeof obj->Control);
  memcpy(obj->analysedAp, obj->Ap, sizeof(int) * ((size_t)obj->n + 1));
  memcpy(obj->analysedAi, obj->Ai, sizeof(int) * (size_t)obj->nnz);
  obj->analysedN = obj->n;
  obj->analysedNnz = obj->nnz;
}

void FreeNumeric(UMFPACK_Method *obj) {
  if (obj->Numeric != nullptr) Procedure<UMFPACK_FreeType>(UMFPACK_FreeNumericProcedure)(&obj->Numeric);
  obj->Numeric = nullptr;
}

// The basis matrix into the log after a failed symbolic step, in the
// basis's own rows (rows outside the basis's size, which UMFPACK refuses,
// were not relabelled).
void PrintMatrix(const UMFPACK_Method *obj) {
  Output_Printf(OUTPUT_LOG, "cols = %5d\n", obj->n);
  for (int j = 1; j <= obj->n; ++j)
    for (int p = obj->Ap[j - 1]; p < obj->Ap[j]; ++p) {
      const int r = obj->Ai[p];
      const int row = r >= 0 && r < obj->n ? obj->slotRow[r] : r;
      Output_Printf(OUTPUT_LOG, "(%5d,%5d) = %e\n", row + 1, j, obj->Ax[p]);
    }
}

// A column is dependent when its pivot is below factorization_pivot_tolerance.
int DependentColumn(const void *data, int j) { return static_cast<const int *>(data)[j - 1] < 1; }

// Pairs each column whose pivot is below factorization_pivot_tolerance
// with a row not used by an acceptable pivot (Basis_PairDependentColumns).
void BuildRepairList(UMFPACK_Method *obj) {
  int n = obj->n;
  int doRecip = 0;
  int status = Procedure<UMFPACK_GetNumericType>(UMFPACK_GetNumericProcedure)(
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, obj->P, obj->Q, obj->Dx, &doRecip,
      obj->Rs, obj->Numeric);
  if (status != 0) Error("umfpack_di_get_numeric() failed: %d\n", status);

  double tolerance = Opt(OPT_FACTORIZATION_PIVOT_TOLERANCE).doubleValue;
  int *ok = obj->columnOk, *marks = obj->rowMarks;
  for (int j = 0; j < n; ++j) ok[j] = 0;
  for (int i = 0; i < n; ++i) {
    int q = obj->Q[i];
    ok[q] = 1;
    if (fabs(obj->Dx[i]) < tolerance) ok[q] = 0;
  }
  for (int r = 0; r < n; ++r) marks[r] = 0;
  for (int i = 0; i < n; ++i)
    if (ok[obj->Q[i]] > 0) marks[obj->slotRow[obj->P[i]]] = 1;
  obj->listCount = Basis_PairDependentColumns(n, n, DependentColumn, ok, marks, obj->singularRows,
                                              obj->singularPositions);
  obj->listMade = 1;
}

// Relative residual of the check solve with the current numeric factors:
// b = the row sums of |B| (every row gets a right-hand side of its own
// size), x from UMFPACK into the Schur layer's y0, the product B x
// accumulated into its xb (both are rewritten by every solve).  Returns
// infinity when the solve fails.
double CheckResidual(UMFPACK_Method *obj) {
  const int n = obj->n;
  double *b = obj->blu.xb, *x = obj->blu.y0;
  for (int i = 0; i < n; ++i) b[i] = 0.0;
  double normB = 0.0;
  for (int j = 0; j < n; ++j)
    for (int p = obj->Ap[j]; p < obj->Ap[j + 1]; ++p) b[obj->Ai[p]] += fabs(obj->Ax[p]);
  for (int i = 0; i < n; ++i) normB = fmax(normB, b[i]);
  int status = Procedure<UMFPACK_SolveType>(UMFPACK_SolveProcedure)(
      0, obj->Ap, obj->Ai, obj->Ax, x, b, obj->Numeric, obj->Control, obj->Info);
  if (status != 0) return HUGE_VAL;
  // r = b - B x, overwriting b (its norm is that of B's rows, normB).
  double normX = 0.0;
  for (int j = 0; j < n; ++j) {
    normX = fmax(normX, fabs(x[j]));
    for (int p = obj->Ap[j]; p < obj->Ap[j + 1]; ++p) b[obj->Ai[p]] -= obj->Ax[p] * x[j];
  }
  double normR = 0.0;
  for (int i = 0; i < n; ++i) normR = fmax(normR, fabs(b[i]));
  if (!(normR == normR) || !(normX == normX)) return HUGE_VAL;  // NaN in the factors
  const double scale = normB * normX + normB;
  return scale > 0.0 ? normR / scale : 0.0;
}

Basis_Interface umfpackInterface = {UMFPACK_Create, UMFPACK_Destroy,     UMFPACK_Size,
                                    UMFPACK_Factor, UMFPACK_Replace,     UMFPACK_Solve,
                                    nullptr,        UMFPACK_NumSingular, UMFPACK_GetSingular,
                                    nullptr};

}  // namespace

extern "C" {

const double UMFPACK_METHOD_TIGHTER_TOLERANCES[UMFPACK_METHOD_TIGHTER_COUNT] = {0.5, 0.9};

Basis_Interface *UMFPACK_Interface(void) { return &umfpackInterface; }

void Basis_UMFPACK(void) { Basis_SetInterface(&umfpackInterface); }

char *UMFPACK_DefaultLibraryName(char *buffer, int capacity) {
  if (buffer == nullptr || capacity < 1) return buffer;
#if defined(_WIN32)
  const char *chosen = "umfpack.dll";
#elif defined(__APPLE__)
  const char *names[2] = {"libumfpack.dylib", "libumfpack.6.dylib"};
  const char *chosen = SharedLibrary_FirstLoadable(names, 2);
#else
  const char *names[3] = {"libumfpack.so", "libumfpack.so.6", "libumfpack.so.5"};
  const char *chosen = SharedLibrary_FirstLoadable(names, 3);
#endif
  strncpy(buffer, chosen, (size_t)capacity - 1);
  buffer[capacity - 1] = '\0';
  return buffer;
}

int UMFPACK_CompareInt(const void *a, const void *b) {
  int ra = static_cast<const UMFPACK_SortEntry *>(a)->row;
  int rb = static_cast<const UMFPACK_SortEntry *>(b)->row;
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

void *UMFPACK_Create(int m, int n, int nnz) {
  if (m < 0) m = 0;
  if (n < 0) n = 0;
  if (nnz < 0) nnz = 0;
  UMFPACK_Method *obj = static_cast<UMFPACK_Method *>(Memory_Allocate(sizeof(UMFPACK_Method)));
  memset(obj, 0, sizeof *obj);
  obj->library.handle = nullptr;
  obj->library.count = 7;
  obj->library.table = kProcedures;
  obj->analysedN = -1;
  Error_Guard(UMFPACK_Destroy, obj);

  const char *given =
      Opt(OPT_FACTORIZATION_LIBRARY_NAME).intValue != 0 ? Basis_LibraryName() : nullptr;
  SharedLibrary_OpenForMethod(&obj->library, "umfpack", "umfpack", given,
                              UMFPACK_DefaultLibraryName, obj->fileName, sizeof obj->fileName, obj);

  BLU_CreateForBasis(&obj->blu, m);
  obj->maxM = m;
  obj->maxN = n;
  obj->maxNnz = nnz;
  Procedure<UMFPACK_DefaultsType>(UMFPACK_DefaultsProcedure)(obj->Control);
  obj->symmetricTolerance = obj->Control[UMFPACK_METHOD_SYMMETRIC_PIVOT_TOLERANCE];
  AllocateRowArrays(obj);
  AllocateColumnArrays(obj);
  AllocateEntryArrays(obj);
  Error_Unguard();
  return obj;
}

void UMFPACK_Destroy(void *object) {
  if (object == nullptr) return;
  UMFPACK_Method *obj = static_cast<UMFPACK_Method *>(object);
  BLU_Destroy(&obj->blu);
  FreeSymbolic(obj);
  FreeNumeric(obj);
  FreeRowArrays(obj);
  FreeColumnArrays(obj);
  FreeEntryArrays(obj);
  // The library stays loaded.
  Memory_Free(obj);
}

void UMFPACK_Size(void *object, int m, int n, int nnz) {
  UMFPACK_Method *obj = static_cast<UMFPACK_Method *>(object);
  if (obj->maxM < m) {
    FreeRowArrays(obj);
    obj->maxM = m;
    AllocateRowArrays(obj);
    BLU_Destroy(&obj->blu);
    BLU_CreateForBasis(&obj->blu, m);
  }
  if (obj->maxN < n) {
    FreeColumnArrays(obj);
    obj->maxN = n;
    AllocateColumnArrays(obj);
  }
  if (obj->maxNnz < nnz) {
    FreeEntryArrays(obj);
    obj->maxNnz = nnz;
    AllocateEntryArrays(obj);
  }
}

}  // extern "C"

namespace {

// Relabels the rows of the basis so that as many columns as possible have
// an entry on the diagonal: a column with one entry claims that entry's
// row, then every other column, in basis order, the row of its largest
// entry among the rows not yet claimed; the positions left over take the
// rows left over in increasing order.  Bases of complementarity problems
// hold slack columns and columns of a Jacobian whose diagonal dominates in
// arbitrary positions; with the diagonal in place what remains after
// UMFPACK's singletons is (nearly) a principal submatrix of the Jacobian,
// which UMFPACK orders by its symmetric strategy, with much less fill on
// grid problems than its column ordering of the unrelabelled matrix.
// The relabelling changes neither the solutions nor the pivots' sizes.
void AssignRowSlots(UMFPACK_Method *obj, SparseMatrix *J, IDenseVector *basis) {
  const int n = obj->n;
  const int *cols = IDenseVector_Array(basis);
  const int *start = IDenseVector_Array(SparseMatrix_GetColArray(J));
  const int *length = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  const int *rows = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  const double *values = DenseVector_Array(SparseMatrix_GetDataArray(J));
  int *rowSlot = obj->rowSlot, *slotRow = obj->slotRow;
  for (int r = 0; r < n; ++r) rowSlot[r] = slotRow[r] = -1;
  for (int pass = 0; pass < 2; ++pass) {
    for (int j = 0; j < n; ++j) {
      const int c = cols[j] - 1;
      if ((length[c] == 1) != (pass == 0) || slotRow[j] >= 0) continue;
      int best = -1;
      double big = -1.0;
      for (int t = start[c] - 1; t < start[c] - 1 + length[c]; ++t) {
        const int r = rows[t] - 1;
        if (r < 0 || r >= n || rowSlot[r] >= 0) continue;
        const double size = fabs(values[t]);
        if (size > big) {
          big = size;
          best = r;
        }
      }
      if (best < 0) continue;
      rowSlot[best] = j;
      slotRow[j] = best;
    }
  }
  int r = 0;
  for (int j = 0; j < n; ++j) {
    if (slotRow[j] >= 0) continue;
    while (rowSlot[r] >= 0) ++r;
    rowSlot[r] = j;
    slotRow[j] = r;
  }
  // The slots whose row moved: a solve copies the right-hand side and
  // fetches only these.
  int moved = 0;
  for (int j = 0; j < n; ++j)
    if (slotRow[j] != j) obj->movedSlots[moved++] = j;
  obj->movedCount = moved;
}

// Columns up to this length are sorted by insertion, longer ones by qsort.
const int kInsertionSortLength = 32;

// Factor without forgetting the tolerances kept from earlier factorizations.
int Refactor(UMFPACK_Method *obj, SparseMatrix *J, IDenseVector *basis) {
  obj->listMade = 0;
  int m = SparseMatrix_GetRows(J);
  int n = IDenseVector_GetDimension(basis);
  const int *cols = IDenseVector_Array(basis);
  const int *start = IDenseVector_Array(SparseMatrix_GetColArray(J));
  const int *length = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  const int *rows = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  const double *values = DenseVector_Array(SparseMatrix_GetDataArray(J));
  int columns = SparseMatrix_GetCols(J);

  int64_t total = Basis_CountEntries(J, basis);
  if (total > INT_MAX)
    Error(TOLMIR_INTERNAL_FORMAT, kModule, __LINE__, "Factor", "too many entries in the basis");
  // The row and column arrays follow the basis; the entry arrays grow to
  // the basis's entries.
  if (m > obj->maxM || n > obj->maxN) UMFPACK_Size(obj, m, n, 0);
  if (n > obj->blu.maxM) {  // the solve writes n values into y0
    BLU_Destroy(&obj->blu);
    BLU_CreateForBasis(&obj->blu, n);
  }
  if (total > obj->maxNnz) {
    FreeEntryArrays(obj);
    obj->maxNnz = (int)total;
    AllocateEntryArrays(obj);
  }
  obj->m = m;
  obj->n = n;
  AssignRowSlots(obj, J, basis);

  int k = 0;
  for (int j = 1; j <= n; ++j) {
    obj->Ap[j - 1] = k;
    int c = cols[j - 1] - 1;
    int len = length[c];
    // The sort buffer holds maxM entries: a longer column has repeated or
    // foreign rows and cannot be a column of a basis.
    if (len > obj->maxM)
      Error("Factorization: basis column %d has %d entries, more than the %d the method holds.\n",
            j, len, obj->maxM);
    const int *columnRows = rows + (start[c] - 1);
    const double *columnValues = values + (start[c] - 1);
    // Columns come with ascending rows from most callers; only the others
    // go through the sort (whose result is the same on ascending rows).
    bool ascending = true;
    for (int t = 0; t < len; ++t) {
      // Rows past the basis's size (which UMFPACK refuses) keep their number.
      const int r = columnRows[t] - 1;
      obj->Ai[k + t] = r >= 0 && r < n ? obj->rowSlot[r] : r;
      obj->Ax[k + t] = columnValues[t];
      if (t > 0 && obj->Ai[k + t] < obj->Ai[k + t - 1]) ascending = false;
    }
    if (!ascending && len <= kInsertionSortLength) {
      // Short columns (a Jacobian column with a relabelled row or two) are
      // sorted in place by insertion.
      int *ai = obj->Ai + k;
      double *ax = obj->Ax + k;
      for (int t = 1; t < len; ++t) {
        const int row = ai[t];
        const double value = ax[t];
        int u = t;
        for (; u > 0 && ai[u - 1] > row; --u) {
          ai[u] = ai[u - 1];
          ax[u] = ax[u - 1];
        }
        ai[u] = row;
        ax[u] = value;
      }
    } else if (!ascending) {
      for (int t = 0; t < len; ++t) {
        obj->sortBuffer[t].row = obj->Ai[k + t];
        obj->sortBuffer[t].value = obj->Ax[k + t];
      }
      qsort(obj->sortBuffer, (size_t)len, sizeof(UMFPACK_SortEntry), UMFPACK_CompareInt);
      for (int t = 0; t < len; ++t) {
        obj->Ai[k + t] = obj->sortBuffer[t].row;
        obj->Ax[k + t] = obj->sortBuffer[t].value;
      }
    }
    k += len;
  }
  obj->Ap[n] = k;
  obj->nnz = k;

  // The tolerances of the option (UMFPACK's own for symmetric pivots), or
  // the tighter ones an earlier factorization of this run needed.
  obj->Control[UMFPACK_METHOD_PIVOT_TOLERANCE] =
      fmax(Opt(OPT_FACTORIZATION_TOLERANCE).doubleValue, obj->keptTolerance);
  obj->Control[UMFPACK_METHOD_SYMMETRIC_PIVOT_TOLERANCE] =
      fmax(obj->symmetricTolerance, obj->keptTolerance);
  obj->Control[UMFPACK_METHOD_DROP_TOLERANCE] = Opt(OPT_FACTORIZATION_SMALL_TOLERANCE).doubleValue;
  // Each solve is one forward and one backward sweep: the refinement steps
  // UMFPACK makes by default (a product with B and another sweep each, on
  // workspace it allocates at every call) cost several solves, and the
  // Schur correction after them is not refined anyway.  The factors'
  // accuracy is checked below instead.
  obj->Control[UMFPACK_METHOD_REFINEMENT_STEPS] = 0;
  // UMFPACK's dense kernels run the BLAS on this thread only (see
  // blas_threads.h); the setting is put back before anything can jump.
  int threads = 0;
  int status = 0;
  if (AnalysisFits(obj)) {
    obj->analysesReused += 1;
  } else {
    FreeSymbolic(obj);
    threads = BlasThreads_Single(obj->library.handle);
    status = Procedure<UMFPACK_SymbolicType>(UMFPACK_SymbolicProcedure)(
        n, n, obj->Ap, obj->Ai, obj->Ax, &obj->Symbolic, obj->Control, obj->Info);
    BlasThreads_Restore(threads);
    if (status != 0) {
      // The numeric factors of the previous basis go too, so that nothing
      // describes a matrix other than the current one.
      FreeSymbolic(obj);
      FreeNumeric(obj);
      PrintMatrix(obj);
      return 3;
    }
    KeepAnalysis(obj);
  }
  // Threshold pivoting bounds each elimination step, not their product: on
  // grid bases the elements grow along the grid lines until the solves are
  // wrong while UMFPACK reports success.  Factors whose check solve leaves
  // too large a residual are made again with tighter pivot tolerances.
  for (;;) {
    FreeNumeric(obj);
    threads = BlasThreads_Single(obj->library.handle);
    status = Procedure<UMFPACK_NumericType>(UMFPACK_NumericProcedure)(
        obj->Ap, obj->Ai, obj->Ax, obj->Symbolic, &obj->Numeric, obj->Control, obj->Info);
    if (status == 0) {
      // The entries of L and U (UMFPACK counts the diagonal in both).
      obj->factorEntries = obj->Info[UMFPACK_METHOD_INFO_LNZ] + obj->Info[UMFPACK_METHOD_INFO_UNZ];
      obj->lastResidual = CheckResidual(obj);
    }
    BlasThreads_Restore(threads);
    if (status != 0) return 3;
    if (!(obj->lastResidual > UMFPACK_FACTOR_RESIDUAL_LIMIT)) break;
    double tighter = 0.0;
    for (int t = UMFPACK_METHOD_TIGHTER_COUNT - 1; t >= 0; --t)
      if (UMFPACK_METHOD_TIGHTER_TOLERANCES[t] > obj->Control[UMFPACK_METHOD_PIVOT_TOLERANCE])
        tighter = UMFPACK_METHOD_TIGHTER_TOLERANCES[t];
    if (tighter == 0.0) break;  // the tightest factors serve
    obj->Control[UMFPACK_METHOD_PIVOT_TOLERANCE] = tighter;
    obj->Control[UMFPACK_METHOD_SYMMETRIC_PIVOT_TOLERANCE] = tighter;
    obj->keptTolerance = tighter;
    obj->tightened += 1;
  }
  BLU_Reset(&obj->blu, cols, n);
  BLU_SizeColumns(&obj->blu, columns);
  // The updates may store about as many entries as the factors hold (and
  // always a few thousand, which cost less than the fixed costs of a call).
  obj->blu.entryLimit = fmax(obj->factorEntries, UMFPACK_METHOD_MIN_ENTRY_LIMIT);
  return 0;
}

}  // namespace

extern "C" {

int UMFPACK_Factor(void *object, SparseMatrix *J, IDenseVector *basis) {
  UMFPACK_Method *obj = static_cast<UMFPACK_Method *>(object);
  obj->keptTolerance = 0.0;
  return Refactor(obj, J, basis);
}

int UMFPACK_Replace(void *object, SparseMatrix *J, IDenseVector *basis, int position) {
  UMFPACK_Method *obj = static_cast<UMFPACK_Method *>(object);
  if (BLU_TryReplace(&obj->blu, J, basis, position)) return BASIS_UPDATED;
  int status = Refactor(obj, J, basis);
  return status == BASIS_FACTORED ? BASIS_REFACTORED : status;
}

int UMFPACK_Solve(void *object, DenseVector *x, DenseVector *rhs) {
  UMFPACK_Method *obj = static_cast<UMFPACK_Method *>(object);
  DenseVector_SetDimension(x, obj->n);
  const int threads = BlasThreads_Single(obj->library.handle);
  // The right-hand side in the relabelled rows: copied, then the moved
  // slots fetched from their rows (Lemke's bases move a few thousand rows
  // of 10^5); no copy when nothing moved (the crash's systems).
  const double *b = DenseVector_Array(rhs);
  if (obj->movedCount > 0) {
    memcpy(obj->permutedRhs, b, sizeof(double) * static_cast<size_t>(obj->n));
    for (int t = 0; t < obj->movedCount; ++t) {
      const int slot = obj->movedSlots[t];
      obj->permutedRhs[slot] = b[obj->slotRow[slot]];
    }
    b = obj->permutedRhs;
  }
  int status = Procedure<UMFPACK_SolveType>(UMFPACK_SolveProcedure)(
      0, obj->Ap, obj->Ai, obj->Ax, obj->blu.y0, b, obj->Numeric, obj->Control, obj->Info);
  BlasThreads_Restore(threads);
  if (status != 0) Error("umfpack_di_solve() failed: %d\n", status);
  return BLU_Solve(&obj->blu, DenseVector_Array(x));
}

int UMFPACK_NumSingular(void *object) {
  UMFPACK_Method *obj = static_cast<UMFPACK_Method *>(object);
  BuildRepairList(obj);
  return obj->listCount;
}

void UMFPACK_GetSingular(void *object, int k, int *row, int *position) {
  UMFPACK_Method *obj = static_cast<UMFPACK_Method *>(object);
  if (!obj->listMade) BuildRepairList(obj);
  Basis_RepairPair(k, obj->listCount, obj->singularRows, obj->singularPositions, row, position);
  if (obj->columnOk[*position - 1] > 0) Error("Nonsingular variable obtained.\n");
}

}  // extern "C"
