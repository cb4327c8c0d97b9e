// Undo records and the postsolve: a scripted round over several groups, the
// variable setting and row re-solve of the undo, and inconsistent stacks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <cstring>
#include <vector>

#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/idense_vector.h"
#include "core/mcp.h"
#include "core/stack.h"
#include "core/workspace.h"
#include "presolve/postsolve.h"
#include "presolve/presolve.h"
#include "presolve/presolve_fixture.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_state.h"
#include "support/capture_output.h"
#include "support/lcp_oracle.h"
#include "tolmir_options.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

namespace {

const double INF = 1e20;
using lcp_oracle::BoxLcp;
using lcp_oracle::LcpFixture;

class PostsolveTest : public presolve_test::DefaultOptionsTest {};

using presolve_test::FourVariables;
using presolve_test::Values;

// The scripted round: each call is one group of reductions at the solution
// `target` of the full problem, so that the reduced problem keeps it.
struct Script {
  std::vector<double> target;
  int calls = 0;
  int groupsSeen[8] = {0};
};
Script script;

void ResetRoundState(MCP *mcp) {
  const int n = mcp->fullN;
  IDenseVector_Zero(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUE), n);
  IDenseVector_Zero(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUED), n);
  IDenseVector_Zero(Workspace_GetIntVector(PRESOLVE_SLOT_CHECK), n);
  Presolve_QueueHead = 1;
  Presolve_QueueCount = 0;
}

int ScriptedColumns(MCP *mcp, int *group, int *changed) {
  const std::vector<double> &s = script.target;
  script.groupsSeen[script.calls] = *group;
  *changed = 1;
  switch (script.calls++) {
    case 0:
      ResetRoundState(mcp);
      Presolve_FixVariableCol(mcp, *group, 1, UNDO_BOUNDS, 1, s[0]);
      Presolve_ChangeBounds(mcp, *group, 3, UNDO_BOUNDS, 3, std::fmax(0.0, s[2] - 0.25),
                            std::fmin(1.0, s[2] + 0.25));
      break;
    case 1:
      Presolve_FixVariableCol(mcp, *group, 2, UNDO_BOUNDS, 2, s[1]);
      // Variable 4 is re-solved from its column when this is undone.
      Presolve_ChangeBounds(mcp, *group, 4, UNDO_RESOLVE_ROW, 4, s[3] - 1, s[3] + 1);
      break;
    case 2:
      Presolve_ChangeBounds(mcp, *group, 3, UNDO_BOUNDS, 3, std::fmax(0.0, s[2] - 0.125),
                            std::fmin(1.0, s[2] + 0.125));
      break;
    default:
      *changed = 0;
      return TERMINATION_CONTINUE;
  }
  (*group)++;
  return TERMINATION_CONTINUE;
}

