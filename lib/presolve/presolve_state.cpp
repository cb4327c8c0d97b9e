// Presolve working state and the shared utilities of the reduction rounds.
#include "presolve/presolve_state.h"

#include <math.h>

#include "core/evaluation.h"
#include "core/mcp.h"
#include "core/mcp_evaluation.h"
#include "core/sparse_matrix.h"
#include "core/stack.h"
#include "core/workspace.h"
#include "tolmir_error.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

// Keeps the presolve's working problem consistent while variables are fixed and their bounds
// tightened. Counts of active Jacobian entries per row and column are built once from the matrix
// and then adjusted by each fixing. Each fixing or recorded bound change pushes the old bounds on
// a stack, moves X, and carries the step into F through the Jacobian column, so L, U, X, F and the
// counts must change together. Fixings also feed a shared queue with rows or columns that have
// become short. The remaining routines read this state, or renew F, or F and the Jacobian, through
// the interface callbacks.
int Presolve_QueueHead = 1;
// Number of indices waiting in the queue. Together with the 1-based head it locates the next place
// to write; no tail is stored.
int Presolve_QueueCount = 0;

// Variable i is fixed: its bounds are equal (exact comparison).
static inline int IsFixed(const double *L, const double *U, int i) { return L[i - 1] == U[i - 1]; }

// The queue is a ring over the n entries of the workspace vector. With n = 5, head 4 and 3 indices
// waiting, the position 7 wraps to 2. Nothing here tests for a full ring or a repeated index:
// FixVariable sets the queued flag before appending, which keeps an index from standing in the
// ring twice and so the count within n.
extern "C" void Presolve_QueueAppend(MCP *mcp, int i) {
  int *queue = IDenseVector_Array(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUE));
  const int n = mcp->fullN;
  int position = Presolve_QueueHead + Presolve_QueueCount;
  if (position > n) position -= n;
  queue[position - 1] = i;
  Presolve_QueueCount++;
}

// Sizes come from the maximum dimensions, not the current ones, so one allocation serves a problem
// of any size up to them.
extern "C" void Presolve_Allocate(MCP *mcp) {
  if (mcp->presolveArrays) return;
  const int n = mcp->fullMaxN;
  const int nnz = mcp->fullMaxNnz;
  // Member by member: a creation an allocation failure cut short leaves
  // some, which MCP_Destroy releases and the next call completes.
  if (mcp->presolveVector == NULL) mcp->presolveVector = DenseVector_Create(n);
  if (mcp->rowCount == NULL) mcp->rowCount = IDenseVector_Create(n);
  if (mcp->colCount == NULL) mcp->colCount = IDenseVector_Create(n);
  if (mcp->rowStart == NULL) mcp->rowStart = IDenseVector_Create(n);
  if (mcp->rowLength == NULL) mcp->rowLength = IDenseVector_Create(n);
  if (mcp->rowEntries == NULL) mcp->rowEntries = IDenseVector_Create(nnz);
  if (mcp->entryColumn == NULL) mcp->entryColumn = IDenseVector_Create(nnz);
  if (mcp->entryType == NULL) mcp->entryType = IDenseVector_Create(nnz);
  if (mcp->stack == NULL) mcp->stack = Stack_Create();
  // Set last, so that the early return above is taken only once each array exists.
  mcp->presolveArrays = 1;
}

