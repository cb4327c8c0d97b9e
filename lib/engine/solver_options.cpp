// Option group of the solver engine: one table drives the defaults, the
// listing and the parsing of the seven keyword types.
#include "engine/solver_options.h"

#include <stdint.h>

#include <stddef.h>

#include "core/general_options.h"
#include "engine/lemke_options.h"
#include "tolmir_output.h"

// Keyword lists of the types 3 to 9, indexed by the stored value.  Keywords
// of one type differ in their first three characters.
static const char *const crashMethodKeywords[] = {"none", "automatic", "pnewton", "bdiff", "smooth"};
// With one keyword, only words starting with "non" parse, and 0 is the only value that has a name.
static const char *const recoveryMethodKeywords[] = {"none"};
// The order must follow the SEARCH_TYPE_ constants, because the position is the stored value:
// "parc" is 2, as is SEARCH_TYPE_PARC.
static const char *const searchTypeKeywords[] = {"arc", "line", "parc", "pline"};
static const char *const meritFunctionKeywords[] = {"automatic", "normal", "fischer"};
// This list needs all three compared characters: "row" and "ro1" to "ro4" share their first two
// and differ only in the third.
static const char *const scaleMethodKeywords[] = {"none", "brel", "chen",      "diagonal", "row", "col",
                                                  "both", "symmetric", "ro1", "ro2",      "ro3", "ro4"};
static const char *const lemkeStartKeywords[] = {"automatic", "first", "always"};
static const char *const lemkeStartTypeKeywords[] = {"slack", "advanced"};

// Pairs a keyword array with its length. The count is typed by hand in keywordLists and is the
// bound for each lookup, so it must change together with the array; a count of 0 makes every value
// fall outside the list.
struct KeywordList {
  const char *const *words;
  int count;
};

// Lists by type code; types 0-2 have none.
static const KeywordList keywordLists[SOLVER_OPTION_TYPE_COUNT] = {
    {NULL, 0},
    {NULL, 0},
    {NULL, 0},
    {crashMethodKeywords, 5},
    {recoveryMethodKeywords, 1},
    {searchTypeKeywords, 4},
    {meritFunctionKeywords, 3},
    {scaleMethodKeywords, 12},
    {lemkeStartKeywords, 3},
    {lemkeStartTypeKeywords, 2},
};

