/* Workspace: the one process-wide pool of scratch objects (vectors,
   integer vectors, sparse matrices, an evaluation record and the basis
   handle) that the solver's modules borrow instead of allocating their own.

   - The pool is sized to the largest problem seen (dimension n, Jacobian
     entries nnz), never shrinks, and creates each member (or whole family)
     only on first use, with the pool's capacities at that moment.
   - Every record that may need scratch takes a reference with
     Workspace_Create and drops it with Workspace_Destroy; the pool is freed
     at the last reference.  Workspace_Size and every getter require an
     existing pool (not tested).
   - Sharing rule: a slot or family member belongs to whoever uses it at the
     moment; its contents stay valid until the next user of the same slot
     writes it.  Callers that call each other use disjoint slots:
       crash: vector slots 1-7, integer slots 1-2, matrix, crash family, basis;
       non-monotone stabilization: vector slots 1-4;
       statistics report: vector slot 1 and (through the merit gradient) the
       merit family; projected searches: the search family;
       solve driver, restarts, initial point, linearized model: evaluation;
       Lemke's method and the solve driver: basis;
       presolve and postsolve: vector and integer slots 1-13.
     Slots 14 and 15 of both kinds are spare.
   - Any growth of n discards the contents of every vector the pool grows;
     growth of nnz alone keeps the vectors' contents.
   - Getters return members owned by the pool (do not destroy them). */
#ifndef TOLMIR_CORE_WORKSPACE_H
#define TOLMIR_CORE_WORKSPACE_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "core/evaluation.h"
#include "factor/basis.h"

TOLMIR_BEGIN_C

enum {
  WORKSPACE_SLOTS = 15,          /* vector and integer-vector slots, 1 .. 15 */
  WORKSPACE_ORTHO_COUNT = 10,    /* vectors per ortho array; size of its coefficient vector */
  WORKSPACE_GMRES_COUNT = 200,   /* GMRES basis vectors; size of its small vectors */
  WORKSPACE_BAND_COUNT = 10,     /* vectors per band array */
  WORKSPACE_ITERATIVE_COUNT = 12 /* vectors of the iterative family */
};

typedef struct Workspace {
  int n;                                   /* dimension capacity, at least 1 */
  int nnz;                                 /* Jacobian entry capacity, at least 1 */
  Evaluation *evaluation;                  /* Evaluation_Create(n, nnz) on first use */
  SparseMatrix *matrix;                    /* SparseMatrix_Create(n, n, nnz) on first use */
  DenseVector *vectors[WORKSPACE_SLOTS];   /* slot i at [i - 1], DenseVector_Create(n) */
  IDenseVector *intVectors[WORKSPACE_SLOTS]; /* slot i at [i - 1], IDenseVector_Create(n) */
  int crashFamily;                         /* 1 once the crash family exists */
  Basis *basis;                            /* Basis_Create(n, n, nnz) on first use */
  DenseVector *crashVector1;               /* crash family: capacity n */
  DenseVector *crashVector2;
  IDenseVector *crashIntVector;
  int meritFamily;                         /* 1 once the merit family exists */
  SparseMatrix *meritMatrix;               /* merit family: n x n, nnz */
  DenseVector *meritVector1;               /* capacity n */
  DenseVector *meritVector2;
  DenseVector *meritVector3;
  DenseVector *meritVector4;
  IDenseVector *meritIntVector1;
  IDenseVector *meritIntVector2;
  int iterativeFamily;                     /* families of the iterative solvers, */
  DenseVector *iterative[WORKSPACE_ITERATIVE_COUNT]; /* preconditioners and scaling */
  int orthoFamily;                         /* (created by those modules; grown and */
  DenseVector *orthoVectors1[WORKSPACE_ORTHO_COUNT]; /* destroyed here) */
  DenseVector *orthoVectors2[WORKSPACE_ORTHO_COUNT];
  DenseVector *orthoCoefficients;          /* capacity 10, never grown */
  int gmresFamily;
  DenseVector *gmresBasis[WORKSPACE_GMRES_COUNT];
  DenseVector *gmresVector1;
  DenseVector *gmresVector2;
  DenseVector *gmresSmall[4];              /* capacity 200 at creation, grown with n */
  int bandFamily;
  DenseVector *bandVectors1[WORKSPACE_BAND_COUNT];
  DenseVector *bandVectors2[WORKSPACE_BAND_COUNT];
  int scaleFamily;
  DenseVector *scale[4];
  int searchFamily;                        /* 1 once the search family exists */
  DenseVector *searchVector1;              /* capacity n */
  DenseVector *searchVector2;
  int refcount;                            /* number of live references */
} Workspace;

