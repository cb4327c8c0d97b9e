// The presolve driver and the postsolve as the solve uses them: reading the
// problem, fixed variables, early exits, the working problem and the
// restoration of the full solution.
#include <gtest/gtest.h>

#include <cmath>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "core/dense_vector.h"
#include "core/general_options.h"
#include "core/idense_vector.h"
#include "core/interrupt.h"
#include "core/mcp.h"
#include "core/stack.h"
#include "presolve/postsolve.h"
#include "presolve/presolve.h"
#include "presolve/presolve_fixture.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_state.h"
#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "support/lcp_oracle.h"
#include "support/vectors.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace {

// Passed to the oracle as its infinity, so a bound of this size counts as no bound: an interval of
// (-INF, INF) is a free variable.
const double INF = 1e20;
using lcp_oracle::BoxLcp;
using lcp_oracle::LcpFixture;

// The tests write to global state, the option tables and the table of rounds, so whatever a test
// needs there it sets before its call to MCP_Presolve.
class PresolveTest : public presolve_test::DefaultOptionsTest {
 protected:
  // The driver alone: its reduction rounds do nothing, so the working problem
  // shows what the frame itself keeps and removes.
  static void FrameOnly() {
    // Static storage keeps the table alive after this function returns; the rounds are run later,
    // inside MCP_Presolve.
    static const PresolveRounds none = {nullptr, nullptr, nullptr};
    Presolve_SetRounds(&none);
  }
};

using presolve_test::FourVariables;
using presolve_test::Values;

using tolmir_test::MakeVector;

// The full results of a record after the postsolve.
struct Results {
  // Copies rather than pointers into the record, so that the results of one run can still be
  // compared after its fixture has gone out of scope.
  std::vector<double> X, F, value;
  std::vector<int> B, colStart, colLen, row;
  int nnz = 0;
};

// n is the size of the full problem, not of the working one. MCP_GetJ has to come before the last
// two copies, because it sets r.nnz, their length.
Results Collect(MCP *mcp, int n) {
  Results r;
  r.X.assign(MCP_GetX(mcp), MCP_GetX(mcp) + n);
  r.F.assign(MCP_GetF(mcp), MCP_GetF(mcp) + n);
  r.B.assign(MCP_GetB(mcp), MCP_GetB(mcp) + n);
  int *cs, *cl, *rw;
  double *val;
  MCP_GetJ(mcp, &r.nnz, &cs, &cl, &rw, &val);
  r.colStart.assign(cs, cs + n);
  r.colLen.assign(cl, cl + n);
  r.row.assign(rw, rw + r.nnz);
  r.value.assign(val, val + r.nnz);
  return r;
}

