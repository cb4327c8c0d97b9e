// The CNS problem record: lifetime, capacities, installation of the callback
// records, accessors, the start and finish of a solve, evaluation and names.
#include "core/cns.h"

#include <string.h>

#include "core/error.h"
#include "core/general_options.h"
#include "core/mcp.h"
#include "core/mcp_evaluation.h"
#include "core/workspace.h"
#include "tolmir_memory.h"
#include "tolmir_output.h"
#include "tolmir_solver.h"

namespace {

// Length of the buffers of the bound messages.
enum { NAME_LENGTH = 256 };

int MaxInt(int a, int b) { return a > b ? a : b; }

// Read from the option table on each call, so a changed option takes effect at the next read.
// CNS_Start reads it once and uses that one value for filling, clipping and testing.
double Infinity() { return GeneralOptions[OPT_INFINITY].doubleValue; }

// Calls the jacobian_evaluation slot (with size n) at X into the record's
// evaluation record (full n rows and columns, F of size full n), checks what
// it returned as the CNS's host data and records the entry count; the flags
// end cleared.  Returns the slot's domain-error count.
int CallJacobian(CNS *cns, int n) {
  Evaluation *ev = cns->evaluation;
  SparseMatrix *J = Evaluation_GetJ(ev);
  // The slot's entry count is not known before it returns, so the evaluation record is opened to
  // its whole capacity first and cut back to the real count afterwards.
  Evaluation_SetDimension(ev, cns->fullN);
  Evaluation_SetNonzeros(ev, SparseMatrix_GetMaxNonzeros(J));
  int d = MCP_CallHostJacobian(cns->interface.jacobian_evaluation, cns->interface.data, n,
                               DenseVector_Array(cns->X), DenseVector_Array(Evaluation_GetF(ev)),
                               J, cns->fullN, cns->fullNnz, "CNS");
  Evaluation_SetNonzeros(ev, SparseMatrix_GetNonzeros(J));
  return d;
}

// The repair without the F test (a basic variable at a bound stays basic);
// prints "CNS modified basis.\n" on the status stream when anything changed.
void RepairBasis(CNS *cns) {
  int changed = MCP_RepairStatuses(cns->fullN, DenseVector_Array(cns->L),
                                   DenseVector_Array(cns->U), DenseVector_Array(cns->X), NULL,
                                   IDenseVector_Array(cns->B));
  if (changed > 0) Output_Printf(OUTPUT_STATUS, "CNS modified basis.\n");
}

// Sizes 0: the record holds no started problem.
void ClearSizes(CNS *cns) {
  // CNS_Finish tests both sizes: with both 0 it skips the copies, the evaluation and the repair,
  // and calls the finish slot only. nnz and fullNnz keep their values, so they mean nothing while
  // n is 0.
  cns->n = 0;
  cns->fullN = 0;
}

}  // namespace

// ---- Lifetime ---------------------------------------------------------------

// New record; see tolmir_cns.h.  The size guard runs before anything is
// allocated.
extern "C" CNS *CNS_Create(int n, int nnz) {
  // Requests below 1 are raised to 1, so no vector is created with capacity 0.
  n = MaxInt(n, 1);
  nnz = MaxInt(nnz, 1);
  // The sum is formed in double because n + nnz could overflow an int. The bound is min(n*n, n +
  // nnz): n = 3 and nnz = 4 give min(9, 7) = 7. It must be taken before the next line replaces the
  // caller's nnz.
  const int c = MCP_CheckedEntryBound(n, (double)n + (double)nnz, "CNS", 146, "Create");
  nnz = MCP_FullEntryCapacity(n, nnz);

  CNS *cns = (CNS *)Memory_Allocate((unsigned int)sizeof(CNS));
  // Every slot, size and flag starts cleared.
  memset(cns, 0, sizeof(CNS));
  cns->fullMaxN = n;
  cns->fullMaxNnz = nnz;
  cns->maxN = n;
  cns->maxNnz = c;
  // The creator holds the first reference, so a single CNS_Destroy frees a record that nobody else
  // has retained.
  cns->refcount = 1;
  cns->flag = 1;

  cns->l = DenseVector_Create(n);
  cns->u = DenseVector_Create(n);
  cns->x = DenseVector_Create(n);
  cns->basis = IDenseVector_Create(n);
  cns->L = DenseVector_Create(n);
  cns->U = DenseVector_Create(n);
  cns->X = DenseVector_Create(n);
  cns->B = IDenseVector_Create(n);
  cns->evaluation = Evaluation_Create(n, nnz);
  // Each record holds one reference on the shared work pool, given back by the Workspace_Destroy
  // at the end of CNS_Destroy.
  Workspace_Create(n, nnz);
  return cns;
}

