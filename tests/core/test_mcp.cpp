// MCP record: creation guard and capacities, callback records copied by
// value, evaluation through the index maps (removed variables, extra
// variable), names, basis repair, the row-wise index and the checks of the
// host's Jacobian data.
#include "core/mcp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/general_options.h"
#include "core/mcp_evaluation.h"
#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "support/mcp_fixture.h"

namespace {

using tolmir_test::Entries;
using tolmir_test::JacobianEntry;
using tolmir_test::StartMcp;
using tolmir_test::StatusToStderr;
using tolmir_test::TestProblem;

// Options are reset before each test, and each test creates and destroys its own MCP.
class McpTest : public ::testing::Test {
 protected:
  void SetUp() override { GeneralOptions_SetDefaults(); }
};

// Dense n x n matrix (column-major) of the working Jacobian of e; entries
// at the same position add up.
std::vector<double> Dense(const Evaluation *e, int n) {
  std::vector<double> A((size_t)n * n, 0.0);
  for (const JacobianEntry &t : Entries(e)) A[(size_t)(t.col - 1) * n + t.row - 1] += t.value;
  return A;
}

// ---- Creation and capacities ------------------------------------------------

struct CreateCase {
  // The first two members are the arguments of MCP_Create. The others are the expected capacities,
  // two for the full problem and one for the entries of the working problem.
  int n, nnz;
  int fullMaxN, fullMaxNnz, maxNnz;
};

// The full entry capacity is the smaller of nnz and n * n. The working one is the smaller of n +
// nnz and n * n, which leaves room for n added diagonal entries. Nothing falls below 1. For n = 3
// and nnz = 4 this gives 4 and min(7, 9) = 7; with nnz = 20 both are 9. For n = 46341 the square
// is 2147488281, so the comparison has to be made in a type wider than int.
TEST_F(McpTest, CreateSetsCapacitiesFromTheBoundOfTheJacobian) {
  const CreateCase cases[] = {
      {0, 0, 1, 1, 1},                 // both raised to 1
      {-5, -3, 1, 1, 1},               // negative as 0
      {3, 4, 3, 4, 7},                 // n + nnz below n * n
      {3, 20, 3, 9, 9},                // n * n bounds; the full capacity too
      {46341, 10, 46341, 10, 46351},   // n * n overflows int, n + nnz does not
      {1, INT_MAX, 1, 1, 1},           // n * n = 1 bounds the entries: no error
  };
  for (const CreateCase &c : cases) {
    SCOPED_TRACE(::testing::Message() << "n=" << c.n << " nnz=" << c.nnz);
    MCP *mcp = MCP_Create(c.n, c.nnz);
    EXPECT_EQ(mcp->fullMaxN, c.fullMaxN);
    EXPECT_EQ(mcp->maxN, c.fullMaxN);
    EXPECT_EQ(mcp->fullMaxNnz, c.fullMaxNnz);
    EXPECT_EQ(mcp->maxNnz, c.maxNnz);
    EXPECT_EQ(mcp->n, 0);
    EXPECT_EQ(mcp->fullN, 0);
    EXPECT_EQ(mcp->refcount, 1);
    EXPECT_EQ(mcp->removed, 0);
    EXPECT_EQ(mcp->extraVariableMode, 0);
    EXPECT_EQ(mcp->problemClass, 0);
    EXPECT_EQ(MCP_HasNLPInterface(mcp), 0);
    EXPECT_DOUBLE_EQ(MCP_GetNLP_Lambda(mcp), 0.7);
    // The vectors may be allocated larger than requested, so only a lower limit is checked here
    // and on the next line.
    EXPECT_GE(mcp->X->capacity, c.fullMaxN);
    EXPECT_GE(Evaluation_GetJ(mcp->evaluation)->maxNonzeros, c.fullMaxNnz);
    MCP_Destroy(mcp);
  }
}

TEST_F(McpTest, CreateRejectsAJacobianBoundAboveTheIntRange) {
  // n * n and n + nnz both exceed 2147483647.
  EXPECT_EXIT(
      {
        StatusToStderr();
        MCP_Create(100000, INT_MAX - 100000 + 1);
      },
      ::testing::ExitedWithCode(255),
      tolmir_test::ExactRegex("  ** SOLVER ERROR **\nMCP(269): Create: problem size too large\n"));
}

// The first creation is small and valid, so the exit comes from MCP_Size, which keeps to the same
// limit as MCP_Create but reports under its own name.
TEST_F(McpTest, SizeRejectsAJacobianBoundAboveTheIntRange) {
  EXPECT_EXIT(
      {
        StatusToStderr();
        MCP *mcp = MCP_Create(2, 2);
        MCP_Size(mcp, 100000, INT_MAX - 100000 + 1);
      },
      ::testing::ExitedWithCode(255),
      tolmir_test::ExactRegex("  ** SOLVER ERROR **\nMCP(427): Size: problem size too large\n"));
}

TEST_F(McpTest, SizeGrowsOnlyAndKeepsWhatDoesNotGrow) {
  MCP *mcp = MCP_Create(4, 6);
  double *x = MCP_GetX(mcp);
  x[0] = 1.5;
  x[3] = -2.5;
  MCP_Size(mcp, 2, 3);  // smaller: nothing changes
  // The pointer itself is compared: a request that fits must not reallocate, or a host still
  // holding the array from MCP_GetX would be left with a stale address.
  EXPECT_EQ(MCP_GetX(mcp), x);
  EXPECT_EQ(x[0], 1.5);
  EXPECT_EQ(x[3], -2.5);
  EXPECT_EQ(mcp->fullMaxN, 4);
  EXPECT_EQ(mcp->fullMaxNnz, 6);
  // The value is min(4 * 4, 4 + 6) = 10, still the one set at creation. After the growth below it
  // is min(10 * 10, 10 + 30) = 40.
  EXPECT_EQ(mcp->maxNnz, 10);

  MCP_Size(mcp, 10, 30);
  EXPECT_EQ(mcp->fullMaxN, 10);
  EXPECT_EQ(mcp->maxN, 10);
  EXPECT_EQ(mcp->fullMaxNnz, 30);
  EXPECT_EQ(mcp->maxNnz, 40);
  EXPECT_GE(mcp->l->capacity, 10);
  EXPECT_GE(mcp->B->capacity, 10);
  EXPECT_GE(Evaluation_GetJ(mcp->evaluation)->maxNonzeros, 30);

  // In the extra-variable mode the working side has one more variable and
  // room for the extra row and column.
  mcp->extraVariableMode = 1;
  // Only n grows here, from 10 to 12. The working size becomes 12 + 1 = 13 and the entry capacity
  // 30 + 36 + 1 = 67, which is below 13 * 13 = 169.
  MCP_Size(mcp, 12, 30);
  EXPECT_EQ(mcp->maxN, 13);
  EXPECT_EQ(mcp->maxNnz, 30 + 3 * 12 + 1);
  MCP_Destroy(mcp);
}

// ---- Callback records ---------------------------------------------------------

void ReservedSlot(void *) {}
// These functions do nothing because the tests only compare their addresses after a record went in
// and came out again.
void OtherStart(void *) {}
void NlpStart(void *) {}
void HookA(void *) {}
void HookB(void *) {}

// Takes the three kinds of record through the same steps: install, change the caller's copy, read
// back, then remove with a null pointer. A stored pointer to the caller's record would show the
// later change.
TEST_F(McpTest, InterfacesAreCopiedByValueAndTheReservedSlotIsNeverTouched) {
  MCP *mcp = MCP_Create(2, 2);
  TestProblem p(2);
  MCP_Interface rec = p.Interface();
  rec.reserved = ReservedSlot;
  MCP_SetInterface(mcp, &rec);
  EXPECT_EQ(mcp->interface.reserved, nullptr);  // not taken over

  // Changing the caller's record afterwards does not reach the MCP.
  rec.start = OtherStart;
  rec.data = nullptr;

  MCP_Interface out;
  std::memset(&out, 0, sizeof out);
  // The marker is put into the output record first, so it would be lost if MCP_GetInterface copied
  // the whole structure over it.
  out.reserved = ReservedSlot;
  MCP_GetInterface(mcp, &out);
  EXPECT_EQ(out.reserved, ReservedSlot);  // kept its value
  MCP_Interface original = p.Interface();
  EXPECT_EQ(out.data, &p);
  EXPECT_EQ(out.problem_size, original.problem_size);
  EXPECT_EQ(out.bounds, original.bounds);
  EXPECT_EQ(out.function_evaluation, original.function_evaluation);
  EXPECT_EQ(out.jacobian_evaluation, original.jacobian_evaluation);
  EXPECT_EQ(out.start, original.start);
  EXPECT_EQ(out.variable_name, nullptr);

  // A null record clears the stored callbacks. The read that follows must therefore overwrite the
  // pointers left in out by the earlier read, while the reserved slot keeps its marker again.
  MCP_SetInterface(mcp, nullptr);
  MCP_GetInterface(mcp, &out);
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(out.problem_size, nullptr);
  EXPECT_EQ(out.jacobian_evaluation, nullptr);
  EXPECT_EQ(out.reserved, ReservedSlot);

  NLP_Interface nlp;
  std::memset(&nlp, 0, sizeof nlp);
  nlp.data = &p;
  nlp.start = NlpStart;
  MCP_SetNLPInterface(mcp, &nlp);
  EXPECT_EQ(MCP_HasNLPInterface(mcp), 1);
  // Installing the NLP record is enough to create the gradient vectors; no start has taken place
  // yet.
  DenseVector *gradient = MCP_GetNLP_Gradient(mcp);
  ASSERT_NE(gradient, nullptr);
  nlp.start = nullptr;
  NLP_Interface nlpOut;
  MCP_GetNLPInterface(mcp, &nlpOut);
  EXPECT_EQ(nlpOut.start, NlpStart);
  EXPECT_EQ(nlpOut.data, &p);
  // Removal empties the callbacks but keeps the gradient vectors, which is why the pointer
  // comparison after the reinstallation holds.
  MCP_SetNLPInterface(mcp, nullptr);
  EXPECT_EQ(MCP_HasNLPInterface(mcp), 0);
  MCP_GetNLPInterface(mcp, &nlpOut);
  EXPECT_EQ(nlpOut.start, nullptr);
  MCP_SetNLPInterface(mcp, &nlp);  // reinstalled: the same gradient vectors
  EXPECT_EQ(MCP_GetNLP_Gradient(mcp), gradient);

  Presolve_Interface hooks;
  std::memset(&hooks, 0, sizeof hooks);
  hooks.presolve_start = HookA;
  hooks.postsolve_end = HookB;
  MCP_SetPresolveInterface(mcp, &hooks);
  hooks.presolve_start = nullptr;
  Presolve_Interface hooksOut;
  MCP_GetPresolveInterface(mcp, &hooksOut);
  EXPECT_EQ(hooksOut.presolve_start, HookA);
  EXPECT_EQ(hooksOut.postsolve_end, HookB);
  MCP_SetPresolveInterface(mcp, nullptr);
  MCP_GetPresolveInterface(mcp, &hooksOut);
  EXPECT_EQ(hooksOut.presolve_start, nullptr);

  // 0.25 has an exact binary form and is only stored, so plain equality is enough.
  MCP_SetNLP_Lambda(mcp, 0.25);
  EXPECT_EQ(MCP_GetNLP_Lambda(mcp), 0.25);
  // Each setter gets a different number, so a value stored in the wrong field would show up in the
  // checks below.
  MCP_Jacobian_Structure_Constant(mcp, 1);
  MCP_Jacobian_Data_Contiguous(mcp, 2);
  MCP_Jacobian_Diagonal(mcp, 3);
  MCP_Jacobian_Diagonal_First(mcp, 4);
  MCP_SetProblemClass(mcp, 6);
  EXPECT_EQ(mcp->jacobianStructureConstant, 1);
  EXPECT_EQ(mcp->jacobianDataContiguous, 2);
  EXPECT_EQ(mcp->jacobianDiagonal, 3);
  EXPECT_EQ(mcp->jacobianDiagonalFirst, 4);
  EXPECT_EQ(mcp->problemClass, 6);
  MCP_Destroy(mcp);
}

// ---- Evaluation -------------------------------------------------------------

// F_1 = 2 x1 + x3^2, F_2 = x1 x2 - 1, F_3 = sin(x2) + 3 x3.  The host stores
// the nonzero entries only, so column 2 lacks its diagonal where x1 = 0.
TestProblem ThreeVariables() {
  // The Jacobian array is column-major, so J[c * 3 + r] with zero-based c and r is the derivative
  // of F_(r+1) by x_(c+1). For example J[1 * 3 + 2] is dF_3/dx2 = cos(x2).
  TestProblem p(3);
  p.function = [](const double *x, double *f) {
    f[0] = 2 * x[0] + x[2] * x[2];
    f[1] = x[0] * x[1] - 1;
    f[2] = std::sin(x[1]) + 3 * x[2];
    return 0;
  };
  p.jacobian = [](const double *x, std::vector<double> &J) {
    J[0 * 3 + 0] = 2;
    J[0 * 3 + 1] = x[1];
    J[1 * 3 + 1] = x[0];
    J[1 * 3 + 2] = std::cos(x[1]);
    J[2 * 3 + 0] = 2 * x[2];
    J[2 * 3 + 2] = 3;
  };
  p.start = {1.0, 7.0, 2.0};
  return p;
}

TEST_F(McpTest, EvaluationWithoutMapsAppendsOnlyMissingDiagonalEntries) {
  // Column 2 lacks its diagonal (x1 = 0 at the point); the others have it.
  TestProblem p = ThreeVariables();
  // dF_2/dx2 equals x1, so x1 = 0 makes that diagonal entry vanish from what the host stores.
  p.start = {0.0, 0.5, 2.0};
  MCP *mcp = MCP_Create(3, 9);
  p.Install(mcp);
  ASSERT_TRUE(StartMcp(mcp));
  Evaluation *e = tolmir_test::CreateWorkingEvaluation(mcp);
  DenseVector *x = DenseVector_Create(3);
  DenseVector_Zero(x, 3);
  DenseVector_SetValue(x, 2, 0.5);
  DenseVector_SetValue(x, 3, 2.0);
  EXPECT_EQ(MCP_EvaluateJacobian(mcp, x, e), 1);

  // At (0, 0.5, 2) column 1 holds 2 and x2 = 0.5, and column 3 holds 2 * 2 = 4 and 3. The zero for
  // column 2 goes behind the host's entry, so rows inside a working column need not ascend. That
  // makes 5 + 1 = 6 entries.
  std::vector<JacobianEntry> expected = {
      {1, 1, 2.0}, {2, 1, 0.5},                 // column 1 as the host stored it
      {3, 2, std::cos(0.5)}, {2, 2, 0.0},       // column 2 + appended zero diagonal
      {1, 3, 4.0}, {3, 3, 3.0}};                // column 3 as stored
  std::vector<JacobianEntry> got = Entries(e);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].row, expected[k].row) << k;
    EXPECT_EQ(got[k].col, expected[k].col) << k;
    EXPECT_EQ(got[k].value, expected[k].value) << k;
  }
  EXPECT_EQ(e->n, 3);
  EXPECT_EQ(e->nonzeros, 6);
  // The record's own evaluation keeps the host's Jacobian unchanged.
  int nnz, *cs, *cl, *row;
  double *val;
  MCP_GetJ(mcp, &nnz, &cs, &cl, &row, &val);
  // The appended zero exists only in the working evaluation e; the record's own Jacobian still has
  // the host's 5 entries.
  EXPECT_EQ(nnz, 5);
  EXPECT_EQ(MCP_GetF(mcp)[0], 4.0);
  // Only MCP_EvaluateJacobian was called, so this also shows that it fills F: F_2 = 0 * 0.5 - 1 =
  // -1.
  EXPECT_EQ(DenseVector_Value(Evaluation_GetF(e), 2), -1.0);
  DenseVector_Destroy(x);
  Evaluation_Destroy(e);
  MCP_Destroy(mcp);
}

