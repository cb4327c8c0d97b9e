// The LCP model record: the linear model Lemke's method solves, filled
// through the global current LCP_Interface, with the reduced copy that
// eliminates fixed variables.
#include "core/lcp.h"

#include <string.h>

#include "core/error.h"
#include "core/general_options.h"
#include "core/mcp.h"
#include "core/mcp_evaluation.h"
#include "core/sparse_matrix_numerics.h"
#include "tolmir_mcp.h"
#include "tolmir_memory.h"
#include "tolmir_output.h"

namespace {

const double kIntLimit = 2147483647.0;

// The record in use until the first LCP_SetInterface: every slot empty.
const LCP_Interface builtInInterface = {NULL, NULL, NULL, NULL, NULL,
                                        NULL, NULL, NULL, NULL, NULL};
const LCP_Interface *currentInterface = &builtInInterface;
int liveRecords = 0;  // LCP records created and not yet destroyed

int MaxInt(int a, int b) { return a > b ? a : b; }

// Makes each full status B_i consistent with X_i, L_i and U_i (no F test: a
// basic variable at a bound stays basic).  Returns the number changed.
int RepairStatuses(LCP *lcp) {
  return MCP_RepairStatuses(lcp->fullN, DenseVector_Array(lcp->L), DenseVector_Array(lcp->U),
                            DenseVector_Array(lcp->X), NULL, IDenseVector_Array(lcp->B));
}

// Creates or grows the reduced copy to the reduced capacities.
void SizeReducedCopy(LCP *lcp) {
  int n = lcp->reducedMaxN;
  int nnz = lcp->reducedMaxNnz;
  if (!lcp->reducedPresent) {
    // Member by member: a creation an allocation failure cut short leaves
    // some, which LCP_Destroy releases and the next call completes.
    if (lcp->rl == NULL) lcp->rl = DenseVector_Create(n);
    if (lcp->ru == NULL) lcp->ru = DenseVector_Create(n);
    if (lcp->rx == NULL) lcp->rx = DenseVector_Create(n);
    if (lcp->rb == NULL) lcp->rb = IDenseVector_Create(n);
    if (lcp->rq == NULL) lcp->rq = DenseVector_Create(n);
    if (lcp->rM == NULL) lcp->rM = SparseMatrix_Create(n, n, nnz);
    if (lcp->rF == NULL) lcp->rF = DenseVector_Create(n);
    lcp->reducedPresent = 1;
    return;
  }
  DenseVector_Size(lcp->rl, n);
  DenseVector_Size(lcp->ru, n);
  DenseVector_Size(lcp->rx, n);
  IDenseVector_Size(lcp->rb, n);
  DenseVector_Size(lcp->rq, n);
  SparseMatrix_Size(lcp->rM, n, n, nnz);
  DenseVector_Size(lcp->rF, n);
}

int ReducedInUse(const LCP *lcp) { return lcp->fixedCount > 0 || lcp->diagonalAdded == 1; }

}  // namespace

static void ReleasePartial(void *lcp) { LCP_Destroy((LCP *)lcp); }

extern "C" LCP *LCP_Create(int n, int nnz) {
  double c = MCP_EntryBound(n, (double)n + (double)nnz);
  if (c > kIntLimit) Error("Problem size too large.\n");
  LCP *lcp = (LCP *)Memory_Allocate((unsigned int)sizeof(LCP));
  memset(lcp, 0, sizeof(LCP));
  lcp->fullMaxN = n;
  lcp->fullMaxNnz = nnz;
  lcp->reducedMaxN = n;
  lcp->reducedMaxNnz = (int)c;
  lcp->refcount = 1;
  ++liveRecords;  // before the guard: a release of a partial record counts it off
  Error_Guard(ReleasePartial, lcp);
  lcp->L = DenseVector_Create(n);
  lcp->U = DenseVector_Create(n);
  lcp->X = DenseVector_Create(n);
  lcp->B = IDenseVector_Create(n);
  lcp->q = DenseVector_Create(n);
  lcp->M = SparseMatrix_Create(n, n, nnz);
  lcp->F = DenseVector_Create(n);
  lcp->fullToReduced = IDenseVector_Create(n);
  lcp->reducedToFull = IDenseVector_Create(n);
  Error_Unguard();
  return lcp;
}

