// Row presolve round.
#include "presolve/presolve_rows.h"

#include "tolmir_solver.h"

extern "C" int Presolve_Rows(MCP *mcp, int *group, int *changed) {
  (void)mcp;
  (void)group;
  *changed = 0;
  return TERMINATION_CONTINUE;
}
