// Murty's exponential LCPs.
//
// Source: K. G. Murty, "Computational complexity of complementary pivot
// methods", Mathematical Programming Study 7 (1978) 61-73, and K. G. Murty,
// "Linear Complementarity, Linear and Nonlinear Programming", Heldermann
// (1988), chapter 6: on these problems complementary pivoting from the
// covering vector of ones takes 2^n - 1 pivots (variant 2).
//
//   M = upper triangular with M_ii = 1 and M_ij = 2 for j > i,
//   variant 1: q = -e;  variant 2: q_i = -(2^i + 2^(i+1) + ... + 2^n).
// M is a P-matrix (triangular with a positive diagonal), so the solution is
// unique; back substitution computes it: for i = n, ..., 1,
//   z_i = max(0, -(q_i + sum_{j > i} M_ij z_j)).
// Variant 1 has z = (0, ..., 0, 1).
#include <cmath>

#include "problems/problems.h"

namespace tolmir_problems {

Problem MurtyExponential(int n, int variant) {
  std::vector<Triplet> t;
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= j; ++i) t.push_back({i, j, i == j ? 1.0 : 2.0});
  }
  std::vector<double> q(n, -1.0);
  if (variant == 2) {
    for (int i = 1; i <= n; ++i) {
      double s = 0;
      for (int j = i; j <= n; ++j) s += std::ldexp(1.0, j);
      q[i - 1] = -s;
    }
  }
  std::vector<double> z(n, 0.0);
  for (int i = n; i >= 1; --i) {
    double r = q[i - 1];
    for (int j = i + 1; j <= n; ++j) r += 2.0 * z[j - 1];
    z[i - 1] = std::fmax(0.0, -r);
  }
  Problem p = LinearProblem("murty" + std::to_string(variant) + "_n" + std::to_string(n), "murty",
                            FromTriplets(n, n, t), q, std::vector<double>(n, 0.0),
                            std::vector<double>(n, kInfinity), std::vector<double>(n, 0.0));
  p.solutions = {z};
  p.solutionsComplete = true;
  p.solutionAccuracy = 1e-5 * std::fmax(1.0, std::ldexp(1.0, n));
  p.scale = n;
  return p;
}

}  // namespace tolmir_problems
