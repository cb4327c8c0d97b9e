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
//
// BM_IterativeVsEigen: every iterative method side by side with Eigen 3
// (the peer) on the same systems, measured in the same run; per method
//   iterations, eigen_iterations  each solver's own count
//   tolmir_s, eigen_s             best of five solves, seconds
//   time_ratio                    tolmir_s / eigen_s (below 1: faster)
//   tolmir_res, eigen_res         ||b - A x|| / ||b|| of each answer
//   status                        0 solved
// Both stop at a relative residual of 1e-8 (Eigen's setTolerance, the
// methods' 1e-8 of the first residual) from x = 0.  Eigen has CG,
// BiCGSTAB, GMRES (Householder, left preconditioner, as here) and CG on
// the normal equations (LeastSquaresConjugateGradient); each method runs
// against the one of its class:
//   CG, CR                      ConjugateGradient      Laplacian, g x g
//   GMRES, ORMIN, ORDIR, R_ORMIN, R_ORDIR, QMR        GMRES (restart 100)
//   BICGSTAB, BCG, TFQMR        BiCGSTAB               convection-diffusion
//   CG_NR, LSQR, DLSQR          LeastSquaresConjugateGradient, a 2n x n
//                               least-squares system (inconsistent)
//   CG_NE                       LeastSquaresConjugateGradient on A', the
//                               same normal matrix
// plus GMRES with the ILU of the built-in LU (left, drop tolerance 1e-4)
// against Eigen's GMRES with IncompleteLUT (drop tolerance 1e-4, fill
// factor 20): similar, not identical incomplete factors.
//
//   bench_iterative --benchmark_filter=Eigen --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#include <unsupported/Eigen/IterativeSolvers>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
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


typedef Eigen::SparseMatrix<double, Eigen::ColMajor> EigenMatrix;
typedef Eigen::VectorXd EigenVector;

// One system in both forms, from the same triplets.
struct System {
  int m = 0, n = 0;
  std::vector<Eigen::Triplet<double>> entries;
  SparseMatrix *ours = nullptr;
  EigenMatrix theirs;
  std::vector<double> b;
};

void Finish(System *s) {
  s->theirs.resize(s->m, s->n);
  s->theirs.setFromTriplets(s->entries.begin(), s->entries.end());
  s->theirs.makeCompressed();
  s->ours = SparseMatrix_Create(s->m, s->n, (int)s->theirs.nonZeros());
  int pos = 0;
  for (int j = 0; j < s->n; ++j) {
    s->ours->col->data[j] = pos + 1;
    for (EigenMatrix::InnerIterator it(s->theirs, j); it; ++it) {
      s->ours->row->data[pos] = (int)it.row() + 1;
      s->ours->data->data[pos] = it.value();
      ++pos;
    }
    s->ours->len->data[j] = pos + 1 - s->ours->col->data[j];
  }
  SparseMatrix_SetRows(s->ours, s->m);
  SparseMatrix_SetCols(s->ours, s->n);
  SparseMatrix_SetNonzeros(s->ours, pos);
  s->b.resize(s->m);
  for (int i = 0; i < s->m; ++i) s->b[i] = 1.0 + std::sin(0.01 * i);
}

// 5-point stencil of a g x g grid: diagonal 4, west/south -1 - c,
// east/north -1 + c (c = 0: the Laplacian, symmetric positive definite).
System Grid(int g, double c) {
  System s;
  s.m = s.n = g * g;
  for (int y = 0; y < g; ++y)
    for (int x = 0; x < g; ++x) {
      const int i = y * g + x;
      s.entries.emplace_back(i, i, 4.0);
      if (x > 0) s.entries.emplace_back(i, i - 1, -1.0 - c);
      if (x < g - 1) s.entries.emplace_back(i, i + 1, -1.0 + c);
      if (y > 0) s.entries.emplace_back(i, i - g, -1.0 - c);
      if (y < g - 1) s.entries.emplace_back(i, i + g, -1.0 + c);
    }
  Finish(&s);
  return s;
}

