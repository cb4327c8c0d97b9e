// Lemke's method: the process-wide work state, its lifetime, the repair of a
// singular starting basis and the driver Lemke_Run.
//
// No frame of this module owns an object with a destructor: an interrupt
// check inside a factorization may leave by a non-local jump, after which
// the jump target calls Lemke_AbortRun to release what the run held.
#include "engine/lemke.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "core/dense_vector.h"
#include "core/error.h"
#include "core/general_options.h"
#include "core/idense_vector.h"
#include "core/lcp.h"
#include "core/sparse_matrix.h"
#include "core/sparse_matrix_numerics.h"
#include "core/workspace.h"
#include "engine/lemke_options.h"
#include "engine/lemke_pivot.h"
#include "engine/lemke_start.h"
#include "factor/basis.h"
#include "factor/basis_options.h"
#include "tolmir_error.h"
#include "tolmir_memory.h"
#include "tolmir_output.h"
#include "tolmir_timer.h"

static Lemke_State *lemkeState = NULL;

// What the run in progress holds, for Lemke_AbortRun: its own timer and
// whether it has taken its reference on the state.
static void *lemkeRunTimer = NULL;
static int lemkeRunReference = 0;

Lemke_State *Lemke_GetState(void) { return lemkeState; }

// Capacities for (maxN, maxNnz); the column and entry counts of the extended
// system must fit an int.
static void Lemke_SetCapacities(Lemke_State *s) {
  int64_t cols = 4 * (int64_t)s->maxN + 1;
  int64_t entries = 4 * (int64_t)s->maxN + (int64_t)s->maxNnz;
  if (cols > INT_MAX || entries > INT_MAX) Error("Lemke: problem size too large.\n");
  s->rowCapacity = s->maxN;
  s->colCapacity = (int)cols;
  s->nnzCapacity = (int)entries;
}

Lemke_State *Lemke_Create(int n, int nnz) {
  if (n < 0) n = 0;
  if (nnz < 0) nnz = 0;
  if (lemkeState != NULL) {
    Lemke_Size(n, nnz);
    lemkeState->references += 1;
    return lemkeState;
  }

  Workspace_Create(n, nnz);
  Lemke_State *s = (Lemke_State *)Memory_Allocate((unsigned)sizeof(Lemke_State));
  memset(s, 0, sizeof(*s));
  s->maxN = n;
  s->maxNnz = nnz;
  s->references = 1;
  // Published before its members exist, so that the release of a solve
  // left by a jump finds a state whose creation failed part way.
  lemkeState = s;
  Lemke_SetCapacities(s);

  s->A = SparseMatrix_Create(s->rowCapacity, s->colCapacity, s->nnzCapacity);
  s->q = DenseVector_Create(s->rowCapacity);
  s->xB = DenseVector_Create(s->rowCapacity);
  s->bestXB = DenseVector_Create(s->rowCapacity);
  s->direction = DenseVector_Create(s->rowCapacity);
  s->work = DenseVector_Create(s->rowCapacity);
  s->lower = DenseVector_Create(s->colCapacity);
  s->upper = DenseVector_Create(s->colCapacity);
  s->x = DenseVector_Create(s->colCapacity);
  s->bestX = DenseVector_Create(s->colCapacity);
  s->basis = IDenseVector_Create(s->rowCapacity);
  s->bestBasis = IDenseVector_Create(s->rowCapacity);
  s->artificialMap = IDenseVector_Create(s->rowCapacity);
  s->candidatesUp = IDenseVector_Create(s->rowCapacity);
  s->candidatesDown = IDenseVector_Create(s->rowCapacity);
  s->closeUp = IDenseVector_Create(s->rowCapacity);
  s->closeDown = IDenseVector_Create(s->rowCapacity);
  s->visitCount = IDenseVector_Create(s->colCapacity);
  s->bestT = GeneralOptions[OPT_INFINITY].doubleValue;
  s->cycleMark = s->bestT;
  s->basisHandle = Workspace_GetBasis();
  return s;
}

