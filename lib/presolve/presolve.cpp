// Presolve driver: reads the user's problem, runs the reduction rounds and
// builds the working problem.
//
// Interrupt checks leave this driver by a non-local jump back to the point
// registered by MCP_Presolve; no frame below it owns anything that a jump
// would leak (every array belongs to the MCP record).
#include "presolve/presolve.h"

#include <math.h>
#include <setjmp.h>
#include <stddef.h>

#include "core/evaluation.h"
#include "core/general_options.h"
#include "core/interrupt.h"
#include "core/mcp.h"
#include "core/mcp_evaluation.h"
#include "core/sparse_matrix.h"
#include "core/stack.h"
#include "core/workspace.h"
#include "presolve/presolve_columns.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_rows.h"
#include "presolve/presolve_skew.h"
#include "presolve/presolve_state.h"
#include "tolmir_error.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"
#include "tolmir_timer.h"

enum { NAME_LENGTH = 256 };

static const PresolveRounds builtInRounds = {Presolve_SkewConstraints, Presolve_Rows,
                                             Presolve_Columns};
static PresolveRounds presolveRounds = builtInRounds;

extern "C" void Presolve_SetRounds(const PresolveRounds *rounds) {
  presolveRounds = rounds != NULL ? *rounds : builtInRounds;
}

// Registers a jump buffer with the interrupt signal held off meanwhile.
static void RegisterJump(jmp_buf *buffer) {
  Interrupt_Disable();
  Interrupt_SetJump(buffer);
  Interrupt_Enable();
}

// Calls the presolve-end slot once for a presolve-start call.
static void EndPresolve(MCP *mcp, volatile int *started) {
  if (!*started) return;
  *started = 0;
  if (mcp->presolveInterface.presolve_end != NULL)
    mcp->presolveInterface.presolve_end(mcp->presolveInterface.data);
}

// Marks the record as not started: the solve and the postsolve then see an
// empty problem.
static void ClearSizes(MCP *mcp) {
  mcp->n = 0;
  mcp->fullN = 0;
}

// Fills the entry types (1 for every entry, then the slot's answer), builds
// the row-wise index and counts the active entries.
static void PrepareState(MCP *mcp) {
  Presolve_Allocate(mcp);
  const int nnz = SparseMatrix_GetNonzeros(Evaluation_GetJ(mcp->evaluation));
  IDenseVector_Fill(mcp->entryType, nnz, 1);
  if (mcp->presolveInterface.jacobian_types != NULL)
    mcp->presolveInterface.jacobian_types(mcp->presolveInterface.data, nnz,
                                          IDenseVector_Array(mcp->entryType));
  MCP_BuildRowIndex(mcp);
  Presolve_CountActive(mcp);
}

// Prints the lines of the skew-symmetry report for one free variable.
static void PrintSkewLines(const char *form, int s, double d, double k, const char *name) {
  const int scaled = k > 0 && k != 1;
  if (s == 1) {
    if (d < 0) Output_Printf(OUTPUT_LOG, "%s  Leave: skew symmetry + negative diagonal: %s\n", form, name);
    if (scaled) Output_Printf(OUTPUT_LOG, "%s Scale: skew symmetry: %5.4e: %s\n", form, k, name);
  } else if (s == -1) {
    const char *what = d < 0   ? " + positive diagonal"
                       : d > 0 ? " + negative diagonal"
                               : "";
    Output_Printf(OUTPUT_LOG, "%s Negate: skew symmetry%s: %s\n", form, what, name);
    if (scaled)
      Output_Printf(OUTPUT_LOG, "%s Negate + Scale: skew symmetry%s: %5.4e: %s\n", form, what, k,
                    name);
  } else if (d < 0) {
    Output_Printf(OUTPUT_LOG, "%s Negate: positive diagonal: %s\n", form, name);
  }
}

