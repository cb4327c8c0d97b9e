#include "support/ncp_problems.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "support/capture_output.h"

namespace tolmir_test {

namespace {

const double kInf = 1e20;

// The Kojima-Shindo and Josephy problems share one form and differ only in
// three coefficients:
//   F1 = 3 x1^2 + 2 x1 x2 + 2 x2^2 + x3 + 3 x4 - 6
//   F2 = 2 x1^2 + x1 + x2^2 + a x3 + 2 x4 - 2
//   F3 = 3 x1^2 + x1 x2 + 2 x2^2 + 2 x3 + b x4 - c
//   F4 = x1^2 + 3 x2^2 + 2 x3 + 3 x4 - 3,   x >= 0.
NcpProblem QuadraticFourNcp(const char *name, double a, double b, double c) {
  NcpProblem p;
  p.name = name;
  p.n = 4;
  p.lower.assign(4, 0.0);
  p.upper.assign(4, kInf);
  p.function = [a, b, c](const double *x, double *f) {
    f[0] = 3 * x[0] * x[0] + 2 * x[0] * x[1] + 2 * x[1] * x[1] + x[2] + 3 * x[3] - 6;
    f[1] = 2 * x[0] * x[0] + x[0] + x[1] * x[1] + a * x[2] + 2 * x[3] - 2;
    f[2] = 3 * x[0] * x[0] + x[0] * x[1] + 2 * x[1] * x[1] + 2 * x[2] + b * x[3] - c;
    f[3] = x[0] * x[0] + 3 * x[1] * x[1] + 2 * x[2] + 3 * x[3] - 3;
    return 0;
  };
  p.jacobian = [a, b](const double *x, std::vector<double> &J) {
    J.assign(16, 0.0);
    auto at = [&J](int r, int c) -> double & { return J[(c - 1) * 4 + (r - 1)]; };
    at(1, 1) = 6 * x[0] + 2 * x[1];
    at(1, 2) = 2 * x[0] + 4 * x[1];
    at(1, 3) = 1;
    at(1, 4) = 3;
    at(2, 1) = 4 * x[0] + 1;
    at(2, 2) = 2 * x[1];
    at(2, 3) = a;
    at(2, 4) = 2;
    at(3, 1) = 6 * x[0] + x[1];
    at(3, 2) = x[0] + 4 * x[1];
    at(3, 3) = 2;
    at(3, 4) = b;
    at(4, 1) = 2 * x[0];
    at(4, 2) = 6 * x[1];
    at(4, 3) = 2;
    at(4, 4) = 3;
    return 0;
  };
  return p;
}

}  // namespace

// Kojima-Shindo NCP.  Source: M. Kojima and S. Shindo, "Extension of Newton
// and quasi-Newton methods to systems of PC^1 equations", Journal of the
// Operations Research Society of Japan 29 (1986) 352-374.
//   F1 = 3 x1^2 + 2 x1 x2 + 2 x2^2 + x3 + 3 x4 - 6
//   F2 = 2 x1^2 + x1 + x2^2 + 10 x3 + 2 x4 - 2
//   F3 = 3 x1^2 + x1 x2 + 2 x2^2 + 2 x3 + 9 x4 - 9
//   F4 = x1^2 + 3 x2^2 + 2 x3 + 3 x4 - 3,   x >= 0.
// Solutions: (1, 0, 3, 0) with F = (0, 31, 0, 4), and (sqrt(6)/2, 0, 0, 1/2)
// with F = (0, 2 + sqrt(6)/2, 0, 0) (degenerate in the third component).
NcpProblem KojimaShindo() {
  NcpProblem p = QuadraticFourNcp("kojima_shindo", 10, 9, 9);
  p.starts = {{0, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 1, 0}, {0, 1, 0, 1}, {10, 10, 10, 10}};
  p.solutions = {{1, 0, 3, 0}, {std::sqrt(6.0) / 2, 0, 0, 0.5}};
  return p;
}

// Josephy NCP.  Source: N. H. Josephy, "Newton's method for generalized
// equations", Technical Summary Report 1965, Mathematics Research Center,
// University of Wisconsin, Madison (1979).
//   F1 = 3 x1^2 + 2 x1 x2 + 2 x2^2 + x3 + 3 x4 - 6
//   F2 = 2 x1^2 + x1 + x2^2 + 3 x3 + 2 x4 - 2
//   F3 = 3 x1^2 + x1 x2 + 2 x2^2 + 2 x3 + 3 x4 - 1
//   F4 = x1^2 + 3 x2^2 + 2 x3 + 3 x4 - 3,   x >= 0.
// Solution (sqrt(6)/2, 0, 0, 1/2) with F = (0, 2 + sqrt(6)/2, 5, 0).
NcpProblem Josephy() {
  NcpProblem p = QuadraticFourNcp("josephy", 3, 3, 1);
  p.starts = {{0, 0, 0, 0}, {1, 1, 1, 1}, {3, 3, 3, 3}};
  p.solutions = {{std::sqrt(6.0) / 2, 0, 0, 0.5}};
  return p;
}

// F(x) = atan(x - 1) with x free: the standard example on which Newton's
// method without a line search diverges once |x - 1| exceeds about 1.39
// (see e.g. J. E. Dennis and R. B. Schnabel, "Numerical Methods for
// Unconstrained Optimization and Nonlinear Equations", SIAM 1996, ch. 6).
// From x0 = 10 the first Newton step lands near -109.  Solution x = 1.
NcpProblem ShiftedArctan() {
  NcpProblem p;
  p.name = "shifted_arctan";
  p.n = 1;
  p.lower = {-kInf};
  p.upper = {kInf};
  p.function = [](const double *x, double *f) {
    f[0] = std::atan(x[0] - 1.0);
    return 0;
  };
  p.jacobian = [](const double *x, std::vector<double> &J) {
    const double s = x[0] - 1.0;
    J.assign(1, 1.0 / (1.0 + s * s));
    return 0;
  };
  p.starts = {{10.0}};
  p.solutions = {{1.0}};
  return p;
}

// A logarithmic NCP, written for these tests: F is undefined where x1 <= 0,
// which the callback reports as a domain error.
//   F1 = log(x1) + x2 - 1,  F2 = x2 - x1^2,  x >= 0.
// Unique solution (1, 1): with x2 > 0, F2 = 0 gives x2 = x1^2 and
// log(x1) + x1^2 - 1 is increasing with its only root at x1 = 1; with
// x2 = 0, F2 >= 0 would need x1 = 0, where F is undefined.  From starts
// with large x1 the linearization of the logarithm is flat, so the Newton
// point falls to x1 <= 0, outside the domain.
NcpProblem LogDomain() {
  NcpProblem p;
  p.name = "log_domain";
  p.n = 2;
  p.lower.assign(2, 0.0);
  p.upper.assign(2, kInf);
  p.function = [](const double *x, double *f) {
    if (!(x[0] > 0.0)) {
      f[0] = 0.0;
      f[1] = x[1] - x[0] * x[0];
      return 1;
    }
    f[0] = std::log(x[0]) + x[1] - 1.0;
    f[1] = x[1] - x[0] * x[0];
    return 0;
  };
  p.jacobian = [](const double *x, std::vector<double> &J) {
    J.assign(4, 0.0);
    J[0] = x[0] > 0.0 ? 1.0 / x[0] : 0.0;  // dF1/dx1
    J[1] = -2.0 * x[0];                     // dF2/dx1
    J[2] = 1.0;                             // dF1/dx2
    J[3] = 1.0;                             // dF2/dx2
    return x[0] > 0.0 ? 0 : 1;
  };
  p.starts = {{20.0, 0.0}, {50.0, 1.0}, {8.0, 8.0}};
  p.solutions = {{1.0, 1.0}};
  return p;
}

// F(x) = (x - 1)^2 - 1.01, x >= 0, start 0: F(0) = -0.01 and F'(0) = -2,
// so the linearization 0 <= z, -0.01 - 2 z >= 0 has no solution and the
// Newton iteration cannot leave the bound.  The only solution in the box is
// the larger root 1 + sqrt(1.01) (the smaller one, 1 - sqrt(1.01), is
// negative).  Written for these tests.
NcpProblem StallingAtBound() {
  NcpProblem p;
  p.name = "stalling_at_bound";
  p.n = 1;
  p.lower = {0.0};
  p.upper = {kInf};
  p.function = [](const double *x, double *f) {
    f[0] = (x[0] - 1.0) * (x[0] - 1.0) - 1.01;
    return 0;
  };
  p.jacobian = [](const double *x, std::vector<double> &J) {
    J.assign(1, 2.0 * (x[0] - 1.0));
    return 0;
  };
  p.starts = {{0.0}};
  p.solutions = {{1.0 + std::sqrt(1.01)}};
  return p;
}

// ---- Callbacks -------------------------------------------------------------

NcpCallbacks::NcpCallbacks(const NcpProblem &p, const std::vector<double> &s)
    : CountingCallbacks(p.n, p.n * p.n, s, p.lower, p.upper, p.function), problem(p) {}

int NcpCallbacks::WriteJacobian(int n, const double *x, int *nnz, int *colStart, int *colLen,
                                int *row, double *value) {
  std::vector<double> J;
  const int errors = problem.jacobian(x, J);
  int k = 0;
  for (int c = 0; c < n; ++c) {
    colStart[c] = k + 1;
    colLen[c] = n;
    for (int r = 0; r < n; ++r) {
      row[k] = r + 1;
      value[k] = J[c * n + r];
      ++k;
    }
  }
  *nnz = k;
  return errors;
}

// ---- Independent measures --------------------------------------------------

double NaturalResidual(const NcpProblem &p, const double *x) {
  std::vector<double> f(p.n);
  if (p.function(x, f.data()) != 0) return std::numeric_limits<double>::infinity();
  double worst = 0.0;
  for (int i = 0; i < p.n; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(f[i])) {
      return std::numeric_limits<double>::infinity();
    }
    const double projected = std::min(std::max(x[i] - f[i], p.lower[i]), p.upper[i]);
    worst = std::max(worst, std::fabs(x[i] - projected));
    worst = std::max(worst, p.lower[i] - x[i]);
    worst = std::max(worst, x[i] - p.upper[i]);
  }
  return worst;
}

