// Initial point, basis statuses from the point, and the crash driver.
//
// Tolmir_Crash registers an interrupt jump target; no frame between it and
// the crash methods owns an object with a destructor, and what the crash
// counted is kept in static storage so that it survives the jump.
#include "engine/initial_point.h"

#include <setjmp.h>
#include <stddef.h>
#include <string.h>

#include "core/general_options.h"
#include "core/idense_vector.h"
#include "core/interrupt.h"
#include "core/mcp_evaluation.h"
#include "core/residual.h"
#include "core/workspace.h"
#include "engine/solver.h"
#include "engine/solver_options.h"
#include "tolmir_error.h"

static double Infinity(void) { return GeneralOptions[OPT_INFINITY].doubleValue; }

// Two-norm residual of the state's merit code at x (F in e).
static double ResidualAt(MCP *problem, const DenseVector *x, const Evaluation *e) {
  SolverState *s = SolverState_Global;
  double value = 0.0;
  int index = 0;
  MCP_Residual_FFunction(problem, s->meritCode, RESIDUAL_NORM_TWO, MCP_GetLowerBounds(problem),
                         MCP_GetUpperBounds(problem), x, e, &value, &index);
  return value;
}

// Current triple := start triple.
static void CurrentFromStart(SolverState *s) {
  DenseVector_Clone(s->x, s->x0, NULL);
  DenseVector_Clone(s->z, s->z0, NULL);
  IDenseVector_Clone(s->b, s->b0, NULL);
}

// Best triple := current triple when the current residual is smaller.
static void UpdateBest(SolverState *s) {
  if (s->bestResidual > s->residual) {
    s->bestResidual = s->residual;
    DenseVector_Clone(s->bestX, s->x, NULL);
    DenseVector_Clone(s->bestZ, s->z, NULL);
    IDenseVector_Clone(s->bestB, s->b, NULL);
  }
}

// F and J at x0, z0 and the start residual; the current triple becomes the
// start triple.
static void StartFromX0(MCP *problem, SolverState *s, Evaluation *e) {
  MCP_EvaluateJacobian(problem, s->x0, e);
  MCP_NormalMap_Point(problem, s->z0, s->x0, e);
  s->startResidual = ResidualAt(problem, s->x0, e);
}

void GenerateInitialPoint(MCP *problem) {
  SolverState *s = SolverState_Global;
  Evaluation *e = Workspace_GetEvaluation();
  const double inf = Infinity();
  const int n = s->n;
  int generate = 1;

  if (GeneralOptions[OPT_NONLINEAR_MODEL_USE_START].boolValue) {
    generate = 0;
    if (s->startResidual == inf) {
      if (!MCP_EvaluateFunction(problem, s->x0, e)) {
        Warning("Tolmir: GenerateInitialPoint: cannot evaluate f at given initial point.\n");
        GeneralOptions[OPT_NONLINEAR_MODEL_USE_START].boolValue = 0;
        s->functionEvaluations += 1;
        generate = 1;
      } else {
        StartFromX0(problem, s, e);
      }
    } else {
      MCP_EvaluateJacobian(problem, s->x0, e);
    }
    if (!generate) {
      CurrentFromStart(s);
      s->functionEvaluations += 1;
      s->gradientEvaluations += 1;
      s->residual = s->startResidual;
    }
  }

  if (generate) {
    const double *l = DenseVector_Array(MCP_GetLowerBounds(problem));
    const double *u = DenseVector_Array(MCP_GetUpperBounds(problem));
    DenseVector_SetDimension(s->x, n);
    IDenseVector_Ones(s->b, n);
    double *x = DenseVector_Array(s->x);
    int *b = IDenseVector_Array(s->b);
    for (int i = 0; i < n; ++i) {
      if (l[i] > -inf) {
        x[i] = l[i];
        b[i] = BASIS_STATUS_LOWER;
      } else if (u[i] < inf) {
        x[i] = u[i];
        b[i] = BASIS_STATUS_UPPER;
      } else {
        x[i] = 0.0;
      }
    }
    if (MCP_EvaluateFunction(problem, s->x, e)) {
      MCP_EvaluateJacobian(problem, s->x, e);
      MCP_NormalMap_Point(problem, s->z, s->x, e);
      s->residual = ResidualAt(problem, s->x, e);
      s->functionEvaluations += 1;
      s->gradientEvaluations += 1;
    } else {
      s->functionEvaluations += 1;
      Warning("Tolmir: GenerateInitialPoint: cannot eval f at generated initial point.\n");
      if (s->startResidual == inf && !MCP_EvaluateFunction(problem, s->x0, e)) {
        Error("Tolmir: GenerateInitialPoint: cannot find initial point.\n");
      }
      StartFromX0(problem, s, e);
      CurrentFromStart(s);
      s->functionEvaluations += 1;
      s->gradientEvaluations += 1;
      s->residual = s->startResidual;
    }
  }

  Tolmir_UpdateBasis(problem);
  UpdateBest(s);
}

