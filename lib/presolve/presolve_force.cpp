// Forcing rows.
#include "presolve/presolve_force.h"

#include <math.h>

#include "presolve/presolve_row_utils.h"
#include "presolve/presolve_solve_one.h"
#include "presolve/presolve_state.h"
#include "presolve/presolve_view.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

enum { NAME_LENGTH = 256 };

// The shown entries of a row summed up at the kept point.
struct RowSummary {
  int count = 0;        // shown entries
  double diag = 0.0;    // coefficient of the row's own variable (0: absent)
  int column = 0;       // column of the last shown entry
  double coef = 0.0;    // its coefficient
  double constant = 0;  // F_r less coefficient * kept over the shown entries
  double lo = 0, hi = 0;
  int ninfLo = 0, ninfHi = 0;
};

// Walks the shown entries of row r (unfixed columns, nonlinear or nonzero
// beyond jactol); with activity also the activity bounds over [L, U], the
// walk stopping once both sides have two infinite contributions.
static RowSummary Summarize(const PresolveView &v, int r, bool activity) {
  const double inf = Presolve_Infinity();
  const double jactol = Presolve_JacobianTolerance();
  RowSummary s;
  s.constant = v.F[r - 1];
  double sumLo = 0.0, sumHi = 0.0;
  const int start = v.rowStart[r - 1];
  for (int q = start; q < start + v.rowLength[r - 1]; q++) {
    const int p = v.rowEntries[q - 1];
    const int c = v.entryColumn[p - 1];
    const double a = v.value[p - 1];
    if (v.Fixed(c) || !(v.type[p - 1] == 1 || PRESOLVE_NE(a, 0.0, jactol))) continue;
    s.count++;
    if (c == r) s.diag = a;
    s.column = c;
    s.coef = a;
    s.constant -= a * v.kept[c - 1];
    if (!activity) continue;
    const double low = a > 0 ? v.L[c - 1] : v.U[c - 1];
    const double high = a > 0 ? v.U[c - 1] : v.L[c - 1];
    if (fabs(low) >= inf)
      s.ninfLo++;
    else
      sumLo += a * low;
    if (fabs(high) >= inf)
      s.ninfHi++;
    else
      sumHi += a * high;
    if (s.ninfLo > 1 && s.ninfHi > 1) break;
  }
  s.lo = s.ninfLo > 0 ? -inf : s.constant + sumLo;
  s.hi = s.ninfHi > 0 ? inf : s.constant + sumHi;
  return s;
}

// Only checks that variable k may take value v and reports it; changes
// nothing.  13 (also when the tolerance policy declines), or 9 after a
// report.
static int ForceImplyVariables(MCP *mcp, int row, int k, double value, const char *label) {
  const char *reason;
  const int verdict = Presolve_JudgeValue(mcp, k, &value, &reason);
  if (verdict == PRESOLVE_REJECT) return ReportRows(mcp, &row, 1, label, reason);
  if (verdict == PRESOLVE_DECLINE) return TERMINATION_CONTINUE;
  if (Presolve_OutputLevel() >= 2) {
    char varName[NAME_LENGTH], rowName[NAME_LENGTH];
    MCP_GetOriginalVariableName(mcp, k, varName, NAME_LENGTH);
    MCP_GetOriginalConstraintName(mcp, row, rowName, NAME_LENGTH);
    Output_Printf(OUTPUT_LOG, "%s Implies Variables\n", label);
    Output_Printf(OUTPUT_LOG, "     %s = % 5.4e (%s)\n", varName, value, rowName);
    ShowRows(mcp, &row, 1);
  }
  return TERMINATION_CONTINUE;
}

// F_r >= 0 with minimum 0 and x_r unbounded below (upper: the mirror): every
// variable of the row must sit where the activity is least (greatest).
static int ForceRowBound(MCP *mcp, int r, bool lower) {
  const PresolveView v = Presolve_View(mcp);
  const double jactol = Presolve_JacobianTolerance();
  const char *label = lower ? "Force Row Lower" : "Force Row Upper";
  int status = TERMINATION_CONTINUE;
  v.ShownEntries(r, jactol, [&](int, int c, double a) {
    if (status == TERMINATION_INFEASIBLE) return;
    const double value = (a > 0) == lower ? v.L[c - 1] : v.U[c - 1];
    status = ForceImplyVariables(mcp, r, c, value, label);
  });
  return status;
}

