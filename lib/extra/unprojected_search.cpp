// Unprojected line searches along a direction and toward a target point.
#include "extra/unprojected_search.h"

#include <stddef.h>

#include "tolmir_error.h"

namespace {

// Types 0 and 3 take the unprojected step of the form when the merit code
// is line-searchable; every other type keeps the record's step function
// (as the projected searches do), which must then be set.
void ChooseStep(int searchType, ResidualFunction merit, Search *search, int pointForm) {
  // Types 0 and 3 overwrite whatever step function the record held, and the new one is still in
  // the record after the search returns. Since pointForm picks the formula, the same record can
  // serve both entry points.
  if (searchType == SEARCH_LINE || searchType == SEARCH_ARC) {
    // Error does not return, so the record stays unchanged when the merit code is refused.
    if (!Is_Linesearchable(merit)) Error("Cannot determine searchtype.\n");
    search->stepFunction = pointForm ? Search_StepPoint : Search_StepDirection;
  } else if (search->stepFunction == NULL) {
    // For the other types the record is only read; a null here would otherwise be called at the
    // first trial point.
    Error("Cannot determine searchtype.\n");
  }
}

// v is a direction when pointForm is 0 and a target point when it is 1. Nothing below tells the
// two apart except the step function, so ChooseStep has to run before either loop starts.
int Run(MCP *mcp, Evaluation *ev, int searchType, ResidualFunction merit, const DenseVector *x0,
        double reference, const DenseVector *gradient, const DenseVector *v, DenseVector *out,
        double *value, double *t, int *count, Search *search, int pointForm) {
  ChooseStep(searchType, merit, search, pointForm);
  // The gradient is handed on only in this branch; for any other merit code it is ignored.
  if (Is_Differentiable(merit)) {
    return Search_BacktrackUnprojectedGradient(mcp, ev, merit, x0, reference, gradient, v, search,
                                               out, value, t, count);
  }
  return Search_BacktrackUnprojected(mcp, ev, merit, x0, reference, v, search, out, value, t,
                                     count);
}

}  // namespace

extern "C" {

int Search_DirectionUnprojected(MCP *mcp, Evaluation *ev, int searchType, ResidualFunction merit,
                                const DenseVector *x0, double reference,
                                const DenseVector *gradient, const DenseVector *d,
                                DenseVector *out, double *value, double *t, int *count,
                                Search *search) {
  return Run(mcp, ev, searchType, merit, x0, reference, gradient, d, out, value, t, count, search,
             0);
}

int Search_PointUnprojected(MCP *mcp, Evaluation *ev, int searchType, ResidualFunction merit,
                            const DenseVector *x0, double reference, const DenseVector *gradient,
                            const DenseVector *y, DenseVector *out, double *value, double *t,
                            int *count, Search *search) {
  return Run(mcp, ev, searchType, merit, x0, reference, gradient, y, out, value, t, count, search,
             1);
}

void Search_StepDirection(MCP *mcp, const DenseVector *x, const DenseVector *d, DenseVector *out,
                          double *t) {
  const int n = MCP_GetNumVariables(mcp);
  // The direction is subtracted, so d must point uphill for a descent step: x = 3, d = 2, t = 0.5
  // gives 2. t is read through the pointer but not changed.
  for (int i = 0; i < n; ++i) out->data[i] = x->data[i] - (*t) * d->data[i];
  out->size = n;
}

void Search_StepPoint(MCP *mcp, const DenseVector *x, const DenseVector *y, DenseVector *out,
                      double *t) {
  const int n = MCP_GetNumVariables(mcp);
  // t = 0 gives x and t = 1 gives y; x = 2, y = 6, t = 0.25 gives 1.5 + 1.5 = 3.
  for (int i = 0; i < n; ++i) out->data[i] = (1.0 - *t) * x->data[i] + (*t) * y->data[i];
  out->size = n;
}

int Search_BacktrackUnprojected(MCP *mcp, Evaluation *ev, ResidualFunction merit,
                                const DenseVector *x0, double reference, const DenseVector *v,
                                Search *search, DenseVector *out, double *value, double *t,
                                int *count) {
  // The first flag, 0 here and 1 in the gradient form, selects the residual decrease test, which
  // needs no gradient, hence the NULL. The second flag is 0 in both forms.
  return Search_Backtrack(mcp, ev, merit, 0, 0, x0, reference, NULL, v, out, value, t, count,
                          search);
}

int Search_BacktrackUnprojectedGradient(MCP *mcp, Evaluation *ev, ResidualFunction merit,
                                        const DenseVector *x0, double reference,
                                        const DenseVector *gradient, const DenseVector *v,
                                        Search *search, DenseVector *out, double *value,
                                        double *t, int *count) {
  // With the first flag 1 the Armijo test is used, so gradient must hold the merit gradient at x0.
  return Search_Backtrack(mcp, ev, merit, 1, 0, x0, reference, gradient, v, out, value, t, count,
                          search);
}

}  // extern "C"
