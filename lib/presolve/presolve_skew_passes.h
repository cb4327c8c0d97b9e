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

/* Absolute tolerance of every skew test. */
#define SKEW_TOL 1e-10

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

#endif
