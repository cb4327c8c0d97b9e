// Further operations of the problem, evaluation, stack and log records.
#include "extra/record_operations.h"

#include <stddef.h>

#include <math.h>
#include <string.h>

#include "core/mcp_evaluation.h"
#include "core/memory.h"
#include "core/sparse_matrix_numerics.h"
#include "extra/record_support.h"
#include "presolve/presolve_tolerance.h"

namespace {

// The first `want` active entries among count candidates (see
// Presolve_RowEntries3); entry(q, &k) gives candidate q's Jacobian position
// and its variable.  Returns how many were found.
template <class Entry>
int FirstActive(MCP *mcp, int count, int want, Entry entry, double **a, int **k, double **l,
                double **u) {
  // Variable and entry indices here are 1-based while the arrays are 0-based, hence the - 1 at
  // each use. The bounds are the full ones, L and U, so the variables that entry reports must be
  // in full numbering.
  const double tol = Presolve_JacobianTolerance();
  const double *L = DenseVector_Array(mcp->L);
  const double *U = DenseVector_Array(mcp->U);
  const double *value = DenseVector_Array(Evaluation_GetJ(mcp->evaluation)->data);
  const int *type = IDenseVector_Array(mcp->entryType);
  int found = 0;
  // The scan ends as soon as want entries are found, and found also picks the output group to
  // write. With count 5, want 3 and candidates 0, 2 and 3 active, those fill groups 0, 1 and 2 and
  // candidate 4 is not looked at. With only one active, groups 1 and 2 keep what the caller had in
  // them.
  for (int q = 0; q < count && found < want; ++q) {
    int var;
    const int p = entry(q, &var);
    const double v = value[p - 1];
    // A nonzero type excludes the entry whatever its value. A variable counts as fixed only when
    // its bounds are exactly equal, without tolerance; the tolerance applies to the Jacobian value
    // alone.
    if (type[p - 1] != 0 || L[var - 1] == U[var - 1] || !PRESOLVE_NE(v, 0.0, tol)) continue;
    *a[found] = v;
    *k[found] = var;
    *l[found] = L[var - 1];
    *u[found] = U[var - 1];
    ++found;
  }
  return found;
}

}  // namespace