// The row's only shown entry is x_r: F_r = d x_r + c.
static int ForceRowOne(MCP *mcp, int level, int r, double l, double u, double d, double c,
                       int *fix) {
  const PresolveView v = Presolve_View(mcp);
  const double inf = Presolve_Infinity();
  int count;
  double s[3];
  if (Presolve_SolveOneClear(d, c, l, u, &count, s) != PRESOLVE_SOLVED) return TERMINATION_CONTINUE;
  if (count == 0)
    return Presolve_Infeasible(mcp, &r, 1, "Force Row One", " Infeasible", Presolve_Shortfall(d, c, l, u));
  if (count == 1) return ForceFixVariables(mcp, level, r, r, s[0], "Force Row One", fix);
  if (count < 0) return TERMINATION_CONTINUE;
  if (v.colCount[r - 1] == 1)
    return ForceFixVariables(mcp, level, r, r, Presolve_NearestSolution(s, count, v.kept[r - 1]),
                             "Force Row One", fix);
  if (l <= -inf)
    return ForceBoundVariables(mcp, level, r, r, s[0], s[1], "Force Row One LB Inf", fix);
  if (u >= inf)
    return ForceBoundVariables(mcp, level, r, r, s[0], s[1], "Force Row One UB Inf", fix);
  return PRESOLVE_FIXED;
}

// The only shown entry of row r is x_k, k != r: F_r = w x_k + c.
static int ForceRowImply(MCP *mcp, int level, int r, double lr, double ur, int k, double w,
                         double c, int *fix) {
  const PresolveView v = Presolve_View(mcp);
  const double inf = Presolve_Infinity();
  const double jactol = Presolve_JacobianTolerance();
  const double zerotol = Presolve_ZeroTolerance();
  const double z = -c / w;
  if (!Presolve_IsFinite(z)) return TERMINATION_CONTINUE;  // declined: no finite zero
  const bool lInf = lr <= -inf, uInf = ur >= inf;
  if (lInf && uInf) return ForceImplyVariables(mcp, r, k, z, "Force Row One");
  if (!lInf && !uInf) return TERMINATION_CONTINUE;
  // F_r >= 0 (u_r infinite) or F_r <= 0 (l_r infinite) restricts x_k.
  const bool above = uInf == (w > 0);
  const double a = above ? z : -inf, b = above ? inf : z;
  const double lk = v.L[k - 1], uk = v.U[k - 1];
  if (Presolve_LessEqual(a, lk, zerotol) && Presolve_LessEqual(uk, b, zerotol))
    return TERMINATION_CONTINUE;
  if (PRESOLVE_EQ(a, uk, zerotol) || PRESOLVE_EQ(b, lk, zerotol)) return TERMINATION_CONTINUE;
  if (Presolve_IntSlot(PRESOLVE_SLOT_CHECK)[k - 1] == 0) return TERMINATION_CONTINUE;
  // Row k must depend on x_k alone.
  const RowSummary sk = Summarize(v, k, false);
  if (sk.count > 1 || (sk.count == 1 && sk.column != k)) return TERMINATION_CONTINUE;
  const double dk = sk.diag, ck = sk.constant;
  if (PRESOLVE_EQ(dk, 0.0, jactol)) {
    if (!PRESOLVE_EQ(ck, 0.0, zerotol)) return TERMINATION_CONTINUE;
    return ForceBoundVariables(mcp, level, r, k, fmax(a, lk), fmin(b, uk), "Force Imply Zer", fix);
  }
  if (dk > 0) return TERMINATION_CONTINUE;
  int count;
  double s[3];
  if (Presolve_SolveOneClear(dk, ck, lk, uk, &count, s) != PRESOLVE_SOLVED || count < 0)
    return TERMINATION_CONTINUE;
  // A zero of row k that row r misses by no clear sign is neither kept nor
  // dropped: the row is left to the solver.
  for (int q = 0; q < count; q++)
    if (Presolve_SignUnclear(w * (a > -inf ? a - s[q] : 0.0)) ||
        Presolve_SignUnclear(w * (b < inf ? s[q] - b : 0.0)))
      return TERMINATION_CONTINUE;
  int first = 0, last = count;
  while (first < last && Presolve_GreaterBeyond(a, s[first], zerotol)) first++;
  while (last > first && Presolve_GreaterBeyond(s[last - 1], b, zerotol)) last--;
  const int left = last - first;
  if (left == 0) {
    // Row k has no solution (by its shortfall), or row r misses each of
    // them by w times its distance from [a, b].
    double miss = HUGE_VAL;
    for (int q = 0; q < count; q++)
      miss = fmin(miss, fmax(fmax(a > -inf ? a - s[q] : 0.0, b < inf ? s[q] - b : 0.0), 0.0));
    const double violation = count == 0 ? Presolve_Shortfall(dk, ck, lk, uk) : fabs(w) * miss;
    return Presolve_Infeasible(mcp, &k, 1, "Force Imply One", " Infeasible", violation);
  }
  if (left == 1) return ForceFixVariables(mcp, level, r, k, s[first], "Force Row Imply One", fix);
  if (left == 2 && (Presolve_GreaterBeyond(s[first], lk, zerotol) ||
                    Presolve_GreaterBeyond(uk, s[first + 1], zerotol)))
    return ForceBoundVariables(mcp, level, r, k, s[first], s[first + 1], "Force Imply One", fix);
  return TERMINATION_CONTINUE;
}

