// The schedule of a granted restart (see restart_schedule.h).
#include "engine/restart_schedule.h"

#include "core/dense_vector.h"
#include "core/general_options.h"
#include "engine/initial_point.h"
#include "engine/solver.h"
#include "engine/solve.h"
#include "engine/solver_options.h"
#include "tolmir_output.h"

namespace {

// Carries out one granted restart by writing new values into the shared SolverOptions table,
// rebuilding the starting point under them and putting the major loop's bookkeeping back to its
// opening state. The order matters: the options come first, then GenerateInitialPoint, whose
// residual sizes the proximal term, then Tolmir_Crash, and last the history, which is seeded with
// the residual left after the crash.
Option &Opt(int index) { return SolverOptions[index]; }
double &Proximal() { return SolverOptions[OPT_PROXIMAL_PERTURBATION].doubleValue; }

// The third restart's toggle of one search type: parc becomes line, any
// other value parc (printed as "arc", the text the log has always shown).
void ToggleSearchType(int index, const char *name, int mode) {
  // Two toggles need not restore the start: pline becomes parc, and parc then becomes line.
  if (Opt(index).intValue == SEARCH_TYPE_PARC) {
    Opt(index).intValue = SEARCH_TYPE_LINE;
    Output_Printf(mode, "%s line\n", name);
  } else {
    Opt(index).intValue = SEARCH_TYPE_PARC;
    Output_Printf(mode, "%s arc\n", name);
  }
}

// proximal_perturbation := min(0.01 * residual, cap), printed.
void SetProximalFromResidual(double cap, int mode) {
  // A residual of 50 gives 0.5, which the first restart cuts to its cap of 0.1 and the second
  // keeps; a residual of 5 gives 0.05 in both.
  double p = 0.01 * SolverState_Global->residual;
  if (cap < p) p = cap;
  Proximal() = p;
  Output_Printf(mode, "proximal_perturbation %5.4e\n", p);
}

}  // namespace

extern "C" int Restart_Schedule(MCP *problem, int granted) {
  const int mode = 2 | (GeneralOptions[OPT_OUTPUT_RESTART_LOG].boolValue ? 1 : 0);
  Output_Printf(mode, "\nRestart Log\n");
  // Drops the value left by the failed iterations; the third restart sets no new one and so goes
  // on from 0.
  Proximal() = 0.0;
  Output_Printf(mode, "proximal_perturbation 0\n");

  switch (granted) {
    case 0:
      // Tests the method the failed solve used, so the first restart switches to the opposite
      // choice.
      if (Opt(OPT_CRASH_METHOD).intValue == CRASH_METHOD_NONE) {
        Opt(OPT_CRASH_METHOD).intValue = CRASH_METHOD_PNEWTON;
        Output_Printf(mode, "crash_method pnewton\n");
      } else {
        Opt(OPT_CRASH_METHOD).intValue = CRASH_METHOD_NONE;
        Opt(OPT_CRASH_PERTURB).boolValue = 1;
        Output_Printf(mode, "crash_method none\n");
        Output_Printf(mode, "crash_perturb yes\n");
      }
      Opt(OPT_NMS_INITIAL_REFERENCE_FACTOR).doubleValue = 2.0;
      Output_Printf(mode, "nms_initial_reference_factor 2\n");
      Opt(OPT_LEMKE_START_TYPE).intValue = LEMKE_START_TYPE_SLACK;
      Output_Printf(mode, "lemke_start_type slack\n");
      GenerateInitialPoint(problem);
      // Reads the method just stored above, so the term is added only when the solve had been
      // using a crash.
      if (Opt(OPT_CRASH_METHOD).intValue == CRASH_METHOD_NONE) SetProximalFromResidual(0.1, mode);
      Tolmir_Crash(problem);
      if (Proximal() > 0.0) Solver_ProximalFlag = 1;
      break;
    case 1:
      Opt(OPT_CRASH_METHOD).intValue = CRASH_METHOD_NONE;
      Opt(OPT_CRASH_PERTURB).boolValue = 0;
      Output_Printf(mode, "crash_method none\n");
      Output_Printf(mode, "crash_perturb no\n");
      Opt(OPT_NMS_INITIAL_REFERENCE_FACTOR).doubleValue = 10.0;
      Output_Printf(mode, "nms_initial_reference_factor 10\n");
      Opt(OPT_NMS_MEMORY_SIZE).intValue = 2;
      Opt(OPT_NMS_MSTEP_FREQUENCY).intValue = 1;
      Output_Printf(mode, "nms_memory_size 2\n");
      Output_Printf(mode, "nms_mstep_frequency 1\n");
      Opt(OPT_LEMKE_START_TYPE).intValue = LEMKE_START_TYPE_SLACK;
      Output_Printf(mode, "lemke_search_type slack\n");
      GenerateInitialPoint(problem);
      // The value was zeroed above, so only this flag still tells that a proximal term was used
      // earlier in the solve.
      if (!Solver_ProximalFlag) {
        SetProximalFromResidual(1.0, mode);
        Solver_ProximalFlag = 1;
      }
      Tolmir_Crash(problem);
      break;
    case 2:
      Opt(OPT_CRASH_METHOD).intValue = CRASH_METHOD_PNEWTON;
      Opt(OPT_CRASH_PERTURB).boolValue = 0;
      Opt(OPT_CRASH_NBCHANGE_LIMIT).intValue = 10;
      Output_Printf(mode, "crash_method pnewton\n");
      Output_Printf(mode, "crash_nbchange_limit 10\n");
      Opt(OPT_NMS_INITIAL_REFERENCE_FACTOR).doubleValue = 2.0;
      Output_Printf(mode, "nms_initial_reference_factor 2\n");
      ToggleSearchType(OPT_CRASH_SEARCHTYPE, "crash_searchtype", mode);
      ToggleSearchType(OPT_NMS_SEARCHTYPE, "nms_searchtype", mode);
      ToggleSearchType(OPT_GRADIENT_SEARCHTYPE, "gradient_searchtype", mode);
      Opt(OPT_LEMKE_START_TYPE).intValue = LEMKE_START_TYPE_SLACK;
      Output_Printf(mode, "lemke_search_type slack\n");
      GenerateInitialPoint(problem);
      Tolmir_Crash(problem);
      break;
    default:
      // The schedule has entries for the first three restarts only.
      return 0;
  }

  SolverState *s = SolverState_Global;
  s->historyCount = 0;
  s->consecutiveGradientSteps = 0;
  const int historySize = SolverOptions_HistoryLength(Opt(OPT_RESIDUAL_SIZE).intValue);
  DenseVector_Size(s->history, historySize);
  DenseVector_Zero(s->history, historySize);
  // Entry 1 is array slot 0. With a size of 10, the next nine iterations fill slots 1 to 9 and the
  // tenth is tested against this residual.
  DenseVector_SetValue(s->history, 1, s->residual);

  // The iteration totals are not reset, so their limits span all restarts of a solve.
  Solve_LogStartLine(problem, s->majorIterations, 'R');

  s->historyCount = 1;
  // A failed iteration skips the major loop's own update of these controls, so they are set here.
  Solve_InitialStartControls(&s->lemkeInfo);
  return 1;
}
