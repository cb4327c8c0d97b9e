// Crash phase: the crash log, the options that steer and switch it, the
// methods that must behave alike, the proximal term after failed
// factorizations, and an interrupt inside the crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/interrupt.h"
#include "core/mcp.h"
#include "core/mcp_evaluation.h"
#include "core/sparse_matrix.h"
#include "core/workspace.h"
#include "engine/crash.h"
#include "engine/solver_options.h"
#include "factor/basis.h"
#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "support/mcp_fixture.h"
#include "support/ncp_problems.h"
#include "tolmir_basis.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace {

using tolmir_test::NcpProblem;
using tolmir_test::SolveNcp;
using tolmir_test::SolveOutcome;
using tolmir_test::TestProblem;

const char kCrashHeader[] =
    "\nCrash Log\nmajor  func  diff  size  residual    step       prox   (label)\n";

// The crash log block of a solve's log: from its header to the line before
// the major log (empty when there is none).
std::string CrashBlock(const std::string &log) {
  const size_t begin = log.find(kCrashHeader);
  if (begin == std::string::npos) return "";
  const size_t end = log.find("\nMajor Iteration Log\n", begin);
  return log.substr(begin, end - begin);
}

std::function<void(Options *)> Set(std::vector<std::string> lines) {
  return [lines](Options *options) {
    for (const std::string &line : lines) ASSERT_EQ(Options_Set(options, line.c_str()), 0) << line;
  };
}

// F(x) = x - 2 on one free variable: the crash's Newton step from 0 lands on
// the solution.
NcpProblem Affine() {
  NcpProblem p;
  p.name = "affine";
  p.n = 1;
  p.lower = {-1e20};
  p.upper = {1e20};
  p.function = [](const double *x, double *f) {
    f[0] = x[0] - 2.0;
    return 0;
  };
  p.jacobian = [](const double *, std::vector<double> &J) {
    J.assign(1, 1.0);
    return 0;
  };
  p.starts = {{0.0}};
  p.solutions = {{2.0}};
  return p;
}

// ---- The crash log ---------------------------------------------------------

// Line 0: residual |F(0)| = 2 of the free variable, no step; line 1: one
// trial (the full step to x = 2), no bound class changed, one free
// variable, residual 0, step 1, proximal term 0.  The change count 0 is not
// above T = min(1 / 5, 10) = 0, so the crash stops after that line.
TEST(CrashLog, HeaderAndLinesOfAOneStepCrash) {
  const NcpProblem p = Affine();
  const SolveOutcome o = SolveNcp(p, p.starts[0]);
  const std::string expected = std::string(kCrashHeader) +
                               "    0     0             2.0000e+00             0.0e+00 (f1)\n"
                               "    1     1     0     1 0.0000e+00  1.0e+00    0.0e+00 (f1)\n"
                               "pn_search terminated: no basis change.\n";
  EXPECT_EQ(CrashBlock(o.log), expected);
  EXPECT_EQ(CrashBlock(o.status), expected);  // mode 3: log and status
  EXPECT_EQ(o.code, TERMINATION_SOLVED);
  EXPECT_EQ(o.info.crashIterations, 1);
  EXPECT_EQ(o.info.majorIterations, 0);
  EXPECT_EQ(o.x[0], 2.0);
}

// output_crash_iterations no: the crash log goes to the status stream only.
TEST(CrashLog, OutputCrashIterationsNoKeepsItOffTheLog) {
  const NcpProblem p = Affine();
  const SolveOutcome o = SolveNcp(p, p.starts[0], Set({"output_crash_iterations no"}));
  EXPECT_EQ(CrashBlock(o.log), "");
  EXPECT_NE(CrashBlock(o.status), "");
}

