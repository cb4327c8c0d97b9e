// Test support for the solve driver (see solve_fixture.h).
#include "engine/solve_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/solver.h"
#include "tolmir_error.h"
#include "tolmir_interrupt.h"
#include "tolmir_output.h"

namespace solve_test {

namespace {

// Feeds a test Problem to the solve driver through MCP callbacks and measures the result
// independently. CreateMCP hands the Problem's address to the callbacks as their data pointer, so
// the Problem must outlive the MCP; Solve runs the driver once and copies the answer out before
// destroying the model. The builders express F and J as closures over a dense row-major Jacobian,
// which the Jacobian callback turns into compressed columns. The residual functions call F
// directly, so they neither raise the call counters nor trigger the per-call hook.
Problem &Of(void *data) { return *static_cast<Problem *>(data); }

// Announces a full n x n matrix, an upper bound; JacobianEvaluation reports the number really
// stored.
void ProblemSize(void *data, int *n, int *nnz) {
  Problem &p = Of(data);
  *n = p.n;
  *nnz = p.n * p.n;
}

void Bounds(void *data, int n, double *x, double *l, double *u) {
  engine_test::CopyStartAndBounds(Of(data), n, x, l, u);
}

int FunctionEvaluation(void *data, int n, const double *x, double *f) {
  Problem &p = Of(data);
  // Counted before the hook runs, so the hook sees 1 on the first call.
  p.functionCalls += 1;
  if (p.onFunction) p.onFunction(p.functionCalls, x);
  bool defined = p.F(x, f);
  // The extra predicate can only turn a defined point into an undefined one. The return value is 0
  // for defined and 1 for undefined, and f has been passed to F either way.
  if (p.functionSlotDefined && !p.functionSlotDefined(x)) defined = false;
  return defined ? 0 : 1;
}

int JacobianEvaluation(void *data, int n, const double *x, int wantf, double *f, int *nnz, int *colStart,
                       int *colLen, int *row, double *value) {
  Problem &p = Of(data);
  p.jacobianCalls += 1;
  // F is evaluated even when wantf is 0, because its return value decides whether the point is
  // defined; f is written only on request.
  std::vector<double> F(n, 0.0);
  bool defined = p.F(x, F.data());
  if (wantf) std::copy(F.begin(), F.end(), f);
  std::vector<double> jac(static_cast<size_t>(n) * n, 0.0);
  p.J(x, jac.data());
  *nnz = engine_test::DenseToColumns(n, jac.data(), true, colStart, colLen, row, value);
  if (p.jacobianSlotDefined && !p.jacobianSlotDefined(x)) defined = false;
  return defined ? 0 : 1;
}

void Name(void *data, int i, char *buffer, int len) {
  Problem &p = Of(data);
  std::snprintf(buffer, static_cast<size_t>(len), "%s", p.names[i - 1].c_str());
}

}  // namespace

MCP *CreateMCP(Problem &p) {
  MCP *m = MCP_Create(p.n, p.n * p.n);
  MCP_Interface rec = {&p,      ProblemSize, Bounds,  FunctionEvaluation, JacobianEvaluation, nullptr,
                       nullptr, nullptr,     nullptr, nullptr,            nullptr};
  // Name indexes names without a check, so its slots are filled only when names exist.
  if (!p.names.empty()) {
    rec.variable_name = Name;
    rec.constraint_name = Name;
  }
  MCP_SetInterface(m, &rec);
  return m;
}

Outcome Solve(Problem &p, int outputMode) {
  Outcome o;
  MCP *m = CreateMCP(p);
  o.info.outputMode = outputMode;
  o.info.basisStart = 1;
  o.info.pointStart = 1;
  o.code = Tolmir_Solve(m, &o.info);
  const double *x = MCP_GetX(m);
  const double *f = MCP_GetF(m);
  const int *b = MCP_GetB(m);
  o.x.assign(x, x + p.n);
  o.f.assign(f, f + p.n);
  o.b.assign(b, b + p.n);
  MCP_Destroy(m);
  return o;
}

Problem Affine(int n, std::vector<double> M, std::vector<double> q, std::vector<double> l, std::vector<double> u,
               std::vector<double> x0) {
  Problem p;
  p.n = n;
  p.l = std::move(l);
  p.u = std::move(u);
  p.x0 = std::move(x0);
  // Captures copies, so the closures stay valid after the arguments are gone and when the Problem
  // is copied.
  p.F = [n, M, q](const double *x, double *f) {
    for (int i = 0; i < n; ++i) {
      double s = q[i];
      for (int j = 0; j < n; ++j) s += M[static_cast<size_t>(i) * n + j] * x[j];
      f[i] = s;
    }
    return true;
  };
  p.J = [n, M](const double *, double *jac) { std::copy(M.begin(), M.begin() + static_cast<long>(n) * n, jac); };
  return p;
}

Problem CubicNcp(std::vector<double> x0) {
  Problem p;
  p.n = 3;
  p.l = {0, 0, 0};
  p.u = {kInf, kInf, kInf};
  p.x0 = std::move(x0);
  // Static, so the closures can use A and q without capturing them and after this function
  // returns. With F = A x + x^3 + q, the point (1, 0, 2) gives F = (0, 3, 0) and thus solves the
  // problem.
  static const double A[9] = {3, 1, 0, 1, 3, 1, 0, 1, 3};
  static const double q[3] = {-4, 0, -14};
  p.F = [](const double *x, double *f) {
    for (int i = 0; i < 3; ++i) {
      f[i] = q[i] + x[i] * x[i] * x[i];
      for (int j = 0; j < 3; ++j) f[i] += A[i * 3 + j] * x[j];
    }
    return true;
  };
  p.J = [](const double *x, double *jac) {
    for (int k = 0; k < 9; ++k) jac[k] = A[k];
    for (int i = 0; i < 3; ++i) jac[i * 3 + i] += 3 * x[i] * x[i];
  };
  return p;
}

// Scales row i of F and of the Jacobian by the same factor, which keeps the two consistent.
// Positive factors leave the signs of F, and so the solutions, unchanged.
Problem ScaleRows(const Problem &p, const std::vector<double> &rowScale) {
  Problem s = p;
  const int n = p.n;
  auto F = p.F;
  auto J = p.J;
  s.F = [n, F, rowScale](const double *x, double *f) {
    bool ok = F(x, f);
    for (int i = 0; i < n; ++i) f[i] *= rowScale[i];
    return ok;
  };
  s.J = [n, J, rowScale](const double *x, double *jac) {
    J(x, jac);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) jac[static_cast<size_t>(i) * n + j] *= rowScale[i];
  };
  return s;
}

