// Duplicate rows.
#include "presolve/presolve_duplicate_rows.h"

#include <math.h>

#include "presolve/presolve_row_utils.h"
#include "presolve/presolve_state.h"
#include "presolve/presolve_view.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

// Looks for pairs of rows whose active parts are multiples of one linear form z, and uses that
// relation to settle a variable of the pair. Candidate rows are first split into groups by column
// pattern, which only filters; a ratio test then reduces a pair to F_i = ai z + bi and F_j = aj z
// + bj, and a decision step works on these four numbers. Its status travels back to the scan,
// which drops fixed rows from their group. The column test shares a scatter vector that must be
// zero on entry and is zeroed again before it returns. Row and column numbers are 1-based, hence
// the - 1 in array accesses.
enum { NAME_LENGTH = 256 };

// Double workspace slot of the column test's scatter vector.
enum { SLOT_SCATTER = 6 };

namespace {

// Arguments that stay the same for a whole call; dup and dbd point to the caller's counters and
// are handed on to the fixing and bounding helpers.
struct Pass {
  MCP *mcp;
  int level, *dup, *dbd;
};

// A nonlinear entry counts even when its value is zero at the current point, since it may be
// nonzero elsewhere.
bool Counts(const PresolveView &v, int p, double jactol) {
  return v.type[p - 1] == 1 || PRESOLVE_NE(v.value[p - 1], 0.0, jactol);
}

// A free x_k demands F_k = 0, so a free row of a pair pins z to one value.
bool IsFree(const PresolveView &v, int k) {
  return !Presolve_IsFinite(v.L[k - 1]) && !Presolve_IsFinite(v.U[k - 1]);
}

// The kept value moved into [L, U], not a midpoint: 5 with bounds [0, 3] gives 3.
double Mid(const PresolveView &v, int k) {
  return Presolve_Project(v.kept[k - 1], v.L[k - 1], v.U[k - 1]);
}

// k and value are by-value copies, so their addresses can serve as arrays of length one.
int FixAt(const Pass &s, int k, double value, const char *label) {
  return FixBlockVariables(s.mcp, s.level, &k, &value, 1, label, s.dup);
}

// F_k = c at every solution: c > 0 puts k at its lower bound, c < 0 at its
// upper one.  c is a difference of terms of magnitudes adding up to scale.
// Returns 0 when c is zero within zt (nothing settled), 13 when c has no
// clear sign (the pair is left alone).
int Settle(const Pass &s, const PresolveView &v, int k, double c, double scale) {
  const double zt = Presolve_ZeroTolerance();
  // Tested before the comparisons with zt, so that a remainder of cancelling terms does not pick a
  // bound.
  if (Presolve_SignUnclearOf(c, scale)) return TERMINATION_CONTINUE;
  if (c > zt) return FixAt(s, k, v.L[k - 1], "DuplicateRow Lower");
  if (c < -zt) return FixAt(s, k, v.U[k - 1], "DuplicateRow Upper");
  return 0;
}

}  // namespace

// Columns i and j are parallel over the active rows: 1 with their
// coefficients in the first common row.
static int DuplicateColumnPair(MCP *mcp, int i, double *ci, int j, double *cj) {
  const PresolveView v = Presolve_View(mcp);
  const double jactol = Presolve_JacobianTolerance();
  const double zt = Presolve_ZeroTolerance();
  double *scatter = DenseVector_Array(Workspace_GetVector(SLOT_SCATTER));
  int same = 1, started = 0;
  const int iFirst = v.colStart[i - 1], iEnd = iFirst + v.colLength[i - 1];
  for (int p = iFirst; p < iEnd; p++) {
    const int r = v.row[p - 1];
    if (v.Fixed(r) || !Counts(v, p, jactol)) continue;
    // A nonlinear entry rules the pair out, but the loop goes on; the last loop clears what was
    // scattered.
    if (v.type[p - 1] == 1) same = 0;
    scatter[r - 1] = v.value[p - 1];
  }
  const int jFirst = v.colStart[j - 1], jEnd = jFirst + v.colLength[j - 1];
  for (int p = jFirst; p < jEnd && same; p++) {
    const int r = v.row[p - 1];
    if (v.Fixed(r) || !Counts(v, p, jactol)) continue;
    const double b = scatter[r - 1], value = v.value[p - 1];
    // Clearing matched rows means that a nonzero left over afterwards marks a row that only column
    // i has.
    scatter[r - 1] = 0.0;
    if (v.type[p - 1] == 1 || !PRESOLVE_NE(b, 0.0, jactol)) {
      same = 0;
    } else if (!started) {
      started = 1;
      *ci = b;
      *cj = value;
    } else if (!PRESOLVE_EQ(b / *ci, value / *cj, zt)) {
      same = 0;
    }
  }
  // Without a common row there are no coefficients to form a ratio from, so empty columns do not
  // pass as parallel.
  if (!started) same = 0;
  // Runs on failure too, because the next call relies on a zero scatter vector.
  for (int p = iFirst; p < iEnd; p++) {
    const int r = v.row[p - 1];
    if (PRESOLVE_NE(scatter[r - 1], 0.0, jactol)) same = 0;
    scatter[r - 1] = 0.0;
  }
  return same;
}