// With variable 2 removed, working variables 1 and 2 stand for full variables 1 and 3. The host
// still gets points of length 3, and only the rows and columns that were kept reach the working
// evaluation.
TEST_F(McpTest, EvaluationThroughMapsSeesTheFullPointAndGathersTheWorkingProblem) {
  TestProblem p = ThreeVariables();
  MCP *mcp = MCP_Create(3, 9);
  p.Install(mcp);
  ASSERT_TRUE(StartMcp(mcp, {2}));  // variable 2 removed at its start value 7
  ASSERT_EQ(MCP_GetNumVariables(mcp), 2);
  // This is an upper limit for the working problem, not a count: the Jacobian evaluated below has
  // only 3 entries.
  EXPECT_EQ(MCP_GetNumNonzeros(mcp), 4);  // min(2 * 2, 2 + 9)
  Evaluation *e = tolmir_test::CreateWorkingEvaluation(mcp);
  DenseVector *x = DenseVector_Create(2);
  DenseVector_Zero(x, 2);
  const double a = 0.25, b = -1.5;
  DenseVector_SetValue(x, 1, a);
  DenseVector_SetValue(x, 2, b);

  // Calls recorded up to this point are dropped, so the size check below counts the calls of a
  // single evaluation.
  p.functionCalls.clear();
  EXPECT_EQ(MCP_EvaluateFunction(mcp, x, e), 1);
  ASSERT_EQ(p.functionCalls.size(), 1u);
  // The host sees the removed variable at its start value 7 between the two working values.
  EXPECT_EQ(p.functionCalls[0], (std::vector<double>{a, 7.0, b}));
  ASSERT_EQ(e->n, 2);
  EXPECT_EQ(DenseVector_Value(Evaluation_GetF(e), 1), 2 * a + b * b);
  EXPECT_EQ(DenseVector_Value(Evaluation_GetF(e), 2), std::sin(7.0) + 3 * b);

  p.jacobianCalls.clear();
  EXPECT_EQ(MCP_EvaluateJacobian(mcp, x, e), 1);
  ASSERT_EQ(p.jacobianCalls.size(), 1u);
  EXPECT_EQ(p.jacobianCalls[0], (std::vector<double>{a, 7.0, b}));
  // Working Jacobian: rows and columns 1 and 3 of the full one.
  std::vector<double> A = Dense(e, 2);
  EXPECT_EQ(A[0], 2.0);        // (1,1)
  EXPECT_EQ(A[1], 0.0);        // (2,1): dF3/dx1
  EXPECT_EQ(A[2], 2 * b);      // (1,2): dF1/dx3
  EXPECT_EQ(A[3], 3.0);        // (2,2)
  // The host stores 6 entries at this point. Dropping row 2 and column 2 leaves (1,1), (1,3) and
  // (3,3), which become (1,1), (1,2) and (2,2).
  EXPECT_EQ(e->nonzeros, 3);   // no diagonal missing, none appended
  // The full record holds F at the full point.
  EXPECT_EQ(MCP_GetF(mcp)[1], a * 7.0 - 1);
  EXPECT_EQ(MCP_GetX(mcp)[1], 7.0);
  DenseVector_Destroy(x);
  Evaluation_Destroy(e);
  MCP_Destroy(mcp);
}

