// Interrupt checks of the sparse LU kernels: with a jump buffer registered a
// pending interrupt leaves the kernel through the jump; without one the
// kernels ignore it and finish with the results of an undisturbed run.  The
// factorization's checks also leave once the running solve's deadline has
// passed.
#include <gtest/gtest.h>

#include <setjmp.h>

#include <vector>

#include "core/interrupt.h"
#include "factor/test_lusol_support.h"
#include "support/jumps.h"
#include "tolmir_interrupt.h"

using lusol_test::Factorization;
using lusol_test::Matrix;

namespace {

// An interrupt record whose check reports an interrupt from its raiseAt-th
// call on (never when raiseAt is 0), counting the calls.
struct ScriptedInterrupt {
  long calls = 0;
  long raiseAt = 0;
};
ScriptedInterrupt script;

void NoOp(void *) {}
int ScriptedCheck(void *) {
  script.calls++;
  return script.raiseAt > 0 && script.calls >= script.raiseAt ? 1 : 0;
}
Interrupt_Interface scriptedRecord = {nullptr, NoOp, NoOp, ScriptedCheck};

jmp_buf jumpBuffer;

// A deadline that has passed from its passAt-th question on, counting the
// questions.
struct ScriptedDeadline {
  long questions = 0;
  long passAt = 1;
};
ScriptedDeadline deadline;
int DeadlinePassed(void) {
  deadline.questions++;
  return deadline.questions >= deadline.passAt ? 1 : 0;
}

class LusolInterrupt : public testing::Test {
 protected:
  void SetUp() override {
    script = ScriptedInterrupt();
    deadline = ScriptedDeadline();
    Interrupt_SetInterface(&scriptedRecord);
    Interrupt_SetJump(nullptr);
    Interrupt_SetDeadline(nullptr);
  }
  void TearDown() override {
    Interrupt_SetJump(nullptr);
    Interrupt_SetDeadline(nullptr);
    Interrupt_Default();
  }
};

// Fresh counts, the jump buffer registered and the scripted deadline
// installed, passing from its passAt-th question on.
void ArmDeadline(long passAt) {
  script = ScriptedInterrupt();
  deadline = ScriptedDeadline();
  deadline.passAt = passAt;
  Interrupt_SetJump(&jumpBuffer);
  Interrupt_SetDeadline(DeadlinePassed);
}

// Calls lu1fac on F with A loaded; returns the value of the jump that left
// it, 0 when it returned.
int FactorJumpValue(Factorization &F, const Matrix &A, int *inform) {
  const int nelem = F.load(A);
  return tolmir_test::JumpValueOf(&jumpBuffer, [&] { *inform = F.factorLoaded(nelem); });
}

TEST_F(LusolInterrupt, FactorizationLeavesThroughTheJump) {
  const Matrix A = lusol_test::RandomSparse(200, 0.02, 5);
  // Count the checks of an undisturbed run first.
  Factorization quiet(200, 200, 60000);
  ASSERT_EQ(quiet.factor(A), 0);
  const long sites = script.calls;
  ASSERT_GT(sites, 200) << "a check at least at every pivot step";

  for (long at : {1L, sites / 2, sites}) {
    script = ScriptedInterrupt();
    script.raiseAt = at;
    Interrupt_SetJump(&jumpBuffer);
    Factorization F(200, 200, 60000);
    int inform = -99;
    EXPECT_EQ(FactorJumpValue(F, A, &inform), 1) << "raised at check " << at;
    EXPECT_EQ(inform, -99);
    EXPECT_EQ(script.calls, at);
    Interrupt_SetJump(nullptr);
  }
}

TEST_F(LusolInterrupt, DenseFinishLeavesThroughTheJump) {
  const Matrix A = lusol_test::DenseRandom(40, 40, 6);
  Factorization quiet(40, 40, 20000);
  ASSERT_EQ(quiet.factor(A), 0);
  ASSERT_GT(quiet.lu(LUSOL_IP_NDENS2), 0);
  const long sites = script.calls;
  // The last checks are those of the dense factorization.
  script = ScriptedInterrupt();
  script.raiseAt = sites - 1;
  Interrupt_SetJump(&jumpBuffer);
  Factorization F(40, 40, 20000);
  int inform = -99;
  EXPECT_EQ(FactorJumpValue(F, A, &inform), 1);
  EXPECT_EQ(script.calls, sites - 1);
}

TEST_F(LusolInterrupt, WithoutJumpBufferResultsAreIdentical) {
  for (int pivotType : {0, 1}) {
    const Matrix A = lusol_test::RandomSparse(300, 0.01, 7);
    Factorization quiet(300, 300, 60000, pivotType), noisy(300, 300, 60000, pivotType);
    script.raiseAt = 0;
    ASSERT_EQ(quiet.factor(A), 0);
    script.raiseAt = 1;  // every check reports an interrupt
    ASSERT_EQ(noisy.factor(A), 0);
    EXPECT_EQ(noisy.a, quiet.a);
    EXPECT_EQ(noisy.indc, quiet.indc);
    EXPECT_EQ(noisy.indr, quiet.indr);
    EXPECT_EQ(noisy.ip, quiet.ip);
    EXPECT_EQ(noisy.iq, quiet.iq);
    EXPECT_EQ(noisy.w, quiet.w);
    EXPECT_EQ(std::vector<int>(noisy.luparm, noisy.luparm + 30),
              std::vector<int>(quiet.luparm, quiet.luparm + 30));

    // Solves and an update ignore the status as well.
    std::vector<double> b(300, 1.0), col(300, 0.0);
    col[4] = 2.0;
    col[100] = -1.0;
    EXPECT_EQ(noisy.solve(b), quiet.solve(b));
    EXPECT_EQ(noisy.solveT(b), quiet.solveT(b));
    script.raiseAt = 0;
    ASSERT_EQ(quiet.replace(quiet.iq[10], col), 0);
    script.raiseAt = 1;
    ASSERT_EQ(noisy.replace(noisy.iq[10], col), 0);
    EXPECT_EQ(noisy.a, quiet.a);
    EXPECT_EQ(noisy.ip, quiet.ip);
    EXPECT_EQ(noisy.solve(b), quiet.solve(b));
  }
}

TEST_F(LusolInterrupt, SolveAndUpdateLeaveThroughTheJump) {
  const Matrix A = lusol_test::RandomSparse(50, 0.05, 8);
  Factorization F(50, 50, 8000);
  ASSERT_EQ(F.factor(A), 0);
  std::vector<double> b(50, 1.0);
  script = ScriptedInterrupt();
  script.raiseAt = 1;
  Interrupt_SetJump(&jumpBuffer);
  volatile bool jumped = false;
  std::vector<double> x(50, 0.0);
  if (setjmp(jumpBuffer) == 0) {
    F.solveMode(5, b, x);
  } else {
    jumped = true;
  }
  EXPECT_TRUE(jumped) << "the solve checks on entry";

  jumped = false;
  script = ScriptedInterrupt();
  script.raiseAt = 1;
  int jrep = 3, mode1 = 1, mode2 = 1, inform = -99;
  double diag = 0.0, vnorm = 0.0;
  if (setjmp(jumpBuffer) == 0) {
    lu8rpc(&mode1, &mode2, &F.m, &F.n, &jrep, b.data(), nullptr, &F.lena, F.luparm, F.parmlu,
           F.a.data(), F.indc.data(), F.indr.data(), F.ip.data(), F.iq.data(), F.lenc.data(),
           F.lenr.data(), F.locc.data(), F.locr.data(), &inform, &diag, &vnorm);
  } else {
    jumped = true;
  }
  EXPECT_TRUE(jumped) << "the update checks on entry";
  EXPECT_EQ(inform, -99);
}

// The forward sweep of an update checks at its elimination steps (the
// positions the spike row has no element in are passed without a check):
// an interrupt raised at the last check of an undisturbed update leaves
// the update through the jump.
TEST_F(LusolInterrupt, UpdateSweepLeavesThroughTheJump) {
  const Matrix A = lusol_test::RandomSparse(200, 0.02, 11);
  Factorization quiet(200, 200, 60000);
  ASSERT_EQ(quiet.factor(A), 0);
  // The first column in pivot order takes a dense column: its spike row
  // needs eliminating against most of the rows after it.
  std::vector<double> dense(200, 1.0);
  script = ScriptedInterrupt();
  const int lenL = quiet.lu(LUSOL_IP_LENL);
  ASSERT_EQ(quiet.replace(quiet.iq[0], dense, 1), 0);
  const long checks = script.calls;
  const long eliminations = quiet.lu(LUSOL_IP_LENL) - lenL;
  ASSERT_GT(eliminations, 0);
  EXPECT_GT(checks, 2) << "entry, L solve and the sweep's steps";

  Factorization F(200, 200, 60000);
  ASSERT_EQ(F.factor(A), 0);
  script = ScriptedInterrupt();
  script.raiseAt = checks;
  Interrupt_SetJump(&jumpBuffer);
  const int value = tolmir_test::JumpValueOf(&jumpBuffer, [&] { F.replace(F.iq[0], dense, 1); });
  EXPECT_EQ(value, 1);
  EXPECT_EQ(script.calls, checks);
  Interrupt_SetJump(nullptr);
}

// A factorization asks the deadline on every INTERRUPT_DEADLINE_STRIDE-th
// check and leaves by the jump, with its own value, at the first question
// answered "passed"; the record can be factored afresh afterwards.
TEST_F(LusolInterrupt, PassedDeadlineLeavesTheFactorizationThroughTheJump) {
  const Matrix A = lusol_test::RandomSparse(300, 0.01, 9);
  Factorization quiet(300, 300, 60000);
  ASSERT_EQ(quiet.factor(A), 0);
  const long sites = script.calls;
  ASSERT_GT(sites, 4 * INTERRUPT_DEADLINE_STRIDE);

  for (long passAt : {1L, 3L}) {
    SCOPED_TRACE(passAt);
    ArmDeadline(passAt);
    Factorization F(300, 300, 60000);
    int inform = -99;
    EXPECT_EQ(FactorJumpValue(F, A, &inform), INTERRUPT_DEADLINE_JUMP);
    EXPECT_EQ(inform, -99);
    EXPECT_EQ(deadline.questions, passAt);
    EXPECT_EQ(script.calls, passAt * INTERRUPT_DEADLINE_STRIDE);

    // Without the deadline the same record factors to the undisturbed run.
    Interrupt_SetDeadline(nullptr);
    ASSERT_EQ(F.factor(A), 0);
    EXPECT_EQ(F.a, quiet.a);
    EXPECT_EQ(F.ip, quiet.ip);
    EXPECT_EQ(F.iq, quiet.iq);
    Interrupt_SetJump(nullptr);
  }

  // An interrupt and a passed deadline at one check: the interrupt's jump.
  ArmDeadline(1);
  script.raiseAt = INTERRUPT_DEADLINE_STRIDE;
  Factorization G(300, 300, 60000);
  int inform = -99;
  EXPECT_EQ(FactorJumpValue(G, A, &inform), 1);
  EXPECT_EQ(deadline.questions, 0);
}

// The dense finish asks the deadline as well.
TEST_F(LusolInterrupt, PassedDeadlineLeavesTheDenseFinish) {
  const Matrix A = lusol_test::DenseRandom(200, 200, 6);
  Factorization quiet(200, 200, 200000);
  ASSERT_EQ(quiet.factor(A), 0);
  // One check per column of the dense finish.
  ASSERT_GT(quiet.lu(LUSOL_IP_NDENS2), 2 * INTERRUPT_DEADLINE_STRIDE);
  const long sites = script.calls;
  // The last check asked is in the dense factorization (its checks come
  // last and are more than a stride).
  ArmDeadline(sites / INTERRUPT_DEADLINE_STRIDE);
  Factorization F(200, 200, 200000);
  int inform = -99;
  EXPECT_EQ(FactorJumpValue(F, A, &inform), INTERRUPT_DEADLINE_JUMP);
  EXPECT_EQ(inform, -99);
  EXPECT_GT(script.calls, sites - 2 * INTERRUPT_DEADLINE_STRIDE);
}

// Without a jump buffer a passed deadline is not even asked, and the
// factors are those of an undisturbed run; solves and updates never ask it;
// Interrupt_Abandon removes it.
TEST_F(LusolInterrupt, DeadlineOnlyEndsAFactorizationThatCanJump) {
  const Matrix A = lusol_test::RandomSparse(300, 0.01, 7);
  Factorization quiet(300, 300, 60000), timed(300, 300, 60000);
  ASSERT_EQ(quiet.factor(A), 0);
  Interrupt_SetDeadline(DeadlinePassed);
  ASSERT_EQ(timed.factor(A), 0);
  EXPECT_EQ(deadline.questions, 0);
  EXPECT_EQ(timed.a, quiet.a);
  EXPECT_EQ(timed.indc, quiet.indc);
  EXPECT_EQ(timed.indr, quiet.indr);
  EXPECT_EQ(timed.ip, quiet.ip);
  EXPECT_EQ(timed.iq, quiet.iq);

  std::vector<double> b(300, 1.0), col(300, 0.0);
  col[4] = 2.0;
  col[100] = -1.0;
  const std::vector<double> x = quiet.solve(b);
  Interrupt_SetJump(&jumpBuffer);
  volatile bool jumped = false;
  std::vector<double> y, yT;
  if (setjmp(jumpBuffer) == 0) {
    for (int k = 0; k < 4 * INTERRUPT_DEADLINE_STRIDE; ++k) y = timed.solve(b);
    yT = timed.solveT(b);
    ASSERT_EQ(timed.replace(timed.iq[10], col), 0);
  } else {
    jumped = true;
  }
  EXPECT_FALSE(jumped);
  EXPECT_EQ(deadline.questions, 0);
  EXPECT_EQ(y, x);
  EXPECT_EQ(yT, quiet.solveT(b));

  Interrupt_Abandon();
  Interrupt_SetInterface(&scriptedRecord);
  Interrupt_SetJump(&jumpBuffer);
  Factorization again(300, 300, 60000);
  int inform = -99;
  EXPECT_EQ(FactorJumpValue(again, A, &inform), 0);
  EXPECT_EQ(inform, 0);
  EXPECT_EQ(deadline.questions, 0);
}

}  // namespace
