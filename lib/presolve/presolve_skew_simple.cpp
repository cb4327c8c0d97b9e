// Zero, singleton and doubleton skew rows: the rows of the skew round's
// queue, reduced by their number of active entries.
#include <math.h>

#include <initializer_list>

#include "core/workspace.h"
#include "presolve/presolve_skew_passes.h"
#include "presolve/presolve_state.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

namespace {

// Empties a circular queue of skew rows and reduces each by its current number of active entries:
// none, one or two. A handler compares the row's constant, root or activity range with the bounds,
// then declines, reports infeasibility, or fixes variable i and clears its check flag. Doubleton
// handlers can end in a singleton reduction of another row, the one paired with an entry whose
// column has no other active entry. The row's constant is recovered from F and X, so the two must
// be in step whenever a row is read.
const int kContinue = TERMINATION_CONTINUE;
const int kInfeasible = TERMINATION_INFEASIBLE;

// Row without active entries: F_i is a constant, which decides the bound of
// variable i.
int ZeroConstraint(MCP *mcp, int group, int i, int *reduced) {
  // With no active entry F_i cannot move, so its sign picks the value: a positive F_i holds only
  // at l_i, a negative one only at u_i. If that bound is infinite no point solves the row, and
  // only a tolerated F_i avoids the infeasible verdict.
  SkewView v = Skew_View(mcp);
  const double f = v.F[i - 1];
  double value;
  // A constant within PRESOLVE_SIGN_TOLERANCE of 0 has no clear sign.
  if (fabs(f) > SKEW_TOL && fabs(f) <= PRESOLVE_SIGN_TOLERANCE) return kContinue;
  if (f > SKEW_TOL) {
    if (v.LowerInfinite(i)) {
      if (Skew_Tolerated(f)) return kContinue;  // left to the solver
      Output_Printf(OUTPUT_LOG, "Zero: infeasible.\n");
      return kInfeasible;
    }
    value = v.L[i - 1];
  } else if (f < -SKEW_TOL) {
    if (v.UpperInfinite(i)) {
      if (Skew_Tolerated(-f)) return kContinue;
      Output_Printf(OUTPUT_LOG, "Zero: infeasible.\n");
      return kInfeasible;
    }
    value = v.U[i - 1];
  } else {
    // F_i counts as zero here, so every point of the box solves the row; a finite bound is
    // preferred, the lower first, and 0.0 serves a free variable.
    value = !v.LowerInfinite(i) ? v.L[i - 1] : (!v.UpperInfinite(i) ? v.U[i - 1] : 0.0);
  }
  *reduced = 1;
  Presolve_FixVariableRow(mcp, group, i, UNDO_RESOLVE_ROW, i, value);
  v.check[i - 1] = 0;
  return kContinue;
}

struct Entry {
  double a, l, u;
  int j;
};

// The first active entry of row i; false when there is none.
bool FirstEntry(MCP *mcp, int i, Entry *e) {
  double a2, l2, u2;
  int j2;
  e->j = 0;
  Presolve_RowEntries(mcp, i, &e->a, &e->j, &e->l, &e->u, &a2, &j2, &l2, &u2);
  return e->j != 0;
}

// Variable i free: F_i = 0 fixes the entry's variable at its root.
int SingletonEquality(MCP *mcp, int group, int i, int *reduced, int *changed) {
  Entry e;
  if (!FirstEntry(mcp, i, &e)) return kContinue;
  SkewView v = Skew_View(mcp);
  // F_i is linear in x_j with slope a, so its zero lies F_i / a below the current x_j: a = 2, x_j
  // = 3 and F_i = 4 give 3 - 2 = 1.
  double root = v.X[e.j - 1] - v.F[i - 1] / e.a;
  if (e.l - SKEW_TOL > root || root > e.u + SKEW_TOL) {
    if (Skew_Tolerated(fmax(e.l - root, root - e.u))) return kContinue;
    Output_Printf(OUTPUT_LOG, "Equality: infeasible %20.19e %20.19e %20.19e\n", e.l, root, e.u);
    return kInfeasible;
  }
  // A root within the tolerance beyond a bound is the bound.
  root = fmin(fmax(root, e.l), e.u);
  *reduced = 1;
  *changed = 1;
  Presolve_FixVariableRow(mcp, group, i, UNDO_RESOLVE_ROW, i, 0.0);
  Presolve_ChangeBounds(mcp, group, i, UNDO_BOUNDS, e.j, root, root);
  v.check[i - 1] = 0;
  return kContinue;
}

// Exactly one bound of variable i infinite: the row bounds the entry's
// variable on one side.
int SingletonInequality(MCP *mcp, int group, int i, int *reduced, int *changed) {
  Entry e;
  if (!FirstEntry(mcp, i, &e)) return kContinue;
  SkewView v = Skew_View(mcp);
  const double root = v.X[e.j - 1] - v.F[i - 1] / e.a;
  double lower = e.l, upper = e.u;
  const bool hasLower = !v.LowerInfinite(i);
  // A finite l_i alone means F_i >= 0 at a solution, a finite u_i alone F_i <= 0, and a negative
  // slope turns the direction round. With only u_i finite, a = -2, x_j = 1 and F_i = 4, the root
  // is 3 and 6 - 2 x_j <= 0 asks for x_j >= 3.
  if ((e.a > 0 && hasLower) || (e.a < 0 && !hasLower)) {
    // The row asks for x_j >= root.
    if (root > upper + SKEW_TOL) {
      if (Skew_Tolerated(root - upper)) return kContinue;
      Output_Printf(OUTPUT_LOG, "Inequality: infeasible %5.4e %5.4e %5.4e\n", e.l, root, e.u);
      return kInfeasible;
    }
    // fmin stops a root slightly above upper from crossing it. A root at or below the old bound
    // changes nothing, yet the row still leaves, since that bound already enforces it.
    if (root > lower + SKEW_TOL) lower = fmin(root, upper);
  } else {
    // x_j <= root.
    if (root < lower - SKEW_TOL) {
      if (Skew_Tolerated(lower - root)) return kContinue;
      Output_Printf(OUTPUT_LOG, "Inequality: infeasible %5.4e %5.4e %5.4e\n", e.l, root, e.u);
      return kInfeasible;
    }
    if (root < upper - SKEW_TOL) upper = fmax(root, lower);
  }
  *reduced = 1;
  *changed = 1;
  Presolve_FixVariableRow(mcp, group, i, UNDO_RESOLVE_ROW, i, hasLower ? v.L[i - 1] : v.U[i - 1]);
  Presolve_ChangeBounds(mcp, group, i, UNDO_BOUNDS, e.j, lower, upper);
  v.check[i - 1] = 0;
  return kContinue;
}

// Variable i boxed: the bounds of the entry's variable may decide the sign
// of F_i, and with it the bound of variable i.
int SingletonComplementarity(MCP *mcp, int group, int i, int *reduced) {
  Entry e;
  if (!FirstEntry(mcp, i, &e)) return kContinue;
  SkewView v = Skew_View(mcp);
  // F_i equals a x_j - rhs, so its sign is settled when the range of a x_j lies on one side of
  // rhs. With a = -2, x_j in [1, 4] and rhs = -1 the range is [-8, -2] and variable i goes to u_i.
  // No outcome is infeasible, because a boxed variable has a finite bound for either sign.
  const double rhs = e.a * v.X[e.j - 1] - v.F[i - 1];
  double lo = -v.inf, hi = v.inf;
  const bool lowerFinite = e.l > -v.inf, upperFinite = e.u < v.inf;
  if (e.a > 0) {
    if (lowerFinite) lo = e.a * e.l;
    if (upperFinite) hi = e.a * e.u;
  } else {
    if (lowerFinite) hi = e.a * e.l;
    if (upperFinite) lo = e.a * e.u;
  }
  double value;
  if (hi <= rhs + SKEW_TOL) {
    value = v.U[i - 1];
  } else if (lo >= rhs - SKEW_TOL) {
    value = v.L[i - 1];
  } else {
    return kContinue;
  }
  *reduced = 1;
  Presolve_FixVariableRow(mcp, group, i, UNDO_RESOLVE_ROW, i, value);
  v.check[i - 1] = 0;
  return kContinue;
}

// ---- Doubleton rows ------------------------------------------------------

// Bounds on x_q implied by F_i = 0 with x_p within [l_p, u_p].
void ImpliedBounds(const SkewView &v, int i, const Entry &p, const Entry &q, double *lo, double *hi) {
  // Solves a_p x_p + a_q x_q = rhs for x_q at both ends of x_p. Dividing by |a_q| leaves the sign
  // of a_q out, so a negative a_q needs the final negate and swap. With x_p in [0, 6], a_p = 1,
  // a_q = -2 and rhs = 2 the first range is [-2, 1] and the result [-1, 2].
  const double rhs = p.a * v.X[p.j - 1] + q.a * v.X[q.j - 1] - v.F[i - 1];
  const double scale = fabs(q.a);
  *lo = -v.inf;
  *hi = v.inf;
  const bool lowerFinite = p.l > -v.inf, upperFinite = p.u < v.inf;
  if (p.a < 0) {
    if (lowerFinite) *lo = (rhs - p.a * p.l) / scale;
    if (upperFinite) *hi = (rhs - p.a * p.u) / scale;
  } else {
    if (lowerFinite) *hi = (rhs - p.a * p.l) / scale;
    if (upperFinite) *lo = (rhs - p.a * p.u) / scale;
  }
  if (q.a < 0) {
    const double t = *lo;
    *lo = -*hi;
    *hi = -t;
  }
}

// For an entry s of row i, a column count of 1 means that no other active row contains x_s. Row s
// mirrors that column, so its single entry is in column i and Singleton_Constraint can take it.
bool ColumnSingleton(const SkewView &v, int s) { return v.colCount[s - 1] == 1 && v.check[s - 1] == 1; }

// Variable i free and x_s a column singleton of row i: the bounds of x_s
// move onto x_k, x_s is freed and row s becomes a singleton equality.
int DoubletonEquality(MCP *mcp, int group, int i, int *reduced, int *changed, const Entry &s,
                      const Entry &k) {
  SkewView v = Skew_View(mcp);
  if (s.l <= -v.inf || s.u >= v.inf) return Singleton_Constraint(mcp, group, s.j, reduced, changed);
  double lo, hi;
  ImpliedBounds(v, i, s, k, &lo, &hi);
  const double lower = fmax(k.l, lo), upper = fmin(k.u, hi);
  if (upper + SKEW_TOL <= lower) {
    if (Skew_Tolerated(lower - upper)) return kContinue;
    Output_Printf(OUTPUT_LOG, "Two equality: infeasible %5.4e\n", lower - upper);
    return kInfeasible;
  }
  Presolve_ChangeBounds(mcp, group, i, UNDO_RESOLVE_ROW, i, -v.inf, v.inf);
  Presolve_ChangeBounds(mcp, group, i, UNDO_BOUNDS, k.j, lower, upper);
  Presolve_ChangeBounds(mcp, group, i, UNDO_BOUNDS, s.j, -v.inf, v.inf);
  // x_s must be free by now, so that the call treats row s as an equality and solves it for x_i.
  // The call resets both counters, so the two bound changes are counted after it.
  const int code = Singleton_Constraint(mcp, group, s.j, reduced, changed);
  *changed += 2;
  return code;
}

// Exactly one bound of variable i infinite and x_s a column singleton: a
// bound of x_s implied through row i by the bounds of x_k is dropped.
int DoubletonInequality(MCP *mcp, int group, int i, int *reduced, int *changed, const Entry &s,
                        const Entry &k) {
  SkewView v = Skew_View(mcp);
  if (s.l <= -v.inf || s.u >= v.inf) return Singleton_Constraint(mcp, group, s.j, reduced, changed);
  double lo, hi;
  ImpliedBounds(v, i, k, s, &lo, &hi);
  // The row is an inequality, so just one of the implied bounds holds. For x_s + x_k >= 5 with x_k
  // in [1, 3] the pair (2, 4) becomes (2, infinity).
  if (v.LowerInfinite(i)) {
    if (s.a <= 0) hi = v.inf;
    else lo = -v.inf;
  } else {
    if (s.a > 0) hi = v.inf;
    else lo = -v.inf;
  }
  double lower, upper;
  // A bound of x_s no tighter than the implied one can go, as row i still enforces it: with x_s in
  // [0, 10] and an implied lower bound of 2, the 0 is dropped. Row s is then an inequality for the
  // singleton call below.
  if (s.l - SKEW_TOL <= lo) {
    if (s.u + SKEW_TOL < lo) {
      if (Skew_Tolerated(lo - s.u)) return kContinue;
      Output_Printf(OUTPUT_LOG, "Two inequality: infeasible %5.4e\n", s.u - lo);
      return kInfeasible;
    }
    lower = -v.inf;
    upper = s.u;
  } else if (s.u + SKEW_TOL >= hi) {
    if (s.l - SKEW_TOL > hi) {
      if (Skew_Tolerated(s.l - hi)) return kContinue;
      Output_Printf(OUTPUT_LOG, "Two equality: infeasible %5.4e\n", hi - s.l);
      return kInfeasible;
    }
    lower = s.l;
    upper = v.inf;
  } else {
    return kContinue;
  }
  Presolve_ChangeBounds(mcp, group, i, UNDO_RESOLVE_ROW, i, v.L[i - 1], v.U[i - 1]);
  Presolve_ChangeBounds(mcp, group, i, UNDO_BOUNDS, s.j, lower, upper);
  const int code = Singleton_Constraint(mcp, group, s.j, reduced, changed);
  *changed += 1;
  return code;
}

// Fixes variable i (kind 0) and both entries' variables at the extreme
// activity (kind 1): the low end when low, else the high end.
void ForceDoubleton(MCP *mcp, int group, int i, double zi, const Entry &e1, const Entry &e2, bool low,
                    int *reduced) {
  SkewView v = Skew_View(mcp);
  // The low end takes the lower bound under a positive coefficient and the upper bound under a
  // negative one: a = -3 on [1, 2] gives -6 at 2. With low false the choice flips.
  const double x1 = (e1.a > 0) == low ? e1.l : e1.u;
  const double x2 = (e2.a > 0) == low ? e2.l : e2.u;
  Presolve_FixVariableRow(mcp, group, i, UNDO_RESOLVE_ROW, i, zi);
  Presolve_FixVariableRow(mcp, group, i, UNDO_BOUNDS, e1.j, x1);
  Presolve_FixVariableRow(mcp, group, i, UNDO_BOUNDS, e2.j, x2);
  v.check[i - 1] = 0;
  v.check[e1.j - 1] = 0;
  v.check[e2.j - 1] = 0;
  *reduced = 3;
}

void ActivityMessage(MCP *mcp, const char *kind, int i, double rhs, double lo, double hi) {
  char name[256];
  Skew_RowName(mcp, i, name, (int)sizeof name);
  Output_Printf(OUTPUT_LOG, "%s (%s): infeasible%s rhs: %5.4e lb: %5.4e(%5.4e) ub: %5.4e(%5.4e)\n", kind, name,
                kind[0] == 'E' ? "" : ":", rhs, lo, lo - rhs, hi, hi - rhs);
}

// The range of a1 x1 + a2 x2 over the bounds decides infeasibility, forcing,
// redundancy or the bound of a boxed variable i.
int DoubletonActivity(MCP *mcp, int group, int i, int *reduced, const Entry &e1, const Entry &e2) {
  SkewView v = Skew_View(mcp);
  double lo = 0.0, hi = 0.0;
  // Each bound feeds one end of the range, chosen by the sign of the coefficient, and an end once
  // infinite stays so. For 2 x1 - 3 x2 with x1 in [0, 5] and x2 >= 1, the first entry gives [0,
  // 10]; the second lowers the upper end to 7 and makes the lower end infinite.
  for (const Entry *e : {&e1, &e2}) {
    if (e->l > -v.inf) {
      if (e->a > 0 && lo > -v.inf) lo += e->a * e->l;
      else if (e->a < 0 && hi < v.inf) hi += e->a * e->l;
    } else if (e->a <= 0) {
      hi = v.inf;
    } else {
      lo = -v.inf;
    }
    if (e->u < v.inf) {
      if (e->a > 0 && hi < v.inf) hi += e->a * e->u;
      else if (e->a < 0 && lo > -v.inf) lo += e->a * e->u;
    } else if (e->a <= 0) {
      lo = -v.inf;
    } else {
      hi = v.inf;
    }
    if (lo <= -v.inf && hi >= v.inf) return kContinue;
  }
  const double rhs = e1.a * v.X[e1.j - 1] + e2.a * v.X[e2.j - 1] - v.F[i - 1];
  if (v.Free(i)) {
    if (rhs - SKEW_TOL > hi || lo > rhs + SKEW_TOL) {
      if (Skew_Tolerated(fmax(rhs - hi, lo - rhs))) return kContinue;
      ActivityMessage(mcp, "Equality", i, rhs, lo, hi);
      return kInfeasible;
    }
    if (lo >= rhs - SKEW_TOL) ForceDoubleton(mcp, group, i, 0.0, e1, e2, true, reduced);
    else if (hi <= rhs + SKEW_TOL) ForceDoubleton(mcp, group, i, 0.0, e1, e2, false, reduced);
  } else if (v.LowerInfinite(i)) {
    // The row asks for a1 x1 + a2 x2 <= rhs.
    if (lo > rhs + SKEW_TOL) {
      if (Skew_Tolerated(lo - rhs)) return kContinue;
      ActivityMessage(mcp, "LE inequality", i, rhs, lo, hi);
      return kInfeasible;
    }
    // A range that meets rhs only at its least value leaves x1 and x2 no choice, so all three
    // variables are fixed. A range wholly at or below rhs always satisfies the row and fixes just
    // variable i, at u_i.
    if (lo >= rhs - SKEW_TOL) {
      ForceDoubleton(mcp, group, i, v.U[i - 1], e1, e2, true, reduced);
    } else if (hi <= rhs + SKEW_TOL) {
      *reduced += 1;
      Presolve_FixVariableRow(mcp, group, i, UNDO_RESOLVE_ROW, i, v.U[i - 1]);
      v.check[i - 1] = 0;
    }
  } else if (v.UpperInfinite(i)) {
    // >= rhs.
    if (hi < rhs - SKEW_TOL) {
      if (Skew_Tolerated(rhs - hi)) return kContinue;
      ActivityMessage(mcp, "GE inequality", i, rhs, lo, hi);
      return kInfeasible;
    }
    if (hi <= rhs + SKEW_TOL) {
      ForceDoubleton(mcp, group, i, v.L[i - 1], e1, e2, false, reduced);
    } else if (lo >= rhs - SKEW_TOL) {
      *reduced += 1;
      Presolve_FixVariableRow(mcp, group, i, UNDO_RESOLVE_ROW, i, v.L[i - 1]);
      v.check[i - 1] = 0;
    }
  } else if (hi <= rhs + SKEW_TOL) {
    *reduced += 1;
    // A boxed variable i accepts either sign of F_i, so a range on one side of rhs decides its
    // bound and leaves both entries unfixed; a range that straddles rhs decides nothing.
    Presolve_FixVariableRow(mcp, group, i, UNDO_BOUNDS, i, v.U[i - 1]);
    v.check[i - 1] = 0;
  } else if (lo >= rhs - SKEW_TOL) {
    *reduced += 1;
    Presolve_FixVariableRow(mcp, group, i, UNDO_BOUNDS, i, v.L[i - 1]);
    v.check[i - 1] = 0;
  }
  return kContinue;
}

int DoubletonConstraint(MCP *mcp, int group, int i, int *reduced, int *changed) {
  *reduced = 0;
  *changed = 0;
  SkewView v = Skew_View(mcp);
  if (v.Fixed(i)) return kContinue;
  Entry e1, e2;
  e1.j = e2.j = 0;
  if (!Presolve_RowEntries(mcp, i, &e1.a, &e1.j, &e1.l, &e1.u, &e2.a, &e2.j, &e2.l, &e2.u)) return kContinue;
  if (v.Free(i)) {
    if (ColumnSingleton(v, e1.j)) return DoubletonEquality(mcp, group, i, reduced, changed, e1, e2);
    if (ColumnSingleton(v, e2.j)) return DoubletonEquality(mcp, group, i, reduced, changed, e2, e1);
    return DoubletonActivity(mcp, group, i, reduced, e1, e2);
  }
  // A free row returns whatever its first column singleton yields, while a one-sided row goes on
  // to the second entry and then to the activity test as long as nothing was reduced.
  if (!v.Boxed(i)) {
    if (ColumnSingleton(v, e1.j)) {
      const int code = DoubletonInequality(mcp, group, i, reduced, changed, e1, e2);
      if (code != kContinue || *reduced > 0) return code;
    }
    if (ColumnSingleton(v, e2.j)) {
      const int code = DoubletonInequality(mcp, group, i, reduced, changed, e2, e1);
      if (code != kContinue || *reduced > 0) return code;
    }
  }
  return DoubletonActivity(mcp, group, i, reduced, e1, e2);
}

}  // namespace