// Merges x_j into x_i (column j = ratio * column i): x_j stays at its
// projected kept value g, x_i takes the range of x_i + ratio (x_j - g).
static int DuplicateRedundant(const Pass &s, int i, int j, double ratio) {
  const PresolveView v = Presolve_View(s.mcp);
  const double inf = Presolve_Infinity();
  const double g = Mid(v, j);
  const double li = v.L[i - 1], ui = v.U[i - 1], lj = v.L[j - 1], uj = v.U[j - 1];
  // A negative ratio swaps the ends of x_j. With x_i in [0, 10], x_j in [0, 3] and g = 1, ratio 2
  // gives [-2, 14] and ratio -2 gives [-4, 12].
  const double forLower = ratio > 0 ? lj : uj, forUpper = ratio > 0 ? uj : lj;
  const double lower =
      Presolve_IsFinite(li) && Presolve_IsFinite(forLower) ? li + ratio * (forLower - g) : -inf;
  const double upper =
      Presolve_IsFinite(ui) && Presolve_IsFinite(forUpper) ? ui + ratio * (forUpper - g) : inf;
  const int status =
      BoundVariables(s.mcp, s.level, i, i, lower, upper, "Duplicate Redundant", s.dbd, 1);
  // x_j is fixed only once x_i has its new range; otherwise the freedom of x_j would be lost.
  if (status != TERMINATION_CONTINUE) return status;
  return Presolve_FixVariables(s.mcp, s.level, &j, UNDO_DUPLICATE_ROW, &j, &g, ratio, 1,
                               "Duplicate Redundant", s.dup);
}

// The z interval of row k: F_k = a z + b >= 0 (lower bound only), <= 0
// (upper bound only), or no restriction.
static void RowInterval(const PresolveView &v, int k, double a, double b, double *lo, double *hi) {
  const double inf = Presolve_Infinity();
  const bool lFinite = Presolve_IsFinite(v.L[k - 1]), uFinite = Presolve_IsFinite(v.U[k - 1]);
  *lo = -inf;
  *hi = inf;
  // With two finite bounds F_k may take either sign. Two infinite ones would demand F_k = 0, but
  // the caller deals with free rows before it comes here.
  if (lFinite == uFinite) return;
  const bool nonnegative = lFinite;  // F_k >= 0, else F_k <= 0
  const double z = -b / a;
  // Dividing by a negative a turns the inequality round: 2z - 6 >= 0 gives z >= 3, while -2z + 6
  // >= 0 gives z <= 3.
  if (nonnegative == (a > 0))
    *lo = z;
  else
    *hi = z;
}

// The range of a z + b over [lo, hi].
static void Range(double a, double b, double lo, double hi, double *flo, double *fhi) {
  const double inf = Presolve_Infinity();
  // An infinite end takes its sign from a. For a = -2, b = 6 over [1, inf) the ends are 4 and
  // -inf, so the range is (-inf, 4].
  const double atLo = Presolve_IsFinite(lo) ? a * lo + b : (a > 0 ? -inf : inf);
  const double atHi = Presolve_IsFinite(hi) ? a * hi + b : (a > 0 ? inf : -inf);
  *flo = fmin(atLo, atHi);
  *fhi = fmax(atLo, atHi);
}

