// QP records of the core library: the QP's accessors, evaluation and names
// through the current callback record, and the QP adapter's MCP_Interface
// record with its slots (sizes, bounds, F, Jacobian, names).  The QP record
// itself is created here by hand, as the modules that own its creation do.
#include "core/qp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/cns_adapter.h"
#include "core/general_options.h"
#include "core/mcp.h"
#include "core/mcp_evaluation.h"
#include "support/defaults_test.h"
#include "support/errors_to_stderr.h"
#include "support/vectors.h"
#include "tolmir_error.h"

namespace {

// Bounds of this magnitude stand for "no bound" in the QP and in the adapter's index map.
const double kInf = 1e20;

using tolmir_test::RouteErrorsToStderr;

// The linear QP of the tests, n = 3, F(x) = A x + c with
//   column 1: (row 1, 2), (row 2, 1)
//   column 2: (row 3, 4)            -- no entry in its own row
//   column 3: (row 1, 1), (row 3, 5)
// and c = (1, 2, 3).
struct Host {
  std::vector<std::string> names;  // empty: no name slots
  int errors = 0;                  // domain errors reported
  // The dimension last passed to each slot; -1 means the slot has not been called.
  int functionN = -1, jacobianN = -1;
  // When set, writes the Jacobian arrays in place of the fixed matrix, which lets a test supply
  // malformed data.
  std::function<void(int *nnz, int *col, int *len, int *row, double *val)> raw;