// Entries in table order; every value field holds 0 until the defaults are
// stored (Tolmir_SetDefaults).  Columns: name, visible (1 listed), type.
Option SolverOptions[SOLVER_OPTION_COUNT] = {
    {"restart_stationary_limit", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"restart_stationary_tolerance", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"gradient_step_limit", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"gradient_searchtype", 1, SOLVER_OPTION_SEARCH_TYPE, 0.0, 0, 0},
    {"gradient_sigma", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"gradient_shrink_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"gradient_refine_frequency", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"gradient_stepsize_minimum", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"residual_size", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"residual_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"crash_method", 1, SOLVER_OPTION_CRASH_METHOD, 0.0, 0, 0},
    {"crash_perturb", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"crash_searchtype", 1, SOLVER_OPTION_SEARCH_TYPE, 0.0, 0, 0},
    {"crash_minimum_dimension", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"crash_sigma", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"crash_shrink_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"crash_refine_frequency", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"crash_stepsize_minimum", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"crash_convergence_tolerance", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"crash_nbchange_limit", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"crash_proximal_shrink_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"crash_proximal_increase_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"crash_proximal_merit_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"crash_proximal_minimum", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"crash_proximal_maximum", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"crash_proximal_initial_maximum", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"recovery_method", 0, SOLVER_OPTION_RECOVERY_METHOD, 0.0, 0, 0},
    {"nms", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"nms_initial_monotone_steps", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"nms_memory_size", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"nms_sigma", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"nms_mstep_frequency", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"nms_initial_stepsize_minimum", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"nms_initial_stepsize_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"nms_initial_reference_minimum", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"nms_initial_reference_factor", 1, OPTION_DOUBLE, 0.0, 0, 0},
    {"nms_large_reference_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"nms_searchtype", 1, SOLVER_OPTION_SEARCH_TYPE, 0.0, 0, 0},
    {"nms_tolmirsearch_interpolate", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"nms_shrink_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"nms_refine_frequency", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"nms_stepsize_minimum", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"nms_delta_shrink_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"nms_delta_min", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"nms_maximum_watchdogs", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"proximal_perturbation", 1, OPTION_DOUBLE, 0.0, 0, 0},
    {"proximal_initial", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"proximal_shrink_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"proximal_increase_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"proximal_merit_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"proximal_minimum", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"proximal_primal", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"proximal_dual", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"proximal_initial_maximum", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"merit_function", 1, SOLVER_OPTION_MERIT_FUNCTION, 0.0, 0, 0},
    {"crash_merit_function", 1, SOLVER_OPTION_MERIT_FUNCTION, 0.0, 0, 0},
    {"nonlinear_model_presolve", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"nonlinear_model_scale", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"nonlinear_model_perturb", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"linear_model_presolve", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"linear_model_scale", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"linear_model_perturb", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"linear_scale_method", 0, SOLVER_OPTION_SCALE_METHOD, 0.0, 0, 0},
    {"lemke_start", 1, SOLVER_OPTION_LEMKE_START, 0.0, 0, 0},
    {"lemke_start_type", 1, SOLVER_OPTION_LEMKE_START_TYPE, 0.0, 0, 0},
    {"lemke_start_tolerance", 0, OPTION_INTEGER, 0.0, 0, 0},
};

// The three setters write one value field each and check neither the index nor the entry's type.
// The caller must pick the setter that fits the type in the table; keyword options go through
// SetInt, since their value is a list index kept in intValue.
static void SetBool(int i, int v) { SolverOptions[i].boolValue = v; }
static void SetInt(int i, int v) { SolverOptions[i].intValue = v; }
static void SetDouble(int i, double v) { SolverOptions[i].doubleValue = v; }

// Goes from 0 to 1 on the first Tolmir_SetDefaults and is not cleared again here, so it tells
// whether the zeros in the table are still the initial ones or real settings.
static int solverDefaultsStored = 0;

int Tolmir_DefaultsStored(void) { return solverDefaultsStored; }

// Overwrites all 66 entries, so changes made earlier are lost. A new option needs an index in the
// enum, a row at the same position in SolverOptions and a line here; without that line it would
// keep its old value, 0 on the first run, when defaults are restored.
void Tolmir_SetDefaults(void) {
  solverDefaultsStored = 1;
  SetInt(OPT_RESTART_STATIONARY_LIMIT, 10);
  SetDouble(OPT_RESTART_STATIONARY_TOLERANCE, 1e-10);
  SetInt(OPT_GRADIENT_STEP_LIMIT, 5);
  SetInt(OPT_GRADIENT_SEARCHTYPE, SEARCH_TYPE_ARC);
  SetDouble(OPT_GRADIENT_SIGMA, 0.0001);
  SetDouble(OPT_GRADIENT_SHRINK_FACTOR, 0.8);
  SetInt(OPT_GRADIENT_REFINE_FREQUENCY, 3);
  SetDouble(OPT_GRADIENT_STEPSIZE_MINIMUM, 1e-15);
  SetInt(OPT_RESIDUAL_SIZE, 100);
  SetDouble(OPT_RESIDUAL_FACTOR, 0.5);
  // Stores 2, the position of "pnewton" in crashMethodKeywords, so the listing shows "crash_method
  // pnewton".
  SetInt(OPT_CRASH_METHOD, CRASH_METHOD_PNEWTON);
  SetBool(OPT_CRASH_PERTURB, 1);
  SetInt(OPT_CRASH_SEARCHTYPE, SEARCH_TYPE_LINE);
  SetInt(OPT_CRASH_MINIMUM_DIMENSION, 1);
  SetDouble(OPT_CRASH_SIGMA, 0.0001);
  SetDouble(OPT_CRASH_SHRINK_FACTOR, 0.8);
  SetInt(OPT_CRASH_REFINE_FREQUENCY, 3);
  SetDouble(OPT_CRASH_STEPSIZE_MINIMUM, 1e-05);
  SetDouble(OPT_CRASH_CONVERGENCE_TOLERANCE, 1e-06);
  SetInt(OPT_CRASH_NBCHANGE_LIMIT, 1);
  SetDouble(OPT_CRASH_PROXIMAL_SHRINK_FACTOR, 0.9);
  SetDouble(OPT_CRASH_PROXIMAL_INCREASE_FACTOR, 10.0);
  SetDouble(OPT_CRASH_PROXIMAL_MERIT_FACTOR, 0.01);
  SetDouble(OPT_CRASH_PROXIMAL_MINIMUM, 1e-15);
  SetDouble(OPT_CRASH_PROXIMAL_MAXIMUM, 1e6);
  SetDouble(OPT_CRASH_PROXIMAL_INITIAL_MAXIMUM, 10.0);
  SetInt(OPT_RECOVERY_METHOD, RECOVERY_METHOD_NONE);
  SetBool(OPT_NMS, 1);
  SetInt(OPT_NMS_INITIAL_MONOTONE_STEPS, 0);
  SetInt(OPT_NMS_MEMORY_SIZE, 10);
  SetDouble(OPT_NMS_SIGMA, 0.0001);
  SetInt(OPT_NMS_MSTEP_FREQUENCY, 10);
  SetDouble(OPT_NMS_INITIAL_STEPSIZE_MINIMUM, 20.0);
  SetDouble(OPT_NMS_INITIAL_STEPSIZE_FACTOR, 20.0);
  SetDouble(OPT_NMS_INITIAL_REFERENCE_MINIMUM, 0.0);
  SetDouble(OPT_NMS_INITIAL_REFERENCE_FACTOR, 20.0);
  SetDouble(OPT_NMS_LARGE_REFERENCE_FACTOR, 100.0);
  SetInt(OPT_NMS_SEARCHTYPE, SEARCH_TYPE_LINE);
  SetBool(OPT_NMS_TOLMIRSEARCH_INTERPOLATE, 1);
  SetDouble(OPT_NMS_SHRINK_FACTOR, 0.8);
  SetInt(OPT_NMS_REFINE_FREQUENCY, 3);
  SetDouble(OPT_NMS_STEPSIZE_MINIMUM, 1e-08);
  SetDouble(OPT_NMS_DELTA_SHRINK_FACTOR, 0.9);
  SetDouble(OPT_NMS_DELTA_MIN, 1e-15);
  SetInt(OPT_NMS_MAXIMUM_WATCHDOGS, 5);
  SetDouble(OPT_PROXIMAL_PERTURBATION, 0.0);
  SetDouble(OPT_PROXIMAL_INITIAL, 0.0);
  SetDouble(OPT_PROXIMAL_SHRINK_FACTOR, 0.4);
  SetDouble(OPT_PROXIMAL_INCREASE_FACTOR, 10.0);
  SetDouble(OPT_PROXIMAL_MERIT_FACTOR, 0.1);
  SetDouble(OPT_PROXIMAL_MINIMUM, 1e-15);
  SetBool(OPT_PROXIMAL_PRIMAL, 0);
  SetBool(OPT_PROXIMAL_DUAL, 0);
  SetDouble(OPT_PROXIMAL_INITIAL_MAXIMUM, 10.0);
  SetInt(OPT_MERIT_FUNCTION, MERIT_FUNCTION_FISCHER);
  SetInt(OPT_CRASH_MERIT_FUNCTION, MERIT_FUNCTION_FISCHER);
  SetBool(OPT_NONLINEAR_MODEL_PRESOLVE, 0);
  SetBool(OPT_NONLINEAR_MODEL_SCALE, 0);
  SetBool(OPT_NONLINEAR_MODEL_PERTURB, 0);
  SetBool(OPT_LINEAR_MODEL_PRESOLVE, 0);
  SetBool(OPT_LINEAR_MODEL_SCALE, 1);
  SetBool(OPT_LINEAR_MODEL_PERTURB, 1);
  SetInt(OPT_LINEAR_SCALE_METHOD, SCALE_METHOD_DIAGONAL);
  SetInt(OPT_LEMKE_START, LEMKE_START_AUTOMATIC);
  SetInt(OPT_LEMKE_START_TYPE, LEMKE_START_TYPE_SLACK);
  SetInt(OPT_LEMKE_START_TOLERANCE, 5);
  // The solver's setting of a general option: Options_Default runs the
  // tables' defaults after the general ones, so this value wins.
  GeneralOptions[OPT_DECOMPOSITION_SIZE_LIMIT].doubleValue = 10000.0;
}

// Looks up the name of a stored keyword index. Type 7 with value 3 gives "diagonal", while value
// 12 gives "" because the scale list ends at 11. DisplayKeyword differs here: it prints the number
// of an unknown value.
const char *Tolmir_OptionKeyword(int type, int value) {
  // Must come before the list is picked, as keywordLists has just ten entries. It also turns away
  // the generic types 0 to 2, which have no words.
  if (type < SOLVER_OPTION_CRASH_METHOD || type >= SOLVER_OPTION_TYPE_COUNT) return "";
  const KeywordList &list = keywordLists[type];
  if (value < 0 || value >= list.count) return "";
  return list.words[value];
}

// Listing line "name keyword"; a value outside the list (reachable only by
// setting the index directly) is listed as its number, never read past the
// end of the list.
static void DisplayKeyword(int mode, int index, int type) {
  // The index is used unchecked and must be below SOLVER_OPTION_COUNT.
  int value = SolverOptions[index].intValue;
  const KeywordList &list = keywordLists[type];
  // With five crash methods, a stored 4 prints "crash_method smooth" and a stored 5 prints
  // "crash_method 5". That 5 is also the number ParseKeyword reports for a word it does not know.
  if (value >= 0 && value < list.count) {
    Output_Printf(mode, "%s %s\n", SolverOptions[index].name, list.words[value]);
  } else {
    Output_Printf(mode, "%s %d\n", SolverOptions[index].name, value);
  }
}

// This and the next six functions fix the type code for DisplayKeyword, giving each the (mode,
// index) signature that solverDisplay requires. The type is not read from the entry, so an index
// of another type would be listed with the wrong words.
void Tolmir_DisplayCrashMethod(int mode, int index) { DisplayKeyword(mode, index, SOLVER_OPTION_CRASH_METHOD); }
void Tolmir_DisplayRecoveryMethod(int mode, int index) {
  DisplayKeyword(mode, index, SOLVER_OPTION_RECOVERY_METHOD);
}
void Tolmir_DisplaySearchType(int mode, int index) { DisplayKeyword(mode, index, SOLVER_OPTION_SEARCH_TYPE); }
void Tolmir_DisplayMeritFunction(int mode, int index) {
  DisplayKeyword(mode, index, SOLVER_OPTION_MERIT_FUNCTION);
}
void Tolmir_DisplayScaleMethod(int mode, int index) { DisplayKeyword(mode, index, SOLVER_OPTION_SCALE_METHOD); }
void Tolmir_DisplayLemkeStart(int mode, int index) { DisplayKeyword(mode, index, SOLVER_OPTION_LEMKE_START); }
void Tolmir_DisplayLemkeStartType(int mode, int index) {
  DisplayKeyword(mode, index, SOLVER_OPTION_LEMKE_START_TYPE);
}

// Done by hand instead of with tolower so that the result does not depend on the locale; bytes
// outside 'A' to 'Z' pass through unchanged.
static int LowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// Compares a word with a keyword over at most their first three characters,
// ignoring the case of ASCII letters; the end of either string ends the
// comparison (a word shorter than three characters must equal the keyword's
// start including the terminator, so it matches only a keyword that short).
static int MatchThree(const char *word, const char *keyword) {
  for (int i = 0; i < 3; ++i) {
    int a = LowerAscii((unsigned char)word[i]);
    int b = LowerAscii((unsigned char)keyword[i]);
    // Also catches a word that ends early: "ar" against "arc" compares 0 with 'c' and fails,
    // whereas "ARCTIC" matches because its fourth character is not looked at.
    if (a != b) return 0;
    // Both strings end here, since a equals b. Going on would read past their terminators.
    if (a == 0) return 1;
  }
  return 1;
}

// Searches the type's list in order and takes the first match, so two keywords with the same first
// three characters would hide the later one. For the scale methods "DIAG" gives index 3 and
// returns 1; "foo" gives 12, the list length, and returns 0. The output is written on both paths,
// so value must not be null.
static int ParseKeyword(const char *word, int *value, int type) {
  const KeywordList &list = keywordLists[type];
  // A null word skips the search and ends like an unknown one. An empty word fails too, because
  // its terminator differs from the first letter of each keyword.
  if (word != NULL) {
    for (int p = 0; p < list.count; ++p) {
      if (MatchThree(word, list.words[p])) {
        *value = p;
        return 1;
      }
    }
  }
  *value = list.count;
  return 0;
}

// Like the display functions, the seven parsers only bind a type code, so that solverParse can
// hold them under one signature. They return an index and do not store it in SolverOptions.
int Tolmir_ParseCrashMethod(const char *word, int *value) {
  return ParseKeyword(word, value, SOLVER_OPTION_CRASH_METHOD);
}
int Tolmir_ParseRecoveryMethod(const char *word, int *value) {
  return ParseKeyword(word, value, SOLVER_OPTION_RECOVERY_METHOD);
}
int Tolmir_ParseSearchType(const char *word, int *value) {
  return ParseKeyword(word, value, SOLVER_OPTION_SEARCH_TYPE);
}
int Tolmir_ParseMeritFunction(const char *word, int *value) {
  return ParseKeyword(word, value, SOLVER_OPTION_MERIT_FUNCTION);
}
int Tolmir_ParseScaleMethod(const char *word, int *value) {
  return ParseKeyword(word, value, SOLVER_OPTION_SCALE_METHOD);
}
int Tolmir_ParseLemkeStart(const char *word, int *value) {
  return ParseKeyword(word, value, SOLVER_OPTION_LEMKE_START);
}
int Tolmir_ParseLemkeStartType(const char *word, int *value) {
  return ParseKeyword(word, value, SOLVER_OPTION_LEMKE_START_TYPE);
}

// Indexed by type code, so the order must follow the SOLVER_OPTION_ type constants. The first
// three slots are NULL because this group has no functions of its own for the generic types.
static void (*solverDisplay[SOLVER_OPTION_TYPE_COUNT])(int, int) = {
    NULL,
    NULL,
    NULL,
    Tolmir_DisplayCrashMethod,
    Tolmir_DisplayRecoveryMethod,
    Tolmir_DisplaySearchType,
    Tolmir_DisplayMeritFunction,
    Tolmir_DisplayScaleMethod,
    Tolmir_DisplayLemkeStart,
    Tolmir_DisplayLemkeStartType};
// Must keep the same order as solverDisplay; a swapped pair would parse a word against one list
// and display the result from another.
static int (*solverParse[SOLVER_OPTION_TYPE_COUNT])(const char *, int *) = {
    NULL,
    NULL,
    NULL,
    Tolmir_ParseCrashMethod,
    Tolmir_ParseRecoveryMethod,
    Tolmir_ParseSearchType,
    Tolmir_ParseMeritFunction,
    Tolmir_ParseScaleMethod,
    Tolmir_ParseLemkeStart,
    Tolmir_ParseLemkeStartType};

// Filled by position: the entry and type counts must match the lengths of the arrays given after
// them. It refers to SolverOptions itself, so values written by the setters are seen through the
// table at once.
OptionTable SolverOptionTable = {SOLVER_OPTION_COUNT, SOLVER_OPTION_TYPE_COUNT, SolverOptions, Tolmir_SetDefaults,
                                 NULL, solverDisplay, solverParse, NULL, NULL};

// Registers the solver group before the Lemke group. The address of the process-wide table is
// passed, so Options objects that register it share one set of values.
void Tolmir_AddOptions(Options *options) {
  Options_Add(options, &SolverOptionTable);
  Lemke_AddOptions(options);
}

// Reads the iteration limit at the time of the call, so a later change of the limit does not alter
// a length already taken. With a limit of 500 the cap is 502: 100 stays 100, 1000 becomes 502 and
// 0 becomes 1.
extern "C" int SolverOptions_HistoryLength(int value) {
  // Widened before the addition, because a limit near INT_MAX plus 2 would overflow an int.
  const int64_t most = (int64_t)GeneralOptions[OPT_MAJOR_ITERATION_LIMIT].intValue + 2;
  const int length = Options_AtLeastOne(value);
  // The cap applies only when it is at least 1. A limit of -5 gives -3, which is ignored, so the
  // result cannot drop below 1. Narrowing loses nothing, since the cap is then smaller than
  // length, itself an int.
  return (int64_t)length > most && most >= 1 ? (int)most : length;
}
