// The option listing: the lines of Options_Display after Options_Default,
// with and without the hidden options, its streams, and table types.
#include <gtest/gtest.h>

#include <string>

#include "core/general_options.h"
#include "presolve/presolve_options.h"
#include "support/capture_output.h"
#include "tolmir_options.h"

using tolmir_test::CaptureOutput;
using tolmir_test::ExactRegex;

namespace {

// The listed general options and presolve options at their defaults.
const char kListed[] =
    "convergence_tolerance 1e-06\n"
    "major_iteration_limit 500\n"
    "minor_iteration_limit 1000\n"
    "crash_iteration_limit 50\n"
    "cumulative_iteration_limit 10000\n"
    "time_limit 3600\n"
    "interrupt_limit 5\n"
    "chen_lambda 0.8\n"
    "output yes\n"
    "output_errors yes\n"
    "output_warnings no\n"
    "output_major_iterations yes\n"
    "output_major_iterations_frequency 1\n"
    "output_minor_iterations yes\n"
    "output_minor_iterations_frequency 500\n"
    "output_crash_iterations yes\n"
    "output_crash_iterations_frequency 1\n"
    "output_initial_point no\n"
    "output_initial_statistics no\n"
    "output_initial_point_statistics yes\n"
    "output_initial_scaling_statistics yes\n"
    "output_final_point no\n"
    "output_final_statistics yes\n"
    "output_final_point_statistics yes\n"
    "output_final_scaling_statistics no\n"
    "output_final_degeneracy_statistics no\n"
    "output_final_summary yes\n"
    "output_maximum_zero_log 10\n"
    "output_maximum_zero_listing 1000\n"
    "output_restart_log yes\n"
    "output_options no\n"
    "presolve yes\n"
    "output_presolve_level 1\n";

// Every general and presolve option, with output_hidden_options yes.
const char kEverything[] =
    "infinity 1e+20\n"
    "convergence_tolerance 1e-06\n"
    "major_iteration_limit 500\n"
    "minor_iteration_limit 1000\n"
    "crash_iteration_limit 50\n"
    "crash_minor_iteration_limit 10\n"
    "cumulative_iteration_limit 10000\n"
    "time_limit 3600\n"
    "restart_limit 10\n"
    "interrupt_limit 5\n"
    "return_best_point yes\n"
    "chen_lambda 0.8\n"
    "jacobian_smoothing 0.01\n"
    "decomposition_size_limit 12\n"
    "gmres_update_frequency 100\n"
    "ilu_drop_tolerance 8.16199e-15\n"
    "ilu_perturbation 0\n"
    "ilu_perturbation_initial_value 1\n"
    "ilu_perturbation_small_value 1e-08\n"
    "ilu_perturbation_increase_factor 10\n"
    "ilu_perturbation_decrease_factor 0.1\n"
    "output yes\n"
    "output_errors yes\n"
    "output_warnings no\n"
    "output_major_iterations yes\n"
    "output_major_iterations_frequency 1\n"
    "output_minor_iterations yes\n"
    "output_minor_iterations_frequency 500\n"
    "output_crash_iterations yes\n"
    "output_crash_iterations_frequency 1\n"
    "output_nms_iterations yes\n"
    "output_nms_iterations_frequency 500\n"
    "output_model_statistics yes\n"
    "output_initial_point no\n"
    "output_initial_statistics no\n"
    "output_initial_point_statistics yes\n"
    "output_initial_scaling_statistics yes\n"
    "output_final_point no\n"
    "output_final_statistics yes\n"
    "output_final_point_statistics yes\n"
    "output_final_scaling_statistics no\n"
    "output_final_degeneracy_statistics no\n"
    "output_final_summary yes\n"
    "output_maximum_zero_log 10\n"
    "output_maximum_zero_listing 1000\n"
    "output_restart_log yes\n"
    "output_options no\n"
    "output_hidden_options yes\n"
    "nonlinear_model_use_start yes\n"
    "project_start yes\n"
    "check_skew_symmetry no\n"
    "presolve yes\n"
    "presolve_implied no\n"
    "presolve_project_implied yes\n"
    "presolve_tighten no\n"
    "presolve_recursive yes\n"
    "presolve_jacobian_tolerance 1e-12\n"
    "presolve_zero_tolerance 1e-12\n"
    "output_presolve_level 1\n";

// A set listing only the presolve group after the general options, so the
// expected text does not depend on the other groups of the system.
class OptionsDisplayTest : public ::testing::Test {
 protected:
  // Builds the set each test works on. The general options live in the global array GeneralOptions
  // and not in a table of the set, so they are listed even though the presolve table is the only
  // one attached. Options_Default comes last because the presolve entries must belong to the set
  // before their defaults are given.
  void SetUp() override {
    options_ = Options_Create();
    // Zero makes the set forget the tables Options_Create put in, so Presolve_AddOptions fills the
    // first place.
    options_->count = 0;
    Presolve_AddOptions(options_);
    Options_Default(options_);
  }
  // The entries are global and outlive the set. Values changed by one test would reach the next,
  // so they are reset while the set still exists to name them.
  void TearDown() override {
    Options_Default(options_);
    Options_Destroy(options_);
  }
  Options *options_ = nullptr;
};

// A table with entries of its own types: 3 with a display function, 4
// without one, and 5, which the table does not know.
Option kindEntries[] = {
    {"kind_shown", 1, 3, 0.0, 1, 0},
    {"kind_silent", 1, 4, 0.0, 0, 0},
    {"kind_hidden", 0, 3, 0.0, 0, 0},
};
// The display function is given the output mode and the position of the entry in its table, not
// the entry itself. Passing mode on unchanged sends the line to the same streams as the rest of
// the listing.
void ShowKind(int mode, int index) {
  Output_Printf(mode, "%s <%d>\n", kindEntries[index].name, kindEntries[index].intValue);
}
// Indexed by the type of an entry: slot 3 holds ShowKind, and the null in slot 4 means that an
// entry of that type prints nothing. No entry of this table uses slots 0 to 2.
void (*kindDisplay[5])(int, int) = {nullptr, nullptr, nullptr, ShowKind, nullptr};
// The table has 3 entries and 5 types, so types 0 to 4 are in range. The second number must match
// the length of kindDisplay, which is indexed by type.
OptionTable kindTable = {3, 5, kindEntries, [] {}, nullptr, kindDisplay, nullptr, nullptr, nullptr};

}  // namespace

