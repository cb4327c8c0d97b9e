// Column replacement of the sparse LU kernels: long random sequences checked
// against fresh factorizations and against the layout, dependent columns and
// their repair, and the return codes of the update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "factor/test_lusol_support.h"

using lusol_test::Factorization;
using lusol_test::Matrix;

namespace {

std::vector<double> Dense(const Matrix &A, int j) {
  std::vector<double> col(A.m, 0.0);
  for (const auto &e : A.cols[j - 1]) col[e.first - 1] = e.second;
  return col;
}

void SetColumn(Matrix &A, int j, const std::vector<double> &col) {
  A.cols[j - 1].clear();
  for (int i = 1; i <= A.m; i++)
    if (col[i - 1] != 0.0) A.add(i, j, col[i - 1]);
}

double RelativeDifference(const std::vector<double> &x, const std::vector<double> &y) {
  double diff = 0.0, norm = 0.0;
  for (size_t i = 0; i < x.size(); i++) {
    diff = std::max(diff, std::fabs(x[i] - y[i]));
    norm = std::max(norm, std::fabs(y[i]));
  }
  return diff / std::max(norm, 1e-300);
}

// The row of the dominant entry of every column of a RandomSparse matrix.
std::vector<int> DominantRows(const Matrix &A) {
  std::vector<int> rows(A.n);
  for (int j = 1; j <= A.n; j++) {
    double best = -1.0;
    for (const auto &e : A.cols[j - 1])
      if (std::fabs(e.second) > best) {
        best = std::fabs(e.second);
        rows[j - 1] = e.first;
      }
  }
  return rows;
}

class LusolRandomReplacements : public testing::TestWithParam<int> {};

// The largest magnitude in the rows of U.
double UMagnitude(const Factorization &F) {
  double big = 0.0;
  for (int i = 1; i <= F.m; i++)
    for (int l = F.locr[i - 1]; l < F.locr[i - 1] + F.lenr[i - 1]; l++)
      big = std::max(big, std::fabs(F.a[l - 1]));
  return big;
}

// 300 random replacements on a sparse 100 by 100 matrix; after each one the
// layout and the reported bound on U are checked and the solves with A and A' agree with those of a fresh
// factorization.
TEST_P(LusolRandomReplacements, AgreeWithFreshFactorizations) {
  const int pivotType = GetParam();
  const int n = 100;
  Matrix A = lusol_test::RandomSparse(n, 0.03, 51);
  const std::vector<int> dominant = DominantRows(A);
  std::mt19937 gen(77);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> pick(1, n);

  const int lena = 12000;
  Factorization F(n, n, lena, pivotType);
  ASSERT_EQ(F.factor(A), 0);
  int compressions = 0, refactorizations = 0;

  for (int update = 1; update <= 300; update++) {
    // A new column j keeps a dominant entry in the same row, so that the
    // matrix stays nonsingular and well conditioned.
    const int j = pick(gen);
    std::vector<double> col(n, 0.0);
    col[dominant[j - 1] - 1] = (gen() & 1u) ? 3.0 + u(gen) : -3.0 - u(gen);
    for (int t = 0; t < 4; t++) col[pick(gen) - 1] += 0.5 * u(gen);
    SetColumn(A, j, col);

    const int ncpBefore = F.lu(LUSOL_IP_NCP);
    const int nupdat = F.lu(LUSOL_IP_NUPDAT);
    const double umaxBefore = UMagnitude(F);
    const int inform = F.replace(j, col);
    if (inform == 0) {
      // Every element of U is an old one or one the update reported writing.
      ASSERT_LE(UMagnitude(F), std::max(umaxBefore, F.pa(LUSOL_RP_UWRITTEN))) << update;
    }
    EXPECT_EQ(F.lu(LUSOL_IP_NUPDAT), nupdat + 1);
    if (inform == LUSOL_INFORM_NOSTORAGE) {
      // The update ran out of room: refactor, as the LUSOL basis method does.
      ASSERT_EQ(F.factor(A), 0);
      refactorizations++;
    } else {
      ASSERT_EQ(inform, 0) << "update " << update;
      compressions += F.lu(LUSOL_IP_NCP) - ncpBefore;
    }
    ASSERT_EQ(lusol_test::CheckLayout(F, A, 1e-9, 4), "") << "update " << update;
    ASSERT_LE(lusol_test::MaxUpdateMultiplier(F), F.pa(LUSOL_RP_LTOL2) * (1 + 1e-12));

    Factorization fresh(n, n, lena, pivotType);
    ASSERT_EQ(fresh.factor(A), 0);
    std::vector<double> b(n);
    for (double &t : b) t = u(gen);
    const std::vector<double> x = F.solve(b), xf = fresh.solve(b);
    ASSERT_LT(RelativeDifference(x, xf), 1e-8) << "update " << update;
    const std::vector<double> y = F.solveT(b), yf = fresh.solveT(b);
    ASSERT_LT(RelativeDifference(y, yf), 1e-8) << "update " << update;
    ASSERT_LT(lusol_test::RelativeResidual(A, x, b), 1e-10);
  }
  EXPECT_GT(compressions, 0) << "the sequence compressed the row file";
  RecordProperty("refactorizations", refactorizations);
}

INSTANTIATE_TEST_SUITE_P(PivotTypes, LusolRandomReplacements, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int> &info) {
                           return std::string(info.param == 0 ? "TPP" : "TCP");
                         });

