/*
 * Serves a test problem through a callback record: data carries the object, and the static
 * callbacks cast it back to reach the stored problem and the counters. F comes from the stored
 * function, the Jacobian from the derived class's WriteJacobian. Both evaluations return the
 * number of undefined components, zero meaning success.
 */
#include "support/counting_callbacks.h"

#include <cstdio>

namespace tolmir_test {

CountingCallbacks::CountingCallbacks(int n, int nnz, const std::vector<double> &start,
                                     const std::vector<double> &lower,
                                     const std::vector<double> &upper, const Function &function)
    : n_(n), nnz_(nnz), start_(start), lower_(lower), upper_(upper), function_(function) {}

// Members not set here stay null because the record is zeroed first. It points to this object,
// which must outlive its use.
MCP_Interface CountingCallbacks::Interface() {
  MCP_Interface rec = {};
  rec.data = this;
  rec.problem_size = ProblemSize;
  rec.bounds = Bounds;
  rec.function_evaluation = FunctionCallback;
  rec.jacobian_evaluation = JacobianCallback;
  rec.constraint_name = ConstraintName;
  return rec;
}

void CountingCallbacks::ProblemSize(void *data, int *n, int *nnz) {
  const CountingCallbacks *self = static_cast<CountingCallbacks *>(data);
  *n = self->n_;
  *nnz = self->nnz_;
}

void CountingCallbacks::Bounds(void *data, int n, double *x, double *l, double *u) {
  const CountingCallbacks *self = static_cast<CountingCallbacks *>(data);
  for (int i = 0; i < n; ++i) {
    x[i] = self->start_[i];
    l[i] = self->lower_[i];
    u[i] = self->upper_[i];
  }
}

int CountingCallbacks::FunctionCallback(void *data, int, const double *x, double *f) {
  CountingCallbacks *self = static_cast<CountingCallbacks *>(data);
  self->functionCalls += 1;
  const int errors = self->function_(x, f);
  if (errors > 0) self->domainErrorCalls += 1;
  return errors;
}

int CountingCallbacks::JacobianCallback(void *data, int n, const double *x, int wantf, double *f,
                                        int *nnz, int *colStart, int *colLen, int *row,
                                        double *value) {
  CountingCallbacks *self = static_cast<CountingCallbacks *>(data);
  self->jacobianCalls += 1;
  int errors = 0;
  // F evaluated here does not raise functionCalls. The errors of both parts are added: 1 from F
  // and 2 from the Jacobian return 3, yet domainErrorCalls rises by one.
  if (wantf) errors += self->function_(x, f);
  errors += self->WriteJacobian(n, x, nnz, colStart, colLen, row, value);
  if (errors > 0) self->domainErrorCalls += 1;
  return errors;
}

void CountingCallbacks::ConstraintName(void *, int i, char *buf, int len) {
  std::snprintf(buf, len, "f%d", i);
}

}  // namespace tolmir_test
