// Restarts: the refusal rules as the solve sees them, the exact Restart Log
// of each scheduled restart, and the option values the schedule leaves
// behind.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/solver_options.h"
#include "support/ncp_problems.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace {

using tolmir_test::NcpProblem;
using tolmir_test::SolveNcp;
using tolmir_test::SolveOutcome;

// F(x) = x - 2 on one free variable, defined only at the start x0 = 1
// (every other point is a domain error).  Residual at the start |F| = 1.
// The crash finds no defined trial, the Lemke point 2 is undefined, the
// watchdog's search and the gradient step find no defined point either:
// every major iteration ends with "Restart: NMS failed.".
NcpProblem DefinedOnlyAtStart() {
  NcpProblem p;
  p.name = "defined_only_at_start";
  p.n = 1;
  p.lower = {-1e20};
  p.upper = {1e20};
  p.function = [](const double *x, double *f) {
    f[0] = x[0] - 2.0;
    return x[0] == 1.0 ? 0 : 1;
  };
  p.jacobian = [](const double *x, std::vector<double> &J) {
    J.assign(1, 1.0);
    return x[0] == 1.0 ? 0 : 1;
  };
  p.starts = {{1.0}};
  p.solutions = {{2.0}};
  return p;
}

std::function<void(Options *)> Set(std::vector<std::string> lines) {
  return [lines](Options *options) {
    for (const std::string &line : lines) ASSERT_EQ(Options_Set(options, line.c_str()), 0) << line;
  };
}

