// Every problem of the library solved through the exported API at default
// options, each answer checked by the test's own min-map residual (F
// evaluated here at the returned point), against the known solutions where
// they are all known, and problems without solution refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "problems/problems.h"
#include "problems/solve_problem.h"

namespace tolmir_problems {
namespace {

const double kTolerance = kSolvedTolerance;

// The last lines of a log, for failure messages.
std::string Tail(const std::string &log, size_t lines = 40) {
  size_t pos = log.size();
  for (size_t k = 0; k < lines && pos > 0; ++k) {
    pos = log.rfind('\n', pos - 1);
    if (pos == std::string::npos) return log;
  }
  return log.substr(pos);
}

class SolveTest : public ::testing::TestWithParam<RegistryEntry> {};

// Solves the problem at default options (then `configure`, when given) and
// checks the answer.
void CheckSolve(const Problem &p, bool declareStructure,
                const std::function<void(Options *)> &configure = nullptr) {
  const SolveResult r = SolveProblem(p, true, configure, declareStructure);
  // TOLMIR_PROBLEMS_LOG=1 shows the solver's log of each solve.
  if (const char *show = std::getenv("TOLMIR_PROBLEMS_LOG")) {
    if (*show && *show != '0') std::printf("%s", r.log.c_str());
  }
  if (!p.hasSolution) {
    EXPECT_NE(r.code, 1) << "success reported on a problem without solution\n" << Tail(r.log);
    return;
  }
  std::vector<double> f(p.n);
  if (p.failureAllowed && r.code != 1) {
    // An honest stop without success; the point must indeed be no solution.
    EXPECT_GT(MinMapResidual(p, r.x.data()), kTolerance) << "a solution reported as failure";
    return;
  }
  ASSERT_EQ(r.code, 1) << Tail(r.log);
  ASSERT_EQ(p.function(r.x.data(), f.data()), 0) << "F undefined at the returned point";
  const double residual = MinMapResidual(p, r.x.data(), f.data());
  EXPECT_LE(residual, kTolerance) << Tail(r.log);
  // The F the record returns is F at the returned point.
  for (int i = 0; i < p.n; ++i) {
    ASSERT_NEAR(r.f[i], f[i], 1e-9 * (1.0 + std::fabs(f[i]))) << "F[" << i + 1 << "]";
  }
  if (p.solutionsComplete) {
    EXPECT_LE(DistanceToSolution(p, r.x.data()), p.solutionAccuracy);
  }
}

TEST_P(SolveTest, DefaultOptions) { CheckSolve(GetParam().make(), false); }

// The same with the Jacobian structure declared constant, so that the
// presolve reduces the problem before the solve and restores it after.
TEST_P(SolveTest, DefaultOptionsWithPresolveReductions) { CheckSolve(GetParam().make(), true); }

// The dense basis method on the problems small enough for it: singular bases
// met on the way (the textbook LP, Hilbert matrices, Mathiesen's model) are
// repaired as with the sparse methods instead of ending the process.
TEST_P(SolveTest, DenseBasisMethod) {
  const Problem p = GetParam().make();
  if (p.n > 400) GTEST_SKIP() << "n = " << p.n << " is beyond what the dense method is meant for";
  CheckSolve(p, false, [](Options *o) { ASSERT_EQ(Options_Set(o, "factorization_method dense"), 0); });
}

std::string EntryName(const ::testing::TestParamInfo<RegistryEntry> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Registry, SolveTest, ::testing::ValuesIn(TestProblems()), EntryName);

}  // namespace
}  // namespace tolmir_problems