  // The record's first member is the Host itself, and the slots get it back as their first
  // argument.
  static Host *Self(void *d) { return static_cast<Host *>(d); }
  // Worked example used by several tests: x = (1, 2, -1) gives (2 - 1 + 1, 1 + 2, 8 - 5 + 3) = (2,
  // 3, 6).
  static void F(const double *x, double *f) {
    f[0] = 2 * x[0] + x[2] + 1;
    f[1] = x[0] + 2;
    f[2] = 4 * x[1] + 5 * x[2] + 3;
  }
  static int Function(void *d, int n, const double *x, double *f) {
    Self(d)->functionN = n;
    F(x, f);
    // The slot's result is a count of domain errors, so 0 means success. The QP operations turn
    // any nonzero count set here into a return value of 0.
    return Self(d)->errors;
  }
  static int Jacobian(void *d, int n, const double *x, int wantf, double *f, int *nnz,
                      int *col, int *len, int *row, double *val) {
    Host *h = Self(d);
    h->jacobianN = n;
    if (wantf) F(x, f);
    if (h->raw) {
      h->raw(nnz, col, len, row, val);
      return h->errors;
    }
    const int rows[] = {1, 2, 3, 1, 3};
    const double values[] = {2, 1, 4, 1, 5};
    // Column starts and row indices count from 1. The starts 1, 3, 4 with lengths 2, 1, 2 cover
    // the five entries without gaps.
    col[0] = 1, len[0] = 2, col[1] = 3, len[1] = 1, col[2] = 4, len[2] = 2;
    for (int k = 0; k < 5; ++k) row[k] = rows[k], val[k] = values[k];
    *nnz = 5;
    return h->errors;
  }
  static void VarName(void *d, int i, char *buf, int len) {
    // The index i counts from 1, hence names[i - 1]. snprintf cuts the name to the given length
    // and keeps the terminating null.
    snprintf(buf, len, "v_%s", Self(d)->names[i - 1].c_str());
  }
  static void ConName(void *d, int i, char *buf, int len) {
    snprintf(buf, len, "c_%s", Self(d)->names[i - 1].c_str());
  }
  QP_Interface Interface() {
    QP_Interface rec = {this,    nullptr, nullptr, Function, Jacobian,
                        nullptr, nullptr, nullptr, nullptr,  nullptr};
    // Decided when the record is built: names given to the host later have no effect until the
    // record is built again, which is what Reinstall() does.
    if (!names.empty()) {
      rec.variable_name = VarName;
      rec.constraint_name = ConName;
    }
    return rec;
  }
};

// A QP record for n variables with capacity nnz, started by hand: working
// and full sizes n, the given bounds and point in the working vectors.
struct QpRecord {
  QP qp;
  // Each vector argument must hold at least n values, since Filled reads that many.
  QpRecord(int n, int nnz, std::vector<double> l, std::vector<double> u,
           std::vector<double> x) {
    // Members not assigned below stay zero or null.
    memset(&qp, 0, sizeof qp);
    qp.n = qp.fullN = qp.maxN = qp.fullMaxN = n;
    qp.fullNnz = qp.fullMaxNnz = nnz;
    // Room for the host's entries plus one possible diagonal entry per column, but no more than a
    // dense matrix holds: n = 3 and nnz = 5 give min(9, 8) = 8, n = 1 and nnz = 1 give min(1, 2) =
    // 1.
    qp.nnz = qp.maxNnz = n * n < n + nnz ? n * n : n + nnz;
    qp.l = Filled(n, l);
    qp.u = Filled(n, u);
    qp.x = Filled(n, x);
    // Separate vectors, not aliases of l, u and x: an evaluation copies its point into X and must
    // not change x by doing so.
    qp.L = Filled(n, l);
    qp.U = Filled(n, u);
    qp.X = Filled(n, x);
    qp.F = DenseVector_Create(n);
    // Sized for the host's own entries alone; the added diagonal entries go into the evaluation's
    // matrix, not into this one.
    qp.J = SparseMatrix_Create(n, n, nnz);
    qp.refcount = 1;
  }
  ~QpRecord() {
    for (DenseVector *v : {qp.l, qp.u, qp.x, qp.L, qp.U, qp.X, qp.F}) DenseVector_Destroy(v);
    SparseMatrix_Destroy(qp.J);
  }
  // The caller owns the vector returned and has to destroy it.
  static DenseVector *Filled(int n, const std::vector<double> &values) {
    DenseVector *v = DenseVector_Create(n);
    DenseVector_SetSize(v, n);
    for (int i = 0; i < n; ++i) v->data[i] = values[i];
    return v;
  }
};

using tolmir_test::Dense;
using tolmir_test::Values;

class QpTest : public tolmir_test::DefaultsTest {
 protected:
  void SetUp() override {
    DefaultsTest::SetUp();
    // QP_CurrentInterface is a global pointer. It is saved here and put back in TearDown, because
    // rec_ ends with the fixture.
    saved_ = QP_CurrentInterface;
    rec_ = host_.Interface();
    QP_CurrentInterface = &rec_;
  }
  void TearDown() override {
    QP_CurrentInterface = saved_;
    DefaultsTest::TearDown();
  }
  // Rebuilds the record after a change to host_ that alters which slots are present, such as
  // filling names.
  void Reinstall() {
    rec_ = host_.Interface();
    QP_CurrentInterface = &rec_;
  }
  Host host_;
  QP_Interface rec_;
  const QP_Interface *saved_ = nullptr;
};

// The adapter set up as a conversion leaves it: index map, data record and
// an MCP with the adapter's record installed.
struct Adapter {
  QP_MCP_Data data;
  MCP *mcp;
  MCP_Interface rec;
  // The installed record points at this object's own data member, so an Adapter must stay where it
  // was constructed and must not be copied.
  explicit Adapter(QP *qp) {
    memset(&data, 0, sizeof data);
    data.qp = qp;
    data.n = qp->n;
    data.nnz = qp->nnz;
    // Also writes the number of extra variables to data.e, so it has to run before the MCP is
    // created. Each extra adds one variable, one row and one matrix entry.
    data.map = CNS_MCP_CreateIndexMap(qp->l, qp->u, qp->n, &data.e);
    mcp = MCP_Create(data.n + data.e, data.nnz + data.e);
    data.mcp = mcp;
    // Works on a copy, because the data pointer differs per adapter while QP_MCP_InterfaceRecord
    // is shared.
    MCP_Interface record = QP_MCP_InterfaceRecord;
    record.data = &data;
    MCP_SetInterface(mcp, &record);
    // Reads the record back from the MCP, so the tests call the slots as they were installed.
    MCP_GetInterface(mcp, &rec);
  }
  ~Adapter() {
    MCP_Destroy(mcp);
    IDenseVector_Destroy(data.map);
  }
  // Full point and dimensions as the MCP evaluation sets them before a slot.
  void Prepare(const std::vector<double> &z) {
    const int size = (int)z.size();
    DenseVector_SetSize(mcp->X, size);
    for (int i = 0; i < size; ++i) mcp->X->data[i] = z[i];
    Evaluation_SetDimension(mcp->evaluation, size);
    // The count is set to the full capacity, not to a real number of entries; the Jacobian slot
    // test checks that this value is still there afterwards.
    Evaluation_SetNonzeros(mcp->evaluation, mcp->evaluation->J->maxNonzeros);
  }
};

const std::vector<double> kFreeL = {-kInf, -kInf, -kInf}, kFreeU = {kInf, kInf, kInf};

}  // namespace

