// The LUSOL method: singular bases and their repair pairs, storage growth and
// its messages, clamped storage options, update lines and misuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tolmir_basis.h"
#include "tolmir_memory.h"
#include "tolmir_options.h"
#include "tolmir_output.h"
#include "factor/basis.h"
#include "factor/basis_lusol.h"
#include "factor/basis_options.h"
#include "support/capture_output.h"
#include "test_basis_support.h"

namespace {

using namespace basis_test;

class LusolMethod : public ::testing::Test {
 protected:
  void SetUp() override {
    options_ = Options_Create();
    Options_Default(options_);
    Basis_LUSOL();
  }
  void TearDown() override {
    Options_Default(options_);
    Options_Destroy(options_);
  }
  static LUSOL_Method *Object(Basis *h) { return static_cast<LUSOL_Method *>(h->object); }
  Options *options_ = nullptr;
};

// Columns 1..n of the result are the given ones, n+1..2n the slack (unit)
// columns of rows 1..n.
std::vector<Column> WithSlacks(std::vector<Column> cols, int n) {
  for (int r = 1; r <= n; ++r) cols.push_back({{r, 1.0}});
  return cols;
}

int CountMatches(const std::string &text, const std::string &pattern) {
  std::regex re(pattern);
  return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), re),
                                        std::sregex_iterator()));
}

// B = [c1 c2 c3 c4] with c2 = 2 c1 and c4 = -c3: rank 2, two dependent
// columns.
std::vector<Column> TwoDependentColumns() {
  return WithSlacks({{{1, 1.0}, {2, 1.0}},
                     {{1, 2.0}, {2, 2.0}},
                     {{3, 1.0}, {4, 3.0}},
                     {{3, -1.0}, {4, -3.0}}},
                    4);
}

TEST_F(LusolMethod, SingularBasisGivesRepairPairsThatRepairIt) {
  Matrix J(4, TwoDependentColumns());
  BasisList basis({1, 2, 3, 4});
  Basis *handle = Basis_Create(4, 4, 40);
  tolmir_test::CaptureOutput out;
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_SINGULAR);
  EXPECT_EQ(out.status(), "Factorization: number of singularities 2(4)\n");
  EXPECT_EQ(out.log(), "");
  ASSERT_EQ(Basis_NumSingular(handle), 2);
  std::vector<int> rows, positions;
  for (int k = 1; k <= 2; ++k) {
    int row = 0, position = 0;
    Basis_GetSingular(handle, k, &row, &position);
    rows.push_back(row);
    positions.push_back(position);
  }
  // One of each dependent pair of columns is proposed for removal.
  EXPECT_NE(rows[0], rows[1]);
  EXPECT_TRUE(positions[0] == 1 || positions[0] == 2) << positions[0];
  EXPECT_TRUE(positions[1] == 3 || positions[1] == 4) << positions[1];
  // Slacks of the proposed rows at the proposed positions repair the basis.
  for (int k = 0; k < 2; ++k) basis[positions[k]] = 4 + rows[k];
  out.clear();
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  EXPECT_EQ(out.status(), "");
  std::vector<double> b{1, 2, 3, 4};
  Vector rhs(b), x(4);
  Basis_Solve(handle, x.get(), rhs.get());
  EXPECT_LT(RelativeError(x.values(), ReferenceSolve(DenseBasis(J, basis.values()), b)), 1e-14);
  Basis_Destroy(handle);
}

TEST_F(LusolMethod, SingularitiesReachTheLogOnlyWithTheOption) {
  BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue = 1;
  Matrix J(4, TwoDependentColumns());
  BasisList basis({1, 2, 3, 4});
  Basis *handle = Basis_Create(4, 4, 40);
  tolmir_test::CaptureOutput out;
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_SINGULAR);
  EXPECT_EQ(out.status(), "Factorization: number of singularities 2(4)\n");
  EXPECT_EQ(out.log(), "Factorization: number of singularities 2(4)\n");
  Basis_Destroy(handle);
}

// A dependent column whose own row is taken by an independent pivot is
// paired with the first row no pivot uses.
TEST_F(LusolMethod, DeferredPositionTakesTheFirstUnusedRow) {
  // Column 1 = e2, column 2 = e2 again, column 3 = e3: row 1 is used by
  // nobody; whichever of columns 1 and 2 is judged dependent gets row 1.
  Matrix J(3, WithSlacks({{{2, 1.0}}, {{2, 1.0}}, {{3, 1.0}}}, 3));
  BasisList basis({1, 2, 3});
  Basis *handle = Basis_Create(3, 3, 30);
  tolmir_test::CaptureOutput out;
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_SINGULAR);
  ASSERT_EQ(Basis_NumSingular(handle), 1);
  int row = 0, position = 0;
  Basis_GetSingular(handle, 1, &row, &position);
  EXPECT_EQ(row, 1);
  EXPECT_TRUE(position == 1 || position == 2);
  Basis_Destroy(handle);
}