// Reports free variables whose linear rows and columns mirror each other up
// to sign and scale.  Prints only: F, J, the bounds and the point stay.
static void SkewSymmetryReport(MCP *mcp) {
  Output_Printf(OUTPUT_LOG, "\n");
  PrepareState(mcp);
  const int n = mcp->fullN;
  const double inf = Presolve_Infinity();
  DenseVector *wv = Workspace_GetVector(PRESOLVE_SLOT_SKEW);
  DenseVector_Zero(wv, n);
  double *w = DenseVector_Array(wv);
  const double *L = DenseVector_Array(mcp->L);
  const double *U = DenseVector_Array(mcp->U);
  const SparseMatrix *J = Evaluation_GetJ(mcp->evaluation);
  const int *col = IDenseVector_Array(SparseMatrix_GetColArray(J));
  const int *len = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  const int *row = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  const double *value = DenseVector_Array(SparseMatrix_GetDataArray(J));
  const int *type = IDenseVector_Array(mcp->entryType);
  const int *rowStarts = IDenseVector_Array(mcp->rowStart);
  const int *rowLengths = IDenseVector_Array(mcp->rowLength);
  const int *rowEntries = IDenseVector_Array(mcp->rowEntries);
  const int *entryColumns = IDenseVector_Array(mcp->entryColumn);
  const int *rowCount = IDenseVector_Array(mcp->rowCount);
  const int *colCount = IDenseVector_Array(mcp->colCount);
  char name[NAME_LENGTH];
  for (int i = 1; i <= n; i++) {
    if (!(L[i - 1] <= -inf && U[i - 1] >= inf)) continue;
    if (rowCount[i - 1] != colCount[i - 1]) continue;
    int nonlinear = 0, s = 0, mismatch = 0;
    double k = 0.0;
    // Column i: remember its entries by row.
    for (int p = col[i - 1]; p < col[i - 1] + len[i - 1]; p++) {
      const int r = row[p - 1];
      if (L[r - 1] == U[r - 1]) continue;
      if (type[p - 1] == 1) nonlinear = 1;
      if (fabs(value[p - 1]) > 1e-10) w[r - 1] = value[p - 1];
    }
    // Row i: each off-diagonal entry must mirror its column entry.
    for (int q = rowStarts[i - 1]; q < rowStarts[i - 1] + rowLengths[i - 1]; q++) {
      const int p = rowEntries[q - 1];
      const int c = entryColumns[p - 1];
      if (c == i || L[c - 1] == U[c - 1]) continue;
      if (type[p - 1] == 1) nonlinear = 1;
      double a = value[p - 1];
      if (!(fabs(a) > 1e-10)) continue;
      if (s != 0) {
        a = s * a;
      } else if (fabs(a + w[c - 1]) <= 1e-10) {
        s = 1;
      } else {
        s = -1;
        a = -a;
      }
      if (k == 0) k = -w[c - 1] / a;
      a = a * k;
      if (fabs(a + w[c - 1]) > 1e-10) {
        mismatch = 1;
        break;
      }
      w[c - 1] = 0.0;
    }
    // Clear column i's marks; one left over is an entry without a mirror.
    for (int p = col[i - 1]; p < col[i - 1] + len[i - 1]; p++) {
      const int r = row[p - 1];
      if (r == i) continue;
      if (fabs(w[r - 1]) > 1e-10) mismatch = 1;
      w[r - 1] = 0.0;
    }
    if (!mismatch) {
      MCP_GetOriginalConstraintName(mcp, i, name, NAME_LENGTH);
      PrintSkewLines(nonlinear ? "Nonlinear:" : "   Linear:", s, w[i - 1], k, name);
    }
    w[i - 1] = 0.0;
  }
}

// The calculated start: each variable at its finite lower bound, else at its
// finite upper bound, else 0.
static void CalculatedStart(MCP *mcp) {
  const int n = mcp->fullN;
  const double inf = Presolve_Infinity();
  const double *L = DenseVector_Array(mcp->L);
  const double *U = DenseVector_Array(mcp->U);
  double *X = DenseVector_Array(mcp->X);
  for (int i = 0; i < n; i++) X[i] = L[i] > -inf ? L[i] : (U[i] < inf ? U[i] : 0.0);
}

