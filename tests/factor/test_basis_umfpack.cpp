// The umfpack basis method over the system's UMFPACK library: loading by the
// default and by given names, sorting of the rows, singular bases and their
// repair, and the failures that must be Errors.  Factor, replace and solve
// against dense solves are in the method-conformance test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include "core/dense_vector.h"
#include "core/general_options.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "factor/basis.h"
#include "factor/basis_options.h"
#include "factor/basis_umfpack.h"
#include "factor/blas_threads.h"
#include "support/capture_output.h"
#include "test_basis_support.h"
#include "tolmir_options.h"
#include "tolmir_output.h"

#if defined(__SANITIZE_ADDRESS__)
// UMFPACK brings in the OpenMP runtime, whose worker threads hold blocks
// through thread-local storage.  A death test's child is forked without
// those threads, so the leak checker at its exit would count their blocks;
// they are not the library's.
// (Process-wide: this covers every death test of the program.)
extern "C" const char *__lsan_default_suppressions() { return "leak:libgomp.so\n"; }
extern "C" const char *__lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace {

using tolmir_test::CaptureOutput;
using tolmir_test::ExactRegex;

using namespace basis_test;

class UmfpackMethod : public ::testing::Test {
 protected:
  void SetUp() override {
    Basis_SetDefaults();
    ClearLibraryName();
    Basis_UMFPACK();
  }
  void TearDown() override {
    ClearLibraryName();
    Basis_SetDefaults();
  }
};

TEST_F(UmfpackMethod, DefaultNameLoadsTheSystemLibrary) {
  char name[UMFPACK_NAME_CAPACITY];
  UMFPACK_DefaultLibraryName(name, sizeof name);
  EXPECT_EQ(std::string(name).rfind("libumfpack.so", 0), 0u) << name;

  CaptureOutput out;
  Basis *handle = Basis_Create(4, 4, 8);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(out.log(), "\nLoading shared library for factorization method umfpack . . . success\n");
  EXPECT_NE(UMFPACK_DefaultsProcedure, nullptr);
  EXPECT_NE(UMFPACK_SolveProcedure, nullptr);
  Basis_Destroy(handle);
}

TEST_F(UmfpackMethod, OptionSelectsTheMethodWithItsDefaultLibrary) {
  Options *options = Options_Create();
  Options_Default(options);
  ASSERT_EQ(Options_Set(options, "factorization_method umfpack"), 0);
  EXPECT_EQ(Basis_GetInterface(), UMFPACK_Interface());
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue, 100);

  std::vector<Column> cols = {{{1, 2.0}, {2, 1.0}}, {{1, 1.0}, {2, 3.0}}};
  SparseMatrix *J = MakeMatrix(2, cols);
  IDenseVector *basis = MakeBasis({1, 2});
  DenseVector *x = DenseVector_Create(2), *rhs = MakeVector({3.0, 4.0});
  Basis *handle = Basis_Create(2, 2, 4);
  ASSERT_EQ(Basis_Factor(handle, J, basis), 0);
  ASSERT_EQ(Basis_Solve(handle, x, rhs), 0);
  EXPECT_EQ(DenseVector_GetDimension(x), 2);
  EXPECT_NEAR(x->data[0], 1.0, 1e-14);  // [2 1; 1 3] x = (3, 4)
  EXPECT_NEAR(x->data[1], 1.0, 1e-14);
  Basis_Destroy(handle);
  DenseVector_Destroy(x);
  DenseVector_Destroy(rhs);
  IDenseVector_Destroy(basis);
  SparseMatrix_Destroy(J);
  Options_Destroy(options);
}

