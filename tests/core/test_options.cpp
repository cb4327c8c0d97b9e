// Option sets: name matching, the typed calls, the side effects of the
// general options, the change hooks, defaults and the misuse of the set.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "core/general_options.h"
#include "factor/basis_options.h"
#include "presolve/presolve_options.h"
#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "tolmir_options.h"

using tolmir_test::CaptureOutput;
using tolmir_test::CountingMemory;
using tolmir_test::ExactRegex;

namespace {

// A probe table with one entry of each built-in type and one of its own
// keyword type (3); its hooks record what they are told.
std::vector<std::string> events;

// Tests address these entries by position: 1 is probe_count, 3 is probe_colour. Their values start
// at zero and get their real defaults from ProbeDefaults. Type 3 is the first number after the
// built-in types and selects slot 3 of probeDisplay and probeParse.
Option probeEntries[] = {
    {"probe_flag", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"probe_count", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"probe_weight", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"probe_colour", 1, 3, 0.0, 0, 0},
};

// Reached through Options_Default. It writes the entries directly, so the one event it leaves is
// its own.
void ProbeDefaults() {
  probeEntries[0].boolValue = 1;
  probeEntries[1].intValue = 4;
  probeEntries[2].doubleValue = 0.5;
  probeEntries[3].intValue = 0;
  events.push_back("defaults");
}
// Gets the position within this table, so a change to probe_count is logged as "table 1".
void ProbeChanged(int index) { events.push_back("table " + std::to_string(index)); }
// Called for changes to general options, with the position in GeneralOptions rather than in the
// probe table.
void ProbeGeneralChanged(int index) {
  // Records the index and what the side effects have left in place.
  events.push_back("general " + std::to_string(index) + " minor " +
                   std::to_string(GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue));
}
// Leaves one event per listing of the table, which lets a test count the destroy calls.
void ProbeDestroy() { events.push_back("destroy"); }
// Returns 1 when the text is accepted and 0 when it is not, leaving *result alone in that case.
// rfind with position 0 is a prefix test, so "green" and "greenish" both give 1, while "blue" is
// refused.
int ParseColour(const char *text, int *result) {
  const std::string t(text);
  if (t.rfind("red", 0) == 0) { *result = 0; return 1; }
  if (t.rfind("green", 0) == 0) { *result = 1; return 1; }
  return 0;
}
// The bounds check keeps a value outside 0 and 1 from indexing past names; such a value prints as
// "?".
void DisplayColour(int mode, int index) {
  static const char *const names[] = {"red", "green"};
  int v = probeEntries[index].intValue;
  Output_Printf(mode, "%s %s\n", probeEntries[index].name, (v >= 0 && v < 2) ? names[v] : "?");
}
// Both arrays are indexed by option type. Types 0 to 2 are the built-in ones and need no function,
// so their slots are null.
void (*probeDisplay[4])(int, int) = {nullptr, nullptr, nullptr, DisplayColour};
int (*probeParse[4])(const char *, int *) = {nullptr, nullptr, nullptr, ParseColour};

// The first 4 counts the entries and the second counts the types, 0 to 3. A further keyword type
// needs a higher type count and one more slot in both function arrays.
OptionTable probeTable = {4, 4, probeEntries, ProbeDefaults, ProbeDestroy,
                          probeDisplay, probeParse, ProbeChanged, ProbeGeneralChanged};

// Gives each test a set holding the system's groups plus the probe table, all at their defaults.
// The values live in global arrays, not in the set, so whatever a test changes would carry over
// without the reset in TearDown.
class OptionsTest : public ::testing::Test {
 protected:
  // The table must be added before Options_Default for ProbeDefaults to run. The events are
  // cleared last, so the "defaults" entry doesn't show up in a test's expectations.
  void SetUp() override {
    options_ = Options_Create();
    Options_Add(options_, &probeTable);
    Options_Default(options_);
    events.clear();
  }
  void TearDown() override {
    Options_Destroy(options_);
    // Leaves every option of the system's groups at its default.
    Options *fresh = Options_Create();
    // The fresh set doesn't list the probe table, so the probe entries keep their values here and
    // are reset by the next SetUp.
    Options_Default(fresh);
    Options_Destroy(fresh);
  }
  Options *options_ = nullptr;
};

}  // namespace