// output_crash_iterations_frequency 2: only even iterations reach the log;
// every line reaches the status stream.  A frequency of 0 is used as 1.
TEST(CrashLog, LineFrequency) {
  const NcpProblem p = tolmir_test::Josephy();
  const SolveOutcome every = SolveNcp(p, p.starts[0]);
  const SolveOutcome even = SolveNcp(p, p.starts[0], Set({"output_crash_iterations_frequency 2"}));
  const SolveOutcome zero = SolveNcp(p, p.starts[0], Set({"output_crash_iterations_frequency 0"}));
  EXPECT_NE(CrashBlock(every.log).find("\n    1 "), std::string::npos);
  EXPECT_EQ(CrashBlock(even.log).find("\n    1 "), std::string::npos);
  EXPECT_NE(CrashBlock(even.log).find("\n    2 "), std::string::npos);
  EXPECT_EQ(CrashBlock(even.status), CrashBlock(every.status));
  EXPECT_EQ(CrashBlock(zero.log), CrashBlock(every.log));
}

// A start that already solves the problem: only line 0, no iteration, and
// the point is returned unchanged.
TEST(CrashLog, SolvedStartGivesOnlyLineZero) {
  const NcpProblem p = tolmir_test::KojimaShindo();
  const SolveOutcome o = SolveNcp(p, {1.0, 0.0, 3.0, 0.0});
  EXPECT_EQ(CrashBlock(o.log), std::string(kCrashHeader) +
                                   "    0     0             0.0000e+00             0.0e+00 (f1)\n");
  EXPECT_EQ(o.info.crashIterations, 0);
  EXPECT_EQ(o.x, (std::vector<double>{1.0, 0.0, 3.0, 0.0}));
}

// Josephy from zeros, n = 4 (T = 0): the first step changes the class of
// all four components, the second none, and the crash stops right after it.
TEST(CrashLog, StopsAfterFirstIterationWithoutBasisChange) {
  const NcpProblem p = tolmir_test::Josephy();
  const SolveOutcome o = SolveNcp(p, p.starts[0]);
  const std::string block = CrashBlock(o.log);
  ASSERT_NE(block, "");
  // Lines 1 and 2 by their diff columns (characters 12..17).
  const size_t line1 = block.find("\n    1 ");
  const size_t line2 = block.find("\n    2 ");
  ASSERT_NE(line1, std::string::npos);
  ASSERT_NE(line2, std::string::npos);
  EXPECT_EQ(block.substr(line1 + 12, 6), "     4");
  EXPECT_EQ(block.substr(line2 + 12, 6), "     0");
  EXPECT_NE(block.find("pn_search terminated: no basis change.\n", line2), std::string::npos);
  EXPECT_EQ(block.find("\n    3 "), std::string::npos);
  EXPECT_EQ(o.info.crashIterations, 2);
  // Line 0: the residual at zero, sqrt(12^2 + 4^2 + 2^2 + 6^2) (Fischer-
  // Burmeister at a lower bound with F < 0 is 2 |F|).
  EXPECT_NE(block.find("    0     0             1.4142e+01             0.0e+00 (f1)\n"),
            std::string::npos);
}

// ---- Options ---------------------------------------------------------------

TEST(CrashOptions, IterationLimitOneAllowsOneStep) {
  const NcpProblem p = tolmir_test::Josephy();
  const SolveOutcome o = SolveNcp(p, p.starts[0], Set({"crash_iteration_limit 1"}));
  const std::string block = CrashBlock(o.log);
  EXPECT_NE(block.find("\n    0     0 "), std::string::npos);
  EXPECT_NE(block.find("\n    1 "), std::string::npos);
  EXPECT_EQ(block.find("\n    2 "), std::string::npos);
  EXPECT_EQ(block.find("pn_search"), std::string::npos);
  EXPECT_EQ(o.info.crashIterations, 1);
  EXPECT_EQ(o.code, TERMINATION_SOLVED);
}

TEST(CrashOptions, IterationLimitZeroDisablesTheCrash) {
  const NcpProblem p = tolmir_test::Josephy();
  const SolveOutcome o = SolveNcp(p, p.starts[0], Set({"crash_iteration_limit 0"}));
  EXPECT_EQ(o.log.find("Crash Log"), std::string::npos);
  EXPECT_EQ(o.info.crashIterations, 0);
}

