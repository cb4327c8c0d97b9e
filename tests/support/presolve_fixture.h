// A test fixture for the presolve's shared state: OptionsTest with no
// reduction rounds installed, and a box LCP's MCP taken through a presolve
// run that sets the state up and stops there.
#ifndef TOLMIR_TESTS_SUPPORT_PRESOLVE_FIXTURE_H
#define TOLMIR_TESTS_SUPPORT_PRESOLVE_FIXTURE_H

#include <memory>

#include "core/mcp.h"
#include "support/defaults_test.h"
#include "support/lcp_oracle.h"

namespace tolmir_test {

class PresolveStateTest : public OptionsTest {
 protected:
  // OptionsTest's set-up, then an empty set of rounds.
  void SetUp() override;
  // Releases the fixture, restores the presolve's own rounds, then
  // OptionsTest's tear-down.
  void TearDown() override;
  // fx_ := a fixture of p, mcp_ := its new MCP, then MCP_Presolve(mcp_) with
  // the output captured.  Returns the presolve's termination code
  // (TERMINATION_CONTINUE when the state is set up).
  int Presolve(const lcp_oracle::BoxLcp &p);

  std::unique_ptr<lcp_oracle::LcpFixture> fx_;
  MCP *mcp_ = nullptr;
};

}  // namespace tolmir_test

#endif