// A dependent new column lowers the rank (-1); putting back an independent
// one raises it again (+1); both leave factors that match A.
TEST(LusolReplace, DependentColumnAndRepair) {
  const int n = 30;
  Matrix A = lusol_test::RandomSparse(n, 0.1, 61);
  Factorization F(n, n, 8000);
  ASSERT_EQ(F.factor(A), 0);
  const std::vector<double> original = Dense(A, 9);

  // Column 9 becomes a copy of column 4.
  const std::vector<double> copy = Dense(A, 4);
  SetColumn(A, 9, copy);
  double diag = -1.0, vnorm = -1.0;
  EXPECT_EQ(F.replace(9, copy, 2, &diag, &vnorm), LUSOL_INFORM_RANKLOSS);
  EXPECT_EQ(F.lu(LUSOL_IP_NRANK), n - 1);
  EXPECT_EQ(F.lu(LUSOL_IP_INFORM), LUSOL_INFORM_RANKLOSS);
  EXPECT_EQ(lusol_test::CheckLayout(F, A), "");
  EXPECT_EQ(F.iq[n - 1], 9) << "the dependent column leaves the triangle";

  // The repair: the original column again.
  SetColumn(A, 9, original);
  EXPECT_EQ(F.replace(9, original, 2, &diag, &vnorm), LUSOL_INFORM_SINGULAR);
  EXPECT_EQ(F.lu(LUSOL_IP_NRANK), n);
  EXPECT_EQ(lusol_test::CheckLayout(F, A), "");
  EXPECT_GT(std::fabs(diag), 0.0);
  std::vector<double> b(n, 1.0);
  int inform = -1;
  const std::vector<double> x = F.solve(b, &inform);
  EXPECT_EQ(inform, 0);
  EXPECT_LT(lusol_test::RelativeResidual(A, x, b), 1e-10);
}

// A zero new column: no element above or below the rank, vnorm = 0, the
// rank falls by one.
TEST(LusolReplace, ZeroColumnLowersTheRank) {
  const int n = 20;
  Matrix A = lusol_test::RandomSparse(n, 0.15, 62);
  Factorization F(n, n, 5000);
  ASSERT_EQ(F.factor(A), 0);
  const std::vector<double> zero(n, 0.0);
  SetColumn(A, 5, zero);
  double diag = -1.0, vnorm = -1.0;
  EXPECT_EQ(F.replace(5, zero, 2, &diag, &vnorm), LUSOL_INFORM_RANKLOSS);
  EXPECT_EQ(vnorm, 0.0);
  EXPECT_EQ(F.lu(LUSOL_IP_NRANK), n - 1);
  EXPECT_EQ(lusol_test::CheckLayout(F, A), "");
  // Replacing it by zero again changes nothing: the old column is already
  // outside the triangle.
  EXPECT_EQ(F.replace(5, zero, 2, &diag, &vnorm), 0);
  EXPECT_EQ(F.lu(LUSOL_IP_NRANK), n - 1);
  EXPECT_EQ(lusol_test::CheckLayout(F, A), "");
}

