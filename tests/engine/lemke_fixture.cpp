// Test support for Lemke's method (see lemke_fixture.h).
#include "engine/lemke_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/lcp.h"
#include "engine/lemke.h"
#include "engine/lemke_options.h"
#include "tolmir_error.h"

namespace lemke_test {

namespace {

// The problem of the current run, read by the callbacks.
struct Context {
  const Problem *problem = nullptr;
  Result *result = nullptr;
};

// Both records below carry this one address, so only one problem can be attached at a time. The
// pointers are borrowed: the Problem and the Result must outlive the run.
Context context;

void ProblemSize(void *data, int *n, int *nnz) {
  const Problem &p = *static_cast<Context *>(data)->problem;
  *n = p.n;
  int count = 0;
  // Counts the same entries that Model stores, which skips zeros on the diagonal too, so the
  // announced size and the delivered matrix agree.
  for (double v : p.M) count += (v != 0.0);
  *nnz = count;
}

void Bounds(void *data, int n, double *x, double *l, double *u) {
  engine_test::CopyStartAndBounds(*static_cast<Context *>(data)->problem, n, x, l, u);
}

void Model(void *data, int n, int *nnz, int *colStart, int *colLen, int *row, double *value, double *q) {
  const Problem &p = *static_cast<Context *>(data)->problem;
  *nnz = engine_test::DenseToColumns(n, p.M.data(), false, colStart, colLen, row, value);
  for (int i = 0; i < n; ++i) q[i] = p.q[i];
}

void Finish(void *data, const double *x) {
  Context *c = static_cast<Context *>(data);
  c->result->z.assign(x, x + c->problem->n);
  c->result->finishCalls += 1;
}

void ConstraintName(void *data, int i, char *buffer, int len) {
  const Problem &p = *static_cast<Context *>(data)->problem;
  // The index i counts from 1: row 1 is names[0], or "row1" by default.
  std::string name = p.names.empty() ? "row" + std::to_string(i) : p.names[i - 1];
  std::snprintf(buffer, len, "%s", name.c_str());
}

void BasisSlot(void *data, int n, int *basis) {
  const Problem &p = *static_cast<Context *>(data)->problem;
  for (int i = 0; i < n; ++i) basis[i] = p.basis[i];
}

// The two records differ only in the basis slot. Attach picks this one when the problem has
// statuses, since BasisSlot reads n of them without a check.
LCP_Interface withBasis = {&context, ProblemSize, Bounds, Model, nullptr, Finish,
                           nullptr,  ConstraintName, BasisSlot, nullptr};
LCP_Interface withoutBasis = {&context, ProblemSize, Bounds, Model, nullptr, Finish,
                              nullptr,  ConstraintName, nullptr, nullptr};

}  // namespace

LCP_Interface *Attach(const Problem &p, Result *result, int *nnz) {
  context.problem = &p;
  context.result = result;
  *nnz = 0;
  for (double v : p.M) *nnz += (v != 0.0);
  return p.basis.empty() ? &withoutBasis : &withBasis;
}

Result RunLemke(const Problem &p, int basisStart, int pointStart, int outputMode, void *jobTimer) {
  Result result;
  int nnz = 0;
  LCP_Interface *record = Attach(p, &result, &nnz);
  LCP *lcp = LCP_Create(p.n, nnz);
  LCP_SetInterface(record);
  result.info.outputMode = outputMode;
  result.info.basisStart = basisStart;
  result.info.pointStart = pointStart;
  result.status = Lemke_Run(lcp, &result.info, jobTimer);
  const IDenseVector *b = LCP_GetOriginalBasis(lcp);
  // The statuses are copied out, by 1-based index, before LCP_Destroy releases the model.
  for (int i = 1; i <= p.n; ++i) result.statuses.push_back(IDenseVector_Value(b, i));
  LCP_Destroy(lcp);
  // Clears the borrowed pointers, as result is a local of this function. Tests that call Attach
  // themselves leave them set.
  context.problem = nullptr;
  context.result = nullptr;
  return result;
}

std::vector<double> Residual(const Problem &p, const std::vector<double> &z) {
  std::vector<double> F(p.q);
  for (int i = 0; i < p.n; ++i)
    for (int j = 0; j < p.n; ++j) F[i] += p.M[i * p.n + j] * z[j];
  return F;
}

double MinMapResidual(const Problem &p, const std::vector<double> &z) {
  return engine_test::MinMapNorm(z, Residual(p, z), p.l, p.u);
}

Problem Dense(int n, std::vector<double> M, std::vector<double> q, std::vector<double> l,
              std::vector<double> u) {
  Problem p;
  p.n = n;
  p.M = std::move(M);
  p.q = std::move(q);
  p.l = std::move(l);
  p.u = std::move(u);
  return p;
}

// For n = 3 the rows are (1 0 0), (2 1 0) and (2 2 1). At z = (1, 0, 0) this gives F = (0, 1, 1),
// which is complementary to z.
Problem Murty(int n) {
  Problem p;
  p.n = n;
  p.M.assign(n * n, 0.0);
  for (int i = 0; i < n; ++i) {
    p.M[i * n + i] = 1.0;
    for (int j = 0; j < i; ++j) p.M[i * n + j] = 2.0;
  }
  p.q.assign(n, -1.0);
  p.l.assign(n, 0.0);
  p.u.assign(n, kInf);
  return p;
}

Problem MurtyExponential(int n) {
  Problem p = Murty(n);
  for (int i = 1; i <= n; ++i) {
    double sum = 0.0;
    // For n = 3 the sums are 8, 4 + 8 = 12 and 2 + 4 + 8 = 14, so q = (-8, -12, -14). At z = (8,
    // 0, 0) this leaves F = (0, 4, 2).
    for (int j = n - i + 1; j <= n; ++j) sum += std::ldexp(1.0, j);
    p.q[i - 1] = -sum;
  }
  return p;
}

void LemkeTest::SetUp() {
  options_ = Options_Create();
  // The Lemke group has to be in the set before Options_Default so that its options receive their
  // defaults as well.
  Lemke_AddOptions(options_);
  Options_Default(options_);
}

void LemkeTest::TearDown() {
  Options_Destroy(options_);
  options_ = nullptr;
  // Checked last, after the options are released: a finished run must leave no Lemke state behind.
  ASSERT_EQ(Lemke_GetState(), nullptr);
}

}  // namespace lemke_test
