// Schur-complement update layer (see blu.h).
#include "factor/blu.h"

#include <math.h>
#include <string.h>

#include "core/error.h"
#include "core/memory.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "factor/basis_options.h"
#include "factor/lumod.h"
#include "tolmir_memory.h"

namespace {

const char *const kModule = "BLU";

template <typename T>
T *AllocateArray(int64_t count) {
  return static_cast<T *>(Memory_AllocateArray(count, sizeof(T)));
}

void FreeArray(void *p) {
  if (p != nullptr) Memory_Free(p);
}

// Columns with more entries above tol than slotSize are stored dense.
int SlotSize(int m, double threshold) {
  double fraction = threshold < 1.0 ? threshold : 1.0;  // a NaN counts as 1
  double size = ceil((double)m * fraction);
  if (!(size >= 1.0)) return 1;
  return (int)size;
}

// U(j, j) of the packed triangle with row length maxK (1-based j).
double Diagonal(const BLU *blu, int j) {
  int64_t index = (int64_t)(j - 1) * blu->maxK + ((int64_t)(3 - j) * j) / 2 - 1;
  return blu->U[index];
}

// Rows (0-based, increasing) of the entries of v above tol into nzList;
// returns their number.
int ListAboveTol(BLU *blu, const double *v) {
  int count = 0;
  for (int r = 0; r < blu->m; ++r)
    if (fabs(v[r]) > blu->tol) blu->nzList[count++] = r;
  return count;
}

// Writes v as the pairs listed in nzList (count of them) into sparse slot s.
void WriteSparse(BLU *blu, int s, const double *v, int count) {
  int offset = blu->sparseOffset[s];
  for (int t = 0; t < count; ++t) {
    int r = blu->nzList[t];
    blu->colRows[offset + t] = r;
    blu->colValues[offset + t] = v[r];
  }
  blu->sparseCount[s] = count;
}

// Stores v (m values) as the data of Schur column i (1-based) in a new slot.
void Store(BLU *blu, int i, const double *v) {
  int count = ListAboveTol(blu, v);
  BLU_Added *col = &blu->added[i - 1];
  if (count > blu->slotSize) {
    int s = blu->denseUsed;
    blu->denseOffset[s] = blu->denseNext;
    blu->denseOwner[s] = i;
    memcpy(blu->colValues + blu->denseNext, v, sizeof(double) * (size_t)blu->m);
    col->kind = BLU_DENSE;
    col->slot = s;
    blu->denseUsed += 1;
    blu->denseNext += blu->m;
  } else {
    int s = blu->sparseUsed;
    blu->sparseNext -= blu->slotSize;
    blu->sparseOffset[s] = blu->sparseNext;
    blu->sparseOwner[s] = i;
    WriteSparse(blu, s, v, count);
    col->kind = BLU_SPARSE;
    col->slot = s;
    blu->sparseUsed += 1;
  }
}

// Frees a slot: the last slot of that kind moves into it and its owner is
// told; the region shrinks by one slot.
void Free(BLU *blu, int slot, int kind) {
  if (kind == BLU_DENSE) {
    int last = blu->denseUsed - 1;
    if (slot != last) {
      memmove(blu->colValues + blu->denseOffset[slot], blu->colValues + blu->denseOffset[last],
              sizeof(double) * (size_t)blu->m);
      blu->denseOwner[slot] = blu->denseOwner[last];
      blu->added[blu->denseOwner[slot] - 1].slot = slot;
    }
    blu->denseUsed -= 1;
    blu->denseNext -= blu->m;
  } else {
    int last = blu->sparseUsed - 1;
    if (slot != last) {
      int to = blu->sparseOffset[slot], from = blu->sparseOffset[last];
      int count = blu->sparseCount[last];
      memmove(blu->colValues + to, blu->colValues + from, sizeof(double) * (size_t)count);
      memmove(blu->colRows + to, blu->colRows + from, sizeof(int) * (size_t)count);
      blu->sparseCount[slot] = count;
      blu->sparseOwner[slot] = blu->sparseOwner[last];
      blu->added[blu->sparseOwner[slot] - 1].slot = slot;
    }
    blu->sparseUsed -= 1;
    blu->sparseNext += blu->slotSize;
  }
}

// Replaces the data of Schur column i by v, in place when the storage kind
// stays, else through a new slot.
void Restore(BLU *blu, int i, const double *v) {
  int count = ListAboveTol(blu, v);
  int kind = count > blu->slotSize ? BLU_DENSE : BLU_SPARSE;
  BLU_Added *col = &blu->added[i - 1];
  if (kind == col->kind) {
    if (kind == BLU_DENSE) {
      memcpy(blu->colValues + blu->denseOffset[col->slot], v, sizeof(double) * (size_t)blu->m);
    } else {
      WriteSparse(blu, col->slot, v, count);
    }
    return;
  }
  Free(blu, col->slot, col->kind);
  Store(blu, i, v);
}

// Schur column k takes the place of column idx: idx's slot is freed and the
// slot holding column k's data is given to idx.
void Move(BLU *blu, int idx) {
  BLU_Added *target = &blu->added[idx - 1];
  Free(blu, target->slot, target->kind);
  if (idx == blu->k) return;  // the last column itself leaves
  const BLU_Added *source = &blu->added[blu->k - 1];
  target->slot = source->slot;
  target->kind = source->kind;
  if (source->kind == BLU_DENSE) {
    blu->denseOwner[source->slot] = idx;
  } else {
    blu->sparseOwner[source->slot] = idx;
  }
}

// y(1..maxK) = row j (0-based position) of the stored columns, by owner.
void RowExtract(BLU *blu, int j, double *y) {
  for (int i = 0; i < blu->maxK; ++i) y[i] = 0.0;
  for (int s = 0; s < blu->denseUsed; ++s)
    y[blu->denseOwner[s] - 1] = blu->colValues[blu->denseOffset[s] + j];
  for (int s = blu->sparseUsed - 1; s >= 0; --s) {
    int offset = blu->sparseOffset[s];
    for (int t = 0; t < blu->sparseCount[s]; ++t) {
      if (blu->colRows[offset + t] == j) {
        y[blu->sparseOwner[s] - 1] = blu->colValues[offset + t];
        break;
      }
    }
  }
}

// The first position (0-based) whose base column is b; -1 when none.
int BasePosition(const BLU *blu, int b) {
  for (int j = 0; j < blu->m; ++j)
    if (blu->baseCols[j] == b) return j;
  return -1;
}

// Position r (0-based) now holds column c: the list of moved positions
// follows.
void SetColumn(BLU *blu, int r, int c) {
  blu->curCols[r] = c;
  const bool moved = c != blu->baseCols[r];
  const int at = blu->movedIndex[r];
  if (moved && at < 0) {
    blu->movedIndex[r] = blu->moved;
    blu->movedList[blu->moved++] = r;
  } else if (!moved && at >= 0) {
    const int last = blu->movedList[--blu->moved];
    blu->movedList[at] = last;
    blu->movedIndex[last] = at;
    blu->movedIndex[r] = -1;
  }
}

void GrowScatter(BLU *blu, int size) {
  if (size <= blu->scatterSize) return;
  FreeArray(blu->scatter);
  blu->scatter = AllocateArray<double>(size);
  memset(blu->scatter, 0, sizeof(double) * (size_t)size);
  blu->scatterSize = size;
}

}  // namespace

