/* Projected searches: backtracking from a full step towards the current point
   x until the trial point, kept inside the box [l, u] of the working problem,
   decreases the merit function (or the residual) enough.

   Two forms share one signature:
   - Search_Direction forms trial points from x and a direction d (the full
     step is x - d);
   - Search_Point forms trial points from x and a target point y.
   Each form has four trajectories, selected by the internal search type:

     type  name   direction form (d)              point form (y)
     0     line   (1 - t) P(x) + t P(x - d)       (1 - t) P(x) + t P(y)
     1     pline  P((1 - t) P(x) + t (x - d))     P((1 - t) P(x) + t y)
     2     parc   P((1 - t) x + t P(x - d))       P((1 - t) x + t P(y))
     3     arc    P(x - t d)                      P((1 - t) x + t y)

   where P(v)_i = l_i when l_i > v_i, else u_i when u_i < v_i, else v_i.

   Acceptance, with sigma from the parameter record and f0 the value at x:
   - differentiable merit code: f_new = merit at the trial point (0.5 times
     the squared two-norm of the residual, Residual module), h = g'(trial -
     P(x)), h := -t f0 when h > 0; accept when f0 + sigma h > f_new;
   - otherwise: f_new = two-norm residual; accept when
     (1 - sigma t) f0 > f_new.
   After each rejected trial the step is multiplied by the shrink factor;
   after every refine-frequency rejected trials the shrink factor is squared
   first (and stays squared).  A trial point where F cannot be evaluated is
   rejected and costs a trial.  The shrink factor and the minimum step are
   used by the rule of Options_ShrinkFactor and Options_MinimumStep, the
   refine frequency by Options_AtLeastOne, so that every search ends.  After
   each rejected trial the search checks for an interrupt (which may jump
   to the registered target) and ends as failed once the running solve's
   time limit has passed.

   Vectors are 1-based DenseVectors; x, d, y and g hold at least n entries
   (n = working size of the MCP).  Scratch: the search family of the
   Workspace (vector 1: trial - P(x), vector 2: P(x)); the pool must exist.
   Nothing is kept between calls. */
#ifndef TOLMIR_ENGINE_SEARCH_H
#define TOLMIR_ENGINE_SEARCH_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/mcp.h"
#include "core/residual.h"
#include "tolmir_options.h"

TOLMIR_BEGIN_C

/* Internal search types (the int passed to the searches).  The keyword
   options list their words as arc, line, parc, pline (values 0..3), so
   callers translate: arc 3, line 0, parc 2, pline 1. */
enum {
  SEARCH_LINE = 0,
  SEARCH_PROJECTED_LINE = 1,
  SEARCH_PROJECTED_ARC = 2,
  SEARCH_ARC = 3
};

/* A step function: out := the trial point of step t (entries 1..n, size n)
   from x and the direction or target v; reads n and the working bounds of
   mcp.  out must not be x or v. */
typedef void (*Search_StepFunction)(MCP *mcp, const DenseVector *x, const DenseVector *v,
                                    DenseVector *out, double *t);

/* Parameter record of one search, built by the caller (usually on its stack)
   from one option group.  The search sets stepFunction itself from the
   search type and the merit code; callers leave it null. */
typedef struct Search {
  Search_StepFunction stepFunction;
  double sigma;           /* Armijo constant */
  double minimumStep;     /* the search gives up when the step falls below it */
  double shrinkFactor;    /* step multiplier after a rejected trial */
  int refineFrequency;    /* the shrink factor is squared after every this many
                             rejected trials; a value below 1 is used as 1 */
} Search;

/* The record of one option group: sigma, minimumStep and shrinkFactor from
   the double entries and refineFrequency from the integer entry of the given
   indices of table; stepFunction null. */
Search Search_RecordFromOptions(const Option *table, int sigma, int minimumStep,
                                int shrinkFactor, int refineFrequency);

/* The eight trajectories (see the table above). */
void Search_Line(MCP *mcp, const DenseVector *x, const DenseVector *d, DenseVector *out,
                 double *t);
void Search_ProjectedLine(MCP *mcp, const DenseVector *x, const DenseVector *d,
                          DenseVector *out, double *t);
void Search_ProjectedArc(MCP *mcp, const DenseVector *x, const DenseVector *d,
                         DenseVector *out, double *t);
void Search_Arc(MCP *mcp, const DenseVector *x, const DenseVector *d, DenseVector *out,
                double *t);
void Search_LinePoint(MCP *mcp, const DenseVector *x, const DenseVector *y, DenseVector *out,
                      double *t);
void Search_ProjectedLinePoint(MCP *mcp, const DenseVector *x, const DenseVector *y,
                               DenseVector *out, double *t);
void Search_ProjectedArcPoint(MCP *mcp, const DenseVector *x, const DenseVector *y,
                              DenseVector *out, double *t);
void Search_ArcPoint(MCP *mcp, const DenseVector *x, const DenseVector *y, DenseVector *out,
                     double *t);

/* The searches.  Arguments:
   - mcp: the problem (working size n, bounds l, u);
   - e: receives F at each trial point (capacity at least n);
   - type: internal search type 0..3; another value keeps record's step
     function (Error "Cannot determine searchtype.\n" when that is null);
   - merit: ResidualFunction merit code (an invalid one ends in the Error
     "Invalid merit function.\n" of the predicates);
   - x: the current point; f0: merit (differentiable code) or two-norm
     residual (otherwise) at x; g: merit gradient at x, read only for a
     differentiable code (may be null otherwise);
   - v: the direction d (Search_Direction) or target y (Search_Point);
   - out: receives each trial point, on return the last one (size n);
   - *fNew: merit or residual of the last trial at which F was defined
     (unchanged when there was none);
   - *t: the first step on entry; on return the accepted step, or the first
     step below the minimum (the next step to try when the time limit cut
     the search short);
   - *trials: set to 0, then counts the trial points formed (each costs one
     evaluation of F);
   - record: parameters; its stepFunction is overwritten.
   Returns 1 when a trial point was accepted, 0 when the step fell below the
   minimum step first (a first step below the minimum forms no trial) or the
   solve's time limit passed. */
int Search_Direction(MCP *mcp, Evaluation *e, int type, ResidualFunction merit,
                     const DenseVector *x, double f0, const DenseVector *g, const DenseVector *d,
                     DenseVector *out, double *fNew, double *t, int *trials, Search *record);
int Search_Point(MCP *mcp, Evaluation *e, int type, ResidualFunction merit,
                 const DenseVector *x, double f0, const DenseVector *g, const DenseVector *y,
                 DenseVector *out, double *fNew, double *t, int *trials, Search *record);

/* The backtracking loop of every search, with record's step function
   already chosen: trials out := step(x, v, t), t shrunk by the rule above
   after each rejected one.  With armijo the merit test g'(trial - base)
   is used, base P(x) when projectBase is set and x itself otherwise;
   without it the residual-decrease test.  Arguments and result as for
   Search_Direction. */
int Search_Backtrack(MCP *mcp, Evaluation *e, ResidualFunction merit, int armijo,
                     int projectBase, const DenseVector *x, double f0, const DenseVector *g,
                     const DenseVector *v, DenseVector *out, double *fNew, double *t,
                     int *trials, const Search *record);

TOLMIR_END_C

#endif
