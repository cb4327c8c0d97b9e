// The dense method: pivot choice, tolerance, update limit and the update
// steps, checked on small hand-made bases.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tolmir_basis.h"
#include "tolmir_options.h"
#include "tolmir_output.h"
#include "core/dense_matrix.h"
#include "core/idense_vector.h"
#include "factor/basis.h"
#include "factor/basis_dense.h"
#include "factor/basis_options.h"
#include "support/defaults_test.h"
#include "test_basis_support.h"

namespace {

using namespace basis_test;

class DenseMethod : public tolmir_test::OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    Basis_Dense();
  }
  static Dense_Method *Object(Basis *h) { return static_cast<Dense_Method *>(h->object); }
  static std::vector<int> Perm(IDenseVector *v) {
    return std::vector<int>(IDenseVector_Array(v), IDenseVector_Array(v) + v->size);
  }
};

// Columns of a dense row-major matrix, all entries stored (zeros skipped).
std::vector<Column> ColumnsOf(const std::vector<std::vector<double>> &A) {
  std::vector<Column> cols(A[0].size());
  for (size_t j = 0; j < A[0].size(); ++j)
    for (size_t i = 0; i < A.size(); ++i)
      if (A[i][j] != 0.0) cols[j].push_back({static_cast<int>(i) + 1, A[i][j]});
  return cols;
}

TEST_F(DenseMethod, OneByOneBasis) {
  Matrix J(1, {{{1, 4.0}}, {{1, 1e-12}}});
  BasisList basis({1});
  Basis *handle = Basis_Create(1, 1, 1);
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  Vector rhs(std::vector<double>{2.0}), x(1);
  Basis_Solve(handle, x.get(), rhs.get());
  EXPECT_EQ(x.values(), std::vector<double>{0.5});
  basis.set({2});  // below factorization_pivot_tolerance
  EXPECT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_SINGULAR);
  Basis_Destroy(handle);
}

TEST_F(DenseMethod, PivotIsTheFirstLargestInRowByRowOrder) {
  struct Case {
    std::vector<std::vector<double>> B;
    std::vector<int> rowperm, colperm;  // after the factorization
  };
  const Case cases[] = {
      // Two entries of magnitude 3: (1, 2) comes before (2, 1).
      {{{1, -3}, {3, 1}}, {1, 2}, {2, 1}},
      // The diagonal wins a tie with a later entry.
      {{{-3, 1}, {3, 1}}, {1, 2}, {1, 2}},
      // A strictly larger entry in the last row and column.
      {{{1, 0, 0}, {0, 2, 0}, {0, 0, 5}}, {3, 2, 1}, {3, 2, 1}},
  };
  for (const Case &c : cases) {
    const int n = static_cast<int>(c.B.size());
    Matrix J(n, ColumnsOf(c.B));
    std::vector<int> cols;
    for (int j = 1; j <= n; ++j) cols.push_back(j);
    BasisList basis(cols);
    Basis *handle = Basis_Create(n, n, n * n);
    ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
    EXPECT_EQ(Perm(Object(handle)->rowperm), c.rowperm);
    EXPECT_EQ(Perm(Object(handle)->colperm), c.colperm);
    Basis_Destroy(handle);
  }
}

TEST_F(DenseMethod, SmallPivotReportsSingular) {
  // Rank 2: the third column is the sum of the first two.
  Matrix J(3, ColumnsOf({{1, 0, 1}, {0, 1, 1}, {2, 1, 3}}));
  BasisList basis({1, 2, 3});
  Basis *handle = Basis_Create(3, 3, 9);
  EXPECT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_SINGULAR);
  Basis_Destroy(handle);
}

