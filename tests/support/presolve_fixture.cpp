/*
 * Runs each test with null presolve rounds, so Presolve stops at the prepared state, and TearDown
 * reinstates the default rounds for later tests.
 */
#include "support/presolve_fixture.h"

#include "presolve/presolve.h"
#include "support/capture_output.h"

namespace tolmir_test {

void PresolveStateTest::SetUp() {
  OptionsTest::SetUp();
  PresolveRounds none = {nullptr, nullptr, nullptr};
  Presolve_SetRounds(&none);
}

void PresolveStateTest::TearDown() {
  fx_.reset();
  Presolve_SetRounds(nullptr);
  OptionsTest::TearDown();
}

int PresolveStateTest::Presolve(const lcp_oracle::BoxLcp &p) {
  fx_.reset(new lcp_oracle::LcpFixture(p));
  // A second call replaces the fixture, so mcp_ must be refreshed.
  mcp_ = fx_->Create();
  CaptureOutput out;
  return MCP_Presolve(mcp_);
}

}  // namespace tolmir_test
