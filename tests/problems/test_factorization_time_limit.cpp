// The time limit inside a long factorization: a solve whose time limit
// passes while the sparse LU factorization runs ends there, with the
// time-limit code, instead of finishing the factorization first.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "problems/problems.h"
#include "problems/solve_problem.h"
#include "tolmir_timer.h"

namespace tolmir_problems {
namespace {

// A clock that advances one second at every question asked of any of its
// timers: a timer reads the questions asked since its start.
long questions = 0;
void *ClockCreate(void *) { return new long(0); }
void ClockDestroy(void *, void *timer) { delete static_cast<long *>(timer); }
void ClockStart(void *, void *timer) { *static_cast<long *>(timer) = questions; }
double ClockQuery(void *, void *timer) {
  return static_cast<double>(++questions - *static_cast<long *>(timer));
}
Timer_Interface countingClock = {nullptr, ClockCreate, ClockDestroy, ClockStart, ClockQuery};

// Installs the counting clock for the length of a test.
class FactorizationTimeLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    questions = 0;
    Timer_SetInterface(&countingClock);
  }
  void TearDown() override { Timer_Default(); }
};

// What every solve stopped by the clock must hand back: the time-limit
// code and its exit line, a point inside the bounds, and F at that point.
void ExpectStoppedByTheClock(const Problem &p, const SolveResult &r) {
  EXPECT_EQ(r.code, 5);
  EXPECT_NE(r.log.find("** EXIT - time limit."), std::string::npos);
  ASSERT_EQ(static_cast<int>(r.x.size()), p.n);
  std::vector<double> f(p.n);
  ASSERT_EQ(p.function(r.x.data(), f.data()), 0);
  for (int i = 0; i < p.n; ++i) {
    ASSERT_TRUE(std::isfinite(r.x[i]));
    ASSERT_GE(r.x[i], p.lower[i]);
    ASSERT_LE(r.x[i], p.upper[i]);
    ASSERT_NEAR(r.f[i], f[i], 1e-9 * (1.0 + std::fabs(f[i]))) << "F[" << i + 1 << "]";
  }
}

// The obstacle problem on an 80 x 80 grid: the crash's first factorization
// of the Jacobian asks the clock more than a hundred times.  With the limit
// at the hundredth question the solve ends inside that factorization: no
// crash iteration completes and F is evaluated only at the start.  (Were
// the clock read only between factorizations, the crash would take its two
// steps and Lemke's method its first pivots before the solve stopped.)
TEST_F(FactorizationTimeLimit, EndsTheSolveInsideTheCrashsFactorization) {
  const Problem p = Obstacle(80, 80);
  const SolveResult r =
      SolveProblem(p, true, [](Options *o) { ASSERT_EQ(Options_Set(o, "time_limit 100"), 0); });
  ExpectStoppedByTheClock(p, r);
  EXPECT_EQ(r.info.crashIterations, 0);
  EXPECT_EQ(r.info.majorIterations, 0);
  EXPECT_EQ(r.info.minorIterations, 0);
  EXPECT_EQ(r.functionCalls, 1);
  EXPECT_GT(MinMapResidual(p, r.x.data()), kSolvedTolerance);
}

// Without the crash the clock runs out in Lemke's method, at a pivot or
// inside one of its factorizations: each limit ends with the same clean
// stop.  The solve without a limit solves the problem.
TEST_F(FactorizationTimeLimit, EndsLemkesMethodAtAnyPoint) {
  const Problem p = Obstacle(40, 40);
  auto noCrash = [](Options *o, const std::string &limit) {
    ASSERT_EQ(Options_Set(o, "crash_method none"), 0);
    ASSERT_EQ(Options_Set(o, "crash_perturb no"), 0);
    ASSERT_EQ(Options_Set(o, limit.c_str()), 0);
  };
  const SolveResult full = SolveProblem(p, true, [&](Options *o) { noCrash(o, "time_limit 1e9"); });
  ASSERT_EQ(full.code, 1);
  EXPECT_LE(MinMapResidual(p, full.x.data()), kSolvedTolerance);
  for (int limit : {3, 40, 77, 150, 333, 1000}) {
    SCOPED_TRACE(limit);
    questions = 0;
    const SolveResult r = SolveProblem(
        p, true, [&](Options *o) { noCrash(o, "time_limit " + std::to_string(limit)); });
    ExpectStoppedByTheClock(p, r);
    EXPECT_LT(r.info.minorIterations, full.info.minorIterations);
  }
}

}  // namespace
}  // namespace tolmir_problems
