/* Solver: the Information record, termination codes and the exported
   option and entry-point functions of the solver engine. */
#ifndef TOLMIR_SOLVER_H
#define TOLMIR_SOLVER_H

#include "tolmir_config.h"
#include "tolmir_options.h"

TOLMIR_BEGIN_C

/* Result of Tolmir_Solve (and of the presolve). */
typedef int TerminationCode;
enum {
  TERMINATION_SOLVED = 1,                     /* solution found */
  TERMINATION_NO_PROGRESS = 2,                /* a restart was needed and refused */
  TERMINATION_MAJOR_ITERATION_LIMIT = 3,
  TERMINATION_CUMULATIVE_ITERATION_LIMIT = 4, /* Lemke pivots of all runs */
  TERMINATION_TIME_LIMIT = 5,
  TERMINATION_USER_INTERRUPT = 6,
  TERMINATION_INCONSISTENT_BOUNDS = 7,        /* presolve */
  TERMINATION_DOMAIN_ERROR = 8,               /* presolve: F undefined at the start */
  TERMINATION_INFEASIBLE = 9,                 /* presolve */
  TERMINATION_SOLVER_ERROR = 10,              /* presolve */
  TERMINATION_CONTINUE = 13                   /* presolve only; never returned by a solve */
};

/* The record a front end passes to Tolmir_Solve; the solve passes the same
   layout to its phases (Lemke_Run, the crash, the stabilization step).  The
   caller allocates it.  "in" fields are read, "out" fields written. */
typedef struct Information {
  double residual;          /* out: residual of the returned point */
  double reserved1;
  double step;              /* stabilization out: length of the accepted step */
  double seconds;           /* out: seconds of the solve (of the run, for Lemke_Run) */
  double basisSeconds;      /* out: seconds spent in basis factorizations */
  double reserved2;
  int majorIterations;      /* out (Lemke_Run: pivots of the run) */
  int minorIterations;      /* out: Lemke pivots of all runs */
  int crashIterations;      /* out */
  int functionEvaluations;  /* out */
  int gradientEvaluations;  /* out */
  int gradientSteps;        /* out */
  int restarts;             /* out */
  int outputMode;           /* in: OutputMode bits; front ends pass 7 */
  int outputUsed;           /* out: OR of the modes printed on */
  int reserved3;
  int shortStep;            /* crash out; stabilization in */
  int forceGradient;        /* stabilization in */
  int basisStart;           /* Lemke_Run in: build the starting basis from the point */
  int pointStart;           /* Lemke_Run in: build the point from the basis statuses */
  int basisStartUsed;       /* Lemke_Run out */
  int pointStartUsed;       /* Lemke_Run out */
} Information;

/* Adds the option group of Lemke's method to an option set. */
TOLMIR_API void Lemke_AddOptions(Options *options);

/* The Tolmir_ entry points and the solver option group follow here. */

/* ==== Solver entry points ================================================

   The solver keeps its working data in one process-wide, reference-counted
   state (with the linear model, the workspace pool, Lemke's and the
   stabilization's states).  Tolmir_Solve creates or references it at the
   start of every solve and releases it at the end; a host calls
   Tolmir_Create only to keep the state and its allocations alive between
   solves (or to size it in advance) and then owns one reference, released
   with Tolmir_Destroy.  None of these may be called while a solve runs;
   one solve at a time per process. */

#include "tolmir_mcp.h"

/* The process-wide solver state (opaque to front ends). */
typedef struct SolverState SolverState;

/* The version text "Tolmir 5.0.05" (static storage). */
TOLMIR_API const char *Tolmir_Version(void);
/* Creates the state for n variables and nnz Jacobian entries (both raised
   to at least 1) with one reference, or adds a reference to the existing
   state and grows it to (n, nnz); capacities never shrink. */
TOLMIR_API void Tolmir_Create(int n, int nnz);
/* Drops one reference; the last one frees the state and everything it
   holds.  Nothing when no state exists. */
TOLMIR_API void Tolmir_Destroy(void);
/* Adds one reference and returns the state; null (nothing changed) when no
   state exists. */
TOLMIR_API SolverState *Tolmir_Reference(void);
/* Grows the existing state to (n, nnz) without a new reference; nothing
   when no state exists. */
TOLMIR_API void Tolmir_Size(int n, int nnz);
/* Records the problem class (0 to 6) in the problem.  Class 6 also sets the
   solver options crash_method to none and crash_perturb to yes (they stay so
   until set again).  A null problem: nothing.  Any other class ends the
   process through Error ("Tolmir: SetProblemClass: Invalid problem
   class.\n"), after the class has been stored. */
TOLMIR_API void Tolmir_SetProblemClass(MCP *problem, int problemClass);

/* Solves the problem (its MCP_Interface installed; a Presolve_Interface
   optional) and returns a TerminationCode (never 13).  info is the caller's
   record: outputMode is read (front ends pass 7; it governs the initial and
   final reports and the EXIT line), the start controls are not read;
   residual, seconds, basisSeconds, the iteration, evaluation, gradient-step
   and restart counts and outputUsed are written.  Afterwards MCP_GetX,
   MCP_GetF, MCP_GetJ and MCP_GetB give the full-size point, F and Jacobian
   at it and the basis statuses, whatever the code.  Option values the solve
   changes (proximal_perturbation, the restart schedule's settings) keep
   their new values until the front end sets them again.  A null problem or
   info, and a solve before the option defaults were ever stored
   (Options_Default on a set holding the solver's groups), end the process
   through Error with a message naming Tolmir_Solve. */
TOLMIR_API TerminationCode Tolmir_Solve(MCP *problem, Information *info);

/* Adds the solver option group and then Lemke's group to an option set. */
TOLMIR_API void Tolmir_AddOptions(Options *options);

TOLMIR_END_C

#endif