// Replacing a column by itself returns 0 and leaves the solves unchanged.
TEST(LusolReplace, ColumnBySelf) {
  const int n = 40;
  const Matrix A = lusol_test::RandomSparse(n, 0.08, 63);
  Factorization F(n, n, 8000);
  ASSERT_EQ(F.factor(A), 0);
  std::vector<double> b(n);
  for (int i = 0; i < n; i++) b[i] = std::sin(1.0 + i);
  const std::vector<double> before = F.solve(b);
  for (int j : {1, 17, 40}) {
    EXPECT_EQ(F.replace(j, Dense(A, j)), 0);
    EXPECT_EQ(lusol_test::CheckLayout(F, A), "");
  }
  EXPECT_LT(RelativeDifference(F.solve(b), before), 1e-12);
}

// mode2 = 1 (the new column itself) and mode2 = 2 (L^-1 times it, from the
// last solve) give the same factors.
TEST(LusolReplace, ColumnOrItsTransformGiveTheSameUpdate) {
  const int n = 50;
  Matrix A = lusol_test::RandomSparse(n, 0.06, 64);
  Factorization F1(n, n, 9000), F2(n, n, 9000);
  ASSERT_EQ(F1.factor(A), 0);
  ASSERT_EQ(F2.factor(A), 0);
  std::vector<double> col = Dense(A, 12);
  for (int i = 0; i < n; i += 7) col[i] += 0.25;
  SetColumn(A, 12, col);
  EXPECT_EQ(F1.replace(12, col, 1), 0);
  EXPECT_EQ(F2.replace(12, col, 2), 0);
  EXPECT_EQ(F1.ip, F2.ip);
  EXPECT_EQ(F1.iq, F2.iq);
  EXPECT_EQ(F1.lu(LUSOL_IP_LENL), F2.lu(LUSOL_IP_LENL));
  EXPECT_EQ(F1.lu(LUSOL_IP_LENU), F2.lu(LUSOL_IP_LENU));
  EXPECT_EQ(lusol_test::CheckLayout(F1, A), "");
  EXPECT_EQ(lusol_test::CheckLayout(F2, A), "");
}

// jrep outside 1..n: code 8, nothing changed but the update counter.
TEST(LusolReplace, ColumnOutOfRange) {
  const int n = 10;
  const Matrix A = lusol_test::RandomSparse(n, 0.2, 65);
  Factorization F(n, n, 2000);
  ASSERT_EQ(F.factor(A), 0);
  const std::vector<double> a0 = F.a;
  const std::vector<int> ip0 = F.ip, iq0 = F.iq;
  const std::vector<double> col(n, 1.0);
  for (int jrep : {0, n + 1}) {
    const int nupdat = F.lu(LUSOL_IP_NUPDAT);
    EXPECT_EQ(F.replace(jrep, col, 1), LUSOL_INFORM_FAILURE);
    EXPECT_EQ(F.lu(LUSOL_IP_INFORM), LUSOL_INFORM_FAILURE);
    EXPECT_EQ(F.lu(LUSOL_IP_NUPDAT), nupdat + 1);
  }
  EXPECT_EQ(F.a, a0);
  EXPECT_EQ(F.ip, ip0);
  EXPECT_EQ(F.iq, iq0);
  EXPECT_EQ(lusol_test::CheckLayout(F, A), "");
}

// Updates of a rectangular factorization keep L^-1 A = U.
TEST(LusolReplace, RectangularShapes) {
  for (const auto &shape : {std::make_pair(60, 40), std::make_pair(40, 60)}) {
    Matrix A = lusol_test::RandomRectangular(shape.first, shape.second, 0.05, 66);
    Factorization F(A.m, A.n, 10000);
    const int inform = F.factor(A);
    ASSERT_TRUE(inform == 0 || inform == 1);
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int update = 0; update < 30; update++) {
      const int j = 1 + (7 * update) % A.n;
      std::vector<double> col(A.m, 0.0);
      for (int t = 0; t < 5; t++) col[(13 * update + 5 * t) % A.m] = 1.0 + u(gen);
      SetColumn(A, j, col);
      const int code = F.replace(j, col);
      ASSERT_TRUE(code >= -1 && code <= 1) << code;
      ASSERT_EQ(lusol_test::CheckLayout(F, A), "") << shape.first << "x" << shape.second << " "
                                                    << update;
    }
  }
}

