// The CNS to MCP adapter: CNStoMCP, CNSfromMCP and the MCP callback slots
// that serve the MCP from the CNS (see core/cns_adapter.h for the
// reformulation and the index map).
#include "core/cns_adapter.h"

#include <string.h>

#include "core/error.h"
#include "core/general_options.h"
#include "core/mcp_evaluation.h"
#include "tolmir_memory.h"
#include "tolmir_solver.h"

namespace {

CNS_MCP_Data *AdapterData(void *data) { return (CNS_MCP_Data *)data; }

// The CNS evaluations as adapter evaluators.
int EvaluateCnsFunction(void *problem, const DenseVector *x, Evaluation *e) {
  // Returns 1 for success, the convention CNS_MCP_EvaluateAtPoint passes through; the MCP slots
  // turn it into their own 0 for success.
  return CNS_EvaluateFunction((CNS *)problem, x, e);
}
int EvaluateCnsJacobian(void *problem, const DenseVector *x, Evaluation *e) {
  return CNS_EvaluateJacobian((CNS *)problem, x, e);
}

// The adapter's callback records; CNStoMCP sets their data to the new
// conversion's record right before the MCP copies them.
MCP_Interface adapterInterface = {
    NULL,             CNS_MCP_Problem_Size, CNS_MCP_Bounds,   CNS_MCP_Func_Eval,
    CNS_MCP_Jac_Eval, NULL,                 NULL,             NULL,
    CNS_MCP_Var_Name, CNS_MCP_Con_Name,     CNS_MCP_Basis};
Presolve_Interface adapterPresolveInterface = {NULL, NULL, NULL, NULL, NULL, CNS_MCP_Jac_Typ,
                                               NULL};

}  // namespace

// Builds a map that is its own inverse. A free variable's row stays in place; the k-th bounded
// variable i trades row i with row n + k. With n = 3 and only variable 2 bounded, the map is 1, 4,
// 3, 2 and e is 1. The caller owns the returned vector.
extern "C" IDenseVector *CNS_MCP_CreateIndexMap(const DenseVector *l, const DenseVector *u,
                                                int n, int *e) {
  const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
  const double *lv = DenseVector_Array(l);
  const double *uv = DenseVector_Array(u);
  int bounded = 0;
  for (int i = 0; i < n; ++i) {
    // A variable with two finite bounds still counts once, since it needs a single extra variable.
    if (lv[i] > -inf || uv[i] < inf) ++bounded;
  }
  IDenseVector *map = IDenseVector_Create(n + bounded);
  IDenseVector_SetSize(map, n + bounded);
  int *m = IDenseVector_Array(map);
  int k = 0;
  for (int i = 1; i <= n; ++i) {
    if (lv[i - 1] > -inf || uv[i - 1] < inf) {
      ++k;
      m[n + k - 1] = i;
      m[i - 1] = n + k;
    } else {
      m[i - 1] = i;
    }
  }
  *e = bounded;
  return map;
}

// ---- Pieces shared with the QP adapter -----------------------------------------

extern "C" void CNS_MCP_RequireOwnArrays(const MCP *mcp, const double *x, const double *f,
                                         const int *col_start, const int *col_len,
                                         const int *row, const double *value,
                                         const char *module, const char *slot) {
  // Being handed other arrays means the slot was called outside the MCP
  // evaluation.
  const Evaluation *ev = mcp->evaluation;
  const SparseMatrix *J = Evaluation_GetJ(ev);
  // The comparison is by address, not by content. The evaluation reads and writes the MCP's own
  // vectors, so results for any other arrays would land in the wrong place.
  int own = x == DenseVector_Array(mcp->X) && f == DenseVector_Array(Evaluation_GetF(ev));
  // The function slot passes null here, which leaves out the matrix part of the test.
  if (col_start != NULL) {
    own = own && col_start == IDenseVector_Array(SparseMatrix_GetColArray(J)) &&
          col_len == IDenseVector_Array(SparseMatrix_GetLenArray(J)) &&
          row == IDenseVector_Array(SparseMatrix_GetRowArray(J)) &&
          value == DenseVector_Array(SparseMatrix_GetDataArray(J));
  }
  if (!own) Fatal(TOLMIR_INTERNAL_FORMAT, module, __LINE__, slot, "arrays are not the MCP's own");
}