// Decides row r from its activity bounds.
static int ByActivity(MCP *mcp, int level, int r, const RowSummary &s, int *fix) {
  const PresolveView v = Presolve_View(mcp);
  const double jactol = Presolve_JacobianTolerance();
  const double zerotol = Presolve_ZeroTolerance();
  const double inf = Presolve_Infinity();
  const double l = v.L[r - 1], u = v.U[r - 1];
  // An activity bound without a clear sign decides nothing.
  if (Presolve_SignUnclear(s.lo) || Presolve_SignUnclear(s.hi)) return TERMINATION_CONTINUE;
  if (Presolve_GreaterBeyond(s.lo, 0.0, zerotol))
    return ForceFixVariables(mcp, level, r, r, l, "Force Row Lower", fix);
  if (Presolve_GreaterBeyond(0.0, s.hi, zerotol))
    return ForceFixVariables(mcp, level, r, r, u, "Force Row Upper", fix);
  if (PRESOLVE_EQ(s.lo, s.hi, zerotol)) return TERMINATION_CONTINUE;
  for (int side = 0; side < 2; side++) {
    const bool lower = side == 0;
    if (!PRESOLVE_EQ(lower ? s.lo : s.hi, 0.0, zerotol)) continue;
    const double bound = lower ? l : u;
    const bool bInf = fabs(bound) >= inf;
    const int colCount = v.colCount[r - 1];
    if (s.diag > jactol)
      return ForceFixVariables(mcp, level, r, r, bound,
                               lower ? "Force Row Monotone Lower" : "Force Row Monotone Upper",
                               fix);
    if (bInf) return ForceRowBound(mcp, r, lower);
    if (s.diag < -jactol && colCount == 1)
      return ForceFixVariables(mcp, level, r, r, bound,
                               lower ? "Force Row OneCol Lower" : "Force Row OneCol Upper", fix);
    if (PRESOLVE_EQ(s.diag, 0.0, jactol) && colCount == 0)
      return ForceFixVariables(mcp, level, r, r, bound,
                               lower ? "Force Row ZeroCol Lower" : "Force Row ZeroCol Upper", fix);
    return TERMINATION_CONTINUE;
  }
  return TERMINATION_CONTINUE;
}