// Runs the reduction rounds until neither rows nor columns change.  Returns
// 13 or the ending code of a round.
static int RunRounds(MCP *mcp) {
  int group = 1;
  int rowsChanged = 0, columnsChanged = 0;
  int status;
  for (;;) {
    Presolve_CheckLimits();
    if (presolveRounds.skew != NULL) {
      status = presolveRounds.skew(mcp, &group);
      if (status != TERMINATION_CONTINUE) return status;
    }
    Presolve_CheckLimits();
    rowsChanged = columnsChanged = 0;
    if (presolveRounds.rows != NULL) {
      status = presolveRounds.rows(mcp, &group, &rowsChanged);
      if (status != TERMINATION_CONTINUE) return status;
    }
    if (presolveRounds.columns != NULL) {
      status = presolveRounds.columns(mcp, &group, &columnsChanged);
      if (status != TERMINATION_CONTINUE) return status;
    }
    if (!rowsChanged && !columnsChanged) return TERMINATION_CONTINUE;
    while (columnsChanged) {
      Presolve_CheckLimits();
      columnsChanged = 0;
      rowsChanged = 0;
      if (presolveRounds.rows != NULL) {
        status = presolveRounds.rows(mcp, &group, &rowsChanged);
        if (status != TERMINATION_CONTINUE) return status;
      }
      if (rowsChanged && presolveRounds.columns != NULL) {
        status = presolveRounds.columns(mcp, &group, &columnsChanged);
        if (status != TERMINATION_CONTINUE) return status;
      }
    }
  }
}

