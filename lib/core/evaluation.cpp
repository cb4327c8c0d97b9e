// Evaluation record: F and J of one problem with capacities and sizes.
#include "core/evaluation.h"

#include <stddef.h>

#include "core/error.h"
#include "core/memory.h"

extern "C" {

// Error_Recover calls a guarded release with a void pointer; this adapter casts it back for
// Evaluation_Destroy.
static void ReleasePartial(void *e) { Evaluation_Destroy((Evaluation *)e); }

Evaluation *Evaluation_Create(int maxN, int maxNonzeros) {
  Evaluation *e = (Evaluation *)Memory_AllocateArray(1, sizeof(Evaluation));
  e->maxN = maxN;
  e->maxNonzeros = maxNonzeros;
  e->n = 0;
  e->nonzeros = 0;
  // F and J are nulled before the guard goes up, since a release during construction reads both
  // and one may not have been created yet.
  e->F = NULL;
  e->J = NULL;
  e->refcount = 1;
  Error_Guard(ReleasePartial, e);
  e->F = DenseVector_Create(maxN);
  e->J = SparseMatrix_Create(maxN, maxN, maxNonzeros);
  Error_Unguard();
  return e;
}

void Evaluation_Destroy(Evaluation *e) {
  if (e == NULL) return;
  // The test sees the count before the decrement: 2 drops to 1 and keeps the record, 1 releases
  // it.
  if (e->refcount-- <= 1) {
    DenseVector_Destroy(e->F);
    SparseMatrix_Destroy(e->J);
    Memory_Free(e);
  }
}

void Evaluation_Size(Evaluation *e, int n, int nnz) {
  if (e->maxN < n) e->maxN = n;
  if (e->maxNonzeros < nnz) e->maxNonzeros = nnz;
  // Passes the raised capacity, not the argument: with maxN 10 and n 4, F is still sized to 10.
  DenseVector_Size(e->F, e->maxN);
  SparseMatrix_Size(e->J, e->maxN, e->maxN, e->maxNonzeros);
}

void Evaluation_SetDimension(Evaluation *e, int n) {
  DenseVector_SetDimension(e->F, n);
  SparseMatrix_SetRows(e->J, n);
  SparseMatrix_SetCols(e->J, n);
  e->n = n;
}

void Evaluation_SetNonzeros(Evaluation *e, int nnz) {
  SparseMatrix_SetNonzeros(e->J, nnz);
  e->nonzeros = nnz;
}

}  // extern "C"
