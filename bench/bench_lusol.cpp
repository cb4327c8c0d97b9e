// Benchmarks of the sparse LU kernels: factorization, one solve with A (and
// one with A'), and one column replacement, on 2-D grid Laplacians and on
// random sparse matrices with n = 10^3, 10^4 and 10^5.  Reported per run:
// seconds, and the fill (entries of L + U) as counters.
//
//   bench_lusol --benchmark_filter='n:10000$'
//
// Argument random:0 is the 5-point Laplacian of a square grid (n rounded to
// a square), random:1 a random sparse matrix with a permuted dominant
// diagonal and two random entries per column, random:2 the Laplacian with
// a dense last column (0.5 added in every row, like the covering column of
// an early Lemke basis; the Laplacian is an M-matrix, so the matrix stays
// nonsingular), random:3 an early Lemke basis: slack columns (a permuted
// identity) with a dense covering column in place of column n / 2.
//
// The BM_Umfpack_* benchmarks run the umfpack basis method on the same
// matrices through the Basis_* layer (chosen with factorization_method, as
// a user chooses it; the library is loaded at run time and the benchmarks
// are skipped when it cannot be).  Their replacement swaps a column for
// its perturbed copy and back; the method's own update limit decides when
// it refactors (counted as "refactors").  fill(L+U) is UMFPACK's count of
// the entries of L and U without the unit diagonal of L, comparable with
// lenL + lenU of the kernels.
// BM_Solve and BM_SolveTranspose also stream the factor arrays once per
// iteration and print the ratio of the solve to that pass (vs_stream).
// BM_FactorVsUmfpack times both factorizations of one matrix in the same
// iterations and prints their ratio (vs_umfpack).
// The replacement is timed alone (the kernel's update with L^-1 times the
// new column already at hand, as the LUSOL basis method has it after its
// solve); compare its time with the factorization of the same matrix.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "tolmir_basis.h"
#include "tolmir_options.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "factor/basis.h"
#include "factor/basis_umfpack.h"
#include "factor/lusol.h"

namespace {

// A sparse matrix by columns, 1-based rows.
struct Matrix {
  int n = 0;
  std::vector<std::vector<std::pair<int, double>>> cols;
  long nnz() const {
    long count = 0;
    for (const auto &c : cols) count += (long)c.size();
    return count;
  }
};

Matrix Laplacian(int k) {
  Matrix A;
  A.n = k * k;
  A.cols.resize(A.n);
  for (int y = 0; y < k; y++) {
    for (int x = 0; x < k; x++) {
      const int j = y * k + x + 1;
      auto &c = A.cols[j - 1];
      if (y > 0) c.push_back({j - k, -1.0});
      if (x > 0) c.push_back({j - 1, -1.0});
      c.push_back({j, 4.0});
      if (x < k - 1) c.push_back({j + 1, -1.0});
      if (y < k - 1) c.push_back({j + k, -1.0});
    }
  }
  return A;
}

// The Laplacian with 0.5 added to every row of its last column.
Matrix LaplacianDenseColumn(int k) {
  Matrix A = Laplacian(k);
  auto &c = A.cols[A.n - 1];
  std::vector<double> col(A.n, 0.5);
  for (const auto &e : c) col[e.first - 1] += e.second;
  c.clear();
  for (int i = 1; i <= A.n; i++) c.push_back({i, col[i - 1]});
  return A;
}

// Slack columns of a permuted identity and a covering column (an element
// in every row, values in [0.5, 1.5]) as column n / 2.
Matrix SlacksWithCoveringColumn(int n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.5, 1.5);
  std::vector<int> p(n);
  for (int i = 0; i < n; i++) p[i] = i + 1;
  std::shuffle(p.begin(), p.end(), gen);
  Matrix A;
  A.n = n;
  A.cols.resize(n);
  const int cover = n / 2;
  for (int j = 1; j <= n; j++) {
    if (j == cover) {
      for (int i = 1; i <= n; i++) A.cols[j - 1].push_back({i, u(gen)});
    } else {
      A.cols[j - 1].push_back({p[j - 1], 1.0});
    }
  }
  return A;
}

