// Death tests that end through exit: the child of a death test leaves with
// exit's status and what it printed, and runs none of the exit handlers
// that the test program had registered (GoogleTest's singletons among
// them), in both death-test styles.  The AMPL driver's refusals and the
// error service end that way.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/capture_output.h"

namespace {

// An object of the test program that is destroyed by exit's handlers: it
// reports that on the standard error stream once a child asks it to.
bool reportDestruction = false;

struct ReportsItsDestruction {
  ~ReportsItsDestruction() {
    if (reportDestruction) std::fputs("exit handlers ran\n", stderr);
  }
} reporter;

[[noreturn]] void PrintAndExit() {
  reportDestruction = true;
  std::fputs("unbuffered\n", stderr);
  // A fully buffered stream on the same descriptor: its text reaches the
  // parent only when the child flushes it on the way out.
  FILE *buffered = fdopen(dup(2), "w");
  static char buffer[256];
  setvbuf(buffered, buffer, _IOFBF, sizeof buffer);
  std::fputs("buffered\n", buffered);
  std::exit(3);
}

TEST(DeathTestExit, TheChildLeavesWithItsStatusAndTextAndWithoutTheProgramsExitHandlers) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  for (const char *s : {"fast", "threadsafe"}) {
    GTEST_FLAG_SET(death_test_style, s);
    EXPECT_EXIT(PrintAndExit(), ::testing::ExitedWithCode(3), tolmir_test::ExactRegex("unbuffered\nbuffered\n"))
        << s;
  }
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
