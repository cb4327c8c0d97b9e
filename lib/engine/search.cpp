// Projected line and arc searches (see search.h for the trajectories and the
// acceptance tests).
#include "engine/search.h"

#include "core/error.h"
#include "core/general_options.h"
#include "core/mcp_evaluation.h"
#include "core/workspace.h"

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

  const int n = MCP_GetNumVariables(mcp);
  const DenseVector *l = MCP_GetLowerBounds(mcp);
  const DenseVector *u = MCP_GetUpperBounds(mcp);
  DenseVector_SetSize(out, n);
  *trials = 0;
  int rejected = 0;
  double shrink = record->shrinkFactor;
  const int frequency = Options_AtLeastOne(record->refineFrequency);
  const double sigma = record->sigma;
  const int differentiable = Is_Differentiable(merit);

  DenseVector *e1 = nullptr;
  DenseVector *px = nullptr;
  if (differentiable) {
    // P(x), the base of the descent measure g'(trial - P(x)).
    e1 = Workspace_GetSearchVector1();
    px = Workspace_GetSearchVector2();
    const double *lv = DenseVector_Array(l);
    const double *uv = DenseVector_Array(u);
    const double *xv = DenseVector_Array(x);
    DenseVector_SetSize(px, n);
    double *pv = DenseVector_Array(px);
    for (int i = 0; i < n; ++i) pv[i] = Project(xv[i], lv[i], uv[i]);
  }

  while (*t >= record->minimumStep) {
    record->stepFunction(mcp, x, v, out, t);
    *trials += 1;
    if (MCP_EvaluateFunction(mcp, out, e)) {
      if (differentiable) {
        MCP_Merit_Function(mcp, merit, l, u, out, e, fNew);
        DenseVector_Sub(e1, out, px);
        double h = DenseVector_Dot(e1, g);
        if (h > 0.0) h = -(*t) * f0;
        if (f0 + sigma * h > *fNew) return 1;
      } else {
        int index = 0;
        MCP_Residual_FFunction(mcp, merit, RESIDUAL_NORM_TWO, l, u, out, e, fNew, &index);
        if ((1.0 - sigma * (*t)) * f0 > *fNew) return 1;
      }
    }
    rejected += 1;
    if (rejected % frequency == 0) shrink *= shrink;
    *t = shrink * (*t);
  }
  return 0;
}

}  // namespace

// ---- Trajectories of the direction form -----------------------------------

// (1 - t) P(x) + t P(x - d): a convex combination of points in the box.
extern "C" void Search_Line(MCP *mcp, const DenseVector *x, const DenseVector *d,
                            DenseVector *out, double *t) {
  const StepArrays a = Arrays(mcp, x, d, out);
  const double s = *t;
  for (int i = 0; i < a.n; ++i) {
    const double base = Project(a.x[i], a.l[i], a.u[i]);
    const double full = Project(a.x[i] - a.v[i], a.l[i], a.u[i]);
    a.out[i] = (1.0 - s) * base + s * full;
  }
}

// P((1 - t) P(x) + t (x - d)).
extern "C" void Search_ProjectedLine(MCP *mcp, const DenseVector *x, const DenseVector *d,
                                     DenseVector *out, double *t) {
  const StepArrays a = Arrays(mcp, x, d, out);
  const double s = *t;
  for (int i = 0; i < a.n; ++i) {
    const double base = Project(a.x[i], a.l[i], a.u[i]);
    a.out[i] = Project((1.0 - s) * base + s * (a.x[i] - a.v[i]), a.l[i], a.u[i]);
  }
}

// P((1 - t) x + t P(x - d)).
extern "C" void Search_ProjectedArc(MCP *mcp, const DenseVector *x, const DenseVector *d,
                                    DenseVector *out, double *t) {
  const StepArrays a = Arrays(mcp, x, d, out);
  const double s = *t;
  for (int i = 0; i < a.n; ++i) {
    const double full = Project(a.x[i] - a.v[i], a.l[i], a.u[i]);
    a.out[i] = Project((1.0 - s) * a.x[i] + s * full, a.l[i], a.u[i]);
  }
}

// P(x - t d).
extern "C" void Search_Arc(MCP *mcp, const DenseVector *x, const DenseVector *d,
                           DenseVector *out, double *t) {
  const StepArrays a = Arrays(mcp, x, d, out);
  const double s = *t;
  for (int i = 0; i < a.n; ++i) a.out[i] = Project(a.x[i] - s * a.v[i], a.l[i], a.u[i]);
}

// ---- Trajectories of the point form ---------------------------------------

// (1 - t) P(x) + t P(y).
extern "C" void Search_LinePoint(MCP *mcp, const DenseVector *x, const DenseVector *y,
                                 DenseVector *out, double *t) {
  const StepArrays a = Arrays(mcp, x, y, out);
  const double s = *t;
  for (int i = 0; i < a.n; ++i) {
    const double base = Project(a.x[i], a.l[i], a.u[i]);
    const double target = Project(a.v[i], a.l[i], a.u[i]);
    a.out[i] = (1.0 - s) * base + s * target;
  }
}

// P((1 - t) P(x) + t y).
extern "C" void Search_ProjectedLinePoint(MCP *mcp, const DenseVector *x, const DenseVector *y,
                                          DenseVector *out, double *t) {
  const StepArrays a = Arrays(mcp, x, y, out);
  const double s = *t;
  for (int i = 0; i < a.n; ++i) {
    const double base = Project(a.x[i], a.l[i], a.u[i]);
    a.out[i] = Project((1.0 - s) * base + s * a.v[i], a.l[i], a.u[i]);
  }
}

// P((1 - t) x + t P(y)).
extern "C" void Search_ProjectedArcPoint(MCP *mcp, const DenseVector *x, const DenseVector *y,
                                         DenseVector *out, double *t) {
  const StepArrays a = Arrays(mcp, x, y, out);
  const double s = *t;
  for (int i = 0; i < a.n; ++i) {
    const double target = Project(a.v[i], a.l[i], a.u[i]);
    a.out[i] = Project((1.0 - s) * a.x[i] + s * target, a.l[i], a.u[i]);
  }
}

// P((1 - t) x + t y).
extern "C" void Search_ArcPoint(MCP *mcp, const DenseVector *x, const DenseVector *y,
                                DenseVector *out, double *t) {
  const StepArrays a = Arrays(mcp, x, y, out);
  const double s = *t;
  for (int i = 0; i < a.n; ++i) {
    a.out[i] = Project((1.0 - s) * a.x[i] + s * a.v[i], a.l[i], a.u[i]);
  }
}

// ---- Searches --------------------------------------------------------------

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