TEST_F(UmfpackMethod, RowsGivenOutOfOrderArePassedSorted) {
  // Column 1 lists its rows 3, 1, 2.
  std::vector<Column> cols = {{{3, 1.0}, {1, 4.0}, {2, -1.0}}, {{2, 5.0}, {1, 1.0}}, {{3, 3.0}}};
  SparseMatrix *J = MakeMatrix(3, cols);
  IDenseVector *basis = MakeBasis({1, 2, 3});
  void *obj = UMFPACK_Create(3, 3, 6);
  ASSERT_EQ(UMFPACK_Factor(obj, J, basis), 0);
  UMFPACK_Method *u = static_cast<UMFPACK_Method *>(obj);
  const int expectedAp[4] = {0, 3, 5, 6};
  const int expectedAi[6] = {0, 1, 2, 0, 1, 2};
  const double expectedAx[6] = {4.0, -1.0, 1.0, 1.0, 5.0, 3.0};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(u->Ap[j], expectedAp[j]);
  for (int p = 0; p < 6; ++p) {
    EXPECT_EQ(u->Ai[p], expectedAi[p]);
    EXPECT_EQ(u->Ax[p], expectedAx[p]);
  }
  DenseVector *x = DenseVector_Create(3), *rhs = MakeVector({5.0, 4.0, 4.0});
  ASSERT_EQ(UMFPACK_Solve(obj, x, rhs), 0);
  // B (1, 1, 1)' = (5, 4, 4)'.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x->data[i], 1.0, 1e-14);
  UMFPACK_Destroy(obj);
  DenseVector_Destroy(x);
  DenseVector_Destroy(rhs);
  IDenseVector_Destroy(basis);
  SparseMatrix_Destroy(J);
}

// A 40 x 40 basis with an unsymmetric pattern: the diagonal (dominant) and
// a few entries per column at random rows, rows ascending; `moved` shifts
// the first off-diagonal entry of column 7 to another row (same count).
std::vector<Column> PatternBasis(unsigned seed, bool moved) {
  const int n = 40;
  std::mt19937 rng(7);  // the pattern: the same for every seed
  std::mt19937 values(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<Column> cols(n);
  for (int j = 0; j < n; ++j) {
    std::vector<int> rows = {j + 1};
    for (int t = 0; t < 3; ++t) rows.push_back(1 + static_cast<int>(rng() % n));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (moved && j == 6) {
      for (int &r : rows) {
        if (r == j + 1) continue;
        int to = r;
        while (std::find(rows.begin(), rows.end(), to) != rows.end()) to = to % n + 1;
        r = to;
        break;
      }
      std::sort(rows.begin(), rows.end());
    }
    for (int r : rows) cols[j].push_back({r, r == j + 1 ? 10.0 + value(values) : value(values)});
  }
  return cols;
}

// ||B x - b||inf / (||B||inf ||x||inf + ||b||inf) for the columns of B.
double RelativeResidual(const std::vector<Column> &cols, const DenseVector *x,
                        const std::vector<double> &b) {
  std::vector<double> r(b), rowSums(b.size(), 0.0);
  double normX = 0.0, normB = 0.0, normR = 0.0, normM = 0.0;
  for (size_t j = 0; j < cols.size(); ++j) {
    normX = std::max(normX, std::fabs(x->data[j]));
    for (const auto &e : cols[j]) {
      r[e.first - 1] -= e.second * x->data[j];
      rowSums[e.first - 1] += std::fabs(e.second);
    }
  }
  for (size_t i = 0; i < b.size(); ++i) {
    normB = std::max(normB, std::fabs(b[i]));
    normR = std::max(normR, std::fabs(r[i]));
    normM = std::max(normM, rowSums[i]);
  }
  return normR / (normM * normX + normB);
}

// The symbolic step is skipped only for the pattern and controls it was made
// from, and the factors are then those a fresh analysis gives: each solve
// is compared bit for bit with a method object that factors the same basis
// first, and checked by its own residual.
TEST_F(UmfpackMethod, SymbolicStepIsReusedForTheSamePatternAndControlsOnly) {
  struct Step {
    const char *what;
    unsigned seed;
    bool moved;
    double tolerance;  // factorization_tolerance
    int reused;        // reuses counted after the step
  };
  const Step steps[] = {
      {"first basis", 1, false, 0.1, 0},
      {"new values, same pattern", 2, false, 0.1, 1},
      {"one entry moved", 3, true, 0.1, 1},
      {"same pattern, other pivot tolerance", 4, true, 0.5, 1},
      {"same pattern and tolerance again", 5, true, 0.5, 2},
      {"the first pattern back", 6, false, 0.5, 2},
  };
  void *obj = UMFPACK_Create(40, 40, 200);
  UMFPACK_Method *u = static_cast<UMFPACK_Method *>(obj);
  IDenseVector *basis = MakeBasis([] {
    std::vector<int> all;
    for (int j = 1; j <= 40; ++j) all.push_back(j);
    return all;
  }());
  std::vector<double> b(40);
  for (int i = 0; i < 40; ++i) b[i] = 1.0 + 0.25 * i;
  DenseVector *rhs = MakeVector(b);
  DenseVector *x = DenseVector_Create(40), *fresh = DenseVector_Create(40);
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    BasisOptions[OPT_FACTORIZATION_TOLERANCE].doubleValue = step.tolerance;
    const std::vector<Column> cols = PatternBasis(step.seed, step.moved);
    SparseMatrix *J = MakeMatrix(40, cols);
    ASSERT_EQ(UMFPACK_Factor(obj, J, basis), 0);
    EXPECT_EQ(u->analysesReused, step.reused);
    ASSERT_EQ(UMFPACK_Solve(obj, x, rhs), 0);
    EXPECT_LT(RelativeResidual(cols, x, b), 1e-14);

    void *other = UMFPACK_Create(40, 40, 200);
    ASSERT_EQ(UMFPACK_Factor(other, J, basis), 0);
    EXPECT_EQ(static_cast<UMFPACK_Method *>(other)->analysesReused, 0);
    ASSERT_EQ(UMFPACK_Solve(other, fresh, rhs), 0);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(x->data[i], fresh->data[i]) << "entry " << i;
    UMFPACK_Destroy(other);
    SparseMatrix_Destroy(J);
  }
  UMFPACK_Destroy(obj);
  DenseVector_Destroy(x);
  DenseVector_Destroy(fresh);
  DenseVector_Destroy(rhs);
  IDenseVector_Destroy(basis);
}