extern "C" void CNS_MCP_WriteBounds(const DenseVector *x0, const DenseVector *l0,
                                    const DenseVector *u0, int n, int e, double *x, double *l,
                                    double *u) {
  const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
  const double *px = DenseVector_Array(x0);
  const double *pl = DenseVector_Array(l0);
  const double *pu = DenseVector_Array(u0);
  for (int i = 0; i < n; ++i) {
    x[i] = px[i];
    l[i] = pl[i];
    u[i] = pu[i];
  }
  // The extra variables are free and start at 0, so no bound holds them while they take up the
  // residual of their bounded variable.
  for (int i = n; i < n + e; ++i) {
    x[i] = 0.0;
    l[i] = -inf;
    u[i] = inf;
  }
}

extern "C" int CNS_MCP_EvaluateAtPoint(MCP *mcp, const IDenseVector *map, int n, int e,
                                       CNS_MCP_Evaluator evaluate, void *problem, double *f) {
  DenseVector *X = MCP_GetOriginalPoint(mcp);
  Evaluation *ev = MCP_GetOriginalEvaluation(mcp);
  // The evaluators set the record's dimension to the CNS's n, so the MCP's size is remembered and
  // put back at the end.
  const int fSize = DenseVector_GetSize(Evaluation_GetF(ev));
  const int xSize = DenseVector_GetSize(X);
  // X is cut to n entries so that the CNS copies only its own variables. The extras' values remain
  // in the array behind them and are read below.
  DenseVector_SetSize(X, n);
  int r = evaluate(problem, X, ev);
  DenseVector_SetSize(X, xSize);
  if (f != NULL) {
    // In place: map[i] is i or beyond n, so no value is overwritten before
    // it is moved.
    const int *m = IDenseVector_Array(map);
    const double *Xv = DenseVector_Array(X);
    // The evaluator left F in the first n places. With the map 1, 4, 3, 2, F = (5, 6, 7) and y =
    // 2, this loop moves 6 to place 4 and the next puts -2 in place 2, giving (5, -2, 7, 6).
    for (int i = 1; i <= n; ++i) f[m[i - 1] - 1] = f[i - 1];
    // Must follow the loop above: it writes into the rows of the bounded variables, whose F values
    // have to be moved out first.
    for (int k = 1; k <= e; ++k) f[m[n + k - 1] - 1] = -Xv[n + k - 1];
  }
  Evaluation_SetDimension(ev, fSize);
  return r;
}

extern "C" int CNS_MCP_AppendExtraColumns(const SparseMatrix *J, const IDenseVector *map, int n,
                                          int e, int *col_start, int *col_len, int *row,
                                          double *value, const char *module, const char *slot) {
  // The count already includes the zero diagonals appended by the CNS evaluation, so the new
  // entries go directly behind them.
  const int c = SparseMatrix_GetNonzeros(J);
  // Added in long long so that c + e cannot overflow, and tested before the first write so that a
  // record that is too small keeps its contents.
  if ((long long)c + e > (long long)SparseMatrix_GetMaxNonzeros(J) || n + e > J->maxCols) {
    Error(TOLMIR_INTERNAL_FORMAT, module, __LINE__, slot, "evaluation record too small");
  }
  // F_i moves to row map[i].
  const int *m = IDenseVector_Array(map);
  for (int j = 1; j <= n; ++j) {
    for (int p = col_start[j - 1]; p < col_start[j - 1] + col_len[j - 1]; ++p) {
      // Only the row numbers change; column starts, lengths and values stay. This must run once
      // per evaluation, because the map is its own inverse and a second pass would undo the move.
      row[p - 1] = m[row[p - 1] - 1];
    }
  }
  // Column n + k: d(-y(k))/dy(k) = -1 in the row of its bounded variable.
  for (int k = 1; k <= e; ++k) {
    // With n = 3, c = 5 and variable 2 bounded, column 4 starts at entry 6, has length 1 and holds
    // -1 in row 2.
    col_start[n + k - 1] = c + k;
    col_len[n + k - 1] = 1;
    row[c + k - 1] = m[n + k - 1];
    value[c + k - 1] = -1.0;
  }
  return c + e;
}