// Grows every member to the new capacities; see tolmir_cns.h.
extern "C" void CNS_Size(CNS *cns, int n, int nnz) {
  Error_RequireArgument(cns, "CNS_Size", "CNS record");
  // A request below the present capacity is raised to it, so nothing shrinks. With capacities 10
  // and 40, asking for 5 and 100 works with n = 10 and nnz = 100.
  n = MaxInt(MaxInt(n, 1), cns->fullMaxN);
  nnz = MaxInt(MaxInt(nnz, 1), cns->fullMaxNnz);
  cns->maxN = MaxInt(cns->maxN, n);
  const int c = MCP_CheckedEntryBound(cns->maxN, (double)n + (double)nnz, "CNS", 242, "Size");
  cns->maxNnz = MaxInt(cns->maxNnz, c);
  cns->fullMaxN = n;
  cns->fullMaxNnz = MaxInt(cns->fullMaxNnz, MCP_FullEntryCapacity(n, nnz));
  // From here on nnz is the recorded capacity rather than the request, so the evaluation record
  // and the work pool are sized to what fullMaxNnz promises.
  nnz = cns->fullMaxNnz;

  DenseVector_Size(cns->l, cns->maxN);
  DenseVector_Size(cns->u, cns->maxN);
  DenseVector_Size(cns->x, cns->maxN);
  IDenseVector_Size(cns->basis, cns->maxN);
  DenseVector_Size(cns->L, n);
  DenseVector_Size(cns->U, n);
  DenseVector_Size(cns->X, n);
  IDenseVector_Size(cns->B, n);
  Evaluation_Size(cns->evaluation, n, nnz);
  Workspace_Size(n, nnz);
}

// Drops a reference; at zero frees every member, the record, and the
// record's reference on the work pool.
extern "C" void CNS_Destroy(CNS *cns) {
  if (cns == NULL) return;
  // With other references left, the call only lowers the count and every member stays usable.
  if (--cns->refcount > 0) return;
  DenseVector_Destroy(cns->l);
  DenseVector_Destroy(cns->u);
  DenseVector_Destroy(cns->x);
  IDenseVector_Destroy(cns->basis);
  DenseVector_Destroy(cns->L);
  DenseVector_Destroy(cns->U);
  DenseVector_Destroy(cns->X);
  IDenseVector_Destroy(cns->B);
  // The members go before the record, since their pointers are stored in it.
  Evaluation_Destroy(cns->evaluation);
  Memory_Free(cns);
  Workspace_Destroy();
}

// ---- Flags and callback records ---------------------------------------------

extern "C" void CNS_Jacobian_Structure_Constant(CNS *cns, int value) {
  // Stored as given. CNStoMCP hands the value to the MCP while building it, so a change made later
  // does not reach an MCP that already exists.
  Error_RequireArgument(cns, "CNS_Jacobian_Structure_Constant", "CNS record");
  cns->jacobianStructureConstant = value;
}
extern "C" void CNS_Jacobian_Data_Contiguous(CNS *cns, int value) {
  Error_RequireArgument(cns, "CNS_Jacobian_Data_Contiguous", "CNS record");
  cns->jacobianDataContiguous = value;
}
extern "C" void CNS_Jacobian_Diagonal(CNS *cns, int value) {
  // CNStoMCP passes this on only when no variable has a finite bound; otherwise the MCP is told 0,
  // because the extra columns break the property.
  Error_RequireArgument(cns, "CNS_Jacobian_Diagonal", "CNS record");
  cns->jacobianDiagonal = value;
}
extern "C" void CNS_Jacobian_Diagonal_First(CNS *cns, int value) {
  Error_RequireArgument(cns, "CNS_Jacobian_Diagonal_First", "CNS record");
  cns->jacobianDiagonalFirst = value;
}

