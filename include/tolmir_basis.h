/* Basis factorization methods: the record of function slots through which the
   solver factors, updates and solves with basis matrices, the factorization
   option group and the installers of the built-in methods.

   A basis matrix B is made of columns of a compressed-column sparse matrix J
   (1-based column starts and row indices): column j of B, j = 1..n, is column
   basis(j) of J, where basis is an integer vector of n 1-based column numbers.
   J's row count is B's row count m. */
#ifndef TOLMIR_BASIS_H
#define TOLMIR_BASIS_H

#include "tolmir_config.h"
#include "tolmir_options.h"

TOLMIR_BEGIN_C

/* Containers of the library (opaque to hosts that only install methods). */
struct SparseMatrix;
struct IDenseVector;
struct DenseVector;

/* Status codes of the factor and replace slots. */
enum {
  BASIS_FACTORED = 0,   /* factor: B is factored and may be solved with */
  BASIS_REFACTORED = 1, /* replace: the method refactored B from J and basis */
  BASIS_UPDATED = 2,    /* replace: the factors were updated in place */
  BASIS_SINGULAR = 3    /* factor or replace: B is singular; only the
                           singularity slots may be read afterwards */
};

/* A basis method: ten function slots, in this order.  An empty slot is a null
   pointer.  There is no data member: a method keeps its state in the method
   object that create returns, which every other slot but banner_line takes
   first.
   - create(m, n, nnz): a new method object for m rows, n columns and about
     nnz non-zeros in the basis columns.
   - destroy(object): frees the object and everything it owns.
   - size(object, m, n, nnz): grows the capacities to at least these values;
     never shrinks; the factors are lost when something grows.
   - factor(object, J, basis): factors B; BASIS_FACTORED or BASIS_SINGULAR.
   - replace(object, J, basis, position): called after the caller has written
     the entering column into basis(position) (1-based) and after solve was
     called with that entering column as right-hand side; brings the factors up
     to date: BASIS_REFACTORED, BASIS_UPDATED or BASIS_SINGULAR.
   - solve(object, x, rhs): x = B^-1 rhs, size of x set to n; 0 on success.
   - solveT(object, x, rhs): x = B'^-1 rhs, size of x set to n; 0 on success.
   - num_singular(object): number of dependent columns found by the last
     factorization.
   - get_singular(object, k, row, position): k-th repair pair, k = 1..count:
     basis position whose column is dependent and the row whose slack column
     the method proposes in its place (both 1-based).
   - banner_line(line, buffer, capacity): writes line (1..6) of the method's
     banner, at most capacity bytes with the terminator; no method object. */
typedef struct Basis_Interface {
  void *(*create)(int m, int n, int nnz);
  void (*destroy)(void *object);
  void (*size)(void *object, int m, int n, int nnz);
  int (*factor)(void *object, struct SparseMatrix *J, struct IDenseVector *basis);
  int (*replace)(void *object, struct SparseMatrix *J, struct IDenseVector *basis,
                 int position);
  int (*solve)(void *object, struct DenseVector *x, struct DenseVector *rhs);
  int (*solveT)(void *object, struct DenseVector *x, struct DenseVector *rhs);
  int (*num_singular)(void *object);
  void (*get_singular)(void *object, int k, int *row, int *position);
  int (*banner_line)(int line, char *buffer, int capacity);
} Basis_Interface;

/* Installs the record by pointer (not copied: it must outlive its
   installation).  Handles made earlier keep the method that created them.
   A null pointer is an Error ("null argument"). */
TOLMIR_API void Basis_SetInterface(Basis_Interface *iface);

/* Adds the factorization option group to an option set (Options_Add).
   Options_Create already does this for every set it makes. */
TOLMIR_API void Basis_AddOptions(Options *options);

/* Installers of the built-in methods; each installs the method's static
   record and creates nothing. */
TOLMIR_API void Basis_Dense(void);      /* dense LU with complete pivoting */
TOLMIR_API void Basis_LUSOL(void);      /* sparse LU (the default method) */
TOLMIR_API void Basis_BLU_LUSOL(void);  /* external LUSOL library + Schur updates */
TOLMIR_API void Basis_UMFPACK(void);    /* UMFPACK library + Schur updates */

TOLMIR_END_C

#endif