// Studies row r once (steps 3 to 6 of a sweep).  *changed receives the
// variable that the study fixed or re-bounded (0: none); a study changes at
// most one variable, r itself or the single other column of its row, which
// *watched receives (0 when the row has none).
static int StudyRow(MCP *mcp, int level, int r, int *swept, int *changed, int *watched) {
  const PresolveView v = Presolve_View(mcp);
  const RowSummary s = Summarize(v, r, true);
  const double l = v.L[r - 1], u = v.U[r - 1];
  const int other = s.count == 1 ? s.column : r;
  *watched = other != r ? other : 0;
  const int before = *swept;
  int status = TERMINATION_CONTINUE;
  if (s.count == 0) {
    int count;
    double values[3];
    // A constant without a clear sign leaves the row to the solver.
    if (Presolve_SignUnclear(s.constant)) {
      *changed = 0;
      return TERMINATION_CONTINUE;
    }
    SolveOne(0.0, s.constant, l, u, &count, values);
    if (count == 0) {
      status = Presolve_Infeasible(mcp, &r, 1, "Force Row Zero", " Infeasible", fabs(s.constant));
    } else if (count == 1) {
      status = ForceFixVariables(mcp, level, r, r, values[0], "Force Row Zero", swept);
    } else if (v.colCount[r - 1] == 0) {
      const double kept = Presolve_Project(v.kept[r - 1], l, u);
      status = ForceFixVariables(mcp, level, r, r, kept, "Force Row Zero", swept);
    }
  } else if (s.count == 1) {
    const double c1 = s.constant;
    status = s.column == r ? ForceRowOne(mcp, level, r, l, u, s.coef, c1, swept)
                           : ForceRowImply(mcp, level, r, l, u, s.column, s.coef, c1, swept);
  }
  if (status != TERMINATION_INFEASIBLE && status != TERMINATION_SOLVER_ERROR &&
      status != PRESOLVE_FIXED && !(s.ninfLo > 0 && s.ninfHi > 0))
    status = ByActivity(mcp, level, r, s, swept);
  *changed = 0;
  if (*swept != before) *changed = (v.L[r - 1] != l || v.U[r - 1] != u) ? r : other;
  return status;
}

namespace {

// Integer workspace slots of the rows waiting for a study and of the rows
// that watch a column.
enum {
  SLOT_FORCE_SWEEP = 10, /* per row: the sweep it waits for, 0 when none */
  SLOT_FORCE_HEAP = 11,  /* the waiting rows, a min-heap by (sweep, row) */
  SLOT_FORCE_WATCH = 12, /* per row: its single other column at its last study, 0 when none */
  SLOT_FORCE_HEAD = 13,  /* per column: the first row watching it, 0 when none */
  SLOT_FORCE_NEXT = 14,  /* per row: the next row watching the same column */
  SLOT_FORCE_PREV = 15   /* per row: the previous one, 0 for the first */
};

// The rows still to be studied, ordered as the sweeps meet them: by sweep,
// then by row.  A row whose inputs (its entries, their bounds and kept
// values, F, its column count, and the row of its single other column) did
// not change since its last study, which changed nothing, would decide
// nothing again: only rows touched by a change are studied again, in the
// order a full sweep would meet them.
struct Pending {
  int *sweep, *heap;
  int size = 0, pass = 1, current = 0;

  bool Before(int a, int b) const {
    return sweep[a - 1] != sweep[b - 1] ? sweep[a - 1] < sweep[b - 1] : a < b;
  }
  void Push(int r) {
    int k = size++;
    while (k > 0 && Before(r, heap[(k - 1) / 2])) {
      heap[k] = heap[(k - 1) / 2];
      k = (k - 1) / 2;
    }
    heap[k] = r;
  }
  int Pop() {
    const int top = heap[0];
    const int last = heap[--size];
    int k = 0;
    for (;;) {
      int child = 2 * k + 1;
      if (child >= size) break;
      if (child + 1 < size && Before(heap[child + 1], heap[child])) child++;
      if (!Before(heap[child], last)) break;
      heap[k] = heap[child];
      k = child;
    }
    if (size > 0) heap[k] = last;
    return top;
  }
  // The sweep of the next waiting row (0 when none waits).
  int NextSweep() const { return size > 0 ? sweep[heap[0] - 1] : 0; }
  // Row r must be studied again: later in this sweep when a full sweep
  // still meets it, else in the next one.
  void Touch(int r) {
    if (sweep[r - 1] != 0) return;  // already waiting
    sweep[r - 1] = r > current ? pass : pass + 1;
    Push(r);
  }
};

// Rows watching columns: row r watches column k when its last study found k
// as its single shown column (k != r); a change of row k may then change
// row r's decision.  Doubly linked lists per column.
struct Watchers {
  int *watch, *head, *next, *prev;