// ---- The QP operations ----------------------------------------------------

TEST_F(QpTest, AccessorsReturnTheWorkingVectors) {
  QpRecord r(3, 5, {0, -kInf, 1}, {2, kInf, 1}, {1, 2, 1});
  // Compares pointers: the accessors hand out the QP's own vectors, so writing through a result
  // changes the QP.
  EXPECT_EQ(QP_GetLowerBounds(&r.qp), r.qp.l);
  EXPECT_EQ(QP_GetUpperBounds(&r.qp), r.qp.u);
  EXPECT_EQ(QP_GetPoint(&r.qp), r.qp.x);
}

TEST_F(QpTest, EvaluateFunctionWritesFAtThePoint) {
  QpRecord r(3, 5, kFreeL, kFreeU, {0, 0, 0});
  DenseVector *x = QpRecord::Filled(3, {1.0, 2.0, -1.0});
  Evaluation *e = Evaluation_Create(3, 8);
  ASSERT_EQ(QP_EvaluateFunction(&r.qp, x, e), 1);
  EXPECT_EQ(host_.functionN, 3);
  // The evaluation leaves its point in the QP's full vector X.
  EXPECT_EQ(Values(r.qp.X), Values(x));
  EXPECT_EQ(Values(e->F), (std::vector<double>{2.0, 3.0, 6.0}));
  EXPECT_EQ(e->n, 3);
  // Two domain errors still give 0: the function reports failure, not the count.
  host_.errors = 2;
  EXPECT_EQ(QP_EvaluateFunction(&r.qp, x, e), 0);
  Evaluation_Destroy(e);
  DenseVector_Destroy(x);
}

TEST_F(QpTest, EvaluateJacobianAddsTheMissingDiagonal) {
  QpRecord r(3, 5, kFreeL, kFreeU, {0, 0, 0});
  DenseVector *x = QpRecord::Filled(3, {1.0, 2.0, -1.0});
  Evaluation *e = Evaluation_Create(3, 8);
  ASSERT_EQ(QP_EvaluateJacobian(&r.qp, x, e), 1);
  EXPECT_EQ(host_.jacobianN, 3);
  EXPECT_EQ(Values(e->F), (std::vector<double>{2.0, 3.0, 6.0}));
  EXPECT_EQ(e->n, 3);
  // The host's five entries plus a stored zero at (2, 2), the one diagonal position its matrix
  // lacks. The QP's own J keeps the five.
  EXPECT_EQ(e->nonzeros, 6);
  EXPECT_EQ(r.qp.J->nonzeros, 5);
  EXPECT_EQ(r.qp.J->rows, 3);
  EXPECT_EQ(r.qp.J->cols, 3);
  EXPECT_EQ(Dense(3, e->J->col->data, e->J->len->data, e->J->row->data, e->J->data->data),
            (std::vector<double>{2, 1, 0, 0, 0, 4, 1, 0, 5}));
  // Dense() cannot tell a stored zero from an absent entry, so the length of column 2 is checked
  // as well: the added diagonal and the 4 in row 3.
  EXPECT_EQ(e->J->len->data[1], 2);
  EXPECT_TRUE(e->J->flags & SPARSEMATRIX_DIAGONAL);
  host_.errors = 1;
  EXPECT_EQ(QP_EvaluateJacobian(&r.qp, x, e), 0);
  Evaluation_Destroy(e);
  DenseVector_Destroy(x);
}

