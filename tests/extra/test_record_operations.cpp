// Further record operations: the F-norm residual table, deep clones into
// equal-size and smaller destinations, the extra-variable mode, the LCP
// evaluation, the log records and the three-entry presolve lookups against
// brute force and against the two-entry forms.
#include "extra/record_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/workspace.h"
#include "presolve/presolve.h"
#include "presolve/presolve_state.h"
#include "presolve/presolve_tolerance.h"
#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "support/defaults_test.h"
#include "support/lcp_oracle.h"
#include "support/mcp_fixture.h"
#include "support/presolve_fixture.h"
#include "support/vectors.h"
#include "tolmir_solver.h"

namespace {

using tolmir_test::MakeVector;
using tolmir_test::Values;
const double INF = 1e20;

class RecordOperationsTest : public tolmir_test::OptionsTest {};

TEST_F(RecordOperationsTest, ResidualOnFAloneTable) {
  struct Case {
    // Columns of the table: F, the norm code, the expected residual and the expected 1-based
    // index. For (3, -4), code 0 gives the sum 7, code 1 the Euclidean length 5, code 2 the
    // largest magnitude 4 and code 3 gives 0. The index names the largest |f_i| under all four
    // codes, and is 0 for an empty vector.
    std::vector<double> f;
    int norm;
    double value;
    int index;
  };
  const std::vector<Case> cases = {
      {{3, -4}, 0, 7, 2}, {{3, -4}, 1, 5, 2}, {{3, -4}, 2, 4, 2}, {{3, -4}, 3, 0, 2},
      {{-2, 2, 1}, 2, 2, 1},  // equal |f_i|: the first
      {{0, 0}, 1, 0, 1},      {{}, 0, 0, 0},
  };
  // One record serves all cases, so F keeps old entries past the current length. The case (0, 0)
  // follows (-2, 2, 1) and must not see the leftover 1.
  Evaluation *ev = Evaluation_Create(4, 1);
  for (const Case &c : cases) {
    for (size_t i = 0; i < c.f.size(); ++i) ev->F->data[i] = c.f[i];
    // The size of x tells the routines how many entries of F count. Its values are an arbitrary 9,
    // which must not show in a residual that depends on F alone.
    DenseVector *x = MakeVector(std::vector<double>(c.f.size(), 9.0));
    double value = -1;
    int index = -1;
    MCP_Residual_FNorm(nullptr, c.norm, x, nullptr, nullptr, ev, &value, &index);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(index, c.index);
    // The merit is half the squared Euclidean norm whatever norm code the case has: 12.5 for (3,
    // -4).
    MCP_Merit_FNorm(nullptr, x, nullptr, nullptr, ev, &value);
    double sq = 0;
    for (double f : c.f) sq += f * f;
    EXPECT_DOUBLE_EQ(value, 0.5 * sq);
    MCP_DMerit_FNorm(nullptr, x, ev, x);
    DenseVector_Destroy(x);
  }
  Evaluation_Destroy(ev);
}

// A 3-variable MCP started as the presolve leaves it, the third variable
// with a finite bound.
tolmir_test::TestProblem Problem3() {
  tolmir_test::TestProblem p(3);
  p.lower = {0, -INF, -1};
  p.upper = {INF, INF, 1};
  p.start = {1, 2, 0.5};
  p.function = [](const double *x, double *f) {
    f[0] = 2 * x[0] + x[2];
    f[1] = x[1] * x[1];
    f[2] = x[0] - x[2];
    return 0;
  };
  // J is filled row by row, so J[3 * i + j] is the derivative of f[i] by x[j]. Only the middle
  // entry, 2 * x[1], depends on the point; at the start it is 4.
  p.jacobian = [](const double *x, std::vector<double> &J) {
    J = {2, 0, 1, 0, 2 * x[1], 0, 1, 0, -1};
  };
  return p;
}

TEST_F(RecordOperationsTest, ClonesAreDeepAndIndependent) {
  tolmir_test::CountingMemory memory;
  {
    tolmir_test::TestProblem p = Problem3();
    MCP *src = MCP_Create(3, 9);
    p.Install(src);
    ASSERT_TRUE(tolmir_test::StartMcp(src));
    // The mode comes before the marker is filled: switching it on is what raises extraArrays, and
    // the clone has to carry over mode, marker and count alike.
    MCP_SetEtaMode(src, 1);
    IDenseVector_Fill(src->shiftedMarker, 3, 1);
    src->shiftedCount = 2;
    MCP_SetProblemClass(src, 7);
    // The first destination has the source's size, the second starts at 1 by 1 and has to grow for
    // the same result.
    for (MCP *dst : {MCP_Create(3, 9), MCP_Create(1, 1)}) {
      EXPECT_EQ(MCP_Reference(dst), 2);
      // Takes back the reference of the line above, so dst is still alive with a count of 1 when
      // it is cloned into.
      MCP_Destroy(dst);
      MCP_Clone(dst, src);
      EXPECT_EQ(dst->n, src->n);
      EXPECT_EQ(dst->fullN, 3);
      EXPECT_EQ(Values(dst->X), Values(src->X));
      EXPECT_EQ(Values(MCP_GetOriginalUpperBounds(dst)), (std::vector<double>{INF, INF, 1}));
      EXPECT_EQ(Values(dst->workingToFull), Values(src->workingToFull));
      EXPECT_EQ(Values(MCP_GetEvaluationF(dst)), Values(MCP_GetEvaluationF(src)));
      EXPECT_EQ(MCP_GetEvaluationJ(dst)->nonzeros, MCP_GetEvaluationJ(src)->nonzeros);
      EXPECT_NE(MCP_GetEvaluationJ(dst)->data->data, MCP_GetEvaluationJ(src)->data->data);
      EXPECT_EQ(dst->extraArrays, 1);
      EXPECT_EQ(dst->extraVariableMode, 1);
      EXPECT_EQ(dst->shiftedCount, 2);
      EXPECT_EQ(Values(dst->shiftedMarker), (std::vector<int>{1, 1, 1}));
      src->X->data[0] = -5;  // independent
      EXPECT_NE(dst->X->data[0], -5);
      // Restores the start value, so that the second destination is cloned from the same source
      // state as the first.
      src->X->data[0] = 1;
      MCP_Destroy(dst);
    }
    MCP_Clone(src, src);
    EXPECT_EQ(MCP_GetMaxNumVariables(src), src->maxN);
    EXPECT_EQ(MCP_GetMaxNumNonzeros(src), src->maxNnz);
    // These accessors are expected to hand out the record's own vectors, hence the comparison of
    // pointers and not of contents.
    EXPECT_EQ(MCP_GetRowTypes(src), src->rowTypes);
    EXPECT_EQ(MCP_GetOriginalLowerBounds(src), src->L);
    EXPECT_EQ(MCP_GetProblemClass(src), 7);
    EXPECT_EQ(MCP_GetOriginalNLP_Gradient(src), nullptr);
    EXPECT_EQ(MCP_GetOriginalNLP_Value(src), src->nlpValue);
    MCP_Destroy(src);

    // The evaluation record and the CNS.
    Evaluation *e = Evaluation_Create(2, 2);
    // The record is filled by hand because no evaluation runs here, so sizes and n must be set
    // along with the values.
    e->F->data[0] = 1, e->F->data[1] = 2, e->F->size = 2, e->n = 2;
    SparseMatrix *J = e->J;  // one off-diagonal entry: the clone adds two diagonals
    // The single entry is 3 at row 2, column 1, in 1-based numbering. Column 2 is empty: its start
    // is 2, one past the entry, and its length 0.
    J->col->data[0] = 1, J->len->data[0] = 1, J->row->data[0] = 2, J->data->data[0] = 3;
    J->col->data[1] = 2, J->len->data[1] = 0;
    SparseMatrix_SetRows(J, 2);
    SparseMatrix_SetCols(J, 2);
    SparseMatrix_SetNonzeros(J, 1);
    // Room for one variable and one nonzero: the clone must enlarge it to hold two variables and
    // three nonzeros.
    Evaluation *small = Evaluation_Create(1, 1);
    Evaluation_Clone(small, e);
    EXPECT_EQ(Evaluation_GetN(small), 2);
    EXPECT_EQ(Evaluation_GetNonzeros(small), 3);
    EXPECT_GE(Evaluation_GetMaxN(small), 2);
    EXPECT_GE(Evaluation_GetMaxNonzeros(small), 3);
    EXPECT_EQ(Values(small->F), (std::vector<double>{1, 2}));
    EXPECT_EQ(Evaluation_Reference(e), 2);
    Evaluation_Destroy(e);
    // The self-clone comes after the extra reference is given back; e must survive it, since it is
    // the source of the next clone.
    Evaluation_Clone(e, e);

    CNS *c = CNS_Create(2, 2), *c2 = CNS_Create(1, 1);
    DenseVector_Fill(c->L, 2, -1);
    DenseVector_Fill(c->X, 2, 0.5);
    IDenseVector_Fill(c->B, 2, 1);
    // This copy already gains the two diagonals. The later CNS_Clone finds them present and adds
    // none, so the count stays at 3 and does not rise to 5.
    Evaluation_Clone(c->evaluation, e);
    // No start is run on this CNS, so its sizes are set by hand to match the vectors filled above.
    c->n = c->fullN = 2;
    CNS_SetProblemClass(c, 3);
    CNS_Clone(c2, c);
    EXPECT_EQ(Values(CNS_GetOriginalLowerBounds(c2)), (std::vector<double>{-1, -1}));
    EXPECT_EQ(Values(c2->X), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(Values(CNS_GetOriginalBasis(c2)), (std::vector<int>{1, 1}));
    EXPECT_EQ(Values(CNS_GetEvaluationF(c2)), (std::vector<double>{1, 2}));
    EXPECT_EQ(CNS_GetEvaluationJ(c2)->nonzeros, 3);
    EXPECT_EQ(CNS_GetProblemClass(c2), 0);  // the class is not part of the copy
    EXPECT_EQ(CNS_GetProblemClass(c), 3);
    EXPECT_GE(CNS_GetMaxNumVariables(c2), 2);
    EXPECT_GE(CNS_GetMaxNumNonzeros(c2), 1);
    EXPECT_EQ(CNS_GetOriginalUpperBounds(c2), c2->U);
    EXPECT_EQ(CNS_Reference(c), 2);
    CNS_Destroy(c);
    // c is destroyed for the second time here, matching the reference taken above; only this call
    // releases it.
    for (CNS *q : {c, c2}) CNS_Destroy(q);
    for (Evaluation *q : {e, small}) Evaluation_Destroy(q);
  }
  EXPECT_EQ(memory.blocksLive(), 0);
}

TEST_F(RecordOperationsTest, EtaModeResizesOnlyOnAChange) {
  MCP *mcp = MCP_Create(4, 8);
  // Taken from the record and not assumed to be 4, so the test below measures the change alone.
  const int before = mcp->maxN;
  MCP_SetEtaMode(mcp, 0);  // the current value: nothing, not even a resize
  EXPECT_EQ(mcp->maxN, before);
  EXPECT_EQ(mcp->extraArrays, 0);
  MCP_SetEtaMode(mcp, 1);
  EXPECT_EQ(mcp->extraArrays, 1);
  EXPECT_EQ(mcp->maxN, before + 1);  // the working problem holds the extra variable
  // A second allocation would replace this pointer, so comparing it after MCP_AllocateEta shows
  // that the call did nothing.
  IDenseVector *marker = mcp->shiftedMarker;
  MCP_AllocateEta(mcp);  // once per record
  EXPECT_EQ(mcp->shiftedMarker, marker);
  MCP_SetEtaMode(mcp, 0);
  EXPECT_EQ(mcp->extraVariableMode, 0);
  MCP_Destroy(mcp);
}

TEST_F(RecordOperationsTest, LcpEvaluationNamesAndSmallRecords) {
  // x2 fixed: the reduced copy is in use.
  lcp_oracle::BoxLcp p(3, {2, 1, 0, 1, 3, 0, 0, 1, 0}, {-1, 2, 1}, {0, 1, -INF}, {INF, 1, INF});
  LCP *lcp = LCP_Create(3, 9);
  // The slots are plain function pointers, so their lambdas cannot capture. Static copies give
  // them access to the problem data.
  static std::vector<double> M = p.M, q = p.q, l = p.l, u = p.u;
  static LCP_Interface rec = {
      nullptr,
      [](void *, int *n, int *nnz) { *n = 3, *nnz = 9; },
      [](void *, int n, double *x, double *lo, double *up) {
        for (int i = 0; i < n; ++i) x[i] = 0, lo[i] = l[i], up[i] = u[i];
      },
      [](void *, int n, int *nnz, int *cs, int *cl, int *row, double *val, double *qq) {
        int k = 0;
        for (int j = 0; j < n; ++j) {
          // Starts are 1-based and k counts the entries so far. M is stored by rows and read by
          // columns here; its third column is all zero, so it gets start 6 and length 0.
          cs[j] = k + 1;
          for (int i = 0; i < n; ++i) {
            if (M[i * n + j] != 0) row[k] = i + 1, val[k++] = M[i * n + j];
          }
          cl[j] = k + 1 - cs[j];
          qq[j] = q[j];
        }
        *nnz = k;
      },
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  LCP_SetInterface(&rec);
  LCP_Start(lcp, 1);
  // x2 has equal bounds of 1 and drops out, leaving x1 and x3 as reduced variables 1 and 2.
  ASSERT_EQ(lcp->n, 2);
  DenseVector *x = MakeVector({2, 5});  // reduced numbering: x1, x3
  Evaluation *ev = Evaluation_Create(3, 1);
  EXPECT_EQ(LCP_EvaluateFunction(lcp, x, ev), 1);
  // Full F at (2, 1, 5): (2*2 + 1 - 1, 2 + 3 + 2, 1 + 1) -> rows 1 and 3.
  EXPECT_EQ(Values(ev->F), (std::vector<double>{4, 2}));
  EXPECT_EQ(LCP_EvaluateJacobian(lcp, x, ev), 1);
  EXPECT_EQ(ev->n, 2);
  EXPECT_EQ(SparseMatrix_GetRows(Evaluation_GetJ(ev)), 2);
  // The evaluation keeps its own copy of the count, which must agree with the matrix after the
  // Jacobian is evaluated.
  EXPECT_EQ(ev->nonzeros, Evaluation_GetJ(ev)->nonzeros);
  char name[32];
  // Names go by the original numbering: reduced variable 2 is reported as x[    3].
  LCP_GetVariableName(lcp, 2, name, sizeof name);
  EXPECT_STREQ(name, "x[    3]");
  EXPECT_EQ(LCP_GetOriginalLowerBounds(lcp), lcp->L);
  EXPECT_EQ(LCP_GetOriginalUpperBounds(lcp), lcp->U);
  // With a fixed variable the capacity accessors report the reduced copy, while the original
  // bounds above still come from the full record.
  EXPECT_EQ(LCP_GetMaxNumVariables(lcp), lcp->reducedMaxN);
  EXPECT_EQ(LCP_GetMaxNumNonzeros(lcp), lcp->reducedMaxNnz);
  LCP_SetProblemClass(lcp, 2);
  EXPECT_EQ(LCP_GetProblemClass(lcp), 2);
  EXPECT_EQ(LCP_Reference(lcp), 2);
  LCP_Destroy(lcp);
  LCP_Destroy(lcp);
  DenseVector_Destroy(x);
  Evaluation_Destroy(ev);

  Stack *s = Stack_Create();
  StackRecord r = {0, 0, 0, 1, 1, 1, 0};
  for (int k = 0; k < 105; ++k) Stack_Push(s, &r);
  EXPECT_EQ(Stack_GetCount(s), 105);
  Stack_Destroy(s);

  // Counting starts only now, after the LCP, the evaluation and the stack are released, so the
  // final zero speaks for the two log records alone.
  tolmir_test::CountingMemory memory;
  Log_MajorLog *major = Log_MajorCreate();
  EXPECT_STREQ(major->record.label, "");
  EXPECT_EQ(Log_MajorReference(major), 2);
  Log_MajorNoop(major, 1);
  Log_MajorDestroy(major);
  // One reference is left after the first destroy, so the record's memory must still be held.
  EXPECT_GT(memory.blocksLive(), 0);
  Log_MajorDestroy(major);
  Log_CrashLog *crash = Log_CrashCreate();
  EXPECT_EQ(Log_CrashReference(crash), 2);
  Log_CrashNoop(crash, 0);
  Log_CrashDestroy(crash);
  Log_CrashDestroy(crash);
  EXPECT_EQ(memory.blocksLive(), 0);
}

// The F values LCP_Start stores, by the rule of the other accessors: the
// reduced copy's rows when variables are fixed, the full ones otherwise;
// from the function_values slot when there is one, else M X + q.
std::vector<double> lcpM, lcpQ, lcpL, lcpU, lcpSlotF;
// Counts calls of the optional slot; it is reset for each case, so a call in a case without the
// slot would show up.
int lcpSlotCalls = 0;
LCP_Interface LcpRecord(bool withSlot) {
  LCP_Interface rec = {
      nullptr,
      [](void *, int *n, int *nnz) { *n = 3, *nnz = 9; },
      [](void *, int n, double *x, double *lo, double *up) {
        // Gives X = (0, 0.5, 1) regardless of the bounds. Moving a fixed variable to its bound is
        // left to LCP_Start.
        for (int i = 0; i < n; ++i) x[i] = 0.5 * i, lo[i] = lcpL[i], up[i] = lcpU[i];
      },
      [](void *, int n, int *nnz, int *cs, int *cl, int *row, double *val, double *qq) {
        int k = 0;
        for (int j = 0; j < n; ++j) {
          // For the matrix used below the columns start at 1, 3 and 6 with lengths 2, 3 and 1, six
          // entries in all.
          cs[j] = k + 1;
          for (int i = 0; i < n; ++i)
            if (lcpM[i * n + j] != 0) row[k] = i + 1, val[k++] = lcpM[i * n + j];
          cl[j] = k + 1 - cs[j];
          qq[j] = lcpQ[j];
        }
        *nnz = k;
      },
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  // Without this the slot stays null, and LCP_Start has to compute the values as M X + q.
  if (withSlot) {
    rec.function_values = [](void *, int n, double *f) {
      ++lcpSlotCalls;
      // The slot fills all n rows of the full problem; picking the rows of the free variables is
      // the job of LCP_Start.
      for (int i = 0; i < n; ++i) f[i] = lcpSlotF[i];
    };
  }
  return rec;
}

TEST_F(RecordOperationsTest, LcpFunctionValuesFollowTheProblemInUse) {
  lcpM = {2, 1, 0, 1, 3, 0, 0, 1, 4};
  lcpQ = {-1, 2, 1};
  // Values that M X + q does not produce in these cases, so the expected vectors reveal which
  // source was used.
  lcpSlotF = {10, 20, 30};
  struct Case {
    const char *what;
    std::vector<double> lower, upper;
    bool slot;
    // full is expected from the original accessor, inUse from the other. With x2 fixed, inUse
    // drops row 2, so (0, 5, 6) becomes (0, 6).
    std::vector<double> full, inUse;
  };
  // X = (0, 0.5, 1) as the bounds slot gives it; x2 fixed at 1 moves it to
  // (0, 1, 1).  M X + q by hand.
  const std::vector<Case> cases = {
      {"no fixed variable, no slot", {-INF, -INF, -INF}, {INF, INF, INF}, false,
       {-0.5, 3.5, 5.5}, {-0.5, 3.5, 5.5}},
      {"x2 fixed, no slot", {-INF, 1, -INF}, {INF, 1, INF}, false, {0, 5, 6}, {0, 6}},
      {"x2 fixed, the slot", {-INF, 1, -INF}, {INF, 1, INF}, true, {10, 20, 30}, {10, 30}},
      {"no fixed variable, the slot", {0, 0, 0}, {INF, INF, INF}, true, {10, 20, 30},
       {10, 20, 30}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    lcpL = c.lower;
    lcpU = c.upper;
    lcpSlotCalls = 0;
    // Static, because the interface pointer is not cleared at the end of the test and must not
    // point at a dead local.
    static LCP_Interface rec;
    rec = LcpRecord(c.slot);
    LCP_SetInterface(&rec);
    LCP *lcp = LCP_Create(1, 1);  // grown by the start
    tolmir_test::CaptureOutput out;
    LCP_Start(lcp, 0);
    // One call has to supply both the full and the reduced values.
    EXPECT_EQ(lcpSlotCalls, c.slot ? 1 : 0);
    EXPECT_EQ(Values(LCP_GetOriginalFunctionValues(lcp)), c.full);
    EXPECT_EQ(Values(LCP_GetFunctionValues(lcp)), c.inUse);
    EXPECT_EQ(DenseVector_GetSize(LCP_GetFunctionValues(lcp)), LCP_GetNumVariables(lcp));
    LCP_Destroy(lcp);
  }
}

TEST_F(RecordOperationsTest, FlagsAndModuleSettings) {
  // The flag of an MCP and of a CNS: 1 at creation, then what is set.
  MCP *mcp = MCP_Create(2, 2);
  EXPECT_EQ(mcp->flag, 1);
  MCP_SetFlag(mcp, 0);
  EXPECT_EQ(mcp->flag, 0);
  MCP_SetFlag(mcp, -3);
  // A negative value is stored unchanged, so the flag is not reduced to 0 or 1.
  EXPECT_EQ(mcp->flag, -3);
  MCP_Destroy(mcp);
  CNS *cns = CNS_Create(2, 2);
  EXPECT_EQ(cns->flag, 1);
  CNS_SetFlag(cns, 7);
  EXPECT_EQ(cns->flag, 7);
  CNS_Destroy(cns);
  // The LCP module's setting changes only while no LCP record exists.
  ASSERT_EQ(LCP_CountLive(), 0);
  // Assumes that earlier tests left the setting at 0, which is why this one puts 0 back at its
  // end.
  EXPECT_EQ(LCP_ModuleOption, 0);
  LCP_SetOption(5);
  EXPECT_EQ(LCP_ModuleOption, 5);
  LCP *a = LCP_Create(2, 2);
  LCP *b = LCP_Create(2, 2);
  EXPECT_EQ(LCP_CountLive(), 2);
  LCP_SetOption(7);
  // The request is ignored, not remembered: the value is still 5 after the first record is gone,
  // and 7 takes effect only when asked for again with no record alive.
  EXPECT_EQ(LCP_ModuleOption, 5);
  LCP_Destroy(a);
  LCP_SetOption(7);  // one is still alive
  EXPECT_EQ(LCP_ModuleOption, 5);
  EXPECT_EQ(LCP_Reference(b), 2);
  LCP_Destroy(b);  // a reference remains
  LCP_SetOption(7);
  EXPECT_EQ(LCP_ModuleOption, 5);
  LCP_Destroy(b);
  EXPECT_EQ(LCP_CountLive(), 0);
  LCP_SetOption(7);
  EXPECT_EQ(LCP_ModuleOption, 7);
  LCP_SetOption(0);
}

// The presolve state for a box LCP (no reduction rounds run).
class LookupTest : public tolmir_test::PresolveStateTest {
 protected:
  // Uses EXPECT because an ASSERT cannot be placed in a function that returns a value. The MCP
  // belongs to the fixture, so the caller does not destroy it.
  MCP *Prepare(const lcp_oracle::BoxLcp &p) {
    EXPECT_EQ(Presolve(p), TERMINATION_CONTINUE);
    return mcp_;
  }
};

struct Found {
  // The preset -99 matches no coefficient, bound or index in the test, so an output the lookup did
  // not write can be recognised.
  double a = -99, l = -99, u = -99;
  int k = -99;
  // Exact comparison is right because the lookups are expected to hand back stored numbers, not
  // computed ones.
  bool operator==(const Found &o) const { return a == o.a && k == o.k && l == o.l && u == o.u; }
};

TEST_F(LookupTest, ThreeEntryFormsAgainstBruteForceAndTheTwoEntryForms) {
  // Rows with 0 to 4 active entries; x4 fixed (its column never counts), a
  // value below the Jacobian tolerance in row 2.
  const int n = 5;
  const double tiny = 1e-14;
  std::vector<double> M = {4, 1, 0, 2, 3,     //
                           0, 5, tiny, 1, 0,  //
                           1, 0, 6, 0, 0,     //
                           0, 0, 0, 7, 0,     //
                           1, 1, 1, 1, 8};
  lcp_oracle::BoxLcp p(n, M, {1, 1, 1, 1, 1}, {0, 0, -INF, 2, 0}, {INF, 1, INF, 2, INF});
  MCP *mcp = Prepare(p);
  const double tol = Presolve_JacobianTolerance();
  const double *L = mcp->L->data, *U = mcp->U->data;
  // An entry counts when the variable on its other side is not fixed and its size exceeds the
  // tolerance. For a row lookup var is the column, for a column lookup it is the row.
  auto active = [&](int var, double v) { return L[var - 1] != U[var - 1] && std::fabs(v) > tol; };

  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE(i);
    // Brute force over the dense row: the row index lists the columns in
    // increasing order.
    std::vector<Found> want;
    for (int j = 1; j <= n; ++j) {
      const double v = M[(i - 1) * n + j - 1];
      // Leaves 3, 1, 2, 0 and 4 entries for rows 1 to 5. Row 2 keeps only the 5, as tiny is below
      // the tolerance and x4 is fixed; row 4 loses its only entry.
      if (v != 0 && active(j, v)) want.push_back({v, L[j - 1], U[j - 1], j});
    }
    Found f[3];
    const int r3 = Presolve_RowEntries3(mcp, i, &f[0].a, &f[0].k, &f[0].l, &f[0].u, &f[1].a,
                                        &f[1].k, &f[1].l, &f[1].u, &f[2].a, &f[2].k, &f[2].l,
                                        &f[2].u);
    // The result says whether at least three entries exist. Row 5 has four and still returns 1,
    // with the first three reported.
    EXPECT_EQ(r3, want.size() >= 3 ? 1 : 0);
    for (size_t t = 0; t < 3; ++t) {
      if (t < want.size()) {
        // Found entries are delivered even when the call returns 0. Row 3 gives (1, column 1) and
        // (6, column 3) and leaves the third group at -99.
        EXPECT_TRUE(f[t] == want[t]) << "entry " << t;
      } else {
        EXPECT_TRUE(f[t] == Found()) << "entry " << t << " written";
      }
    }
    Found g[2];
    const int r2 = Presolve_RowEntries(mcp, i, &g[0].a, &g[0].k, &g[0].l, &g[0].u, &g[1].a,
                                       &g[1].k, &g[1].l, &g[1].u);
    EXPECT_EQ(r2, want.size() >= 2 ? 1 : 0);
    for (size_t t = 0; t < 2 && t < want.size(); ++t) EXPECT_TRUE(g[t] == f[t]);

    double diagonal = -1;
    Presolve_RowDiagonal(mcp, i, &diagonal);
    // The diagonal is not filtered: row 4 must give 7, although x4 is fixed and the same entry is
    // left out of the row lookups.
    EXPECT_EQ(diagonal, M[(i - 1) * n + i - 1]);
  }
  for (int c = 1; c <= n; ++c) {
    SCOPED_TRACE(c);
    std::vector<Found> want;  // the fixture stores each column's rows ascending
    for (int i = 1; i <= n; ++i) {
      const double v = M[(i - 1) * n + c - 1];
      // Here the variable tested is the one of row i, so row 4 never counts. Columns 1 and 2 keep
      // three entries, columns 3 and 5 two; tiny in column 3 is dropped again.
      if (v != 0 && active(i, v)) want.push_back({v, L[i - 1], U[i - 1], i});
    }
    if (L[c - 1] == U[c - 1]) continue;  // nothing is asked of a fixed column
    Found f[3];
    const int r3 = Presolve_ColEntries3(mcp, c, &f[0].a, &f[0].k, &f[0].l, &f[0].u, &f[1].a,
                                        &f[1].k, &f[1].l, &f[1].u, &f[2].a, &f[2].k, &f[2].l,
                                        &f[2].u);
    EXPECT_EQ(r3, want.size() >= 3 ? 1 : 0);
    // Unlike in the row loop, only found entries are compared; what the groups beyond them hold is
    // not checked.
    for (size_t t = 0; t < 3 && t < want.size(); ++t) EXPECT_TRUE(f[t] == want[t]) << t;
    Found g[2];
    const int r2 = Presolve_ColEntries(mcp, c, &g[0].a, &g[0].k, &g[0].l, &g[0].u, &g[1].a,
                                       &g[1].k, &g[1].l, &g[1].u);
    EXPECT_EQ(r2, want.size() >= 2 ? 1 : 0);
    // Both forms must list entries in the same order, so the two-entry result has to equal the
    // beginning of the three-entry one.
    for (size_t t = 0; t < 2 && t < want.size(); ++t) EXPECT_TRUE(g[t] == f[t]);
  }
}

}  // namespace
