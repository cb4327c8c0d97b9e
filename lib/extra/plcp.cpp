// The parametric LCP record: life cycle, start, evaluations from M, q and r,
// and finish.
#include "extra/plcp.h"

#include <stddef.h>

#include "core/error.h"
#include "core/mcp_evaluation.h"
#include "core/memory.h"
#include "core/sparse_matrix_numerics.h"
#include "extra/record_support.h"
#include "tolmir_error.h"

namespace {

// Keeps a parametric linear complementarity problem in two copies and evaluates it without calling
// back for F. PLCP_Start asks the installed callback record for sizes, bounds, M, q and r, stores
// them in the full members, then derives the working members from those. The evaluations read the
// working M, q and r, while PLCP_Finish writes the solution back to the full members and hands it
// to the finish slot. The current callback record and the live count are shared by the whole
// process, so an interface with problem_size and model must be installed before PLCP_Start.
const PLCP_Interface emptyInterface = {NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
const PLCP_Interface *current = &emptyInterface;
int liveRecords = 0;

// The operation text identifies the caller in the message, since __LINE__ here is the line of this
// helper whichever slot was null.
void Require(const void *slot, const char *operation) {
  if (slot == NULL) Fatal(TOLMIR_INTERNAL_FORMAT, "PLCP", __LINE__, operation, "null element");
}

// dst := M x + q + t r with the working data.
void FormF(PLCP *p, DenseVector *dst, const DenseVector *x, double t) {
  SparseMatrix_MultVector(dst, p->M, x, p->q);
  // At t = 0 the r term vanishes and the pass over r is skipped. With an entry of M x + q equal to
  // 5, r = 2 and t = 0.5, the result is 5 + 0.5 * 2 = 6.
  if (t != 0.0) DenseVector_Axpy(dst, dst, p->r, t);
}

}  // namespace

extern "C" {

void PLCP_SetInterface(const PLCP_Interface *record) {
  // Null falls back to the empty record, so current is never null and slots can be tested without
  // checking the record first.
  current = record != NULL ? record : &emptyInterface;
}
const PLCP_Interface *PLCP_GetInterface(void) { return current; }
int PLCP_LiveRecords(void) { return liveRecords; }

PLCP *PLCP_Create(int n, int nnz) {
  // n and nnz go in by address because the allocation may adjust them; the creations below must
  // use the adjusted values.
  PLCP *p = Record_Allocate<PLCP>(&n, &nnz);
  DenseVector **vectors[] = {&p->l, &p->u, &p->x, &p->q, &p->r, &p->L, &p->U, &p->X, &p->Q, &p->R};
  for (DenseVector **v : vectors) *v = DenseVector_Create(n);
  p->basis = IDenseVector_Create(n);
  p->B = IDenseVector_Create(n);
  // The working M needs room for diagonal entries the model leaves out: n = 3 and nnz = 4 give
  // min(3 + 4, 9) = 7 entries, against 4 for fullM.
  p->M = SparseMatrix_Create(n, n, p->maxNnz);
  p->fullM = SparseMatrix_Create(n, n, nnz);
  ++liveRecords;
  return p;
}

void PLCP_Destroy(PLCP *p) {
  if (p == NULL) return;
  // The old count is compared: at 2 it drops to 1 and the record stays, at 1 the members and the
  // record are freed. Each PLCP_Reference therefore needs its own PLCP_Destroy.
  if (p->refcount-- > 1) return;
  DenseVector *vectors[] = {p->l, p->u, p->x, p->q, p->r, p->L, p->U, p->X, p->Q, p->R};
  for (DenseVector *v : vectors) DenseVector_Destroy(v);
  IDenseVector_Destroy(p->basis);
  IDenseVector_Destroy(p->B);
  SparseMatrix_Destroy(p->M);
  SparseMatrix_Destroy(p->fullM);
  Memory_Free(p);
  --liveRecords;
}

int PLCP_Reference(PLCP *p) { return ++p->refcount; }

void PLCP_Size(PLCP *p, int n, int nnz) {
  // Capacities are raised first because the resizing below reads them from the record, not from n
  // and nnz.
  Record_GrowCapacities(p, n, nnz);
  DenseVector *working[] = {p->l, p->u, p->x, p->q, p->r};
  for (DenseVector *v : working) DenseVector_Size(v, p->maxN);
  IDenseVector_Size(p->basis, p->maxN);
  DenseVector *full[] = {p->L, p->U, p->X, p->Q, p->R};
  for (DenseVector *v : full) DenseVector_Size(v, p->fullMaxN);
  IDenseVector_Size(p->B, p->fullMaxN);
  SparseMatrix_Size(p->M, p->maxN, p->maxN, p->maxNnz);
  SparseMatrix_Size(p->fullM, p->fullMaxN, p->fullMaxN, p->fullMaxNnz);
}

void PLCP_Clone(PLCP *dst, const PLCP *src) {
  if (dst == src) return;
  // Growing can lose dst's contents, so it must come before the copies. It uses src's capacities
  // rather than its current sizes.
  PLCP_Size(dst, src->fullMaxN, src->fullMaxNnz);
  Record_CloneBoundsAndPoint(dst, src);
  Record_CloneStatuses(dst, src);
  Record_CloneParameter(dst, src);
  DenseVector *const d[] = {dst->q, dst->r, dst->Q, dst->R};
  const DenseVector *const s[] = {src->q, src->r, src->Q, src->R};
  for (int k = 0; k < 4; ++k) DenseVector_Clone(d[k], s[k], NULL);
  SparseMatrix_Clone(dst->M, src->M, NULL, NULL, 1);
  SparseMatrix_Clone(dst->fullM, src->fullM, NULL, NULL, 1);
  dst->problemClass = src->problemClass;
}

int PLCP_GetNumVariables(const PLCP *p) { return p->n; }
int PLCP_GetNumNonzeros(const PLCP *p) { return p->nnz; }
int PLCP_GetMaxNumVariables(const PLCP *p) { return p->maxN; }
int PLCP_GetMaxNumNonzeros(const PLCP *p) { return p->maxNnz; }
DenseVector *PLCP_GetPoint(const PLCP *p) { return p->x; }
DenseVector *PLCP_GetLowerBounds(const PLCP *p) { return p->l; }
DenseVector *PLCP_GetUpperBounds(const PLCP *p) { return p->u; }
IDenseVector *PLCP_GetBasis(const PLCP *p) { return p->basis; }
double PLCP_GetParameter(const PLCP *p) { return p->t; }
double PLCP_GetParameterLower(const PLCP *p) { return p->tl; }
double PLCP_GetParameterUpper(const PLCP *p) { return p->tu; }
int PLCP_GetParameterStatus(const PLCP *p) { return p->tstatus; }
SparseMatrix *PLCP_GetM(const PLCP *p) { return p->M; }
DenseVector *PLCP_GetQ(const PLCP *p) { return p->q; }
DenseVector *PLCP_GetR(const PLCP *p) { return p->r; }
DenseVector *PLCP_GetOriginalPoint(const PLCP *p) { return p->X; }
DenseVector *PLCP_GetOriginalLowerBounds(const PLCP *p) { return p->L; }
DenseVector *PLCP_GetOriginalUpperBounds(const PLCP *p) { return p->U; }
IDenseVector *PLCP_GetOriginalBasis(const PLCP *p) { return p->B; }
double PLCP_GetOriginalParameter(const PLCP *p) { return p->T; }
double PLCP_GetOriginalParameterLower(const PLCP *p) { return p->TL; }
double PLCP_GetOriginalParameterUpper(const PLCP *p) { return p->TU; }
int PLCP_GetOriginalParameterStatus(const PLCP *p) { return p->TStatus; }
SparseMatrix *PLCP_GetOriginalM(const PLCP *p) { return p->fullM; }
DenseVector *PLCP_GetOriginalQ(const PLCP *p) { return p->Q; }
DenseVector *PLCP_GetOriginalR(const PLCP *p) { return p->R; }
int PLCP_GetProblemClass(const PLCP *p) { return p->problemClass; }
void PLCP_SetProblemClass(PLCP *p, int problemClass) { p->problemClass = problemClass; }

int PLCP_Start(PLCP *p) {
  const PLCP_Interface *iface = current;
  Require((const void *)iface->problem_size, "Start");
  Require((const void *)iface->model, "Start");
  // PLCP_Size is handed over so that the shared start can grow this record once the problem size
  // is known. Take array pointers only after this call, since growing may replace the storage.
  const int nnz = Record_StartParametric(p, iface, "PLCP", PLCP_Size);
  const int n = p->fullN;
  Record_CheckParametricBounds(p, "PLCP");
  // Statuses are repaired before Record_FillWorking, so the working copy starts from the repaired
  // ones.
  PLCP_RepairBasis(p);

  SparseMatrix *M = p->fullM;
  DenseVector_SetSize(p->Q, n);
  DenseVector_SetSize(p->R, n);
  SparseMatrix_SetRows(M, n);
  SparseMatrix_SetCols(M, n);
  // count carries the entry capacity into the model slot and the number of entries written back
  // out.
  int count = SparseMatrix_GetMaxNonzeros(M);
  iface->model(iface->data, n, &count, IDenseVector_Array(M->col), IDenseVector_Array(M->len),
               IDenseVector_Array(M->row), DenseVector_Array(M->data), DenseVector_Array(p->Q),
               DenseVector_Array(p->R));
  // The callback's count and arrays are checked before the count is stored in M and anything else
  // relies on it.
  MCP_CheckJacobianArrays(M, n, SparseMatrix_GetMaxNonzeros(M), count, nnz, "PLCP");
  SparseMatrix_SetNonzeros(M, count);
  // The slot wrote straight into M's arrays, so flags describing earlier contents no longer apply.
  SparseMatrix_SetFlags(M, 0);

  p->n = n;
  // A null map means no renumbering: working index i is full index i, fixed variables included.
  Record_FillWorking(p, NULL);
  DenseVector_Clone(p->q, p->Q, NULL);
  DenseVector_Clone(p->r, p->R, NULL);
  SparseMatrix_Clone(p->M, M, NULL, NULL, 1);
  // Read from the working M because the clone may have added diagonal entries. For n = 2 and a
  // single entry at (1,2), zeros at (1,1) and (2,2) make this 3.
  p->nnz = SparseMatrix_GetNonzeros(p->M);
  return PLCP_READY;
}

void PLCP_Finish(PLCP *p, const DenseVector *x, double t, const IDenseVector *basis,
                 int tstatus) {
  DenseVector_Clone(p->X, x, NULL);
  // Without a basis, B keeps its earlier statuses, and the repair below starts from those.
  if (basis != NULL) IDenseVector_Clone(p->B, basis, NULL);
  p->T = t;
  p->TStatus = tstatus;
  PLCP_RepairBasis(p);
  // The slot comes from the record installed now, which need not be the one PLCP_Start used.
  if (current->finish != NULL) current->finish(current->data, DenseVector_Array(p->X), p->T);
}

// No callback runs here, so there is no evaluation error to report and the result is 1 for every x
// and t.
int PLCP_EvaluateFunction(PLCP *p, const DenseVector *x, double t, Evaluation *ev) {
  FormF(p, Evaluation_GetF(ev), x, t);
  Evaluation_SetDimension(ev, p->n);
  return 1;
}

int PLCP_EvaluateJacobian(PLCP *p, const DenseVector *x, double t, Evaluation *ev,
                          DenseVector *ft) {
  SparseMatrix *J = Evaluation_GetJ(ev);
  // The Jacobian of M x + q + t r in x is M itself, whatever x and t are. Copying it lets the
  // caller change J without touching the record's M.
  SparseMatrix_Clone(J, p->M, NULL, NULL, 1);
  // F is linear in t with slope r, so dF/dt needs no evaluation.
  DenseVector_Clone(ft, p->r, NULL);
  FormF(p, Evaluation_GetF(ev), x, t);
  Evaluation_SetDimension(ev, p->n);
  Evaluation_SetNonzeros(ev, SparseMatrix_GetNonzeros(J));
  return 1;
}

void PLCP_GetVariableName(PLCP *p, int i, char *buf, int len) {
  // No index mapping is needed because no variable is removed. The fallback pads to five places,
  // so i = 7 gives "x[    7]".
  MCP_WriteName(current->variable_name, current->data, "x[%5d]", i, buf, len);
}

void PLCP_GetConstraintName(PLCP *p, int i, char *buf, int len) {
  MCP_WriteName(current->constraint_name, current->data, "f[%5d]", i, buf, len);
}

void PLCP_RepairBasis(PLCP *p) { Record_RepairParametric(p); }

int PLCP_Noop3(int, int, int) { return 0; }

}  // extern "C"
