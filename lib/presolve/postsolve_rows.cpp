// Undo of the merged duplicate-row pairs.
#include "presolve/postsolve_rows.h"

#include "core/mcp.h"
#include "presolve/postsolve.h"
#include "presolve/presolve_row_utils.h"
#include "tolmir_solver.h"

extern "C" int Postsolve_DuplicateRow(MCP *mcp, const StackRecord *kept,
                                      const StackRecord *removed) {
  const int i = kept->column, j = removed->column;
  const double ratio = removed->value;
  const double merged = DenseVector_Value(mcp->X, i);
  // Both bounds go back before the moves below, because Postsolve_SetVariable snaps to them.
  DenseVector_SetValue(mcp->L, i, kept->lower);
  DenseVector_SetValue(mcp->U, i, kept->upper);
  DenseVector_SetValue(mcp->L, j, removed->lower);
  DenseVector_SetValue(mcp->U, j, removed->upper);
  const double xi = Presolve_Project(merged, kept->lower, kept->upper);
  // With merged 7, x_i in [0, 5], ratio 2 and X_j 0, x_i stops at 5 and x_j becomes (7 - 5) / 2 =
  // 1, keeping x_i + 2 * x_j at 7.
  const double xj = Presolve_Project((merged - xi) / ratio + DenseVector_Value(mcp->X, j),
                                     removed->lower, removed->upper);
  // The two moves cancel in F, column j being ratio times column i, unless x_j was clipped.
  Postsolve_SetVariable(mcp, i, xi);
  Postsolve_SetVariable(mcp, j, xj);
  return TERMINATION_CONTINUE;
}