// ---- Conversion -------------------------------------------------------------

extern "C" int CNStoMCP(CNS *cns, MCP **mcp, int *n_out, int *nnz_out) {
  if (cns == NULL || mcp == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "CNS_MCP", __LINE__, "CNStoMCP", "null argument");
  }
  *mcp = NULL;
  int code = CNS_Start(cns);
  if (code != TERMINATION_CONTINUE) {
    // Both sizes are 0 after a failed start, so this only calls the host's finish slot. The caller
    // gets the code and a null MCP.
    CNS_Finish(cns, CNS_GetOriginalPoint(cns), NULL);
    return code;
  }

  CNS_MCP_Data *a = (CNS_MCP_Data *)Memory_Allocate((unsigned int)sizeof(CNS_MCP_Data));
  memset(a, 0, sizeof(CNS_MCP_Data));
  a->cns = cns;
  a->n = CNS_GetNumVariables(cns);
  a->nnz = CNS_GetNumNonzeros(cns);
  a->typeWork = NULL;
  // Also sets a->e, which the sizes, the flags and the output counts below depend on.
  a->map = CNS_MCP_CreateIndexMap(CNS_GetLowerBounds(cns), CNS_GetUpperBounds(cns), a->n, &a->e);

  // Each extra variable adds one row, one column and one entry: n = 3, nnz = 7 and e = 1 give an
  // MCP of size 4 with room for 8 entries.
  MCP *m = MCP_Create(a->n + a->e, a->nnz + a->e);
  a->mcp = m;
  MCP_Jacobian_Structure_Constant(m, cns->jacobianStructureConstant);
  MCP_Jacobian_Data_Contiguous(m, cns->jacobianDataContiguous);
  // The extra columns carry no diagonal entry of their own rows.
  MCP_Jacobian_Diagonal(m, a->e == 0 ? cns->jacobianDiagonal : 0);
  MCP_Jacobian_Diagonal_First(m, a->e == 0 ? cns->jacobianDiagonalFirst : 0);

  // Both records are static and reused for each conversion. The data must be set before the two
  // installing calls copy them, after which the next conversion may overwrite it.
  adapterInterface.data = a;
  adapterPresolveInterface.data = a;
  MCP_SetInterface(m, &adapterInterface);
  MCP_SetPresolveInterface(m, &adapterPresolveInterface);

  *mcp = m;
  if (n_out != NULL) *n_out = a->n + a->e;
  if (nnz_out != NULL) *nnz_out = a->nnz + a->e;
  return TERMINATION_CONTINUE;
}

extern "C" void CNSfromMCP(CNS *cns, MCP **mcp) {
  if (mcp == NULL || *mcp == NULL) return;
  MCP *m = *mcp;
  MCP_Interface rec;
  memset(&rec, 0, sizeof(rec));
  MCP_GetInterface(m, &rec);
  CNS_MCP_Data *a = AdapterData(rec.data);
  // The slot address is compared first, so the data is read as an adapter record only when the MCP
  // uses this adapter's callbacks. The back pointers then tie it to this MCP and this CNS.
  if (rec.problem_size != CNS_MCP_Problem_Size || a == NULL || a->mcp != m || a->cns != cns) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "CNS_MCP", __LINE__, "CNSfromMCP",
          "the MCP was not built by CNStoMCP for this CNS");
  }

  if (m->fullN == 0) {
    // Never started (or its start failed): the MCP holds no point, so the
    // CNS keeps its start data.
    CNS_Finish(cns, CNS_GetPoint(cns), CNS_GetBasis(cns));
  } else {
    // The extras are dropped.
    DenseVector *X = MCP_GetOriginalPoint(m);
    IDenseVector *B = MCP_GetOriginalBasis(m);
    // Shortening the vectors drops the extra variables, which lie behind the first n entries, so
    // CNS_Finish copies only the CNS's own part.
    DenseVector_SetSize(X, a->n);
    IDenseVector_SetSize(B, a->n);
    CNS_Finish(cns, X, B);
  }

  // X and B belong to the MCP, so it can go only after CNS_Finish has copied them. The CNS itself
  // stays with the caller.
  MCP_Destroy(m);
  *mcp = NULL;
  IDenseVector_Destroy(a->map);
  IDenseVector_Destroy(a->typeWork);
  Memory_Free(a);
}

