/* The umfpack basis method: the basis is factored by the UMFPACK library
   (the "di" interface: int indices, double values), loaded from a file at
   run time and never linked, and column replacements are kept in the
   Schur-complement layer (blu.h) until it is full, then the basis is
   factored again.  Fills slots 1-6, 8 and 9 of the basis record; solveT and
   banner_line are empty.  Basis_UMFPACK (tolmir_basis.h) installs it; the
   library is loaded when the create slot runs.

   Library name: factorization_library_name when it was given (an empty
   given name is an Error); otherwise the platform's default (see
   UMFPACK_DefaultLibraryName).  Positions and rows are 1-based in the
   method's interface; the matrix handed to UMFPACK is 0-based. */
#ifndef TOLMIR_FACTOR_BASIS_UMFPACK_H
#define TOLMIR_FACTOR_BASIS_UMFPACK_H

#include "factor/blu.h"
#include "factor/loader.h"
#include "tolmir_basis.h"

TOLMIR_BEGIN_C

typedef struct DenseVector DenseVector;
typedef struct IDenseVector IDenseVector;
typedef struct SparseMatrix SparseMatrix;

/* Lengths of UMFPACK's control and information arrays, and the entries of
   the control array this method sets (counted from 0). */
enum {
  UMFPACK_METHOD_CONTROL_LENGTH = 20,
  UMFPACK_METHOD_INFO_LENGTH = 90,
  UMFPACK_METHOD_PIVOT_TOLERANCE = 3,
  UMFPACK_METHOD_REFINEMENT_STEPS = 7,
  UMFPACK_METHOD_SYMMETRIC_PIVOT_TOLERANCE = 15,
  UMFPACK_METHOD_DROP_TOLERANCE = 18,
  UMFPACK_METHOD_INFO_LNZ = 43, /* information: entries of L, then of U */
  UMFPACK_METHOD_INFO_UNZ = 44
};

/* Capacity of the method's own copy of the library file name. */
enum { UMFPACK_NAME_CAPACITY = 4096 };

/* Types of the seven procedures bound by name. */
typedef void (*UMFPACK_DefaultsType)(double *control);
typedef void (*UMFPACK_FreeType)(void **object);
typedef int (*UMFPACK_SymbolicType)(int nRow, int nCol, const int *Ap, const int *Ai,
                                    const double *Ax, void **symbolic, const double *control,
                                    double *info);
typedef int (*UMFPACK_NumericType)(const int *Ap, const int *Ai, const double *Ax, void *symbolic,
                                   void **numeric, const double *control, double *info);
typedef int (*UMFPACK_GetNumericType)(int *Lp, int *Lj, double *Lx, int *Up, int *Ui, double *Ux,
                                      int *P, int *Q, double *Dx, int *doRecip, double *Rs,
                                      void *numeric);
typedef int (*UMFPACK_SolveType)(int sys, const int *Ap, const int *Ai, const double *Ax,
                                 double *X, const double *B, void *numeric,
                                 const double *control, double *info);

/* The process-wide procedure variables (table order); they keep the last
   bound value. */
extern SharedLibrary_Procedure UMFPACK_DefaultsProcedure;
extern SharedLibrary_Procedure UMFPACK_FreeSymbolicProcedure;
extern SharedLibrary_Procedure UMFPACK_FreeNumericProcedure;
extern SharedLibrary_Procedure UMFPACK_SymbolicProcedure;
extern SharedLibrary_Procedure UMFPACK_NumericProcedure;
extern SharedLibrary_Procedure UMFPACK_GetNumericProcedure;
extern SharedLibrary_Procedure UMFPACK_SolveProcedure;

/* One entry of the sort buffer. */
typedef struct UMFPACK_SortEntry {
  int row; /* 0-based */
  double value;
} UMFPACK_SortEntry;

/* The method object (owned by the method; created by UMFPACK_Create).
   Array lengths: Ap, analysedAp maxN + 1; Ai, Ax, analysedAi maxNnz;
   sortBuffer maxM; P, Q, Dx, Rs, columnOk, singularRows,
   singularPositions, rowMarks, rowSlot, slotRow, movedSlots, permutedRhs
   maxN.

   UMFPACK factors the basis with its rows relabelled: row r of the basis
   is row rowSlot[r] of the matrix in Ap, Ai, Ax (slotRow is the inverse),
   chosen so that basis column j has an entry on the diagonal wherever a
   free row allows (see Refactor).  Solves relabel the right-hand side
   into permutedRhs; the solution needs none. */
