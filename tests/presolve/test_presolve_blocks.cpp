// Blocks of two and three rows and duplicate rows in the row round: each
// fixture beside a shield core, run through the presolve, the oracle and
// the postsolve; a block that the log calls unique must be the one solution
// the oracle finds for that block alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presolve/presolve_blocks.h"
#include "presolve/presolve_fixture.h"
#include "presolve/presolve_row_utils.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_roundtrip.h"
#include "presolve/presolve_rows.h"
#include "presolve/presolve_shield.h"
#include "tolmir_solver.h"

namespace {

using lcp_oracle::BoxLcp;
using presolve_test::kCore;
using presolve_test::kInf;
using presolve_test::RoundTrip;
using presolve_test::Shielded;

class BlockTest : public presolve_test::RowRoundOnly<3> {};

// A block of k test rows whose entries lie in the block's columns only, with
// the constant terms a; outside puts an entry of each test column into a
// core row, so that the columns are used elsewhere.
struct BlockCase {
  const char *name;
  int k;
  std::vector<double> M, a, l, u;
  bool outside;
  const char *line;   // a line of the log
  int fixed;          // test variables fixed
  bool unique;        // the line claims the block's only solution
  int solutions = 0;  // when set: the block alone has exactly that many
};

BoxLcp Build(const BlockCase &c) {
  std::vector<double> target(c.k);
  for (int j = 0; j < c.k; j++) target[j] = c.l[j] > -kInf ? c.l[j] : (c.u[j] < kInf ? c.u[j] : 0);
  Shielded s{c.k, c.M, c.l, c.u, target, {}};
  BoxLcp p = s.Build();
  const int n = p.n;
  for (int j = 0; j < c.k; j++) {
    if (c.outside) p.M[(c.k + j) * n + j] = 0.5;
    p.q[j] = c.a[j];
  }
  return p;
}

void Check(const BlockCase &c) {
  SCOPED_TRACE(c.name);
  const BoxLcp p = Build(c);
  RoundTrip trip(p);
  trip.Run();
  ASSERT_TRUE(trip.code == TERMINATION_CONTINUE || trip.code == TERMINATION_SOLVED) << trip.log;
  EXPECT_NE(trip.log.find(c.line), std::string::npos) << trip.log;
  EXPECT_EQ(trip.workingN, c.k + kCore - c.fixed) << trip.log;
  ASSERT_TRUE(trip.oracleFound) << trip.log;
  EXPECT_LE(trip.Residual(), 1e-8) << trip.log;
  EXPECT_LE(trip.FError(), 1e-9);
  EXPECT_EQ(trip.stackLeft, 0);
  // The block alone: its rows involve its own columns only.
  const BoxLcp block(c.k, c.M, c.a, c.l, c.u);
  const lcp_oracle::OracleResult truth = lcp_oracle::Solve(block, 1e-10);
  if (c.solutions > 0) {
    EXPECT_EQ(static_cast<int>(truth.points.size()), c.solutions);
    EXPECT_FALSE(truth.degenerate);
  }
  if (c.unique) {
    ASSERT_EQ(truth.points.size(), 1u);
    EXPECT_FALSE(truth.degenerate);
    for (int j = 0; j < c.k; j++) EXPECT_NEAR(trip.x[j], truth.points[0][j], 1e-9) << j;
  }
  // Whatever was fixed solves the block (the lifted point restricted to it).
  std::vector<double> xb(trip.x.begin(), trip.x.begin() + c.k);
  EXPECT_TRUE(lcp_oracle::IsSolution(block, xb, 1e-8));
}

TEST_F(BlockTest, TwoRowBlocks) {
  const double T = kInf;
  const BlockCase cases[] = {
      {"unique, columns used elsewhere", 2, {1, 0.5, 0.5, 1}, {-1, -2}, {0, 0}, {5, 5}, true,
       "TwoRow Unique Fixes Variables\n", 2, true},
      {"unique, columns inside", 2, {1, 0.5, 0.5, 1}, {-1, -2}, {0, 0}, {5, 5}, false,
       "TwoRowCol Fixes Variables\n", 2, true},
      {"unique, half-bounded", 2, {1, -1, 1, 2}, {0.5, -2}, {0, 0}, {T, T}, true,
       "TwoRow Unique Fixes Variables\n", 2, true},
      // F_X = X - Y + 1 and F_Y = X: X = 0 with Y in [0, 1]; Y is used in
      // another row, so its bounds shrink to [0, 1] and X is fixed alone.
      {"x lower, y on an interval", 2, {1, -1, 1, 0}, {1, 0}, {0, 0}, {5, 5}, true,
       "TwoRow y Range Bounds Variables\n     x[    2] lb =  0.0000e+00 ub =  1.0000e+00", 1,
       false},
      {"several solutions left alone", 2, {-1, 0.5, 0.5, 1}, {0.5, -1}, {0, 0}, {2, 2}, true,
       "TwoRow (f[    1], f[    2]): 3 solutions\n", 0, false, 3},
      // Exactly two solutions, (0, 2) and (2, 0), both on the boundary.
      {"two boundary solutions left alone", 2, {-1, -0.5, 0.5, 0.5}, {1, -1}, {0, 0}, {2, 2}, true,
       "TwoRow (f[    1], f[    2]): 2 solutions\n", 0, false, 2},
  };
  for (const BlockCase &c : cases) Check(c);
}

TEST_F(BlockTest, ThreeRowBlocks) {
  const double T = kInf;
  const BlockCase cases[] = {
      {"coherent P-matrix, columns used elsewhere", 3, {4, 1, -1, 1, 3, 1, -1, 1, 2}, {-1, 2, -3},
       {0, -1, -T}, {T, 1, 5}, true, "ThrRow Coherent Fixes Variables\n", 3, true},
      {"free x2 eliminated, columns inside", 3, {4, 1, -1, 1, 3, 1, -1, 1, 2}, {-1, 2, -3},
       {0, -T, -1}, {T, T, 1}, false, "ThrRowEqnCol Fixes Variables\n", 3, true},
      {"free x2 eliminated, unique", 3, {4, 1, -1, 1, 3, 1, -1, 1, 2}, {-1, 2, -3}, {0, -T, -1},
       {T, T, 1}, true, "ThrRowEqn Unique Fixes Variables\n", 3, true},
  };
  for (const BlockCase &c : cases) Check(c);
}

}  // namespace

