// Column presolve round: the queue sweep over short linear columns and the
// duplicate-column pass.
#include "presolve/presolve_columns.h"

#include <math.h>

#include "core/interrupt.h"
#include "core/stack.h"
#include "presolve/presolve_column_pairs.h"
#include "presolve/presolve_state.h"
#include "presolve/presolve_view.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

enum { NAME_LENGTH = 256 };

// Double workspace slot of the parallel test (values of one column by row).
enum { SLOT_PARALLEL = 4 };

// Labels of the duplicate pass, kept in the check slot.
enum { LABEL_OUT = 0, LABEL_UNMET = 1 };

// Thresholds of the duplicate test, independent of the options.
static const double DUPLICATE_ZERO = 1e-10;
static const double RATIO_LOW = 0.9999999999;
static const double RATIO_HIGH = 1.0000000001;

static bool IsFree(const PresolveView &v, int c) {
  const double inf = Presolve_Infinity();
  return v.L[c - 1] <= -inf && v.U[c - 1] >= inf;
}

static bool IsBoxed(const PresolveView &v, int c) {
  const double inf = Presolve_Infinity();
  return v.L[c - 1] > -inf && v.U[c - 1] < inf;
}

// The empty column c: a boxed variable always has a solution of its own row
// condition, whatever F_c becomes, so it is fixed at X_c and solved in the
// postsolve; with an infinite bound the row is a side constraint and stays.
static int ZerCol(MCP *mcp, int group, int c, int *count) {
  PresolveView v = Presolve_View(mcp);
  const int level = Presolve_OutputLevel();
  char rowName[NAME_LENGTH], varName[NAME_LENGTH];
  if (level > 1) {
    MCP_GetOriginalConstraintName(mcp, c, rowName, NAME_LENGTH);
    MCP_GetOriginalVariableName(mcp, c, varName, NAME_LENGTH);
  }
  const double l = v.L[c - 1], u = v.U[c - 1];
  if (IsBoxed(v, c)) {
    if (level > 2)
      Output_Printf(OUTPUT_LOG,
                    "ZerCol (%s): Compact:\n  %5.4e <= (%s) <= %5.4e  perp  F  -->  existence\n",
                    rowName, l, varName, u);
    else if (level == 2)
      Output_Printf(OUTPUT_LOG, "ZerCol (%s): Compact: (%s)\n", rowName, varName);
    (*count)++;
    Presolve_FixVariableCol(mcp, group, c, UNDO_EMPTY_COLUMN, c, v.X[c - 1]);
    Presolve_IntSlot(PRESOLVE_SLOT_CHECK)[c - 1] = 0;
  } else if (level > 2) {
    Output_Printf(OUTPUT_LOG, "ZerCol (%s): Side Constrant:\n  %5.4e <= (%s) <= %5.4e  perp  F\n",
                  rowName, l, varName, u);
  } else if (level == 2) {
    Output_Printf(OUTPUT_LOG, "ZerCol (%s): Side Constraint: (%s)\n", rowName, varName);
  }
  return TERMINATION_CONTINUE;
}

// check[c] := 1 for every column that is not fixed and has no nonlinear
// entry in an active row, else 0.
static void BuildCheck(const PresolveView &v, int *check) {
  for (int c = 1; c <= v.n; c++) {
    check[c - 1] = 0;
    if (v.Fixed(c)) continue;
    int linear = 1;
    const int first = v.colStart[c - 1];
    for (int p = first; p < first + v.colLength[c - 1]; p++)
      if (v.type[p - 1] == 1 && !v.Fixed(v.row[p - 1])) {
        linear = 0;
        break;
      }
    check[c - 1] = linear;
  }
}

// Sweeps the queue of short columns; returns 13 or a reduction's ending code.
static int Sweep(MCP *mcp, int group, int *zer, int *one, int *two) {
  const int n = mcp->fullN;
  int *queue = Presolve_IntSlot(PRESOLVE_SLOT_QUEUE);
  int *queued = Presolve_IntSlot(PRESOLVE_SLOT_QUEUED);
  const int *check = Presolve_IntSlot(PRESOLVE_SLOT_CHECK);
  const int *colCount = IDenseVector_Array(mcp->colCount);
  while (Presolve_QueueCount > 0) {
    const int c = queue[Presolve_QueueHead - 1];
    queued[c - 1] = 0;
    Presolve_QueueHead = Presolve_QueueHead == n ? 1 : Presolve_QueueHead + 1;
    Presolve_QueueCount--;
    if (check[c - 1] == 0) continue;
    int status = TERMINATION_CONTINUE;
    switch (colCount[c - 1]) {
      case 0:
        status = ZerCol(mcp, group, c, zer);
        break;
      case 1:
        status = OneCol(mcp, group, c, one);
        break;
      case 2:
        status = TwoCol(mcp, group, c, two);
        break;
      default:  // three or more entries: no reduction
        break;
    }
    if (status == TERMINATION_INFEASIBLE || status == TERMINATION_SOLVER_ERROR) return status;
  }
  return TERMINATION_CONTINUE;
}

