// The column round: empty, one-entry and two-column reductions and duplicate
// columns, each on a small problem beside a shield core, run through the
// whole presolve, an oracle solve of the working problem and the postsolve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presolve/presolve_columns.h"
#include "presolve/presolve_fixture.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_roundtrip.h"
#include "presolve/presolve_shield.h"
#include "tolmir_solver.h"

namespace {

using presolve_test::kInf;
using presolve_test::RoundTrip;
using presolve_test::Shielded;

class ColumnRoundTest : public presolve_test::DefaultOptionsTest {
 protected:
  void SetUp() override {
    DefaultOptionsTest::SetUp();
    presolve_test::OnlyRounds(nullptr, Presolve_Columns);
  }
};

struct ColumnCase {
  const char *name;
  Shielded s;
  int code;             // the presolve's result
  int removed;          // test variables removed
  std::string summary;  // a summary line of the log ("" when none is printed)
  const char *line;     // a line at output level 3 ("" when none)
  bool solvable;        // the oracle finds an isolated solution of the working problem
};

std::string Summary(int zer, int one, int two) {
  char text[80];
  std::snprintf(text, sizeof text, "MCPC: Zer: %4d One: %4d Two: %4d Thr: %4d\n", zer, one, two,
                0);
  return text;
}

void CheckCase(const ColumnCase &c) {
  SCOPED_TRACE(c.name);
  PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue = 3;
  RoundTrip trip(c.s.Build());
  trip.Run();
  ASSERT_EQ(trip.code, c.code) << trip.log;
  if (!c.summary.empty()) EXPECT_NE(trip.log.find(c.summary), std::string::npos) << trip.log;
  if (c.summary.empty()) EXPECT_EQ(trip.log.find("MCPC"), std::string::npos) << trip.log;
  if (*c.line) EXPECT_NE(trip.log.find(c.line), std::string::npos) << trip.log;
  if (c.code != TERMINATION_CONTINUE && c.code != TERMINATION_SOLVED) return;
  EXPECT_EQ(trip.workingN, c.s.k + presolve_test::kCore - c.removed);
  if (!c.solvable) return;
  ASSERT_TRUE(trip.oracleFound) << trip.log;
  EXPECT_LE(trip.Residual(), 1e-8) << trip.log;
  EXPECT_LE(trip.FError(), 1e-10);
  EXPECT_EQ(trip.stackLeft, 0);
  EXPECT_EQ(trip.status.find("Postsolved residual large"), std::string::npos);
}

TEST_F(ColumnRoundTest, EmptyAndOneEntryColumns) {
  const ColumnCase cases[] = {
      {"empty boxed", {1, {0}, {0}, {1}, {1}, {1}}, 13, 1, "MCPC: Zer:    1 One:    0",
       "ZerCol (f[    1]): Compact:\n  0.0000e+00 <= (x[    1]) <= 1.0000e+00  perp  F  -->  existence\n",
       true},
      {"empty with an infinite bound", {1, {0}, {0}, {kInf}, {0}, {1}}, 13, 0, "",
       "ZerCol (f[    1]): Side Constrant:\n", true},
      {"compact", {1, {-1}, {0}, {1}, {0.5}, {1}}, 13, 1, "MCPC: Zer:    0 One:    1",
       "OneCol (f[    1]): Compact:\n", true},
      {"equation", {1, {2}, {-kInf}, {kInf}, {3}, {1}}, 13, 1, "MCPC: Zer:    0 One:    1",
       "OneCol (f[    1]): Equation:\n", true},
      {"monotone", {1, {2}, {0}, {kInf}, {0}, {1}}, 13, 1, "MCPC: Zer:    0 One:    1",
       "OneCol (f[    1]): Monotone:\n", true},
      {"antitone stays", {1, {-1}, {0}, {kInf}, {0}, {1}}, 13, 0, "",
       "OneCol (f[    1]): Antitone:\n  0.0000e+00 <= (x[    1]) <= 1.0000e+20  perp  -1.0000e+00*x + F\n",
       true},
  };
  for (const ColumnCase &c : cases) CheckCase(c);
}

TEST_F(ColumnRoundTest, TwoColumnBlocks) {
  // Rows 1 and 2 read a x + b y and c x + d y, M = {a, b, c, d}; row 2 is
  // coupled to the core in every case, row 1 where the case allows it.
  const double F = -kInf, T = kInf;
  const ColumnCase cases[] = {
      {"both boxed", {2, {-1, 2, 1, -1}, {0, 0}, {1, 1}, {0.5, 1}, {1, 1}}, 13, 2,
       Summary(0, 0, 2), "TwoCol (f[    1],f[    2]): Compact\n", true},
      {"x free, y boxed", {2, {-1, 2, 1, -1}, {F, 0}, {T, 1}, {2, 0}, {1, 1}}, 13, 2,
       "Two:    2", "TwoCol (f[    1],f[    2]): Equation + Compact\n", true},
      {"x boxed, y free", {2, {-1, 2, 1, -1}, {0, F}, {1, T}, {1, 3}, {1, 1}}, 13, 2,
       "Two:    2", "TwoCol (f[    1],f[    2]): Equation + Compact\n", true},
      {"monotone x, y boxed", {2, {2, 1, 1, -1}, {0, 0}, {T, 1}, {0, 1}, {1, 1}}, 13, 2,
       "Two:    2", "TwoCol (f[    1],f[    2]): Monotone + Compact\n", true},
      {"x boxed, monotone y", {2, {-1, 1, 1, 2}, {0, 0}, {1, T}, {1, 2}, {1, 1}}, 13, 2,
       "Two:    2", "TwoCol (f[    1],f[    2]): Monotone + Compact\n", true},
      {"both free, invertible", {2, {1, 2, 3, 1}, {F, F}, {T, T}, {1, -2}, {1, 1}}, 13, 2,
       "Two:    2", "TwoCol (f[    1],f[    2]): Invertible\n", true},
      {"both free, singular", {2, {1, 2, 2, 4}, {F, F}, {T, T}, {1, -2}, {1, 1}}, 13, 0, "",
       "TwoCol (f[    1],f[    2]): Singular: 0.0000e+00\n", false},
      {"coherent orientation", {2, {1, 1, -1, 1}, {F, 0}, {T, T}, {-1, 0}, {1, 1}}, 13, 2,
       "Two:    2", "TwoCol (f[    1],f[    2]): Coherent orientation\n", true},
      // Row 1 reads b y + F: it fixes y.  Column 1 holds one entry, so the
      // pair is counted by the one-entry entry point.
      {"row of x fixes y", {2, {0, 2, 1, 1}, {F, 0}, {T, T}, {1, 2}, {0, 1}}, 13, 2,
       Summary(0, 2, 0), "TwoCol (f[    1],f[    2]): Equation + Existence\n", true},
      {"row of x constant zero", {2, {0, 0, 1, 1}, {F, 0}, {T, T}, {1, 2}, {0, 1}}, 13, 2,
       Summary(0, 2, 0), "TwoCol (f[    1],f[    2]): Equation + Existence\n", true},
      {"both half-bounded, P-matrix", {2, {2, 1, 1, 2}, {0, 0}, {T, T}, {0, 1}, {1, 1}}, 13, 2,
       "Two:    2", "TwoCol (f[    1],f[    2]): P-matrix\n", true},
      {"both half-bounded, not P", {2, {2, 3, 1, 1}, {0, 0}, {T, T}, {0, 1}, {1, 1}}, 13, 0, "",
       "TwoCol Check (f[    1],f[    2]):\n", true},
  };
  for (const ColumnCase &c : cases) CheckCase(c);
}

TEST_F(ColumnRoundTest, InfeasibleTwoColumnBlocksEndWithNine) {
  // The row of the free x reads 2 y + F with y >= 0 and F = 2, or the
  // constant F = 1: no solution.
  const double F = -kInf, T = kInf;
  Shielded fixes{2, {0, 2, 1, 1}, {F, 0}, {T, T}, {1, 2}, {0, 1}};
  Shielded constant{2, {0, 0, 1, 1}, {F, 0}, {T, T}, {1, 2}, {0, 1}};
  for (Shielded *s : {&fixes, &constant}) {
    lcp_oracle::BoxLcp p = s->Build();
    p.q[0] = s == &fixes ? 2 : 1;  // 2 y + 2 = 0 needs y = -1; the constant 1 never vanishes
    RoundTrip trip(p);
    trip.Run();
    EXPECT_EQ(trip.code, TERMINATION_INFEASIBLE) << trip.log;
    EXPECT_NE(trip.log.find("TwoCol (f[    1],f[    2]): Infeasible\n"), std::string::npos)
        << trip.log;
  }
}

// Variable 1 free, variable 2 boxed, their columns proportional in three core
// rows; the rows of 1 and 2 are coupled to the core.
lcp_oracle::BoxLcp DuplicatePair(double ratio, double l1, double u1) {
  Shielded s{2, {0, 0, 0, 0}, {l1, 0}, {u1, 1}, {0.5, 0}, {1, 1}};
  lcp_oracle::BoxLcp p = s.Build();
  const int n = p.n;
  const double entries[3] = {1, 2, -1};
  for (int i = 0; i < 3; i++) {
    p.M[(2 + i) * n + 0] = entries[i];
    p.M[(2 + i) * n + 1] = ratio * entries[i];
  }
  // The couplings of rows 1 and 2 go to core variables 4 and 5 (rows 3..5
  // already hold the pair).
  p.M[0 * n + 2] = 0;
  p.M[1 * n + 3] = 0;
  p.M[0 * n + 5] = 1;
  p.M[1 * n + 6] = 1;
  return p;
}

TEST_F(ColumnRoundTest, DuplicateColumns) {
  struct Case {
    double ratio, l1, u1;
    bool reduced;
  } cases[] = {
      {1, -kInf, kInf, true},
      {2, -kInf, kInf, true},
      {-0.5, -kInf, kInf, true},
      {1, 0, kInf, false},  // a half-bounded partner absorbs nothing
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ratio);
    for (double q2 : {-3.0, 3.0, 0.0}) {  // F_2 negative, positive, zero at the split
      lcp_oracle::BoxLcp p = DuplicatePair(c.ratio, c.l1, c.u1);
      p.q[1] = q2 - 1.0;  // F_2 = x_7 + q_2 with x_7 = 1 at the core's solution
      RoundTrip trip(p);
      trip.Run();
      ASSERT_EQ(trip.code, TERMINATION_CONTINUE) << trip.log;
      EXPECT_EQ(trip.log.find("MCPC: Dup:    1\n") != std::string::npos, c.reduced) << trip.log;
      EXPECT_EQ(trip.workingN, c.reduced ? 6 : 7);
      ASSERT_TRUE(trip.oracleFound);
      EXPECT_LE(trip.Residual(), 1e-8) << trip.log;
      EXPECT_LE(trip.FError(), 1e-10);
      EXPECT_EQ(trip.stackLeft, 0);
    }
  }
}

TEST_F(ColumnRoundTest, NonlinearEntriesBlockTheColumnReductions) {
  // Without linear entry types every entry counts as nonlinear: only a column
  // with no entry in an active row could go, and there is none here.
  RoundTrip trip(Shielded{1, {-1}, {0}, {1}, {0.5}, {1}}.Build());
  trip.fx.nonlinearEntries = true;
  trip.Run();
  EXPECT_EQ(trip.code, TERMINATION_CONTINUE);
  EXPECT_EQ(trip.workingN, 6);
  EXPECT_EQ(trip.log.find("MCPC"), std::string::npos);
}

}  // namespace
