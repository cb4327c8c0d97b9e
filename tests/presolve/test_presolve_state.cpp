// The shared utilities of the reduction rounds: tolerance tests, active
// counts, fixing, bound changes, row activities and first entries.
#include <gtest/gtest.h>

#include <vector>

#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/idense_vector.h"
#include "core/mcp.h"
#include "core/stack.h"
#include "core/workspace.h"
#include "presolve/presolve.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_state.h"
#include "support/defaults_test.h"
#include "support/lcp_oracle.h"
#include "support/presolve_fixture.h"
#include "tolmir_options.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

namespace {

const double INF = 1e20;
using lcp_oracle::BoxLcp;

class StateTest : public tolmir_test::PresolveStateTest {
 protected:
  // A presolve run without rounds leaves the state set up; the round's
  // queue, queued and check vectors are then cleared (check set to 1).
  void Prepare(const BoxLcp &p) {
    ASSERT_EQ(Presolve(p), TERMINATION_CONTINUE);
    const int n = mcp_->fullN;
    IDenseVector_Zero(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUE), n);
    IDenseVector_Zero(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUED), n);
    IDenseVector_Fill(Workspace_GetIntVector(PRESOLVE_SLOT_CHECK), n, 1);
    Presolve_QueueHead = 1;
    Presolve_QueueCount = 0;
  }
  int RowCount(int i) { return IDenseVector_Value(mcp_->rowCount, i); }
  int ColCount(int i) { return IDenseVector_Value(mcp_->colCount, i); }
  double F(int i) { return DenseVector_Value(Evaluation_GetF(mcp_->evaluation), i); }
};

TEST_F(StateTest, ToleranceTests) {
  EXPECT_TRUE(PRESOLVE_EQ(INF, 2 * INF, 1e-12));
  EXPECT_TRUE(PRESOLVE_EQ(-INF, -3 * INF, 1e-12));
  EXPECT_FALSE(PRESOLVE_EQ(INF, -INF, 1e-12));
  EXPECT_FALSE(PRESOLVE_EQ(INF, 1, 1e30));  // one infinite, one finite
  EXPECT_TRUE(PRESOLVE_EQ(1, 1 + 5e-13, 1e-12));
  EXPECT_TRUE(PRESOLVE_EQ(0, 1e-12, 1e-12));  // the tolerance itself is equal
  EXPECT_FALSE(PRESOLVE_EQ(1, 1 + 1e-11, 1e-12));
  EXPECT_TRUE(PRESOLVE_NE(-INF, 0, 1e-12));
  EXPECT_FALSE(PRESOLVE_NE(1e-12, 0, 1e-12));
  EXPECT_TRUE(PRESOLVE_NE(2e-12, 0, 1e-12));
}

// Row 1 holds five active entries besides column 1: fixing them one after the
// other queues row 1 when its count falls to 4, and only once.
TEST_F(StateTest, FixingCountsAndQueuesRows) {
  const int n = 7;
  std::vector<double> M(n * n, 0.0);
  for (int i = 0; i < n; i++) M[i * n + i] = 2;
  for (int j = 1; j < n; j++) M[0 * n + j] = 1;  // row 1: columns 1..7
  M[1 * n + 0] = 5e-11;                           // small, but nonzero beyond jactol
  BoxLcp p(n, M, std::vector<double>(n, -1), std::vector<double>(n, 0),
           std::vector<double>(n, 10));
  Prepare(p);
  EXPECT_EQ(RowCount(1), 7);
  EXPECT_EQ(ColCount(1), 2);  // the small entry (2, 1) counts, as fixing takes it off
  EXPECT_EQ(RowCount(2), 2);
  const double f1 = F(1);
  Presolve_FixVariableRow(mcp_, 1, 2, UNDO_BOUNDS, 7, 3.0);
  EXPECT_EQ(DenseVector_Value(mcp_->L, 7), 3.0);
  EXPECT_EQ(DenseVector_Value(mcp_->U, 7), 3.0);
  EXPECT_EQ(DenseVector_Value(mcp_->X, 7), 3.0);
  EXPECT_DOUBLE_EQ(F(1), f1 + 3.0);  // x7 moved from 0 to 3 with coefficient 1
  EXPECT_EQ(RowCount(1), 6);
  EXPECT_EQ(RowCount(7), 0);
  EXPECT_EQ(Presolve_QueueCount, 0);  // 7 -> 6: not yet
  Presolve_FixVariableRow(mcp_, 1, 2, UNDO_BOUNDS, 6, 0.0);
  EXPECT_EQ(Presolve_QueueCount, 0);  // 6 -> 5
  Presolve_FixVariableRow(mcp_, 1, 2, UNDO_BOUNDS, 5, 0.0);
  EXPECT_EQ(RowCount(1), 4);
  ASSERT_EQ(Presolve_QueueCount, 1);  // 5 -> 4: queued
  EXPECT_EQ(IDenseVector_Value(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUE), 1), 1);
  EXPECT_EQ(IDenseVector_Value(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUED), 1), 1);
  Presolve_FixVariableRow(mcp_, 1, 2, UNDO_BOUNDS, 4, 0.0);
  EXPECT_EQ(Presolve_QueueCount, 1);  // already queued
  // Fixing variable 2 takes the small entry (2, 1) off column 1's count: the
  // count and the fixing use one test, so the diagonal entry is left.
  Presolve_FixVariableRow(mcp_, 1, 1, UNDO_BOUNDS, 2, 0.0);
  EXPECT_EQ(ColCount(1), 1);
  EXPECT_EQ(mcp_->stack->total, 1 + 5);
}

