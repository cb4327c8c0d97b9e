/* Pieces shared by the problem records of the plug-ins' build (QP, PMCP,
   PLCP, and the clones of the MCP and CNS records): the capacity rule, the
   fatal size test, the basis repair with a parameter, and (for C++ callers)
   the creation, growth, clone and start steps the records have in common. */
#ifndef TOLMIR_EXTRA_RECORD_SUPPORT_H
#define TOLMIR_EXTRA_RECORD_SUPPORT_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"

TOLMIR_BEGIN_C

/* min(sum, n * n) in double; above 2147483647 the Error
   "Problem size too large.\n" (does not return). */
int Record_EntryCapacity(int n, double sum);
/* Clips L_j below -infinity and U_j above +infinity (the option's value),
   stored back, for j = 1 .. n. */
void Record_ClipBounds(int n, double *L, double *U);
/* The exact basis repair of the parametric records, over j = 1 .. n and
   0-based arrays: L_j = U_j gives 5; X_j outside [L_j, U_j] or strictly
   inside turns 0, 3, 4 and 5 into 1; X_j = U_j (not L_j) turns 0 and 3 into
   4; X_j = L_j turns 0 and 4 into 3. */
void Record_RepairStatuses(int n, const double *L, const double *U, const double *X, int *B);
/* The same rules for the parameter, except that tl = tu is treated as at
   the lower bound (no status 5).  Returns the new status. */
int Record_RepairParameterStatus(double tl, double tu, double t, int status);

TOLMIR_END_C

#ifdef __cplusplus

#include <string.h>

#include "core/general_options.h"
#include "core/memory.h"
#include "tolmir_error.h"

/* The records name alike what they have alike: sizes n, nnz, fullN,
   fullNnz; capacities maxN, maxNnz (working) and fullMaxN, fullMaxNnz
   (full); working bounds and point l, u, x and statuses basis; full ones L,
   U, X and B; the parameter t, tl, tu, tstatus (working) and T, TL, TU,
   TStatus (full); refcount.  Each template below serves every record with
   the members it uses. */

inline int Record_MaxInt(int a, int b) { return a > b ? a : b; }

/* A new zeroed record with reference count 1 and the creation capacities:
   *n and *nnz raised to at least 1 (stored back), full (*n, *nnz), working
   (*n, min(*n + *nnz, *n * *n)); the size test runs before anything is
   allocated.  The caller creates the members and owns the record. */
template <class R>
R *Record_Allocate(int *n, int *nnz) {
  *n = Record_MaxInt(*n, 1);
  *nnz = Record_MaxInt(*nnz, 1);
  const int workingNnz = Record_EntryCapacity(*n, (double)*n + (double)*nnz);
  R *p = (R *)Memory_AllocateArray(1, sizeof(R));
  memset(p, 0, sizeof(R));
  p->maxN = *n;
  p->maxNnz = workingNnz;
  p->fullMaxN = *n;
  p->fullMaxNnz = *nnz;
  p->refcount = 1;
  return p;
}

/* The capacity rule of the Size operations: full capacities to at least
   (n, nnz) (each at least 1), working n to at least the full n, working nnz
   to at least min(full nnz + full n, working n squared).  Never shrinks;
   the caller grows the members. */
template <class R>
void Record_GrowCapacities(R *p, int n, int nnz) {
  p->fullMaxN = Record_MaxInt(p->fullMaxN, Record_MaxInt(n, 1));
  p->fullMaxNnz = Record_MaxInt(p->fullMaxNnz, Record_MaxInt(nnz, 1));
  p->maxN = Record_MaxInt(p->maxN, p->fullMaxN);
  p->maxNnz = Record_MaxInt(p->maxNnz, Record_EntryCapacity(p->maxN, (double)p->fullMaxNnz +
                                                                         (double)p->fullMaxN));
}

/* dst := src for the four sizes and the working and full bounds and point
   (dst already grown to src's capacities). */
template <class R>
void Record_CloneBoundsAndPoint(R *dst, const R *src) {
  dst->n = src->n;
  dst->nnz = src->nnz;
  dst->fullN = src->fullN;
  dst->fullNnz = src->fullNnz;
  DenseVector_Clone(dst->l, src->l, NULL);
  DenseVector_Clone(dst->u, src->u, NULL);
  DenseVector_Clone(dst->x, src->x, NULL);
  DenseVector_Clone(dst->L, src->L, NULL);
  DenseVector_Clone(dst->U, src->U, NULL);
  DenseVector_Clone(dst->X, src->X, NULL);
}