// Body of a death test. It leaves QP_CurrentInterface on a local record, which is acceptable only
// because the process ends inside the evaluation.
void EvaluateMalformedQpJacobian() {
  RouteErrorsToStderr();
  Host host;
  host.raw = [](int *nnz, int *col, int *len, int *row, double *val) {
    // Columns 2 and 3 are empty but have valid starts, so the row index 0 in column 1 is the entry
    // that gets reported.
    col[0] = 1, len[0] = 1, col[1] = 2, len[1] = 0, col[2] = 2, len[2] = 0;
    row[0] = 0;
    *nnz = 1;
  };
  QP_Interface rec = host.Interface();
  QP_CurrentInterface = &rec;
  QpRecord r(3, 5, kFreeL, kFreeU, {0, 0, 0});
  Evaluation *e = Evaluation_Create(3, 8);
  QP_EvaluateJacobian(&r.qp, r.qp.x, e);
}

TEST_F(QpTest, MalformedHostJacobianEndsTheProcess) {
  EXPECT_EXIT(EvaluateMalformedQpJacobian(), ::testing::ExitedWithCode(255),
              "QP: Jacobian evaluation: column 1, entry 1: row index 0 outside 1 \\.\\. 3\\.\n");
}

void EvaluateWithoutSlots() {
  // An installed record whose slots are all null, which is a different case from having no record.
  static const QP_Interface empty = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr};
  QP_CurrentInterface = &empty;
  QpRecord r(1, 1, {0}, {1}, {0});
  Evaluation *e = Evaluation_Create(1, 2);
  QP_EvaluateFunction(&r.qp, r.qp.x, e);
}

TEST_F(QpTest, EvaluationWithoutItsSlotIsAFatalMisuse) {
  EXPECT_EXIT(EvaluateWithoutSlots(), ::testing::ExitedWithCode(255),
              "FATAL ERROR.*QP\\([0-9]+\\): EvaluateFunction: null element");
}

TEST_F(QpTest, NamesComeFromTheSlotsOrTheDefaults) {
  QpRecord r(3, 5, kFreeL, kFreeU, {0, 0, 0});
  char buf[32];
  // Without name slots the name is built from the index alone, padded to width 5; index 7 works
  // although the QP has three variables.
  QP_GetVariableName(&r.qp, 7, buf, sizeof buf);
  EXPECT_STREQ(buf, "x[    7]");
  QP_GetConstraintName(&r.qp, 12, buf, sizeof buf);
  EXPECT_STREQ(buf, "f[   12]");
  host_.names = {"a", "b", "c"};
  Reinstall();
  QP_GetVariableName(&r.qp, 2, buf, sizeof buf);
  EXPECT_STREQ(buf, "v_b");
  // A buffer of 3 holds two characters and the null, so "c_c" is cut to "c_".
  QP_GetConstraintName(&r.qp, 3, buf, 3);
  EXPECT_STREQ(buf, "c_");
}

// ---- The adapter ------------------------------------------------------------

TEST_F(QpTest, AdapterRecordHoldsTheSixSlotsOnly) {
  const MCP_Interface &rec = QP_MCP_InterfaceRecord;
  EXPECT_EQ(rec.problem_size, &QP_MCP_Problem_Size);
  EXPECT_EQ(rec.bounds, &QP_MCP_Bounds);
  EXPECT_EQ(rec.function_evaluation, &QP_MCP_Func_Eval);
  EXPECT_EQ(rec.jacobian_evaluation, &QP_MCP_Jac_Eval);
  EXPECT_EQ(rec.variable_name, &QP_MCP_Var_Name);
  EXPECT_EQ(rec.constraint_name, &QP_MCP_Con_Name);
  // Slots the adapter does not serve are null, not stubs.
  EXPECT_EQ(rec.reserved, nullptr);
  EXPECT_EQ(rec.start, nullptr);
  EXPECT_EQ(rec.finish, nullptr);
  EXPECT_EQ(rec.basis, nullptr);
}