// A 2n x n least-squares system: the g x g Laplacian stacked on a
// bidiagonal block; b is not in the range.
System Tall(int g, bool transposed) {
  const System top = Grid(g, 0.0);
  System s;
  const int n = top.n;
  s.m = transposed ? n : 2 * n;
  s.n = transposed ? 2 * n : n;
  for (const auto &e : top.entries)
    transposed ? s.entries.emplace_back(e.col(), e.row(), e.value())
               : s.entries.emplace_back(e.row(), e.col(), e.value());
  for (int i = 0; i < n; ++i) {
    const int r = n + i;
    auto put = [&](int row, int col, double v) {
      transposed ? s.entries.emplace_back(col, row, v) : s.entries.emplace_back(row, col, v);
    };
    put(r, i, 1.0);
    if (i + 1 < n) put(r, i + 1, 0.5);
  }
  Finish(&s);
  SparseMatrix_Destroy(top.ours);
  return s;
}

double Relative(const EigenMatrix &A, const EigenVector &b, const EigenVector &x) {
  return (b - A * x).norm() / b.norm();
}

typedef void (*Solver)(IterativeParameters *, Preconditioner *, SparseMatrix *, DenseVector *,
                       DenseVector *);
void DLSQR0(IterativeParameters *p, Preconditioner *pc, SparseMatrix *A, DenseVector *b,
            DenseVector *x) {
  DLSQR(p, pc, 0.0, A, b, x);
}

enum Peer { PEER_CG, PEER_GMRES, PEER_BICGSTAB, PEER_LSCG, PEER_GMRES_ILU };

struct Method {
  const char *name;
  Solver solve;
  Peer peer;
};

const Method kMethods[] = {
    {"CG", CG, PEER_CG},
    {"CR", CR, PEER_CG},
    {"GMRES", GMRES, PEER_GMRES},
    {"ORMIN", ORMIN, PEER_GMRES},
    {"ORDIR", ORDIR, PEER_GMRES},
    {"R_ORMIN", R_ORMIN, PEER_GMRES},
    {"R_ORDIR", R_ORDIR, PEER_GMRES},
    {"QMR", QMR, PEER_GMRES},
    {"BICGSTAB", BICGSTAB, PEER_BICGSTAB},
    {"BCG", BCG, PEER_BICGSTAB},
    {"TFQMR", TFQMR, PEER_BICGSTAB},
    {"CG_NR", CG_NR, PEER_LSCG},
    {"LSQR", LSQR, PEER_LSCG},
    {"DLSQR", DLSQR0, PEER_LSCG},
    {"CG_NE", CG_NE, PEER_LSCG},
    {"GMRES+ILU", GMRES, PEER_GMRES_ILU},
};

const int kLimit = 5000;
const double kTolerance = 1e-8;
const int kRepeats = 5;

template <class EigenSolver>
void RunEigen(EigenSolver &solver, const System &s, const EigenVector &b, double *seconds,
              int *iterations, double *residual) {
  solver.setTolerance(kTolerance);
  solver.setMaxIterations(kLimit);
  EigenVector x;
  *seconds = 1e300;
  for (int k = 0; k < kRepeats; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    solver.compute(s.theirs);
    x = solver.solve(b);
    *seconds = std::min(*seconds, Seconds(t0));
  }
  *iterations = (int)solver.iterations();
  *residual = Relative(s.theirs, b, x);
}