extern "C" void LCP_Destroy(LCP *lcp) {
  if (lcp == NULL) return;
  if (--lcp->refcount > 0) return;
  DenseVector_Destroy(lcp->L);
  DenseVector_Destroy(lcp->U);
  DenseVector_Destroy(lcp->X);
  IDenseVector_Destroy(lcp->B);
  DenseVector_Destroy(lcp->q);
  SparseMatrix_Destroy(lcp->M);
  DenseVector_Destroy(lcp->F);
  DenseVector_Destroy(lcp->rl);  // the reduced copy, complete or not (null members)
  DenseVector_Destroy(lcp->ru);
  DenseVector_Destroy(lcp->rx);
  IDenseVector_Destroy(lcp->rb);
  DenseVector_Destroy(lcp->rq);
  SparseMatrix_Destroy(lcp->rM);
  DenseVector_Destroy(lcp->rF);
  IDenseVector_Destroy(lcp->fullToReduced);
  IDenseVector_Destroy(lcp->reducedToFull);
  Memory_Free(lcp);
  --liveRecords;
}

// Installs rec by pointer; a null record or a missing required slot is a
// misuse of the interface.
extern "C" void LCP_SetInterface(const LCP_Interface *rec) {
  if (rec == NULL || rec->problem_size == NULL || rec->bounds == NULL || rec->model == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "LCP", __LINE__, "SetInterface", "null element");
  }
  currentInterface = rec;
}

extern "C" const LCP_Interface *LCP_GetInterface(void) { return currentInterface; }

