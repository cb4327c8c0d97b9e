// Conformance of the basis methods: every method must factor, solve, solve
// with the transpose and replace columns with the same answers as a dense
// reference solve, and report refactorizations at the update limit.  New
// methods join by adding an entry to MethodCases().
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tolmir_basis.h"
#include "tolmir_options.h"
#include "factor/basis.h"
#include "factor/basis_options.h"
#include "test_basis_support.h"

namespace {

using namespace basis_test;

struct MethodCase {
  const char *name;
  void (*install)(void);
};

std::vector<MethodCase> MethodCases() {
  return {{"dense", Basis_Dense}, {"lusol", Basis_LUSOL}};
}

class BasisConformance : public ::testing::TestWithParam<MethodCase> {
 protected:
  void SetUp() override {
    options_ = Options_Create();
    Options_Default(options_);
    GetParam().install();
  }
  void TearDown() override { Options_Destroy(options_); }

  // A basis taking one dominant column per row, in shuffled positions.
  static std::vector<int> StartBasis(const RandomJacobian &R, std::mt19937 &rng) {
    std::vector<int> b;
    for (int r = 0; r < R.n; ++r) b.push_back(R.byRow[r][0]);
    std::shuffle(b.begin(), b.end(), rng);
    return b;
  }

  // Checks solve and (when the method has it) the transposed solve against
  // the reference for a random right-hand side.
  void ExpectSolvesMatch(Basis *handle, const Matrix &J, const std::vector<int> &basis,
                         std::mt19937 &rng, const std::string &where) {
    const int n = static_cast<int>(basis.size());
    std::vector<std::vector<double>> B = DenseBasis(J, basis);
    std::vector<double> b = RandomVector(n, rng);
    Vector rhs(b), x(n);
    ASSERT_EQ(Basis_Solve(handle, x.get(), rhs.get()), 0) << where;
    EXPECT_LT(RelativeError(x.values(), ReferenceSolve(B, b)), 1e-10) << where;
    if (handle->method->solveT != nullptr) {
      Vector xt(n);
      ASSERT_EQ(handle->method->solveT(handle->object, xt.get(), rhs.get()), 0) << where;
      EXPECT_LT(RelativeError(xt.values(), ReferenceSolve(Transpose(B), b)), 1e-10) << where;
    }
  }

  Options *options_ = nullptr;
};

TEST_P(BasisConformance, FactorAndSolvesMatchReference) {
  struct Shape {
    int n, perRow, extra;
  };
  const Shape shapes[] = {{1, 1, 0}, {2, 2, 1}, {5, 2, 2}, {30, 2, 3}, {120, 2, 4}};
  unsigned seed = 11;
  for (const Shape &s : shapes) {
    std::mt19937 rng(seed++);
    RandomJacobian R = MakeRandomJacobian(s.n, s.perRow, s.extra, seed);
    Matrix J(s.n, R.columns, R.storageOrder);
    std::vector<int> cols = StartBasis(R, rng);
    BasisList basis(cols);
    Basis *handle = Basis_Create(s.n, s.n, 4 * s.n);
    ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED) << "n=" << s.n;
    ExpectSolvesMatch(handle, J, cols, rng, "n=" + std::to_string(s.n));
    Basis_Destroy(handle);
  }
}

// Entries of a column stored with rows in decreasing order and columns of J
// stored out of order give the same factors as any other storage.
TEST_P(BasisConformance, StorageOrderDoesNotMatter) {
  // B = [4 1 0; 2 5 1; 0 1 3] as columns of J (plus an unused column).
  std::vector<Column> cols = {{{3, 1.0}, {1, 7.0}},
                              {{2, 2.0}, {1, 4.0}},
                              {{3, 1.0}, {2, 5.0}, {1, 1.0}},
                              {{3, 3.0}, {2, 1.0}}};
  Matrix J(3, cols, {3, 1, 0, 2});
  BasisList basis({2, 3, 4});
  Basis *handle = Basis_Create(3, 3, 8);
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  // Hand-computed: B x = (5, 8, 4) has the solution x = (1, 1, 1).
  Vector rhs(std::vector<double>{5.0, 8.0, 4.0}), x(3);
  Basis_Solve(handle, x.get(), rhs.get());
  std::vector<double> expected{1.0, 1.0, 1.0};
  EXPECT_LT(RelativeError(x.values(), expected), 1e-14);
  Basis_Destroy(handle);
}