void BM_IterativeVsEigen(benchmark::State &state) {
  const Method &method = kMethods[state.range(0)];
  const int g = (int)state.range(1);
  GeneralOptions_SetDefaults();
  Basis_SetDefaults();
  GeneralOptions[OPT_GMRES_UPDATE_FREQUENCY].intValue = 100;
  System s = method.peer == PEER_CG ? Grid(g, 0.0)
             : method.peer == PEER_LSCG
                 ? Tall(g, std::strcmp(method.name, "CG_NE") == 0)
                 : Grid(g, 0.3);
  const bool ilu = method.peer == PEER_GMRES_ILU;
  // CG_NE solves the underdetermined A' y = b: its peer solves the same
  // system in the least-squares sense, which for a consistent system with
  // full row rank is the same solution set (the peer's is not minimum
  // norm, its count and time are what is compared).
  EigenVector b = Eigen::Map<EigenVector>(s.b.data(), s.m);
  double ourSeconds = 1e300, ourResidual = 0.0;
  IterativeParameters params = {kTolerance, 0, 0, kLimit, 0, 0, 0, ilu ? 1 : 0};
  Workspace_Create(std::max(s.m, s.n), SparseMatrix_GetNonzeros(s.ours));
  DenseVector *bv = DenseVector_Create(s.m);
  DenseVector_SetSize(bv, s.m);
  std::copy(s.b.begin(), s.b.end(), bv->data);
  DenseVector *x = DenseVector_Create(s.n);
  double eigenSeconds = 0.0, eigenResidual = 0.0;
  int eigenIterations = 0;
  for (auto _ : state) {
    for (int k = 0; k < kRepeats; ++k) {
      GeneralOptions[OPT_ILU_DROP_TOLERANCE].doubleValue = 1e-4;
      GeneralOptions[OPT_ILU_PERTURBATION].doubleValue = 0.0;
      Preconditioner pc;
      Preconditioner_ILULeft(&pc);
      auto t0 = std::chrono::steady_clock::now();
      method.solve(&params, ilu ? &pc : nullptr, s.ours, bv, x);
      ourSeconds = std::min(ourSeconds, Seconds(t0));
    }
    ourResidual = Relative(s.theirs, b, Eigen::Map<EigenVector>(x->data, s.n));
    switch (method.peer) {
      case PEER_CG: {
        Eigen::ConjugateGradient<EigenMatrix, Eigen::Lower | Eigen::Upper,
                                 Eigen::IdentityPreconditioner>
            solver;
        RunEigen(solver, s, b, &eigenSeconds, &eigenIterations, &eigenResidual);
        break;
      }
      case PEER_GMRES: {
        Eigen::GMRES<EigenMatrix, Eigen::IdentityPreconditioner> solver;
        solver.set_restart(100);
        RunEigen(solver, s, b, &eigenSeconds, &eigenIterations, &eigenResidual);
        break;
      }
      case PEER_BICGSTAB: {
        Eigen::BiCGSTAB<EigenMatrix, Eigen::IdentityPreconditioner> solver;
        RunEigen(solver, s, b, &eigenSeconds, &eigenIterations, &eigenResidual);
        break;
      }
      case PEER_LSCG: {
        Eigen::LeastSquaresConjugateGradient<EigenMatrix, Eigen::IdentityPreconditioner> solver;
        RunEigen(solver, s, b, &eigenSeconds, &eigenIterations, &eigenResidual);
        break;
      }
      case PEER_GMRES_ILU: {
        Eigen::GMRES<EigenMatrix, Eigen::IncompleteLUT<double>> solver;
        solver.preconditioner().setDroptol(1e-4);
        solver.preconditioner().setFillfactor(20);
        solver.set_restart(100);
        RunEigen(solver, s, b, &eigenSeconds, &eigenIterations, &eigenResidual);
        break;
      }
    }
  }
  state.SetLabel(method.name);
  state.counters["n"] = s.n;
  state.counters["iterations"] = params.iterations;
  state.counters["eigen_iterations"] = eigenIterations;
  state.counters["tolmir_s"] = ourSeconds;
  state.counters["eigen_s"] = eigenSeconds;
  state.counters["time_ratio"] = ourSeconds / eigenSeconds;
  state.counters["tolmir_res"] = ourResidual;
  state.counters["eigen_res"] = eigenResidual;
  state.counters["status"] = params.status;
  DenseVector_Destroy(x);
  DenseVector_Destroy(bv);
  Workspace_Destroy();
  SparseMatrix_Destroy(s.ours);
}

}  // namespace

BENCHMARK(BM_GmresIluVsLusol)
    ->ArgNames({"g", "drop"})
    ->ArgsProduct({{32, 100, 316, 1000}, {2, 4}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK(BM_IterativeVsEigen)
    ->ArgNames({"method", "g"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, 15, 1), {64}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
