// Lemke's method on sparse LCPs from the 2-D obstacle problem: a membrane on
// the unit square, fixed at the boundary, pressed down by a uniform load onto
// an obstacle with a bump in the middle.  With k x k interior grid points
// (n = k^2), M is the 5-point Laplacian (4 on the diagonal, -1 for each
// neighbour), q = -h^2 f the load and z >= psi the obstacle.
//
// Each run starts from the Lemke start (every w basic) and pivots with the
// default rule and the LUSOL basis method.  The number of pivots is capped
// (lemke_maximum_iteration_limit) so that the large sizes finish; the
// counters report the pivots made, seconds per pivot and the run's total
// time, so that the cost of one pivot can be read against n; basis_seconds
// is the part spent in the basis method (factor, update, solve) and
// other_seconds_per_pivot the rest of a pivot (ratio test, updates of the
// values, bookkeeping), which is linear in n.
//
// After the run, the basis method's current factors (those of the last
// basis) are timed through the basis functions: one solve (one_solve_ms,
// the mean of several) and one factorization of that basis
// (one_factor_ms).  pivot_vs_solve is seconds_per_pivot over one solve and
// basis_pivot_vs_solve the basis method's share of a pivot over one solve
// (a pivot makes two solves and one replacement; the replacements that
// refactor make up the rest).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "core/dense_vector.h"
#include "core/general_options.h"
#include "core/lcp.h"
#include "engine/lemke.h"
#include "engine/lemke_options.h"
#include "factor/basis.h"
#include "tolmir_options.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"
#include "tolmir_timer.h"

