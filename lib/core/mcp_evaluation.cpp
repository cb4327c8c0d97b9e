// Evaluation of an MCP in the working numbering, names, basis repair and the
// row-wise index of the full Jacobian.
//
// Three cases of numbering, decided on every call:
//   1. nothing removed, no shift: working and full numbering coincide;
//   2. variables removed: the working point is scattered into X through the
//      working-to-full map, F and J are gathered through the full-to-working
//      map (removed rows and columns dropped);
//   3. extra-variable mode: as 2, and every shifted (free) working variable
//      stands for x_full = x_shifted - eta with eta the last working
//      variable, whose row is minus the sum of the shifted rows.
#include "core/mcp_evaluation.h"

#include <stdint.h>
#include <stdio.h>

#include "core/error.h"
#include "core/memory.h"
#include "tolmir_output.h"

namespace {

// Which numbering case applies (see the file comment).
enum { CASE_IDENTITY = 1, CASE_REMOVED = 2, CASE_SHIFTED = 3 };

int NumberingCase(const MCP *mcp) {
  if (mcp->shiftedCount >= 1) return CASE_SHIFTED;
  if (mcp->removed >= 1) return CASE_REMOVED;
  return CASE_IDENTITY;
}

// X := the full point of the working point x.  Removed variables keep the
// value presolve stored in X; in the shifted case eta is subtracted from
// every shifted variable.
void ScatterPoint(MCP *mcp, const DenseVector *x, int numberingCase) {
  DenseVector *X = mcp->X;
  if (numberingCase == CASE_IDENTITY) {
    DenseVector_Clone(X, x, NULL);
    return;
  }
  DenseVector_SetSize(X, mcp->fullN);
  const int *toFull = IDenseVector_Array(mcp->workingToFull);
  const double *xv = DenseVector_Array(x);
  double *Xv = DenseVector_Array(X);
  if (numberingCase == CASE_REMOVED) {
    for (int j = 1; j <= mcp->n; ++j) Xv[toFull[j - 1] - 1] = xv[j - 1];
    return;
  }
  const int nw = mcp->n;
  const double eta = xv[nw - 1];
  const int *marker = IDenseVector_Array(mcp->shiftedMarker);
  for (int j = 1; j <= nw - 1; ++j) {
    Xv[toFull[j - 1] - 1] = marker[j - 1] == 1 ? xv[j - 1] - eta : xv[j - 1];
  }
}

// e.F := F_full in the working numbering.
void GatherF(MCP *mcp, Evaluation *e, int numberingCase) {
  DenseVector *Ff = Evaluation_GetF(mcp->evaluation);
  DenseVector *F = Evaluation_GetF(e);
  if (numberingCase == CASE_IDENTITY) {
    DenseVector_Clone(F, Ff, NULL);
    return;
  }
  if (numberingCase == CASE_REMOVED) {
    DenseVector_Clone(F, Ff, mcp->fullToWorking);
    return;
  }
  const int nw = mcp->n;
  DenseVector_SetSize(F, nw);
  const int *toWorking = IDenseVector_Array(mcp->fullToWorking);
  const int *marker = IDenseVector_Array(mcp->shiftedMarker);
  const double *fv = DenseVector_Array(Ff);
  double *Fv = DenseVector_Array(F);
  double s = 0.0;
  for (int i = 1; i <= mcp->fullN; ++i) {
    int w = toWorking[i - 1];
    if (w <= 0) continue;
    Fv[w - 1] = fv[i - 1];
    if (marker[w - 1] == 1) s += fv[i - 1];
  }
  Fv[nw - 1] = -s;
}

// Adds the objective term at X when the evaluate slot is present: stores
// its value and the gradient in full and working order.  Returns the slot's
// domain-error count (0 without the slot).
int EvaluateObjective(MCP *mcp, int numberingCase) {
  if (mcp->nlpInterface.evaluate == NULL) return 0;
  DenseVector *gFull = mcp->nlpGradientFull;
  DenseVector *g = mcp->nlpGradient;
  DenseVector_SetSize(gFull, mcp->fullN);
  int d = mcp->nlpInterface.evaluate(mcp->nlpInterface.data, mcp->fullN,
                                     DenseVector_Array(mcp->X), 1, &mcp->nlpValue,
                                     DenseVector_Array(gFull));
  if (numberingCase == CASE_IDENTITY) {
    DenseVector_Clone(g, gFull, NULL);
  } else {
    DenseVector_Clone(g, gFull, mcp->fullToWorking);
    if (numberingCase == CASE_SHIFTED) {
      // d/d eta of the objective at x_full = x_shifted - eta: minus the sum
      // of the shifted variables' partial derivatives.
      const int *marker = IDenseVector_Array(mcp->shiftedMarker);
      double s = 0.0;
      for (int j = 1; j <= mcp->n - 1; ++j) {
        if (marker[j - 1] == 1) s += DenseVector_Value(g, j);
      }
      DenseVector_AppendValue(g, 1, -s);
    }
  }
  return d;
}

// Calls the jacobian_evaluation slot at X into the record's evaluation
// record (full n rows and columns, F of size full n), checks what it
// returned and records the entry count; the flags end cleared.
int CallJacobian(MCP *mcp) {
  Evaluation *ef = mcp->evaluation;
  SparseMatrix *J = Evaluation_GetJ(ef);
  Evaluation_SetDimension(ef, mcp->fullN);
  Evaluation_SetNonzeros(ef, SparseMatrix_GetMaxNonzeros(J));
  int d = MCP_CallHostJacobian(mcp->interface.jacobian_evaluation, mcp->interface.data,
                               mcp->fullN, DenseVector_Array(mcp->X),
                               DenseVector_Array(Evaluation_GetF(ef)), J, mcp->fullN, mcp->fullNnz,
                               "MCP");
  Evaluation_SetNonzeros(ef, SparseMatrix_GetNonzeros(J));
  return d;
}

// Builds e.J of the shifted case from J_full (see the file comment): kept
// entries in the working numbering (explicit zeros off the diagonal
// dropped), per column the derivative of the eta row and a zero diagonal
// when missing, then the eta column with the derivatives of every row with
// respect to eta and the eta diagonal.
void BuildShiftedJacobian(MCP *mcp, Evaluation *e) {
  const int nw = mcp->n;
  const SparseMatrix *Jf = Evaluation_GetJ(mcp->evaluation);
  const int *fcol = IDenseVector_Array(SparseMatrix_GetColArray(Jf));
  const int *flen = IDenseVector_Array(SparseMatrix_GetLenArray(Jf));
  const int *frow = IDenseVector_Array(SparseMatrix_GetRowArray(Jf));
  const double *fval = DenseVector_Array(SparseMatrix_GetDataArray(Jf));
  const int *toWorking = IDenseVector_Array(mcp->fullToWorking);
  const int *marker = IDenseVector_Array(mcp->shiftedMarker);

  SparseMatrix *J = Evaluation_GetJ(e);
  int *col = IDenseVector_Array(SparseMatrix_GetColArray(J));
  int *len = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  int *row = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  double *val = DenseVector_Array(SparseMatrix_GetDataArray(J));

  DenseVector *sums = mcp->columnSums;
  DenseVector_Zero(sums, nw - 1);
  double *cs = DenseVector_Array(sums);
  double t = 0.0;
  int k = 0;

  for (int cf = 1; cf <= mcp->fullN; ++cf) {
    int c = toWorking[cf - 1];
    if (c <= 0) continue;
    col[c - 1] = k + 1;
    int start = k;
    double g = 0.0;
    int diagonal = 0;
    for (int p = fcol[cf - 1]; p < fcol[cf - 1] + flen[cf - 1]; ++p) {
      int f = toWorking[frow[p - 1] - 1];
      double v = fval[p - 1];
      if (f <= 0 || (v == 0.0 && f != c)) continue;
      row[k] = f;
      val[k] = v;
      ++k;
      if (f == c) diagonal = 1;
      if (marker[c - 1] == 1) cs[f - 1] += v;
      if (marker[f - 1] == 1) g += v;
      if (marker[c - 1] == 1 && marker[f - 1] == 1) t += v;
    }
    if (g != 0.0) {
      row[k] = nw;
      val[k] = -g;
      ++k;
    }
    if (!diagonal) {
      row[k] = c;
      val[k] = 0.0;
      ++k;
    }
    len[c - 1] = k - start;
  }

  // Column eta: row j depends on eta through every shifted column, with
  // derivative -cs_j; the eta row through the shifted block, +t.
  col[nw - 1] = k + 1;
  int start = k;
  for (int j = 1; j <= nw - 1; ++j) {
    if (cs[j - 1] != 0.0) {
      row[k] = j;
      val[k] = -cs[j - 1];
      ++k;
    }
  }
  row[k] = nw;
  val[k] = t;
  ++k;
  len[nw - 1] = k - start;

  SparseMatrix_SetRows(J, nw);
  SparseMatrix_SetCols(J, nw);
  SparseMatrix_SetNonzeros(J, k);
  SparseMatrix_SetFlags(J, SPARSEMATRIX_DIAGONAL | SPARSEMATRIX_COMPACT);
}

}  // namespace

