// Statistics report: golden texts of the initial and final reports of a
// small problem (a zero column, a degenerate variable, long names), the
// sections switched by their options, the zero-line limits and the EXIT line
// of every termination code.
#include "core/statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/general_options.h"
#include "core/mcp_evaluation.h"
#include "support/capture_output.h"
#include "support/mcp_fixture.h"

namespace {

using tolmir_test::CaptureOutput;
using tolmir_test::StartMcp;
using tolmir_test::TestProblem;

// F(x) = J x + q with J = [2 0 0; 0 0 1; 1 0 -4] (column 2 empty) and
// q = (0, -1, 7); at x = (0, 2, 1): F = (0, 0, 3).
// Bounds: x1 >= 0, 0 <= x2 <= 10, x3 free.  Variable 1 is degenerate
// (at its bound with F = 0); variable 2 is inside with F = 0.
class StatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GeneralOptions is global and the tests change it, so each test starts by undoing what the
    // one before it left behind.
    GeneralOptions_SetDefaults();
    problem_.lower = {0, 0, -1e20};
    problem_.upper = {1e20, 10, 1e20};
    problem_.start = {0, 2, 1};
    // The two long names have more than 29 characters; the golden texts expect them cut to exactly
    // 29, as in CONSTRAINT_NAME_LONGER_THAN_2.
    problem_.variableNames = {"x1", "VARIABLE_NAME_LONGER_THAN_29_CHARACTERS", "x3"};
    problem_.constraintNames = {"f1", "f2", "CONSTRAINT_NAME_LONGER_THAN_29_CHARACTERS"};
    problem_.function = [](const double *x, double *f) {
      f[0] = 2 * x[0];
      f[1] = x[2] - 1;
      f[2] = x[0] - 4 * x[2] + 7;
      return 0;
    };
    // J is dense and stored by columns: entry (i, j) is at (i - 1) + 3 * (j - 1), so (2, 3) is at
    // 1 + 6 = 7. Nothing is written for column 2.
    problem_.jacobian = [](const double *, std::vector<double> &J) {
      J[0] = 2;      // (1,1)
      J[2] = 1;      // (3,1)
      J[7] = 1;      // (2,3)
      J[8] = -4;     // (3,3)
    };
    mcp_ = MCP_Create(3, 9);
    problem_.Install(mcp_);
    {
      // This capture ends with the block, so start-up output stays out of the text that a test
      // collects later.
      CaptureOutput quiet;
      StartMcp(mcp_);
    }
    e_ = tolmir_test::CreateWorkingEvaluation(mcp_);
    // The reports quote Jacobian entries and norms, so the Jacobian is evaluated at the current
    // point before a test body runs.
    MCP_EvaluateJacobian(mcp_, MCP_GetPoint(mcp_), e_);
  }
  void TearDown() override {
    // The evaluation was created from mcp_, so it is released first.
    Evaluation_Destroy(e_);
    MCP_Destroy(mcp_);
  }
  void SetAll(std::initializer_list<int> options, int value) {
    for (int o : options) GeneralOptions[o].boolValue = value;
  }

  // As a member, the problem installed into mcp_ lives until after TearDown has destroyed mcp_.
  TestProblem problem_{3};
  MCP *mcp_ = nullptr;
  Evaluation *e_ = nullptr;
};

// These are the switches for the sections of the initial report; the tests turn them on or off as
// a group.
const std::vector<int> kInitialOptions = {OPT_OUTPUT_INITIAL_POINT, OPT_OUTPUT_INITIAL_STATISTICS,
                                          OPT_OUTPUT_INITIAL_POINT_STATISTICS,
                                          OPT_OUTPUT_INITIAL_SCALING_STATISTICS};
const std::vector<int> kFinalOptions = {
    OPT_OUTPUT_FINAL_STATISTICS, OPT_OUTPUT_FINAL_POINT_STATISTICS,
    OPT_OUTPUT_FINAL_SCALING_STATISTICS, OPT_OUTPUT_FINAL_DEGENERACY_STATISTICS,
    OPT_OUTPUT_FINAL_POINT};

// The row values are those at the starting point, and an absent bound is printed as plus or minus
// 1e20. Both reports share this text, each under its own heading.
const char *const kPoint =
    "z[   1]= 0.000e+00 f[   1]= 0.000e+00 l[   1]= 0.000e+00 u[   1]= 1.000e+20\n"
    "z[   2]= 2.000e+00 f[   2]= 0.000e+00 l[   2]= 0.000e+00 u[   2]= 1.000e+01\n"
    "z[   3]= 1.000e+00 f[   3]= 3.000e+00 l[   3]=-1.000e+20 u[   3]= 1.000e+20\n";

