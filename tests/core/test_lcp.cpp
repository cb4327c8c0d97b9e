// LCP model record: reading the model through the current callback record,
// the reduction by fixed variables, finishing back to full size, the basis
// repair and the rejected models.
#include "core/lcp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/general_options.h"
#include "support/capture_output.h"
#include "support/mcp_fixture.h"
#include "support/vectors.h"
#include "tolmir_mcp.h"

namespace {

// A dense model for the callbacks: M column-major, entries stored when
// nonzero or on the diagonal when storeDiagonal.
struct Model {
  int n = 0;
  std::vector<double> M, q, x, l, u;
  std::vector<int> basis;  // empty: no basis slot
  bool storeDiagonal = true;
  std::vector<double> finished;  // point handed to finish
  // The flag begins at -1, so a test can tell that start never ran from a call that passed 0.
  int starts = 0, startFlag = -1;
};

Model *Self(void *data) { return static_cast<Model *>(data); }

// Declares the dense bound n * n as the entry count. Write later lowers it to what it stored, so a
// 3 x 3 model declares 9 and may hand back 8.
void Size(void *data, int *n, int *nnz) {
  *n = Self(data)->n;
  *nnz = Self(data)->n * Self(data)->n;
}
void Bounds(void *data, int n, double *x, double *l, double *u) {
  Model *m = Self(data);
  for (int i = 0; i < n; ++i) x[i] = m->x[i], l[i] = m->l[i], u[i] = m->u[i];
}
// Fills the column storage with one-based starts and rows, packed without gaps and with rows
// ascending. For the matrix of ThreeByThree the starts are 1, 4, 7 and the lengths 3, 3, 2,
// because M(1,3) is zero and off the diagonal.
void Write(void *data, int n, int *nnz, int *cs, int *cl, int *row, double *value, double *q) {
  Model *m = Self(data);
  int k = 0;
  for (int c = 0; c < n; ++c) {
    cs[c] = k + 1;
    for (int r = 0; r < n; ++r) {
      double v = m->M[(size_t)c * n + r];
      if (v != 0.0 || (m->storeDiagonal && r == c)) {
        row[k] = r + 1;
        value[k] = v;
        ++k;
      }
    }
    // By now k + 1 is the start of the next column, so the difference is the number of entries
    // just written, and 0 for a column that stored nothing.
    cl[c] = k + 1 - cs[c];
  }
  // The check must come before the next assignment, while *nnz still holds the value the caller
  // passed in.
  ASSERT_LE(k, *nnz);
  *nnz = k;
  for (int i = 0; i < n; ++i) q[i] = m->q[i];
}
void Start(void *data, int flag) {
  ++Self(data)->starts;
  Self(data)->startFlag = flag;
}
void Finish(void *data, const double *x) {
  Model *m = Self(data);
  m->finished.assign(x, x + m->n);
}
// Reads one status for each variable, so model_.basis must hold n entries before a start with this
// slot installed.
void Basis(void *data, int n, int *b) {
  for (int i = 0; i < n; ++i) b[i] = Self(data)->basis[i];
}
// With len 10 and i 3 the copy puts the ten characters row3_with_ into buf and no terminator,
// which leaves the termination to the caller.
void ConName(void *, int i, char *buf, int len) {
  std::string s = "row" + std::to_string(i) + "_with_a_long_name";
  std::strncpy(buf, s.c_str(), (size_t)len);  // unterminated when it fills buf
}

class LcpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GeneralOptions_SetDefaults();
    // Zeroing leaves the optional slots basis and constraint_name null. The tests of default names
    // depend on that.
    std::memset(&rec_, 0, sizeof rec_);
    rec_.data = &model_;
    rec_.problem_size = Size;
    rec_.bounds = Bounds;
    rec_.model = Write;
    rec_.start = Start;
    rec_.finish = Finish;
    // The record is installed by address: LCP_GetInterface gives back &rec_. A slot that a test
    // fills later, such as constraint_name, is therefore seen without installing the record again.
    LCP_SetInterface(&rec_);
  }
  void UseBasis() {
    rec_.basis = Basis;
  }
  // The 3 x 3 model of the reduction cases.
  void ThreeByThree() {
    model_.n = 3;
    model_.M = {4, -1, 2,   // column 1
                1, 5, 3,    // column 2
                0, 2, 6};   // column 3
    model_.q = {-1, 2, -3};
    model_.x = {0.5, 0, 1};
    // Variable 2 has both bounds at 4 and is fixed. Tests that want no reduction lower l[1] to 0.
    model_.l = {0, 4, -1e20};
    model_.u = {1e20, 4, 10};
  }
  Model model_;
  LCP_Interface rec_;
};

