// Random sparse positive definite LCPs.
//
// A family in the spirit of the random test sets of the complementarity
// literature (e.g. P. T. Harker and J.-S. Pang, "A damped-Newton method for
// the linear complementarity problem", Lectures in Applied Mathematics 26
// (1990) 265-284), generated here so that every platform builds the same
// numbers: a splitmix64 stream turned into doubles by hand (the standard
// library's distributions differ between implementations).
//
//   R: perColumn off-diagonal entries per column at distinct random rows,
//      values uniform in [-1, 1];
//   M = R + D with D_ii = (sum_j |R_ij| + sum_j |R_ji|) / 2 + 1;
//   q uniform in [-1, 1].
// The symmetric part (M + M')/2 = (R + R')/2 + D is strictly diagonally
// dominant with a positive diagonal, so M is positive definite and the LCP
// has exactly one solution (not known in closed form).
#include <algorithm>
#include <cmath>

#include "problems/problems.h"
#include "problems/random_stream.h"

namespace tolmir_problems {

Problem RandomSparseLcp(int n, int perColumn, std::uint64_t seed) {
  RandomStream rng(seed);
  std::vector<Triplet> t;
  std::vector<double> rowAbs(n, 0.0), colAbs(n, 0.0);
  const int count = std::min(perColumn, n - 1);
  std::vector<int> used;
  for (int c = 1; c <= n; ++c) {
    used.clear();
    while (static_cast<int>(used.size()) < count) {
      const int r = 1 + static_cast<int>(rng.Below(static_cast<std::uint64_t>(n)));
      if (r == c) continue;
      bool seen = false;
      for (int u : used) seen = seen || u == r;
      if (seen) continue;
      used.push_back(r);
      const double v = rng.Uniform(-1.0, 1.0);
      t.push_back({r, c, v});
      rowAbs[r - 1] += std::fabs(v);
      colAbs[c - 1] += std::fabs(v);
    }
  }
  for (int i = 1; i <= n; ++i) t.push_back({i, i, 0.5 * (rowAbs[i - 1] + colAbs[i - 1]) + 1.0});
  std::vector<double> q(n);
  for (int i = 0; i < n; ++i) q[i] = rng.Uniform(-1.0, 1.0);
  Problem p = LinearProblem("random_lcp_n" + std::to_string(n), "random_lcp", FromTriplets(n, n, t), q,
                            std::vector<double>(n, 0.0), std::vector<double>(n, kInfinity),
                            std::vector<double>(n, 0.0));
  p.scale = n;
  return p;
}

}  // namespace tolmir_problems
