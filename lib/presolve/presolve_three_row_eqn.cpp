// Three-row equation blocks: one or two free variables whose rows hold as
// equations.
#include <math.h>

#include <initializer_list>

#include "core/mcp.h"
#include "presolve/presolve_blocks.h"
#include "presolve/presolve_row_utils.h"
#include "presolve/presolve_solve_one.h"
#include "presolve/presolve_solve_two.h"
#include "presolve/presolve_tolerance.h"
#include "presolve/presolve_view.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

// Reduces three-row blocks in which one or two variables are free, so that their rows hold as
// equations and can be eliminated. Each solver takes a block already reordered with its free
// elimination variables last, substitutes them away and asks a one- or two-variable solver for the
// solution sets of what remains. A helper that carries the block, its kept values and its column
// tests then fixes members, tightens bounds or reports infeasibility; otherwise the block is left
// alone. A variable that rows outside the block also use is fixed only where all solutions agree
// on its value, because a free choice could upset those rows.
enum { NAME_LENGTH = 256 };

namespace {

// Returns 0 or 1 rather than a bool so that the entries of a column can be counted by adding the
// results.
int Nz(double m) { return PRESOLVE_NE(m, 0.0, Presolve_JacobianTolerance()) ? 1 : 0; }

// The block with its kept values and column tests.
struct Three {
  MCP *mcp;
  int level, *thr, *wbd;
  // Refers to the caller's block without copying it, so the block must outlive this helper.
  const PresolveBlock &b;
  double kept[3];
  bool inside[3];  // column i has no entries but the block's

  Three(MCP *m, int lev, int *t, int *w, const PresolveBlock &block)
      : mcp(m), level(lev), thr(t), wbd(w), b(block) {
    const PresolveView view = Presolve_View(mcp);
    for (int i = 0; i < 3; i++) {
      kept[i] = view.kept[b.v[i] - 1];
      // Compares the block's nonzeros in the column with the column's active count. Two nonzeros
      // here against a count of 3 mean that another row uses the variable, so its value may not be
      // picked freely.
      inside[i] = Nz(b.M[0][i]) + Nz(b.M[1][i]) + Nz(b.M[2][i]) == view.colCount[b.v[i] - 1];
    }
  }
  // Fixes the listed members (positions 0..2) at the values.
  int Fix(std::initializer_list<int> members, std::initializer_list<double> values,
          const char *name) const {
    // Members and values are matched by position, and these arrays limit both lists to three
    // items.
    int columns[3];
    double x[3];
    int n = 0;
    for (int m : members) columns[n++] = b.v[m];
    n = 0;
    for (double v : values) x[n++] = v;
    return FixBlockVariables(mcp, level, columns, x, n, name, thr);
  }
  int Bound(int member, double lower, double upper, const char *name) const {
    const int var = b.v[member];
    return BoundVariables(mcp, level, var, var, lower, upper, name, wbd, 0);
  }
  // The block fails by violation (see Presolve_Infeasible): 9 after a
  // report, or 13 when the solve would tolerate it.
  int Infeasible(const char *label, double violation) const {
    // The variable indices double as row indices because row i is paired with variable i; Names
    // relies on the same pairing.
    return Presolve_Infeasible(mcp, b.v, 3, label, "Infeasible", violation);
  }
  void Names(char names[3][NAME_LENGTH]) const {
    for (int i = 0; i < 3; i++) MCP_GetOriginalConstraintName(mcp, b.v[i], names[i], NAME_LENGTH);
  }
};

}  // namespace

