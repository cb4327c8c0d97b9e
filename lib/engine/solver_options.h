/* Option group of the solver engine.  The values are process-wide and read
   (and in places written) in place by the solver code, e.g.
   SolverOptions[OPT_PROXIMAL_PERTURBATION].doubleValue.  A value changed
   during a solve (restarts, proximal perturbation, stabilization) stays
   changed until the front end sets it again. */
#ifndef TOLMIR_ENGINE_SOLVER_OPTIONS_H
#define TOLMIR_ENGINE_SOLVER_OPTIONS_H

#include "tolmir_options.h"
#include "tolmir_solver.h"

TOLMIR_BEGIN_C

/* Entry indices, in table order. */
enum SolverOptionIndex {
  OPT_RESTART_STATIONARY_LIMIT = 0,
  OPT_RESTART_STATIONARY_TOLERANCE,
  OPT_GRADIENT_STEP_LIMIT,
  OPT_GRADIENT_SEARCHTYPE,
  OPT_GRADIENT_SIGMA,
  OPT_GRADIENT_SHRINK_FACTOR,
  OPT_GRADIENT_REFINE_FREQUENCY,
  OPT_GRADIENT_STEPSIZE_MINIMUM,
  OPT_RESIDUAL_SIZE,
  OPT_RESIDUAL_FACTOR,
  OPT_CRASH_METHOD, /* 10 */
  OPT_CRASH_PERTURB,
  OPT_CRASH_SEARCHTYPE,
  OPT_CRASH_MINIMUM_DIMENSION,
  OPT_CRASH_SIGMA,
  OPT_CRASH_SHRINK_FACTOR,
  OPT_CRASH_REFINE_FREQUENCY,
  OPT_CRASH_STEPSIZE_MINIMUM,
  OPT_CRASH_CONVERGENCE_TOLERANCE,
  OPT_CRASH_NBCHANGE_LIMIT,
  OPT_CRASH_PROXIMAL_SHRINK_FACTOR, /* 20 */
  OPT_CRASH_PROXIMAL_INCREASE_FACTOR,
  OPT_CRASH_PROXIMAL_MERIT_FACTOR,
  OPT_CRASH_PROXIMAL_MINIMUM,
  OPT_CRASH_PROXIMAL_MAXIMUM,
  OPT_CRASH_PROXIMAL_INITIAL_MAXIMUM,
  OPT_RECOVERY_METHOD,
  OPT_NMS,
  OPT_NMS_INITIAL_MONOTONE_STEPS,
  OPT_NMS_MEMORY_SIZE,
  OPT_NMS_SIGMA, /* 30 */
  OPT_NMS_MSTEP_FREQUENCY,
  OPT_NMS_INITIAL_STEPSIZE_MINIMUM,
  OPT_NMS_INITIAL_STEPSIZE_FACTOR,
  OPT_NMS_INITIAL_REFERENCE_MINIMUM,
  OPT_NMS_INITIAL_REFERENCE_FACTOR,
  OPT_NMS_LARGE_REFERENCE_FACTOR,
  OPT_NMS_SEARCHTYPE,
  OPT_NMS_TOLMIRSEARCH_INTERPOLATE,
  OPT_NMS_SHRINK_FACTOR,
  OPT_NMS_REFINE_FREQUENCY, /* 40 */
  OPT_NMS_STEPSIZE_MINIMUM,
  OPT_NMS_DELTA_SHRINK_FACTOR,
  OPT_NMS_DELTA_MIN,
  OPT_NMS_MAXIMUM_WATCHDOGS,
  OPT_PROXIMAL_PERTURBATION,
  OPT_PROXIMAL_INITIAL,
  OPT_PROXIMAL_SHRINK_FACTOR,
  OPT_PROXIMAL_INCREASE_FACTOR,
  OPT_PROXIMAL_MERIT_FACTOR,
  OPT_PROXIMAL_MINIMUM, /* 50 */
  OPT_PROXIMAL_PRIMAL,
  OPT_PROXIMAL_DUAL,
  OPT_PROXIMAL_INITIAL_MAXIMUM,
  OPT_MERIT_FUNCTION,
  OPT_CRASH_MERIT_FUNCTION,
  OPT_NONLINEAR_MODEL_PRESOLVE,
  OPT_NONLINEAR_MODEL_SCALE,
  OPT_NONLINEAR_MODEL_PERTURB,
  OPT_LINEAR_MODEL_PRESOLVE,
  OPT_LINEAR_MODEL_SCALE, /* 60 */
  OPT_LINEAR_MODEL_PERTURB,
  OPT_LINEAR_SCALE_METHOD,
  OPT_LEMKE_START,
  OPT_LEMKE_START_TYPE,
  OPT_LEMKE_START_TOLERANCE,
  SOLVER_OPTION_COUNT /* 66 */
};

