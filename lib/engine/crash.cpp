// Crash phase: projected Newton crash, normal-map crash and the
// perturbation-only crash (see crash.h).
//
// An interrupt check inside a factorization may leave these frames by a
// jump to the crash driver's target, so no frame here owns an object with a
// destructor, and the Workspace references taken are counted in a module
// value that Crash_AbortRun reads.
#include "engine/crash.h"

#include "core/error.h"
#include "core/general_options.h"
#include "core/interrupt.h"
#include "core/mcp_evaluation.h"
#include "core/residual.h"
#include "core/sparse_matrix_numerics.h"
#include "core/workspace.h"
#include "engine/search.h"
#include "engine/solve.h"
#include "engine/solver_log.h"
#include "engine/solver_options.h"
#include "factor/basis.h"
#include "factor/basis_options.h"
#include "tolmir_output.h"

namespace {

// Workspace references taken by the crash methods and not yet dropped.
int g_workspaceReferences = 0;

// Returns a reference into SolverOptions, so an assignment through it changes the option itself.
Option &Opt(int index) { return SolverOptions[index]; }
// The proximal term has no copy of its own: writing through this reference carries the value from
// one iteration to the next and out of the crash.
double &Proximal() { return SolverOptions[OPT_PROXIMAL_PERTURBATION].doubleValue; }

// The count goes up once Workspace_Create has returned. Crash_ProjectedNewton followed by
// Crash_Bdiff raises it to 2, which is why this is a counter and not a flag.
void TakeWorkspace(MCP *problem) {
  Workspace_Create(MCP_GetNumVariables(problem), MCP_GetNumNonzeros(problem));
  g_workspaceReferences += 1;
}

// With a count of zero nothing is destroyed, so a reference held by another owner of the pool is
// not released here.
void DropWorkspace() {
  if (g_workspaceReferences > 0) {
    g_workspaceReferences -= 1;
    Workspace_Destroy();
  }
}

// The crash runs only for a positive iteration limit and a large enough n.
bool CrashWanted(MCP *problem) {
  // A limit of zero or below turns the crash off. A problem whose n equals the minimum dimension
  // still runs it.
  return GeneralOptions[OPT_CRASH_ITERATION_LIMIT].intValue > 0 &&
         MCP_GetNumVariables(problem) >= Opt(OPT_CRASH_MINIMUM_DIMENSION).intValue;
}

// Merit code of a merit-function keyword: automatic and fischer give the
// Fischer-Burmeister function, normal the normal map.
ResidualFunction MeritCode(int keyword) {
  switch (keyword) {
    case MERIT_FUNCTION_AUTOMATIC:
    case MERIT_FUNCTION_FISCHER:
      return RESIDUAL_FISCHER;
    case MERIT_FUNCTION_NORMAL:
      return RESIDUAL_NORMAL_MAP;
    default:
      // No value follows this call, so the function relies on Error not returning.
      Error("Invalid merit function.\n");
  }
}

// Internal search type of crash_searchtype: all four trajectories for the
// normal-map crash, arc or line for the projected Newton crash.
int SearchType(bool allFour) {
  // With allFour false the projected variants fall back to their plain forms: SEARCH_TYPE_PARC
  // gives SEARCH_ARC and SEARCH_TYPE_PLINE gives SEARCH_LINE.
  switch (Opt(OPT_CRASH_SEARCHTYPE).intValue) {
    case SEARCH_TYPE_ARC:
      return SEARCH_ARC;
    case SEARCH_TYPE_LINE:
      return SEARCH_LINE;
    case SEARCH_TYPE_PARC:
      return allFour ? SEARCH_PROJECTED_ARC : SEARCH_ARC;
    case SEARCH_TYPE_PLINE:
      return allFour ? SEARCH_PROJECTED_LINE : SEARCH_LINE;
    default:
      Error("Invalid search type.\n");
  }
}

// Two-norm residual of the merit code at x and the index of its largest
// component.
double Residual(MCP *problem, ResidualFunction merit, const DenseVector *x, const Evaluation *e,
                int *worst) {
  double r = 0.0;
  MCP_Residual_FFunction(problem, merit, RESIDUAL_NORM_TWO, MCP_GetLowerBounds(problem),
                         MCP_GetUpperBounds(problem), x, e, &r, worst);
  return r;
}

// Index is 1-based. A value of 0 means no component and leaves the label empty; otherwise the
// label needs room for 256 characters.
void ConstraintName(MCP *problem, int index, char *label) {
  label[0] = '\0';
  if (index >= 1) MCP_GetConstraintName(problem, index, label, 256);
}

// f0 (and g) at xc: the merit and its gradient for a differentiable code,
// else the two-norm residual; r and its worst index in both cases.
void Measure(MCP *problem, ResidualFunction merit, const DenseVector *xc, const Evaluation *e,
             DenseVector *g, double *f0, double *r, int *worst) {
  *r = Residual(problem, merit, xc, e, worst);
  // For a code that is not differentiable g is left as it was, and f0 equals r, so the search then
  // compares plain residuals.
  if (Is_Differentiable(merit)) {
    DenseVector_SetSize(g, MCP_GetNumVariables(problem));
    MCP_DMerit_Function(problem, merit, MCP_GetLowerBounds(problem), MCP_GetUpperBounds(problem),
                        xc, e, f0, g);
  } else {
    *f0 = *r;
  }
}

// The projected Newton crash (normalMap false) or the normal-map crash.
void RunCrash(MCP *problem, Information *info, DenseVector *x, Evaluation *evaluation,
              bool normalMap) {
  // The counts start from zero here because the driver adds them to the solver's totals
  // afterwards.
  info->outputUsed = 0;
  info->crashIterations = 0;
  info->functionEvaluations = 0;
  info->gradientEvaluations = 0;
  info->shortStep = 0;

  Search record = Search_RecordFromOptions(SolverOptions, OPT_CRASH_SIGMA,
                                           OPT_CRASH_STEPSIZE_MINIMUM, OPT_CRASH_SHRINK_FACTOR,
                                           OPT_CRASH_REFINE_FREQUENCY);
  const ResidualFunction merit = MeritCode(Opt(OPT_CRASH_MERIT_FUNCTION).intValue);
  const int type = SearchType(normalMap);

  const int n = MCP_GetNumVariables(problem);
  const DenseVector *l = MCP_GetLowerBounds(problem);
  const DenseVector *u = MCP_GetUpperBounds(problem);
  const double *lv = DenseVector_Array(l);
  const double *uv = DenseVector_Array(u);
  // Slot 7 is shared: Crash_Direction uses it for the proximal diagonal, and w is filled after
  // that call has returned. Code added between the two must not expect w to survive the next
  // direction.
  DenseVector *xc = Workspace_GetVector(1);
  DenseVector *trial = Workspace_GetVector(2);
  DenseVector *d = Workspace_GetVector(3);
  DenseVector *g = Workspace_GetVector(4);
  DenseVector *fOld = Workspace_GetVector(5);
  DenseVector *z = Workspace_GetVector(6);
  DenseVector *w = Workspace_GetVector(7);
  DenseVector *F = Evaluation_GetF(evaluation);

  // Start at the projection of x.
  DenseVector_Mid(xc, x, l, u);
  MCP_EvaluateJacobian(problem, xc, evaluation);
  // The search overwrites F in the evaluation with values at trial points, so F at xc is kept
  // apart for the basis comparison.
  DenseVector_Clone(fOld, F, nullptr);
  if (normalMap) MCP_NormalMap_Point(problem, z, xc, evaluation);
  double f0 = 0.0;
  double r = 0.0;
  int worst = 0;
  Measure(problem, merit, xc, evaluation, g, &f0, &r, &worst);

  // The value is a bit mask. With the driver's output mode 7 the option gives 7 & 3 = 3 when on
  // and 7 & 2 = 2 when off, so the option controls the lowest bit.
  const int logMode = (GeneralOptions[OPT_OUTPUT_CRASH_ITERATIONS].boolValue ? 3 : 2) &
                      info->outputMode;
  Log_CrashRecord line;
  if (logMode != 0) {
    line.major = 0;
    line.functionEvaluations = 0;
    line.step = 0.0;
    line.proximal = Proximal();
    line.residual = r;
    line.diff = 0;
    line.size = 0;
    ConstraintName(problem, worst, line.label);
    Log_CrashHeader(logMode);
    Log_CrashLine(&line, logMode);
    info->outputUsed |= logMode;
  }
  // Number of basis changes that still counts as quiet, by integer division: n = 30 gives 6, n =
  // 200 gives 10, and n = 4 gives 0, where a single change already resets the count.
  const int few = (n / 5 < 10) ? n / 5 : 10;
  int quiet = 0;
  double t = 1.0;
  bool searched = false;

  const int limit = GeneralOptions[OPT_CRASH_ITERATION_LIMIT].intValue;
  const double tolerance = Opt(OPT_CRASH_CONVERGENCE_TOLERANCE).doubleValue;
  const int frequency = Options_AtLeastOne(GeneralOptions[OPT_OUTPUT_CRASH_ITERATIONS_FREQUENCY].intValue);
  for (;;) {
    // Tested before the first step, so a starting point within the tolerance ends with zero
    // iterations and x at its projection.
    if (info->crashIterations >= limit || r <= tolerance) break;
    // The crash answers an interrupt (a jump to the crash driver's target)
    // and stops once the solve's time limit has passed.
    Interrupt_Check();
    if (Solve_TimeLimitReached()) break;

    int m = 0;
    // Besides d and m this call may raise the proximal term, which the log line and the shrink
    // step below then read.
    const int status = Crash_Direction(problem, info, xc, evaluation, r, d, &m);
    if (status != CRASH_DIRECTION_OK) {
      if (logMode != 0) {
        if (status == CRASH_DIRECTION_EMPTY) {
          Output_Printf(logMode, "pn_search terminated: empty basis.\n");
        } else if (status == CRASH_DIRECTION_SINGULAR) {
          Output_Printf(logMode, "pn_search terminated: singular basis.\n");
        } else {
          Output_Printf(logMode, "pn_search terminated: other reason.\n");
        }
      }
      break;
    }
    if (normalMap) {
      // Extend the direction to the variables held at a bound: d_i = (J d)_i.
      SparseMatrix_MultVector(w, Evaluation_GetJ(evaluation), d, nullptr);
      // Crash_Direction has just filled this slot for the same xc; 0 marks a variable left out of
      // the reduced system.
      const int *position = IDenseVector_Array(Workspace_GetIntVector(1));
      const double *xv = DenseVector_Array(xc);
      const double *wv = DenseVector_Array(w);
      double *dv = DenseVector_Array(d);
      for (int i = 0; i < n; ++i) {
        if (position[i] == 0 && (xv[i] == lv[i] || xv[i] == uv[i])) dv[i] = wv[i];
      }
    }

    t = 1.0;
    searched = true;
    double fNew = f0;
    int trials = 0;
    // The normal-map crash searches from z, the projected Newton crash from xc. After success,
    // trial holds the new point, F in the evaluation belongs to it, and t is the accepted step.
    const int ok = Search_Direction(problem, evaluation, type, merit, normalMap ? z : xc, f0, g, d,
                                    trial, &fNew, &t, &trials, &record);
    // Added before the result is tested, so the trials of a failed search are counted too.
    info->functionEvaluations += trials;
    if (!ok) {
      if (logMode != 0) Output_Printf(logMode, "pn_search terminated: no progress.\n");
      // A zero step marks the failure for the short-step test after the loop.
      t = 0.0;
      break;
    }

    // Basis changes between (xc, F at xc) and (trial, F at trial).
    int changes = 0;
    {
      const double *xv = DenseVector_Array(xc);
      const double *tv = DenseVector_Array(trial);
      const double *fo = DenseVector_Array(fOld);
      const double *fn = DenseVector_Array(F);
      for (int i = 0; i < n; ++i) {
        // The class includes the sign of F, so a variable that stays at its lower bound while F
        // goes from 1 to -1 moves from class -1 to -2 and counts as a change.
        if (Crash_BoundClass(xv[i], lv[i], uv[i], fo[i]) !=
            Crash_BoundClass(tv[i], lv[i], uv[i], fn[i])) {
          changes += 1;
        }
      }
    }

    // The old point may be overwritten from here on, since the comparison above was its last use.
    DenseVector_Clone(xc, trial, nullptr);
    DenseVector_Clone(fOld, F, nullptr);
    MCP_EvaluateJacobian(problem, xc, evaluation);
    info->gradientEvaluations += 1;
    info->crashIterations += 1;
    if (normalMap) MCP_NormalMap_Point(problem, z, xc, evaluation);
    Measure(problem, merit, xc, evaluation, g, &f0, &r, &worst);

    // With a frequency of 10, iterations 10, 20 and so on keep the lowest bit; the others are
    // masked with 2. The modulo needs a frequency other than zero.
    const int lineMode =
        ((GeneralOptions[OPT_OUTPUT_CRASH_ITERATIONS].boolValue &&
          info->crashIterations % frequency == 0)
             ? 3
             : 2) &
        info->outputMode;
    if (lineMode != 0) {
      line.major = info->crashIterations;
      line.functionEvaluations = info->functionEvaluations;
      line.step = t;
      // Logged before the shrink below, so the line shows the term this step was computed with.
      line.proximal = Proximal();
      line.residual = r;
      line.diff = changes;
      line.size = m;
      ConstraintName(problem, worst, line.label);
      Log_CrashLine(&line, lineMode);
    }

    // Takes the smaller of the shrunken term and a multiple of the residual. With shrink factor
    // 0.1, merit factor 0.01, p = 1 and r = 2 the candidates are 0.1 and 0.02, so p becomes 0.02,
    // or 0 if the minimum is 0.05. A term of zero stays zero here until a failed factorization
    // raises it.
    double p = Opt(OPT_CRASH_PROXIMAL_SHRINK_FACTOR).doubleValue * Proximal();
    const double q = Opt(OPT_CRASH_PROXIMAL_MERIT_FACTOR).doubleValue * r;
    if (q < p) p = q;
    if (p < Opt(OPT_CRASH_PROXIMAL_MINIMUM).doubleValue) p = 0.0;
    Proximal() = p;

    // Counts consecutive quiet iterations: with a limit of 5, four quiet ones followed by a large
    // change start again from zero.
    quiet = (changes > few) ? 0 : quiet + 1;
    if (quiet >= Opt(OPT_CRASH_NBCHANGE_LIMIT).intValue) {
      if (logMode != 0) Output_Printf(logMode, "pn_search terminated: no basis change.\n");
      break;
    }
  }

  // The two crashes differ when the first search fails: t is 0 and no iteration is counted, which
  // sets the flag for the normal-map crash but not for the projected Newton crash.
  if (normalMap) {
    // Also a search that failed at the first iteration leaves a short step.
    if (searched && t < 1.0) info->shortStep = 1;
  } else if (info->crashIterations > 0 && t < 1.0) {
    info->shortStep = 1;
  }
  // x is written here and not during the loop, so a jump out of the loop leaves the caller's
  // starting point in place.
  DenseVector_Clone(x, xc, nullptr);
  // After a failed search the evaluation may still hold a trial point, so F and J are brought back
  // to x. This evaluation is not counted.
  MCP_EvaluateJacobian(problem, x, evaluation);
}

}  // namespace