// Decides row k from the range of its F over the other row's interval;
// returns 0 when nothing is decided, 13 when an end of the range has no
// clear sign (the pair is left alone).
static int DecideByRange(const Pass &s, const PresolveView &v, int k, double flo, double fhi) {
  const double zt = Presolve_ZeroTolerance();
  if (Presolve_SignUnclear(flo) || Presolve_SignUnclear(fhi)) return TERMINATION_CONTINUE;
  if (flo > zt) return FixAt(s, k, v.L[k - 1], "DuplicateRow Lower");
  if (fhi < -zt) return FixAt(s, k, v.U[k - 1], "DuplicateRow Upper");
  // F_k >= 0 agrees with x_k at its lower bound, but F_k = 0 would also allow other values. The
  // choice is made only when column k is empty and no row feels it.
  if (PRESOLVE_EQ(flo, 0.0, zt))
    return v.colCount[k - 1] == 0 ? FixAt(s, k, v.L[k - 1], "DuplicateRow ZeroCol") : 0;
  if (PRESOLVE_EQ(fhi, 0.0, zt) && v.colCount[k - 1] == 0)
    return FixAt(s, k, v.U[k - 1], "DuplicateRow ZeroCol");
  return 0;
}

// Decides a pair with F_i = ai z + bi and F_j = aj z + bj; ai and aj must be nonzero. A free
// variable is used first, as it fixes z; otherwise the z intervals of both rows are compared, and
// merging is the last resort.
static int DuplicateRowCheck(const Pass &s, int i, double ai, double bi, int j, double aj,
                             double bj) {
  MCP *mcp = s.mcp;
  const PresolveView v = Presolve_View(mcp);
  const double zt = Presolve_ZeroTolerance();
  if (Presolve_OutputLevel() >= 2) {
    char first[NAME_LENGTH], second[NAME_LENGTH];
    MCP_GetOriginalConstraintName(mcp, i, first, NAME_LENGTH);
    MCP_GetOriginalConstraintName(mcp, j, second, NAME_LENGTH);
    Output_Printf(OUTPUT_LOG, "DuplicateRowCheck (%s, %s)\n", first, second);
    const int rows[2] = {i, j};
    ShowRows(mcp, rows, 2);
  }
  // cj is F_j at the z where F_i = 0, and ci the reverse. For F_i = 2z - 6 and F_j = z + 1, cj = 1
  // + 3 = 4 (z = 3) and ci = -6 - 2 = -8 (z = -1).
  const double cj = bj - aj * bi / ai, ci = bi - ai * bj / aj;
  const double cjScale = fabs(bj) + fabs(aj * bi / ai), ciScale = fabs(bi) + fabs(ai * bj / aj);
  double coefI, coefJ;
  int status;
  if (IsFree(v, i)) {
    if ((status = Settle(s, v, j, cj, cjScale)) != 0) return status;
    if (v.colCount[j - 1] == 0) return FixAt(s, j, Mid(v, j), "DuplicateRow ZeroCol");
    // F_j is zero here, so x_j may take any value in its bounds. With parallel columns the free
    // x_i can make up for the choice in the other rows.
    if (!IsFree(v, j)) {
      if (!DuplicateColumnPair(mcp, i, &coefI, j, &coefJ)) return NoteRows(mcp, j);
      return FixAt(s, j, Mid(v, j), "DuplicateRow DupCol");
    }
    if ((status = Settle(s, v, i, ci, ciScale)) != 0) return status;
    if (v.colCount[i - 1] == 0) return FixAt(s, i, Mid(v, i), "DuplicateRow ZeroCol");
    if (!DuplicateColumnPair(mcp, i, &coefI, j, &coefJ)) return NoteRows(mcp, j);
    return FixAt(s, j, Mid(v, j), "DuplicateRow DupCol");
  }
  // The mirror case: x_j is free and x_i is not, so x_i is the one to go.
  if (IsFree(v, j)) {
    if ((status = Settle(s, v, i, ci, ciScale)) != 0) return status;
    if (v.colCount[i - 1] == 0) return FixAt(s, i, Mid(v, i), "DuplicateRow ZeroCol");
    if (!DuplicateColumnPair(mcp, i, &coefI, j, &coefJ)) return NoteRows(mcp, i);
    return FixAt(s, i, Mid(v, i), "DuplicateRow DupCol");
  }
  double loI, hiI, loJ, hiJ;
  RowInterval(v, i, ai, bi, &loI, &hiI);
  RowInterval(v, j, aj, bj, &loJ, &hiJ);
  // Both rows restrict the same z, so disjoint intervals leave no solution: z >= 3 against z <= 1
  // is reported with a gap of 2.
  if (Presolve_GreaterBeyond(fmax(loI, loJ), fmin(hiI, hiJ), zt)) {
    const int rows[2] = {i, j};
    return Presolve_Infeasible(mcp, rows, 2, "DuplicateRows", " Implied",
                               fmax(loI, loJ) - fmin(hiI, hiJ));
  }
  double flo, fhi;
  // If row i demands 2z - 6 >= 0, then z >= 3 and F_j = z + 1 is at least 4, which puts x_j at its
  // lower bound.
  Range(aj, bj, loI, hiI, &flo, &fhi);
  if ((status = DecideByRange(s, v, j, flo, fhi)) != 0) return status;
  Range(ai, bi, loJ, hiJ, &flo, &fhi);
  if ((status = DecideByRange(s, v, i, flo, fhi)) != 0) return status;
  // Equal quotients make F_j a multiple of F_i, so both vanish at the same z; a merge needs this.
  if (PRESOLVE_NE(bi / ai, bj / aj, zt)) return TERMINATION_CONTINUE;
  if (!DuplicateColumnPair(mcp, i, &coefI, j, &coefJ)) return TERMINATION_CONTINUE;
  // Rows and columns must share the sign of their ratio. Only then do the bounds that the signs of
  // F_i and F_j select for x_i and x_j combine into one end of the merged range.
  if (((ai > 0) == (aj > 0)) != ((coefI > 0) == (coefJ > 0))) return TERMINATION_CONTINUE;
  return DuplicateRedundant(s, i, j, coefJ / coefI);
}

