// Interrupt service: the signal handler, the checks and their jumps, the
// interrupt limit, the jump registration and the signal dispositions.
#include <gtest/gtest.h>

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/general_options.h"
#include "core/interrupt.h"
#include "support/capture_output.h"
#include "tolmir_interrupt.h"

using tolmir_test::ExactRegex;

namespace {

const char kUserTermination[] = "  ** SOLVER ERROR **\nUser termination.\n";

// The handler the "host" had before the solve.
volatile sig_atomic_t hostSignals = 0;
// Touches nothing but a volatile sig_atomic_t, the kind of object a signal handler may write.
void HostHandler(int) { hostSignals = hostSignals + 1; }

// Passing a null new action makes sigaction report the current disposition without changing it.
// The function returns a pointer to a handler that takes an int.
void (*CurrentHandler())(int) {
  struct sigaction now;
  sigaction(SIGINT, nullptr, &now);
  return now.sa_handler;
}

class InterruptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GeneralOptions_SetDefaults();
    Interrupt_Default();
    Interrupt_SetJump(nullptr);
    struct sigaction host;
    host.sa_handler = HostHandler;
    sigemptyset(&host.sa_mask);
    host.sa_flags = 0;
    // Keeps the disposition the test program had, which TearDown puts back. From here on a raised
    // SIGINT that the service does not catch is counted by HostHandler and does not end the test
    // program.
    sigaction(SIGINT, &host, &previous_);
    hostSignals = 0;
  }
  void TearDown() override {
    // The registered buffers are locals of the test bodies, so a registration left in place would
    // point into a function that has returned.
    Interrupt_SetJump(nullptr);
    Interrupt_Default();
    sigaction(SIGINT, &previous_, nullptr);
    GeneralOptions_SetDefaults();
  }
  struct sigaction previous_;
};

// Prints errors on stderr in a death-test child.
void StatusToStderr() {
  Output_Default();
  // Only the status goes to stderr, so an error text appears there once and can be compared
  // exactly.
  Output_SetStatus(stderr);
}

}  // namespace

TEST_F(InterruptTest, NoInterruptMeansNoJump) {
  Interrupt_Set();
  jmp_buf target;
  // The buffer is registered before setjmp fills it, so no check may come between these two calls.
  Interrupt_SetJump(&target);
  if (setjmp(target) != 0) FAIL() << "jumped without an interrupt";
  EXPECT_EQ(Interrupt_Check(), 0);
  // Starting from -1 shows that CheckStatus writes the 0 itself.
  int status = -1;
  EXPECT_EQ(Interrupt_CheckStatus(&status), 0);
  EXPECT_EQ(status, 0);
  Interrupt_SetJump(nullptr);
  Interrupt_Restore();
}

TEST_F(InterruptTest, RaisedInterruptJumpsToTheRegisteredBuffer) {
  Interrupt_Set();
  jmp_buf target;
  // This counter changes between setjmp and the jump back; without volatile its value after the
  // jump would be indeterminate.
  volatile int checksPassed = 0;
  volatile int jumpValue = 0;
  int value = setjmp(target);
  if (value == 0) {
    // SIGINT is ignored while the registration changes. Enable must come before the raise below,
    // because it brings back the service's handler.
    Interrupt_Disable();
    Interrupt_SetJump(&target);
    Interrupt_Enable();
    EXPECT_EQ(Interrupt_Check(), 0);
    checksPassed = checksPassed + 1;
    std::raise(SIGINT);
    Interrupt_Check();
    checksPassed = checksPassed + 1;  // not reached
  } else {
    jumpValue = value;
  }
  EXPECT_EQ(jumpValue, 1);
  EXPECT_EQ(checksPassed, 1);
  EXPECT_EQ(hostSignals, 0);  // the service caught it, not the host
  // The flag stays set: the next check of an enclosing phase jumps as well.
  jmp_buf outer;
  volatile int outerJumped = 0;
  if (setjmp(outer) == 0) {
    Interrupt_SetJump(&outer);
    Interrupt_Check();
  } else {
    outerJumped = 1;
  }
  EXPECT_EQ(outerJumped, 1);
  Interrupt_SetJump(nullptr);
  Interrupt_Restore();
}

