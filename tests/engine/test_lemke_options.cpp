// The option group of Lemke's method: defaults, keyword parsing and listing,
// and the reaction to general options.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/general_options.h"
#include "engine/lemke_fixture.h"
#include "engine/lemke_options.h"
#include "support/capture_output.h"

namespace lemke_test {
namespace {

// Other tests work out exact numbers from these defaults, such as the adaptive schedule's 50
// first-phase calls, so a changed default has to be followed there too.
TEST_F(LemkeTest, DefaultsOfTheGroup) {
  EXPECT_EQ(LemkeOptionTable.count, 38);
  EXPECT_EQ(LemkeOptionTable.typeCount, 5);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue, 10000);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_SIZE_FACTOR].intValue, 10);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_RETURN_BEST_POINT].boolValue, 1);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_PIVOT_TYPE].intValue, LEMKE_PIVOT_EXPAND);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_RAY_TYPE].intValue, LEMKE_RAY_STANDARD);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_RAYTERM_MINIMUM].doubleValue, 0.5);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_RANK_DEFICIENCY_ITERATIONS].intValue, 10);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_CYCLE_LIMIT].intValue, 4);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_SCALE_RESIDUAL].boolValue, 1);
  // eps = 2^-52: eps^(2/3) and eps^(3/4) = 2^-39.
  EXPECT_DOUBLE_EQ(LemkeOptions[OPT_TEXTBOOK_PIVOT_TOLERANCE].doubleValue, std::pow(std::ldexp(1.0, -52), 2.0 / 3.0));
  // A power of two such as 2^-39 is held exactly, so equality is fair here; eps^(2/3) is not
  // representable and gets the tolerant comparison above.
  EXPECT_EQ(LemkeOptions[OPT_TEXTBOOK_EPSILON].doubleValue, std::ldexp(1.0, -39));
  EXPECT_EQ(LemkeOptions[OPT_ADAPTIVE_PIVOT_TOLERANCE].doubleValue, 1e-11);
  // The schedule defaults are the schedule formulas at the other defaults.
  EXPECT_EQ(LemkeOptions[OPT_EXPAND_TAU].doubleValue, (9.9e-07 - 5e-07) / 10000);
  // Equality is exact, so the operands and their order matter: the quotients are about 9.8e-09
  // here and 5e-11 below, but a rounded literal could differ in the last bit.
  EXPECT_EQ(LemkeOptions[OPT_ADAPTIVE_TAU_HIGH].doubleValue, (5e-07 - 1e-08) / 50);
  EXPECT_EQ(LemkeOptions[OPT_ADAPTIVE_TAU_LOW].doubleValue, (1e-06 - 5e-07) / 10000);
  EXPECT_EQ(LemkeOptions[OPT_OUTPUT_LINEAR_MODEL].boolValue, 0);
  EXPECT_STREQ(LemkeOptions[OPT_OUTPUT_LINEAR_MODEL].name, "output_linear_model");
  EXPECT_STREQ(LemkeOptions[OPT_ADAPTIVE_ITERATION].name, "adaptive_iteration");
}