namespace {

// A block record of the first three variables of p (rows in their order).
PresolveBlock FirstThree(const BoxLcp &p) {
  PresolveBlock b;
  b.k = 3;
  for (int i = 0; i < 3; i++) {
    b.v[i] = i + 1;
    b.l[i] = p.l[i];
    b.u[i] = p.u[i];
    b.a[i] = p.q[i];
    for (int k = 0; k < 3; k++) b.M[i][k] = p.M[i * p.n + k];
  }
  return b;
}

class BlockCallTest : public presolve_test::PreparedRowState {
 protected:
  // The block gathered from row 1 of a problem of the block alone.
  PresolveBlock Gather(const BoxLcp &p, int k) {
    mcp_ = Prepare(p, std::vector<double>(p.n, 0.0));
    EXPECT_NE(mcp_, nullptr);
    PresolveBlock b;
    b.k = 0;
    if (mcp_ != nullptr) EXPECT_EQ(Presolve_GatherBlock(mcp_, 1, &b), k);
    return b;
  }
  MCP *mcp_ = nullptr;
};

TEST_F(BlockCallTest, TwoRowIdentityBlock) {
  // Both columns inside the block: "TwoRowCol"; with the columns also in a
  // third row: "TwoRow Unique".  The block's one solution is (1, 2).
  for (int elsewhere = 0; elsewhere < 2; elsewhere++) {
    BoxLcp p(3, {1, 0, 0, 0, 1, 0, 1.0 * elsewhere, 1.0 * elsewhere, 1}, {-1, -2, 0}, {0, 0, 0},
             {5, 5, 5});
    mcp_ = Prepare(p, {0, 0, 0});
    ASSERT_NE(mcp_, nullptr);
    tolmir_test::CaptureOutput out;
    int count = 0, wbd = 0;
    EXPECT_EQ(TwoRow(mcp_, 2, &count, &wbd, 1, 0, 5, 2, 0, 5, 1, 0, -1, 0, 1, -2), PRESOLVE_FIXED);
    EXPECT_NE(out.log().find(elsewhere ? "TwoRow Unique Fixes" : "TwoRowCol Fixes"),
              std::string::npos)
        << out.log();
    EXPECT_EQ(count, 2);
    EXPECT_EQ(DenseVector_Value(mcp_->L, 1), 1.0);
    EXPECT_EQ(DenseVector_Value(mcp_->L, 2), 2.0);
  }
}

TEST_F(BlockCallTest, ThreeRowBlocks) {
  const double T = kInf;
  struct Case {
    const char *name;
    std::vector<double> M, q, l, u;
    int status;
    const char *line;
  } cases[] = {
      {"identity on [0, 5]", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {-1, -2, -3}, {0, 0, 0}, {5, 5, 5},
       PRESOLVE_FIXED, "ThrRow Coherent Fixes Variables\n"},
      {"identity, x1 at its bound", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, -2, -3}, {0, 0, 0}, {5, 5, 5},
       PRESOLVE_FIXED, "ThrRow Coherent Fixes Variables\n"},
      {"minus identity left alone", {-1, 0, 0, 0, -1, 0, 0, 0, -1}, {1, 2, 3}, {0, 0, 0},
       {5, 5, 5}, TERMINATION_CONTINUE, ""},
      {"P-matrix, mixed bounds", {4, 1, -1, 1, 3, 1, -1, 1, 2}, {-1, 2, -3}, {0, -1, -T},
       {T, 1, 5}, PRESOLVE_FIXED, "ThrRow Coherent Fixes Variables\n"},
      // A free variable with a nonzero diagonal is eliminated by its row.
      {"P-matrix, x2 free", {4, 1, -1, 1, 3, 1, -1, 1, 2}, {-1, 2, -3}, {0, -T, -1}, {T, T, 1},
       PRESOLVE_FIXED, "ThrRowEqnCol Fixes Variables\n"},
      // Z free with 2 Z - X = 0 as its row; X - 1 and Y - 2 on [0, 5].
      {"free z, M33 = 2", {1, 0, 0, 0, 1, 0, -1, 0, 2}, {-1, -2, 0}, {0, 0, -T}, {5, 5, T},
       PRESOLVE_FIXED, "ThrRowEqnCol Fixes Variables\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const BoxLcp p(3, c.M, c.q, c.l, c.u);
    // The block of the three rows, handed to the solver directly.
    const PresolveBlock b = FirstThree(p);
    mcp_ = Prepare(p, {0, 0, 0});
    ASSERT_NE(mcp_, nullptr);
    tolmir_test::CaptureOutput out;
    int thr = 0, wbd = 0;
    EXPECT_EQ(ThrRowCoherent(mcp_, 2, &thr, &wbd, &b), c.status) << out.log();
    if (*c.line) EXPECT_NE(out.log().find(c.line), std::string::npos) << out.log();
    const lcp_oracle::OracleResult truth = lcp_oracle::Solve(p, 1e-10);
    if (c.status != PRESOLVE_FIXED) {
      EXPECT_EQ(thr, 0);
      EXPECT_GT(truth.points.size(), 1u);  // several solutions: rightly left alone
      continue;
    }
    // A coherently oriented block has exactly one solution: the one fixed.
    ASSERT_EQ(truth.points.size(), 1u);
    EXPECT_EQ(thr, 3);
    for (int i = 0; i < 3; i++)
      EXPECT_NEAR(DenseVector_Value(mcp_->L, i + 1), truth.points[0][i], 1e-10) << i;
  }
}

}  // namespace

