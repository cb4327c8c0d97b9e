/* The LUSOL basis method: the basis matrix kept in the sparse LU factors of
   the LUSOL kernels (factor/lusol.h), column replacements by the kernels'
   update until factorization_update_limit updates have been made, factor
   storage grown when the kernels report it too small, and the kernels'
   dependent-column marks turned into repair pairs.  Fills slots 1-9 of the
   basis record.  All positions are 1-based.

   The storage record, its factor loop, its solve and its repair list are
   usable by a method that factors and solves with another lu1fac and lu6sol
   of the same argument lists (the blu_lusol method): embed an LUSOL_Method,
   set it up with LUSOL_Initialize, grow it with LUSOL_Size, pass the
   procedures to LUSOL_FactorWith and LUSOL_SolveWith, and read the repair
   list with LUSOL_NumSingular and LUSOL_GetSingular on the embedded record;
   LUSOL_Release frees it. */
#ifndef TOLMIR_FACTOR_BASIS_LUSOL_H
#define TOLMIR_FACTOR_BASIS_LUSOL_H

#include "tolmir_basis.h"
#include "factor/lusol.h"

TOLMIR_BEGIN_C

typedef struct DenseVector DenseVector;
typedef struct IDenseVector IDenseVector;
typedef struct SparseMatrix SparseMatrix;

/* Largest factor storage length (elements of 16 bytes) ever requested: the
   largest block the memory service can represent.  Every computed length is
   clamped into 1 .. LUSOL_MAX_LENA, so no option value overflows it. */
#define LUSOL_MAX_LENA 268435455

/* The method object.  Arrays are 1-based in the kernels' sense (x(l) is
   x[l - 1]); lengths in brackets.  All owned by the object. */
typedef struct LUSOL_Method {
  int *lenc, *lenr, *locc, *locr;  /* [maxN], [maxM], [maxN], [maxM] */
  int *ip, *iq, *iploc, *iqloc;    /* [maxM], [maxN], [maxN], [maxM] */
  int *ipinv, *iqinv;              /* [maxM], [maxN] */
  int *singularRows;               /* [maxN] repair list: rows */
  int *singularPositions;          /* [maxN] repair list: basis positions */
  int *rowMarks;                   /* [max(maxM, maxN)] work of the list */
  double *w;  /* [maxN] column maxima of U; w(j) <= 0 marks j dependent */
  double *v;  /* [maxM] rhs of the last solve, left as L^-1 rhs for replace */
  double *wT; /* [maxN] right-hand side of the transposed solve, so that it
                 never overwrites the dependent-column marks in w */
  void *factors; /* the block of lena * 16 bytes holding indc, indr, a */
  int *indc, *indr;
  double *a;
  double parmlu[LUSOL_PARMLU_LENGTH];
  int luparm[LUSOL_LUPARM_LENGTH];
  int listMade;     /* 1 when the repair list matches the current factors */
  int listCount;    /* pairs in the repair list */
  int attempts;     /* factorization attempts in the current factor call */
  int compressions; /* luparm(26) after the last factorization */
  int maxM, maxN, lena;
  int m, n, nelem;
  int updates;      /* kernel updates since the last factorization */
  double uBound;    /* at least the largest magnitude in U: exact after each
                       factorization and each scan of U, raised by what each
                       update writes into U (parmlu(17))                     */
  int growthScan;   /* nonzero: the growth check scans U after every update
                       instead of scanning only when uBound passes the limit
                       (the same decisions; kept as the reference)           */
  double grownLtol1; /* multiplier bound a factorization had to tighten to
                        (0: none), where the next factorizations start     */
  double grownLtol2; /* multiplier bound of the updates after one of them
                        failed the growth check (0: none)                   */
                     /* both are kept by the refactorizations of replace and
                        cleared by the factor slot, which starts from a
                        basis of the caller's                               */
  int forgetGrowth; /* nonzero: grownLtol2 is never set (each refactorization
                       after a failed check goes back to the option's bound,
                       as before the bound was kept; the reference of tests
                       and benchmarks)                                      */
} LUSOL_Method;