void Lemke_Size(int n, int nnz) {
  Lemke_State *s = lemkeState;
  if (s == NULL) return;
  if (n > s->maxN) s->maxN = n;
  if (nnz > s->maxNnz) s->maxNnz = nnz;
  Lemke_SetCapacities(s);

  SparseMatrix_Size(s->A, s->rowCapacity, s->colCapacity, s->nnzCapacity);
  DenseVector_Size(s->q, s->rowCapacity);
  DenseVector_Size(s->xB, s->rowCapacity);
  DenseVector_Size(s->bestXB, s->rowCapacity);
  DenseVector_Size(s->direction, s->rowCapacity);
  DenseVector_Size(s->work, s->rowCapacity);
  DenseVector_Size(s->lower, s->colCapacity);
  DenseVector_Size(s->upper, s->colCapacity);
  DenseVector_Size(s->x, s->colCapacity);
  DenseVector_Size(s->bestX, s->colCapacity);
  IDenseVector_Size(s->basis, s->rowCapacity);
  IDenseVector_Size(s->bestBasis, s->rowCapacity);
  IDenseVector_Size(s->artificialMap, s->rowCapacity);
  IDenseVector_Size(s->candidatesUp, s->rowCapacity);
  IDenseVector_Size(s->candidatesDown, s->rowCapacity);
  IDenseVector_Size(s->closeUp, s->rowCapacity);
  IDenseVector_Size(s->closeDown, s->rowCapacity);
  IDenseVector_Size(s->visitCount, s->colCapacity);
  Workspace_Size(s->maxN, s->maxNnz);
}

// Frees the state and every member that exists; the reference it holds on
// the workspace pool is its owner's to drop.
static void FreeState(Lemke_State *s) {
  SparseMatrix_Destroy(s->A);
  DenseVector_Destroy(s->q);
  DenseVector_Destroy(s->xB);
  DenseVector_Destroy(s->bestXB);
  DenseVector_Destroy(s->direction);
  DenseVector_Destroy(s->work);
  DenseVector_Destroy(s->lower);
  DenseVector_Destroy(s->upper);
  DenseVector_Destroy(s->x);
  DenseVector_Destroy(s->bestX);
  IDenseVector_Destroy(s->basis);
  IDenseVector_Destroy(s->bestBasis);
  IDenseVector_Destroy(s->artificialMap);
  IDenseVector_Destroy(s->candidatesUp);
  IDenseVector_Destroy(s->candidatesDown);
  IDenseVector_Destroy(s->closeUp);
  IDenseVector_Destroy(s->closeDown);
  IDenseVector_Destroy(s->visitCount);
  Memory_Free(s);
  lemkeState = NULL;
}

void Lemke_Destroy(void) {
  Lemke_State *s = lemkeState;
  if (s == NULL) return;
  s->references -= 1;
  if (s->references >= 1) return;
  FreeState(s);
  Workspace_Destroy();
}

int Lemke_References(void) { return lemkeState != NULL ? lemkeState->references : 0; }

void Lemke_RestoreReferences(int count) {
  if (lemkeRunTimer != NULL) {
    void *timer = lemkeRunTimer;
    lemkeRunTimer = NULL;
    Timer_Destroy(timer);
  }
  lemkeRunReference = 0;
  Lemke_StartVector = NULL;
  Lemke_State *s = lemkeState;
  if (s == NULL) return;
  if (count >= 1) {
    s->references = count;
    s->basisHandle = NULL;  // the pool's members go with the solve (Lemke_Run fetches it)
  } else {
    FreeState(s);
  }
}

// ---------------------------------------------------------------------------
// Basis repair.

