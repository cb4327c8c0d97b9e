/* Undo of the merged duplicate-row pairs. */
#ifndef TOLMIR_PRESOLVE_POSTSOLVE_ROWS_H
#define TOLMIR_PRESOLVE_POSTSOLVE_ROWS_H

#include "core/stack.h"

TOLMIR_BEGIN_C

typedef struct MCP MCP;

/* Splits the merged variable of a duplicate-row pair again: kept is the
   type 1 record of the kept variable i (below), removed the type 100 record
   of the removed variable j with the ratio of column j to column i.
   Restores both bounds; x_i takes the merged value projected onto its
   bounds, x_j moves by the rest over the ratio (projected onto its bounds),
   both through Postsolve_SetVariable.  Returns 13. */
int Postsolve_DuplicateRow(MCP *mcp, const StackRecord *kept, const StackRecord *removed);

TOLMIR_END_C

#endif