// Everything of the driver after the jump point; *started tells the jump
// target whether the presolve-end slot is still owed.
static int PresolveSteps(MCP *mcp, volatile int *started) {
  const MCP_Interface *iface = &mcp->interface;
  void *data = iface->data;
  if (iface->start != NULL) iface->start(data);
  if (mcp->nlpInterface.start != NULL) mcp->nlpInterface.start(mcp->nlpInterface.data);

  int n = 0, nnz = 0;
  iface->problem_size(data, &n, &nnz);
  // A negative answer counts as 0: an empty problem, an empty Jacobian.
  if (n < 0) n = 0;
  if (nnz < 0) nnz = 0;
  mcp->fullN = n > 1 ? n : 1;
  mcp->fullNnz = nnz > 1 ? nnz : 1;
  mcp->removed = 0;
  if (n == 0) {
    ClearSizes(mcp);
    return TERMINATION_SOLVED;
  }
  if (nnz == 0) Warning("Empty jacobian.\n");

  MCP_Size(mcp, mcp->fullN, mcp->fullNnz);
  const double inf = Presolve_Infinity();
  const double zerotol = Presolve_ZeroTolerance();
  DenseVector_Fill(mcp->L, n, -inf);
  DenseVector_Fill(mcp->U, n, inf);
  DenseVector_Fill(mcp->X, n, 0.0);
  double *L = DenseVector_Array(mcp->L);
  double *U = DenseVector_Array(mcp->U);
  double *X = DenseVector_Array(mcp->X);
  iface->bounds(data, n, X, L, U);

  // Bounds: clamp to +-infinity, reject crossing or one-sided infinite
  // pairs, and fix the variables whose bounds agree.
  int fixed = 0, errors = 0;
  char name[NAME_LENGTH];
  DenseVector_SetDimension(mcp->userL, n);
  DenseVector_SetDimension(mcp->userU, n);
  double *userL = DenseVector_Array(mcp->userL);
  double *userU = DenseVector_Array(mcp->userU);
  for (int i = 1; i <= n; i++) {
    double *l = &L[i - 1], *u = &U[i - 1];
    if (*l < -inf) *l = -inf;
    if (*u > inf) *u = inf;
    // Kept as the user gave them: the final check of a solution measures the
    // residual against these, not against bounds the presolve fixed.
    userL[i - 1] = *l;
    userU[i - 1] = *u;
    const int bothInfinite = (*l >= inf && *u >= inf) || (*l <= -inf && *u <= -inf);
    const int notANumber = *l != *l || *u != *u;
    if (bothInfinite || notANumber || (*l > -inf && *u < inf && *l - *u > zerotol)) {
      MCP_GetOriginalVariableName(mcp, i, name, NAME_LENGTH);
      if (notANumber) {
        Warning("%s: a bound is not a number (lb = %.4e, ub = %.4e)\n", name, *l, *u);
      } else if (bothInfinite) {
        Warning("%s: lb = %5.4e and ub = %5.4e are both %cinfinity: no finite value lies "
                "between them\n",
                name, *l, *u, *u > 0 ? '+' : '-');
      } else {
        Warning("%s: lb = %5.4e > %5.4e = ub\n", name, *l, *u);
      }
      errors++;
    } else if (PRESOLVE_EQ(*l, *u, zerotol)) {
      *u = *l;
      fixed++;
    }
  }
  if (fixed > 0) Warning("Found: %d fixed variables.\n", fixed);
  if (errors > 0) {
    Warning("Found: %d bound errors.\n", errors);
    ClearSizes(mcp);
    return TERMINATION_INCONSISTENT_BOUNDS;
  }

  IDenseVector_Zero(mcp->fullRowTypes, n);
  IDenseVector_Zero(mcp->B, n);
  if (iface->basis != NULL) iface->basis(data, n, IDenseVector_Array(mcp->B));

  if (GeneralOptions[OPT_PROJECT_START].boolValue) {
    DenseVector_Mid(mcp->X, mcp->X, mcp->L, mcp->U);
  } else {
    // Fixed variables sit at their values before anything is evaluated.
    for (int i = 0; i < n; i++)
      if (L[i] == U[i]) X[i] = L[i];
  }

  int evaluated = 0;
  if (GeneralOptions[OPT_NONLINEAR_MODEL_USE_START].boolValue) {
    if (Presolve_EvaluateFull(mcp) == 0) {
      evaluated = 1;
    } else {
      Warning("F or dF/dx undefined at model start.\n");
      GeneralOptions[OPT_NONLINEAR_MODEL_USE_START].boolValue = 0;
    }
  }
  if (!evaluated) {
    CalculatedStart(mcp);
    if (Presolve_EvaluateFull(mcp) != 0) {
      Warning("F or dF/dx undefined at calculated start.\n");
      ClearSizes(mcp);
      return TERMINATION_DOMAIN_ERROR;
    }
  }

  Interrupt_Check();
  *started = 1;
  if (mcp->presolveInterface.presolve_start != NULL)
    mcp->presolveInterface.presolve_start(mcp->presolveInterface.data);

  if (GeneralOptions[OPT_CHECK_SKEW_SYMMETRY].boolValue) SkewSymmetryReport(mcp);

  if (PresolveOptions[OPT_PRESOLVE].boolValue && mcp->jacobianStructureConstant) {
    Output_Printf(OUTPUT_LOG, "\n");
    Presolve_Allocate(mcp);
    const int entries = SparseMatrix_GetNonzeros(Evaluation_GetJ(mcp->evaluation));
    IDenseVector_Fill(mcp->entryType, entries, 1);
    if (mcp->presolveInterface.jacobian_types != NULL)
      mcp->presolveInterface.jacobian_types(mcp->presolveInterface.data, entries,
                                            IDenseVector_Array(mcp->entryType));
    if (mcp->presolveInterface.row_types != NULL)
      mcp->presolveInterface.row_types(mcp->presolveInterface.data, n,
                                       IDenseVector_Array(mcp->fullRowTypes));
    MCP_BuildRowIndex(mcp);
    Presolve_CountActive(mcp);
    StackRecord sentinel = {-inf, inf, 0.0, -1, -1, -1, UNDO_SENTINEL};
    Stack_Push(mcp->stack, &sentinel);
    const int status = RunRounds(mcp);
    if (status != TERMINATION_CONTINUE) {
      EndPresolve(mcp, started);
      mcp->n = 0;
      return status;
    }
  }

  MCP_RepairBasis(mcp);

  // Compaction: the variables that are not fixed, in their full order.
  IDenseVector_SetDimension(mcp->fullToWorking, n);
  IDenseVector_SetDimension(mcp->workingToFull, n);
  int *toWorking = IDenseVector_Array(mcp->fullToWorking);
  int *toFull = IDenseVector_Array(mcp->workingToFull);
  int kept = 0, removed = 0;
  for (int i = 1; i <= n; i++) {
    if (L[i - 1] != U[i - 1]) {
      kept++;
      toWorking[i - 1] = kept;
      toFull[kept - 1] = i;
    } else {
      X[i - 1] = L[i - 1];
      toWorking[i - 1] = 0;
      removed++;
    }
  }
  mcp->removed = removed;
  if (kept == 0) {
    EndPresolve(mcp, started);
    mcp->n = 0;
    return TERMINATION_SOLVED;
  }

  DenseVector_Clone(mcp->l, mcp->L, mcp->fullToWorking);
  DenseVector_Clone(mcp->u, mcp->U, mcp->fullToWorking);
  DenseVector_Clone(mcp->x, mcp->X, mcp->fullToWorking);
  IDenseVector_Clone(mcp->rowTypes, mcp->fullRowTypes, mcp->fullToWorking);
  IDenseVector_Clone(mcp->basis, mcp->B, mcp->fullToWorking);
  mcp->n = kept;
  const double size = kept;
  const double bound = fmin(size * size, (double)mcp->fullNnz + size);
  mcp->nnz = (int)bound;
  if (removed > 0 && PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue >= 0)
    Output_Printf(OUTPUT_LOG, "Preprocessed size   : %d\n", kept);
  EndPresolve(mcp, started);
  Interrupt_Check();
  return TERMINATION_CONTINUE;
}

