/* The presolve option group.  Entries are read in place, for example
   PresolveOptions[OPT_PRESOLVE].boolValue. */
#ifndef TOLMIR_PRESOLVE_PRESOLVE_OPTIONS_H
#define TOLMIR_PRESOLVE_PRESOLVE_OPTIONS_H

#include "tolmir_options.h"

TOLMIR_BEGIN_C

enum PresolveOptionIndex {
  OPT_PRESOLVE = 0,
  OPT_PRESOLVE_IMPLIED,
  OPT_PRESOLVE_PROJECT_IMPLIED,
  OPT_PRESOLVE_TIGHTEN,
  OPT_PRESOLVE_RECURSIVE,
  OPT_PRESOLVE_JACOBIAN_TOLERANCE,
  OPT_PRESOLVE_ZERO_TOLERANCE,
  OPT_OUTPUT_PRESOLVE_LEVEL,
  PRESOLVE_OPTION_COUNT
};

extern Option PresolveOptions[PRESOLVE_OPTION_COUNT];

/* Stores the defaults of the presolve entries (the table's setDefaults). */
void Presolve_SetDefaults(void);

TOLMIR_END_C

#endif
