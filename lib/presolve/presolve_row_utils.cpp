// Shared routines of the row presolve: display, reports, bound tightening
// and fixing.
#include "presolve/presolve_row_utils.h"

#include <math.h>

#include "core/stack.h"
#include "presolve/presolve_solve_one.h"
#include "presolve/presolve_state.h"
#include "presolve/presolve_view.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

// Carries out the changes the row presolve decides on and keeps its data consistent while doing
// so. Bound changes and fixings follow one path: a proposed value or interval is judged, printed,
// pushed on the undo stack and only then applied, with F corrected for the moved kept value. A
// violation beyond the feasibility tolerance is reported as infeasible, while a smaller
// unacceptable one declines the reduction and leaves the problem as it was. Fixings also lower the
// row and column counts, and block fixings feed the row queue. The queue must be reset before rows
// are appended.
enum { NAME_LENGTH = 256 };

int Presolve_RowQueueHead = 1;
int Presolve_RowQueueCount = 0;

// Only the flags need clearing. The queue slots need just their length, because a slot is written
// by an append before it counts as waiting.
extern "C" void Presolve_RowQueueReset(MCP *mcp) {
  const int n = mcp->fullN;
  Presolve_RowQueueHead = 1;
  Presolve_RowQueueCount = 0;
  IDenseVector_SetDimension(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUE), n);
  IDenseVector_Zero(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUED), n);
}

// The queue is a ring of n slots without a capacity test, so a row must not be appended while it
// is already waiting; callers check the queued flag first. With n = 5, head 4 and 3 rows waiting,
// position 7 wraps to 2.
extern "C" void Presolve_RowQueueAppend(MCP *mcp, int r) {
  const int n = mcp->fullN;
  int position = Presolve_RowQueueHead + Presolve_RowQueueCount;
  if (position > n) position -= n;
  Presolve_IntSlot(PRESOLVE_SLOT_QUEUE)[position - 1] = r;
  Presolve_IntSlot(PRESOLVE_SLOT_QUEUED)[r - 1] = 1;
  Presolve_RowQueueCount++;
}

extern "C" void ShowRows(MCP *mcp, const int rows[], int count) {
  if (Presolve_OutputLevel() < 3) return;
  const PresolveView v = Presolve_View(mcp);
  const double inf = Presolve_Infinity();
  const double jactol = Presolve_JacobianTolerance();
  for (int k = 0; k < count; k++) {
    const int r = rows[k];
    if (v.Fixed(r)) continue;
    const double l = v.L[r - 1], u = v.U[r - 1];
    double constant = v.F[r - 1];
    int shown = 0;
    v.ShownEntries(r, jactol, [&](int, int c, double a) {
      // F holds the whole row at the kept point, so taking out each shown term leaves the
      // constant. With F = 7 and one entry 2*x at kept 3, the constant is 1. Entries too small to
      // show stay in it.
      constant -= a * v.kept[c - 1];
      if (shown++ == 0)
        Output_Printf(OUTPUT_LOG, "     % 5.4e <= x[%4d] <= % 5.4e : % 5.4e*x[%4d]", l, r, u, a, c);
      else
        Output_Printf(OUTPUT_LOG, " + % 5.4e*x[%4d]", a, c);
    });
    if (shown > 0)
      Output_Printf(OUTPUT_LOG, " + % 5.4e", constant);
    else
      Output_Printf(OUTPUT_LOG, "     % 5.4e <= x[%4d] <= % 5.4e : % 5.4e", l, r, u, constant);
    // The relation follows from complementarity: a variable with only a lower bound needs F >= 0,
    // one with only an upper bound F <= 0, and a free one F == 0. With two finite bounds the sign
    // depends on where x ends up.
    const int lInf = fabs(l) >= inf, uInf = fabs(u) >= inf;
    Output_Printf(OUTPUT_LOG, lInf && uInf ? " == 0\n"
                              : uInf       ? " >= 0\n"
                              : lInf       ? " <= 0\n"
                                           : " ?= 0\n");
  }
}

// The report lines of a failure or notice on the listed rows.
static void PrintReport(MCP *mcp, const int rows[], int count, const char *label,
                        const char *reason) {
  char name[NAME_LENGTH];
  Output_Printf(OUTPUT_LOG, "%s%s\n", label, reason);
  for (int k = 0; k < count; k++) {
    MCP_GetOriginalConstraintName(mcp, rows[k], name, NAME_LENGTH);
    Output_Printf(OUTPUT_LOG, "     %s\n", name);
    ShowRows(mcp, &rows[k], 1);
  }
}

