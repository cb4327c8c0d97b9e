/* Column presolve round: empty columns, one- and two-entry columns and boxed
   columns that duplicate a free one are solved exactly and fixed, each with
   an undo record (kinds 1000, 1001, 1002 and 1004). */
#ifndef TOLMIR_PRESOLVE_PRESOLVE_COLUMNS_H
#define TOLMIR_PRESOLVE_PRESOLVE_COLUMNS_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

typedef struct MCP MCP;

/* Runs column passes over the full problem until a pass removes nothing.
   Each pass sweeps the queue of linear columns with at most 4 active entries
   (empty, one- and two-entry reductions), then pairs boxed columns with free
   columns of the same pattern and proportional values.  After a pass that
   removed something *group grows by 1 and F is evaluated again at X.
   *changed := 1 after such a pass, else it stays 0.
   Returns 13 to go on, 8 when F is undefined at the new point, 9 when a
   two-column block has no solution (reported in the log).  Records already
   pushed stay on the undo stack in every case. */
int Presolve_Columns(MCP *mcp, int *group, int *changed);

TOLMIR_END_C

#endif