// A name matches when it has as many underscore-separated words as the option and each word agrees
// in its first three characters, ignoring case. So "conflux_tolerable" reduces to con and tol and
// is accepted, "co_tol" has a first word that is too short, and "convergence" lacks the second
// word. Leading blanks are skipped and the text ends at a newline.
TEST_F(OptionsTest, NamesMatchWordByWordOnThreeCharacters) {
  struct Case {
    const char *name;
    int result;        // of Options_SetDouble
    const char *find;  // the Find message, or "" when found
  } cases[] = {
      {"convergence_tolerance", 0, ""},
      {"Convergence_Tolerance", 0, ""},
      {"con_tol", 0, ""},
      {"conflux_tolerable", 0, ""},
      {"  con_tol", 0, ""},
      {"con_tol\nignored", 0, ""},
      {"co_tol", 2, "Options: Find: invalid options: co_tol\n"},
      {"convergence", 2, "Options: Find: invalid options: convergence\n"},
      {"convergence_tolerance_", 2, "Options: Find: invalid options: convergence_tolerance_\n"},
      {"convergence_tolerance_x", 2, "Options: Find: invalid options: convergence_tolerance_x\n"},
      {"*con_tol", 2, "Options: Find: invalid options: *con_tol\n"},
      {"   ", 2, "Options: Find: invalid options:    \n"},
      {"", 2, "Options: Find: invalid options: \n"},
      {"  CO_Tol", 2, "Options: Find: invalid options:   co_tol\n"},
  };
  for (const Case &c : cases) {
    // 1.0 differs from the value being set, so a refused name can be seen to have left the option
    // alone.
    GeneralOptions[OPT_CONVERGENCE_TOLERANCE].doubleValue = 1.0;
    CaptureOutput out;
    EXPECT_EQ(Options_SetDouble(options_, c.name, 2.5e-7), c.result) << c.name;
    // The message must reach all three streams. It repeats the name in lower case with its leading
    // blanks kept: "  CO_Tol" is reported as "  co_tol".
    EXPECT_EQ(out.status(), c.find) << c.name;
    EXPECT_EQ(out.log(), c.find) << c.name;
    EXPECT_EQ(out.listing(), c.find) << c.name;
    EXPECT_EQ(GeneralOptions[OPT_CONVERGENCE_TOLERANCE].doubleValue, c.result == 0 ? 2.5e-7 : 1.0)
        << c.name;
  }
}

// "out" finds output and not output_errors because the number of words must agree. Characters
// after the third don't count, hence "outxxx_errxxx".
TEST_F(OptionsTest, ShortAndAbbreviatedNamesFindTheirOption) {
  struct Case {
    const char *text;
    const Option *entry;
  } cases[] = {
      {"out", &GeneralOptions[OPT_OUTPUT]},
      {"out_err", &GeneralOptions[OPT_OUTPUT_ERRORS]},
      {"output_errors", &GeneralOptions[OPT_OUTPUT_ERRORS]},
      {"outxxx_errxxx", &GeneralOptions[OPT_OUTPUT_ERRORS]},
      {"out_pre_lev", &PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL]},
      {"pre", &PresolveOptions[OPT_PRESOLVE]},
      {"pro_col", &probeEntries[3]},
  };
  for (const Case &c : cases) {
    // Each name is set through the call of its type, with a value that
    // differs from the current one, and read back in place.
    Option *e = const_cast<Option *>(c.entry);
    // The new value is derived from the current one at each step, because rows affect each other.
    // "out" flips output from 1 to 0, and its side effect clears output_errors, so "out_err" then
    // sets that to 1, "output_errors" sets it back to 0 and "outxxx_errxxx" to 1 again.
    switch (e->type) {
      case OPTION_BOOLEAN: {
        int v = !e->boolValue;
        ASSERT_EQ(Options_SetBoolean(options_, c.text, v), 0) << c.text;
        EXPECT_EQ(e->boolValue, v) << c.text;
        break;
      }
      case OPTION_INTEGER: {
        int v = e->intValue + 3;
        ASSERT_EQ(Options_SetInt(options_, c.text, v), 0) << c.text;
        EXPECT_EQ(e->intValue, v) << c.text;
        break;
      }
      // Taken by probe_colour, whose type is 3. Its keyword number is kept in intValue and goes
      // from 0 (red) to 1 (green).
      default: {
        int v = e->intValue + 1;
        ASSERT_EQ(Options_SetOther(options_, c.text, v), 0) << c.text;
        EXPECT_EQ(e->intValue, v) << c.text;
      }
    }
  }
  // Three refusals: a word shorter than three characters, an empty second word, and one word too
  // many. The result 2 stands for a name that isn't found.
  EXPECT_EQ(Options_SetBoolean(options_, "ou", 1), 2);
  EXPECT_EQ(Options_SetBoolean(options_, "output_", 1), 2);
  EXPECT_EQ(Options_SetBoolean(options_, "output_errors_x", 1), 2);
}

