/* Undo of the column reductions: the variables of empty, one-entry and
   two-column blocks are solved again at the final values of the rest, and
   duplicate columns are split. */
#ifndef TOLMIR_PRESOLVE_POSTSOLVE_COLUMNS_H
#define TOLMIR_PRESOLVE_POSTSOLVE_COLUMNS_H

#include "core/stack.h"

TOLMIR_BEGIN_C

typedef struct MCP MCP;

/* Kind 1000 (slope 0) and 1001 (slope from the column's one qualifying entry,
   which lies on the diagonal): restores the bounds of the record's variable
   and sets it to the first solution of its one-variable problem at the
   current F.  A problem whose zero is not finite keeps the value, with a
   Warning. */
void Postsolve_OneColumn(MCP *mcp, const StackRecord *record);

/* Kind 1002: the record of c1 (pushed first) and of c2.  Restores both bounds
   and solves the two-variable block of rows c1, c2 at the current values of
   the other variables, boundary solutions first.  Returns 13; a block with no
   finite solution keeps both values, with a Warning. */
int Postsolve_TwoCol(MCP *mcp, const StackRecord *first, const StackRecord *second);

/* Kind 1004: restores the bounds of the boxed column and splits the sum
   s = X_free + ratio * X_boxed (ratio in the record's value) by the sign of
   F_boxed: the boxed column to its upper bound for F < 0, its lower bound for
   F > 0, the free column to keep s. */
void Postsolve_DuplicateColumn(MCP *mcp, const StackRecord *record);

TOLMIR_END_C

#endif