// The cases fit a match on the first three letters, ignoring case: "dev" and "expanding" pass,
// "de" and "dx" do not. A failed parse returns 0 and still stores 4, one past the last rule, which
// Lemke_SelectRule rejects by exiting.
TEST_F(LemkeTest, PivotTypeKeywords) {
  struct Case {
    const char *text;
    int result, value;
  } cases[] = {{"textbook", 1, 0}, {"dev", 1, 1},      {"DEVEX", 1, 1},    {"exp", 1, 2},
               {"EXPAND", 1, 2},   {"expanding", 1, 2}, {"Adaptive", 1, 3}, {"dx", 0, 4},
               {"de", 0, 4},       {"", 0, 4},          {"simplex", 0, 4}};
  for (const Case &c : cases) {
    // No case expects -1, so a parser that left the value unwritten would be caught.
    int value = -1;
    EXPECT_EQ(Lemke_ParsePivotType(c.text, &value), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// The variable is not reset between calls; each expected value differs from the one before it, so
// a stale result cannot pass.
TEST_F(LemkeTest, RayTypeKeywords) {
  int value = -1;
  EXPECT_EQ(Lemke_ParseRayType("uni", &value), 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(Lemke_ParseRayType("Decreasing", &value), 1);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(Lemke_ParseRayType("ran", &value), 1);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(Lemke_ParseRayType("st", &value), 0);
  EXPECT_EQ(value, 4);
}

// The output must show keywords, not stored numbers, and relies on both options still being at
// their defaults.
TEST_F(LemkeTest, KeywordsAreListedByName) {
  tolmir_test::CaptureOutput out;
  Lemke_DisplayPivotType(1, OPT_LEMKE_PIVOT_TYPE);
  Lemke_DisplayRayType(1, OPT_LEMKE_RAY_TYPE);
  EXPECT_EQ(out.log(), "lemke_pivot_type expand\nlemke_ray_type standard\n");
}

// Values go in by name through the option set and are read back from the LemkeOptions array, once
// each for keyword text, an integer and a double.
TEST_F(LemkeTest, OptionsAreSetThroughTheOptionSet) {
  EXPECT_EQ(Options_Set(options_, "lemke_pivot_type dev"), 0);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_PIVOT_TYPE].intValue, LEMKE_PIVOT_DEVEX);
  EXPECT_EQ(Options_SetInt(options_, "lemke_cycle_limit", 9), 0);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_CYCLE_LIMIT].intValue, 9);
  EXPECT_EQ(Options_SetDouble(options_, "expand_delta", 2e-6), 0);
  EXPECT_EQ(LemkeOptions[OPT_EXPAND_DELTA].doubleValue, 2e-6);
}

// The limit becomes the smaller of the two values: min(10000, 500) = 500, then min(500, 20000) =
// 500. Raising the general option later does not restore the old limit.
TEST_F(LemkeTest, CumulativeIterationLimitLowersTheLemkeLimit) {
  EXPECT_EQ(Options_SetInt(options_, "cumulative_iteration_limit", 500), 0);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue, 500);
  EXPECT_EQ(Options_SetInt(options_, "cumulative_iteration_limit", 20000), 0);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue, 500);
}

TEST_F(LemkeTest, OutputNoTurnsTheModelDumpOff) {
  LemkeOptions[OPT_OUTPUT_LINEAR_MODEL].boolValue = 1;
  EXPECT_EQ(Options_SetBoolean(options_, "output", 0), 0);
  EXPECT_EQ(LemkeOptions[OPT_OUTPUT_LINEAR_MODEL].boolValue, 0);
  // Switching output back on does not bring back the dump flag that was 1 before.
  EXPECT_EQ(Options_SetBoolean(options_, "output", 1), 0);
  EXPECT_EQ(LemkeOptions[OPT_OUTPUT_LINEAR_MODEL].boolValue, 0);
  // Set after output no, the dump is on again.
  EXPECT_EQ(Options_SetBoolean(options_, "output", 0), 0);
  // The general option acts only at the moment it is set, so the later setting wins.
  EXPECT_EQ(Options_SetBoolean(options_, "output_linear_model", 1), 0);
  EXPECT_EQ(LemkeOptions[OPT_OUTPUT_LINEAR_MODEL].boolValue, 1);
}

// Calls the reaction directly with an unrelated option and checks the two entries that the tests
// above see changed.
TEST_F(LemkeTest, OtherGeneralOptionsLeaveTheGroupAlone) {
  Lemke_GeneralOptionChanged(OPT_CONVERGENCE_TOLERANCE);
  EXPECT_EQ(LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue, 10000);
  EXPECT_EQ(LemkeOptions[OPT_OUTPUT_LINEAR_MODEL].boolValue, 0);
}

TEST_F(LemkeTest, ListingShowsOnlyTheVisibleEntries) {
  tolmir_test::CaptureOutput out;
  Options_Display(options_);
  const std::string &text = out.status();
  EXPECT_NE(text.find("lemke_rank_deficiency_iterations 10"), std::string::npos) << text;
  EXPECT_NE(text.find("output_linear_model no"), std::string::npos) << text;
  // Hidden entries remain settable by name, as lemke_pivot_type and lemke_cycle_limit are above.
  EXPECT_EQ(text.find("lemke_pivot_type"), std::string::npos);
  EXPECT_EQ(text.find("expand_tau"), std::string::npos);
  EXPECT_EQ(text.find("lemke_cycle_limit"), std::string::npos);
}

}  // namespace
}  // namespace lemke_test
