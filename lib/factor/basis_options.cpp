// The factorization option group: one table drives the defaults, the listing
// and the parsing of the 19 basis options.
#include "factor/basis_options.h"

#include <string.h>

#include "tolmir_basis.h"
#include "tolmir_output.h"
#include "factor/basis_selection.h"

namespace {

// Keywords of factorization_method, by keyword index.
const char *const methodKeywords[BASIS_METHOD_COUNT] = {"dense", "lusol", "blu_lusol", "umfpack"};

// Value of factorization_library_name; the last byte always stays 0.
char libraryName[BASIS_LIBRARY_NAME_CAPACITY];

inline int LowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// 1 when text and keyword agree on their first three characters, ignoring the
// case of ASCII letters; the end of either string ends the comparison, so a
// text shorter than three characters agrees only with an equally short
// keyword.
int MatchKeyword(const char *text, const char *keyword) {
  for (int k = 0; k < 3; ++k) {
    int a = LowerAscii(static_cast<unsigned char>(text[k]));
    int b = LowerAscii(static_cast<unsigned char>(keyword[k]));
    if (a != b) return 0;
    if (a == '\0') return 1;
  }
  return 1;
}

void (*displayFunctions[BASIS_OPTION_TYPE_COUNT])(int, int) = {
    nullptr, nullptr, nullptr, Basis_DisplayMethod, Basis_DisplayLibraryName};

int (*parseFunctions[BASIS_OPTION_TYPE_COUNT])(const char *, int *) = {
    nullptr, nullptr, nullptr, Basis_ParseMethod, Basis_ParseLibraryName};

}  // namespace

extern "C" {

// Entries in table order; every value field holds 0 until the defaults are
// stored.  All entries are hidden.
Option BasisOptions[BASIS_OPTION_COUNT] = {
    {"factorization_elbowroom", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"factorization_vectorroom", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"factorization_luroom", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"factorization_update_limit", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"factorization_update_ratio", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"factorization_tolerance", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"factorization_update_tolerance", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"factorization_small_tolerance", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"factorization_pivot_tolerance", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"factorization_zero_tolerance", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"factorization_pivot_type", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"factorization_method", 0, OPTION_BASIS_KEYWORD, 0.0, 0, 0},
    {"factorization_blu_nthreshold", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"factorization_library_name", 0, OPTION_BASIS_STRING, 0.0, 0, 0},
    {"output_factorization_updates", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_factorization_updates_frequency", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"output_factorization_singularities", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_factorization_information", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_factorization_debug_information", 0, OPTION_BOOLEAN, 0.0, 0, 0},
};

OptionTable BasisOptionTable = {
    BASIS_OPTION_COUNT, BASIS_OPTION_TYPE_COUNT, BasisOptions, Basis_SetDefaults,
    nullptr,            displayFunctions,        parseFunctions, nullptr,
    nullptr};

char *Basis_LibraryName(void) { return libraryName; }

void Basis_AddOptions(Options *options) { Options_Add(options, &BasisOptionTable); }

void Basis_SetDefaults(void) {
  BasisOptions[OPT_FACTORIZATION_ELBOWROOM].doubleValue = 1.5;
  BasisOptions[OPT_FACTORIZATION_VECTORROOM].doubleValue = 5.0;
  BasisOptions[OPT_FACTORIZATION_LUROOM].doubleValue = 0.75;
  BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue = 50;
  BasisOptions[OPT_FACTORIZATION_UPDATE_RATIO].doubleValue = 1.0;
  BasisOptions[OPT_FACTORIZATION_TOLERANCE].doubleValue = 0.1;
  BasisOptions[OPT_FACTORIZATION_UPDATE_TOLERANCE].doubleValue = 0.1;
  // (2^-52)^0.9 and (2^-52)^(2/3), stored as the doubles they round to.
  BasisOptions[OPT_FACTORIZATION_SMALL_TOLERANCE].doubleValue = 8.161992717227193e-15;
  BasisOptions[OPT_FACTORIZATION_PIVOT_TOLERANCE].doubleValue = 3.666852862501036e-11;
  BasisOptions[OPT_FACTORIZATION_ZERO_TOLERANCE].doubleValue = 3.666852862501036e-11;
  BasisOptions[OPT_FACTORIZATION_PIVOT_TYPE].intValue = 0;
  BasisOptions[OPT_FACTORIZATION_METHOD].intValue = BASIS_METHOD_LUSOL;
  BasisOptions[OPT_FACTORIZATION_BLU_NTHRESHOLD].doubleValue = 0.4;
  BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES].boolValue = 0;
  BasisOptions[OPT_OUTPUT_FACTORIZATION_UPDATES_FREQUENCY].intValue = 20;
  BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue = 0;
  BasisOptions[OPT_OUTPUT_FACTORIZATION_INFORMATION].boolValue = 0;
  BasisOptions[OPT_OUTPUT_FACTORIZATION_DEBUG_INFORMATION].boolValue = 0;
  Basis_SelectMethod(BASIS_METHOD_LUSOL);
}

const char *Basis_MethodKeyword(int value) {
  return value >= 0 && value < BASIS_METHOD_COUNT ? methodKeywords[value] : "";
}

// Lists "name keyword".  An index outside the keyword table (reachable only
// through Options_SetOther) is listed as its number.
void Basis_DisplayMethod(int mode, int index) {
  int value = BasisOptions[index].intValue;
  if (value >= 0 && value < BASIS_METHOD_COUNT)
    Output_Printf(mode, "%s %s\n", BasisOptions[index].name, methodKeywords[value]);
  else
    Output_Printf(mode, "%s %d\n", BasisOptions[index].name, value);
}

// Tries the keywords in table order; *index ends at the matched keyword, or
// at the keyword count after four mismatches.  A match installs the method.
int Basis_ParseMethod(const char *text, int *index) {
  *index = 0;
  for (int i = 0; i < BASIS_METHOD_COUNT; ++i) {
    if (MatchKeyword(text, methodKeywords[i])) {
      Basis_SelectMethod(i);
      *index = i;
      return 1;
    }
    *index = i + 1;
  }
  return 0;
}

void Basis_DisplayLibraryName(int mode, int index) {
  Output_Printf(mode, "%s '%s'\n", BasisOptions[index].name, libraryName);
}

// Stores at most 255 characters of text (a longer text is cut) and marks the
// name as given.  Never rejects a value.
int Basis_ParseLibraryName(const char *text, int *index) {
  size_t length = strlen(text);
  if (length > BASIS_LIBRARY_NAME_CAPACITY - 1) length = BASIS_LIBRARY_NAME_CAPACITY - 1;
  memcpy(libraryName, text, length);
  libraryName[length] = '\0';
  *index = 1;
  return 1;
}

}  // extern "C"
