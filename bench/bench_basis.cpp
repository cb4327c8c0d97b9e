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
// solve-and-replace steps and of the final solve, and the number of
// replacements that refactored.
//
//   bench_basis --benchmark_filter=/20000
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "tolmir_basis.h"
#include "tolmir_options.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "factor/basis.h"
#include "factor/basis_options.h"

namespace {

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
    std::vector<std::vector<std::pair<int, double>>> cols(2 * n);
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
    int nnz = 0;
    for (auto &c : cols) nnz += static_cast<int>(c.size());
    J = SparseMatrix_Create(n, 2 * n, nnz);
    int pos = 0;
    for (int c = 0; c < 2 * n; ++c) {
      IDenseVector_Array(J->col)[c] = pos + 1;
      IDenseVector_Array(J->len)[c] = static_cast<int>(cols[c].size());
      for (auto &e : cols[c]) {
        IDenseVector_Array(J->row)[pos] = e.first;
        DenseVector_Array(J->data)[pos] = e.second;
        ++pos;
      }
    }
    SparseMatrix_SetRows(J, n);
    SparseMatrix_SetCols(J, 2 * n);
    SparseMatrix_SetNonzeros(J, pos);
    for (int j = 1; j <= n; ++j) start.push_back(j);
  }
  ~Problem() { SparseMatrix_Destroy(J); }
};

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

// method: the keyword of factorization_method; library: the file name for
// factorization_library_name, or null for the method's default.
void FactorReplaceSolve(benchmark::State &state, const char *method, const char *library) {
  const int n = static_cast<int>(state.range(0));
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
  Problem p(n);
  IDenseVector *basis = IDenseVector_Create(n);
  DenseVector *column = DenseVector_Create(n);
  DenseVector *x = DenseVector_Create(n);
  Basis *handle = Basis_Create(n, n, SparseMatrix_GetNonzeros(p.J));
  std::mt19937 rng(7);
  double factorMs = 0.0, updatesMs = 0.0, solveMs = 0.0;
  long refactors = 0;
  for (auto _ : state) {
    std::copy(p.start.begin(), p.start.end(), IDenseVector_Array(basis));
    IDenseVector_SetDimension(basis, n);
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Basis_Factor(handle, p.J, basis));
    factorMs += Milliseconds(t0);
    t0 = std::chrono::steady_clock::now();
    for (int step = 0; step < 100; ++step) {
      const int position = static_cast<int>(rng() % n) + 1;
      const int leaving = IDenseVector_Array(basis)[position - 1];
      const int entering = leaving > n ? leaving - n : leaving + n;  // same dominant row
      SparseMatrix_Col(column, p.J, entering, nullptr);
      Basis_Solve(handle, x, column);
      IDenseVector_Array(basis)[position - 1] = entering;
      const int status = Basis_Replace(handle, p.J, basis, position);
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
