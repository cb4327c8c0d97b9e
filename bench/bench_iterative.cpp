// GMRES with the ILU preconditioner against a direct sparse LU solve
// (the LUSOL basis method: factor, then one solve) on 5-point Laplacians of
// g x g grids, n = g^2 from 10^3 to 10^6, so that the crossover in time and
// memory shows.  Both solves of one size run in the same benchmark
// iteration; reported per size:
//   lusol_s, gmres_s        seconds of each solve (the ILU setup included)
//   time_ratio              gmres_s / lusol_s (below 1: the iteration wins)
//   lusol_MiB, gmres_MiB    peak bytes the library held during each solve
//                           (its memory service counts them), in MiB
//   memory_ratio            gmres_MiB / lusol_MiB
//   gmres_iterations        GMRES steps; gmres_status 0 solved
//   lusol_res, gmres_res    ||b - A x|| / ||b|| of each answer
// The ILU drops entries below ilu_drop_tolerance (argument drop: 1e-2,
// 1e-4); GMRES restarts every 100 steps (gmres_update_frequency).  The
// GMRES family holds 206 vectors of n doubles whatever the restart depth.
//
//   bench_iterative --benchmark_filter='g:316'
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tolmir_basis.h"
#include "tolmir_memory.h"
#include "core/dense_vector.h"
#include "core/general_options.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "core/workspace.h"
#include "extra/iterative_solvers.h"
#include "extra/preconditioners.h"
#include "factor/basis.h"
#include "factor/basis_options.h"

namespace {

// A memory service that keeps each block's size in front of it and tracks
// the bytes held and their peak.
struct Counter {
  long long held = 0;
  long long peak = 0;
} counter;

void *CountedAllocate(void *, unsigned int size) {
  auto *block = static_cast<long long *>(std::malloc(size + sizeof(long long) * 2));
  if (block == nullptr) return nullptr;
  block[0] = size;
  counter.held += size;
  if (counter.held > counter.peak) counter.peak = counter.held;
  return block + 2;
}

void CountedFree(void *, void *p) {
  if (p == nullptr) return;
  long long *block = static_cast<long long *>(p) - 2;
  counter.held -= block[0];
  std::free(block);
}

Memory_Interface countedMemory = {nullptr, CountedAllocate, CountedAllocate, CountedFree,
                                  CountedFree};

// The Laplacian of a g x g grid in compressed columns (rows sorted).
SparseMatrix *Laplacian(int g) {
  const int n = g * g;
  SparseMatrix *A = SparseMatrix_Create(n, n, 5 * n);
  int pos = 0;
  for (int y = 0; y < g; ++y) {
    for (int x = 0; x < g; ++x) {
      const int j = y * g + x + 1;
      A->col->data[j - 1] = pos + 1;
      auto put = [&](int row, double v) {
        A->row->data[pos] = row;
        A->data->data[pos] = v;
        ++pos;
      };
      if (y > 0) put(j - g, -1.0);
      if (x > 0) put(j - 1, -1.0);
      put(j, 4.0);
      if (x < g - 1) put(j + 1, -1.0);
      if (y < g - 1) put(j + g, -1.0);
      A->len->data[j - 1] = pos + 1 - A->col->data[j - 1];
    }
  }
  SparseMatrix_SetRows(A, n);
  SparseMatrix_SetCols(A, n);
  SparseMatrix_SetNonzeros(A, pos);
  return A;
}

double RelativeResidual(const SparseMatrix *A, const DenseVector *b, const DenseVector *x) {
  const int n = b->size;
  std::vector<double> r(b->data, b->data + n);
  for (int j = 0; j < n; ++j)
    for (int t = A->col->data[j] - 1; t < A->col->data[j] - 1 + A->len->data[j]; ++t)
      r[A->row->data[t] - 1] -= A->data->data[t] * x->data[j];
  double rr = 0.0, bb = 0.0;
  for (int i = 0; i < n; ++i) {
    rr += r[i] * r[i];
    bb += b->data[i] * b->data[i];
  }
  return std::sqrt(rr / bb);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_GmresIluVsLusol(benchmark::State &state) {
  const int g = static_cast<int>(state.range(0));
  const double drop = state.range(1) == 2 ? 1e-2 : 1e-4;
  const int n = g * g;
  GeneralOptions_SetDefaults();
  Basis_SetDefaults();  // LUSOL
  Memory_SetInterface(&countedMemory);
  SparseMatrix *A = Laplacian(g);
  DenseVector *b = DenseVector_Create(n);
  DenseVector_SetSize(b, n);
  for (int i = 0; i < n; ++i) b->data[i] = 1.0 + std::sin(0.01 * i);
  DenseVector *x = DenseVector_Create(n);
  IDenseVector *list = IDenseVector_Create(n);
  IDenseVector_Sequence(list, n, 1, 1);
  double lusolSeconds = 0.0, gmresSeconds = 0.0, lusolMiB = 0.0, gmresMiB = 0.0;
  double lusolResidual = 0.0, gmresResidual = 0.0;
  IterativeParameters params = {1e-10, 0.0, 0.0, 2000, 0, 0, 0, 1};
  for (auto _ : state) {
    // Direct: factor and solve with the LUSOL method.
    const long long base1 = counter.held;
    counter.peak = base1;
    auto t0 = std::chrono::steady_clock::now();
    Basis *basis = Basis_Create(n, n, SparseMatrix_GetNonzeros(A));
    if (Basis_Factor(basis, A, list) != 0) state.SkipWithError("LUSOL found the matrix singular");
    Basis_Solve(basis, x, b);
    lusolSeconds = Seconds(t0);
    lusolMiB = (counter.peak - base1) / 1048576.0;
    lusolResidual = RelativeResidual(A, b, x);
    Basis_Destroy(basis);

    // GMRES with the right ILU preconditioner (its own workspace pool).
    GeneralOptions[OPT_ILU_DROP_TOLERANCE].doubleValue = drop;
    GeneralOptions[OPT_ILU_PERTURBATION].doubleValue = 0.0;
    const long long base2 = counter.held;
    counter.peak = base2;
    t0 = std::chrono::steady_clock::now();
    Workspace_Create(n, SparseMatrix_GetNonzeros(A));
    Preconditioner pc;
    Preconditioner_ILURight(&pc);
    params.startGiven = 0;
    GMRES(&params, &pc, A, b, x);
    gmresSeconds = Seconds(t0);
    gmresMiB = (counter.peak - base2) / 1048576.0;
    gmresResidual = RelativeResidual(A, b, x);
    Workspace_Destroy();
  }
  state.counters["n"] = n;
  state.counters["lusol_s"] = lusolSeconds;
  state.counters["gmres_s"] = gmresSeconds;
  state.counters["time_ratio"] = gmresSeconds / lusolSeconds;
  state.counters["lusol_MiB"] = lusolMiB;
  state.counters["gmres_MiB"] = gmresMiB;
  state.counters["memory_ratio"] = gmresMiB / lusolMiB;
  state.counters["gmres_iterations"] = params.iterations;
  state.counters["gmres_status"] = params.status;
  state.counters["lusol_res"] = lusolResidual;
  state.counters["gmres_res"] = gmresResidual;
  IDenseVector_Destroy(list);
  DenseVector_Destroy(x);
  DenseVector_Destroy(b);
  SparseMatrix_Destroy(A);
  Memory_Default();
}

}  // namespace

BENCHMARK(BM_GmresIluVsLusol)
    ->ArgNames({"g", "drop"})
    ->ArgsProduct({{32, 100, 316, 1000}, {2, 4}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