// The status is the same at every print level; only the text depends on it.
extern "C" int ReportRows(MCP *mcp, const int rows[], int count, const char *label,
                          const char *reason) {
  if (Presolve_OutputLevel() >= 0) PrintReport(mcp, rows, count, label, reason);
  return TERMINATION_INFEASIBLE;
}

extern "C" int NoteRows(MCP *mcp, int row) {
  if (Presolve_OutputLevel() >= 2) PrintReport(mcp, &row, 1, "DuplicateRow", " Redundant");
  return TERMINATION_CONTINUE;
}

// Moves the kept value of variable var to value and carries the change into
// F through the linear entries of its column in unfixed rows.
static void MoveKept(MCP *mcp, const PresolveView &v, int var, double value) {
  const double old = v.kept[var - 1];
  v.kept[var - 1] = value;
  const int first = v.colStart[var - 1];
  for (int p = first; p < first + v.colLength[var - 1]; p++) {
    const int h = v.row[p - 1];
    // F of a fixed row is no longer kept up to date. Entries of nonzero type are skipped because
    // value times step is exact only for linear ones. An entry 3 with kept moving from 1 to 2 adds
    // 3 to F.
    if (v.Fixed(h) || v.type[p - 1] != 0) continue;
    v.F[h - 1] += v.value[p - 1] * (value - old);
  }
}

// Prints the bound change at level 2 and up.
static void PrintBounds(MCP *mcp, int row, int var, double lower, double upper, const char *label) {
  if (Presolve_OutputLevel() < 2) return;
  char varName[NAME_LENGTH], rowName[NAME_LENGTH];
  MCP_GetOriginalVariableName(mcp, var, varName, NAME_LENGTH);
  MCP_GetOriginalConstraintName(mcp, row, rowName, NAME_LENGTH);
  Output_Printf(OUTPUT_LOG, "%s Bounds Variables\n", label);
  Output_Printf(OUTPUT_LOG, "     %s lb = % 5.4e ub = % 5.4e (%s)\n", varName, lower, upper,
                rowName);
  // Callers print before they apply the change, so the row still appears with its old bounds.
  ShowRows(mcp, &row, 1);
}

// The common part of the bound routines after their checks: snap, decide,
// record and apply.  Bounds that cross within zerotol meet at the end that
// is a current bound (else at their midpoint).  Returns 1 when the bounds
// were changed.
static int ApplyBounds(MCP *mcp, int level, int row, int var, double lower, double upper,
                       int force) {
  PresolveView v = Presolve_View(mcp);
  const double zerotol = Presolve_ZeroTolerance();
  const double l = v.L[var - 1], u = v.U[var - 1];
  // Snapping first keeps rounding noise from counting as a change and lets the exact comparisons
  // with l and u below work.
  if (PRESOLVE_EQ(lower, l, zerotol)) lower = l;
  if (PRESOLVE_EQ(upper, u, zerotol)) upper = u;
  if (!force && ((lower == l && upper == u) || PRESOLVE_EQ(lower, upper, zerotol))) return 0;
  // With current bounds [0, 5], upper = 5 and a forced lower slightly above 5, both become 5,
  // because upper equals the current bound.
  if (lower > upper) lower = upper = upper == u ? u : (lower == l ? l : (lower + upper) / 2);
  // The record holds the bounds from before the change, which are overwritten below.
  StackRecord record = {l, u, 0.0, row, var, level, UNDO_BOUNDS};
  Stack_Push(mcp->stack, &record);
  double kept = v.kept[var - 1];
  if (kept < lower) kept = lower;
  if (kept > upper) kept = upper;
  // The kept point must stay inside the new bounds, and F must follow it. Kept 1 with a new lower
  // bound 2 moves to 2, and each linear entry a in the column adds a*1 to its row.
  MoveKept(mcp, v, var, kept);
  v.L[var - 1] = lower;
  v.U[var - 1] = upper;
  return 1;
}

// Prints at level 2 and up that a reduction was declined and why; 13.
static int Declined(MCP *mcp, int row, const char *label, const char *reason) {
  if (Presolve_OutputLevel() >= 2) {
    char rowName[NAME_LENGTH];
    MCP_GetOriginalConstraintName(mcp, row, rowName, NAME_LENGTH);
    Output_Printf(OUTPUT_LOG, "%s%s: declined (%s)\n", label, reason, rowName);
  }
  return TERMINATION_CONTINUE;
}