// The calls return 0 on success, 2 for an unknown name or an invalid value, and 3 for an option of
// another type. A keyword option counts as another type for SetInt even though its value sits in
// intValue; SetOther is the call for it.
TEST_F(OptionsTest, TypedCallsCheckTheType) {
  struct Case {
    int (*call)(Options *);
    int result;
    const char *message;
  } cases[] = {
      {[](Options *o) { return Options_SetInt(o, "convergence_tolerance", 3); }, 3,
       "Options: SetInt: invalid type.\n"},
      {[](Options *o) { return Options_SetBoolean(o, "major_iteration_limit", 1); }, 3,
       "Options: SetBoolean: invalid type.\n"},
      {[](Options *o) { return Options_SetDouble(o, "output", 1.0); }, 3,
       "Options: SetDouble: invalid type.\n"},
      {[](Options *o) { return Options_SetOther(o, "time_limit", 1); }, 3,
       "Options: SetOther: invalid type.\n"},
      {[](Options *o) { return Options_SetInt(o, "probe_colour", 1); }, 3,
       "Options: SetInt: invalid type.\n"},
      {[](Options *o) { return Options_SetOther(o, "probe_colour", 1); }, 0, ""},
      {[](Options *o) { return Options_SetInt(o, "nothing_here", 1); }, 2,
       "Options: Find: invalid options: nothing_here\n"},
      // NaN is an invalid value, as on an options line.
      {[](Options *o) { return Options_SetDouble(o, "Con_Tol", std::nan("")); }, 2,
       "Options: Set: option invalid: Con_Tol nan\n"},
  };
  for (const Case &c : cases) {
    // Taken before the call, so that the rows aimed at these two options can be checked to change
    // nothing.
    double tolerance = GeneralOptions[OPT_CONVERGENCE_TOLERANCE].doubleValue;
    int limit = GeneralOptions[OPT_MAJOR_ITERATION_LIMIT].intValue;
    CaptureOutput out;
    EXPECT_EQ(c.call(options_), c.result) << c.message;
    EXPECT_EQ(out.status(), c.message);
    // One output call must carry the whole message; a successful call prints nothing.
    EXPECT_EQ(out.calls().size(), c.message[0] ? 1u : 0u);
    for (const auto &call : out.calls()) EXPECT_EQ(call.first, 7);
    EXPECT_EQ(GeneralOptions[OPT_CONVERGENCE_TOLERANCE].doubleValue, tolerance);
    EXPECT_EQ(GeneralOptions[OPT_MAJOR_ITERATION_LIMIT].intValue, limit);
  }
  // Of the two probe_colour rows, the one through SetOther is accepted, and it turned the default
  // 0 into 1.
  EXPECT_EQ(probeEntries[3].intValue, 1);
}

