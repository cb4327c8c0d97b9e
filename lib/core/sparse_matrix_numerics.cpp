// Numerical operations on compressed-column sparse matrices.  Each one walks
// the columns in order and the entries of a column in storage order.
#include "core/sparse_matrix_numerics.h"

#include <stddef.h>

#include <math.h>

#include "core/error.h"

namespace {

// Folds the stored entries of a compressed-column matrix into row or column results, or changes
// their values in place, leaving the sparsity structure untouched. The products fill the result
// with a start vector and then add to it. Row reductions scatter through the row indices into a
// zeroed result, while column reductions accumulate in a local and write each column once. Column
// starts and row indices are 1-based, so the loops subtract 1 and treat a column as the half-open
// range from start to end.
inline int NonNegative(int n) { return n > 0 ? n : 0; }

// dst = copy of y0 (size of y0) or `count` zeros.
inline void StartFrom(DenseVector *dst, const DenseVector *y0, int count) {
  if (y0 != NULL) {
    DenseVector_Clone(dst, y0, NULL);
  } else {
    // A negative dimension is clamped, so the zero fill is never asked for fewer than 0 elements.
    DenseVector_Zero(dst, NonNegative(count));
  }
}

// out[i] += val * scale for every stored entry (i, j) of column j (0-based j).
inline void AddColumn(double *out, const SparseMatrix *A, int j, double scale) {
  const int *row = A->row->data;
  const double *val = A->data->data;
  const int start = A->col->data[j] - 1;
  const int end = start + A->len->data[j];
  // Adding rather than assigning lets repeated row indices accumulate. With scale 2.0, an entry
  // 5.0 in row 3 adds 10.0 to out[2].
  for (int t = start; t < end; ++t) out[row[t] - 1] += val[t] * scale;
}

// dst = a vector of size rows whose element i folds in every stored entry of
// row i, in column order: fold(out[i], value), starting from 0.
template <class Fold>
void RowReduce(DenseVector *dst, const SparseMatrix *A, Fold fold) {
  // Zero is the neutral start for sums and for maxima of absolute values, so a row without entries
  // ends as 0.0.
  DenseVector_Zero(dst, NonNegative(A->rows));
  const int *col = A->col->data;
  const int *len = A->len->data;
  const int *row = A->row->data;
  const double *val = A->data->data;
  double *out = dst->data;
  for (int j = 0; j < A->cols; ++j) {
    const int start = col[j] - 1;
    const int end = start + len[j];
    for (int t = start; t < end; ++t) fold(out[row[t] - 1], val[t]);
  }
}

// dst = a vector of size cols whose element j is the sum of term(t) over the
// storage positions t of column j, in storage order (dst must hold cols).
template <class Term>
void ColumnSum(DenseVector *dst, const SparseMatrix *A, Term term) {
  const int n = NonNegative(A->cols);
  const int *col = A->col->data;
  const int *len = A->len->data;
  double *out = dst->data;
  for (int j = 0; j < n; ++j) {
    const int start = col[j] - 1;
    const int end = start + len[j];
    // The sum restarts for each column, so an empty column writes 0.0 and dst needs no zero fill
    // beforehand.
    double s = 0.0;
    for (int t = start; t < end; ++t) s += term(t);
    out[j] = s;
  }
  dst->size = n;
}

}  // namespace

