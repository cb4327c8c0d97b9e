/* The basis layer: the timed handle through which the solver drives the
   installed basis method.

   Every operation dispatches through a Basis_Interface record (see
   tolmir_basis.h).  Basis_Create uses the record installed at the time of the
   call and the handle keeps that record for its whole life: a later
   Basis_SetInterface never passes an existing handle's method object to
   another method's slots.  The owner of a long-lived handle (the workspace
   pool) asks Basis_MethodIsCurrent and, when the method has changed, destroys
   the handle and creates a new one.

   A missing slot ends in Error with the message "No basis <slot> routine.\n",
   which does not return.  Statuses of the method are passed through
   unchanged. */
#ifndef TOLMIR_FACTOR_BASIS_H
#define TOLMIR_FACTOR_BASIS_H

#include <stdint.h>

#include "tolmir_basis.h"

TOLMIR_BEGIN_C

typedef struct DenseVector DenseVector;
typedef struct IDenseVector IDenseVector;
typedef struct SparseMatrix SparseMatrix;

/* The timed handle.  object belongs to method (freed by its destroy slot);
   timer belongs to the handle; seconds is the time spent in the method's
   slots since Basis_Create, read directly by the solve driver. */
typedef struct Basis {
  void *object;
  void *timer;
  double seconds;
  Basis_Interface *method; /* the record that created object */
} Basis;

/* The record installed now (the all-empty record before any installation). */
Basis_Interface *Basis_GetInterface(void);

/* 1 when handle was created by the record installed now, else 0. */
int Basis_MethodIsCurrent(const Basis *handle);

/* New handle with a method object create(m, n, nnz) of the installed method;
   seconds starts with the duration of create.  The caller owns the handle
   and frees it with Basis_Destroy. */
Basis *Basis_Create(int m, int n, int nnz);

/* Frees the method object (destroy slot of the handle's method), the timer
   and the handle.  Not timed.  A null handle does nothing. */
void Basis_Destroy(Basis *handle);

/* Grows the method object to at least m rows, n columns, nnz non-zeros. */
void Basis_Size(Basis *handle, int m, int n, int nnz);

/* Factors B = J(:, basis(1..n)).  BASIS_FACTORED (0) or BASIS_SINGULAR (3);
   after 3 call Basis_NumSingular and Basis_GetSingular. */
int Basis_Factor(Basis *handle, SparseMatrix *J, IDenseVector *basis);

/* Brings the factors up to date after the caller wrote the entering column
   into basis(position) (1-based) and solved with it (Basis_Solve).
   BASIS_REFACTORED (1), BASIS_UPDATED (2) or BASIS_SINGULAR (3). */
int Basis_Replace(Basis *handle, SparseMatrix *J, IDenseVector *basis, int position);

/* x = B^-1 rhs; the size of x becomes n.  Returns the slot's result (0). */
int Basis_Solve(Basis *handle, DenseVector *x, DenseVector *rhs);

/* Number of dependent columns found by the last factorization. */
int Basis_NumSingular(Basis *handle);

/* k-th repair pair (k = 1..Basis_NumSingular): *position is a basis position
   whose column is dependent, *row the row whose slack should replace it. */
void Basis_GetSingular(Basis *handle, int k, int *row, int *position);

/* Line (1-based) of the installed method's banner into buffer (capacity
   bytes).  An empty slot writes "" and returns 0.  Not timed. */
int Basis_BannerLine(int line, char *buffer, int capacity);

/* Helpers shared by the sparse methods (LUSOL, BLU_LUSOL, UMFPACK). */

/* Number of entries in the basis columns: the sum of the lengths of the
   columns basis(1..n) of J.  A basis entry outside 1..(columns of J) is an
   Error "Basis: Factor: basis column %d outside 1..%d.\n", raised before
   anything is read from the column. */
int64_t Basis_CountEntries(SparseMatrix *J, IDenseVector *basis);

/* Tells whether the column at basis position j (1-based) was found
   dependent by the last factorization; data is the method's own. */
typedef int (*Basis_DependentTest)(const void *data, int j);

/* Builds the repair pairs of a factorization that found dependent columns,
   for an m-row basis of n positions.  On entry marks[r - 1] (r = 1..m) is 1
   for the rows taken by independent pivots and 0 for the free ones; the
   array (at least max(m, n) ints) is then used as work.  Every dependent
   position j takes its own row j when that row is free; the others take the
   free rows in increasing order.  Rows above m are never proposed; should
   fewer free rows remain than dependent positions, the list ends early.
   Pair i (0-based) goes to rows[i] and positions[i] (each at least n ints);
   returns the number of pairs. */
int Basis_PairDependentColumns(int m, int n, Basis_DependentTest dependent, const void *data,
                               int *marks, int *rows, int *positions);

/* The k-th pair (k = 1..count) of a repair list built by
   Basis_PairDependentColumns into *row and *position.  k outside 1..count
   is an Error "Basis: GetSingular: singularity %d outside 1..%d.\n". */
void Basis_RepairPair(int k, int count, const int *rows, const int *positions, int *row,
                      int *position);

TOLMIR_END_C

#endif
