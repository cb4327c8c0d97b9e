// The parametric MCP and LCP records against the dense restriction the test
// computes itself: start, evaluations and finish with fixed variables, the
// status repair, the fatal messages, clones, and the agreement of the two
// records on shared data.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "extra/plcp.h"
#include "extra/pmcp.h"
#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "support/errors_to_stderr.h"
#include "support/vectors.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace {

using tolmir_test::MakeIntVector;
using tolmir_test::MakeVector;
using tolmir_test::Values;
// Equal to the infinity that Options_Default sets in SetUp, so a bound of this size means no
// bound.
const double kInf = 1e20;

// F(x, t) = A x + b + t c with a dense A (row-major; zeros not stored).
struct Host {
  int n = 5;
  std::vector<double> A = {4, 1, 0, 0, 2,  //
                           0, 3, 1, 0, 0,  //
                           1, 0, 0, 1, 0,  // no diagonal entry in row 3
                           0, 0, 2, 5, 1,  //
                           1, 0, 0, 1, 6};
  std::vector<double> b = {1, -2, 3, -4, 5}, c = {0.5, 0, -1, 2, 1};
  // Variables 2 and 4 have equal bounds and count as fixed, variable 1 has only a lower bound,
  // variable 3 is free and variable 5 lies in [-1, 1]. The start already sits on the fixed values
  // 2 and 1.
  std::vector<double> lower = {0, 2, -kInf, 1, -1}, upper = {kInf, 2, kInf, 1, 1};
  std::vector<double> start = {1, 2, 3, 1, 0.5};
  double t0 = 0.25, tl = 0, tu = 1;
  std::vector<int> basis;  // empty: no statuses given
  int tstatus = 0;
  std::vector<std::vector<double>> jacobianAt;
  std::vector<double> finishedAt;
  double finishedT = -1;
  int finishCalls = 0;

  // The record's first member is the host itself and comes back as d, so the host has to stay in
  // place while its record is installed.
  static Host &Of(void *d) { return *(Host *)d; }
  void F(const double *x, double t, double *f) const {
    for (int i = 0; i < n; ++i) {
      f[i] = b[i] + t * c[i];
      for (int j = 0; j < n; ++j) f[i] += A[i * n + j] * x[j];
    }
  }
  // Writes A by columns with 1-based starts and rows. Column 1 holds 4, 1 and 1 in rows 1, 3 and
  // 5, so it gets start 1, length 3 and the rows 5, 3, 1; column 2 then starts at 4. The
  // descending order makes the records cope with unsorted input.
  int WriteA(int *nnz, int *cs, int *cl, int *row, double *val) const {
    int k = 0;
    for (int j = 0; j < n; ++j) {
      cs[j] = k + 1;
      for (int i = n - 1; i >= 0; --i) {  // rows descending: unsorted columns
        if (A[i * n + j] == 0.0) continue;
        row[k] = i + 1;
        val[k++] = A[i * n + j];
      }
      cl[j] = k + 1 - cs[j];
    }
    return *nnz = k;
  }
  // The 13 is the exact count for the default A and merely an upper limit for the one-variable
  // hosts, whose true count WriteA reports.
  static void Size(void *d, int *n, int *nnz) {
    *n = Of(d).n;
    *nnz = 13;
  }
  static void Bounds(void *d, int n, double *x, double *l, double *u, double *t, double *tl,
                     double *tu) {
    Host &h = Of(d);
    for (int i = 0; i < n; ++i) x[i] = h.start[i], l[i] = h.lower[i], u[i] = h.upper[i];
    *t = h.t0, *tl = h.tl, *tu = h.tu;
  }
  static int Function(void *d, int n, double *x, double t, double *f) {
    EXPECT_EQ(n, Of(d).n);  // always called in the full numbering
    Of(d).F(x, t, f);
    return 0;
  }
  // The function values are written only when wantf is set, the derivative by t on each call. That
  // derivative is c at any point, since F is linear in t.
  static int Jacobian(void *d, int n, double *x, double t, int wantf, int *nnz, int *cs, int *cl,
                      int *row, double *val, double *f, double *ft) {
    Host &h = Of(d);
    EXPECT_EQ(n, h.n);
    h.jacobianAt.push_back(std::vector<double>(x, x + n));
    h.WriteA(nnz, cs, cl, row, val);
    if (wantf) h.F(x, t, f);
    for (int i = 0; i < n; ++i) ft[i] = h.c[i];
    return 0;
  }
  static void Finish(void *d, double *x, double t) {
    Host &h = Of(d);
    ++h.finishCalls;
    h.finishedAt.assign(x, x + h.n);
    h.finishedT = t;
  }
  static void Basis(void *d, int n, int *basis, int *tstatus) {
    Host &h = Of(d);
    for (int i = 0; i < n; ++i) basis[i] = h.basis[i];
    *tstatus = h.tstatus;
  }
  static void Model(void *d, int n, int *nnz, int *cs, int *cl, int *row, double *val, double *q,
                    double *r) {
    Host &h = Of(d);
    h.WriteA(nnz, cs, cl, row, val);
    for (int i = 0; i < n; ++i) q[i] = h.b[i], r[i] = h.c[i];
  }
  PMCP_Interface Pmcp() {
    return {this, Size, Bounds, Function, Jacobian, nullptr, Finish, nullptr, nullptr,
            basis.empty() ? nullptr : Basis};
  }
  PLCP_Interface Plcp() {
    return {this, Size, Bounds, Model, nullptr, Finish, nullptr, nullptr,
            basis.empty() ? nullptr : Basis};
  }
};