TEST(CrashOptions, MethodNoneWithoutPerturbationPrintsNoCrashLog) {
  const NcpProblem p = tolmir_test::Josephy();
  const SolveOutcome o = SolveNcp(p, p.starts[0], Set({"crash_method none", "crash_perturb no"}));
  EXPECT_EQ(o.log.find("Crash Log"), std::string::npos);
  EXPECT_EQ(o.status.find("Crash Log"), std::string::npos);
  EXPECT_EQ(o.info.crashIterations, 0);
  EXPECT_EQ(o.code, TERMINATION_SOLVED);
  // The perturbation-only crash prints no crash log either.
  const SolveOutcome q = SolveNcp(p, p.starts[0], Set({"crash_method none"}));
  EXPECT_EQ(q.log.find("Crash Log"), std::string::npos);
  EXPECT_EQ(q.info.crashIterations, 0);
}

TEST(CrashOptions, MinimumDimensionAboveNSkipsTheCrash) {
  const NcpProblem p = tolmir_test::Josephy();
  const SolveOutcome o = SolveNcp(p, p.starts[0], Set({"crash_minimum_dimension 5"}));
  EXPECT_EQ(o.log.find("Crash Log"), std::string::npos);
  EXPECT_EQ(o.info.crashIterations, 0);
}

// Pairs of settings the crash must not tell apart: automatic and pnewton
// select the same crash, smooth behaves as bdiff, and the projected Newton
// crash maps pline to line and parc to arc.  The whole output is compared.
struct SamePair {
  std::vector<std::string> first;
  std::vector<std::string> second;
};

TEST(CrashOptions, SettingsThatMustGiveIdenticalOutput) {
  const SamePair pairs[] = {
      {{"crash_method automatic"}, {"crash_method pnewton"}},
      {{"crash_method smooth"}, {"crash_method bdiff"}},
      {{"crash_searchtype pline"}, {"crash_searchtype line"}},
      {{"crash_searchtype parc"}, {"crash_searchtype arc"}},
  };
  const NcpProblem problems[] = {tolmir_test::Josephy(), tolmir_test::KojimaShindo()};
  for (const NcpProblem &p : problems) {
    for (const SamePair &pair : pairs) {
      SCOPED_TRACE(p.name + ": " + pair.first[0]);
      const SolveOutcome a = SolveNcp(p, p.starts[0], Set(pair.first));
      const SolveOutcome b = SolveNcp(p, p.starts[0], Set(pair.second));
      EXPECT_NE(CrashBlock(a.log), "");
      // From the banner on (the option set echoes the line it was given)
      // up to the timing lines of the statistics.
      const auto untimed = [](const std::string &s) {
        const size_t b = s.find("Tolmir 5.0.05");
        const size_t t = s.find("Basis Time");
        return s.substr(b, t - b);
      };
      EXPECT_EQ(untimed(a.log), untimed(b.log));
      EXPECT_EQ(a.x, b.x);
    }
  }
}

// The normal-map crash solves the problems as well.
TEST(CrashOptions, NormalMapCrashSolves) {
  const NcpProblem problems[] = {tolmir_test::Josephy(), tolmir_test::KojimaShindo()};
  for (const NcpProblem &p : problems) {
    SCOPED_TRACE(p.name);
    const SolveOutcome o = SolveNcp(p, p.starts[1], Set({"crash_method bdiff"}));
    EXPECT_NE(CrashBlock(o.log), "");
    EXPECT_EQ(o.code, TERMINATION_SOLVED);
    EXPECT_LT(tolmir_test::NaturalResidual(p, o.x.data()), 1e-6);
  }
}

