// The CNS statistics report: golden text for a 3-variable CNS, the gating
// of the sections by options and modes per stream, and its sections equal
// to the MCP report's on equivalent data.
#include "extra/cns_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/general_options.h"
#include "core/mcp.h"
#include "core/statistics.h"
#include "support/capture_output.h"
#include "support/vectors.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace {

using tolmir_test::MakeVector;
// Bounds of this size stand for infinity in the test data, and the report prints them as plain
// numbers, 1.000e+20.
const double INF = 1e20;

// The boolean switches of the report sections. SetAll flips them together, so a new section option
// has to be added here for the gating tests to cover it.
const int kReportOptions[] = {OPT_OUTPUT_INITIAL_POINT,
                              OPT_OUTPUT_INITIAL_STATISTICS,
                              OPT_OUTPUT_INITIAL_POINT_STATISTICS,
                              OPT_OUTPUT_INITIAL_SCALING_STATISTICS,
                              OPT_OUTPUT_FINAL_POINT,
                              OPT_OUTPUT_FINAL_STATISTICS,
                              OPT_OUTPUT_FINAL_POINT_STATISTICS,
                              OPT_OUTPUT_FINAL_SCALING_STATISTICS,
                              OPT_OUTPUT_FINAL_DEGENERACY_STATISTICS};

// Writes to the global option table, so the setting outlasts the call. SetUp applies the defaults
// again before each test.
void SetAll(int value) {
  for (int o : kReportOptions) GeneralOptions[o].boolValue = value;
}

// Copies the values and sets the size, but does not grow the vector: its capacity must already
// hold them all.
void Fill(DenseVector *v, const std::vector<double> &values) {
  for (size_t i = 0; i < values.size(); ++i) v->data[i] = values[i];
  v->size = (int)values.size();
}

// x = (0, 2, 1) in l = (0, -inf, 0), u = (inf, inf, 1) with
// F = (0, 3, -4e-7) and J = [1 0 0; 2 0 0; 0 0 -4] (column 2 empty).
class CnsReportTest : public ::testing::Test {
 protected:
  // The order matters: the solver options join the set before the defaults are applied, and the
  // two zero-line limits are set afterwards so that the defaults do not overwrite them.
  void SetUp() override {
    options_ = Options_Create();
    Tolmir_AddOptions(options_);
    Options_Default(options_);
    GeneralOptions[OPT_OUTPUT_MAXIMUM_ZERO_LOG].intValue = 10;
    GeneralOptions[OPT_OUTPUT_MAXIMUM_ZERO_LISTING].intValue = 100;
    cns_ = CNS_Create(3, 9);
    Fill(CNS_GetLowerBounds(cns_), {0, -INF, 0});
    Fill(CNS_GetUpperBounds(cns_), {INF, INF, 1});
    x_ = MakeVector({0, 2, 1});
    ev_ = Evaluation_Create(3, 9);
    Fill(Evaluation_GetF(ev_), {0, 3, -4e-7});
    SparseMatrix *J = Evaluation_GetJ(ev_);
    // Compressed columns with 1-based starts and rows. Column 1 starts at 1 and holds rows 1 and
    // 2; column 2 has length 0, so its start of 3 equals that of column 3, which holds row 3
    // alone.
    const int col[] = {1, 3, 3}, len[] = {2, 0, 1}, row[] = {1, 2, 3};
    const double val[] = {1, 2, -4};
    for (int j = 0; j < 3; ++j) J->col->data[j] = col[j], J->len->data[j] = len[j];
    for (int k = 0; k < 3; ++k) J->row->data[k] = row[k], J->data->data[k] = val[k];
    SparseMatrix_SetRows(J, 3);
    SparseMatrix_SetCols(J, 3);
    SparseMatrix_SetNonzeros(J, 3);
  }
  void TearDown() override {
    DenseVector_Destroy(x_);
    Evaluation_Destroy(ev_);
    CNS_Destroy(cns_);
    Options_Destroy(options_);
  }
  Options *options_ = nullptr;
  CNS *cns_ = nullptr;
  DenseVector *x_ = nullptr;
  Evaluation *ev_ = nullptr;
};