extern "C" {

void BLU_Create(BLU *blu, int m, int maxK, double threshold, double tol) {
  if (m < 0) m = 0;
  if (maxK < 0) maxK = 0;
  memset(blu, 0, sizeof *blu);
  blu->threshold = threshold;
  blu->tol = tol;
  blu->maxM = m;
  blu->m = m;
  blu->maxK = maxK;
  blu->slotSize = SlotSize(m, threshold);
  blu->sparseNext = m * maxK;

  int64_t area = (int64_t)m * maxK;
  blu->y0 = AllocateArray<double>(m);
  blu->xb = AllocateArray<double>(m);
  blu->zs = AllocateArray<double>(maxK);
  blu->wk = AllocateArray<double>(maxK);
  blu->yrow = AllocateArray<double>(maxK);
  blu->zcol = AllocateArray<double>(maxK);
  blu->L = AllocateArray<double>((int64_t)maxK * maxK);
  blu->U = AllocateArray<double>((int64_t)maxK * (maxK + 1) / 2);
  blu->nzList = AllocateArray<int>(m);
  blu->colValues = AllocateArray<double>(area);
  blu->colRows = AllocateArray<int>(area);
  blu->replRow = AllocateArray<int>(maxK);
  blu->added = AllocateArray<BLU_Added>(maxK);
  blu->baseCols = AllocateArray<int>(m);
  blu->curCols = AllocateArray<int>(m);
  blu->movedList = AllocateArray<int>(m);
  blu->movedIndex = AllocateArray<int>(m);
  blu->denseOffset = AllocateArray<int>(maxK);
  blu->denseOwner = AllocateArray<int>(maxK);
  blu->sparseOffset = AllocateArray<int>(maxK);
  blu->sparseOwner = AllocateArray<int>(maxK);
  blu->sparseCount = AllocateArray<int>(maxK);
  GrowScatter(blu, 4 * m + 1);
  // Until the first reset every position holds column 1 of J and y0 is zero.
  for (int r = 0; r < m; ++r) blu->baseCols[r] = blu->curCols[r] = 0;
  for (int r = 0; r < m; ++r) blu->movedIndex[r] = -1;
  if (m > 0) memset(blu->y0, 0, sizeof(double) * (size_t)m);
}

void BLU_Destroy(BLU *blu) {
  void *arrays[] = {blu->y0,          blu->xb,          blu->zs,          blu->wk,
                    blu->yrow,        blu->zcol,        blu->L,           blu->U,
                    blu->scatter,     blu->nzList,      blu->colValues,   blu->colRows,
                    blu->replRow,     blu->added,       blu->baseCols,    blu->curCols,
                    blu->denseOffset, blu->denseOwner,  blu->sparseOffset, blu->sparseOwner,
                    blu->sparseCount, blu->movedList,  blu->movedIndex};
  for (void *p : arrays) FreeArray(p);
  double threshold = blu->threshold, tol = blu->tol;
  memset(blu, 0, sizeof *blu);
  blu->threshold = threshold;
  blu->tol = tol;
}

int BLU_NumUpdates(const BLU *blu) { return blu->k; }

int BLU_MaxUpdates(const BLU *blu) { return blu->maxK; }

void BLU_Reset(BLU *blu, const int *cols, int count) {
  if (count < 0) count = 0;
  if (blu->maxM < count) {
    int maxK = blu->maxK, scatterSize = blu->scatterSize;
    double threshold = blu->threshold, tol = blu->tol;
    BLU_Destroy(blu);
    BLU_Create(blu, count, maxK, threshold, tol);
    GrowScatter(blu, scatterSize);
  }
  int largest = 0;
  for (int i = 0; i < count; ++i) {
    if (cols[i] < 1)
      Error(TOLMIR_INTERNAL_FORMAT, kModule, __LINE__, "Reset", "column number below 1");
    if (cols[i] > largest) largest = cols[i];
  }
  GrowScatter(blu, largest);
  for (int i = 0; i < count; ++i) blu->baseCols[i] = blu->curCols[i] = cols[i] - 1;
  for (int i = 0; i < count; ++i) blu->movedIndex[i] = -1;
  blu->moved = 0;
  blu->m = count;
  blu->k = 0;
  blu->denseUsed = blu->denseNext = blu->sparseUsed = 0;
  blu->slotSize = SlotSize(count, blu->threshold);
  blu->sparseNext = count * blu->maxK;
}

void BLU_SizeColumns(BLU *blu, int columns) { GrowScatter(blu, columns); }

int BLU_Solve(BLU *blu, double *x) {
  const int m = blu->m, k = blu->k;
  for (int r = 0; r < m; ++r) x[r] = blu->y0[r];
  if (k == 0 && blu->moved == 0) return 0;
  // The values of the base columns: x = y0 - (stored columns) zs, with zs
  // the values of the added columns from the Schur complement.
  for (int i = 0; i < blu->maxK; ++i) blu->zs[i] = 0.0;
  if (k > 0) {
    for (int i = 0; i < k; ++i) blu->zcol[i] = blu->y0[blu->replRow[i]];
    int mode = 1, maxK = blu->maxK;
    Lprod(&mode, &maxK, &blu->k, blu->L, blu->zcol, blu->zs);
    Usolve(&mode, &maxK, &blu->k, blu->U, blu->zs);
  }
  for (int s = 0; s < blu->denseUsed; ++s) {
    const double *value = blu->colValues + blu->denseOffset[s];
    double z = blu->zs[blu->denseOwner[s] - 1];
    for (int r = 0; r < m; ++r) x[r] -= value[r] * z;
  }
  for (int s = blu->sparseUsed - 1; s >= 0; --s) {
    int offset = blu->sparseOffset[s];
    double z = blu->zs[blu->sparseOwner[s] - 1];
    for (int t = 0; t < blu->sparseCount[s]; ++t)
      x[blu->colRows[offset + t]] -= blu->colValues[offset + t] * z;
  }
  // A position that holds B0's column keeps its value.  A moved position
  // holds an added column or a base column from another moved position
  // (that column's own position cannot hold it any more): their values go
  // through the scatter array, by column of J, the added ones last.
  for (int t = 0; t < blu->moved; ++t) {
    const int r = blu->movedList[t];
    blu->scatter[blu->baseCols[r]] = x[r];
  }
  for (int i = 0; i < k; ++i) blu->scatter[blu->added[i].column] = blu->zs[i];
  for (int t = 0; t < blu->moved; ++t) {
    const int r = blu->movedList[t];
    x[r] = blu->scatter[blu->curCols[r]];
  }
  return 0;
}

int BLU_Replace(BLU *blu, int column, int position) {
  if (position < 1 || position > blu->m)
    Error(TOLMIR_INTERNAL_FORMAT, kModule, __LINE__, "Replace", "position outside the basis");
  if (column < 1 || column > blu->scatterSize)
    Error(TOLMIR_INTERNAL_FORMAT, kModule, __LINE__, "Replace",
          "column outside the columns of the factored matrix");

  int a = column - 1;                   // entering column, 0-based
  int b = blu->curCols[position - 1];   // leaving column, 0-based
  int idx = 0, idx2 = 0;
  for (int i = 1; i <= blu->k; ++i) {
    if (blu->added[i - 1].column == b) idx = i;
    if (blu->baseCols[blu->replRow[i - 1]] == a) idx2 = i;
  }

  int maxK = blu->maxK, zero = 0;
  if (idx == 0 && idx2 == 0) {
    // Leaving base, entering new: C gains a row and a column.
    if (blu->k >= blu->maxK)
      Error(TOLMIR_INTERNAL_FORMAT, kModule, __LINE__, "Replace", "no room for another update");
    int j = BasePosition(blu, b);
    if (j < 0)
      Error(TOLMIR_INTERNAL_FORMAT, kModule, __LINE__, "Replace", "leaving column not in the basis");
    int k1 = blu->k + 1;
    blu->replRow[k1 - 1] = j;
    blu->added[k1 - 1].column = a;
    RowExtract(blu, j, blu->yrow);
    blu->yrow[k1 - 1] = blu->y0[j];
    Store(blu, k1, blu->y0);
    blu->k = k1;
    int mode = 1;
    LUmod(&mode, &maxK, &blu->k, &zero, &zero, blu->L, blu->U, blu->yrow, blu->zcol, blu->wk);
  } else if (idx2 == 0) {
    // Leaving added, entering new: column idx of C is replaced.
    blu->added[idx - 1].column = a;
    Restore(blu, idx, blu->y0);
    int mode = 2;
    LUmod(&mode, &maxK, &blu->k, &zero, &idx, blu->L, blu->U, blu->yrow, blu->zcol, blu->wk);
  } else if (idx == 0) {
    // Leaving base, entering a base column removed earlier: row idx2 of C
    // now stands for the leaving column's base position.
    int j = BasePosition(blu, b);
    if (j < 0)
      Error(TOLMIR_INTERNAL_FORMAT, kModule, __LINE__, "Replace", "leaving column not in the basis");
    blu->replRow[idx2 - 1] = j;
    RowExtract(blu, j, blu->yrow);
    int mode = 3;
    LUmod(&mode, &maxK, &blu->k, &idx2, &zero, blu->L, blu->U, blu->yrow, blu->zcol, blu->wk);
  } else {
    // Leaving added, entering base: row idx2 and column idx of C go, the
    // last row and column take their places.
    int k = blu->k;
    blu->replRow[idx2 - 1] = blu->replRow[k - 1];
    blu->added[idx - 1].column = blu->added[k - 1].column;
    Move(blu, idx);
    int mode = 4;
    LUmod(&mode, &maxK, &blu->k, &idx2, &idx, blu->L, blu->U, blu->yrow, blu->zcol, blu->wk);
    blu->k = k - 1;
  }
  SetColumn(blu, position - 1, a);

  for (int j = 1; j <= blu->k; ++j)
    if (fabs(Diagonal(blu, j)) < blu->tol) return 3;
  return 2;
}

void BLU_CreateForBasis(BLU *blu, int m) {
  const int limit = BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue;
  BLU_Create(blu, m, limit < m ? limit : m,
             BasisOptions[OPT_FACTORIZATION_BLU_NTHRESHOLD].doubleValue,
             BasisOptions[OPT_FACTORIZATION_SMALL_TOLERANCE].doubleValue);
}

int BLU_TryReplace(BLU *blu, SparseMatrix *J, IDenseVector *basis, int position) {
  if (BLU_NumUpdates(blu) >= BLU_MaxUpdates(blu)) return 0;
  // Stored columns of B0^-1 times the entering columns are dense where B0
  // couples large regions (grid bases late in a Lemke run): past the size
  // of B0's factors, every solve's correction costs more than the solve.
  if (blu->entryLimit > 0.0) {
    double stored = (double)blu->denseUsed * blu->m;
    for (int s = 0; s < blu->sparseUsed; ++s) stored += blu->sparseCount[s];
    if (stored >= blu->entryLimit) return 0;
  }
  if (position < 1 || position > IDenseVector_GetDimension(basis))
    Error(TOLMIR_INTERNAL_FORMAT, kModule, __LINE__, "Replace", "position outside the basis");
  BLU_SizeColumns(blu, SparseMatrix_GetCols(J));
  return BLU_Replace(blu, IDenseVector_Value(basis, position), position) != 3;
}

}  // extern "C"