// Copies all ten slots; null clears them.  problem_size, bounds,
// function_evaluation and jacobian_evaluation are called without a test, so
// a record with one of them null is refused here ("null element").
extern "C" void CNS_SetInterface(CNS *cns, const CNS_Interface *rec) {
  Error_RequireArgument(cns, "CNS_SetInterface", "CNS record");
  if (rec != NULL && (rec->problem_size == NULL || rec->bounds == NULL ||
                      rec->function_evaluation == NULL || rec->jacobian_evaluation == NULL)) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "CNS", __LINE__, "SetInterface", "null element");
  }
  // Clearing is accepted here, but a CNS_Start on the cleared record then stops at its own test
  // for the required slots.
  if (rec == NULL) {
    memset(&cns->interface, 0, sizeof(CNS_Interface));
    return;
  }
  // The slots are copied, so the caller's record may go away afterwards. The data pointer is
  // copied as a pointer, so what it refers to must live as long as callbacks can be made.
  cns->interface = *rec;
}

extern "C" void CNS_GetInterface(CNS *cns, CNS_Interface *out) {
  Error_RequireArgument(cns, "CNS_GetInterface", "CNS record");
  // The caller receives a copy; editing it changes nothing until it is installed again with
  // CNS_SetInterface.
  Error_RequireArgument(out, "CNS_GetInterface", "output record");
  *out = cns->interface;
}

extern "C" void CNS_SetPresolveInterface(CNS *cns, const Presolve_Interface *rec) {
  Error_RequireArgument(cns, "CNS_SetPresolveInterface", "CNS record");
  // No slot is required here, unlike in CNS_SetInterface: CNS_MCP_Jac_Typ tests jacobian_types
  // before calling it.
  if (rec == NULL) {
    memset(&cns->presolveInterface, 0, sizeof(Presolve_Interface));
    return;
  }
  cns->presolveInterface = *rec;
}

extern "C" void CNS_GetPresolveInterface(CNS *cns, Presolve_Interface *out) {
  Error_RequireArgument(cns, "CNS_GetPresolveInterface", "CNS record");
  Error_RequireArgument(out, "CNS_GetPresolveInterface", "output record");
  *out = cns->presolveInterface;
}

// ---- Getters ----------------------------------------------------------------

extern "C" double *CNS_GetX(CNS *cns) {
  Error_RequireArgument(cns, "CNS_GetX", "CNS record");
  // This is the record's own array, not a copy. Both evaluation functions and CNS_Finish overwrite
  // it, so copy the values out if they must outlast the next evaluation.
  return DenseVector_Array(cns->X);
}
extern "C" double *CNS_GetL(CNS *cns) {
  Error_RequireArgument(cns, "CNS_GetL", "CNS record");
  return DenseVector_Array(cns->L);
}
extern "C" double *CNS_GetU(CNS *cns) {
  Error_RequireArgument(cns, "CNS_GetU", "CNS record");
  return DenseVector_Array(cns->U);
}
extern "C" int *CNS_GetB(CNS *cns) {
  Error_RequireArgument(cns, "CNS_GetB", "CNS record");
  return IDenseVector_Array(cns->B);
}
extern "C" double *CNS_GetF(CNS *cns) {
  Error_RequireArgument(cns, "CNS_GetF", "CNS record");
  // These are the values left by the latest evaluation and belong to the point then stored in X.
  return DenseVector_Array(Evaluation_GetF(cns->evaluation));
}

extern "C" void CNS_GetJ(CNS *cns, int *nnz, int **col_start, int **col_len, int **row,
                         double **value) {
  Error_RequireArgument(cns, "CNS_GetJ", "CNS record");
  Error_RequireArgument(nnz, "CNS_GetJ", "output pointer");
  Error_RequireArgument(col_start, "CNS_GetJ", "output pointer");
  Error_RequireArgument(col_len, "CNS_GetJ", "output pointer");
  Error_RequireArgument(row, "CNS_GetJ", "output pointer");
  Error_RequireArgument(value, "CNS_GetJ", "output pointer");
  MCP_ExportJacobian(Evaluation_GetJ(cns->evaluation), nnz, col_start, col_len, row, value);
}

