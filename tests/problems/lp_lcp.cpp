// Linear programs as skew-symmetric LCPs.
//
// The optimality conditions of the LP  min c'x  s.t.  A x >= b, x >= 0  and
// its dual  max b'y  s.t.  A'y <= c, y >= 0  form LCP(q, M) in z = (x, y):
//   M = [0 -A'; A 0],  q = (c, -b):  c - A'y >= 0 ⊥ x >= 0,  A x - b >= 0 ⊥ y >= 0,
// with M skew-symmetric (so the LCP is monotone).  Source: R. W. Cottle,
// J.-S. Pang and R. E. Stone, "The Linear Complementarity Problem",
// Academic Press 1992, section 1.2.
//
// Wyndor Glass (F. S. Hillier and G. J. Lieberman, "Introduction to
// Operations Research", McGraw-Hill, chapter 3):
//   max 3 x1 + 5 x2  s.t.  x1 <= 4, 2 x2 <= 12, 3 x1 + 2 x2 <= 18, x >= 0,
// written as min -3 x1 - 5 x2 with -x1 >= -4, -2 x2 >= -12,
// -3 x1 - 2 x2 >= -18.  Unique primal solution (2, 6), unique dual solution
// (0, 3/2, 1), objective 36.
//
// Random: A sparse m x k with about three entries per column, uniform in
// [-1, 1]; a strictly complementary primal-dual pair is chosen first and the
// data built from it: x*_j > 0 for a random half of the columns, reduced
// costs r_j > 0 for the others; y*_i > 0 for a random half of the rows,
// slacks s_i > 0 for the others; then b = A x* - s and c = A'y* + r, so that
// (x*, y*) solves the LCP (the LP may have other optimal pairs).
#include "problems/problems.h"
#include "problems/random_stream.h"

namespace tolmir_problems {

namespace {

Problem LpLcp(const std::string &name, int m, int k, const std::vector<Triplet> &A,
              const std::vector<double> &b, const std::vector<double> &c) {
  const int n = k + m;
  std::vector<Triplet> t;
  for (const Triplet &a : A) {
    t.push_back({a.col, k + a.row, -a.value});  // -A' in the rows of x
    t.push_back({k + a.row, a.col, a.value});   // A in the rows of y
  }
  std::vector<double> q(n);
  for (int j = 0; j < k; ++j) q[j] = c[j];
  for (int i = 0; i < m; ++i) q[k + i] = -b[i];
  Problem p = LinearProblem(name, "lp", FromTriplets(n, n, t), q, std::vector<double>(n, 0.0),
                            std::vector<double>(n, kInfinity), std::vector<double>(n, 0.0));
  return p;
}

}  // namespace

Problem WyndorLp() {
  const std::vector<Triplet> A = {{1, 1, -1}, {2, 2, -2}, {3, 1, -3}, {3, 2, -2}};
  Problem p = LpLcp("lp_wyndor", 3, 2, A, {-4, -12, -18}, {-3, -5});
  p.solutions = {{2, 6, 0, 1.5, 1}};
  p.solutionsComplete = true;
  return p;
}

Problem RandomLpLcp(int m, int k, std::uint64_t seed) {
  RandomStream rng(seed);
  std::vector<Triplet> A;
  for (int j = 1; j <= k; ++j) {
    for (int e = 0; e < 3; ++e) {
      A.push_back({1 + static_cast<int>(rng.Below(static_cast<std::uint64_t>(m))), j,
                   rng.Uniform(-1.0, 1.0)});
    }
  }
  std::vector<double> x(k, 0.0), r(k, 0.0), y(m, 0.0), s(m, 0.0);
  for (int j = 0; j < k; ++j) (rng.Unit() < 0.5 ? x[j] : r[j]) = rng.Uniform(0.5, 2.0);
  for (int i = 0; i < m; ++i) (rng.Unit() < 0.5 ? y[i] : s[i]) = rng.Uniform(0.5, 2.0);
  std::vector<double> b(m), c(k);
  for (int i = 0; i < m; ++i) b[i] = -s[i];
  for (int j = 0; j < k; ++j) c[j] = r[j];
  for (const Triplet &a : A) {
    b[a.row - 1] += a.value * x[a.col - 1];
    c[a.col - 1] += a.value * y[a.row - 1];
  }
  Problem p = LpLcp("lp_random_m" + std::to_string(m) + "_k" + std::to_string(k), m, k, A, b, c);
  std::vector<double> z(x);
  z.insert(z.end(), y.begin(), y.end());
  p.solutions = {z};
  p.solutionsComplete = false;
  p.scale = m + k;
  return p;
}

}  // namespace tolmir_problems
