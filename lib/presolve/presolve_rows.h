/* Row presolve by levels. */
#ifndef TOLMIR_PRESOLVE_PRESOLVE_ROWS_H
#define TOLMIR_PRESOLVE_PRESOLVE_ROWS_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

typedef struct MCP MCP;

/* Runs levels of the row presolve over the active rows whose entries in
   unfixed columns are all linear.  A level snapshots the point into the kept
   point, runs the forcing rows, then solves small blocks of rows (and forces
   again) as long as that keeps fixing variables.  After a level that changed
   something *level grows by 1, X takes the kept point (or, with
   `presolve_project_implied` no, its projection onto the bounds), F is
   evaluated there and *changed := 1; a level that changes nothing ends the
   round.  Returns 13, 8 when F is undefined at the new point ("Function
   undefined."), or 9 / 10 from a pass.  Records pushed stay on the undo
   stack in every case. */
int Presolve_Rows(MCP *mcp, int *level, int *changed);

TOLMIR_END_C

#endif
