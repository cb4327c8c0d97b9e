// Pieces that the Lemke and the solve test fixtures share: the route of Error
// messages to the standard error stream, the hand-over of a dense problem's
// start point, bounds and matrix to the library's slots, and the test's own
// minimum-map residual.
#ifndef TOLMIR_TESTS_ENGINE_ENGINE_FIXTURE_H
#define TOLMIR_TESTS_ENGINE_ENGINE_FIXTURE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "support/errors_to_stderr.h"

namespace engine_test {

// Makes Error report its message on the standard error stream too, for
// death tests.
using tolmir_test::RouteErrorsToStderr;

// The bounds slot: x = p.x0 (zeros when empty), l = p.l, u = p.u.
template <class Problem>
void CopyStartAndBounds(const Problem &p, int n, double *x, double *l, double *u) {
  for (int i = 0; i < n; ++i) {
    x[i] = p.x0.empty() ? 0.0 : p.x0[i];
    l[i] = p.l[i];
    u[i] = p.u[i];
  }
}

// Stores the dense row-major n x n matrix in 1-based compressed columns (rows
// increasing): every entry that is not 0.0 and, with keepDiagonal, every
// diagonal entry.  Returns the number of entries stored.
inline int DenseToColumns(int n, const double *dense, bool keepDiagonal, int *colStart,
                          int *colLen, int *row, double *value) {
  int k = 0;
  for (int j = 0; j < n; ++j) {
    colStart[j] = k + 1;
    for (int i = 0; i < n; ++i) {
      const double v = dense[static_cast<size_t>(i) * n + j];
      if (v != 0.0 || (keepDiagonal && i == j)) {
        row[k] = i + 1;
        value[k] = v;
        ++k;
      }
    }
    colLen[j] = k + 1 - colStart[j];
  }
  return k;
}

// Infinity norm of the minimum-map residual x - mid(l, x - F, u) over the
// entries of F.
inline double MinMapNorm(const std::vector<double> &x, const std::vector<double> &F,
                         const std::vector<double> &l, const std::vector<double> &u) {
  double worst = 0.0;
  for (size_t i = 0; i < F.size(); ++i) {
    const double projected = std::min(std::max(x[i] - F[i], l[i]), u[i]);
    worst = std::max(worst, std::fabs(x[i] - projected));
  }
  return worst;
}

}  // namespace engine_test

#endif
