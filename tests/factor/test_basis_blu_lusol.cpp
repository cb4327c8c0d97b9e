// The blu_lusol basis method over the project's LUSOL library: what the
// library exports, loading by the default and by given names, storage
// growth, singular bases and their repair, and the failures that must be
// Errors.  Factor, replace and solve against dense solves are in the
// method-conformance test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/dense_vector.h"
#include "core/general_options.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "factor/basis.h"
#include "factor/basis_blu_lusol.h"
#include "factor/basis_options.h"
#include "support/capture_output.h"
#include "test_basis_support.h"
#include "tolmir_options.h"
#include "tolmir_output.h"

#if defined(TOLMIR_LUSOL_LIBRARY)

namespace {

using tolmir_test::CaptureOutput;
using tolmir_test::ExactRegex;

using namespace basis_test;

class BluLusolMethod : public ::testing::Test {
 protected:
  void SetUp() override {
    Basis_SetDefaults();
    SetLibraryName(TOLMIR_LUSOL_LIBRARY);
    Basis_BLU_LUSOL();
  }
  void TearDown() override {
    ClearLibraryName();
    Basis_SetDefaults();
  }
};

TEST(LusolLibrary, ExportsExactlyTheTwoProcedures) {
  std::string command = std::string("nm -D --defined-only '") + TOLMIR_LUSOL_LIBRARY + "'";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    size_t space = s.rfind(' ');
    if (space != std::string::npos) names.insert(s.substr(space + 1));
  }
  ASSERT_EQ(pclose(pipe), 0) << command;
  EXPECT_EQ(names, (std::set<std::string>{"LUSOL_lu1fac", "LUSOL_lu6sol"}));
}

TEST_F(BluLusolMethod, DefaultNameFindsTheLibraryBesideTheSolverCode) {
  ClearLibraryName();
  char name[BLU_LUSOL_NAME_CAPACITY];
  BLU_LUSOL_DefaultLibraryName(name, sizeof name);
  // The solver code is linked into the test program; the library's copy
  // beside it is the one chosen.
  EXPECT_EQ(std::string(name), ProgramDirectory() + TOLMIR_LUSOL_LIBRARY_NAME);

  CaptureOutput out;
  Basis *handle = Basis_Create(3, 3, 3);
  EXPECT_EQ(out.log(), "\nLoading shared library for factorization method blu_lusol . . . success\n");
  EXPECT_STREQ(static_cast<BLU_LUSOL_Method *>(handle->object)->fileName, name);
  Basis_Destroy(handle);
}

TEST_F(BluLusolMethod, OptionSelectsTheMethod) {
  Options *options = Options_Create();
  Options_Default(options);
  ASSERT_EQ(Options_Set(options, "factorization_method blu_lusol"), 0);
  EXPECT_EQ(Basis_GetInterface(), BLU_LUSOL_Interface());
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue, 100);
  Options_Destroy(options);
}

TEST_F(BluLusolMethod, StorageGrowsUntilTheFactorsFit) {
  // A dense 40 x 40 basis in an object sized for a single entry.
  const int m = 40;
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<Column> cols;
  for (int j = 1; j <= m; ++j) {
    Column c;
    for (int i = 1; i <= m; ++i) c.push_back({i, value(gen) + (i == j ? 50.0 : 0.0)});
    cols.push_back(c);
  }
  SparseMatrix *J = MakeMatrix(m, cols);
  std::vector<int> b(m);
  for (int i = 0; i < m; ++i) b[i] = i + 1;
  IDenseVector *basis = MakeBasis(b);
  CaptureOutput out;
  void *obj = BLU_LUSOL_Create(m, m, 1);
  EXPECT_EQ(static_cast<BLU_LUSOL_Method *>(obj)->lu.lena, 5 * m);
  ASSERT_EQ(BLU_LUSOL_Factor(obj, J, basis), 0);
  EXPECT_EQ(out.status().rfind("Basis: Resize: refactorization: 0, storage allocated for basis: ", 0),
            0u)
      << out.status();
  EXPECT_GE(static_cast<BLU_LUSOL_Method *>(obj)->lu.lena, m * m);
  std::vector<double> r(m, 1.0);
  DenseVector *x = DenseVector_Create(m), *rhs = MakeVector(r);
  ASSERT_EQ(BLU_LUSOL_Solve(obj, x, rhs), 0);
  std::vector<double> ref = DenseSolve(m, cols, b, r);
  for (int i = 0; i < m; ++i) EXPECT_NEAR(x->data[i], ref[i], 1e-13);
  BLU_LUSOL_Destroy(obj);
  DenseVector_Destroy(x);
  DenseVector_Destroy(rhs);
  IDenseVector_Destroy(basis);
  SparseMatrix_Destroy(J);
}