// Dense copy of an n x n sparse matrix (duplicates summed).
std::vector<double> DenseOf(const SparseMatrix *J, int n) {
  std::vector<double> D(n * n, 0.0);
  for (int j = 0; j < J->cols; ++j) {
    for (int t = J->col->data[j] - 1; t < J->col->data[j] - 1 + J->len->data[j]; ++t) {
      D[(J->row->data[t] - 1) * n + j] += J->data->data[t];
    }
  }
  return D;
}

// Looks at stored positions, not values: an explicit zero on the diagonal counts, which DenseOf
// can't tell from a missing entry.
bool HoldsDiagonal(const SparseMatrix *J) {
  for (int j = 1; j <= J->cols; ++j) {
    bool found = false;
    for (int t = J->col->data[j - 1] - 1; t < J->col->data[j - 1] - 1 + J->len->data[j - 1]; ++t) {
      found = found || J->row->data[t] == j;
    }
    if (!found) return false;
  }
  return true;
}

// The interfaces are global while the tests install local records, so TearDown clears both
// pointers before the next test.
class ParametricTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_ = Options_Create();
    Tolmir_AddOptions(options_);
    Options_Default(options_);  // infinity = 1e20
  }
  void TearDown() override {
    PMCP_SetInterface(nullptr);
    PLCP_SetInterface(nullptr);
    Options_Destroy(options_);
  }
  Options *options_ = nullptr;
};

