// Basis-level view of the factorization methods, side by side on the same
// bases: one factorization, 100 column replacements (each preceded by the
// solve with the entering column, as Lemke's method does) and a final
// solve, all through the Basis_* layer.  Every method is chosen as a user
// chooses it, with the option factorization_method, so each runs with its
// own default update limit (50 for dense and lusol, 100 for blu_lusol and
// umfpack).  Dense only at the sizes where its n x n array fits
// comfortably; blu_lusol over the project's LUSOL library (when the build
// names it) and umfpack over the system's library.
//
// Counters per iteration: the milliseconds of the factorization, of the 100
// solve-and-replace steps and of the final solve, the number of
// replacements that refactored, and update_vs_solve: one solve-and-replace
// step (mean) over the final solve.
//
// BM_GridLusol / BM_GridUmfpack: bases of the obstacle LCP on a k x k grid,
// J = [I | M | d] (M the 5-point Laplacian, d the covering column of ones),
// as Lemke's method meets them: the slack basis with d at the first point,
// then 300 replacements, each bringing in M's column of one point at the
// position of the next point along the grid lines (the solve with the
// entering column first, as Lemke's method does), then one solve.
// Counters as above.  BM_GridLusol's second argument
// 1 makes the growth check scan U after every update (the reference it
// must agree with), so that the cost of the check is read from the
// difference of the two rows.
//
// BM_UmfpackSamePattern: the umfpack method factoring a basis of the same
// pattern again, against a first factorization of that pattern (see there).
//
//   bench_basis --benchmark_filter=/20000
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tolmir_basis.h"
#include "tolmir_options.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "factor/basis.h"
#include "factor/basis_lusol.h"
#include "factor/basis_options.h"

namespace {

typedef std::vector<std::vector<std::pair<int, double>>> Columns;

// The rows by n matrix of the given columns (1-based row indices); the
// caller destroys it.
SparseMatrix *MakeMatrix(int rows, const Columns &cols) {
  int nnz = 0;
  for (auto &c : cols) nnz += static_cast<int>(c.size());
  const int columns = static_cast<int>(cols.size());
  SparseMatrix *J = SparseMatrix_Create(rows, columns, nnz);
  int pos = 0;
  for (int c = 0; c < columns; ++c) {
    IDenseVector_Array(J->col)[c] = pos + 1;
    IDenseVector_Array(J->len)[c] = static_cast<int>(cols[c].size());
    for (auto &e : cols[c]) {
      IDenseVector_Array(J->row)[pos] = e.first;
      DenseVector_Array(J->data)[pos] = e.second;
      ++pos;
    }
  }
  SparseMatrix_SetRows(J, rows);
  SparseMatrix_SetCols(J, columns);
  SparseMatrix_SetNonzeros(J, pos);
  return J;
}

// n rows, two candidate columns per row, each dominant in its row with up to
// three small entries in nearby rows (a banded, Jacobian-like pattern with
// moderate fill); columns r and n + r are dominant in row r.
struct Problem {
  int n;
  SparseMatrix *J;
  std::vector<int> start;  // basis 1..n
  explicit Problem(int size) : n(size) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> offset(-10, 10);
    std::uniform_real_distribution<double> small(-0.3, 0.3);
    Columns cols(2 * n);
    for (int c = 0; c < 2 * n; ++c) {
      const int r = c % n + 1;
      cols[c].push_back({r, 10.0 + c % 7});
      for (int k = 0; k < 3; ++k) {
        const int i = std::min(n, std::max(1, r + offset(rng)));
        bool used = false;
        for (auto &e : cols[c]) used = used || e.first == i;
        if (!used) cols[c].push_back({i, small(rng)});
      }
    }
    J = MakeMatrix(n, cols);
    for (int j = 1; j <= n; ++j) start.push_back(j);
  }
  ~Problem() { SparseMatrix_Destroy(J); }
};

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

// The replacements of one run: before step t, writes the entering column
// into basis (1-based array) and returns the position it enters at.
typedef std::function<int(int t, int *basis)> StepRule;

