/*
 * Converts between standard vectors and the solver's records by direct field access, and expands
 * 1-based compressed columns into dense arrays that tests can compare.
 */
#include "support/vectors.h"

namespace tolmir_test {

DenseVector *MakeVector(const std::vector<double> &values, int capacity) {
  const int n = static_cast<int>(values.size());
  // Capacity never drops below the element count: three values with capacity 0 get room for 3,
  // with capacity 5 room for 5.
  DenseVector *v = DenseVector_Create(capacity > n ? capacity : n);
  for (int i = 0; i < n; ++i) v->data[i] = values[i];
  v->size = n;
  return v;
}

IDenseVector *MakeIntVector(const std::vector<int> &values, int capacity) {
  const int n = static_cast<int>(values.size());
  IDenseVector *v = IDenseVector_Create(capacity > n ? capacity : n);
  for (int i = 0; i < n; ++i) v->data[i] = values[i];
  v->size = n;
  return v;
}

std::vector<double> Values(const DenseVector *v) {
  return std::vector<double>(v->data, v->data + v->size);
}

std::vector<int> Values(const IDenseVector *v) {
  return std::vector<int>(v->data, v->data + v->size);
}

std::vector<double> Dense(int n, const int *col, const int *len, const int *row,
                          const double *val) {
  std::vector<double> D(static_cast<size_t>(n) * n, 0.0);
  for (int c = 1; c <= n; ++c) {
    for (int p = col[c - 1]; p < col[c - 1] + len[c - 1]; ++p) {
      // With n = 2, col {1, 3}, len {2, 1}, row {1, 2, 2} and val {4, 5, 6}, D becomes {4, 5, 0,
      // 6}.
      D[(c - 1) * n + row[p - 1] - 1] += val[p - 1];
    }
  }
  return D;
}

std::vector<double> Dense(const SparseMatrix *J, int n) {
  return Dense(n, J->col->data, J->len->data, J->row->data, J->data->data);
}

}  // namespace tolmir_test