// With output_options at its default no, the text goes to one stream and the other two must stay
// empty.
TEST_F(OptionsDisplayTest, DefaultListingGoesToTheStatusStream) {
  CaptureOutput out;
  Options_Display(options_);
  EXPECT_EQ(out.status(), kListed);
  EXPECT_EQ(out.log(), "");
  EXPECT_EQ(out.listing(), "");
}

TEST_F(OptionsDisplayTest, SetOfOptionsCreateListsTheSameLines) {
  // The basis group that Options_Create adds first has no listed entries.
  Options *full = Options_Create();
  // The second set shares the global entries with the fixture's set, so this also resets what
  // options_ sees.
  Options_Default(full);
  CaptureOutput out;
  Options_Display(full);
  EXPECT_EQ(out.status(), kListed);
  Options_Destroy(full);
}

TEST_F(OptionsDisplayTest, HiddenOptionsAreListedOnRequest) {
  // Set before the capture starts, so that nothing the setter might print gets into the compared
  // text. The option switched on is itself hidden: its own line, with yes, is in kEverything but
  // not in kListed.
  ASSERT_EQ(Options_SetBoolean(options_, "output_hidden_options", 1), 0);
  CaptureOutput out;
  Options_Display(options_);
  EXPECT_EQ(out.status(), kEverything);
}

TEST_F(OptionsDisplayTest, OutputOptionsAddsTheLog) {
  ASSERT_EQ(Options_SetBoolean(options_, "output_options", 1), 0);
  CaptureOutput out;
  Options_Display(options_);
  std::string expected = kListed;
  // The 17 characters of "output_options no" are replaced by 18, so only this line differs from
  // the default listing.
  expected.replace(expected.find("output_options no"), 17, "output_options yes");
  EXPECT_EQ(out.status(), expected);
  EXPECT_EQ(out.log(), expected);
  EXPECT_EQ(out.listing(), "");
  // The mode is a set of bits. Mode 3 reaches status and log with a single call, which is why both
  // texts are equal and the listing stream stays empty.
  for (const auto &call : out.calls()) EXPECT_EQ(call.first, 3);
}

