// Dense update kernels: every modification keeps L C = U for the matrix C
// that the test maintains itself.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "factor/lumod.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

// The factors with declared dimension maxmod, initialised to NaN so that a
// read outside the current block would poison the checks.
struct Factors {
  int maxmod;
  std::vector<double> L, U, y, z, w;
  explicit Factors(int mm)
      : maxmod(mm),
        L(mm * mm, std::numeric_limits<double>::quiet_NaN()),
        U(mm * (mm + 1) / 2, std::numeric_limits<double>::quiet_NaN()),
        y(mm, 0.0),
        z(mm, 0.0),
        w(mm, 0.0) {}
  double &l(int i, int j) { return L[(i - 1) * maxmod + (j - 1)]; }
  double &u(int i, int j) { return U[(i - 1) * maxmod + (3 - i) * i / 2 - 1 + (j - i)]; }
  // One LUmod call on these factors with the current y, z and w.
  void Modify(int mode, int n, int krow, int kcol) {
    int mm = maxmod;
    LUmod(&mode, &mm, &n, &krow, &kcol, L.data(), U.data(), y.data(), z.data(), w.data());
  }
};

double FrobeniusOfL(Factors &f, int n) {
  double s = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) s += f.l(i, j) * f.l(i, j);
  return std::sqrt(s);
}

// max |(L C - U)(i, j)| / (||L||_F ||C||_F), U taken as zero below its
// diagonal.
double FactorError(Factors &f, const Matrix &C) {
  int n = static_cast<int>(C.size());
  if (n == 0) return 0.0;
  double normC = 0;
  for (auto &row : C)
    for (double v : row) normC += v * v;
  normC = std::sqrt(normC);
  double worst = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0;
      for (int k = 1; k <= n; ++k) s += f.l(i, k) * C[k - 1][j - 1];
      double u = j >= i ? f.u(i, j) : 0.0;
      worst = std::max(worst, std::fabs(s - u));
    }
  return worst / (FrobeniusOfL(f, n) * normC);
}

// Solution of C x = b through the factors: x = U^-1 (L b).
std::vector<double> SolveWithFactors(Factors &f, int n, const std::vector<double> &b) {
  std::vector<double> bb(b), x(f.maxmod, 0.0);
  int mode = 1, mm = f.maxmod;
  Lprod(&mode, &mm, &n, f.L.data(), bb.data(), x.data());
  Usolve(&mode, &mm, &n, f.U.data(), x.data());
  x.resize(n);
  return x;
}

// The four modifications applied to the reference matrix.
void AddRowCol(Matrix &C, const std::vector<double> &y, const std::vector<double> &z) {
  int n = static_cast<int>(C.size()) + 1;
  for (int i = 0; i < n - 1; ++i) C[i].push_back(z[i]);
  C.emplace_back(y.begin(), y.begin() + n);
}
void ReplaceCol(Matrix &C, int kcol, const std::vector<double> &z) {
  for (size_t i = 0; i < C.size(); ++i) C[i][kcol - 1] = z[i];
}
void ReplaceRow(Matrix &C, int krow, const std::vector<double> &y) {
  for (size_t j = 0; j < C.size(); ++j) C[krow - 1][j] = y[j];
}
void DeleteRowCol(Matrix &C, int krow, int kcol) {
  int n = static_cast<int>(C.size());
  Matrix D(n - 1, std::vector<double>(n - 1));
  for (int i = 1; i < n; ++i)
    for (int j = 1; j < n; ++j)
      D[i - 1][j - 1] = C[(i == krow ? n : i) - 1][(j == kcol ? n : j) - 1];
  C = D;
}

// Builds an n x n matrix row by row from random entries in [-1, 1) (each
// new row, then the new column above it; `diagonalShift` added to every
// diagonal entry), adding each row and column to the factors and to C.
void BuildByRows(Factors &f, Matrix &C, int n, std::mt19937 &gen, double diagonalShift = 0.0) {
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (int k = 1; k <= n; ++k) {
    for (int i = 0; i < k; ++i) f.y[i] = value(gen);
    if (diagonalShift != 0.0) f.y[k - 1] += diagonalShift;
    for (int i = 0; i < k - 1; ++i) f.z[i] = value(gen);
    AddRowCol(C, f.y, f.z);
    f.Modify(1, k, 0, 0);
  }
}

