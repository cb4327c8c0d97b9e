/* Skew presolve round: reductions of the skew-symmetric linear structure. */
#ifndef TOLMIR_PRESOLVE_PRESOLVE_SKEW_H
#define TOLMIR_PRESOLVE_PRESOLVE_SKEW_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

typedef struct MCP MCP;

/* One skew round over the full problem; adds 1 to *group after a round that
   changed something.
   Returns 13 to go on, or a TerminationCode that ends the presolve (9
   infeasible, 8 F undefined after a changing iteration).  Iterates the zero,
   singleton, doubleton, forcing, redundant and duplicate skew-row passes
   until an iteration changes nothing; each changing iteration ends with one
   evaluation of F. */
int Presolve_SkewConstraints(MCP *mcp, int *group);

TOLMIR_END_C

#endif