// Because the lower test comes first, a fixed variable with x = l = u is classed as lower: f = 3
// gives -1 and f = -3 gives -2.
extern "C" int Crash_BoundClass(double x, double l, double u, double f) {
  if (x <= l) return f < 0.0 ? -2 : -1;
  if (x >= u) return f > 0.0 ? 2 : 1;
  return 0;
}

// Gathers the free variables, factors the Jacobian restricted to them with a growing proximal term
// until that succeeds, and scatters the solution back to size n.
extern "C" int Crash_Direction(MCP *problem, Information *info, const DenseVector *xc,
                               const Evaluation *evaluation, double r, DenseVector *d, int *m) {
  const int n = MCP_GetNumVariables(problem);
  const double *lv = DenseVector_Array(MCP_GetLowerBounds(problem));
  const double *uv = DenseVector_Array(MCP_GetUpperBounds(problem));
  const double *xv = DenseVector_Array(xc);
  const double *fv = DenseVector_Array(Evaluation_GetF(evaluation));
  IDenseVector *position = Workspace_GetIntVector(1);
  IDenseVector *list = Workspace_GetIntVector(2);
  DenseVector *rhs = Workspace_GetCrashVector1();
  DenseVector *solution = Workspace_GetCrashVector2();
  IDenseVector *basisList = Workspace_GetCrashIntVector();
  DenseVector *diagonal = Workspace_GetVector(7);
  SparseMatrix *reduced = Workspace_GetMatrix();

  // The free variables in index order, their positions and F on them.
  IDenseVector_Zero(position, n);
  int *pos = IDenseVector_Array(position);
  int *freeList = IDenseVector_Array(list);
  double *b = DenseVector_Array(rhs);
  int count = 0;
  for (int i = 0; i < n; ++i) {
    // With l = 0 and x = 0, F = -2 makes the variable free, while F = 0 or F = 3 holds it. A
    // variable fixed at l = u would need F both negative and positive, so it is never free.
    if ((xv[i] > lv[i] || fv[i] < 0.0) && (xv[i] < uv[i] || fv[i] > 0.0)) {
      freeList[count] = i + 1;
      b[count] = fv[i];
      count += 1;
      // Stored after the increment, so positions are 1-based. If the first and third of three
      // variables are free, list is 1, 3 and position is 1, 0, 2.
      pos[i] = count;
    }
  }
  IDenseVector_SetDimension(list, count);
  DenseVector_SetSize(rhs, count);
  *m = count;
  // By now m is already 0, and the proximal term has not been touched.
  if (count == 0) return CRASH_DIRECTION_EMPTY;

  // The basis takes the columns 1 to count of the reduced matrix in order, which makes the system
  // square.
  IDenseVector_Sequence(basisList, count, 1, 1);
  Basis *basis = Workspace_GetBasis();
  const int singularMode =
      (BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue ? 3 : 2) & info->outputMode;
  const int minorLimit = GeneralOptions[OPT_CRASH_MINOR_ITERATION_LIMIT].intValue;
  int failures = 0;
  for (;;) {
    // The matrix is copied afresh on each try; otherwise the perturbations of earlier tries would
    // add up on the diagonal.
    SparseMatrix_Clone(reduced, Evaluation_GetJ(evaluation), position, position, 1);
    // A reference to the option, so the enlarged term remains in force for later iterations and is
    // the result Crash_Perturb is after.
    double &p = Proximal();
    if (p > 0.0) {
      DenseVector_Fill(diagonal, count, p);
      SparseMatrix_PerturbDiagonal(reduced, diagonal);
    }
    const int status = Basis_Factor(basis, reduced, basisList);
    if (status == BASIS_FACTORED) break;
    if (status == BASIS_SINGULAR && singularMode != 0) {
      const int singular = Basis_NumSingular(basis);
      Output_Printf(singularMode, "Crash: Factor: %d singularities.\n", singular);
      for (int k = 1; k <= singular; ++k) {
        int row = 0;
        int at = 0;
        Basis_GetSingular(basis, k, &row, &at);
        char name[256];
        name[0] = '\0';
        // The reported position refers to the reduced system and is mapped back through the free
        // list: with list 1, 3 a position of 2 names constraint 3.
        if (at >= 1 && at <= count) MCP_GetConstraintName(problem, freeList[at - 1], name, 256);
        Output_Printf(singularMode, "Crash: Factor: singular constraint: %s\n", name);
      }
      info->outputUsed |= singularMode;
    }
    const int failed = (status == BASIS_SINGULAR) ? CRASH_DIRECTION_SINGULAR
                                                  : CRASH_DIRECTION_OTHER;
    // At most crash_minor_iteration_limit retries (counted without overflow
    // at the largest limit), and none once the time limit has passed.
    if (failures >= minorLimit || Solve_TimeLimitReached()) return failed;
    failures += 1;
    const double q = Opt(OPT_CRASH_PROXIMAL_MERIT_FACTOR).doubleValue * r;
    // From zero the term starts at the residual-based value, limited by the initial maximum: with
    // a cap of 1, q = 0.5 gives 0.5 and q = 20 gives 1.
    if (p == 0.0) {
      const double cap = Opt(OPT_CRASH_PROXIMAL_INITIAL_MAXIMUM).doubleValue;
      p = (cap < q) ? cap : q;
    } else {
      // A positive term grows to the largest of three values. With p = 0.1, factor 10, q = 0.5 and
      // minimum 0.01 it becomes 1.
      double grown = p * Opt(OPT_CRASH_PROXIMAL_INCREASE_FACTOR).doubleValue;
      if (q > grown) grown = q;
      const double floor = Opt(OPT_CRASH_PROXIMAL_MINIMUM).doubleValue;
      if (floor > grown) grown = floor;
      p = grown;
    }
    if (p > Opt(OPT_CRASH_PROXIMAL_MAXIMUM).doubleValue) return failed;
  }

  Basis_Solve(basis, solution, rhs);
  DenseVector_Zero(d, n);
  const double *s = DenseVector_Array(solution);
  double *dv = DenseVector_Array(d);
  // The list is 1-based and d is 0-based. Held variables keep the zero written above.
  for (int k = 0; k < count; ++k) dv[freeList[k] - 1] = s[k];
  return CRASH_DIRECTION_OK;
}

