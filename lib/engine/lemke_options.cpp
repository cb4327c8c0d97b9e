// Option group of Lemke's method: one table drives the defaults, the listing
// and the parsing of the two keyword types.
#include "engine/lemke_options.h"

#include <stddef.h>

#include "core/general_options.h"
#include "tolmir_output.h"

// Keyword lists, indexed by the stored value.
static const char lemkePivotKeywords[4][32] = {"textbook", "devex", "expand", "adaptive"};
// Order is tied to the LEMKE_RAY_* values, since the stored integer indexes this list. The parser
// compares just three characters, so a new keyword must differ from the others within its first
// three.
static const char lemkeRayKeywords[4][32] = {"standard", "uniform", "decreasing", "random"};

// Entries in table order; every value field holds 0 until the defaults are
// stored (Lemke_SetDefaults).  Columns: name, visible, type, values.
Option LemkeOptions[LEMKE_OPTION_COUNT] = {
    {"lemke_maximum_iteration_limit", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"lemke_size_factor", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"lemke_return_best_point", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"lemke_pivot_type", 0, LEMKE_OPTION_PIVOT_TYPE, 0.0, 0, 0},
    {"lemke_ray_type", 0, LEMKE_OPTION_RAY_TYPE, 0.0, 0, 0},
    {"lemke_rayterm_minimum", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"lemke_artificial_minimum", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"lemke_artificial_maximum", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"lemke_rank_deficiency_iterations", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"lemke_cycle_limit", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"lemke_scale_residual", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"textbook_pivot_tolerance", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"textbook_delta", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"textbook_epsilon", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"devex_pivot_tolerance", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"devex_delta", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"devex_epsilon", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"expand_pivot_tolerance", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"expand_delta", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"expand_delta_start", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"expand_delta_end", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"expand_delta_current", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"expand_tau", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"expand_epsilon", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"expand_maximum_iterations", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"expand_iteration", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"adaptive_pivot_tolerance", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"adaptive_delta_high", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"adaptive_delta_low", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"adaptive_delta_break", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"adaptive_delta_current", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"adaptive_iterations_high", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"adaptive_iterations_low", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"adaptive_tau_high", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"adaptive_tau_low", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"adaptive_epsilon", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"adaptive_iteration", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"output_linear_model", 1, OPTION_BOOLEAN, 0.0, 0, 0},
};

// eps = 2^-52: eps^(2/3) and eps^(3/4) = 2^-39, stored as these doubles.
static const double kEpsTwoThirds = 3.666852862501036e-11;
static const double kEpsThreeQuarters = 1.8189894035458565e-12;

// The setters check neither the index nor the entry's type, so each call has to use the one
// matching the value field its readers use.
static void SetBool(int i, int v) { LemkeOptions[i].boolValue = v; }
static void SetInt(int i, int v) { LemkeOptions[i].intValue = v; }
static void SetDouble(int i, double v) { LemkeOptions[i].doubleValue = v; }

