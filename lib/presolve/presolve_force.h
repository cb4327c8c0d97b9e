/* Forcing rows: the first pass of every level of the row presolve. */
#ifndef TOLMIR_PRESOLVE_PRESOLVE_FORCE_H
#define TOLMIR_PRESOLVE_PRESOLVE_FORCE_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

typedef struct MCP MCP;

/* Sweeps the active linear rows (check != 0, workspace integer slot 3) in
   increasing order until a sweep changes nothing.  A row whose activity
   bounds over the current bounds keep F_r of one sign puts x_r at a bound; a
   row with no or one remaining entry is solved outright; a one-entry row in
   another variable may restrict that variable.  Every change fixes or
   re-bounds one variable with a type 1 record (group `level`) and counts in
   *fix.  Returns 13, or 9 (infeasible, reported) or 10 (a bound that would
   widen) from a decision. */
int ForceRow(MCP *mcp, int level, int *fix);

TOLMIR_END_C

#endif