TEST_F(PostsolveTest, ScriptedRoundIsUndoneGroupByGroup) {
  const BoxLcp p = FourVariables();
  lcp_oracle::OracleResult truth = lcp_oracle::Solve(p, 1e-12, INF);
  ASSERT_EQ(truth.points.size(), 1u);
  script = Script();
  script.target = truth.points[0];
  PresolveRounds rounds = {nullptr, nullptr, ScriptedColumns};
  Presolve_SetRounds(&rounds);

  LcpFixture fx(p);
  MCP *mcp = fx.Create();
  tolmir_test::CaptureOutput out;
  ASSERT_EQ(MCP_Presolve(mcp), TERMINATION_CONTINUE);
  EXPECT_EQ(script.calls, 4);
  EXPECT_EQ(script.groupsSeen[0], 1);
  EXPECT_EQ(script.groupsSeen[3], 4);
  // Sentinel and five records; the newest of group 3.
  EXPECT_EQ(mcp->stack->total, 6);
  StackRecord top;
  Stack_Top(mcp->stack, &top);
  EXPECT_EQ(top.group, 3);
  ASSERT_EQ(mcp->n, 2);
  EXPECT_EQ(IDenseVector_Value(mcp->workingToFull, 1), 3);
  EXPECT_EQ(IDenseVector_Value(mcp->workingToFull, 2), 4);
  // F followed every change of X: it is F of the user's problem at X.
  const std::vector<double> fNow = fx.F(Values(mcp->X));
  const std::vector<double> fKept = Values(Evaluation_GetF(mcp->evaluation));
  for (int i = 0; i < 4; i++) EXPECT_NEAR(fKept[i], fNow[i], 1e-13);

  // Solve the reduced problem independently.
  const std::vector<double> &s = script.target;
  BoxLcp reduced(2, {p.M[10], p.M[11], p.M[14], p.M[15]},
                 {p.q[2] + p.M[8] * s[0] + p.M[9] * s[1], p.q[3] + p.M[12] * s[0] + p.M[13] * s[1]},
                 Values(mcp->l), Values(mcp->u));
  lcp_oracle::OracleResult part = lcp_oracle::Solve(reduced, 1e-12, INF);
  ASSERT_EQ(part.points.size(), 1u);
  DenseVector *w = DenseVector_Create(2);
  DenseVector_Zero(w, 2);
  DenseVector_SetValue(w, 1, part.points[0][0]);
  DenseVector_SetValue(w, 2, part.points[0][1]);

  fx.ResetCounters();
  MCP_Postsolve(mcp, TERMINATION_SOLVED, w, nullptr);
  // Re-evaluated once per change of group (3 -> 2 -> 1), then the final
  // evaluation with the Jacobian.
  EXPECT_EQ(fx.functionCalls, 2);
  EXPECT_EQ(fx.jacobianCalls, 1);
  EXPECT_EQ(mcp->stack->total, 0);
  // The bounds are the user's again, bit for bit.
  EXPECT_EQ(std::memcmp(DenseVector_Array(mcp->L), p.l.data(), 4 * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(DenseVector_Array(mcp->U), p.u.data(), 4 * sizeof(double)), 0);
  std::vector<double> X(MCP_GetX(mcp), MCP_GetX(mcp) + 4);
  EXPECT_TRUE(lcp_oracle::IsSolution(p, X, 1e-9, INF));
  for (int i = 0; i < 4; i++) EXPECT_NEAR(X[i], s[i], 1e-9);
  EXPECT_NE(out.log().find("Postsolved residual: "), std::string::npos);
  EXPECT_EQ(out.status().find("Postsolved residual large"), std::string::npos);
  DenseVector_Destroy(w);
}

// A record prepared by a presolve run without rounds: the state exists, the
// sentinel is on the stack.
class UndoTest : public PostsolveTest {
 protected:
  void Prepare(const BoxLcp &p) {
    PresolveRounds none = {nullptr, nullptr, nullptr};
    Presolve_SetRounds(&none);
    fx_.reset(new LcpFixture(p));
    mcp_ = fx_->Create();
    tolmir_test::CaptureOutput out;
    ASSERT_EQ(MCP_Presolve(mcp_), TERMINATION_CONTINUE);
    ResetRoundState(mcp_);
  }
  std::unique_ptr<LcpFixture> fx_;
  MCP *mcp_ = nullptr;
};

TEST_F(UndoTest, SetVariableSnapsOnlyWithinTheTolerance) {
  Prepare(FourVariables());
  // Variable 3 has bounds [0, 1]; column 3 holds M[1][2] = 1 and M[2][2] = 2.
  const double f1 = DenseVector_Value(Evaluation_GetF(mcp_->evaluation), 2);
  const double x3 = DenseVector_Value(mcp_->X, 3);
  Postsolve_SetVariable(mcp_, 3, 1 + 5e-13);
  EXPECT_EQ(DenseVector_Value(mcp_->X, 3), 1.0);
  EXPECT_NEAR(DenseVector_Value(Evaluation_GetF(mcp_->evaluation), 2), f1 + (1 - x3), 1e-14);
  Postsolve_SetVariable(mcp_, 3, -1e-6);
  EXPECT_EQ(DenseVector_Value(mcp_->X, 3), -1e-6);
  Postsolve_SetVariable(mcp_, 3, 1e-13);
  EXPECT_EQ(DenseVector_Value(mcp_->X, 3), 0.0);
}

TEST_F(UndoTest, BoundsRecordInsideTheBoundsLeavesX) {
  Prepare(FourVariables());
  Presolve_ChangeBounds(mcp_, 1, 2, UNDO_BOUNDS, 3, 0.25, 0.75);  // X_3 = 0 moves to 0.25
  EXPECT_EQ(DenseVector_Value(mcp_->X, 3), 0.25);
  DenseVector_SetValue(mcp_->X, 3, 0.5);
  Postsolve_Undo(mcp_);
  EXPECT_EQ(DenseVector_Value(mcp_->X, 3), 0.5);
  EXPECT_EQ(DenseVector_Value(mcp_->L, 3), 0.0);
  EXPECT_EQ(DenseVector_Value(mcp_->U, 3), 1.0);
  EXPECT_EQ(mcp_->stack->total, 0);
  EXPECT_EQ(fx_->functionCalls, 0);  // one group: no re-evaluation
}

TEST_F(UndoTest, SolveRowTakesTheMidpointOfDisagreeingRows) {
  // Variable 1 enters rows 2 and 3, whose variables sit strictly inside
  // their bounds: row 2 wants x1 = 1, row 3 wants x1 = 2.
  BoxLcp p(3, {1, 0, 0,  //
               1, 1, 0,  //
               1, 0, 1},
           {0, -1, -2}, {0, -5, -5}, {10, 5, 5});
  Prepare(p);
  double *X = DenseVector_Array(mcp_->X);
  X[0] = 0;
  X[1] = 0;
  X[2] = 0;
  Presolve_EvaluateFull(mcp_);  // F = (0, -1, -2)
  Postsolve_SolveRow(mcp_, 1);
  EXPECT_DOUBLE_EQ(DenseVector_Value(mcp_->X, 1), 1.5);
  // F_2 and F_3 followed the change.
  EXPECT_DOUBLE_EQ(DenseVector_Value(Evaluation_GetF(mcp_->evaluation), 2), 0.5);
  EXPECT_DOUBLE_EQ(DenseVector_Value(Evaluation_GetF(mcp_->evaluation), 3), -0.5);
}

TEST_F(UndoTest, SolveRowFollowsTheSignOfItsOwnRow) {
  // F_1 = x1 + 3 > 0 and nothing else constrains x1: it goes to its lower bound.
  BoxLcp p(2, {1, 0, 0, 1}, {3, 0}, {-2, -1}, {4, 1});
  Prepare(p);
  DenseVector_SetValue(mcp_->X, 1, 1);
  Presolve_EvaluateFull(mcp_);
  Postsolve_SolveRow(mcp_, 1);
  EXPECT_EQ(DenseVector_Value(mcp_->X, 1), -2.0);
}

// F_1 = x2 + 1, F_2 = 1 - x1, x1 in [0, 10], x2 in [-5, -1]: (1, -1) is the
// solution (x2 at its upper bound with F_2 = 0).  Bounds tightened to
// [-1 - 5e-9, -1] leave x2 within the tolerance of both ends; re-solving x1
// there must keep F_2 of the sign of the end x2 sits at (F_2 <= 0), so that
// the point still solves the problem once x2's bounds are restored.  Read at
// its lower end, x2 would let x1 drop to 0 (F_1 = 0 takes the lower end of
// x1's range) and leave F_2 = 1.
TEST_F(UndoTest, SolveRowReadsANarrowRangeAtTheEndItsVariableSitsAt) {
  const BoxLcp p(2, {0, 1, -1, 0}, {1, 1}, {0, -5}, {10, -1});
  Prepare(p);
  Presolve_ChangeBounds(mcp_, 1, 1, UNDO_BOUNDS, 2, -1 - 5e-9, -1);
  DenseVector_SetValue(mcp_->X, 1, 1);
  DenseVector_SetValue(mcp_->X, 2, -1);
  Presolve_EvaluateFull(mcp_);
  Postsolve_SolveRow(mcp_, 1);
  const std::vector<double> X = {DenseVector_Value(mcp_->X, 1), DenseVector_Value(mcp_->X, 2)};
  EXPECT_TRUE(lcp_oracle::IsSolution(p, X, 1e-9, INF)) << X[0] << " " << X[1];
  EXPECT_DOUBLE_EQ(X[0], 1.0);
}

TEST_F(UndoTest, UnknownRecordEndsTheProcess) {
  Prepare(FourVariables());
  StackRecord bad = {0, 1, 0, 1, 1, 1, 77};
  Stack_Push(mcp_->stack, &bad);
  EXPECT_EXIT(
      {
        Output_SetLog(stderr);
        Output_SetStatus(stderr);
        Postsolve_Undo(mcp_);
      },
      ::testing::ExitedWithCode(255), "unknown undo record");
}

}  // namespace
