#include "problems/reference_lemke.h"

#include <cmath>

namespace tolmir_problems {

namespace {

// The tableau T x = rhs over the variables x = (w_1..w_n, z_1..z_n, z0),
// started as [I, -M, -d | q]; basic[i] is the variable of row i.  The
// columns of w hold B^-1, which breaks ties lexicographically.
struct Tableau {
  int n;
  int width;  // 2n + 1 variable columns
  std::vector<double> T;
  std::vector<double> rhs;
  std::vector<int> basic;

  double &at(int i, int j) { return T[static_cast<size_t>(i) * width + j]; }

  // -1, 0 or 1 as the lexicographic comparison of the rows
  // (rhs_a, B^-1_a) / pa and (rhs_b, B^-1_b) / pb.
  int Compare(int a, double pa, int b, double pb) {
    const double ta = rhs[a] / pa;
    const double tb = rhs[b] / pb;
    const double tolerance = 1e-12 * (1.0 + std::fabs(ta) + std::fabs(tb));
    if (ta < tb - tolerance) return -1;
    if (ta > tb + tolerance) return 1;
    for (int j = 0; j < n; ++j) {
      const double va = at(a, j) / pa;
      const double vb = at(b, j) / pb;
      const double tol = 1e-12 * (1.0 + std::fabs(va) + std::fabs(vb));
      if (va < vb - tol) return -1;
      if (va > vb + tol) return 1;
    }
    return 0;
  }

  void Pivot(int r, int c) {
    const double p = at(r, c);
    for (int j = 0; j < width; ++j) at(r, j) /= p;
    rhs[r] /= p;
    for (int i = 0; i < n; ++i) {
      if (i == r) continue;
      const double f = at(i, c);
      if (f == 0.0) continue;
      for (int j = 0; j < width; ++j) at(i, j) -= f * at(r, j);
      rhs[i] -= f * rhs[r];
    }
    basic[r] = c;
  }
};

}  // namespace

LemkeResult ReferenceLemke(int n, const std::vector<double> &M, const std::vector<double> &q,
                           const std::vector<double> &dIn, int pivotLimit) {
  LemkeResult result;
  result.z.assign(n, 0.0);
  bool feasible = true;
  for (int i = 0; i < n; ++i) feasible = feasible && q[i] >= 0.0;
  if (feasible) {
    result.outcome = LemkeOutcome::kSolved;
    return result;
  }
  const std::vector<double> d = dIn.empty() ? std::vector<double>(n, 1.0) : dIn;

  Tableau t;
  t.n = n;
  t.width = 2 * n + 1;
  t.T.assign(static_cast<size_t>(n) * t.width, 0.0);
  t.rhs = q;
  t.basic.resize(n);
  for (int i = 0; i < n; ++i) {
    t.at(i, i) = 1.0;
    for (int j = 0; j < n; ++j) t.at(i, n + j) = -M[static_cast<size_t>(i) * n + j];
    t.at(i, 2 * n) = -d[i];
    t.basic[i] = i;
  }
  const int z0 = 2 * n;

  // z0 enters at the level that makes every w nonnegative: the row with the
  // lexicographically smallest (q_i, e_i) / d_i leaves.
  int r = 0;
  for (int i = 1; i < n; ++i) {
    if (t.Compare(i, d[i], r, d[r]) < 0) r = i;
  }
  int leaving = t.basic[r];
  t.Pivot(r, z0);
  result.pivots = 1;

  while (result.pivots < pivotLimit) {
    const int entering = leaving < n ? leaving + n : leaving - n;
    r = -1;
    for (int i = 0; i < n; ++i) {
      const double a = t.at(i, entering);
      if (a <= 1e-12) continue;
      if (r < 0 || t.Compare(i, a, r, t.at(r, entering)) < 0) r = i;
    }
    if (r < 0) {
      result.outcome = LemkeOutcome::kRay;
      return result;
    }
    leaving = t.basic[r];
    t.Pivot(r, entering);
    result.pivots += 1;
    if (leaving == z0) {
      for (int i = 0; i < n; ++i) {
        if (t.basic[i] >= n && t.basic[i] < 2 * n) result.z[t.basic[i] - n] = t.rhs[i];
      }
      result.outcome = LemkeOutcome::kSolved;
      return result;
    }
  }
  result.outcome = LemkeOutcome::kPivotLimit;
  return result;
}

}  // namespace tolmir_problems
