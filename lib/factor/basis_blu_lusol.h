/* The blu_lusol basis method: the basis is factored by an external LUSOL
   library loaded from a file at run time (procedures "LUSOL_lu1fac" and
   "LUSOL_lu6sol", the argument lists of lu1fac and lu6sol in lusol.h), and
   those factors are never updated: column replacements go into the
   Schur-complement layer (blu.h) until it is full, then the basis is
   factored again.  Fills slots 1-6, 8 and 9 of the basis record; solveT and
   banner_line are empty.  Basis_BLU_LUSOL (tolmir_basis.h) installs it; the
   library is loaded when the create slot runs.

   Library name: factorization_library_name when it was given (an empty
   given name is an Error); otherwise the platform's default (see
   BLU_LUSOL_DefaultLibraryName).  Positions and rows are 1-based. */
#ifndef TOLMIR_FACTOR_BASIS_BLU_LUSOL_H
#define TOLMIR_FACTOR_BASIS_BLU_LUSOL_H

#include "factor/blu.h"
#include "factor/loader.h"
#include "factor/lusol.h"
#include "tolmir_basis.h"

TOLMIR_BEGIN_C

typedef struct DenseVector DenseVector;
typedef struct IDenseVector IDenseVector;
typedef struct SparseMatrix SparseMatrix;

/* Capacity of the method's own copy of the library file name. */
enum { BLU_LUSOL_NAME_CAPACITY = 4096 };

/* Types of the two external procedures (every argument by address). */
typedef void (*BLU_LUSOL_lu1facType)(int *m, int *n, int *nelem, int *lena, int *luparm,
                                     double *parmlu, double *a, int *indc, int *indr, int *ip,
                                     int *iq, int *lenc, int *lenr, int *locc, int *locr,
                                     int *iploc, int *iqloc, int *ipinv, int *iqinv, double *w,
                                     int *inform);
typedef void (*BLU_LUSOL_lu6solType)(int *mode, int *m, int *n, double *v, double *w, int *lena,
                                     int *luparm, double *parmlu, double *a, int *indc,
                                     int *indr, int *ip, int *iq, int *lenc, int *lenr,
                                     int *locc, int *locr, int *inform);

/* The process-wide procedure variables; they keep the last bound value. */
extern SharedLibrary_Procedure BLU_LUSOL_lu1facProcedure;
extern SharedLibrary_Procedure BLU_LUSOL_lu6solProcedure;

/* The method object (owned by the method; created by BLU_LUSOL_Create).
   Array lengths: maxM for lenr, locr, ip, iqloc, ipinv, v; maxN for lenc,
   locc, iq, iploc, iqinv, w, singularRows, singularPositions; rowMarks
   max(maxM, maxN); the factor block holds indc, indr (lena ints each) and
   a (lena doubles). */
typedef struct BLU_LUSOL_Method {
  SharedLibrary library;
  BLU blu;
  int *lenc, *lenr, *locc, *locr, *ip, *iq, *iploc, *iqloc, *ipinv, *iqinv;
  int *singularRows, *singularPositions, *rowMarks;
  double *w; /* after a factorization w(j) <= 0 marks column j dependent */
  double *v; /* right-hand side of the last solve */
  void *factors;
  int *indc, *indr;
  double *a;
  double parmlu[LUSOL_PARMLU_LENGTH];
  int luparm[LUSOL_LUPARM_LENGTH];
  int listMade;     /* 1 when the repair list matches the factors */
  int listCount;    /* pairs in the repair list */
  int attempts;     /* factorization attempts in the current factor call */
  int compressions; /* luparm(26) after the last factorization */
  int maxM, maxN, lena;
  int m, n, nelem;
  char fileName[BLU_LUSOL_NAME_CAPACITY];
} BLU_LUSOL_Method;

/* The method's static record (what Basis_BLU_LUSOL installs). */
Basis_Interface *BLU_LUSOL_Interface(void);

/* The default library file name: "lusol.dll" on Windows; elsewhere the
   project's LUSOL library beside the module that holds the solver code
   (beside tolmir50, or beside a program linking the solver statically),
   else the platform's name of the library for the loader's search path,
   whichever loads first.  Writes into buffer (capacity bytes), returns it. */
char *BLU_LUSOL_DefaultLibraryName(char *buffer, int capacity);

/* Slot functions.  Create loads the library (failure: Error after the
   loader's lines in the log) and sizes everything for m rows, n columns and
   nnz entries.  Factor returns 0 or 3 (dependent columns found; see
   NumSingular / GetSingular); replace returns 1 (refactored), 2 (updated)
   or 3; solve returns 0 and sets the size of x to n (a failed solve is an
   Error). */
void *BLU_LUSOL_Create(int m, int n, int nnz);
void BLU_LUSOL_Destroy(void *object);
void BLU_LUSOL_Size(void *object, int m, int n, int nnz);
int BLU_LUSOL_Factor(void *object, SparseMatrix *J, IDenseVector *basis);
int BLU_LUSOL_Replace(void *object, SparseMatrix *J, IDenseVector *basis, int position);
int BLU_LUSOL_Solve(void *object, DenseVector *x, DenseVector *rhs);
int BLU_LUSOL_NumSingular(void *object);
void BLU_LUSOL_GetSingular(void *object, int k, int *row, int *position);

TOLMIR_END_C

#endif