// Needs a nonzero M33 and a third row that holds as an equation. That row gives Z as a linear
// function of X and Y, and substituting it leaves a two-variable problem over the bounds of X and
// Y. With flag 1 the last two rows are swapped against their variables: the row that gives Z is
// paired with Y, and both variables are free.
extern "C" int ThrRowEqn(MCP *mcp, int level, int *thr, int *wbd, const PresolveBlock *block,
                         int flag) {
  const Three t(mcp, level, thr, wbd, *block);
  const PresolveBlock &b = *block;
  // Z from the third row.
  const double M33 = b.M[2][2];
  // Solves M31 X + M32 Y + M33 Z + a3 = 0 for Z. With M31 = 2, M32 = 0, M33 = 4 and a3 = -8 this
  // gives zx = -0.5, zy = 0 and z0 = 2, so X = 2 leads to Z = 1.
  const double zx = Nz(b.M[2][0]) ? -b.M[2][0] / M33 : 0.0;
  const double zy = Nz(b.M[2][1]) ? -b.M[2][1] / M33 : 0.0;
  const double z0 = -b.a[2] / M33;
  double M[2][2], a[2];
  for (int i = 0; i < 2; i++) {
    M[i][0] = b.M[i][0];
    M[i][1] = b.M[i][1];
    a[i] = b.a[i];
    // An entry within `jactol` counts as absent and the row keeps its coefficients. Otherwise Z is
    // replaced: an entry of 2 with zx = -0.5 and z0 = 2 adds -1 to the X coefficient and 4 to the
    // constant.
    if (Nz(b.M[i][2])) {
      M[i][0] += b.M[i][2] * zx;
      M[i][1] += b.M[i][2] * zy;
      a[i] += b.M[i][2] * z0;
    }
  }
  auto Z = [&](double X, double Y) { return zx * X + zy * Y + z0; };
  const double l1 = b.l[0], u1 = b.u[0], l2 = b.l[1], u2 = b.u[1];
  const double kx = t.kept[0], ky = t.kept[1];
  TwoSolutions sets;
  if (Presolve_SolveTwoSets(M[0][0], M[0][1], a[0], M[1][0], M[1][1], a[1], l1, u1, l2, u2, kx, ky,
                            &sets) != PRESOLVE_SOLVED)
    return TERMINATION_CONTINUE;  // declined: a solution at an infinite value
  const int nxl = sets.nxl, nxu = sets.nxu, nyl = sets.nyl, nyu = sets.nyu, neq = sets.neq;
  const double *xl = sets.xl, *xu = sets.xu, *yl = sets.yl, *yu = sets.yu;
  const double *xs = sets.xs, *ys = sets.ys;
  if (nxl == 0 && nxu == 0 && nyl == 0 && nyu == 0 && neq == 0)
    return t.Infeasible("ThrRowEqn", Presolve_TwoSetsEmptyWithin(M[0][0], M[0][1], a[0], M[1][0],
                                                                 M[1][1], a[1], l1, u1, l2, u2)
                                         ? HUGE_VAL
                                         : 0.0);
  // No other active row uses these variables, so any one solution of the block will do.
  if (t.inside[0] && t.inside[1] && t.inside[2]) {
    double X, Y;
    Presolve_ChooseTwo(&sets, &X, &Y);
    return t.Fix({0, 1, 2}, {X, Y, Z(X, Y)}, "ThrRowEqnCol");
  }

  // Counts kinds of solution set, not solutions: nxl = -1 with the rest 0 is one kind, although Y
  // then runs over an interval.
  const int nonzero = (nxl != 0) + (nxu != 0) + (nyl != 0) + (nyu != 0) + (neq != 0);
  const bool m32 = Nz(b.M[2][1]), m31 = Nz(b.M[2][0]);
  if (nonzero == 1) {
    // X at a bound for every solution, Y in a set.
    struct XSide {
      int n;
      const double *set;
      double bound;
      const char *col, *xz, *x;
    } xsides[2] = {
        {nxl, xl, l1, "ThrRowEqnCol x Lower", "ThrRowEqn x,z Lower", "ThrRowEqn x Lower"},
        {nxu, xu, u1, "ThrRowEqnCol x Upper", "ThrRowEqn x,z Upper", "ThrRowEqn x Upper"}};
    for (const XSide &s : xsides) {
      if (s.n == 0) continue;
      const double X = s.bound, Y = Presolve_Pick(s.n, s.set, ky);
      // Without Y in the third row, Z depends on X alone. X and Z are then settled even while Y
      // still has a range.
      if (!m32) {
        if (t.inside[1]) return t.Fix({0, 1, 2}, {X, Y, Z(X, Y)}, s.col);
        // Only an interval, marked -1, can be expressed as bounds. A count of separate points
        // leaves the loop and is judged by the counting below.
        if (s.n != -1) break;
        const int status = t.Bound(1, s.set[0], s.set[1], "ThrRowEqn y Range");
        if (status != TERMINATION_CONTINUE) return status;
        return t.Fix({0, 2}, {X, zx * X + z0}, s.xz);
      }
      if (t.inside[1] && t.inside[2]) return t.Fix({0, 1, 2}, {X, Y, Z(X, Y)}, s.x);
      if (s.n != -1) break;
      // Under flag 1 the row that gives Z belongs to Y, and it is sure to hold as an equation only
      // while Y stays free, so Y may not be given bounds.
      if (flag == 1) return TERMINATION_CONTINUE;
      const int status = t.Bound(1, s.set[0], s.set[1], "ThrRowEqn y Range");
      if (status != TERMINATION_CONTINUE) return status;
      return t.Fix({0}, {X}, s.x);
    }
    // Y at a bound for every solution, X in a set.
    struct YSide {
      int n;
      const double *set;
      double bound;
      const char *col, *yz, *y;
    } ysides[2] = {
        {nyl, yl, l2, "ThrRowEqnCol y Lower", "ThrRowEqn y,z Lower", "ThrRowEqn y Lower"},
        {nyu, yu, u2, "ThrRowEqnCol y Upper", "ThrRowEqn y,z Upper", "ThrRowEqn y Upper"}};
    for (const YSide &s : ysides) {
      if (s.n == 0 || nxl != 0 || nxu != 0) continue;
      const double Y = s.bound, X = Presolve_Pick(s.n, s.set, kx);
      // Mirrors the X sides: if X is absent from the third row, Y at its bound settles Z as well.
      if (!m31) {
        if (t.inside[0]) return t.Fix({0, 1, 2}, {X, Y, Z(X, Y)}, s.col);
        if (s.n != -1) break;
        const int status = t.Bound(0, s.set[0], s.set[1], "ThrRowEqn x Range");
        if (status != TERMINATION_CONTINUE) return status;
        return t.Fix({1, 2}, {Y, zy * Y + z0}, s.yz);
      }
      if (t.inside[0] && t.inside[2]) return t.Fix({0, 1, 2}, {X, Y, Z(X, Y)}, s.y);
      if (s.n != -1) break;
      // Fixing Y would deactivate its row, which under flag 1 is the equation that Z still needs.
      if (flag == 1) return TERMINATION_CONTINUE;
      const int status = t.Bound(0, s.set[0], s.set[1], "ThrRowEqn x Range");
      if (status != TERMINATION_CONTINUE) return status;
      return t.Fix({1}, {Y}, s.y);
    }
    if (neq == SOLVE_TWO_EQ_X_FIXED) {
      const double X = xs[0], Y = Presolve_Project(ky, ys[0], ys[1]);
      // Here Z varies with Y. Unless both of their columns lie inside the block, only X, which is
      // the same in all solutions, can be fixed.
      if (m32) {
        if (t.inside[1] && t.inside[2]) return t.Fix({0, 1, 2}, {X, Y, Z(X, Y)}, "ThrRowEqn x Mid");
        return t.Fix({0}, {X}, "ThrRowEqn x Mid");
      }
      if (t.inside[1]) return t.Fix({0, 1, 2}, {X, Y, Z(X, Y)}, "ThrRowEqnCol x Mid");
      return t.Fix({0, 2}, {X, zx * X + z0}, "ThrRowEqn x,z Mid");
    }
    if (neq == SOLVE_TWO_EQ_Y_FIXED) {
      const double X = Presolve_Project(kx, xs[0], xs[1]), Y = ys[0];
      if (!m31) {
        if (t.inside[0]) return t.Fix({0, 1, 2}, {X, Y, Z(X, Y)}, "ThrRowEqnCol y Mid");
        return TERMINATION_CONTINUE;  // X is used elsewhere: left alone
      }
      if (t.inside[0] && t.inside[2]) return t.Fix({0, 1, 2}, {X, Y, Z(X, Y)}, "ThrRowEqn y Mid");
      if (flag == 1) return TERMINATION_CONTINUE;
      return t.Fix({1}, {Y}, "ThrRowEqn y Mid");
    }
  }

  // Counting.
  char names[3][NAME_LENGTH];
  const bool print = Presolve_OutputLevel() >= 3;
  if (print) t.Names(names);
  // A negative count stands for infinitely many solutions and has to be caught before the counts
  // are added up.
  if (nxl < 0 || nxu < 0 || nyl < 0 || nyu < 0 || neq < 0) {
    if (print)
      Output_Printf(OUTPUT_LOG, "ThrRowEqn (%s, %s, %s): Infinite solutions.\n", names[0], names[1],
                    names[2]);
    return TERMINATION_CONTINUE;
  }
  const int s = nxl + nxu + nyl + nyu + neq;
  if (s > 1) {
    if (print)
      Output_Printf(OUTPUT_LOG, "ThrRowEqn (%s, %s, %s): %d solutions\n", names[0], names[1],
                    names[2], s);
    return TERMINATION_CONTINUE;
  }
  double X, Y;
  // Exactly one solution is left, so it can be fixed without asking whether other rows use the
  // variables.
  Presolve_UniqueTwo(&sets, &X, &Y);
  return t.Fix({0, 1, 2}, {X, Y, Z(X, Y)}, "ThrRowEqn Unique");
}