// Returns 2 instead of 1 to show that any nonzero count of domain errors makes the evaluation
// fail, not just the value 1.
int TwoDomainErrors(void *, int, const double *, double *f) {
  f[0] = 0;
  return 2;
}
// NlpNone and NlpOne differ only in the returned error count, so a different outcome in the table
// can only come from that count.
int NlpNone(void *, int n, const double *x, int, double *value, double *g) {
  *value = 0;
  for (int i = 0; i < n; ++i) g[i] = x[i];
  return 0;
}
int NlpOne(void *, int n, const double *x, int, double *value, double *g) {
  *value = 0;
  for (int i = 0; i < n; ++i) g[i] = x[i];
  return 1;
}

// The result is 1 only when both callbacks report no error. In the second case F fails and the
// objective succeeds, so a later success must not hide an earlier failure.
TEST_F(McpTest, DomainErrorsOfAnyCallbackMakeTheEvaluationFail) {
  struct Case {
    bool failingF;
    int (*nlp)(void *, int, const double *, int, double *, double *);
    int expected;
  } cases[] = {{false, nullptr, 1}, {true, NlpNone, 0}, {false, NlpNone, 1},
               {false, NlpOne, 0}};
  for (const Case &c : cases) {
    TestProblem p(1);
    p.function = [](const double *x, double *f) {
      f[0] = x[0];
      return 0;
    };
    MCP *mcp = MCP_Create(1, 1);
    p.Install(mcp);
    ASSERT_TRUE(StartMcp(mcp));
    // The callback is swapped directly in the stored record after the start. The start thus runs
    // with a working function, and the failure can only appear in the evaluation under test.
    if (c.failingF) mcp->interface.function_evaluation = TwoDomainErrors;
    if (c.nlp) {
      NLP_Interface nlp;
      std::memset(&nlp, 0, sizeof nlp);
      nlp.evaluate = c.nlp;
      MCP_SetNLPInterface(mcp, &nlp);
    }
    Evaluation *e = tolmir_test::CreateWorkingEvaluation(mcp);
    EXPECT_EQ(MCP_EvaluateFunction(mcp, MCP_GetPoint(mcp), e), c.expected);
    Evaluation_Destroy(e);
    MCP_Destroy(mcp);
  }
}