// Elastic-plastic torsion of the unit square with twist c on a k x k interior
// grid (h = 1/(k + 1)): F(v) = s (A v - c h^2 e), A the 5-point Laplacian,
// |v_i| <= distance of node i to the boundary, start 0.  Every scale s > 0
// has the same solution; s = 1 is the finite-element scaling, s = 1/h^2 the
// finite-difference one.
NcpProblem GridTorsion(int k, double c, double s) {
  const int n = k * k;
  const double h = 1.0 / (k + 1);
  NcpProblem p;
  p.name = "grid torsion";
  p.n = n;
  for (int j = 1; j <= k; ++j) {
    for (int i = 1; i <= k; ++i) {
      const double d = std::min(std::min(i * h, 1.0 - i * h), std::min(j * h, 1.0 - j * h));
      p.lower.push_back(-d);
      p.upper.push_back(d);
    }
  }
  p.function = [k, c, h, s](const double *v, double *f) {
    for (int j = 0; j < k; ++j) {
      for (int i = 0; i < k; ++i) {
        const int q = j * k + i;
        double a = 4.0 * v[q];
        if (i > 0) a -= v[q - 1];
        if (i + 1 < k) a -= v[q + 1];
        if (j > 0) a -= v[q - k];
        if (j + 1 < k) a -= v[q + k];
        f[q] = s * (a - c * h * h);
      }
    }
    return 0;
  };
  p.jacobian = [k, n, s](const double *, std::vector<double> &J) {
    J.assign(static_cast<size_t>(n) * n, 0.0);
    for (int q = 0; q < n; ++q) {
      const int i = q % k, j = q / k;
      J[static_cast<size_t>(q) * n + q] = 4.0 * s;
      if (i > 0) J[static_cast<size_t>(q - 1) * n + q] = -s;
      if (i + 1 < k) J[static_cast<size_t>(q + 1) * n + q] = -s;
      if (j > 0) J[static_cast<size_t>(q - k) * n + q] = -s;
      if (j + 1 < k) J[static_cast<size_t>(q + k) * n + q] = -s;
    }
    return 0;
  };
  p.starts = {std::vector<double>(n, 0.0)};
  return p;
}

// The projected Newton crash with the normal-map merit does not depend on the
// scale of F: the free set, the reduced Newton direction and the arc are the
// same, and its step test compares residuals that all scale alike.  So on
// torsion with twist 10 it takes the same steps in the finite-element and the
// finite-difference scaling (1/h^2 = 256, exact in floating point) and solves
// both by itself.  The Fischer-Burmeister merit mixes distances to the bounds
// with values of F and has no such invariance (in the finite-difference
// scaling its crash stalls on this problem and leaves it to Lemke's method).
TEST(CrashScaling, NormalMapMeritCrashIgnoresTheScaleOfF) {
  const int k = 15;
  const double scales[] = {1.0, 256.0};
  std::vector<SolveOutcome> outcomes;
  for (double s : scales) {
    SCOPED_TRACE("scale " + std::to_string(s));
    const NcpProblem p = GridTorsion(k, 10.0, s);
    outcomes.push_back(SolveNcp(p, p.starts[0],
                                Set({"crash_searchtype arc", "crash_merit_function normal"})));
    const SolveOutcome &o = outcomes.back();
    EXPECT_EQ(o.code, TERMINATION_SOLVED);
    EXPECT_GT(o.info.crashIterations, 1);
    EXPECT_EQ(o.info.majorIterations, 0);  // the crash point solves it
    // Min-map residual of F / s, the scale-free one.
    const NcpProblem unit = GridTorsion(k, 10.0, 1.0);
    EXPECT_LT(tolmir_test::NaturalResidual(unit, o.x.data()), 1e-12);
  }
  EXPECT_EQ(outcomes[0].info.crashIterations, outcomes[1].info.crashIterations);
  EXPECT_EQ(outcomes[0].info.functionEvaluations, outcomes[1].info.functionEvaluations);
  for (int i = 0; i < k * k; ++i) EXPECT_NEAR(outcomes[0].x[i], outcomes[1].x[i], 1e-12) << i;
}

// ---- Reduced Newton direction and the proximal term ------------------------

// A basis method that reports every factorization as singular (or as
// another failure) and records the diagonal entry it was asked to factor.
struct FakeBasisState {
  int status = BASIS_SINGULAR;
  std::vector<double> diagonals;
};
FakeBasisState g_fake;

