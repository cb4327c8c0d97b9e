/* The dense basis method: the basis matrix held as a full array, factored by
   Gaussian elimination with complete pivoting, updated in place when one
   column is replaced, refactored after factorization_update_limit updates.
   Fills slots 1-9 of the basis record (the banner slot is empty): after a
   singular factorization it proposes, for every basis position left without
   a pivot, a row whose slack may replace it.  All positions are 1-based. */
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
  int pivots;            /* pivots the last factorization took (n when it factored) */
  IDenseVector *marks;   /* max(maxRows, maxCols): work of the repair list */
  IDenseVector *singularRows;      /* maxCols: repair pairs of the last */
  IDenseVector *singularPositions; /* maxCols: singular factorization */
  int singularCount;     /* pairs in the list; -1 until it is built */
} Dense_Method;

/* The method's static record (installed by Basis_Dense). */
Basis_Interface *Dense_Interface(void);

/* Slot functions.  Factor returns 0 or 3 (a pivot below
   factorization_pivot_tolerance; the partial factors must not be solved with);
   a non-square basis is an Error.  Replace returns 1, 2 or 3.  Solve and
   SolveT return 0 and set the size of x to n.  NumSingular gives the number
   of repair pairs of the last factorization (0 after one that factored) and
   GetSingular the k-th (k = 1..NumSingular): a basis position without a
   pivot and a row no pivot took. */
void *Dense_Create(int m, int n, int nnz);
void Dense_Destroy(void *object);
void Dense_Size(void *object, int m, int n, int nnz);
int Dense_Factor(void *object, SparseMatrix *J, IDenseVector *basis);
int Dense_Replace(void *object, SparseMatrix *J, IDenseVector *basis, int position);
int Dense_Solve(void *object, DenseVector *x, DenseVector *rhs);
int Dense_SolveT(void *object, DenseVector *x, DenseVector *rhs);
int Dense_NumSingular(void *object);
void Dense_GetSingular(void *object, int k, int *row, int *position);

TOLMIR_END_C

#endif
