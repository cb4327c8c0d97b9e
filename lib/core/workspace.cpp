// Workspace: the process-wide pool of scratch vectors, matrices, the
// evaluation record and the basis handle.
#include "core/workspace.h"

#include <stddef.h>

#include <string.h>

#include "core/memory.h"
#include "engine/lemke.h"

extern "C" {
// Lends scratch objects to the solver's modules from one reference-counted pool, so that they need
// not allocate their own. Workspace_Create makes an empty pool or enlarges the existing one, and
// the getters create a member or a whole family at the pool's current capacities when it is first
// asked for. Workspace_Size raises those capacities and resizes what already exists, while absent
// members simply start at the larger size later. The last Workspace_Destroy releases everything.
// All functions work on Workspace_Pool, so a holder must have taken its reference before calling a
// getter.
Workspace *Workspace_Pool = NULL;
}

namespace {

// Applied in both Workspace_Create and Workspace_Size, so a request of (0, 0) for an empty problem
// still gives a pool of capacity (1, 1).
inline int AtLeastOne(int v) { return v < 1 ? 1 : v; }

inline void GrowVector(DenseVector *v, int n) {
  // A null member has not been created yet and needs no growth: its getter will create it with the
  // pool's capacity at that time.
  if (v != NULL) DenseVector_Size(v, n);
}

inline void GrowIntVector(IDenseVector *v, int n) {
  if (v != NULL) IDenseVector_Size(v, n);
}

// The count must match the declared length of the array; entries not yet created are null and are
// skipped.
void GrowVectors(DenseVector **v, int count, int n) {
  for (int i = 0; i < count; ++i) GrowVector(v[i], n);
}

void DestroyVectors(DenseVector **v, int count) {
  for (int i = 0; i < count; ++i) {
    DenseVector_Destroy(v[i]);
    v[i] = NULL;
  }
}

// Grows every existing vector and integer vector to n: the slots and the
// members of the families (the ortho coefficient vector keeps its fixed
// capacity).  Members are tested one by one, not by their family's flag: a
// family whose creation an allocation failure cut short holds some of them.
void GrowAllVectors(Workspace *w, int n) {
  // A vector member added to Workspace needs a line here as well as in DestroyMembers; otherwise
  // it would keep its old capacity after the pool has grown.
  GrowVectors(w->vectors, WORKSPACE_SLOTS, n);
  for (int i = 0; i < WORKSPACE_SLOTS; ++i) GrowIntVector(w->intVectors[i], n);
  GrowVector(w->crashVector1, n);
  GrowVector(w->crashVector2, n);
  GrowIntVector(w->crashIntVector, n);
  GrowVector(w->meritVector1, n);
  GrowVector(w->meritVector2, n);
  GrowVector(w->meritVector3, n);
  GrowVector(w->meritVector4, n);
  GrowIntVector(w->meritIntVector1, n);
  GrowIntVector(w->meritIntVector2, n);
  GrowVectors(w->iterative, WORKSPACE_ITERATIVE_COUNT, n);
  GrowVectors(w->orthoVectors1, WORKSPACE_ORTHO_COUNT, n);
  GrowVectors(w->orthoVectors2, WORKSPACE_ORTHO_COUNT, n);
  GrowVectors(w->gmresBasis, WORKSPACE_GMRES_COUNT, n);
  GrowVector(w->gmresVector1, n);
  GrowVector(w->gmresVector2, n);
  GrowVectors(w->gmresSmall, 4, n);
  GrowVectors(w->bandVectors1, WORKSPACE_BAND_COUNT, n);
  GrowVectors(w->bandVectors2, WORKSPACE_BAND_COUNT, n);
  GrowVectors(w->scale, 4, n);
  GrowVector(w->searchVector1, n);
  GrowVector(w->searchVector2, n);
}

// Members never created are handed to the destroy functions as null; only the basis is tested
// first. The single pointers and the family flags are left as they were, so the caller must clear
// or free the struct right afterwards, as both callers do.
void DestroyMembers(Workspace *w) {
  Evaluation_Destroy(w->evaluation);
  SparseMatrix_Destroy(w->matrix);
  DestroyVectors(w->vectors, WORKSPACE_SLOTS);
  for (int i = 0; i < WORKSPACE_SLOTS; ++i) IDenseVector_Destroy(w->intVectors[i]);
  if (w->basis != NULL) Basis_Destroy(w->basis);
  DenseVector_Destroy(w->crashVector1);
  DenseVector_Destroy(w->crashVector2);
  IDenseVector_Destroy(w->crashIntVector);
  SparseMatrix_Destroy(w->meritMatrix);
  DenseVector_Destroy(w->meritVector1);
  DenseVector_Destroy(w->meritVector2);
  DenseVector_Destroy(w->meritVector3);
  DenseVector_Destroy(w->meritVector4);
  IDenseVector_Destroy(w->meritIntVector1);
  IDenseVector_Destroy(w->meritIntVector2);
  DestroyVectors(w->iterative, WORKSPACE_ITERATIVE_COUNT);
  DestroyVectors(w->bandVectors1, WORKSPACE_BAND_COUNT);
  DestroyVectors(w->bandVectors2, WORKSPACE_BAND_COUNT);
  DestroyVectors(w->orthoVectors1, WORKSPACE_ORTHO_COUNT);
  DestroyVectors(w->orthoVectors2, WORKSPACE_ORTHO_COUNT);
  DenseVector_Destroy(w->orthoCoefficients);
  DestroyVectors(w->gmresBasis, WORKSPACE_GMRES_COUNT);
  DenseVector_Destroy(w->gmresVector1);
  DenseVector_Destroy(w->gmresVector2);
  DestroyVectors(w->gmresSmall, 4);
  DestroyVectors(w->scale, 4);
  DenseVector_Destroy(w->searchVector1);
  DenseVector_Destroy(w->searchVector2);
}

void CreateCrashFamily(Workspace *w) {
  // The flag is set only after the last member exists. If an allocation leaves this function
  // early, say at crashVector2, the flag is still 0, and the next call keeps crashVector1 and
  // creates just the other two. The merit and search families follow the same pattern.
  if (w->crashFamily) return;
  if (w->crashVector1 == NULL) w->crashVector1 = DenseVector_Create(w->n);
  if (w->crashVector2 == NULL) w->crashVector2 = DenseVector_Create(w->n);
  if (w->crashIntVector == NULL) w->crashIntVector = IDenseVector_Create(w->n);
  w->crashFamily = 1;
}

void CreateMeritFamily(Workspace *w) {
  if (w->meritFamily) return;
  if (w->meritMatrix == NULL) w->meritMatrix = SparseMatrix_Create(w->n, w->n, w->nnz);
  if (w->meritVector1 == NULL) w->meritVector1 = DenseVector_Create(w->n);
  if (w->meritVector2 == NULL) w->meritVector2 = DenseVector_Create(w->n);
  if (w->meritVector3 == NULL) w->meritVector3 = DenseVector_Create(w->n);
  if (w->meritVector4 == NULL) w->meritVector4 = DenseVector_Create(w->n);
  if (w->meritIntVector1 == NULL) w->meritIntVector1 = IDenseVector_Create(w->n);
  if (w->meritIntVector2 == NULL) w->meritIntVector2 = IDenseVector_Create(w->n);
  w->meritFamily = 1;
}

void CreateSearchFamily(Workspace *w) {
  if (w->searchFamily) return;
  if (w->searchVector1 == NULL) w->searchVector1 = DenseVector_Create(w->n);
  if (w->searchVector2 == NULL) w->searchVector2 = DenseVector_Create(w->n);
  w->searchFamily = 1;
}

}  // namespace