// ---- MCP_Interface slots ----------------------------------------------------

extern "C" void CNS_MCP_Problem_Size(void *data, int *n, int *nnz) {
  // The same totals as given to MCP_Create. The entry count is an upper bound; the exact one comes
  // from each Jacobian evaluation.
  CNS_MCP_Data *a = AdapterData(data);
  *n = a->n + a->e;
  *nnz = a->nnz + a->e;
}

extern "C" void CNS_MCP_Bounds(void *data, int n, double *x, double *l, double *u) {
  CNS_MCP_Data *a = AdapterData(data);
  CNS_MCP_WriteBounds(CNS_GetPoint(a->cns), CNS_GetLowerBounds(a->cns),
                      CNS_GetUpperBounds(a->cns), a->n, a->e, x, l, u);
}

extern "C" int CNS_MCP_Func_Eval(void *data, int n, const double *x, double *f) {
  CNS_MCP_Data *a = AdapterData(data);
  CNS_MCP_RequireOwnArrays(a->mcp, x, f, NULL, NULL, NULL, NULL, "CNS_MCP", "CNS_MCP_Func_Eval");
  int r = CNS_MCP_EvaluateAtPoint(a->mcp, a->map, a->n, a->e, EvaluateCnsFunction, a->cns, f);
  // Converts success 1 into the slot's domain-error count of 0, and failure into 1.
  return r == 1 ? 0 : 1;
}

extern "C" int CNS_MCP_Jac_Eval(void *data, int n, const double *x, int wantf, double *f,
                                int *nnz, int *col_start, int *col_len, int *row,
                                double *value) {
  CNS_MCP_Data *a = AdapterData(data);
  CNS_MCP_RequireOwnArrays(a->mcp, x, f, col_start, col_len, row, value, "CNS_MCP",
                           "CNS_MCP_Jac_Eval");
  int r = CNS_MCP_EvaluateAtPoint(a->mcp, a->map, a->n, a->e, EvaluateCnsJacobian, a->cns,
                                  wantf ? f : NULL);
  Evaluation *ev = MCP_GetOriginalEvaluation(a->mcp);
  SparseMatrix *J = Evaluation_GetJ(ev);
  *nnz = CNS_MCP_AppendExtraColumns(J, a->map, a->n, a->e, col_start, col_len, row, value,
                                    "CNS_MCP", "CNS_MCP_Jac_Eval");
  // The CNS evaluation recorded its own count, so the record is updated to include the extra
  // columns.
  Evaluation_SetNonzeros(ev, *nnz);
  // Moving rows takes the diagonal entry of a bounded column to row n + k, so flags describing the
  // CNS pattern no longer hold. Without extras the map changes nothing and they stay.
  if (a->e > 0) SparseMatrix_SetFlags(J, 0);
  return r == 1 ? 0 : 1;
}

extern "C" void CNS_MCP_Var_Name(void *data, int i, char *buf, int len) {
  CNS_MCP_Data *a = AdapterData(data);
  // With n = 3, variable 4 is the first extra and is named "y(1)".
  if (i > a->n) {
    MCP_WriteName(NULL, NULL, "y(%d)", i - a->n, buf, len);
  } else {
    CNS_GetVariableName(a->cns, i, buf, len);
  }
}