TEST_F(OptionsDisplayTest, ValuesAreListedInTheirTypesFormat) {
  // The fields are written directly, so no setter checks or changes the values. The listing shows
  // six significant digits: 123456789 becomes 1.23457e+08.
  GeneralOptions[OPT_CONVERGENCE_TOLERANCE].doubleValue = 123456789.0;
  GeneralOptions[OPT_TIME_LIMIT].doubleValue = -0.5;
  GeneralOptions[OPT_MAJOR_ITERATION_LIMIT].intValue = -3;
  GeneralOptions[OPT_OUTPUT_ERRORS].boolValue = 2;  // only 1 is yes
  CaptureOutput out;
  Options_Display(options_);
  const std::string &s = out.status();
  // Position 0 is expected because infinity, the entry before this one, is hidden. The later
  // searches begin with a newline instead, so that a name matches only at the start of a line.
  EXPECT_EQ(s.find("convergence_tolerance 1.23457e+08\n"), 0u) << s;
  EXPECT_NE(s.find("\ntime_limit -0.5\n"), std::string::npos) << s;
  EXPECT_NE(s.find("\nmajor_iteration_limit -3\n"), std::string::npos) << s;
  EXPECT_NE(s.find("\noutput_errors no\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("infinity"), std::string::npos);
}

TEST_F(OptionsDisplayTest, TableTypesUseTheTablesDisplayFunctions) {
  Options_Add(options_, &kindTable);
  CaptureOutput out;
  Options_Display(options_);
  // kind_silent is marked as listed but has no display function, so it leaves no line, not even
  // its name. kind_hidden is left out because its second field is 0.
  EXPECT_EQ(out.status(), std::string(kListed) + "kind_shown <1>\n");
  // Without this the second listing would be appended to the first.
  out.clear();
  GeneralOptions[OPT_OUTPUT_HIDDEN_OPTIONS].boolValue = 1;
  Options_Display(options_);
  const std::string &s = out.status();
  const std::string tail = "kind_shown <1>\nkind_hidden <0>\n";
  // If the text were shorter than tail, the unsigned subtraction below would wrap and substr would
  // throw, so the test must stop here.
  ASSERT_GE(s.size(), tail.size());
  EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
}

TEST_F(OptionsDisplayTest, UnknownTypesAreAnError) {
  // Runs in the child process of EXPECT_EXIT, which compares what the child writes to stderr. The
  // streams are therefore set up inside the lambda.
  auto tableEntry = [this] {
    Output_Default();
    Output_SetStatus(stderr);
    static Option bad[] = {{"bad_kind", 1, 5, 0.0, 0, 0}};
    static OptionTable badTable = {1, 5, bad, [] {}, nullptr, nullptr, nullptr, nullptr, nullptr};
    Options_Add(options_, &badTable);
    Output_SetStatus(nullptr);  // the listing itself is not compared
    // The error message also reaches the listing stream, while the option lines go there only when
    // output_options is yes. Stderr thus receives the error alone.
    Output_SetListing(stderr);
    Options_Display(options_);
  };
  EXPECT_EXIT(tableEntry(), ::testing::ExitedWithCode(255),
              ExactRegex("  ** SOLVER ERROR **\nOptions(304): Display: invalid type\n"));
  auto generalEntry = [this] {
    Output_Default();
    Output_SetListing(stderr);
    // The global entry is changed only in the child process, so the tests that follow still find
    // its real type.
    GeneralOptions[OPT_CHEN_LAMBDA].type = 7;
    Options_Display(options_);
  };
  // The number in the message tells the two checks apart: 266 for a general entry, 304 for a table
  // entry.
  EXPECT_EXIT(generalEntry(), ::testing::ExitedWithCode(255),
              ExactRegex("  ** SOLVER ERROR **\nOptions(266): Display: invalid type\n"));
}
