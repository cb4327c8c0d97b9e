// The obstacle LCP of a k x k grid for whole Lemke runs in the basis tests
// and benchmarks: M the 5-point Laplacian (4 on the diagonal, -1 for each
// neighbour), q = h^2 times a uniform downward load of 20, z above the
// bump-shaped obstacle psi (the lower bound, also the start).  Installed as
// the LCP callbacks with the Obstacle record as their data.  Also the
// relative residual of a basis solve, which both check every solve with.
#ifndef TOLMIR_TESTS_FACTOR_LEMKE_OBSTACLE_H
#define TOLMIR_TESTS_FACTOR_LEMKE_OBSTACLE_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/lcp.h"
#include "core/sparse_matrix.h"

namespace lemke_obstacle {

struct Obstacle {
  int k = 0, n = 0;
  std::vector<double> psi, q;
};

inline Obstacle MakeObstacle(int k) {
  Obstacle o;
  o.k = k;
  o.n = k * k;
  const double h = 1.0 / (k + 1);
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < k; ++i) {
      const double x = (i + 1) * h - 0.5, y = (j + 1) * h - 0.5;
      o.psi.push_back(0.3 - 4.0 * (x * x + y * y));  // below 0 near the boundary
      o.q.push_back(20.0 * h * h);
    }
  return o;
}

inline void ProblemSize(void *data, int *n, int *nnz) {
  const Obstacle &o = *static_cast<Obstacle *>(data);
  *n = o.n;
  *nnz = 5 * o.n;
}

inline void Bounds(void *data, int n, double *x, double *l, double *u) {
  const Obstacle &o = *static_cast<Obstacle *>(data);
  for (int i = 0; i < n; ++i) x[i] = l[i] = o.psi[i], u[i] = 1e20;
}

inline void Model(void *data, int n, int *nnz, int *colStart, int *colLen, int *row, double *value,
                  double *q) {
  const Obstacle &o = *static_cast<Obstacle *>(data);
  const int k = o.k;
  int e = 0;
  for (int c = 0; c < n; ++c) {
    const int i = c % k, j = c / k;
    colStart[c] = e + 1;
    auto put = [&](int r, double v) { row[e] = r + 1, value[e] = v, ++e; };
    if (j > 0) put(c - k, -1.0);
    if (i > 0) put(c - 1, -1.0);
    put(c, 4.0);
    if (i < k - 1) put(c + 1, -1.0);
    if (j < k - 1) put(c + k, -1.0);
    colLen[c] = e + 1 - colStart[c];
  }
  *nnz = e;
  for (int i = 0; i < n; ++i) q[i] = o.q[i];
}

// The callback record with o as its data.
inline LCP_Interface Interface(Obstacle *o) {
  return {o, ProblemSize, Bounds, Model, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// ||B x - b||inf / (||B||inf ||x||inf + ||b||inf) for B = J(:, basis).
inline double SolveResidual(SparseMatrix *J, IDenseVector *basis, DenseVector *x, DenseVector *rhs) {
  const int n = IDenseVector_GetDimension(basis);
  const int *col = IDenseVector_Array(basis);
  const int *start = IDenseVector_Array(SparseMatrix_GetColArray(J));
  const int *len = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  const int *row = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  const double *value = DenseVector_Array(SparseMatrix_GetDataArray(J));
  const double *xv = DenseVector_Array(x), *b = DenseVector_Array(rhs);
  std::vector<double> r(b, b + n), rowSum(n, 0.0);
  for (int p = 0; p < n; ++p) {
    const int c = col[p] - 1;
    for (int l = start[c] - 1; l < start[c] - 1 + len[c]; ++l) {
      r[row[l] - 1] -= value[l] * xv[p];
      rowSum[row[l] - 1] += std::fabs(value[l]);
    }
  }
  double rn = 0, bn = 0, xn = 0, Bn = 0;
  for (int i = 0; i < n; ++i) {
    rn = std::max(rn, std::fabs(r[i]));
    bn = std::max(bn, std::fabs(b[i]));
    xn = std::max(xn, std::fabs(xv[i]));
    Bn = std::max(Bn, rowSum[i]);
  }
  return rn / (Bn * xn + bn + 1e-300);
}

}  // namespace lemke_obstacle

#endif