// Indents a continuation line so that its "var:" stands below the "eqn:" of the line before. It is
// used where a report names both an equation and a variable.
const char kPad[] = "                                            ";

// The lines follow from the fixture's data: column 2 is empty, the largest x is x[2] = 2 and the
// largest F is f[2] = 3. The Jacobian maximum goes by magnitude, so the entry -4 in row 3, column
// 3 is shown as 4.
std::string PointStatistics() {
  return std::string("Zero column of order. . . . . .  0.0000e+00 var: (x[    2])\n") +
         "Total zero columns. . . . . . .  1\n" +
         "Maximum of X. . . . . . . . . .  2.0000e+00 var: (x[    2])\n" +
         "Maximum of F. . . . . . . . . .  3.0000e+00 eqn: (f[    2])\n" +
         "Maximum of Grad F . . . . . . .  4.0000e+00 eqn: (f[    3])\n" + kPad +
         "var: (x[    3])\n";
}

// Norms are sums of absolute values: column 1 gives 1 + 2 = 3 and column 3 gives 4. The empty
// column 2 is left out of the minimum, which is therefore 3 and not 0. The row norms are 1, 2 and
// 4.
std::string NormStatistics() {
  return "Maximum Row Norm. . . . . . . .  4.0000e+00 eqn: (f[    3])\n"
         "Minimum Row Norm. . . . . . . .  1.0000e+00 eqn: (f[    1])\n"
         "Maximum Column Norm . . . . . .  4.0000e+00 var: (x[    3])\n"
         "Minimum Column Norm . . . . . .  3.0000e+00 var: (x[    1])\n";
}

// One line per variable with the point, the function value and both bounds. The initial and the
// final report share this text, so a change of format shows up in both.
std::string PointLines() {
  return "z[   1]= 0.000e+00 f[   1]= 0.000e+00 l[   1]= 0.000e+00 u[   1]= 1.000e+20\n"
         "z[   2]= 2.000e+00 f[   2]= 3.000e+00 l[   2]=-1.000e+20 u[   2]= 1.000e+20\n"
         "z[   3]= 1.000e+00 f[   3]=-4.000e-07 l[   3]= 0.000e+00 u[   3]= 1.000e+00\n";
}

// Both reports are compared as whole strings, which fixes the order of the sections as well as
// their text. The point comes first in the initial report but last in the final one, after the
// EXIT line.
TEST_F(CnsReportTest, GoldenTextOfTheInitialAndFinalReports) {
  SetAll(1);
  tolmir_test::CaptureOutput out;
  // Starts at a value the report does not return, so the check fails if the output argument is
  // left unwritten.
  int printed = -1;
  Report_CNS_InitialStatistics(cns_, x_, ev_, 1, &printed);
  EXPECT_EQ(printed, 1);
  EXPECT_EQ(out.log(), "\nINITIAL POINT:\n" + PointLines() + "\nINITIAL STATISTICS\n" +
                           "\nINITIAL POINT STATISTICS\n" + PointStatistics() +
                           "\nINITIAL JACOBIAN NORM STATISTICS\n" + NormStatistics());
  // Without this the log would still hold the initial report, and the exact comparison below would
  // fail.
  out.clear();
  Report_CNS_FinalStatistics(cns_, x_, ev_, TERMINATION_SOLVED, 1, &printed);
  EXPECT_EQ(printed, 1);
  // Two variables count as degenerate: x[1] = 0 sits on its lower bound with F = 0, and x[3] = 1
  // sits on its upper bound with F = -4e-7, listed as 4e-7. x[2] has no finite bound to sit on.
  EXPECT_EQ(out.log(), "\nFINAL STATISTICS\n" + ("\nFINAL POINT STATISTICS\n" + PointStatistics()) +
                           "\nFINAL JACOBIAN NORM STATISTICS\n" + NormStatistics() +
                           "\nFINAL DEGENERACY STATISTICS\n" +
                           "Degenerate. . . . . . . . . . .  0.0000e+00 eqn: (f[    1])\n" + kPad +
                           "var: (x[    1])\n" +
                           "Degenerate. . . . . . . . . . .  4.0000e-07 eqn: (f[    3])\n" + kPad +
                           "var: (x[    3])\n" + "Total Degenerates . . . . . . .  2\n" +
                           "\n ** EXIT - solution found.\n" + "\nFINAL POINT:\n" + PointLines());
  EXPECT_EQ(out.status(), "");
}

