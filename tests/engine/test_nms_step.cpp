// Non-monotone stabilization step: unit tests on a one-variable problem
// whose Lemke points the test chooses, and default-option solves of
// nonlinear complementarity problems from the literature, checked with the
// test's own residual.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/lcp.h"
#include "core/mcp.h"
#include "core/mcp_evaluation.h"
#include "core/residual.h"
#include "core/workspace.h"
#include "engine/linear_model.h"
#include "engine/nms_state.h"
#include "engine/nms_step.h"
#include "engine/solver_options.h"
#include "support/capture_output.h"
#include "support/mcp_fixture.h"
#include "support/ncp_problems.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace {

using tolmir_test::TestProblem;

// One free variable with F(x) = x - 1 (solution 1), so the
// Fischer-Burmeister merit is 0.5 (x - 1)^2, its gradient x - 1, the
// normal-map point of x is x itself, and every value below is computed by
// hand.  F is reported undefined for x > `undefinedAbove`.
class NmsStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_ = Options_Create();
    Tolmir_AddOptions(options_);
    Options_Default(options_);
  }
  void TearDown() override {
    if (x_ != nullptr) {
      DenseVector_Destroy(x_);
      DenseVector_Destroy(z_);
      Tolmir_Destroy();
      MCP_Destroy(mcp_);
    }
    Options_Destroy(options_);
  }

  // Builds the problem and the solver's work records; x starts at x0.
  void Start(double x0, double undefinedAbove = 1e300, double solution = 1.0) {
    problem_.function = [undefinedAbove, solution](const double *x, double *f) {
      f[0] = x[0] - solution;
      return x[0] > undefinedAbove ? 1 : 0;
    };
    problem_.jacobian = [](const double *, std::vector<double> &J) { J[0] = 1.0; };
    problem_.start = {x0};
    mcp_ = MCP_Create(1, 1);
    problem_.Install(mcp_);
    ASSERT_TRUE(tolmir_test::StartMcp(mcp_));
    Tolmir_Create(1, 1);
    LCP_SetInterface(LMCP_GetInterfaceRecord());
    data_ = static_cast<LMCP_Data *>(LMCP_GetInterfaceRecord()->data);
    data_->started = 1;
    evaluation_ = Workspace_GetEvaluation();
    x_ = DenseVector_Create(1);
    z_ = DenseVector_Create(1);
    DenseVector_Fill(x_, 1, x0);
    DenseVector_Fill(z_, 1, x0);
    k_ = 1;
  }

  // One major iteration as the driver makes it: F and J at x, the Lemke
  // point xN (and its normal-map point, xN itself for a free variable),
  // the step, then k + 1.  Returns the step's result.
  int Step(double xN, int shortStep = 0, int forceGradient = 0) {
    MCP_EvaluateJacobian(mcp_, x_, evaluation_);
    DenseVector_Fill(data_->point, 1, xN);
    DenseVector_Fill(data_->normalPoint, 1, xN);
    info_ = Information{};
    info_.shortStep = shortStep;
    info_.forceGradient = forceGradient;
    const int result = NMS_Step(mcp_, nullptr, 1, &info_, x_, z_, evaluation_, &k_);
    k_ += 1;
    return result;
  }

  double X() const { return DenseVector_Value(x_, 1); }
  NMS_Checkpoint *Checkpoint() const { return NMS_Global->checkpoint; }
  std::vector<double> Memory() const {
    const NMS_Checkpoint *c = Checkpoint();
    return std::vector<double>(DenseVector_Array(c->memory), DenseVector_Array(c->memory) + c->count);
  }
  void SetOption(const char *line) { ASSERT_EQ(Options_Set(options_, line), 0) << line; }

  Options *options_ = nullptr;
  TestProblem problem_{1};
  MCP *mcp_ = nullptr;
  LMCP_Data *data_ = nullptr;
  Evaluation *evaluation_ = nullptr;
  DenseVector *x_ = nullptr;
  DenseVector *z_ = nullptr;
  Information info_{};
  int k_ = 1;
};

