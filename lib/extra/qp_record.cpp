// The QP record: life cycle, start, finish and the conversion to and from
// an MCP through the adapter of core/qp.h.
#include "extra/qp_record.h"

#include <stddef.h>

#include <string.h>

#include "core/cns_adapter.h"
#include "core/error.h"
#include "core/general_options.h"
#include "core/mcp_evaluation.h"
#include "core/memory.h"
#include "core/workspace.h"
#include "extra/record_support.h"
#include "tolmir_error.h"
#include "tolmir_solver.h"

namespace {

enum { NAME_LENGTH = 256 };

// Stands in for a null record, so QP_CurrentInterface can be dereferenced without a null test. Its
// empty slots then act as usual: optional callbacks are skipped, required ones end in Fatal.
const QP_Interface emptyInterface = {NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

double Infinity() { return GeneralOptions[OPT_INFINITY].doubleValue; }

int liveRecords = 0;  // QP records created and not yet destroyed

// F and J at X through the jacobian_evaluation slot (J full n by full n
// with its entry capacity, F of full n).  Returns the domain-error count.
int EvaluateAtX(QP *qp) {
  const QP_Interface *iface = QP_CurrentInterface;
  if (iface->jacobian_evaluation == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "QP", __LINE__, "Evaluate", "null element");
  }
  // F and J get their dimensions before the host call, since the callback fills the arrays of both
  // in place.
  SparseMatrix_SetRows(qp->J, qp->fullN);
  SparseMatrix_SetCols(qp->J, qp->fullN);
  DenseVector_SetSize(qp->F, qp->fullN);
  return MCP_CallHostJacobian(iface->jacobian_evaluation, iface->data, qp->fullN,
                              DenseVector_Array(qp->X), DenseVector_Array(qp->F), qp->J,
                              qp->fullN, 0, "QP");
}

// Evaluates once more so that F and J belong to the final X before the host's finish callback sees
// that point.
void FinishAtX(QP *qp) {
  EvaluateAtX(qp);
  const QP_Interface *iface = QP_CurrentInterface;
  if (iface->finish != NULL) iface->finish(iface->data, DenseVector_Array(qp->X));
}

}  // namespace