// Objective 0.5 * sum(i * x_i^2) in the full numbering.
int Quadratic(void *, int n, const double *x, int, double *value, double *g) {
  *value = 0;
  for (int i = 0; i < n; ++i) {
    *value += 0.5 * (i + 1) * x[i] * x[i];
    // The derivative of 0.5 * (i + 1) * x_i^2. The factor depends on the full index, so a gradient
    // mapped to the wrong variable gets a visibly wrong value.
    g[i] = (i + 1) * x[i];
  }
  return 0;
}

// The full point is (2, 7, -1), which gives the value 0.5 * (4 + 98 + 3) = 52.5 and the full
// gradient (2, 14, -3). The working gradient leaves out the 14 of the removed variable, although
// its term still counts in the value.
TEST_F(McpTest, ObjectiveTermIsEvaluatedAtTheFullPointAndMapped) {
  TestProblem p = ThreeVariables();
  MCP *mcp = MCP_Create(3, 9);
  p.Install(mcp);
  NLP_Interface nlp;
  std::memset(&nlp, 0, sizeof nlp);
  nlp.evaluate = Quadratic;
  // The objective is installed before the start, as in the other tests that start with an NLP
  // record.
  MCP_SetNLPInterface(mcp, &nlp);
  ASSERT_TRUE(StartMcp(mcp, {2}));
  Evaluation *e = tolmir_test::CreateWorkingEvaluation(mcp);
  DenseVector *x = DenseVector_Create(2);
  DenseVector_Zero(x, 2);
  DenseVector_SetValue(x, 1, 2.0);
  DenseVector_SetValue(x, 2, -1.0);
  EXPECT_EQ(MCP_EvaluateJacobian(mcp, x, e), 1);
  EXPECT_DOUBLE_EQ(MCP_GetNLP_Value(mcp), 0.5 * (4.0 + 2 * 49.0 + 3 * 1.0));
  DenseVector *g = MCP_GetNLP_Gradient(mcp);
  ASSERT_EQ(DenseVector_GetSize(g), 2);
  EXPECT_EQ(DenseVector_Value(g, 1), 2.0);
  EXPECT_EQ(DenseVector_Value(g, 2), -3.0);
  DenseVector_Destroy(x);
  Evaluation_Destroy(e);
  MCP_Destroy(mcp);
}

