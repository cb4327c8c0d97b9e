// Mathiesen's Walrasian equilibrium model.
//
// Source: L. Mathiesen, "An algorithm based on a sequence of linear
// complementarity problems applied to a Walrasian equilibrium model: an
// example", Mathematical Programming 37 (1987) 1-18, written here in its
// complementarity form.
//
// Three goods with prices p1, p2, p3 and one activity at level y that makes
// one unit of good 1 from one unit each of goods 2 and 3.  One consumer owns
// the endowment b = (0, 5, 3) and spends the share 0.9 of the income
// I = 5 p2 + 3 p3 on good 1 and 0.1 on good 2.  Variables x = (y, p1, p2, p3)
// >= 0, each complementary to its market condition:
//   F1 = -p1 + p2 + p3                      (zero profit of the activity)
//   F2 = y - 0.9 I / p1                     (excess supply of good 1)
//   F3 = 5 - y - 0.1 I / p2                 (excess supply of good 2)
//   F4 = 3 - y                              (excess supply of good 3)
// F is undefined at p1 = 0 or p2 = 0 (demand at a zero price); the callback
// reports a domain error there.  Prices are homogeneous of degree zero, so
// the solutions form a ray: y = 3, p = t (6, 1, 5), t > 0 (then I = 20 t,
// F2 = 3 - 0.9 * 20 t / 6 t = 0, F3 = 5 - 3 - 2 = 0, F1 = 0, F4 = 0).
#include <cmath>

#include "problems/problems.h"

namespace tolmir_problems {

namespace {

int WalrasFunction(const double *x, double *f) {
  const double y = x[0], p1 = x[1], p2 = x[2], p3 = x[3];
  const double income = 5 * p2 + 3 * p3;
  f[0] = -p1 + p2 + p3;
  f[3] = 3 - y;
  int errors = 0;
  if (p1 > 0) {
    f[1] = y - 0.9 * income / p1;
  } else {
    f[1] = 0.0;
    errors += 1;
  }
  if (p2 > 0) {
    f[2] = 5 - y - 0.1 * income / p2;
  } else {
    f[2] = 0.0;
    errors += 1;
  }
  return errors;
}

// Every entry of the dense pattern is stored (zeros included).
int WalrasJacobian(const double *x, CompressedColumns &J) {
  const double p1 = x[1], p2 = x[2], p3 = x[3];
  std::vector<double> D(16, 0.0);
  auto at = [&D](int r, int c) -> double & { return D[(c - 1) * 4 + (r - 1)]; };
  int errors = 0;
  at(1, 2) = -1;
  at(1, 3) = 1;
  at(1, 4) = 1;
  at(4, 1) = -1;
  at(2, 1) = 1;
  if (p1 > 0) {
    const double income = 5 * p2 + 3 * p3;
    at(2, 2) = 0.9 * income / (p1 * p1);
    at(2, 3) = -4.5 / p1;
    at(2, 4) = -2.7 / p1;
  } else {
    errors += 1;
  }
  // F3 = 4.5 - y - 0.3 p3 / p2.
  at(3, 1) = -1;
  if (p2 > 0) {
    at(3, 3) = 0.3 * p3 / (p2 * p2);
    at(3, 4) = -0.3 / p2;
  } else {
    errors += 1;
  }
  J = FromDense(4, 4, D, true);
  return errors;
}

}  // namespace

Problem Mathiesen(int startIndex) {
  static const double starts[3][4] = {{1, 1, 1, 1}, {1, 2, 3, 4}, {10, 1, 1, 1}};
  Problem p;
  p.name = "mathiesen_start" + std::to_string(startIndex + 1);
  p.family = "mathiesen";
  p.n = 4;
  p.nnz = 16;
  p.lower.assign(4, 0.0);
  p.upper.assign(4, kInfinity);
  p.start.assign(starts[startIndex], starts[startIndex] + 4);
  p.function = WalrasFunction;
  p.jacobian = WalrasJacobian;
  p.solutionsComplete = true;
  p.solutionAccuracy = 1e-4;
  // Distance to the ray (3, 6t, t, 5t): the activity level and the price
  // ratios against good 2.
  p.solutionSetDistance = [](const double *x) {
    if (!(x[2] > 0)) return HUGE_VAL;
    return std::fmax(std::fabs(x[0] - 3),
                     std::fmax(std::fabs(x[1] / x[2] - 6), std::fabs(x[3] / x[2] - 5)));
  };
  return p;
}

}  // namespace tolmir_problems
