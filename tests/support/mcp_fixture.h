// Test-only helpers for problem records: a problem described in C++ that
// serves the MCP_Interface callbacks, and a starter that brings an MCP into
// the state the presolve driver leaves it in (full and working vectors,
// identity or dropping maps, optionally the extra-variable mode).
//
//   tolmir_test::TestProblem p(3);
//   p.lower = {0, -inf, 0}; ...
//   p.function = [](const double *x, double *f) { ...; return 0; };
//   p.jacobian = [](const double *x, std::vector<double> &J) { ... };  // dense, column-major
//   MCP *mcp = MCP_Create(3, 9);
//   p.Install(mcp);
//   tolmir_test::StartMcp(mcp, {2});   // variable 2 removed (fixed at its start)
//
// The presolve developer may reuse or replace the starter.
#ifndef TOLMIR_TESTS_SUPPORT_MCP_FIXTURE_H
#define TOLMIR_TESTS_SUPPORT_MCP_FIXTURE_H

#include <functional>
#include <string>
#include <vector>

#include "core/mcp.h"

namespace tolmir_test {

// One Jacobian entry as a test writes it: 1-based row and column.
struct JacobianEntry {
  int row;
  int col;
  double value;
};

class TestProblem {
 public:
  explicit TestProblem(int n);

  int n;                       // problem_size reports this (may be negative)
  int nnzEstimate = -1;        // problem_size's nnz; -1: n * n
  std::vector<double> lower;   // size n; default -1e20 (free)
  std::vector<double> upper;   // size n; default +1e20
  std::vector<double> start;   // size n; default 0
  std::vector<int> basis;      // starting statuses; empty: no basis slot
  std::vector<std::string> variableNames;    // empty: no variable_name slot
  std::vector<std::string> constraintNames;  // empty: no constraint_name slot

  // F at x (n entries each); returns the number of domain errors.  Default 0.
  std::function<int(const double *x, double *f)> function;
  // Dense Jacobian at x, column-major (J[(c - 1) * n + r - 1] = dF_r/dx_c).
  // Entries are stored when they are nonzero or listed in `pattern`.
  std::function<void(const double *x, std::vector<double> &J)> jacobian;
  // Entries (row, col) always stored, zero or not; stored in column order,
  // inside a column in increasing row order.
  std::vector<std::pair<int, int>> pattern;
  // Overrides the Jacobian callback entirely when set: writes the given
  // arrays as they are (lets a test return malformed data).  Called with the
  // capacity in *nnz.
  std::function<void(int *nnz, int *colStart, int *colLen, int *row, double *value)>
      rawJacobian;
  int jacobianDomainErrors = 0;

  // Every point the two evaluation slots were called at (full numbering).
  std::vector<std::vector<double>> functionCalls;
  std::vector<std::vector<double>> jacobianCalls;
  int startCalls = 0;

  // The callback record serving this problem (data = this).
  MCP_Interface Interface();
  // MCP_SetInterface(mcp, &Interface()).
  void Install(MCP *mcp);

  // The sparse Jacobian the callback writes at x (for reference checks).
  std::vector<JacobianEntry> SparseJacobian(const double *x);
};

// Starts mcp as the presolve driver does: start slot, problem_size (n < 0 as
// 0), MCP_Size, bounds with x = 0, l = -infinity, u = +infinity preset,
// basis preset 0, F and J at X into the record's evaluation record (checked
// as every Jacobian callback is), repair of B, then the maps: the identity
// when `removed` is empty, else the listed full variables (1-based) are
// dropped and keep their start values in X.  With extraVariable the kept
// free variables are shifted by an appended variable eta as the
// extra-variable mode prescribes.  The working vectors are filled through
// the full-to-working map.  Returns false (sizes 0) for an empty problem.
bool StartMcp(MCP *mcp, const std::vector<int> &removed = {}, bool extraVariable = false);

// An evaluation record large enough for every working evaluation of mcp.
Evaluation *CreateWorkingEvaluation(MCP *mcp);

// Inside a death test: route the status stream to stderr so the whole
// "  ** SOLVER ERROR **" text can be matched.
void StatusToStderr();

// Working J of an evaluation record as (row, col, value) in storage order.
std::vector<JacobianEntry> Entries(const Evaluation *e);

}  // namespace tolmir_test

#endif
