// The umfpack basis method over the system's UMFPACK library: loading by the
// default and by given names, factor / replace / solve against dense solves
// of the current basis, sorting of the rows, singular bases and their
// repair, and the failures that must be Errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/dense_vector.h"
#include "core/general_options.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "factor/basis.h"
#include "factor/basis_options.h"
#include "factor/basis_umfpack.h"
#include "support/capture_output.h"
#include "support/counting_memory.h"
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

using Entries = std::vector<std::pair<int, double>>;  // (1-based row, value)

// A compressed-column matrix with the given columns, stored as written.
SparseMatrix *MakeMatrix(int rows, const std::vector<Entries> &columns) {
  int nnz = 0;
  for (const Entries &c : columns) nnz += static_cast<int>(c.size());
  SparseMatrix *J = SparseMatrix_Create(rows, static_cast<int>(columns.size()), nnz);
  int *start = IDenseVector_Array(J->col), *len = IDenseVector_Array(J->len);
  int *row = IDenseVector_Array(J->row);
  double *data = DenseVector_Array(J->data);
  int p = 0;
  for (size_t j = 0; j < columns.size(); ++j) {
    start[j] = p + 1;
    len[j] = static_cast<int>(columns[j].size());
    for (auto &e : columns[j]) {
      row[p] = e.first;
      data[p] = e.second;
      ++p;
    }
  }
  SparseMatrix_SetRows(J, rows);
  SparseMatrix_SetCols(J, static_cast<int>(columns.size()));
  SparseMatrix_SetNonzeros(J, nnz);
  return J;
}

IDenseVector *MakeBasis(const std::vector<int> &cols) {
  IDenseVector *b = IDenseVector_Create(static_cast<int>(cols.size()));
  for (size_t i = 0; i < cols.size(); ++i) b->data[i] = cols[i];
  IDenseVector_SetDimension(b, static_cast<int>(cols.size()));
  return b;
}

DenseVector *MakeVector(const std::vector<double> &v) {
  DenseVector *x = DenseVector_Create(static_cast<int>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) x->data[i] = v[i];
  DenseVector_SetDimension(x, static_cast<int>(v.size()));
  return x;
}

// Dense solve of B x = b, B = columns basis of the column list.
std::vector<double> DenseSolve(int m, const std::vector<Entries> &columns,
                               const std::vector<int> &basis, std::vector<double> b) {
  int n = static_cast<int>(basis.size());
  std::vector<std::vector<double>> A(m, std::vector<double>(n, 0.0));
  for (int j = 0; j < n; ++j)
    for (auto &e : columns[basis[j] - 1]) A[e.first - 1][j] += e.second;
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(A[i][k]) > std::fabs(A[p][k])) p = i;
    std::swap(A[p], A[k]);
    std::swap(b[p], b[k]);
    for (int i = k + 1; i < n; ++i) {
      double f = A[i][k] / A[k][k];
      for (int j = k; j < n; ++j) A[i][j] -= f * A[k][j];
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(n);
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < n; ++j) s -= A[i][j] * x[j];
    x[i] = s / A[i][i];
  }
  return x;
}

// A sparse m x m matrix M with a dominant diagonal, followed by the m unit
// columns (the slacks): the shape of the matrices Lemke's method factors.
std::vector<Entries> LemkeLikeColumns(int m, unsigned seed, double density) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0), coin(0.0, 1.0);
  std::vector<Entries> cols;
  for (int j = 1; j <= m; ++j) {
    Entries c;
    for (int i = 1; i <= m; ++i)
      if (i == j)
        c.push_back({i, 4.0 + value(gen)});
      else if (coin(gen) < density)
        c.push_back({i, value(gen)});
    std::shuffle(c.begin(), c.end(), gen);  // rows in any order
    cols.push_back(c);
  }
  for (int j = 1; j <= m; ++j) cols.push_back({{j, 1.0}});
  return cols;
}

void SetLibraryName(const char *name) {
  int given = 0;
  Basis_ParseLibraryName(name, &given);
  BasisOptions[OPT_FACTORIZATION_LIBRARY_NAME].intValue = given;
}

