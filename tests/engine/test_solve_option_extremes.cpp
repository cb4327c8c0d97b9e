// Option values at the edge of what makes sense: search parameters for
// which a backtracking loop could never end, the time limit and interrupts
// inside long searches and the crash, and integer options at INT_MAX and
// INT_MIN (these run clean under UndefinedBehaviorSanitizer in the
// sanitizer build).
#include <signal.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/general_options.h"
#include "engine/solve_fixture.h"

namespace solve_test {
namespace {

// F(x) = -x - 1 on x >= 0: no solution (F < 0 at the bound, F = 0 only at
// x = -1).  Lemke's method ends on a ray and every search fails, so each
// search walks its whole step sequence.
Problem NoSolutionLcp() { return Affine(1, {-1}, {-1}, {0}, {kInf}, {0}); }

std::string Line(const std::string &name, const std::string &value) { return name + " " + value; }

// What two solves of one problem must share when their options are used
// alike: the code, the counts and the returned point.
void ExpectSameRun(const Outcome &a, const Outcome &b) {
  EXPECT_EQ(a.code, b.code);
  EXPECT_EQ(a.info.majorIterations, b.info.majorIterations);
  EXPECT_EQ(a.info.functionEvaluations, b.info.functionEvaluations);
  EXPECT_EQ(a.info.gradientEvaluations, b.info.gradientEvaluations);
  EXPECT_EQ(a.info.gradientSteps, b.info.gradientSteps);
  EXPECT_EQ(a.info.restarts, b.info.restarts);
  EXPECT_EQ(a.x, b.x);
}

struct RuleCase {
  const char *option;
  const char *value;     // a value for which the search could not end
  const char *usedAs;    // the value the rule uses instead
};

// A minimum step of 0 or below is used as 2^-52 and a shrink factor outside
// (0, 1) as 0.8: the solve ends, exactly as with those values given.
TEST_F(SolveTest, SearchValuesThatCouldNotEndAreUsedByTheRule) {
  char epsilon[64];
  std::snprintf(epsilon, sizeof epsilon, "%.17g", OPTIONS_SEARCH_MINIMUM_STEP);
  const RuleCase cases[] = {
      {"nms_stepsize_minimum", "0", epsilon},
      {"nms_stepsize_minimum", "-1", epsilon},
      {"gradient_stepsize_minimum", "0", epsilon},
      {"crash_stepsize_minimum", "-1e-3", epsilon},
      {"nms_shrink_factor", "1", "0.8"},
      {"nms_shrink_factor", "2.5", "0.8"},
      {"nms_shrink_factor", "0", "0.8"},
      {"gradient_shrink_factor", "1", "0.8"},
      {"gradient_shrink_factor", "-0.5", "0.8"},
      {"crash_shrink_factor", "1e300", "0.8"},
  };
  for (const RuleCase &c : cases) {
    SCOPED_TRACE(Line(c.option, c.value));
    Options_Default(options_);
    Set("time_limit 5");
    Set(Line(c.option, c.value).c_str());
    Problem p = NoSolutionLcp();
    const Outcome given = Solve(p);
    EXPECT_EQ(given.code, TERMINATION_NO_PROGRESS);

    Options_Default(options_);
    Set("time_limit 5");
    Set(Line(c.option, c.usedAs).c_str());
    Problem q = NoSolutionLcp();
    ExpectSameRun(given, Solve(q));
  }
}

// Search parameters inside the rule but slow beyond any use: a shrink
// factor of 1 - 1e-9 that is never squared and a minimum step of 1e-300
// make billions of trials per search.
void SlowSearches(const std::vector<std::string> &prefixes, std::vector<std::string> *lines) {
  for (const std::string &prefix : prefixes) {
    lines->push_back(prefix + "_shrink_factor 0.999999999");
    lines->push_back(prefix + "_refine_frequency 2147483647");
    lines->push_back(prefix + "_stepsize_minimum 1e-300");
  }
}

struct SlowCase {
  const char *name;
  std::vector<std::string> prefixes;
  bool crash;  // the crash runs (n = 1 is enough)
};

const SlowCase kSlowCases[] = {
    {"stabilization searches", {"nms", "gradient"}, false},
    {"crash search", {"crash"}, true},
};

// Defaults, then the slow search settings of c (and the crash off unless c
// needs it).
void SetSlow(const SlowCase &c, Options *options) {
  Options_Default(options);
  if (!c.crash) {
    ASSERT_EQ(Options_Set(options, "crash_method none"), 0);
    ASSERT_EQ(Options_Set(options, "crash_perturb no"), 0);
  }
  std::vector<std::string> lines;
  SlowSearches(c.prefixes, &lines);
  for (const std::string &line : lines) ASSERT_EQ(Options_Set(options, line.c_str()), 0) << line;
}

TEST_F(SolveTest, TimeLimitEndsASearchThatWouldRunForHours) {
  for (const SlowCase &c : kSlowCases) {
    SCOPED_TRACE(c.name);
    SetSlow(c, options_);
    Set("time_limit 0.3");
    Problem p = NoSolutionLcp();
    const Outcome o = Solve(p);
    EXPECT_EQ(o.code, TERMINATION_TIME_LIMIT);
    EXPECT_NE(out_->log().find("\n ** EXIT - time limit.\n"), std::string::npos);
  }
}

TEST_F(SolveTest, InterruptEndsASearchThatWouldRunForHours) {
  for (const SlowCase &c : kSlowCases) {
    SCOPED_TRACE(c.name);
    SetSlow(c, options_);
    Set("time_limit 3600");
    Problem p = NoSolutionLcp();
    p.onFunction = [](int call, const double *) {
      if (call == 20000) raise(SIGINT);
    };
    const Outcome o = Solve(p);
    EXPECT_EQ(o.code, TERMINATION_USER_INTERRUPT);
    EXPECT_GE(p.functionCalls, 20000);
  }
}

// History lengths beyond what a solve can fill (one entry per major
// iteration plus the start) are used as major_iteration_limit + 2 (502 at
// the defaults): the same run, without allocating 214748364 entries.
TEST_F(SolveTest, HistoryLengthsBeyondTheMajorLimitAreUsedAsThatLimitPlusTwo) {
  for (const char *option : {"residual_size", "nms_memory_size"}) {
    for (const bool solvable : {true, false}) {
      SCOPED_TRACE(Line(option, solvable ? "cubic NCP" : "no solution"));
      Options_Default(options_);
      Set(Line(option, "214748364").c_str());
      Problem p = solvable ? CubicNcp({10, 10, 10}) : NoSolutionLcp();
      const Outcome huge = Solve(p);
      Options_Default(options_);
      Set(Line(option, "502").c_str());
      Problem q = solvable ? CubicNcp({10, 10, 10}) : NoSolutionLcp();
      ExpectSameRun(huge, Solve(q));
      if (solvable) EXPECT_EQ(huge.code, TERMINATION_SOLVED);
    }
  }
}

// Integer options at their extremes: each solve computes without overflow
// and still solves the problem (checked by the test's own residual).
TEST_F(SolveTest, IntegerOptionsAtTheirExtremesComputeWithoutOverflow) {
  const char *const lines[] = {
      "nms_mstep_frequency 2147483647",        "nms_mstep_frequency -2147483648",
      "nms_initial_monotone_steps 2147483647", "nms_initial_monotone_steps -2147483648",
      "lemke_start_tolerance 2147483647",      "lemke_start_tolerance -2147483648",
      "crash_minor_iteration_limit 2147483647", "nms_maximum_watchdogs 2147483647",
      "nms_memory_size -2147483648",           "residual_size -2147483648",
      "nms_refine_frequency -2147483648",      "gradient_refine_frequency 2147483647",
  };
  for (const char *line : lines) {
    SCOPED_TRACE(line);
    Options_Default(options_);
    Set(line);
    Problem p = CubicNcp({10, 10, 10});
    const Outcome o = Solve(p);
    EXPECT_EQ(o.code, TERMINATION_SOLVED);
    EXPECT_LT(FischerResidual(p, o.x), 1e-6);
  }
}

}  // namespace
}  // namespace solve_test