// A singular basis is repaired the way Lemke's method repairs it: each
// position the elimination left without a pivot is paired with a row no
// pivot took, and the slacks of those rows in those positions factor.
TEST_F(DenseMethod, SingularBasisGivesRepairPairsThatRepairIt) {
  struct Case {
    std::vector<std::vector<double>> B;
    std::vector<std::vector<int>> dependentSets;  // one position proposed from each
  };
  const Case cases[] = {
      // c3 = c1 + c2: one of the three goes.
      {{{1, 0, 1}, {0, 1, 1}, {2, 1, 3}}, {{1, 2, 3}}},
      // c2 = 2 c1 and c4 = -c3: one of each pair goes.
      {{{1, 2, 0, 0}, {1, 2, 0, 0}, {0, 0, 1, -1}, {0, 0, 3, -3}}, {{1, 2}, {3, 4}}},
      // A zero column: exactly that position goes.
      {{{4, 0, 1}, {1, 0, 5}, {0, 0, 2}}, {{2}}},
  };
  for (const Case &c : cases) {
    const int n = static_cast<int>(c.B.size());
    std::vector<Column> cols = ColumnsOf(c.B);
    for (int r = 1; r <= n; ++r) cols.push_back({{r, 1.0}});  // slacks n+1..2n
    Matrix J(n, cols);
    std::vector<int> list;
    for (int j = 1; j <= n; ++j) list.push_back(j);
    BasisList basis(list);
    Basis *handle = Basis_Create(n, n, 2 * n * n);
    ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_SINGULAR);
    const int count = static_cast<int>(c.dependentSets.size());
    ASSERT_EQ(Basis_NumSingular(handle), count);
    std::vector<int> rows, positions;
    for (int k = 1; k <= count; ++k) {
      int row = 0, position = 0;
      Basis_GetSingular(handle, k, &row, &position);
      rows.push_back(row);
      positions.push_back(position);
    }
    for (int k = 0; k < count; ++k) {
      const std::vector<int> &set = c.dependentSets[k];
      EXPECT_NE(std::find(set.begin(), set.end(), positions[k]), set.end()) << positions[k];
      EXPECT_GE(rows[k], 1);
      EXPECT_LE(rows[k], n);
    }
    if (count == 2) EXPECT_NE(rows[0], rows[1]);
    for (int k = 0; k < count; ++k) basis[positions[k]] = n + rows[k];
    ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
    EXPECT_EQ(Basis_NumSingular(handle), 0);
    std::vector<double> b;
    for (int i = 1; i <= n; ++i) b.push_back(i);
    Vector rhs(b), x(n);
    Basis_Solve(handle, x.get(), rhs.get());
    EXPECT_LT(RelativeError(x.values(), ReferenceSolve(DenseBasis(J, basis.values()), b)), 1e-14);
    Basis_Destroy(handle);
  }
}

TEST_F(DenseMethod, UpdateLimitZeroRefactorsEveryReplace) {
  BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue = 0;
  Matrix J(2, ColumnsOf({{2, 0, 1}, {0, 3, 1}}));
  BasisList basis({1, 2});
  Basis *handle = Basis_Create(2, 2, 4);
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  for (int step = 0; step < 3; ++step) {
    Vector col(J.dense(3)), d(2);
    Basis_Solve(handle, d.get(), col.get());
    basis[1] = step % 2 == 0 ? 3 : 1;
    EXPECT_EQ(Basis_Replace(handle, J.get(), basis.get(), 1), BASIS_REFACTORED);
  }
  Basis_Destroy(handle);
}

TEST_F(DenseMethod, RefactorsOnlyWhenTheCountEqualsTheLimit) {
  Matrix J(2, ColumnsOf({{2, 0, 1, 1}, {0, 3, 1, -1}}));
  BasisList basis({1, 2});
  Basis *handle = Basis_Create(2, 2, 4);
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  const int entering[] = {3, 1, 4};
  for (int c : entering) {
    basis[1] = c;
    EXPECT_EQ(Basis_Replace(handle, J.get(), basis.get(), 1), BASIS_UPDATED);
  }
  // The limit drops below the count of updates made: the method goes on
  // updating until the next factorization resets the count.
  BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue = 2;
  basis[1] = 3;
  EXPECT_EQ(Basis_Replace(handle, J.get(), basis.get(), 1), BASIS_UPDATED);
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  basis[2] = 4;
  EXPECT_EQ(Basis_Replace(handle, J.get(), basis.get(), 2), BASIS_UPDATED);
  basis[2] = 2;
  EXPECT_EQ(Basis_Replace(handle, J.get(), basis.get(), 2), BASIS_UPDATED);
  basis[2] = 4;
  EXPECT_EQ(Basis_Replace(handle, J.get(), basis.get(), 2), BASIS_REFACTORED);
  Basis_Destroy(handle);
}

// Identity basis: every superdiagonal entry of U is zero, so restoring the
// triangle takes interchange steps; the result must still solve exactly.
TEST_F(DenseMethod, ZeroSuperdiagonalForcesInterchanges) {
  Matrix J(3, ColumnsOf({{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 4}}));
  BasisList basis({1, 2, 3});
  Basis *handle = Basis_Create(3, 3, 9);
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  basis[1] = 4;
  ASSERT_EQ(Basis_Replace(handle, J.get(), basis.get(), 1), BASIS_UPDATED);
  // Rows were interchanged, so the row permutation is no longer the identity.
  EXPECT_NE(Perm(Object(handle)->rowperm), (std::vector<int>{1, 2, 3}));
  // B = [1 0 0; 2 1 0; 4 0 1]: B x = (1, 3, 5) gives x = (1, 1, 1).
  Vector rhs(std::vector<double>{1, 3, 5}), x(3);
  Basis_Solve(handle, x.get(), rhs.get());
  EXPECT_LT(RelativeError(x.values(), {1, 1, 1}), 1e-15);
  // B' x = (7, 1, 1) gives x = (1, 1, 1).
  Vector rhsT(std::vector<double>{7, 1, 1}), xt(3);
  handle->method->solveT(handle->object, xt.get(), rhsT.get());
  EXPECT_LT(RelativeError(xt.values(), {1, 1, 1}), 1e-15);
  Basis_Destroy(handle);
}