// A permuted dominant diagonal plus `perColumn` random entries per column.
Matrix RandomSparse(int n, int perColumn, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> row(1, n);
  std::vector<int> p(n);
  for (int i = 0; i < n; i++) p[i] = i + 1;
  std::shuffle(p.begin(), p.end(), gen);
  Matrix A;
  A.n = n;
  A.cols.resize(n);
  for (int j = 1; j <= n; j++) {
    auto &c = A.cols[j - 1];
    c.push_back({p[j - 1], 4.0 + u(gen)});
    for (int t = 0; t < perColumn; t++) {
      const int i = row(gen);
      bool present = false;
      for (const auto &e : c) present = present || e.first == i;
      if (!present) c.push_back({i, u(gen)});
    }
  }
  return A;
}

// The kernels' arrays with the default parameters of the LUSOL basis method.
struct Factors {
  int m = 0, n = 0, lena = 0;
  int luparm[LUSOL_LUPARM_LENGTH];
  double parmlu[LUSOL_PARMLU_LENGTH];
  std::vector<double> a, w, v;
  std::vector<int> indc, indr, ip, iq, lenc, lenr, locc, locr, iploc, iqloc, ipinv, iqinv;

  void allocate(int size, int length) {
    m = n = size;
    lena = length;
    a.assign(lena, 0.0);
    indc.assign(lena, 0);
    indr.assign(lena, 0);
    w.assign(n, 0.0);
    v.assign(m, 0.0);
    for (auto *x : {&ip, &lenr, &locr, &iqloc, &ipinv}) x->assign(m, 0);
    for (auto *x : {&iq, &lenc, &locc, &iploc, &iqinv}) x->assign(n, 0);
    std::fill(luparm, luparm + LUSOL_LUPARM_LENGTH, 0);
    std::fill(parmlu, parmlu + LUSOL_PARMLU_LENGTH, 0.0);
    luparm[LUSOL_IP_PRINTLEVEL - 1] = -1;
    luparm[LUSOL_IP_MAXCOL - 1] = 5;
    luparm[LUSOL_IP_KEEPLU - 1] = 1;
    parmlu[LUSOL_RP_LTOL1 - 1] = 10.0;
    parmlu[LUSOL_RP_LTOL2 - 1] = 10.0;
    parmlu[LUSOL_RP_SMALL - 1] = 2.22e-13;
    parmlu[LUSOL_RP_UTOL1 - 1] = 1e-11;
    parmlu[LUSOL_RP_UTOL2 - 1] = 1e-11;
    parmlu[LUSOL_RP_USPACE - 1] = 3.0;
    parmlu[LUSOL_RP_DENS1 - 1] = 0.3;
    parmlu[LUSOL_RP_DENS2 - 1] = 0.5;
  }

  // Loads A and factors it; the inform of lu1fac.
  int factor(const Matrix &A) {
    int l = 0;
    for (int j = 1; j <= A.n; j++)
      for (const auto &e : A.cols[j - 1]) {
        indc[l] = e.first;
        indr[l] = j;
        a[l] = e.second;
        l++;
      }
    int nelem = l, inform = 0;
    lu1fac(&m, &n, &nelem, &lena, luparm, parmlu, a.data(), indc.data(), indr.data(), ip.data(),
           iq.data(), lenc.data(), lenr.data(), locc.data(), locr.data(), iploc.data(),
           iqloc.data(), ipinv.data(), iqinv.data(), w.data(), &inform);
    return inform;
  }

  int solve(int mode, std::vector<double> &vv, std::vector<double> &ww) {
    int inform = 0;
    lu6sol(&mode, &m, &n, vv.data(), ww.data(), &lena, luparm, parmlu, a.data(), indc.data(),
           indr.data(), ip.data(), iq.data(), lenc.data(), lenr.data(), locc.data(), locr.data(),
           &inform);
    return inform;
  }

  // lu8rpc with mode1 = 1, mode2 = 2 on the v left by the last mode-5 solve.
  int replace(int jrep, double *diag) {
    int mode1 = 1, mode2 = 2, inform = 0;
    double vnorm = 0.0;
    lu8rpc(&mode1, &mode2, &m, &n, &jrep, v.data(), nullptr, &lena, luparm, parmlu, a.data(),
           indc.data(), indr.data(), ip.data(), iq.data(), lenc.data(), lenr.data(), locc.data(),
           locr.data(), &inform, diag, &vnorm);
    return inform;
  }

