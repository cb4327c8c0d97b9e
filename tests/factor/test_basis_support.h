// Helpers of the basis tests: building sparse matrices, basis lists and
// vectors from plain data, random sparse Jacobians whose bases are well
// conditioned, and a dense reference solve written independently of the
// library (Gaussian elimination with partial pivoting on std::vector).
#ifndef TOLMIR_TESTS_FACTOR_TEST_BASIS_SUPPORT_H
#define TOLMIR_TESTS_FACTOR_TEST_BASIS_SUPPORT_H

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "factor/basis.h"

namespace basis_test {

// One column: (1-based row, value) entries in storage order.
using Column = std::vector<std::pair<int, double>>;

// Owns a SparseMatrix built from columns.  Columns are stored in the order
// given by `storageOrder` (a permutation of 0..cols-1; identity when empty),
// so column starts need not increase with the column number.
class Matrix {
 public:
  Matrix(int rows, const std::vector<Column> &columns, std::vector<int> storageOrder = {}) {
    const int cols = static_cast<int>(columns.size());
    int nnz = 0;
    for (const Column &c : columns) nnz += static_cast<int>(c.size());
    m_ = SparseMatrix_Create(rows, cols, nnz + cols);
    if (storageOrder.empty())
      for (int j = 0; j < cols; ++j) storageOrder.push_back(j);
    int *start = IDenseVector_Array(m_->col);
    int *len = IDenseVector_Array(m_->len);
    int *row = IDenseVector_Array(m_->row);
    double *data = DenseVector_Array(m_->data);
    int pos = 0;
    for (int j : storageOrder) {
      start[j] = pos + 1;
      len[j] = static_cast<int>(columns[j].size());
      for (const auto &e : columns[j]) {
        row[pos] = e.first;
        data[pos] = e.second;
        ++pos;
      }
    }
    SparseMatrix_SetRows(m_, rows);
    SparseMatrix_SetCols(m_, cols);
    SparseMatrix_SetNonzeros(m_, pos);
    columns_ = columns;
    rows_ = rows;
  }
  ~Matrix() { SparseMatrix_Destroy(m_); }
  Matrix(const Matrix &) = delete;
  Matrix &operator=(const Matrix &) = delete;

  SparseMatrix *get() const { return m_; }
  int rows() const { return rows_; }
  const std::vector<Column> &columns() const { return columns_; }

  // Dense column c (1-based) of the matrix.
  std::vector<double> dense(int c) const {
    std::vector<double> out(rows_, 0.0);
    for (const auto &e : columns_[c - 1]) out[e.first - 1] += e.second;
    return out;
  }

 private:
  SparseMatrix *m_;
  std::vector<Column> columns_;
  int rows_;
};

// Owns an IDenseVector of 1-based column numbers.
class BasisList {
 public:
  explicit BasisList(const std::vector<int> &cols, int capacity = 0) {
    v_ = IDenseVector_Create(std::max<int>(capacity, static_cast<int>(cols.size())));
    set(cols);
  }
  ~BasisList() { IDenseVector_Destroy(v_); }
  BasisList(const BasisList &) = delete;
  BasisList &operator=(const BasisList &) = delete;
  void set(const std::vector<int> &cols) {
    for (size_t i = 0; i < cols.size(); ++i) IDenseVector_Array(v_)[i] = cols[i];
    IDenseVector_SetDimension(v_, static_cast<int>(cols.size()));
  }
  int &operator[](int position) { return IDenseVector_Array(v_)[position - 1]; }
  std::vector<int> values() const {
    return std::vector<int>(IDenseVector_Array(v_), IDenseVector_Array(v_) + v_->size);
  }
  IDenseVector *get() const { return v_; }

 private:
  IDenseVector *v_;
};

// Owns a DenseVector.
class Vector {
 public:
  explicit Vector(int capacity) : v_(DenseVector_Create(capacity)) {}
  explicit Vector(const std::vector<double> &values)
      : v_(DenseVector_Create(static_cast<int>(values.size()))) {
    set(values);
  }
  ~Vector() { DenseVector_Destroy(v_); }
  Vector(const Vector &) = delete;
  Vector &operator=(const Vector &) = delete;
  void set(const std::vector<double> &values) {
    std::copy(values.begin(), values.end(), DenseVector_Array(v_));
    DenseVector_SetDimension(v_, static_cast<int>(values.size()));
  }
  std::vector<double> values() const {
    return std::vector<double>(DenseVector_Array(v_), DenseVector_Array(v_) + v_->size);
  }
  DenseVector *get() const { return v_; }