// Rebuilds both counts from nothing out of the current bounds and Jacobian values. FixVariable
// later subtracts by the same test, so the two tests must stay alike or the counts drift. Needs
// entryType filled for the current Jacobian.
extern "C" void Presolve_CountActive(MCP *mcp) {
  const int n = mcp->fullN;
  IDenseVector_Zero(mcp->rowCount, n);
  IDenseVector_Zero(mcp->colCount, n);
  int *rowCount = IDenseVector_Array(mcp->rowCount);
  int *colCount = IDenseVector_Array(mcp->colCount);
  const double *L = DenseVector_Array(mcp->L);
  const double *U = DenseVector_Array(mcp->U);
  const SparseMatrix *J = Evaluation_GetJ(mcp->evaluation);
  const int *col = IDenseVector_Array(SparseMatrix_GetColArray(J));
  const int *len = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  const int *row = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  const double *value = DenseVector_Array(SparseMatrix_GetDataArray(J));
  const int *type = IDenseVector_Array(mcp->entryType);
  // The fixing utilities' test, so that no count holds an entry that a
  // reduction would treat as zero.
  const double jactol = Presolve_JacobianTolerance();
  for (int c = 1; c <= n; c++) {
    // Row i belongs to variable i, so a fixed variable removes both its column and its row. An
    // entry counts only when neither of its two indices is fixed.
    if (IsFixed(L, U, c)) continue;
    const int first = col[c - 1];
    for (int p = first; p < first + len[c - 1]; p++) {
      const int r = row[p - 1];
      if (IsFixed(L, U, r)) continue;
      // A nonlinear entry (type 1) counts even when its present value is zero, since that value
      // holds only at the current point.
      if (type[p - 1] == 1 || PRESOLVE_NE(value[p - 1], 0.0, jactol)) {
        rowCount[r - 1]++;
        colCount[c - 1]++;
      }
    }
  }
}

// Fixes variable c at v and updates F and the counts; queueRows selects the
// queue that is fed (rows by their row counts, or columns by their column
// counts).
static void FixVariable(MCP *mcp, int group, int rowIndex, int kind, int c, double v,
                        int queueRows) {
  double *L = DenseVector_Array(mcp->L);
  double *U = DenseVector_Array(mcp->U);
  double *X = DenseVector_Array(mcp->X);
  double *F = DenseVector_Array(Evaluation_GetF(mcp->evaluation));
  const SparseMatrix *J = Evaluation_GetJ(mcp->evaluation);
  const int *col = IDenseVector_Array(SparseMatrix_GetColArray(J));
  const int *len = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  const int *row = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  const double *value = DenseVector_Array(SparseMatrix_GetDataArray(J));
  const int *type = IDenseVector_Array(mcp->entryType);
  int *rowCount = IDenseVector_Array(mcp->rowCount);
  int *colCount = IDenseVector_Array(mcp->colCount);
  const int *rowStarts = IDenseVector_Array(mcp->rowStart);
  const int *rowLengths = IDenseVector_Array(mcp->rowLength);
  const int *rowEntries = IDenseVector_Array(mcp->rowEntries);
  const int *entryColumns = IDenseVector_Array(mcp->entryColumn);
  int *queued = IDenseVector_Array(Workspace_GetIntVector(PRESOLVE_SLOT_QUEUED));
  const int *check = IDenseVector_Array(Workspace_GetIntVector(PRESOLVE_SLOT_CHECK));
  const double jactol = Presolve_JacobianTolerance();

  // The record takes the bounds as they are before the fixing, so it must be built before L and U
  // are overwritten.
  StackRecord record = {L[c - 1], U[c - 1], 0.0, rowIndex, c, group, kind};
  Stack_Push(mcp->stack, &record);

  // The old value is needed for the step v - xOld in F after X has been overwritten.
  const double xOld = X[c - 1];
  // The bounds are closed before the loops, so IsFixed already holds for c and its diagonal entry
  // is skipped in both of them. The counts of c itself are cleared at the end instead.
  L[c - 1] = U[c - 1] = X[c - 1] = v;

  // Column c: carry the change into F and deactivate c's entries in the rows.
  const int first = col[c - 1];
  for (int p = first; p < first + len[c - 1]; p++) {
    const int r = row[p - 1];
    const double a = value[p - 1];
    // Done before the test for a fixed row, so F stays current in fixed rows as well. With a = 2
    // and a move from 1 to 4, F rises by 6. The update is exact for a linear entry and first order
    // for a nonlinear one.
    F[r - 1] += a * (v - xOld);
    if (IsFixed(L, U, r)) continue;
    if (type[p - 1] == 1 || PRESOLVE_NE(a, 0.0, jactol)) rowCount[r - 1]--;
    // A row is queued when it is still under check, is not waiting already and has at most 4
    // active entries. The test stands outside the count update, so a row whose entry was
    // negligible can be queued too.
    if (queueRows && check[r - 1] == 1 && queued[r - 1] == 0 && rowCount[r - 1] <= 4) {
      queued[r - 1] = 1;
      Presolve_QueueAppend(mcp, r);
    }
  }
  // Row c: its entries leave the columns' counts.
  const int start = rowStarts[c - 1];
  // The row lists hold positions into the column-wise Jacobian arrays, so row c can be walked
  // without searching the columns. F needs no change here, because only column c carries the step
  // of variable c.
  for (int q = start; q < start + rowLengths[c - 1]; q++) {
    const int p = rowEntries[q - 1];
    const int k = entryColumns[p - 1];
    if (IsFixed(L, U, k)) continue;
    if (type[p - 1] == 1 || PRESOLVE_NE(value[p - 1], 0.0, jactol)) colCount[k - 1]--;
    if (!queueRows && check[k - 1] == 1 && queued[k - 1] == 0 && colCount[k - 1] <= 4) {
      queued[k - 1] = 1;
      Presolve_QueueAppend(mcp, k);
    }
  }
  rowCount[c - 1] = 0;
  colCount[c - 1] = 0;
}

