// Elastic-plastic torsion of the MINPACK-2 collection.
//
// Source: B. M. Averick, R. G. Carter, J. J. More and G.-L. Xue, "The
// MINPACK-2 test problem collection", Preprint MCS-P153-0692, Argonne
// National Laboratory (1992), problem "elastic-plastic torsion" (after
// R. Glowinski, "Numerical Methods for Nonlinear Variational Problems",
// Springer 1984).
//
// The stress potential of an elastic-plastic bar of square cross-section
// D = (0,1)^2 under the twist angle per unit length c:
//   min  q(v) = int_D ( 1/2 |grad v|^2 - c v )   s.t.  |v(x)| <= dist(x, dD),
//   c = 5.
// Discretized by piecewise-linear elements on an nx x ny interior grid
// (see grid_quadratic.h): F(v) = H v - c hx hy e with the bounds
// -dist <= v <= dist at the nodes.  Unique solution (H positive definite).
// Start: 0.
#include <cmath>

#include "problems/grid_quadratic.h"
#include "problems/problems.h"

namespace tolmir_problems {

Problem Torsion(int nx, int ny) {
  const double c = 5.0;
  auto one = [](double, double) { return 1.0; };
  auto force = [c](double, double) { return c; };
  GridQuadratic G = BuildGridQuadratic(nx, ny, 1.0, 1.0, one, one, force);
  const int n = nx * ny;
  std::vector<double> lower(n), upper(n), q(n);
  const double hx = 1.0 / (nx + 1), hy = 1.0 / (ny + 1);
  for (int j = 1; j <= ny; ++j) {
    for (int i = 1; i <= nx; ++i) {
      const int k = (j - 1) * nx + i - 1;
      const double x = i * hx, y = j * hy;
      const double d = std::fmin(std::fmin(x, 1.0 - x), std::fmin(y, 1.0 - y));
      lower[k] = -d;
      upper[k] = d;
      q[k] = -G.load[k];
    }
  }
  Problem p = LinearProblem("torsion_" + std::to_string(nx) + "x" + std::to_string(ny), "torsion",
                            std::move(G.H), q, lower, upper, std::vector<double>(n, 0.0));
  p.scale = n;
  return p;
}

}  // namespace tolmir_problems
