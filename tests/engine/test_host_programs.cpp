// Host programs linked against the shared library, run as child processes:
// a host's mistakes end with the library's message and exit status 255
// (never a signal), and a host that defines functions under the library's
// exported names does not take over the library's own calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

using tolmir_test::ChildResult;
using tolmir_test::RunChild;

std::string Host(const char *name) { return std::string(TOLMIR_BINARY_DIR) + "/tests/hosts/" + name; }

struct MisuseCase {
  const char *name;      // argument of misuse_host
  const char *header;    // first line the library writes
  const char *message;   // the message after it
};

const char kFatal[] = "  ** FATAL ERROR **\n";
const char kSolverError[] = "  ** SOLVER ERROR **\n";

const MisuseCase kMisuse[] = {
    {"mcp_null_jacobian_slot", kFatal, "): SetInterface: null element\n"},
    {"mcp_null_bounds_slot", kFatal, "): SetInterface: null element\n"},
    {"cns_null_function_slot", kFatal, "): SetInterface: null element\n"},
    {"solve_null_problem", kSolverError, "Tolmir_Solve: null problem.\n"},
    {"solve_null_information", kSolverError, "Tolmir_Solve: null Information record.\n"},
    {"solve_without_callbacks", kSolverError,
     "Tolmir_Solve: the problem has no callbacks: install them with MCP_SetInterface.\n"},
    {"solve_without_defaults", kSolverError,
     "Tolmir_Solve: the option defaults are not set: create the option set, add the solver's "
     "groups with Tolmir_AddOptions and call Options_Default before solving.\n"},
    {"mcp_getx_null_problem", kSolverError, "MCP_GetX: null problem.\n"},
    {"mcp_getj_null_output", kSolverError, "MCP_GetJ: null output pointer.\n"},
    {"cns_getx_null_record", kSolverError, "CNS_GetX: null CNS record.\n"},
    {"cnstomcp_null_record", kFatal, "): CNStoMCP: null argument\n"},
    {"output_null_print", kFatal, "Output(120): SetInterface: null element\n"},
    {"error_null_record", kFatal, "Error(113): SetInterface: null argument\n"},
};

class HostMisuse : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(HostMisuse, EndsWithTheMessageAndExitStatus255) {
  const MisuseCase &c = GetParam();
  ChildResult r = RunChild(Host("misuse_host"), {c.name});
  ASSERT_TRUE(r.started);
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.err;
  EXPECT_EQ(r.exitStatus, 255) << r.err;
  const std::string expected = std::string(c.header);
  const size_t at = r.err.find(expected);
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_NE(r.err.find(c.message, at + expected.size()), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostMisuse, ::testing::ValuesIn(kMisuse),
                         [](const ::testing::TestParamInfo<MisuseCase> &info) {
                           return std::string(info.param.name);
                         });

// The same program used correctly solves its problem: the misuses above are
// what ends the runs.
TEST(HostMisuse, CorrectUseSolves) {
  ChildResult r = RunChild(Host("misuse_host"), {"solve"});
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("termination code 1, x = 1\n"), std::string::npos) << r.out;
}

// A host whose error callback leaves the library by a long jump, with an
// allocation refused at every k of whole solves (an LCP with the presolve,
// the same LCP declared linear, a nonlinear MCP, a CNS): the next solve through the exported API solves
// the problem, and once the host has destroyed its records the library
// holds no block, round after round (the host program checks each round).
class HostRecovery : public ::testing::TestWithParam<const char *> {};

void ExpectEveryRoundRecovered(const std::vector<std::string> &args) {
  ChildResult r = RunChild(Host("recovery_host"), args);
  ASSERT_TRUE(r.started);
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.out << r.err;
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  for (const char *problem : {"lcp: ", "mcp: ", "cns: ", "linear: "}) {
    const size_t at = r.out.find(problem);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no block live", at), std::string::npos) << r.out;
  }
}

