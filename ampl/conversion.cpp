// Conversion of an AMPL problem into a square MCP, and its callbacks.
//
// All state is process-wide: the classification record FI, the driver
// settings and the count of Jacobian calls.  The lists live in ASL's memory
// (M1alloc, M1zapalloc) and are released with ASL's record.
#include "conversion.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ampl_reader.h"

#include "asl.h"

FIRecord FI;
DriverSettings Driver_Settings = {0, 1, 1};

namespace {

// Jacobian calls so far: the structure is written on the first one only.
int jcalls = 0;

// The ASL record last classified: the classification rewrites its column
// starts and element positions, so it runs once per record.
const ASL *classified = nullptr;

bool IsLowerFinite(double lo) { return lo > negInfinity; }
bool IsUpperFinite(double up) { return up < Infinity; }

// A callback called with a size other than the problem's: exit code 9.
[[noreturn]] void SizeFailure(const char *argument, const char *routine, int got, int expected) {
  fprintf(Stderr, "Bad dimension argument '%s' to %s: got %d, expected %d\nexiting . . .\n",
               argument, routine, got, expected);
  fflush(Stderr);
  exit(9);
  std::abort();  // not reached: ASL's exit ends the process
}

// A class code that the conversion cannot have produced: exit code 1.
[[noreturn]] void ClassFailure(const char *field, int index, int code) {
  fprintf(Stderr, "bounds: FI.%s[%d] = %d\n", field, index, code);
  fflush(Stderr);
  exit(1);
  std::abort();  // not reached: ASL's exit ends the process
}

// Comparator for qsortv: row sources by the column they fill (values is
// the row map).
int Driver_Compare(const void *a, const void *b, void *values) {
  const int *map = static_cast<const int *>(values);
  return map[*static_cast<const int *>(a)] - map[*static_cast<const int *>(b)];
}

int RowSources() { return cur_ASL->i.n_con_ + FI.nrowfill; }

// First side-bound column.
int FirstSideColumn() { return FI.n - FI.nvside - FI.nvrange; }

// Bounds of count items (pairs in bounds): none may be NaN.  All NaN:
// the file has no segment of them.
void CheckBounds(const double *bounds, int count, const char *item, const char *segment) {
  int first = -1, missing = 0;
  for (int i = 0; i < count; i++)
    if (std::isnan(bounds[2 * i]) || std::isnan(bounds[2 * i + 1])) {
      if (first < 0) first = i;
      missing++;
    }
  if (missing == 0) return;
  if (missing == count) AmplReader_Reject("the file has no %s bounds (no %s segment)", item, segment);
  AmplReader_Reject("%s %d has a bound that is not a number", item, first + 1);
}

// Checks the structure that ASL read before anything is indexed with it:
// column starts, gradient lists, the complementarity map and the header
// counts that the conversion relies on.  Counts the row classes as the
// classification will find them.
void CheckProblem(int *equations, int *ranges, int *conditions) {
  ASL *asl = cur_ASL;
  const int nv = n_var, nc = n_con;
  if (nv <= 0 || nc < 0 || nzc < 0)
    AmplReader_Reject("%d variables, %d constraints, %d Jacobian elements", nv, nc, nzc);
  if (nlc < 0 || nlc > nc) AmplReader_Reject("%d nonlinear constraints of %d", nlc, nc);
  if (nlvc < 0 || nlvc > nv) AmplReader_Reject("%d nonlinear variables of %d", nlvc, nv);
  if (A_colstarts == nullptr || A_colstarts[0] != 0 || A_colstarts[nv] != nzc)
    AmplReader_Reject("the column starts do not cover the %d Jacobian elements", nzc);
  for (int j = 0; j < nv; j++)
    if (A_colstarts[j + 1] < A_colstarts[j]) AmplReader_Reject("the column starts decrease at variable %d", j + 1);

  // Bounds: the reader leaves them NaN where the file gives none.
  CheckBounds(LUrhs, nc, "constraint", "r");
  CheckBounds(LUv, nv, "variable", "b");

  // Gradient lists: variable indices in range, no variable twice in one
  // constraint, and per column exactly as many entries as its starts say.
  std::vector<int> count(nv, 0), lastRow(nv, -1);
  for (int i = 0; i < nc; i++) {
    for (cgrad *g = Cgrad[i]; g != nullptr; g = g->next) {
      if (g->varno < 0 || g->varno >= nv)
        AmplReader_Reject("constraint %d names variable %d of %d", i + 1, g->varno + 1, nv);
      if (lastRow[g->varno] == i) AmplReader_Reject("constraint %d lists variable %d twice", i + 1, g->varno + 1);
      lastRow[g->varno] = i;
      count[g->varno]++;
    }
  }
  for (int j = 0; j < nv; j++)
    if (count[j] != A_colstarts[j + 1] - A_colstarts[j])
      AmplReader_Reject("variable %d has %d Jacobian elements, its column starts say %d", j + 1, count[j],
             A_colstarts[j + 1] - A_colstarts[j]);

  // Complementarity map: partners in range, no variable in two conditions.
  *conditions = 0;
  if (cvar != nullptr) {
    std::vector<int> partner(nv, -1);
    for (int i = 0; i < nc; i++) {
      if (cvar[i] == 0) continue;
      if (cvar[i] < 0 || cvar[i] > nv)
        AmplReader_Reject("constraint %d complements variable %d of %d", i + 1, cvar[i], nv);
      if (partner[cvar[i] - 1] >= 0)
        AmplReader_Reject("variable %d is complemented by constraints %d and %d", cvar[i], partner[cvar[i] - 1] + 1,
                          i + 1);
      partner[cvar[i] - 1] = i;
      (*conditions)++;
    }
  }

  // Row classes of the constraints without partner.
  *equations = 0;
  *ranges = 0;
  for (int i = 0; i < nc; i++) {
    if (cvar != nullptr && cvar[i] != 0) continue;
    const double lo = LUrhs[2 * i], up = LUrhs[2 * i + 1];
    if (up <= lo)
      (*equations)++;
    else if (IsLowerFinite(lo) && IsUpperFinite(up))
      (*ranges)++;
  }
  if (*conditions != n_cc)
    AmplReader_Reject("the header declares %d complementarity conditions, the constraints hold %d", n_cc, *conditions);
  if (*equations != n_eqn)
    AmplReader_Reject("the header declares %d equality constraints, the constraint bounds give %d", n_eqn, *equations);
  if (*ranges != nranges)
    AmplReader_Reject("the header declares %d range constraints, the constraint bounds give %d", nranges, *ranges);
}

// Columns of the row sources that take an unpaired column: the first
// column at or after *position whose work entry is 0.
int NextUnpaired(const int *work, int columns, int *position) {
  while (*position < columns && work[*position] != 0) (*position)++;
  if (*position >= columns) AmplReader_Reject("no unpaired column is left for an equation or a filler row");
  return (*position)++;
}

// F at z into f (n entries); returns 1 when ASL reports an evaluation
// error (f then not filled), else 0.
int EvaluateF(int n, const double *z, double *f, const char *routine) {
  ASL *asl = cur_ASL;
  if (n != FI.n) SizeFailure("n", routine, n, FI.n);
  fint errors = 0;
  conval(const_cast<double *>(z), FI.cval, &errors);
  if (errors != 0) return 1;

  const int rows = RowSources();
  for (int r = 0; r < rows; r++) {
    const int k = FI.rowmap[r];
    const double c = r < n_con ? FI.cval[r] : 0.0;
    const double lo = r < n_con ? LUrhs[2 * r] : 0.0, up = r < n_con ? LUrhs[2 * r + 1] : 0.0;
    switch (FI.ctype[r]) {
      case ROW_COMPLEMENTARITY: f[k] = c; break;
      case ROW_LOWER:
      case ROW_EQUATION: f[k] = c - lo; break;
      case ROW_UPPER: f[k] = c - up; break;
      case ROW_RANGE:
        f[k] = c - z[k + 1];
        f[k + 1] = z[k];
        break;
      default: f[k] = 0.0; break;
    }
  }
  int p = FirstSideColumn();
  for (int v = 0; v < FI.nvside; v++) {
    const int j = FI.vlist[v];
    switch (FI.vtype[v]) {
      case SIDE_LOWER: f[p++] = z[j] - LUv[2 * j]; break;
      case SIDE_UPPER: f[p++] = z[j] - LUv[2 * j + 1]; break;
      default:
        f[p] = z[j] - z[p + 1];
        f[p + 1] = z[p];
        p += 2;
        break;
    }
  }
  for (int d = 0; d < FI.ndiag; d++) f[FI.diaglist[d]] -= z[FI.diaglist[d]];

  if (Driver_Settings.debug & 2) {
    Printf("\nf = F(z):\ni\tz[i]\t\tf[i]\n");
    for (int i = 0; i < n; i++) Printf("%d\t%.g\t%.g\n", i, z[i], f[i]);
  }
  return 0;
}

void Driver_Problem_Size(void *data, int *n, int *nnz) {
  *n = FI.n;
  *nnz = FI.nnz;
}

void bounds(void *data, int n, double *z, double *l, double *u) {
  ASL *asl = cur_ASL;
  if (n != FI.n) SizeFailure("n", "bounds", n, FI.n);
  const int nv = n_var;
  for (int j = 0; j < nv; j++) {
    z[j] = X0 != nullptr ? X0[j] : 0.0;
    l[j] = LUv[2 * j];
    u[j] = LUv[2 * j + 1];
  }
  const int rows = RowSources();
  for (int r = 0; r < rows; r++) {
    const int k = FI.rowmap[r];
    if (k < nv) continue;
    switch (FI.ctype[r]) {
      case ROW_LOWER: z[k] = 0.0, l[k] = 0.0, u[k] = Infinity; break;
      case ROW_UPPER: z[k] = 0.0, l[k] = negInfinity, u[k] = 0.0; break;
      case ROW_RANGE: {
        const double lo = LUrhs[2 * r], up = LUrhs[2 * r + 1];
        z[k + 1] = lo + 0.5 * (up - lo), l[k + 1] = lo, u[k + 1] = up;
        z[k] = 0.0, l[k] = negInfinity, u[k] = Infinity;
        break;
      }
      case ROW_EQUATION:
      case ROW_FILLER: z[k] = 0.0, l[k] = negInfinity, u[k] = Infinity; break;
      case ROW_FREE: z[k] = 0.0, l[k] = 0.0, u[k] = 0.0; break;
      default: ClassFailure("ctype", r, FI.ctype[r]);
    }
  }
  int p = FirstSideColumn();
  for (int v = 0; v < FI.nvside; v++) {
    z[p] = 0.0;
    switch (FI.vtype[v]) {
      case SIDE_LOWER: l[p] = 0.0, u[p] = Infinity, p++; break;
      case SIDE_UPPER: l[p] = negInfinity, u[p] = 0.0, p++; break;
      case SIDE_BOTH: {
        const int j = FI.vlist[v];
        l[p] = negInfinity, u[p] = Infinity;
        z[p + 1] = 0.0, l[p + 1] = LUv[2 * j], u[p + 1] = LUv[2 * j + 1];
        p += 2;
        break;
      }
      default: ClassFailure("vtype", v, FI.vtype[v]);
    }
  }
  for (int v = 0; v < FI.nvside; v++) {
    l[FI.vlist[v]] = negInfinity;
    u[FI.vlist[v]] = Infinity;
  }
  if (Driver_Settings.debug & 1) {
    Printf("i\tz[i]\tlower[i]\tupper[i]\n");
    for (int i = 0; i < n; i++) Printf("%d\t%.g\t%.g\t%.g\n", i, z[i], l[i], u[i]);
  }
}

int F(void *data, int n, const double *z, double *f) { return EvaluateF(n, z, f, "F"); }

// Writes the structure of the Jacobian (first call only).
void JacobianStructure(int n, int capacity, int *col_start, int *col_len, int *row) {
  ASL *asl = cur_ASL;
  if (n != FI.n) SizeFailure("n", "sparse_struct", n, FI.n);
  if (capacity < FI.nnz) SizeFailure("nnz", "sparse_struct", capacity, FI.nnz);
  const int nv = n_var;
  for (int j = 0; j < nv; j++) {
    col_start[j] = A_colstarts[j] + 1;
    col_len[j] = A_colstarts[j + 1] - A_colstarts[j];
  }
  for (int j = nv; j < nv + FI.ncolfill; j++) {
    col_start[j] = A_colstarts[nv] + 1;
    col_len[j] = 0;
  }
  for (int r = 0; r < n_con; r++)
    for (cgrad *g = Cgrad[r]; g != nullptr; g = g->next) row[g->goff] = FI.rowmap[r] + 1;

  int position = nzc + FI.nvside;
  for (int r = 0; r < n_con; r++) {
    const int k = FI.rowmap[r];
    switch (FI.ctype[r]) {
      case ROW_LOWER:
      case ROW_UPPER:
      case ROW_FREE:
        col_start[k] = position + 1;
        col_len[k] = FI.diag;
        if (FI.diag) row[position++] = k + 1;
        break;
      case ROW_RANGE:
        col_start[k] = position + 1, col_len[k] = 1, row[position++] = k + 2;
        col_start[k + 1] = position + 1, col_len[k + 1] = 1, row[position++] = k + 1;
        break;
      default: break;
    }
  }
  int p = FirstSideColumn();
  for (int v = 0; v < FI.nvside; v++) {
    const int extra = A_colstarts[FI.vlist[v] + 1] - 1;
    row[extra] = p + 1;
    if (FI.vtype[v] == SIDE_BOTH) {
      col_start[p] = position + 1, col_len[p] = 1, row[position++] = p + 2;
      col_start[p + 1] = position + 1, col_len[p + 1] = 1, row[position++] = p + 1;
      p += 2;
    } else {
      col_start[p] = position + 1, col_len[p] = FI.diag;
      if (FI.diag) row[position++] = p + 1;
      p++;
    }
  }
  if (Driver_Settings.debug & 8) {
    Printf("\nJacobian nonzeros:\ni\tcol[i]\trow[i]\n");
    for (int c = 0; c < n; c++)
      for (int e = col_start[c] - 1; e < col_start[c] - 1 + col_len[c]; e++) Printf("%d\t%d\t%d\n", e, c, row[e]);
  }
}

int sparseJ(void *data, int n, const double *z, int wantf, double *f, int *nnz, int *col_start, int *col_len,
            int *row, double *value) {
  ASL *asl = cur_ASL;
  int errors = 0;
  if (wantf) errors += EvaluateF(n, z, f, "F");
  if (jcalls == 0) JacobianStructure(n, *nnz, col_start, col_len, row);
  jcalls++;
  if (n != FI.n) SizeFailure("n", "sparseJ", n, FI.n);
  if (*nnz < FI.nnz) SizeFailure("nnz", "sparseJ", *nnz, FI.nnz);
  if (Driver_Settings.debug & 4) {
    Printf("\n%s:\n", "z in sparseJ");
    for (int i = 0; i < n; i++) Printf("%d\t%.g\n", i, z[i]);
  }
  fint aslErrors = 0;
  jacval(const_cast<double *>(z), value, &aslErrors);
  if (aslErrors != 0) {
    errors++;
  } else {
    int position = nzc + FI.nvside;
    if (FI.diaglist == nullptr) {
      for (int pair = 0; pair < FI.nvrange + nranges; pair++) {
        value[position++] = 1.0;
        value[position++] = -1.0;
      }
    } else {
      for (int s = 0; s < FI.nside; s++) {
        if (FI.ctype[FI.siderows[s]] == ROW_RANGE) value[position++] = 1.0;
        value[position++] = -1.0;
      }
      for (int v = 0; v < FI.nvside; v++) {
        if (FI.vtype[v] == SIDE_BOTH) value[position++] = 1.0;
        value[position++] = -1.0;
      }
    }
    for (int v = 0; v < FI.nvside; v++) value[A_colstarts[FI.vlist[v] + 1] - 1] = 1.0;
  }
  if (Driver_Settings.debug & 4) {
    Printf("\n%s:\n", "J in sparseJ");
    for (int i = 0; i < FI.nnz; i++) Printf("%d\t%.g\n", i, value[i]);
  }
  *nnz = col_start[n - 1] - 1 + col_len[n - 1];
  return errors;
}

// Marks the elements of nonlinear constraints in nonlinear variables (ASL
// numbers both first); every other element, the driver's own included, is
// linear.
void Driver_Jac_Typ(void *data, int nnz, int *type) {
  ASL *asl = cur_ASL;
  for (int e = 0; e < nnz; e++) type[e] = 0;
  for (int i = 0; i < nlc; i++)
    for (cgrad *g = Cgrad[i]; g != nullptr; g = g->next)
      if (g->varno < nlvc && g->goff < nnz) type[g->goff] = 1;
}

// Copies an ASL name (ASL answers every index, out-of-range ones with a
// marker text) into buf, at most len - 1 characters.
void CopyName(const char *name, char *buf, int len) {
  if (len <= 0) return;
  std::strncpy(buf, name != nullptr ? name : "", static_cast<size_t>(len - 1));
  buf[len - 1] = '\0';
}

void Driver_Var_Name(void *data, int i, char *buf, int len) {
  ASL *asl = cur_ASL;
  CopyName(var_name(i - 1), buf, len);
}

void Driver_Con_Name(void *data, int i, char *buf, int len) {
  ASL *asl = cur_ASL;
  CopyName(con_name(i - 1), buf, len);
}

const MCP_Interface driverInterface = {
    nullptr,   Driver_Problem_Size, bounds, F, sparseJ, nullptr, nullptr, nullptr, Driver_Var_Name,
    Driver_Con_Name, nullptr};

const Presolve_Interface driverPresolveInterface = {nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, Driver_Jac_Typ, nullptr};

}  // namespace

