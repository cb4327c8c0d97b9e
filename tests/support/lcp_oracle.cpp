// Brute-force oracle for small box LCPs.
#include "support/lcp_oracle.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace lcp_oracle {

double BoxLcp::F(const std::vector<double>& x, int i) const {
  double s = q[i];
  for (int j = 0; j < n; j++) s += M[i * n + j] * x[j];
  return s;
}

// Each variable has to pass on its own: finite, within its bounds, and with F near zero or of the
// sign its bound allows. With l = 0, u = 5 and x = 0, F = 3 passes through atLower, while F = -3
// fails. Where l equals u both bounds apply, so either sign of F passes. A NaN in F fails every
// comparison and is rejected.
bool IsSolution(const BoxLcp& p, const std::vector<double>& x, double tol, double inf) {
  for (int i = 0; i < p.n; i++) {
    const bool lFinite = std::fabs(p.l[i]) < inf, uFinite = std::fabs(p.u[i]) < inf;
    // NaN has to be caught here, since it would slip through both bound tests below: comparisons
    // with it are false.
    if (!std::isfinite(x[i])) return false;
    if (lFinite && x[i] < p.l[i] - tol) return false;
    if (uFinite && x[i] > p.u[i] + tol) return false;
    const double f = p.F(x, i);
    const bool atLower = lFinite && std::fabs(x[i] - p.l[i]) <= tol;
    const bool atUpper = uFinite && std::fabs(x[i] - p.u[i]) <= tol;
    bool ok = std::fabs(f) <= tol;
    if (atLower && f >= -tol) ok = true;
    if (atUpper && f <= tol) ok = true;
    if (!ok) return false;
  }
  return true;
}

// Solves A y = b in place (A k x k, row-major); false when singular.
static bool SolveDense(int k, std::vector<double>& A, std::vector<double>& b, double pivotTol) {
  // Forward elimination: column c is cleared below the diagonal, using the remaining row with the
  // largest entry in that column. On a false return A and b are left partly reduced, so the caller
  // must not use them.
  for (int c = 0; c < k; c++) {
    int piv = c;
    for (int r = c + 1; r < k; r++)
      if (std::fabs(A[r * k + c]) > std::fabs(A[piv * k + c])) piv = r;
    if (std::fabs(A[piv * k + c]) <= pivotTol) return false;
    // The right-hand side moves with its row. For rows (0 1) and (1 0) with b = (2, 3), the swap
    // gives b = (3, 2), which is already the solution.
    if (piv != c) {
      for (int j = 0; j < k; j++) std::swap(A[c * k + j], A[piv * k + j]);
      std::swap(b[c], b[piv]);
    }
    for (int r = c + 1; r < k; r++) {
      const double f = A[r * k + c] / A[c * k + c];
      for (int j = c; j < k; j++) A[r * k + j] -= f * A[c * k + j];
      b[r] -= f * b[c];
    }
  }
  // Back substitution from the last row up; b[j] for j > c already holds solved values, so b turns
  // into the solution in place.
  for (int c = k - 1; c >= 0; c--) {
    double s = b[c];
    for (int j = c + 1; j < k; j++) s -= A[c * k + j] * b[j];
    b[c] = s / A[c * k + c];
  }
  return true;
}