/* Value types of the group: 0-2 generic, 3-9 keyword kinds. */
enum {
  SOLVER_OPTION_CRASH_METHOD = 3,
  SOLVER_OPTION_RECOVERY_METHOD = 4,
  SOLVER_OPTION_SEARCH_TYPE = 5,
  SOLVER_OPTION_MERIT_FUNCTION = 6,
  SOLVER_OPTION_SCALE_METHOD = 7,
  SOLVER_OPTION_LEMKE_START = 8,
  SOLVER_OPTION_LEMKE_START_TYPE = 9,
  SOLVER_OPTION_TYPE_COUNT = 10
};

/* Keyword values (the index of the keyword in its list). */
enum { CRASH_METHOD_NONE = 0, CRASH_METHOD_AUTOMATIC, CRASH_METHOD_PNEWTON, CRASH_METHOD_BDIFF, CRASH_METHOD_SMOOTH };
enum { RECOVERY_METHOD_NONE = 0 };
enum { SEARCH_TYPE_ARC = 0, SEARCH_TYPE_LINE, SEARCH_TYPE_PARC, SEARCH_TYPE_PLINE };
enum { MERIT_FUNCTION_AUTOMATIC = 0, MERIT_FUNCTION_NORMAL, MERIT_FUNCTION_FISCHER };
enum {
  SCALE_METHOD_NONE = 0,
  SCALE_METHOD_BREL,
  SCALE_METHOD_CHEN,
  SCALE_METHOD_DIAGONAL,
  SCALE_METHOD_ROW,
  SCALE_METHOD_COL,
  SCALE_METHOD_BOTH,
  SCALE_METHOD_SYMMETRIC,
  SCALE_METHOD_RO1,
  SCALE_METHOD_RO2,
  SCALE_METHOD_RO3,
  SCALE_METHOD_RO4
};
enum { LEMKE_START_AUTOMATIC = 0, LEMKE_START_FIRST, LEMKE_START_ALWAYS };
enum { LEMKE_START_TYPE_SLACK = 0, LEMKE_START_TYPE_ADVANCED };

extern Option SolverOptions[SOLVER_OPTION_COUNT];
extern OptionTable SolverOptionTable;

/* The table's setDefaults: stores every default of the group, and 10000.0
   into the general option decomposition_size_limit. */
void Tolmir_SetDefaults(void);
/* 1 once Tolmir_SetDefaults has run in this process (the group's entries
   hold 0 until then). */
int Tolmir_DefaultsStored(void);

/* A history length as the solve uses it (residual_size for the residual
   history of the solve driver, nms_memory_size for the stabilization's
   memory): below 1 it is used as 1 (Options_AtLeastOne), above
   major_iteration_limit + 2 as that.  A solve adds at most one entry per
   major iteration to either history, so a longer one would change nothing
   but would still be allocated. */
int SolverOptions_HistoryLength(int value);

/* Listing lines of the keyword types: "%s %s\n" with the entry's name and
   the keyword of its value (an index outside the list prints as its
   number). */
void Tolmir_DisplayCrashMethod(int mode, int index);
void Tolmir_DisplayRecoveryMethod(int mode, int index);
void Tolmir_DisplaySearchType(int mode, int index);
void Tolmir_DisplayMeritFunction(int mode, int index);
void Tolmir_DisplayScaleMethod(int mode, int index);
void Tolmir_DisplayLemkeStart(int mode, int index);
void Tolmir_DisplayLemkeStartType(int mode, int index);

/* Keyword parsers: the word is compared with the keywords in list order,
   case-insensitively, on the first three characters only.  A match sets
   *value to its index and returns 1; otherwise *value is the number of
   keywords and 0 is returned. */
int Tolmir_ParseCrashMethod(const char *word, int *value);
int Tolmir_ParseRecoveryMethod(const char *word, int *value);
int Tolmir_ParseSearchType(const char *word, int *value);
int Tolmir_ParseMeritFunction(const char *word, int *value);
int Tolmir_ParseScaleMethod(const char *word, int *value);
int Tolmir_ParseLemkeStart(const char *word, int *value);
int Tolmir_ParseLemkeStartType(const char *word, int *value);

/* Keyword of a value of a keyword type (3-9); "" for a value outside the
   list.  Static storage. */
const char *Tolmir_OptionKeyword(int type, int value);

TOLMIR_END_C

#endif