// Follows one PMCP from the start through evaluation and finish to a second start, comparing each
// stage with the matching rows and columns of the five-variable data.
TEST_F(ParametricTest, PmcpWithFixedVariablesMatchesTheDenseRestriction) {
  tolmir_test::CountingMemory memory;
  {
    Host h;
    PMCP_Interface record = h.Pmcp();
    PMCP_SetInterface(&record);
    tolmir_test::CaptureOutput out;
    PMCP *p = PMCP_Create(2, 2);  // grown by the start
    EXPECT_EQ(PMCP_LiveRecords(), 1);
    const int nnz = PMCP_Start(p);
    EXPECT_EQ(out.status(), "  ** WARNING **\nPMCP: Start: 2 fixed variables encountered.\n");
    // Variables 2 and 4 are fixed: the working problem is {1, 3, 5}.
    const std::vector<int> kept = {1, 3, 5};
    EXPECT_EQ(PMCP_GetNumVariables(p), 3);
    EXPECT_EQ(nnz, 9);  // min(3^2, 13 + 3)
    // Both maps are 1-based and a 0 marks a removed variable: full variable 5 is working variable
    // 3, and entry 3 of the other map leads back to 5.
    EXPECT_EQ(Values(p->fullToWorking), (std::vector<int>{1, 0, 2, 0, 3}));
    EXPECT_EQ(Values(p->workingToFull), kept);
    EXPECT_EQ(Values(PMCP_GetPoint(p)), (std::vector<double>{1, 3, 0.5}));
    EXPECT_EQ(Values(PMCP_GetLowerBounds(p)), (std::vector<double>{0, -kInf, -1}));
    // Statuses: at lower -> 3 (x1 = 1 > 0 is inside: 1), fixed 5, inside 1.
    EXPECT_EQ(Values(PMCP_GetOriginalBasis(p)), (std::vector<int>{1, 5, 1, 5, 1}));
    EXPECT_EQ(PMCP_GetParameter(p), 0.25);
    EXPECT_EQ(PMCP_GetParameterStatus(p), 1);
    char name[32];
    PMCP_GetVariableName(p, 2, name, sizeof name);
    EXPECT_STREQ(name, "x[    3]");
    PMCP_GetConstraintName(p, 3, name, sizeof name);
    EXPECT_STREQ(name, "f[    5]");

    // Evaluations at a working point against the restriction computed here.
    DenseVector *x = MakeVector({2, -1, 0.75});
    const double t = 0.5;
    // The working point goes into places 1, 3 and 5 and the fixed values 2 and 1 fill the rest.
    // Row 1 then gives 1 + 0.5 * 0.5 + 4 * 2 + 1 * 2 + 2 * 0.75 = 12.75, of which 2 comes from
    // fixed variable 2; leaving out the fixed columns would give 10.75.
    std::vector<double> X = {2, 2, -1, 1, 0.75}, Ffull(5);
    h.F(X.data(), t, Ffull.data());
    Evaluation *ev = Evaluation_Create(3, 16);
    ASSERT_EQ(PMCP_EvaluateFunction(p, x, t, ev), 1);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(ev->F->data[k], Ffull[kept[k] - 1]) << k;
    EXPECT_EQ(ev->n, 3);
    DenseVector *ft = DenseVector_Create(3);
    ASSERT_EQ(PMCP_EvaluateJacobian(p, x, t, ev, ft), 1);
    EXPECT_EQ(h.jacobianAt.back(), X);
    EXPECT_EQ(Values(ft), (std::vector<double>{0.5, -1, 1}));
    const std::vector<double> J = DenseOf(Evaluation_GetJ(ev), 3);
    for (int a = 0; a < 3; ++a) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(J[a * 3 + c], h.A[(kept[a] - 1) * 5 + kept[c] - 1]) << a << "," << c;
      }
      EXPECT_DOUBLE_EQ(ev->F->data[a], Ffull[kept[a] - 1]);
    }
    EXPECT_TRUE(HoldsDiagonal(Evaluation_GetJ(ev)));  // row 3's zero diagonal added
    EXPECT_EQ(ev->nonzeros, Evaluation_GetJ(ev)->nonzeros);

    // Finish: fixed variables keep their values, the parameter is stored.
    IDenseVector *b = MakeIntVector({3, 1, 4});
    DenseVector *sol = MakeVector({0, 7, 1});
    PMCP_Finish(p, sol, 1.0, b, 0);
    EXPECT_EQ(h.finishedAt, (std::vector<double>{0, 2, 7, 1, 1}));
    EXPECT_EQ(h.finishedT, 1.0);
    // Finish evaluates the Jacobian at the final point, as the last recorded call shows.
    EXPECT_EQ(h.jacobianAt.back(), h.finishedAt);
    // Repaired: x1 = 0 at lower keeps 3, x3 inside keeps 1, x5 at upper 4.
    EXPECT_EQ(Values(PMCP_GetOriginalBasis(p)), (std::vector<int>{3, 5, 1, 5, 4}));
    EXPECT_EQ(PMCP_GetOriginalParameterStatus(p), 4);  // t = tu

    // A second start with another fixed pattern reuses no stale map entry.
    h.lower = {0, -kInf, 3, -kInf, -1};
    h.upper = {0, kInf, 3, kInf, 1};
    h.start = {0, 0, 3, 0, 0};
    out.clear();
    PMCP_Start(p);
    EXPECT_EQ(Values(p->fullToWorking), (std::vector<int>{0, 1, 0, 2, 3}));
    EXPECT_EQ(Values(p->workingToFull), (std::vector<int>{2, 4, 5}));

    for (DenseVector *v : {x, ft, sol}) DenseVector_Destroy(v);
    IDenseVector_Destroy(b);
    Evaluation_Destroy(ev);
    PMCP_Destroy(p);
    EXPECT_EQ(PMCP_LiveRecords(), 0);
  }
  EXPECT_EQ(memory.blocksLive(), 0);
}

