// The solver option group: defaults, keyword parsing and the listing.
#include <gtest/gtest.h>

#include <string>

#include "core/general_options.h"
#include "engine/solve_fixture.h"
#include "engine/solver_options.h"

namespace solve_test {
namespace {

using SolverOptionsTest = SolveTest;

// Values are read in two ways: by keyword through the accessors on options_, and by index straight
// from the global SolverOptions table. A wrong keyword and a wrong table slot therefore show up as
// different failures.
TEST_F(SolverOptionsTest, DefaultsOfTheGroup) {
  EXPECT_EQ(SolverOptionTable.count, 66);
  EXPECT_EQ(Options_GetInt(options_, "restart_stationary_limit"), 10);
  EXPECT_EQ(Options_GetDouble(options_, "proximal_perturbation"), 0.0);
  EXPECT_EQ(Options_GetOther(options_, "linear_scale_method"), SCALE_METHOD_DIAGONAL);
  EXPECT_EQ(Options_GetInt(options_, "lemke_start_tolerance"), 5);
  // The general group gives this same keyword a default of 12, which the next test checks. The
  // 10000 here is what the lookup by name yields once the solver group is part of the set.
  EXPECT_EQ(Options_GetDouble(options_, "decomposition_size_limit"), 10000.0);
  // A sample across the types.
  EXPECT_EQ(SolverOptions[OPT_CRASH_METHOD].intValue, CRASH_METHOD_PNEWTON);
  EXPECT_EQ(SolverOptions[OPT_GRADIENT_SEARCHTYPE].intValue, SEARCH_TYPE_ARC);
  EXPECT_EQ(SolverOptions[OPT_NMS_SEARCHTYPE].intValue, SEARCH_TYPE_LINE);
  EXPECT_EQ(SolverOptions[OPT_MERIT_FUNCTION].intValue, MERIT_FUNCTION_FISCHER);
  EXPECT_EQ(SolverOptions[OPT_NMS].boolValue, 1);
  EXPECT_EQ(SolverOptions[OPT_RESIDUAL_SIZE].intValue, 100);
  EXPECT_EQ(SolverOptions[OPT_CRASH_PROXIMAL_MAXIMUM].doubleValue, 1e6);
  EXPECT_EQ(SolverOptions[OPT_LINEAR_MODEL_SCALE].boolValue, 1);
  EXPECT_EQ(SolverOptions[OPT_LEMKE_START_TYPE].intValue, LEMKE_START_TYPE_SLACK);
}

TEST_F(SolverOptionsTest, WithoutTheSolverGroupDecompositionLimitKeepsItsGeneralDefault) {
  // This set is separate from the fixture's options_ and never receives the solver group, so
  // Options_Default applies the general defaults only. The result is read from the global
  // GeneralOptions table, not from the set itself.
  Options *plain = Options_Create();
  Options_Default(plain);
  EXPECT_EQ(GeneralOptions[OPT_DECOMPOSITION_SIZE_LIMIT].doubleValue, 12.0);
  Options_Destroy(plain);
}

// The inputs cover both sides of the three-character rule: "par" is shorter than its keyword,
// "arcs" and "smoothest" run past theirs, and "PLINE" and "Normal" differ in case. Three
// characters are also enough to tell "pli" from "par".
TEST_F(SolverOptionsTest, KeywordsMatchOnThreeCharactersIgnoringCase) {
  struct Case {
    const char *line;
    int index;
    int value;
  } cases[] = {
      {"nms_searchtype PLINE", OPT_NMS_SEARCHTYPE, SEARCH_TYPE_PLINE},
      {"nms_searchtype par", OPT_NMS_SEARCHTYPE, SEARCH_TYPE_PARC},
      {"crash_searchtype arcs", OPT_CRASH_SEARCHTYPE, SEARCH_TYPE_ARC},
      {"crash_method smoothest", OPT_CRASH_METHOD, CRASH_METHOD_SMOOTH},
      {"merit_function Normal", OPT_MERIT_FUNCTION, MERIT_FUNCTION_NORMAL},
      {"linear_scale_method sym", OPT_LINEAR_SCALE_METHOD, SCALE_METHOD_SYMMETRIC},
      {"linear_scale_method ro4", OPT_LINEAR_SCALE_METHOD, SCALE_METHOD_RO4},
      {"lemke_start alw", OPT_LEMKE_START, LEMKE_START_ALWAYS},
      {"lemke_start_type adv", OPT_LEMKE_START_TYPE, LEMKE_START_TYPE_ADVANCED},
      {"recovery_method none", OPT_RECOVERY_METHOD, RECOVERY_METHOD_NONE},
  };
  // The cases share one option set with no reset between them, so the second nms_searchtype line
  // must replace the value left by the first. Each value is checked straight after its own line is
  // parsed.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // Options_Set returns 0 on success, whereas the Tolmir_Parse functions return 0 when nothing
    // matches.
    EXPECT_EQ(Options_Set(options_, c.line), 0);
    EXPECT_EQ(SolverOptions[c.index].intValue, c.value);
  }
}

TEST_F(SolverOptionsTest, UnknownKeywordIsRejectedAndTheValueKept) {
  EXPECT_NE(Options_Set(options_, "nms_searchtype xyz"), 0);
  // LINE is the default, so a rejected line must leave the stored value as it was.
  EXPECT_EQ(SolverOptions[OPT_NMS_SEARCHTYPE].intValue, SEARCH_TYPE_LINE);
  int value = -1;
  EXPECT_EQ(Tolmir_ParseSearchType("xyz", &value), 0);
  // The output argument is written even when nothing matches: -1 becomes 4 here and 12 after the
  // scale method call. Callers must test the return value before they use the number.
  EXPECT_EQ(value, 4);
  EXPECT_EQ(Tolmir_ParseScaleMethod("zzz", &value), 0);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(Tolmir_ParseSearchType("pl", &value), 0);  // fewer than three characters match nothing longer
}

TEST_F(SolverOptionsTest, ListingShowsTheEighteenListedEntriesWithKeywords) {
  // Drops whatever was captured earlier, so the searches below see only the listing.
  out_->clear();
  Options_Display(options_);
  const std::string &text = out_->status();
  const char *listed[] = {"gradient_step_limit 5\n",      "gradient_searchtype arc\n",
                          "crash_method pnewton\n",       "crash_perturb yes\n",
                          "crash_searchtype line\n",      "crash_minimum_dimension 1\n",
                          "crash_nbchange_limit 1\n",     "nms yes\n",
                          "nms_memory_size 10\n",         "nms_mstep_frequency 10\n",
                          "nms_initial_reference_factor", "nms_searchtype line\n",
                          "nms_maximum_watchdogs 5\n",    "proximal_perturbation",
                          "merit_function fischer\n",     "crash_merit_function fischer\n",
                          "lemke_start automatic\n",      "lemke_start_type slack\n"};
  // Entries ending in a newline pin both keyword and default value. The two without one,
  // nms_initial_reference_factor and proximal_perturbation, check only that the name appears.
  for (const char *entry : listed) EXPECT_NE(text.find(entry), std::string::npos) << entry;
  // Hidden entries are not listed.
  for (const char *hidden : {"restart_stationary_limit", "linear_scale_method", "residual_size ",
                             "lemke_start_tolerance", "proximal_shrink_factor"}) {
    EXPECT_EQ(text.find(hidden), std::string::npos) << hidden;
  }
  int visible = 0;
  // The comparison adds 1 or 0 per entry. The total ties the table's flags to the eighteen strings
  // above, so making an option visible means updating both the list and the count.
  for (int i = 0; i < SOLVER_OPTION_COUNT; ++i) visible += SolverOptions[i].visible == 1;
  EXPECT_EQ(visible, 18);
}

TEST_F(SolverOptionsTest, DisplayOfAValueOutsideTheListPrintsItsNumber) {
  out_->clear();
  // The number is stored directly in the table because parsing accepts keywords only and could not
  // produce a value without a name.
  SolverOptions[OPT_CRASH_METHOD].intValue = 9;
  Tolmir_DisplayCrashMethod(2, OPT_CRASH_METHOD);
  EXPECT_EQ(out_->status(), "crash_method 9\n");
  // The status text is compared as a whole, so the first line must be removed before the second
  // display.
  out_->clear();
  SolverOptions[OPT_CRASH_METHOD].intValue = CRASH_METHOD_BDIFF;
  Tolmir_DisplayCrashMethod(2, OPT_CRASH_METHOD);
  EXPECT_EQ(out_->status(), "crash_method bdiff\n");
}

}  // namespace
}  // namespace solve_test
