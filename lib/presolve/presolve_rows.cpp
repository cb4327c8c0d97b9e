// Row presolve by levels.
#include "presolve/presolve_rows.h"

#include "core/interrupt.h"
#include "presolve/presolve_blocks.h"
#include "presolve/presolve_duplicate_rows.h"
#include "presolve/presolve_force.h"
#include "presolve/presolve_options.h"
#include "presolve/presolve_row_utils.h"
#include "presolve/presolve_state.h"
#include "presolve/presolve_view.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

// check := 1 for every active row without a nonlinear entry in an unfixed
// column; returns their number.
static int MarkLinearRows(const PresolveView &v, int *check) {
  // Rows, columns and entry numbers are 1-based, hence the - 1 on each array access. A fixed row
  // starts with mark 0, which also skips its scan.
  int linear = 0;
  for (int i = 1; i <= v.n; i++) {
    int mark = !v.Fixed(i);
    const int start = v.rowStart[i - 1];
    for (int q = start; q < start + v.rowLength[i - 1] && mark; q++) {
      const int p = v.rowEntries[q - 1];
      // A nonlinear entry in a fixed column does no harm, since its variable can no longer move.
      if (v.type[p - 1] == 1 && !v.Fixed(v.entryColumn[p - 1])) mark = 0;
    }
    check[i - 1] = mark;
    linear += mark;
  }
  return linear;
}

// Block counts of every row, then the queue of the linear rows with at most
// 4 of them; then the block pass.
static int Blocks(MCP *mcp, int level, int counts[5]) {
  const PresolveView v = Presolve_View(mcp);
  const double jactol = Presolve_JacobianTolerance();
  int *blockCount = Presolve_IntSlot(PRESOLVE_SLOT_BLOCK_COUNT);
  const int *check = Presolve_IntSlot(PRESOLVE_SLOT_CHECK);
  const int n = v.n;
  // Rebuilt from zero on each call, because fixings since the last call change which entries
  // count.
  for (int i = 0; i < n; i++) blockCount[i] = 0;
  for (int c = 1; c <= n; c++) {
    if (v.Fixed(c)) continue;
    const int first = v.colStart[c - 1];
    for (int p = first; p < first + v.colLength[c - 1]; p++) {
      const int r = v.row[p - 1];
      // A nonlinear entry counts whatever its present value, as it may be zero only at this point;
      // a linear one must exceed the tolerance.
      if (!v.Fixed(r) && (v.type[p - 1] == 1 || PRESOLVE_NE(v.value[p - 1], 0.0, jactol)))
        blockCount[r - 1]++;
    }
  }
  Presolve_RowQueueReset(mcp);
  for (int i = 1; i <= n; i++)
    if (check[i - 1] > 0 && blockCount[i - 1] <= PRESOLVE_BLOCK_MAX)
      Presolve_RowQueueAppend(mcp, i);
  return GetBlock(mcp, level, &counts[0], &counts[1], &counts[2], &counts[3], &counts[4]);
}

static void PrintLevel(int level, int linear) {
  if (Presolve_OutputLevel() >= 2)
    Output_Printf(OUTPUT_LOG, "MCPR: Level: %2d Linear Rows: %4d\n", level, linear);
}

static void PrintCounts(const int counts[5], int fix) {
  // The bitwise or is nonzero exactly when at least one count is, so an all-zero line is not
  // printed.
  const int any = counts[0] | counts[1] | counts[2] | counts[3] | counts[4] | fix;
  if (any != 0 && Presolve_OutputLevel() >= 0)
    Output_Printf(OUTPUT_LOG,
                  "MCPR: One: %4d Two: %4d Thr: %4d Qua: %4d WBd: %4d Fix: %4d IFx: %4d\n",
                  counts[0], counts[1], counts[2], counts[3], counts[4], fix, 0);
}

