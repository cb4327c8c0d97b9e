/* One- and two-column reductions of the column round. */
#ifndef TOLMIR_PRESOLVE_PRESOLVE_COLUMN_PAIRS_H
#define TOLMIR_PRESOLVE_PRESOLVE_COLUMN_PAIRS_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

typedef struct MCP MCP;

/* Column c (1-based) with one active entry and check[c] = 1 (workspace
   integer slot 3).  On the diagonal: fixes c at X_c with a kind 1001 record
   when its one-variable problem has a solution whatever the rest does
   (boxed, free, or a positive slope); adds 1 to *count.  Off the diagonal it
   hands c to TwoCol.  Returns 13, or TwoCol's result. */
int OneCol(MCP *mcp, int group, int c, int *count);

/* Column c1 with one or two active entries, one of them possibly on the
   diagonal, and the column c2 of the row of the other one: when the
   two-variable block of rows c1, c2 has a solution for every value of the
   rest, fixes both at their projected points with two kind 1002 records
   (c1's first) and adds 2 to *count.  Returns 13, or 9 when the block has no
   solution (logged as "Infeasible"). */
int TwoCol(MCP *mcp, int group, int c1, int *count);

TOLMIR_END_C

#endif
