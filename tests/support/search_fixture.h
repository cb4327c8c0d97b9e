// A test fixture for the line searches: an option set with the solver's
// groups at their defaults, an MCP started from a TestProblem with a working
// evaluation record, and the vectors a search needs, all released after
// the test.
#ifndef TOLMIR_TESTS_SUPPORT_SEARCH_FIXTURE_H
#define TOLMIR_TESTS_SUPPORT_SEARCH_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/mcp.h"
#include "support/mcp_fixture.h"
#include "tolmir_options.h"

namespace tolmir_test {

class McpSearchTest : public ::testing::Test {
 protected:
  // options_ := a new set with Tolmir_AddOptions, at its defaults.
  void SetUp() override;
  // Destroys the vectors, the evaluation record, the MCP and the set.
  void TearDown() override;
  // Starts the problem as the presolve driver would (p must outlive the
  // test), creates the working evaluation record and clears p's record of
  // function calls.
  void Start(TestProblem &p);
  // A vector holding v (capacity at least `capacity`), released after the
  // test.
  DenseVector *Make(const std::vector<double> &v, int capacity = 0);

  Options *options_ = nullptr;
  MCP *mcp_ = nullptr;
  Evaluation *evaluation_ = nullptr;
  std::vector<DenseVector *> vectors_;
};

}  // namespace tolmir_test

#endif