  long fill() const { return (long)luparm[LUSOL_IP_LENL - 1] + luparm[LUSOL_IP_LENU - 1]; }
};

// Factors A, growing the storage as the LUSOL basis method does.
bool FactorGrowing(Factors &F, const Matrix &A) {
  long length = std::max(10 * A.nnz(), 20L * A.n);
  for (int attempt = 0; attempt < 12; attempt++) {
    F.allocate(A.n, (int)std::min(length, 268435455L));
    const int inform = F.factor(A);
    if (inform == 0) return true;
    if (inform != LUSOL_INFORM_NOSTORAGE) return false;
    length = std::max(2 * length, (long)(1.5 * F.luparm[LUSOL_IP_MINLEN - 1]));
  }
  return false;
}

enum Kind { kLaplacian = 0, kRandom = 1, kLaplacianDenseColumn = 2, kSlacksCovering = 3 };

Matrix MakeMatrix(int kind, int n) {
  const int k = (int)std::lround(std::sqrt((double)n));
  if (kind == kLaplacian) return Laplacian(k);
  if (kind == kLaplacianDenseColumn) return LaplacianDenseColumn(k);
  if (kind == kSlacksCovering) return SlacksWithCoveringColumn(n, 11);
  return RandomSparse(n, 2, 2024);
}

// One test matrix with its factors (factored once, with enough storage).
struct Problem {
  Matrix A;
  Factors F;
  bool ok = false;
};

Problem &TestProblem(int kind, int n) {
  static std::map<std::pair<int, int>, std::unique_ptr<Problem>> cache;
  auto &slot = cache[{kind, n}];
  if (!slot) {
    slot.reset(new Problem);
    slot->A = MakeMatrix(kind, n);
    slot->ok = FactorGrowing(slot->F, slot->A);
  }
  return *slot;
}

void SetCounters(benchmark::State &state, const Matrix &A, const Factors &F) {
  state.counters["n"] = A.n;
  state.counters["nnz(A)"] = (double)A.nnz();
  state.counters["fill(L+U)"] = (double)F.fill();
  state.counters["dense"] = F.luparm[LUSOL_IP_NDENS2 - 1];
}

void BM_Factor(benchmark::State &state) {
  Problem &P = TestProblem((int)state.range(0), (int)state.range(1));
  if (!P.ok) {
    state.SkipWithError("factorization failed");
    return;
  }
  Factors F = P.F;
  for (auto _ : state) {
    const int inform = F.factor(P.A);
    benchmark::DoNotOptimize(inform);
  }
  SetCounters(state, P.A, F);
}

// Sums of a range with four independent accumulators, so that the loop runs
// at the speed of the memory rather than of one chain of additions.
template <class T>
double StreamSum(const T *p, long count) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  long k = 0;
  for (; k + 4 <= count; k += 4) {
    s0 += (double)p[k];
    s1 += (double)p[k + 1];
    s2 += (double)p[k + 2];
    s3 += (double)p[k + 3];
  }
  for (; k < count; k++) s0 += (double)p[k];
  return (s0 + s1) + (s2 + s3);
}

// One pass over what a solve has to read at least once: U (values and
// column indices of the row file), L (values and both indices), the
// permutations and row arrays, and the right-hand side and solution.
// bytes returns the bytes read.
double StreamFactors(const Factors &F, const std::vector<double> &v, const std::vector<double> &w,
                     double *bytes) {
  const long lrow = F.luparm[LUSOL_IP_LROW - 1];
  const long lenL = F.luparm[LUSOL_IP_LENL - 1];
  const long l0 = F.lena - lenL;
  double s = StreamSum(F.a.data(), lrow) + StreamSum(F.indr.data(), lrow);
  s += StreamSum(F.a.data() + l0, lenL) + StreamSum(F.indc.data() + l0, lenL) +
       StreamSum(F.indr.data() + l0, lenL);
  s += StreamSum(F.ip.data(), F.m) + StreamSum(F.lenr.data(), F.m) + StreamSum(F.locr.data(), F.m) +
       StreamSum(F.iq.data(), F.n) + StreamSum(F.lenc.data(), F.luparm[LUSOL_IP_NUML0 - 1]);
  s += StreamSum(v.data(), F.m) + StreamSum(w.data(), F.n);
  *bytes = 12.0 * lrow + 16.0 * lenL + 4.0 * (3 * F.m + F.n + F.luparm[LUSOL_IP_NUML0 - 1]) +
           8.0 * (F.m + F.n);
  return s;
}

