// The skew round on the optimality systems of small linear programs
// (min c'x, Ax >= b, x >= 0 as the LCP in (x, y) with M = [[0, -A'], [A, 0]],
// q = (c, -b)): singleton, doubleton, forcing, redundant and duplicate rows,
// infeasible duplicates, a free row with symmetric pairs and a problem
// without skew rows.  Each runs the whole presolve (the skew round alone),
// an oracle solve of the working problem and the postsolve; the lifted point
// is checked against the LCP itself and against the LP optimum worked out by
// hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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

// ---- Implied and recursive bounds -----------------------------------------

// The row types of LpSystem's LCP as a host declares them: the rows of the
// LP's constraints (y rows) primal, the rows of its reduced costs (x rows)
// dual.
std::vector<int> LpRowTypes(int m, int k) {
  std::vector<int> types(static_cast<size_t>(k), -1);
  types.insert(types.end(), static_cast<size_t>(m), 1);
  return types;
}

struct ImpliedOptions {
  const char *name;
  bool recursive, tighten;
};
const ImpliedOptions kImpliedOptions[] = {
    {"recursive", true, false}, {"first level only", false, false}, {"tightened", true, true}};

void SetImplied(const ImpliedOptions &o) {
  PresolveOptions[OPT_PRESOLVE_IMPLIED].boolValue = 1;
  PresolveOptions[OPT_PRESOLVE_RECURSIVE].boolValue = o.recursive ? 1 : 0;
  PresolveOptions[OPT_PRESOLVE_TIGHTEN].boolValue = o.tighten ? 1 : 0;
  PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue = 0;
}

// min -x1 - 2 x2 - 3 x3 - 4 x4 - 5 x5 with x1 + ... + x5 <= 4 and
// x1 + x2 + x3 + x4 + x5 / 2 <= 25 (both as >= rows): the first row implies
// x_j <= 4, over which the second always holds (at most 18): its multiplier
// goes, after which every x_j is a column singleton of the first row whose
// upper bound that row implies.  No pass before the implied part changes
// anything (the rows have five entries; no activity meets a right-hand
// side).  The optimum is x5 = 4, objective -20, with the multiplier 5 on the
// first row.
TEST_F(SkewRoundTest, ImpliedBoundsReduceAnLpWithAndWithoutHostRowTypes) {
  const std::vector<double> A = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -0.5};
  const std::vector<double> b = {-4, -25}, c = {-1, -2, -3, -4, -5};
  // No row types, the LP's, and a type that is no class (as none).
  const std::vector<int> hostTypes[] = {{}, LpRowTypes(2, 5), std::vector<int>(7, 5)};
  for (const std::vector<int> &types : hostTypes) {
    for (const ImpliedOptions &o : kImpliedOptions) {
      SCOPED_TRACE(testing::Message() << o.name << ", " << types.size() << " row types");
      SetImplied(o);
      RoundTrip trip(LpSystem(2, 5, A, b, c));
      trip.fx.rowTypes = types;
      trip.Run();
      EXPECT_NE(trip.log.find("Implied: Fixed:"), std::string::npos) << trip.log;
      EXPECT_EQ(trip.status.find("WARNING"), std::string::npos) << trip.status;
      EXPECT_EQ(trip.log.find("misidentified"), std::string::npos) << trip.log;
      ExpectSolved(trip);
      EXPECT_NEAR(Objective(c, trip.x), -20.0, 1e-8) << trip.log;
      EXPECT_NEAR(trip.x[5], 5.0, 1e-8);
    }
  }
}

// Row types that put every row in one class contradict the pattern: the
// classification is dropped with a warning, the implied part is skipped,
// and the problem is still presolved and solved correctly.
TEST_F(SkewRoundTest, ContradictoryRowTypesAreDroppedWithAWarning) {
  const std::vector<double> A = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -0.5};
  const std::vector<double> b = {-4, -25}, c = {-1, -2, -3, -4, -5};
  for (const int type : {1, -1}) {
    SCOPED_TRACE(type);
    SetImplied(kImpliedOptions[0]);
    RoundTrip trip(LpSystem(2, 5, A, b, c));
    trip.fx.rowTypes.assign(7, type);
    trip.Run();
    EXPECT_NE(trip.status.find("WARNING"), std::string::npos) << trip.status;
    EXPECT_NE(trip.status.find("Row types contradict each other"), std::string::npos) << trip.status;
    EXPECT_NE(trip.log.find("Constraints misidentified: primal:"), std::string::npos) << trip.log;
    // Skipped where the contradiction was found: the first iteration's
    // duplicate rows come first.  Later iterations class the rows by the
    // pattern, as without row types.
    EXPECT_LT(trip.log.find("Duplicated:"), trip.log.find("Implied:")) << trip.log;
    ExpectSolved(trip);
    EXPECT_NEAR(Objective(c, trip.x), -20.0, 1e-8) << trip.log;
  }
}

