// Test fixtures for the tests that change process-wide state, so that no
// test sees what another one set.
#ifndef TOLMIR_TESTS_SUPPORT_DEFAULTS_TEST_H
#define TOLMIR_TESTS_SUPPORT_DEFAULTS_TEST_H

#include <gtest/gtest.h>

#include "tolmir_options.h"

namespace tolmir_test {

// Every test starts and ends with the general options at their defaults and
// the error service at its default record.
class DefaultsTest : public ::testing::Test {
 protected:
  // General options to their defaults, then the default error record.
  void SetUp() override;
  // The default error record, then the general options to their defaults.
  void TearDown() override;
};

// Every test has its own option set `options_` with the registered groups at
// their defaults; after the test the options are set to their defaults
// again (they are process-wide) and the set is destroyed.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Options *options_ = nullptr;
};

// As OptionsTest, with the solver and Lemke groups added as a host program
// adds them (Tolmir_AddOptions) before the defaults are stored.
class HostOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Options *options_ = nullptr;
};

}  // namespace tolmir_test

#endif