// The transposed solve has its own work array: the dependent-column marks
// and the repair list survive it.
TEST_F(LusolMethod, TransposedSolveKeepsTheSingularityMarks) {
  Matrix J(4, TwoDependentColumns());
  BasisList basis({1, 2, 3, 4});
  Basis *handle = Basis_Create(4, 4, 40);
  tolmir_test::CaptureOutput out;
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_SINGULAR);
  const std::vector<double> marks(Object(handle)->w, Object(handle)->w + 4);
  Vector zero(std::vector<double>{0, 0, 0, 0}), x(4);
  ASSERT_EQ(handle->method->solveT(handle->object, x.get(), zero.get()), 0);
  EXPECT_EQ(std::vector<double>(Object(handle)->w, Object(handle)->w + 4), marks);
  EXPECT_EQ(Basis_NumSingular(handle), 2);
  Basis_Destroy(handle);
}

TEST_F(LusolMethod, SingularReplacementRefactorsAndReportsSingular) {
  Matrix J(3, WithSlacks({{{2, 5.0}}}, 3));  // column 1 = 5 e2
  BasisList basis({2, 3, 4});                 // the identity
  Basis *handle = Basis_Create(3, 3, 30);
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  tolmir_test::CaptureOutput out;
  Vector column(J.dense(1)), d(3);
  Basis_Solve(handle, d.get(), column.get());
  basis[3] = 1;  // now two columns along e2
  EXPECT_EQ(Basis_Replace(handle, J.get(), basis.get(), 3), BASIS_SINGULAR);
  EXPECT_EQ(out.status(), "Factorization: number of singularities 1(3)\n");
  EXPECT_EQ(Basis_NumSingular(handle), 1);
  Basis_Destroy(handle);
}

TEST_F(LusolMethod, PositionBelowOneRefactors) {
  Matrix J(2, WithSlacks({}, 2));
  BasisList basis({1, 2});
  Basis *handle = Basis_Create(2, 2, 20);
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  EXPECT_EQ(Basis_Replace(handle, J.get(), basis.get(), 0), BASIS_REFACTORED);
  EXPECT_EQ(Object(handle)->updates, 0);
  Basis_Destroy(handle);
}

// ---- Update lines -----------------------------------------------------------

// Runs `replaces` solve-then-replace steps on a well conditioned basis and
// returns the status text.
std::string UpdateLines(int replaces) {
  const int n = 20;
  RandomJacobian R = MakeRandomJacobian(n, 2, 2, 3);
  Matrix J(n, R.columns, R.storageOrder);
  std::vector<int> cols;
  for (int r = 0; r < n; ++r) cols.push_back(R.byRow[r][0]);
  BasisList basis(cols);
  Basis *handle = Basis_Create(n, n, 4 * n);
  tolmir_test::CaptureOutput out;
  EXPECT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  for (int step = 0; step < replaces; ++step) {
    const int position = 1 + step % n;
    const int leaving = basis[position];
    const std::vector<int> &same = R.byRow[R.dominantRow[leaving - 1] - 1];
    const int entering = same[0] == leaving ? same[1] : same[0];
    Vector column(J.dense(entering)), d(n);
    Basis_Solve(handle, d.get(), column.get());
    basis[position] = entering;
    EXPECT_EQ(Basis_Replace(handle, J.get(), basis.get(), position), BASIS_UPDATED);
  }
  Basis_Destroy(handle);
  EXPECT_TRUE(out.log().empty() || BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES].boolValue);
  return out.status();
}

TEST_F(LusolMethod, UpdateLineFrequency) {
  const std::string line = "Basis: update +([0-9]+): LU: [0-9]+ z: [0-9]+ dmin: [-0-9.e+]+\n";
  struct Case {
    int frequency, replaces;
    std::vector<std::string> counts;
  };
  const Case cases[] = {
      {20, 45, {" 1", "21", "41"}},
      {2, 6, {" 1", " 3", " 5"}},
      {1, 3, {" 1", " 2"}},
      {0, 5, {}},
      {-3, 5, {}},
  };
  for (const Case &c : cases) {
    BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES_FREQUENCY].intValue = c.frequency;
    const std::string text = UpdateLines(c.replaces);
    EXPECT_EQ(CountMatches(text, line), static_cast<int>(c.counts.size())) << text;
    for (const std::string &k : c.counts)
      EXPECT_NE(text.find("Basis: update " + k + ": LU: "), std::string::npos) << text;
  }
}

TEST_F(LusolMethod, UpdateLinesReachTheLogWithTheOption) {
  BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES_FREQUENCY].intValue = 1;
  BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES].boolValue = 1;
  tolmir_test::CaptureOutput outer;
  std::string status = UpdateLines(2);
  EXPECT_NE(status.find("Basis: update  1: LU: "), std::string::npos);
}

// ---- Storage ------------------------------------------------------------------

// Tridiagonal n x n with 2 on the diagonal and -1 beside it.
std::vector<Column> Tridiagonal(int n) {
  std::vector<Column> cols(n);
  for (int j = 1; j <= n; ++j) {
    if (j > 1) cols[j - 1].push_back({j - 1, -1.0});
    cols[j - 1].push_back({j, 2.0});
    if (j < n) cols[j - 1].push_back({j + 1, -1.0});
  }
  return cols;
}