// One factorization of `start`, `steps` solve-and-replace steps chosen by
// `rule`, and one solve, through the method chosen by factorization_method
// (library: the file name for factorization_library_name, or null for the
// method's default).  growthScan 1: the LUSOL method's growth check scans U
// after every update.
void FactorReplaceSolve(benchmark::State &state, const char *method, const char *library,
                        SparseMatrix *J, const std::vector<int> &start, int steps,
                        const StepRule &rule, int growthScan) {
  const int n = static_cast<int>(start.size());
  Options *options = Options_Create();
  Options_Default(options);
  int given = 0;
  Basis_ParseLibraryName(library != nullptr ? library : "", &given);
  BasisOptions[OPT_FACTORIZATION_LIBRARY_NAME].intValue = library != nullptr ? given : 0;
  if (Options_Set(options, (std::string("factorization_method ") + method).c_str()) != 0) {
    state.SkipWithError("factorization_method rejected");
    Options_Destroy(options);
    return;
  }
  IDenseVector *basis = IDenseVector_Create(n);
  DenseVector *column = DenseVector_Create(n);
  DenseVector *x = DenseVector_Create(n);
  Basis *handle = Basis_Create(n, n, SparseMatrix_GetNonzeros(J));
  double factorMs = 0.0, updatesMs = 0.0, solveMs = 0.0;
  long refactors = 0;
  for (auto _ : state) {
    std::copy(start.begin(), start.end(), IDenseVector_Array(basis));
    IDenseVector_SetDimension(basis, n);
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Basis_Factor(handle, J, basis));
    factorMs += Milliseconds(t0);
    if (growthScan) static_cast<LUSOL_Method *>(handle->object)->growthScan = 1;
    t0 = std::chrono::steady_clock::now();
    for (int step = 0; step < steps; ++step) {
      const int position = rule(step, IDenseVector_Array(basis));
      SparseMatrix_Col(column, J, IDenseVector_Array(basis)[position - 1], nullptr);
      Basis_Solve(handle, x, column);
      const int status = Basis_Replace(handle, J, basis, position);
      if (status == BASIS_REFACTORED) ++refactors;
      benchmark::DoNotOptimize(status);
    }
    updatesMs += Milliseconds(t0);
    t0 = std::chrono::steady_clock::now();
    DenseVector_Fill(column, n, 1.0);
    Basis_Solve(handle, x, column);
    solveMs += Milliseconds(t0);
    benchmark::ClobberMemory();
  }
  state.counters["n"] = n;
  const auto perIteration = benchmark::Counter::kAvgIterations;
  state.counters["factor_ms"] = benchmark::Counter(factorMs, perIteration);
  state.counters["updates_ms"] = benchmark::Counter(updatesMs, perIteration);
  state.counters["solve_ms"] = benchmark::Counter(solveMs, perIteration);
  state.counters["update_vs_solve"] = updatesMs / steps / solveMs;
  state.counters["refactors"] = benchmark::Counter(static_cast<double>(refactors), perIteration);
  Basis_Destroy(handle);
  DenseVector_Destroy(x);
  DenseVector_Destroy(column);
  IDenseVector_Destroy(basis);
  int none = 0;
  Basis_ParseLibraryName("", &none);
  BasisOptions[OPT_FACTORIZATION_LIBRARY_NAME].intValue = 0;
  Options_Destroy(options);
}

// 100 random replacements on the banded problem: the entering column is
// the other candidate of the leaving column's dominant row.
void FactorReplaceSolve(benchmark::State &state, const char *method, const char *library) {
  Problem p(static_cast<int>(state.range(0)));
  const int n = p.n;
  std::mt19937 rng(7);
  const StepRule rule = [&](int, int *basis) {
    const int position = static_cast<int>(rng() % n) + 1;
    const int leaving = basis[position - 1];
    basis[position - 1] = leaving > n ? leaving - n : leaving + n;  // same dominant row
    return position;
  };
  FactorReplaceSolve(state, method, library, p.J, p.start, 100, rule, 0);
}

// The obstacle bases: columns 1..n the unit columns, n + p the Laplacian's
// column of point p, 2n + 1 the covering column; path is the order of the
// points along the grid lines (alternating direction row by row).
struct Grid {
  int k, n;
  SparseMatrix *J;
  std::vector<int> path;
  explicit Grid(int size) : k((int)std::lround(std::sqrt((double)size))), n(k * k) {
    Columns cols;
    for (int i = 1; i <= n; ++i) cols.push_back({{i, 1.0}});
    for (int y = 0; y < k; ++y)
      for (int x = 0; x < k; ++x) {
        const int c = y * k + x + 1;
        std::vector<std::pair<int, double>> col;
        if (y > 0) col.push_back({c - k, -1.0});
        if (x > 0) col.push_back({c - 1, -1.0});
        col.push_back({c, 4.0});
        if (x < k - 1) col.push_back({c + 1, -1.0});
        if (y < k - 1) col.push_back({c + k, -1.0});
        cols.push_back(col);
      }
    std::vector<std::pair<int, double>> ones;
    for (int i = 1; i <= n; ++i) ones.push_back({i, 1.0});
    cols.push_back(ones);
    J = MakeMatrix(n, cols);
    for (int y = 0; y < k; ++y)
      for (int t = 0; t < k; ++t) path.push_back(y * k + (y % 2 == 0 ? t : k - 1 - t) + 1);
  }
  ~Grid() { SparseMatrix_Destroy(J); }
};