void ClearLibraryName() {
  int given = 0;
  Basis_ParseLibraryName("", &given);
  BasisOptions[OPT_FACTORIZATION_LIBRARY_NAME].intValue = 0;
}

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

  std::vector<Entries> cols = {{{1, 2.0}, {2, 1.0}}, {{1, 1.0}, {2, 3.0}}};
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

TEST_F(UmfpackMethod, RecordFillsTheMethodSlots) {
  Basis_Interface *r = UMFPACK_Interface();
  EXPECT_NE(r->create, nullptr);
  EXPECT_NE(r->destroy, nullptr);
  EXPECT_NE(r->size, nullptr);
  EXPECT_NE(r->factor, nullptr);
  EXPECT_NE(r->replace, nullptr);
  EXPECT_NE(r->solve, nullptr);
  EXPECT_EQ(r->solveT, nullptr);
  EXPECT_NE(r->num_singular, nullptr);
  EXPECT_NE(r->get_singular, nullptr);
  EXPECT_EQ(r->banner_line, nullptr);
}

// Random replacements through the basis layer; every solve is compared with
// a dense solve of the current basis.
TEST_F(UmfpackMethod, ReplacementsMatchDenseSolves) {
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
    std::vector<Entries> cols = LemkeLikeColumns(m, 100u + m, 0.15);
    SparseMatrix *J = MakeMatrix(m, cols);
    std::vector<int> b(m);
    for (int i = 0; i < m; ++i) b[i] = m + 1 + i;  // the slack basis
    IDenseVector *basis = MakeBasis(b);
    Basis *handle = Basis_Create(m, m, 4 * m);
    UMFPACK_Method *obj = static_cast<UMFPACK_Method *>(handle->object);
    EXPECT_EQ(BLU_MaxUpdates(&obj->blu), std::min(c.limit, m));
    ASSERT_EQ(Basis_Factor(handle, J, basis), 0);

    std::mt19937 gen(c.m * 7 + c.limit);
    DenseVector *x = DenseVector_Create(m), *rhs = DenseVector_Create(m);
    int updated = 0, refactored = 0;
    for (int step = 0; step < 4 * m; ++step) {
      int column;
      do {
        column = 1 + static_cast<int>(gen() % (2 * m));
      } while (std::find(b.begin(), b.end(), column) != b.end());
      // Solve with the entering column first, as the callers do, and let it
      // leave at the position of the largest entry of the solution (a
      // pivot that keeps the basis nonsingular).
      DenseVector_Zero(rhs, m);
      for (auto &e : cols[column - 1]) rhs->data[e.first - 1] = e.second;
      Basis_Solve(handle, x, rhs);
      int position = 1;
      for (int i = 2; i <= m; ++i)
        if (std::fabs(x->data[i - 1]) > std::fabs(x->data[position - 1])) position = i;
      b[position - 1] = column;
      basis->data[position - 1] = column;
      int status = Basis_Replace(handle, J, basis, position);
      ASSERT_TRUE(status == 1 || status == 2) << "step " << step;
      (status == 2 ? updated : refactored) += 1;

      std::vector<double> r(m);
      for (int i = 0; i < m; ++i) r[i] = std::sin(1.0 + i + step);
      for (int i = 0; i < m; ++i) rhs->data[i] = r[i];
      ASSERT_EQ(Basis_Solve(handle, x, rhs), 0);
      ASSERT_EQ(DenseVector_GetDimension(x), m);
      std::vector<double> ref = DenseSolve(m, cols, b, r);
      double scale = 1.0;
      for (double v : ref) scale = std::max(scale, std::fabs(v));
      for (int i = 0; i < m; ++i)
        ASSERT_NEAR(x->data[i], ref[i], 1e-10 * scale) << "step " << step << " row " << i;
    }
    if (c.limit > 0) EXPECT_GT(updated, 0);
    if (c.limit < 4 * m) EXPECT_GT(refactored, 0);
    Basis_Destroy(handle);
    DenseVector_Destroy(x);
    DenseVector_Destroy(rhs);
    IDenseVector_Destroy(basis);
    SparseMatrix_Destroy(J);
    EXPECT_EQ(memory.blocksLive(), 0);
  }
}

