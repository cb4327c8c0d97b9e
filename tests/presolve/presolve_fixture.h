// Shared pieces of the presolve and postsolve tests: a fixture that gives each
// test default options and the built-in reduction rounds, a small mixed-bound
// problem and a reader of DenseVector contents.
#ifndef TOLMIR_TESTS_PRESOLVE_PRESOLVE_FIXTURE_H
#define TOLMIR_TESTS_PRESOLVE_PRESOLVE_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "core/dense_vector.h"
#include "presolve/presolve.h"
#include "support/defaults_test.h"
#include "support/lcp_oracle.h"
#include "support/vectors.h"
#include "tolmir_options.h"

namespace presolve_test {

// Default options and the built-in rounds before and after each test.
class DefaultOptionsTest : public tolmir_test::OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    Presolve_SetRounds(nullptr);
  }
  void TearDown() override {
    Presolve_SetRounds(nullptr);
    OptionsTest::TearDown();
  }
};

// A positive definite 4 x 4 problem with one bounded, one free, one boxed
// variable and one with a lower bound only.
inline lcp_oracle::BoxLcp FourVariables() {
  const double inf = 1e20;
  return lcp_oracle::BoxLcp(4,
                            {4, 1, 0, 1,  //
                             1, 3, 1, 0,  //
                             0, 1, 2, 0,  //
                             1, 0, 0, 5},
                            {-1, 2, -3, 1}, {0, -inf, 0, -2}, {inf, inf, 1, inf});
}

// The entries 1..dimension of v.
using tolmir_test::Values;

}  // namespace presolve_test

#endif