typedef struct UMFPACK_Method {
  SharedLibrary library;
  BLU blu;
  void *Symbolic; /* null when absent */
  void *Numeric;  /* null when absent */
  double Control[UMFPACK_METHOD_CONTROL_LENGTH];
  double Info[UMFPACK_METHOD_INFO_LENGTH];
  int *Ap, *Ai;
  double *Ax;
  UMFPACK_SortEntry *sortBuffer;
  int *P, *Q;
  double *Dx, *Rs;
  int *columnOk, *singularRows, *singularPositions, *rowMarks;
  int *rowSlot, *slotRow; /* 0-based; see above */
  int *movedSlots;        /* the slots s with slotRow[s] != s, movedCount of them */
  int movedCount;
  double *permutedRhs;
  /* The pattern and the control array Symbolic was computed from
     (analysedN -1: none kept).  The analysis depends on nothing else (the
     values serve UMFPACK's statistics only), so a basis with the same
     pattern under the same controls is factored with it again. */
  int *analysedAp, *analysedAi;
  int analysedN, analysedNnz;
  double analysedControl[UMFPACK_METHOD_CONTROL_LENGTH];
  int analysesReused; /* factorizations since create that reused Symbolic */
  int m, n, nnz;
  int maxM, maxN, maxNnz;
  int listMade;  /* 1 when the repair list matches Numeric */
  int listCount; /* pairs in the repair list */
  double symmetricTolerance; /* UMFPACK's default symmetric pivot tolerance */
  double lastResidual;       /* residual of the last factorization's check */
  double factorEntries;      /* entries of L and U of the last factorization */
  double keptTolerance;      /* pivot tolerance a factorization needed since
                                the last factor slot call (0: none); the
                                refactorizations of replace start from it */
  int tightened;             /* factorizations made again with tighter
                                tolerances since create                  */
  char fileName[UMFPACK_NAME_CAPACITY];
} UMFPACK_Method;

/* Largest relative residual ||B x - b||inf / (||B||inf ||x||inf +
   ||b||inf) of the check solve (b the row sums of |B|) that a
   factorization may leave: threshold pivoting lets the elements grow along
   the grid lines of grid bases as in the built-in method, and then the
   solves are silently wrong.  UMFPACK_METHOD_TIGHTER_TOLERANCES are the
   pivot tolerances (partial and symmetric) tried in turn after a check
   that failed. */
#define UMFPACK_FACTOR_RESIDUAL_LIMIT 1.0e-10
#define UMFPACK_METHOD_TIGHTER_COUNT 2
/* The Schur block may always store this many entries, however few the
   factors hold. */
#define UMFPACK_METHOD_MIN_ENTRY_LIMIT 16384.0
extern const double UMFPACK_METHOD_TIGHTER_TOLERANCES[UMFPACK_METHOD_TIGHTER_COUNT];

/* The method's static record (what Basis_UMFPACK installs). */
Basis_Interface *UMFPACK_Interface(void);

/* The default library file name: "umfpack.dll" on Windows; elsewhere the
   first of "libumfpack.so", "libumfpack.so.6" and "libumfpack.so.5" that
   the loader can load (the first when none can).  Writes into buffer
   (capacity bytes) and returns it. */
char *UMFPACK_DefaultLibraryName(char *buffer, int capacity);

/* The sort comparator of UMFPACK_SortEntry: -1, 0 or 1 by row. */
int UMFPACK_CompareInt(const void *a, const void *b);

/* Slot functions.  Create loads the library (failure: Error after the
   loader's lines in the log).  Factor returns 0, or 3 when UMFPACK's
   symbolic or numeric step reports anything but success (a singular basis
   included; a failed symbolic step also lists the matrix in the log and
   frees the numeric factors); a basis column with more entries than the
   sort buffer holds is an Error.  Factors are checked by the residual of
   one solve (UMFPACK_FACTOR_RESIDUAL_LIMIT): factors above it are made
   again with tighter pivot tolerances (the option values stay).  The
   symbolic step is skipped when the basis has the pattern and the
   controls of the last successful one; columns whose rows are already
   ascending are not sorted.  Solves
   make no iterative refinement steps.  Replace refactors when the Schur
   block is full or its stored columns hold as many entries as the factors
   (at least UMFPACK_METHOD_MIN_ENTRY_LIMIT; so that a solve costs about
   twice a solve with the factors at most).  Replace returns 1, 2 or 3.  Solve returns
   0 and sets the size of x to n; a failed UMFPACK solve is an Error.
   NumSingular returns the length of the repair list of the current
   numeric factors (failing to read them is an Error). */
void *UMFPACK_Create(int m, int n, int nnz);
void UMFPACK_Destroy(void *object);
void UMFPACK_Size(void *object, int m, int n, int nnz);
int UMFPACK_Factor(void *object, SparseMatrix *J, IDenseVector *basis);
int UMFPACK_Replace(void *object, SparseMatrix *J, IDenseVector *basis, int position);
int UMFPACK_Solve(void *object, DenseVector *x, DenseVector *rhs);
int UMFPACK_NumSingular(void *object);
void UMFPACK_GetSingular(void *object, int k, int *row, int *position);

TOLMIR_END_C

#endif
