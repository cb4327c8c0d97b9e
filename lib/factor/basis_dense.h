/* The dense basis method: the basis matrix held as a full array, factored by
   Gaussian elimination with complete pivoting, updated in place when one
   column is replaced, refactored after factorization_update_limit updates.
   Fills slots 1-7 of the basis record; the singularity and banner slots are
   empty.  All positions are 1-based. */
#ifndef TOLMIR_FACTOR_BASIS_DENSE_H
#define TOLMIR_FACTOR_BASIS_DENSE_H

#include "tolmir_basis.h"

TOLMIR_BEGIN_C

typedef struct DenseVector DenseVector;
typedef struct IDenseVector IDenseVector;
typedef struct SparseMatrix SparseMatrix;

typedef struct DenseMatrix DenseMatrix;

/* The method object.  With F holding L and U in place (U on and above the
   diagonal, the multipliers of the unit lower triangle L strictly below it),
   P B Q = L U, where P takes row rowperm(i) of B to pivot row i and Q takes
   basis position colperm(k) to pivot column k; invrow and invcol are the
   inverse permutations.  All owned by the object. */
typedef struct Dense_Method {
  DenseMatrix *F;
  DenseVector *work;     /* length maxRows */
  IDenseVector *rowperm; /* maxRows */
  IDenseVector *colperm; /* maxCols */
  IDenseVector *invrow;  /* maxRows */
  IDenseVector *invcol;  /* maxCols */
  int maxRows, maxCols, capacity;
  int m, n, size;        /* current factorization */
  int updates;           /* replacements applied since the last factorization */
} Dense_Method;

/* The method's static record (installed by Basis_Dense). */
Basis_Interface *Dense_Interface(void);

/* Slot functions.  Factor returns 0 or 3 (a pivot below
   factorization_pivot_tolerance; the partial factors must not be solved with);
   a non-square basis is an Error.  Replace returns 1, 2 or 3.  Solve and
   SolveT return 0 and set the size of x to n. */
void *Dense_Create(int m, int n, int nnz);
void Dense_Destroy(void *object);
void Dense_Size(void *object, int m, int n, int nnz);
int Dense_Factor(void *object, SparseMatrix *J, IDenseVector *basis);
int Dense_Replace(void *object, SparseMatrix *J, IDenseVector *basis, int position);
int Dense_Solve(void *object, DenseVector *x, DenseVector *rhs);
int Dense_SolveT(void *object, DenseVector *x, DenseVector *rhs);

TOLMIR_END_C

#endif
