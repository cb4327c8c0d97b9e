// Projected line and arc searches (see search.h for the trajectories and the
// acceptance tests).
#include "engine/search.h"

#include <limits.h>

#include "core/error.h"
#include "core/general_options.h"
#include "core/interrupt.h"
#include "core/mcp_evaluation.h"
#include "core/workspace.h"
#include "engine/solve.h"

namespace {

// P(v)_i: the projection of one component onto [l_i, u_i], lower test first.
inline double Project(double v, double l, double u) {
  if (l > v) return l;
  if (u < v) return u;
  return v;
}

struct StepArrays {
  int n;
  const double *l;
  const double *u;
  const double *x;
  const double *v;
  double *out;
};

// Reads n and the working bounds of mcp and sizes out to n.
StepArrays Arrays(MCP *mcp, const DenseVector *x, const DenseVector *v, DenseVector *out) {
  StepArrays a;
  a.n = MCP_GetNumVariables(mcp);
  a.l = DenseVector_Array(MCP_GetLowerBounds(mcp));
  a.u = DenseVector_Array(MCP_GetUpperBounds(mcp));
  a.x = DenseVector_Array(x);
  a.v = DenseVector_Array(v);
  DenseVector_SetSize(out, a.n);
  a.out = DenseVector_Array(out);
  return a;
}

// The step function of a search type, from the predicates of the merit code.
// A type outside 0..3 keeps what the caller stored.
Search_StepFunction ChooseStep(int type, ResidualFunction merit, int pointForm,
                               Search_StepFunction current) {
  const Search_StepFunction line = pointForm ? Search_LinePoint : Search_Line;
  const Search_StepFunction pline = pointForm ? Search_ProjectedLinePoint : Search_ProjectedLine;
  const Search_StepFunction parc = pointForm ? Search_ProjectedArcPoint : Search_ProjectedArc;
  const Search_StepFunction arc = pointForm ? Search_ArcPoint : Search_Arc;
  Search_StepFunction chosen = current;
  switch (type) {
    case SEARCH_LINE:
      chosen = Is_Linesearchable(merit) ? line : (Is_Arcsearchable(merit) ? arc : nullptr);
      break;
    case SEARCH_PROJECTED_LINE:
      chosen = Is_Linesearchable(merit) ? pline : (Is_Arcsearchable(merit) ? parc : nullptr);
      break;
    case SEARCH_PROJECTED_ARC:
      chosen = Is_Arcsearchable(merit) ? parc : (Is_Linesearchable(merit) ? pline : nullptr);
      break;
    case SEARCH_ARC:
      chosen = Is_Arcsearchable(merit) ? arc : (Is_Linesearchable(merit) ? line : nullptr);
      break;
    default:
      break;
  }
  // Neither predicate holds, or an unknown type without a step function of
  // the caller's: there is no trajectory to follow.
  if (chosen == nullptr) Error("Cannot determine searchtype.\n");
  return chosen;
}

// The backtracking loop shared by both forms.
int Backtrack(MCP *mcp, Evaluation *e, int type, ResidualFunction merit, const DenseVector *x,
              double f0, const DenseVector *g, const DenseVector *v, DenseVector *out,
              double *fNew, double *t, int *trials, Search *record, int pointForm) {
  record->stepFunction = ChooseStep(type, merit, pointForm, record->stepFunction);
  return Search_Backtrack(mcp, e, merit, Is_Differentiable(merit), 1, x, f0, g, v, out, fNew, t,
                          trials, record);
}

}  // namespace

// ---- The backtracking loop -------------------------------------------------

