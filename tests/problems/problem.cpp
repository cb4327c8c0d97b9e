/*
 * Builds complementarity problems as self-contained records and measures how well a point solves
 * them. FromDense and FromTriplets bring matrix data into 1-based compressed columns, which
 * LinearProblem and FromNcpProblem wrap in function and jacobian closures. ProblemCallbacks hands
 * the function to its base class and copies each Jacobian into the solver's arrays. The residual
 * and distance functions use only the problem's own data, so they can check a result without the
 * solver.
 */
#include "problems/problem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "support/ncp_problems.h"

namespace tolmir_problems {

// y is cleared first and then gathers one column of the matrix at a time, so x and y must not
// overlap.
void CompressedColumns::Multiply(const double *x, double *y) const {
  std::fill(y, y + rows, 0.0);
  for (int c = 0; c < cols; ++c) {
    const int begin = colStart[c] - 1;
    for (int k = begin; k < begin + colLen[c]; ++k) y[row[k] - 1] += value[k] * x[c];
  }
}

double CompressedColumns::At(int r, int c) const {
  const int begin = colStart[c - 1] - 1;
  for (int k = begin; k < begin + colLen[c - 1]; ++k) {
    if (row[k] == r) return value[k];
  }
  return 0.0;
}

CompressedColumns FromDense(int rows, int cols, const std::vector<double> &dense, bool keepZeros) {
  CompressedColumns A;
  A.rows = rows;
  A.cols = cols;
  A.colStart.resize(cols);
  A.colLen.resize(cols);
  for (int c = 0; c < cols; ++c) {
    // Taken before the column's entries are pushed, so an empty column gets the start of the next
    // one and length 0. Dense {4, 0, 0, 5} as 2 x 2 without zeros gives starts 1, 2 and lengths 1,
    // 1.
    A.colStart[c] = A.nnz() + 1;
    for (int r = 0; r < rows; ++r) {
      const double v = dense[static_cast<size_t>(c) * rows + r];
      if (keepZeros || v != 0.0) {
        A.row.push_back(r + 1);
        A.value.push_back(v);
      }
    }
    A.colLen[c] = A.nnz() + 1 - A.colStart[c];
  }
  return A;
}

CompressedColumns FromTriplets(int rows, int cols, std::vector<Triplet> t) {
  // Sorting puts duplicates side by side, which the merge below relies on. Columns must lie in
  // 1..cols, because a smaller one would sort first and keep k from advancing.
  std::sort(t.begin(), t.end(), [](const Triplet &a, const Triplet &b) {
    return a.col != b.col ? a.col < b.col : a.row < b.row;
  });
  CompressedColumns A;
  A.rows = rows;
  A.cols = cols;
  A.colStart.assign(cols, 0);
  A.colLen.assign(cols, 0);
  size_t k = 0;
  for (int c = 1; c <= cols; ++c) {
    A.colStart[c - 1] = A.nnz() + 1;
    while (k < t.size() && t[k].col == c) {
      // The length test stops a merge across columns: for (2, 1, 3.0) and (2, 2, 4.0) the last
      // stored row is also 2, but it belongs to column 1.
      if (!A.row.empty() && A.colLen[c - 1] > 0 && A.row.back() == t[k].row) {
        A.value.back() += t[k].value;
      } else {
        A.row.push_back(t[k].row);
        A.value.push_back(t[k].value);
        A.colLen[c - 1] += 1;
      }
      ++k;
    }
  }
  return A;
}

Problem LinearProblem(std::string name, std::string family, CompressedColumns M,
                      std::vector<double> q, std::vector<double> lower,
                      std::vector<double> upper, std::vector<double> start) {
  Problem p;
  p.name = std::move(name);
  p.family = std::move(family);
  // The sizes are read here because M is moved from further down.
  p.n = M.cols;
  p.nnz = M.nnz();
  p.lower = std::move(lower);
  p.upper = std::move(upper);
  p.start = std::move(start);
  p.linear = true;
  p.M = std::move(M);
  p.q = std::move(q);
  // The closures read the matrix through a copy they own, so the problem
  // may be copied or moved freely.
  const CompressedColumns Mc = p.M;
  const std::vector<double> qc = p.q;
  p.function = [Mc, qc](const double *x, double *f) {
    Mc.Multiply(x, f);
    for (int i = 0; i < Mc.rows; ++i) f[i] += qc[i];
    return 0;
  };
  p.jacobian = [Mc](const double *, CompressedColumns &J) {
    J = Mc;
    return 0;
  };
  return p;
}

Problem FromNcpProblem(const tolmir_test::NcpProblem &ncp, int startIndex, const std::string &name) {
  Problem p;
  p.name = name;
  p.family = ncp.name;
  p.n = ncp.n;
  // Room for every entry, since the closure below stores zeros too.
  p.nnz = ncp.n * ncp.n;
  p.lower = ncp.lower;
  p.upper = ncp.upper;
  p.start = ncp.starts.at(startIndex);
  p.solutions = ncp.solutions;
  p.function = ncp.function;
  const int n = ncp.n;
  auto dense = ncp.jacobian;
  p.jacobian = [n, dense](const double *x, CompressedColumns &J) {
    std::vector<double> D;
    const int errors = dense(x, D);
    // D is read in full even when errors is nonzero, so the dense callback must size it to n * n
    // in every case.
    J = FromDense(n, n, D, true);
    return errors;
  };
  return p;
}

// ---- Callbacks -------------------------------------------------------------

ProblemCallbacks::ProblemCallbacks(const Problem &p)
    : CountingCallbacks(p.n, p.nnz, p.start, p.lower, p.upper, p.function), problem(p) {}

int ProblemCallbacks::WriteJacobian(int n, const double *x, int *nnz, int *colStart, int *colLen,
                                    int *row, double *value) {
  const int errors = problem.jacobian(x, J_);
  const CompressedColumns &J = J_;
  // *nnz holds the capacity on entry and the count written on return; the check must precede the
  // copies, which have no bounds of their own.
  if (J.nnz() > *nnz || J.cols != n) {
    // A library fault, not a solver one: the problem's nnz is wrong.
    std::fprintf(stderr, "problem %s: Jacobian of %d entries (%d columns) exceeds capacity %d\n",
                 problem.name.c_str(), J.nnz(), J.cols, *nnz);
    std::abort();
  }
  std::copy(J.colStart.begin(), J.colStart.end(), colStart);
  std::copy(J.colLen.begin(), J.colLen.end(), colLen);
  std::copy(J.row.begin(), J.row.end(), row);
  std::copy(J.value.begin(), J.value.end(), value);
  *nnz = J.nnz();
  return errors;
}

// ---- Independent measures --------------------------------------------------

double MinMapResidual(const Problem &p, const double *x, const double *f) {
  const double inf = std::numeric_limits<double>::infinity();
  double worst = 0.0;
  for (int i = 0; i < p.n; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(f[i])) return inf;
    // With l = 0, u = 1e20 and x = 0, F = 2 gives a median of 0, while F = -2 gives -2 and so a
    // residual of 2.
    const double a = x[i] - p.lower[i];
    const double b = x[i] - p.upper[i];
    // The median of a, b and F_i.
    const double mid = std::max(std::min(a, b), std::min(std::max(a, b), f[i]));
    worst = std::max(worst, std::fabs(mid));
    // The violations enter by maximum, not by sum. They matter when bounds are crossed: l = 1, u =
    // 0, x = 0.5 and F = 0 have median 0 but violation 0.5.
    worst = std::max(worst, p.lower[i] - x[i]);
    worst = std::max(worst, x[i] - p.upper[i]);
  }
  return worst;
}

double MinMapResidual(const Problem &p, const double *x) {
  std::vector<double> f(p.n);
  if (p.function(x, f.data()) != 0) return std::numeric_limits<double>::infinity();
  return MinMapResidual(p, x, f.data());
}

double DistanceToSolution(const Problem &p, const double *x) {
  // A distance function takes precedence over the listed solutions.
  if (p.solutionSetDistance) return p.solutionSetDistance(x);
  double best = std::numeric_limits<double>::infinity();
  for (const std::vector<double> &s : p.solutions) {
    double d = 0.0;
    for (int i = 0; i < p.n; ++i) d = std::max(d, std::fabs(x[i] - s[i]));
    best = std::min(best, d);
  }
  return best;
}

}  // namespace tolmir_problems
