/* Restarts: whether a solve may go on after a failed major iteration.

   Tolmir_Restart refuses when restart_limit restarts have been granted
   ("Too many restarts.\n") or when three have (silently: the schedule has
   entries for the first three only).  Otherwise it hands over to the
   schedule of the restart, which changes a fixed set of solver options by
   the number granted before, prints them as the "Restart Log", regenerates
   the initial point, runs the crash again, resets the history count, the
   consecutive gradient steps and the residual history, prints the restart
   line of the major log and sets the Lemke start controls.  The changed
   option values stay after the solve until the front end sets them again. */
#ifndef TOLMIR_ENGINE_RESTART_H
#define TOLMIR_ENGINE_RESTART_H

#include "tolmir_config.h"
#include "core/mcp.h"

TOLMIR_BEGIN_C

/* 1 when the solve may go on (the restart is granted and done), 0 when it
   must stop (the driver then ends with code 2).  Reads the restarts
   granted so far from the solver state; the driver counts a granted one. */
int Tolmir_Restart(MCP *problem);

/* The schedule of restart number granted + 1 (granted is 0, 1 or 2): the
   option changes, the regenerated initial point and crash, the restart log
   and the reset of the major loop's history.  Returns 1 when the restart
   was done, 0 when it is refused.  Defined in engine/restart_schedule.cpp.  The
   restart line of the major log is Solve_LogStartLine (engine/solve.h) with
   type 'R'; the start controls are Solve_InitialStartControls; the proximal
   flag is Solver_ProximalFlag (engine/solver.h). */
int Restart_Schedule(MCP *problem, int granted);

TOLMIR_END_C

#endif
