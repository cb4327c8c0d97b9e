// The QP record: start codes, clones, the (n + k)-variable MCP of the
// conversion and a full round trip through Tolmir_Solve for a QP whose
// minimizer is interior.
#include "extra/qp_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/general_options.h"
#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "support/vectors.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

namespace {

using tolmir_test::Values;
// Bound value used for "no bound"; of the three variables in Interior(), x2 is therefore free and
// x3 has an upper bound only.
const double kInf = 1e20;

// A QP with F = Q x + c (Q dense, row-major), bounds and a start.
struct Host {
  int n;
  std::vector<double> Q, c, lower, upper, start;
  // Both flags act only through Undefined(): the callbacks still fill their outputs and then
  // return 1.
  bool undefinedAtStart = false;  // F undefined at the given start only
  bool undefinedEverywhere = false;
  int boundsCalls = 0, finishCalls = 0;
  std::vector<double> finishedAt;

  static Host &Of(void *data) { return *(Host *)data; }
  // The nonzero count is the dense upper limit n * n, not the exact one: Interior() reports 9,
  // while Jacobian() skips zeros and delivers 7.
  static void Size(void *d, int *n, int *nnz) {
    *n = Of(d).n;
    *nnz = Of(d).n * Of(d).n;
  }
  static void Bounds(void *d, int n, double *x, double *l, double *u) {
    Host &h = Of(d);
    ++h.boundsCalls;
    for (int i = 0; i < n; ++i) x[i] = h.start[i], l[i] = h.lower[i], u[i] = h.upper[i];
  }
  // The comparison is exact against the start clipped to the bounds, so a point that differs in
  // one component already counts as defined. That lets a retry from another start succeed.
  bool Undefined(const double *x) const {
    if (undefinedEverywhere) return true;
    if (!undefinedAtStart) return false;
    for (int i = 0; i < n; ++i) {
      if (x[i] != std::fmin(std::fmax(start[i], lower[i]), upper[i])) return false;
    }
    return true;
  }
  static int Function(void *d, int n, const double *x, double *f) {
    Host &h = Of(d);
    for (int i = 0; i < n; ++i) {
      f[i] = h.c[i];
      for (int j = 0; j < n; ++j) f[i] += h.Q[i * n + j] * x[j];
    }
    return h.Undefined(x) ? 1 : 0;
  }
  // Writes Q by columns with 1-based starts and rows, although Q is stored by rows. For Interior()
  // the starts are 1, 3, 6, the lengths 2, 3, 2 and the count 7.
  static int Jacobian(void *d, int n, const double *x, int wantf, double *f, int *nnz,
                      int *colStart, int *colLen, int *row, double *value) {
    Host &h = Of(d);
    int k = 0;
    for (int j = 0; j < n; ++j) {
      colStart[j] = k + 1;
      for (int i = 0; i < n; ++i) {
        if (h.Q[i * n + j] == 0.0) continue;
        row[k] = i + 1;
        value[k] = h.Q[i * n + j];
        ++k;
      }
      colLen[j] = k + 1 - colStart[j];
    }
    *nnz = k;
    // The return value of Function can be dropped, because the same Undefined test decides the
    // result on the next line.
    if (wantf) Function(d, n, x, f);
    return h.Undefined(x) ? 1 : 0;
  }
  // The callback receives no length, so x must hold at least h.n values. They are copied because
  // the test reads them after the conversion's data has been released.
  static void Finish(void *d, const double *x) {
    Host &h = Of(d);
    ++h.finishCalls;
    h.finishedAt.assign(x, x + h.n);
  }
  // The record carries the address of this Host, so the Host must stay in place while the record
  // is installed. Copy a Host first and call Record() on the copy, as the start code test does.
  QP_Interface Record() {
    return {this, Size, Bounds, Function, Jacobian, nullptr, Finish, nullptr, nullptr, nullptr};
  }
};

// 3 variables: x1 in [-10, 10], x2 free, x3 <= 100; minimizer interior.
Host Interior() {
  // Q is symmetric with leading minors 4, 11 and 18, hence positive definite. Setting Q x + c = 0
  // gives (2/3, -5/3, 7/3), strictly inside the bounds, so the bounds do not influence the
  // solution.
  return {3, {4, 1, 0, 1, 3, 1, 0, 1, 2}, {-1, 2, -3}, {-10, -kInf, -kInf}, {10, kInf, 100},
          {0, 0, 0}};
}

// -Q^-1 c by Gaussian elimination with partial pivoting (dense, the test's
// own solve).
std::vector<double> Minimizer(const Host &h) {
  // Bounds are ignored here, so the result is an oracle only for a QP whose minimizer is interior.
  // Q must be nonsingular, as the pivots are divisors.
  const int n = h.n;
  std::vector<double> A = h.Q, b(n);
  for (int i = 0; i < n; ++i) b[i] = -h.c[i];
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i) {
      if (std::fabs(A[i * n + k]) > std::fabs(A[p * n + k])) p = i;
    }
    for (int j = 0; j < n; ++j) std::swap(A[k * n + j], A[p * n + j]);
    std::swap(b[k], b[p]);
    for (int i = k + 1; i < n; ++i) {
      // The multiplier is taken before the row update, whose first step (j = k) overwrites the
      // entry it was computed from.
      const double m = A[i * n + k] / A[k * n + k];
      for (int j = k; j < n; ++j) A[i * n + j] -= m * A[k * n + j];
      b[i] -= m * b[k];
    }
  }
  std::vector<double> x(n);
  // Back substitution runs from the last row up, since x[i] needs the components after it.
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < n; ++j) s -= A[i * n + j] * x[j];
    x[i] = s / A[i * n + i];
  }
  return x;
}

class QpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_ = Options_Create();
    Tolmir_AddOptions(options_);
    Options_Default(options_);
  }
  void TearDown() override {
    // The installed record is a local of the test body and is gone by now; clearing the pointer
    // keeps it from reaching the next test.
    QP_SetInterface(nullptr);
    Options_Destroy(options_);
  }
  Options *options_ = nullptr;
};

TEST_F(QpTest, StartCodeTable) {
  struct Case {
    const char *what;
    Host host;
    int code;
    std::vector<std::string> warnings;
    int boundsCalls;
    // Expected state of the option that selects the model's start: it is switched off once that
    // start has proved undefined.
    bool useStartAfter;
  };
  Host empty = Interior();
  // Only n changes and the vectors keep three entries. Size then reports 0, and the start ends
  // before it asks for bounds.
  empty.n = 0;
  Host crossing = Interior();
  crossing.lower = {2, 5, -kInf};
  crossing.upper = {1, 4, 0};
  Host atStart = Interior();
  atStart.undefinedAtStart = true;
  // (3, 3, 3) lies within the bounds, so clipping leaves it alone. The computed start (-10, 0,
  // 100) differs from it, so F is defined there and the start still ends with code 10.
  atStart.start = {3, 3, 3};
  Host nowhere = Interior();
  nowhere.undefinedEverywhere = true;
  const std::vector<Case> cases = {
      {"ready", Interior(), 10, {}, 1, true},
      {"empty model", empty, 1, {}, 0, true},
      {"two crossing pairs", crossing, 7,
       {"x[    1]: lb = 2.0000e+00 > 1.0000e+00 = ub\n", "x[    2]: lb = 5.0000e+00 > 4.0000e+00 = ub\n"},
       1, true},
      {"undefined at the model start", atStart, 10, {"F or dF/dx undefined at model start.\n"}, 1,
       false},
      {"undefined everywhere", nowhere, 8,
       {"F or dF/dx undefined at model start.\n", "F or dF/dx undefined at calculated start.\n"}, 1,
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A start may switch the use-start option off; without this reset the setting would leak into
    // the next case.
    Options_Default(options_);
    Host h = c.host;
    QP_Interface record = h.Record();
    QP_SetInterface(&record);
    tolmir_test::CaptureOutput out;
    QP *qp = QP_Create(3, 9);
    EXPECT_EQ(QP_Start(qp), c.code);
    EXPECT_EQ(h.boundsCalls, c.boundsCalls);
    std::string want;
    for (const std::string &w : c.warnings) want += "  ** WARNING **\n" + w;
    // Comparing the whole text also proves that no other status output appears and that the
    // warnings come in this order.
    EXPECT_EQ(out.status(), want);
    EXPECT_EQ(GeneralOptions[OPT_NONLINEAR_MODEL_USE_START].boolValue, c.useStartAfter ? 1 : 0);
    if (c.code == 10) {
      EXPECT_EQ(QP_GetNumVariables(qp), 3);
      EXPECT_EQ(QP_GetNumNonzeros(qp), 9);  // min(9 + 3, 9)
      if (!c.useStartAfter) {
        // The computed start: x1 at its finite lower bound, x2 at 0, x3 at
        // its finite upper bound.
        EXPECT_EQ(Values(QP_GetPoint(qp)), (std::vector<double>{-10, 0, 100}));
      }
    }
    // The conversion starts the QP again: a failed start gives no MCP and
    // the start's code in a warning.
    Options_Default(options_);
    // With the options back at their defaults the second start meets the same conditions, so the
    // warnings are expected once more ahead of the conversion's own.
    tolmir_test::CaptureOutput conversion;
    MCP *mcp = QPtoMCP(qp);
    if (c.code != 10) {
      EXPECT_EQ(mcp, nullptr);
      EXPECT_EQ(conversion.status(),
                want + "  ** WARNING **\nQPtoMCP: start code " + std::to_string(c.code) +
                    ", no MCP.\n");
    } else {
      ASSERT_NE(mcp, nullptr);
      QPfromMCP(qp, &mcp);  // releases the MCP and the conversion's data
      EXPECT_EQ(mcp, nullptr);
    }
    QP_Destroy(qp);
  }
}

// The module setting changes only while no QP record exists.
TEST_F(QpTest, SetOptionOnlyWhileNoRecordExists) {
  EXPECT_EQ(QP_ModuleOption, 1);  // at load
  QP_SetOption(4);
  EXPECT_EQ(QP_ModuleOption, 4);
  QP *qp = QP_Create(2, 2);
  QP_SetOption(9);
  EXPECT_EQ(QP_ModuleOption, 4);
  // The reference raises the count to 2, so two destroys are needed before the setting can change
  // again.
  EXPECT_EQ(QP_Reference(qp), 2);
  QP_Destroy(qp);
  QP_SetOption(9);  // a reference remains
  EXPECT_EQ(QP_ModuleOption, 4);
  QP_Destroy(qp);
  QP_SetOption(9);
  EXPECT_EQ(QP_ModuleOption, 9);
  // The setting is global to the process; this puts back the value the test expects at its
  // beginning.
  QP_SetOption(1);
}

TEST_F(QpTest, ConversionSolveAndBackGiveTheInteriorMinimizer) {
  tolmir_test::CountingMemory memory;
  {
    Host h = Interior();
    QP_Interface record = h.Record();
    QP_SetInterface(&record);
    EXPECT_EQ(QP_GetInterface(), &record);
    QP *qp = QP_Create(3, 9);
    MCP *mcp = QPtoMCP(qp);
    ASSERT_NE(mcp, nullptr);

    Information info = {};
    info.outputMode = 0;
    // The names and the Jacobian are read between the solve and QPfromMCP, because the latter
    // releases the MCP.
    ASSERT_EQ(Tolmir_Solve(mcp, &info), TERMINATION_SOLVED);

    // The MCP has n + k = 5 variables: y(1) for x1, y(2) for x3.
    char name[64];
    MCP_GetOriginalVariableName(mcp, 4, name, sizeof name);
    EXPECT_STREQ(name, "y(1)");
    MCP_GetOriginalVariableName(mcp, 5, name, sizeof name);
    EXPECT_STREQ(name, "y(2)");
    MCP_GetOriginalConstraintName(mcp, 1, name, sizeof name);
    EXPECT_STREQ(name, "s(1)");
    MCP_GetOriginalConstraintName(mcp, 4, name, sizeof name);
    EXPECT_STREQ(name, "f[    1]");
    MCP_GetOriginalConstraintName(mcp, 2, name, sizeof name);
    EXPECT_STREQ(name, "f[    2]");
    // Jacobian at the solution: the -1 columns of the added variables sit in
    // the rows of their bounded variables; F_1 and F_3 moved to rows 4, 5.
    int nnz, *col, *len, *row;
    double *val;
    MCP_GetJ(mcp, &nnz, &col, &len, &row, &val);
    std::vector<double> J(25, 0.0);
    for (int j = 0; j < 5; ++j) {
      // Starts and rows are 1-based, hence the subtractions. Summing into a zeroed dense matrix
      // makes the comparison independent of entry order and of stored zeros.
      for (int t = col[j] - 1; t < col[j] - 1 + len[j]; ++t) J[(row[t] - 1) * 5 + j] += val[t];
    }
    const std::vector<double> want = {0, 0, 0, -1, 0,  //
                                      1, 3, 1, 0, 0,   //
                                      0, 0, 0, 0, -1,  //
                                      4, 1, 0, 0, 0,   //
                                      0, 1, 2, 0, 0};
    EXPECT_EQ(J, want);

    QPfromMCP(qp, &mcp);
    EXPECT_EQ(mcp, nullptr);
    EXPECT_EQ(h.finishCalls, 1);
    const std::vector<double> xs = Minimizer(h);
    ASSERT_EQ(h.finishedAt.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(h.finishedAt[i], xs[i], 1e-9) << i;
    // The complementarity residual of the box problem, recomputed here:
    // |mid(l, x - F, u) - x| with F = Q x + c.
    double residual = 0.0;
    for (int i = 0; i < 3; ++i) {
      double f = h.c[i];
      for (int j = 0; j < 3; ++j) f += h.Q[i * 3 + j] * h.finishedAt[j];
      const double p = std::fmin(std::fmax(h.finishedAt[i] - f, h.lower[i]), h.upper[i]);
      // This is zero exactly when x solves the box problem. At a bound, x = 10 with F = -3 and u =
      // 10 gives mid = 10 and residual 0; in the interior F itself must vanish.
      residual = std::fmax(residual, std::fabs(p - h.finishedAt[i]));
      // A tolerance of 0.0 asks for the very same numbers in the QP's own point and in the one
      // given to Finish.
      EXPECT_NEAR(QP_GetOriginalPoint(qp)->data[i], h.finishedAt[i], 0.0);
    }
    EXPECT_LT(residual, 1e-9);
    QP_Destroy(qp);
  }
  EXPECT_EQ(memory.blocksLive(), 0);
}

TEST_F(QpTest, CloneIsDeepAndIndependent) {
  tolmir_test::CountingMemory memory;
  {
    Host h = Interior();
    QP_Interface record = h.Record();
    QP_SetInterface(&record);
    QP *src = QP_Create(3, 9);
    ASSERT_EQ(QP_Start(src), 10);
    QP_SetProblemClass(src, 4);
    // One destination already has room for the source, the other must grow; both have to end with
    // the same contents.
    QP *same = QP_Create(3, 9);  // equal-size destination
    QP *small = QP_Create(1, 1);
    for (QP *dst : {same, small}) {
      QP_Clone(dst, src);
      EXPECT_EQ(QP_GetNumVariables(dst), 3);
      EXPECT_EQ(QP_GetProblemClass(dst), 4);
      EXPECT_EQ(Values(QP_GetOriginalUpperBounds(dst)), Values(QP_GetOriginalUpperBounds(src)));
      EXPECT_EQ(Values(QP_GetOriginalLowerBounds(dst)), Values(QP_GetOriginalLowerBounds(src)));
      // Different value arrays show that the Jacobian was copied and not shared.
      EXPECT_NE(dst->J->data->data, src->J->data->data);
      EXPECT_EQ(dst->J->nonzeros, src->J->nonzeros);  // Q holds its diagonal
      EXPECT_GE(QP_GetMaxNumVariables(dst), 3);
      EXPECT_GE(QP_GetMaxNumNonzeros(dst), 9);
    }
    src->X->data[0] = 99;
    EXPECT_NE(small->X->data[0], 99);
    // Cloning a record onto itself must leave it usable; it is referenced and destroyed
    // afterwards.
    QP_Clone(src, src);
    EXPECT_EQ(QP_Reference(src), 2);
    QP_Destroy(src);
    // src appears here again because of the extra reference taken above; its first destroy only
    // lowered the count.
    for (QP *p : {src, same, small}) QP_Destroy(p);
  }
  EXPECT_EQ(memory.blocksLive(), 0);
}

}  // namespace
