/* The solve driver (Tolmir_Solve, declared in tolmir_solver.h) and the two
   pieces of it that the restart schedule repeats. */
#ifndef TOLMIR_ENGINE_SOLVE_H
#define TOLMIR_ENGINE_SOLVE_H

#include "tolmir_solver.h"
#include "core/mcp.h"

TOLMIR_BEGIN_C

/* The banner's first line (the version and build date). */
#define TOLMIR_BANNER_VERSION_LINE "Tolmir 5.0.05 (Tue Jun 22 13:24:34 2021)\n"

/* Prints the major log header and the line of a (re)start point: major as
   given, minor 0, the state's evaluation counts, step letter type ('I'
   initial, 'R' restart), the current proximal_perturbation, the state's
   residual and the largest residual component at the state's x with the
   name of its constraint.  Mode 2, plus 1 when output_major_iterations is
   yes.  F must be evaluated at x (Workspace evaluation). */
void Solve_LogStartLine(MCP *problem, int major, char type);

/* The Lemke start controls of a first run after a (re)start, from
   lemke_start and lemke_start_type: first or always give basis start 0 and
   point start 1 when the type is advanced, else 0; automatic gives basis
   start 1 and point start 1. */
void Solve_InitialStartControls(Information *lemkeInfo);

/* 1 when a solve is running and its time_limit (seconds since the solve
   started) has passed, else 0.  The long loops below the solve driver (the
   searches, the crash) read it after every trial or iteration and end; the
   driver then stops with the time-limit code. */
int Solve_TimeLimitReached(void);

/* A solve that a host left by a non-local exit out of its error callback is
   one that started and never returned.  Solve_ReleaseAbandoned (installed
   as the error service's recovery, so that every exported call that needs
   it runs it first) releases what such a solve held: its clock, the timer
   of its Lemke run, the reference counts it added to the solver state, the
   Lemke and stabilization states and the workspace pool (records it
   created are freed, records that existed before keep their holders), the
   crash's references and the start vector; the interrupt service is
   disarmed.  The problem record, the host's, is not touched.  Nothing when
   no solve was left that way.
   Solve_ForgetAbandoned only marks the solve as ended, for a host that
   reclaims the memory itself (see Tolmir_Abandon). */
void Solve_ReleaseAbandoned(void);
void Solve_ForgetAbandoned(void);

TOLMIR_END_C

#endif