void *FakeCreate(int, int, int) { return &g_fake; }
void FakeDestroy(void *) {}
void FakeSize(void *, int, int, int) {}
int FakeFactor(void *, SparseMatrix *J, IDenseVector *basis) {
  const int column = IDenseVector_Value(basis, 1);
  const int start = IDenseVector_Value(SparseMatrix_GetColArray(J), column);
  const int length = IDenseVector_Value(SparseMatrix_GetLenArray(J), column);
  for (int q = start; q < start + length; ++q) {
    if (IDenseVector_Value(SparseMatrix_GetRowArray(J), q) == 1) {
      g_fake.diagonals.push_back(DenseVector_Value(SparseMatrix_GetDataArray(J), q));
    }
  }
  return g_fake.status;
}
int FakeReplace(void *, SparseMatrix *, IDenseVector *, int) { return BASIS_SINGULAR; }
int FakeSolve(void *, DenseVector *x, DenseVector *rhs) {
  DenseVector_Clone(x, rhs, nullptr);
  return 0;
}
int FakeNumSingular(void *) { return 1; }
void FakeGetSingular(void *, int, int *row, int *position) {
  *row = 1;
  *position = 1;
}
Basis_Interface g_fakeInterface = {FakeCreate, FakeDestroy,     FakeSize,        FakeFactor,
                                   FakeReplace, FakeSolve,      FakeSolve,       FakeNumSingular,
                                   FakeGetSingular, nullptr};

// One free variable F(x) = x - 2 (J = 1) at x = 0, residual r = 2, so the
// proximal term proportional to the residual is 0.01 * 2 = 0.02.
class CrashDirectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_ = Options_Create();
    Tolmir_AddOptions(options_);
    Options_Default(options_);
    problem_.function = [](const double *x, double *f) {
      f[0] = x[0] - 2.0;
      return 0;
    };
    problem_.jacobian = [](const double *, std::vector<double> &J) { J[0] = 1.0; };
    problem_.constraintNames = {"balance"};
    mcp_ = MCP_Create(1, 1);
    problem_.Install(mcp_);
    ASSERT_TRUE(tolmir_test::StartMcp(mcp_));
    evaluation_ = tolmir_test::CreateWorkingEvaluation(mcp_);
    x_ = DenseVector_Create(1);
    d_ = DenseVector_Create(1);
    DenseVector_Fill(x_, 1, 0.0);
    MCP_EvaluateJacobian(mcp_, x_, evaluation_);
    g_fake = FakeBasisState{};
  }
  void TearDown() override {
    Basis_LUSOL();
    DenseVector_Destroy(x_);
    DenseVector_Destroy(d_);
    Evaluation_Destroy(evaluation_);
    MCP_Destroy(mcp_);
    Options_Destroy(options_);
  }
  double &Proximal() { return SolverOptions[OPT_PROXIMAL_PERTURBATION].doubleValue; }

  Options *options_ = nullptr;
  TestProblem problem_{1};
  MCP *mcp_ = nullptr;
  Evaluation *evaluation_ = nullptr;
  DenseVector *x_ = nullptr;
  DenseVector *d_ = nullptr;
};

TEST_F(CrashDirectionTest, NewtonDirectionOnTheFreeVariables) {
  Information info{};
  info.outputMode = 7;
  int m = 0;
  EXPECT_EQ(Crash_Direction(mcp_, &info, x_, evaluation_, 2.0, d_, &m), CRASH_DIRECTION_OK);
  EXPECT_EQ(m, 1);
  EXPECT_DOUBLE_EQ(DenseVector_Value(d_, 1), -2.0);  // x - d = 2, the solution
  EXPECT_EQ(Proximal(), 0.0);
}

// With proximal_perturbation 0 the first retry uses min(10, 0.02) = 0.02,
// each later one max(10 p, 0.02, 1e-15): 0.2, 2, ..., 2e5; raising it to
// 2e6 exceeds crash_proximal_maximum (1e6) and ends the attempts (9
// factorizations), leaving 2e6 in proximal_perturbation.  With
// crash_minor_iteration_limit 3 the fourth failed factorization ends them
// (p stays 2).  A failure other than singularity gives the
// other-reason status.
struct RetryCase {
  const char *name;
  std::vector<std::string> options;
  int status;
  std::vector<double> diagonals;  // J + p of each factorization
  int result;
  double finalProximal;
};

