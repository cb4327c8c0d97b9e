// Duplicate skew rows: pairs of rows with proportional linear parts, found
// by refining classes of rows with the same pattern column by column and
// compared entry by entry.  check[] holds the class labels during the pass:
// 0 out, 1 not met yet, 2 and up a class.
#include <math.h>

#include "presolve/presolve_skew_passes.h"
#include "presolve/presolve_state.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

namespace {

const double kRatioLow = 0.9999999999;
const double kRatioHigh = 1.0000000001;

// Walks the active entries (variable not fixed, |value| > 1e-10) of a row in
// row-wise order.
struct RowWalk {
  const SkewView *v;
  int q, end;
  int column = 0;
  double value = 0.0;
  RowWalk(const SkewView &view, int row)
      : v(&view), q(view.rowStart[row - 1]), end(view.rowStart[row - 1] + view.rowLength[row - 1]) {}
  bool Next() {
    for (; q < end; q++) {
      const int p = v->rowEntries[q - 1];
      const int c = v->entryColumn[p - 1];
      const double a = v->value[p - 1];
      if (v->Fixed(c) || !(fabs(a) > SKEW_TOL)) continue;
      column = c;
      value = a;
      q++;
      return true;
    }
    return false;
  }
};

// The finite bound of a half-bounded variable.
double FiniteBound(const SkewView &v, int i) { return !v.LowerInfinite(i) ? v.L[i - 1] : v.U[i - 1]; }

// Rows b and c: when proportional, one row's condition makes the other's F
// a constant; fixes one row variable (or frees one and fixes the other), or
// returns 9 when the two conditions cannot both hold.
int DuplicateConstraints(MCP *mcp, int group, int b, int c, int *duplicated, int *freed) {
  SkewView v = Skew_View(mcp);
  RowWalk wb(v, b), wc(v, c);
  if (!wb.Next() || !wc.Next() || wb.column != wc.column) return TERMINATION_CONTINUE;
  const double g = wb.value, t = wc.value;
  double rhsB = g * v.X[wb.column - 1] - v.F[b - 1];
  double rhsC = t * v.X[wc.column - 1] - v.F[c - 1];
  for (;;) {
    const bool moreB = wb.Next(), moreC = wc.Next();
    if (!moreB && !moreC) break;
    if (moreB != moreC || wb.column != wc.column) return TERMINATION_CONTINUE;
    const double h = wb.value, u = wc.value;
    const double ratio = (h / g) * (t / u);
    if (ratio < kRatioLow || ratio > kRatioHigh) return TERMINATION_CONTINUE;
    rhsB += h * v.X[wb.column - 1];
    rhsC += u * v.X[wc.column - 1];
  }
  const double vb = rhsB / g, vc = rhsC / t;
  const double tol = SKEW_TOL;
  auto fix = [&](int keepRow, int variable, double value) {
    *duplicated += 1;
    Presolve_FixVariableRow(mcp, group, keepRow, UNDO_BOUNDS, variable, value);
  };
  const bool lbInf = v.LowerInfinite(b), ubInf = v.UpperInfinite(b);
  const bool lcInf = v.LowerInfinite(c), ucInf = v.UpperInfinite(c);
  if (v.Free(b)) {
    if (!v.Free(c)) {
      if ((lcInf && t > 0 && vb <= vc + tol) || (ucInf && t < 0 && vb <= vc + tol) ||
          (lcInf && t < 0 && vb >= vc - tol) || (ucInf && t > 0 && vb >= vc - tol)) {
        fix(b, c, FiniteBound(v, c));
        return TERMINATION_CONTINUE;
      }
      return Skew_Tolerated(fabs(vb - vc)) ? TERMINATION_CONTINUE : TERMINATION_INFEASIBLE;
    }
    if (vb - tol <= vc && vc <= vb + tol) {
      fix(b, c, v.X[c - 1]);
      return TERMINATION_CONTINUE;
    }
    return Skew_Tolerated(fabs(vb - vc)) ? TERMINATION_CONTINUE : TERMINATION_INFEASIBLE;
  }
  if (!v.Free(c)) {
    const double O = !lbInf ? -g : g;
    const double D = !lcInf ? -t : t;
    if (O * D > 0) {
      if ((O > 0 && D > 0 && vb > vc + tol) || (O < 0 && D < 0 && vc > vb + tol)) fix(c, b, FiniteBound(v, b));
      else fix(b, c, FiniteBound(v, c));
    } else if (O > 0 && D < 0) {
      if (vc > vb + tol) {
        if (Skew_Tolerated(vc - vb)) return TERMINATION_CONTINUE;
        Output_Printf(OUTPUT_LOG, "Duplicate: infeasible: test 1: %5.4e %5.4e %5.4e\n", vb, vc, vb - vc);
        return TERMINATION_INFEASIBLE;
      }
      if (fabs(vc - vb) <= tol) {
        *freed += 1;
        Presolve_ChangeBounds(mcp, group, c, UNDO_SHIFT_PARTNER, b, -v.inf, v.inf);
        fix(b, c, FiniteBound(v, c));
      }
    } else if (O < 0 && D > 0) {
      if (vb > vc + tol) {
        if (Skew_Tolerated(vb - vc)) return TERMINATION_CONTINUE;
        Output_Printf(OUTPUT_LOG, "Duplicate: infeasible: test 2: %5.4e %5.4e %5.4e\n", vb, vc, vb - vc);
        return TERMINATION_INFEASIBLE;
      }
      if (fabs(vb - vc) <= tol) {
        *freed += 1;
        Presolve_ChangeBounds(mcp, group, b, UNDO_SHIFT_PARTNER, c, -v.inf, v.inf);
        fix(c, b, FiniteBound(v, b));
      }
    }
    return TERMINATION_CONTINUE;
  }
  // b half-bounded, c free.
  if ((lbInf && g > 0 && vc <= vb + tol) || (ubInf && g < 0 && vc <= vb + tol) || (lbInf && g < 0 && vc >= vb - tol) ||
      (ubInf && g > 0 && vc >= vb - tol)) {
    fix(c, b, FiniteBound(v, b));
    return TERMINATION_CONTINUE;
  }
  if (Skew_Tolerated(fabs(vb - vc))) return TERMINATION_CONTINUE;
  Output_Printf(OUTPUT_LOG, "Duplicate: infeasible.\n");
  return TERMINATION_INFEASIBLE;
}

}  // namespace