namespace {

struct Obstacle {
  int k = 0;
  int n = 0;
  double h = 0.0;
  std::vector<double> psi, q;
};

Obstacle MakeObstacle(int k) {
  Obstacle o;
  o.k = k;
  o.n = k * k;
  o.h = 1.0 / (k + 1);
  const double load = -20.0;  // downward
  o.psi.resize(o.n);
  o.q.resize(o.n);
  for (int j = 0; j < k; ++j) {
    for (int i = 0; i < k; ++i) {
      double x = (i + 1) * o.h - 0.5, y = (j + 1) * o.h - 0.5;
      o.psi[j * k + i] = 0.3 - 4.0 * (x * x + y * y);  // bump, below 0 near the boundary
      o.q[j * k + i] = -o.h * o.h * load;
    }
  }
  return o;
}

void ProblemSize(void *data, int *n, int *nnz) {
  const Obstacle &o = *static_cast<Obstacle *>(data);
  *n = o.n;
  *nnz = 5 * o.n;
}

void Bounds(void *data, int n, double *x, double *l, double *u) {
  const Obstacle &o = *static_cast<Obstacle *>(data);
  for (int i = 0; i < n; ++i) {
    x[i] = o.psi[i];
    l[i] = o.psi[i];
    u[i] = 1e20;
  }
}

void Model(void *data, int n, int *nnz, int *colStart, int *colLen, int *row, double *value, double *q) {
  const Obstacle &o = *static_cast<Obstacle *>(data);
  const int k = o.k;
  int e = 0;
  for (int j = 0; j < k; ++j) {
    for (int i = 0; i < k; ++i) {
      int c = j * k + i;
      colStart[c] = e + 1;
      auto put = [&](int r, double v) {
        row[e] = r + 1;
        value[e] = v;
        ++e;
      };
      if (j > 0) put(c - k, -1.0);
      if (i > 0) put(c - 1, -1.0);
      put(c, 4.0);
      if (i < k - 1) put(c + 1, -1.0);
      if (j < k - 1) put(c + k, -1.0);
      colLen[c] = e + 1 - colStart[c];
    }
  }
  *nnz = e;
  for (int i = 0; i < n; ++i) q[i] = o.q[i];
}

void Quiet(void *, int, const char *) {}

void BM_LemkeObstacle(benchmark::State &state) {
  const int k = static_cast<int>(std::lround(std::sqrt(static_cast<double>(state.range(0)))));
  Obstacle o = MakeObstacle(k);

  Output_Interface quiet = {nullptr, Quiet, nullptr};
  Output_SetInterface(&quiet);
  Options *options = Options_Create();
  Lemke_AddOptions(options);
  Options_Default(options);
  LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue = static_cast<int>(state.range(1));

  LCP_Interface record = {&o, ProblemSize, Bounds, Model, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  LCP_SetInterface(&record);
  LCP *lcp = LCP_Create(o.n, 5 * o.n);

  // Holding a reference keeps the state and the workspace's basis handle
  // between runs, so the handle's seconds tell the time spent in the basis
  // method apart from the rest of the pivots.
  Lemke_State *lemke = Lemke_Create(o.n, 5 * o.n);
  double pivots = 0.0, seconds = 0.0, basisSeconds = 0.0;
  int status = 0;
  for (auto _ : state) {
    Information info{};
    void *timer = Timer_Create();
    Timer_Start(timer);
    double basisBefore = lemke->basisHandle != nullptr ? lemke->basisHandle->seconds : 0.0;
    status = Lemke_Run(lcp, &info, timer);
    seconds += Timer_Query(timer);
    basisSeconds += lemke->basisHandle->seconds - basisBefore;
    Timer_Destroy(timer);
    pivots += info.majorIterations;
  }
  // The current factors through the basis functions.
  double solveSeconds = 0.0, factorSeconds = 0.0;
  if (lemke->basisHandle != nullptr && pivots > 0) {
    DenseVector *rhs = DenseVector_Create(o.n), *x = DenseVector_Create(o.n);
    for (int i = 0; i < o.n; ++i) DenseVector_Array(rhs)[i] = std::sin(1.0 + i);
    DenseVector_SetDimension(rhs, o.n);
    const int solves = 20;
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < solves; ++r) Basis_Solve(lemke->basisHandle, x, rhs);
    const auto t1 = std::chrono::steady_clock::now();
    Basis_Factor(lemke->basisHandle, lemke->A, lemke->basis);
    const auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(DenseVector_Array(x));
    solveSeconds = std::chrono::duration<double>(t1 - t0).count() / solves;
    factorSeconds = std::chrono::duration<double>(t2 - t1).count();
    DenseVector_Destroy(rhs);
    DenseVector_Destroy(x);
  }
  Lemke_Destroy();

  state.counters["n"] = o.n;
  state.counters["status"] = status;
  state.counters["pivots"] = benchmark::Counter(pivots, benchmark::Counter::kAvgIterations);
  state.counters["pivots_per_second"] = pivots > 0 ? pivots / seconds : 0.0;
  state.counters["seconds_per_pivot"] = pivots > 0 ? seconds / pivots : 0.0;
  state.counters["run_seconds"] = benchmark::Counter(seconds, benchmark::Counter::kAvgIterations);
  state.counters["basis_seconds"] = benchmark::Counter(basisSeconds, benchmark::Counter::kAvgIterations);
  state.counters["other_seconds_per_pivot"] = pivots > 0 ? (seconds - basisSeconds) / pivots : 0.0;
  state.counters["one_solve_ms"] = 1e3 * solveSeconds;
  state.counters["one_factor_ms"] = 1e3 * factorSeconds;
  if (solveSeconds > 0.0) {
    state.counters["pivot_vs_solve"] = seconds / pivots / solveSeconds;
    state.counters["basis_pivot_vs_solve"] = basisSeconds / pivots / solveSeconds;
  }

  LCP_Destroy(lcp);
  Options_Destroy(options);
  Output_Default();
}

// Arguments: n (rounded to a square), pivot cap.
BENCHMARK(BM_LemkeObstacle)
    ->Args({1000, 2000})
    ->Args({10000, 2000})
    ->Args({100000, 2000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