// The pair test: the active entries of rows i and j lie in the same
// columns, are linear and share one ratio.
static int DuplicateRowPair(const Pass &s, int i, int j) {
  const PresolveView v = Presolve_View(s.mcp);
  const double jactol = Presolve_JacobianTolerance();
  const double zt = Presolve_ZeroTolerance();
  int qi = v.rowStart[i - 1], qj = v.rowStart[j - 1];
  const int endI = qi + v.rowLength[i - 1], endJ = qj + v.rowLength[j - 1];
  double ai = 0.0, aj = 0.0, bi = v.F[i - 1], bj = v.F[j - 1];
  bool first = true;
  for (;;) {
    // Both walks skip inactive entries and then advance together, so the rows match only if they
    // list their active columns in the same order.
    while (qi < endI && (v.Fixed(v.entryColumn[v.rowEntries[qi - 1] - 1]) ||
                         !Counts(v, v.rowEntries[qi - 1], jactol)))
      qi++;
    while (qj < endJ && (v.Fixed(v.entryColumn[v.rowEntries[qj - 1] - 1]) ||
                         !Counts(v, v.rowEntries[qj - 1], jactol)))
      qj++;
    if (qi == endI || qj == endJ) {
      // One row ending early means different patterns; first still set means that neither row has
      // an active entry.
      if (qi != endI || qj != endJ || first) return TERMINATION_CONTINUE;
      break;
    }
    const int pi = v.rowEntries[qi - 1], pj = v.rowEntries[qj - 1];
    const int c = v.entryColumn[pi - 1];
    if (c != v.entryColumn[pj - 1] || v.type[pi - 1] != 0 || v.type[pj - 1] != 0)
      return TERMINATION_CONTINUE;
    const double ei = v.value[pi - 1], ej = v.value[pj - 1];
    if (!PRESOLVE_NE(ei, 0.0, jactol) || !PRESOLVE_NE(ej, 0.0, jactol)) return TERMINATION_CONTINUE;
    if (first) {
      ai = ei;
      aj = ej;
      first = false;
    } else if (!PRESOLVE_EQ(ei / ai, ej / aj, zt)) {
      return TERMINATION_CONTINUE;
    }
    // Removes the linear terms at the kept point, leaving the constant of the row: F = 0 at (1, 1)
    // with coefficients 2 and 4 gives b = -6.
    bi -= ei * v.kept[c - 1];
    bj -= ej * v.kept[c - 1];
    qi++;
    qj++;
  }
  return DuplicateRowCheck(s, i, ai, bi, j, aj, bj);
}