/* The kernel signature of lu1fac (the argument list is an external contract:
   an external library provides the same procedure). */
typedef void (*LUSOL_FactorKernel)(int *m, int *n, int *nelem, int *lena, int *luparm,
                                   double *parmlu, double *a, int *indc, int *indr, int *ip,
                                   int *iq, int *lenc, int *lenr, int *locc, int *locr,
                                   int *iploc, int *iqloc, int *ipinv, int *iqinv, double *w,
                                   int *inform);

/* The kernel signature of lu6sol (an external contract as well). */
typedef void (*LUSOL_SolveKernel)(int *mode, int *m, int *n, double *v, double *w, int *lena,
                                  int *luparm, double *parmlu, double *a, int *indc, int *indr,
                                  int *ip, int *iq, int *lenc, int *lenr, int *locc, int *locr,
                                  int *inform);

/* The method's static record (installed by Basis_LUSOL). */
Basis_Interface *LUSOL_Interface(void);

/* Storage of an embedded record: capacities m, n (each at least 1), factor
   storage for about nnz entries, parameter vectors set from the options.
   LUSOL_Release frees what LUSOL_Initialize allocated (not the record). */
void LUSOL_Initialize(LUSOL_Method *lu, int m, int n, int nnz);
void LUSOL_Release(LUSOL_Method *lu);

/* The factor loop with the given kernel: parameters from the options, basis
   loaded (growing capacities and storage first as needed), kernel called and
   retried with more storage while it reports lack of storage, and with
   tighter multiplier bounds while U grows too far beyond the basis (the
   updates until the next factorization then use the tightened bound as
   their own when it is the tighter one; the option values stay).  Starts
   from the bounds kept in grownLtol1 and grownLtol2 where they are tighter
   than the options' (the caller's factor slot clears them).  Returns 0
   (factored) or 3 (singular, after the singularities message).  Kernel
   failures are Errors. */
int LUSOL_FactorWith(LUSOL_Method *lu, SparseMatrix *J, IDenseVector *basis,
                     LUSOL_FactorKernel kernel);

/* x = B^-1 rhs with the given kernel (mode 5) on the factors of the last
   factorization: parmlu(3) from the options, rhs (m values) copied into v,
   which the kernel leaves as L^-1 rhs for the next update, result (n
   values) written.  A failed solve prints "Solve failed: residual: %e\n"
   (inform 1) and is an Error. */
void LUSOL_SolveWith(LUSOL_Method *lu, LUSOL_SolveKernel kernel, const double *rhs,
                     double *result);

/* Slot functions.  The object argument is an LUSOL_Method. */
void *LUSOL_Create(int m, int n, int nnz);
void LUSOL_Destroy(void *object);
/* Grows capacities (contents lost) and factor storage; never shrinks. */
void LUSOL_Size(void *object, int m, int n, int nnz);
/* 0 factored, 3 singular.  Clears the bound kept after a failed growth
   check: the updates of the new basis start from the option's bound. */
int LUSOL_Factor(void *object, SparseMatrix *J, IDenseVector *basis);
/* After Solve with the entering column: 2 updated, 1 refactored, 3 singular.
   A position above n is an Error; a position below 1 always refactors. */
int LUSOL_Replace(void *object, SparseMatrix *J, IDenseVector *basis, int position);
/* x = B^-1 rhs (keeps L^-1 rhs for the next replace) and x = B'^-1 rhs (does
   not touch that vector nor the dependent-column marks); size of x = n;
   return 0.  A failed solve is an Error. */
int LUSOL_Solve(void *object, DenseVector *x, DenseVector *rhs);
int LUSOL_SolveT(void *object, DenseVector *x, DenseVector *rhs);
/* Builds the repair list and returns luparm(11). */
int LUSOL_NumSingular(void *object);
/* k-th repair pair, k = 1..(pairs in the list); k outside that range, or a
   position whose column is not dependent, is an Error. */
void LUSOL_GetSingular(void *object, int k, int *row, int *position);

TOLMIR_END_C

#endif
