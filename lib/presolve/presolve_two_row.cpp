// Two-row blocks.
#include <math.h>

#include "core/mcp.h"
#include "presolve/presolve_blocks.h"
#include "presolve/presolve_row_utils.h"
#include "presolve/presolve_solve_two.h"
#include "presolve/presolve_tolerance.h"
#include "presolve/presolve_view.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

// Reduces blocks of two rows and two variables, and supplies the two-variable solution sets that
// other block solvers share. The sets are computed first and sorted by where a solution lies: X at
// a bound, Y at a bound, or both rows holding as equations. An empty result goes to the
// infeasibility check, and columns confined to the block allow any solution to be chosen.
// Otherwise only what all solutions have in common is fixed or turned into bounds, and a block
// with several unrelated solutions is left alone.
enum { NAME_LENGTH = 256 };

namespace {

// The block with the solution sets of SolveTwo.
struct TwoBlock : TwoSolutions {
  // Derives from the solution sets so that one object can be filled by the solver and then passed
  // to the choosing functions.
  MCP *mcp;
  int level, *count, *wbd;
  int v, w;

  int FixBoth(double X, double Y, const char *name) {
    const int columns[2] = {v, w};
    const double values[2] = {X, Y};
    return FixBlockVariables(mcp, level, columns, values, 2, name, count);
  }
  int FixOne(int var, double value, const char *name) {
    return FixBlockVariables(mcp, level, &var, &value, 1, name, count);
  }
  void RowNames(char first[NAME_LENGTH], char second[NAME_LENGTH]) const {
    MCP_GetOriginalConstraintName(mcp, v, first, NAME_LENGTH);
    MCP_GetOriginalConstraintName(mcp, w, second, NAME_LENGTH);
  }
};

int Nz(double m) { return PRESOLVE_NE(m, 0.0, Presolve_JacobianTolerance()) ? 1 : 0; }

}  // namespace