TEST_F(QpTest, AdapterSizesAndBoundsAppendFreeExtras) {
  // Variable 1 is free and needs no extra; the boxed variable 2 and the upper-bounded variable 3
  // get one each, so e = 2.
  QpRecord r(3, 5, {-kInf, 0.0, -kInf}, {kInf, 5.0, 4.0}, {0.5, 1.5, -0.5});
  Adapter a(&r.qp);
  EXPECT_EQ(a.data.e, 2);
  int n = 0, nnz = 0;
  a.rec.problem_size(a.rec.data, &n, &nnz);
  EXPECT_EQ(n, 5);
  // 8 + 2 = 10, one matrix entry per extra.
  EXPECT_EQ(nnz, r.qp.nnz + 2);
  double x[5], l[5], u[5];
  a.rec.bounds(a.rec.data, 5, x, l, u);
  // The extras start at 0 and follow the QP's variables, whose point and bounds are passed on
  // unchanged.
  EXPECT_EQ(std::vector<double>(x, x + 5), (std::vector<double>{0.5, 1.5, -0.5, 0, 0}));
  EXPECT_EQ(std::vector<double>(l, l + 5),
            (std::vector<double>{-kInf, 0.0, -kInf, -kInf, -kInf}));
  EXPECT_EQ(std::vector<double>(u, u + 5), (std::vector<double>{kInf, 5.0, 4.0, kInf, kInf}));
}

TEST_F(QpTest, AdapterNamesExtraVariablesAndTheirRows) {
  host_.names = {"a", "b", "c"};
  Reinstall();
  QpRecord r(3, 5, {-kInf, 0.0, -kInf}, {kInf, 5.0, kInf}, {0, 0, 0});
  // Row 2 belongs to the extra variable and the QP's constraint 2 has moved to row 4. Variables
  // keep their places, so variable 4 is the extra, named by its ordinal 1 and not by variable 2,
  // which it belongs to.
  Adapter a(&r.qp);  // map (1, 4, 3, 2)
  char buf[32];
  a.rec.variable_name(a.rec.data, 4, buf, sizeof buf);
  EXPECT_STREQ(buf, "y(1)");
  a.rec.variable_name(a.rec.data, 3, buf, sizeof buf);
  EXPECT_STREQ(buf, "v_c");
  a.rec.constraint_name(a.rec.data, 2, buf, sizeof buf);
  EXPECT_STREQ(buf, "s(1)");
  a.rec.constraint_name(a.rec.data, 4, buf, sizeof buf);
  EXPECT_STREQ(buf, "c_b");
}

TEST_F(QpTest, AdapterFunctionSlotMovesFAndNegatesTheExtras) {
  QpRecord r(3, 5, {-kInf, 0.0, -kInf}, {kInf, 5.0, kInf}, {0, 0, 0});
  Adapter a(&r.qp);
  a.Prepare({1.0, 2.0, -1.0, 7.0});
  ASSERT_EQ(a.rec.function_evaluation(a.rec.data, 4, MCP_GetX(a.mcp), MCP_GetF(a.mcp)), 0);
  // The host's F is (2, 3, 6). Its second value moves to row 4 by the map, and row 2 becomes the
  // negated extra variable, -7.
  EXPECT_EQ(std::vector<double>(MCP_GetF(a.mcp), MCP_GetF(a.mcp) + 4),
            (std::vector<double>{2.0, -7.0, 6.0, 3.0}));
  // The QP part is evaluated with three variables, but the MCP's vectors must come back with size
  // 4.
  EXPECT_EQ(a.mcp->evaluation->F->size, 4);
  EXPECT_EQ(a.mcp->X->size, 4);
  // Unlike the QP operation, the slot passes the host's error count on.
  host_.errors = 1;
  EXPECT_EQ(a.rec.function_evaluation(a.rec.data, 4, MCP_GetX(a.mcp), MCP_GetF(a.mcp)), 1);
}

