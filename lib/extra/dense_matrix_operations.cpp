// DenseMatrix operations: access, builders, scaling, products, transposes,
// clones, display and the reports of the operations not provided.
#include "extra/dense_matrix_operations.h"

#include <stddef.h>

#include <math.h>
#include <string.h>

#include "extra/vector_operations.h"
#include "tolmir_error.h"
#include "tolmir_output.h"

namespace {

// Stores, edits and multiplies dense matrices whose rows are reached through a table of row
// pointers, with the current row and column counts kept beside it. The interface counts elements
// from 1 while storage counts from 0, so the offset is taken off at each access. Builders write
// into memory the caller has already sized and then raise the counts. Transposes and clones size
// their destination first, which discards its contents, so a destination that is also the source
// is handled before that point. Unsupported requests end in Error, which does not return.
inline double &At(const DenseMatrix *m, int i, int j) { return m->rowPointers[i - 1][j - 1]; }

// a_ij = op(a_ij, d_i) (byRow) or op(a_ij, d_j) over the current entries.
template <class Op>
void ScaleEach(DenseMatrix *m, const DenseVector *d, bool byRow, Op op) {
  // The counts of m alone bound the loops and the size of d is not consulted, so d must hold at
  // least rows entries when byRow is true and at least cols entries otherwise.
  for (int i = 0; i < m->rows; ++i) {
    double *r = m->rowPointers[i];
    for (int j = 0; j < m->cols; ++j) r[j] = op(r[j], byRow ? d->data[i] : d->data[j]);
  }
}

// Example with 3 rows, 2 columns and k = 2: the rows gain (1 0), (0 1) and (0 0), and cols becomes
// 4. If k exceeds the row count, the surplus columns are entirely zero.
void AppendSignedIdentity(DenseMatrix *m, int k, double one) {
  for (int i = 0; i < m->rows; ++i) {
    double *r = m->rowPointers[i] + m->cols;
    for (int j = 0; j < k; ++j) r[j] = (i == j) ? one : 0.0;
  }
  // Raised only after the loop, because each row's write position is computed from the old column
  // count.
  m->cols += k;
}

void SignedIdentity(DenseMatrix *m, int n, double one) {
  DenseMatrix_Zero(m, n, n);
  for (int i = 0; i < n; ++i) m->rowPointers[i][i] = one;
}

// A given map with a reference; a missing one as the identity 1 .. count.
IDenseVector *MapOrIdentity(const IDenseVector *map, int count) {
  // Either branch leaves the caller owning one reference, so ClonePartial can destroy the result
  // without knowing where it came from. The cast drops const because taking a reference changes
  // the count inside the map.
  if (map != NULL) {
    IDenseVector_Reference((IDenseVector *)map);
    return (IDenseVector *)map;
  }
  IDenseVector *identity = IDenseVector_Create(count);
  IDenseVector_Sequence(identity, count, 1, 1);
  return identity;
}

}  // namespace

