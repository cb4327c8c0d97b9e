/* Presolve driver: reads the user's problem through the MCP callbacks, runs
   the reduction rounds and builds the working problem the solver sees. */
#ifndef TOLMIR_PRESOLVE_PRESOLVE_H
#define TOLMIR_PRESOLVE_PRESOLVE_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

typedef struct MCP MCP;

/* The first step of every solve (called by Tolmir_Solve only).  Reads size,
   bounds, start point and basis through the installed callbacks into the
   record's full problem, rejects inconsistent bounds, evaluates F and the
   Jacobian at the start, runs the reduction rounds (option `presolve` yes and
   the Jacobian structure declared constant) and builds the working problem:
   the variables that are not fixed, renumbered in their full order.
   Returns a TerminationCode:
     13  go on: the working problem, the maps and F, J at the start are set;
      1  nothing left to solve (n = 0, or every variable fixed: X holds them);
      6  interrupted (working n = full n = 0);
      7  inconsistent bounds (working n = full n = 0; bounds as clamped);
      8  F or its Jacobian undefined at the calculated start (both n = 0);
     other codes of a round (working n = 0, its records on the undo stack).
   Registers its own interrupt jump point while it runs and restores the
   previous one before it returns. */
int MCP_Presolve(MCP *mcp);

/* After an error left a presolve by a jump past MCP_Presolve: release (or,
   where the host frees the library's blocks itself, only forget) the clock
   of that presolve, and drop its jump point. */
void Presolve_ReleaseAbandoned(void);
void Presolve_ForgetAbandoned(void);

/* A skew round: (record, group counter) -> 13 or an ending code. */
typedef int (*Presolve_SkewRoundFunction)(MCP *mcp, int *group);
/* A row or column round: also sets *changed to 1 when it changed anything. */
typedef int (*Presolve_RoundFunction)(MCP *mcp, int *group, int *changed);

/* The rounds the driver runs, in its order: skew, then rows, then columns. */
typedef struct PresolveRounds {
  Presolve_SkewRoundFunction skew;
  Presolve_RoundFunction rows;
  Presolve_RoundFunction columns;
} PresolveRounds;

/* Replaces the rounds of later runs (copied in; a null member runs nothing
   at its step); null restores the built-in rounds.  Lets tests drive the
   driver with scripted rounds. */
void Presolve_SetRounds(const PresolveRounds *rounds);

TOLMIR_END_C

#endif