// Regression: a dense finish that meets a zero column must leave nothing
// stale in the row file.  Many updates afterwards force compressions of the
// row file; every factor layout and every solve must stay right.
TEST(LusolReplace, DenseFinishWithZeroColumnThenCompressions) {
  const int n = 30;
  Matrix A = lusol_test::DenseRandom(n, n, 71);
  A.cols[6].clear();  // column 7 is zero
  Factorization F(n, n, 4000);
  ASSERT_EQ(F.factor(A), 1);
  ASSERT_GT(F.lu(LUSOL_IP_NDENS2), 0) << "the dense finish was used";
  ASSERT_EQ(F.lu(LUSOL_IP_NRANK), n - 1);
  ASSERT_EQ(lusol_test::CheckLayout(F, A), "");

  std::mt19937 gen(8);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto randomColumn = [&] {
    std::vector<double> col(n);
    for (double &t : col) t = u(gen);
    return col;
  };

  // The zero column gets an independent one: the rank rises.
  std::vector<double> col = randomColumn();
  SetColumn(A, 7, col);
  ASSERT_EQ(F.replace(7, col), LUSOL_INFORM_SINGULAR);
  ASSERT_EQ(lusol_test::CheckLayout(F, A), "");

  int update = 0;
  while (F.lu(LUSOL_IP_NCP) < 3 && update < 200) {
    update++;
    const int j = 1 + (update * 11) % n;
    col = randomColumn();
    SetColumn(A, j, col);
    ASSERT_EQ(F.replace(j, col), 0) << "update " << update;
    ASSERT_EQ(lusol_test::CheckLayout(F, A), "") << "update " << update;
    std::vector<double> b = randomColumn();
    int inform = -1;
    const std::vector<double> x = F.solve(b, &inform);
    ASSERT_EQ(inform, 0);
    ASSERT_LT(lusol_test::RelativeResidual(A, x, b), 1e-10) << "update " << update;
    const std::vector<double> y = F.solveT(b, &inform);
    ASSERT_LT(lusol_test::RelativeResidual(A, y, b, true), 1e-10) << "update " << update;
  }
  EXPECT_GE(F.lu(LUSOL_IP_NCP), 3) << "the row file was compressed repeatedly";
}

// Too little storage for an update: code 7; a refactorization with more
// storage then succeeds.
TEST(LusolReplace, StorageRunsOutThenRefactor) {
  const int n = 40;
  Matrix A = lusol_test::DenseRandom(n, n, 81);
  // The smallest storage (in steps of 2%) in which A factors, so that the
  // updates soon run out of room.
  Factorization probe(n, n, 20000);
  ASSERT_EQ(probe.factor(A), 0);
  int lena = probe.lu(LUSOL_IP_LENL) + probe.lu(LUSOL_IP_LENU) + 2 * (2 * n);
  std::unique_ptr<Factorization> fit;
  for (;; lena += lena / 50) {
    fit.reset(new Factorization(n, n, lena));
    const int code = fit->factor(A);
    if (code == 0) break;
    ASSERT_EQ(code, LUSOL_INFORM_NOSTORAGE);
  }
  Factorization &F = *fit;
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int inform = 0, update = 0;
  while (inform != LUSOL_INFORM_NOSTORAGE && update < 100) {
    update++;
    std::vector<double> col(n);
    for (double &t : col) t = u(gen);
    const int j = 1 + (update * 7) % n;
    SetColumn(A, j, col);
    inform = F.replace(j, col);
    ASSERT_TRUE(inform == 0 || inform == LUSOL_INFORM_NOSTORAGE) << inform;
  }
  ASSERT_EQ(inform, LUSOL_INFORM_NOSTORAGE);
  EXPECT_EQ(F.lu(LUSOL_IP_INFORM), LUSOL_INFORM_NOSTORAGE);
  Factorization G(n, n, 4 * lena);
  ASSERT_EQ(G.factor(A), 0);
  EXPECT_EQ(lusol_test::CheckLayout(G, A), "");
}

// A new column whose diagonal comes out tiny (below Utol1) but not
// negligible: the row keeps elements, yet the rank falls.
TEST(LusolReplace, TinyDiagonalLowersTheRank) {
  const int n = 25;
  Matrix A = lusol_test::RandomSparse(n, 0.12, 67);
  Factorization F(n, n, 6000);
  ASSERT_EQ(F.factor(A), 0);
  std::vector<double> col = Dense(A, 3);
  for (const auto &e : A.cols[10]) col[e.first - 1] += 2.0 * e.second;
  col[0] += 3e-12;  // not negligible, but the new diagonal is far below Utol1
  SetColumn(A, 8, col);
  EXPECT_EQ(F.replace(8, col), LUSOL_INFORM_RANKLOSS);
  EXPECT_EQ(F.lu(LUSOL_IP_NRANK), n - 1);
  EXPECT_EQ(lusol_test::CheckLayout(F, A, 1e-8), "");
}

