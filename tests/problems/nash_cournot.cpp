// The 5-firm Nash-Cournot oligopoly.
//
// Source: F. H. Murphy, H. D. Sherali and A. L. Soyster, "A mathematical
// programming approach for determining oligopolistic market equilibrium",
// Mathematical Programming 24 (1982) 92-106; the equilibrium below is the
// one reported by P. T. Harker, "Accelerating the convergence of the
// diagonalization and projection algorithms for finite-dimensional
// variational inequalities", Mathematical Programming 41 (1988) 29-59.
//
// Firm i produces q_i >= 0 at cost
//   f_i(q) = c_i q + beta_i / (beta_i + 1) L_i^(1/beta_i) q^((beta_i+1)/beta_i)
// and sells at the inverse-demand price p(Q) = 5000^(1/gamma) Q^(-1/gamma),
// Q = q_1 + ... + q_5, with
//   c = (10, 8, 6, 4, 2), L = (5, 5, 5, 5, 5), beta = (1.2, 1.1, 1, 0.9, 0.8),
//   gamma = 1.1.
// Each firm's first-order condition is one component of the NCP
//   F_i(q) = f_i'(q_i) - p(Q) - q_i p'(Q) >= 0,  q_i >= 0,  q_i F_i = 0,
// with f_i'(q) = c_i + (L_i q)^(1/beta_i) and p'(Q) = -p(Q) / (gamma Q):
//   F_i = c_i + (L_i q_i)^(1/beta_i) - p(Q) + q_i p(Q) / (gamma Q).
// Jacobian (s = p(Q) / (gamma Q)):
//   dF_i/dq_j = [i = j] (g_i'(q_i) + s) + s - q_i (1 + 1/gamma) s / Q,
// with g_i'(q) = (L_i / beta_i) (L_i q)^(1/beta_i - 1).  F is undefined at
// Q <= 0 and the Jacobian also where q_i <= 0 for a firm with beta_i > 1.
// Equilibrium: q = (15.4293, 12.4986, 9.6635, 7.1651, 5.1326) (4 decimals).
#include <cmath>

#include "problems/problems.h"

namespace tolmir_problems {

namespace {

const double kC[5] = {10, 8, 6, 4, 2};
const double kL[5] = {5, 5, 5, 5, 5};
const double kBeta[5] = {1.2, 1.1, 1.0, 0.9, 0.8};
const double kGamma = 1.1;

double Price(double Q) { return std::pow(5000.0, 1.0 / kGamma) * std::pow(Q, -1.0 / kGamma); }

int CournotFunction(const double *q, double *f) {
  double Q = 0;
  int errors = 0;
  for (int i = 0; i < 5; ++i) {
    Q += q[i];
    if (q[i] < 0) errors += 1;  // the fractional power needs q_i >= 0
  }
  if (!(Q > 0) || errors > 0) {
    for (int i = 0; i < 5; ++i) f[i] = 0.0;
    return errors > 0 ? errors : 5;
  }
  const double p = Price(Q);
  for (int i = 0; i < 5; ++i) {
    f[i] = kC[i] + std::pow(kL[i] * q[i], 1.0 / kBeta[i]) - p + q[i] * p / (kGamma * Q);
  }
  return 0;
}

int CournotJacobian(const double *q, CompressedColumns &J) {
  double Q = 0;
  int errors = 0;
  for (int i = 0; i < 5; ++i) Q += q[i];
  std::vector<double> D(25, 0.0);
  if (!(Q > 0)) {
    J = FromDense(5, 5, D, true);
    return 5;
  }
  const double s = Price(Q) / (kGamma * Q);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      D[j * 5 + i] = s - q[i] * (1.0 + 1.0 / kGamma) * s / Q;
    }
    double g = 0.0;
    const double e = 1.0 / kBeta[i] - 1.0;
    if (q[i] > 0) {
      g = (kL[i] / kBeta[i]) * std::pow(kL[i] * q[i], e);
    } else if (e < 0 || q[i] < 0) {
      errors += 1;  // infinite slope of the cost at zero output
    }
    D[i * 5 + i] += g + s;
  }
  J = FromDense(5, 5, D, true);
  return errors;
}

}  // namespace

Problem NashCournot(int startIndex) {
  Problem p;
  p.name = "nash_cournot_start" + std::to_string(startIndex + 1);
  p.family = "nash_cournot";
  p.n = 5;
  p.nnz = 25;
  p.lower.assign(5, 0.0);
  p.upper.assign(5, kInfinity);
  p.start.assign(5, startIndex == 0 ? 10.0 : 1.0);
  p.function = CournotFunction;
  p.jacobian = CournotJacobian;
  p.solutions = {{15.4293, 12.4986, 9.6635, 7.1651, 5.1326}};
  p.solutionsComplete = true;  // the equilibrium is unique (Murphy, Sherali, Soyster)
  p.solutionAccuracy = 1e-4;
  return p;
}

}  // namespace tolmir_problems