// Fixes c and queues the shortened rows. The record, the step in F and both counts are the same as
// in the column variant; only the meaning of the queued indices differs.
extern "C" void Presolve_FixVariableRow(MCP *mcp, int group, int row, int type, int c,
                                        double value) {
  FixVariable(mcp, group, row, type, c, value, 1);
}

// Fixes c and queues the shortened columns, found through the entries of row c.
extern "C" void Presolve_FixVariableCol(MCP *mcp, int group, int row, int type, int c,
                                        double value) {
  FixVariable(mcp, group, row, type, c, value, 0);
}

// Replaces the bounds of c by [lower, upper], or fixes c when the two meet. The caller passes the
// complete new range, not just the side that moved.
extern "C" void Presolve_ChangeBounds(MCP *mcp, int group, int row, int type, int c,
                                      double lower, double upper) {
  const double inf = Presolve_Infinity();
  const double zerotol = Presolve_ZeroTolerance();
  // The callers test for an empty range first, with at most SKEW_TOL; a
  // crossing wider than that, or a bound at the wrong infinity, is an
  // internal failure.
  if (lower >= inf || upper <= -inf || lower != lower || upper != upper ||
      (lower > -inf && upper < inf && lower - upper > SKEW_TOL))
    Error("Bound incorrect: %d: %d %5.4e %5.4e\n", row, c, lower, upper);
  double *L = DenseVector_Array(mcp->L);
  double *U = DenseVector_Array(mcp->U);
  const double l = L[c - 1];
  const double u = U[c - 1];
  // A fixing (bounds that meet within zerotol, or cross within the callers'
  // tolerance) fixes the variable at the end that is a current bound, else
  // at the midpoint, kept within the current bounds: it really leaves the
  // problem, and a record that changes nothing is never pushed.
  if (lower > -inf && upper < inf && (lower > upper || PRESOLVE_EQ(lower, upper, zerotol))) {
    // With current bounds [0, 1], a lower of slightly more than 1 and an upper of 1 give the value
    // 1, exactly the current upper bound, and not a midpoint just outside it.
    double value = lower > upper ? (upper == u ? u : (lower == l ? l : (lower + upper) / 2))
                                 : (lower + upper) / 2;
    if (value < l) value = l;
    if (value > u) value = u;
    FixVariable(mcp, group, row, type, c, value, 1);
    // The row of a fixed variable leaves the check, so Presolve_RowActivity passes it over from
    // now on.
    IDenseVector_SetValue(Workspace_GetIntVector(PRESOLVE_SLOT_CHECK), c, 0);
    return;
  }
  // Only a plain bound change is dropped when it moves nothing. A call with another type goes on
  // and pushes its record even if both bounds stay as they are.
  if (type == UNDO_BOUNDS && PRESOLVE_EQ(lower, l, zerotol) && PRESOLVE_EQ(upper, u, zerotol))
    return;
  // Bounds that moved by no more than the tolerance take back the exact current value, so rounding
  // noise does not creep into L and U.
  if (PRESOLVE_EQ(lower, l, zerotol)) lower = l;
  if (PRESOLVE_EQ(upper, u, zerotol)) upper = u;
  // Taking back a current bound can narrow the range, so the meeting test is repeated. For a
  // tolerance t, current lower bound 0.5t and a new range [0, 1.2t], the gap shrinks from 1.2t to
  // 0.7t and the variable is fixed.
  if (PRESOLVE_EQ(lower, upper, zerotol)) {
    FixVariable(mcp, group, row, type, c, (lower + upper) / 2, 1);
    IDenseVector_SetValue(Workspace_GetIntVector(PRESOLVE_SLOT_CHECK), c, 0);
    return;
  }
  StackRecord record = {l, u, 0.0, row, c, group, type};
  Stack_Push(mcp->stack, &record);
  double *X = DenseVector_Array(mcp->X);
  double *F = DenseVector_Array(Evaluation_GetF(mcp->evaluation));
  const double xOld = X[c - 1];
  L[c - 1] = lower;
  U[c - 1] = upper;
  // X is moved to the nearest point of the new range. With X = 0 and a new lower bound of 2 it
  // becomes 2, and each F in the column changes by twice its entry. The counts stay as they are,
  // since c is still active.
  double x = xOld;
  if (x < lower) x = lower;
  if (x > upper) x = upper;
  X[c - 1] = x;
  const SparseMatrix *J = Evaluation_GetJ(mcp->evaluation);
  const int *col = IDenseVector_Array(SparseMatrix_GetColArray(J));
  const int *len = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  const int *rowIndex = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  const double *value = DenseVector_Array(SparseMatrix_GetDataArray(J));
  const int first = col[c - 1];
  for (int p = first; p < first + len[c - 1]; p++)
    F[rowIndex[p - 1] - 1] += value[p - 1] * (x - xOld);
}

