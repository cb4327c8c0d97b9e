// Initial point, basis statuses from the point, and the crash driver,
// called directly on a prepared solver state.
#include <gtest/gtest.h>

#include <cmath>
#include <setjmp.h>
#include <string>
#include <vector>

#include "core/evaluation.h"
#include "core/general_options.h"
#include "core/interrupt.h"
#include "core/workspace.h"
#include "engine/initial_point.h"
#include "engine/solve_fixture.h"
#include "engine/solver.h"
#include "engine/solver_options.h"
#include "presolve/presolve.h"
#include "tolmir_interrupt.h"

namespace solve_test {
namespace {

class InitialPointTest : public SolveTest {
 protected:
  // The working problem of p through the presolve (passes off) and a solver
  // state set up as a solve does before its initial point.
  void Prepare(Problem &p) {
    Set("presolve no");
    mcp_ = CreateMCP(p);
    ASSERT_EQ(MCP_Presolve(mcp_), TERMINATION_CONTINUE);
    const int n = p.n;
    Tolmir_Create(n, n * n);
    SolverState *s = SolverState_Global;
    s->n = n;
    s->problem = mcp_;
    DenseVector_Clone(s->x0, MCP_GetPoint(mcp_), nullptr);
    DenseVector_Clone(s->z0, MCP_GetPoint(mcp_), nullptr);
    IDenseVector_Clone(s->b0, MCP_GetBasis(mcp_), nullptr);
    DenseVector_Clone(s->x, s->x0, nullptr);
    IDenseVector_Clone(s->b, s->b0, nullptr);
    s->startResidual = s->residual = s->bestResidual = kInf;
    s->meritCode = 1;
    s->functionEvaluations = s->gradientEvaluations = s->crashIterations = 0;
    p.functionCalls = 0;
    p.jacobianCalls = 0;
  }
  void TearDown() override {
    if (SolverState_Global != nullptr) Tolmir_Destroy();
    if (mcp_ != nullptr) MCP_Destroy(mcp_);
    SolveTest::TearDown();
  }
  std::vector<double> X() {
    const DenseVector *x = SolverState_Global->x;
    return std::vector<double>(DenseVector_Array(x), DenseVector_Array(x) + DenseVector_GetDimension(x));
  }
  std::vector<int> B() {
    const IDenseVector *b = SolverState_Global->b;
    return std::vector<int>(IDenseVector_Array(b), IDenseVector_Array(b) + IDenseVector_GetDimension(b));
  }
  MCP *mcp_ = nullptr;
};

// F(x) = x + q with q = (1, -1, 0.5): a simple problem with every kind of
// bound.
Problem ThreeKinds() {
  return Affine(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, -1, 0.5}, {2, -kInf, -kInf}, {5, 5, kInf}, {3, 3, 3});
}

TEST_F(InitialPointTest, GeneratedPointFromTheBounds) {
  Problem p = ThreeKinds();
  Set("nonlinear_model_use_start no");
  Prepare(p);
  GenerateInitialPoint(mcp_);
  EXPECT_EQ(X(), (std::vector<double>{2, 5, 0}));
  EXPECT_EQ(B(), (std::vector<int>{BASIS_STATUS_LOWER, BASIS_STATUS_UPPER, BASIS_STATUS_BASIC}));
  SolverState *s = SolverState_Global;
  EXPECT_EQ(s->functionEvaluations, 1);
  EXPECT_EQ(s->gradientEvaluations, 1);
  EXPECT_NEAR(s->residual, FischerResidual(p, {2, 5, 0}), 1e-14);
  EXPECT_EQ(s->bestResidual, s->residual);
  EXPECT_EQ(DenseVector_Value(s->bestX, 2), 5.0);
  EXPECT_EQ(s->startResidual, kInf);  // the start point was not used
}

TEST_F(InitialPointTest, StartPointIsEvaluatedOncePerSolve) {
  Problem p = ThreeKinds();
  Prepare(p);
  GenerateInitialPoint(mcp_);
  SolverState *s = SolverState_Global;
  EXPECT_EQ(X(), (std::vector<double>{3, 3, 3}));
  const double r = FischerResidual(p, {3, 3, 3});
  EXPECT_NEAR(s->startResidual, r, 1e-14);
  EXPECT_EQ(s->residual, s->startResidual);
  EXPECT_EQ(p.functionCalls, 1);
  EXPECT_EQ(p.jacobianCalls, 1);
  // As after a restart: no new F evaluation at x0, F and J again.
  DenseVector_SetValue(s->x, 1, 4.0);
  GenerateInitialPoint(mcp_);
  EXPECT_EQ(X(), (std::vector<double>{3, 3, 3}));
  EXPECT_EQ(p.functionCalls, 1);
  EXPECT_EQ(p.jacobianCalls, 2);
  EXPECT_EQ(s->functionEvaluations, 2);
  EXPECT_EQ(s->gradientEvaluations, 2);
}

TEST_F(InitialPointTest, UndefinedStartSwitchesToTheGeneratedPoint) {
  Problem p = ThreeKinds();
  p.functionSlotDefined = [](const double *x) { return x[0] != 3.0; };
  Prepare(p);
  out_->clear();
  GenerateInitialPoint(mcp_);
  EXPECT_NE(out_->status().find("  ** WARNING **\nTolmir: GenerateInitialPoint: cannot evaluate f at given initial point.\n"),
            std::string::npos);
  EXPECT_EQ(GeneralOptions[OPT_NONLINEAR_MODEL_USE_START].boolValue, 0);
  EXPECT_EQ(X(), (std::vector<double>{2, 5, 0}));
  EXPECT_EQ(SolverState_Global->functionEvaluations, 2);
}

TEST_F(InitialPointTest, UndefinedGeneratedPointFallsBackToTheStart) {
  Problem p = ThreeKinds();
  p.functionSlotDefined = [](const double *x) { return x[0] != 2.0; };
  Set("nonlinear_model_use_start no");
  Prepare(p);
  // The presolve's calculated start is the generated point; the start triple
  // is given another point here.
  for (int i = 1; i <= 3; ++i) DenseVector_SetValue(SolverState_Global->x0, i, 3.0);
  out_->clear();
  GenerateInitialPoint(mcp_);
  EXPECT_NE(out_->status().find("Tolmir: GenerateInitialPoint: cannot eval f at generated initial point.\n"),
            std::string::npos);
  SolverState *s = SolverState_Global;
  EXPECT_EQ(X(), (std::vector<double>{3, 3, 3}));
  EXPECT_NEAR(s->startResidual, FischerResidual(p, {3, 3, 3}), 1e-14);
  EXPECT_EQ(s->residual, s->startResidual);
  EXPECT_EQ(s->functionEvaluations, 2);
}

TEST_F(InitialPointTest, BasisStatusesFromThePointAndTheSignOfF) {
  // Bounds [0, 2] for all three; the cases place x inside, at and outside them.
  Problem p = Affine(3, std::vector<double>(9, 0.0), {0, 0, 0}, {0, 0, 0}, {2, 2, 2}, {1, 0, 2});
  Prepare(p);
  struct Case {
    double x[3];
    double F[3];
    int before[3];
    int after[3];
    int changes;
  } cases[] = {
      {{1, 0, 2}, {0, 1, -1}, {1, 3, 4}, {1, 3, 4}, 0},  // consistent: nothing counted
      {{1, 0, 2}, {0, 1, -1}, {3, 1, 1}, {1, 3, 4}, 3},
      {{1, 0, 2}, {0, -1, 1}, {0, 4, 3}, {1, 1, 1}, 3},  // F pointing into the box: basic
      {{1, 0, 2}, {0, -1, 1}, {1, 3, 4}, {1, 3, 4}, 0},  // a bound status stays when F allows it
      {{5, -1, 3}, {0, 0, 0}, {3, 4, 2}, {3, 4, 2}, 0},  // outside the bounds: unchanged
  };
  SolverState *s = SolverState_Global;
  Evaluation *e = Workspace_GetEvaluation();
  Evaluation_SetDimension(e, 3);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.changes);
    out_->clear();
    for (int i = 0; i < 3; ++i) {
      DenseVector_SetValue(s->x, i + 1, c.x[i]);
      DenseVector_SetValue(Evaluation_GetF(e), i + 1, c.F[i]);
      IDenseVector_SetValue(s->b, i + 1, c.before[i]);
    }
    Tolmir_UpdateBasis(mcp_);
    EXPECT_EQ(B(), (std::vector<int>{c.after[0], c.after[1], c.after[2]}));
    const std::string warning = Format("  ** WARNING **\nBasis modifications: %d\n", c.changes);
    EXPECT_EQ(out_->status() == warning, c.changes > 0) << out_->status();
    if (c.changes == 0) EXPECT_EQ(out_->status(), "");
  }
}