void Tolmir_UpdateBasis(MCP *problem) {
  SolverState *s = SolverState_Global;
  const int n = s->n;
  const double *F = DenseVector_Array(Evaluation_GetF(Workspace_GetEvaluation()));
  const double *l = DenseVector_Array(MCP_GetLowerBounds(problem));
  const double *u = DenseVector_Array(MCP_GetUpperBounds(problem));
  const double *x = DenseVector_Array(s->x);
  int *b = IDenseVector_Array(s->b);
  int count = 0;
  for (int i = 0; i < n; ++i) {
    int code = b[i];
    if (l[i] < x[i] && x[i] < u[i]) {
      if (code != BASIS_STATUS_BASIC) count += 1;
      code = BASIS_STATUS_BASIC;
    } else {
      if (x[i] == l[i]) {
        if (F[i] > 0.0) {
          if (code != BASIS_STATUS_LOWER) count += 1;
          code = BASIS_STATUS_LOWER;
        } else if (code != BASIS_STATUS_BASIC && code != BASIS_STATUS_LOWER) {
          count += 1;
          code = BASIS_STATUS_BASIC;
        }
      }
      if (x[i] == u[i]) {
        if (F[i] < 0.0) {
          if (code != BASIS_STATUS_UPPER) count += 1;
          code = BASIS_STATUS_UPPER;
        } else if (code != BASIS_STATUS_BASIC && code != BASIS_STATUS_UPPER) {
          count += 1;
          code = BASIS_STATUS_BASIC;
        }
      }
    }
    b[i] = code;
  }
  IDenseVector_SetDimension(s->b, n);
  if (count > 0) Warning("Basis modifications: %d\n", count);
}

// The crash's record and the saved jump target live in static storage: a
// jump back into Tolmir_Crash must find what the crash wrote.
static Information crashRecord;
static jmp_buf crashJump;

static void RegisterJump(jmp_buf *target) {
  Interrupt_Disable();
  Interrupt_SetJump(target);
  Interrupt_Enable();
}

void Tolmir_Crash(MCP *problem) {
  SolverState_Global->shortStep = 0;
  const int method = SolverOptions[OPT_CRASH_METHOD].intValue;
  if ((method == CRASH_METHOD_NONE && !SolverOptions[OPT_CRASH_PERTURB].boolValue) ||
      GeneralOptions[OPT_CRASH_ITERATION_LIMIT].intValue <= 0) {
    return;
  }
  memset(&crashRecord, 0, sizeof crashRecord);
  crashRecord.outputMode = 7;
  jmp_buf *volatile saved = Interrupt_GetJump();
  if (setjmp(crashJump) == 0) {
    RegisterJump(&crashJump);
    if (method != CRASH_METHOD_NONE) {
      Crash_ProjectedNewton(problem, &crashRecord, SolverState_Global->x, Workspace_GetEvaluation());
    } else {
      Crash_Perturb(problem, &crashRecord, SolverState_Global->x, Workspace_GetEvaluation());
    }
  } else {
    // Interrupted inside the crash, or its time limit passed inside a
    // factorization: keep what it reached and go on; the solve reacts to
    // the interrupt or the clock at its next check.
    RegisterJump(NULL);
    Crash_AbortRun();
    // The evaluation may hold a trial point of the crash: F and J at x again
    // (not counted, as the crash's own final evaluation).
    MCP_EvaluateJacobian(problem, SolverState_Global->x, Workspace_GetEvaluation());
  }
  SolverState *s = SolverState_Global;
  Evaluation *e = Workspace_GetEvaluation();
  s->crashIterations += crashRecord.crashIterations;
  s->functionEvaluations += crashRecord.functionEvaluations;
  s->gradientEvaluations += crashRecord.gradientEvaluations;
  s->shortStep = crashRecord.shortStep;
  if (crashRecord.crashIterations > 0) {
    Tolmir_UpdateBasis(problem);
    MCP_NormalMap_Point(problem, s->z, s->x, e);
    s->residual = ResidualAt(problem, s->x, e);
    UpdateBest(s);
  }
  RegisterJump(saved);
}