extern "C" void Crash_ProjectedNewton(MCP *problem, Information *info, DenseVector *x,
                                      Evaluation *evaluation) {
  const int method = Opt(OPT_CRASH_METHOD).intValue;
  // These early returns leave info untouched, so the caller must have cleared it, as Tolmir_Crash
  // does.
  if (method == CRASH_METHOD_NONE || !CrashWanted(problem)) return;
  TakeWorkspace(problem);
  if (method == CRASH_METHOD_AUTOMATIC || method == CRASH_METHOD_PNEWTON) {
    RunCrash(problem, info, x, evaluation, false);
  } else if (method == CRASH_METHOD_BDIFF || method == CRASH_METHOD_SMOOTH) {
    // Crash_Bdiff takes a second reference and drops it itself; the one taken above keeps the pool
    // alive until the end of this function.
    Crash_Bdiff(problem, info, x, evaluation);
  }
  DropWorkspace();
}

// Does not test the iteration limit or the minimum dimension itself; when reached through
// Crash_ProjectedNewton these have been checked.
extern "C" void Crash_Bdiff(MCP *problem, Information *info, DenseVector *x,
                            Evaluation *evaluation) {
  TakeWorkspace(problem);
  RunCrash(problem, info, x, evaluation, true);
  DropWorkspace();
}