// Extra-variable mode: the working problem G(x_w) = (F_kept(X(x_w)),
// -sum of the shifted rows), X = x_shifted - eta for the free variables.
// Its value and Jacobian are compared with the composition computed here
// and its central differences.
TEST_F(McpTest, ExtraVariableModeEvaluatesTheShiftedProblem) {
  // Variables 1 and 3 have two infinite bounds and are shifted. Variable 4 has a finite lower
  // bound and is kept without a shift, and variable 2 is removed, so each kind of column occurs.
  TestProblem p(4);
  p.lower = {-1e20, 0.0, -1e20, -1.0};
  p.upper = {1e20, 5.0, 1e20, 1e20};
  p.start = {-2.0, 1.0, 0.5, 3.0};
  p.function = [](const double *x, double *f) {
    f[0] = x[0] * x[0] + x[1] - x[3];
    f[1] = 3 * x[1] + x[2];
    f[2] = std::exp(0.3 * x[0]) + x[2] * x[3];
    f[3] = x[0] - 2 * x[2] + x[3];
    return 0;
  };
  p.jacobian = [](const double *x, std::vector<double> &J) {
    // Takes one-based row and column numbers, so the entries below read like the formulas of F.
    auto at = [&J](int r, int c) -> double & { return J[(size_t)(c - 1) * 4 + r - 1]; };
    at(1, 1) = 2 * x[0];
    at(1, 2) = 1;
    at(1, 4) = -1;
    at(2, 2) = 3;
    at(2, 3) = 1;
    at(3, 1) = 0.3 * std::exp(0.3 * x[0]);
    at(3, 3) = x[3];
    at(3, 4) = x[2];
    at(4, 1) = 1;
    at(4, 3) = -2;
    at(4, 4) = 1;
  };
  // G calls this copy of the function directly, so its results do not pass through any of the
  // index maps under test.
  auto F = p.function;
  MCP *mcp = MCP_Create(4, 16);
  p.Install(mcp);
  ASSERT_TRUE(StartMcp(mcp, {2}, true));  // variable 2 removed at 1.0; 1 and 3 free
  const int nw = MCP_GetNumVariables(mcp);
  ASSERT_EQ(nw, 4);  // kept 1, 3, 4 and eta
  EXPECT_EQ(mcp->shiftedCount, 2);

  // The composition in the working numbering.
  const int toFull[3] = {1, 3, 4};
  const bool shifted[3] = {true, true, false};
  auto G = [&](const std::vector<double> &xw) {
    double X[4] = {0, 1.0, 0, 0};
    // The last component of xw is eta. For the point used below, (0.7, 1.9, 2.5, 0.4), the full
    // point is X = (0.3, 1.0, 1.5, 2.5): 1 and 3 lose 0.4, while 4 passes through unchanged.
    for (int j = 0; j < 3; ++j) X[toFull[j] - 1] = shifted[j] ? xw[j] - xw[3] : xw[j];
    double f[4];
    F(X, f);
    std::vector<double> g(4);
    double s = 0;
    for (int j = 0; j < 3; ++j) {
      g[j] = f[toFull[j] - 1];
      if (shifted[j]) s += g[j];
    }
    // The extra row is minus the sum of the shifted rows, here -(F_1 + F_3). F_4 takes no part
    // because its variable is not shifted.
    g[3] = -s;
    return g;
  };

  std::vector<double> xw = {0.7, 1.9, 2.5, 0.4};
  DenseVector *x = DenseVector_Create(4);
  DenseVector_Zero(x, 4);
  for (int j = 0; j < 4; ++j) DenseVector_SetValue(x, j + 1, xw[j]);
  Evaluation *e = tolmir_test::CreateWorkingEvaluation(mcp);
  ASSERT_EQ(MCP_EvaluateJacobian(mcp, x, e), 1);
  std::vector<double> g = G(xw);
  // A small tolerance is needed because the MCP may add the terms in another order than G and
  // round differently.
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(DenseVector_Value(Evaluation_GetF(e), j + 1), g[j], 1e-14);
  // The expected value is written as the same subtraction, since 0.7 - 0.4 in doubles need not
  // equal the literal 0.3.
  EXPECT_EQ(MCP_GetX(mcp)[0], 0.7 - 0.4);
  EXPECT_EQ(MCP_GetX(mcp)[1], 1.0);

  std::vector<double> A = Dense(e, 4);
  // Central differences have an error of order h * h, so with this step rounding dominates and the
  // tolerance of 1e-6 is still met.
  const double h = 1e-6;
  for (int c = 0; c < 4; ++c) {
    std::vector<double> xp = xw, xm = xw;
    xp[c] += h;
    xm[c] -= h;
    std::vector<double> gp = G(xp), gm = G(xm);
    for (int r = 0; r < 4; ++r) {
      double fd = (gp[r] - gm[r]) / (2 * h);
      // The tolerance is relative for derivatives above 1 in size and absolute below, so entries
      // that are zero can be compared as well.
      EXPECT_NEAR(A[(size_t)c * 4 + r], fd, 1e-6 * std::max(1.0, std::fabs(fd)))
          << "row " << r + 1 << " col " << c + 1;
    }
  }
  // Every column carries its diagonal entry.
  for (int c = 1; c <= 4; ++c) {
    bool found = false;
    // Looks for the stored position and not for a value, because a diagonal entry that is
    // explicitly zero also counts.
    for (const JacobianEntry &t : Entries(e)) found |= (t.col == c && t.row == c);
    EXPECT_TRUE(found) << c;
  }

  char buf[16];
  // The extra variable has no full index to look up, so it carries the fixed name eta, and so does
  // its row.
  MCP_GetVariableName(mcp, 4, buf, sizeof buf);
  EXPECT_STREQ(buf, "eta");
  MCP_GetConstraintName(mcp, 4, buf, sizeof buf);
  EXPECT_STREQ(buf, "eta");

  // F alone agrees with the Jacobian evaluation.
  Evaluation *e2 = tolmir_test::CreateWorkingEvaluation(mcp);
  // A second evaluation object is used, so its values cannot be left over from the Jacobian
  // evaluation above.
  ASSERT_EQ(MCP_EvaluateFunction(mcp, x, e2), 1);
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(DenseVector_Value(Evaluation_GetF(e2), j), DenseVector_Value(Evaluation_GetF(e), j));
  }
  Evaluation_Destroy(e2);
  DenseVector_Destroy(x);
  Evaluation_Destroy(e);
  MCP_Destroy(mcp);
}

// Variables 1 and 3 are free and shifted; variable 2 has the lower bound 0 and is not. With eta =
// 0.25 the full point is (1.75, 0.5, 0.75) and the full gradient (1.75, 1, 2.25). By the chain
// rule the last component is -(1.75 + 2.25) = -4.
TEST_F(McpTest, ExtraVariableObjectiveGradientIsTheDerivativeOfTheComposition) {
  TestProblem p(3);
  p.lower = {-1e20, 0.0, -1e20};
  p.start = {1.0, 1.0, -3.0};
  p.function = [](const double *x, double *f) {
    for (int i = 0; i < 3; ++i) f[i] = x[i];
    return 0;
  };
  p.jacobian = [](const double *, std::vector<double> &J) {
    for (int i = 0; i < 3; ++i) J[(size_t)i * 3 + i] = 1;
  };
  MCP *mcp = MCP_Create(3, 9);
  p.Install(mcp);
  NLP_Interface nlp;
  std::memset(&nlp, 0, sizeof nlp);
  nlp.evaluate = Quadratic;  // 0.5 * (X1^2 + 2 X2^2 + 3 X3^2)
  MCP_SetNLPInterface(mcp, &nlp);
  ASSERT_TRUE(StartMcp(mcp, {}, true));
  ASSERT_EQ(MCP_GetNumVariables(mcp), 4);
  DenseVector *x = DenseVector_Create(4);
  DenseVector_Zero(x, 4);
  const double xw[4] = {2.0, 0.5, 1.0, 0.25};  // eta = 0.25
  for (int j = 0; j < 4; ++j) DenseVector_SetValue(x, j + 1, xw[j]);
  Evaluation *e = tolmir_test::CreateWorkingEvaluation(mcp);
  ASSERT_EQ(MCP_EvaluateFunction(mcp, x, e), 1);
  DenseVector *g = MCP_GetNLP_Gradient(mcp);
  ASSERT_EQ(DenseVector_GetSize(g), 4);
  const double X1 = 2.0 - 0.25, X2 = 0.5, X3 = 1.0 - 0.25;
  EXPECT_DOUBLE_EQ(DenseVector_Value(g, 1), X1);
  EXPECT_DOUBLE_EQ(DenseVector_Value(g, 2), 2 * X2);
  EXPECT_DOUBLE_EQ(DenseVector_Value(g, 3), 3 * X3);
  EXPECT_DOUBLE_EQ(DenseVector_Value(g, 4), -(X1 + 3 * X3));  // d/d eta
  DenseVector_Destroy(x);
  Evaluation_Destroy(e);
  MCP_Destroy(mcp);
}