// Runs one-variable problems through PLCP_Start, which keeps fixed variables, so the repaired
// status can be read from entry 0 in each case.
TEST_F(ParametricTest, StatusRepairTable) {
  struct Case {
    const char *what;
    double l, u, x;
    int given, want;
  };
  // Equal bounds win over everything else, even with the point 4 outside them. With bounds 0 and 2
  // and the point 2, a given 3 names the wrong side and becomes 4, while a given 1 stays, as a
  // basic variable may sit on its bound. The point 5 is beyond both bounds, so even a given 4
  // turns into 1.
  const std::vector<Case> cases = {
      {"equal bounds give 5 first", 1, 1, 1, 1, 5},
      {"equal bounds, point elsewhere", 1, 1, 4, 3, 5},
      {"beyond the upper bound is basic", 0, 2, 5, 4, 1},
      {"below the lower bound is basic", 0, 2, -1, 3, 1},
      {"inside, at-bound status becomes basic", 0, 2, 1, 3, 1},
      {"inside, status 2 stays", 0, 2, 1, 2, 2},
      {"at upper, 0 becomes 4", 0, 2, 2, 0, 4},
      {"at upper, 3 becomes 4", 0, 2, 2, 3, 4},
      {"at upper, basic stays", 0, 2, 2, 1, 1},
      {"at lower, 4 becomes 3", 0, 2, 0, 4, 3},
      {"at lower, 0 becomes 3", 0, 2, 0, 0, 3},
  };
  for (const Case &c : cases) {
    Host h;
    h.n = 1;
    h.A = {1};
    h.b = {0};
    h.c = {0};
    h.lower = {c.l};
    h.upper = {c.u};
    h.start = {c.x};
    // A filled list makes Plcp() install the Basis callback, so it has to be set before the record
    // is built.
    h.basis = {c.given};
    PLCP_Interface record = h.Plcp();
    PLCP_SetInterface(&record);
    PLCP *p = PLCP_Create(1, 1);
    PLCP_Start(p);  // keeps the point: no removal, no projection
    EXPECT_EQ(PLCP_GetOriginalBasis(p)->data[0], c.want) << c.what;
    PLCP_Destroy(p);
  }
  // The parameter: tl = tu = t is at its lower bound (3), never 5.
  Host h;
  h.t0 = h.tl = h.tu = 0.5;
  PLCP_Interface record = h.Plcp();
  PLCP_SetInterface(&record);
  PLCP *p = PLCP_Create(5, 13);
  EXPECT_EQ(PLCP_Start(p), 12);
  EXPECT_EQ(PLCP_GetParameterStatus(p), 3);
  PLCP_Destroy(p);
}