extern "C" int Presolve_Rows(MCP *mcp, int *level, int *changed) {
  *changed = 0;
  const int n = mcp->fullN;
  for (;;) {
    DenseVector_SetDimension(mcp->presolveVector, n);
    // Taken before the passes run, so that the end of the level can put this point back into X.
    DenseVector_Clone(mcp->presolveVector, mcp->X, NULL);
    Presolve_CheckLimits();
    Presolve_CountActive(mcp);
    int *check = Presolve_IntSlot(PRESOLVE_SLOT_CHECK);
    int linear = MarkLinearRows(Presolve_View(mcp), check);
    // *changed keeps the 1 set by an earlier level, if there was one.
    if (linear == 0) return TERMINATION_CONTINUE;
    PrintLevel(*level, linear);

    Presolve_CheckLimits();
    int fix = 0;
    int status = ForceRow(mcp, *level, &fix);
    if (status != TERMINATION_CONTINUE) return status;
    Presolve_CheckLimits();
    int counts[5];
    status = Blocks(mcp, *level, counts);
    if (status != TERMINATION_CONTINUE) return status;
    // The sum is formed before the comparison: counts 2, 0, 0, 0, 1 and fix 3 give 6 != 0, hence
    // 1.
    int modified = counts[0] + counts[1] + counts[2] + counts[3] + counts[4] + fix != 0;
    PrintCounts(counts, fix);

    bool duplicates = true;
    // counts[4] is left out: on its own it marks the level as modified but does not start another
    // pass.
    while (counts[0] + counts[1] + counts[2] + counts[3] != 0) {
      Presolve_CheckLimits();
      linear = 0;
      for (int i = 0; i < n; i++) {
        // Brings the marks back to 0 or 1 so that their sum is the number of rows: 3, -2, 1, 0
        // become 1, 0, 1, 0 and linear is 2. MarkLinearRows is not run again until the next level.
        check[i] = check[i] > 1 ? 1 : (check[i] < 0 ? 0 : check[i]);
        linear += check[i];
      }
      if (linear == 0) {
        // With no linear row left there is nothing to compare, so the duplicate pass is skipped.
        duplicates = false;
        break;
      }
      PrintLevel(*level, linear);
      Presolve_CheckLimits();
      status = ForceRow(mcp, *level, &fix);
      if (status != TERMINATION_CONTINUE) return status;
      if (fix != 0) {
        Presolve_CheckLimits();
        status = Blocks(mcp, *level, counts);
        if (status != TERMINATION_CONTINUE) return status;
        modified = 1;
      } else {
        // Clears the counts of the previous pass, which the loop condition would otherwise read
        // again and keep looping on.
        for (int k = 0; k < 5; k++) counts[k] = 0;
      }
      PrintCounts(counts, fix);
    }
    // Runs at most once per level, after forcing and blocks have come to a stop.
    if (duplicates) {
      int dup = 0, dbd = 0;
      status = Presolve_DuplicateRows(mcp, *level, &dup, &dbd);
      if (status != TERMINATION_CONTINUE) return status;
      if (dup + dbd != 0) {
        modified = 1;
        if (Presolve_OutputLevel() >= 0)
          Output_Printf(OUTPUT_LOG, "MCPR: Imp: %4d IBd: %4d Dup: %4d DBd: %4d\n", 0, 0, dup, dbd);
      }
    }

    if (!modified) return TERMINATION_CONTINUE;
    (*level)++;
    if (PresolveOptions[OPT_PRESOLVE_PROJECT_IMPLIED].boolValue)
      DenseVector_Clone(mcp->X, mcp->presolveVector, NULL);
    else
      DenseVector_Mid(mcp->X, mcp->X, mcp->L, mcp->U);
    // Any failure is reported as a domain error. *level has already grown by then, while *changed
    // still holds its value from before this level.
    if (Presolve_ReevaluateF(mcp) != TERMINATION_CONTINUE) return TERMINATION_DOMAIN_ERROR;
    *changed = 1;
  }
}