extern "C" void LCP_Start(LCP *lcp, int flag) {
  const LCP_Interface *cb = currentInterface;
  if (cb->problem_size == NULL || cb->bounds == NULL || cb->model == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "LCP", __LINE__, "Start", "null element");
  }
  if (cb->start != NULL) cb->start(cb->data, flag);

  int n = 0, nnz = 0;
  cb->problem_size(cb->data, &n, &nnz);
  if (n <= 0) Error("LCP: Start: Empty model.\n");

  // Grow the capacities and members.
  lcp->fullMaxN = MaxInt(lcp->fullMaxN, n);
  lcp->fullMaxNnz = MaxInt(lcp->fullMaxNnz, nnz);
  lcp->reducedMaxN = MaxInt(lcp->reducedMaxN, lcp->fullMaxN);
  // The bound of the reduced entries: min(cap_n^2, full cap n + full cap nnz).
  double c = MCP_EntryBound(lcp->reducedMaxN, (double)lcp->fullMaxN + (double)lcp->fullMaxNnz);
  if (c > kIntLimit) Error("Problem size too large.\n");
  lcp->reducedMaxNnz = MaxInt(lcp->reducedMaxNnz, (int)c);
  int fn = lcp->fullMaxN;
  DenseVector_Size(lcp->L, fn);
  DenseVector_Size(lcp->U, fn);
  DenseVector_Size(lcp->X, fn);
  IDenseVector_Size(lcp->B, fn);
  DenseVector_Size(lcp->q, fn);
  DenseVector_Size(lcp->F, fn);
  IDenseVector_Size(lcp->fullToReduced, fn);
  IDenseVector_Size(lcp->reducedToFull, fn);
  SparseMatrix_Size(lcp->M, fn, fn, lcp->fullMaxNnz);
  if (lcp->reducedPresent) SizeReducedCopy(lcp);

  // Bounds, start point and basis.
  lcp->fullN = n;
  DenseVector_SetSize(lcp->L, n);
  DenseVector_SetSize(lcp->U, n);
  DenseVector_SetSize(lcp->X, n);
  cb->bounds(cb->data, n, DenseVector_Array(lcp->X), DenseVector_Array(lcp->L),
             DenseVector_Array(lcp->U));
  IDenseVector_Zero(lcp->B, n);
  if (cb->basis != NULL) {
    cb->basis(cb->data, n, IDenseVector_Array(lcp->B));
    if (RepairStatuses(lcp) > 0) Output_Printf(OUTPUT_LOG, "LCP modified basis.\n");
  }

  // The model.
  SparseMatrix *M = lcp->M;
  SparseMatrix_SetRows(M, n);
  SparseMatrix_SetCols(M, n);
  int entries = SparseMatrix_GetMaxNonzeros(M);
  SparseMatrix_SetNonzeros(M, entries);
  DenseVector_SetSize(lcp->q, n);
  cb->model(cb->data, n, &entries, IDenseVector_Array(SparseMatrix_GetColArray(M)),
            IDenseVector_Array(SparseMatrix_GetLenArray(M)),
            IDenseVector_Array(SparseMatrix_GetRowArray(M)),
            DenseVector_Array(SparseMatrix_GetDataArray(M)), DenseVector_Array(lcp->q));
  SparseMatrix_SetNonzeros(M, entries);
  lcp->fullNnz = entries;

  // Clip the bounds, find the fixed variables, build the maps.
  const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
  double *L = DenseVector_Array(lcp->L);
  double *U = DenseVector_Array(lcp->U);
  double *X = DenseVector_Array(lcp->X);
  int *B = IDenseVector_Array(lcp->B);
  IDenseVector_Zero(lcp->fullToReduced, n);
  IDenseVector_Zero(lcp->reducedToFull, n);
  int *toReduced = IDenseVector_Array(lcp->fullToReduced);
  int *toFull = IDenseVector_Array(lcp->reducedToFull);
  lcp->fixedCount = 0;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    if (L[i] < -inf) L[i] = -inf;
    if (U[i] > inf) U[i] = inf;
    if (L[i] > U[i]) Error("LCP: Initialize: L > U.\n");
    if (L[i] != U[i]) {
      ++k;
      toReduced[i] = k;
      toFull[k - 1] = i + 1;
    } else {
      ++lcp->fixedCount;
      X[i] = L[i];
      B[i] = BASIS_STATUS_FIXED;
    }
  }
  if (k == 0) Error("LCP: Start: all variables fixed.\n");
  IDenseVector_SetSize(lcp->reducedToFull, k);
  if (lcp->fixedCount > 0) {
    Warning("LCP: Start: %d fixed variables encountered.\n", lcp->fixedCount);
  }

  lcp->addDiagonal = flag;
  lcp->diagonalAdded =
      (flag != 0 && (SparseMatrix_GetFlags(M) & SPARSEMATRIX_DIAGONAL) == 0) ? 1 : 0;

  if (ReducedInUse(lcp)) {
    SizeReducedCopy(lcp);
    // q corrected by the fixed values, first in the full numbering (rx and
    // rl serve as scratch), then restricted to the kept rows.
    DenseVector_Zero(lcp->rx, n);
    for (int i = 0; i < n; ++i) {
      if (toReduced[i] == 0) DenseVector_SetValue(lcp->rx, i + 1, L[i]);
    }
    SparseMatrix_MultVector(lcp->rl, M, lcp->rx, lcp->q);
    DenseVector_Clone(lcp->rq, lcp->rl, lcp->fullToReduced);
    DenseVector_Clone(lcp->rl, lcp->L, lcp->fullToReduced);
    DenseVector_Clone(lcp->ru, lcp->U, lcp->fullToReduced);
    DenseVector_Clone(lcp->rx, lcp->X, lcp->fullToReduced);
    IDenseVector_Clone(lcp->rb, lcp->B, lcp->fullToReduced);
    lcp->n = n - lcp->fixedCount;
    SparseMatrix_Clone(lcp->rM, M, lcp->fullToReduced, lcp->fullToReduced, lcp->addDiagonal);
    lcp->nnz = SparseMatrix_GetNonzeros(lcp->rM);
  } else {
    lcp->n = n;
    lcp->nnz = lcp->fullNnz;
  }

  // The F values at X, of the full problem and of the kept rows.
  if (cb->function_values != NULL) {
    DenseVector_SetSize(lcp->F, n);
    cb->function_values(cb->data, n, DenseVector_Array(lcp->F));
  } else {
    SparseMatrix_MultVector(lcp->F, M, lcp->X, lcp->q);
  }
  if (ReducedInUse(lcp)) DenseVector_Clone(lcp->rF, lcp->F, lcp->fullToReduced);
}