TEST_F(CrashDirectionTest, FailedFactorizationsRaiseTheProximalTerm) {
  const RetryCase cases[] = {
      {"up to the maximum", {}, BASIS_SINGULAR,
       {1.0, 1.02, 1.2, 3.0, 21.0, 201.0, 2001.0, 20001.0, 200001.0},
       CRASH_DIRECTION_SINGULAR, 2e6},
      {"minor limit 3", {"crash_minor_iteration_limit 3"}, BASIS_SINGULAR,
       {1.0, 1.02, 1.2, 3.0}, CRASH_DIRECTION_SINGULAR, 2.0},
      {"other failure", {"crash_minor_iteration_limit 1"}, 5, {1.0, 1.02},
       CRASH_DIRECTION_OTHER, 0.02},
  };
  for (const RetryCase &c : cases) {
    SCOPED_TRACE(c.name);
    Options_Default(options_);
    for (const std::string &line : c.options) ASSERT_EQ(Options_Set(options_, line.c_str()), 0);
    g_fake = FakeBasisState{};
    g_fake.status = c.status;
    Basis_SetInterface(&g_fakeInterface);
    tolmir_test::CaptureOutput output;
    Information info{};
    info.outputMode = 7;
    int m = 0;
    EXPECT_EQ(Crash_Direction(mcp_, &info, x_, evaluation_, 2.0, d_, &m), c.result);
    ASSERT_EQ(g_fake.diagonals.size(), c.diagonals.size());
    for (size_t i = 0; i < c.diagonals.size(); ++i) {
      EXPECT_NEAR(g_fake.diagonals[i], c.diagonals[i], 1e-9 * c.diagonals[i]) << i;
    }
    EXPECT_NEAR(Proximal(), c.finalProximal, 1e-9 * c.finalProximal);
    Basis_LUSOL();
  }
}

// Each singular factorization reports its count and the constraint of the
// free variable at the singular position: on the status stream always, on
// the log too with output_factorization_singularities yes.
TEST_F(CrashDirectionTest, SingularityMessages) {
  ASSERT_EQ(Options_Set(options_, "crash_minor_iteration_limit 0"), 0);
  const std::string message =
      "Crash: Factor: 1 singularities.\nCrash: Factor: singular constraint: balance\n";
  for (int onLog = 0; onLog <= 1; ++onLog) {
    SCOPED_TRACE(onLog);
    ASSERT_EQ(Options_Set(options_, onLog ? "output_factorization_singularities yes"
                                          : "output_factorization_singularities no"),
              0);
    Basis_SetInterface(&g_fakeInterface);
    tolmir_test::CaptureOutput output;
    Information info{};
    info.outputMode = 7;
    int m = 0;
    EXPECT_EQ(Crash_Direction(mcp_, &info, x_, evaluation_, 2.0, d_, &m),
              CRASH_DIRECTION_SINGULAR);
    EXPECT_EQ(output.status(), message);
    EXPECT_EQ(output.log(), onLog ? message : "");
    EXPECT_EQ(info.outputUsed, onLog ? 3 : 2);
    Basis_LUSOL();
  }
}

// The perturbation-only crash at a singular Jacobian (F(x) = x^2 - 1 at 0,
// J = 0, residual 1) keeps x and sets only the proximal term:
// min(10, 0.01 * 1) = 0.01 makes J + p factorable.
TEST(CrashPerturb, OnlyTheProximalTermChanges) {
  Options *options = Options_Create();
  Tolmir_AddOptions(options);
  Options_Default(options);
  TestProblem p(1);
  p.function = [](const double *x, double *f) {
    f[0] = x[0] * x[0] - 1.0;
    return 0;
  };
  p.jacobian = [](const double *x, std::vector<double> &J) { J[0] = 2.0 * x[0]; };
  p.pattern = {{1, 1}};
  MCP *mcp = MCP_Create(1, 1);
  p.Install(mcp);
  ASSERT_TRUE(tolmir_test::StartMcp(mcp));
  Evaluation *e = tolmir_test::CreateWorkingEvaluation(mcp);
  DenseVector *x = DenseVector_Create(1);
  DenseVector_Fill(x, 1, 0.0);
  MCP_EvaluateJacobian(mcp, x, e);
  {
    tolmir_test::CaptureOutput output;
    Information info{};
    info.outputMode = 7;
    info.crashIterations = 9;
    Crash_Perturb(mcp, &info, x, e);
    EXPECT_EQ(DenseVector_Value(x, 1), 0.0);
    EXPECT_DOUBLE_EQ(SolverOptions[OPT_PROXIMAL_PERTURBATION].doubleValue, 0.01);
    EXPECT_EQ(info.crashIterations, 0);
    EXPECT_EQ(info.functionEvaluations, 0);
    EXPECT_NE(output.status().find("Crash: Factor: 1 singularities.\n"), std::string::npos);
    EXPECT_EQ(output.status().find("Crash Log"), std::string::npos);
    EXPECT_EQ(output.status().find("pn_search"), std::string::npos);
  }
  DenseVector_Destroy(x);
  Evaluation_Destroy(e);
  MCP_Destroy(mcp);
  Options_Destroy(options);
}