// mode1 = 0: the old column is known to be zero (nothing to remove); mode2 =
// 0: the new column is zero (v unused).
TEST(LusolReplace, ZeroOldOrNewColumnModes) {
  const int n = 20;
  Matrix A = lusol_test::RandomSparse(n, 0.15, 68);
  Factorization F(n, n, 5000);
  ASSERT_EQ(F.factor(A), 0);
  const std::vector<double> original = Dense(A, 6);

  // Column 6 becomes zero, with the new column declared zero (mode2 = 0).
  SetColumn(A, 6, std::vector<double>(n, 0.0));
  int mode1 = 1, mode2 = 0, jrep = 6, inform = -99;
  double diag = -1.0, vnorm = -1.0;
  lu8rpc(&mode1, &mode2, &F.m, &F.n, &jrep, F.v.data(), nullptr, &F.lena, F.luparm, F.parmlu,
         F.a.data(), F.indc.data(), F.indr.data(), F.ip.data(), F.iq.data(), F.lenc.data(),
         F.lenr.data(), F.locc.data(), F.locr.data(), &inform, &diag, &vnorm);
  EXPECT_EQ(inform, LUSOL_INFORM_RANKLOSS);
  EXPECT_EQ(vnorm, 0.0);
  EXPECT_EQ(lusol_test::CheckLayout(F, A), "");

  // The original column comes back with the old one declared zero (mode1 = 0).
  SetColumn(A, 6, original);
  F.solve(original);
  mode1 = 0;
  mode2 = 2;
  lu8rpc(&mode1, &mode2, &F.m, &F.n, &jrep, F.v.data(), nullptr, &F.lena, F.luparm, F.parmlu,
         F.a.data(), F.indc.data(), F.indr.data(), F.ip.data(), F.iq.data(), F.lenc.data(),
         F.lenr.data(), F.locc.data(), F.locr.data(), &inform, &diag, &vnorm);
  EXPECT_EQ(inform, LUSOL_INFORM_SINGULAR);
  EXPECT_EQ(F.lu(LUSOL_IP_NRANK), n);
  EXPECT_EQ(lusol_test::CheckLayout(F, A), "");
  std::vector<double> b(n, 1.0);
  EXPECT_LT(lusol_test::RelativeResidual(A, F.solve(b), b), 1e-10);
}

// An update whose new diagonal is much larger than the new column (here by
// a relative tolerance made huge) is judged unstable: code 2, factors
// complete.
TEST(LusolReplace, UnstableUpdate) {
  const int n = 30;
  Matrix A = lusol_test::RandomSparse(n, 0.1, 69);
  Factorization F(n, n, 8000);
  ASSERT_EQ(F.factor(A), 0);
  F.pa(LUSOL_RP_UTOL2) = 1e6;
  // Column iq(1) stands before the last row its new (full) column reaches,
  // so the forward sweep runs.
  std::vector<double> col(n, 1.0);
  const int jrep = F.iq[0];
  SetColumn(A, jrep, col);
  EXPECT_EQ(F.replace(jrep, col), LUSOL_INFORM_UNSTABLE);
  EXPECT_EQ(F.lu(LUSOL_IP_INFORM), LUSOL_INFORM_UNSTABLE);
  for (int j = 0; j < n; j++) EXPECT_EQ(F.locc[j], 0);
}

// A tall factorization of full column rank keeps its rank when the new
// column reaches below it: the new pivot row replaces the old row.
TEST(LusolReplace, TallFullColumnRankKeepsItsRank) {
  Matrix A = lusol_test::RandomRectangular(50, 20, 0.05, 70);
  Factorization F(50, 20, 6000);
  ASSERT_EQ(F.factor(A), 0);
  ASSERT_EQ(F.lu(LUSOL_IP_NRANK), 20);
  for (int j : {F.iq[0], F.iq[10], F.iq[19]}) {
    std::vector<double> col(50, 0.0);
    // Rows beyond the rank only: L^-1 col has its part below the rank.
    for (int k = 21; k <= 50; k += 6) col[F.ip[k - 1] - 1] = 1.0 + 0.1 * k;
    SetColumn(A, j, col);
    EXPECT_EQ(F.replace(j, col), 0);
    EXPECT_EQ(F.lu(LUSOL_IP_NRANK), 20);
    EXPECT_EQ(lusol_test::CheckLayout(F, A), "");
    std::vector<double> x(20, 1.0);
    const std::vector<double> b = A.times(x);
    EXPECT_LT(lusol_test::RelativeResidual(A, F.solve(b), b), 1e-10);
  }
}

