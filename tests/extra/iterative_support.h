// Helpers of the iterative-solver, preconditioner and scaling tests: dense
// matrices on std::vector, their sparse copies, an independent dense solve
// (Gaussian elimination with partial pivoting), residuals the tests compute
// themselves, the fixtures and a scoped workspace reference.
#ifndef TOLMIR_TESTS_EXTRA_ITERATIVE_SUPPORT_H
#define TOLMIR_TESTS_EXTRA_ITERATIVE_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/dense_vector.h"
#include "core/sparse_matrix.h"
#include "core/workspace.h"
#include "extra/iterative_solvers.h"
#include "support/vectors.h"

namespace iterative_test {

// The signature of the methods without a damping factor, and DLSQR with
// damp = 0 in that form.
typedef void (*Solver)(IterativeParameters *, Preconditioner *, SparseMatrix *, DenseVector *,
                       DenseVector *);
inline void DLSQR0(IterativeParameters *p, Preconditioner *pc, SparseMatrix *A, DenseVector *b,
                   DenseVector *x) {
  DLSQR(p, pc, 0.0, A, b, x);
}

// Row-major n x n.
struct DenseMat {
  int n = 0;
  std::vector<double> a;
  explicit DenseMat(int size = 0) : n(size), a((size_t)size * size, 0.0) {}
  double &operator()(int i, int j) { return a[(size_t)i * n + j]; }
  double operator()(int i, int j) const { return a[(size_t)i * n + j]; }
};

// The nonzero entries of D as a compressed-column matrix (rows sorted),
// with `spare` free entries; `keepZerosOnDiagonal` stores explicit zero
// diagonal entries.  The caller destroys it.
inline SparseMatrix *ToSparse(const DenseMat &D, int spare = 0, bool keepZerosOnDiagonal = false) {
  const int n = D.n;
  int nnz = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (D(i, j) != 0.0 || (keepZerosOnDiagonal && i == j)) ++nnz;
  SparseMatrix *m = SparseMatrix_Create(n, n, nnz + spare);
  int pos = 0;
  for (int j = 0; j < n; ++j) {
    m->col->data[j] = pos + 1;
    int len = 0;
    for (int i = 0; i < n; ++i) {
      if (D(i, j) != 0.0 || (keepZerosOnDiagonal && i == j)) {
        m->row->data[pos] = i + 1;
        m->data->data[pos] = D(i, j);
        ++pos;
        ++len;
      }
    }
    m->len->data[j] = len;
  }
  SparseMatrix_SetRows(m, n);
  SparseMatrix_SetCols(m, n);
  SparseMatrix_SetNonzeros(m, nnz);
  return m;
}

inline std::vector<double> Multiply(const DenseMat &D, const std::vector<double> &x) {
  std::vector<double> y(D.n, 0.0);
  for (int i = 0; i < D.n; ++i)
    for (int j = 0; j < D.n; ++j) y[i] += D(i, j) * x[j];
  return y;
}

inline double Norm(const std::vector<double> &v) {
  double s = 0.0;
  for (double e : v) s += e * e;
  return std::sqrt(s);
}

// ||b - D x||.
inline double ResidualNorm(const DenseMat &D, const std::vector<double> &b,
                           const std::vector<double> &x) {
  std::vector<double> r = Multiply(D, x);
  for (int i = 0; i < D.n; ++i) r[i] = b[i] - r[i];
  return Norm(r);
}

inline double Distance(const std::vector<double> &x, const std::vector<double> &y) {
  double s = 0.0;
  for (size_t i = 0; i < x.size(); ++i) s += (x[i] - y[i]) * (x[i] - y[i]);
  return std::sqrt(s);
}

// Solution of D x = b by Gaussian elimination with partial pivoting.
inline std::vector<double> DenseSolve(DenseMat D, std::vector<double> b) {
  const int n = D.n;
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(D(i, k)) > std::fabs(D(p, k))) p = i;
    if (p != k) {
      for (int j = 0; j < n; ++j) std::swap(D(k, j), D(p, j));
      std::swap(b[k], b[p]);
    }
    for (int i = k + 1; i < n; ++i) {
      const double f = D(i, k) / D(k, k);
      if (f == 0.0) continue;
      for (int j = k; j < n; ++j) D(i, j) -= f * D(k, j);
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(n, 0.0);
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < n; ++j) s -= D(i, j) * x[j];
    x[i] = s / D(i, i);
  }
  return x;
}

// 5-point convection-diffusion stencil of a g x g grid: diagonal 4,
// west and south -1 - v, east and north -1 + v.
inline DenseMat ConvectionDiffusion(int g, double v) {
  DenseMat D(g * g);
  for (int r = 0; r < g; ++r)
    for (int c = 0; c < g; ++c) {
      const int i = r * g + c;
      D(i, i) = 4.0;
      if (c > 0) D(i, i - 1) = -1.0 - v;
      if (c < g - 1) D(i, i + 1) = -1.0 + v;
      if (r > 0) D(i, i - g) = -1.0 - v;
      if (r < g - 1) D(i, i + g) = -1.0 + v;
    }
  return D;
}

// 5-point Laplacian of a g x g grid (symmetric positive definite).
inline DenseMat Laplacian(int g) { return ConvectionDiffusion(g, 0.0); }

// A nonsymmetric, well-conditioned n x n matrix: a convection-diffusion
// stencil with a few far entries.
inline DenseMat Nonsymmetric(int n) {
  DenseMat D(n);
  for (int i = 0; i < n; ++i) {
    D(i, i) = 4.0 + 0.1 * (i % 3);
    if (i > 0) D(i, i - 1) = -1.0;
    if (i < n - 1) D(i, i + 1) = -0.5;
    if (i + 5 < n) D(i, i + 5) = 0.3;
    if (i >= 7) D(i, i - 7) = -0.2;
  }
  return D;
}

// x*_i = 1 + i / n with alternating sign: the manufactured solution.
inline std::vector<double> Manufactured(int n) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = (i % 2 ? -1.0 : 1.0) * (1.0 + (double)i / n);
  return x;
}

// One workspace reference for the test's lifetime.
class WorkspaceRef {
 public:
  explicit WorkspaceRef(int n, int nnz = 1) { Workspace_Create(n, nnz); }
  ~WorkspaceRef() { Workspace_Destroy(); }
  WorkspaceRef(const WorkspaceRef &) = delete;
  WorkspaceRef &operator=(const WorkspaceRef &) = delete;
};

}  // namespace iterative_test

#endif
