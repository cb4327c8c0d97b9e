// Skew presolve round: identification of the skew rows, the row queue, and
// the iterations of the reduction passes until one changes nothing.
#include "presolve/presolve_skew.h"

#include <math.h>
#include <stdio.h>

#include "core/evaluation.h"
#include "core/idense_vector.h"
#include "core/interrupt.h"
#include "core/sparse_matrix.h"
#include "core/workspace.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_skew_passes.h"
#include "presolve/presolve_state.h"
#include "tolmir_mcp.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

SkewView Skew_View(MCP *mcp) {
  SkewView v;
  static_cast<PresolveView &>(v) = Presolve_View(mcp);
  v.inf = Presolve_Infinity();
  v.check = Presolve_IntSlot(PRESOLVE_SLOT_CHECK);
  return v;
}

void Skew_RowName(MCP *mcp, int i, char *buffer, int length) {
  MCP_GetOriginalConstraintName(mcp, i, buffer, length);
}

// Whether row i is a skew row.  mirror holds zeros on entry and on return.
// The pairs (J_ic, J_ci) of a row whose variable has a finite bound must all
// be skew; a free row's pairs may also be symmetric (the row is then an
// equation whose partner rows see the same coefficients).
static bool IsSkewRow(const SkewView &v, int i, double *mirror, double jactol, double zerotol) {
  bool skew = true;
  const bool bounded = !v.Free(i);
  const int first = v.colStart[i - 1];
  for (int p = first; p < first + v.colLength[i - 1]; p++) {
    const int r = v.row[p - 1];
    if (v.Fixed(r)) continue;
    if (v.type[p - 1] != 0) skew = false;
    else if (PRESOLVE_NE(v.value[p - 1], 0.0, jactol)) mirror[r - 1] = v.value[p - 1];
  }
  if (mirror[i - 1] != 0.0) skew = false;  // a diagonal entry
  const int start = v.rowStart[i - 1];
  for (int q = start; skew && q < start + v.rowLength[i - 1]; q++) {
    const int p = v.rowEntries[q - 1];
    const int c = v.entryColumn[p - 1];
    if (v.Fixed(c)) continue;
    const double a = v.value[p - 1];
    const double t = mirror[c - 1];
    mirror[c - 1] = 0.0;
    if (v.type[p - 1] != 0) {
      skew = false;
      break;
    }
    const bool significant = PRESOLVE_NE(a, 0.0, jactol);
    if (significant != (t != 0.0)) {
      skew = false;
      break;
    }
    if (!significant) continue;
    const bool isSkew = PRESOLVE_EQ(a + t, 0.0, zerotol);
    const bool isSymmetric = PRESOLVE_EQ(a - t, 0.0, zerotol);
    if (!isSkew && (bounded || !isSymmetric)) skew = false;
  }
  // Column i must hold no entry without a partner in row i.
  for (int p = first; p < first + v.colLength[i - 1]; p++) {
    const int r = v.row[p - 1];
    if (mirror[r - 1] != 0.0) {
      skew = false;
      mirror[r - 1] = 0.0;
    }
  }
  return skew;
}

// Marks the skew rows in check[] and queues those with at most 4 active
// entries; returns the number of skew rows.
static int IdentifyAndQueue(MCP *mcp) {
  SkewView v = Skew_View(mcp);
  const int n = v.n;
  const double jactol = Presolve_JacobianTolerance();
  const double zerotol = Presolve_ZeroTolerance();
  IDenseVector_Zero(Workspace_GetIntVector(PRESOLVE_SLOT_CHECK), n);
  DenseVector *mirrorVector = Workspace_GetVector(PRESOLVE_SLOT_SKEW);
  DenseVector_Zero(mirrorVector, n);
  double *mirror = DenseVector_Array(mirrorVector);
  int skewRows = 0;
  for (int i = 1; i <= n; i++) {
    if (v.Fixed(i) || v.rowCount[i - 1] != v.colCount[i - 1]) continue;
    if (IsSkewRow(v, i, mirror, jactol, zerotol)) {
      v.check[i - 1] = 1;
      skewRows++;
    }
  }
  if (skewRows == 0) return 0;
  IDenseVector_Zero(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUED), n);
  int *queued = IDenseVector_Array(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUED));
  Presolve_QueueHead = 1;
  Presolve_QueueCount = 0;
  for (int i = 1; i <= n; i++) {
    if (!v.Fixed(i) && v.check[i - 1] == 1 && v.rowCount[i - 1] <= 4) {
      queued[i - 1] = 1;
      Presolve_QueueAppend(mcp, i);
    }
  }
  return skewRows;
}

extern "C" int Presolve_SkewConstraints(MCP *mcp, int *group) {
  for (;;) {
    if (IdentifyAndQueue(mcp) == 0) return TERMINATION_CONTINUE;
    const int report = Presolve_OutputLevel() >= 0;
    bool changed = false;

    Presolve_CheckLimits();
    int zero = 0, single = 0, twice = 0;
    int code = Simple_Constraints(mcp, *group, &zero, &single, &twice);
    if (code != TERMINATION_CONTINUE) return code;
    if (zero + single + twice > 0) {
      changed = true;
      if (report) Output_Printf(OUTPUT_LOG, "Zero: %5d Single: %5d Double: %5d\n", zero, single, twice);
    }

    Presolve_CheckLimits();
    int forced = 0, redundant = 0, changes = 0;
    code = Force_Constraints(mcp, *group, &forced, &redundant, &changes);
    if (code != TERMINATION_CONTINUE) return code;
    if (forced + redundant > 0) {
      changed = true;
      if (report) Output_Printf(OUTPUT_LOG, "Forced: %5d Redundant: %5d\n", forced, redundant);
    }

    if (PresolveOptions[OPT_PRESOLVE_IMPLIED].boolValue) {
      int P, Mp, D, Md, U;
      Misidentified_Check(mcp, &P, &Mp, &D, &Md, &U);
      if (Mp + Md > 0) Output_Printf(OUTPUT_LOG, "Constraints misidentified: primal: %d dual: %d\n", Mp, Md);
      if (U != 0) Misidentified_Constraints(mcp, &P, &D, &U);
      if (P + D > 0) {
        Presolve_CheckLimits();
        int fixed = 0, freedColumns = 0;
        code = Skew_ImpliedPart(mcp, *group, &fixed, &forced, &redundant, &freedColumns, &changes);
        if (code != TERMINATION_CONTINUE) return code;
        if (fixed + forced + redundant + freedColumns > 0) {
          changed = true;
          if (report)
            Output_Printf(OUTPUT_LOG, "Implied: Fixed: %5d Forced: %5d Redundant: %5d Freed: %5d\n", fixed, forced,
                          redundant, freedColumns);
        }
      }
    }

    Presolve_CheckLimits();
    int duplicated = 0, freed = 0;
    code = Duplicate_Rows(mcp, *group, &duplicated, &freed);
    if (code != TERMINATION_CONTINUE) return code;
    if (duplicated > 0) {
      changed = true;
      if (report) Output_Printf(OUTPUT_LOG, "Duplicated: %5d\n", duplicated);
    }

    if (!changed) return TERMINATION_CONTINUE;
    *group += 1;
    if (Presolve_ReevaluateF(mcp) != TERMINATION_CONTINUE) return TERMINATION_DOMAIN_ERROR;
  }
}
