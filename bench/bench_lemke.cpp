// Lemke's method on sparse LCPs from the 2-D obstacle problem: a membrane on
// the unit square, fixed at the boundary, pressed down by a uniform load onto
// an obstacle with a bump in the middle.  With k x k interior grid points
// (n = k^2), M is the 5-point Laplacian (4 on the diagonal, -1 for each
// neighbour), q = -h^2 f the load and z >= psi the obstacle.
//
// Each run starts from the Lemke start (every w basic) and pivots with the
// default rule and the basis method of the arguments.  The number of pivots is capped
// (lemke_maximum_iteration_limit) so that the large sizes finish; the
// counters report the pivots made, seconds per pivot and the run's total
// time, so that the cost of one pivot can be read against n; basis_seconds
// is the part spent in the basis method (factor, update, solve) and
// other_seconds_per_pivot the rest of a pivot (ratio test, updates of the
// values, bookkeeping), which is linear in n.
//
// After the run, the basis method's current factors (those of the last
// basis) are timed through the basis functions: one solve (one_solve_ms,
// the median of several, so that a moment of load on a shared machine does
// not count) and one factorization of that basis (one_factor_ms).
// pivot_vs_solve is seconds_per_pivot over one solve and
// basis_pivot_vs_solve the basis method's share of a pivot over one solve
// (a pivot makes one solve and one replacement; the replacements that
// refactor are followed by a solve for the basic values), split into
// refactor_vs_solve (the replacements that refactored), update_vs_solve
// (the others) and solves_vs_solve (every solve of the run), each per pivot
// over one solve.  A run of 2000 pivots ends right after a refactorization
// at the default update limit, so one solve is a solve with fresh factors:
// the run's solves, made with up to 49 updates stored, cost more.
// refactorizations counts the replacements that refactored in one run
// (factorization_update_limit ones included).  The figures quoted are the
// medians of --benchmark_repetitions=5, since one run's reference solve can
// fall into a moment of load on a shared machine.
//
// Arguments: n, pivot cap, method (0 the built-in LU, 1 umfpack), check.
// With check 1 every solve of the run is checked against the basis matrix
// (worst_residual: the largest ||B x - b||inf / (||B||inf ||x||inf +
// ||b||inf) over the run; the timings of such a run include the checks).
// With the umfpack method, umfpack_solve_ms is one UMFPACK solve with the
// same factors (no Schur correction) and solve_vs_umfpack one solve of the
// method over it; in check runs run_solve_vs_umfpack is the same ratio
// over all the solves of the run (each right-hand side solved both ways).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "core/dense_vector.h"
#include "core/general_options.h"
#include "core/lcp.h"
#include "engine/lemke.h"
#include "engine/lemke_options.h"
#include "factor/basis.h"
#include "factor/basis_lusol.h"
#include "factor/basis_umfpack.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "tolmir_options.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"
#include "tolmir_timer.h"
// The obstacle LCP and the solve residual, shared with the basis tests.
#include "../tests/factor/lemke_obstacle.h"