// Hand-computed: complementarity, normal map, minimum map and Fischer
// residual all 3 at row 3; the Fischer merit gradient is
// J' (Db .* phi) = (3, 0, -12) (phi = (0, 0, -3), Db_3 = -1).
const char *const kResiduals =
    "Inf-Norm of Complementarity . .  3.0000e+00 eqn: (CONSTRAINT_NAME_LONGER_THAN_2)\n"
    "Inf-Norm of Normal Map. . . . .  3.0000e+00 eqn: (CONSTRAINT_NAME_LONGER_THAN_2)\n"
    "Inf-Norm of Minimum Map . . . .  3.0000e+00 eqn: (CONSTRAINT_NAME_LONGER_THAN_2)\n"
    "Inf-Norm of Fischer Function. .  3.0000e+00 eqn: (CONSTRAINT_NAME_LONGER_THAN_2)\n"
    "Inf-Norm of Grad Fischer Fcn. .  1.2000e+01 eqn: (CONSTRAINT_NAME_LONGER_THAN_2)\n"
    "Two-Norm of Grad Fischer Fcn. .  1.2369e+01\n";

// The largest gradient element is |-4| at row 3 and variable 3, so magnitudes are compared. Each
// row has an entry, so no zero row lines or total are expected.
const char *const kPointStatistics =
    "Zero column of order. . . . . .  0.0000e+00 var: (VARIABLE_NAME_LONGER_THAN_29_)\n"
    "Total zero columns. . . . . . .  1\n"
    "Maximum of X. . . . . . . . . .  2.0000e+00 var: (VARIABLE_NAME_LONGER_THAN_29_)\n"
    "Maximum of F. . . . . . . . . .  3.0000e+00 eqn: (CONSTRAINT_NAME_LONGER_THAN_2)\n"
    "Maximum of Grad F . . . . . . .  4.0000e+00 eqn: (CONSTRAINT_NAME_LONGER_THAN_2)\n"
    "                                            var: (x3)\n";

// The norms are sums of magnitudes: the rows give 2, 1 and 1 + 4 = 5, the columns 3, 0 and 5. The
// empty column 2 does not count for the minimum, which is therefore 3 and not 0.
const char *const kNormStatistics =
    "Maximum Row Norm. . . . . . . .  5.0000e+00 eqn: (CONSTRAINT_NAME_LONGER_THAN_2)\n"
    "Minimum Row Norm. . . . . . . .  1.0000e+00 eqn: (f2)\n"
    "Maximum Column Norm . . . . . .  5.0000e+00 var: (x3)\n"
    "Minimum Column Norm . . . . . .  3.0000e+00 var: (x1)\n";

// Only variable 1 counts: it sits at its lower bound with F = 0. Variable 2 also has F = 0 but
// lies strictly between its bounds.
const char *const kDegeneracy =
    "Degenerate. . . . . . . . . . .  0.0000e+00 eqn: (f1)\n"
    "                                            var: (x1)\n"
    "Total Degenerates . . . . . . .  1\n";

TEST_F(StatisticsTest, InitialReportGoldenText) {
  for (int o : kInitialOptions) GeneralOptions[o].boolValue = 1;
  CaptureOutput out;
  // The value -1 cannot be mistaken for a set of streams, so the later check proves that the
  // report wrote its result.
  int used = -1;
  Report_InitialStatistics(mcp_, MCP_GetPoint(mcp_), e_, 7, &used);
  const std::string sections = std::string("\nINITIAL STATISTICS\n") + kResiduals +
                               "\nINITIAL POINT STATISTICS\n" + kPointStatistics +
                               "\nINITIAL JACOBIAN NORM STATISTICS\n" + kNormStatistics;
  const std::string withPoint = std::string("\nINITIAL POINT:\n") + kPoint + sections;
  EXPECT_EQ(out.log(), withPoint);
  EXPECT_EQ(out.status(), withPoint);
  EXPECT_EQ(out.listing(), sections);  // the point listing never goes to the listing
  // The mode is a bit mask, with 1 for the log, 2 for the status stream and 4 for the listing;
  // used returns the streams that received text, here all three.
  EXPECT_EQ(used, 7);
}

TEST_F(StatisticsTest, FinalReportGoldenText) {
  for (int o : kFinalOptions) GeneralOptions[o].boolValue = 1;
  CaptureOutput out;
  int used = -1;
  Report_FinalStatistics(mcp_, MCP_GetPoint(mcp_), e_, TERMINATION_SOLVED, 7, &used);
  const std::string sections = std::string("\nFINAL STATISTICS\n") + kResiduals +
                               "\nFINAL POINT STATISTICS\n" + kPointStatistics +
                               "\nFINAL JACOBIAN NORM STATISTICS\n" + kNormStatistics +
                               "\nFINAL DEGENERACY STATISTICS\n" + kDegeneracy;
  // The order differs from the initial report: the point is printed last, after the EXIT line,
  // instead of first.
  const std::string full =
      sections + "\n ** EXIT - solution found.\n" + "\nFINAL POINT:\n" + kPoint;
  EXPECT_EQ(out.log(), full);
  EXPECT_EQ(out.status(), full);
  EXPECT_EQ(out.listing(), sections);
  EXPECT_EQ(used, 7);
}

