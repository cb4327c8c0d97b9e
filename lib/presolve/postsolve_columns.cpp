// Undo of the column reductions.
#include "presolve/postsolve_columns.h"

#include "core/evaluation.h"
#include "core/mcp.h"
#include "presolve/postsolve.h"
#include "presolve/presolve_solve_two.h"
#include "presolve/presolve_state.h"
#include "tolmir_error.h"
#include "tolmir_solver.h"

// Restores the record's bounds (the value is moved by the caller).
static void Restore(MCP *mcp, const StackRecord *record) {
  DenseVector_SetValue(mcp->L, record->column, record->lower);
  DenseVector_SetValue(mcp->U, record->column, record->upper);
}

static double FOf(MCP *mcp, int i) {
  return DenseVector_Value(Evaluation_GetF(mcp->evaluation), i);
}

extern "C" void Postsolve_OneColumn(MCP *mcp, const StackRecord *record) {
  const int c = record->column;
  Restore(mcp, record);
  double a = 0.0;
  if (record->type == UNDO_SINGLETON_COLUMN) {
    double l, u, a2;
    int r = 0, r2;
    Presolve_ColEntries(mcp, c, &a, &r, &l, &u, &a2, &r2, &l, &u);
    if (r != c) {
      Warning("Error during postsolve: column %d lost its diagonal entry\n", c);
      return;
    }
  }
  const double x = DenseVector_Value(mcp->X, c);
  int count = 0;
  double values[3];
  // F here is only as exact as the working solution: the tests of the
  // solve take the tolerance the solution was found with.
  const double zerotol = Presolve_LoosenZeroTolerance();
  const int solved = SolveOne(a, FOf(mcp, c) - a * x, record->lower, record->upper, &count, values);
  Presolve_SetZeroTolerance(zerotol);
  if (solved != PRESOLVE_SOLVED || count == 0) {
    Warning("Error during postsolve: problem infeasible.\n");
    return;
  }
  Postsolve_SetVariable(mcp, c, values[0]);
}

// The entries of column c in rows r1 and r2 (0 when absent) among its
// qualifying entries; false when one lies in another row.
static bool ColumnPair(MCP *mcp, int c, int r1, int r2, double *in1, double *in2) {
  double a[2] = {0.0, 0.0}, l, u;
  int r[2] = {0, 0};
  *in1 = *in2 = 0.0;
  const int two = Presolve_ColEntries(mcp, c, &a[0], &r[0], &l, &u, &a[1], &r[1], &l, &u);
  for (int k = 0; k < (two ? 2 : (r[0] != 0 ? 1 : 0)); k++) {
    if (r[k] == r1)
      *in1 = a[k];
    else if (r[k] == r2)
      *in2 = a[k];
    else
      return false;
  }
  return true;
}

// The projection of v onto the interval between a and b.
static double Clip(double v, double a, double b) {
  const double lo = a < b ? a : b, hi = a < b ? b : a;
  return v < lo ? lo : (v > hi ? hi : v);
}

extern "C" int Postsolve_TwoCol(MCP *mcp, const StackRecord *first, const StackRecord *second) {
  const int c1 = first->column, c2 = second->column;
  Restore(mcp, first);
  Restore(mcp, second);
  double m11, m21, m12, m22;
  if (!ColumnPair(mcp, c1, c1, c2, &m11, &m21) || !ColumnPair(mcp, c2, c1, c2, &m12, &m22)) {
    Warning("Error during postsolve: two-column block %d, %d lost its layout\n", c1, c2);
    return TERMINATION_CONTINUE;
  }
  const double X1 = DenseVector_Value(mcp->X, c1), X2 = DenseVector_Value(mcp->X, c2);
  const double q1 = FOf(mcp, c1) - m11 * X1 - m12 * X2;
  const double q2 = FOf(mcp, c2) - m21 * X1 - m22 * X2;
  const double xlo = first->lower, xhi = first->upper, ylo = second->lower, yhi = second->upper;
  int nxl, nxu, nyl, nyu, neq;
  double xl[3], xu[3], yl[3], yu[3], xs[2], ys[2], coeff[3];
  // q1 and q2 are only as exact as the working solution: the block is
  // solved with the tolerance that solution was found with, so that a
  // corner it lies at is not filtered out.
  const double zerotol = Presolve_LoosenZeroTolerance();
  const int solved = SolveTwo(m11, m12, q1, m21, m22, q2, xlo, xhi, ylo, yhi, &nxl, xl, &nxu, xu,
                              &nyl, yl, &nyu, yu, &neq, xs, ys, coeff);
  Presolve_SetZeroTolerance(zerotol);
  if (solved != PRESOLVE_SOLVED) {
    Warning("Error during postsolve: problem infeasible.\n");
    return TERMINATION_CONTINUE;
  }
  double x, y;
  if (nxl != 0) {
    x = xlo;
    y = nxl == -1 ? Clip(X2, xl[0], xl[1]) : xl[0];
  } else if (nxu != 0) {
    x = xhi;
    y = nxu == -1 ? Clip(X2, xu[0], xu[1]) : xu[0];
  } else if (nyl != 0) {
    y = ylo;
    x = nyl == -1 ? Clip(X1, yl[0], yl[1]) : yl[0];
  } else if (nyu != 0) {
    y = yhi;
    x = nyu == -1 ? Clip(X1, yu[0], yu[1]) : yu[0];
  } else {
    switch (neq) {
      case SOLVE_TWO_EQ_POINT:
        x = xs[0];
        y = ys[0];
        break;
      case SOLVE_TWO_EQ_X_FIXED:
        x = xs[0];
        y = Clip(X2, ylo, yhi);
        break;
      case SOLVE_TWO_EQ_Y_FIXED:
        x = Clip(X1, xlo, xhi);
        y = ys[0];
        break;
      case SOLVE_TWO_EQ_LINE_X:
        y = Clip(X2, ys[0], ys[1]);
        x = -(m12 * y + q1) / m11;
        break;
      case SOLVE_TWO_EQ_LINE_Y:
        y = Clip(X2, ys[0], ys[1]);
        x = -(m22 * y + q2) / m21;
        break;
      case SOLVE_TWO_EQ_BOX:
        x = Clip(X1, xlo, xhi);
        y = Clip(X2, ylo, yhi);
        break;
      default:
        Warning("Error during postsolve: problem infeasible.\n");
        return TERMINATION_CONTINUE;
    }
  }
  Postsolve_SetVariable(mcp, c1, x);
  Postsolve_SetVariable(mcp, c2, y);
  return TERMINATION_CONTINUE;
}

extern "C" void Postsolve_DuplicateColumn(MCP *mcp, const StackRecord *record) {
  const int c = record->column, b = record->row;
  const double ratio = record->value;
  Restore(mcp, record);
  const double s = DenseVector_Value(mcp->X, b) + ratio * DenseVector_Value(mcp->X, c);
  const double f = FOf(mcp, c);
  if (f == 0.0) return;
  const double bound = f < 0 ? record->upper : record->lower;
  Postsolve_SetVariable(mcp, c, bound);
  Postsolve_SetVariable(mcp, b, s - ratio * bound);
}
