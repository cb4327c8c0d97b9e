/* Non-monotone stabilization step: whether the Lemke point x_N of a major
   iteration becomes the next iterate.

   The step keeps a checkpoint (the last point whose merit value entered the
   memory) and a best checkpoint in the NMS_State (engine/nms_state.h, which
   also declares NMS_Step and its result codes).  A Newton point is accepted
   without a merit test while it stays within the step bound delta, and
   otherwise under the non-monotone test against the reference value R (the
   largest entry of a short memory of merit values).  When it fails, a
   watchdog returns to the checkpoint and searches along the normal-map
   trajectory towards that checkpoint's Newton point; a projected gradient
   step on the merit function is the last resort (differentiable merit code
   only).

   Merit value psi(y): for the Fischer-Burmeister code (merit_function
   fischer or automatic) 0.5 times the squared two-norm of the residual
   (MCP_Merit_Function); for the normal map (merit_function normal) the
   two-norm of the residual.

   Scratch: Workspace vectors 1 (x_N), 2 (z_N), 3 (merit gradient at x) and 4
   (trial points); the search family through the searches.

   Module values kept between calls: the merit code of the last step, the
   watchdog count (reset at every initialization) and the value of
   nms_initial_reference_factor saved at k = 1 while the initial monotone
   steps run. */
#ifndef TOLMIR_ENGINE_NMS_STEP_H
#define TOLMIR_ENGINE_NMS_STEP_H

#include "tolmir_solver.h"
#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/lcp.h"
#include "core/mcp.h"
#include "engine/nms_state.h"

TOLMIR_BEGIN_C

/* The watchdog of the step (called by NMS_Step; exposed for the driver's
   tests).  With k = checkpoint iteration + 1 (x is the checkpoint's point)
   it searches from x towards the current Newton point; otherwise it counts
   one return (more than nms_maximum_watchdogs give NMS_FAILED), goes back
   to the checkpoint (x, z, delta, k and proximal_perturbation from it, F
   and J re-evaluated there) and searches towards the checkpoint's Newton
   point.  Returns NMS_SEARCH, NMS_WATCHDOG, NMS_GRADIENT (a failed search
   followed by a gradient step) or NMS_FAILED.  Must follow an NMS_Step of
   the same iteration (it uses that step's Newton point, gradient and merit
   code in Workspace vectors 1 to 3). */
int NMS_Watchdog(MCP *problem, LCP *model, Information *info, DenseVector *x, DenseVector *z,
                 Evaluation *evaluation, int *k);

TOLMIR_END_C

#endif