#if !defined(_WIN32)
// With a threaded BLAS behind UMFPACK (OpenBLAS), the method runs it on one
// thread during its calls and puts the caller's thread count back after
// each; skipped when UMFPACK's BLAS has no thread setting.
TEST_F(UmfpackMethod, ThreadedBlasRunsOnOneThreadDuringCallsOnly) {
  void *obj = UMFPACK_Create(3, 3, 6);
  void *library = static_cast<UMFPACK_Method *>(obj)->library.handle;
  ASSERT_NE(library, nullptr);
  typedef int (*GetThreads)(void);
  typedef void (*SetThreads)(int);
  GetThreads get = reinterpret_cast<GetThreads>(dlsym(library, "openblas_get_num_threads"));
  SetThreads set = reinterpret_cast<SetThreads>(dlsym(library, "openblas_set_num_threads"));
  if (get == nullptr || set == nullptr) {
    UMFPACK_Destroy(obj);
    GTEST_SKIP() << "UMFPACK's BLAS has no thread setting";
  }
  const int original = get();
  set(3);
  ASSERT_EQ(get(), 3);
  const int previous = BlasThreads_Single(library);
  EXPECT_EQ(previous, 3);
  EXPECT_EQ(get(), 1);
  BlasThreads_Restore(previous);
  EXPECT_EQ(get(), 3);

  std::vector<Column> cols = {{{1, 4.0}, {2, -1.0}}, {{1, -1.0}, {2, 4.0}, {3, -1.0}}, {{3, 4.0}}};
  SparseMatrix *J = MakeMatrix(3, cols);
  IDenseVector *basis = MakeBasis({1, 2, 3});
  DenseVector *x = DenseVector_Create(3), *rhs = MakeVector({3.0, 3.0, 3.0});
  ASSERT_EQ(UMFPACK_Factor(obj, J, basis), 0);
  EXPECT_EQ(get(), 3);
  ASSERT_EQ(UMFPACK_Solve(obj, x, rhs), 0);
  EXPECT_EQ(get(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x->data[i], 1.0, 1e-14);
  set(original);
  UMFPACK_Destroy(obj);
  DenseVector_Destroy(x);
  DenseVector_Destroy(rhs);
  IDenseVector_Destroy(basis);
  SparseMatrix_Destroy(J);
}
#endif

// An exactly singular basis (UMFPACK's singular-matrix warning) gives the
// singular code; the reported positions are those whose pivot is below the
// pivot tolerance, and the slacks of the reported rows there repair it.
// The same with the positions reversed: the rows are the basis's own, not
// those of the method's relabelling.
TEST_F(UmfpackMethod, SingularBasisIsReportedAndRepairedByTheReportedPositions) {
  const int m = 6;
  const std::vector<Column> cols = RankFourColumns();
  SparseMatrix *J = MakeMatrix(m, cols);
  const std::vector<std::vector<int>> orders = {{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}};
  for (const std::vector<int> &order : orders) {
    SCOPED_TRACE(order[0]);
    std::vector<int> b = order;
    IDenseVector *basis = MakeBasis(b);
    Basis *handle = Basis_Create(m, m, 12);
    ASSERT_EQ(Basis_Factor(handle, J, basis), BASIS_SINGULAR);
    ASSERT_EQ(Basis_NumSingular(handle), 2);
    std::vector<std::pair<int, int>> pairs = RepairPairs(handle, 2);
    if (order[0] == 1) {
      ExpectRankFourRepair(pairs);
    } else {
      std::vector<int> rows = {pairs[0].first, pairs[1].first};
      std::sort(rows.begin(), rows.end());
      EXPECT_EQ(rows, (std::vector<int>{4, 6}));
    }
    UMFPACK_Method *obj = static_cast<UMFPACK_Method *>(handle->object);
    for (const auto &p : pairs) EXPECT_EQ(obj->columnOk[p.second - 1], 0);
    ExpectRepairedBasisSolves(handle, J, cols, m, pairs, b, basis);
    Basis_Destroy(handle);
    IDenseVector_Destroy(basis);
  }
  SparseMatrix_Destroy(J);
}

// Columns of [M I] for the 5-point Laplacian M on a k x k grid (z columns
// 1..k^2, slack columns k^2 + 1 .. 2 k^2), and a complementary basis of
// them: z_i where `structural` says so, else w_i, the positions shuffled by
// `seed` (none for seed 0).
std::vector<Column> GridColumns(int k) {
  const int n = k * k;
  std::vector<Column> cols(2 * n);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) {
      const int c = i * k + j;
      cols[c].push_back({c + 1, 4.0});
      if (i > 0) cols[c].push_back({c - k + 1, -1.0});
      if (i < k - 1) cols[c].push_back({c + k + 1, -1.0});
      if (j > 0) cols[c].push_back({c, -1.0});
      if (j < k - 1) cols[c].push_back({c + 2, -1.0});
      cols[n + c].push_back({c + 1, 1.0});
    }
  return cols;
}