extern "C" int Search_Backtrack(MCP *mcp, Evaluation *e, ResidualFunction merit, int armijo,
                                int projectBase, const DenseVector *x, double f0,
                                const DenseVector *g, const DenseVector *v, DenseVector *out,
                                double *fNew, double *t, int *trials, const Search *record) {
  const int n = MCP_GetNumVariables(mcp);
  const DenseVector *l = MCP_GetLowerBounds(mcp);
  const DenseVector *u = MCP_GetUpperBounds(mcp);
  DenseVector_SetSize(out, n);
  *trials = 0;
  int rejected = 0;
  double shrink = Options_ShrinkFactor(record->shrinkFactor);
  const double minimum = Options_MinimumStep(record->minimumStep);
  const int frequency = Options_AtLeastOne(record->refineFrequency);
  const double sigma = record->sigma;

  DenseVector *e1 = nullptr;
  const DenseVector *base = x;
  if (armijo) {
    // The base of the descent measure g'(trial - base): P(x) for the
    // projected searches, x itself for the unprojected ones.
    e1 = Workspace_GetSearchVector1();
    if (projectBase) {
      DenseVector *px = Workspace_GetSearchVector2();
      const double *lv = DenseVector_Array(l);
      const double *uv = DenseVector_Array(u);
      const double *xv = DenseVector_Array(x);
      DenseVector_SetSize(px, n);
      double *pv = DenseVector_Array(px);
      for (int i = 0; i < n; ++i) pv[i] = Project(xv[i], lv[i], uv[i]);
      base = px;
    }
  }

  while (*t >= minimum && *trials < INT_MAX) {
    record->stepFunction(mcp, x, v, out, t);
    *trials += 1;
    if (MCP_EvaluateFunction(mcp, out, e)) {
      if (armijo) {
        MCP_Merit_Function(mcp, merit, l, u, out, e, fNew);
        DenseVector_Sub(e1, out, base);
        DenseVector_SetSize(e1, n);
        double h = DenseVector_Dot(e1, g);
        if (h > 0.0) h = -(*t) * f0;
        if (f0 + sigma * h > *fNew) return 1;
      } else {
        int index = 0;
        MCP_Residual_FFunction(mcp, merit, RESIDUAL_NORM_TWO, l, u, out, e, fNew, &index);
        if ((1.0 - sigma * (*t)) * f0 > *fNew) return 1;
      }
    }
    // A long search (a shrink factor close to 1, a tiny minimum step) still
    // answers an interrupt and the solve's time limit.
    Interrupt_Check();
    if (Solve_TimeLimitReached()) return 0;
    rejected = rejected % frequency + 1;
    if (rejected == frequency) {
      shrink *= shrink;
      rejected = 0;
    }
    *t = shrink * (*t);
  }
  return 0;
}

// ---- Trajectories ----------------------------------------------------------

namespace {

// out_i = step(x_i, v_i, l_i, u_i, t) over the n working components.
template <class Step>
void Trace(MCP *mcp, const DenseVector *x, const DenseVector *v, DenseVector *out, double t,
           Step step) {
  const StepArrays a = Arrays(mcp, x, v, out);
  for (int i = 0; i < a.n; ++i) a.out[i] = step(a.x[i], a.v[i], a.l[i], a.u[i], t);
}

// The full step of each form: x - d for a direction d, y itself for a target y.
inline double DirectionTarget(double x, double d) { return x - d; }
inline double PointTarget(double, double y) { return y; }

// The three trajectories that both forms share, with z the full step:
// (1 - t) P(x) + t P(z).
template <double (*Target)(double, double)>
void LineStep(MCP *mcp, const DenseVector *x, const DenseVector *v, DenseVector *out, double t) {
  Trace(mcp, x, v, out, t, [](double xi, double vi, double l, double u, double s) {
    return (1.0 - s) * Project(xi, l, u) + s * Project(Target(xi, vi), l, u);
  });
}

// P((1 - t) P(x) + t z).
template <double (*Target)(double, double)>
void ProjectedLineStep(MCP *mcp, const DenseVector *x, const DenseVector *v, DenseVector *out,
                       double t) {
  Trace(mcp, x, v, out, t, [](double xi, double vi, double l, double u, double s) {
    return Project((1.0 - s) * Project(xi, l, u) + s * Target(xi, vi), l, u);
  });
}

// P((1 - t) x + t P(z)).
template <double (*Target)(double, double)>
void ProjectedArcStep(MCP *mcp, const DenseVector *x, const DenseVector *v, DenseVector *out,
                      double t) {
  Trace(mcp, x, v, out, t, [](double xi, double vi, double l, double u, double s) {
    return Project((1.0 - s) * xi + s * Project(Target(xi, vi), l, u), l, u);
  });
}

}  // namespace

