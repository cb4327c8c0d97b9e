// A 2-D nonlinear obstacle problem: an NCP whose Jacobian changes with the
// point, on the grid of the bound-constrained quadratic problems.
//
// On an nx x ny interior grid of the unit square (zero boundary values,
// mesh widths hx = 1/(nx + 1), hy = 1/(ny + 1)) find u >= 0 with
//   F(u) = -Laplacian_h u + exp(u) - f  complementary to u,
// the five-point Laplacian and f(x, y) = 50 sin(2 pi x) sin(2 pi y), so the
// contact set u = 0 (where f < 1) and the free region (u > 0, F = 0) both
// cover large parts of the domain.  The Jacobian is the Laplacian plus
// diag(exp(u)): an M-matrix at every point, so the problem has a unique
// solution (not known in closed form).  Start: 0.
#include <cmath>
#include <memory>

#include "problems/grid_quadratic.h"
#include "problems/problems.h"

namespace tolmir_problems {

Problem NonlinearObstacle(int nx, int ny) {
  const double pi = std::acos(-1.0);
  auto one = [](double, double) { return 1.0; };
  auto force = [pi](double x, double y) { return 50.0 * std::sin(2 * pi * x) * std::sin(2 * pi * y); };
  GridQuadratic G = BuildGridQuadratic(nx, ny, 1.0, 1.0, one, one, force);
  const int n = nx * ny;
  // The finite-element quadratic is hx hy times the difference scheme:
  // A = H / (hx hy) is the five-point Laplacian, f = load / (hx hy).
  const double hx = 1.0 / (nx + 1), hy = 1.0 / (ny + 1);
  const double scale = 1.0 / (hx * hy);
  for (double &v : G.H.value) v *= scale;
  std::vector<double> f(n);
  for (int k = 0; k < n; ++k) f[k] = G.load[k] * scale;
  // Position (0-based) of each column's diagonal entry in A.
  std::vector<int> diagonal(n);
  for (int c = 0; c < n; ++c) {
    for (int k = G.H.colStart[c] - 1; k < G.H.colStart[c] - 1 + G.H.colLen[c]; ++k) {
      if (G.H.row[k] == c + 1) diagonal[c] = k;
    }
  }

  Problem p;
  p.name = "nonlinear_obstacle_" + std::to_string(nx) + "x" + std::to_string(ny);
  p.family = "nonlinear_obstacle";
  p.n = n;
  p.nnz = G.H.nnz();
  p.lower.assign(n, 0.0);
  p.upper.assign(n, kInfinity);
  p.start.assign(n, 0.0);
  p.scale = n;
  // The closures share the matrix read-only, so the problem may be copied.
  auto A = std::make_shared<const CompressedColumns>(std::move(G.H));
  p.function = [A, f](const double *u, double *F) {
    A->Multiply(u, F);
    for (size_t k = 0; k < f.size(); ++k) F[k] += std::exp(u[k]) - f[k];
    return 0;
  };
  p.jacobian = [A, diagonal](const double *u, CompressedColumns &J) {
    J = *A;
    for (size_t c = 0; c < diagonal.size(); ++c) J.value[diagonal[c]] += std::exp(u[c]);
    return 0;
  };
  return p;
}

}  // namespace tolmir_problems