// Tries every placement of the variables, solves for the interior ones, and keeps a point only if
// IsSolution confirms it. The limit of 8 bounds the work at 3^8 = 6561 placements. With n = 0 the
// single empty placement yields one empty point.
OracleResult Solve(const BoxLcp& p, double tol, double inf, double pivotTol) {
  if (p.n < 0 || p.n > 8) throw std::invalid_argument("lcp_oracle::Solve: n must be 0..8");
  OracleResult result;
  const int n = p.n;
  int patterns = 1;
  for (int i = 0; i < n; i++) patterns *= 3;
  std::vector<int> place(n);
  // The base-3 digits of code are the placements, variable 0 first. For n = 2, code 5 gives 5 % 3
  // = 2, so variable 0 is inside, then 5 / 3 = 1, so variable 1 is at its upper bound.
  for (int code = 0; code < patterns; code++) {
    int c = code;
    bool usable = true;
    std::vector<int> interior;
    std::vector<double> x(n, 0.0);
    for (int i = 0; i < n; i++) {
      place[i] = c % 3;  // 0 lower, 1 upper, 2 inside
      c /= 3;
      if (place[i] == 0) {
        // A variable cannot rest on an infinite bound, so the whole placement is dropped once the
        // digits are read.
        if (!(std::fabs(p.l[i]) < inf)) usable = false;
        x[i] = p.l[i];
      } else if (place[i] == 1) {
        if (!(std::fabs(p.u[i]) < inf)) usable = false;
        x[i] = p.u[i];
      } else {
        interior.push_back(i);
      }
    }
    if (!usable) continue;
    const int k = static_cast<int>(interior.size());
    if (k > 0) {
      std::vector<double> A(k * k), b(k);
      for (int r = 0; r < k; r++) {
        const int i = interior[r];
        // Setting F_i = 0 for the interior rows and moving the fixed variables to the right gives
        // the system to solve. With M = (2 1; 1 2), q = (-4, -1), variable 0 inside and variable 1
        // at 0, it is 2 x0 = 4, so x0 = 2; F_1 is then 1, which suits a lower bound.
        double s = -p.q[i];
        for (int j = 0; j < n; j++)
          if (place[j] != 2) s -= p.M[i * n + j] * x[j];
        b[r] = s;
        for (int cc = 0; cc < k; cc++) A[r * k + cc] = p.M[i * n + interior[cc]];
      }
      if (!SolveDense(k, A, b, pivotTol)) {
        // The flag is raised for any singular system, even one without a solution, so it warns
        // that points may be incomplete and does not prove that more exist.
        result.degenerate = true;
        continue;
      }
      bool inside = true;
      for (int r = 0; r < k; r++) {
        const int i = interior[r];
        x[i] = b[r];
        // Strictly inside; a point on a bound is found by the bound's placement.
        if (std::fabs(p.l[i]) < inf && !(x[i] > p.l[i] + tol)) inside = false;
        if (std::fabs(p.u[i]) < inf && !(x[i] < p.u[i] - tol)) inside = false;
      }
      if (!inside) continue;
    }
    // The linear solve only made F zero in the interior rows; the sign of F at the variables
    // placed on bounds is tested here.
    if (!IsSolution(p, x, tol, inf)) continue;
    // Different placements can give the same point: with l = u = 3, the lower and the upper
    // placement both set x to 3.
    bool seen = false;
    for (const auto& y : result.points) {
      bool same = true;
      for (int i = 0; i < n; i++)
        if (std::fabs(y[i] - x[i]) > tol) same = false;
      if (same) seen = true;
    }
    if (!seen) result.points.push_back(x);
  }
  return result;
}