// First step from x = 0 (merit 0.5): R = max(0.5 * 20, 0) = 10 and
// delta = max(|0 - 1| * 20, 20) = 20.  The exact Newton point (merit 0)
// passes the test: result 1, memory {10, 0}, checkpoint at k = 1, delta
// shrunk to 18, and the best checkpoint follows (merit 0 < 0.5).
TEST_F(NmsStepTest, FirstStepInitializesAndAcceptsNewtonPointByTest) {
  Start(0.0);
  EXPECT_EQ(Step(1.0), NMS_NEWTON_TEST);
  EXPECT_EQ(X(), 1.0);
  EXPECT_EQ(DenseVector_Value(z_, 1), 1.0);
  EXPECT_EQ(Memory(), (std::vector<double>{10.0, 0.0}));
  EXPECT_EQ(Checkpoint()->reference, 10.0);
  EXPECT_EQ(Checkpoint()->iteration, 1);
  EXPECT_EQ(Checkpoint()->merit, 0.0);
  EXPECT_DOUBLE_EQ(NMS_Global->delta, 18.0);
  EXPECT_DOUBLE_EQ(Checkpoint()->delta, 18.0);
  EXPECT_EQ(NMS_Global->best->merit, 0.0);
  EXPECT_EQ(DenseVector_Value(NMS_Global->best->point, 1), 1.0);
  EXPECT_EQ(info_.step, 1.0);
  EXPECT_EQ(info_.functionEvaluations, 1);
  EXPECT_EQ(info_.gradientEvaluations, 0);
}

// Within delta a Newton point is taken whatever its merit: xN = 7 has
// merit 18 > R = 10 (test fails) but below 100 R: result 0, no memory
// update.  xN = 50 (merit 1200.5 > 1000) is a large step: the watchdog
// searches from the checkpoint (here the current point) towards it with
// f0 = R = 10, starting at t = 0.8.  The trials at t = 0.8, 0.64, 0.512,
// 0.32768, 0.2097152, 0.134217728 (x = 50 t up to 6.71, merit >= 16.3)
// fail; t = 0.0549755813888 gives x = 2.74877906944 with merit 1.53 <
// 10 - 1e-4 * 2.75: result 3.
TEST_F(NmsStepTest, NewtonPointWithinStepBoundAndLargeStep) {
  Start(0.0);
  EXPECT_EQ(Step(7.0), NMS_NEWTON);
  EXPECT_EQ(X(), 7.0);
  EXPECT_EQ(Memory(), (std::vector<double>{10.0}));
  EXPECT_EQ(Checkpoint()->iteration, 0);

  // Back to x = 0 and k = 1: the step initializes again.
  tolmir_test::CaptureOutput output;
  DenseVector_Fill(x_, 1, 0.0);
  DenseVector_Fill(z_, 1, 0.0);
  k_ = 1;
  EXPECT_EQ(Step(50.0), NMS_SEARCH);
  EXPECT_NE(output.status().find("Large Step.\n"), std::string::npos);
  EXPECT_NEAR(info_.step, 0.0549755813888, 1e-15);
  EXPECT_NEAR(X(), 2.74877906944, 1e-12);
  EXPECT_EQ(info_.functionEvaluations, 1 + 7);  // the Newton point and seven trials
  ASSERT_EQ(Memory().size(), 2u);
  EXPECT_NEAR(Memory()[1], 0.5 * 1.74877906944 * 1.74877906944, 1e-12);
}

// A memory of size 2 holding {5, 7}: the new value 3 replaces the largest
// entry, giving {5, 3} and R = 5.
TEST_F(NmsStepTest, FullMemoryReplacesItsLargestEntry) {
  SetOption("nms_memory_size 2");
  Start(0.0);
  EXPECT_EQ(Step(7.0), NMS_NEWTON);  // x = 7, checkpoint still at iteration 0
  // Put the memory the test wants in place: k = 2 is a D-step candidate.
  NMS_Checkpoint *c = Checkpoint();
  DenseVector_SetSize(c->memory, 2);
  DenseVector_SetValue(c->memory, 1, 5.0);
  DenseVector_SetValue(c->memory, 2, 7.0);
  c->count = 2;
  c->reference = 7.0;
  // Newton point with merit 3: 0.5 (xN - 1)^2 = 3.
  const double xN = 1.0 + std::sqrt(6.0);
  EXPECT_EQ(Step(xN), NMS_NEWTON_TEST);
  EXPECT_EQ(Memory()[0], 5.0);
  EXPECT_NEAR(Memory()[1], 3.0, 1e-14);
  EXPECT_EQ(Checkpoint()->reference, 5.0);
  EXPECT_EQ(Checkpoint()->iteration, 2);
}

// A memory size of 0 is used as 1: the one entry is replaced by every
// update and nothing is written past it.
TEST_F(NmsStepTest, MemorySizeZeroIsUsedAsOne) {
  SetOption("nms_memory_size 0");
  Start(0.0);
  EXPECT_EQ(Step(1.0), NMS_NEWTON_TEST);
  EXPECT_EQ(Checkpoint()->memorySize, 1);
  EXPECT_EQ(Memory(), (std::vector<double>{0.0}));
  EXPECT_EQ(Checkpoint()->reference, 0.0);
}

