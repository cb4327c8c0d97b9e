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
}