std::vector<int> GridBasis(int k, const std::vector<bool> &structural, unsigned seed) {
  const int n = k * k;
  std::vector<int> b(n);
  for (int c = 0; c < n; ++c) b[c] = structural[c] ? c + 1 : n + c + 1;
  if (seed != 0) std::shuffle(b.begin(), b.end(), std::mt19937(seed));
  return b;
}

// Bases of complementarity problems hold their columns in any positions.
// Wherever they stand, the method solves with the basis as placed, and its
// factors are those of the columns on their diagonal: on a grid basis with
// its positions shuffled they hold about as many entries as with every
// column in the position of its own row (without the diagonal in place
// UMFPACK orders such a basis by its unsymmetric strategy, with 20% more
// fill here and more on larger grids).
TEST_F(UmfpackMethod, ColumnsInAnyPositionsSolveAndFactorAsOnTheirDiagonal) {
  const int k = 30, n = k * k;
  const std::vector<Column> cols = GridColumns(k);
  SparseMatrix *J = MakeMatrix(n, cols);
  // The structural columns: a disc in the middle of the grid.
  std::vector<bool> structural(n);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j)
      structural[i * k + j] = (i - k / 2) * (i - k / 2) + (j - k / 2) * (j - k / 2) < k * k / 6;
  std::vector<double> r(n);
  for (int i = 0; i < n; ++i) r[i] = std::sin(1.0 + i);
  double aligned = 0.0;
  for (unsigned seed : {0u, 1u, 2u}) {
    SCOPED_TRACE(seed);
    std::vector<int> b = GridBasis(k, structural, seed);
    IDenseVector *basis = MakeBasis(b);
    void *obj = UMFPACK_Create(n, n, 5 * n);
    ASSERT_EQ(UMFPACK_Factor(obj, J, basis), 0);
    DenseVector *x = DenseVector_Create(n), *rhs = MakeVector(r);
    ASSERT_EQ(UMFPACK_Solve(obj, x, rhs), 0);
    EXPECT_LT(RelativeError(std::vector<double>(x->data, x->data + n), DenseSolve(n, cols, b, r)),
              1e-12);
    const double entries = static_cast<UMFPACK_Method *>(obj)->factorEntries;
    if (seed == 0)
      aligned = entries;
    else
      EXPECT_LT(entries, 1.1 * aligned);
    UMFPACK_Destroy(obj);
    DenseVector_Destroy(x);
    DenseVector_Destroy(rhs);
    IDenseVector_Destroy(basis);
  }
  SparseMatrix_Destroy(J);
}

