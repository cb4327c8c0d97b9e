// A threaded system BLAS runs on one thread while a solve is under way (the
// library's level-1 calls gain nothing from its threads, which spin on other
// cores after each call), and the host's setting is back after the solve.
#include <dlfcn.h>

#include <vector>

#include "engine/solve_fixture.h"

namespace solve_test {
namespace {

typedef int (*GetThreads)(void);
typedef void (*SetThreads)(int);

TEST_F(SolveTest, ThreadedBlasRunsOnOneThreadDuringASolveOnly) {
  GetThreads get = reinterpret_cast<GetThreads>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
  SetThreads set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
  if (get == nullptr || set == nullptr) GTEST_SKIP() << "the system BLAS has no thread setting";
  const int original = get();
  set(3);
  ASSERT_EQ(get(), 3);
  std::vector<int> seen;
  Problem p = CubicNcp({10, 10, 10});
  p.onFunction = [&](int, const double *) { seen.push_back(get()); };
  Outcome o = Solve(p);
  EXPECT_EQ(o.code, TERMINATION_SOLVED);
  EXPECT_LT(FischerResidual(p, o.x), 1e-6);
  ASSERT_FALSE(seen.empty());
  for (int threads : seen) EXPECT_EQ(threads, 1);
  EXPECT_EQ(get(), 3);
  set(original);
}

}  // namespace
}  // namespace solve_test