// These accessors read the record directly, so cns must not be null. The vectors they return stay
// owned by the record and must not be destroyed by the caller.
extern "C" int CNS_GetNumVariables(CNS *cns) { return cns->n; }
extern "C" int CNS_GetNumNonzeros(CNS *cns) { return cns->nnz; }
extern "C" DenseVector *CNS_GetPoint(CNS *cns) { return cns->x; }
extern "C" DenseVector *CNS_GetLowerBounds(CNS *cns) { return cns->l; }
extern "C" DenseVector *CNS_GetUpperBounds(CNS *cns) { return cns->u; }
extern "C" IDenseVector *CNS_GetBasis(CNS *cns) { return cns->basis; }
extern "C" DenseVector *CNS_GetOriginalPoint(CNS *cns) { return cns->X; }
extern "C" Evaluation *CNS_GetEvaluation(CNS *cns) { return cns->evaluation; }

// ---- Jacobian copy ------------------------------------------------------------

extern "C" void CNS_CopyWithDiagonal(SparseMatrix *dst, const SparseMatrix *src, int n,
                                     const char *module, const char *operation) {
  // The copy needs the source's entries plus one for every column without
  // its diagonal entry.
  const int *col = IDenseVector_Array(SparseMatrix_GetColArray(src));
  // Column starts and row numbers are 1-based while the C arrays are 0-based. A column with col =
  // 4 and len = 2 holds entries 4 and 5, stored in row[3] and row[4].
  const int *len = IDenseVector_Array(SparseMatrix_GetLenArray(src));
  const int *row = IDenseVector_Array(SparseMatrix_GetRowArray(src));
  int needed = SparseMatrix_GetNonzeros(src);
  for (int j = 1; j <= n; ++j) {
    int diagonal = 0;
    for (int p = col[j - 1]; p < col[j - 1] + len[j - 1]; ++p) {
      if (row[p - 1] == j) {
        diagonal = 1;
        break;
      }
    }
    // For example, 5 entries in 3 columns of which only column 2 lacks its diagonal need room for
    // 6.
    if (!diagonal) ++needed;
  }
  if (needed > SparseMatrix_GetMaxNonzeros(dst) || n > dst->maxCols) {
    Error(TOLMIR_INTERNAL_FORMAT, module, __LINE__, operation, "evaluation record too small");
  }
  SparseMatrix_Clone(dst, src, NULL, NULL, 1);
}

// ---- Start and finish -------------------------------------------------------