TEST_F(UmfpackMethod, SymbolicFailureListsTheMatrixAndDropsTheOldFactors) {
  // Column 2 holds row 1 twice: UMFPACK rejects the matrix.
  std::vector<Column> good = {{{1, 1.0}}, {{2, 1.0}}};
  std::vector<Column> bad = {{{1, 1.0}, {2, 0.5}}, {{1, 2.0}, {1, -3.0}}};
  SparseMatrix *Jgood = MakeMatrix(2, good), *Jbad = MakeMatrix(2, bad);
  IDenseVector *basis = MakeBasis({1, 2});
  void *obj = UMFPACK_Create(2, 2, 4);
  ASSERT_EQ(UMFPACK_Factor(obj, Jgood, basis), 0);
  CaptureOutput out;
  EXPECT_EQ(UMFPACK_Factor(obj, Jbad, basis), 3);
  EXPECT_EQ(out.log(),
            "cols =     2\n"
            "(    1,    1) = 1.000000e+00\n"
            "(    2,    1) = 5.000000e-01\n"
            "(    1,    2) = 2.000000e+00\n"
            "(    1,    2) = -3.000000e+00\n");
  EXPECT_EQ(static_cast<UMFPACK_Method *>(obj)->Numeric, nullptr);
  UMFPACK_Destroy(obj);

  // A row beyond the basis's size (three rows, two basis columns): refused
  // too, and listed with its own number.
  std::vector<Column> tall = {{{1, 1.0}}, {{2, 1.0}, {3, 4.0}}};
  SparseMatrix *Jtall = MakeMatrix(3, tall);
  obj = UMFPACK_Create(3, 2, 3);
  CaptureOutput tallOut;
  EXPECT_EQ(UMFPACK_Factor(obj, Jtall, basis), 3);
  EXPECT_EQ(tallOut.log(),
            "cols =     2\n"
            "(    1,    1) = 1.000000e+00\n"
            "(    2,    2) = 1.000000e+00\n"
            "(    3,    2) = 4.000000e+00\n");
  UMFPACK_Destroy(obj);
  IDenseVector_Destroy(basis);
  SparseMatrix_Destroy(Jgood);
  SparseMatrix_Destroy(Jbad);
  SparseMatrix_Destroy(Jtall);
}