// Evaluates nothing itself, so F and J must already be current at x on entry.
extern "C" void Crash_Perturb(MCP *problem, Information *info, DenseVector *x,
                              Evaluation *evaluation) {
  if (!CrashWanted(problem)) return;
  TakeWorkspace(problem);
  info->outputUsed = 0;
  info->crashIterations = 0;
  info->functionEvaluations = 0;
  info->gradientEvaluations = 0;
  info->shortStep = 0;
  // Takes the solver's own merit function option here, not the crash one that RunCrash reads.
  const ResidualFunction merit = MeritCode(Opt(OPT_MERIT_FUNCTION).intValue);
  int worst = 0;
  const double r = Residual(problem, merit, x, evaluation, &worst);
  // Only the proximal term the factorization needs is kept; the direction
  // is discarded.
  int m = 0;
  // The status is ignored because the result is the proximal option, which a first factorization
  // that succeeds leaves unchanged.
  Crash_Direction(problem, info, x, evaluation, r, Workspace_GetVector(3), &m);
  DropWorkspace();
}

// Forgets the references without destroying them, so a later Crash_AbortRun does nothing for them.
extern "C" void Crash_Abandon(void) { g_workspaceReferences = 0; }

// An interrupted normal-map crash started by Crash_ProjectedNewton holds two references, so the
// loop runs twice; after a normal return the count is 0 and nothing happens.
extern "C" void Crash_AbortRun(void) {
  while (g_workspaceReferences > 0) DropWorkspace();
}