TEST_F(LusolMethod, TinyElbowRoomGrowsTheStorageAndStillFactors) {
  // Storage for exactly the 28 entries: the kernel asks for
  // nelem + 2 (m + n) = 68, and the method allocates 68 * 1.75 = 119.
  BasisOptions[OPT_FACTORIZATION_ELBOWROOM].doubleValue = 0.0;
  BasisOptions[OPT_FACTORIZATION_VECTORROOM].doubleValue = 0.0;
  const int n = 10;
  Matrix J(n, Tridiagonal(n));
  std::vector<int> cols;
  for (int j = 1; j <= n; ++j) cols.push_back(j);
  BasisList basis(cols);
  Basis *handle = Basis_Create(n, n, 28);
  EXPECT_EQ(Object(handle)->lena, 28);
  tolmir_test::CaptureOutput out;
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  EXPECT_EQ(out.status(),
            "Basis: Resize: refactorization: 1, storage allocated for basis: 119 elements "
            "(68 min)\n");
  EXPECT_EQ(out.log(), "");
  EXPECT_EQ(Object(handle)->lena, 119);
  EXPECT_EQ(Object(handle)->attempts, 2);
  std::vector<double> b(n, 1.0);
  Vector rhs(b), x(n);
  Basis_Solve(handle, x.get(), rhs.get());
  EXPECT_LT(RelativeError(x.values(), ReferenceSolve(DenseBasis(J, cols), b)), 1e-13);
  Basis_Destroy(handle);
}