struct SequenceCase {
  unsigned seed;
  int maxmod;
  int steps;
};

class LumodSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(LumodSequence, RandomModificationsKeepFactorsExact) {
  const SequenceCase c = GetParam();
  std::mt19937 gen(c.seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  Factors f(c.maxmod);
  Matrix C;
  int counts[5] = {0, 0, 0, 0, 0};
  for (int step = 0; step < c.steps; ++step) {
    int n = static_cast<int>(C.size());
    int mode;
    if (n == 0) {
      mode = 1;
    } else if (n == c.maxmod) {
      mode = 2 + static_cast<int>(gen() % 3);
    } else {
      mode = 1 + static_cast<int>(gen() % 4);
    }
    int krow = 0, kcol = 0;
    switch (mode) {
      case 1: {
        for (int i = 0; i < n + 1; ++i) f.y[i] = value(gen);
        for (int i = 0; i < n; ++i) f.z[i] = value(gen);
        AddRowCol(C, f.y, f.z);
        f.Modify(mode, n + 1, krow, kcol);
        break;
      }
      case 2: {
        kcol = 1 + static_cast<int>(gen() % n);
        for (int i = 0; i < n; ++i) f.z[i] = value(gen);
        ReplaceCol(C, kcol, f.z);
        f.Modify(mode, n, krow, kcol);
        break;
      }
      case 3: {
        krow = 1 + static_cast<int>(gen() % n);
        for (int i = 0; i < n; ++i) f.y[i] = value(gen);
        ReplaceRow(C, krow, f.y);
        f.Modify(mode, n, krow, kcol);
        break;
      }
      case 4: {
        krow = 1 + static_cast<int>(gen() % n);
        kcol = 1 + static_cast<int>(gen() % n);
        DeleteRowCol(C, krow, kcol);
        f.Modify(mode, n, krow, kcol);
        break;
      }
    }
    ++counts[mode];
    ASSERT_LE(FactorError(f, C), 1e-12) << "step " << step << " mode " << mode;
  }
  for (int mode = 1; mode <= 4; ++mode) EXPECT_GT(counts[mode], 0) << "mode " << mode;
}

INSTANTIATE_TEST_SUITE_P(Seeds, LumodSequence,
                         ::testing::Values(SequenceCase{1u, 1, 60}, SequenceCase{2u, 2, 100},
                                           SequenceCase{3u, 6, 300}, SequenceCase{4u, 12, 400},
                                           SequenceCase{5u, 30, 400}),
                         [](const ::testing::TestParamInfo<SequenceCase> &info) {
                           return "maxmod" + std::to_string(info.param.maxmod);
                         });

// A well-conditioned matrix built row by row: solving through the factors
// reproduces a known solution.
TEST(Lumod, SolvesThroughFactorsReproduceKnownSolution) {
  const int maxmod = 8, n = 8;
  Factors f(maxmod);
  Matrix C;
  std::mt19937 gen(7);
  BuildByRows(f, C, n, gen, 10.0);  // dominant diagonal
  std::vector<double> xTrue(n), b(n, 0.0);
  for (int i = 0; i < n; ++i) xTrue[i] = i + 1.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) b[i] += C[i][j] * xTrue[j];
  std::vector<double> x = SolveWithFactors(f, n, b);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], xTrue[i], 1e-12 * n);

  // The transposed products and solves: C' x = b is x = L' U'^-1 b.
  std::vector<double> bt(n, 0.0), t(maxmod, 0.0), xt(maxmod, 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) bt[j] += C[i][j] * xTrue[i];
  for (int i = 0; i < n; ++i) t[i] = bt[i];
  int two = 2, mm = maxmod, nn = n;
  Usolve(&two, &mm, &nn, f.U.data(), t.data());
  Lprod(&two, &mm, &nn, f.L.data(), t.data(), xt.data());
  for (int i = 0; i < n; ++i) EXPECT_NEAR(xt[i], xTrue[i], 1e-12 * n);
}

