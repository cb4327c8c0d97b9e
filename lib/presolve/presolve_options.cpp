// The presolve option group: one table drives the defaults and the listing.
// Types 0-2 only, so the table's display and parse arrays are all null.
#include "presolve/presolve_options.h"

#include <stddef.h>

// Columns: name, visible (1 listed, 0 hidden), type, double, int, bool value.
// Values hold 0 until Presolve_SetDefaults stores the defaults.
Option PresolveOptions[PRESOLVE_OPTION_COUNT] = {
    {"presolve", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"presolve_implied", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"presolve_project_implied", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"presolve_tighten", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"presolve_recursive", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"presolve_jacobian_tolerance", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"presolve_zero_tolerance", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"output_presolve_level", 1, OPTION_INTEGER, 0.0, 0, 0},
};

extern "C" void Presolve_SetDefaults(void) {
  PresolveOptions[OPT_PRESOLVE].boolValue = 1;
  PresolveOptions[OPT_PRESOLVE_IMPLIED].boolValue = 0;
  PresolveOptions[OPT_PRESOLVE_PROJECT_IMPLIED].boolValue = 1;
  PresolveOptions[OPT_PRESOLVE_TIGHTEN].boolValue = 0;
  PresolveOptions[OPT_PRESOLVE_RECURSIVE].boolValue = 1;
  PresolveOptions[OPT_PRESOLVE_JACOBIAN_TOLERANCE].doubleValue = 1e-12;
  PresolveOptions[OPT_PRESOLVE_ZERO_TOLERANCE].doubleValue = 1e-12;
  PresolveOptions[OPT_OUTPUT_PRESOLVE_LEVEL].intValue = 1;
}

// Per-type listing and parsing functions; the presolve uses the built-in
// types only, so every element is null.
static void (*presolveDisplay[3])(int mode, int index) = {NULL, NULL, NULL};
static int (*presolveParse[3])(const char *text, int *result) = {NULL, NULL, NULL};

static OptionTable presolveTable = {
    PRESOLVE_OPTION_COUNT, 3, PresolveOptions, Presolve_SetDefaults, NULL,
    presolveDisplay, presolveParse, NULL, NULL};

// Appends the presolve group to the set (Options_Add; a null set is fatal).
extern "C" void Presolve_AddOptions(Options *options) { Options_Add(options, &presolveTable); }
