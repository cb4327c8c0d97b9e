// Row classes of the skew rows: primal rows (class 1) and dual rows
// (class -1) of an LP's optimality system, as the host declares them
// through its row types or as the pattern shows them.  In a consistent
// classification no active entry joins two rows of one class (the row of
// the entry and the row paired with its column).  The classes live in the
// record's full row types and are changed in place.
#include <math.h>

#include "core/workspace.h"
#include "presolve/presolve_skew_passes.h"
#include "presolve/presolve_state.h"
#include "tolmir_error.h"
#include "tolmir_output.h"

namespace {

// Workspace integer slots: the marks of the primal and of the dual set, and
// the list of rows waiting in a sweep.
enum { SLOT_PRIMAL = 6, SLOT_DUAL = 7, SLOT_LIST = 1 };

struct Classes {
  MCP *mcp;
  SkewView v;
  int *type;  // row classes, 0-based
  int n;
  double jactol;

  // A skew row that may still be reduced.
  bool Candidate(int i) const { return v.check[i - 1] == 1 && !v.Fixed(i); }

  // Calls visit(row) for the counted entries of column c: row not fixed,
  // value nonzero beyond jactol.
  template <class Visit>
  void ColumnRows(int c, Visit visit) const {
    const int first = v.colStart[c - 1];
    for (int p = first; p < first + v.colLength[c - 1]; p++) {
      const int r = v.row[p - 1];
      if (v.Fixed(r) || !PRESOLVE_NE(v.value[p - 1], 0.0, jactol)) continue;
      visit(r);
    }
  }

  // The candidate row with the most active entries among those allowed (the
  // first on ties); 0 when there is none.
  template <class Allowed>
  int Seed(Allowed allowed) const {
    int best = 0;
    for (int i = 1; i <= n; i++)
      if (Candidate(i) && allowed(i) && (best == 0 || v.rowCount[i - 1] > v.rowCount[best - 1])) best = i;
    return best;
  }
};

Classes Classes_Of(MCP *mcp) {
  Classes c;
  c.mcp = mcp;
  c.v = Skew_View(mcp);
  c.type = IDenseVector_Array(mcp->fullRowTypes);
  c.n = mcp->fullN;
  c.jactol = Presolve_JacobianTolerance();
  return c;
}

// One sweep of the classification for the class side (1 or -1): spreads
// side through the pattern from the rows that have it, seeding further rows
// while unclassified rows are left.  *count is the number of rows of side,
// *unclassified the number of candidates without a class.  Returns false
// when two rows of class side share an entry.
bool Sweep(const Classes &c, int side, int *count, int *unclassified) {
  int *mark = Presolve_IntSlot(side == 1 ? SLOT_PRIMAL : SLOT_DUAL);
  int *list = Presolve_IntSlot(SLOT_LIST);
  for (;;) {
    *count = 0;
    for (int i = 1; i <= c.n; i++) {
      mark[i - 1] = 0;
      if (c.Candidate(i) && c.type[i - 1] == side) {
        mark[i - 1] = 1;
        *count += 1;
      }
    }
    int length = 0;
    auto push = [&](int r) {
      mark[r - 1] = -1;
      list[length++] = r;
    };
    bool consistent = true;
    for (int i = 1; i <= c.n; i++) {
      if (!c.Candidate(i)) continue;
      if (c.type[i - 1] == side) {
        c.ColumnRows(i, [&](int u) {
          if (mark[u - 1] == 0)
            push(u);
          else if (mark[u - 1] == 1)
            consistent = false;
        });
      } else if (c.type[i - 1] == -side && mark[i - 1] == 0) {
        push(i);
      }
    }
    if (!consistent) return false;
    for (int head = 0; head < length; head++) {
      c.ColumnRows(list[head], [&](int u) {
        if (c.v.check[u - 1] != 1 || c.v.Fixed(u) || mark[u - 1] != 0) return;
        bool nextToSide = false;
        c.ColumnRows(u, [&](int w) { nextToSide = nextToSide || mark[w - 1] == 1; });
        if (nextToSide) {
          push(u);
          return;
        }
        c.type[u - 1] = side;
        mark[u - 1] = 1;
        *count += 1;
        *unclassified -= 1;
        c.ColumnRows(u, [&](int w) {
          if (mark[w - 1] == 0) push(w);
        });
      });
    }
    if (*unclassified <= 0) return true;
    const int seed = c.Seed([&](int i) { return mark[i - 1] == 0; });
    if (seed == 0) return true;
    c.type[seed - 1] = side;
    *unclassified -= 1;
  }
}

// No active entry joins two candidate rows of one class (types other than
// 1 and -1 are no class).
bool Consistent(const Classes &c) {
  for (int i = 1; i <= c.n; i++) {
    if (!c.Candidate(i) || (c.type[i - 1] != 1 && c.type[i - 1] != -1)) continue;
    bool clash = false;
    c.ColumnRows(i, [&](int u) { clash = clash || (c.Candidate(u) && c.type[u - 1] == c.type[i - 1]); });
    if (clash) return false;
  }
  return true;
}

// Drops every class after a contradiction.
void Drop(const Classes &c, int *P, int *D, int *U) {
  Warning("Row types contradict each other: the row classes are dropped and implied bounds skipped.\n");
  for (int i = 0; i < c.n; i++) c.type[i] = 0;
  *P = *D = *U = 0;
}

}  // namespace

