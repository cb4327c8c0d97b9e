/* Initial point, basis statuses and the crash driver.

   All three work on the solver state (engine/solver.h) and the Workspace
   evaluation, which afterwards holds F and J at the state's current point.
   Residuals are two-norms of the state's merit code. */
#ifndef TOLMIR_ENGINE_INITIAL_POINT_H
#define TOLMIR_ENGINE_INITIAL_POINT_H

#include "tolmir_solver.h"
#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/mcp.h"

TOLMIR_BEGIN_C

/* Sets the current triple (x, z, b), F and J at x and the residual: from the
   start triple when nonlinear_model_use_start is yes (x0 is evaluated at
   most once per solve), else from a point generated from the bounds (lower
   bound, else upper bound, else 0); falls back to the start point when F is
   undefined at the generated one.  Updates the basis statuses and the best
   triple.  Warnings when F is undefined at a candidate; Error "Tolmir:
   GenerateInitialPoint: cannot find initial point.\n" when no candidate
   works. */
void GenerateInitialPoint(MCP *problem);

/* Runs the crash phase (unless crash_method is none and crash_perturb is
   no, or crash_iteration_limit is 0) under its own interrupt jump target and
   folds its counts, its point and the short-step flag into the state.  An
   interrupt ends the crash only; the solve reacts at its next check. */
void Tolmir_Crash(MCP *problem);

/* Derives the basis statuses b from the position of x against its bounds
   and the sign of F; Warning "Basis modifications: %d\n" when any changed. */
void Tolmir_UpdateBasis(MCP *problem);

/* The crash methods (the crash phase, defined in engine/crash.cpp).  Each takes the record with output
   mode 7 and all counts 0, the state's x (the crash point on return) and
   the Workspace evaluation (F and J at the crash point on return).  They
   write crashIterations, functionEvaluations, gradientEvaluations,
   shortStep and outputUsed of info, and may change proximal_perturbation. */
void Crash_ProjectedNewton(MCP *problem, Information *info, DenseVector *x, Evaluation *evaluation);
void Crash_Bdiff(MCP *problem, Information *info, DenseVector *x, Evaluation *evaluation);
void Crash_Perturb(MCP *problem, Information *info, DenseVector *x, Evaluation *evaluation);
/* Called by the crash driver's jump target after an interrupt inside a crash
   method: releases what the interrupted method held (its Workspace
   reference and the like); nothing when no method was running. */
void Crash_AbortRun(void);
/* Forgets the workspace references a crash method held when a call was
   left by a non-local exit whose host reclaims the memory; releases
   nothing. */
void Crash_Abandon(void);

TOLMIR_END_C

#endif