// For each row under check, bounds the sum of a*x over its active linear entries, with x between
// lb and ub, and finds the constant that goes with that sum. The bounds come from the arguments,
// while mcp's own L and U only decide which variables are fixed. A key of 0 takes rows of each
// type. Rows passed over get no values here.
extern "C" void Presolve_RowActivity(MCP *mcp, int key, const DenseVector *lb,
                                     const DenseVector *ub, DenseVector *lo, DenseVector *hi,
                                     DenseVector *rhs, IDenseVector *loInf, IDenseVector *hiInf) {
  const int n = mcp->fullN;
  const double inf = Presolve_Infinity();
  const double jactol = Presolve_JacobianTolerance();
  DenseVector_SetDimension(lo, n);
  DenseVector_SetDimension(hi, n);
  DenseVector_SetDimension(rhs, n);
  IDenseVector_SetDimension(loInf, n);
  IDenseVector_SetDimension(hiInf, n);
  const double *L = DenseVector_Array(mcp->L);
  const double *U = DenseVector_Array(mcp->U);
  const double *X = DenseVector_Array(mcp->X);
  const double *F = DenseVector_Array(Evaluation_GetF(mcp->evaluation));
  const double *lbv = DenseVector_Array(lb);
  const double *ubv = DenseVector_Array(ub);
  const SparseMatrix *J = Evaluation_GetJ(mcp->evaluation);
  const double *value = DenseVector_Array(SparseMatrix_GetDataArray(J));
  const int *type = IDenseVector_Array(mcp->entryType);
  const int *rowStarts = IDenseVector_Array(mcp->rowStart);
  const int *rowLengths = IDenseVector_Array(mcp->rowLength);
  const int *rowEntries = IDenseVector_Array(mcp->rowEntries);
  const int *entryColumns = IDenseVector_Array(mcp->entryColumn);
  const int *check = IDenseVector_Array(Workspace_GetIntVector(PRESOLVE_SLOT_CHECK));
  const int *rowTypes = IDenseVector_Array(mcp->fullRowTypes);
  for (int i = 1; i <= n; i++) {
    if (check[i - 1] == 0) continue;
    if (key != 0 && rowTypes[i - 1] != key) continue;
    // Starting from -F and adding a*X makes r the constant in F = sum - r. For F = 2x + 3 at x =
    // 1, F is 5 and r = -5 + 2 = -3. Fixed and nonlinear entries are not added back, so their
    // present share stays inside r.
    double r = -F[i - 1], low = 0.0, high = 0.0;
    int lowInf = 0, highInf = 0;
    const int start = rowStarts[i - 1];
    for (int q = start; q < start + rowLengths[i - 1]; q++) {
      const int p = rowEntries[q - 1];
      const int c = entryColumns[p - 1];
      const double a = value[p - 1];
      if (IsFixed(L, U, c) || type[p - 1] == 1 || PRESOLVE_EQ(a, 0.0, jactol)) continue;
      // The sign of a decides which bound gives which end. With a = -1 and bounds 1 to infinity,
      // the greatest contribution is -1 and the least stays at minus infinity.
      double t = -inf, s = inf;  // least and greatest contribution
      if (fabs(lbv[c - 1]) < inf) {
        if (a > 0)
          t = a * lbv[c - 1];
        else
          s = a * lbv[c - 1];
      }
      if (fabs(ubv[c - 1]) < inf) {
        if (a > 0)
          s = a * ubv[c - 1];
        else
          t = a * ubv[c - 1];
      }
      // An infinite contribution is left out of the sum and noted by its place instead: 0 for
      // none, q for exactly one, -1 for several. Since q is 1-based it cannot be mistaken for
      // none. With a single infinite entry, low is the finite bound of the others, which can still
      // bound that one variable.
      if (fabs(t) >= inf)
        lowInf = lowInf == 0 ? q : -1;
      else
        low += t;
      if (fabs(s) >= inf)
        highInf = highInf == 0 ? q : -1;
      else
        high += s;
      r += a * X[c - 1];
      // With several infinite entries on both sides the row's sums are of no further use. The loop
      // then stops early, so lo, hi and rhs hold partial sums and must not be read before both
      // markers are checked.
      if (lowInf == -1 && highInf == -1) break;
    }
    // Each term added is below infinity in size, but their sum may reach it. The bound is then
    // widened to minus infinity, which holds for any activity; the marker in loInf is not changed.
    if (fabs(low) >= inf) {
      Warning("Bad calculation of function lower bound.\n");
      low = -inf;
    }
    if (fabs(high) >= inf) {
      Warning("Bad calculation of function upper bound.\n");
      high = inf;
    }
    DenseVector_SetValue(lo, i, low);
    DenseVector_SetValue(hi, i, high);
    DenseVector_SetValue(rhs, i, r);
    IDenseVector_SetValue(loInf, i, lowInf);
    IDenseVector_SetValue(hiInf, i, highInf);
  }
}