TEST_F(OptionsTest, GettersReturnTheirFieldAndWarnOnAnotherType) {
  EXPECT_EQ(Options_GetInt(options_, "major_iteration_limit"), 500);
  EXPECT_EQ(Options_GetBoolean(options_, "output"), 1);
  EXPECT_EQ(Options_GetDouble(options_, "convergence_tolerance"), 1e-06);
  EXPECT_EQ(Options_GetOther(options_, "probe_colour"), 0);
  EXPECT_EQ(Options_GetInt(options_, "probe_count"), 4);
  EXPECT_EQ(Options_GetDouble(options_, "ilu_drop_tolerance"), 8.161992717227193e-15);
  CaptureOutput out;
  // Plants a value in the integer field of a double option. GetInt warns about the type but still
  // returns that field, so 42 comes back rather than 0 or a converted tolerance.
  GeneralOptions[OPT_CONVERGENCE_TOLERANCE].intValue = 42;  // not the entry's field
  EXPECT_EQ(Options_GetInt(options_, "convergence_tolerance"), 42);
  EXPECT_EQ(out.status(), "Options: GetInt: invalid type.\n");
  out.clear();
  // The same rule as above: these zeros are the contents of the fields that the options' own types
  // don't use.
  EXPECT_EQ(Options_GetBoolean(options_, "time_limit"), 0);
  EXPECT_EQ(Options_GetDouble(options_, "output"), 0.0);
  EXPECT_EQ(Options_GetOther(options_, "output"), 0);
  EXPECT_EQ(out.status(),
            "Options: GetBoolean: invalid type.\nOptions: GetDouble: invalid type.\n"
            "Options: GetOther: invalid type.\n");
  out.clear();
  // An unknown name yields zero of the getter's type, and the message comes from the name search,
  // not from a type check.
  EXPECT_EQ(Options_GetInt(options_, "nope"), 0);
  EXPECT_EQ(Options_GetDouble(options_, "nope"), 0.0);
  EXPECT_EQ(out.status(),
            "Options: Find: invalid options: nope\nOptions: Find: invalid options: nope\n");
  // Clears the planted value, since the entry is global and outlives this test.
  GeneralOptions[OPT_CONVERGENCE_TOLERANCE].intValue = 0;
}

TEST_F(OptionsTest, SetBooleanStoresZeroOrOne) {
  EXPECT_EQ(Options_SetBoolean(options_, "return_best_point", 0), 0);
  EXPECT_EQ(GeneralOptions[OPT_RETURN_BEST_POINT].boolValue, 0);
  // Any nonzero value is stored as 1: 17 here, and -2 below.
  EXPECT_EQ(Options_SetBoolean(options_, "return_best_point", 17), 0);
  EXPECT_EQ(GeneralOptions[OPT_RETURN_BEST_POINT].boolValue, 1);
  EXPECT_EQ(Options_SetBoolean(options_, "probe_flag", -2), 0);
  EXPECT_EQ(probeEntries[0].boolValue, 1);
  // A value stored as 1 counts as yes for the side effects as well.
  EXPECT_EQ(Options_SetBoolean(options_, "output_model_statistics", 0), 0);
  // The call with 0 has just cleared the statistics group, so the 1 read next must come from this
  // call with 5.
  EXPECT_EQ(Options_SetBoolean(options_, "output_model_statistics", 5), 0);
  EXPECT_EQ(GeneralOptions[OPT_OUTPUT_FINAL_STATISTICS].boolValue, 1);
}

