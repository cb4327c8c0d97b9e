// Test support for Lemke's method: a dense description of a box LCP, a test
// LCP_Interface record that hands it to the library, a runner around
// Lemke_Run and the test's own measures of a solution.
#ifndef TOLMIR_TESTS_ENGINE_LEMKE_FIXTURE_H
#define TOLMIR_TESTS_ENGINE_LEMKE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lcp.h"
#include "engine/engine_fixture.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace lemke_test {

constexpr double kInf = 1e20;

// find l <= z <= u with F = M z + q complementary to z (box sense).
struct Problem {
  int n = 0;
  std::vector<double> M;  // row-major: M[i * n + j]
  std::vector<double> q, l, u;
  std::vector<double> x0;   // start point (zeros when empty)
  std::vector<int> basis;   // basis statuses handed by the basis slot (none when empty)
  std::vector<std::string> names;  // constraint names (default names when empty)
};

struct Result {
  int status = 0;
  Information info{};
  std::vector<double> z;     // the point handed to the finish slot
  std::vector<int> statuses; // the model's basis statuses after the run
  int finishCalls = 0;
};

// Runs Lemke_Run once on the problem with the given start controls and
// output mode; jobTimer may be null.
Result RunLemke(const Problem &p, int basisStart, int pointStart, int outputMode = 0, void *jobTimer = nullptr);

// Points the test LCP_Interface record at the problem and the result (its
// finish slot fills result->z) and returns the record, for tests that call
// Lemke_Run themselves.  nnz receives the number of non-zeros of M.
LCP_Interface *Attach(const Problem &p, Result *result, int *nnz);

// F = M z + q, computed by the test.
std::vector<double> Residual(const Problem &p, const std::vector<double> &z);
// Infinity norm of the min-map residual z - mid(l, z - F, u).
double MinMapResidual(const Problem &p, const std::vector<double> &z);

// Standard problems.
// Murty's matrix: lower triangular, 1 on the diagonal and 2 below, z >= 0.
// Murty(n) has q = -1 (solution e_1); MurtyExponential(n) has
// q_i = -(2^(n-i+1) + ... + 2^n) (solution 2^n e_1), on which Lemke's method
// from the covering vector of ones visits 2^n bases.
Problem Murty(int n);
Problem MurtyExponential(int n);
Problem Dense(int n, std::vector<double> M, std::vector<double> q, std::vector<double> l,
              std::vector<double> u);

using engine_test::RouteErrorsToStderr;

// Options set with the Lemke group and all defaults applied (LUSOL installed).
class LemkeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Options *options_ = nullptr;
};

}  // namespace lemke_test

#endif
