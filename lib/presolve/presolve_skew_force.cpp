// Forcing and redundant skew rows: the activity bounds of a row over the
// bounds of its variables against its right-hand side.
#include "core/error.h"
#include "core/workspace.h"
#include "presolve/presolve_skew_passes.h"
#include "presolve/presolve_state.h"
#include "tolmir_error.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

// Compares the range that a row's activity can take with its right-hand side, and turns the
// outcome into fixings or an infeasible verdict. Force_Constraints fills the activity vectors,
// then Skew_RowCases sorts the rows still marked in check through Skew_RowCase and hands forcing
// and redundant ones to the callbacks in SkewRowActions. The implied and recursive passes reuse
// that sweep with callbacks of their own. Fixings do not update the activity, so it is computed
// again between rounds.
SkewActivity Skew_Activity(int lo, int hi, int rhs, int loInf, int hiInf) {
  SkewActivity a;
  a.lo = Workspace_GetVector(lo);
  a.hi = Workspace_GetVector(hi);
  a.rhs = Workspace_GetVector(rhs);
  a.loInf = Workspace_GetIntVector(loInf);
  a.hiInf = Workspace_GetIntVector(hiInf);
  return a;
}

void Skew_ComputeActivity(MCP *mcp, int rowClass, const DenseVector *lower, const DenseVector *upper,
                          const SkewActivity &a) {
  Presolve_RowActivity(mcp, rowClass, lower, upper, a.lo, a.hi, a.rhs, a.loInf, a.hiInf);
}

SkewRowCase Skew_RowCase(const SkewView &v, int i, const SkewActivity &act, SkewRowBounds *out) {
  const bool lowInfinite = IDenseVector_Value(act.loInf, i) != 0;
  const bool highInfinite = IDenseVector_Value(act.hiInf, i) != 0;
  // Returns with *out unset, so a caller may read the bounds only after an infeasible verdict.
  if (lowInfinite && highInfinite) return ROW_KEEP;
  const double b = DenseVector_Value(act.rhs, i);
  // An infinite side becomes -v.inf or v.inf, which keeps the tests on that side from firing and
  // lets the fmax below pick the finite side.
  const double l = lowInfinite ? -v.inf : DenseVector_Value(act.lo, i);
  const double h = highInfinite ? v.inf : DenseVector_Value(act.hi, i);
  out->rhs = b;
  out->lo = l;
  out->hi = h;
  // A row that fails its test by no more than the solve tolerates is left
  // to the solver.
  const SkewRowCase infeasible = Skew_Tolerated(fmax(b - h, l - b)) ? ROW_KEEP : ROW_INFEASIBLE;
  if (v.Free(i)) {
    out->kind = 0;
    if (b - SKEW_TOL > h || l > b + SKEW_TOL) return infeasible;
    if (l >= b - SKEW_TOL) return ROW_FORCE_LOW;
    if (h <= b + SKEW_TOL) return ROW_FORCE_HIGH;
  } else if (v.LowerInfinite(i)) {
    // With b = 4, an activity range of [4, 9] forces the row low, [1, 4] makes it redundant and
    // [1, 9] keeps it. A range of [4, 4] meets both tests, and forcing wins because it comes
    // first.
    out->kind = 1;
    if (l > b + SKEW_TOL) return infeasible;
    if (l >= b - SKEW_TOL) return ROW_FORCE_LOW;
    if (h <= b + SKEW_TOL) return ROW_REDUNDANT_UPPER;
  } else if (v.UpperInfinite(i)) {
    out->kind = 2;
    if (h < b - SKEW_TOL) return infeasible;
    if (h <= b + SKEW_TOL) return ROW_FORCE_HIGH;
    if (l >= b - SKEW_TOL) return ROW_REDUNDANT_LOWER;
  } else {
    // Kind 3 has no entry in the three-element kinds tables. That holds because this branch never
    // returns the infeasible verdict, the only one that leads to Skew_ReportInfeasible.
    out->kind = 3;
    if (h <= b + SKEW_TOL) return ROW_NEVER_POSITIVE;
    if (l >= b - SKEW_TOL) return ROW_NEVER_NEGATIVE;
  }
  return ROW_KEEP;
}

void Skew_ReportInfeasible(MCP *mcp, const char *const kinds[3], const char *qualifier, int i,
                           const SkewRowBounds &r) {
  char name[256];
  Skew_RowName(mcp, i, name, (int)sizeof name);
  // The figures in parentheses are activity minus right-hand side: rhs 4 with a greatest activity
  // of 3 prints -1 after ub.
  Output_Printf(OUTPUT_LOG, "%s (%s): %sinfeasible: rhs: %5.4e lb: %5.4e(%5.4e) ub: %5.4e(%5.4e)\n",
                kinds[r.kind], name, qualifier, r.rhs, r.lo, r.lo - r.rhs, r.hi, r.hi - r.rhs);
}

const char *const kSkewRowKinds[3] = {"Equality", "LE inequality", "GE inequality"};

