// Basis-level view of the factorization methods: one factorization, 100
// column replacements (each preceded by the solve with the entering column,
// as Lemke's method does) and a final solve, all through the Basis_* layer.
// Dense only at the sizes where its n x n array fits comfortably.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tolmir_basis.h"
#include "tolmir_options.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "factor/basis.h"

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

void FactorReplaceSolve(benchmark::State &state, void (*install)(void)) {
  const int n = static_cast<int>(state.range(0));
  Options *options = Options_Create();
  Options_Default(options);
  install();
  Problem p(n);
  IDenseVector *basis = IDenseVector_Create(n);
  DenseVector *column = DenseVector_Create(n);
  DenseVector *x = DenseVector_Create(n);
  Basis *handle = Basis_Create(n, n, SparseMatrix_GetNonzeros(p.J));
  std::mt19937 rng(7);
  for (auto _ : state) {
    std::copy(p.start.begin(), p.start.end(), IDenseVector_Array(basis));
    IDenseVector_SetDimension(basis, n);
    benchmark::DoNotOptimize(Basis_Factor(handle, p.J, basis));
    for (int step = 0; step < 100; ++step) {
      const int position = static_cast<int>(rng() % n) + 1;
      const int leaving = IDenseVector_Array(basis)[position - 1];
      const int entering = leaving > n ? leaving - n : leaving + n;  // same dominant row
      SparseMatrix_Col(column, p.J, entering, nullptr);
      Basis_Solve(handle, x, column);
      IDenseVector_Array(basis)[position - 1] = entering;
      benchmark::DoNotOptimize(Basis_Replace(handle, p.J, basis, position));
    }
    DenseVector_Fill(column, n, 1.0);
    Basis_Solve(handle, x, column);
    benchmark::ClobberMemory();
  }
  state.counters["n"] = n;
  Basis_Destroy(handle);
  DenseVector_Destroy(x);
  DenseVector_Destroy(column);
  IDenseVector_Destroy(basis);
  Options_Destroy(options);
}

void BM_Dense(benchmark::State &state) { FactorReplaceSolve(state, Basis_Dense); }
void BM_Lusol(benchmark::State &state) { FactorReplaceSolve(state, Basis_LUSOL); }

BENCHMARK(BM_Dense)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lusol)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