// The first two qualifying entries (linear, variable not fixed, value
// nonzero beyond `jactol`) among count candidates: entry(q, &k) gives the
// 1-based Jacobian position of candidate q (0-based) and its variable k.
// Writes value, variable and that variable's bounds of each one found;
// returns 1 when there are two.
template <class Entry>
static int FirstTwoEntries(MCP *mcp, int count, Entry entry, double *a1, int *k1, double *l1,
                           double *u1, double *a2, int *k2, double *l2, double *u2) {
  const double jactol = Presolve_JacobianTolerance();
  const double *L = DenseVector_Array(mcp->L);
  const double *U = DenseVector_Array(mcp->U);
  const double *value =
      DenseVector_Array(SparseMatrix_GetDataArray(Evaluation_GetJ(mcp->evaluation)));
  const int *type = IDenseVector_Array(mcp->entryType);
  int found = 0;
  for (int q = 0; q < count; q++) {
    int k;
    const int p = entry(q, &k);
    const double a = value[p - 1];
    // A candidate with a nonzero type is passed over whatever its value, so a row counted with two
    // active entries may still yield fewer than two here.
    if (type[p - 1] != 0 || IsFixed(L, U, k) || !PRESOLVE_NE(a, 0.0, jactol)) continue;
    if (found == 0) {
      *a1 = a;
      *k1 = k;
      *l1 = L[k - 1];
      *u1 = U[k - 1];
      found = 1;
    } else {
      *a2 = a;
      *k2 = k;
      *l2 = L[k - 1];
      *u2 = U[k - 1];
      // The search ends at the second match and does not tell whether a third exists; that has to
      // be known from the counts.
      return 1;
    }
  }
  // With a single match the first group of outputs has been written and the second is untouched.
  return 0;
}

