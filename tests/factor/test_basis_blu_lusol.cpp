// The blu_lusol basis method over the project's LUSOL library: what the
// library exports, loading by the default and by given names, factor /
// replace / solve against dense solves of the current basis, storage
// growth, singular bases and their repair, and the failures that must be
// Errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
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
#include "support/counting_memory.h"
#include "tolmir_options.h"
#include "tolmir_output.h"

#if defined(TOLMIR_LUSOL_LIBRARY)

namespace {

using tolmir_test::CaptureOutput;
using tolmir_test::ExactRegex;

using Entries = std::vector<std::pair<int, double>>;  // (1-based row, value)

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

// A sparse m x m matrix with a dominant diagonal followed by the m slacks.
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
    std::shuffle(c.begin(), c.end(), gen);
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
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = '\0';
  std::string dir(exe);
  dir = dir.substr(0, dir.rfind('/') + 1);
  EXPECT_EQ(std::string(name), dir + TOLMIR_LUSOL_LIBRARY_NAME);

  CaptureOutput out;
  Basis *handle = Basis_Create(3, 3, 3);
  EXPECT_EQ(out.log(), "\nLoading shared library for factorization method blu_lusol . . . success\n");
  EXPECT_STREQ(static_cast<BLU_LUSOL_Method *>(handle->object)->fileName, name);
  Basis_Destroy(handle);
}

TEST_F(BluLusolMethod, RecordFillsTheMethodSlots) {
  Basis_Interface *r = BLU_LUSOL_Interface();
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

TEST_F(BluLusolMethod, OptionSelectsTheMethod) {
  Options *options = Options_Create();
  Options_Default(options);
  ASSERT_EQ(Options_Set(options, "factorization_method blu_lusol"), 0);
  EXPECT_EQ(Basis_GetInterface(), BLU_LUSOL_Interface());
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue, 100);
  Options_Destroy(options);
}