namespace {

class DuplicateRowTest : public presolve_test::RowRoundOnly<2> {};

// Rows 1 and 2 read x1 and x2 with the core variables 3, 4 and 5, too long
// for any block; row 2 is `rowRatio` times row 1.  Column 2 is colRatio
// times column 1 (in rows 1, 2 and the first core row), or, with
// parallel = false, column 2's core entry lies in another core row.
BoxLcp ParallelPair(double l1, double u1, double l2, double u2, double rowRatio, double colRatio,
                    bool parallel, std::vector<double> target) {
  Shielded s{2, {0, 0, 0, 0}, {l1, l2}, {u1, u2}, target, {}};
  BoxLcp p = s.Build();
  const int n = p.n;
  for (int c = 2; c < 5; c++) p.M[0 * n + c] = 1;
  p.M[0 * n + 0] = 1;
  p.M[0 * n + 1] = colRatio;
  p.M[2 * n + 0] = 0.5;
  p.M[(parallel ? 2 : 3) * n + 1] = 0.5 * colRatio;
  // q of row 1 from the target (F_1 = 0 there), the core's from its rows.
  for (int i : {0, 2, 3}) {
    double mx = 0.0;
    for (int j = 0; j < n; j++)
      mx += p.M[i * n + j] * (j < 2 ? target[j] : std::vector<double>{0.5, -1, 2, 0, 1}[j - 2]);
    p.q[i] = -mx;
  }
  for (int j = 0; j < n; j++) p.M[1 * n + j] = rowRatio * p.M[0 * n + j];
  p.q[1] = rowRatio * p.q[0];
  return p;
}

TEST_F(DuplicateRowTest, MergeWithRatioMinusTwo) {
  // x1 in [0, 10], x2 in [0, 5] kept at 1: x2 stays at 1 and x1 takes
  // [0 - 2 (5 - 1), 10 - 2 (0 - 1)] = [-8, 12].
  // With the target (0, 3) the merged value -4 lies below [0, 10]: the
  // split moves x2 by (-4 - 0) / -2 from 1 to 3.
  for (const std::vector<double> &target : {std::vector<double>{3, 1}, std::vector<double>{0, 3}}) {
    SCOPED_TRACE(target[1]);
    const BoxLcp p = ParallelPair(0, 10, 0, 5, -1, -2, true, target);
    RoundTrip trip(p);
    trip.fx.start = {0, 1, 0, 0, 0, 0, 0};
    trip.Run();
    ASSERT_EQ(trip.code, TERMINATION_CONTINUE) << trip.log;
    EXPECT_NE(trip.log.find("Duplicate Redundant Bounds Variables\n     x[    1] lb = -8.0000e+00 "
                            "ub =  1.2000e+01 (f[    1])\n"),
              std::string::npos)
        << trip.log;
    EXPECT_NE(trip.log.find(
                  "Duplicate Redundant Fixes Variables\n     x[    2] =  1.0000e+00 (f[    2])\n"),
              std::string::npos);
    EXPECT_NE(trip.log.find("MCPR: Imp:    0 IBd:    0 Dup:    1 DBd:    1\n"), std::string::npos);
    EXPECT_EQ(trip.workingN, 6);
    EXPECT_EQ(trip.working.l[0], -8.0);
    EXPECT_EQ(trip.working.u[0], 12.0);
    ASSERT_TRUE(trip.oracleFound);
    // The split pair solves the original problem, within the original bounds.
    EXPECT_LE(trip.Residual(), 1e-8) << trip.log;
    EXPECT_LE(trip.FError(), 1e-9);
    EXPECT_EQ(trip.stackLeft, 0);
    EXPECT_GE(trip.x[0], 0.0);
    EXPECT_LE(trip.x[0], 10.0);
    EXPECT_GE(trip.x[1], 0.0);
    EXPECT_LE(trip.x[1], 5.0);
    if (target[1] == 3) {
      EXPECT_NEAR(trip.x[0], 0.0, 1e-12);
      EXPECT_NEAR(trip.x[1], 3.0, 1e-9);
    }
  }
}

TEST_F(DuplicateRowTest, EqualRowsWithAFreePartner) {
  // F_1 = F_2, x1 >= 0, x2 free: F_2 = 0 makes F_1 = 0, so x1 may stay at
  // any value its partner's column can make up for.
  for (bool parallel : {true, false}) {
    SCOPED_TRACE(parallel ? "parallel columns" : "columns not parallel");
    const BoxLcp p = ParallelPair(0, kInf, -kInf, kInf, 1, 1, parallel, {2, 1});
    RoundTrip trip(p);
    trip.Run();
    ASSERT_EQ(trip.code, TERMINATION_CONTINUE) << trip.log;
    EXPECT_NE(trip.log.find("DuplicateRowCheck (f[    1], f[    2])\n"), std::string::npos)
        << trip.log;
    if (parallel) {
      EXPECT_NE(trip.log.find("DuplicateRow DupCol Fixes Variables\n     x[    1] =  0.0000e+00"),
                std::string::npos)
          << trip.log;
      EXPECT_EQ(trip.workingN, 6);
    } else {
      EXPECT_NE(trip.log.find("DuplicateRow Redundant\n     f[    1]\n"), std::string::npos)
          << trip.log;
      EXPECT_EQ(trip.workingN, 7);
    }
    ASSERT_TRUE(trip.oracleFound);
    EXPECT_LE(trip.Residual(), 1e-8) << trip.log;
    EXPECT_EQ(trip.stackLeft, 0);
  }
}

TEST_F(DuplicateRowTest, ShiftedRowOfAFreeVariable) {
  // F_2 = F_1 + 1 with x1 free: F_1 = 0, so F_2 = 1 > 0 puts x2 at its lower
  // bound; without a lower bound the problem has no solution, and the fixing
  // at the infinite bound is declined (the solver meets the row).
  for (double l2 : {-1.0, -kInf}) {
    SCOPED_TRACE(l2);
    BoxLcp p = ParallelPair(-kInf, kInf, l2, 4, 1, 1, false, {2, 1});
    p.q[1] += 1;
    RoundTrip trip(p);
    trip.Run();
    if (l2 > -kInf) {
      ASSERT_EQ(trip.code, TERMINATION_CONTINUE) << trip.log;
      EXPECT_NE(trip.log.find("DuplicateRow Lower Fixes Variables\n     x[    2] = -1.0000e+00"),
                std::string::npos)
          << trip.log;
      ASSERT_TRUE(trip.oracleFound);
      EXPECT_LE(trip.Residual(), 1e-8) << trip.log;
    } else {
      EXPECT_EQ(trip.code, TERMINATION_CONTINUE) << trip.log;
      EXPECT_NE(trip.log.find("DuplicateRow Lower Infinite Value: declined (f[    2])\n"),
                std::string::npos)
          << trip.log;
      EXPECT_EQ(trip.log.find("Fixes Variables\n     x[    2]"), std::string::npos) << trip.log;
    }
  }
}

}  // namespace