TEST_P(HostRecovery, EverySolveAfterAJumpOutOfTheErrorCallbackSolvesAndNothingLeaks) {
  ExpectEveryRoundRecovered({std::string("factorization_method ") + GetParam()});
}

// The second solve with the problem and options records of the abandoned
// one (the presolve of the LCP may have been left half way).
TEST(HostRecoverySameRecords, TheAbandonedSolvesRecordsSolveAgain) { ExpectEveryRoundRecovered({"same"}); }

INSTANTIATE_TEST_SUITE_P(Methods, HostRecovery, ::testing::Values("lusol", "dense", "blu_lusol", "umfpack"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param);
                         });

TEST(HostInterposition, TheLibraryKeepsItsOwnErrorAndWarning) {
  ChildResult r = RunChild(Host("interposing_host"), {});
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.exitStatus, 255) << r.out << r.err;
  EXPECT_EQ(r.out.find("host:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CNStoMCP: 7\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("  ** WARNING **\nx[    1]: lb = 2.0000e+00 > 1.0000e+00 = ub\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("  ** SOLVER ERROR **\nMCP(269): Create: problem size too large\n"),
            std::string::npos)
      << r.err;
}

// The value printed after "<label> = " in a program's output; NaN when the
// label is missing.
double PrintedValue(const std::string &out, const std::string &label) {
  const size_t at = out.find(label + " = ");
  if (at == std::string::npos) return std::nan("");
  return std::strtod(out.c_str() + at + label.size() + 3, nullptr);
}

std::string Example(const char *name) { return std::string(TOLMIR_BINARY_DIR) + "/examples/" + name; }

// The examples solve problems whose solutions are known in closed form.
TEST(Examples, LcpGivenAsMAndQ) {
  ChildResult r = RunChild(Example("tolmir_lcp_example"), {});
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(" ** EXIT - solution found.\n"), std::string::npos);
  // By hand: z1 = z3 = 0 and 2 z2 = 3 make w2 = 0, w1 = z2 - 1, w3 = z2 + 3.
  const double z[] = {0.0, 1.5, 0.0}, w[] = {0.5, 0.0, 4.5};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(PrintedValue(r.out, "z[" + std::to_string(i + 1) + "]"), z[i], 1e-9);
    EXPECT_NEAR(PrintedValue(r.out, "w[" + std::to_string(i + 1) + "]"), w[i], 1e-9);
  }
}

TEST(Examples, ConstrainedSystemThroughCnsToMcp) {
  ChildResult r = RunChild(Example("tolmir_cns_example"), {});
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("termination code 1\n"), std::string::npos) << r.out;
  // x1^2 = t with t^2 - t - 3 = 0 (substitute x2 = t - 1 into the circle).
  const double t = (1.0 + std::sqrt(13.0)) / 2.0;
  EXPECT_NEAR(PrintedValue(r.out, "x[1]"), std::sqrt(t), 1e-8);
  EXPECT_NEAR(PrintedValue(r.out, "x[2]"), t - 1.0, 1e-8);
}

TEST(Examples, NashCournotWithItsOptionsFile) {
  ChildResult r = RunChild(Example("tolmir_example"), {std::string(TOLMIR_SOURCE_DIR) + "/examples/tolmir.opt"});
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Read of options file complete."), std::string::npos);
  EXPECT_NE(r.out.find(" ** EXIT - solution found.\n"), std::string::npos);
  // Every firm produces, so each printed F_i (minus the marginal profit)
  // must vanish at the equilibrium.
  size_t at = r.out.find("firm   quantity");
  ASSERT_NE(at, std::string::npos) << r.out;
  at = r.out.find('\n', at) + 1;
  for (int firm = 1; firm <= 5; ++firm) {
    int index = 0;
    double q = 0.0, f = 1.0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "%d %lf %lf", &index, &q, &f), 3) << r.out;
    EXPECT_EQ(index, firm);
    EXPECT_GT(q, 1.0);
    EXPECT_LT(std::fabs(f), 1e-6) << "firm " << firm;
    at = r.out.find('\n', at) + 1;
  }
}

}  // namespace
