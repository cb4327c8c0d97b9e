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

#include "factor/basis_lusol.h"
#include "factor/blu.h"
#include "factor/loader.h"
#include "tolmir_basis.h"

TOLMIR_BEGIN_C

typedef struct DenseVector DenseVector;
typedef struct IDenseVector IDenseVector;
typedef struct SparseMatrix SparseMatrix;

/* Capacity of the method's own copy of the library file name. */
enum { BLU_LUSOL_NAME_CAPACITY = 4096 };

/* The two external procedures have the types LUSOL_FactorKernel and
   LUSOL_SolveKernel (basis_lusol.h): every argument by address. */

/* The process-wide procedure variables; they keep the last bound value. */
extern SharedLibrary_Procedure BLU_LUSOL_lu1facProcedure;
extern SharedLibrary_Procedure BLU_LUSOL_lu6solProcedure;

/* The method object (owned by the method; created by BLU_LUSOL_Create):
   the library record, the Schur-complement layer, and the LUSOL storage,
   parameters, counters and repair list of the LUSOL method (an embedded
   LUSOL_Method, factored and solved with the two external procedures). */
typedef struct BLU_LUSOL_Method {
  SharedLibrary library;
  BLU blu;
  LUSOL_Method lu;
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