// With no buffer registered both checks return to the caller, and CheckStatus also stores 1 in its
// argument.
TEST_F(InterruptTest, WithoutABufferTheChecksReportInstead) {
  Interrupt_Set();
  std::raise(SIGINT);
  EXPECT_EQ(Interrupt_GetJump(), nullptr);
  EXPECT_EQ(Interrupt_Check(), 1);
  int status = 0;
  EXPECT_NE(Interrupt_CheckStatus(&status), 0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Interrupt_Check(), 1);  // reading does not clear the flag
  Interrupt_Restore();
}

// CheckStatus leaves by the jump, so the assignment after it is never reached and status keeps its
// initial 7.
TEST_F(InterruptTest, CheckStatusJumpsWhenABufferIsRegistered) {
  Interrupt_Set();
  jmp_buf target;
  volatile int status = 7;
  volatile int jumped = 0;
  if (setjmp(target) == 0) {
    Interrupt_SetJump(&target);
    std::raise(SIGINT);
    int s = 0;
    Interrupt_CheckStatus(&s);
    status = s;
  } else {
    jumped = 1;
  }
  EXPECT_EQ(jumped, 1);
  EXPECT_EQ(status, 7);
  Interrupt_SetJump(nullptr);
  Interrupt_Restore();
}

// Set starts afresh: the same check that gave 1 after two signals gives 0 after Restore and a new
// Set. The default limit must be above two, or the first check would end the process.
TEST_F(InterruptTest, SetClearsTheFlagAndTheCount) {
  Interrupt_Set();
  std::raise(SIGINT);
  std::raise(SIGINT);
  EXPECT_EQ(Interrupt_Check(), 1);
  Interrupt_Restore();
  Interrupt_Set();
  EXPECT_EQ(Interrupt_Check(), 0);
  Interrupt_Restore();
}

// The signal raised between Set and Restore goes to the service and the one after Restore to the
// host, so the host counts one of the two.
TEST_F(InterruptTest, RestoreBringsBackTheHostsDisposition) {
  ASSERT_EQ(CurrentHandler(), HostHandler);
  Interrupt_Set();
  EXPECT_NE(CurrentHandler(), HostHandler);
  std::raise(SIGINT);
  EXPECT_NE(CurrentHandler(), HostHandler);  // the handler installs itself again
  Interrupt_Restore();
  EXPECT_EQ(CurrentHandler(), HostHandler);
  std::raise(SIGINT);
  EXPECT_EQ(hostSignals, 1);
}

// Four signals stay below the limit of 5. No buffer is registered in this test, so the check
// returns 1 where it would otherwise jump.
TEST_F(InterruptTest, InterruptsBelowTheLimitOnlyJump) {
  GeneralOptions[OPT_INTERRUPT_LIMIT].intValue = 5;
  Interrupt_Set();
  for (int i = 0; i < 4; ++i) std::raise(SIGINT);
  EXPECT_EQ(Interrupt_Check(), 1);
  Interrupt_Restore();
}

// Death-test child: limit and interrupts as given, then one check with a
// registered buffer.  Exits 3 if the check jumped instead of ending the run.
static void CheckAfterInterrupts(int limit, int interrupts) {
  StatusToStderr();
  GeneralOptions[OPT_INTERRUPT_LIMIT].intValue = limit;
  Interrupt_Set();
  for (int i = 0; i < interrupts; ++i) std::raise(SIGINT);
  jmp_buf target;
  if (setjmp(target) == 0) {
    Interrupt_SetJump(&target);
    Interrupt_Check();
  }
  // Reached both when the check jumps and when it simply returns, so exit status 255 can only come
  // from the check ending the process.
  std::fputs("jumped instead", stderr);
  std::exit(3);
}

// The limit counts as reached at equality, 5 of 5, and beyond it, 7 of 5. Limits of 0 and -3 act
// like 1: the first signal is enough. In each case ending the run takes precedence over the
// registered buffer.
TEST_F(InterruptTest, ReachingTheLimitEndsTheRunAtTheNextCheck) {
  struct Case {
    int limit;
    int interrupts;
  } cases[] = {{5, 5}, {5, 7}, {1, 1}, {0, 1}, {-3, 1}};
  for (const Case &c : cases) {
    EXPECT_EXIT(CheckAfterInterrupts(c.limit, c.interrupts), ::testing::ExitedWithCode(255),
                ExactRegex(kUserTermination))
        << "limit " << c.limit << ", interrupts " << c.interrupts;
  }
}