extern "C" int Presolve_DuplicateRows(MCP *mcp, int level, int *dup, int *dbd) {
  *dup = *dbd = 0;
  const Pass s = {mcp, level, dup, dbd};
  const PresolveView v = Presolve_View(mcp);
  const double jactol = Presolve_JacobianTolerance();
  const int n = v.n;
  int *group = Presolve_IntSlot(PRESOLVE_SLOT_CHECK);
  int remaining = 0;
  for (int i = 0; i < n; i++) {
    // The check slot doubles as the group label: 0 is out, 1 is a candidate not yet placed, 2 and
    // up name a group. Labels from an earlier use become candidates again.
    group[i] = group[i] > 1 ? 1 : (group[i] < 0 ? 0 : group[i]);
    if (group[i] == 1 && !v.Fixed(i + 1)) remaining++;
  }
  if (remaining == 0) return TERMINATION_CONTINUE;
  DenseVector_Zero(Workspace_GetVector(SLOT_SCATTER), n);

  // Grouping by column patterns.
  int G = 2;
  for (int t = 1; t <= n && remaining > 0; t++) {
    if (v.Fixed(t)) continue;
    // G labels rows first met in column t, and labels from W on go to parts split off from older
    // groups.
    int W = G + 1, moved = 0, last = 0;
    const int first = v.colStart[t - 1], end = first + v.colLength[t - 1];
    for (int p = first; p < end; p++) {
      const int r = v.row[p - 1];
      const int g = group[r - 1];
      if (g == 0 || PRESOLVE_EQ(v.value[p - 1], 0.0, jactol)) continue;
      if (g == 1) {
        group[r - 1] = G;
        moved++;
        last = r;
      } else if (g < G) {
        int others = 0;
        for (int e = p + 1; e < end; e++) {
          const int w = v.row[e - 1];
          if (group[w - 1] == g && !PRESOLVE_EQ(v.value[e - 1], 0.0, jactol)) {
            group[w - 1] = W;
            others++;
          }
        }
        if (others > 0) {
          group[r - 1] = W++;
        } else {
          // No other row of its group has an entry further down this column, so the row has no
          // partner left.
          group[r - 1] = 0;
          remaining--;
        }
      }
    }
    // A single newly placed row has no partner with the same first column.
    if (moved == 1) {
      group[last - 1] = 0;
      remaining--;
    }
    G = W;
  }
  if (remaining == 0) return TERMINATION_CONTINUE;

  // Comparison within the groups.
  for (int j = 1; j <= n; j++) {
    const int g = group[j - 1];
    if (g < 2) continue;
    int t = 0;
    const int start = v.rowStart[j - 1];
    for (int q = start; q < start + v.rowLength[j - 1] && t == 0; q++) {
      const int c = v.entryColumn[v.rowEntries[q - 1] - 1];
      if (!v.Fixed(c)) t = c;
    }
    int current = j;
    if (t != 0) {
      // Scanning one column of row j finds partners without a pass over all n rows.
      const int first = v.colStart[t - 1], end = first + v.colLength[t - 1];
      for (int p = first; p < end; p++) {
        const int w = v.row[p - 1];
        if (w == current || group[w - 1] != g) continue;
        const int status = DuplicateRowPair(s, current, w);
        if (status == TERMINATION_INFEASIBLE) return status;
        if (status == PRESOLVE_FIXED) {
          if (!v.Fixed(current)) {
            if (v.Fixed(w)) group[w - 1] = 0;
          } else {
            // The current row lost its variable, so w takes its place for the rest of the scan.
            group[current - 1] = 0;
            current = w;
          }
        }
      }
    }
    // Retires the surviving row, so that later values of j compare only the rows still labelled g.
    group[current - 1] = 0;
  }
  return TERMINATION_CONTINUE;
}