TEST_F(InitialPointTest, FixedVariableEndsUpperWhenFIsNegativeElseBasic) {
  Problem p = Affine(1, {0}, {0}, {0}, {2}, {1});
  Prepare(p);
  SolverState *s = SolverState_Global;
  // Bounds meeting at x (the working problem is edited for the case).
  DenseVector_SetValue(MCP_GetLowerBounds(mcp_), 1, 1.0);
  DenseVector_SetValue(MCP_GetUpperBounds(mcp_), 1, 1.0);
  Evaluation *e = Workspace_GetEvaluation();
  Evaluation_SetDimension(e, 1);
  DenseVector_SetValue(s->x, 1, 1.0);
  for (double f : {-1.0, 1.0, 0.0}) {
    SCOPED_TRACE(f);
    out_->clear();
    IDenseVector_SetValue(s->b, 1, 0);
    DenseVector_SetValue(Evaluation_GetF(e), 1, f);
    Tolmir_UpdateBasis(mcp_);
    EXPECT_EQ(B()[0], f < 0 ? BASIS_STATUS_UPPER : BASIS_STATUS_BASIC);
    EXPECT_EQ(out_->status(), Format("  ** WARNING **\nBasis modifications: %d\n", f == 0.0 ? 1 : 2));
  }
}

