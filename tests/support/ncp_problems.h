// Small nonlinear complementarity problems with known answers, for the
// end-to-end tests of the solver's globalization (crash, searches,
// stabilization, restarts).  Each problem lists its formula and source, F
// with an analytic Jacobian, its bounds, suggested starts and its known
// solutions.  A problems library can take them over unchanged: nothing here
// depends on the solver, only on the public MCP callback record.
//
//   tolmir_test::NcpProblem p = tolmir_test::KojimaShindo();
//   tolmir_test::NcpCallbacks cb(p, p.starts[0]);
//   MCP *mcp = MCP_Create(p.n, p.n * p.n);
//   MCP_Interface rec = cb.Interface();
//   MCP_SetInterface(mcp, &rec);
//   ... Tolmir_Solve(mcp, &info) ...
//   double r = tolmir_test::NaturalResidual(p, MCP_GetX(mcp));
//
// Every vector is 0-based here (x[0] is variable 1); the callbacks translate
// to the 1-based sparse Jacobian of the record.
#ifndef TOLMIR_TESTS_SUPPORT_NCP_PROBLEMS_H
#define TOLMIR_TESTS_SUPPORT_NCP_PROBLEMS_H

#include <functional>
#include <string>
#include <vector>

#include "support/counting_callbacks.h"
#include "tolmir_mcp.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace tolmir_test {

// A mixed complementarity problem: find l <= x <= u with F_i(x) = 0 where
// l_i < x_i < u_i, F_i(x) >= 0 where x_i = l_i and F_i(x) <= 0 where
// x_i = u_i.  Infinite bounds are +-1e20 (the solver's default infinity).
struct NcpProblem {
  std::string name;
  int n = 0;
  std::vector<double> lower;
  std::vector<double> upper;
  // F at x (n entries each); returns the number of components at which F is
  // undefined (0: defined).
  std::function<int(const double *x, double *f)> function;
  // Dense Jacobian at x, column-major: J[(c - 1) * n + (r - 1)] = dF_r/dx_c;
  // returns the number of undefined components like `function`.  Every
  // entry is handed to the solver (zeros included), so the structure is the
  // same at every point.
  std::function<int(const double *x, std::vector<double> &J)> jacobian;
  // Starts the tests use; each of size n.
  std::vector<std::vector<double>> starts;
  // Known solutions (empty when none is known); each of size n.
  std::vector<std::vector<double>> solutions;
};

// Kojima-Shindo NCP (n = 4, x >= 0).  Two solutions: (1, 0, 3, 0), and the
// degenerate (sqrt(6)/2, 0, 0, 1/2).  Starts: zeros, ones, and two more.
NcpProblem KojimaShindo();
// Josephy NCP (n = 4, x >= 0).  Solution (sqrt(6)/2, 0, 0, 1/2).
NcpProblem Josephy();
// F(x) = atan(x - 1), x free (n = 1); solution 1; start 10, from which the
// undamped Newton iteration diverges.
NcpProblem ShiftedArctan();
// An NCP whose F is undefined (reported by the callback) where x_1 <= 0:
// F_1 = log(x_1) + x_2 - 1, F_2 = x_2 - x_1^2, x >= 0; unique solution
// (1, 1).  Starts far from it where Newton's point leaves the domain.
NcpProblem LogDomain();
// F(x) = (x - 1)^2 - 1.01, x >= 0 (n = 1), start 0: the linearization at
// the start has no solution (Newton stalls at the bound); solution
// 1 + sqrt(1.01).
NcpProblem StallingAtBound();

// The callback record of a problem with one start point.  Counts the
// evaluations and the domain errors it reported.  The object must outlive
// every solve that uses its record; the problem must outlive the object.
class NcpCallbacks : public CountingCallbacks {
 public:
  NcpCallbacks(const NcpProblem &problem, const std::vector<double> &start);

  const NcpProblem &problem;

 private:
  // Every entry of the dense Jacobian, column by column.
  int WriteJacobian(int n, const double *x, int *nnz, int *colStart, int *colLen, int *row,
                    double *value) override;
};

// The test's own measure of a candidate solution: the infinity norm of
// x - mid(l, u, x - F(x)) (0 exactly at solutions), plus the largest bound
// violation; +infinity when F is undefined at x.
double NaturalResidual(const NcpProblem &problem, const double *x);

// Smallest infinity-norm distance from x to one of the known solutions
// (+infinity when none is known).
double DistanceToSolution(const NcpProblem &problem, const double *x);

// One solve of a problem through the exported API: an option set with the
// solver's groups at their defaults (then `configure`, when given, may
// change options), Tolmir_Solve with output mode 7 and the output captured.
struct SolveOutcome {
  int code = 0;
  Information info{};
  std::vector<double> x;       // MCP_GetX after the solve
  std::string log;             // text of the log stream
  std::string status;          // text of the status stream
  int functionCalls = 0;       // callback calls counted by NcpCallbacks
  int jacobianCalls = 0;
  int domainErrorCalls = 0;
};
SolveOutcome SolveNcp(const NcpProblem &problem, const std::vector<double> &start,
                      const std::function<void(Options *)> &configure = nullptr);

}  // namespace tolmir_test

#endif