TEST_F(LusolMethod, StorageMessagesReachTheLogWithTheOption) {
  BasisOptions[OPT_FACTORIZATION_ELBOWROOM].doubleValue = 0.0;
  BasisOptions[OPT_FACTORIZATION_VECTORROOM].doubleValue = 0.0;
  BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES].boolValue = 1;
  Matrix J(10, Tridiagonal(10));
  BasisList basis({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  Basis *handle = Basis_Create(10, 10, 28);
  tolmir_test::CaptureOutput out;
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  EXPECT_EQ(out.log(), out.status());
  EXPECT_NE(out.log().find("Basis: Resize: refactorization: 1,"), std::string::npos);
  Basis_Destroy(handle);
}

TEST_F(LusolMethod, NegativeElbowRoomCountsAsZero) {
  BasisOptions[OPT_FACTORIZATION_ELBOWROOM].doubleValue = -5.0;
  BasisOptions[OPT_FACTORIZATION_VECTORROOM].doubleValue = -5.0;
  Matrix J(10, Tridiagonal(10));
  BasisList basis({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  Basis *handle = Basis_Create(10, 10, 28);
  EXPECT_EQ(Object(handle)->lena, 28);
  tolmir_test::CaptureOutput out;
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  std::vector<double> b(10, 1.0);
  Vector rhs(b), x(10);
  Basis_Solve(handle, x.get(), rhs.get());
  EXPECT_LT(RelativeError(x.values(),
                          ReferenceSolve(DenseBasis(J, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), b)),
            1e-13);
  Basis_Destroy(handle);
}

// An update that runs out of factor storage makes replace refactor (1)
// before the update limit, with storage grown from the size of the factors.
TEST_F(LusolMethod, UpdateOutOfStorageRefactorsWithMoreStorage) {
  const int n = 40;
  std::mt19937 rng(140);
  RandomJacobian R = MakeRandomJacobian(n, 3, 3, 47);
  Matrix J(n, R.columns, R.storageOrder);
  std::vector<int> cols;
  for (int r = 0; r < n; ++r) cols.push_back(R.byRow[r][0]);
  BasisList basis(cols);
  Basis *handle = Basis_Create(n, n, 5 * n);
  const int lenaBefore = Object(handle)->lena;
  tolmir_test::CaptureOutput out;
  ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
  int firstRefactor = 0;
  for (int step = 1; step <= 49 && firstRefactor == 0; ++step) {
    const int position = std::uniform_int_distribution<int>(1, n)(rng);
    const int leaving = basis[position];
    const std::vector<int> &same = R.byRow[R.dominantRow[leaving - 1] - 1];
    int entering = leaving;
    while (entering == leaving) entering = same[rng() % same.size()];
    Vector column(J.dense(entering)), d(n);
    Basis_Solve(handle, d.get(), column.get());
    basis[position] = entering;
    const int status = Basis_Replace(handle, J.get(), basis.get(), position);
    ASSERT_TRUE(status == BASIS_UPDATED || status == BASIS_REFACTORED) << status;
    if (status == BASIS_REFACTORED) firstRefactor = step;
    std::vector<double> b = RandomVector(n, rng);
    Vector rhs(b), x(n);
    Basis_Solve(handle, x.get(), rhs.get());
    EXPECT_LT(RelativeError(x.values(), ReferenceSolve(DenseBasis(J, basis.values()), b)), 1e-10)
        << "step " << step;
  }
  ASSERT_GT(firstRefactor, 0) << "no update ran out of storage";
  EXPECT_GT(Object(handle)->lena, lenaBefore);
  EXPECT_EQ(Object(handle)->updates, 0);
  EXPECT_NE(out.status().find("Basis: Resize: refactorization: 0, storage allocated for basis: "),
            std::string::npos)
      << out.status();
  Basis_Destroy(handle);
}

// A scripted stand-in for lu1fac drives the retry rules exactly.
struct KernelStep {
  int inform, minlen, lenL, lenU;
};
std::vector<KernelStep> script;
std::vector<int> lenaSeen;
void ScriptedKernel(int *m, int *n, int *nelem, int *lena, int *luparm, double *parmlu,
                    double *, int *, int *, int *ip, int *iq, int *, int *, int *, int *, int *,
                    int *, int *, int *, double *w, int *inform) {
  const size_t call = lenaSeen.size();
  lenaSeen.push_back(*lena);
  const KernelStep s = call < script.size() ? script[call] : KernelStep{0, 0, 0, 0};
  luparm[LUSOL_IP_MINLEN - 1] = s.minlen;
  luparm[LUSOL_IP_LENL - 1] = s.lenL;
  luparm[LUSOL_IP_LENU - 1] = s.lenU;
  luparm[LUSOL_IP_NSING - 1] = 0;
  luparm[LUSOL_IP_NCP - 1] = 0;
  for (int i = 0; i < *n; ++i) {
    w[i] = 1.0;
    iq[i] = i + 1;
  }
  for (int i = 0; i < *m; ++i) ip[i] = i + 1;
  (void)nelem;
  (void)parmlu;
  *inform = s.inform;
}

class LusolRetry : public LusolMethod {
 protected:
  void SetUp() override {
    LusolMethod::SetUp();
    BasisOptions[OPT_FACTORIZATION_ELBOWROOM].doubleValue = 0.0;
    BasisOptions[OPT_FACTORIZATION_VECTORROOM].doubleValue = 0.0;
    lenaSeen.clear();
  }
  // Factors the 10 x 10 tridiagonal basis (28 entries) with the script.
  std::string Run(const std::vector<KernelStep> &steps, LUSOL_Method **keep = nullptr) {
    script = steps;
    Matrix J(10, Tridiagonal(10));
    BasisList basis({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    LUSOL_Method *lu = static_cast<LUSOL_Method *>(LUSOL_Create(10, 10, 28));
    tolmir_test::CaptureOutput out;
    EXPECT_EQ(LUSOL_FactorWith(lu, J.get(), basis.get(), ScriptedKernel), 0);
    LUSOL_Destroy(lu);
    return out.status();
  }
};

TEST_F(LusolRetry, LuroomRisesOnlyOnRetriesThatHadEnoughForTheMinimum) {
  // 1st: too small (minlen 50): 50 * 1.75 = 87.  2nd: minlen covered, but
  // 100 entries in L and U: luroom 0.75 -> 0.85 and 1.85 * 100 = 185.
  const std::string text = Run({{7, 50, 0, 0}, {7, 10, 60, 40}, {0, 0, 0, 0}});
  EXPECT_EQ(text,
            "Basis: Resize: refactorization: 1, storage allocated for basis: 87 elements "
            "(50 min)\n"
            "Basis: Resize: factorization_luroom increase (0.75 -> 0.85)\n"
            "Basis: Resize: refactorization: 2, storage allocated for basis: 185 elements "
            "(10 min)\n");
  EXPECT_EQ(lenaSeen, (std::vector<int>{28, 87, 185}));
  EXPECT_DOUBLE_EQ(BasisOptions[OPT_FACTORIZATION_LUROOM].doubleValue, 0.85);
  // The raised value stays until the defaults are applied again.
  Run({{0, 0, 0, 0}});
  EXPECT_DOUBLE_EQ(BasisOptions[OPT_FACTORIZATION_LUROOM].doubleValue, 0.85);
  Options_Default(options_);
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_LUROOM].doubleValue, 0.75);
}

TEST_F(LusolRetry, FirstAttemptNeverRaisesLuroom) {
  EXPECT_EQ(Run({{0, 5, 0, 0}}), "");
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_LUROOM].doubleValue, 0.75);
}

TEST_F(LusolRetry, LuroomStopsRisingAtFive) {
  BasisOptions[OPT_FACTORIZATION_LUROOM].doubleValue = 4.95;
  const std::string text =
      Run({{7, 10, 10, 10}, {7, 10, 20, 20}, {7, 10, 40, 40}, {0, 0, 0, 0}});
  EXPECT_EQ(CountMatches(text, "factorization_luroom increase"), 1) << text;
  EXPECT_NE(text.find("factorization_luroom increase (4.95 -> 5.05)"), std::string::npos);
  EXPECT_NEAR(BasisOptions[OPT_FACTORIZATION_LUROOM].doubleValue, 5.05, 1e-12);
}

TEST_F(LusolRetry, RetryThatWouldNotGrowDoublesTheStorage) {
  // The kernel keeps asking for more without saying how much: each retry
  // still grows the storage, so the loop ends.
  BasisOptions[OPT_FACTORIZATION_LUROOM].doubleValue = 5.0;
  Run({{7, 1, 0, 0}, {7, 1, 0, 0}, {7, 1, 0, 0}, {0, 0, 0, 0}});
  EXPECT_EQ(lenaSeen, (std::vector<int>{28, 56, 112, 224}));
}

// ---- Misuse ---------------------------------------------------------------------

const char *const kErrorHead = "  \\*\\* SOLVER ERROR \\*\\*\n";

// Starts a death-test child: errors to stderr, defaults, LUSOL installed.
// The set stays reachable, so a leak check at the child's exit is quiet.
Options *childOptions = nullptr;
void ChildSetUp() {
  Output_SetStatus(stderr);
  childOptions = Options_Create();
  Options_Default(childOptions);
}

TEST(LusolMethodDeathTest, SingularityOutsideTheListIsAnError) {
  for (int k : {0, 3, -1}) {
    EXPECT_EXIT(
        {
          ChildSetUp();
          Matrix J(4, TwoDependentColumns());
          BasisList basis({1, 2, 3, 4});
          Basis *handle = Basis_Create(4, 4, 40);
          Basis_Factor(handle, J.get(), basis.get());
          int pair[2];
          Basis_GetSingular(handle, k, &pair[0], &pair[1]);
        },
        ::testing::ExitedWithCode(255),
        std::string(kErrorHead) + "Basis: GetSingular: singularity " + std::to_string(k) +
            " outside 1\\.\\.2\\.\n")
        << k;
  }
}

TEST(LusolMethodDeathTest, ReplacePositionAboveNIsAnError) {
  EXPECT_EXIT(
      {
        ChildSetUp();
        Matrix J(2, WithSlacks({}, 2));
        BasisList basis({1, 2});
        Basis *handle = Basis_Create(2, 2, 20);
        Basis_Factor(handle, J.get(), basis.get());
        Basis_Replace(handle, J.get(), basis.get(), 3);
      },
      ::testing::ExitedWithCode(255),
      std::string(kErrorHead) + "Factorization: Replace: called replace with index 3 >= n\n");
}

TEST(LusolMethodDeathTest, BasisColumnOutsideJIsAnError) {
  EXPECT_EXIT(
      {
        ChildSetUp();
        Matrix J(2, WithSlacks({}, 2));
        BasisList basis({1, 5});
        Basis *handle = Basis_Create(2, 2, 20);
        Basis_Factor(handle, J.get(), basis.get());
      },
      ::testing::ExitedWithCode(255),
      std::string(kErrorHead) + "Basis: Factor: basis column 5 outside 1\\.\\.2\\.\n");
}

TEST(LusolMethodDeathTest, KernelInputFailuresAreErrors) {
  // A row index outside 1..m (kernel code 3) and a row twice in one column
  // (code 4).
  const std::vector<Column> badRow = {{{1, 1.0}}, {{3, 1.0}}};
  const std::vector<Column> twice = {{{1, 1.0}, {1, 2.0}}, {{2, 1.0}}};
  for (int code : {3, 4}) {
    EXPECT_EXIT(
        {
          ChildSetUp();
          Matrix J(2, code == 3 ? badRow : twice);
          BasisList basis({1, 2});
          Basis *handle = Basis_Create(2, 2, 20);
          Basis_Factor(handle, J.get(), basis.get());
        },
        ::testing::ExitedWithCode(255),
        std::string(kErrorHead) + "Factorization: FactorStatus: error status: " +
            std::to_string(code) + "\\.\n")
        << code;
  }
}

TEST(LusolMethodDeathTest, SolveWithAnUnreachableRightHandSideIsAnError) {
  EXPECT_EXIT(
      {
        ChildSetUp();
        Output_SetLog(stderr);
        Matrix J(4, TwoDependentColumns());
        BasisList basis({1, 2, 3, 4});
        Basis *handle = Basis_Create(4, 4, 40);
        Basis_Factor(handle, J.get(), basis.get());
        Vector rhs(std::vector<double>{1, -1, 0, 0});
        Vector x(4);
        Basis_Solve(handle, x.get(), rhs.get());
      },
      ::testing::ExitedWithCode(255),
      "Solve failed: residual: [0-9.e+-]+\nSolve failed: residual: [0-9.e+-]+\n.*"
      "Factorization: SolveStatus: unknown status: 1\n");
}

// Memory record for the child: factor blocks above 1 GB are refused after
// their size has been written to stderr.
void *SmallOnly(void *, unsigned int size) { return std::malloc(size); }
void *FactorsRefusingHuge(void *, unsigned int size) {
  if (size > (1u << 30)) {
    std::fprintf(stderr, "factor block of %u bytes refused\n", size);
    return nullptr;
  }
  return std::malloc(size);
}
void FreeAny(void *, void *p) { std::free(p); }
Memory_Interface refusingMemory = {nullptr, SmallOnly, FactorsRefusingHuge, FreeAny, FreeAny};

TEST(LusolMethodDeathTest, HugeElbowRoomIsClampedToTheLargestBlock) {
  // The storage length is clamped to the largest block the memory service
  // can represent (16 bytes per element) instead of overflowing.
  EXPECT_EXIT(
      {
        Memory_SetInterface(&refusingMemory);
        ChildSetUp();
        BasisOptions[OPT_FACTORIZATION_ELBOWROOM].doubleValue = 1e300;
        Basis_Create(10, 10, 28);
      },
      ::testing::ExitedWithCode(255),
      "factor block of 4294967280 bytes refused\n(.|\n)*allocation failed");
}

}  // namespace