// The numerical test of the pair p, q: their entries in the active rows (of
// magnitude above 1e-10) lie in the same rows and share one ratio.  On
// success *ratio holds q's entries over p's.  scratch is zero on entry and on
// return.
static bool Proportional(const PresolveView &v, int p, int q, double *scratch, double *ratio) {
  const int pFirst = v.colStart[p - 1], pEnd = pFirst + v.colLength[p - 1];
  for (int e = pFirst; e < pEnd; e++)
    if (!v.Fixed(v.row[e - 1]) && fabs(v.value[e - 1]) > DUPLICATE_ZERO)
      scratch[v.row[e - 1] - 1] = v.value[e - 1];
  bool same = true, started = false;
  double r = 0.0, t = 0.0;
  const int qFirst = v.colStart[q - 1], qEnd = qFirst + v.colLength[q - 1];
  for (int e = qFirst; e < qEnd && same; e++) {
    const int k = v.row[e - 1];
    const double a = v.value[e - 1];
    if (v.Fixed(k) || !(fabs(a) > DUPLICATE_ZERO)) continue;
    const double b = scratch[k - 1];
    scratch[k - 1] = 0.0;
    if (!started) {
      started = true;
      r = b;
      t = a;
      if (r == 0.0) same = false;
      continue;
    }
    const double band = (b / r) * (t / a);
    if (b == 0.0 || band < RATIO_LOW || band > RATIO_HIGH) same = false;
  }
  if (!started) same = false;
  // Whatever is left of p is an entry that q lacks; clear it on the way.
  for (int e = pFirst; e < pEnd; e++) {
    const int k = v.row[e - 1];
    if (fabs(scratch[k - 1]) > DUPLICATE_ZERO) same = false;
    scratch[k - 1] = 0.0;
  }
  if (same) *ratio = t / r;
  return same;
}

// Pair test on p and q: a boxed column whose entries are a multiple of a free
// column's is fixed at its lower bound (kind 1004, the free column in the
// record's row, the multiple in its value).
static void PairTest(MCP *mcp, int group, int p, int q, double *scratch, int *dup) {
  PresolveView v = Presolve_View(mcp);
  double ratio = 0.0;
  if (!Proportional(v, p, q, scratch, &ratio)) return;
  int freeColumn, boxed;
  if (IsFree(v, p) && IsBoxed(v, q)) {
    freeColumn = p;
    boxed = q;
  } else if (IsFree(v, q) && IsBoxed(v, p)) {
    freeColumn = q;
    boxed = p;
    ratio = 1.0 / ratio;
  } else {
    return;
  }
  (*dup)++;
  Presolve_FixVariableCol(mcp, group, freeColumn, UNDO_DUPLICATE_COLUMN, boxed, v.L[boxed - 1]);
  // The multiple travels with the record: the postsolve keeps
  // X_free + ratio * X_boxed, which leaves every row unchanged.
  Stack *stack = mcp->stack;
  stack->top->records[stack->count - 1].value = ratio;
}

// Relabels the columns of label old among the row-entries positions
// [from, end) to label next; returns how many there were.
static int Relabel(const PresolveView &v, int *label, int from, int end, int old, int next) {
  int found = 0;
  for (int q = from; q < end; q++) {
    const int o = v.entryColumn[v.rowEntries[q - 1] - 1];
    if (label[o - 1] == old) {
      label[o - 1] = next;
      found++;
    }
  }
  return found;
}

