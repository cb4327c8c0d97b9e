// One- and two-column reductions of the column round.
#include "presolve/presolve_column_pairs.h"

#include <math.h>

#include "presolve/presolve_state.h"
#include "presolve/presolve_view.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

// Removes variables whose columns touch only their own row, or that row and one partner's, when
// the small complementarity problem they form has a solution whatever the other variables do.
// OneCol judges a lone diagonal entry and passes an off-diagonal one to TwoCol, which collects the
// 2 x 2 block and sorts it by bounds and signs; TwoColSolve takes blocks with one free variable
// and may hand that variable back to OneCol. A reduction fixes variables under undo records,
// raises the caller's counter and clears their marks in the check slot, which TwoCol reads before
// it accepts a partner.
enum { NAME_LENGTH = 256 };

// The bounds of one block variable and its kind.
struct Side {
  int column;
  double l, u;
  // A variable with exactly one infinite bound is neither free nor boxed; the case tests below
  // rely on this third kind.
  bool IsFree() const { return l <= -Presolve_Infinity() && u >= Presolve_Infinity(); }
  bool IsBoxed() const { return l > -Presolve_Infinity() && u < Presolve_Infinity(); }
};

// The middle one of l, x and u (l <= u).
static double Project(double x, double l, double u) { return x < l ? l : (x > u ? u : x); }

// The names of rows (or variables) c1 and c2, fetched when printed.
struct PairNames {
  char first[NAME_LENGTH], second[NAME_LENGTH];
};

static void RowNames(MCP *mcp, int c1, int c2, PairNames *names) {
  MCP_GetOriginalConstraintName(mcp, c1, names->first, NAME_LENGTH);
  MCP_GetOriginalConstraintName(mcp, c2, names->second, NAME_LENGTH);
}

extern "C" int OneCol(MCP *mcp, int group, int c, int *count) {
  double a, l, u, a2, l2, u2;
  int r, r2;
  // Zero is no valid row index, so it serves as the mark for "no entry found".
  r = 0;
  Presolve_ColEntries(mcp, c, &a, &r, &l, &u, &a2, &r2, &l2, &u2);
  if (r == 0) return TERMINATION_CONTINUE;  // the count promised an entry
  // The same counter goes along, so a pair found from here adds 2 to the count of one-column
  // reductions.
  if (r != c) return TwoCol(mcp, group, c, count);

  PresolveView v = Presolve_View(mcp);
  const double inf = Presolve_Infinity();
  const int level = Presolve_OutputLevel();
  char rowName[NAME_LENGTH], varName[NAME_LENGTH];
  if (level > 1) {
    MCP_GetOriginalConstraintName(mcp, c, rowName, NAME_LENGTH);
    MCP_GetOriginalVariableName(mcp, c, varName, NAME_LENGTH);
  }
  // Each accepted case has a solution for every F: a boxed x because its interval is compact, a
  // free x because x = -F/a, and a half-bounded x because its row rises with x. For x >= 0 and a =
  // 2, F = -6 gives x = 3, and F = 6 gives x = 0.
  const char *what;
  if (l > -inf && u < inf)
    what = "Compact";
  else if (l <= -inf && u >= inf)
    what = "Equation";
  else if (a > 0)
    what = "Monotone";
  else {
    // With one infinite bound and a falling row a solution may be missing: for x >= 0, a = -1 and
    // F = -1, the row -x - 1 is negative everywhere. The variable therefore stays.
    if (level > 2)
      Output_Printf(OUTPUT_LOG,
                    "OneCol (%s): Antitone:\n  %5.4e <= (%s) <= %5.4e  perp  %5.4e*x + F\n",
                    rowName, l, varName, u, a);
    return TERMINATION_CONTINUE;
  }
  if (level > 2)
    Output_Printf(OUTPUT_LOG,
                  "OneCol (%s): %s:\n  %5.4e <= (%s) <= %5.4e  perp  %5.4e*x + F  -->  existence\n",
                  rowName, what, l, varName, u, a);
  else if (level == 2)
    Output_Printf(OUTPUT_LOG, "OneCol (%s): %s: (%s)\n", rowName, what, varName);
  (*count)++;
  // The value stored is the current X_c, not a solution of row c. It can stand in because column c
  // has no counted entry in another active row.
  Presolve_FixVariableCol(mcp, group, c, UNDO_SINGLETON_COLUMN, c, v.X[c - 1]);
  // Without its mark the column is skipped if it comes up in the sweep again, and TwoCol refuses
  // it as a partner.
  Presolve_IntSlot(PRESOLVE_SLOT_CHECK)[c - 1] = 0;
  return TERMINATION_CONTINUE;
}