// The rows are M11 X + M12 Y + a1, paired with variable v, and M21 X + M22 Y + a2, paired with w.
// Both indices are 1-based, hence the -1 in the array lookups.
extern "C" int TwoRow(MCP *mcp, int level, int *count, int *wbd, int v, double lx, double ux, int w,
                      double ly, double uy, double M11, double M12, double a1, double M21,
                      double M22, double a2) {
  const PresolveView view = Presolve_View(mcp);
  TwoBlock b;
  b.mcp = mcp;
  b.level = level;
  b.count = count;
  b.wbd = wbd;
  b.v = v;
  b.w = w;
  if (Presolve_SolveTwoSets(M11, M12, a1, M21, M22, a2, lx, ux, ly, uy, view.kept[v - 1],
                            view.kept[w - 1], &b) != PRESOLVE_SOLVED)
    return TERMINATION_CONTINUE;  // declined: a solution at an infinite value
  const int rows[2] = {v, w};
  if (b.nxl == 0 && b.nxu == 0 && b.nyl == 0 && b.nyu == 0 && b.neq == 0) {
    // No solution within zerotol: infeasible only when there is none within
    // what the solve tolerates either; else the block is left to the solver.
    const bool none = Presolve_TwoSetsEmptyWithin(M11, M12, a1, M21, M22, a2, lx, ux, ly, uy);
    return Presolve_Infeasible(mcp, rows, 2, "TwoRow", "Infeasible", none ? HUGE_VAL : 0.0);
  }

  const int colX = view.colCount[v - 1], colY = view.colCount[w - 1];
  const int inX = Nz(M11) + Nz(M21), inY = Nz(M12) + Nz(M22);
  double X, Y;
  // One comparison of sums covers both columns, as neither can hold fewer active entries than the
  // block shows for it.
  if (inX + inY == colX + colY) {
    Presolve_ChooseTwo(&b, &X, &Y);
    return b.FixBoth(X, Y, "TwoRowCol");
  }
  const int boundary = (b.nxl != 0) + (b.nxu != 0) + (b.nyl != 0) + (b.nyu != 0);
  const bool onlyEq = boundary == 0;
  // True when a single boundary set holds all solutions, so that the variable at the bound has the
  // same value in each of them.
  const bool alone = boundary == 1 && b.neq == 0;
  // Every solution has X at one bound (Y in a set), or Y at one bound.
  struct Side {
    bool active;
    int n;
    const double *set;
    bool xAtBound;
    double bound;
    const char *col, *range, *single;
  } sides[4] = {
      {alone && b.nxl != 0, b.nxl, b.xl, true, lx, "TwoRowCol x Lower", "TwoRow y Range",
       "TwoRow x Lower"},
      {alone && b.nxu != 0, b.nxu, b.xu, true, ux, "TwoRowCol x Upper", "TwoRow y Range",
       "TwoRow x Upper"},
      {alone && b.nyl != 0, b.nyl, b.yl, false, ly, "TwoRowCol y Lower", "TwoRow x Range",
       "TwoRow y Lower"},
      {alone && b.nyu != 0, b.nyu, b.yu, false, uy, "TwoRowCol y Upper", "TwoRow x Range",
       "TwoRow y Upper"},
  };
  for (int k = 0; k < 4; k++) {
    const Side &s = sides[k];
    // With onlyEq set no side is active, so the loop always gets here for an X that has one value
    // in all solutions. The matching case for Y follows the loop.
    if (k == 2 && onlyEq && b.neq == SOLVE_TWO_EQ_X_FIXED) {
      if (inY == colY)
        return b.FixBoth(b.xs[0], Presolve_Project(b.keptY, b.ys[0], b.ys[1]), "TwoRowCol x Mid");
      return b.FixOne(v, b.xs[0], "TwoRow x Mid");
    }
    if (!s.active) continue;
    // The other variable's column inside the block: fix both.
    if (s.xAtBound ? inY == colY : inX == colX) {
      const double other = Presolve_Pick(s.n, s.set, s.xAtBound ? b.keptY : b.keptX);
      return s.xAtBound ? b.FixBoth(s.bound, other, s.col) : b.FixBoth(other, s.bound, s.col);
    }
    // Only an interval (-1) can become bounds; separate points go on to the counting.
    if (s.n != -1) break;
    const int other = s.xAtBound ? w : v;
    // The range is applied before the other variable is fixed, and a status other than continue
    // ends the reduction at once.
    const int status =
        BoundVariables(mcp, level, other, other, s.set[0], s.set[1], s.range, wbd, 0);
    if (status != TERMINATION_CONTINUE) return status;
    return b.FixOne(s.xAtBound ? v : w, s.bound, s.single);
  }
  if (onlyEq && b.neq == SOLVE_TWO_EQ_Y_FIXED) {
    if (inX == colX)
      return b.FixBoth(Presolve_Project(b.keptX, b.xs[0], b.xs[1]), b.ys[0], "TwoRowCol y Mid");
    return b.FixOne(w, b.ys[0], "TwoRow y Mid");
  }

  // Counting.
  char first[NAME_LENGTH], second[NAME_LENGTH];
  const bool print = Presolve_OutputLevel() >= 3;
  if (print) b.RowNames(first, second);
  // Negative values mark infinite sets and would spoil the sum taken below.
  if (b.nxl < 0 || b.nxu < 0 || b.nyl < 0 || b.nyu < 0 || b.neq < 0) {
    if (print) Output_Printf(OUTPUT_LOG, "TwoRow (%s, %s): Infinite solutions.\n", first, second);
    return TERMINATION_CONTINUE;
  }
  const int solutions = b.nxl + b.nxu + b.nyl + b.nyu + b.neq;
  if (solutions > 1) {
    if (print)
      Output_Printf(OUTPUT_LOG, "TwoRow (%s, %s): %d solutions\n", first, second, solutions);
    return TERMINATION_CONTINUE;
  }
  // The single solution is forced, so it is fixed even when other rows use X or Y.
  Presolve_UniqueTwo(&b, &X, &Y);
  return b.FixBoth(X, Y, "TwoRow Unique");
}