TEST_F(OptionsTest, OutputNoThroughTheTypedCallLeavesRestartLogAndPresolveLevel) {
  // Written straight into the entries, so no side effect or hook runs. Starting from 1 makes the
  // zeros found afterwards meaningful.
  BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES].boolValue = 1;
  BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue = 1;
  GeneralOptions[OPT_OUTPUT_HIDDEN_OPTIONS].boolValue = 1;
  GeneralOptions[OPT_OUTPUT_OPTIONS].boolValue = 1;
  // The typed call applies the shared part of the side effect: the switches listed below and the
  // two factorization ones go off.
  ASSERT_EQ(Options_SetBoolean(options_, "output", 0), 0);
  const int off[] = {OPT_OUTPUT_ERRORS, OPT_OUTPUT_WARNINGS, OPT_OUTPUT_MAJOR_ITERATIONS,
                     OPT_OUTPUT_MINOR_ITERATIONS, OPT_OUTPUT_CRASH_ITERATIONS,
                     OPT_OUTPUT_NMS_ITERATIONS, OPT_OUTPUT_INITIAL_POINT,
                     OPT_OUTPUT_INITIAL_STATISTICS, OPT_OUTPUT_INITIAL_POINT_STATISTICS,
                     OPT_OUTPUT_INITIAL_SCALING_STATISTICS, OPT_OUTPUT_FINAL_POINT,
                     OPT_OUTPUT_FINAL_STATISTICS, OPT_OUTPUT_FINAL_POINT_STATISTICS,
                     OPT_OUTPUT_FINAL_SCALING_STATISTICS, OPT_OUTPUT_FINAL_DEGENERACY_STATISTICS,
                     OPT_OUTPUT_FINAL_SUMMARY, OPT_OUTPUT_OPTIONS, OPT_OUTPUT_HIDDEN_OPTIONS};
  for (int i : off) EXPECT_EQ(GeneralOptions[i].boolValue, 0) << GeneralOptions[i].name;
  EXPECT_EQ(BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES].boolValue, 0);
  EXPECT_EQ(BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue, 0);
  // These two are what separates the typed call from an options line, which turns them off as
  // well.
  EXPECT_EQ(GeneralOptions[OPT_OUTPUT_RESTART_LOG].boolValue, 1);
  EXPECT_EQ(PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue, 1);
  // Untouched: the model-statistics switch, the frequencies, the limits.
  EXPECT_EQ(GeneralOptions[OPT_OUTPUT_MODEL_STATISTICS].boolValue, 1);
  EXPECT_EQ(GeneralOptions[OPT_OUTPUT_MAJOR_ITERATIONS_FREQUENCY].intValue, 1);
  EXPECT_EQ(GeneralOptions[OPT_OUTPUT_MAXIMUM_ZERO_LOG].intValue, 10);
  // Yes again changes nothing else.
  ASSERT_EQ(Options_SetBoolean(options_, "output", 1), 0);
  // The side effect works one way: turning output on again doesn't bring back the switches that
  // turning it off has cleared.
  EXPECT_EQ(GeneralOptions[OPT_OUTPUT_ERRORS].boolValue, 0);
}

TEST_F(OptionsTest, OutputNoFromALineAlsoTurnsOffRestartLogAndPresolveLevel) {
  CaptureOutput out;
  // The same request as SetBoolean with 0, but given as a line; this route also clears the restart
  // log and the presolve level.
  ASSERT_EQ(Options_Set(options_, "output no"), 0);
  EXPECT_EQ(GeneralOptions[OPT_OUTPUT_ERRORS].boolValue, 0);
  EXPECT_EQ(GeneralOptions[OPT_OUTPUT_RESTART_LOG].boolValue, 0);
  EXPECT_EQ(PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue, 0);
  EXPECT_EQ(out.status(), "");  // output is no after the line: no echo
}

TEST_F(OptionsTest, ModelStatisticsSwitchTheStatisticsGroup) {
  const int group[] = {OPT_OUTPUT_INITIAL_STATISTICS, OPT_OUTPUT_INITIAL_POINT_STATISTICS,
                       OPT_OUTPUT_INITIAL_SCALING_STATISTICS, OPT_OUTPUT_FINAL_STATISTICS,
                       OPT_OUTPUT_FINAL_POINT_STATISTICS, OPT_OUTPUT_FINAL_SCALING_STATISTICS,
                       OPT_OUTPUT_FINAL_DEGENERACY_STATISTICS};
  // Both are switched on beforehand to show that "no" reaches neither: the initial point isn't in
  // the group, and the singularities switch responds to "yes" alone.
  GeneralOptions[OPT_OUTPUT_INITIAL_POINT].boolValue = 1;
  BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue = 1;
  ASSERT_EQ(Options_SetBoolean(options_, "output_model_statistics", 0), 0);
  for (int i : group) EXPECT_EQ(GeneralOptions[i].boolValue, 0) << GeneralOptions[i].name;
  EXPECT_EQ(GeneralOptions[OPT_OUTPUT_INITIAL_POINT].boolValue, 1);
  EXPECT_EQ(BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue, 1);
  // Reset by hand so that the 1 seen after the "yes" line is known to come from that line.
  BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue = 0;
  ASSERT_EQ(Options_Set(options_, "output_model_statistics yes"), 0);
  for (int i : group) EXPECT_EQ(GeneralOptions[i].boolValue, 1) << GeneralOptions[i].name;
  EXPECT_EQ(BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue, 1);
  // The updates switch is not tied to the model statistics, so "yes" leaves it off.
  EXPECT_EQ(BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES].boolValue, 0);
}

