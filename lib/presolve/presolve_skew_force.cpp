// Forcing and redundant skew rows: the activity bounds of a row over the
// bounds of its variables against its right-hand side.
#include "core/error.h"
#include "core/workspace.h"
#include "presolve/presolve_skew_passes.h"
#include "presolve/presolve_state.h"
#include "tolmir_error.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

namespace {

// Workspace slots of the activities.
enum { SLOT_LO = 1, SLOT_HI = 2, SLOT_RHS = 3, SLOT_LO_INF = 4, SLOT_HI_INF = 5 };

// Fixes row i's own variable (kind 0: at l_i, else u_i, else 0) and every
// variable of the row at the bound that attains the row's least (low) or
// greatest activity (kind 1); counts each fixing.
void ForceRow(MCP *mcp, int group, int i, bool low, int *count) {
  SkewView v = Skew_View(mcp);
  *count += 1;
  const double zi = !v.LowerInfinite(i) ? v.L[i - 1] : (!v.UpperInfinite(i) ? v.U[i - 1] : 0.0);
  Presolve_FixVariableRow(mcp, group, i, UNDO_RESOLVE_ROW, i, zi);
  v = Skew_View(mcp);
  const int start = v.rowStart[i - 1];
  for (int q = start; q < start + v.rowLength[i - 1]; q++) {
    const int p = v.rowEntries[q - 1];
    const int h = v.entryColumn[p - 1];
    const double a = v.value[p - 1];
    if (!(a > SKEW_TOL || a < -SKEW_TOL) || v.Fixed(h)) continue;
    double value;
    if ((a > 0) == low && !v.LowerInfinite(h)) {
      value = v.L[h - 1];
    } else if ((a > 0) != low && !v.UpperInfinite(h)) {
      value = v.U[h - 1];
    } else {
      Error(TOLMIR_INTERNAL_FORMAT, "Presolve_Skew", __LINE__, low ? "Force_Lower" : "Force_Upper",
            "cannot happen");
      return;
    }
    *count += 1;
    Presolve_FixVariableRow(mcp, group, i, UNDO_BOUNDS, h, value);
    v.check[h - 1] = 0;
  }
  v.check[i - 1] = 0;
}

void Infeasible(MCP *mcp, const char *kind, int i, double rhs, double lo, double hi) {
  char name[256];
  Skew_RowName(mcp, i, name, (int)sizeof name);
  Output_Printf(OUTPUT_LOG, "%s (%s): infeasible: rhs: %5.4e lb: %5.4e(%5.4e) ub: %5.4e(%5.4e)\n", kind, name, rhs,
                lo, lo - rhs, hi, hi - rhs);
}

void Redundant(MCP *mcp, int group, int i, int kind, double bound, int *redundant) {
  Presolve_FixVariableRow(mcp, group, i, kind, i, bound);
  *redundant += 1;
  Skew_View(mcp).check[i - 1] = 0;
}

}  // namespace

int Force_Constraints(MCP *mcp, int group, int *forced, int *redundant, int *changes) {
  *forced = *redundant = *changes = 0;
  DenseVector *lo = Workspace_GetVector(SLOT_LO);
  DenseVector *hi = Workspace_GetVector(SLOT_HI);
  DenseVector *rhs = Workspace_GetVector(SLOT_RHS);
  IDenseVector *loInf = Workspace_GetIntVector(SLOT_LO_INF);
  IDenseVector *hiInf = Workspace_GetIntVector(SLOT_HI_INF);
  for (;;) {
    const int before = *forced + *redundant;
    Presolve_RowActivity(mcp, 0, mcp->L, mcp->U, lo, hi, rhs, loInf, hiInf);
    const int n = mcp->fullN;
    for (int i = 1; i <= n; i++) {
      SkewView v = Skew_View(mcp);
      if (v.check[i - 1] != 1 || v.Fixed(i)) continue;
      const bool lowInfinite = IDenseVector_Value(loInf, i) != 0;
      const bool highInfinite = IDenseVector_Value(hiInf, i) != 0;
      if (lowInfinite && highInfinite) continue;
      const double b = DenseVector_Value(rhs, i);
      const double l = lowInfinite ? -v.inf : DenseVector_Value(lo, i);
      const double h = highInfinite ? v.inf : DenseVector_Value(hi, i);
      if (v.Free(i)) {
        if (b - SKEW_TOL > h || l > b + SKEW_TOL) {
          Infeasible(mcp, "Equality", i, b, l, h);
          return TERMINATION_INFEASIBLE;
        }
        if (l >= b - SKEW_TOL) ForceRow(mcp, group, i, true, forced);
        else if (h <= b + SKEW_TOL) ForceRow(mcp, group, i, false, forced);
      } else if (v.LowerInfinite(i)) {
        if (l > b + SKEW_TOL) {
          Infeasible(mcp, "LE inequality", i, b, l, h);
          return TERMINATION_INFEASIBLE;
        }
        if (l >= b - SKEW_TOL) ForceRow(mcp, group, i, true, forced);
        else if (h <= b + SKEW_TOL) Redundant(mcp, group, i, UNDO_RESOLVE_ROW, v.U[i - 1], redundant);
      } else if (v.UpperInfinite(i)) {
        if (h < b - SKEW_TOL) {
          Infeasible(mcp, "GE inequality", i, b, l, h);
          return TERMINATION_INFEASIBLE;
        }
        if (h <= b + SKEW_TOL) ForceRow(mcp, group, i, false, forced);
        else if (l >= b - SKEW_TOL) Redundant(mcp, group, i, UNDO_RESOLVE_ROW, v.L[i - 1], redundant);
      } else if (h <= b + SKEW_TOL) {
        Redundant(mcp, group, i, UNDO_BOUNDS, v.U[i - 1], redundant);
      } else if (l >= b - SKEW_TOL) {
        Redundant(mcp, group, i, UNDO_BOUNDS, v.L[i - 1], redundant);
      }
    }
    if (*forced + *redundant == before) return TERMINATION_CONTINUE;
  }
}