// Equal sizes and the used marks make the matching one to one, so a repeated point needs a
// repeated partner: {1, 1} does not match {1, 2}.
bool SamePoints(std::vector<std::vector<double>> a, std::vector<std::vector<double>> b,
                double tol) {
  if (a.size() != b.size()) return false;
  std::vector<bool> used(b.size(), false);
  for (const auto& x : a) {
    bool found = false;
    for (size_t k = 0; k < b.size() && !found; k++) {
      if (used[k] || b[k].size() != x.size()) continue;
      bool same = true;
      for (size_t i = 0; i < x.size(); i++)
        if (std::fabs(x[i] - b[k][i]) > tol) same = false;
      if (same) used[k] = found = true;
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace lcp_oracle

// ---------------------------------------------------------------------------
// LcpFixture.



namespace lcp_oracle {

LcpFixture::LcpFixture(const BoxLcp& p) : problem(p) {}

LcpFixture::~LcpFixture() { Destroy(); }

// A given pattern replaces the test on M altogether: true stores an entry even if it is zero, and
// false hides one that is not. F still uses the whole of M, so the pattern must cover its nonzeros
// for the Jacobian to agree with F.
bool LcpFixture::Stored(int i, int j) const {
  const int n = problem.n;
  if (!pattern.empty()) return pattern[i * n + j];
  return problem.M[i * n + j] != 0.0;
}

int LcpFixture::Entries() const {
  int k = 0;
  for (int i = 0; i < problem.n; i++)
    for (int j = 0; j < problem.n; j++)
      if (Stored(i, j)) k++;
  return k;
}

std::vector<double> LcpFixture::F(const std::vector<double>& x) const {
  std::vector<double> f(problem.n);
  for (int i = 0; i < problem.n; i++) f[i] = problem.F(x, i);
  return f;
}

// The last points seen, lastJacobianPoint and finishPoint, are kept.
void LcpFixture::ResetCounters() {
  startCalls = finishCalls = boundsCalls = basisCalls = functionCalls = jacobianCalls = 0;
  presolveStartCalls = presolveEndCalls = postsolveStartCalls = postsolveEndCalls = 0;
  jacobianTypesCalls = rowTypesCalls = 0;
  calls.clear();
}

MCP* LcpFixture::Create() {
  // A repeated Create first releases the earlier record, because the fixture owns only one.
  Destroy();
  // Zero is a valid override here; only a negative reportedNnz falls back to the real count.
  const int nnz = reportedNnz >= 0 ? reportedNnz : Entries();
  mcp_ = MCP_Create(problem.n, nnz);
  MCP_Jacobian_Structure_Constant(mcp_, structureConstant ? 1 : 0);
  // Zero-initialised, so the optional slots that are not filled below stay null.
  MCP_Interface iface = {};
  iface.data = this;
  iface.problem_size = ProblemSize;
  iface.bounds = Bounds;
  iface.function_evaluation = Function;
  iface.jacobian_evaluation = Jacobian;
  iface.start = Start;
  iface.finish = Finish;
  if (names) {
    iface.variable_name = VariableName;
    iface.constraint_name = ConstraintName;
  }
  if (!startBasis.empty()) iface.basis = Basis;
  MCP_SetInterface(mcp_, &iface);
  if (presolveHooks) {
    Presolve_Interface hooks = {this,          PresolveStart, PostsolveStart, PresolveEnd,
                                PostsolveEnd,  JacobianTypes, RowTypes};
    MCP_SetPresolveInterface(mcp_, &hooks);
  }
  return mcp_;
}

void LcpFixture::Destroy() {
  if (mcp_ != nullptr) MCP_Destroy(mcp_);
  // Clearing the pointer lets the destructor follow an explicit Destroy without releasing the
  // record twice.
  mcp_ = nullptr;
}

void LcpFixture::ProblemSize(void* data, int* n, int* nnz) {
  LcpFixture* self = static_cast<LcpFixture*>(data);
  self->calls.push_back("size");
  *n = self->reportedN >= 0 ? self->reportedN : self->problem.n;
  *nnz = self->reportedNnz >= 0 ? self->reportedNnz : self->Entries();
}

void LcpFixture::Bounds(void* data, int n, double* x, double* l, double* u) {
  LcpFixture* self = static_cast<LcpFixture*>(data);
  self->calls.push_back("bounds");
  self->boundsCalls++;
  // reportedN may differ from the real size, so the loop stops at the smaller one and leaves
  // further entries as they were.
  for (int i = 0; i < n && i < self->problem.n; i++) {
    x[i] = self->start.empty() ? 0.0 : self->start[i];
    l[i] = self->problem.l[i];
    u[i] = self->problem.u[i];
  }
}

int LcpFixture::Function(void* data, int n, const double* x, double* f) {
  LcpFixture* self = static_cast<LcpFixture*>(data);
  self->calls.push_back("function");
  self->functionCalls++;
  // BoxLcp::F reads problem.n values of x and row i of M, so n has to equal problem.n here and in
  // Jacobian.
  std::vector<double> xv(x, x + n);
  for (int i = 0; i < n; i++) f[i] = self->problem.F(xv, i);
  // f is filled in even at a point reported as undefined.
  return self->undefinedAt != nullptr && self->undefinedAt(x, n) ? 1 : 0;
}

int LcpFixture::Jacobian(void* data, int n, const double* x, int wantf, double* f, int* nnz,
                         int* col_start, int* col_len, int* row, double* value) {
  LcpFixture* self = static_cast<LcpFixture*>(data);
  self->calls.push_back("jacobian");
  self->jacobianCalls++;
  self->lastJacobianPoint.assign(x, x + n);
  std::vector<double> xv(x, x + n);
  if (wantf)
    for (int i = 0; i < n; i++) f[i] = self->problem.F(xv, i);
  int k = 0;
  for (int j = 0; j < n; j++) {
    // Starts and rows are 1-based while k is 0-based. For M = (4 0; 1 3) the columns start at 1
    // and 3 with lengths 2 and 1, the rows are 1, 2, 2 and the values 4, 1, 3.
    col_start[j] = k + 1;
    for (int i = 0; i < n; i++) {
      if (!self->Stored(i, j)) continue;
      // On entry *nnz is the capacity, on return the number written. Once it is reached, later
      // columns come out with length 0.
      if (k >= *nnz) break;  // never beyond the capacity handed in
      row[k] = i + 1;
      value[k] = self->problem.M[i * n + j];
      k++;
    }
    col_len[j] = k + 1 - col_start[j];
  }
  *nnz = k;
  return self->undefinedAt != nullptr && self->undefinedAt(x, n) ? 1 : 0;
}

void LcpFixture::Start(void* data) {
  LcpFixture* self = static_cast<LcpFixture*>(data);
  self->calls.push_back("start");
  self->startCalls++;
}

void LcpFixture::Finish(void* data, const double* x) {
  LcpFixture* self = static_cast<LcpFixture*>(data);
  self->calls.push_back("finish");
  self->finishCalls++;
  // No length is passed in, so x must hold problem.n values.
  self->finishPoint.assign(x, x + self->problem.n);
}

void LcpFixture::VariableName(void* data, int i, char* buf, int len) {
  (void)data;
  std::snprintf(buf, len, "v%d", i);
}

void LcpFixture::ConstraintName(void* data, int i, char* buf, int len) {
  (void)data;
  std::snprintf(buf, len, "r%d", i);
}

void LcpFixture::Basis(void* data, int n, int* basis) {
  LcpFixture* self = static_cast<LcpFixture*>(data);
  self->calls.push_back("basis");
  self->basisCalls++;
  for (int i = 0; i < n && i < static_cast<int>(self->startBasis.size()); i++)
    basis[i] = self->startBasis[i];
}

void LcpFixture::PresolveStart(void* data) {
  LcpFixture* self = static_cast<LcpFixture*>(data);
  self->calls.push_back("presolve_start");
  self->presolveStartCalls++;
}

void LcpFixture::PostsolveStart(void* data) {
  LcpFixture* self = static_cast<LcpFixture*>(data);
  self->calls.push_back("postsolve_start");
  self->postsolveStartCalls++;
}

void LcpFixture::PresolveEnd(void* data) {
  LcpFixture* self = static_cast<LcpFixture*>(data);
  self->calls.push_back("presolve_end");
  self->presolveEndCalls++;
}

void LcpFixture::PostsolveEnd(void* data) {
  LcpFixture* self = static_cast<LcpFixture*>(data);
  self->calls.push_back("postsolve_end");
  self->postsolveEndCalls++;
}

void LcpFixture::JacobianTypes(void* data, int nnz, int* type) {
  LcpFixture* self = static_cast<LcpFixture*>(data);
  self->calls.push_back("jacobian_types");
  self->jacobianTypesCalls++;
  // With nonlinearEntries set the array is not touched, so the values the caller put there stand.
  if (!self->nonlinearEntries)
    for (int k = 0; k < nnz; k++) type[k] = 0;
}

void LcpFixture::RowTypes(void* data, int n, int* type) {
  LcpFixture* self = static_cast<LcpFixture*>(data);
  self->calls.push_back("row_types");
  self->rowTypesCalls++;
  // Rows beyond the end of rowTypes keep the value the caller put there.
  for (int i = 0; i < n && i < static_cast<int>(self->rowTypes.size()); i++) type[i] = self->rowTypes[i];
}

}  // namespace lcp_oracle