// Every nms_mstep_frequency-th step after the checkpoint the Newton point
// must pass the test: with frequency 1, xN = 7 (merit 18 > R = 10) goes to
// the watchdog instead of being taken as in the D-step.
TEST_F(NmsStepTest, MStepFrequencyForcesTheTest) {
  SetOption("nms_mstep_frequency 1");
  Start(0.0);
  EXPECT_EQ(Step(7.0), NMS_SEARCH);
  EXPECT_LT(X(), 7.0);
}

// Alternating Newton points that are taken without a memory update and
// undefined ones: each undefined one returns to the checkpoint (one
// watchdog return) and searches from there; the sixth return exceeds
// nms_maximum_watchdogs (5) and ends the step with result 7.
TEST_F(NmsStepTest, SixthWatchdogReturnFails) {
  Start(0.0, 100.0);
  for (int round = 1; round <= 6; ++round) {
    SCOPED_TRACE(round);
    // Merit of x + 6 is about 0.5 * 9.5^2 > R = 10, within delta.
    EXPECT_EQ(Step(X() + 6.0), NMS_NEWTON);
    EXPECT_EQ(Step(200.0), round <= 5 ? NMS_WATCHDOG : NMS_FAILED);
  }
}

// In a solve: atan(x - 1) from 5 needs watchdog returns (step letter W in
// the major log) at default options; with nms_maximum_watchdogs 0 the first
// return already fails the step and the driver restarts with "Restart: NMS
// failed.".
int WatchdogLines(const std::string &log) {
  int count = 0;
  for (size_t at = log.find(" SW "); at != std::string::npos; at = log.find(" SW ", at + 1)) ++count;
  for (size_t at = log.find(" RW "); at != std::string::npos; at = log.find(" RW ", at + 1)) ++count;
  return count;
}

TEST(NmsWatchdogLimit, NoReturnAllowedRestartsWithNmsFailed) {
  const tolmir_test::NcpProblem p = tolmir_test::ShiftedArctan();
  const tolmir_test::SolveOutcome plain = tolmir_test::SolveNcp(p, {5.0});
  EXPECT_GT(WatchdogLines(plain.log), 0);
  const tolmir_test::SolveOutcome limited = tolmir_test::SolveNcp(
      p, {5.0}, [](Options *o) { ASSERT_EQ(Options_Set(o, "nms_maximum_watchdogs 0"), 0); });
  EXPECT_EQ(WatchdogLines(limited.log), 0);
  EXPECT_NE(limited.status.find("  ** WARNING **\nRestart: NMS failed.\n"), std::string::npos);
  EXPECT_GE(limited.info.restarts, 1);
}

// The short-step flag of the crash makes the first step an M-step; when F
// is undefined there the step warns and runs the watchdog.
TEST_F(NmsStepTest, ShortStepMakesMStepAndWarnsOnDomainError) {
  Start(0.0, 0.5);
  tolmir_test::CaptureOutput output;
  const int result = Step(1.0, 1);
  EXPECT_NE(output.status().find("NMS: MStep: domain error.\n"), std::string::npos);
  EXPECT_EQ(result, NMS_SEARCH);
  EXPECT_LE(X(), 0.5);
}

// F(x) = x + 1 defined only for x <= 0, x = 0, Newton point 5 (undefined):
// the search towards it finds no defined trial.  With the Fischer merit a
// gradient step along -g = -1 follows and reaches the solution -1 at t = 1
// (result 5); with merit_function normal no gradient step is ever taken
// and the step fails.
TEST_F(NmsStepTest, FailedSearchFallsBackToGradientStepOnlyForFischer) {
  Start(0.0, 0.0, -1.0);
  EXPECT_EQ(Step(5.0), NMS_GRADIENT);
  EXPECT_EQ(X(), -1.0);
  EXPECT_EQ(info_.step, 1.0);
}

TEST_F(NmsStepTest, NormalMapMeritNeverTakesAGradientStep) {
  SetOption("merit_function normal");
  Start(0.0, 0.0, -1.0);
  EXPECT_EQ(Step(5.0), NMS_FAILED);
  EXPECT_EQ(X(), 0.0);
  // A forced gradient step is ignored as well.
  DenseVector_Fill(x_, 1, 0.0);
  k_ = 1;
  EXPECT_EQ(Step(-1.0, 0, 1), NMS_NEWTON_TEST);
  EXPECT_EQ(X(), -1.0);
}

