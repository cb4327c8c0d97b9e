// Block gathering of the row presolve.
#include "presolve/presolve_blocks.h"

#include "presolve/presolve_row_utils.h"
#include "presolve/presolve_solve_one.h"
#include "presolve/presolve_state.h"
#include "presolve/presolve_view.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

// Prints a complete block.
static void PrintBlock(int r, const PresolveBlock &b) {
  Output_Printf(OUTPUT_LOG, "GetBlock (%2d): %2d x %2d:\n", r, b.k, b.k);
  for (int j = 0; j < b.k; j++) {
    Output_Printf(OUTPUT_LOG, "     % 2.1e <= x[%2d] <= % 2.1e  perp", b.l[j], b.v[j], b.u[j]);
    for (int m = 0; m < b.k; m++) Output_Printf(OUTPUT_LOG, "  %+2.1e*x[%2d]", b.M[j][m], b.v[m]);
    Output_Printf(OUTPUT_LOG, "  %+2.1e\n", b.a[j]);
  }
}

extern "C" int Presolve_GatherBlock(MCP *mcp, int r, PresolveBlock *block) {
  const PresolveView v = Presolve_View(mcp);
  const double jactol = Presolve_JacobianTolerance();
  const int *check = Presolve_IntSlot(PRESOLVE_SLOT_CHECK);
  const int *blockCount = Presolve_IntSlot(PRESOLVE_SLOT_BLOCK_COUNT);
  PresolveBlock &b = *block;
  b.k = 1;
  b.v[0] = r;
  b.l[0] = v.L[r - 1];
  b.u[0] = v.U[r - 1];
  for (int j = 0; j < PRESOLVE_BLOCK_MAX; j++)
    for (int m = 0; m < PRESOLVE_BLOCK_MAX; m++) b.M[j][m] = 0.0;
  // b.k is read afresh at each step, so the loop also visits members that join while it runs, and
  // it ends when no row adds a new column. With r = 3 and counted entries in columns 3 and 7,
  // variable 7 joins as v[1] and row 7 is scanned next; if that row holds only columns 3 and 7,
  // the block closes at size 2. Only rows are followed: a member's column may still have entries
  // in rows outside the block.
  for (int j = 0; j < b.k; j++) {
    const int row = b.v[j];
    if (check[row - 1] == 0) return PRESOLVE_BLOCK_NOT_LINEAR;
    if (blockCount[row - 1] > PRESOLVE_BLOCK_MAX) return PRESOLVE_BLOCK_TOO_LARGE;
    const int start = v.rowStart[row - 1];
    for (int q = start; q < start + v.rowLength[row - 1]; q++) {
      const int p = v.rowEntries[q - 1];
      const int w = v.entryColumn[p - 1];
      const double C = v.value[p - 1];
      // A skipped entry is not lost: its column is held at its present value, and its contribution
      // stays in F and so in a[j].
      if (v.Fixed(w) || !(v.type[p - 1] == 1 || PRESOLVE_NE(C, 0.0, jactol))) continue;
      int m = 0;
      while (m < b.k && b.v[m] != w) m++;
      if (m == b.k) {
        // Tested before the write, because the arrays hold four members. An early return leaves b
        // partly filled, so the caller must look at the result before it reads the block.
        if (b.k == PRESOLVE_BLOCK_MAX) return PRESOLVE_BLOCK_TOO_LARGE;
        b.v[m] = w;
        b.l[m] = v.L[w - 1];
        b.u[m] = v.U[w - 1];
        b.k++;
      }
      b.M[j][m] = C;
    }
  }
  for (int j = 0; j < b.k; j++) {
    // Takes the members' own share out of F, so that M x + a gives F back at the kept values. With
    // F = 5, M = 2 and a kept value of 3, a = 5 - 6 = -1, and 2x - 1 is 5 again at x = 3.
    double a = v.F[b.v[j] - 1];
    for (int m = 0; m < b.k; m++) a -= b.M[j][m] * v.kept[b.v[m] - 1];
    b.a[j] = a;
  }
  if (Presolve_OutputLevel() >= 3) PrintBlock(r, b);
  return b.k;
}

