// Death tests whose statement ends the process through exit (the error
// service, the AMPL driver's refusals, ASL's own exit) run that exit in a
// child that is still a GoogleTest process.  exit would run the exit
// handlers of the test binary there, GoogleTest's singletons among them,
// while the test body is still on the child's stack, and those may crash,
// depending on the heap, so that a test that saw the right message and
// status still fails with a signal.
//
// Every test program links this file; nothing is to be called.  In a
// death-test child, exit flushes the standard streams and ends the process
// at once with the status given to exit, before any exit handler that was
// registered before the child was armed.  Both death-test styles are
// covered: "fast" children are forks of the test process, "threadsafe"
// children are the program started anew with GoogleTest's internal
// death-test flag.  Outside a death-test child nothing changes: the test
// process's own exit handlers, the leak check of the sanitizer builds among
// them, run as usual.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// The exit handler registered last, so the first one exit runs: flush what
// the child printed (the parent matches it) and leave with exit's status.
void LeaveAtOnce(int status, void *) {
  std::fflush(nullptr);
  _exit(status);
}

// Forks of a test program are armed in the child: the "fast" death-test
// children, and the children some tests fork themselves, which end by
// _exit or exec and so never reach the handler.
void ArmForkedChild() { on_exit(LeaveAtOnce, nullptr); }

// A "threadsafe" child is armed once GoogleTest has read its flags, before
// the test starts.
class ArmDeathTestChild : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) on_exit(LeaveAtOnce, nullptr);
  }
};

struct Installer {
  Installer() {
    pthread_atfork(nullptr, nullptr, ArmForkedChild);
    ::testing::AddGlobalTestEnvironment(new ArmDeathTestChild);
  }
} installer;

}  // namespace