// Random replacements through the basis layer; every solve is compared with
// a dense solve of the current basis.
TEST_F(BluLusolMethod, ReplacementsMatchDenseSolves) {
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
    std::vector<Entries> cols = LemkeLikeColumns(m, 200u + m, 0.15);
    SparseMatrix *J = MakeMatrix(m, cols);
    std::vector<int> b(m);
    for (int i = 0; i < m; ++i) b[i] = m + 1 + i;
    IDenseVector *basis = MakeBasis(b);
    Basis *handle = Basis_Create(m, m, 4 * m);
    BLU_LUSOL_Method *obj = static_cast<BLU_LUSOL_Method *>(handle->object);
    EXPECT_EQ(BLU_MaxUpdates(&obj->blu), std::min(c.limit, m));
    ASSERT_EQ(Basis_Factor(handle, J, basis), 0);

    std::mt19937 gen(c.m * 5 + c.limit);
    DenseVector *x = DenseVector_Create(m), *rhs = DenseVector_Create(m);
    int updated = 0, refactored = 0;
    for (int step = 0; step < 4 * m; ++step) {
      int column;
      do {
        column = 1 + static_cast<int>(gen() % (2 * m));
      } while (std::find(b.begin(), b.end(), column) != b.end());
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
      for (int i = 0; i < m; ++i) r[i] = std::cos(0.5 + i - step);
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

TEST_F(BluLusolMethod, StorageGrowsUntilTheFactorsFit) {
  // A dense 40 x 40 basis in an object sized for a single entry.
  const int m = 40;
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<Entries> cols;
  for (int j = 1; j <= m; ++j) {
    Entries c;
    for (int i = 1; i <= m; ++i) c.push_back({i, value(gen) + (i == j ? 50.0 : 0.0)});
    cols.push_back(c);
  }
  SparseMatrix *J = MakeMatrix(m, cols);
  std::vector<int> b(m);
  for (int i = 0; i < m; ++i) b[i] = i + 1;
  IDenseVector *basis = MakeBasis(b);
  CaptureOutput out;
  void *obj = BLU_LUSOL_Create(m, m, 1);
  EXPECT_EQ(static_cast<BLU_LUSOL_Method *>(obj)->lena, 5 * m);
  ASSERT_EQ(BLU_LUSOL_Factor(obj, J, basis), 0);
  EXPECT_EQ(out.status().rfind("Basis: Resize: refactorization: 0, storage allocated for basis: ", 0),
            0u)
      << out.status();
  EXPECT_GE(static_cast<BLU_LUSOL_Method *>(obj)->lena, m * m);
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

TEST_F(BluLusolMethod, SingularBasisIsReportedAndRepaired) {
  const int m = 6;
  // Column 4 is twice column 2, column 6 is zero; 7..12 are the slacks.
  std::vector<Entries> cols = {
      {{1, 2.0}, {3, 1.0}}, {{2, 3.0}, {5, 1.0}}, {{3, 4.0}},           {{2, 6.0}, {5, 2.0}},
      {{5, 1.5}, {1, 1.0}}, {},                   {{1, 1.0}}, {{2, 1.0}}, {{3, 1.0}},
      {{4, 1.0}},           {{5, 1.0}},           {{6, 1.0}}};
  SparseMatrix *J = MakeMatrix(m, cols);
  std::vector<int> b = {1, 2, 3, 4, 5, 6};
  IDenseVector *basis = MakeBasis(b);
  Basis *handle = Basis_Create(m, m, 40);  // room enough: no storage messages
  BLU_LUSOL_Method *obj = static_cast<BLU_LUSOL_Method *>(handle->object);

  // Some updates first, so that the singular factorization must restart
  // the Schur block.
  std::vector<int> good = {7, 8, 9, 10, 11, 12};
  IDenseVector *slack = MakeBasis(good);
  ASSERT_EQ(Basis_Factor(handle, J, slack), 0);
  DenseVector *x = DenseVector_Create(m), *rhs = MakeVector({2, 0, 1, 0, 0, 0});
  Basis_Solve(handle, x, rhs);
  slack->data[0] = 1;
  ASSERT_EQ(Basis_Replace(handle, J, slack, 1), 2);
  EXPECT_EQ(BLU_NumUpdates(&obj->blu), 1);

  CaptureOutput out;
  ASSERT_EQ(Basis_Factor(handle, J, basis), 3);
  EXPECT_EQ(out.status(), "Factorization: number of singularities 2(6)\n");
  EXPECT_EQ(out.log(), "");
  EXPECT_EQ(BLU_NumUpdates(&obj->blu), 0);
  int count = Basis_NumSingular(handle);
  ASSERT_EQ(count, 2);
  std::vector<int> positions, rows;
  for (int k = 1; k <= count; ++k) {
    int row = 0, position = 0;
    Basis_GetSingular(handle, k, &row, &position);
    positions.push_back(position);
    rows.push_back(row);
    b[position - 1] = m + row;
    basis->data[position - 1] = m + row;
  }
  std::sort(positions.begin(), positions.end());
  EXPECT_TRUE(positions[0] == 2 || positions[0] == 4);
  EXPECT_EQ(positions[1], 6);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<int>{4, 6}));

  ASSERT_EQ(Basis_Factor(handle, J, basis), 0);
  DenseVector *rhs2 = MakeVector({1, 2, 3, 4, 5, 6});
  ASSERT_EQ(Basis_Solve(handle, x, rhs2), 0);
  std::vector<double> ref = DenseSolve(m, cols, b, {1, 2, 3, 4, 5, 6});
  for (int i = 0; i < m; ++i) EXPECT_NEAR(x->data[i], ref[i], 1e-12);
  Basis_Destroy(handle);
  DenseVector_Destroy(x);
  DenseVector_Destroy(rhs);
  DenseVector_Destroy(rhs2);
  IDenseVector_Destroy(basis);
  IDenseVector_Destroy(slack);
  SparseMatrix_Destroy(J);
}

TEST_F(BluLusolMethod, SchurCapacityIsTheSmallerOfLimitAndBasis) {
  BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue = 100;
  void *obj = BLU_LUSOL_Create(30, 30, 60);
  EXPECT_EQ(BLU_MaxUpdates(&static_cast<BLU_LUSOL_Method *>(obj)->blu), 30);
  BLU_LUSOL_Size(obj, 45, 45, 90);
  EXPECT_EQ(BLU_MaxUpdates(&static_cast<BLU_LUSOL_Method *>(obj)->blu), 45);
  BLU_LUSOL_Destroy(obj);
}

void ErrorsToStderr() {
  Output_SetStatus(stderr);
  Output_SetLog(nullptr);
  Output_SetListing(nullptr);
  GeneralOptions[OPT_OUTPUT_ERRORS].boolValue = 0;
}

TEST_F(BluLusolMethod, LoadFailuresAreErrors) {
  const std::string hints =
      "  ** SOLVER ERROR **\n"
      "  Cannot load the lusol library:\n"
      "    make sure the lusol library can be located by doing one of the following:\n"
      "    - including its directory in the system library directories (such as /usr/local/lib), "
      "or\n"
      "    - including its directory in the environment variable LD_LIBRARY_PATH, or\n"
      "    - specifying its absolute filename using option factorization_library_name.\n\n";
  EXPECT_EXIT(
      {
        ErrorsToStderr();
        SetLibraryName("");
        Output_SetLog(stderr);  // the loading line must not appear
        BLU_LUSOL_Create(3, 3, 3);
      },
      ::testing::ExitedWithCode(255),
      ExactRegex("  ** SOLVER ERROR **\n  Cannot load the lusol library:\n"
                 "    factorization_library_name option is set, but its value is empty.\n\n"));
  EXPECT_EXIT(
      {
        ErrorsToStderr();
        Output_SetLog(stderr);
        SetLibraryName("/nonexistent/liblusol.so");
        BLU_LUSOL_Create(3, 3, 3);
      },
      ::testing::ExitedWithCode(255),
      ExactRegex("\nLoading shared library for factorization method blu_lusol . . . \n"
                 "ERROR: Shared library /nonexistent/liblusol.so could not be found.\n\n" +
                 hints));
  EXPECT_EXIT(
      {
        ErrorsToStderr();
        Output_SetLog(stderr);
        SetLibraryName(TOLMIR_LOADER_FIXTURE);
        BLU_LUSOL_Create(3, 3, 3);
      },
      ::testing::ExitedWithCode(255),
      ExactRegex("\nLoading shared library for factorization method blu_lusol . . . \n"
                 "ERROR: Procedure LUSOL_lu1fac could not be found in DLL " +
                 std::string(TOLMIR_LOADER_FIXTURE) + ".\n\n" + hints));
}

// A solve whose right-hand side the rank-deficient factors cannot reach.
void SolveWithRankDeficientFactors() {
  ErrorsToStderr();
  SetLibraryName(TOLMIR_LUSOL_LIBRARY);
  std::vector<Entries> cols = {{{1, 1.0}}, {{1, 2.0}}};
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
  std::vector<Entries> cols = {{{1, 1.0}}, {{2, 2.0}}};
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
              "no such repair pair");
}

}  // namespace

#endif  // TOLMIR_LUSOL_LIBRARY