// One solve with the factors: mode 5 solves A x = b, mode 6 solves A' v = b.
// Each iteration also streams the factor arrays once (outside the timing);
// "vs_stream" is the solve time over the streaming time and "GB/s" the
// speed of the streaming loop.
void SolveWithFactors(benchmark::State &state, int mode) {
  Problem &P = TestProblem((int)state.range(0), (int)state.range(1));
  if (!P.ok) {
    state.SkipWithError("factorization failed");
    return;
  }
  const int n = P.A.n;
  std::vector<double> b(n), v(n), w(n);
  for (int i = 0; i < n; i++) b[i] = mode == 5 ? std::sin(1.0 + i) : std::cos(1.0 + i);
  std::vector<double> &rhs = mode == 5 ? v : w;
  std::vector<double> &result = mode == 5 ? w : v;
  double solveSeconds = 0.0, streamSeconds = 0.0, bytes = 0.0;
  for (auto _ : state) {
    rhs = b;
    const auto t0 = std::chrono::steady_clock::now();
    P.F.solve(mode, v, w);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(result.data());
    state.PauseTiming();
    const auto t2 = std::chrono::steady_clock::now();
    const double sum = StreamFactors(P.F, v, w, &bytes);
    const auto t3 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(sum);
    state.ResumeTiming();
    solveSeconds += std::chrono::duration<double>(t1 - t0).count();
    streamSeconds += std::chrono::duration<double>(t3 - t2).count();
  }
  SetCounters(state, P.A, P.F);
  state.counters["bytes"] = bytes;
  state.counters["vs_stream"] = solveSeconds / streamSeconds;
  state.counters["GB/s"] = bytes * (double)state.iterations() / streamSeconds / 1e9;
}

void BM_Solve(benchmark::State &state) { SolveWithFactors(state, 5); }
void BM_SolveTranspose(benchmark::State &state) { SolveWithFactors(state, 6); }

// One column replacement: column j becomes itself plus a small change (so
// the basis stays nonsingular), with L^-1 times it prepared by a solve
// outside the timing.  Every 50 updates the fresh factors are copied back
// (outside the timing), so that L does not grow without end.
void BM_Replace(benchmark::State &state) {
  Problem &P = TestProblem((int)state.range(0), (int)state.range(1));
  if (!P.ok) {
    state.SkipWithError("factorization failed");
    return;
  }
  const Matrix &A = P.A;
  Factors F = P.F;
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> pick(1, A.n);
  std::vector<double> x(A.n);
  int updates = 0;
  long restarts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (updates == 50) {
      F = P.F;
      updates = 0;
    }
    const int j = pick(gen);
    std::fill(F.v.begin(), F.v.end(), 0.0);
    for (const auto &e : A.cols[j - 1]) F.v[e.first - 1] = e.second;
    F.v[pick(gen) - 1] += 0.01;
    F.solve(5, F.v, x);  // leaves L^-1 times the new column in v
    state.ResumeTiming();
    double diag = 0.0;
    const int inform = F.replace(j, &diag);
    state.PauseTiming();
    if (inform != 0) {
      restarts++;
      F = P.F;
      updates = 0;
    } else {
      updates++;
    }
    state.ResumeTiming();
  }
  SetCounters(state, A, F);
  state.counters["restarts"] = (double)restarts;
}

// ---------------------------------------------------------------------------
// The umfpack basis method on the same matrices, through the Basis_* layer.
// J = [A, A~] with A~(:, j) = A(:, j) plus 0.01 in one random row; the basis
// starts as 1..n (B = A).
// ---------------------------------------------------------------------------
struct BasisProblem {
  Matrix A;
  SparseMatrix *J = nullptr;
  IDenseVector *basis = nullptr;
  DenseVector *x = nullptr, *rhs = nullptr;
  Options *options = nullptr;
  Basis *handle = nullptr;
  bool ok = false;
  const char *why = "";
};