// Expects Y and Z free, with no nonzero entry of theirs in rows two and three. Those rows are then
// equations in X alone, and only the first row can involve Y or Z.
extern "C" int ThrRowEqnZer(MCP *mcp, int level, int *thr, int *wbd, const PresolveBlock *block) {
  const Three t(mcp, level, thr, wbd, *block);
  const PresolveBlock &b = *block;
  const double zt = Presolve_ZeroTolerance();
  const double l1 = b.l[0], u1 = b.u[0];
  // Y and Z from the first row for a chosen X.
  auto fromFirst = [&](double X, double *Y, double *Z) {
    // The amount that Y or Z must supply to make the first row zero. With M11 = 2, a1 = -10 and X
    // = 3, r is 4, and M12 = 2 gives Y = 2 and Z = 0.
    const double r = -(b.a[0] + b.M[0][0] * X);
    *Y = *Z = 0.0;
    if (Nz(b.M[0][1]))
      *Y = r / b.M[0][1];
    else if (Nz(b.M[0][2]))
      *Z = r / b.M[0][2];
  };
  double X;
  if (Nz(b.M[1][0]) || Nz(b.M[2][0])) {
    const bool second = Nz(b.M[1][0]);
    X = second ? -b.a[1] / b.M[1][0] : -b.a[2] / b.M[2][0];
    if (!Presolve_IsFinite(X)) return TERMINATION_CONTINUE;
    // X must respect its bounds and, when both rows contain it, satisfy the third row too. X = 3
    // from the second row with M31 = 1 and a3 = -5 leaves a residual of -2, hence a violation of
    // at least 2.
    if (Presolve_GreaterBeyond(l1, X, zt) || Presolve_GreaterBeyond(X, u1, zt) ||
        (second && Nz(b.M[2][0]) && PRESOLVE_NE(b.M[2][0] * X + b.a[2], 0.0, zt)))
      return t.Infeasible("ThrRowEqnZer",
                          fmax(fmax(l1 - X, X - u1),
                               second && Nz(b.M[2][0]) ? fabs(b.M[2][0] * X + b.a[2]) : 0.0));
    // X is forced by an equation, but Y and Z are chosen, so their columns must lie inside the
    // block.
    if (!(t.inside[1] && t.inside[2])) return TERMINATION_CONTINUE;
  } else {
    // Rows two and three have no variable left here, so their constants must themselves be zero.
    if (PRESOLVE_NE(b.a[1], 0.0, zt) || PRESOLVE_NE(b.a[2], 0.0, zt))
      return t.Infeasible("ThrRowEqnZer", fmax(fabs(b.a[1]), fabs(b.a[2])));
    // Y and Z are absent from the whole block, which leaves a one-variable problem in X; they just
    // keep their projected values.
    if (!Nz(b.M[0][1]) && !Nz(b.M[0][2])) {
      int n;
      double s[3];
      if (Presolve_SolveOneClear(b.M[0][0], b.a[0], l1, u1, &n, s) != PRESOLVE_SOLVED)
        return TERMINATION_CONTINUE;
      if (n == 0) return t.Infeasible("ThrRowEqnZer", Presolve_Shortfall(b.M[0][0], b.a[0], l1, u1));
      if (!(t.inside[0] && t.inside[1] && t.inside[2])) return TERMINATION_CONTINUE;
      X = n == -1 ? Presolve_Project(t.kept[0], s[0], s[1])
                  : Presolve_NearestSolution(s, n, t.kept[0]);
      return t.Fix({0, 1, 2},
                   {X, Presolve_Project(t.kept[1], b.l[1], b.u[1]),
                    Presolve_Project(t.kept[2], b.l[2], b.u[2])},
                   "ThrRowEqnZer Col");
    }
    if (!(t.inside[0] && t.inside[1] && t.inside[2])) return TERMINATION_CONTINUE;
    // Y or Z can balance the first row for whatever X is taken, so X stays as near to its kept
    // value as its bounds allow.
    X = Presolve_Project(t.kept[0], l1, u1);
  }
  double Y, Z;
  fromFirst(X, &Y, &Z);
  return t.Fix({0, 1, 2}, {X, Y, Z}, "ThrRowEqnZer Col");
}