void Conversion_Reset(void) {
  std::memset(&FI, 0, sizeof FI);
  jcalls = 0;
}

void Conversion_Forget(void) { classified = nullptr; }

void Conversion_SetFill(int rows, int columns) {
  Conversion_Reset();
  const int64_t difference = static_cast<int64_t>(columns) - rows;
  if (difference > INT_MAX || difference < -static_cast<int64_t>(INT_MAX))
    AmplReader_Reject("%d rows and %d columns differ by more than an int holds", rows, columns);
  FI.nrowfill = difference > 0 ? static_cast<int>(difference) : 0;
  FI.ncolfill = difference < 0 ? static_cast<int>(-difference) : 0;
}

void Conversion_Classify(void) {
  ASL *asl = cur_ASL;
  if (asl == classified) {
    fprintf(Stderr, "Conversion_Classify: the problem is classified already.\n");
    fflush(Stderr);
    exit(1);
  }
  classified = asl;
  int equations = 0, ranges = 0, conditions = 0;
  CheckProblem(&equations, &ranges, &conditions);
  const int nv = n_var, nc = n_con;

  // The fill from the counts just checked (the square test used the
  // header's, which agree with them).
  const int squareRows = equations + conditions;
  FI.nrowfill = nv > squareRows ? nv - squareRows : 0;
  FI.ncolfill = squareRows > nv ? squareRows - nv : 0;
  FI.nside = nc - equations - conditions;
  const int rows = nc + FI.nrowfill;
  const int columns = nv + FI.ncolfill;

  // Work array, later the constraint values.
  const size_t workInts = static_cast<size_t>(rows > columns ? 2 * rows : rows + columns);
  size_t bytes = workInts * sizeof(int);
  if (bytes < static_cast<size_t>(nc) * sizeof(double)) bytes = static_cast<size_t>(nc) * sizeof(double);
  void *cval = M1zapalloc(bytes + sizeof(double));
  int *work = static_cast<int *>(cval);

  // 1. Row map: the partners of the complementarity conditions.
  FI.rowmap = static_cast<int *>(M1zapalloc((static_cast<size_t>(rows) + 1) * sizeof(int)));
  if (cvar != nullptr) std::memcpy(FI.rowmap, cvar, static_cast<size_t>(nc) * sizeof(int));
  for (int i = 0; i < nc; i++)
    if (FI.rowmap[i] != 0) work[FI.rowmap[i] - 1] = i + 1;

  // 2. Side-bounded variables.
  for (int j = 0; j < nv; j++) {
    if (work[j] != 0) continue;
    const bool lower = IsLowerFinite(LUv[2 * j]), upper = IsUpperFinite(LUv[2 * j + 1]);
    if (lower || upper) FI.nvside++;
    if (lower && upper) FI.nvrange++;
  }
  FI.vlist = static_cast<int *>(M1zapalloc((static_cast<size_t>(FI.nvside) + 1) * sizeof(int)));
  FI.vtype = static_cast<char *>(M1zapalloc(static_cast<size_t>(FI.nvside) + 1));
  FI.ctype = static_cast<signed char *>(M1zapalloc(static_cast<size_t>(rows) + 1));
  for (int j = 0, v = 0; j < nv; j++) {
    if (work[j] != 0) continue;
    const bool lower = IsLowerFinite(LUv[2 * j]), upper = IsUpperFinite(LUv[2 * j + 1]);
    if (!lower && !upper) continue;
    FI.vtype[v] = static_cast<char>(lower && upper ? SIDE_BOTH : lower ? SIDE_LOWER : SIDE_UPPER);
    FI.vlist[v++] = j;
  }

  // 3. Row classes of the constraints; equations take unpaired columns in
  // increasing order, inequalities slack columns.
  int position = 0;
  int64_t slack = static_cast<int64_t>(nv) + FI.ncolfill;
  for (int i = 0; i < nc; i++) {
    if (FI.rowmap[i] != 0) continue;
    const double lo = LUrhs[2 * i], up = LUrhs[2 * i + 1];
    if (up <= lo) {
      FI.ctype[i] = ROW_EQUATION;
      const int column = NextUnpaired(work, columns, &position);
      work[column] = i + 1;
      FI.rowmap[i] = column + 1;
      continue;
    }
    signed char cls;
    if (!IsLowerFinite(lo))
      cls = IsUpperFinite(up) ? ROW_UPPER : ROW_FREE;
    else
      cls = IsUpperFinite(up) ? ROW_RANGE : ROW_LOWER;
    FI.ctype[i] = cls;
    if (slack + 2 > INT_MAX) AmplReader_Reject("too many constraints");
    FI.rowmap[i] = static_cast<int>(slack) + 1;
    slack += cls == ROW_RANGE ? 2 : 1;
  }

  // 4. Filler rows take the remaining unpaired columns.
  for (int i = nc; i < rows; i++) {
    FI.ctype[i] = ROW_FILLER;
    FI.rowmap[i] = NextUnpaired(work, columns, &position) + 1;
  }

  // 5. 0-based row map; AMPL constraints sorted by their column.
  FI.order = static_cast<int *>(M1alloc((static_cast<size_t>(rows) + 1) * sizeof(int)));
  for (int i = 0; i < rows; i++) {
    FI.rowmap[i] -= 1;
    FI.order[i] = i;
  }
  if (nc > 1) qsortv(FI.order, static_cast<size_t>(nc), sizeof(int), Driver_Compare, FI.rowmap);

  // 6. Element positions: one extra element at the end of every
  // side-bounded variable's column; inside each column the AMPL elements in
  // increasing MCP row.
  int *cursor = work;
  int shift = 0;
  for (int j = 0, v = 0; j < nv; j++) {
    cursor[j] = A_colstarts[j + 1] + shift - 1;
    if (v < FI.nvside && FI.vlist[v] == j) {
      shift++;
      v++;
    }
    A_colstarts[j + 1] += shift;
  }
  for (int s = nc - 1; s >= 0; s--)
    for (cgrad *g = Cgrad[FI.order[s]]; g != nullptr; g = g->next) g->goff = cursor[g->varno]--;

  const int64_t n = static_cast<int64_t>(nc) + FI.nrowfill + FI.nvside + FI.nvrange + ranges;
  const int64_t nnz = static_cast<int64_t>(nzc) + FI.nvside + 2 * (static_cast<int64_t>(FI.nvrange) + ranges);
  if (n > INT_MAX || nnz > INT_MAX) AmplReader_Reject("the square problem would be too large");
  FI.n = static_cast<int>(n);
  FI.nnz = static_cast<int>(nnz);
  FI.cval = static_cast<double *>(cval);
}