extern "C" int Presolve_Infeasible(MCP *mcp, const int rows[], int count, const char *label,
                                   const char *reason, double violation) {
  // The accepting limit is 0 because the caller has already found a failure: whatever is not
  // rejected is declined. A decline names only rows[0], so the list must hold at least one row.
  if (Presolve_Verdict(violation, 0.0) == PRESOLVE_REJECT)
    return ReportRows(mcp, rows, count, label, reason);
  return Declined(mcp, rows[0], label, reason);
}

// The verdict on bounds [lower, upper] found for a variable from row `row`:
// a crossing beyond what the solve tolerates is reported, a smaller one
// beyond zerotol declines.
static int JudgeBounds(MCP *mcp, int row, double lower, double upper, const char *label,
                       const char *reason) {
  // A crossing of at most zerotol is accepted here and merged later by ApplyBounds. For larger
  // ones the termination status is turned back into a verdict, so that each caller can choose its
  // own return code.
  if (!Presolve_GreaterBeyond(lower, upper, Presolve_ZeroTolerance())) return PRESOLVE_ACCEPT;
  return Presolve_Infeasible(mcp, &row, 1, label, reason, lower - upper) == TERMINATION_INFEASIBLE
             ? PRESOLVE_REJECT
             : PRESOLVE_DECLINE;
}

extern "C" int BoundVariables(MCP *mcp, int level, int row, int v, double lower, double upper,
                              const char *label, int *counter, int force) {
  const double inf = Presolve_Infinity();
  // A bound at the wrong infinity leaves no finite value: declined.
  if (lower >= inf) return Declined(mcp, row, label, " Lower PInfinity");
  if (upper <= -inf) return Declined(mcp, row, label, " Upper MInfinity");
  // Must follow the infinity tests: a lower bound at +infinity against a finite upper one would
  // look like a huge crossing and be reported as infeasible.
  const int verdict = JudgeBounds(mcp, row, lower, upper, label, " Lower > Upper");
  if (verdict == PRESOLVE_REJECT) return TERMINATION_INFEASIBLE;
  if (verdict == PRESOLVE_DECLINE) return TERMINATION_CONTINUE;
  PrintBounds(mcp, row, v, lower, upper, label);
  if (ApplyBounds(mcp, level, row, v, lower, upper, force)) (*counter)++;
  return TERMINATION_CONTINUE;
}

extern "C" int ForceBoundVariables(MCP *mcp, int level, int row, int v, double lower, double upper,
                                   const char *label, int *counter) {
  const double zerotol = Presolve_ZeroTolerance();
  const int verdict = JudgeBounds(mcp, row, lower, upper, label, " Infeasible");
  if (verdict == PRESOLVE_REJECT) return TERMINATION_INFEASIBLE;
  if (verdict == PRESOLVE_DECLINE) return TERMINATION_CONTINUE;
  const double l = DenseVector_Value(mcp->L, v), u = DenseVector_Value(mcp->U, v);
  // A forcing row may only shrink the interval. With current bounds [0, 10], a lower bound of -1
  // stops here before anything is printed or recorded; an excess within zerotol passes and is
  // snapped by ApplyBounds.
  if (Presolve_GreaterBeyond(l, lower, zerotol) || Presolve_GreaterBeyond(upper, u, zerotol))
    return TERMINATION_SOLVER_ERROR;
  PrintBounds(mcp, row, v, lower, upper, label);
  if (ApplyBounds(mcp, level, row, v, lower, upper, 0)) (*counter)++;
  return PRESOLVE_FIXED;
}

extern "C" int Presolve_SolveOneClear(double a, double b, double l, double u, int *count,
                                      double values[3]) {
  const int solved = SolveOne(a, b, l, u, count, values);
  const double zerotol = Presolve_ZeroTolerance();
  // When the tolerance in use is already as wide as the sign tolerance, a second solve would test
  // nothing more.
  if (solved != PRESOLVE_SOLVED || zerotol >= PRESOLVE_SIGN_TOLERANCE) return solved;
  int wideCount;
  double wide[3];
  // The tolerance is shared state that also governs the other routines, so it must be restored
  // before returning. The wide solve only supplies a count to compare; the caller's count and
  // values remain those of the first solve.
  Presolve_SetZeroTolerance(PRESOLVE_SIGN_TOLERANCE);
  const int again = SolveOne(a, b, l, u, &wideCount, wide);
  Presolve_SetZeroTolerance(zerotol);
  return again == PRESOLVE_SOLVED && wideCount == *count ? PRESOLVE_SOLVED : PRESOLVE_NOT_FINITE;
}