namespace {

using namespace lemke_obstacle;

void Quiet(void *, int, const char *) {}

// A basis method that forwards to another one and checks every solve
// against the basis matrix of the last factor or replace (the J and basis
// the caller passed, which Lemke's state keeps in place).
struct Checked {
  Basis_Interface *inner = nullptr;
  SparseMatrix *J = nullptr;
  IDenseVector *basis = nullptr;
  double worst = 0.0;
  int refactorizations = 0;
  double solveSeconds = 0.0, umfpackSeconds = 0.0;  // check runs: over all solves
  double refactorSeconds = 0.0, updateSeconds = 0.0;  // replacements that refactored, or not
  std::vector<double> scratch;
};
Checked checked;

void *CheckedCreate(int m, int n, int nnz) { return checked.inner->create(m, n, nnz); }
void CheckedDestroy(void *o) { checked.inner->destroy(o); }
void CheckedSize(void *o, int m, int n, int nnz) { checked.inner->size(o, m, n, nnz); }
int CheckedFactor(void *o, SparseMatrix *J, IDenseVector *basis) {
  checked.J = J;
  checked.basis = basis;
  return checked.inner->factor(o, J, basis);
}
int CheckedReplace(void *o, SparseMatrix *J, IDenseVector *basis, int position) {
  checked.J = J;
  checked.basis = basis;
  const auto r0 = std::chrono::steady_clock::now();
  const int status = checked.inner->replace(o, J, basis, position);
  const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count();
  (status == 1 ? checked.refactorSeconds : checked.updateSeconds) += dt;
  checked.refactorizations += status == 1;
  return status;
}
int CheckedSolve(void *o, DenseVector *x, DenseVector *rhs) {
  const auto t0 = std::chrono::steady_clock::now();
  const int status = checked.inner->solve(o, x, rhs);
  const auto t1 = std::chrono::steady_clock::now();
  checked.solveSeconds += std::chrono::duration<double>(t1 - t0).count();
  if (checked.inner == UMFPACK_Interface()) {
    // The same right-hand side through UMFPACK alone, into a scratch vector.
    auto *obj = static_cast<UMFPACK_Method *>(o);
    checked.scratch.resize(obj->n);
    const auto u0 = std::chrono::steady_clock::now();
    reinterpret_cast<UMFPACK_SolveType>(UMFPACK_SolveProcedure)(
        0, obj->Ap, obj->Ai, obj->Ax, checked.scratch.data(), DenseVector_Array(rhs), obj->Numeric,
        obj->Control, obj->Info);
    const auto u1 = std::chrono::steady_clock::now();
    checked.umfpackSeconds += std::chrono::duration<double>(u1 - u0).count();
  }
  if (checked.J != nullptr) checked.worst = std::max(checked.worst, SolveResidual(checked.J, checked.basis, x, rhs));
  return status;
}
int CheckedNumSingular(void *o) { return checked.inner->num_singular(o); }
void CheckedGetSingular(void *o, int k, int *row, int *position) {
  checked.inner->get_singular(o, k, row, position);
}
// Times only (no residuals).
int CountingSolve(void *o, DenseVector *x, DenseVector *rhs) {
  const auto t0 = std::chrono::steady_clock::now();
  const int status = checked.inner->solve(o, x, rhs);
  checked.solveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return status;
}
Basis_Interface checkedInterface = {CheckedCreate,  CheckedDestroy, CheckedSize,
                                    CheckedFactor,  CheckedReplace, CheckedSolve,
                                    nullptr,        CheckedNumSingular, CheckedGetSingular,
                                    nullptr};

void BM_LemkeObstacle(benchmark::State &state) {
  const int k = static_cast<int>(std::lround(std::sqrt(static_cast<double>(state.range(0)))));
  Obstacle o = MakeObstacle(k);

  Output_Interface quiet = {nullptr, Quiet, nullptr};
  Output_SetInterface(&quiet);
  Options *options = Options_Create();
  Lemke_AddOptions(options);
  Options_Default(options);
  LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue = static_cast<int>(state.range(1));
  const bool umfpack = state.range(2) == 1, check = state.range(3) == 1;
  if (umfpack) Options_Set(options, "factorization_method umfpack");
  checked = Checked{};
  checked.inner = Basis_GetInterface();
  checkedInterface.solve = check ? CheckedSolve : CountingSolve;
  Basis_SetInterface(&checkedInterface);

  LCP_Interface record = Interface(&o);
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
  double solveSeconds = 0.0, factorSeconds = 0.0, umfpackSeconds = 0.0;
  if (lemke->basisHandle != nullptr && pivots > 0) {
    DenseVector *rhs = DenseVector_Create(o.n), *x = DenseVector_Create(o.n);
    for (int i = 0; i < o.n; ++i) DenseVector_Array(rhs)[i] = std::sin(1.0 + i);
    DenseVector_SetDimension(rhs, o.n);
    // The median of single solves, so that a moment of load on the
    // (shared) machine does not count.  The check wrapper is left out.
    Basis_Interface *method = lemke->basisHandle->method;
    lemke->basisHandle->method = checked.inner;
    const int solves = 31;
    std::vector<double> times;
    for (int r = 0; r < solves; ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      Basis_Solve(lemke->basisHandle, x, rhs);
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    solveSeconds = times[solves / 2];
    const auto t1 = std::chrono::steady_clock::now();
    Basis_Factor(lemke->basisHandle, lemke->A, lemke->basis);
    const auto t2 = std::chrono::steady_clock::now();
    lemke->basisHandle->method = method;
    benchmark::DoNotOptimize(DenseVector_Array(x));
    factorSeconds = std::chrono::duration<double>(t2 - t1).count();
    if (umfpack) {
      // One UMFPACK solve with the same factors, without the Schur correction.
      auto *obj = static_cast<UMFPACK_Method *>(lemke->basisHandle->object);
      auto solve = reinterpret_cast<UMFPACK_SolveType>(UMFPACK_SolveProcedure);
      times.clear();
      for (int r = 0; r < solves; ++r) {
        const auto u0 = std::chrono::steady_clock::now();
        solve(0, obj->Ap, obj->Ai, obj->Ax, DenseVector_Array(x), DenseVector_Array(rhs), obj->Numeric,
              obj->Control, obj->Info);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - u0).count());
      }
      std::sort(times.begin(), times.end());
      umfpackSeconds = times[solves / 2];
    }
    DenseVector_Destroy(rhs);
    DenseVector_Destroy(x);
  }
  Lemke_Destroy();
  Basis_SetInterface(checked.inner);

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
  state.counters["refactorizations"] =
      benchmark::Counter(checked.refactorizations, benchmark::Counter::kAvgIterations);
  if (solveSeconds > 0.0 && pivots > 0) {
    // The basis method's share split up, per pivot in units of one solve.
    state.counters["refactor_vs_solve"] = checked.refactorSeconds / pivots / solveSeconds;
    state.counters["update_vs_solve"] = checked.updateSeconds / pivots / solveSeconds;
    state.counters["solves_vs_solve"] = checked.solveSeconds / pivots / solveSeconds;
  }
  if (check) state.counters["worst_residual"] = checked.worst;
  if (checked.umfpackSeconds > 0.0)
    state.counters["run_solve_vs_umfpack"] = checked.solveSeconds / checked.umfpackSeconds;
  if (umfpackSeconds > 0.0) {
    state.counters["umfpack_solve_ms"] = 1e3 * umfpackSeconds;
    state.counters["solve_vs_umfpack"] = solveSeconds / umfpackSeconds;
  }

  LCP_Destroy(lcp);
  Options_Destroy(options);
  Output_Default();
}

// Arguments: n (rounded to a square), pivot cap, method, check.
BENCHMARK(BM_LemkeObstacle)
    ->Args({1000, 2000, 0, 0})
    ->Args({10000, 2000, 0, 0})
    ->Args({100000, 2000, 0, 0})
    ->Args({10000, 2000, 0, 1})
    ->Args({100000, 2000, 0, 1})
    ->Args({10000, 2000, 1, 0})
    ->Args({100000, 2000, 1, 0})
    ->Args({10000, 2000, 1, 1})
    ->Args({100000, 2000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