extern "C" void LCP_Finish(LCP *lcp, const DenseVector *x, const IDenseVector *basis) {
  if (lcp->fixedCount < 1) {
    DenseVector_Clone(lcp->X, x, NULL);
    IDenseVector_Clone(lcp->B, basis, NULL);
  } else {
    const int *toFull = IDenseVector_Array(lcp->reducedToFull);
    for (int j = 1; j <= lcp->n; ++j) {
      DenseVector_SetValue(lcp->X, toFull[j - 1], DenseVector_Value(x, j));
      IDenseVector_SetValue(lcp->B, toFull[j - 1], IDenseVector_Value(basis, j));
    }
  }
  if (RepairStatuses(lcp) > 0) Output_Printf(OUTPUT_LOG, "LCP modified basis.\n");
  const LCP_Interface *cb = currentInterface;
  if (cb->finish != NULL) cb->finish(cb->data, DenseVector_Array(lcp->X));
}

extern "C" int LCP_GetNumVariables(LCP *lcp) { return lcp->n; }
extern "C" int LCP_GetNumNonzeros(LCP *lcp) { return lcp->nnz; }
extern "C" DenseVector *LCP_GetLowerBounds(LCP *lcp) { return ReducedInUse(lcp) ? lcp->rl : lcp->L; }
extern "C" DenseVector *LCP_GetUpperBounds(LCP *lcp) { return ReducedInUse(lcp) ? lcp->ru : lcp->U; }
extern "C" DenseVector *LCP_GetPoint(LCP *lcp) { return ReducedInUse(lcp) ? lcp->rx : lcp->X; }
extern "C" DenseVector *LCP_GetQ(LCP *lcp) { return ReducedInUse(lcp) ? lcp->rq : lcp->q; }
extern "C" IDenseVector *LCP_GetBasis(LCP *lcp) { return ReducedInUse(lcp) ? lcp->rb : lcp->B; }
extern "C" SparseMatrix *LCP_GetM(LCP *lcp) { return ReducedInUse(lcp) ? lcp->rM : lcp->M; }
extern "C" DenseVector *LCP_GetOriginalPoint(LCP *lcp) { return lcp->X; }
extern "C" IDenseVector *LCP_GetOriginalBasis(LCP *lcp) { return lcp->B; }
extern "C" DenseVector *LCP_GetOriginalQ(LCP *lcp) { return lcp->q; }
extern "C" SparseMatrix *LCP_GetOriginalM(LCP *lcp) { return lcp->M; }
extern "C" int LCP_CountLive(void) { return liveRecords; }

extern "C" void LCP_GetConstraintName(LCP *lcp, int i, char *buf, int len) {
  if (buf == NULL || len <= 0) return;
  if (lcp->fixedCount > 0) i = IDenseVector_Value(lcp->reducedToFull, i);
  const LCP_Interface *cb = currentInterface;
  MCP_WriteName(cb->constraint_name, cb->data, "f[%5d]", i, buf, len);
}