namespace {

TEST_F(BlockCallTest, FreeVariableEliminatedWithColumnsUsedElsewhere) {
  // The block of rows 1..3 (2 Z - X = 0, X - 1, Y - 2 on [0, 5]) with its
  // columns also in row 4: one solution (1, 2, 0.5), fixed as unique.
  const double T = kInf;
  const BoxLcp p(4, {1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 2, 0, 1, 1, 1, 3}, {-1, -2, 0, 1},
                 {0, 0, -T, 0}, {5, 5, T, T});
  mcp_ = Prepare(p, {0, 0, 0, 0});
  ASSERT_NE(mcp_, nullptr);
  const PresolveBlock b = FirstThree(p);
  tolmir_test::CaptureOutput out;
  int thr = 0, wbd = 0;
  EXPECT_EQ(ThrRowCoherent(mcp_, 2, &thr, &wbd, &b), PRESOLVE_FIXED);
  EXPECT_NE(out.log().find("ThrRowEqn Unique Fixes Variables\n"), std::string::npos) << out.log();
  EXPECT_EQ(thr, 3);
  EXPECT_DOUBLE_EQ(DenseVector_Value(mcp_->L, 1), 1.0);
  EXPECT_DOUBLE_EQ(DenseVector_Value(mcp_->L, 2), 2.0);
  EXPECT_DOUBLE_EQ(DenseVector_Value(mcp_->L, 3), 0.5);
  // The block alone has that one solution.
  const lcp_oracle::OracleResult truth = lcp_oracle::Solve(
      BoxLcp(3, {1, 0, 0, 0, 1, 0, -1, 0, 2}, {-1, -2, 0}, {0, 0, -T}, {5, 5, T}), 1e-10);
  ASSERT_EQ(truth.points.size(), 1u);
  EXPECT_NEAR(truth.points[0][2], 0.5, 1e-12);
}

}  // namespace