TEST_F(InitialPointTest, CrashTurnedOffAddsNothing) {
  Problem p = ThreeKinds();
  NoCrash();
  Prepare(p);
  GenerateInitialPoint(mcp_);
  SolverState *s = SolverState_Global;
  s->shortStep = 1;
  const std::vector<double> before = X();
  const int fe = s->functionEvaluations;
  Tolmir_Crash(mcp_);
  EXPECT_EQ(s->shortStep, 0);
  EXPECT_EQ(s->crashIterations, 0);
  EXPECT_EQ(s->functionEvaluations, fe);
  EXPECT_EQ(X(), before);
  Set("crash_method pnewton");
  Set("crash_iteration_limit 0");
  Tolmir_Crash(mcp_);
  EXPECT_EQ(s->crashIterations, 0);
  EXPECT_EQ(X(), before);
}

struct AlwaysInterrupted {
  static void Nothing(void *) {}
  static int Check(void *) { return 1; }
};

TEST_F(InitialPointTest, InterruptEndsOnlyTheCrashAndRestoresTheJumpTarget) {
  // A problem the crash moves: F(x) = A x + q, start away from the solution.
  Problem p = Affine(3, {4, -1, 0, -1, 4, -1, 0, -1, 4}, {3, -3, -4}, {-kInf, -kInf, -kInf},
                     {kInf, kInf, kInf}, {5, 5, 5});
  Prepare(p);
  GenerateInitialPoint(mcp_);
  const std::vector<double> start = X();
  jmp_buf outer;
  Interrupt_SetJump(&outer);
  Interrupt_Interface rec = {nullptr, AlwaysInterrupted::Nothing, AlwaysInterrupted::Nothing, AlwaysInterrupted::Check};
  Interrupt_SetInterface(&rec);
  Tolmir_Crash(mcp_);
  Interrupt_Default();
  EXPECT_EQ(Interrupt_GetJump(), &outer);
  Interrupt_SetJump(nullptr);
  SolverState *s = SolverState_Global;
  EXPECT_EQ(s->crashIterations, 0);
  EXPECT_EQ(X(), start);
  // The evaluation holds F at x again.
  const std::vector<double> F = EvaluateF(p, start);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(DenseVector_Value(Evaluation_GetF(Workspace_GetEvaluation()), i + 1), F[i]);
  // Without the interrupt the same crash moves the point.
  Tolmir_Crash(mcp_);
  EXPECT_GT(s->crashIterations, 0);
  EXPECT_NE(X(), start);
}

}  // namespace
}  // namespace solve_test
