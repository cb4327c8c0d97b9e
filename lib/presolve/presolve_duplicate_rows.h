/* Duplicate rows: pairs of linear rows whose active parts are parallel. */
#ifndef TOLMIR_PRESOLVE_PRESOLVE_DUPLICATE_ROWS_H
#define TOLMIR_PRESOLVE_PRESOLVE_DUPLICATE_ROWS_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

typedef struct MCP MCP;

/* The last pass of a level of the row presolve.  Groups the active linear
   rows (check = 1) by their column patterns, then tests the rows of a group
   pairwise: of a pair of parallel rows one variable is fixed at a bound or
   value, or, when the two columns are parallel too, the pair is merged into
   the kept variable (a type 1 record for its widened bounds, a type 100
   record with the column ratio for the removed one), or the pair is
   infeasible, or it is noted and left.  *dup counts the variables fixed,
   *dbd the bounds widened by merges.  Returns 13, or 9 after a report. */
int Presolve_DuplicateRows(MCP *mcp, int level, int *dup, int *dbd);

TOLMIR_END_C

#endif