namespace {

TEST_F(BlockCallTest, EquationBlocksWithTwoFreeVariables) {
  const double T = kInf;
  // Two free variables whose rows read in X alone: 2 X - 1 = 0 needs
  // X = 0.5 below X's lower bound 1.
  {
    const BoxLcp p(3, {1, 1, 1, 2, 0, 0, 0, 0, 0}, {-3, -1, 0}, {1, -T, -T}, {5, T, T});
    mcp_ = Prepare(p, {1, 0, 0});
    ASSERT_NE(mcp_, nullptr);
    tolmir_test::CaptureOutput out;
    int thr = 0, wbd = 0;
    const PresolveBlock b = FirstThree(p);
    EXPECT_EQ(ThrRowEqnZer(mcp_, 2, &thr, &wbd, &b), TERMINATION_INFEASIBLE);
    EXPECT_NE(out.log().find("ThrRowEqnZerInfeasible\n     f[    1]\n"),
              std::string::npos)
        << out.log();
  }
  // Rows Z - X and Y - 2 X - 1 of the free Y and Z; the first row reduces
  // to -X + 1 on [0, 2], with the solutions 0, 1 and 2.  All columns inside
  // the block: X takes the one nearest its kept value 0.8; with X in a
  // fourth row the choice would matter, and the block stays.
  for (int elsewhere = 0; elsewhere < 2; elsewhere++) {
    SCOPED_TRACE(elsewhere);
    const int n = 3 + elsewhere;
    std::vector<double> M(n * n, 0.0);
    const double block[9] = {-1, 0, 0, -1, 0, 1, -2, 1, 0};
    for (int i = 0; i < 3; i++)
      for (int k = 0; k < 3; k++) M[i * n + k] = block[i * 3 + k];
    std::vector<double> q = {1, 0, -1}, l = {0, -T, -T}, u = {2, T, T}, start = {0.8, 0, 0};
    if (elsewhere) {
      M[3 * n + 0] = 1;
      M[3 * n + 3] = 1;
      q.push_back(0);
      l.push_back(0);
      u.push_back(T);
      start.push_back(0);
    }
    const BoxLcp p(n, M, q, l, u);
    mcp_ = Prepare(p, start);
    ASSERT_NE(mcp_, nullptr);
    tolmir_test::CaptureOutput out;
    int thr = 0, wbd = 0;
    const PresolveBlock b = FirstThree(p);
    const int status = ThrRowEqnTwo(mcp_, 2, &thr, &wbd, &b);
    if (elsewhere) {
      EXPECT_EQ(status, TERMINATION_CONTINUE);
      EXPECT_EQ(thr, 0);
      continue;
    }
    EXPECT_EQ(status, PRESOLVE_FIXED);
    EXPECT_NE(out.log().find("ThrRowEqnTwo Col Fixes Variables\n"), std::string::npos) << out.log();
    const std::vector<double> x = {DenseVector_Value(mcp_->L, 1), DenseVector_Value(mcp_->L, 2),
                                   DenseVector_Value(mcp_->L, 3)};
    EXPECT_EQ(x, (std::vector<double>{1, 3, 1}));
    EXPECT_TRUE(lcp_oracle::IsSolution(p, x, 1e-12));
  }
}

TEST_F(BlockCallTest, EquationBlockBoundsTheSecondVariable) {
  // Z free with the row 2 Z - X; after eliminating Z the rows of X and Y
  // read X - Y + 1 and X on [0, 5]: every solution has X = 0 and Y in
  // [0, 1].  Y is used in a fourth row, so Y's bounds become [0, 1] and X
  // and Z are fixed (at 0 and 0).
  const double T = kInf;
  const int n = 4;
  std::vector<double> M = {1, -1, 0, 0,  //
                           1, 0, 0, 0,   //
                           -1, 0, 2, 0,  //
                           0, 1, 0, 1};
  const BoxLcp p(n, M, {1, 0, 0, 0}, {0, 0, -T, 0}, {5, 5, T, T});
  mcp_ = Prepare(p, {0, 0, 0, 0});
  ASSERT_NE(mcp_, nullptr);
  tolmir_test::CaptureOutput out;
  int thr = 0, wbd = 0;
  const PresolveBlock b = FirstThree(p);
  EXPECT_EQ(ThrRowEqn(mcp_, 2, &thr, &wbd, &b, 0), PRESOLVE_FIXED);
  EXPECT_NE(out.log().find("ThrRowEqn y Range Bounds Variables\n     x[    2] lb =  0.0000e+00 ub =  1.0000e+00"),
            std::string::npos)
      << out.log();
  EXPECT_NE(out.log().find("ThrRowEqn x,z Lower Fixes Variables\n     x[    1] =  0.0000e+00"),
            std::string::npos);
  EXPECT_EQ(wbd, 1);
  EXPECT_EQ(thr, 2);
  EXPECT_EQ(DenseVector_Value(mcp_->U, 2), 1.0);
  EXPECT_EQ(DenseVector_Value(mcp_->L, 3), 0.0);
  EXPECT_EQ(DenseVector_Value(mcp_->U, 3), 0.0);
}

}  // namespace
