// The skew round on the optimality systems of small linear programs
// (min c'x, Ax >= b, x >= 0 as the LCP in (x, y) with M = [[0, -A'], [A, 0]],
// q = (c, -b)): singleton, doubleton, forcing, redundant and duplicate rows,
// infeasible duplicates, a free row with symmetric pairs and a problem
// without skew rows.  Each runs the whole presolve (the skew round alone),
// an oracle solve of the working problem and the postsolve; the lifted point
// is checked against the LCP itself and against the LP optimum worked out by
// hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presolve/presolve_fixture.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_roundtrip.h"
#include "presolve/presolve_skew.h"
#include "tolmir_solver.h"

namespace {

using presolve_test::RoundTrip;
const double kInf = 1e20;

class SkewRoundTest : public presolve_test::DefaultOptionsTest {
 protected:
  void SetUp() override {
    DefaultOptionsTest::SetUp();
    const PresolveRounds rounds = {Presolve_SkewConstraints, nullptr, nullptr};
    Presolve_SetRounds(&rounds);
  }
};

// The LCP of min c'x, A x >= b (rows marked in `equality` as A x = b, with
// free multipliers), x >= 0; A is m x k row-major.
lcp_oracle::BoxLcp LpSystem(int m, int k, const std::vector<double> &A, const std::vector<double> &b,
                            const std::vector<double> &c, const std::vector<bool> &equality = {}) {
  const int n = k + m;
  lcp_oracle::BoxLcp p;
  p.n = n;
  p.M.assign(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < m; i++) {
    for (int j = 0; j < k; j++) {
      const double a = A[static_cast<size_t>(i) * k + j];
      p.M[static_cast<size_t>(j) * n + k + i] = -a;  // row x_j: c_j - A_j' y
      p.M[static_cast<size_t>(k + i) * n + j] = a;   // row y_i: A_i x - b_i
    }
  }
  p.q = c;
  for (int i = 0; i < m; i++) p.q.push_back(-b[i]);
  p.l.assign(n, 0.0);
  p.u.assign(n, kInf);
  for (int i = 0; i < m; i++)
    if (!equality.empty() && equality[i]) p.l[k + i] = -kInf;
  return p;
}

double Objective(const std::vector<double> &c, const std::vector<double> &x) {
  double s = 0.0;
  for (size_t j = 0; j < c.size(); j++) s += c[j] * x[j];
  return s;
}

struct LpCase {
  const char *name;
  int m, k;
  std::vector<double> A, b, c;
  std::vector<bool> equality;
  double optimum;                  // by hand
  std::vector<std::string> lines;  // summary lines of the log
};

TEST_F(SkewRoundTest, LpRowsAreReducedAndThePostsolvedPointIsOptimal) {
  const LpCase cases[] = {
      // x1 >= 1 is a singleton row; min x1 + 2 x2 with x1 + x2 >= 1.5 has the
      // optimum x = (1.5, 0), y = (0, 1), objective 1.5.
      {"singleton", 2, 2, {1, 0, 1, 1}, {1, 1.5}, {1, 2}, {}, 1.5, {"Single:     2"}},
      // -x1 - x2 - x3 >= 0 forces x1 = x2 = x3 = 0 and its multiplier (four
      // fixings; the variables also meet x1 + x2 + x3 + x4 >= 1, so their
      // own rows are no singletons); the multiplier of that row, bounded by
      // 2 through the singleton row of x4, is then redundant at that bound.
      // min x1 + x2 + x3 + 2 x4: optimum 2 at x4 = 1.
      {"forcing", 2, 4, {-1, -1, -1, 0, 1, 1, 1, 1}, {0, 1}, {1, 1, 1, 2}, {}, 2.0,
       {"Forced:     4 Redundant:     1\n"}},
      // x1 + x2 + x3 >= -1 always holds (least activity 0): redundant, its
      // multiplier is 0; the rows of x1, x2, x3 (c_j - y2 after that) are
      // then proportional: two of them are duplicates of the third.
      // min x1 + 2 x2 + 3 x3 with x1 + x2 + x3 >= 1: optimum 1 at x = (1, 0, 0).
      {"redundant", 2, 3, {1, 1, 1, 1, 1, 1}, {-1, 1}, {1, 2, 3}, {}, 1.0,
       {"Forced:     0 Redundant:     1\n", "Duplicated:     2\n"}},
      // x1 + x2 >= -1 is a redundant doubleton row (x1 and x2 also meet
      // x1 + x2 + x3 >= 1); min x1 + x2 + 2 x3 has the optimum 1.
      {"doubleton", 2, 3, {1, 1, 0, 1, 1, 1}, {-1, 1}, {1, 1, 2}, {}, 1.0, {"Double:     1\n"}},
  };
  for (const LpCase &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue = 0;
    RoundTrip trip(LpSystem(c.m, c.k, c.A, c.b, c.c, c.equality));
    trip.Run();
    ASSERT_TRUE(trip.code == TERMINATION_CONTINUE || trip.code == TERMINATION_SOLVED) << trip.log;
    for (const std::string &line : c.lines) EXPECT_NE(trip.log.find(line), std::string::npos) << trip.log;
    ASSERT_TRUE(trip.oracleFound) << trip.log;
    EXPECT_LE(trip.Residual(), 1e-8) << trip.log;
    EXPECT_LE(trip.FError(), 1e-10);
    EXPECT_NEAR(Objective(c.c, trip.x), c.optimum, 1e-8);
    EXPECT_EQ(trip.stackLeft, 0);
  }
}

// The working problem's residual and the F of the lifted point, for a run
// that must end in a solution of the original problem.
void ExpectSolved(const RoundTrip &trip) {
  ASSERT_TRUE(trip.code == TERMINATION_CONTINUE || trip.code == TERMINATION_SOLVED) << trip.log;
  ASSERT_TRUE(trip.oracleFound) << trip.log;
  EXPECT_LE(trip.Residual(), 1e-8) << trip.log;
  EXPECT_LE(trip.FError(), 1e-10);
  EXPECT_EQ(trip.stackLeft, 0);
}

// 2 x1 + 2 x2 >= 2 repeats x1 + x2 >= 1: one multiplier is fixed at 0.
// With x1 + x2 >= 1 and -x1 - x2 >= -1 (together x1 + x2 = 1) the two
// multipliers pull in opposite directions with equal right-hand sides: one
// is freed (the undo record that shifts its partner back) and the other
// fixed.  min x1 + 2 x2 has the optimum 1 at x = (1, 0) in both.  The rows
// of x1 and x2 (c - A'y) are proportional too; x2 <= 10, which changes no
// optimum, makes x2 boxed and keeps that pair out of the pass.
TEST_F(SkewRoundTest, DuplicateRowsAreMergedAndUndone) {
  struct Case {
    const char *name;
    std::vector<double> A, b;
  } cases[] = {
      {"same direction", {2, 2, 1, 1}, {2, 1}},
      {"opposite directions", {1, 1, -1, -1}, {1, -1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    lcp_oracle::BoxLcp p = LpSystem(2, 2, c.A, c.b, {1, 2});
    p.u[1] = 10;
    RoundTrip trip(p);
    trip.Run();
    EXPECT_NE(trip.log.find("Duplicated:     1\n"), std::string::npos) << trip.log;
    ExpectSolved(trip);
    EXPECT_NEAR(Objective({1, 2}, trip.x), 1.0, 1e-8);
  }
}

// x1 + x2 = 1 and 2 x1 + 2 x2 = 4 cannot both hold: the round says so (9).
TEST_F(SkewRoundTest, ContradictoryDuplicateEquationsAreInfeasible) {
  RoundTrip trip(LpSystem(2, 2, {1, 1, 2, 2}, {1, 4}, {1, 2}, {true, true}));
  trip.Run();
  EXPECT_EQ(trip.code, TERMINATION_INFEASIBLE) << trip.log;
}

// M = [[0, 1], [1, 0]], q = (-1, -3), x1 >= 0, x2 free: the pair is
// symmetric, so only the free row 2 is a skew row; its singleton equation
// fixes x1 = 3, and the postsolve finds x2 = 1.  The solution (3, 1) is
// unique.
TEST_F(SkewRoundTest, SymmetricPairOnAFreeRowIsSolvedNotInfeasible) {
  RoundTrip trip(lcp_oracle::BoxLcp(2, {0, 1, 1, 0}, {-1, -3}, {0, -kInf}, {kInf, kInf}));
  trip.Run();
  ExpectSolved(trip);
  EXPECT_NEAR(trip.x[0], 3.0, 1e-12);
  EXPECT_NEAR(trip.x[1], 1.0, 1e-12);
}

// A problem whose rows all have diagonal entries has no skew row: the
// round prints nothing and evaluates nothing.
TEST_F(SkewRoundTest, ProblemWithoutSkewRowsPassesSilently) {
  RoundTrip trip(lcp_oracle::BoxLcp(2, {2, 1, -1, 3}, {-1, -1}, {0, 0}, {kInf, kInf}));
  MCP *mcp = trip.fx.Create();
  tolmir_test::CaptureOutput out;
  ASSERT_EQ(MCP_Presolve(mcp), TERMINATION_CONTINUE);
  EXPECT_EQ(trip.fx.functionCalls, 0);
  EXPECT_EQ(mcp->n, 2);
  EXPECT_EQ(out.log().find("Zero:"), std::string::npos) << out.log();
  EXPECT_EQ(out.log().find("Forced:"), std::string::npos);
  EXPECT_EQ(out.log().find("Duplicated:"), std::string::npos);
}

}  // namespace