using tolmir_test::Values;

TEST_F(LcpTest, WithoutFixedVariablesTheFullModelIsInUse) {
  ThreeByThree();
  model_.l[1] = 0;  // nothing fixed
  LCP *lcp = LCP_Create(3, 9);
  LCP_Start(lcp, 0);
  EXPECT_EQ(model_.starts, 1);
  EXPECT_EQ(model_.startFlag, 0);
  EXPECT_EQ(LCP_GetNumVariables(lcp), 3);
  EXPECT_EQ(LCP_GetNumNonzeros(lcp), 8);  // M(1,3) is 0 and not stored
  // These four checks compare pointers: without a reduction the working accessors return the
  // original objects themselves, not equal copies.
  EXPECT_EQ(LCP_GetM(lcp), LCP_GetOriginalM(lcp));
  EXPECT_EQ(LCP_GetQ(lcp), LCP_GetOriginalQ(lcp));
  EXPECT_EQ(LCP_GetPoint(lcp), LCP_GetOriginalPoint(lcp));
  EXPECT_EQ(LCP_GetBasis(lcp), LCP_GetOriginalBasis(lcp));
  EXPECT_EQ(Values(LCP_GetLowerBounds(lcp)), (std::vector<double>{0, 0, -1e20}));
  EXPECT_EQ(Values(LCP_GetQ(lcp)), (std::vector<double>{-1, 2, -3}));
  // The default name has 8 characters, so 9 bytes hold it with its terminator. A length of 8 loses
  // the closing bracket.
  char buf[9];
  LCP_GetConstraintName(lcp, 2, buf, sizeof buf);
  EXPECT_STREQ(buf, "f[    2]");
  LCP_GetConstraintName(lcp, 2, buf, 8);  // cut within the length
  EXPECT_STREQ(buf, "f[    2");
  LCP_Destroy(lcp);
}

TEST_F(LcpTest, FixedVariablesAreEliminatedAndRestoredByFinish) {
  ThreeByThree();  // variable 2 fixed at 4
  LCP *lcp = LCP_Create(3, 9);
  tolmir_test::CaptureOutput out;
  LCP_Start(lcp, 0);
  EXPECT_EQ(out.status(), "  ** WARNING **\nLCP: Start: 1 fixed variables encountered.\n");
  ASSERT_EQ(LCP_GetNumVariables(lcp), 2);
  // Reduced q = q + 4 M(:, 2) on rows 1 and 3: (-1 + 4, -3 + 12).
  EXPECT_EQ(Values(LCP_GetQ(lcp)), (std::vector<double>{3, 9}));
  EXPECT_EQ(Values(LCP_GetLowerBounds(lcp)), (std::vector<double>{0, -1e20}));
  EXPECT_EQ(Values(LCP_GetUpperBounds(lcp)), (std::vector<double>{1e20, 10}));
  EXPECT_EQ(Values(LCP_GetPoint(lcp)), (std::vector<double>{0.5, 1}));
  // Reduced M: rows and columns 1 and 3 of M.
  SparseMatrix *M = LCP_GetM(lcp);
  // The 2 x 2 result is rebuilt through starts and lengths, so the check does not depend on the
  // order of entries inside a column.
  std::vector<double> dense(4, 0.0);
  for (int c = 1; c <= M->cols; ++c) {
    for (int p = M->col->data[c - 1]; p < M->col->data[c - 1] + M->len->data[c - 1]; ++p) {
      dense[(size_t)(c - 1) * 2 + M->row->data[p - 1] - 1] += M->data->data[p - 1];
    }
  }
  // Column 1 of M is (4, -1, 2) and keeps 4 and 2; column 3 is (0, 2, 6) and keeps 0 and 6. The
  // zero was never stored, hence three nonzeros below.
  EXPECT_EQ(dense, (std::vector<double>{4, 2, 0, 6}));
  EXPECT_EQ(LCP_GetNumNonzeros(lcp), 3);
  EXPECT_EQ(IDenseVector_Value(LCP_GetOriginalBasis(lcp), 2), BASIS_STATUS_FIXED);

  rec_.constraint_name = ConName;
  char buf[10];
  LCP_GetConstraintName(lcp, 2, buf, sizeof buf);  // reduced 2 is full 3, cut and terminated
  EXPECT_STREQ(buf, "row3_with");

  // Finish with a point and statuses of the reduced problem.
  DenseVector *x = DenseVector_Create(2);
  IDenseVector *b = IDenseVector_Create(2);
  DenseVector_Zero(x, 2);
  IDenseVector_Zero(b, 2);
  DenseVector_SetValue(x, 1, 0.0);
  DenseVector_SetValue(x, 2, 3.0);
  IDenseVector_SetValue(b, 1, BASIS_STATUS_LOWER);
  IDenseVector_SetValue(b, 2, BASIS_STATUS_BASIC);
  // Drops the warning from the start, so the count below covers LCP_Finish alone.
  out.clear();
  LCP_Finish(lcp, x, b);
  EXPECT_EQ(out.calls().size(), 0u);  // consistent statuses: no repair message
  // The fixed variable comes back as its bound 4, although the start point of the model had 0
  // there.
  EXPECT_EQ(model_.finished, (std::vector<double>{0.0, 4.0, 3.0}));
  EXPECT_EQ(Values(LCP_GetOriginalPoint(lcp)), (std::vector<double>{0.0, 4.0, 3.0}));
  const IDenseVector *B = LCP_GetOriginalBasis(lcp);
  EXPECT_EQ(IDenseVector_Value(B, 1), BASIS_STATUS_LOWER);
  EXPECT_EQ(IDenseVector_Value(B, 2), BASIS_STATUS_FIXED);
  EXPECT_EQ(IDenseVector_Value(B, 3), BASIS_STATUS_BASIC);
  DenseVector_Destroy(x);
  IDenseVector_Destroy(b);
  LCP_Destroy(lcp);
}