// Covers all 38 entries, including those the pivot rules change while running (current deltas and
// iteration counts), so a call also discards a schedule in progress.
void Lemke_SetDefaults(void) {
  // In a covering-vector run the pivot limit is the smaller of this and n times the size factor:
  // with the defaults, n = 200 gives 2000 and n = 5000 gives 10000.
  SetInt(OPT_LEMKE_MAXIMUM_ITERATION_LIMIT, 10000);
  SetInt(OPT_LEMKE_SIZE_FACTOR, 10);
  SetBool(OPT_LEMKE_RETURN_BEST_POINT, 1);
  // Keyword types live in intValue, which serves as the index into their keyword list.
  SetInt(OPT_LEMKE_PIVOT_TYPE, LEMKE_PIVOT_EXPAND);
  SetInt(OPT_LEMKE_RAY_TYPE, LEMKE_RAY_STANDARD);
  // Step taken along the ray when the ratio test finds no blocking row.
  SetDouble(OPT_LEMKE_RAYTERM_MINIMUM, 0.5);
  SetDouble(OPT_LEMKE_ARTIFICIAL_MINIMUM, 0.0);
  SetDouble(OPT_LEMKE_ARTIFICIAL_MAXIMUM, 0.0);
  SetInt(OPT_LEMKE_RANK_DEFICIENCY_ITERATIONS, 10);
  // A pivot is reported as a cycle once a variable's count exceeds this, so with 4 the fifth
  // counted entry triggers it.
  SetInt(OPT_LEMKE_CYCLE_LIMIT, 4);
  SetBool(OPT_LEMKE_SCALE_RESIDUAL, 1);
  SetDouble(OPT_TEXTBOOK_PIVOT_TOLERANCE, kEpsTwoThirds);
  // Zero makes the textbook ratio test work on the exact bounds.
  SetDouble(OPT_TEXTBOOK_DELTA, 0.0);
  SetDouble(OPT_TEXTBOOK_EPSILON, kEpsThreeQuarters);
  SetDouble(OPT_DEVEX_PIVOT_TOLERANCE, kEpsTwoThirds);
  SetDouble(OPT_DEVEX_DELTA, 1e-06);
  SetDouble(OPT_DEVEX_EPSILON, kEpsThreeQuarters);
  SetDouble(OPT_EXPAND_PIVOT_TOLERANCE, kEpsTwoThirds);
  SetDouble(OPT_EXPAND_DELTA, 1e-06);
  // The start, end, current and tau values agree with what Lemke_ResetSchedule derives from the
  // delta and the maximum iterations: 0.5 * 1e-06, 0.99 * 1e-06 and (9.9e-07 - 5e-07) / 10000 =
  // 4.9e-11. That function overwrites them at the start of every solve with the expand rule, so a
  // lasting change has to go into those two inputs.
  SetDouble(OPT_EXPAND_DELTA_START, 5e-07);
  SetDouble(OPT_EXPAND_DELTA_END, 9.9e-07);
  SetDouble(OPT_EXPAND_DELTA_CURRENT, 5e-07);
  SetDouble(OPT_EXPAND_TAU, 4.9000000000000005e-11);
  SetDouble(OPT_EXPAND_EPSILON, kEpsThreeQuarters);
  SetInt(OPT_EXPAND_MAXIMUM_ITERATIONS, 10000);
  SetInt(OPT_EXPAND_ITERATION, 0);
  SetDouble(OPT_ADAPTIVE_PIVOT_TOLERANCE, 1e-11);
  // Delta grows from high through break to low, so "high" is the smallest of the three. The first
  // 50 pivots add (5e-07 - 1e-08) / 50 = 9.8e-09 each, later ones (1e-06 - 5e-07) / 10000 = 5e-11.
  // Both taus are derived again when a solve with the adaptive rule begins.
  SetDouble(OPT_ADAPTIVE_DELTA_HIGH, 1e-08);
  SetDouble(OPT_ADAPTIVE_DELTA_LOW, 1e-06);
  SetDouble(OPT_ADAPTIVE_DELTA_BREAK, 5e-07);
  SetDouble(OPT_ADAPTIVE_DELTA_CURRENT, 1e-08);
  SetInt(OPT_ADAPTIVE_ITERATIONS_HIGH, 50);
  SetInt(OPT_ADAPTIVE_ITERATIONS_LOW, 10000);
  SetDouble(OPT_ADAPTIVE_TAU_HIGH, 9.8e-09);
  SetDouble(OPT_ADAPTIVE_TAU_LOW, 4.9999999999999995e-11);
  SetDouble(OPT_ADAPTIVE_EPSILON, kEpsThreeQuarters);
  SetInt(OPT_ADAPTIVE_ITERATION, 0);
  SetBool(OPT_OUTPUT_LINEAR_MODEL, 0);
}

// Listing line "name keyword"; a value outside the list (reachable only by
// setting the index directly) is listed as its number, never read past the
// end of the list.
static void DisplayKeyword(int mode, int index, const char (*keywords)[32]) {
  int value = LemkeOptions[index].intValue;
  // The bound 4 is the length of both keyword lists; a stored 4 is printed as "lemke_pivot_type
  // 4".
  if (value >= 0 && value < 4) {
    Output_Printf(mode, "%s %s\n", LemkeOptions[index].name, keywords[value]);
  } else {
    Output_Printf(mode, "%s %d\n", LemkeOptions[index].name, value);
  }
}