// Random small shapes (square, tall, wide), patterns with twin, zero and
// tiny columns, both pivot types and tight storage, each followed by random
// replacements (zero, copied and random columns, both forms of the new
// column); the layout is checked after the factorization and after every
// update, refactoring on the codes the LUSOL basis method refactors on.
TEST(LusolReplace, RandomShapesAndUpdateSequences) {
  for (uint32_t seed = 0; seed < 400; seed++) {
    std::mt19937 gen(seed);
    auto U = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); };
    auto I = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    const int m = I(1, 30);
    const int n = I(0, 3) == 0 ? m : I(1, 30);
    const double density = U(0.05, 1.0);
    Matrix A(m, n);
    for (int j = 1; j <= n; j++)
      for (int i = 1; i <= m; i++)
        if (U(0, 1) < density) A.add(i, j, I(0, 5) == 0 ? (double)I(-2, 2) : U(-1, 1));
    const int kind = I(0, 3);
    if (kind == 1)
      for (int j = 2; j <= n; j += I(2, 4)) A.cols[j - 1] = A.cols[j - 2];
    if (kind == 2) A.cols[I(1, n) - 1].clear();
    if (kind == 3)
      for (auto &c : A.cols)
        for (auto &e : c)
          if (I(0, 9) == 0) e.second *= 1e-12;
    const int pivotType = I(0, 1);
    int lena = I(0, 2) == 0 ? A.nnz() + 2 * (m + n) + I(0, 40) : 10 * A.nnz() + 4 * (m + n) + 200;
    std::unique_ptr<Factorization> F;
    auto refactor = [&]() -> int {
      int inform = LUSOL_INFORM_NOSTORAGE;
      for (int t = 0; t < 20 && inform == LUSOL_INFORM_NOSTORAGE; t++) {
        F.reset(new Factorization(m, n, lena, pivotType));
        inform = F->factor(A);
        if (inform == LUSOL_INFORM_NOSTORAGE)
          lena = std::max(lena + lena / 3 + 10, F->lu(LUSOL_IP_MINLEN));
      }
      return inform;
    };
    const int inform = refactor();
    ASSERT_TRUE(inform == 0 || inform == 1) << "seed " << seed << " inform " << inform;
    ASSERT_EQ(lusol_test::CheckLayout(*F, A, 1e-8), "") << "seed " << seed;

    const int updates = I(0, 30);
    for (int u = 0; u < updates; u++) {
      const int j = I(1, n);
      std::vector<double> col(m, 0.0);
      const int colKind = I(0, 3);
      if (colKind == 1) {
        const int k = I(1, n);
        for (const auto &e : A.cols[k - 1]) col[e.first - 1] = e.second;
      } else if (colKind >= 2) {
        for (int i = 0; i < m; i++)
          if (U(0, 1) < density) col[i] = U(-1, 1);
      }
      SetColumn(A, j, col);
      const int code = F->replace(j, col, I(1, 2));
      if (code == LUSOL_INFORM_UNSTABLE || code == LUSOL_INFORM_NOSTORAGE) {
        const int again = refactor();
        ASSERT_TRUE(again == 0 || again == 1) << "seed " << seed;
      } else {
        ASSERT_TRUE(code >= -1 && code <= 1) << "seed " << seed << " update " << u << " code "
                                             << code;
      }
      ASSERT_EQ(lusol_test::CheckLayout(*F, A, 1e-7), "") << "seed " << seed << " update " << u;
    }
  }
}

}  // namespace

