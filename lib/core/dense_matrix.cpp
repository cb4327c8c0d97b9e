// Dense row-addressed matrices: one block of elements, one pointer per row.
#include "core/dense_matrix.h"

#include <stddef.h>

#include <stdint.h>

#include "core/error.h"
#include "core/memory.h"

namespace {

// Allocates the pointer array and the block for the current capacities and
// points row i at block + i * maxCols.  The element count is formed in 64
// bits, so an over-large request is the memory service's allocation error.
void AllocateStorage(DenseMatrix *m) {
  m->rowPointers = (double **)Memory_AllocateArray(m->maxRows, sizeof(double *));
  m->rowPointers[0] = NULL;  // no block yet (an allocation failure may leave it so)
  double *block = (double *)Memory_AllocateArray((int64_t)m->maxRows * (int64_t)m->maxCols,
                                                 sizeof(double));
  for (int i = 0; i < m->maxRows; ++i) m->rowPointers[i] = block + (int64_t)i * m->maxCols;
}

// Frees the block and the pointer array.  Rows may have been swapped by
// exchanging pointers, so the block start is the lowest row pointer rather
// than necessarily pointer 0.
void FreeStorage(DenseMatrix *m) {
  if (m->rowPointers == NULL) return;
  double *block = m->rowPointers[0];
  if (block != NULL) {
    for (int i = 1; i < m->maxRows; ++i) {
      if (m->rowPointers[i] < block) block = m->rowPointers[i];
    }
    Memory_Free(block);
  }
  Memory_Free(m->rowPointers);
  m->rowPointers = NULL;
}

}  // namespace

extern "C" {

static void ReleasePartial(void *m) { DenseMatrix_Destroy((DenseMatrix *)m); }

DenseMatrix *DenseMatrix_Create(int maxRows, int maxCols) {
  DenseMatrix *m = (DenseMatrix *)Memory_AllocateArray(1, sizeof(DenseMatrix));
  m->maxRows = maxRows > 0 ? maxRows : 1;
  m->maxCols = maxCols > 0 ? maxCols : 1;
  m->rows = 0;
  m->cols = 0;
  m->rowPointers = NULL;
  m->refcount = 1;
  Error_Guard(ReleasePartial, m);
  AllocateStorage(m);
  Error_Unguard();
  return m;
}

void DenseMatrix_Destroy(DenseMatrix *m) {
  if (m == NULL) return;
  if (m->refcount-- <= 1) {
    FreeStorage(m);
    Memory_Free(m);
  }
}

void DenseMatrix_Size(DenseMatrix *m, int maxRows, int maxCols) {
  if (maxRows <= m->maxRows && maxCols <= m->maxCols) return;
  FreeStorage(m);
  if (m->maxRows < maxRows) m->maxRows = maxRows;
  if (m->maxCols < maxCols) m->maxCols = maxCols;
  AllocateStorage(m);
}

void DenseMatrix_Zero(DenseMatrix *m, int rows, int cols) {
  m->rows = rows;
  m->cols = cols;
  for (int i = 0; i < rows; ++i) {
    double *r = m->rowPointers[i];
    for (int j = 0; j < cols; ++j) r[j] = 0.0;
  }
}

}  // extern "C"