TEST_F(UmfpackMethod, SchurCapacityIsTheSmallerOfLimitAndBasis) {
  BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue = 100;
  void *obj = UMFPACK_Create(30, 30, 60);
  EXPECT_EQ(BLU_MaxUpdates(&static_cast<UMFPACK_Method *>(obj)->blu), 30);
  UMFPACK_Size(obj, 40, 40, 80);  // a larger basis: the Schur block grows too
  EXPECT_EQ(BLU_MaxUpdates(&static_cast<UMFPACK_Method *>(obj)->blu), 40);
  UMFPACK_Destroy(obj);
}

// Bodies of the death tests below (each ends the process with an Error).
void SolveAfterSingularFactor() {
  ErrorsToStderr();
  std::vector<Column> cols = {{{1, 1.0}}, {{1, 2.0}}};
  SparseMatrix *J = MakeMatrix(2, cols);
  IDenseVector *basis = MakeBasis({1, 2});
  void *obj = UMFPACK_Create(2, 2, 2);
  if (UMFPACK_Factor(obj, J, basis) != 3) std::exit(3);
  DenseVector *x = DenseVector_Create(2), *rhs = MakeVector({1.0, 1.0});
  UMFPACK_Solve(obj, x, rhs);
}

void RepairListAfterSymbolicFailure() {
  ErrorsToStderr();
  std::vector<Column> cols = {{{1, 1.0}, {1, 1.0}}, {{2, 2.0}}};
  SparseMatrix *J = MakeMatrix(2, cols);
  IDenseVector *basis = MakeBasis({1, 2});
  void *obj = UMFPACK_Create(2, 2, 3);
  if (UMFPACK_Factor(obj, J, basis) != 3) std::exit(3);
  UMFPACK_NumSingular(obj);
}

void ColumnLongerThanTheSortBuffer() {
  ErrorsToStderr();
  std::vector<Column> cols = {{{1, 1.0}, {2, 1.0}, {1, 2.0}}, {{2, 2.0}}};
  SparseMatrix *J = MakeMatrix(2, cols);
  IDenseVector *basis = MakeBasis({1, 2});
  void *obj = UMFPACK_Create(2, 2, 4);
  UMFPACK_Factor(obj, J, basis);
}

void RepairPairOfANonsingularBasis() {
  ErrorsToStderr();
  std::vector<Column> cols = {{{1, 1.0}}, {{2, 2.0}}};
  SparseMatrix *J = MakeMatrix(2, cols);
  IDenseVector *basis = MakeBasis({1, 2});
  void *obj = UMFPACK_Create(2, 2, 2);
  UMFPACK_Factor(obj, J, basis);
  int row, position;
  UMFPACK_GetSingular(obj, 1, &row, &position);
}

TEST_F(UmfpackMethod, FailuresAfterFactorAreErrors) {
  EXPECT_EXIT(SolveAfterSingularFactor(), ::testing::ExitedWithCode(255),
              "umfpack_di_solve\\(\\) failed: 1\n");
  // No numeric factors are left after a failed symbolic step.
  EXPECT_EXIT(RepairListAfterSymbolicFailure(), ::testing::ExitedWithCode(255),
              "umfpack_di_get_numeric\\(\\) failed: -3\n");
  EXPECT_EXIT(ColumnLongerThanTheSortBuffer(), ::testing::ExitedWithCode(255),
              "basis column 1 has 3 entries, more than the 2 the method holds");
  EXPECT_EXIT(RepairPairOfANonsingularBasis(), ::testing::ExitedWithCode(255),
              "Basis: GetSingular: singularity 1 outside 1\\.\\.0\\.\n");
}

}  // namespace
