// The callback record shared by the test problem sets: it serves one
// problem (size, bounds, start, F and a Jacobian writer) to the solver
// through the public MCP record and counts the evaluations.  A problem set
// derives from it and writes its Jacobian in `WriteJacobian`.
//
// Vectors are 0-based here (x[0] is variable 1); the record's Jacobian is in
// compressed columns with 1-based column starts and row indices.
#ifndef TOLMIR_TESTS_SUPPORT_COUNTING_CALLBACKS_H
#define TOLMIR_TESTS_SUPPORT_COUNTING_CALLBACKS_H

#include <functional>
#include <vector>

#include "tolmir_mcp.h"

namespace tolmir_test {

class CountingCallbacks {
 public:
  CountingCallbacks(const CountingCallbacks &) = delete;
  CountingCallbacks &operator=(const CountingCallbacks &) = delete;

  // data = this; problem_size, bounds, F, Jacobian and constraint names
  // "f<i>" (so logs show which row is worst).
  MCP_Interface Interface();

  int functionCalls = 0;
  int jacobianCalls = 0;
  int domainErrorCalls = 0;  // calls that reported at least one domain error

 protected:
  // F at x (n entries each); returns the number of components at which F is
  // undefined (0: defined).
  using Function = std::function<int(const double *x, double *f)>;

  // n variables, at most nnz Jacobian entries; start, lower and upper have n
  // entries each.  The start is copied; the bounds and `function` are read at
  // every callback, so they must outlive the object.
  CountingCallbacks(int n, int nnz, const std::vector<double> &start,
                    const std::vector<double> &lower, const std::vector<double> &upper,
                    const Function &function);
  virtual ~CountingCallbacks() = default;

  // Writes the Jacobian at x into the record's arrays (on entry *nnz is
  // their capacity, on return the number of entries written); returns the
  // number of components at which it is undefined.
  virtual int WriteJacobian(int n, const double *x, int *nnz, int *colStart, int *colLen,
                            int *row, double *value) = 0;

 private:
  static void ProblemSize(void *data, int *n, int *nnz);
  static void Bounds(void *data, int n, double *x, double *l, double *u);
  static int FunctionCallback(void *data, int n, const double *x, double *f);
  static int JacobianCallback(void *data, int n, const double *x, int wantf, double *f,
                              int *nnz, int *colStart, int *colLen, int *row, double *value);
  static void ConstraintName(void *data, int i, char *buf, int len);

  int n_;
  int nnz_;
  const std::vector<double> start_;
  const std::vector<double> &lower_;
  const std::vector<double> &upper_;
  const Function &function_;
};

}  // namespace tolmir_test

#endif