extern "C" int MCP_EvaluateFunction(MCP *mcp, const DenseVector *x, Evaluation *e) {
  int numberingCase = NumberingCase(mcp);
  ScatterPoint(mcp, x, numberingCase);
  DenseVector *Ff = Evaluation_GetF(mcp->evaluation);
  DenseVector_SetSize(Ff, mcp->fullN);
  int d = mcp->interface.function_evaluation(mcp->interface.data, mcp->fullN,
                                             DenseVector_Array(mcp->X), DenseVector_Array(Ff));
  GatherF(mcp, e, numberingCase);
  Evaluation_SetDimension(e, mcp->n);
  d += EvaluateObjective(mcp, numberingCase);
  return d == 0 ? 1 : 0;
}

extern "C" int MCP_EvaluateJacobian(MCP *mcp, const DenseVector *x, Evaluation *e) {
  int numberingCase = NumberingCase(mcp);
  ScatterPoint(mcp, x, numberingCase);
  int d = CallJacobian(mcp);
  GatherF(mcp, e, numberingCase);
  SparseMatrix *Jf = Evaluation_GetJ(mcp->evaluation);
  if (numberingCase == CASE_IDENTITY) {
    SparseMatrix_Clone(Evaluation_GetJ(e), Jf, NULL, NULL, 1);
  } else if (numberingCase == CASE_REMOVED) {
    SparseMatrix_Clone(Evaluation_GetJ(e), Jf, mcp->fullToWorking, mcp->fullToWorking, 1);
  } else {
    BuildShiftedJacobian(mcp, e);
  }
  Evaluation_SetDimension(e, mcp->n);
  Evaluation_SetNonzeros(e, SparseMatrix_GetNonzeros(Evaluation_GetJ(e)));
  d += EvaluateObjective(mcp, numberingCase);
  return d == 0 ? 1 : 0;
}

