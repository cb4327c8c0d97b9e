// A whole presolve, solve and postsolve of a small box LCP, for the tests of
// the reduction rounds: the presolve runs on the full problem, the working
// problem it leaves is solved by the brute-force oracle, and the postsolve
// lifts that solution back.  The caller then checks the full point against
// the original problem.
//
//   presolve_test::RoundTrip trip(problem);      // all built-in rounds
//   trip.Run();                                  // presolve, oracle, postsolve
//   EXPECT_EQ(trip.code, TERMINATION_CONTINUE);
//   EXPECT_LE(trip.Residual(), 1e-8);
//   trip.log                                     // presolve and postsolve log
#ifndef TOLMIR_TESTS_PRESOLVE_PRESOLVE_ROUNDTRIP_H
#define TOLMIR_TESTS_PRESOLVE_PRESOLVE_ROUNDTRIP_H

#include <algorithm>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

#include "core/evaluation.h"
#include "core/mcp.h"
#include "core/stack.h"
#include "core/workspace.h"
#include "presolve/presolve_fixture.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_row_utils.h"
#include "presolve/presolve_state.h"
#include "presolve/postsolve.h"
#include "presolve/presolve.h"
#include "support/capture_output.h"
#include "support/lcp_oracle.h"
#include "tolmir_solver.h"

namespace presolve_test {

// The min-map residual of x for the box LCP p, computed from p alone: the
// largest |mid(x_i - l_i, x_i - u_i, F_i(x))| plus the largest bound
// violation.  0 exactly at solutions.
inline double MinMap(const lcp_oracle::BoxLcp &p, const std::vector<double> &x, double inf = 1e20) {
  double r = 0.0;
  for (int i = 0; i < p.n; i++) {
    if (!std::isfinite(x[i])) return INFINITY;
    const double f = p.F(x, i);
    const double a = std::fabs(p.l[i]) < inf ? x[i] - p.l[i] : INFINITY;
    const double b = std::fabs(p.u[i]) < inf ? x[i] - p.u[i] : -INFINITY;
    const double mid = std::max(b, std::min(a, f));
    double violation = 0.0;
    if (a < 0) violation = -a;
    if (b > 0) violation = b;
    r = std::max(r, std::fabs(mid) + violation);
  }
  return r;
}

class RoundTrip {
 public:
  explicit RoundTrip(const lcp_oracle::BoxLcp &p) : problem(p), fx(p) {}

  // Presolves, solves the working problem with the oracle (its first point;
  // none found fails the run) and postsolves.  Leaves code, working, oracle,
  // x, f, log and stackLeft.
  void Run() {
    MCP *mcp = fx.Create();
    tolmir_test::CaptureOutput out;
    code = MCP_Presolve(mcp);
    workingN = code == TERMINATION_CONTINUE ? mcp->n : 0;
    if (code == TERMINATION_CONTINUE || code == TERMINATION_SOLVED) {
      working = WorkingProblem(mcp);
      std::vector<double> xw;
      if (workingN > 0) {
        lcp_oracle::OracleResult r = lcp_oracle::Solve(working, 1e-11);
        oracleFound = !r.points.empty();
        if (oracleFound) xw = r.points[0];
        if (!oracleFound && !fallback.empty()) {
          // The fallback point restricted to the kept variables, when it
          // solves the working problem.
          const int *toFull = IDenseVector_Array(mcp->workingToFull);
          for (int j = 0; j < workingN; j++) xw.push_back(fallback[toFull[j] - 1]);
          oracleFound = lcp_oracle::IsSolution(working, xw, 1e-9);
        }
      } else {
        oracleFound = true;
      }
      if (oracleFound) {
        DenseVector *v = DenseVector_Create(workingN > 0 ? workingN : 1);
        for (int j = 0; j < workingN; j++) DenseVector_SetValue(v, j + 1, xw[j]);
        DenseVector_SetDimension(v, workingN);
        // As the solver leaves it: F of the full problem at the full point of
        // its last evaluation, here the working solution.
        std::vector<double> full(DenseVector_Array(mcp->X), DenseVector_Array(mcp->X) + problem.n);
        for (int j = 0; j < workingN; j++)
          full[IDenseVector_Value(mcp->workingToFull, j + 1) - 1] = xw[j];
        const std::vector<double> fFull = fx.F(full);
        for (int i = 0; i < problem.n; i++)
          DenseVector_SetValue(Evaluation_GetF(mcp->evaluation), i + 1, fFull[i]);
        MCP_Postsolve(mcp, TERMINATION_SOLVED, v, nullptr);
        DenseVector_Destroy(v);
        x.assign(MCP_GetX(mcp), MCP_GetX(mcp) + problem.n);
        f.assign(MCP_GetF(mcp), MCP_GetF(mcp) + problem.n);
        stackLeft = mcp->stack != nullptr ? mcp->stack->total : 0;
        jError = JacobianError(mcp);
      }
    }
    log = out.log();
    status = out.status();
  }