void Misidentified_Check(MCP *mcp, int *P, int *Mp, int *D, int *Md, int *U) {
  *P = *Mp = *D = *Md = *U = 0;
  const Classes c = Classes_Of(mcp);
  int *primal = Presolve_IntSlot(SLOT_PRIMAL);
  int *dual = Presolve_IntSlot(SLOT_DUAL);
  for (int i = 1; i <= c.n; i++) {
    primal[i - 1] = dual[i - 1] = 0;
    if (!c.Candidate(i)) continue;
    if (c.type[i - 1] == 1) {
      primal[i - 1] = 1;
      *P += 1;
    } else if (c.type[i - 1] == -1) {
      dual[i - 1] = 1;
      *D += 1;
    } else {
      *U += 1;
    }
  }
  if (*P + *D == 0) return;
  for (int j = 1; j <= c.n; j++) {
    if (!c.Candidate(j) || (c.type[j - 1] != 1 && c.type[j - 1] != -1)) continue;
    const int side = c.type[j - 1];
    int *mark = side == 1 ? primal : dual;
    const int start = c.v.rowStart[j - 1];
    for (int q = start; q < start + c.v.rowLength[j - 1]; q++) {
      const int p = c.v.rowEntries[q - 1];
      const int k = c.v.entryColumn[p - 1];
      const double a = c.v.value[p - 1];
      if (c.v.Fixed(k) || !(fabs(a) > SKEW_TOL) || mark[k - 1] != 1) continue;
      // Row k's class is withdrawn (once: its mark stays, so that later rows
      // meeting it do not count it again).
      mark[j - 1] = 0;
      if (c.type[k - 1] == side) {
        c.type[k - 1] = 0;
        if (side == 1) {
          *P -= 1;
          *Mp += 1;
        } else {
          *D -= 1;
          *Md += 1;
        }
        *U += 1;
      }
      break;
    }
  }
}

void Misidentified_Constraints(MCP *mcp, int *P, int *D, int *U) {
  if (*U == 0) return;
  const Classes c = Classes_Of(mcp);
  if (*P == 0 && *D == 0) {
    const int seed = c.Seed([](int) { return true; });
    if (seed == 0) return;
    c.type[seed - 1] = 1;
    *P += 1;
    *U -= 1;
    if (*U == 0) return;
  } else if (*P == 0) {
    for (int i = 0; i < c.n; i++)
      if (c.type[i] == -1) c.type[i] = 1;
    *P = *D;
    *D = 0;
  }
  if (!Sweep(c, 1, P, U)) {
    Drop(c, P, D, U);
    return;
  }
  if (*U > 0) {
    if (*D == 0) {
      const int seed = c.Seed([&](int i) { return c.type[i - 1] != 1; });
      if (seed != 0) {
        c.type[seed - 1] = -1;
        *D += 1;
        *U -= 1;
      }
    }
    if (*U > 0 && !Sweep(c, -1, D, U)) {
      Drop(c, P, D, U);
      return;
    }
  }
  if (!Consistent(c)) Drop(c, P, D, U);
}
