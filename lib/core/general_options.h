/* The general options: the option group of the option machinery itself.
   Modules read the values in place, e.g. GeneralOptions[OPT_INFINITY].doubleValue. */
#ifndef TOLMIR_CORE_GENERAL_OPTIONS_H
#define TOLMIR_CORE_GENERAL_OPTIONS_H

#include "tolmir_options.h"

TOLMIR_BEGIN_C

enum GeneralOptionIndex {
  OPT_INFINITY = 0,
  OPT_CONVERGENCE_TOLERANCE,
  OPT_MAJOR_ITERATION_LIMIT,
  OPT_MINOR_ITERATION_LIMIT,
  OPT_CRASH_ITERATION_LIMIT,
  OPT_CRASH_MINOR_ITERATION_LIMIT,
  OPT_CUMULATIVE_ITERATION_LIMIT,
  OPT_TIME_LIMIT,
  OPT_RESTART_LIMIT,
  OPT_INTERRUPT_LIMIT,
  OPT_RETURN_BEST_POINT, /* 10 */
  OPT_CHEN_LAMBDA,
  OPT_JACOBIAN_SMOOTHING,
  OPT_DECOMPOSITION_SIZE_LIMIT,
  OPT_GMRES_UPDATE_FREQUENCY,
  OPT_ILU_DROP_TOLERANCE,
  OPT_ILU_PERTURBATION,
  OPT_ILU_PERTURBATION_INITIAL_VALUE,
  OPT_ILU_PERTURBATION_SMALL_VALUE,
  OPT_ILU_PERTURBATION_INCREASE_FACTOR,
  OPT_ILU_PERTURBATION_DECREASE_FACTOR, /* 20 */
  OPT_OUTPUT,
  OPT_OUTPUT_ERRORS,
  OPT_OUTPUT_WARNINGS,
  OPT_OUTPUT_MAJOR_ITERATIONS,
  OPT_OUTPUT_MAJOR_ITERATIONS_FREQUENCY,
  OPT_OUTPUT_MINOR_ITERATIONS,
  OPT_OUTPUT_MINOR_ITERATIONS_FREQUENCY,
  OPT_OUTPUT_CRASH_ITERATIONS,
  OPT_OUTPUT_CRASH_ITERATIONS_FREQUENCY,
  OPT_OUTPUT_NMS_ITERATIONS, /* 30 */
  OPT_OUTPUT_NMS_ITERATIONS_FREQUENCY,
  OPT_OUTPUT_MODEL_STATISTICS,
  OPT_OUTPUT_INITIAL_POINT,
  OPT_OUTPUT_INITIAL_STATISTICS,
  OPT_OUTPUT_INITIAL_POINT_STATISTICS,
  OPT_OUTPUT_INITIAL_SCALING_STATISTICS,
  OPT_OUTPUT_FINAL_POINT,
  OPT_OUTPUT_FINAL_STATISTICS,
  OPT_OUTPUT_FINAL_POINT_STATISTICS,
  OPT_OUTPUT_FINAL_SCALING_STATISTICS, /* 40 */
  OPT_OUTPUT_FINAL_DEGENERACY_STATISTICS,
  OPT_OUTPUT_FINAL_SUMMARY,
  OPT_OUTPUT_MAXIMUM_ZERO_LOG,
  OPT_OUTPUT_MAXIMUM_ZERO_LISTING,
  OPT_OUTPUT_RESTART_LOG,
  OPT_OUTPUT_OPTIONS,
  OPT_OUTPUT_HIDDEN_OPTIONS,
  OPT_NONLINEAR_MODEL_USE_START,
  OPT_PROJECT_START,
  OPT_CHECK_SKEW_SYMMETRY, /* 50 */
  GENERAL_OPTION_COUNT
};

extern Option GeneralOptions[GENERAL_OPTION_COUNT];

/* Stores the defaults of every general entry and nothing else (no side
   effect, no hook).  Options_Default calls it before the tables' defaults. */
void GeneralOptions_SetDefaults(void);
/* 1 once GeneralOptions_SetDefaults has run in this process: until then
   every entry holds 0 (infinity 0, every limit 0), which no solve can use. */
int GeneralOptions_DefaultsStored(void);

/* The project's one rule for option values that are sizes, frequencies or
   history lengths: a value below 1 is used as 1, so nothing divides by zero
   or indexes nothing. */
static inline int Options_AtLeastOne(int value) { return value < 1 ? 1 : value; }

/* The project's rule for the two option values that steer a backtracking
   search (prefixes crash_, gradient_ and nms_), for which a search could
   otherwise never end: a shrink factor outside (0, 1) (NaN included) is used
   as 0.8, the default of every search, and a minimum step of 0 or below
   (NaN included) as 2^-52, the smallest step that still moves a point of
   size 1. */
#define OPTIONS_SEARCH_SHRINK_FACTOR 0.8
#define OPTIONS_SEARCH_MINIMUM_STEP 2.220446049250313080847263336181640625e-16
static inline double Options_ShrinkFactor(double value) {
  return (value > 0.0 && value < 1.0) ? value : OPTIONS_SEARCH_SHRINK_FACTOR;
}
static inline double Options_MinimumStep(double value) {
  return value > 0.0 ? value : OPTIONS_SEARCH_MINIMUM_STEP;
}

TOLMIR_END_C

#endif
