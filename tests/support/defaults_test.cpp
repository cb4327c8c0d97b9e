/*
 * Each fixture resets the shared settings on both sides of a test, so neither an earlier test nor
 * a test that fails midway leaves its changes to the next one.
 */
#include "support/defaults_test.h"

#include "core/general_options.h"
#include "tolmir_error.h"
#include "tolmir_solver.h"

namespace tolmir_test {

void DefaultsTest::SetUp() {
  GeneralOptions_SetDefaults();
  Error_Default();
}

void DefaultsTest::TearDown() {
  Error_Default();
  GeneralOptions_SetDefaults();
}

void OptionsTest::SetUp() {
  options_ = Options_Create();
  Options_Default(options_);
}

void OptionsTest::TearDown() {
  // The reset goes through the set, so it has to come before the set is destroyed.
  Options_Default(options_);
  Options_Destroy(options_);
}

void HostOptionsTest::SetUp() {
  options_ = Options_Create();
  Tolmir_AddOptions(options_);
  Options_Default(options_);
}

void HostOptionsTest::TearDown() {
  Options_Default(options_);
  Options_Destroy(options_);
}

}  // namespace tolmir_test
