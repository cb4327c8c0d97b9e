// The solve driver: presolve, solver state, initial point, crash, the major
// iterations with Lemke's method on the linearized model and the
// stabilization, restarts, the final report and the postsolve.
//
// Tolmir_Solve registers an interrupt jump target.  Everything a jump can
// skip lives in frames below it (SolveMajorLoop and its callees), which own
// no object with a destructor; the target reads only static storage and
// locals not changed after the jump point was set.  Lemke_AbortRun releases
// what an interrupted Lemke run held.
#include "engine/solve.h"

#include <setjmp.h>
#include <stddef.h>
#include <string.h>

#include "core/dense_vector.h"
#include "core/error.h"
#include "core/evaluation.h"
#include "core/general_options.h"
#include "core/idense_vector.h"
#include "core/interrupt.h"
#include "core/lcp.h"
#include "core/mcp_evaluation.h"
#include "core/residual.h"
#include "core/statistics.h"
#include "core/workspace.h"
#include "engine/initial_point.h"
#include "engine/lemke.h"
#include "engine/linear_model.h"
#include "engine/nms_state.h"
#include "engine/restart.h"
#include "engine/solver.h"
#include "engine/solver_log.h"
#include "engine/solver_options.h"
#include "factor/basis.h"
#include "factor/blas_threads.h"
#include "presolve/postsolve.h"
#include "presolve/presolve.h"
#include "tolmir_error.h"
#include "tolmir_output.h"
#include "tolmir_timer.h"

static double Infinity(void) { return GeneralOptions[OPT_INFINITY].doubleValue; }
static double MinDouble(double a, double b) { return a < b ? a : b; }
static double MaxDouble(double a, double b) { return a > b ? a : b; }

// Mode of the major log lines and of the statistics block: the status stream
// always, the log stream when the option says so.
static int MajorLogMode(void) { return 2 | (GeneralOptions[OPT_OUTPUT_MAJOR_ITERATIONS].boolValue ? 1 : 0); }
static int SummaryMode(void) { return 2 | (GeneralOptions[OPT_OUTPUT_FINAL_SUMMARY].boolValue ? 1 : 0); }
static int MajorFrequency(void) {
  return Options_AtLeastOne(GeneralOptions[OPT_OUTPUT_MAJOR_ITERATIONS_FREQUENCY].intValue);
}
static int ResidualSize(void) { return SolverOptions_HistoryLength(SolverOptions[OPT_RESIDUAL_SIZE].intValue); }

// The clock of the running solve (null between solves).
static void *solveClock = NULL;

// Whether a solve has started and not returned (see
// Solve_ReleaseAbandoned), and the holders of the work records when it
// started.
static int solveOpen = 0;
static struct {
  int state, lemke, nms, pool;
} solveHeldBefore;

void Solve_ForgetAbandoned(void) {
  solveOpen = 0;
  solveClock = NULL;
  Presolve_ForgetAbandoned();
}

void Solve_ReleaseAbandoned(void) {
  if (!solveOpen) return;
  solveOpen = 0;
  Interrupt_Abandon();
  Crash_Abandon();  // its references on the pool are in the pool's count
  Presolve_ReleaseAbandoned();
  Lemke_RestoreReferences(solveHeldBefore.lemke);
  Solver_RestoreReferences(solveHeldBefore.state);
  NMS_RestoreReferences(solveHeldBefore.nms);
  Workspace_RestoreReferences(solveHeldBefore.pool);
  if (solveClock != NULL) {
    void *clock = solveClock;
    solveClock = NULL;
    Timer_Destroy(clock);
  }
  BlasThreads_LeaveSolve();
}

int Solve_TimeLimitReached(void) {
  return solveClock != NULL && Timer_Query(solveClock) >= GeneralOptions[OPT_TIME_LIMIT].doubleValue;
}

static void RegisterJump(jmp_buf *target) {
  Interrupt_Disable();
  Interrupt_SetJump(target);
  Interrupt_Enable();
}

