// Further SparseMatrix operations: element access, builders, scaling,
// scaled products, transposition, reductions, extremes and display.
#include "extra/sparse_matrix_operations.h"

#include <stddef.h>

#include <math.h>

#include "core/error.h"
#include "core/sparse_matrix_numerics.h"
#include "core/workspace.h"

namespace {

// Works directly on the column storage of a sparse matrix: for each column a start position and a
// length, and for each entry a row number and a value. Starts and row numbers are 1-based while
// the arrays are 0-based, hence the many "- 1" terms. Builders write entries behind the last one
// in use and then set the dimensions, so the caller must have provided the room. Products first
// prepare the result vector and then accumulate into it. A flag records that the diagonal is fully
// stored, and code that changes the structure sets, checks or clears it.
inline int MinInt(int a, int b) { return a < b ? a : b; }

// 0-based position of the first entry (i, j), or -1.
int Find(const SparseMatrix *m, int i, int j) {
  // The scan is linear over the column and needs no order among its row numbers.
  const int start = m->col->data[j - 1] - 1;
  const int end = start + m->len->data[j - 1];
  for (int t = start; t < end; ++t) {
    if (m->row->data[t] == i) return t;
  }
  return -1;
}

// Gives write access to a stored entry. Nothing is inserted here, so a position outside the
// pattern is an Error even though SparseMatrix_Value reads it as 0.
double &Element(SparseMatrix *m, int i, int j, int line, const char *operation) {
  const int t = Find(m, i, j);
  if (t < 0) Error(TOLMIR_INTERNAL_FORMAT, "SparseMatrix", line, operation, "element not found");
  return m->data->data[t];
}

// a_jj = op(a_jj, j) for j = 1 .. min(rows, cols); a missing diagonal entry
// is the Error of the operation.
template <class Op>
void OnDiagonal(SparseMatrix *m, int line, const char *operation, Op op) {
  // For a rectangular matrix only the leading square part has a diagonal: 3 by 5 visits columns 1
  // to 3.
  const int n = MinInt(m->rows, m->cols);
  for (int j = 1; j <= n; ++j) {
    const int t = Find(m, j, j);
    if (t < 0) {
      Error(TOLMIR_INTERNAL_FORMAT, "SparseMatrix", line, operation,
            "could not perform perturbation");
    }
    // Columns are updated one by one, so when column 3 lacks its entry, columns 1 and 2 have
    // already been changed at the time of the Error.
    m->data->data[t] = op(m->data->data[t], j);
  }
}

// True when every column j <= min(rows, cols) holds an entry in row j.
bool HasDiagonal(const SparseMatrix *m) {
  const int n = MinInt(m->rows, m->cols);
  for (int j = 1; j <= n; ++j) {
    if (Find(m, j, j) < 0) return false;
  }
  return true;
}

void ClearDiagonalFlag(SparseMatrix *m) { m->flags &= ~SPARSEMATRIX_DIAGONAL; }

// Only ever removes the flag. A matrix without the flag may still have a full diagonal, so its
// absence proves nothing.
void KeepDiagonalFlagIfTrue(SparseMatrix *m) {
  if ((m->flags & SPARSEMATRIX_DIAGONAL) && !HasDiagonal(m)) ClearDiagonalFlag(m);
}

// Appends column (cols + 1) holding the given entries (count 0 or 1).
void AppendSingle(SparseMatrix *m, int hasEntry, int row, double value) {
  const int c = m->cols;
  // The count of nonzeros doubles as the end of the used storage. This holds only while the
  // columns are packed without gaps; otherwise the new entry would overwrite an existing one.
  m->col->data[c] = m->nonzeros + 1;
  m->len->data[c] = hasEntry ? 1 : 0;
  if (hasEntry) {
    m->row->data[m->nonzeros] = row;
    m->data->data[m->nonzeros] = value;
  }
  // The dimensions change last, because the writes above still use the old column and entry
  // counts.
  SparseMatrix_SetDimensions(m, m->rows, c + 1, m->nonzeros + (hasEntry ? 1 : 0));
}

// Puts k columns with one entry each into k new rows. A 2 by 2 matrix with k = 2 gains (3,3) and
// (4,4) and keeps a set diagonal flag; a 2 by 3 matrix with k = 1 gains (3,4), has no (3,3), and
// loses it.
void AugmentSignedIdentity(SparseMatrix *m, int k, double one) {
  const int rows = m->rows;
  for (int t = 1; t <= k; ++t) AppendSingle(m, 1, rows + t, one);
  // The row count is raised after the loop; the entries were placed relative to the saved old
  // count.
  if (k > 0) m->rows = rows + k;
  KeepDiagonalFlagIfTrue(m);
}

// dst starts as a y0 (y0 may be dst) or as n zeros.
void Start(DenseVector *dst, const DenseVector *y0, double a, int n) {
  // This overwrites dst before the product reads x, so dst may be y0 but must not be x.
  if (y0 != NULL) {
    DenseVector_SMul(dst, y0, a);
  } else {
    DenseVector_Zero(dst, n);
  }
}

// Extreme over the entries at positions of the given columns (or of row i
// when row > 0): keep(v, best) says v replaces best; value(v) the compared
// quantity (v itself or abs(v)).
template <class Keep, class Value>
double ExtremeNonzero(const SparseMatrix *A, int firstCol, int lastCol, int row, Keep keep,
                      Value value) {
  // The found flag lets the first usable entry replace the initial 0: the largest of -3 and -1 has
  // to be -1. Without any usable entry the result is 0.
  bool found = false;
  double best = 0.0;
  for (int j = firstCol; j <= lastCol; ++j) {
    const int start = A->col->data[j - 1] - 1;
    const int end = start + A->len->data[j - 1];
    for (int t = start; t < end; ++t) {
      if (row > 0 && A->row->data[t] != row) continue;
      const double v = A->data->data[t];
      // The second test is true for NaN only, so NaN entries are passed over like zeros.
      if (v == 0.0 || v != v) continue;
      const double w = value(v);
      if (!found || keep(w, best)) {
        best = w;
        found = true;
      }
    }
  }
  return best;
}

// Each extreme function below pairs one order with one quantity. For the entries -5, 0 and 2 the
// four pairs give the minimum -5, the maximum 2, the smallest magnitude 2 and the largest
// magnitude 5.
const auto kLess = [](double a, double b) { return a < b; };
const auto kGreater = [](double a, double b) { return a > b; };
const auto kSelf = [](double v) { return v; };
const auto kAbs = [](double v) { return fabs(v); };

}  // namespace