extern "C" double Presolve_Shortfall(double d, double c, double l, double u) {
  // A constant row has the same F at every x, so the bounds do not matter.
  if (PRESOLVE_EQ(d, 0.0, Presolve_JacobianTolerance())) return fabs(c);
  // For d = -1, c = -1, l = 1 and an infinite u, F at the lower bound is -2 and the result is 2.
  // Without a finite bound the start value remains, an unlimited violation.
  double best = HUGE_VAL;
  if (Presolve_IsFinite(l)) best = fmin(best, fabs(d * l + c));
  if (Presolve_IsFinite(u)) best = fmin(best, fabs(d * u + c));
  return best;
}

extern "C" int Presolve_JudgeValue(MCP *mcp, int var, double *value, const char **reason) {
  const PresolveView v = Presolve_View(mcp);
  *reason = nullptr;
  if (!Presolve_IsFinite(*value)) {
    *reason = " Infinite Value";
    return PRESOLVE_DECLINE;
  }
  const double l = v.L[var - 1], u = v.U[var - 1];
  // The excess is positive only outside the bounds, and an infinite bound contributes 0. For
  // bounds [0, 10], the value 12 gives max(-12, 2) = 2 and the value 4 gives max(-4, -6) = -4.
  const double excess = fmax(Presolve_IsFinite(l) ? l - *value : 0.0,
                             Presolve_IsFinite(u) ? *value - u : 0.0);
  const int verdict = Presolve_Verdict(excess, Presolve_ZeroTolerance());
  if (verdict != PRESOLVE_ACCEPT) {
    *reason = " Infeasible";
    return verdict;
  }
  // Only an overshoot within zerotol gets this far, so the snap moves the value by no more than
  // that.
  if (*value < l) *value = l;
  if (*value > u) *value = u;
  return PRESOLVE_ACCEPT;
}

// Fixes variable p at value: the record, the bounds and kept value, the
// counts and F; with blocks also the block counts and the row queue.
static void FixOne(MCP *mcp, int level, int row, int type, int p, double value, double recordValue,
                   int blocks) {
  // The value must already have been judged and snapped, since nothing is checked here.
  PresolveView v = Presolve_View(mcp);
  const double jactol = Presolve_JacobianTolerance();
  int *check = Presolve_IntSlot(PRESOLVE_SLOT_CHECK);
  int *blockCount = Presolve_IntSlot(PRESOLVE_SLOT_BLOCK_COUNT);
  const int *queued = Presolve_IntSlot(PRESOLVE_SLOT_QUEUED);
  StackRecord record = {v.L[p - 1], v.U[p - 1], recordValue, row, p, level, type};
  Stack_Push(mcp->stack, &record);
  // Saved before the overwrite below, because the change of F needs the step from the old kept
  // value.
  const double old = v.kept[p - 1];
  v.L[p - 1] = v.U[p - 1] = v.kept[p - 1] = value;
  // Row p leaves the problem.
  const int start = v.rowStart[p - 1];
  for (int q = start; q < start + v.rowLength[p - 1]; q++) {
    const int e = v.rowEntries[q - 1];
    const int j = v.entryColumn[e - 1];
    if (v.Fixed(j)) continue;
    // A count covers type 1 entries whatever their value and others only when nonzero beyond
    // jactol. Lowering it must use the same test, or the counts drift from the entries.
    if (v.type[e - 1] == 1 || PRESOLVE_NE(v.value[e - 1], 0.0, jactol)) v.colCount[j - 1]--;
  }
  // Column p leaves the problem.
  const int first = v.colStart[p - 1];
  for (int e = first; e < first + v.colLength[p - 1]; e++) {
    const int h = v.row[e - 1];
    if (v.Fixed(h)) continue;
    if (v.type[e - 1] == 0) {
      // Even an entry too small to be counted moves F, so this comes before the test that skips
      // the counts. An entry 2 with x going from 1 to 4 adds 6.
      v.F[h - 1] += v.value[e - 1] * (value - old);
      if (PRESOLVE_EQ(v.value[e - 1], 0.0, jactol)) continue;
    }
    v.rowCount[h - 1]--;
    // The forcing pass stops here and leaves block counts and queue alone.
    if (!blocks) continue;
    blockCount[h - 1]--;
    // The flag test keeps a waiting row from entering the ring twice. A row whose block count
    // drops from 5 to 4 is queued now; one at 5 or more waits for further fixings.
    if (check[h - 1] > 0 && queued[h - 1] == 0 && blockCount[h - 1] <= 4)
      Presolve_RowQueueAppend(mcp, h);
  }
  v.rowCount[p - 1] = v.colCount[p - 1] = 0;
  blockCount[p - 1] = 0;
  // Takes row p out of the active linear rows, so that later column updates cannot queue it.
  check[p - 1] = 0;
}