// Solve-then-replace steps give the same solutions as refactoring the new
// basis from scratch, and replace reports 2 (updated) up to the update limit
// and 1 (refactored) at it, after which the count starts again.
TEST_P(BasisConformance, ReplaceSequenceMatchesRefactorAndHonoursLimit) {
  struct Case {
    int n, limit, steps;
  };
  const Case cases[] = {{8, 3, 14}, {40, 50, 120}, {60, 0, 5}};
  for (const Case &c : cases) {
    BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue = c.limit;
    std::mt19937 rng(100 + c.n);
    RandomJacobian R = MakeRandomJacobian(c.n, 3, 3, 7 + c.n);
    Matrix J(c.n, R.columns, R.storageOrder);
    std::vector<int> cols = StartBasis(R, rng);
    BasisList basis(cols);
    // Room for the growth of the factors over the updates, so that no
    // update runs out of storage (which would make it refactor early).
    Basis *handle = Basis_Create(c.n, c.n, 50 * c.n);
    ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
    int updatesSinceFactor = 0;
    for (int step = 1; step <= c.steps; ++step) {
      const std::string where = "n=" + std::to_string(c.n) + " step " + std::to_string(step);
      // Entering column: another column dominant in the leaving column's row.
      const int position = std::uniform_int_distribution<int>(1, c.n)(rng);
      const int leaving = cols[position - 1];
      const std::vector<int> &candidates = R.byRow[R.dominantRow[leaving - 1] - 1];
      int entering = leaving;
      while (entering == leaving) entering = candidates[rng() % candidates.size()];
      // The solve with the entering column comes first, as callers do.
      Vector column(J.dense(entering)), direction(c.n);
      ASSERT_EQ(Basis_Solve(handle, direction.get(), column.get()), 0);
      cols[position - 1] = entering;
      basis[position] = entering;
      const int status = Basis_Replace(handle, J.get(), basis.get(), position);
      if (updatesSinceFactor < c.limit) {
        EXPECT_EQ(status, BASIS_UPDATED) << where;
        ++updatesSinceFactor;
      } else {
        EXPECT_EQ(status, BASIS_REFACTORED) << where;
        updatesSinceFactor = 0;
      }
      ExpectSolvesMatch(handle, J, cols, rng, where);

      // A fresh factorization of the same basis solves the same way.
      Basis *fresh = Basis_Create(c.n, c.n, 5 * c.n);
      ASSERT_EQ(Basis_Factor(fresh, J.get(), basis.get()), BASIS_FACTORED);
      std::vector<double> b = RandomVector(c.n, rng);
      Vector rhs(b), x1(c.n), x2(c.n);
      Basis_Solve(handle, x1.get(), rhs.get());
      Basis_Solve(fresh, x2.get(), rhs.get());
      EXPECT_LT(RelativeError(x1.values(), x2.values()), 1e-10) << where;
      Basis_Destroy(fresh);
    }
    Basis_Destroy(handle);
  }
}

// A handle sized up after creation factors a larger basis.
TEST_P(BasisConformance, SizeGrowsTheHandle) {
  std::mt19937 rng(5);
  RandomJacobian R = MakeRandomJacobian(50, 1, 3, 5);
  Matrix J(50, R.columns, R.storageOrder);
  std::vector<int> cols = StartBasis(R, rng);
  BasisList basis(cols);
  Basis *handle = Basis_Create(3, 3, 3);
  Basis_Size(handle, 50, 50, 200);
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  ExpectSolvesMatch(handle, J, cols, rng, "after size");
  Basis_Destroy(handle);
}

INSTANTIATE_TEST_SUITE_P(Methods, BasisConformance, ::testing::ValuesIn(MethodCases()),
                         [](const ::testing::TestParamInfo<MethodCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