int Count(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The option lines of the k-th Restart Log (1-based): from "\nRestart Log\n"
// to the major log header that follows it (exclusive).
std::string RestartLog(const std::string &text, int k) {
  size_t at = std::string::npos;
  for (int i = 0; i < k; ++i) {
    at = text.find("\nRestart Log\n", at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return "";
  }
  const size_t end = text.find("\nMajor Iteration Log\n", at);
  const size_t crash = text.find("\nCrash Log\n", at);
  return text.substr(at, std::min(end, crash) - at);
}

// The restart line of the major log that follows the k-th Restart Log.
std::string RestartLine(const std::string &text, int k) {
  size_t at = 0;
  for (int i = 0; i < k; ++i) at = text.find("\nRestart Log\n", at + 1);
  const std::regex line("\n( *[0-9]+ +0 +[0-9]+ +[0-9]+ [^\n]* R [^\n]*\n)");
  std::smatch m;
  const std::string rest = text.substr(at);
  return std::regex_search(rest, m, line) ? m.str(1) : "";
}

// The first restart at default options (crash_method pnewton): proximal
// term 0, the crash switched to the perturbation-only crash, reference
// factor 2, slack Lemke starts, and a proximal term of
// min(0.01 * residual, 0.1) = 0.01.  The restart line shows no major
// iteration done, residual 1 (|F| at the start), the new proximal term and
// the infinity norm 1 of row f1.
TEST(Restarts, FirstRestartPrintsTheExactRestartLog) {
  const NcpProblem p = DefinedOnlyAtStart();
  const SolveOutcome o = SolveNcp(p, p.starts[0]);
  EXPECT_NE(o.status.find("  ** WARNING **\nRestart: NMS failed.\n"), std::string::npos);
  EXPECT_EQ(RestartLog(o.log, 1),
            "\nRestart Log\n"
            "proximal_perturbation 0\n"
            "crash_method none\n"
            "crash_perturb yes\n"
            "nms_initial_reference_factor 2\n"
            "lemke_start_type slack\n"
            "proximal_perturbation 1.0000e-02\n");
  // The status stream has the same lines (with the warnings in between).
  EXPECT_EQ(std::regex_replace(RestartLog(o.status, 1), std::regex("  \\*\\* WARNING \\*\\*\n[^\n]*\n"), ""),
            RestartLog(o.log, 1));
  // The failure came in the first major iteration, before it was counted.
  const std::regex line("    0     0 +[0-9]+ +[0-9]+ 1\\.0000e\\+00           R 1\\.0e-02 1\\.0e\\+00 \\(f1\\)\n");
  EXPECT_TRUE(std::regex_match(RestartLine(o.log, 1), line)) << RestartLine(o.log, 1);
}

// The second and third restarts, and the end: the default restart_limit
// (10) grants three restarts; the fourth failure ends the solve with code 2
// and no "Too many restarts." line.  The texts are the log's own: the
// change of lemke_start_type reads "lemke_search_type slack", and a search
// type set to parc is printed as "arc".
TEST(Restarts, DefaultLimitGrantsThreeScheduledRestarts) {
  const NcpProblem p = DefinedOnlyAtStart();
  const SolveOutcome o = SolveNcp(p, p.starts[0]);
  EXPECT_EQ(o.code, TERMINATION_NO_PROGRESS);
  EXPECT_EQ(o.info.restarts, 3);
  EXPECT_EQ(Count(o.log, "\nRestart Log\n"), 3);
  EXPECT_EQ(Count(o.status, "Restart: NMS failed.\n"), 4);
  EXPECT_EQ(o.status.find("Too many restarts."), std::string::npos);
  EXPECT_EQ(RestartLog(o.log, 2),
            "\nRestart Log\n"
            "proximal_perturbation 0\n"
            "crash_method none\n"
            "crash_perturb no\n"
            "nms_initial_reference_factor 10\n"
            "nms_memory_size 2\n"
            "nms_mstep_frequency 1\n"
            "lemke_search_type slack\n");
  EXPECT_EQ(RestartLog(o.log, 3),
            "\nRestart Log\n"
            "proximal_perturbation 0\n"
            "crash_method pnewton\n"
            "crash_nbchange_limit 10\n"
            "nms_initial_reference_factor 2\n"
            "crash_searchtype arc\n"
            "nms_searchtype arc\n"
            "gradient_searchtype arc\n"
            "lemke_search_type slack\n");
  // The second restart sets no proximal term (the first one did); the
  // third runs the projected Newton crash again.
  EXPECT_TRUE(std::regex_match(RestartLine(o.log, 2),
                               std::regex(" +[0-9]+     0 .* R 0\\.0e\\+00 1\\.0e\\+00 \\(f1\\)\n")));
  EXPECT_NE(o.log.find("\nCrash Log\n", o.log.find("crash_nbchange_limit")), std::string::npos);
  // The returned point is the start, where the test's own residual is 1:
  // no success is claimed.
  EXPECT_EQ(o.x[0], 1.0);
  EXPECT_DOUBLE_EQ(tolmir_test::NaturalResidual(p, o.x.data()), 1.0);
}

// The option values the schedule set stay after the solve, visible through
// the option functions of a new set.
TEST(Restarts, ChangedOptionValuesStayAfterTheSolve) {
  const NcpProblem p = DefinedOnlyAtStart();
  SolveNcp(p, p.starts[0]);
  Options *options = Options_Create();
  Tolmir_AddOptions(options);
  EXPECT_EQ(Options_GetOther(options, "crash_method"), CRASH_METHOD_PNEWTON);
  EXPECT_EQ(Options_GetBoolean(options, "crash_perturb"), 0);
  EXPECT_EQ(Options_GetInt(options, "crash_nbchange_limit"), 10);
  EXPECT_EQ(Options_GetDouble(options, "nms_initial_reference_factor"), 2.0);
  EXPECT_EQ(Options_GetInt(options, "nms_memory_size"), 2);
  EXPECT_EQ(Options_GetInt(options, "nms_mstep_frequency"), 1);
  EXPECT_EQ(Options_GetOther(options, "lemke_start_type"), LEMKE_START_TYPE_SLACK);
  EXPECT_EQ(Options_GetOther(options, "crash_searchtype"), SEARCH_TYPE_PARC);
  EXPECT_EQ(Options_GetOther(options, "nms_searchtype"), SEARCH_TYPE_PARC);
  EXPECT_EQ(Options_GetOther(options, "gradient_searchtype"), SEARCH_TYPE_PARC);
  Options_Default(options);
  EXPECT_EQ(Options_GetOther(options, "crash_method"), CRASH_METHOD_PNEWTON);
  EXPECT_EQ(Options_GetInt(options, "nms_memory_size"), 10);
  EXPECT_EQ(Options_GetOther(options, "gradient_searchtype"), SEARCH_TYPE_ARC);
  Options_Destroy(options);
}

// restart_limit 0 refuses the first restart with the warning and code 2;
// restart_limit 2 grants two and refuses the third.
struct LimitCase {
  const char *limit;
  int restarts;
};

TEST(Restarts, RestartLimitRefusesWithTooManyRestarts) {
  const LimitCase cases[] = {{"restart_limit 0", 0}, {"restart_limit 2", 2}};
  for (const LimitCase &c : cases) {
    SCOPED_TRACE(c.limit);
    const NcpProblem p = DefinedOnlyAtStart();
    const SolveOutcome o = SolveNcp(p, p.starts[0], Set({c.limit}));
    EXPECT_EQ(o.code, TERMINATION_NO_PROGRESS);
    EXPECT_EQ(o.info.restarts, c.restarts);
    EXPECT_EQ(Count(o.log, "\nRestart Log\n"), c.restarts);
    EXPECT_EQ(Count(o.status, "  ** WARNING **\nToo many restarts.\n"), 1);
    EXPECT_EQ(Count(o.status, "Restart: NMS failed.\n"), c.restarts + 1);
  }
}

// Settings the schedule reads: with crash_method none the first restart
// turns the projected Newton crash on and sets no proximal term; with
// nms_searchtype parc the third restart makes it line; with
// output_restart_log no the Restart Log goes to the status stream only.
TEST(Restarts, ScheduleFollowsTheSettingsItFinds) {
  const NcpProblem p = DefinedOnlyAtStart();
  const SolveOutcome none = SolveNcp(p, p.starts[0], Set({"crash_method none"}));
  EXPECT_EQ(RestartLog(none.log, 1),
            "\nRestart Log\n"
            "proximal_perturbation 0\n"
            "crash_method pnewton\n"
            "nms_initial_reference_factor 2\n"
            "lemke_start_type slack\n");

  const SolveOutcome parc = SolveNcp(p, p.starts[0], Set({"nms_searchtype parc"}));
  EXPECT_NE(RestartLog(parc.log, 3).find("\nnms_searchtype line\n"), std::string::npos);
  EXPECT_EQ(SolverOptions[OPT_NMS_SEARCHTYPE].intValue, SEARCH_TYPE_LINE);

  const SolveOutcome quiet = SolveNcp(p, p.starts[0], Set({"output_restart_log no"}));
  EXPECT_EQ(quiet.log.find("Restart Log"), std::string::npos);
  EXPECT_EQ(Count(quiet.status, "\nRestart Log\n"), 3);
}

// Without the stabilization a Lemke point where F is undefined restarts
// with "Restart: Function evaluation undefined.".
TEST(Restarts, PlainStepAtUndefinedPointRestarts) {
  const NcpProblem p = DefinedOnlyAtStart();
  const SolveOutcome o = SolveNcp(p, p.starts[0], Set({"nms no"}));
  EXPECT_EQ(o.code, TERMINATION_NO_PROGRESS);
  EXPECT_EQ(Count(o.status, "Restart: Function evaluation undefined.\n"), 4);
  EXPECT_EQ(o.info.restarts, 3);
}

// F(x) = (x - 1)^2 - 1.01, x >= 0, from 0: the linearization at the bound
// has no solution and 0 is a local minimizer of the merit function over
// the box, so the crash, the searches, the gradient steps and the three
// restarts all stay at 0.  The solve must say so (code 2) rather than
// claim the solution 1 + sqrt(1.01).
TEST(Restarts, NewtonStallingAtTheBoundIsReportedAsNoProgress) {
  const NcpProblem p = tolmir_test::StallingAtBound();
  const SolveOutcome o = SolveNcp(p, p.starts[0]);
  EXPECT_EQ(o.code, TERMINATION_NO_PROGRESS);
  EXPECT_EQ(o.info.restarts, 3);
  EXPECT_GT(tolmir_test::NaturalResidual(p, o.x.data()), 1e-3);
  EXPECT_GT(tolmir_test::DistanceToSolution(p, o.x.data()), 1.0);
  // From the far side of the hump the same problem is solved.
  const SolveOutcome far = SolveNcp(p, {3.0});
  EXPECT_EQ(far.code, TERMINATION_SOLVED);
  EXPECT_NEAR(far.x[0], 1.0 + std::sqrt(1.01), 1e-6);
}

}  // namespace