// Installs the umfpack method the way a user selects it.
bool SelectUmfpack(Options **options) {
  *options = Options_Create();
  Options_Default(*options);
  return Options_Set(*options, "factorization_method umfpack") == 0;
}

BasisProblem &UmfpackProblem(int kind, int n) {
  static std::map<std::pair<int, int>, std::unique_ptr<BasisProblem>> cache;
  auto &slot = cache[{kind, n}];
  if (slot) return *slot;
  slot.reset(new BasisProblem);
  BasisProblem &P = *slot;
  P.A = MakeMatrix(kind, n);
  const Matrix &A = P.A;
  const int size = A.n;
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> pick(1, size);
  std::vector<std::vector<std::pair<int, double>>> cols(A.cols);
  for (int j = 1; j <= size; j++) {
    std::vector<std::pair<int, double>> c = A.cols[j - 1];
    const int i = pick(gen);
    bool present = false;
    for (auto &e : c)
      if (e.first == i) {
        e.second += 0.01;
        present = true;
      }
    if (!present) c.push_back({i, 0.01});
    std::sort(c.begin(), c.end());
    cols.push_back(c);
  }
  long nnz = 0;
  for (const auto &c : cols) nnz += (long)c.size();
  P.J = SparseMatrix_Create(size, 2 * size, (int)nnz);
  int pos = 0;
  for (int c = 0; c < 2 * size; c++) {
    IDenseVector_Array(P.J->col)[c] = pos + 1;
    IDenseVector_Array(P.J->len)[c] = (int)cols[c].size();
    for (const auto &e : cols[c]) {
      IDenseVector_Array(P.J->row)[pos] = e.first;
      DenseVector_Array(P.J->data)[pos] = e.second;
      pos++;
    }
  }
  SparseMatrix_SetRows(P.J, size);
  SparseMatrix_SetCols(P.J, 2 * size);
  SparseMatrix_SetNonzeros(P.J, pos);
  P.basis = IDenseVector_Create(size);
  P.x = DenseVector_Create(size);
  P.rhs = DenseVector_Create(size);
  if (!SelectUmfpack(&P.options)) {
    P.why = "factorization_method umfpack rejected";
    return P;
  }
  P.handle = Basis_Create(size, size, (int)A.nnz());
  P.ok = true;
  return P;
}

// The basis 1..n, factored; false when the method calls it singular.
bool FactorStart(BasisProblem &P) {
  const int n = P.A.n;
  for (int j = 1; j <= n; j++) IDenseVector_Array(P.basis)[j - 1] = j;
  IDenseVector_SetDimension(P.basis, n);
  return Basis_Factor(P.handle, P.J, P.basis) == BASIS_FACTORED;
}

// Entries of L and U after the last UMFPACK factorization (Info entries
// UMFPACK_LNZ = 43 and UMFPACK_UNZ = 44 count both diagonals).
double UmfpackFill(const BasisProblem &P) {
  const UMFPACK_Method *method = (const UMFPACK_Method *)P.handle->object;
  return method->Info[43] + method->Info[44] - P.A.n;
}

void SetUmfpackCounters(benchmark::State &state, const BasisProblem &P) {
  state.counters["n"] = P.A.n;
  state.counters["nnz(A)"] = (double)P.A.nnz();
  state.counters["fill(L+U)"] = UmfpackFill(P);
}

BasisProblem *UmfpackOrSkip(benchmark::State &state) {
  BasisProblem &P = UmfpackProblem((int)state.range(0), (int)state.range(1));
  if (!P.ok) {
    state.SkipWithError(P.why);
    return nullptr;
  }
  if (!FactorStart(P)) {
    state.SkipWithError("umfpack factorization failed");
    return nullptr;
  }
  return &P;
}

void BM_Umfpack_Factor(benchmark::State &state) {
  BasisProblem *P = UmfpackOrSkip(state);
  if (P == nullptr) return;
  for (auto _ : state) {
    const int status = Basis_Factor(P->handle, P->J, P->basis);
    benchmark::DoNotOptimize(status);
  }
  SetUmfpackCounters(state, *P);
}