// ---- Host Jacobian data checked after every callback ------------------------------

struct BadJacobianCase {
  const char *name;
  // Writes the raw arrays in this order: entry count, column starts, column lengths, rows, values.
  // Starts and rows are one-based.
  std::function<void(int *, int *, int *, int *, double *)> write;
  const char *message;
  int declared = -1;  // problem_size's nnz (-1: n * n = 4, the capacity)
};

// Each case breaks one rule of the column storage. The count lies between 0 and the capacity and
// not above the declared number; a column starts at 1 or later, has no negative length and ends
// within the count; rows lie in 1 .. n and occur once per column. The exact text is compared, so a
// case that trips a different check fails.
TEST_F(McpTest, MalformedHostJacobianEndsWithAClearError) {
  const BadJacobianCase cases[] = {
      {"row index n + 1",
       [](int *nnz, int *cs, int *cl, int *row, double *v) {
         // The entry number in the message is the position in the whole arrays, not within the
         // column: the only entry of column 2 sits at position 2.
         cs[0] = 1, cl[0] = 1, row[0] = 1, v[0] = 1;
         cs[1] = 2, cl[1] = 1, row[1] = 3, v[1] = 1;  // n = 2
         *nnz = 2;
       },
       "MCP: Jacobian evaluation: column 2, entry 2: row index 3 outside 1 .. 2.\n"},
      {"row index 0",
       [](int *nnz, int *cs, int *cl, int *row, double *v) {
         cs[0] = 1, cl[0] = 1, row[0] = 0, v[0] = 1;
         cs[1] = 2, cl[1] = 0;
         *nnz = 1;
       },
       "MCP: Jacobian evaluation: column 1, entry 1: row index 0 outside 1 .. 2.\n"},
      {"count above capacity",
       [](int *nnz, int *cs, int *cl, int *row, double *v) {
         // On entry *nnz holds the capacity of 4, so adding 1 gives the 5 of the message.
         cs[0] = 1, cl[0] = 1, row[0] = 1, v[0] = 1;
         cs[1] = 2, cl[1] = 0;
         *nnz = *nnz + 1;
       },
       "MCP: Jacobian evaluation: 5 entries returned, outside 0 .. 4 (the capacity).\n"},
      {"negative count",
       [](int *nnz, int *cs, int *cl, int *, double *) {
         cs[0] = 1, cl[0] = 0, cs[1] = 1, cl[1] = 0;
         *nnz = -1;
       },
       "MCP: Jacobian evaluation: -1 entries returned, outside 0 .. 4 (the capacity).\n"},
      {"column beyond the count",
       [](int *nnz, int *cs, int *cl, int *row, double *v) {
         // Column 2 claims positions 2 and 3 while the count is only 2.
         cs[0] = 1, cl[0] = 1, row[0] = 1, v[0] = 1;
         cs[1] = 2, cl[1] = 2, row[1] = 2, v[1] = 1;
         *nnz = 2;
       },
       "MCP: Jacobian evaluation: column 2: start 2 and length 2 lie outside entries 1 .. 2.\n"},
      {"start 0",
       [](int *nnz, int *cs, int *cl, int *, double *) {
         // Starts are checked even for empty columns: with no entries at all, a start of 0 is
         // still refused.
         cs[0] = 0, cl[0] = 0, cs[1] = 1, cl[1] = 0;
         *nnz = 0;
       },
       "MCP: Jacobian evaluation: column 1: start 0 and length 0 lie outside entries 1 .. 0.\n"},
      {"negative length",
       [](int *nnz, int *cs, int *cl, int *, double *) {
         cs[0] = 1, cl[0] = -1, cs[1] = 1, cl[1] = 0;
         *nnz = 0;
       },
       "MCP: Jacobian evaluation: column 1: start 1 and length -1 lie outside entries 1 .. 0.\n"},
      {"row repeated within a column",
       [](int *nnz, int *cs, int *cl, int *row, double *v) {
         // Positions 1 and 2 both name row 1 in column 1. The message points at the second of
         // them, where the repetition shows.
         cs[0] = 1, cl[0] = 2, row[0] = 1, v[0] = 1, row[1] = 1, v[1] = 2;
         cs[1] = 3, cl[1] = 1, row[2] = 2, v[2] = 1;
         *nnz = 3;
       },
       "MCP: Jacobian evaluation: column 1, entry 2: row index 1 appears twice in the column.\n"},
      {"a column beyond the declared entries (capacity 4, 2 declared)",
       [](int *nnz, int *cs, int *cl, int *row, double *v) {
         // The three entries fit the capacity of 4, but problem_size declared 2. The column that
         // reaches position 3 is reported, ahead of the count, which is too large as well.
         cs[0] = 1, cl[0] = 2, row[0] = 1, v[0] = 1, row[1] = 2, v[1] = 1;
         cs[1] = 3, cl[1] = 1, row[2] = 2, v[2] = 1;
         *nnz = 3;
       },
       "MCP: Jacobian evaluation: column 2: entries 3 .. 3 lie beyond the 2 entries declared by "
       "problem_size.\n",
       2},
      {"more entries returned than declared",
       [](int *nnz, int *cs, int *cl, int *row, double *v) {
         // Here both columns stay within the 2 declared entries and only the returned count is too
         // high, which leads to the message about the count.
         cs[0] = 1, cl[0] = 1, row[0] = 1, v[0] = 1;
         cs[1] = 2, cl[1] = 1, row[1] = 2, v[1] = 1;
         *nnz = 3;
       },
       "MCP: Jacobian evaluation: 3 entries returned, more than the 2 declared by problem_size.\n",
       2},
  };
  for (const BadJacobianCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          StatusToStderr();
          TestProblem p(2);
          p.function = [](const double *, double *f) {
            f[0] = f[1] = 0;
            return 0;
          };
          p.nnzEstimate = c.declared;
          MCP *mcp = MCP_Create(2, 4);
          p.Install(mcp);
          p.rawJacobian = c.write;
          StartMcp(mcp);
        },
        ::testing::ExitedWithCode(255),
        tolmir_test::ExactRegex(std::string("  ** SOLVER ERROR **\n") + c.message));
  }
  // The same check guards the evaluations of the solver.
  EXPECT_EXIT(
      {
        StatusToStderr();
        TestProblem p(2);
        p.function = [](const double *, double *f) {
          f[0] = f[1] = 0;
          return 0;
        };
        MCP *mcp = MCP_Create(2, 4);
        p.Install(mcp);
        StartMcp(mcp);
        p.rawJacobian = cases[0].write;
        Evaluation *e = tolmir_test::CreateWorkingEvaluation(mcp);
        MCP_EvaluateJacobian(mcp, MCP_GetPoint(mcp), e);
      },
      ::testing::ExitedWithCode(255),
      tolmir_test::ExactRegex(std::string("  ** SOLVER ERROR **\n") + cases[0].message));
}