// Replacing the last pivot column only rebuilds the last column of U.
TEST_F(DenseMethod, ReplacingTheLastPivotColumn) {
  Matrix J(3, ColumnsOf({{4, 1, 0, 0}, {1, 5, 1, 2}, {0, 1, 6, 7}}));
  BasisList basis({1, 2, 3});
  Basis *handle = Basis_Create(3, 3, 9);
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  Dense_Method *d = Object(handle);
  const int *colperm = IDenseVector_Array(d->colperm);
  const int lastPosition = colperm[2];
  std::vector<std::vector<double>> before(3, std::vector<double>(2));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) before[r][c] = d->F->rowPointers[r][c];
  const std::vector<int> rowpermBefore = Perm(d->rowperm);
  basis[lastPosition] = 4;
  ASSERT_EQ(Basis_Replace(handle, J.get(), basis.get(), lastPosition), BASIS_UPDATED);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(d->F->rowPointers[r][c], before[r][c]);
  EXPECT_EQ(Perm(d->rowperm), rowpermBefore);
  std::vector<double> b{1, 2, 3};
  Vector rhs(b), x(3);
  Basis_Solve(handle, x.get(), rhs.get());
  EXPECT_LT(RelativeError(x.values(), ReferenceSolve(DenseBasis(J, basis.values()), b)), 1e-14);
  Basis_Destroy(handle);
}

TEST(DenseMethodDeathTest, NonSquareBasisIsAnError) {
  EXPECT_EXIT(
      {
        Output_SetStatus(stderr);
        Options *options = Options_Create();
        Options_Default(options);
        Basis_Dense();
        Matrix J(3, {{{1, 1.0}}, {{2, 1.0}}});
        BasisList basis({1, 2});
        Basis *handle = Basis_Create(3, 2, 2);
        Basis_Factor(handle, J.get(), basis.get());
      },
      ::testing::ExitedWithCode(255),
      "  \\*\\* SOLVER ERROR \\*\\*\nBasis: Factor: need square system\\.\n");
}

// Bad input that would make the method read or write outside its arrays.
void DenseChild(const std::vector<Column> &cols, const std::vector<int> &list, int replaceAt) {
  Output_SetStatus(stderr);
  static Options *options = Options_Create();
  Options_Default(options);
  Basis_Dense();
  static Matrix *J = new Matrix(2, cols);
  static BasisList *basis = new BasisList({1, 2});
  static Basis *handle = Basis_Create(2, 2, 4);
  if (replaceAt == 0) {
    basis->set(list);
    Basis_Factor(handle, J->get(), basis->get());
  } else {
    Basis_Factor(handle, J->get(), basis->get());
    basis->set(list);
    Basis_Replace(handle, J->get(), basis->get(), replaceAt);
  }
}

TEST(DenseMethodDeathTest, InputOutsideTheArraysIsAnError) {
  const std::vector<Column> good = {{{1, 1.0}}, {{2, 1.0}}, {{1, 1.0}, {2, 1.0}}};
  const std::vector<Column> badRow = {{{1, 1.0}}, {{2, 1.0}}, {{3, 1.0}}};
  const std::string head = "  \\*\\* SOLVER ERROR \\*\\*\n";
  EXPECT_EXIT(DenseChild(good, {1, 4}, 0), ::testing::ExitedWithCode(255),
              head + "Basis: Factor: basis column 4 outside 1\\.\\.3\\.\n");
  EXPECT_EXIT(DenseChild(badRow, {1, 3}, 0), ::testing::ExitedWithCode(255),
              head + "Basis: Factor: row index 3 outside 1\\.\\.2\\.\n");
  EXPECT_EXIT(DenseChild(badRow, {1, 3}, 2), ::testing::ExitedWithCode(255),
              head + "Basis: Factor: row index 3 outside 1\\.\\.2\\.\n");
  EXPECT_EXIT(DenseChild(good, {1, 2}, 3), ::testing::ExitedWithCode(255),
              head + "Basis: Replace: position 3 outside 1\\.\\.2\\.\n");
}

}  // namespace