// The PLCP keeps its fixed variables, so it is compared with a PMCP in which nothing is fixed;
// both then use the same numbering.
TEST_F(ParametricTest, PlcpKeepsFixedVariablesAndAgreesWithThePmcp) {
  tolmir_test::CountingMemory memory;
  {
    Host h;
    PLCP_Interface lrecord = h.Plcp();
    PLCP_SetInterface(&lrecord);
    PLCP *l = PLCP_Create(5, 13);
    ASSERT_EQ(PLCP_Start(l), 12);
    EXPECT_EQ(PLCP_GetNumVariables(l), 5);  // the fixed variables stay
    EXPECT_EQ(PLCP_GetBasis(l)->data[1], 5);
    EXPECT_EQ(Values(PLCP_GetR(l)), h.c);
    EXPECT_EQ(Values(PLCP_GetOriginalQ(l)), h.b);
    EXPECT_TRUE(HoldsDiagonal(PLCP_GetM(l)));
    // Only column 3 lacks a diagonal entry, so one is added; its value is 0, and the dense copy
    // below still equals A.
    EXPECT_EQ(PLCP_GetNumNonzeros(l), PLCP_GetOriginalM(l)->nonzeros + 1);
    EXPECT_EQ(DenseOf(PLCP_GetM(l), 5), h.A);

    // The same data without fixed variables through the PMCP.
    Host free = h;
    free.lower = {-kInf, -kInf, -kInf, -kInf, -kInf};
    free.upper = {kInf, kInf, kInf, kInf, kInf};
    PMCP_Interface precord = free.Pmcp();
    PMCP_SetInterface(&precord);
    PMCP *m = PMCP_Create(5, 13);
    PMCP_Start(m);
    ASSERT_EQ(PMCP_GetNumVariables(m), 5);

    // x2 = -2 and x4 = 3 differ from the fixed values 2 and 1: the PLCP must evaluate at the point
    // given, without moving it onto the bounds.
    DenseVector *x = MakeVector({1, -2, 0.5, 3, -1});
    Evaluation *el = Evaluation_Create(5, 30), *em = Evaluation_Create(5, 30);
    DenseVector *ftl = DenseVector_Create(5), *ftm = DenseVector_Create(5);
    // At t = 0 the c term vanishes; at 0.75 row 1 gives 1 + 0.375 + 4 - 2 - 2 = 1.375.
    for (double t : {0.0, 0.75}) {
      SCOPED_TRACE(t);
      EXPECT_EQ(PLCP_EvaluateFunction(l, x, t, el), 1);
      EXPECT_EQ(PMCP_EvaluateFunction(m, x, t, em), 1);
      // One side multiplies its stored M, the other calls the host. The numbers are small
      // multiples of 1/8, so both sums are exact and can be compared for equality.
      EXPECT_EQ(Values(el->F), Values(em->F));
      std::vector<double> want(5);
      h.F(x->data, t, want.data());
      for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(el->F->data[i], want[i]);
      EXPECT_EQ(PLCP_EvaluateJacobian(l, x, t, el, ftl), 1);
      EXPECT_EQ(PMCP_EvaluateJacobian(m, x, t, em, ftm), 1);
      EXPECT_EQ(Values(ftl), h.c);  // the Jacobian does not depend on t; ft is r
      EXPECT_EQ(Values(ftl), Values(ftm));
      EXPECT_EQ(DenseOf(Evaluation_GetJ(el), 5), DenseOf(Evaluation_GetJ(em), 5));
      EXPECT_EQ(el->nonzeros, em->nonzeros);
      EXPECT_EQ(Values(el->F), Values(em->F));
    }
    DenseVector *sol = MakeVector({0, 2, 1, 1, 1});
    PLCP_Finish(l, sol, 0.0, nullptr, 3);
    EXPECT_EQ(h.finishCalls, 1);
    EXPECT_EQ(h.finishedAt, Values(sol));
    EXPECT_EQ(PLCP_GetOriginalParameterStatus(l), 3);

    // Clones: deep, independent, into equal-size and smaller destinations.
    PLCP *lc = PLCP_Create(5, 13), *ls = PLCP_Create(1, 1);
    PMCP *mc = PMCP_Create(1, 1);
    for (PLCP *dst : {lc, ls}) {
      PLCP_Clone(dst, l);
      EXPECT_EQ(DenseOf(PLCP_GetM(dst), 5), h.A);
      EXPECT_EQ(Values(PLCP_GetOriginalPoint(dst)), Values(sol));
      EXPECT_NE(PLCP_GetM(dst)->data->data, PLCP_GetM(l)->data->data);
    }
    PMCP_Clone(mc, m);
    EXPECT_EQ(Values(mc->workingToFull), Values(m->workingToFull));
    EXPECT_EQ(PMCP_GetNumVariables(mc), 5);
    // The write comes after cloning and 42 occurs nowhere in the data, so finding it in the clone
    // would mean a shared array.
    l->x->data[0] = 42;
    EXPECT_NE(ls->x->data[0], 42);
    for (PLCP *q : {l, lc, ls}) PLCP_Destroy(q);
    for (PMCP *q : {m, mc}) PMCP_Destroy(q);
    for (DenseVector *v : {x, ftl, ftm, sol}) DenseVector_Destroy(v);
    Evaluation_Destroy(el);
    Evaluation_Destroy(em);
    EXPECT_EQ(PLCP_LiveRecords(), 0);
    EXPECT_EQ(PLCP_Noop3(1, 2, 3), 0);
  }
  EXPECT_EQ(memory.blocksLive(), 0);
}

