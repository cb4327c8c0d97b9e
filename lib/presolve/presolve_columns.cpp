// Column presolve round.
#include "presolve/presolve_columns.h"

#include "tolmir_solver.h"

extern "C" int Presolve_Columns(MCP *mcp, int *group, int *changed) {
  (void)mcp;
  (void)group;
  *changed = 0;
  return TERMINATION_CONTINUE;
}
