// Helpers of the basis tests: building sparse matrices, basis lists and
// vectors from plain data, random sparse Jacobians whose bases are well
// conditioned, a dense reference solve written independently of the
// library (Gaussian elimination with partial pivoting on std::vector), and
// the option and stream settings the method tests share.
#ifndef TOLMIR_TESTS_FACTOR_TEST_BASIS_SUPPORT_H
#define TOLMIR_TESTS_FACTOR_TEST_BASIS_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/dense_vector.h"
#include "core/general_options.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "factor/basis.h"
#include "factor/basis_options.h"
#include "support/vectors.h"
#include "tolmir_output.h"

namespace basis_test {

// One column: (1-based row, value) entries in storage order.
using Column = std::vector<std::pair<int, double>>;

// A new SparseMatrix (the caller destroys it) with the given columns, stored
// in the order given by `storageOrder` (a permutation of 0..cols-1; identity
// when empty), so column starts need not increase with the column number.
inline SparseMatrix *MakeMatrix(int rows, const std::vector<Column> &columns,
                                std::vector<int> storageOrder = {}) {
  const int cols = static_cast<int>(columns.size());
  int nnz = 0;
  for (const Column &c : columns) nnz += static_cast<int>(c.size());
  SparseMatrix *m = SparseMatrix_Create(rows, cols, nnz + cols);
  if (storageOrder.empty())
    for (int j = 0; j < cols; ++j) storageOrder.push_back(j);
  int *start = IDenseVector_Array(m->col);
  int *len = IDenseVector_Array(m->len);
  int *row = IDenseVector_Array(m->row);
  double *data = DenseVector_Array(m->data);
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
  SparseMatrix_SetRows(m, rows);
  SparseMatrix_SetCols(m, cols);
  SparseMatrix_SetNonzeros(m, pos);
  return m;
}

// A new IDenseVector (the caller destroys it) holding the 1-based columns.
inline IDenseVector *MakeBasis(const std::vector<int> &cols, int capacity = 0) {
  return tolmir_test::MakeIntVector(cols, capacity);
}

// A new DenseVector (the caller destroys it) holding the values.
using tolmir_test::MakeVector;

// Owns a SparseMatrix built by MakeMatrix.
class Matrix {
 public:
  Matrix(int rows, const std::vector<Column> &columns, std::vector<int> storageOrder = {})
      : m_(MakeMatrix(rows, columns, std::move(storageOrder))), columns_(columns), rows_(rows) {}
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
  explicit BasisList(const std::vector<int> &cols, int capacity = 0)
      : v_(MakeBasis(cols, capacity)) {}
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
  explicit Vector(const std::vector<double> &values) : v_(MakeVector(values)) {}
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

// The dense basis matrix B (row-major, rows x n) of the basis columns
// (1-based numbers into columns); repeated rows in a column add up.
inline std::vector<std::vector<double>> DenseBasis(int rows, const std::vector<Column> &columns,
                                                   const std::vector<int> &basis) {
  std::vector<std::vector<double>> B(rows, std::vector<double>(basis.size(), 0.0));
  for (size_t j = 0; j < basis.size(); ++j)
    for (const auto &e : columns[basis[j] - 1]) B[e.first - 1][j] += e.second;
  return B;
}

inline std::vector<std::vector<double>> DenseBasis(const Matrix &J, const std::vector<int> &basis) {
  return DenseBasis(J.rows(), J.columns(), basis);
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

// Reference solve of B x = b for the basis columns of a column list.
inline std::vector<double> DenseSolve(int rows, const std::vector<Column> &columns,
                                      const std::vector<int> &basis, std::vector<double> b) {
  return ReferenceSolve(DenseBasis(rows, columns, basis), std::move(b));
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

// A sparse m x m matrix M with a dominant diagonal (entries 3..5) and
// further entries in (-1, 1) with the given density, rows in random order,
// followed by the m unit columns (the slacks): the shape of the matrices
// Lemke's method factors.
inline std::vector<Column> LemkeLikeColumns(int m, unsigned seed, double density) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0), coin(0.0, 1.0);
  std::vector<Column> cols;
  for (int j = 1; j <= m; ++j) {
    Column c;
    for (int i = 1; i <= m; ++i)
      if (i == j)
        c.push_back({i, 4.0 + value(gen)});
      else if (coin(gen) < density)
        c.push_back({i, value(gen)});
    std::shuffle(c.begin(), c.end(), gen);
    cols.push_back(c);
  }
  for (int j = 1; j <= m; ++j) cols.push_back({{j, 1.0}});
  return cols;
}

// A 6 x 6 basis of rank 4 in columns 1..6 (column 4 is twice column 2,
// column 6 is zero) followed by the six slacks in columns 7..12.  Its
// repair takes out one of positions 2 and 4, and position 6, for the
// slacks of rows 4 and 6 (the rows no independent pivot can use).
inline std::vector<Column> RankFourColumns() {
  return {{{1, 2.0}, {3, 1.0}}, {{2, 3.0}, {5, 1.0}}, {{3, 4.0}}, {{2, 6.0}, {5, 2.0}},
          {{5, 1.5}, {1, 1.0}}, {},                   {{1, 1.0}}, {{2, 1.0}},
          {{3, 1.0}},           {{4, 1.0}},           {{5, 1.0}}, {{6, 1.0}}};
}

// The repair pairs (row, position) k = 1..count of the last factorization.
inline std::vector<std::pair<int, int>> RepairPairs(Basis *handle, int count) {
  std::vector<std::pair<int, int>> pairs;
  for (int k = 1; k <= count; ++k) {
    int row = 0, position = 0;
    Basis_GetSingular(handle, k, &row, &position);
    pairs.push_back({row, position});
  }
  return pairs;
}

// The repair of RankFourColumns' basis 1..6 (see there).
inline void ExpectRankFourRepair(const std::vector<std::pair<int, int>> &pairs) {
  std::vector<int> rows, positions;
  for (const auto &p : pairs) {
    rows.push_back(p.first);
    positions.push_back(p.second);
  }
  std::sort(rows.begin(), rows.end());
  std::sort(positions.begin(), positions.end());
  EXPECT_EQ(rows, (std::vector<int>{4, 6}));
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_TRUE(positions[0] == 2 || positions[0] == 4) << positions[0];
  EXPECT_EQ(positions[1], 6);
}

// Puts the slack of each pair's row (column slackBase + row of the column
// list) at the pair's position of b and of basis, then expects the repaired
// basis to factor and to solve as the reference does.
inline void ExpectRepairedBasisSolves(Basis *handle, SparseMatrix *J,
                                      const std::vector<Column> &columns, int slackBase,
                                      const std::vector<std::pair<int, int>> &pairs,
                                      std::vector<int> &b, IDenseVector *basis) {
  for (const auto &p : pairs) {
    b[p.second - 1] = slackBase + p.first;
    IDenseVector_Array(basis)[p.second - 1] = slackBase + p.first;
  }
  ASSERT_EQ(Basis_Factor(handle, J, basis), BASIS_FACTORED);
  const int m = SparseMatrix_GetRows(J);
  std::vector<double> r(m);
  for (int i = 0; i < m; ++i) r[i] = i + 1.0;
  DenseVector *x = DenseVector_Create(m), *rhs = MakeVector(r);
  EXPECT_EQ(Basis_Solve(handle, x, rhs), 0);
  EXPECT_LT(RelativeError(std::vector<double>(DenseVector_Array(x), DenseVector_Array(x) + m),
                          DenseSolve(m, columns, b, r)),
            1e-12);
  DenseVector_Destroy(x);
  DenseVector_Destroy(rhs);
}

// The directory of the running test program, with its final '/'.
inline std::string ProgramDirectory() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = '\0';
  const std::string path(exe);
  return path.substr(0, path.rfind('/') + 1);
}

// factorization_library_name as a user sets it (given, with this text) and
// as never given.
inline void SetLibraryName(const char *name) {
  int given = 0;
  Basis_ParseLibraryName(name, &given);
  BasisOptions[OPT_FACTORIZATION_LIBRARY_NAME].intValue = given;
}

inline void ClearLibraryName() {
  int given = 0;
  Basis_ParseLibraryName("", &given);
  BasisOptions[OPT_FACTORIZATION_LIBRARY_NAME].intValue = 0;
}

// For the body of a death test: the status stream (where errors go) is the
// standard error stream, the other streams are closed.
inline void ErrorsToStderr() {
  Output_SetStatus(stderr);
  Output_SetLog(nullptr);
  Output_SetListing(nullptr);
  GeneralOptions[OPT_OUTPUT_ERRORS].boolValue = 0;
}

}  // namespace basis_test

#endif