TEST_F(ParametricTest, FatalMessages) {
  struct Case {
    const char *message;
    std::function<void(Host &)> change;
    bool lcp;
  };
  // Each change breaks one rule against the default data: lower[4] = 3 exceeds the upper bound 1,
  // and tl = 2 exceeds tu = 1. Setting both bounds to the start fixes all five variables, which is
  // an error for the PMCP but not for the PLCP, since that one keeps them.
  const std::vector<Case> cases = {
      {"PMCP: Start: Empty model.\n", [](Host &h) { h.n = 0; }, false},
      {"PMCP: Initialize: L > U.\n", [](Host &h) { h.lower[0] = 3, h.upper[0] = 2; }, false},
      {"PMCP: Initialize: L > U.\n", [](Host &h) { h.tl = 1, h.tu = 0; }, false},
      {"PMCP: Start: all variables fixed.\n", [](Host &h) { h.lower = h.upper = h.start; }, false},
      {"PLCP: Start: Empty model.\n", [](Host &h) { h.n = 0; }, true},
      {"PLCP: Initialize: L > U.\n", [](Host &h) { h.lower[4] = 3; }, true},
      {"PLCP: Initialize: L > U.\n", [](Host &h) { h.tl = 2; }, true},
  };
  for (const Case &c : cases) {
    EXPECT_EXIT(
        {
          tolmir_test::RouteErrorsToStderr();
          Host h;
          c.change(h);
          if (c.lcp) {
            PLCP_Interface r = h.Plcp();
            PLCP_SetInterface(&r);
            PLCP_Start(PLCP_Create(5, 13));
          } else {
            PMCP_Interface r = h.Pmcp();
            PMCP_SetInterface(&r);
            PMCP_Start(PMCP_Create(5, 13));
          }
        },
        ::testing::ExitedWithCode(255), tolmir_test::ExactRegex(c.message))
        << c.message;
  }
  for (int which = 0; which < 2; ++which) {
    // 2147483547 still fits an int, but adding 50000 to it does not. In round 0 PMCP_Create has to
    // end the process before the PLCP line is reached; round 1 tests PLCP_Create alone.
    EXPECT_EXIT(
        {
          tolmir_test::RouteErrorsToStderr();
          if (which == 0) PMCP_Create(50000, 2147483647 - 100);
          PLCP_Create(50000, 2147483647 - 100);
        },
        ::testing::ExitedWithCode(255), tolmir_test::ExactRegex("Problem size too large.\n"));
  }
}

}  // namespace
