// One solve of a library problem through the exported API, as a front end
// does it: an option set with every group at its defaults (then
// `configure`, when given, may change options), MCP_Create,
// MCP_SetInterface, Tolmir_Solve with output mode 7, MCP_GetX and MCP_GetF.
#ifndef TOLMIR_TESTS_PROBLEMS_SOLVE_PROBLEM_H
#define TOLMIR_TESTS_PROBLEMS_SOLVE_PROBLEM_H

#include <functional>
#include <string>
#include <vector>

#include "problems/problem.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace tolmir_problems {

// The min-map residual a point the solver calls solved may have.  The
// solver stops when the two-norm of its residual function (normal map or
// Fischer-Burmeister) is below the convergence tolerance 1e-6.  At the
// returned point the min-map is componentwise at most the normal map, and
// at most 1/(2 - sqrt 2) = 1.71 times the Fischer-Burmeister function; so a
// solved point has min-map at most 1e-6 scaled by that constant, whatever
// the size of the problem.
const double kSolvedTolerance = 1e-6 / (2.0 - 1.4142135623730951);

struct SolveResult {
  int code = 0;              // the TerminationCode
  Information info{};        // as Tolmir_Solve wrote it
  std::vector<double> x;     // MCP_GetX after the solve
  std::vector<double> f;     // MCP_GetF after the solve
  std::string log;           // text of the log stream (when kept)
  double wallSeconds = 0.0;  // wall-clock time of Tolmir_Solve alone
  int functionCalls = 0;
  int jacobianCalls = 0;
};

// keepLog: keep the log text in the result; otherwise every stream's text is
// dropped (the benchmark measures the solve, not the printing).
// declareStructure: tell the solver, as the AMPL front end does, that the
// Jacobian structure is constant (and, for a linear problem, that every entry
// is linear), so that the presolve reductions run.
SolveResult SolveProblem(const Problem &problem, bool keepLog = true,
                         const std::function<void(Options *)> &configure = nullptr,
                         bool declareStructure = false);

}  // namespace tolmir_problems

#endif
