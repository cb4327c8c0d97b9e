// Reading an AMPL problem file through the AMPL Solver Library.
#include "ampl_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "conversion.h"

#include "asl.h"

namespace {

// The open problem file between AmplReader_OpenHeader and AmplReader_Read.
FILE *problemFile = nullptr;

// The numbers of the header as the file writes them, in 64 bits:
// count[k] holds up to six numbers of line k + 1 (line 1 is the format
// line, "g3 1 1 0" or "b3 ..."); missing ones are 0 and a number beyond 64
// bits reads as INT64_MIN or INT64_MAX.  count[1]: variables, constraints,
// objectives, ranges, equations, logical constraints; [2]: nonlinear
// constraints, nonlinear objectives, linear and nonlinear complementarity
// conditions, double-inequality ones, ones with a nonzero lower bound; [3]:
// nonlinear and linear network constraints; [4]: nonlinear variables in
// constraints, in objectives, in both; [5]: linear network variables,
// functions, arith, flags; [6]: discrete variables: binary, integer,
// nonlinear in both, in constraints, in objectives; [7]: Jacobian and
// gradient elements; [8]: longest names; [9]: common expressions of five
// kinds.
struct HeaderText {
  int64_t count[10][6] = {};
};

// Reads the next line of file into line (cut to its size, the rest of a
// longer line skipped); false at the end of the file.
bool ReadLine(FILE *file, char *line, int size) {
  if (fgets(line, size, file) == nullptr) return false;
  if (std::strchr(line, '\n') == nullptr)
    for (int c = fgetc(file); c != EOF && c != '\n'; c = fgetc(file)) {
    }
  return true;
}

// Reads the header of the file called name into *h; false when the file
// cannot be opened or ends within the header.
bool ReadHeaderText(const char *name, HeaderText *h) {
  FILE *file = fopen(name, "rb");
  if (file == nullptr) return false;
  char line[512];
  bool whole = ReadLine(file, line, sizeof line);  // the format line
  for (int k = 1; whole && k < 10; k++) {
    whole = ReadLine(file, line, sizeof line);
    const char *at = line;
    for (int c = 0; whole && c < 6; c++) {
      char *end = nullptr;
      errno = 0;
      const long long value = strtoll(at, &end, 10);
      if (end == at) break;
      h->count[k][c] = errno == ERANGE ? (value < 0 ? INT64_MIN : INT64_MAX) : value;
      at = end;
    }
  }
  fclose(file);
  return whole;
}

// The size in bytes of the open file, or INT64_MAX when it is no regular
// file (its counts are then not held against its size).
int64_t FileBytes(FILE *file) {
  struct stat s;
  if (file == nullptr || fstat(fileno(file), &s) != 0 || !S_ISREG(s.st_mode)) return INT64_MAX;
  return static_cast<int64_t>(s.st_size);
}

// a * b, or INT64_MAX when it would not fit (a, b not negative).
int64_t Product(int64_t a, int64_t b) { return (a != 0 && b > INT64_MAX / a) ? INT64_MAX : a * b; }

struct Count {
  const char *name;
  int line, column;
};

// The counts checked for their range, by the header's line and column.
const Count headerCounts[] = {
    {"variables", 1, 0},
    {"constraints", 1, 1},
    {"objectives", 1, 2},
    {"range constraints", 1, 3},
    {"equality constraints", 1, 4},
    {"logical constraints", 1, 5},
    {"nonlinear constraints", 2, 0},
    {"nonlinear objectives", 2, 1},
    {"linear complementarity conditions", 2, 2},
    {"nonlinear complementarity conditions", 2, 3},
    {"double-inequality complementarity conditions", 2, 4},
    {"complementarity conditions with a nonzero lower bound", 2, 5},
    {"nonlinear network constraints", 3, 0},
    {"linear network constraints", 3, 1},
    {"variables in nonlinear constraints", 4, 0},
    {"variables in nonlinear objectives", 4, 1},
    {"variables in both", 4, 2},
    {"linear network variables", 5, 0},
    {"imported functions", 5, 1},
    {"binary variables", 6, 0},
    {"integer variables", 6, 1},
    {"discrete variables in both", 6, 2},
    {"discrete variables in nonlinear constraints", 6, 3},
    {"discrete variables in nonlinear objectives", 6, 4},
    {"Jacobian elements", 7, 0},
    {"objective gradient elements", 7, 1},
    {"characters of the longest constraint name", 8, 0},
    {"characters of the longest variable name", 8, 1},
    {"common expressions in both", 9, 0},
    {"common expressions in constraints", 9, 1},
    {"common expressions in objectives", 9, 2},
    {"common expressions in one constraint", 9, 3},
    {"common expressions in one objective", 9, 4},
};

// part <= whole, else the refusal names both.
void RequireWithin(int64_t part, const char *partName, int64_t whole, const char *wholeName) {
  if (part > whole)
    AmplReader_Reject("the header declares %lld %s, more than its %lld %s", static_cast<long long>(part), partName,
                      static_cast<long long>(whole), wholeName);
}

// Each item of these takes text of its own in the file, at least one byte.
void RequireInFile(int64_t count, const char *name, int64_t bytes) {
  if (count > bytes)
    AmplReader_Reject("the header declares %lld %s in a file of %lld bytes", static_cast<long long>(count), name,
                      static_cast<long long>(bytes));
}

// The checks of AmplReader_OpenHeader on the header's text.
void CheckHeader(const HeaderText &h, int64_t bytes) {
  for (const Count &c : headerCounts) {
    const int64_t value = h.count[c.line][c.column];
    if (value < 0 || value > INT_MAX)
      AmplReader_Reject("the header declares %lld %s, out of range", static_cast<long long>(value), c.name);
  }
  const int64_t *line1 = h.count[1], *line2 = h.count[2];
  const int64_t variables = line1[0], constraints = line1[1], objectives = line1[2];
  const int64_t conditions = line2[2] + line2[3];
  RequireWithin(line1[3] + line1[4] + conditions,
                "range constraints, equality constraints and complementarity conditions", constraints, "constraints");
  RequireWithin(line2[0], "nonlinear constraints", constraints, "constraints");
  RequireWithin(line2[1], "nonlinear objectives", objectives, "objectives");
  RequireWithin(line2[3], "nonlinear complementarity conditions", line2[0], "nonlinear constraints");
  RequireWithin(line2[4], "double-inequality complementarity conditions", conditions, "complementarity conditions");
  RequireWithin(line2[5], "complementarity conditions with a nonzero lower bound", conditions,
                "complementarity conditions");
  RequireWithin(h.count[3][0] + h.count[3][1], "network constraints", constraints, "constraints");
  const int64_t *line4 = h.count[4];
  RequireWithin(line4[0], "variables in nonlinear constraints", variables, "variables");
  RequireWithin(line4[1], "variables in nonlinear objectives", variables, "variables");
  RequireWithin(line4[2], "variables in both", line4[0] < line4[1] ? line4[0] : line4[1],
                line4[0] < line4[1] ? "variables in nonlinear constraints" : "variables in nonlinear objectives");
  RequireWithin(h.count[5][0], "linear network variables", variables, "variables");
  const int64_t *line6 = h.count[6];
  RequireWithin(line6[0] + line6[1] + line6[2] + line6[3] + line6[4], "discrete variables", variables, "variables");
  const int64_t *line7 = h.count[7];
  RequireWithin(line7[0], "Jacobian elements", Product(variables, constraints), "variables times constraints");
  RequireWithin(line7[1], "objective gradient elements", Product(variables, objectives), "variables times objectives");
  const int64_t *line9 = h.count[9];
  const int64_t expressions = line9[0] + line9[1] + line9[2] + line9[3] + line9[4];
  RequireInFile(variables, "variables", bytes);
  RequireInFile(constraints, "constraints", bytes);
  RequireInFile(objectives, "objectives", bytes);
  RequireInFile(line1[5], "logical constraints", bytes);
  RequireInFile(line7[0], "Jacobian elements", bytes);
  RequireInFile(line7[1], "objective gradient elements", bytes);
  RequireInFile(h.count[5][1], "imported functions", bytes);
  RequireInFile(expressions, "common expressions", bytes);
}

// An array of count doubles, all NaN, in ASL's memory.
double *NaNs(int64_t count) {
  ASL *asl = cur_ASL;
  double *values = static_cast<double *>(M1alloc(static_cast<size_t>(count + 1) * sizeof(double)));
  for (int64_t i = 0; i <= count; i++) values[i] = NAN;
  return values;
}

}  // namespace