namespace {

// The singularity tests of a replacement, on hand-worked 3 by 3 cases with
// the basis method's tolerances (Utol1 = Utol2 = 1e-11).  The new diagonal
// of the replaced column is judged twice: absolutely (|diag| <= Utol1) and
// against the new column (|diag| <= Utol2 vnorm, vnorm the sum of the
// magnitudes of L^-1 times the new column).  Either makes the column
// dependent: it leaves the triangle and the rank falls by one.
TEST(LusolReplace, NewDiagonalIsJudgedAbsolutelyAndAgainstTheNewColumn) {
  const double p20 = std::ldexp(1.0, 20), m20 = std::ldexp(1.0, -20), m14 = std::ldexp(1.0, -14);
  struct Case {
    const char *title;
    bool sweep;                 // false: A = I; true: A = I + e1 e2' (U has an element off the diagonal)
    int jrep;                   // the column replaced
    std::vector<double> column; // the new column
    int inform;
    double diag, vnorm;         // worked out by hand
  } cases[] = {
      // A = I, column 3 := (p, p, d).  L = I, so v = the column; the row of
      // column 3 keeps only d: diag = d, vnorm = 2p + d.
      // 1e-6 > Utol1, but 1e-6 <= 1e-11 (2e6 + 1e-6) = 2e-5: dependent.
      {"tiny against its column", false, 3, {1e6, 1e6, 1e-6}, LUSOL_INFORM_RANKLOSS, 1e-6, 2e6 + 1e-6},
      // 1e-4 > 2e-5: kept.
      {"large enough against its column", false, 3, {1e6, 1e6, 1e-4}, 0, 1e-4, 2e6 + 1e-4},
      // The same 1e-6 against a small column (2e-11): kept.
      {"the same diagonal in a small column", false, 3, {1.0, 1.0, 1e-6}, 0, 1e-6, 2.0 + 1e-6},
      // 1e-12 <= Utol1: dependent whatever the column.
      {"below the absolute tolerance", false, 3, {1.0, 1.0, 1e-12}, LUSOL_INFORM_RANKLOSS, 1e-12, 2.0 + 1e-12},
      // A = [1 1 0; 0 1 0; 0 0 1], column 1 := (2^20 + d, 2^20, 2^20).  Row
      // 1 keeps its element in column 2 and goes last with column 1; the
      // sweep subtracts row 2 (pivot 1 in column 2, element 2^20 in column
      // 1) and leaves diag = (2^20 + d) - 2^20 = d = det of the new matrix;
      // vnorm = 3 2^20 + d.  d = 2^-20 (9.5e-7) <= 1e-11 vnorm (3.1e-5):
      // dependent.
      {"tiny after the sweep", true, 1, {p20 + m20, p20, p20}, LUSOL_INFORM_RANKLOSS, m20, 3 * p20 + m20},
      // d = 2^-14 (6.1e-5) > 3.1e-5: kept.
      {"large enough after the sweep", true, 1, {p20 + m14, p20, p20}, 0, m14, 3 * p20 + m14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    Matrix A(3, 3);
    for (int j = 1; j <= 3; j++) A.add(j, j, 1.0);
    if (c.sweep) A.add(1, 2, 1.0);
    Factorization F(3, 3, 200);
    ASSERT_EQ(F.factor(A), 0);
    ASSERT_EQ(F.pa(LUSOL_RP_UTOL1), 1e-11);
    ASSERT_EQ(F.pa(LUSOL_RP_UTOL2), 1e-11);
    SetColumn(A, c.jrep, c.column);
    double diag = 0.0, vnorm = 0.0;
    EXPECT_EQ(F.replace(c.jrep, c.column, 2, &diag, &vnorm), c.inform);
    EXPECT_EQ(F.lu(LUSOL_IP_INFORM), c.inform);
    EXPECT_DOUBLE_EQ(diag, c.diag);
    EXPECT_DOUBLE_EQ(vnorm, c.vnorm);
    EXPECT_EQ(lusol_test::CheckLayout(F, A, 1e-9), "");
    if (c.inform == LUSOL_INFORM_RANKLOSS) {
      EXPECT_EQ(F.lu(LUSOL_IP_NRANK), 2);
      EXPECT_EQ(F.iq[2], c.jrep) << "the dependent column leaves the triangle";
    } else {
      EXPECT_EQ(F.lu(LUSOL_IP_NRANK), 3);
      // The kept factors solve with the new matrix (x = 1 is the truth).
      const std::vector<double> b = A.times({1.0, 1.0, 1.0});
      int inform = -1;
      const std::vector<double> x = F.solve(b, &inform);
      EXPECT_EQ(inform, 0);
      for (double xi : x) EXPECT_NEAR(xi, 1.0, 1e-6);
    }
  }
}

}  // namespace