double DistanceToSolution(const NcpProblem &p, const double *x) {
  double best = std::numeric_limits<double>::infinity();
  for (const std::vector<double> &s : p.solutions) {
    double d = 0.0;
    for (int i = 0; i < p.n; ++i) d = std::max(d, std::fabs(x[i] - s[i]));
    best = std::min(best, d);
  }
  return best;
}

SolveOutcome SolveNcp(const NcpProblem &p, const std::vector<double> &start,
                      const std::function<void(Options *)> &configure) {
  SolveOutcome outcome;
  CaptureOutput output;
  Options *options = Options_Create();
  Tolmir_AddOptions(options);
  Options_Default(options);
  if (configure) configure(options);
  NcpCallbacks callbacks(p, start);
  MCP *mcp = MCP_Create(p.n, p.n * p.n);
  MCP_Interface rec = callbacks.Interface();
  MCP_SetInterface(mcp, &rec);
  outcome.info.outputMode = 7;
  outcome.info.basisStart = 1;
  outcome.info.pointStart = 1;
  outcome.code = Tolmir_Solve(mcp, &outcome.info);
  outcome.x.assign(MCP_GetX(mcp), MCP_GetX(mcp) + p.n);
  MCP_Destroy(mcp);
  Options_Destroy(options);
  outcome.log = output.log();
  outcome.status = output.status();
  outcome.functionCalls = callbacks.functionCalls;
  outcome.jacobianCalls = callbacks.jacobianCalls;
  outcome.domainErrorCalls = callbacks.domainErrorCalls;
  return outcome;
}

}  // namespace tolmir_test
