// Conformance of the basis methods: every method must factor, solve, solve
// with the transpose (where it has that slot) and replace columns with the
// same answers as a dense reference solve, and report refactorizations by
// its own rule.  New methods join by adding an entry to MethodCases().
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tolmir_basis.h"
#include "tolmir_options.h"
#include "factor/basis.h"
#include "factor/basis_options.h"
#include "support/counting_memory.h"
#include "test_basis_support.h"

namespace {

using namespace basis_test;

// When a method's replace refactors (returns 1) instead of updating.
enum class RefactorRule {
  // The method updates its own factors: it refactors once
  // factorization_update_limit updates have been made since the last
  // factorization.
  kUpdateCount,
  // The method keeps replacements in a Schur complement of capacity
  // min(factorization_update_limit, n): it refactors when k, the number of
  // current basis columns that were not in the last factored basis, has
  // reached that capacity.  Bringing back a column of the factored basis
  // lowers k, so this is not a fixed number of updates.
  kSchurCapacity,
};

struct MethodCase {
  const char *name;
  void (*install)(void);
  RefactorRule rule;
};

// Names the case in test output.
void PrintTo(const MethodCase &c, std::ostream *os) { *os << c.name; }

// The library-backed methods load their libraries by the default names:
// the project's LUSOL library beside the test program and the system's
// UMFPACK.
void InstallBluLusol() {
  ClearLibraryName();
  Basis_BLU_LUSOL();
}

void InstallUmfpack() {
  ClearLibraryName();
  Basis_UMFPACK();
}

std::vector<MethodCase> MethodCases() {
  std::vector<MethodCase> cases = {{"dense", Basis_Dense, RefactorRule::kUpdateCount},
                                   {"lusol", Basis_LUSOL, RefactorRule::kUpdateCount}};
#if defined(TOLMIR_LUSOL_LIBRARY)
  cases.push_back({"blu_lusol", InstallBluLusol, RefactorRule::kSchurCapacity});
#endif
  cases.push_back({"umfpack", InstallUmfpack, RefactorRule::kSchurCapacity});
  return cases;
}

// The status each replace of a sequence must return under a method's rule.
class ReplacePredictor {
 public:
  ReplacePredictor(RefactorRule rule, int limit, int n, const std::vector<int> &factored)
      : rule_(rule), limit_(limit), n_(n), factored_(factored.begin(), factored.end()) {}

  // before: the basis before the entering column was written; after: the
  // basis handed to replace.
  int Next(const std::vector<int> &before, const std::vector<int> &after) {
    const bool refactor = rule_ == RefactorRule::kUpdateCount
                              ? updates_ >= limit_
                              : NotFactored(before) >= std::min(limit_, n_);
    if (refactor) {
      factored_ = std::set<int>(after.begin(), after.end());
      updates_ = 0;
      return BASIS_REFACTORED;
    }
    ++updates_;
    return BASIS_UPDATED;
  }

  bool Factored(int column) const { return factored_.count(column) != 0; }

  // Columns of basis that were not in the last factored basis.
  int NotFactored(const std::vector<int> &basis) const {
    int k = 0;
    for (int c : basis) k += factored_.count(c) == 0 ? 1 : 0;
    return k;
  }