namespace {

using namespace basis_test;

// Bases of the obstacle LCP on a k x k grid: J = [I | M | d], M the 5-point
// Laplacian (4 on the diagonal, -1 for each neighbour) and d the dense
// covering column of ones.  Lemke's pivots on it bring in d at the corner
// point's position and then M's columns of the boundary ring in the order of
// Path: the column of point path[t] goes to the position of point
// path[t + 1], whose unit column leaves.  Such bases let elimination with
// the default multiplier bounds grow element by element along the grid
// lines; the solves are checked against residuals computed here.
struct GridLcp {
  explicit GridLcp(int k) : k(k), n(k * k), J(n, Columns(k)) {}
  static std::vector<Column> Columns(int k) {
    const int n = k * k;
    std::vector<Column> cols;
    for (int i = 1; i <= n; ++i) cols.push_back({{i, 1.0}});
    for (int y = 0; y < k; ++y)
      for (int x = 0; x < k; ++x) {
        const int c = y * k + x + 1;
        Column col;
        if (y > 0) col.push_back({c - k, -1.0});
        if (x > 0) col.push_back({c - 1, -1.0});
        col.push_back({c, 4.0});
        if (x < k - 1) col.push_back({c + 1, -1.0});
        if (y < k - 1) col.push_back({c + k, -1.0});
        cols.push_back(col);
      }
    Column ones;
    for (int i = 1; i <= n; ++i) ones.push_back({i, 1.0});
    cols.push_back(ones);
    return cols;
  }
  int UnitColumn(int point) const { return point; }
  int LaplacianColumn(int point) const { return n + point; }
  int CoveringColumn() const { return 2 * n + 1; }
  bool OnRing(int point) const {
    const int x = (point - 1) % k, y = (point - 1) / k;
    return x == 0 || y == 0 || x == k - 1 || y == k - 1;
  }
  // The ring points (1-based), from the corner (k-1, k-1) inwards from all
  // four corners at once, d = 0 .. k/2 - 1 steps along the edges, with the
  // four points diagonally inside the corners half-way.
  std::vector<int> Path() const {
    std::vector<int> path;
    std::vector<bool> seen(n + 1, false);
    auto add = [&](int x, int y) {
      const int point = y * k + x + 1;
      if (!seen[point]) path.push_back(point);
      seen[point] = true;
    };
    add(k - 1, k - 1);
    for (int d = 0; d < k / 2; ++d) {
      const int e = k - 1 - d;
      add(d, 0), add(0, d), add(e, 0), add(k - 1, d);
      add(0, e), add(d, k - 1), add(k - 1, e), add(e, k - 1);
      if (d == k / 4) add(k - 2, k - 2), add(1, 1), add(k - 2, 1), add(1, k - 2);
    }
    return path;
  }
  // The basis after `pivots` of those pivots.
  std::vector<int> BasisAfter(int pivots) const {
    std::vector<int> cols;
    for (int p = 1; p <= n; ++p) cols.push_back(UnitColumn(p));
    const std::vector<int> path = Path();
    cols[path[0] - 1] = CoveringColumn();
    for (int t = 0; t < pivots; ++t) cols[path[t + 1] - 1] = LaplacianColumn(path[t]);
    return cols;
  }
  // ||B x - b||inf / (||B||inf ||x||inf + ||b||inf) for B = J(:, basis).
  double Residual(const std::vector<int> &basis, const std::vector<double> &x,
                  const std::vector<double> &b) const {
    std::vector<double> r = b, rowSum(n, 0.0);
    for (int p = 0; p < n; ++p)
      for (const auto &e : J.columns()[basis[p] - 1]) {
        r[e.first - 1] -= e.second * x[p];
        rowSum[e.first - 1] += std::fabs(e.second);
      }
    double rn = 0, bn = 0, xn = 0, Bn = 0;
    for (int i = 0; i < n; ++i) {
      rn = std::max(rn, std::fabs(r[i]));
      bn = std::max(bn, std::fabs(b[i]));
      xn = std::max(xn, std::fabs(x[i]));
      Bn = std::max(Bn, rowSum[i]);
    }
    return rn / (Bn * xn + bn);
  }
  int k, n;
  Matrix J;
};

// Solves B x = b for a random b through the handle and returns the residual.
double SolveResidual(Basis *handle, const GridLcp &lcp, BasisList &basis, std::mt19937 &rng) {
  Vector b(RandomVector(lcp.n, rng)), x(lcp.n);
  Basis_Solve(handle, x.get(), b.get());
  return lcp.Residual(basis.values(), x.values(), b.values());
}

class LusolGrowth : public LusolMethod {};

TEST_F(LusolGrowth, FactorizationOfARingBasisSolvesAccurately) {
  GridLcp lcp(50);
  BasisList basis(lcp.BasisAfter(static_cast<int>(lcp.Path().size()) - 1));
  Basis *handle = Basis_Create(lcp.n, lcp.n, 8 * lcp.n);
  ASSERT_EQ(Basis_Factor(handle, lcp.J.get(), basis.get()), BASIS_FACTORED);
  std::mt19937 rng(5);
  for (int t = 0; t < 3; ++t) EXPECT_LT(SolveResidual(handle, lcp, basis, rng), 1e-10);
  // The option values are those the user set.
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_TOLERANCE].doubleValue, 0.1);
  Basis_Destroy(handle);
}

