/* Dense matrices of doubles, row-addressed: all elements live in one block
   of maxRows * maxCols doubles and an array of maxRows row pointers gives
   each row, so that element (i, j) (both 1-based) is rowPointers[i-1][j-1]
   and whole rows can be swapped by exchanging pointers.  Row pointer i
   starts as block + i * maxCols.  The block and the pointer array are owned
   by the record; the block is freed through whichever row pointer is lowest,
   so swapping row pointers is safe. */
#ifndef TOLMIR_CORE_DENSE_MATRIX_H
#define TOLMIR_CORE_DENSE_MATRIX_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

typedef struct DenseMatrix {
  int maxRows;          /* row capacity: number of row pointers */
  int maxCols;          /* column capacity: length of each row in the block */
  int rows;             /* current number of rows */
  int cols;             /* current number of columns */
  double **rowPointers; /* maxRows pointers into the one block */
  int refcount;         /* reference count, 1 after creation */
} DenseMatrix;

/* New matrix with these capacities (each below 1 counts as 1), rows = cols
   = 0, reference count 1 (the caller's); allocates the pointer array and the
   block and sets the row pointers; elements undefined. */
DenseMatrix *DenseMatrix_Create(int maxRows, int maxCols);
/* Drops one reference; at the last one frees the block, the pointer array
   and the record.  Null is ignored. */
void DenseMatrix_Destroy(DenseMatrix *m);
/* When both capacities suffice, nothing.  Otherwise frees block and pointer
   array, maxRows = max(maxRows, argument), maxCols = max(maxCols, argument),
   allocates both anew and resets the row pointers for the new maxCols.
   Contents lost; rows and cols unchanged. */
void DenseMatrix_Size(DenseMatrix *m, int maxRows, int maxCols);
/* Sets rows and cols, then elements (1 .. rows, 1 .. cols) to 0.0 row by row;
   elements beyond cols in each row are not touched.  rows and cols must not
   exceed the capacities (not tested). */
void DenseMatrix_Zero(DenseMatrix *m, int rows, int cols);

TOLMIR_END_C

#endif