TEST(Lumod, AddingFirstRowSetsUnitLAndDiagonal) {
  Factors f(4);
  f.y[0] = -3.5;
  f.Modify(1, 1, 0, 0);
  EXPECT_EQ(f.l(1, 1), 1.0);
  EXPECT_EQ(f.u(1, 1), -3.5);
}

TEST(Lumod, ReplacingLastColumnOnlyRewritesLastColumnOfU) {
  const int maxmod = 5, n = 4;
  Factors f(maxmod);
  Matrix C;
  std::mt19937 gen(11);
  BuildByRows(f, C, n, gen);
  Factors before = f;
  const int kcol = n;
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (int i = 0; i < n; ++i) f.z[i] = value(gen);
  ReplaceCol(C, kcol, f.z);
  f.Modify(2, n, 0, kcol);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      EXPECT_EQ(f.l(i, j), before.l(i, j));
      if (j >= i && j < n) EXPECT_EQ(f.u(i, j), before.u(i, j));
    }
  EXPECT_LE(FactorError(f, C), 1e-12);
}

TEST(Lumod, DeletingLastRowAndColumn) {
  const int maxmod = 6, n = 5;
  Factors f(maxmod);
  Matrix C;
  std::mt19937 gen(13);
  BuildByRows(f, C, n, gen);
  DeleteRowCol(C, n, n);
  f.Modify(4, n, n, n);
  EXPECT_EQ(C.size(), static_cast<size_t>(n - 1));
  EXPECT_LE(FactorError(f, C), 1e-12);
}

TEST(Lumod, ElmgenTreatsTinyPairAsZero) {
  struct Case {
    double x, y;
    double cs, sn, xOut;
  };
  const double tiny = 1e-4 * LUMOD_EPS;
  const Case cases[] = {
      {tiny, tiny, 0.0, 0.0, 0.0},       // both at the bound: zeroed
      {tiny / 2, tiny, 0.0, 0.0, 0.0},   // |y| > |x| but still negligible
      {2.0, 1.0, 0.0, -0.5, 2.0},        // plain step
      {1.0, 4.0, -1.0, -0.25, 4.0},      // interchange step
      {-2.0, -2.0, 0.0, -1.0, -2.0},     // ties keep x as the pivot
  };
  for (const Case &c : cases) {
    double x = c.x, y = c.y, eps = LUMOD_EPS, cs = 99, sn = 99;
    elmgen(&x, &y, &eps, &cs, &sn);
    EXPECT_EQ(cs, c.cs) << c.x << " " << c.y;
    EXPECT_EQ(sn, c.sn) << c.x << " " << c.y;
    EXPECT_EQ(x, c.xOut) << c.x << " " << c.y;
    EXPECT_EQ(y, 0.0);
  }
}

TEST(Lumod, ElmAppliesPlainAndInterchangeSteps) {
  int n = 3;
  double cs = 0.0, sn = 2.0;
  double x[3] = {1, 2, 3}, y[3] = {10, 20, 30};
  elm(&n, x, y, &cs, &sn);
  EXPECT_EQ(y[0], 12.0);
  EXPECT_EQ(y[2], 36.0);
  EXPECT_EQ(x[1], 2.0);
  cs = -1.0;
  double a[3] = {1, 2, 3}, b[3] = {10, 20, 30};
  elm(&n, a, b, &cs, &sn);  // (a, b) = (b, a + 2 b)
  EXPECT_EQ(a[0], 10.0);
  EXPECT_EQ(b[0], 21.0);
  EXPECT_EQ(b[2], 63.0);
  sn = 0.0;
  elm(&n, a, b, &cs, &sn);  // plain swap
  EXPECT_EQ(a[1], 42.0);
  EXPECT_EQ(b[1], 20.0);
}

}  // namespace