extern "C" {

/* ---- Reference counting and clones ------------------------------------ */

int MCP_Reference(MCP *mcp) { return ++mcp->refcount; }
int CNS_Reference(CNS *cns) { return ++cns->refcount; }
int LCP_Reference(LCP *lcp) { return ++lcp->refcount; }
int Evaluation_Reference(Evaluation *e) { return ++e->refcount; }

void Evaluation_Clone(Evaluation *dst, const Evaluation *src) {
  if (dst == src) return;
  // Growing must come before the copies, because grown storage does not keep its contents and the
  // clones below need the room.
  Evaluation_Size(dst, src->maxN, src->maxNonzeros);
  dst->n = src->n;
  DenseVector_Clone(dst->F, src->F, NULL);
  SparseMatrix_Clone(dst->J, src->J, NULL, NULL, 1);
  // The count is read from the clone, not from src, because the last argument above asks for
  // diagonal entries to be added. A source with 3 variables and 4 entries, one of them diagonal,
  // can come out with 6.
  dst->nonzeros = SparseMatrix_GetNonzeros(dst->J);
  // The clone may have added diagonal entries beyond the recorded capacity.
  dst->maxNonzeros = Record_MaxInt(dst->maxNonzeros, SparseMatrix_GetMaxNonzeros(dst->J));
}

void CNS_Clone(CNS *dst, const CNS *src) {
  if (dst == src) return;
  // The full capacities are passed, not the current sizes, so dst can later hold any problem that
  // src has room for. The reference count stays dst's own, as a clone is a separate record.
  CNS_Size(dst, src->fullMaxN, src->fullMaxNnz);
  Record_CloneBoundsAndPoint(dst, src);
  Record_CloneStatuses(dst, src);
  Evaluation_Clone(dst->evaluation, src->evaluation);
}

void MCP_Clone(MCP *dst, const MCP *src) {
  if (dst == src) return;
  // This block runs before MCP_Size on purpose. MCP_AllocateEta uses dst's present fullMaxN, which
  // may be smaller than src's, and the resize must already see the mode and the arrays in place.
  // If dst has the arrays already, the call leaves them as they are.
  if (src->extraArrays) {
    dst->extraVariableMode = src->extraVariableMode;
    MCP_AllocateEta(dst);
  }
  MCP_Size(dst, src->fullMaxN, src->fullMaxNnz);
  Record_CloneBoundsAndPoint(dst, src);
  Record_CloneStatuses(dst, src);
  IDenseVector_Clone(dst->rowTypes, src->rowTypes, NULL);
  IDenseVector_Clone(dst->fullRowTypes, src->fullRowTypes, NULL);
  Evaluation_Clone(dst->evaluation, src->evaluation);
  dst->removed = src->removed;
  // Both maps are copied along with the removed count, since they describe the same reduction from
  // full to working numbering and must agree with each other.
  IDenseVector_Clone(dst->fullToWorking, src->fullToWorking, NULL);
  IDenseVector_Clone(dst->workingToFull, src->workingToFull, NULL);
  dst->shiftedCount = src->shiftedCount;
  // The test is on src: only then do its three vectors exist to be read, and the block at the top
  // has made dst's counterparts.
  if (src->extraArrays) {
    IDenseVector_Clone(dst->shiftedMarker, src->shiftedMarker, NULL);
    IDenseVector_Clone(dst->shiftedList, src->shiftedList, NULL);
    DenseVector_Clone(dst->columnSums, src->columnSums, NULL);
    dst->extraVariableMode = src->extraVariableMode;
  }
}

/* ---- Accessors ------------------------------------------------------------- */

int MCP_GetMaxNumVariables(const MCP *mcp) { return mcp->maxN; }
int MCP_GetMaxNumNonzeros(const MCP *mcp) { return mcp->maxNnz; }
IDenseVector *MCP_GetRowTypes(const MCP *mcp) { return mcp->rowTypes; }
DenseVector *MCP_GetEvaluationF(const MCP *mcp) { return Evaluation_GetF(mcp->evaluation); }
SparseMatrix *MCP_GetEvaluationJ(const MCP *mcp) { return Evaluation_GetJ(mcp->evaluation); }
DenseVector *MCP_GetOriginalLowerBounds(const MCP *mcp) { return mcp->L; }
DenseVector *MCP_GetOriginalUpperBounds(const MCP *mcp) { return mcp->U; }
int MCP_GetProblemClass(const MCP *mcp) { return mcp->problemClass; }
double MCP_GetOriginalNLP_Value(const MCP *mcp) { return mcp->nlpValue; }
DenseVector *MCP_GetOriginalNLP_Gradient(const MCP *mcp) {
  return mcp->nlpVectors ? mcp->nlpGradientFull : NULL;
}

int CNS_GetMaxNumVariables(const CNS *cns) { return cns->maxN; }
int CNS_GetMaxNumNonzeros(const CNS *cns) { return cns->maxNnz; }
DenseVector *CNS_GetEvaluationF(const CNS *cns) { return Evaluation_GetF(cns->evaluation); }
SparseMatrix *CNS_GetEvaluationJ(const CNS *cns) { return Evaluation_GetJ(cns->evaluation); }
DenseVector *CNS_GetOriginalLowerBounds(const CNS *cns) { return cns->L; }
DenseVector *CNS_GetOriginalUpperBounds(const CNS *cns) { return cns->U; }
IDenseVector *CNS_GetOriginalBasis(const CNS *cns) { return cns->B; }
int CNS_GetProblemClass(const CNS *cns) { return cns->problemClass; }
void CNS_SetProblemClass(CNS *cns, int problemClass) { cns->problemClass = problemClass; }

void MCP_SetFlag(MCP *mcp, int flag) { mcp->flag = flag; }
void CNS_SetFlag(CNS *cns, int flag) { cns->flag = flag; }

int LCP_GetMaxNumVariables(const LCP *lcp) { return lcp->reducedMaxN; }
int LCP_GetMaxNumNonzeros(const LCP *lcp) { return lcp->reducedMaxNnz; }
DenseVector *LCP_GetFunctionValues(const LCP *lcp) {
  return (lcp->fixedCount > 0 || lcp->diagonalAdded == 1) ? lcp->rF : lcp->F;
}
DenseVector *LCP_GetOriginalFunctionValues(const LCP *lcp) { return lcp->F; }
DenseVector *LCP_GetOriginalLowerBounds(const LCP *lcp) { return lcp->L; }
DenseVector *LCP_GetOriginalUpperBounds(const LCP *lcp) { return lcp->U; }
int LCP_GetProblemClass(const LCP *lcp) { return lcp->problemClass; }
void LCP_SetProblemClass(LCP *lcp, int problemClass) { lcp->problemClass = problemClass; }

int LCP_ModuleOption = 0;
void LCP_SetOption(int option) {
  if (LCP_CountLive() == 0) LCP_ModuleOption = option;
}

int Evaluation_GetMaxN(const Evaluation *e) { return e->maxN; }
int Evaluation_GetMaxNonzeros(const Evaluation *e) { return e->maxNonzeros; }
int Evaluation_GetN(const Evaluation *e) { return e->n; }
int Evaluation_GetNonzeros(const Evaluation *e) { return e->nonzeros; }

int Stack_GetCount(const Stack *stack) { return stack->total; }

/* ---- Extra-variable mode --------------------------------------------------- */

void MCP_SetEtaMode(MCP *mcp, int on) {
  // Any nonzero request becomes 1, so that the comparison below works. A call with 5 while the
  // mode is 1 returns at once instead of resizing.
  on = on ? 1 : 0;
  if (mcp->extraVariableMode == on) return;
  mcp->extraVariableMode = on;
  // The arrays are made before the resize below. Switching the mode off does not free them, and a
  // later switch on finds extraArrays set and uses them again.
  if (on) MCP_AllocateEta(mcp);
  // The capacities passed are the ones the record already has; the call is made for its
  // recomputation of the working capacities under the new mode.
  MCP_Size(mcp, mcp->fullMaxN, mcp->fullMaxNnz);
}

void MCP_AllocateEta(MCP *mcp) {
  // Without this test a second call would overwrite the three pointers and leak the vectors they
  // held.
  if (mcp->extraArrays) return;
  mcp->shiftedMarker = IDenseVector_Create(mcp->fullMaxN);
  mcp->shiftedList = IDenseVector_Create(mcp->fullMaxN);
  mcp->columnSums = DenseVector_Create(mcp->fullMaxN);
  mcp->extraArrays = 1;
}

/* ---- LCP evaluation and names ------------------------------------------- */

int LCP_EvaluateFunction(LCP *lcp, const DenseVector *x, Evaluation *ev) {
  // M and q come from their accessors so that both belong to the copy in use; x must be in that
  // copy's numbering, with lcp->n entries.
  SparseMatrix_MultVector(Evaluation_GetF(ev), LCP_GetM(lcp), x, LCP_GetQ(lcp));
  Evaluation_SetDimension(ev, lcp->n);
  return 1;
}

int LCP_EvaluateJacobian(LCP *lcp, const DenseVector *x, Evaluation *ev) {
  // F is computed as well, so one call leaves both parts of ev belonging to the same x.
  LCP_EvaluateFunction(lcp, x, ev);
  SparseMatrix *M = LCP_GetM(lcp);
  // Comparing pointers tells which copy LCP_GetM handed out. The add-diagonal request applies to
  // the reduced matrix only; the full one is cloned with 0.
  const int adding = (M == lcp->rM) ? lcp->addDiagonal : 0;
  SparseMatrix *J = Evaluation_GetJ(ev);
  SparseMatrix_Clone(J, M, NULL, NULL, adding);
  Evaluation_SetDimension(ev, lcp->n);
  // The entry count is taken from J after cloning, as added diagonal entries can make it larger
  // than M's.
  Evaluation_SetNonzeros(ev, SparseMatrix_GetNonzeros(J));
  return 1;
}

void LCP_GetVariableName(LCP *lcp, int i, char *buf, int len) {
  if (buf == NULL || len <= 0) return;
  // The callback knows variables by their full index. When the reduced copy is in use only for
  // added diagonal entries, no variable was taken out and i needs no mapping.
  if (lcp->fixedCount > 0) i = IDenseVector_Value(lcp->reducedToFull, i);
  const LCP_Interface *cb = LCP_GetInterface();
  // Without a usable name from the callback the format applies: i = 7 gives "x[    7]", padded to
  // five places.
  MCP_WriteName(cb->variable_name, cb->data, "x[%5d]", i, buf, len);
}

/* ---- Residual on F alone -------------------------------------------------- */

void MCP_Residual_FNorm(MCP *mcp, int norm, const DenseVector *x, const DenseVector *l,
                        const DenseVector *u, const Evaluation *ev, double *value, int *index) {
  const int n = x->size > 0 ? x->size : 0;
  // The loop length comes from x, so ev's F must hold at least that many values.
  const double *f = Evaluation_GetF(ev)->data;
  double sum = 0.0, squares = 0.0, largest = 0.0;
  int at = 0;
  for (int i = 0; i < n; ++i) {
    const double a = fabs(f[i]);
    sum += a;
    squares += f[i] * f[i];
    // The test on at lets the first entry in even when it is 0, so a zero vector gives index 1,
    // not 0. The strict comparison keeps the earliest of equal entries: f = (-3, 3, 1) gives index
    // 1, sum 7, two-norm sqrt(19) and largest 3. The index is the same for each norm code.
    if (at == 0 || a > largest) {
      largest = a;
      at = i + 1;
    }
  }
  *value = norm == 0 ? sum : norm == 1 ? sqrt(squares) : norm == 2 ? largest : 0.0;
  *index = at;
}

void MCP_Merit_FNorm(MCP *mcp, const DenseVector *x, const DenseVector *l, const DenseVector *u,
                     const Evaluation *ev, double *value) {
  double norm;
  int index;
  // Norm code 1 selects the two-norm; the index is needed only as an output slot. For f = (3, 4)
  // the norm is 5 and the merit 12.5.
  MCP_Residual_FNorm(mcp, 1, x, l, u, ev, &norm, &index);
  *value = 0.5 * norm * norm;
}

// The output vector is left exactly as the caller passed it.
void MCP_DMerit_FNorm(MCP *, const DenseVector *, const Evaluation *, DenseVector *) {}

/* ---- Log records ---------------------------------------------------------- */

Log_MajorLog *Log_MajorCreate(void) {
  Log_MajorLog *log = (Log_MajorLog *)Memory_AllocateArray(1, sizeof(Log_MajorLog));
  memset(&log->record, 0, sizeof(log->record));
  log->record.label[0] = '\0';
  log->refcount = 1;
  return log;
}

void Log_MajorDestroy(Log_MajorLog *log) {
  // The old count is compared after being lowered: at 2 it becomes 1 and the record stays, at 1
  // the memory is released. Each Log_MajorReference therefore needs its own destroy call.
  if (log != NULL && log->refcount-- <= 1) Memory_Free(log);
}

int Log_MajorReference(Log_MajorLog *log) { return ++log->refcount; }
void Log_MajorNoop(Log_MajorLog *, int) {}

Log_CrashLog *Log_CrashCreate(void) {
  Log_CrashLog *log = (Log_CrashLog *)Memory_AllocateArray(1, sizeof(Log_CrashLog));
  // The fields are zeroed so that nothing undefined is ever read; the
  // label is left as it is, an empty text.
  memset(log, 0, sizeof(Log_CrashLog));
  log->refcount = 1;
  return log;
}

void Log_CrashDestroy(Log_CrashLog *log) {
  if (log != NULL && log->refcount-- <= 1) Memory_Free(log);
}

int Log_CrashReference(Log_CrashLog *log) { return ++log->refcount; }
void Log_CrashNoop(Log_CrashLog *, int) {}

/* ---- Three-entry presolve lookups ---------------------------------------- */

void Presolve_RowDiagonal(MCP *mcp, int row, double *value) {
  // A row's entries are found indirectly: rowStart and rowLength mark a slice of rowEntries, and
  // each item there is a 1-based position in the column-stored Jacobian. With start 4 and length 2
  // the items read are rowEntries[3] and rowEntries[4].
  const int *rowEntries = IDenseVector_Array(mcp->rowEntries);
  const int *entryColumns = IDenseVector_Array(mcp->entryColumn);
  const double *v = DenseVector_Array(Evaluation_GetJ(mcp->evaluation)->data);
  const int start = IDenseVector_Value(mcp->rowStart, row);
  const int length = IDenseVector_Value(mcp->rowLength, row);
  *value = 0.0;
  for (int q = 0; q < length; ++q) {
    const int p = rowEntries[start + q - 1];
    // Unlike the three-entry lookups, this takes the diagonal entry as stored, with no test of its
    // type, its size or the variable's bounds.
    if (entryColumns[p - 1] == row) {
      *value = v[p - 1];
      return;
    }
  }
}

int Presolve_RowEntries3(MCP *mcp, int row, double *a1, int *c1, double *l1, double *u1,
                         double *a2, int *c2, double *l2, double *u2, double *a3, int *c3,
                         double *l3, double *u3) {
  const int *rowEntries = IDenseVector_Array(mcp->rowEntries);
  const int *entryColumns = IDenseVector_Array(mcp->entryColumn);
  const int start = IDenseVector_Value(mcp->rowStart, row);
  // Gathering the separate output pointers into arrays lets FirstActive address group 1, 2 or 3 by
  // its counter.
  double *a[] = {a1, a2, a3}, *l[] = {l1, l2, l3}, *u[] = {u1, u2, u3};
  int *k[] = {c1, c2, c3};
  // The result is 1 only when all three groups were filled; on 0 the caller cannot tell from it
  // how many were.
  return FirstActive(mcp, IDenseVector_Value(mcp->rowLength, row), 3,
                     [rowEntries, entryColumns, start](int q, int *c) {
                       const int p = rowEntries[start + q - 1];
                       *c = entryColumns[p - 1];
                       return p;
                     },
                     a, k, l, u) == 3;
}

int Presolve_ColEntries3(MCP *mcp, int column, double *a1, int *r1, double *l1, double *u1,
                         double *a2, int *r2, double *l2, double *u2, double *a3, int *r3,
                         double *l3, double *u3) {
  const SparseMatrix *J = Evaluation_GetJ(mcp->evaluation);
  const int *rows = IDenseVector_Array(J->row);
  const int first = IDenseVector_Value(J->col, column);
  double *a[] = {a1, a2, a3}, *l[] = {l1, l2, l3}, *u[] = {u1, u2, u3};
  int *k[] = {r1, r2, r3};
  return FirstActive(mcp, IDenseVector_Value(J->len, column), 3,
                     [rows, first](int q, int *r) {
                       // Entries of a column lie next to each other in storage, so the position is
                       // computed directly instead of being looked up as for a row. With first =
                       // 6, candidate 2 is position 8.
                       const int p = first + q;
                       *r = rows[p - 1];
                       // FirstActive gets the row index as the variable, so the fixed test and the
                       // returned bounds are those of the variable numbered like the row, not of
                       // the column.
                       return p;
                     },
                     a, k, l, u) == 3;
}

}  // extern "C"
