/* Pivot loop and pivot step of Lemke's method. */
#ifndef TOLMIR_ENGINE_LEMKE_PIVOT_H
#define TOLMIR_ENGINE_LEMKE_PIVOT_H

#include "engine/lemke.h"

TOLMIR_BEGIN_C

/* Runs the pivots of one run on the prepared state (factored starting basis
   and covering column in place) until t leaves or a limit, a ray, a singular
   basis, a failed recomputation or a cycle stops it. */
Lemke_Status Lemke_Solve(void);

/* Applies one pivot whose blocking variable is chosen: 1 go on, 3 ray,
   4 singular basis, 6 recomputation after a refactorization failed. */
int Lemke_Pivot(Lemke_PivotRecord *pivot);

TOLMIR_END_C

#endif