 private:
  DenseVector *v_;
};

// The dense basis matrix B (row-major, m x n) of the basis columns.
inline std::vector<std::vector<double>> DenseBasis(const Matrix &J, const std::vector<int> &basis) {
  std::vector<std::vector<double>> B(J.rows(), std::vector<double>(basis.size(), 0.0));
  for (size_t j = 0; j < basis.size(); ++j) {
    std::vector<double> c = J.dense(basis[j]);
    for (int i = 0; i < J.rows(); ++i) B[i][j] = c[i];
  }
  return B;
}

inline std::vector<std::vector<double>> Transpose(const std::vector<std::vector<double>> &A) {
  std::vector<std::vector<double>> T(A.empty() ? 0 : A[0].size(), std::vector<double>(A.size()));
  for (size_t i = 0; i < A.size(); ++i)
    for (size_t j = 0; j < A[i].size(); ++j) T[j][i] = A[i][j];
  return T;
}

// Reference solve of the square system A x = b by Gaussian elimination with
// partial pivoting.
inline std::vector<double> ReferenceSolve(std::vector<std::vector<double>> A, std::vector<double> b) {
  const size_t n = b.size();
  for (size_t k = 0; k < n; ++k) {
    size_t p = k;
    for (size_t r = k + 1; r < n; ++r)
      if (std::fabs(A[r][k]) > std::fabs(A[p][k])) p = r;
    std::swap(A[p], A[k]);
    std::swap(b[p], b[k]);
    for (size_t r = k + 1; r < n; ++r) {
      const double f = A[r][k] / A[k][k];
      for (size_t c = k; c < n; ++c) A[r][c] -= f * A[k][c];
      b[r] -= f * b[k];
    }
  }
  std::vector<double> x(n);
  for (size_t i = n; i-- > 0;) {
    double s = b[i];
    for (size_t c = i + 1; c < n; ++c) s -= A[i][c] * x[c];
    x[i] = s / A[i][i];
  }
  return x;
}

// Largest |a_i - b_i| relative to max(1, largest |b_i|).
inline double RelativeError(const std::vector<double> &a, const std::vector<double> &b) {
  double diff = 0.0, scale = 1.0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    diff = std::max(diff, std::fabs(a[i] - b[i]));
    scale = std::max(scale, std::fabs(b[i]));
  }
  if (a.size() != b.size()) return 1e300;
  return diff / scale;
}

// A random n-row Jacobian with `perRow` candidate columns for each row r:
// each has a dominant entry (magnitude 8..12, random sign) in row r and up to
// `extra` further entries in distinct random other rows with magnitudes
// below 1.  Entries are stored in random row order, and the columns are
// stored in random order.  Any basis that takes, for every row, one column
// dominant in that row is strictly diagonally dominant after a row
// permutation, hence nonsingular and well conditioned; replacing a column by
// another dominant in the same row keeps that property.
struct RandomJacobian {
  int n;
  std::vector<Column> columns;
  std::vector<int> dominantRow;           // per column (0-based index), 1-based row
  std::vector<std::vector<int>> byRow;    // 1-based columns dominant in row r (index r-1)
  std::vector<int> storageOrder;
};

inline RandomJacobian MakeRandomJacobian(int n, int perRow, int extra, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> big(8.0, 12.0), small(-1.0, 1.0), coin(0.0, 1.0);
  std::uniform_int_distribution<int> rowPick(1, n);
  RandomJacobian R;
  R.n = n;
  R.byRow.resize(n);
  for (int copy = 0; copy < perRow; ++copy) {
    for (int r = 1; r <= n; ++r) {
      Column c;
      c.push_back({r, coin(rng) < 0.5 ? -big(rng) : big(rng)});
      std::vector<int> used{r};
      const int count = n > 1 ? std::uniform_int_distribution<int>(0, std::min(extra, n - 1))(rng) : 0;
      while (static_cast<int>(c.size()) < count + 1) {
        int i = rowPick(rng);
        if (std::find(used.begin(), used.end(), i) != used.end()) continue;
        used.push_back(i);
        c.push_back({i, small(rng) * (1.0 / (extra + 1))});
      }
      std::shuffle(c.begin(), c.end(), rng);
      R.columns.push_back(c);
      R.dominantRow.push_back(r);
      R.byRow[r - 1].push_back(static_cast<int>(R.columns.size()));
    }
  }
  R.storageOrder.resize(R.columns.size());
  for (size_t j = 0; j < R.storageOrder.size(); ++j) R.storageOrder[j] = static_cast<int>(j);
  std::shuffle(R.storageOrder.begin(), R.storageOrder.end(), rng);
  return R;
}

inline std::vector<double> RandomVector(int n, std::mt19937 &rng) {
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> v(n);
  for (double &x : v) x = d(rng);
  return v;
}

}  // namespace basis_test

#endif