extern "C" void Search_Line(MCP *mcp, const DenseVector *x, const DenseVector *d,
                            DenseVector *out, double *t) {
  LineStep<DirectionTarget>(mcp, x, d, out, *t);
}

extern "C" void Search_ProjectedLine(MCP *mcp, const DenseVector *x, const DenseVector *d,
                                     DenseVector *out, double *t) {
  ProjectedLineStep<DirectionTarget>(mcp, x, d, out, *t);
}

extern "C" void Search_ProjectedArc(MCP *mcp, const DenseVector *x, const DenseVector *d,
                                    DenseVector *out, double *t) {
  ProjectedArcStep<DirectionTarget>(mcp, x, d, out, *t);
}

// P(x - t d).
extern "C" void Search_Arc(MCP *mcp, const DenseVector *x, const DenseVector *d,
                           DenseVector *out, double *t) {
  Trace(mcp, x, d, out, *t, [](double xi, double di, double l, double u, double s) {
    return Project(xi - s * di, l, u);
  });
}

extern "C" void Search_LinePoint(MCP *mcp, const DenseVector *x, const DenseVector *y,
                                 DenseVector *out, double *t) {
  LineStep<PointTarget>(mcp, x, y, out, *t);
}

extern "C" void Search_ProjectedLinePoint(MCP *mcp, const DenseVector *x, const DenseVector *y,
                                          DenseVector *out, double *t) {
  ProjectedLineStep<PointTarget>(mcp, x, y, out, *t);
}

extern "C" void Search_ProjectedArcPoint(MCP *mcp, const DenseVector *x, const DenseVector *y,
                                         DenseVector *out, double *t) {
  ProjectedArcStep<PointTarget>(mcp, x, y, out, *t);
}

// P((1 - t) x + t y).
extern "C" void Search_ArcPoint(MCP *mcp, const DenseVector *x, const DenseVector *y,
                                DenseVector *out, double *t) {
  Trace(mcp, x, y, out, *t, [](double xi, double yi, double l, double u, double s) {
    return Project((1.0 - s) * xi + s * yi, l, u);
  });
}

// ---- Searches --------------------------------------------------------------

extern "C" Search Search_RecordFromOptions(const Option *table, int sigma, int minimumStep,
                                           int shrinkFactor, int refineFrequency) {
  Search record;
  record.stepFunction = nullptr;
  record.sigma = table[sigma].doubleValue;
  record.minimumStep = table[minimumStep].doubleValue;
  record.shrinkFactor = table[shrinkFactor].doubleValue;
  record.refineFrequency = table[refineFrequency].intValue;
  return record;
}

extern "C" int Search_Direction(MCP *mcp, Evaluation *e, int type, ResidualFunction merit,
                                const DenseVector *x, double f0, const DenseVector *g,
                                const DenseVector *d, DenseVector *out, double *fNew, double *t,
                                int *trials, Search *record) {
  return Backtrack(mcp, e, type, merit, x, f0, g, d, out, fNew, t, trials, record, 0);
}

extern "C" int Search_Point(MCP *mcp, Evaluation *e, int type, ResidualFunction merit,
                            const DenseVector *x, double f0, const DenseVector *g,
                            const DenseVector *y, DenseVector *out, double *fNew, double *t,
                            int *trials, Search *record) {
  return Backtrack(mcp, e, type, merit, x, f0, g, y, out, fNew, t, trials, record, 1);
}