 private:
  RefactorRule rule_;
  int limit_, n_;
  int updates_ = 0;
  std::set<int> factored_;
};

class BasisConformance : public ::testing::TestWithParam<MethodCase> {
 protected:
  void SetUp() override {
    options_ = Options_Create();
    Options_Default(options_);
    GetParam().install();
  }
  void TearDown() override {
    Options_Default(options_);
    Options_Destroy(options_);
  }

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
// basis from scratch, and every replace returns 2 (updated) or 1
// (refactored) as the method's rule says.  The entering columns come back
// to rows they left, so columns of the factored basis return now and then.
TEST_P(BasisConformance, ReplaceSequenceMatchesRefactorAndFollowsTheRule) {
  struct Case {
    int n, limit, steps;
    bool sweep;  // positions in turn, each taking a column not factored
  };
  // The sweep with a limit above n shows the Schur capacity min(limit, n).
  const Case cases[] = {
      {8, 3, 14, false}, {8, 20, 40, true}, {40, 50, 120, false}, {60, 0, 5, false}};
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
    ReplacePredictor predictor(GetParam().rule, c.limit, c.n, cols);
    int updated = 0, refactored = 0;
    for (int step = 1; step <= c.steps; ++step) {
      const std::string where = "n=" + std::to_string(c.n) + " limit " +
                                std::to_string(c.limit) + " step " + std::to_string(step);
      // Entering column: another column dominant in the leaving column's row
      // (in a sweep, one that was not in the last factored basis).
      const int position = c.sweep ? (step - 1) % c.n + 1
                                   : std::uniform_int_distribution<int>(1, c.n)(rng);
      const int leaving = cols[position - 1];
      const std::vector<int> &candidates = R.byRow[R.dominantRow[leaving - 1] - 1];
      int entering = leaving;
      while (entering == leaving || (c.sweep && predictor.Factored(entering)))
        entering = candidates[rng() % candidates.size()];
      // The solve with the entering column comes first, as callers do.
      Vector column(J.dense(entering)), direction(c.n);
      ASSERT_EQ(Basis_Solve(handle, direction.get(), column.get()), 0);
      const std::vector<int> before = cols;
      cols[position - 1] = entering;
      basis[position] = entering;
      const int status = Basis_Replace(handle, J.get(), basis.get(), position);
      ASSERT_EQ(status, predictor.Next(before, cols)) << where;
      (status == BASIS_UPDATED ? updated : refactored) += 1;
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
    if (c.limit > 0) EXPECT_GT(updated, 0) << "limit " << c.limit;
    if (c.sweep) EXPECT_GT(refactored, 0) << "limit " << c.limit;
    Basis_Destroy(handle);
  }
}

// Lemke-like replacements from the slack basis: the entering column leaves
// at the position of the largest entry of its solve (a pivot that keeps the
// basis nonsingular).  Every solve matches a dense solve of the current
// basis, the statuses follow the rule, the density threshold of the Schur
// columns (dense at 0, sparse at 1) changes nothing in the answers, and all
// memory is released.
TEST_P(BasisConformance, LargestEntryPivotsMatchDenseSolves) {
  struct Case {
    int m, limit;
    double threshold;
  };
  const Case cases[] = {{12, 100, 0.4}, {30, 7, 0.0}, {30, 7, 1.0}, {20, 0, 0.4}};
  for (const Case &c : cases) {
    BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue = c.limit;
    BasisOptions[OPT_FACTORIZATION_BLU_NTHRESHOLD].doubleValue = c.threshold;
    tolmir_test::CountingMemory memory;
    const int m = c.m;
    const std::vector<Column> cols = LemkeLikeColumns(m, 200u + m, 0.15);
    SparseMatrix *J = MakeMatrix(m, cols);
    std::vector<int> b(m);
    for (int i = 0; i < m; ++i) b[i] = m + 1 + i;
    IDenseVector *basis = MakeBasis(b);
    Basis *handle = Basis_Create(m, m, 50 * m);
    ASSERT_EQ(Basis_Factor(handle, J, basis), BASIS_FACTORED);
    ReplacePredictor predictor(GetParam().rule, c.limit, m, b);

    std::mt19937 gen(c.m * 5 + c.limit);
    DenseVector *x = DenseVector_Create(m), *rhs = DenseVector_Create(m);
    for (int step = 0; step < 4 * m; ++step) {
      const std::string where = "m=" + std::to_string(m) + " limit " + std::to_string(c.limit) +
                                " step " + std::to_string(step);
      int column;
      do {
        column = 1 + static_cast<int>(gen() % (2 * m));
      } while (std::find(b.begin(), b.end(), column) != b.end());
      DenseVector_Zero(rhs, m);
      for (auto &e : cols[column - 1]) rhs->data[e.first - 1] = e.second;
      ASSERT_EQ(Basis_Solve(handle, x, rhs), 0);
      int position = 1;
      for (int i = 2; i <= m; ++i)
        if (std::fabs(x->data[i - 1]) > std::fabs(x->data[position - 1])) position = i;
      const std::vector<int> before = b;
      b[position - 1] = column;
      basis->data[position - 1] = column;
      ASSERT_EQ(Basis_Replace(handle, J, basis, position), predictor.Next(before, b)) << where;

      std::vector<double> r(m);
      for (int i = 0; i < m; ++i) r[i] = std::cos(0.5 + i - step);
      for (int i = 0; i < m; ++i) rhs->data[i] = r[i];
      ASSERT_EQ(Basis_Solve(handle, x, rhs), 0);
      ASSERT_EQ(DenseVector_GetDimension(x), m);
      std::vector<double> ref = DenseSolve(m, cols, b, r);
      ASSERT_LT(RelativeError(std::vector<double>(x->data, x->data + m), ref), 1e-10) << where;
    }
    Basis_Destroy(handle);
    DenseVector_Destroy(x);
    DenseVector_Destroy(rhs);
    IDenseVector_Destroy(basis);
    SparseMatrix_Destroy(J);
    EXPECT_EQ(memory.blocksLive(), 0);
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