// A bare comparison of the count with the limit would already hold here, as 0 is not below 0 or
// -1. The run may end only once a signal has arrived.
TEST_F(InterruptTest, NonPositiveLimitDoesNotEndARunWithoutInterrupts) {
  for (int limit : {0, -1}) {
    GeneralOptions[OPT_INTERRUPT_LIMIT].intValue = limit;
    Interrupt_Set();
    EXPECT_EQ(Interrupt_Check(), 0);
    int status = -1;
    EXPECT_EQ(Interrupt_CheckStatus(&status), 0);
    EXPECT_EQ(status, 0);
    Interrupt_Restore();
  }
}

// A signal that arrives while disabled is dropped, not delayed, so the host's count is still 0
// after Enable.
TEST_F(InterruptTest, DisableIgnoresTheSignalAndEnableRestoresIt) {
  Interrupt_Disable();
  EXPECT_EQ(CurrentHandler(), SIG_IGN);
  std::raise(SIGINT);  // ignored
  Interrupt_Enable();
  EXPECT_EQ(CurrentHandler(), HostHandler);
  EXPECT_EQ(hostSignals, 0);
  // Calls do not nest: the second Disable saves the ignored disposition.
  Interrupt_Disable();
  Interrupt_Disable();
  Interrupt_Enable();
  EXPECT_EQ(CurrentHandler(), SIG_IGN);
  struct sigaction host;
  host.sa_handler = HostHandler;
  sigemptyset(&host.sa_mask);
  host.sa_flags = 0;
  // Enable left SIGINT ignored, so the test puts the host handler back itself.
  sigaction(SIGINT, &host, nullptr);
}

// The buffer is never filled by setjmp; only its address is stored and read back, so no check may
// run while it is registered.
TEST_F(InterruptTest, JumpRegistrationIsKept) {
  jmp_buf a;
  Interrupt_SetJump(&a);
  EXPECT_EQ(Interrupt_GetJump(), &a);
  Interrupt_SetJump(nullptr);
  EXPECT_EQ(Interrupt_GetJump(), nullptr);
}

TEST_F(InterruptTest, ReplacementRecordIsCalled) {
  struct Calls {
    int set = 0, restore = 0, check = 0, answer = 0;
  } calls;
  // The data pointer comes first, then the set, restore and check functions. Each receives that
  // pointer, which lets lambdas without captures count their calls.
  Interrupt_Interface record = {
      &calls, [](void *d) { ++static_cast<Calls *>(d)->set; },
      [](void *d) { ++static_cast<Calls *>(d)->restore; },
      [](void *d) {
        Calls *c = static_cast<Calls *>(d);
        ++c->check;
        return c->answer;
      }};
  Interrupt_SetInterface(&record);
  Interrupt_Set();
  EXPECT_EQ(CurrentHandler(), HostHandler);  // the built-in handler is not installed
  EXPECT_EQ(Interrupt_Check(), 0);
  // The answer of the replacement check is passed on: with no buffer registered, Interrupt_Check
  // returns 0 and then 1.
  calls.answer = 1;
  EXPECT_EQ(Interrupt_Check(), 1);
  Interrupt_Restore();
  EXPECT_EQ(calls.set, 1);
  EXPECT_EQ(calls.check, 2);
  EXPECT_EQ(calls.restore, 1);
  Interrupt_Interface *builtIn = Interrupt_Default();
  ASSERT_NE(builtIn, nullptr);
  EXPECT_NE(builtIn->check, nullptr);
}

TEST_F(InterruptTest, SetInterfaceRejectsIncompleteRecords) {
  const std::string message = "  ** FATAL ERROR **\nInterrupt(183): SetInterface: null element\n";
  EXPECT_EXIT(Interrupt_SetInterface(nullptr), ::testing::ExitedWithCode(255), ExactRegex(message));
  for (int missing = 0; missing < 3; ++missing) {
    // Each round starts from a full copy of the built-in record and clears one function, so a
    // single missing member is enough to be refused. A null record gives the same message.
    Interrupt_Interface record = *Interrupt_Default();
    switch (missing) {
      case 0: record.set = nullptr; break;
      case 1: record.restore = nullptr; break;
      default: record.check = nullptr; break;
    }
    EXPECT_EXIT(Interrupt_SetInterface(&record), ::testing::ExitedWithCode(255), ExactRegex(message))
        << "member " << missing;
  }
}
