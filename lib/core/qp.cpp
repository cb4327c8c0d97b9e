// The QP record's accessors, evaluation and names, and the MCP_Interface
// slots of the QP adapter (see core/qp.h).
#include "core/qp.h"

#include "core/cns.h"
#include "core/cns_adapter.h"
#include "core/error.h"
#include "core/mcp.h"
#include "core/mcp_evaluation.h"

namespace {

// The built-in current record: every slot empty.
const QP_Interface emptyInterface = {NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

QP_MCP_Data *AdapterData(void *data) { return (QP_MCP_Data *)data; }

// The QP evaluations as adapter evaluators.
int EvaluateQpFunction(void *problem, const DenseVector *x, Evaluation *e) {
  return QP_EvaluateFunction((QP *)problem, x, e);
}
int EvaluateQpJacobian(void *problem, const DenseVector *x, Evaluation *e) {
  return QP_EvaluateJacobian((QP *)problem, x, e);
}

// The slot arrives cast to an object pointer so that one check serves every callback type. The
// operation name tells which evaluation lacked its callback, since the reported line is the one in
// this helper.
void RequireSlot(const void *slot, const char *operation) {
  if (slot == NULL) Fatal(TOLMIR_INTERNAL_FORMAT, "QP", __LINE__, operation, "null element");
}

}  // namespace

const QP_Interface *QP_CurrentInterface = &emptyInterface;

// Filled by position, so the order here must follow the MCP_Interface declaration. The leading
// null is the data member, which the slots below cast to QP_MCP_Data; it has to be set before any
// of them runs.
MCP_Interface QP_MCP_InterfaceRecord = {
    NULL,            QP_MCP_Problem_Size, QP_MCP_Bounds, QP_MCP_Func_Eval, QP_MCP_Jac_Eval, NULL,
    NULL,            NULL,                QP_MCP_Var_Name, QP_MCP_Con_Name, NULL};

// ---- QP operations ----------------------------------------------------------

extern "C" DenseVector *QP_GetPoint(QP *qp) { return qp->x; }
extern "C" DenseVector *QP_GetLowerBounds(QP *qp) { return qp->l; }
extern "C" DenseVector *QP_GetUpperBounds(QP *qp) { return qp->u; }

// The callback gets the record's own copy X, never the caller's vector. F is copied into e even
// when the callback reports a domain error, so the return value alone tells whether it is usable.
extern "C" int QP_EvaluateFunction(QP *qp, const DenseVector *x, Evaluation *e) {
  const QP_Interface *iface = QP_CurrentInterface;
  RequireSlot((const void *)iface->function_evaluation, "EvaluateFunction");
  DenseVector_Clone(qp->X, x, NULL);
  DenseVector_SetSize(qp->F, qp->n);
  int d = iface->function_evaluation(iface->data, qp->n, DenseVector_Array(qp->X),
                                     DenseVector_Array(qp->F));
  DenseVector_Clone(Evaluation_GetF(e), qp->F, NULL);
  Evaluation_SetDimension(e, qp->fullN);
  // The callback reports 0 for success while this function returns 1 for it; QP_MCP_Func_Eval
  // turns the sense round again for the MCP.
  return d == 0 ? 1 : 0;
}

extern "C" int QP_EvaluateJacobian(QP *qp, const DenseVector *x, Evaluation *e) {
  const QP_Interface *iface = QP_CurrentInterface;
  RequireSlot((const void *)iface->jacobian_evaluation, "EvaluateJacobian");
  SparseMatrix *J = qp->J;
  SparseMatrix_SetRows(J, qp->fullN);
  SparseMatrix_SetCols(J, qp->fullN);
  DenseVector_Clone(qp->X, x, NULL);
  DenseVector_SetSize(qp->F, qp->fullN);
  // J ends with the flags cleared, so the copy adds every missing diagonal
  // entry.
  int d = MCP_CallHostJacobian(iface->jacobian_evaluation, iface->data, qp->n,
                               DenseVector_Array(qp->X), DenseVector_Array(qp->F), J, qp->fullN,
                               0, "QP");
  DenseVector_Clone(Evaluation_GetF(e), qp->F, NULL);
  SparseMatrix *eJ = Evaluation_GetJ(e);
  CNS_CopyWithDiagonal(eJ, J, qp->fullN, "QP", "EvaluateJacobian");
  Evaluation_SetDimension(e, qp->n);
  // Counted on eJ after the copy, because the added diagonal entries make it larger than J's own
  // count. With 5 entries in J and 2 columns lacking a diagonal, e records 7.
  Evaluation_SetNonzeros(e, SparseMatrix_GetNonzeros(eJ));
  return d == 0 ? 1 : 0;
}

extern "C" void QP_GetVariableName(QP *qp, int i, char *buf, int len) {
  const QP_Interface *iface = QP_CurrentInterface;
  // An empty slot selects the numbered default, so index 3 gives "x[    3]".
  MCP_WriteName(iface->variable_name, iface->data, "x[%5d]", i, buf, len);
}

extern "C" void QP_GetConstraintName(QP *qp, int i, char *buf, int len) {
  const QP_Interface *iface = QP_CurrentInterface;
  MCP_WriteName(iface->constraint_name, iface->data, "f[%5d]", i, buf, len);
}

// ---- Adapter slots ----------------------------------------------------------

extern "C" void QP_MCP_Problem_Size(void *data, int *n, int *nnz) {
  // Each extra variable adds one column holding a single entry, so the same e is added to both
  // counts: n = 3, nnz = 5, e = 2 gives 5 and 7.
  QP_MCP_Data *a = AdapterData(data);
  *n = a->n + a->e;
  *nnz = a->nnz + a->e;
}

extern "C" void QP_MCP_Bounds(void *data, int n, double *x, double *l, double *u) {
  QP_MCP_Data *a = AdapterData(data);
  CNS_MCP_WriteBounds(QP_GetPoint(a->qp), QP_GetLowerBounds(a->qp), QP_GetUpperBounds(a->qp),
                      a->n, a->e, x, l, u);
}

extern "C" int QP_MCP_Func_Eval(void *data, int n, const double *x, double *f) {
  QP_MCP_Data *a = AdapterData(data);
  // The evaluation works on the MCP's own storage, reached through a->mcp, so x and f are only
  // checked to be those very arrays.
  CNS_MCP_RequireOwnArrays(a->mcp, x, f, NULL, NULL, NULL, NULL, "QP_MCP", "QP_MCP_Func_Eval");
  int r = CNS_MCP_EvaluateAtPoint(a->mcp, a->map, a->n, a->e, EvaluateQpFunction, a->qp, f);
  // A result of 1 means success here, whereas the MCP slot returns nonzero for a domain error.
  return r == 1 ? 0 : 1;
}

extern "C" int QP_MCP_Jac_Eval(void *data, int n, const double *x, int wantf, double *f,
                               int *nnz, int *col_start, int *col_len, int *row, double *value) {
  QP_MCP_Data *a = AdapterData(data);
  CNS_MCP_RequireOwnArrays(a->mcp, x, f, col_start, col_len, row, value, "QP_MCP",
                           "QP_MCP_Jac_Eval");
  SparseMatrix *J = Evaluation_GetJ(MCP_GetOriginalEvaluation(a->mcp));
  // Rows, columns and count are saved before the evaluation and the column appending can change
  // them, and are put back at the end.
  const int rows = SparseMatrix_GetRows(J);
  const int cols = SparseMatrix_GetCols(J);
  const int entries = SparseMatrix_GetNonzeros(J);
  // A null f tells the shared routine that the caller did not ask for function values.
  int r = CNS_MCP_EvaluateAtPoint(a->mcp, a->map, a->n, a->e, EvaluateQpJacobian, a->qp,
                                  wantf ? f : NULL);
  *nnz = CNS_MCP_AppendExtraColumns(J, a->map, a->n, a->e, col_start, col_len, row, value,
                                    "QP_MCP", "QP_MCP_Jac_Eval");
  // The shape the MCP evaluation prepared; it stores the returned count.
  SparseMatrix_SetRows(J, rows);
  SparseMatrix_SetCols(J, cols);
  SparseMatrix_SetNonzeros(J, entries);
  // The appended columns hold only their -1 entry, so flags describing the QP's Jacobian alone no
  // longer fit the larger matrix.
  if (a->e > 0) SparseMatrix_SetFlags(J, 0);
  return r == 1 ? 0 : 1;
}

extern "C" void QP_MCP_Var_Name(void *data, int i, char *buf, int len) {
  QP_MCP_Data *a = AdapterData(data);
  // The QP's variables come first and the extras follow: with n = 3, index 5 is named y(2).
  if (i > a->n) {
    MCP_WriteName(NULL, NULL, "y(%d)", i - a->n, buf, len);
  } else {
    QP_GetVariableName(a->qp, i, buf, len);
  }
}

extern "C" void QP_MCP_Con_Name(void *data, int i, char *buf, int len) {
  QP_MCP_Data *a = AdapterData(data);
  // Rows are permuted, so the name must be looked up through the map. With n = 3, a row mapped to
  // 2 takes the QP's second constraint name and one mapped to 4 becomes s(1).
  int m = IDenseVector_Value(a->map, i);
  if (m > a->n) {
    MCP_WriteName(NULL, NULL, "s(%d)", m - a->n, buf, len);
  } else {
    QP_GetConstraintName(a->qp, m, buf, len);
  }
}
