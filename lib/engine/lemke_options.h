/* Option group of Lemke's method.  The values are process-wide and read in
   place, e.g. LemkeOptions[OPT_LEMKE_PIVOT_TYPE].intValue. */
#ifndef TOLMIR_ENGINE_LEMKE_OPTIONS_H
#define TOLMIR_ENGINE_LEMKE_OPTIONS_H

#include "tolmir_options.h"
#include "tolmir_solver.h"

TOLMIR_BEGIN_C

/* Entry indices, in table order. */
enum LemkeOptionIndex {
  OPT_LEMKE_MAXIMUM_ITERATION_LIMIT = 0,
  OPT_LEMKE_SIZE_FACTOR,
  OPT_LEMKE_RETURN_BEST_POINT,
  OPT_LEMKE_PIVOT_TYPE,
  OPT_LEMKE_RAY_TYPE,
  OPT_LEMKE_RAYTERM_MINIMUM,
  OPT_LEMKE_ARTIFICIAL_MINIMUM,
  OPT_LEMKE_ARTIFICIAL_MAXIMUM,
  OPT_LEMKE_RANK_DEFICIENCY_ITERATIONS,
  OPT_LEMKE_CYCLE_LIMIT,
  OPT_LEMKE_SCALE_RESIDUAL, /* 10 */
  OPT_TEXTBOOK_PIVOT_TOLERANCE,
  OPT_TEXTBOOK_DELTA,
  OPT_TEXTBOOK_EPSILON,
  OPT_DEVEX_PIVOT_TOLERANCE,
  OPT_DEVEX_DELTA,
  OPT_DEVEX_EPSILON,
  OPT_EXPAND_PIVOT_TOLERANCE,
  OPT_EXPAND_DELTA,
  OPT_EXPAND_DELTA_START,
  OPT_EXPAND_DELTA_END, /* 20 */
  OPT_EXPAND_DELTA_CURRENT,
  OPT_EXPAND_TAU,
  OPT_EXPAND_EPSILON,
  OPT_EXPAND_MAXIMUM_ITERATIONS,
  OPT_EXPAND_ITERATION,
  OPT_ADAPTIVE_PIVOT_TOLERANCE,
  OPT_ADAPTIVE_DELTA_HIGH,
  OPT_ADAPTIVE_DELTA_LOW,
  OPT_ADAPTIVE_DELTA_BREAK,
  OPT_ADAPTIVE_DELTA_CURRENT, /* 30 */
  OPT_ADAPTIVE_ITERATIONS_HIGH,
  OPT_ADAPTIVE_ITERATIONS_LOW,
  OPT_ADAPTIVE_TAU_HIGH,
  OPT_ADAPTIVE_TAU_LOW,
  OPT_ADAPTIVE_EPSILON,
  OPT_ADAPTIVE_ITERATION,
  OPT_OUTPUT_LINEAR_MODEL,
  LEMKE_OPTION_COUNT /* 38 */
};

/* Value types of the group: 0-2 generic, 3 pivot rule, 4 covering vector. */
enum { LEMKE_OPTION_PIVOT_TYPE = 3, LEMKE_OPTION_RAY_TYPE = 4, LEMKE_OPTION_TYPE_COUNT = 5 };

/* Values of lemke_pivot_type and lemke_ray_type. */
enum { LEMKE_PIVOT_TEXTBOOK = 0, LEMKE_PIVOT_DEVEX = 1, LEMKE_PIVOT_EXPAND = 2, LEMKE_PIVOT_ADAPTIVE = 3 };
enum { LEMKE_RAY_STANDARD = 0, LEMKE_RAY_UNIFORM = 1, LEMKE_RAY_DECREASING = 2, LEMKE_RAY_RANDOM = 3 };

extern Option LemkeOptions[LEMKE_OPTION_COUNT];
extern OptionTable LemkeOptionTable;

/* Stores every default of the group. */
void Lemke_SetDefaults(void);
/* Listing lines of the two keyword types: "%s %s\n" with the entry's name and
   its keyword. */
void Lemke_DisplayPivotType(int mode, int index);
void Lemke_DisplayRayType(int mode, int index);
/* Keyword parsers: 1 and the keyword's position on a match of the first
   three characters (case-insensitive); 0 and 4 when nothing matches. */
int Lemke_ParsePivotType(const char *text, int *value);
int Lemke_ParseRayType(const char *text, int *value);
/* Keyword of a value of lemke_pivot_type (type 3) or lemke_ray_type (type
   4); "" for another type or a value outside the list.  Static storage. */
const char *Lemke_OptionKeyword(int type, int value);
/* Hook run after a general option (by index) has been set. */
void Lemke_GeneralOptionChanged(int index);

TOLMIR_END_C

#endif
