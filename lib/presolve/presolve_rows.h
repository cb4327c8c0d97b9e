/* Row presolve round. */
#ifndef TOLMIR_PRESOLVE_PRESOLVE_ROWS_H
#define TOLMIR_PRESOLVE_PRESOLVE_ROWS_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

typedef struct MCP MCP;

/* One row round over the full problem; *changed := 1 when it removed or
   changed anything, else 0; adds 1 to *group after a round that changed
   something.
   Returns 13 to go on, or a TerminationCode that ends the presolve.  The
   reductions of this round are not built yet: it changes nothing. */
int Presolve_Rows(MCP *mcp, int *group, int *changed);

TOLMIR_END_C

#endif