// The modes are bits: 1 is the log, 2 the status stream and 4 the listing. With the options on, a
// section goes to each stream whose bit is set; with them off, only the status stream still gets
// it.
TEST_F(CnsReportTest, OptionsByModesGatingPerStream) {
  struct Case {
    int options, modes;
    bool log, status, listing;  // which streams receive the final sections
    int printed;
  };
  // The last number is the expected output argument. With options off it is 0 for modes 4 but 7
  // for modes 7, although neither the section header nor the EXIT line reaches the listing there,
  // so it is no exact record of which streams got text.
  const std::vector<Case> cases = {
      {1, 7, true, true, true, 7},    {0, 7, false, true, false, 7},
      {1, 4, false, false, true, 4},  {0, 4, false, false, false, 0},
      {0, 1, false, false, false, 1},  // only the EXIT line, on the log
      {1, 2, false, true, false, 2},
  };
  for (const Case &c : cases) {
    // Packs both settings into one number for failure messages: options 1 with modes 7 reads 17.
    SCOPED_TRACE(c.options * 10 + c.modes);
    SetAll(c.options);
    tolmir_test::CaptureOutput out;
    int printed = -1;
    Report_CNS_FinalStatistics(cns_, x_, ev_, TERMINATION_DOMAIN_ERROR, c.modes, &printed);
    EXPECT_EQ(printed, c.printed);
    const std::string header = "\nFINAL POINT STATISTICS\n";
    EXPECT_EQ(out.log().find(header) != std::string::npos, c.log);
    EXPECT_EQ(out.status().find(header) != std::string::npos, c.status);
    EXPECT_EQ(out.listing().find(header) != std::string::npos, c.listing);
    const std::string exitLine = "\n *** EXIT - domain violation error.\n";
    // The EXIT line depends on the log bit alone and ignores the options, which is why the case
    // {0, 1} still reports 1.
    EXPECT_EQ(out.log().find(exitLine) != std::string::npos, (c.modes & 1) != 0);
    // The final report keeps the EXIT line off the listing even when modes contain 4.
    // Report_CNS_ExitMessage called directly with 4, as below, does write there.
    EXPECT_EQ(out.listing().find(exitLine) != std::string::npos, false);
  }
  // The EXIT table.
  const std::vector<std::pair<int, std::string>> exits = {
      {1, "\n ** EXIT - solution found.\n"},          {3, "\n ** EXIT - iteration limit.\n"},
      {4, "\n ** EXIT - iteration limit.\n"},         {5, "\n ** EXIT - time limit.\n"},
      {6, "\n ** EXIT - user interrupt.\n"},          {7, "\n *** EXIT - infeasible.\n"},
      {9, "\n *** EXIT - infeasible.\n"},             {8, "\n *** EXIT - domain violation error.\n"},
      {2, "\n ** EXIT - other error.\n"},             {10, "\n ** EXIT - other error.\n"}};
  // Several codes share one text: 3 and 4 are both the iteration limit, 7 and 9 both infeasible,
  // and 2 and 10 both end up as "other error". A fresh capture per code keeps each listing to a
  // single message.
  for (const auto &e : exits) {
    tolmir_test::CaptureOutput out;
    Report_CNS_ExitMessage(e.first, 4);
    EXPECT_EQ(out.listing(), e.second);
  }
}