  void Set(int r, int k) {
    const int old = watch[r - 1];
    if (old == k) return;
    if (old != 0) {
      if (prev[r - 1] != 0)
        next[prev[r - 1] - 1] = next[r - 1];
      else
        head[old - 1] = next[r - 1];
      if (next[r - 1] != 0) prev[next[r - 1] - 1] = prev[r - 1];
    }
    watch[r - 1] = k;
    if (k != 0) {
      prev[r - 1] = 0;
      next[r - 1] = head[k - 1];
      if (head[k - 1] != 0) prev[head[k - 1] - 1] = r;
      head[k - 1] = r;
    }
  }
};

// The rows whose study may change after variable c was fixed or re-bounded:
// row c, the rows of column c and the rows watching each of them, and, when
// c is fixed, the rows paired with the columns of row c (their column
// counts fell).
void TouchDependents(const PresolveView &v, int c, Pending *pending, const Watchers &watchers) {
  pending->Touch(c);
  for (int w = watchers.head[c - 1]; w != 0; w = watchers.next[w - 1]) pending->Touch(w);
  const int first = v.colStart[c - 1];
  for (int p = first; p < first + v.colLength[c - 1]; p++) {
    const int h = v.row[p - 1];
    pending->Touch(h);
    for (int w = watchers.head[h - 1]; w != 0; w = watchers.next[w - 1]) pending->Touch(w);
  }
  if (!v.Fixed(c)) return;
  const int start = v.rowStart[c - 1];
  for (int q = start; q < start + v.rowLength[c - 1]; q++)
    pending->Touch(v.entryColumn[v.rowEntries[q - 1] - 1]);
}

}  // namespace

extern "C" int ForceRow(MCP *mcp, int level, int *fix) {
  *fix = 0;
  const int n = mcp->fullN;
  const int *check = Presolve_IntSlot(PRESOLVE_SLOT_CHECK);
  Pending pending;
  pending.sweep = Presolve_IntSlot(SLOT_FORCE_SWEEP);
  pending.heap = Presolve_IntSlot(SLOT_FORCE_HEAP);
  Watchers watchers = {Presolve_IntSlot(SLOT_FORCE_WATCH), Presolve_IntSlot(SLOT_FORCE_HEAD),
                       Presolve_IntSlot(SLOT_FORCE_NEXT), Presolve_IntSlot(SLOT_FORCE_PREV)};
  // The first sweep studies every row (an increasing list is a heap).
  for (int r = 1; r <= n; r++) {
    pending.sweep[r - 1] = 1;
    pending.heap[r - 1] = r;
    watchers.watch[r - 1] = watchers.head[r - 1] = 0;
  }
  pending.size = n;
  for (;;) {
    Presolve_CheckLimits();
    int swept = 0;
    while (pending.size > 0 && pending.NextSweep() == pending.pass) {
      const int r = pending.Pop();
      pending.sweep[r - 1] = 0;
      pending.current = r;
      const PresolveView v = Presolve_View(mcp);
      if (check[r - 1] == 0 || v.Fixed(r)) continue;
      int changed = 0, watched = 0;
      const int status = StudyRow(mcp, level, r, &swept, &changed, &watched);
      if (status == TERMINATION_INFEASIBLE || status == TERMINATION_SOLVER_ERROR) return status;
      watchers.Set(r, watched);
      if (changed != 0) TouchDependents(v, changed, &pending, watchers);
    }
    if (swept != 0 && Presolve_OutputLevel() >= 2)
      Output_Printf(OUTPUT_LOG, "Force Lev: %2d Pas: %2d Fix: %4d\n", 1, pending.pass, swept);
    *fix += swept;
    if (swept == 0) return TERMINATION_CONTINUE;
    pending.pass++;
    pending.current = 0;
  }
}