extern "C" {

void QP_SetInterface(const QP_Interface *record) {
  // The pointer itself is kept, not a copy, so the caller's record must outlive every use of it
  // here.
  QP_CurrentInterface = record != NULL ? record : &emptyInterface;
}

const QP_Interface *QP_GetInterface(void) { return QP_CurrentInterface; }

int QP_ModuleOption = 1;
void QP_SetOption(int option) {
  // The option is frozen while a record lives; a call made then is ignored without a message.
  if (liveRecords == 0) QP_ModuleOption = option;
}

QP *QP_Create(int n, int nnz) {
  // n and nnz go in by address, so the sizes used below are whatever Record_Allocate leaves in
  // them.
  QP *qp = Record_Allocate<QP>(&n, &nnz);
  qp->l = DenseVector_Create(n);
  qp->u = DenseVector_Create(n);
  qp->x = DenseVector_Create(n);
  qp->L = DenseVector_Create(n);
  qp->U = DenseVector_Create(n);
  qp->X = DenseVector_Create(n);
  qp->F = DenseVector_Create(n);
  qp->J = SparseMatrix_Create(n, n, nnz);
  // Takes a workspace reference that the last QP_Destroy gives back.
  Workspace_Create(n, nnz);
  ++liveRecords;
  return qp;
}

void QP_Destroy(QP *qp) {
  if (qp == NULL) return;
  // Post-decrement: with two references the test sees 2 and returns, leaving 1; the next call sees
  // 1 and goes on to free.
  if (qp->refcount-- > 1) return;
  DenseVector *vectors[] = {qp->l, qp->u, qp->x, qp->L, qp->U, qp->X, qp->F};
  for (DenseVector *v : vectors) DenseVector_Destroy(v);
  SparseMatrix_Destroy(qp->J);
  Memory_Free(qp);
  Workspace_Destroy();
  --liveRecords;
}

int QP_Reference(QP *qp) { return ++qp->refcount; }

void QP_Size(QP *qp, int n, int nnz) {
  // Must come first, because the resizes below read the capacities it updates in the record.
  Record_GrowCapacities(qp, n, nnz);
  DenseVector_Size(qp->l, qp->maxN);
  DenseVector_Size(qp->u, qp->maxN);
  DenseVector_Size(qp->x, qp->maxN);
  DenseVector_Size(qp->L, qp->fullMaxN);
  DenseVector_Size(qp->U, qp->fullMaxN);
  DenseVector_Size(qp->X, qp->fullMaxN);
  DenseVector_Size(qp->F, qp->fullMaxN);
  SparseMatrix_Size(qp->J, qp->fullMaxN, qp->fullMaxN, qp->fullMaxNnz);
  Workspace_Size(qp->fullMaxN, qp->fullMaxNnz);
}

void QP_Clone(QP *dst, const QP *src) {
  if (dst == src) return;
  QP_Size(dst, src->fullMaxN, src->fullMaxNnz);
  Record_CloneBoundsAndPoint(dst, src);
  DenseVector_Clone(dst->F, src->F, NULL);
  SparseMatrix_Clone(dst->J, src->J, NULL, NULL, 1);
  dst->problemClass = src->problemClass;
}

int QP_GetNumVariables(const QP *qp) { return qp->n; }
int QP_GetNumNonzeros(const QP *qp) { return qp->nnz; }
int QP_GetMaxNumVariables(const QP *qp) { return qp->maxN; }
int QP_GetMaxNumNonzeros(const QP *qp) { return qp->maxNnz; }
DenseVector *QP_GetOriginalPoint(const QP *qp) { return qp->X; }
DenseVector *QP_GetOriginalLowerBounds(const QP *qp) { return qp->L; }
DenseVector *QP_GetOriginalUpperBounds(const QP *qp) { return qp->U; }
int QP_GetProblemClass(const QP *qp) { return qp->problemClass; }
void QP_SetProblemClass(QP *qp, int problemClass) { qp->problemClass = problemClass; }

// Asks the host for sizes, bounds and a start, then checks and evaluates them. The working copies
// l, u, x and the counts n and nnz are set last, after both steps succeed.
int QP_Start(QP *qp) {
  const QP_Interface *iface = QP_CurrentInterface;
  if (iface->problem_size == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "QP", __LINE__, "Start", "null element");
  }
  if (iface->start != NULL) iface->start(iface->data);
  int n = 0, nnz = 0;
  iface->problem_size(iface->data, &n, &nnz);
  if (n < 0) n = 0;
  if (nnz < 0) nnz = 0;
  // Stays 0 on every early return, so a failed or empty start leaves no working variables.
  qp->n = 0;
  qp->fullN = Record_MaxInt(n, 1);
  qp->fullNnz = Record_MaxInt(nnz, 1);
  if (n == 0) return TERMINATION_SOLVED;
  if (nnz == 0) Warning("Empty jacobian.\n");

  QP_Size(qp, qp->fullN, qp->fullNnz);
  const double inf = Infinity();
  // Defaults of a free variable starting at 0, set before the callback so that the host need write
  // just what differs.
  DenseVector_Fill(qp->L, n, -inf);
  DenseVector_Fill(qp->U, n, inf);
  DenseVector_Fill(qp->X, n, 0.0);
  if (iface->bounds != NULL) {
    iface->bounds(iface->data, n, DenseVector_Array(qp->X), DenseVector_Array(qp->L),
                  DenseVector_Array(qp->U));
  }
  // Bounds are checked first because QP_EvaluateStart projects X onto them, which needs L <= U.
  int code = QP_CheckBounds(qp);
  if (code == QP_READY) code = QP_EvaluateStart(qp);
  if (code != QP_READY) return code;
  DenseVector_Clone(qp->l, qp->L, NULL);
  DenseVector_Clone(qp->u, qp->U, NULL);
  DenseVector_Clone(qp->x, qp->X, NULL);
  qp->n = n;
  // The sum is formed in double, so large counts cannot overflow int before Record_EntryCapacity
  // sees them.
  qp->nnz = Record_EntryCapacity(n, (double)qp->fullNnz + (double)n);
  return QP_READY;
}

int QP_CheckBounds(QP *qp) {
  const int n = qp->fullN;
  double *L = DenseVector_Array(qp->L), *U = DenseVector_Array(qp->U);
  Record_ClipBounds(n, L, U);
  int crossing = 0;
  char name[NAME_LENGTH];
  // The loop runs to the end so that each crossed pair gets its own warning. Equal bounds pass,
  // which allows fixed variables. Names are asked for with 1-based indices.
  for (int j = 0; j < n; ++j) {
    if (L[j] > U[j]) {
      QP_GetVariableName(qp, j + 1, name, NAME_LENGTH);
      Warning("%s: lb = %5.4e > %5.4e = ub\n", name, L[j], U[j]);
      ++crossing;
    }
  }
  return crossing > 0 ? (int)TERMINATION_INCONSISTENT_BOUNDS : (int)QP_READY;
}