// ---- Names ------------------------------------------------------------------

TEST_F(McpTest, NamesUseTheCallbacksOrTheDefaultsAndAreAlwaysTerminated) {
  TestProblem p(8);
  MCP *mcp = MCP_Create(8, 8);
  p.Install(mcp);
  char buf[256];
  MCP_GetOriginalVariableName(mcp, 7, buf, sizeof buf);
  EXPECT_STREQ(buf, "x[    7]");
  // The number is set right-aligned in a field of five, so five digits leave no padding.
  MCP_GetOriginalConstraintName(mcp, 12345, buf, sizeof buf);
  EXPECT_STREQ(buf, "f[12345]");
  char small[5];
  MCP_GetOriginalVariableName(mcp, 7, small, sizeof small);  // cut to 4 + terminator
  EXPECT_STREQ(small, "x[  ");

  p.variableNames = {"a", "b", "c", "d", "e", "f", "seventh", "h"};
  p.constraintNames = {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "row_eight"};
  // The record is copied by value at installation, so the name callbacks only reach the MCP when
  // it is installed a second time.
  p.Install(mcp);
  // Filling the buffer with a visible character makes sure that a terminator found later was
  // written by the call.
  std::memset(small, 'z', sizeof small);
  MCP_GetOriginalVariableName(mcp, 7, small, sizeof small);  // callback fills all 5 bytes
  EXPECT_STREQ(small, "seve");
  // Without 2 and 5 the working variables 1 to 6 are the full ones 1, 3, 4, 6, 7 and 8, so working
  // 5 is full 7 and working 6 is full 8.
  ASSERT_TRUE(StartMcp(mcp, {2, 5}));
  MCP_GetVariableName(mcp, 5, buf, sizeof buf);  // working 5 is full 7
  EXPECT_STREQ(buf, "seventh");
  MCP_GetConstraintName(mcp, 6, buf, sizeof buf);
  EXPECT_STREQ(buf, "row_eight");
  MCP_Destroy(mcp);
}

// ---- Basis repair ---------------------------------------------------------------

struct RepairCase {
  double L, U, X, F;
  int before, after;
};

// Fixed variables get 5; otherwise 0 and 2 stay. At the lower bound 3, 4 and 5 end as 3, and 1
// does so only when F exceeds 1e-10: F = 1e-10 keeps 1, F = 2e-10 gives 3. The upper bound mirrors
// this with F below -1e-10 and status 4. Strictly inside, 3, 4 and 5 become 1. Outside the bounds
// 5 becomes 1, and 1, 3 and 4 stay.
TEST_F(McpTest, RepairBasisMakesStatusesConsistentWithThePoint) {
  const RepairCase cases[] = {
      // fixed variables: 5 whatever B holds
      {2, 2, 2, 0, 1, 5}, {2, 2, 3, 7, 2, 5}, {2, 2, 2, 0, 5, 5},
      // at the lower bound
      {0, 4, 0, 1e-10, 1, 1}, {0, 4, 0, 2e-10, 1, 3}, {0, 4, 0, -1, 1, 1},
      {0, 4, 0, 5, 4, 3}, {0, 4, 0, 5, 5, 3}, {0, 4, 0, 5, 2, 2}, {0, 4, 0, 5, 0, 0},
      // at the upper bound
      {0, 4, 4, -1e-10, 1, 1}, {0, 4, 4, -2e-10, 1, 4}, {0, 4, 4, 3, 1, 1},
      {0, 4, 4, -1, 3, 4}, {0, 4, 4, -1, 5, 4}, {0, 4, 4, -1, 2, 2},
      // outside the bounds
      {0, 4, -1, 0, 5, 1}, {0, 4, 5, 0, 3, 3}, {0, 4, 5, 0, 4, 4}, {0, 4, -1, 0, 1, 1},
      // strictly inside
      {0, 4, 2, 0, 3, 1}, {0, 4, 2, 0, 4, 1}, {0, 4, 2, 0, 5, 1}, {0, 4, 2, 0, 2, 2},
      {0, 4, 2, 0, 0, 0}, {0, 4, 2, 9, 1, 1},
  };
  const int n = sizeof cases / sizeof cases[0];
  MCP *mcp = MCP_Create(n, n);
  // No start takes place here. The repair works on the full-size arrays, so the test sets the full
  // dimension and fills L, U, X, F and B by hand.
  mcp->fullN = n;
  for (int i = 0; i < n; ++i) {
    DenseVector_SetValue(mcp->L, i + 1, cases[i].L);
    DenseVector_SetValue(mcp->U, i + 1, cases[i].U);
    DenseVector_SetValue(mcp->X, i + 1, cases[i].X);
    DenseVector_SetValue(Evaluation_GetF(mcp->evaluation), i + 1, cases[i].F);
    IDenseVector_SetValue(mcp->B, i + 1, cases[i].before);
  }
  {
    tolmir_test::CaptureOutput out;
    MCP_RepairBasis(mcp);
    // The MCP reports its repair on the status stream and leaves the log empty, whereas the LCP
    // repair writes its message to the log.
    EXPECT_EQ(out.status(), "MCP modified basis.\n");
    EXPECT_EQ(out.log(), "");
    EXPECT_EQ(out.listing(), "");
  }
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(MCP_GetB(mcp)[i], cases[i].after) << "case " << i;
  }
  {
    tolmir_test::CaptureOutput out;
    MCP_RepairBasis(mcp);  // consistent now: nothing changes, nothing printed
    EXPECT_TRUE(out.calls().empty());
  }
  MCP_Destroy(mcp);
}