// Prints the fixings at level 2 and up.
static void PrintFixes(MCP *mcp, const int rows[], const int columns[], const double values[],
                       int n, const char *name) {
  // Must run before the fixing, since ShowRows skips rows that are fixed.
  if (Presolve_OutputLevel() < 2) return;
  char varName[NAME_LENGTH], rowName[NAME_LENGTH];
  Output_Printf(OUTPUT_LOG, "%s Fixes Variables\n", name);
  for (int i = 0; i < n; i++) {
    MCP_GetOriginalVariableName(mcp, columns[i], varName, NAME_LENGTH);
    MCP_GetOriginalConstraintName(mcp, rows[i], rowName, NAME_LENGTH);
    Output_Printf(OUTPUT_LOG, "     %s = % 5.4e (%s)\n", varName, values[i], rowName);
    ShowRows(mcp, &rows[i], 1);
  }
}

extern "C" int Presolve_FixVariables(MCP *mcp, int level, const int rows[], int type,
                                     const int columns[], const double values[], double recordValue,
                                     int n, const char *name, int *counter) {
  // All values are judged before any is applied, so a refusal of the last one leaves the first
  // ones untouched as well.
  for (int i = 0; i < n; i++) {
    const char *reason;
    double value = values[i];
    const int verdict = Presolve_JudgeValue(mcp, columns[i], &value, &reason);
    if (verdict == PRESOLVE_REJECT) return ReportRows(mcp, &rows[i], 1, name, reason);
    if (verdict == PRESOLVE_DECLINE) return Declined(mcp, rows[i], name, reason);
  }
  PrintFixes(mcp, rows, columns, values, n, name);
  for (int i = 0; i < n; i++) {
    // The columns differ, so each value is judged against unchanged bounds.
    const char *reason;
    double value = values[i];
    // Repeats the judgement only for its snapping, as the first pass worked on a copy. The verdict
    // can be ignored because it was an acceptance there.
    Presolve_JudgeValue(mcp, columns[i], &value, &reason);
    FixOne(mcp, level, rows[i], type, columns[i], value, recordValue, 1);
  }
  *counter += n;
  return PRESOLVE_FIXED;
}

extern "C" int FixBlockVariables(MCP *mcp, int level, const int columns[], const double values[],
                                 int n, const char *name, int *counter) {
  // Passing columns twice pairs each variable with the row of the same index.
  return Presolve_FixVariables(mcp, level, columns, UNDO_BOUNDS, columns, values, 0.0, n, name,
                               counter);
}

extern "C" int ForceFixVariables(MCP *mcp, int level, int row, int k, double v, const char *label,
                                 int *counter) {
  const char *reason;
  // Snaps the local v, so the printed and the fixed value agree.
  const int verdict = Presolve_JudgeValue(mcp, k, &v, &reason);
  if (verdict == PRESOLVE_REJECT) return ReportRows(mcp, &row, 1, label, reason);
  if (verdict == PRESOLVE_DECLINE) return Declined(mcp, row, label, reason);
  PrintFixes(mcp, &row, &k, &v, 1, label);
  FixOne(mcp, level, row, UNDO_BOUNDS, k, v, 0.0, 0);
  (*counter)++;
  return PRESOLVE_FIXED;
}

extern "C" double Presolve_NearestSolution(const double values[], int count, double target) {
  // Needs at least one value. The strict comparison keeps the earlier of two equally near ones:
  // for 0, 1, 2 and target 0.5 the result is 0.
  double choice = values[0];
  for (int k = 1; k < count; k++)
    if (fabs(values[k] - target) < fabs(choice - target)) choice = values[k];
  return choice;
}

extern "C" double Presolve_Project(double v, double p, double q) {
  return v >= q ? q : (v <= p ? p : v);
}

extern "C" double Presolve_Pick(int count, const double values[3], double kept) {
  // The caller must have ruled out an empty set: a count of 0 would take the projection branch.
  return count > 0 ? values[0] : Presolve_Project(kept, values[0], values[1]);
}