extern "C" void MCP_CheckJacobianArrays(const SparseMatrix *J, int n, int capacity, int count,
                                        int declared, const char *who) {
  if (count < 0 || count > capacity) {
    Error("%s: Jacobian evaluation: %d entries returned, outside 0 .. %d (the capacity).\n",
          who, count, capacity);
  }
  const int *col = IDenseVector_Array(SparseMatrix_GetColArray(J));
  const int *len = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  const int *row = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  // seen[r - 1] = the last column that held row r (0: none yet), for the
  // duplicate test.  Released before any Error, which does not return.
  int *seen = (n > 0) ? (int *)Memory_AllocateArray(n, sizeof(int)) : NULL;
  for (int i = 0; i < n; ++i) seen[i] = 0;
  char message[256];
  message[0] = '\0';
  for (int j = 1; j <= n && message[0] == '\0'; ++j) {
    const int start = col[j - 1];
    const int length = len[j - 1];
    const int64_t last = (int64_t)start + length - 1;
    if (length < 0 || start < 1 || last > (int64_t)count) {
      snprintf(message, sizeof message,
               "%s: Jacobian evaluation: column %d: start %d and length %d lie outside "
               "entries 1 .. %d.\n",
               who, j, start, length, count);
      break;
    }
    if (declared > 0 && last > (int64_t)declared) {
      snprintf(message, sizeof message,
               "%s: Jacobian evaluation: column %d: entries %d .. %lld lie beyond the %d "
               "entries declared by problem_size.\n",
               who, j, start, (long long)last, declared);
      break;
    }
    for (int p = start; p < start + length; ++p) {
      const int r = row[p - 1];
      if (r < 1 || r > n) {
        snprintf(message, sizeof message,
                 "%s: Jacobian evaluation: column %d, entry %d: row index %d outside 1 .. %d.\n",
                 who, j, p, r, n);
        break;
      }
      if (seen[r - 1] == j) {
        snprintf(message, sizeof message,
                 "%s: Jacobian evaluation: column %d, entry %d: row index %d appears twice in "
                 "the column.\n",
                 who, j, p, r);
        break;
      }
      seen[r - 1] = j;
    }
  }
  if (seen != NULL) Memory_Free(seen);
  if (message[0] == '\0' && declared > 0 && count > declared) {
    snprintf(message, sizeof message,
             "%s: Jacobian evaluation: %d entries returned, more than the %d declared by "
             "problem_size.\n",
             who, count, declared);
  }
  if (message[0] != '\0') Error("%s", message);
}

