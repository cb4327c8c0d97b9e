/*
 * Builds the solver state a line search test works on and releases it in TearDown, whether or not
 * Start ran.
 */
#include "support/search_fixture.h"

#include "support/vectors.h"
#include "tolmir_solver.h"

namespace tolmir_test {

void McpSearchTest::SetUp() {
  options_ = Options_Create();
  Tolmir_AddOptions(options_);
  Options_Default(options_);
}

void McpSearchTest::TearDown() {
  for (DenseVector *v : vectors_) DenseVector_Destroy(v);
  if (evaluation_ != nullptr) Evaluation_Destroy(evaluation_);
  if (mcp_ != nullptr) MCP_Destroy(mcp_);
  Options_Destroy(options_);
}

void McpSearchTest::Start(TestProblem &p) {
  mcp_ = MCP_Create(p.n, p.n * p.n);
  p.Install(mcp_);
  // A failure here returns from Start only, not from the test, leaving evaluation_ null.
  ASSERT_TRUE(StartMcp(mcp_));
  evaluation_ = CreateWorkingEvaluation(mcp_);
  // Starting already evaluates F, so clearing leaves only the search's own calls.
  p.functionCalls.clear();
}

DenseVector *McpSearchTest::Make(const std::vector<double> &v, int capacity) {
  vectors_.push_back(MakeVector(v, capacity));
  return vectors_.back();
}

}  // namespace tolmir_test
