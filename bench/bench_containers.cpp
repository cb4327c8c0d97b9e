// Micro-benchmarks of the sparse products and of the clones through an
// index map, at n = 10^4 and 10^6 with a few entries per column.  Each
// reports the time per stored entry (per element for the vector clone) as
// "per_entry", so that later changes can be compared.  Run by hand.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "core/sparse_matrix_numerics.h"

namespace {

const int kPerColumn = 4;

// A random n x n matrix with kPerColumn entries per column (unsorted rows),
// stored compactly in column order.
SparseMatrix *RandomMatrix(int n, int extraCols = 0, int extraNonzeros = 0) {
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> row(1, n);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  const int nnz = n * kPerColumn;
  SparseMatrix *m = SparseMatrix_Create(n, n + extraCols, nnz + extraNonzeros);
  for (int j = 0; j < n; ++j) {
    m->col->data[j] = j * kPerColumn + 1;
    m->len->data[j] = kPerColumn;
    for (int t = 0; t < kPerColumn; ++t) {
      m->row->data[j * kPerColumn + t] = row(gen);
      m->data->data[j * kPerColumn + t] = value(gen);
    }
  }
  SparseMatrix_SetRows(m, n);
  SparseMatrix_SetCols(m, n);
  SparseMatrix_SetNonzeros(m, nnz);
  return m;
}

DenseVector *RandomVector(int n) {
  std::mt19937 gen(777);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  DenseVector *v = DenseVector_Create(n);
  for (int i = 0; i < n; ++i) v->data[i] = value(gen);
  v->size = n;
  return v;
}

// A renumbering that drops every tenth position and keeps the rest in order.
IDenseVector *DroppingMap(int n) {
  IDenseVector *map = IDenseVector_Create(n);
  int next = 0;
  for (int i = 0; i < n; ++i) map->data[i] = (i % 10 == 9) ? 0 : ++next;
  map->size = n;
  return map;
}

void PerEntry(benchmark::State &state, double entries) {
  state.counters["per_entry"] =
      benchmark::Counter(entries, benchmark::Counter::kIsIterationInvariantRate |
                                      benchmark::Counter::kInvert);
}

void BM_MultVector(benchmark::State &state) {
  const int n = (int)state.range(0);
  SparseMatrix *A = RandomMatrix(n);
  DenseVector *x = RandomVector(n), *y = DenseVector_Create(n);
  for (auto _ : state) {
    SparseMatrix_MultVector(y, A, x, nullptr);
    benchmark::DoNotOptimize(y->data);
  }
  PerEntry(state, A->nonzeros);
  DenseVector_Destroy(x);
  DenseVector_Destroy(y);
  SparseMatrix_Destroy(A);
}

void BM_TransMultVector(benchmark::State &state) {
  const int n = (int)state.range(0);
  SparseMatrix *A = RandomMatrix(n);
  DenseVector *x = RandomVector(n), *y = DenseVector_Create(n);
  for (auto _ : state) {
    SparseMatrix_TransMultVector(y, A, x, nullptr);
    benchmark::DoNotOptimize(y->data);
  }
  PerEntry(state, A->nonzeros);
  DenseVector_Destroy(x);
  DenseVector_Destroy(y);
  SparseMatrix_Destroy(A);
}

// Product with every other column, as Lemke's method does with its basis.
void BM_MultColumns(benchmark::State &state) {
  const int n = (int)state.range(0);
  SparseMatrix *A = RandomMatrix(n);
  const int k = n / 2;
  IDenseVector *list = IDenseVector_Create(k);
  for (int t = 0; t < k; ++t) list->data[t] = 2 * t + 1;
  list->size = k;
  DenseVector *c = RandomVector(k), *y = DenseVector_Create(n);
  for (auto _ : state) {
    SparseMatrix_MultColumns(y, A, list, c, nullptr);
    benchmark::DoNotOptimize(y->data);
  }
  PerEntry(state, (double)k * kPerColumn);
  IDenseVector_Destroy(list);
  DenseVector_Destroy(c);
  DenseVector_Destroy(y);
  SparseMatrix_Destroy(A);
}

// Full clone with the add-diagonal switch (the LCP start's copy).
void BM_CloneAddDiagonal(benchmark::State &state) {
  const int n = (int)state.range(0);
  SparseMatrix *A = RandomMatrix(n);
  SparseMatrix *B = SparseMatrix_Create(n, n, n * (kPerColumn + 1));
  for (auto _ : state) {
    SparseMatrix_Clone(B, A, nullptr, nullptr, 1);
    benchmark::DoNotOptimize(B->data->data);
  }
  PerEntry(state, A->nonzeros);
  SparseMatrix_Destroy(A);
  SparseMatrix_Destroy(B);
}

// Partial clone through row and column maps that drop a tenth of each.
void BM_ClonePartial(benchmark::State &state) {
  const int n = (int)state.range(0);
  SparseMatrix *A = RandomMatrix(n);
  SparseMatrix *B = SparseMatrix_Create(n, n, n * (kPerColumn + 1));
  IDenseVector *map = DroppingMap(n);
  for (auto _ : state) {
    SparseMatrix_Clone(B, A, map, map, 1);
    benchmark::DoNotOptimize(B->data->data);
  }
  PerEntry(state, A->nonzeros);
  IDenseVector_Destroy(map);
  SparseMatrix_Destroy(A);
  SparseMatrix_Destroy(B);
}

// Vector clone through the same map (the presolve's restriction of a point).
void BM_VectorCloneThroughMap(benchmark::State &state) {
  const int n = (int)state.range(0);
  DenseVector *x = RandomVector(n), *y = DenseVector_Create(n);
  IDenseVector *map = DroppingMap(n);
  for (auto _ : state) {
    DenseVector_Clone(y, x, map);
    benchmark::DoNotOptimize(y->data);
  }
  PerEntry(state, n);
  IDenseVector_Destroy(map);
  DenseVector_Destroy(x);
  DenseVector_Destroy(y);
}

}  // namespace

BENCHMARK(BM_MultVector)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_TransMultVector)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_MultColumns)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_CloneAddDiagonal)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_ClonePartial)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_VectorCloneThroughMap)->Arg(10000)->Arg(1000000);

BENCHMARK_MAIN();