// Stricter than == on doubles: 0.0 and -0.0 differ here. The sizes are compared first, so memcmp
// cannot read past the end of a shorter b.
bool BitwiseEqual(const std::vector<double> &a, const std::vector<double> &b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The unique solution of a positive definite problem.
std::vector<double> Solution(const BoxLcp &p) {
  // An EXPECT, since a fatal ASSERT cannot be used in a function that returns a value. If the
  // oracle finds no point, the zero vector lets the caller fail on its own checks instead of
  // indexing an empty list.
  lcp_oracle::OracleResult truth = lcp_oracle::Solve(p, 1e-12, INF);
  EXPECT_EQ(truth.points.size(), 1u);
  return truth.points.empty() ? std::vector<double>(p.n, 0.0) : truth.points[0];
}

// Runs the same problem with the presolve off and then on, hands both the oracle's solution in
// place of a solver's, and compares the two sets of results after the loop.
TEST_F(PresolveTest, NothingRemovedGivesTheWorkingPointBitForBit) {
  const BoxLcp p = FourVariables();
  const std::vector<double> solution = Solution(p);
  Results results[2];
  for (int presolve = 0; presolve < 2; presolve++) {
    SCOPED_TRACE(presolve ? "presolve yes" : "presolve no");
    PresolveOptions[OPT_PRESOLVE].boolValue = presolve;
    LcpFixture fx(p);
    fx.start = {0.5, 7, 3, -5};  // the last two are projected onto their bounds
    MCP *mcp = fx.Create();
    tolmir_test::CaptureOutput out;
    ASSERT_EQ(MCP_Presolve(mcp), TERMINATION_CONTINUE);
    ASSERT_EQ(mcp->n, 4);
    EXPECT_EQ(mcp->removed, 0);
    // The working count is the number of entries plus n, capped at the dense size n * n: 10
    // entries would give 14, while 14 entries would give 16 and not 18.
    EXPECT_EQ(mcp->nnz, 4 + fx.Entries() < 16 ? 4 + fx.Entries() : 16);
    // 3 comes down to the upper bound 1 and -5 goes up to the lower bound -2; 0.5 and 7 already
    // lie within their bounds and stay.
    EXPECT_EQ(Values(mcp->x), (std::vector<double>{0.5, 7, 1, -2}));
    EXPECT_EQ(Values(mcp->l), p.l);
    EXPECT_EQ(Values(mcp->u), p.u);
    EXPECT_EQ(fx.presolveStartCalls, 1);
    EXPECT_EQ(fx.presolveEndCalls, 1);

    DenseVector *x = MakeVector(solution);
    IDenseVector *basis = IDenseVector_Create(4);
    IDenseVector_Fill(basis, 4, 1);
    // Drops the evaluations made by the presolve, so that the counts below belong to the postsolve
    // alone.
    fx.ResetCounters();
    MCP_Postsolve(mcp, TERMINATION_SOLVED, x, basis);
    results[presolve] = Collect(mcp, 4);
    EXPECT_TRUE(BitwiseEqual(results[presolve].X, Values(x)));
    // F and J are the user's at the point, evaluated once.
    EXPECT_EQ(fx.jacobianCalls, 1);
    const std::vector<double> f = fx.F(solution);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(results[presolve].F[i], f[i], 1e-14);
    EXPECT_EQ(results[presolve].nnz, fx.Entries());
    // The residual line is expected only when variables were removed; compare the test with fixed
    // variables, where it must appear.
    EXPECT_EQ(out.log().find("Postsolved residual"), std::string::npos);
    EXPECT_EQ(fx.finishCalls, 1);
    EXPECT_TRUE(BitwiseEqual(fx.finishPoint, results[presolve].X));
    EXPECT_EQ(fx.postsolveStartCalls, 1);
    EXPECT_EQ(fx.postsolveEndCalls, 1);
    if (presolve) EXPECT_EQ(mcp->stack->total, 0);  // the sentinel was popped
    // The test still owns both vectors after the postsolve, which only reads the point from them:
    // x was compared with the result above.
    DenseVector_Destroy(x);
    IDenseVector_Destroy(basis);
  }
  // Both runs evaluate at the same bits, so F and the Jacobian values can be held to exact
  // equality here, although F is held to the user's function only within 1e-14.
  EXPECT_TRUE(BitwiseEqual(results[0].X, results[1].X));
  EXPECT_TRUE(BitwiseEqual(results[0].F, results[1].F));
  EXPECT_TRUE(BitwiseEqual(results[0].value, results[1].value));
  EXPECT_EQ(results[0].B, results[1].B);
  EXPECT_EQ(results[0].row, results[1].row);
  EXPECT_EQ(results[0].colStart, results[1].colStart);
  EXPECT_EQ(results[0].colLen, results[1].colLen);
}

// Variables 2 and 4 are fixed and leave the problem. The remaining two are solved by the oracle,
// and the postsolve has to put the four values back in their full positions.
TEST_F(PresolveTest, FixedVariablesAreRemovedAndRestored) {
  FrameOnly();
  BoxLcp p = FourVariables();
  p.l[1] = 2;  // fixed at 2
  p.u[1] = 2;
  p.l[3] = -1;  // fixed at -1 within zerotol
  p.u[3] = -1 + 1e-13;
  LcpFixture fx(p);
  MCP *mcp = fx.Create();
  tolmir_test::CaptureOutput out;
  ASSERT_EQ(MCP_Presolve(mcp), TERMINATION_CONTINUE);
  EXPECT_NE(out.status().find("Found: 2 fixed variables.\n"), std::string::npos) << out.status();
  EXPECT_NE(out.log().find("Preprocessed size   : 2\n"), std::string::npos) << out.log();
  EXPECT_EQ(DenseVector_Value(mcp->U, 4), -1.0);  // the upper bound takes the lower
  ASSERT_EQ(mcp->n, 2);
  EXPECT_EQ(mcp->removed, 2);
  EXPECT_EQ(mcp->nnz, 4);  // min(2 * 2, full nnz + 2)
  EXPECT_EQ(IDenseVector_Value(mcp->workingToFull, 1), 1);
  EXPECT_EQ(IDenseVector_Value(mcp->workingToFull, 2), 3);
  // Positions are counted from 1, so 0 is free to mark a full variable that has no place in the
  // working problem.
  EXPECT_EQ(IDenseVector_Value(mcp->fullToWorking, 2), 0);
  EXPECT_EQ(IDenseVector_Value(mcp->fullToWorking, 4), 0);
  EXPECT_EQ(Values(mcp->l), (std::vector<double>{0, 0}));
  EXPECT_EQ(Values(mcp->u), (std::vector<double>{INF, 1}));

  // Solve the reduced problem independently: rows and columns 1 and 3 with
  // the fixed values moved into q.
  BoxLcp reduced(2, {p.M[0], p.M[2], p.M[8], p.M[10]},
                 {p.q[0] + p.M[1] * 2 + p.M[3] * -1, p.q[2] + p.M[9] * 2 + p.M[11] * -1},
                 {0, 0}, {INF, 1});
  // w is in working order: w[0] belongs to full variable 1 and w[1] to full variable 3, as
  // workingToFull said above.
  const std::vector<double> w = Solution(reduced);
  DenseVector *x = MakeVector(w);
  IDenseVector *basis = IDenseVector_Create(2);
  IDenseVector_Fill(basis, 2, 1);
  MCP_Postsolve(mcp, TERMINATION_SOLVED, x, basis);
  Results r = Collect(mcp, 4);
  const std::vector<double> full = {w[0], 2, w[1], -1};
  // Exact bits, also for the fixed values: variable 4 comes back as -1 and not as its original
  // upper bound -1 + 1e-13.
  EXPECT_TRUE(BitwiseEqual(r.X, full));
  const std::vector<double> f = fx.F(full);
  for (int i = 0; i < 4; i++) EXPECT_NEAR(r.F[i], f[i], 1e-13);
  EXPECT_TRUE(lcp_oracle::IsSolution(p, r.X, 1e-12, INF));
  // The basis handed in has two entries, for the working variables only, so the status of a
  // removed variable must come from the postsolve.
  EXPECT_EQ(r.B[1], BASIS_STATUS_FIXED);
  EXPECT_EQ(r.B[3], BASIS_STATUS_FIXED);
  EXPECT_EQ(r.nnz, fx.Entries());
  EXPECT_NE(out.log().find("Postsolved residual: "), std::string::npos);
  EXPECT_EQ(out.status().find("Postsolved residual large"), std::string::npos);
  DenseVector_Destroy(x);
  IDenseVector_Destroy(basis);
}

// With nothing left to solve the presolve reports success itself. Unlike the error exits, it keeps
// fullN at 2, because the postsolve still has a full solution to restore.
TEST_F(PresolveTest, EveryVariableFixedGivesCodeOne) {
  BoxLcp p(2, {1, 2, 3, 4}, {1, 1}, {3, -1}, {3, -1});
  LcpFixture fx(p);
  MCP *mcp = fx.Create();
  tolmir_test::CaptureOutput out;
  EXPECT_EQ(MCP_Presolve(mcp), TERMINATION_SOLVED);
  EXPECT_EQ(mcp->n, 0);
  EXPECT_EQ(mcp->fullN, 2);
  EXPECT_EQ(out.log().find("Preprocessed size"), std::string::npos);
  EXPECT_EQ(fx.presolveStartCalls, 1);
  EXPECT_EQ(fx.presolveEndCalls, 1);
  // The working point has no entries here, and a null basis is accepted.
  MCP_Postsolve(mcp, TERMINATION_SOLVED, mcp->x, nullptr);
  Results r = Collect(mcp, 2);
  EXPECT_EQ(r.X, (std::vector<double>{3, -1}));
  // Exact comparison works because the numbers are small integers: F_1 = 3 - 2 + 1 = 2 and F_2 = 9
  // - 4 + 1 = 6.
  EXPECT_EQ(r.F, fx.F({3, -1}));
  EXPECT_EQ(r.B, (std::vector<int>{BASIS_STATUS_FIXED, BASIS_STATUS_FIXED}));
  EXPECT_NE(out.log().find("Postsolved residual: "), std::string::npos);
  EXPECT_EQ(fx.finishCalls, 1);
}

TEST_F(PresolveTest, EmptyProblemAndEmptyJacobian) {
  FrameOnly();
  {
    LcpFixture fx(BoxLcp(0, {}, {}, {}, {}));
    MCP *mcp = fx.Create();
    EXPECT_EQ(MCP_Presolve(mcp), TERMINATION_SOLVED);
    // A problem of size 0 ends before the bounds are even asked for.
    EXPECT_EQ(fx.boundsCalls, 0);
    EXPECT_EQ(mcp->n, 0);
    EXPECT_EQ(mcp->fullN, 0);
  }
  {
    LcpFixture fx(BoxLcp(2, {0, 0, 0, 0}, {1, -1}, {0, 0}, {1, 1}));
    MCP *mcp = fx.Create();
    tolmir_test::CaptureOutput out;
    EXPECT_EQ(MCP_Presolve(mcp), TERMINATION_CONTINUE);
    EXPECT_NE(out.status().find("Empty jacobian.\n"), std::string::npos);
    // The stored count is 1 although the matrix has no nonzero entry. The message is only a
    // notice: the presolve goes on and keeps both variables.
    EXPECT_EQ(mcp->fullNnz, 1);
    EXPECT_EQ(mcp->n, 2);
  }
}

// Bounds given to variable 2 of an otherwise valid problem, and the text the status output must
// contain for them.
struct BoundCase {
  double l, u;
  const char *message;
};

TEST_F(PresolveTest, InconsistentBoundsGiveCodeSeven) {
  // A plain test for lb > ub would miss several of these: it is false for two equal infinities,
  // which would then look like a fixed variable, and false whenever a bound is not a number.
  const BoundCase cases[] = {
      {1, 0.5, "x[    2]: lb = 1.0000e+00 > 5.0000e-01 = ub\n"},
      {INF, INF,
       "x[    2]: lb = 1.0000e+20 and ub = 1.0000e+20 are both +infinity: no finite value lies "
       "between them\n"},
      {-INF, -INF,
       "x[    2]: lb = -1.0000e+20 and ub = -1.0000e+20 are both -infinity: no finite value lies "
       "between them\n"},
      {INF, 5, "x[    2]: lb = 1.0000e+20 > 5.0000e+00 = ub\n"},
      // The upper bound is clamped to the infinity.
      {2e20, 3e20,
       "x[    2]: lb = 2.0000e+20 and ub = 1.0000e+20 are both +infinity: no finite value lies "
       "between them\n"},
      {std::nan(""), 1, "x[    2]: a bound is not a number (lb = nan, ub = 1.0000e+00)\n"},
  };
  for (const BoundCase &c : cases) {
    SCOPED_TRACE(c.message);
    // Variable 3 is fixed at 4 on purpose. The count of one fixed variable below then shows that
    // the scan went on past the error in variable 2, and that equal infinite bounds were not
    // counted as fixed.
    BoxLcp p(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {0, c.l, 4}, {1, c.u, 4});
    LcpFixture fx(p);
    MCP *mcp = fx.Create();
    tolmir_test::CaptureOutput out;
    EXPECT_EQ(MCP_Presolve(mcp), TERMINATION_INCONSISTENT_BOUNDS);
    EXPECT_NE(out.status().find(c.message), std::string::npos) << out.status();
    EXPECT_NE(out.status().find("Found: 1 fixed variables.\n"), std::string::npos);
    EXPECT_NE(out.status().find("Found: 1 bound errors.\n"), std::string::npos);
    EXPECT_EQ(mcp->n, 0);
    EXPECT_EQ(mcp->fullN, 0);
    // The bounds are checked before the first evaluation, so a bad bound costs no call of the
    // user's functions.
    EXPECT_EQ(fx.jacobianCalls, 0);
    EXPECT_EQ(fx.presolveStartCalls, 0);
    // The postsolve may be called after a failed presolve. It then skips its start and end
    // callbacks, since there is nothing to restore, but still calls finish once.
    MCP_Postsolve(mcp, TERMINATION_INCONSISTENT_BOUNDS, mcp->x, nullptr);
    EXPECT_EQ(fx.postsolveStartCalls, 0);
    EXPECT_EQ(fx.postsolveEndCalls, 0);
    EXPECT_EQ(fx.finishCalls, 1);
    EXPECT_EQ(fx.presolveEndCalls, 0);
    EXPECT_EQ(out.log().find("Postsolved residual"), std::string::npos);
  }
}

TEST_F(PresolveTest, BoundWarningsUseTheVariableNames) {
  // Both variables have lb above ub. The first is off by 1 and is an error; the second is off by
  // 1e-13, within the tolerance, and counts as fixed.
  BoxLcp p(2, {1, 0, 0, 1}, {0, 0}, {3, 1}, {2, 1 - 1e-13});
  LcpFixture fx(p);
  fx.names = true;
  MCP *mcp = fx.Create();
  tolmir_test::CaptureOutput out;
  EXPECT_EQ(MCP_Presolve(mcp), TERMINATION_INCONSISTENT_BOUNDS);
  EXPECT_NE(out.status().find("v1: lb = 3.0000e+00 > 2.0000e+00 = ub\n"), std::string::npos);
  EXPECT_NE(out.status().find("Found: 1 fixed variables.\n"), std::string::npos);  // (1, 1 - 1e-13)
}

bool AlwaysUndefined(const double *, int) { return true; }
// An exact comparison is enough, because the start value 7 reaches the function unchanged when
// projection is off. Reads x[0], so it needs at least one variable.
bool UndefinedAtSeven(const double *x, int) { return x[0] == 7; }

// Both attempts fail here: first the model's own start, then the start calculated from the bounds.
TEST_F(PresolveTest, UndefinedStartGivesCodeEight) {
  LcpFixture fx(BoxLcp(2, {1, 0, 0, 1}, {0, 0}, {0, 0}, {1, 1}));
  fx.undefinedAt = AlwaysUndefined;
  MCP *mcp = fx.Create();
  tolmir_test::CaptureOutput out;
  EXPECT_EQ(MCP_Presolve(mcp), TERMINATION_DOMAIN_ERROR);
  EXPECT_NE(out.status().find("F or dF/dx undefined at model start.\n"), std::string::npos);
  EXPECT_NE(out.status().find("F or dF/dx undefined at calculated start.\n"), std::string::npos);
  // The presolve itself switches this global option off when the model start fails, so the change
  // outlasts the call.
  EXPECT_EQ(GeneralOptions[OPT_NONLINEAR_MODEL_USE_START].boolValue, 0);
  EXPECT_EQ(mcp->n, 0);
  EXPECT_EQ(mcp->fullN, 0);
  EXPECT_EQ(fx.presolveStartCalls, 0);
  MCP_Postsolve(mcp, TERMINATION_DOMAIN_ERROR, mcp->x, nullptr);
  // The counts cannot be negative, so a sum of 0 means that none of the three callbacks ran.
  EXPECT_EQ(fx.postsolveStartCalls + fx.postsolveEndCalls + fx.presolveEndCalls, 0);
  EXPECT_EQ(fx.finishCalls, 1);
}

TEST_F(PresolveTest, UndefinedModelStartFallsBackToTheCalculatedStart) {
  FrameOnly();
  LcpFixture fx(BoxLcp(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {-1, -INF, -INF},
                       {1, 4, INF}));
  fx.start = {7, 2, 3};
  fx.undefinedAt = UndefinedAtSeven;
  // With projection on, x1 = 7 would be moved into [-1, 1] and the undefined point would never be
  // evaluated.
  GeneralOptions[OPT_PROJECT_START].boolValue = 0;
  MCP *mcp = fx.Create();
  tolmir_test::CaptureOutput out;
  EXPECT_EQ(MCP_Presolve(mcp), TERMINATION_CONTINUE);
  EXPECT_NE(out.status().find("F or dF/dx undefined at model start.\n"), std::string::npos);
  EXPECT_EQ(GeneralOptions[OPT_NONLINEAR_MODEL_USE_START].boolValue, 0);
  // The calculated start takes the lower bound where it is finite, otherwise the upper bound,
  // otherwise 0: [-1, 1] gives -1, (-inf, 4] gives 4 and the free variable gives 0.
  EXPECT_EQ(fx.lastJacobianPoint, (std::vector<double>{-1, 4, 0}));
  // With the option off the calculated start is used even when the given one is valid.
  fx.undefinedAt = nullptr;
  fx.ResetCounters();
  EXPECT_EQ(MCP_Presolve(mcp), TERMINATION_CONTINUE);
  // A single evaluation shows that the model start was not tried first, even though it would now
  // succeed.
  EXPECT_EQ(fx.jacobianCalls, 1);
  EXPECT_EQ(fx.lastJacobianPoint, (std::vector<double>{-1, 4, 0}));
}

TEST_F(PresolveTest, FixedVariablesSitAtTheirValuesWithoutProjection) {
  FrameOnly();
  GeneralOptions[OPT_PROJECT_START].boolValue = 0;
  LcpFixture fx(BoxLcp(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {0, 1, -INF}, {1, 1, INF}));
  fx.start = {5, 9, -3};
  MCP *mcp = fx.Create();
  tolmir_test::CaptureOutput out;
  EXPECT_EQ(MCP_Presolve(mcp), TERMINATION_CONTINUE);
  // Without projection x1 stays at 5, outside its bounds [0, 1]. Only the fixed variable is moved,
  // from 9 to its value 1, so that its column enters F correctly.
  EXPECT_EQ(fx.lastJacobianPoint, (std::vector<double>{5, 1, -3}));
  EXPECT_EQ(Values(mcp->x), (std::vector<double>{5, -3}));
}

TEST_F(PresolveTest, CallbacksRunInOrder) {
  LcpFixture fx(FourVariables());
  fx.startBasis = {1, 1, 3, 1};
  MCP *mcp = fx.Create();
  tolmir_test::CaptureOutput out;
  ASSERT_EQ(MCP_Presolve(mcp), TERMINATION_CONTINUE);
  // The problem is read and evaluated before presolve_start; the queries for linear structure fall
  // between presolve_start and presolve_end.
  EXPECT_EQ(fx.calls, (std::vector<std::string>{"start", "size", "bounds", "basis", "jacobian",
                                                 "presolve_start", "jacobian_types", "row_types",
                                                 "presolve_end"}));
  // Without the structure flag nothing of the reduction machinery runs.
  fx.structureConstant = false;
  // A second record from the same fixture. Resetting after Create limits the counts below to this
  // presolve.
  mcp = fx.Create();
  fx.ResetCounters();
  ASSERT_EQ(MCP_Presolve(mcp), TERMINATION_CONTINUE);
  EXPECT_EQ(fx.jacobianTypesCalls, 0);
  EXPECT_EQ(mcp->presolveArrays, 0);
}

// An interrupt service that reports an interrupt from the k-th check on.
int checksLeft = 0;
// The counter is lowered before the test, so k checks pass and later ones report: with 1, the
// first check leaves 0 and passes, the second leaves -1 and reports.
int CheckAfter(void *) { return --checksLeft < 0 ? 1 : 0; }
// Fills the two callbacks of the service that this test does not use.
void Nothing(void *) {}

TEST_F(PresolveTest, InterruptGivesCodeSixAndLeaksNothing) {
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    // Declared outside the inner block so that it outlives the fixture; the count after the block
    // then covers the record's own memory too.
    tolmir_test::CountingMemory memory;
    {
      LcpFixture fx(FourVariables());
      MCP *mcp = fx.Create();
      Interrupt_Interface interrupts = {nullptr, Nothing, Nothing, CheckAfter};
      Interrupt_SetInterface(&interrupts);
      std::jmp_buf outer;
      // outer is never filled by setjmp, so nothing may jump to it; only its address matters. The
      // presolve has to register its own jump target while it runs and put this one back on the
      // way out.
      Interrupt_SetJump(&outer);
      checksLeft = k;  // 0: the first check, after the start evaluation; later: in the rounds
      const int rc = MCP_Presolve(mcp);
      // Removes the service, which points at a local variable, before that goes out of scope, and
      // lets the postsolve below run without interrupts.
      Interrupt_Default();
      EXPECT_EQ(Interrupt_GetJump(), &outer);  // the caller's registration is back
      // outer ends with this block, so its address must not stay registered.
      Interrupt_SetJump(nullptr);
      EXPECT_EQ(rc, TERMINATION_USER_INTERRUPT);
      EXPECT_EQ(mcp->n, 0);
      EXPECT_EQ(mcp->fullN, 0);
      EXPECT_EQ(fx.presolveStartCalls, k == 0 ? 0 : 1);
      // presolve_end must match presolve_start even when an interrupt cuts the rounds short.
      EXPECT_EQ(fx.presolveEndCalls, fx.presolveStartCalls);
      MCP_Postsolve(mcp, rc, mcp->x, nullptr);
      EXPECT_EQ(fx.postsolveStartCalls, 0);
      EXPECT_EQ(fx.finishCalls, 1);
    }
    EXPECT_EQ(memory.blocksLive(), 0);
  }
}

