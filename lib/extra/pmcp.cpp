// The parametric MCP record: life cycle, start with removal of fixed
// variables, evaluations in the working numbering and finish.
#include "extra/pmcp.h"

#include <stddef.h>

#include "core/error.h"
#include "core/mcp_evaluation.h"
#include "core/memory.h"
#include "extra/record_support.h"
#include "tolmir_error.h"

namespace {

// Wraps a callback-defined parametric complementarity problem so that a solver sees only its free
// variables. PMCP_Start reads the full problem, numbers the variables whose bounds differ and
// builds two index maps. Each evaluation scatters the working point into the full X, calls the
// slot in full numbering, and gathers F, dF/dt and J back into working order; with nothing fixed,
// the maps are bypassed. PMCP_Finish writes the solution to the full members and evaluates once
// more there. The maps and fixed count from PMCP_Start must therefore be in place before any
// evaluation, name lookup or finish.
const PMCP_Interface emptyInterface = {NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
const PMCP_Interface *current = &emptyInterface;
int liveRecords = 0;

// Slots are checked at the point of use, so a missing evaluation slot is reported by the first
// evaluation rather than by PMCP_Start.
void Require(const void *slot, const char *operation) {
  if (slot == NULL) Fatal(TOLMIR_INTERNAL_FORMAT, "PMCP", __LINE__, operation, "null element");
}

// The jacobian_evaluation slot for n variables at x into the record's J, F
// and Ft (J with n rows and columns); the result is checked as every host
// Jacobian is and J's flags cleared.  Returns the error count.
int CallJacobian(PMCP *p, int n, double *x, double t) {
  // Callers pass n = p->n when nothing is fixed and fullN otherwise. Both are the full dimension,
  // so J, F and Ft are in full numbering here.
  const PMCP_Interface *iface = current;
  Require((const void *)iface->jacobian_evaluation, "EvaluateJacobian");
  SparseMatrix *J = p->J;
  SparseMatrix_SetRows(J, n);
  SparseMatrix_SetCols(J, n);
  DenseVector_SetSize(p->F, n);
  DenseVector_SetSize(p->Ft, n);
  // Goes in as J's entry capacity and comes back as the number of entries the slot wrote.
  int nnz = SparseMatrix_GetMaxNonzeros(J);
  // The literal 1 is wantf: F is requested along with J and Ft, which lets PMCP_EvaluateJacobian
  // fill ev's F without a separate function call.
  const int errors = iface->jacobian_evaluation(
      iface->data, n, x, t, 1, &nnz, IDenseVector_Array(J->col), IDenseVector_Array(J->len),
      IDenseVector_Array(J->row), DenseVector_Array(J->data), DenseVector_Array(p->F),
      DenseVector_Array(p->Ft));
  // The returned count is checked before it becomes J's entry count, because later clones rely on
  // it.
  MCP_CheckJacobianArrays(J, n, SparseMatrix_GetMaxNonzeros(J), nnz, p->fullNnz, "PMCP");
  SparseMatrix_SetNonzeros(J, nnz);
  SparseMatrix_SetFlags(J, 0);
  return errors;
}

// The point the slots see: x itself without fixed variables, else X with x
// scattered to the full indices.  Returns its data and sets *n.
double *EvaluationPoint(PMCP *p, const DenseVector *x, int *n) {
  // With nothing fixed, the slot gets x's own array and no copy is made.
  if (p->fixed == 0) {
    *n = p->n;
    return DenseVector_Array(x);
  }
  const int *toFull = IDenseVector_Array(p->workingToFull);
  double *X = DenseVector_Array(p->X);
  // Only free positions are written; fixed ones keep the bound PMCP_Start stored. With variable 2
  // of 3 fixed at 4, toFull is (1, 3) and x = (7, 9) gives X = (7, 4, 9). The full point thus
  // changes with each such evaluation.
  for (int i = 0; i < p->n; ++i) X[toFull[i] - 1] = x->data[i];
  *n = p->fullN;
  return X;
}

// v in working order from a full-length vector.
void ToWorking(PMCP *p, DenseVector *dst, const DenseVector *full) {
  // Entries mapped to 0 belong to fixed variables and have no place in dst; a null map makes this
  // a plain copy.
  DenseVector_Clone(dst, full, p->fixed == 0 ? NULL : p->fullToWorking);
}

// Both i and the result are 1-based, as the name slots expect.
int FullIndex(const PMCP *p, int i) {
  return p->fixed == 0 ? i : IDenseVector_Value(p->workingToFull, i);
}

}  // namespace

extern "C" {

void PMCP_SetInterface(const PMCP_Interface *record) {
  // The record is held by pointer, and null selects the empty one, so current can be dereferenced
  // at any time.
  current = record != NULL ? record : &emptyInterface;
}
const PMCP_Interface *PMCP_GetInterface(void) { return current; }
int PMCP_LiveRecords(void) { return liveRecords; }

PMCP *PMCP_Create(int n, int nnz) {
  PMCP *p = Record_Allocate<PMCP>(&n, &nnz);
  p->l = DenseVector_Create(n);
  p->u = DenseVector_Create(n);
  p->x = DenseVector_Create(n);
  p->basis = IDenseVector_Create(n);
  p->L = DenseVector_Create(n);
  p->U = DenseVector_Create(n);
  p->X = DenseVector_Create(n);
  p->B = IDenseVector_Create(n);
  p->F = DenseVector_Create(n);
  p->Ft = DenseVector_Create(n);
  // J holds the full Jacobian with the callback's own entry capacity. Missing diagonal entries are
  // added later, in the clone made for ev.
  p->J = SparseMatrix_Create(n, n, nnz);
  p->fullToWorking = IDenseVector_Create(n);
  p->workingToFull = IDenseVector_Create(n);
  ++liveRecords;
  return p;
}

void PMCP_Destroy(PMCP *p) {
  if (p == NULL) return;
  // Tests the count before the decrement, so only the call that finds it at 1 or less frees the
  // members and lowers liveRecords.
  if (p->refcount-- > 1) return;
  DenseVector *vectors[] = {p->l, p->u, p->x, p->L, p->U, p->X, p->F, p->Ft};
  for (DenseVector *v : vectors) DenseVector_Destroy(v);
  IDenseVector *ints[] = {p->basis, p->B, p->fullToWorking, p->workingToFull};
  for (IDenseVector *v : ints) IDenseVector_Destroy(v);
  SparseMatrix_Destroy(p->J);
  Memory_Free(p);
  --liveRecords;
}

int PMCP_Reference(PMCP *p) { return ++p->refcount; }

void PMCP_Size(PMCP *p, int n, int nnz) {
  // Must come first: the calls below take their sizes from the capacities updated here.
  Record_GrowCapacities(p, n, nnz);
  DenseVector *working[] = {p->l, p->u, p->x};
  for (DenseVector *v : working) DenseVector_Size(v, p->maxN);
  IDenseVector_Size(p->basis, p->maxN);
  DenseVector *full[] = {p->L, p->U, p->X, p->F, p->Ft};
  for (DenseVector *v : full) DenseVector_Size(v, p->fullMaxN);
  // workingToFull is sized with the full group because every variable may turn out free. Growth
  // can lose the maps, which PMCP_Start rebuilds after sizing.
  IDenseVector *fullInts[] = {p->B, p->fullToWorking, p->workingToFull};
  for (IDenseVector *v : fullInts) IDenseVector_Size(v, p->fullMaxN);
  SparseMatrix_Size(p->J, p->fullMaxN, p->fullMaxN, p->fullMaxNnz);
}

void PMCP_Clone(PMCP *dst, const PMCP *src) {
  if (dst == src) return;
  PMCP_Size(dst, src->fullMaxN, src->fullMaxNnz);
  Record_CloneBoundsAndPoint(dst, src);
  Record_CloneStatuses(dst, src);
  Record_CloneParameter(dst, src);
  DenseVector_Clone(dst->F, src->F, NULL);
  DenseVector_Clone(dst->Ft, src->Ft, NULL);
  // Both sides use full numbering, so no maps are applied to J.
  SparseMatrix_Clone(dst->J, src->J, NULL, NULL, 1);
  // The fixed count and the two maps belong together: the count decides whether the maps are
  // consulted, so copying one without the other would misplace entries.
  dst->fixed = src->fixed;
  IDenseVector_Clone(dst->fullToWorking, src->fullToWorking, NULL);
  IDenseVector_Clone(dst->workingToFull, src->workingToFull, NULL);
  dst->problemClass = src->problemClass;
}

int PMCP_GetNumVariables(const PMCP *p) { return p->n; }
int PMCP_GetNumNonzeros(const PMCP *p) { return p->nnz; }
int PMCP_GetMaxNumVariables(const PMCP *p) { return p->maxN; }
int PMCP_GetMaxNumNonzeros(const PMCP *p) { return p->maxNnz; }
DenseVector *PMCP_GetPoint(const PMCP *p) { return p->x; }
DenseVector *PMCP_GetLowerBounds(const PMCP *p) { return p->l; }
DenseVector *PMCP_GetUpperBounds(const PMCP *p) { return p->u; }
IDenseVector *PMCP_GetBasis(const PMCP *p) { return p->basis; }
double PMCP_GetParameter(const PMCP *p) { return p->t; }
double PMCP_GetParameterLower(const PMCP *p) { return p->tl; }
double PMCP_GetParameterUpper(const PMCP *p) { return p->tu; }
int PMCP_GetParameterStatus(const PMCP *p) { return p->tstatus; }
DenseVector *PMCP_GetOriginalPoint(const PMCP *p) { return p->X; }
DenseVector *PMCP_GetOriginalLowerBounds(const PMCP *p) { return p->L; }
DenseVector *PMCP_GetOriginalUpperBounds(const PMCP *p) { return p->U; }
IDenseVector *PMCP_GetOriginalBasis(const PMCP *p) { return p->B; }
double PMCP_GetOriginalParameter(const PMCP *p) { return p->T; }
double PMCP_GetOriginalParameterLower(const PMCP *p) { return p->TL; }
double PMCP_GetOriginalParameterUpper(const PMCP *p) { return p->TU; }
int PMCP_GetOriginalParameterStatus(const PMCP *p) { return p->TStatus; }
int PMCP_GetProblemClass(const PMCP *p) { return p->problemClass; }
void PMCP_SetProblemClass(PMCP *p, int problemClass) { p->problemClass = problemClass; }

int PMCP_Start(PMCP *p) {
  const PMCP_Interface *iface = current;
  Require((const void *)iface->problem_size, "Start");
  // Sets fullN and may grow the record through PMCP_Size, which is why the array pointers below
  // are fetched only afterwards.
  const int nnz = Record_StartParametric(p, iface, "PMCP", PMCP_Size);
  const int n = p->fullN;
  Record_CheckParametricBounds(p, "PMCP");

  // A fresh numbering: every full entry starts unmapped.
  IDenseVector_Zero(p->fullToWorking, n);
  int *toWorking = IDenseVector_Array(p->fullToWorking);
  int *toFull = IDenseVector_Array(p->workingToFull);
  const double *L = DenseVector_Array(p->L), *U = DenseVector_Array(p->U);
  double *X = DenseVector_Array(p->X);
  int free = 0;
  p->fixed = 0;
  for (int j = 0; j < n; ++j) {
    // The comparison is exact, with no tolerance: bounds 1 and 1 + 1e-15 still leave a free
    // variable.
    if (L[j] != U[j]) {
      // Indices are stored 1-based so that 0 can mean fixed. With L = (0, 4, 0) and U = (9, 4, 9),
      // toWorking becomes (1, 0, 2), toFull (1, 3) and fixed 1.
      toWorking[j] = ++free;
      toFull[free - 1] = j + 1;
    } else {
      // Evaluations and PMCP_Finish overwrite only the free entries of X, so this is where a fixed
      // variable gets the value the slots see.
      X[j] = L[j];
      ++p->fixed;
    }
  }
  // Error does not return, so the code below can count on at least one free variable.
  if (free == 0) Error("PMCP: Start: all variables fixed.\n");
  IDenseVector_SetSize(p->workingToFull, free);
  if (p->fixed > 0) Warning("PMCP: Start: %d fixed variables encountered.\n", p->fixed);

  // Runs on the full statuses before they are copied, so the working basis receives the repaired
  // values.
  PMCP_RepairBasis(p);
  Record_FillWorking(p, p->fixed == 0 ? NULL : p->fullToWorking);
  p->n = free;
  // An upper limit for the working Jacobian, not a count: the added free leaves room for a
  // complete diagonal. With free = 2 and nnz = 9 it is min(4, 11) = 4. Summing as doubles avoids
  // int overflow for a large nnz.
  p->nnz = Record_EntryCapacity(free, (double)nnz + (double)free);
  return p->nnz;
}

void PMCP_Finish(PMCP *p, const DenseVector *x, double t, const IDenseVector *basis,
                 int tstatus) {
  if (p->fixed == 0) {
    DenseVector_Clone(p->X, x, NULL);
    // X takes the full length whatever length x carried; B is treated the same way below, even
    // when no basis is given.
    DenseVector_SetSize(p->X, p->fullN);
    if (basis != NULL) IDenseVector_Clone(p->B, basis, NULL);
    IDenseVector_SetSize(p->B, p->fullN);
  } else {
    const int *toFull = IDenseVector_Array(p->workingToFull);
    for (int i = 0; i < p->n; ++i) {
      // Fixed variables are not visited: their X stays at the bound from PMCP_Start and their B
      // entries keep their earlier statuses.
      p->X->data[toFull[i] - 1] = x->data[i];
      if (basis != NULL) p->B->data[toFull[i] - 1] = basis->data[i];
    }
  }
  p->T = t;
  p->TStatus = tstatus;
  PMCP_RepairBasis(p);
  // Leaves F, Ft and J in the record matching the final X and T rather than the solver's last
  // trial point. It runs in full numbering, so X is passed directly.
  CallJacobian(p, p->fullN, DenseVector_Array(p->X), p->T);
  const PMCP_Interface *iface = current;
  if (iface->finish != NULL) iface->finish(iface->data, DenseVector_Array(p->X), p->T);
}

int PMCP_EvaluateFunction(PMCP *p, const DenseVector *x, double t, Evaluation *ev) {
  const PMCP_Interface *iface = current;
  Require((const void *)iface->function_evaluation, "EvaluateFunction");
  int n;
  double *point = EvaluationPoint(p, x, &n);
  // The slot writes into F's raw array, so the length has to be set here for the copy into ev to
  // cover n entries.
  DenseVector_SetSize(p->F, n);
  const int errors = iface->function_evaluation(iface->data, n, point, t, DenseVector_Array(p->F));
  ToWorking(p, Evaluation_GetF(ev), p->F);
  Evaluation_SetDimension(ev, p->n);
  // The slot returns an error count, which is turned round here: 0 errors gives 1. On errors, ev
  // has still been given F and its dimension.
  return errors == 0 ? 1 : 0;
}

int PMCP_EvaluateJacobian(PMCP *p, const DenseVector *x, double t, Evaluation *ev,
                          DenseVector *ft) {
  int n;
  double *point = EvaluationPoint(p, x, &n);
  const int errors = CallJacobian(p, n, point, t);
  ToWorking(p, Evaluation_GetF(ev), p->F);
  ToWorking(p, ft, p->Ft);
  const IDenseVector *map = p->fixed == 0 ? NULL : p->fullToWorking;
  SparseMatrix *J = Evaluation_GetJ(ev);
  // The same map on rows and columns drops those of fixed variables, and the 1 adds missing
  // diagonal zeros. With variable 2 of 3 fixed, entries (1,2), (1,3), (3,3) become (1,2), (2,2)
  // and an added (1,1).
  SparseMatrix_Clone(J, p->J, map, map, 1);
  Evaluation_SetDimension(ev, p->n);
  // Counted on the clone, since dropped entries and added zeros make it differ from the count in
  // p->J.
  Evaluation_SetNonzeros(ev, SparseMatrix_GetNonzeros(J));
  return errors == 0 ? 1 : 0;
}

void PMCP_GetVariableName(PMCP *p, int i, char *buf, int len) {
  // The slot and the fallback both get the full index, so names match the user's numbering: with
  // variable 2 fixed, working variable 2 is shown as "x[    3]".
  MCP_WriteName(current->variable_name, current->data, "x[%5d]", FullIndex(p, i), buf, len);
}

void PMCP_GetConstraintName(PMCP *p, int i, char *buf, int len) {
  MCP_WriteName(current->constraint_name, current->data, "f[%5d]", FullIndex(p, i), buf, len);
}

// Works on the full statuses; the working basis is refreshed only when PMCP_Start fills the
// working copy.
void PMCP_RepairBasis(PMCP *p) { Record_RepairParametric(p); }

}  // extern "C"
