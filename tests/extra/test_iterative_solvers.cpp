// Iterative solvers: every method reaches a manufactured solution on its
// class of fixture with the residuals it reports checked against ones the
// test computes; the outcomes (iteration limit, breakdown, no progress,
// divergence, b = 0, an iteration limit of 0); golden summary and log lines;
// the preconditioner call order; GMRES restart depths; the workspace
// reference; the start handling and the refusals.
#include "extra/iterative_solvers.h"

#include <gtest/gtest.h>

#include <setjmp.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tolmir_interrupt.h"
#include "core/general_options.h"
#include "core/interrupt.h"
#include "core/workspace.h"
#include "extra/preconditioners.h"
#include "factor/basis_options.h"
#include "iterative_support.h"
#include "support/capture_output.h"
#include "support/defaults_test.h"
#include "support/errors_to_stderr.h"
#include "support/jumps.h"
#include "support/vectors.h"

namespace {

using iterative_test::DenseMat;
using iterative_test::ToSparse;
using tolmir_test::MakeVector;
using tolmir_test::Values;

using iterative_test::DLSQR0;
using iterative_test::Solver;

enum FixtureClass { SPD, NONSYMMETRIC, LEAST_SQUARES };

struct MethodCase {
  const char *name;
  Solver solve;
  FixtureClass fixture;
};

const MethodCase kMethods[] = {
    {"CG", CG, SPD},
    {"CR", CR, SPD},
    {"CG_NR", CG_NR, LEAST_SQUARES},
    {"CG_NE", CG_NE, LEAST_SQUARES},
    {"LSQR", LSQR, LEAST_SQUARES},
    {"DLSQR", DLSQR0, LEAST_SQUARES},
    {"GMRES", GMRES, NONSYMMETRIC},
    {"ORMIN", ORMIN, NONSYMMETRIC},
    {"ORDIR", ORDIR, NONSYMMETRIC},
    {"R_ORMIN", R_ORMIN, NONSYMMETRIC},
    {"R_ORDIR", R_ORDIR, NONSYMMETRIC},
    {"BCG", BCG, NONSYMMETRIC},
    {"BICGSTAB", BICGSTAB, NONSYMMETRIC},
    {"QMR", QMR, NONSYMMETRIC},
    {"TFQMR", TFQMR, NONSYMMETRIC},
};

IterativeParameters Params(int limit, int startGiven = 0) {
  IterativeParameters p;
  p.tolerance = 1e-10;
  p.absoluteResidual = -1.0;
  p.relativeResidual = -1.0;
  p.iterationLimit = limit;
  p.iterations = -1;
  p.status = -1;
  p.startGiven = startGiven;
  p.usePreconditioner = 0;
  return p;
}

// One solve of D x = b from x = 0 (or the given start); returns x.
struct Outcome {
  std::vector<double> x;
  IterativeParameters params;
  std::string log;
};

Outcome Solve(Solver solve, const DenseMat &D, const std::vector<double> &b, int limit,
              Preconditioner *pc = nullptr, const std::vector<double> *start = nullptr) {
  tolmir_test::CaptureOutput out;
  SparseMatrix *A = ToSparse(D);
  DenseVector *bv = MakeVector(b);
  DenseVector *x = start ? MakeVector(*start) : DenseVector_Create(D.n);
  Outcome o;
  o.params = Params(limit, start != nullptr);
  o.params.usePreconditioner = pc != nullptr;
  solve(&o.params, pc, A, bv, x);
  o.x = Values(x);
  o.log = out.log();
  DenseVector_Destroy(x);
  DenseVector_Destroy(bv);
  SparseMatrix_Destroy(A);
  return o;
}

class IterativeTest : public tolmir_test::DefaultsTest {};

TEST_F(IterativeTest, EveryMethodReachesTheManufacturedSolutionAndReportsItsTrueResidual) {
  const DenseMat spd = iterative_test::Laplacian(4);
  const DenseMat nonsym = iterative_test::Nonsymmetric(20);
  for (const MethodCase &m : kMethods) {
    SCOPED_TRACE(m.name);
    const DenseMat &D = m.fixture == SPD ? spd : nonsym;
    const std::vector<double> xs = iterative_test::Manufactured(D.n);
    const std::vector<double> b = iterative_test::Multiply(D, xs);
    Outcome o = Solve(m.solve, D, b, 2000);
    EXPECT_EQ(o.params.status, ITERATIVE_SOLVED);
    ASSERT_EQ((int)o.x.size(), D.n);
    EXPECT_LT(iterative_test::Distance(o.x, xs) / iterative_test::Norm(xs), 1e-6);
    const double rn = iterative_test::ResidualNorm(D, b, o.x);
    EXPECT_NEAR(o.params.absoluteResidual, rn, 1e-12 * iterative_test::Norm(b));
    EXPECT_NEAR(o.params.relativeResidual, rn / iterative_test::Norm(b), 1e-12);
    EXPECT_GT(o.params.iterations, 0);
    EXPECT_NE(o.log.find("Termination         : Solved to tolerances.\n"), std::string::npos);
  }
}

TEST_F(IterativeTest, ZeroRightHandSideGivesZeroAtOnce) {
  const DenseMat D = iterative_test::Nonsymmetric(6);
  const std::vector<double> b(6, 0.0);
  for (const MethodCase &m : kMethods) {
    SCOPED_TRACE(m.name);
    Outcome o = Solve(m.solve, D, b, 50);
    EXPECT_EQ(o.params.status, ITERATIVE_SOLVED);
    EXPECT_EQ(o.params.iterations, 0);
    EXPECT_EQ(o.x, std::vector<double>(6, 0.0));
    EXPECT_EQ(o.params.absoluteResidual, 0.0);
    EXPECT_EQ(o.params.relativeResidual, 0.0);  // never NaN
    if (std::string(m.name) == "LSQR")
      EXPECT_NE(o.log.find("alpha * beta test failed.\n"), std::string::npos);
  }
}

TEST_F(IterativeTest, IterationLimitZero) {
  const DenseMat D = iterative_test::Laplacian(3);
  const std::vector<double> b = iterative_test::Multiply(D, iterative_test::Manufactured(9));
  for (const MethodCase &m : kMethods) {
    SCOPED_TRACE(m.name);
    Outcome o = Solve(m.solve, D, b, 0);
    EXPECT_EQ(o.params.status, ITERATIVE_ITERATION_LIMIT);
    const std::string name = m.name;
    // CG, CR and LSQR test the limit before any update; the others see it
    // after their first iteration.
    const bool before = name == "CG" || name == "CR" || name == "LSQR";
    EXPECT_EQ(o.params.iterations, before ? 0 : 1);
    if (before) EXPECT_EQ(o.x, std::vector<double>(9, 0.0));
    if (name == "LSQR") EXPECT_NE(o.log.find("lsqr iterlim.\n"), std::string::npos);
    EXPECT_NEAR(o.params.absoluteResidual, iterative_test::ResidualNorm(D, b, o.x), 1e-12);
  }
}

TEST_F(IterativeTest, IterationLimitStopsAnUnfinishedSolve) {
  const DenseMat D = iterative_test::Laplacian(6);
  const std::vector<double> b = iterative_test::Multiply(D, iterative_test::Manufactured(36));
  for (const MethodCase &m : kMethods) {
    SCOPED_TRACE(m.name);
    Outcome o = Solve(m.solve, D, b, 3);
    EXPECT_EQ(o.params.status, ITERATIVE_ITERATION_LIMIT);
    EXPECT_EQ(o.params.iterations, 3);
    EXPECT_NE(o.log.find("Termination         : Iteration limit.\n"), std::string::npos);
  }
}

TEST_F(IterativeTest, BreakdownOnTheExchangeMatrix) {
  DenseMat D(2);
  D(0, 1) = 1.0;
  D(1, 0) = 1.0;
  const std::vector<double> b = {1.0, 0.0};
  // (A p, p) = 0 for p = b: every method whose first step divides by it.
  for (Solver s : {CG, BCG, BICGSTAB, QMR, TFQMR}) {
    Outcome o = Solve(s, D, b, 50);
    EXPECT_EQ(o.params.status, ITERATIVE_ERROR);
    EXPECT_NE(o.log.find("Termination         : Error reported.\n"), std::string::npos);
    for (double v : o.x) EXPECT_TRUE(std::isfinite(v));
  }
  Outcome t = Solve(TFQMR, D, b, 50);
  EXPECT_NE(t.log.find("delta < zero tolerance.\n"), std::string::npos);
  // GMRES minimises the residual and solves it: x = (0, 1).
  Outcome g = Solve(GMRES, D, b, 50);
  EXPECT_EQ(g.params.status, ITERATIVE_SOLVED);
  EXPECT_NEAR(g.x[0], 0.0, 1e-12);
  EXPECT_NEAR(g.x[1], 1.0, 1e-12);
}

TEST_F(IterativeTest, NoProgressOnARotationWithRestartDepthTwo) {
  // A r is orthogonal to r for every r: GMRES with one column per cycle
  // cannot reduce the residual.
  DenseMat D(2);
  D(0, 1) = 1.0;
  D(1, 0) = -1.0;
  GeneralOptions[OPT_GMRES_UPDATE_FREQUENCY].intValue = 2;
  Outcome o = Solve(GMRES, D, {1.0, 0.0}, 1000);
  EXPECT_EQ(o.params.status, ITERATIVE_NO_PROGRESS);
  EXPECT_EQ(o.params.iterations, 11);
  EXPECT_NE(o.log.find("Termination         : No progress.\n"), std::string::npos);
  EXPECT_NEAR(o.params.absoluteResidual, 1.0, 1e-15);
}

TEST_F(IterativeTest, DivergenceIsRelativeToTheFirstResidual) {
  // BCG's first step divides by (A b, b) = 1e-7: the residual jumps by 1e7.
  DenseMat D(2);
  D(0, 0) = 1e-7;
  D(0, 1) = 1.0;
  D(1, 0) = 1.0;
  for (double scale : {1.0, 1e-6, 1e6}) {
    Outcome o = Solve(BCG, D, {scale, 0.0}, 50);
    EXPECT_EQ(o.params.status, ITERATIVE_ERROR) << scale;
  }
  // A well-behaved system with a huge right-hand side still converges.
  const DenseMat N = iterative_test::Nonsymmetric(12);
  std::vector<double> b = iterative_test::Multiply(N, iterative_test::Manufactured(12));
  for (double &e : b) e *= 1e9;
  for (Solver s : {BCG, GMRES, ORMIN, QMR, CG_NR}) {
    Outcome o = Solve(s, N, b, 500);
    EXPECT_EQ(o.params.status, ITERATIVE_SOLVED);
  }
}

TEST_F(IterativeTest, GoldenSummaryAndLogLines) {
  // A = diag(1, 2), b = (1, 1): every family's first iterate by hand.
  DenseMat D(2);
  D(0, 0) = 1.0;
  D(1, 1) = 2.0;
  const std::vector<double> b = {1.0, 1.0};
  char buffer[512];
  auto summary = [&](const IterativeParameters &p, const char *termination) {
    std::snprintf(buffer, sizeof buffer,
                  "Iterative Method Summary.\nIterations          : %d\n"
                  "Absolute Residual   : %5.4e\nRelative Residual   : %5.4e\n"
                  "Termination         : %s\n",
                  p.iterations, p.absoluteResidual, p.relativeResidual, termination);
    return std::string(buffer);
  };
  // CG: alpha = 2/3, r1 = (1/3, -1/3), ||r1|| / ||b|| = 1/3; solved at k = 2.
  Outcome cg = Solve(CG, D, b, 10);
  EXPECT_EQ(cg.params.iterations, 2);
  EXPECT_EQ(cg.log, "CG 1: 3.3333e-01\n" + summary(cg.params, "Solved to tolerances."));
  // ORMIN: alpha = (r, A r) / (A r, A r) = 3/5, r1 = (0.4, -0.2),
  // ||r1|| = sqrt(0.2), r0 = sqrt(2).
  Outcome om = Solve(ORMIN, D, b, 10);
  EXPECT_EQ(om.params.iterations, 2);
  EXPECT_EQ(om.log, "ORMIN 1: 3.1623e-01(4.4721e-01)\n" + summary(om.params, "Solved to tolerances."));
  // GMRES: the first step's estimate is beta = ||b|| itself.
  Outcome gm = Solve(GMRES, D, b, 10);
  EXPECT_EQ(gm.params.iterations, 3);
  EXPECT_EQ(gm.log, "GMRES 1: 1.0000e+00(1.4142e+00)\n" + summary(gm.params, "Solved to tolerances."));
  // LSQR: a 2 x 2 system ends through its compatibility test.
  Outcome ls = Solve(LSQR, D, b, 10);
  EXPECT_EQ(ls.params.status, ITERATIVE_SOLVED);
  EXPECT_EQ(ls.log.substr(0, 8), "LSQR 1: ");
  EXPECT_NE(ls.log.find("Compatible test failed.\n" + summary(ls.params, "Solved to tolerances.")),
            std::string::npos);
}

TEST_F(IterativeTest, GMRESRestartDepthsAndOneUnknown) {
  const DenseMat D = iterative_test::Nonsymmetric(30);
  const std::vector<double> xs = iterative_test::Manufactured(30);
  const std::vector<double> b = iterative_test::Multiply(D, xs);
  for (int depth : {2, 5, 100, 0}) {
    SCOPED_TRACE(depth);
    GeneralOptions[OPT_GMRES_UPDATE_FREQUENCY].intValue = depth;  // 0 is used as 2
    Outcome o = Solve(GMRES, D, b, 5000);
    EXPECT_EQ(o.params.status, ITERATIVE_SOLVED);
    EXPECT_LT(iterative_test::Distance(o.x, xs), 1e-6);
    EXPECT_NEAR(o.params.absoluteResidual, iterative_test::ResidualNorm(D, b, o.x), 1e-12);
  }
  GeneralOptions[OPT_GMRES_UPDATE_FREQUENCY].intValue = 100;
  DenseMat one(1);
  one(0, 0) = 3.0;
  Outcome o = Solve(GMRES, one, {6.0}, 10);
  EXPECT_EQ(o.params.status, ITERATIVE_SOLVED);
  EXPECT_EQ(o.params.iterations, 2);  // the second step has no reflector and estimate 0
  EXPECT_DOUBLE_EQ(o.x[0], 2.0);
}

TEST_F(IterativeTest, RestartedOrthoMethodsGoOnAcrossCycles) {
  // More than one cycle of 100 iterations is needed for a smooth solution
  // of the 1-D Laplacian of 120 points.
  const int n = 120;
  DenseMat D(n);
  std::vector<double> xs(n);
  for (int i = 0; i < n; ++i) {
    D(i, i) = 2.0;
    if (i > 0) D(i, i - 1) = -1.0;
    if (i + 1 < n) D(i, i + 1) = -1.0;
    xs[i] = (i + 1.0) * (n - i) / n * (1.0 + (double)i / n);
  }
  const std::vector<double> b = iterative_test::Multiply(D, xs);
  for (Solver s : {R_ORMIN, R_ORDIR}) {
    Outcome o = Solve(s, D, b, 5000);
    EXPECT_EQ(o.params.status, ITERATIVE_SOLVED);
    EXPECT_GT(o.params.iterations, 100);
    const double rn = iterative_test::ResidualNorm(D, b, o.x);
    EXPECT_NEAR(o.params.absoluteResidual, rn, 1e-12 * iterative_test::Norm(b));
    EXPECT_LT(rn / iterative_test::Norm(b), 1e-8);
    // The log line of iteration 101 belongs to the second cycle.
    EXPECT_NE(o.log.find(std::string(s == R_ORMIN ? "R_ORMIN" : "R_ORDIR") + " 101: "),
              std::string::npos);
  }
}

// A preconditioner that records its calls (and scales by 1/diag(A) so that
// it changes the iterates) and whether the summary was printed before
// finish.
std::vector<std::string> events;
const std::string *liveLog = nullptr;
std::vector<double> inverseDiagonal;

void RecSetup(SparseMatrix *A) {
  events.push_back("setup");
  inverseDiagonal.assign(A->rows, 1.0);
  for (int j = 0; j < A->cols; ++j)
    for (int t = A->col->data[j] - 1; t < A->col->data[j] - 1 + A->len->data[j]; ++t)
      if (A->row->data[t] == j + 1) inverseDiagonal[j] = 1.0 / A->data->data[t];
}
void RecFinish() {
  events.push_back(liveLog && liveLog->find("Termination") != std::string::npos ? "finish after summary"
                                                                                 : "finish");
}
void Scale(DenseVector *v) {
  for (int i = 0; i < v->size; ++i) v->data[i] *= inverseDiagonal[i];
}
void RecLeft(DenseVector *v) { events.push_back("left"); Scale(v); }
void RecLeftT(DenseVector *v) { events.push_back("leftT"); Scale(v); }
void RecRight(DenseVector *v) { events.push_back("right"); Scale(v); }
void RecRightT(DenseVector *v) { events.push_back("rightT"); Scale(v); }

TEST_F(IterativeTest, PreconditionerCallOrderAndSides) {
  const DenseMat N = iterative_test::Nonsymmetric(10);
  const DenseMat L = iterative_test::Laplacian(3);
  Preconditioner pc = {PRECONDITIONER_LEFT, RecSetup, RecFinish, RecLeft, RecLeftT, RecRight, RecRightT};
  for (int side : {0, 1, 2}) {
    for (const MethodCase &m : kMethods) {
      SCOPED_TRACE(std::string(m.name) + " side " + std::to_string(side));
      const DenseMat &D = m.fixture == SPD ? L : N;
      const std::vector<double> xs = iterative_test::Manufactured(D.n);
      const std::vector<double> b = iterative_test::Multiply(D, xs);
      pc.side = side;
      events.clear();
      tolmir_test::CaptureOutput out;
      liveLog = &out.log();
      SparseMatrix *A = ToSparse(D);
      DenseVector *bv = MakeVector(b);
      DenseVector *x = DenseVector_Create(D.n);
      IterativeParameters p = Params(2000);
      p.usePreconditioner = 1;
      m.solve(&p, &pc, A, bv, x);
      liveLog = nullptr;
      ASSERT_GE(events.size(), 3u);
      EXPECT_EQ(events.front(), "setup");
      EXPECT_EQ(events.back(), "finish after summary");
      int left = 0, right = 0;
      for (const std::string &e : events) {
        left += e == "left" || e == "leftT";
        right += e == "right" || e == "rightT";
      }
      EXPECT_EQ(left > 0, side != 1);
      EXPECT_EQ(right > 0, side != 0);
      EXPECT_EQ(p.status, ITERATIVE_SOLVED);
      EXPECT_LT(iterative_test::Distance(Values(x), xs), 1e-6);
      DenseVector_Destroy(x);
      DenseVector_Destroy(bv);
      SparseMatrix_Destroy(A);
    }
  }
  // usePreconditioner 0: the record is ignored entirely.
  events.clear();
  Outcome o = Solve(GMRES, N, iterative_test::Multiply(N, iterative_test::Manufactured(10)), 100);
  EXPECT_TRUE(events.empty());
}

TEST_F(IterativeTest, StartGivenIsHonouredAndAnUndefinedStartNeverRead) {
  const DenseMat D = iterative_test::Nonsymmetric(8);
  const std::vector<double> xs = iterative_test::Manufactured(8);
  const std::vector<double> b = iterative_test::Multiply(D, xs);
  for (const MethodCase &m : kMethods) {
    SCOPED_TRACE(m.name);
    // The solution as start: nothing to do.
    Outcome given = Solve(m.solve, D, b, 100, nullptr, &xs);
    EXPECT_EQ(given.params.status, ITERATIVE_SOLVED);
    EXPECT_LT(iterative_test::Distance(given.x, xs), 1e-12);
    // A start of NaNs without startGiven is never read.
    tolmir_test::CaptureOutput out;
    SparseMatrix *A = ToSparse(D);
    DenseVector *bv = MakeVector(b);
    DenseVector *x = MakeVector(std::vector<double>(8, NAN));
    IterativeParameters p = Params(2000, 0);
    m.solve(&p, nullptr, A, bv, x);
    if (std::string(m.name) != "CG" && std::string(m.name) != "CR") {
      EXPECT_EQ(p.status, ITERATIVE_SOLVED);
      EXPECT_LT(iterative_test::Distance(Values(x), xs), 1e-6);
    }
    for (double v : Values(x)) EXPECT_FALSE(std::isnan(v));
    DenseVector_Destroy(x);
    DenseVector_Destroy(bv);
    SparseMatrix_Destroy(A);
  }
}

TEST_F(IterativeTest, WorkspaceIsGrownToTheSystemAndReleased) {
  const DenseMat D = iterative_test::Nonsymmetric(60);
  const std::vector<double> b = iterative_test::Multiply(D, iterative_test::Manufactured(60));
  {
    iterative_test::WorkspaceRef small(2, 2);
    // Families created while the pool is small.
    for (const MethodCase &m : kMethods) (void)Solve(m.solve, iterative_test::Nonsymmetric(2), {1.0, 2.0}, 10);
    for (const MethodCase &m : kMethods) {
      SCOPED_TRACE(m.name);
      Outcome o = Solve(m.solve, m.fixture == SPD ? iterative_test::Laplacian(8) : D,
                        m.fixture == SPD ? iterative_test::Multiply(iterative_test::Laplacian(8),
                                                                    iterative_test::Manufactured(64))
                                         : b,
                        3000);
      EXPECT_EQ(o.params.status, ITERATIVE_SOLVED);
    }
    EXPECT_GE(Workspace_Pool->n, 64);
    EXPECT_EQ(Workspace_Pool->refcount, 1);
  }
  // Without a pool the method makes one and frees it again.
  EXPECT_EQ(Workspace_Pool, nullptr);
  (void)Solve(GMRES, D, b, 100);
  EXPECT_EQ(Workspace_Pool, nullptr);
}

// An interrupt record that reports an interrupt from the k-th check on.
int checksUntilInterrupt = 0;
int CountdownCheck(void *) { return --checksUntilInterrupt <= 0; }
void NoOp(void *) {}
Interrupt_Interface countdown = {nullptr, NoOp, NoOp, CountdownCheck};

// The running solve's deadline, passed.
int DeadlinePassed(void) { return 1; }

// A jump out of a run reaches the caller's buffer with its own value, and
// the method drops its workspace reference: an interrupt at the fifth check
// of the iterations, and the deadline inside the preconditioner's setup (the
// ILU factorization of the built-in sparse LU once the running solve's time
// limit has passed).
TEST_F(IterativeTest, JumpsLeaveThroughTheCallersBufferWithTheirValue) {
  struct Case {
    const char *name;
    bool deadline;  // else the interrupt
    int value;
  };
  for (const Case &c : {Case{"interrupt", false, 1}, Case{"deadline", true, INTERRUPT_DEADLINE_JUMP}}) {
    SCOPED_TRACE(c.name);
    const int n = 144;
    const DenseMat D = c.deadline ? iterative_test::Laplacian(12) : iterative_test::Nonsymmetric(n);
    const std::vector<double> b = iterative_test::Multiply(D, iterative_test::Manufactured(n));
    tolmir_test::CaptureOutput out;
    SparseMatrix *A = ToSparse(D);
    DenseVector *bv = MakeVector(b);
    DenseVector *x = DenseVector_Create(n);
    static jmp_buf target;
    IterativeParameters p = Params(1000);
    Preconditioner pc;
    Preconditioner_Clear(&pc);
    Workspace_Create(n, 1024);
    if (c.deadline) {
      p.usePreconditioner = 1;
      Basis_SetDefaults();  // the built-in sparse LU
      Preconditioner_ILULeft(&pc);
      Interrupt_SetDeadline(DeadlinePassed);
    } else {
      checksUntilInterrupt = 5;
      Interrupt_SetInterface(&countdown);
    }
    const int value = tolmir_test::JumpValueOf(&target, [&] { BICGSTAB(&p, &pc, A, bv, x); });
    Interrupt_SetDeadline(nullptr);
    Interrupt_SetJump(nullptr);
    Interrupt_Default();
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(Workspace_Pool->refcount, 1);
    EXPECT_EQ(out.log().find("Iterative Method Summary."), std::string::npos);
    Workspace_Destroy();
    DenseVector_Destroy(x);
    DenseVector_Destroy(bv);
    SparseMatrix_Destroy(A);
  }
}

using IterativeDeathTest = IterativeTest;

TEST_F(IterativeDeathTest, SquareMethodsRefuseNonsquareSystemsAndMissingTransposedApplies) {
  tolmir_test::RouteErrorsToStderr();
  SparseMatrix *A = SparseMatrix_Create(3, 2, 6);
  SparseMatrix_SetRows(A, 3);
  SparseMatrix_SetCols(A, 2);
  A->col->data[0] = 1;
  A->col->data[1] = 1;
  A->len->data[0] = 0;
  A->len->data[1] = 0;
  DenseVector *b = MakeVector({1.0, 2.0, 3.0});
  DenseVector *x = DenseVector_Create(3);
  IterativeParameters p = Params(10);
  // The least-squares methods take the 3 x 2 matrix; the others refuse it.
  EXPECT_EXIT(BICGSTAB(&p, nullptr, A, b, x), ::testing::ExitedWithCode(255),
              "Iterative\\([0-9]+\\): BICGSTAB: the matrix must be square");
  EXPECT_EXIT(TFQMR(&p, nullptr, A, b, x), ::testing::ExitedWithCode(255),
              "TFQMR: the matrix must be square");
  SparseMatrix *S = ToSparse(iterative_test::Nonsymmetric(3));
  Preconditioner pc = {PRECONDITIONER_LEFT, nullptr, nullptr, RecLeft, nullptr, nullptr, nullptr};
  p.usePreconditioner = 1;
  for (Solver s : {CG_NR, CG_NE, LSQR, DLSQR0, BCG, QMR})
    EXPECT_EXIT(s(&p, &pc, S, b, x), ::testing::ExitedWithCode(255), "needs a preconditioner with a transposed apply");
  DenseVector *shortX = DenseVector_Create(1);
  EXPECT_EXIT(GMRES(&p, nullptr, S, b, shortX), ::testing::ExitedWithCode(255), "shorter than the system");
  DenseVector_Destroy(shortX);
  SparseMatrix_Destroy(S);
  DenseVector_Destroy(x);
  DenseVector_Destroy(b);
  SparseMatrix_Destroy(A);
}

TEST(IterativeHypot, ScaledAndTiny) {
  EXPECT_DOUBLE_EQ(Iterative_Hypot(3.0, 4.0), 5.0);
  EXPECT_DOUBLE_EQ(Iterative_Hypot(-3e200, 4e200), 5e200);
  EXPECT_EQ(Iterative_Hypot(1e-17, -1e-17), 0.0);
  EXPECT_EQ(Iterative_Hypot(0.0, 0.0), 0.0);
}

}  // namespace