// Two-norm residual (norm 1) or largest component with its index (norm 2)
// of the state's merit code at x.
static double ResidualOf(MCP *problem, const DenseVector *x, const Evaluation *e, int norm, int *index) {
  double value = 0.0;
  int worst = 0;
  MCP_Residual_FFunction(problem, SolverState_Global->meritCode, norm, MCP_GetLowerBounds(problem),
                         MCP_GetUpperBounds(problem), x, e, &value, &worst);
  if (index != NULL) *index = worst;
  return value;
}

// Largest residual component at the state's x and its constraint's name.
static void FillNormAndLabel(MCP *problem, Log_MajorRecord *record) {
  SolverState *s = SolverState_Global;
  int index = 0;
  record->infinityNorm = ResidualOf(problem, s->x, Workspace_GetEvaluation(), RESIDUAL_NORM_INFINITY, &index);
  record->label[0] = '\0';
  if (index >= 1) MCP_GetConstraintName(problem, index, record->label, (int)sizeof record->label);
}

void Solve_LogStartLine(MCP *problem, int major, char type) {
  SolverState *s = SolverState_Global;
  const int mode = MajorLogMode();
  Log_MajorRecord record;
  memset(&record, 0, sizeof record);
  record.major = major;
  record.minor = 0;
  record.functionEvaluations = s->functionEvaluations;
  record.gradientEvaluations = s->gradientEvaluations;
  record.step = 0.0;
  record.stepLetter = type;
  record.proximal = SolverOptions[OPT_PROXIMAL_PERTURBATION].doubleValue;
  record.residual = s->residual;
  FillNormAndLabel(problem, &record);
  Log_MajorHeader(mode);
  Log_MajorLine(&record, mode);
}

static int AdvancedStart(void) {
  return SolverOptions[OPT_LEMKE_START_TYPE].intValue == LEMKE_START_TYPE_ADVANCED ? 1 : 0;
}

void Solve_InitialStartControls(Information *lemkeInfo) {
  if (SolverOptions[OPT_LEMKE_START].intValue == LEMKE_START_AUTOMATIC) {
    lemkeInfo->basisStart = 1;
    lemkeInfo->pointStart = 1;
  } else {
    lemkeInfo->basisStart = 0;
    lemkeInfo->pointStart = AdvancedStart();
  }
}