TEST_F(StatisticsTest, SectionsSwitchedOffStillReachTheStatusStream) {
  for (int o : kInitialOptions) GeneralOptions[o].boolValue = 0;
  {
    CaptureOutput out;
    int used = -1;
    Report_InitialStatistics(mcp_, MCP_GetPoint(mcp_), e_, 7, &used);
    EXPECT_EQ(out.log(), "");
    EXPECT_EQ(out.listing(), "");
    EXPECT_EQ(out.status(), std::string("\nINITIAL STATISTICS\n") + kResiduals +
                                "\nINITIAL POINT STATISTICS\n" + kPointStatistics +
                                "\nINITIAL JACOBIAN NORM STATISTICS\n" + kNormStatistics);
    // All three streams were requested, but with the sections switched off only the status stream
    // got text, so only its bit 2 comes back.
    EXPECT_EQ(used, 2);
  }
  // The defaults: residuals of the initial point on the status stream only,
  // point and norm statistics on every stream; no point listing.
  GeneralOptions_SetDefaults();
  {
    CaptureOutput out;
    int used = -1;
    Report_InitialStatistics(mcp_, MCP_GetPoint(mcp_), e_, 7, &used);
    const std::string onAll = std::string("\nINITIAL POINT STATISTICS\n") + kPointStatistics +
                              "\nINITIAL JACOBIAN NORM STATISTICS\n" + kNormStatistics;
    EXPECT_EQ(out.log(), onAll);
    EXPECT_EQ(out.listing(), onAll);
    EXPECT_EQ(out.status(), std::string("\nINITIAL STATISTICS\n") + kResiduals + onAll);
    // Some sections now reach the log and the listing too, so the full mask is returned although
    // the residuals went to one stream.
    EXPECT_EQ(used, 7);
  }
  // Final defaults: statistics and point statistics everywhere, norms and
  // degeneracy on the status stream only, the EXIT line on log and status.
  {
    CaptureOutput out;
    int used = -1;
    Report_FinalStatistics(mcp_, MCP_GetPoint(mcp_), e_, TERMINATION_INFEASIBLE, 7, &used);
    const std::string onAll = std::string("\nFINAL STATISTICS\n") + kResiduals +
                              "\nFINAL POINT STATISTICS\n" + kPointStatistics;
    const std::string exit = "\n *** EXIT - infeasible.\n";
    EXPECT_EQ(out.log(), onAll + exit);
    EXPECT_EQ(out.listing(), onAll);
    // The two sections that are off by default appear here between the common part and the EXIT
    // line, which keeps the section order of the full report.
    EXPECT_EQ(out.status(), onAll + "\nFINAL JACOBIAN NORM STATISTICS\n" + kNormStatistics +
                                "\nFINAL DEGENERACY STATISTICS\n" + kDegeneracy + exit);
    EXPECT_EQ(used, 7);
  }
}

TEST_F(StatisticsTest, ListingOnlyModePrintsNoExitLineAndNoPoint) {
  for (int o : kFinalOptions) GeneralOptions[o].boolValue = 1;
  // The initial point is switched on as well, so its absence from the listing below is due to the
  // stream and not to the option.
  GeneralOptions[OPT_OUTPUT_INITIAL_POINT].boolValue = 1;
  CaptureOutput out;
  int used = -1;
  Report_FinalStatistics(mcp_, MCP_GetPoint(mcp_), e_, TERMINATION_SOLVED, 4, &used);
  EXPECT_EQ(out.listing().find("EXIT"), std::string::npos);
  EXPECT_EQ(out.listing().find("POINT:"), std::string::npos);
  EXPECT_NE(out.listing().find("\nFINAL DEGENERACY STATISTICS\n"), std::string::npos);
  // The listing bit was the only one requested, so nothing more can be returned.
  EXPECT_EQ(used, 4);
  Report_InitialStatistics(mcp_, MCP_GetPoint(mcp_), e_, 4, &used);
  // The colon matters: the heading INITIAL POINT STATISTICS is allowed in the listing and does not
  // match this text.
  EXPECT_EQ(out.listing().find("INITIAL POINT:"), std::string::npos);
  // Both reports were collected by the same capture, so these two checks cover the final and the
  // initial one.
  EXPECT_EQ(out.log(), "");
  EXPECT_EQ(out.status(), "");
  // Mode 0 prints nothing at all.
  out.clear();
  Report_FinalStatistics(mcp_, MCP_GetPoint(mcp_), e_, TERMINATION_SOLVED, 0, &used);
  EXPECT_TRUE(out.calls().empty());
  // used still held 4 from the call before, so the 0 shows that it is written even when nothing is
  // printed.
  EXPECT_EQ(used, 0);
}

