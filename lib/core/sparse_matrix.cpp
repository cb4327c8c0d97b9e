// Sparse matrices in compressed columns: record, growth, clones, column
// extraction, appends, removals, row renaming and printing.
#include "core/sparse_matrix.h"

#include <stddef.h>

#include <string.h>

#include "core/error.h"
#include "core/memory.h"
#include "tolmir_output.h"

namespace {

// Keeps a matrix by columns: each column has a 1-based start and a length that point into shared
// arrays of row numbers and values, so columns may have gaps between them and need not lie in
// storage in column order. A clone first counts the entries it will write, grows the destination
// to fit, then fills the arrays and sets shape and flags last. Appends take the nonzero count as
// the next free position, so they need gap-free storage and room reserved beforehand. Extraction,
// removal and renaming work through the same starts and lengths.
inline int MinInt(int a, int b) { return a < b ? a : b; }

// Sets the counts and the sizes of the member vectors together.
inline void SetShape(SparseMatrix *m, int rows, int cols, int nonzeros) {
  m->rows = rows;
  SparseMatrix_SetCols(m, cols);
  SparseMatrix_SetNonzeros(m, nonzeros);
}

// The empty result of a clone: `rows` x `cols`, with a unit-length entry
// (row j, 0.0) in each column j <= min(rows, cols) when addDiagonal is set
// (flags 5), or with empty columns starting at 1 (flags 4).
void CloneEmpty(SparseMatrix *dst, int rows, int cols, int addDiagonal) {
  int *dcol = dst->col->data;
  int *dlen = dst->len->data;
  if (addDiagonal) {
    const int d = MinInt(rows, cols) > 0 ? MinInt(rows, cols) : 0;
    int *drow = dst->row->data;
    double *dval = dst->data->data;
    for (int j = 0; j < d; ++j) {
      dcol[j] = j + 1;
      dlen[j] = 1;
      drow[j] = j + 1;
      dval[j] = 0.0;
    }
    // Columns past the diagonal are empty but still get a valid start, one past the last entry.
    // For 2 rows and 3 columns the starts are 1, 2, 3 and the lengths 1, 1, 0.
    for (int j = d; j < cols; ++j) {
      dcol[j] = d + 1;
      dlen[j] = 0;
    }
    SetShape(dst, rows, cols, d);
    dst->flags = SPARSEMATRIX_DIAGONAL | SPARSEMATRIX_COMPACT;
  } else {
    for (int j = 0; j < cols; ++j) {
      dcol[j] = 1;
      dlen[j] = 0;
    }
    SetShape(dst, rows, cols, 0);
    dst->flags = SPARSEMATRIX_COMPACT;
  }
}


// The number of entries that CloneFull or ClonePartial writes for these
// arguments (r and c are the result's row and column counts); it follows
// their rules for the added diagonal exactly.
int CloneEntryCount(const SparseMatrix *src, const IDenseVector *rowMap,
                    const IDenseVector *colMap, int r, int c, int addDiagonal) {
  // Same test as in both writers before they hand over to CloneEmpty. With r = 2, c = 3 and the
  // diagonal requested the answer is 2, without it 0.
  if (r == 0 || c == 0 || src->nonzeros == 0) {
    return addDiagonal && MinInt(r, c) > 0 ? MinInt(r, c) : 0;
  }
  const int *scol = src->col->data;
  const int *slen = src->len->data;
  const int *srow = src->row->data;
  if (rowMap == NULL && colMap == NULL) {
    const int adding = addDiagonal && !(src->flags & SPARSEMATRIX_DIAGONAL);
    // Gap-free storage with nothing to add is copied whole, so the stored count is already the
    // answer and no column needs scanning.
    if (!adding && (src->flags & SPARSEMATRIX_COMPACT)) return src->nonzeros;
    const int d = adding ? MinInt(src->rows, src->cols) : 0;
    int count = 0;
    for (int j = 0; j < src->cols; ++j) {
      count += slen[j];
      // One extra entry for each column within the square part that has no entry in its own row,
      // matching the (j, 0.0) that CloneFull puts last in such a column.
      if (j < d) {
        int found = 0;
        for (int t = 0; t < slen[j] && !found; ++t) found = srow[scol[j] - 1 + t] == j + 1;
        if (!found) ++count;
      }
    }
    return count;
  }
  const int *rmap = rowMap ? rowMap->data : NULL;
  const int *cmap = colMap ? colMap->data : NULL;
  const int diagonalLimit = cmap ? r : MinInt(r, src->cols);
  int count = 0;
  for (int j = 0; j < src->cols; ++j) {
    const int k = cmap ? cmap[j] : j + 1;
    if (k < 1) continue;
    int hasDiagonal = 0;
    for (int t = 0; t < slen[j]; ++t) {
      // Rows are compared after renaming, so the diagonal is that of the result. If row 5 becomes
      // 2 and column 3 becomes 2, the source entry (5, 3) is the diagonal entry (2, 2).
      const int row = rmap ? rmap[srow[scol[j] - 1 + t] - 1] : srow[scol[j] - 1 + t];
      if (row >= 1) {
        ++count;
        hasDiagonal |= (row == k);
      }
    }
    if (addDiagonal && !hasDiagonal && k <= diagonalLimit) ++count;
  }
  return count;
}

// Copies the whole matrix without renumbering. The destination arrays must already hold the
// result, which SparseMatrix_Clone ensures by growing them first. Cloning a matrix onto itself
// changes nothing and is accepted only when no diagonal is requested.
void CloneFull(SparseMatrix *dst, const SparseMatrix *src, int addDiagonal) {
  if (dst == src) {
    if (addDiagonal) {
      Error(TOLMIR_INTERNAL_FORMAT, "SparseMatrix", 359, "CloneFull",
            "cannot clone adding diagonal in place");
    }
    return;
  }
  const int rows = src->rows, cols = src->cols;
  if (rows == 0 || cols == 0 || src->nonzeros == 0) {
    CloneEmpty(dst, rows, cols, addDiagonal);
    return;
  }

  const int *scol = src->col->data;
  const int *slen = src->len->data;
  const int *srow = src->row->data;
  const double *sval = src->data->data;
  int *dcol = dst->col->data;
  int *dlen = dst->len->data;
  int *drow = dst->row->data;
  double *dval = dst->data->data;

  int written = 0;
  // A source already flagged as having its diagonal needs no search, so a request to add it
  // becomes a plain copy that keeps the flag.
  const int adding = addDiagonal && !(src->flags & SPARSEMATRIX_DIAGONAL);
  // The flag means that all entries lie in the first nonzeros positions. The starts therefore stay
  // valid when copied unchanged, whatever order the columns have in storage.
  if (!adding && (src->flags & SPARSEMATRIX_COMPACT)) {
    // The storage is already gap-free: copy the four arrays as they are.
    written = src->nonzeros;
    memcpy(dcol, scol, (size_t)cols * sizeof(int));
    memcpy(dlen, slen, (size_t)cols * sizeof(int));
    memcpy(drow, srow, (size_t)written * sizeof(int));
    memcpy(dval, sval, (size_t)written * sizeof(double));
    dst->flags = src->flags;
  } else {
    // Column by column without gaps; when adding the diagonal, a column
    // j <= min(rows, cols) without an entry in row j gets (j, 0.0) last.
    const int d = adding ? MinInt(rows, cols) : 0;
    for (int j = 0; j < cols; ++j) {
      const int start = scol[j] - 1;
      const int length = slen[j];
      // Starts are rebuilt from the running count, which closes gaps. If column 1 has 2 entries at
      // position 1 and column 2 starts at position 5, the new starts are 1 and 3; if column 1 also
      // gains a diagonal entry, column 2 starts at 4.
      dcol[j] = written + 1;
      if (length > 0) {
        memcpy(drow + written, srow + start, (size_t)length * sizeof(int));
        memcpy(dval + written, sval + start, (size_t)length * sizeof(double));
      }
      int total = length;
      if (j < d) {
        int found = 0;
        for (int k = 0; k < length; ++k) {
          if (srow[start + k] == j + 1) {
            found = 1;
            break;
          }
        }
        if (!found) {
          drow[written + length] = j + 1;
          dval[written + length] = 0.0;
          ++total;
        }
      }
      dlen[j] = total;
      written += total;
    }
    // Other source flags are carried over. The diagonal flag is added only when the loop above has
    // completed the diagonal.
    dst->flags = src->flags | SPARSEMATRIX_COMPACT | (adding ? SPARSEMATRIX_DIAGONAL : 0);
  }
  SetShape(dst, rows, cols, written);
}

// Copies the rows and columns whose map entry is at least 1, renumbered by the maps; a null map
// keeps that dimension as it is. The positive column numbers must be distinct and lie in 1..c,
// because they index the start and length arrays directly. Two rows mapped to the same number are
// both stored, not summed.
void ClonePartial(SparseMatrix *dst, const SparseMatrix *src, const IDenseVector *rowMap,
                  const IDenseVector *colMap, int addDiagonal) {
  const int r = rowMap ? IDenseVector_CountGreater(rowMap, 0) : src->rows;
  const int c = colMap ? IDenseVector_CountGreater(colMap, 0) : src->cols;
  if (dst == src) {
    Error(TOLMIR_INTERNAL_FORMAT, "SparseMatrix", 1034, "ClonePartial",
          "cannot partial clone in place");
  }
  if (r == 0 || c == 0 || src->nonzeros == 0) {
    CloneEmpty(dst, r, c, addDiagonal);
    return;
  }

  const int *scol = src->col->data;
  const int *slen = src->len->data;
  const int *srow = src->row->data;
  const double *sval = src->data->data;
  const int *rmap = rowMap ? rowMap->data : NULL;
  const int *cmap = colMap ? colMap->data : NULL;
  int *dcol = dst->col->data;
  int *dlen = dst->len->data;
  int *drow = dst->row->data;
  double *dval = dst->data->data;

  // Columns are filled in source order, not result order, so every result column first gets a
  // valid empty description.
  if (cmap) {
    for (int k = 0; k < c; ++k) {
      dcol[k] = 1;
      dlen[k] = 0;
    }
  }
  // Without a column map the diagonal is added to the columns
  // 1 .. min(r, src.cols); with one, to every kept column whose number is a
  // valid row of the result (k <= r), so that no entry ever names a row
  // beyond the result's row count.
  const int diagonalLimit = cmap ? r : MinInt(r, src->cols);

  int written = 0;
  for (int j = 0; j < src->cols; ++j) {
    int k;  // 1-based result column
    if (cmap) {
      k = cmap[j];
      if (k < 1) continue;
    } else {
      k = j + 1;
    }
    const int start = scol[j] - 1;
    const int length = slen[j];
    // Position of this column's first entry, kept because the start and length can only be stored
    // once the surviving rows are known.
    const int first = written;
    int hasDiagonal = 0;
    if (rmap) {
      for (int t = 0; t < length; ++t) {
        const int newRow = rmap[srow[start + t] - 1];
        if (newRow >= 1) {
          drow[written] = newRow;
          dval[written] = sval[start + t];
          ++written;
          hasDiagonal |= (newRow == k);
        }
      }
    } else {
      for (int t = 0; t < length; ++t) {
        const int row = srow[start + t];
        drow[written] = row;
        dval[written] = sval[start + t];
        ++written;
        hasDiagonal |= (row == k);
      }
    }
    // The added zero goes last in the column and is counted in its length. CloneEntryCount applies
    // the same condition, so the two must be changed together or the destination may be sized too
    // small.
    if (addDiagonal && !hasDiagonal && k <= diagonalLimit) {
      drow[written] = k;
      dval[written] = 0.0;
      ++written;
    }
    // Entries follow the source order while starts are filed under the new number. With the map
    // {2, 1} and a first source column of 2 entries, result column 2 starts at 1 and result column
    // 1 at 3.
    dcol[k - 1] = first + 1;
    dlen[k - 1] = written - first;
  }
  SetShape(dst, r, c, written);
  dst->flags = addDiagonal ? (SPARSEMATRIX_DIAGONAL | SPARSEMATRIX_COMPACT) : SPARSEMATRIX_COMPACT;
}

// Appends k unit columns (row t, value) after the last column and entry.
void AppendSignedIdentity(SparseMatrix *m, int k, double value) {
  // A zero or negative count leaves the matrix untouched. Otherwise k must not exceed the row
  // count, which is not changed here, and the arrays must have room for k more columns and
  // entries.
  if (k <= 0) return;
  int *col = m->col->data;
  int *len = m->len->data;
  int *row = m->row->data;
  double *val = m->data->data;
  int nz = m->nonzeros;
  const int cols = m->cols;
  for (int t = 0; t < k; ++t) {
    // With 3 columns, 4 entries and k = 2, the new columns 4 and 5 start at 5 and 6 and hold rows
    // 1 and 2.
    col[cols + t] = nz + 1;
    len[cols + t] = 1;
    row[nz] = t + 1;
    val[nz] = value;
    ++nz;
  }
  SparseMatrix_SetCols(m, cols + k);
  SparseMatrix_SetNonzeros(m, nz);
}

}  // namespace

