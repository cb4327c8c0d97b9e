/* Sparse matrices in compressed columns with 1-based column starts and row
   indices: the Jacobians, the linear model of Lemke's method, the basis
   columns handed to the factorizations and the scratch matrices.

   Storage: the entries of column j are positions col_j .. col_j + len_j - 1
   (1-based) of row and data.  Columns need not be stored in column order,
   entries inside a column need not be sorted by row, and an entry may hold
   an explicit 0.0.  Row indices lie in 1 .. rows.  Every operation that
   changes cols or nonzeros also sets the sizes of the member vectors (col and
   len: cols; row and data: nonzeros).

   Only SparseMatrix_Create, SparseMatrix_Size and the clone (which grows
   its destination through SparseMatrix_Size) allocate.  Appends need free
   capacity.  Capacity shortfalls, row
   indices outside 1 .. rows and short maps are caller errors, not tested.
   The failures that are detected are internal Errors of the form
   "%s(%d): %s: %s\n" and do not return.

   A front end fills a matrix by writing the four arrays (IDenseVector_Array,
   DenseVector_Array of the Get...Array members) and then setting rows, cols
   and nonzeros with the three setters. */
#ifndef TOLMIR_CORE_SPARSE_MATRIX_H
#define TOLMIR_CORE_SPARSE_MATRIX_H

#include "tolmir_config.h"
#include "tolmir_output.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"

TOLMIR_BEGIN_C

/* Bits of the flags field (no other bit is used). */
enum {
  /* Each column j <= min(rows, cols) holds an entry with row index j.
     Set by the clones with the add-diagonal switch. */
  SPARSEMATRIX_DIAGONAL = 1,
  /* The entries of all columns fill positions 1 .. nonzeros with neither
     gaps nor overlaps.  Set by every clone. */
  SPARSEMATRIX_COMPACT = 4
};

typedef struct SparseMatrix {
  IDenseVector *col;  /* column starts (1-based positions); size cols, capacity maxCols */
  IDenseVector *len;  /* column lengths; size cols, capacity maxCols */
  IDenseVector *row;  /* 1-based row index per entry; size nonzeros, capacity maxNonzeros */
  DenseVector *data;  /* value per entry, same positions as row; size nonzeros */
  int maxRows;        /* row capacity, at least 1 (recorded only, no array depends on it) */
  int maxCols;        /* capacity of col and len, at least 1 */
  int maxNonzeros;    /* capacity of row and data, at least 1 */
  int rows;           /* number of rows */
  int cols;           /* number of columns */
  int nonzeros;       /* number of stored entries */
  int flags;          /* SPARSEMATRIX_DIAGONAL | SPARSEMATRIX_COMPACT bits */
  int refcount;       /* reference count, 1 after creation */
} SparseMatrix;

/* ---- Lifetime and capacity ------------------------------------------- */

/* New matrix; each capacity below 1 counts as 1.  col and len get capacity
   maxCols, row and data maxNonzeros; rows = cols = nonzeros = flags = 0;
   reference count 1, owned by the caller.  The member vectors belong to the
   matrix. */
SparseMatrix *SparseMatrix_Create(int maxRows, int maxCols, int maxNonzeros);
/* Drops one reference; at the last one destroys the four member vectors and
   frees the record.  Null is ignored. */
void SparseMatrix_Destroy(SparseMatrix *m);
/* Each argument below 1 counts as 1.  maxRows = max(maxRows, argument); when
   maxCols < argument col and len grow (contents lost); when
   maxNonzeros < argument row and data grow (contents lost).  Capacities never
   shrink; members that do not grow keep their contents; rows, cols,
   nonzeros and flags are kept. */
void SparseMatrix_Size(SparseMatrix *m, int maxRows, int maxCols, int maxNonzeros);

/* ---- Accessors (constant time, no checks) ------------------------------ */

static inline int SparseMatrix_GetMaxNonzeros(const SparseMatrix *m) { return m->maxNonzeros; }
static inline int SparseMatrix_GetRows(const SparseMatrix *m) { return m->rows; }
static inline int SparseMatrix_GetCols(const SparseMatrix *m) { return m->cols; }
static inline int SparseMatrix_GetNonzeros(const SparseMatrix *m) { return m->nonzeros; }
static inline int SparseMatrix_GetFlags(const SparseMatrix *m) { return m->flags; }
/* rows = n. */
static inline void SparseMatrix_SetRows(SparseMatrix *m, int n) { m->rows = n; }
/* cols = n and the sizes of col and len = n. */
static inline void SparseMatrix_SetCols(SparseMatrix *m, int n) {
  m->cols = n;
  m->col->size = n;
  m->len->size = n;
}
/* nonzeros = n and the sizes of row and data = n. */
static inline void SparseMatrix_SetNonzeros(SparseMatrix *m, int n) {
  m->nonzeros = n;
  m->row->size = n;
  m->data->size = n;
}
static inline void SparseMatrix_SetFlags(SparseMatrix *m, int flags) { m->flags = flags; }
/* The member vectors, in place (owned by the matrix). */
static inline IDenseVector *SparseMatrix_GetColArray(const SparseMatrix *m) { return m->col; }
static inline IDenseVector *SparseMatrix_GetLenArray(const SparseMatrix *m) { return m->len; }
static inline IDenseVector *SparseMatrix_GetRowArray(const SparseMatrix *m) { return m->row; }
static inline DenseVector *SparseMatrix_GetDataArray(const SparseMatrix *m) { return m->data; }

