// Postsolve: the full solution from the working solution and the undo stack.
#include "presolve/postsolve.h"

#include <math.h>
#include <stddef.h>

#include "core/error.h"
#include "core/evaluation.h"
#include "core/general_options.h"
#include "core/mcp.h"
#include "core/mcp_evaluation.h"
#include "core/residual.h"
#include "core/sparse_matrix.h"
#include "core/stack.h"
#include "presolve/postsolve_columns.h"
#include "presolve/postsolve_rows.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_state.h"
#include "tolmir_error.h"
#include "tolmir_output.h"

extern "C" void Postsolve_SetVariable(MCP *mcp, int c, double v) {
  const double zerotol = Presolve_ZeroTolerance();
  const double l = DenseVector_Value(mcp->L, c);
  const double u = DenseVector_Value(mcp->U, c);
  // Snap to a bound within zerotol; a value further outside is kept.
  if (PRESOLVE_EQ(v, l, zerotol)) v = l;
  if (PRESOLVE_EQ(v, u, zerotol)) v = u;
  const double xOld = DenseVector_Value(mcp->X, c);
  DenseVector_SetValue(mcp->X, c, v);
  double *F = DenseVector_Array(Evaluation_GetF(mcp->evaluation));
  const SparseMatrix *J = Evaluation_GetJ(mcp->evaluation);
  const int *row = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  const double *value = DenseVector_Array(SparseMatrix_GetDataArray(J));
  const int first = IDenseVector_Value(SparseMatrix_GetColArray(J), c);
  const int length = IDenseVector_Value(SparseMatrix_GetLenArray(J), c);
  for (int p = first; p < first + length; p++) F[row[p - 1] - 1] += value[p - 1] * (v - xOld);
}

// How a row h whose variable lies within the tolerance of both ends of its
// range (a range narrower than the tolerance, left by tightened bounds) is
// read by the re-solve of a row variable.
enum NarrowReading {
  NARROW_NEARER_END,  // at the end x_h is nearer (the lower one on a tie)
  NARROW_SIGN_OF_F,   // at the end whose sign F_h has (nearer end when F_h = 0)
  NARROW_UNREAD       // not at all: either sign of F_h solves the row for now
};

// The range [*lower, *upper] of x_i within which every row h through column
// i keeps the sign its variable needs (F_h below tol counts as 0), starting
// from the bounds of i, with narrow ranges read as `narrow` says.  Returns
// the number of rows with a narrow range.
static int SolveRowRange(MCP *mcp, int i, NarrowReading narrow, double *lowerOut, double *upperOut) {
  const double tol = GeneralOptions[OPT_CONVERGENCE_TOLERANCE].doubleValue;
  const double *L = DenseVector_Array(mcp->L);
  const double *U = DenseVector_Array(mcp->U);
  const double *X = DenseVector_Array(mcp->X);
  const double *F = DenseVector_Array(Evaluation_GetF(mcp->evaluation));
  const SparseMatrix *J = Evaluation_GetJ(mcp->evaluation);
  const int *row = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  const double *value = DenseVector_Array(SparseMatrix_GetDataArray(J));
  const int first = IDenseVector_Value(SparseMatrix_GetColArray(J), i);
  const int length = IDenseVector_Value(SparseMatrix_GetLenArray(J), i);
  double lower = L[i - 1], upper = U[i - 1];
  const double t = X[i - 1];
  int narrowRows = 0;
  for (int p = first; p < first + length; p++) {
    const int h = row[p - 1];
    const double a = value[p - 1];
    if (L[h - 1] == U[h - 1] || !(fabs(a) > 1e-10)) continue;
    const double f = fabs(F[h - 1]) < tol ? 0.0 : F[h - 1];
    const double w = t - f / a;  // x_i at which F_h vanishes
    bool atLower = X[h - 1] <= L[h - 1] + tol;
    if (atLower && X[h - 1] >= U[h - 1] - tol) {
      narrowRows++;
      if (narrow == NARROW_UNREAD) continue;
      atLower = narrow == NARROW_SIGN_OF_F && f != 0.0 ? f > 0 : X[h - 1] - L[h - 1] <= U[h - 1] - X[h - 1];
    }
    if (atLower) {
      // F_h must stay >= 0.
      if (a > 0)
        lower = fmax(lower, w);
      else
        upper = fmin(upper, w);
    } else if (X[h - 1] >= U[h - 1] - tol) {
      // F_h must stay <= 0.
      if (a > 0)
        upper = fmin(upper, w);
      else
        lower = fmax(lower, w);
    } else {
      lower = fmax(lower, w);
      upper = fmin(upper, w);
    }
  }
  *lowerOut = lower;
  *upperOut = upper;
  return narrowRows;
}

