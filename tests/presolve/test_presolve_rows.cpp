// The row round: forcing rows, one-sided rows that imply bounds, one-row
// blocks, triangular problems removed by the forcing sweeps, and a random
// property test of the whole presolve (all rounds) against the oracle.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/idense_vector.h"
#include "core/mcp.h"
#include "core/stack.h"
#include "core/workspace.h"
#include "presolve/presolve_blocks.h"
#include "presolve/presolve_fixture.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_roundtrip.h"
#include "presolve/presolve_row_utils.h"
#include "presolve/presolve_rows.h"
#include "presolve/presolve_shield.h"
#include "presolve/presolve_state.h"
#include "support/capture_output.h"
#include "tolmir_solver.h"

namespace {

using lcp_oracle::BoxLcp;
using presolve_test::kInf;
using presolve_test::RoundTrip;
using presolve_test::Shielded;

class RowRoundTest : public presolve_test::RowRoundOnly<2> {};

// Checks a round trip that must succeed: the lifted point solves the
// original problem (residual computed here), F is fresh, the stack is empty.
void ExpectSolved(const RoundTrip &trip) {
  ASSERT_TRUE(trip.code == TERMINATION_CONTINUE || trip.code == TERMINATION_SOLVED)
      << trip.code << "\n" << trip.log;
  ASSERT_TRUE(trip.oracleFound) << trip.log;
  EXPECT_LE(trip.Residual(), 1e-8) << trip.log;
  EXPECT_LE(trip.FError(), 1e-9);
  EXPECT_EQ(trip.stackLeft, 0);
}

// Rows 1 and 2 read -x1 and -x2 plus a core variable (never decided); row 3
// reads x1 + x2 + 2 with x1, x2 in [0, 5]: F_3 >= 2 everywhere.
BoxLcp ForcedLower(double l3) {
  Shielded s{3, {-1, 0, 0.5, 0, -1, 0, 1, 1, 0}, {0, 0, l3}, {5, 5, 10}, {1, 2, 0}, {1, 1, 0}};
  BoxLcp p = s.Build();
  p.q[2] = 2;
  return p;
}

TEST_F(RowRoundTest, ForcingRowPutsItsVariableAtTheLowerBound) {
  RoundTrip trip(ForcedLower(0));
  trip.Run();
  ExpectSolved(trip);
  EXPECT_NE(trip.log.find("Force Row Lower Fixes Variables\n     x[    3] =  0.0000e+00 (f[    3])\n"),
            std::string::npos)
      << trip.log;
  EXPECT_NE(trip.log.find("MCPR: One:    0 Two:    0 Thr:    0 Qua:    0 WBd:    0 Fix:    1 IFx:    0\n"),
            std::string::npos);
  EXPECT_NE(trip.log.find("Force Lev:  1 Pas:  1 Fix:    1\n"), std::string::npos);
  EXPECT_EQ(trip.workingN, 7);
  EXPECT_EQ(trip.x[2], 0.0);
}

TEST_F(RowRoundTest, ForcingRowWithoutFiniteBoundIsDeclined) {
  // The row would fix x3 at its infinite lower bound: the reduction is
  // declined and the row left to the solver.
  RoundTrip trip(ForcedLower(-kInf));
  trip.Run();
  EXPECT_EQ(trip.code, TERMINATION_CONTINUE) << trip.log;
  EXPECT_NE(trip.log.find("Force Row Lower Infinite Value: declined (f[    3])\n"), std::string::npos)
      << trip.log;
  EXPECT_EQ(trip.log.find("Force Row Lower Fixes Variables"), std::string::npos) << trip.log;
  EXPECT_EQ(trip.workingN, 8);
}

TEST_F(RowRoundTest, MonotoneRowWithMinimumZero) {
  // Row 3: x3 + x1 - x2 + 5 over x1, x2 in [0, 5]: least value 0, increasing
  // in x3, so x3 sits at its lower bound.
  Shielded s{3, {-1, 0, 0.5, 0, -1, 0, 1, -1, 1}, {0, 0, 0}, {5, 5, 10}, {1, 2, 0}, {1, 1, 0}};
  BoxLcp p = s.Build();
  p.q[2] = 5;
  RoundTrip trip(p);
  trip.Run();
  ExpectSolved(trip);
  EXPECT_NE(trip.log.find("Force Row Monotone Lower Fixes Variables\n"), std::string::npos)
      << trip.log;
}

TEST_F(RowRoundTest, OneSidedRowsImplyBoundsOnTheirVariable) {
  // Row 1 reads x2 - 1 with x1 >= 0, so F_1 >= 0 demands x2 >= 1; row 2
  // reads d x2 + c and depends on x2 alone.
  struct Case {
    const char *name;
    double d, c, u2;
    const char *line;
  } cases[] = {
      {"two solutions left", -1, 3, 5, "Force Imply One Bounds Variables\n     x[    2] lb =  3.0000e+00 ub =  5.0000e+00 (f[    1])\n"},
      {"one solution left", -1, 3, 3, "Force Row Imply One Fixes Variables\n     x[    2] =  3.0000e+00 (f[    1])\n"},
      {"row of x2 vanishes", 0, 0, 5, "Force Imply Zer Bounds Variables\n     x[    2] lb =  1.0000e+00 ub =  5.0000e+00 (f[    1])\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Shielded s{2, {0, 1, 0, c.d}, {0, 0}, {kInf, c.u2}, {0, 3}, {0, 0}};
    BoxLcp p = s.Build();
    p.q[0] = -1;
    p.q[1] = c.c;
    RoundTrip trip(p);
    trip.Run();
    ExpectSolved(trip);
    EXPECT_NE(trip.log.find(c.line), std::string::npos) << trip.log;
    EXPECT_GE(trip.x[1], 1.0);
  }
}

TEST_F(RowRoundTest, TriangularProblemsAreRemovedEntirely) {
  // Positive diagonals and random bounds: one solution, which the oracle
  // finds; the lower-triangular one is decided in one forcing sweep (row i
  // needs only the rows before it), the upper-triangular one over successive
  // sweeps from the last row up.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> U(-2, 2);
  const int n = 8;
  for (int lower = 1; lower >= 0; lower--) {
    SCOPED_TRACE(lower ? "lower" : "upper");
    BoxLcp p;
    p.n = n;
    p.M.assign(n * n, 0.0);
    for (int i = 0; i < n; i++) {
      p.M[i * n + i] = 1 + std::fabs(U(rng));
      for (int j = 0; j < n; j++)
        if ((lower && j < i) || (!lower && j > i)) p.M[i * n + j] = U(rng);
      p.q.push_back(U(rng));
      const int kind = i % 4;
      p.l.push_back(kind == 1 ? -kInf : (kind == 3 ? -1 : 0));
      p.u.push_back(kind == 0 ? kInf : (kind == 2 ? 0.5 : (kind == 3 ? 1 : kInf)));
    }
    const lcp_oracle::OracleResult truth = lcp_oracle::Solve(p, 1e-10);
    ASSERT_EQ(truth.points.size(), 1u);
    RoundTrip trip(p);
    trip.Run();
    ASSERT_EQ(trip.code, TERMINATION_SOLVED) << trip.log;
    ExpectSolved(trip);
    for (int i = 0; i < n; i++) EXPECT_NEAR(trip.x[i], truth.points[0][i], 1e-10) << i;
    EXPECT_NE(trip.log.find("Fix:    8 IFx:    0\n"), std::string::npos) << trip.log;
    if (lower)
      EXPECT_NE(trip.log.find("Force Lev:  1 Pas:  1 Fix:    8\n"), std::string::npos) << trip.log;
    else  // the last row first, then one row more per sweep
      EXPECT_NE(trip.log.find("Force Lev:  1 Pas:  5 Fix:    1\n"), std::string::npos) << trip.log;
  }
}

// OneRow on a prepared state: the round's slots set up as a level sets them.
class OneRowTest : public presolve_test::PreparedRowState {};

TEST_F(OneRowTest, UniqueSeveralAndNoSolution) {
  // Variable 1 alone in row 1 (M11 x1 + q1), variable 2 in rows 1 or 2.
  struct Case {
    const char *name;
    double m11, q1, l1, u1, m21, start;
    int status;
    double value;  // x1 afterwards
    const char *line;
  } cases[] = {
      {"unique", 2, -4, 0, 10, 0, 5, PRESOLVE_FIXED, 2, "OneRow Unique Fixes Variables\n     x[    1] =  2.0000e+00 (f[    1])\n"},
      {"three, alone in its column", -1, 0, -1, 1, 0, 0.4, PRESOLVE_FIXED, 0, "OneRowCol Fixes Variables\n"},
      {"three, tie", -1, 0, -1, 1, 0, 0.5, PRESOLVE_FIXED, 0, "OneRowCol Fixes Variables\n"},
      {"three, in another row", -1, 0, -1, 1, 1, 0.4, TERMINATION_CONTINUE, 0.4,
       "OneRow (f[    1]): Antitone:\n  -1.0000e+00 <= (x[    1]) <= 1.0000e+00  perp  -1.0000e+00*x + 0.0000e+00  -->  (x[    1]) = -1.0000e+00 or 0.0000e+00 or 1.0000e+00\n"},
      {"none", 0, 1, -kInf, 1, 0, 0, TERMINATION_INFEASIBLE, 0, "OneRowInfeasible\n     f[    1]\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BoxLcp p(2, {c.m11, 0, c.m21, 3}, {c.q1, -1}, {c.l1, 0}, {c.u1, 5});
    MCP *mcp = Prepare(p, {c.start, 0});
    ASSERT_NE(mcp, nullptr);
    tolmir_test::CaptureOutput out;
    PresolveBlock b;
    ASSERT_EQ(Presolve_GatherBlock(mcp, 1, &b), 1);
    int count = 0, wbd = 0;
    EXPECT_EQ(OneRow(mcp, 2, &count, &wbd, b.v[0], b.l[0], b.u[0], b.M[0][0], b.a[0]), c.status);
    EXPECT_NE(out.log().find(c.line), std::string::npos) << out.log();
    if (c.status == PRESOLVE_FIXED) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(DenseVector_Value(mcp->L, 1), c.value);
      EXPECT_EQ(DenseVector_Value(mcp->U, 1), c.value);
      // The fixed value solves row 1 on its own.
      std::vector<double> x = {c.value, 0};
      EXPECT_TRUE(lcp_oracle::IsSolution(BoxLcp(1, {c.m11}, {c.q1}, {c.l1}, {c.u1}), {c.value}, 1e-12));
      StackRecord top;
      Stack_Top(mcp->stack, &top);
      EXPECT_EQ(top.type, UNDO_BOUNDS);
      EXPECT_EQ(top.group, 2);
      EXPECT_EQ(top.lower, c.l1);
    } else {
      EXPECT_EQ(count, 0);
      EXPECT_NE(DenseVector_Value(mcp->L, 1), DenseVector_Value(mcp->U, 1));
    }
  }
}

}  // namespace

namespace {

// A random problem of the property test: n = 4..8, bounds of five kinds
// (free, [0, inf), (-inf, 0], [0, 1], fixed), a diagonally dominant M with
// injected empty columns, duplicate columns, triangular structure, closed
// blocks of two or three rows and parallel rows, and q built from a chosen
// solution.
BoxLcp RandomProblem(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> U(-1, 1);
  std::uniform_int_distribution<int> kind(0, 4);
  const int n = 4 + static_cast<int>(seed % 5);
  BoxLcp p;
  p.n = n;
  p.M.assign(n * n, 0.0);
  std::vector<double> x(n), w(n, 0.0);
  for (int i = 0; i < n; i++) {
    const int k = kind(rng);
    const double pick = U(rng);
    switch (k) {
      case 0:  // free
        p.l.push_back(-kInf);
        p.u.push_back(kInf);
        x[i] = 2 * pick;
        break;
      case 1:  // [0, inf)
        p.l.push_back(0);
        p.u.push_back(kInf);
        x[i] = pick < 0 ? 0 : 2 * pick;
        w[i] = pick < 0 ? -pick : 0;
        break;
      case 2:  // (-inf, 0]
        p.l.push_back(-kInf);
        p.u.push_back(0);
        x[i] = pick < 0 ? 0 : -2 * pick;
        w[i] = pick < 0 ? pick : 0;
        break;
      case 3:  // [0, 1]
        p.l.push_back(0);
        p.u.push_back(1);
        x[i] = pick < -0.3 ? 0 : (pick > 0.3 ? 1 : pick + 0.5);
        w[i] = pick < -0.3 ? 1 : (pick > 0.3 ? -1 : 0);
        break;
      default:  // fixed
        p.l.push_back(pick);
        p.u.push_back(pick);
        x[i] = pick;
        w[i] = U(rng);
    }
  }
  const bool triangular = seed % 3 == 0;
  for (int i = 0; i < n; i++) {
    p.M[i * n + i] = 2 + std::fabs(U(rng));
    for (int j = 0; j < n; j++)
      if (j != i && U(rng) > 0.4 && (!triangular || j < i)) p.M[i * n + j] = U(rng) / 2;
  }
  // An empty column for a boxed variable.
  if (seed % 4 == 1) {
    for (int i = 0; i < n; i++)
      if (p.l[i] == 0 && p.u[i] == 1) {
        for (int r = 0; r < n; r++) p.M[r * n + i] = 0;
        break;
      }
  }
  // A boxed column that is a multiple of a free one.
  if (seed % 4 == 2) {
    int b = -1, c = -1;
    for (int i = 0; i < n; i++) {
      if (b < 0 && p.l[i] <= -kInf && p.u[i] >= kInf) b = i;
      if (c < 0 && p.l[i] == 0 && p.u[i] == 1) c = i;
    }
    const double ratio = seed % 8 == 2 ? 1.0 : -2.0;
    if (b >= 0 && c >= 0)
      for (int r = 0; r < n; r++) p.M[r * n + c] = ratio * p.M[r * n + b];
  }
  // A closed block of two or three rows: their entries lie in their own
  // columns only, and the block is dense.
  if (seed % 5 == 3 || seed % 5 == 4) {
    const int size = seed % 5 == 3 ? 2 : 3;
    for (int i = 0; i < size; i++)
      for (int j = 0; j < n; j++) p.M[i * n + j] = j < size ? (i == j ? p.M[i * n + j] : U(rng)) : 0.0;
  }
  // Parallel rows: row 2 a multiple of row 1 (the columns of 1 and 2 made
  // parallel as well for every other such seed, so that the pair can merge).
  if (seed % 7 == 5) {
    const double ratio = seed % 2 == 0 ? -2.0 : 0.5;
    if (seed % 14 == 12)
      for (int r = 0; r < n; r++) p.M[r * n + 1] = ratio * p.M[r * n + 0];
    for (int j = 0; j < n; j++) p.M[1 * n + j] = ratio * p.M[0 * n + j];
  }
  p.q.assign(n, 0.0);
  for (int i = 0; i < n; i++) {
    double mx = 0.0;
    for (int j = 0; j < n; j++) mx += p.M[i * n + j] * x[j];
    p.q[i] = w[i] - mx;
  }
  return p;
}

class PropertyTest : public presolve_test::DefaultOptionsTest {};

TEST_F(PropertyTest, PresolvedSolutionsLiftToSolutions) {
  PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue = 3;
  for (unsigned seed = 1; seed <= 300; seed++) {
    SCOPED_TRACE(seed);
    const BoxLcp p = RandomProblem(seed);
    RoundTrip trip(p);
    trip.Run();
    // The problem has a solution by construction: never "infeasible".
    ASSERT_TRUE(trip.code == TERMINATION_CONTINUE || trip.code == TERMINATION_SOLVED)
        << trip.code << "\n" << trip.log;
    // A working problem with a continuum of solutions may have no isolated
    // point for the oracle to find; every lifted point must be a solution.
    if (!trip.oracleFound) continue;
    EXPECT_LE(trip.Residual(), 1e-8) << trip.log;
    EXPECT_LE(trip.FError(), 1e-9);
    EXPECT_EQ(trip.jError, 0.0);
    EXPECT_EQ(trip.stackLeft, 0);
  }
}

}  // namespace

namespace {

bool UndefinedWhereX3Vanishes(const double *x, int) { return x[2] == 0.0; }

class ReevaluationTest : public presolve_test::DefaultOptionsTest {};

TEST_F(ReevaluationTest, FUndefinedAfterAChangeEndsWithEight) {
  // The forcing row fixes x3 at 0, where F is undefined: the row round ends
  // with 8 after its level, and the presolve-end slot is still called.
  presolve_test::OnlyRounds(Presolve_Rows, nullptr);
  RoundTrip trip(ForcedLower(0));
  trip.fx.start = {1, 2, 5, 0, 0, 0, 0, 0};
  trip.fx.undefinedAt = UndefinedWhereX3Vanishes;
  trip.Run();
  EXPECT_EQ(trip.code, TERMINATION_DOMAIN_ERROR);
  EXPECT_NE(trip.log.find("Fix:    1 IFx:    0\nFunction undefined.\n"), std::string::npos)
      << trip.log;
  EXPECT_EQ(trip.fx.presolveEndCalls, 1);
}

}  // namespace