// The banner: version line, credits line, and the basis method's lines.
static void PrintBanner(void) {
  Output_Printf(7, TOLMIR_BANNER_VERSION_LINE);
  Output_Printf(7, "A solver library for mixed complementarity problems.\n");
  int printed = 0;
  for (int line = 1; line <= 6; ++line) {
    char buffer[80];
    buffer[0] = '\0';
    Basis_BannerLine(line, buffer, (int)sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    if (buffer[0] == '\0') continue;
    if (!printed) Output_Printf(7, "\n");
    printed = 1;
    Output_Printf(7, "%s\n", buffer);
  }
}

// Seconds accumulated so far by the Workspace basis handle (0 without one).
static double BasisSeconds(const Basis **handle) {
  const Basis *b = Workspace_Pool != NULL ? Workspace_Pool->basis : NULL;
  if (handle != NULL) *handle = b;
  return b != NULL ? b->seconds : 0.0;
}

// Start triple, counters and residuals of a new solve (the state is sized).
static void SetupState(MCP *problem, SolverState *s) {
  const int n = s->n;
  DenseVector_Clone(s->x0, MCP_GetPoint(problem), NULL);
  DenseVector_Clone(s->z0, MCP_GetPoint(problem), NULL);
  IDenseVector_Clone(s->b0, MCP_GetBasis(problem), NULL);
  DenseVector_SetDimension(s->x0, n);
  DenseVector_SetDimension(s->z0, n);
  IDenseVector_SetDimension(s->b0, n);
  const double *l = DenseVector_Array(MCP_GetLowerBounds(problem));
  const double *u = DenseVector_Array(MCP_GetUpperBounds(problem));
  double *x0 = DenseVector_Array(s->x0);
  int *b0 = IDenseVector_Array(s->b0);
  for (int i = 0; i < n; ++i) {
    if (l[i] > x0[i]) {
      x0[i] = l[i];
      b0[i] = BASIS_STATUS_NONE;
    } else if (x0[i] > u[i]) {
      x0[i] = u[i];
      b0[i] = BASIS_STATUS_NONE;
    }
  }
  s->majorIterations = 0;
  s->minorIterations = 0;
  s->crashIterations = 0;
  s->functionEvaluations = 0;
  s->gradientEvaluations = 0;
  s->restarts = 0;
  s->gradientSteps = 0;
  s->consecutiveGradientSteps = 0;
  s->shortStep = 0;
  s->historyCount = 0;
  s->seconds = 0.0;
  memset(&s->lemkeInfo, 0, sizeof s->lemkeInfo);
  DenseVector_Clone(s->bestX, s->x0, NULL);
  DenseVector_Clone(s->bestZ, s->z0, NULL);
  IDenseVector_Clone(s->bestB, s->b0, NULL);
  DenseVector_Clone(s->x, s->x0, NULL);
  DenseVector_Clone(s->z, s->z0, NULL);
  IDenseVector_Clone(s->b, s->b0, NULL);
  const double inf = Infinity();
  s->startResidual = inf;
  s->residual = inf;
  s->bestResidual = inf;
  s->meritCode = SolverOptions[OPT_MERIT_FUNCTION].intValue == MERIT_FUNCTION_NORMAL ? RESIDUAL_NORMAL_MAP
                                                                                    : RESIDUAL_FISCHER;
}

// A failed iteration: the warning, then the restart decision.  Returns
// TERMINATION_CONTINUE when the solve goes on (the loop counters are cleared
// and the restart is counted), else the code to stop with: the time-limit
// code once time_limit has passed (a search cut short by the clock fails
// too), code 2 when no restart is left.
static int RestartAfter(MCP *problem, const char *message, int *K, int *S, int *G) {
  Warning("%s", message);
  if (Solve_TimeLimitReached()) return TERMINATION_TIME_LIMIT;
  if (Tolmir_Restart(problem)) {
    *K = 0;
    *S = 0;
    *G = 0;
    SolverState_Global->restarts += 1;
    return TERMINATION_CONTINUE;
  }
  return TERMINATION_NO_PROGRESS;
}

// Steps of one solve from the initial point to a stop; returns the code.
// Interrupt checks inside may leave this frame by a jump to Tolmir_Solve.
static int SolveMajorLoop(MCP *problem, Information *info, void *timer) {
  SolverState *s = SolverState_Global;
  Evaluation *e = Workspace_GetEvaluation();
  DenseVector *l = MCP_GetLowerBounds(problem);
  DenseVector *u = MCP_GetUpperBounds(problem);
  Option *prox = &SolverOptions[OPT_PROXIMAL_PERTURBATION];

  GenerateInitialPoint(problem);
  int used = 0;
  Report_InitialStatistics(problem, s->x, e, info->outputMode, &used);
  info->outputUsed |= used;

  Tolmir_Crash(problem);
  if (prox->doubleValue > 0.0) Solver_ProximalFlag = 1;

  int rsize = ResidualSize();
  DenseVector_Size(s->history, rsize);
  DenseVector_Zero(s->history, rsize);
  DenseVector_SetValue(s->history, 1, s->residual);

  Solve_LogStartLine(problem, 0, 'I');

  s->historyCount = 1;
  DenseVector_SetValue(s->history, 1, s->residual);

  Solve_InitialStartControls(&s->lemkeInfo);
  int K = 0, S = 0, G = 0;

  Information nmsInfo;
  memset(&nmsInfo, 0, sizeof nmsInfo);
  nmsInfo.step = 1.0;
  int r = NMS_FAILED;  // no stabilization step yet

  for (;;) {
    // Stop tests.
    if (GeneralOptions[OPT_CONVERGENCE_TOLERANCE].doubleValue > s->residual) return TERMINATION_SOLVED;
    if (s->minorIterations >= GeneralOptions[OPT_CUMULATIVE_ITERATION_LIMIT].intValue) {
      return TERMINATION_CUMULATIVE_ITERATION_LIMIT;
    }
    if (s->majorIterations >= GeneralOptions[OPT_MAJOR_ITERATION_LIMIT].intValue) {
      return TERMINATION_MAJOR_ITERATION_LIMIT;
    }
    s->seconds = Timer_Query(timer);
    if (s->seconds >= GeneralOptions[OPT_TIME_LIMIT].doubleValue) return TERMINATION_TIME_LIMIT;
    Interrupt_Check();

    const int frequency = MajorFrequency();
    const int logThis = (s->majorIterations + 1) % frequency == 0;
    s->lemkeInfo.outputMode = logThis ? 7 : 0;

    // Proximal update.
    const double meritFactor = SolverOptions[OPT_PROXIMAL_MERIT_FACTOR].doubleValue;
    prox->doubleValue =
        MinDouble(prox->doubleValue * SolverOptions[OPT_PROXIMAL_SHRINK_FACTOR].doubleValue, s->residual * meritFactor);
    if (SolverOptions[OPT_PROXIMAL_MINIMUM].doubleValue > prox->doubleValue) prox->doubleValue = 0.0;
    SolverOptions[OPT_PROXIMAL_INITIAL].doubleValue = MaxDouble(MinDouble(s->residual * meritFactor, 1.0), 1e-10);

    // Lemke's method on the linearization, with at most one retry.
    int status = Lemke_Run(s->model, &s->lemkeInfo, timer);
    s->minorIterations += s->lemkeInfo.majorIterations;
    s->seconds = Timer_Query(timer);
    int limit = s->seconds >= GeneralOptions[OPT_TIME_LIMIT].doubleValue ||
                s->minorIterations >= GeneralOptions[OPT_CUMULATIVE_ITERATION_LIMIT].intValue;
    if (!limit) {
      int retry = 0;
      if (s->restarts == 0 && s->historyCount == 1 && status != LEMKE_SOLVED && s->lemkeInfo.basisStartUsed == 1) {
        s->lemkeInfo.basisStart = 0;
        s->lemkeInfo.pointStart = AdvancedStart();
        retry = 1;
      } else if (status == LEMKE_SINGULAR || status == LEMKE_RESET_FAILED) {
        prox->doubleValue =
            MinDouble(s->residual * meritFactor, SolverOptions[OPT_PROXIMAL_INITIAL_MAXIMUM].doubleValue);
        retry = 1;
      }
      if (retry) {
        status = Lemke_Run(s->model, &s->lemkeInfo, timer);
        s->minorIterations += s->lemkeInfo.majorIterations;
        s->seconds = Timer_Query(timer);
        limit = s->seconds >= GeneralOptions[OPT_TIME_LIMIT].doubleValue ||
                s->minorIterations >= GeneralOptions[OPT_CUMULATIVE_ITERATION_LIMIT].intValue;
      }
    }
    if (status == LEMKE_SOLVED) {
      S = 0;
      G = 0;
    } else {
      S += 1;
      G += 1;
    }

    DenseVector_Clone(s->previous, s->x, NULL);

    // Acceptance: stabilized or plain step.
    const char *failure = NULL;
    const int nms = SolverOptions[OPT_NMS].boolValue;
    if (nms && !limit) {
      nmsInfo.shortStep = s->shortStep;
      nmsInfo.forceGradient = 0;
      if (G > SolverOptions[OPT_LEMKE_START_TOLERANCE].intValue && Is_Differentiable(s->meritCode)) {
        G = 0;
        nmsInfo.forceGradient = 1;
      }
      r = NMS_Step(problem, s->model, status, &nmsInfo, s->x, s->z, e, &s->historyCount);
      s->functionEvaluations += nmsInfo.functionEvaluations;
      s->gradientEvaluations += nmsInfo.gradientEvaluations;
      s->shortStep = 0;
      if (r == 6 || r == NMS_FAILED) {
        failure = "Restart: NMS failed.\n";
      } else if (r == NMS_GRADIENT) {
        s->gradientSteps += 1;
        s->consecutiveGradientSteps += 1;
        if (s->consecutiveGradientSteps > SolverOptions[OPT_GRADIENT_STEP_LIMIT].intValue) {
          failure = "Restart: Too many gradient steps.\n";
        }
      }
    } else {
      LMCP_GetSolution(s->model, s->x);
      DenseVector_Mid(s->x, s->x, l, u);
      if (!MCP_EvaluateFunction(problem, s->x, e)) {
        failure = "Restart: Function evaluation undefined.\n";
      } else {
        s->functionEvaluations += 1;
      }
    }
    if (failure != NULL) {
      const int stop = RestartAfter(problem, failure, &K, &S, &G);
      if (stop == TERMINATION_CONTINUE) continue;
      return stop;
    }

    // Stationarity.
    if (DenseVector_Distance(s->x, s->previous) < SolverOptions[OPT_RESTART_STATIONARY_TOLERANCE].doubleValue) {
      K += 1;
    } else {
      K = 0;
    }
    if (K >= SolverOptions[OPT_RESTART_STATIONARY_LIMIT].intValue) {
      const int stop = RestartAfter(problem, "Restart: Stationary point found.\n", &K, &S, &G);
      if (stop == TERMINATION_CONTINUE) continue;
      return stop;
    }

    // F and J at the new point.
    const int defined = MCP_EvaluateJacobian(problem, s->x, e);
    s->gradientEvaluations += 1;
    if (!defined) {
      const int stop = RestartAfter(problem, "Current point undefined. Restarting.\n", &K, &S, &G);
      if (stop == TERMINATION_CONTINUE) continue;
      return stop;
    }
    MCP_NormalMap_Point(problem, s->z, s->x, e);

    // Start controls of the next run.
    const int tolerance = SolverOptions[OPT_LEMKE_START_TOLERANCE].intValue;
    if (S + 1 == tolerance) {  // (S >= 0: no overflow at INT_MIN)
      s->lemkeInfo.basisStart = 1;
      s->lemkeInfo.pointStart = 0;
    } else if (S == tolerance) {
      s->lemkeInfo.basisStart = 0;
      s->lemkeInfo.pointStart = AdvancedStart();
      S = 0;
    } else if (SolverOptions[OPT_LEMKE_START].intValue == LEMKE_START_ALWAYS) {
      s->lemkeInfo.basisStart = 0;
      s->lemkeInfo.pointStart = AdvancedStart();
    } else {
      s->lemkeInfo.basisStart = 1;
      s->lemkeInfo.pointStart = 1;
    }

    // Residual and best point.
    s->residual = ResidualOf(problem, s->x, e, RESIDUAL_NORM_TWO, NULL);
    if (s->bestResidual > s->residual) {
      DenseVector_Clone(s->bestX, s->x, NULL);
      DenseVector_Clone(s->bestZ, s->z, NULL);
      IDenseVector_Clone(s->bestB, s->b, NULL);
      s->bestResidual = s->residual;
    }

    // History test against the residual residual_size iterations earlier.
    rsize = ResidualSize();
    const int k = s->historyCount;
    const int slot = ((k % rsize) + rsize) % rsize;
    double *history = DenseVector_Array(s->history);
    if (k >= rsize && s->residual > SolverOptions[OPT_RESIDUAL_FACTOR].doubleValue * history[slot]) {
      const int stop = RestartAfter(problem, "Not enough progress. Restarting.\n", &K, &S, &G);
      if (stop == TERMINATION_CONTINUE) continue;
      return stop;
    }
    history[slot] = s->residual;

    // Log line.
    if (logThis) {
      Log_MajorRecord record;
      memset(&record, 0, sizeof record);
      record.major = s->majorIterations + 1;
      record.minor = s->lemkeInfo.majorIterations;
      record.functionEvaluations = s->functionEvaluations;
      record.gradientEvaluations = s->gradientEvaluations;
      record.lemkeLetter = Log_LemkeLetter(status);
      if (nms) {
        record.stepLetter = Log_StepLetter(r, s->lemkeInfo.basisStartUsed);
        record.step = nmsInfo.step;
      } else {
        record.stepLetter = 'U';
        record.step = 1.0;
      }
      record.proximal = prox->doubleValue;
      record.residual = s->residual;
      FillNormAndLabel(problem, &record);
      Log_MajorHeader(s->lemkeInfo.outputUsed);
      Log_MajorLine(&record, MajorLogMode());
    }

    s->majorIterations += 1;
    s->historyCount += 1;
    IDenseVector_Clone(s->b, LCP_GetOriginalBasis(s->model), NULL);

    if (!(status == LEMKE_SOLVED && (!nms || r == NMS_NEWTON || r == NMS_NEWTON_TEST || r == NMS_MSTEP))) {
      Tolmir_UpdateBasis(problem);
    }
  }
}

// The code of a solve after the postsolve: a solved code stands only when
// the full problem is solved at the returned point (see
// Postsolve_CheckSolution with the solve's merit code); otherwise the
// warning and the EXIT line of the code that fits follow the final report:
// the domain-error code for a domain error or a residual that is not
// finite, else code 2.  info->residual then receives the full residual.
static int ConfirmSolved(MCP *problem, int code, Information *info) {
  if (code != TERMINATION_SOLVED) return code;
  const int merit =
      SolverOptions[OPT_MERIT_FUNCTION].intValue == MERIT_FUNCTION_NORMAL ? RESIDUAL_NORMAL_MAP : RESIDUAL_FISCHER;
  double residual = 0.0;
  const int verdict = Postsolve_CheckSolution(problem, merit, &residual);
  if (verdict == 0) return code;
  code = verdict == 1 ? TERMINATION_NO_PROGRESS : TERMINATION_DOMAIN_ERROR;
  Warning("Residual of the full problem at the returned point: %e, above the convergence tolerance %e.\n",
          residual, GeneralOptions[OPT_CONVERGENCE_TOLERANCE].doubleValue);
  info->residual = residual;
  if ((info->outputMode & 3) != 0) Report_ExitMessage((TerminationCode)code, info->outputMode & 3);
  return code;
}

// What the jump target and the end of the solve read: static storage, so
// that a jump back into Tolmir_Solve finds it.
static jmp_buf solveJump;
static int solveCode;
static int solveInterrupted;

TerminationCode Tolmir_Solve(MCP *problem, Information *info) {
  Error_SetRecovery(Solve_ReleaseAbandoned);
  Error_Recover();
  Error_RequireArgument(problem, "Tolmir_Solve", "problem");
  Error_RequireArgument(info, "Tolmir_Solve", "Information record");
  // MCP_SetInterface refuses a record without the required slots, so they
  // are null here only when no record was installed (or it was cleared).
  const MCP_Interface *callbacks = &problem->interface;
  if (callbacks->problem_size == NULL || callbacks->bounds == NULL ||
      callbacks->function_evaluation == NULL || callbacks->jacobian_evaluation == NULL) {
    Error("Tolmir_Solve: the problem has no callbacks: install them with MCP_SetInterface.\n");
  }
  // Before the first Options_Default every option holds 0 (infinity 0, so
  // every bound would look inconsistent): refuse rather than report a
  // wrong outcome.
  if (!GeneralOptions_DefaultsStored() || !Tolmir_DefaultsStored()) {
    Error("Tolmir_Solve: the option defaults are not set: create the option set, add the "
          "solver's groups with Tolmir_AddOptions and call Options_Default before solving.\n");
  }
  solveHeldBefore.state = Solver_References();
  solveHeldBefore.lemke = Lemke_References();
  solveHeldBefore.nms = NMS_References();
  solveHeldBefore.pool = Workspace_References();
  solveOpen = 1;
  void *timer = Timer_Create();
  Timer_Start(timer);
  solveClock = timer;
  Interrupt_Set();
  // The library's level-1 BLAS calls run on this thread alone (see
  // factor/blas_threads.h); the host's setting comes back at the end.
  BlasThreads_EnterSolve();
  LCP_SetInterface(LMCP_GetInterfaceRecord());
  info->outputUsed = 0;
  PrintBanner();
  Solver_ProximalFlag = 0;

  int code = MCP_Presolve(problem);
  if (code != TERMINATION_CONTINUE) {
    info->seconds = Timer_Query(timer);
    info->basisSeconds = 0.0;
    info->majorIterations = 0;
    info->minorIterations = 0;
    info->crashIterations = 0;
    info->gradientSteps = 0;
    info->functionEvaluations = 0;
    info->gradientEvaluations = 0;
    info->restarts = 0;
    info->residual = code == TERMINATION_SOLVED ? 0.0 : Infinity();
    if ((info->outputMode & 3) != 0) Report_ExitMessage(code, info->outputMode & 3);
    Tolmir_DisplayStatistics(SummaryMode(), info);
    MCP_Postsolve(problem, code, MCP_GetOriginalPoint(problem), MCP_GetOriginalBasis(problem));
    code = ConfirmSolved(problem, code, info);
    solveClock = NULL;
    Timer_Destroy(timer);
    BlasThreads_LeaveSolve();
    Interrupt_Restore();
    solveOpen = 0;
    return code;
  }

  const int n = MCP_GetNumVariables(problem);
  const int nnz = MCP_GetNumNonzeros(problem);
  Solver_Create(n > 1 ? n : 1, nnz > 1 ? nnz : 1);
  SolverState *s = SolverState_Global;
  s->n = n;
  s->nnz = nnz;
  s->problem = problem;
  SetupState(problem, s);

  // Basis time of this solve: the handle's reading now, subtracted at the
  // end when the same handle is still in use.
  const Basis *startHandle = NULL;
  const double startBasisSeconds = BasisSeconds(&startHandle);

  jmp_buf *const saved = Interrupt_GetJump();
  solveInterrupted = 0;
  if (setjmp(solveJump) == 0) {
    RegisterJump(&solveJump);
    // A factorization still running when time_limit passes ends there.
    Interrupt_SetDeadline(Solve_TimeLimitReached);
    solveCode = SolveMajorLoop(problem, info, timer);
  } else {
    // Interrupted, or the time limit passed inside a factorization: the
    // signal stays ignored while the solve finishes (the disposition saved
    // here is reinstated at the end), and the solve ends with the
    // interrupt's or the time limit's code.
    Interrupt_Disable();
    solveInterrupted = 1;
    SolverState_Global->minorIterations += Lemke_AbortRun();
    solveCode = Interrupt_JumpValue() == INTERRUPT_DEADLINE_JUMP ? TERMINATION_TIME_LIMIT
                                                                 : TERMINATION_USER_INTERRUPT;
  }
  Interrupt_SetDeadline(NULL);
  code = solveCode;
  // No interrupt check belongs to the end of the solve; none may jump back.
  if (solveInterrupted) {
    Interrupt_SetJump(NULL);
  } else {
    RegisterJump(NULL);
  }

  s = SolverState_Global;
  Evaluation *e = Workspace_GetEvaluation();
  if (GeneralOptions[OPT_RETURN_BEST_POINT].boolValue) {
    DenseVector_Clone(s->x, s->bestX, NULL);
    DenseVector_Clone(s->z, s->bestZ, NULL);
    IDenseVector_Clone(s->b, s->bestB, NULL);
    s->residual = s->bestResidual;
    MCP_EvaluateJacobian(problem, s->x, e);
  } else if (solveInterrupted) {
    MCP_EvaluateJacobian(problem, s->x, e);
    s->residual = ResidualOf(problem, s->x, e, RESIDUAL_NORM_TWO, NULL);
  }

  s->seconds = Timer_Query(timer);
  int used = 0;
  Report_FinalStatistics(problem, s->x, e, code, info->outputMode, &used);
  info->outputUsed |= used;

  const Basis *endHandle = NULL;
  double basisSeconds = BasisSeconds(&endHandle);
  if (endHandle != NULL && endHandle == startHandle) basisSeconds -= startBasisSeconds;
  info->seconds = s->seconds;
  info->basisSeconds = basisSeconds;
  info->majorIterations = s->majorIterations;
  info->minorIterations = s->minorIterations;
  info->crashIterations = s->crashIterations;
  info->gradientSteps = s->gradientSteps;
  info->functionEvaluations = s->functionEvaluations;
  info->gradientEvaluations = s->gradientEvaluations;
  info->restarts = s->restarts;
  info->residual = s->residual;

  Tolmir_DisplayStatistics(SummaryMode(), info);
  MCP_Postsolve(problem, code, s->x, s->b);
  code = ConfirmSolved(problem, code, info);
  Solver_Destroy();

  solveClock = NULL;
  Timer_Destroy(timer);
  if (solveInterrupted) {
    Interrupt_SetJump(saved);
    Interrupt_Enable();
  } else {
    RegisterJump(saved);
  }
  BlasThreads_LeaveSolve();
  Interrupt_Restore();
  solveOpen = 0;
  return code;
}
