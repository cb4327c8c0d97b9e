// End-to-end tests of Tolmir_Solve: solutions checked against known answers
// and residuals the test computes itself, the texts of the banner, major log,
// statistics block and EXIT lines, the termination codes with their
// counters, interrupts and repeated solves.
#include <signal.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/general_options.h"
#include "engine/solve_fixture.h"
#include "engine/solver.h"
#include "engine/solver_options.h"
#include "support/counting_memory.h"
#include "tolmir_interrupt.h"

namespace solve_test {
namespace {

// A P-matrix (symmetric positive definite) affine MCP with the known
// solution x* = (0, 1, 1): x1 >= 0 with F1 = 2 > 0, x2 free with F2 = 0,
// x3 in [-1, 1] at its upper bound with F3 = -1 < 0.
Problem PMatrixAffine() {
  // Worked out at (0, 1, 1): 4*0 - 1 + 3 = 2, -0 + 4 - 1 - 3 = 0 and -1 + 4 - 4 = -1. The problem
  // thus covers a variable at its lower bound, a basic one and one at its upper bound in a single
  // solve.
  return Affine(3, {4, -1, 0, -1, 4, -1, 0, -1, 4}, {3, -3, -4}, {0, -kInf, -1}, {kInf, kInf, 1}, {0, 0, 0});
}
const std::vector<double> kPMatrixSolution = {0, 1, 1};

// The answer expected of CubicNcp, whatever its start point. It has to be kept in step with that
// problem in the fixture.
const std::vector<double> kCubicSolution = {1, 0, 2};

// Diagonal LCP whose Lemke point is exact in floating point: F = (2 x1 - 4,
// 4 x2 + 8), x >= 0, solution (2, 0) with F = (0, 8).
Problem DiagonalLcp() { return Affine(2, {2, 0, 0, 4}, {-4, 8}, {0, 0}, {kInf, kInf}, {1, 1}); }

// The size check stops this helper before the loop could index past the shorter vector, but ASSERT
// returns only from here, so the calling test goes on. A tolerance of 0.0 asks for exact equality,
// and a NaN component fails at any tolerance.
void ExpectNear(const std::vector<double> &a, const std::vector<double> &b, double tol) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << "component " << i;
}

// Rebuilds the block from the fields the solve returned, so a test can look for it as one exact
// string. Even the times match, because the values compared are the ones in the same record and
// not a second measurement.
std::string StatisticsBlock(const Information &info) {
  return Format(
      "\nMajor Iterations. . . . %d\nMinor Iterations. . . . %d\nRestarts. . . . . . . . %d\n"
      "Crash Iterations. . . . %d\nGradient Steps. . . . . %d\nFunction Evaluations. . %d\n"
      "Gradient Evaluations. . %d\nBasis Time. . . . . . . %f\nTotal Time. . . . . . . %f\n"
      "Residual. . . . . . . . %e\n",
      info.majorIterations, info.minorIterations, info.restarts, info.crashIterations, info.gradientSteps,
      info.functionEvaluations, info.gradientEvaluations, info.basisSeconds, info.seconds, info.residual);
}

// Starts with a newline and ends with one, so appending a log line to it checks that the line
// stands directly under the header.
const char kMajorHeader[] =
    "\nMajor Iteration Log\nmajor minor  func  grad  residual    step  type prox    inorm  (label)\n";

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// ---- Solutions -----------------------------------------------------------

TEST_F(SolveTest, PMatrixAffineMcpIsSolvedInOneMajorIteration) {
  // F is affine, so its linearization is exact and the first Lemke solve already lands on the
  // solution. That is why exactly one major iteration is expected below.
  NoCrash();
  Problem p = PMatrixAffine();
  Outcome o = Solve(p);
  EXPECT_EQ(o.code, TERMINATION_SOLVED);
  EXPECT_EQ(o.info.majorIterations, 1);
  ExpectNear(o.x, kPMatrixSolution, 1e-10);
  // F is evaluated again by the test at the returned point, so a stale or scaled F in the outcome
  // would show here.
  ExpectNear(o.f, EvaluateF(p, o.x), 1e-10);
  EXPECT_LT(MinMapResidual(p, o.x), 1e-10);
  // The statuses follow the solution: x1 = 0 is at its lower bound, x2 = 1 lies between infinite
  // bounds and x3 = 1 is at its upper bound.
  EXPECT_EQ(o.b, (std::vector<int>{BASIS_STATUS_LOWER, BASIS_STATUS_BASIC, BASIS_STATUS_UPPER}));
}

TEST_F(SolveTest, SmoothNcpStartedNearItsSolutionIsSolved) {
  Problem p = CubicNcp({1.1, 0.05, 1.9});
  Outcome o = Solve(p);
  EXPECT_EQ(o.code, TERMINATION_SOLVED);
  EXPECT_LT(FischerResidual(p, o.x), 1e-6);
  EXPECT_LT(MinMapResidual(p, o.x), 1e-6);
  ExpectNear(o.x, kCubicSolution, 1e-6);
  EXPECT_LT(o.info.residual, 1e-6);
}

TEST_F(SolveTest, ResidualInInformationIsTheFischerResidualOfTheReturnedPoint) {
  NoCrash();
  // One iteration from (10, 10, 10) stops short of the solution. At a solution both residuals
  // would be close to 0 and would agree even if they were computed by different formulas.
  Set("major_iteration_limit 1");
  Problem p = CubicNcp({10, 10, 10});
  Outcome o = Solve(p);
  ASSERT_EQ(o.code, TERMINATION_MAJOR_ITERATION_LIMIT);
  const double own = FischerResidual(p, o.x);
  EXPECT_GT(own, 1e-3);  // a point away from the solution: the test means something
  // The tolerance is relative to the residual, so it checks about twelve digits whatever the size
  // of the value.
  EXPECT_NEAR(o.info.residual, own, 1e-12 * own);
  ExpectNear(o.f, EvaluateF(p, o.x), 1e-9);
}

TEST_F(SolveTest, EveryLinearScaleMethodGivesTheSameSolution) {
  const char *methods[] = {"none", "brel", "chen", "diagonal", "row", "col",
                           "both", "symmetric", "ro1", "ro2", "ro3", "ro4"};
  const Problem base = PMatrixAffine();
  // The loop index doubles as the expected option value, so the order of the names above must be
  // the order of the option's codes: "none" is 0 and "ro4" is 11.
  for (int m = 0; m < 12; ++m) {
    SCOPED_TRACE(methods[m]);
    // Settings persist between rounds. The reset must come first, since after NoCrash or Set it
    // would undo them.
    Options_Default(options_);
    NoCrash();
    Set((std::string("linear_scale_method ") + methods[m]).c_str());
    ASSERT_EQ(SolverOptions[OPT_LINEAR_SCALE_METHOD].intValue, m);
    // The factors spread the rows over seven orders of magnitude, which gives the scaling
    // something to do. Being positive, they keep the sign of each F component, so the solution
    // stays (0, 1, 1).
    Problem p = ScaleRows(base, {1e4, 1.0, 1e-3});
    Outcome o = Solve(p);
    EXPECT_EQ(o.code, TERMINATION_SOLVED);
    ExpectNear(o.x, kPMatrixSolution, 1e-8);
  }
}

TEST_F(SolveTest, StartPointIsProjectedIntoItsBounds) {
  NoCrash();
  Set("project_start no");  // the presolve leaves the start as given
  Problem p = PMatrixAffine();
  // With the bounds x1 >= 0, x2 free and x3 in [-1, 1], the projection moves -3 to 0, leaves 0.5
  // and moves 7 to 1.
  p.x0 = {-3, 0.5, 7};
  std::vector<double> first;
  // Call numbers start at 1, so only the very first point is kept. It is copied because x belongs
  // to the caller, and the vector is captured by reference, so it must outlive the solve.
  p.onFunction = [&first](int call, const double *x) {
    if (call == 1) first.assign(x, x + 3);
  };
  Outcome o = Solve(p);
  EXPECT_EQ(o.code, TERMINATION_SOLVED);
  ExpectNear(first, {0, 0.5, 1}, 0.0);
}

// ---- Texts ---------------------------------------------------------------

TEST_F(SolveTest, BannerIsPrintedFirstOnEveryStream) {
  EXPECT_STREQ(Tolmir_Version(), "Tolmir 5.0.05");
  // Both sides are C strings, so this compares addresses: repeated calls must return the same
  // storage.
  EXPECT_EQ(Tolmir_Version(), Tolmir_Version());
  Problem p = DiagonalLcp();
  Solve(p);
  const std::string version = "Tolmir 5.0.05 (Tue Jun 22 13:24:34 2021)\n";
  // rfind with position 0 can match only at the start, which makes these prefix tests. A banner
  // printed later in the stream would fail.
  EXPECT_EQ(out_->log().rfind(version, 0), 0u);
  EXPECT_EQ(out_->status().rfind(version, 0), 0u);
  EXPECT_EQ(out_->listing().rfind(version, 0), 0u);
  // The version line is followed by one credits line.
  size_t second = out_->log().find('\n', version.size());
  // The search starts just after the version line, so it finds the end of the next line. An empty
  // credits line would put that newline at version.size() itself and fail the second check.
  ASSERT_NE(second, std::string::npos);
  EXPECT_GT(second, version.size());
}

TEST_F(SolveTest, MajorLogHeaderAndLinesWithTheirLetters) {
  // With a minor log under the iteration the header is repeated before its
  // line; without one it is not.
  for (const char *minorFrequency : {"output_minor_iterations_frequency 500", "output_minor_iterations_frequency 1"}) {
    SCOPED_TRACE(minorFrequency);
    // Both rounds start from default options and an empty capture. Otherwise the lines found below
    // could come from the round before.
    Options_Default(options_);
    out_->clear();
    NoCrash();
    Set("nms no");
    Set(minorFrequency);
    Problem p = DiagonalLcp();
    // The first name is longer than the label column. The expected lines cut it to its first 15
    // characters, "a_very_long_con".
    p.names = {"a_very_long_constraint_name", "short"};
    // The initial residual and its largest component, computed here.
    const double r0 = FischerResidual(p, p.x0);
    // At the start (1, 1) F is (2 - 4, 4 + 8) = (-2, 12).
    const std::vector<double> F0 = EvaluateF(p, p.x0);
    const double c1 = std::fabs(FischerComponent(p, p.x0, F0, 0));
    const double c2 = std::fabs(FischerComponent(p, p.x0, F0, 1));
    // The label in the log names the row with the largest component. The expected lines use the
    // first name, so the test holds only while the first component is the larger one.
    ASSERT_GT(c1, c2);
    Outcome o = Solve(p);
    ASSERT_EQ(o.code, TERMINATION_SOLVED);
    ASSERT_EQ(o.info.majorIterations, 1);
    // The match must be exact, because the expected line for iteration 1 is written with a
    // residual and norm of exactly 0.
    ExpectNear(o.x, {2, 0}, 0.0);
    const std::string line0 = Format("%5d %5d %5d %5d %.4e           %c %.1e %.1e (%s)\n", 0, 0, 1, 1, r0, 'I', 0.0,
                                     c1, "a_very_long_con");
    const std::string line1 = Format("%5d %5d %5d %5d %.4e % .1e %c%c %.1e %.1e (%s)\n", 1, o.info.minorIterations,
                                     2, 2, 0.0, 1.0, 'S', 'U', 0.0, 0.0, "a_very_long_con");
    const std::string &log = out_->log();
    EXPECT_TRUE(Contains(log, kMajorHeader + line0)) << log;
    const bool minorLog = Contains(log, "Minor Iteration Log");
    // The space in " 1" matters: it matches only the setting that ends in "frequency 1". At 500
    // this short solve prints no minor log.
    EXPECT_EQ(minorLog, std::string(minorFrequency).find(" 1") != std::string::npos);
    if (minorLog) {
      EXPECT_TRUE(Contains(log, kMajorHeader + line1)) << log;
    } else {
      // Without a minor log in between, the two lines must be adjacent, so the header may not
      // appear a second time.
      EXPECT_TRUE(Contains(log, line0 + line1)) << log;
    }
    // The same lines reach the status stream.
    EXPECT_TRUE(Contains(out_->status(), line0));
    EXPECT_TRUE(Contains(out_->status(), line1));
  }
}

TEST_F(SolveTest, MajorLogLinesFollowTheirOptionAndFrequency) {
  // Each case has room for two settings, and a null entry is skipped when they are applied. The
  // option governs the log only; the status stream gets the lines either way.
  struct Case {
    const char *settings[2];
    bool inLog;
    bool inStatus;
  } cases[] = {
      {{"output_major_iterations yes", nullptr}, true, true},
      {{"output_major_iterations no", nullptr}, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.settings[0]);
    Options_Default(options_);
    out_->clear();
    NoCrash();
    for (const char *s : c.settings)
      if (s) Set(s);
    Problem p = DiagonalLcp();
    Solve(p);
    EXPECT_EQ(Contains(out_->log(), kMajorHeader), c.inLog);
    EXPECT_EQ(Contains(out_->status(), kMajorHeader), c.inStatus);
  }
}

TEST_F(SolveTest, StatisticsBlockEqualsTheInformationFields) {
  // The option decides only whether the log gets the block. The status stream has it in both
  // rounds and the listing in neither.
  for (bool summary : {true, false}) {
    SCOPED_TRACE(summary);
    Options_Default(options_);
    out_->clear();
    Set(summary ? "output_final_summary yes" : "output_final_summary no");
    Problem p = CubicNcp({1.1, 0.05, 1.9});
    Outcome o = Solve(p);
    const std::string block = StatisticsBlock(o.info);
    EXPECT_TRUE(Contains(out_->status(), block)) << out_->status();
    EXPECT_EQ(Contains(out_->log(), block), summary);
    EXPECT_FALSE(Contains(out_->listing(), block));
    EXPECT_GE(o.info.basisSeconds, 0.0);
    // Basis time is part of the total time. The extra millisecond tolerates small timing
    // differences in very short solves.
    EXPECT_LE(o.info.basisSeconds, o.info.seconds + 1e-3);
  }
}

TEST_F(SolveTest, OutputModeZeroSilencesOnlyTheReportsAndTheExitLine) {
  Problem p = DiagonalLcp();
  Outcome quiet = Solve(p, 0);
  ASSERT_EQ(quiet.code, TERMINATION_SOLVED);
  std::string log = out_->log();
  EXPECT_EQ(quiet.info.outputUsed, 0);
  // Mode 0 leaves the banner, the major log and the statistics block in place; just the point
  // statistics and the EXIT line are missing.
  EXPECT_EQ(log.rfind("Tolmir 5.0.05 (", 0), 0u);
  EXPECT_TRUE(Contains(log, kMajorHeader));
  EXPECT_TRUE(Contains(log, StatisticsBlock(quiet.info)));
  EXPECT_FALSE(Contains(log, "INITIAL POINT STATISTICS"));
  EXPECT_FALSE(Contains(log, "FINAL STATISTICS"));
  // This text is also part of "*** EXIT", so the check rules out both forms of the line.
  EXPECT_FALSE(Contains(out_->status(), "** EXIT"));

  out_->clear();
  Outcome loud = Solve(p, 7);
  EXPECT_NE(loud.info.outputUsed, 0);
  EXPECT_TRUE(Contains(out_->log(), "FINAL STATISTICS"));
  EXPECT_TRUE(Contains(out_->log(), "\n ** EXIT - solution found.\n"));
}

TEST_F(SolveTest, CallerStartControlsAreNotRead) {
  NoCrash();
  Problem p = PMatrixAffine();
  std::string logs[2];
  int minors[2];
  // The two runs differ only in basisStart and pointStart. Equal minor counts and equal status
  // text then show that neither value influenced the solve.
  for (int v = 0; v < 2; ++v) {
    out_->clear();
    // The problem is built and solved directly here because the test has to fill in the
    // Information record itself.
    MCP *m = CreateMCP(p);
    Information info{};
    info.outputMode = 7;
    info.basisStart = v;
    info.pointStart = v;
    ASSERT_EQ(Tolmir_Solve(m, &info), TERMINATION_SOLVED);
    MCP_Destroy(m);
    minors[v] = info.minorIterations;
    // The text is copied before the next round clears the capture.
    logs[v] = out_->status();
    // Times differ from run to run: compare up to the statistics block.
    logs[v] = logs[v].substr(0, logs[v].find("\nMajor Iterations. ."));
  }
  EXPECT_EQ(minors[0], minors[1]);
  EXPECT_EQ(logs[0], logs[1]);
}

TEST_F(SolveTest, FrequenciesAndHistorySizesBelowOneAreUsedAsOne) {
  NoCrash();
  // These three values would be useless as a period or a history length if taken literally, so the
  // solve has to raise them to 1 and still converge.
  Set("output_major_iterations_frequency 0");
  Set("residual_size 0");
  Set("nms_memory_size 0");
  Problem p = CubicNcp({3, 3, 3});
  Outcome o = Solve(p);
  EXPECT_EQ(o.code, TERMINATION_SOLVED);
  EXPECT_LT(FischerResidual(p, o.x), 1e-6);
  // A line for every major iteration.
  const std::string last = Format("%5d ", o.info.majorIterations);
  // The line of the last major iteration begins with its number padded to five places, right after
  // a newline.
  EXPECT_TRUE(Contains(out_->log(), "\n" + last)) << out_->log();
}

// ---- Termination codes ---------------------------------------------------

struct TerminationCase {
  // One row of the table: the settings are applied on top of the defaults, the factory builds a
  // fresh problem, and check looks at the counters that belong to this ending.
  const char *name;
  std::vector<const char *> settings;
  std::function<Problem()> problem;
  int code;
  // The stars are part of the expected text: the bounds and domain error endings carry three, the
  // others two.
  const char *exitLine;
  std::function<void(const Outcome &, const Problem &)> check;
};

TEST_F(SolveTest, TerminationCodesWithTheirExitLinesAndCounters) {
  const double inf = kInf;
  std::vector<TerminationCase> cases = {
      {"major iteration limit",
       {"major_iteration_limit 1"},
       [] { return CubicNcp({10, 10, 10}); },
       TERMINATION_MAJOR_ITERATION_LIMIT,
       "\n ** EXIT - iteration limit.\n",
       [](const Outcome &o, const Problem &) {
         EXPECT_EQ(o.info.majorIterations, 1);
         EXPECT_GE(o.info.minorIterations, 1);
         // One evaluation at the start and one at the point the single iteration reached.
         EXPECT_EQ(o.info.functionEvaluations, 2);
         EXPECT_EQ(o.info.gradientEvaluations, 2);
         EXPECT_EQ(o.info.restarts, 0);
       }},
      {"cumulative iteration limit",
       {"cumulative_iteration_limit 1"},
       [] { return CubicNcp({10, 10, 10}); },
       TERMINATION_CUMULATIVE_ITERATION_LIMIT,
       "\n ** EXIT - iteration limit.\n",
       [](const Outcome &o, const Problem &) {
         // The minor limit is hit inside the first major iteration, which is still counted
         // although it was cut short.
         EXPECT_EQ(o.info.majorIterations, 1);
         EXPECT_EQ(o.info.minorIterations, 1);
       }},
      {"time limit",
       {"time_limit 0"},
       [] { return CubicNcp({10, 10, 10}); },
       TERMINATION_TIME_LIMIT,
       "\n ** EXIT - time limit.\n",
       [](const Outcome &o, const Problem &) {
         EXPECT_EQ(o.info.majorIterations, 0);
         EXPECT_EQ(o.info.minorIterations, 0);
         // A limit of 0 is noticed after the start has been evaluated but before a major iteration
         // begins.
         EXPECT_EQ(o.info.functionEvaluations, 1);
         EXPECT_EQ(o.info.gradientEvaluations, 1);
       }},
      {"inconsistent bounds",
       {},
       [] { return Affine(2, {1, 0, 0, 1}, {1, 1}, {0, 3}, {1, 2}, {0, 2}); },
       TERMINATION_INCONSISTENT_BOUNDS,
       "\n *** EXIT - infeasible.\n",
       [inf](const Outcome &o, const Problem &) {
         // The second variable has lower bound 3 above upper bound 2. The solve ends before any
         // evaluation, so the residual is reported as infinite and not as 0, which would look like
         // a solution.
         EXPECT_EQ(o.info.residual, inf);
         // Counters are not negative, so a sum of 0 means that each of them is 0.
         EXPECT_EQ(o.info.majorIterations + o.info.minorIterations + o.info.functionEvaluations +
                       o.info.gradientEvaluations + o.info.crashIterations,
                   0);
       }},
      {"F undefined at both starts",
       {},
       [] {
         Problem p = Affine(2, {1, 0, 0, 1}, {1, 1}, {0, 0}, {kInf, kInf}, {1, 1});
         // The values written are zeros on purpose of the check: at (1, 1), inside the bounds, F =
         // 0 would count as a solution if the false return were ignored.
         p.F = [](const double *, double *f) {
           f[0] = f[1] = 0;
           return false;
         };
         return p;
       },
       TERMINATION_DOMAIN_ERROR,
       "\n *** EXIT - domain violation error.\n",
       [inf](const Outcome &o, const Problem &) {
         EXPECT_EQ(o.info.residual, inf);
         EXPECT_EQ(o.info.majorIterations, 0);
       }},
      {"no variables",
       {},
       [] { return Affine(0, {}, {}, {}, {}, {}); },
       TERMINATION_SOLVED,
       "\n ** EXIT - solution found.\n",
       [](const Outcome &o, const Problem &) {
         EXPECT_EQ(o.info.residual, 0.0);
         EXPECT_EQ(o.info.majorIterations + o.info.minorIterations + o.info.functionEvaluations, 0);
       }},
      {"all variables fixed",
       {},
       [] { return Affine(2, {1, 0, 0, 1}, {1, 1}, {1, 2}, {1, 2}, {0, 0}); },
       TERMINATION_SOLVED,
       "\n ** EXIT - solution found.\n",
       [](const Outcome &o, const Problem &) {
         // Fixed variables satisfy the problem whatever the sign of F, here (2, 3) at the point
         // (1, 2). The start (0, 0) lies outside the bounds, so x must have been moved to them.
         EXPECT_EQ(o.info.residual, 0.0);
         EXPECT_EQ(o.info.majorIterations, 0);
         ExpectNear(o.x, {1, 2}, 0.0);
       }},
      {"restart refused",
       {"nms no", "restart_limit 0"},
       [] {
         // The Lemke point x1 = 6 lies where F is undefined.
         Problem p = Affine(1, {1}, {-6}, {0}, {kInf}, {0});
         // The wrapper calls a copy of the old function. Calling p.F from inside would call the
         // wrapper itself without end.
         auto F = p.F;
         p.F = [F](const double *x, double *f) { return F(x, f) && x[0] <= 5; };
         return p;
       },
       TERMINATION_NO_PROGRESS,
       "\n ** EXIT - other error.\n",
       [](const Outcome &o, const Problem &) {
         // With a limit of 0 the first failure already ends the solve, and it comes before the
         // major iteration is counted.
         EXPECT_EQ(o.info.restarts, 0);
         EXPECT_EQ(o.info.majorIterations, 0);
       }},
  };
  for (const TerminationCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The reset comes before NoCrash and the case's own settings, so limits such as "time_limit 0"
    // do not leak into the next case.
    Options_Default(options_);
    out_->clear();
    NoCrash();
    for (const char *s : c.settings) Set(s);
    Problem p = c.problem();
    Outcome o = Solve(p);
    EXPECT_EQ(o.code, c.code);
    EXPECT_TRUE(Contains(out_->log(), c.exitLine)) << out_->log();
    EXPECT_TRUE(Contains(out_->log(), StatisticsBlock(o.info)));
    c.check(o, p);
  }
}

TEST_F(SolveTest, RefusedRestartPrintsItsReasonsButNoRestartLog) {
  NoCrash();
  Set("nms no");
  Set("restart_limit 0");
  // F = x - 6 from 0: the Lemke step goes to x = 6, beyond the limit of 5 set by the wrapper
  // below.
  Problem p = Affine(1, {1}, {-6}, {0}, {kInf}, {0});
  auto F = p.F;
  p.F = [F](const double *x, double *f) { return F(x, f) && x[0] <= 5; };
  Outcome o = Solve(p);
  EXPECT_EQ(o.code, TERMINATION_NO_PROGRESS);
  const std::string &status = out_->status();
  EXPECT_TRUE(Contains(status, "  ** WARNING **\nRestart: Function evaluation undefined.\n"));
  EXPECT_TRUE(Contains(status, "  ** WARNING **\nToo many restarts.\n"));
  EXPECT_FALSE(Contains(status, "Restart Log"));
  // The best point (the start, the only point where F was defined) is returned.
  ExpectNear(o.x, {0}, 0.0);
}

// ---- Success only for a point that solves the full problem ---------------

// A NaN in F or a domain error reported by the final evaluation (the
// postsolve's, the last call of the Jacobian slot) makes the solve fail.
TEST_F(SolveTest, NaNOrDomainErrorAtTheFinalEvaluationIsNoSuccess) {
  Problem first = CubicNcp({1.1, 0.05, 1.9});
  ASSERT_EQ(Solve(first).code, TERMINATION_SOLVED);
  // An undisturbed solve first shows how many Jacobian calls there are. The runs below repeat the
  // same problem and start, so the call with this number is again the final one.
  const int last = first.jacobianCalls;
  for (const bool nanInF : {true, false}) {
    SCOPED_TRACE(nanInF ? "NaN in F" : "domain error");
    delete out_;
    out_ = new tolmir_test::CaptureOutput();
    Problem p = CubicNcp({1.1, 0.05, 1.9});
    // The callbacks need the counter of the problem being solved, so they hold its address; p must
    // stay in place until Solve returns.
    Problem *at = &p;
    if (nanInF) {
      const auto plain = p.F;
      p.F = [plain, at, last](const double *x, double *f) {
        const bool defined = plain(x, f);
        // The counter already includes the running call, so it equals last during the final
        // evaluation and the values before that stay untouched.
        if (at->jacobianCalls >= last) f[1] = std::nan("");
        return defined;
      };
    } else {
      p.jacobianSlotDefined = [at, last](const double *) { return at->jacobianCalls < last; };
    }
    Outcome o = Solve(p);
    // An equal count shows that the disturbance hit the final evaluation and did not change the
    // course of the solve before it.
    EXPECT_EQ(p.jacobianCalls, last);
    EXPECT_EQ(o.code, TERMINATION_DOMAIN_ERROR);
    EXPECT_TRUE(Contains(out_->log(), "\n *** EXIT - domain violation error.\n")) << out_->log();
  }
}

// With presolve_zero_tolerance 0.03 the presolve takes 0 <= x <= 0.02 for a
// fixed variable and returns x = 0, where F = x - 0.5 = -0.5 < 0 at the
// lower bound: no solution.  The true one is x = 0.02 (F = -0.48 at the
// upper bound).
TEST_F(SolveTest, PresolveThatFixesAVariableAwayFromTheSolutionIsNoSuccess) {
  Set("presolve_zero_tolerance 0.03");
  Problem p = Affine(1, {1}, {-0.5}, {0}, {0.02}, {0});
  Outcome o = Solve(p);
  EXPECT_EQ(o.code, TERMINATION_NO_PROGRESS);
  EXPECT_GT(MinMapResidual(p, o.x), 1e-3);
  // The reported residual must belong to the full problem at x = 0, not to the reduced problem, in
  // which no variable was left.
  EXPECT_NEAR(o.info.residual, FischerResidual(p, o.x), 1e-12);

  // With the default tolerance the interval of width 0.02 is no longer taken for a single point,
  // so the same problem is solved at its upper bound.
  Options_Default(options_);
  Problem q = Affine(1, {1}, {-0.5}, {0}, {0.02}, {0});
  Outcome solved = Solve(q);
  EXPECT_EQ(solved.code, TERMINATION_SOLVED);
  EXPECT_NEAR(solved.x[0], 0.02, 1e-12);
  EXPECT_LT(MinMapResidual(q, solved.x), 1e-10);
}

// With infinity 0.001 the bound 1e20 of x >= 0 is infinite (and stored as
// 0.001).  On F(x) = -x - 1 the normal map takes x = 0.001 with F < 0 for a
// variable at its upper bound, but an infinite bound is no bound: F must
// vanish there, and the problem has no solution.
TEST_F(SolveTest, PointAtAnInfiniteBoundIsNoSolution) {
  Set("infinity 0.001");
  Set("merit_function normal");
  Problem p = Affine(1, {-1}, {-1}, {0}, {kInf}, {0});
  Outcome o = Solve(p);
  EXPECT_NE(o.code, TERMINATION_SOLVED) << "x = " << o.x[0] << ", F = " << o.f[0];
  EXPECT_EQ(o.code, TERMINATION_NO_PROGRESS);
}

// infinity nan is refused as an option value; an infinity of NaN written in
// place still cannot produce a claimed solution.
TEST_F(SolveTest, NaNInfinityIsRefusedAndNeverGivesASolvedCode) {
  // The refusal has two parts: a return code of 2 and an unchanged stored value.
  EXPECT_EQ(Options_Set(options_, "infinity nan"), 2);
  EXPECT_EQ(GeneralOptions[OPT_INFINITY].doubleValue, 1e20);
  // Writing into the table bypasses the check in Options_Set. Comparisons with NaN are false, so a
  // bound or residual test could go either way depending on how it is phrased.
  GeneralOptions[OPT_INFINITY].doubleValue = std::nan("");
  Problem p = PMatrixAffine();
  Outcome o = Solve(p);
  // The table is shared by the whole process, so the value is put back before the check and before
  // later tests run.
  GeneralOptions[OPT_INFINITY].doubleValue = 1e20;
  EXPECT_NE(o.code, TERMINATION_SOLVED) << "residual " << o.info.residual;
}

// ---- Interrupts ----------------------------------------------------------

void HostHandler(int) {}

// Installs HostHandler for SIGINT for the lifetime of the object and puts the earlier disposition
// back at the end. Tests can then tell whether a solve restored the handler it found.
struct SignalGuard {
  struct sigaction before;
  SignalGuard() {
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_handler = HostHandler;
    sigemptyset(&act.sa_mask);
    sigaction(SIGINT, &act, &before);
  }
  ~SignalGuard() { sigaction(SIGINT, &before, nullptr); }
  // Returns a pointer to a handler taking an int. Passing null as the new action makes sigaction
  // only report the current one.
  static void (*Current())(int) {
    struct sigaction now;
    sigaction(SIGINT, nullptr, &now);
    return now.sa_handler;
  }
};

TEST_F(SolveTest, InterruptRaisedInsideTheFunctionCallbackEndsTheSolve) {
  SignalGuard guard;
  NoCrash();
  Problem p = CubicNcp({10, 10, 10});
  p.onFunction = [](int call, const double *) {
    // raise returns after the handler has run, so the interrupt is pending when this callback
    // ends. Call 1 is the start and call 2 the point of the first iteration, which gives the count
    // of 1 below.
    if (call == 2) raise(SIGINT);
  };
  Outcome o = Solve(p);
  EXPECT_EQ(o.code, TERMINATION_USER_INTERRUPT);
  EXPECT_TRUE(Contains(out_->log(), "\n ** EXIT - user interrupt.\n"));
  EXPECT_EQ(o.info.majorIterations, 1);
  // The returned point is the best one, with F evaluated there by the solve.
  ExpectNear(o.f, EvaluateF(p, o.x), 1e-9);
  // Adding 1 to the scale keeps the tolerance usable for both small and large residuals.
  EXPECT_NEAR(o.info.residual, FischerResidual(p, o.x), 1e-9 * (1 + o.info.residual));
  // The solve must leave the host's handler in place even when it ended through an interrupt.
  EXPECT_EQ(SignalGuard::Current(), &HostHandler);

  // A second solve in the same process works.
  Problem q = CubicNcp({1.1, 0.05, 1.9});
  Outcome again = Solve(q);
  EXPECT_EQ(again.code, TERMINATION_SOLVED);
  EXPECT_EQ(SignalGuard::Current(), &HostHandler);
}

// A host's own interrupt source: it counts the set and restore calls and reports an interrupt once
// flag is non-zero. The functions are static and get the object back through the data pointer.
struct HostInterrupt {
  int sets = 0, restores = 0, flag = 0;
  static void Set(void *d) { static_cast<HostInterrupt *>(d)->sets += 1; }
  static void Restore(void *d) { static_cast<HostInterrupt *>(d)->restores += 1; }
  static int Check(void *d) { return static_cast<HostInterrupt *>(d)->flag; }
};

TEST_F(SolveTest, InterruptThroughAHostRecordLeavesTheSignalDispositionAlone) {
  SignalGuard guard;
  NoCrash();
  HostInterrupt host;
  Interrupt_Interface rec = {&host, HostInterrupt::Set, HostInterrupt::Restore, HostInterrupt::Check};
  // The setting is process-wide and refers to the local host object, so Interrupt_Default must be
  // called before this test returns.
  Interrupt_SetInterface(&rec);
  Problem p = CubicNcp({10, 10, 10});
  p.onFunction = [&host](int call, const double *) {
    // Call 1 is the start, so the third call belongs to the second major iteration, hence the
    // count of 2 below.
    if (call == 3) host.flag = 1;
  };
  Outcome o = Solve(p);
  EXPECT_EQ(o.code, TERMINATION_USER_INTERRUPT);
  EXPECT_EQ(o.info.majorIterations, 2);
  EXPECT_EQ(host.sets, 1);
  EXPECT_EQ(host.restores, 1);
  EXPECT_EQ(SignalGuard::Current(), &HostHandler);
  Interrupt_Default();
}

TEST_F(SolveTest, RepeatedSolvesReleaseEverything) {
  NoCrash();
  {
    // One counter spans both rounds, so the interrupted solve and the completed one must both give
    // back what they took.
    tolmir_test::CountingMemory memory;
    for (int round = 0; round < 2; ++round) {
      Problem p = CubicNcp({10, 10, 10});
      if (round == 0) p.onFunction = [](int call, const double *) {
        if (call == 2) raise(SIGINT);
      };
      // Created before the solve, so SIGINT has a harmless handler before and after it instead of
      // the default action, which ends the process.
      SignalGuard guard;
      Outcome o = Solve(p);
      EXPECT_EQ(o.code, round == 0 ? TERMINATION_USER_INTERRUPT : TERMINATION_SOLVED);
    }
    // Checked inside the block, while the counter still exists, and after each round's objects
    // have gone out of scope.
    EXPECT_EQ(memory.blocksLive(), 0);
    EXPECT_EQ(memory.bytesLive(), 0);
    EXPECT_EQ(memory.mismatches(), 0);
  }
}

TEST_F(SolveTest, HostCreatedStateSurvivesTheSolveAndGrows) {
  // The state is created for size 1 while the problem has three variables, so the solve has to
  // enlarge it.
  Tolmir_Create(1, 1);
  ASSERT_NE(SolverState_Global, nullptr);
  Problem p = PMatrixAffine();
  Outcome o = Solve(p);
  EXPECT_EQ(o.code, TERMINATION_SOLVED);
  ASSERT_NE(SolverState_Global, nullptr);
  // The solve gave up its own hold on the state and left the host's. The Tolmir_Destroy below
  // releases that last one, after which the global pointer is null.
  EXPECT_EQ(SolverState_Global->refcount, 1);
  EXPECT_GE(SolverState_Global->maxN, 3);
  EXPECT_GE(SolverState_Global->x->capacity, 3);
  Tolmir_Destroy();
  EXPECT_EQ(SolverState_Global, nullptr);
}

// ---- Fatal paths ---------------------------------------------------------

using SolveDeathTest = SolveTest;

TEST_F(SolveDeathTest, NoInitialPointWhereFIsDefinedIsAnError) {
  NoCrash();
  // The Jacobian slot (the presolve's start evaluation) works; the F slot
  // reports F undefined everywhere.
  Problem p = Affine(2, {1, 0, 0, 1}, {1, 1}, {0, 0}, {kInf, kInf}, {1, 1});
  // Only the F slot fails. If the Jacobian slot failed too, the solve would end with a domain
  // error code, as in the table above, and never reach this exit.
  p.functionSlotDefined = [](const double *) { return false; };
  Problem *pp = &p;
  // The statement runs in a child process, and the message is matched against that child's stderr.
  // That is why errors are routed there inside the statement and not before it.
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        Solve(*pp);
      },
      ::testing::ExitedWithCode(255), "Tolmir: GenerateInitialPoint: cannot find initial point.");
}

}  // namespace
}  // namespace solve_test
