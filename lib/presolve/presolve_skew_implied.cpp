// Implied and recursive bounds of the skew rows, one row class at a time:
// the bounds every solution meets by the rows of the class (implied bounds),
// the same one level further over the implied bounds (recursive bounds),
// fixings where a range is a point, the row case analysis over those
// bounds, and the freeing of column singletons whose bounds are implied.
//
// Every bound that a reduction rests on is first made explicit with its own
// record naming the row that implied it (kind 0, so that the postsolve
// re-solves that row's variable).  All tests use the absolute tolerance
// SKEW_TOL.  Indices are 1-based full indices.
#include <math.h>

#include "core/error.h"
#include "core/workspace.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_skew_passes.h"
#include "presolve/presolve_state.h"
#include "tolmir_error.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

namespace {

const int kContinue = TERMINATION_CONTINUE;
const int kInfeasible = TERMINATION_INFEASIBLE;

// Workspace slots: activity over the bounds l, u (shared with the forcing
// pass), implied bounds IL, IU with their rows RL, RU, activity over the
// implied bounds rl, ru, recursive bounds RIL, RIU with rows RRL, RRU, and
// the activity over the recursive bounds.
enum {
  SLOT_IL = 4,
  SLOT_IU = 5,
  SLOT_RL = 6,
  SLOT_RU = 7,
  SLOT_RIL = 9,
  SLOT_RIU = 10,
  SLOT_RRL = 10,
  SLOT_RRU = 11
};

SkewActivity ActivityOverBounds() { return Skew_Activity(1, 2, 3, 4, 5); }
SkewActivity ActivityOverImplied() { return Skew_Activity(6, 7, 8, 8, 9); }
SkewActivity ActivityOverRecursive() { return Skew_Activity(11, 12, 13, 12, 13); }

const char *const kRecursiveRowKinds[3] = {"Equality", "LE ineqaulity", "GE inequality"};

// Bounds implied for each variable with the row that implied them (0-based
// arrays of full length; rows 0 where none).
struct Implied {
  double *lower, *upper;
  int *lowerRow, *upperRow;
};

Implied FirstLevel() {
  Implied b;
  b.lower = DenseVector_Array(Workspace_GetVector(SLOT_IL));
  b.upper = DenseVector_Array(Workspace_GetVector(SLOT_IU));
  b.lowerRow = Presolve_IntSlot(SLOT_RL);
  b.upperRow = Presolve_IntSlot(SLOT_RU);
  return b;
}

Implied Recursive() {
  Implied b;
  b.lower = DenseVector_Array(Workspace_GetVector(SLOT_RIL));
  b.upper = DenseVector_Array(Workspace_GetVector(SLOT_RIU));
  b.lowerRow = Presolve_IntSlot(SLOT_RRL);
  b.upperRow = Presolve_IntSlot(SLOT_RRU);
  return b;
}

bool Significant(double a) { return a > SKEW_TOL || a < -SKEW_TOL; }

int RowClass(MCP *mcp, int i) { return IDenseVector_Value(mcp->fullRowTypes, i); }

// A row of the class that the passes of that class examine.
bool ClassRow(MCP *mcp, const SkewView &v, int i, int rowClass) {
  return v.check[i - 1] == 1 && !v.Fixed(i) && RowClass(mcp, i) == rowClass;
}

// The midpoint of [lower, upper], kept within the current bounds of c.
double MiddleInside(const SkewView &v, int c, double lower, double upper) {
  const double m = 0.5 * (lower + upper);
  return m < v.L[c - 1] ? v.L[c - 1] : (m > v.U[c - 1] ? v.U[c - 1] : m);
}

// Bounds that cross (within the tolerance of an emptiness test) meet at
// their midpoint, kept within the current bounds of variable c.
void MeetInside(const SkewView &v, int c, double *lower, double *upper) {
  if (*lower > *upper) *lower = *upper = MiddleInside(v, c, *lower, *upper);
}

// Sets the bounds of variable c to [lower, upper] with a kind-0 record
// naming row.  The callers test for an empty range first; bounds that still
// cross within the tolerance of that test meet at their midpoint, kept in
// the current bounds, so that the change never trips the bound check.  A
// fixed variable is left alone.  Returns 1 when the bounds were set.
int Tighten(MCP *mcp, int group, int row, int c, double lower, double upper) {
  SkewView v = Skew_View(mcp);
  if (v.Fixed(c)) return 0;
  MeetInside(v, c, &lower, &upper);
  Presolve_ChangeBounds(mcp, group, row, UNDO_RESOLVE_ROW, c, lower, upper);
  return 1;
}

// Ends the fixing of variable i whose range [lo, up] is a point within the
// tolerance: when the bound changes before left its bounds apart (by less
// than the tolerance), it is fixed at the middle of the range, recorded with
// the row that implied a bound of it (kind 0) or, with none, with its own
// row (kind 1).  Without this a range narrower than the tolerance would
// count as fixed again in every later iteration.
void FixAtPoint(MCP *mcp, int group, int i, double lo, double up, int lowerRow, int upperRow) {
  SkewView v = Skew_View(mcp);
  if (v.Fixed(i)) return;
  const double m = MiddleInside(v, i, lo, up);
  const int row = lowerRow != 0 ? lowerRow : upperRow;
  Presolve_ChangeBounds(mcp, group, row != 0 ? row : i, row != 0 ? UNDO_RESOLVE_ROW : UNDO_BOUNDS, i, m, m);
  v.check[i - 1] = 0;
}

// The implied bound a row side gives: x_k <= t (upper) or x_k >= t.
void Offer(const Implied &out, int k, int i, double t, bool upper) {
  if (upper) {
    if (t < out.upper[k - 1] - SKEW_TOL) {
      out.upper[k - 1] = t;
      out.upperRow[k - 1] = i;
    }
  } else if (t > out.lower[k - 1] + SKEW_TOL) {
    out.lower[k - 1] = t;
    out.lowerRow[k - 1] = i;
  }
}

// One side of row i: low for a^T x <= rhs over the least activity lb, else
// a^T x >= rhs over the greatest activity ub.  infinite is the indicator of
// the side (0 none, the row-entries position of the one infinite
// contributor, -1 more).
void ImpliedBySide(const SkewView &v, int i, bool low, double rhs, double bound, int infinite,
                   const double *lo, const double *up, const Implied &out) {
  const double jactol = Presolve_JacobianTolerance();
  if (infinite > 0) {
    const int p = v.rowEntries[infinite - 1];
    const double a = v.value[p - 1];
    if (!Significant(a)) return;
    const double t = (rhs - bound) / a;
    Offer(out, v.entryColumn[p - 1], i, t, (a > 0) == low);
    return;
  }
  if (infinite < 0) return;
  const int start = v.rowStart[i - 1];
  for (int q = start; q < start + v.rowLength[i - 1]; q++) {
    const int p = v.rowEntries[q - 1];
    const int k = v.entryColumn[p - 1];
    const double a = v.value[p - 1];
    // Only the entries the activity holds.
    if (v.Fixed(k) || v.type[p - 1] != 0 || PRESOLVE_EQ(a, 0.0, jactol)) continue;
    if (!Significant(a) || lo[k - 1] == up[k - 1]) continue;
    // The entry's own extreme leaves the activity: a x_k against the rest.
    const bool upper = (a > 0) == low;
    const double own = (a > 0) == low ? lo[k - 1] : up[k - 1];
    Offer(out, k, i, (rhs - bound) / a + own, upper);
  }
}

// The bounds the rows of class rowClass imply over [lo, up] (the activity
// act over the same bounds), into out.
void Implied_Bounds(MCP *mcp, int rowClass, const DenseVector *lower, const DenseVector *upper,
                    const SkewActivity &act, const Implied &out) {
  SkewView v = Skew_View(mcp);
  const int n = v.n;
  for (int k = 0; k < n; k++) {
    out.lower[k] = -v.inf;
    out.upper[k] = v.inf;
    out.lowerRow[k] = 0;
    out.upperRow[k] = 0;
  }
  const double *lo = DenseVector_Array(lower);
  const double *up = DenseVector_Array(upper);
  for (int i = 1; i <= n; i++) {
    if (!ClassRow(mcp, v, i, rowClass) || v.Boxed(i)) continue;
    const int loInf = IDenseVector_Value(act.loInf, i);
    const int hiInf = IDenseVector_Value(act.hiInf, i);
    if (loInf < 0 && hiInf < 0) continue;
    const double rhs = DenseVector_Value(act.rhs, i);
    if (v.LowerInfinite(i)) ImpliedBySide(v, i, true, rhs, DenseVector_Value(act.lo, i), loInf, lo, up, out);
    if (v.UpperInfinite(i)) ImpliedBySide(v, i, false, rhs, DenseVector_Value(act.hi, i), hiInf, lo, up, out);
  }
}

// ---- Implied bounds ------------------------------------------------------

// Fixes the variables whose implied range is a point; an empty range is
// infeasible.  An implied bound that only tightens a bound is not applied,
// also under presolve_tighten, which declines: a working solution at such a
// bound (with F of the wrong sign there) need not lift to a solution of the
// original problem, since the row that implied the bound holds it only
// within the tolerances of the tests.  The range is tested before any bound
// changes, so that an implied bound beyond the other bound or at infinity
// ends in the infeasibility line, not in a bound change.
int Implied_Check(MCP *mcp, int group, int *fixed, int *changes, int *improved) {
  *fixed = *changes = *improved = 0;
  const Implied b = FirstLevel();
  const int n = mcp->fullN;
  for (int i = 1; i <= n; i++) {
    SkewView v = Skew_View(mcp);
    if (v.Fixed(i)) continue;
    double lo = v.L[i - 1], up = v.U[i - 1];
    const bool raised = b.lower[i - 1] > lo;
    const bool lowered = b.upper[i - 1] < up - SKEW_TOL;
    if (raised) {
      lo = b.lower[i - 1];
      *improved += 1;
    }
    if (lowered) {
      up = b.upper[i - 1];
      *improved += 1;
    }
    if (lo >= v.inf || up <= -v.inf) continue;  // no finite range: declined
    if (lo > up + SKEW_TOL) {
      if (Skew_Tolerated(lo - up)) continue;  // left to the solver
      Output_Printf(OUTPUT_LOG, "Implied (%d): infeasible: original %5.4e %5.4e implied: %5.4e %5.4e\n", i,
                    v.L[i - 1], v.U[i - 1], lo, up);
      return kInfeasible;
    }
    const bool point = lo >= up - SKEW_TOL;
    if (point) MeetInside(v, i, &lo, &up);
    int changed = 0;
    if (point) {
      if (lo >= v.L[i - 1] + SKEW_TOL) changed += Tighten(mcp, group, b.lowerRow[i - 1], i, lo, v.U[i - 1]);
      if (up <= v.U[i - 1] - SKEW_TOL) changed += Tighten(mcp, group, b.upperRow[i - 1], i, v.L[i - 1], up);
      FixAtPoint(mcp, group, i, lo, up, raised ? b.lowerRow[i - 1] : 0, lowered ? b.upperRow[i - 1] : 0);
      *fixed += 1;
    }
    *changes += changed;
  }
  return kContinue;
}

// Forcing row i under the implied bounds rl = max(l, IL), ru = min(u, IU):
// the bounds of the row's variables at the forcing extreme are made
// explicit, then the row forces them.
void ImpliedForce(MCP *mcp, int group, int i, bool low, int *forced, int *changes) {
  const Implied b = FirstLevel();
  SkewView v = Skew_View(mcp);
  const int start = v.rowStart[i - 1];
  for (int q = start; q < start + v.rowLength[i - 1]; q++) {
    const int p = v.rowEntries[q - 1];
    const int k = v.entryColumn[p - 1];
    const double a = v.value[p - 1];
    if (!Significant(a) || v.Fixed(k)) continue;
    const double rl = fmax(v.L[k - 1], b.lower[k - 1]);
    const double ru = fmin(v.U[k - 1], b.upper[k - 1]);
    if (rl == ru) continue;
    if ((a > 0) == low && rl > -v.inf) {
      if (rl > v.L[k - 1] + SKEW_TOL) *changes += Tighten(mcp, group, b.lowerRow[k - 1], k, rl, v.U[k - 1]);
    } else if ((a > 0) != low && ru < v.inf) {
      if (ru < v.U[k - 1] - SKEW_TOL) *changes += Tighten(mcp, group, b.upperRow[k - 1], k, v.L[k - 1], ru);
    } else {
      Error(TOLMIR_INTERNAL_FORMAT, "Presolve_Skew", __LINE__, low ? "Implied_Lower" : "Implied_Upper",
            "cannot happen");
    }
  }
  if (low)
    Force_Lower(mcp, group, i, forced);
  else
    Force_Upper(mcp, group, i, forced);
}

// Makes explicit the first-level bounds that row i implied (recorded with
// row i) and forgets them.
void SettleFirstLevel(MCP *mcp, int group, int i, int k, bool lowerSide, bool upperSide, int *changes) {
  const Implied b = FirstLevel();
  SkewView v = Skew_View(mcp);
  if (lowerSide && b.lowerRow[k - 1] == i) {
    if (b.lower[k - 1] > v.L[k - 1] + SKEW_TOL) *changes += Tighten(mcp, group, i, k, b.lower[k - 1], v.U[k - 1]);
    b.lower[k - 1] = -v.inf;
    b.lowerRow[k - 1] = 0;
  }
  if (upperSide && b.upperRow[k - 1] == i) {
    if (b.upper[k - 1] < v.U[k - 1] - SKEW_TOL) *changes += Tighten(mcp, group, i, k, v.L[k - 1], b.upper[k - 1]);
    b.upper[k - 1] = v.inf;
    b.upperRow[k - 1] = 0;
  }
}

// Redundant LE or GE row i under the implied bounds: the bounds it implied
// become explicit before it goes.
void ImpliedRedundant(MCP *mcp, int group, int i, int *redundant, int *changes) {
  SkewView v = Skew_View(mcp);
  const int start = v.rowStart[i - 1];
  for (int q = start; q < start + v.rowLength[i - 1]; q++)
    SettleFirstLevel(mcp, group, i, v.entryColumn[v.rowEntries[q - 1] - 1], true, true, changes);
  Skew_DropRedundant(mcp, group, i, redundant);
}

// rl := max(rl, lower), ru := min(ru, upper) in the working bound vectors
// (free during the presolve); start from l, u when fresh.
void ImpliedRange(MCP *mcp, const Implied &b, bool fresh) {
  const int n = mcp->fullN;
  DenseVector_SetDimension(mcp->l, n);
  DenseVector_SetDimension(mcp->u, n);
  double *rl = DenseVector_Array(mcp->l);
  double *ru = DenseVector_Array(mcp->u);
  const double *L = DenseVector_Array(mcp->L);
  const double *U = DenseVector_Array(mcp->U);
  for (int k = 0; k < n; k++) {
    const double lo = fresh ? L[k] : rl[k];
    const double up = fresh ? U[k] : ru[k];
    rl[k] = b.lower[k] > lo ? b.lower[k] : lo;
    ru[k] = b.upper[k] < up ? b.upper[k] : up;
  }
}

int Implied_Constraints(MCP *mcp, int group, int rowClass, int *forced, int *redundant, int *changes) {
  *forced = *redundant = *changes = 0;
  ImpliedRange(mcp, FirstLevel(), true);
  const SkewActivity act = ActivityOverImplied();
  Skew_ComputeActivity(mcp, rowClass, mcp->l, mcp->u, act);
  const SkewRowActions actions = {kSkewRowKinds, "implied ", ImpliedForce, ImpliedRedundant};
  return Skew_RowCases(mcp, group, rowClass, act, actions, forced, redundant, changes);
}

// ---- Recursive bounds ----------------------------------------------------

// Makes the lower (lower true) or upper first-level and recursive implied
// bound of variable i explicit, with the first-level bounds of the row
// behind the recursive one.
void RecursiveBound(MCP *mcp, int group, int i, bool lower, int *changes) {
  const Implied b = FirstLevel();
  const Implied r = Recursive();
  SkewView v = Skew_View(mcp);
  if (lower && b.lower[i - 1] > v.L[i - 1] + SKEW_TOL)
    *changes += Tighten(mcp, group, b.lowerRow[i - 1], i, b.lower[i - 1], v.U[i - 1]);
  if (!lower && b.upper[i - 1] < v.U[i - 1] - SKEW_TOL)
    *changes += Tighten(mcp, group, b.upperRow[i - 1], i, v.L[i - 1], b.upper[i - 1]);
  if (lower ? r.lower[i - 1] <= v.L[i - 1] + SKEW_TOL : r.upper[i - 1] >= v.U[i - 1] - SKEW_TOL) return;
  const int row = lower ? r.lowerRow[i - 1] : r.upperRow[i - 1];
  const int start = v.rowStart[row - 1];
  double a = 0.0;
  for (int q = start; q < start + v.rowLength[row - 1]; q++) {
    const int p = v.rowEntries[q - 1];
    if (v.entryColumn[p - 1] == i) {
      a = v.value[p - 1];
      break;
    }
  }
  if (!Significant(a))
    Error(TOLMIR_INTERNAL_FORMAT, "Presolve_Skew", __LINE__, lower ? "Recursive_BoundLower" : "Recursive_BoundUpper",
          "cannot happen");
  for (int q = start; q < start + v.rowLength[row - 1]; q++) {
    const int p = v.rowEntries[q - 1];
    const int k = v.entryColumn[p - 1];
    const double f = v.value[p - 1];
    if (!Significant(f) || v.Fixed(k)) continue;
    // The recursive bound came from the row side whose extreme puts each
    // other variable at the bound of this side.
    const bool lowerSide = ((a > 0) == lower) ? f < 0 : f > 0;
    if (lowerSide) {
      if (b.lower[k - 1] > v.L[k - 1] + SKEW_TOL)
        *changes += Tighten(mcp, group, b.lowerRow[k - 1], k, b.lower[k - 1], v.U[k - 1]);
    } else if (b.upper[k - 1] < v.U[k - 1] - SKEW_TOL) {
      *changes += Tighten(mcp, group, b.upperRow[k - 1], k, v.L[k - 1], b.upper[k - 1]);
    }
  }
  if (lower)
    *changes += Tighten(mcp, group, row, i, r.lower[i - 1], v.U[i - 1]);
  else
    *changes += Tighten(mcp, group, row, i, v.L[i - 1], r.upper[i - 1]);
}

// Fixes the variables whose recursive range is a point; an empty range is
// infeasible.  *improved counts the recursive bounds tighter than rl, ru.
int Recursive_Check(MCP *mcp, int group, int *fixed, int *changes, int *improved) {
  *fixed = *changes = *improved = 0;
  const Implied r = Recursive();
  const int n = mcp->fullN;
  const double *rl = DenseVector_Array(mcp->l);
  const double *ru = DenseVector_Array(mcp->u);
  for (int i = 1; i <= n; i++) {
    SkewView v = Skew_View(mcp);
    if (rl[i - 1] == ru[i - 1] || v.Fixed(i)) continue;
    double lo = rl[i - 1], up = ru[i - 1];
    if (r.lower[i - 1] > lo) {
      lo = r.lower[i - 1];
      *improved += 1;
    }
    if (r.upper[i - 1] < up) {
      up = r.upper[i - 1];
      *improved += 1;
    }
    if (lo >= v.inf || up <= -v.inf) continue;  // no finite range: declined
    if (lo > up + SKEW_TOL) {
      if (Skew_Tolerated(lo - up)) continue;  // left to the solver
      Output_Printf(OUTPUT_LOG,
                    "Recursive (%d): infeasible: original %5.4e %5.4e recursive implied: %5.4e %5.4e\n", i,
                    v.L[i - 1], v.U[i - 1], lo, up);
      return kInfeasible;
    }
    if (lo >= up - SKEW_TOL) {
      RecursiveBound(mcp, group, i, true, changes);
      RecursiveBound(mcp, group, i, false, changes);
      const Implied b = FirstLevel();
      FixAtPoint(mcp, group, i, lo, up, r.lowerRow[i - 1] != 0 ? r.lowerRow[i - 1] : b.lowerRow[i - 1],
                 r.upperRow[i - 1] != 0 ? r.upperRow[i - 1] : b.upperRow[i - 1]);
      *fixed += 1;
    }
  }
  return kContinue;
}

// Forcing row i under the recursive bounds (rl, ru updated by them).
void RecursiveForce(MCP *mcp, int group, int i, bool low, int *forced, int *changes) {
  SkewView v = Skew_View(mcp);
  const double *rl = DenseVector_Array(mcp->l);
  const double *ru = DenseVector_Array(mcp->u);
  const int start = v.rowStart[i - 1];
  for (int q = start; q < start + v.rowLength[i - 1]; q++) {
    const int p = v.rowEntries[q - 1];
    const int k = v.entryColumn[p - 1];
    const double f = v.value[p - 1];
    if (!Significant(f) || v.Fixed(k) || rl[k - 1] == ru[k - 1]) continue;
    if (rl[k - 1] > -v.inf && (f > 0) == low) {
      if (rl[k - 1] > v.L[k - 1] + SKEW_TOL) RecursiveBound(mcp, group, k, true, changes);
    } else if (ru[k - 1] < v.inf && (f > 0) != low) {
      if (ru[k - 1] < v.U[k - 1] - SKEW_TOL) RecursiveBound(mcp, group, k, false, changes);
    } else {
      Error(TOLMIR_INTERNAL_FORMAT, "Presolve_Skew", __LINE__, low ? "Recursive_Lower" : "Recursive_Upper",
            "cannot happen");
    }
  }
  if (low)
    Force_Lower(mcp, group, i, forced);
  else
    Force_Upper(mcp, group, i, forced);
}

// Makes explicit the recursive bounds that row i implied and forgets them.
void SettleRecursive(MCP *mcp, int group, int i, int k, bool lowerSide, bool upperSide, int *changes) {
  const Implied r = Recursive();
  SkewView v = Skew_View(mcp);
  if (lowerSide && r.lowerRow[k - 1] == i) {
    if (r.lower[k - 1] > v.L[k - 1] + SKEW_TOL) RecursiveBound(mcp, group, k, true, changes);
    r.lower[k - 1] = -v.inf;
    r.lowerRow[k - 1] = 0;
  }
  if (upperSide && r.upperRow[k - 1] == i) {
    if (r.upper[k - 1] < v.U[k - 1] - SKEW_TOL) RecursiveBound(mcp, group, k, false, changes);
    r.upper[k - 1] = v.inf;
    r.upperRow[k - 1] = 0;
  }
}

void RecursiveRedundant(MCP *mcp, int group, int i, int *redundant, int *changes) {
  SkewView v = Skew_View(mcp);
  const int start = v.rowStart[i - 1];
  for (int q = start; q < start + v.rowLength[i - 1]; q++)
    SettleFirstLevel(mcp, group, i, v.entryColumn[v.rowEntries[q - 1] - 1], true, true, changes);
  for (int q = start; q < start + v.rowLength[i - 1]; q++)
    SettleRecursive(mcp, group, i, v.entryColumn[v.rowEntries[q - 1] - 1], true, true, changes);
  Skew_DropRedundant(mcp, group, i, redundant);
}

int Recursive_Constraints(MCP *mcp, int group, int rowClass, int *forced, int *redundant, int *changes) {
  *forced = *redundant = *changes = 0;
  ImpliedRange(mcp, Recursive(), false);
  const SkewActivity act = ActivityOverRecursive();
  Skew_ComputeActivity(mcp, rowClass, mcp->l, mcp->u, act);
  const SkewRowActions actions = {kRecursiveRowKinds, "recursive ", RecursiveForce, RecursiveRedundant};
  return Skew_RowCases(mcp, group, rowClass, act, actions, forced, redundant, changes);
}

// ---- Implied-free column singletons ---------------------------------------

// Variable o, whose column has its one active entry in row i, loses the
// bounds that its implied bounds (first-level or recursive) make redundant;
// its own row o, which holds the mirrored entry in column i alone, then goes
// as a singleton row.  The
// bounds that row i implied for its other variables rested on those of x_o:
// on the sides the state below names they are made explicit or forgotten.
int FreeColumn(MCP *mcp, int group, int i, int o, bool recursive, int *freed, int *changes) {
  const Implied bounds = recursive ? Recursive() : FirstLevel();
  SkewView v = Skew_View(mcp);
  double c = 0.0, lk = 0.0, uk = 0.0, a2, l2, u2;
  int k = 0, k2;
  Presolve_RowEntries(mcp, o, &c, &k, &lk, &uk, &a2, &k2, &l2, &u2);
  if (k == 0) c = lk = uk = 0.0;
  double L = v.L[o - 1], U = v.U[o - 1];
  if (bounds.lower[o - 1] >= L - SKEW_TOL) L = -v.inf;
  if (bounds.upper[o - 1] <= U + SKEW_TOL) U = v.inf;
  const bool lInf = L <= -v.inf, uInf = U >= v.inf;
  // 1: settle both sides; 2: the lower side of entries a >= 0 and the upper
  // side of entries a < 0; 3: the other way round; 0: nothing.
  int state = 0;
  if (lInf && uInf) {
    state = 1;
  } else if (lInf || uInf) {
    const double s = lInf ? c : -c;
    if (s > 0 && uk >= v.inf)
      state = lk <= -v.inf ? 2 : 1;
    else if (s < 0 && lk <= -v.inf)
      state = uk >= v.inf ? 3 : 1;
  }
  if (state != 0) {
    const int start = v.rowStart[i - 1];
    for (int pass = 0; pass < (recursive ? 2 : 1); pass++) {
      for (int q = start; q < start + v.rowLength[i - 1]; q++) {
        const int p = v.rowEntries[q - 1];
        const int w = v.entryColumn[p - 1];
        const double a = v.value[p - 1];
        // The first-level walk of the recursive variant includes x_o itself.
        if (v.Fixed(w) || (w == o && (pass == 1 || !recursive))) continue;
        const bool lowerSide = state == 1 || (state == 2 && a >= 0) || (state == 3 && a <= 0);
        const bool upperSide = state == 1 || (state == 2 && a < 0) || (state == 3 && a > 0);
        if (pass == 0)
          SettleFirstLevel(mcp, group, i, w, lowerSide, upperSide, changes);
        else
          SettleRecursive(mcp, group, i, w, lowerSide, upperSide, changes);
      }
    }
  }
  L = v.L[o - 1];
  U = v.U[o - 1];
  if (bounds.lower[o - 1] >= L - SKEW_TOL && L > -v.inf) {
    *changes += 1;
    L = -v.inf;
  }
  if (bounds.upper[o - 1] <= U + SKEW_TOL && U < v.inf) {
    *changes += 1;
    U = v.inf;
  }
  Presolve_ChangeBounds(mcp, group, i, UNDO_BOUNDS, o, L, U);
  int reduced = 0, changed = 0;
  const int code = Singleton_Constraint(mcp, group, o, &reduced, &changed);
  *freed += reduced;
  *changes += changed;
  return code;
}

int FreeColumns(MCP *mcp, int group, int rowClass, bool recursive, int *freed, int *changes) {
  *freed = *changes = 0;
  const Implied bounds = recursive ? Recursive() : FirstLevel();
  const int n = mcp->fullN;
  for (int i = 1; i <= n; i++) {
    SkewView v = Skew_View(mcp);
    if (v.check[i - 1] == 0 || RowClass(mcp, i) != rowClass) continue;
    const int start = v.rowStart[i - 1];
    for (int q = start; q < start + v.rowLength[i - 1] && !v.Boxed(i); q++) {
      const int p = v.rowEntries[q - 1];
      const int o = v.entryColumn[p - 1];
      const double tl = fmax(v.L[o - 1], bounds.lower[o - 1]);
      const double tu = fmin(v.U[o - 1], bounds.upper[o - 1]);
      if (!Significant(v.value[p - 1]) || tl == tu || v.colCount[o - 1] != 1 || v.check[o - 1] != 1) continue;
      if (!(bounds.lower[o - 1] >= tl - SKEW_TOL || bounds.upper[o - 1] <= tu + SKEW_TOL)) continue;
      const int code = FreeColumn(mcp, group, i, o, recursive, freed, changes);
      if (code != kContinue) return code;
    }
  }
  return kContinue;
}

// Repetitions of the implied loop in a row whose only effect was tighter
// bounds (made explicit before a reduction that then changed nothing).
// Bounds that imply each other through a chain of rows could tighten
// geometrically and never stop; the loop stops after this many such
// repetitions.
const int kTighteningRepeats = 20;

// The implied loop of one class: bounds, fixings, row cases and freed
// column singletons, again over fresh activities while anything changes.
int ImpliedLoop(MCP *mcp, int group, int rowClass, int counts[5]) {
  const SkewActivity act = ActivityOverBounds();
  int tighteningOnly = 0;
  for (;;) {
    Presolve_CheckLimits();
    Implied_Bounds(mcp, rowClass, mcp->L, mcp->U, act, FirstLevel());
    int fixed, changes1, improved;
    int code = Implied_Check(mcp, group, &fixed, &changes1, &improved);
    if (code != kContinue) return code;
    int forced, redundant, changes2;
    code = Implied_Constraints(mcp, group, rowClass, &forced, &redundant, &changes2);
    if (code != kContinue) return code;
    int freed, changes3;
    code = FreeColumns(mcp, group, rowClass, false, &freed, &changes3);
    if (code != kContinue) return code;
    counts[0] += fixed;
    counts[1] += forced;
    counts[2] += redundant;
    counts[3] += freed;
    counts[4] += changes1 + changes2 + changes3;
    if (fixed + forced + redundant + freed + changes1 + changes2 + changes3 == 0) return kContinue;
    tighteningOnly = fixed + forced + redundant + freed == 0 ? tighteningOnly + 1 : 0;
    if (tighteningOnly >= kTighteningRepeats) return kContinue;
    Skew_ComputeActivity(mcp, rowClass, mcp->L, mcp->U, act);
  }
}

// The recursive part of one class, over the implied range the last implied
// loop left (rl, ru and their activity).
int RecursivePart(MCP *mcp, int group, int rowClass, int counts[5]) {
  Implied_Bounds(mcp, rowClass, mcp->l, mcp->u, ActivityOverImplied(), Recursive());
  int fixed, changes, improved;
  int code = Recursive_Check(mcp, group, &fixed, &changes, &improved);
  counts[0] += fixed;
  counts[4] += changes;
  if (code != kContinue || improved == 0) return code;
  int forced, redundant;
  code = Recursive_Constraints(mcp, group, rowClass, &forced, &redundant, &changes);
  counts[1] += forced;
  counts[2] += redundant;
  counts[4] += changes;
  if (code != kContinue) return code;
  int freed;
  code = FreeColumns(mcp, group, rowClass, true, &freed, &changes);
  counts[3] += freed;
  counts[4] += changes;
  return code;
}

}  // namespace

int Skew_ImpliedPart(MCP *mcp, int group, int *fixed, int *forced, int *redundant, int *freed, int *changes) {
  int counts[5] = {0, 0, 0, 0, 0};
  const bool recursive = PresolveOptions[OPT_PRESOLVE_RECURSIVE].boolValue != 0;
  int code = kContinue;
  for (int rowClass = 1; rowClass >= -1 && code == kContinue; rowClass -= 2) {
    if (rowClass == -1 && counts[0] + counts[1] + counts[2] + counts[3] + counts[4] > 0)
      Skew_ComputeActivity(mcp, -1, mcp->L, mcp->U, ActivityOverBounds());
    code = ImpliedLoop(mcp, group, rowClass, counts);
    if (code == kContinue && recursive) code = RecursivePart(mcp, group, rowClass, counts);
  }
  *fixed = counts[0];
  *forced = counts[1];
  *redundant = counts[2];
  *freed = counts[3];
  *changes = counts[4];
  return code;
}