TEST_F(OptionsTest, CumulativeLimitLowersTheMinorLimitOrZeroesTheLimits) {
  ASSERT_EQ(GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue, 1000);
  // The minor limit becomes the smaller of itself and the new cumulative limit: of 1000 and 300 it
  // takes 300, and of 300 and 5000 it stays at 300.
  ASSERT_EQ(Options_SetInt(options_, "cumulative_iteration_limit", 300), 0);
  EXPECT_EQ(GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue, 300);
  ASSERT_EQ(Options_SetInt(options_, "cumulative_iteration_limit", 5000), 0);
  EXPECT_EQ(GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue, 300);  // never raised
  EXPECT_EQ(GeneralOptions[OPT_MAJOR_ITERATION_LIMIT].intValue, 500);
  // Zero is a special case: besides the minor limit it zeroes the major and both crash limits and
  // turns presolve off. A positive value leaves the major limit at 500.
  ASSERT_EQ(Options_SetInt(options_, "cumulative_iteration_limit", 0), 0);
  EXPECT_EQ(GeneralOptions[OPT_MAJOR_ITERATION_LIMIT].intValue, 0);
  EXPECT_EQ(GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue, 0);
  EXPECT_EQ(GeneralOptions[OPT_CRASH_ITERATION_LIMIT].intValue, 0);
  EXPECT_EQ(GeneralOptions[OPT_CRASH_MINOR_ITERATION_LIMIT].intValue, 0);
  EXPECT_EQ(PresolveOptions[OPT_PRESOLVE].boolValue, 0);
  EXPECT_EQ(GeneralOptions[OPT_CUMULATIVE_ITERATION_LIMIT].intValue, 0);
  // The hooks ran after each side effect, with the lowered value in place.
  const std::vector<std::string> expected = {"general 6 minor 300", "general 6 minor 300",
                                             "general 6 minor 0"};
  // All three calls are logged, including the second, where the minor limit didn't move. Each
  // cumulative setting leaves one general event.
  EXPECT_EQ(events, expected);
}

TEST_F(OptionsTest, SideEffectsDependOnTheOrderOfTheSettings) {
  struct Case {
    std::vector<const char *> lines;
    int minor, presolve;
  } cases[] = {
      {{"cumulative_iteration_limit 300", "minor_iteration_limit 2000"}, 2000, 1},
      {{"minor_iteration_limit 2000", "cumulative_iteration_limit 300"}, 300, 1},
      {{"cumulative_iteration_limit 0", "presolve yes"}, 0, 1},
      {{"presolve yes", "cumulative_iteration_limit 0"}, 0, 0},
  };
  // The side effect happens when a line is applied and doesn't bind later lines. After a
  // cumulative limit of 300, a minor limit of 2000 stands; in the reverse order it is cut to 300.
  // Likewise "presolve yes" holds when it follows a cumulative limit of 0 and is undone when it
  // precedes it.
  for (const Case &c : cases) {
    // The values are global, so without this reset each case would start from the results of the
    // one before.
    Options_Default(options_);
    for (const char *line : c.lines) ASSERT_EQ(Options_Set(options_, line), 0) << line;
    EXPECT_EQ(GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue, c.minor) << c.lines[0];
    EXPECT_EQ(PresolveOptions[OPT_PRESOLVE].boolValue, c.presolve) << c.lines[0];
  }
}