extern "C" void Postsolve_SolveRow(MCP *mcp, int i) {
  const double tol = GeneralOptions[OPT_CONVERGENCE_TOLERANCE].doubleValue;
  const double inf = Presolve_Infinity();
  const double *L = DenseVector_Array(mcp->L);
  const double *U = DenseVector_Array(mcp->U);
  const double *F = DenseVector_Array(Evaluation_GetF(mcp->evaluation));
  // Tightened bounds can leave a range narrower than tol, so that x_h lies
  // within tol of both ends.  Such a row is first read at the end x_h is
  // nearer: read at its lower end while it sits at its upper one, x_h would
  // let x_i give F_h the sign of the lower end, and once the records below
  // widen that end x_h lies at its upper end alone with F_h of the wrong
  // sign.  Where that reading fails (the rows disagree, or x_i would have to
  // leave its own bound against the sign of F_i), the end is not decided by
  // the position: x_h is read at the end whose sign F_h already has, and
  // failing that not at all (until a record widens one end, either sign of
  // F_h solves its row).  When every reading fails, the first stands.
  const double fi = F[i - 1];
  double lower, upper;
  const int narrowRows = SolveRowRange(mcp, i, NARROW_NEARER_END, &lower, &upper);
  auto fails = [&](double lo, double up) {
    return up < lo - tol || (fi > tol && lo > L[i - 1] + tol) || (fi < -tol && up < U[i - 1] - tol);
  };
  if (narrowRows > 0 && fails(lower, upper)) {
    const NarrowReading retry[2] = {NARROW_SIGN_OF_F, NARROW_UNREAD};
    for (int k = 0; k < 2; k++) {
      double lo, up;
      SolveRowRange(mcp, i, retry[k], &lo, &up);
      if (!fails(lo, up)) {
        lower = lo;
        upper = up;
        break;
      }
    }
  }
  if (upper < lower - tol) {
    // The rows disagree: take the midpoint, within the bounds.
    double m = (lower + upper) / 2;
    m = L[i - 1] > m ? L[i - 1] : fmin(U[i - 1], m);
    lower = upper = m;
  }
  if (fi > tol) {
    if (lower <= -inf)
      Warning("Error during postsolve: problem infeasible.\n");
    else
      Postsolve_SetVariable(mcp, i, lower);
  } else if (fi < -tol) {
    if (upper >= inf)
      Warning("Error during postsolve: problem infeasible.\n");
    else
      Postsolve_SetVariable(mcp, i, upper);
  } else {
    Postsolve_SetVariable(mcp, i, lower > -inf ? lower : (upper < inf ? upper : 0.0));
  }
}

// Restores the bounds of the record's variable and moves X into them.
static void RestoreBounds(MCP *mcp, const StackRecord *record) {
  const int c = record->column;
  DenseVector_SetValue(mcp->L, c, record->lower);
  DenseVector_SetValue(mcp->U, c, record->upper);
  const double x = DenseVector_Value(mcp->X, c);
  if (x < record->lower)
    Postsolve_SetVariable(mcp, c, record->lower);
  else if (x > record->upper)
    Postsolve_SetVariable(mcp, c, record->upper);
}

// First entry of row i in row-wise order with |value| > 1e-10 whose variable
// is not fixed: its column (0 when none) and value.
static int FirstRowEntry(MCP *mcp, int i, double *a) {
  const double *L = DenseVector_Array(mcp->L);
  const double *U = DenseVector_Array(mcp->U);
  const double *value = DenseVector_Array(SparseMatrix_GetDataArray(Evaluation_GetJ(mcp->evaluation)));
  const int *rowEntries = IDenseVector_Array(mcp->rowEntries);
  const int *entryColumns = IDenseVector_Array(mcp->entryColumn);
  const int start = IDenseVector_Value(mcp->rowStart, i);
  const int end = start + IDenseVector_Value(mcp->rowLength, i);
  for (int q = start; q < end; q++) {
    const int p = rowEntries[q - 1];
    const int k = entryColumns[p - 1];
    if (L[k - 1] == U[k - 1] || !(fabs(value[p - 1]) > 1e-10)) continue;
    *a = value[p - 1];
    return k;
  }
  return 0;
}