TEST_F(StatisticsTest, ZeroLinesBeyondTheLogLimitGoToTheListingOnly) {
  // Twelve variables with an all-zero Jacobian: twelve zero columns and rows.
  TestProblem p(12);
  MCP *mcp = MCP_Create(12, 12);
  p.Install(mcp);
  {
    CaptureOutput quiet;
    StartMcp(mcp);
  }
  Evaluation *e = tolmir_test::CreateWorkingEvaluation(mcp);
  MCP_EvaluateJacobian(mcp, MCP_GetPoint(mcp), e);
  auto count = [](const std::string &text, const std::string &what) {
    int k = 0;
    // The search resumes one character after each hit. The phrases counted here cannot overlap
    // themselves, so each printed line counts once.
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++k;
    return k;
  };
  {
    CaptureOutput out;
    Report_ZeroRowsColumns(mcp, MCP_GetPoint(mcp), e, 7);
    // The column and row lines are limited separately: each kind gets nine lines in the log, not
    // nine between them.
    EXPECT_EQ(count(out.log(), "Zero column of order"), 9);
    EXPECT_EQ(count(out.status(), "Zero column of order"), 9);
    EXPECT_EQ(count(out.listing(), "Zero column of order"), 12);
    EXPECT_EQ(count(out.log(), "Zero row of order"), 9);
    EXPECT_EQ(count(out.listing(), "Zero row of order"), 12);
    // Lines 10 to 12 went to the listing only: the 10th names x[   10].
    EXPECT_EQ(out.log().find("x[   10]"), std::string::npos);
    EXPECT_NE(out.listing().find("Zero column of order. . . . . .  0.0000e+00 var: (x[   10])\n"),
              std::string::npos);
    EXPECT_NE(out.log().find("Total zero columns. . . . . . .  12\n"), std::string::npos);
    EXPECT_NE(out.log().find("Total zero rows . . . . . . . .  12\n"), std::string::npos);
  }
  GeneralOptions[OPT_OUTPUT_MAXIMUM_ZERO_LOG].intValue = 1;
  GeneralOptions[OPT_OUTPUT_MAXIMUM_ZERO_LISTING].intValue = 5;
  {
    CaptureOutput out;
    Report_ZeroRowsColumns(mcp, MCP_GetPoint(mcp), e, 7);
    // The capital Z matches both the column and the row lines but not the totals, which contain a
    // lower-case zero.
    EXPECT_EQ(count(out.log(), "Zero "), 0);
    EXPECT_EQ(count(out.listing(), "Zero column of order"), 4);  // lines 1..4; the rest counted
    // The total counts all twelve columns although only four were listed.
    EXPECT_NE(out.listing().find("Total zero columns. . . . . . .  12\n"), std::string::npos);
  }
  Evaluation_Destroy(e);
  MCP_Destroy(mcp);
}

TEST_F(StatisticsTest, ExitLineOfEveryTerminationCode) {
  // Codes 3 and 4 share a text, as do 7 and 9. Values without a text of their own, 0 and -1 among
  // them, end in the other error line.
  struct {
    int code;
    const char *line;
  } cases[] = {
      {1, "\n ** EXIT - solution found.\n"},
      {2, "\n ** EXIT - other error.\n"},
      {3, "\n ** EXIT - iteration limit.\n"},
      {4, "\n ** EXIT - iteration limit.\n"},
      {5, "\n ** EXIT - time limit.\n"},
      {6, "\n ** EXIT - user interrupt.\n"},
      {7, "\n *** EXIT - infeasible.\n"},
      {8, "\n *** EXIT - domain violation error.\n"},
      {9, "\n *** EXIT - infeasible.\n"},
      {10, "\n ** EXIT - other error.\n"},
      {13, "\n ** EXIT - other error.\n"},
      {0, "\n ** EXIT - other error.\n"},
      {-1, "\n ** EXIT - other error.\n"},
  };
  for (const auto &c : cases) {
    // A new capture for each code keeps the expected number of calls at one.
    CaptureOutput out;
    Report_ExitMessage(c.code, 5);
    // The lines below read the first call, so an empty list has to stop the test here.
    ASSERT_EQ(out.calls().size(), 1u);
    // Mode 5 includes the listing bit and is passed on whole. Keeping the EXIT line off the
    // listing is thus the work of Report_FinalStatistics, not of this function.
    EXPECT_EQ(out.calls()[0].first, 5) << c.code;  // the caller's mode, unmasked
    EXPECT_EQ(out.calls()[0].second, c.line) << c.code;
  }
}

}  // namespace