// x1 >= 5 + x2 + x3 + x4 + x5 and x1 + x2 + x3 + x4 + x5 <= 3 cannot both
// hold, yet neither row alone is infeasible over the bounds (the first has
// an unbounded variable on each side), and with c = -1 no reduced-cost row
// decides anything first.  The implied range of x1, [5, 3], is
// empty: the pass says so (9), with presolve_tighten too, where applying
// the lower bound first would have made the bounds cross.
TEST_F(SkewRoundTest, EmptyImpliedRangeIsInfeasible) {
  const std::vector<double> A = {1, -1, -1, -1, -1,  //
                                 -1, -1, -1, -1, -1};
  for (const ImpliedOptions &o : kImpliedOptions) {
    SCOPED_TRACE(o.name);
    SetImplied(o);
    RoundTrip trip(LpSystem(2, 5, A, {5, -3}, {-1, -1, -1, -1, -1}));
    trip.Run();
    EXPECT_EQ(trip.code, TERMINATION_INFEASIBLE) << trip.log;
    EXPECT_NE(trip.log.find("Implied (1): infeasible"), std::string::npos) << trip.log;
  }
}

// Two LPs whose implied bounds need a second level: a variable's range
// becomes a point and a row forces its variables only over the bounds
// implied by the implied bounds; the first level alone reduces nothing.  Optima by complementary slackness (the
// primal and dual points below check every sign by hand): x = (2, 2, 1, 3, 0),
// y = (0, 0, 2), objective 2; and x = (2, 1, 3), y = (1, 3, 4, 1), objective
// 12.  With and without the recursive part the lifted point is optimal.
TEST_F(SkewRoundTest, RecursiveBoundsFixAndForce) {
  struct RecursiveCase {
    int m, k;
    std::vector<double> A, b, c, upper;
    std::vector<bool> equality;
    double optimum;
  } cases[] = {
      {3, 5, {1, 0, 1, 1, -2, 0, -1, -2, 2, -1, 2, 2, -1, -1, 0}, {2, 2, 4}, {4, 1, -2, -2, 2},
       {kInf, 2, kInf, kInf, kInf}, {false, true, true}, 2.0},
      {4, 3, {1, 2, -1, 0, -2, 2, 2, -1, 0, -1, -2, -1}, {1, 4, 3, -7}, {5, -10, 4}, {2, kInf, kInf},
       {false, false, false, true}, 12.0},
  };
  for (const RecursiveCase &rc : cases) {
    lcp_oracle::BoxLcp p = LpSystem(rc.m, rc.k, rc.A, rc.b, rc.c, rc.equality);
    for (int j = 0; j < rc.k; j++) p.u[j] = rc.upper[j];
    for (int o = 0; o < 2; o++) {
      for (const bool hostTypes : {false, true}) {
        SCOPED_TRACE(testing::Message() << rc.m << "x" << rc.k << ", " << kImpliedOptions[o].name
                                        << (hostTypes ? ", row types" : ""));
        SetImplied(kImpliedOptions[o]);
        RoundTrip trip(p);
        if (hostTypes) trip.fx.rowTypes = LpRowTypes(rc.m, rc.k);
        trip.Run();
        ExpectSolved(trip);
        EXPECT_NEAR(Objective(rc.c, trip.x), rc.optimum, 1e-8) << trip.log;
        if (o == 0) {
          // The recursive part fixes one variable and forces a row of four
          // (its variable and three), after which the rest follows.
          EXPECT_EQ(trip.code, TERMINATION_SOLVED) << trip.log;
          EXPECT_NE(trip.log.find("Implied: Fixed:     1 Forced:     4"), std::string::npos) << trip.log;
        } else {
          // The first level alone finds nothing.
          EXPECT_EQ(trip.workingN, p.n) << trip.log;
        }
      }
    }
  }
}

