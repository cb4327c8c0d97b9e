/* Crash phase: a cheap projected Newton method ("pn_search" in its
   messages) that moves the starting point towards a solution before the
   first major iteration.

   Each iteration solves the Newton system only in the rows and columns of
   the free variables, i.e. those with (x_i > l_i or F_i < 0) and
   (x_i < u_i or F_i > 0), with the proximal term p (the option
   proximal_perturbation, read and written in place) on the diagonal to make
   the reduced Jacobian factorable, and then searches back along a projected
   trajectory (engine/search.h) when the full step does not decrease the
   merit function enough.

   The entry points are declared in engine/initial_point.h (the crash
   driver Tolmir_Crash calls them under its own interrupt jump target):
   - Crash_ProjectedNewton: crash_method automatic or pnewton runs the
     projected Newton crash, bdiff or smooth the normal-map crash
     (Crash_Bdiff), none nothing;
   - Crash_Bdiff: the same iteration, searching from the normal-map point
     with the direction extended to the variables held at a bound;
   - Crash_Perturb: only determines the proximal term at x (x unchanged);
   - Crash_AbortRun: after an interrupt jump out of a crash method, drops
     the Workspace references the method still held.
   Results: the Information counts (crash iterations, function evaluations
   of the trial points, gradient evaluations of the accepted points, the
   short-step flag, output used), the crash point in x with F and J
   evaluated at it in the evaluation record, and the proximal term.

   Scratch (held through a Workspace reference taken at the start and
   dropped at the end): vector slots 1 to 7 (current point, trial point,
   direction, merit gradient, F at the current point, normal-map point,
   proximal diagonal), integer slots 1 (position of each variable in the
   reduced system, 0 when not free) and 2 (the free variables in order), the
   crash family (right-hand side, solution, basis list 1..m), the matrix slot
   (reduced Jacobian) and the basis handle. */
#ifndef TOLMIR_ENGINE_CRASH_H
#define TOLMIR_ENGINE_CRASH_H

#include "tolmir_solver.h"
#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/mcp.h"
#include "engine/initial_point.h"

TOLMIR_BEGIN_C

/* Outcome of one reduced Newton direction. */
enum {
  CRASH_DIRECTION_OK = 0,
  CRASH_DIRECTION_EMPTY = 1,    /* no free variable */
  CRASH_DIRECTION_SINGULAR = 2, /* the last factorization reported a singular matrix */
  CRASH_DIRECTION_OTHER = 3     /* the last factorization failed otherwise */
};

/* The reduced Newton direction at xc with F and J of the evaluation taken
   at xc and the residual r: d (size n) holds the solution of
   (J_FF + p I) s = F_F on the free variables and 0 elsewhere, so xc - d is
   the Newton point; m receives the number of free variables.  A failed
   factorization is retried with a larger p (crash_proximal_* options)
   within crash_minor_iteration_limit and crash_proximal_maximum; the
   singularity messages go to (output_factorization_singularities ? 3 : 2)
   AND info's output mode, which is ORed into info's output used.  The pool
   must exist.  Returns one of the codes above. */
int Crash_Direction(MCP *problem, Information *info, const DenseVector *xc,
                    const Evaluation *evaluation, double r, DenseVector *d, int *m);

/* Bound class of a component for counting basis changes: -2 when x <= l
   and F < 0, -1 when x <= l otherwise, 2 when x >= u and F > 0, 1 when
   x >= u otherwise, 0 strictly inside (the lower test first). */
int Crash_BoundClass(double x, double l, double u, double f);

TOLMIR_END_C

#endif
