/* Evaluation record: the function value F and the Jacobian J of a square
   problem at one point, with the capacities they were sized for and the
   dimension and entry count of the current contents.

   This module creates, grows and dimensions the pair; the problem records'
   evaluation routines fill it.  Usual order: Evaluation_SetDimension(e, n);
   write F through DenseVector_Array(Evaluation_GetF(e)) and J through the
   four arrays of Evaluation_GetJ(e); then Evaluation_SetNonzeros(e, count).
   Nothing is checked: dimensions above the capacities are caller errors. */
#ifndef TOLMIR_CORE_EVALUATION_H
#define TOLMIR_CORE_EVALUATION_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/sparse_matrix.h"

TOLMIR_BEGIN_C

typedef struct Evaluation {
  int maxN;         /* dimension capacity (creation argument, raised by Size; may be 0) */
  int maxNonzeros;  /* Jacobian entry capacity (creation argument, raised by Size) */
  int n;            /* dimension of the current contents */
  int nonzeros;     /* Jacobian entry count of the current contents */
  DenseVector *F;   /* function values, capacity max(maxN, 1); owned */
  SparseMatrix *J;  /* Jacobian, capacities maxN x maxN, maxNonzeros (each >= 1); owned */
  int refcount;     /* reference count, 1 after creation */
} Evaluation;

/* New record: maxN and maxNonzeros stored unchanged (no lower bound),
   n = nonzeros = 0, F = DenseVector_Create(maxN),
   J = SparseMatrix_Create(maxN, maxN, maxNonzeros), reference count 1 (the
   caller's). */
Evaluation *Evaluation_Create(int maxN, int maxNonzeros);
/* Drops one reference; at the last one destroys F and J and frees the
   record.  Null is ignored. */
void Evaluation_Destroy(Evaluation *e);
/* maxN = max(maxN, n), maxNonzeros = max(maxNonzeros, nnz), then F and J are
   sized to them.  Never shrinks; a member that has to grow loses its
   contents, the others keep theirs; n and nonzeros are kept. */
void Evaluation_Size(Evaluation *e, int n, int nnz);
/* F's size = n, J's rows = cols = n (and its col / len sizes), record n = n.
   J's entry count is not touched. */
void Evaluation_SetDimension(Evaluation *e, int n);
/* SparseMatrix_SetNonzeros(J, nnz); record nonzeros = nnz. */
void Evaluation_SetNonzeros(Evaluation *e, int nnz);
/* The members in place (owned by the record). */
static inline DenseVector *Evaluation_GetF(const Evaluation *e) { return e->F; }
static inline SparseMatrix *Evaluation_GetJ(const Evaluation *e) { return e->J; }

TOLMIR_END_C

#endif
