// Hilbert-matrix LCPs.
//
// The Hilbert matrix H_ij = 1/(i + j - 1) (D. Hilbert, "Ein Beitrag zur
// Theorie des Legendre'schen Polynoms", Acta Mathematica 18 (1894) 155-159)
// is symmetric positive definite and notoriously ill conditioned (condition
// number about 1.6e13 at n = 10), which makes LCP(q, H) a standard test of
// the numerical care of pivoting methods (e.g. K. G. Murty, "Linear
// Complementarity, Linear and Nonlinear Programming", Heldermann 1988).
//
//   variant 1: q = -e (the solution is unique but not known in closed form);
//   variant 2: q = w* - H z* with z* = (1, 0, 1, 0, ...) and w* = (0, 1, 0, 1,
//   ...), so z* is the unique solution.  A residual r at z moves z away from
//   z* by up to |r| / lambda_min(H), which bounds the accuracy to expect.
#include <cmath>

#include "problems/problems.h"

namespace tolmir_problems {

Problem HilbertLcp(int n, int variant) {
  std::vector<double> dense(static_cast<size_t>(n) * n);
  for (int c = 1; c <= n; ++c) {
    for (int r = 1; r <= n; ++r) dense[(c - 1) * n + (r - 1)] = 1.0 / (r + c - 1);
  }
  std::vector<double> q(n, -1.0);
  std::vector<double> z(n), w(n);
  if (variant == 2) {
    for (int i = 0; i < n; ++i) {
      z[i] = i % 2 == 0 ? 1.0 : 0.0;
      w[i] = i % 2 == 0 ? 0.0 : 1.0;
    }
    for (int i = 0; i < n; ++i) {
      double hz = 0;
      for (int j = 0; j < n; ++j) hz += dense[j * n + i] * z[j];
      q[i] = w[i] - hz;
    }
  }
  Problem p = LinearProblem("hilbert" + std::to_string(variant) + "_n" + std::to_string(n), "hilbert",
                            FromDense(n, n, dense, false), q, std::vector<double>(n, 0.0),
                            std::vector<double>(n, kInfinity), std::vector<double>(n, 0.0));
  if (variant == 2) {
    p.solutions = {z};
    p.solutionsComplete = true;
    // lambda_min of H_4 is 9.67e-5; larger n are checked by their residual.
    p.solutionAccuracy = n <= 4 ? 0.05 : HUGE_VAL;
  }
  p.scale = n;
  return p;
}

}  // namespace tolmir_problems