TEST_F(UmfpackMethod, RowsGivenOutOfOrderArePassedSorted) {
  // Column 1 lists its rows 3, 1, 2.
  std::vector<Entries> cols = {{{3, 1.0}, {1, 4.0}, {2, -1.0}}, {{2, 5.0}, {1, 1.0}}, {{3, 3.0}}};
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

TEST_F(UmfpackMethod, SingularBasisIsReportedAndRepairedByTheReportedPositions) {
  const int m = 6;
  // Columns 1..6 of M: column 4 is twice column 2, column 6 is zero.
  std::vector<Entries> cols = {
      {{1, 2.0}, {3, 1.0}}, {{2, 3.0}, {5, 1.0}}, {{3, 4.0}},           {{2, 6.0}, {5, 2.0}},
      {{5, 1.5}, {1, 1.0}}, {},                   {{1, 1.0}}, {{2, 1.0}}, {{3, 1.0}},
      {{4, 1.0}},           {{5, 1.0}},           {{6, 1.0}}};
  SparseMatrix *J = MakeMatrix(m, cols);
  std::vector<int> b = {1, 2, 3, 4, 5, 6};
  IDenseVector *basis = MakeBasis(b);
  Basis *handle = Basis_Create(m, m, 12);
  ASSERT_EQ(Basis_Factor(handle, J, basis), 3);
  int count = Basis_NumSingular(handle);
  ASSERT_EQ(count, 2);
  std::vector<int> positions, rows;
  for (int k = 1; k <= count; ++k) {
    int row = 0, position = 0;
    Basis_GetSingular(handle, k, &row, &position);
    positions.push_back(position);
    rows.push_back(row);
  }
  // One of the two dependent columns 2 and 4, and the zero column 6; the
  // proposed rows are those no acceptable pivot uses (4 and 6).
  std::sort(positions.begin(), positions.end());
  EXPECT_TRUE(positions[0] == 2 || positions[0] == 4);
  EXPECT_EQ(positions[1], 6);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<int>{4, 6}));
  UMFPACK_Method *obj = static_cast<UMFPACK_Method *>(handle->object);
  for (int position : positions) EXPECT_EQ(obj->columnOk[position - 1], 0);

  // Put the slack of each proposed row at its position: the basis factors.
  for (int k = 1; k <= count; ++k) {
    int row = 0, position = 0;
    Basis_GetSingular(handle, k, &row, &position);
    b[position - 1] = m + row;
    basis->data[position - 1] = m + row;
  }
  ASSERT_EQ(Basis_Factor(handle, J, basis), 0);
  DenseVector *x = DenseVector_Create(m), *rhs = MakeVector({1, 2, 3, 4, 5, 6});
  ASSERT_EQ(Basis_Solve(handle, x, rhs), 0);
  std::vector<double> ref = DenseSolve(m, cols, b, {1, 2, 3, 4, 5, 6});
  for (int i = 0; i < m; ++i) EXPECT_NEAR(x->data[i], ref[i], 1e-12);
  Basis_Destroy(handle);
  DenseVector_Destroy(x);
  DenseVector_Destroy(rhs);
  IDenseVector_Destroy(basis);
  SparseMatrix_Destroy(J);
}

TEST_F(UmfpackMethod, SymbolicFailureListsTheMatrixAndDropsTheOldFactors) {
  // Column 2 holds row 1 twice: UMFPACK rejects the matrix.
  std::vector<Entries> good = {{{1, 1.0}}, {{2, 1.0}}};
  std::vector<Entries> bad = {{{1, 1.0}, {2, 0.5}}, {{1, 2.0}, {1, -3.0}}};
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
  IDenseVector_Destroy(basis);
  SparseMatrix_Destroy(Jgood);
  SparseMatrix_Destroy(Jbad);
}

TEST_F(UmfpackMethod, SchurCapacityIsTheSmallerOfLimitAndBasis) {
  BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue = 100;
  void *obj = UMFPACK_Create(30, 30, 60);
  EXPECT_EQ(BLU_MaxUpdates(&static_cast<UMFPACK_Method *>(obj)->blu), 30);
  UMFPACK_Size(obj, 40, 40, 80);  // a larger basis: the Schur block grows too
  EXPECT_EQ(BLU_MaxUpdates(&static_cast<UMFPACK_Method *>(obj)->blu), 40);
  UMFPACK_Destroy(obj);
}

