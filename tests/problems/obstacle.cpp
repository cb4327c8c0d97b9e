// The 2-D obstacle problem of the MINPACK-2 collection.
//
// Source: B. M. Averick, R. G. Carter, J. J. More and G.-L. Xue, "The
// MINPACK-2 test problem collection", Preprint MCS-P153-0692, Argonne
// National Laboratory (1992), problem "obstacle"; also J. J. More and
// G. Toraldo, "On the solution of large quadratic programming problems with
// bound constraints", SIAM Journal on Optimization 1 (1991) 93-113.
//
// The equilibrium of an elastic membrane with fixed (zero) boundary on
// D = (0,1)^2 under the vertical force c, between two obstacles:
//   min  q(v) = int_D ( 1/2 |grad v|^2 - c v )   s.t.  v_L <= v <= v_U,
//   v_L(x, y) = (sin(9.2 pi x) sin(9.3 pi y))^3,
//   v_U(x, y) = (sin(9.2 pi x) sin(9.3 pi y))^2 + 0.02,   c = 1.
// Discretized by piecewise-linear elements on an nx x ny interior grid
// (see grid_quadratic.h): the box-constrained LCP  F(v) = H v - c hx hy e
// with the obstacles at the nodes as bounds (v_U - v_L = s^2 (1 - s) + 0.02
// > 0).  H is positive definite: the solution is unique.  Start: the
// projection of 0 onto the box.
#include <cmath>

#include "problems/grid_quadratic.h"
#include "problems/problems.h"

namespace tolmir_problems {

Problem Obstacle(int nx, int ny) {
  const double pi = std::acos(-1.0);
  auto one = [](double, double) { return 1.0; };
  GridQuadratic G = BuildGridQuadratic(nx, ny, 1.0, 1.0, one, one, one);
  const int n = nx * ny;
  std::vector<double> lower(n), upper(n), start(n), q(n);
  const double hx = 1.0 / (nx + 1), hy = 1.0 / (ny + 1);
  for (int j = 1; j <= ny; ++j) {
    for (int i = 1; i <= nx; ++i) {
      const int k = (j - 1) * nx + i - 1;
      const double s = std::sin(9.2 * pi * i * hx) * std::sin(9.3 * pi * j * hy);
      lower[k] = s * s * s;
      upper[k] = s * s + 0.02;
      start[k] = std::fmin(std::fmax(0.0, lower[k]), upper[k]);
      q[k] = -G.load[k];
    }
  }
  Problem p = LinearProblem("obstacle_" + std::to_string(nx) + "x" + std::to_string(ny), "obstacle",
                            std::move(G.H), q, lower, upper, start);
  p.scale = n;
  return p;
}

}  // namespace tolmir_problems