// The range test comes first because it guards both array reads. The result is never NULL.
const char *Lemke_OptionKeyword(int type, int value) {
  if (value < 0 || value >= 4) return "";
  if (type == LEMKE_OPTION_PIVOT_TYPE) return lemkePivotKeywords[value];
  if (type == LEMKE_OPTION_RAY_TYPE) return lemkeRayKeywords[value];
  return "";
}

void Lemke_DisplayPivotType(int mode, int index) { DisplayKeyword(mode, index, lemkePivotKeywords); }
void Lemke_DisplayRayType(int mode, int index) { DisplayKeyword(mode, index, lemkeRayKeywords); }

// Works on ASCII alone, so the result does not depend on the locale; other characters pass through
// unchanged.
static int LowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// Compares text with a keyword over at most their first three characters,
// ignoring the case of ASCII letters; the end of either string ends the
// comparison, so a text shorter than three characters matches nothing.
static int MatchThree(const char *text, const char *keyword) {
  for (int i = 0; i < 3; ++i) {
    // The cast keeps bytes above 127 from becoming negative where char is signed.
    int a = LowerAscii((unsigned char)text[i]);
    int b = LowerAscii((unsigned char)keyword[i]);
    // This test also stops at a text that ends early: "ex" against "expand" compares 0 with 'p' at
    // the third character and fails, so nothing beyond the terminator is read.
    if (a != b) return 0;
    if (a == 0) return 1;
  }
  // Anything after the third character is ignored, so "EXPxyz" matches "expand".
  return 1;
}

// Tries the keywords in list order and takes the first match. A NULL text is treated like an
// unknown keyword, but value must point to an int because it is written on either outcome.
static int ParseKeyword(const char *text, int *value, const char (*keywords)[32]) {
  if (text != NULL) {
    for (int p = 0; p < 4; ++p) {
      if (MatchThree(text, keywords[p])) {
        *value = p;
        return 1;
      }
    }
  }
  *value = 4;
  // The 4 left in value is one past the last keyword: Lemke_OptionKeyword turns it into "" and
  // Lemke_SelectRule raises an error on it.
  return 0;
}

int Lemke_ParsePivotType(const char *text, int *value) { return ParseKeyword(text, value, lemkePivotKeywords); }
int Lemke_ParseRayType(const char *text, int *value) { return ParseKeyword(text, value, lemkeRayKeywords); }

// Reads the general option's new value, so it must run after that value is stored. Both
// adjustments go one way: switching output back on does not restore output_linear_model.
void Lemke_GeneralOptionChanged(int index) {
  if (index == OPT_OUTPUT) {
    if (GeneralOptions[OPT_OUTPUT].boolValue == 0) LemkeOptions[OPT_OUTPUT_LINEAR_MODEL].boolValue = 0;
  } else if (index == OPT_CUMULATIVE_ITERATION_LIMIT) {
    int limit = GeneralOptions[OPT_CUMULATIVE_ITERATION_LIMIT].intValue;
    // Only lowers the limit. From the default 10000, a cumulative limit of 500 brings it to 500,
    // and raising the cumulative limit to 2000 afterwards leaves it there.
    if (limit < LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue) {
      LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue = limit;
    }
  }
}

// Both handler arrays are indexed by option type: slots 0-2 are the generic types, 3 the pivot
// type and 4 the ray type. A new type needs a slot at its own number in each.
static void (*lemkeDisplay[LEMKE_OPTION_TYPE_COUNT])(int, int) = {NULL, NULL, NULL, Lemke_DisplayPivotType,
                                                                 Lemke_DisplayRayType};
static int (*lemkeParse[LEMKE_OPTION_TYPE_COUNT])(const char *, int *) = {NULL, NULL, NULL, Lemke_ParsePivotType,
                                                                         Lemke_ParseRayType};

// Points at LemkeOptions itself, so a value changed through this table is what the pivot code
// reads next.
OptionTable LemkeOptionTable = {
    LEMKE_OPTION_COUNT, LEMKE_OPTION_TYPE_COUNT, LemkeOptions, Lemke_SetDefaults, NULL, lemkeDisplay, lemkeParse,
    NULL, Lemke_GeneralOptionChanged};

// Passes the address of the single global table; no separate set of values is made here for the
// given options object.
void Lemke_AddOptions(Options *options) { Options_Add(options, &LemkeOptionTable); }
