// Reading an AMPL problem file through the AMPL Solver Library.
#include "ampl_reader.h"

#include <cstring>

#include "conversion.h"

#include "asl.h"

namespace {

// The open problem file between AmplReader_OpenHeader and AmplReader_Read.
FILE *problemFile = nullptr;

}  // namespace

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
}

int AmplReader_HeaderRows(void) {
  ASL *asl = cur_ASL;
  return n_eqn + n_cc;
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