extern "C" void CNS_MCP_Con_Name(void *data, int i, char *buf, int len) {
  CNS_MCP_Data *a = AdapterData(data);
  // The row is looked up in the map because bounded rows are swapped. With the map 1, 4, 3, 2, row
  // 2 is named "s(1)" and row 4 carries the name of CNS constraint 2.
  int m = IDenseVector_Value(a->map, i);
  if (m > a->n) {
    MCP_WriteName(NULL, NULL, "s(%d)", m - a->n, buf, len);
  } else {
    CNS_GetConstraintName(a->cns, m, buf, len);
  }
}

extern "C" void CNS_MCP_Basis(void *data, int n, int *basis) {
  CNS_MCP_Data *a = AdapterData(data);
  const int *b = IDenseVector_Array(CNS_GetBasis(a->cns));
  for (int i = 0; i < a->n; ++i) basis[i] = b[i];
  // The extras are free variables without a bound to rest on, so they start as basic.
  for (int i = a->n; i < a->n + a->e; ++i) basis[i] = BASIS_STATUS_BASIC;
}

// ---- Presolve_Interface slot ------------------------------------------------

extern "C" void CNS_MCP_Jac_Typ(void *data, int count, int *type) {
  CNS_MCP_Data *a = AdapterData(data);
  // This is the CNS's own Jacobian, without the appended diagonals, so its entries are numbered as
  // the host wrote them and its hook can be asked about them directly.
  const SparseMatrix *Jc = Evaluation_GetJ(CNS_GetEvaluation(a->cns));
  const int entries = SparseMatrix_GetNonzeros(Jc);
  if (a->typeWork == NULL) {
    a->typeWork = IDenseVector_Create(entries);
  } else {
    IDenseVector_Size(a->typeWork, entries);
  }
  // Without a host hook every CNS entry keeps type 1; a hook is handed the filled array and may
  // change it.
  IDenseVector_Fill(a->typeWork, entries, 1);
  const Presolve_Interface *hooks = &a->cns->presolveInterface;
  if (hooks->jacobian_types != NULL) {
    hooks->jacobian_types(hooks->data, entries, IDenseVector_Array(a->typeWork));
  }

  // The MCP's entries: per CNS column its entries and, when it has no entry
  // in its own row, the zero diagonal appended at its end; then the extra
  // columns.  Counted first so that a wrong count writes nothing.
  const int *col = IDenseVector_Array(SparseMatrix_GetColArray(Jc));
  const int *len = IDenseVector_Array(SparseMatrix_GetLenArray(Jc));
  const int *rowIndex = IDenseVector_Array(SparseMatrix_GetRowArray(Jc));
  // With n = 2, e = 1, column lengths 2 and 1, and no diagonal in column 2, the total is 1 + 2 + 1
  // + 1 = 5.
  long long written = a->e;
  for (int i = 1; i <= a->n; ++i) {
    written += len[i - 1];
    int diagonal = 0;
    for (int p = col[i - 1]; p < col[i - 1] + len[i - 1]; ++p) {
      if (rowIndex[p - 1] == i) diagonal = 1;
    }
    if (!diagonal) ++written;
  }
  if (written != count) {
    Error(TOLMIR_INTERNAL_FORMAT, "CNS_MCP", 353, "CNS_MCP_Jac_Typ", "sizes do not match");
  }

  const int *work = IDenseVector_Array(a->typeWork);
  int k = 0;
  for (int i = 1; i <= a->n; ++i) {
    int diagonal = 0;
    // The types are written in the order in which CNS_EvaluateJacobian and
    // CNS_MCP_AppendExtraColumns lay out the entries; a change of layout there must be repeated
    // here.
    for (int p = col[i - 1]; p < col[i - 1] + len[i - 1]; ++p) {
      type[k++] = work[p - 1];
      if (rowIndex[p - 1] == i) diagonal = 1;
    }
    if (!diagonal) type[k++] = 0;
  }
  // The extra columns hold the fixed value -1 and get type 0, as the appended zero diagonals do.
  for (int j = 0; j < a->e; ++j) type[k++] = 0;
}