extern "C" {

/* ---- Access and structure ------------------------------------------- */

int SparseMatrix_Reference(SparseMatrix *m) { return ++m->refcount; }
int SparseMatrix_GetMaxRows(const SparseMatrix *m) { return m->maxRows; }
int SparseMatrix_GetMaxCols(const SparseMatrix *m) { return m->maxCols; }

void SparseMatrix_SetDimensions(SparseMatrix *m, int rows, int cols, int nonzeros) {
  m->rows = rows;
  SparseMatrix_SetCols(m, cols);
  SparseMatrix_SetNonzeros(m, nonzeros);
}

// New rows are empty and need no storage, since entries are kept by column. Returns the new row
// count.
int SparseMatrix_AddRows(SparseMatrix *m, int k) { return m->rows += k; }

double SparseMatrix_Value(const SparseMatrix *m, int i, int j) {
  const int t = Find(m, i, j);
  return t < 0 ? 0.0 : m->data->data[t];
}

void SparseMatrix_ReplaceElement(SparseMatrix *m, int i, int j, double x) {
  Element(m, i, j, 1690, "ReplaceElement") = x;
}

void SparseMatrix_AddElement(SparseMatrix *m, int i, int j, double x) {
  Element(m, i, j, 2320, "AddElement") += x;
}

// Goes through SparseMatrix_AddElement, so a missing entry is reported under that operation name.
void SparseMatrix_SubElement(SparseMatrix *m, int i, int j, double x) {
  SparseMatrix_AddElement(m, i, j, -x);
}

void SparseMatrix_SMulElement(SparseMatrix *m, int i, int j, double x) {
  Element(m, i, j, 2358, "SMulElement") *= x;
}

void SparseMatrix_Row(DenseVector *dst, const SparseMatrix *m, int i, const IDenseVector *colMap) {
  if (colMap == NULL) {
    SparseMatrix_RowFull(dst, m, i);
  } else {
    SparseMatrix_RowPartial(dst, m, i, colMap);
  }
}

// Searches every column for row i, so the cost grows with the whole matrix and not with the length
// of the row. dst needs room for all columns beforehand, as its size is set only at the end.
void SparseMatrix_RowFull(DenseVector *dst, const SparseMatrix *m, int i) {
  for (int j = 1; j <= m->cols; ++j) dst->data[j - 1] = SparseMatrix_Value(m, i, j);
  dst->size = m->cols > 0 ? m->cols : 0;
}

void SparseMatrix_RowPartial(DenseVector *dst, const SparseMatrix *m, int i,
                             const IDenseVector *colMap) {
  // The size is the number of positive map values, so these have to lie in 1 to that number. The
  // map (2, 0, 1) gives size 2, with column 1 going to place 2, column 3 to place 1 and column 2
  // left out.
  DenseVector_Zero(dst, IDenseVector_CountGreater(colMap, 0));
  for (int j = 1; j <= m->cols; ++j) {
    const int target = colMap->data[j - 1];
    // If two columns share a target, the later one wins.
    if (target > 0) dst->data[target - 1] = SparseMatrix_Value(m, i, j);
  }
}

void SparseMatrix_Negate(SparseMatrix *m) {
  for (int j = 1; j <= m->cols; ++j) SparseMatrix_NegateCol(m, j);
}

void SparseMatrix_NegateCol(SparseMatrix *m, int j) {
  const int start = m->col->data[j - 1] - 1;
  const int end = start + m->len->data[j - 1];
  for (int t = start; t < end; ++t) m->data->data[t] = -m->data->data[t];
}

void SparseMatrix_Transpose(SparseMatrix *dst, const SparseMatrix *src) {
  // The source is still being read while the arrays of dst are filled, so the two must be
  // different matrices.
  if (dst == src) {
    Error(TOLMIR_INTERNAL_FORMAT, "SparseMatrix", __LINE__, "Transpose",
          "cannot transpose in place");
  }
  const int rows = src->rows, cols = src->cols, nnz = src->nonzeros;
  SparseMatrix_Size(dst, cols, rows, nnz);
  int *dcol = dst->col->data;
  int *dlen = dst->len->data;
  for (int r = 0; r < rows; ++r) dlen[r] = 0;
  for (int j = 0; j < cols; ++j) {
    const int start = src->col->data[j] - 1;
    // First pass: count the entries of each source row, which is the length of the matching dst
    // column.
    for (int t = start; t < start + src->len->data[j]; ++t) dlen[src->row->data[t] - 1] += 1;
  }
  int next = 1;
  for (int r = 0; r < rows; ++r) {
    dcol[r] = next;
    next += dlen[r];
    // The running sum turns the lengths into starts: lengths 2 and 1 give starts 1 and 3. The
    // length is then reset to serve as the fill count of the second pass, which brings it back to
    // its full value.
    dlen[r] = 0;
  }
  for (int j = 0; j < cols; ++j) {
    const int start = src->col->data[j] - 1;
    for (int t = start; t < start + src->len->data[j]; ++t) {
      const int r = src->row->data[t] - 1;
      // Source columns are visited in ascending order, so the row numbers in each dst column come
      // out ascending, whatever the order in the source.
      const int at = dcol[r] - 1 + dlen[r]++;
      dst->row->data[at] = j + 1;
      dst->data->data[at] = src->data->data[t];
    }
  }
  SparseMatrix_SetDimensions(dst, cols, rows, nnz);
  // An entry (j, j) stays in place under transposition, so the diagonal flag carries over. The
  // columns were filled without gaps, hence compact.
  dst->flags = SPARSEMATRIX_COMPACT | (src->flags & SPARSEMATRIX_DIAGONAL);
}

/* ---- Builders ----------------------------------------------------------- */

void SparseMatrix_ScaledIdentity(SparseMatrix *m, int n, double x) {
  for (int j = 0; j < n; ++j) {
    m->col->data[j] = j + 1;
    m->len->data[j] = 1;
    m->row->data[j] = j + 1;
    m->data->data[j] = x;
  }
  SparseMatrix_SetDimensions(m, n, n, n);
  m->flags = SPARSEMATRIX_DIAGONAL | SPARSEMATRIX_COMPACT;
}

void SparseMatrix_Identity(SparseMatrix *m, int n) { SparseMatrix_ScaledIdentity(m, n, 1.0); }
void SparseMatrix_NegIdentity(SparseMatrix *m, int n) { SparseMatrix_ScaledIdentity(m, n, -1.0); }

void SparseMatrix_DiagonalPattern(SparseMatrix *m, int rows, int cols) {
  const int k = MinInt(rows, cols) > 0 ? MinInt(rows, cols) : 0;
  // Empties the matrix first, because AppendSingle continues from the current column and entry
  // counts.
  SparseMatrix_SetDimensions(m, rows, 0, 0);
  // The diagonal entries are stored with value 0, so they can be found and changed later. A 2 by 3
  // pattern has entries in columns 1 and 2 and an empty column 3.
  for (int j = 1; j <= cols; ++j) AppendSingle(m, j <= k, j, 0.0);
  SparseMatrix_SetDimensions(m, rows, cols, k);
  m->flags = SPARSEMATRIX_DIAGONAL | SPARSEMATRIX_COMPACT;
}

void SparseMatrix_AppendDiagonalPattern(SparseMatrix *m, int k) {
  for (int t = 0; t < k; ++t) {
    // Read again in each pass, since AppendSingle raises the column count. With 4 rows, 2 columns
    // and k = 3, columns 3 and 4 get a diagonal zero and column 5 stays empty.
    const int c = m->cols + 1;
    AppendSingle(m, c <= m->rows, c, 0.0);
  }
  ClearDiagonalFlag(m);
}

// Adds a rows and b columns, with a stored zero at (c, c) in at most min(a, b) of the new columns.
// From 3 by 3 with a = 2 and b = 3, columns 4 and 5 get entries, column 6 is empty and the result
// is 5 by 6.
void SparseMatrix_Extend(SparseMatrix *m, int a, int b) {
  const int rows = m->rows + a;
  const int withEntry = MinInt(a, b);
  for (int t = 1; t <= b; ++t) {
    // The test uses the enlarged row count although m->rows is updated only after the loop. If
    // there were already more columns than rows, c may exceed it and the column stays empty.
    const int c = m->cols + 1;
    AppendSingle(m, t <= withEntry && c <= rows, c, 0.0);
  }
  m->rows = rows;
  ClearDiagonalFlag(m);
}

void SparseMatrix_AugmentIdentity(SparseMatrix *m, int k) { AugmentSignedIdentity(m, k, 1.0); }
void SparseMatrix_AugmentNegIdentity(SparseMatrix *m, int k) { AugmentSignedIdentity(m, k, -1.0); }

void SparseMatrix_AppendColumns(SparseMatrix *dst, const SparseMatrix *src) {
  int nnz = dst->nonzeros;
  const int cols = dst->cols;
  for (int j = 0; j < src->cols; ++j) {
    const int start = src->col->data[j] - 1;
    dst->col->data[cols + j] = nnz + 1;
    for (int t = start; t < start + src->len->data[j]; ++t) {
      // Stored zeros are not copied, diagonal ones included, so the length is derived below from
      // what was really written.
      if (src->data->data[t] == 0.0) continue;
      dst->row->data[nnz] = src->row->data[t];
      dst->data->data[nnz] = src->data->data[t];
      ++nnz;
    }
    dst->len->data[cols + j] = nnz + 1 - dst->col->data[cols + j];
  }
  // The row count of dst is kept, so the row numbers of src must fit into it.
  SparseMatrix_SetDimensions(dst, dst->rows, cols + (src->cols > 0 ? src->cols : 0), nnz);
  ClearDiagonalFlag(dst);
}

// Places src below and to the right of dst. Zeros are dropped except on the diagonal of the block,
// where an entry is kept or created. A 2 by 2 src whose column 2 holds only (1,2) = 5, appended to
// a 3 by 3 dst, gives (4,5) = 5 and a stored (5,5) = 0. dst may thus need one entry per column
// more than src has.
void SparseMatrix_AppendBlockDiagonal(SparseMatrix *dst, const SparseMatrix *src) {
  int nnz = dst->nonzeros;
  const int rows = dst->rows, cols = dst->cols;
  for (int j = 0; j < src->cols; ++j) {
    const int start = src->col->data[j] - 1;
    const int first = nnz;
    bool diagonal = false;
    for (int t = start; t < start + src->len->data[j]; ++t) {
      const int r = src->row->data[t];
      const double v = src->data->data[t];
      // Only the first diagonal entry of a column is kept regardless of its value; a repeated one
      // that is zero is dropped.
      const bool isDiagonal = (r == j + 1) && !diagonal;
      if (v == 0.0 && !isDiagonal) continue;
      diagonal = diagonal || isDiagonal;
      dst->row->data[nnz] = rows + r;
      dst->data->data[nnz] = v;
      ++nnz;
    }
    if (!diagonal && j + 1 <= src->rows) {
      dst->row->data[nnz] = rows + j + 1;
      dst->data->data[nnz] = 0.0;
      ++nnz;
    }
    dst->col->data[cols + j] = first + 1;
    dst->len->data[cols + j] = nnz - first;
  }
  SparseMatrix_SetDimensions(dst, rows + src->rows, cols + (src->cols > 0 ? src->cols : 0), nnz);
  // The diagonal of the block lies on that of the result only if dst was square before, so the
  // flag is checked on the finished matrix.
  KeepDiagonalFlagIfTrue(dst);
}

/* ---- Scaling and perturbation ------------------------------------------ */

void SparseMatrix_ScaleCols(SparseMatrix *m, const DenseVector *d) {
  for (int j = 0; j < m->cols; ++j) {
    const int start = m->col->data[j] - 1;
    for (int t = start; t < start + m->len->data[j]; ++t) m->data->data[t] *= d->data[j];
  }
}

// Divides each entry by the factor of its row, so the factors must be nonzero. The row number is
// looked up per entry, because a column mixes rows.
void SparseMatrix_UnscaleRows(SparseMatrix *m, const DenseVector *d) {
  if (m->rows <= 0) return;
  for (int j = 0; j < m->cols; ++j) {
    const int start = m->col->data[j] - 1;
    for (int t = start; t < start + m->len->data[j]; ++t) {
      m->data->data[t] /= d->data[m->row->data[t] - 1];
    }
  }
}

void SparseMatrix_UnscaleCols(SparseMatrix *m, const DenseVector *d) {
  for (int j = 0; j < m->cols; ++j) {
    const int start = m->col->data[j] - 1;
    for (int t = start; t < start + m->len->data[j]; ++t) m->data->data[t] /= d->data[j];
  }
}

void SparseMatrix_PerturbDiagonalVal(SparseMatrix *m, double x) {
  OnDiagonal(m, 2507, "PerturbDiagonalVal", [x](double a, int) { return a + x; });
}

void SparseMatrix_UnperturbDiagonal(SparseMatrix *m, const DenseVector *d) {
  OnDiagonal(m, 2637, "UnperturbDiagonal", [d](double a, int j) { return a - d->data[j - 1]; });
}

// Subtracts what SparseMatrix_PerturbDiagonalVal added, up to rounding: 1e-20 perturbed by 1 is
// stored as 1 and comes back as 0.
void SparseMatrix_UnperturbDiagonalVal(SparseMatrix *m, double x) {
  OnDiagonal(m, 2675, "UnperturbDiagonalVal", [x](double a, int) { return a - x; });
}

/* ---- Products ------------------------------------------------------------ */

void SparseMatrix_MultVectorMinus(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                                  const DenseVector *y0) {
  // Starting from -y0 makes the result A x - y0; the other Minus functions get their sign in the
  // same way.
  Start(dst, y0, -1.0, A->rows);
  SparseMatrix_AddSProduct(dst, A, x, 1.0);
}

void SparseMatrix_SMultVectorAdd(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                                 double s, const DenseVector *y0, double a) {
  Start(dst, y0, a, A->rows);
  SparseMatrix_AddSProduct(dst, A, x, s);
}

void SparseMatrix_SMultVector(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                              double s, const DenseVector *y0) {
  SparseMatrix_SMultVectorAdd(dst, A, x, s, y0, 1.0);
}

void SparseMatrix_SMultVectorMinus(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                                   double s, const DenseVector *y0) {
  SparseMatrix_SMultVectorAdd(dst, A, x, s, y0, -1.0);
}

void SparseMatrix_TransMultVectorMinus(DenseVector *dst, const SparseMatrix *A,
                                       const DenseVector *x, const DenseVector *y0) {
  Start(dst, y0, -1.0, A->cols);
  SparseMatrix_AddSTransProduct(dst, A, x, 1.0);
}

void SparseMatrix_STransMultVectorAdd(DenseVector *dst, const SparseMatrix *A,
                                      const DenseVector *x, double s, const DenseVector *y0,
                                      double a) {
  Start(dst, y0, a, A->cols);
  SparseMatrix_AddSTransProduct(dst, A, x, s);
}

void SparseMatrix_STransMultVector(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                                   double s, const DenseVector *y0) {
  SparseMatrix_STransMultVectorAdd(dst, A, x, s, y0, 1.0);
}

void SparseMatrix_STransMultVectorMinus(DenseVector *dst, const SparseMatrix *A,
                                        const DenseVector *x, double s, const DenseVector *y0) {
  SparseMatrix_STransMultVectorAdd(dst, A, x, s, y0, -1.0);
}

void SparseMatrix_AddSProduct(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                              double s) {
  // Leaves dst as prepared. A and x are not read at all, so a NaN or infinity in them does not
  // reach the result.
  if (s == 0.0) return;
  for (int j = 0; j < A->cols; ++j) {
    const double sx = s * x->data[j];
    // Column j contributes only multiples of x_j, so a zero there skips the whole column.
    if (sx == 0.0) continue;
    const int start = A->col->data[j] - 1;
    for (int t = start; t < start + A->len->data[j]; ++t) {
      dst->data[A->row->data[t] - 1] += A->data->data[t] * sx;
    }
  }
}

void SparseMatrix_AddSTransProduct(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                                   double s) {
  if (s == 0.0) return;
  for (int j = 0; j < A->cols; ++j) {
    const int start = A->col->data[j] - 1;
    double sum = 0.0;
    for (int t = start; t < start + A->len->data[j]; ++t) {
      // Each result entry is the dot product of one column with x, so no scattered writes are
      // needed. Zeros in x are not skipped here.
      sum += A->data->data[t] * x->data[A->row->data[t] - 1];
    }
    dst->data[j] += s * sum;
  }
}

/* ---- Reductions and extremes -------------------------------------------- */

void SparseMatrix_RowSum(DenseVector *dst, const SparseMatrix *A) {
  // The sums are built up across all columns, so the vector has to start from zero.
  DenseVector_Zero(dst, A->rows > 0 ? A->rows : 0);
  for (int j = 0; j < A->cols; ++j) {
    const int start = A->col->data[j] - 1;
    for (int t = start; t < start + A->len->data[j]; ++t) {
      dst->data[A->row->data[t] - 1] += A->data->data[t];
    }
  }
}

void SparseMatrix_ColSum(DenseVector *dst, const SparseMatrix *A) {
  for (int j = 0; j < A->cols; ++j) {
    const int start = A->col->data[j] - 1;
    double s = 0.0;
    for (int t = start; t < start + A->len->data[j]; ++t) s += A->data->data[t];
    dst->data[j] = s;
  }
  dst->size = A->cols > 0 ? A->cols : 0;
}

void SparseMatrix_ColMaxAbs(DenseVector *dst, const SparseMatrix *A) {
  for (int j = 0; j < A->cols; ++j) {
    const int start = A->col->data[j] - 1;
    double s = 0.0;
    for (int t = start; t < start + A->len->data[j]; ++t) {
      const double a = fabs(A->data->data[t]);
      // A NaN fails this comparison and is ignored; an empty column gives 0.
      if (a > s) s = a;
    }
    dst->data[j] = s;
  }
  dst->size = A->cols > 0 ? A->cols : 0;
}

double SparseMatrix_FrobeniusNorm(const SparseMatrix *A) {
  double s = 0.0;
  for (int j = 0; j < A->cols; ++j) {
    const int start = A->col->data[j] - 1;
    // The squares are summed without scaling, so an entry above about 1.3e154 in magnitude makes
    // the result infinite.
    for (int t = start; t < start + A->len->data[j]; ++t) s += A->data->data[t] * A->data->data[t];
  }
  return sqrt(s);
}

// Uses the bound ||A||_2 <= sqrt(||A||_1 ||A||_inf). For the rows (1, 2) and (0, 3) the largest
// column sum is 5 and the largest row sum 3, which gives sqrt(15), about 3.87.
double SparseMatrix_TwoNormBound(const SparseMatrix *A) {
  const int need = A->rows > A->cols ? A->rows : A->cols;
  const bool own = (Workspace_Pool == NULL);
  // Without a pool a temporary one is made for the work vector and removed before returning; an
  // existing pool is left in place.
  if (own) Workspace_Create(need, 1);
  DenseVector *work = Workspace_GetVector(WORKSPACE_SLOTS);
  DenseVector_Size(work, need);
  double colMax, rowMax;
  int index;
  SparseMatrix_MaxColSumAbs(&colMax, &index, work, A);
  SparseMatrix_MaxRowSumAbs(&rowMax, &index, work, A);
  if (own) Workspace_Destroy();
  return sqrt(colMax * rowMax);
}

double SparseMatrix_MinNonzero(const SparseMatrix *A) {
  return ExtremeNonzero(A, 1, A->cols, 0, kLess, kSelf);
}
double SparseMatrix_MaxNonzero(const SparseMatrix *A) {
  return ExtremeNonzero(A, 1, A->cols, 0, kGreater, kSelf);
}
// Row variants pass the row as a filter and still walk through every stored entry of the matrix.
double SparseMatrix_RowMinNonzero(const SparseMatrix *A, int i) {
  return ExtremeNonzero(A, 1, A->cols, i, kLess, kSelf);
}
double SparseMatrix_RowMaxNonzero(const SparseMatrix *A, int i) {
  return ExtremeNonzero(A, 1, A->cols, i, kGreater, kSelf);
}
// Column variants narrow the range to column j, and row 0 switches the row filter off.
double SparseMatrix_ColMinNonzero(const SparseMatrix *A, int j) {
  return ExtremeNonzero(A, j, j, 0, kLess, kSelf);
}
double SparseMatrix_ColMaxNonzero(const SparseMatrix *A, int j) {
  return ExtremeNonzero(A, j, j, 0, kGreater, kSelf);
}
double SparseMatrix_MinAbsNonzero(const SparseMatrix *A) {
  return ExtremeNonzero(A, 1, A->cols, 0, kLess, kAbs);
}
double SparseMatrix_MaxAbsNonzero(const SparseMatrix *A) {
  return ExtremeNonzero(A, 1, A->cols, 0, kGreater, kAbs);
}
double SparseMatrix_RowMinAbsNonzero(const SparseMatrix *A, int i) {
  return ExtremeNonzero(A, 1, A->cols, i, kLess, kAbs);
}
double SparseMatrix_RowMaxAbsNonzero(const SparseMatrix *A, int i) {
  return ExtremeNonzero(A, 1, A->cols, i, kGreater, kAbs);
}
double SparseMatrix_ColMinAbsNonzero(const SparseMatrix *A, int j) {
  return ExtremeNonzero(A, j, j, 0, kLess, kAbs);
}
double SparseMatrix_ColMaxAbsNonzero(const SparseMatrix *A, int j) {
  return ExtremeNonzero(A, j, j, 0, kGreater, kAbs);
}

// Prints the nonzero entries column by column. The format receives two ints and a double, in the
// order row, column position, value.
void SparseMatrix_DisplayFormatted(const SparseMatrix *A, const int *rowMap,
                                   const IDenseVector *colList, const char *format,
                                   OutputMode mode) {
  const int count = colList != NULL ? colList->size : A->cols;
  for (int p = 1; p <= count; ++p) {
    const int j = colList != NULL ? colList->data[p - 1] : p;
    const int start = A->col->data[j - 1] - 1;
    for (int t = start; t < start + A->len->data[j - 1]; ++t) {
      const double v = A->data->data[t];
      // A mapped row of 0 or less hides the entry. The printed column is the position p in the
      // list and not the matrix column: with the list (4, 2), entries of column 4 appear under 1.
      const int r = rowMap != NULL ? rowMap[A->row->data[t] - 1] : A->row->data[t];
      if (v != 0.0 && r > 0) Output_Printf(mode, format, r, p, v);
    }
  }
}

}  // extern "C"