TEST_F(QpTest, AdapterJacobianSlotMapsRowsAddsColumnsAndRestoresTheShape) {
  struct Case {
    std::vector<double> l, u;
    int size;
    std::vector<double> expected;
    int flags;
  } cases[] = {
      // Variable 2 bounded: map (1, 4, 3, 2); the diagonal flag is cleared.
      {{-kInf, 0.0, -kInf},
       {kInf, 5.0, kInf},
       4,
       {2, 0, 0, 1, 0, 0, 4, 0, 1, 0, 5, 0, 0, -1, 0, 0},
       0},
      // All free: the copy with its flags as it is.
      {kFreeL, kFreeU, 3, {2, 1, 0, 0, 0, 4, 1, 0, 5}, SPARSEMATRIX_DIAGONAL | SPARSEMATRIX_COMPACT},
  };
  for (const Case &c : cases) {
    QpRecord r(3, 5, c.l, c.u, {0, 0, 0});
    Adapter a(&r.qp);
    std::vector<double> z = {1.0, 2.0, -1.0, 7.0};
    // Drops the extra's value in the all-free case, where the MCP has three variables.
    z.resize(c.size);
    a.Prepare(z);
    SparseMatrix *J = a.mcp->evaluation->J;
    const int capacity = J->maxNonzeros;
    // Holds the capacity on entry and the real entry count on return.
    int nnz = capacity;
    ASSERT_EQ(a.rec.jacobian_evaluation(a.rec.data, c.size, MCP_GetX(a.mcp), 1, MCP_GetF(a.mcp),
                                        &nnz, J->col->data, J->len->data, J->row->data,
                                        J->data->data),
              0);
    // Six entries of the QP with its added diagonal, plus one per extra: 7 for the bounded case, 6
    // for the free one.
    EXPECT_EQ(nnz, 6 + c.size - 3);
    EXPECT_EQ(Dense(c.size, J->col->data, J->len->data, J->row->data, J->data->data),
              c.expected);
    // The shape on entry: rows, columns and the entry count the MCP set.
    EXPECT_EQ(J->rows, c.size);
    EXPECT_EQ(J->cols, c.size);
    EXPECT_EQ(J->nonzeros, capacity);
    EXPECT_EQ(J->flags, c.flags);
  }
}

// Reaches the same numbers as the two slot tests, but through MCP_EvaluateJacobian, so the sizes,
// the installed record and the copy into e are exercised together.
TEST_F(QpTest, AdapterServesTheMcpEvaluation) {
  QpRecord r(3, 5, {-kInf, 0.0, -kInf}, {kInf, 5.0, kInf}, {0, 0, 0});
  Adapter a(&r.qp);
  a.mcp->fullN = a.mcp->n = 4;  // as the presolve driver leaves an unreduced problem
  a.mcp->nnz = r.qp.nnz + 1;
  DenseVector *z = QpRecord::Filled(4, {1.0, 2.0, -1.0, 7.0});
  Evaluation *e = Evaluation_Create(4, 4 + a.mcp->nnz);
  ASSERT_EQ(MCP_EvaluateJacobian(a.mcp, z, e), 1);
  // Five host entries, the stored zero of column 2 and the -1 of the extra variable.
  EXPECT_EQ(a.mcp->evaluation->nonzeros, 7);
  std::vector<double> D = Dense(4, e->J->col->data, e->J->len->data, e->J->row->data,
                                e->J->data->data);
  EXPECT_EQ(D, (std::vector<double>{2, 0, 0, 1, 0, 0, 4, 0, 1, 0, 5, 0, 0, -1, 0, 0}));
  EXPECT_EQ(Values(e->F), (std::vector<double>{2.0, -7.0, 6.0, 3.0}));
  Evaluation_Destroy(e);
  DenseVector_Destroy(z);
}
