// Building and reading the containers in tests.  Values and sizes are
// written and read straight through the records' fields, so a test that
// builds or reads a vector this way uses none of the container operations
// it checks.
#ifndef TOLMIR_TESTS_SUPPORT_VECTORS_H
#define TOLMIR_TESTS_SUPPORT_VECTORS_H

#include <vector>

#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"

namespace tolmir_test {

// A new vector holding exactly `values` (size values.size(), capacity at
// least `capacity`).  The caller owns the one reference.
DenseVector *MakeVector(const std::vector<double> &values, int capacity = 0);
IDenseVector *MakeIntVector(const std::vector<int> &values, int capacity = 0);

// The elements in use (data[0 .. size - 1]).
std::vector<double> Values(const DenseVector *v);
std::vector<int> Values(const IDenseVector *v);

// Dense column-major copy D[(c - 1) * n + r - 1] of an n by n sparse matrix
// in 1-based compressed columns (column c holds positions col[c - 1] ..
// col[c - 1] + len[c - 1] - 1 of row and val); entries at the same
// position are added.
std::vector<double> Dense(int n, const int *col, const int *len, const int *row,
                          const double *val);
// The same for the first n columns of a sparse matrix record.
std::vector<double> Dense(const SparseMatrix *J, int n);

}  // namespace tolmir_test

#endif