int QP_EvaluateStart(QP *qp) {
  const int n = qp->fullN;
  const double inf = Infinity();
  double *L = DenseVector_Array(qp->L), *U = DenseVector_Array(qp->U);
  double *X = DenseVector_Array(qp->X);
  // The start is always projected onto the bounds.
  DenseVector_Mid(qp->X, qp->X, qp->L, qp->U);
  if (GeneralOptions[OPT_NONLINEAR_MODEL_USE_START].boolValue) {
    if (EvaluateAtX(qp) == 0) return QP_READY;
    Warning("F or dF/dx undefined at model start.\n");
    // This changes the global option, so later starts also skip the model's point until it is set
    // again.
    GeneralOptions[OPT_NONLINEAR_MODEL_USE_START].boolValue = 0;
  }
  // The fallback takes the finite lower bound, else the finite upper bound, else 0: bounds (2, 9)
  // give 2, (-inf, 4) give 4, and a free variable gives 0.
  for (int j = 0; j < n; ++j) X[j] = L[j] > -inf ? L[j] : (U[j] < inf ? U[j] : 0.0);
  if (EvaluateAtX(qp) != 0) {
    Warning("F or dF/dx undefined at calculated start.\n");
    return TERMINATION_DOMAIN_ERROR;
  }
  return QP_READY;
}

void QP_Finish(QP *qp, int code, const DenseVector *x) {
  // X must hold the solution first, as FinishAtX evaluates there and passes X to the host.
  DenseVector_Clone(qp->X, x, NULL);
  FinishAtX(qp);
}

MCP *QPtoMCP(QP *qp) {
  if (qp == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "QP_MCP", __LINE__, "QPtoMCP", "null argument");
  }
  const int code = QP_Start(qp);
  // Any code but QP_READY yields NULL, including the solved code of a model without variables, so
  // callers must test the result.
  if (code != QP_READY) {
    Warning("QPtoMCP: start code %d, no MCP.\n", code);
    return NULL;
  }

  QP_MCP_Data *a = (QP_MCP_Data *)Memory_AllocateArray(1, sizeof(QP_MCP_Data));
  memset(a, 0, sizeof(QP_MCP_Data));
  a->qp = qp;
  a->n = qp->n;
  a->nnz = qp->nnz;
  // Also sets a->e, which the next line needs: with n = 4 and e = 1 the MCP gets 5 variables and
  // one entry more than nnz.
  a->map = CNS_MCP_CreateIndexMap(qp->l, qp->u, a->n, &a->e);
  MCP *m = MCP_Create(a->n + a->e, a->nnz + a->e);
  a->mcp = m;
  // The adapter must be in the record before MCP_SetInterface, because QPfromMCP finds it again
  // through m->interface.data.
  QP_MCP_InterfaceRecord.data = a;
  MCP_SetInterface(m, &QP_MCP_InterfaceRecord);
  return m;
}

void QPfromMCP(QP *qp, MCP **mcp) {
  if (mcp == NULL || *mcp == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "QP_MCP", __LINE__, "QPfromMCP", "null argument");
  }
  MCP *m = *mcp;
  QP_MCP_Data *a = (QP_MCP_Data *)m->interface.data;
  // The problem_size slot is compared first: it shows that data points to a QP_MCP_Data, and the
  // tests after it read fields through that pointer.
  if (m->interface.problem_size != QP_MCP_Problem_Size || a == NULL || a->mcp != m ||
      a->qp != qp) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "QP_MCP", __LINE__, "QPfromMCP", "not a conversion of this QP");
  }
  const double *solution = MCP_GetX(m);
  double *X = DenseVector_Array(qp->X);
  // Copies the first n values; the e additional MCP variables have no place in the QP.
  for (int j = 0; j < a->n; ++j) X[j] = solution[j];
  DenseVector_SetSize(qp->X, a->n);
  FinishAtX(qp);
  MCP_Destroy(m);
  *mcp = NULL;
  // The adapter goes after the MCP whose interface points to it; this ends the ownership begun in
  // QPtoMCP, while the QP itself stays with the caller.
  IDenseVector_Destroy(a->map);
  Memory_Free(a);
}

}  // extern "C"
