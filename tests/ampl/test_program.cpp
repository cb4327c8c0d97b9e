// The tolmirampl program run as AMPL runs it: stub.sol with message,
// solve_result and point (read back with ASL's reader, the point judged by
// the test's own residual from the problem file), the result table, the
// nonsquare and side-inequality handling, keywords, files and exit codes.
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ampl/nl_writer.h"
#include "ampl/program_runner.h"
#include "driver.h"

namespace {

using tolmir_test::kInf;
using tolmir_test::NlConstraint;
using tolmir_test::NlProblem;
using tolmir_test::NlVariable;
using tolmir_test::ProgramRun;
using tolmir_test::RunProgram;

// x0^2 + x0 x1 - 2 _|_ x0 >= 0 and x1^2 + x0 - 2 _|_ x1 >= 0: solution (1, 1).
NlProblem Ncp() {
  // Each variable is lower bound, upper bound, optional start and name. Each constraint is linear
  // terms, nonlinear part, lower bound, upper bound, index of the matched variable and name.
  NlProblem p;
  p.variables = {{0, kInf, {}, "x0"}, {0, kInf, {}, "x1"}};
  // The nonlinear part is in the prefix form of .nl files: o0 adds, o2 multiplies, o5 raises to a
  // power, v0 is a variable and n2 a constant. A coefficient of 0.0 lists a variable that the row
  // uses only in its nonlinear part. At (1, 1) f0 is 1 + 1 - 2 = 0, and f1 is 1 - 2 plus the
  // linear term 1, also 0.
  p.constraints = {{{{0, 0.0}, {1, 0.0}}, "o0\no0\no5\nv0\nn2\no2\nv0\nv1\nn-2", 0, kInf, 0, "f0"},
                   {{{0, 1.0}, {1, 0.0}}, "o0\no5\nv1\nn2\nn-2", 0, kInf, 1, "f1"}};
  // These counts must agree with the expressions above. Both rows have a nonlinear part, and x0
  // counts as nonlinear because of f0 although it enters f1 linearly.
  p.nonlinearConstraints = 2;
  p.nonlinearVariables = 2;
  return p;
}

// x0 + x1 = 2 in two free variables: 1 row, 2 columns.
NlProblem NonSquare() {
  NlProblem p;
  p.variables = {{-kInf, kInf, {}, "x0"}, {-kInf, kInf, {}, "x1"}};
  // Equal lower and upper bounds make the row an equation, and -1 in place of a variable index
  // leaves it outside any complementarity condition. "n0" is an empty nonlinear part, so the
  // nonlinear counts are not set.
  p.constraints = {{{{0, 1.0}, {1, 1.0}}, "n0", 2, 2, -1, "sum"}};
  return p;
}

// x in [0, 5] outside any condition, x + y >= 1, x - y = 0: one range
// bound and one single inequality.
NlProblem SideInequalities() {
  NlProblem p;
  p.variables = {{0, 5, {}, "x"}, {-kInf, kInf, {}, "y"}};
  // The second row forces y = x, so the first becomes 2x >= 1 and every x in [0.5, 5] is a
  // solution. Tests on this problem therefore check the residual and not a particular point.
  p.constraints = {{{{0, 1.0}, {1, 1.0}}, "n0", 1, kInf, -1, "atleast"},
                   {{{0, 1.0}, {1, -1.0}}, "n0", 0, 0, -1, "equal"}};
  return p;
}

// Writes the problem file and returns its path without a suffix, as the program expects it on the
// command line. Deleting the old .sol matters: a file left by an earlier run would otherwise pass
// for the result of this one. Give each test its own name so that tests do not share files.
std::string Stub(const NlProblem &p, const std::string &name) {
  const std::string stub = p.Write("program_" + name);
  std::remove((stub + ".sol").c_str());
  return stub;
}

bool Exists(const std::string &path) { return tolmir_test::FileExists(path); }

// A regular expression, hence the escaped dots and parentheses. The counts depend on the course of
// the solve, so only their form is fixed. It is used with regex_match, which must cover the whole
// message, and the last newline is optional.
const char kSolvedMessage[] =
    "Tolmir 5\\.0\\.05: Solution found\\.\n[0-9]+ iterations \\([0-9]+ for crash\\); [0-9]+ pivots\\.\n"
    "[0-9]+ function, [0-9]+ gradient evaluations\\.\n?";

TEST(Program, SolvesTheProblemAndWritesTheSolutionFile) {
  const std::string stub = Stub(Ncp(), "ncp");
  const ProgramRun run = RunProgram({stub, "-AMPL"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const tolmir_test::SolutionFile sol = tolmir_test::ReadSolution(stub);
  ASSERT_TRUE(sol.read);
  EXPECT_TRUE(std::regex_match(sol.message, std::regex(kSolvedMessage))) << sol.message;
  EXPECT_EQ(sol.solveResult, 0);
  ASSERT_TRUE(sol.haveX);
  // The residual is computed from the problem file, independently of what the program claims. The
  // two checks after it compare the point with the solution worked out by hand.
  EXPECT_LE(tolmir_test::AmplResidual(stub, sol.x), 1e-6);
  EXPECT_NEAR(sol.x[0], 1.0, 1e-6);
  EXPECT_NEAR(sol.x[1], 1.0, 1e-6);
}

TEST(Program, WritesNoSolutionFileWithoutAmplFlagOrWantsol) {
  const std::string stub = Stub(Ncp(), "ncp_plain");
  // Without -AMPL the outcome is only printed. The .sol was removed by Stub and is shown to be
  // absent after this run, so the file found after the second run must come from wantsol=1.
  ProgramRun run = RunProgram({stub});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(Exists(stub + ".sol"));
  EXPECT_NE(run.out.find("Tolmir 5.0.05: Solution found."), std::string::npos) << run.out;
  run = RunProgram({stub, "wantsol=1"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Exists(stub + ".sol"));
}

// (x0 - 1)^2 - 1.01 _|_ x0 >= 0 from x0 = 0: the linearization has no
// solution and the start is a local minimizer of the merit function.
NlProblem NoProgress() {
  NlProblem p;
  p.variables = {{0, kInf, 0.0, "x0"}};
  // At x0 = 0 the function is 1 - 1.01 = -0.01 with slope -2, so the linearization -0.01 - 2 x0 >=
  // 0 fails for every x0 >= 0. The problem does have a solution, x0 = 1 + sqrt(1.01), about 2.005,
  // but it lies beyond the minimum at x0 = 1.
  p.constraints = {{{{0, 0.0}}, "o0\no5\no0\nv0\nn-1\nn2\nn-1.01", 0, kInf, 0, "f0"}};
  p.nonlinearConstraints = 1;
  p.nonlinearVariables = 1;
  return p;
}

// x0 in [2, 1] with x0 = 1.5.
NlProblem CrossingBounds() {
  NlProblem p;
  // The lower bound 2 is above the upper bound 1. The row's value 1.5 lies between them, so it
  // satisfies neither bound.
  p.variables = {{2, 1, {}, "x0"}};
  p.constraints = {{{{0, 1.0}}, "n0", 1.5, 1.5, -1, "fix"}};
  return p;
}

// log(x0) = 0 starting at x0 = -1.
NlProblem UndefinedStart() {
  NlProblem p;
  p.variables = {{-kInf, kInf, -1.0, "x0"}};
  // Operator o43 is the natural logarithm. A solution exists at x0 = 1, but the start -1 given
  // above is outside the domain, so the very first evaluation is undefined.
  p.constraints = {{{{0, 0.0}}, "o43\nv0", 0, 0, -1, "log"}};
  p.nonlinearConstraints = 1;
  p.nonlinearVariables = 1;
  return p;
}

// One solve and the outcome it must have. The name becomes part of both the file name and the test
// name, so it may hold only letters, digits and underscores. An empty option means that no extra
// keyword is passed.
struct ResultRow {
  std::string name;
  NlProblem problem;
  std::string option;
  std::string text;
  int solveResult;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ResultRow. Without it a failing case would be shown as raw bytes.
void PrintTo(const ResultRow &r, std::ostream *os) { *os << r.name; }

class ProgramResults : public ::testing::TestWithParam<ResultRow> {};

TEST_P(ProgramResults, EachReachableCodeGivesItsTextAndSolveResult) {
  const ResultRow &r = GetParam();
  const std::string stub = Stub(r.problem, "result_" + r.name);
  std::vector<std::string> args = {stub, "-AMPL"};
  if (!r.option.empty()) args.push_back(r.option);
  const ProgramRun run = RunProgram(args);
  // The exit code is 0 for failed solves too: the outcome reaches AMPL through the message and
  // solve_result in the .sol file, not through the exit status.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const tolmir_test::SolutionFile sol = tolmir_test::ReadSolution(stub);
  ASSERT_TRUE(sol.read);
  // rfind with position 0 can match only at the start, so this is a prefix test. The lines with
  // the iteration counts that follow are left unchecked here.
  EXPECT_EQ(sol.message.rfind("Tolmir 5.0.05: " + r.text + ".\n", 0), 0u) << sol.message;
  EXPECT_EQ(sol.solveResult, r.solveResult);
  EXPECT_TRUE(sol.haveX);  // the point the solve kept, whatever the outcome
}

// The limits of 0 stop a problem that is otherwise solvable, so Ncp serves four of the rows. User
// interrupt, infeasible and solver error have no row here; their texts are checked by the direct
// calls in ProgramResultTable.
INSTANTIATE_TEST_SUITE_P(
    Codes, ProgramResults,
    ::testing::Values(ResultRow{"solved", Ncp(), "", "Solution found", 0},
                      ResultRow{"no_progress", NoProgress(), "", "Not enough progress", 510},
                      ResultRow{"major", Ncp(), "major_iteration_limit=0", "Major iteration limit", 400},
                      ResultRow{"cumulative", Ncp(), "cumulative_iteration_limit=0", "Cumulative iteration limit", 401},
                      ResultRow{"time", Ncp(), "time_limit=0", "Time limit", 402},
                      ResultRow{"bounds", CrossingBounds(), "", "Inconsistent bounds", 200},
                      ResultRow{"domain", UndefinedStart(), "", "Domain error", 503}),
    [](const ::testing::TestParamInfo<ResultRow> &info) { return info.param.name; });

// Calls the message function directly, which also covers codes that the solves above do not
// produce. Codes outside 1 to 10, here 0, 13 and -4, must give solve_result 500 and a text that
// quotes the code.
TEST(ProgramResultTable, EveryRowAndTheUnexpectedCode) {
  struct Row {
    int code;
    const char *text;
    int solveResult;
  } rows[] = {{1, "Solution found", 0},        {2, "Not enough progress", 510}, {3, "Major iteration limit", 400},
              {4, "Cumulative iteration limit", 401}, {5, "Time limit", 402}, {6, "User interrupt", 403},
              {7, "Inconsistent bounds", 200}, {8, "Domain error", 503},       {9, "Infeasible", 201},
              {10, "Solver error", 501},       {0, "Unexpected return code 0", 500},
              {13, "Unexpected return code 13", 500}, {-4, "Unexpected return code -4", 500}};
  Information info = {};
  // The message reports major and crash iterations as one total, 7 + 2 = 9, and repeats the crash
  // share in brackets. The minor iterations appear as pivots.
  info.majorIterations = 7;
  info.crashIterations = 2;
  info.minorIterations = 11;
  info.functionEvaluations = 20;
  info.gradientEvaluations = 9;
  for (const Row &r : rows) {
    char buf[1024];
    // One call yields both results: the message goes into the buffer and the solve_result is the
    // return value.
    EXPECT_EQ(Driver_SolutionMessage(buf, "Tolmir 5.0.05", r.code, &info), r.solveResult) << r.code;
    EXPECT_EQ(std::string(buf), std::string("Tolmir 5.0.05: ") + r.text +
                                    ".\n9 iterations (2 for crash); 11 pivots.\n20 function, 9 gradient evaluations.");
  }
}

// Rows come before columns: one equation in two variables. Unlike kSideReport this text includes
// its newline.
const char kSquareReport[] = "Tolmir 5.0.05 requires a square system; this one is 1 x 2.\n";

TEST(ProgramNonsquare, SqwarnSettings) {
  const std::string stub = Stub(NonSquare(), "nonsquare");
  const std::string log = tolmir_test::AmplTempDir() + "tolmirampl_nonsquare.log";
  // What each setting must do with a nonsquare problem: 0 solves silently, 1 reports on standard
  // output and solves, 2 does not solve but returns the report in the .sol with code 504, 3
  // reports on standard error and exits with 1, leaving no .sol.
  struct Row {
    int sqwarn;
    bool reportOut, reportErr, solved;
    int exitCode, solveResult;  // -1: no stub.sol
  } rows[] = {
      {0, false, false, true, 0, 0},
      {1, true, false, true, 0, 0},
      {2, false, false, false, 0, 504},
      {3, false, true, false, 1, -1},
  };
  for (const Row &r : rows) {
    // All rows share one stub and one log path, so both files must go before each run. Otherwise
    // the file checks below would see what the previous row left.
    std::remove((stub + ".sol").c_str());
    std::remove(log.c_str());
    const ProgramRun run =
        RunProgram({stub, "-AMPL", "sqwarn=" + std::to_string(r.sqwarn), "logfile=" + log});
    SCOPED_TRACE("sqwarn " + std::to_string(r.sqwarn));
    EXPECT_EQ(run.exitCode, r.exitCode) << run.err;
    EXPECT_EQ(run.out.find(kSquareReport) != std::string::npos, r.reportOut) << run.out;
    EXPECT_EQ(run.err.find(kSquareReport) != std::string::npos, r.reportErr) << run.err;
    // The log file serves as the sign that the run got as far as solving: it must exist for
    // settings 0 and 1 and be absent for 2 and 3.
    EXPECT_EQ(Exists(log), r.solved);
    const tolmir_test::SolutionFile sol = tolmir_test::ReadSolution(stub);
    EXPECT_EQ(sol.read, r.solveResult >= 0);
    if (!sol.read) continue;
    EXPECT_EQ(sol.solveResult, r.solveResult);
    // Here the report itself is the message and no point is returned. In the solved rows any point
    // on x0 + x1 = 2 is acceptable, so the residual decides.
    if (r.solveResult == 504) {
      EXPECT_EQ(sol.message.rfind(kSquareReport, 0), 0u) << sol.message;
      EXPECT_FALSE(sol.haveX);
    } else {
      ASSERT_TRUE(sol.haveX);
      EXPECT_LE(tolmir_test::AmplResidual(stub, sol.x), 1e-6);
    }
  }
}

// The total of 3 agrees with counting the range bound 0 <= x <= 5 once for each side, plus one for
// the single inequality. There is no final newline, because the same text is also matched inside a
// .sol message; the checks on printed output add it.
const char kSideReport[] =
    "3 side inequalities:\n\t0 simple bounds,\n\t1 range bounds,\n\t1 single inequality constraints, and\n\t0 "
    "range constraints.";

TEST(ProgramSideInequalities, SideineqSettings) {
  const std::string stub = Stub(SideInequalities(), "side");
  // The slack column of "atleast" is column 2 (0-based), its row 3 (1-based):
  // with the diagonal, the structure listing holds element "2\t3".
  const std::string diagonalLine = "\t2\t3\n";
  // Settings 0 to 3 follow the pattern of sqwarn: silent solve, report and solve, report in the
  // .sol with code 505, report on standard error with exit code 1. Settings 4 and 5 repeat 0 and 1
  // but leave out the diagonal element, so their solve_result is not fixed in advance.
  struct Row {
    int sideineq;
    bool reportOut, reportErr, diagonal;
    int exitCode, solveResult;  // -1: no stub.sol; -2: not solved (stub.sol of a solve)
  } rows[] = {
      {0, false, false, true, 0, 0},  {1, true, false, true, 0, 0},    {2, false, false, false, 0, 505},
      {3, false, true, false, 1, -1}, {4, false, false, false, 0, -2}, {5, true, false, false, 0, -2},
  };
  for (const Row &r : rows) {
    std::remove((stub + ".sol").c_str());
    // debug=8 is there for the Jacobian listing that the checks below read, and sqwarn=0 asks for
    // no report about the shape of the system.
    const ProgramRun run =
        RunProgram({stub, "-AMPL", "sqwarn=0", "debug=8", "sideineq=" + std::to_string(r.sideineq)});
    SCOPED_TRACE("sideineq " + std::to_string(r.sideineq));
    EXPECT_EQ(run.exitCode, r.exitCode) << run.err;
    EXPECT_EQ(run.out.find(std::string(kSideReport) + "\n") != std::string::npos, r.reportOut) << run.out;
    EXPECT_EQ(run.err.find(std::string(kSideReport) + "\n") != std::string::npos, r.reportErr) << run.err;
    const bool listed = run.out.find("Jacobian nonzeros:") != std::string::npos;
    // The listing must appear exactly when a solve is attempted, that is for settings 0, 1, 4 and
    // 5.
    EXPECT_EQ(listed, r.exitCode == 0 && r.solveResult != 505);
    if (listed) {
      // The search for the diagonal starts at the heading, so that the same digits printed earlier
      // in the output cannot count as the element.
      const size_t at = run.out.find("Jacobian nonzeros:");
      EXPECT_EQ(run.out.find(diagonalLine, at) != std::string::npos, r.diagonal) << run.out.substr(at, 200);
    }
    const tolmir_test::SolutionFile sol = tolmir_test::ReadSolution(stub);
    // Only setting 3 leaves no file. The value -2 still requires one, since a solve that fails
    // also writes its outcome.
    EXPECT_EQ(sol.read, r.solveResult != -1);
    if (!sol.read) continue;
    if (r.solveResult == 505) {
      EXPECT_EQ(sol.solveResult, 505);
      EXPECT_EQ(sol.message.rfind(std::string("Tolmir 5.0.05: ") + kSideReport, 0), 0u) << sol.message;
      EXPECT_FALSE(sol.haveX);
    } else if (r.solveResult == 0) {
      EXPECT_EQ(sol.solveResult, 0);
      ASSERT_TRUE(sol.haveX);
      EXPECT_LE(tolmir_test::AmplResidual(stub, sol.x), 1e-6);
    } else if (sol.solveResult == 0) {
      // Without the diagonal the Jacobian is singular: any claimed
      // solution must still be one.
      EXPECT_LE(tolmir_test::AmplResidual(stub, sol.x), 1e-6);
    }
  }
}

// Mode "w" replaces what an earlier run left under the same name. The full path is returned so
// that it can go straight into an optfile= keyword.
std::string WriteText(const std::string &name, const std::string &text) {
  const std::string path = tolmir_test::AmplTempDir() + name;
  std::FILE *f = std::fopen(path.c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return path;
}

int SolveResultOf(const std::string &stub) { return tolmir_test::ReadSolution(stub).solveResult; }

TEST(ProgramKeywords, OptionsFilesAreReadInOrder) {
  const std::string stub = Stub(Ncp(), "optfile");
  const std::string stop = WriteText("tolmirampl_stop.opt", "major_iteration_limit 0\n");
  const std::string go = WriteText("tolmirampl_go.opt", "major_iteration_limit 500\n");
  // The later file must win. Ending with 500 the problem is solved (0); ending with 0 it stops at
  // once (400). The second run reuses the stub, but its expected code differs from the first, so a
  // .sol left unchanged would fail the check.
  ProgramRun run = RunProgram({stub, "-AMPL", "optfile=" + stop, "optfile=" + go});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(SolveResultOf(stub), 0);
  run = RunProgram({stub, "-AMPL", "optfile=" + go, "optfile=" + stop});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(SolveResultOf(stub), 400);
}

// A limit of 0 makes the option visible from outside: the run ends with 400 only if the form was
// understood, whereas Ncp with the default limit ends with 0.
TEST(ProgramKeywords, SolverOptionsInBothFormsFromEnvironmentAndCommandLine) {
  const std::string stub = Stub(Ncp(), "forms");
  struct Row {
    const char *name;
    std::vector<std::string> args;
    std::string env;
  } rows[] = {
      {"command line, =", {"major_iteration_limit=0"}, ""},
      {"command line, blank, one argument", {"major_iteration_limit 0"}, ""},
      {"command line, blank, two arguments", {"major_iteration_limit", "0"}, ""},
      {"command line, blank, between keywords", {"debug=0", "major_iteration_limit", "0", "sqwarn=1"}, ""},
      {"environment, =", {}, "major_iteration_limit=0"},
      {"environment, blank", {}, "major_iteration_limit 0"},
      {"environment, blank among keywords", {}, "sqwarn 1 major_iteration_limit 0 debug=0"},
  };
  for (const Row &r : rows) {
    std::vector<std::string> args = {stub, "-AMPL"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    std::vector<std::pair<std::string, std::string>> env;
    // AMPL hands a solver its options in an environment variable named after the solver with
    // _options added. For the command line rows the variable is not passed at all.
    if (!r.env.empty()) env.push_back({"tolmir_options", r.env});
    const ProgramRun run = RunProgram(args, env);
    EXPECT_EQ(run.exitCode, 0) << r.name << "\n" << run.err;
    EXPECT_EQ(SolveResultOf(stub), 400) << r.name;
  }
}

TEST(ProgramKeywords, JoinOnlyPairsOfSolverOptions) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Driver_JoinBlankAssignments({"crash_method none"}), V{"crash_method=none"});
  // The extra parentheses around V{...} are needed where the list has more than one element: the
  // preprocessor does not treat braces as grouping and would split the macro's arguments at the
  // comma.
  EXPECT_EQ(Driver_JoinBlankAssignments({"crash_method", "none", "wantsol=1"}), (V{"crash_method=none", "wantsol=1"}));
  // The driver's own keywords and assignments with '=' stay as they are.
  EXPECT_EQ(Driver_JoinBlankAssignments({"debug 3 sqwarn=0"}), V{"debug 3 sqwarn=0"});
  // Pairing goes on after a driver keyword within the same argument: "sqwarn 1" keeps its blank
  // while the solver option behind it is joined.
  EXPECT_EQ(Driver_JoinBlankAssignments({"sqwarn 1 crash_method none"}), V{"sqwarn 1 crash_method=none"});
  EXPECT_EQ(Driver_JoinBlankAssignments({"debug", "1", "crash_method", "none"}), (V{"debug", "1", "crash_method=none"}));
  // The keyword version takes no value, so the next word must start a new pair and not be consumed
  // as its value.
  EXPECT_EQ(Driver_JoinBlankAssignments({"version crash_method none"}), V{"version crash_method=none"});
  EXPECT_EQ(Driver_JoinBlankAssignments({"-AMPL", "crash_method=none"}), (V{"-AMPL", "crash_method=none"}));
  // A name followed by nothing, by an assignment or by a keyword: left to ASL.
  EXPECT_EQ(Driver_JoinBlankAssignments({"crash_method"}), V{"crash_method"});
  EXPECT_EQ(Driver_JoinBlankAssignments({"crash_method debug=1"}), V{"crash_method debug=1"});
  EXPECT_EQ(Driver_JoinBlankAssignments({"crash_method version"}), V{"crash_method version"});
  // Runs of blanks and tabs act as one separator and those at the ends are dropped. Names that are
  // not driver keywords are joined even when unknown, and two pairs from one argument stay in one
  // argument.
  EXPECT_EQ(Driver_JoinBlankAssignments({"  a  1\tb 2 "}), V{"a=1 b=2"});
}

TEST(ProgramKeywords, MisspeltSolverOptionIsIgnored) {
  const std::string stub = Stub(Ncp(), "misspelt");
  // Had the misspelt name been taken for the real option, the limit of 0 would give 400 and not 0.
  // Standard error must stay empty as well, so the option is passed over without an error message.
  const ProgramRun run = RunProgram({stub, "-AMPL", "mjr_iteration_limit=0"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(SolveResultOf(stub), 0);
}

// Solver option values given as keywords are read exactly, as in an
// options file: an integral value in exponent form is that integer; a
// fraction or an infinite tolerance is invalid and leaves the option as it
// was.
TEST(ProgramKeywords, SolverOptionValuesAreReadExactly) {
  // Each value is chosen so that a loose reading would show. Cutting 0.5 to 0, or reading only the
  // leading 0 of 0abc, would stop the run with 400 where 0 is expected. An infinite tolerance, if
  // accepted, would let the unsolved point of NoProgress pass as converged and lose the 510.
  struct Row {
    const char *name;
    NlProblem problem;
    std::string keyword;
    int solveResult;
  } rows[] = {
      {"exponent_form_limit", Ncp(), "cumulative_iteration_limit=1e6", 0},
      {"exponent_form_zero", Ncp(), "major_iteration_limit=0e3", 400},
      {"fraction_ignored", Ncp(), "major_iteration_limit=0.5", 0},
      {"trailing_text_ignored", Ncp(), "major_iteration_limit=0abc", 0},
      {"infinite_tolerance_ignored", NoProgress(), "convergence_tolerance=inf", 510},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.keyword);
    const std::string stub = Stub(r.problem, std::string("exact_") + r.name);
    const ProgramRun run = RunProgram({stub, "-AMPL", r.keyword});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(SolveResultOf(stub), r.solveResult);
  }
}

TEST(ProgramKeywords, BadValueEndsWithExitCode2) {
  const std::string stub = Stub(Ncp(), "badvalue");
  // debug is a keyword of the driver itself, and a bad value for it ends the run before a .sol is
  // written. This differs from solver options, whose invalid values are ignored while the run goes
  // on.
  const ProgramRun run = RunProgram({stub, "-AMPL", "debug=abc"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_FALSE(Exists(stub + ".sol"));
}

TEST(ProgramFiles, LogAndStatusFiles) {
  const std::string stub = Stub(Ncp(), "files");
  const std::string log = tolmir_test::AmplTempDir() + "tolmirampl_files.log";
  const std::string status = tolmir_test::AmplTempDir() + "tolmirampl_files.status";
  // Both files are removed first so that the text read below must come from this run.
  std::remove(log.c_str());
  std::remove(status.c_str());
  const ProgramRun run = RunProgram({stub, "-AMPL", "logfile=" + log, "statusfile=" + status});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string logText = tolmir_test::ReadFile(log);
  // With a logfile the solver's exit line must move there: it is required in the log and must be
  // missing from standard output.
  EXPECT_NE(logText.find("EXIT - solution found"), std::string::npos) << logText;
  EXPECT_EQ(run.out.find("EXIT - solution found"), std::string::npos) << run.out;
  // The option listing goes to the status stream.
  const std::string statusText = tolmir_test::ReadFile(status);
  // The run sets no limit, so the 500 listed here is the default value.
  EXPECT_NE(statusText.find("major_iteration_limit 500\n"), std::string::npos) << statusText;
  EXPECT_EQ(SolveResultOf(stub), 0);
}

TEST(ProgramFiles, UncreatableFilesEndWithExitCode2) {
  const std::string stub = Stub(Ncp(), "nofile");
  const std::string status = tolmir_test::AmplTempDir() + "tolmirampl_nofile.status";
  // The folder in this path is never created by the test, which is what makes opening the file
  // fail.
  const std::string missing = tolmir_test::AmplTempDir() + "tolmirampl_no_such_folder/run.log";
  std::remove(status.c_str());
  ProgramRun run = RunProgram({stub, "-AMPL", "statusfile=" + status, "logfile=" + missing});
  EXPECT_EQ(run.exitCode, 2);
  // The comparison is exact, so the message must be the only text on standard error. It names the
  // keyword and the path that could not be opened.
  EXPECT_EQ(run.err, "Cannot open logfile file \"" + missing + "\".\n");
  EXPECT_TRUE(Exists(status));  // opened first, closed on the way out
  EXPECT_FALSE(Exists(stub + ".sol"));
  run = RunProgram({stub, "-AMPL", "statusfile=" + missing});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "Cannot open statusfile file \"" + missing + "\".\n");
}

// The platform the test runs on, as the version text names it: system
// and machine, '_' written as '-' (for example "Linux.x86-64").
std::string Platform() {
  struct utsname u;
  uname(&u);
  std::string text = std::string(u.sysname) + "." + u.machine;
  for (char &c : text)
    if (c == '_') c = '-';
  return text;
}

TEST(ProgramCommandLine, UsageQuitFunctionsAndVersion) {
  const std::string versionLine = "AMPL/Tolmir 5.0.05, driver 20210611 (" + Platform() + ")";
  const std::string stub = Stub(Ncp(), "flags");
  // Without arguments the program must fail with exit code 1 and show its usage. Both streams are
  // searched together, so the test does not depend on which one carries the text.
  ProgramRun run = RunProgram({});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE((run.out + run.err).find("usage"), std::string::npos) << run.out << run.err;

  // With -q, and with -f below, the program must end successfully without solving, even though a
  // stub and -AMPL are given. These runs come before the one with the version keyword, which
  // writes the .sol that would make their checks fail.
  run = RunProgram({"-q", stub, "-AMPL"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(Exists(stub + ".sol"));

  run = RunProgram({"-f", stub, "-AMPL"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(Exists(stub + ".sol"));

  run = RunProgram({"-v"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(versionLine), std::string::npos)
      << run.out;

  // The keyword reports the version and the run goes on.
  run = RunProgram({stub, "-AMPL", "version"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(versionLine), std::string::npos)
      << run.out;
  EXPECT_EQ(SolveResultOf(stub), 0);
}

// Hand-written problems with solutions, solved end to end.
struct EndToEnd {
  // Used for the file name and for the test name, so it needs to be unique and limited to letters,
  // digits and underscores.
  std::string name;
  NlProblem problem;
};

void PrintTo(const EndToEnd &e, std::ostream *os) { *os << e.name; }

class ProgramEndToEnd : public ::testing::TestWithParam<EndToEnd> {};

// No fixed point is compared, since several of these problems have many solutions. The claimed
// solve_result of 0 has to be confirmed by the residual.
TEST_P(ProgramEndToEnd, SolvedAndCheckedByTheResidual) {
  const std::string stub = Stub(GetParam().problem, "e2e_" + GetParam().name);
  const ProgramRun run = RunProgram({stub, "-AMPL"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const tolmir_test::SolutionFile sol = tolmir_test::ReadSolution(stub);
  ASSERT_TRUE(sol.read);
  EXPECT_EQ(sol.solveResult, 0) << sol.message;
  ASSERT_TRUE(sol.haveX);
  EXPECT_LE(tolmir_test::AmplResidual(stub, sol.x), 1e-6);
}

NlProblem Range() {
  NlProblem p;
  p.variables = {{-kInf, kInf, {}, "x0"}, {-kInf, kInf, {}, "x1"}};
  // Different finite bounds make "band" a range row. With x0 = x1 from the second row, every
  // common value from 1.5 to 2.5 is a solution.
  p.constraints = {{{{0, 1.0}, {1, 1.0}}, "n0", 3, 5, -1, "band"}, {{{0, 1.0}, {1, -1.0}}, "n0", 0, 0, -1, "same"}};
  return p;
}

NlProblem BoundedVariable() {
  NlProblem p;
  p.variables = {{0, 5, 1.0, "x0"}, {-kInf, kInf, {}, "x1"}};
  // Subtracting the rows gives 3 x1 = 3, so the only solution is x = (3, 1). There x0 lies
  // strictly inside [0, 5] and its bounds are inactive.
  p.constraints = {{{{0, 1.0}, {1, 1.0}}, "n0", 4, 4, -1, "sum"}, {{{0, 1.0}, {1, -2.0}}, "n0", 1, 1, -1, "diff"}};
  return p;
}

NlProblem LinearComplementarity() {
  NlProblem p;
  p.variables = {{0, kInf, 0.25, "x0"}, {0, kInf, {}, "x1"}};
  // The constant of f0 = x0 + x1 - 1 is carried in the nonlinear part although the row is linear.
  // The only solution is (0.5, 0.5), where both functions are zero: x1 = 0 would force x0 = 0 and
  // f0 = -1.
  p.constraints = {{{{0, 1.0}, {1, 1.0}}, "n-1", 0, kInf, 0, "f0"}, {{{0, -1.0}, {1, 1.0}}, "n0", 0, kInf, 1, "f1"}};
  return p;
}

// No keywords are passed in these runs, so the nonsquare and side-inequality problems also check
// that the default settings lead to a solve.
INSTANTIATE_TEST_SUITE_P(HandWritten, ProgramEndToEnd,
                         ::testing::Values(EndToEnd{"ncp", Ncp()}, EndToEnd{"nonsquare", NonSquare()},
                                           EndToEnd{"side_inequalities", SideInequalities()},
                                           EndToEnd{"range", Range()}, EndToEnd{"bounded_variable", BoundedVariable()},
                                           EndToEnd{"linear_complementarity", LinearComplementarity()}),
                         [](const ::testing::TestParamInfo<EndToEnd> &info) { return info.param.name; });

// Rows with an upper bound (a single `<=` row, a range) outside any
// condition, beside x0 + x1 = 2 and x0 - x1 = 0, whose only solution is
// x = (1, 1).  Worked by hand: the side row holds at (1, 1) (inactive or at
// its bound) and the problem is solved there, or it does not hold and no
// point solves the problem.
struct SideRow {
  // The row is the side constraint under test, and solvable says whether it holds at (1, 1).
  std::string name;
  NlConstraint row;
  bool solvable;
};

void PrintTo(const SideRow &s, std::ostream *os) { *os << s.name; }

class ProgramSideRows : public ::testing::TestWithParam<SideRow> {};

TEST_P(ProgramSideRows, SolvedAtTheWorkedPointOrNotSolved) {
  NlProblem p;
  p.variables = {{-kInf, kInf, {}, "x0"}, {-kInf, kInf, {}, "x1"}};
  // The two equations alone fix the point, so the side row cannot move it and only decides whether
  // the problem has a solution.
  p.constraints = {GetParam().row, {{{0, 1.0}, {1, 1.0}}, "n0", 2, 2, -1, "sum"},
                   {{{0, 1.0}, {1, -1.0}}, "n0", 0, 0, -1, "same"}};
  const std::string stub = Stub(p, "side_row_" + GetParam().name);
  const ProgramRun run = RunProgram({stub, "-AMPL", "sideineq=0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const tolmir_test::SolutionFile sol = tolmir_test::ReadSolution(stub);
  ASSERT_TRUE(sol.read);
  ASSERT_TRUE(sol.haveX);
  // Guards the two index accesses below: an ASSERT ends the test here if the point has the wrong
  // length.
  ASSERT_EQ(sol.x.size(), 2u);
  if (GetParam().solvable) {
    EXPECT_EQ(sol.solveResult, 0) << sol.message;
    EXPECT_NEAR(sol.x[0], 1.0, 1e-8);
    EXPECT_NEAR(sol.x[1], 1.0, 1e-8);
  } else {
    // Any failure code will do. The test requires only that an unsolvable problem is not claimed
    // as solved.
    EXPECT_NE(sol.solveResult, 0) << sol.message;
  }
}

// The three unsolvable rows miss the value at (1, 1) by 0.5 each: 3 against an upper bound of 2.5,
// 4 against an upper end of 3.5, and 4 against a lower end of 4.5.
INSTANTIATE_TEST_SUITE_P(
    HandWorked, ProgramSideRows,
    ::testing::Values(
        // x0 + 2 x1 = 3 at (1, 1).
        SideRow{"upper_inactive", {{{0, 1.0}, {1, 2.0}}, "n0", -kInf, 5, -1, "atmost"}, true},
        SideRow{"upper_at_its_bound", {{{0, 1.0}, {1, 2.0}}, "n0", -kInf, 3, -1, "atmost"}, true},
        SideRow{"upper_violated", {{{0, 1.0}, {1, 2.0}}, "n0", -kInf, 2.5, -1, "atmost"}, false},
        // x0 + 3 x1 = 4 at (1, 1).
        SideRow{"range_inside", {{{0, 1.0}, {1, 3.0}}, "n0", 1, 6, -1, "band"}, true},
        SideRow{"range_at_its_upper_end", {{{0, 1.0}, {1, 3.0}}, "n0", 1, 4, -1, "band"}, true},
        SideRow{"range_at_its_lower_end", {{{0, 1.0}, {1, 3.0}}, "n0", 4, 6, -1, "band"}, true},
        SideRow{"range_above", {{{0, 1.0}, {1, 3.0}}, "n0", 1, 3.5, -1, "band"}, false},
        SideRow{"range_below", {{{0, 1.0}, {1, 3.0}}, "n0", 4.5, 6, -1, "band"}, false}),
    [](const ::testing::TestParamInfo<SideRow> &info) { return info.param.name; });

// The Pyomo-written files, solved from a folder of links to them (the
// solution file is written beside the problem file).  A claimed solution
// must be one; a failure must leave a point that is not one.  The files
// whose models have solutions must be solved: every one but those whose
// equations contradict each other (cov1, list1, list2, list5, t10, t13:
// x1 + 2 x2 equal to two constants) and those the reader rejects.
class ProgramPyomo : public ::testing::TestWithParam<std::string> {};

TEST_P(ProgramPyomo, SolvedEndToEnd) {
  // "absent" is not a file name but the parameter that stands for a missing folder; the test is
  // then skipped and not failed.
  if (GetParam() == "absent") GTEST_SKIP() << "no folder " << tolmir_test::PyomoDir();
  const std::string name = GetParam();
  const std::string folder = tolmir_test::AmplTempDir() + "tolmirampl_pyomo";
  // The result is not checked because the folder normally exists already after the first case.
  mkdir(folder.c_str(), 0755);
  const std::string stub = folder + "/" + name;
  // symlink fails if the name is taken, so the link from an earlier run has to go first. Removing
  // a link leaves the file it points to untouched.
  std::remove((stub + ".nl").c_str());
  std::remove((stub + ".sol").c_str());
  ASSERT_EQ(symlink((tolmir_test::PyomoDir() + "/" + name + ".nl").c_str(), (stub + ".nl").c_str()), 0);
  const ProgramRun run = RunProgram({stub, "-AMPL"});
  const std::vector<std::string> rejected = {"cov3_nlxfrm", "t11_nlxfrm", "t12_nlxfrm", "t2a_nlxfrm", "t2b_nlxfrm"};
  const std::vector<std::string> contradictory = {"cov1_nlxfrm", "list1_nlxfrm", "list2_nlxfrm",
                                                  "list5_nlxfrm", "t10_nlxfrm", "t13_nlxfrm"};
  auto in = [&](const std::vector<std::string> &list) { return std::find(list.begin(), list.end(), name) != list.end(); };
  // For a rejected file it is enough that the program fails and says why. There is no solution to
  // read, so the test stops here.
  if (in(rejected)) {
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err, "");
    return;
  }
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const tolmir_test::SolutionFile sol = tolmir_test::ReadSolution(stub);
  ASSERT_TRUE(sol.read);
  ASSERT_TRUE(sol.haveX);
  const double residual = tolmir_test::AmplResidual(stub, sol.x);
  // The claim is checked in both directions with the same limit: a reported solution must meet it,
  // and a reported failure must not be sitting on a point that does.
  if (sol.solveResult == 0)
    EXPECT_LE(residual, 1e-6);
  else
    EXPECT_GT(residual, 1e-6) << sol.message;
  // Both sides are truth values, so this demands success for every file that is not contradictory
  // and failure for every one that is.
  EXPECT_EQ(sol.solveResult == 0, !in(contradictory)) << sol.message;
}

INSTANTIATE_TEST_SUITE_P(SharedTestData, ProgramPyomo, ::testing::ValuesIn(tolmir_test::PyomoStubs()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

// The example shipped with the project: the 5-firm Nash-Cournot oligopoly,
// whose equilibrium Murphy, Sherali and Soyster give as (36.933, 41.818,
// 43.707, 42.659, 39.179).
TEST(ProgramExample, CournotOligopolyReachesTheKnownEquilibrium) {
  const std::string folder = tolmir_test::AmplTempDir() + "tolmirampl_example";
  mkdir(folder.c_str(), 0755);
  const std::string stub = folder + "/cournot";
  // The .sol is removed as well but not linked below: the run writes it as a real file in this
  // folder, and the source tree stays unchanged.
  for (const char *suffix : {".nl", ".col", ".row", ".sol"}) std::remove((stub + suffix).c_str());
  for (const char *suffix : {".nl", ".col", ".row"})
    ASSERT_EQ(symlink((std::string(TOLMIR_SOURCE_DIR) + "/examples/ampl/cournot" + suffix).c_str(),
                      (stub + suffix).c_str()),
              0);
  const ProgramRun run = RunProgram({stub, "-AMPL"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const tolmir_test::SolutionFile sol = tolmir_test::ReadSolution(stub);
  ASSERT_TRUE(sol.read && sol.haveX);
  EXPECT_EQ(sol.solveResult, 0);
  EXPECT_LE(tolmir_test::AmplResidual(stub, sol.x), 1e-6);
  // The published values have three decimals, which is why the comparison allows 1e-3 while the
  // residual above must be within 1e-6.
  const double known[5] = {36.933, 41.818, 43.707, 42.659, 39.179};
  for (int i = 0; i < 5; i++) EXPECT_NEAR(sol.x[i], known[i], 1e-3) << "firm " << i + 1;
}

}  // namespace
