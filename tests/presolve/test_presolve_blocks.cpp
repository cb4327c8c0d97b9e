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

class BlockTest : public presolve_test::DefaultOptionsTest {
 protected:
  void SetUp() override {
    DefaultOptionsTest::SetUp();
    presolve_test::OnlyRounds(Presolve_Rows, nullptr);
    PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue = 3;
  }
};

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
       "TwoRow (f[    1], f[    2]): 3 solutions\n", 0, false},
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
    // The rows are linked through column 1 so that row 1 gathers all three.
    PresolveBlock b;
    b.k = 3;
    for (int i = 0; i < 3; i++) {
      b.v[i] = i + 1;
      b.l[i] = c.l[i];
      b.u[i] = c.u[i];
      b.a[i] = c.q[i];
      for (int k = 0; k < 3; k++) b.M[i][k] = c.M[i * 3 + k];
    }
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