extern "C" void MCP_CheckJacobian(MCP *mcp, int capacity, int count) {
  MCP_CheckJacobianArrays(Evaluation_GetJ(mcp->evaluation), mcp->fullN, capacity, count,
                          mcp->fullNnz, "MCP");
}

extern "C" int MCP_CallHostJacobian(HostJacobianSlot slot, void *data, int hostN,
                                    const double *x, double *f, SparseMatrix *J, int n,
                                    int declared, const char *who) {
  const int capacity = SparseMatrix_GetMaxNonzeros(J);
  SparseMatrix_SetNonzeros(J, capacity);
  int count = capacity;
  int d = slot(data, hostN, x, 1, f, &count, IDenseVector_Array(SparseMatrix_GetColArray(J)),
               IDenseVector_Array(SparseMatrix_GetLenArray(J)),
               IDenseVector_Array(SparseMatrix_GetRowArray(J)),
               DenseVector_Array(SparseMatrix_GetDataArray(J)));
  MCP_CheckJacobianArrays(J, n, capacity, count, declared, who);
  SparseMatrix_SetNonzeros(J, count);
  SparseMatrix_SetFlags(J, 0);
  return d;
}

extern "C" void MCP_WriteName(HostNameSlot slot, void *data, const char *format, int i,
                              char *buf, int len) {
  if (buf == NULL || len <= 0) return;
  if (slot != NULL) {
    slot(data, i, buf, len);
    buf[len - 1] = '\0';
  } else {
    snprintf(buf, (size_t)len, format, i);
  }
}

extern "C" void MCP_GetOriginalVariableName(MCP *mcp, int i, char *buf, int len) {
  Error_RequireArgument(mcp, "MCP_GetOriginalVariableName", "problem");
  Error_RequireArgument(buf, "MCP_GetOriginalVariableName", "buffer");
  MCP_WriteName(mcp->interface.variable_name, mcp->interface.data, "x[%5d]", i, buf, len);
}

extern "C" void MCP_GetOriginalConstraintName(MCP *mcp, int i, char *buf, int len) {
  Error_RequireArgument(mcp, "MCP_GetOriginalConstraintName", "problem");
  Error_RequireArgument(buf, "MCP_GetOriginalConstraintName", "buffer");
  MCP_WriteName(mcp->interface.constraint_name, mcp->interface.data, "f[%5d]", i, buf, len);
}

// Working index i to the index the full-problem name lookup takes; 0 for the
// extra variable eta.
static int NameIndex(MCP *mcp, int i) {
  if (mcp->shiftedCount > 0 && i == mcp->n) return 0;
  if (mcp->removed != 0) return IDenseVector_Value(mcp->workingToFull, i);
  return i;
}

// Name of working variable or row i: "eta" for the extra variable, else the
// full problem's name through the slot or the default format.
static void WorkingName(MCP *mcp, HostNameSlot slot, const char *format, int i, char *buf,
                        int len) {
  int full = NameIndex(mcp, i);
  if (full == 0) {
    MCP_WriteName(NULL, NULL, "eta", 0, buf, len);
  } else {
    MCP_WriteName(slot, mcp->interface.data, format, full, buf, len);
  }
}

extern "C" void MCP_GetVariableName(MCP *mcp, int i, char *buf, int len) {
  Error_RequireArgument(mcp, "MCP_GetVariableName", "problem");
  Error_RequireArgument(buf, "MCP_GetVariableName", "buffer");
  WorkingName(mcp, mcp->interface.variable_name, "x[%5d]", i, buf, len);
}