// Runs each problem with the check off and on. The report may add lines to the log, but the
// working problem must be the same.
TEST_F(PresolveTest, SkewSymmetryReportPrintsAndChangesNothing) {
  FrameOnly();
  // In the second problem row 1 has 1 and 2 off the diagonal and column 1 has 2 and 4, which gives
  // the factor 2.0000e+00 in the expected line.
  struct Case {
    BoxLcp p;
    std::vector<std::string> lines;
  } cases[] = {
      // Variable 1 is free; row 1 is minus column 1 and the diagonal negative.
      {BoxLcp(2, {-1, 1, -1, 2}, {1, -1}, {-INF, 0}, {INF, 5}),
       {"   Linear:  Leave: skew symmetry + negative diagonal: f[    1]\n"}},
      // Row 1 is column 1 scaled by 1/2, without the sign change.
      {BoxLcp(3, {-1, 1, 2,  //
                  2, 3, 0,   //
                  4, 0, 3},
              {1, -1, -2}, {-INF, 0, 0}, {INF, 5, 5}),
       {"   Linear: Negate: skew symmetry + positive diagonal: f[    1]\n",
        "   Linear: Negate + Scale: skew symmetry + positive diagonal: 2.0000e+00: f[    1]\n"}},
  };
  for (const Case &c : cases) {
    std::vector<double> working[2];
    for (int check = 0; check < 2; check++) {
      GeneralOptions[OPT_CHECK_SKEW_SYMMETRY].boolValue = check;
      LcpFixture fx(c.p);
      MCP *mcp = fx.Create();
      tolmir_test::CaptureOutput out;
      ASSERT_EQ(MCP_Presolve(mcp), TERMINATION_CONTINUE);
      working[check] = Values(mcp->x);
      for (double v : Values(mcp->l)) working[check].push_back(v);
      for (double v : Values(mcp->u)) working[check].push_back(v);
      // Size, point and bounds go into one vector, so that a single comparison after both runs
      // covers them.
      working[check].push_back(mcp->n);
      if (check) {
        // The lines are joined and searched for as one text, so they must appear in this order
        // with nothing between them.
        std::string expected = "\n";
        for (const std::string &line : c.lines) expected += line;
        EXPECT_NE(out.log().find(expected), std::string::npos) << out.log();
      } else {
        EXPECT_EQ(out.log().find("skew"), std::string::npos);
      }
    }
    EXPECT_EQ(working[0], working[1]);
  }
}

}  // namespace