// 300 replacements along the grid lines of the obstacle bases.
void GridUpdates(benchmark::State &state, const char *method, int growthScan) {
  Grid g(static_cast<int>(state.range(0)));
  const int n = g.n;
  std::vector<int> start;
  for (int p = 1; p <= n; ++p) start.push_back(p);
  start[g.path[0] - 1] = 2 * n + 1;
  const StepRule rule = [&](int t, int *basis) {
    const int position = g.path[t + 1];
    basis[position - 1] = n + g.path[t];
    return position;
  };
  FactorReplaceSolve(state, method, nullptr, g.J, start, std::min(300, n - 1), rule, growthScan);
}

void BM_GridLusol(benchmark::State &state) {
  GridUpdates(state, "lusol", static_cast<int>(state.range(1)));
}
void BM_GridUmfpack(benchmark::State &state) { GridUpdates(state, "umfpack", 0); }

BENCHMARK(BM_GridLusol)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridUmfpack)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The umfpack method factoring the same basis again, as the crash's retries
// with a larger proximal term and repeated factorizations of one basis do:
// two bases of the obstacle LCP, the Laplacian's columns (A) and the same
// with the first point's column replaced by its unit column (B), factored
// in the order A, A, B, B.  The first factorization of each pattern
// analyses it, the second reuses the analysis.  Counters: the milliseconds
// of a factorization of each kind and reused_vs_fresh, their ratio.
void BM_UmfpackSamePattern(benchmark::State &state) {
  Grid g(static_cast<int>(state.range(0)));
  const int n = g.n;
  Options *options = Options_Create();
  Options_Default(options);
  if (Options_Set(options, "factorization_method umfpack") != 0) {
    state.SkipWithError("factorization_method rejected");
    Options_Destroy(options);
    return;
  }
  std::vector<int> laplacian, unit;
  for (int p = 1; p <= n; ++p) laplacian.push_back(n + p);
  unit = laplacian;
  unit[0] = 1;
  IDenseVector *basis = IDenseVector_Create(n);
  Basis *handle = Basis_Create(n, n, SparseMatrix_GetNonzeros(g.J));
  double freshMs = 0.0, reusedMs = 0.0;
  for (auto _ : state) {
    for (const std::vector<int> *b : {&laplacian, &unit}) {
      for (int again = 0; again < 2; ++again) {
        std::copy(b->begin(), b->end(), IDenseVector_Array(basis));
        IDenseVector_SetDimension(basis, n);
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Basis_Factor(handle, g.J, basis));
        (again ? reusedMs : freshMs) += Milliseconds(t0);
      }
    }
  }
  state.counters["n"] = n;
  const auto perFactorization = benchmark::Counter::kAvgIterations;
  state.counters["fresh_ms"] = benchmark::Counter(freshMs / 2.0, perFactorization);
  state.counters["reused_ms"] = benchmark::Counter(reusedMs / 2.0, perFactorization);
  state.counters["reused_vs_fresh"] = freshMs > 0.0 ? reusedMs / freshMs : 0.0;
  Basis_Destroy(handle);
  IDenseVector_Destroy(basis);
  Options_Destroy(options);
}
BENCHMARK(BM_UmfpackSamePattern)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Dense(benchmark::State &state) { FactorReplaceSolve(state, "dense", nullptr); }
void BM_Lusol(benchmark::State &state) { FactorReplaceSolve(state, "lusol", nullptr); }
void BM_Umfpack(benchmark::State &state) { FactorReplaceSolve(state, "umfpack", nullptr); }

BENCHMARK(BM_Dense)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lusol)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
#if defined(TOLMIR_LUSOL_LIBRARY)
void BM_BluLusol(benchmark::State &state) {
  FactorReplaceSolve(state, "blu_lusol", TOLMIR_LUSOL_LIBRARY);
}
BENCHMARK(BM_BluLusol)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_Umfpack)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