TEST_F(CnsReportTest, ManyZeroColumnsGoToTheListingBeyondTheLogLimit) {
  // 13 variables, 12 empty columns: with output_maximum_zero_log 10 the
  // first nine lines go to every stream of the section, the rest only to
  // the listing; the total says 12.
  CNS *cns = CNS_Create(13, 13);
  std::vector<double> l(13, -INF), u(13, INF), x(13, 0.0), f(13, 0.0);
  Fill(CNS_GetLowerBounds(cns), l);
  Fill(CNS_GetUpperBounds(cns), u);
  DenseVector *xv = MakeVector(x);
  Evaluation *ev = Evaluation_Create(13, 13);
  Fill(Evaluation_GetF(ev), f);
  SparseMatrix *J = Evaluation_GetJ(ev);
  // All columns start at 1, but only the first has a length, so the other twelve are empty and a
  // single stored entry is enough.
  for (int j = 0; j < 13; ++j) J->col->data[j] = 1, J->len->data[j] = (j == 0) ? 1 : 0;
  J->row->data[0] = 1;
  J->data->data[0] = 1;
  SparseMatrix_SetRows(J, 13);
  SparseMatrix_SetCols(J, 13);
  SparseMatrix_SetNonzeros(J, 1);
  tolmir_test::CaptureOutput out;
  Report_CNS_ZeroRowsColumns(cns, xv, ev, 3);
  // Counts the places where the text occurs. Each search resumes one character after the last hit,
  // so the loop ends when find returns npos.
  auto count = [](const std::string &s, const std::string &what) {
    int k = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++k;
    return k;
  };
  EXPECT_EQ(count(out.log(), "Zero column of order"), 9);
  EXPECT_EQ(count(out.status(), "Zero column of order"), 9);
  EXPECT_EQ(count(out.listing(), "Zero column of order"), 0);  // modes 3: no listing bit
  // The total counts every empty column, not just the nine whose lines were printed on this
  // stream.
  EXPECT_NE(out.log().find("Total zero columns. . . . . . .  12\n"), std::string::npos);
  // The second call repeats the same lines, so the counts must start again from nothing.
  out.clear();
  Report_CNS_ZeroRowsColumns(cns, xv, ev, 7);
  // The listing has its own limit, set to 100 in SetUp, so all twelve lines fit while the log
  // still stops at nine.
  EXPECT_EQ(count(out.listing(), "Zero column of order"), 12);
  EXPECT_EQ(count(out.log(), "Zero column of order"), 9);
  DenseVector_Destroy(xv);
  Evaluation_Destroy(ev);
  CNS_Destroy(cns);
}

TEST_F(CnsReportTest, SectionsEqualTheMcpReportOnEquivalentData) {
  MCP *mcp = MCP_Create(3, 9);
  Fill(MCP_GetLowerBounds(mcp), {0, -INF, 0});
  Fill(MCP_GetUpperBounds(mcp), {INF, INF, 1});
  // The MCP keeps a working size beside the full size and maps between them. Here the sizes are
  // equal and both maps are 1, 2, 3, so the report names the same rows and columns as the CNS.
  mcp->n = mcp->fullN = 3;
  IDenseVector_Sequence(mcp->workingToFull, 3, 1, 1);
  IDenseVector_Sequence(mcp->fullToWorking, 3, 1, 1);
  // Must come before the loop below, which switches two of these options off again.
  SetAll(1);
  // The MCP report's sections other than its residual statistics, which a
  // CNS does not print.
  for (int option : {OPT_OUTPUT_INITIAL_STATISTICS, OPT_OUTPUT_FINAL_STATISTICS}) {
    GeneralOptions[option].boolValue = 0;
  }
  // Modes 1 and 5 cover the log and the listing but leave out the status bit, because the two
  // reports differ on that stream.
  for (int modes : {1, 5}) {
    tolmir_test::CaptureOutput out;
    int used;
    Report_InitialStatistics(mcp, x_, ev_, modes, &used);
    Report_FinalStatistics(mcp, x_, ev_, TERMINATION_SOLVED, modes, &used);
    // Copies the text, since the same capture is cleared and reused for the CNS report.
    const std::string mcpLog = out.log(), mcpListing = out.listing();
    out.clear();
    int printed;
    Report_CNS_InitialStatistics(cns_, x_, ev_, modes, &printed);
    Report_CNS_FinalStatistics(cns_, x_, ev_, TERMINATION_SOLVED, modes, &printed);
    // The CNS prints the bare statistics headers on the status stream only
    // (their options are off); everything else is the same text.
    EXPECT_EQ(out.log(), mcpLog);
    EXPECT_EQ(out.listing(), mcpListing);
  }
  MCP_Destroy(mcp);
}

}  // namespace