  // The min-map residual of the lifted point for the original problem.
  double Residual() const { return x.empty() ? INFINITY : MinMap(problem, x); }
  // The largest difference between the record's F and F evaluated here.
  double FError() const {
    if (x.empty()) return INFINITY;
    double e = 0.0;
    for (int i = 0; i < problem.n; i++) e = std::max(e, std::fabs(f[i] - problem.F(x, i)));
    return e;
  }

  // The largest difference between the record's Jacobian and M (stored
  // entries compared with M, M's entries outside the pattern with 0).
  double jError = INFINITY;

  // A solution of the whole problem, for working problems whose solution
  // set the oracle cannot enumerate (not isolated points); empty: none.
  std::vector<double> fallback;

  lcp_oracle::BoxLcp problem;
  lcp_oracle::LcpFixture fx;
  int code = 0, workingN = 0, stackLeft = -1;
  bool oracleFound = false;
  lcp_oracle::BoxLcp working;  // the working problem the presolve left
  std::vector<double> x, f;    // the lifted point and the record's F there
  std::string log, status;

 private:
  double JacobianError(MCP *mcp) const {
    int nnz = 0, *colStart, *colLen, *row;
    double *value;
    MCP_GetJ(mcp, &nnz, &colStart, &colLen, &row, &value);
    const int n = problem.n;
    std::vector<double> J(static_cast<size_t>(n) * n, 0.0);
    for (int c = 0; c < n; c++)
      for (int p = colStart[c]; p < colStart[c] + colLen[c]; p++)
        J[(row[p - 1] - 1) * n + c] += value[p - 1];
    double e = 0.0;
    for (size_t k = 0; k < J.size(); k++) e = std::max(e, std::fabs(J[k] - problem.M[k]));
    return e;
  }

  // The working problem: the kept rows and columns, with the removed
  // variables at their values moved into q.
  lcp_oracle::BoxLcp WorkingProblem(MCP *mcp) const {
    const int n = problem.n, m = workingN;
    lcp_oracle::BoxLcp w;
    w.n = m;
    w.M.assign(static_cast<size_t>(m) * m, 0.0);
    const int *toFull = IDenseVector_Array(mcp->workingToFull);
    const double *X = DenseVector_Array(mcp->X);
    const int *toWorking = IDenseVector_Array(mcp->fullToWorking);
    for (int i = 0; i < m; i++) {
      const int fi = toFull[i] - 1;
      double q = problem.q[fi];
      for (int k = 0; k < n; k++) {
        if (toWorking[k] == 0)
          q += problem.M[fi * n + k] * X[k];
        else
          w.M[i * m + toWorking[k] - 1] = problem.M[fi * n + k];
      }
      w.q.push_back(q);
      w.l.push_back(DenseVector_Value(mcp->l, i + 1));
      w.u.push_back(DenseVector_Value(mcp->u, i + 1));
    }
    return w;
  }
};

// A fixture for tests that call a reduction of the row round directly: the
// presolve runs without rounds, then the state is set up as a level of the
// row round sets it (kept point, counts, check and block counts, an empty
// row queue).  Output level 3.
class PreparedRowState : public DefaultOptionsTest {
 protected:
  void SetUp() override {
    DefaultOptionsTest::SetUp();
    const PresolveRounds none = {nullptr, nullptr, nullptr};
    Presolve_SetRounds(&none);
    PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue = 3;
  }
  void TearDown() override {
    fx_.reset();
    DefaultOptionsTest::TearDown();
  }
  MCP *Prepare(const lcp_oracle::BoxLcp &p, const std::vector<double> &start) {
    fx_.reset(new lcp_oracle::LcpFixture(p));
    fx_->start = start;
    MCP *mcp = fx_->Create();
    tolmir_test::CaptureOutput out;
    if (MCP_Presolve(mcp) != TERMINATION_CONTINUE) return nullptr;
    const int n = mcp->fullN;
    DenseVector_Clone(mcp->presolveVector, mcp->X, nullptr);
    Presolve_CountActive(mcp);
    IDenseVector_Fill(Workspace_GetIntVector(PRESOLVE_SLOT_CHECK), n, 1);
    IDenseVector_Clone(Workspace_GetIntVector(PRESOLVE_SLOT_BLOCK_COUNT), mcp->rowCount, nullptr);
    Presolve_RowQueueReset(mcp);
    return mcp;
  }
  std::unique_ptr<lcp_oracle::LcpFixture> fx_;
};

}  // namespace presolve_test

#endif