// ---- Row-wise index ----------------------------------------------------------------

TEST_F(McpTest, RowIndexListsEachRowsEntriesInColumnOrder) {
  // Entries stored with a gap and rows out of order inside columns; row 3
  // has no entries.
  TestProblem p(4);
  p.function = [](const double *, double *f) {
    for (int i = 0; i < 4; ++i) f[i] = 0;
    return 0;
  };
  // Column 2 lies behind column 4 in the arrays and column 3 is empty, so position order and
  // column order differ. An index that simply followed the positions could not be taken for one
  // that follows the columns.
  p.rawJacobian = [](int *nnz, int *cs, int *cl, int *row, double *v) {
    // Positions: 1 (4, c1), 2 (1, c1), 3 (1, c4), 4 (4, c4), 5 (2, c2).
    cs[0] = 1, cl[0] = 2, row[0] = 4, row[1] = 1;
    cs[1] = 5, cl[1] = 1, row[4] = 2;
    cs[2] = 3, cl[2] = 0;
    cs[3] = 3, cl[3] = 2, row[2] = 1, row[3] = 4;
    for (int k = 0; k < 5; ++k) v[k] = k + 1;
    *nnz = 5;
  };
  MCP *mcp = MCP_Create(4, 8);
  p.Install(mcp);
  ASSERT_TRUE(StartMcp(mcp));
  // Presolve creates its arrays; here a minimal stand-in.
  mcp->rowStart = IDenseVector_Create(4);
  mcp->rowLength = IDenseVector_Create(4);
  mcp->rowEntries = IDenseVector_Create(8);
  mcp->entryColumn = IDenseVector_Create(8);
  mcp->presolveArrays = 1;
  mcp->presolveVector = DenseVector_Create(4);
  mcp->rowCount = IDenseVector_Create(4);
  mcp->colCount = IDenseVector_Create(4);
  mcp->entryType = IDenseVector_Create(8);
  mcp->stack = Stack_Create();
  // Needs the Jacobian evaluated by the start as well as the arrays created above.
  MCP_BuildRowIndex(mcp);

  // Reference from the column storage: for each row, positions in column order.
  const int expectedStart[4] = {1, 3, 4, 4};
  // The starts are running sums of these lengths: 1, 1 + 2 = 3, 3 + 1 = 4, 4 + 0 = 4. The empty
  // row 3 therefore shares its start with row 4, and only the length tells them apart.
  const int expectedLength[4] = {2, 1, 0, 2};
  const int expectedEntries[5] = {2, 3, 5, 1, 4};  // row 1: (1,1)@2 (1,4)@3; row 2: @5; row 4: @1, @4
  for (int r = 1; r <= 4; ++r) {
    EXPECT_EQ(IDenseVector_Value(mcp->rowStart, r), expectedStart[r - 1]) << r;
    EXPECT_EQ(IDenseVector_Value(mcp->rowLength, r), expectedLength[r - 1]) << r;
  }
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(IDenseVector_Value(mcp->rowEntries, k), expectedEntries[k - 1]);
  // Gives the column for each storage position: 1 and 2 belong to column 1, 3 and 4 to column 4,
  // and 5 to column 2.
  const int expectedColumn[5] = {1, 1, 4, 4, 2};
  for (int q = 1; q <= 5; ++q) EXPECT_EQ(IDenseVector_Value(mcp->entryColumn, q), expectedColumn[q - 1]);
  // The vector was created with room for 8, so the build has to enlarge it to the declared 4 * 4
  // entries.
  EXPECT_EQ(IDenseVector_GetDimension(mcp->rowEntries), 16);  // full nnz (problem_size: n * n)
  MCP_Destroy(mcp);
}

// The memory counter is set up before the first allocation and read after the inner block has
// ended, so whatever was allocated in between must be released by then. The steps inside bring in
// the optional members: objective, enlarged vectors and extra-variable arrays.
TEST_F(McpTest, DestroyReleasesEveryMemberAndThePoolReference) {
  tolmir_test::CountingMemory memory;
  {
    TestProblem p = ThreeVariables();
    MCP *mcp = MCP_Create(3, 9);
    p.Install(mcp);
    NLP_Interface nlp;
    std::memset(&nlp, 0, sizeof nlp);
    nlp.evaluate = Quadratic;
    MCP_SetNLPInterface(mcp, &nlp);
    MCP_Size(mcp, 7, 40);  // grows the gradient vectors
    {
      tolmir_test::CaptureOutput quiet;
      ASSERT_TRUE(StartMcp(mcp, {}, true));  // creates the extra-variable arrays
    }
    Evaluation *e = tolmir_test::CreateWorkingEvaluation(mcp);
    MCP_EvaluateJacobian(mcp, MCP_GetPoint(mcp), e);
    // The working evaluation belongs to the test and is destroyed separately from the MCP.
    Evaluation_Destroy(e);
    MCP_Destroy(mcp);
  }
  EXPECT_EQ(memory.blocksLive(), 0);
  EXPECT_EQ(memory.bytesLive(), 0);
}

// A size of zero and a negative one are treated alike: the start reports false, and the MCP keeps
// 0 working variables and can still be destroyed.
TEST_F(McpTest, EmptyProblemSizeIsNotStarted) {
  for (int n : {0, -3}) {
    TestProblem p(n);
    MCP *mcp = MCP_Create(1, 1);
    p.Install(mcp);
    EXPECT_FALSE(StartMcp(mcp));
    EXPECT_EQ(MCP_GetNumVariables(mcp), 0);
    MCP_Destroy(mcp);
  }
}

}  // namespace
