/* Unprojected searches: the backtracking of the projected searches
   (engine/search.h) over the plain segment x - t d (along a direction) or
   (1 - t) x + t y (toward a target point), with no projection of the trial
   points onto the bounds.  Same Search record, merit and residual functions
   and acceptance tests; for a differentiable merit code the descent
   measure is g'(trial - x) with the plain x (no projection).

   Selection: search types 0 (line) and 3 (arc) use the step functions
   below when the merit code is line-searchable (else the Error "Cannot
   determine searchtype.\n", which does not return); any other type (1 and
   2, the projected ones) leaves the record's step function as it is, and
   a null one there is the same Error.  Then a differentiable merit code runs
   Search_BacktrackUnprojectedGradient, any other
   Search_BacktrackUnprojected.

   Arguments as for Search_Direction: *count is set to 0 and counts the
   trial points; *t is the first step on entry and the accepted step (or
   the first step below the minimum) on return; *value the merit or
   residual of the last trial where F was defined.  Result 1 when a trial
   was accepted, else 0. */
#ifndef TOLMIR_EXTRA_UNPROJECTED_SEARCH_H
#define TOLMIR_EXTRA_UNPROJECTED_SEARCH_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/mcp.h"
#include "core/residual.h"
#include "engine/search.h"

TOLMIR_BEGIN_C

int Search_DirectionUnprojected(MCP *mcp, Evaluation *ev, int searchType, ResidualFunction merit,
                                const DenseVector *x0, double reference,
                                const DenseVector *gradient, const DenseVector *d,
                                DenseVector *out, double *value, double *t, int *count,
                                Search *search);
int Search_PointUnprojected(MCP *mcp, Evaluation *ev, int searchType, ResidualFunction merit,
                            const DenseVector *x0, double reference, const DenseVector *gradient,
                            const DenseVector *y, DenseVector *out, double *value, double *t,
                            int *count, Search *search);
/* out := x - t d; out := (1 - t) x + t y (n = the MCP's working n). */
void Search_StepDirection(MCP *mcp, const DenseVector *x, const DenseVector *d, DenseVector *out,
                          double *t);
void Search_StepPoint(MCP *mcp, const DenseVector *x, const DenseVector *y, DenseVector *out,
                      double *t);
/* The two loops with search's step function already set: the residual
   decrease test value < (1 - sigma t) reference, and the Armijo test
   value < reference + sigma g'(out - x0) (g'(out - x0) > 0 replaced by
   -t reference). */
int Search_BacktrackUnprojected(MCP *mcp, Evaluation *ev, ResidualFunction merit,
                                const DenseVector *x0, double reference, const DenseVector *v,
                                Search *search, DenseVector *out, double *value, double *t,
                                int *count);
int Search_BacktrackUnprojectedGradient(MCP *mcp, Evaluation *ev, ResidualFunction merit,
                                        const DenseVector *x0, double reference,
                                        const DenseVector *gradient, const DenseVector *v,
                                        Search *search, DenseVector *out, double *value,
                                        double *t, int *count);

TOLMIR_END_C

#endif
