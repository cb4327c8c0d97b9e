/* Schur-complement update layer of the library-backed basis methods.

   A method factors the basis B0 once with an external sparse LU that cannot
   update itself.  Column replacements after that are kept here: every added
   column is stored as B0^-1 times the column, and the k x k Schur complement
   C (one row per base column that was replaced, one column per added
   column; C(i, l) is entry r_i of the l-th stored column, r_i the basis
   position of the i-th replaced base column) is kept factored as L C = U by
   the dense update kernels (lumod.h).  A solve with the current basis B is a
   solve with B0, done by the method into y0, followed by BLU_Solve.

   Column numbers of J are 1-based in the arguments and 0-based inside the
   record; positions are 1-based in the arguments and 0-based inside.

   Every array is allocated by BLU_Create (and again by BLU_Reset /
   BLU_SizeColumns when the basis needs more room); replace and solve
   allocate nothing and never index past the arrays: a request that does not
   fit is an Error. */
#ifndef TOLMIR_FACTOR_BLU_H
#define TOLMIR_FACTOR_BLU_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* Storage kinds of an added column. */
enum { BLU_DENSE = 1, BLU_SPARSE = 2 };

/* Where an added column lives. */
typedef struct BLU_Added {
  int column; /* column of J, 0-based */
  int kind;   /* BLU_DENSE or BLU_SPARSE */
  int slot;   /* slot of that kind, 0-based */
} BLU_Added;

/* The update state, embedded in the method object.  maxM and maxK are the
   capacities, m the current basis size and k the current Schur dimension.
   Storage area (colValues, colRows, maxM * maxK entries): dense slots hold m
   values each, packed from offset 0 upward (slot s at s * m); sparse slots
   hold at most slotSize (row, value) pairs, packed from offset m * maxK
   downward (sparseNext is the offset of the last one).  A column with more
   than slotSize entries above tol is stored dense, otherwise sparse. */
typedef struct BLU {
  double *y0;        /* [maxM] B0^-1 rhs of the current solve (the method's) */
  double *xb;        /* [maxM] corrected values of the base columns */
  double *zs;        /* [maxK] values of the added columns */
  double *wk;        /* [maxK] work vector of the update kernels */
  double *yrow;      /* [maxK] new row of C */
  double *zcol;      /* [maxK] new column of C; after a solve, y0 at the
                        replaced positions */
  double *L;         /* [maxK * maxK] square factor, by rows */
  double *U;         /* [maxK * (maxK + 1) / 2] packed upper triangle */
  double *scatter;   /* [scatterSize] values by column of J (0-based) */
  int *nzList;       /* [maxM] rows of the entries above tol of one column */
  double *colValues; /* [maxM * maxK] values of the stored columns */
  int *colRows;      /* [maxM * maxK] rows (0-based) of sparse slots */
  int *replRow;      /* [maxK] base position (0-based) removed by Schur row i */
  BLU_Added *added;  /* [maxK] the added columns, by Schur index */
  int *baseCols;     /* [maxM] column of J (0-based) at each position of B0 */
  int *curCols;      /* [maxM] column of J (0-based) at each position now */
  int *movedList;    /* [maxM] the positions (0-based) whose column now
                        differs from B0's there, `moved` of them */
  int *movedIndex;   /* [maxM] each position's index in movedList, or -1 */
  int moved;
  int *denseOffset, *denseOwner;                /* [maxK] per dense slot */
  int *sparseOffset, *sparseOwner, *sparseCount; /* [maxK] per sparse slot */
  double threshold;  /* factorization_blu_nthreshold */
  double tol;        /* factorization_small_tolerance */
  int maxM, m, denseUsed, sparseUsed, denseNext, sparseNext, slotSize, k, maxK;
  int scatterSize;   /* entries of scatter: columns of J it can hold */
  double entryLimit; /* the stored columns may hold about this many entries
                        (a dense slot counts m) before the method refactors:
                        the entries of B0's factors, so that the correction
                        of a solve costs about as much as the solve with B0;
                        0: no limit but maxK.  Set by the method after each
                        factorization. */
} BLU;

/* Initialises blu (its previous contents are ignored) for bases of up to m
   positions and up to maxK updates (negative values count as 0), with the
   given density threshold and drop tolerance, and allocates every array.
   The methods pass maxK = min(factorization_update_limit, m). */
void BLU_Create(BLU *blu, int m, int maxK, double threshold, double tol);

/* Frees the arrays (the record itself belongs to the caller). */
void BLU_Destroy(BLU *blu);

/* Current Schur dimension k and its capacity maxK. */
int BLU_NumUpdates(const BLU *blu);
int BLU_MaxUpdates(const BLU *blu);

/* Starts over after a new factorization of B0: cols holds the 1-based
   columns of J at the count basis positions.  Grows the record (same maxK)
   when count exceeds maxM.  A column number below 1 is an Error. */
void BLU_Reset(BLU *blu, const int *cols, int count);

/* Makes the scatter array hold columns 1..columns of J (J's column count),
   so that any column of that J may enter.  Allocates only when it grows. */
void BLU_SizeColumns(BLU *blu, int columns);

/* x[0 .. m-1] = B^-1 rhs, given y0 = B0^-1 rhs; also leaves in zcol the
   entries of y0 at the replaced positions, which the next BLU_Replace uses.
   x must not overlap y0.  The work is one pass over the m values, the
   stored columns' entries and the positions whose column moved, so that a
   solve costs little more than the solve with B0.  Returns 0. */
int BLU_Solve(BLU *blu, double *x);

/* Column `column` of J (1-based) enters at basis position `position`
   (1-based).  The last BLU_Solve must have been the solve with the entering
   column (y0 = B0^-1 times it).  Returns 2 (updated) or 3 (a diagonal of U
   below tol: the caller refactors).  A position outside 1..m, a column
   outside the scatter array, a full record when a new column must be added
   (k = maxK) or a leaving column that is not a base column are Errors. */
int BLU_Replace(BLU *blu, int column, int position);

/* Helpers of the library-backed methods, which embed a BLU. */

struct SparseMatrix;
struct IDenseVector;

/* BLU_Create for bases of up to m positions with the options read now:
   maxK = min(factorization_update_limit, m), threshold
   factorization_blu_nthreshold, tol factorization_small_tolerance. */
void BLU_CreateForBasis(BLU *blu, int m);

/* The update step of a library-backed method's replace: when the Schur
   block has room (k < maxK and fewer stored entries than entryLimit),
   column basis(position) of J enters at position (1-based; outside 1..size
   of basis is an Error).  Returns 1 when the block was updated, 0 when the
   method must refactor instead: the block is full, or the update left a
   diagonal of U below tol. */
int BLU_TryReplace(BLU *blu, struct SparseMatrix *J, struct IDenseVector *basis, int position);

TOLMIR_END_C

#endif