extern "C" int CNS_Start(CNS *cns) {
  const CNS_Interface *iface = &cns->interface;
  // Tested again because a new record has no slots yet and CNS_SetInterface(cns, NULL) clears
  // them.
  if (iface->problem_size == NULL || iface->bounds == NULL ||
      iface->function_evaluation == NULL || iface->jacobian_evaluation == NULL) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "CNS", __LINE__, "Start", "null element");
  }
  void *data = iface->data;
  // The host's start slot runs before its size is asked for, so the host can still prepare the
  // problem there.
  if (iface->start != NULL) iface->start(data);

  int n = 0, nnz = 0;
  iface->problem_size(data, &n, &nnz);
  // A negative answer counts as 0: an empty problem, an empty Jacobian.
  if (n < 0) n = 0;
  if (nnz < 0) nnz = 0;
  cns->fullN = MaxInt(n, 1);
  cns->fullNnz = MaxInt(nnz, 1);
  if (n == 0) {
    ClearSizes(cns);
    return TERMINATION_SOLVED;
  }
  // An empty Jacobian does not end the start: fullNnz is already raised to 1 and the solve goes
  // on.
  if (nnz == 0) Warning("Empty jacobian.\n");

  CNS_Size(cns, cns->fullN, cns->fullNnz);
  const double inf = Infinity();
  // The defaults are written before the bounds slot runs, so a variable the host leaves alone is
  // free and starts at 0.
  DenseVector_Fill(cns->L, n, -inf);
  DenseVector_Fill(cns->U, n, inf);
  DenseVector_Fill(cns->X, n, 0.0);
  // The arrays are fetched after CNS_Size has grown the vectors, so they refer to the storage used
  // from here on.
  double *L = DenseVector_Array(cns->L);
  double *U = DenseVector_Array(cns->U);
  double *X = DenseVector_Array(cns->X);
  iface->bounds(data, n, X, L, U);

  // Bounds: clipped to +-infinity; crossing pairs (and NaN bounds, which
  // no point can satisfy) are reported, near-equal pairs made equal.
  int errors = 0;
  char name[NAME_LENGTH];
  for (int i = 1; i <= n; ++i) {
    double *l = &L[i - 1], *u = &U[i - 1];
    // Later code finds a finite bound by comparing with exactly -inf or inf, so anything beyond
    // must be brought onto it. With infinity 1e20, a lower bound of -1e30 becomes -1e20 and counts
    // as absent.
    if (*l < -inf) *l = -inf;
    if (*u > inf) *u = inf;
    // Comparisons with NaN are false, so each bound is also compared with itself to catch one.
    // Within the tolerance the upper bound takes the lower one's value: l = 1 and u = 1 + 5e-11
    // both end as 1, which fixes the variable.
    if (*l > *u + 1e-10 || *l != *l || *u != *u) {
      CNS_GetVariableName(cns, i, name, NAME_LENGTH);
      Warning("%s: lb = %5.4e > %5.4e = ub\n", name, *l, *u);
      // Counting instead of returning lets the loop report every bad variable before the start
      // fails.
      ++errors;
    } else if (*l >= *u - 1e-10) {
      *u = *l;
    }
  }
  if (errors > 0) {
    ClearSizes(cns);
    return TERMINATION_INCONSISTENT_BOUNDS;
  }

  // Without a basis slot all codes stay 0; RepairBasis later adjusts them to the bounds and the
  // point.
  IDenseVector_Zero(cns->B, n);
  if (iface->basis != NULL) iface->basis(data, n, IDenseVector_Array(cns->B));

  // Projection has to come before the evaluation, so that F and J belong to the projected point. A
  // start of 5 within [0, 2] becomes 2.
  if (GeneralOptions[OPT_PROJECT_START].boolValue) {
    DenseVector_Mid(cns->X, cns->X, cns->L, cns->U);
  }

  int evaluated = 0;
  if (GeneralOptions[OPT_NONLINEAR_MODEL_USE_START].boolValue) {
    if (CallJacobian(cns, n) == 0) {
      evaluated = 1;
    } else {
      Warning("F or dF/dx undefined at model start.\n");
      // The option table is global, so later starts also skip the model start until the option is
      // set again.
      GeneralOptions[OPT_NONLINEAR_MODEL_USE_START].boolValue = 0;
    }
  }
  // Reached when the option is off or when the model start failed; the host's point is overwritten
  // either way. Bounds [2, inf] give 2, [-inf, 7] give 7, and a free variable gives 0.
  if (!evaluated) {
    // The calculated start: each variable at its finite lower bound, else
    // at its finite upper bound, else 0.
    for (int i = 0; i < n; ++i) X[i] = L[i] > -inf ? L[i] : (U[i] < inf ? U[i] : 0.0);
    if (CallJacobian(cns, n) != 0) {
      Warning("F or dF/dx undefined at calculated start.\n");
      ClearSizes(cns);
      return TERMINATION_DOMAIN_ERROR;
    }
  }

  // The repair compares X with its bounds, so it must wait until the start point is final.
  RepairBasis(cns);

  // The copies are made last and so hold the clipped, projected and repaired data. Later
  // evaluations overwrite X, while x keeps the start point that the adapter reads through
  // CNS_GetPoint.
  DenseVector_Clone(cns->l, cns->L, NULL);
  DenseVector_Clone(cns->u, cns->U, NULL);
  DenseVector_Clone(cns->x, cns->X, NULL);
  IDenseVector_Clone(cns->basis, cns->B, NULL);
  cns->n = cns->fullN;
  // The extra n leaves room for the zero diagonals that CNS_CopyWithDiagonal may append. With n =
  // 3, an fullNnz of 4 gives min(9, 7) = 7 and an fullNnz of 8 gives min(9, 11) = 9.
  cns->nnz = (int)MCP_EntryBound(n, (double)n + (double)cns->fullNnz);
  return TERMINATION_CONTINUE;
}