extern "C" void MCP_GetConstraintName(MCP *mcp, int i, char *buf, int len) {
  Error_RequireArgument(mcp, "MCP_GetConstraintName", "problem");
  Error_RequireArgument(buf, "MCP_GetConstraintName", "buffer");
  WorkingName(mcp, mcp->interface.constraint_name, "f[%5d]", i, buf, len);
}

extern "C" int MCP_RepairStatuses(int n, const double *L, const double *U, const double *X,
                                  const double *F, int *B) {
  int changed = 0;
  for (int i = 0; i < n; ++i) {
    int b = B[i];
    if (L[i] == U[i]) {
      b = BASIS_STATUS_FIXED;
    } else if (X[i] == L[i]) {
      if (b == BASIS_STATUS_UPPER || b == BASIS_STATUS_FIXED ||
          (F != NULL && b == BASIS_STATUS_BASIC && F[i] > 1e-10)) {
        b = BASIS_STATUS_LOWER;
      }
    } else if (X[i] == U[i]) {
      if (b == BASIS_STATUS_LOWER || b == BASIS_STATUS_FIXED ||
          (F != NULL && b == BASIS_STATUS_BASIC && F[i] < -1e-10)) {
        b = BASIS_STATUS_UPPER;
      }
    } else if (X[i] < L[i] || X[i] > U[i]) {
      if (b == BASIS_STATUS_FIXED) b = BASIS_STATUS_BASIC;
    } else {
      if (b == BASIS_STATUS_LOWER || b == BASIS_STATUS_UPPER || b == BASIS_STATUS_FIXED) {
        b = BASIS_STATUS_BASIC;
      }
    }
    if (b != B[i]) {
      B[i] = b;
      ++changed;
    }
  }
  return changed;
}

extern "C" void MCP_RepairBasis(MCP *mcp) {
  int changed = MCP_RepairStatuses(mcp->fullN, DenseVector_Array(mcp->L),
                                   DenseVector_Array(mcp->U), DenseVector_Array(mcp->X),
                                   DenseVector_Array(Evaluation_GetF(mcp->evaluation)),
                                   IDenseVector_Array(mcp->B));
  if (changed > 0) Output_Printf(OUTPUT_STATUS, "MCP modified basis.\n");
}

extern "C" void MCP_BuildRowIndex(MCP *mcp) {
  if (!mcp->presolveArrays) {
    Error(TOLMIR_INTERNAL_FORMAT, "MCP", __LINE__, "BuildRowIndex", "presolve arrays missing");
  }
  const int N = mcp->fullN;
  const SparseMatrix *J = Evaluation_GetJ(mcp->evaluation);
  const int *col = IDenseVector_Array(SparseMatrix_GetColArray(J));
  const int *len = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  const int *row = IDenseVector_Array(SparseMatrix_GetRowArray(J));

  // Counts per row, kept in the row lengths while the starts are formed.
  IDenseVector_Zero(mcp->rowLength, N);
  int *cursor = IDenseVector_Array(mcp->rowLength);
  for (int c = 1; c <= N; ++c) {
    for (int p = col[c - 1]; p < col[c - 1] + len[c - 1]; ++p) ++cursor[row[p - 1] - 1];
  }
  IDenseVector_SetSize(mcp->rowStart, N);
  int *start = IDenseVector_Array(mcp->rowStart);
  int a = 1;
  for (int r = 1; r <= N; ++r) {
    int count = cursor[r - 1];
    start[r - 1] = a;
    cursor[r - 1] = a;
    a += count;
  }

  // The entry vectors cover every position the Jacobian uses.
  int entries = mcp->fullNnz;
  if (SparseMatrix_GetNonzeros(J) > entries) entries = SparseMatrix_GetNonzeros(J);
  IDenseVector_SetSize(mcp->rowEntries, entries);
  IDenseVector_SetSize(mcp->entryColumn, entries);
  int *rowEntries = IDenseVector_Array(mcp->rowEntries);
  int *entryColumn = IDenseVector_Array(mcp->entryColumn);
  for (int c = 1; c <= N; ++c) {
    for (int p = col[c - 1]; p < col[c - 1] + len[c - 1]; ++p) {
      int r = row[p - 1];
      rowEntries[cursor[r - 1] - 1] = p;
      entryColumn[p - 1] = c;
      ++cursor[r - 1];
    }
  }
  for (int r = 1; r <= N; ++r) cursor[r - 1] -= start[r - 1];
}
