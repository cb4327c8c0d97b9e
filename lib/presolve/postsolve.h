/* Postsolve: restores the full solution of the user's problem from the
   working solution and the presolve's undo stack. */
#ifndef TOLMIR_PRESOLVE_POSTSOLVE_H
#define TOLMIR_PRESOLVE_POSTSOLVE_H

#include "core/dense_vector.h"
#include "core/idense_vector.h"

TOLMIR_BEGIN_C

typedef struct MCP MCP;

/* Called once at the end of every solve, whatever its outcome (code is not
   used).  Scatters the working point x and basis statuses (null: all 0) into
   the full X and B, undoes the presolve's reductions (when `presolve` is yes,
   the Jacobian structure is constant and the presolve arrays exist), evaluates
   F and the Jacobian at X, prints the residual of the full problem when
   variables were removed, repairs B and calls the NLP and MCP finish slots
   with X.  After a presolve that stopped early (full n = 0) only the finish
   slots run.  Afterwards MCP_GetX, MCP_GetF, MCP_GetJ and MCP_GetB give the
   full-size results; the working vectors are left as they were. */
void MCP_Postsolve(MCP *mcp, int code, const DenseVector *x, const IDenseVector *basis);

/* Whether the last MCP_Postsolve of mcp left a point that solves the full
   problem: 0 when its final evaluation reported no domain error and the
   two-norm of the residual `function` (a ResidualFunction code) of the full
   problem at MCP_GetX, with MCP_GetF and the bounds as the bounds slot gave
   them (not as the presolve fixed them; for the normal map a variable at an
   infinite bound counts as between its bounds), is finite and at most
   convergence_tolerance; 1 when that residual is finite but larger; 2 when
   the final evaluation reported a domain error or the residual is not
   finite.  *residual receives the residual (+infinity after a domain
   error).  A problem without variables (full n = 0) counts as solved with
   residual 0. */
int Postsolve_CheckSolution(MCP *mcp, int function, double *residual);

/* Pops and undoes the records down to and including the newest sentinel,
   re-evaluating F at X once before each record whose group differs from the
   one before it. */
void Postsolve_Undo(MCP *mcp);

/* X_c := v (snapped to a bound within `zerotol`), carrying the change into F
   through the stored entries of column c. */
void Postsolve_SetVariable(MCP *mcp, int c, double v);

/* Re-solves variable i from the rows of its column at the current X and F
   (tolerance `convergence_tolerance`), then sets it by the sign of F_i.  A
   row whose variable lies within the tolerance of both ends of its range is
   read at the nearer end, or, where that leaves the rows disagreeing or
   x_i off its own bound against the sign of F_i, at the end whose sign its
   F has, or not at all. */
void Postsolve_SolveRow(MCP *mcp, int i);

TOLMIR_END_C

#endif
