// The discrete quadratic shared by the bound-constrained problems of the
// MINPACK-2 collection: on an nx x ny interior grid of a rectangle with
// zero boundary values,
//   q(v) = 1/2 sum_{horizontal edges (p,r)} a(mid) (hy/hx) (v_p - v_r)^2
//        + 1/2 sum_{vertical edges (p,r)}   b(mid) (hx/hy) (v_p - v_r)^2
//        - sum_p g(p) hx hy v_p,
// edges to boundary nodes included (there v = 0).  With a = b = 1 this is the
// energy of piecewise-linear finite elements on the standard triangulation
// (the 5-point Laplacian).  F(v) = grad q(v) = H v - load, H symmetric,
// diagonally dominant with a positive diagonal (an M-matrix).
// Node (i, j), 1 <= i <= nx, 1 <= j <= ny, at (i hx, j hy) from the corner,
// is variable (j - 1) nx + i.
#ifndef TOLMIR_TESTS_PROBLEMS_GRID_QUADRATIC_H
#define TOLMIR_TESTS_PROBLEMS_GRID_QUADRATIC_H

#include <functional>

#include "problems/problem.h"

namespace tolmir_problems {

struct GridQuadratic {
  CompressedColumns H;
  std::vector<double> load;  // F = H v - load
};

// a(xi1, xi2) weighs horizontal edges at their midpoint, b(xi1, xi2) the
// vertical ones, g(xi1, xi2) is the load density at the nodes.
GridQuadratic BuildGridQuadratic(int nx, int ny, double width, double height,
                                 const std::function<double(double, double)> &a,
                                 const std::function<double(double, double)> &b,
                                 const std::function<double(double, double)> &g);

}  // namespace tolmir_problems

#endif