// A variable freed by the duplicate-row pass: its bounds come back; when its
// value lies outside them it moves to the bound and its partner, the row
// variable of the proportional row, takes up the difference.
static void UndoShiftPartner(MCP *mcp, const StackRecord *record) {
  const int c = record->column;
  const int r = record->row;
  DenseVector_SetValue(mcp->L, c, record->lower);
  DenseVector_SetValue(mcp->U, c, record->upper);
  const double d = DenseVector_Value(mcp->X, c);
  if (record->lower <= d && d <= record->upper) return;
  const double b = d < record->lower ? record->lower : record->upper;
  Postsolve_SetVariable(mcp, c, b);
  double a1 = 0.0, a2 = 0.0;
  const int k1 = FirstRowEntry(mcp, c, &a1);
  const int k2 = FirstRowEntry(mcp, r, &a2);
  if (k1 == 0 || k1 != k2)
    Error(TOLMIR_INTERNAL_FORMAT, "Postsolve", __LINE__, "Undo", "c1 == c2");
  const double v = DenseVector_Value(mcp->X, r) + (d - b) * a1 / a2;
  if (v < DenseVector_Value(mcp->L, r) - 1e-10 || v > DenseVector_Value(mcp->U, r) + 1e-10) {
    Warning("Error during postsolve: equations inconsistent\n");
    return;
  }
  Postsolve_SetVariable(mcp, r, v);
}

extern "C" void Postsolve_Undo(MCP *mcp) {
  Stack *stack = mcp->stack;
  if (stack == NULL || stack->total == 0) return;
  StackRecord record;
  Stack_Top(stack, &record);
  int group = record.group;
  const int n = mcp->fullN;
  for (;;) {
    Stack_Pop(stack, &record);
    if (record.type == UNDO_SENTINEL) break;
    if (record.group != group) {
      // The later groups are undone: F again at their final values.
      DenseVector *F = Evaluation_GetF(mcp->evaluation);
      DenseVector_SetDimension(F, n);
      if (mcp->interface.function_evaluation(mcp->interface.data, n, DenseVector_Array(mcp->X),
                                             DenseVector_Array(F)) != 0)
        Output_Printf(OUTPUT_LOG, "Function undefined at new point.\n");
      group = record.group;
    }
    switch (record.type) {
      case UNDO_RESOLVE_ROW:
        RestoreBounds(mcp, &record);
        Postsolve_SolveRow(mcp, record.row);
        break;
      case UNDO_BOUNDS:
        RestoreBounds(mcp, &record);
        break;
      case UNDO_SHIFT_PARTNER:
        UndoShiftPartner(mcp, &record);
        break;
      case UNDO_DUPLICATE_ROW: {
        StackRecord kept;
        Stack_Pop(stack, &kept);
        Postsolve_DuplicateRow(mcp, &kept, &record);
        break;
      }
      case UNDO_EMPTY_COLUMN:
      case UNDO_SINGLETON_COLUMN:
        Postsolve_OneColumn(mcp, &record);
        break;
      case UNDO_TWO_COLUMNS: {
        StackRecord first;
        Stack_Pop(stack, &first);
        Postsolve_TwoCol(mcp, &first, &record);
        break;
      }
      case UNDO_DUPLICATE_COLUMN:
        Postsolve_DuplicateColumn(mcp, &record);
        break;
      default:
        // Only the kinds above are pushed by the reductions in this library;
        // anything else is an inconsistent stack.
        Error(TOLMIR_INTERNAL_FORMAT, "Postsolve", __LINE__, "Undo", "unknown undo record");
    }
    if (stack->total == 0) break;
  }
}

// Domain errors reported by the final evaluation of the last postsolve.
static int g_finalDomainErrors = 0;