// The ring enters one column at a time, as Lemke's pivots bring it in; every
// solve after every replacement is checked.
TEST_F(LusolGrowth, ReplacementsAlongTheRingSolveAccurately) {
  GridLcp lcp(50);
  BasisList basis(lcp.BasisAfter(0));
  Basis *handle = Basis_Create(lcp.n, lcp.n, 8 * lcp.n);
  ASSERT_EQ(Basis_Factor(handle, lcp.J.get(), basis.get()), BASIS_FACTORED);
  const std::vector<int> path = lcp.Path();
  std::mt19937 rng(9);
  double worst = 0.0;
  int updated = 0;
  for (size_t t = 0; t + 1 < path.size(); ++t) {
    const int position = path[t + 1];
    basis[position] = lcp.LaplacianColumn(path[t]);
    Vector entering(lcp.J.dense(basis[position])), x(lcp.n);
    Basis_Solve(handle, x.get(), entering.get());
    const int status = Basis_Replace(handle, lcp.J.get(), basis.get(), position);
    ASSERT_TRUE(status == BASIS_UPDATED || status == BASIS_REFACTORED) << status;
    updated += status == BASIS_UPDATED;
    worst = std::max(worst, SolveResidual(handle, lcp, basis, rng));
  }
  EXPECT_LT(worst, 1e-10);
  EXPECT_GT(updated, 0);
  Basis_Destroy(handle);
}