extern "C" int Presolve_RowEntries(MCP *mcp, int i, double *a1, int *c1, double *l1, double *u1,
                                   double *a2, int *c2, double *l2, double *u2) {
  const int *rowEntries = IDenseVector_Array(mcp->rowEntries);
  const int *entryColumns = IDenseVector_Array(mcp->entryColumn);
  const int start = IDenseVector_Value(mcp->rowStart, i);
  return FirstTwoEntries(
      mcp, IDenseVector_Value(mcp->rowLength, i),
      [rowEntries, entryColumns, start](int q, int *c) {
        // start is 1-based and q 0-based, so start + q is the 1-based place in the row lists and
        // the -1 turns it into an array index.
        const int p = rowEntries[start + q - 1];
        *c = entryColumns[p - 1];
        return p;
      },
      a1, c1, l1, u1, a2, c2, l2, u2);
}

// Here the index handed out is a row, and the bounds returned with it are those of the variable
// paired with that row. Entries in rows of fixed variables are skipped.
extern "C" int Presolve_ColEntries(MCP *mcp, int c, double *a1, int *r1, double *l1, double *u1,
                                   double *a2, int *r2, double *l2, double *u2) {
  const SparseMatrix *J = Evaluation_GetJ(mcp->evaluation);
  const int *row = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  const int first = IDenseVector_Value(SparseMatrix_GetColArray(J), c);
  return FirstTwoEntries(
      mcp, IDenseVector_Value(SparseMatrix_GetLenArray(J), c),
      [row, first](int q, int *r) {
        // The entries of a column lie next to each other, so the position follows directly and no
        // list is needed.
        const int p = first + q;
        *r = row[p - 1];
        return p;
      },
      a1, r1, l1, u1, a2, r2, l2, u2);
}

extern "C" int Presolve_EvaluateFull(MCP *mcp) {
  const int n = mcp->fullN;
  Evaluation *e = mcp->evaluation;
  SparseMatrix *J = Evaluation_GetJ(e);
  Evaluation_SetDimension(e, n);
  const int capacity = SparseMatrix_GetMaxNonzeros(J);
  // Goes in as the room available and comes back as the number of entries; it is checked against
  // the capacity before it becomes the Jacobian's size.
  int count = capacity;
  SparseMatrix_SetNonzeros(J, count);
  DenseVector_SetDimension(mcp->X, n);
  const int errors = mcp->interface.jacobian_evaluation(
      mcp->interface.data, n, DenseVector_Array(mcp->X), 1, DenseVector_Array(Evaluation_GetF(e)),
      &count, IDenseVector_Array(SparseMatrix_GetColArray(J)),
      IDenseVector_Array(SparseMatrix_GetLenArray(J)), IDenseVector_Array(SparseMatrix_GetRowArray(J)),
      DenseVector_Array(SparseMatrix_GetDataArray(J)));
  MCP_CheckJacobian(mcp, capacity, count);
  Evaluation_SetNonzeros(e, count);
  return errors;
}

// Computes F afresh at the current X, replacing the values carried along by the column updates
// together with their rounding and first-order error. The Jacobian is left as it is.
extern "C" int Presolve_ReevaluateF(MCP *mcp) {
  const int n = mcp->fullN;
  DenseVector *F = Evaluation_GetF(mcp->evaluation);
  DenseVector_SetDimension(F, n);
  if (mcp->interface.function_evaluation(mcp->interface.data, n, DenseVector_Array(mcp->X),
                                         DenseVector_Array(F)) != 0) {
    Output_Printf(OUTPUT_LOG, "Function undefined.\n");
    return TERMINATION_DOMAIN_ERROR;
  }
  return TERMINATION_CONTINUE;
}
