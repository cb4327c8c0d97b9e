// Factorization and solves of the sparse LU kernels over a table of
// matrices, with threshold partial and complete pivoting: return codes,
// the factor layout against A, multiplier bounds, the rank check and the
// residuals of solves with A and A'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "factor/test_lusol_support.h"

using lusol_test::Factorization;
using lusol_test::Matrix;

namespace {

// Factors A, growing lena to the recommended length while the kernel
// reports too little storage (as the LUSOL basis method does).
int FactorGrowing(std::unique_ptr<Factorization> &F, const Matrix &A, int lena, int pivotType) {
  for (int attempt = 0; attempt < 6; attempt++) {
    F.reset(new Factorization(A.m, A.n, lena, pivotType));
    const int inform = F->factor(A);
    if (inform != LUSOL_INFORM_NOSTORAGE) return inform;
    lena = std::max(2 * lena, 2 * F->lu(LUSOL_IP_MINLEN));
  }
  return LUSOL_INFORM_NOSTORAGE;
}

// Replaces columns `which` by the sum of two other columns (a rank defect
// of which.size()).
Matrix WithDependentColumns(Matrix A, const std::vector<int> &which) {
  for (size_t t = 0; t < which.size(); t++) {
    const int j = which[t];
    const int j1 = 1 + (j + 3) % A.n, j2 = 1 + (j + 7) % A.n;
    std::vector<double> col(A.m, 0.0);
    for (const auto &e : A.cols[j1 - 1]) col[e.first - 1] += e.second;
    for (const auto &e : A.cols[j2 - 1]) col[e.first - 1] += 0.5 * e.second;
    A.cols[j - 1].clear();
    for (int i = 1; i <= A.m; i++)
      if (col[i - 1] != 0.0) A.add(i, j, col[i - 1]);
  }
  return A;
}

// Every even column becomes a copy of the column before it.
Matrix WithTwinColumns(Matrix A) {
  for (int j = 2; j <= A.n; j += 2) A.cols[j - 1] = A.cols[j - 2];
  return A;
}

Matrix WithZeroColumns(Matrix A, const std::vector<int> &which) {
  for (int j : which) A.cols[j - 1].clear();
  return A;
}

struct FactorCase {
  std::string name;
  std::function<Matrix()> make;
  int pivotType;
  int expectInform;  // lu1fac's inform
  int expectRank;    // nrank
  int expectSing;    // nsing (columns marked dependent in w)
  bool solves;       // consistent systems with A and A' are checked
};

std::string CaseName(const testing::TestParamInfo<FactorCase> &info) { return info.param.name; }

std::vector<FactorCase> Cases() {
  std::vector<FactorCase> cases;
  for (int pt : {0, 1}) {
    const std::string p = pt == 0 ? "TPP" : "TCP";
    cases.push_back({"Diagonal50_" + p, [] { return lusol_test::Diagonal(50, 1); }, pt, 0, 50, 0,
                     true});
    cases.push_back({"PermutedTriangular200_" + p,
                     [] { return lusol_test::PermutedTriangular(200, 0.05, 2); }, pt, 0, 200, 0,
                     true});
    cases.push_back({"RandomSparse50_" + p, [] { return lusol_test::RandomSparse(50, 0.1, 3); }, pt,
                     0, 50, 0, true});
    cases.push_back({"RandomSparse200_" + p, [] { return lusol_test::RandomSparse(200, 0.03, 4); },
                     pt, 0, 200, 0, true});
    cases.push_back({"RandomSparse1000_" + p,
                     [] { return lusol_test::RandomSparse(1000, 0.004, 5); }, pt, 0, 1000, 0,
                     true});
    cases.push_back({"RandomSparse2000_" + p,
                     [] { return lusol_test::RandomSparse(2000, 0.0015, 6); }, pt, 0, 2000, 0,
                     true});
    cases.push_back({"DenseBlock60_" + p, [] { return lusol_test::DenseRandom(60, 60, 7); }, pt, 0,
                     60, 0, true});
    cases.push_back({"Tall300x150_" + p,
                     [] { return lusol_test::RandomRectangular(300, 150, 0.02, 8); }, pt, 0, 150,
                     0, true});
    // A wide matrix has n - m columns beyond the rank, all marked dependent.
    cases.push_back({"Wide150x300_" + p,
                     [] { return lusol_test::RandomRectangular(150, 300, 0.02, 9); }, pt, 1, 150,
                     150, true});
    cases.push_back({"DependentColumns120_" + p,
                     [] {
                       return WithDependentColumns(lusol_test::RandomSparse(120, 0.04, 10),
                                                   {5, 40, 77});
                     },
                     pt, 1, -1, 3, false});
    cases.push_back({"ZeroColumns80_" + p,
                     [] { return WithZeroColumns(lusol_test::RandomSparse(80, 0.05, 11), {3, 50}); },
                     pt, 1, 78, 2, false});
    // A dense block with a zero column: the dense finish sets it aside.
    cases.push_back({"DenseWithZeroColumn40_" + p,
                     [] { return WithZeroColumns(lusol_test::DenseRandom(40, 40, 12), {17}); }, pt,
                     1, 39, 1, false});
    // Wide dense blocks with negligible columns keep all their rows as pivots.
    cases.push_back({"DenseWide12x30ZeroColumns_" + p,
                     [] {
                       return WithZeroColumns(lusol_test::DenseRandom(12, 30, 13), {1, 2, 9, 30});
                     },
                     pt, 1, 12, 18, true});
    // Twin columns cancel inside the dense block; a wide block still keeps
    // a pivot in every row.
    cases.push_back({"DenseWide12x30Twins_" + p,
                     [] { return WithTwinColumns(lusol_test::DenseRandom(12, 30, 15)); }, pt,
                     1, 12, 18, true});
    cases.push_back({"DenseTall30x12Twins_" + p,
                     [] { return WithTwinColumns(lusol_test::DenseRandom(30, 12, 16)); }, pt, 1,
                     -1, 6, false});
    cases.push_back({"DenseTall30x12ZeroColumn_" + p,
                     [] { return WithZeroColumns(lusol_test::DenseRandom(30, 12, 14), {4}); }, pt, 1,
                     11, 1, false});
  }
  return cases;
}

class LusolFactorTable : public testing::TestWithParam<FactorCase> {};

TEST_P(LusolFactorTable, FactorsCheckAndSolve) {
  const FactorCase &c = GetParam();
  const Matrix A = c.make();
  std::unique_ptr<Factorization> F;
  const int lena = 10 * A.nnz() + 4 * (A.m + A.n) + 1000;
  const int inform = FactorGrowing(F, A, lena, c.pivotType);
  ASSERT_EQ(inform, c.expectInform);
  Factorization &lu = *F;

  EXPECT_EQ(lusol_test::CheckLayout(lu, A), "");
  if (c.expectRank >= 0) {
    EXPECT_EQ(lu.lu(LUSOL_IP_NRANK), c.expectRank);
  }
  EXPECT_EQ(lu.lu(LUSOL_IP_NSING), c.expectSing);
  EXPECT_EQ(lusol_test::CountDependent(lu), c.expectSing);
  EXPECT_EQ(lu.lu(LUSOL_IP_INFORM), inform);
  EXPECT_EQ(lu.lu(LUSOL_IP_NUPDAT), 0);

  // Every multiplier of L within the factor tolerance.
  EXPECT_LE(lusol_test::MaxInitialMultiplier(lu), lu.pa(LUSOL_RP_LTOL1) * (1 + 1e-12));
  EXPECT_LE(lu.pa(LUSOL_RP_LMAX), lu.pa(LUSOL_RP_LTOL1) * (1 + 1e-12));

  // Reported statistics agree with the arrays.
  double amax = 0.0;
  for (const auto &col : A.cols)
    for (const auto &e : col) amax = std::max(amax, std::fabs(e.second));
  EXPECT_EQ(lu.pa(LUSOL_RP_AMAX), amax);
  EXPECT_EQ(lu.lu(LUSOL_IP_LENL), lu.lu(LUSOL_IP_LENL0));
  EXPECT_EQ(lu.lu(LUSOL_IP_LENU), lu.lu(LUSOL_IP_LENU0));
  EXPECT_GE(lu.lu(LUSOL_IP_MINLEN),
            lu.lu(LUSOL_IP_LENL) + lu.lu(LUSOL_IP_LENU) + 2 * (A.m + A.n));
  if (c.pivotType != 0) {
    EXPECT_EQ(lu.lu(LUSOL_IP_NDENS2), 0) << "complete pivoting never goes dense";
  }

  if (!c.solves) return;
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // A x = b with b in the range of A.
  std::vector<double> xtrue(A.n);
  for (double &t : xtrue) t = u(gen);
  const std::vector<double> b = A.times(xtrue);
  int sinform = -1;
  const std::vector<double> x = lu.solve(b, &sinform);
  EXPECT_LT(lusol_test::RelativeResidual(A, x, b), 1e-10);
  if (A.m == A.n && inform == 0) {
    EXPECT_EQ(sinform, 0);
    EXPECT_EQ(lu.pa(LUSOL_RP_RESID), 0.0);
  }
  // A' y = c with c in the range of A'.
  std::vector<double> ytrue(A.m);
  for (double &t : ytrue) t = u(gen);
  const std::vector<double> cvec = A.timesT(ytrue);
  const std::vector<double> y = lu.solveT(cvec, &sinform);
  EXPECT_LT(lusol_test::RelativeResidual(A, y, cvec, true), 1e-10);
  if (A.m == A.n && inform == 0) EXPECT_EQ(sinform, 0);
}

INSTANTIATE_TEST_SUITE_P(Matrices, LusolFactorTable, testing::ValuesIn(Cases()), CaseName);

// ---------------------------------------------------------------------------
// The modes of the solve, on a square nonsingular matrix: each against the
// product it inverts.
// ---------------------------------------------------------------------------
TEST(LusolSolve, EveryModeInvertsItsProduct) {
  const Matrix A = lusol_test::RandomSparse(60, 0.08, 21);
  Factorization F(60, 60, 20000);
  ASSERT_EQ(F.factor(A), 0);
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> b(60);
  for (double &t : b) t = u(gen);

  // Mode 1 then mode 3 is mode 5; mode 4 then mode 2 is mode 6.
  std::vector<double> v = b, w(60, 0.0);
  ASSERT_EQ(F.solveMode(1, v, w), 0);
  const std::vector<double> Linvb = v;
  ASSERT_EQ(F.solveMode(3, v, w), 0);
  EXPECT_EQ(v, Linvb) << "mode 3 leaves v unchanged";
  EXPECT_LT(lusol_test::RelativeResidual(A, w, b), 1e-12);
  std::vector<double> v5 = b, w5(60, 0.0);
  ASSERT_EQ(F.solveMode(5, v5, w5), 0);
  EXPECT_EQ(w5, w);
  EXPECT_EQ(v5, Linvb) << "mode 5 leaves L^-1 v in v";

  std::vector<double> v4(60, 0.0), w4 = b;
  ASSERT_EQ(F.solveMode(4, v4, w4), 0);
  ASSERT_EQ(F.solveMode(2, v4, w4), 0);
  EXPECT_LT(lusol_test::RelativeResidual(A, v4, b, true), 1e-12);
  std::vector<double> v6(60, 0.0), w6 = b;
  ASSERT_EQ(F.solveMode(6, v6, w6), 0);
  EXPECT_EQ(v6, v4);
  EXPECT_EQ(F.pa(LUSOL_RP_RESID), 0.0);

  // An unknown mode does nothing.
  std::vector<double> v7 = b, w7(60, 3.0);
  EXPECT_EQ(F.solveMode(7, v7, w7), 0);
  EXPECT_EQ(v7, b);
  EXPECT_EQ(w7, std::vector<double>(60, 3.0));
}

// A right-hand side reaching only rows beyond the rank: w = 0 and the
// residual is the 1-norm of those entries.
TEST(LusolSolve, RightHandSideBeyondTheRankGivesResidual) {
  // Rows 1..3 of a 4 by 3 matrix of full column rank; row 4 empty.
  Matrix A(4, 3);
  A.add(1, 1, 2.0);
  A.add(2, 2, 3.0);
  A.add(1, 3, 1.0);
  A.add(3, 3, 4.0);
  Factorization F(4, 3, 200);
  ASSERT_EQ(F.factor(A), 0);
  ASSERT_EQ(F.lu(LUSOL_IP_NRANK), 3);
  ASSERT_EQ(F.ip[3], 4);
  std::vector<double> v = {0, 0, 0, -2.5}, w(3, 7.0);
  EXPECT_EQ(F.solveMode(5, v, w), 1);
  EXPECT_EQ(F.pa(LUSOL_RP_RESID), 2.5);
  EXPECT_EQ(F.lu(LUSOL_IP_INFORM), 1);
  EXPECT_EQ(w, std::vector<double>(3, 0.0));
}

// ---------------------------------------------------------------------------
// Error codes and storage.
// ---------------------------------------------------------------------------
TEST(LusolFactorErrors, OutOfRangeIndices) {
  struct Bad {
    int row, col;
  };
  for (const Bad bad : {Bad{0, 1}, Bad{4, 1}, Bad{1, 0}, Bad{1, 4}, Bad{-3, 2}}) {
    Factorization F(3, 3, 100);
    EXPECT_EQ(F.factorTriplets({1, 2, bad.row}, {1, 2, bad.col}, {1.0, 2.0, 3.0}),
              LUSOL_INFORM_BADINDEX)
        << bad.row << "," << bad.col;
    EXPECT_EQ(F.lu(LUSOL_IP_INFORM), LUSOL_INFORM_BADINDEX);
    // Amax includes the offending entry (taken before the test).
    EXPECT_EQ(F.pa(LUSOL_RP_AMAX), 3.0);
  }
  // A negligible entry is dropped before its indices are tested.
  Factorization F(3, 3, 100);
  EXPECT_EQ(F.factorTriplets({1, 2, 3, 9}, {1, 2, 3, 9}, {1.0, 2.0, 3.0, 1e-20}), 0);
}

TEST(LusolFactorErrors, DuplicateEntries) {
  Factorization F(3, 3, 100);
  EXPECT_EQ(F.factorTriplets({1, 2, 3, 2}, {1, 2, 3, 2}, {1.0, 2.0, 3.0, 4.0}),
            LUSOL_INFORM_DUPLICATE);
  EXPECT_EQ(F.lu(LUSOL_IP_INFORM), LUSOL_INFORM_DUPLICATE);
  // The same pair given as a negligible duplicate is dropped first.
  Factorization G(3, 3, 100);
  EXPECT_EQ(G.factorTriplets({1, 2, 3, 2}, {1, 2, 3, 2}, {1.0, 2.0, 3.0, 0.0}), 0);
}

TEST(LusolFactorErrors, InputThatDoesNotFit) {
  // A diagonal matrix needs no more than its input: lena = nelem + 2(m + n)
  // passes the first test and factors; one less returns 7 at once.
  const Matrix A = lusol_test::Diagonal(10, 31);
  const int need = A.nnz() + 2 * (10 + 10);
  Factorization exact(10, 10, need);
  EXPECT_EQ(exact.factor(A), 0);
  EXPECT_EQ(lusol_test::CheckLayout(exact, A), "");
  Factorization tight(10, 10, need - 1);
  EXPECT_EQ(tight.factor(A), LUSOL_INFORM_NOSTORAGE);
  EXPECT_EQ(tight.lu(LUSOL_IP_MINLEN), need);
  EXPECT_EQ(tight.lu(LUSOL_IP_INFORM), LUSOL_INFORM_NOSTORAGE);
}

TEST(LusolFactorErrors, TooLittleStorageThenSuccessAfterGrowing) {
  const Matrix A = lusol_test::RandomSparse(300, 0.02, 32);
  // Enough for the input but not for the fill.
  int lena = A.nnz() + 2 * (A.m + A.n) + 10;
  Factorization F(A.m, A.n, lena);
  ASSERT_EQ(F.factor(A), LUSOL_INFORM_NOSTORAGE);
  const int minlen = F.lu(LUSOL_IP_MINLEN);
  EXPECT_GT(minlen, lena);
  EXPECT_GT(F.lu(LUSOL_IP_NCP), 0) << "compressions were tried first";

  // Grow as recommended (with room to spare) and factor the reloaded input.
  int recommended = minlen;
  int inform = LUSOL_INFORM_NOSTORAGE;
  std::unique_ptr<Factorization> G;
  for (int attempt = 0; attempt < 10 && inform == LUSOL_INFORM_NOSTORAGE; attempt++) {
    lena = std::max(lena + lena / 2, recommended + recommended / 2);
    G.reset(new Factorization(A.m, A.n, lena));
    inform = G->factor(A);
    recommended = G->lu(LUSOL_IP_MINLEN);
  }
  ASSERT_EQ(inform, 0);
  EXPECT_EQ(lusol_test::CheckLayout(*G, A), "");
  std::vector<double> xtrue(A.n, 1.0);
  const std::vector<double> b = A.times(xtrue);
  EXPECT_LT(lusol_test::RelativeResidual(A, G->solve(b), b), 1e-10);
}

// ---------------------------------------------------------------------------
// Edge cases of the driver.
// ---------------------------------------------------------------------------
TEST(LusolFactorEdges, NoEntries) {
  Factorization F(4, 5, 100);
  EXPECT_EQ(F.factorTriplets({}, {}, {}), 1);
  EXPECT_EQ(F.lu(LUSOL_IP_NRANK), 0);
  EXPECT_EQ(F.lu(LUSOL_IP_NSING), 5);
  EXPECT_EQ(F.pa(LUSOL_RP_DUMIN), 0.0);
  for (int j = 0; j < 5; j++) EXPECT_EQ(F.w[j], 0.0);
  EXPECT_EQ(lusol_test::CheckLayout(F, Matrix(4, 5)), "");
}

TEST(LusolFactorEdges, UpperTriangularStaysInTheTriangularPhase) {
  // Upper triangular with nonzero diagonal, partial pivoting: no
  // elimination work, L empty, nUtri = m.
  Matrix A(6, 6);
  for (int j = 1; j <= 6; j++)
    for (int i = 1; i <= j; i++) A.add(i, j, i == j ? 2.0 + j : 1.0 / (i + j));
  Factorization F(6, 6, 500);
  ASSERT_EQ(F.factor(A), 0);
  EXPECT_EQ(F.lu(LUSOL_IP_NUTRI), 6);
  EXPECT_EQ(F.lu(LUSOL_IP_LENL), 0);
  EXPECT_EQ(F.lu(LUSOL_IP_NUML0), 0);
  EXPECT_EQ(F.lu(LUSOL_IP_MERSUM), 0);
  EXPECT_EQ(lusol_test::CheckLayout(F, A), "");
}

TEST(LusolFactorEdges, ZeroColumnIsLastAndMarked) {
  // Column 2 of a 3 by 3 matrix holds only a negligible value.
  Factorization F(3, 3, 100);
  EXPECT_EQ(F.factorTriplets({1, 2, 3, 2}, {1, 2, 3, 3}, {1.0, 1e-300, 3.0, 1.0}), 1);
  EXPECT_EQ(F.iq[2], 2);
  EXPECT_EQ(F.lu(LUSOL_IP_JSING), 2);
  EXPECT_LE(F.w[1], 0.0);
  EXPECT_GT(F.w[0], 0.0);
  EXPECT_GT(F.w[2], 0.0);
}

TEST(LusolFactorEdges, WithoutKeepingTheFactorsOnlyDiagonalsRemain) {
  // Only the diagonals of U are kept, at a(lena - n + k) for pivot k; their
  // product is the determinant up to sign, as with the full factors.
  const Matrix A = lusol_test::RandomSparse(40, 0.1, 41);
  Factorization keep(40, 40, 8000), nokeep(40, 40, 8000);
  nokeep.lu(LUSOL_IP_KEEPLU) = 0;
  ASSERT_EQ(keep.factor(A), 0);
  ASSERT_EQ(nokeep.factor(A), 0);
  EXPECT_EQ(nokeep.lu(LUSOL_IP_NRANK), 40);
  double logKeep = 0.0, logNokeep = 0.0;
  for (int k = 1; k <= 40; k++) {
    const int i = keep.ip[k - 1];
    logKeep += std::log(std::fabs(keep.a[keep.locr[i - 1] - 1]));
    const double d = nokeep.a[nokeep.lena - 40 + k - 1];
    logNokeep += std::log(std::fabs(d));
    EXPECT_EQ(nokeep.w[nokeep.iq[k - 1] - 1], std::fabs(d)) << "w holds the diagonal";
  }
  EXPECT_NEAR(logNokeep, logKeep, 1e-10 * std::max(1.0, std::fabs(logKeep)));
  EXPECT_EQ(nokeep.lu(LUSOL_IP_NSING), 0);
}

// With complete pivoting a column of length 1 below the threshold is passed
// over in the triangular phase; partial pivoting takes it; a unit column is
// taken by complete pivoting whatever the threshold.
TEST(LusolPivotRules, TriangularPhaseThresholds) {
  // Column 1 = (1e-3, 0), column 2 = (1, 5).
  Factorization tpp(2, 2, 100, 0), tcp(2, 2, 100, 1);
  const std::vector<int> rows = {1, 1, 2}, cols = {1, 2, 2};
  ASSERT_EQ(tpp.factorTriplets(rows, cols, {1e-3, 1.0, 5.0}), 0);
  ASSERT_EQ(tcp.factorTriplets(rows, cols, {1e-3, 1.0, 5.0}), 0);
  EXPECT_EQ(tpp.iq[0], 1);
  EXPECT_EQ(tcp.iq[0], 2);
  Factorization unit(2, 2, 100, 1);
  ASSERT_EQ(unit.factorTriplets(rows, cols, {-1.0, 100.0, 500.0}), 0);
  EXPECT_EQ(unit.iq[0], 1);
}

// Random patterns of all shapes and densities, with twin, zero and tiny
// columns, factored with either pivot type in storage that may first be too
// small: every factorization that succeeds matches A.  (With complete
// pivoting, seed 100709 once led the threshold to follow a stale value in a
// column that the step had emptied, so that no pivot passed and the rows
// left over were taken into U.)
TEST(LusolFactorRandom, PatternsShapesAndStorage) {
  std::vector<uint32_t> seeds;
  for (uint32_t s = 100700; s < 100720; s++) seeds.push_back(s);
  for (uint32_t s = 0; s < 60; s++) seeds.push_back(s);
  for (uint32_t seed : seeds) {
    std::mt19937 g(seed);
    auto U = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); };
    auto I = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    const int m = I(1, 120);
    int n = I(1, 120);
    if (I(0, 3) == 0) n = m;
    const double density = U(0.02, 1.0);
    Matrix A(m, n);
    for (int j = 1; j <= n; j++)
      for (int i = 1; i <= m; i++)
        if (U(0, 1) < density) A.add(i, j, I(0, 5) == 0 ? (double)I(-2, 2) : U(-1, 1));
    const int kind = I(0, 4);
    if (kind == 1 && n > 1)
      for (int j = 2; j <= n; j += I(2, 4)) A.cols[j - 1] = A.cols[j - 2];
    if (kind == 2) A.cols[I(1, n) - 1].clear();
    if (kind == 3)
      for (auto &c : A.cols)
        for (auto &e : c)
          if (I(0, 9) == 0) e.second *= 1e-12;
    const int pivotType = I(0, 1);
    int lena = I(0, 2) == 0 ? A.nnz() + 2 * (m + n) + I(0, 50) : 10 * A.nnz() + 4 * (m + n) + 200;
    std::unique_ptr<Factorization> F;
    int inform = LUSOL_INFORM_NOSTORAGE;
    for (int t = 0; t < 20 && inform == LUSOL_INFORM_NOSTORAGE; t++) {
      F.reset(new Factorization(m, n, lena, pivotType));
      if (I(0, 5) == 0) {
        F->pa(LUSOL_RP_DENS2) = U(0.05, 0.6);
        F->pa(LUSOL_RP_DENS1) = U(0.0, 0.6);
      }
      if (I(0, 5) == 0) F->lu(LUSOL_IP_MAXCOL) = I(1, 8);
      inform = F->factor(A);
      if (inform == LUSOL_INFORM_NOSTORAGE)
        lena = std::max(lena + lena / 3 + 10, F->lu(LUSOL_IP_MINLEN));
    }
    ASSERT_TRUE(inform == 0 || inform == 1) << "seed " << seed << " inform " << inform;
    ASSERT_EQ(lusol_test::CheckLayout(*F, A, 1e-8), "") << "seed " << seed;
    ASSERT_EQ(lusol_test::CountDependent(*F), F->lu(LUSOL_IP_NSING)) << "seed " << seed;
  }
}

}  // namespace