void AmplReader_Reject(const char *format, ...) {
  ASL *asl = cur_ASL;
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  fprintf(Stderr, "Bad problem file %s: %s.\n", asl != nullptr && filename ? filename : "(unnamed)", text);
  fflush(Stderr);
  exit(1);
  std::abort();  // not reached: ASL's exit ends the process
}

void AmplReader_RestrictImports(void) {
  // ASL's rule without an import option would also consult another
  // variable and, failing that, load a library from the current folder.
  // "-" tells ASL to import nothing.
  const char *named = getenv("AMPLFUNC");
  i_option_ASL = (named != nullptr && named[0] != '\0') ? named : "-";
}

void AmplReader_Create(void) {
  ASL *asl = ASL_alloc(ASL_read_fg);
  want_xpi0 = 1;
  AmplReader_RestrictImports();
  Conversion_Reset();
}

void AmplReader_OpenHeader(const char *stub) {
  ASL *asl = cur_ASL;
  AmplReader_RestrictImports();
  problemFile = jac0dim(const_cast<char *>(stub), static_cast<fint>(std::strlen(stub)));
  HeaderText header;
  if (!ReadHeaderText(filename, &header)) AmplReader_Reject("the header cannot be read again");
  CheckHeader(header, FileBytes(problemFile));
}