// Fixes the pair at its projected point, first x then y, each with a kind
// 1002 record; prints the case at level 2 and up.
static int RemovePair(MCP *mcp, int group, const Side &x, const Side &y, const char *what,
                      int *count) {
  PresolveView v = Presolve_View(mcp);
  if (Presolve_OutputLevel() > 1) {
    PairNames names;
    RowNames(mcp, x.column, y.column, &names);
    Output_Printf(OUTPUT_LOG, "TwoCol (%s,%s): %s\n", names.first, names.second, what);
  }
  // Both points are computed before either variable is fixed. The projection keeps them within
  // bounds: on [0, 5], -1 becomes 0 and 7 becomes 5.
  const double vx = Project(v.X[x.column - 1], x.l, x.u);
  const double vy = Project(v.X[y.column - 1], y.l, y.u);
  *count += 2;
  Presolve_FixVariableCol(mcp, group, x.column, UNDO_TWO_COLUMNS, x.column, vx);
  Presolve_FixVariableCol(mcp, group, y.column, UNDO_TWO_COLUMNS, y.column, vy);
  int *check = Presolve_IntSlot(PRESOLVE_SLOT_CHECK);
  check[x.column - 1] = check[y.column - 1] = 0;
  // The change shows only in *count; code 13 lets the sweep go on to the next column.
  return TERMINATION_CONTINUE;
}

// The block of a free x (own row: a x + b y + F) and a y with a finite bound
// (own row: c x + d y + G).
static int TwoColSolve(MCP *mcp, int group, int *count, const Side &x, double a, double c, double F,
                       const Side &y, double b, double d) {
  const double jactol = Presolve_JacobianTolerance();
  const double zerotol = Presolve_ZeroTolerance();
  const double inf = Presolve_Infinity();
  const PresolveView v = Presolve_View(mcp);
  const char *what = nullptr;
  bool infeasible = false;
  double violation = 0.0;  // of the first row at its best, when infeasible
  if (PRESOLVE_NE(a, 0.0, jactol)) {
    // The free variable occurs in its own row alone, so it can go by itself and y stays in the
    // problem.
    if (v.colCount[x.column - 1] == 1) return OneCol(mcp, group, x.column, count);
    // Solving the first row for x and putting it into the second leaves a row in y with slope det
    // / a. With a = 2, b = 1, c = 1, d = 3 the slope is 5 / 2, and a positive slope gives a
    // solution for y with one finite bound.
    const double det = a * d - c * b;
    if (y.IsBoxed())
      what = "Equation + Compact";
    else if (det / a > jactol && det / a > -inf)
      what = "Coherent orientation";
    else
      return TERMINATION_CONTINUE;
  } else if (PRESOLVE_NE(b, 0.0, jactol)) {
    // The first row reads b y + F = 0 and fixes y.
    if (v.rowCount[x.column - 1] != 1) return TERMINATION_CONTINUE;
    // The row has no other counted entry, so s is the only value y can take. With b = 2 and F =
    // -6, s = 3; if y >= 4, the bound is missed by 1 and the row by 2, which is the violation
    // below. When s fits, a nonzero c lets the free x satisfy the second row.
    const double s = -F / b;
    // The negated comparison also declines a NaN.
    if (!(fabs(s) < inf)) return TERMINATION_CONTINUE;  // declined: no finite value
    if ((y.l > -inf && y.l - s > zerotol) || (y.u < inf && s - y.u > zerotol)) {
      infeasible = true;
      violation = fabs(b) * fmax(y.l > -inf ? y.l - s : 0.0, y.u < inf ? s - y.u : 0.0);
    }
    else if (PRESOLVE_NE(c, 0.0, jactol))
      what = "Equation + Existence";
    else
      return TERMINATION_CONTINUE;
  } else {
    // The row has no counted entry at all and reads F = 0, which no choice of x or y can change.
    if (v.rowCount[x.column - 1] != 0) return TERMINATION_CONTINUE;
    if (PRESOLVE_NE(F, 0.0, zerotol)) {
      infeasible = true;
      violation = fabs(F);
    }
    else if (PRESOLVE_NE(c, 0.0, jactol))
      what = "Equation + Existence";
    else
      return TERMINATION_CONTINUE;
  }
  if (infeasible) {
    // Within what the solve tolerates the pair is left to the solver.
    if (Presolve_Verdict(violation, 0.0) != PRESOLVE_REJECT) return TERMINATION_CONTINUE;
    if (Presolve_OutputLevel() >= 0) {
      PairNames names;
      RowNames(mcp, x.column, y.column, &names);
      Output_Printf(OUTPUT_LOG, "TwoCol (%s,%s): Infeasible\n", names.first, names.second);
    }
    return TERMINATION_INFEASIBLE;
  }
  return RemovePair(mcp, group, x, y, what, count);
}