// The singularities line comes from the factorization that finds them.
// When the storage estimate of create is too small for the basis, the
// storage is grown before that factorization: the resize line(s) come first
// and the singularities line once, last.  Either way the repair pairs are
// the same and repair the basis.
TEST_F(BluLusolMethod, SingularBasisIsReportedAndRepaired) {
  const int m = 6;
  const std::vector<Column> cols = RankFourColumns();
  struct Case {
    int nnz;                // estimate given to create
    const char *statusText;  // pattern of the status stream of the factor
  };
  const Case cases[] = {
      // Room enough: nothing but the singularities line.
      {40, "Factorization: number of singularities 2\\(6\\)\n"},
      // Room for the slack basis only: the basis does not fit at first.
      {1,
       "(Basis: Resize: refactorization: [1-9][0-9]*, storage allocated for basis: [0-9]+ "
       "elements \\([0-9]+ min\\)\n)+"
       "Factorization: number of singularities 2\\(6\\)\n"},
  };
  for (const Case &c : cases) {
    SparseMatrix *J = MakeMatrix(m, cols);
    std::vector<int> b = {1, 2, 3, 4, 5, 6};
    IDenseVector *basis = MakeBasis(b);
    Basis *handle = Basis_Create(m, m, c.nnz);
    BLU_LUSOL_Method *obj = static_cast<BLU_LUSOL_Method *>(handle->object);

    // Some updates first, so that the singular factorization must restart
    // the Schur block.
    IDenseVector *slack = MakeBasis({7, 8, 9, 10, 11, 12});
    ASSERT_EQ(Basis_Factor(handle, J, slack), BASIS_FACTORED);
    DenseVector *x = DenseVector_Create(m), *rhs = MakeVector({2, 0, 1, 0, 0, 0});
    Basis_Solve(handle, x, rhs);
    slack->data[0] = 1;
    ASSERT_EQ(Basis_Replace(handle, J, slack, 1), BASIS_UPDATED);
    EXPECT_EQ(BLU_NumUpdates(&obj->blu), 1);

    CaptureOutput out;
    ASSERT_EQ(Basis_Factor(handle, J, basis), BASIS_SINGULAR) << "nnz " << c.nnz;
    EXPECT_TRUE(std::regex_match(out.status(), std::regex(c.statusText)))
        << "nnz " << c.nnz << ":\n" << out.status();
    EXPECT_EQ(out.log(), "");
    EXPECT_EQ(BLU_NumUpdates(&obj->blu), 0);
    ASSERT_EQ(Basis_NumSingular(handle), 2);
    std::vector<std::pair<int, int>> pairs = RepairPairs(handle, 2);
    ExpectRankFourRepair(pairs);
    ExpectRepairedBasisSolves(handle, J, cols, m, pairs, b, basis);
    Basis_Destroy(handle);
    DenseVector_Destroy(x);
    DenseVector_Destroy(rhs);
    IDenseVector_Destroy(basis);
    IDenseVector_Destroy(slack);
    SparseMatrix_Destroy(J);
  }
}

TEST_F(BluLusolMethod, SchurCapacityIsTheSmallerOfLimitAndBasis) {
  BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue = 100;
  void *obj = BLU_LUSOL_Create(30, 30, 60);
  EXPECT_EQ(BLU_MaxUpdates(&static_cast<BLU_LUSOL_Method *>(obj)->blu), 30);
  BLU_LUSOL_Size(obj, 45, 45, 90);
  EXPECT_EQ(BLU_MaxUpdates(&static_cast<BLU_LUSOL_Method *>(obj)->blu), 45);
  BLU_LUSOL_Destroy(obj);
}

// A solve whose right-hand side the rank-deficient factors cannot reach.
void SolveWithRankDeficientFactors() {
  ErrorsToStderr();
  SetLibraryName(TOLMIR_LUSOL_LIBRARY);
  std::vector<Column> cols = {{{1, 1.0}}, {{1, 2.0}}};
  SparseMatrix *J = MakeMatrix(2, cols);
  IDenseVector *basis = MakeBasis({1, 2});
  void *obj = BLU_LUSOL_Create(2, 2, 2);
  if (BLU_LUSOL_Factor(obj, J, basis) != 3) std::exit(3);
  DenseVector *x = DenseVector_Create(2), *rhs = MakeVector({0.0, 1.0});
  BLU_LUSOL_Solve(obj, x, rhs);
}

void RepairPairOfANonsingularBasis() {
  ErrorsToStderr();
  SetLibraryName(TOLMIR_LUSOL_LIBRARY);
  std::vector<Column> cols = {{{1, 1.0}}, {{2, 2.0}}};
  SparseMatrix *J = MakeMatrix(2, cols);
  IDenseVector *basis = MakeBasis({1, 2});
  void *obj = BLU_LUSOL_Create(2, 2, 2);
  BLU_LUSOL_Factor(obj, J, basis);
  int row, position;
  BLU_LUSOL_GetSingular(obj, 1, &row, &position);
}

TEST_F(BluLusolMethod, FailuresAfterFactorAreErrors) {
  EXPECT_EXIT(SolveWithRankDeficientFactors(), ::testing::ExitedWithCode(255),
              "Solve failed: residual: 1\\.000000e\\+00\n  \\*\\* SOLVER ERROR \\*\\*\n"
              "Factorization: SolveStatus: unknown status: 1\n");
  EXPECT_EXIT(RepairPairOfANonsingularBasis(), ::testing::ExitedWithCode(255),
              "Basis: GetSingular: singularity 1 outside 1\\.\\.0\\.\n");
}

}  // namespace

#endif  // TOLMIR_LUSOL_LIBRARY
