// Non-monotone stabilization step (see nms_step.h).
#include "engine/nms_step.h"

#include "core/error.h"
#include "core/general_options.h"
#include "core/mcp_evaluation.h"
#include "core/residual.h"
#include "core/workspace.h"
#include "engine/linear_model.h"
#include "engine/search.h"
#include "engine/solver_options.h"

namespace {

// Merit code of the current step (0 normal map, 1 Fischer-Burmeister).
ResidualFunction g_merit = RESIDUAL_FISCHER;
// Returns to the checkpoint since the last initialization.
int g_watchdogs = 0;
// nms_initial_reference_factor as it was before the monotone start steps.
double g_savedReferenceFactor = 20.0;

Option &Opt(int index) { return SolverOptions[index]; }

double &Proximal() { return SolverOptions[OPT_PROXIMAL_PERTURBATION].doubleValue; }

// Scratch of one step; valid while the step runs.
struct Step {
  MCP *problem;
  LCP *model;
  Information *info;
  DenseVector *x;
  DenseVector *z;
  Evaluation *evaluation;
  int *k;
  DenseVector *xN;     // Workspace vector 1
  DenseVector *zN;     // Workspace vector 2
  DenseVector *g;      // Workspace vector 3
  DenseVector *trial;  // Workspace vector 4
  int differentiable;
};

Step MakeStep(MCP *problem, LCP *model, Information *info, DenseVector *x, DenseVector *z,
              Evaluation *evaluation, int *k) {
  Step s;
  s.problem = problem;
  s.model = model;
  s.info = info;
  s.x = x;
  s.z = z;
  s.evaluation = evaluation;
  s.k = k;
  s.xN = Workspace_GetVector(1);
  s.zN = Workspace_GetVector(2);
  s.g = Workspace_GetVector(3);
  s.trial = Workspace_GetVector(4);
  s.differentiable = Is_Differentiable(g_merit);
  return s;
}

// psi(y), with the evaluation holding F at y.
double Merit(const Step &s, const DenseVector *y) {
  const DenseVector *l = MCP_GetLowerBounds(s.problem);
  const DenseVector *u = MCP_GetUpperBounds(s.problem);
  double value = 0.0;
  if (s.differentiable) {
    MCP_Merit_Function(s.problem, g_merit, l, u, y, s.evaluation, &value);
  } else {
    int index = 0;
    MCP_Residual_FFunction(s.problem, g_merit, RESIDUAL_NORM_TWO, l, u, y, s.evaluation, &value,
                           &index);
  }
  return value;
}

// g := gradient of the merit at x, with the evaluation holding F and J at x.
void Gradient(const Step &s, double *psi) {
  double value = 0.0;
  DenseVector_SetSize(s.g, MCP_GetNumVariables(s.problem));
  MCP_DMerit_Function(s.problem, g_merit, MCP_GetLowerBounds(s.problem),
                      MCP_GetUpperBounds(s.problem), s.x, s.evaluation, &value, s.g);
  if (psi != nullptr) *psi = value;
}

// Initialization of the checkpoint at the current point (history count k).
void Initialize(const Step &s) {
  NMS_State *state = NMS_Global;
  const int n = MCP_GetNumVariables(s.problem);
  // A memory of size 0 or less is used as size 1, one longer than a solve
  // can fill as the longest it can (SolverOptions_HistoryLength).
  const int memory = SolverOptions_HistoryLength(Opt(OPT_NMS_MEMORY_SIZE).intValue);
  NMS_Size(n, memory);
  state->n = n;
  state->memory = memory;
  NMS_Checkpoint *cp = state->checkpoint;
  cp->n = n;
  cp->memorySize = memory;
  DenseVector_Zero(cp->memory, memory);

  cp->iteration = *s.k - 1;
  DenseVector_Clone(cp->point, s.x, nullptr);
  DenseVector_Clone(cp->normalPoint, s.z, nullptr);

  const double psi = Merit(s, s.x);
  double reference = psi * Opt(OPT_NMS_INITIAL_REFERENCE_FACTOR).doubleValue;
  const double minimum = Opt(OPT_NMS_INITIAL_REFERENCE_MINIMUM).doubleValue;
  if (minimum > reference) reference = minimum;
  cp->reference = reference;
  cp->merit = psi;
  cp->proximal = Proximal();
  DenseVector_SetValue(cp->memory, 1, reference);
  cp->count = 1;

  LMCP_GetSolution(s.model, s.xN);
  double delta = DenseVector_Distance(s.x, s.xN) * Opt(OPT_NMS_INITIAL_STEPSIZE_FACTOR).doubleValue;
  const double deltaMinimum = Opt(OPT_NMS_INITIAL_STEPSIZE_MINIMUM).doubleValue;
  if (deltaMinimum > delta) delta = deltaMinimum;
  cp->delta = delta;
  state->delta = delta;

  NMS_CopyCheckpoint(state->best, cp);
  g_watchdogs = 0;
}

// Memory update U(v) after x, z were accepted at history count k.
void Update(const Step &s, double v) {
  NMS_State *state = NMS_Global;
  NMS_Checkpoint *cp = state->checkpoint;
  cp->iteration = *s.k;
  DenseVector_Clone(cp->point, s.x, nullptr);
  DenseVector_Clone(cp->normalPoint, s.z, nullptr);

  double *memory = DenseVector_Array(cp->memory);
  if (cp->count >= cp->memorySize) {
    // Full: the (first) largest entry makes room for the new value.
    int largest = 0;
    for (int i = 1; i < cp->count; ++i) {
      if (memory[i] > memory[largest]) largest = i;
    }
    memory[largest] = v;
  } else {
    cp->count += 1;
    memory[cp->count - 1] = v;
  }
  double reference = 0.0;
  for (int i = 0; i < cp->count; ++i) {
    if (memory[i] > reference) reference = memory[i];
  }
  cp->reference = reference;
  cp->delta = state->delta;
  cp->merit = v;
  cp->proximal = Proximal();
  if (state->best != cp && state->best->merit > v) NMS_CopyCheckpoint(state->best, cp);
}

// The non-monotone test T(psi_N) against the checkpoint's reference.
bool Test(const Step &s, double psiN) {
  const double reference = NMS_Global->checkpoint->reference;
  const double sigma = Opt(OPT_NMS_SIGMA).doubleValue;
  if (s.differentiable) {
    DenseVector *e = s.trial;
    DenseVector_Sub(e, s.xN, s.x);
    double slope = DenseVector_Dot(e, s.g);
    if (slope > 0.0) slope = -reference;
    return psiN < reference + sigma * slope;
  }
  return psiN < (1.0 - sigma) * reference;
}

// x, z := the Newton point and its normal-map point.
void AcceptNewton(const Step &s) {
  DenseVector_Clone(s.x, s.xN, nullptr);
  DenseVector_Clone(s.z, s.zN, nullptr);
}

// Search type of the nms_ options (all four trajectories).
int NmsSearchType() {
  switch (Opt(OPT_NMS_SEARCHTYPE).intValue) {
    case SEARCH_TYPE_ARC:
      return SEARCH_ARC;
    case SEARCH_TYPE_LINE:
      return SEARCH_LINE;
    case SEARCH_TYPE_PARC:
      return SEARCH_PROJECTED_ARC;
    case SEARCH_TYPE_PLINE:
      return SEARCH_PROJECTED_LINE;
    default:
      Error("Invalid search type.\n");
  }
}

// Search type of the gradient_ options (arc or line only).
int GradientSearchType() {
  switch (Opt(OPT_GRADIENT_SEARCHTYPE).intValue) {
    case SEARCH_TYPE_ARC:
    case SEARCH_TYPE_PARC:
      return SEARCH_ARC;
    case SEARCH_TYPE_LINE:
    case SEARCH_TYPE_PLINE:
      return SEARCH_LINE;
    default:
      Error("Invalid search type.\n");
  }
}

// Gradient step G: a projected search along -g from the best checkpoint.
int GradientStep(const Step &s) {
  NMS_State *state = NMS_Global;
  NMS_Checkpoint *best = state->best;
  if (*s.k != best->iteration + 1) {
    state->delta = best->delta;
    *s.k = best->iteration + 1;
    Proximal() = best->proximal;
    DenseVector_Clone(s.x, best->point, nullptr);
    DenseVector_Clone(s.z, best->normalPoint, nullptr);
  }
  MCP_EvaluateJacobian(s.problem, s.x, s.evaluation);

  Search record = Search_RecordFromOptions(SolverOptions, OPT_GRADIENT_SIGMA,
                                           OPT_GRADIENT_STEPSIZE_MINIMUM,
                                           OPT_GRADIENT_SHRINK_FACTOR,
                                           OPT_GRADIENT_REFINE_FREQUENCY);
  const int type = GradientSearchType();

  double psi = 0.0;
  Gradient(s, &psi);
  double t = 1.0;
  double psiNew = psi;
  int trials = 0;
  const int ok = Search_Direction(s.problem, s.evaluation, type, g_merit, s.x, psi, s.g, s.g,
                                  s.trial, &psiNew, &t, &trials, &record);
  s.info->functionEvaluations += trials;
  if (!ok) return NMS_FAILED;

  s.info->step = t;
  // A gradient step of the stabilization's own choice restarts the memory
  // with the new value; a forced one keeps it.
  if (!s.info->forceGradient) state->checkpoint->count = 0;
  DenseVector_Clone(s.x, s.trial, nullptr);
  MCP_NormalMap_Point(s.problem, s.z, s.x, s.evaluation);
  Update(s, psiNew);
  return NMS_GRADIENT;
}

// Search S along the normal-map trajectory from z towards z_N; success
// returns `success`, failure falls back to the gradient step.
int SearchToNewton(const Step &s, int success) {
  Search record = Search_RecordFromOptions(SolverOptions, OPT_NMS_SIGMA, OPT_NMS_STEPSIZE_MINIMUM,
                                           OPT_NMS_SHRINK_FACTOR, OPT_NMS_REFINE_FREQUENCY);
  const int type = NmsSearchType();

  // The full step was already tried: start one shrink below it.
  double t = Options_ShrinkFactor(Opt(OPT_NMS_SHRINK_FACTOR).doubleValue);
  double psi = 0.0;
  int trials = 0;
  const double reference = NMS_Global->checkpoint->reference;
  const int ok = Search_Point(s.problem, s.evaluation, type, g_merit, s.z, reference,
                              s.differentiable ? s.g : nullptr, s.zN, s.trial, &psi, &t, &trials,
                              &record);
  s.info->functionEvaluations += trials;
  if (ok) {
    s.info->step = t;
    DenseVector_Clone(s.x, s.trial, nullptr);
    MCP_NormalMap_Point(s.problem, s.z, s.x, s.evaluation);
    Update(s, psi);
    return success;
  }
  if (s.differentiable) return GradientStep(s);
  return NMS_FAILED;
}

// Watchdog W.
int Watchdog(const Step &s) {
  NMS_State *state = NMS_Global;
  NMS_Checkpoint *cp = state->checkpoint;
  if (*s.k == cp->iteration + 1) return SearchToNewton(s, NMS_SEARCH);

  g_watchdogs += 1;
  if (g_watchdogs > Opt(OPT_NMS_MAXIMUM_WATCHDOGS).intValue) return NMS_FAILED;

  state->delta = cp->delta;
  *s.k = cp->iteration + 1;
  Proximal() = cp->proximal;
  DenseVector_Clone(s.x, cp->point, nullptr);
  DenseVector_Clone(s.z, cp->normalPoint, nullptr);
  MCP_EvaluateJacobian(s.problem, s.x, s.evaluation);
  if (s.differentiable) Gradient(s, nullptr);
  DenseVector_Clone(s.xN, cp->newtonPoint, nullptr);
  DenseVector_Clone(s.zN, cp->newtonNormalPoint, nullptr);
  return SearchToNewton(s, NMS_WATCHDOG);
}

// M-step: the Newton point must pass the non-monotone test.
int MStep(const Step &s, bool defined, double psiN) {
  if (defined && Test(s, psiN)) {
    AcceptNewton(s);
    Update(s, psiN);
    return NMS_MSTEP;
  }
  return Watchdog(s);
}

// D-step: within the step bound the Newton point is taken unless its merit
// is far above the reference.
int DStep(const Step &s, double psiN) {
  NMS_State *state = NMS_Global;
  if (DenseVector_Distance(s.x, s.xN) > state->delta) return MStep(s, true, psiN);
  state->delta *= Opt(OPT_NMS_DELTA_SHRINK_FACTOR).doubleValue;
  if (Opt(OPT_NMS_DELTA_MIN).doubleValue > state->delta) state->delta = 0.0;
  if (Test(s, psiN)) {
    AcceptNewton(s);
    Update(s, psiN);
    return NMS_NEWTON_TEST;
  }
  if (psiN > Opt(OPT_NMS_LARGE_REFERENCE_FACTOR).doubleValue * state->checkpoint->reference) {
    Warning("Large Step.\n");
    return Watchdog(s);
  }
  AcceptNewton(s);
  return NMS_NEWTON;
}

}  // namespace