void BM_Umfpack_Solve(benchmark::State &state) {
  BasisProblem *P = UmfpackOrSkip(state);
  if (P == nullptr) return;
  const int n = P->A.n;
  for (int i = 0; i < n; i++) DenseVector_Array(P->rhs)[i] = std::sin(1.0 + i);
  DenseVector_SetDimension(P->rhs, n);
  for (auto _ : state) {
    Basis_Solve(P->handle, P->x, P->rhs);
    benchmark::DoNotOptimize(DenseVector_Array(P->x));
  }
  SetUmfpackCounters(state, *P);
}

// One replacement: position j takes the perturbed copy of its column (or
// the original back), after the solve with the entering column (outside
// the timing, as in BM_Replace).
void BM_Umfpack_Replace(benchmark::State &state) {
  BasisProblem *P = UmfpackOrSkip(state);
  if (P == nullptr) return;
  const int n = P->A.n;
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> pick(1, n);
  long refactors = 0, singular = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int position = pick(gen);
    int *basis = IDenseVector_Array(P->basis);
    const int entering = basis[position - 1] > n ? position : position + n;
    SparseMatrix_Col(P->rhs, P->J, entering, nullptr);
    Basis_Solve(P->handle, P->x, P->rhs);
    basis[position - 1] = entering;
    state.ResumeTiming();
    const int status = Basis_Replace(P->handle, P->J, P->basis, position);
    state.PauseTiming();
    if (status == BASIS_REFACTORED) refactors++;
    if (status == BASIS_SINGULAR) {
      singular++;
      FactorStart(*P);
    }
    state.ResumeTiming();
  }
  SetUmfpackCounters(state, *P);
  state.counters["refactors"] = (double)refactors;
  state.counters["restarts"] = (double)singular;
}

// The kernels' factorization against UMFPACK's on the same matrix in the
// same run: each iteration times one of each (the manual time is the
// kernels'); "vs_umfpack" is the ratio of the totals.
void BM_FactorVsUmfpack(benchmark::State &state) {
  Problem &P = TestProblem((int)state.range(0), (int)state.range(1));
  if (!P.ok) {
    state.SkipWithError("factorization failed");
    return;
  }
  BasisProblem *U = UmfpackOrSkip(state);
  if (U == nullptr) return;
  Factors F = P.F;
  double lusolSeconds = 0.0, umfpackSeconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int inform = F.factor(P.A);
    const auto t1 = std::chrono::steady_clock::now();
    const int status = Basis_Factor(U->handle, U->J, U->basis);
    const auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(inform);
    benchmark::DoNotOptimize(status);
    const double lusol = std::chrono::duration<double>(t1 - t0).count();
    lusolSeconds += lusol;
    umfpackSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(lusol);
  }
  SetCounters(state, P.A, F);
  state.counters["umfpack_ms"] =
      1e3 * umfpackSeconds / std::max<double>(1.0, (double)state.iterations());
  state.counters["vs_umfpack"] = lusolSeconds / umfpackSeconds;
}

void RatioSizes(benchmark::internal::Benchmark *b) {
  for (int kind : {kLaplacian, kLaplacianDenseColumn})
    for (int n : {10000, 100000}) b->Args({kind, n});
  b->ArgNames({"random", "n"});
  b->Unit(benchmark::kMillisecond);
  b->UseManualTime();
}

void Sizes(benchmark::internal::Benchmark *b) {
  for (int kind : {kLaplacian, kRandom})
    for (int n : {1000, 10000, 100000}) b->Args({kind, n});
  for (int kind : {kLaplacianDenseColumn, kSlacksCovering})
    for (int n : {10000, 100000}) b->Args({kind, n});
  b->ArgNames({"random", "n"});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Factor)->Apply(Sizes);
BENCHMARK(BM_Solve)->Apply(Sizes);
BENCHMARK(BM_SolveTranspose)->Apply(Sizes);
BENCHMARK(BM_Replace)->Apply(Sizes);
BENCHMARK(BM_Umfpack_Factor)->Apply(Sizes);
BENCHMARK(BM_Umfpack_Solve)->Apply(Sizes);
BENCHMARK(BM_Umfpack_Replace)->Apply(Sizes);
BENCHMARK(BM_FactorVsUmfpack)->Apply(RatioSizes);

}  // namespace

BENCHMARK_MAIN();