// The clock of the running presolve and its jump point, for the checks of
// Presolve_CheckLimits (null outside a presolve).
static void *presolveTimer = NULL;
static jmp_buf *presolveJump = NULL;

extern "C" void Presolve_ReleaseAbandoned(void) {
  void *timer = presolveTimer;
  Presolve_ForgetAbandoned();
  if (timer != NULL) Timer_Destroy(timer);
}

extern "C" void Presolve_ForgetAbandoned(void) {
  presolveTimer = NULL;
  presolveJump = NULL;
}

extern "C" void Presolve_CheckLimits(void) {
  Interrupt_Check();
  if (presolveTimer != NULL && presolveJump != NULL &&
      Timer_Query(presolveTimer) >= GeneralOptions[OPT_TIME_LIMIT].doubleValue)
    longjmp(*presolveJump, INTERRUPT_DEADLINE_JUMP);
}

extern "C" int MCP_Presolve(MCP *mcp) {
  jmp_buf here;
  jmp_buf *volatile saved = Interrupt_GetJump();
  volatile int started = 0;
  presolveTimer = Timer_Create();
  Timer_Start(presolveTimer);
  const int jumped = setjmp(here);
  if (jumped != 0) {
    // An interrupt check jumped back, or the time limit passed in a round:
    // the run ends as interrupted or at the time limit.
    presolveJump = NULL;
    Timer_Destroy(presolveTimer);
    presolveTimer = NULL;
    RegisterJump(saved);
    EndPresolve(mcp, &started);
    ClearSizes(mcp);
    return jumped == INTERRUPT_DEADLINE_JUMP ? TERMINATION_TIME_LIMIT : TERMINATION_USER_INTERRUPT;
  }
  presolveJump = &here;
  RegisterJump(&here);
  const int status = PresolveSteps(mcp, &started);
  RegisterJump(saved);
  presolveJump = NULL;
  Timer_Destroy(presolveTimer);
  presolveTimer = NULL;
  return status;
}
