// The solver state and the entry points that manage it: version, create,
// reference, size, destroy and the problem class.
#include "engine/solver.h"

#include <stddef.h>

#include "core/error.h"
#include "core/general_options.h"
#include "core/interrupt.h"
#include "core/memory.h"
#include "core/workspace.h"
#include "engine/initial_point.h"
#include "engine/lemke.h"
#include "engine/linear_model.h"
#include "engine/nms_state.h"
#include "engine/solve.h"
#include "engine/solver_options.h"
#include "factor/blas_threads.h"
#include "tolmir_error.h"
#include "tolmir_memory.h"

SolverState *SolverState_Global = NULL;
int Solver_ProximalFlag = 0;

static int MaxInt(int a, int b) { return a > b ? a : b; }

// Sizes read from the options; values below 1 are used as 1.
static int ResidualSize(void) { return SolverOptions_HistoryLength(SolverOptions[OPT_RESIDUAL_SIZE].intValue); }
static int MemorySize(void) { return SolverOptions_HistoryLength(SolverOptions[OPT_NMS_MEMORY_SIZE].intValue); }

const char *Tolmir_Version(void) { return "Tolmir 5.0.05"; }

// Raises the capacities of the existing state to (n, nnz) and grows its
// vectors and the records it holds; no reference change.
static void GrowState(SolverState *s, int n, int nnz) {
  s->maxN = MaxInt(s->maxN, n);
  s->maxNnz = MaxInt(s->maxNnz, nnz);
  int cap = s->maxN;
  DenseVector_Size(s->x0, cap);
  DenseVector_Size(s->z0, cap);
  IDenseVector_Size(s->b0, cap);
  DenseVector_Size(s->x, cap);
  DenseVector_Size(s->z, cap);
  IDenseVector_Size(s->b, cap);
  DenseVector_Size(s->bestX, cap);
  DenseVector_Size(s->bestZ, cap);
  IDenseVector_Size(s->bestB, cap);
  DenseVector_Size(s->previous, cap);
  DenseVector_Size(s->history, ResidualSize());
  LMCP_SizeData(cap);
  Workspace_Size(s->maxN, s->maxNnz);
  Lemke_Size(s->maxN, s->maxNnz);
  NMS_Size(s->maxN, MemorySize());
}

void Solver_Create(int n, int nnz) {
  if (n < 1) n = 1;
  if (nnz < 1) nnz = 1;
  SolverState *s = SolverState_Global;
  if (s != NULL) {
    Workspace_Size(n, nnz);
    GrowState(s, n, nnz);
    s->refcount += 1;
    return;
  }
  s = (SolverState *)Memory_AllocateArray(1, sizeof(SolverState));
  // Every scalar and the Lemke information start at zero.
  char *bytes = (char *)s;
  for (size_t i = 0; i < sizeof(SolverState); ++i) bytes[i] = 0;
  s->maxN = n;
  s->maxNnz = nnz;
  s->n = 0;
  s->nnz = 0;
  s->refcount = 1;
  // Published before its members exist, so that the release of a solve
  // left by a jump finds a state whose creation failed part way.
  SolverState_Global = s;
  s->x0 = DenseVector_Create(n);
  s->z0 = DenseVector_Create(n);
  s->b0 = IDenseVector_Create(n);
  s->x = DenseVector_Create(n);
  s->z = DenseVector_Create(n);
  s->b = IDenseVector_Create(n);
  s->bestX = DenseVector_Create(n);
  s->bestZ = DenseVector_Create(n);
  s->bestB = IDenseVector_Create(n);
  s->previous = DenseVector_Create(n);
  s->history = DenseVector_Create(ResidualSize());
  s->model = LCP_Create(n, nnz);
  s->problem = NULL;
  LMCP_CreateData(n);
  Workspace_Create(n, nnz);
  Lemke_Create(n, nnz);
  NMS_Create(n, MemorySize());
}

void Tolmir_Create(int n, int nnz) {
  Error_Recover();
  Solver_Create(n, nnz);
}

void Tolmir_Size(int n, int nnz) {
  Error_Recover();
  SolverState *s = SolverState_Global;
  if (s == NULL) return;
  GrowState(s, n, nnz);
}

SolverState *Tolmir_Reference(void) {
  Error_Recover();
  SolverState *s = SolverState_Global;
  if (s != NULL) s->refcount += 1;
  return s;
}

// Frees the state, every member that exists and the linear model's data;
// the references it holds on the other work records are its owner's to
// drop.
static void FreeState(SolverState *s) {
  DenseVector_Destroy(s->x0);
  DenseVector_Destroy(s->z0);
  IDenseVector_Destroy(s->b0);
  DenseVector_Destroy(s->x);
  DenseVector_Destroy(s->z);
  IDenseVector_Destroy(s->b);
  DenseVector_Destroy(s->bestX);
  DenseVector_Destroy(s->bestZ);
  IDenseVector_Destroy(s->bestB);
  DenseVector_Destroy(s->previous);
  DenseVector_Destroy(s->history);
  LCP_Destroy(s->model);
  LMCP_DestroyData();
  Memory_Free(s);
  SolverState_Global = NULL;
}

void Solver_Destroy(void) {
  SolverState *s = SolverState_Global;
  if (s == NULL) return;
  s->refcount -= 1;
  if (s->refcount > 0) return;
  FreeState(s);
  Lemke_Destroy();
  NMS_Destroy();
  Workspace_Destroy();
}

void Tolmir_Destroy(void) {
  Error_Recover();
  Solver_Destroy();
}

int Solver_References(void) { return SolverState_Global != NULL ? SolverState_Global->refcount : 0; }

void Solver_RestoreReferences(int count) {
  SolverState *s = SolverState_Global;
  if (s == NULL) return;
  if (count >= 1) {
    s->refcount = count;
  } else {
    FreeState(s);
  }
}

void Tolmir_Abandon(void) {
  Solve_ForgetAbandoned();
  Error_ForgetGuards();
  SolverState_Global = NULL;
  LMCP_AbandonData();
  Lemke_Abandon();
  NMS_Abandon();
  Crash_Abandon();
  Workspace_Abandon();
  Interrupt_Abandon();
  BlasThreads_LeaveSolve();
}

void Tolmir_SetProblemClass(MCP *problem, int problemClass) {
  if (problem == NULL) return;
  MCP_SetProblemClass(problem, problemClass);
  if (problemClass >= 0 && problemClass <= 5) return;
  if (problemClass == 6) {
    SolverOptions[OPT_CRASH_METHOD].intValue = CRASH_METHOD_NONE;
    SolverOptions[OPT_CRASH_PERTURB].boolValue = 1;
    return;
  }
  Error("Tolmir: SetProblemClass: Invalid problem class.\n");
}
