// Test support for the solve driver: a dense description of an MCP with
// F and its Jacobian as test functions, the MCP_Interface that hands it to
// the library, a runner around Tolmir_Solve, and the test's own residual.
#ifndef TOLMIR_TESTS_ENGINE_SOLVE_FIXTURE_H
#define TOLMIR_TESTS_ENGINE_SOLVE_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/mcp.h"
#include "engine/engine_fixture.h"
#include "support/capture_output.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace solve_test {

constexpr double kInf = 1e20;

// An MCP: find l <= x <= u with F(x) complementary to x (box sense).
struct Problem {
  int n = 0;
  // F at x (n entries) into f; false when F is undefined at x.
  std::function<bool(const double *x, double *f)> F;
  // Jacobian at x, row-major dense n x n (entries that are exactly 0 are
  // not handed to the library unless on the diagonal).
  std::function<void(const double *x, double *jac)> J;
  std::vector<double> l, u, x0;
  std::vector<std::string> names;  // constraint and variable names (defaults when empty)
  // Called before every evaluation of the F slot with its count (1-based)
  // and the point; for tests that act during a solve.
  std::function<void(int call, const double *x)> onFunction;
  // When set, the F slot alone reports F undefined where this is false (the
  // Jacobian slot, which the presolve's start evaluation uses, still works).
  std::function<bool(const double *x)> functionSlotDefined;
  // When set, the Jacobian slot alone reports its point undefined where
  // this is false (the F slot still works).
  std::function<bool(const double *x)> jacobianSlotDefined;
  int functionCalls = 0;
  int jacobianCalls = 0;
};

// F(x) = M x + q (row-major M).
Problem Affine(int n, std::vector<double> M, std::vector<double> q, std::vector<double> l,
               std::vector<double> u, std::vector<double> x0);

// Smooth, strongly monotone NCP F(x) = A x + x^3 + q (n = 3, x >= 0) with
// the unique solution x* = (1, 0, 2) (F* = (0, 3, 0)).
Problem CubicNcp(std::vector<double> x0);

// The same problem with every row i scaled by rowScale[i] (the solution is
// unchanged).
Problem ScaleRows(const Problem &p, const std::vector<double> &rowScale);

struct Outcome {
  int code = 0;
  Information info{};
  std::vector<double> x, f;  // MCP_GetX and MCP_GetF after the solve
  std::vector<int> b;        // MCP_GetB
};

// Creates the MCP for p, installs the callbacks, solves with the output
// mode and reads the results.  p must outlive the call.
Outcome Solve(Problem &p, int outputMode = 7);
// The MCP for p (callbacks installed), owned by the caller.
MCP *CreateMCP(Problem &p);

// Test's own measures at x: F(x) from the problem's function, the
// two-norm of the Fischer-Burmeister residual (box form), and the infinity
// norm of the minimum-map residual x - mid(l, x - F, u).
std::vector<double> EvaluateF(const Problem &p, const std::vector<double> &x);
double FischerResidual(const Problem &p, const std::vector<double> &x);
double FischerComponent(const Problem &p, const std::vector<double> &x, const std::vector<double> &F, int i);
double MinMapResidual(const Problem &p, const std::vector<double> &x);

// printf into a std::string.
std::string Format(const char *format, ...);

using engine_test::RouteErrorsToStderr;  // Error messages also on stderr (death tests)

// Options set with the solver and Lemke groups, defaults applied, output
// captured; the solver state must be gone after each test.
class SolveTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Turns the crash off (crash_method none, crash_perturb no).
  void NoCrash();
  void Set(const char *line);
  Options *options_ = nullptr;
  tolmir_test::CaptureOutput *out_ = nullptr;
};

}  // namespace solve_test

#endif
