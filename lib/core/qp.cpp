// The QP record's accessors, evaluation and names, and the MCP_Interface
// slots of the QP adapter (see core/qp.h).
#include "core/qp.h"

#include <stdio.h>
#include <string.h>

#include "core/cns.h"
#include "core/error.h"
#include "core/general_options.h"
#include "core/mcp.h"

namespace {

// The built-in current record: every slot empty.
const QP_Interface emptyInterface = {NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

QP_MCP_Data *AdapterData(void *data) { return (QP_MCP_Data *)data; }

// Writes the slot's name, or the default format with i; the buffer is
// terminated at its last byte after a slot.
void WriteName(void (*slot)(void *, int, char *, int), void *data, const char *format, int i,
               char *buf, int len) {
  if (buf == NULL || len <= 0) return;
  if (slot != NULL) {
    slot(data, i, buf, len);
    buf[len - 1] = '\0';
  } else {
    snprintf(buf, (size_t)len, format, i);
  }
}

// The adapter slots work in place on the MCP's own point, F and Jacobian.
void RequireOwnArrays(const QP_MCP_Data *a, const double *x, const double *f,
                      const int *col_start, const int *col_len, const int *row,
                      const double *value, const char *slot) {
  const MCP *mcp = a->mcp;
  const Evaluation *ev = mcp->evaluation;
  const SparseMatrix *J = Evaluation_GetJ(ev);
  int own = x == DenseVector_Array(mcp->X) && f == DenseVector_Array(Evaluation_GetF(ev));
  if (col_start != NULL) {
    own = own && col_start == IDenseVector_Array(SparseMatrix_GetColArray(J)) &&
          col_len == IDenseVector_Array(SparseMatrix_GetLenArray(J)) &&
          row == IDenseVector_Array(SparseMatrix_GetRowArray(J)) &&
          value == DenseVector_Array(SparseMatrix_GetDataArray(J));
  }
  if (!own) Fatal(TOLMIR_INTERNAL_FORMAT, "QP_MCP", __LINE__, slot, "arrays are not the MCP's own");
}

// Moves F of the QP (f[1..n]) to its MCP rows and writes -y(k) into the row
// of each bounded variable; in place, as map[i] is i or beyond n.
void MapFunction(const QP_MCP_Data *a, double *f, const double *X) {
  const int *map = IDenseVector_Array(a->map);
  for (int i = 1; i <= a->n; ++i) f[map[i - 1] - 1] = f[i - 1];
  for (int k = 1; k <= a->e; ++k) f[map[a->n + k - 1] - 1] = -X[a->n + k - 1];
}

void RequireSlot(const void *slot, const char *operation) {
  if (slot == NULL) Fatal(TOLMIR_INTERNAL_FORMAT, "QP", __LINE__, operation, "null element");
}

}  // namespace

const QP_Interface *QP_CurrentInterface = &emptyInterface;

MCP_Interface QP_MCP_InterfaceRecord = {
    NULL,            QP_MCP_Problem_Size, QP_MCP_Bounds, QP_MCP_Func_Eval, QP_MCP_Jac_Eval, NULL,
    NULL,            NULL,                QP_MCP_Var_Name, QP_MCP_Con_Name, NULL};

// ---- QP operations ----------------------------------------------------------

extern "C" DenseVector *QP_GetPoint(QP *qp) { return qp->x; }
extern "C" DenseVector *QP_GetLowerBounds(QP *qp) { return qp->l; }
extern "C" DenseVector *QP_GetUpperBounds(QP *qp) { return qp->u; }

extern "C" int QP_EvaluateFunction(QP *qp, const DenseVector *x, Evaluation *e) {
  const QP_Interface *iface = QP_CurrentInterface;
  RequireSlot((const void *)iface->function_evaluation, "EvaluateFunction");
  DenseVector_Clone(qp->X, x, NULL);
  DenseVector_SetSize(qp->F, qp->n);
  int d = iface->function_evaluation(iface->data, qp->n, DenseVector_Array(qp->X),
                                     DenseVector_Array(qp->F));
  DenseVector_Clone(Evaluation_GetF(e), qp->F, NULL);
  Evaluation_SetDimension(e, qp->fullN);
  return d == 0 ? 1 : 0;
}

extern "C" int QP_EvaluateJacobian(QP *qp, const DenseVector *x, Evaluation *e) {
  const QP_Interface *iface = QP_CurrentInterface;
  RequireSlot((const void *)iface->jacobian_evaluation, "EvaluateJacobian");
  SparseMatrix *J = qp->J;
  const int capacity = SparseMatrix_GetMaxNonzeros(J);
  SparseMatrix_SetRows(J, qp->fullN);
  SparseMatrix_SetCols(J, qp->fullN);
  SparseMatrix_SetNonzeros(J, capacity);
  DenseVector_Clone(qp->X, x, NULL);
  DenseVector_SetSize(qp->F, qp->fullN);
  int count = capacity;
  int d = iface->jacobian_evaluation(iface->data, qp->n, DenseVector_Array(qp->X), 1,
                                     DenseVector_Array(qp->F), &count,
                                     IDenseVector_Array(SparseMatrix_GetColArray(J)),
                                     IDenseVector_Array(SparseMatrix_GetLenArray(J)),
                                     IDenseVector_Array(SparseMatrix_GetRowArray(J)),
                                     DenseVector_Array(SparseMatrix_GetDataArray(J)));
  CNS_CheckHostJacobian(J, qp->fullN, capacity, count);
  SparseMatrix_SetNonzeros(J, count);
  // Nothing is known of the host's layout: the copy adds every missing
  // diagonal entry.
  SparseMatrix_SetFlags(J, 0);
  DenseVector_Clone(Evaluation_GetF(e), qp->F, NULL);
  SparseMatrix *eJ = Evaluation_GetJ(e);
  CNS_CopyWithDiagonal(eJ, J, qp->fullN, "QP", "EvaluateJacobian");
  Evaluation_SetDimension(e, qp->n);
  Evaluation_SetNonzeros(e, SparseMatrix_GetNonzeros(eJ));
  return d == 0 ? 1 : 0;
}

extern "C" void QP_GetVariableName(QP *qp, int i, char *buf, int len) {
  const QP_Interface *iface = QP_CurrentInterface;
  WriteName(iface->variable_name, iface->data, "x[%5d]", i, buf, len);
}

extern "C" void QP_GetConstraintName(QP *qp, int i, char *buf, int len) {
  const QP_Interface *iface = QP_CurrentInterface;
  WriteName(iface->constraint_name, iface->data, "f[%5d]", i, buf, len);
}

// ---- Adapter slots ----------------------------------------------------------

extern "C" void QP_MCP_Problem_Size(void *data, int *n, int *nnz) {
  QP_MCP_Data *a = AdapterData(data);
  *n = a->n + a->e;
  *nnz = a->nnz + a->e;
}

extern "C" void QP_MCP_Bounds(void *data, int n, double *x, double *l, double *u) {
  QP_MCP_Data *a = AdapterData(data);
  const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
  const double *qx = DenseVector_Array(QP_GetPoint(a->qp));
  const double *ql = DenseVector_Array(QP_GetLowerBounds(a->qp));
  const double *qu = DenseVector_Array(QP_GetUpperBounds(a->qp));
  for (int i = 0; i < a->n; ++i) {
    x[i] = qx[i];
    l[i] = ql[i];
    u[i] = qu[i];
  }
  for (int i = a->n; i < a->n + a->e; ++i) {
    x[i] = 0.0;
    l[i] = -inf;
    u[i] = inf;
  }
}

extern "C" int QP_MCP_Func_Eval(void *data, int n, const double *x, double *f) {
  QP_MCP_Data *a = AdapterData(data);
  RequireOwnArrays(a, x, f, NULL, NULL, NULL, NULL, "QP_MCP_Func_Eval");
  DenseVector *X = MCP_GetOriginalPoint(a->mcp);
  Evaluation *ev = MCP_GetOriginalEvaluation(a->mcp);
  const int fSize = DenseVector_GetSize(Evaluation_GetF(ev));
  const int xSize = DenseVector_GetSize(X);
  DenseVector_SetSize(X, a->n);
  int r = QP_EvaluateFunction(a->qp, X, ev);
  DenseVector_SetSize(X, xSize);
  MapFunction(a, f, DenseVector_Array(X));
  Evaluation_SetDimension(ev, fSize);
  return r == 1 ? 0 : 1;
}

extern "C" int QP_MCP_Jac_Eval(void *data, int n, const double *x, int wantf, double *f,
                               int *nnz, int *col_start, int *col_len, int *row, double *value) {
  QP_MCP_Data *a = AdapterData(data);
  RequireOwnArrays(a, x, f, col_start, col_len, row, value, "QP_MCP_Jac_Eval");
  DenseVector *X = MCP_GetOriginalPoint(a->mcp);
  Evaluation *ev = MCP_GetOriginalEvaluation(a->mcp);
  SparseMatrix *J = Evaluation_GetJ(ev);
  const int rows = SparseMatrix_GetRows(J);
  const int cols = SparseMatrix_GetCols(J);
  const int entries = SparseMatrix_GetNonzeros(J);
  const int fSize = DenseVector_GetSize(Evaluation_GetF(ev));
  const int xSize = DenseVector_GetSize(X);
  DenseVector_SetSize(X, a->n);
  int r = QP_EvaluateJacobian(a->qp, X, ev);
  DenseVector_SetSize(X, xSize);
  if (wantf) MapFunction(a, f, DenseVector_Array(X));
  Evaluation_SetDimension(ev, fSize);

  const int c = SparseMatrix_GetNonzeros(J);
  if ((long long)c + a->e > (long long)SparseMatrix_GetMaxNonzeros(J) || a->n + a->e > J->maxCols) {
    Error(TOLMIR_INTERNAL_FORMAT, "QP_MCP", __LINE__, "QP_MCP_Jac_Eval",
          "evaluation record too small");
  }
  *nnz = c;
  const int *map = IDenseVector_Array(a->map);
  for (int j = 1; j <= a->n; ++j) {
    for (int p = col_start[j - 1]; p < col_start[j - 1] + col_len[j - 1]; ++p) {
      row[p - 1] = map[row[p - 1] - 1];
    }
  }
  for (int k = 1; k <= a->e; ++k) {
    *nnz += 1;
    col_start[a->n + k - 1] = *nnz;
    col_len[a->n + k - 1] = 1;
    row[*nnz - 1] = map[a->n + k - 1];
    value[*nnz - 1] = -1.0;
  }
  // The shape the MCP evaluation prepared; it stores the returned count.
  SparseMatrix_SetRows(J, rows);
  SparseMatrix_SetCols(J, cols);
  SparseMatrix_SetNonzeros(J, entries);
  if (a->e > 0) SparseMatrix_SetFlags(J, 0);
  return r == 1 ? 0 : 1;
}

extern "C" void QP_MCP_Var_Name(void *data, int i, char *buf, int len) {
  QP_MCP_Data *a = AdapterData(data);
  if (i > a->n) {
    if (buf != NULL && len > 0) snprintf(buf, (size_t)len, "y(%d)", i - a->n);
  } else {
    QP_GetVariableName(a->qp, i, buf, len);
  }
}

extern "C" void QP_MCP_Con_Name(void *data, int i, char *buf, int len) {
  QP_MCP_Data *a = AdapterData(data);
  int m = IDenseVector_Value(a->map, i);
  if (m > a->n) {
    if (buf != NULL && len > 0) snprintf(buf, (size_t)len, "s(%d)", m - a->n);
  } else {
    QP_GetConstraintName(a->qp, m, buf, len);
  }
}
