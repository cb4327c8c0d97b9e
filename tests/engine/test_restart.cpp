// The refusal rules of the restarts.
#include <gtest/gtest.h>

#include <string>

#include "engine/restart.h"
#include "engine/solve_fixture.h"
#include "engine/solver.h"

namespace solve_test {
namespace {

using RestartTest = SolveTest;

TEST_F(RestartTest, RefusalsByLimitAndByTheScheduleLength) {
  Tolmir_Create(1, 1);
  SolverState *s = SolverState_Global;
  struct Case {
    int limit;
    int granted;
    bool message;
  } cases[] = {
      {0, 0, true},    // restart_limit 0: the first failure is refused with the message
      {2, 2, true},    // two granted, limit 2
      {10, 3, false},  // a fourth restart: refused silently
      {3, 5, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.limit * 100 + c.granted);
    out_->clear();
    Set(Format("restart_limit %d", c.limit).c_str());
    out_->clear();
    s->restarts = c.granted;
    EXPECT_EQ(Tolmir_Restart(nullptr), 0);
    EXPECT_EQ(out_->status(), c.message ? "  ** WARNING **\nToo many restarts.\n" : "");
    EXPECT_EQ(out_->status().find("Restart Log"), std::string::npos);
    EXPECT_EQ(s->restarts, c.granted);
  }
  Tolmir_Destroy();
}

}  // namespace
}  // namespace solve_test