TEST_F(OptionsTest, HooksRunForGeneralAndTableOptions) {
  ASSERT_EQ(Options_SetDouble(options_, "time_limit", 5.0), 0);
  ASSERT_EQ(Options_SetInt(options_, "probe_count", 9), 0);
  ASSERT_EQ(Options_Set(options_, "output_warnings yes"), 0);
  ASSERT_EQ(Options_Set(options_, "probe_colour green"), 0);
  // ParseColour refuses the word, so the call returns 2, no hook runs, and the colour stays at the
  // green set just before.
  EXPECT_EQ(Options_Set(options_, "probe_colour blue"), 2);
  // General options are reported through the general hook and the table's own options through the
  // table hook; no change is reported by both.
  const std::vector<std::string> expected = {"general 7 minor 1000", "table 1",
                                             "general 23 minor 1000", "table 3"};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(probeEntries[3].intValue, 1);
  // A table listed twice has its general hook called twice, in list order.
  Options_Add(options_, &probeTable);
  // Drops the four events above, so the count below covers the one change that follows.
  events.clear();
  ASSERT_EQ(Options_SetBoolean(options_, "output_warnings", 0), 0);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(OptionsTest, DefaultStoresTheDefaultsWithoutSideEffectsOrHooks) {
  // Direct writes move three options away from their defaults without leaving an event.
  GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue = 7;
  PresolveOptions[OPT_PRESOLVE].boolValue = 0;
  probeEntries[1].intValue = 99;
  events.clear();
  Options_Default(options_);
  EXPECT_EQ(GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue, 1000);
  EXPECT_EQ(GeneralOptions[OPT_INFINITY].doubleValue, 1e20);
  EXPECT_EQ(GeneralOptions[OPT_ILU_DROP_TOLERANCE].doubleValue, 8.161992717227193e-15);
  EXPECT_EQ(GeneralOptions[OPT_DECOMPOSITION_SIZE_LIMIT].doubleValue, 12.0);
  EXPECT_EQ(PresolveOptions[OPT_PRESOLVE].boolValue, 1);
  EXPECT_EQ(PresolveOptions[OPT_PRESOLVE_JACOBIAN_TOLERANCE].doubleValue, 1e-12);
  EXPECT_EQ(probeEntries[1].intValue, 4);
  // The single event is the table's own defaults function. Neither change hook ran, although the
  // call rewrote general, presolve and probe values.
  EXPECT_EQ(events, std::vector<std::string>{"defaults"});
}

TEST_F(OptionsTest, PresolveGroupHoldsItsEightEntries) {
  // d, i and b are the expected double, integer and boolean fields. An entry uses the one that
  // fits its type, and the other two must be zero.
  struct Row {
    const char *name;
    int visible, type;
    double d;
    int i, b;
  } rows[] = {{"presolve", 1, 0, 0, 0, 1},
              {"presolve_implied", 0, 0, 0, 0, 0},
              {"presolve_project_implied", 0, 0, 0, 0, 1},
              {"presolve_tighten", 0, 0, 0, 0, 0},
              {"presolve_recursive", 0, 0, 0, 0, 1},
              {"presolve_jacobian_tolerance", 0, 2, 1e-12, 0, 0},
              {"presolve_zero_tolerance", 0, 2, 1e-12, 0, 0},
              {"output_presolve_level", 1, 1, 0, 1, 0}};
  // Stops the test here if the group has another size, because the loop below indexes both arrays
  // up to 7.
  ASSERT_EQ(PRESOLVE_OPTION_COUNT, 8);
  for (int k = 0; k < 8; ++k) {
    const Option &e = PresolveOptions[k];
    EXPECT_STREQ(e.name, rows[k].name);
    EXPECT_EQ(e.visible, rows[k].visible) << e.name;
    EXPECT_EQ(e.type, rows[k].type) << e.name;
    EXPECT_EQ(e.doubleValue, rows[k].d) << e.name;
    EXPECT_EQ(e.intValue, rows[k].i) << e.name;
    EXPECT_EQ(e.boolValue, rows[k].b) << e.name;
  }
  // Options_Create lists it right after the basis group.
  Options *o = Options_Create();
  // Asserted before tables[1] is used, since that slot means something only when two tables are
  // listed.
  ASSERT_EQ(o->count, 2);
  EXPECT_EQ(o->tables[1]->entries, PresolveOptions);
  EXPECT_EQ(o->tables[1]->count, 8);
  EXPECT_EQ(o->tables[1]->typeCount, 3);
  // Three types means the group has no keyword type of its own, so the built-in handling applies
  // and each slot stays null.
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(o->tables[1]->display[t], nullptr);
    EXPECT_EQ(o->tables[1]->parse[t], nullptr);
  }
  // The destroy function and both change hooks may be null in a listed table. The defaults
  // function may not, as the misuse test shows.
  EXPECT_EQ(o->tables[1]->destroy, nullptr);
  EXPECT_EQ(o->tables[1]->optionChanged, nullptr);
  EXPECT_EQ(o->tables[1]->generalOptionChanged, nullptr);
  EXPECT_EQ(o->tables[0]->entries, BasisOptions);
  Options_Destroy(o);
}