TEST_F(StateTest, ChangeBoundsRecordsMovesAndFixes) {
  BoxLcp p(3, {1, 0, 0, 2, 1, 0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {4, 4, 4});
  fx_.reset();
  Prepare(p);
  const int before = mcp_->stack->total;
  // Type 1 with the current bounds (within zerotol): nothing at all.
  Presolve_ChangeBounds(mcp_, 1, 2, UNDO_BOUNDS, 1, 1e-13, 4);
  EXPECT_EQ(mcp_->stack->total, before);
  // Type 0 with the same bounds still records.
  Presolve_ChangeBounds(mcp_, 1, 2, UNDO_RESOLVE_ROW, 1, 0, 4);
  EXPECT_EQ(mcp_->stack->total, before + 1);
  // New bounds move X into them and carry the change into F.
  const double f2 = F(2);
  Presolve_ChangeBounds(mcp_, 1, 2, UNDO_BOUNDS, 1, 1, 3);
  EXPECT_EQ(DenseVector_Value(mcp_->X, 1), 1.0);
  EXPECT_DOUBLE_EQ(F(2), f2 + 2.0);
  StackRecord top;
  Stack_Top(mcp_->stack, &top);
  EXPECT_EQ(top.lower, 0.0);
  EXPECT_EQ(top.upper, 4.0);
  EXPECT_EQ(top.row, 2);
  EXPECT_EQ(top.column, 1);
  // Bounds within zerotol of each other fix at their midpoint and clear check.
  Presolve_ChangeBounds(mcp_, 1, 2, UNDO_BOUNDS, 3, 1, 1 + 1e-13);
  EXPECT_EQ(DenseVector_Value(mcp_->L, 3), 1 + 0.5e-13);
  EXPECT_EQ(DenseVector_Value(mcp_->U, 3), 1 + 0.5e-13);
  EXPECT_EQ(IDenseVector_Value(Workspace_GetIntVector(PRESOLVE_SLOT_CHECK), 3), 0);
}

TEST_F(StateTest, BadBoundChangeEndsTheProcess) {
  Prepare(BoxLcp(2, {1, 0, 0, 1}, {0, 0}, {0, 0}, {1, 1}));
  EXPECT_EXIT(
      {
        Output_SetStatus(stderr);
        Presolve_ChangeBounds(mcp_, 1, 2, UNDO_BOUNDS, 1, INF, INF);
      },
      ::testing::ExitedWithCode(255), "Bound incorrect: 2: 1 1.0000e\\+20 1.0000e\\+20");
  EXPECT_EXIT(
      {
        Output_SetStatus(stderr);
        Presolve_ChangeBounds(mcp_, 1, 2, UNDO_BOUNDS, 1, 2, 1);
      },
      ::testing::ExitedWithCode(255), "Bound incorrect");
}

TEST_F(StateTest, BoundsCrossingWithinTheSkewToleranceFixAtTheCurrentBound) {
  // [0, 1] asked to [1 + 5e-11, 1]: fixed at 1, the end that is a bound.
  Prepare(BoxLcp(2, {1, 0, 0, 1}, {0, 0}, {0, 0}, {1, 1}));
  Presolve_ChangeBounds(mcp_, 1, 2, UNDO_BOUNDS, 1, 1 + 5e-11, 1);
  EXPECT_EQ(DenseVector_Value(mcp_->L, 1), 1.0);
  EXPECT_EQ(DenseVector_Value(mcp_->U, 1), 1.0);
  // [0, 1] asked to [0, -1.2e-11]: fixed at 0.
  Presolve_ChangeBounds(mcp_, 1, 2, UNDO_BOUNDS, 2, 0, -1.2e-11);
  EXPECT_EQ(DenseVector_Value(mcp_->L, 2), 0.0);
  EXPECT_EQ(DenseVector_Value(mcp_->U, 2), 0.0);
  EXPECT_EQ(IDenseVector_Value(Workspace_GetIntVector(PRESOLVE_SLOT_CHECK), 2), 0);
}

TEST_F(StateTest, FixingARangeNarrowerThanTwiceZerotolChangesTheBounds) {
  // [1, 1 + 1.5e-12] asked to its midpoint: the variable is fixed, not left
  // with a record that changes nothing.
  const double m = 1 + 0.75e-12;
  for (int type : {UNDO_BOUNDS, UNDO_RESOLVE_ROW}) {
    SCOPED_TRACE(type);
    Prepare(BoxLcp(2, {1, 0, 0, 1}, {0, 0}, {1, 0}, {1 + 1.5e-12, 1}));
    const int before = mcp_->stack->total;
    Presolve_ChangeBounds(mcp_, 1, 2, type, 1, m, m);
    EXPECT_EQ(DenseVector_Value(mcp_->L, 1), DenseVector_Value(mcp_->U, 1));
    EXPECT_EQ(mcp_->stack->total, before + 1);
  }
}

TEST_F(StateTest, RowActivityAndFirstEntries) {
  // Row 1: 2 x1 - x2 + 3 x3, x1 unbounded below, x2 in [0, 1], x3 in [1, 2].
  BoxLcp p(3, {2, -1, 3, 0, 1, 0, 0, 0, 1}, {1, 0, 0}, {-INF, 0, 1}, {4, 1, 2});
  Prepare(p);
  const int n = 3;
  DenseVector *lo = DenseVector_Create(n), *hi = DenseVector_Create(n), *rhs = DenseVector_Create(n);
  IDenseVector *loInf = IDenseVector_Create(n), *hiInf = IDenseVector_Create(n);
  Presolve_RowActivity(mcp_, 0, mcp_->L, mcp_->U, lo, hi, rhs, loInf, hiInf);
  // x1's lower contribution is infinite; the single infinite entry is x1's
  // position in row 1's row-wise order (its first entry).
  EXPECT_EQ(IDenseVector_Value(loInf, 1), IDenseVector_Value(mcp_->rowStart, 1));
  EXPECT_EQ(IDenseVector_Value(hiInf, 1), 0);
  EXPECT_DOUBLE_EQ(DenseVector_Value(lo, 1), -1 + 3);      // -x2 at 1, 3 x3 at 1
  EXPECT_DOUBLE_EQ(DenseVector_Value(hi, 1), 8 + 0 + 6);   // 2*4, -x2 at 0, 3*2
  // F_1 = linear part - rhs.
  const double *X = DenseVector_Array(mcp_->X);
  const double linear = 2 * X[0] - X[1] + 3 * X[2];
  EXPECT_DOUBLE_EQ(F(1), linear - DenseVector_Value(rhs, 1));

  double a1 = 0, l1 = 0, u1 = 0, a2 = 0, l2 = 0, u2 = 0;
  int c1 = 0, c2 = 0;
  EXPECT_EQ(Presolve_RowEntries(mcp_, 1, &a1, &c1, &l1, &u1, &a2, &c2, &l2, &u2), 1);
  EXPECT_EQ(c1, 1);
  EXPECT_EQ(a1, 2);
  EXPECT_EQ(c2, 2);
  EXPECT_EQ(a2, -1);
  EXPECT_EQ(l2, 0);
  EXPECT_EQ(u2, 1);
  c1 = 0;
  EXPECT_EQ(Presolve_RowEntries(mcp_, 2, &a1, &c1, &l1, &u1, &a2, &c2, &l2, &u2), 0);
  EXPECT_EQ(c1, 2);  // one qualifying entry: written, result 0
  EXPECT_EQ(a1, 1);
  int r1 = 0, r2 = 0;
  EXPECT_EQ(Presolve_ColEntries(mcp_, 3, &a1, &r1, &l1, &u1, &a2, &r2, &l2, &u2), 1);
  EXPECT_EQ(r1, 1);
  EXPECT_EQ(a1, 3);
  EXPECT_EQ(r2, 3);
  DenseVector_Destroy(lo);
  DenseVector_Destroy(hi);
  DenseVector_Destroy(rhs);
  IDenseVector_Destroy(loInf);
  IDenseVector_Destroy(hiInf);
}

}  // namespace