// A member row of the block is constant within it (no entry beyond jactol)
// and its constant has no clear sign: the block's solution would rest on
// that sign, and the block is left to the solver.
static bool UnclearConstantRow(const PresolveBlock &b) {
  const double jactol = Presolve_JacobianTolerance();
  for (int j = 0; j < b.k; j++) {
    bool constant = true;
    for (int m = 0; m < b.k && constant; m++) constant = PRESOLVE_EQ(b.M[j][m], 0.0, jactol);
    // In a constant row the sign of a alone places the variable: a > 0 puts it at its lower bound,
    // a < 0 at its upper one. A value near zero could flip the answer from one bound to the other.
    if (constant && Presolve_SignUnclear(b.a[j])) return true;
  }
  return false;
}

extern "C" int GetBlock(MCP *mcp, int level, int *one, int *two, int *thr, int *qua, int *wbd) {
  *one = *two = *thr = *qua = *wbd = 0;
  const int n = mcp->fullN;
  const int *queue = Presolve_IntSlot(PRESOLVE_SLOT_QUEUE);
  int *queued = Presolve_IntSlot(PRESOLVE_SLOT_QUEUED);
  const int *check = Presolve_IntSlot(PRESOLVE_SLOT_CHECK);
  while (Presolve_RowQueueCount > 0) {
    const int r = queue[Presolve_RowQueueHead - 1];
    queued[r - 1] = 0;
    // The queue is a ring of 1-based positions: with n = 5, the head goes from 5 back to 1.
    Presolve_RowQueueHead = Presolve_RowQueueHead == n ? 1 : Presolve_RowQueueHead + 1;
    Presolve_RowQueueCount--;
    // The mark is read when the row is taken out, so a row that lost it while waiting is dropped
    // here.
    if (check[r - 1] == 0) continue;
    PresolveBlock b;
    int status = TERMINATION_CONTINUE;
    const int size = Presolve_GatherBlock(mcp, r, &b);
    if (size >= 1 && size <= 3 && UnclearConstantRow(b)) continue;
    switch (size) {
      case 1:
        status = OneRow(mcp, level, one, wbd, b.v[0], b.l[0], b.u[0], b.M[0][0], b.a[0]);
        break;
      case 2:
        status = TwoRow(mcp, level, two, wbd, b.v[0], b.l[0], b.u[0], b.v[1], b.l[1], b.u[1],
                        b.M[0][0], b.M[0][1], b.a[0], b.M[1][0], b.M[1][1], b.a[1]);
        break;
      case 3:
        status = ThrRowCoherent(mcp, level, thr, wbd, &b);
        break;
      default:  // larger blocks, or none: no change in this level
        break;
    }
    // A solver's 11 (fixed) does not end the sweep; its effect shows in the counters. On 9 or 10
    // the remaining rows stay queued.
    if (status == TERMINATION_INFEASIBLE || status == TERMINATION_SOLVER_ERROR) return status;
  }
  return TERMINATION_CONTINUE;
}

extern "C" int Presolve_TwoSetsEmptyWithin(double M11, double M12, double a1, double M21,
                                           double M22, double a2, double lx, double ux, double ly,
                                           double uy) {
  TwoSolutions loose;
  // The tolerance is shared state: it is put back right after the solve, before the result is
  // examined. The kept values are passed as 0 because only the counts of the solution sets are
  // read.
  const double zerotol = Presolve_LoosenZeroTolerance();
  const int solved = Presolve_SolveTwoSets(M11, M12, a1, M21, M22, a2, lx, ux, ly, uy, 0.0, 0.0, &loose);
  Presolve_SetZeroTolerance(zerotol);
  return solved == PRESOLVE_SOLVED && loose.nxl == 0 && loose.nxu == 0 && loose.nyl == 0 &&
         loose.nyu == 0 && loose.neq == 0;
}