// Fixes row i's own variable (kind 0: at l_i, else u_i, else 0) and every
// variable of the row at the bound that attains the row's least (low) or
// greatest activity (kind 1); counts each fixing.
static void ForceRow(MCP *mcp, int group, int i, bool low, int *count) {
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
    // For the least activity of 2x - 3y with x in [1, 5] and y in [0, 4], x goes to its lower
    // bound 1 and y to its upper bound 4, giving -10.
    if ((a > 0) == low && !v.LowerInfinite(h)) {
      value = v.L[h - 1];
    } else if ((a > 0) != low && !v.UpperInfinite(h)) {
      value = v.U[h - 1];
    } else {
      // Reached when the bound needed is infinite. Callers whose verdict rests on implied bounds
      // must therefore make those explicit first, as ImpliedForce and RecursiveForce do.
      Error(TOLMIR_INTERNAL_FORMAT, "Presolve_Skew", __LINE__, low ? "Force_Lower" : "Force_Upper",
            "cannot happen");
      return;
    }
    *count += 1;
    Presolve_FixVariableRow(mcp, group, i, UNDO_BOUNDS, h, value);
    // Takes row h out of the sweep too, since Skew_RowCases only examines rows whose check is 1.
    v.check[h - 1] = 0;
  }
  v.check[i - 1] = 0;
}

void Force_Lower(MCP *mcp, int group, int i, int *count) { ForceRow(mcp, group, i, true, count); }
void Force_Upper(MCP *mcp, int group, int i, int *count) { ForceRow(mcp, group, i, false, count); }

void Skew_FixRedundant(MCP *mcp, int group, int i, int kind, double bound, int *redundant) {
  Presolve_FixVariableRow(mcp, group, i, kind, i, bound);
  *redundant += 1;
  Skew_View(mcp).check[i - 1] = 0;
}

int Skew_RowCases(MCP *mcp, int group, int rowClass, const SkewActivity &act, const SkewRowActions &actions,
                  int *forced, int *redundant, int *changes) {
  const int n = mcp->fullN;
  const int *types = IDenseVector_Array(mcp->fullRowTypes);
  for (int i = 1; i <= n; i++) {
    // Taken anew for each row because the actions on earlier rows change bounds and check, while
    // act stays as it was before the sweep.
    SkewView v = Skew_View(mcp);
    if (v.check[i - 1] != 1 || v.Fixed(i) || (rowClass != 0 && types[i - 1] != rowClass)) continue;
    SkewRowBounds r;
    const SkewRowCase verdict = Skew_RowCase(v, i, act, &r);
    switch (verdict) {
      case ROW_KEEP:
        break;
      case ROW_INFEASIBLE:
        Skew_ReportInfeasible(mcp, actions.kinds, actions.qualifier, i, r);
        return TERMINATION_INFEASIBLE;
      case ROW_FORCE_LOW:
      case ROW_FORCE_HIGH:
        actions.force(mcp, group, i, verdict == ROW_FORCE_LOW, forced, changes);
        break;
      case ROW_REDUNDANT_UPPER:
      case ROW_REDUNDANT_LOWER:
        // One action serves both verdicts, as Skew_DropRedundant finds the finite bound itself.
        actions.redundant(mcp, group, i, redundant, changes);
        break;
      case ROW_NEVER_POSITIVE:
        // The activity never exceeds the right-hand side, so the row's own variable goes to its
        // upper bound; the opposite case below uses the lower one.
        Skew_FixRedundant(mcp, group, i, UNDO_BOUNDS, v.U[i - 1], redundant);
        break;
      case ROW_NEVER_NEGATIVE:
        Skew_FixRedundant(mcp, group, i, UNDO_BOUNDS, v.L[i - 1], redundant);
        break;
    }
  }
  return TERMINATION_CONTINUE;
}

void Skew_DropRedundant(MCP *mcp, int group, int i, int *redundant) {
  // Reads the current bounds, which the implied passes may have tightened just before. A variable
  // with two finite or two infinite bounds is left alone and not counted.
  SkewView v = Skew_View(mcp);
  if (v.LowerInfinite(i) && !v.UpperInfinite(i))
    Skew_FixRedundant(mcp, group, i, UNDO_RESOLVE_ROW, v.U[i - 1], redundant);
  else if (v.UpperInfinite(i) && !v.LowerInfinite(i))
    Skew_FixRedundant(mcp, group, i, UNDO_RESOLVE_ROW, v.L[i - 1], redundant);
}

static void PlainForce(MCP *mcp, int group, int i, bool low, int *forced, int *) {
  ForceRow(mcp, group, i, low, forced);
}

static void PlainRedundant(MCP *mcp, int group, int i, int *redundant, int *) {
  Skew_DropRedundant(mcp, group, i, redundant);
}

int Force_Constraints(MCP *mcp, int group, int *forced, int *redundant, int *changes) {
  *forced = *redundant = *changes = 0;
  // These are the slots ImpliedLoop reads first, without computing them itself.
  const SkewActivity act = Skew_Activity(1, 2, 3, 4, 5);
  const SkewRowActions actions = {kSkewRowKinds, "", PlainForce, PlainRedundant};
  for (;;) {
    Presolve_CheckLimits();
    const int before = *forced + *redundant;
    Skew_ComputeActivity(mcp, 0, mcp->L, mcp->U, act);
    const int code = Skew_RowCases(mcp, group, 0, act, actions, forced, redundant, changes);
    if (code != TERMINATION_CONTINUE) return code;
    // Stopping only after a round without reductions leaves the activity in step with the bounds.
    if (*forced + *redundant == before) return TERMINATION_CONTINUE;
  }
}
