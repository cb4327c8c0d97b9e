/*
 * Assembles the matrix column by column in a single pass over the grid nodes, along with the load
 * vector. Each node's four edge weights give its diagonal and, negated, its off-diagonals; by
 * symmetry a node's column is also its row.
 */
#include "problems/grid_quadratic.h"

namespace tolmir_problems {

GridQuadratic BuildGridQuadratic(int nx, int ny, double width, double height,
                                 const std::function<double(double, double)> &a,
                                 const std::function<double(double, double)> &b,
                                 const std::function<double(double, double)> &g) {
  const double hx = width / (nx + 1);
  const double hy = height / (ny + 1);
  const int n = nx * ny;
  auto id = [nx](int i, int j) { return (j - 1) * nx + i; };
  // Columns in order, rows ascending: below, left, diagonal, right, above.
  GridQuadratic out;
  CompressedColumns &H = out.H;
  H.rows = n;
  H.cols = n;
  H.colStart.resize(n);
  H.colLen.resize(n);
  H.row.reserve(5 * static_cast<size_t>(n));
  H.value.reserve(5 * static_cast<size_t>(n));
  out.load.resize(n);
  for (int j = 1; j <= ny; ++j) {
    for (int i = 1; i <= nx; ++i) {
      const int k = id(i, j);
      const double x1 = i * hx, x2 = j * hy;
      // Both end nodes sample a shared edge at the same midpoint, (i + 0.5) hx, which keeps H
      // symmetric up to rounding.
      const double wl = a(x1 - 0.5 * hx, x2) * hy / hx;  // edge to (i-1, j)
      const double wr = a(x1 + 0.5 * hx, x2) * hy / hx;  // edge to (i+1, j)
      const double wd = b(x1, x2 - 0.5 * hy) * hx / hy;  // edge to (i, j-1)
      const double wu = b(x1, x2 + 0.5 * hy) * hx / hy;  // edge to (i, j+1)
      // One-based, and taken before the column's first entry is pushed.
      H.colStart[k - 1] = H.nnz() + 1;
      if (j > 1) {
        H.row.push_back(id(i, j - 1));
        H.value.push_back(-wd);
      }
      if (i > 1) {
        H.row.push_back(id(i - 1, j));
        H.value.push_back(-wl);
      }
      H.row.push_back(k);
      // Border nodes keep all four weights: the zero boundary value removes only the off-diagonal
      // entry.
      H.value.push_back(wl + wr + wd + wu);
      if (i < nx) {
        H.row.push_back(id(i + 1, j));
        H.value.push_back(-wr);
      }
      if (j < ny) {
        H.row.push_back(id(i, j + 1));
        H.value.push_back(-wu);
      }
      // On a 3 x 3 grid a corner column has length 3, the centre one 5.
      H.colLen[k - 1] = H.nnz() + 1 - H.colStart[k - 1];
      out.load[k - 1] = g(x1, x2) * hx * hy;
    }
  }
  return out;
}

}  // namespace tolmir_problems