std::vector<double> EvaluateF(const Problem &p, const std::vector<double> &x) {
  std::vector<double> f(p.n, 0.0);
  p.F(x.data(), f.data());
  return f;
}

// Zero exactly when a >= 0, b >= 0 and a * b = 0: Phi(3, 0) = 0, but Phi(3, 4) = 5 - 7 = -2.
static double Phi(double a, double b) { return std::sqrt(a * a + b * b) - a - b; }

double FischerComponent(const Problem &p, const std::vector<double> &x, const std::vector<double> &F, int i) {
  const bool lower = p.l[i] != -kInf;
  const bool upper = p.u[i] != kInf;
  if (!lower && !upper) return F[i];
  if (lower && !upper) return Phi(x[i] - p.l[i], F[i]);
  if (!lower && upper) return Phi(p.u[i] - x[i], -F[i]);
  // With l = 0, u = 1, x = 1 and F = -2 the inner value is Phi(0, 2) = 0 and the outer is Phi(1,
  // 0) = 0, so a point at its upper bound with negative F has no residual.
  return Phi(x[i] - p.l[i], Phi(p.u[i] - x[i], -F[i]));
}

double FischerResidual(const Problem &p, const std::vector<double> &x) {
  std::vector<double> F = EvaluateF(p, x);
  double sum = 0.0;
  for (int i = 0; i < p.n; ++i) {
    double r = FischerComponent(p, x, F, i);
    sum += r * r;
  }
  return std::sqrt(sum);
}

double MinMapResidual(const Problem &p, const std::vector<double> &x) {
  return engine_test::MinMapNorm(x, EvaluateF(p, x), p.l, p.u);
}

std::string Format(const char *format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // Text beyond 1023 characters is cut off.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

void SolveTest::SetUp() {
  out_ = new tolmir_test::CaptureOutput();
  options_ = Options_Create();
  Tolmir_AddOptions(options_);
  Options_Default(options_);
}

void SolveTest::TearDown() {
  Options_Destroy(options_);
  options_ = nullptr;
  delete out_;
  out_ = nullptr;
  // Resets the error and interrupt services, which the next test would otherwise share with this
  // one.
  Error_Default();
  Interrupt_Default();
  EXPECT_EQ(SolverState_Global, nullptr);
}

void SolveTest::NoCrash() {
  Set("crash_method none");
  Set("crash_perturb no");
}

// A failed ASSERT returns from Set alone, so the caller, such as NoCrash, carries on with its next
// line.
void SolveTest::Set(const char *line) { ASSERT_EQ(Options_Set(options_, line), 0) << line; }

}  // namespace solve_test
