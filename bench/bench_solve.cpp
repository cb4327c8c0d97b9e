// End-to-end cost of Tolmir_Solve on the 2-D nonlinear obstacle problem of
// the problem library (tests/problems/nonlinear_obstacle.cpp), at default
// options, for n = 10^4 and 10^5: wall time per solve, with the major
// iterations, the Lemke pivots and the seconds per major iteration as
// counters, so the cost of one major iteration can be read against n.
//
// Problem: on an nx x ny grid of the unit square (zero boundary values)
// find u >= 0 with F(u) = -Laplacian_h u + exp(u) - f complementary to u,
// f(x, y) = 50 sin(2 pi x) sin(2 pi y); the Jacobian is an M-matrix, so the
// problem has a unique solution.  The peer benchmark (bench/peers) solves
// the same problem against the peer solvers.
//
// Run by hand: bench_solve [--benchmark_filter=...].  The counter
// "residual" is the infinity norm of u - max(0, u - F(u)) at the returned
// point, computed by the problem library.
#include <benchmark/benchmark.h>

#include "problems/problems.h"
#include "problems/solve_problem.h"

namespace {

using tolmir_problems::MinMapResidual;
using tolmir_problems::NonlinearObstacle;
using tolmir_problems::Problem;
using tolmir_problems::SolveProblem;
using tolmir_problems::SolveResult;

void BM_SolveObstacle(benchmark::State &state) {
  const Problem problem = NonlinearObstacle(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  SolveResult r;
  for (auto _ : state) {
    // Every solve starts from a fresh option set at its defaults (the
    // schedule of restarts changes options); the time is Tolmir_Solve's.
    r = SolveProblem(problem, false);
    state.SetIterationTime(r.wallSeconds);
  }
  state.counters["n"] = problem.n;
  state.counters["code"] = r.code;
  state.counters["major"] = r.info.majorIterations;
  state.counters["pivots"] = r.info.minorIterations;
  state.counters["restarts"] = r.info.restarts;
  state.counters["s_per_major"] =
      r.info.majorIterations > 0 ? r.info.seconds / r.info.majorIterations : r.info.seconds;
  state.counters["residual"] = MinMapResidual(problem, r.x.data());
}

}  // namespace

// n = 100 x 100 = 10^4 and 250 x 400 = 10^5.
BENCHMARK(BM_SolveObstacle)->Args({100, 100})->Args({250, 400})->Unit(benchmark::kMillisecond)
    ->Iterations(1)->UseManualTime();

BENCHMARK_MAIN();
