// Checks of the problem library itself, without the solver: every analytic
// Jacobian against central differences of F, the stored structure, the
// listed solutions against the problems' own min-map residual, and the
// claims the comments make about Lemke's scheme (by the dense reference
// implementation).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "problems/problems.h"
#include "problems/reference_lemke.h"

namespace tolmir_problems {
namespace {

class LibraryTest : public ::testing::TestWithParam<RegistryEntry> {};

// A point near the start inside the domain, off the lower bounds where the
// box leaves room (F of several problems is undefined at zero).
std::vector<double> ProbePoint(const Problem &p) {
  std::vector<double> x = p.start;
  for (int i = 0; i < p.n; ++i) {
    if (!(p.lower[i] <= p.upper[i])) continue;
    x[i] = std::min(std::max(x[i], p.lower[i]), p.upper[i]);
    if (p.lower[i] > -kInfinity && x[i] - p.lower[i] < 0.1 && p.upper[i] - p.lower[i] > 0.2) {
      x[i] = p.lower[i] + 0.1 + 0.01 * (i % 7);
    }
  }
  return x;
}

TEST_P(LibraryTest, JacobianStructureAndValuesMatchCentralDifferences) {
  const Problem p = GetParam().make();
  ASSERT_EQ(p.name, GetParam().name);
  ASSERT_GT(p.n, 0);
  ASSERT_EQ(static_cast<int>(p.lower.size()), p.n);
  ASSERT_EQ(static_cast<int>(p.upper.size()), p.n);
  ASSERT_EQ(static_cast<int>(p.start.size()), p.n);

  const std::vector<double> x = ProbePoint(p);
  std::vector<double> f(p.n);
  ASSERT_EQ(p.function(x.data(), f.data()), 0) << "F undefined at the probe point";
  CompressedColumns J;
  ASSERT_EQ(p.jacobian(x.data(), J), 0);
  ASSERT_EQ(J.cols, p.n);
  ASSERT_LE(J.nnz(), p.nnz);
  // Contiguous columns in order, rows ascending and in range.
  int next = 1;
  for (int c = 0; c < p.n; ++c) {
    ASSERT_EQ(J.colStart[c], next) << "column " << c + 1;
    for (int k = J.colStart[c] - 1; k < J.colStart[c] - 1 + J.colLen[c]; ++k) {
      ASSERT_GE(J.row[k], 1);
      ASSERT_LE(J.row[k], p.n);
      if (k > J.colStart[c] - 1) ASSERT_LT(J.row[k - 1], J.row[k]);
    }
    next += J.colLen[c];
  }
  // Every column of J against a central difference of F (a handful of
  // columns for the large problems).
  const int stride = std::max(1, p.n / 40);
  std::vector<double> xp(x), fp(p.n), fm(p.n);
  for (int c = 0; c < p.n; c += stride) {
    const double h = 1e-6 * std::max(1.0, std::fabs(x[c]));
    xp[c] = x[c] + h;
    ASSERT_EQ(p.function(xp.data(), fp.data()), 0);
    xp[c] = x[c] - h;
    ASSERT_EQ(p.function(xp.data(), fm.data()), 0);
    xp[c] = x[c];
    for (int r = 1; r <= p.n; ++r) {
      const double fd = (fp[r - 1] - fm[r - 1]) / (2 * h);
      const double an = J.At(r, c + 1);
      EXPECT_NEAR(an, fd, 1e-5 * (1.0 + std::fabs(fd))) << "dF" << r << "/dx" << c + 1;
    }
  }
}

TEST_P(LibraryTest, ListedSolutionsSolveTheProblem) {
  const Problem p = GetParam().make();
  if (!p.hasSolution) {
    EXPECT_TRUE(p.solutions.empty());
    return;
  }
  for (const std::vector<double> &s : p.solutions) {
    ASSERT_EQ(static_cast<int>(s.size()), p.n);
    // Literature values given to a few digits leave a residual of the
    // order of their rounding times the slope of F.
    const double tolerance = p.solutionAccuracy > 1e-5 ? 100 * p.solutionAccuracy : 1e-9;
    EXPECT_LE(MinMapResidual(p, s.data()), tolerance);
    EXPECT_EQ(DistanceToSolution(p, s.data()), 0.0);
  }
}

std::string EntryName(const ::testing::TestParamInfo<RegistryEntry> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Registry, LibraryTest, ::testing::ValuesIn(TestProblems()), EntryName);

TEST(ProblemLibrary, NamesAreUniqueAndIdentifiers) {
  std::set<std::string> names;
  for (const RegistryEntry &e : TestProblems()) {
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    for (char c : e.name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << e.name;
  }
}

TEST(ProblemLibrary, MinMapResidualByHand) {
  // x in [0, 2]; F = x - 1 gives residual 0 at 1, 1 at 0 (min(0, -1)),
  // and F = 3 at x = 2 gives mid(2, 0, 3) = 2.
  Problem p = LinearProblem("t", "t", FromDense(1, 1, {1.0}, true), {-1.0}, {0.0}, {2.0}, {0.0});
  const double one = 1.0, zero = 0.0, half = 0.5;
  EXPECT_EQ(MinMapResidual(p, &one), 0.0);
  EXPECT_EQ(MinMapResidual(p, &zero), 1.0);
  EXPECT_EQ(MinMapResidual(p, &half), 0.5);
  const double f3 = 3.0, two = 2.0;
  EXPECT_EQ(MinMapResidual(p, &two, &f3), 2.0);
  // A bound violation counts too.
  const double out = 2.5;
  EXPECT_GE(MinMapResidual(p, &out), 0.5);
}

TEST(ProblemLibrary, MathiesenSolutionRay) {
  const Problem p = Mathiesen(0);
  for (double t : {0.01, 1.0, 7.0}) {
    const std::vector<double> x = {3, 6 * t, t, 5 * t};
    EXPECT_LE(MinMapResidual(p, x.data()), 1e-12);
    EXPECT_LE(DistanceToSolution(p, x.data()), 1e-12);
  }
  // Zero prices are outside the domain of F.
  const std::vector<double> zero = {1, 0, 1, 1};
  std::vector<double> f(4);
  EXPECT_GT(p.function(zero.data(), f.data()), 0);
}

TEST(ProblemLibrary, GridMatricesAreSymmetricMMatrices) {
  for (const Problem &p : {Obstacle(4, 3), Torsion(3, 3), JournalBearing(4, 5)}) {
    for (int c = 1; c <= p.n; ++c) {
      double off = 0;
      for (int r = 1; r <= p.n; ++r) {
        EXPECT_DOUBLE_EQ(p.M.At(r, c), p.M.At(c, r)) << p.name;
        if (r != c) {
          EXPECT_LE(p.M.At(r, c), 0.0);
          off += std::fabs(p.M.At(r, c));
        }
      }
      EXPECT_GT(p.M.At(c, c), off - 1e-12) << p.name;
    }
    for (int i = 0; i < p.n; ++i) EXPECT_LE(p.lower[i], p.upper[i]) << p.name;
  }
  // Equal spacing gives the 5-point Laplacian: 4 on the diagonal, -1 off.
  const Problem t = Torsion(3, 3);
  EXPECT_DOUBLE_EQ(t.M.At(5, 5), 4.0);
  EXPECT_DOUBLE_EQ(t.M.At(5, 4), -1.0);
  EXPECT_DOUBLE_EQ(t.M.At(5, 2), -1.0);
  EXPECT_DOUBLE_EQ(t.q[0], -5.0 / 16);
}

TEST(ProblemLibrary, NonlinearObstacleByHand) {
  // 3 x 3 grid, h = 1/4: at the centre node (x = y = 1/2) f = 50 sin(pi)^2
  // = 0 and F = 16 (4 u5 - u2 - u4 - u6 - u8) + exp(u5); at the corner
  // node (1/4, 1/4) f = 50 and F = 16 (4 u1 - u2 - u4) + exp(u1) - 50.
  const Problem p = NonlinearObstacle(3, 3);
  ASSERT_EQ(p.n, 9);
  std::vector<double> u(9), f(9);
  for (int k = 0; k < 9; ++k) u[k] = 0.1 * (k + 1);
  ASSERT_EQ(p.function(u.data(), f.data()), 0);
  EXPECT_NEAR(f[4], 16 * (4 * 0.5 - 0.2 - 0.4 - 0.6 - 0.8) + std::exp(0.5), 1e-12);
  EXPECT_NEAR(f[0], 16 * (4 * 0.1 - 0.2 - 0.4) + std::exp(0.1) - 50.0, 1e-12);
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(p.lower[k], 0.0);
    EXPECT_EQ(p.upper[k], kInfinity);
  }
}

// Dense row-major copy of a linear problem's M for the reference.
std::vector<double> DenseRowMajor(const Problem &p) {
  std::vector<double> D(static_cast<size_t>(p.n) * p.n);
  for (int r = 1; r <= p.n; ++r) {
    for (int c = 1; c <= p.n; ++c) D[(r - 1) * p.n + (c - 1)] = p.M.At(r, c);
  }
  return D;
}

TEST(ReferenceLemke, BimatrixGamesEndOnARayFromTheCoveringVectorOfOnes) {
  for (const Problem &p : {MatchingPennies(), RockPaperScissors()}) {
    const LemkeResult r = ReferenceLemke(p.n, DenseRowMajor(p), p.q);
    EXPECT_EQ(r.outcome, LemkeOutcome::kRay) << p.name;
    EXPECT_EQ(r.pivots, 1) << p.name;
  }
}

TEST(ReferenceLemke, MurtyVariant2TakesExponentiallyManyPivots) {
  for (int n : {3, 4, 5, 6}) {
    const Problem p = MurtyExponential(n, 2);
    const LemkeResult r = ReferenceLemke(p.n, DenseRowMajor(p), p.q);
    ASSERT_EQ(r.outcome, LemkeOutcome::kSolved);
    // 2^n - 1 complementary pivots after z0 entered, and z0 leaving.
    EXPECT_EQ(r.pivots, 1 << n) << n;
    EXPECT_LE(DistanceToSolution(p, r.z.data()), 1e-9);
  }
}

TEST(ReferenceLemke, AgreesWithTheListedSolutionsOfSmallLcps) {
  for (const Problem &p : {MurtyExponential(8, 1), MurtyExponential(8, 2), HilbertLcp(4, 2),
                           WyndorLp()}) {
    const LemkeResult r = ReferenceLemke(p.n, DenseRowMajor(p), p.q);
    ASSERT_EQ(r.outcome, LemkeOutcome::kSolved) << p.name;
    EXPECT_LE(DistanceToSolution(p, r.z.data()), 1e-6) << p.name;
  }
}

TEST(ReferenceLemke, InfeasibleLcpsEndOnARay) {
  for (const Problem &p : {InfeasibleLcp1(), InfeasibleLcp2()}) {
    const LemkeResult r = ReferenceLemke(p.n, DenseRowMajor(p), p.q);
    EXPECT_EQ(r.outcome, LemkeOutcome::kRay) << p.name;
  }
}

}  // namespace
}  // namespace tolmir_problems