/* The process-wide pool, null while no reference exists.  Read it only to
   reach family members that have no getter here. */
extern Workspace *Workspace_Pool;

/* ---- Lifetime ----------------------------------------------------------- */

/* Arguments below 1 count as 1.  No pool: allocates one with these
   capacities, every member absent, every family flag 0, refcount 1.  Pool
   exists: Workspace_Size(n, nnz), then refcount += 1. */
void Workspace_Create(int n, int nnz);
/* No pool: nothing.  Else drops one reference; at the last one destroys every
   member that exists (members somebody else still references survive),
   frees the pool, sets it to null and clears Lemke_StartVector. */
void Workspace_Destroy(void);
/* Forgets the pool without releasing it (for a host that reclaims the
   memory of a call left by a non-local exit): the next Workspace_Create
   makes a new one. */
void Workspace_Abandon(void);
/* For the release of a solve a host left by a non-local exit: destroys
   every member (all scratch, made again on demand) and sets the pool's
   reference count back to count, the holders the pool had before that
   solve; count 0 also frees the pool as the last Workspace_Destroy does.
   Whoever keeps a member (the Lemke state its basis handle) fetches it
   again.  Nothing without a pool. */
void Workspace_RestoreReferences(int count);
/* The pool's reference count; 0 without a pool. */
int Workspace_References(void);
/* Grows the pool to at least (n, nnz), arguments below 1 counting as 1,
   without changing the reference count.  A larger n grows every existing
   vector and integer vector (slots and families, the GMRES small vectors
   included, the ortho coefficient vector excluded) to n, contents lost.  A
   larger n or nnz also sizes the evaluation, the matrix, the basis and the
   merit matrix that exist to (n, n, nnz). */
void Workspace_Size(int n, int nnz);

/* ---- Getters (pool must exist; create on first use) --------------------- */

Evaluation *Workspace_GetEvaluation(void);
SparseMatrix *Workspace_GetMatrix(void);
/* Vector / integer-vector slot i, 1 <= i <= 15 (not range-tested). */
DenseVector *Workspace_GetVector(int i);
IDenseVector *Workspace_GetIntVector(int i);
/* The basis handle, Basis_Create(n, n, nnz) through the basis method
   installed at the first call; when the installed method has changed since
   the handle was made, the old handle is destroyed and a new one created. */
Basis *Workspace_GetBasis(void);
/* Crash family: the first call of any of the three creates all three. */
DenseVector *Workspace_GetCrashVector1(void);
DenseVector *Workspace_GetCrashVector2(void);
IDenseVector *Workspace_GetCrashIntVector(void);
/* Merit family: matrix (n x n, nnz), four vectors, two integer vectors,
   created together on the first call of any of them. */
SparseMatrix *Workspace_GetMeritMatrix(void);
DenseVector *Workspace_GetMeritVector1(void);
DenseVector *Workspace_GetMeritVector2(void);
DenseVector *Workspace_GetMeritVector3(void);
DenseVector *Workspace_GetMeritVector4(void);
IDenseVector *Workspace_GetMeritIntVector1(void);
IDenseVector *Workspace_GetMeritIntVector2(void);
/* Search family: two vectors, created together. */
DenseVector *Workspace_GetSearchVector1(void);
DenseVector *Workspace_GetSearchVector2(void);

TOLMIR_END_C

#endif