// Errors run in a child whose status stream is the standard error stream.
void ErrorsToStderr() {
  Output_SetStatus(stderr);
  Output_SetLog(nullptr);
  Output_SetListing(nullptr);
  GeneralOptions[OPT_OUTPUT_ERRORS].boolValue = 0;
}

TEST_F(UmfpackMethod, LoadFailuresAreErrors) {
  const std::string hints =
      "  ** SOLVER ERROR **\n"
      "  Cannot load the umfpack library:\n"
      "    make sure the umfpack library can be located by doing one of the following:\n"
      "    - including its directory in the system library directories (such as /usr/local/lib), "
      "or\n"
      "    - including its directory in the environment variable LD_LIBRARY_PATH, or\n"
      "    - specifying its absolute filename using option factorization_library_name.\n\n";
  EXPECT_EXIT(
      {
        ErrorsToStderr();
        SetLibraryName("");
        Output_SetLog(stderr);  // the loading line must not appear
        UMFPACK_Create(3, 3, 3);
      },
      ::testing::ExitedWithCode(255),
      ExactRegex("  ** SOLVER ERROR **\n  Cannot load the umfpack library:\n"
                 "    factorization_library_name option is set, but its value is empty.\n\n"));
  EXPECT_EXIT(
      {
        ErrorsToStderr();
        SetLibraryName("/nonexistent/libumfpack.so");
        UMFPACK_Create(3, 3, 3);
      },
      ::testing::ExitedWithCode(255), ExactRegex(hints));
  // The loader's lines go to the log before the error.
  EXPECT_EXIT(
      {
        ErrorsToStderr();
        Output_SetLog(stderr);
        SetLibraryName(TOLMIR_LOADER_FIXTURE);
        UMFPACK_Create(3, 3, 3);
      },
      ::testing::ExitedWithCode(255),
      ExactRegex("\nLoading shared library for factorization method umfpack . . . \n"
                 "ERROR: Procedure umfpack_di_defaults could not be found in DLL " +
                 std::string(TOLMIR_LOADER_FIXTURE) + ".\n\n" + hints));
}

// Bodies of the death tests below (each ends the process with an Error).
void SolveAfterSingularFactor() {
  ErrorsToStderr();
  std::vector<Entries> cols = {{{1, 1.0}}, {{1, 2.0}}};
  SparseMatrix *J = MakeMatrix(2, cols);
  IDenseVector *basis = MakeBasis({1, 2});
  void *obj = UMFPACK_Create(2, 2, 2);
  if (UMFPACK_Factor(obj, J, basis) != 3) std::exit(3);
  DenseVector *x = DenseVector_Create(2), *rhs = MakeVector({1.0, 1.0});
  UMFPACK_Solve(obj, x, rhs);
}

void RepairListAfterSymbolicFailure() {
  ErrorsToStderr();
  std::vector<Entries> cols = {{{1, 1.0}, {1, 1.0}}, {{2, 2.0}}};
  SparseMatrix *J = MakeMatrix(2, cols);
  IDenseVector *basis = MakeBasis({1, 2});
  void *obj = UMFPACK_Create(2, 2, 3);
  if (UMFPACK_Factor(obj, J, basis) != 3) std::exit(3);
  UMFPACK_NumSingular(obj);
}

void ColumnLongerThanTheSortBuffer() {
  ErrorsToStderr();
  std::vector<Entries> cols = {{{1, 1.0}, {2, 1.0}, {1, 2.0}}, {{2, 2.0}}};
  SparseMatrix *J = MakeMatrix(2, cols);
  IDenseVector *basis = MakeBasis({1, 2});
  void *obj = UMFPACK_Create(2, 2, 4);
  UMFPACK_Factor(obj, J, basis);
}

void RepairPairOfANonsingularBasis() {
  ErrorsToStderr();
  std::vector<Entries> cols = {{{1, 1.0}}, {{2, 2.0}}};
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
              "no such repair pair");
}

}  // namespace