namespace {

// Rounds that do not settle by themselves: they report a change on every
// call, as a reduction that changes nothing but counts as progress would.
// They give up after many calls, so that a presolve that misses the time
// limit fails the test instead of hanging it.
long endlessCalls = 0;
// Used for two of the three rounds, which share the one counter. It is a global because the
// callback has no argument for test data, and each test using it must reset it first.
int EndlessRound(MCP *, int *, int *changed) {
  *changed = ++endlessCalls < 20000000 ? 1 : 0;
  return TERMINATION_CONTINUE;
}

TEST_F(PresolveTest, TimeLimitEndsRoundsThatNeverSettle) {
  static const PresolveRounds endless = {nullptr, EndlessRound, EndlessRound};
  endlessCalls = 0;
  Presolve_SetRounds(&endless);
  GeneralOptions[OPT_TIME_LIMIT].doubleValue = 0.05;
  LcpFixture fx(FourVariables());
  MCP *mcp = fx.Create();
  tolmir_test::CaptureOutput out;
  // The rounds would go on reporting changes, so this code can only come from a check of the time
  // made between them.
  EXPECT_EQ(MCP_Presolve(mcp), TERMINATION_TIME_LIMIT);
  EXPECT_EQ(fx.presolveStartCalls, 1);
  // The time limit leaves through the same pairing of start and end as the other exits, and with
  // an empty working problem.
  EXPECT_EQ(fx.presolveEndCalls, 1);
  EXPECT_EQ(mcp->n, 0);
}

}  // namespace