extern "C" void CNS_Finish(CNS *cns, const DenseVector *x, const IDenseVector *basis) {
  if (basis == NULL) {
    // This overwrites the starting basis, so CNS_GetBasis no longer returns the start codes after
    // a finish without a basis.
    if (cns->n != 0) IDenseVector_Zero(cns->basis, cns->n);
    basis = cns->basis;
  }
  if (cns->n != 0) {
    DenseVector_Clone(cns->X, x, NULL);
    IDenseVector_Clone(cns->B, basis, NULL);
  }
  // The last evaluation may have been at some other point, so F and J are computed once more to
  // match the X that the host and the getters see.
  if (cns->fullN != 0) {
    (void)CallJacobian(cns, cns->fullN);
    RepairBasis(cns);
  }
  // Called last, and also after a failed start, so the host's start slot is still paired with a
  // finish.
  if (cns->interface.finish != NULL) {
    cns->interface.finish(cns->interface.data, DenseVector_Array(cns->X));
  }
}

// ---- Evaluation -------------------------------------------------------------

extern "C" int CNS_EvaluateFunction(CNS *cns, const DenseVector *x, Evaluation *e) {
  // The point is copied into X first, so the host is handed the record's own array and X follows
  // the latest evaluation.
  DenseVector_Clone(cns->X, x, NULL);
  DenseVector *F = Evaluation_GetF(cns->evaluation);
  // The slot writes through a raw array and cannot set the vector's size, so it is set here for
  // the clone below.
  DenseVector_SetSize(F, cns->n);
  int d = cns->interface.function_evaluation(cns->interface.data, cns->fullN,
                                             DenseVector_Array(cns->X), DenseVector_Array(F));
  DenseVector_Clone(Evaluation_GetF(e), F, NULL);
  Evaluation_SetDimension(e, cns->fullN);
  // The slot's result counts domain errors, while this function returns 1 for success: 0 errors
  // give 1, and 3 errors give 0.
  return d == 0 ? 1 : 0;
}

extern "C" int CNS_EvaluateJacobian(CNS *cns, const DenseVector *x, Evaluation *e) {
  DenseVector_Clone(cns->X, x, NULL);
  int d = CallJacobian(cns, cns->n);
  DenseVector_Clone(Evaluation_GetF(e), Evaluation_GetF(cns->evaluation), NULL);
  SparseMatrix *eJ = Evaluation_GetJ(e);
  // The diagonals are added only to the caller's matrix. The record's own J keeps the callback's
  // pattern, which CNS_MCP_Jac_Typ relies on when it counts entries.
  CNS_CopyWithDiagonal(eJ, Evaluation_GetJ(cns->evaluation), cns->n, "CNS", "EvaluateJacobian");
  Evaluation_SetDimension(e, cns->n);
  // Taken from the finished copy, so the count includes the appended diagonals.
  Evaluation_SetNonzeros(e, SparseMatrix_GetNonzeros(eJ));
  return d == 0 ? 1 : 0;
}

// ---- Names ------------------------------------------------------------------

extern "C" void CNS_GetVariableName(CNS *cns, int i, char *buf, int len) {
  Error_RequireArgument(cns, "CNS_GetVariableName", "CNS record");
  Error_RequireArgument(buf, "CNS_GetVariableName", "buffer");
  // Without a host slot the pattern pads the index to five places: variable 7 is named "x[    7]".
  MCP_WriteName(cns->interface.variable_name, cns->interface.data, "x[%5d]", i, buf, len);
}

extern "C" void CNS_GetConstraintName(CNS *cns, int i, char *buf, int len) {
  Error_RequireArgument(cns, "CNS_GetConstraintName", "CNS record");
  Error_RequireArgument(buf, "CNS_GetConstraintName", "buffer");
  MCP_WriteName(cns->interface.constraint_name, cns->interface.data, "f[%5d]", i, buf, len);
}
