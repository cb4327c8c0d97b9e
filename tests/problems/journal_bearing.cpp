// Pressure distribution in a journal bearing, of the MINPACK-2 collection.
//
// Source: B. M. Averick, R. G. Carter, J. J. More and G.-L. Xue, "The
// MINPACK-2 test problem collection", Preprint MCS-P153-0692, Argonne
// National Laboratory (1992), problem "pressure distribution in a journal
// bearing" (after G. Cimatti, "On a problem of the theory of lubrication
// governed by a variational inequality", Applied Mathematics and
// Optimization 3 (1977) 227-242).
//
// The pressure v in a thin film of lubricant between a rotating journal and
// its bearing, on D = (0, 2 pi) x (0, 2b) with zero boundary pressure:
//   min  q(v) = int_D ( 1/2 w_q(x) |grad v|^2 - w_l(x) v )   s.t.  v >= 0,
//   w_q(x1, x2) = (1 + eps cos x1)^3,  w_l(x1, x2) = eps sin x1,
//   b = 10, eps = 0.1.
// Discretized on an nx x ny interior grid (see grid_quadratic.h) with w_q
// at the edge midpoints: F(v) = H v - w_l hx hy, v >= 0.  Unique solution
// (H positive definite).  Start: max(sin x1, 0) (the shape of the solution,
// which is positive where w_l > 0).
#include <cmath>

#include "problems/grid_quadratic.h"
#include "problems/problems.h"

namespace tolmir_problems {

Problem JournalBearing(int nx, int ny) {
  const double eps = 0.1, b = 10.0;
  const double pi = std::acos(-1.0);
  auto wq = [eps](double x1, double) {
    const double t = 1.0 + eps * std::cos(x1);
    return t * t * t;
  };
  auto wl = [eps](double x1, double) { return eps * std::sin(x1); };
  GridQuadratic G = BuildGridQuadratic(nx, ny, 2 * pi, 2 * b, wq, wq, wl);
  const int n = nx * ny;
  std::vector<double> q(n), start(n);
  const double hx = 2 * pi / (nx + 1);
  for (int j = 1; j <= ny; ++j) {
    for (int i = 1; i <= nx; ++i) {
      const int k = (j - 1) * nx + i - 1;
      q[k] = -G.load[k];
      start[k] = std::fmax(std::sin(i * hx), 0.0);
    }
  }
  Problem p = LinearProblem("journal_bearing_" + std::to_string(nx) + "x" + std::to_string(ny),
                            "journal_bearing", std::move(G.H), q, std::vector<double>(n, 0.0),
                            std::vector<double>(n, kInfinity), start);
  p.scale = n;
  return p;
}

}  // namespace tolmir_problems