// nms_initial_monotone_steps 2: for k = 1 and 2 the checkpoint is
// re-initialized with reference factor 1 (R = merit at x) and every step
// goes to the watchdog; at k = 3 the saved factor 20 is back.
TEST_F(NmsStepTest, InitialMonotoneSteps) {
  SetOption("nms_initial_monotone_steps 2");
  Start(0.0);
  const Option &factor = SolverOptions[OPT_NMS_INITIAL_REFERENCE_FACTOR];
  EXPECT_EQ(Step(1.0), NMS_SEARCH);  // searched from the checkpoint (t = 0.8)
  EXPECT_EQ(factor.doubleValue, 1.0);
  EXPECT_DOUBLE_EQ(X(), 0.8);
  // R of the re-initialization at k = 2 is the merit at x: 0.5 * 0.04.
  EXPECT_EQ(Step(1.0), NMS_SEARCH);
  EXPECT_EQ(factor.doubleValue, 1.0);
  EXPECT_DOUBLE_EQ(Memory()[0], 0.5 * 0.2 * 0.2);
  Step(1.0);
  EXPECT_EQ(factor.doubleValue, 20.0);
}

// ---- Default-option solves -------------------------------------------------

struct SolveCase {
  tolmir_test::NcpProblem (*make)();
  int start;  // index into the problem's starts
};

class GlobalizedSolve : public ::testing::TestWithParam<SolveCase> {};

TEST_P(GlobalizedSolve, SolvesAtDefaultOptions) {
  const tolmir_test::NcpProblem p = GetParam().make();
  const std::vector<double> &start = p.starts[GetParam().start];
  const tolmir_test::SolveOutcome o = tolmir_test::SolveNcp(p, start);
  EXPECT_EQ(o.code, TERMINATION_SOLVED) << o.log;
  EXPECT_LT(tolmir_test::NaturalResidual(p, o.x.data()), 1e-6) << o.log;
  EXPECT_LT(tolmir_test::DistanceToSolution(p, o.x.data()), 1e-5);
  // The residual reported agrees with the returned point being a solution.
  EXPECT_LT(o.info.residual, 1e-6);
}

std::string CaseName(const ::testing::TestParamInfo<SolveCase> &info) {
  return info.param.make().name + "_start" + std::to_string(info.param.start);
}

INSTANTIATE_TEST_SUITE_P(
    Literature, GlobalizedSolve,
    ::testing::Values(SolveCase{tolmir_test::KojimaShindo, 0}, SolveCase{tolmir_test::KojimaShindo, 1},
                      SolveCase{tolmir_test::KojimaShindo, 2}, SolveCase{tolmir_test::KojimaShindo, 3},
                      SolveCase{tolmir_test::KojimaShindo, 4}, SolveCase{tolmir_test::Josephy, 0},
                      SolveCase{tolmir_test::Josephy, 1}, SolveCase{tolmir_test::Josephy, 2},
                      SolveCase{tolmir_test::ShiftedArctan, 0}, SolveCase{tolmir_test::LogDomain, 0},
                      SolveCase{tolmir_test::LogDomain, 1}, SolveCase{tolmir_test::LogDomain, 2}),
    CaseName);

// The logarithmic problem is solved although F is undefined at points the
// solver tried: the callback reported domain errors during the solve.
TEST(GlobalizedSolveDomain, LogDomainSolvedThroughDomainErrors) {
  const tolmir_test::NcpProblem p = tolmir_test::LogDomain();
  const tolmir_test::SolveOutcome o = tolmir_test::SolveNcp(p, p.starts[0]);
  EXPECT_EQ(o.code, TERMINATION_SOLVED);
  EXPECT_GT(o.domainErrorCalls, 0);
  EXPECT_LT(tolmir_test::NaturalResidual(p, o.x.data()), 1e-6);
}

// Plain Newton on atan(x - 1) from 10 diverges: the first full step lands
// near -109 (checked here with the test's own iteration), which the
// solver must not take.
TEST(GlobalizedSolveDomain, ArctanNewtonDivergesButSolveConverges) {
  double x = 10.0;
  for (int i = 0; i < 3; ++i) x -= std::atan(x - 1.0) * (1.0 + (x - 1.0) * (x - 1.0));
  EXPECT_GT(std::fabs(x - 1.0), 1e3);
  const tolmir_test::NcpProblem p = tolmir_test::ShiftedArctan();
  const tolmir_test::SolveOutcome o = tolmir_test::SolveNcp(p, p.starts[0]);
  EXPECT_EQ(o.code, TERMINATION_SOLVED);
  EXPECT_NEAR(o.x[0], 1.0, 1e-6);
}

}  // namespace