int AmplReader_HeaderRows(void) {
  ASL *asl = cur_ASL;
  const int64_t rows = static_cast<int64_t>(n_eqn) + n_cc;
  return rows > INT_MAX ? INT_MAX : static_cast<int>(rows);
}

int AmplReader_HeaderColumns(void) {
  ASL *asl = cur_ASL;
  return n_var;
}

void AmplReader_Read(void) {
  ASL *asl = cur_ASL;
  AmplReader_RestrictImports();
  FILE *file = problemFile;
  problemFile = nullptr;
  LUrhs = NaNs(2 * static_cast<int64_t>(n_con));
  LUv = NaNs(2 * static_cast<int64_t>(n_var));
  fg_read(file, ASL_no_linear_cc_rhs_adjust);
}

int AmplReader_Variables(void) { return cur_ASL->i.n_var_; }

int AmplReader_Constraints(void) { return cur_ASL->i.n_con_; }

void AmplReader_VariableBounds(int j, double *lower, double *upper) {
  ASL *asl = cur_ASL;
  *lower = LUv[2 * j];
  *upper = LUv[2 * j + 1];
}

void AmplReader_ConstraintBounds(int i, double *lower, double *upper) {
  ASL *asl = cur_ASL;
  *lower = LUrhs[2 * i];
  *upper = LUrhs[2 * i + 1];
}

int AmplReader_Partner(int i) {
  ASL *asl = cur_ASL;
  return cvar != nullptr ? cvar[i] - 1 : -1;
}

int AmplReader_EvaluateConstraints(const double *x, double *c) {
  ASL *asl = cur_ASL;
  fint errors = 0;
  conval(const_cast<double *>(x), c, &errors);
  return static_cast<int>(errors);
}

const char *AmplReader_ReadSolution(double *x, int *have, int *solveResult) {
  ASL *asl = cur_ASL;
  double *values = nullptr, *duals = nullptr;
  solve_code = -1;
  const char *message = read_soln(&values, &duals);
  *have = values != nullptr;
  if (values != nullptr) std::memcpy(x, values, static_cast<size_t>(n_var) * sizeof(double));
  *solveResult = solve_code;
  return message;
}

void AmplReader_Free(void) {
  if (cur_ASL == nullptr) return;
  if (problemFile != nullptr) {
    fclose(problemFile);
    problemFile = nullptr;
  }
  ASL *asl = cur_ASL;
  ASL_free(&asl);
  cur_ASL = nullptr;
  Conversion_Reset();
  Conversion_Forget();
}