// After a factorization that had to tighten the multiplier bound (the whole
// ring in the basis), the replacements of that basis run under the tightened
// bound as well: the ring leaves again column by column, and every solve is
// checked.  A factorization that needs no tightening goes back to
// the bounds of the options, which themselves never change.
TEST_F(LusolGrowth, UpdatesAfterATightenedFactorizationKeepTheTighterBound) {
  GridLcp lcp(50);
  const std::vector<int> path = lcp.Path();
  const std::vector<int> ring = lcp.BasisAfter(static_cast<int>(path.size()) - 1);
  BasisList basis(ring);
  Basis *handle = Basis_Create(lcp.n, lcp.n, 8 * lcp.n);
  ASSERT_EQ(Basis_Factor(handle, lcp.J.get(), basis.get()), BASIS_FACTORED);
  const double *parmlu = Object(handle)->parmlu;
  const double ltol1 = parmlu[LUSOL_RP_LTOL1 - 1];
  ASSERT_LT(ltol1, 1.0 / BasisOptions[OPT_FACTORIZATION_TOLERANCE].doubleValue);
  EXPECT_EQ(parmlu[LUSOL_RP_LTOL2 - 1], ltol1);
  std::mt19937 rng(13);
  double worst = SolveResidual(handle, lcp, basis, rng);
  int updated = 0;
  for (size_t t = path.size() - 1; t >= 1; --t) {
    const int position = path[t];
    basis[position] = lcp.UnitColumn(position);
    Vector entering(lcp.J.dense(basis[position])), x(lcp.n);
    Basis_Solve(handle, x.get(), entering.get());
    const int status = Basis_Replace(handle, lcp.J.get(), basis.get(), position);
    ASSERT_TRUE(status == BASIS_UPDATED || status == BASIS_REFACTORED) << status;
    updated += status == BASIS_UPDATED;
    worst = std::max(worst, SolveResidual(handle, lcp, basis, rng));
  }
  EXPECT_LT(worst, 1e-10);
  EXPECT_GT(updated, 0);

  // The starting basis (unit columns and the covering column) grows little.
  BasisList plain(lcp.BasisAfter(0));
  ASSERT_EQ(Basis_Factor(handle, lcp.J.get(), plain.get()), BASIS_FACTORED);
  EXPECT_EQ(parmlu[LUSOL_RP_LTOL1 - 1], 1.0 / BasisOptions[OPT_FACTORIZATION_TOLERANCE].doubleValue);
  EXPECT_EQ(parmlu[LUSOL_RP_LTOL2 - 1],
            1.0 / BasisOptions[OPT_FACTORIZATION_UPDATE_TOLERANCE].doubleValue);
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_TOLERANCE].doubleValue, 0.1);
  EXPECT_EQ(BasisOptions[OPT_FACTORIZATION_UPDATE_TOLERANCE].doubleValue, 0.1);
  Basis_Destroy(handle);
}

}  // namespace