TEST_F(LcpTest, MissingDiagonalEntriesAreAddedWhenAskedForEvenWithoutFixedVariables) {
  ThreeByThree();
  model_.l[1] = 0;
  model_.storeDiagonal = false;
  // Two of the nine entries are now left out, M(1,1) and M(1,3), so the original matrix holds 7.
  model_.M[0] = 0;  // column 1 without its diagonal entry
  LCP *lcp = LCP_Create(3, 9);
  LCP_Start(lcp, 1);
  EXPECT_EQ(model_.startFlag, 1);
  EXPECT_EQ(lcp->diagonalAdded, 1);
  ASSERT_EQ(LCP_GetNumVariables(lcp), 3);
  SparseMatrix *M = LCP_GetM(lcp);
  // The diagonal entry goes into a separate working matrix, which is why the original count stays
  // at 7 while the working count is 8.
  EXPECT_NE(M, LCP_GetOriginalM(lcp));
  EXPECT_EQ(LCP_GetOriginalM(lcp)->nonzeros, 7);
  EXPECT_EQ(LCP_GetNumNonzeros(lcp), 8);  // one zero diagonal entry added
  EXPECT_EQ(Values(LCP_GetQ(lcp)), (std::vector<double>{-1, 2, -3}));
  LCP_Destroy(lcp);
}

// The other bounds are 0 and 1, so nothing is fixed and working variable 1 is also full variable
// 1.
TEST_F(LcpTest, BoundsAreClippedToInfinity) {
  ThreeByThree();
  model_.l = {-1e30, 0, 0};
  model_.u = {1e25, 1, 1};
  LCP *lcp = LCP_Create(3, 9);
  LCP_Start(lcp, 0);
  EXPECT_EQ(DenseVector_Value(LCP_GetLowerBounds(lcp), 1), -1e20);
  EXPECT_EQ(DenseVector_Value(LCP_GetUpperBounds(lcp), 1), 1e20);
  LCP_Destroy(lcp);
}

struct RepairCase {
  double l, u, x;
  int before, after;
};