int Duplicate_Rows(MCP *mcp, int group, int *duplicated, int *freed) {
  *duplicated = *freed = 0;
  SkewView v = Skew_View(mcp);
  const int n = v.n;
  int *label = v.check;
  int K = 0;
  for (int i = 1; i <= n; i++) {
    if (v.Fixed(i) || v.Boxed(i)) label[i - 1] = 0;
    if (label[i - 1] == 1) K++;
  }
  if (K == 0) return TERMINATION_CONTINUE;

  // Classes of rows with the same pattern over the columns seen so far.
  int j = 2;
  for (int k = 1; k <= n && K > 0; k++) {
    if (v.Fixed(k)) continue;
    const int fresh = j;
    int next = j + 1, fresher = 0, last = 0;
    const int first = v.colStart[k - 1], end = first + v.colLength[k - 1];
    for (int p = first; p < end; p++) {
      const int h = v.row[p - 1];
      const int L = label[h - 1];
      if (L == 0 || L >= fresh) continue;
      if (L == 1) {
        label[h - 1] = fresh;
        fresher++;
        last = h;
        continue;
      }
      // A class of earlier columns: its rows in this column form a new class.
      bool other = false;
      for (int s = p + 1; s < end; s++) {
        const int r = v.row[s - 1];
        if (label[r - 1] == L) {
          label[r - 1] = next;
          other = true;
        }
      }
      if (other) {
        label[h - 1] = next;
        next++;
      } else {
        label[h - 1] = 0;
        K--;
      }
    }
    if (last > 0 && fresher == 1) {
      label[last - 1] = 0;
      K--;
    }
    j = next;
  }
  if (K <= 0) return TERMINATION_CONTINUE;

  // Pairs within each class, through the column of the row's first entry.
  for (int k = 1; k <= n; k++) {
    v = Skew_View(mcp);
    const int b = label[k - 1];
    if (b <= 1) continue;
    int q = 0;
    const int start = v.rowStart[k - 1];
    for (int s = start; s < start + v.rowLength[k - 1]; s++) {
      const int c = v.entryColumn[v.rowEntries[s - 1] - 1];
      if (!v.Fixed(c)) {
        q = c;
        break;
      }
    }
    if (q == 0) {
      label[k - 1] = 0;
      continue;
    }
    int d = k;
    const int first = v.colStart[q - 1];
    for (int p = first; p < first + v.colLength[q - 1]; p++) {
      const int g = v.row[p - 1];
      if (g == d || label[g - 1] != b) continue;
      const int code = DuplicateConstraints(mcp, group, d, g, duplicated, freed);
      if (code != TERMINATION_CONTINUE) return code;
      v = Skew_View(mcp);
      if (!v.Fixed(d)) {
        if (v.Fixed(g)) label[g - 1] = 0;
      } else {
        label[d - 1] = 0;
        d = g;
      }
    }
    label[d - 1] = 0;
  }
  return TERMINATION_CONTINUE;
}