extern "C" {

void Workspace_Create(int n, int nnz) {
  n = AtLeastOne(n);
  nnz = AtLeastOne(nnz);
  if (Workspace_Pool == NULL) {
    Workspace *w = (Workspace *)Memory_AllocateArray(1, sizeof(Workspace));
    memset(w, 0, sizeof(Workspace));  // every member absent, every flag 0
    w->n = n;
    w->nnz = nnz;
    w->refcount = 1;
    // Published only once the capacities and the count are set, so the global never points to a
    // half-filled pool.
    Workspace_Pool = w;
    return;
  }
  // Growth comes before the count: if it ends in a non-local exit, no reference has been recorded
  // for a caller that never received one.
  Workspace_Size(n, nnz);
  Workspace_Pool->refcount += 1;
}

void Workspace_Destroy(void) {
  Workspace *w = Workspace_Pool;
  if (w == NULL) return;
  // Compares the count before the decrement: from 2 it drops to 1 and the pool stays, from 1 the
  // pool is released.
  if (w->refcount-- <= 1) {
    DestroyMembers(w);
    Memory_Free(w);
    Workspace_Pool = NULL;
    // Cleared together with the pool, so that no start vector outlives the workspace it was used
    // with.
    Lemke_StartVector = NULL;
  }
}

void Workspace_Abandon(void) { Workspace_Pool = NULL; }

int Workspace_References(void) { return Workspace_Pool != NULL ? Workspace_Pool->refcount : 0; }

void Workspace_RestoreReferences(int count) {
  Workspace *w = Workspace_Pool;
  if (w == NULL) return;
  // Every member is scratch: the abandoned solve may have left one half
  // grown or a factorization half made, so all go; they are made again on
  // demand at the pool's capacities.
  DestroyMembers(w);
  // The struct itself is kept, so Workspace_Pool stays valid for the remaining holders. A pool of
  // capacity (40, 200) with 3 references and count 2 becomes an empty pool of the same capacity
  // with 2 references.
  if (count >= 1) {
    // The capacities are saved first because the memset wipes them with everything else. That
    // memset also removes the dangling pointers and resets the family flags, without which the
    // getters would return destroyed members.
    const int n = w->n, nnz = w->nnz;
    memset(w, 0, sizeof(Workspace));
    w->n = n;
    w->nnz = nnz;
    w->refcount = count;
    return;
  }
  Memory_Free(w);
  Workspace_Pool = NULL;
  Lemke_StartVector = NULL;
}

void Workspace_Size(int n, int nnz) {
  Workspace *w = Workspace_Pool;
  n = AtLeastOne(n);
  nnz = AtLeastOne(nnz);
  // Runs while w->n still holds the old capacity. If a resize exits early, the pool does not claim
  // the larger n, and a repeated request grows the vectors again.
  if (w->n < n) GrowAllVectors(w, n);
  // The capacities are compared separately and each only rises. From (10, 50), a request for (8,
  // 80) leaves the vectors alone and gives (10, 80); a request for (12, 30) grows the vectors and
  // gives (12, 50).
  if (w->n >= n && w->nnz >= nnz) return;
  if (w->n < n) w->n = n;
  if (w->nnz < nnz) w->nnz = nnz;
  // From here on the pool's capacities are passed, not the arguments, because one argument may be
  // smaller than what the pool already offers.
  if (w->evaluation != NULL) Evaluation_Size(w->evaluation, w->n, w->nnz);
  if (w->matrix != NULL) SparseMatrix_Size(w->matrix, w->n, w->n, w->nnz);
  if (w->basis != NULL) Basis_Size(w->basis, w->n, w->n, w->nnz);
  if (w->meritFamily) SparseMatrix_Size(w->meritMatrix, w->n, w->n, w->nnz);
}

Evaluation *Workspace_GetEvaluation(void) {
  Workspace *w = Workspace_Pool;
  if (w->evaluation == NULL) w->evaluation = Evaluation_Create(w->n, w->nnz);
  return w->evaluation;
}

SparseMatrix *Workspace_GetMatrix(void) {
  Workspace *w = Workspace_Pool;
  if (w->matrix == NULL) w->matrix = SparseMatrix_Create(w->n, w->n, w->nnz);
  return w->matrix;
}

DenseVector *Workspace_GetVector(int i) {
  Workspace *w = Workspace_Pool;
  // Slot 1 is element 0 and slot 15 is element 14. An existing vector comes back with whatever its
  // last user left in it, so a borrower must fill it before reading.
  DenseVector **slot = &w->vectors[i - 1];
  if (*slot == NULL) *slot = DenseVector_Create(w->n);
  return *slot;
}

IDenseVector *Workspace_GetIntVector(int i) {
  Workspace *w = Workspace_Pool;
  IDenseVector **slot = &w->intVectors[i - 1];
  if (*slot == NULL) *slot = IDenseVector_Create(w->n);
  return *slot;
}

Basis *Workspace_GetBasis(void) {
  Workspace *w = Workspace_Pool;
  // A handle keeps the method that made it; after the method was switched
  // (factorization_method, Basis_SetInterface) the pool replaces it so the
  // solver factors with the method now installed.
  if (w->basis != NULL && !Basis_MethodIsCurrent(w->basis)) {
    Basis_Destroy(w->basis);
    // Cleared before the new handle is created, so a failure in Basis_Create cannot leave a
    // pointer to the destroyed one. The test below then serves first use and replacement alike.
    w->basis = NULL;
  }
  if (w->basis == NULL) w->basis = Basis_Create(w->n, w->n, w->nnz);
  return w->basis;
}

DenseVector *Workspace_GetCrashVector1(void) {
  // After the first call this is only a flag test, so pointers fetched one after another belong to
  // the same set and stay valid together.
  CreateCrashFamily(Workspace_Pool);
  return Workspace_Pool->crashVector1;
}

DenseVector *Workspace_GetCrashVector2(void) {
  CreateCrashFamily(Workspace_Pool);
  return Workspace_Pool->crashVector2;
}

IDenseVector *Workspace_GetCrashIntVector(void) {
  CreateCrashFamily(Workspace_Pool);
  return Workspace_Pool->crashIntVector;
}

SparseMatrix *Workspace_GetMeritMatrix(void) {
  // The matrix takes the pool's n and nnz at the moment of creation, so the pool should be sized
  // for the problem before any merit getter is called.
  CreateMeritFamily(Workspace_Pool);
  return Workspace_Pool->meritMatrix;
}

DenseVector *Workspace_GetMeritVector1(void) {
  CreateMeritFamily(Workspace_Pool);
  return Workspace_Pool->meritVector1;
}

DenseVector *Workspace_GetMeritVector2(void) {
  CreateMeritFamily(Workspace_Pool);
  return Workspace_Pool->meritVector2;
}

DenseVector *Workspace_GetMeritVector3(void) {
  CreateMeritFamily(Workspace_Pool);
  return Workspace_Pool->meritVector3;
}

DenseVector *Workspace_GetMeritVector4(void) {
  CreateMeritFamily(Workspace_Pool);
  return Workspace_Pool->meritVector4;
}

IDenseVector *Workspace_GetMeritIntVector1(void) {
  CreateMeritFamily(Workspace_Pool);
  return Workspace_Pool->meritIntVector1;
}

IDenseVector *Workspace_GetMeritIntVector2(void) {
  CreateMeritFamily(Workspace_Pool);
  return Workspace_Pool->meritIntVector2;
}

DenseVector *Workspace_GetSearchVector1(void) {
  // Kept apart from the numbered slots, so a projected search can run while its caller still holds
  // values in those.
  CreateSearchFamily(Workspace_Pool);
  return Workspace_Pool->searchVector1;
}

DenseVector *Workspace_GetSearchVector2(void) {
  CreateSearchFamily(Workspace_Pool);
  return Workspace_Pool->searchVector2;
}

}  // extern "C"
