// The general options: tolerances, limits and output switches shared by many
// modules.  The table gives each entry's name, listing flag and type; the
// values hold 0 until Options_Default stores the defaults below.
#include "core/general_options.h"

#include <stddef.h>

// Columns: name, visible (1 listed, 0 hidden), type, double, int, bool value.
Option GeneralOptions[GENERAL_OPTION_COUNT] = {
    {"infinity", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"convergence_tolerance", 1, OPTION_DOUBLE, 0.0, 0, 0},
    {"major_iteration_limit", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"minor_iteration_limit", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"crash_iteration_limit", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"crash_minor_iteration_limit", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"cumulative_iteration_limit", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"time_limit", 1, OPTION_DOUBLE, 0.0, 0, 0},
    {"restart_limit", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"interrupt_limit", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"return_best_point", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"chen_lambda", 1, OPTION_DOUBLE, 0.0, 0, 0},
    {"jacobian_smoothing", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"decomposition_size_limit", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"gmres_update_frequency", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"ilu_drop_tolerance", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"ilu_perturbation", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"ilu_perturbation_initial_value", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"ilu_perturbation_small_value", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"ilu_perturbation_increase_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"ilu_perturbation_decrease_factor", 0, OPTION_DOUBLE, 0.0, 0, 0},
    {"output", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_errors", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_warnings", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_major_iterations", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_major_iterations_frequency", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"output_minor_iterations", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_minor_iterations_frequency", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"output_crash_iterations", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_crash_iterations_frequency", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"output_nms_iterations", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_nms_iterations_frequency", 0, OPTION_INTEGER, 0.0, 0, 0},
    {"output_model_statistics", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_initial_point", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_initial_statistics", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_initial_point_statistics", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_initial_scaling_statistics", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_final_point", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_final_statistics", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_final_point_statistics", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_final_scaling_statistics", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_final_degeneracy_statistics", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_final_summary", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_maximum_zero_log", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"output_maximum_zero_listing", 1, OPTION_INTEGER, 0.0, 0, 0},
    {"output_restart_log", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_options", 1, OPTION_BOOLEAN, 0.0, 0, 0},
    {"output_hidden_options", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"nonlinear_model_use_start", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"project_start", 0, OPTION_BOOLEAN, 0.0, 0, 0},
    {"check_skew_symmetry", 0, OPTION_BOOLEAN, 0.0, 0, 0},
};

// (2^-52)^0.9 rounded to double, the default ILU drop tolerance.
static const double kIluDropTolerance = 8.161992717227193e-15;

// The three setters write one member each and do not look at the entry's type. The caller must
// pick the one that matches the type column of the table; with the wrong one, the member that
// readers use would keep its old value.
static void SetBool(int i, int v) { GeneralOptions[i].boolValue = v; }
static void SetInt(int i, int v) { GeneralOptions[i].intValue = v; }
static void SetDouble(int i, double v) { GeneralOptions[i].doubleValue = v; }

// Goes from 0 to 1 at the first GeneralOptions_SetDefaults and is not cleared again here, so it
// tells that defaults were stored once, not that the entries still hold them.
static int generalDefaultsStored = 0;

extern "C" int GeneralOptions_DefaultsStored(void) { return generalDefaultsStored; }

// Stores the built-in defaults of every general entry (yes as 1, no as 0) and
// nothing else: no side effect and no hook.  Called by Options_Default.
extern "C" void GeneralOptions_SetDefaults(void) {
  generalDefaultsStored = 1;
  // A finite number rather than the IEEE infinity: 1e20 - 1e20 is 0, whereas infinity minus
  // infinity would be NaN.
  SetDouble(OPT_INFINITY, 1e20);
  SetDouble(OPT_CONVERGENCE_TOLERANCE, 1e-06);
  SetInt(OPT_MAJOR_ITERATION_LIMIT, 500);
  SetInt(OPT_MINOR_ITERATION_LIMIT, 1000);
  SetInt(OPT_CRASH_ITERATION_LIMIT, 50);
  SetInt(OPT_CRASH_MINOR_ITERATION_LIMIT, 10);
  SetInt(OPT_CUMULATIVE_ITERATION_LIMIT, 10000);
  SetDouble(OPT_TIME_LIMIT, 3600.0);
  SetInt(OPT_RESTART_LIMIT, 10);
  // Interrupt_DefaultCheck compares its count with this value: interrupts one to four only make it
  // return the flag, and a check that finds five ends the run through Error. While the entry still
  // holds 0, a single interrupt is enough to end it.
  SetInt(OPT_INTERRUPT_LIMIT, 5);
  SetBool(OPT_RETURN_BEST_POINT, 1);
  SetDouble(OPT_CHEN_LAMBDA, 0.8);
  SetDouble(OPT_JACOBIAN_SMOOTHING, 0.01);
  // A whole number, but the table types this entry as OPTION_DOUBLE. SetInt would store 12 in
  // intValue and leave doubleValue without the default.
  SetDouble(OPT_DECOMPOSITION_SIZE_LIMIT, 12.0);
  SetInt(OPT_GMRES_UPDATE_FREQUENCY, 100);
  // 2^-52 is about 2.22e-16; its power 0.9 is 2^-46.8, about 8.16e-15, which is some 37 times
  // larger.
  SetDouble(OPT_ILU_DROP_TOLERANCE, kIluDropTolerance);
  // Stored although the table already starts at 0.0: a later call must also undo a value that was
  // changed in between. The same holds for the switches set to 0 below.
  SetDouble(OPT_ILU_PERTURBATION, 0.0);
  SetDouble(OPT_ILU_PERTURBATION_INITIAL_VALUE, 1.0);
  SetDouble(OPT_ILU_PERTURBATION_SMALL_VALUE, 1e-08);
  // This factor and the next are reciprocals, so multiplying by one and then by the other gives
  // the starting value back up to rounding. Changing only one of them breaks that balance.
  SetDouble(OPT_ILU_PERTURBATION_INCREASE_FACTOR, 10.0);
  SetDouble(OPT_ILU_PERTURBATION_DECREASE_FACTOR, 0.1);
  SetBool(OPT_OUTPUT, 1);
  // Error reads this switch on each call. At 1 its message goes to the log as well as to the
  // status and listing streams; at 0, which is also the state before the defaults are stored, the
  // log is left out.
  SetBool(OPT_OUTPUT_ERRORS, 1);
  // With 0, Warning prints on the status stream only; the warning callback is told either way.
  SetBool(OPT_OUTPUT_WARNINGS, 0);
  SetBool(OPT_OUTPUT_MAJOR_ITERATIONS, 1);
  // Frequencies are stored as they are, with no lower bound applied here. Options_AtLeastOne is
  // the rule for the reading side, where a value below 1 counts as 1.
  SetInt(OPT_OUTPUT_MAJOR_ITERATIONS_FREQUENCY, 1);
  SetBool(OPT_OUTPUT_MINOR_ITERATIONS, 1);
  SetInt(OPT_OUTPUT_MINOR_ITERATIONS_FREQUENCY, 500);
  SetBool(OPT_OUTPUT_CRASH_ITERATIONS, 1);
  SetInt(OPT_OUTPUT_CRASH_ITERATIONS_FREQUENCY, 1);
  // The listing flag in the table does not affect the value: this entry is hidden and still
  // switched on.
  SetBool(OPT_OUTPUT_NMS_ITERATIONS, 1);
  SetInt(OPT_OUTPUT_NMS_ITERATIONS_FREQUENCY, 500);
  SetBool(OPT_OUTPUT_MODEL_STATISTICS, 1);
  SetBool(OPT_OUTPUT_INITIAL_POINT, 0);
  SetBool(OPT_OUTPUT_INITIAL_STATISTICS, 0);
  SetBool(OPT_OUTPUT_INITIAL_POINT_STATISTICS, 1);
  SetBool(OPT_OUTPUT_INITIAL_SCALING_STATISTICS, 1);
  SetBool(OPT_OUTPUT_FINAL_POINT, 0);
  SetBool(OPT_OUTPUT_FINAL_STATISTICS, 1);
  SetBool(OPT_OUTPUT_FINAL_POINT_STATISTICS, 1);
  SetBool(OPT_OUTPUT_FINAL_SCALING_STATISTICS, 0);
  SetBool(OPT_OUTPUT_FINAL_DEGENERACY_STATISTICS, 0);
  SetBool(OPT_OUTPUT_FINAL_SUMMARY, 1);
  // The log and the listing have separate limits, 10 here and 1000 on the next line, so changing
  // one leaves the other alone.
  SetInt(OPT_OUTPUT_MAXIMUM_ZERO_LOG, 10);
  SetInt(OPT_OUTPUT_MAXIMUM_ZERO_LISTING, 1000);
  SetBool(OPT_OUTPUT_RESTART_LOG, 1);
  SetBool(OPT_OUTPUT_OPTIONS, 0);
  SetBool(OPT_OUTPUT_HIDDEN_OPTIONS, 0);
  SetBool(OPT_NONLINEAR_MODEL_USE_START, 1);
  SetBool(OPT_PROJECT_START, 1);
  // Last index before GENERAL_OPTION_COUNT. A new option needs an enumerator, a table row at the
  // same position and a default here. The compiler accepts a missing row and fills the end of the
  // table with zeros, so each later name would then sit one index too low.
  SetBool(OPT_CHECK_SKEW_SYMMETRY, 0);
}