TEST_F(OptionsTest, AddGrowsTheListByTenAndKeepsTheOrder) {
  // Must exist before the set is created so that all of the set's storage is counted. options_ was
  // created earlier and is destroyed in TearDown, outside this object's lifetime, so it doesn't
  // enter the counts.
  CountingMemory memory;
  Options *o = Options_Create();
  EXPECT_EQ(o->capacity, 10);
  EXPECT_EQ(o->count, 2);
  // Two groups plus nine additions make 11 tables, one more than the capacity of 10, so the list
  // grows once, to 20. Adding the same table repeatedly is allowed.
  for (int k = 0; k < 9; ++k) Options_Add(o, &probeTable);
  EXPECT_EQ(o->count, 11);
  EXPECT_EQ(o->capacity, 20);
  EXPECT_EQ(o->tables[0]->entries, BasisOptions);
  EXPECT_EQ(o->tables[1]->entries, PresolveOptions);
  for (int k = 2; k < 11; ++k) EXPECT_EQ(o->tables[k], &probeTable);
  events.clear();
  Options_Destroy(o);
  EXPECT_EQ(events.size(), 9u);  // destroy of every listed table that has one
  // Zero live blocks covers the storage outgrown at the eleventh table as well as the set itself.
  EXPECT_EQ(memory.blocksLive(), 0);
  EXPECT_EQ(memory.allocations(), memory.frees());
}

TEST_F(OptionsTest, DestroyKeepsTheValuesForTheNextSet) {
  ASSERT_EQ(Options_SetInt(options_, "major_iteration_limit", 77), 0);
  // Creating a set lists the groups but doesn't apply their defaults, so the 77 stored through the
  // first set is visible through the second. Options_Default has to be called to reset values.
  Options *second = Options_Create();
  EXPECT_EQ(Options_GetInt(second, "major_iteration_limit"), 77);
  Options_Destroy(second);
  EXPECT_EQ(GeneralOptions[OPT_MAJOR_ITERATION_LIMIT].intValue, 77);
}

TEST(OptionsMisuse, AddAndDefaultAreFatal) {
  // Every pointer is null, the defaults function included, which is enough for Options_Add to
  // refuse the table. Being static, it can be used in the lambdas without a capture.
  static OptionTable noDefaults = {0, 3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  auto addToNull = [] { Options_Add(nullptr, &noDefaults); };
  static Options *held = nullptr;  // keeps the child's set reachable at its exit
  auto addNull = [] { Options_Add(held = Options_Create(), nullptr); };
  // The set and the table pointer are both valid here, so the call passes the null argument check
  // (126) and stops at the check of the table's members (130).
  auto addIncomplete = [] { Options_Add(held = Options_Create(), &noDefaults); };
  EXPECT_EXIT(addToNull(), ::testing::ExitedWithCode(255),
              ExactRegex("  ** FATAL ERROR **\nOptions(126): Add: null argument\n"));
  EXPECT_EXIT(addNull(), ::testing::ExitedWithCode(255),
              ExactRegex("  ** FATAL ERROR **\nOptions(126): Add: null argument\n"));
  EXPECT_EXIT(addIncomplete(), ::testing::ExitedWithCode(255),
              ExactRegex("  ** FATAL ERROR **\nOptions(130): Add: null element\n"));
  EXPECT_EXIT(Options_Default(nullptr), ::testing::ExitedWithCode(255),
              ExactRegex("  ** FATAL ERROR **\nOptions(157): Default: null argument\n"));
  // The message names Add, not the presolve routine: the null set is passed through to
  // Options_Add, which does the check.
  EXPECT_EXIT(Presolve_AddOptions(nullptr), ::testing::ExitedWithCode(255),
              ExactRegex("  ** FATAL ERROR **\nOptions(126): Add: null argument\n"));
}
