// Whole solves of small box LCPs in a child process, as a modelling front
// end hands them over (Jacobian structure constant, every entry linear), for
// tests that must survive a solve that ends the process or never returns.
// The child measures the result on the ORIGINAL problem itself: the infinity
// norm of the minimum map x - mid(l, x - F(x), u) at the returned point.
#ifndef TOLMIR_TESTS_PRESOLVE_PRESOLVE_CHILD_SOLVE_H
#define TOLMIR_TESTS_PRESOLVE_PRESOLVE_CHILD_SOLVE_H

#include <string>
#include <vector>

#include "support/lcp_oracle.h"

namespace presolve_test {

struct ChildSolve {
  bool returned = false;   // the solve returned and the child reported
  bool timedOut = false;   // killed after the wall-clock bound
  int exitStatus = -1;     // status of a child that ended by exit without reporting
  int signal = 0;          // signal that ended it (SIGKILL after a time-out)
  int code = -1;           // termination code of Tolmir_Solve
  double residual = -1.0;  // minimum-map residual of the original problem at x
  std::vector<double> x;   // the returned point
  std::string log;         // the captured log (status and listing streams too)
};

// Solves p with the solver's option set at its defaults and `options` lines
// applied on top, in a forked child bounded by `seconds` of wall clock.
// start: the start point (empty: 0).
ChildSolve SolveInChild(const lcp_oracle::BoxLcp &p, const std::vector<std::string> &options,
                        double seconds = 20.0, const std::vector<double> &start = {});

// The minimum-map residual of p at x (bounds of magnitude >= 1e20 infinite).
double MinMapResidual(const lcp_oracle::BoxLcp &p, const std::vector<double> &x);

// Reads a problem in the text format of the presolve fault cases: "n N", N
// lines "v l u x0 q", then lines "e i j value" (1-based); start gets x0.
// Returns false when the file cannot be read or is malformed.
bool ReadFaultCase(const std::string &path, lcp_oracle::BoxLcp *p, std::vector<double> *start);

// A one-line account of an outcome for failure messages.
std::string Describe(const ChildSolve &s);

}  // namespace presolve_test

#endif