extern "C" void MCP_Postsolve(MCP *mcp, int code, const DenseVector *x,
                              const IDenseVector *basis) {
  (void)code;
  g_finalDomainErrors = 0;
  const int n = mcp->n;
  if (n > 0) {
    if (basis == NULL) {
      IDenseVector_Zero(mcp->basis, n);
      basis = mcp->basis;
    }
    if (mcp->removed == 0) {
      DenseVector_Clone(mcp->X, x, NULL);
      IDenseVector_Clone(mcp->B, basis, NULL);
    } else {
      const int *toFull = IDenseVector_Array(mcp->workingToFull);
      double *X = DenseVector_Array(mcp->X);
      int *B = IDenseVector_Array(mcp->B);
      const double *xw = DenseVector_Array(x);
      const int *bw = IDenseVector_Array(basis);
      for (int j = 0; j < n; j++) {
        X[toFull[j] - 1] = xw[j];
        B[toFull[j] - 1] = bw[j];
      }
    }
  }

  if (mcp->fullN > 0) {
    const Presolve_Interface *hooks = &mcp->presolveInterface;
    if (hooks->postsolve_start != NULL) hooks->postsolve_start(hooks->data);
    if (PresolveOptions[OPT_PRESOLVE].boolValue && mcp->jacobianStructureConstant &&
        mcp->presolveArrays)
      Postsolve_Undo(mcp);
    if (hooks->postsolve_end != NULL) hooks->postsolve_end(hooks->data);

    g_finalDomainErrors = Presolve_EvaluateFull(mcp);
    if (mcp->nlpInterface.evaluate != NULL) {
      DenseVector_SetDimension(mcp->nlpGradientFull, mcp->fullN);
      mcp->nlpInterface.evaluate(mcp->nlpInterface.data, mcp->fullN, DenseVector_Array(mcp->X),
                                 1, &mcp->nlpValue, DenseVector_Array(mcp->nlpGradientFull));
    }
    if (mcp->removed > 0) {
      double r = 0.0;
      int index = 0;
      MCP_Residual_FFunction(mcp, 1, 1, mcp->L, mcp->U, mcp->X, mcp->evaluation, &r, &index);
      if (PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue >= 0)
        Output_Printf(OUTPUT_LOG, "Postsolved residual: %5.4e\n", r);
      if (r > 0.001) Warning("Postsolved residual large.\n");
    }
    MCP_RepairBasis(mcp);
  }

  const double *X = DenseVector_Array(mcp->X);
  if (mcp->nlpInterface.finish != NULL) mcp->nlpInterface.finish(mcp->nlpInterface.data, X);
  if (mcp->interface.finish != NULL) mcp->interface.finish(mcp->interface.data, X);
}

extern "C" int Postsolve_CheckSolution(MCP *mcp, int function, double *residual) {
  *residual = 0.0;
  if (mcp->fullN <= 0) return 0;
  if (g_finalDomainErrors != 0) {
    *residual = HUGE_VAL;
    return 2;
  }
  double r = 0.0;
  int index = 0;
  MCP_Residual_FFunction(mcp, (ResidualFunction)function, RESIDUAL_NORM_TWO, mcp->userL,
                         mcp->userU, mcp->X, mcp->evaluation, &r, &index);
  if (function == RESIDUAL_NORMAL_MAP) {
    // The normal map counts x_i == u_i with F_i < 0 (x_i == l_i with F_i >
    // 0) as solved whatever u_i is; a bound at the infinity (where the
    // presolve clamps every bound beyond it) is no bound, and F_i must vanish.
    const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
    const double *L = DenseVector_Array(mcp->userL);
    const double *U = DenseVector_Array(mcp->userU);
    const double *X = DenseVector_Array(mcp->X);
    const double *F = DenseVector_Array(Evaluation_GetF(mcp->evaluation));
    double extra = 0.0;
    for (int i = 0; i < mcp->fullN; i++) {
      if ((U[i] >= inf && X[i] >= U[i] && F[i] < 0.0) || (L[i] <= -inf && X[i] <= L[i] && F[i] > 0.0))
        extra += F[i] * F[i];
    }
    if (extra > 0.0) r = sqrt(r * r + extra);
  }
  *residual = r;
  if (!isfinite(r)) return 2;
  return r <= GeneralOptions[OPT_CONVERGENCE_TOLERANCE].doubleValue ? 0 : 1;
}
