// Skew presolve round.
#include "presolve/presolve_skew.h"

#include "tolmir_solver.h"

extern "C" int Presolve_SkewConstraints(MCP *mcp, int *group) {
  (void)mcp;
  (void)group;
  return TERMINATION_CONTINUE;
}