// Row index of the single entry of column j of A (0 when the column does not
// hold exactly one entry).
static int Lemke_SingleEntryRow(const SparseMatrix *A, int j) {
  if (IDenseVector_Value(SparseMatrix_GetLenArray(A), j) != 1) return 0;
  int start = IDenseVector_Value(SparseMatrix_GetColArray(A), j);
  return IDenseVector_Value(SparseMatrix_GetRowArray(A), start);
}

int Lemke_Factor(LCP *model) {
  Lemke_State *s = lemkeState;
  const int n = s->n;
  const int passes = LemkeOptions[OPT_LEMKE_RANK_DEFICIENCY_ITERATIONS].intValue;
  IDenseVector *basis = s->basis;

  for (int pass = 0; pass < passes; ++pass) {
    int k = Basis_NumSingular(s->basisHandle);

    int mode = (BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue ? 3 : 2) & s->outputMode;
    if (mode != 0) {
      Output_Printf(mode, "Lemke: Factor: %d singularities.\n", k);
      for (int j = 1; j <= k; ++j) {
        int row = 0, position = 0;
        char name[256];
        Basis_GetSingular(s->basisHandle, j, &row, &position);
        // The constraint named is the variable of the column at the basis
        // position equal to the reported row.
        int constraint = 1;
        if (row >= 1 && row <= n) constraint = ((IDenseVector_Value(basis, row) - 1) % n) + 1;
        name[0] = '\0';
        LCP_GetConstraintName(model, constraint, name, (int)sizeof(name));
        name[sizeof(name) - 1] = '\0';
        Output_Printf(mode, "Crash: Factor: singular constraint: %s\n", name);
      }
      s->outputUsed |= mode;
    }

    int slackChange = 0, identityArtificials = 0, movedArtificials = 0;
    for (int j = 1; j <= k; ++j) {
      int row = 0, position = 0;
      Basis_GetSingular(s->basisHandle, j, &row, &position);
      int col = IDenseVector_Value(basis, position);
      if (col == row) {
        // A z column whose variable is the reported row: its slack at the
        // bound where z sits, else its own artificial.
        if (DenseVector_Value(s->x, col) == DenseVector_Value(s->lower, col)) {
          IDenseVector_SetValue(basis, position, n + col);
          slackChange += 1;
        } else if (DenseVector_Value(s->x, col) == DenseVector_Value(s->upper, col)) {
          IDenseVector_SetValue(basis, position, 2 * n + col);
          slackChange += 1;
        } else {
          IDenseVector_SetValue(basis, position, 3 * n + col);
          IDenseVector_SetValue(s->artificialMap, col, col);
          identityArtificials += 1;
        }
      } else {
        if (col > 3 * n) {
          Warning("Artificial causes problem.\n");
          return 0;
        }
        int i = col;
        if (col > 2 * n) {
          i = col - 2 * n;
        } else if (col > n) {
          i = col - n;
        }
        // The artificial of variable i takes the position with its unit
        // entry moved to the reported row; the displaced column comes back
        // when the artificial leaves.  An artificial whose entry is no longer
        // in its own row is already in use (two dependent positions of one
        // variable): the position is left for the next pass.
        if (Lemke_SingleEntryRow(s->A, 3 * n + i) != i) continue;
        IDenseVector_SetValue(basis, position, 3 * n + i);
        IDenseVector_SetValue(s->artificialMap, i, col);
        SparseMatrix_RPermElement(s->A, i, 3 * n + i, row);
        movedArtificials += 1;
      }
    }

    Warning("Slack change            : %d\n", slackChange);
    Warning("Artificial identity cols: %d\n", identityArtificials);
    Warning("Artificial          cols: %d\n", movedArtificials);
    Warning("Total Artificials       : %d\n", identityArtificials + movedArtificials);

    if (Basis_Factor(s->basisHandle, s->A, basis) == 0) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Driver.

// Starting column code of variable j from its status s, value, bounds and
// F_j: 1 z basic, 2 artificial, 3 w basic, 4 v basic.
static int Lemke_ConvertStatus(int status, double x, double l, double u, double F) {
  if (status < 0 || status > 4) status = 0;  // codes outside 0-4: none given
  if (x == l) {
    switch (status) {
      case 0: return F > 0.0 ? 3 : 1;
      case 1: return 1;
      case 4: Warning("Inconsistent Basis.\n"); return 3;
      default: return 3;
    }
  }
  if (x == u) {
    switch (status) {
      case 0: return F < 0.0 ? 4 : 1;
      case 1: return 1;
      case 3: Warning("Inconsistent Basis.\n"); return 4;
      default: return 4;
    }
  }
  switch (status) {
    case 0:
    case 1: return 1;
    case 2: return 2;
    default: Warning("Inconsistent Basis.\n"); return 2;
  }
}

static void Lemke_DumpModel(int mode) {
  Lemke_State *s = lemkeState;
  const int n = s->n;
  Output_Printf(mode, "Pivotal method called: LCP follows.\n");
  Output_Printf(mode, "Dimension: %d\n", n);
  Output_Printf(mode, "t: % 5.4e\n", 0.0);
  Output_Printf(mode, "q:\n");
  DenseVector_Display(s->q, mode);
  Output_Printf(mode, "\n");
  Output_Printf(mode, "M (row, col, val):\n");
  SparseMatrix_Display(s->A, mode);
  Output_Printf(mode, "\n");
  for (int i = 1; i <= n; ++i) {
    Output_Printf(mode, "z[%5d] = % .5e   w[%5d] = % .5e   v[%5d] = % .5e\n", i, DenseVector_Value(s->x, i), i,
                  DenseVector_Value(s->x, n + i), i, DenseVector_Value(s->x, 2 * n + i));
  }
  Output_Printf(mode, "\n");
  for (int i = 1; i <= n; ++i) {
    Output_Printf(mode, "l[%5d] = % .10e   u[%5d] = % .10e\n", i, DenseVector_Value(s->lower, i), i,
                  DenseVector_Value(s->upper, i));
  }
  Output_Printf(mode, "\nBasics:\n");
  IDenseVector_Display(s->basis, mode);
  s->outputUsed |= mode;
}

// Builds the extended system of the current model in the state: A = [M -I I I],
// q, bounds and values of all 4n+1 columns, the converted starting basis.
// On return work holds F = M x + q at the projected point.
static void Lemke_Setup(LCP *model) {
  Lemke_State *s = lemkeState;
  const int n = s->n;
  const double infinity = GeneralOptions[OPT_INFINITY].doubleValue;

  SparseMatrix_Clone(s->A, LCP_GetM(model), NULL, NULL, 0);
  DenseVector_Clone(s->q, LCP_GetQ(model), NULL);
  DenseVector_Clone(s->lower, LCP_GetLowerBounds(model), NULL);
  DenseVector_Clone(s->upper, LCP_GetUpperBounds(model), NULL);
  DenseVector_Clone(s->x, LCP_GetPoint(model), NULL);
  IDenseVector_Clone(s->basis, LCP_GetBasis(model), NULL);

  DenseVector_Mid(s->x, s->x, s->lower, s->upper);
  SparseMatrix_MultVector(s->work, s->A, s->x, s->q);

  DenseVector_AppendZeros(s->x, 3 * n);
  DenseVector_AppendValue(s->x, 1, 1.0);
  DenseVector_AppendZeros(s->lower, 2 * n);
  DenseVector_AppendValue(s->lower, n, LemkeOptions[OPT_LEMKE_ARTIFICIAL_MINIMUM].doubleValue);
  DenseVector_AppendValue(s->lower, 1, 0.0);
  DenseVector_AppendValue(s->upper, 2 * n, infinity);
  DenseVector_AppendValue(s->upper, n, LemkeOptions[OPT_LEMKE_ARTIFICIAL_MAXIMUM].doubleValue);
  DenseVector_AppendValue(s->upper, 1, infinity);
  s->rows = n;
  s->cols = 4 * n + 1;
  IDenseVector_Zero(s->artificialMap, n);

  int artificials = 0;
  for (int j = 1; j <= n; ++j) {
    double l = DenseVector_Value(s->lower, j);
    double u = DenseVector_Value(s->upper, j);
    if (l > u) Error("Lemke: incorrect bound value.\n");
    double F = DenseVector_Value(s->work, j);
    int code = Lemke_ConvertStatus(IDenseVector_Value(s->basis, j), DenseVector_Value(s->x, j), l, u, F);
    switch (code) {
      case 1:
        IDenseVector_SetValue(s->basis, j, j);
        break;
      case 3:
        IDenseVector_SetValue(s->basis, j, n + j);
        if (F > 0.0) DenseVector_SetValue(s->x, n + j, F);
        break;
      case 4:
        IDenseVector_SetValue(s->basis, j, 2 * n + j);
        if (F < 0.0) DenseVector_SetValue(s->x, 2 * n + j, -F);
        break;
      default:
        IDenseVector_SetValue(s->basis, j, 3 * n + j);
        IDenseVector_SetValue(s->artificialMap, j, j);
        artificials += 1;
        break;
    }
  }
  if (artificials != 0) Warning("Artificials: %d\n", artificials);

  int mode = s->outputMode & 3;
  if (LemkeOptions[OPT_OUTPUT_LINEAR_MODEL].boolValue && mode != 0) Lemke_DumpModel(mode);

  SparseMatrix_AppendNegIdentity(s->A, n);
  SparseMatrix_AppendIdentity(s->A, n);
  SparseMatrix_AppendIdentity(s->A, n);
  s->matrixNonzeros = SparseMatrix_GetNonzeros(s->A);
}

// Turns the final basis into the model's point and basis statuses (built in
// bestX and bestBasis) and hands them to the model.  singular: the basis
// cannot be solved with, so the stored basic values are used as they are.
static void Lemke_Finish(LCP *model, int singular) {
  Lemke_State *s = lemkeState;
  const int n = s->n;
  DenseVector *bx = s->bestX;

  DenseVector_Clone(bx, s->x, NULL);
  for (int k = 1; k <= n; ++k) {
    int col = IDenseVector_Value(s->basis, k);
    int i;
    if (col <= n) {
      i = col;
    } else if (col <= 2 * n) {
      i = col - n;
      DenseVector_SetValue(bx, i, DenseVector_Value(s->lower, i));
    } else if (col <= 3 * n) {
      i = col - 2 * n;
      DenseVector_SetValue(bx, i, DenseVector_Value(s->upper, i));
    } else if (col <= 4 * n) {
      i = col - 3 * n;
    } else {
      continue;  // t basic
    }
    if (col <= n) DenseVector_SetValue(bx, i, 0.0);
    DenseVector_SetValue(bx, n + i, 0.0);
    DenseVector_SetValue(bx, 2 * n + i, 0.0);
    DenseVector_SetValue(bx, 3 * n + i, 0.0);
  }

  if (singular) {
    DenseVector_Clone(s->bestXB, s->xB, NULL);
  } else {
    SparseMatrix_MultVector(s->work, s->A, bx, s->q);
    DenseVector_Negate(s->work);
    Basis_Solve(s->basisHandle, s->bestXB, s->work);
  }

  for (int k = 1; k <= n; ++k) {
    int col = IDenseVector_Value(s->basis, k);
    double b = DenseVector_Value(s->bestXB, k);
    DenseVector_SetValue(bx, col, b);
    if (col <= n) {
      if (b < DenseVector_Value(s->lower, col)) DenseVector_SetValue(bx, col, DenseVector_Value(s->lower, col));
      if (b > DenseVector_Value(s->upper, col)) DenseVector_SetValue(bx, col, DenseVector_Value(s->upper, col));
    }
  }

  IDenseVector_Fill(s->bestBasis, n, 0);
  for (int k = 1; k <= n; ++k) {
    int col = IDenseVector_Value(s->basis, k);
    if (col == 4 * n + 1) col = s->pivot.leaving;
    if (col > 3 * n && col <= 4 * n) col = IDenseVector_Value(s->artificialMap, col - 3 * n);
    if (col >= 1 && col <= n) {
      IDenseVector_SetValue(s->bestBasis, col, 1);
    } else if (col > n && col <= 2 * n) {
      IDenseVector_SetValue(s->bestBasis, col - n, 3);
    } else if (col > 2 * n && col <= 3 * n) {
      IDenseVector_SetValue(s->bestBasis, col - 2 * n, 4);
    } else {
      Error("Bad basic variable.\n");
    }
  }

  DenseVector_SetDimension(bx, n);
  LCP_Finish(model, bx, s->bestBasis);
  DenseVector_SetDimension(bx, 4 * n + 1);
}

Lemke_Status Lemke_Run(LCP *model, Information *info, void *jobTimer) {
  void *timer = Timer_Create();
  lemkeRunTimer = timer;
  Timer_Start(timer);

  LCP_Start(model, 0);
  const int n = LCP_GetNumVariables(model);
  const int nnz = LCP_GetNumNonzeros(model);

  Lemke_State *s = Lemke_Create(n, nnz);
  lemkeRunReference = 1;
  s->pivotCount = 0;  // an interrupt before the first pivot finds none
  s->basisHandle = Workspace_GetBasis();
  s->n = n;
  s->nnz = nnz;
  s->jobTimer = jobTimer;
  s->basisStart = info->basisStart;
  s->pointStart = info->pointStart;
  s->outputMode = info->outputMode;
  s->basisStartUsed = info->basisStart;
  s->pointStartUsed = info->pointStart;
  s->outputUsed = 0;
  s->logUsed = 0;

  Lemke_Setup(model);
  Lemke_Start(model, s->work);
  Lemke_Status status = Lemke_Solve();

  info->basisStartUsed = s->basisStartUsed;
  info->pointStartUsed = s->pointStartUsed;
  info->outputUsed = s->outputUsed | s->logUsed;
  info->majorIterations = s->pivotCount;

  int singular = (status == LEMKE_SINGULAR);
  if (LemkeOptions[OPT_LEMKE_RETURN_BEST_POINT].boolValue &&
      s->bestT < GeneralOptions[OPT_INFINITY].doubleValue && s->pivot.tNew > s->bestT) {
    DenseVector_Clone(s->xB, s->bestXB, NULL);
    DenseVector_Clone(s->x, s->bestX, NULL);
    IDenseVector_Clone(s->basis, s->bestBasis, NULL);
    s->pivot = s->bestPivot;
    if (Basis_Factor(s->basisHandle, s->A, s->basis) != 0) {
      Output_Printf(1, "Basis not invertible at best point.\n");
      singular = 1;
    }
  }

  Lemke_Finish(model, singular);

  lemkeRunReference = 0;
  Lemke_Destroy();
  info->seconds = Timer_Query(timer);
  lemkeRunTimer = NULL;
  Timer_Destroy(timer);
  return status;
}

void Lemke_Abandon(void) {
  lemkeState = NULL;
  lemkeRunTimer = NULL;
  lemkeRunReference = 0;
  Lemke_StartVector = NULL;
}

int Lemke_AbortRun(void) {
  int pivots = 0;
  if (lemkeRunReference) {
    pivots = lemkeState->pivotCount;
    lemkeRunReference = 0;
    Lemke_Destroy();
  }
  if (lemkeRunTimer != NULL) {
    void *timer = lemkeRunTimer;
    lemkeRunTimer = NULL;
    Timer_Destroy(timer);
  }
  return pivots;
}