// Stores the bounds and kept values beside the sets because Presolve_ChooseTwo reads them from
// there. A solved block is then solved a second time under a wider tolerance, and it is accepted
// only if both runs agree.
extern "C" int Presolve_SolveTwoSets(double M11, double M12, double a1, double M21, double M22,
                                     double a2, double lx, double ux, double ly, double uy,
                                     double keptX, double keptY, TwoSolutions *s) {
  s->lx = lx;
  s->ux = ux;
  s->ly = ly;
  s->uy = uy;
  s->keptX = keptX;
  s->keptY = keptY;
  const int solved = SolveTwo(M11, M12, a1, M21, M22, a2, lx, ux, ly, uy, &s->nxl, s->xl, &s->nxu,
                              s->xu, &s->nyl, s->yl, &s->nyu, s->yu, &s->neq, s->xs, s->ys, s->coeff);
  const double zerotol = Presolve_ZeroTolerance();
  // At or above the sign tolerance the second run would not be any wider, so the first result
  // stands.
  if (solved != PRESOLVE_SOLVED || zerotol >= PRESOLVE_SIGN_TOLERANCE) return solved;
  // The same block with zerotol at the sign tolerance: sets that change
  // there rest on a sign the data do not decide.
  TwoSolutions wide;
  // SolveTwo takes its tolerance from the shared option, which is therefore raised for this one
  // call and put back straight after it, before any return.
  Presolve_SetZeroTolerance(PRESOLVE_SIGN_TOLERANCE);
  const int again = SolveTwo(M11, M12, a1, M21, M22, a2, lx, ux, ly, uy, &wide.nxl, wide.xl, &wide.nxu,
                             wide.xu, &wide.nyl, wide.yl, &wide.nyu, wide.yu, &wide.neq, wide.xs,
                             wide.ys, wide.coeff);
  Presolve_SetZeroTolerance(zerotol);
  // Only the counts and kinds are compared, not the solution values, which may shift slightly. If
  // zerotol is 1e-12, a quantity of 5e-10 differs from zero in the first run but not in the
  // second; should that change a set, the block is declined.
  const bool same = again == PRESOLVE_SOLVED && wide.nxl == s->nxl && wide.nxu == s->nxu &&
                    wide.nyl == s->nyl && wide.nyu == s->nyu && wide.neq == s->neq;
  return same ? PRESOLVE_SOLVED : PRESOLVE_NOT_FINITE;
}

// Picks one solution and keeps the point near its old values where there is a choice. At least one
// set must be nonempty, which callers check first.
extern "C" void Presolve_ChooseTwo(const TwoSolutions *s, double *X, double *Y) {
  // The first nonempty set wins, even if later ones also hold solutions. The xl and xu sets list Y
  // values, while yl and yu list X values.
  if (s->nxl != 0) {
    *X = s->lx;
    *Y = Presolve_Pick(s->nxl, s->xl, s->keptY);
  } else if (s->nxu != 0) {
    *X = s->ux;
    *Y = Presolve_Pick(s->nxu, s->xu, s->keptY);
  } else if (s->nyl != 0) {
    *Y = s->ly;
    *X = Presolve_Pick(s->nyl, s->yl, s->keptX);
  } else if (s->nyu != 0) {
    *Y = s->uy;
    *X = Presolve_Pick(s->nyu, s->yu, s->keptX);
  } else if (s->neq == SOLVE_TWO_EQ_POINT) {
    *X = s->xs[0];
    *Y = s->ys[0];
  } else if (s->neq == SOLVE_TWO_EQ_X_FIXED) {
    *X = s->xs[0];
    *Y = Presolve_Project(s->keptY, s->ly, s->uy);
  } else if (s->neq == SOLVE_TWO_EQ_Y_FIXED) {
    *X = Presolve_Project(s->keptX, s->lx, s->ux);
    *Y = s->ys[0];
  } else if (s->neq == SOLVE_TWO_EQ_LINE_X || s->neq == SOLVE_TWO_EQ_LINE_Y) {
    // On the line cx X + cy Y + c0 = 0 (a vertical segment keeps Y's kept value).
    *X = Presolve_Project(s->keptX, s->xs[0], s->xs[1]);
    // Y may fall along the line as X rises, so its two ends are put in order before anything is
    // projected onto them. If cy is nonzero, Y follows from X instead: cx = 1, cy = 2, c0 = -6 and
    // X = 2 give Y = 2.
    const double lo = s->ys[0] < s->ys[1] ? s->ys[0] : s->ys[1];
    const double hi = s->ys[0] < s->ys[1] ? s->ys[1] : s->ys[0];
    *Y = s->coeff[1] != 0.0 ? -(s->coeff[0] * *X + s->coeff[2]) / s->coeff[1]
                            : Presolve_Project(s->keptY, lo, hi);
  } else {
    *X = Presolve_Project(s->keptX, s->lx, s->ux);
    *Y = Presolve_Project(s->keptY, s->ly, s->uy);
  }
}

// Valid only when the counts add up to one and none is negative; the last branch then takes the
// point where both rows are equations.
extern "C" void Presolve_UniqueTwo(const TwoSolutions *s, double *X, double *Y) {
  if (s->nxl == 1) {
    *X = s->lx;
    *Y = s->xl[0];
  } else if (s->nxu == 1) {
    *X = s->ux;
    *Y = s->xu[0];
  } else if (s->nyl == 1) {
    *X = s->yl[0];
    *Y = s->ly;
  } else if (s->nyu == 1) {
    *X = s->yu[0];
    *Y = s->uy;
  } else {
    *X = s->xs[0];
    *Y = s->ys[0];
  }
}