extern "C" {

int DenseMatrix_Reference(DenseMatrix *m) { return ++m->refcount; }
int DenseMatrix_GetRows(const DenseMatrix *m) { return m->rows; }
int DenseMatrix_GetCols(const DenseMatrix *m) { return m->cols; }
// Raising a count this way exposes whatever the storage already holds; no entry is initialised.
void DenseMatrix_SetRows(DenseMatrix *m, int rows) { m->rows = rows; }
void DenseMatrix_SetCols(DenseMatrix *m, int cols) { m->cols = cols; }

void DenseMatrix_Identity(DenseMatrix *m, int n) { SignedIdentity(m, n, 1.0); }
void DenseMatrix_NegIdentity(DenseMatrix *m, int n) { SignedIdentity(m, n, -1.0); }

void DenseMatrix_Negate(DenseMatrix *m) {
  for (int i = 0; i < m->rows; ++i) {
    double *r = m->rowPointers[i];
    // copysign keeps the magnitude and takes the sign of its second argument, so -2.5 gives 2.5,
    // and zeros and NaNs flip their sign bit too.
    for (int j = 0; j < m->cols; ++j) r[j] = copysign(r[j], signbit(r[j]) ? 1.0 : -1.0);
  }
}

int DenseMatrix_AppendZeros(DenseMatrix *m, int a, int b) {
  // Example with a 2 x 3 matrix, a = 1 and b = 2: the new row gets five zeros, the two old rows
  // get zeros in columns 4 and 5, and the result is 3 x 5.
  for (int i = m->rows; i < m->rows + a; ++i) {
    double *r = m->rowPointers[i];
    for (int j = 0; j < m->cols + b; ++j) r[j] = 0.0;
  }
  for (int i = 0; i < m->rows; ++i) {
    double *r = m->rowPointers[i];
    for (int j = m->cols; j < m->cols + b; ++j) r[j] = 0.0;
  }
  // Both loops above depend on the old counts, so the counts change last.
  m->cols += b;
  m->rows += a;
  return m->rows;
}

void DenseMatrix_AppendIdentity(DenseMatrix *m, int k) { AppendSignedIdentity(m, k, 1.0); }
void DenseMatrix_AppendNegIdentity(DenseMatrix *m, int k) { AppendSignedIdentity(m, k, -1.0); }

void DenseMatrix_AppendRow(DenseMatrix *m, const double *array) {
  // Counting the row first makes m->rows the 1-based index of the new row that SetRow expects.
  m->rows += 1;
  DenseMatrix_SetRow(m, m->rows, array);
}

void DenseMatrix_AppendColumn(DenseMatrix *m, const double *array) {
  m->cols += 1;
  DenseMatrix_SetCol(m, m->cols, array);
}

void DenseMatrix_SetRow(DenseMatrix *m, int i, const double *array) {
  // memcpy needs valid pointers even for a length of zero, so a matrix without columns skips it.
  // The array must not overlap the row.
  if (m->cols > 0) memcpy(m->rowPointers[i - 1], array, (size_t)m->cols * sizeof(double));
}

void DenseMatrix_SetCol(DenseMatrix *m, int j, const double *array) {
  for (int i = 0; i < m->rows; ++i) m->rowPointers[i][j - 1] = array[i];
}

void DenseMatrix_SetValue(DenseMatrix *m, int i, int j, double a) { At(m, i, j) = a; }
void DenseMatrix_AddValue(DenseMatrix *m, int i, int j, double a) { At(m, i, j) += a; }
void DenseMatrix_SubValue(DenseMatrix *m, int i, int j, double a) { At(m, i, j) -= a; }
void DenseMatrix_Increment(DenseMatrix *m, int i, int j) { At(m, i, j) += 1.0; }
void DenseMatrix_Decrement(DenseMatrix *m, int i, int j) { At(m, i, j) -= 1.0; }
double DenseMatrix_Value(const DenseMatrix *m, int i, int j) { return At(m, i, j); }

void DenseMatrix_Row(DenseVector *dst, const DenseMatrix *m, int i, const IDenseVector *map) {
  // Error does not return, so a map can never be silently ignored by the full copy below.
  if (map != NULL) Error("DenseMatrix: Row: partial row not implemented yet.\n");
  DenseMatrix_CopyRow(dst, m, i);
}

void DenseMatrix_Col(DenseVector *dst, const DenseMatrix *m, int j, const IDenseVector *map) {
  if (map != NULL) Error("DenseMatrix: Col: partial col not implemented yet.\n");
  DenseMatrix_CopyCol(dst, m, j);
}

void DenseMatrix_CopyRow(DenseVector *dst, const DenseMatrix *m, int i) {
  // dst is not grown here; its storage must already hold cols entries.
  if (m->cols > 0) memcpy(dst->data, m->rowPointers[i - 1], (size_t)m->cols * sizeof(double));
  dst->size = m->cols;
}

void DenseMatrix_CopyCol(DenseVector *dst, const DenseMatrix *m, int j) {
  for (int i = 0; i < m->rows; ++i) dst->data[i] = m->rowPointers[i][j - 1];
  dst->size = m->rows;
}

void DenseMatrix_ScaleRows(DenseMatrix *m, const DenseVector *d) {
  ScaleEach(m, d, true, [](double a, double s) { return a * s; });
}
void DenseMatrix_UnscaleRows(DenseMatrix *m, const DenseVector *d) {
  // A zero in d produces infinities or NaNs, as no divisor is tested.
  ScaleEach(m, d, true, [](double a, double s) { return a / s; });
}
void DenseMatrix_ScaleCols(DenseMatrix *m, const DenseVector *d) {
  ScaleEach(m, d, false, [](double a, double s) { return a * s; });
}
void DenseMatrix_UnscaleCols(DenseMatrix *m, const DenseVector *d) {
  ScaleEach(m, d, false, [](double a, double s) { return a / s; });
}

void DenseMatrix_PerturbDiagonal(DenseMatrix *m, const DenseVector *d) {
  for (int i = 0; i < m->rows; ++i) m->rowPointers[i][i] += d->data[i];
}

void DenseMatrix_UnperturbDiagonal(DenseMatrix *m, const DenseVector *d) {
  // Undoes PerturbDiagonal only up to rounding: 1e-20 plus 1.0 is stored as 1.0, and subtracting
  // 1.0 then leaves 0.0.
  for (int i = 0; i < m->rows; ++i) m->rowPointers[i][i] -= d->data[i];
}

void DenseMatrix_MultVector(DenseVector *dst, const DenseMatrix *m, const DenseVector *x,
                            const DenseVector *y0) {
  if (y0 != NULL) {
    // dst receives its starting value before x is read, and AddProduct then accumulates onto it.
    DenseVector_Clone(dst, y0, NULL);
  } else {
    DenseVector_Zero(dst, m->rows);
  }
  DenseMatrix_AddProduct(dst, m, x);
}

void DenseMatrix_MultVectorMinus(DenseVector *dst, const DenseMatrix *m, const DenseVector *x,
                                 const DenseVector *y0) {
  if (y0 != NULL) {
    DenseVector_Clone(dst, y0, NULL);
    // The sign change is made on the copy, so y0 keeps its values unless it is dst itself.
    DenseVector_Negate(dst);
  } else {
    DenseVector_Zero(dst, m->rows);
  }
  DenseMatrix_AddProduct(dst, m, x);
}

void DenseMatrix_AddProduct(DenseVector *dst, const DenseMatrix *m, const DenseVector *x) {
  // Going column by column lets one test of x_j skip a whole column. With rows (1 2) and (3 4) and
  // x = (0, 5), only column 2 is used and dst gains (10, 20).
  for (int j = 0; j < m->cols; ++j) {
    const double xj = x->data[j];
    if (xj == 0.0) continue;
    for (int i = 0; i < m->rows; ++i) dst->data[i] += m->rowPointers[i][j] * xj;
  }
}

void DenseMatrix_Transpose(DenseMatrix *dst, const DenseMatrix *src) {
  // Must come before the sizing call, which would discard the source entries.
  if (dst == src) Error("DenseMatrix: Transpose: in place transpose not implemented.\n");
  DenseMatrix_Size(dst, src->cols, src->rows);
  dst->rows = src->cols;
  dst->cols = src->rows;
  for (int i = 0; i < src->rows; ++i) {
    for (int j = 0; j < src->cols; ++j) dst->rowPointers[j][i] = src->rowPointers[i][j];
  }
}

void DenseMatrix_Display(const DenseMatrix *m) {
  for (int i = 0; i < m->rows; ++i) {
    for (int j = 0; j < m->cols; ++j) Output_Printf(1, " %5.2f", m->rowPointers[i][j]);
    Output_Printf(1, "\n");
  }
}

void DenseMatrix_Clone(DenseMatrix *dst, const DenseMatrix *src, const IDenseVector *rowMap,
                       const IDenseVector *colMap) {
  // One map is enough to take the partial path; ClonePartial replaces the missing one with the
  // identity.
  if (rowMap == NULL && colMap == NULL) {
    DenseMatrix_CloneFull(dst, src);
  } else {
    DenseMatrix_ClonePartial(dst, src, rowMap, colMap);
  }
}

void DenseMatrix_CloneFull(DenseMatrix *dst, const DenseMatrix *src) {
  // Sizing loses the contents, so a self-copy has to leave before it.
  if (dst == src) return;
  DenseMatrix_Size(dst, src->rows, src->cols);
  dst->rows = src->rows;
  dst->cols = src->cols;
  for (int i = 0; i < src->rows; ++i) {
    if (src->cols > 0) {
      memcpy(dst->rowPointers[i], src->rowPointers[i], (size_t)src->cols * sizeof(double));
    }
  }
}

void DenseMatrix_ClonePartial(DenseMatrix *dst, const DenseMatrix *src,
                              const IDenseVector *rowMap, const IDenseVector *colMap) {
  if (dst == src) Error("DenseMatrix: ClonePartial: cannot clone partial in place.\n");
  IDenseVector *rows = MapOrIdentity(rowMap, src->rows);
  IDenseVector *cols = MapOrIdentity(colMap, src->cols);
  // The positive targets should be distinct and run from 1 to this count. A row map of (2, 0, 1)
  // gives r = 2: source row 1 goes to row 2, row 2 is dropped and row 3 goes to row 1.
  const int r = IDenseVector_CountGreater(rows, 0);
  const int c = IDenseVector_CountGreater(cols, 0);
  DenseMatrix_Size(dst, r, c);
  dst->rows = r;
  dst->cols = c;
  for (int i = 0; i < src->rows; ++i) {
    const int ti = rows->data[i];
    if (ti <= 0) continue;
    for (int j = 0; j < src->cols; ++j) {
      const int tj = cols->data[j];
      // A repeated target keeps the entry written last and leaves another destination entry
      // unwritten, since dst is not cleared here.
      if (tj > 0) dst->rowPointers[ti - 1][tj - 1] = src->rowPointers[i][j];
    }
  }
  // Releases the references taken by MapOrIdentity: a caller's map keeps its earlier references,
  // while a generated identity has no other owner.
  IDenseVector_Destroy(rows);
  IDenseVector_Destroy(cols);
}

void DenseMatrix_Augment(DenseMatrix *, const DenseMatrix *, const DenseMatrix *) {
  Error("DenseMatrix: Augment: augment matrix not implemented yet.\n");
}
void DenseMatrix_Add(DenseMatrix *, const DenseMatrix *, const DenseMatrix *) {
  Error("DenseMatrix: Add: add not implemented yet.\n");
}
void DenseMatrix_Sub(DenseMatrix *, const DenseMatrix *, const DenseMatrix *) {
  Error("DenseMatrix: Sub: sub not implemented yet.\n");
}
void DenseMatrix_Mul(DenseMatrix *, const DenseMatrix *, const DenseMatrix *) {
  Error("DenseMatrix: Mul: mul not implemented yet.\n");
}
void DenseMatrix_SMul(DenseMatrix *, const DenseMatrix *, double) {
  Error("DenseMatrix: SMul: scalar mul not implemented yet.\n");
}
void DenseMatrix_DisplaySparse(const DenseMatrix *) {
  Error("DenseMatrix: DisplaySparse: Not implemented yet.\n");
}
double DenseMatrix_OneNorm(const DenseMatrix *) {
  // No value is returned because control does not come back from Error.
  Error("DenseMatrix: OneNorm: one norm not implemented yet.\n");
}
double DenseMatrix_TwoNorm(const DenseMatrix *) {
  Error("DenseMatrix: TwoNorm: two norm not implemented yet.\n");
}
double DenseMatrix_InfNorm(const DenseMatrix *) {
  Error("DenseMatrix: InfNorm: inf norm not implemented yet.\n");
}

}  // extern "C"
