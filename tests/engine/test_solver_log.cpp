// Major log, crash log, their letters and the statistics block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/solver_log.h"
#include "support/capture_output.h"

namespace {

// Builds the record that the major-line tests print. The counts, step 0.5, proximal 1e-3 and
// infinity norm 0.25 are fixed, so an expected line differs only through the arguments or a field
// the test changes afterwards. Fields not set here stay zero from the memset, and snprintf bounds
// the label to its array and terminates it.
Log_MajorRecord Major(int major, char lemke, char step, double residual, const char *label) {
  Log_MajorRecord r;
  std::memset(&r, 0, sizeof r);
  r.major = major;
  r.minor = 12;
  r.functionEvaluations = 3;
  r.gradientEvaluations = 4;
  r.step = 0.5;
  r.lemkeLetter = lemke;
  r.stepLetter = step;
  r.proximal = 1e-3;
  r.residual = residual;
  r.infinityNorm = 0.25;
  std::snprintf(r.label, sizeof r.label, "%s", label);
  return r;
}

// Both records carry step 0.5 and Lemke letter 'S', yet neither appears for step letters 'I' and
// 'R'. Eleven blanks stand where an iteration line has "  5.0e-01 S", which keeps the later
// columns aligned.
TEST(SolverLog, InitialAndRestartLinesLeaveOutStepAndLemkeLetter) {
  tolmir_test::CaptureOutput out;
  Log_MajorRecord r = Major(0, 'S', 'I', 1.5, "f[    1]");
  r.minor = 0;
  Log_MajorLine(&r, 1);
  EXPECT_EQ(out.log(), "    0     0     3     4 1.5000e+00           I 1.0e-03 2.5e-01 (f[    1])\n");
  out.clear();
  r = Major(7, 'S', 'R', 2.0, "row");
  Log_MajorLine(&r, 1);
  EXPECT_EQ(out.log(), "    7    12     3     4 2.0000e+00           R 1.0e-03 2.5e-01 (row)\n");
}

TEST(SolverLog, IterationLineWithBothLettersAndACutLabel) {
  tolmir_test::CaptureOutput out;
  Log_MajorRecord r = Major(3, 'S', 'D', 1.234567e-7, "a_label_of_twenty_chars");
  // Mode 3 combines 1 (log) and 2 (status), so both get the same text and the listing (4) gets
  // none. The residual is rounded to four decimals and the label cut to 15 characters.
  Log_MajorLine(&r, 3);
  const std::string expected = "    3    12     3     4 1.2346e-07  5.0e-01 SD 1.0e-03 2.5e-01 (a_label_of_twen)\n";
  EXPECT_EQ(out.log(), expected);
  EXPECT_EQ(out.status(), expected);
  EXPECT_EQ(out.listing(), "");
}

TEST(SolverLog, HeadersAndModeZero) {
  tolmir_test::CaptureOutput out;
  Log_MajorHeader(0);
  Log_CrashHeader(0);
  Log_MajorRecord r = Major(1, 'S', 'O', 1.0, "x");
  Log_MajorLine(&r, 0);
  // Checks the recorded calls, not the text, so even an empty write in mode 0 would fail.
  EXPECT_TRUE(out.calls().empty());
  Log_MajorHeader(4);
  EXPECT_EQ(out.listing(),
            "\nMajor Iteration Log\nmajor minor  func  grad  residual    step  type prox    inorm  (label)\n");
  out.clear();
  Log_CrashHeader(2);
  EXPECT_EQ(out.status(), "\nCrash Log\nmajor  func  diff  size  residual    step       prox   (label)\n");
}

// The line for major 0 leaves diff, size and step blank although the record holds 4, 9 and 0.75.
// Crash labels are cut at 23 characters, not the 15 of a major line.
TEST(SolverLog, CrashLines) {
  tolmir_test::CaptureOutput out;
  Log_CrashRecord r;
  std::memset(&r, 0, sizeof r);
  r.major = 0;
  r.functionEvaluations = 0;
  r.step = 0.75;
  r.proximal = 0.0;
  r.residual = 17.237;
  r.diff = 4;
  r.size = 9;
  std::snprintf(r.label, sizeof r.label, "%s", "a_constraint_name_longer_than_23");
  Log_CrashLine(&r, 1);
  EXPECT_EQ(out.log(), "    0     0             1.7237e+01             0.0e+00 (a_constraint_name_longe)\n");
  out.clear();
  r.major = 2;
  r.functionEvaluations = 5;
  Log_CrashLine(&r, 1);
  EXPECT_EQ(out.log(), "    2     5     4     9 1.7237e+01  7.5e-01    0.0e+00 (a_constraint_name_longe)\n");
}

TEST(SolverLog, LettersOfLemkeStatusesAndStabilizationResults) {
  // Case matters: 6 gives 'T' and 8 gives 't'. Statuses 0 and 2 share 'O'.
  const struct {
    int status;
    char letter;
  } lemke[] = {{1, 'S'}, {3, 'R'}, {4, 'N'}, {5, 'C'}, {6, 'T'}, {7, 'I'}, {8, 't'}, {10, 'E'}, {2, 'O'}, {0, 'O'}};
  for (const auto &c : lemke) EXPECT_EQ(Log_LemkeLetter(c.status), c.letter) << c.status;
  // The second argument decides the letter for result 0; the table below holds it at 1.
  EXPECT_EQ(Log_StepLetter(0, 1), 'D');
  EXPECT_EQ(Log_StepLetter(0, 0), 'L');
  const struct {
    int result;
    char letter;
  } step[] = {{1, 'O'}, {2, 'M'}, {3, 'B'}, {4, 'W'}, {5, 'G'}, {6, 'U'}, {7, 'U'}, {-1, 'U'}};
  for (const auto &c : step) EXPECT_EQ(Log_StepLetter(c.result, 1), c.letter) << c.result;
}

TEST(SolverLog, StatisticsBlock) {
  tolmir_test::CaptureOutput out;
  Information info{};
  // The seven counts all differ, so two swapped fields would change the text.
  info.majorIterations = 7;
  info.minorIterations = 8;
  info.restarts = 1;
  info.crashIterations = 2;
  info.gradientSteps = 3;
  info.functionEvaluations = 9;
  info.gradientEvaluations = 10;
  info.basisSeconds = 0.125;
  info.seconds = 1.5;
  info.residual = 3.971296e-08;
  Tolmir_DisplayStatistics(2, &info);
  EXPECT_EQ(out.status(),
            "\nMajor Iterations. . . . 7\n"
            "Minor Iterations. . . . 8\n"
            "Restarts. . . . . . . . 1\n"
            "Crash Iterations. . . . 2\n"
            "Gradient Steps. . . . . 3\n"
            "Function Evaluations. . 9\n"
            "Gradient Evaluations. . 10\n"
            "Basis Time. . . . . . . 0.125000\n"
            "Total Time. . . . . . . 1.500000\n"
            "Residual. . . . . . . . 3.971296e-08\n");
  EXPECT_EQ(out.log(), "");
}

}  // namespace