// ---- Interrupts ------------------------------------------------------------

// An interrupt record whose check reports an interrupt once `armed`.
int g_armed = 0;
void NoOp(void *) {}
int CheckArmed(void *) { return g_armed; }
Interrupt_Interface g_interrupts = {nullptr, NoOp, NoOp, CheckArmed};

// A jump out of a crash method leaves its Workspace reference behind;
// Crash_AbortRun drops it.
TEST(CrashInterrupt, AbortRunReleasesTheWorkspaceReference) {
  Options *options = Options_Create();
  Tolmir_AddOptions(options);
  Options_Default(options);
  NcpProblem p = tolmir_test::Josephy();
  tolmir_test::NcpCallbacks callbacks(p, p.starts[0]);
  MCP *mcp = MCP_Create(p.n, p.n * p.n);
  MCP_Interface rec = callbacks.Interface();
  MCP_SetInterface(mcp, &rec);
  ASSERT_TRUE(tolmir_test::StartMcp(mcp));
  Evaluation *e = tolmir_test::CreateWorkingEvaluation(mcp);
  DenseVector *x = DenseVector_Create(p.n);
  DenseVector_Zero(x, p.n);
  MCP_EvaluateJacobian(mcp, x, e);
  const int references = Workspace_Pool->refcount;
  Interrupt_SetInterface(&g_interrupts);
  g_armed = 1;
  static jmp_buf target;
  static Information info;
  info = Information{};
  info.outputMode = 0;
  volatile int jumped = 0;
  if (setjmp(target) == 0) {
    Interrupt_SetJump(&target);
    Crash_ProjectedNewton(mcp, &info, x, e);  // the factorization's check jumps
  } else {
    jumped = 1;
  }
  Interrupt_SetJump(nullptr);
  g_armed = 0;
  Interrupt_Default();
  EXPECT_EQ(jumped, 1);
  EXPECT_EQ(Workspace_Pool->refcount, references + 1);
  Crash_AbortRun();
  EXPECT_EQ(Workspace_Pool->refcount, references);
  Crash_AbortRun();  // nothing more to release
  EXPECT_EQ(Workspace_Pool->refcount, references);
  DenseVector_Destroy(x);
  Evaluation_Destroy(e);
  MCP_Destroy(mcp);
  Options_Destroy(options);
}

// End to end: the interrupt arrives during the crash's first search (F is
// called at a point other than the start) and is seen at the crash's next
// factorization; the crash ends, the solve stops at its next check with the
// user-interrupt code, and every block allocated is released.
TEST(CrashInterrupt, InterruptedCrashEndsTheSolveAndLeaksNothing) {
  tolmir_test::CountingMemory memory;
  {
    NcpProblem p = tolmir_test::Josephy();
    const std::vector<double> start = p.starts[0];
    const auto plain = p.function;
    p.function = [plain, start](const double *x, double *f) {
      if (!std::equal(start.begin(), start.end(), x)) g_armed = 1;
      return plain(x, f);
    };
    Interrupt_SetInterface(&g_interrupts);
    g_armed = 0;
    const SolveOutcome o = SolveNcp(p, start);
    Interrupt_Default();
    g_armed = 0;
    EXPECT_EQ(o.code, TERMINATION_USER_INTERRUPT);
    EXPECT_EQ(o.info.majorIterations, 0);
    // The crash was cut short: its first line, no second one.
    EXPECT_NE(CrashBlock(o.log).find("\n    0     0 "), std::string::npos);
    EXPECT_EQ(CrashBlock(o.log).find("\n    2 "), std::string::npos);
  }
  EXPECT_EQ(memory.blocksLive(), 0);
  EXPECT_EQ(memory.bytesLive(), 0);
}

}  // namespace
