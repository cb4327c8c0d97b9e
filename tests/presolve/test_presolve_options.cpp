// The presolve option group as a front end sees it: listing, defaults and the
// side effect of the cumulative iteration limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/general_options.h"
#include "presolve/presolve_options.h"
#include "support/capture_output.h"
#include "support/defaults_test.h"
#include "tolmir_options.h"

namespace {

class PresolveOptionsTest : public tolmir_test::OptionsTest {
 protected:
  // The listing's lines as a newline-framed text, so whole lines can be found.
  std::string Listing() {
    // The capture must exist before the display call, and its text is copied into the result
    // before it goes out of scope.
    tolmir_test::CaptureOutput out;
    Options_Display(options_);
    return "\n" + out.status();
  }
};

TEST_F(PresolveOptionsTest, ListsTheTwoVisibleOptionsAndHidesTheOthers) {
  std::string text = Listing();
  EXPECT_NE(text.find("\npresolve yes\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\noutput_presolve_level 1\n"), std::string::npos) << text;
  const char *hidden[] = {"presolve_implied", "presolve_project_implied", "presolve_tighten",
                          "presolve_recursive", "presolve_jacobian_tolerance",
                          "presolve_zero_tolerance"};
  // The space after the name ends it, so a longer name with the same beginning cannot match; the
  // values are left unchecked.
  for (const char *name : hidden)
    EXPECT_EQ(text.find(std::string("\n") + name + " "), std::string::npos) << name;

  // A failed set ends the test here, since the second listing would then show nothing new.
  ASSERT_EQ(Options_SetBoolean(options_, "output_hidden_options", 1), 0);
  text = Listing();
  for (const char *name : hidden)
    EXPECT_NE(text.find(std::string("\n") + name + " "), std::string::npos) << name;
}

TEST_F(PresolveOptionsTest, DefaultsAreStoredInPlace) {
  // One boolean and one double are moved off their defaults first, so their checks fail if
  // Options_Default leaves the array untouched.
  PresolveOptions[OPT_PRESOLVE].boolValue = 0;
  PresolveOptions[OPT_PRESOLVE_ZERO_TOLERANCE].doubleValue = 5;
  Options_Default(options_);
  EXPECT_EQ(PresolveOptions[OPT_PRESOLVE].boolValue, 1);
  EXPECT_EQ(PresolveOptions[OPT_PRESOLVE_IMPLIED].boolValue, 0);
  EXPECT_EQ(PresolveOptions[OPT_PRESOLVE_PROJECT_IMPLIED].boolValue, 1);
  EXPECT_EQ(PresolveOptions[OPT_PRESOLVE_TIGHTEN].boolValue, 0);
  EXPECT_EQ(PresolveOptions[OPT_PRESOLVE_RECURSIVE].boolValue, 1);
  EXPECT_EQ(PresolveOptions[OPT_PRESOLVE_JACOBIAN_TOLERANCE].doubleValue, 1e-12);
  EXPECT_EQ(PresolveOptions[OPT_PRESOLVE_ZERO_TOLERANCE].doubleValue, 1e-12);
  EXPECT_EQ(PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue, 1);
}

TEST_F(PresolveOptionsTest, ZeroCumulativeIterationLimitInAFileTurnsPresolveOff) {
  const std::string path = std::string(TOLMIR_BINARY_DIR) + "/presolve_options_test.opt";
  FILE *f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("* a comment line\ncumulative_iteration_limit 0\n", f);
  std::fclose(f);
  // Presolve has to be on before the read, or the final 0 would not show that the limit of 0
  // switched it off.
  ASSERT_EQ(PresolveOptions[OPT_PRESOLVE].boolValue, 1);
  int rc;
  {
    // The block ends the capture right after the read; rc is declared outside it to be checked
    // later.
    tolmir_test::CaptureOutput out;
    rc = Options_Read(options_, path.c_str());
  }
  std::remove(path.c_str());
  EXPECT_EQ(rc, 0);
  // The switch is read twice, from the array and by name through options_, and both must give 0.
  EXPECT_EQ(PresolveOptions[OPT_PRESOLVE].boolValue, 0);
  EXPECT_EQ(Options_GetBoolean(options_, "presolve"), 0);
}

}  // namespace