int Singleton_Constraint(MCP *mcp, int group, int i, int *reduced, int *changed) {
  *reduced = 0;
  *changed = 0;
  // Doubleton reductions call this for row s just after changing the bounds of x_s, so the case
  // must be chosen from bounds read here.
  SkewView v = Skew_View(mcp);
  if (v.Fixed(i)) return kContinue;
  if (v.Free(i)) return SingletonEquality(mcp, group, i, reduced, changed);
  if (v.Boxed(i)) return SingletonComplementarity(mcp, group, i, reduced);
  return SingletonInequality(mcp, group, i, reduced, changed);
}

int Simple_Constraints(MCP *mcp, int group, int *zero, int *single, int *twice) {
  *zero = *single = *twice = 0;
  const int n = mcp->fullN;
  int *queue = IDenseVector_Array(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUE));
  int *queued = IDenseVector_Array(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUED));
  while (Presolve_QueueCount > 0) {
    const int r = queue[Presolve_QueueHead - 1];
    // The mark is cleared before the row is reduced and the count is read afresh each turn, so
    // rows queued by a reduction are handled in the same call. The 1-based head wraps after n:
    // with n = 5 it goes from 5 to 1.
    queued[r - 1] = 0;
    Presolve_QueueHead = Presolve_QueueHead == n ? 1 : Presolve_QueueHead + 1;
    Presolve_QueueCount--;
    SkewView v = Skew_View(mcp);
    if (v.check[r - 1] == 0 || v.Fixed(r)) continue;
    int reduced = 0, changed = 0, code = kContinue;
    // The count is taken now, not when the row was queued, so a row that has lost an entry gets
    // the simpler rule; one with three or more entries just leaves the queue.
    switch (v.rowCount[r - 1]) {
      case 0:
        code = ZeroConstraint(mcp, group, r, &reduced);
        *zero += reduced;
        break;
      case 1:
        code = Singleton_Constraint(mcp, group, r, &reduced, &changed);
        *single += reduced;
        break;
      case 2:
        code = DoubletonConstraint(mcp, group, r, &reduced, &changed);
        *twice += reduced;
        break;
      default:
        break;
    }
    if (code != kContinue) return code;
  }
  return kContinue;
}