// Expects Y and Z free, M23 and M32 nonzero, and M22 and M33 negligible. Row two then gives Z from
// X and row three gives Y from X, which turns the first row into a one-variable problem m X + c
// over the bounds of X.
extern "C" int ThrRowEqnTwo(MCP *mcp, int level, int *thr, int *wbd, const PresolveBlock *block) {
  const Three t(mcp, level, thr, wbd, *block);
  const PresolveBlock &b = *block;
  const bool m21 = Nz(b.M[1][0]), m31 = Nz(b.M[2][0]);
  const double zx = m21 ? -b.M[1][0] / b.M[1][2] : 0.0, z0 = -b.a[1] / b.M[1][2];
  const double yx = m31 ? -b.M[2][0] / b.M[2][1] : 0.0, y0 = -b.a[2] / b.M[2][1];
  double m = b.M[0][0], c = b.a[0];
  // With M11 = 3, M12 = 1, M13 = 2, a1 = -7, Y = 2 and Z = -0.5 X + 2, the sums become m = 3 - 1 =
  // 2 and c = -7 + 2 + 4 = -1.
  if (Nz(b.M[0][1])) {
    m += b.M[0][1] * yx;
    c += b.M[0][1] * y0;
  }
  if (Nz(b.M[0][2])) {
    m += b.M[0][2] * zx;
    c += b.M[0][2] * z0;
  }
  int n;
  double s[3];
  if (Presolve_SolveOneClear(m, c, b.l[0], b.u[0], &n, s) != PRESOLVE_SOLVED) return TERMINATION_CONTINUE;
  if (n == 0) return t.Infeasible("ThrRowEqnTwo", Presolve_Shortfall(m, c, b.l[0], b.u[0]));
  double X;
  const char *name;
  if (n == 1) {
    X = s[0];
    name = "ThrRowEqnTwo Unique";
  } else {
    // Choosing among several X values needs the column of X inside the block. Y and Z need it only
    // if they change with X.
    if (!t.inside[0] || (m31 && !t.inside[1]) || (m21 && !t.inside[2])) return TERMINATION_CONTINUE;
    X = n == -1 ? Presolve_Project(t.kept[0], s[0], s[1])
                : Presolve_NearestSolution(s, n, t.kept[0]);
    name = "ThrRowEqnTwo Col";
  }
  return t.Fix({0, 1, 2}, {X, yx * X + y0, zx * X + z0}, name);
}