extern "C" int NMS_Step(MCP *problem, LCP *model, int status, Information *info, DenseVector *x,
                        DenseVector *z, Evaluation *evaluation, int *k) {
  info->step = 1.0;
  info->functionEvaluations = 0;
  info->gradientEvaluations = 0;
  info->outputUsed = 0;
  switch (Opt(OPT_MERIT_FUNCTION).intValue) {
    case MERIT_FUNCTION_NORMAL:
      g_merit = RESIDUAL_NORMAL_MAP;
      break;
    case MERIT_FUNCTION_AUTOMATIC:
    case MERIT_FUNCTION_FISCHER:
      g_merit = RESIDUAL_FISCHER;
      break;
    default:
      Error("Invalid merit function.\n");
  }
  const Step s = MakeStep(problem, model, info, x, z, evaluation, k);

  // Monotone start: the first nms_initial_monotone_steps iterations
  // re-initialize the checkpoint with reference factor 1.
  const int monotone = Opt(OPT_NMS_INITIAL_MONOTONE_STEPS).intValue;
  // (k >= 1, so k - 1 cannot overflow where monotone + 1 could.)
  if (*k - 1 <= monotone) {
    double &factor = Opt(OPT_NMS_INITIAL_REFERENCE_FACTOR).doubleValue;
    if (*k == 1) {
      g_savedReferenceFactor = factor;
      factor = 1.0;
    }
    if (*k - 1 == monotone) factor = g_savedReferenceFactor;
    Initialize(s);
  }

  LMCP_GetSolution(model, s.xN);
  LMCP_NormalMapPoint(model, s.zN);
  NMS_State *state = NMS_Global;
  if (*k == state->checkpoint->iteration + 1) {
    DenseVector_Clone(state->checkpoint->newtonPoint, s.xN, nullptr);
    DenseVector_Clone(state->checkpoint->newtonNormalPoint, s.zN, nullptr);
  }
  if (*k == state->best->iteration + 1) {
    DenseVector_Clone(state->best->newtonPoint, s.xN, nullptr);
    DenseVector_Clone(state->best->newtonNormalPoint, s.zN, nullptr);
  }
  if (s.differentiable) Gradient(s, nullptr);

  const bool defined = MCP_EvaluateFunction(problem, s.xN, evaluation) != 0;
  info->functionEvaluations += 1;
  const double psiN = defined ? Merit(s, s.xN) : 0.0;

  if (info->shortStep) {
    if (!defined) {
      Warning("NMS: MStep: domain error.\n");
      return Watchdog(s);
    }
    return MStep(s, true, psiN);
  }
  if (info->forceGradient && s.differentiable) return GradientStep(s);
  info->forceGradient = 0;
  if (!defined) return Watchdog(s);
  if (*k <= monotone) return Watchdog(s);
  if (*k - state->checkpoint->iteration >= Options_AtLeastOne(Opt(OPT_NMS_MSTEP_FREQUENCY).intValue)) {
    return MStep(s, true, psiN);
  }
  return DStep(s, psiN);
}

extern "C" int NMS_Watchdog(MCP *problem, LCP *model, Information *info, DenseVector *x,
                            DenseVector *z, Evaluation *evaluation, int *k) {
  return Watchdog(MakeStep(problem, model, info, x, z, evaluation, k));
}