// The table shows the rule: a fixed variable gets 5; otherwise 0, 1 and 2 stay. At a bound, 3, 4
// and 5 turn into the status of that bound, 3 for lower and 4 for upper; strictly inside they turn
// into 1. Outside the bounds 5 becomes 1, while 3 stays.
TEST_F(LcpTest, BasisRepairIgnoresFAndReportsOnTheLogOnlyWhenSomethingChanged) {
  const RepairCase cases[] = {
      {0, 4, 0, 1, 1},  {0, 4, 0, 4, 3}, {0, 4, 0, 5, 3}, {0, 4, 0, 2, 2},
      {0, 4, 4, 1, 1},  {0, 4, 4, 3, 4}, {0, 4, 4, 5, 4},
      {0, 4, -1, 5, 1}, {0, 4, 5, 3, 3}, {0, 4, 2, 3, 1}, {0, 4, 2, 4, 1},
      {0, 4, 2, 5, 1},  {0, 4, 2, 2, 2}, {0, 4, 2, 0, 0}, {1, 1, 0, 3, 5},
  };
  const int n = sizeof cases / sizeof cases[0];
  model_.n = n;
  model_.M.assign((size_t)n * n, 0.0);
  // The identity makes Write store exactly n entries, one per column, which matches the capacity
  // given to LCP_Create.
  for (int i = 0; i < n; ++i) model_.M[(size_t)i * n + i] = 1;
  model_.q.assign(n, 0.0);
  for (int i = 0; i < n; ++i) {
    model_.l.push_back(cases[i].l);
    model_.u.push_back(cases[i].u);
    model_.x.push_back(cases[i].x);
    model_.basis.push_back(cases[i].before);
  }
  UseBasis();
  LCP *lcp = LCP_Create(n, n);
  {
    tolmir_test::CaptureOutput out;
    LCP_Start(lcp, 0);
    EXPECT_EQ(out.log(), "LCP modified basis.\n");
    EXPECT_EQ(out.status(), "  ** WARNING **\nLCP: Start: 1 fixed variables encountered.\n");
  }
  const IDenseVector *B = LCP_GetOriginalBasis(lcp);
  for (int i = 0; i < n; ++i) EXPECT_EQ(IDenseVector_Value(B, i + 1), cases[i].after) << i;
  // Nothing to repair on the second start.
  for (int i = 0; i < n; ++i) model_.basis[i] = cases[i].after;
  {
    tolmir_test::CaptureOutput out;
    LCP_Start(lcp, 0);
    EXPECT_EQ(out.log().find("LCP modified basis."), std::string::npos);
  }
  LCP_Destroy(lcp);
}

TEST_F(LcpTest, RejectedModelsEndWithTheirMessages) {
  struct Case {
    const char *name;
    std::vector<double> l, u;
    int n;
    const char *message;
  } cases[] = {
      {"lower above upper by 1e-15", {0, 1 + 1e-15}, {1, 1}, 2, "LCP: Initialize: L > U.\n"},
      {"every variable fixed", {1, 2}, {1, 2}, 2, "LCP: Start: all variables fixed.\n"},
      {"empty", {}, {}, 0, "LCP: Start: Empty model.\n"},
  };
  // EXPECT_EXIT runs its body in a child process, so the changes to model_ do not carry over to
  // the next case.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          tolmir_test::StatusToStderr();
          Output_SetListing(nullptr);
          model_.n = c.n;
          model_.M.assign((size_t)c.n * c.n, 1.0);
          model_.q.assign(c.n, 0.0);
          model_.x.assign(c.n, 0.0);
          model_.l = c.l;
          model_.u = c.u;
          LCP *lcp = LCP_Create(2, 4);
          LCP_Start(lcp, 0);
        },
        ::testing::ExitedWithCode(255),
        tolmir_test::ExactRegex(std::string("  ** SOLVER ERROR **\n") + c.message));
  }
  // The sum of n and nnz is 2147483648, one more than an int can hold, and n * n is larger still.
  EXPECT_EXIT(
      {
        tolmir_test::StatusToStderr();
        LCP_Create(100000, INT_MAX - 100000 + 1);
      },
      ::testing::ExitedWithCode(255),
      tolmir_test::ExactRegex("  ** SOLVER ERROR **\nProblem size too large.\n"));
  // L = U exactly fixes the variable (no error).
  ThreeByThree();
  LCP *lcp = LCP_Create(3, 9);
  tolmir_test::CaptureOutput quiet;
  LCP_Start(lcp, 0);
  EXPECT_EQ(lcp->fixedCount, 1);
  LCP_Destroy(lcp);
}

// The pattern accepts any number in the parentheses of the message, so the test does not depend on
// it.
TEST_F(LcpTest, InstallingANullRecordIsAMisuse) {
  EXPECT_EXIT(LCP_SetInterface(nullptr), ::testing::ExitedWithCode(255),
              "  \\*\\* FATAL ERROR \\*\\*\nLCP\\([0-9]+\\): SetInterface: null element\n");
  EXPECT_EQ(LCP_GetInterface(), &rec_);
}

}  // namespace