extern "C" {

void SparseMatrix_ScaleRows(SparseMatrix *A, const DenseVector *d) {
  if (A->rows <= 0) return;
  const int *col = A->col->data;
  const int *len = A->len->data;
  const int *row = A->row->data;
  double *val = A->data->data;
  const double *s = d->data;
  for (int j = 0; j < A->cols; ++j) {
    const int start = col[j] - 1;
    const int end = start + len[j];
    // The factor is chosen by the entry's row, so d is indexed by row although the walk goes by
    // column.
    for (int t = start; t < end; ++t) val[t] *= s[row[t] - 1];
  }
}

void SparseMatrix_PerturbDiagonal(SparseMatrix *A, const DenseVector *d) {
  const int n = A->rows < A->cols ? A->rows : A->cols;
  const int *col = A->col->data;
  const int *len = A->len->data;
  const int *row = A->row->data;
  double *val = A->data->data;
  const double *s = d->data;
  for (int j = 0; j < n; ++j) {
    const int start = col[j] - 1;
    const int end = start + len[j];
    // Entries may be unsorted, so the diagonal is found by a linear scan that stops at the first
    // match. Later duplicates in the same row keep their values.
    int t = start;
    while (t < end && row[t] != j + 1) ++t;
    // Error does not return, which keeps the update below from touching a position past the end of
    // the column.
    if (t == end) {
      Error(TOLMIR_INTERNAL_FORMAT, "SparseMatrix", 2470, "PerturbDiagonal",
            "could not perform perturbation");
    }
    val[t] += s[j];
  }
}

void SparseMatrix_MultVector(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                             const DenseVector *y0) {
  // x is read only after this call has filled dst, which is why the two must be different vectors.
  StartFrom(dst, y0, A->rows);
  const double *xs = x->data;
  double *out = dst->data;
  for (int j = 0; j < A->cols; ++j) {
    const double xj = xs[j];
    // Skipping also keeps infinite or NaN entries of this column out of the result, since 0.0
    // times either one is NaN.
    if (xj == 0.0) continue;  // either sign; a NaN is not equal to 0 and goes through
    AddColumn(out, A, j, xj);
  }
}

void SparseMatrix_TransMultVector(DenseVector *dst, const SparseMatrix *A, const DenseVector *x,
                                  const DenseVector *y0) {
  StartFrom(dst, y0, A->cols);
  const int *col = A->col->data;
  const int *len = A->len->data;
  const int *row = A->row->data;
  const double *val = A->data->data;
  const double *xs = x->data;
  double *out = dst->data;
  for (int j = 0; j < A->cols; ++j) {
    const int start = col[j] - 1;
    const int end = start + len[j];
    double s0 = 0.0, s1 = 0.0;
    int t = start;
    // Two partial sums take alternate entries. A column of five puts the first, third and fifth in
    // s0, the last through the leftover step below, and the second and fourth in s1. Changing this
    // grouping can change the rounding of the result.
    for (; t + 2 <= end; t += 2) {
      s0 += xs[row[t] - 1] * val[t];
      s1 += xs[row[t + 1] - 1] * val[t + 1];
    }
    if (t < end) s0 += xs[row[t] - 1] * val[t];
    out[j] = (s0 + s1) + out[j];
  }
}

void SparseMatrix_MultColumns(DenseVector *dst, const SparseMatrix *A, const IDenseVector *list,
                              const DenseVector *c, const DenseVector *y0) {
  StartFrom(dst, y0, A->rows);
  const int *cols = list->data;
  const double *coef = c->data;
  double *out = dst->data;
  // A column listed twice contributes twice, because each pass adds to out. Here cols holds the
  // listed column numbers, not the column count of A.
  for (int k = 0; k < list->size; ++k) {
    const double ck = coef[k];
    if (ck == 0.0) continue;
    AddColumn(out, A, cols[k] - 1, ck);
  }
}

void SparseMatrix_RowSumSquares(DenseVector *dst, const SparseMatrix *A) {
  // No root is taken: a row holding 3.0 and -4.0 yields 25.0.
  RowReduce(dst, A, [](double &o, double v) { o += v * v; });
}

void SparseMatrix_ColSumSquares(DenseVector *dst, const SparseMatrix *A) {
  const double *val = A->data->data;
  ColumnSum(dst, A, [val](int t) { return val[t] * val[t]; });
}

void SparseMatrix_ScaledColSumSquares(DenseVector *dst, const SparseMatrix *A,
                                      const DenseVector *d) {
  const int *row = A->row->data;
  const double *val = A->data->data;
  const double *s = d->data;
  ColumnSum(dst, A, [row, val, s](int t) {
    // The scaling is applied before squaring, so a factor 2.0 and an entry 3.0 contribute 36.0.
    const double e = s[row[t] - 1] * val[t];
    return e * e;
  });
}

void SparseMatrix_RowSumAbs(DenseVector *dst, const SparseMatrix *A) {
  RowReduce(dst, A, [](double &o, double v) { o += fabs(v); });
}

void SparseMatrix_ColSumAbs(DenseVector *dst, const SparseMatrix *A) {
  const double *val = A->data->data;
  ColumnSum(dst, A, [val](int t) { return fabs(val[t]); });
}

void SparseMatrix_RowMaxAbs(DenseVector *dst, const SparseMatrix *A) {
  RowReduce(dst, A, [](double &o, double v) {
    const double a = fabs(v);
    // A NaN fails this comparison and leaves the maximum found so far unchanged.
    if (a > o) o = a;
  });
}

// Largest element of work (first of equal values), 0.0 and 0 when empty.
static void MaxOfWork(double *max, int *index, const DenseVector *work) {
  const int n = work->size;
  if (n <= 0) {
    *max = 0.0;
    *index = 0;
    return;
  }
  const double *w = work->data;
  double best = w[0];
  int at = 1;
  for (int i = 1; i < n; ++i) {
    // Strict comparison keeps the first of equal values: 3, 7, 7 gives 7 at index 2. A NaN in the
    // first element stays the result, while a later one is passed over.
    if (w[i] > best) {
      best = w[i];
      at = i + 1;
    }
  }
  *max = best;
  *index = at;
}

void SparseMatrix_MaxColSumAbs(double *max, int *index, DenseVector *work, const SparseMatrix *A) {
  // This must come first, because it sets both the contents and the size of work that the search
  // relies on.
  SparseMatrix_ColSumAbs(work, A);
  MaxOfWork(max, index, work);
}

void SparseMatrix_MaxRowSumAbs(double *max, int *index, DenseVector *work, const SparseMatrix *A) {
  SparseMatrix_RowSumAbs(work, A);
  MaxOfWork(max, index, work);
}

void SparseMatrix_EntryStatistics(const SparseMatrix *A, double *maxAbs, int *row, int *col,
                                  double *mean, double *std) {
  const int *cs = A->col->data;
  const int *ls = A->len->data;
  const int *rs = A->row->data;
  const double *val = A->data->data;
  double best = 0.0, sum = 0.0;
  int bestRow = 1, bestCol = 1, count = 0;
  for (int j = 0; j < A->cols; ++j) {
    const int start = cs[j] - 1;
    const int end = start + ls[j];
    for (int t = start; t < end; ++t) {
      const double a = fabs(val[t]);
      // Explicit zeros are left out of the count, so they do not pull the mean down.
      if (a != 0.0) {
        sum += a;
        ++count;
        if (a > best) {
          best = a;
          bestRow = rs[t];
          bestCol = j + 1;
        }
      }
    }
  }
  // The mean must be complete before deviations can be summed, hence the second walk. Entries 1.0,
  // -3.0 and 0.0 give count 2, mean 2.0, squares 2.0 and a deviation of sqrt(2.0).
  const double m = sum / (double)(count > 0 ? count : 1);
  double squares = 0.0;
  for (int j = 0; j < A->cols; ++j) {
    const int start = cs[j] - 1;
    const int end = start + ls[j];
    for (int t = start; t < end; ++t) {
      const double a = fabs(val[t]);
      if (a != 0.0) squares += (a - m) * (a - m);
    }
  }
  *maxAbs = best;
  *row = bestRow;
  *col = bestCol;
  *mean = m;
  *std = sqrt(squares / (double)(count - 1 > 1 ? count - 1 : 1));
}

}  // extern "C"