// The first qualifying entry of column c lies in row r1 or row r2: its value
// goes to *in1 or *in2 (the other stays 0).  Two entries must lie in r1 and
// r2, one each.  Returns false for any other layout.
static bool SplitColumn(MCP *mcp, int c, int entries, int r1, int r2, double *in1, double *in2) {
  double a[2] = {0.0, 0.0}, l, u;
  int r[2] = {0, 0};
  *in1 = *in2 = 0.0;
  // An empty column is a valid layout: both coefficients are 0.
  if (entries == 0) return true;
  const int two = Presolve_ColEntries(mcp, c, &a[0], &r[0], &l, &u, &a[1], &r[1], &l, &u);
  if (entries == 1) {
    if (r[0] == r1)
      *in1 = a[0];
    else if (r[0] == r2)
      *in2 = a[0];
    else
      return false;
    return true;
  }
  if (!two) return false;
  if (r[0] == r1 && r[1] == r2) {
    *in1 = a[0];
    *in2 = a[1];
  } else if (r[0] == r2 && r[1] == r1) {
    *in1 = a[1];
    *in2 = a[0];
  } else {
    // An entry in a third row would tie the pair to a condition outside the block, so the pair
    // could not be solved on its own.
    return false;
  }
  return true;
}

extern "C" int TwoCol(MCP *mcp, int group, int c1, int *count) {
  PresolveView v = Presolve_View(mcp);
  const double jactol = Presolve_JacobianTolerance();
  const double zerotol = Presolve_ZeroTolerance();
  double a = 0.0, c = 0.0, e1, e2, l, u;
  int r1 = 0, r2 = 0;
  int c2;
  if (v.colCount[c1 - 1] == 1) {
    Presolve_ColEntries(mcp, c1, &e1, &r1, &l, &u, &e2, &r2, &l, &u);
    // A lone diagonal entry is OneCol's case. Here a stays 0 and the row of the single entry names
    // the partner.
    if (r1 == 0 || r1 == c1) return TERMINATION_CONTINUE;
    c = e1;
    c2 = r1;
  } else if (v.colCount[c1 - 1] == 2) {
    if (!Presolve_ColEntries(mcp, c1, &e1, &r1, &l, &u, &e2, &r2, &l, &u))
      return TERMINATION_CONTINUE;
    // One of the two entries must be on the diagonal. For c1 = 4 with 2 in row 4 and 5 in row 9,
    // this gives a = 2, c = 5 and c2 = 9.
    if (r1 == c1) {
      a = e1;
      c = e2;
      c2 = r2;
    } else if (r2 == c1) {
      a = e2;
      c = e1;
      c2 = r1;
    } else {
      return TERMINATION_CONTINUE;
    }
  } else {
    return TERMINATION_CONTINUE;
  }
  const int *check = Presolve_IntSlot(PRESOLVE_SLOT_CHECK);
  // The partner must still be an unfixed column without nonlinear entries in active rows, since
  // its coefficients are used as constants.
  if (check[c2 - 1] == 0) return TERMINATION_CONTINUE;
  const int entries2 = v.colCount[c2 - 1];
  if (entries2 > 2) return TERMINATION_CONTINUE;
  double b, d;
  if (!SplitColumn(mcp, c2, entries2, c1, c2, &b, &d)) return TERMINATION_CONTINUE;

  const Side x = {c1, v.L[c1 - 1], v.U[c1 - 1]};
  const Side y = {c2, v.L[c2 - 1], v.U[c2 - 1]};
  const double x1 = v.X[c1 - 1], x2 = v.X[c2 - 1];
  // F and G still contain the contributions of all other columns. They are read only in
  // TwoColSolve, in the branches that first check that the row has no counted entry outside the
  // block.
  const double F = v.F[c1 - 1] - a * x1 - b * x2;
  const double G = v.F[c2 - 1] - c * x1 - d * x2;
  const double det = a * d - c * b;
  // Ranges no wider than zerotol are turned away, and c must really couple the two rows.
  if (!(x.l < x.u - zerotol && y.l < y.u - zerotol && fabs(c) > jactol))
    return TERMINATION_CONTINUE;

  const int level = Presolve_OutputLevel();
  if (level > 2) {
    PairNames rows, vars;
    RowNames(mcp, c1, c2, &rows);
    MCP_GetOriginalVariableName(mcp, c1, vars.first, NAME_LENGTH);
    MCP_GetOriginalVariableName(mcp, c2, vars.second, NAME_LENGTH);
    Output_Printf(OUTPUT_LOG,
                  "TwoCol Check (%s,%s):\n  %5.4e <= (%s) <= %5.4e  perp  %5.4e*x + %5.4e*y + F\n"
                  "  %5.4e <= (%s) <= %5.4e  perp  %5.4e*x + %5.4e*y + G\n",
                  rows.first, rows.second, x.l, vars.first, x.u, a, b, y.l, vars.second, y.u, c, d);
  }
  if (x.IsBoxed() && y.IsBoxed()) return RemovePair(mcp, group, x, y, "Compact", count);
  // The free variable can be solved from its own row for every value of the other, which leaves a
  // problem on a compact interval. The next test is the mirror image.
  if (PRESOLVE_NE(a, 0.0, jactol) && x.IsFree() && y.IsBoxed())
    return RemovePair(mcp, group, x, y, "Equation + Compact", count);
  if (PRESOLVE_NE(d, 0.0, jactol) && x.IsBoxed() && y.IsFree())
    return RemovePair(mcp, group, x, y, "Equation + Compact", count);
  // For each y the rising first row determines x, which follows y continuously, so only the
  // compact range of y remains. This also covers an x with one finite bound.
  if (a > jactol && y.IsBoxed()) return RemovePair(mcp, group, x, y, "Monotone + Compact", count);
  if (d > jactol && x.IsBoxed()) return RemovePair(mcp, group, x, y, "Monotone + Compact", count);
  if (x.IsFree() && y.IsFree()) {
    // Two free variables make a plain 2 x 2 linear system, solvable for every F and G only when
    // det is not zero: rows (1, 2) and (3, 4) give -2, while (1, 2) and (2, 4) give 0.
    if (PRESOLVE_NE(det, 0.0, zerotol)) return RemovePair(mcp, group, x, y, "Invertible", count);
    if (level > 2) {
      PairNames rows;
      RowNames(mcp, c1, c2, &rows);
      Output_Printf(OUTPUT_LOG, "TwoCol (%s,%s): Singular: %5.4e\n", rows.first, rows.second, det);
    }
    return TERMINATION_CONTINUE;
  }
  if (x.IsFree()) return TwoColSolve(mcp, group, count, x, a, c, F, y, b, d);
  // The same solver with the roles exchanged: y becomes the free variable, so rows and columns
  // swap together and det keeps its value.
  if (y.IsFree()) return TwoColSolve(mcp, group, count, y, d, b, G, x, c, a);
  // Neither variable is free here. Positive diagonal entries and a positive det guarantee one
  // solution for any bounds and constants: a = d = 2 with b = c = 1 gives det = 3, but with b = c
  // = 3 it is -5 and the pair stays.
  if (a > jactol && d > jactol && det > zerotol)
    return RemovePair(mcp, group, x, y, "P-matrix", count);
  return TERMINATION_CONTINUE;
}