/* dst := src for the working and the full statuses. */
template <class R>
void Record_CloneStatuses(R *dst, const R *src) {
  IDenseVector_Clone(dst->basis, src->basis, NULL);
  IDenseVector_Clone(dst->B, src->B, NULL);
}

/* dst := src for the working and the full parameter, bounds and status. */
template <class R>
void Record_CloneParameter(R *dst, const R *src) {
  dst->t = src->t;
  dst->tl = src->tl;
  dst->tu = src->tu;
  dst->tstatus = src->tstatus;
  dst->T = src->T;
  dst->TL = src->TL;
  dst->TU = src->TU;
  dst->TStatus = src->TStatus;
}

/* The common first steps of a parametric start (I: the record's callback
   interface, its problem_size slot already checked): the start slot;
   problem_size (n <= 0: Error "<module>: Start: Empty model.\n"); nnz at
   least 1; size(p, n, nnz); the full sizes; presets L = -infinity,
   U = +infinity, X = 0, TL = -infinity, TU = +infinity, T = 0 and the
   bounds slot; statuses 0 and the basis slot.  Returns nnz. */
template <class R, class I>
int Record_StartParametric(R *p, const I *iface, const char *module,
                           void (*size)(R *, int, int)) {
  if (iface->start != NULL) iface->start(iface->data);
  int n = 0, nnz = 0;
  iface->problem_size(iface->data, &n, &nnz);
  if (n <= 0) Error("%s: Start: Empty model.\n", module);
  if (nnz < 1) nnz = 1;
  size(p, n, nnz);
  p->fullN = n;
  p->fullNnz = nnz;
  const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
  DenseVector_Fill(p->L, n, -inf);
  DenseVector_Fill(p->U, n, inf);
  DenseVector_Fill(p->X, n, 0.0);
  p->TL = -inf;
  p->TU = inf;
  p->T = 0.0;
  if (iface->bounds != NULL) {
    iface->bounds(iface->data, n, DenseVector_Array(p->X), DenseVector_Array(p->L),
                  DenseVector_Array(p->U), &p->T, &p->TL, &p->TU);
  }
  IDenseVector_Zero(p->B, n);
  p->TStatus = 0;
  if (iface->basis != NULL) iface->basis(iface->data, n, IDenseVector_Array(p->B), &p->TStatus);
  return nnz;
}

/* Clips the full bounds and the parameter bounds to +-infinity; L_j > U_j
   or TL > TU is the Error "<module>: Initialize: L > U.\n". */
template <class R>
void Record_CheckParametricBounds(R *p, const char *module) {
  const int n = p->fullN;
  double *L = DenseVector_Array(p->L), *U = DenseVector_Array(p->U);
  Record_ClipBounds(n, L, U);
  for (int j = 0; j < n; ++j) {
    if (L[j] > U[j]) Error("%s: Initialize: L > U.\n", module);
  }
  const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
  if (p->TL < -inf) p->TL = -inf;
  if (p->TU > inf) p->TU = inf;
  if (p->TL > p->TU) Error("%s: Initialize: L > U.\n", module);
}

/* The working bounds, point and statuses from the full ones through map
   (the full-to-working map, NULL for the identity); the working parameter,
   its bounds and status := the full ones. */
template <class R>
void Record_FillWorking(R *p, const IDenseVector *map) {
  DenseVector_Clone(p->l, p->L, map);
  DenseVector_Clone(p->u, p->U, map);
  DenseVector_Clone(p->x, p->X, map);
  IDenseVector_Clone(p->basis, p->B, map);
  p->t = p->T;
  p->tl = p->TL;
  p->tu = p->TU;
  p->tstatus = p->TStatus;
}

/* The exact status repair of the full variables and the full parameter
   (Record_RepairStatuses, Record_RepairParameterStatus). */
template <class R>
void Record_RepairParametric(R *p) {
  Record_RepairStatuses(p->fullN, DenseVector_Array(p->L), DenseVector_Array(p->U),
                        DenseVector_Array(p->X), IDenseVector_Array(p->B));
  p->TStatus = Record_RepairParameterStatus(p->TL, p->TU, p->T, p->TStatus);
}

#endif  /* __cplusplus */

#endif