namespace {

using namespace basis_test;

// The growth check after updates scans U only when a bound on its largest
// element (raised by what each update writes) passes the limit.  On the grid
// bases, where the check does refactor, the decisions and every solve must
// be those of the check that scans U after every update.
struct GrowthRun {
  std::vector<int> statuses;
  std::vector<double> solutions;
  int updated = 0, refactored = 0;
};

// The ring entering one column at a time (forward), or leaving again from a
// factorization of the whole ring (backward); growthScan as given.
GrowthRun RunRing(const GridLcp &lcp, bool forward, int growthScan) {
  const std::vector<int> path = lcp.Path();
  BasisList basis(lcp.BasisAfter(forward ? 0 : static_cast<int>(path.size()) - 1));
  Basis *handle = Basis_Create(lcp.n, lcp.n, 8 * lcp.n);
  GrowthRun run;
  run.statuses.push_back(Basis_Factor(handle, lcp.J.get(), basis.get()));
  static_cast<LUSOL_Method *>(handle->object)->growthScan = growthScan;
  std::mt19937 rng(21);
  for (size_t t = 0; t + 1 < path.size(); ++t) {
    const int position = forward ? path[t + 1] : path[path.size() - 1 - t];
    basis[position] = forward ? lcp.LaplacianColumn(path[t]) : lcp.UnitColumn(position);
    Vector entering(lcp.J.dense(basis[position])), x(lcp.n);
    Basis_Solve(handle, x.get(), entering.get());
    const int status = Basis_Replace(handle, lcp.J.get(), basis.get(), position);
    run.statuses.push_back(status);
    run.updated += status == BASIS_UPDATED;
    run.refactored += status == BASIS_REFACTORED;
    Vector b(RandomVector(lcp.n, rng)), y(lcp.n);
    Basis_Solve(handle, y.get(), b.get());
    const std::vector<double> values = y.values();
    run.solutions.insert(run.solutions.end(), values.begin(), values.end());
  }
  Basis_Destroy(handle);
  return run;
}

class LusolGrowthBound : public LusolMethod {};

TEST_F(LusolGrowthBound, SameDecisionsAndSolvesAsScanningUAfterEveryUpdate) {
  struct Case {
    int k;
    bool forward;
  };
  const Case cases[] = {{50, true}, {50, false}, {30, true}, {30, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE("k " + std::to_string(c.k) + (c.forward ? " forward" : " backward"));
    GridLcp lcp(c.k);
    const GrowthRun scanned = RunRing(lcp, c.forward, 1);
    const GrowthRun tracked = RunRing(lcp, c.forward, 0);
    EXPECT_EQ(tracked.statuses, scanned.statuses);
    ASSERT_EQ(tracked.solutions.size(), scanned.solutions.size());
    EXPECT_EQ(0, std::memcmp(tracked.solutions.data(), scanned.solutions.data(),
                             sizeof(double) * scanned.solutions.size()));
    // Both decisions occur on these bases.
    EXPECT_GT(scanned.updated, 0);
    EXPECT_GT(scanned.refactored, 0);
  }
}

// The bound can pass the limit while U does not: a column with an entry of
// 1e9 enters (its own size raises the limit, so the update is kept) and
// leaves again for a plain one.  The bound still holds 1e9, above the limit
// of 1e5 for the plain column, but the scan finds U back at 1: the update is
// kept, as by the check that scans after every update, and the solve is that
// of the dense basis.
TEST_F(LusolGrowthBound, ScanKeepsAnUpdateWhenOnlyTheBoundPassesTheLimit) {
  const int n = 4;
  std::vector<Column> columns;
  for (int i = 1; i <= n; ++i) columns.push_back({{i, 1.0}});
  columns.push_back({{1, 1.0e9}, {2, 1.0}});  // column 5: huge
  columns.push_back({{1, 0.5}, {2, 2.0}});    // column 6: plain
  const Matrix J(n, columns);
  for (int growthScan : {0, 1}) {
    SCOPED_TRACE(growthScan);
    BasisList basis({1, 2, 3, 4});
    Basis *handle = Basis_Create(n, n, 64);
    ASSERT_EQ(Basis_Factor(handle, J.get(), basis.get()), BASIS_FACTORED);
    static_cast<LUSOL_Method *>(handle->object)->growthScan = growthScan;
    for (int entering : {5, 6}) {
      basis[2] = entering;
      Vector a(J.dense(entering)), x(n);
      Basis_Solve(handle, x.get(), a.get());
      EXPECT_EQ(Basis_Replace(handle, J.get(), basis.get(), 2), BASIS_UPDATED) << entering;
    }
    const std::vector<double> b = {1.0, 2.0, 3.0, 4.0};
    Vector rhs(b), y(n);
    Basis_Solve(handle, y.get(), rhs.get());
    const std::vector<double> truth = ReferenceSolve(DenseBasis(J, basis.values()), b);
    EXPECT_LT(RelativeError(y.values(), truth), 1e-14);
    Basis_Destroy(handle);
  }
}

}  // namespace