// Random LPs with a known primal and dual optimum (min c'x, A x >= b or
// = b, 0 <= x <= u), built by complementary slackness.
lcp_oracle::BoxLcp RandomLp(unsigned seed, int *m, int *k) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> coef(-2, 2), pick(0, 3);
  *k = 2 + static_cast<int>(seed % 4);
  *m = 2 + static_cast<int>((seed / 4) % 3);
  if (*k + *m > 8) *m = 8 - *k;
  const int mm = *m, kk = *k;
  std::vector<double> A(static_cast<size_t>(mm) * kk);
  for (double &a : A) a = pick(rng) == 0 ? 0.0 : coef(rng);
  std::vector<bool> equality(mm);
  std::vector<double> x(kk), y(mm), upper(kk, kInf);
  for (int j = 0; j < kk; j++) {
    const int where = pick(rng);
    if (pick(rng) == 0) upper[j] = 2;
    x[j] = where == 0 ? 0.0 : (where == 3 && upper[j] < kInf ? upper[j] : where);
  }
  for (int i = 0; i < mm; i++) {
    equality[i] = pick(rng) == 0;
    y[i] = equality[i] ? coef(rng) : (pick(rng) == 0 ? 0.0 : 1 + pick(rng));
  }
  std::vector<double> b(mm), c(kk);
  for (int i = 0; i < mm; i++) {
    double ax = 0.0;
    for (int j = 0; j < kk; j++) ax += A[static_cast<size_t>(i) * kk + j] * x[j];
    b[i] = equality[i] || y[i] > 0 ? ax : ax - 1 - pick(rng);
  }
  for (int j = 0; j < kk; j++) {
    double ay = 0.0;
    for (int i = 0; i < mm; i++) ay += A[static_cast<size_t>(i) * kk + j] * y[i];
    const double slack = 1 + pick(rng);
    c[j] = x[j] == 0.0 ? ay + slack : (x[j] == upper[j] ? ay - slack : ay);
  }
  lcp_oracle::BoxLcp p = LpSystem(mm, kk, A, b, c, equality);
  for (int j = 0; j < kk; j++) p.u[j] = upper[j];
  return p;
}

// The presolve with implied and recursive bounds, with no, consistent or
// random row types (1, -1 and values that are no class), never calls such an LP infeasible and lifts a solution
// of the working problem to a solution of the whole LCP.  The working
// solution is the oracle's, or, where tightened bounds or a face of optima
// leave the oracle no isolated point, the known optimum restricted to the
// kept variables when it solves the working problem; a working problem
// without either must at least be degenerate (a continuum of solutions),
// never one the oracle shows to have none.  Recursive, first level only and
// tightened.
TEST_F(SkewRoundTest, ImpliedReductionsOfRandomLpsLiftToSolutions) {
  int reduced = 0, checked = 0;
  for (unsigned seed = 1; seed <= 400; seed++) {
    int m, k;
    const lcp_oracle::BoxLcp p = RandomLp(seed, &m, &k);
    const lcp_oracle::OracleResult whole = lcp_oracle::Solve(p, 1e-11);
    if (whole.points.empty()) continue;
    for (int types = 0; types < 3; types++) {
      for (const ImpliedOptions &o : kImpliedOptions) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", types " << types << ", "
                                        << o.name);
        SetImplied(o);
        RoundTrip trip(p);
        trip.fallback = whole.points[0];
        if (types == 1) trip.fx.rowTypes = LpRowTypes(m, k);
        if (types == 2) {
          std::mt19937 rng(seed);
          // 2 is no class, as 0.
          for (int i = 0; i < p.n; i++) trip.fx.rowTypes.push_back(static_cast<int>(rng() % 4) - 1);
        }
        trip.Run();
        ASSERT_TRUE(trip.code == TERMINATION_CONTINUE || trip.code == TERMINATION_SOLVED) << trip.log;
        if (types < 2) EXPECT_EQ(trip.status.find("Row types contradict"), std::string::npos);
        if (!trip.oracleFound) {
          EXPECT_TRUE(lcp_oracle::Solve(trip.working, 1e-11).degenerate) << trip.log;
          continue;
        }
        checked++;
        EXPECT_LE(trip.Residual(), 1e-8) << trip.log;
        EXPECT_LE(trip.FError(), 1e-10);
        EXPECT_EQ(trip.stackLeft, 0);
        if (trip.log.find("Implied:") != std::string::npos) reduced++;
      }
    }
  }
  // Enough of them are reduced by the implied part for the test to say
  // something.
  EXPECT_GT(checked, 1300);
  EXPECT_GT(reduced, 150);
}

// With presolve_tighten, two rows of the first LP tighten the bounds of a
// free multiplier and of a multiplier bounded below in turn some fifty
// times, towards y1 = -1 and y3 = 1, each change with its own record that
// re-solves the variable of its row, until both ranges are narrower than
// the postsolve's tolerance.  The solution has y1 = -1 at its upper end;
// read at its lower end there, the re-solves moved x3 and x4 off their
// values and the later ones, one variable at a time, could not bring them
// back (lifted min-map residual 0.5).  The other two LPs failed through the
// same reading (residuals 1 and 8e-7).  The random LPs above do not reach
// these seeds; they were the only failures in 10000.
TEST_F(SkewRoundTest, AlternatelyTightenedBoundsLiftToASolution) {
  for (const unsigned seed : {2687u, 4196u, 6783u}) {
    SCOPED_TRACE(seed);
    int m, k;
    const lcp_oracle::BoxLcp p = RandomLp(seed, &m, &k);
    const lcp_oracle::OracleResult whole = lcp_oracle::Solve(p, 1e-11);
    ASSERT_FALSE(whole.points.empty());
    SetImplied(kImpliedOptions[2]);
    RoundTrip trip(p);
    trip.fallback = whole.points[0];
    trip.Run();
    ExpectSolved(trip);
  }
}

}  // namespace