extern "C" {

// Adapter giving SparseMatrix_Destroy the untyped signature that Error_Guard takes.
static void ReleasePartial(void *m) { SparseMatrix_Destroy((SparseMatrix *)m); }

SparseMatrix *SparseMatrix_Create(int maxRows, int maxCols, int maxNonzeros) {
  // Capacities are at least 1, so an empty matrix still asks for arrays of nonzero length.
  if (maxRows < 1) maxRows = 1;
  if (maxCols < 1) maxCols = 1;
  if (maxNonzeros < 1) maxNonzeros = 1;
  SparseMatrix *m = (SparseMatrix *)Memory_AllocateArray(1, sizeof(SparseMatrix));
  // Zeroing makes the member pointers null until each vector is created, so the guard below never
  // sees uninitialised pointers if a creation fails halfway.
  memset(m, 0, sizeof *m);
  m->refcount = 1;
  Error_Guard(ReleasePartial, m);
  m->col = IDenseVector_Create(maxCols);
  m->len = IDenseVector_Create(maxCols);
  m->row = IDenseVector_Create(maxNonzeros);
  m->data = DenseVector_Create(maxNonzeros);
  // From here on the record is complete and belongs to the caller, so the guard must no longer
  // release it.
  Error_Unguard();
  m->maxRows = maxRows;
  m->maxCols = maxCols;
  m->maxNonzeros = maxNonzeros;
  m->rows = 0;
  m->cols = 0;
  m->nonzeros = 0;
  m->flags = 0;
  m->refcount = 1;
  return m;
}

void SparseMatrix_Destroy(SparseMatrix *m) {
  if (m == NULL) return;
  // The test uses the count before the decrement: at 2 the call only drops one reference, at 1 it
  // frees the vectors and then the record that points to them.
  if (m->refcount-- <= 1) {
    IDenseVector_Destroy(m->col);
    IDenseVector_Destroy(m->len);
    IDenseVector_Destroy(m->row);
    DenseVector_Destroy(m->data);
    Memory_Free(m);
  }
}

// Raises capacities and never lowers them; the matrix's counts stay as they are. Column and entry
// storage grow separately, and the row capacity is just a number because no array is indexed by
// row. Array pointers fetched before a call that grows should be fetched again.
void SparseMatrix_Size(SparseMatrix *m, int maxRows, int maxCols, int maxNonzeros) {
  if (maxRows < 1) maxRows = 1;
  if (maxCols < 1) maxCols = 1;
  if (maxNonzeros < 1) maxNonzeros = 1;
  if (m->maxRows < maxRows) m->maxRows = maxRows;
  if (m->maxCols < maxCols) {
    // Starts and lengths share one capacity, so both grow together, and the new capacity is
    // recorded only after both have.
    IDenseVector_Size(m->col, maxCols);
    IDenseVector_Size(m->len, maxCols);
    m->maxCols = maxCols;
  }
  if (m->maxNonzeros < maxNonzeros) {
    IDenseVector_Size(m->row, maxNonzeros);
    DenseVector_Size(m->data, maxNonzeros);
    m->maxNonzeros = maxNonzeros;
  }
}

void SparseMatrix_Clone(SparseMatrix *dst, const SparseMatrix *src, const IDenseVector *rowMap,
                        const IDenseVector *colMap, int addDiagonal) {
  if (dst != src) {
    // Grow the destination to exactly what the copy writes, so that a
    // destination already large enough keeps its arrays (callers may hold
    // them, as the problem records do while a callback fills them).
    const int r = rowMap ? IDenseVector_CountGreater(rowMap, 0) : src->rows;
    const int c = colMap ? IDenseVector_CountGreater(colMap, 0) : src->cols;
    // Growth has to come before the copy, since the clone routines fetch the destination's array
    // pointers once and write without checking capacity.
    SparseMatrix_Size(dst, r, c, CloneEntryCount(src, rowMap, colMap, r, c, addDiagonal));
  }
  if (rowMap == NULL && colMap == NULL) {
    CloneFull(dst, src, addDiagonal);
  } else {
    ClonePartial(dst, src, rowMap, colMap, addDiagonal);
  }
}

// Expands column j (1-based) into a dense vector. Entries are assigned, not added, so if two of
// them land on the same position the later one stays.
void SparseMatrix_Col(DenseVector *dst, const SparseMatrix *m, int j, const IDenseVector *rowMap) {
  const int start = m->col->data[j - 1] - 1;
  const int length = m->len->data[j - 1];
  const int *row = m->row->data + start;
  const double *val = m->data->data + start;
  double *d = dst->data;
  if (rowMap == NULL) {
    DenseVector_Zero(dst, m->rows > 0 ? m->rows : 0);
    for (int t = 0; t < length; ++t) d[row[t] - 1] = val[t];
    return;
  }
  // The result has one position per kept row; entries whose row maps below 1 are dropped.
  const int q = IDenseVector_CountGreater(rowMap, 0);
  DenseVector_Zero(dst, q);
  if (q == 0) return;
  const int *map = rowMap->data;
  for (int t = 0; t < length; ++t) {
    const int target = map[row[t] - 1];
    if (target >= 1) d[target - 1] = val[t];
  }
}

// Columns without a stored diagonal entry keep the zero set beforehand. Where a row occurs twice
// in a column, the first occurrence is taken.
void SparseMatrix_Diagonal(DenseVector *dst, const SparseMatrix *m) {
  int d = MinInt(m->rows, m->cols);
  if (d < 0) d = 0;
  DenseVector_Zero(dst, d);
  const int *col = m->col->data;
  const int *len = m->len->data;
  const int *row = m->row->data;
  const double *val = m->data->data;
  double *out = dst->data;
  for (int j = 0; j < d; ++j) {
    const int start = col[j] - 1;
    const int end = start + len[j];
    for (int t = start; t < end; ++t) {
      if (row[t] == j + 1) {
        out[j] = val[t];
        break;
      }
    }
  }
}

void SparseMatrix_AppendIdentity(SparseMatrix *m, int k) { AppendSignedIdentity(m, k, 1.0); }

void SparseMatrix_AppendNegIdentity(SparseMatrix *m, int k) { AppendSignedIdentity(m, k, -1.0); }

// Stores the nonzero components of v as a new last column. v must not be longer than the row
// count, and there must be room for one more column and for those components. With 5 entries
// stored, v = (0, 3, 0, -1) fills positions 6 and 7 with rows 2 and 4.
void SparseMatrix_AppendColumn(SparseMatrix *m, const DenseVector *v) {
  int *row = m->row->data;
  double *val = m->data->data;
  const double *x = v->data;
  const int start = m->nonzeros;
  int nz = start;
  for (int i = 0; i < v->size; ++i) {
    if (x[i] != 0.0) {  // a NaN is stored
      row[nz] = i + 1;
      val[nz] = x[i];
      ++nz;
    }
  }
  const int cols = m->cols;
  // A vector of zeros gives a valid empty column: length 0, starting at the next free position.
  m->col->data[cols] = start + 1;
  m->len->data[cols] = nz - start;
  SparseMatrix_SetCols(m, cols + 1);
  SparseMatrix_SetNonzeros(m, nz);
}

// Drops trailing columns by lowering the counts; the arrays are not touched. The entries of those
// columns must therefore be the last ones in storage, as they are after appends. With 5 columns, 9
// entries and lengths 2 and 1 in columns 4 and 5, removing 4..5 leaves 3 columns and 6 entries.
void SparseMatrix_RemoveCols(SparseMatrix *m, int first, int last) {
  if (last != m->cols) {
    Error(TOLMIR_INTERNAL_FORMAT, "SparseMatrix", 2232, "RemoveCols", "not done in general");
  }
  const int *len = m->len->data;
  int nz = m->nonzeros;
  int cols = m->cols;
  for (int j = first; j <= last; ++j) {
    nz -= len[j - 1];
    --cols;
  }
  SparseMatrix_SetCols(m, cols);
  SparseMatrix_SetNonzeros(m, nz);
}

// Renames the row of one entry in column j in place; its value and position stay the same.
void SparseMatrix_RPermElement(SparseMatrix *m, int oldRow, int j, int newRow) {
  if (oldRow == newRow) return;
  const int start = m->col->data[j - 1] - 1;
  const int end = start + m->len->data[j - 1];
  int *row = m->row->data;
  int count = 0;
  for (int t = start; t < end; ++t) {
    // An entry already carrying the new number counts as done, so repeating the same renaming is
    // accepted. If the column holds both the old and the new row, the count reaches 2 and ends in
    // the second Error, since the column would then name one row twice.
    if (row[t] == newRow) {
      ++count;
    } else if (row[t] == oldRow) {
      ++count;
      row[t] = newRow;
    }
  }
  if (count == 0) {
    Error(TOLMIR_INTERNAL_FORMAT, "SparseMatrix", 3987, "RPermElement", "permutation not done");
  }
  if (count > 1) {
    Error(TOLMIR_INTERNAL_FORMAT, "SparseMatrix", 3991, "RPermElement",
          "column contains two entries");
  }
}

void SparseMatrix_Display(const SparseMatrix *m, OutputMode mode) {
  // The first line printed is the column count; the entries follow by column, in storage order
  // within each, with 1-based indices.
  Output_Printf(mode, "%d\n", m->cols);
  const int *col = m->col->data;
  const int *len = m->len->data;
  const int *row = m->row->data;
  const double *val = m->data->data;
  for (int j = 0; j < m->cols; ++j) {
    const int start = col[j] - 1;
    const int end = start + len[j];
    for (int t = start; t < end; ++t) {
      // Entries whose row number is not positive are left out of the listing.
      if (row[t] > 0) Output_Printf(mode, "(%5d,%5d)   % .10e\n", row[t], j + 1, val[t]);
    }
  }
}

}  // extern "C"