SideCounts Conversion_Counts(void) {
  const int ranges = cur_ASL->i.nranges_;
  SideCounts counts;
  counts.simpleBounds = FI.nvside - FI.nvrange;
  counts.rangeBounds = FI.nvrange;
  counts.singleInequalities = FI.nside - ranges;
  counts.rangeConstraints = ranges;
  counts.total = FI.nvside + FI.nside + ranges + FI.nvrange;
  return counts;
}

void Conversion_AddDiagonal(int sideineq) {
  ASL *asl = cur_ASL;
  const int count = (FI.nvside - FI.nvrange) + (FI.nside - nranges);
  FI.diag = 0;
  if (count <= 0 || (sideineq & 4)) return;
  if (static_cast<int64_t>(FI.nnz) + count > INT_MAX) AmplReader_Reject("the square problem would be too large");
  FI.diag = 1;
  FI.nnz += count;
  FI.diaglist = static_cast<int *>(M1zapalloc((static_cast<size_t>(count) + 1) * sizeof(int)));
  FI.siderows = static_cast<int *>(M1zapalloc((static_cast<size_t>(FI.nside) + 1) * sizeof(int)));
  int d = 0, s = 0;
  for (int i = 0; i < n_con; i++) {
    const int cls = FI.ctype[i];
    if (cls == ROW_LOWER || cls == ROW_UPPER || cls == ROW_FREE) FI.diaglist[d++] = FI.rowmap[i];
    if (cls == ROW_LOWER || cls == ROW_UPPER || cls == ROW_RANGE || cls == ROW_FREE) FI.siderows[s++] = i;
  }
  int p = FirstSideColumn();
  for (int v = 0; v < FI.nvside; v++) {
    if (FI.vtype[v] == SIDE_BOTH) {
      p += 2;
    } else {
      FI.diaglist[d++] = p++;
    }
  }
  FI.ndiag = d;
}

const MCP_Interface *Conversion_Interface(void) { return &driverInterface; }

const Presolve_Interface *Conversion_PresolveInterface(void) { return &driverPresolveInterface; }