/* ---- Structure operations --------------------------------------------- */

/* Copy of src into dst.
   Without maps (both null), the full clone:
   - dst == src: with addDiagonal the Error "cannot clone adding diagonal in
     place", else nothing;
   - src with rows, cols or nonzeros 0: dst gets src's rows and cols; with
     addDiagonal columns 1 .. min(rows, cols) get one entry (row j, 0.0) and
     flags 5, else empty columns (start 1) and flags 4;
   - addDiagonal and src lacks the DIAGONAL bit: columns rebuilt compactly,
     an entry (row j, 0.0) appended to each column j <= min(rows, cols) that
     has no entry in row j; flags = src.flags | 5;
   - src COMPACT: the four arrays copied as they are, flags = src.flags;
   - otherwise: columns copied compactly, flags = src.flags | 4.
   With either map (1-based new positions, <= 0 drops the row / column),
   the partial clone: r = number of positive rowMap entries (or src.rows),
   c = the same for colMap (or src.cols); dst == src is the Error "cannot
   partial clone in place"; entries in dropped rows vanish, kept rows are
   renumbered; without colMap column j stays column j, with colMap source
   column j becomes column colMap_j; with addDiagonal each kept column k
   (k <= r, and k <= src.cols without colMap) that has no entry in the new
   row k gets (row k, 0.0) after its entries.  dst.rows = r, dst.cols = c,
   flags 5 with addDiagonal, 4 without.
   Unless dst is src, dst is first grown (SparseMatrix_Size) to the result's
   rows and columns and to the source's entries plus one added diagonal
   entry per column at most, so a clone never writes past its destination;
   the members that grow lose their contents, which the clone overwrites. */
void SparseMatrix_Clone(SparseMatrix *dst, const SparseMatrix *src, const IDenseVector *rowMap,
                        const IDenseVector *colMap, int addDiagonal);
/* Column j (1-based) as a dense vector.  Without a map: dst zero-filled to
   size rows, dst[row] = value for each entry.  With a map: q = number of
   positive rowMap entries, dst zero-filled to size q (q = 0: empty), and each
   entry in a kept row stores its value at rowMap[row].  Two entries with
   the same target leave the later one in storage order. */
void SparseMatrix_Col(DenseVector *dst, const SparseMatrix *m, int j, const IDenseVector *rowMap);
/* dst size d = min(rows, cols), zero-filled; dst_j = the first entry (in
   storage order) of column j with row index j, for j = 1 .. d. */
void SparseMatrix_Diagonal(DenseVector *dst, const SparseMatrix *m);
/* Appends k columns after the last column; the t-th new column (t = 1 .. k)
   holds one entry (row t, value 1.0 / -1.0) written at position
   nonzeros + 1.  rows is not changed; k = 0 adds nothing. */
void SparseMatrix_AppendIdentity(SparseMatrix *m, int k);
void SparseMatrix_AppendNegIdentity(SparseMatrix *m, int k);
/* Appends one column holding the elements of v (1 .. v.size) that are not
   equal to 0.0 (a NaN is stored), row index = position in v, so sorted by
   row.  rows is not changed. */
void SparseMatrix_AppendColumn(SparseMatrix *m, const DenseVector *v);
/* Removes columns first .. last, which must be the trailing ones (last ==
   cols, else the Error "not done in general").  nonzeros drops by their
   lengths, which assumes that their entries occupy the last stored positions
   (true for columns added by the appends). */
void SparseMatrix_RemoveCols(SparseMatrix *m, int first, int last);
/* In column j the row index oldRow becomes newRow.  oldRow == newRow: nothing.
   Otherwise exactly one entry of the column must carry oldRow or newRow:
   none is the Error "permutation not done", more than one the Error "column
   contains two entries". */
void SparseMatrix_RPermElement(SparseMatrix *m, int oldRow, int j, int newRow);
/* Prints through Output_Printf with the mode: "%d\n" with cols, then for each
   column in order and each entry in storage order with a positive row index
   "(%5d,%5d)   % .10e\n" (row, column, value). */
void SparseMatrix_Display(const SparseMatrix *m, OutputMode mode);

TOLMIR_END_C

#endif