// Duplicate-column pass: classes of columns with one sparsity pattern over
// the active rows, then the numerical pair test between each free column and
// the members of its class met in its first active row.
static int DuplicateColumns(MCP *mcp, int group) {
  PresolveView v = Presolve_View(mcp);
  const int n = v.n;
  int *label = Presolve_IntSlot(PRESOLVE_SLOT_CHECK);
  int remaining = 0;
  for (int c = 1; c <= n; c++) {
    if (v.Fixed(c)) label[c - 1] = LABEL_OUT;
    if (label[c - 1] == LABEL_UNMET) remaining++;
  }
  if (remaining == 0) return 0;

  // Class refinement, row by row.
  int j = 2;
  for (int k = 1; k <= n && remaining > 0; k++) {
    if (v.Fixed(k)) continue;
    const int fresh = j;
    int next = j + 1, met = 0, lastMet = 0;
    const int start = v.rowStart[k - 1], end = start + v.rowLength[k - 1];
    for (int q = start; q < end && remaining > 0; q++) {
      const int o = v.entryColumn[v.rowEntries[q - 1] - 1];
      const int old = label[o - 1];
      if (old == LABEL_OUT || old >= fresh) continue;
      if (old == LABEL_UNMET) {
        label[o - 1] = fresh;
        met++;
        lastMet = o;
      } else if (Relabel(v, label, q + 1, end, old, next) > 0) {
        label[o - 1] = next++;
      } else {
        label[o - 1] = LABEL_OUT;
        remaining--;
      }
    }
    if (lastMet > 0 && met == 1) {
      label[lastMet - 1] = LABEL_OUT;
      remaining--;
    }
    j = next;
  }
  if (remaining == 0) return 0;

  // Pairing within the classes.
  DenseVector *scratchVector = Workspace_GetVector(SLOT_PARALLEL);
  DenseVector_Zero(scratchVector, n);
  double *scratch = DenseVector_Array(scratchVector);
  int dup = 0;
  for (int k = 1; k <= n; k++) {
    const int b = label[k - 1];
    if (b <= LABEL_UNMET || !IsFree(v, k)) continue;
    int e = 0;
    const int first = v.colStart[k - 1];
    for (int p = first; p < first + v.colLength[k - 1] && e == 0; p++)
      if (!v.Fixed(v.row[p - 1])) e = v.row[p - 1];
    if (e == 0) {
      label[k - 1] = LABEL_OUT;
      continue;
    }
    int h = k;
    const int start = v.rowStart[e - 1], end = start + v.rowLength[e - 1];
    for (int q = start; q < end; q++) {
      const int u = v.entryColumn[v.rowEntries[q - 1] - 1];
      if (u == h || label[u - 1] != b) continue;
      PairTest(mcp, group, h, u, scratch, &dup);
      if (!v.Fixed(h)) {
        if (v.Fixed(u)) label[u - 1] = LABEL_OUT;
      } else {
        label[h - 1] = LABEL_OUT;
        h = u;
      }
    }
    label[h - 1] = LABEL_OUT;
  }
  return dup;
}

extern "C" int Presolve_Columns(MCP *mcp, int *group, int *changed) {
  *changed = 0;
  const int n = mcp->fullN;
  const int level = Presolve_OutputLevel();
  for (;;) {
    Presolve_CheckLimits();
    PresolveView v = Presolve_View(mcp);
    int *check = Presolve_IntSlot(PRESOLVE_SLOT_CHECK);
    int *queued = Presolve_IntSlot(PRESOLVE_SLOT_QUEUED);
    BuildCheck(v, check);
    Presolve_QueueHead = 1;
    Presolve_QueueCount = 0;
    IDenseVector_Zero(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUED), n);
    IDenseVector_SetDimension(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUE), n);
    for (int c = 1; c <= n; c++)
      if (check[c - 1] == 1 && v.colCount[c - 1] <= 4) {
        queued[c - 1] = 1;
        Presolve_QueueAppend(mcp, c);
      }
    Presolve_CheckLimits();

    int zer = 0, one = 0, two = 0;
    const int status = Sweep(mcp, *group, &zer, &one, &two);
    if (status != TERMINATION_CONTINUE) return status;
    int passChanged = zer + one + two > 0;
    if (passChanged && level >= 0)
      Output_Printf(OUTPUT_LOG, "MCPC: Zer: %4d One: %4d Two: %4d Thr: %4d\n", zer, one, two, 0);
    Presolve_CheckLimits();

    const int dup = DuplicateColumns(mcp, *group);
    if (dup > 0) {
      passChanged = 1;
      if (level >= 0) Output_Printf(OUTPUT_LOG, "MCPC: Dup: %4d\n", dup);
    }
    if (!passChanged) return TERMINATION_CONTINUE;

    (*group)++;
    if (Presolve_ReevaluateF(mcp) != TERMINATION_CONTINUE) return TERMINATION_DOMAIN_ERROR;
    *changed = 1;
  }
}
