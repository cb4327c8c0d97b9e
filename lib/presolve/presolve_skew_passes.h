/* Passes of the skew presolve round (presolve_skew.cpp) and the view of the
   presolve state they share.

   A skew row is a row i whose linear part mirrors column i: every active
   entry J_ic has its partner J_ci = -J_ic (or, on a row whose variable is
   free, J_ci = J_ic), no diagonal entry and no nonlinear entry.  Such rows
   are the rows of an LP's optimality system, and the passes reduce them as
   an LP presolve reduces rows.  Row i is paired with variable i; every index
   is a 1-based full index.  The passes take the group of the undo records
   they push, return 13 to go on or 9 when the problem is infeasible (after
   the message of the case), and keep check[] (workspace integer slot 3)
   current: 0 for every row they reduce. */
#ifndef TOLMIR_PRESOLVE_PRESOLVE_SKEW_PASSES_H
#define TOLMIR_PRESOLVE_PRESOLVE_SKEW_PASSES_H

#include "core/mcp.h"
#include "presolve/presolve_view.h"

/* The tolerance policy of the skew tests (see presolve_tolerance.h): a test
   that fails by excess beyond SKEW_TOL makes the problem infeasible only
   when excess is beyond the feasibility tolerance; a smaller failure
   declines the reduction and leaves the row to the solver. */
inline bool Skew_Tolerated(double excess) { return !(excess > Presolve_FeasibilityTolerance()); }

/* The presolve arrays with the value of `infinity` and the skew flags. */
struct SkewView : PresolveView {
  double inf;
  int *check;
  bool LowerInfinite(int i) const { return L[i - 1] <= -inf; }
  bool UpperInfinite(int i) const { return U[i - 1] >= inf; }
  bool Free(int i) const { return LowerInfinite(i) && UpperInfinite(i); }
  bool Boxed(int i) const { return !LowerInfinite(i) && !UpperInfinite(i); }
};

SkewView Skew_View(MCP *mcp);

/* Name of row i for messages (the constraint-name slot, else "f[%5d]"). */
void Skew_RowName(MCP *mcp, int i, char *buffer, int length);

/* Empties the row queue: zero, singleton and doubleton rows. */
int Simple_Constraints(MCP *mcp, int group, int *zero, int *single, int *twice);
/* Singleton row i (one active entry); *reduced 1 when the row left, *changed
   1 when a bound of its entry's variable was set. */
int Singleton_Constraint(MCP *mcp, int group, int i, int *reduced, int *changed);
/* Forcing and redundant rows by their activity bounds, until nothing more
   is fixed. */
int Force_Constraints(MCP *mcp, int group, int *forced, int *redundant, int *changes);
/* Pairs of proportional skew rows. */
int Duplicate_Rows(MCP *mcp, int group, int *duplicated, int *freed);

/* ---- Row activities and the row case analysis ----------------------------

   The activity of the skew rows over some bounds lives in five workspace
   slots (least and greatest finite activity, right-hand side, and the
   infinite-contributor indicators of Presolve_RowActivity). */
struct SkewActivity {
  DenseVector *lo, *hi, *rhs;
  IDenseVector *loInf, *hiInf;
};

/* The activity held in double slots lo, hi, rhs and integer slots loInf,
   hiInf. */
SkewActivity Skew_Activity(int lo, int hi, int rhs, int loInf, int hiInf);
/* Activity of the skew rows of class rowClass (0: all) over [lower, upper]. */
void Skew_ComputeActivity(MCP *mcp, int rowClass, const DenseVector *lower, const DenseVector *upper,
                          const SkewActivity &a);

/* What the activity of row i says of it, by the bounds of variable i:
   equality (free), LE (no lower bound), GE (no upper bound) or
   complementarity (boxed). */
enum SkewRowCase {
  ROW_KEEP,            /* nothing follows (also: both sides infinite) */
  ROW_INFEASIBLE,      /* the activity cannot meet the right-hand side */
  ROW_FORCE_LOW,       /* only the least activity meets it */
  ROW_FORCE_HIGH,      /* only the greatest activity meets it */
  ROW_REDUNDANT_UPPER, /* LE row that always holds: variable i at u_i */
  ROW_REDUNDANT_LOWER, /* GE row that always holds: variable i at l_i */
  ROW_NEVER_POSITIVE,  /* boxed variable i, F_i <= 0 always: at u_i */
  ROW_NEVER_NEGATIVE   /* boxed variable i, F_i >= 0 always: at l_i */
};
/* The bounds the verdict rests on: rhs, activity range (an infinite side as
   -+infinity) and the row kind (0 equality, 1 LE, 2 GE, 3 complementarity). */
struct SkewRowBounds {
  double rhs, lo, hi;
  int kind;
};
SkewRowCase Skew_RowCase(const SkewView &v, int i, const SkewActivity &act, SkewRowBounds *out);
/* Prints the infeasibility line of row i: "<kind> (<name>): <qualifier>
   infeasible: ..." with kinds[r.kind] naming the row kind. */
void Skew_ReportInfeasible(MCP *mcp, const char *const kinds[3], const char *qualifier, int i,
                           const SkewRowBounds &r);
extern const char *const kSkewRowKinds[3];

/* Forcing row i at its least (Lower) or greatest (Upper) activity: fixes
   variable i and every variable of the row at the bound that attains it;
   adds one to *count per variable fixed. */
void Force_Lower(MCP *mcp, int group, int i, int *count);
void Force_Upper(MCP *mcp, int group, int i, int *count);
/* Fixes variable i of a redundant row at bound (record kind), counts it and
   clears check[i]. */
void Skew_FixRedundant(MCP *mcp, int group, int i, int kind, double bound, int *redundant);
/* Variable i of a redundant LE row at u_i, of a GE row at l_i (kind 0); a
   row with two finite bounds or none is left. */
void Skew_DropRedundant(MCP *mcp, int group, int i, int *redundant);

/* What a pass does with the verdicts of the row case analysis: the names
   of the row kinds and the qualifier of its infeasibility lines, its
   forcing action (low: at the least activity) and its action on redundant
   LE and GE rows.  Rows that are never positive or never negative are fixed
   at u_i or l_i (kind 1) by every pass. */
struct SkewRowActions {
  const char *const *kinds;
  const char *qualifier;
  void (*force)(MCP *mcp, int group, int i, bool low, int *forced, int *changes);
  void (*redundant)(MCP *mcp, int group, int i, int *redundant, int *changes);
};
/* One pass of the row case analysis over the skew rows of class rowClass
   (0: every class) with check 1 and an unfixed variable, by the activity
   act.  Returns 13, or 9 after the infeasibility line of a row. */
int Skew_RowCases(MCP *mcp, int group, int rowClass, const SkewActivity &act, const SkewRowActions &actions,
                  int *forced, int *redundant, int *changes);

/* ---- Row classes and implied bounds ----------------------------------- */

/* Counts the candidate skew rows by class (P primal 1, D dual -1, U none)
   and withdraws the class of rows that contradict it (Mp, Md). */
void Misidentified_Check(MCP *mcp, int *P, int *Mp, int *D, int *Md, int *U);
/* Classes the unclassified candidate rows by the pattern.  Classes that
   still contradict each other are dropped (all rows 0, P = D = U = 0) with a
   warning. */
void Misidentified_Constraints(MCP *mcp, int *P, int *D, int *U);

/* The implied and recursive bounds of the rows of class 1, then -1, with
   their reductions; adds to the five counters.  Returns 13 or 9. */
int Skew_ImpliedPart(MCP *mcp, int group, int *fixed, int *forced, int *redundant, int *freed,
                     int *changes);

#endif
